// The ZT622 status report and the ZT624 and ZT626 data and status forms, computed from raw
// current-data records laid out through the shared field list.
#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <vector>

#include "climate/zt62x_status_present.h"
#include "controls/client_config.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"

namespace {

// Keeps the decimal separator the tests set and puts the user's back.
class Zt62xTexts : public ::testing::Test {
protected:
    // Only the separator is kept. It is read straight from the configuration field but put back
    // through SetDecimalSeparator, so the tests are free to switch it as often as they like in
    // between.
    void SetUp() override { saved_ = GetClientConfig()->m_decSeparatorOption; }
    void TearDown() override { GetClientConfig()->SetDecimalSeparator(saved_); }
    char saved_ = 0;
};

// Every byte starts at zero, so a test states only the fields it needs. Zero also has a meaning of
// its own for many fields: program fault 0 is the normal state, while status present 0 means there
// is no data yet.
std::vector<uint8_t> record(size_t size) { return std::vector<uint8_t>(size, 0); }

QString text_of(const zt62x_form_pass_t &pass, unsigned id)
{
    const zt62x_cell_t *c = nullptr;
    for (const zt62x_cell_t &cell : pass.cells)
        if (cell.id == id && cell.set_text)
            c = &cell;
    return c != nullptr ? c->text : QStringLiteral("<none>");
}

// The last enable/disable word on a cell (true when none).
bool enabled_of(const zt62x_form_pass_t &pass, unsigned id)
{
    // An enable entry has no flag of its own; it is recognised by having none of the text, colour
    // and alarm flags. Because the start value is true, EXPECT_FALSE proves that the pass disabled
    // the cell, while EXPECT_TRUE also holds for a cell the pass does not mention.
    bool enabled = true;
    for (const zt62x_cell_t &cell : pass.cells)
        if (cell.id == id && !cell.set_text && !cell.coloured && !cell.set_alarm)
            enabled = cell.enabled;
    return enabled;
}

const zt62x_cell_t *coloured_of(const zt62x_form_pass_t &pass, unsigned id)
{
    // The result points into pass.cells, so the pass must be a named object that outlives the
    // pointer; a pass returned as a temporary would leave it dangling. Null means that the pass
    // gave the cell no colours.
    const zt62x_cell_t *c = nullptr;
    for (const zt62x_cell_t &cell : pass.cells)
        if (cell.id == id && cell.coloured)
            c = &cell;
    return c;
}

bool alarm_of(const zt62x_form_pass_t &pass, unsigned id)
{
    // The last alarm entry wins. A cell without one reads as false, so EXPECT_FALSE does not tell
    // "alarm switched off" from "alarm not mentioned".
    bool alarm = false;
    for (const zt62x_cell_t &cell : pass.cells)
        if (cell.id == id && cell.set_alarm)
            alarm = cell.alarm;
    return alarm;
}

} // namespace

// ---- shared texts ----------------------------------------------------------------------------

TEST_F(Zt62xTexts, MemoryFillIsComputedInSixtyFourBitsAndCapacityZeroIsADash)
{
    // The share is rounded to one decimal place, not cut: 1/3 gives 33.3 and 2/3 gives 66.7. The
    // full text ends in a blank and the dash does not, and the comparison is exact. In the large
    // case both counts fit 32 bits, but 4000000000 × 10000 does not.
    struct {
        char sep;
        uint32_t stored, capacity;
        const char *text;
    } cases[] = {
        {',', 453, 1000, "45,3% (453/1000) "},
        {'.', 453, 1000, "45.3% (453/1000) "},
        {'.', 0, 1000, "0.0% (0/1000) "},
        {'.', 7, 0, "-"},
        // stored × 10000 beyond 32 bits
        {'.', 4000000000u, 4000000000u, "100.0% (4000000000/4000000000) "},
        {'.', 1, 3, "33.3% (1/3) "},
        {'.', 2, 3, "66.7% (2/3) "},
    };
    for (const auto &c : cases) {
        // The text takes its separator from the client configuration at the time of the call, so
        // the separator has to be set before the text is made.
        GetClientConfig()->SetDecimalSeparator(c.sep);
        EXPECT_EQ(Zt62xMemoryFillText(c.stored, c.capacity), QString::fromUtf8(c.text))
            << c.stored << "/" << c.capacity;
    }
}

TEST_F(Zt62xTexts, DurationsSerialModesEthernetModesAndReadProgress)
{
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit, so a wrong divisor shows at once. Minutes
    // and seconds are padded to two digits and hours are not, unlike the phase times of the data
    // forms.
    EXPECT_EQ(Zt62xDurationText(90061), QStringLiteral("1 d 1 h 01 m 01 s"));
    EXPECT_EQ(Zt62xDurationText(0), QStringLiteral("0 d 0 h 00 m 00 s"));
    // The count is unsigned and 0xFFFFFFFF is an ordinary duration here, although the same value
    // is a "no date" marker for clocks. 49710 days take 4294944000 s, and the remaining 23295 s
    // are 6 h 28 m 15 s.
    EXPECT_EQ(Zt62xDurationText(0xFFFFFFFFu), QStringLiteral("49710 d 6 h 28 m 15 s"));
    // One byte holds the whole mode. The low bits select the speed, and a code without a known
    // speed is printed as its own number, as with 9. The top two bits select the parity: 0x40 is
    // E, 0x80 is O, both together are N and neither gives "?". Bit 0x20 asks for two stop bits.
    struct {
        uint8_t format;
        const char *text;
    } modes[] = {
        {0x42, "19200 bps 8E1"}, {0x01 | 0x80, "9600 bps 8O1"}, {0x05 | 0xC0 | 0x20, "115200 bps 8N2"},
        {0x09, "9 bps 8?1"},     {0x00, "0 bps 8?1"},
    };
    // The cast to int makes a failure print the number; a uint8_t would be streamed as a
    // character.
    for (const auto &m : modes)
        EXPECT_EQ(Zt62xSerialModeText(m.format), QString::fromUtf8(m.text)) << int(m.format);
    // Either 0x80 or 0x01 is needed before the speed and duplex bits count, and 0x80 is the one
    // that adds "[auto]". With neither of them the caller's own text is returned unchanged, which
    // is why the test passes a word that the function could not produce itself.
    struct {
        uint8_t flags;
        const char *text;
    } eth[] = {
        {0x00, "AUTO"},
        {0x80, "10 Mbit/s [auto]"},
        {0x80 | 0x02 | 0x04 | 0x08, "100 Mbit/s FDX FC [auto]"},
        {0x01 | 0x02, "100 Mbit/s"},
        {0x0E, "AUTO"}, // no link and no fixed mode: the speed bits say nothing
    };
    for (const auto &e : eth)
        EXPECT_EQ(Zt62xEthernetModeText(e.flags, QStringLiteral("AUTO")), QString::fromUtf8(e.text))
            << int(e.flags);
    GetClientConfig()->SetDecimalSeparator(',');
    // Progress is counted in tenths of a percent, so 455 reads 45,5% and 1000 is a finished read.
    // 0xFFFF lies outside that scale and has to be recognised before any percentage is made of it.
    EXPECT_EQ(Zt62xReadProgressText(0xFFFF), QString::fromUtf8("odczyt ręczny"));
    EXPECT_EQ(Zt62xReadProgressText(1000), QString::fromUtf8("pamięć odczytana"));
    EXPECT_EQ(Zt62xReadProgressText(455), QStringLiteral("45,5%"));
    EXPECT_EQ(Zt62xDateOrDash(0xFFFFFFFFu), QStringLiteral("-"));
}

TEST_F(Zt62xTexts, InputKindsAndNamesReadOnlyTheirField)
{
    // Kind 11 is the highest one here with a name, and 12, 20 and 254 fall back to the bracketed
    // number while keeping the serial. Kinds 0 and 255 are special: their texts leave the serial
    // out even though 513 is passed.
    struct {
        uint8_t kind;
        const char *text;
    } kinds[] = {
        {0, "brak"}, {1, "ZT-652 SN 513"}, {6, "ZT-940 SN 513"}, {11, "ZT-820 SN 513"},
        {12, "[12] SN 513"}, {20, "[20] SN 513"}, {254, "[254] SN 513"}, {255, "?"},
    };
    for (const auto &k : kinds)
        EXPECT_EQ(Zt62xInputText(k.kind, 513), QString::fromUtf8(k.text)) << int(k.kind);

    // A name filling its field without a terminator stops at the field's end.
    std::vector<uint8_t> rec = record(40);
    // The name field covers bytes 4 to 19, and the 'B' at byte 20 is the first byte after it. A
    // reader that searched for a terminator instead of minding the length would return the 'B' as
    // well.
    std::memset(rec.data() + 4, 'A', 16);
    rec[20] = 'B';
    EXPECT_EQ(Zt62xNameText(rec.data(), 4, 16), QString(16, QLatin1Char('A')));
    // Byte 8 is the fifth byte of the field, so the name now ends after four characters although
    // the bytes behind the terminator are still 'A'.
    rec[8] = 0;
    EXPECT_EQ(Zt62xNameText(rec.data(), 4, 16), QStringLiteral("AAAA"));

    // The first three bytes are the version, the fourth is the beta number, then come the year
    // with its low byte first (0xE9, 0x07 is 0x07E9, or 2025), the month and the day. A beta
    // number of 0 drops the "-b" part altogether.
    const uint8_t version[8] = {2, 1, 7, 0, 0xE9, 0x07, 3, 9};
    EXPECT_EQ(Zt62xVersionText(version, 0), QStringLiteral("2.1.7 / 2025-03-09"));
    const uint8_t beta[8] = {2, 1, 7, 4, 0xE9, 0x07, 12, 31};
    EXPECT_EQ(Zt62xVersionText(beta, 0), QStringLiteral("2.1.7-b4 / 2025-12-31"));
    // The digits are read from the last byte down to the second: 6, 2, 2. These are the bytes of
    // the type word 0x06020200 used in the ZT622 record, stored low byte first.
    const uint8_t type[4] = {0, 2, 2, 6};
    EXPECT_EQ(Zt62xTypeText(type, 0), QStringLiteral("ZT-622"));
}

// ---- ZT622 status report ----------------------------------------------------------------

namespace {

std::vector<uint8_t> zt622_record()
{
    // This is a record that raises no complaint: status data present, no program fault, no number
    // conflict. Tests change single fields of it, so whatever differs in the report comes from the
    // field they changed.
    std::vector<uint8_t> r = record(ZT622_D_SIZE);
    uint8_t *p = r.data();
    zt62x_put_u32(p, ZT622_D_TYPE, 0x06020200u);
    zt62x_put_u32(p, ZT622_D_SERIAL, 12345);
    p[ZT622_D_STATUS_PRESENT] = 1;
    p[ZT622_D_NUMBER] = 7;
    // This must equal the controller number, or the number row would turn red with the mismatch
    // text in every test that uses the record.
    p[ZT622_D_CONFIG_NUMBER] = 7;
    p[ZT622_D_RS485_FORMAT] = 0x42;
    // Six bytes are copied without a terminator; the zero fill of the record ends the name.
    std::memcpy(p + ZT622_D_NAME, "Hala 1", 6);
    zt62x_put_u32(p, ZT622_D_CLOCK, 1700000000u);
    // 0xFFFFFFFF marks an absent date and is shown as "-". Left at zero, the two log fields would
    // not carry that marker.
    zt62x_put_u32(p, ZT622_D_LOG_OLDEST, 0xFFFFFFFFu);
    zt62x_put_u32(p, ZT622_D_LOG_NEWEST, 0xFFFFFFFFu);
    zt62x_put_u16(p, ZT622_D_LOGMEM_READ_PROGRESS, 1000);
    return r;
}

// The rows written by a pass.
std::vector<int> written(const zt622_status_pass_t &pass)
{
    // Row numbers are collected in rising order, so an expected list has to name its rows in the
    // order of the row enumeration.
    std::vector<int> out;
    for (size_t i = 0; i < pass.values.size(); ++i)
        if (pass.values[i].write)
            out.push_back(int(i));
    return out;
}

} // namespace

TEST(Zt622StatusReport, ShapeHasEveryRowInOrderUnderItsGroup)
{
    const std::vector<zt622_status_shape_t> shape = Zt622StatusShape();
    ASSERT_EQ(shape.size(), size_t(ZT622ST_ROWS));
    // The position in the shape is the row number that the passes use as index into their values,
    // so a row inserted in one place but not in the other would shift every text after it. A
    // negative parent marks a top-level row.
    for (size_t i = 0; i < shape.size(); ++i) {
        EXPECT_FALSE(shape[i].caption.isEmpty()) << i;
        if (shape[i].parent >= 0) {
            EXPECT_LT(shape[i].parent, int(i)) << "a parent is made before its rows";
            EXPECT_TRUE(shape[size_t(shape[i].parent)].group) << i;
        }
    }
    // These two look up fixed rows by their enumerators, which catches a shape that has the right
    // length but is out of step with the enumeration.
    EXPECT_EQ(shape[ZT622ST_K480_3].caption, QStringLiteral("K480 #3"));
    EXPECT_EQ(shape[ZT622ST_G_IPV6].parent, int(ZT622ST_G_NETWORK));
}

TEST(Zt622StatusReport, ControllerNumberAgainstTheConfiguration)
{
    // The comparison with the configured number comes before the conflict flag: in the last case
    // both apply and only the mismatch text is shown. The RS485 address row shows the plain number
    // in all four cases, without any warning.
    struct {
        uint8_t number, configured, conflict;
        const char *text;
        bool red;
    } cases[] = {
        {7, 7, 0, "7", false},
        {7, 7, 1, "7 - numer jest już używany przez inny regulator", true},
        {7, 9, 0, "7 - numer niezgodny z numerem w konfiguracji vqx", true},
        {7, 9, 1, "7 - numer niezgodny z numerem w konfiguracji vqx", true},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> r = zt622_record();
        r[ZT622_D_NUMBER] = c.number;
        r[ZT622_D_CONFIG_NUMBER] = c.configured;
        r[ZT622_D_NUMBER_CONFLICT] = c.conflict;
        // A new report for each case is needed because Update leaves out rows that have not
        // changed since its previous call.
        CZT622StatusReport report;
        const zt622_status_pass_t pass = report.Update(true, r.data(), r.size());
        ASSERT_TRUE(pass.build);
        EXPECT_EQ(pass.values[ZT622ST_NUMBER].text, QString::fromUtf8(c.text));
        EXPECT_EQ(pass.values[ZT622ST_NUMBER].red, c.red) << c.text;
        EXPECT_EQ(pass.values[ZT622ST_RS485_ADDRESS].text, QStringLiteral("7"));
        EXPECT_EQ(pass.values[ZT622ST_RS485_MODE].text, QStringLiteral("19200 bps 8E1"));
        EXPECT_FALSE(pass.own_status);
    }
}

TEST(Zt622StatusReport, ModuleProtocolTexts)
{
    // With an agreed protocol, the plain number appears when both sides have the same maximum;
    // otherwise it is agreed/higher maximum, and the side with the lower maximum is the one to
    // update. Without agreement the text pairs the older side's maximum with the newer side's
    // minimum: host 6-8 against module 3-5 gives "5/6". In the last case the ranges 2-7 and 3-8
    // overlap and still nothing was agreed, so neither side can be blamed and both ranges are
    // printed.
    struct {
        uint8_t host_max, host_min, mod_max, mod_min, agreed;
        const char *text;
        bool red;
    } cases[] = {
        {8, 6, 8, 3, 6, "6", false},
        {8, 6, 7, 3, 6, "6/8 - zaktualizuj firmware modułu", true},
        {6, 3, 8, 5, 6, "6/8 - Zaktualizuj główny firmware ZT-622", true},
        {8, 6, 5, 3, 0, "5/6 - zaktualizuj firmware modułu", true},
        {4, 3, 8, 6, 0, "4/6 - Zaktualizuj główny firmware ZT-622", true},
        {8, 3, 7, 2, 0, "0 (mod 2-7 host 3-8)", true},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> r = zt622_record();
        r[ZT622_D_HW_OPTIONS] = 0x10 | 0x04; // LCD panel and IO module
        // Panel and IO module blocks have the same inner offsets, so one set of five bytes is
        // written to both and both rows must give the same text.
        for (uint32_t block : {uint32_t(ZT622_D_PANEL_BLOCK), uint32_t(ZT622_D_IO_BLOCK)}) {
            r[block + ZT622_D_MODULE_HOST_MAX] = c.host_max;
            r[block + ZT622_D_MODULE_HOST_MIN] = c.host_min;
            r[block + ZT622_D_MODULE_MAX] = c.mod_max;
            r[block + ZT622_D_MODULE_MIN] = c.mod_min;
            r[block + ZT622_D_MODULE_AGREED] = c.agreed;
        }
        CZT622StatusReport report;
        const zt622_status_pass_t pass = report.Update(true, r.data(), r.size());
        for (int row : {ZT622ST_PANEL_PROTOCOL, ZT622ST_IO_PROTOCOL}) {
            EXPECT_EQ(pass.values[size_t(row)].text, QString::fromUtf8(c.text)) << row;
            EXPECT_EQ(pass.values[size_t(row)].red, c.red) << c.text;
        }
        EXPECT_EQ(pass.values[ZT622ST_PANEL_TYPE].text, QStringLiteral("LCD"));
    }
}

TEST(Zt622StatusReport, PanelKindsBatteryAndSensorKinds)
{
    // Bits 0x10 and 0x08 choose the LCD or LED panel, and neither means no panel. Bit 0x04
    // announces the IO module and bit 0x20 a flat battery. The last case sets two unrelated bits
    // together to show that each affects just its own row.
    struct {
        uint8_t flags;
        const char *panel, *io_hw, *battery;
        bool battery_red;
    } cases[] = {
        {0x10, "LCD", "-", "OK", false},
        {0x08, "LED", "-", "OK", false},
        {0x00, "-", "-", "OK", false},
        {0x04 | 0x20, "-", "3", "ROZŁ.", true},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> r = zt622_record();
        r[ZT622_D_HW_OPTIONS] = c.flags;
        // The hardware number is filled in for all cases, yet it may appear only where bit 0x04 is
        // set; the others must show "-" in spite of the 3 in the record.
        r[ZT622_D_IO_BLOCK + ZT622_D_MODULE_HW] = 3;
        r[ZT622_D_PANEL_BLOCK + ZT622_D_MODULE_FIRMWARE] = 1;
        r[ZT622_D_PANEL_BLOCK + ZT622_D_MODULE_FIRMWARE + 1] = 4;
        CZT622StatusReport report;
        const zt622_status_pass_t pass = report.Update(true, r.data(), r.size());
        EXPECT_EQ(pass.values[ZT622ST_PANEL_TYPE].text, QString::fromUtf8(c.panel));
        EXPECT_EQ(pass.values[ZT622ST_IO_HARDWARE].text, QString::fromUtf8(c.io_hw));
        EXPECT_EQ(pass.values[ZT622ST_BATTERY].text, QString::fromUtf8(c.battery));
        EXPECT_EQ(pass.values[ZT622ST_BATTERY].red, c.battery_red);
        if (c.flags == 0x08) {
            EXPECT_EQ(pass.values[ZT622ST_PANEL_FIRMWARE].text, QStringLiteral("1.4"));
        }
    }

    // This list has its own names and wording, separate from Zt62xInputText: kind 0 is "-" instead
    // of "brak", and kind 17 has a name here. The kind is also a 32-bit field. Kind 255 gives a
    // bare "?" without the "#" part.
    struct {
        uint32_t kind;
        const char *text;
    } kinds[] = {{0, "-"}, {1, "ZT-652 #-"}, {17, "ZT-824 #-"}, {20, "[20] #-"}, {255, "?"}};
    for (const auto &k : kinds) {
        std::vector<uint8_t> r = zt622_record();
        r[ZT622_D_SENSORS_PRESENT] = 1;
        // One step past the start of the list is the second entry, which has to land in the K480
        // #2 row.
        zt62x_put_u32(r.data(), ZT622_D_SENSORS + ZT622_D_SENSOR_STEP, k.kind);
        CZT622StatusReport report;
        const zt622_status_pass_t pass = report.Update(true, r.data(), r.size());
        EXPECT_EQ(pass.values[ZT622ST_K480_2].text, QString::fromUtf8(k.text)) << k.kind;
    }
    // Without a valid list the K480 rows are not written.
    std::vector<uint8_t> r = zt622_record();
    CZT622StatusReport report;
    EXPECT_FALSE(report.Update(true, r.data(), r.size()).values[ZT622ST_K480_1].write);
}

TEST(Zt622StatusReport, RowsFollowTheDeviceAndProgramStates)
{
    // One report is used for the whole test because it remembers the rows and the program state
    // between calls. The steps build on each other and cannot be reordered.
    CZT622StatusReport report;
    std::vector<uint8_t> r = zt622_record();

    // With the device state not good and no rows made yet, there is nothing to build and nothing
    // to remove.
    zt622_status_pass_t pass = report.Update(false, r.data(), r.size());
    EXPECT_FALSE(pass.build);
    EXPECT_FALSE(pass.own_status) << "the base writes the device state";

    pass = report.Update(true, r.data(), r.size());
    EXPECT_TRUE(pass.build);
    EXPECT_FALSE(pass.clear);
    EXPECT_TRUE(pass.values[ZT622ST_NAME].write);
    EXPECT_EQ(pass.values[ZT622ST_NAME].text, QStringLiteral("Hala 1"));
    EXPECT_EQ(pass.values[ZT622ST_LOG_OLDEST].text, QStringLiteral("-"));
    EXPECT_EQ(pass.values[ZT622ST_LOG_RECORDS].text, QStringLiteral("-")) << "not carried";

    // Program state 0 -> 2: the rows go and come again with only the general rows.
    zt62x_put_u32(r.data(), ZT622_D_PROGRAM_FAULT, 2);
    // A change of program state sets clear and build in the same pass: the old rows have to go
    // before the new ones are made. The caller must therefore handle clear first.
    pass = report.Update(true, r.data(), r.size());
    EXPECT_TRUE(pass.clear);
    EXPECT_TRUE(pass.build);
    EXPECT_TRUE(pass.own_status);
    EXPECT_TRUE(pass.status_error);
    EXPECT_EQ(pass.status, QString::fromUtf8("Wersja urządzenia nowsza niż VQX. Zaktualizuj VQX lub "
                                             "załaduj starszy firmware."));
    EXPECT_TRUE(pass.values[ZT622ST_TYPE].write);
    EXPECT_FALSE(pass.values[ZT622ST_NAME].write);
    EXPECT_FALSE(pass.values[ZT622ST_CLOCK].write);

    // Program state 1: "no program" in the firmware row and the status line.
    zt62x_put_u32(r.data(), ZT622_D_PROGRAM_FAULT, 1);
    // Going from one fault to another is also a change of state, so the rows are rebuilt here too.
    pass = report.Update(true, r.data(), r.size());
    EXPECT_TRUE(pass.clear);
    EXPECT_EQ(pass.values[ZT622ST_FIRMWARE].text, QString::fromUtf8("Brak programu w urządzeniu !"));
    EXPECT_EQ(pass.status, QString::fromUtf8("Brak programu w urządzeniu !"));

    // Back to 0 without data: the waiting text, not an error.
    zt62x_put_u32(r.data(), ZT622_D_PROGRAM_FAULT, 0);
    // Clearing the flag together with the fault reaches the state between fault and normal
    // display: the program is fine but there is no status data, so the report writes its own line
    // without marking it as an error.
    r[ZT622_D_STATUS_PRESENT] = 0;
    pass = report.Update(true, r.data(), r.size());
    EXPECT_TRUE(pass.own_status);
    EXPECT_FALSE(pass.status_error);
    EXPECT_EQ(pass.status, QString::fromUtf8("Oczekiwanie na dane ..."));

    // The device state lost: rows removed, the program state forgotten.
    pass = report.Update(false, r.data(), r.size());
    // Rows existed this time, so clear is set, in contrast to the first call of the test.
    // Forgetting the program state makes the next good pass start like a new report.
    EXPECT_TRUE(pass.clear);
    EXPECT_FALSE(report.RowsExist());
    EXPECT_EQ(report.ProgramState(), CZT622StatusReport::kProgramUnknown);

    // A record shorter than its size is none.
    pass = report.Update(true, r.data(), r.size() - 1);
    // The device state is good here, so the missing last byte is the sole reason for not building.
    // The size has to be checked before any field is read.
    EXPECT_FALSE(pass.build);
}

TEST(Zt622StatusReport, AChangeConfinedToTheClockRedrawsOnlyTheClockRow)
{
    CZT622StatusReport report;
    std::vector<uint8_t> r = zt622_record();
    // The first pass fills all rows and becomes the reference for the next one. The test stops
    // here if it fails, since the later comparisons would mean nothing.
    ASSERT_TRUE(report.Update(true, r.data(), r.size()).build);
    EXPECT_TRUE(written(report.Update(true, r.data(), r.size())).empty()) << "nothing changed";

    zt62x_put_u32(r.data(), ZT622_D_CLOCK, 1700000001u);
    // One second more on the clock is the usual difference between two polls, and it must not
    // cause the other rows to be redrawn.
    EXPECT_EQ(written(report.Update(true, r.data(), r.size())), std::vector<int>{ZT622ST_CLOCK});

    zt62x_put_u32(r.data(), ZT622_D_CLOCK, 0xFFFFFFFFu);
    const zt622_status_pass_t pass = report.Update(true, r.data(), r.size());
    EXPECT_TRUE(pass.values[ZT622ST_CLOCK].red) << "a clock not set is red";

    // Flipping the lowest bit turns 12345 into 12344. Changes are tracked by group, so one changed
    // general field rewrites all seven general rows, including those whose text stays the same.
    // The clock row stays out because its value has not moved since the pass before.
    r[ZT622_D_SERIAL] ^= 1; // a general field
    const std::vector<int> general = written(report.Update(true, r.data(), r.size()));
    EXPECT_EQ(general, (std::vector<int>{ZT622ST_TYPE, ZT622ST_SERIAL, ZT622ST_HARDWARE,
                                         ZT622ST_BOOTLOADER, ZT622ST_FIRMWARE, ZT622ST_PROTOCOL,
                                         ZT622ST_MAC}));
}

// ---- ZT624 -----------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> zt624_record()
{
    std::vector<uint8_t> r = record(ZT624_D_SIZE);
    uint8_t *p = r.data();
    zt62x_put_u32(p, ZT624_D_TYPE, 0x06020400u);
    zt62x_put_u32(p, ZT624_D_SERIAL, 777);
    p[ZT624_D_STATUS_PRESENT] = 1;
    p[ZT624_D_PHASE] = 1;
    zt62x_put_i32(p, ZT624_D_PHASE_TIME, 90061);
    // -32768 is the "no value" marker of the 16-bit measurements. Zero would be a real reading, so
    // these fields must be marked explicitly, while the air temperature of 215 stands for 21.5.
    for (uint32_t at : {ZT624_D_O2, ZT624_D_CO2, ZT624_D_T_SET, ZT624_D_O2_SET, ZT624_D_AIR_RH})
        zt62x_put_i16(p, at, int16_t(-32768));
    zt62x_put_i16(p, ZT624_D_AIR_T, 215);
    return r;
}

} // namespace

TEST(Zt624Data, PhaseTimeOutputsAndValues)
{
    // Phases without a name are shown as their number, and a negative time becomes "? ". Hours are
    // padded to two digits and the text ends in a blank, so Zt62xDurationText cannot stand in for
    // this format.
    struct {
        uint8_t phase;
        int32_t time;
        const char *phase_text, *time_text;
    } cases[] = {
        {0, 0, "wyłączenie", "0 d 00 h 00 m 00 s "},
        {1, 90061, "Inkubacja 1", "1 d 01 h 01 m 01 s "},
        {2, 59, "Inkubacja 2", "0 d 00 h 00 m 59 s "},
        {5, -1, "5", "? "},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> r = zt624_record();
        r[ZT624_D_PHASE] = c.phase;
        zt62x_put_i32(r.data(), ZT624_D_PHASE_TIME, c.time);
        const zt62x_form_pass_t pass = Zt624DataPass(true, r.data(), r.size());
        EXPECT_EQ(text_of(pass, 2537), QString::fromUtf8(c.phase_text));
        EXPECT_EQ(text_of(pass, 2538), QString::fromUtf8(c.time_text));
        EXPECT_FALSE(pass.own_status);
    }
    std::vector<uint8_t> r = zt624_record();
    r[ZT624_D_OUT_FAN] = 55;
    r[ZT624_D_OUT_HEAT] = 100;
    zt62x_put_i16(r.data(), ZT624_D_O2, 205);
    zt62x_put_i16(r.data(), ZT624_D_CO2, 1500);
    // Bits 16, 17 and 19 are set and 18 is left clear, so the checks below expect three cells in
    // the alarm look and one, 2908, without it.
    zt62x_put_u32(r.data(), ZT624_D_ALARMS, 1u << 19 | 1u << 16 | 1u << 17);
    zt62x_put_i16(r.data(), ZT624_D_OUTLET_T, 300);
    zt62x_put_i16(r.data(), ZT624_D_INLET_T, 100);
    // The readings are kept in tenths and printed with the configured separator: 205 becomes
    // "20.5". The blanks in the expected texts belong to the cell layout and are compared too.
    GetClientConfig()->SetDecimalSeparator('.');
    const zt62x_form_pass_t pass = Zt624DataPass(true, r.data(), r.size());
    EXPECT_EQ(text_of(pass, 2915), QStringLiteral("55 "));
    EXPECT_EQ(text_of(pass, 2922), QStringLiteral("100 "));
    EXPECT_EQ(text_of(pass, 2924), QStringLiteral("- ")) << "the cooling level is not carried";
    EXPECT_EQ(text_of(pass, 2917), QStringLiteral("-")) << "no automatic-mode bits";
    EXPECT_EQ(text_of(pass, 2913), QStringLiteral("20.5"));
    EXPECT_TRUE(alarm_of(pass, 2913));
    EXPECT_EQ(text_of(pass, 2417), QStringLiteral("1500 "));
    EXPECT_TRUE(alarm_of(pass, 2902)) << "inlet alarm: bit 0 of the alarm word's third byte";
    EXPECT_TRUE(alarm_of(pass, 2905));
    EXPECT_FALSE(alarm_of(pass, 2908));
    EXPECT_EQ(text_of(pass, 2904), QStringLiteral(" 21.5 "));
    EXPECT_EQ(text_of(pass, 2903), QStringLiteral("---- "));
    EXPECT_EQ(text_of(pass, 2919), QStringLiteral("---- ")) << "no humidity set value";
    EXPECT_EQ(text_of(pass, 1888), QStringLiteral("---- "));
    // The marker replaces the earlier reading in the same record. This cell shows its dashes with
    // a blank on both sides, whereas most cells above have only the one behind.
    zt62x_put_i16(r.data(), ZT624_D_O2, int16_t(-32768));
    EXPECT_EQ(text_of(Zt624DataPass(true, r.data(), r.size()), 2913), QStringLiteral(" ---- "));
}

TEST(Zt624Data, ProbesFollowTheMaskAndThePlacement)
{
    std::vector<uint8_t> r = zt624_record();
    // The shift binds tighter than the "or", so the mask is 0x4007: probes 1, 2, 3 and 15. Mask
    // bits and placement entries count from 0, the captions from 1.
    zt62x_put_u16(r.data(), ZT624_D_PROBE_MASK, 0x0007 | 1u << 14);
    r[ZT624_D_PROBE_PLACE + 0] = 4;  // compost
    r[ZT624_D_PROBE_PLACE + 1] = 0;  // present in the mask, placement 0
    // A probe is enabled when its mask bit is set and its placement is not 0. The second probe
    // fails the latter and the fourth the former, and both lose the placement from their caption.
    // The third has a placement without a name, so it stays enabled and shows "?".
    r[ZT624_D_PROBE_PLACE + 2] = 12; // beyond the table
    r[ZT624_D_PROBE_PLACE + 3] = 5;  // not in the mask
    r[ZT624_D_PROBE_PLACE + 14] = 8;
    // The low alarm bits follow the probe numbering, so bit 14 belongs to T#15 and shows on its
    // value cell 2949.
    zt62x_put_u32(r.data(), ZT624_D_ALARMS, 1u << 14);
    const zt62x_form_pass_t pass = Zt624DataPass(true, r.data(), r.size());
    struct {
        unsigned label, value, unit;
        const char *text;
        bool enabled;
    } probes[] = {
        {2930, 2909, 2950, "T#1 - kompost:", true},
        {2931, 2910, 2957, "T#2:", false},
        {2932, 2911, 2958, "T#3 - ?:", true},
        {2933, 2912, 2959, "T#4:", false},
        {2956, 2949, 2970, "T#15 - chłodnica:", true},
    };
    for (const auto &p : probes) {
        EXPECT_EQ(text_of(pass, p.label), QString::fromUtf8(p.text));
        EXPECT_EQ(enabled_of(pass, p.label), p.enabled) << p.text;
        EXPECT_EQ(enabled_of(pass, p.value), p.enabled) << p.text;
        EXPECT_EQ(enabled_of(pass, p.unit), p.enabled) << p.text;
    }
    EXPECT_TRUE(alarm_of(pass, 2949));
}

TEST(Zt624Data, ProgramStatesAndTheDeviceStateDisableTheCells)
{
    // When the device state is not good, the pass leaves the status line to the base and reports
    // no text of its own. A program fault with a good device state makes the pass write the line
    // itself. The cells are disabled in both situations.
    struct {
        bool ok;
        uint8_t program;
        bool own;
        const char *status;
    } cases[] = {
        {false, 0, false, ""},
        {true, 1, true, "Brak programu w regulatorze !"},
        {true, 2, true, "Niewłaściwa wersja programu w regulatorze !"},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> r = zt624_record();
        r[ZT624_D_PROGRAM_FAULT] = c.program;
        const zt62x_form_pass_t pass = Zt624DataPass(c.ok, r.data(), r.size());
        EXPECT_EQ(pass.own_status, c.own);
        EXPECT_EQ(pass.status, QString::fromUtf8(c.status));
        // Going through the form's own list of cells makes a newly added cell part of this check.
        // Since enabled_of starts at true, each cell needs an explicit disable entry to pass.
        for (unsigned id : Zt624DataCellIds()) {
            EXPECT_FALSE(enabled_of(pass, id)) << id;
            EXPECT_EQ(text_of(pass, id), QStringLiteral("<none>")) << "cells keep their texts";
        }
    }
    std::vector<uint8_t> r = zt624_record();
    // One byte too few counts as no record, even though the phase field itself would still be
    // inside it.
    EXPECT_FALSE(enabled_of(Zt624DataPass(true, r.data(), r.size() - 1), 2537));
}

TEST(Zt624Status, CellsOfTheStatusForm)
{
    GetClientConfig()->SetDecimalSeparator(',');
    std::vector<uint8_t> r = zt624_record();
    uint8_t *p = r.data();
    // The text is exactly 16 characters, so there is no terminator in the field and the reader has
    // to stop at its length.
    std::memcpy(p + ZT624_D_NAME, "Komora 16 znakow", 16); // fills the field
    p[ZT624_D_TIME_ZONE] = 2;
    p[ZT624_D_ETH_FLAGS] = 0x80 | 0x02;
    p[ZT624_D_IPV4_MODE] = 2;
    const uint8_t ip[4] = {192, 168, 1, 20};
    std::memcpy(p + ZT624_D_IPV4_ADDRESS, ip, 4);
    p[ZT624_D_ADDRESS] = 12;
    p[ZT624_D_RS485_FORMAT] = 0x42;
    zt62x_put_u32(p, ZT624_D_OPERATING_TIME, 90061);
    zt62x_put_u32(p, ZT624_D_CLOCK, 0xFFFFFFFFu);
    zt62x_put_u32(p, ZT624_D_LOG_OLDEST, 0xFFFFFFFFu);
    zt62x_put_u16(p, ZT624_D_LOG_CAPACITY, 1000);
    zt62x_put_u16(p, ZT624_D_LOG_STORED, 453);
    zt62x_put_u16(p, ZT624_D_LOG_PERIOD, 60);
    zt62x_put_u16(p, ZT624_D_LOGMEM_READ_PROGRESS, 0xFFFF);
    // Kind 20 has no name and shows its number in brackets along with the serial; kind 255 below
    // shows just "?".
    p[ZT624_D_K480_1_KIND] = 20;
    zt62x_put_u16(p, ZT624_D_K480_1_SERIAL, 4321);
    p[ZT624_D_K480_2_KIND] = 255;
    const zt62x_form_pass_t pass = Zt624StatusPass(true, p, r.size());
    struct {
        unsigned id;
        const char *text;
    } cells[] = {
        {1813, "ZT-624"}, {1815, "777"}, {1782, "Komora 16 znakow"}, {1783, "EN"}, {2025, "+2"},
        {1829, "podłączony"}, {1822, "100 Mbit/s [auto]"}, {1823, "DHCP"}, {2477, "192.168.1.20"},
        {1830, "12"}, {2467, "19200 bps 8E1"}, {1824, "1 d 1 h 01 m 01 s"}, {1364, "60 s"},
        {2468, "45,3% (453/1000) "}, {2027, "-"}, {2029, "odczyt ręczny"}, {1826, "[20] SN 4321"},
        {1834, "?"}, {2480, "-"}, {1833, "-"}, {2469, "-"},
    };
    for (const auto &c : cells)
        EXPECT_EQ(text_of(pass, c.id), QString::fromUtf8(c.text)) << c.id;
    EXPECT_TRUE(alarm_of(pass, 2024)) << "a clock not set is in the alarm look";
    EXPECT_FALSE(pass.own_status);

    // The status pass keeps nothing between calls, so the same record can be altered and evaluated
    // again. Zone 0 reads "UTC" instead of "+0", a language without a name shows its number, and
    // capacity 0 gives a dash even though 453 stored records are still in the field.
    p[ZT624_D_TIME_ZONE] = 0;
    p[ZT624_D_LANGUAGE] = 3;
    zt62x_put_u16(p, ZT624_D_LOG_CAPACITY, 0);
    const zt62x_form_pass_t second = Zt624StatusPass(true, p, r.size());
    EXPECT_EQ(text_of(second, 2025), QStringLiteral("UTC"));
    EXPECT_EQ(text_of(second, 1783), QStringLiteral("3"));
    EXPECT_EQ(text_of(second, 2468), QStringLiteral("-"));
}

TEST(Zt624Status, StatesOfTheStatusForm)
{
    // The program fault is judged before the status flag: faults 1 and 2 give their error although
    // the data is marked present. Waiting is the one state with a line of its own that is not an
    // error. The firmware cell depends on the state too: no text while waiting, the "no program"
    // text for fault 1, and the version for fault 2, here made of zero bytes.
    struct {
        bool ok;
        uint8_t program, status;
        bool identity, others, own, error;
        const char *line, *firmware;
    } cases[] = {
        {false, 0, 1, false, false, false, false, "", "<none>"},
        {true, 0, 0, true, false, true, false, "Oczekiwanie na dane ...", "<none>"},
        {true, 1, 1, true, false, true, true, "Brak programu w urządzeniu !", "Brak programu w urządzeniu !"},
        {true, 2, 1, true, false, true, true, "Niewłaściwa wersja firmware w urządzeniu !", "0.0.0 / 0000-00-00"},
        {true, 0, 1, true, true, false, false, "", "0.0.0 / 0000-00-00"},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> r = zt624_record();
        r[ZT624_D_PROGRAM_FAULT] = c.program;
        r[ZT624_D_STATUS_PRESENT] = c.status;
        const zt62x_form_pass_t pass = Zt624StatusPass(c.ok, r.data(), r.size());
        // 1813 and 1821 stand for the identity cells, which stay usable as long as the device
        // answers. 1782, the name, stands for the cells that also need a good program and status
        // data.
        EXPECT_EQ(enabled_of(pass, 1813), c.identity) << c.line;
        EXPECT_EQ(enabled_of(pass, 1821), c.identity) << c.line;
        EXPECT_EQ(enabled_of(pass, 1782), c.others) << c.line;
        EXPECT_EQ(pass.own_status, c.own) << c.line;
        EXPECT_EQ(pass.status_error, c.error) << c.line;
        EXPECT_EQ(pass.status, QString::fromUtf8(c.line));
        EXPECT_EQ(text_of(pass, 1828), QString::fromUtf8(c.firmware)) << c.line;
    }
}

// ---- ZT626 -----------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> zt626_record()
{
    std::vector<uint8_t> r = record(ZT626_D_SIZE);
    uint8_t *p = r.data();
    zt62x_put_u32(p, ZT626_D_TYPE, 0x06020600u);
    p[ZT626_D_STATUS_PRESENT] = 1;
    // Each probe gets its own temperature, 10.0 for the first, 10.1 for the second and so on, so
    // the text in a cell tells which probe it came from.
    for (uint32_t n = 0; n < ZT626_D_PROBES; ++n)
        zt62x_put_i16(p, ZT626_D_PROBE_T + 2 * n, int16_t(100 + n));
    return r;
}

} // namespace

TEST(Zt626Data, ProductProbesOutputsAndPhases)
{
    GetClientConfig()->SetDecimalSeparator('.');
    std::vector<uint8_t> r = zt626_record();
    uint8_t *p = r.data();
    // Function 9 marks a product probe. The product cells are filled from the front in probe
    // order, without gaps: probes 3 and 7 give 10.2 and 10.6 in the first two cells and the other
    // four show dashes. Function 8 on the eighth probe must not get in.
    zt62x_put_u32(p, ZT626_D_PROBE_FUNCTION + 4 * 2, 9); // probe 3
    zt62x_put_u32(p, ZT626_D_PROBE_FUNCTION + 4 * 6, 9); // probe 7
    zt62x_put_u32(p, ZT626_D_PROBE_FUNCTION + 4 * 7, 8);
    // The automatic word and the state word number their outputs differently: cooling is 0x04 in
    // the first and 0x10 in the second. One mask cannot serve for both.
    zt62x_put_u32(p, ZT626_D_OUTPUT_AUTO, 0x01 | 0x04);      // ventilation, cooling automatic
    zt62x_put_u32(p, ZT626_D_OUTPUT_STATE, 0x01 | 0x10 | 1u << 11); // ventilation and cooling on; air fault
    p[ZT626_D_OUT_LEVELS + 1] = 40;
    const zt62x_form_pass_t pass = Zt626DataPass(true, p, r.size());
    const char *product[6] = {" 10.2 ", " 10.6 ", "---- ", "---- ", "---- ", "---- "};
    const unsigned ids[6] = {3062, 3063, 3064, 3065, 3066, 3067};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text_of(pass, ids[i]), QString::fromUtf8(product[i])) << i;
    // Colours are written as 0xBBGGRR, so 0xFFC864 is RGB(100,200,255) and 0x00FFFF is yellow,
    // RGB(255,255,0). Yellow is expected for outputs in manual mode without a fault; a fault
    // replaces it, as the second row shows.
    struct {
        unsigned level, mode;
        uint32_t colour;
        const char *mode_text;
    } outputs[] = {
        {2915, 2917, 0xFFC864u, "A"}, // automatic and on: light blue
        {2916, 2918, 0x0050FFu, "R"}, // fault in manual mode: RGB(255,80,0)
        {2924, 2925, 0xFFC864u, "A"},
        {2922, 2923, 0x00FFFFu, "R"},
        {2926, 2927, 0x00FFFFu, "R"},
    };
    for (const auto &o : outputs) {
        const zt62x_cell_t *c = coloured_of(pass, o.level);
        // An assertion, not an expectation, because the next line reads through the pointer.
        ASSERT_NE(c, nullptr) << o.level;
        EXPECT_EQ(c->text_colour, o.colour) << o.level;
        EXPECT_EQ(text_of(pass, o.mode), QString::fromUtf8(o.mode_text)) << o.mode;
    }
    EXPECT_EQ(text_of(pass, 2916), QStringLiteral("40 "));

    // The ZT626 texts start with a blank and have none at the end, the reverse of the ZT624 form.
    // Phase 2 has no name here, while on the ZT624 it has one.
    struct {
        uint32_t phase;
        int32_t time;
        const char *phase_text, *time_text;
    } phases[] = {
        {0, 61, " wyłączenie", " 0 d 00 h 01 m 01 s"},
        {1, 90061, " praca", " 1 d 01 h 01 m 01 s"},
        {2, -5, " 2", " ?"},
    };
    for (const auto &c : phases) {
        zt62x_put_u32(p, ZT626_D_PHASE, c.phase);
        zt62x_put_i32(p, ZT626_D_PHASE_TIME, c.time);
        const zt62x_form_pass_t second = Zt626DataPass(true, p, r.size());
        EXPECT_EQ(text_of(second, 2537), QString::fromUtf8(c.phase_text));
        EXPECT_EQ(text_of(second, 2538), QString::fromUtf8(c.time_text));
    }
}

TEST(Zt626Data, NoValueMarkersAndAlarms)
{
    std::vector<uint8_t> r = zt626_record();
    uint8_t *p = r.data();
    for (uint32_t at : {ZT626_D_CO2, ZT626_D_CO2_SET, ZT626_D_INSIDE_T, ZT626_D_RH_SET})
        zt62x_put_i16(p, at, int16_t(-32768));
    zt62x_put_i16(p, ZT626_D_PRODUCT_MEAN, 150);
    // The alarm word stays the same for both passes of this test. Cell 2417 is calm in the first
    // and in alarm in the second purely because the CO2 marker has been replaced by a reading.
    zt62x_put_u32(p, ZT626_D_ALARMS, 1u << 17 | 1u << 18 | 1u << 20);
    const zt62x_form_pass_t pass = Zt626DataPass(true, p, r.size());
    EXPECT_EQ(text_of(pass, 2417), QStringLiteral(" ---- "));
    EXPECT_EQ(text_of(pass, 3068), QStringLiteral("---- "));
    EXPECT_EQ(text_of(pass, 3058), QStringLiteral("---- "));
    EXPECT_EQ(text_of(pass, 2919), QStringLiteral("---- "));
    EXPECT_FALSE(alarm_of(pass, 3058)) << "no value, no alarm";
    EXPECT_FALSE(alarm_of(pass, 2417));
    EXPECT_TRUE(alarm_of(pass, 2929));
    zt62x_put_i16(p, ZT626_D_CO2, 1200);
    zt62x_put_i16(p, ZT626_D_CO2_SET, 1000);
    const zt62x_form_pass_t second = Zt626DataPass(true, p, r.size());
    EXPECT_EQ(text_of(second, 2417), QStringLiteral("1200 "));
    EXPECT_TRUE(alarm_of(second, 2417));
    EXPECT_EQ(text_of(second, 3068), QStringLiteral("1000 "));

    // The measured values and alarm bits are still in the record, and the program fault alone has
    // to disable every cell of the form.
    zt62x_put_u32(p, ZT626_D_PROGRAM_FAULT, 1);
    const zt62x_form_pass_t off = Zt626DataPass(true, p, r.size());
    EXPECT_EQ(off.status, QString::fromUtf8("Brak programu w regulatorze !"));
    for (unsigned id : Zt626DataCellIds())
        EXPECT_FALSE(enabled_of(off, id)) << id;
}

TEST(Zt626Status, CellsOfTheStatusForm)
{
    GetClientConfig()->SetDecimalSeparator(',');
    std::vector<uint8_t> r = zt626_record();
    uint8_t *p = r.data();
    zt62x_put_u32(p, ZT626_D_SERIAL, 99);
    // Address and configured address agree, so the conflict flag is what decides the text.
    p[ZT626_D_ADDRESS] = 5;
    p[ZT626_D_CONFIG_ADDRESS] = 5;
    p[ZT626_D_ADDRESS_CONFLICT] = 1;
    // Counts beyond 16 bits are printed whole.
    zt62x_put_u32(p, ZT626_D_LOG_CAPACITY, 200000);
    zt62x_put_u32(p, ZT626_D_LOG_STORED, 100000);
    zt62x_put_u32(p, ZT626_D_POWER_ONS, 70000);
    zt62x_put_u32(p, ZT626_D_WATCHDOG, 3);
    zt62x_put_u32(p, ZT626_D_SINCE_POWER_ON, 90061);
    p[ZT626_D_K480_1_KIND] = 0;
    p[ZT626_D_K480_2_KIND] = 11;
    // 65535 is the highest serial the field can hold and is printed like any other; it is no
    // marker here.
    zt62x_put_u16(p, ZT626_D_K480_2_SERIAL, 65535);
    // Bytes 2 to 14 of the address stay zero, which lets the text shorten them to "::", giving
    // fe80::1 with the prefix length appended.
    p[ZT626_D_IPV6_PREFIX] = 64;
    p[ZT626_D_IPV6_LOCAL] = 0xfe;
    p[ZT626_D_IPV6_LOCAL + 1] = 0x80;
    p[ZT626_D_IPV6_LOCAL + 15] = 1;
    const zt62x_form_pass_t pass = Zt626StatusPass(true, p, r.size());
    struct {
        unsigned id;
        const char *text;
    } cells[] = {
        {1813, "ZT-626"},
        {1815, "99"},
        {1830, "5 - numer jest już używany przez inny regulator"},
        {2468, "50,0% (100000/200000) "},
        {3008, "70000"},
        {3009, "3"},
        {3007, "1 d 1 h 01 m 01 s"},
        {1826, "brak"},
        {1834, "ZT-820 SN 65535"},
        {1825, "fe80::1/64"},
        {1822, "[auto]"},
        {1829, "brak połączenia"},
        {3004, "-"},
        {2469, "-"},
    };
    for (const auto &c : cells)
        EXPECT_EQ(text_of(pass, c.id), QString::fromUtf8(c.text)) << c.id;
    EXPECT_EQ(coloured_of(pass, 1830), nullptr) << "the address has no colours";

    // The conflict flag is still set, so this also checks the order of the two warnings: as on the
    // ZT622, the mismatch with the configuration wins.
    p[ZT626_D_CONFIG_ADDRESS] = 6;
    EXPECT_EQ(text_of(Zt626StatusPass(true, p, r.size()), 1830),
              QString::fromUtf8("5 - numer niezgodny z numerem w konfiguracji vqx"));

    // Without status data the identity is filled and the rest waits.
    p[ZT626_D_STATUS_PRESENT] = 0;
    const zt62x_form_pass_t waiting = Zt626StatusPass(true, p, r.size());
    EXPECT_EQ(text_of(waiting, 1815), QStringLiteral("99"));
    EXPECT_EQ(text_of(waiting, 1830), QStringLiteral("<none>"));
    EXPECT_FALSE(enabled_of(waiting, 3004));
    EXPECT_EQ(waiting.status, QString::fromUtf8("Oczekiwanie na dane ..."));
}
