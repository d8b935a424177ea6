// CDeviceZT516: the client object of a radio logger system of type 10 (model key "ZT516"): one
// interface unit on the server's connection and the battery loggers that reach it by radio,
// each known by its radio address. The server publishes the whole network as one current-data
// record (records/radio_logger_records.h) whose list holds one raw block per logger; this class
// turns that list into the device's alarm table (one "missing logger" alarm per logger, and for
// a logger asked about that has left the list), its command table (interface, network-wide and
// per-logger commands), the selected logger that the per-logger commands act on, the remarks
// of a logger, the route of a relayed logger and the logged data of one logger.
//
// The settings dialogs of the network belong to another folder: they are reached through the
// typed openers of zt516_dialogs (below); while an opener is unset its command is disabled and
// does nothing.
//
// Before the server has sent its first record the list is filled from the server
// configuration: one "configured, not heard" logger for each non-zero key beginning with
// "address" of the device's section, with the parent address of the matching "prev" key.
//
// Threads: user-interface thread (as CDeviceGeneric). Every read of the record happens under
// the device lock; the lock is released before a dialog or a request runs. A pointer into the
// list (FindSelectedLogger, FindLogger) is used only while the caller holds the lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "device/device_generic.h"
#include "records/radio_logger_records.h"

// Fields of a logger's block (little-endian, offsets of the 452-byte block).
enum : int {
    ZT516_L_STATE = 0,       // int16: 1 present, 2 configured not heard, 3 unsupported
                             // firmware, 4 relay without power
    ZT516_L_ADDRESS = 2,     // uint16
    ZT516_L_PARENT = 4,      // uint16, the relaying logger (0 direct)
    ZT516_L_LINK = 6,        // uint16, tenths of %; 0xFFFF not measured
    ZT516_L_VERSION = 9,     // uint8
    ZT516_L_SIGNAL = 14,     // int16, dBm at the logger
    ZT516_L_BASE_SIGNAL = 16, // int16, dBm at the interface
    ZT516_L_HAS_T = 20,
    ZT516_L_HAS_IN = 21,
    ZT516_L_HAS_RH = 22,
    ZT516_L_BATTERY_WEAK = 23,
    ZT516_L_BATTERY_BAD = 24,
    ZT516_L_BATTERY_OVERLOAD = 25,
    ZT516_L_RESET = 26,
    ZT516_L_T = 28,          // int16, tenths of °C
    ZT516_L_RAW_IN = 30,     // int16
    ZT516_L_IN = 32,         // int32, hundredths of the input's unit
    ZT516_L_RH = 36,         // uint16, tenths of %
    ZT516_L_DEW = 40,        // int32, tenths of °C
    ZT516_L_CLOCK = 56,      // int32
    ZT516_L_SETTINGS = 60,   // the logger's settings copy (32 bytes)
    ZT516_L_UNIT = 82,       // char[8], the input's unit name
    ZT516_L_MEMORY = 92,     // int16, tenths of %
    ZT516_L_INTERVAL = 104,  // uint8, minutes
    ZT516_L_EMPTY = 105,
    ZT516_L_LOG_ON = 106,
    ZT516_L_LOG_ON2 = 107,
    ZT516_L_LOG_ERROR = 108,
    ZT516_L_T_ALARM = 109,
    ZT516_L_RH_ALARM = 110,
    ZT516_L_CLOCK_ERROR = 111,
    ZT516_L_EXT_POWER = 113,
    ZT516_L_PROBE = 114,
    ZT516_L_T_LOW = 115,
    ZT516_L_T_HIGH = 116,
    ZT516_L_RH_LOW = 117,
    ZT516_L_RH_HIGH = 118,
    ZT516_L_T_LOW_TIME = 124, // int32 each
    ZT516_L_T_HIGH_TIME = 128,
    ZT516_L_RH_LOW_TIME = 132,
    ZT516_L_RH_HIGH_TIME = 136,
    ZT516_L_POWER = 142,
    ZT516_L_RELAY = 143,
    ZT516_L_T_ERROR = 144,
    ZT516_L_IN_ERROR = 145,
    ZT516_L_RH_ERROR = 146,
    ZT516_L_FLASH0_ERROR = 147,
    ZT516_L_FLASH1_ERROR = 148,
    ZT516_L_EEPROM_ERROR = 149,
    ZT516_L_MODE = 152,
    ZT516_L_NAME = 156,      // char[257]
    ZT516_L_NAME_SIZE = 257,
    ZT516_L_NAME_VALID = 413,
    ZT516_L_VALID = 414,
};

// Readers of a block's fields.
int16_t Zt516I16(const uint8_t *logger, int offset);
uint16_t Zt516U16(const uint8_t *logger, int offset);
int32_t Zt516I32(const uint8_t *logger, int offset);
inline uint8_t Zt516U8(const uint8_t *logger, int offset) { return logger[offset]; }
// The name at ZT516_L_NAME, ended inside its field.
QString Zt516Name(const uint8_t *logger);

// The command numbers of the class.
enum : int {
    ZT516_CMD_DATA = 3601,
    ZT516_CMD_FINDER = 3602,
    ZT516_CMD_CLOCK_COUNTER = 3603,
    ZT516_CMD_RESERVED = 3604,
    ZT516_CMD_SIMULATOR = 3605,
    ZT516_CMD_POWER = 3606,
    ZT516_CMD_SET_CLOCK = 3607,
    ZT516_CMD_NOISE = 3608,
    ZT516_CMD_SETTINGS = 3609,
    ZT516_CMD_LOG_SETTINGS = 3610,
    ZT516_CMD_ERASE = 3611,
    ZT516_CMD_CLEAR_ALARMS = 3612,
    ZT516_CMD_INTERFACE = 3613,
    ZT516_CMD_INTERFACE_POWER = 3614,
    ZT516_CMD_INTERFACE_CHANNEL = 3615,
    ZT516_CMD_COMM = 3616,
    ZT516_CMD_BROADCAST = 3617,
    ZT516_CMD_POWER_LOSS_MEMORY = 3618,
    ZT516_CMD_VOLTAGE = 3619,
};

// The device functions the class sends itself.
enum : int {
    ZT516_FN_SET_TIME = 3,
    ZT516_FN_ERASE = 7,
    ZT516_FN_CLEAR_ALARMS = 8,
    ZT516_FN_MEMORY = 9,
    ZT516_FN_INTERFACE = 22,
    ZT516_FN_WHOLE_MEMORY = 36,
    ZT516_FN_READ_NOW = 38,
    ZT516_FN_CURRENT = 1002,
    ZT516_FN_POLL_NOW = 1003,
};

class CDeviceZT516;

// The network's dialogs, set by the folder that builds them. Each runs its whole sequence
// (reads, the dialog, writes) for the device and answers the command's result; the selected
// logger's address is the device's (GetSelectedAddress).
struct zt516_dialogs_t {
    std::function<int(CDeviceZT516 &)> finder, clock_counter, simulator, power, noise, settings,
        log_settings, interface_info, interface_power, interface_channel, broadcast, voltage;
};
void Zt516SetDialogs(zt516_dialogs_t dialogs);
const zt516_dialogs_t &Zt516Dialogs();

class CDeviceZT516 : public CDeviceGeneric {
public:
    CDeviceZT516(vqxc::device *device, CSite *site);
    ~CDeviceZT516() override;

    const device_alarm_entry_t *GetAlarmTable() const override;
    // index: the entry asked for; param: an alarm id (a logger's address) to look up first,
    // 0 or below none; key: null, or the alarm parameter (int) of that look-up (null: 0). An
    // id with no entry is remembered once and gets its entry from the next rebuild.
    const device_alarm_entry_t *GetAlarmDescriptor(int index, int param, void *key) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT516_CMD_DATA, 0, 0); }
    // Kind 0 tables, 1 graph, 2 report; variant -1 does nothing.
    int OpenData(int kind, int variant);

    // The selected logger; none yet: the first logger of the list (kept as the selection),
    // else 0.
    uint16_t GetSelectedAddress();
    // The list entry of the selected logger (null: none); the caller holds the device lock.
    const uint8_t *FindSelectedLogger();
    // The list entry of an address (null: none); the caller holds the device lock.
    const uint8_t *FindLogger(uint16_t address) const;
    // With exactly one logger in the list that logger is chosen, else address. notify: device
    // function 1002 with the given address first (its failure: false, nothing changed). The
    // chosen address becomes the selection when force is set or it is not 0.
    bool SelectLogger(uint16_t address, bool force, bool notify);
    // The remarks of a logger, one line per flag ("\r\n" between lines), and their count.
    int FormatLoggerRemarks(const uint8_t *logger, QString *text) const;
    // "12<7<3": the logger's address, then each relaying logger found in the list, at most 17
    // of them (a loop of relays stops there); "???" without an entry. Device lock held.
    QString FormatRoute(const uint8_t *logger) const;
    bool IsLoggingOn();
    bool IsLoggerMemoryEmpty();
    bool IsLoggerVersionAtMost(const uint8_t *logger, uint8_t version) const;
    // The logger ready for its commands: selected, in the list and answering (state 1).
    bool IsLoggerReady() const;

    // Function 22: the interface's channel, address and transmit power code.
    bool ReadInterfaceSettings(vqxc_radio_interface_settings_t *settings, QWidget *parent);
    // Function 1003: the server polls the network at once (no communication check).
    bool RefreshLoggerList();
    // Function 38 with the selected address: that logger's data at once.
    bool RefreshSelectedLogger();
    // Function 3 with the server's time; ask: the question 5180 first.
    bool SetLoggerClock(bool ask);
    // The selected logger's memory image (function 9), or size -1 when the server's stored
    // data is to be shown instead. False when the read failed or the image is empty.
    bool ReadLoggerMemory(int *size, QByteArray *image);
    bool ReadPowerLossMemory();
    bool EraseLoggerMemory();
    bool ClearLoggerAlarms();
    int AddLoggerComment();

    // The configured loggers of the server configuration as "not heard yet" entries of the
    // list (only while the list revision is 0).
    void LoadLoggersFromConfig();
    // The number of configured loggers (the keys beginning with "address"); 0 without a
    // cached configuration.
    int CountConfiguredLoggers() const;

    // The 0-10 V input of a logger: a raw reading 0..1000 as the user's value (hundredths of
    // the input's unit) by the settings' scaling, and back. Without scaling (its switch or its
    // valid flag clear) values pass unchanged (UnscaleInput: their low 16 bits), as they do
    // when both ends of the scale are the same. Both round half away from zero once, so that a
    // raw value scaled and unscaled again comes back whenever the scale spans at least 1000.
    static int32_t ScaleInput(const vqxc_zt516_settings_t &settings, int raw);
    static int16_t UnscaleInput(const vqxc_zt516_settings_t &settings, int32_t value);
    // UnscaleInput before it is cut to 16 bits: what a range check looks at.
    static int64_t UnscaleInputWide(const vqxc_zt516_settings_t &settings, int32_t value);

    // Under the device lock: the record (null when the device has none of this model).
    vqxc_zt516_data_t *Record() const;

private:
    // A clearing command: the question (with the selected address), then the function.
    bool ConfirmAndSend(unsigned question, int function, unsigned title);
    bool SendAddress(int function, unsigned title, uint16_t address);

    mutable int selected_ = 0;
    mutable std::vector<device_alarm_entry_t> alarms_;
    mutable bool has_alarms_ = false;
    mutable uint32_t alarm_revision_ = 0;
    mutable std::vector<int> remembered_;
};

// The class's factory row and its view's template factory.
void LoggersRegisterZT516();
void LoggersUnregisterZT516();
