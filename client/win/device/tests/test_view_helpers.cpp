// The helpers of device views: the status line's text and colour per state, the column
// widths kept in a view profile, word wrapping and the preferred unit names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/units.h"
#include "controls/client_config.h"
#include "controls/report_model.h"
#include "device/view_helpers.h"

namespace {

struct status_case {
    int32_t code;
    int32_t flags;
    const char *text;
    bool error;
};

// Flags count only with code 0: there 4 wins over 8, as 12 (both bits) shows, and bit 1 changes
// nothing. With code 6 the flag 4 is ignored and the text of the code is kept. An unknown code
// still counts as an error; 12 is printed in the text, 21 is not.
TEST(DeviceViewStatusLine, TextAndColourOfEachState)
{
    const status_case cases[] = {
        {0, 0, "Połączenie: OK", false},
        {0, 4, "Błąd w konfiguracji urządzenia", true},
        {0, 12, "Błąd w konfiguracji urządzenia", true},
        {0, 8, "Problem z działaniem urządzenia, sprawdź status", true},
        {0, 1, "Połączenie: OK", false},
        {5, 0, "Otwieranie połączenia ...", false},
        {7, 0, "Trwa nawiązywanie komunikacji ...", false},
        {8, 0, "Brak połączenia !", true},
        {9, 0, "Błędy w transmisji danych !", true},
        {11, 0, "Awaria urządzenia !", true},
        {12, 0, "Status nieznany: 12", true},
        {21, 0, "Status nieznany", true},
        {6, 4, "Brak połączenia - próby trwają ...", true},
    };
    for (const status_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " flags " << c.flags);
        const device_status_line_t line = DeviceStatusLine({c.code, c.flags});
        // The table holds UTF-8 bytes, so they are decoded before the comparison; the Polish
        // letters would not match otherwise.
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(line.error, c.error);
    }
}

struct widths_case {
    const char *text;
    size_t columns;
    std::vector<int> widths;
};

// Widths from 1 to 2000 are kept. A value outside that range is dropped without using up a column,
// so in "120;0;3000;80;" the 80 goes to the second column, not the fourth. A number too large for
// an int is dropped the same way.
TEST(DeviceViewColumnWidths, TextGivesTheNextColumnOnlyValuesInRange)
{
    const widths_case cases[] = {
        {"120;0;3000;80;", 4, {120, 80}},
        {"120;80", 4, {120}},            // nothing after the last ';' is read
        {"120;80;50;", 2, {120, 80}},    // stops once every column has its width
        {"1;2000;2001;-5;", 4, {1, 2000}},
        {"abc;12x;;7;", 4, {12, 7}},     // read like atoi: "abc" and "" are 0
        {" 33;+44;", 4, {33, 44}},
        {"99999999999999999999;5;", 4, {5}},
        {"", 3, {}},
        {"10;20;", 0, {}},
    };
    for (const widths_case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColumnWidthsFromText(c.text, c.columns), c.widths);
    }
    // Each width, the last one too, is followed by ';', because the reader ignores anything after
    // the last ';'.
    EXPECT_EQ(ColumnWidthsText({120, 80, 5}), "120;80;5;");
    EXPECT_EQ(ColumnWidthsText({}), "");
}

CReportModel::structSUBITEM view_column(const char *title, int width)
{
    CReportModel::structSUBITEM c;
    c.title = title;
    c.width = width;
    c.flags = HDF_LEFT | HDF_STRING;
    return c;
}

// Widths follow the header's order (shown columns only), in both directions.
TEST(DeviceViewColumnWidths, ReportWidthsGoThroughTheProfileRecordInHeaderOrder)
{
    CReportModel report;
    report.DefineColumn(0, view_column("Parametr", 200));
    report.DefineColumn(1, view_column("Wartość", 270));
    // This column is defined but never activated, so it has no place in the header: its 90 is not
    // saved, and restoring leaves it alone.
    report.DefineColumn(2, view_column("Ukryta", 90));
    // The second argument is the header position. Column 1 stands first and column 0 second, which
    // is why the saved text begins with 270.
    report.ActivateColumn(1, 0);
    report.ActivateColumn(0, 1);

    CProfileView::ProfileWnd record;
    SaveReportColumnWidths(report, record);
    EXPECT_EQ(record.columnWidths, "270;200;");
    EXPECT_EQ(record.hasColumnWidths, 1);

    // The two usable values go to the header positions in turn: 120 to column 1, then 80 to column
    // 0. hasColumnWidths is still 1 from the save above.
    record.columnWidths = "120;0;3000;80;";
    RestoreReportColumnWidths(report, record);
    EXPECT_EQ(report.GetColumnWidth(1), 120);
    EXPECT_EQ(report.GetColumnWidth(0), 80);
    EXPECT_EQ(report.GetColumnWidth(2), 90);

    CReportModel empty;
    CProfileView::ProfileWnd none;
    // With no columns shown, the record must not claim to have widths, so the flag is checked as
    // well as the text.
    SaveReportColumnWidths(empty, none);
    EXPECT_EQ(none.columnWidths, "");
    EXPECT_EQ(none.hasColumnWidths, 0);
}

struct wrap_case {
    const char *text;
    int n;
    const char *wrapped;
};

// A line longer than n is cut after the last delimiter among its first n - 1 characters, or after
// n characters if there is none. In "abc def ghi jkl" with n = 10, the first nine characters are
// "abc def g", so the cut follows the second space. The delimiter stays at the end of its line and
// no character is lost. A rest of n characters or fewer is not cut, and n = 0 returns the text
// unchanged.
TEST(DeviceViewWrapText, BreaksAfterTheLastUsableDelimiter)
{
    const wrap_case cases[] = {
        {"abc def ghi jkl", 10, "abc def \nghi jkl"},
        {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
        // The n-th character of a line is no break point: only the first n - 1 are.
        {"abcdefghi jkl", 10, "abcdefghi \njkl"},
        {"abcdefgh ijkl", 10, "abcdefgh \nijkl"},
        {"abcdefghij", 10, "abcdefghij"},
        {"", 10, ""},
        // A line break of the text ends the line; the next one starts fresh.
        {"abc\ndefghijklmno", 10, "abc\ndefghijklm\nno"},
        {"abc\n", 10, "abc\n"},
        {"a,b.c:d;e\tf g", 4, "a,\nb.\nc:\nd;\ne\t\nf g"},
        {"abc", 1, "a\nb\nc"},
        {"abc def", 0, "abc def"},
    };
    for (const wrap_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.n);
        EXPECT_EQ(WrapText(QString::fromUtf8(c.text), c.n), QString::fromUtf8(c.wrapped));
    }
}

// The preferred unit of the client configuration, else the given unit, named only when it
// belongs to the quantity.
class DeviceViewUnits : public ::testing::Test {
protected:
    // GetClientConfig hands out one shared object, so the units a test writes there would carry
    // over into later tests unless they were put back.
    void SetUp() override
    {
        CClientConfig *cfg = GetClientConfig();
        // The order here must match the indexes 0 to 4 in TearDown, since the vector keeps no
        // names.
        saved_ = {cfg->m_tempUnit, cfg->m_pressUnit, cfg->m_distUnit, cfg->m_radUnit,
                  cfg->m_speedUnit};
    }
    void TearDown() override
    {
        CClientConfig *cfg = GetClientConfig();
        cfg->m_tempUnit = saved_[0];
        cfg->m_pressUnit = saved_[1];
        cfg->m_distUnit = saved_[2];
        cfg->m_radUnit = saved_[3];
        cfg->m_speedUnit = saved_[4];
    }
    std::vector<int32_t> saved_;
};

TEST_F(DeviceViewUnits, PreferredUnitOrTheGivenOne)
{
    CClientConfig *cfg = GetClientConfig();
    // 0 means no preference, so the first group of checks sees the unit passed in.
    cfg->m_tempUnit = 0;
    cfg->m_pressUnit = 0;
    cfg->m_distUnit = 0;
    cfg->m_radUnit = 0;
    cfg->m_speedUnit = 0;
    EXPECT_STREQ(GetTempUnitName(unit_celsius), unit_name(unit_celsius, true));
    // A unit of another quantity gives an empty string, not a null pointer; EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ(GetTempUnitName(unit_percent), "");
    EXPECT_STREQ(GetPressUnitName(unit_hpa), "hPa");
    EXPECT_STREQ(GetPressUnitName(unit_celsius), "");
    EXPECT_STREQ(GetDistUnitName(unit_cm), unit_name(unit_cm, true));
    EXPECT_STREQ(GetDistUnitName(unit_m_s), "");
    EXPECT_STREQ(GetRadiationUnitName(unit_lx), unit_name(unit_lx, true));
    EXPECT_STREQ(GetRadiationUnitName(unit_w_m2), unit_name(unit_w_m2, true));
    EXPECT_STREQ(GetRadiationUnitName(unit_m), "");
    EXPECT_STREQ(GetSpeedUnitName(unit_km_h), unit_name(unit_km_h, true));
    // The speed names accept hertz as well as km/h, and the radiation names accept both lux and
    // W/m2.
    EXPECT_STREQ(GetSpeedUnitName(unit_hz), unit_name(unit_hz, true));
    EXPECT_STREQ(GetSpeedUnitName(unit_volt), "");

    cfg->m_tempUnit = unit_fahrenheit;
    cfg->m_pressUnit = unit_psi;
    cfg->m_speedUnit = unit_km_h;
    // The preference replaces the given unit's name; these functions return only a name, so
    // converting the value is left to the caller.
    EXPECT_STREQ(GetTempUnitName(unit_celsius), unit_name(unit_fahrenheit, true));
    EXPECT_STREQ(GetPressUnitName(unit_hpa), unit_name(unit_psi, true));
    EXPECT_STREQ(GetSpeedUnitName(unit_m_s), unit_name(unit_km_h, true));
    // A preferred unit of another quantity is not named.
    cfg->m_distUnit = unit_celsius;
    // There is no fallback to the given unit: metres would be a valid distance, yet the unsuitable
    // preference still gives an empty name.
    EXPECT_STREQ(GetDistUnitName(unit_m), "");
}

} // namespace
