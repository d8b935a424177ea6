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
#include <QMdiSubWindow>
#include <QPainter>
#include <QWidget>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <climits>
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
#include "bench_temp_cache.h"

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

// The last 24 hours of every vehicle, written into the cache before a benchmark starts.
void map_pane_history(map_pane_fleet &fleet, vqxdb_t *cache)
{
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    vqxdb_lock(cache, true);
    for (int i = 0; i < kMapPaneHistory; ++i) fleet.append(now - 86400 + i * kMapPaneHistoryStep, true);
    vqxdb_unlock(cache);
}

} // namespace

static void BM_map_pane_live(benchmark::State &state)
{
    vqx_bench::offscreen_app();
    // The program's registrations first (they set the sites' answers, which the bench replaces).
    vqxw::run_registrations();
    std::string folder;
    vqxdb_t cache;
    if (!vqx_bench::open_temp_cache(state, "vqxmappaneXXXXXX", &folder, &cache)) return;
    map_pane_fleet fleet(&cache);
    map_pane_history(fleet, &cache);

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

namespace {

// The floor: the same visible work done the plainest way. Each second, per vehicle, the new
// samples of its three tables read from the cache (one range read each, from the newest time
// read before), their positions appended to a plain vector, and a plain widget of the map's size
// repainted: the route as one antialiased polyline of every position and ten lines of text.
class map_pane_floor_widget : public QWidget {
public:
    std::vector<QPointF> route;
    QString text;
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(224, 224, 224));
        p.setRenderHint(QPainter::Antialiasing, true);
        if (route.size() > 1) {
            double x0 = route.front().x(), x1 = x0, y0 = route.front().y(), y1 = y0;
            for (const QPointF &q : route) {
                x0 = std::min(x0, q.x()), x1 = std::max(x1, q.x());
                y0 = std::min(y0, q.y()), y1 = std::max(y1, q.y());
            }
            const double sx = (width() - 20) / std::max(x1 - x0, 1e-9), sy = (height() - 20) / std::max(y1 - y0, 1e-9);
            std::vector<QPointF> points;
            points.reserve(route.size());
            for (const QPointF &q : route) points.emplace_back(10 + (q.x() - x0) * sx, height() - 10 - (q.y() - y0) * sy);
            p.setPen(QPen(QColor(0, 0, 255), 2));
            p.drawPolyline(points.data(), static_cast<int>(points.size()));
        }
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(5, 5, -5, -5), Qt::AlignRight | Qt::AlignTop, text);
    }
};

} // namespace

static void BM_map_pane_floor(benchmark::State &state)
{
    vqx_bench::offscreen_app();
    std::string folder;
    vqxdb_t cache;
    if (!vqx_bench::open_temp_cache(state, "vqxmapfloorXXXXXX", &folder, &cache)) return;
    map_pane_fleet fleet(&cache);
    map_pane_history(fleet, &cache);
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    double share = 0;
    for (auto _ : state) {
        std::vector<map_pane_floor_widget *> panes;
        std::vector<int32_t> newest(kMapPaneVehicles, 0);
        std::vector<std::vector<double>> lat(kMapPaneVehicles), lon(kMapPaneVehicles), temp(kMapPaneVehicles);
        for (int v = 0; v < kMapPaneVehicles; ++v) {
            auto *w = new map_pane_floor_widget;
            area.addSubWindow(w)->show();
            panes.push_back(w);
        }
        area.tileSubWindows();
        // Reads what came since the last read and repaints the vehicles' widgets.
        const auto refresh = [&] {
            for (int v = 0; v < kMapPaneVehicles; ++v) {
                std::vector<double> *into[3] = {&lat[v], &lon[v], &temp[v]};
                const vqxdb_info_t *infos[3] = {&fleet.lat_info, &fleet.lon_info, &fleet.temp_info};
                int32_t last = newest[v];
                vqxdb_lock(&cache, false);
                for (int k = 0; k < 3; ++k) {
                    list_t got;
                    list_init(&got, true);
                    vqxdb_table_read(&cache, fleet.tables[static_cast<size_t>(v * 3 + k)], newest[v] + 1, INT32_MAX, &got, nullptr);
                    for (list_node_t *n = got.head; n != nullptr; n = n->next) {
                        const auto *r = static_cast<const uint8_t *>(n->data);
                        int32_t t = 0;
                        std::memcpy(&t, r, 4);
                        double value = 0;
                        vqxdb_value_to_double(r + 4, infos[k], &value, false);
                        into[k]->push_back(value);
                        last = std::max(last, t);
                    }
                    list_clear(&got);
                }
                vqxdb_unlock(&cache);
                newest[v] = last;
                map_pane_floor_widget &w = *panes[static_cast<size_t>(v)];
                const size_t n = std::min(lat[v].size(), lon[v].size());
                w.route.clear();
                for (size_t i = 0; i < n; ++i) w.route.emplace_back(lon[v][i], lat[v][i]);
                double sum = 0, lo = 1e300, hi = -1e300;
                for (double t : temp[v]) sum += t, lo = std::min(lo, t), hi = std::max(hi, t);
                QString text;
                for (int line = 0; line < 10; ++line)
                    text += QStringLiteral("auto%1 %2: %3 / %4 / %5\n").arg(v).arg(line).arg(lo).arg(sum / std::max<size_t>(temp[v].size(), 1)).arg(hi);
                w.text = text;
                w.update();
            }
        };
        refresh();
        {
            QEventLoop loop;
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = map_pane_cpu_seconds();
        for (int second = 0; second < kMapPaneSeconds; ++second) {
            const int32_t now = static_cast<int32_t>(std::time(nullptr));
            fleet.append(now > fleet.last ? now : fleet.last + 1);
            refresh();
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double cpu = map_pane_cpu_seconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = 100.0 * cpu / wall;
        area.closeAllSubWindows();
    }
    state.counters["cpu_share_%"] = share;
    vqxdb_close(&cache);
    std::filesystem::remove_all(folder);
}
// The floor of the pane's figure: its share less the writer's share (map_pane_live/0).
//   vqx_bench --benchmark_filter=map_pane_floor
BENCHMARK(BM_map_pane_floor)->Iterations(1)->Unit(benchmark::kSecond);
