// CDeviceZT516LR: the client object of a long-range radio logger system of type 99 (model key
// "ZT529", shown as VU-529): one interface unit and the battery loggers it hears by radio, each
// known by its radio address, with names of their own (at most 20 characters) and routes through
// relaying loggers. The server publishes the whole network as one current-data record
// (records/radio_logger_records.h) whose list holds one 208-byte block per logger; this class
// turns it into the alarm table (one "missing logger" alarm per logger, id 1 with the address as
// its parameter, and one for each pair asked about whose logger has left the list), the command
// table, the selected logger the per-logger commands act on, the texts the views show of a
// logger (name, route, remarks, image) and the logged data of one logger.
//
// The network's dialogs belong to another folder: they are reached through the typed openers
// of zt516lr_dialogs (below); while an opener is unset its command is disabled and does nothing.
//
// Before the server's first data (data revision 0) the list is filled from the server
// configuration: one "configured, not heard" logger for each non-zero key beginning with
// "address" of the device's section, with the route parent of the matching "prev" key.
//
// Threads: user-interface thread (as CDeviceGeneric). Every read of the record happens under
// the device lock; the lock is released before a dialog or a request runs. A pointer into the
// list (FindLogger) is used only while the caller holds the lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/device_generic.h"
#include "records/radio_logger_records.h"

// Fields of a logger's block the client reads besides those of radio_logger_records.h.
enum : int {
    ZT516LR_L_REC_COUNT = 36,   // uint8, recorded values held
    ZT516LR_L_REC_VALUES = 38,  // int16[16]: temperatures, with humidity the humidities from 54
    ZT516LR_L_VERSION_MAJOR = 25,
    ZT516LR_L_VERSION_MINOR = 26,
    ZT516LR_L_PAGE = 82,        // uint16, the current write page
    ZT516LR_L_PAGE_RECORD = 84, // uint8
    ZT516LR_L_EMPTY = 85,
    ZT516LR_L_LOG_ON = 86,
    ZT516LR_L_LOG_RUNNING = 87,
    ZT516LR_L_OVERWRITE = 88,
    ZT516LR_L_BATTERY_COMM = 92, // uint8, tenths of V
    ZT516LR_L_BATTERY = 93,      // uint8, tenths of V
    ZT516LR_L_RELAY = 94,
    ZT516LR_L_SIMULATOR = 95,
    ZT516LR_L_EXT_POWER = 96,
    ZT516LR_L_WOR = 97,
    ZT516LR_L_LOG_ERROR = 98,
    ZT516LR_L_CLOCK_ERROR = 99,
    ZT516LR_L_T_ERROR = 100,
    ZT516LR_L_RH_ERROR = 101,
    ZT516LR_L_FLASH0_ERROR = 102,
    ZT516LR_L_FLASH1_ERROR = 103,
    ZT516LR_L_EEPROM_ERROR = 104,
    ZT516LR_L_PYROMETER_ERROR = 105,
    ZT516LR_L_BATTERY_WEAK = 106,
    ZT516LR_L_BATTERY_BAD = 107,
    ZT516LR_L_BATTERY_TX = 108,
    ZT516LR_L_MEAS_PERIOD = 142, // uint8, minutes
    ZT516LR_L_STORE_DEW = 143,
    ZT516LR_L_STORE_MOISTURE = 144,
    ZT516LR_L_STORE_ENTHALPY = 145,
};

// Readers of a block's fields (little-endian).
int16_t Zt516LRI16(const uint8_t *logger, int offset);
uint16_t Zt516LRU16(const uint8_t *logger, int offset);
int32_t Zt516LRI32(const uint8_t *logger, int offset);
// The logger's own name (ended inside its field; empty: none).
QString Zt516LRName(const uint8_t *logger);

// The command numbers of the class.
enum : int {
    ZT516LR_CMD_DATA = 7301,
    ZT516LR_CMD_FINDER = 7302,
    ZT516LR_CMD_CLOCK_COUNTER = 7303,
    ZT516LR_CMD_RESERVED = 7304,
    ZT516LR_CMD_SIMULATOR = 7305,
    ZT516LR_CMD_STATUS = 7306,
    ZT516LR_CMD_SET_CLOCK = 7307,
    ZT516LR_CMD_NOISE = 7308,
    ZT516LR_CMD_NAME = 7309,
    ZT516LR_CMD_LOG_SETTINGS = 7310,
    ZT516LR_CMD_ERASE = 7311,
    ZT516LR_CMD_CLEAR_ERRORS = 7312,
    ZT516LR_CMD_INTERFACE = 7313,
    ZT516LR_CMD_UNUSED = 7314,
    ZT516LR_CMD_INTERFACE_CHANNEL = 7315,
    ZT516LR_CMD_COMM = 7316,
    ZT516LR_CMD_BROADCAST = 7317,
    ZT516LR_CMD_POWER_LOSS_MEMORY = 7318,
};

// The device functions the class sends itself.
enum : int {
    ZT516LR_FN_SET_TIME = 1,
    ZT516LR_FN_ERASE = 5,
    ZT516LR_FN_CLEAR_ERRORS = 6,
    ZT516LR_FN_MEMORY = 7,
    ZT516LR_FN_INTERFACE = 19,
    ZT516LR_FN_POWER_LOSS_MEMORY = 30,
    ZT516LR_FN_READ_NOW = 32,
    ZT516LR_FN_POLL_NOW = 1003,
};

class CDeviceZT516LR;

// The network's dialogs, set by the folder that builds them. Each runs its whole sequence
// (reads, the dialog, writes) for the device and answers the command's result; the selected
// logger's address is the device's (GetSelectedAddress).
struct zt516lr_dialogs_t {
    std::function<int(CDeviceZT516LR &)> finder, clock_counter, simulator, noise, settings,
        log_settings, interface_info, interface_channel, broadcast;
};
void Zt516LRSetDialogs(zt516lr_dialogs_t dialogs);
const zt516lr_dialogs_t &Zt516LRDialogs();

class CDeviceZT516LR : public CDeviceGeneric {
public:
    CDeviceZT516LR(vqxc::device *device, CSite *site);
    ~CDeviceZT516LR() override;

    // One entry per logger (id 1, the address as parameter, "<name>: brak rejestratora"), then
    // one per remembered pair whose logger is absent; rebuilt on a new list revision.
    const device_alarm_entry_t *GetAlarmTable() const override;
    // index: the entry asked for; param: an alarm id to look up first (0 or below: none); key:
    // null, or the alarm parameter (int) of that look-up (null: 0). A pair with no entry is
    // remembered once and gets its entry from the next rebuild.
    const device_alarm_entry_t *GetAlarmDescriptor(int index, int param, void *key) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT516LR_CMD_DATA, 0, 0); }
    // Kind 0 tables, 1 graph, 2 report; variant -1 does nothing.
    int OpenData(int kind, int variant);

    // The selected logger; none yet: the first logger of the list (kept as the selection),
    // else 0.
    uint16_t GetSelectedAddress();
    // The list entry of an address, 0 the selected logger's (null: none); the caller holds the
    // device lock.
    const uint8_t *FindLogger(uint16_t address);
    const uint8_t *FindListed(uint16_t address) const;
    // With exactly one logger in the list that logger is chosen, else the address; a chosen
    // address other than 0 becomes the selection. Nothing is sent.
    bool SelectLogger(uint16_t address);
    // The logger's name, else "VU-529 adres <address>"; "???" without an entry.
    QString GetLoggerName(const uint8_t *logger) const;
    // The name the server gives the logger's series: its own name, else its address.
    static std::string SeriesName(const uint8_t *logger);
    // "12<7<3": the logger's address, then each relaying logger found in the list, at most 17
    // of them (a loop of relays stops there); "???" without an entry. Device lock held.
    QString FormatRoute(const uint8_t *logger) const;
    // A relay on the logger's route that is listed but not answering. Device lock held.
    bool IsRouteBroken(const uint8_t *logger) const;
    // The image of the logger's row: 0 answering, 1 no communication, 2 firmware not
    // supported, 3 not heard yet, 4 being read, 5 relay without power. Device lock held.
    int GetLoggerImage(const uint8_t *logger) const;
    bool IsFirmwareUnsupported(const uint8_t *logger) const;
    bool IsLoggerMemoryEmpty();
    // The logger ready for its commands: selected, in the list and answering (state 1).
    bool IsLoggerReady() const;
    // The remarks of a logger, one line per flag ("\r\n" between lines), and their count.
    int FormatLoggerRemarks(const uint8_t *logger, QString *text) const;

    // Function 19: the interface's channel and address.
    bool ReadInterfaceSettings(vqxc_radio_interface_settings_t *settings, QWidget *parent);
    // Function 1003: the server polls the network at once.
    bool RefreshLoggerList();
    // Function 32 with the selected address: the server reads that logger first.
    bool RefreshSelectedLogger();
    // Function 1 with the server's time; ask: the question first.
    bool SetLoggerClock(bool ask);
    // The selected logger's memory image (function 7), or size -1 when the server's stored
    // data is to be shown instead. False when the read failed or the image is empty.
    bool ReadLoggerMemory(int *size, QByteArray *image);
    bool ReadPowerLossMemory();
    bool EraseLoggerMemory();
    bool ClearLoggerErrors();

    // The configured loggers as "not heard yet" entries of the list (while the data revision
    // is 0).
    void LoadLoggersFromConfig();
    // The number of configured loggers (the keys beginning with "address"); 0 without a
    // cached configuration.
    int CountConfiguredLoggers() const;

    // Under the device lock: the record (null when the device has none of this model).
    vqxc_zt529_data_t *Record() const;

private:
    bool ConfirmAndSend(unsigned question, int function, unsigned title);
    bool SendAddress(int function, unsigned title, uint16_t address);

    mutable int selected_ = 0;
    mutable std::vector<device_alarm_entry_t> alarms_;
    mutable bool has_alarms_ = false;
    mutable uint32_t alarm_revision_ = 0;
    // The pairs (alarm id, parameter) asked about that had no entry.
    mutable std::vector<std::pair<int16_t, uint32_t>> remembered_;
};

// The class's factory row.
void LoggersRegisterZT516LR();
