// CDeviceZT512: the client object of a ZT512 Wi-Fi logger panel (type code 90). One configured
// device stands for a gateway with many battery loggers; the engine keeps one logger record
// per logger in the device's current-data record (records/zt512_record.h). The class turns
// that list into the per-logger alarm table (with rows for loggers asked about that have left
// the list), the command table (the view and logged-data commands, the per-logger commands
// acting on the selected logger, the module's commands only on a direct link), the logger
// names, contact and problem texts and icon indexes the views draw, and the opening of the
// selected logger's logged data.
//
// The texts, tables and predicates are plain functions over the record (zt512_texts and the
// Zt512* functions below), so that tests drive them through records made with the shared
// codecs without any window.
//
// The settings sheet, the Wi-Fi module's configuration sheet and its firmware dialog belong to
// other folders: they are reached through the slots below; while one is empty its command is
// disabled and the routine refuses. The status and diagnostics views open through their
// templates (disabled while a template has no factories).
//
// Threads: user-interface thread, except OnDataChanged (the poll thread: it only marks the
// tables stale; they are rebuilt on the next call on the user-interface thread, so a table
// handed out is never freed under its reader). Every read of the record happens under the
// device lock, never across a dialog or a request.
#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "device/device_generic.h"
#include "loggers/zt512_family.h"
#include "records/zt512_record.h"
#include "ui/slot.h"

// The class's command numbers.
enum : int {
    ZT512_CMD_DATA = 6101,
    ZT512_CMD_WIFI_CONFIG = 6102,
    ZT512_CMD_DIAGNOSTICS = 6103,
    ZT512_CMD_STATUS = 6104,
    ZT512_CMD_SETTINGS = 6105,
    ZT512_CMD_CLEAR_MEMORY = 6106,
    ZT512_CMD_CLEAR_ALARMS = 6107,
    ZT512_CMD_CLEAR_ERRORS = 6108,
    ZT512_CMD_DELETE = 6109,
    ZT512_CMD_CANCEL_PENDING = 6110,
    ZT512_CMD_SIGNAL = 6111,
    ZT512_CMD_CLEAR_COUNTERS = 6112,
    ZT512_CMD_FIRMWARE = 6114,
    ZT512_CMD_FACTORY = 6115,
};

// The device functions of the panel.
enum : int {
    ZT512_FN_WIFI_READ = 2,
    ZT512_FN_WIFI_WRITE = 3,
    ZT512_FN_FIRMWARE = 4,
    ZT512_FN_SETTINGS = 5,
    ZT512_FN_CLEAR_MEMORY = 7,
    ZT512_FN_READ_MEMORY = 8,
    ZT512_FN_CLEAR_ALARMS = 12,
    ZT512_FN_CLEAR_ERRORS = 13,
    ZT512_FN_DELETE = 14,
    ZT512_FN_CANCEL_PENDING = 16,
    ZT512_FN_SIGNAL = 18,
    ZT512_FN_CLEAR_COUNTERS = 19,
    ZT512_FN_DIAGNOSTICS = 20,
    ZT512_FN_TEST_MEASUREMENTS = 21,
    ZT512_FN_GROUP_SETTINGS = 22,
    ZT512_FN_FACTORY = 23,
};

// The alarm ids of one logger.
enum : uint16_t {
    ZT512_ALARM_NO_LOGGER = 1,
    ZT512_ALARM_T_LO = 2,
    ZT512_ALARM_T_HI = 3,
    ZT512_ALARM_RH_LO = 4,
    ZT512_ALARM_RH_HI = 5,
    ZT512_ALARM_POWER = 6,
    ZT512_ALARM_DOOR = 7,
};

// The Wi-Fi module firmware the panel expects (hundredths).
constexpr int ZT512_WIFI_FIRMWARE = 481;

// --- the plain functions over the record ---------------------------------------------------

// The logger of a number in the record's list (null: none, or number 0).
const vqxc_zt512_logger_t *Zt512FindLogger(const vqxc_zt512_data_t *data, int number);
// The display name: the logger's name when it has one, else "ZT-512 nr <number>".
QString Zt512LoggerName(const vqxc_zt512_logger_t &logger);
// "ZT-512DT nr %d" for a door logger without humidity, else "ZT-512 nr %d"; "" for number 0.
QString Zt512LoggerTypeText(const vqxc_zt512_logger_t *logger);
// The communication timing: "poprz." and the age of the last contact, then ", nast." and the
// time to the next one. now: the record's time. A contact in the future counts as age 0.
QString Zt512ContactText(uint32_t now, const vqxc_zt512_logger_t *logger);
// The problem lines ("\r\n" between them) and their count. device_ok: the device state is 0.
int Zt512LoggerProblems(const vqxc_zt512_logger_t *logger, bool device_ok, QString *text);
bool Zt512LoggerConnected(const vqxc_zt512_logger_t *logger, bool device_ok);
bool Zt512LoggerUnsupported(const vqxc_zt512_logger_t *logger, bool device_ok);
// 0 for no logger or one not connected or unsupported; else 1 + battery level, or 9 + level
// with problems (levels above 7 count as 7).
int Zt512LoggerIconIndex(const vqxc_zt512_logger_t *logger, bool device_ok);
// A settings write or another order waits for the logger's next contact.
bool Zt512SettingsPending(const vqxc_zt512_logger_t *logger);
// The settings the logger has now (use_pending false) or its pending copy.
vqxc_zt512_settings_t Zt512ExtractSettings(const vqxc_zt512_logger_t &logger, bool use_pending);
// Sets the edited settings' change flags of the groups that differ (never clears one).
void Zt512CompareSettings(const vqxc_zt512_settings_t &unedited, vqxc_zt512_settings_t &edited);

// The alarm rows of the list (each logger's rows in id order, then one row per remembered
// absent alarm) and the end row. A remembered alarm whose logger is back is dropped from
// absent. name: a logger's display name.
std::vector<device_alarm_entry_t> Zt512AlarmRows(const vqxc_zt512_data_t *data,
                                                 std::vector<zt512_absent_alarm_t> &absent);
// The command rows: the view commands, the per-logger and logged-data commands (without the
// deletion on a direct link), the module's commands on a direct link only, the end row.
std::vector<site_command_row_t> Zt512CommandRows(bool direct);

// The 17 logger icons: [antenna][battery] pictures 36 x 16 on white; index 0 the crossed-out
// antenna with the unknown battery, 1..8 the antenna with batteries 0..7, 9..16 the antenna
// with a warning with batteries 0..7.
std::vector<QImage> Zt512LoggerIcons();
// The 33 ZT527 logger icons: three parts (54 x 16: antenna, battery, mains plug or blank) or
// two (36 x 16). 0 no contact; 1..8 and 9..16 as the ZT512's; 17..24 and 25..32 the same on
// external power.
std::vector<QImage> Zt527LoggerIcons(bool three_parts);

// --- the windows of other folders ----------------------------------------------------------

// The settings sheet of one logger: the settings to edit (in place), the logger's record for
// the title, the loggers to write to (empty: only the edited one) and whether the logging,
// alarm and connection settings also go to the other chosen loggers. True: OK.
struct zt512_settings_form_t {
    vqxc_zt512_settings_t settings{};
    vqxc_zt512_logger_t logger{};
    std::vector<uint16_t> chosen;
    bool apply_logging = false, apply_alarms = false, apply_connection = false;
};
extern vqxw::slot<bool(CDeviceGeneric &device, zt512_settings_form_t &form)> zt512_settings_sheet;

// The Wi-Fi module's configuration sheet: the module's block and the selected logger's
// settings to edit (in place), the logger's record for the title. True: OK.
struct zt512_wifi_form_t {
    vqxc_zt512_wifi_t wifi{};
    vqxc_zt512_settings_t settings{};
    vqxc_zt512_logger_t logger{};
};
extern vqxw::slot<bool(CDeviceGeneric &device, zt512_wifi_form_t &form)> zt512_wifi_config_sheet;
// The Wi-Fi module's firmware dialog on the device, the selected logger and the module's block
// as just read (it starts the server's update through StartServerFirmwareUpdate).
extern vqxw::slot<void(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi)>
    zt512_firmware_dialog;
// The module's firmware version in the block (hundredths: 481 is 4.81).
int Zt512WifiVersion(const vqxc_zt512_wifi_t &wifi);

// What the two models of the family share around their Wi-Fi module, public calls of the device:
// the warning that the module's firmware is not the one this client knows (none when it is),
void Zt512WarnWifiVersion(int version);
// after the settings were written, whether the user wants an old firmware updated,
bool Zt512AskWifiUpdate(int version);
// the module's block read and the firmware dialog opened on it for the selected logger, or the
// word that the module has the current firmware (false: the block was not read),
bool Zt512OpenWifiFirmware(
    CDeviceZt512Family &device,
    const vqxw::slot<void(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi)>
        &dialog);
// and the server's update asked for on a direct link (false: no communication or link, or the
// request failed; true without a request when the user says No).
bool Zt512StartServerFirmwareUpdate(CDeviceZt512Family &device, QWidget *parent,
                                    vqxc_zt512_fw_reply_t *reply);

class CDeviceZT512 : public CDeviceZt512Family {
public:
    CDeviceZT512(vqxc::device *device, CSite *site);

    void GetFunctionText(int function, QString &text) const override;
    void GetAlarmParamText(int param, QString &text) const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT512_CMD_DATA, 0, 0); }
    bool GetAlarmParamList(std::vector<device_alarm_param_t> *list) override;

    // The record's logger of a number; the caller holds the device lock.
    const vqxc_zt512_logger_t *FindLogger(int number) const;
    // Under the lock: the name of a logger (record given, or found by number); "???" when
    // there is none.
    QString GetLoggerName(const vqxc_zt512_logger_t *logger, int number) const;
    QString GetLoggerContactText(const vqxc_zt512_data_t *data,
                                 const vqxc_zt512_logger_t *logger) const;
    int GetLoggerIconIndex(const vqxc_zt512_logger_t *logger) const;
    int GetLoggerProblems(const vqxc_zt512_logger_t *logger, QString *text) const;
    bool IsLoggerConnected(const vqxc_zt512_logger_t *logger) const;
    bool IsLoggerUnsupported(const vqxc_zt512_logger_t *logger) const;
    // The device works and the numbered logger is connected.
    bool IsLoggerReady(int number) const;
    // Hidden by its flag, or the user has no rights to the logger (nor to the whole device).
    bool IsLoggerHidden(const vqxc_zt512_logger_t *logger) const;
    int CountVisibleLoggers() const;
    int FirstVisibleLogger() const override;
    bool IsSettingsWritePending(const vqxc_zt512_logger_t *logger, int number) const;
    bool FirmwareAbove(const vqxc_zt512_logger_t *logger, int version) const;
    double GetSuccessRate(const vqxc_zt512_logger_t *logger, bool second) const;

    // The settings of a logger for the sheet (the question about a pending copy asked); false:
    // no logger, no communication or cancelled.
    bool LoadLoggerSettings(int number, vqxc_zt512_settings_t *settings,
                            vqxc_zt512_logger_t *copy);
    // The settings sheet on the selected logger and the group write of what it changed.
    bool EditLoggerSettings(int number);
    // The Wi-Fi module's configuration sheet on the selected logger: the block read, the sheet,
    // the changed settings and then the block written; an old module firmware offered an
    // update afterwards.
    bool EditWifiConfig(int number);
    // The module's firmware: its version read; the firmware dialog unless it is current.
    bool UpdateWifiFirmware();
    // The server's update of the module's firmware (asked first); its log in reply.
    bool StartServerFirmwareUpdate(QWidget *parent, vqxc_zt512_fw_reply_t *reply);
    // The removal of a logger from the panel (asked first), then the configuration resent.
    bool DeleteLogger(int number);
    // Opens the logged data of the selected logger (kind 0 database, 1 graph, 2 report).
    int OpenLoggerData(int kind, int variant);

private:
    std::vector<device_alarm_entry_t>
    BuildAlarmRows(const vqxc_zt512_data_t *data,
                   std::vector<zt512_absent_alarm_t> &absent) const override;
    std::vector<site_command_row_t> BuildCommandRows(bool direct) const override;
    bool FindNamedLogger(const std::string &name, int *param) const override;
};

// The factory row's constructor of the ZT512 and takes it back.
void DeviceRegisterZT512();
void DeviceUnregisterZT512();
