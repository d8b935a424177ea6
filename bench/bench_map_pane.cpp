// The map pane following new data of 10 vehicles: a stand-in site of the logged-data host whose
// cache is a data file with each vehicle's latitude, longitude and temperature (the last 24 hours
// at a sample a minute), and 10 map panes, one per vehicle, opened through the document's
// opener and the map settings dialog (OK at once: the dialog's span kind, the last seven days).
// For a fixed span of wall time one new sample per vehicle and series is appended each second and
// the cache's listeners told (as the cache's reload does after the server's new data), while the
// panes' load workers follow it: each rebuilds its route and markers and repaints its map. The
// MDI area is shown on the offscreen platform, so the repaints really draw. Reported: the
// process's processor time as a share of one core over that span (cpu_share_%, goal under 2 %),
// the maps' frames drawn, and the samples appended. Argument 0 runs the same span with no pane
// open: the appending and the notification alone (the writer's share, which the first figure
// holds too).
// One process a run (a second run in the same process has been seen to stall), medians over runs:
//   vqx_bench --benchmark_filter=map_pane_live/1   (and /0)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_map.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/registration.h"
#include "bench_qt_app.h"

namespace {

constexpr int kMapPaneVehicles = 10;
constexpr int kMapPaneSeconds = 10;
constexpr int kMapPaneHistoryStep = 60;
constexpr int kMapPaneHistory = 86400 / kMapPaneHistoryStep;
constexpr const char *kMapPaneLatInfo = "s3.6|deg|888.888888|42|4|0|0|0|0|0";
constexpr const char *kMapPaneLonInfo = "s3.6|deg|888.888888|43|4|0|0|0|0|0";
constexpr const char *kMapPaneTempInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr int kMapPaneSiteId = 4;

CSite *map_pane_site() { return reinterpret_cast<CSite *>(static_cast<intptr_t>(kMapPaneSiteId)); }

double map_pane_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Counts the paint events of the widgets it watches.
class map_pane_paints : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The vehicles' tables in the data file and the appending of their samples: vehicle v drives
// north-east from its own start, 0.0001 degree a sample.
struct map_pane_fleet {
    vqxdb_t *db;
    vqxdb_info_t lat_info{}, lon_info{}, temp_info{};
    std::vector<vqxdb_table_t *> tables; // per vehicle: lat, lon, temp
    int64_t step = 0;                    // samples written per series
    int32_t last = 0;                    // the newest sample's time

    explicit map_pane_fleet(vqxdb_t *database) : db(database)
    {
        vqxdb_info_parse(&lat_info, kMapPaneLatInfo);
        vqxdb_info_parse(&lon_info, kMapPaneLonInfo);
        vqxdb_info_parse(&temp_info, kMapPaneTempInfo);
        vqxdb_lock(db, true);
        for (int v = 0; v < kMapPaneVehicles; ++v) {
            const std::string base = "flota/auto" + std::to_string(v) + "/";
            const char *infos[3] = {kMapPaneLatInfo, kMapPaneLonInfo, kMapPaneTempInfo};
            const char *names[3] = {"lat", "lon", "temp"};
            for (int k = 0; k < 3; ++k) {
                vqxdb_table_t *t = nullptr;
                vqxdb_table_open(db, &t, VQXDB_TYPE_DATA, (base + names[k]).c_str(), infos[k]);
                tables.push_back(t);
            }
        }
        vqxdb_unlock(db);
    }

    static std::string name(int v, const char *series) { return "flota/auto" + std::to_string(v) + "/" + series; }

    // One sample per vehicle and series at the time (the database lock taken unless held).
    void append(int32_t time, bool locked = false)
    {
        if (!locked) vqxdb_lock(db, true);
        for (int v = 0; v < kMapPaneVehicles; ++v) {
            const int64_t values[3] = {50000000 + v * 100000 + step * 100, 15000000 + step * 100,
                                       200 + (step + v) % 50};
            const vqxdb_info_t *infos[3] = {&lat_info, &lon_info, &temp_info};
            for (int k = 0; k < 3; ++k) {
                uint8_t r[4 + VQXDB_VALUE_SIZE] = {};
                std::memcpy(r, &time, 4);
                vqxdb_value_set_int(values[k], infos[k], r + 4);
                vqxdb_table_append(db, tables[static_cast<size_t>(v * 3 + k)], r);
            }
        }
        if (!locked) vqxdb_unlock(db);
        ++step;
        last = time;
    }
};

} // namespace

static void BM_map_pane_live(benchmark::State &state)
{
    vqx_bench::offscreen_app();
    // The program's registrations first (they set the sites' answers, which the bench replaces).
    vqxw::run_registrations();
    std::string folder = (std::filesystem::temp_directory_path() / "vqxmappaneXXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    vqxdb_global_init();
    vqxdb_t cache;
    vqxdb_init(&cache);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    if (vqxdb_open(&cache, ("fdb:" + folder + "/cache.fdb").c_str(), 0, &options, 0) != 0) {
        state.SkipWithError("no data file");
        return;
    }
    map_pane_fleet fleet(&cache);
    {
        const int32_t now = static_cast<int32_t>(std::time(nullptr));
        vqxdb_lock(&cache, true);
        for (int i = 0; i < kMapPaneHistory; ++i) fleet.append(now - 86400 + i * kMapPaneHistoryStep, true);
        vqxdb_unlock(&cache);
    }

    vqxw::doc_template_registry docs;
    logdata_host_t host;
    host.find_site = [](const QString &path) -> CSite * {
        return path.startsWith(QStringLiteral("%1:").arg(kMapPaneSiteId)) ? map_pane_site() : nullptr;
    };
    host.site_name = [](CSite *) { return QStringLiteral("flota"); };
    host.own_name = [](CSite *) { return QStringLiteral("flota"); };
    host.site_cache = [&cache](CSite *) { return &cache; };
    host.update_cache = [](CSite *, const std::vector<log_cache_request_t> &, bool, bool, QWidget *, bool) { return 1; };
    host.update_cache_quiet = [](CSite *, const std::vector<log_cache_request_t> &) { return 1; };
    host.connected = [](CSite *) { return true; };
    host.documents = [&docs] { return &docs; };
    LogDataSetHost(host);
    logdata_pane_host_t pane_host;
    pane_host.data_dir = [folder] { return QString::fromStdString(folder); };
    pane_host.check_map = [](CSite *) { return true; };
    LogDataSetPaneHost(pane_host);
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    LogDataSetMdiArea([&area] { return &area; });
    const auto row = [](unsigned id, const char *doc, const char *view) {
        vqxw::doc_template t;
        t.resource_id = id;
        t.document_class = doc;
        t.view_class = view;
        return t;
    };
    docs.add(row(212, CDocLogDataCache::kClassName, CViewLogData::kViewClass));
    docs.add(row(3508, CDocLogDataCache::kClassName, CViewLogDataMap::kViewClass));
    LogDataSetBrowserTemplates(docs);
    LogDataSetMapTemplate(docs);
    vqxw::message_box_script boxes;

    double share = 0;
    int frames = 0, samples = 0, panes = 0;
    for (auto _ : state) {
        vqxw::document *doc = docs.open_document(docs.templates()[0].get(), QStringLiteral("%1:").arg(kMapPaneSiteId));
        auto *log_doc = dynamic_cast<CDocLogData *>(doc);
        if (log_doc == nullptr) {
            state.SkipWithError("no document");
            break;
        }
        std::vector<CViewLogDataMap *> maps;
        const int open = state.range(0) != 0 ? kMapPaneVehicles : 0;
        for (int v = 0; v < open; ++v) {
            const std::string lat = map_pane_fleet::name(v, "lat"), lon = map_pane_fleet::name(v, "lon"),
                              temp = map_pane_fleet::name(v, "temp");
            const char *names[] = {lat.c_str(), lon.c_str(), temp.c_str(), nullptr};
            vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
            if (!log_doc->OpenMap(names, -1)) break;
            for (QWidget *w : doc->views())
                if (auto *m = qobject_cast<CViewLogDataMap *>(w); m != nullptr && std::find(maps.begin(), maps.end(), m) == maps.end())
                    maps.push_back(m);
        }
        if (maps.size() != static_cast<size_t>(open)) {
            state.SkipWithError("the maps did not open");
            break;
        }
        area.tileSubWindows();
        map_pane_paints paints;
        for (CViewLogDataMap *m : maps) m->Map().installEventFilter(&paints);
        // The first reloads and paints settle before the span.
        {
            QEventLoop loop;
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
        }
        paints.paints = 0;
        const int64_t step0 = fleet.step;
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = map_pane_cpu_seconds();
        // The window's event loop runs meanwhile (the maps' repaints and the workers' posts);
        // each second the vehicles' new samples.
        for (int second = 0; second < kMapPaneSeconds; ++second) {
            const int32_t now = static_cast<int32_t>(std::time(nullptr));
            fleet.append(now > fleet.last ? now : fleet.last + 1);
            vqxdb_notify_listeners(&cache);
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double cpu = map_pane_cpu_seconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = 100.0 * cpu / wall;
        frames = paints.paints;
        samples = static_cast<int>(fleet.step - step0) * kMapPaneVehicles * 3;
        panes = static_cast<int>(maps.size());
        for (CViewLogDataMap *m : maps) {
            m->Map().removeEventFilter(&paints);
            m->Map().StopLoadThread();
        }
        docs.close_all_documents(false);
    }
    state.counters["cpu_share_%"] = share;
    state.counters["goal_%"] = 2;
    state.counters["panes"] = panes;
    state.counters["map_frames"] = frames;
    state.counters["samples"] = samples;
    LogDataSetMdiArea(nullptr);
    LogDataSetPaneHost({});
    LogDataSetHost({});
    vqxdb_close(&cache);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_map_pane_live)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
