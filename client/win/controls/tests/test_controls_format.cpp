/*
 * Checks the text helpers of the controls by handing them fixed inputs and comparing the exact
 * text, unit code or number they give back. Helpers that depend on the time zone, the locale or
 * the client options run under a fixture, which saves those settings before a test and puts them
 * back afterwards. Inside a test the options are written straight into the shared client
 * configuration, so they must be set before the helper is called. Address, GUID, buffer and dialog
 * exchange tests need none of this and run as plain tests.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "client/site_tables.h"
#include "common/units.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "ui/ddx.h"

namespace {

// Pins the time zone and the user locale, and puts the options the helpers read back after.
class CtlFormatFixture : public ::testing::Test {
  protected:
    // Saves before it changes anything, so that TearDown can undo whatever a test does to the
    // process-wide configuration.
    void SetUp() override {
        const char *tz = getenv("TZ");
        had_tz_ = tz != nullptr;
        // Copied into a string because the pointer from getenv may no longer hold the old value
        // once setenv has replaced the variable.
        if (had_tz_) old_tz_ = tz;
        setenv("TZ", "Europe/Warsaw", 1);
        // Makes the C library take up the new TZ value; setenv alone only changes the environment.
        tzset();
        CClientConfig *cfg = GetClientConfig();
        saved_date_ = cfg->m_dateFormat;
        saved_sep_ = cfg->m_decSeparatorOption;
        saved_units_[0] = cfg->m_tempUnit;
        saved_units_[1] = cfg->m_pressUnit;
        saved_units_[2] = cfg->m_distUnit;
        saved_units_[3] = cfg->m_speedUnit;
    }
    // Google Test calls this after a failed ASSERT as well, so a test may stop early without
    // leaking its settings into the next one.
    void TearDown() override {
        if (had_tz_)
            setenv("TZ", old_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        // Drops the locale set by UseLocale, so later tests do not inherit it.
        FormatSetUserLocale(std::nullopt);
        CClientConfig *cfg = GetClientConfig();
        cfg->m_dateFormat = saved_date_;
        // The separator goes back through its setter, not by writing the field it was read from,
        // just as the tests change it.
        cfg->SetDecimalSeparator(saved_sep_);
        cfg->m_tempUnit = saved_units_[0];
        cfg->m_pressUnit = saved_units_[1];
        cfg->m_distUnit = saved_units_[2];
        cfg->m_speedUnit = saved_units_[3];
    }
    // The locale as the process would take it from LC_ALL.
    static void UseLocale(const char *lc_all) {
        // Keeps the part before the first dot: "pl_PL.UTF-8" becomes "pl_PL" and "C.UTF-8" becomes
        // "C", which is then mapped to QLocale::c().
        QString name = QString::fromLatin1(lc_all).section(QLatin1Char('.'), 0, 0);
        FormatSetUserLocale(name == QLatin1String("C") ? QLocale::c() : QLocale(name));
    }
    // Uses EXPECT, not ASSERT, because a fatal assertion needs a function returning void. A bad
    // description is therefore reported with its text and the test goes on.
    static vqxdb_info_t Info(const char *text) {
        vqxdb_info_t info{};
        EXPECT_EQ(vqxdb_info_parse(&info, text), 0) << text;
        return info;
    }

    // Tells an unset TZ from one set to an empty text, so that TearDown knows whether to restore
    // or remove it.
    bool had_tz_ = false;
    std::string old_tz_;
    int32_t saved_date_ = 0;
    char saved_sep_ = 0;
    // Order: temperature, pressure, distance, speed. SetUp and TearDown must use the same indexes.
    int32_t saved_units_[4] = {};
};

// 2026-01-15 11:05:09 UTC (winter, UTC+1), 2026-03-29 01:30:00 UTC (the first hour of summer
// time: 03:30 local), 0 (1970-01-01 01:00:00 local).
constexpr uint32_t kCtlWinter = 1768475109u;
// Warsaw clocks jump from 02:00 to 03:00 at 01:00 UTC that day, so a helper still adding the
// winter hour would show 02:30, a time that does not exist there.
constexpr uint32_t kCtlSpringForward = 1774747800u;

} // namespace

// Sends each time through the four date helpers. Options 0 and 1 change with the locale, while
// option 2 gives the same numeric form in both. Option 7 is expected to look like option 2, and
// time 0 is an ordinary date, not a missing one.
TEST_F(CtlFormatFixture, DatesFollowTheOptionAndTheLocale) {
    struct Case {
        const char *locale;
        int option;
        uint32_t time;
        const char *date_time;
        const char *no_seconds;
        const char *date;
    };
    const Case cases[] = {
        {"C.UTF-8", 2, 0, "1970.01.01 01:00:00", "1970.01.01 01:00", "1970.01.01"},
        {"C.UTF-8", 7, kCtlSpringForward, "2026.03.29 03:30:00", "2026.03.29 03:30", "2026.03.29"},
        {"C.UTF-8", 0, kCtlWinter, "15 Jan 2026 12:05:09", "15 Jan 2026 12:05", "15 Jan 2026"},
        {"C.UTF-8", 1, kCtlSpringForward, "Sunday, 29 March 2026 03:30:00",
         "Sunday, 29 March 2026 03:30", "Sunday, 29 March 2026"},
        {"pl_PL.UTF-8", 0, kCtlWinter, "15.01.2026 12:05:09", "15.01.2026 12:05", "15.01.2026"},
        {"pl_PL.UTF-8", 0, kCtlSpringForward, "29.03.2026 03:30:00", "29.03.2026 03:30",
         "29.03.2026"},
        {"pl_PL.UTF-8", 1, kCtlWinter, "czwartek, 15 stycznia 2026 12:05:09",
         "czwartek, 15 stycznia 2026 12:05", "czwartek, 15 stycznia 2026"},
        {"pl_PL.UTF-8", 2, kCtlWinter, "2026.01.15 12:05:09", "2026.01.15 12:05", "2026.01.15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " option " + std::to_string(c.option) + " time " +
                     std::to_string(c.time));
        UseLocale(c.locale);
        GetClientConfig()->m_dateFormat = c.option;
        // The same string is passed to three helpers in turn, so each must replace the old
        // content; appending would fail the second comparison.
        std::string out;
        FormatDateTime(out, c.time);
        EXPECT_EQ(out, c.date_time);
        char buffer[FORMAT_BUFFER_SIZE];
        FormatDateTimeBuffer(buffer, c.time);
        EXPECT_STREQ(buffer, c.date_time);
        FormatDateTimeNoSeconds(out, c.time);
        EXPECT_EQ(out, c.no_seconds);
        FormatDate(out, c.time);
        EXPECT_EQ(out, c.date);
    }
}

// UINT32_MAX stands for "no time". FormatDateTime answers with the long pattern of question marks
// and the others with a single one, whichever of the three date options is set.
TEST_F(CtlFormatFixture, NoTimeGivesEachFunctionsErrorText) {
    UseLocale("pl_PL.UTF-8");
    for (int option : {0, 1, 2}) {
        GetClientConfig()->m_dateFormat = option;
        std::string out;
        FormatDateTime(out, UINT32_MAX);
        EXPECT_EQ(out, "????.??.?? ??:??:??");
        // Starts with other text, so a helper that left the buffer alone would be noticed.
        char buffer[FORMAT_BUFFER_SIZE] = "x";
        FormatDateTimeBuffer(buffer, UINT32_MAX);
        EXPECT_STREQ(buffer, "?");
        FormatDateTimeNoSeconds(out, UINT32_MAX);
        EXPECT_EQ(out, "?");
        FormatDate(out, UINT32_MAX);
        EXPECT_EQ(out, "?");
        FormatTime(out, UINT32_MAX);
        EXPECT_EQ(out, "?");
    }
    std::string out;
    // The date option is still 2 from the loop; the time alone is expected in 24-hour form with
    // seconds.
    FormatTime(out, kCtlSpringForward);
    EXPECT_EQ(out, "03:30:00");
    FormatUnknown(out);
    EXPECT_EQ(out, "?");
}

// The unit is chosen from the byte count before rounding. 1048575 bytes are 1023.999 KiB, which
// rounds to 1024,0 KiB and stays in KiB, while one byte more gives 1.0 MiB. With the exact flag
// the byte count comes first, and the rounded size follows in brackets only from 1024 bytes up.
TEST_F(CtlFormatFixture, ByteSizesRoundTenthsHalfUpAndCarry) {
    struct Case {
        uint32_t bytes;
        bool exact;
        char sep;
        const char *text;
    };
    const Case cases[] = {
        {0, false, ',', "0 B"},
        {1023, false, ',', "1023 B"},
        {1024, false, ',', "1,0 KiB"},
        {1535, false, ',', "1,5 KiB"},
        {1048064, false, ',', "1023,5 KiB"},
        {1048575, false, ',', "1024,0 KiB"},
        {1048576, false, '.', "1.0 MiB"},
        {1073741823, false, '.', "1024.0 MiB"},
        {1073741824, false, ',', "1,0 GiB"},
        // 4 GiB less one byte: whole KiB first (4194304 after rounding), then 4,0 GiB.
        {UINT32_MAX, false, ',', "4,0 GiB"},
        {1610612736, false, ',', "1,5 GiB"},
        {1024, true, ',', "1024 B (1,0 KiB)"},
        {1000, true, ',', "1000 B"},
    };
    for (const Case &c : cases) {
        // Set for each case, so no row depends on the separator of the row before.
        GetClientConfig()->SetDecimalSeparator(c.sep);
        char buffer[FORMAT_BUFFER_SIZE];
        FormatByteSize(buffer, c.bytes, c.exact);
        EXPECT_STREQ(buffer, c.text) << c.bytes;
    }
}

TEST(CtlFormatAddress, IPv4MacAndGuid) {
    char buffer[FORMAT_BUFFER_SIZE];
    const uint8_t zero[4] = {0, 0, 0, 0};
    const uint8_t ten[4] = {10, 0, 0, 1};
    // The last argument decides how an all-zero address looks: a dash when true, an empty text
    // when false.
    FormatIPv4Address(buffer, zero, true);
    EXPECT_STREQ(buffer, "-");
    FormatIPv4Address(buffer, zero, false);
    EXPECT_STREQ(buffer, "");
    FormatIPv4Address(buffer, ten, false);
    EXPECT_STREQ(buffer, "10.0.0.1");
    // The mixed case of the literals has no effect on the bytes; the expected text is lower case
    // with two digits a byte, so 0x0b gives "0b".
    const uint8_t mac[6] = {0x00, 0x1A, 0xff, 0x0b, 0xC0, 0x01};
    FormatMacAddress(buffer, mac);
    EXPECT_STREQ(buffer, "00:1a:ff:0b:c0:01");
    // The bytes are printed in memory order in groups of 4, 2, 2, 2 and 6, with no byte swapping
    // in the leading groups.
    const uint8_t guid[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                              0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0xAB, 0xff};
    FormatGuid(buffer, guid);
    EXPECT_STREQ(buffer, "01020304-0506-0708-090a-0b0c0d0eabff");
}

// A prefix is appended only up to 128: 64 gives "/64", while 129 and 200 add nothing. An all-zero
// address never reaches the group output and becomes a dash or an empty text, even with a valid
// prefix.
TEST(CtlFormatAddress, IPv6CompressesTheFirstZeroRun) {
    struct Case {
        uint16_t groups[8];
        unsigned prefix;
        bool dash;
        const char *text;
    };
    const Case cases[] = {
        {{0xfe80, 0, 0, 0, 0, 0, 0, 1}, 200, false, "fe80::1"},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 200, false, "::1"},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 200, false, "1::"},
        {{1, 2, 0, 0, 0, 0, 0, 3}, 64, false, "1:2::3/64"},
        {{1, 2, 3, 4, 5, 6, 7, 0}, 200, false, "1:2:3:4:5:6:7::"},
        // The first run, not the longest, and a single zero group too.
        {{1, 0, 2, 0, 0, 0, 3, 4}, 200, false, "1::2:0:0:0:3:4"},
        {{0x2001, 0xdb8, 1, 2, 3, 4, 5, 0xABCD}, 128, false, "2001:db8:1:2:3:4:5:abcd/128"},
        {{0x2001, 0xdb8, 1, 2, 3, 4, 5, 6}, 129, false, "2001:db8:1:2:3:4:5:6"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 64, true, "-"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 64, false, ""},
    };
    for (const Case &c : cases) {
        uint8_t bytes[16];
        for (int i = 0; i < 8; i++) {
            // The high byte goes first, as in network order: group 0xfe80 becomes the bytes fe and
            // 80.
            bytes[2 * i] = static_cast<uint8_t>(c.groups[i] >> 8);
            bytes[2 * i + 1] = static_cast<uint8_t>(c.groups[i]);
        }
        char buffer[FORMAT_BUFFER_SIZE];
        FormatIPv6Address(buffer, bytes, c.prefix, c.dash);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(CtlFormatValue, ValueWithUnitAndBufferCut) {
    char buffer[FORMAT_BUFFER_SIZE];
    // A lone degree sign is joined to the number, whereas a unit such as °C gets a space before
    // it. The literals are split before the "C" because the hex escape would otherwise swallow it
    // as another digit.
    FormatValueWithUnit(buffer, "21.5", "\xC2\xB0");
    EXPECT_STREQ(buffer, "21.5\xC2\xB0");
    FormatValueWithUnit(buffer, "21.5", "\xC2\xB0" "C");
    EXPECT_STREQ(buffer, "21.5 \xC2\xB0" "C");
    FormatValueWithUnit(buffer, "21.5", nullptr);
    EXPECT_STREQ(buffer, "21.5");
    FormatValueWithUnit(buffer, "21.5", "");
    EXPECT_STREQ(buffer, "21.5");
    // A text longer than the buffer is cut to 255 bytes, never inside a character.
    std::string long_text(254, 'a');
    // Two letters of two bytes each make 258 bytes. A cut at 255 would keep half of the first
    // letter, so the text must end at 254.
    long_text += "\xC4\x85\xC4\x85";
    FormatBuffer(buffer, "%s", long_text.c_str());
    EXPECT_EQ(strlen(buffer), 254u);
    // The number alone overfills the buffer, so nothing of the unit is left and all 255 bytes are
    // used.
    FormatValueWithUnit(buffer, std::string(300, '1').c_str(), "hPa");
    EXPECT_EQ(strlen(buffer), 255u);
}

// The first half reads the type letter and decimals from a format: "s4.2" gives 2 and "w5" gives
// 0, but type 'f' gives 0 even for "f3.1". The second half looks up unit codes.
TEST_F(CtlFormatFixture, FormatCodesAndUnitCodes) {
    struct FormatCase {
        const char *info;
        int result;
        char type;
        int decimals;
    };
    const FormatCase formats[] = {
        {"x3.1|\xC2\xB0" "C|888.8|6|4|f830|157c|7fff|7fff|7", 1, 'x', 1},
        {"s4.2|hPa|8888.88|7|4|0|ffff|7fff|7fff|7", 1, 's', 2},
        {"f3.1|m|888.8|16|4|0|0|0|0|0", 1, 'f', 0},
        {"w5|%|88888|4|4|0|ffff|ffff|ffff|7", 1, 'w', 0},
        {"", 0, 0, 0},
    };
    for (const FormatCase &c : formats) {
        vqxdb_info_t info = Info(c.info);
        char type = 0;
        // Values no successful case expects for both outputs, so an output that was not written
        // shows up.
        int decimals = -1;
        EXPECT_EQ(ParseFormatCode(&info, &type, &decimals), c.result) << c.info;
        if (c.result) {
            EXPECT_EQ(type, c.type) << c.info;
            EXPECT_EQ(decimals, c.decimals) << c.info;
        }
    }
    char type;
    int decimals;
    EXPECT_EQ(ParseFormatCode(nullptr, &type, &decimals), 0);

    struct UnitCase {
        const char *unit;
        int quantity;
        uint32_t code;
    };
    // Names match exactly, with regard to case. An unknown name gives 0 even when its quantity has
    // a default: "c" with quantity 6 gives 0, while an empty name with quantity 6 gives 1. Only
    // the empty name falls back to the quantity.
    const UnitCase units[] = {
        {"\xC2\xB0" "C", 6, 1}, {"C", 0, 1}, {"c", 6, 0}, {"\xC2\xB0" "K", 0, 2}, {"F", 0, 3},
        {"at", 0, 14}, {"atm", 0, 13}, {"mmHg", 0, 11}, {"cm", 0, 19}, {"mm", 0, 18},
        {"klx", 0, 20}, {"0.01 W/m2", 0, 23}, {"km/h", 0, 34}, {"kmh", 8, 0},
        {"", 6, 1}, {"", 7, 6}, {"", 8, 24}, {"", 16, 17}, {"", 17, 5}, {"", 18, 7},
        {"", 33, 18}, {"", 34, 19}, {"", 35, 17}, {"", 47, 33}, {"", 48, 34}, {"", 5, 0},
    };
    for (const UnitCase &c : units) {
        vqxdb_info_t info{};
        strcpy(info.unit, c.unit);
        info.quantity = c.quantity;
        EXPECT_EQ(GetUnitCodeForFormat(&info), c.code) << c.unit << " " << c.quantity;
    }
}

TEST_F(CtlFormatFixture, PreferredUnitsConvertValues) {
    CClientConfig *cfg = GetClientConfig();
    cfg->m_tempUnit = unit_fahrenheit;
    cfg->m_pressUnit = unit_hpa;
    cfg->m_speedUnit = unit_km_h;
    // Zero means no preferred distance unit, so lengths stay in the unit of their description.
    cfg->m_distUnit = 0;
    struct Case {
        const char *info;
        uint32_t raw; // the cell's low 32 bits
        int needs;
        const char *unit;
        double value;
        int decimals;
    };
    const Case cases[] = {
        // 21.5 °C as °F: 70.7 with one decimal.
        {"x3.1|\xC2\xB0" "C|888.8|6|4|f830|157c|7fff|7fff|7", 215, 1, "\xC2\xB0" "F", 70.7, 1},
        // 101.3 kPa as hPa: one decimal fewer.
        {"w4.1|kPa|8888.8|7|4|0|ffff|ffff|ffff|7", 1013, 1, "hPa", 1013.0, 0},
        // 5.0 m/s as km/h.
        {"w3.1|m/s|888.8|8|4|0|ffff|ffff|ffff|7", 50, 1, "km/h", 18.0, 1},
        // Already in the preferred unit.
        {"w4.1|hPa|8888.8|7|4|0|ffff|ffff|ffff|7", 10132, 0, "hPa", 1013.2, 1},
        // Distance kept in its own unit (option 0).
        {"w4.1|m|8888.8|16|4|0|ffff|ffff|ffff|7", 123, 0, "m", 12.3, 1},
        // A unit outside the table is never converted.
        {"w4.1|degC|8888.8|6|4|0|ffff|ffff|ffff|7", 215, 0, "degC", 21.5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info);
        vqxdb_info_t info = Info(c.info);
        EXPECT_EQ(NeedsUnitConversion(&info), c.needs);
        EXPECT_EQ(GetDisplayUnitName(&info), c.unit);
        vqxc::var_entry var;
        var.valid = true;
        // Copies the raw number byte by byte as it lies in memory; the scale comes from the
        // description, so 215 with one decimal reads as 21.5.
        memcpy(var.value, &c.raw, 4);
        double value = 0;
        int decimals = -1;
        ASSERT_EQ(GetVarValueConverted(&var, &info, &value, &decimals), 1);
        EXPECT_NEAR(value, c.value, 0.051);
        EXPECT_EQ(decimals, c.decimals);
    }
    // °C to K: 21.5 gives 294.65.
    cfg->m_tempUnit = unit_kelvin;
    vqxdb_info_t t = Info("x3.1|\xC2\xB0" "C|888.8|6|4|f830|157c|7fff|7fff|7");
    // Only the lowest byte is set below, so the expected number relies on the following byte of a
    // new entry being zero.
    vqxc::var_entry var;
    var.valid = true;
    var.value[0] = 215;
    double value = 0;
    int decimals = 0;
    ASSERT_EQ(GetVarValueConverted(&var, &t, &value, &decimals), 1);
    // The narrow tolerance shows that the converted number keeps its hundredths and is not rounded
    // to the one decimal of the format.
    EXPECT_NEAR(value, 294.65, 0.001);
    EXPECT_EQ(GetDisplayUnitName(&t), "K");
    // No value, or the invalid marker: no number.
    var.value[0] = 0xff;
    // The two bytes form 7fff with the low byte first, a marker that also appears in the
    // description.
    var.value[1] = 0x7f;
    EXPECT_EQ(GetVarValueAsDouble(&var, &t, &value), 0);
    // The bytes now hold a readable 1, so the refusal can only come from the flag.
    var.valid = false;
    var.value[0] = 1;
    var.value[1] = 0;
    EXPECT_EQ(GetVarValueAsDouble(&var, &t, &value), 0);
    EXPECT_EQ(GetVarValueAsDouble(nullptr, &t, &value), 0);
    // Quantities without a unit option never convert.
    cfg->m_distUnit = unit_cm;
    vqxdb_info_t rh = Info("w4.1|%|8888.8|4|4|0|ffff|ffff|ffff|7");
    // Quantity 4 is answered with the distance option too, while quantity 40 has no option and
    // gives 0.
    EXPECT_EQ(GetPreferredUnitForQuantity(&rh), uint32_t(unit_cm));
    vqxdb_info_t other = Info("w4.1|V|8888.8|40|4|0|ffff|ffff|ffff|7");
    EXPECT_EQ(GetPreferredUnitForQuantity(&other), 0u);
}

// Qt needs a QApplication before any widget is made, so the test program must have one by the time
// this runs.
TEST(CtlFormatDdx, TextBufferKeepsAtMost254Bytes) {
    QLineEdit edit;
    char buffer[FORMAT_BUFFER_SIZE];
    // Filled with letters, so the zero at the end must have been written by the exchange.
    memset(buffer, 'z', sizeof buffer);
    edit.setText(QString(300, QLatin1Char('a')));
    // True copies from the control into the buffer, false from the buffer into the control. The
    // first direction cuts 300 letters to 254, one fewer than FormatBuffer keeps.
    vqxw::data_exchange save(nullptr, true);
    DDX_TextBuffer(save, &edit, buffer);
    EXPECT_EQ(strlen(buffer), 254u);
    EXPECT_EQ(buffer[FORMAT_BUFFER_SIZE - 1], '\0');
    strcpy(buffer, "Zażółć");
    vqxw::data_exchange load(nullptr, false);
    DDX_TextBuffer(load, &edit, buffer);
    // Compared as UTF-8, so reading the buffer as Latin-1 would split each accented letter in two
    // and fail.
    EXPECT_EQ(edit.text(), QString::fromUtf8("Zażółć"));
}
