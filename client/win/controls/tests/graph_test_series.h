// Series for the graph control's tests and benchmark: history, alarm-period and text series
// built in memory (records as the tables hold them) and put into a chart's list with their axes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "controls/graph_model.h"

namespace graph_test {

inline constexpr const char *kTempInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
inline constexpr const char *kTempMinInfo = "x3.1|°C|888.8|6|5|f830|157c|7fff|7fff|7";

// Fixed options (the defaults unless changed) and a fixed clock for a chart.
inline graph_options options() { return graph_options{}; }

inline void append_record(list_t *list, const void *bytes, size_t size)
{
    void *r = std::malloc(size);
    std::memcpy(r, bytes, size);
    list_append(list, r);
}

inline CGraphSeries *add_series(CGraphModel &m, const std::string &name, int type, const char *info,
                                uint32_t colour)
{
    auto *s = new CGraphSeries;
    s->name = name;
    s->table_type = type;
    s->display_name = QString::fromStdString(name);
    s->owner_data = colour;
    s->order = static_cast<int32_t>(m.m_series.Series().size());
    if (info != nullptr) vqxdb_info_parse(&s->info, info);
    s->data = new list_t;
    list_init(s->data, true);
    m.m_series.InsertByOrder(s);
    if (type != VQXDB_TYPE_TEXT) m.m_series.AssignAxis(s);
    return s;
}

// History samples (time, value in tenths; invalid marks 0x7fff).
inline CGraphSeries *add_history(CGraphModel &m, const std::string &name,
                                 const std::vector<std::pair<int32_t, int32_t>> &samples,
                                 uint32_t colour = 0x0000FF, const char *info = kTempInfo)
{
    CGraphSeries *s = add_series(m, name, VQXDB_TYPE_DATA, info, colour);
    for (const auto &[t, v] : samples) {
        uint8_t rec[4 + VQXDB_VALUE_SIZE] = {};
        std::memcpy(rec, &t, 4);
        vqxdb_value_set_int(v, &s->info, rec + 4);
        append_record(s->data, rec, sizeof rec);
    }
    return s;
}

struct period {
    int32_t start, end;
    uint8_t open, condition;
    int32_t threshold;
    const char *variable;
};

inline CGraphSeries *add_periods(CGraphModel &m, const std::string &name, const std::vector<period> &periods,
                                 uint32_t colour = 0x00FFFF)
{
    CGraphSeries *s = add_series(m, name, VQXDB_TYPE_ALARM_PERIOD, kTempInfo, colour);
    for (const period &p : periods) {
        uint8_t rec[15 + 80] = {};
        std::memcpy(rec, &p.start, 4);
        std::memcpy(rec + 4, &p.end, 4);
        rec[8] = p.open;
        rec[9] = p.condition;
        vqxdb_value_set_int(p.threshold, &s->info, rec + 10);
        std::strncpy(reinterpret_cast<char *>(rec + 15), p.variable, 79);
        append_record(s->data, rec, sizeof rec);
    }
    return s;
}

inline CGraphSeries *add_texts(CGraphModel &m, const std::string &name,
                               const std::vector<std::pair<int32_t, std::string>> &texts,
                               uint32_t colour = 0x00FF00)
{
    CGraphSeries *s = add_series(m, name, VQXDB_TYPE_TEXT, nullptr, colour);
    for (const auto &[t, text] : texts) {
        uint8_t rec[4 + 256] = {};
        std::memcpy(rec, &t, 4);
        std::strncpy(reinterpret_cast<char *>(rec + 4), text.c_str(), 255);
        append_record(s->data, rec, sizeof rec);
    }
    return s;
}

// The chart over [start, end] with an axis range of the first axis (tenths).
inline void set_range(CGraphModel &m, int32_t start, int32_t end, int32_t vmin = 0, int32_t vmax = 1000)
{
    m.m_timeMode = 1;
    m.m_dataStart = start;
    m.m_dataEnd = end;
    m.m_viewStart = start;
    for (CGraphAxis *a : m.m_series.Axes()) {
        a->view_min = vmin;
        a->view_max = vmax;
        a->auto_range = 0;
    }
}

// A time zone for the life of the object.
class time_zone {
public:
    explicit time_zone(const char *tz)
    {
        if (const char *old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~time_zone()
    {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    time_zone(const time_zone &) = delete;
    time_zone &operator=(const time_zone &) = delete;

private:
    std::string old_;
    bool had_ = false;
};

} // namespace graph_test
