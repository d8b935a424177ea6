// The panel controllers: CDeviceZT416 (eight inputs, a buzzer and a relay for alarms) and
// CDeviceZT418 (a two-track controller that works as an indicator, modes 1 and 3, or as a
// regulator, mode 2, by the mode byte of its identification block).
//
// The ZT416 shows its identity, edits its alarm mode (functions 3/4) and its logging and
// communication settings; its logged data opens directly (the site's cached data, no image).
// The ZT418 shows its identification block, edits the regulator's PID parameters, manual
// output and set values from its current-data record (functions 10, 9, 8), its indicator or
// regulator parameters (4/5 or 6/7 for the chosen track), its default pressure (14/15) and its
// second display (16/17, from firmware 101 on in mode 1, always in mode 3).
//
// The dialogs are other folders' windows, reached through the slots below; while one is empty
// its command is disabled and the routine refuses. A command whose device function the server
// does not serve ends with the server's answer in the site's error box (the request shows it).
//
// Threads: user-interface thread (as CDeviceGeneric); the record is read under the device
// lock, never across a dialog or a request.
#pragma once

#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>

#include "device/device_generic.h"
#include "records/zt416_record.h"
#include "records/zt418_record.h"
#include "ui/slot.h"

class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

// The identity the information dialogs of the panel devices show, texts already formatted.
struct zt_panel_info_form_t {
    QString title; // the display name
    QString type, serial, compat, version, address;
};
// The identity of a ZT416 or ZT420 record head: "Typ:" type, "Nr seryjny:" "%u",
// "Kompat. sw:" "%u.%u", "Wersja:" "%c.%u.%u" with the letter ('A' + letter - 1) when the
// letter byte is not 0, else "%u.%u", "Adres:" "%u".
zt_panel_info_form_t ZtPanelInfo(const QString &type, uint8_t address, uint8_t letter,
                                 uint8_t major, uint8_t minor, uint8_t compat_major,
                                 uint8_t compat_minor, uint16_t serial);

struct zt416_alarm_mode_form_t {
    QString title;
    uint8_t buzzer_mode = 0, relay_mode = 0; // 0 off, 1 on with postponement, 2 on without
};
struct zt418_info_form_t {
    QString title;
    uint8_t ident[VQXS_ZT418_IDENT_SIZE] = {};
    int32_t firmware = 0;
};
// The controller parameters (the layout of function 6/7/10) for one track.
struct zt418_control_form_t {
    QString title;
    int track = 0;
    zt418_control_t control{};
};
// The manual output: per track its enable flag and value; the controller parameters to show.
struct zt418_cv_form_t {
    QString title;
    int track = 0;
    uint8_t enable[2] = {};
    double cv[2] = {};
    zt418_control_t control{};
};
struct zt418_sp_form_t {
    QString title;
    zt418_sp_t sp{};
};
// The indicator parameters of functions 4/5 for one track; extended: firmware above 100.
struct zt418_param_b_form_t {
    QString title;
    int track = 0;
    bool extended = false;
    zt418_param_b_t params{};
};
struct zt418_word_form_t {
    QString title;
    uint16_t value = 0;
};

extern vqxw::slot<bool(QWidget *parent, const zt_panel_info_form_t &form)> zt416_info_dialog;
extern vqxw::slot<bool(QWidget *parent, zt416_alarm_mode_form_t &form)> zt416_alarm_mode_dialog;
extern vqxw::slot<bool(QWidget *parent, const zt418_info_form_t &form)> zt418_info_dialog;
// The measuring track (0 or 1); false: cancelled.
extern vqxw::slot<bool(QWidget *parent, int &track)> zt418_track_dialog;
extern vqxw::slot<bool(QWidget *parent, zt418_control_form_t &form)> zt418_pid_dialog;
extern vqxw::slot<bool(QWidget *parent, zt418_cv_form_t &form)> zt418_cv_dialog;
extern vqxw::slot<bool(QWidget *parent, zt418_sp_form_t &form)> zt418_sp_dialog;
extern vqxw::slot<bool(QWidget *parent, zt418_param_b_form_t &form)> zt418_param_b_dialog;
extern vqxw::slot<bool(QWidget *parent, zt418_control_form_t &form)> zt418_param_t_dialog;
extern vqxw::slot<bool(QWidget *parent, zt418_word_form_t &form)> zt418_pressure_dialog;
extern vqxw::slot<bool(QWidget *parent, zt418_word_form_t &form)> zt418_display_dialog;

// The families' command numbers.
enum : int {
    ZT416_CMD_COMM = 501,
    ZT416_CMD_DATA = 502,
    ZT416_CMD_INFO = 503,
    ZT416_CMD_ALARMS = 504,
    ZT416_CMD_LOGGING = 505,
    ZT418_CMD_DATA = 3902,
    ZT418_CMD_INFO = 3903,
    ZT418_CMD_PRESSURE = 3905,
    ZT418_CMD_PID = 3906,
    ZT418_CMD_CV = 3907,
    ZT418_CMD_SP = 3908,
    ZT418_CMD_PARAMS = 3909,
    ZT418_CMD_SERVICE = 3910,
    ZT418_CMD_LOGGING = 3911,
    ZT418_CMD_DISPLAY = 3912,
};

// The ZT418's device functions.
enum : int {
    ZT418_FN_PARAM_B_READ = 4,
    ZT418_FN_PARAM_B_WRITE = 5,
    ZT418_FN_CONTROL_READ = 6,
    ZT418_FN_CONTROL_WRITE = 7,
    ZT418_FN_SP = 8,
    ZT418_FN_CV = 9,
    ZT418_FN_PID = 10,
    ZT418_FN_PRESSURE_READ = 14,
    ZT418_FN_PRESSURE_WRITE = 15,
    ZT418_FN_DISPLAY_READ = 16,
    ZT418_FN_DISPLAY_WRITE = 17,
};

// An alarm entry of the families' tables (parameter 0, format argument 0); their command rows
// are DeviceCommandRow and DeviceSeparatorRow (device_generic.h).
device_alarm_entry_t ZtPanelAlarm(uint16_t id, unsigned caption);

// A copy of the current-data record of type T under the device lock; false (out untouched)
// without a record of that size.
template <class T> bool ZtPanelRecordCopy(const CDeviceGeneric &self, T *out)
{
    auto &device = const_cast<CDeviceGeneric &>(self);
    vqxc::device *d = device.LibraryDevice();
    if (d == nullptr)
        return false;
    device.Lock();
    const bool ok = d->record() != nullptr && d->record_size() >= sizeof(T);
    if (ok)
        std::memcpy(static_cast<void *>(out), d->record(), sizeof(T));
    device.Unlock();
    return ok;
}

// The eight sensor alarms of the ZT416 and the ZT420 (one table for both).
const device_alarm_entry_t *ZtPanelSensorAlarms();

// The template of a view class in the site's registry that has its factories (null: none).
vqxw::doc_template *ZtPanelViewTemplate(CSite *site, const char *view_class);
// The command's view of that class opened for the device (0 while the template has none).
int ZtPanelOpenView(CDeviceGeneric &device, int command, const char *view_class);

class CDeviceZT416 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    const device_alarm_entry_t *GetAlarmTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void GetFunctionText(int function, QString &text) const override;
    void OpenDefaultView() override { ExecuteCommand(ZT416_CMD_DATA, 0, 0); }

    int ShowInfo();
    bool EditAlarmMode();
};

class CDeviceZT418 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void GetFunctionText(int function, QString &text) const override;
    void OpenDefaultView() override { ExecuteCommand(ZT418_CMD_DATA, 0, 0); }

    // The mode byte and the firmware value of the current-data record, under the device lock
    // (0 and 0 without a record).
    void GetMode(int *mode, int32_t *firmware) const;
    // The controller parameters in the layout of function 6 from the current-data record.
    zt418_control_t ControlFromRecord() const;

    int ShowInfo();
    bool EditPid();
    bool EditManualOutput();
    bool EditSetValue();
    bool EditParameters();
    bool EditDefaultPressure();
    bool EditDisplay();

private:
    bool EditWord(int read_function, int write_function,
                  vqxw::slot<bool(QWidget *, zt418_word_form_t &)> &dialog);
};

// The factory rows' constructors of the ZT416 and ZT418 and takes them back.
void DeviceRegisterZT416();
void DeviceUnregisterZT416();
