// The graph control's data from a site's cache or a data file (graph_source.h).
#include "logdata/graph_source.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/controls_string_ids.h"
#include "db/tablelist.h"
#include "logdata/log_data_read.h"
#include "logdata/log_document.h"
#include "logdata/log_graph_profile.h"
#include "logdata/logdata_host.h"
#include "logdata/series_list.h"
#include "ui/strings.h"

namespace {

// Feeds the graph control from one database handle, which belongs to a site's cache or, when the
// site is null, to a data file. UpdateCache compares each table series with its table and asks the
// site for what differs, LoadSeries hands the list to LoadSeriesData, and DataTimes and
// SampleVariable answer for the data's limits and live values. LoadInfoPack builds a series list
// from the entries of one pack, in two stages because the range of its second request comes from
// the pack read in the first. Only series that pass this test take part in UpdateCache.
bool graph_source_table_series(const CGraphSeries *s)
{
    return s->variable == 0 && (s->table_type == VQXDB_TYPE_DATA || s->table_type == VQXDB_TYPE_ALARM_PERIOD ||
                                s->table_type == VQXDB_TYPE_TEXT);
}

// The cache request of an info pack table reaches this many seconds past now.
constexpr int32_t kGraphSourcePackCacheAhead = 86400;

} // namespace

bool CLogDataGraphSource::LoadSeries(CGraphSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn progress,
                                     void *context)
{
    return LoadSeriesData(site_, database_, &list, from, to, progress, context) != 0;
}

bool CLogDataGraphSource::UpdateCache(CGraphSeriesList &list, int32_t data_start, int32_t data_end,
                                      std::string &error)
{
    // A missing database or a failed lock returns false with error untouched; only a failed
    // request to the site fills it.
    if (database_ == nullptr) return false;
    struct newest {
        CGraphSeries *series;
        int32_t time;
    };
    std::vector<newest> times;
    std::vector<log_cache_request_t> requests;
    for (CGraphSeries *s : list.Series()) {
        if (!graph_source_table_series(s)) continue;
        int32_t time = 0, count = 0;
        {
            // The lock covers just the look at the table, so it is released before a series lock
            // is taken and before the site is asked. A table that is not found skips its series,
            // whose state then stays as it was.
            CLogDataLock lock(database_);
            if (!lock.Lock()) return false;
            vqxdb_table_t *t = vqxdb_table_find(database_, s->table_type, s->name.c_str());
            if (t == nullptr) continue;
            // A failed read of the newest time counts as 0, which leaves the decision below to the
            // record counts.
            if (vqxdb_table_get_time_max(database_, t, &time) != 0) time = 0;
            count = t->rec_count;
        }
        times.push_back({s, time});
        if (site_ == nullptr) continue;
        int32_t record_count;
        {
            std::lock_guard<std::mutex> guard(s->lock);
            record_count = s->record_count;
        }
        // Both tests are needed: records added inside the old range change the count but not the
        // newest time. With state 500, newest time 500 and equal counts nothing is asked.
        if (s->state >= time && count == record_count) continue;
        log_cache_request_t r;
        r.type = s->table_type;
        r.name = s->name;
        r.to = data_end;
        // With equal counts and state 500 against a newest time of 800, the request starts at 500.
        // A state of 0 gives no starting point, so that series is requested from data_start.
        if (count == record_count && s->state != 0) {
            r.from = s->state;
        } else {
            r.from = data_start;
            // Read again whole: the table changed behind what the series holds.
            std::lock_guard<std::mutex> guard(s->lock);
            s->loaded = 0;
            s->last_loaded = 0;
        }
        requests.push_back(r);
    }
    // The site shows no box: the chart's worker reports the failure once per run of them.
    if (!requests.empty() && LogDataUpdateCacheQuiet(site_, requests) == 0) {
        error = vqxw::load_string(vqxw::IDS_GRAPH_UPDATE_FAILED).toStdString();
        return false;
    }
    // The times are stored only once the request has succeeded, so after a failure the next call
    // finds the same difference and asks again. They were read before the request, so anything
    // newer that it brought in shows as a change next time.
    for (const newest &n : times) n.series->state = n.time;
    return true;
}

bool CLogDataGraphSource::DataTimes(int32_t lower, int32_t upper, int32_t &earliest, int32_t &latest)
{
    if (database_ == nullptr) return false;
    // The results go into locals first, so a failure at either step leaves the caller's two values
    // unchanged.
    int32_t e = 0, l = 0;
    if (GetEarliestDataTime(database_, lower, &e) != 0) return false;
    {
        CLogDataLock lock(database_);
        if (!lock.Lock()) return false;
        if (GetLatestDataTime(database_, upper, &l) != 0) return false;
    }
    earliest = e;
    latest = l;
    return true;
}

bool CLogDataGraphSource::SampleVariable(const std::string &name, vqxdb_info_t &info, uint8_t *cell)
{
    if (site_ == nullptr || !variable_value) return false;
    std::string text;
    uint8_t value[VQXDB_VALUE_SIZE] = {};
    if (!variable_value(name, text, value)) return false;
    // The info text is parsed only while info has no format yet; later samples reuse the parsed
    // one. The cell must have room for VQXDB_VALUE_SIZE bytes and is written only after the
    // owner's function has returned true.
    if (info.format[0] == 0) vqxdb_info_parse(&info, text.c_str());
    std::memcpy(cell, value, VQXDB_VALUE_SIZE);
    return true;
}

void CLogDataGraphSource::LoadInfoPack(const std::string &table, uint32_t id, uint32_t bg, int32_t now,
                                       graph_info_pack &pack)
{
    if (database_ == nullptr || table.empty()) return;
    if (site_ != nullptr) {
        log_cache_request_t packs;
        packs.type = VQXDB_TYPE_INFO_PACK;
        packs.name = table;
        packs.to = now + kGraphSourcePackCacheAhead;
        if (LogDataUpdateCache(site_, {packs}, true, false, nullptr, false) == 0) return;
    }
    {
        CLogDataLock lock(database_);
        if (!lock.Lock()) return;
        vqxdb_table_t *t = vqxdb_table_find(database_, VQXDB_TYPE_INFO_PACK, table.c_str());
        if (t == nullptr) return;
        log_record_list found;
        const int rc = ReadInfoPacks(site_, database_, t, id, 0, 0, nullptr, &found.list, nullptr);
        if (rc != 0) {
            CDocLogData::ShowDatabaseError(database_, rc, QString());
            return;
        }
        // The pack has to be unique: none or several for the id ends the call with pack.found not
        // set here.
        if (list_count(&found.list) != 1) return;
        const auto *r = static_cast<const uint8_t *>(list_node_data(&found.list, list_first(&found.list)));
        pack.found = true;
        pack.from = LogRecordGet32(r, kLogPackFrom);
        pack.to = LogRecordGet32(r, kLogPackTo);
        // A pack still open (end 0) reaches up to now.
        if (pack.to == 0) pack.to = now;
        if (!lock.Unlock()) return;
    }
    // The first lock's block has ended, so the site is asked without this method holding the
    // database lock. An open pack has its end replaced by now at this point, which bounds the
    // request.
    if (site_ != nullptr) {
        log_cache_request_t entries;
        entries.type = VQXDB_TYPE_PACK;
        entries.name = table;
        entries.from = pack.from;
        entries.to = pack.to;
        if (LogDataUpdateCache(site_, {entries}, true, false, nullptr, false) == 0) return;
    }
    CLogDataLock lock(database_);
    if (!lock.Lock()) return;
    vqxdb_table_t *t = vqxdb_table_find(database_, VQXDB_TYPE_PACK, table.c_str());
    if (t == nullptr) return;
    log_record_list entries, days;
    const int rc = ReadInfoPackEntity(site_, database_, t, id, nullptr, &entries.list, &days.list);
    if (rc != 0) {
        CDocLogData::ShowDatabaseError(database_, rc, QString());
        return;
    }
    // The integrity of the entries is judged as a whole: one altered day clears the flag on each
    // series added below.
    const bool altered = list_count(&days.list) != 0;
    for (list_node_t *n = list_first(&entries.list); n != nullptr; n = list_node_next(&entries.list, n)) {
        const auto *e = static_cast<const uint8_t *>(list_node_data(&entries.list, n));
        const std::string key = LogRecordText(e, kLogPackEntryKey, kLogPackEntryKeySize);
        const std::string value = LogRecordText(e, kLogPackEntryValue, kLogPackEntryValueSize);
        if (key == "config_id") pack.config = std::atoi(value.c_str()) != 0;
        // An entry is judged by its value and not by its key, so any value naming a history table
        // becomes a series. The config_id entry goes through the same test after its flag is
        // taken.
        if (!IsHistoryTableOfQuantity(database_, value.c_str(), -1)) continue;
        if (pack.series.FindSeries(value.c_str(), VQXDB_TYPE_DATA, false) != nullptr) continue;
        // The colour is chosen against the series already in the list, so it must be picked before
        // this one is added, one series at a time.
        const uint32_t colour = PickSeriesColour(false, {}, &pack.series, bg, colour_random);
        CGraphSeries *s = pack.series.AddSeries(site_, database_, value.c_str(), VQXDB_TYPE_DATA, false, -1, colour);
        if (s != nullptr && altered) s->integrity_ok = 0;
    }
    if (!lock.Unlock()) return;
    // Set only when the whole read has gone through. An earlier exit after the pack was found
    // leaves found and the range set, but not complete.
    pack.complete = true;
}
