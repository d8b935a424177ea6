// Clocks (real and fake), time conversion and the time-zone offset.
#include "common/sys/time.h"

#include <gtest/gtest.h>

#include "common/sys/error.h"
#include "vqx_test.h"

namespace {

TEST(SysClock, FakeClockMovesOnlyWhenAdvanced) {
    // Start just below the 32-bit wrap of a millisecond tick.
    const uint64_t start = 0xFFFFFF00ull;
    sys_fake_clock_install(start, 1700000000u, 700);
    EXPECT_EQ(sys_tick_ms(), start);
    EXPECT_EQ(sys_tick_ms(), start);

    sys_fake_clock_advance(0x200);
    // 0xFFFFFF00 + 0x200 is 0x100000100, which needs more than 32 bits; a tick cut to 32 bits
    // would read 0x100.
    EXPECT_EQ(sys_tick_ms(), start + 0x200);
    EXPECT_EQ(sys_tick_sec(), (start + 0x200) / 1000);

    sys_timestamp_t now;
    sys_time_get(&now);
    EXPECT_EQ(now.sec, 1700000001u); // 700 ms + 512 ms
    // The advance of 0x200 is 512 ms, and 700 + 512 = 1212 ms carries one second and leaves 212.
    EXPECT_EQ(now.ms, 212u);
    EXPECT_EQ(sys_time_now(), 1700000001u);

    // Sleeping moves the fake time at once; a sleep of 0 does nothing.
    EXPECT_EQ(sys_sleep(60000), 0);
    EXPECT_EQ(sys_tick_ms(), start + 0x200 + 60000);
    EXPECT_EQ(sys_time_now(), 1700000061u);
    EXPECT_EQ(sys_sleep(0), 0);
    EXPECT_EQ(sys_tick_ms(), start + 0x200 + 60000);

    sys_fake_clock_remove();
    uint64_t a = sys_tick_ms();
    uint64_t b = sys_tick_ms();
    // Equality is allowed because both reads can fall in the same millisecond.
    EXPECT_LE(a, b);
    EXPECT_GT(sys_time_now(), 1600000000u);
}

TEST(SysClock, ReplaceableClockTable) {
    // Static because the table's lambdas capture nothing and can reach only static data.
    static uint32_t slept;
    static const sys_clock_t clock = {
        [] { return uint64_t{12345}; },
        [](sys_timestamp_t *t) {
            *t = {10, 20};
        },
        [](uint32_t ms) { slept += ms; },
    };
    // Set back by hand, as a static keeps its value when the test is repeated in one process.
    slept = 0;
    sys_clock_set(&clock);
    EXPECT_EQ(sys_tick_ms(), 12345u);
    // 12345 ms is cut to 12 whole seconds, not rounded.
    EXPECT_EQ(sys_tick_sec(), 12u);
    sys_timestamp_t t;
    sys_time_get(&t);
    EXPECT_EQ(t.sec, 10u);
    EXPECT_EQ(t.ms, 20u);
    sys_sleep(5);
    sys_sleep(0);
    EXPECT_EQ(slept, 5u);
    // A null table brings the real clock back, so later tests do not run on this one.
    sys_clock_set(nullptr);
    EXPECT_NE(sys_tick_ms(), 12345u);
}

TEST(SysTimeZone, BreakDown) {
    vqx_test::scoped_tz zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct {
        uint32_t t;
        int year, mon, mday, hour, min, sec;
    } utc_cases[] = {
        {0, 70, 0, 1, 0, 0, 0},
        {0x7FFFFFFFu, 138, 0, 19, 3, 14, 7},
        {0x80000000u, 138, 0, 19, 3, 14, 8}, // unsigned: past the signed 32-bit end
        {951782400u, 100, 1, 29, 0, 0, 0},   // 2000-02-29
    };
    // tm_year counts from 1900 and tm_mon from 0, so 2038 is 138 and February is 1. The zone set
    // above must not affect these UTC results.
    for (const auto &c : utc_cases) {
        struct tm tm {};
        ASSERT_EQ(sys_gmtime(&tm, &c.t), 0) << c.t;
        EXPECT_EQ(tm.tm_year, c.year) << c.t;
        EXPECT_EQ(tm.tm_mon, c.mon) << c.t;
        EXPECT_EQ(tm.tm_mday, c.mday) << c.t;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.t;
        EXPECT_EQ(tm.tm_min, c.min) << c.t;
        EXPECT_EQ(tm.tm_sec, c.sec) << c.t;
    }

    struct tm tm {};
    const uint32_t summer = 1719835200u; // 2024-07-01 12:00 UTC
    ASSERT_EQ(sys_localtime(&tm, &summer), 0);
    // 12:00 UTC plus one hour of standard offset and one of daylight saving gives 14.
    EXPECT_EQ(tm.tm_hour, 14);
    EXPECT_EQ(tm.tm_isdst, 1);

    const uint32_t minus_one = 0xFFFFFFFFu;
    // The all-ones value is refused instead of being converted, and so is a null time pointer.
    EXPECT_EQ(sys_gmtime(&tm, &minus_one), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_localtime(&tm, &minus_one), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_gmtime(&tm, nullptr), SYS_ERROR_INVALID_PARAMETER);
}

// TZ strings count hours west of UTC as positive, while the function counts east as positive, so
// the sign flips: IST-5:30 gives 5 * 3600 + 30 * 60 = 19800 and EST5 gives -18000.
TEST(SysTimeZone, OffsetIsStandardTimeEastPositive) {
    const struct {
        const char *tz;
        int32_t offset;
    } cases[] = {
        {"UTC0", 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 3600},
        {"IST-5:30", 19800},
        {"EST5EDT,M3.2.0,M11.1.0", -18000},
    };
    // In summer and in winter alike: daylight saving never counts.
    for (uint32_t when : {1719835200u, 1704110400u}) {
        // The offset call takes no time argument, so the fake clock supplies the moment: noon UTC
        // on 1 July 2024, then on 1 January 2024.
        sys_fake_clock_install(0, when, 0);
        for (const auto &c : cases) {
            vqx_test::scoped_tz zone(c.tz);
            EXPECT_EQ(sys_timezone_offset(), c.offset) << c.tz << " at " << when;
        }
    }
    sys_fake_clock_remove();
}

} // namespace
