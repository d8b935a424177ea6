// The panel recorders ZT643, ZT643v3 and ZT674: CDeviceZT643, CDeviceZT643v3, CDeviceZT674, and
// the routines every panel recorder shares (the ZT645 and ZT647 of zt645_device.h too).
//
// A panel recorder keeps its measurements in a logging memory of its own. Its logged data opens
// in one of three ways: the site's cached data while the device does not communicate; while the
// server reads the memory automatically (the record's automatic-reading flag) the server is
// first asked to read from the record's position into its database (nothing is asked without a
// position, 0xFFFF), then the cached data opens; otherwise the memory is read straight from the
// device through the server, and its image (a database file) opens as a temporary document. An
// empty memory shows 1354.
//
// Besides its data view every model shows its information (the head of its current-data record
// and its logging settings), sets the panel's clock, erases the memory and edits its logging
// settings; the ZT643 and ZT674 initialise the panel, the ZT674 edits its control thresholds.
// Every record goes through its codec of records/zt643_record.h and records/panel_records.h.
//
// The dialogs are other folders' windows, reached through the slots below; while one is empty
// its command is disabled and the routine refuses. The device lock is held only while values
// are copied out of the current-data record, never while a dialog runs or a request waits.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>

#include <string.h>

#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "records/panel_records.h"
#include "records/zt643_record.h"
#include "ui/slot.h"

// The form of a settings dialog of a panel recorder: the display name, the record it edits in
// place and, for the dialogs that are given it, the first field of the current-data record
// (the firmware version).
template <class Record> struct panel_settings_form_t {
    QString title;
    Record record{};
    int32_t first_word = 0;
};
template <class Record>
using panel_settings_dialog_t = vqxw::slot<bool(QWidget *parent, panel_settings_form_t<Record> &form)>;

// The form of an information dialog: the display name, the current-data record (its head is
// what the dialog shows) and the logging settings read from the device.
template <class Data, class Settings> struct panel_info_form_t {
    QString title;
    Data data{};
    Settings settings{};
};
template <class Data, class Settings>
using panel_info_dialog_t =
    vqxw::slot<bool(QWidget *parent, const panel_info_form_t<Data, Settings> &form)>;

using zt643_info_form_t = panel_info_form_t<zt643_data_t, zt643_interval_t>;
using zt643v3_info_form_t = panel_info_form_t<zt645_data_t, zt645_log_settings_t>;

// CDialogZT643Info, CDialogZT643v3Info, CDialogZT674Info; CDialogZT643LogDataSettings,
// CDialogZT643v3LogDataSettings, CDialogZT674LogDataSettings; CDialogZT674Control (given the
// firmware version of the record as first_word).
extern panel_info_dialog_t<zt643_data_t, zt643_interval_t> zt643_info_dialog;
extern panel_info_dialog_t<zt645_data_t, zt645_log_settings_t> zt643v3_info_dialog;
extern panel_info_dialog_t<zt643_data_t, zt643_interval_t> zt674_info_dialog;
extern panel_settings_dialog_t<zt643_interval_t> zt643_log_settings_dialog;
extern panel_settings_dialog_t<zt645_log_settings_t> zt643v3_log_settings_dialog;
extern panel_settings_dialog_t<zt643_interval_t> zt674_log_settings_dialog;
extern panel_settings_dialog_t<zt674_control_t> zt674_control_dialog;

// The command numbers: a model base plus 1 (communication settings), 2 (data), 3 (information),
// 4 (clock), 6 (erase), 7 (logging settings), 8 (ZT674: control thresholds), 9 (ZT643, ZT674:
// panel initialisation).
enum : int {
    ZT643_CMD_BASE = 2500,
    ZT643V3_CMD_BASE = 7700,
    ZT674_CMD_BASE = 2400,
    PANEL_CMD_COMM = 1,
    PANEL_CMD_DATA = 2,
    PANEL_CMD_INFO = 3,
    PANEL_CMD_CLOCK = 4,
    PANEL_CMD_ERASE = 6,
    PANEL_CMD_LOG_SETTINGS = 7,
    PANEL_CMD_CONTROL = 8,
    PANEL_CMD_INIT = 9,
};

// The device functions of the three models.
enum : int {
    ZT643_FN_MEMORY = 5,
    ZT643_FN_CLOCK = 6,
    ZT643_FN_SETTINGS_READ = 7,
    ZT643_FN_SETTINGS_WRITE = 8,
    ZT643_FN_ERASE = 9,
    ZT643_FN_INIT = 10,
    ZT674_FN_CONTROL_READ = 11,
    ZT674_FN_CONTROL_WRITE = 12,
    ZT643V3_FN_ERASE = 11,
};

// --- the routines the panel recorders share ---

// A copy of the current-data record under the device lock into a record of type T: the
// record's bytes up to the size of T, the rest zero (the ZT643v3's record is the shorter head
// of the ZT645's struct: its table size is below the struct's). False (out zero) without a
// record.
template <class T> bool PanelRecordCopy(const CDeviceGeneric &self, T *out)
{
    std::memset(static_cast<void *>(out), 0, sizeof(T));
    auto &device = const_cast<CDeviceGeneric &>(self);
    vqxc::device *d = device.LibraryDevice();
    if (d == nullptr)
        return false;
    device.Lock();
    const bool ok = d->record() != nullptr && d->record_size() > 0;
    if (ok)
        std::memcpy(static_cast<void *>(out), d->record(),
                    std::min<size_t>(sizeof(T), d->record_size()));
    device.Unlock();
    return ok;
}

// A record as a device function's request bytes: its total length (u32, these four bytes
// included) and the record by its codec, as the client library sends a coded record. Empty
// when the codec fails.
QByteArray PanelRequestBytes(CDeviceCodec codec, void *record);

// The text of a device function of a panel recorder: within 1..last, "odczyt czasu" for
// read_time, "odczyt pamięci" for read_memory, "zapis czasu" for write_time, "zapis danych" for
// the write_data numbers, "kasowanie pamięci" for clear_memory, "oczyszczanie danych" for
// clean_data, "odczyt danych" for every other number; outside the range text is left as it is.
struct panel_function_texts_t {
    int last;
    int read_time, read_memory, write_time, clear_memory, clean_data;
    std::initializer_list<int> write_data;
};
void PanelFunctionText(const panel_function_texts_t &texts, int function, QString &text);

// Enabling of a panel recorder's own number: base + 1 while its dialog is there, base + 2
// while the view's template has its factories, the state-OK numbers (first..last of the
// model, extra too when not 0) while the device communicates and the command's dialog (when
// it has one) is there. False for any other number (handled: *handled false).
bool PanelCommandEnabled(const CDeviceGeneric &device, int base, int command, int first, int last,
                         int extra, const char *view_class, bool dialog, bool *handled);

// Asks the question (the text of id formatted with the device name, warning icon, Yes/No) after
// the communication check, then calls the function without records (title id); Yes and a
// successful call give true.
bool PanelAskAndCall(CDeviceGeneric &device, unsigned question, unsigned title, int function);

// ReadLoggingMemory: with the device working (state 0, flag bit 0 clear) and the server reading
// the memory automatically from a position, the server is asked to read from it into its
// database (the request record with that position, by its codec); true when nothing is to be
// read or the request succeeded.
template <class Data, class Read>
bool PanelServerRead(CDeviceGeneric &device, int function, CDeviceCodec codec, Read request,
                     uint16_t Read::*position)
{
    const CDeviceState state = device.GetState();
    if (state.code != DEVICE_STATE_OK || (state.flags & 1) != 0)
        return false;
    Data data{};
    PanelRecordCopy(device, &data);
    if (data.auto_read == 0 || data.log_position == VQXS_PANEL_NO_POSITION)
        return true;
    request.*position = data.log_position;
    return device.RequestRecords(true, vqxw::IDS_DEVICE_REQ_READ_LOG,
                                 DeviceRequestIn<Read>(function, codec), &request, sizeof request,
                                 nullptr, 0) == 1;
}

// How the logged data of a panel recorder of current-data record Data is read: by the server
// while the record's automatic-reading flag is set (server_read first), else directly with the
// function and the request record's bytes; an empty image
// shows 1354 and ends the read.
template <class Data>
device_log_memory_t PanelLogMemory(int function, QByteArray request,
                                   std::function<bool(CDeviceGeneric &)> server_read)
{
    device_log_memory_t m;
    m.mode = [](const uint8_t *record, uint32_t size) {
        if (record == nullptr || size == 0)
            return DEVICE_LOG_READ_DIRECT;
        Data data{};
        std::memcpy(static_cast<void *>(&data), record, std::min<size_t>(sizeof data, size));
        return data.auto_read != 0 ? DEVICE_LOG_READ_BY_SERVER : DEVICE_LOG_READ_DIRECT;
    };
    m.function = function;
    m.request = std::move(request);
    m.empty_ends = true;
    m.when_server_reads = std::move(server_read);
    return m;
}

// Sets the panel's clock from the computer's (after the communication check and the question,
// 1377 with the record's automatic synchronisation on, else 1483) with the panels' clock record.
template <class Data> bool PanelSetClock(CDeviceGeneric &device, int function)
{
    if (!device.CheckCommunication())
        return false;
    Data data{};
    PanelRecordCopy(device, &data);
    zt645_clock_t clock{};
    if (!device.ConfirmSetClock(data.auto_clock != 0, &clock.time, nullptr))
        return false;
    return device.WriteClockRecord(function, vqxs_zt645_clock_serialize, clock);
}

// The information: after the communication check the logging settings are read, the
// current-data record copied under the device lock, and the dialog shown. 1 when shown.
template <class Data, class Settings>
int PanelShowInfo(CDeviceGeneric &device, panel_info_dialog_t<Data, Settings> &dialog,
                  int read_function, CDeviceCodec codec)
{
    if (!dialog.available() || !device.CheckCommunication())
        return 0;
    panel_info_form_t<Data, Settings> form;
    if (!device.ReadSettingsRecord(read_function, codec, &form.settings))
        return 0;
    PanelRecordCopy(device, &form.data);
    form.title = device.GetDisplayName();
    dialog(nullptr, form);
    return 1;
}

// The settings routine: the communication check, check (the modem or printer check; null:
// none), the record read (read_function; 0: nothing read, the dialog starts empty), the dialog
// given the record, the display name and first_word (null: 0), and on OK the record written
// (write_function). The record is wiped after the write (it may hold a PIN or a password).
// True when written.
template <class Record>
bool PanelEditSettings(CDeviceGeneric &device, panel_settings_dialog_t<Record> &dialog,
                       int read_function, int write_function, CDeviceCodec codec,
                       const std::function<int32_t()> &first_word = {},
                       const std::function<bool()> &check = {})
{
    if (!dialog.available() || !device.CheckCommunication())
        return false;
    if (check && !check())
        return false;
    panel_settings_form_t<Record> form;
    struct wipe {
        Record &record;
        ~wipe() { explicit_bzero(static_cast<void *>(&record), sizeof record); }
    } wiped{form.record};
    if (read_function != 0 && !device.ReadSettingsRecord(read_function, codec, &form.record))
        return false;
    if (first_word)
        form.first_word = first_word();
    form.title = device.GetDisplayName();
    if (!dialog(nullptr, form))
        return false;
    return device.WriteSettingsRecord(write_function, codec, form.record);
}

// --- the models ---

class CDeviceZT643 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    // Asks the server to read the memory from the record's position into its database.
    bool ReadLoggingMemoryNow();
    void ReadLoggingMemory() override { ReadLoggingMemoryNow(); }
    int OpenData(int kind, int variant, int argument);
    void OpenDefaultView() override { ExecuteCommand(ZT643_CMD_BASE + PANEL_CMD_DATA, 0, 0); }
    device_log_memory_t LogMemory();

    int ShowInfo();
    bool SetClock();
    bool EraseMemory();
    bool EditLogSettings();
    bool InitialisePanel();
};

class CDeviceZT643v3 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    bool ReadLoggingMemoryNow();
    void ReadLoggingMemory() override { ReadLoggingMemoryNow(); }
    int OpenData(int kind, int variant, int argument);
    void OpenDefaultView() override { ExecuteCommand(ZT643V3_CMD_BASE + PANEL_CMD_DATA, 0, 0); }
    device_log_memory_t LogMemory();

    int ShowInfo();
    bool SetClock();
    bool EraseMemory();
    bool EditLogSettings();
};

class CDeviceZT674 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    bool ReadLoggingMemoryNow();
    void ReadLoggingMemory() override { ReadLoggingMemoryNow(); }
    int OpenData(int kind, int variant, int argument);
    void OpenDefaultView() override { ExecuteCommand(ZT674_CMD_BASE + PANEL_CMD_DATA, 0, 0); }
    device_log_memory_t LogMemory();

    int ShowInfo();
    bool SetClock();
    bool EraseMemory();
    bool EditLogSettings();
    bool EditControl();
    bool InitialisePanel();
};

// The factory rows' constructors of the three models (types 13, 104, 65) and takes them back.
void DeviceRegisterZT643();
void DeviceUnregisterZT643();
