/*
 * Exercises number, calendar, digest, ordering, text and printf helpers, largely by looping over
 * local tables that pair an input with the exact result expected. Failing rows stream their input
 * into the message, so a row can be found without a debugger. Inverse pairs are also run back to
 * back, and one-call and piecewise digests are compared with each other. Three pieces of
 * process-wide state are touched: the time zone, the fake clock and the decimal separator. Each is
 * put back by the test or fixture that changed it, because other tests here depend on the normal
 * setting.
 */
#include "common/convert.h"
#include "common/sys/time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "vqx_test.h"

namespace {

// Reduces a comparison result to -1, 0 or 1. The natural-order tests fix only the sign, so any
// magnitude passes, and negating the expected sign gives the answer for swapped arguments.
int sign_of(int v) {
    return (v > 0) - (v < 0);
}

// ---- Hexadecimal and BCD -------------------------------------------------------------------

TEST(Hex, DigitsOfBothCasesAndRejectsOthers) {
    // The rejected characters include the direct neighbours of the digit ranges: '/' and ':'
    // around 0-9, '@' and 'G' around A-F, '`' and 'g' around a-f. '\xB0' is negative where char is
    // signed, so a table indexed by the plain char would be read before its start.
    const struct {
        char c;
        int value; // -1: not a hex digit
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},  {'A', 10},
                 {'F', 15}, {'g', -1}, {'G', -1}, {' ', -1},  {'/', -1},
                 {':', -1}, {'@', -1}, {'`', -1}, {'\0', -1}, {'\xB0', -1}};
    for (const auto &c : cases) {
        // 0xEE cannot be a digit value, so finding it afterwards proves that a rejected character
        // leaves the output alone. hex_digit_value returns 0 both for '0' and for a non-digit;
        // only hex_digit_check tells them apart.
        uint8_t out = 0xEE;
        EXPECT_EQ(hex_digit_value(c.c), c.value < 0 ? 0 : c.value) << int{c.c};
        EXPECT_EQ(hex_digit_check(c.c, &out), c.value >= 0) << int{c.c};
        EXPECT_EQ(out, c.value < 0 ? 0xEE : c.value) << int{c.c};
    }
}

TEST(Hex, PairHighNibbleFirst) {
    uint8_t b = 0;
    EXPECT_TRUE(hex_pair_to_byte('A', '5', &b));
    EXPECT_EQ(b, 0xA5);
    EXPECT_TRUE(hex_pair_to_byte('0', 'f', &b));
    EXPECT_EQ(b, 0x0F);
    // A fresh value that neither call could produce by accident: a bad character in either
    // position must leave the byte as it was, with no half-written nibble.
    b = 0x11;
    EXPECT_FALSE(hex_pair_to_byte('x', '5', &b));
    EXPECT_FALSE(hex_pair_to_byte('5', 'x', &b));
    EXPECT_EQ(b, 0x11);
}

TEST(Bcd, SixteenBitBothWays) {
    // Each nibble is weighted by its decimal place without a range check: 0x00A0 is 10 * 10 = 100,
    // and 0xFFFF is 15 * 1111 = 16665.
    const struct {
        uint16_t bcd;
        uint32_t value;
    } decode[] = {{0x0000, 0},   {0x1234, 1234}, {0x9999, 9999},
                  {0x00A0, 100}, {0x000F, 15},   {0xFFFF, 16665}}; // nibbles above 9 count
    for (const auto &c : decode)
        EXPECT_EQ(conv_bcd16_to_int(c.bcd), c.value) << std::hex << c.bcd;

    // Only the last four decimal digits survive, so 12345 becomes 0x2345. The input is cut to 16
    // bits before that: 0x10005 is 65541, yet the result is 0x0005 and not 0x5541.
    const struct {
        uint32_t value;
        uint16_t bcd;
    } encode[] = {{0, 0x0000},     {1234, 0x1234},  {9999, 0x9999},   {10000, 0x0000},
                  {12345, 0x2345}, {65535, 0x5535}, {0x10005, 0x0005}};
    for (const auto &c : encode)
        EXPECT_EQ(conv_int_to_bcd16(c.value), c.bcd) << c.value;
}

TEST(Bcd, EightBitBothWays) {
    EXPECT_EQ(conv_bcd8_to_int(0x00), 0u);
    EXPECT_EQ(conv_bcd8_to_int(0x42), 42u);
    EXPECT_EQ(conv_bcd8_to_int(0x99), 99u);
    EXPECT_EQ(conv_bcd8_to_int(0x0A), 10u);
    EXPECT_EQ(conv_bcd8_to_int(0xFF), 165u);
    EXPECT_EQ(conv_int_to_bcd8(0), 0x00);
    EXPECT_EQ(conv_int_to_bcd8(42), 0x42);
    EXPECT_EQ(conv_int_to_bcd8(99), 0x99);
    EXPECT_EQ(conv_int_to_bcd8(123), 0x23);
    // The round trip holds only below 100, since the encoder drops the hundreds: 123 gives 0x23,
    // which decodes to 23.
    for (uint32_t v = 0; v < 100; v++)
        ASSERT_EQ(conv_bcd8_to_int(conv_int_to_bcd8(v)), v);
}

// ---- IEEE-754 single -----------------------------------------------------------------------

TEST(IeeeSingle, EncodesWithTruncatedMantissa) {
    // The exponent field is the power of two plus 127. For 2^128 it is 255, which still fits;
    // 2^129 would need 256, so the result is 0x7FFFFFFF. That pattern carries no sign and also
    // stands for infinity and NaN, so -1e39 and 1e39 encode alike. Values below 2^-126 become
    // plain 0, and so does -0.0.
    const struct {
        double value;
        uint32_t bits;
    } cases[] = {
        {1.0, 0x3F800000u},
        {-2.5, 0xC0200000u},
        {0.0, 0},
        {-0.0, 0},
        {21.5, 0x41AC0000u},
        {0.1, 0x3DCCCCCCu}, // rounding would give ...CD
        {FLT_MAX, 0x7F7FFFFFu},
        {std::ldexp(1.0, -126), 0x00800000u},
        {std::ldexp(1.0, -127), 0}, // would be subnormal
        {1e-39, 0},
        {std::ldexp(1.0, 128), 0x7F800000u}, // biased exponent 255 is still encoded
        {std::ldexp(1.0, 129), 0x7FFFFFFFu},
        {1e39, 0x7FFFFFFFu},
        {-1e39, 0x7FFFFFFFu},
        {HUGE_VAL, 0x7FFFFFFFu},
        {NAN, 0x7FFFFFFFu},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conv_double_to_ieee_single(c.value), c.bits) << c.value;
}

TEST(IeeeSingle, DecodesEveryExponentField) {
    // Two patterns are special and decode to 0.0: all zero bits, and the 0x7FFFFFFF that the
    // encoder gives for values out of range. Every other row gets the implicit leading one, even
    // with exponent field 0, so 0x80000000 is -1.0 * 2^(0 - 127) and not negative zero.
    const struct {
        uint32_t bits;
        double value;
    } cases[] = {
        {0x3F800000u, 1.0},
        {0xC0200000u, -2.5},
        {0x41AC0000u, 21.5},
        {0, 0.0},
        {0x7FFFFFFFu, 0.0},
        {0x00800000u, std::ldexp(1.0, -126)},
        {0x00000001u, std::ldexp(1.0 + std::ldexp(1.0, -23), -127)}, // exponent 0 as any other
        {0x7F800000u, std::ldexp(1.0, 128)},                         // exponent 255 as well
        {0x80000000u, -std::ldexp(1.0, -127)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conv_ieee_single_to_double(c.bits), c.value) << std::hex << c.bits;
}

TEST(IeeeSingle, RoundTripsExactFloats) {
    // Each value fits in the 24 significant bits of a single, for example 3221225472 = 3 * 2^30,
    // so the truncating encoder loses nothing and exact comparison is valid. A value such as 0.1
    // would not come back equal.
    const double values[] = {1.0, -1.0, 0.5, 1234.5, -0.0078125, 3221225472.0, 123456.0};
    for (double v : values)
        EXPECT_EQ(conv_ieee_single_to_double(conv_double_to_ieee_single(v)), v) << v;
}

TEST(IeeeSingle, FromRegisterBytesHighWordFirst) {
    // Two 16-bit registers, most significant word and byte first: 41 AC 00 00 is 21.5.
    const uint8_t regs[] = {0x41, 0xAC, 0x00, 0x00};
    // conv_get_bits joins the four bytes into 0x41AC0000. Its exponent field is 131, so the power
    // is 4, and the mantissa is 1.34375: 1.34375 * 16 = 21.5.
    EXPECT_EQ(conv_ieee_single_to_double(conv_get_bits(regs, 4, 0, 32)), 21.5);
    EXPECT_EQ(conv_ieee_single_to_scaled(conv_get_bits(regs, 4, 0, 32), 1), 215);
}

TEST(IeeeSingle, ScaledRoundsHalfAwayFromZeroAndSaturates) {
    // The result is the value times 10^decimals, and a negative count divides: 1234.0 with -1 is
    // 123.4, giving 123. The tie rows use 0.125 and 2.5 because binary holds them exactly; 0.125 *
    // 100 is a true 12.5 and goes to 13. With 1e10 and two decimals the product 1e12 is beyond
    // int32_t and is clamped.
    const struct {
        double value;
        int decimals;
        int32_t scaled;
    } cases[] = {
        {21.5, 1, 215},       {0.125, 2, 13},        {-0.125, 2, -13},  {0.124, 2, 12},
        {1.0, 0, 1},          {-2.5, 0, -3},         {1234.0, -1, 123}, {0.0, 3, 0},
        {1e10, 2, INT32_MAX}, {-1e10, 2, INT32_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conv_ieee_single_to_scaled(conv_double_to_ieee_single(c.value), c.decimals),
                  c.scaled)
            << c.value << " " << c.decimals;
}

// ---- Bits ----------------------------------------------------------------------------------

TEST(Bits, SignExtend) {
    // Bits above the given width are ignored, so 0x1FFF at width 12 is read as 0xFFF, which is -1.
    // At that width 0x800 has its sign bit set: 2048 - 4096 = -2048. Widths 0 and 33 lie outside
    // the usable range 1 to 32 and give 0.
    const struct {
        uint32_t value;
        unsigned bits;
        int32_t result;
    } cases[] = {{0xFFF, 12, -1},  {0x7FF, 12, 2047},    {0x800, 12, -2048},
                 {0x1FFF, 12, -1}, {0x80, 8, -128},      {0x7F, 8, 127},
                 {1, 1, -1},       {0xFFFFFFFF, 32, -1}, {0x7FFFFFFF, 32, INT32_MAX},
                 {0x12345, 0, 0},  {0xFFFF, 33, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(conv_sign_extend(c.value, c.bits), c.result) << c.value << "/" << c.bits;
}

TEST(Bits, GetBitsMostSignificantFirst) {
    const uint8_t b[] = {0xA5, 0x0F, 0x81, 0x42, 0xFF};
    // Offset 0 is the top bit of the first byte. Offset 4 with 8 bits takes the low half of 0xA5
    // and the high half of 0x0F, giving 0x50. The 32-bit field at offset 4 touches five bytes, so
    // a 32-bit accumulator cannot hold all the bytes it needs. A field that runs past the end (9 +
    // 8 > 16) or is wider than 32 bits gives 0, which a caller cannot tell from real zero bits.
    const struct {
        size_t count;
        unsigned offset, bits;
        uint32_t result;
    } cases[] = {
        {2, 4, 8, 0x50}, {2, 0, 16, 0xA50F},     {2, 15, 1, 1}, {2, 0, 1, 1},
        {2, 1, 1, 0},    {2, 0, 0, 0},           {2, 9, 8, 0}, // past the end
        {2, 8, 8, 0x0F}, {5, 4, 32, 0x50F8142F}, {5, 0, 33, 0}, {0, 0, 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conv_get_bits(b, c.count, c.offset, c.bits), c.result)
            << c.count << "/" << c.offset << "/" << c.bits;
}

// ---- Calendar ------------------------------------------------------------------------------

TEST(Calendar, DateToTimeValuesAndLimits) {
    // Years 1970 to 2038 are accepted, both ends included. The last valid second, 2177452799, is
    // above INT32_MAX, so results must stay unsigned. Day 30 of February and day 31 of April are
    // refused, although 29 February passes in a common year, as the last check of this test shows.
    const struct {
        unsigned y, mo, d, h, mi, s;
        uint32_t t;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {2000, 3, 1, 0, 0, 0, 951868800u},
        {2020, 2, 29, 0, 0, 0, 1582934400u},
        {2038, 1, 19, 3, 14, 7, 2147483647u},
        {2038, 12, 31, 23, 59, 59, 2177452799u},
        {1969, 12, 31, 23, 59, 59, conv_invalid_time},
        {2039, 1, 1, 0, 0, 0, conv_invalid_time},
        {2021, 0, 1, 0, 0, 0, conv_invalid_time},
        {2021, 13, 1, 0, 0, 0, conv_invalid_time},
        {2021, 1, 0, 0, 0, 0, conv_invalid_time},
        {2021, 1, 32, 0, 0, 0, conv_invalid_time},
        {2021, 2, 30, 0, 0, 0, conv_invalid_time},
        {2021, 4, 31, 0, 0, 0, conv_invalid_time},
        {2021, 1, 1, 24, 0, 0, conv_invalid_time},
        {2021, 1, 1, 0, 60, 0, conv_invalid_time},
        {2021, 1, 1, 0, 0, 60, conv_invalid_time},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conv_date_to_time(c.y, c.mo, c.d, c.h, c.mi, c.s), c.t)
            << c.y << "-" << c.mo << "-" << c.d;
    // 29 February of a common year is taken as 1 March.
    EXPECT_EQ(conv_date_to_time(2021, 2, 29, 12, 0, 0), conv_date_to_time(2021, 3, 1, 12, 0, 0));
}

TEST(Calendar, DateToTimeAgreesWithTimegmOnEveryDay) {
    static const unsigned days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (unsigned y = 1970; y <= 2038; y++) {
        for (unsigned m = 1; m <= 12; m++) {
            // Divisibility by 4 is enough here: 2000 is the only century year between 1970 and
            // 2038, and it is a leap year.
            unsigned n = days_in[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
            for (unsigned d = 1; d <= n; d++) {
                struct tm tm {};
                tm.tm_year = static_cast<int>(y) - 1900;
                tm.tm_mon = static_cast<int>(m) - 1;
                tm.tm_mday = static_cast<int>(d);
                // The time of day is derived from the date so that it varies from day to day yet
                // stays valid: hours reach at most 23, minutes 12 * 4 = 48 and seconds 59.
                tm.tm_hour = static_cast<int>(d % 24);
                tm.tm_min = static_cast<int>(m * 4);
                tm.tm_sec = static_cast<int>(y % 60);
                // timegm serves as the independent reference and may normalise the structure it is
                // given. All fields are already in range, so the date and time are unchanged when
                // the same structure goes to conv_tm_to_time below.
                uint32_t expected = static_cast<uint32_t>(timegm(&tm));
                // ASSERT ends the test at the first wrong day; a systematic error would otherwise
                // report some 25000 failures.
                ASSERT_EQ(conv_date_to_time(y, m, d, d % 24, m * 4, y % 60), expected)
                    << y << "-" << m << "-" << d;
                ASSERT_EQ(conv_tm_to_time(&tm), expected) << y << "-" << m << "-" << d;
            }
        }
    }
}

TEST(Calendar, TmToTimeFieldChecksAndGregorianYears) {
    // Takes the full year but the zero-based month of struct tm, so make(2000, 2, 1) is 1 March
    // 2000. The braces zero the remaining fields, among them tm_isdst.
    auto make = [](int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0) {
        struct tm tm {};
        tm.tm_year = year - 1900;
        tm.tm_mon = mon;
        tm.tm_mday = mday;
        tm.tm_hour = hour;
        tm.tm_min = min;
        tm.tm_sec = sec;
        return tm;
    };
    struct tm tm = make(2000, 2, 1);
    EXPECT_EQ(conv_tm_to_time(&tm), 951868800u);
    // Unlike conv_date_to_time, this conversion goes on past 2038. If 2100 were counted as a leap
    // year, the result would be 86400 seconds too high.
    tm = make(2100, 2, 1); // 2100 is not a leap year
    EXPECT_EQ(conv_tm_to_time(&tm), 4107542400u);
    tm = make(2021, 12, 1); // month 12 runs into January of the next year
    EXPECT_EQ(conv_tm_to_time(&tm), 1640995200u);

    // Failure is reported as 0 here, not as conv_invalid_time, and so looks the same as the start
    // of 1970. The rows use month 13, hour 25 and minute and second 61, since month 12 is accepted
    // above; hour 24 and minute or second 60 are not pinned down by this test.
    const struct tm bad[] = {make(2021, 13, 1),          make(2021, 0, 32),
                             make(2021, 0, 1, 25),       make(2021, 0, 1, 0, 61),
                             make(2021, 0, 1, 0, 0, 61), make(2021, -1, 1),
                             make(2021, 0, 1, -1),       make(1969, 11, 31)};
    for (const auto &b : bad)
        EXPECT_EQ(conv_tm_to_time(&b), 0u);
    EXPECT_EQ(conv_tm_to_time(nullptr), 0u);

    // The argument counts years from 1900, as tm_year does. Passing a full year would give wrong
    // answers around centuries: 2000 would be taken as the year 3900.
    EXPECT_TRUE(conv_is_leap_year(100));  // 2000
    EXPECT_FALSE(conv_is_leap_year(200)); // 2100
    EXPECT_TRUE(conv_is_leap_year(72));
    EXPECT_FALSE(conv_is_leap_year(73));
    EXPECT_FALSE(conv_is_leap_year(0)); // 1900
}

// Runs a test under a fixed time zone rule and restores the previous one.
class LocalTime : public testing::Test {
    // Central European rules; a POSIX rule needs no time zone database.
    vqx_test::scoped_tz zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(LocalTime, MktimeAppliesSummerAndWinterOffsets) {
    // Noon in July is two hours ahead of UTC and noon in January one hour, hence 10:00 and 11:00.
    // Local midnight on 1 January 1970 would be -3600 seconds, which an unsigned stamp cannot
    // hold.
    EXPECT_EQ(conv_mktime(2021, 7, 1, 12, 0, 0), conv_date_to_time(2021, 7, 1, 10, 0, 0));
    EXPECT_EQ(conv_mktime(2021, 1, 1, 12, 0, 0), conv_date_to_time(2021, 1, 1, 11, 0, 0));
    EXPECT_EQ(conv_mktime(1970, 1, 1, 0, 0, 0), conv_invalid_time); // before the epoch in UTC
}

TEST_F(LocalTime, UtcOffsetAt) {
    EXPECT_EQ(conv_utc_offset_at(conv_date_to_time(2021, 1, 15, 12, 0, 0)), 3600);
    EXPECT_EQ(conv_utc_offset_at(conv_date_to_time(2021, 7, 15, 12, 0, 0)), 7200);
    // Nested zones end in reverse order of construction, est before utc and both before the
    // fixture's zone, so each one puts back the setting it found. POSIX rules count hours west of
    // Greenwich as positive: "EST5" is -18000 seconds, while the "CET-1" of the fixture is +3600.
    vqx_test::scoped_tz utc("UTC0");
    EXPECT_EQ(conv_utc_offset_at(conv_date_to_time(2021, 7, 15, 12, 0, 0)), 0);
    vqx_test::scoped_tz est("EST5");
    EXPECT_EQ(conv_utc_offset_at(conv_date_to_time(2021, 7, 15, 12, 0, 0)), -18000);
}

TEST_F(LocalTime, NextDstChangeFindsTheFirstHourWithAnotherOffset) {
    // The offset is read from the UTC fields taken as local time (the form of stamps kept in
    // local time), so it changes when those fields reach 03:00, the first local hour after the
    // switch in both directions (02:xx in spring does not exist and is read as summer time).
    const uint32_t spring = conv_next_dst_change(conv_date_to_time(2021, 3, 1, 0, 0, 0));
    // Starting at half past the hour shows that the answer falls on the whole hour of the change
    // and does not carry the 30 minutes along.
    const uint32_t autumn = conv_next_dst_change(conv_date_to_time(2021, 7, 1, 0, 30, 0));
    EXPECT_EQ(spring, conv_date_to_time(2021, 3, 28, 3, 0, 0));
    EXPECT_EQ(autumn, conv_date_to_time(2021, 10, 31, 3, 0, 0));
    // Makes sure the stamp found is the first hour with the new offset: one hour earlier the old
    // offset must still apply.
    EXPECT_NE(conv_utc_offset_at(spring), conv_utc_offset_at(spring - 3600));
    EXPECT_NE(conv_utc_offset_at(autumn), conv_utc_offset_at(autumn - 3600));

    vqx_test::scoped_tz utc("UTC0");
    const uint32_t t = conv_date_to_time(2021, 5, 5, 5, 0, 0);
    // With no change to find, the search gives up 365 days ahead: 365 * 86400 = 31536000.
    EXPECT_EQ(conv_next_dst_change(t), t + 31536000u);
    // The start lies 4096 seconds below 2^32, so a second step of 3600 seconds would wrap to a
    // small number and fail this comparison.
    EXPECT_GE(conv_next_dst_change(0xFFFFF000u), 0xFFFFF000u); // stops at the end, no wrap
}

class YearForMonth : public testing::Test {
  protected:
    // Runs even if the test body ends early, so a fake clock cannot leak into later tests. After a
    // normal run the loop has already removed it, so removing a clock that is not installed has to
    // be harmless.
    void TearDown() override { sys_fake_clock_remove(); }
};

TEST_F(YearForMonth, NearestYearAroundTheTurnOfTheYear) {
    // The year chosen puts the month closest to the current one. In December 2021, January is one
    // month ahead in 2022 but eleven back in 2021. At a distance of exactly six months both ways,
    // as with 12 and 6, the current year wins.
    const struct {
        unsigned now_month, month, year;
    } cases[] = {{12, 1, 2022}, {12, 12, 2021}, {12, 6, 2021}, {1, 12, 2020},
                 {1, 1, 2021},  {1, 2, 2021},   {6, 1, 2021},  {6, 12, 2021}};
    for (const auto &c : cases) {
        // The middle of the month at noon keeps the current month the same in every time zone, so
        // this fixture needs no fixed zone.
        sys_fake_clock_install(0, conv_date_to_time(2021, c.now_month, 15, 12, 0, 0), 0);
        EXPECT_EQ(conv_year_for_month(c.month), c.year) << c.now_month << " " << c.month;
        sys_fake_clock_remove();
    }
}

// ---- MD5 -----------------------------------------------------------------------------------

std::string hex(const uint8_t *d, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        // High nibble first, as the expected digests are written: the byte 0xD4 gives "d4".
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

TEST(Md5, Rfc1321TestSuite) {
    const struct {
        const char *text, *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        uint8_t d[md5_digest_size];
        md5_digest(d, c.text, std::strlen(c.text));
        EXPECT_EQ(hex(d, sizeof d), c.digest) << c.text;
    }
}

TEST(Md5, PiecewiseUpdatesEqualOneShotAcrossBlockBoundaries) {
    std::vector<uint8_t> data(200);
    // Multiplying by the odd number 7 makes all 200 bytes differ, so a block that is skipped,
    // repeated or swapped changes the digest.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    // MD5 appends one marker byte and an 8-byte length, then fills up to a multiple of 64. With 55
    // bytes this just fits one block (55 + 9 = 64), while 56 bytes need a second; 119 and 120
    // repeat the edge one block later.
    const size_t lengths[] = {55, 56, 57, 63, 64, 65, 119, 120, 128, 200};
    // Sizes around 64 leave the internal buffer almost full, exactly full or overrun by one byte.
    // With 65, a length of 200 is fed as 65, 65, 65 and 5, so bytes carried over meet whole
    // blocks.
    const size_t pieces[] = {1, 3, 63, 64, 65};
    for (size_t len : lengths) {
        uint8_t whole[md5_digest_size];
        md5_digest(whole, data.data(), len);
        for (size_t piece : pieces) {
            md5_context_t ctx;
            md5_init(&ctx);
            for (size_t off = 0; off < len; off += piece)
                md5_update(&ctx, data.data() + off, std::min(piece, len - off));
            uint8_t d[md5_digest_size];
            md5_final(&ctx, d);
            ASSERT_EQ(hex(d, sizeof d), hex(whole, sizeof whole)) << len << " by " << piece;
        }
    }
}

// ---- Natural order -------------------------------------------------------------------------

TEST(NaturalOrder, PairsAndTheirReverse) {
    // Digit runs compare as whole numbers, so "1.5" precedes "1.10" because 5 < 10; they are not
    // read as decimal fractions. A leading dash makes the number negative, but after a letter it
    // does not, even with a space between, as "a -5" shows. When numbers are equal the one with
    // fewer leading zeros comes first, hence "7" before "007" and "a1" before "a01".
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"a9", "a10", -1},
        {"1.5", "1.10", -1},
        {"-10", "-5", -1},
        {"Abc", "abc", -1}, // equal without case, then plain bytes
        {"7", "007", -1},
        {"a", "B", -1}, // letters without regard to case
        {"dev2", "dev10", -1},
        {"abc", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
        {"ab", "abc", -1},
        {"x-5", "x-10", -1},   // a dash inside a name is a character
        {", -10", ", -5", -1}, // after separators a dash still starts a number
        {"a -5", "a -10", -1},
        {"a99999999999999999999999", "a100000000000000000000000", -1}, // no overflow
        {"a01", "a1", 1},
        {"ą", "a", -1}, // non-ASCII before ASCII
        {"ą", "ć", -1}, // and in code point order among themselves
        {"ź", "Ż", -1},
        {"żółw9", "żółw10", -1},
        {"Łódź 2", "Łódź 10", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sign_of(string_compare_natural(c.a, c.b, nullptr)), c.sign)
            << c.a << " vs " << c.b;
        // Sorting needs a comparison that is consistent in both directions, so the swapped
        // arguments must give exactly the opposite sign, and equal names 0 both ways.
        EXPECT_EQ(sign_of(string_compare_natural(c.b, c.a, nullptr)), -c.sign)
            << c.b << " vs " << c.a;
    }
}

TEST(NaturalOrder, PrefixListSortsMatchingNamesLast) {
    // The list ends at the null pointer. A name that starts with one of the entries goes after any
    // name that does not; two names of the same kind fall back to natural order.
    const char *const prefixes[] = {"tmp_", "old", nullptr};
    EXPECT_GT(string_compare_natural("tmp_a", "b", prefixes), 0);
    EXPECT_LT(string_compare_natural("b", "tmp_a", prefixes), 0);
    // Here the list decides: in plain natural order "old1" would come before "zzz".
    EXPECT_GT(string_compare_natural("old1", "zzz", prefixes), 0);
    EXPECT_LT(string_compare_natural("tmp_2", "tmp_10", prefixes), 0); // both match
    EXPECT_LT(string_compare_natural("", "tmp_", prefixes), 0); // an empty name never matches
    EXPECT_LT(string_compare_natural("ol", "old", prefixes), 0);
    const char *const none[] = {nullptr};
    EXPECT_LT(string_compare_natural("tmp_a", "zzz", none), 0);
}

TEST(NaturalOrder, SortsAListOfNames) {
    std::vector<std::string> names = {"dev10", "dev2", "Dev1", "dev1", "a", "B", "c1.10", "c1.5"};
    // The comparison must be strict, hence < 0. std::sort does not keep equal elements in order,
    // but "Dev1" and "dev1" still have a fixed place because the byte comparison breaks their tie.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return string_compare_natural(a.c_str(), b.c_str(), nullptr) < 0;
    });
    const std::vector<std::string> expected = {"a",    "B",    "c1.5", "c1.10",
                                               "Dev1", "dev1", "dev2", "dev10"};
    EXPECT_EQ(names, expected);
}

// ---- Transliteration and code page ---------------------------------------------------------

TEST(StringToAscii, PolishLettersDegreeSignAndOthers) {
    const struct {
        const char *src, *ascii;
    } cases[] = {
        {"Zażółć gęślą jaźń", "Zazolc gesla jazn"},
        {"ŚŹŻŁĄĆĘŃÓ śźżłąćęńó", "SZZLACENO szzlaceno"},
        {"20°C", "20'C"},
        {"5 €", "5 ?"},
        {"中文", "??"},
        {"a\xFF"
         "b",
         "a?b"},            // invalid byte
        {"x\xC4", "x?"},    // cut sequence
        {"\xC0\x80", "??"}, // overlong encoding
        {"", ""},
    };
    for (const auto &c : cases) {
        char out[64];
        size_t n = string_to_ascii(c.src, out, sizeof out);
        EXPECT_STREQ(out, c.ascii);
        EXPECT_EQ(n, std::strlen(c.ascii));
    }
}

TEST(StringToAscii, StopsAtSizeMinusOne) {
    char out[4] = {'x', 'x', 'x', 'x'};
    // The count is of characters written, not of those needed: five would be wanted here, but one
    // of the four bytes is kept for the terminator. With size 0 even the terminator is left out,
    // so the 'o' of this call is still there at the end.
    EXPECT_EQ(string_to_ascii("ółabc", out, sizeof out), 3u);
    EXPECT_STREQ(out, "ola");
    EXPECT_EQ(string_to_ascii("abc", out, 0), 0u);
    EXPECT_EQ(out[0], 'o');
}

TEST(CodePage1250, BothWaysAtTheDeviceBoundary) {
    char out[64];
    EXPECT_EQ(string_utf8_to_cp1250("Łódź 20°C €", out, sizeof out), 11u);
    EXPECT_STREQ(out, "\xA3\xF3"
                      "d\x9F 20\xB0"
                      "C \x80");
    // A character without a place in the code page and an invalid byte are each replaced by one
    // '?', and conversion goes on with the next character.
    EXPECT_EQ(string_utf8_to_cp1250("中\xFF"
                                    "a",
                                    out, sizeof out),
              3u);
    EXPECT_STREQ(out, "??a");

    // The input is passed with its length, so sizeof less 1 keeps the literal's terminator out.
    // Byte 0x81 has no character in this code page and becomes '?'.
    const char cp[] = "\xA3\xF3"
                      "d\x9F \x81";
    EXPECT_EQ(string_cp1250_to_utf8(cp, sizeof cp - 1, out, sizeof out), std::strlen("Łódź ?"));
    EXPECT_STREQ(out, "Łódź ?");
    // Only whole characters fit: "Ł" needs two bytes plus the terminator.
    char small[4];
    EXPECT_EQ(string_cp1250_to_utf8("\xA3\xA3", 2, small, 3), 2u);
    EXPECT_STREQ(small, "Ł");
    // A zero byte ends the input early even though the length given is 5.
    EXPECT_EQ(string_cp1250_to_utf8("ab\0cd", 5, small, sizeof small), 2u);
    EXPECT_STREQ(small, "ab");
}

// ---- Formats -------------------------------------------------------------------------------

TEST(FormatTime, WithAndWithoutMilliseconds) {
    char buf[32];
    // A negative millisecond argument leaves that part out. Below, 3723 seconds are 1 h 2 min 3 s,
    // and milliseconds are padded to three digits.
    EXPECT_EQ(format_time(buf, sizeof buf, 0, -1), 19u);
    EXPECT_STREQ(buf, "1970.01.01 00:00:00");
    format_time(buf, sizeof buf, 951868800u + 3723, 5);
    EXPECT_STREQ(buf, "2000.03.01 01:02:03.005");
    format_time(buf, sizeof buf, 2177452799u, 999);
    EXPECT_STREQ(buf, "2038.12.31 23:59:59.999");
    format_time(buf, sizeof buf, 0xFFFFFFFFu, 0);
    EXPECT_STREQ(buf, "?");
    EXPECT_EQ(format_time(buf, 5, 0, -1), 4u);
    EXPECT_STREQ(buf, "1970");
}

TEST(FormatNumber, SignsUnitsAndDecimals) {
    // Flag 1 marks positive numbers with '+' and zero with a blank, 8 drops the space before the
    // unit, and 2 | 4 puts a blank on both sides. A lone "°" sits directly at the number, unlike
    // "°C". For -5 with two decimals the integer part is 0, so the sign cannot come from it.
    // INT32_MIN has no positive int32_t counterpart, so its digits need a wider or unsigned type.
    // Decimals outside 0 to 9 give "!".
    const struct {
        int32_t value;
        int decimals;
        const char *unit;
        unsigned flags;
        const char *text;
    } cases[] = {
        {215, 1, "C", 0, "21.5 C"},
        {-5, 2, "%", 0, "-0.05 %"},
        {0, 0, nullptr, 1, " 0"},
        {5, 0, "", 1, "+5"},
        {-5, 0, "", 1, "-5"},
        {215, 1, "°", 0, "21.5°"},
        {215, 1, "°C", 0, "21.5 °C"},
        {215, 1, "C", 8, "21.5C"},
        {215, 1, "C", 2 | 4, " 21.5 C "},
        {1234, 3, "V", 0, "1.234 V"},
        {-1000, 3, "", 0, "-1.000"},
        {123456789, 9, "", 0, "0.123456789"},
        {INT32_MIN, 0, "", 0, "-2147483648"},
        {INT32_MIN, 9, "", 0, "-2.147483648"},
        {1, 10, "V", 0, "!"},
        {1, -1, "V", 0, "!"},
    };
    for (const auto &c : cases) {
        char buf[64];
        size_t n = format_number(buf, sizeof buf, c.value, c.decimals, c.unit, c.flags);
        EXPECT_STREQ(buf, c.text) << c.value << "/" << c.decimals;
        EXPECT_EQ(n, std::strlen(c.text));
    }
}

TEST(FormatNumber, DecimalSeparatorAndShortBuffer) {
    char buf[16];
    format_set_decimal_separator(',');
    format_number(buf, sizeof buf, 215, 1, "C", 0);
    // The separator stays set between calls, so it goes back to '.' at once; the cut text "21."
    // below and the FormatNumber table rely on it.
    format_set_decimal_separator('.');
    EXPECT_STREQ(buf, "21,5 C");
    EXPECT_EQ(format_number(buf, 4, 215, 1, "C", 0), 3u);
    EXPECT_STREQ(buf, "21.");
}

// ---- Strings -------------------------------------------------------------------------------

TEST(TrimRight, RemovesTrailingBlanksWithinLength) {
    char a[] = "abc   ";
    string_trim_right(a, std::strlen(a));
    EXPECT_STREQ(a, "abc");
    char b[] = "ab  cd";
    // Only the first four characters are looked at. The terminator lands at index 2, which also
    // hides the "cd" behind it.
    string_trim_right(b, 4);
    EXPECT_STREQ(b, "ab");
    char c[] = "    ";
    string_trim_right(c, 4);
    EXPECT_STREQ(c, "");
    char d[] = "ab \t\r\n";
    string_trim_right(d, std::strlen(d));
    EXPECT_STREQ(d, "ab");
    // A fixed-size device field without terminator: nothing is written past its end.
    auto field = std::make_unique<char[]>(4);
    std::memcpy(field.get(), "AB  ", 4);
    string_trim_right(field.get(), 4);
    EXPECT_STREQ(field.get(), "AB");
    std::memcpy(field.get(), "ABCD", 4);
    string_trim_right(field.get(), 4);
    // With nothing to trim there is no room for a terminator in the four bytes, so the contents
    // are compared by explicit length and not as a C string.
    EXPECT_EQ(std::string(field.get(), 4), "ABCD");
}

TEST(ReplaceAll, LeftToRightWithoutOverlap) {
    // The search goes on behind each match: "aaa" with "aa" matches once and leaves the last 'a'.
    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never end. An
    // empty pattern returns the text unchanged.
    const struct {
        const char *text, *pattern, *replacement, *result;
    } cases[] = {
        {"a.b.c", ".", "::", "a::b::c"}, {"aaaa", "aa", "b", "bb"}, {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},         {"", "a", "b", ""},        {"abc", "abc", "", ""},
        {"xax", "a", "aa", "xaax"},      {"abc", "d", "e", "abc"},  {"żółw", "ó", "o", "żołw"},
    };
    for (const auto &c : cases) {
        // The C function returns a block that the caller must release with free, also when nothing
        // was replaced. The deleter does so even if an assertion leaves the loop.
        std::unique_ptr<char, decltype(&std::free)> r(
            string_replace_all(c.text, c.pattern, c.replacement), &std::free);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r.get(), c.result) << c.text;
        EXPECT_EQ(sys::string_replace_all(std::string(c.text), c.pattern, c.replacement), c.result)
            << c.text;
    }
    EXPECT_EQ(string_replace_all(nullptr, "a", "b"), nullptr);
}

// A format whose conversion fails: a wide character the C locale cannot represent.
const wchar_t unconvertible[] = {0x4E2D, 0};

TEST(Printf, StringFormat) {
    EXPECT_EQ(sys::string_format("%d-%s", 5, "x"), "5-x");
    EXPECT_EQ(sys::string_format("%s", std::string(5000, 'q').c_str()).size(), 5000u);
    EXPECT_EQ(sys::string_format("%s", ""), "");
    // The conversion fails only while the C locale is active, which is how a program starts until
    // it calls setlocale. The failure must arrive as an exception carrying EILSEQ, since an empty
    // string is also a valid result, as the line above shows.
    try {
        (void)sys::string_format("%ls", unconvertible);
        FAIL() << "no exception";
    } catch (const std::system_error &e) {
        EXPECT_EQ(e.code().value(), EILSEQ);
    }
}

TEST(Printf, SnprintfCutsAndTerminates) {
    char buf[8];
    EXPECT_EQ(sys_snprintf(buf, sizeof buf, "%s", "abc"), 3);
    EXPECT_STREQ(buf, "abc");
    // Returns the characters actually stored, 3, where the standard snprintf would return the 6 it
    // wanted. Truncation therefore cannot be detected from the result.
    EXPECT_EQ(sys_snprintf(buf, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(sys_snprintf(buf, sizeof buf, "%07d", 42), 7);
    EXPECT_STREQ(buf, "0000042");
    buf[0] = 'z';
    EXPECT_EQ(sys_snprintf(buf, 0, "%s", "abc"), 0);
    EXPECT_EQ(buf[0], 'z');
    // A failed conversion returns 0 and leaves an empty string, so the earlier contents do not
    // show through.
    EXPECT_EQ(sys_snprintf(buf, sizeof buf, "%ls", unconvertible), 0);
    EXPECT_STREQ(buf, "");
}

TEST(Printf, AsprintfAllocatesExactly) {
    char *s = nullptr;
    EXPECT_EQ(sys_asprintf(&s, "%s=%d", "key", 123), 7);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "key=123");
    std::free(s);
    // The call puts a new address into s, so the first block had to be freed before; otherwise it
    // would be lost.
    EXPECT_EQ(sys_asprintf(&s, "%s", std::string(10000, 'w').c_str()), 10000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::strlen(s), 10000u);
    std::free(s);
    // A non-null dummy address that must not be read or freed. It shows that a failed call sets
    // the pointer to null itself, so a caller may pass it to free afterwards.
    s = reinterpret_cast<char *>(1);
    EXPECT_EQ(sys_asprintf(&s, "%ls", unconvertible), -1);
    EXPECT_EQ(s, nullptr);
}

TEST(BoundedCopy, StrlcpyStrlcatAndPadded) {
    char buf[8];
    // The result is the full source length, so a value not below the buffer size means the text
    // was cut: 10 against 8 here.
    EXPECT_EQ(sys_strlcpy(buf, "abcdefghij", sizeof buf), 10u);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(sys_strlcpy(buf, "ab", sizeof buf), 2u);
    EXPECT_STREQ(buf, "ab");
    buf[0] = 'z';
    EXPECT_EQ(sys_strlcpy(buf, "abc", 0), 3u);
    EXPECT_EQ(buf[0], 'z');

    sys_strlcpy(buf, "ab", sizeof buf);
    EXPECT_EQ(sys_strlcat(buf, "cd", sizeof buf), 4u);
    EXPECT_STREQ(buf, "abcd");
    // The result is the length the joined text would have had, 4 + 6 = 10, although only seven
    // characters fit.
    EXPECT_EQ(sys_strlcat(buf, "efghij", sizeof buf), 10u);
    EXPECT_STREQ(buf, "abcdefg");
    std::memset(buf, 'x', sizeof buf); // no terminator within the size
    // Without a terminator the old length counts as the whole size, giving 8 + 3 = 11, and nothing
    // is written.
    EXPECT_EQ(sys_strlcat(buf, "abc", sizeof buf), sizeof buf + 3);
    EXPECT_EQ(std::string(buf, sizeof buf), "xxxxxxxx");

    std::memset(buf, 0x55, sizeof buf);
    sys_strncpy_padded(buf, "abc", sizeof buf);
    // The explicit length 8 is needed because the text contains zero bytes. The 0x55 fill before
    // shows that the whole rest of the field is cleared, not just one terminator.
    EXPECT_EQ(std::string(buf, sizeof buf), std::string("abc\0\0\0\0\0", 8));
    sys_strncpy_padded(buf, "abcdefghij", sizeof buf);
    EXPECT_EQ(std::string(buf, sizeof buf), std::string("abcdefg\0", 8));
}

} // namespace

// The firmware version texts: a release, a numbered build, the widest fields, and a capacity
// that cannot take the text (cut, terminated, refused).
TEST(ConvertVersion, FormatsReleaseAndBuildWithinTheCapacity) {
    // Build number 0 leaves out the "-b" part. The widest row takes 32 characters and fits the
    // 40-byte buffer with its terminator.
    struct row {
        ztdp_version_t version;
        const char *text;
    } rows[] = {
        {{1, 2, 3, 0, 2021, 5, 7}, "1.2.3 / 2021-05-07"},
        {{1, 2, 3, 4, 2021, 5, 7}, "1.2.3-b4 / 2021-05-07"},
        {{255, 255, 255, 255, 65535, 255, 255}, "255.255.255-b255 / 65535-255-255"},
    };
    for (const row &r : rows) {
        char text[40];
        EXPECT_EQ(0, ztdp_format_version(text, sizeof text, &r.version));
        EXPECT_STREQ(r.text, text);
        // A text that does not fit is reported as an error but still written as far as it goes:
        // capacity 5 leaves four characters and the terminator.
        EXPECT_EQ(87, ztdp_format_version(text, 5, &r.version));
        EXPECT_EQ(4u, strlen(text));
    }
    char text[8];
    const ztdp_version_t v{1, 0, 0, 0, 2020, 1, 1};
    EXPECT_EQ(87, ztdp_format_version(nullptr, sizeof text, &v));
    EXPECT_EQ(87, ztdp_format_version(text, 0, &v));
    EXPECT_EQ(87, ztdp_format_version(text, sizeof text, nullptr));
}
