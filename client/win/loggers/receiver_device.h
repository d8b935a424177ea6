// CDeviceVQA and CDeviceVGB: the client's objects of the two receivers of mobile-app loggers
// (types 96 "VQA" and 102 "VOYAGE-LOGGER-B"). One configured receiver stands for many transport
// units; its current-data record (records/receiver_record.h) lists them, each unit the receiver
// driver's record byte for byte (its layout: ztdp/vqa_wire.h). The classes give what the client
// shows of that list: the per-unit alarm table (with "Nr %lu: brak urządzenia" rows for units
// asked about that have left, dropped once they are back), the command table of the selected
// unit (its last reports as two popups, at most ten each), the texts of a unit (name, channel
// names, values, thresholds, contact times, remarks) and its state image.
//
// Both models share one class body, CDeviceReceiver, driven by a constant model row.
//
// Threads: the user-interface thread, the site's poll thread (OnDataChanged) and the report
// worker, which waits on the wake event and, when the selection changed, refreshes the selected
// unit's reports from the site cache and builds the full command table. The command table is a
// shared, immutable vector: GetCommandTable keeps the tables it handed out alive for the
// device's life, CommandTable gives the caller its own share. The selected unit and the stop
// flag are atomics; the worker is joined before the object goes: the most derived class stops
// it in its own destructor (StopWorker), before any part of the object is taken down. Unit records are read under
// the device lock, never across a request or a cache query.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/sys/sync.h"
#include "device/device_generic.h"
#include "records/receiver_record.h"

struct vqa_unit_layout_t;
struct vqa_model_t;

// The commands of the two models.
enum : int {
    VQA_CMD_DATA = 6901,
    VQA_CMD_STATUS = 6902,
    VQA_CMD_DELETE = 6903,
    VQA_CMD_REPORTS_POPUP = 6904,
    VQA_CMD_PDF_POPUP = 6905,
    VGB_CMD_DATA = 7501,
    VGB_CMD_STATUS = 7502,
    VGB_CMD_DELETE = 7503,
    VGB_CMD_REPORTS_POPUP = 7504,
    VGB_CMD_PDF_POPUP = 7505,
    VGB_CMD_SINGLE = 7506,
    RECEIVER_CMD_ROUTE_MAP = 11,
    RECEIVER_CMD_REPORT_DATA = 12,
    RECEIVER_CMD_REPORT_PDF = 13,
};

// The device functions: 2 a unit's logging memory, 6 a unit leaves the receiver's list; both
// take the unit's serial (u32).
enum : int {
    RECEIVER_FN_READ_MEMORY = 2,
    RECEIVER_FN_DELETE_UNIT = 6,
};

// At most this many reports in each popup.
constexpr int RECEIVER_POPUP_REPORTS = 10;

// What tells the two models apart.
struct receiver_model_t {
    const char *keyword;           // the model keyword of the alarm-id table
    int type;                      // the device type
    uint32_t unit_size;            // 2712, 8968
    const vqa_model_t *wire;       // the driver's model row (unit layout)
    int channels_named;            // channels with names and values: 10, 62
    int channels_alarm;            // channels in alarms and remarks: 8, 60
    bool has_present;              // channels count only with their enabled byte (VQA)
    bool probe_prefix;             // alarm and remark names start with the probe (VGB)
    uint32_t firmware_limit;       // below it the firmware wants an update
    uint16_t distance_level;       // from this protocol level on the distance is shown
    size_t table_capacity;         // entries of the command table: 36, 37
    int cmd_data, cmd_status, cmd_delete, cmd_reports, cmd_pdf, cmd_single; // 0: none
    unsigned ids_default_name;     // "VOYAGE-LOGGER nr %lu"
    unsigned ids_no_unit;          // "brak urządzenia"
    unsigned ids_low, ids_high;    // "próg dolny", "próg górny"
    unsigned ids_absent;           // "Nr %lu: brak urządzenia"
    unsigned ids_kind_names[12];   // long names of kinds 1..12
    unsigned ids_input;            // "wejście"
    unsigned ids_before, ids_next; // "poprz.", "nast."
    unsigned ids_stopped, ids_no_link, ids_reading, ids_reading_pct, ids_reading_reports;
    unsigned ids_alarm_door, ids_alarm_low, ids_alarm_high, ids_error;
    unsigned ids_update;           // the firmware update line
    unsigned ids_ask_delete;       // "Na pewno usunąć z listry urządzenie: %s?"
};
extern const receiver_model_t receiver_model_vqa;
extern const receiver_model_t receiver_model_vgb;

// One unit record read through the model's layout (the bytes stay the caller's).
class receiver_unit {
public:
    receiver_unit(const receiver_model_t &model, const uint8_t *bytes) : m_(&model), p_(bytes) {}
    const receiver_model_t &model() const { return *m_; }
    const uint8_t *bytes() const { return p_; }

    uint32_t serial() const;
    QString own_name() const;        // the name the unit gave, trimmed ("" none)
    bool names_valid() const;
    QString probe_name(int k) const; // "" when none
    bool valid() const;              // the configuration was read
    bool has_data() const;           // a data packet was read
    uint8_t kind(int channel) const;
    bool present(int channel) const; // counted in alarms and remarks
    bool low_alarm(int channel) const;
    bool high_alarm(int channel) const;
    bool error(int channel) const;
    bool under_range(int channel) const;
    bool over_range(int channel) const;
    int16_t value(int channel) const;
    int16_t low_threshold(int channel) const;
    int16_t high_threshold(int channel) const;
    uint32_t firmware() const;       // major x 10000 + minor x 100 + build
    uint16_t protocol_version() const;
    uint8_t link_state() const;      // 2 communicating, 3 firmware not served, 0 none
    uint32_t last_contact() const;   // Unix seconds, 0 never
    uint32_t interval() const;       // seconds between the unit's reports
    uint32_t time() const;           // the unit's time of its last data
    bool hidden() const;
    bool reading_data() const;
    bool reading_reports() const;
    int32_t reports_remaining() const;
    int32_t reports_total() const;
    bool clock_warning() const;
    bool gps_valid() const;
    double latitude() const;
    double longitude() const;
    // What the status trees show besides: the attached loggers' (probes') model codes and
    // serials, the firmware's four version bytes (major, minor, build, beta), the travelled
    // distance (m), the three texts of the unit, the newest report in the unit and the last one
    // read, the values of the last data (entries newest first, their time, channel, raw value
    // and position), the diagnostic counters and the configuration's version.
    uint8_t logger_type(int k) const;   // 0 past the model's slots
    uint32_t logger_serial(int k) const;
    const uint8_t *fw_version() const;  // 4 bytes
    uint32_t distance() const;
    QString car() const;
    QString route() const;
    QString ssid() const;
    uint32_t report_id() const;
    uint32_t read_report_id() const;
    int history_count() const;          // at most the model's entries
    uint32_t history_time(int k) const;
    uint8_t history_channel(int k) const;
    int16_t history_value(int k) const;
    double history_lon(int k) const;
    double history_lat(int k) const;
    uint32_t commands_sent() const;
    uint32_t comm_errors() const;
    int16_t config_version() const;

private:
    const receiver_model_t *m_;
    const uint8_t *p_;
};

// ---- Texts of a unit without a device ----

// "VOYAGE-LOGGER nr <serial>" ("VOYAGE-LOGGER-B nr ...") unless the unit has a name.
QString ReceiverUnitName(const receiver_unit &u);
// The channel's name: the kind's long or short name with its rank among the channels of its
// group when the group has two or more; "wejście" and the number for an unknown kind. With the
// probe prefix (VGB) "<probe> - " first and the kind name lowered.
QString ReceiverChannelName(const receiver_unit &u, int channel, bool short_form, bool lower,
                            bool probe_prefix = false);
QString ReceiverChannelValue(const receiver_unit &u, int channel);
// A raw value in the format of a channel kind, with the unit's name: a door's as its plain
// number; "" for a kind without a value format.
QString ReceiverKindValue(uint8_t kind, int16_t raw);
std::pair<QString, QString> ReceiverChannelThresholds(const receiver_unit &u, int channel);
// "poprz.<age>, nast.<next>" at the record's server time; empty without a contact. A contact
// later than now counts as age 0.
QString ReceiverContactTimes(uint32_t now, const receiver_unit &u);
// The remark lines (CR LF between them) and their count; the alarm and warning flags.
int ReceiverUnitRemarks(const receiver_unit &u, bool state_ok, QString *text, bool *alarm,
                        bool *warning);
bool ReceiverUnitConnected(const receiver_unit &u, bool state_ok);
bool ReceiverUnsupportedFirmware(const receiver_unit &u, bool state_ok);
bool ReceiverNeedsUpdate(const receiver_unit &u, bool state_ok);
bool ReceiverHasDistance(const receiver_unit &u);
// 0 not connected, 1 connected, 2 connected with problems.
int ReceiverUnitImage(const receiver_unit &u, bool state_ok);
// The values text of the unit list: short name ": " value, two blanks between them; the VGB
// puts "<probe>: " before each even channel. Empty unless valid and heard within 7200 s.
QString ReceiverValuesText(uint32_t now, const receiver_unit &u);
// The unit's path in the site's data: "<site>/<device>/<serial>", the name parts made safe as
// every series name of a name a device supplies.
std::string ReceiverUnitPath(const std::string &site, const std::string &device, uint32_t serial);

// One report of a unit as the popups list it: its pack and caption.
struct receiver_report_t {
    uint32_t pack = 0;
    QString caption;
};

class CDeviceReceiver : public CDeviceGeneric {
public:
    CDeviceReceiver(const receiver_model_t &model, vqxc::device *device, CSite *site);
    ~CDeviceReceiver() override;
    const receiver_model_t &Model() const { return *model_; }

    // --- CDeviceGeneric ---
    const device_alarm_entry_t *GetAlarmTable() const override;
    void GetFunctionText(int function, QString &text) const override;
    void GetAlarmParamText(int param, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    // The report items of the popups are captioned by their report (FormatReportCaption).
    QString GetCommandCaption(int command, int argument) const override;
    void OpenDefaultView() override { ExecuteCommand(model_->cmd_data, 0, 0); }
    void OnDataChanged() override;
    // key, when given, points to the alarm id (int) looked for with the parameter (the serial).
    const device_alarm_entry_t *GetAlarmDescriptor(int index, int param, void *key) const override;

    const device_alarm_entry_t *FindAlarm(int index, int alarm_id, int param) const;
    std::vector<std::pair<uint16_t, int32_t>> AbsentUnits() const;

    // The current command table, shared with the caller (never null once built).
    std::shared_ptr<const std::vector<site_command_row_t>> CommandTable() const;
    // Builds the command table: quick without the reports, full with them; without force only
    // when the selection or the record's revisions changed.
    void BuildCommandTable(bool full, bool force);

    // --- units ---
    struct snapshot_t {
        uint32_t now = 0, list_revision = 0, revision2 = 0;
        bool state_ok = false;
        std::vector<std::vector<uint8_t>> units;
    };
    bool Snapshot(snapshot_t *out) const;
    bool CopyUnit(uint32_t serial, std::vector<uint8_t> *out) const;
    QString GetUnitName(uint32_t serial) const; // "???" when it is not in the list
    uint32_t FindFirstVisibleUnit() const;
    void SelectUnit(uint32_t serial, bool rebuild);
    uint32_t GetSelectedUnit() const { return selected_.load(); }
    bool StateOk() const;

    // --- reports (the site cache) ---
    std::string UnitPath(uint32_t serial) const;
    void RequestReportRefresh(uint32_t serial);
    // The reports of the unit in the 7 days before its time (the site cache's packs of type 23
    // whose "device_id" is the serial), in the cache's order.
    virtual std::vector<receiver_report_t> ReadUnitReports(uint32_t serial);
    // "<start> Samochód: <car>, Trasa/firma: <route>, Urządzenie: <device>" of a report's
    // entries (the site cache's type 24 table of the unit); "?" when they cannot be read.
    QString FormatReportCaption(uint32_t serial, uint32_t pack);
    // Stops and joins the report worker (again: nothing).
    void StopWorker();
    // Builds made by the worker, for the tests.
    uint64_t WorkerBuilds() const { return worker_builds_.load(); }

    // The logged data of the selected unit (kind 0 tables, 1 graph, 2 report) from the site's
    // data (the engine keeps the units' data).
    bool OpenData(int kind, int argument);
    // The route map (kind 4) or the data set (kind 5) of a report of the selected unit from the
    // site's data (pack 0: the unit's newest report).
    bool OpenPackView(int kind, int argument, uint32_t pack);
    bool DeleteUnit(uint32_t serial);
    // The VOYAGE-LOGGER-B's window of one unit: the unit selected, an open window of it brought
    // to the front (false), else a new one opened (true).
    bool OpenSingleView(uint32_t serial);
    // The unit request of a function (the serial, no reply) under a title.
    virtual bool SendUnitRequest(int function, unsigned title, uint32_t serial);

private:
    void Worker();
    std::shared_ptr<std::vector<site_command_row_t>> MakeTable(
        const std::vector<receiver_report_t> &reports) const;

    const receiver_model_t *model_;

    mutable std::mutex alarm_lock_;
    mutable std::shared_ptr<std::vector<device_alarm_entry_t>> alarms_, alarms_before_;
    mutable uint32_t alarm_revision_ = 0;
    mutable bool alarms_built_ = false;
    mutable std::vector<std::pair<uint16_t, int32_t>> absent_;

    mutable std::mutex table_lock_;
    std::shared_ptr<const std::vector<site_command_row_t>> table_;
    mutable std::vector<std::shared_ptr<const std::vector<site_command_row_t>>> handed_;
    uint32_t table_revision_ = 0, table_revision2_ = 0, menu_unit_ = 0;
    bool table_full_ = false;
    std::vector<receiver_report_t> reports_;

    // Registers the device's commands with the site's menus again (on the user-interface
    // thread; from the worker queued to it, dropped once the device is gone).
    void RegisterMenu();
    void Build(bool full, bool force, bool register_menu);

    std::atomic<uint32_t> selected_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> registering_{false};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<uint64_t> worker_builds_{0};
    sys_event_t wake_{};
    std::thread worker_;
};

class CDeviceVQA : public CDeviceReceiver {
public:
    CDeviceVQA(vqxc::device *device, CSite *site) : CDeviceReceiver(receiver_model_vqa, device, site) {}
    ~CDeviceVQA() override { StopWorker(); }
};
class CDeviceVGB : public CDeviceReceiver {
public:
    CDeviceVGB(vqxc::device *device, CSite *site) : CDeviceReceiver(receiver_model_vgb, device, site) {}
    ~CDeviceVGB() override { StopWorker(); }
};

// The factory rows of types 96 and 102; and taken back.
void LoggersRegisterReceivers();
void LoggersUnregisterReceivers();
