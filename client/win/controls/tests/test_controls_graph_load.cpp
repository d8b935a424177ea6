// The graph control's loading and workers over a data source of the test: the reload, the load
// worker following new data after the database's change callback, its retries when the cache
// update fails (one error box per run of failures, waits doubling), and live series sampled once
// a second on an injected clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <map>
#include <mutex>

#include "controls/graph_ctrl.h"
#include "graph_test_series.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

constexpr int32_t kGldT0 = 1780272000;

// Tables of history samples by series name; a failing cache update on demand; live values.
class gld_source : public CGraphDataSource {
public:
    std::mutex lock;
    std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> tables;
    std::map<std::string, int32_t> live; // value in tenths; absent: no current value
    std::atomic<bool> fail{false};
    std::atomic<int> cache_calls{0};
    vqxdb_info_t info{};
    gld_source() { vqxdb_info_parse(&info, graph_test::kTempInfo); }

    bool LoadSeries(CGraphSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn, void *) override
    {
        std::lock_guard<std::mutex> hold(lock);
        for (CGraphSeries *s : list.Series()) {
            if (s->variable) continue;
            auto it = tables.find(s->name);
            if (it == tables.end()) continue;
            std::lock_guard<std::mutex> guard(s->lock);
            if (s->data == nullptr) {
                s->data = new list_t;
                list_init(s->data, true);
            }
            list_clear(s->data);
            for (const auto &[t, v] : it->second) {
                if (t < from || t > to) continue;
                uint8_t rec[4 + VQXDB_VALUE_SIZE] = {};
                std::memcpy(rec, &t, 4);
                vqxdb_value_set_int(v, &s->info, rec + 4);
                graph_test::append_record(s->data, rec, sizeof rec);
            }
            s->record_count = static_cast<int32_t>(list_count(s->data));
        }
        return true;
    }
    bool UpdateCache(CGraphSeriesList &, int32_t, int32_t, std::string &error) override
    {
        ++cache_calls;
        if (fail) error = "serwer nie odpowiada";
        return !fail;
    }
    bool DataTimes(int32_t, int32_t, int32_t &earliest, int32_t &latest) override
    {
        std::lock_guard<std::mutex> hold(lock);
        bool any = false;
        for (const auto &[name, rows] : tables)
            for (const auto &[t, v] : rows) {
                earliest = any ? std::min(earliest, t) : t;
                latest = any ? std::max(latest, t) : t;
                any = true;
            }
        return any;
    }
    bool SampleVariable(const std::string &name, vqxdb_info_t &out, uint8_t *cell) override
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = live.find(name);
        if (it == live.end()) return false;
        if (out.format[0] == 0) out = info;
        vqxdb_value_set_int(it->second, &info, cell);
        return true;
    }
};

struct GraphLoad : ::testing::Test {
    graph_test::time_zone tz{"UTC"};
    gld_source source;
    std::atomic<int32_t> now{kGldT0 + 3600};
    CGraphCtrl ctrl;
    GraphLoad()
    {
        ctrl.options_source = [] { return graph_options{}; };
        ctrl.now_source = [this] { return now.load(); };
        ctrl.m_infoLine = 0;
        ctrl.m_source = &source;
        ctrl.resize(800, 400);
    }
    ~GraphLoad() override
    {
        ctrl.StopLiveThread();
        ctrl.StopLoadThread();
    }
    static size_t records(CGraphSeries *s)
    {
        std::lock_guard<std::mutex> guard(s->lock);
        return s->data != nullptr ? list_count(s->data) : 0;
    }
    template <class F>
    static bool wait(F cond)
    {
        return vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            return cond();
        });
    }
};

TEST_F(GraphLoad, ReloadThenFollowNewData)
{
    for (int32_t t = 0; t <= 3600; t += 60) source.tables["site/T"].push_back({kGldT0 + t, 200 + t / 60});
    CGraphSeries *s = graph_test::add_series(ctrl, "site/T", VQXDB_TYPE_DATA, graph_test::kTempInfo, 0x0000FF);
    ctrl.m_timeMode = 0;
    ctrl.UpdateTimeRange();
    ctrl.m_dataStart = kGldT0;
    ctrl.m_dataEnd = kGldT0 + 3600;
    ASSERT_TRUE(ctrl.Reload());
    EXPECT_EQ(records(s), 61u);
    // The automatic range from the data: 20.0 .. 26.0 with its margins.
    EXPECT_EQ(s->axis->view_min, 200 - 31);
    EXPECT_EQ(s->axis->view_max, 261 + 31);
    EXPECT_EQ(s->stats_valid, 1);
    EXPECT_EQ(ctrl.m_viewStart + ctrl.m_span, ctrl.m_dataEnd);
    // New data and the database's call: the worker loads them and the view follows.
    {
        std::lock_guard<std::mutex> hold(source.lock);
        for (int32_t t = 3660; t <= 4200; t += 60) source.tables["site/T"].push_back({kGldT0 + t, 300});
    }
    ctrl.m_reloadRequested = 1;
    EXPECT_TRUE(wait([&] { return ctrl.m_dataEnd == kGldT0 + 4200; }));
    EXPECT_EQ(records(s), 71u);
    EXPECT_EQ(ctrl.m_viewStart + ctrl.m_span, kGldT0 + 4200);
    EXPECT_EQ(s->axis->view_max > 300, true);
}

TEST_F(GraphLoad, DoubleClickLoadsAgainAndShowsTheEnd)
{
    for (int32_t t = 0; t <= 3600; t += 60) source.tables["site/T"].push_back({kGldT0 + t, 200});
    CGraphSeries *s = graph_test::add_series(ctrl, "site/T", VQXDB_TYPE_DATA, graph_test::kTempInfo, 0x0000FF);
    ctrl.m_timeMode = 0;
    ctrl.UpdateTimeRange();
    EXPECT_EQ(ctrl.m_dataStart, kGldT0);
    EXPECT_EQ(ctrl.m_dataEnd, kGldT0 + 3600);
    ctrl.m_fixedSpan = 600;
    ctrl.m_viewStart = kGldT0;
    ctrl.RecalcLayoutNow();
    ctrl.LoadSeries();
    EXPECT_EQ(records(s), 61u);
    {
        std::lock_guard<std::mutex> hold(source.lock);
        source.tables["site/T"].push_back({kGldT0 + 1830, 900});
    }
    // The data grew inside the range; the view moved past the end is brought back.
    ctrl.m_dataEnd = kGldT0 + 3600;
    ctrl.m_viewStart = kGldT0 + 3500;
    const QPoint at((ctrl.m_layout.plot_left + ctrl.m_layout.plot_right) / 2, (ctrl.m_layout.plot_top + ctrl.m_layout.plot_bottom) / 2);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), ctrl.mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&ctrl, &dbl);
    EXPECT_EQ(records(s), 62u);
    EXPECT_GT(s->axis->view_max, 900);
    EXPECT_EQ(ctrl.m_viewStart, kGldT0 + 3000);
}

TEST_F(GraphLoad, TimeModeTakesItsRangeAndReloads)
{
    for (int32_t t = 0; t <= 3 * 3600; t += 60) source.tables["site/T"].push_back({kGldT0 + t, 200});
    CGraphSeries *s = graph_test::add_series(ctrl, "site/T", VQXDB_TYPE_DATA, graph_test::kTempInfo, 0x0000FF);
    now = kGldT0 + 3 * 3600;
    ctrl.m_fixedSpan = 600;
    ctrl.SetTimeMode(4); // the last hour
    EXPECT_EQ(ctrl.m_fixedSpan, 0);
    EXPECT_EQ(ctrl.m_dataStart, kGldT0 + 2 * 3600);
    EXPECT_EQ(ctrl.m_dataEnd, kGldT0 + 3 * 3600);
    EXPECT_EQ(records(s), 61u);
    ctrl.SetTimeMode(0); // everything
    EXPECT_EQ(ctrl.m_dataStart, kGldT0);
    EXPECT_EQ(records(s), 181u);
}

TEST_F(GraphLoad, FailingCacheUpdatesShowOneBoxAndBackOff)
{
    for (int32_t t = 0; t <= 3600; t += 60) source.tables["site/T"].push_back({kGldT0 + t, 200});
    graph_test::add_series(ctrl, "site/T", VQXDB_TYPE_DATA, graph_test::kTempInfo, 0x0000FF);
    ctrl.m_timeMode = 0;
    ctrl.m_dataStart = kGldT0;
    ctrl.m_dataEnd = kGldT0 + 3600;
    vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK});
    ASSERT_TRUE(ctrl.Reload());
    source.fail = true;
    ctrl.m_reloadRequested = 1;
    // Failures: 100, 200, 400, 800 ms apart; one box for them all.
    EXPECT_TRUE(wait([&] { return source.cache_calls >= 4; }));
    EXPECT_TRUE(wait([&] { return boxes.boxes().size() == 1; }));
    EXPECT_GE(ctrl.LoadRetryWaitMs(), 800);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes().front().text, QStringLiteral("serwer nie odpowiada"));
    EXPECT_EQ(boxes.boxes().front().type & vqxw::MB_ICONERROR, vqxw::MB_ICONERROR);
    // A pass that succeeds ends the run: the waits start again, a new failure has its box.
    source.fail = false;
    EXPECT_TRUE(wait([&] { return ctrl.LoadRetryWaitMs() == 100; }));
    source.fail = true;
    ctrl.m_reloadRequested = 1;
    EXPECT_TRUE(wait([&] { return boxes.boxes().size() == 2; }));
}

TEST_F(GraphLoad, LiveSeriesOneSamplePerSecond)
{
    ctrl.m_site = reinterpret_cast<CSite *>(&source);
    CGraphSeries *live = graph_test::add_series(ctrl, "site/V", VQXDB_TYPE_DATA, nullptr, 0x00FF00);
    live->variable = 1;
    delete live->data;
    live->data = nullptr;
    CGraphSeries *none = graph_test::add_series(ctrl, "site/none", VQXDB_TYPE_DATA, nullptr, 0x00FF00);
    none->variable = 1;
    {
        std::lock_guard<std::mutex> hold(source.lock);
        source.live["site/V"] = 215;
    }
    // The first sample gives the series its info and an axis and opens the bounds.
    ctrl.SampleLiveSeries(kGldT0);
    ASSERT_NE(live->axis, nullptr);
    EXPECT_EQ(records(live), 1u);
    EXPECT_EQ(records(none), 0u); // no current value
    EXPECT_EQ(ctrl.m_lowerBound, kGldT0);
    EXPECT_EQ(ctrl.m_upperBound, kGldT0);
    // An invalid value gives no record.
    {
        std::lock_guard<std::mutex> hold(source.lock);
        source.live["site/V"] = 0x7fff;
    }
    ctrl.SampleLiveSeries(kGldT0 + 1);
    EXPECT_EQ(records(live), 1u);
    {
        std::lock_guard<std::mutex> hold(source.lock);
        source.live["site/V"] = 216;
    }
    // The worker on the injected clock: one record per second, none while the second stays.
    now = kGldT0 + 10;
    ctrl.m_created = 1;
    ctrl.StartLiveThread();
    EXPECT_TRUE(wait([&] { return records(live) == 2; }));
    now = kGldT0 + 11;
    EXPECT_TRUE(wait([&] { return records(live) == 3; }));
    now = kGldT0 + 12;
    EXPECT_TRUE(wait([&] { return records(live) == 4; }));
    ctrl.StopLiveThread();
    EXPECT_EQ(records(live), 4u);
    EXPECT_EQ(ctrl.m_upperBound, kGldT0 + 12);
    ctrl.m_site = nullptr;
}

} // namespace
