// Radio value limiter: the margins around the recent range, the range check, the 3- and
// 6-hour windows on the monotonic clock, and the unsigned form's floor at 0.
#include "radio/radio_limiter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/sys/time.h"

namespace {

// Each test starts at the same fake time, and the clock is removed afterwards, so the window ages
// below are exact and do not depend on how fast the test runs.
class RadioLimiter : public ::testing::Test {
  protected:
    void SetUp() override { sys_fake_clock_install(5000000, 1800000000, 0); }
    void TearDown() override { sys_fake_clock_remove(); }
};

// One reading and the limiter's state after it. Steps build on each other: each expected extreme
// depends on the readings before it in the same case.
struct rl_step {
    uint32_t advance_s; // before the reading
    // Cast to uint32_t for the unsigned form, so unsigned cases must hold no negative value.
    int32_t value;
    bool out_of_range, limited;
    int32_t min6, max6, min3, max3; // after it
};

struct rl_case {
    const char *what;
    int32_t low, high;
    bool wide, is_unsigned;
    std::vector<rl_step> steps;
};

TEST_F(RadioLimiter, ReadingsAgainstRangeMarginsAndWindows) {
    // The span of 7500 gives the two margins in the table: 150 is 2 % and 375 is 5 % of it. From a
    // recent maximum of 200, 400 is past 350 but not past 575 and counts as 350, while 1000 counts
    // as 575.
    const int32_t lo = RADIO_TEMPERATURE_LOW, hi = RADIO_TEMPERATURE_HIGH;
    // In the ageing case the readings fall at 0, 100, 10901 and 21701 s. At 10901 both 3-hour
    // extremes are older than 10800 s and become 250. At 21701 the 6-hour maximum of 300 is 21601
    // s old and gives way to the 3-hour maximum of 250, which is exactly 10800 s old and still
    // stands.
    const rl_case cases[] = {
        {"a jump beyond the range margin (375) feeds the windows with 575",
         lo,
         hi,
         false,
         false,
         {{0, 200, false, false, 200, 200, 200, 200}, {60, 1000, false, true, 200, 575, 200, 575}}},
        {"a jump between the recent margin (150) and the range margin feeds 350",
         lo,
         hi,
         false,
         false,
         {{0, 200, false, false, 200, 200, 200, 200}, {60, 400, false, true, 200, 350, 200, 350}}},
        {"within the recent margin",
         lo,
         hi,
         false,
         false,
         {{0, 200, false, false, 200, 200, 200, 200}, {60, 340, false, false, 200, 340, 200, 340}}},
        {"out of range leaves the windows",
         lo,
         hi,
         false,
         false,
         {{0, 200, false, false, 200, 200, 200, 200},
          {60, 6000, true, false, 200, 200, 200, 200},
          {60, -2001, true, false, 200, 200, 200, 200},
          {60, 5500, false, true, 200, 575, 200, 575}}},
        {"a drop below negative readings",
         lo,
         hi,
         false,
         false,
         {{0, -1000, false, false, -1000, -1000, -1000, -1000},
          {60, -1500, false, true, -1375, -1000, -1375, -1000},
          {60, -1200, false, false, -1375, -1000, -1375, -1000}}},
        {"the 3-hour extreme ages out, then the 6-hour one takes it",
         lo,
         hi,
         false,
         false,
         {{0, 200, false, false, 200, 200, 200, 200},
          {100, 300, false, false, 200, 300, 200, 300},
          {10801, 250, false, false, 200, 300, 250, 250},
          {10800, 240, false, false, 240, 250, 240, 250}}},
        {"unsigned, wide: a floor below 0 limits nothing",
         0,
         1000,
         true,
         true,
         {{0, 30, false, false, 30, 30, 30, 30}, {60, 0, false, false, 0, 30, 0, 30}}},
        {"unsigned, wide: margins doubled",
         0,
         1000,
         true,
         true,
         {{0, 130, false, false, 130, 130, 130, 130},
          {60, 0, false, true, 30, 130, 30, 130},
          {60, 1000, false, true, 30, 230, 30, 230}}},
    };
    for (const rl_case &c : cases) {
        // A new limiter for each case; the clock runs on between cases, which is harmless because
        // only differences in time count.
        radio_limiter_t s = radio_limiter_make(c.low, c.high, c.wide);
        size_t i = 0;
        for (const rl_step &st : c.steps) {
            // The clock advances in milliseconds; widening first keeps the product from wrapping
            // at 32 bits.
            sys_fake_clock_advance(uint64_t{st.advance_s} * 1000);
            const bool ran = c.is_unsigned
                                 ? radio_limit_value_u(&s, static_cast<uint32_t>(st.value))
                                 : radio_limit_value(&s, st.value);
            // True even for a reading out of range: the result tells that the limiter is enabled,
            // and the flags tell what became of the reading.
            EXPECT_TRUE(ran) << c.what << " step " << i;
            EXPECT_EQ(s.out_of_range, st.out_of_range) << c.what << " step " << i;
            EXPECT_EQ(s.limited, st.limited) << c.what << " step " << i;
            EXPECT_EQ(s.min6, st.min6) << c.what << " step " << i;
            EXPECT_EQ(s.max6, st.max6) << c.what << " step " << i;
            EXPECT_EQ(s.min3, st.min3) << c.what << " step " << i;
            EXPECT_EQ(s.max3, st.max3) << c.what << " step " << i;
            EXPECT_TRUE(s.initialised) << c.what << " step " << i;
            ++i;
        }
    }
}

TEST_F(RadioLimiter, WindowTimesFollowTheMonotonicClock) {
    radio_limiter_t s = radio_limiter_make(RADIO_TEMPERATURE_LOW, RADIO_TEMPERATURE_HIGH, false);
    ASSERT_TRUE(radio_limit_value(&s, 200));
    // Taken after the reading, yet equal to the time the limiter saw, as the fake clock moves only
    // when advanced.
    const uint32_t t0 = static_cast<uint32_t>(sys_tick_sec());
    EXPECT_EQ(s.min6_time, t0);
    EXPECT_EQ(s.max3_time, t0);
    // A window ages by the monotonic tick; an extreme is replaced only once older than it.
    sys_fake_clock_advance(10800 * 1000);
    // 210 is a new maximum, so its time moves at once without any ageing; the minimum could change
    // only by expiring.
    ASSERT_TRUE(radio_limit_value(&s, 210));
    EXPECT_EQ(s.max3_time, t0 + 10800);
    EXPECT_EQ(s.min3, 200); // exactly 10800 s is not older than the window
    EXPECT_EQ(s.min3_time, t0);
}

TEST_F(RadioLimiter, DisabledStateStaysAsItWas) {
    // Equal bounds and reversed bounds both disable the limiter.
    for (const auto &range : {std::pair{0, 0}, std::pair{10, 5}}) {
        radio_limiter_t s = radio_limiter_make(range.first, range.second, false);
        // Set beforehand so that a call which merely cleared the flags would show up in the
        // comparison.
        s.out_of_range = true;
        const radio_limiter_t before = s;
        EXPECT_FALSE(radio_limit_value(&s, 5));
        EXPECT_FALSE(radio_limit_value_u(&s, 5));
        EXPECT_EQ(0, std::memcmp(&s, &before, sizeof s));
    }
}

} // namespace
