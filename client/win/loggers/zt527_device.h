// CDeviceZT527: the client object of a ZT527 Wi-Fi logger system (type code 97), the twin of
// the ZT512 panel (zt512_device.h) whose loggers have up to eight inputs of twelve kinds; the
// alarm rows, problem lines, input names and variable names are built per input. A logger
// travels as one raw block of 636 bytes (records/zt512_record.h: vqxc_zt527_logger_t); the
// offsets below are those of the block.
//
// As for the ZT512: the tables and texts are plain functions over the record, the settings
// sheet and the module's dialogs belong to other folders (slots; their commands disabled
// while unset), the views open through their templates.
//
// Threads: as CDeviceZT512.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

#include "device/device_generic.h"
#include "loggers/zt512_device.h"
#include "loggers/zt512_family.h"
#include "records/zt512_record.h"
#include "ui/slot.h"

enum : int {
    ZT527_CMD_DATA = 7101,
    ZT527_CMD_WIFI_CONFIG = 7102,
    ZT527_CMD_DIAGNOSTICS = 7103,
    ZT527_CMD_STATUS = 7104,
    ZT527_CMD_SETTINGS = 7105,
    ZT527_CMD_CLEAR_MEMORY = 7106,
    ZT527_CMD_CLEAR_ALARMS = 7107,
    ZT527_CMD_CLEAR_ERRORS = 7108,
    ZT527_CMD_DELETE = 7109,
    ZT527_CMD_CANCEL_PENDING = 7110,
    ZT527_CMD_SIGNAL = 7111,
    ZT527_CMD_CLEAR_COUNTERS = 7112,
    ZT527_CMD_FIRMWARE = 7114,
    ZT527_CMD_READ_AFTER_FAILURE = 7115,
};

// The function of the read after a power failure (the others as the ZT512's).
constexpr int ZT527_FN_READ_AFTER_FAILURE = 23;

enum : uint16_t {
    ZT527_ALARM_NO_LOGGER = 1,
    ZT527_ALARM_LO = 2,   // + input
    ZT527_ALARM_HI = 10,  // + input
    ZT527_ALARM_POWER = 18,
};

// Offsets of the logger block.
enum : int {
    ZT527_B_SERIAL = 0,
    ZT527_B_EXT_POWER = 24,
    ZT527_B_BATTERY = 33,
    ZT527_B_MEM_ERASED = 40,
    ZT527_B_ERR_MIS = 42,
    ZT527_B_CH_ERR = 43,
    ZT527_B_ALARM_POWER = 51,
    ZT527_B_LATCH_POWER = 52,
    ZT527_B_KIND = 64,
    ZT527_B_CH_LO = 73,
    ZT527_B_CH_HI = 81,
    ZT527_B_CH_LATCH_LO = 89,
    ZT527_B_CH_LATCH_HI = 97,
    ZT527_B_RAIN_DOUBLE = 105,
    ZT527_B_CH_ON = 114,
    ZT527_B_INTERVAL = 122,
    ZT527_B_LOST_TIME = 160,
    ZT527_B_ROUTER_FAIL = 174,
    ZT527_B_SERVER_FAIL = 175,
    ZT527_B_LOST_VALID = 278,
    ZT527_B_PENDING_COPY = 280,
    ZT527_B_PENDING = 416,
    ZT527_B_HIDDEN = 452,
    ZT527_B_STATE = 464,
    ZT527_B_NAME = 470,
    ZT527_B_NAME_SIZE = 33,
    ZT527_B_LAST_CONTACT = 612,
    ZT527_B_CORRECTION = 620,
    ZT527_B_READ_DONE = 622,
    ZT527_B_READ_ALL = 624,
    ZT527_B_READING = 626,
    ZT527_B_OP_ERROR = 628,
};
constexpr int ZT527_INPUTS = 8;

// --- the plain functions over the record ---------------------------------------------------

uint8_t Zt527Byte(const vqxc_zt527_logger_t &l, int at);
uint16_t Zt527Word(const vqxc_zt527_logger_t &l, int at);
uint16_t Zt527Serial(const vqxc_zt527_logger_t &l);
const vqxc_zt527_logger_t *Zt527FindLogger(const vqxc_zt512_data_t *data, int number);
// The logger's name when it has one, else "ZT-527 nr <number>".
QString Zt527LoggerName(const vqxc_zt527_logger_t &l);
// "ZT-527 nr %d"; "" for no logger or number 0.
QString Zt527LoggerTypeText(const vqxc_zt527_logger_t *l);
// Input i is enabled and of a kind (1..12).
bool Zt527InputUsed(const vqxc_zt527_logger_t &l, int i);
// The input's name: its kind's name ("T", "Temperatura"), numbered within its kind when the
// logger has two inputs of it or more; an input of no kind "wejście <i + 1>". lower: the long
// name's first letter lower-cased.
QString Zt527ChannelName(const vqxc_zt527_logger_t &l, int i, bool short_form, bool lower);
bool Zt527HasRainChannel(const vqxc_zt527_logger_t &l);
uint16_t Zt527ScaleRain(const vqxc_zt527_logger_t &l, uint32_t value);
uint16_t Zt527UnscaleRain(const vqxc_zt527_logger_t &l, uint32_t value);
bool Zt527LoggerConnected(const vqxc_zt527_logger_t *l, bool device_ok);
bool Zt527LoggerUnsupported(const vqxc_zt527_logger_t *l, bool device_ok);
bool Zt527SettingsPending(const vqxc_zt527_logger_t *l);
int Zt527LoggerProblems(const vqxc_zt527_logger_t *l, bool device_ok, QString *text);
// The notices: a reading of the logger's data in progress (not on a direct link) and a
// pending settings write.
int Zt527LoggerActivity(const vqxc_zt527_logger_t *l, bool device_ok, bool direct, QString *text);
QString Zt527ContactText(uint32_t now, const vqxc_zt527_logger_t *l);
// 0..32: 1 + level, + 8 with problems, + 16 on external power; 0 for no contact.
int Zt527LoggerIconIndex(const vqxc_zt527_logger_t *l, bool device_ok);
vqxc_zt527_settings_t Zt527ExtractSettings(const vqxc_zt527_logger_t &l, bool use_pending);
void Zt527CompareSettings(const vqxc_zt527_settings_t &unedited, vqxc_zt527_settings_t &edited);
std::vector<device_alarm_entry_t> Zt527AlarmRows(const vqxc_zt512_data_t *data,
                                                 std::vector<zt512_absent_alarm_t> &absent);
std::vector<site_command_row_t> Zt527CommandRows(bool direct);

// The ZT527 settings sheet: the raw settings to edit, the logger's block, the loggers to write
// to and the apply-to-others flags. True: OK.
struct zt527_settings_form_t {
    vqxc_zt527_settings_t settings{};
    vqxc_zt527_logger_t logger{};
    std::vector<uint16_t> chosen;
    bool apply_logging = false, apply_alarms = false, apply_connection = false;
};
extern vqxw::slot<bool(CDeviceGeneric &device, zt527_settings_form_t &form)> zt527_settings_sheet;

// The Wi-Fi module's configuration sheet of a ZT527 system: the module's block and the selected
// logger's settings to edit (in place), the logger's block for the title. True: OK.
struct zt527_wifi_form_t {
    vqxc_zt512_wifi_t wifi{};
    vqxc_zt527_settings_t settings{};
    vqxc_zt527_logger_t logger{};
};
extern vqxw::slot<bool(CDeviceGeneric &device, zt527_wifi_form_t &form)> zt527_wifi_config_sheet;
// The Wi-Fi module's firmware dialog of a ZT527 system (as the ZT512's).
extern vqxw::slot<void(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi)>
    zt527_firmware_dialog;

class CDeviceZT527 : public CDeviceZt512Family {
public:
    CDeviceZT527(vqxc::device *device, CSite *site);

    void GetFunctionText(int function, QString &text) const override;
    void GetAlarmParamText(int param, QString &text) const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT527_CMD_DATA, 0, 0); }
    bool GetAlarmParamList(std::vector<device_alarm_param_t> *list) override;

    const vqxc_zt527_logger_t *FindLogger(int number) const;
    QString GetLoggerName(const vqxc_zt527_logger_t *logger, int number) const;
    bool IsLoggerReady(int number) const;
    bool IsLoggerHidden(const vqxc_zt527_logger_t *logger) const;
    int FirstVisibleLogger() const override;
    bool IsSettingsWritePending(int number) const;
    bool LoadLoggerSettings(int number, vqxc_zt527_settings_t *settings,
                            vqxc_zt527_logger_t *copy);
    bool EditLoggerSettings(int number);
    int OpenLoggerData(int kind, int variant);
    // The Wi-Fi module's configuration sheet, its firmware dialog and the server's update, as
    // the ZT512's (CDeviceZT512) with the ZT527's settings block.
    bool EditWifiConfig(int number);
    bool UpdateWifiFirmware();
    bool StartServerFirmwareUpdate(QWidget *parent, vqxc_zt512_fw_reply_t *reply);

private:
    // Under the lock: a test of the numbered logger's block (false: none).
    template <class F> bool WithLogger(int number, F &&test) const;

    std::vector<device_alarm_entry_t>
    BuildAlarmRows(const vqxc_zt512_data_t *data,
                   std::vector<zt512_absent_alarm_t> &absent) const override;
    std::vector<site_command_row_t> BuildCommandRows(bool direct) const override;
    bool FindNamedLogger(const std::string &name, int *param) const override;
};

void DeviceRegisterZT527();
void DeviceUnregisterZT527();
