// What the screens' tests share: a control's record of a kind at a place, and a chart's data in
// memory (one green history of 50.0 of 0-100 over six hours).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "controls/graph_ctrl.h"
#include "controls/tests/graph_test_series.h"
#include "screens/screen_model.h"

// A record of the kind with its defaults, the id and the rectangle.
inline CCollectiveControlType screen_test_record(const char *type, int id, int left, int top, int right, int bottom)
{
    CCollectiveControlType r;
    r.control_type = type;
    r.SetDefaults();
    r.control_id = id;
    r.left = left, r.top = top, r.right = right, r.bottom = bottom;
    return r;
}

// The chart reads no source: its options come from opts (which outlives the chart's use) and
// it holds one history of "hala/T1" in green, 500 every five minutes from t0 over six hours,
// shown over those hours at 0-1000.
inline void screen_test_green_history(CGraphCtrl &chart, graph_options &opts)
{
    chart.m_source = nullptr;
    chart.options_source = [&opts] { return opts; };
    const int32_t t0 = 1780272000;
    std::vector<std::pair<int32_t, int32_t>> samples;
    for (int32_t t = 0; t <= 6 * 3600; t += 300) samples.push_back({t0 + t, 500});
    graph_test::add_history(chart, "hala/T1", samples, 0x00C800); // COLORREF: green 200
    graph_test::set_range(chart, t0, t0 + 6 * 3600, 0, 1000);
    chart.Invalidate();
}
