// The self-tuning chart of the ZT620A tuning view and the self-tuning fit:
//  - the chart's full paint (the cached picture drawn anew through the off-screen context, then
//    shown) of a history of 1023 records, the most it holds (at 1024 it keeps every second
//    one), with the measurement, the output and the model curve, beside a plain QWidget
//    painting the same three curves, the two value scales, the time axis with its rotated labels
//    and the legend with QPainter, in the same run. Goal: the chart reaches at least 0.5x the
//    paints per second of the plain widget.
//  - the CPU time of one timer tick (a record added, the chart drawn anew and shown) as a share
//    of one core at the tuning view's 10-second period (cpu_share_%, goal below 2 %), and at the
//    shortest period of 1 second (cpu_share_1s_%, no goal).
//  - the model 5 fit (second order with dead time) over a full buffer of 4095 samples of a
//    recorded response, the costliest identification; reported, no goal (it runs once per
//    experiment on the view's computation thread).
// Run interleaved: --benchmark_filter=AutoTuning --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true. The widgets run offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench_qt_app.h"
#include "bench_view_refresh.h"
#include "climate/auto_tuning.h"
#include "climate/auto_tuning_graph.h"

namespace {

constexpr int kTuneWidth = 900;
constexpr int kTuneHeight = 420;
constexpr unsigned kTuneRecords = CAutoTuningGraphModel::max_records - 1;
// One record per tick and one empty record at the start: no record scrolls out of view.
constexpr unsigned kTunePeriod = 1440;
constexpr unsigned kTuneStep = 100;

// The experiment the history shows: a first-order-plus-dead-time response to an output step of
// 20 % to 30 % at record kTuneStep.
float tune_measurement(unsigned i)
{
    if (i < kTuneStep + 8) return 21.0f + 0.02f * static_cast<float>(i % 3);
    return 21.0f + 6.0f * static_cast<float>(1.0 - std::exp(-(static_cast<double>(i) - kTuneStep - 8) / 150.0));
}
float tune_output(unsigned i) { return i < kTuneStep ? 20.0f : 30.0f; }

// Fills a started chart with records up to the count (the ones the start made included).
void tune_fill(CAutoTuningGraphModel &graph, unsigned count)
{
    for (unsigned i = graph.GetRecordCount(); i < count; ++i) {
        graph.SetMeasuredValue(tune_measurement(i));
        graph.SetOutputValue(tune_output(i));
        if (i == kTuneStep) graph.MarkStep();
        graph.OnTimer();
    }
    graph.ShowModel(2, 6.0f / 10.0f, 150.0f * kTunePeriod, 0.0f, 8.0f * kTunePeriod,
                    tune_measurement(kTuneStep), tune_measurement(count - 1));
}

struct tune_chart {
    CAutoTuningGraph graph;

    tune_chart()
    {
        graph.resize(kTuneWidth, kTuneHeight);
        graph.SetChannelCaption(0, QStringLiteral("Temperatura"), QStringLiteral("\xC2\xB0" "C"));
        graph.SetChannelCaption(1, QStringLiteral("Wyjście"), QStringLiteral("%"));
        graph.SetChannelCaption(2, QStringLiteral("Model"), QString());
        graph.ShowModelLegend(1);
        graph.Start(kTunePeriod);
        tune_fill(graph, kTuneRecords);
        graph.show();
        QCoreApplication::processEvents();
    }
    void paint()
    {
        graph.Redraw();
        graph.repaint();
    }
};

// The same picture drawn directly with QPainter: the values mapped to the plot each paint, the
// curves as polylines in the chart's pens, the scale labels and lines, the rotated time labels
// and the legend.
class tune_plain : public QWidget {
public:
    tune_plain()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (unsigned i = 1; i < kTuneRecords; ++i) {
            values[0].push_back(tune_measurement(i));
            values[1].push_back(tune_output(i));
            const double t = (static_cast<double>(i) - kTuneStep) * kTunePeriod;
            values[2].push_back(i < kTuneStep ? NAN
                                              : tune_measurement(kTuneStep) +
                                                    CAutoTuning::ModelResponse(2, 1.0f, 150.0f * kTunePeriod, 0.0f,
                                                                               8.0f * kTunePeriod, static_cast<float>(t)) *
                                                        (tune_measurement(kTuneRecords - 1) - tune_measurement(kTuneStep)));
        }
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        timeFont.setPixelSize(10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int left = 60, right = width() - 10, top = 30, bottom = height() - 45;
        p.fillRect(rect(), Qt::black);
        const int mins[3] = {20, 0, 20}, maxs[3] = {28, 100, 28};
        const QColor colours[3] = {QColor(120, 130, 228), QColor(230, 30, 60), QColor(192, 192, 192)};
        p.setFont(font);
        for (int c = 0; c < 2; ++c) { // the value scales
            const int col = 10 + 25 * c;
            const double ys = static_cast<double>(bottom - top) / (maxs[c] - mins[c]);
            const int step = c == 0 ? 1 : 20;
            p.setPen(colours[c]);
            for (int v = mins[c]; v <= maxs[c]; v += step) {
                const int y = bottom - static_cast<int>((v - mins[c]) * ys);
                p.drawText(QRect(col, y - 7, 25, 14), Qt::AlignCenter, QString::asprintf("%.0f", static_cast<double>(v)));
            }
            p.setPen(Qt::white);
            p.drawText(QRect(25 * c, 0, 45, 25), Qt::AlignCenter, c == 0 ? QStringLiteral("\xC2\xB0" "C") : QStringLiteral("%"));
            p.drawLine(col, top, col, bottom);
            p.drawLine(col + 25, top, col + 25, bottom);
        }
        const double xs = static_cast<double>(right - left - 1) / static_cast<double>(values[0].size());
        for (int c = 0; c < 3; ++c) { // the curves
            const double ys = static_cast<double>(bottom - top) / (maxs[c] - mins[c]);
            points.clear();
            for (size_t i = 0; i < values[c].size(); ++i) {
                if (std::isnan(values[c][i])) continue;
                points.push_back(QPointF(left + static_cast<double>(i) * xs,
                                         bottom - std::trunc((values[c][i] - mins[c]) * ys)));
            }
            p.setPen(QPen(colours[c], c == 2 ? 1 : 2));
            p.drawPolyline(points.data(), static_cast<int>(points.size()));
        }
        p.setPen(Qt::white); // the time axis and its labels
        p.drawLine(left, bottom, width(), bottom);
        p.setFont(timeFont);
        for (int d = 0; d <= 3; ++d) {
            p.save();
            p.translate(left + d * (right - left) / 3.0 - 5, height() - 5);
            p.rotate(-90);
            p.drawText(QPointF(0, QFontMetrics(timeFont).ascent()),
                       QString::asprintf("%02d:%02d:%02d", 10 + d, 20, 30));
            p.restore();
        }
        p.setFont(font); // the legend
        const QString legend[3] = {QStringLiteral("Temperatura [ 27.0 ]"), QStringLiteral("Wyjście [ 30.0 ]"),
                                   QStringLiteral("Model")};
        int x = left + 10;
        const QFontMetrics metrics(font);
        for (int c = 0; c < 3; ++c) {
            p.setPen(QPen(colours[c], c == 2 ? 1 : 2));
            p.drawLine(x, 8, x + 10, 8);
            p.setPen(Qt::white);
            p.drawText(x + 15, 12, legend[c]);
            x += metrics.horizontalAdvance(legend[c]) + 25;
        }
    }

private:
    std::vector<float> values[3];
    std::vector<QPointF> points;
    QFont font{QStringLiteral("Arial")};
    QFont timeFont{QStringLiteral("Arial")};
};

void BM_AutoTuningGraphPaint1023(benchmark::State &state)
{
    vqx_bench::client_app();
    tune_chart chart;
    if (chart.graph.GetRecordCount() != kTuneRecords) {
        state.SkipWithError("the history does not hold its 1023 records");
        return;
    }
    for (auto _ : state) chart.paint();
    state.SetItemsProcessed(state.iterations());
    state.counters["records"] = chart.graph.GetRecordCount();
}
BENCHMARK(BM_AutoTuningGraphPaint1023)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AutoTuningPlainQPainter1023(benchmark::State &state)
{
    vqx_bench::client_app();
    tune_plain plain;
    plain.resize(kTuneWidth, kTuneHeight);
    plain.show();
    QCoreApplication::processEvents();
    for (auto _ : state) plain.repaint();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoTuningPlainQPainter1023)->UseRealTime()->Unit(benchmark::kMillisecond);

// One timer tick on a full history: the record added (the 1023rd), the chart drawn anew and
// shown; the history taken back to 1022 records untimed.
void BM_AutoTuningGraphTickCpuShare(benchmark::State &state)
{
    vqx_bench::client_app();
    tune_chart chart;
    double cpu = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chart.graph.Clear();
        chart.graph.SetMeasuredValue(tune_measurement(0));
        chart.graph.SetOutputValue(tune_output(0));
        tune_fill(chart.graph, kTuneRecords - 1);
        chart.paint();
        chart.graph.SetMeasuredValue(tune_measurement(kTuneRecords));
        chart.graph.SetOutputValue(tune_output(kTuneRecords));
        state.ResumeTiming();
        const double t0 = vqx_bench::thread_cpu_ms();
        chart.graph.OnTimer();
        chart.graph.repaint();
        cpu += vqx_bench::thread_cpu_ms() - t0;
        ++ticks;
    }
    const double per_tick_ms = ticks > 0 ? cpu / static_cast<double>(ticks) : 0;
    state.counters["cpu_ms_per_tick"] = per_tick_ms;
    state.counters["cpu_share_%"] = 100.0 * per_tick_ms / 10000.0;
    state.counters["cpu_share_1s_%"] = 100.0 * per_tick_ms / 1000.0;
}
BENCHMARK(BM_AutoTuningGraphTickCpuShare)->Iterations(50)->Unit(benchmark::kMillisecond);

// A recorded response that fills the buffer to 4095 samples: a first-order-plus-dead-time
// process (time constant 600 s, dead time 60 s) with a spike every ten seconds, which keeps
// the swing above the band until the last minute.
struct tune_full_buffer {
    CAutoTuning at;
    std::atomic<int> seconds{0};
    bool stepped = false;

    float value() const
    {
        const int t = seconds.load();
        double y = 20.0;
        if (stepped && t > 60) y += 5.0 * (1.0 - std::exp(-(t - 60) / 600.0));
        if (stepped && t < 4035 && t % 10 == 4) y += 1.0;
        return static_cast<float>(y);
    }
    static bool wait(const std::function<int()> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
            if (std::chrono::steady_clock::now() > deadline) return false;
            else std::this_thread::yield();
        return true;
    }
    bool record()
    {
        at.SetPause([this] {
            ++seconds;
            at.SetMeasurement(value());
        });
        at.SetMeasurement(value());
        at.StartStabilisation(60, 0.05f, 0.0f, 100.0f);
        if (!wait([this] { return at.IsStabilisationDone(); }) || at.GetStatus() != CAutoTuning::status_stable)
            return false;
        stepped = true;
        seconds = 0;
        at.SetStep(10);
        at.StartResponse();
        return wait([this] { return at.IsResponseDone(); }) &&
               at.GetStatus() == CAutoTuning::status_response_settled;
    }
};

void BM_AutoTuningFitModel5(benchmark::State &state)
{
    tune_full_buffer run;
    if (!run.record()) {
        state.SkipWithError("the response did not settle");
        return;
    }
    float kp = 0, ti = 0, td = 0, gain = 0, tau1 = 0, tau2 = 0, dead = 0;
    for (auto _ : state) {
        const int ok = run.at.Compute(CAutoTuning::rule_model, CAutoTuning::method_model_5, &kp, &ti, &td,
                                      &gain, &tau1, &tau2, &dead);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["samples"] = static_cast<double>(run.at.GetSamples().size());
    state.counters["tau1_s"] = tau1;
    state.counters["tau2_s"] = tau2;
    state.counters["dead_s"] = dead;
}
BENCHMARK(BM_AutoTuningFitModel5)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
