// The graph pane of a site's cache against an engine child that logs a user variable every
// second: opened by the document's opener (the test's settings step), the chart follows new
// data through its load worker, a live series of a site variable gains one sample per second
// of the chart's clock, and no box is shown meanwhile; a comment added at the chart's cursor
// ("Dodaj komentarz") comes back from the engine as a text series; once the engine stops, the
// chart's failing updates show one box while its retries wait longer each time, and once the
// site is disconnected the chart's quiet cache update answers a failure. A record changed in the
// stopped engine's database gives the integrity message when the chart loads its day.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include <atomic>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"
#include "isql.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_graph.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_logdata.h"
#include "site/site_logdata_host.h"
#include "site/site_reports.h"
#include "csv_rows.h"
#include "site_engine_fixture.h"
#include "controls/controls_string_ids.h"
#include "ui/command_ids.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "client/site_tables.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "client/site_exchange.h"
#include "controls/format.h"
#include "db/tablelist.h"
#include "logdata/view_report_var.h"
#include <fstream>
#include <sstream>

namespace {

CSite *site_graph_site = nullptr;

// The main window of these tests answers a lost site as the main frame does: the site
// disconnects (and closes its windows).
class site_graph_window : public vqxw::window<QWidget> {
public:
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t lparam) override
    {
        if (msg == vqxw::WM_SITE_LOST) {
            lost++;
            lost_site = reinterpret_cast<CSite *>(lparam);
            if (answer_lost) lost_site->Disconnect(false);
        }
        return 0;
    }
    int lost = 0;
    // False: the lost site stays as it is until the test answers it (lost_site).
    bool answer_lost = true;
    CSite *lost_site = nullptr;
};

class site_graph_host : public site_test_host {
public:
    site_graph_host() : site_test_host("sitegraph-home-") {}
    QWidget *MainWindow() override { return &window; }
    bool StartLocalService() override { return true; }
    bool SaveSites() override { return true; }
    bool AskLogin(const QString &, site_login_t *) override { return false; }
    site_graph_window window;
};

class SiteGraphPaneEngine : public vqxc_test::engine_suite<SiteGraphPaneEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"},   {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},         {"device/1", "path", "demo:k480"},
                  {"device/1", "log_run", "1"},    {"device/1", "log_period", "2"},
                  {"user_var/1", "name", "T"},     {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
                  {"user_var/1", "type", "1"},     {"user_var/1", "log", "1"}};
        return o;
    }

protected:
    SiteGraphPaneEngine()
    {
        SetProgressFrameLink({[this] { return &host_.window; }, [](bool) {}, [] {}});
        SiteSetLogDataHost();
        logdata_pane_host_t pane;
        pane.alloc_command_id = [this]() -> unsigned {
            const int id = ids_.AllocateCommandId();
            return id > 0 ? static_cast<unsigned>(id) : 0u;
        };
        pane.release_command_id = [](unsigned) {};
        LogDataSetPaneHost(std::move(pane));
    }
    ~SiteGraphPaneEngine() override
    {
        LogDataSetPaneHost({});
        LogDataSetMdiArea(nullptr);
        logdata_graph_settings_dialog.clear();
        site_add_comment_dialog.clear();
        LogDataSetPaneOpener(CViewLogDataGraph::kViewClass, nullptr);
        LogDataSetPaneReady(CViewLogDataGraph::kViewClass, nullptr);
        SiteDocumentsSetSites(nullptr);
        site_graph_site = nullptr;
        engine_site_release(site_, parts_);
    }

    site_graph_host host_;
    engine_site_documents<> ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

// The cache's browser and graph windows of a test in an MDI area of their own, the graph pane
// opened by the document's opener once the test's settings step is set; the windows close
// before the site, whatever ends the test.
class site_graph_windows {
public:
    explicit site_graph_windows(engine_site_documents<> &ids) : ids_(ids)
    {
        ids_.docs = &docs_;
        LogDataSetMdiArea([this] { return &area_; });
        for (const char *view_class : {CViewLogData::kViewClass, CViewLogDataGraph::kViewClass}) {
            vqxw::doc_template t;
            t.document_class = CDocLogDataCache::kClassName;
            t.view_class = view_class;
            docs_.add(std::move(t));
        }
        LogDataSetBrowserTemplates(docs_);
        LogDataSetGraphTemplates(docs_);
        LogDataSetPaneOpener(CViewLogDataGraph::kViewClass, LogDataOpenGraphPane);
        LogDataSetPaneReady(CViewLogDataGraph::kViewClass, [] { return logdata_graph_settings_dialog.available(); });
    }
    ~site_graph_windows()
    {
        docs_.close_all_documents(false);
        ids_.docs = nullptr;
    }
    site_graph_windows(const site_graph_windows &) = delete;
    site_graph_windows &operator=(const site_graph_windows &) = delete;

private:
    engine_site_documents<> &ids_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

size_t site_graph_count(CGraphSeries *s)
{
    std::lock_guard<std::mutex> guard(s->lock);
    return s->data != nullptr ? list_count(s->data) : 0;
}

// Changes the value of the oldest record of a history table in the stopped engine's main
// database, as somebody editing the file behind the engine's back would; false when the table
// is not there.
bool site_graph_alter_oldest(const std::filesystem::path &dir, const std::string &table)
{
    const std::filesystem::path file = dir / "cache_fdb.dat";
    const std::filesystem::path work = dir / "isql";
    std::filesystem::create_directories(work);
    const std::string password = vqxdb_fdb_default_password();
    const std::string ids = vqx_test::isql(
        file.string(), "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" + table + "';",
        work.string(), password);
    std::smatch m;
    if (!std::regex_search(ids, m, std::regex("ID=([0-9]+)\\|"))) return false;
    const std::string name = "table" + m[1].str();
    vqx_test::isql(file.string(),
                   "UPDATE " + name + " SET v = v + 1 WHERE t = (SELECT MIN(t) FROM " + name + "); COMMIT;",
                   work.string(), password);
    return true;
}

} // namespace

TEST_F(SiteGraphPaneEngine, FollowsTheEngineAndSamplesLiveValues)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    site_graph_site = site_.get();
    SiteDocumentsSetSites([] { return std::vector<CSite *>{site_graph_site}; });
    const std::string table = site_->name() + "/T";
    // The device's temperature by its full name, once the site's variables are there.
    std::string variable;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_vars_t *vars = site_->GetVariables();
        if (vars == nullptr) return false;
        vqxc_vars_lock(vars);
        if (const vqxc::var_entry *v = vqxc_vars_find(vars, "Piec/T")) variable = v->full_name;
        vqxc_vars_unlock(vars);
        return !variable.empty();
    })) << server_->output();
    const auto start = static_cast<int32_t>(sys_time_now());

    // The comment dialog of the site's add-comment operation: the next text under the
    // temperature's comment table.
    QString comment_text = QStringLiteral("Pierwszy");
    std::vector<site_comment_form_t> comment_forms;
    site_add_comment_dialog.set([&](QWidget *, CSite &, site_comment_form_t &form) {
        comment_forms.push_back(form);
        form.target = QStringLiteral("T/komentarz");
        form.text = comment_text;
        return true;
    });
    // One comment before the chart opens, so its table is in the cache's catalogue.
    const std::string comments = site_->name() + "/T/komentarz";
    ASSERT_TRUE(site_->Reports().AddComment(0, nullptr, start - 60)) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return site_->LogData().GetNewestTableTime(VQXDB_TYPE_TEXT, comments) > 0;
    })) << server_->output();

    site_graph_windows windows(ids_);
    vqxw::message_box_script boxes;

    // The settings step: the user variable's history and the device's live temperature, the
    // last hour by the chart's clock (the wall clock until the test fixes it).
    std::atomic<int32_t> fixed_now{0};
    logdata_graph_settings_dialog.set([&](QWidget *, CDocLogData &doc, const log_pane_request_t &r, CGraphModel &chart) {
        const int32_t now = static_cast<int32_t>(sys_time_now());
        if (doc.UpdateCacheForTables(VQXDB_TYPE_DATA, {QString::fromStdString(r.series[0])}, now - 3600, now, false,
                                     false, nullptr, false) == 0)
            return false;
        if (chart.m_series.AddSeries(doc.GetSite(), doc.GetDatabase(), r.series[0].c_str(), VQXDB_TYPE_DATA, false, 0,
                                     0x0000FF) == nullptr)
            return false;
        chart.m_series.AddSeries(doc.GetSite(), doc.GetDatabase(), variable.c_str(), VQXDB_TYPE_DATA, true, 1, 0xFF0000);
        if (doc.UpdateCacheForTables(VQXDB_TYPE_TEXT, {QString::fromStdString(comments)}, now - 3600, now, false,
                                     false, nullptr, false) == 0 ||
            chart.m_series.AddSeries(doc.GetSite(), doc.GetDatabase(), comments.c_str(), VQXDB_TYPE_TEXT, false, 2,
                                     0x00FF00) == nullptr)
            return false;
        chart.now_source = [&fixed_now] {
            const int32_t f = fixed_now.load();
            return f != 0 ? f : static_cast<int32_t>(sys_time_now());
        };
        chart.m_timeMode = 4;
        chart.UpdateTimeRange();
        return true;
    });

    // The history is in the cache's catalogue once the engine logged a few records.
    vqxw::document *opened = site_->LogData().OpenLogData(nullptr, true);
    auto *doc = dynamic_cast<CDocLogData *>(opened);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return site_->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, table) > start + 1;
    })) << server_->output();
    const char *names[] = {table.c_str(), nullptr};
    ASSERT_TRUE(doc->OpenGraph(names, -1)) << server_->output();
    auto *pane = qobject_cast<CViewLogDataGraph *>(doc->views().back());
    ASSERT_NE(pane, nullptr);
    CGraphCtrl &chart = pane->Chart();
    ASSERT_EQ(chart.m_series.Series().size(), 3u);
    CGraphSeries *history = chart.m_series.FindSeries(table.c_str(), VQXDB_TYPE_DATA, false);
    CGraphSeries *live = chart.m_series.FindSeries(variable.c_str(), VQXDB_TYPE_DATA, true);
    ASSERT_NE(history, nullptr);
    ASSERT_NE(live, nullptr);

    // New data: each general refresh (1026) asks the load worker, which brings the cache up to
    // date and reads the new records.
    const size_t first = site_graph_count(history);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxw::send_message(pane, vqxw::WM_PROGRESS_UPDATE);
        QApplication::processEvents();
        return site_graph_count(history) >= first + 2;
    })) << first << " " << site_graph_count(history) << server_->output();

    // The live series: one sample for each second of the chart's clock.
    const int32_t t0 = static_cast<int32_t>(sys_time_now()) + 100;
    fixed_now = t0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return site_graph_count(live) >= 1;
    })) << [&] {
        std::string names;
        vqxc_vars_t *vars = site_->GetVariables();
        vqxc_vars_lock(vars);
        vqxc_vars_iter_t it;
        for (const vqxc::var_entry *e = vqxc_vars_first(vars, &it); e != nullptr; e = vqxc_vars_next(vars, &it))
            names += e->full_name + (e->valid ? "+ " : "- ");
        vqxc_vars_unlock(vars);
        std::string info;
        uint8_t cell[VQXDB_VALUE_SIZE] = {};
        const bool got = LogDataVariableValue(site_.get(), variable, info, cell);
        vqxdb_info_t parsed{};
        vqxdb_info_parse(&parsed, info.c_str());
        names += std::string(" got=") + (got ? "1" : "0") + " info=" + info +
                 " valid=" + (vqxdb_value_is_valid(cell, &parsed) ? "1" : "0") + " live_info=" + live->info.format;
        return names;
    }();
    const size_t base = site_graph_count(live);
    for (int i = 1; i <= 3; ++i) {
        fixed_now = t0 + i;
        ASSERT_TRUE(vqx_test::wait_until([&] {
            QApplication::processEvents();
            return site_graph_count(live) >= base + i;
        })) << i;
        EXPECT_EQ(site_graph_count(live), base + i) << i;
    }
    fixed_now = 0;
    EXPECT_TRUE(boxes.boxes().empty());

    // A comment added at the cursor goes to the engine (command 44) and is drawn after the
    // reload it asks for: the text series gains its record.
    CGraphSeries *notes = chart.m_series.FindSeries(comments.c_str(), VQXDB_TYPE_TEXT, false);
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return site_graph_count(notes) >= 1;
    })) << site_graph_count(notes);
    const size_t notes_before = site_graph_count(notes);
    comment_text = QStringLiteral("Drzwi otwarte");
    ASSERT_TRUE(chart.CommentsEnabled());
    ASSERT_TRUE(chart.OnCommand(ID_GRAPH_ADD_COMMENT));
    ASSERT_EQ(comment_forms.size(), 2u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxw::send_message(pane, vqxw::WM_PROGRESS_UPDATE);
        QApplication::processEvents();
        return site_graph_count(notes) >= notes_before + 1;
    })) << notes_before << " " << site_graph_count(notes) << server_->output();
    {
        std::lock_guard<std::mutex> guard(notes->lock);
        bool found = false;
        for (list_node_t *n = notes->data->head; n != nullptr; n = n->next) {
            const auto *r = static_cast<const char *>(n->data);
            if (std::string(r + 4).find("Drzwi otwarte") != std::string::npos) found = true;
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(boxes.boxes().empty());

    // The engine stops. Until the main window answers the lost site, the chart goes on: a
    // series whose records the cache has never held (the device's temperature, in the cache's
    // catalogue) makes every update ask the server, every ask fails, and one box stands for the
    // whole run of failures while the worker's waits grow.
    const std::string device_table = site_->name() + "/Piec/T";
    ASSERT_GT(site_->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, device_table), 0) << server_->output();
    site_->channel()->restart_wait_ms = 0; // the channel's one repeat without its pause
    host_.window.answer_lost = false;
    server_->stop();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return host_.window.lost > 0;
    }));
    chart.StopLoadThread();
    ASSERT_NE(chart.m_series.AddSeries(site_.get(), doc->GetDatabase(), device_table.c_str(), VQXDB_TYPE_DATA, false,
                                       3, 0x00FFFF),
              nullptr);
    ASSERT_EQ(chart.LoadRetryWaitMs(), 100);
    chart.m_reloadRequested = 1;
    chart.StartLoadThread();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return chart.LoadRetryWaitMs() >= 800;
    }, std::chrono::seconds(60))) << chart.LoadRetryWaitMs();
    QApplication::processEvents();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].type & vqxw::MB_ICONERROR, unsigned(vqxw::MB_ICONERROR))
        << boxes.boxes()[0].text.toStdString();

    // The main window answers: the site disconnects and closes its windows. The chart's quiet
    // cache update fails on that site, where the interactive callers are answered "done" and
    // work with what the cache holds.
    host_.window.lost_site->Disconnect(false);
    ASSERT_FALSE(site_->IsConnected());
    log_cache_request_t request;
    request.type = VQXDB_TYPE_DATA;
    request.name = table;
    request.from = start - 3600;
    request.to = start + 3600;
    EXPECT_EQ(LogDataUpdateCacheQuiet(site_.get(), {request}), 0);
    EXPECT_EQ(LogDataUpdateCache(site_.get(), {request}, false, false, nullptr, false), 1);
    EXPECT_EQ(LogDataUpdateCacheQuiet(site_.get(), {}), 1);
    ASSERT_TRUE(server_->start()) << server_->output();
}

TEST_F(SiteGraphPaneEngine, ADayAlteredInTheEnginesDatabaseGivesTheIntegrityMessage)
{
    // The engine logs the device's temperature every other second: a few records, seen by a
    // first site (the other test of the suite charts the user variable's table unaltered).
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    const std::string table = site_->name() + "/Piec/T";
    const auto start = static_cast<int32_t>(sys_time_now());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return site_->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, table) > start + 2;
    })) << server_->output();
    engine_site_release(site_, parts_);

    // Stopped, one record changed in its database, started again.
    server_->stop();
    ASSERT_TRUE(site_graph_alter_oldest(server_->dir(), table));
    ASSERT_TRUE(server_->start()) << server_->output();
    SetProgressFrameLink({[this] { return &host_.window; }, [](bool) {}, [] {}});
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    site_graph_site = site_.get();
    SiteDocumentsSetSites([] { return std::vector<CSite *>{site_graph_site}; });

    site_graph_windows windows(ids_);
    // The settings step: the history of the last day, brought into the client's cache, where the
    // server's check of the altered day marks it.
    logdata_graph_settings_dialog.set([&](QWidget *, CDocLogData &doc, const log_pane_request_t &r, CGraphModel &chart) {
        const int32_t now = static_cast<int32_t>(sys_time_now());
        if (doc.UpdateCacheForTables(VQXDB_TYPE_DATA, {QString::fromStdString(r.series[0])}, now - 86400, now + 60,
                                     false, false, nullptr, false) == 0)
            return false;
        if (chart.m_series.AddSeries(doc.GetSite(), doc.GetDatabase(), r.series[0].c_str(), VQXDB_TYPE_DATA, false, 0,
                                     0x0000FF) == nullptr)
            return false;
        chart.m_timeMode = 4;
        chart.UpdateTimeRange();
        return true;
    });
    vqxw::message_box_script boxes;

    auto *doc = dynamic_cast<CDocLogData *>(site_->LogData().OpenLogData(nullptr, true));
    ASSERT_NE(doc, nullptr);
    const char *names[] = {table.c_str(), nullptr};
    ASSERT_TRUE(doc->OpenGraph(names, -1)) << server_->output();
    auto *pane = qobject_cast<CViewLogDataGraph *>(doc->views().back());
    ASSERT_NE(pane, nullptr);
    CGraphSeries *history = pane->Chart().m_series.FindSeries(table.c_str(), VQXDB_TYPE_DATA, false);
    ASSERT_NE(history, nullptr);
    EXPECT_GT(site_graph_count(history), 0u);
    EXPECT_EQ(history->integrity_ok, 0) << server_->output();
    const QString integrity = vqxw::load_string(vqxw::IDS_GRAPH_INTEGRITY);
    size_t shown = 0;
    for (const auto &b : boxes.boxes()) shown += b.text == integrity;
    EXPECT_EQ(shown, 1u) << boxes.boxes().size();
}

// The variable report of the cache over the device's logged temperature and a comment table:
// the exported rows are the cache file's records as isql-fb reads them, and a comment deleted
// from the report's row is gone from the rebuilt report.
TEST_F(SiteGraphPaneEngine, VariableReportExportsTheCacheAndDeletesAComment)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    site_graph_site = site_.get();
    SiteDocumentsSetSites([] { return std::vector<CSite *>{site_graph_site}; });
    const std::string table = site_->name() + "/Piec/T";
    const std::string comments = site_->name() + "/T/uwagi";
    const auto start = static_cast<int32_t>(sys_time_now());
    site_add_comment_dialog.set([](QWidget *, CSite &, site_comment_form_t &form) {
        form.target = QStringLiteral("T/uwagi");
        form.text = QString::fromUtf8("Do usunięcia");
        return true;
    });
    ASSERT_TRUE(site_->Reports().AddComment(0, nullptr, start - 30)) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return site_->LogData().GetNewestTableTime(VQXDB_TYPE_TEXT, comments) > 0 &&
               site_->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, table) > start + 4;
    })) << server_->output();

    // The cache's browser and report windows.
    QMdiArea area;
    vqxw::doc_template_registry docs;
    ids_.docs = &docs;
    LogDataSetMdiArea([&area] { return &area; });
    for (const char *view_class : {CViewLogData::kViewClass, CViewLogDataReportVar::kViewClass}) {
        vqxw::doc_template t;
        t.document_class = CDocLogDataCache::kClassName;
        t.view_class = view_class;
        docs.add(std::move(t));
    }
    LogDataSetBrowserTemplates(docs);
    LogDataSetReportVarTemplate(docs);
    struct rvar_windows_end {
        vqxw::doc_template_registry &docs;
        engine_site_documents<> &ids;
        ~rvar_windows_end()
        {
            docs.close_all_documents(false);
            ids.docs = nullptr;
            LogDataSetPaneOpener(CViewLogDataReportVar::kViewClass, nullptr);
        }
    } windows_end{docs, ids_};

    vqxw::message_box_script boxes;
    auto *doc = dynamic_cast<CDocLogData *>(site_->LogData().OpenLogData(nullptr, true));
    ASSERT_NE(doc, nullptr);
    // The settings dialog ("Pokaż") on the two tables over its default range.
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    const char *names[] = {table.c_str(), comments.c_str(), nullptr};
    ASSERT_TRUE(doc->OpenReport(names, -1)) << server_->output();
    CViewLogDataReportVar *view = nullptr;
    for (QWidget *v : doc->views())
        if (auto *r = qobject_cast<CViewLogDataReportVar *>(v)) view = r;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Series().size(), 2u);
    ASSERT_GT(view->Rows(), 2u);
    const int32_t from = static_cast<int32_t>(view->m_from), to = static_cast<int32_t>(view->m_to);

    // The exported rows: header, then time, temperature and comment of each row.
    const std::string csv = (host_.dir.path() / "raport.csv").string();
    ASSERT_EQ(view->ExportTo(csv), 0);
    std::vector<std::pair<std::string, std::string>> exported;
    const std::vector<std::vector<std::string>> csv_rows = vqxc_test::csv_quoted_rows(csv);
    ASSERT_FALSE(csv_rows.empty());
    for (const std::vector<std::string> &fields : csv_rows) {
        ASSERT_EQ(fields.size(), 3u);
        if (!fields[1].empty()) exported.emplace_back(fields[0], fields[1]);
    }
    // The temperature's descriptor, for the values isql reads.
    vqxdb_info_t info{};
    {
        vqxdb_t *db = doc->GetDatabase();
        ASSERT_EQ(vqxdb_lock(db, false), 0);
        const vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, table.c_str());
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(vqxdb_info_parse(&info, t->info), 0);
        vqxdb_unlock(db);
    }

    // The comment's row: asked, deleted on the server, gone after the rebuild.
    int comment_row = -1;
    for (uint32_t r = 0; r < view->Rows(); ++r)
        if (view->GetItemText(static_cast<int>(r), 2) == "Do usunięcia") comment_row = static_cast<int>(r);
    ASSERT_GE(comment_row, 0);
    ASSERT_TRUE(view->CanDeleteComment());
    view->GetReportCtrl().SelectItem(comment_row, false);
    boxes.push(vqxw::IDYES);
    view->OnDeleteComment();
    // One question; the suite's test of an altered day may leave its integrity message too.
    int questions = 0;
    for (const auto &b : boxes.boxes()) {
        if (b.text == vqxw::load_string(vqxw::IDS_GRAPH_INTEGRITY)) continue;
        EXPECT_EQ(b.text, QString::fromUtf8("Na pewno usunąć komentarz:\nDo usunięcia?"));
        ++questions;
    }
    EXPECT_EQ(questions, 1);
    bool still = false;
    for (uint32_t r = 0; r < view->Rows(); ++r)
        still = still || view->GetItemText(static_cast<int>(r), 2) == "Do usunięcia";
    EXPECT_FALSE(still) << server_->output();

    // The cache file as isql-fb reads it, once the site let it go.
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site_->exchange());
    ASSERT_NE(tables, nullptr);
    const std::string file = tables->data().cache_path.substr(std::strlen("fdb:"));
    docs.close_all_documents(false);
    engine_site_release(site_, parts_);
    const std::string work = (host_.dir.path() / "isql").string();
    std::filesystem::create_directories(work);
    const std::string password = vqxdb_fdb_default_password();
    std::string out = vqx_test::isql(
        file, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" + table + "';", work, password);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) << out;
    out = vqx_test::isql(file,
                         "SELECT 'R=' || s || ',' || v || '|' FROM (SELECT DATEDIFF(SECOND FROM TIMESTAMP "
                         "'1970-01-01 00:00:00' TO t) AS s, v FROM table" + m[1].str() + ") WHERE s >= " +
                             std::to_string(from) + " AND s <= " + std::to_string(to) + " ORDER BY s;",
                         work, password);
    std::vector<std::pair<std::string, std::string>> stored;
    const std::regex row("R=([0-9]+),(-?[0-9]+)\\|");
    for (std::sregex_iterator it(out.begin(), out.end(), row), end; it != end; ++it) {
        const uint32_t t = static_cast<uint32_t>(std::stoul((*it)[1].str()));
        const int16_t v = static_cast<int16_t>(std::stoi((*it)[2].str()));
        uint8_t cell[VQXDB_VALUE_SIZE] = {};
        std::memcpy(cell, &v, sizeof v);
        const report_unit_choice unit = ReportUnitForQuantity(info.quantity);
        char text[257] = {};
        vqxdb_value_format(cell, &info, text, 256, FormatDecimalSeparator(), unit.unit, unit.unit);
        std::string when;
        FormatDateTime(when, t);
        stored.emplace_back(when, text);
    }
    ASSERT_FALSE(stored.empty()) << out;
    EXPECT_EQ(exported, stored) << out;
}
