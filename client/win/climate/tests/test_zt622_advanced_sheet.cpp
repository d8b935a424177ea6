// The ZT622 advanced settings sheet and its regulation pages: the page set per controller
// version, OK changing only bit 7 of `flags` (also after every page was shown), each kind of
// edit and each owned bit reaching its place in the raw record and nothing else, the bit rules
// of the option word, the enabling and showing rules by version and equipment, the order checks,
// the value edits' refusals, the regulation defaults and the CO2/O2 and pressure version gates.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt622_advanced_sheet.h"
#include "climate/zt622_regulation_pages.h"
#include "controls/client_config.h"
#include "records/zt622_layout.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "zt620_sheet_support.h"

namespace {

using run = vqxw::dialog_script::run;
using zt620_test::click;
using zt620_test::enabled;
using zt620_test::on_page;
using zt620_test::type;

// Gathers the row tables the pages themselves load and store with, so the fixture can give a value
// to what they exchange without a second list of offsets. A page whose table is missing here would
// meet raw pattern bytes in its fields, which may lie outside the limits its edits accept, and OK
// could then be refused.
std::vector<std::span<const zt62x_row>> all_tables()
{
    return {CDialogZT622AdvMode::Rows(),    CDialogZT622AdvAlarm::Rows(),   CDialogZT622AdvAir::Rows(),
            CDialogZT622AdvSafety::Rows(),  CDialogZT622AdvRegTemp::Rows(), CDialogZT622AdvRegRH::Rows(),
            CDialogZT622AdvRegOld::Rows(),  CDialogZT622AdvRegGas::Rows(),  CDialogZT622AdvRegPressure::Rows()};
}

// Bits of the option word in the fixture: a mix over both halves with bit 46 (no page's) set and
// the bits a store would normalise (7; 33 without 32; 43, cleared below version 30) clear.
constexpr uint64_t k_flags = 0x4000'5A5A'3C3C'C363ull & ~((1ull << 7) | (1ull << 33) | (1ull << 43));

// A record every page accepts as it stands: a byte pattern, each field of the tables a valid
// value of its own, the order checks met, the version given.
zt622_settings_t fixture(int32_t version)
{
    // Left uninitialised because the loop below writes each byte.
    zt622_settings_t s;
    // 37 is odd, so the pattern repeats only after 256 bytes and neighbouring bytes differ: byte 0
    // is 11, byte 1 is 48, byte 7 is 14 (270 mod 256). A store at a wrong offset or of a wrong
    // width therefore nearly always shows in the comparison. The writes that follow must come
    // after this loop, which would overwrite them.
    for (size_t i = 0; i < sizeof s.bytes; i++)
        s.bytes[i] = uint8_t(i * 37 + 11);
    zt62x_put_i32(s.bytes, ZT622_S_VERSION, version);
    // The value depends on the row's offset and is clipped to its limits. A field at offset 40
    // gets 40 % 17 + 1 = 7 above the lower limit, or above 0 when that limit is negative: 7 for
    // the range -500 to 600, 8 for 1 to 9999. Two pages that hold the same field with the same
    // limits thus agree on its value.
    for (std::span<const zt62x_row> rows : all_tables())
        for (const zt62x_row &r : rows)
            zt62x_row_set(s.bytes, r, std::min(r.max, std::max(r.min, 0) + int32_t(r.offset % 17) + 1));
    // Both temperatures are 10,0 in tenths. Being equal they meet the order check of preheating as
    // well as the opposite one of precooling, so a test may pick either unit.
    // OrderChecksKeepThePage types 5,0 and 15,0 to fall on the two sides of this value.
    zt62x_put_i16(s.bytes, ZT622_S_PREHEAT_T_START, 100);
    zt62x_put_i16(s.bytes, ZT622_S_PREHEAT_T_FULL, 100);
    // Three equal temperatures of 5,0 sit exactly on the edge of the order checks: one step of 0,1
    // in the wrong direction, 4,9 or 5,1 in OrderChecksKeepThePage, is enough to be refused.
    for (uint32_t at : {ZT622_S_SAFETY_T_AIR_OPEN, ZT622_S_SAFETY_T_AIR_CLOSE, ZT622_S_SAFETY_T_FAN_OFF})
        zt62x_put_i16(s.bytes, at, 50);
    // Equal again, at 2,0, so that typing 2,1 into one of them breaks the order.
    zt62x_put_u8(s.bytes, ZT622_S_FREON_T_OFF_START, 20);
    zt62x_put_u8(s.bytes, ZT622_S_FREON_T_OFF_FULL, 20);
    zt62x_put_u8(s.bytes, ZT622_S_FRESH_AIR_PRIORITY, 1);
    zt62x_put_u8(s.bytes, ZT622_S_AIR_INTAKE_MANUAL, 1);
    // Written after the pattern, which also ran over this word. In the result bit 20 is set with
    // 42 clear, which reads as preheater mode 1, and bits 32 and 33 are both clear, which reads as
    // temperature mode 0. Tests that need another start state change single bits afterwards.
    zt62x_put_u64(s.bytes, ZT622_S_FLAGS, k_flags);
    return s;
}

// With each equipment bit set, no output row is left out for missing equipment, so a test can type
// into or click a control of "Wyjścia" without choosing a mask. Tests of the showing rules pass
// their own mask.
constexpr uint32_t k_all_equipment = 0xFFFFFFFFu;

// The outcome of one modal run: what the dialogs did (ended with OK, boxes, refusals) and the
// record as it stands afterwards. The caller keeps its own input record, so the two can be
// compared byte by byte.
struct sheet_result {
    zt620_test::sheet_run run;
    zt622_settings_t record;
};

// Runs the whole sheet once against a scripted user. `answers` are the replies to the message
// boxes the run is expected to raise, in the tests here the Yes or No of the defaults question.
sheet_result run_sheet(const zt622_settings_t &record, run user, std::initializer_list<int> answers = {},
                       uint32_t equipment = k_all_equipment)
{
    // The sheet works on this copy. After Cancel it has to equal the input, after OK it carries
    // the stored edits.
    sheet_result r{{}, record};
    r.run = zt620_test::run_sheet_for(
        "Hala 3", user,
        [&](CDeviceGeneric &device) { return Zt622RunAdvancedSheetWith(device, r.record, equipment); },
        answers);
    return r;
}

// Turns a page's dialog id into its index in the sheet, which is what `on_page` takes. The index
// moves with the version: 852 is page 5 at version 14 but page 6 from 15, where two regulation
// pages replace 807. An id the version lacks fails the expectation and yields the page count,
// which is no valid index.
int page_of(int32_t version, unsigned idd)
{
    const std::vector<unsigned> ids = zt622_adv_page_ids(version);
    const auto at = std::find(ids.begin(), ids.end(), idd);
    EXPECT_NE(at, ids.end()) << idd;
    return int(at - ids.begin());
}

// The first byte where two records differ, -1 when alike.
int first_difference(const zt622_settings_t &a, const zt622_settings_t &b)
{
    // Covers the whole raw record, including bytes that no page exchanges. The offset returned
    // tells which field went wrong when an expectation fails.
    for (size_t i = 0; i < sizeof a.bytes; i++)
        if (a.bytes[i] != b.bytes[i])
            return int(i);
    return -1;
}

// The record an OK without edits must leave behind. Tests start their expected record from this
// and apply their own change on top, so a stray write anywhere else shows as a difference.
zt622_settings_t with_bit7(zt622_settings_t s)
{
    zt622_set_flag(s.bytes, ZT622_FLAG_ADV_STORED, true);
    return s;
}

// A record that passes through load and store on its pages must come back unaltered apart from bit
// 7. Any rounding, clipping or normalising on the way would show here, which is why the fixture
// avoids the states a store would tidy up.
TEST(Zt622AdvancedSheet, PagesByVersionAndOkChangesOnlyBit7)
{
    // Below version 15 the single page 807 takes the place that 589 and 808 share from 15 on. The
    // other pages keep their order.
    const std::vector<unsigned> old = {591, 592, 593, 594, 807, 852, 5461};
    const std::vector<unsigned> current = {591, 592, 593, 594, 589, 808, 852, 5461};
    for (int32_t version : {12, 13, 14, 15, 20, 22, 23, 26, 28, 29, 30, 33, 34}) {
        // A page that was never shown and one that was both have to store what they loaded, so the
        // run is made once without and once with visiting the pages.
        for (bool visit : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " visit " << visit);
            const zt622_settings_t record = fixture(version);
            std::vector<unsigned> pages;
            QString caption;
            run user;
            // Only notes where to write: `caption` and `pages` are filled while the sheet runs, so
            // they are read after `run_sheet` and must outlive it.
            zt620_test::note_pages(user, visit, &caption, &pages);
            user.press(vqxw::IDOK);
            const sheet_result r = run_sheet(record, user);
            EXPECT_TRUE(r.run.ok);
            EXPECT_TRUE(r.run.boxes.empty());
            EXPECT_EQ(caption, QStringLiteral("Hala 3 - Ustawienia zaawansowane"));
            EXPECT_EQ(pages, version < 15 ? old : current);
            EXPECT_EQ(pages, zt622_adv_page_ids(version));
            EXPECT_EQ(first_difference(r.record, with_bit7(record)), -1);
            // No page owns bit 46. It survives only if the option word is changed bit by bit and
            // not rebuilt from the controls.
            EXPECT_TRUE(zt622_flag(r.record.bytes, 46));
        }
    }
}

// The edit holds a valid new value when Cancel comes, so the run shows that typing alone does not
// reach the record. The comparison is with the plain record, without `with_bit7`: that bit is set
// by OK only.
TEST(Zt622AdvancedSheet, CancelWritesNothing)
{
    const zt622_settings_t record = fixture(34);
    run user;
    on_page(user, 0, [](vqxw::property_page &p) { type(p, 1050, "77"); });
    user.press(vqxw::IDCANCEL);
    const sheet_result r = run_sheet(record, user);
    EXPECT_FALSE(r.run.ok);
    EXPECT_EQ(first_difference(r.record, record), -1);
}

TEST(Zt622AdvancedSheet, EachEditReachesItsFieldAndNothingElse)
{
    using change = std::function<void(uint8_t *)>;
    // Each case gives the text typed and the raw value expected. The scale belongs to the field:
    // "12,5" is stored as 125, "12,34" as 1234, "55" as 55. 60000, also reached as "6000,0", does
    // not fit a signed 16-bit field and shows that the unsigned ones are handled as such; the
    // negative texts do the same for the signed ones. An empty change means that the typed text
    // must not arrive anywhere.
    const struct {
        int32_t version;
        unsigned page, control;
        const char *text;
        change expect;
    } cases[] = {
        {34, 591, 1050, "55", [](uint8_t *s) { zt62x_put_u8(s, ZT622_S_DEHUMID_MANUAL, 55); }},
        {34, 591, 1085, "99", [](uint8_t *s) { zt62x_put_u8(s, ZT622_S_FLOOR_HUMID_MAX, 99); }},
        {34, 591, 1187, "12", [](uint8_t *s) { zt62x_put_u8(s, ZT622_S_MAIN_FAN_THRESHOLD, 12); }},
        {34, 592, 1053, "12,5", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_ALARM_PRESSURE_HI, 125); }},
        {34, 592, 1875, "3,5", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_ALARM_O2_LO, 35); }},
        {34, 592, 1192, "60000", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_ALARM_MIN_DURATION, 60000); }},
        {34, 593, 1242, "7,5", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_FRESH_AIR_T_DEVIATION, 75); }},
        {34, 593, 1252, "6000,0", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_ENTHALPY_FACTOR, 60000); }},
        {34, 593, 1250, "-12,5", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_PREHEAT_T_SETPOINT, -125); }},
        {34, 594, 1241, "60,0", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_SAFETY_T_AIR_OPEN, 600); }},
        {34, 594, 2985, "-50,0", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_FORCED_EXCHANGER_T, -500); }},
        {34, 594, 1245, "1234", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_DEHUMID_AC_TIMEOUT, 1234); }},
        {34, 589, 2100, "12,34", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_COOL_KP, 1234); }},
        {34, 589, 1198, "21,5", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_AC_MANUAL_SETPOINT, 215); }},
        {34, 589, 2111, "2,5", [](uint8_t *s) { zt62x_put_u8(s, ZT622_S_AC_HEAT_OZK, 25); }},
        {34, 589, 3235, "60000", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_AC_REVERSE_TIME, 60000); }},
        {34, 808, 2111, "2,5", [](uint8_t *s) { zt62x_put_u8(s, ZT622_S_STEAM_HUMID_OZK, 25); }},
        {34, 808, 3232, "900", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_RH_REVERSE_TIME, 900); }},
        {14, 807, 2093, "1800", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_RH_REVERSE_TIME, 1800); }},
        {14, 807, 2104, "2,5", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_CO2_KP, 250); }},
        {14, 807, 2768, "80", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_PREHEAT_TI, 80); }},
        {30, 852, 3873, "120", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_CO2_PID_TI, 120); }},
        {30, 852, 1239, "600", [](uint8_t *s) { zt62x_put_u16(s, ZT622_S_CO2_ANALYSIS_PERIOD, 600); }},
        {29, 852, 3873, "120", [](uint8_t *) {}}, // shown, never stored below 30
        {14, 852, 2105, "55", [](uint8_t *) {}}, // the page is not the record's below 15
        {33, 5461, 1250, "50,5", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_PRESSURE_SETPOINT, 505); }},
        {34, 5461, 1250, "50,5", [](uint8_t *) {}}, // hidden, kept as read
        {34, 5461, 1248, "-999,9", [](uint8_t *s) { zt62x_put_i16(s, ZT622_S_EXHAUST_P_OFF, -9999); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " control " << c.control << " " << c.text);
        const zt622_settings_t record = fixture(c.version);
        // The expected record starts with bit 7 set and gets only the case's change, so one
        // comparison proves both that the field was written and that its neighbours were not.
        zt622_settings_t expected = with_bit7(record);
        c.expect(expected.bytes);
        run user;
        // The step is run later, inside `run_sheet`. It holds its own string, so that `c_str()` is
        // still valid when the text is typed.
        const std::string text = c.text;
        const unsigned control = c.control;
        on_page(user, page_of(c.version, c.page), [text, control](vqxw::property_page &p) { type(p, control, text.c_str()); });
        user.press(vqxw::IDOK);
        const sheet_result r = run_sheet(record, user);
        EXPECT_TRUE(r.run.ok);
        EXPECT_TRUE(r.run.boxes.empty());
        EXPECT_EQ(first_difference(r.record, expected), -1);
    }
}

// A click sets or clears exactly its bit (the fixture holds the other state first).
TEST(Zt622AdvancedSheet, EachButtonOwnsItsBit)
{
    // `on` is the state the bit must have after one click. Two controls may stand for one bit, as
    // 1048 clears and 1051 sets bit 1, while a single one such as 1851 is listed in both
    // directions. The versions are chosen so that the control is enabled: 3872 with bit 43 needs
    // 30, for instance.
    const struct {
        int32_t version;
        unsigned page, control, bit;
        bool on;
    } cases[] = {
        {34, 591, 1048, 1, false}, {34, 591, 1051, 1, true},  {34, 591, 1055, 31, true},
        {34, 591, 1082, 37, true}, {34, 591, 1189, 21, true}, {34, 591, 2576, 8, true},
        {34, 591, 1196, 10, true}, {34, 591, 1193, 24, true}, {34, 591, 1198, 26, true},
        {34, 591, 1200, 28, true}, {34, 591, 1034, 2, true},  {34, 591, 1177, 6, false},
        {34, 594, 1850, 23, true}, {34, 594, 1852, 34, true}, {34, 594, 3407, 22, true},
        {34, 594, 1853, 35, true}, {34, 594, 1851, 12, true}, {34, 594, 1851, 12, false},
        {34, 593, 2561, 25, true}, {34, 593, 2560, 25, false},
        {28, 589, 2930, 39, true}, {28, 589, 3234, 39, false}, {28, 589, 2932, 40, true},
        {28, 808, 3131, 30, true}, {28, 808, 3853, 41, true}, {14, 807, 3131, 30, true},
        {30, 852, 3872, 43, true}, {30, 852, 3877, 45, true}, {30, 852, 3877, 45, false},
        {33, 5461, 2001, 47, true}, {33, 5461, 2000, 47, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " control " << c.control << " bit " << c.bit);
        zt622_settings_t record = fixture(c.version);
        zt622_set_flag(record.bytes, ZT622_FLAG_FREON_UNIT, true); // 1851 enabled
        // The opposite state has to be in place before the sheet loads. Otherwise a click on an
        // already selected radio button would change nothing and a check box would go the wrong
        // way. It is set after the freon bit, so the bit under test has the last word.
        zt622_set_flag(record.bytes, c.bit, !c.on);
        // Taken after both start bits were set, so that the difference between `record` and
        // `expected` is bit 7 and the clicked bit alone.
        zt622_settings_t expected = with_bit7(record);
        zt622_set_flag(expected.bytes, c.bit, c.on);
        run user;
        const unsigned control = c.control;
        on_page(user, page_of(c.version, c.page), [control](vqxw::property_page &p) { click(p, control); });
        user.press(vqxw::IDOK);
        const sheet_result r = run_sheet(record, user);
        EXPECT_TRUE(r.run.ok);
        EXPECT_EQ(first_difference(r.record, expected), -1);
    }
}

TEST(Zt622AdvancedRecord, OptionWordBitsLieWhereTheRecordHasThem)
{
    // Bit 46 is bit 14 of the high word at byte 684; bit 7 bit 7 of byte 680.
    zt622_settings_t s{};
    zt622_set_flag(s.bytes, 46, true);
    // The word is read as two 32-bit halves: 46 - 32 = 14 in the half four bytes further on. The
    // low half must stay zero, so a shift done in 32 bits would be caught.
    EXPECT_EQ(zt62x_u32(s.bytes, ZT622_S_FLAGS + 4), 1u << 14);
    EXPECT_EQ(zt62x_u32(s.bytes, ZT622_S_FLAGS), 0u);
    zt622_set_flag(s.bytes, ZT622_FLAG_ADV_STORED, true);
    // Read as a byte, not as a word: 0x80 in the first byte fixes that the option word lies in the
    // record with its lowest byte first.
    EXPECT_EQ(s.bytes[ZT622_S_FLAGS], 0x80);
    zt622_set_flag(s.bytes, 46, false);
    EXPECT_EQ(zt62x_u32(s.bytes, ZT622_S_FLAGS + 4), 0u);
}

// The version gates of the rows themselves, headless: which controls a record version loads.
TEST(Zt622AdvancedRecord, RowsLoadByVersion)
{
    // The cases stand on both sides of a gate, 14 and 15 or 29 and 30. A gate can also close: 1250
    // is loaded at 33 and no longer at 34. Being loaded is separate from being enabled, since a
    // disabled control can still carry its value back to the record.
    const struct {
        std::span<const zt62x_row> rows;
        int32_t version;
        unsigned control;
        bool loaded;
    } cases[] = {
        {CDialogZT622AdvRegGas::Rows(), 14, 2104, false},
        {CDialogZT622AdvRegGas::Rows(), 15, 2104, true},
        {CDialogZT622AdvRegGas::Rows(), 15, 2105, true},
        {CDialogZT622AdvRegGas::Rows(), 29, 3876, false},
        {CDialogZT622AdvRegGas::Rows(), 30, 3876, true},
        {CDialogZT622AdvRegGas::Rows(), 30, 3874, true},
        {CDialogZT622AdvRegPressure::Rows(), 33, 1250, true},
        {CDialogZT622AdvRegPressure::Rows(), 34, 1250, false},
        {CDialogZT622AdvRegPressure::Rows(), 34, 3921, true},
        {CDialogZT622AdvAlarm::Rows(), 12, 1874, true}, // shown disabled below 18, still exchanged
        {CDialogZT622AdvMode::Rows(), 12, 1187, true},
    };
    // The version in the record stays 20 throughout. The gate follows the version passed to
    // `zt62x_load`, not the one stored in the bytes.
    const zt622_settings_t record = fixture(20);
    for (const auto &c : cases) {
        // The result is keyed by control id, so a row the version excludes has no entry at all; it
        // is not reported as zero.
        const zt62x_values v = zt62x_load(c.rows, record.bytes, c.version);
        EXPECT_EQ(v.count(c.control) == 1, c.loaded) << c.version << " " << c.control;
    }
}

TEST(Zt622AdvancedRecord, TemperatureModeAndPreheaterRadiosOverTheirBits)
{
    // bits 32/33 -> index, and the index stored from a record with both set and both clear
    const struct {
        // Bit 33 counts only together with bit 32. Alone it reads as index 0, the same as both
        // clear.
        bool b32, b33;
        int index;
    } modes[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 2}};
    for (const auto &m : modes) {
        zt622_settings_t s{};
        zt622_set_flag(s.bytes, 32, m.b32);
        zt622_set_flag(s.bytes, 33, m.b33);
        EXPECT_EQ(zt622_temp_mode(s.bytes), m.index) << m.b32 << m.b33;
    }
    // The way back is unambiguous: index 1 sets bit 32 and clears 33, index 2 sets both, and bit
    // 33 alone is never written.
    const struct {
        int index;
        bool b32, b33;
    } stores[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    // Starting from an empty and from a full word shows that the setter both sets and clears its
    // two bits, which one start value could not prove.
    for (const auto &st : stores)
        for (uint64_t start : {0ull, ~0ull}) {
            zt622_settings_t s{};
            zt62x_put_u64(s.bytes, ZT622_S_FLAGS, start);
            zt622_set_temp_mode(s.bytes, st.index);
            EXPECT_EQ(zt622_flag(s.bytes, 32), st.b32) << st.index;
            EXPECT_EQ(zt622_flag(s.bytes, 33), st.b33) << st.index;
            // `3ull << 32` masks bits 32 and 33. The remaining 62 bits must come through
            // unchanged.
            EXPECT_EQ(zt62x_u64(s.bytes, ZT622_S_FLAGS) & ~(3ull << 32), start & ~(3ull << 32));
        }

    // bits 20/42 -> "wyłączona" 0, "nagrzewnica wstępna" 1, "chłodnica wstępna" 2; "wyłączona"
    // keeps bit 42
    const struct {
        // Bit 20 switches the unit on and bit 42 tells heater from cooler, so with 20 clear the
        // index is 0 whatever 42 holds.
        bool b20, b42;
        int index;
    } units[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 2}};
    for (const auto &u : units) {
        zt622_settings_t s{};
        zt622_set_flag(s.bytes, 20, u.b20);
        zt622_set_flag(s.bytes, 42, u.b42);
        EXPECT_EQ(zt622_preheater_mode(s.bytes), u.index);
        // Switching off clears bit 20 only. The choice between heater and cooler stays in bit 42,
        // so a store that cleared both would lose it.
        zt622_set_preheater_mode(s.bytes, 0);
        EXPECT_FALSE(zt622_flag(s.bytes, 20));
        EXPECT_EQ(zt622_flag(s.bytes, 42), u.b42);
        // The record is in the off state now, so setting the index again and reading it back tests
        // the setter from there and not from the original bits.
        zt622_set_preheater_mode(s.bytes, u.index);
        EXPECT_EQ(zt622_preheater_mode(s.bytes), u.index);
    }
}

// One of the states where OK alters more than bit 7. Bit 33 alone loads as mode 0, and storing
// mode 0 writes both bits clear, so bit 33 disappears although the user touched nothing. The
// fixture leaves this combination out for that reason.
TEST(Zt622AdvancedSheet, ModeBit33AloneLoadsOneStageAndIsCleared)
{
    zt622_settings_t record = fixture(28);
    zt622_set_flag(record.bytes, 32, false);
    zt622_set_flag(record.bytes, 33, true);
    run user;
    on_page(user, page_of(28, 589), [](vqxw::property_page &p) {
        EXPECT_TRUE(p.Control<QAbstractButton>(3233)->isChecked());
    });
    user.press(vqxw::IDOK);
    const sheet_result r = run_sheet(record, user);
    zt622_settings_t expected = with_bit7(record);
    zt622_set_flag(expected.bytes, 33, false);
    EXPECT_EQ(first_difference(r.record, expected), -1);
}

// What a page shows enabled (or shown) for a version and equipment, after its clicks.
TEST(Zt622AdvancedSheet, EnablingAndShowingRules)
{
    enum what { is_enabled, is_shown };
    // A case opens one page, performs its clicks in order and then looks at one control. Pairs of
    // cases sit on the two sides of a version gate (13 and 14 for 1056, 21 and 22 for 1059) or on
    // the two choices of a mode (1048 and 1051). An equipment mask of 0 leaves only the rows that
    // need no equipment.
    const struct {
        int32_t version;
        uint32_t equipment;
        unsigned page;
        std::vector<unsigned> clicks;
        unsigned control;
        what kind;
        bool expected;
    } cases[] = {
        // "Wyjścia": rows by equipment and version, range edits by mode from version 22
        {14, 0x200000, 591, {}, 1056, is_shown, true},
        {13, 0x200000, 591, {}, 1056, is_shown, false},
        {34, 0, 591, {}, 1056, is_shown, false},
        {34, 0, 591, {}, 1050, is_shown, true},
        {34, 0, 591, {}, 1185, is_shown, false},
        {34, 0, 591, {}, 1201, is_shown, false},
        {19, 0x800000, 591, {}, 1083, is_shown, false},
        {32, 0x100, 591, {}, 1187, is_shown, false},
        {33, 0x100, 591, {}, 1187, is_shown, true},
        {21, 0, 591, {1048}, 1059, is_enabled, true},
        {22, 0, 591, {1048}, 1059, is_enabled, false},
        {22, 0, 591, {1051}, 1059, is_enabled, true},
        {22, 0, 591, {1051}, 1050, is_enabled, false},
        {22, 0, 591, {1048}, 1050, is_enabled, true},
        {34, 0x100, 591, {1183}, 1187, is_enabled, false},
        {34, 0x100000, 591, {1192}, 1202, is_enabled, true},
        {34, 0x100000, 591, {1200}, 1202, is_enabled, false},
        // "Alarmy"
        {17, 0, 592, {}, 1874, is_enabled, false},
        {18, 0, 592, {}, 1874, is_enabled, true},
        {33, 0, 592, {}, 1053, is_enabled, false},
        {34, 0, 592, {}, 1058, is_enabled, true},
        // "Powietrze"
        {27, 0, 593, {1179}, 1242, is_enabled, true},
        {27, 0, 593, {1179, 1843}, 1242, is_enabled, false},
        {27, 0, 593, {1180}, 1243, is_enabled, false},
        {28, 0, 593, {}, 1179, is_shown, false},
        {28, 0, 593, {}, 1242, is_enabled, false},
        {28, 0, 593, {}, 1252, is_enabled, false},
        {26, 0, 593, {1181}, 1252, is_enabled, true},
        {25, 0, 593, {1181}, 1252, is_enabled, false},
        {28, 0, 593, {}, 2564, is_enabled, false},
        {29, 0, 593, {}, 2564, is_enabled, true},
        {5, 0, 593, {2560}, 1246, is_enabled, false},
        {7, 0, 593, {2560}, 1246, is_enabled, true},
        {7, 0, 593, {2561}, 1250, is_enabled, true},
        {3, 0, 593, {2561}, 1250, is_enabled, false},
        {5, 0, 593, {}, 1251, is_enabled, false},
        {6, 0, 593, {}, 1251, is_enabled, true},
        // "Zabezpieczenia" (the fixture's bit 9 is set)
        {19, 0, 594, {}, 1852, is_enabled, false},
        {20, 0, 594, {}, 1853, is_enabled, true},
        {20, 0, 594, {}, 1241, is_enabled, false},
        {20, 0, 594, {1850}, 1241, is_enabled, true},
        {20, 0, 594, {}, 2983, is_enabled, false},
        {20, 0, 594, {3407}, 2983, is_enabled, true},
        {19, 0, 594, {1852}, 2984, is_enabled, false},
        {20, 0, 594, {1852}, 2984, is_enabled, true},
        {20, 0, 594, {}, 1851, is_enabled, true},
        {20, 0, 594, {1851}, 1071, is_enabled, true},
        // regulation pages
        {27, 0, 589, {}, 3234, is_enabled, false},
        {27, 0, 589, {}, 2092, is_enabled, true}, // the loaded "trwały błąd" still decides
        {28, 0, 589, {2930}, 2092, is_enabled, false},
        {28, 0, 589, {3239}, 2093, is_enabled, true},
        {27, 0, 808, {}, 3853, is_enabled, false},
        {28, 0, 808, {3853}, 2091, is_enabled, false},
        {11, 0, 807, {}, 2112, is_enabled, false},
        {12, 0, 807, {}, 2112, is_enabled, true},
        {3, 0, 807, {}, 2105, is_enabled, false},
        {14, 0, 852, {}, 2105, is_enabled, false},
        {17, 0, 852, {}, 2105, is_enabled, false},
        {18, 0, 852, {}, 2105, is_enabled, true},
        {29, 0, 852, {}, 3872, is_enabled, false},
        {30, 0, 852, {3872}, 2104, is_enabled, false},
        {30, 0, 852, {3872}, 3876, is_enabled, true},
        {30, 0, 852, {3872}, 3877, is_enabled, false},
        {29, 0, 852, {}, 3876, is_enabled, false},
        {32, 0, 5461, {}, 2001, is_enabled, false},
        {33, 0, 5461, {2001}, 1250, is_enabled, true},
        {33, 0, 5461, {2001}, 1248, is_enabled, false},
        {33, 0, 5461, {2000}, 1250, is_enabled, false},
        {34, 0, 5461, {}, 1250, is_shown, false},
        {34, 0, 5461, {}, 3927, is_shown, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " page " << c.page << " control " << c.control);
        zt622_settings_t record = fixture(c.version);
        // Load the states the rules start from: everything manual, "trwały błąd", proportional.
        zt62x_put_u64(record.bytes, ZT622_S_FLAGS, 1ull << ZT622_FLAG_FREON_UNIT);
        // Zero replaces the fixture's 1, so the priority radios start from a known choice and the
        // clicks on 1179, 1180 and 1181 decide the rest.
        zt62x_put_u8(record.bytes, ZT622_S_FRESH_AIR_PRIORITY, 0);
        bool seen = false;
        run user;
        // Captures by reference are fine because the step runs inside `run_sheet`, before `c` and
        // `seen` go out of scope. The clicks go first, since the rules are applied in response to
        // them.
        on_page(user, page_of(c.version, c.page), [&](vqxw::property_page &p) {
            for (unsigned id : c.clicks)
                click(p, id);
            // A control that is left out is hidden, not removed, so it has to be found in both
            // kinds of case.
            QWidget *w = p.Control(c.control);
            ASSERT_NE(w, nullptr);
            // `isVisibleTo` asks whether the control would be seen if its page were. It answers
            // for the control's own hidden state and does not depend on the window really being on
            // the screen, as `isVisible` would.
            seen = c.kind == is_enabled ? enabled(p, c.control) : w->isVisibleTo(&p);
        });
        // Cancel suffices, as only the look of the page matters, and it avoids the order checks
        // that OK would run on the states the clicks produced.
        user.press(vqxw::IDCANCEL);
        run_sheet(record, user, {}, c.equipment);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(Zt622AdvancedSheet, HiddenOutputRowsStoreTheirValuesAsLoaded)
{
    const zt622_settings_t record = fixture(34);
    run user;
    user.press(vqxw::IDOK);
    // Equipment 0 hides the rows of outputs that are not installed. Their controls are still
    // loaded and stored, so the values have to return to the record as they were and not as blanks
    // or zeros.
    const sheet_result r = run_sheet(record, user, {}, 0);
    EXPECT_TRUE(r.run.ok);
    EXPECT_EQ(first_difference(r.record, with_bit7(record)), -1);
}

TEST(Zt622AdvancedSheet, DeviationsShareBit15)
{
    // Bit 15 of the two deviation words is a flag beside the value: 0x8064 is the flag plus 100.
    // The check box is on only if both words have it clear. If one has it, the box loads unchecked
    // and OK writes the flag to both, so 0x0064 beside 0x8032 becomes 0x8064. The values 100 and
    // 50 stay as they are.
    const struct {
        uint16_t t, rh;
        bool checked;
        int32_t t_shown;
        uint16_t t_stored, rh_stored;
    } cases[] = {
        {0x8064, 0x0032, false, 100, 0x8064, 0x8032}, // one word's bit 15: both after OK
        {0x0064, 0x8032, false, 100, 0x8064, 0x8032},
        {0x0064, 0x0032, true, 100, 0x0064, 0x0032},
        {0x8064, 0x8032, false, 100, 0x8064, 0x8032},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.t << " " << c.rh);
        zt622_settings_t record = fixture(27);
        zt62x_put_u16(record.bytes, ZT622_S_FRESH_AIR_T_DEVIATION, c.t);
        zt62x_put_u16(record.bytes, ZT622_S_FRESH_AIR_RH_DEVIATION, c.rh);
        run user;
        on_page(user, 2, [&](vqxw::property_page &p) {
            EXPECT_EQ(p.Control<QAbstractButton>(1843)->isChecked(), c.checked);
            // `GetValue` gives the raw number of the edit, here 100 for 0x8064 as well: the flag
            // must be masked off before the value is shown, or it would lie far outside the range.
            EXPECT_EQ(static_cast<CClimatePage &>(p).Edit(1242)->GetValue(), c.t_shown);
        });
        user.press(vqxw::IDOK);
        const sheet_result r = run_sheet(record, user);
        EXPECT_EQ(zt62x_u16(r.record.bytes, ZT622_S_FRESH_AIR_T_DEVIATION), c.t_stored);
        EXPECT_EQ(zt62x_u16(r.record.bytes, ZT622_S_FRESH_AIR_RH_DEVIATION), c.rh_stored);
    }
}

TEST(Zt622AdvancedSheet, AirPriorityFromVersion28IsNotThePages)
{
    zt622_settings_t record = fixture(28);
    // 2 differs from the fixture's 1 and from zero, so the comparison after OK shows that the byte
    // was kept and not replaced by a default for "nothing checked".
    zt62x_put_u8(record.bytes, ZT622_S_FRESH_AIR_PRIORITY, 2);
    run user;
    on_page(user, 2, [](vqxw::property_page &p) {
        for (unsigned id : {1179u, 1180u, 1181u})
            EXPECT_FALSE(p.Control<QAbstractButton>(id)->isChecked()) << id;
    });
    user.press(vqxw::IDOK);
    const sheet_result r = run_sheet(record, user);
    EXPECT_EQ(first_difference(r.record, with_bit7(record)), -1);
}

TEST(Zt622AdvancedSheet, PreheaterRadiosWriteBits20And42)
{
    // The start bits differ from the wanted result in every case, so the click has to do
    // something. 2563 must clear a bit 42 left from cooling, and 2564 must set both bits.
    const struct {
        unsigned click;
        bool b20_before, b42_before, b20, b42;
    } cases[] = {
        {2562, true, true, false, true},  // "wyłączona" keeps 42
        {2563, false, true, true, false},
        {2564, false, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.click);
        // Version 29, because 2564 is disabled below it and a click would have no effect.
        zt622_settings_t record = fixture(29);
        zt622_set_flag(record.bytes, 20, c.b20_before);
        zt622_set_flag(record.bytes, 42, c.b42_before);
        zt622_set_flag(record.bytes, 25, true); // behind the unit: no order check
        zt622_settings_t expected = with_bit7(record);
        zt622_set_flag(expected.bytes, 20, c.b20);
        zt622_set_flag(expected.bytes, 42, c.b42);
        run user;
        const unsigned id = c.click;
        on_page(user, 2, [id](vqxw::property_page &p) { click(p, id); });
        user.press(vqxw::IDOK);
        const sheet_result r = run_sheet(record, user);
        EXPECT_EQ(first_difference(r.record, expected), -1);
    }
}

// The order checks on leaving "Powietrze" and "Zabezpieczenia": the box, the page kept.
TEST(Zt622AdvancedSheet, OrderChecksKeepThePage)
{
    // The typed value is compared with the fixture's partner value. With preheating, 5,0 against
    // 10,0 is refused and 15,0 passes; with 2562 the check runs the other way, so 15,0 is refused
    // and 5,0 passes. On "Zabezpieczenia" 4,9 and 5,1 break the order around 5,0, while an equal
    // 5,0 passes.
    const struct {
        int32_t version;
        unsigned page;
        std::vector<unsigned> clicks;
        unsigned control;
        const char *text;
        unsigned message; // 0: passes
    } cases[] = {
        {28, 593, {2560, 2563}, 1246, "5,0", vqxw::IDS_ZT620_PREHEAT_ORDER},
        {28, 593, {2560, 2563}, 1246, "15,0", 0},
        {28, 593, {2560, 2562}, 1246, "15,0", vqxw::IDS_ZT622_PRECOOL_ORDER},
        {29, 593, {2560, 2564}, 1246, "15,0", vqxw::IDS_ZT622_PRECOOL_ORDER},
        {28, 593, {2560, 2562}, 1246, "5,0", 0},
        {5, 593, {2560, 2563}, 1246, "5,0", 0},    // no outside-temperature control
        {28, 593, {2561, 2563}, 1246, "5,0", 0},   // behind the unit
        {28, 594, {}, 1241, "4,9", vqxw::IDS_ZT620_AIR_CLOSE_ORDER},
        {28, 594, {}, 1070, "5,1", vqxw::IDS_ZT620_FAN_OFF_ORDER},
        {28, 594, {}, 1072, "2,1", vqxw::IDS_ZT620_FREON_ORDER},
        {28, 594, {}, 1070, "5,0", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " control " << c.control << " " << c.text);
        const zt622_settings_t record = fixture(c.version);
        run user;
        // The clicks come before typing: they choose which order applies and whether the edit is
        // enabled to take the text.
        on_page(user, page_of(c.version, c.page), [&](vqxw::property_page &p) {
            for (unsigned id : c.clicks)
                click(p, id);
            type(p, c.control, c.text);
        });
        user.press(vqxw::IDOK);
        // A refused OK leaves the sheet open on its page, so the script needs a further Cancel to
        // end the modal loop. Where the check passes, OK has already closed it.
        if (c.message != 0)
            user.press(vqxw::IDCANCEL);
        const sheet_result r = run_sheet(record, user);
        EXPECT_EQ(r.run.ok, c.message == 0);
        if (c.message == 0) {
            EXPECT_TRUE(r.run.boxes.empty());
            continue;
        }
        EXPECT_EQ(r.run.shown.refused, 1);
        ASSERT_EQ(r.run.boxes.size(), 1u);
        EXPECT_EQ(r.run.boxes[0].text, vqxw::load_string(c.message));
        // Not even bit 7 may be set: a refused OK followed by Cancel leaves the record as read.
        EXPECT_EQ(first_difference(r.record, record), -1);
    }
}

TEST(Zt622AdvancedSheet, ValueEditsRefuseWithTheirLimitsUnderACommaSeparator)
{
    // The separator belongs to the one shared client configuration. It is set here because the
    // limits in the messages are formatted with it, and put back at the end so that later tests
    // see the former setting.
    CClientConfig *cfg = GetClientConfig();
    const char saved = cfg->m_decSeparatorOption;
    cfg->SetDecimalSeparator(',');
    // The limits are shown with the decimals of the edit: 0,0 to 12,5 with one, 0,00 to 99,99 with
    // two, 1 to 9999 with none. 12,6 is one step above its limit, and 0 is one below its own. An
    // empty edit is a case of its own with another message, not a zero out of range.
    const struct {
        int32_t version;
        unsigned page, control;
        const char *text, *message;
    } cases[] = {
        {34, 594, 1071, "12,6",
         "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu 0,0 do 12,5"},
        {34, 589, 2100, "100", "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu 0,00 do 99,99"},
        {34, 589, 2101, "0", "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu 1 do 9999"},
        {34, 591, 1050, "", "Brak podanej wartości !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << " " << c.text);
        const zt622_settings_t record = fixture(c.version);
        run user;
        const std::string text = c.text;
        const unsigned control = c.control;
        on_page(user, page_of(c.version, c.page), [text, control](vqxw::property_page &p) { type(p, control, text.c_str()); });
        // The first OK raises the box and is refused, so Cancel is needed to close the sheet.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const sheet_result r = run_sheet(record, user);
        EXPECT_FALSE(r.run.ok);
        ASSERT_EQ(r.run.boxes.size(), 1u);
        EXPECT_EQ(r.run.boxes[0].text.toStdString(), c.message);
        EXPECT_EQ(first_difference(r.record, record), -1);
    }
    cfg->SetDecimalSeparator(saved);
}

// The defaults button: the question (No the default), then the page's values on Yes only.
TEST(Zt622AdvancedSheet, RegulationDefaults)
{
    // Page 807 asks with a different text from 589 and 808, and it exists only below version 15,
    // hence version 14 for it.
    const struct {
        int32_t version;
        unsigned page;
        unsigned question;
    } cases[] = {{20, 589, vqxw::IDS_ZT622_RESTORE_DEFAULTS},
                 {20, 808, vqxw::IDS_ZT622_RESTORE_DEFAULTS},
                 {14, 807, vqxw::IDS_ZT620_RESTORE_DEFAULTS}};
    for (const auto &c : cases) {
        for (int answer : {vqxw::IDYES, vqxw::IDNO}) {
            SCOPED_TRACE(testing::Message() << "page " << c.page << " answer " << answer);
            zt622_settings_t record = fixture(c.version);
            // Start from the other states: two-stage clear, "wyjście = 0 %", steam humidification.
            for (unsigned bit : {39u, 40u, 41u, 30u})
                zt622_set_flag(record.bytes, bit, true);
            // With bit 33 already clear in the fixture this gives temperature mode 0, so the
            // default mode 1 is a visible change.
            zt622_set_flag(record.bytes, 32, false);
            run user;
            on_page(user, page_of(c.version, c.page), [](vqxw::property_page &p) { click(p, 2234); });
            user.press(vqxw::IDOK);
            const sheet_result r = run_sheet(record, user, {answer});
            ASSERT_TRUE(r.run.ok);
            ASSERT_EQ(r.run.boxes.size(), 1u);
            EXPECT_EQ(r.run.boxes[0].text, vqxw::load_string(c.question));
            // The second button of a Yes/No box is No, so pressing Enter at once must not
            // overwrite the settings.
            EXPECT_NE(r.run.boxes[0].type & vqxw::MB_DEFBUTTON2, 0u);
            // After No the expectation stays at this point: OK still stores the page, but with the
            // values it had loaded.
            zt622_settings_t expected = with_bit7(record);
            if (answer == vqxw::IDYES) {
                std::span<const zt62x_row> rows;
                std::span<const zt622_default> defaults;
                if (c.page == 589) {
                    rows = CDialogZT622AdvRegTemp::Rows();
                    defaults = CDialogZT622AdvRegTemp::Defaults();
                    // Mode 1 means bit 32 set and bit 33 clear. The defaults reset the page's
                    // buttons as well as its edits, so bits 39 and 40 are expected clear too.
                    zt622_set_temp_mode(expected.bytes, 1);
                    zt622_set_flag(expected.bytes, 39, false);
                    zt622_set_flag(expected.bytes, 40, false);
                } else if (c.page == 808) {
                    rows = CDialogZT622AdvRegRH::Rows();
                    defaults = CDialogZT622AdvRegRH::Defaults();
                    zt622_set_flag(expected.bytes, 30, false);
                    zt622_set_flag(expected.bytes, 41, false);
                } else {
                    // For 807 only the edits are expected to change. Bit 30, which this page owns
                    // through 3131, remains set as it was above.
                    rows = CDialogZT622AdvRegOld::Rows();
                    defaults = CDialogZT622AdvRegOld::Defaults();
                }
                // The expected bytes are made by the same row table and store function as the page
                // uses, so offsets and widths need not be repeated here. A control without a
                // default gets no entry, and its field is expected to keep its loaded value.
                zt62x_values values;
                for (const zt622_default &d : defaults)
                    values[d.control] = d.value;
                zt62x_store(rows, values, expected.bytes, c.version);
            }
            EXPECT_EQ(first_difference(r.record, expected), -1);
        }
    }
    // A few of the values as the table gives them, so that the table itself is checked.
    zt62x_values temp;
    for (const zt622_default &d : CDialogZT622AdvRegTemp::Defaults())
        temp[d.control] = d.value;
    // The map counts distinct control ids, so a default listed twice would lower the number.
    EXPECT_EQ(temp.size(), 27u); // every edit but `ac_manual_setpoint`
    EXPECT_EQ(temp.count(1198), 0u);
    // 2100 has two decimals, so 700 is shown as 7,00.
    EXPECT_EQ(temp[2100], 700);
    EXPECT_EQ(temp[3235], 2700);
    EXPECT_EQ(temp[2106], 200);
}

TEST(Zt622AdvancedSheet, GasPageBelow15LeavesTheRecordAlone)
{
    // Both bits are set on purpose. On a version where the page does exchange data, bit 43 would
    // be cleared below 30; at 14 the page shows disabled controls and must not store at all, so
    // both bits survive.
    zt622_settings_t record = fixture(14);
    zt622_set_flag(record.bytes, 43, true);
    zt622_set_flag(record.bytes, 45, true);
    run user;
    on_page(user, page_of(14, 852), [](vqxw::property_page &p) {
        EXPECT_FALSE(enabled(p, 2104));
        EXPECT_FALSE(enabled(p, 3877));
    });
    user.press(vqxw::IDOK);
    const sheet_result r = run_sheet(record, user);
    EXPECT_EQ(first_difference(r.record, with_bit7(record)), -1);
}

TEST(Zt622AdvancedSheet, Co2PidBelow30ShowsTheGainAndClearsBit43)
{
    // Version 29 is the last one before the controller has the choice behind bit 43. A bit found
    // set there is not honoured: 3871 loads checked instead of 3872, and OK clears the bit.
    zt622_settings_t record = fixture(29);
    zt622_set_flag(record.bytes, 43, true);
    // Below 30 the edit 3876 is not loaded through its own row. It shows the gain taken from this
    // field instead, while the two time edits show a fixed 3600. Since none of the three is
    // stored, the final comparison allows only bits 7 and 43 to differ.
    const int32_t gain = zt62x_u16(record.bytes, ZT622_S_CO2_KP);
    run user;
    on_page(user, page_of(29, 852), [gain](vqxw::property_page &p) {
        auto &page = static_cast<CClimatePage &>(p);
        EXPECT_TRUE(page.IsChecked(3871));
        EXPECT_EQ(page.Edit(3876)->GetValue(), gain);
        EXPECT_EQ(page.Edit(3873)->GetValue(), 3600);
        EXPECT_EQ(page.Edit(3874)->GetValue(), 3600);
    });
    user.press(vqxw::IDOK);
    const sheet_result r = run_sheet(record, user);
    zt622_settings_t expected = with_bit7(record);
    zt622_set_flag(expected.bytes, 43, false);
    EXPECT_EQ(first_difference(r.record, expected), -1);
}

} // namespace
