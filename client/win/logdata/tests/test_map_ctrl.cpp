// The map control over a data file the database layer writes in the test (through the
// logged-data folder's map source): a reload builds the route and its pins and the legend, the
// load worker follows new data by the time-span kind, and a failing cache update is retried
// with growing waits and one box per run of failures.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controls/map_ctrl.h"
#include "db/vqxdb.h"
#include "logdata/map_source.h"
#include "logdata_test_files.h"
#include "vqx_test.h"

namespace {

using logdata_test::kT0;

constexpr const char *kMapcLatInfo = "s3.6|deg|888.888888|42|4|0|0|0|0|0";
constexpr const char *kMapcLonInfo = "s3.6|deg|888.888888|43|4|0|0|0|0|0";

std::vector<uint8_t> mapc_coordinate(int32_t t, double v)
{
    std::vector<uint8_t> r(9, 0);
    const auto micro = static_cast<int32_t>(std::llround(v * 1e6));
    std::memcpy(r.data(), &t, 4);
    std::memcpy(r.data() + 4, &micro, 4);
    return r;
}

// A source whose site's cache updates fail until told otherwise.
class mapc_failing_source : public CLogDataMapSource {
public:
    using CLogDataMapSource::CLogDataMapSource;
    std::atomic<bool> fail{true};
    std::atomic<int> updates{0};
    bool HasSite() const override { return true; }
    bool UpdateCache(int32_t, const std::string &, int32_t, int32_t) override
    {
        ++updates;
        return !fail;
    }
    ClientMapSettings MapSettings() override { return {}; }
    bool MktParameters(double &, double &) override { return false; }
};

class MapCtrlFile : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"mapctrl-"};
    std::string file = (dir.path() / "route.fdb").string();
    vqxdb_t db{};
    bool open = false;

    void SetUp() override
    {
        ASSERT_TRUE(logdata_test::open_file(&db, file));
        open = true;
    }
    void TearDown() override
    {
        if (open) {
            EXPECT_EQ(vqxdb_close(&db), 0);
        }
    }
    // A drive north-east, one fix a minute from t on, and a temperature at each fix.
    void write_track(int32_t t, int count, double lat0 = 52.0, double lon0 = 20.0)
    {
        std::vector<std::vector<uint8_t>> lat, lon, temp;
        for (int i = 0; i < count; ++i) {
            lat.push_back(mapc_coordinate(t + 60 * i, lat0 + 0.01 * i));
            lon.push_back(mapc_coordinate(t + 60 * i, lon0 + 0.01 * i));
            temp.push_back(logdata_test::history_record(t + 60 * i, static_cast<int16_t>(200 + i)));
        }
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lat", kMapcLatInfo, lat));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lon", kMapcLonInfo, lon));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/t1", logdata_test::kTempInfo, temp));
    }
    void setup(CMapCtrl &ctrl, CMapDataSource &source, const std::vector<const char *> &names)
    {
        ctrl.m_source = &source;
        ctrl.m_database = &db;
        ctrl.m_dataDir = dir.path().string();
        ctrl.m_timeFrom = kT0 - 3600;
        ctrl.m_timeTo = kT0 + 86400;
        ctrl.m_spanKind = 1;
        ctrl.resize(500, 400);
        for (const char *name : names) ASSERT_NE(source.AddSeries(ctrl.m_series, name, VQXDB_TYPE_DATA, -1), nullptr);
        ctrl.Create();
    }
};

} // namespace

// A reload of a data file: the route through the fixes with its start and end pins, the view on
// the route's region, the legend with the range and the measured series, the worker running.
TEST_F(MapCtrlFile, ReloadBuildsTheRouteAndTheLegend)
{
    write_track(kT0, 30);
    CLogDataMapSource source(nullptr, &db);
    CMapCtrl ctrl;
    setup(ctrl, source, {"car/lat", "car/lon", "car/t1"});
    ASSERT_TRUE(ctrl.Reload());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ctrl.LoadThreadRunning());
    EXPECT_EQ(ctrl.m_hasRoute, 1);
    {
        std::lock_guard<std::recursive_mutex> g(ctrl.DrawLock());
        ASSERT_EQ(ctrl.Polylines().size(), 1u);
        EXPECT_EQ(ctrl.Polylines()[0].points.size(), 30u);
        int starts = 0, ends = 0;
        for (const map_marker &m : ctrl.Markers()) {
            starts += m.icon == ctrl.m_iconIndex[kMapIconStart];
            ends += m.icon == ctrl.m_iconIndex[kMapIconEnd];
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
    }
    // The view fits the route (0.29 degrees across): a close zoom, centred on it.
    EXPECT_GE(ctrl.Zoom(), 9);
    EXPECT_NEAR(ctrl.Center().lat, 52.145, 0.05);
    EXPECT_NEAR(ctrl.Center().lon, 20.145, 0.05);
    const std::string legend = ctrl.LegendText();
    EXPECT_EQ(legend.rfind("Czas od: ", 0), 0u) << legend;
    EXPECT_NE(legend.find("\ncar/t1 (Min:20"), std::string::npos) << legend;
    EXPECT_EQ(legend.find("car/lat"), std::string::npos) << legend;
    // Statistics off: the name alone, nothing rebuilt.
    ctrl.ToggleLegendStatistics();
    EXPECT_NE(ctrl.LegendText().find("\ncar/t1"), std::string::npos);
    EXPECT_EQ(ctrl.LegendText().find("Min:"), std::string::npos);
}

// Without coordinates the legend says there is no route; the view shows the default region.
TEST_F(MapCtrlFile, NoCoordinatesNoRoute)
{
    write_track(kT0, 5);
    CLogDataMapSource source(nullptr, &db);
    CMapCtrl ctrl;
    setup(ctrl, source, {"car/t1"});
    ASSERT_TRUE(ctrl.Reload());
    QCoreApplication::processEvents();
    EXPECT_EQ(ctrl.m_hasRoute, 0);
    EXPECT_EQ(ctrl.LegendText().rfind("Brak danych o trasie!\n\nCzas od: ", 0), 0u) << ctrl.LegendText();
    EXPECT_NEAR(ctrl.Center().lon, 21.0, 0.5);
    EXPECT_NEAR(ctrl.Center().lat, 52.0, 0.5);
}

// The worker's step after new data: by the span kind the end follows the newest data, the start
// too for the kinds of a fixed length, and the other kinds keep their range.
TEST_F(MapCtrlFile, TimeSpanAdvancesByKind)
{
    write_track(kT0, 10);
    CLogDataMapSource source(nullptr, &db);
    CMapCtrl ctrl;
    setup(ctrl, source, {"car/lat", "car/lon"});
    ctrl.StopLoadThread();
    const int32_t end = kT0 + 9 * 60;
    const int32_t from0 = kT0 - 5000, to0 = kT0 - 10;
    struct row {
        int32_t kind, from, to;
    } const rows[] = {
        {0, from0, end},          {3, from0, end},           {4, end - 3600, end},     {7, end - 86400, end},
        {8, end - 7 * 86400, end}, {10, end - 28 * 86400, end}, {1, from0, to0},          {2, from0, to0},
        {9, from0, to0},          {11, from0, to0},          {12, from0, to0},         {13, from0, to0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        ctrl.m_spanKind = r.kind;
        ctrl.m_timeFrom = from0;
        ctrl.m_timeTo = to0;
        ctrl.AdvanceTimeSpan();
        EXPECT_EQ(ctrl.m_timeFrom, r.from);
        EXPECT_EQ(ctrl.m_timeTo, r.to);
    }
    int32_t start = 0, last = 0;
    EXPECT_EQ(CMapCtrl::GetPositionDataStartTime(&db, &start), 0);
    EXPECT_EQ(CMapCtrl::GetPositionDataEndTime(&db, &last), 0);
    EXPECT_EQ(start, kT0);
    EXPECT_EQ(last, end);
}

// The load worker follows a database change: new fixes extend the route (kind 0 moves the end).
TEST_F(MapCtrlFile, WorkerFollowsNewData)
{
    write_track(kT0, 10);
    CLogDataMapSource source(nullptr, &db);
    CMapCtrl ctrl;
    setup(ctrl, source, {"car/lat", "car/lon"});
    ctrl.m_spanKind = 0;
    ASSERT_TRUE(ctrl.Reload());
    const auto points = [&] {
        std::lock_guard<std::recursive_mutex> g(ctrl.DrawLock());
        return ctrl.Polylines().empty() ? size_t(0) : ctrl.Polylines()[0].points.size();
    };
    EXPECT_EQ(points(), 10u);
    write_track(kT0 + 600, 5, 52.1, 20.1);
    ctrl.m_dataChanged = 1;
    EXPECT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return points() == 15u;
    }));
    ctrl.StopLoadThread();
    EXPECT_EQ(ctrl.m_timeTo, kT0 + 600 + 4 * 60);
}

// A cache update that keeps failing is retried after 100 ms, then after doubling waits, with one
// box for the run; a success starts the waits again at 100 ms, and the next failure shows a box.
TEST_F(MapCtrlFile, FailedCacheUpdatesRetryWithGrowingWaits)
{
    write_track(kT0, 3);
    mapc_failing_source source(nullptr, &db);
    CMapCtrl ctrl;
    std::vector<std::string> boxes;
    ctrl.show_worker_error = [&](const std::string &text) { boxes.push_back(text); };
    setup(ctrl, source, {"car/lat", "car/lon"});
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return ctrl.RetryWaitMs() >= 800;
    }));
    const int tries = source.updates;
    EXPECT_GE(tries, 3);
    EXPECT_LE(tries, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, std::vector<std::string>{"Błąd w trakcie aktualizacji danych"});
    source.fail = false;
    ASSERT_TRUE(vqx_test::wait_until([&] { return ctrl.RetryWaitMs() == 100; }));
    source.fail = true;
    // The series now hold the tables' newest times: a new record makes the next update needed.
    write_track(kT0 + 600, 1);
    ctrl.m_dataChanged = 1;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return boxes.size() == 2;
    }));
    ctrl.StopLoadThread();
}
