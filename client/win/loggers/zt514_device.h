// CDeviceZT514: the client's object of a ZT514 GSM weather logger device (type 93). One device
// is a receiving point of the server that serves many battery loggers; its current-data record
// (records/zt514_record.h) lists them. The class gives what the client shows of that list: the
// per-logger alarm table (with "Nr %u: brak rejestratora" rows for loggers asked about that have
// left, dropped when they are back), the command table (the SMS read only on a direct link, the
// logger's removal only on a server link), the per-logger commands acting on the selected
// logger, the texts of a logger (name, inputs, contact, problems, notes), its icon, and the
// coding of illuminance and rain values.
//
// The settings sheet, the operator-code dialog and the status view are other windows: typed
// openers (below) that their folder sets; while one is empty its command is disabled.
//
// The texts and codings that need no device are free functions (Zt514...), so that the tests
// and the fuzz target drive them over records made with the shared codec.
//
// Threads: the user-interface thread, except OnDataChanged (the site's poll thread). The record
// is read under the device lock, never across a dialog or a request. The two command tables are
// fixed arrays (the link decides which one), so a table handed out is never freed; the alarm
// table and the absent-logger pairs are guarded by the class's own lock.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "device/device_generic.h"
#include "records/zt514_record.h"
#include "ui/slot.h"

namespace vqxw {
class image_list;
class doc_template_registry;
} // namespace vqxw
class QMdiArea;

// The device's commands.
enum : int {
    ZT514_CMD_DATA = 6701,
    ZT514_CMD_STATUS = 6704,
    ZT514_CMD_SETTINGS = 6705,
    ZT514_CMD_CLEAR_MEMORY = 6706,
    ZT514_CMD_CLEAR_ALARMS = 6707,
    ZT514_CMD_CLEAR_ERRORS = 6708,
    ZT514_CMD_REMOVE = 6709,
    ZT514_CMD_CANCEL_PENDING = 6710,
    ZT514_CMD_SMS_SEEN = 6711,
    ZT514_CMD_CLEAR_COUNTERS = 6712,
    ZT514_CMD_READ_SMS = 6714,
    ZT514_CMD_SMS_TEST = 6715,
    ZT514_CMD_OPERATOR_CODE = 6716,
    ZT514_CMD_DELETE_SMS = 6717,
};

// The device's functions.
enum : int {
    ZT514_FN_SETTINGS = 2,
    ZT514_FN_CLEAR_MEMORY = 3,
    ZT514_FN_READ_MEMORY = 4,
    ZT514_FN_CLEAR_ALARMS = 8,
    ZT514_FN_CLEAR_ERRORS = 9,
    ZT514_FN_REMOVE = 10,
    ZT514_FN_CANCEL_PENDING = 12,
    ZT514_FN_CLEAR_COUNTERS = 14,
    ZT514_FN_SMS_SEEN = 16,
    ZT514_FN_READ_SMS = 17,
    ZT514_FN_SMS_TEST = 18,
    ZT514_FN_OPERATOR_CODE = 19,
    ZT514_FN_DELETE_SMS = 20,
};

// The alarm ids: 1 the logger missing, 2 + input its low threshold, 10 + input its high one,
// 18 the external supply.
enum : uint16_t {
    ZT514_ALARM_ABSENT = 1,
    ZT514_ALARM_LOW = 2,
    ZT514_ALARM_HIGH = 10,
    ZT514_ALARM_SUPPLY = 18,
};

// The icons of a logger (36 x 16, the Wi-Fi loggers' pictures): 0 no contact, 1 + battery
// state, 9 + battery state with problems.
constexpr int ZT514_ICON_COUNT = 17;

// The firmware from which a logger sends test SMS and operator codes: above 1.0.4.
constexpr uint32_t ZT514_FW_SMS_TEST = 10004;

class CDeviceZT514;

// The windows of other folders the device opens: the settings sheet of the selected logger,
// the operator-code dialog and the status view (its command's view). Each answers the command's
// result; while one is empty the command is disabled.
extern vqxw::slot<int(CDeviceZT514 &device, uint16_t logger)> zt514_settings_window;
extern vqxw::slot<int(CDeviceZT514 &device, uint16_t logger)> zt514_operator_code_window;
extern vqxw::slot<int(CDeviceZT514 &device)> zt514_status_window;

// ---- Texts and codings without a device ----

// The logger's version number: major x 10000 + minor x 100 + build.
uint32_t Zt514FirmwareNumber(const vqxc_zt514_logger_t &r);
// The flags of the record's fields.
bool Zt514InputEnabled(const vqxc_zt514_logger_t &r, int input);
bool Zt514LoggingOn(const vqxc_zt514_logger_t &r);
bool Zt514RainResolution(const vqxc_zt514_logger_t &r);
bool Zt514HasRainGauge(const vqxc_zt514_logger_t &r);
// Any of the settings-pending flag and the seven pending orders.
bool Zt514PendingWrite(const vqxc_zt514_logger_t &r);
// The name: its own, else "ZT-514 nr <number>".
QString Zt514LoggerName(const vqxc_zt514_logger_t &r);
// "ZT-514 nr <number>" ("" for number 0).
QString Zt514LoggerTypeText(const vqxc_zt514_logger_t &r);
// The name of input 0..7: the long or short name of its type, with its rank among the inputs
// of its kind when that kind occurs on two or more inputs; "wejście" and the input number for
// a type outside 1..11. lower: the long form begins with a lower-case letter.
QString Zt514InputName(const vqxc_zt514_logger_t &r, int input, bool short_form, bool lower);
// "poprz.<age>, nast.<next> (-<level> dBm)" at the record's server time now; empty without a
// contact. A contact later than now counts as age 0 (a clock ahead of the server's).
QString Zt514ContactText(uint32_t now, const vqxc_zt514_logger_t &r);
// An age or a time to wait: "<1 min", "%d min", "%d h", "%d d".
QString Zt514AgeText(int64_t seconds);
// The rain gauge's pulses in tenths of a millimetre and back.
int16_t Zt514RainCountToTenths(const vqxc_zt514_logger_t &r, int count);
int Zt514RainTenthsToCount(const vqxc_zt514_logger_t &r, int value);
// Illuminance: a code (exponent bits 12-15, mantissa bits 8-11 and 0-3) in thousandths of a
// lux, and the nearest code of a value.
uint32_t Zt514DecodeIlluminance(uint16_t code);
uint16_t Zt514EncodeIlluminance(uint32_t milli_lux);
// The value of input i as shown (short name, ": ", value and unit), "" for a type outside
// 1..11.
QString Zt514InputValueText(const vqxc_zt514_logger_t &r, int input);
// The values of the enabled inputs, two blanks between them.
QString Zt514InputValues(const vqxc_zt514_logger_t &r);
// The 17 logger icons in index order.
void Zt514AddLoggerIcons(vqxw::image_list &images);

class CDeviceZT514 : public CDeviceGeneric {
public:
    CDeviceZT514(vqxc::device *device, CSite *site);
    ~CDeviceZT514() override;

    // --- CDeviceGeneric ---
    const device_alarm_entry_t *GetAlarmTable() const override;
    // The event texts of the device's functions 1..20.
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT514_CMD_DATA, 0, 0); }
    void OnDataChanged() override;
    // key, when given, points to the alarm id (int) looked for with the parameter (the logger
    // number); see FindAlarm.
    const device_alarm_entry_t *GetAlarmDescriptor(int index, int param, void *key) const override;

    // The entry of the alarm id and logger (id above 0); a logger not in the table is
    // remembered (once) and has its absent-logger entry from the next build. Else, or when
    // nothing matches, the entry at index (null past the end).
    const device_alarm_entry_t *FindAlarm(int index, int alarm_id, int param) const;
    // The remembered absent loggers (id, number), for the tests.
    std::vector<std::pair<uint16_t, int32_t>> AbsentLoggers() const;

    // --- loggers ---
    // A copy of the logger of that number (false: none, or no record).
    bool CopyLogger(uint16_t number, vqxc_zt514_logger_t *out) const;
    // The record's server time, flags and logger list copied under the lock (false: no record).
    struct snapshot_t {
        uint32_t now = 0, revision = 0, changes = 0;
        bool direct = false, memory_blocked = false;
        std::vector<vqxc_zt514_logger_t> loggers;
    };
    bool Snapshot(snapshot_t *out) const;
    bool IsLoggerConnected(const vqxc_zt514_logger_t *r) const;
    bool IsLoggerUnsupported(const vqxc_zt514_logger_t *r) const;
    bool IsLoggerReady(uint16_t number) const;
    uint16_t FirstVisibleLogger() const;
    bool IsDirectConnection() const;
    bool IsSettingsWritePending(const vqxc_zt514_logger_t *r, uint16_t number) const;
    bool IsFirmwareAtMost(const vqxc_zt514_logger_t *r, uint32_t version) const;
    bool IsLoggerFirmwareAtMost(uint16_t number, uint32_t version) const;
    // The name of the logger (record null: looked up by number, "???" when there is none).
    QString GetLoggerName(const vqxc_zt514_logger_t *r, uint16_t number) const;
    int GetLoggerIconIndex(const vqxc_zt514_logger_t *r) const;
    // The problem and note lines (CR LF between them) and their count.
    int GetLoggerProblems(const vqxc_zt514_logger_t *r, QString *text) const;
    bool HasLoggerProblems(const vqxc_zt514_logger_t *r) const;
    int GetLoggerNotes(const vqxc_zt514_logger_t *r, QString *text) const;

    uint16_t GetSelectedLogger() const { return selected_.load(); }
    void SetSelectedLogger(uint16_t number) { selected_.store(number); }

    // The logging memory of a logger: size -1 (the server's data) or its image.
    bool ReadLoggerMemory(int *size, QByteArray *image, uint16_t number);
    // The logged data of the selected logger (kind 0 tables, 1 graph, 2 report).
    bool OpenData(int kind, int argument);
    // The series of the selected logger ("<site>/<device>/<logger>/T" ... "/DIR", the name made
    // safe); empty without a selected logger.
    std::vector<std::string> LoggerSeries(uint16_t number) const;
    bool RemoveLogger(uint16_t number);

    // The per-logger request of a function (the logger number, no reply) under a title.
    virtual bool SendLoggerRequest(int function, unsigned title, uint16_t number);

    // --- settings (zt514_config_sheet.cpp) ---
    // The settings of a logger and a copy of its record: after the communication check and with
    // the logger ready; a pending copy is taken when the user answers No to the question
    // (Cancel: false).
    bool LoadLoggerSettings(uint16_t number, vqxc_zt514_settings_t *settings,
                            vqxc_zt514_logger_t *record);
    static void ExtractLoggerSettings(vqxc_zt514_settings_t *settings,
                                      const vqxc_zt514_logger_t &record, bool use_pending);
    static void CompareLoggerSettings(const vqxc_zt514_settings_t &before,
                                      vqxc_zt514_settings_t &edited);
    // The settings sheet of the logger; with OK the changed sections are written (function 2).
    bool EditLoggerSettings(uint16_t number);
    // The operator-code dialog; with OK the code is sent (function 19).
    bool SendOperatorCode(uint16_t number);

private:
    void RebuildCommandTableIfChanged();
    bool Guarded(uint16_t number, bool ready);

    // The alarm table, the counter it was built for, the remembered absent loggers.
    mutable std::mutex alarm_lock_;
    mutable std::shared_ptr<std::vector<device_alarm_entry_t>> alarms_, alarms_before_;
    mutable uint32_t alarm_counter_ = 0;
    mutable bool alarms_built_ = false;
    mutable std::vector<std::pair<uint16_t, int32_t>> absent_;

    std::atomic<uint16_t> selected_{0};
    std::atomic<uint32_t> command_a_{0}, command_b_{0};
    std::atomic<bool> commands_built_{false}, direct_table_{false};
};

// The factory row of type 93 and the list view's template factory; and taken back.
void LoggersRegisterZT514();
void LoggersUnregisterZT514();
void LoggersRegisterZT514Views(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area = {});
