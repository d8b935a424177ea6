// The graph pane over a site's cache (a fake site of the logged-data host whose cache is a data
// file) and over a data file: opened by the document's opener through the settings step, its
// frame's tool bar, status line and title, the tool-bar commands and their states, the
// messages of the frame and the shell, the saved view state of kind 2 and its restore, and a
// printout to PDF. Under xvfb-run the pane is drawn and its picture checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPdfWriter>
#include <QProcess>
#include <QToolBar>

#include <atomic>
#include <set>
#include <string>

#include "controls/child_frame.h"
#include "controls/tool_bar_button_set.h"
#include "db/infostr.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/log_graph_state.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_graph.h"
#include "logdata_test_files.h"
#include "pane_site_host.h"
#include "picture_support.h"
#include "ui/command.h"
#include "ui/command_ids.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

constexpr int kGraphPaneSiteId = 7;
CSite *graph_pane_site() { return reinterpret_cast<CSite *>(static_cast<intptr_t>(kGraphPaneSiteId)); }

// The fake site "Hala" (id 7) whose cache is the test's data file; its answers are recorded.
struct graph_pane_site_host : pane_site_host {
    bool connected = true;
    std::vector<int32_t> comments;
    std::vector<std::string> modified; // "table|time|text"
    std::atomic<int> quiet_updates{0}; // asked by the chart's worker
    std::atomic<int> quiet_answer{1};

    graph_pane_site_host()
    {
        logdata_host_t h =
            Hooks(kGraphPaneSiteId, graph_pane_site(), QStringLiteral("Hala główna"), QStringLiteral("Hala"));
        h.connected = [this](CSite *) { return connected; };
        h.add_comment = [this](CSite *, int32_t time) {
            comments.push_back(time);
            return true;
        };
        h.modify_comment = [this](CSite *, const std::string &table, int32_t time, const std::string &text) {
            modified.push_back(table + "|" + std::to_string(time) + "|" + text);
            return true;
        };
        h.update_cache_quiet = [this](CSite *, const std::vector<log_cache_request_t> &) {
            ++quiet_updates;
            return quiet_answer.load();
        };
        LogDataSetHost(std::move(h));
    }
    ~graph_pane_site_host() { LogDataSetHost({}); }
};

// The application's side: a pool of dynamic ids and the record of a profile being applied.
struct graph_pane_app_host {
    std::set<unsigned> used;
    const CProfileView::ProfileWnd *applying = nullptr;
    QWidget *current = nullptr;
    int customized = 0;

    graph_pane_app_host()
    {
        logdata_pane_host_t h;
        h.alloc_command_id = [this]() -> unsigned {
            for (unsigned id = vqxw::ID_DYNAMIC_FIRST; id <= vqxw::ID_DYNAMIC_LAST; ++id)
                if (used.insert(id).second) return id;
            return 0;
        };
        h.release_command_id = [this](unsigned id) { used.erase(id); };
        h.applying_record = [this] { return applying; };
        h.set_current_view = [this](QWidget *view) { current = view; };
        h.customize = [this](QWidget *, const customize_item_t *, int) {
            ++customized;
            return true;
        };
        LogDataSetPaneHost(std::move(h));
    }
    ~graph_pane_app_host() { LogDataSetPaneHost({}); }
};

// The settings step of the tests: the request's series (history tables) in red, blue ..., the
// whole range of the data.
bool graph_pane_test_settings(CDocLogData &doc, const log_pane_request_t &request, CGraphModel &chart)
{
    const uint32_t colours[] = {0x0000FF, 0xFF0000, 0x00FF00};
    int order = 0;
    for (const std::string &name : request.series)
        if (chart.m_series.AddSeries(doc.GetSite(), doc.GetDatabase(), name.c_str(), VQXDB_TYPE_DATA, false, order,
                                     colours[order % 3]) != nullptr)
            ++order;
    chart.m_timeMode = 0;
    chart.UpdateTimeRange();
    chart.m_header.text = "Hala produkcyjna";
    chart.options_source = [] {
        graph_options o;
        o.bk_color = 0x00402010;
        return o;
    };
    chart.now_source = [] { return kT0 + 7200; };
    chart.user_source = [] { return std::string("operator"); };
    return true;
}

class GraphPane : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"graph-pane-"};
    std::string file = (dir.path() / "cache.fdb").string();
    vqxdb_t cache{};
    QMdiArea area;
    vqxw::doc_template_registry docs;
    graph_pane_site_host site;
    graph_pane_app_host app;
    vqxw::message_box_script boxes;

    void SetUp() override
    {
        std::vector<sample> samples;
        for (int i = 0; i < 120; ++i) samples.push_back({kT0 + i * 60, int16_t(200 + (i % 10))});
        ASSERT_TRUE(make_file(file, samples, {}, {{kT0 + 600, 0}}));
        ASSERT_TRUE(open_file(&cache, file));
        site.cache = &cache;
        site.docs = &docs;
        area.resize(900, 700);
        LogDataSetMdiArea([this] { return &area; });
        const auto row = [](unsigned id, const char *doc, const char *view) {
            vqxw::doc_template t;
            t.resource_id = id;
            t.document_class = doc;
            t.view_class = view;
            return t;
        };
        docs.add(row(212, CDocLogDataCache::kClassName, CViewLogData::kViewClass));
        docs.add(row(153, CDocLogDataCache::kClassName, CViewLogDataGraph::kViewClass));
        LogDataSetBrowserTemplates(docs);
        LogDataSetGraphTemplates(docs);
        LogDataSetPaneOpener(CViewLogDataGraph::kViewClass, LogDataOpenGraphPane);
        LogDataSetPaneReady(CViewLogDataGraph::kViewClass, [] { return logdata_graph_settings_dialog.available(); });
        logdata_graph_settings_dialog.set(
            [](QWidget *, CDocLogData &doc, const log_pane_request_t &request, CGraphModel &chart) {
                return graph_pane_test_settings(doc, request, chart);
            });
    }
    void TearDown() override
    {
        docs.close_all_documents(false);
        logdata_graph_settings_dialog.clear();
        LogDataSetPaneOpener(CViewLogDataGraph::kViewClass, nullptr);
        LogDataSetPaneReady(CViewLogDataGraph::kViewClass, nullptr);
        LogDataSetMdiArea(nullptr);
        vqxdb_close(&cache);
    }

    CDocLogData *open_cache()
    {
        vqxw::document *doc = docs.open_document(docs.templates()[0].get(), QStringLiteral("%1:").arg(kGraphPaneSiteId));
        return dynamic_cast<CDocLogData *>(doc);
    }
    // The graph pane the document's opener made (the last view of the document).
    CViewLogDataGraph *open_graph(CDocLogData &doc, const char *series = "temp")
    {
        const char *names[] = {series, nullptr};
        if (!doc.OpenGraph(names, -1)) return nullptr;
        return qobject_cast<CViewLogDataGraph *>(doc.views().back());
    }
    static CChildFrame *frame_of(CViewLogDataGraph &pane)
    {
        for (QWidget *p = pane.parentWidget(); p != nullptr; p = p->parentWidget())
            if (auto *f = qobject_cast<CChildFrame *>(p)) return f;
        return nullptr;
    }
    // The command id of a tool-bar row by its action number (0 when it is not shown).
    static unsigned action_id(CViewLogDataGraph &pane, int32_t action)
    {
        for (unsigned id = vqxw::ID_DYNAMIC_FIRST; id <= vqxw::ID_DYNAMIC_LAST; ++id) {
            customize_item_t row{};
            if (pane.Buttons().Lookup(id, &row) && row.id == action) return id;
        }
        return 0;
    }
};

} // namespace

// Without the settings step the graph cannot be opened (the browser's "Wykres" disabled); with
// it the document's opener makes the pane in its frame: tool bar, status line, title 1144, the
// chart loaded with the chosen series; a step that is cancelled opens nothing.
TEST_F(GraphPane, OpensThroughTheSettingsStep)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    auto *browser = qobject_cast<CViewLogData *>(doc->views().front());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->CommandEnabled(CViewLogData::kCmdGraph));
    logdata_graph_settings_dialog.clear();
    EXPECT_FALSE(CDocLogData::CanOpenPane(CViewLogDataGraph::kViewClass));
    EXPECT_FALSE(browser->CommandEnabled(CViewLogData::kCmdGraph));
    EXPECT_EQ(open_graph(*doc), nullptr);

    int asked = 0;
    logdata_graph_settings_dialog.set([&](QWidget *, CDocLogData &, const log_pane_request_t &r, CGraphModel &) {
        ++asked;
        EXPECT_EQ(r.series, std::vector<std::string>{"temp"});
        return false;
    });
    EXPECT_EQ(open_graph(*doc), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc->views().size(), 1u);

    logdata_graph_settings_dialog.set([](QWidget *, CDocLogData &d, const log_pane_request_t &r, CGraphModel &c) {
        return graph_pane_test_settings(d, r, c);
    });
    const QString browser_title = doc->title();
    CViewLogDataGraph *pane = open_graph(*doc);
    ASSERT_NE(pane, nullptr);
    CChildFrame *frame = frame_of(*pane);
    ASSERT_NE(frame, nullptr);
    const QString title = vqxw::format_string(vqxw::IDS_LOG_GRAPH_TITLE, browser_title);
    EXPECT_TRUE(title.endsWith(QString::fromUtf8(" - wykres z historii pomiarów")));
    EXPECT_EQ(frame->windowTitle(), title);
    EXPECT_EQ(doc->title(), title);
    EXPECT_NE(frame->StatusBar(), nullptr);
    ASSERT_NE(pane->Buttons().ToolBar(), nullptr);
    EXPECT_FALSE(pane->Buttons().ToolBar()->actions().isEmpty());
    EXPECT_EQ(app.current, pane);
    CGraphCtrl &chart = pane->Chart();
    EXPECT_EQ(chart.m_shortMenu, 1);
    ASSERT_EQ(chart.m_series.Series().size(), 1u);
    CGraphSeries *s = chart.m_series.Series().front();
    EXPECT_EQ(s->owner_data, 0x0000FFu);
    EXPECT_EQ(chart.m_dataStart, kT0);
    EXPECT_EQ(chart.m_dataEnd, kT0 + 119 * 60);
    {
        std::lock_guard<std::mutex> guard(s->lock);
        EXPECT_EQ(s->record_count, 120);
    }
    // The chart fills the pane.
    area.show();
    frame_of(*pane)->resize(640, 420);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return chart.geometry() == pane->rect() && pane->width() < 640;
    }));
}

// The tool bar's commands through the frame: the toggles and their check marks, the zoom
// tools, a time mode, the comment at the current time (only while the site is connected), the
// choice of buttons rebuilding the bar, and the settings button disabled while its dialog is
// not there.
TEST_F(GraphPane, ToolBarCommandsAndTheirStates)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    CViewLogDataGraph *pane = open_graph(*doc);
    ASSERT_NE(pane, nullptr);
    vqxw::command_target &target = frame_of(*pane)->Commands();
    CGraphCtrl &chart = pane->Chart();

    struct toggle_case {
        int32_t action;
        int32_t CGraphModel::*flag;
    };
    const toggle_case toggles[] = {{GRAPH_TB_INFO, &CGraphModel::m_infoLine},
                                   {GRAPH_TB_LEGEND, &CGraphModel::m_legend},
                                   {GRAPH_TB_DESCRIPTION, &CGraphModel::m_headerFooter},
                                   {GRAPH_TB_MIN_MAX, &CGraphModel::m_minMax}};
    for (const toggle_case &t : toggles) {
        const unsigned id = action_id(*pane, t.action);
        ASSERT_NE(id, 0u) << t.action;
        const int before = chart.*t.flag;
        EXPECT_EQ(target.query_command(id).check(), std::optional<int>(before != 0)) << t.action;
        EXPECT_TRUE(target.run_command(id));
        EXPECT_EQ(chart.*t.flag, !before) << t.action;
        EXPECT_EQ(target.query_command(id).check(), std::optional<int>(before == 0)) << t.action;
    }
    // The zoom tools exclude each other.
    const unsigned zoom_in = action_id(*pane, GRAPH_TB_ZOOM_IN), zoom_out = action_id(*pane, GRAPH_TB_ZOOM_OUT);
    ASSERT_NE(zoom_in, 0u);
    ASSERT_NE(zoom_out, 0u);
    EXPECT_TRUE(target.run_command(zoom_in));
    EXPECT_EQ(chart.m_tool, 1);
    EXPECT_EQ(target.query_command(zoom_in).check(), std::optional<int>(1));
    EXPECT_TRUE(target.run_command(zoom_out));
    EXPECT_EQ(chart.m_tool, 2);
    EXPECT_EQ(target.query_command(zoom_in).check(), std::optional<int>(0));
    EXPECT_EQ(target.query_command(zoom_out).check(), std::optional<int>(1));

    // A range preset: the "last hour" button (index 11, time mode 4).
    if (const unsigned hour = action_id(*pane, GRAPH_TB_RANGE_FIRST + 1); hour != 0) {
        EXPECT_TRUE(target.run_command(hour));
        EXPECT_EQ(chart.m_timeMode, 4);
    }

    // A comment at the current time, while connected.
    const unsigned comment = action_id(*pane, GRAPH_TB_COMMENT);
    ASSERT_NE(comment, 0u);
    EXPECT_EQ(target.query_command(comment).enabled(), std::optional<bool>(true));
    EXPECT_TRUE(target.run_command(comment));
    EXPECT_EQ(site.comments, std::vector<int32_t>{0});
    EXPECT_EQ(chart.m_reloadRequested.load(), 1);
    // "Modyfikuj" of a comment under the click changes that comment through the site.
    chart.m_reloadRequested = 0;
    CGraphComment stored;
    stored.time = 1700000000;
    stored.text = "otwarte drzwi";
    stored.table = "Hala/komentarz";
    chart.m_commentMenu[ID_GRAPH_COMMENT_FIRST] = stored;
    EXPECT_TRUE(chart.OnCommand(ID_GRAPH_COMMENT_FIRST));
    EXPECT_EQ(site.modified, std::vector<std::string>{"Hala/komentarz|1700000000|otwarte drzwi"});
    EXPECT_EQ(chart.m_reloadRequested.load(), 1);
    site.connected = false;
    EXPECT_EQ(target.query_command(comment).enabled(), std::optional<bool>(false));
    EXPECT_TRUE(target.run_command(comment));
    EXPECT_EQ(site.comments.size(), 1u);

    // "Ustawienia" waits for its dialog.
    const unsigned settings = action_id(*pane, GRAPH_TB_SETTINGS);
    ASSERT_NE(settings, 0u);
    const auto registered = logdata_graph_config_dialog.get();
    logdata_graph_config_dialog.clear();
    EXPECT_EQ(target.query_command(settings).enabled(), std::optional<bool>(false));
    int configured = 0;
    logdata_graph_config_dialog.set([&](QWidget *, CGraphModel &c) {
        EXPECT_EQ(&c, static_cast<CGraphModel *>(&chart));
        ++configured;
        return true;
    });
    EXPECT_EQ(target.query_command(settings).enabled(), std::optional<bool>(true));
    EXPECT_TRUE(target.run_command(settings));
    EXPECT_EQ(configured, 1);
    logdata_graph_config_dialog.set(registered);

    // The choice of buttons: the bar is built again with new ids.
    const unsigned self = action_id(*pane, CUSTOMIZE_SELF);
    ASSERT_NE(self, 0u);
    EXPECT_TRUE(target.run_command(self));
    EXPECT_EQ(app.customized, 1);
    EXPECT_NE(action_id(*pane, GRAPH_TB_INFO), 0u);
    // An id outside the set goes on to the main frame (nobody here).
    EXPECT_FALSE(pane->OnToolCommand(vqxw::ID_DYNAMIC_LAST));
}

// The messages: 1026 asks the chart for a reload, 1039 puts the status text into the frame
// and lets it close, 1031 saves a pane of a site and never one of a data file.
TEST_F(GraphPane, MessagesAndTheSavedState)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    CViewLogDataGraph *pane = open_graph(*doc);
    ASSERT_NE(pane, nullptr);
    CGraphCtrl &chart = pane->Chart();
    chart.m_reloadRequested = 0;
    EXPECT_EQ(vqxw::send_message(pane, vqxw::WM_PROGRESS_UPDATE), 0);
    EXPECT_EQ(chart.m_reloadRequested.load(), 1);
    frame_of(*pane)->SetStatusText(QStringLiteral("x"));
    EXPECT_EQ(vqxw::send_message(pane, vqxw::WM_QUERY_CLOSE_VIEW), 0);
    EXPECT_EQ(frame_of(*pane)->StatusText(), QString());
    EXPECT_EQ(vqxw::send_message(pane, vqxw::WM_RENEW_DB_CALLBACK), 0);
    EXPECT_TRUE(boxes.boxes().empty());

    chart.m_series.Axes().front()->auto_range = 0;
    chart.m_series.Axes().front()->view_min = 150;
    chart.m_series.Axes().front()->view_max = 250;
    CProfileView::ProfileWnd record;
    EXPECT_EQ(vqxw::send_message(pane, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record)), 0);
    EXPECT_EQ(record.keep, 1);
    EXPECT_EQ(record.kind, CProfileView::kGraph);
    EXPECT_EQ(record.site, "Hala");
    EXPECT_EQ(record.timeMin, static_cast<uint32_t>(kT0));
    EXPECT_EQ(record.header.text, "Hala produkcyjna");
    ASSERT_EQ(record.series.size(), 1u);
    EXPECT_EQ(record.series[0], (CProfileView::Series{"temp", VQXDB_TYPE_DATA, 0, 0x0000FF, 0}));
    ASSERT_EQ(record.axes.size(), 1u);
    EXPECT_EQ(record.axes[0].autoRange, 0);
    EXPECT_EQ(record.axes[0].minimum, 150);
    EXPECT_EQ(record.axes[0].maximum, 250);

    // A data file's pane: its comment button disabled, never saved.
    const std::string other = (dir.path() / "other.fdb").string();
    ASSERT_TRUE(make_file(other, {{kT0, 200}}, {}, {}));
    CDocLogDataFDB file_doc;
    ASSERT_TRUE(file_doc.on_open_document(QString::fromStdString(other)));
    CViewLogDataGraph file_pane(file_doc);
    EXPECT_FALSE(file_pane.ActionEnabled(GRAPH_TB_COMMENT));
    CProfileView::ProfileWnd none;
    file_pane.SaveState(none);
    EXPECT_EQ(none.keep, 0);
}

// A saved state given back when a profile opens the pane (the site's window list): flags,
// range, header (an empty saved header keeps the opener's), the series the user may see with
// their colours, the axis range in the axis' scale with the shown range in the display unit,
// the cache requests of the series and their newest times; a failed cache fill leaves the chart
// empty until the next reload.
TEST_F(GraphPane, RestoresASavedState)
{
    ASSERT_TRUE(append(&cache, VQXDB_TYPE_DATA, "wilg", "x3.1|%|888.8|7|4|f830|157c|7fff|7fff|7",
                       {history_record(kT0, 500), history_record(kT0 + 60, 510)}));
    CProfileView::ProfileWnd saved;
    saved.kind = CProfileView::kGraph;
    saved.site = "Hala";
    saved.showInfo = 0;
    saved.showLegend = 1;
    saved.showDesc = 0;
    saved.showMinMax = 0;
    saved.showSeconds = 1;
    saved.timeMode = 1; // as set
    saved.timeSpan = 0;
    saved.timeMin = static_cast<uint32_t>(kT0 + 600);
    saved.timeMax = static_cast<uint32_t>(kT0 + 3000);
    saved.timeScrollPos = static_cast<uint32_t>(kT0 + 600);
    saved.series = {{"temp", VQXDB_TYPE_DATA, 0, 0x00FF00, 1}, {"wilg", VQXDB_TYPE_DATA, 0, 0xFF00FF, 0},
                    {"lat", VQXDB_TYPE_DATA, 0, 0x00FFFF, 2}};
    // The axis of the temperatures (quantity 6) by its name.
    const std::string temperature = vqxdb_type_short_name(6);
    saved.axes = {{temperature, 180, 220, 0}, {"brak", 1, 2, 0}};
    saved.footer.text = "Stopka";
    saved.footer.fontName = "DejaVu Sans";
    saved.footer.height = -19;
    saved.footer.weight = 700;
    saved.infoPackTableName = "Trasy";
    saved.infoPackId = 3;
    site.hidden_tables = {"lat"};
    app.applying = &saved;

    const auto open_saved = [&]() -> CViewLogDataGraph * {
        vqxw::document *doc = docs.open_document(docs.templates()[1].get(), QStringLiteral("%1:").arg(kGraphPaneSiteId));
        return doc != nullptr && !doc->views().empty() ? qobject_cast<CViewLogDataGraph *>(doc->views().back()) : nullptr;
    };
    CViewLogDataGraph *pane = open_saved();
    ASSERT_NE(pane, nullptr);
    CGraphCtrl &chart = pane->Chart();
    EXPECT_EQ(chart.m_infoLine, 0);
    EXPECT_EQ(chart.m_legend, 1);
    EXPECT_EQ(chart.m_headerFooter, 0);
    EXPECT_EQ(chart.m_minMax, 0);
    EXPECT_EQ(chart.m_relativeTime, 1);
    EXPECT_EQ(chart.m_dataStart, kT0 + 600);
    EXPECT_EQ(chart.m_dataEnd, kT0 + 3000);
    EXPECT_EQ(chart.m_packTable, "Trasy");
    EXPECT_EQ(chart.m_packId, 3);
    EXPECT_EQ(chart.m_header.text, "");
    EXPECT_EQ(chart.m_footer.text, "Stopka");
    EXPECT_STREQ(chart.m_footer.font.face, "DejaVu Sans");
    EXPECT_EQ(chart.m_footer.font.weight, 700);
    // "lat" is hidden from the user; the others in their saved order and colours.
    ASSERT_EQ(chart.m_series.Series().size(), 2u);
    EXPECT_EQ(chart.m_series.Series()[0]->name, "wilg");
    EXPECT_EQ(chart.m_series.Series()[0]->owner_data, 0xFF00FFu);
    EXPECT_EQ(chart.m_series.Series()[1]->name, "temp");
    // One cache fill with both series over the saved range; then the reload asks for the saved
    // info pack's table, which the cache does not hold: the saved series stay.
    ASSERT_EQ(site.updates.size(), 2u);
    ASSERT_EQ(site.updates[1].size(), 1u);
    EXPECT_EQ(site.updates[1][0].type, VQXDB_TYPE_INFO_PACK);
    EXPECT_EQ(site.updates[1][0].name, "Trasy");
    ASSERT_EQ(site.updates[0].size(), 2u);
    EXPECT_EQ(site.updates[0][1].name, "wilg");
    EXPECT_EQ(site.updates[0][1].from, kT0 + 600);
    EXPECT_EQ(site.updates[0][1].to, kT0 + 3000);
    // Newest times: "wilg" ends before the data end, "temp" after it.
    EXPECT_EQ(chart.m_series.Series()[0]->state, kT0 + 60);
    EXPECT_EQ(chart.m_series.Series()[1]->state, kT0 + 3000);
    const CGraphAxis *axis = nullptr;
    for (const CGraphAxis *a : chart.m_series.Axes())
        if (a->quantity_name == temperature) axis = a;
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->auto_range, 0);
    EXPECT_EQ(axis->view_min, 180);
    EXPECT_EQ(axis->view_max, 220);
    EXPECT_EQ(axis->shown_min, 180);
    EXPECT_EQ(axis->shown_max, 220);
    // Saved again, the record is what was applied (less the hidden series).
    CProfileView::ProfileWnd again;
    pane->SaveState(again);
    EXPECT_EQ(again.timeMin, saved.timeMin);
    EXPECT_EQ(again.timeMax, saved.timeMax);
    EXPECT_EQ(again.footer, saved.footer);
    EXPECT_EQ(again.series.size(), 2u);

    // A failed cache fill: no load.
    site.update_answer = 0;
    CViewLogDataGraph *empty = open_saved();
    ASSERT_NE(empty, nullptr);
    std::lock_guard<std::mutex> guard(empty->Chart().m_series.Series()[1]->lock);
    EXPECT_EQ(empty->Chart().m_series.Series()[1]->loaded, 0);
    app.applying = nullptr;
}

// The chart on one page of a PDF writer: the range line, the legend's statistics and the
// signature line with the option on (none with it off).
TEST_F(GraphPane, PrintsOnePageToPdf)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    CViewLogDataGraph *pane = open_graph(*doc);
    ASSERT_NE(pane, nullptr);
    for (const int signature : {1, 0}) {
        pane->Chart().options_source = [signature] {
            graph_options o;
            o.show_signature = signature;
            return o;
        };
        const std::string pdf_file = (dir.path() / ("graph" + std::to_string(signature) + ".pdf")).string();
        {
            QPdfWriter pdf(QString::fromStdString(pdf_file));
            pdf.setResolution(600);
            pane->PrintTo(pdf);
        }
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf_file), QStringLiteral("-")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) GTEST_SKIP() << "pdftotext is not installed";
        const std::string text = p.readAllStandardOutput().toStdString();
        EXPECT_NE(text.find("Zakres danych na wykresie: od "), std::string::npos) << text;
        EXPECT_NE(text.find(" do "), std::string::npos) << text;
        EXPECT_NE(text.find("Min:20.0"), std::string::npos) << text;
        EXPECT_NE(text.find("Maks:20.9"), std::string::npos) << text;
        EXPECT_NE(text.find("Śr:20."), std::string::npos) << text;
        EXPECT_NE(text.find("Hala produkcyjna"), std::string::npos) << text;
        EXPECT_EQ(text.find("Data i czas wydruku") != std::string::npos, signature == 1) << text;
    }
}

// The load worker asks the site without its box: while the site fails, one error box for the
// whole run of failures and longer and longer waits between the passes.
TEST_F(GraphPane, FailedUpdatesShowOneBoxWhileTheRetriesBackOff)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    CViewLogDataGraph *pane = open_graph(*doc);
    ASSERT_NE(pane, nullptr);
    CGraphCtrl &chart = pane->Chart();
    site.quiet_answer = 0;
    // The cache's table gains a record behind the chart, so the worker must ask the site.
    ASSERT_TRUE(append(&cache, VQXDB_TYPE_DATA, "temp", kTempInfo, {history_record(kT0 + 120 * 60, 210)}));
    chart.m_reloadRequested = 1;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return chart.LoadRetryWaitMs() >= 800;
    }));
    QApplication::processEvents();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_GE(site.quiet_updates.load(), 3);
    EXPECT_TRUE(site.updates.empty());
}

namespace {

// On a virtual X display: the pane of the cache with the history "temp" in red on the
// background of "bk-color".
class GraphPanePicture : public GraphPane {};

} // namespace

TEST_F(GraphPanePicture, ChartOnItsBackground)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    area.setGeometry(0, 0, 900, 640);
    area.show();
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    CViewLogDataGraph *pane = open_graph(*doc);
    ASSERT_NE(pane, nullptr);
    CChildFrame *frame = frame_of(*pane);
    area.setActiveSubWindow(frame);
    frame->setGeometry(10, 10, 820, 520);
    CGraphCtrl &chart = pane->Chart();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return chart.isVisible() && !chart.CachedPicture().isNull(); }));
    const QImage shot = vqxc_test::picture_grab_screen("graph_pane_picture.png");
    ASSERT_FALSE(shot.isNull());
    const QPoint origin = chart.mapToGlobal(QPoint(0, 0));
    // The background of "bk-color" (0x00402010: red 0x10, green 0x20, blue 0x40) at the
    // chart's corner.
    EXPECT_TRUE(vqxc_test::picture_near(shot.pixelColor(origin + QPoint(3, 3)), QColor(0x10, 0x20, 0x40)))
        << shot.pixelColor(origin + QPoint(3, 3)).name().toStdString();
    // The series in red inside the plot, and at the sample in the middle of the range.
    const graph_layout &g = chart.m_layout;
    const QRect plot(origin + QPoint(g.plot_left, g.plot_top), QSize(g.plot_width, g.plot_height));
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    EXPECT_GT(vqxc_test::picture_count(shot, plot, red), 100);
    const int32_t middle = kT0 + 60 * 60;
    const int x = g.plot_left + MulDiv(middle - chart.m_dataStart, g.plot_width, chart.m_dataEnd - chart.m_dataStart);
    const QRect column(origin + QPoint(x - 4, g.plot_top), QSize(9, g.plot_height));
    EXPECT_GT(vqxc_test::picture_count(shot, column, red), 2);
}
