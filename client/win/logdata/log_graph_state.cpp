// The graph pane's saved state (log_graph_state.h).
#include "logdata/log_graph_state.h"

#include <algorithm>
#include <cstring>

#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/series_list.h"

namespace {

// The limit counts bytes, as std::string does; a name of exactly max bytes is kept whole.
std::string graph_state_cut(const std::string &name, size_t max)
{
    return name.size() > max ? name.substr(0, max) : name;
}

CProfileView::Font graph_state_font(const graph_title &t)
{
    CProfileView::Font f;
    f.text = t.text;
    f.printOnly = t.print_only;
    f.height = t.font.height;
    f.fontName = graph_state_cut(t.font.face, 31);
    f.italic = t.font.italic;
    f.weight = t.font.weight;
    return f;
}

// An empty saved text means that no title was saved: the chart keeps its own text and font
// together, and the saved font is not applied either.
void graph_state_title(const CProfileView::Font &f, graph_title &t)
{
    if (f.text.empty()) return;
    t.text = f.text;
    t.print_only = f.printOnly;
    t.font.height = f.height;
    std::memset(t.font.face, 0, sizeof t.font.face);
    // Copies at most the array's size less one into the zeroed array, so the face always ends with
    // a zero.
    std::strncpy(t.font.face, f.fontName.c_str(), sizeof t.font.face - 1);
    t.font.weight = f.weight;
    t.font.italic = static_cast<uint8_t>(f.italic);
}

// Selects the series that are read from a table of one of these three types. GraphPaneApplyState
// asks the cache for them alone, and GraphPaneSetNewestTimes looks up newest times for the same
// set, so both must use this test.
bool graph_state_table_series(const CGraphSeries *s)
{
    return s->variable == 0 && (s->table_type == VQXDB_TYPE_DATA || s->table_type == VQXDB_TYPE_ALARM_PERIOD ||
                                s->table_type == VQXDB_TYPE_TEXT);
}

} // namespace

void GraphPaneSaveState(const CGraphModel &chart, bool has_site, const std::string &site_name,
                        CProfileView::ProfileWnd &r)
{
    // Cleared first and set to 1 only as the last step, so the early return leaves a record marked
    // as not to be kept. The other fields of the record are then untouched.
    r.keep = 0;
    if (!has_site) return;
    r.kind = CProfileView::kGraph;
    r.site = site_name;
    r.showInfo = chart.m_infoLine;
    r.showLegend = chart.m_legend;
    r.showDesc = chart.m_headerFooter;
    r.showMinMax = chart.m_minMax;
    r.showSeconds = chart.m_relativeTime;
    r.timeMode = chart.m_timeMode;
    r.timeSpan = chart.m_windowKind;
    // The signed times are stored as unsigned words and cast back in GraphPaneApplyState, so the
    // bits survive the round trip: -1 is stored as 4294967295 and comes back as -1.
    r.timeMin = static_cast<uint32_t>(chart.m_dataStart);
    r.timeMax = static_cast<uint32_t>(chart.m_dataEnd);
    r.timeStep = static_cast<uint32_t>(chart.m_fixedStep);
    r.timeWindow = static_cast<uint32_t>(chart.m_fixedSpan);
    r.timeScrollPos = static_cast<uint32_t>(chart.m_viewStart);
    // The record may have been filled before; without the clear its old rows would stay in front
    // of the new ones.
    r.series.clear();
    for (const CGraphSeries *s : chart.m_series.Series()) {
        CProfileView::Series e;
        e.name = graph_state_cut(s->name, kGraphStateNameMax);
        e.type = s->table_type;
        e.isVariable = s->variable;
        e.color = s->owner_data;
        e.position = s->order;
        r.series.push_back(std::move(e));
    }
    r.axes.clear();
    for (const CGraphAxis *a : chart.m_series.Axes()) {
        CProfileView::Axis e;
        e.name = graph_state_cut(a->quantity_name, kGraphStateNameMax);
        e.autoRange = a->auto_range;
        e.minimum = a->view_min;
        e.maximum = a->view_max;
        r.axes.push_back(std::move(e));
    }
    r.header = graph_state_font(chart.m_header);
    r.footer = graph_state_font(chart.m_footer);
    r.infoPackTableName = chart.m_packTable;
    r.infoPackId = static_cast<uint32_t>(chart.m_packId);
    r.keep = 1;
}

CGraphSeries *GraphStateAddSeries(CGraphModel &chart, CSite *site, vqxdb_t *database,
                                  const graph_state_rights_t &rights, const std::string &name, int32_t type,
                                  bool is_variable, int32_t position, uint32_t color)
{
    // Only the right that fits the kind of series is asked. An empty function counts as
    // permission, so a caller that has no rules can leave both unset.
    if (is_variable) {
        if (rights.variable && !rights.variable(name)) return nullptr;
    } else if (rights.table && !rights.table(type, name)) {
        return nullptr;
    }
    return chart.m_series.AddSeries(site, database, name.c_str(), type, is_variable, position, color);
}

void GraphStateSetAxisRange(CGraphModel &chart, const std::string &quantity, int32_t auto_range, int32_t view_min,
                            int32_t view_max)
{
    // The loop does not stop at the first match: every axis with this quantity name gets the
    // range. ConvertAxisRange comes last because it works from the fields set just before it.
    for (CGraphAxis *a : chart.m_series.Axes()) {
        if (a->quantity_name != quantity) continue;
        a->auto_range = auto_range;
        a->view_min = view_min;
        a->view_max = view_max;
        CGraphModel::ConvertAxisRange(a);
    }
}

std::vector<log_cache_request_t> GraphPaneApplyState(const CProfileView::ProfileWnd &r, CGraphModel &chart,
                                                     CSite *site, vqxdb_t *database,
                                                     const graph_state_rights_t &rights)
{
    chart.m_infoLine = r.showInfo;
    chart.m_legend = r.showLegend;
    chart.m_headerFooter = r.showDesc;
    chart.m_minMax = r.showMinMax;
    chart.m_dataStart = static_cast<int32_t>(r.timeMin);
    chart.m_dataEnd = static_cast<int32_t>(r.timeMax);
    chart.m_fixedStep = static_cast<int32_t>(r.timeStep);
    chart.m_fixedSpan = static_cast<int32_t>(r.timeWindow);
    graph_state_title(r.header, chart.m_header);
    graph_state_title(r.footer, chart.m_footer);
    chart.m_windowKind = r.timeSpan;
    chart.m_timeMode = r.timeMode;
    chart.m_relativeTime = r.showSeconds;
    chart.m_viewStart = static_cast<int32_t>(r.timeScrollPos);
    chart.m_packTable = r.infoPackTableName;
    chart.m_packId = static_cast<int32_t>(r.infoPackId);
    // Runs once the window kind, time mode, data range, and fixed step and span are in place, and
    // before the requests below read the data range from the chart.
    chart.UpdateTimeRange();

    std::vector<log_cache_request_t> requests;
    for (const CProfileView::Series &e : r.series) {
        // Cut again here, since a record need not come from GraphPaneSaveState. The series and its
        // cache request must carry the same name.
        const std::string name = graph_state_cut(e.name, kGraphStateNameMax);
        CGraphSeries *s = GraphStateAddSeries(chart, site, database, rights, name, e.type, e.isVariable != 0,
                                              e.position, e.color);
        // A series that was refused or not added leaves no request, and a variable stays in the
        // chart without one.
        if (s == nullptr || !graph_state_table_series(s)) continue;
        log_cache_request_t q;
        q.type = e.type;
        q.name = name;
        q.from = chart.m_dataStart;
        q.to = chart.m_dataEnd;
        requests.push_back(std::move(q));
    }
    // GraphStateSetAxisRange changes only axes already in the chart's list, so the series go
    // first. A saved axis whose quantity is not in the list has no effect.
    for (const CProfileView::Axis &e : r.axes)
        GraphStateSetAxisRange(chart, e.name, e.autoRange, e.minimum, e.maximum);
    return requests;
}

void GraphPaneSetNewestTimes(CGraphModel &chart, vqxdb_t *database)
{
    for (CGraphSeries *s : chart.m_series.Series()) {
        if (!graph_state_table_series(s)) continue;
        // Zero stands for not found. A missing database, a failed lock, a missing table or a
        // failed read all end with it and so with the data end below.
        int32_t newest = 0;
        if (database != nullptr) {
            // The lock covers both the search and the read, because the table pointer is used
            // between them.
            CLogDataLock lock(database);
            if (lock.Lock())
                if (vqxdb_table_t *t = vqxdb_table_find(database, s->table_type, s->name.c_str()))
                    if (vqxdb_table_get_time_max(database, t, &newest) != 0) newest = 0;
        }
        // With a data end of 1000, a newest time of 900 is taken as it is, while 0, 1000 or 1200
        // give 1000.
        s->state = newest > 0 && newest < chart.m_dataEnd ? newest : chart.m_dataEnd;
    }
}
