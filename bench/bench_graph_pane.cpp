// The graph pane following 10 live site variables: the pane of a site's cache (a stand-in site
// of the logged-data host whose cache is a data file with one history table and whose 10
// variables answer a new value each time) with its load worker asked for a refresh each second
// (message 1026, as the application's general refresh does) and its live worker sampling every
// second, for a few seconds of wall time. Reported: the process's processor time as a share of
// one core over that time (cpu_share_%, goal under 2 %), and the samples taken.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/list.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_graph.h"
#include "ui/command_ids.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/registration.h"
#include "bench_qt_app.h"
#include "bench_temp_cache.h"

namespace {

constexpr int kPaneBenchVariables = 10;
constexpr int kPaneBenchSeconds = 5;
constexpr const char *kPaneBenchInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

QApplication &pane_bench_app() { return vqx_bench::offscreen_app(); }

double pane_bench_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

CSite *pane_bench_site() { return reinterpret_cast<CSite *>(static_cast<intptr_t>(3)); }

} // namespace

static void BM_graph_pane_live(benchmark::State &state)
{
    pane_bench_app();
    // The program's registrations first (they set the sites' answers, which the bench replaces).
    vqxw::run_registrations();
    std::string folder;
    vqxdb_t cache;
    if (!vqx_bench::open_temp_cache(state, "vqxpaneXXXXXX", &folder, &cache)) return;
    {
        vqxdb_lock(&cache, true);
        vqxdb_table_t *t = nullptr;
        vqxdb_table_open(&cache, &t, VQXDB_TYPE_DATA, "hala/T", kPaneBenchInfo);
        const int32_t now = static_cast<int32_t>(std::time(nullptr));
        for (int i = 0; i < 1440; ++i) {
            uint8_t r[9] = {};
            const int32_t time = now - 86400 + i * 60;
            const int16_t v = static_cast<int16_t>(200 + i % 50);
            std::memcpy(r, &time, 4);
            std::memcpy(r + 4, &v, 2);
            vqxdb_table_append(&cache, t, r);
        }
        vqxdb_unlock(&cache);
    }
    std::atomic<int> values{0};
    logdata_host_t host;
    host.find_site = [](const QString &path) -> CSite * { return path == QLatin1String("3:") ? pane_bench_site() : nullptr; };
    host.site_name = [](CSite *) { return QStringLiteral("hala"); };
    host.site_cache = [&cache](CSite *) { return &cache; };
    host.update_cache = [](CSite *, const std::vector<log_cache_request_t> &, bool, bool, QWidget *, bool) { return 1; };
    host.connected = [](CSite *) { return true; };
    host.variable_value = [&values](CSite *, const std::string &, std::string &info, uint8_t *cell) {
        info = kPaneBenchInfo;
        const int16_t v = static_cast<int16_t>(200 + values.fetch_add(1) % 50);
        std::memset(cell, 0, VQXDB_VALUE_SIZE);
        std::memcpy(cell, &v, 2);
        return true;
    };
    unsigned next_id = vqxw::ID_DYNAMIC_FIRST;
    logdata_pane_host_t pane_host;
    pane_host.alloc_command_id = [&next_id] { return next_id <= vqxw::ID_DYNAMIC_LAST ? next_id++ : 0u; };
    pane_host.release_command_id = [](unsigned) {};
    LogDataSetPaneHost(pane_host);
    QMdiArea area;
    area.resize(1000, 700);
    LogDataSetMdiArea([&area] { return &area; });
    vqxw::doc_template_registry docs;
    vqxw::doc_template tpl;
    tpl.document_class = CDocLogDataCache::kClassName;
    tpl.view_class = CViewLogDataGraph::kViewClass;
    docs.add(std::move(tpl));
    LogDataSetGraphTemplates(docs);
    LogDataSetHost(host);

    double share = 0;
    int samples = 0;
    for (auto _ : state) {
        vqxw::document *doc = docs.open_document(docs.templates()[0].get(), QStringLiteral("3:"));
        auto *log_doc = dynamic_cast<CDocLogData *>(doc);
        auto *pane = log_doc != nullptr && !doc->views().empty() ? qobject_cast<CViewLogDataGraph *>(doc->views().back()) : nullptr;
        if (pane == nullptr) {
            state.SkipWithError("no pane");
            break;
        }
        CGraphCtrl &chart = pane->Chart();
        chart.m_series.AddSeries(log_doc->GetSite(), log_doc->GetDatabase(), "hala/T", VQXDB_TYPE_DATA, false, 0, 0xFF);
        for (int i = 0; i < kPaneBenchVariables; ++i) {
            const std::string name = "hala/zmienna" + std::to_string(i);
            chart.m_series.AddSeries(log_doc->GetSite(), log_doc->GetDatabase(), name.c_str(), VQXDB_TYPE_DATA, true, i + 1,
                                     0x00FF00);
        }
        chart.m_timeMode = 7;
        chart.UpdateTimeRange();
        chart.Reload();
        values = 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = pane_bench_cpu_seconds();
        // The window's event loop runs meanwhile (the chart's repaints and the workers' posts),
        // asked for a refresh at each second.
        for (int second = 0; second < kPaneBenchSeconds; ++second) {
            vqxw::send_message(pane, vqxw::WM_PROGRESS_UPDATE);
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double cpu = pane_bench_cpu_seconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = 100.0 * cpu / wall;
        samples = values.load();
        docs.close_all_documents(false);
    }
    state.counters["cpu_share_%"] = share;
    state.counters["live_samples"] = samples;
    LogDataSetMdiArea(nullptr);
    LogDataSetPaneHost({});
    LogDataSetHost({});
    vqxdb_close(&cache);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_graph_pane_live)->Iterations(1)->Unit(benchmark::kSecond);
