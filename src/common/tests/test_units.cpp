#include "common/units.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

struct convert_case {
    double value;
    uint32_t from, to;
    int8_t decimals;
    double expected;
    int8_t expected_decimals;
};

const convert_case convert_cases[] = {
    // Temperatures, through °C; K keeps at least 2 decimals, °F at least 1.
    {20.0, unit_celsius, unit_kelvin, 1, 293.15, 2},
    {20.0, unit_celsius, unit_fahrenheit, 1, 68.0, 1},
    {20.0, unit_celsius, unit_fahrenheit, 3, 68.0, 3},
    {300.0, unit_kelvin, unit_fahrenheit, 0, 80.33, 1},
    {68.0, unit_fahrenheit, unit_celsius, 1, 20.0, 1},
    {293.15, unit_kelvin, unit_celsius, 2, 20.0, 2},
    {32.0, unit_fahrenheit, unit_kelvin, 0, 273.15, 2},
    // Pressures, through kPa, both steps adjusting the decimals.
    {1013.0, unit_hpa, unit_bar, 0, 1.013, 3},
    {1.0, unit_kpa, unit_pa, 1, 1000.0, -2},
    {1000.0, unit_pa, unit_hpa, 0, 10.0, 2},
    {1.0, unit_mpa, unit_kpa, 0, 1000.0, -3},
    {1.0, unit_kpa, unit_mpa, 0, 0.001, 3},
    {1.0, unit_bar, unit_psi, 2, 100.0 / 6.89, 1},
    {1.0, unit_atm, unit_kpa, 0, 101.325, -2},
    {760.0, unit_mm_hg, unit_kpa, 0, 101.325, 1},
    {10000.0, unit_mm_h2o, unit_kpa, 0, 98.0665, 2},
    {98.0665, unit_kpa, unit_mm_h2o, 2, 10000.0, 0},
    {1.0, unit_at, unit_kpa, 0, 98.0665, -2},
    {98.0665, unit_kpa, unit_at, 0, 1.0, 2},
    {1000.0, unit_psf, unit_kpa, 0, 47.8, 1},
    {47.8, unit_kpa, unit_psf, 1, 1000.0, 0},
    {7500.62, unit_micron, unit_kpa, 0, 1.0, 4},
    {1.0, unit_kpa, unit_micron, 4, 7500.62, 0},
    {101.325, unit_kpa, unit_atm, 0, 1.0, 2},
    {1.0, unit_micron, unit_pa, 0, 1000.0 / 7500.62, 1},
    // Lengths and speeds, direct.
    {1.0, unit_m, unit_mm, 0, 1000.0, -3},
    {1.0, unit_m, unit_cm, 0, 100.0, -2},
    {1500.0, unit_mm, unit_m, 0, 1.5, 3},
    {5.0, unit_mm, unit_cm, 0, 0.5, 1},
    {250.0, unit_cm, unit_m, 0, 2.5, 2},
    {1.0, unit_cm, unit_mm, 1, 10.0, 0},
    {10.0, unit_m_s, unit_km_h, 1, 36.0, 1},
    {36.0, unit_km_h, unit_m_s, 1, 10.0, 1},
    // Nothing to convert.
    {21.5, unit_celsius, unit_celsius, 1, 21.5, 1},
    {21.5, unit_celsius, unit_none, 1, 21.5, 1},
    {21.5, unit_none, unit_pa, 1, 21.5, 1},
    {55.0, unit_percent, unit_percent, 0, 55.0, 0},
};

TEST(UnitConvert, ConvertsValueAndDecimals) {
    for (const auto &c : convert_cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << unit_name(c.from, false) << " -> "
                                        << unit_name(c.to, false));
        double out = -1;
        int8_t dec = -99;
        ASSERT_TRUE(unit_convert(c.value, c.from, c.to, c.decimals, &out, &dec));
        EXPECT_NEAR(out, c.expected, std::fabs(c.expected) * 1e-5 + 1e-9);
        EXPECT_EQ(int{dec}, int{c.expected_decimals});
    }
}

TEST(UnitConvert, RefusesPairsWithoutConversionAndLeavesValue) {
    const uint32_t pairs[][2] = {{unit_celsius, unit_pa},      {unit_celsius, unit_mm},
                                 {unit_percent, unit_celsius}, {unit_kelvin, unit_hpa},
                                 {unit_m, unit_m_s},           {unit_klx, unit_lx},
                                 {99, unit_celsius},           {unit_pa, 99}};
    for (const auto &p : pairs) {
        double out = 123.0;
        EXPECT_FALSE(unit_convert(1.0, p[0], p[1], 1, &out, nullptr)) << p[0] << "->" << p[1];
        EXPECT_EQ(out, 123.0);
    }
}

TEST(UnitName, NamesWithAndWithoutDegreeSign) {
    EXPECT_STREQ(unit_name(unit_celsius, true), "°C");
    EXPECT_STREQ(unit_name(unit_celsius, false), "C");
    EXPECT_STREQ(unit_name(unit_fahrenheit, true), "°F");
    EXPECT_STREQ(unit_name(unit_fahrenheit, false), "F");
    EXPECT_STREQ(unit_name(unit_degree, false), "°");
    EXPECT_STREQ(unit_name(unit_w_m2_hundredths, false), "0.01 W/m2");
    EXPECT_STREQ(unit_name(unit_km_h, false), "km/h");
    EXPECT_STREQ(unit_name(unit_none, true), "");
    EXPECT_STREQ(unit_name(35, true), "");
    // Every known code has a name.
    for (uint32_t code = 1; code <= 34; code++)
        EXPECT_STRNE(unit_name(code, true), "") << code;
}

TEST(WindDirectionName, SectorsOfTwentyTwoAndAHalfDegrees) {
    const struct {
        unsigned degrees;
        const char *name;
    } cases[] = {{0, "N"},   {11, "N"},   {12, "NNE"}, {33, "NNE"},  {34, "NE"},       {45, "NE"},
                 {90, "E"},  {135, "SE"}, {180, "S"},  {202, "SSW"}, {270, "W"},       {348, "NNW"},
                 {349, "N"}, {359, "N"},  {360, "N"},  {372, "NNE"}, {UINT_MAX, "WSW"}};
    for (const auto &c : cases)
        EXPECT_STREQ(wind_direction_name(c.degrees), c.name) << c.degrees;
}

TEST(Humidity, SaturationTableInterpolatesAndClamps) {
    const struct {
        int t;
        double pa;
    } cases[] = {{205, 2413.0},
                 {0, 611.21},
                 {-5, 586.94},
                 {-400, 12.85},
                 {-401, 12.85},
                 {-5000, 12.85},
                 {800, 47376.0},
                 {819, 47376.0},
                 {820, 47376.0},
                 {821, 47376.0},
                 {799, 45490 + (47376 - 45490) * 0.9}};
    for (const auto &c : cases)
        EXPECT_NEAR(humidity_saturation_table(c.t), c.pa, 1e-6) << c.t;
}

TEST(Humidity, DewPointFromVapourPressure) {
    const struct {
        double pa;
        int dew;
    } cases[] = {{611.21, 0}, {50000.0, 820}, {47376.0, 820}, {12.85, -400},
                 {0.0, -400}, {-5.0, -400},   {2413.0, 205},  {1169.3, 93}};
    for (const auto &c : cases)
        EXPECT_EQ(humidity_dew_point(c.pa), c.dew) << c.pa;
}

TEST(Humidity, DewPointInvertsTheTable) {
    // Above 80 °C the table is flat, so only up to 79.9 °C is the inverse unique.
    for (int t = -400; t < 800; t++)
        ASSERT_EQ(humidity_dew_point(humidity_saturation_table(t)), t);
}

TEST(Humidity, SaturationFormulaAgreesWithTableOverWater) {
    for (int t = 0; t <= 80; t += 5)
        EXPECT_NEAR(humidity_saturation_pressure(t), humidity_saturation_table(t * 10),
                    humidity_saturation_table(t * 10) * 3e-3)
            << t;
    EXPECT_NEAR(humidity_saturation_pressure(100.0), 101418.0, 5.0);
    // Below absolute zero the formula is evaluated just above it instead of failing.
    EXPECT_TRUE(std::isfinite(humidity_saturation_pressure(-300.0)));
}

TEST(Humidity, RelativeHumidityFromPsychrometer) {
    const struct {
        double dry, wet, rh, tolerance;
    } cases[] = {
        {20.0, 20.0, 100.0, 1e-9}, {-5.0, -5.0, 100.0, 1e-9}, {25.0, 20.0, 63.3, 0.5},
        {20.0, 15.0, 58.8, 0.5},   {20.0, 22.0, 100.0, 0.0}, // capped
        {30.0, 10.0, -2.1, 0.2},                             // not raised to 0
    };
    for (const auto &c : cases)
        EXPECT_NEAR(humidity_relative_psychrometric(c.dry, c.wet), c.rh, c.tolerance)
            << c.dry << "/" << c.wet;
}

TEST(Humidity, DerivedValuesAtTwentyDegreesAndHalfSaturation) {
    int dew = 0;
    double mixing = 0, enthalpy = 0;
    humidity_derived_values(200, 500, &dew, &mixing, &enthalpy);
    EXPECT_EQ(dew, 93);
    EXPECT_NEAR(mixing, 7.26, 0.01);
    EXPECT_NEAR(enthalpy, 38.38, 0.01);
    // Outputs are optional.
    humidity_derived_values(200, 500, nullptr, nullptr, nullptr);
    humidity_derived_values(-100, 1000, &dew, nullptr, nullptr);
    EXPECT_EQ(dew, -100);
}

TEST(WindChill, RoundsHalfAwayFromZeroInTenths) {
    const struct {
        int t;
        unsigned v;
        int expected;
    } cases[] = {{0, 0, 131},       {100, 0, 193}, {-100, 50, -174}, {-200, 100, -336},
                 {-300, 200, -516}, {50, 30, 25},  {300, 100, 327}};
    for (const auto &c : cases)
        EXPECT_EQ(wind_chill(c.t, c.v), c.expected) << c.t << " " << c.v;
}

TEST(WindChill, ResultsBeyondAnIntAreClamped) {
    const struct {
        int t;
        unsigned v;
        int expected;
    } cases[] = {
        {INT_MAX, UINT_MAX, INT_MAX},
        {INT_MIN, UINT_MAX, INT_MIN},
        {200000000, 4000000000u, INT_MAX},
        {-200000000, 4000000000u, INT_MIN},
        // The formula itself is not limited: large inputs that fit stay exact.
        {INT_MAX, 0, 1334661218},
        {INT_MIN, 0, -1334660956},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wind_chill(c.t, c.v), c.expected) << c.t << " " << c.v;
}

} // namespace
