// The texts of K480 readings: each kind's line and error texts, in °C and in the preferred
// units °F, hPa and km/h, and the quantity, unit and identity look-ups.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "common/units.h"
#include "controls/client_config.h"
#include "device/k480_texts.h"
#include "k480/k480_frame.h"

namespace {

// The preferred units of a case, put back after each test.
class K480Texts : public ::testing::Test {
protected:
    // The settings are saved before Units overwrites them. The decimal separator is forced to a
    // point because the expected texts are compared character by character.
    void SetUp() override
    {
        CClientConfig *cfg = GetClientConfig();
        // The order here is the index order TearDown reads back: temperature, pressure, radiation,
        // distance, speed. A unit added to one list has to be added at the same position in the
        // other.
        saved_ = {cfg->m_tempUnit, cfg->m_pressUnit, cfg->m_radUnit, cfg->m_distUnit,
                  cfg->m_speedUnit};
        saved_sep_ = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator('.');
        Units(unit_celsius, 0, 0);
    }
    // GoogleTest runs this even after a failed assertion in the body, so a failing case does not
    // pass its units on to the next test.
    void TearDown() override
    {
        CClientConfig *cfg = GetClientConfig();
        cfg->m_tempUnit = saved_[0];
        cfg->m_pressUnit = saved_[1];
        cfg->m_radUnit = saved_[2];
        cfg->m_distUnit = saved_[3];
        cfg->m_speedUnit = saved_[4];
        // Restored through the setter, just as SetUp changed it, although the saved value was read
        // from the field directly.
        cfg->SetDecimalSeparator(saved_sep_);
    }
    // Static and callable in mid-test, since the big table switches unit sets between its two
    // passes. Radiation and distance go back to 0 on each call, so the texts depend only on the
    // three arguments.
    static void Units(int temperature, int pressure, int speed)
    {
        CClientConfig *cfg = GetClientConfig();
        cfg->m_tempUnit = temperature;
        cfg->m_pressUnit = pressure;
        cfg->m_speedUnit = speed;
        cfg->m_radUnit = 0;
        cfg->m_distUnit = 0;
    }
    std::array<int32_t, 5> saved_{};
    char saved_sep_ = 0;
};

// Builds a reading from zero bytes, so a case states only the fields that matter and every field
// it leaves out counts as 0. The fill function runs last and could override even the kind or
// serial.
k480_data_t reading_of(uint32_t kind, const std::function<void(k480_data_t &)> &fill)
{
    k480_data_t r;
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    // A fixed serial that the identity look-up test expects back as "4321".
    r.serial = 4321;
    // Cases without fields pass {}, which makes an empty std::function; calling that would throw
    // std::bad_function_call.
    if (fill)
        fill(r);
    return r;
}

// One row of the table: the reading is held by value, so the same bytes are formatted in both unit
// passes.
struct text_case {
    // Label printed with a failed expectation, since the loop alone would not tell which row
    // failed.
    const char *what;
    k480_data_t reading;
    const char *celsius;    // the text in °C, source pressure and speed units
    const char *preferred;  // in °F, hPa and km/h (null: as in °C)
    // Expected error flag, 0 or 1. It is the same in both passes because units do not affect
    // errors.
    int error;
};

} // namespace

// Runs the whole table twice, first in °C with the source units, then in the preferred units. The
// raw values stay the same, so any difference between the two texts comes from conversion alone.
TEST_F(K480Texts, KindsInBothUnitSets)
{
    // A kind that has no text, such as 1 or 34, still counts as formatted: the call returns true,
    // the text is "?" and the error flag is 0. Only kind 0 is tested as returning false, in the
    // next test.
    const text_case cases[] = {
        {"kind 1", reading_of(1, {}), "?", nullptr, 0},
        {"kind 2 in mm", reading_of(2, [](k480_data_t &r) { r.k2.d = 1, r.k2.value = 2468; }),
         "D = 2468 mm", nullptr, 0},
        {"kind 2 in tenths of m, distance error",
         reading_of(2, [](k480_data_t &r) { r.k2.a = 1, r.k2.c = 1, r.k2.value = 2468; }),
         "D = 246.8 m\nbłąd pomiaru dystansu", nullptr, 1},
        {"kind 3 with both errors",
         reading_of(3, [](k480_data_t &r) { r.k3.a = 1, r.k3.b = 1, r.k3.temperature = 2153; }),
         "T = 21.53 °C\nbłąd kalibracji, błąd temperatury",
         "T = 70.75 °F\nbłąd kalibracji, błąd temperatury", 1},
        {"kind 4", reading_of(4, [](k480_data_t &r) {
             // Hundredths of a degree with a sign: -550 is -5.50 °C, and -5.5 * 1.8 + 32 gives
             // 22.10 °F. Both decimals are kept after conversion.
             r.k4.temperature1 = -550, r.k4.temperature2 = 10000, r.k4.b = 1;
         }),
         "T1 = -5.50 °C, T2 = 100.00 °C\nbłąd temperatury 2",
         "T1 = 22.10 °F, T2 = 212.00 °F\nbłąd temperatury 2", 1},
        {"kind 6", reading_of(6, [](k480_data_t &r) { r.k6.value1 = 600, r.k6.value2 = 150; }),
         "RH = 60.0 %, T = 15.0 °C", "RH = 60.0 %, T = 59.0 °F", 0},
        {"kind 24 humidity error",
         reading_of(24, [](k480_data_t &r) { r.k24.value1 = 455, r.k24.value2 = 2150, r.k24.c = 1; }),
         "RH = 45.5 %, T = 21.50 °C\nbłąd wilgotności", "RH = 45.5 %, T = 70.70 °F\nbłąd wilgotności",
         1},
        {"kind 7", reading_of(7, [](k480_data_t &r) { r.k7.temperature = -123; }), "T = -12.3 °C",
         "T = 9.9 °F", 0},
        {"kind 8 low resolution", reading_of(8, [](k480_data_t &r) { r.k8.temperature = 2157; }),
         "T = 21.5 °C", "T = 70.7 °F", 0},
        {"kind 8 high resolution",
         reading_of(8, [](k480_data_t &r) { r.k8.temperature = 2157, r.k8.c = 1; }),
         "T = 21.57 °C", "T = 70.83 °F", 0},
        {"kind 9 with an absent and a failed channel", reading_of(9, [](k480_data_t &r) {
             // Channel i holds 200 + i tenths, so each printed number shows which channel it came
             // from: 20.3 is index 3, the fourth place in the line.
             for (int i = 0; i < 8; ++i)
                 r.k9.value[i] = static_cast<int16_t>(200 + i);
             // State 2 prints "---" and state 1 prints "ERR" in place of the value. The failed
             // channel shows only inside the line: no error text follows and the expected error
             // flag stays 0.
             r.k9.state[1] = 2, r.k9.state[2] = 1, r.k9.avg_value = 204;
         }),
         "T1..8 = 20.0 --- ERR 20.3 20.4 20.5 20.6 20.7 °C\n~T = 20.4 °C",
         "T1..8 = 68.0 --- ERR 68.5 68.7 68.9 69.1 69.3 °F\n~T = 68.7 °F", 0},
        {"kind 10 pressure error", reading_of(10, [](k480_data_t &r) {
             // Pressure in tenths of hPa, so 10132 reads 1013.2 in both passes; a pressure error
             // adds its line but does not hide the value.
             r.k10.humidity = 400, r.k10.temperature = 150, r.k10.pressure = 10132, r.k10.b = 1;
         }),
         "RH = 40.0 %, T = 15.0 °C, P = 1013.2 hPa\nbłąd ciśnienia",
         "RH = 40.0 %, T = 59.0 °F, P = 1013.2 hPa\nbłąd ciśnienia", 1},
        {"kind 11 in Pa", reading_of(11, [](k480_data_t &r) { r.k11.value = 1250; }),
         "P = 1250 Pa", "P = 12.50 hPa", 0},
        {"kind 12", reading_of(12, [](k480_data_t &r) { r.k12.speed = 55, r.k12.direction = 270; }),
         "V = 5.5 m/s, DIR = 270°", "V = 19.8 km/h, DIR = 270°", 0},
        {"kind 13 wet and salted", reading_of(13, [](k480_data_t &r) {
             // Water is in hundredths of a millimetre and printed with one decimal: 51 shows as
             // 0.5 mm. It is just enough for "MOKRA"; the next case has 50 and loses that word.
             r.k13.value1 = 51, r.k13.value2 = 150, r.k13.value4 = 215, r.k13.value5 = -12;
         }),
         "T0 = 21.5 °C, T6 = -1.2 °C, RES = 150 Ohm,\nWATER = 0.5 mm, MOKRA, ZASOLONA",
         "T0 = 70.7 °F, T6 = 29.8 °F, RES = 150 Ohm,\nWATER = 0.5 mm, MOKRA, ZASOLONA", 0},
        {"kind 13 salted only", reading_of(13, [](k480_data_t &r) {
             // Same printed 0.5 mm as before, but 50 instead of 51, so the wet state is decided on
             // the raw value and not on the rounded one.
             r.k13.value1 = 50, r.k13.value2 = 150;
         }),
         "T0 = 0.0 °C, T6 = 0.0 °C, RES = 150 Ohm,\nWATER = 0.5 mm, ZASOLONA",
         "T0 = 32.0 °F, T6 = 32.0 °F, RES = 150 Ohm,\nWATER = 0.5 mm, ZASOLONA", 0},
        {"kind 13 dry, water rounded, relay error", reading_of(13, [](k480_data_t &r) {
             // 50000 does not fit a signed 16-bit field and is stored as -15536; the text must
             // show 50000 Ohm, so the formatter has to read it as unsigned. Water of 3 hundredths
             // rounds to 0.0 mm.
             r.k13.value1 = 3, r.k13.value2 = static_cast<int16_t>(50000), r.k13.g = 1, r.k13.d = 1;
         }),
         "T0 = 0.0 °C, T6 = 0.0 °C, RES = 50000 Ohm,\nWATER = 0.0 mm, SUCHA\nzwarcie, błąd "
         "przekaźnika",
         "T0 = 32.0 °F, T6 = 32.0 °F, RES = 50000 Ohm,\nWATER = 0.0 mm, SUCHA\nzwarcie, błąd "
         "przekaźnika",
         1},
        {"kind 13 moist, wet water but calibration error", reading_of(13, [](k480_data_t &r) {
             // 9.0 mm of water is far above the 51 that gave "MOKRA" earlier, yet with a
             // calibration error the surface is only called "WILGOTNA".
             r.k13.value1 = 900, r.k13.value2 = 200, r.k13.a = 1;
         }),
         "T0 = 0.0 °C, T6 = 0.0 °C, RES = 200 Ohm,\nWATER = 9.0 mm, WILGOTNA\nbłąd kalibracji",
         "T0 = 32.0 °F, T6 = 32.0 °F, RES = 200 Ohm,\nWATER = 9.0 mm, WILGOTNA\nbłąd kalibracji",
         1},
        {"kind 14", reading_of(14, [](k480_data_t &r) {
             // The scales differ within one reading: humidity 300 is 30.0 % in tenths, while
             // temperature 1850 is 18.50 °C in hundredths.
             r.k14.value1 = 123, r.k14.value2 = 456, r.k14.value3 = 300, r.k14.value4 = 1850,
             r.k14.f = 1;
         }),
         "RH = 30.0 %, T = 18.50 °C, PERM = 12.3, COND = 45.6 mS/m\nbłąd charakterystyki",
         "RH = 30.0 %, T = 65.30 °F, PERM = 12.3, COND = 45.6 mS/m\nbłąd charakterystyki", 1},
        {"kind 15 fine speed", reading_of(15, [](k480_data_t &r) {
             // Here speed 125 means 1.25 m/s, in hundredths, and 1.25 * 3.6 gives 4.50 km/h with
             // both decimals kept. Kinds 12 and 28 carry tenths instead.
             r.k15.value1 = 215, r.k15.value2 = 125, r.k15.e = 1, r.k15.b = 1;
         }),
         "T = 21.5 °C, V = 1.25 m/s\nbłąd zasilania", "T = 70.7 °F, V = 4.50 km/h\nbłąd zasilania", 1},
        {"kind 16 in ppm", reading_of(16, [](k480_data_t &r) {
             // The ppm value is printed as it stands, 450, whereas the percent value of the next
             // case is in hundredths: 123 gives 1.23 %.
             r.k16.flags = 0x10, r.k16.value1 = 450, r.k16.value2 = 215;
         }),
         "CO2 = 450 ppm, T = 21.5 °C", "CO2 = 450 ppm, T = 70.7 °F", 0},
        {"kind 17 in percent with errors", reading_of(17, [](k480_data_t &r) {
             // Three errors at once fix their order in the text and the comma between them.
             r.k17.flags = 0x07, r.k17.value1 = 123, r.k17.value2 = 215;
         }),
         "CO2 = 1.23 %, T = 21.5 °C\nbłąd kalibracji, błąd CO2, błąd temperatury",
         "CO2 = 1.23 %, T = 70.7 °F\nbłąd kalibracji, błąd CO2, błąd temperatury", 1},
        {"kind 18", reading_of(18, [](k480_data_t &r) { r.k18.value = 850; }), "S = 850 W/m2",
         nullptr, 0},
        {"kind 19 two sensors", reading_of(19, [](k480_data_t &r) {
             // Each sensor has its own unit and scale: 125 prints as 12.5 W/m2 and 40 as 40 klx.
             // The error text carries the sensor's number here, but not in the single-sensor case
             // below.
             r.k19.a = 1, r.k19.present1 = 1, r.k19.value1 = 125, r.k19.range2 = 1,
             r.k19.value2 = 40, r.k19.d = 1;
         }),
         "S1 = 12.5 W/m2 40 klx\nbłąd promieniowania 2", nullptr, 1},
        {"kind 19 one sensor", reading_of(19, [](k480_data_t &r) {
             // The same raw 125 as above now reads 125 W/m2, without a decimal.
             r.k19.value1 = 125, r.k19.c = 1;
         }),
         "S1 = 125 W/m2\nbłąd promieniowania", nullptr, 1},
        {"kind 20 O2", reading_of(20, [](k480_data_t &r) { r.k20.a = 1, r.k20.value = 209; }),
         "O2 = 20.9 %", nullptr, 0},
        {"kind 20 other gas in ppm", reading_of(20, [](k480_data_t &r) {
             // An unnamed gas puts "?" in place of the name only; the value and its unit are still
             // printed and no error is raised.
             r.k20.range = 2, r.k20.d = 1, r.k20.value = 35;
         }),
         "? = 35 ppm", nullptr, 0},
        {"kind 21 flood", reading_of(21, [](k480_data_t &r) { r.k21.value = 800, r.k21.b = 1; }),
         "R = 800 ohm\nalarm zalania", nullptr, 1},
        {"kind 22", reading_of(22, [](k480_data_t &r) { r.k22.value = 1013; }), "101.3 kPa",
         "1013 hPa", 0},
        {"kind 23", reading_of(23, [](k480_data_t &r) {
             // 4000 prints as 4.000 mA, three decimals, and no preferred unit touches it.
             r.k23.range = 1, r.k23.a = 1, r.k23.value = 4000;
         }),
         "typ ML2x, wynik pomiaru 4.000 mA", nullptr, 0},
        {"kind 25", reading_of(25, [](k480_data_t &r) { r.k25.temperature = 365; }),
         "T = 36.5 °C", "T = 97.7 °F", 0},
        {"kind 26", reading_of(26, [](k480_data_t &r) {
             // Both temperatures are in hundredths but humidity is in tenths: 2000 is 20.00 °C and
             // 550 is 55.0 %.
             r.k26.value1 = 2000, r.k26.value2 = 1500, r.k26.value3 = 550, r.k26.b = 1;
         }),
         "T1 = 20.00 °C  T2 = 15.00 °C  RH = 55.0 %\nbłąd temperatury 1",
         "T1 = 68.00 °F  T2 = 59.00 °F  RH = 55.0 %\nbłąd temperatury 1", 1},
        {"kind 27", reading_of(27, [](k480_data_t &r) { r.k27.value1 = 200, r.k27.value2 = 150; }),
         "T1 = 20.0 °C  T2 = 15.0 °C", "T1 = 68.0 °F  T2 = 59.0 °F", 0},
        {"kind 28", reading_of(28, [](k480_data_t &r) { r.k28.value1 = 215, r.k28.value2 = 55; }),
         "T = 21.5 °C, V = 5.5 m/s", "T = 70.7 °F, V = 19.8 km/h", 0},
        {"kind 29", reading_of(29, [](k480_data_t &r) { r.k29.value2 = 12, r.k29.value3 = 30; }),
         "PM2.5 = 12 ug/m3, PM10 = 30 ug/m3", nullptr, 0},
        {"kind 29 measurement error", reading_of(29, [](k480_data_t &r) { r.k29.status = 0x31; }),
         "PM2.5 = - ug/m3, PM10 = - ug/m3\nbłąd pomiaru", nullptr, 1},
        {"kind 30 humidity, temperature, pressure in Pa", reading_of(30, [](k480_data_t &r) {
             // Pressure 1234 is 123.4 Pa; in hPa it becomes 1.234, with two more decimals so that
             // no digit is lost.
             r.k30.a = 1, r.k30.b = 1, r.k30.c = 1, r.k30.o = 1, r.k30.value1 = 2150,
             r.k30.value2 = 455, r.k30.value3 = 1234, r.k30.h = 1, r.k30.i = 1;
         }),
         "RH = 45.5 %, T = 21.50 °C, P = 123.4 Pa\nbłąd wilgotności, błąd ciśnienia",
         "RH = 45.5 %, T = 70.70 °F, P = 1.234 hPa\nbłąd wilgotności, błąd ciśnienia", 1},
        {"kind 30 motion, an error of an absent channel", reading_of(30, [](k480_data_t &r) {
             // The error of a channel the reading does not have is ignored, both in the text and
             // in the flag, which is why 0 is expected.
             r.k30.e = 1, r.k30.k = 1, r.k30.l = 2, r.k30.m = 3, r.k30.n = 4, r.k30.g = 1;
         }),
         "PIR = 1, PIR_1M = 2, PIR_30M = 3, PIR_60M = 4", nullptr, 0},
        {"kind 31 both", reading_of(31, [](k480_data_t &r) {
             // The differential pressure is signed but kept in an unsigned field: -125 is stored
             // as 65411 and must come back as -12.5 Pa.
             r.k31.value1 = 10132, r.k31.value2 = static_cast<uint16_t>(-125), r.k31.e = 1;
         }),
         "P = 1013.2 hPa, P diff = -12.5 Pa\nbłąd ciśnienia różnicowego",
         "P = 1013.2 hPa, P diff = -0.125 hPa\nbłąd ciśnienia różnicowego", 1},
        {"kind 31 absolute only", reading_of(31, [](k480_data_t &r) {
             // With only the absolute part shown, the differential error that gave a line in the
             // case above is dropped and the flag stays 0.
             r.k31.b = 1, r.k31.value1 = 10132, r.k31.e = 1;
         }),
         "P = 1013.2 hPa", nullptr, 0},
        {"kind 31 differential only", reading_of(31, [](k480_data_t &r) {
             // The mirror of the case before: an error is flagged, yet only the differential part
             // is printed, with no error line. Here 40 means whole pascals, so 0.40 hPa.
             r.k31.c = 1, r.k31.f = 1, r.k31.value2 = 40, r.k31.d = 1;
         }),
         "P diff = 40 Pa", "P diff = 0.40 hPa", 0},
        {"kind 32", reading_of(32, [](k480_data_t &r) { r.k32.value1 = 15, r.k32.value2 = 215; }),
         "R = 0.15 uSv/h, T = 21.5 °C", "R = 0.15 uSv/h, T = 70.7 °F", 0},
        {"kind 32 not ready", reading_of(32, [](k480_data_t &r) { r.k32.status = 0x09; }),
         "Wynik nie jest gotowy\nbłąd kalibracji", nullptr, 1},
        {"kind 33 live with fever", reading_of(33, [](k480_data_t &r) {
             // A live value is printed without any server time, unlike the held one in the next
             // case.
             r.k33.a = 1, r.k33.value = 385, r.k33.g = 1, r.k33.h = 1;
         }),
         "T = 38.5 °C\ngorączka", "T = 101.3 °F\ngorączka", 1},
        {"kind 33 without a site", reading_of(33, [](k480_data_t &r) {
             // A held value of 37.2 °C exists, but the loop passes no server time, so its age
             // cannot be judged and "---" is printed. The calibration error is still reported.
             r.k33.latched_value = 372, r.k33.latched_h = 1, r.k33.c = 1;
         }),
         "---\nbłąd kalibracji", nullptr, 1},
        {"kind 34", reading_of(34, {}), "?", nullptr, 0},
    };
    for (bool preferred : {false, true}) {
        if (preferred)
            Units(unit_fahrenheit, unit_hpa, unit_km_h);
        else
            Units(unit_celsius, 0, 0);
        for (const text_case &c : cases) {
            QString text;
            // Neither 0 nor 1, so a call that forgets to write the flag fails the comparison
            // below.
            int error = -1;
            EXPECT_TRUE(FormatK480ReadingAt(&c.reading, text, &error, nullptr)) << c.what;
            // Rows with a null second text are still formatted in the preferred pass, which proves
            // that those units leave them alone.
            const char *expected = preferred && c.preferred != nullptr ? c.preferred : c.celsius;
            EXPECT_EQ(text.toStdString(), expected) << c.what << (preferred ? " (preferred)" : "");
            EXPECT_EQ(error, c.error) << c.what;
        }
    }
}

// Kind 0 writes nothing and leaves the error flag; kind 33's held value shows while the server
// time lies within 30 s of its time stamp.
TEST_F(K480Texts, NoReadingAndHeldValues)
{
    const k480_data_t none = reading_of(0, {});
    // Old content shows that the text is cleared, not just left untouched, while the 7 below must
    // survive.
    QString text = QStringLiteral("old");
    int error = 7;
    EXPECT_FALSE(FormatK480ReadingAt(&none, text, &error, nullptr));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(error, 7);
    // The error pointer and the site may both be null here; the result is still false.
    EXPECT_FALSE(FormatK480Reading(&none, text, nullptr, nullptr));

    // No live value, a held 37.2 °C stamped at 1000 and a temperature error, so both the held text
    // and the error text can be watched as the time moves.
    const k480_data_t held = reading_of(33, [](k480_data_t &r) {
        r.k33.latch_time = 1000, r.k33.latched_value = 372, r.k33.latched_h = 1, r.k33.b = 1;
    });
    // The window includes its start and excludes its end: 1000 and 1029 show the value, 999 and
    // 1030 do not. The raised-temperature text comes and goes with the held value, while the
    // temperature error stays throughout.
    const struct {
        int32_t now;
        const char *text;
    } times[] = {
        {999, "---\nbłąd temperatury"},
        {1000, "T = 37.2 °C\nbłąd temperatury, podwyższona temperatura"},
        {1029, "T = 37.2 °C\nbłąd temperatury, podwyższona temperatura"},
        {1030, "---\nbłąd temperatury"},
    };
    for (const auto &t : times) {
        EXPECT_TRUE(FormatK480ReadingAt(&held, text, &error, &t.now));
        EXPECT_EQ(text.toStdString(), t.text) << t.now;
        // Stays 1 even outside the window, because the temperature error does not depend on the
        // held value.
        EXPECT_EQ(error, 1);
    }
}

TEST_F(K480Texts, QuantityUnitAndIdentity)
{
    // The low byte selects the name and the high byte adds a number: 0x0207 is name 7 with " 2".
    // Code 24 is still known and 25 is not. An unknown code gives "?" and result 0, without a
    // number even for 0x01FF; code 0 is valid and has an empty name.
    const struct {
        uint16_t code;
        const char *name;
        int result;
    } names[] = {
        {0, "", 1},
        {7, "Wilgotność", 1},
        {0x0207, "Wilgotność 2", 1},
        {24, "Promieniowanie", 1},
        {25, "?", 0},
        {0x01FF, "?", 0},
    };
    for (const auto &n : names) {
        // Left uninitialised, so the comparison also relies on the function ending the string for
        // unknown and empty names.
        char buffer[64];
        EXPECT_EQ(FormatK480QuantityName(buffer, sizeof buffer, n.code), n.result) << n.code;
        EXPECT_STREQ(buffer, n.name) << n.code;
    }
    // Room for five characters and the terminator: a longer name is cut to fit and still ends
    // properly.
    char small[6];
    FormatK480QuantityName(small, sizeof small, 4);
    EXPECT_STREQ(small, "Tempe");

    // Codes outside the table give an empty string, not a null pointer, which EXPECT_STREQ would
    // tell apart. 21 is still named and 22 is already outside.
    EXPECT_STREQ(GetK480UnitName(0), "");
    EXPECT_STREQ(GetK480UnitName(5), "°C");
    EXPECT_STREQ(GetK480UnitName(21), "uSv/h");
    EXPECT_STREQ(GetK480UnitName(22), "");

    // Filled beforehand so that a reading of kind 0 is seen to clear both texts.
    QString model = QStringLiteral("x"), serial = QStringLiteral("y");
    const k480_data_t none = reading_of(0, {});
    GetK480IdentityText(&none, model, serial);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_TRUE(serial.isEmpty());
    const k480_data_t zt652 = reading_of(6, {});
    GetK480IdentityText(&zt652, model, serial);
    EXPECT_EQ(model, QStringLiteral("ZT-652"));
    EXPECT_EQ(serial, QStringLiteral("4321"));
}
