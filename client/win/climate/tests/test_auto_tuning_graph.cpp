// The self-tuning chart's history without a window: the wait for both values, the empty half
// hour scrolling out, the halving at 1024 records that keeps every record's time, the scales'
// ranges, the model curve from the step on, and the drawing into an image (the channels' lines
// where their values put them, the model curve in its own colour, an invalid record breaking a
// line, a short picture left blank).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "climate/auto_tuning.h"
#include "climate/auto_tuning_graph.h"

namespace {

// The model with the timer left to the test.
struct graph_model : CAutoTuningGraphModel {
    int invalidated = 0;
    unsigned ticks_ms = 0;
    void Invalidate() override { ++invalidated; }
    void StartTicks(unsigned ms) override { ticks_ms = ms; }
    void Tick(float measured, float output) {
        SetMeasuredValue(measured);
        SetOutputValue(output);
        OnTimer();
    }
};

bool near_colour(QRgb got, const QColor &want, int tolerance = 30) {
    const QColor g(got);
    return std::abs(g.red() - want.red()) <= tolerance && std::abs(g.green() - want.green()) <= tolerance &&
           std::abs(g.blue() - want.blue()) <= tolerance;
}

// Whether a colour lies in a column of pixels within rows y - 2 .. y + 2.
bool colour_near_row(const QImage &image, int x, int y, const QColor &want) {
    for (int dy = -2; dy <= 2; ++dy)
        if (y + dy >= 0 && y + dy < image.height() && near_colour(image.pixel(x, y + dy), want)) return true;
    return false;
}

} // namespace

TEST(ClimateAutoTuningGraph, StartFillsTheEmptyHalfHourOnce) {
    struct row {
        unsigned period, effective, records;
    } rows[] = {{10, 10, 180}, {60, 60, 30}, {0, 1, 900}, {1441, 1, 900}, {1440, 1440, 1}};
    for (const row &r : rows) {
        graph_model g;
        ASSERT_EQ(g.Start(r.period), 1) << r.period;
        EXPECT_TRUE(g.IsRunning());
        EXPECT_EQ(g.GetPeriod(), r.effective);
        EXPECT_EQ(g.ticks_ms, r.effective * 1000u);
        // Period 1: 1800 calls halve the history once, so fewer records of two seconds each.
        EXPECT_EQ(g.GetRecordCount(), r.records) << r.period;
        EXPECT_EQ(static_cast<int64_t>(g.GetRecordStride()) * r.effective * g.GetRecordCount(),
                  1800 / r.effective * r.effective); // whole periods of the half hour
        EXPECT_EQ(g.GetFirst(), 0u);
        EXPECT_EQ(g.GetLast(), g.GetRecordCount() - 1);
        float v = 0;
        EXPECT_EQ(g.GetRecord(0).GetValue(0, &v), 0);
        // Started again while running: refused, nothing changes.
        g.ticks_ms = 0;
        EXPECT_EQ(g.Start(5), 0);
        EXPECT_EQ(g.GetPeriod(), r.effective);
        EXPECT_EQ(g.ticks_ms, 0u);
        EXPECT_EQ(g.GetRecordCount(), r.records);
    }
}

TEST(ClimateAutoTuningGraph, RecordsWaitForBothValuesAndScrollTheHalfHourOut) {
    graph_model g;
    // Values handed in while stopped are dropped.
    g.SetMeasuredValue(20);
    g.SetOutputValue(30);
    ASSERT_EQ(g.Start(10), 1);
    g.OnTimer();
    EXPECT_EQ(g.GetRecordCount(), 180u);
    g.SetMeasuredValue(20);
    g.OnTimer();
    EXPECT_EQ(g.GetRecordCount(), 180u); // the output is still missing
    g.SetOutputValue(30);
    g.OnTimer();
    ASSERT_EQ(g.GetRecordCount(), 181u);
    float v = 0;
    ASSERT_EQ(g.GetRecord(180).GetValue(0, &v), 1);
    EXPECT_EQ(v, 20.0f);
    ASSERT_EQ(g.GetRecord(180).GetValue(1, &v), 1);
    EXPECT_EQ(v, 30.0f);
    EXPECT_EQ(g.GetRecord(180).GetValue(2, &v), 0);
    EXPECT_EQ(g.GetRecord(180).GetValue(3, &v), 0);
    // The view shows 180 records that move on until the empty ones have left it.
    EXPECT_EQ(g.GetFirst(), 1u);
    for (int i = 0; i < 199; ++i) g.Tick(20, 30);
    EXPECT_EQ(g.GetFirst(), 180u);
    EXPECT_EQ(g.GetLast(), 379u);
    // The first real record comes one period after the start.
    EXPECT_EQ(g.RecordTime(180), g.GetTimeBase() + 1800);
    g.StopTimer();
    EXPECT_FALSE(g.IsRunning());
    g.Tick(25, 30);
    EXPECT_EQ(g.GetRecordCount(), 380u); // a stopped graph takes no more values
    g.AddRecords(25); // but is extended by empty records
    EXPECT_EQ(g.GetRecordCount(), 382u);
    float last = 0;
    EXPECT_EQ(g.GetRecord(381).GetValue(0, &last), 0);
}

// Each record keeps its time when the history halves, and the stride then thins the timer's calls.
TEST(ClimateAutoTuningGraph, HalvingKeepsEveryRecordsTime) {
    graph_model g;
    ASSERT_EQ(g.Start(10), 1);
    const int64_t base = g.GetTimeBase();
    // Tick n hands in n, so a record tells which tick made it: tick n lands at base + 10 * (179 + n).
    auto time_of_tick = [&](int n) { return base + 10 * (179 + n); };
    int n = 0;
    const unsigned expected_count[] = {1023, 512, 1023, 512};
    const int halvings_at[] = {843, 844, 1866, 1868}; // 180 + 844 = 1024; then 511 more of 2 ticks
    for (int k = 0; k < 4; ++k) {
        while (n < halvings_at[k]) g.Tick(static_cast<float>(++n), 50);
        EXPECT_EQ(g.GetRecordCount(), expected_count[k]) << "tick " << n;
    }
    EXPECT_EQ(g.GetRecordStride(), 4);
    for (unsigned i = 0; i < g.GetRecordCount(); ++i) {
        float v = 0;
        if (!g.GetRecord(i).GetValue(0, &v)) continue;
        ASSERT_EQ(g.RecordTime(i), time_of_tick(static_cast<int>(v))) << "record " << i << " of tick " << v;
    }
    EXPECT_EQ(g.GetLast(), g.GetRecordCount() - 1);
    EXPECT_EQ(g.GetFirst(), 45u); // the 180 empty records, now 45 of four periods each
    EXPECT_EQ(static_cast<int64_t>(g.GetRecordStride()) * 10 * g.GetFirst(), 1800);
}

TEST(ClimateAutoTuningGraph, ScalesWidenAroundTheValues) {
    struct row {
        const char *what;
        std::vector<std::pair<float, float>> values; // measured, output
        int min0, max0, min1, max1;
    } rows[] = {
        {"first value", {{20.2f, 40.0f}}, 18, 21, 38, 41},
        {"inside the range", {{20.2f, 40.0f}, {20.0f, 39.6f}}, 18, 21, 38, 41},
        {"widened both ways", {{20.2f, 40.0f}, {25.7f, 38.2f}, {12.3f, 38.2f}}, 11, 26, 37, 41},
        {"output beyond 0..100", {{20.0f, 40.0f}, {20.0f, -20.0f}, {20.0f, 150.0f}}, 18, 21, 0, 100},
        {"negative measurement", {{-3.7f, 0.0f}}, -5, -2, 0, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        graph_model g;
        ASSERT_EQ(g.Start(10), 1);
        for (const auto &v : r.values) g.Tick(v.first, v.second);
        EXPECT_EQ(g.GetAxisMin(0), r.min0);
        EXPECT_EQ(g.GetAxisMax(0), r.max0);
        EXPECT_EQ(g.GetAxisMin(1), r.min1);
        EXPECT_EQ(g.GetAxisMax(1), r.max1);
        // The model curve shares the measurement's scale.
        EXPECT_EQ(g.GetAxisMin(2), r.min0);
        EXPECT_EQ(g.GetAxisMax(2), r.max0);
    }
}

TEST(ClimateAutoTuningGraph, ModelCurveStartsAtTheStep) {
    graph_model g;
    ASSERT_EQ(g.Start(10), 1);
    for (int i = 0; i < 10; ++i) g.Tick(20, 30);
    const unsigned step = g.MarkStep();
    EXPECT_EQ(step, 190u);
    for (int i = 0; i < 30; ++i) g.Tick(25, 40);
    // Gain 0.5 per percent, 60 s, 20 s dead time, from 20 to 25: the curve follows the change
    // whatever the gain.
    g.ShowModel(2, 0.5f, 60.0f, 0.0f, 20.0f, 20.0f, 25.0f);
    float v = 0;
    EXPECT_EQ(g.GetRecord(step - 1).GetValue(2, &v), 0);
    ASSERT_EQ(g.GetRecord(step).GetValue(2, &v), 1);
    EXPECT_FLOAT_EQ(v, 20.0f);
    ASSERT_EQ(g.GetRecord(step + 2).GetValue(2, &v), 1); // 20 s: still within the dead time
    EXPECT_FLOAT_EQ(v, 20.0f);
    ASSERT_EQ(g.GetRecord(step + 8).GetValue(2, &v), 1); // 80 s: one time constant after it
    EXPECT_NEAR(v, 20.0f + 5.0f * (1.0f - std::exp(-1.0f)), 1e-4);
    // A gain of 0 draws the same curve.
    g.ShowModel(2, 0.0f, 60.0f, 0.0f, 20.0f, 20.0f, 25.0f);
    ASSERT_EQ(g.GetRecord(step + 8).GetValue(2, &v), 1);
    EXPECT_NEAR(v, 20.0f + 5.0f * (1.0f - std::exp(-1.0f)), 1e-4);
    // No such model: no curve at all.
    for (int model : {1, 6, -1}) {
        g.ShowModel(model, 0.5f, 60.0f, 0.0f, 20.0f, 20.0f, 25.0f);
        for (unsigned i = 0; i < g.GetRecordCount(); ++i) ASSERT_EQ(g.GetRecord(i).GetValue(2, &v), 0) << model;
    }
    // Clearing empties the history and forgets the step and the values.
    g.Clear();
    EXPECT_EQ(g.GetRecordCount(), 0u);
    EXPECT_EQ(g.GetStepIndex(), 0u);
    EXPECT_EQ(g.GetRecordStride(), 1);
    g.OnTimer();
    EXPECT_EQ(g.GetRecordCount(), 0u);
}

TEST(ClimateAutoTuningGraph, DrawsTheChannelsWhereTheirValuesLie) {
    graph_model g;
    g.SetChannelCaption(0, QStringLiteral("Temperatura"), QStringLiteral("°C"));
    g.SetChannelCaption(1, QStringLiteral("Wyjście"), QStringLiteral("%"));
    g.SetChannelCaption(2, QStringLiteral("Model 1"), QString());
    g.SetChannelCaption(3, QStringLiteral("nic"), QString()); // no such channel
    ASSERT_EQ(g.Start(10), 1);
    for (int i = 0; i < 10; ++i) g.Tick(22.0f, 20.0f);
    const unsigned step = g.MarkStep();
    for (int i = 0; i < 10; ++i) g.Tick(28.0f, 80.0f);
    // The first 180 empty records have scrolled by 20: the view shows records 20..199.
    ASSERT_EQ(g.GetFirst(), 20u);
    g.ShowModel(3, 1.0f, 30.0f, 0.0f, 0.0f, 22.0f, 28.0f);
    g.ShowModelLegend(1);
    EXPECT_TRUE(g.IsDirty());

    const QRect client(0, 0, 640, 400);
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter p(&image);
        g.DrawChart(p, client);
    }
    EXPECT_FALSE(g.IsDirty());
    // Black background, away from lines and texts.
    EXPECT_TRUE(near_colour(image.pixel(300, 200), QColor(0, 0, 0), 0));
    // Channel 0 on its flat part before the step, channel 1 after it.
    const int x0 = static_cast<int>(g.RecordX(client, 185));
    EXPECT_TRUE(colour_near_row(image, x0, g.ValueY(client, 0, 22.0f), CAutoTuningGraphModel::channel_colours[0]));
    const int x1 = static_cast<int>(g.RecordX(client, 196));
    EXPECT_TRUE(colour_near_row(image, x1, g.ValueY(client, 1, 80.0f), CAutoTuningGraphModel::channel_colours[1]));
    // The model's curve, 30 s (three records) after the step: 63 % of the way.
    const float model = 22.0f + 6.0f * (1.0f - std::exp(-1.0f));
    const int xm = static_cast<int>(g.RecordX(client, step + 3));
    EXPECT_TRUE(colour_near_row(image, xm, g.ValueY(client, 2, model), CAutoTuningGraphModel::channel_colours[2]));
    // The time axis is white.
    EXPECT_TRUE(near_colour(image.pixel(400, client.height() - 45), QColor(255, 255, 255), 0));
    // The empty records draw nothing: no channel colour left of the first real record.
    const int xe = static_cast<int>(g.RecordX(client, 178));
    for (int y = 35; y < client.height() - 50; ++y)
        ASSERT_FALSE(near_colour(image.pixel(xe, y), CAutoTuningGraphModel::channel_colours[0])) << y;

    // Too short a picture keeps only its background.
    const QRect low(0, 0, 640, 80);
    QImage small(low.size(), QImage::Format_RGB32);
    small.fill(Qt::gray);
    {
        QPainter p(&small);
        g.DrawChart(p, low);
    }
    for (int x = 0; x < low.width(); x += 7)
        for (int y = 0; y < low.height(); y += 5) ASSERT_EQ(small.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
}
