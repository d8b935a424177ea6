// The graph control drawing one history series of 100,000 and of 1,000,000 samples into a plot
// 1,000 pixels wide (the whole picture: frame, axes, labels, the series with its per-column
// thinning), beside QPainter::drawPolyline of the same samples' points, computed beforehand, with
// the same pen onto the same pixmap. Run with repetitions and interleaving to compare medians
// (one command line):
//   vqx_bench --benchmark_filter=graph --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "controls/graph_model.h"
#include "bench_qt_app.h"

namespace {

constexpr int32_t kGraphBenchT0 = 1780272000;
constexpr int kGraphBenchPlot = 1000;
constexpr int kGraphBenchHeight = 500;

QApplication &graph_bench_app() { return vqx_bench::offscreen_app(); }

// A chart with one temperature series of n samples one second apart (a noisy slow wave) and a
// pixmap whose width makes its plot kGraphBenchPlot pixels wide.
struct graph_bench_chart {
    CGraphModel model;
    QPixmap pixmap;
    QPolygonF points;
    vqxw::draw_rect client{};

    explicit graph_bench_chart(int n) {
        model.options_source = [] { return graph_options{}; };
        model.m_infoLine = 0;
        model.m_minMax = 0;
        auto *s = new CGraphSeries;
        s->name = "bench/T";
        s->table_type = VQXDB_TYPE_DATA;
        s->display_name = QStringLiteral("T");
        s->owner_data = 0x0000FF;
        vqxdb_info_parse(&s->info, "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7");
        s->data = new list_t;
        list_init(s->data, true);
        for (int i = 0; i < n; ++i) {
            uint8_t rec[4 + VQXDB_VALUE_SIZE] = {};
            const int32_t t = kGraphBenchT0 + i;
            std::memcpy(rec, &t, 4);
            const int32_t v = 200 + (i / 500) % 300 + (i * 7919) % 37;
            vqxdb_value_set_int(v, &s->info, rec + 4);
            void *r = std::malloc(sizeof rec);
            std::memcpy(r, rec, sizeof rec);
            list_append(s->data, r);
        }
        model.m_series.InsertByOrder(s);
        model.m_series.AssignAxis(s);
        CGraphAxis *a = s->axis;
        a->view_min = 0;
        a->view_max = 1000;
        a->auto_range = 0;
        model.m_timeMode = 1;
        model.m_dataStart = kGraphBenchT0;
        model.m_dataEnd = kGraphBenchT0 + n - 1;
        model.m_viewStart = kGraphBenchT0;
        // Measure once, then widen the picture until the plot is 1,000 pixels wide.
        int width = kGraphBenchPlot + 100;
        for (int round = 0; round < 3; ++round) {
            pixmap = QPixmap(width, kGraphBenchHeight);
            QPainter p(&pixmap);
            vqxw::painter_surface dc(p, pixmap);
            client = {0, 0, width, kGraphBenchHeight};
            model.Draw(dc, client, false, 96);
            width += kGraphBenchPlot - model.m_layout.plot_width;
        }
        const graph_layout &L = model.m_layout;
        points.reserve(n);
        for (int i = 0; i < n; ++i) {
            const int32_t v = 200 + (i / 500) % 300 + (i * 7919) % 37;
            points.append(QPointF(L.plot_left + static_cast<double>(L.plot_width) * i / (n - 1),
                                  L.plot_bottom - static_cast<double>(v) * L.plot_height / 1000));
        }
    }
};

graph_bench_chart &graph_bench_get(int n) {
    graph_bench_app();
    static std::unique_ptr<graph_bench_chart> small, large;
    auto &slot = n <= 100000 ? small : large;
    if (!slot) slot = std::make_unique<graph_bench_chart>(n);
    return *slot;
}

void BM_graph_draw(benchmark::State &state) {
    graph_bench_chart &c = graph_bench_get(static_cast<int>(state.range(0)));
    if (c.model.m_layout.plot_width != kGraphBenchPlot) state.SkipWithError("plot not 1000 pixels wide");
    for (auto _ : state) {
        c.pixmap.fill(Qt::black);
        QPainter p(&c.pixmap);
        vqxw::painter_surface dc(p, c.pixmap);
        c.model.Draw(dc, c.client, false, 96);
        benchmark::DoNotOptimize(c.model.m_dirty);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_graph_draw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_graph_draw_polyline_qt(benchmark::State &state) {
    graph_bench_chart &c = graph_bench_get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        c.pixmap.fill(Qt::black);
        QPainter p(&c.pixmap);
        p.setPen(QPen(QColor(255, 0, 0), 2));
        p.drawPolyline(c.points);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_graph_draw_polyline_qt)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
