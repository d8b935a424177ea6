// The ZT624 and ZT626 settings and set-up sheets: the value rows against the records' places
// (headless), then the sheets through a dialog script over record fixtures: the page of the
// current phase first, the records given back unchanged but for the edited fields and the
// rebuilt words (control_mode, input_enabled, analog outputs), the phase change with -1 for
// none, the ramp rule, the ZT626 checks on leaving a page, function codes no list offers kept,
// the CO2 meter codes and the enabling the pages follow.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "climate/climate_page.h"
#include "climate/zt620_dialogs.h"
#include "climate/zt624_sheets.h"
#include "climate/zt62x_sheets.h"
#include "records/zt624_layout.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt620_sheet_support.h"

namespace {

using run = vqxw::dialog_script::run;
using S4 = CDialogZT624Settings;
using S6 = CDialogZT626Settings;
using U4 = CDialogZT624Setup;
using U6 = CDialogZT626Setup;

using rows_fn = std::span<const zt62x_row> (*)(int);

// Every page's rows lie inside the record, no two rows of a sheet share a byte, a page names
// each control once, and the limits fit the field's width.
TEST(Zt624Sheets, RowsLieApartInsideTheirRecords)
{
    // Each entry names a sheet's row function, its number of pages, the size of its record and the
    // rows expected over its pages together. The count catches a row that is added or dropped,
    // which the bounds and overlap checks alone would let pass.
    const struct {
        const char *sheet;
        rows_fn rows;
        int pages;
        uint32_t size;
        size_t count;
    } sheets[] = {
        {"ZT624 settings", zt624_settings_rows, S4::PAGE_COUNT, ZT624_S_SIZE, 66},
        {"ZT626 settings", zt626_settings_rows, S6::PAGE_COUNT, ZT626_S_SIZE, 54},
        {"ZT624 set-up", zt624_setup_rows, U4::PAGE_COUNT, ZT624_U_SIZE, 8},
        {"ZT626 set-up", zt626_setup_rows, U6::PAGE_COUNT, ZT626_U_SIZE, 6},
    };
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.sheet);
        // One entry for each byte of the record: -1 while free, else the control whose row claimed
        // it. It lives across the pages, so rows on two pages that claim one byte collide. The set
        // of controls starts anew on each page, because pages may reuse an id, as 1884 and 1893
        // serve both phase pages of the ZT624.
        std::vector<int> owner(s.size, -1);
        size_t count = 0;
        for (int p = 0; p < s.pages; ++p) {
            std::set<unsigned> controls;
            for (const zt62x_row &r : s.rows(p)) {
                ++count;
                EXPECT_TRUE(controls.insert(r.control).second) << r.control;
                // This check has to be fatal: a row that ends past the record would make the loop
                // below index owner out of bounds.
                ASSERT_LE(r.offset + zt62x_type_width(r.type), s.size) << r.control;
                for (unsigned b = 0; b < zt62x_type_width(r.type); ++b) {
                    EXPECT_EQ(owner[r.offset + b], -1) << r.control << " at " << r.offset + b;
                    owner[r.offset + b] = int(r.control);
                }
                // The bound comes from the field's width: 255 for one byte, 65535 for two,
                // INT32_MAX for wider ones. A one-byte row with a limit of 300, for example, would
                // accept numbers its byte cannot hold.
                const int64_t top = zt62x_type_width(r.type) == 1 ? 255 : zt62x_type_width(r.type) == 2 ? 65535 : INT32_MAX;
                EXPECT_LE(r.min, r.max) << r.control;
                EXPECT_LE(r.max, top) << r.control;
            }
        }
        EXPECT_EQ(count, s.count);
    }
}

// A record of random bytes whose row fields hold values inside their limits (none 0, so a
// ramp is on) and whose choices are known codes.
template <size_t N> void fixture(uint8_t (&rec)[N], rows_fn rows, int pages, unsigned seed)
{
    // A fixed seed gives the same record on every run, so a failure can be repeated. The random
    // fill also reaches bytes that no row covers; a sheet that disturbs one of them is then found
    // by first_difference, which a record of zeros could hide.
    std::mt19937 gen(seed);
    for (uint8_t &b : rec)
        b = uint8_t(gen());
    for (int p = 0; p < pages; ++p)
        for (const zt62x_row &r : rows(p)) {
            // The value falls strictly between the limits where there is room: for 0 to 100 the
            // span is 100, the remainder runs 0 to 98 and the value 1 to 99. With a span of 1 the
            // divisor becomes 1, which avoids a division by zero and yields the upper limit.
            const int32_t span = r.max - r.min;
            zt62x_row_set(rec, r, r.min + 1 + int32_t(gen() % uint32_t(span > 1 ? span - 1 : 1)));
        }
}

// The choice fields are written after the random fill, which would overwrite them otherwise. A
// time of -1 means that no phase change is pending. control_mode stays random here, so a test that
// compares the whole record after OK sets that word itself.
void zt624_settings_fixture(zt624_settings_t &r, unsigned seed, uint8_t phase)
{
    fixture(r.bytes, zt624_settings_rows, S4::PAGE_COUNT, seed);
    zt62x_put_u8(r.bytes, ZT624_S_PHASE, phase);
    zt62x_put_u8(r.bytes, ZT624_S_PHASE_CHANGE, 0);
    zt62x_put_i32(r.bytes, ZT624_S_PHASE_CHANGE_TIME, -1);
    zt62x_put_u8(r.bytes, ZT624_S_PHASE_1_CTRL_SOURCE, 2);
    zt62x_put_u8(r.bytes, ZT624_S_PHASE_2_T_SOURCE, 1);
}

// Works like the ZT624 fixture, but here the phase and the ordered phase are 32-bit fields, so
// their accessors differ. Using the one-byte accessors would leave random bytes in the upper part
// of each field.
void zt626_settings_fixture(zt626_settings_t &r, unsigned seed, uint32_t phase)
{
    fixture(r.bytes, zt626_settings_rows, S6::PAGE_COUNT, seed);
    zt62x_put_u32(r.bytes, ZT626_S_PHASE, phase);
    zt62x_put_i32(r.bytes, ZT626_S_PHASE_CHANGE, 0);
    zt62x_put_i32(r.bytes, ZT626_S_PHASE_CHANGE_TIME, -1);
    // The ordered checks of the pages hold.
    zt62x_put_i16(r.bytes, ZT626_S_PHASE_1_INLET_DEV_ALLOWED, 100);
    // Each pair gets its lower value below its higher one: 100 and 200, 10 and 50, -100 and 300.
    // Random values could come out in the wrong order, and the page would then refuse to be left
    // in tests that are about something else.
    zt62x_put_i16(r.bytes, ZT626_S_PHASE_1_INLET_DEV_MAX, 200);
    zt62x_put_i16(r.bytes, ZT626_S_SAFETY_T_AIR_CLOSE, 10);
    zt62x_put_i16(r.bytes, ZT626_S_SAFETY_T_AIR_OPEN, 50);
    zt62x_put_i16(r.bytes, ZT626_S_SAFETY_T_FAN_OFF, -100);
    zt62x_put_i16(r.bytes, ZT626_S_SAFETY_T_FAN_ON, 300);
}

// The set-up fields of the pages set to codes their lists offer (the PP mode on).
template <class Record> void setup_codes(Record &r, uint32_t relay, uint32_t vout, uint32_t bus,
                                         uint32_t input, bool input_bytes, uint32_t enabled)
{
    // Eight relay words of four bytes each take the codes 1 to 8. Code 10 is therefore absent,
    // which the enabling test relies on when it expects the air inlet time to start disabled.
    for (unsigned k = 0; k < 8; ++k)
        zt62x_put_i32(r.bytes, relay + 4 * k, int32_t(k + 1));
    // The low bits hold the function, 0 to 4, and 0x80 on odd entries marks the 2-10 V range:
    // entry 1 is 0x81, entry 6 is 0x01, entry 7 is 0x82. Words in this form come back unchanged on
    // OK, while one that marks the range with 0x40 is rewritten.
    for (unsigned k = 0; k < 10; ++k)
        zt62x_put_i32(r.bytes, vout + 4 * k, int32_t((k % 5) | (k % 2 ? 0x80 : 0)));
    // Entry 0 becomes 1. It must not be 0, because that is what the sheet stores there for the MP
    // mode, and this fixture stands for the PP mode.
    for (unsigned k = 0; k < 9; ++k)
        zt62x_put_i32(r.bytes, bus + 4 * k, int32_t(k % 5 + 1));
    // The two controllers store the input functions differently: the ZT624 one byte per input with
    // codes 0 to 7 here, the ZT626 four bytes per input with codes 0 to 9. The flag therefore
    // changes both the stride and the range.
    for (unsigned i = 0; i < 15; ++i) {
        if (input_bytes)
            zt62x_put_u8(r.bytes, input + i, uint8_t(i % 8));
        else
            zt62x_put_i32(r.bytes, input + 4 * i, int32_t(i % 10));
    }
    // 0x5A5A uses bits below 15 only. The sheet clears bits 15 to 31 of this word, so a value with
    // one of them set would not come back as it was.
    zt62x_put_u32(r.bytes, enabled, 0x5A5A);
}

// The single-byte choices follow the random fill for the same reason as in the settings fixtures.
// Meter code 5 stands for meter 2 with its own calibration and converts back to 5; a random byte
// above 11 would be stored as 0 and break the whole-record comparisons.
void zt624_setup_fixture(zt624_setup_t &r, unsigned seed)
{
    fixture(r.bytes, zt624_setup_rows, U4::PAGE_COUNT, seed);
    setup_codes(r, ZT624_U_RELAY_MODE, ZT624_U_VOUT_MODE, ZT624_U_BUS_ACTUATOR_MODE, ZT624_U_INPUT_MODE, true,
                ZT624_U_INPUT_ENABLED);
    zt62x_put_u8(r.bytes, ZT624_U_O2_MODE, 2);
    zt62x_put_u8(r.bytes, ZT624_U_O2_METER, 3);
    zt62x_put_u8(r.bytes, ZT624_U_CO2_MODE, 1);
    zt62x_put_u8(r.bytes, ZT624_U_CO2_DIR, 1);
    zt62x_put_u8(r.bytes, ZT624_U_CO2_METER, 5);
}

// Meter code 9 stands for meter 4 with its own calibration and survives the conversion both ways.
// The relays, inputs and buses come from setup_codes, told here that the inputs are four-byte
// words.
void zt626_setup_fixture(zt626_setup_t &r, unsigned seed)
{
    fixture(r.bytes, zt626_setup_rows, U6::PAGE_COUNT, seed);
    setup_codes(r, ZT626_U_RELAY_MODE, ZT626_U_VOUT_MODE, ZT626_U_BUS_ACTUATOR_MODE, ZT626_U_INPUT_MODE, false,
                ZT626_U_INPUT_ENABLED);
    zt62x_put_u8(r.bytes, ZT626_U_OUTSIDE_RHT_SOURCE, 2);
    zt62x_put_u8(r.bytes, ZT626_U_CO2_MODE, 2);
    zt62x_put_u8(r.bytes, ZT626_U_CO2_DIR, 0);
    zt62x_put_u8(r.bytes, ZT626_U_CO2_METER, 9);
}

// The first byte where two records differ, -1 when alike.
template <size_t N> int first_difference(const uint8_t (&a)[N], const uint8_t (&b)[N])
{
    // The result is the offset of the byte in the record, so a failed comparison with -1 prints
    // the place to look up in the layout. Both arrays share N, so records of different sizes do
    // not compile.
    for (size_t i = 0; i < N; ++i)
        if (a[i] != b[i])
            return int(i);
    return -1;
}

// Enters a value as a user would: the scaled integer is turned into text by the field's own
// FormatValue and has to pass the field's parsing on its way to the record. A failed ASSERT leaves
// this helper only; the calling step goes on.
void type_value(CClimatePage *page, unsigned id, int32_t scaled)
{
    CZT620ValueEdit *e = page->Edit(id);
    ASSERT_NE(e, nullptr) << id;
    e->setText(QString::fromStdString(e->FormatValue(scaled)));
}

// A function that returns a value cannot use the fatal ASSERT macros, so a missing control is
// recorded with EXPECT and the null pointer goes back to the caller.
QComboBox *combo(CClimatePage *page, unsigned id)
{
    auto *c = page->Control<QComboBox>(id);
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// OK at once, each sheet opening on the page of its phase: every byte comes back but the
// rebuilt words (ZT624 control_mode 0x45 to 0x05, ZT626 0xFFFFFFE0 to 0 with all outputs
// manual; the set-ups' input_enabled without bits 15-31, an analog output word 0x45 as 0x85).
TEST(Zt624Sheets, OkGivesTheRecordsBackButTheRebuiltWords)
{
    for (uint8_t phase : {0, 1, 2}) {
        SCOPED_TRACE(phase);
        zt624_settings_t r;
        zt624_settings_fixture(r, 10 + phase, phase);
        // 0x45 has bits 0, 2 and 6 set. Bits 0 and 2 show as the second button of two radio pairs
        // checked below and are written back; bit 6 is not rebuilt, which leaves 0x05.
        zt62x_put_u32(r.bytes, ZT624_S_CONTROL_MODE, 0x45);
        zt624_settings_t expected = r;
        zt62x_put_u32(expected.bytes, ZT624_S_CONTROL_MODE, 0x05);
        S4 s;
        int shown = -1;
        ASSERT_EQ(zt620_test::run_over_record(s, r, run().look([&](vqxw::dialog &) { shown = s.GetActiveIndex(); }).press(vqxw::IDOK),
                            S4::StartPage(r)),
                  vqxw::IDOK);
        // Phases 0, 1 and 2 open pages 1, 2 and 3. The index is read inside the script, while the
        // sheet is up and before OK closes it.
        EXPECT_EQ(shown, phase + 1);
        EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);
        EXPECT_EQ(s.Page(S4::PAGE_MODE)->RadioIndex({1183, 1184}), 1);
        EXPECT_EQ(s.Page(S4::PAGE_MODE)->RadioIndex({1181, 1189}), 1);
        EXPECT_EQ(s.Page(S4::PAGE_MODE)->RadioIndex({1033, 1034}), 0);
    }
    for (uint32_t phase : {0u, 1u, 7u}) {
        SCOPED_TRACE(phase);
        zt626_settings_t r;
        zt626_settings_fixture(r, 20 + phase, phase);
        // Bits 5 to 31 are set and bits 0 to 4 are clear. The word is rebuilt from the mode page
        // and not merged with the stored one, so none of the high bits survives and 0 comes back.
        zt62x_put_u32(r.bytes, ZT626_S_CONTROL_MODE, 0xFFFFFFE0);
        zt626_settings_t expected = r;
        zt62x_put_u32(expected.bytes, ZT626_S_CONTROL_MODE, 0);
        S6 s;
        int shown = -1;
        ASSERT_EQ(zt620_test::run_over_record(s, r, run().look([&](vqxw::dialog &) { shown = s.GetActiveIndex(); }).press(vqxw::IDOK),
                            S6::StartPage(r)),
                  vqxw::IDOK);
        // The ZT626 has a page for phases 0 and 1. An unknown phase such as 7 falls back to page
        // 0, and the comparison after it proves that the unknown number itself is kept.
        EXPECT_EQ(shown, phase <= 1 ? int(phase) + 1 : 0);
        EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);
    }
    {
        zt624_setup_t r;
        zt624_setup_fixture(r, 30);
        zt62x_put_u32(r.bytes, ZT624_U_INPUT_ENABLED, 0x00105A5A); // bit 20 set
        // The second analog output: 0x45 is function 5 with the range marked by 0x40. The sheet
        // shows it as 2-10 V and writes the same meaning with 0x80, so 0x40 + 5 comes back as 0x80
        // + 5 = 0x85.
        zt62x_put_i32(r.bytes, ZT624_U_VOUT_MODE + 4, 0x45);
        zt624_setup_t expected = r;
        zt62x_put_u32(expected.bytes, ZT624_U_INPUT_ENABLED, 0x5A5A);
        zt62x_put_i32(expected.bytes, ZT624_U_VOUT_MODE + 4, 0x85);
        U4 u(nullptr, zt62x_u8(r.bytes, ZT624_U_VERSION));
        QString function;
        bool two_to_ten = false;
        ASSERT_EQ(zt620_test::run_over_record(u, r, run().look([&](vqxw::dialog &) {
                                    function = combo(u.Page(U4::PAGE_VOUT), 1249)->currentText();
                                    two_to_ten = u.Page(U4::PAGE_VOUT)->IsChecked(1251);
                                }).press(vqxw::IDOK)),
                  vqxw::IDOK);
        EXPECT_EQ(function, QString::fromUtf8("chłodnica"));
        EXPECT_TRUE(two_to_ten);
        EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);
    }
    {
        zt626_setup_t r;
        zt626_setup_fixture(r, 40);
        // Bits 15 to 31 and bit 0 are set. The sheet keeps the 15 inputs' bits, 0 to 14, so 0x0001
        // is left.
        zt62x_put_u32(r.bytes, ZT626_U_INPUT_ENABLED, 0xFFFF8001);
        zt626_setup_t expected = r;
        zt62x_put_u32(expected.bytes, ZT626_U_INPUT_ENABLED, 0x0001);
        U6 u(nullptr, zt62x_u32(r.bytes, ZT626_U_VERSION));
        ASSERT_EQ(zt620_test::run_over_record(u, r, run().press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);
    }
}

// Edits on every kind of control land in their own fields only.
TEST(Zt624Sheets, EditsLandInTheirFieldsOnly)
{
    {
        zt624_settings_t r;
        zt624_settings_fixture(r, 50, 0);
        // Starting from 0 makes the expected word exactly the one bit the click on 1047 sets, bit
        // 5 or 0x20, with no random bits to account for.
        zt62x_put_u32(r.bytes, ZT624_S_CONTROL_MODE, 0);
        zt624_settings_t expected = r;
        zt62x_put_u16(expected.bytes, ZT624_S_ALARM_O2_UP, 9999);
        zt62x_put_u16(expected.bytes, ZT624_S_PID_HEAT_KP, 1234);
        zt62x_put_u8(expected.bytes, ZT624_S_PHASE_1_CTRL_SOURCE, 3);
        zt62x_put_u32(expected.bytes, ZT624_S_CONTROL_MODE, 1u << 5);
        zt62x_put_u8(expected.bytes, ZT624_S_MAN_OUT_PREHEAT, 42);
        S4 s;
        QString shown_o2;
        run user;
        zt620_test::on_page(user, S4::PAGE_ALARM, [&](vqxw::property_page &) {
            type_value(s.Page(S4::PAGE_ALARM), 1874, 9999);
            shown_o2 = s.Page(S4::PAGE_ALARM)->Edit(1874)->text();
        });
        zt620_test::on_page(user, S4::PAGE_PID, [&](vqxw::property_page &) { type_value(s.Page(S4::PAGE_PID), 2096, 1234); });
        zt620_test::on_page(user, S4::PAGE_PHASE_1, [&](vqxw::property_page &p) { zt620_test::click(p, 1130); });
        zt620_test::on_page(user, S4::PAGE_MODE, [&](vqxw::property_page &p) {
            zt620_test::click(p, 1047);
            type_value(s.Page(S4::PAGE_MODE), 1190, 42);
        });
        ASSERT_EQ(zt620_test::run_over_record(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
        // The text read while the page was up must be the full formatted number. A field that cut
        // or rewrote the typed text would fail here even if the stored value happened to match.
        EXPECT_EQ(shown_o2.toStdString(), s.Page(S4::PAGE_ALARM)->Edit(1874)->FormatValue(9999));
        EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);
    }
    {
        // phase_1_fan_flags 0xF0 with both boxes ticked: 0xF3; the time 2093 has no field.
        zt626_settings_t r;
        zt626_settings_fixture(r, 60, 1);
        zt62x_put_u8(r.bytes, ZT626_S_PHASE_1_FAN_FLAGS, 0xF0);
        zt62x_put_u32(r.bytes, ZT626_S_CONTROL_MODE, 0);
        zt626_settings_t expected = r;
        zt62x_put_u8(expected.bytes, ZT626_S_PHASE_1_FAN_FLAGS, 0xF3);
        zt62x_put_u32(expected.bytes, ZT626_S_CONTROL_MODE, 1u << 2);
        // -400 stays below the fixture's fan-on temperature of 300, so the order check lets the
        // page go. It also proves that a negative value passes through the edit and the signed
        // 16-bit field.
        zt62x_put_i16(expected.bytes, ZT626_S_SAFETY_T_FAN_OFF, -400);
        S6 s;
        bool time_enabled = true;
        run user;
        zt620_test::on_page(user, S6::PAGE_PHASE_1, [&](vqxw::property_page &p) {
            s.Page(S6::PAGE_PHASE_1)->SetChecked(2692, true);
            s.Page(S6::PAGE_PHASE_1)->SetChecked(3077, true);
            (void)p;
        });
        zt620_test::on_page(user, S6::PAGE_MODE, [&](vqxw::property_page &p) { zt620_test::click(p, 1036); });
        zt620_test::on_page(user, S6::PAGE_SAFETY, [&](vqxw::property_page &) { type_value(s.Page(S6::PAGE_SAFETY), 3498, -400); });
        zt620_test::on_page(user, S6::PAGE_PID, [&](vqxw::property_page &p) {
            time_enabled = zt620_test::enabled(p, 2093);
            // The text goes into a disabled edit that no field backs. The expected record has no
            // change for it, so 555 turning up anywhere in the bytes fails the comparison.
            type_value(s.Page(S6::PAGE_PID), 2093, 555);
        });
        ASSERT_EQ(zt620_test::run_over_record(s, r, user.press(vqxw::IDOK), 2), vqxw::IDOK);
        EXPECT_FALSE(time_enabled);
        EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);
    }
}

// Runs the phase page over records with and without a pending change, then compares the phase, the
// time and the target. The list shows the pending target when there is one, else the current
// phase: phase 1 with target 2 shows item 2, phase 0 with nothing pending shows item 0.
TEST(Zt624Sheets, PhaseChange)
{
    const int32_t moment = 1767225600 + 3600 * 9;
    const int32_t past = 86400 * 365;
    const struct {
        const char *what;
        int32_t phase, time, target;
        bool visit;
        int tick;    // -1 untouched
        int when;    // -1 untouched
        int chosen;  // -1 untouched
        int32_t phase_after, time_after, target_after;
        const char *name;
        // -1 means that the list has no item for the phase, as with phase 9. -2 is the variable's
        // starting value, so it proves that the script never read the page.
        int list_shown;
    } cases[] = {
        {"incubation now", 0, -1, 0, true, 1, 0, 2, 2, -1, 0, "wyłączenie", 0},
        {"a pending change shown and kept", 1, moment, 2, true, -1, -1, -1, 1, moment, 2, "fermentacja", 2},
        {"a past time kept", 2, past, 0, true, -1, -1, -1, 2, past, 0, "inkubacja", 0},
        {"cleared", 1, moment, 2, true, 0, -1, -1, 1, -1, 0, "fermentacja", 2},
        {"not visited", 1, moment, 2, false, -1, -1, -1, 1, moment, 2, "", -2},
        {"unknown phase", 9, -1, 0, true, -1, -1, -1, 9, -1, 0, "?", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt624_settings_t r;
        zt624_settings_fixture(r, 70, 0);
        zt62x_put_u8(r.bytes, ZT624_S_PHASE, uint8_t(c.phase));
        zt62x_put_i32(r.bytes, ZT624_S_PHASE_CHANGE_TIME, c.time);
        zt62x_put_u8(r.bytes, ZT624_S_PHASE_CHANGE, uint8_t(c.target));
        S4 s;
        QString name;
        int list = -2;
        bool ticked = false;
        int64_t pickers = 0;
        run user;
        if (c.visit)
            user.look([&](vqxw::dialog &) {
                // The ASSERT returns from this lambda alone. The dialog script then still presses
                // OK, so a failure here does not leave the modal sheet open.
                ASSERT_TRUE(s.SetActivePage(S4::PAGE_PHASE));
                CClimatePage *p = s.Page(S4::PAGE_PHASE);
                name = p->Control<QLabel>(1319)->text();
                list = p->Control<QComboBox>(1325)->currentIndex();
                ticked = p->IsChecked(1320);
                pickers = p->Control<QDateTimeEdit>(1323)->dateTime().toSecsSinceEpoch();
                // The box is clicked, not set, so the effect depends on its state: with no pending
                // change the click orders one, with a pending change it cancels it. The tick
                // column holds the resulting state, and either value causes one click.
                if (c.tick >= 0)
                    p->Button(1320)->click();
                if (c.when >= 0)
                    p->Button(c.when == 0 ? 1321 : 1322)->click();
                if (c.chosen >= 0)
                    p->Control<QComboBox>(1325)->setCurrentIndex(c.chosen);
            });
        // The sheet opens on page 1 and not on the phase page, so the case without a visit proves
        // that a page nobody opened leaves the pending change as stored.
        ASSERT_EQ(zt620_test::run_over_record(s, r, user.press(vqxw::IDOK), 1), vqxw::IDOK);
        if (c.visit) {
            EXPECT_EQ(name, QString::fromUtf8(c.name));
            EXPECT_EQ(ticked, c.time != -1);
            // Without a pending change the pickers start at the present moment, which a fixed
            // number cannot match, so they are compared for pending changes only.
            if (c.time != -1) {
                EXPECT_EQ(pickers, c.time);
            }
        }
        EXPECT_EQ(list, c.list_shown);
        EXPECT_EQ(zt62x_u8(r.bytes, ZT624_S_PHASE), uint8_t(c.phase_after));
        EXPECT_EQ(zt62x_i32(r.bytes, ZT624_S_PHASE_CHANGE_TIME), c.time_after);
        EXPECT_EQ(zt62x_u8(r.bytes, ZT624_S_PHASE_CHANGE), uint8_t(c.target_after));
    }
    // The ZT626's: "praca" ordered at a picked moment keeps the phase.
    zt626_settings_t r;
    zt626_settings_fixture(r, 71, 0);
    S6 s;
    run user;
    user.look([&](vqxw::dialog &) {
        ASSERT_TRUE(s.SetActivePage(S6::PAGE_PHASE));
        CClimatePage *p = s.Page(S6::PAGE_PHASE);
        p->Button(1320)->click();
        p->Button(1322)->click();
        EXPECT_TRUE(p->Control<QDateTimeEdit>(1324)->isEnabled());
        p->Control<QComboBox>(1325)->setCurrentIndex(1);
        // The moment is set on 1323 alone, yet the record has to receive it whole, its nine hours
        // included. The phase must stay 0, because an ordered change only fills the target, here
        // 1, and the time.
        p->Control<QDateTimeEdit>(1323)->setDateTime(QDateTime::fromSecsSinceEpoch(moment));
    });
    ASSERT_EQ(zt620_test::run_over_record(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
    EXPECT_EQ(zt62x_u32(r.bytes, ZT626_S_PHASE), 0u);
    EXPECT_EQ(zt62x_i32(r.bytes, ZT626_S_PHASE_CHANGE), 1);
    EXPECT_EQ(zt62x_i32(r.bytes, ZT626_S_PHASE_CHANGE_TIME), moment);
}

// A ramp of 0 shows the box cleared and the end temperature the set one as soon as the page
// shows; clearing the box later takes the typed set value.
TEST(Zt624Sheets, RampFollowsTheSetTemperature)
{
    const struct {
        int page;
        uint32_t set, step, stop;
    } cases[] = {
        {S4::PAGE_PHASE_1, ZT624_S_PHASE_1_T_SET, ZT624_S_PHASE_1_T_STEP, ZT624_S_PHASE_1_T_STOP},
        {S4::PAGE_PHASE_2, ZT624_S_PHASE_2_T_SET, ZT624_S_PHASE_2_T_STEP, ZT624_S_PHASE_2_T_STOP},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        {
            zt624_settings_t r;
            zt624_settings_fixture(r, 80, 0);
            zt62x_put_i16(r.bytes, c.set, 555);
            zt62x_put_i16(r.bytes, c.step, 0);
            // 700 differs from the set value 555 on purpose. With the step at 0 the page must
            // replace it by 555 as soon as it shows, without any input from the user; equal values
            // would hide a missing copy.
            zt62x_put_i16(r.bytes, c.stop, 700);
            S4 s;
            bool ticked = true, step_enabled = true;
            run user;
            zt620_test::on_page(user, c.page, [&](vqxw::property_page &p) {
                ticked = s.Page(c.page)->IsChecked(1893);
                step_enabled = zt620_test::enabled(p, 1885);
            });
            ASSERT_EQ(zt620_test::run_over_record(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
            EXPECT_FALSE(ticked);
            EXPECT_FALSE(step_enabled);
            EXPECT_EQ(zt62x_i16(r.bytes, c.stop), 555);
            EXPECT_EQ(zt62x_i16(r.bytes, c.step), 0);
        }
        {
            zt624_settings_t r;
            zt624_settings_fixture(r, 81, 0);
            zt62x_put_i16(r.bytes, c.step, 15);
            S4 s;
            run user;
            zt620_test::on_page(user, c.page, [&](vqxw::property_page &p) {
                // The order matters: clearing the box copies the set temperature as it stands in
                // the edit, so 321 has to be typed first. The step of 15 put in above makes the
                // box start ticked, so that the click clears it.
                type_value(s.Page(c.page), 1884, 321);
                zt620_test::click(p, 1893);
            });
            ASSERT_EQ(zt620_test::run_over_record(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
            EXPECT_EQ(zt62x_i16(r.bytes, c.set), 321);
            EXPECT_EQ(zt62x_i16(r.bytes, c.step), 0);
            EXPECT_EQ(zt62x_i16(r.bytes, c.stop), 321);
        }
    }
}

// The ZT626's ordered pairs keep their page with their message; equal inlet deviations pass,
// equal protection temperatures do not.
TEST(Zt624Sheets, Zt626OrderChecksKeepThePage)
{
    // The limits are tried at the edge. Inlet deviations of 300 and 300 pass while 300 and 299
    // fail; the air pair of 50 and 50 fails; -400 and -399 pass, which a comparison of unsigned
    // values or magnitudes could get wrong.
    const struct {
        int page;
        unsigned lower, higher;
        int32_t lo, hi;
        unsigned message; // 0: passes
    } cases[] = {
        {S6::PAGE_PHASE_1, 3500, 3501, 300, 299, vqxw::IDS_ZT626_INLET_DEV_ORDER},
        {S6::PAGE_PHASE_1, 3500, 3501, 300, 300, 0},
        {S6::PAGE_SAFETY, 3496, 3497, 50, 50, vqxw::IDS_ZT626_AIR_OPEN_ORDER},
        {S6::PAGE_SAFETY, 3498, 3499, 50, 49, vqxw::IDS_ZT626_FAN_ON_ORDER},
        {S6::PAGE_SAFETY, 3498, 3499, -400, -399, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.higher);
        zt626_settings_t r;
        zt626_settings_fixture(r, 90, 0);
        S6 s;
        bool left = false;
        run user;
        user.look([&](vqxw::dialog &) {
                ASSERT_TRUE(s.SetActivePage(c.page));
                type_value(s.Page(c.page), c.lower, c.lo);
                type_value(s.Page(c.page), c.higher, c.hi);
                // SetActivePage returns false when the current page refuses to be left, which is
                // where the order is checked. The run ends with Cancel, so the one message counted
                // below comes from this attempt.
                left = s.SetActivePage(S6::PAGE_MODE);
            })
            .press(vqxw::IDCANCEL);
        // It has to exist before the sheet runs, so that it collects the messages raised during
        // the run for the checks below.
        vqxw::message_box_script boxes;
        ASSERT_EQ(zt620_test::run_over_record(s, r, user), vqxw::IDCANCEL);
        EXPECT_EQ(left, c.message == 0);
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

// Codes 2 to 9 hold a meter and its calibration: code / 2 is the meter and code % 2 the
// calibration, so 7 gives meter 3 with its own. Codes 1, 10 and 11 belong to meters with the
// default calibration alone. 0 and the unknown 12 and 255 show as meter 7, which is stored as 0,
// so unknown meter codes are not kept.
TEST(Zt624Sheets, Co2MeterCodes)
{
    const struct {
        uint8_t code;
        int meter, calibration;
        uint8_t back;
    } cases[] = {
        {0, 7, 1, 0},  {1, 0, 0, 1},  {2, 1, 0, 2},  {3, 1, 1, 3},   {4, 2, 0, 4},   {5, 2, 1, 5},
        {6, 3, 0, 6},  {7, 3, 1, 7},  {8, 4, 0, 8},  {9, 4, 1, 9},   {10, 5, 0, 10}, {11, 6, 0, 11},
        {12, 7, 1, 0}, {255, 7, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.code));
        int meter = -1, calibration = -1;
        zt62x_co2_meter_choice(c.code, &meter, &calibration);
        EXPECT_EQ(meter, c.meter);
        EXPECT_EQ(calibration, c.calibration);
        EXPECT_EQ(zt62x_co2_meter_code(meter, calibration), c.back);
    }
    // Meters of one code store the default calibration whatever the pair shows.
    EXPECT_EQ(zt62x_co2_meter_code(0, 1), 1);
    EXPECT_EQ(zt62x_co2_meter_code(5, 1), 10);
}

// Codes no list offers show no item and come back as stored; MP mode writes entry 0 as 0.
TEST(Zt624Sheets, SetupCodesWithoutAnItemAreKept)
{
    zt624_setup_t r;
    zt624_setup_fixture(r, 100);
    // Each code sits at a different index: relays 2 and 3, input 4, output 2 and bus 5. A sheet
    // that stored the empty choice of its list, or wrote to a neighbouring entry, would be seen in
    // the byte comparison.
    zt62x_put_i32(r.bytes, ZT624_U_RELAY_MODE + 4 * 2, 77);
    zt62x_put_i32(r.bytes, ZT624_U_RELAY_MODE + 4 * 3, -1);
    zt62x_put_u8(r.bytes, ZT624_U_INPUT_MODE + 4, 200);
    zt62x_put_i32(r.bytes, ZT624_U_VOUT_MODE + 8, 0x1234567F); // function 63, range bits set
    zt62x_put_i32(r.bytes, ZT624_U_BUS_ACTUATOR_MODE + 4 * 5, 99);
    zt624_setup_t expected = r;
    zt62x_put_u32(expected.bytes, ZT624_U_INPUT_ENABLED, 0x5A5A);
    zt62x_put_i32(expected.bytes, ZT624_U_BUS_ACTUATOR_MODE, 0);
    U4 u(nullptr, 3);
    int shown_relay = 0;
    bool pp_enabled = true, mp_enabled = false;
    run user;
    zt620_test::on_page(user, U4::PAGE_BMP, [&](vqxw::property_page &p) {
        // The click selects the MP mode. The fixture had 1 in bus entry 0, so the expected 0 comes
        // from this click, while the unknown 99 in entry 5 must stay.
        zt620_test::click(p, 2549);
        pp_enabled = zt620_test::enabled(p, 2548);
        mp_enabled = zt620_test::enabled(p, 2560);
    });
    user.look([&](vqxw::dialog &) { shown_relay = combo(u.Page(U4::PAGE_RELAYS), 2535)->currentIndex(); });
    ASSERT_EQ(zt620_test::run_over_record(u, r, user.press(vqxw::IDOK)), vqxw::IDOK);
    EXPECT_EQ(shown_relay, -1);
    EXPECT_FALSE(pp_enabled);
    EXPECT_TRUE(mp_enabled);
    EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);

    // The analog output word rules.
    const struct {
        // With a function chosen the word is rebuilt, as 0x01 with function 6 and 2-10 V gives
        // 0x86. With -1 the stored word stays whole while its range is unchanged, so 0x7F stays
        // 0x7F. If the range changes, the low six bits are kept with the new range and the rest is
        // dropped: 0x3F becomes 0xBF, and 0xFF00BF becomes 0x3F.
        int32_t stored;
        int function;
        bool two_to_ten;
        int32_t back;
    } words[] = {
        {0x45, 5, true, 0x85},       {0x45, 2, false, 0x02},   {0x7F, -1, true, 0x7F},
        {0x3F, -1, true, 0xBF},      {0xFF00BF, -1, false, 0x3F}, {0x01, 6, true, 0x86},
    };
    for (const auto &w : words)
        EXPECT_EQ(zt62x_vout_store(w.stored, w.function, w.two_to_ten), w.back) << std::hex << w.stored;
}

// The pages' enabling: the system mode's edits, the FUJI meter's calibration, the ZT626
// relays' air inlet time and its calibration button, which no field backs.
TEST(Zt624Sheets, SetupEnabling)
{
    {
        zt624_setup_t r;
        zt624_setup_fixture(r, 110);
        zt62x_put_u8(r.bytes, ZT624_U_CO2_METER, 3); // TELAIRE, own calibration
        zt62x_put_u8(r.bytes, ZT624_U_CO2_MODE, 2);
        U4 u(nullptr, 3);
        struct seen {
            bool system, cal_radios, button;
            int calibration;
        } before{}, fuji{}, other{};
        // Takes the state of the page at one moment, so that three points of a single run can be
        // compared after the sheet closes. The button depends on the meter and on the calibration
        // radios, hence both are recorded together.
        auto note = [&](vqxw::property_page &p, seen &s) {
            s.system = zt620_test::enabled(p, 1212);
            s.cal_radios = zt620_test::enabled(p, 2233);
            s.button = zt620_test::enabled(p, 2219);
            s.calibration = u.Page(U4::PAGE_CO2)->RadioIndex({2233, 2234});
        };
        run user;
        zt620_test::on_page(user, U4::PAGE_CO2, [&](vqxw::property_page &p) {
            note(p, before);
            zt620_test::click(p, 1371);
            note(p, fuji);
            // The FUJI choice has already forced the default calibration, and the next meter does
            // not bring the old choice back. The radios are enabled again, but the button stays
            // disabled until the user selects the meter's own calibration.
            zt620_test::click(p, 1375);
            zt620_test::click(p, 1208);
            note(p, other);
        });
        ASSERT_EQ(zt620_test::run_over_record(u, r, user.press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_TRUE(before.system && before.cal_radios && before.button);
        EXPECT_EQ(before.calibration, 1);
        EXPECT_FALSE(fuji.cal_radios || fuji.button);
        EXPECT_EQ(fuji.calibration, 0);
        EXPECT_TRUE(other.cal_radios);
        EXPECT_FALSE(other.system || other.button);
        EXPECT_EQ(other.calibration, 0);
        // "inny 0-10V" with the default kept: code 0; the local mode.
        EXPECT_EQ(zt62x_u8(r.bytes, ZT624_U_CO2_METER), 0);
        // The record held mode 2 at the start, so 1 comes from the click on 1208, the same click
        // that disables the system mode's edit.
        EXPECT_EQ(zt62x_u8(r.bytes, ZT624_U_CO2_MODE), 1);
    }
    {
        zt626_setup_t r;
        zt626_setup_fixture(r, 120);
        zt62x_put_u8(r.bytes, ZT626_U_CO2_METER, 5); // EE80, own calibration
        zt626_setup_t expected = r;
        zt62x_put_i32(expected.bytes, ZT626_U_RELAY_MODE + 8, 10);
        zt62x_put_u16(expected.bytes, ZT626_U_AIR_INLET_TIME, 4321);
        U6 u(nullptr, 0x7FFFFFFF); // no page depends on the version
        bool time_before = true, time_after = false, button = true;
        run user;
        zt620_test::on_page(user, U6::PAGE_RELAYS, [&](vqxw::property_page &p) {
            time_before = zt620_test::enabled(p, 3766);
            // Item 10 of this relay list is also code 10, the one that enables the air inlet time.
            // The choice comes before the typing, so 4321 goes into an enabled field.
            combo(u.Page(U6::PAGE_RELAYS), 2535)->setCurrentIndex(10);
            time_after = zt620_test::enabled(p, 3766);
            type_value(u.Page(U6::PAGE_RELAYS), 3766, 4321);
        });
        zt620_test::on_page(user, U6::PAGE_CO2, [&](vqxw::property_page &p) { button = zt620_test::enabled(p, 2219); });
        ASSERT_EQ(zt620_test::run_over_record(u, r, user.press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_FALSE(time_before);
        EXPECT_TRUE(time_after);
        EXPECT_FALSE(button);
        EXPECT_EQ(first_difference(r.bytes, expected.bytes), -1);
    }
}

// Through the slots the folder's registration sets: captions with the device's name, Cancel
// leaves the records as they were.
TEST(Zt624Sheets, SlotsRunTheSheets)
{
    ASSERT_TRUE(zt624_settings_sheet.available());
    zt620_test::named_device d("Komora 3");
    for (int answer : {vqxw::IDCANCEL, vqxw::IDOK}) {
        zt624_settings_t s4;
        zt624_settings_fixture(s4, 130, 1);
        zt626_settings_t s6;
        zt626_settings_fixture(s6, 131, 0);
        zt624_setup_t u4;
        zt624_setup_fixture(u4, 132);
        zt626_setup_t u6;
        zt626_setup_fixture(u6, 133);
        const zt624_settings_t s4_before = s4;
        std::vector<QString> captions;
        auto step = [&](vqxw::dialog &dlg) { captions.push_back(dlg.windowTitle()); };
        // One run for each sheet, used up in the order of the four calls below. Each notes the
        // window title before it presses the button, so the captions arrive in the same order.
        vqxw::dialog_script script{run().look(step).press(unsigned(answer)), run().look(step).press(unsigned(answer)),
                                   run().look(step).press(unsigned(answer)), run().look(step).press(unsigned(answer))};
        EXPECT_EQ(zt624_settings_sheet(d.device, s4), answer == vqxw::IDOK);
        EXPECT_EQ(zt626_settings_sheet(d.device, s6), answer == vqxw::IDOK);
        EXPECT_EQ(zt624_setup_sheet(d.device, u4, 3), answer == vqxw::IDOK);
        EXPECT_EQ(zt626_setup_sheet(d.device, u6, 3), answer == vqxw::IDOK);
        const QString name = d.device.GetDisplayName();
        ASSERT_EQ(captions.size(), 4u);
        EXPECT_EQ(captions[0], name + QStringLiteral(" - Ustawienia"));
        EXPECT_EQ(captions[1], name + QStringLiteral(" - Ustawienia"));
        EXPECT_EQ(captions[2], name + QString::fromUtf8(" - Ustawienia sprzętowe"));
        EXPECT_EQ(captions[3], name + QString::fromUtf8(" - Ustawienia sprzętowe"));
        // The comparison is made for Cancel alone. After OK the ZT624 settings may differ rightly,
        // because the fixture leaves control_mode random and the sheet rebuilds that word.
        if (answer == vqxw::IDCANCEL) {
            EXPECT_EQ(first_difference(s4.bytes, s4_before.bytes), -1);
        }
    }
}

} // namespace

namespace {

// The phase change rules without the page: -1 is none, and a confirmed moment always fits the
// controllers' signed 32-bit time.
TEST(Zt624Sheets, PhaseChangeRules)
{
    // A fixed present moment is handed to Open, so the picker's starting value can be checked
    // exactly, which the test through the page cannot do.
    const int64_t now = 1700000000;
    const struct {
        const char *what;
        int32_t phase, change, time;
        bool requested;
        int when, chosen;
        int64_t picked; // 0: as the page opened
        int32_t phase_after, change_after, time_after;
    } cases[] = {
        {"none: the present moment, the phase listed", 1, 0, -1, false, 0, -1, 0, 1, 0, -1},
        {"now", 0, 0, -1, true, 0, 2, 0, 2, 0, -1},
        {"now, no list item", 4, 1, 5, true, 0, -1, 0, 4, 0, -1},
        {"later", 0, 0, -1, true, 1, 1, 1000, 0, 1, 1000},
        {"later, past the last second", 0, 0, -1, true, 1, 1, int64_t(1) << 40, 0, 1, INT32_MAX},
        {"later, before 1970", 0, 0, -1, true, 1, 1, -5, 0, 1, 0},
        {"cleared", 2, 1, 99, false, 1, 1, 0, 2, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt62x_phase_change p;
        p.phase = c.phase;
        p.change = c.change;
        p.change_time = c.time;
        p.Open(now);
        EXPECT_EQ(p.requested, c.time != -1);
        // Open prepares the page's state from the record: a pending change supplies the moment and
        // the target, otherwise they start at the present moment and the current phase. The fields
        // set after this play the user's part before Confirm.
        EXPECT_EQ(p.picked, c.time != -1 ? c.time : now);
        EXPECT_EQ(p.chosen, c.time != -1 ? c.change : c.phase);
        EXPECT_EQ(p.PickersEnabled(), c.time != -1);
        p.requested = c.requested;
        p.when = c.when;
        p.chosen = c.chosen;
        if (c.picked != 0)
            p.picked = c.picked;
        // Confirm turns the choices back into record fields. "Now" moves the phase at once and
        // clears the order; "later" keeps the phase and limits the moment to 0 and INT32_MAX, so
        // 2^40 becomes INT32_MAX. -5 becomes 0 and not -1, which would read as no change at all.
        p.Confirm();
        EXPECT_EQ(p.phase, c.phase_after);
        EXPECT_EQ(p.change, c.change_after);
        EXPECT_EQ(p.change_time, c.time_after);
    }
}

} // namespace

namespace {

// "Procedura kalibracyjna" of the ZT624: the dialog starts from co2_cal_a and co2_cal_b, its OK
// writes the new coefficients there, its Cancel keeps them.
TEST(Zt624Sheets, Zt624CalibrationReachesItsCoefficients)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        zt624_setup_t r;
        zt624_setup_fixture(r, 140);
        // The calibration button is enabled only with the meter's own calibration. With a default
        // one the click below could not open the second dialog.
        zt62x_put_u8(r.bytes, ZT624_U_CO2_METER, 3); // own calibration
        zt62x_put_i16(r.bytes, ZT624_U_CO2_CAL_A, 2000);
        zt62x_put_i16(r.bytes, ZT624_U_CO2_CAL_B, -150);
        zt620_test::raw_co2_input input;
        input.values = {400, 5000};
        U4 u(nullptr, 3);
        // The sheet gets the address of input and reads through it while it runs, so input has to
        // outlive the dialog. The counter in it shows that the calibration took two readings.
        u.SetCO2Reader(zt620_test::raw_co2_input::read, &input);
        QString slope;
        run sheet_user;
        zt620_test::on_page(sheet_user, U4::PAGE_CO2, [](vqxw::property_page &p) { zt620_test::click(p, 2219); });
        sheet_user.press(vqxw::IDOK);
        run cal_user = zt620_test::co2_calibration_user(accept, &slope);
        u.Fill(r);
        // The first run drives the sheet and the second the calibration dialog, which opens from
        // inside the sheet's click on 2219. The sheet itself ends with OK in both rounds, so a
        // difference in the record comes from the calibration's answer alone.
        vqxw::dialog_script script{sheet_user, cal_user};
        vqxw::message_box_script boxes;
        ASSERT_EQ(u.DoModal(), vqxw::IDOK);
        // The record changes here and not while the dialogs run. After an accepted calibration the
        // coefficients go from 2000 and -150 to 1000 and 0; after a cancelled one the sheet stores
        // the old pair again.
        u.Store(r);
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(slope, QStringLiteral("2000|-150"));
        EXPECT_EQ(input.reads, 2);
        EXPECT_EQ(zt62x_i16(r.bytes, ZT624_U_CO2_CAL_A), accept ? 1000 : 2000);
        EXPECT_EQ(zt62x_i16(r.bytes, ZT624_U_CO2_CAL_B), accept ? 0 : -150);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

} // namespace
