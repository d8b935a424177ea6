// The series of the graph, the report and the histogram (series_list.h).
#include "logdata/series_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "controls/format.h"
#include "controls/map_series.h"
#include "db/tablelist.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"

namespace {

// Offsets in the records: every loaded type has its time first; an alarm period its end next.
constexpr size_t kSeriesPeriodEnd = 4;
constexpr size_t kSeriesPeriodStatus = 8;

bool series_loads(const CGraphSeries *s)
{
    return s->variable == 0 && (s->table_type == VQXDB_TYPE_DATA ||
                                s->table_type == VQXDB_TYPE_ALARM_PERIOD ||
                                s->table_type == VQXDB_TYPE_TEXT);
}

int32_t series_rec_time(const void *record)
{
    int32_t t;
    std::memcpy(&t, record, sizeof t);
    return t;
}

int32_t series_period_end(const void *record)
{
    int32_t t;
    std::memcpy(&t, static_cast<const uint8_t *>(record) + kSeriesPeriodEnd, sizeof t);
    return t;
}

// A period still open: the end 1, or the status "alarm on" with the end it reached so far.
bool series_period_open(const void *record)
{
    return series_period_end(record) == 1 ||
           static_cast<const uint8_t *>(record)[kSeriesPeriodStatus] == 1;
}




// One range read of a series' table under the database lock: false when the lock failed (the
// whole load ends); *found false for a missing table.
template <class Series>
bool series_read(CSite *site, vqxdb_t *db, Series *s, int32_t from, int32_t to,
                 list_t *records, bool *read_ok, bool *found)
{
    CLogDataLock lock(db);
    if (!lock.Lock()) return false;
    *found = false;
    *read_ok = false;
    vqxdb_table_t *t = vqxdb_table_find(db, s->table_type, s->name.c_str());
    if (t == nullptr) return lock.Unlock() != 0;
    *found = true;
    list_t days;
    list_init(&days, true);
    const int rc = ReadLogDataTable(site, db, t, from, to, records, &days);
    if (list_count(&days) != 0) s->integrity_ok = 0;
    list_destroy(&days);
    if (rc == 0) {
        *read_ok = true;
        s->record_count = t->rec_count;
    }
    return lock.Unlock() != 0;
}

// The time a loaded window reaches with this record: its time, a period's end, or for a
// period still open its start, so that the next load reads that period again.
int32_t series_reach(const void *record, bool periods)
{
    if (!periods) return series_rec_time(record);
    return series_period_open(record) ? series_rec_time(record) : series_period_end(record);
}

// Moves the records of src (ascending) onto the front of dst, keeping their order.
void series_prepend(list_t *dst, list_t *src)
{
    list_node_t *node = list_last(src);
    while (node != nullptr) {
        void *item = list_prev(src, &node);
        list_prepend(dst, item);
    }
    src->owns = 0;
    list_clear(src);
    src->owns = 1;
}

void series_append(list_t *dst, list_t *src)
{
    list_append_list(dst, src);
    src->owns = 0;
    list_clear(src);
    src->owns = 1;
}

// Brings one series (of the graph or of the map) to the window; false when a lock failed.
// *changed (may be null) is set when records were dropped or added or a loaded time moved.
template <class Series>
bool series_load_one(CSite *site, vqxdb_t *db, Series *s, int32_t from, int32_t to,
                     bool *changed = nullptr, size_t *appended = nullptr)
{
    std::lock_guard<std::mutex> guard(s->lock);
    const bool periods = s->table_type == VQXDB_TYPE_ALARM_PERIOD;
    if (s->data == nullptr) {
        if (changed != nullptr) *changed = true; // a first load, even of an empty table
        s->data = new list_t;
        list_init(s->data, true);
        s->loaded = 1;
        s->first_loaded = 1;
        s->last_loaded = 0;
        s->record_count = 0;
    } else if (s->loaded == 0) {
        if (changed != nullptr && list_count(s->data) != 0) *changed = true;
        list_clear(s->data);
        s->record_count = 0;
        s->loaded = 1;
    }
    // Whatever way the load ends: records dropped, or the count or a loaded time different.
    size_t dropped = 0;
    struct series_change_check {
        const Series *s;
        bool *changed;
        const size_t &dropped;
        const int32_t first = s->first_loaded, last = s->last_loaded;
        const size_t count = list_count(s->data);
        ~series_change_check()
        {
            if (changed != nullptr && (dropped != 0 || list_count(s->data) != count ||
                                       s->first_loaded != first || s->last_loaded != last))
                *changed = true;
        }
    } change_check{s, changed, dropped};
    if (from > 0 && from > s->first_loaded) s->first_loaded = from;
    if (to > 0 && to < s->last_loaded) s->last_loaded = to;

    // Trim what lies outside the window; an open alarm period (end 1) stays.
    list_t *d = s->data;
    while (list_count(d) != 0) {
        const void *r = list_first_data(d);
        const bool drop = periods ? (!series_period_open(r) && series_period_end(r) < s->first_loaded)
                                  : series_rec_time(r) < s->first_loaded;
        if (!drop) break;
        list_remove_first(d);
        ++dropped;
    }
    while (list_count(d) != 0) {
        const void *r = list_last_data(d);
        const bool drop = periods ? (s->last_loaded != 1 && series_rec_time(r) > s->last_loaded)
                                  : series_rec_time(r) > s->last_loaded;
        if (!drop) break;
        list_remove_last(d);
        ++dropped;
    }

    // The head.
    const int32_t head_limit = list_count(d) != 0 ? s->first_loaded - 1 : to;
    if (from < head_limit) {
        list_t got;
        list_init(&got, true);
        bool ok = false, found = false;
        if (!series_read(site, db, s, from, head_limit, &got, &ok, &found)) {
            list_destroy(&got);
            return false;
        }
        if (!found) {
            list_destroy(&got);
            return true;
        }
        if (list_count(&got) != 0) {
            const int32_t t = series_reach(list_last_data(&got), periods);
            if (list_count(d) == 0 || t > s->last_loaded) s->last_loaded = t;
            s->first_loaded = from;
            series_prepend(d, &got);
        }
        list_destroy(&got);
    }

    // The tail. A period still open is read again from its start: it may have ended or grown.
    int32_t start = from;
    if (list_count(d) != 0) {
        const void *last = list_last_data(d);
        start = periods && series_period_open(last) ? series_rec_time(last)
                                                        : s->last_loaded + 1;
    }
    if (start < to) {
        list_t got;
        list_init(&got, true);
        bool ok = false, found = false;
        if (!series_read(site, db, s, start, to, &got, &ok, &found)) {
            list_destroy(&got);
            return false;
        }
        if (list_count(&got) != 0) {
            // Periods read again replace those of the list that begin at or after them.
            const int32_t first_new = series_rec_time(list_first_data(&got));
            while (periods && list_count(d) != 0 &&
                   series_rec_time(list_last_data(d)) >= first_new) {
                list_remove_last(d);
                ++dropped;
            }
            s->last_loaded = series_reach(list_last_data(&got), periods);
            if (list_count(d) == 0 && s->first_loaded < from) s->first_loaded = from;
            if (appended != nullptr) *appended += list_count(&got);
            series_append(d, &got);
        }
        list_destroy(&got);
    }
    return true;
}

} // namespace

// ---- the list ----

CGraphSeries *CGraphSeriesList::AddSeries(CSite *site, vqxdb_t *database, const char *name,
                                          int32_t table_type, bool variable, int32_t order,
                                          uint32_t owner_data)
{
    if (name == nullptr) return nullptr;
    if (CGraphSeries *found = FindSeries(name, table_type, variable)) return found;
    if (database == nullptr) return nullptr;
    auto series = std::make_unique<CGraphSeries>();
    {
        CLogDataLock lock(database);
        if (!lock.Lock()) return nullptr;
        if (!variable) {
            const vqxdb_table_t *t = vqxdb_table_find(database, table_type, name);
            if (t == nullptr) return nullptr;
            vqxdb_info_parse(&series->info, t->info != nullptr ? t->info : "");
            series->record_count = t->rec_count;
        }
    }
    if (series->info.quantity == 41 || series->info.quantity == 42 || series->info.quantity == 43)
        return nullptr;
    series->name = name;
    series->table_type = table_type;
    series->variable = variable ? 1 : 0;
    series->display_name = LogDataDisplayName(site, name);
    series->owner_data = owner_data;
    series->order = order;
    CGraphSeries *s = series.release();
    InsertByOrder(s);
    if (s->info.quantity != 1 && table_type != VQXDB_TYPE_TEXT) AssignAxis(s);
    return s;
}

// ---- loading ----

int LoadSeriesData(CSite *site, vqxdb_t *database, CGraphSeriesList *list, int32_t from,
                   int32_t to, vqxdb_progress_fn progress, void *context)
{
    if (list == nullptr) return 0;
    const auto &all = list->Series();
    const int count = static_cast<int>(all.size());
    for (int i = 0; i < count; ++i) {
        if (progress != nullptr &&
            progress(context, 1, (i + 1) * 100 / count, 0, nullptr) != 0)
            return 0;
        CGraphSeries *s = all[static_cast<size_t>(i)];
        if (!series_loads(s)) continue;
        if (!series_load_one(site, database, s, from, to)) return 0;
    }
    return 1;
}

// ---- the map's series ----

CMapSeries *CMapSeriesList::AddSeries(CSite *site, vqxdb_t *database, const char *name,
                                      int32_t table_type, int32_t order)
{
    if (name == nullptr) return nullptr;
    if (CMapSeries *found = Find(name, table_type)) return found;
    if (database == nullptr) return nullptr;
    auto series = std::make_unique<CMapSeries>();
    {
        CLogDataLock lock(database);
        if (!lock.Lock()) return nullptr;
        const vqxdb_table_t *t = vqxdb_table_find(database, table_type, name);
        if (t == nullptr) return nullptr;
        vqxdb_info_parse(&series->info, t->info != nullptr ? t->info : "");
    }
    series->name = name;
    series->table_type = table_type;
    series->display_name = LogDataDisplayName(site, name);
    series->order = order;
    series->base_unit = GetSeriesBaseUnit(&series->info);
    series->display_unit = GetSeriesDisplayUnit(&series->info);
    series->unit_name = GetSeriesUnitName(series->display_unit, &series->info);
    CMapSeries *s = series.release();
    Insert(s);
    return s;
}

int LoadMapSeriesData(CSite *site, vqxdb_t *database, CMapSeriesList *list, int32_t from,
                      int32_t to, vqxdb_progress_fn progress, void *context)
{
    if (list == nullptr) return 0;
    const auto &all = list->Series();
    const int count = static_cast<int>(all.size());
    bool changed = false;
    int result = 1;
    for (int i = 0; i < count; ++i) {
        if (progress != nullptr &&
            progress(context, 1, (i + 1) * 100 / count, 0, nullptr) != 0) {
            result = 0;
            break;
        }
        CMapSeries *s = all[static_cast<size_t>(i)];
        if (s->table_type != VQXDB_TYPE_DATA && s->table_type != VQXDB_TYPE_ALARM_PERIOD &&
            s->table_type != VQXDB_TYPE_TEXT)
            continue;
        size_t appended = 0;
        const bool check = s->growth_check != 0;
        bool loaded = series_load_one(site, database, s, from, to, &changed, &appended);
        if (loaded && check) {
            // The table grew by more than the records read on (records came in before the
            // newest one, or went): the range is read again.
            bool again = false;
            {
                std::lock_guard<std::mutex> guard(s->lock);
                s->growth_check = 0;
                if (static_cast<int64_t>(s->record_count) - s->growth_base != static_cast<int64_t>(appended)) {
                    s->loaded = 0;
                    s->last_loaded = 0;
                    again = true;
                }
            }
            if (again) loaded = series_load_one(site, database, s, from, to, &changed);
        }
        if (!loaded) {
            result = 0;
            break;
        }
    }
    // What was loaded before a stop is kept, so the revision says so as well.
    if (changed) list->Touch();
    return result;
}

std::string GetHistoryTableUnit(vqxdb_t *database, const char *name)
{
    if (database == nullptr || name == nullptr) return std::string();
    const vqxdb_table_t *t = vqxdb_table_find(database, VQXDB_TYPE_DATA, name);
    if (t == nullptr || t->info == nullptr) return std::string();
    vqxdb_info_t info{};
    vqxdb_info_parse(&info, t->info);
    return info.unit;
}
