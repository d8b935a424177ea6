// CDeviceGeneric: the desktop client's object for one device of one site. It wraps the client
// library's vqxc::device (identity, state, current-data record, device function calls) and
// gives every device, whatever its model, what the menus, views and dialogs need: the command
// table and the operations that enable and run its commands, the state shown in every status
// line, the one device request function through which every settings dialog reads and writes
// the device (a modal wait dialog, the call on its worker, one error box), the alarm table and
// the alarm-parameter look-ups, and the shared routines (communication check, display name,
// communication and logging settings, firmware upload, clock confirmation).
//
// Model classes derive from it and override the virtual operations; the factory
// (device_factory.h) makes the object of each device's type code.
//
// Ownership: the vqxc::device and the site are not owned (the client library and the site
// list own them and outlive the object).
//
// Threads: everything runs on the user-interface thread except OnDataChanged (the site's poll
// thread, under the site's menu lock: it must not wait for the user-interface thread) and
// RunRequest (the wait dialog's worker). The device lock is held only while values of the
// device's records are read, never across a dialog or a request.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/device.h"
#include "common/sys/time.h"
#include "device/device_request.h"
#include "site/progress_dialog.h"
#include "site/site_menu.h"
#include "ui/slot.h"

class CSite;
class QPoint;
class QWidget;
namespace vqxw {
class doc_template;
}

// Device state as GetState reads it under the device lock.
struct CDeviceState {
    int32_t code = VQXC_DEVICE_STATE_NONE;
    int32_t flags = 0;
};

// State codes and flags the status line shows.
enum : int32_t {
    DEVICE_STATE_OK = 0,
    DEVICE_FLAG_CONFIG_ERROR = 4,
    DEVICE_FLAG_MALFUNCTION = 8,
};

// One entry of a device's alarm table; the table ends at the entry whose id is
// DEVICE_ALARM_END (caption 0, parameter 0, argument -1).
struct device_alarm_entry_t {
    uint16_t id = 0;
    int32_t caption = 0;   // string id
    int32_t param = 0;     // model-specific: a record number or a key
    int32_t argument = -1; // format argument of the caption, -1 none
    char text[64] = {};
};
constexpr uint16_t DEVICE_ALARM_END = 0xFFFF;

// One line of the software-versions report.
struct CDeviceComponentVersion {
    QString name;
    QString version;
    int flags = 1;
};

// One item of a model's alarm-parameter list.
struct device_alarm_param_t {
    int param = 0;
    char name[81] = {};
};

// A row of a model's command table (site_command_row_t, site/site_menu.h: command, caption,
// icon, tool bar, panel, default, variant) and a separator row (command 0) with its tool-bar and
// panel words.
site_command_row_t DeviceCommandRow(int command, unsigned caption, int icon, int tool_bar,
                                    int panel, int is_default = 0, int variant = 0);
site_command_row_t DeviceSeparatorRow(int tool_bar = 0, int panel = 0);

// The rows of a model's logged data, in the order every table lists them: the database, the
// 24-hour graph and report (tool bar and panel) and the comment (tool bar only).
#define DEVICE_LOGGED_DATA_ROWS                                                                    \
    DeviceCommandRow(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_DATABASE, 263, 1, 1),               \
        DeviceCommandRow(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, 1, 1),         \
        DeviceCommandRow(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, 1, 1),       \
        DeviceCommandRow(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, 1, 0)

// Generic command numbers of the tables.
enum : int {
    DEVICE_CMD_DATA = 1,
    DEVICE_CMD_INFO = 2,
    DEVICE_CMD_READ_LOG = 3,
    DEVICE_CMD_DATABASE = 4,
    DEVICE_CMD_GRAPH_24H = 5,
    DEVICE_CMD_REPORT_24H = 6,
    DEVICE_CMD_ADD_COMMENT = 7,
    DEVICE_CMD_END_CYCLE = 8,
    DEVICE_CMD_OTHER = SITE_DEVICE_OTHER_COMMANDS,
    DEVICE_CMD_CAMERA = 14,
    DEVICE_CMD_ADD_NOTE = 15,
    DEVICE_CMD_WATERING = 16,
};

// Generic device functions.
enum : int {
    DEVICE_FN_FIRMWARE = 2,
    DEVICE_FN_COMM_READ = vqxs_device_comm_read_function::code,
    DEVICE_FN_COMM_WRITE = vqxs_device_comm_write_function::code,
    DEVICE_FN_LOG_READ = vqxs_device_log_read_function::code,
    DEVICE_FN_LOG_WRITE = vqxs_device_log_write_function::code,
    DEVICE_FN_DB_COPY = vqxs_device_db_copy_function::code,
};

// Windows of other folders that the shared routines open: typed slots (ui/slot.h), each set
// by the start-up registration of the folder that builds the window (tests set scripted ones).
// While one is empty, its routine refuses (false, 0, nothing opened) and the commands that use
// it are disabled.
//
// The communication and logging settings dialogs: true on OK (the form holds the edited
// values).
struct device_comm_settings_form_t {
    QString title;
    // The three choices (255 from the device shown as 2, 2 and 3) and the poll period.
    int auto_log_read = 0, auto_log_archive = 0, auto_sync_clock = 0;
    uint32_t poll_period = 0;
    bool second_page = true;
    bool second_page_field_cleared = false;
};
struct device_log_settings_form_t {
    QString title;
    uint8_t log_run = 0;
    uint32_t log_period = 0;
};
extern vqxw::slot<bool(QWidget *parent, device_comm_settings_form_t &form)>
    device_comm_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, device_log_settings_form_t &form)>
    device_log_settings_dialog;

// The windows of the generic commands that belong to other folders, run by ExecuteCommand
// with the command's argument (its answer is the command's): the comment dialog
// (DEVICE_CMD_ADD_COMMENT), the camera pictures (DEVICE_CMD_CAMERA) and the watering pictures
// (DEVICE_CMD_WATERING).
extern vqxw::slot<int(class CDeviceGeneric &device, int argument)> device_add_comment_window;
extern vqxw::slot<int(class CDeviceGeneric &device, int argument)> device_camera_window;
extern vqxw::slot<int(class CDeviceGeneric &device, int argument)> device_watering_window;

// The kinds of OpenInfoPackData.
constexpr int DEVICE_INFO_PACK_MAP = 4;
constexpr int DEVICE_INFO_PACK_LIST = 5;

// The logged data of a device, opened by the logged-data folder's window (while its slot is
// empty nothing opens): image_path empty for the site's cached data, else a file holding an
// image of the device's logging memory, which the opened document removes when it closes;
// kind 0 browser, 1 graph, 2 report, 3 map; the series prefixes; the option. False when no
// document was opened.
struct device_log_open_t {
    QString image_path;
    QString title;
    int kind = 0;
    std::vector<std::string> series;
    int option = 0;
};
extern vqxw::slot<bool(class CDeviceGeneric &device, const device_log_open_t &open)>
    device_log_data_opener;

// The client's private folder of logging-memory images (mode 0700, made when missing; empty
// when it cannot be made safely) and a new file in it named "vqx.<seconds>.fdb" (the number
// raised until the name is free) holding the bytes; empty on failure (errno set).
QString DeviceLogImageDir();
QString DeviceWriteLogImage(const void *image, size_t size);

// The file the open-file dialog gives (title, filter in the dialog's own form "Name (*.x);;..."),
// empty when cancelled. Tests give their own; null: the file dialog.
using device_file_chooser_t = std::function<QString(QWidget *parent, const QString &title,
                                                    const QString &filter)>;
void DeviceSetFileChooser(device_file_chooser_t chooser);
// The file chosen through the chooser set (or the file dialog); empty when cancelled.
QString DeviceChooseFile(QWidget *parent, const QString &title, const QString &filter);
// The same dialog started in folder (DeviceDataSubfolder's); an empty folder: the folder of the
// last file this dialog gave, else the dialog's default. Tests that look at the folder give a
// chooser of this form (it comes before the one above).
using device_file_chooser_in_t = std::function<QString(
    QWidget *parent, const QString &title, const QString &filter, const QString &folder)>;
void DeviceSetFileChooserIn(device_file_chooser_in_t chooser);
QString DeviceChooseFileIn(QWidget *parent, const QString &title, const QString &filter,
                           const QString &folder);
// The save-file dialog with a title, started in folder with proposed as the name (an empty
// folder: where the site's save dialog starts, SiteSaveFileStart); suffix is added to a name
// without one and the dialog asks before an existing file is replaced. Tests give their own
// chooser; without one, a save chooser the site's tests set is used (SiteSetSaveFileChooser).
using device_save_chooser_in_t =
    std::function<QString(QWidget *parent, const QString &title, const QString &filter,
                          const QString &suffix, const QString &proposed, const QString &folder)>;
void DeviceSetSaveFileChooserIn(device_save_chooser_in_t chooser);
QString DeviceChooseSaveFileIn(QWidget *parent, const QString &title, const QString &filter,
                               const QString &suffix, const QString &proposed,
                               const QString &folder);

// How a file the user saved is opened (the shell's viewer of its kind: xdg-open through
// QDesktopServices). Tests give their own; null: the shell.
using device_file_opener_t = std::function<bool(const QString &path)>;
void DeviceSetFileOpener(device_file_opener_t opener);

// The name a server report is offered under: "VQX_<yymmddHHMMSS>.pdf" of the local time.
QString DeviceReportFileName(const struct tm &local);
// Writes a report into path whole or not at all: write gets a private unnamed file to fill
// (its answer: 0 or the failure); only then do its bytes replace path (a file there keeps its
// mode and owner). The result says which step failed.
enum device_report_write_t {
    DEVICE_REPORT_WRITTEN = 0,
    DEVICE_REPORT_NO_TEMP,     // no file to write into
    DEVICE_REPORT_WRITE_FAILED, // write failed (its code in *code)
    DEVICE_REPORT_NOT_REPLACED, // the bytes could not be read back or put in place
};
device_report_write_t DeviceWriteReportFile(const QString &path,
                                            const std::function<int(int fd)> &write, int *code);

// The Wi-Fi logger systems (type codes 90 and 97) name their loggers' alarm parameters by
// the logger's serial-number table "<site>/<device>/<logger>".
bool DeviceIsWifiLoggerSystem(int type);
// "<site>/<name>" cut before its third '/' (the whole text when it has fewer).
std::string DeviceLoggerPath(const std::string &site, const std::string &name);
// The number of a serial-number record (the decimal text of its serial-number field); false
// when the text is no number.
bool DeviceSerialNumberValue(const uint8_t *lock, int *number);
// In a serial-number list (command 67's entries: table name, then its last record), the
// number of the entry of the table path; false when none or no number.
bool DeviceSerialListNumber(const vqxc_cache_result_t &list, const std::string &path, int *number);
// Of a table's serial-number records, the number of the newest (the latest start, the later
// one of equal starts); false when none or no number.
bool DeviceNewestSerialNumber(const vqxc_cache_result_t &locks, int *number);

// Data as new as newest (seconds) counts as recent at now: at most 48 hours old.
constexpr int64_t DEVICE_RECENT_DATA_SECONDS = 172800;
bool DeviceDataIsRecent(int64_t newest, int64_t now);

// How a model with a logging memory reads it. mode runs under the device lock on the current
// data record and says who reads the memory: the client directly, the server (the client then
// opens the site's cached data), or the client after the user agreed to interrupt the running
// automatic read (message 2442; No ends the read). The direct read is the device function with
// the request bytes and a raw reply; empty_ends: an empty image shows message 1354 there and
// ends the read. when_server_reads runs before the cached data opens (null: nothing; false
// ends the read). The image is the reply's record behind its length (DeviceLogImageFromReply).
enum device_log_reader_t {
    DEVICE_LOG_READ_DIRECT,
    DEVICE_LOG_READ_BY_SERVER,
    DEVICE_LOG_READ_ASK,
};
// question: the string id of the model's own wording of the question (0: 2442); show_cancel:
// the direct read's wait dialog has its cancel button.
struct device_log_memory_t {
    std::function<device_log_reader_t(const uint8_t *record, uint32_t size)> mode;
    int function = 0;
    QByteArray request;
    bool empty_ends = false;
    std::function<bool(class CDeviceGeneric &device)> when_server_reads;
    unsigned question = 0;
    bool show_cancel = false;
};

// The image of the logging memory in a direct read's reply: the engine answers a record as its
// total length (u32, its own four bytes included) and the record's bytes, so the image is what
// follows the length; an empty reply is an empty image. False for a reply whose length does not
// match it (nothing is taken).
bool DeviceLogImageFromReply(const QByteArray &reply, QByteArray *image);

// A record coded by its codec behind its total length (u32, its own four bytes included), as a
// raw request of RequestBytes goes on the wire; empty when the codec fails. The codec works on
// a copy, so record is left as it is.
QByteArray DeviceFramedRecordBytes(CDeviceCodec codec, void *copy);
template <class T> QByteArray DeviceFramedRecord(CDeviceCodec codec, const T &record)
{
    T copy = record;
    return DeviceFramedRecordBytes(codec, &copy);
}

// The text of a state for the status line.
QString DeviceStateText(const CDeviceState &state);

class CDeviceGeneric : public CSiteMenuDevice, public CSiteProgressDevice {
public:
    CDeviceGeneric(vqxc::device *device, CSite *site);
    ~CDeviceGeneric() override;
    CDeviceGeneric(const CDeviceGeneric &) = delete;
    CDeviceGeneric &operator=(const CDeviceGeneric &) = delete;

    // --- virtual operations ---
    virtual const device_alarm_entry_t *GetAlarmTable() const { return nullptr; }
    virtual void GetFunctionText(int function, QString &text) const;
    QString FunctionText(int function) const override
    {
        QString text;
        GetFunctionText(function, text);
        return text;
    }
    virtual void GetAlarmParamText(int param, QString &text) const;
    virtual int GetType() const;
    virtual const char *GetModel() const;
    // The device name of the client library's device ("" without one).
    virtual const char *GetDeviceName() const;
    virtual int GetId() const;
    const site_command_row_t *GetCommandTable() const override { return nullptr; }
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void BuildMenu(CSite &site, QMenu *menu, bool other_only) override;
    // The popup of the device's registered commands (other_only: those neither on the tool
    // bar nor default) at a global position, their enabling updated; the chosen one runs.
    void ShowCommandMenu(const QPoint &global, bool other_only);
    // The call of one request on the calling (worker) thread; true on success. Failures are
    // shown here, once.
    virtual bool RunRequest(CDeviceRequest *request);
    // Shows a failed call's error (the client library's code and detail): nothing for an
    // aborted, closing or cancelled device call, the model's text of a device error code, else
    // site_error (the site's error box).
    void ShowRequestError(int code, int detail, const std::function<void()> &site_error) const;
    virtual void OpenDefaultView() { ExecuteCommand(DEVICE_CMD_DATA, 0, 0); }
    virtual void OpenDatabase() { ExecuteCommand(DEVICE_CMD_DATABASE, 0, 0); }
    virtual void ReadLoggingMemory() { ExecuteCommand(DEVICE_CMD_READ_LOG, 0, 0); }
    // A text of a device-specific error code; false: none.
    virtual bool GetErrorText(int code, QString &text) const;
    virtual CDeviceState GetState() const;
    QString GetCommandCaption(int command, int argument) const override;
    void OnDataChanged() override {}
    virtual const device_alarm_entry_t *GetAlarmDescriptor(int index, int param, void *key) const;
    virtual bool FindAlarmParam(const char *name, int *param);
    virtual bool ParseAlarmParam(const char *text, int *param);
    virtual bool GetAlarmParamList(std::vector<device_alarm_param_t> *list);
    virtual bool MapAlarmParam(int kind, int value, int *param);
    virtual bool HasAlarmParams() const { return false; }
    virtual std::vector<CDeviceComponentVersion> GetComponentVersions() const { return {}; }

    // --- CSiteMenuDevice ---
    int GetNumber() const override { return GetId(); }
    QString GetName() const override { return QString::fromUtf8(GetDeviceName()); }
    bool HasLibraryDevice() const override { return device_ != nullptr; }
    // The device lock; a failure throws std::system_error.
    void Lock() override;
    void Unlock() override;

    // --- CSiteProgressDevice ---
    CSiteProgressSite *GetSite() override;
    bool RunRequest(void *request, const vqxs_host_sink_t *progress) override;

    // --- the request function ---
    // The device function of kind K (device_request.h) with its records: the request record
    // (const In &) and the reply record (Out &) the kind has, in that order. 1 when the call
    // succeeded, 0 when it failed (the error has been shown) or the device was let go during
    // the wait, -1 when the wait dialog did not run (also for a device let go before). parent
    // null: the main window.
    template <class K>
    requires(!K::in::present && !K::out::present) int Request(bool show_cancel, unsigned title_id,
                                                              QWidget *parent = nullptr)
    {
        return RequestRecords(show_cancel, title_id, DeviceRequestRow<K>(), nullptr, 0, nullptr,
                              0, parent);
    }
    template <class K>
    requires(K::in::present && !K::out::present) int Request(bool show_cancel, unsigned title_id,
                                                             const typename K::in::type &request,
                                                             QWidget *parent = nullptr)
    {
        return RequestRecords(show_cancel, title_id, DeviceRequestRow<K>(), &request,
                              sizeof request, nullptr, 0, parent);
    }
    template <class K>
    requires(!K::in::present && K::out::present) int Request(bool show_cancel, unsigned title_id,
                                                             typename K::out::type &reply,
                                                             QWidget *parent = nullptr)
    {
        return RequestRecords(show_cancel, title_id, DeviceRequestRow<K>(), nullptr, 0, &reply,
                              sizeof reply, parent);
    }
    template <class K>
    requires(K::in::present &&K::out::present) int Request(bool show_cancel, unsigned title_id,
                                                           const typename K::in::type &request,
                                                           typename K::out::type &reply,
                                                           QWidget *parent = nullptr)
    {
        return RequestRecords(show_cancel, title_id, DeviceRequestRow<K>(), &request,
                              sizeof request, &reply, sizeof reply, parent);
    }
    // The erased call under Request<K>: the records of a row with their sizes. Records that do
    // not fit the row (DeviceRequestFits) are refused before anything is sent: 0, with a log
    // line and the site's error box.
    int RequestRecords(bool show_cancel, unsigned title_id, const device_request_row_t &row,
                       const void *request, uint32_t request_size, void *reply,
                       uint32_t reply_size, QWidget *parent = nullptr);
    // A record of type T of the model's own function and codec read behind the wait titled
    // 1110 (reading the settings), or written behind 1111 (writing them) or 1096 (setting the
    // clock); true when the request succeeded.
    template <class T> bool ReadSettingsRecord(int function, CDeviceCodec codec, T *record)
    {
        return RecordRequest(kSettingsRead, DeviceRequestOut<T>(function, codec), nullptr,
                             record);
    }
    template <class T>
    bool WriteSettingsRecord(int function, CDeviceCodec codec, const T &record)
    {
        return RecordRequest(kSettingsWrite, DeviceRequestIn<T>(function, codec), &record,
                             nullptr);
    }
    template <class T> bool WriteClockRecord(int function, CDeviceCodec codec, const T &record)
    {
        return RecordRequest(kClockWrite, DeviceRequestIn<T>(function, codec), &record, nullptr);
    }
    // A function of the model with bytes as they are: the request bytes (none when empty) and,
    // when reply is not null, the device's reply bytes into it. Results as Request's.
    int RequestBytes(bool show_cancel, unsigned title_id, int function, const QByteArray &request,
                     QByteArray *reply, QWidget *parent = nullptr);

    // --- shared routines ---
    bool CheckCommunication();
    QString GetDisplayName() const;
    bool EditCommSettings();
    bool EditLoggingSettings();
    // The device's window of a command: a new document of tpl for it (force_new, or none open
    // yet), else its open window activated. Always 0.
    int OpenView(int command, vqxw::doc_template *tpl, int force_new);
    // Firmware upload through a device function: the chosen file's length (4 bytes, most
    // significant first) and bytes as the request, no reply.
    bool UploadFirmwareSized(int function);
    // Firmware upload through device function 2: the chosen file's bytes as they are.
    bool UploadFirmware();
    // Under the device lock, the first 32-bit word of the current-data record (0 without a
    // record of at least 4 bytes). A lock failure throws std::system_error.
    int GetFirstDataWord();
    // A report of the server (report sheet sheet with the parameter text) saved as a PDF file
    // the user chooses and opened: built by the server (command 56, its failure the site's
    // error box), the file chosen (Cancel: false), the report downloaded (command 51) and put
    // in place whole, the file then opened. False on any failure, with its message; the old
    // file stays as it was.
    bool PrintServerReport(const char *parameters, int sheet);
    // Asks before the device's clock is set from the computer's (1377 with automatic
    // synchronisation on, else 1483); Yes gives the current time in seconds and with
    // milliseconds (each output may be null).
    bool ConfirmSetClock(bool auto_sync, uint32_t *now, sys_timestamp_t *now_ms);
    // The device's logged data: size 0 says the logging memory is empty; size -1 opens the
    // site's cached data; any other size writes the image to the private folder and opens it.
    // series null: the device's own prefix "<site>/<device>/". True unless the image could not
    // be written.
    bool OpenLogData(int size, const void *image, int kind, const char *const *series, int option);
    // An info pack of a transport logger (the pack of that table name and number): kind
    // DEVICE_INFO_PACK_MAP on its map, which needs map tiles for the site (else message 3891
    // and false), DEVICE_INFO_PACK_LIST as its report; other kinds false. Size 0 says the
    // logging memory is empty; size -1 takes the site's open document showing that pack, else
    // a new one of "<site id>:" through the map or info-pack template; any other size writes
    // the image to the private folder and opens it through the data-file template (a map that
    // does not open closes it again with message 3995). True unless the kind, the map tiles or
    // the image's file failed; no document (a template not there) opens nothing.
    bool OpenInfoPackData(int size, const void *image, int kind, const char *table, uint32_t pack);
    // The common body of the models' OpenData: a group header (variant -1) does nothing;
    // otherwise the cached data of this kind with option 7.
    int OpenData(int kind, int variant, int argument);
    // The image of the logging memory as memory says: size -1 (and no image) when the site's
    // cached data is to open instead (the device not communicating, or the server reads the
    // memory), else the direct read's size and bytes. False when the communication check, the
    // question, the read or when_server_reads ends it (or an empty image with empty_ends).
    bool ReadLogMemoryImage(const device_log_memory_t &memory, int *size, QByteArray *image);
    // OpenData of a model with a logging memory: a group header (variant -1) does nothing (1);
    // otherwise the image read by ReadLogMemoryImage opened by OpenLogData (1), or 0.
    int OpenDataFromMemory(int kind, int variant, const device_log_memory_t &memory);
    // The newest record time of the device's measurement tables ("<site>/<device>/...") in the
    // site's cache catalogue, seconds (0: none, or no site).
    int GetNewestDataTime();
    // The device has data of the last 48 hours that the user may read (the whole device).
    bool HasRecentData() override;
    // The cached alarm-parameter number of a name; a name found by FindAlarmParam is kept and
    // the cache filled again.
    bool FindAlarmParamCached(const char *name, int *param);
    // For a model with alarm parameters: the names of the device's measurement tables (the
    // site's cache catalogue, without the site's name) and of the site's variables of the
    // device ("<device>/...") that ParseAlarmParam gives a number, each kept with it.
    void RefreshAlarmParamCache();
    // For the Wi-Fi logger systems: the cached number of a name, else the number of the
    // newest record of the logger's serial-number table (a year back to a day ahead, read from
    // the server), then kept.
    bool FindLoggerAlarmParam(const char *name, int *param);
    static QString GetAlarmEntryText(const device_alarm_entry_t *entry);

    vqxc::device *LibraryDevice() const { return device_; }
    CSite *Site() const { return site_; }
    // The creation number: the site's device count plus 1 when the object was made (the
    // factory counts the objects it made before this one in the same build).
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }

protected:
    // The firmware file the user chooses, read whole; false (the message shown) when there is
    // none or it cannot be read.
    bool ReadFirmwareFile(QByteArray *bytes);
    // The image of a direct read's reply (DeviceLogImageFromReply); a reply its length does
    // not match is logged and shown in the site's error box: false.
    bool TakeLogImage(int function, const QByteArray &reply, QByteArray *image);
    // RequestBytes whose wait dialog, when one is needed, is made by make (a model's own
    // progress dialog that words the device's progress codes itself).
    using request_dialog_maker_t = std::unique_ptr<CSiteProgress> (*)(QWidget *parent);
    int RequestBytesShownBy(request_dialog_maker_t make, bool show_cancel, unsigned title_id,
                            int function, const QByteArray &request, QByteArray *reply,
                            QWidget *parent = nullptr);

    vqxc::device *device_;
    CSite *site_;
    int index_;

private:

    // The number kept for a name; false when none is.
    bool CachedAlarmParam(const char *name, int *param);
    // Keeps a name with its number when ParseAlarmParam gives one, or for a Wi-Fi logger
    // system the number its logger has in the serial-number list.
    void CacheAlarmParamName(const std::string &name, const vqxc_cache_result_t &serials);

    // The request of a row of one record, read (request null) or written (reply null), behind
    // the wait of its kind.
    enum record_request_t { kSettingsRead, kSettingsWrite, kClockWrite };
    bool RecordRequest(record_request_t kind, const device_request_row_t &row,
                       const void *request, void *reply);
    // The call of one request record behind the wait dialog (results as Request's).
    int RunWaited(bool show_cancel, unsigned title_id, const CDeviceRequest &record,
                  QWidget *parent);

    // The raw reply of the request running now, copied on the worker when set.
    QByteArray *raw_reply_ = nullptr;
    // The maker of the wait dialog of the request running now (null: CSiteProgress).
    request_dialog_maker_t dialog_maker_ = nullptr;

    std::mutex param_lock_;
    std::map<std::string, int> param_names_;
};
