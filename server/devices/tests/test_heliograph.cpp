// The heliograph: the sums of one pair of readings, the day, week and month series written into
// a data cache file of its own across the daylight-saving changes of Europe/Warsaw and read back
// with the period starts it keeps in "log", the configuration that makes it active, and the
// conversion of an older variable name.
#include "devices/heliograph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/config.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"

namespace {

constexpr const char *k_helio_info = "s4.1|W/m2|8888.8|0|4|80000000|7ffffffe|7fffffff|7fffffff|7";
constexpr const char *k_helio_table = "Farm/rad";

// UTC seconds of a date and time.
int64_t helio_utc(int y, int mo, int d, int h, int mi) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return static_cast<int64_t>(timegm(&tm));
}

// Local seconds of a date and time in the test's zone.
int64_t helio_local(int y, int mo, int d, int h, int mi) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

struct helio_point {
    int64_t time;
    int32_t value;
};

class Heliograph : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxdb_init(&db_);
        vqxs_heliograph_reset();
        configure("1", "rad");
    }
    void TearDown() override {
        vqxs_heliograph_reset();
        close_cache();
        vqxdb_global_done();
        sys_fake_clock_remove();
    }

    void configure(const char *enable, const char *var) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        cfg_set_string_at(tree, "site", "name", "Farm");
        cfg_set_string_at(tree, VQXS_HELIOGRAPH_SECTION, "enable", enable);
        cfg_set_string_at(tree, VQXS_HELIOGRAPH_SECTION, "var_name", var);
        vqxs_config_unlock(home_.cfg());
    }
    // A Firebird file of its own, as the data cache holds its file.
    void open_cache() {
        std::string location = "fdb:" + home_.data(VQXS_DB_CACHE_FILE).string();
        ASSERT_EQ(vqxdb_open(&db_, location.c_str(), 0, nullptr, 0), 0);
    }
    void close_cache() {
        if (db_.ops != nullptr) {
            EXPECT_EQ(vqxdb_close(&db_), 0);
        }
    }
    // The engine's measurement write: the buffered append, then the heliograph.
    int write(const char *table, int64_t t, double value) {
        vqxdb_info_t info;
        vqxdb_info_parse(&info, k_helio_info);
        uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
        vqxdb_record_set_time(record, static_cast<int32_t>(t));
        vqxdb_value_from_double(value, &info, record + 4);
        int rc = vqxdb_data_append(&db_, table, k_helio_info, record, true);
        return rc != 0 ? rc : vqxs_heliograph_update(&db_, table, record);
    }
    // A day of readings every 10 minutes from its local midnight up to the next one (23, 24 or
    // 25 hours): 200 W/m2 from 08:00 to 16:00 local, 0 otherwise.
    void write_day(int y, int mo, int d) {
        const int64_t from = helio_local(y, mo, d, 0, 0), to = helio_local(y, mo, d + 1, 0, 0);
        for (int64_t t = from; t < to; t += 600) {
            time_t tt = static_cast<time_t>(t);
            struct tm tm {};
            localtime_r(&tt, &tm);
            int minute = tm.tm_hour * 60 + tm.tm_min;
            ASSERT_EQ(write(k_helio_table, t, minute >= 480 && minute <= 960 ? 200.0 : 0.0), 0);
        }
    }
    std::vector<helio_point> series(const std::string &suffix) {
        std::vector<helio_point> out;
        EXPECT_EQ(vqxdb_buffer_flush(&db_, k_helio_table), 0);
        vqxdb_table_t *t =
            vqxdb_table_find(&db_, VQXDB_TYPE_DATA, (std::string(k_helio_table) + suffix).c_str());
        if (t == nullptr) return out;
        EXPECT_STREQ(t->info, VQXS_HELIOGRAPH_INFO);
        vqxdb_info_t info;
        vqxdb_info_parse(&info, t->info);
        list_t records;
        list_init(&records, true);
        EXPECT_EQ(vqxdb_table_read(&db_, t, 0, 0x7FFFFFFF, &records, nullptr), 0);
        list_node_t *node = list_first(&records);
        while (node != nullptr) {
            auto *rec = static_cast<const uint8_t *>(list_next(&records, &node));
            int32_t v = 0;
            vqxdb_value_to_int(rec + 4, &info, &v);
            out.push_back({vqxdb_record_time(rec), v});
        }
        list_destroy(&records);
        return out;
    }
    int32_t stored_start(const char *key) {
        int32_t t = -7;
        EXPECT_EQ(vqxdb_name_time_get(&db_, VQXS_HELIOGRAPH_LOG_TABLE, key, &t, true), 0);
        return t;
    }

    vqx_test::config_home home_{"vqxs_heliograph_"};
    vqxdb_t db_;
    vqx_test::scoped_tz tz_{"Europe/Warsaw"};
};

TEST(HeliographSums, PairsOfReadings) {
    const double nan = NAN;
    struct {
        const char *what;
        std::vector<vqxs_heliograph_sample_t> samples;
        double seconds, integral;
    } cases[] = {
        {"rising through the threshold", {{0, 100}, {600, 140}}, 300, 300 * 140 / 2.0},
        {"falling through it", {{0, 140}, {600, 100}}, 300, 300 * 140 / 2.0},
        {"both above", {{0, 200}, {600, 300}}, 600, 250 * 600},
        {"exactly at the threshold counts", {{0, 120}, {600, 120}}, 600, 120 * 600},
        {"both below", {{0, 119}, {600, 0}}, 0, 0},
        {"seven hours apart", {{0, 500}, {25200, 500}}, 0, 0},
        {"six hours apart still count", {{0, 500}, {21600, 500}}, 21600, 500 * 21600.0},
        {"an invalid reading pairs with neither neighbour",
         {{0, 200}, {600, nan}, {1200, 200}, {1800, 200}},
         600,
         200 * 600},
        {"one reading", {{0, 500}}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double seconds = -1, integral = -1;
        vqxs_heliograph_integrate(c.samples.data(), c.samples.size(), &seconds, &integral);
        EXPECT_DOUBLE_EQ(seconds, c.seconds);
        EXPECT_DOUBLE_EQ(integral, c.integral);
    }
}

// Per day: 8 hours above the threshold plus 2 x 240 s on the edges (0 -> 200 over 600 s), and
// 200 W/m2 over the 8 hours plus 2 x 240 x 200 / 2 on the edges.
constexpr double k_helio_day_seconds = 8 * 3600 + 2 * 240;
constexpr double k_helio_day_integral = 200.0 * 8 * 3600 + 2 * 240 * 200 / 2.0;

int32_t helio_scaled(double v) {
    return static_cast<int32_t>(std::trunc(v * 1000 / 3600 + 0.5));
}

// Days, a week and a month across a daylight-saving change: each period ends at a local
// midnight, so the day of the change lasts 23 or 25 hours and still holds its whole 8 hours of
// sunshine; the starts of the open periods are kept in "log" and read again by a restart.
TEST_F(Heliograph, SumsPerDayWeekAndMonthAcrossDaylightSaving) {
    struct {
        const char *what;
        int year, month, monday, last_day; // the Monday's week holds the change
        int64_t change_day_end_utc;        // the midnight after the change, in UTC
        int64_t change_day_start_utc;
    } cases[] = {
        {"spring, 23-hour day", 2026, 3, 23, 31, helio_utc(2026, 3, 29, 22, 0),
         helio_utc(2026, 3, 28, 23, 0)},
        {"autumn, 25-hour day", 2026, 10, 19, 31, helio_utc(2026, 10, 25, 23, 0),
         helio_utc(2026, 10, 24, 22, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        close_cache();
        std::filesystem::remove(home_.data(VQXS_DB_CACHE_FILE));
        open_cache();
        // The engine starts on the Monday at 10:00.
        sys_fake_clock_remove();
        sys_fake_clock_install(
            1000, static_cast<uint32_t>(helio_local(c.year, c.month, c.monday, 10, 0)), 0);
        ASSERT_EQ(vqxs_heliograph_init(home_.cfg(), &db_), 0);
        const int64_t monday = helio_local(c.year, c.month, c.monday, 0, 0);
        EXPECT_EQ(vqxs_heliograph_period_start(0), monday);
        EXPECT_EQ(vqxs_heliograph_period_start(1), monday);
        EXPECT_EQ(vqxs_heliograph_period_start(2), helio_local(c.year, c.month, 1, 0, 0));

        for (int d = c.monday; d <= c.last_day; ++d)
            write_day(c.year, c.month, d);
        // The first reading of the next month closes its last day and the month.
        const int64_t next_month = helio_local(c.year, c.month + 1, 1, 0, 0);
        ASSERT_EQ(write(k_helio_table, next_month, 0), 0);
        ASSERT_EQ(write(k_helio_table, next_month + 600, 0), 0);

        const int days = c.last_day - c.monday + 1;
        std::vector<helio_point> sums = series("_24h"), times = series("_24h_time");
        ASSERT_EQ(sums.size(), size_t(days));
        ASSERT_EQ(times.size(), size_t(days));
        bool change_day_seen = false;
        for (int i = 0; i < days; ++i) {
            SCOPED_TRACE(i);
            const int64_t end = helio_local(c.year, c.month, c.monday + i + 1, 0, 0);
            EXPECT_EQ(sums[i].time, end);
            EXPECT_EQ(times[i].time, end);
            EXPECT_EQ(sums[i].value, helio_scaled(k_helio_day_integral));
            EXPECT_EQ(times[i].value, helio_scaled(k_helio_day_seconds));
            if (end == c.change_day_end_utc) {
                change_day_seen = true;
                EXPECT_EQ(sums[i - 1].time, c.change_day_start_utc);
            }
        }
        EXPECT_TRUE(change_day_seen);

        // One week (Monday to Monday) and one month, at their ends.
        std::vector<helio_point> week = series("_7d"), week_time = series("_7d_time");
        ASSERT_EQ(week.size(), 1u);
        ASSERT_EQ(week_time.size(), 1u);
        EXPECT_EQ(week[0].time, helio_local(c.year, c.month, c.monday + 7, 0, 0));
        EXPECT_EQ(week[0].value, helio_scaled(7 * k_helio_day_integral));
        EXPECT_EQ(week_time[0].value, helio_scaled(7 * k_helio_day_seconds));
        std::vector<helio_point> month = series("_1m"), month_time = series("_1m_time");
        ASSERT_EQ(month.size(), 1u);
        ASSERT_EQ(month_time.size(), 1u);
        EXPECT_EQ(month[0].time, next_month);
        EXPECT_EQ(month[0].value, helio_scaled(days * k_helio_day_integral));
        EXPECT_EQ(month_time[0].value, helio_scaled(days * k_helio_day_seconds));

        // The open periods' starts, in "log" and again after a restart.
        EXPECT_EQ(stored_start("heliograph_24h"), next_month);
        EXPECT_EQ(stored_start("heliograph_7days"),
                  helio_local(c.year, c.month, c.monday + 7, 0, 0));
        EXPECT_EQ(stored_start("heliograph_1month"), next_month);
        vqxs_heliograph_reset();
        ASSERT_EQ(vqxs_heliograph_init(home_.cfg(), &db_), 0);
        EXPECT_EQ(vqxs_heliograph_period_start(0), next_month);
        EXPECT_EQ(vqxs_heliograph_period_start(2), next_month);
    }
}

// Days without any reading still get their (empty) sums once a later record arrives; other
// tables and a variable not logged yet change nothing.
TEST_F(Heliograph, LateRecordClosesEveryDayBetweenAndOthersAreIgnored) {
    open_cache();
    sys_fake_clock_install(1000, static_cast<uint32_t>(helio_local(2026, 6, 10, 12, 0)), 0);
    ASSERT_EQ(vqxs_heliograph_init(home_.cfg(), &db_), 0);
    const int64_t start = helio_local(2026, 6, 10, 0, 0);

    // Another variable's record of a later day: not ours.
    ASSERT_EQ(write("Farm/temp", helio_local(2026, 6, 12, 1, 0), 500), 0);
    ASSERT_EQ(write("Farm/radiation", helio_local(2026, 6, 12, 1, 0), 500), 0);
    EXPECT_EQ(vqxs_heliograph_period_start(0), start);

    ASSERT_EQ(write(k_helio_table, helio_local(2026, 6, 10, 12, 0), 300), 0);
    ASSERT_EQ(write(k_helio_table, helio_local(2026, 6, 10, 12, 10), 300), 0);
    ASSERT_EQ(write(k_helio_table, helio_local(2026, 6, 13, 9, 0), 300), 0);
    std::vector<helio_point> sums = series("_24h"), times = series("_24h_time");
    ASSERT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums[0].time, helio_local(2026, 6, 11, 0, 0));
    EXPECT_EQ(sums[0].value, helio_scaled(300.0 * 600));
    EXPECT_EQ(times[0].value, helio_scaled(600));
    EXPECT_EQ(sums[1].time, helio_local(2026, 6, 12, 0, 0));
    EXPECT_EQ(sums[1].value, 0);
    EXPECT_EQ(sums[2].time, helio_local(2026, 6, 13, 0, 0));
    EXPECT_EQ(sums[2].value, 0); // 12:10 to 09:00 next day: too far apart
    EXPECT_EQ(vqxs_heliograph_period_start(0), helio_local(2026, 6, 13, 0, 0));
    EXPECT_TRUE(series("_7d").empty()); // Monday 8 June to Monday 15 June is still open
}

TEST_F(Heliograph, NotLoggedYetKeepsThePeriodOpen) {
    open_cache();
    sys_fake_clock_install(1000, static_cast<uint32_t>(helio_local(2026, 6, 10, 12, 0)), 0);
    ASSERT_EQ(vqxs_heliograph_init(home_.cfg(), &db_), 0);
    // The update alone, as if the record had not reached the cache.
    uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
    vqxdb_record_set_time(record, static_cast<int32_t>(helio_local(2026, 6, 12, 1, 0)));
    ASSERT_EQ(vqxs_heliograph_update(&db_, k_helio_table, record), 0);
    EXPECT_EQ(vqxs_heliograph_period_start(0), helio_local(2026, 6, 10, 0, 0));
    EXPECT_TRUE(series("_24h").empty());
}

TEST_F(Heliograph, ActiveOnlyWhenEnabledWithAVariable) {
    open_cache();
    sys_fake_clock_install(1000, static_cast<uint32_t>(helio_local(2026, 6, 10, 12, 0)), 0);
    struct {
        const char *enable, *var;
        bool active;
    } cases[] = {
        {"1", "rad", true},
        {"1", "", false},
        {"0", "rad", false},
        {"2", "rad", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.enable) + " " + c.var);
        configure(c.enable, c.var);
        ASSERT_EQ(vqxs_heliograph_init(home_.cfg(), &db_), 0);
        EXPECT_EQ(vqxs_heliograph_period_start(0) != 0, c.active);
    }
    // A variable whose series names would not fit the catalogue leaves it off (and says so).
    configure("1", std::string(70, 'x').c_str());
    EXPECT_EQ(vqxs_heliograph_init(home_.cfg(), &db_), 0);
    EXPECT_EQ(vqxs_heliograph_period_start(0), 0);
    int code = 0;
    sys_error_get(&code, nullptr, nullptr, nullptr);
    EXPECT_EQ(code, VQXS_E_CONFIG_INVALID);
}

// A stand-in for the engine's prefix strip: "Farm/" or digits and "/" go, anything else gives
// the empty text.
int helio_strip(const cfg_node_t *, const char *name, char *out, size_t size) {
    std::string n = name;
    std::string rest;
    if (n.rfind("Farm/", 0) == 0)
        rest = n.substr(5);
    else if (n.rfind("12/", 0) == 0)
        rest = n.substr(3);
    snprintf(out, size, "%s", rest.c_str());
    return 0;
}

TEST(HeliographConvert, SitePrefixIsStrippedWhenSomethingRemains) {
    struct {
        const char *name, *after;
    } cases[] = {
        {"Farm/rad", "rad"}, {"12/rad", "rad"}, {"rad", "rad"}, // nothing to strip: left alone
        {"Farm/", "Farm/"},  {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cfg_node_t tree;
        cfg_init(&tree);
        ASSERT_EQ(cfg_set_string_at(&tree, VQXS_HELIOGRAPH_SECTION, "var_name", c.name), 0);
        EXPECT_EQ(vqxs_heliograph_config_convert(&tree, helio_strip), 0);
        EXPECT_STREQ(cfg_get_value_at(&tree, VQXS_HELIOGRAPH_SECTION, "var_name"), c.after);
        cfg_destroy(&tree);
    }
}

} // namespace
