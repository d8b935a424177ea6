// The map's series read from a data file the database layer writes in the test (added, loaded
// for a time range, the revision that follows the changes) and the routes and markers built
// from them: positions where both coordinates have samples, routes split at gaps, a parked
// vehicle, the pins, a single position, the sample interval, the tips with invalid values and
// alarms, the thinning per zoom level, the default region, and rebuilds that keep what matches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "controls/format.h"
#include "controls/map_route.h"
#include "controls/map_series.h"
#include "db/vqxdb.h"
#include "logdata_test_files.h"
#include "vqx_test.h"

namespace {

using logdata_test::kT0;

constexpr const char *kMapserTempInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr const char *kMapserHumInfo = "x3.1|%|888.8|2|4|0|3e8|7fff|7fff|7";
constexpr const char *kMapserLatInfo = "s3.6|deg|888.888888|42|4|0|0|0|0|0";
constexpr const char *kMapserLonInfo = "s3.6|deg|888.888888|43|4|0|0|0|0|0";
constexpr int16_t kMapserInvalid = 0x7fff;

struct mapser_fix {
    int32_t t;
    double lat;
    double lon;
};

std::vector<uint8_t> mapser_coordinate_record(int32_t t, double v)
{
    std::vector<uint8_t> r(9, 0);
    const auto micro = static_cast<int32_t>(std::llround(v * 1e6));
    std::memcpy(r.data(), &t, 4);
    std::memcpy(r.data() + 4, &micro, 4);
    return r;
}

// A track of moving positions: every step seconds, lat and lon grow by delta degrees.
std::vector<mapser_fix> mapser_track(int count, int32_t t, int32_t step, double delta, double lat = 52.0,
                               double lon = 20.0)
{
    std::vector<mapser_fix> out;
    for (int i = 0; i < count; ++i) out.push_back({t + i * step, lat + i * delta, lon + i * delta});
    return out;
}

std::string mapser_time(uint32_t t)
{
    std::string out;
    FormatDateTime(out, t);
    return out;
}

class MapRouteFile : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"maproute-"};
    std::string file = (dir.path() / "route.fdb").string();
    vqxdb_t db{};
    bool open = false;
    CMapSeriesList list;
    CMapRouteBuilder builder;

    void SetUp() override
    {
        ASSERT_TRUE(logdata_test::open_file(&db, file));
        open = true;
    }
    void TearDown() override
    {
        list.RemoveAll();
        if (open) {
            EXPECT_EQ(vqxdb_close(&db), 0);
        }
    }

    // The coordinate tables "car/lat" and "car/lon" with the fixes (each may leave some out).
    void write_fixes(const std::vector<mapser_fix> &lat, const std::vector<mapser_fix> &lon)
    {
        std::vector<std::vector<uint8_t>> a, b;
        for (const mapser_fix &f : lat) a.push_back(mapser_coordinate_record(f.t, f.lat));
        for (const mapser_fix &f : lon) b.push_back(mapser_coordinate_record(f.t, f.lon));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lat", kMapserLatInfo, a));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lon", kMapserLonInfo, b));
    }
    void write_track(const std::vector<mapser_fix> &fixes) { write_fixes(fixes, fixes); }
    // A measured history (values in tenths).
    void write_measured(const char *name, const char *info,
                        const std::vector<std::pair<int32_t, int16_t>> &samples)
    {
        std::vector<std::vector<uint8_t>> r;
        for (const auto &[t, v] : samples) r.push_back(logdata_test::history_record(t, v));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, name, info, r));
    }
    CMapSeries *add(const char *name)
    {
        CMapSeries *s = list.AddSeries(nullptr, &db, name, VQXDB_TYPE_DATA, -1);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    // Adds the coordinates and the named measured series, loads them and builds.
    void build(const std::vector<const char *> &measured = {})
    {
        add("car/lat");
        add("car/lon");
        for (const char *name : measured) add(name);
        rebuild();
    }
    void rebuild()
    {
        ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &list, kT0 - 100000, kT0 + 1000000, nullptr, nullptr), 1);
        builder.ComputeSampleInterval(list);
        ASSERT_EQ(builder.BuildPositions(list), 1);
    }
    std::vector<int> icons() const
    {
        std::vector<int> out;
        for (const CMapMarker &m : builder.Markers()) out.push_back(m.icon);
        return out;
    }
};

TEST_F(MapRouteFile, PositionsOnlyWhereBothCoordinatesHaveSamples)
{
    const auto fixes = mapser_track(4, kT0, 60, 0.05);
    write_fixes({fixes[0], fixes[1], fixes[2]}, {fixes[1], fixes[2], fixes[3]});
    build();
    std::vector<uint32_t> times;
    for (const CMapPosition &p : builder.Positions()) times.push_back(p.time);
    EXPECT_EQ(times, (std::vector<uint32_t>{uint32_t(kT0 + 60), uint32_t(kT0 + 120)}));
    EXPECT_DOUBLE_EQ(builder.Positions().front().lat, fixes[1].lat);
    EXPECT_DOUBLE_EQ(builder.Positions().front().lon, fixes[1].lon);
    EXPECT_TRUE(builder.HasRoute());
}

// A coordinate sample that carries its variable's invalid marker (no reading) makes no position:
// the route keeps to the positions read, and its region with them.
TEST_F(MapRouteFile, ACoordinateWithTheInvalidMarkerIsNoPosition)
{
    constexpr const char *lat_info = "s3.6|deg|888.888888|42|4|0|0|7fffffff|0|4";
    constexpr const char *lon_info = "s3.6|deg|888.888888|43|4|0|0|7fffffff|0|4";
    constexpr double invalid = 2147.483647; // 0x7fffffff millionths
    const auto fixes = mapser_track(3, kT0, 60, 0.05);
    std::vector<std::vector<uint8_t>> lat, lon;
    for (size_t i = 0; i < fixes.size(); ++i) {
        lat.push_back(mapser_coordinate_record(fixes[i].t, i == 0 ? invalid : fixes[i].lat));
        lon.push_back(mapser_coordinate_record(fixes[i].t, i == 2 ? invalid : fixes[i].lon));
    }
    ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lat", lat_info, lat));
    ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lon", lon_info, lon));
    build();
    ASSERT_EQ(builder.Positions().size(), 1u);
    EXPECT_EQ(builder.Positions().front().time, uint32_t(kT0 + 60));
    EXPECT_DOUBLE_EQ(builder.Bounds().north_east.lat, fixes[1].lat);
    EXPECT_DOUBLE_EQ(builder.Bounds().north_east.lon, fixes[1].lon);
}

TEST(MapRouteGaps, AGapOfMoreThan1860SecondsStartsARoute)
{
    struct row {
        int32_t gap;
        std::vector<size_t> nodes; // per route
    };
    const row rows[] = {{1860, {2}}, {1861, {1, 1}}, {3600, {2, 1}}};
    for (const row &r : rows) {
        vqx_test::temp_dir dir{"mapgap-"};
        vqxdb_t db{};
        ASSERT_TRUE(logdata_test::open_file(&db, (dir.path() / "gap.fdb").string()));
        std::vector<std::vector<uint8_t>> lat, lon;
        std::vector<int32_t> times = {kT0, kT0 + r.gap};
        if (r.nodes.size() == 2 && r.nodes[0] == 2) times = {kT0, kT0 + 60, kT0 + 60 + r.gap};
        for (size_t i = 0; i < times.size(); ++i) {
            lat.push_back(mapser_coordinate_record(times[i], 52.0 + 0.1 * double(i)));
            lon.push_back(mapser_coordinate_record(times[i], 20.0));
        }
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lat", kMapserLatInfo, lat));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lon", kMapserLonInfo, lon));
        CMapSeriesList list;
        ASSERT_NE(list.AddSeries(nullptr, &db, "car/lat", VQXDB_TYPE_DATA, -1), nullptr);
        ASSERT_NE(list.AddSeries(nullptr, &db, "car/lon", VQXDB_TYPE_DATA, -1), nullptr);
        ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &list, kT0 - 10, kT0 + 100000, nullptr, nullptr), 1);
        CMapRouteBuilder builder;
        ASSERT_EQ(builder.BuildPositions(list), 1);
        std::vector<size_t> nodes;
        for (const CMapRouteLine &route : builder.Routes()) nodes.push_back(route.nodes.size());
        EXPECT_EQ(nodes, r.nodes) << "gap " << r.gap;
        // Every position is a marker; the last one has the end pin over it as well.
        EXPECT_EQ(builder.Markers().size(), times.size() + 1) << "gap " << r.gap;
        list.RemoveAll();
        EXPECT_EQ(vqxdb_close(&db), 0);
    }
}

// Parked for an hour with noise below 0.008 degrees: no markers while it stands; the position
// it moves off from gets the stop's first time, " - " and its own.
TEST_F(MapRouteFile, AParkedVehicleHasNoMarkersDuringTheStop)
{
    std::vector<mapser_fix> fixes = mapser_track(10, kT0, 60, 0.01);
    const double lat = 52.1, lon = 20.1;
    const int32_t stop = kT0 + 600;
    for (int i = 0; i < 60; ++i) {
        const double noise = i % 2 == 0 ? 0.001 : -0.001;
        fixes.push_back({stop + i * 60, lat + noise, lon - noise});
    }
    for (const mapser_fix &f : mapser_track(10, stop + 3600, 60, 0.01, lat + 0.01, lon + 0.01)) fixes.push_back(f);
    write_track(fixes);
    build();

    std::map<std::string, size_t> index; // the time text of each fix
    for (size_t i = 0; i < fixes.size(); ++i) index[mapser_time(uint32_t(fixes[i].t))] = i;
    std::vector<size_t> marked;
    int ranges = 0;
    for (const CMapMarker &m : builder.Markers()) {
        if (m.icon == kMapIconEnd) continue;
        const std::string header = m.tip.split(QStringLiteral("\r\n")).front().toStdString();
        const size_t dash = header.find(" - ");
        if (dash != std::string::npos) {
            ++ranges;
            ASSERT_TRUE(index.count(header.substr(0, dash))) << header;
            EXPECT_EQ(index[header.substr(0, dash)], 11u) << header; // the first position it stood at
        }
        const std::string own = dash == std::string::npos ? header : header.substr(dash + 3);
        ASSERT_TRUE(index.count(own)) << header;
        marked.push_back(index[own]);
    }
    EXPECT_EQ(ranges, 1);
    for (const size_t i : marked) {
        // The arrival is marked; the look-ahead of ten positions marks the departure early.
        EXPECT_FALSE(i > 10 && i < 59) << "a marker at stop position " << i;
    }
    EXPECT_EQ(builder.Routes().size(), 1u);
}

// The first marker is the green pin and the last position has its marker with the red pin over
// it, both shown at every zoom level; a single position gives one node and both pins.
TEST_F(MapRouteFile, PinsAtEveryZoomLevel)
{
    struct row {
        int positions;
        std::vector<int> icons;
    };
    const row rows[] = {
        {1, {kMapIconStart, kMapIconEnd}},
        {4, {kMapIconStart, kMapIconNoValues, kMapIconNoValues, kMapIconNoValues, kMapIconEnd}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.positions);
        list.RemoveAll();
        builder.Clear();
        const std::string lat = "car" + std::to_string(r.positions) + "/lat";
        const std::string lon = "car" + std::to_string(r.positions) + "/lon";
        std::vector<std::vector<uint8_t>> a, b;
        for (const mapser_fix &f : mapser_track(r.positions, kT0, 600, 0.1)) {
            a.push_back(mapser_coordinate_record(f.t, f.lat));
            b.push_back(mapser_coordinate_record(f.t, f.lon));
        }
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, lat.c_str(), kMapserLatInfo, a));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, lon.c_str(), kMapserLonInfo, b));
        add(lat.c_str());
        add(lon.c_str());
        rebuild();
        ASSERT_EQ(icons(), r.icons);
        ASSERT_EQ(builder.Routes().size(), 1u);
        EXPECT_EQ(builder.Routes()[0].nodes.size(), size_t(r.positions));
        EXPECT_EQ(builder.Routes()[0].width, 2);
        for (const CMapMarker *pin : {&builder.Markers().front(), &builder.Markers().back()}) {
            EXPECT_EQ(pin->min_zoom, 0);
            EXPECT_EQ(pin->max_zoom, 20);
            EXPECT_EQ(pin->anchor_x, 10);
            EXPECT_EQ(pin->anchor_y, 24);
        }
        const auto &m = builder.Markers();
        EXPECT_EQ(m[m.size() - 2].position, m.back().position);
        EXPECT_EQ(m.back().tip, m[m.size() - 2].tip);
    }
}

// A rebuild that changes nothing leaves routes and markers as they were; a new position keeps
// the markers before it and moves the end pin.
TEST_F(MapRouteFile, RebuildsKeepWhatStillMatches)
{
    write_track(mapser_track(4, kT0, 600, 0.1));
    build();
    const std::vector<CMapMarker> before = builder.Markers();
    const std::vector<CMapRouteLine> routes = builder.Routes();
    const uint32_t revision = list.Revision();
    rebuild();
    EXPECT_EQ(list.Revision(), revision);
    ASSERT_EQ(builder.Markers().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(builder.Markers()[i].tip, before[i].tip);
        EXPECT_EQ(builder.Markers()[i].icon, before[i].icon);
        EXPECT_EQ(builder.Markers()[i].min_zoom, before[i].min_zoom);
    }
    EXPECT_EQ(builder.Routes()[0].nodes, routes[0].nodes);

    const mapser_fix next = mapser_track(5, kT0, 600, 0.1).back();
    std::vector<std::vector<uint8_t>> a = {mapser_coordinate_record(next.t, next.lat)};
    std::vector<std::vector<uint8_t>> b = {mapser_coordinate_record(next.t, next.lon)};
    ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lat", kMapserLatInfo, a));
    ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, "car/lon", kMapserLonInfo, b));
    rebuild();
    EXPECT_GT(list.Revision(), revision);
    ASSERT_EQ(builder.Markers().size(), before.size() + 1);
    for (size_t i = 0; i + 1 < before.size(); ++i) EXPECT_EQ(builder.Markers()[i].tip, before[i].tip) << i;
    EXPECT_EQ(builder.Markers().back().icon, kMapIconEnd);
    EXPECT_EQ(builder.Markers().back().position, (CMapLonLat{next.lon, next.lat}));
    EXPECT_EQ(builder.Routes()[0].nodes.size(), 5u);
}

// The interval is the shortest common spacing unless a longer one is more than four times as
// frequent; the coordinates' own spacing does not count.
TEST_F(MapRouteFile, SampleIntervalFromTheSpacingOfMeasuredSamples)
{
    struct row {
        int five;
        int ten;
        uint32_t interval;
    };
    const row rows[] = {{100, 300, 300}, {100, 400, 300}, {100, 401, 600}, {0, 1, 1800}, {0, 0, 1800}, {2, 0, 300}};
    write_track(mapser_track(500, kT0, 60, 0.001));
    int n = 0;
    for (const row &r : rows) {
        std::vector<std::pair<int32_t, int16_t>> samples;
        int32_t t = kT0;
        samples.push_back({t, 200});
        for (int i = 0; i < r.five; ++i) samples.push_back({t += 300, 200});
        for (int i = 0; i < r.ten; ++i) samples.push_back({t += 600, 200});
        const std::string name = "m" + std::to_string(n++);
        write_measured(name.c_str(), kMapserTempInfo, samples);
        list.RemoveAll();
        add("car/lat");
        add("car/lon");
        add(name.c_str());
        ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &list, kT0 - 10, kT0 + 1000000, nullptr, nullptr), 1);
        builder.ComputeSampleInterval(list);
        EXPECT_EQ(builder.SampleInterval(), r.interval) << r.five << " x 5 min, " << r.ten << " x 10 min";
    }
}

// Tips list each series with valid values near the position (one value or min and max), leave
// out a series whose values there are all invalid, and mark and colour the alarms.
TEST_F(MapRouteFile, TipsListTheValidValuesAndTheAlarms)
{
    // Five positions 20 minutes apart; the measured samples every minute.
    write_track(mapser_track(5, kT0, 1200, 0.1));
    std::vector<std::pair<int32_t, int16_t>> temp, hum;
    for (int32_t t = kT0 - 300; t <= kT0 + 4 * 1200 + 300; t += 60) {
        const int i = (t - kT0 + 600) / 1200; // the position whose window holds t
        temp.push_back({t, i == 1 ? kMapserInvalid : int16_t(i == 2 || i == 3 ? 310 : 210 + (t / 60) % 2 * 10)});
        hum.push_back({t, int16_t(i == 3 ? 460 : 400)});
    }
    write_measured("car/temp", kMapserTempInfo, temp);
    write_measured("car/hum", kMapserHumInfo, hum);
    CMapSeries *t = add("car/temp");
    CMapSeries *h = add("car/hum");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(h, nullptr);
    t->has_high = 1;
    t->high_threshold = 30.0;
    t->high_text = "30,0";
    h->has_door = 1;
    h->door_threshold = 45.0;
    h->door_text = "45";
    build();
    ASSERT_EQ(builder.SampleInterval(), 60u);

    const QString tn = t->display_name, hn = h->display_name;
    const QString hum_line = hn + ": 40,0 %";
    const QString temp_range = tn + ": Min: 21,0 °C, Maks: 22,0 °C";
    struct row {
        int position;
        int icon;
        int priority;
        QStringList lines; // after the header, in the order of the series' names
    };
    const row rows[] = {
        {0, kMapIconStart, 0, {hum_line, temp_range}},
        {1, kMapIconValues, 0, {hum_line}}, // the temperature is invalid all along its window
        {2, kMapIconAlarm, 1, {hum_line, tn + ": 31,0 °C, alarm górny (>= 30,0 °C)"}},
        {3, kMapIconDoor, 2, {hn + ": 46,0 %, alarm drzwi (>= 45 %)", tn + ": 31,0 °C, alarm górny (>= 30,0 °C)"}},
        {4, kMapIconValues, 0, {hum_line, temp_range}},
    };
    ASSERT_EQ(builder.Markers().size(), 6u);
    for (const row &r : rows) {
        const CMapMarker &m = builder.Markers()[size_t(r.position)];
        QStringList lines = m.tip.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeFirst().toStdString(), mapser_time(uint32_t(kT0 + r.position * 1200)));
        EXPECT_EQ(lines, r.lines) << r.position;
        EXPECT_EQ(m.icon, r.icon) << r.position;
        EXPECT_EQ(m.priority, r.priority) << r.position;
        EXPECT_EQ(m.anchor_x, kMapIcons[r.icon].anchor_x) << r.position;
    }
    EXPECT_EQ(builder.Markers().back().icon, kMapIconEnd);
    EXPECT_EQ(builder.Markers().back().tip, builder.Markers()[4].tip);
}

// Markers close to the one before are drawn only from a higher zoom level on: the first level
// at which 2^zoom times their distance in degrees exceeds 40.
TEST_F(MapRouteFile, MarkersAreThinnedPerZoomLevel)
{
    struct row {
        double step;
        int min_zoom;
        int max_zoom;
    };
    const row rows[] = {{0.5, 7, 15}, {0.01, 12, 15}, {0.002, 15, 15}};
    int n = 0;
    for (const row &r : rows) {
        list.RemoveAll();
        builder.Clear();
        const std::string lat = "v" + std::to_string(n) + "/lat", lon = "v" + std::to_string(n++) + "/lon";
        std::vector<std::vector<uint8_t>> a, b;
        for (const mapser_fix &f : mapser_track(8, kT0, 600, r.step)) {
            a.push_back(mapser_coordinate_record(f.t, f.lat));
            b.push_back(mapser_coordinate_record(f.t, 20.0));
        }
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, lat.c_str(), kMapserLatInfo, a));
        ASSERT_TRUE(logdata_test::append(&db, VQXDB_TYPE_DATA, lon.c_str(), kMapserLonInfo, b));
        add(lat.c_str());
        add(lon.c_str());
        rebuild();
        ASSERT_GE(builder.Markers().size(), 3u);
        const CMapMarker &second = builder.Markers()[1];
        EXPECT_EQ(second.min_zoom, r.min_zoom) << r.step;
        EXPECT_EQ(second.max_zoom, r.max_zoom) << r.step;
    }
}

// Without positions the map shows the default region; without a longitude series the routes
// and markers of the last build go and there is no route.
TEST_F(MapRouteFile, TheDefaultRegionAndAMissingCoordinate)
{
    write_track(mapser_track(3, kT0, 600, 0.1));
    build();
    ASSERT_EQ(builder.Markers().size(), 4u);
    EXPECT_DOUBLE_EQ(builder.Bounds().south_west.lat, 52.0);
    EXPECT_DOUBLE_EQ(builder.Bounds().north_east.lat, 52.2);

    list.RemoveSeries("car/lon", VQXDB_TYPE_DATA);
    ASSERT_EQ(builder.BuildPositions(list), 1);
    EXPECT_FALSE(builder.HasRoute());
    EXPECT_TRUE(builder.Routes().empty());
    EXPECT_TRUE(builder.Markers().empty());
    EXPECT_TRUE(builder.Positions().empty());

    // Coordinates outside the time range: positions none, the default region.
    add("car/lon");
    ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &list, kT0 + 100000, kT0 + 200000, nullptr, nullptr), 1);
    ASSERT_EQ(builder.BuildPositions(list), 1);
    EXPECT_TRUE(builder.HasRoute());
    EXPECT_TRUE(builder.RoutesBuilt());
    EXPECT_TRUE(builder.Positions().empty());
    EXPECT_TRUE(builder.Routes().empty());
    EXPECT_TRUE(builder.Markers().empty());
    EXPECT_EQ(builder.Bounds().south_west, kMapDefaultRegion.south_west);
    EXPECT_EQ(builder.Bounds().north_east, kMapDefaultRegion.north_east);
}

// Adding reads the table once; loading counts changes in the revision; a copy loads again.
TEST_F(MapRouteFile, SeriesAreAddedAndLoadedFromTheFile)
{
    write_track(mapser_track(3, kT0, 600, 0.1));
    write_measured("car/temp", kMapserTempInfo, {{kT0, 200}, {kT0 + 600, 210}});
    EXPECT_EQ(list.AddSeries(nullptr, &db, "car/none", VQXDB_TYPE_DATA, -1), nullptr);
    EXPECT_EQ(list.AddSeries(nullptr, &db, "car/temp", VQXDB_TYPE_ALARM_PERIOD, -1), nullptr);
    CMapSeries *temp = add("car/temp");
    EXPECT_EQ(list.AddSeries(nullptr, &db, "car/temp", VQXDB_TYPE_DATA, 3), temp);
    EXPECT_EQ(temp->order, -1);
    EXPECT_EQ(temp->unit_name, "°C");
    EXPECT_EQ(temp->base_unit, 1u);
    EXPECT_EQ(temp->info.quantity, 6);
    EXPECT_EQ(temp->loaded, 0);
    EXPECT_EQ(temp->integrity_ok, 1);
    CMapSeries *lat = add("car/lat");
    EXPECT_EQ(list.FindLatitude(), lat);
    EXPECT_EQ(list.Series().size(), 2u);

    const uint32_t r0 = list.Revision();
    ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &list, kT0 - 10, kT0 + 100000, nullptr, nullptr), 1);
    const uint32_t r1 = list.Revision();
    EXPECT_GT(r1, r0);
    ASSERT_NE(temp->data, nullptr);
    EXPECT_EQ(list_count(temp->data), 2u);
    ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &list, kT0 - 10, kT0 + 100000, nullptr, nullptr), 1);
    EXPECT_EQ(list.Revision(), r1);
    // A narrower range drops a record.
    ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &list, kT0 + 300, kT0 + 100000, nullptr, nullptr), 1);
    EXPECT_GT(list.Revision(), r1);
    EXPECT_EQ(list_count(temp->data), 1u);

    CMapSeriesList copy;
    copy.Copy(list);
    EXPECT_EQ(copy.Find("car/temp", VQXDB_TYPE_DATA)->data, nullptr);
    ASSERT_EQ(LoadMapSeriesData(nullptr, &db, &copy, kT0 - 10, kT0 + 100000, nullptr, nullptr), 1);
    EXPECT_EQ(list_count(copy.Find("car/temp", VQXDB_TYPE_DATA)->data), 2u);

    // A stop through the progress callback ends the load with 0.
    const auto stop = [](void *, int, int, int, void *) { return 1; };
    EXPECT_EQ(LoadMapSeriesData(nullptr, &db, &copy, kT0 - 10, kT0 + 100000, stop, nullptr), 0);
}

} // namespace

// Live data: the cache update saw the table grow after the series' newest record and asked the
// loader to read on. Records that all came after it are appended to what the series holds (the
// records held stay as they were); a growth that was not all appended (a record came in before
// the newest) reads the range again.
TEST_F(MapRouteFile, GrowthAfterTheNewestIsReadOnUnlessRecordsCameInBefore)
{
    write_track(mapser_track(4, kT0, 60, 0.01));
    build();
    CMapSeries *lat = list.FindLatitude();
    ASSERT_NE(lat, nullptr);
    ASSERT_EQ(list_count(lat->data), 4u);
    // A mark in the first record held: a read of the range again replaces it with the stored one.
    const auto marked = [lat] { return static_cast<uint8_t *>(list_first_data(lat->data))[8]; };
    static_cast<uint8_t *>(list_first_data(lat->data))[8] = 0x5a;
    const auto grow = [&](const std::vector<mapser_fix> &fixes) {
        write_track(fixes);
        for (CMapSeries *s : list.Series()) {
            s->growth_check = 1;
            s->growth_base = s->record_count;
        }
        rebuild();
    };

    grow(mapser_track(2, kT0 + 240, 60, 0.01, 52.04, 20.04));
    EXPECT_EQ(list_count(lat->data), 6u);
    EXPECT_EQ(marked(), 0x5a) << "read again although the growth was all appended";
    EXPECT_EQ(builder.Positions().size(), 6u);
    EXPECT_EQ(lat->growth_check, 0);

    // One record before the newest and one after it: the growth of two is not the one appended.
    grow({{kT0 + 30, 52.005, 20.005}, {kT0 + 360, 52.06, 20.06}});
    EXPECT_EQ(list_count(lat->data), 8u);
    EXPECT_NE(marked(), 0x5a) << "the range was not read again";
    EXPECT_EQ(builder.Positions().size(), 8u);
}
