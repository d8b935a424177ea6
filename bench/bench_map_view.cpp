// The map's frames: 200 cached tiles drawn by the map view (tiles of its memory cache, the
// zoom control and scale) beside QPainter::drawImage of the same images at the same places; and
// the map control's frame with a route of 100,000 positions and its markers (the route built
// from latitude, longitude and measured series of 500,000 samples in all) beside
// QPainter::drawPolyline of the same projected points and drawImage of the same marker icons.
// Run with repetitions and interleaving to compare medians (one command line):
//   vqx_bench --benchmark_filter=map_ --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_qt_app.h"
#include "controls/controls_string_ids.h"
#include "controls/map_ctrl.h"

namespace {

constexpr int kMapBenchTilesX = 20;
constexpr int kMapBenchTilesY = 10;
constexpr int kMapBenchZoom = 10;
constexpr int kMapBenchPositions = 100000;
constexpr int kMapBenchMeasured = 3; // with the coordinates: 500,000 samples
constexpr int32_t kMapBenchT0 = 1780272000;

QApplication &map_bench_app() { return vqx_bench::offscreen_app({{"controls", vqxw::controls_strings()}}); }

// 200 tiles of zoom 10 in a cache folder, a view showing exactly them and the same images.
struct map_bench_tiles {
    QTemporaryDir dir;
    CMapView view;
    QImage frame{kMapBenchTilesX * kMapTileSize, kMapBenchTilesY * kMapTileSize, QImage::Format_ARGB32_Premultiplied};
    std::vector<QImage> images;
    std::vector<QPoint> places;

    map_bench_tiles()
    {
        const int x0 = 560, y0 = 330;
        const std::string folder = dir.path().toStdString();
        for (int y = 0; y < kMapBenchTilesY; ++y)
            for (int x = 0; x < kMapBenchTilesX; ++x) {
                QImage tile(kMapTileSize, kMapTileSize, QImage::Format_RGB32);
                tile.fill(QColor((x * 37) % 256, (y * 53) % 256, 120));
                QPainter p(&tile);
                p.drawLine(0, 0, 255, 255);
                p.end();
                QDir().mkpath(QString::fromStdString(folder + "/10/" + std::to_string(x0 + x)));
                tile.save(QString::fromStdString(CMapTileFetcher::TilePath(folder, 10, x0 + x, y0 + y)), "PNG");
                images.push_back(tile.convertToFormat(QImage::Format_ARGB32_Premultiplied));
                places.emplace_back(x * kMapTileSize, y * kMapTileSize);
            }
        view.resize(frame.size());
        view.SetCacheFolder(folder);
        view.SetZoom(kMapBenchZoom);
        view.SetCenter(map_unproject(QPointF((x0 + kMapBenchTilesX / 2.0) * kMapTileSize,
                                             (y0 + kMapBenchTilesY / 2.0) * kMapTileSize),
                                     kMapBenchZoom));
        // The first frame reads the tiles into the view's memory cache.
        QPainter p(&frame);
        view.DrawMap(p, view.rect());
    }
};

map_bench_tiles &map_bench_tiles_get()
{
    map_bench_app();
    static std::unique_ptr<map_bench_tiles> tiles;
    if (!tiles) tiles = std::make_unique<map_bench_tiles>();
    return *tiles;
}

void BM_map_tiles(benchmark::State &state)
{
    map_bench_tiles &t = map_bench_tiles_get();
    for (auto _ : state) {
        QPainter p(&t.frame);
        t.view.DrawMap(p, t.view.rect());
    }
    state.SetItemsProcessed(state.iterations() * kMapBenchTilesX * kMapBenchTilesY);
}
BENCHMARK(BM_map_tiles)->Unit(benchmark::kMillisecond);

void BM_map_tiles_draw_image_qt(benchmark::State &state)
{
    map_bench_tiles &t = map_bench_tiles_get();
    for (auto _ : state) {
        QPainter p(&t.frame);
        for (size_t i = 0; i < t.images.size(); ++i) p.drawImage(t.places[i], t.images[i]);
    }
    state.SetItemsProcessed(state.iterations() * kMapBenchTilesX * kMapBenchTilesY);
}
BENCHMARK(BM_map_tiles_draw_image_qt)->Unit(benchmark::kMillisecond);

// A series of history records built in memory.
CMapSeries *map_bench_series(const char *name, const char *info, int count, int step,
                             int32_t (*value)(int i))
{
    auto *s = new CMapSeries;
    s->name = name;
    s->display_name = QString::fromUtf8(name);
    s->table_type = VQXDB_TYPE_DATA;
    vqxdb_info_parse(&s->info, info);
    s->data = new list_t;
    list_init(s->data, true);
    for (int i = 0; i < count; ++i) {
        uint8_t rec[4 + VQXDB_VALUE_SIZE] = {};
        const int32_t t = kMapBenchT0 + i * step;
        std::memcpy(rec, &t, 4);
        vqxdb_value_set_int(value(i), &s->info, rec + 4);
        void *r = std::malloc(sizeof rec);
        std::memcpy(r, rec, sizeof rec);
        list_append(s->data, r);
    }
    s->loaded = 1;
    s->first_loaded = kMapBenchT0;
    s->last_loaded = kMapBenchT0 + (count - 1) * step;
    s->record_count = count;
    return s;
}

// The control with a drive of 100,000 fixes 10 s apart (rows back and forth over 10 by 4
// degrees, every fix a move) and three measured series of 100,000 samples; the route built, the
// view fitted to it.
struct map_bench_route {
    CMapCtrl ctrl;
    QImage frame{1600, 1000, QImage::Format_ARGB32_Premultiplied};
    std::vector<QPointF> points;
    std::vector<std::pair<QPoint, const QImage *>> icons;

    map_bench_route()
    {
        ctrl.resize(frame.size());
        ctrl.m_legendShown = 0;
        ctrl.Create();
        ctrl.StopLoadThread();
        // Rows of 1,000 fixes 0.01 degrees apart, back and forth, 0.04 degrees between rows.
        const auto lat = [](int i) { return static_cast<int32_t>(50000000 + (i / 1000) * 40000); };
        const auto lon = [](int i) {
            const int step = (i / 1000) % 2 == 0 ? i % 1000 : 999 - i % 1000;
            return static_cast<int32_t>(15000000 + step * 10000);
        };
        ctrl.m_series.Insert(map_bench_series("car/lat", "s3.6|deg|888.888888|42|4|0|0|0|0|0", kMapBenchPositions, 10, lat));
        ctrl.m_series.Insert(map_bench_series("car/lon", "s3.6|deg|888.888888|43|4|0|0|0|0|0", kMapBenchPositions, 10, lon));
        static const char *const names[kMapBenchMeasured] = {"car/t1", "car/t2", "car/t3"};
        for (const char *name : names)
            ctrl.m_series.Insert(map_bench_series(name, "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7", kMapBenchPositions,
                                                  10, [](int i) { return 40 + (i % 300); }));
        ctrl.m_zoomToFitPending = 1;
        ctrl.BuildPositions(false);
        QPainter p(&frame);
        ctrl.DrawMap(p, ctrl.rect());
        p.end();
        // The same frame's points and icons, projected once.
        std::lock_guard<std::recursive_mutex> g(ctrl.DrawLock());
        for (const map_polyline &line : ctrl.Polylines())
            for (const map_lonlat &q : line.points) points.push_back(ctrl.ToWindow(q));
        for (const map_marker &m : ctrl.Markers()) {
            if (ctrl.Zoom() < m.min_zoom || ctrl.Zoom() > m.max_zoom) continue;
            const map_icon &icon = ctrl.Icons()[static_cast<size_t>(m.icon)];
            const QPointF at = ctrl.ToWindow(m.pos);
            icons.emplace_back(QPoint(static_cast<int>(std::lround(at.x())) - icon.anchor_x,
                                      static_cast<int>(std::lround(at.y())) - icon.anchor_y),
                               &icon.image);
        }
    }
};

map_bench_route &map_bench_route_get()
{
    map_bench_app();
    static std::unique_ptr<map_bench_route> route;
    if (!route) route = std::make_unique<map_bench_route>();
    return *route;
}

void BM_map_route(benchmark::State &state)
{
    map_bench_route &r = map_bench_route_get();
    if (r.points.size() < 1000) state.SkipWithError("no route built");
    for (auto _ : state) {
        r.frame.fill(Qt::white);
        QPainter p(&r.frame);
        r.ctrl.DrawMap(p, r.ctrl.rect());
    }
    state.counters["points"] = static_cast<double>(r.points.size());
    state.counters["markers"] = static_cast<double>(r.icons.size());
}
BENCHMARK(BM_map_route)->Unit(benchmark::kMillisecond);

void BM_map_route_polyline_qt(benchmark::State &state)
{
    map_bench_route &r = map_bench_route_get();
    for (auto _ : state) {
        r.frame.fill(Qt::white);
        QPainter p(&r.frame);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen{QColor::fromRgb(kMapRouteColor)};
        pen.setWidth(2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(r.points.data(), static_cast<int>(r.points.size()));
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const auto &[at, image] : r.icons) p.drawImage(at, *image);
    }
}
BENCHMARK(BM_map_route_polyline_qt)->Unit(benchmark::kMillisecond);

} // namespace
