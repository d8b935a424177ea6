/*
 * Drives a receiver of cargo loggers: it builds the device's command table, names and judges its
 * terminals, and opens, exports or deletes recorded data. A worker thread waits for a refresh
 * event, reads the recent shipments through the site's cache and leaves a new table in pending_;
 * the user-interface thread then makes it current, because menus may still be walking the old one.
 * Terminal data is copied out of the device record under the device lock, so callers work on
 * snapshots. The list revisions noted at the last build decide whether a later request must
 * rebuild. The selected terminal and shipment are atomics shared by these threads, and zero means
 * that none is selected.
 */
#include "loggers/cargo_logger_device.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/list.h"
#include "common/sys/error.h"
#include "common/pbuf.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/io_module_device.h"
#include "device/zt416_device.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"
#include "loggers/logger_device_support.h"
#include "loggers/loggers_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// IsCommandEnabled and ExecuteCommand both take the view names from here, so the template that is
// checked is also the one that is opened.
const char kCargoShipmentsView[] = "CViewCargoLoggerData";
const char kCargoTerminalsView[] = "CViewCargoLoggerPL";
// Packs and their entries lie in two tables of different type under the same name, the one from
// TableName. An entry points to its pack by the pack id.
constexpr int kCargoPackTable = 23;
constexpr int kCargoEntityTable = 24;
// The entry record of a pack (type 24): time, pack id, key (64 bytes), value (256 bytes).
constexpr size_t kCargoEntryKey = 8, kCargoEntryValue = 72, kCargoEntrySize = 328;

// Assembles the value byte by byte, lowest first, so neither alignment nor the host's byte order
// matters: 39 30 00 00 (hex) gives 0x3039, which is 12345.
uint32_t cargo_u32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}

// The terminal's serial of a function's request (u32).
int cargo_serial_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size)
{
    // One routine serves both the memory request, through cargo_serial_bytes, and the removal
    // request in DeleteSelectedTerminal, so the two encode the serial alike. The count argument is
    // ignored: there is one record.
    if (record == nullptr)
        return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u32(pb, mode, static_cast<uint32_t *>(record), size);
}

// Encodes the serial for a request that takes ready bytes. The result is empty when encoding
// fails. QByteArray copies the buffer, which has to happen before pbuf_free releases it.
QByteArray cargo_serial_bytes(uint32_t serial)
{
    QByteArray out;
    pbuf_t pb;
    pbuf_init(&pb);
    if (cargo_serial_serialize(&pb, PBUF_MODE_ENCODE, &serial, 1, nullptr) == 0)
        out = QByteArray(reinterpret_cast<const char *>(pb.data), static_cast<qsizetype>(pb.length));
    pbuf_free(&pb);
    return out;
}

// Picks the unit by size and drops the remainder. Minutes run up to 119 and hours up to 47, so
// 7199 s shows "119 min", 7200 s "2 h" and 172800 s "2 d".
QString cargo_age(int64_t age)
{
    if (age <= 60)
        return QStringLiteral("<1 min");
    if (age < 7200)
        return QStringLiteral("%1 min").arg(age / 60);
    if (age < 172800)
        return QStringLiteral("%1 h").arg(age / 3600);
    return QStringLiteral("%1 d").arg(age / 86400);
}

site_command_row_t cargo_row(int command, unsigned caption, int icon, int tool_bar, int panel,
                             int is_default, int variant = 0, int argument = 0)
{
    // DeviceCommandRow is not given the argument, so it is set afterwards. The shipment rows need
    // it to carry their pack id.
    site_command_row_t r = DeviceCommandRow(command, caption, icon, tool_bar, panel, is_default,
                                            variant);
    r.argument = argument;
    return r;
}

} // namespace

// ---- terminals and shipments without a device ----------------------------------------------

cargo_terminal_t CargoTerminalOf(const uint8_t *u)
{
    // A null unit gives a default terminal; the age, image and error methods treat serial 0 as no
    // terminal.
    cargo_terminal_t t;
    if (u == nullptr)
        return t;
    t.serial = cargo_u32(u + VQXC_CARGO_U_SERIAL);
    t.sw_major = u[VQXC_CARGO_U_FIRMWARE];
    t.sw_minor = u[VQXC_CARGO_U_FIRMWARE + 1];
    t.sw_patch = u[VQXC_CARGO_U_FIRMWARE + 2];
    t.contact_valid = u[VQXC_CARGO_U_CONTACT_VALID];
    t.unsupported = u[VQXC_CARGO_U_UNSUPPORTED];
    const char *name = reinterpret_cast<const char *>(u + VQXC_CARGO_U_NAME);
    // The name field may be filled to its last byte without a NUL, so its length is bounded by the
    // field size.
    t.name.assign(name, strnlen(name, VQXC_CARGO_U_NAME_SIZE));
    t.error_code = u[VQXC_CARGO_U_ERROR];
    t.clock_not_set = u[VQXC_CARGO_U_CLOCK_NOT_SET];
    t.hidden = u[VQXC_CARGO_U_HIDDEN];
    t.reading_reports = u[VQXC_CARGO_U_READING];
    t.reports_remaining = cargo_u32(u + VQXC_CARGO_U_REMAINING);
    t.reports_total = cargo_u32(u + VQXC_CARGO_U_TOTAL);
    t.last_contact = cargo_u32(u + VQXC_CARGO_U_LAST_CONTACT);
    return t;
}

QString CargoContactAge(uint32_t now, const cargo_terminal_t &t)
{
    // A terminal that has never been in contact gets an empty text rather than an age counted from
    // 1970.
    if (t.serial == 0 || t.last_contact == 0)
        return {};
    // The subtraction is done in 64 bits and clamped, so a contact time ahead of now counts as
    // zero instead of wrapping. The added second makes a gap of 60 s reach 61 and show "1 min",
    // while 59 s still shows "<1 min".
    const int64_t age = std::max<int64_t>(0, int64_t(now) - int64_t(t.last_contact)) + 1;
    return cargo_age(age);
}

// Collects three parts whatever the order of the entries, then joins them as start, cargo, serial.
// With several keys that begin with "dev_sn" the last one wins; unknown keys are ignored.
QString CargoShipmentCaption(const cargo_entries_t &entries)
{
    QString cargo, serial, start;
    for (const auto &[key, value] : entries) {
        if (key == "cargo_name")
            cargo = QStringLiteral("%1: %2").arg(vqxw::load_string(vqxw::IDS_CARGO_SHIPMENT_LABEL),
                                                 QString::fromUtf8(value).trimmed());
        else if (key.starts_with("dev_sn"))
            serial = QStringLiteral("%1: %2").arg(vqxw::load_string(vqxw::IDS_CARGO_SERIAL_LABEL),
                                                  QString::fromUtf8(value).trimmed());
        else if (key == "time_from") {
            // Text that is not a number parses as 0, and like zero or a negative time it leaves
            // the caption without a start.
            const long t = std::strtol(value.c_str(), nullptr, 10);
            if (t > 0) {
                std::string shown;
                FormatDateTimeNoSeconds(shown, static_cast<uint32_t>(t));
                start = QString::fromUtf8(shown);
            }
        }
    }
    cargo = cargo.trimmed();
    serial = serial.trimmed();
    QString caption = start;
    if (!start.isEmpty())
        caption += QLatin1Char(' ');
    caption += cargo;
    // The comma only separates: a caption that has nothing but the serial does not begin with one.
    if (!caption.isEmpty() && !serial.isEmpty())
        caption += QStringLiteral(", ");
    return caption + serial;
}

// ---- the device -----------------------------------------------------------------------------

CDeviceCargoLogger::CDeviceCargoLogger(vqxc::device *device, CSite *site)
    : CDeviceGeneric(device, site), anchor_(std::make_unique<QObject>())
{
    // The event must exist before the thread starts, since the worker waits on it at once. For the
    // same reason the thread is started last, after the anchor its notices are sent to.
    sys_event_init(&refresh_event_);
    sys_event_create(&refresh_event_, 0, 0, nullptr);
    worker_ = std::thread([this] { RefreshThreadProc(); });
}

CDeviceCargoLogger::~CDeviceCargoLogger()
{
    // The flag is set before the event, so the woken worker sees it and leaves. The join comes
    // before the anchor and the event go, because the worker uses both until it ends.
    stop_.store(true);
    sys_event_set(&refresh_event_);
    if (worker_.joinable())
        worker_.join();
    // The worker's notices still queued are dropped with their receiver.
    anchor_.reset();
    sys_event_destroy(&refresh_event_);
}

void CDeviceCargoLogger::RefreshThreadProc()
{
    while (!stop_.load()) {
        int signalled = 0;
        // A timeout or a failed wait goes back to the loop's test, so the stop flag is looked at
        // about every 200 ms even without a signal.
        if (sys_event_wait_with_timeout(&refresh_event_, 200, &signalled) != 0 || signalled == 0)
            continue;
        // The destructor signals the same event, so a wake-up can mean the end; without this test
        // a last full database pass would delay the join.
        if (stop_.load())
            break;
        // The clock member, when set, replaces the system time here and in BuildTable.
        const int64_t t = clock ? clock() : int64_t(std::time(nullptr));
        UpdateShipmentCache(static_cast<int32_t>(t - CARGO_WINDOW_BEFORE),
                            static_cast<int32_t>(t + CARGO_WINDOW_AFTER));
        std::shared_ptr<command_table_t> table = BuildTable(true);
        {
            std::lock_guard<std::mutex> guard(table_lock_);
            // Only pending_ is touched here. Replacing table_ from this thread could free rows
            // that a menu is reading. A table not yet picked up is simply replaced by the newer
            // one.
            pending_ = std::move(table);
        }
        worker_passes_.fetch_add(1);
        // The table becomes the current one on the user-interface thread, where the menus walk
        // it, and the site's menus are built again from it.
        QMetaObject::invokeMethod(
            anchor_.get(),
            [this] {
                // SharedCommandTable may have taken the pending table already; then this call
                // changes nothing, and the menu is still dropped.
                ApplyPendingTable();
                if (site_ != nullptr && site_->Menu() != nullptr)
                    site_->Menu()->RemoveDeviceMenu(this);
            },
            Qt::QueuedConnection);
    }
}

void CDeviceCargoLogger::ScheduleRefresh() { sys_event_set(&refresh_event_); }

// Several functions share one caption. For a function not listed the caller's text is left as it
// was, not cleared.
void CDeviceCargoLogger::GetFunctionText(int function, QString &text) const
{
    unsigned id = 0;
    switch (function) {
    case 1: id = vqxw::IDS_DEVICE_FN_READ_DATA; break;
    case 2:
    case 3:
    case 4: id = vqxw::IDS_ZTP_FN_READ_MEMORY; break;
    case 6: id = vqxw::IDS_ZT512_EV_DELETE; break;
    case 5:
    case 7:
    case 8: id = vqxw::IDS_DEVICE_FN_WRITE_DATA; break;
    default: break;
    }
    if (id != 0)
        text = vqxw::load_string(id);
}

// The alarm parameter is a terminal serial. An unknown or unnamed terminal gives an empty text
// here, without the substitute names of GetTerminalName.
void CDeviceCargoLogger::GetAlarmParamText(int param, QString &text) const
{
    cargo_terminal_t t;
    text = FindTerminal(static_cast<uint32_t>(param), &t) && !t.name.empty()
               ? QString::fromStdString(t.name)
               : QString();
}

// Copies the header values and the terminals while the device lock is held; the lock ends with the
// call, so the copy can be used at leisure but may be out of date. On false the output is
// untouched.
bool CDeviceCargoLogger::Snapshot(snapshot_t *out) const
{
    logger_device_locked lock(*this);
    const vqxc_receiver_data_t *data = LoggerRecordOf<vqxc_receiver_data_t>(device_);
    if (data == nullptr)
        return false;
    out->now = data->now;
    out->list_revision = data->list_revision;
    out->revision2 = data->revision2;
    out->pack_revision = data->pack_revision;
    out->server_keeps_data = data->server_keeps_data != 0;
    out->terminals.clear();
    for (list_node_t *n = data->units.head; n != nullptr; n = n->next)
        if (n->data != nullptr)
            out->terminals.push_back(CargoTerminalOf(static_cast<const uint8_t *>(n->data)));
    return true;
}

// Takes a new snapshot on each call and returns the first match. On false the output keeps its
// former value.
bool CDeviceCargoLogger::FindTerminal(uint32_t serial, cargo_terminal_t *out) const
{
    snapshot_t snap;
    if (!Snapshot(&snap))
        return false;
    for (const cargo_terminal_t &t : snap.terminals)
        if (t.serial == serial) {
            *out = t;
            return true;
        }
    return false;
}

// Gives the first terminal in list order that is not hidden, or 0 when there is none or the record
// cannot be read. BuildTable uses it as the default selection.
uint32_t CDeviceCargoLogger::FindFirstTerminal() const
{
    snapshot_t snap;
    if (!Snapshot(&snap))
        return 0;
    for (const cargo_terminal_t &t : snap.terminals)
        if (t.hidden == 0)
            return t.serial;
    return 0;
}

QString CDeviceCargoLogger::GetTerminalName(const cargo_terminal_t *t, uint32_t serial) const
{
    cargo_terminal_t found;
    if (t == nullptr) {
        if (!FindTerminal(serial, &found))
            return QStringLiteral("???");
        t = &found;
    }
    if (!t->name.empty())
        return QString::fromStdString(t->name);
    return QStringLiteral("CARGO-LOGGER nr %1").arg(t->serial);
}

// The flag counts only while the device state is OK; in other states GetTerminalRemarks goes on to
// its remaining checks.
bool CDeviceCargoLogger::IsTerminalUnsupported(const cargo_terminal_t *t) const
{
    return GetState().code == DEVICE_STATE_OK && t != nullptr && t->unsupported != 0;
}

bool CDeviceCargoLogger::NeedsSoftwareUpdate(const cargo_terminal_t *t) const
{
    // The version is packed into one number for the comparison: 2.5.13 becomes (2 * 100 + 5) * 100
    // + 13 = 20513. The order holds as long as minor and patch stay below 100.
    return GetState().code == DEVICE_STATE_OK && t != nullptr && t->serial != 0 &&
           (uint32_t(t->sw_major) * 100u + t->sw_minor) * 100u + t->sw_patch < CARGO_SW_CURRENT;
}

// Returns the number of remark lines, which is not the same as the error state: reading in
// progress adds a line without an error. Both outputs may be null, as HasTerminalError does for
// the text.
int CDeviceCargoLogger::GetTerminalRemarks(const cargo_terminal_t *t, QString *text,
                                           bool *error) const
{
    QStringList lines;
    bool faulty = false;
    if (t != nullptr) {
        // An unsupported terminal gets this single remark; its other fields are not evaluated.
        if (IsTerminalUnsupported(t)) {
            lines.push_back(vqxw::load_string(vqxw::IDS_ZT512_PROBLEM_UNSUPPORTED));
            faulty = true;
        } else {
            if (t->reading_reports != 0) {
                // Without a total no percentage can be formed, and this branch also keeps the
                // division below from dividing by zero.
                if (t->reports_total == 0) {
                    lines.push_back(vqxw::load_string(vqxw::IDS_CARGO_READING));
                } else {
                    // If more reports remain than the total says, the progress is held at 0
                    // instead of wrapping around.
                    const uint32_t done = t->reports_total > t->reports_remaining
                                              ? t->reports_total - t->reports_remaining
                                              : 0;
                    // Works in tenths of a percent: 200 of 300 gives 666, shown as 66 and 6 around
                    // the client's decimal separator. The product is 64-bit because a count above
                    // 4294967 times 1000 no longer fits 32 bits.
                    const uint32_t p = uint32_t(uint64_t(done) * 1000u / t->reports_total);
                    const char separator = GetClientConfig()->GetDecimalSeparator();
                    lines.push_back(vqxw::format_string(vqxw::IDS_CARGO_READING_PERCENT,
                                                        int(p / 10), separator, int(p % 10)));
                }
            }
            if (t->error_code == 1 || t->error_code == 2) {
                lines.push_back(vqxw::load_string(t->error_code == 1
                                                      ? vqxw::IDS_CARGO_ERROR_MEMORY
                                                      : vqxw::IDS_CARGO_ERROR_SERVER));
                faulty = true;
            } else if (t->error_code != 0) {
                // Other error codes have no text, so the terminal can be faulty while the returned
                // line count is 0.
                faulty = true;
            }
            if (NeedsSoftwareUpdate(t)) {
                lines.push_back(vqxw::load_string(vqxw::IDS_CARGO_UPDATE));
                faulty = true;
            }
            if (t->clock_not_set != 0) {
                lines.push_back(vqxw::load_string(vqxw::IDS_CARGO_CLOCK));
                faulty = true;
            }
        }
    }
    if (text != nullptr)
        *text = lines.join(QStringLiteral("\r\n"));
    if (error != nullptr)
        *error = faulty;
    return static_cast<int>(lines.size());
}

bool CDeviceCargoLogger::HasTerminalError(const cargo_terminal_t *t) const
{
    if (t == nullptr || t->serial == 0)
        return false;
    bool error = false;
    GetTerminalRemarks(t, nullptr, &error);
    return error;
}

int CDeviceCargoLogger::GetTerminalImage(const cargo_terminal_t *t) const
{
    // Image 1 stands for a missing or faulty terminal, 0 for one without errors.
    return t == nullptr || t->serial == 0 || HasTerminalError(t) ? 1 : 0;
}

void CDeviceCargoLogger::SelectTerminal(uint32_t serial, bool refresh)
{
    // Only a change to another, nonzero terminal can invalidate the table and wake the worker.
    // Selecting the same terminal again, or none, just stores the value.
    if (serial != 0 && serial != selected_terminal_.load()) {
        selected_terminal_.store(serial);
        if (refresh) {
            {
                std::lock_guard<std::mutex> guard(table_lock_);
                table_valid_ = false;
            }
            ScheduleRefresh();
        }
        return;
    }
    selected_terminal_.store(serial);
}

// ---- shipments ------------------------------------------------------------------------------

std::string CDeviceCargoLogger::TableName() const
{
    // The name is the site and the device joined by a slash, such as "Site/Device". The cache
    // requests and the lookups must use this same form to meet the same tables.
    const std::string site = site_ != nullptr ? site_->GetName().toStdString() : std::string();
    return site + "/" + GetDeviceName();
}

vqxdb_t *CDeviceCargoLogger::ShipmentCache() const
{
    // A cache_source that is set takes precedence over the site's cache. The result may be null,
    // which the readers check.
    if (cache_source)
        return cache_source();
    return site_ != nullptr ? LogDataSiteCache(site_) : nullptr;
}

void CDeviceCargoLogger::UpdateShipmentCache(int32_t from, int32_t to) const
{
    if (site_ == nullptr)
        return;
    // Packs and entries are requested for the same range, because a listed shipment needs its
    // entries for the caption.
    const std::string table = TableName();
    LogDataUpdateCacheQuiet(site_, {{kCargoPackTable, table, from, to},
                                    {kCargoEntityTable, table, from, to}});
}

std::vector<cargo_shipment_t> CDeviceCargoLogger::OpenInfoPacks(int32_t from, int32_t to,
                                                                const std::string &cargo_name) const
{
    std::vector<cargo_shipment_t> out;
    vqxdb_t *db = ShipmentCache();
    if (db == nullptr)
        return out;
    // The update comes before the lock and the search, so that packs just fetched into the cache
    // are found by this very read.
    UpdateShipmentCache(from, to);
    if (vqxdb_lock(db, false) != 0)
        return out;
    const std::string name = TableName();
    vqxdb_table_t *table = vqxdb_table_find(db, kCargoPackTable, name.c_str());
    if (table != nullptr) {
        list_t filters;
        list_init(&filters, true);
        if (!cargo_name.empty()) {
            // The operator's text is one value of the filter: matched as it is, any case.
            auto *f = static_cast<vqxdb_info_pack_filter_t *>(calloc(1, sizeof(vqxdb_info_pack_filter_t)));
            if (f != nullptr) {
                std::snprintf(f->key, sizeof f->key, "%s", "cargo_name");
                // snprintf keeps the value terminated and cuts a name that is longer than the
                // field.
                std::snprintf(f->value, sizeof f->value, "%s", cargo_name.c_str());
                f->mode = 0;
                list_append(&filters, f);
            }
        }
        list_t packs;
        list_init(&packs, true);
        if (ReadInfoPacks(site_, db, table, 0, from, to, &filters, &packs, nullptr) == 0) {
            for (list_node_t *n = list_first(&packs); n != nullptr; n = list_node_next(&packs, n)) {
                const auto *r = static_cast<const uint8_t *>(list_node_data(&packs, n));
                cargo_shipment_t s;
                // The fields are copied with memcpy because the record is packed: the times start
                // at offsets 6 and 10, which are not aligned for 32-bit access.
                std::memcpy(&s.id, r, 4);
                std::memcpy(&s.from, r + 6, 4);
                std::memcpy(&s.to, r + 10, 4);
                out.push_back(s);
            }
        }
        list_destroy(&packs);
        list_destroy(&filters);
    }
    vqxdb_unlock(db);
    return out;
}

// True with no entries means there is nothing to read, because the cache or the table is absent;
// false means that the lock or the read failed. FormatShipmentCaption shows "?" only for false,
// otherwise a possibly empty caption.
bool CDeviceCargoLogger::ReadShipmentEntity(uint32_t id, cargo_entries_t *entries) const
{
    entries->clear();
    vqxdb_t *db = ShipmentCache();
    if (db == nullptr)
        return true;
    if (vqxdb_lock(db, false) != 0)
        return false;
    const std::string name = TableName();
    bool ok = true;
    if (vqxdb_table_t *table = vqxdb_table_find(db, kCargoEntityTable, name.c_str())) {
        list_t out;
        list_init(&out, true);
        ok = ReadInfoPackEntity(site_, db, table, id, nullptr, &out, nullptr) == 0;
        for (list_node_t *n = list_first(&out); ok && n != nullptr; n = list_node_next(&out, n)) {
            const auto *r = static_cast<const char *>(list_node_data(&out, n));
            // Key and value may fill their fields without a NUL, so both lengths are bounded: the
            // key by 64 bytes, the value by 328 - 72 = 256.
            entries->emplace_back(std::string(r + kCargoEntryKey, strnlen(r + kCargoEntryKey, 64)),
                                  std::string(r + kCargoEntryValue,
                                              strnlen(r + kCargoEntryValue,
                                                      kCargoEntrySize - kCargoEntryValue)));
        }
        if (!ok)
            entries->clear();
        list_destroy(&out);
    }
    vqxdb_unlock(db);
    return ok;
}

QString CDeviceCargoLogger::FormatShipmentCaption(uint32_t id) const
{
    cargo_entries_t entries;
    if (!ReadShipmentEntity(id, &entries))
        return QStringLiteral("?");
    return CargoShipmentCaption(entries);
}

// ---- the command table ----------------------------------------------------------------------

std::shared_ptr<CDeviceCargoLogger::command_table_t> CDeviceCargoLogger::BuildTable(bool full)
{
    // No refresh is asked for here: this call is already building the table, and a refresh would
    // invalidate it and wake the worker for another pass.
    if (selected_terminal_.load() == 0)
        SelectTerminal(FindFirstTerminal(), false);
    std::vector<cargo_shipment_t> shipments;
    // Without full the shipments are not read, so the table lacks their two groups.
    if (full) {
        const int64_t t = clock ? clock() : int64_t(std::time(nullptr));
        shipments = OpenInfoPacks(static_cast<int32_t>(t - CARGO_WINDOW_BEFORE),
                                  static_cast<int32_t>(t + CARGO_WINDOW_AFTER), std::string());
    }
    auto table = std::make_shared<command_table_t>();
    table->push_back(cargo_row(CARGO_CMD_SHIPMENTS, vqxw::IDS_CARGO_CMD_SHIPMENTS, 266, 0, 1, 1));
    table->push_back(cargo_row(CARGO_CMD_TERMINALS, vqxw::IDS_CARGO_CMD_TERMINALS, 266, 0, 1, 1));
    table->push_back(
        cargo_row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_DATABASE, 263, 1, 1, 0));
    table->push_back(cargo_row(CARGO_CMD_SHIPMENT, vqxw::IDS_CARGO_CMD_SHIPMENT, 313, 1, 1, 0));
    table->push_back(
        cargo_row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, 1, 0, 0));
    if (!shipments.empty()) {
        // The number of entries is capped for both groups. Three shipments within the cap add a
        // separator and then 2 * (1 + 3) = 8 rows.
        const size_t n = std::min<size_t>(shipments.size(), CARGO_POPUP_SHIPMENTS);
        // A shipment already selected is kept; only an empty selection takes the first one found.
        // The CARGO_CMD_SHIPMENT command opens this selection.
        if (selected_shipment_.load() == 0)
            selected_shipment_.store(shipments.front().id);
        table->push_back(DeviceSeparatorRow());
        // Each group is its command's header (variant -1) and its entries (variants 1..n).
        for (const auto &[command, caption] :
             {std::pair<int, unsigned>{CARGO_CMD_OPEN_SHIPMENT, vqxw::IDS_CARGO_POPUP_SHIPMENTS},
              std::pair<int, unsigned>{CARGO_CMD_SHIPMENT_PDF, vqxw::IDS_CARGO_POPUP_PDF}}) {
            table->push_back(cargo_row(command, caption, 0, 0, 0, 0, -1));
            for (size_t i = 0; i < n; ++i)
                table->push_back(cargo_row(command, SITE_CAPTION_DEVICE, 0, 0, 0, 0,
                                           static_cast<int>(i + 1),
                                           static_cast<int>(shipments[i].id)));
        }
    }
    table->push_back(DeviceSeparatorRow());
    table->push_back(cargo_row(CARGO_CMD_DELETE, vqxw::IDS_ZT512_CMD_DELETE, 0, 0, 0, 0));
    // The blank row marks the end: GetCommandTable hands out a bare pointer without a count, so it
    // must stay the last row.
    table->push_back(site_command_row_t{});
    snapshot_t snap;
    if (Snapshot(&snap)) {
        // SharedCommandTable and OnDataChanged compare the device's current revisions with these
        // two. If the record cannot be read, the former values stay.
        list_revision_.store(snap.list_revision);
        revision2_.store(snap.revision2);
    }
    if (full)
        built_terminal_.store(selected_terminal_.load());
    return table;
}

void CDeviceCargoLogger::ApplyPendingTable() const
{
    std::lock_guard<std::mutex> guard(table_lock_);
    if (pending_) {
        table_ = std::move(pending_);
        table_valid_ = true;
    }
}

// Builds outside the lock, since the database work can take long and the worker needs the same
// mutex. A pending table is discarded so that it cannot later replace this newer one.
void CDeviceCargoLogger::RebuildCommandTable(bool full)
{
    std::shared_ptr<command_table_t> table = BuildTable(full);
    std::lock_guard<std::mutex> guard(table_lock_);
    table_ = std::move(table);
    pending_.reset();
    table_valid_ = true;
}

std::shared_ptr<const CDeviceCargoLogger::command_table_t>
CDeviceCargoLogger::SharedCommandTable() const
{
    // A finished worker table is taken first, which can spare a rebuild on the calling thread.
    ApplyPendingTable();
    bool rebuild;
    {
        std::lock_guard<std::mutex> guard(table_lock_);
        rebuild = !table_valid_ || !table_;
    }
    snapshot_t snap;
    if (Snapshot(&snap) &&
        (snap.list_revision != list_revision_.load() || snap.revision2 != revision2_.load()))
        rebuild = true;
    // The mutex must be free at this point: RebuildCommandTable locks it itself, and std::mutex
    // cannot be locked twice by one thread. The rebuild is a full one and reads the database
    // before it returns.
    if (rebuild)
        const_cast<CDeviceCargoLogger *>(this)->RebuildCommandTable(true);
    std::lock_guard<std::mutex> guard(table_lock_);
    return table_;
}

const site_command_row_t *CDeviceCargoLogger::GetCommandTable() const
{
    // The table stays the current one until the next call on this thread (the replaced one is
    // let go then): the menus walk it in between.
    std::shared_ptr<const command_table_t> table = SharedCommandTable();
    return table->data();
}

void CDeviceCargoLogger::OnDataChanged()
{
    // On the poll thread: the next GetCommandTable builds the table again when the list changed.
    snapshot_t snap;
    if (Snapshot(&snap) &&
        (snap.list_revision != list_revision_.load() || snap.revision2 != revision2_.load())) {
        std::lock_guard<std::mutex> guard(table_lock_);
        table_valid_ = false;
    }
}

QString CDeviceCargoLogger::GetCommandCaption(int command, int argument) const
{
    // The shipment rows carry the pack id as their argument, and their caption is read from the
    // cache when it is asked for. For other commands there is no caption to give.
    if (command == CARGO_CMD_OPEN_SHIPMENT || command == CARGO_CMD_SHIPMENT_PDF)
        return FormatShipmentCaption(static_cast<uint32_t>(argument));
    return QStringLiteral("?");
}

bool CDeviceCargoLogger::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case CARGO_CMD_SHIPMENTS: return ZtPanelViewTemplate(site_, kCargoShipmentsView) != nullptr;
    case CARGO_CMD_TERMINALS: return ZtPanelViewTemplate(site_, kCargoTerminalsView) != nullptr;
    case CARGO_CMD_DELETE: return selected_terminal_.load() != 0;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceCargoLogger::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0) ? 1 : 0;
    case CARGO_CMD_SHIPMENT: {
        const uint32_t shipment = selected_shipment_.load();
        return shipment != 0 && OpenPackView(DEVICE_INFO_PACK_LIST, 0, shipment) ? 1 : 0;
    }
    case CARGO_CMD_OPEN_SHIPMENT:
        // Variant -1 is the group's header and opens nothing. An entry, say variant 3 with
        // argument 57, opens pack 57: the id comes from the argument, not from the position.
        if (variant < 0)
            return 0;
        return OpenPackView(DEVICE_INFO_PACK_LIST, 0, static_cast<uint32_t>(argument)) ? 1 : 0;
    case CARGO_CMD_SHIPMENT_PDF:
        if (variant < 0)
            return 0;
        return SavePackReportPdf(static_cast<uint32_t>(argument)) ? 1 : 0;
    case CARGO_CMD_SHIPMENTS:
        return ZtPanelOpenView(*this, CARGO_CMD_SHIPMENTS, kCargoShipmentsView);
    case CARGO_CMD_TERMINALS:
        return ZtPanelOpenView(*this, CARGO_CMD_TERMINALS, kCargoTerminalsView);
    case CARGO_CMD_DELETE: return DeleteSelectedTerminal(selected_terminal_.load()) ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// ---- recorded data --------------------------------------------------------------------------

bool CDeviceCargoLogger::ReadTerminalMemory(int *size, QByteArray *image, uint32_t serial)
{
    *size = -1;
    image->clear();
    // With the device OK and no terminal given, the read goes on only if the server keeps the
    // data; otherwise it fails before a request is sent.
    if (GetState().code == DEVICE_STATE_OK && serial == 0) {
        snapshot_t snap;
        if (!Snapshot(&snap) || !snap.server_keeps_data)
            return false;
    }
    device_log_memory_t memory;
    memory.mode = [](const uint8_t *record, uint32_t record_size) {
        // A missing or too short record cannot be asked for its flag, so reading through the
        // server is the default.
        if (record == nullptr || record_size < sizeof(vqxc_receiver_data_t))
            return DEVICE_LOG_READ_BY_SERVER;
        return reinterpret_cast<const vqxc_receiver_data_t *>(record)->server_keeps_data != 0
                   ? DEVICE_LOG_READ_BY_SERVER
                   : DEVICE_LOG_READ_DIRECT;
    };
    memory.function = CARGO_FN_READ_MEMORY;
    memory.request = DeviceRecordBytes(cargo_serial_bytes(serial));
    memory.empty_ends = true;
    return ReadLogMemoryImage(memory, size, image);
}

bool CDeviceCargoLogger::OpenData(int kind, int argument)
{
    // An argument of -1 is answered with success before anything is read or opened.
    if (argument == -1)
        return true;
    int size = -1;
    QByteArray image;
    if (!ReadTerminalMemory(&size, &image, selected_terminal_.load()))
        return false;
    const char *none[] = {nullptr};
    return OpenLogData(size, image.isEmpty() ? nullptr : image.constData(), kind, none, 7);
}

bool CDeviceCargoLogger::OpenPackView(int kind, int argument, uint32_t shipment)
{
    if (argument == -1)
        return true;
    const uint32_t terminal = selected_terminal_.load();
    int size = -1;
    QByteArray image;
    if (!ReadTerminalMemory(&size, &image, terminal))
        return false;
    if (kind != DEVICE_INFO_PACK_LIST)
        return true;
    if (shipment == 0)
        return false;
    const std::string table = terminal != 0 ? TableName() : std::string();
    return OpenInfoPackData(size, image.isEmpty() ? nullptr : image.constData(), kind,
                            table.c_str(), shipment);
}

bool CDeviceCargoLogger::SavePackReportPdf(uint32_t shipment)
{
    if (shipment == 0)
        return false;
    const std::string parameters = "table=" + TableName() + "&pack=" + std::to_string(shipment);
    return PrintServerReport(parameters.c_str(), DEVICE_INFO_PACK_LIST);
}

// Runs in a fixed order: the user's consent, exclusive access to the configuration, the removal,
// then the configuration again. A refusal or failure ends it before the next step. The serial is
// passed by value, so the terminal named in the question is the one removed even if the selection
// changes meanwhile.
bool CDeviceCargoLogger::DeleteSelectedTerminal(uint32_t serial)
{
    if (serial == 0)
        return false;
    if (vqxw::message_box(nullptr,
                          vqxw::format_string(vqxw::IDS_CARGO_ASK_DELETE,
                                              GetTerminalName(nullptr, serial)),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    if (site_ != nullptr && !site_->Config().RequestExclusiveAccess(nullptr))
        return false;
    uint32_t request = serial;
    if (RequestRecords(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                       DeviceRequestIn<uint32_t>(CARGO_FN_REMOVE, cargo_serial_serialize), &request,
                       sizeof request, nullptr, 0) != 1)
        return false;
    // The server has taken the removal when the request answered: no wait is needed.
    if (site_ != nullptr)
        site_->Config().ResendServerConfig();
    return true;
}

// ---- registration ---------------------------------------------------------------------------

namespace {
const device_maker_row_t kCargoMakers[] = {{111, DeviceMake<CDeviceCargoLogger>}};
}

// Registering and unregistering pass the same static array, so the rows taken out are exactly
// those put in.
void LoggersRegisterCargo() { DeviceFactoryRegisterRows(kCargoMakers); }
void LoggersUnregisterCargo() { DeviceFactoryUnregisterRows(kCargoMakers); }
