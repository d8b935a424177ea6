/*
 * Checks the statistics computed over a series of readings and the text line that presents them.
 * Each test builds readings with iv or fv, runs CalcSeriesStatistics with a format, and compares
 * average, minimum, maximum and mean kinetic temperature (MKT). Integer formats store scaled
 * values, so 253 with scale 10 stands for 25.3 °C, while the float format stores degrees directly
 * and fills separate result fields. Expected MKT values come from mkt_reference, an independent
 * calculation from the definition, or from series whose answer is obvious.
 */
#include "common/series_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// iv fills the integer member and fv the float one; the other stays 0, so reading the wrong member
// for a format shows up in the results.
series_value_t iv(int64_t v, bool valid = true) { return {uint8_t(valid), v, 0}; }
series_value_t fv(float v, bool valid = true) { return {uint8_t(valid), 0, v}; }

// MKT in °C computed directly from its definition, for comparison.
double mkt_reference(const std::vector<double> &celsius, double dh, double r) {
    double sum = 0;
    // The activation energy is in kJ/mol and the gas constant in J/(mol·K), hence the division by
    // 1000. The exponent needs kelvin, hence the 273.15 added here and taken off again at the end.
    for (double c : celsius) sum += std::exp(-(dh / (r / 1000.0)) / (c + 273.15));
    // The list must not be empty, since the sum is divided by its size.
    return -(dh / (r / 1000.0)) / std::log(sum / celsius.size()) - 273.15;
}

// The expected figures are in the same scaled units as the input, and mkt is 0 where it is not
// requested.
struct int_case {
    const char *what;
    std::vector<series_value_t> values;
    int32_t scale;
    bool with_mkt;
    int result;
    int64_t average, minimum, maximum, mkt;
};

TEST(SeriesStats, IntegerFormatsTable) {
    // In the second row 32767 is marked invalid; counting it would raise the maximum and spoil the
    // average of (100 + 300) / 2 = 200.
    const int_case cases[] = {
        {"two equal readings of 20.0 °C", {iv(200), iv(200)}, 10, true, 1, 200, 200, 200, 200},
        {"invalid readings are left out", {iv(100), iv(32767, false), iv(300)}, 10, false, 1,
         200, 100, 300, 0},
        {"only invalid readings", {iv(1, false), iv(2, false)}, 10, true, 0, 0, 0, 0, 0},
        {"average 1.5 rounds up", {iv(1), iv(2)}, 1, false, 1, 2, 1, 2, 0},
        {"average -1.5 rounds away from zero", {iv(-1), iv(-2)}, 1, false, 1, -2, -2, -1, 0},
        {"average -0.5 follows the sum's sign", {iv(1), iv(-2)}, 1, false, 1, -1, -2, 1, 0},
        {"average 1.33 rounds down", {iv(1), iv(1), iv(2)}, 1, false, 1, 1, 1, 2, 0},
        {"first value sets minimum and maximum", {iv(-5)}, 100, false, 1, -5, -5, -5, 0},
        // -10.00 °C: the MKT is moved away from zero by 0.0001 before scaling (-1000.01).
        {"negative MKT", {iv(-1000), iv(-1000)}, 100, true, 1, -1000, -1000, -1000, -1000},
    };
    for (const auto &c : cases) {
        series_format_t f{'x', c.scale};
        series_stats_t s;
        EXPECT_EQ(CalcSeriesStatistics(nullptr, c.values.data(), c.values.size(), &f, &s,
                                       c.with_mkt),
                  c.result)
            << c.what;
        // The fields are compared even when the result is 0, so a series without valid readings
        // must still clear them.
        EXPECT_EQ(s.average, c.average) << c.what;
        EXPECT_EQ(s.minimum, c.minimum) << c.what;
        EXPECT_EQ(s.maximum, c.maximum) << c.what;
        EXPECT_EQ(s.mkt, c.mkt) << c.what;
        EXPECT_FALSE(s.is_float) << c.what;
    }
}

TEST(SeriesStats, NothingToComputeGivesZero) {
    const series_value_t one = iv(1);
    series_format_t none{'\0', 1};
    series_format_t x{'x', 10};
    series_stats_t s;
    // The three calls cover an empty format, a zero count and a null array, each of which alone is
    // enough to give 0.
    EXPECT_EQ(CalcSeriesStatistics(nullptr, &one, 1, &none, &s, false), 0);
    EXPECT_EQ(CalcSeriesStatistics(nullptr, &one, 0, &x, &s, false), 0);
    EXPECT_EQ(CalcSeriesStatistics(nullptr, nullptr, 1, &x, &s, false), 0);
    EXPECT_EQ(s.count, 0u);
}

TEST(SeriesStats, FloatFormat) {
    // The invalid 99.0 must not count: (1.5 + 2.5 - 1.0) / 3 = 1.0.
    const std::vector<series_value_t> v = {fv(1.5f), fv(2.5f), fv(-1.0f), fv(99.0f, false)};
    series_format_t f{'f', 1};
    series_stats_t s;
    ASSERT_EQ(CalcSeriesStatistics(nullptr, v.data(), v.size(), &f, &s, true), 1);
    EXPECT_TRUE(s.is_float);
    EXPECT_EQ(s.count, 3u);
    EXPECT_FLOAT_EQ(s.average_real, 1.0f);
    EXPECT_FLOAT_EQ(s.minimum_real, -1.0f);
    EXPECT_FLOAT_EQ(s.maximum_real, 2.5f);
    // The result is moved away from zero by 0.0001, which for this positive MKT means adding it to
    // the reference.
    EXPECT_NEAR(s.mkt_real, mkt_reference({1.5, 2.5, -1.0}, 83.144621, 8.3144621) + 1e-4, 1e-4);
}

// The MKT weighs the warm readings more than the average does, and the parameters matter:
// ΔH in kJ/mol against R in J/(mol·K).
TEST(SeriesStats, MktAgainstItsDefinition) {
    const std::vector<double> celsius = {2.0, 8.0, 25.0, 4.5, 30.0};
    std::vector<series_value_t> v;
    for (double c : celsius) v.push_back(iv(std::lround(c * 10)));
    series_format_t f{'x', 10};
    struct {
        // These pairs give ΔH/R of about 10000, 12027 and 7217 K, so a calculation that ignored
        // the parameters would miss the expected values.
        double dh, r;
    } params[] = {{83.144621, 8.3144621}, {100.0, 8.3144621}, {60.0, 8.314}};
    for (const auto &p : params) {
        const series_mkt_t mkt{p.dh, p.r};
        series_stats_t s;
        ASSERT_EQ(CalcSeriesStatistics(&mkt, v.data(), v.size(), &f, &s, true), 1);
        const double expected = mkt_reference(celsius, p.dh, p.r);
        EXPECT_EQ(s.mkt, std::lround(expected * 10)) << p.dh << " " << p.r;
        // The plain average is 13.9 °C, stored as 139; the readings at 25 and 30 °C pull the MKT
        // above it.
        EXPECT_GT(s.mkt, s.average);
    }
    // With the defaults ΔH/R is 10000 K: a single reading is its own MKT.
    series_stats_t s;
    const series_value_t one = iv(253);
    ASSERT_EQ(CalcSeriesStatistics(nullptr, &one, 1, &f, &s, true), 1);
    EXPECT_EQ(s.mkt, 253);
}

// Readings repeat and many distinct readings meet in one pass: each one's own term counts, in
// integer and float formats (0 and 25.7 °C alternate, a pair the pass's memo may put together).
TEST(SeriesStats, MktOfManyRepeatedReadings) {
    std::vector<std::vector<int>> tenths_cases(2);
    // The first series climbs from -40.0 to 60.0 °C in tenths and comes back down, so its 1001
    // distinct readings each occur twice, mostly far apart.
    for (int t = -400; t <= 600; ++t)
        tenths_cases[0].push_back(t);
    for (int t = 600; t >= -400; --t)
        tenths_cases[0].push_back(t);
    for (int i = 0; i < 500; ++i)
        tenths_cases[1].push_back(i % 2 == 0 ? 0 : 257);
    for (const std::vector<int> &tenths : tenths_cases) {
        std::vector<double> celsius;
        std::vector<series_value_t> ints, floats;
        for (int t : tenths) {
            celsius.push_back(t / 10.0);
            ints.push_back(iv(t));
            floats.push_back(fv(static_cast<float>(t / 10.0)));
        }
        const double expected = mkt_reference(celsius, 83.144621, 8.3144621);
        series_stats_t s;
        series_format_t f{'x', 10};
        ASSERT_EQ(CalcSeriesStatistics(nullptr, ints.data(), ints.size(), &f, &s, true), 1);
        // The integer result is rounded to a tenth of a degree, so one unit of tolerance is
        // allowed; the float result below is held to 0.01 °C.
        EXPECT_NEAR(static_cast<double>(s.mkt), expected * 10, 1.0) << tenths.size();
        f = {'f', 1};
        ASSERT_EQ(CalcSeriesStatistics(nullptr, floats.data(), floats.size(), &f, &s, true), 1);
        EXPECT_NEAR(s.mkt_real, expected, 0.01) << tenths.size();
    }
}

TEST(SeriesStats, TextForms) {
    char out[128];
    series_stats_text(out, sizeof out, "1,0", "3,0", "2,0", "2,1", "°C", true);
    EXPECT_STREQ(out, "Min:1,0 Maks:3,0 Śr:2,0 MKT:2,1 °C");
    series_stats_text(out, sizeof out, "1", "3", "2", "x", "%", false);
    // With the last argument false the MKT text "x" must not appear at all.
    EXPECT_STREQ(out, "Min:1 Maks:3 Śr:2 %");
    char small[8];
    const int n = series_stats_text(small, sizeof small, "1", "3", "2", "", "", false);
    // Seven characters and the terminator fill the buffer. The returned length is larger than what
    // was stored, which lets a caller notice the cut.
    EXPECT_EQ(std::string(small), "Min:1 M");
    EXPECT_GT(n, 7);
}

} // namespace
