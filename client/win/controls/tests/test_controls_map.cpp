// The map's series list (its order of names and positions, moving, copying without data, the
// coordinate series) and the limit of value attachment of the route builder over series built
// in memory. The routes and markers over data files: logdata/tests/test_map_route.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/map_route.h"
#include "controls/map_series.h"

namespace {

// The fourth field tells the two coordinates apart: the latitude and longitude strings below are
// equal but for 42 against 43. The coordinate searches are tested with these infos, so a change
// there breaks FindLatitude and FindLongitude.
constexpr const char *kMapserTempInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr const char *kMapserLatInfo = "s3.6|deg|888.888888|42|4|0|0|0|0|0";
constexpr const char *kMapserLonInfo = "s3.6|deg|888.888888|43|4|0|0|0|0|0";

// Returns a heap series without samples. The tests pass it to a list's Insert and keep using the
// pointer, but never delete it themselves. The default order -1 means no fixed place.
CMapSeries *mapser_new_series(const std::string &name, int32_t order, int32_t type = VQXDB_TYPE_DATA,
                           const char *info = kMapserTempInfo)
{
    auto *s = new CMapSeries;
    s->name = name;
    s->table_type = type;
    s->order = order;
    s->display_name = QString::fromStdString(name);
    vqxdb_info_parse(&s->info, info);
    return s;
}

// Appends to the samples the series already has; the list is made on the first call. The series
// needs its info parsed before this, because each value is encoded by it.
void mapser_add_samples(CMapSeries *s, const std::vector<std::pair<uint32_t, double>> &samples)
{
    if (s->data == nullptr) {
        s->data = new list_t;
        list_init(s->data, true);
    }
    for (const auto &[t, v] : samples) {
        auto *r = static_cast<uint8_t *>(std::malloc(4 + VQXDB_VALUE_SIZE));
        // Zeroed first, so that a value cell which the conversion fills only in part holds no
        // stray bytes.
        std::memset(r, 0, 4 + VQXDB_VALUE_SIZE);
        // A record is the time in its first 4 bytes, then the value cell at offset 4.
        std::memcpy(r, &t, 4);
        vqxdb_value_from_double(v, &s->info, r + 4);
        list_append(s->data, r);
    }
}

std::vector<std::string> mapser_names(const CMapSeriesList &list)
{
    std::vector<std::string> out;
    for (const CMapSeries *s : list.Series()) out.push_back(s->name);
    return out;
}

TEST(MapSeriesList, OrderOfInsertion)
{
    struct row {
        const char *what;
        std::vector<std::pair<const char *, int32_t>> inserted; // name, order
        std::vector<std::string> expected;
    };
    // Names decide only between unordered series, with digits compared as numbers: b2 comes before
    // b10. In the last row a has order 2 and still stays behind the unordered b that came first,
    // so the result depends on the arrival as well as on the orders.
    const row rows[] = {
        {"order 0 before 5", {{"a", 5}, {"b", 0}}, {"b", "a"}},
        {"order 7 after 5", {{"a", 5}, {"b", 7}}, {"a", "b"}},
        {"equal orders keep their arrival", {{"a", 3}, {"b", 3}}, {"a", "b"}},
        {"natural order, alarms last", {{"alarm/x", -1}, {"b1", -1}, {"b10", -1}, {"b2", -1}},
         {"b1", "b2", "b10", "alarm/x"}},
        {"an unordered one stops at no ordered one", {{"z", -1}, {"a", 2}, {"b", -1}}, {"b", "z", "a"}},
        {"an ordered one goes before unordered ones only past its place", {{"b", -1}, {"a", 2}}, {"b", "a"}},
    };
    for (const row &r : rows) {
        CMapSeriesList list;
        for (const auto &[name, order] : r.inserted) list.Insert(mapser_new_series(name, order));
        EXPECT_EQ(mapser_names(list), r.expected) << r.what;
    }
}

TEST(MapSeriesList, FindMoveRemoveAndTheCoordinates)
{
    CMapSeriesList list;
    list.Insert(mapser_new_series("car/temp", -1));
    list.Insert(mapser_new_series("car/temp", -1, VQXDB_TYPE_ALARM_PERIOD));
    // This has the latitude's name and info but is an alarm table, and it goes in before the real
    // history. A search that ignored the type could return it.
    list.Insert(mapser_new_series("car/lat", -1, VQXDB_TYPE_ALARM_PERIOD, kMapserLatInfo));
    list.Insert(mapser_new_series("car/lon", -1, VQXDB_TYPE_DATA, kMapserLonInfo));
    list.Insert(mapser_new_series("car/lat", -1, VQXDB_TYPE_DATA, kMapserLatInfo));

    // Name and type both count; the coordinates are histories only.
    ASSERT_NE(list.Find("car/temp", VQXDB_TYPE_ALARM_PERIOD), nullptr);
    EXPECT_NE(list.Find("car/temp", VQXDB_TYPE_DATA), list.Find("car/temp", VQXDB_TYPE_ALARM_PERIOD));
    EXPECT_EQ(list.Find("car/Temp", VQXDB_TYPE_DATA), nullptr);
    ASSERT_NE(list.FindLatitude(), nullptr);
    EXPECT_EQ(list.FindLatitude()->table_type, VQXDB_TYPE_DATA);
    EXPECT_EQ(list.FindLongitude()->name, "car/lon");

    list.MoveSeries("car/lon", VQXDB_TYPE_DATA, 0);
    EXPECT_EQ(list.Series().front()->name, "car/lon");
    EXPECT_EQ(list.Series().front()->order, 0);
    // The last argument becomes the series' order and is no index: 99 is kept as it is in a list
    // of five.
    list.MoveSeries("car/lat", VQXDB_TYPE_DATA, 99);
    EXPECT_EQ(list.Series().back()->name, "car/lat");
    EXPECT_EQ(list.Series().back()->order, 99);

    // The alarm series of the same name and info stays, so four series are left and there is still
    // no latitude.
    list.RemoveSeries("car/lat", VQXDB_TYPE_DATA);
    EXPECT_EQ(list.FindLatitude(), nullptr);
    EXPECT_EQ(list.Series().size(), 4u);
    // Removing a name that is not in the list changes nothing.
    list.RemoveSeries("car/none", VQXDB_TYPE_DATA);
    EXPECT_EQ(list.Series().size(), 4u);
}

TEST(MapSeriesList, ACopyHasNoDataAndLoadsAgain)
{
    CMapSeriesList list;
    CMapSeries *s = mapser_new_series("car/temp", -1);
    list.Insert(s);
    mapser_add_samples(s, {{100, 1.0}, {200, 2.0}});
    s->loaded = 1;
    s->has_high = 1;
    s->high_threshold = 30;
    s->high_text = "30,0";
    s->unit_name = "°C";
    list.Insert(mapser_new_series("alarm/x", -1));
    list.Insert(mapser_new_series("a", 4));
    // Two touches against three inserts: the revision 2 expected of the copy cannot be a count of
    // the source's series.
    list.Touch();
    list.Touch();

    CMapSeriesList copy;
    // The target starts with a series of its own, which the copy has to drop; the comparison of
    // names would show it left over.
    copy.Insert(mapser_new_series("gone", -1));
    copy.Copy(list);
    EXPECT_EQ(mapser_names(copy), mapser_names(list));
    EXPECT_EQ(copy.Revision(), 2u);
    const CMapSeries *c = copy.Find("car/temp", VQXDB_TYPE_DATA);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, s);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->loaded, 0);
    EXPECT_EQ(c->has_high, 1);
    EXPECT_EQ(c->high_text, "30,0");
    EXPECT_EQ(c->unit_name, "°C");
    // Compares the raw bytes, so the info has to be copied whole, padding included.
    EXPECT_EQ(std::memcmp(&c->info, &s->info, sizeof c->info), 0);
    // The source keeps its data.
    ASSERT_NE(s->data, nullptr);
    EXPECT_EQ(list_count(s->data), 2u);
}

// From 500,000 samples of measured series on no value is attached; the routes still are.
TEST(MapRouteBuilder, NoValuesFromHalfAMillionSamples)
{
    // One total just below the limit and one at it. With 500,000 as the limit, the first pass has
    // 499,997 samples in a and 2 in b, 499,999 together. The 4 coordinate samples do not count:
    // with them the sum would be 500,003 and nothing would be attached.
    for (const size_t total : {CMapRouteBuilder::kMaxAttachedSamples - 1, CMapRouteBuilder::kMaxAttachedSamples}) {
        CMapSeriesList list;
        CMapSeries *lat = mapser_new_series("car/lat", -1, VQXDB_TYPE_DATA, kMapserLatInfo);
        CMapSeries *lon = mapser_new_series("car/lon", -1, VQXDB_TYPE_DATA, kMapserLonInfo);
        CMapSeries *a = mapser_new_series("car/a", -1);
        CMapSeries *b = mapser_new_series("car/b", -1);
        for (CMapSeries *s : {lat, lon, a, b}) list.Insert(s);
        constexpr uint32_t t0 = 1700000000;
        mapser_add_samples(lat, {{t0, 52.0}, {t0 + 600, 52.1}});
        mapser_add_samples(lon, {{t0, 20.0}, {t0 + 600, 20.1}});
        // One sample of b at each position, the rest of a far behind them.
        mapser_add_samples(b, {{t0, 1.0}, {t0 + 600, 2.0}});
        std::vector<std::pair<uint32_t, double>> many;
        // The times begin at t0 + 100000, long after the last position at t0 + 600, so a adds to
        // the total but has no value at a position. The last time is about 1,700,600,000 and still
        // fits 32 bits.
        for (size_t i = 0; i < total - 2; ++i) many.push_back({static_cast<uint32_t>(t0 + 100000 + i), 3.0});
        mapser_add_samples(a, many);

        CMapRouteBuilder builder;
        builder.SetSampleInterval(60);
        ASSERT_EQ(builder.BuildPositions(list), 1);
        ASSERT_EQ(builder.Positions().size(), 2u);
        const bool attached = total < CMapRouteBuilder::kMaxAttachedSamples;
        // The single value is the one of b. At the limit the positions, the route and the number
        // of markers stay the same; only the values go and the marker's icon changes.
        EXPECT_EQ(builder.Positions().front().values.size(), attached ? 1u : 0u) << total;
        EXPECT_EQ(builder.Routes().size(), 1u);
        ASSERT_EQ(builder.Markers().size(), 3u);
        EXPECT_EQ(builder.Markers()[1].icon, attached ? kMapIconValues : kMapIconNoValues) << total;
    }
}

// Progress goes by each measured series' place in the whole list; a cancel ends the build with 0.
TEST(MapRouteBuilder, ProgressAndCancel)
{
    for (const bool cancel : {false, true}) {
        CMapSeriesList list;
        CMapSeries *lat = mapser_new_series("car/lat", -1, VQXDB_TYPE_DATA, kMapserLatInfo);
        CMapSeries *lon = mapser_new_series("car/lon", -1, VQXDB_TYPE_DATA, kMapserLonInfo);
        CMapSeries *a = mapser_new_series("car/a", -1);
        CMapSeries *b = mapser_new_series("car/b", -1);
        // Inserted as lat, lon, a, b, but with no orders the list sorts them by name: a, b, lat,
        // lon.
        for (CMapSeries *s : {lat, lon, a, b}) list.Insert(s);
        constexpr uint32_t t0 = 1700000000;
        mapser_add_samples(lat, {{t0, 52.0}});
        mapser_add_samples(lon, {{t0, 20.0}});
        mapser_add_samples(a, {{t0, 1.0}});
        mapser_add_samples(b, {{t0, 2.0}});
        std::vector<int> percents;
        CMapRouteBuilder builder;
        // Returning true from the callback cancels the build.
        const int done = builder.BuildPositions(list, [&](int percent, const QString &) {
            percents.push_back(percent);
            return cancel;
        });
        EXPECT_EQ(done, cancel ? 0 : 1);
        // a is the first of four series and b the second, which gives 25 and 50; the coordinates
        // report nothing. A cancel at 25 stops the build before b is reported.
        EXPECT_EQ(percents, (cancel ? std::vector<int>{25} : std::vector<int>{25, 50}));
        // A cancelled build leaves no markers behind, not even for the position whose coordinates
        // were there.
        EXPECT_EQ(builder.Markers().size(), cancel ? 0u : 2u);
    }
}

} // namespace
