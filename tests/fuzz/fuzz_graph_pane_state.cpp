// The graph pane's saved states in the view profiles of "vqxc.cfg" (edited by hand or written by
// older clients): every window of kind 2 read as the shell reads it, given to a new chart over a
// small data file (a history table "temp" and a text table "temp"), saved again and given to a
// second chart. Whatever the text holds, the chart takes only table series of existing tables, each
// cache request names a table series over the chart's data range, a saved state keeps its cuts
// and reads back to the same series, axes and flags.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls/config_tree.h"
#include "controls/graph_model.h"
#include "controls/profile_view.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "fuzz.h"
#include "logdata/log_graph_state.h"

namespace {

// The data file of every run, made once in a folder of its own.
vqxdb_t *fuzz_graph_state_db()
{
    static vqxdb_t db;
    static bool made = false;
    if (made) return &db;
    made = true;
    char folder[] = "/tmp/fuzz-graph-state-XXXXXX";
    FUZZ_CHECK(mkdtemp(folder) != nullptr);
    const std::string location = std::string("fdb:") + folder + "/cache.fdb";
    vqxdb_global_init();
    vqxdb_init(&db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    FUZZ_CHECK(vqxdb_open(&db, location.c_str(), 0, &options, 0) == 0);
    FUZZ_CHECK(vqxdb_lock(&db, true) == 0);
    vqxdb_table_t *t = nullptr;
    FUZZ_CHECK(vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, "temp", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7") == 0);
    uint8_t record[9] = {};
    const int32_t time = 1700000000;
    const int16_t value = 215;
    std::memcpy(record, &time, 4);
    std::memcpy(record + 4, &value, 2);
    FUZZ_CHECK(vqxdb_table_append(&db, t, record) == 0);
    FUZZ_CHECK(vqxdb_table_open(&db, &t, VQXDB_TYPE_TEXT, "temp", nullptr) == 0);
    vqxdb_unlock(&db);
    return &db;
}

// A chart that loads nothing and uses a fixed "now".
struct fuzz_graph_state_chart : CGraphModel {
    fuzz_graph_state_chart() { now_source = [] { return 1700003600; }; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 32768) return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    CConfigTree source;
    if (cfg_parse_text(source.Tree(), input.c_str()) != 0) return 0;
    const cfg_node_t *view = cfg_find_node(source.Tree(), nullptr, "profiles/view");
    if (view == nullptr) return 0;
    vqxdb_t *db = fuzz_graph_state_db();
    const graph_state_rights_t everyone;

    cfg_iter_t it;
    cfg_node_children_begin(source.Tree(), view, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        CProfileView profile;
        if (!ProfileViewRead(source.Tree(), static_cast<const cfg_node_t *>(item), &profile)) continue;
        for (const CProfileView::ProfileWnd &record : profile.m_windows) {
            if (record.kind != CProfileView::kGraph) continue;
            fuzz_graph_state_chart chart;
            const std::vector<log_cache_request_t> requests = GraphPaneApplyState(record, chart, nullptr, db, everyone);
            // Only the two tables of the file, besides site variables.
            size_t tables = 0;
            for (const CGraphSeries *s : chart.m_series.Series())
                if (s->variable == 0) {
                    ++tables;
                    FUZZ_CHECK(s->name == "temp");
                }
            FUZZ_CHECK(tables <= 2);
            FUZZ_CHECK(requests.size() <= chart.m_series.Series().size());
            for (const log_cache_request_t &r : requests) {
                FUZZ_CHECK(r.name == "temp");
                FUZZ_CHECK(r.from == chart.m_dataStart && r.to == chart.m_dataEnd);
            }
            GraphPaneSetNewestTimes(chart, db);

            CProfileView::ProfileWnd saved;
            GraphPaneSaveState(chart, true, record.site, saved);
            FUZZ_CHECK(saved.keep == 1 && saved.kind == CProfileView::kGraph);
            FUZZ_CHECK(saved.series.size() == chart.m_series.Series().size());
            for (const CProfileView::Series &s : saved.series) FUZZ_CHECK(s.name.size() <= kGraphStateNameMax);
            for (const CProfileView::Axis &a : saved.axes) FUZZ_CHECK(a.name.size() <= kGraphStateNameMax);
            FUZZ_CHECK(saved.header.fontName.size() <= 31 && saved.footer.fontName.size() <= 31);

            fuzz_graph_state_chart again;
            GraphPaneApplyState(saved, again, nullptr, db, everyone);
            CProfileView::ProfileWnd twice;
            GraphPaneSaveState(again, true, record.site, twice);
            FUZZ_CHECK(twice.series == saved.series);
            FUZZ_CHECK(twice.axes == saved.axes);
            FUZZ_CHECK(twice.header == saved.header && twice.footer == saved.footer);
            FUZZ_CHECK(twice.showInfo == saved.showInfo && twice.timeMin == saved.timeMin &&
                       twice.timeMax == saved.timeMax && twice.timeMode == saved.timeMode);
            // Without a site nothing is saved.
            CProfileView::ProfileWnd none;
            GraphPaneSaveState(chart, false, record.site, none);
            FUZZ_CHECK(none.keep == 0);
        }
    }
    return 0;
}
