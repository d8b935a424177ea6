// What the logged-data browser shows (log_browser.h).
#include "logdata/log_browser.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "controls/format.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

namespace {

using browser_key = std::pair<int32_t, std::string>;

// Gives the key under which Refresh collects a row. Refresh stores the key's name in row.name, so
// the {type, name} pair of a row from an earlier refresh finds the same table again. A null name
// counts as empty.
browser_key browser_key_of(int32_t type, const char *name)
{
    // Every serial-number table is the one row of its type.
    return {type, type == VQXDB_TYPE_SN_LOCK || name == nullptr ? std::string() : std::string(name)};
}

// The types that the text filter can hide. Rows of other listed types, such as serial-number
// locks, stay whatever the user typed.
bool browser_filtered_type(int32_t type)
{
    return type == VQXDB_TYPE_DATA || type == VQXDB_TYPE_ALARM_PERIOD || type == VQXDB_TYPE_TEXT ||
           type == VQXDB_TYPE_INFO_PACK;
}

uint64_t browser_type_records(vqxdb_t *db, std::initializer_list<int> types)
{
    uint64_t n = 0;
    // A negative count is taken as 0, because cast to unsigned it would turn the sum into a huge
    // number.
    for (const int t : types) n += static_cast<uint64_t>(std::max<int64_t>(0, vqxdb_type_rec_count(db, t)));
    return n;
}

QString browser_time(int32_t t)
{
    std::string s;
    FormatDateTime(s, static_cast<uint32_t>(t));
    return QString::fromStdString(s);
}

} // namespace

// Maps a table type to the kind of page that lists it. 0 means the type is on no page: Refresh
// skips such tables and PageOf creates no page for them.
int LogBrowserKind(int32_t table_type)
{
    switch (table_type) {
    case 2: case 15: case 17: return 1;
    case 9: case 10: case 11: case 13: case 14: case 18: case 22: case 25: case 29: case 30:
        return 2;
    case 8: return 4;
    case 23: return 5;
    case 26: return 6;
    case 27: return 7;
    default: return 0;
    }
}

// The string id of a page's tab, or 0 for a kind that has no tab.
unsigned LogBrowserTabCaption(int kind)
{
    switch (kind) {
    case 1: return vqxw::IDS_LOGDATA_TAB_HISTORY;
    case 2: return vqxw::IDS_LOGDATA_TAB_REPORTS;
    case 4: return vqxw::IDS_LOGDATA_TAB_ALARMS;
    case 5: return vqxw::IDS_LOGDATA_TAB_INFO_PACKS;
    case 6: return vqxw::IDS_LOGDATA_TAB_CAMERAS;
    case 7: return vqxw::IDS_LOGDATA_TAB_NOTES;
    default: return 0;
    }
}

QString LogBrowserCountText(int32_t table_type, uint32_t count)
{
    // The dash is padded to the same 12 columns as the numbers below, so the column stays
    // right-aligned; a count of 1234 gets eight leading spaces.
    if (table_type == VQXDB_TYPE_ALARM_PERIOD) return QStringLiteral("           -");
    return QStringLiteral("%1").arg(count, 12);
}

QString LogBrowserTimeText(uint32_t count, int32_t time, bool last)
{
    // -1 is the mark for no time that Refresh puts in a row before asking the database. For the
    // last time, 1 is shown as a dash too, while a first time of 1 is formatted as a date.
    if (count == 0 || time == -1 || (last && time == 1)) return QStringLiteral("-");
    return browser_time(time);
}

log_browser_page_t *CLogDataBrowser::PageOf(int kind, bool create)
{
    for (log_browser_page_t &p : pages_)
        if (p.kind == kind) return &p;
    if (!create || kind == 0) return nullptr;
    log_browser_page_t p;
    p.kind = kind;
    pages_.push_back(std::move(p));
    return &pages_.back();
}

// Returns -1 while no page of the type's kind exists, so callers must check before indexing.
int CLogDataBrowser::PageIndex(int32_t table_type) const
{
    const int kind = LogBrowserKind(table_type);
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].kind == kind) return static_cast<int>(i);
    return -1;
}

bool CLogDataBrowser::SetFilter(const QString &text)
{
    // Kept trimmed and in upper case, because Refresh compares it with the upper-cased display
    // name. After "abc", entering " ABC " therefore counts as no change. The rows themselves
    // follow only at the next Refresh.
    const QString f = text.trimmed().toUpper();
    if (f == filter_) return false;
    filter_ = f;
    return true;
}

// Works in two steps: under the read lock it collects fresh rows from the catalogue, then it
// merges them into the pages after unlocking. If the lock fails, the pages stay as they were.
int CLogDataBrowser::Refresh(CSite *site, vqxdb_t *database)
{
    if (database == nullptr) return LOGDATA_E_INPUT;
    int rc = vqxdb_lock(database, false);
    if (rc != 0) return rc;
    // The rows this walk shows, in catalogue order, by page kind.
    std::map<browser_key, log_browser_row_t> seen;
    // The map sorts by key, so the order in which tables were met is kept separately; it decides
    // the order of new pages and new rows.
    std::vector<std::pair<int, browser_key>> order;
    bool lat = false, lon = false;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(database, &it); t != nullptr;
         t = vqxdb_table_next(database, &it)) {
        // A table without records gets no row, so a row disappears once its table is emptied.
        if (t->rec_count <= 0) continue;
        if (site != nullptr && !LogDataTableVisible(site, t->type, t->name)) continue;
        // Looked at before the kind and filter tests, so a filter that hides the position channels
        // does not switch gps_ off. Both quantities must be found, in any two visible tables.
        if (t->type == VQXDB_TYPE_DATA && t->info != nullptr) {
            vqxdb_info_t info{};
            vqxdb_info_parse(&info, t->info);
            lat = lat || info.quantity == 42;
            lon = lon || info.quantity == 43;
        }
        const int kind = LogBrowserKind(t->type);
        if (kind == 0) continue;
        const QString display = t->type == VQXDB_TYPE_SN_LOCK
                                    ? vqxw::load_string(vqxw::IDS_LOGDATA_SN_LOCKS)
                                    : LogDataDisplayName(site, t->name);
        // The match is on the name the user sees, not on the table's own name.
        if (!filter_.isEmpty() && browser_filtered_type(t->type) &&
            !display.toUpper().contains(filter_))
            continue;
        const browser_key key = browser_key_of(t->type, t->name);
        int32_t first = -1, last = -1;
        vqxdb_table_get_time_min(database, t, &first);
        vqxdb_table_get_time_max(database, t, &last);
        auto found = seen.find(key);
        if (found == seen.end()) {
            log_browser_row_t row;
            row.type = t->type;
            row.name = key.second;
            row.display = display;
            row.count = static_cast<uint32_t>(t->rec_count);
            row.first = first;
            row.last = last;
            // An end of INT_MAX is replaced by the current time, here and in the summing branch
            // below.
            if (t->type == VQXDB_TYPE_SN_LOCK && last == INT_MAX) row.last = static_cast<int32_t>(time(nullptr));
            seen.emplace(key, row);
            order.emplace_back(kind, key);
            continue;
        }
        // Another serial-number table: the one row sums them.
        log_browser_row_t &row = found->second;
        row.count += static_cast<uint32_t>(t->rec_count);
        // -1 must not win as the smallest time: with 500 stored, a first of -1 leaves 500, and
        // with -1 stored, 500 replaces it. The newest time needs no such test, since -1 is below
        // every real time.
        if (first != -1 && (row.first == -1 || first < row.first)) row.first = first;
        const int32_t newest = last == INT_MAX ? static_cast<int32_t>(time(nullptr)) : last;
        if (newest > row.last) row.last = newest;
    }
    rc = vqxdb_unlock(database);

    // Pages in the order their first table was met; rows kept where they were, new ones appended,
    // gone ones removed.
    for (const auto &[kind, key] : order) PageOf(kind, true);
    // Gives the notes page a place even when no note table was met. Pages have to be created
    // before the loop below, which holds references into pages_.
    if (site != nullptr && first_refresh_) PageOf(7, true);
    for (log_browser_page_t &page : pages_) {
        std::vector<log_browser_row_t> kept;
        for (const log_browser_row_t &old : page.rows) {
            const auto f = seen.find({old.type, old.name});
            if (f != seen.end() && LogBrowserKind(old.type) == page.kind) {
                // Takes the fresh row, not the old one, so counts and times are updated in place.
                // Erasing it from seen marks it as placed: with old rows A, B, C and a walk that
                // met C, D, A, this loop keeps A, C and the next one appends D.
                kept.push_back(f->second);
                seen.erase(f);
            }
        }
        for (const auto &[kind, key] : order) {
            if (kind != page.kind) continue;
            const auto f = seen.find(key);
            if (f == seen.end()) continue;
            kept.push_back(f->second);
            seen.erase(f);
            // Only an added row asks for sorting; changed counts or times alone do not.
            page.needs_sort = true;
        }
        page.rows = std::move(kept);
    }
    first_refresh_ = false;
    gps_ = lat && lon;
    return rc;
}

int CLogDataBrowser::StatusText(size_t page_index, vqxdb_t *database, QString *out) const
{
    out->clear();
    if (page_index >= pages_.size() || database == nullptr) return LOGDATA_E_INPUT;
    const log_browser_page_t &page = pages_[page_index];
    CLogDataLock lock(database);
    if (!lock.Lock()) return LOGDATA_E_CACHE;
    // Counts the rows the page lists, after filter and visibility, whereas the record sums below
    // cover all tables of their types.
    const auto rows = static_cast<uint32_t>(page.rows.size());
    int rc = 0;
    switch (page.kind) {
    case 1: {
        int32_t from = -1, to = -1;
        lock.Unlock(); // GetEarliestDataTime takes the lock itself
        rc = GetEarliestDataTime(database, 0, &from);
        if (rc == 0) rc = GetLatestDataTime(database, 0, &to);
        if (rc != 0) return rc;
        *out = vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_HISTORY),
                                 vqxdb_type_table_count(database, VQXDB_TYPE_DATA),
                                 browser_type_records(database, {VQXDB_TYPE_TEXT, VQXDB_TYPE_DATA}),
                                 browser_time(from), browser_time(to));
        // Returns here because the lock is already released; the common exit below would unlock
        // again.
        return 0;
    }
    case 2:
        *out = vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_REPORTS), rows,
                                 browser_type_records(database, {30, 29, 22, 18, 14, 13, 11, 10, 9}));
        break;
    case 4:
        *out = vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_ALARMS), rows,
                                 browser_type_records(database, {VQXDB_TYPE_ALARM}));
        break;
    case 5:
        *out = vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_INFO_PACKS), rows,
                                 browser_type_records(database, {VQXDB_TYPE_INFO_PACK}));
        break;
    case 6:
        *out = vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_REPORTS), rows,
                                 browser_type_records(database, {VQXDB_TYPE_IMAGE}));
        break;
    case 7: {
        int32_t oldest = -1, newest = -1;
        vqxdb_type_get_time_min(database, VQXDB_TYPE_NOTE, &oldest);
        vqxdb_type_get_time_max(database, VQXDB_TYPE_NOTE, &newest);
        const uint32_t tables = vqxdb_type_table_count(database, VQXDB_TYPE_NOTE);
        // With no note table and no positive time the text stays empty.
        if (tables > 0 || oldest > 0 || newest > 0)
            *out = vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_HISTORY), tables,
                                     browser_type_records(database, {VQXDB_TYPE_NOTE}),
                                     browser_time(oldest), browser_time(newest));
        break;
    }
    default: break;
    }
    // Here a nonzero result of Unlock means success, unlike vqxdb_unlock, which gives 0. On
    // failure *out may already hold the text.
    return lock.Unlock() != 0 ? rc : LOGDATA_E_CACHE;
}
