// The series of a data file the database layer writes in the test: adding, ordering and moving
// series, the shared axes, the windows of the loader with their trimming (an open alarm period
// kept and replaced when it ends), the statistics with the mean kinetic temperature and their
// texts; the reads a scroll makes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "db/infostr.h"
#include "db/vqxdb.h"
#include "logdata/series_list.h"
#include "logdata_test_files.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;


// The client's decimal separator for one test.
struct series_separator {
    char saved = GetClientConfig()->m_decSeparatorOption;
    explicit series_separator(char c) { GetClientConfig()->SetDecimalSeparator(c); }
    ~series_separator() { GetClientConfig()->SetDecimalSeparator(saved); }
};

// The unit names of an interface language: the application's answer outside a Chinese
// interface (Latin names, with the degree sign) unless the test says otherwise.
struct series_degree_names {
    explicit series_degree_names(bool latin = true)
    {
        controls_host_t h;
        h.latin_unit_names = [latin] { return latin; };
        ControlsSetHost(h);
    }
    ~series_degree_names() { ControlsSetHost({}); }
};

class SeriesFile : public ::testing::Test {
protected:
    series_degree_names degrees;
    vqx_test::temp_dir dir{"series-"};
    std::string file = (dir.path() / "series.fdb").string();
    vqxdb_t db{};
    bool open = false;

    void make(const std::vector<period> &periods)
    {
        std::vector<sample> samples;
        for (int i = 0; i < 100; ++i) samples.push_back({kT0 + i * 600, int16_t(200 + i)});
        ASSERT_TRUE(make_file(file, samples, periods, {{kT0 + 60, 0}, {kT0 + 7260, 0}}));
        ASSERT_TRUE(open_file(&db, file));
        open = true;
        std::vector<std::vector<uint8_t>> one = {history_record(kT0, 2000)};
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "t2", kTemp2Info, one));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "t3", kTempInfo, one));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "t4", kTempInfo, one));
    }
    void TearDown() override
    {
        if (open) {
            EXPECT_EQ(vqxdb_close(&db), 0);
        }
    }
};

std::vector<int32_t> series_times(const CGraphSeries *s)
{
    std::vector<int32_t> times;
    if (s->data == nullptr) return times;
    list_node_t *node = list_first(s->data);
    while (node != nullptr) {
        int32_t t;
        std::memcpy(&t, list_next(s->data, &node), 4);
        times.push_back(t);
    }
    return times;
}

std::vector<int32_t> steps(int32_t from, int32_t to)
{
    std::vector<int32_t> times;
    for (int32_t t = from; t <= to; t += 600) times.push_back(t);
    return times;
}

// The table reads of a handle, counted where the loader's reads end: the backend's operations
// with their table read wrapped (each read's range and the records it brought), restored when
// the counter goes.
class series_read_count {
public:
    struct read_t {
        int32_t from, to;
        size_t records;
        bool operator==(const read_t &) const = default;
    };
    explicit series_read_count(vqxdb_t *db) : db_(db), saved_(db->ops), ops_(*db->ops)
    {
        ops_.table_read = &series_read_count::counted;
        db_->ops = &ops_;
        active_ = this;
    }
    ~series_read_count()
    {
        db_->ops = saved_;
        active_ = nullptr;
    }
    series_read_count(const series_read_count &) = delete;
    series_read_count &operator=(const series_read_count &) = delete;
    std::vector<read_t> reads;

private:
    static int counted(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to, list_t *out, list_t *days)
    {
        const size_t before = list_count(out);
        const int rc = active_->saved_->table_read(db, table, from, to, out, days);
        active_->reads.push_back({from, to, list_count(out) - before});
        return rc;
    }
    static inline series_read_count *active_ = nullptr;
    vqxdb_t *db_;
    const vqxdb_ops_t *saved_;
    vqxdb_ops_t ops_;
};

} // namespace

// Positions are not series; a series is added once; orders sort with negatives last, and a move
// puts a series at a position; the two temperature series share one axis of two decimals whose
// limits were scaled once; a text table has no axis; removing the last user frees the axis.
TEST_F(SeriesFile, SeriesSortAndShareTheirAxes)
{
    make({});
    CGraphSeriesList list;
    EXPECT_EQ(list.AddSeries(nullptr, &db, "lat", VQXDB_TYPE_DATA, false, 0, 0), nullptr);
    EXPECT_EQ(list.AddSeries(nullptr, &db, "missing", VQXDB_TYPE_DATA, false, 0, 0), nullptr);
    CGraphSeries *temp = list.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_DATA, false, 0, 7);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(list.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_DATA, false, 9, 0), temp);
    ASSERT_NE(list.AddSeries(nullptr, &db, "t3", VQXDB_TYPE_DATA, false, 5, 0), nullptr);
    ASSERT_NE(list.AddSeries(nullptr, &db, "t4", VQXDB_TYPE_DATA, false, -1, 0), nullptr);
    ASSERT_NE(list.AddSeries(nullptr, &db, "t2", VQXDB_TYPE_DATA, false, 3, 0), nullptr);
    CGraphSeries *text = list.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_TEXT, false, 4, 0);
    ASSERT_NE(text, nullptr);
    std::vector<std::string> order;
    for (const CGraphSeries *s : list.Series()) order.push_back(s->name + "/" + std::to_string(s->table_type));
    EXPECT_EQ(order, (std::vector<std::string>{"temp/2", "t2/2", "temp/17", "t3/2", "t4/2"}));
    EXPECT_EQ(list.GetSeriesOwnerData("temp", VQXDB_TYPE_DATA, false), 7u);

    EXPECT_EQ(text->axis, nullptr);
    ASSERT_EQ(list.Axes().size(), 1u);
    const CGraphAxis *axis = list.Axes()[0];
    EXPECT_EQ(axis->share_count, 4);
    EXPECT_EQ(axis->decimals, 2);
    EXPECT_EQ(axis->limit_min, -20000);
    EXPECT_EQ(axis->limit_max, 55000);
    EXPECT_EQ(axis->quantity_name, "t");
    EXPECT_EQ(axis->label, "t [°C]");
    EXPECT_EQ(axis->base_unit, 1u);

    list.MoveSeries("t4", VQXDB_TYPE_DATA, false, 1);
    EXPECT_EQ(list.Series()[1]->name, "t4");
    CGraphSeriesList copy;
    copy.CopyFrom(list);
    ASSERT_EQ(copy.Series().size(), 5u);
    ASSERT_EQ(copy.Axes().size(), 1u);
    EXPECT_EQ(copy.Series()[0]->axis, copy.Axes()[0]);
    EXPECT_EQ(copy.Series()[0]->data, nullptr);

    for (const char *name : {"temp", "t2", "t3", "t4"}) list.RemoveSeries(name, VQXDB_TYPE_DATA, false);
    EXPECT_TRUE(list.Axes().empty());
    EXPECT_EQ(list.Series().size(), 1u);
    EXPECT_FALSE(list.HasVariableSeries());
}

// The loader keeps a window: the first load reads it whole, a scroll drops what left the
// window and reads only the new tail, a scroll back reads the head; the record count comes
// from the catalogue.
TEST_F(SeriesFile, TheWindowScrollsAndTrims)
{
    make({});
    CGraphSeriesList list;
    CGraphSeries *s = list.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_DATA, false, 0, 0);
    ASSERT_NE(s, nullptr);
    struct {
        int32_t from, to;
        int32_t first, last;
    } const windows[] = {
        {kT0, kT0 + 6000, kT0, kT0 + 6000},
        {kT0 + 3000, kT0 + 9000, kT0 + 3000, kT0 + 9000},
        {kT0 + 1200, kT0 + 4200, kT0 + 1200, kT0 + 4200},
        {kT0 + 50000, kT0 + 52000, kT0 + 50400, kT0 + 51600},
    };
    for (const auto &w : windows) {
        ASSERT_EQ(LoadSeriesData(nullptr, &db, &list, w.from, w.to, nullptr, nullptr), 1);
        EXPECT_EQ(series_times(s), steps(w.first, w.last)) << w.from << ".." << w.to;
        EXPECT_EQ(s->record_count, 100);
        EXPECT_EQ(s->integrity_ok, 1);
    }
    // A stop asked by the progress callback ends the load.
    const auto stop = [](void *, int, int, int, void *) { return 1; };
    EXPECT_EQ(LoadSeriesData(nullptr, &db, &list, kT0, kT0 + 600, stop, nullptr), 0);
}

// A window of 500 samples a minute apart scrolled by a tenth reads only the 50 new samples at
// its tail, a scroll back only the head, a wider window both ends, the same window nothing;
// the series then holds exactly the window.
TEST(SeriesReads, AScrollReadsOnlyWhatEntersTheWindow)
{
    vqx_test::temp_dir dir{"series-reads-"};
    const std::string file = (dir.path() / "reads.fdb").string();
    std::vector<sample> samples;
    for (int i = 0; i < 1000; ++i) samples.push_back({kT0 + i * 60, int16_t(i % 300)});
    ASSERT_TRUE(make_file(file, samples, {}, {}));
    vqxdb_t db{};
    ASSERT_TRUE(open_file(&db, file));
    {
        CGraphSeriesList list;
        CGraphSeries *s = list.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_DATA, false, 0, 0);
        ASSERT_NE(s, nullptr);
        constexpr int32_t span = 500 * 60 - 60; // 500 samples
        constexpr int32_t tenth = 50 * 60;
        using read_t = series_read_count::read_t;
        struct scroll_case {
            const char *name;
            int32_t from;
            std::vector<read_t> reads;
        };
        const int32_t a = kT0 + 100 * 60;
        const scroll_case cases[] = {
            {"first load: the whole window", a, {{a, a + span, 500}}},
            {"a tenth forward: the tail", a + tenth, {{a + span + 1, a + tenth + span, 50}}},
            {"the same window: nothing", a + tenth, {}},
            {"a tenth back: the head", a, {{a, a + tenth - 1, 50}}},
        };
        for (const scroll_case &c : cases) {
            SCOPED_TRACE(c.name);
            series_read_count count(&db);
            ASSERT_EQ(LoadSeriesData(nullptr, &db, &list, c.from, c.from + span, nullptr, nullptr), 1);
            EXPECT_EQ(count.reads, c.reads);
            const std::vector<int32_t> times = series_times(s);
            ASSERT_EQ(times.size(), 500u);
            EXPECT_EQ(times.front(), c.from);
            EXPECT_EQ(times.back(), c.from + span);
        }
        // Wider on both sides: one read at each end.
        series_read_count count(&db);
        ASSERT_EQ(LoadSeriesData(nullptr, &db, &list, a - tenth, a + span + tenth, nullptr, nullptr), 1);
        EXPECT_EQ(count.reads, (std::vector<read_t>{{a - tenth, a - 1, 50}, {a + span + 1, a + span + tenth, 50}}));
        EXPECT_EQ(series_times(s).size(), 600u);
    }
    EXPECT_EQ(vqxdb_close(&db), 0);
}

// An open alarm period stays through the front trimming and is replaced when a newer read
// brings it with its end.
TEST_F(SeriesFile, AnOpenAlarmPeriodIsKeptUntilItEnds)
{
    make({{kT0 + 600, kT0 + 1200}});
    // The open period is written on this handle, which continues it when it ends.
    ASSERT_TRUE(append(&db, VQXDB_TYPE_ALARM_PERIOD, "temp", kTempInfo,
                       {period_record(kT0 + 3000, kT0 + 3300, 1)}));
    CGraphSeriesList list;
    CGraphSeries *s = list.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_ALARM_PERIOD, false, 0, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(LoadSeriesData(nullptr, &db, &list, kT0, kT0 + 3600, nullptr, nullptr), 1);
    EXPECT_EQ(series_times(s), (std::vector<int32_t>{kT0 + 600, kT0 + 3000}));
    ASSERT_EQ(LoadSeriesData(nullptr, &db, &list, kT0 + 2400, kT0 + 6000, nullptr, nullptr), 1);
    EXPECT_EQ(series_times(s), (std::vector<int32_t>{kT0 + 3000}));

    // The period ends: the next load brings it again with its end, once.
    ASSERT_TRUE(append(&db, VQXDB_TYPE_ALARM_PERIOD, "temp", kTempInfo,
                       {period_record(kT0 + 3000, kT0 + 4000, 2)}));
    ASSERT_EQ(LoadSeriesData(nullptr, &db, &list, kT0 + 2400, kT0 + 6000, nullptr, nullptr), 1);
    ASSERT_EQ(series_times(s), (std::vector<int32_t>{kT0 + 3000}));
    int32_t end = 0;
    std::memcpy(&end, static_cast<const uint8_t *>(list_first_data(s->data)) + 4, 4);
    EXPECT_EQ(end, kT0 + 4000);
}

// The statistics of a small example (20.0 °C twice: 200 in every cell, the mean kinetic
// temperature too), a series with invalid readings left out, only invalid readings, and the
// texts with the client's separator.
TEST(SeriesStatistics, StatisticsAndTheirTexts)
{
    series_separator comma(',');
    vqxdb_info_t info{};
    ASSERT_EQ(vqxdb_info_parse(&info, kTempInfo), 0);
    const series_mkt_t mkt{SERIES_MKT_ACTIVATION_ENERGY, SERIES_MKT_GAS_CONSTANT};
    struct {
        std::vector<int16_t> values;
        int result;
        int32_t average, minimum, maximum, mkt;
    } const cases[] = {
        {{200, 200}, 1, 200, 200, 200, 200},
        // MKT of 10.0 and 30.0 °C: -10000 / ln((e^(-10000/283.15) + e^(-10000/303.15)) / 2) K.
        {{100, kInvalid, 300}, 1, 200, 100, 300, 246},
        {{kInvalid, kInvalid}, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        list_t records;
        list_init(&records, true);
        for (size_t i = 0; i < c.values.size(); ++i) {
            const auto r = history_record(kT0 + int32_t(i), c.values[i]);
            void *copy = malloc(r.size());
            std::memcpy(copy, r.data(), r.size());
            list_append(&records, copy);
        }
        uint8_t av[5] = {}, mn[5] = {}, mx[5] = {}, k[5] = {};
        EXPECT_EQ(CalcSeriesStatistics(&mkt, &records, &info, av, mn, mx, k, true), c.result);
        list_destroy(&records);
        if (c.result == 0) continue;
        int32_t v[4] = {};
        vqxdb_value_to_int(av, &info, &v[0]);
        vqxdb_value_to_int(mn, &info, &v[1]);
        vqxdb_value_to_int(mx, &info, &v[2]);
        vqxdb_value_to_int(k, &info, &v[3]);
        EXPECT_EQ(v[0], c.average);
        EXPECT_EQ(v[1], c.minimum);
        EXPECT_EQ(v[2], c.maximum);
        EXPECT_EQ(v[3], c.mkt);
        if (c.average == 200 && c.minimum == 200) {
            std::string text;
            FormatStatistics(text, &info, 0, 0, "°C", av, mn, mx, k, true);
            EXPECT_EQ(text, "Min:20,0 Maks:20,0 Śr:20,0 MKT:20,0 °C");
            FormatStatistics(text, &info, 0, 0, "°C", av, mn, mx, k, false);
            EXPECT_EQ(text, "Min:20,0 Maks:20,0 Śr:20,0 °C");
        }
    }
    list_t empty;
    list_init(&empty, true);
    uint8_t a[5], b[5], c[5], d[5];
    EXPECT_EQ(CalcSeriesStatistics(&mkt, &empty, &info, a, b, c, d, false), 0);
    EXPECT_EQ(CalcSeriesStatistics(&mkt, &empty, nullptr, a, b, c, d, false), 0);
}

TEST(SeriesStatistics, FixedDecimalsAndUnits)
{
    series_degree_names degrees;
    series_separator comma(',');
    struct {
        int32_t value;
        int decimals;
        const char *text;
    } const cases[] = {
        {-5, 2, "-0,05"}, {5, 0, "5"},     {123, 1, "12,3"}, {-123, 3, "-0,123"},
        {0, 1, "0,0"},    {-7, -1, "-7"},  {1000, 2, "10,00"},
    };
    for (const auto &c : cases) {
        std::string out;
        FormatFixedDecimal(out, c.value, c.decimals);
        EXPECT_EQ(out, c.text) << c.value << "/" << c.decimals;
    }
    vqxdb_info_t info{};
    struct {
        int quantity;
        uint32_t base, display;
    } const units[] = {{6, 1, 1}, {7, 6, 6}, {8, 24, 24}, {17, 5, 5}, {48, 34, 34}, {35, 17, 17}, {5, 0, 0}};
    for (const auto &u : units) {
        info.quantity = u.quantity;
        EXPECT_EQ(GetSeriesBaseUnit(&info), u.base) << u.quantity;
        EXPECT_EQ(GetSeriesDisplayUnit(&info), u.display) << u.quantity;
    }
    std::strcpy(info.unit, "%");
    EXPECT_EQ(GetSeriesUnitName(0, &info), "%");
    EXPECT_EQ(GetSeriesUnitName(1, &info), "°C");
}

// The unit of a series and its axis label: the degree sign in every interface language but
// Chinese (the answer the application gives the controls), and with no application yet; the
// info's own unit text where the quantity has no unit code.
TEST(SeriesStatistics, UnitNamesHaveTheDegreeSignOutsideAChineseInterface)
{
    struct {
        const char *name;
        int latin; // the application's answer; -1: no application
        const char *celsius, *fahrenheit, *label;
    } const cases[] = {
        {"Polish interface", 1, "°C", "°F", "t [°C]"},
        {"Chinese interface", 0, "C", "F", "t [C]"},
        {"no application", -1, "°C", "°F", "t [°C]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<series_degree_names> names;
        if (c.latin >= 0) names.emplace(c.latin == 1);
        vqxdb_info_t info{};
        EXPECT_EQ(GetSeriesUnitName(1, &info), c.celsius);
        EXPECT_EQ(GetSeriesUnitName(3, &info), c.fahrenheit);
        std::strcpy(info.unit, "%");
        EXPECT_EQ(GetSeriesUnitName(0, &info), "%");
        // A temperature series' axis.
        ASSERT_EQ(vqxdb_info_parse(&info, logdata_test::kTempInfo), 0);
        CGraphSeriesList list;
        CGraphSeries series;
        series.info = info;
        list.AssignAxis(&series);
        ASSERT_NE(series.axis, nullptr);
        EXPECT_EQ(series.axis->label, c.label);
        EXPECT_EQ(series.axis->unit_name, c.celsius);
    }
}
