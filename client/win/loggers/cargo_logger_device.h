// CDeviceCargoLogger: the client's object of a CARGO-LOGGER device (type 111): one configured
// device for the changing set of terminals that send shipment reports. The current-data record
// (records/receiver_record.h, 248-byte units) lists the terminals; the shipments are info packs
// of the site's cache (table type 23 "<site>/<device>", their entries in type 24). The class
// keeps the selected terminal and shipment, builds its command table at run time (the recent
// shipments and their PDF reports as two command groups), names the terminals and gives their
// contact age, remarks and image, reads the shipments, and runs one worker that refreshes the
// cache of shipments when asked.
//
// Threads: the user-interface thread and the worker (a std::thread waiting on the refresh
// event, its stop flag an atomic, joined in the destructor). The worker only reads the cache and
// prepares the next table; the table itself is replaced on the user-interface thread (the next
// GetCommandTable or the worker's queued notice), so a table handed out there stays valid while
// the menus walk it; SharedCommandTable gives the table under shared ownership for any thread.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/sys/sync.h"
#include "device/device_generic.h"
#include "records/receiver_record.h"

namespace vqxw {
class doc_template_registry;
}
class QMdiArea;
class QObject;
struct vqxdb_t;

enum : int {
    CARGO_CMD_SHIPMENT = 6,
    CARGO_CMD_OPEN_SHIPMENT = 12,
    CARGO_CMD_SHIPMENT_PDF = 13,
    CARGO_CMD_SHIPMENTS = 7801,
    CARGO_CMD_TERMINALS = 7802,
    CARGO_CMD_DELETE = 7804,
};

enum : int {
    CARGO_FN_READ_MEMORY = 2,
    CARGO_FN_REMOVE = 6,
};

// The shipments' window: from 6 days 23 h 50 min ago to 10 minutes ahead.
constexpr int32_t CARGO_WINDOW_BEFORE = 604200;
constexpr int32_t CARGO_WINDOW_AFTER = 600;
// The shipments each command group lists.
constexpr int CARGO_POPUP_SHIPMENTS = 10;
// The software from which no update is asked for: 1.3.16.
constexpr uint32_t CARGO_SW_CURRENT = 10316;

// One terminal as its 248-byte unit holds it.
struct cargo_terminal_t {
    uint32_t serial = 0;
    uint8_t sw_major = 0, sw_minor = 0, sw_patch = 0;
    uint8_t contact_valid = 0, unsupported = 0;
    std::string name;
    uint8_t error_code = 0, clock_not_set = 0, hidden = 0, reading_reports = 0;
    uint32_t reports_remaining = 0, reports_total = 0, last_contact = 0;
};
cargo_terminal_t CargoTerminalOf(const uint8_t *unit);

// One shipment of the query: the info pack's id and range.
struct cargo_shipment_t {
    uint32_t id = 0;
    int32_t from = 0, to = 0;
};
// The entries of a shipment: key and value, in stored order.
using cargo_entries_t = std::vector<std::pair<std::string, std::string>>;

// "<1 min", "%d min", "%d h", "%d d" of the contact's age at the server's time now (1 s counted
// for the contact itself); empty without a serial or a contact. A contact after now counts as
// age 1 s.
QString CargoContactAge(uint32_t now, const cargo_terminal_t &t);
// The caption of a shipment's entries: the start time, the cargo's name, the sensor's serial.
QString CargoShipmentCaption(const cargo_entries_t &entries);

class CDeviceCargoLogger : public CDeviceGeneric {
public:
    using command_table_t = std::vector<site_command_row_t>;

    CDeviceCargoLogger(vqxc::device *device, CSite *site);
    ~CDeviceCargoLogger() override;

    // --- CDeviceGeneric ---
    void GetFunctionText(int function, QString &text) const override;
    void GetAlarmParamText(int param, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(CARGO_CMD_SHIPMENTS, 0, 0); }
    QString GetCommandCaption(int command, int argument) const override;
    void OnDataChanged() override;

    // The current table under shared ownership (any thread; built when there is none).
    std::shared_ptr<const command_table_t> SharedCommandTable() const;
    // Builds the table now (full: with the shipments' groups, which reads the cache) and makes
    // it the current one (user-interface thread).
    void RebuildCommandTable(bool full);

    // --- terminals ---
    struct snapshot_t {
        uint32_t now = 0, list_revision = 0, revision2 = 0, pack_revision = 0;
        bool server_keeps_data = false;
        std::vector<cargo_terminal_t> terminals;
    };
    bool Snapshot(snapshot_t *out) const;
    bool FindTerminal(uint32_t serial, cargo_terminal_t *out) const;
    uint32_t FindFirstTerminal() const;
    QString GetTerminalName(const cargo_terminal_t *t, uint32_t serial) const;
    bool IsTerminalUnsupported(const cargo_terminal_t *t) const;
    bool NeedsSoftwareUpdate(const cargo_terminal_t *t) const;
    // The remark lines (CR LF between them) and their count; error set for a faulty terminal.
    int GetTerminalRemarks(const cargo_terminal_t *t, QString *text, bool *error) const;
    bool HasTerminalError(const cargo_terminal_t *t) const;
    int GetTerminalImage(const cargo_terminal_t *t) const;

    uint32_t GetSelectedTerminal() const { return selected_terminal_.load(); }
    // A new non-zero serial with refresh: the table is built again and the worker refreshes
    // the cache of shipments.
    void SelectTerminal(uint32_t serial, bool refresh);
    uint32_t GetSelectedShipment() const { return selected_shipment_.load(); }
    void SetSelectedShipment(uint32_t id) { selected_shipment_.store(id); }

    // --- shipments ---
    // "<site>/<device>", the name of the device's tables in the site's cache.
    std::string TableName() const;
    // The cache the shipments are read from: the site's, or cache_source's when set (the
    // tests give their own; set before the worker is asked for a refresh).
    vqxdb_t *ShipmentCache() const;
    std::function<vqxdb_t *()> cache_source;
    // Brings the site's cache up to date for the two tables over [from, to] (no box).
    void UpdateShipmentCache(int32_t from, int32_t to) const;
    // The shipments of [from, to] whose cargo name holds the text (any case; empty: all), as
    // the cache answers them; the text goes to the query as a value, never as query text.
    std::vector<cargo_shipment_t> OpenInfoPacks(int32_t from, int32_t to,
                                                const std::string &cargo_name) const;
    // The entries of a shipment (false: unreadable).
    bool ReadShipmentEntity(uint32_t id, cargo_entries_t *entries) const;
    QString FormatShipmentCaption(uint32_t id) const;
    // The time the window is counted from (the tests fix it).
    std::function<int64_t()> clock;

    bool ReadTerminalMemory(int *size, QByteArray *image, uint32_t serial);
    bool OpenData(int kind, int argument);
    bool OpenPackView(int kind, int argument, uint32_t shipment);
    bool SavePackReportPdf(uint32_t shipment);
    bool DeleteSelectedTerminal(uint32_t serial);

    // Asks the worker for a refresh of the cache and the table; the worker's passes so far.
    void ScheduleRefresh();
    uint32_t WorkerPasses() const { return worker_passes_.load(); }

private:
    std::shared_ptr<command_table_t> BuildTable(bool full);
    void ApplyPendingTable() const;
    void RefreshThreadProc();

    sys_event_t refresh_event_{};
    std::atomic<bool> stop_{false};
    std::thread worker_;
    std::atomic<uint32_t> worker_passes_{0};
    std::atomic<uint32_t> selected_terminal_{0}, built_terminal_{0}, selected_shipment_{0};
    std::atomic<uint32_t> list_revision_{0}, revision2_{0};
    // The current table and the one the worker prepared; the anchor receives the worker's
    // notices on the user-interface thread (dropped once the device is gone).
    mutable std::mutex table_lock_;
    mutable std::shared_ptr<command_table_t> table_, pending_;
    mutable bool table_valid_ = false;
    std::unique_ptr<QObject> anchor_;
};

void LoggersRegisterCargo();
void LoggersUnregisterCargo();
