// The graph pane's part of a view-profile record (kind 2, CProfileView::ProfileWnd): what the
// pane saves of its chart when a profile is captured, and how a saved record is given back to
// a new chart before its first load. Widget-free, so the profile reader's fuzz target and the
// tests drive it directly.
//
// The record's axis range keeps the axis' own scale (its view range, the decimals of its
// series' values); applying it recomputes the shown range in the display unit, as the chart
// shows it (CGraphModel::ConvertAxisRange).
//
// Threads: the user-interface thread (the chart's workers are not running yet).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/graph_model.h"
#include "controls/profile_view.h"
#include "logdata/logdata_host.h"

// Longest series or axis name a record keeps.
constexpr size_t kGraphStateNameMax = 80;

// Saves the chart into the record: kind 2, the site's name, flags, times and modes, header and
// footer, the info pack, one entry per series and per axis; keep 1. Without a site (a data
// file) keep stays 0: such a pane is never saved.
void GraphPaneSaveState(const CGraphModel &chart, bool has_site, const std::string &site_name,
                        CProfileView::ProfileWnd &record);

// Who may see what, for the saved series: a variable (true when the site has no such
// variable) and a table (true when it does not exist).
struct graph_state_rights_t {
    std::function<bool(const std::string &name)> variable;
    std::function<bool(int32_t type, const std::string &name)> table;
};

// Adds a saved series to the chart when the user may see it (the rights above); nullptr when
// not allowed or not added.
CGraphSeries *GraphStateAddSeries(CGraphModel &chart, CSite *site, vqxdb_t *database,
                                  const graph_state_rights_t &rights, const std::string &name,
                                  int32_t type, bool is_variable, int32_t position, uint32_t color);

// Gives a saved axis range to the chart's axes of that quantity, in the axis' own scale, and
// recomputes their shown range.
void GraphStateSetAxisRange(CGraphModel &chart, const std::string &quantity, int32_t auto_range,
                            int32_t view_min, int32_t view_max);

// Gives a saved record to the chart: flags, data range, fixed step and span, the header and
// footer when their saved text is not empty, window kind, time mode, relative time, view
// start and info pack; the time range by the mode; the series the user may see (added through
// the list with their colour and order); the saved axes' ranges. Answers the cache requests of
// the added table series over the data range.
std::vector<log_cache_request_t> GraphPaneApplyState(const CProfileView::ProfileWnd &record,
                                                     CGraphModel &chart, CSite *site,
                                                     vqxdb_t *database,
                                                     const graph_state_rights_t &rights);

// After the cache holds the requests: each table series' first word takes its table's newest
// time when that is positive and earlier than the data end, else the data end.
void GraphPaneSetNewestTimes(CGraphModel &chart, vqxdb_t *database);
