// The graph control's data from a site's cache or a data file (graph_source.h).
#include "logdata/graph_source.h"

#include <cstring>
#include <vector>

#include "controls/controls_string_ids.h"
#include "db/tablelist.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"
#include "logdata/series_list.h"
#include "ui/strings.h"

namespace {

bool graph_source_table_series(const CGraphSeries *s)
{
    return s->variable == 0 && (s->table_type == VQXDB_TYPE_DATA || s->table_type == VQXDB_TYPE_ALARM_PERIOD ||
                                s->table_type == VQXDB_TYPE_TEXT);
}

} // namespace

bool CLogDataGraphSource::LoadSeries(CGraphSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn progress,
                                     void *context)
{
    return LoadSeriesData(site_, database_, &list, from, to, progress, context) != 0;
}

bool CLogDataGraphSource::UpdateCache(CGraphSeriesList &list, int32_t data_start, int32_t data_end,
                                      std::string &error)
{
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
            CLogDataLock lock(database_);
            if (!lock.Lock()) return false;
            vqxdb_table_t *t = vqxdb_table_find(database_, s->table_type, s->name.c_str());
            if (t == nullptr) continue;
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
        if (s->state >= time && count == record_count) continue;
        log_cache_request_t r;
        r.type = s->table_type;
        r.name = s->name;
        r.to = data_end;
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
    for (const newest &n : times) n.series->state = n.time;
    return true;
}

bool CLogDataGraphSource::DataTimes(int32_t lower, int32_t upper, int32_t &earliest, int32_t &latest)
{
    if (database_ == nullptr) return false;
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
    if (info.format[0] == 0) vqxdb_info_parse(&info, text.c_str());
    std::memcpy(cell, value, VQXDB_VALUE_SIZE);
    return true;
}
