// The ZT620 advanced settings sheet through a dialog script, run by the slot's function: the pages
// by record version, OK without edits (only bit 7 of `control_mode` changes, also after every
// page was shown), each kind of edit reaching its place in the engine's record and nothing
// else, the operating-mode bits with the version-1 air page deciding bit 21, the enabling
// rules of the mode, range and air pages, the deviations' bit 15, the air pages' order checks,
// the regulation defaults, the value edits' refusals and Cancel.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt620_advanced_old_pages.h"
#include "climate/zt620_advanced_sheet.h"
#include "records/zt620a_record.h"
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

// A record whose every value the pages accept: the regulation items 1, 2, 3 ... (so the gains
// and times are not 0), the bits of `control_mode` mixed with bit 7 clear.
zt620a_settings_t base_record(uint8_t version)
{
    // Value-initialising zeroes every member that is not set below, and tests lean on those zeros:
    // blk2_m 0 is the inlet mode of radio 1179, blk2_n without bit 15 opens the air page with its
    // "only within" box ticked, and blk2_j[1], [5], [6] and [8] at 0 are the lower ends of the
    // order checks.
    zt620a_settings_t s{};
    s.layout = version;
    s.mark1 = s.mark3 = 0x55;
    s.mark2 = s.mark4 = 0xAA;
    s.hw_f = 0x00A1B243; // bits 0, 1, 6, 9, 12, 13, 15, 16, 20, 21, 23
    for (int k = 0; k < ZT620A_PHASE_ITEMS; k++)
        s.phase[k] = static_cast<uint16_t>(k + 1);
    // The loops give neighbouring items different values, here 10 to 23 and below 40 to 47, so a
    // value written to the wrong index shows up as a difference.
    for (int k = 0; k < 14; k++)
        s.blk2_a[k] = static_cast<uint8_t>(10 + k);
    for (int k = 0; k < 8; k++)
        s.blk2_c[k] = static_cast<uint8_t>(40 + k);
    s.blk2_j[2] = 30; // pre-heater off at 3,0 °C, on at 0
    s.blk2_j[7] = 60; // air inlet opens at 6,0 °C, closes at 0, ventilation off at 0
    s.blk2_g[0] = 500;
    s.blk2_e[2] = 120; // a duty-cycle period no page shows
    return s;
}

// Encodes a record so that two of them can be compared byte by byte. The version handed to the
// serializer is the same constant for every record, whatever its `layout`, so an expected copy and
// the edited record are always laid out alike. The tests take -1 from first_difference as "no
// difference".
std::vector<uint8_t> sent(const zt620a_settings_t &s)
{
    return zt620_test::encoded(vqxs_zt620a_settings_serialize, s, VQXS_ZT620A_RECORD_VERSION);
}

// The sheet run by the function its slot is set to, with the script's single run.
using zt620_test::sheet_run;
// The sheet works on the caller's record in place, so a test copies or encodes it first if it
// needs the state before. `answers` holds the replies to message boxes that ask something, such as
// IDYES for the regulation defaults; tests that expect no question leave it empty. The result
// tells whether the sheet ended with OK, which boxes came up and how often a press was refused.
sheet_run run_sheet(zt620a_settings_t &record, run user, std::initializer_list<int> answers = {})
{
    return zt620_test::run_sheet_for(
        "Komora 1", user, [&](CDeviceGeneric &device) { return Zt620RunAdvancedSheet(device, record); },
        answers);
}

// Runs each version twice through an OK without edits. The pages must come in the listed order,
// and the record must come back with nothing changed but bit 7.
TEST(Zt620AdvancedSheet, PagesByVersionAndOkChangesOnlyBit7)
{
    // The position in these lists is the page index the other tests hand to on_page. Index 3 is
    // page 124 here and page 462 for version 1; index 4 is 109 here and 122 for version 1. A page
    // added or moved therefore shifts the indexes in the tables below too.
    const std::vector<unsigned> current = {114, 189, 108, 124, 109};
    const std::vector<unsigned> old = {114, 189, 108, 462, 122, 123, 464};
    const struct {
        uint8_t version;
        const std::vector<unsigned> &pages;
    } cases[] = {{1, old}, {2, current}, {6, current}, {8, current}};
    for (const auto &c : cases) {
        // Without the visit the pages are not walked through before OK; with it every page is
        // shown first. Both ways must give the same bytes, so showing a value in its edit and
        // reading it back may not round or clip it.
        for (bool visit : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " visit " << visit);
            zt620a_settings_t record = base_record(c.version);
            zt620a_settings_t expected = record;
            // OK sets bit 7 of hw_f even when nothing was edited: 0x00A1B243 becomes 0x00A1B2C3.
            // The base record keeps the bit clear so that this can be seen.
            expected.hw_f |= 1u << 7;
            std::vector<unsigned> pages;
            QString caption;
            run user;
            zt620_test::note_pages(user, visit, &caption, &pages);
            user.press(vqxw::IDOK);
            const sheet_run r = run_sheet(record, user);
            EXPECT_TRUE(r.ok);
            EXPECT_TRUE(r.boxes.empty());
            EXPECT_EQ(caption, QStringLiteral("Komora 1 - Ustawienia zaawansowane"));
            EXPECT_EQ(pages, c.pages);
            EXPECT_EQ(zt620_test::first_difference(sent(record), sent(expected)), -1);
        }
    }
}

// One edit per row in an otherwise untouched record. Comparing the whole encoded record, not just
// the field, is what proves that no other field moved.
TEST(Zt620AdvancedSheet, EachEditReachesItsFieldAndNothingElse)
{
    using change = std::function<void(zt620a_settings_t &)>;
    // The rows cover the scales of the edits. "2,5" as a temperature is stored in tenths as 25,
    // "12,34" as a gain in hundredths as 1234, and "1805" in control 2093 in tens as 180, the last
    // digit being dropped. Negative values are 16-bit two's complement: "-2,5" is -25, stored as
    // 0xFFE7, and "-5,5" is -55, stored as 0xFFC9.
    const struct {
        uint8_t version;
        int page;
        // Control ids are unique only within a page: 1192 is blk2_d on page 0 but gen_d on page 2.
        // A row needs the right page as well as the right id.
        unsigned control;
        const char *text;
        change expect;
    } cases[] = {
        {8, 0, 1050, "55", [](zt620a_settings_t &s) { s.blk2_c[1] = 55; }},           // man_out_drier
        {8, 0, 1192, "33", [](zt620a_settings_t &s) { s.blk2_d = 33; }},              // man_out_precooler
        {8, 1, 1073, "12", [](zt620a_settings_t &s) { s.blk2_b[2] = 12; }},           // precooler_min
        {8, 1, 1066, "99", [](zt620a_settings_t &s) { s.blk2_a[11] = 99; }},          // fan_max
        {8, 2, 1054, "2,5", [](zt620a_settings_t &s) { s.blk2_f[2] = 25; }},          // alarm_t_air_up
        {8, 2, 1190, "250", [](zt620a_settings_t &s) { s.blk2_g[1] = 250; }},         // alarm_co2_down
        {8, 2, 1192, "200", [](zt620a_settings_t &s) { s.gen_d = 200; }},             // alarm_min_duration
        {8, 3, 1071, "11,5", [](zt620a_settings_t &s) { s.blk2_j[4] = 115; }},        // freon_t_off_start
        {8, 3, 1248, "-2,5", [](zt620a_settings_t &s) { s.blk2_j[6] = 0xFFE7; s.blk2_j[8] = 0xFFE7; }},
        {8, 3, 1245, "3600", [](zt620a_settings_t &s) { s.blk2_l = 3600; }},          // heater_off_delay
        {8, 4, 2093, "1805", [](zt620a_settings_t &s) { s.phase[0] = 180; }},         // pid_thr_time
        {8, 4, 2096, "12,34", [](zt620a_settings_t &s) { s.phase[13] = 1234; }},      // pid_t_kp_up
        {8, 4, 2087, "25", [](zt620a_settings_t &s) { s.phase[6] = 250; }},           // pid_rh_thr_down
        {8, 4, 2104, "2,5", [](zt620a_settings_t &s) { s.phase[23] = 250; }},         // pid_co2_kp
        {1, 3, 1241, "-5,5", [](zt620a_settings_t &s) { s.blk2_j[6] = 0xFFC9; }},     // ac_t_min_close
        {1, 3, 1243, "12,5", [](zt620a_settings_t &s) { s.blk2_n[0] = 125; }},        // air_rh_delta
        {1, 4, 1079, "321", [](zt620a_settings_t &s) { s.phase[4] = 321; }},          // v1_pid_rh_p_up
        {1, 4, 1076, "7,5", [](zt620a_settings_t &s) { s.phase[2] = 75; }},           // v1_pid_rh_thr_last
        {1, 5, 1231, "900", [](zt620a_settings_t &s) { s.phase[15] = 900; }},         // v1_pid_t_thr_time
        {1, 5, 1229, "3600", [](zt620a_settings_t &s) { s.phase[23] = 3600; }},       // v1_pid_t_td_down
        {1, 6, 1234, "77", [](zt620a_settings_t &s) { s.phase[24] = 77; }},           // v1_pid_co2_p
        {1, 6, 1238, "1500", [](zt620a_settings_t &s) { s.blk2_j[0] = 1500; }},       // co2_delta
        {1, 6, 1239, "60", [](zt620a_settings_t &s) { s.blk2_i[1] = 60; }},           // co2_tx
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " control " << c.control);
        zt620a_settings_t record = base_record(c.version);
        zt620a_settings_t expected = record;
        expected.hw_f |= 1u << 7;
        // The row's change goes on top of the copy that already has bit 7, so `expected` differs
        // from the start record in that bit and in the row's own field or fields.
        c.expect(expected);
        run user;
        // The base record stops the fans at 0,0 °C. Closing the inlet at -2,5 alone would leave
        // the fan limit above the closing one, which the page refuses at OK; that is why the 1248
        // row types 1070 as well and expects both blk2_j[6] and blk2_j[8] to change.
        on_page(user, c.page, [&](vqxw::property_page &p) {
            // The second air change closes the inlet and stops the fans at the same -2,5 °C.
            if (c.control == 1248)
                type(p, 1070, "-2,5");
            type(p, c.control, c.text);
        });
        user.press(vqxw::IDOK);
        const sheet_run r = run_sheet(record, user);
        EXPECT_TRUE(r.ok);
        // The text of the first box goes into the failure message, guarded against an empty list,
        // so a refused value can be told from the log.
        EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes.front().text.toStdString());
        EXPECT_EQ(zt620_test::first_difference(sent(record), sent(expected)), -1);
    }
}

// A version-2 record's regulation block is of its own layout: the page shows it read-only as the
// current layout reads it and gives it back as read, items that do not fit the current layout's
// bytes and ranges included (typing into the page changes nothing).
TEST(Zt620AdvancedSheet, Version2RegulationBlockPassesThrough)
{
    zt620a_settings_t record = base_record(2);
    // The items run 1000, 1700, 2400 and so on. Even the first one, 0x3E8, needs more than the low
    // byte that the current layout reads for the threshold time, so any rewriting from the
    // displayed text would lose bits.
    for (int k = 0; k < ZT620A_PHASE_ITEMS; k++)
        record.phase[k] = static_cast<uint16_t>(1000 + 700 * k);
    zt620a_settings_t expected = record;
    expected.hw_f |= 1u << 7;
    run user;
    on_page(user, 4, [&record](vqxw::property_page &p) {
        EXPECT_FALSE(enabled(p, CDialogZT620SettingsReg::IDC_DEFAULTS));
        auto *thr = p.Control<QLineEdit>(CDialogZT620SettingsReg::IDC_THR_TIME);
        EXPECT_TRUE(thr->isReadOnly());
        // The edit shows only the low byte in tens: 1000 is 0x3E8, its low byte 0xE8 is 232, and
        // the text is "2320". The stored item must still be 1000 after OK.
        EXPECT_EQ(thr->text(), QString::number((record.phase[0] & 0xFF) * 10));
        for (CZT620ValueEdit *e : p.findChildren<CZT620ValueEdit *>()) {
            // Every value edit of the page is checked, not just the one above: each has to show
            // some text although the block is in another layout, and each has to be read-only.
            EXPECT_TRUE(e->isReadOnly());
            EXPECT_FALSE(e->text().isEmpty());
        }
        // Even a value the current layout refuses does not reach the record.
        type(p, 2096, "99999");
    });
    // Leaving the page must succeed although an edit now holds 99999, which shows that this page
    // does not check its texts for a version-2 record.
    user.look([](vqxw::dialog &d) { EXPECT_TRUE(dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(0)); });
    user.press(vqxw::IDOK);
    const sheet_run r = run_sheet(record, user);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_EQ(zt620_test::first_difference(sent(record), sent(expected)), -1);
    // The byte comparison reports only the first difference; this loop names each regulation item
    // that changed.
    for (int k = 0; k < ZT620A_PHASE_ITEMS; k++)
        EXPECT_EQ(record.phase[k], expected.phase[k]) << k;
}

// In hw_f a set bit means that the row works automatically and a clear bit that it is manual. The
// clicks are made on the mode page, and the resulting word is compared as a whole, so a bit
// changed by mistake fails as well.
TEST(Zt620AdvancedSheet, ModeBitsAndTheVersion1PreheaterBox)
{
    const uint32_t humidifier = 1u << 0, heater = 1u << 2, preheater = 1u << 21, precooler = 1u << 11;
    const struct {
        uint8_t version;
        std::vector<unsigned> mode_clicks; // on "Tryb pracy"
        int untick_preheater;              // version 1: the air page's box unticked
        // Bits the row expects set and cleared, relative to the base record. In the first row 1046
        // makes humidification manual, 1034 makes heating automatic and 1191 the precooler:
        // 0x00A1B243 gains bits 2, 7 and 11 and loses bit 0, giving 0x00A1BAC6.
        uint32_t set, cleared;
    } cases[] = {
        {8, {1046, 1034, 1191}, 0, heater | precooler, humidifier},
        {8, {1181}, 0, 0, preheater},
        {1, {1181}, 0, preheater, 0},      // the air page's box, ticked as read, decides
        {1, {1189}, 1, 0, preheater},      // unticked clears the bit though the row is automatic
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version));
        zt620a_settings_t record = base_record(c.version);
        const uint32_t before = record.hw_f;
        run user;
        on_page(user, 0, [&](vqxw::property_page &p) {
            for (unsigned id : c.mode_clicks)
                click(p, id);
        });
        // Only the last row opens the air page. In the row before it the box is never touched or
        // shown, and still bit 21 has to stay set against the manual choice on the mode page.
        if (c.untick_preheater != 0)
            on_page(user, 3, [](vqxw::property_page &p) { click(p, CDialogZT620SettingsAirOld::IDC_PREHEATER); });
        user.press(vqxw::IDOK);
        EXPECT_TRUE(run_sheet(record, user).ok);
        // The cleared bits are masked off last. For version 8 with 1181 the word goes from
        // 0x00A1B243 to 0x00A1B2C3 by bit 7 and then to 0x0081B2C3 without bit 21.
        EXPECT_EQ(record.hw_f, ((before | c.set | (1u << 7)) & ~c.cleared));
    }
}

TEST(Zt620AdvancedSheet, EnablingOfTheModeAndRangeRowsByVersionAndClicks)
{
    // The rows sit on both sides of each limit: the preheater's range is editable from version 6
    // on, the precooler's row and range from version 8 on.
    const struct {
        uint8_t version;
        bool precooler, preheat_range;
    } cases[] = {{5, false, false}, {6, false, true}, {7, false, true}, {8, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.version));
        zt620a_settings_t record = base_record(c.version);
        const std::vector<uint8_t> before = sent(record);
        run user;
        on_page(user, 0, [&](vqxw::property_page &p) {
            EXPECT_EQ(enabled(p, 1358), c.precooler);
            EXPECT_EQ(enabled(p, 1187), c.precooler);
            EXPECT_EQ(enabled(p, 1191), c.precooler);
            EXPECT_EQ(enabled(p, 1192), c.precooler); // its row reads manual (bit 11 clear)
            EXPECT_FALSE(enabled(p, 1049));           // humidification automatic (bit 0)
            EXPECT_TRUE(enabled(p, 1052));            // heating manual (bit 2 clear)
            // 1046 selects manual and 1047 automatic humidification. The level edit has to follow
            // within the same step, so the enabling is done at the click and not when the page is
            // next shown.
            click(p, 1046);
            EXPECT_TRUE(enabled(p, 1049));
            click(p, 1047);
            EXPECT_FALSE(enabled(p, 1049));
        });
        on_page(user, 1, [&](vqxw::property_page &p) {
            EXPECT_EQ(enabled(p, 2397), c.preheat_range);
            EXPECT_EQ(enabled(p, 1071), c.preheat_range);
            EXPECT_EQ(enabled(p, 1072), c.preheat_range);
            EXPECT_EQ(enabled(p, 2396), c.precooler);
            EXPECT_EQ(enabled(p, 1074), c.precooler);
            EXPECT_TRUE(enabled(p, 1057));
        });
        // The radios were clicked but the sheet is cancelled, so the record must stay byte for
        // byte as it was, without bit 7 too.
        user.press(vqxw::IDCANCEL);
        const sheet_run r = run_sheet(record, user);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.shown.unanswered);
        EXPECT_EQ(zt620_test::first_difference(sent(record), before), -1);
    }
}

TEST(Zt620AdvancedSheet, AirPageRulesByFittedEquipmentAndClicks)
{
    // These bits tell which equipment is fitted. They are not the bits of the mode test: there 11
    // and 21 are the automatic operation of the precooler and the preheater, here 10 and 20 are
    // their presence.
    const uint32_t freon = 1u << 9, precooler = 1u << 10, preheater = 1u << 20;
    const struct {
        uint8_t version;
        uint32_t fitted;
        // Freon cooling counts with bit 9 from version 7 on. The forcing box 1849 is locked only
        // when freon cooling is in use without a precooler; adding bit 10 frees it again. The
        // preheater's two temperatures follow bit 20.
        bool freon_used, force_usable, preheat_edits;
    } cases[] = {
        {7, 0, false, true, false},
        {6, freon, false, true, false}, // bit 9 counts from version 7 on
        {7, freon, true, false, false},
        {7, freon | precooler, true, true, false},
        {8, preheater, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " fitted " << c.fitted);
        zt620a_settings_t record = base_record(c.version);
        // The three fitted bits are cleared first because the base record already has bit 9 set.
        // Bits 22 and 12 then tick 1849 and 1851, so that the edits beside them depend on the
        // fitted equipment alone. For version 7 with freon the word is 0x00E1B243.
        record.hw_f = (record.hw_f & ~(freon | precooler | preheater)) | c.fitted | (1u << 22) | (1u << 12);
        run user;
        on_page(user, 3, [&](vqxw::property_page &p) {
            EXPECT_EQ(enabled(p, 1851), c.freon_used);
            EXPECT_EQ(enabled(p, 1071), c.freon_used); // 1851 ticked (bit 12)
            EXPECT_EQ(enabled(p, 1849), c.force_usable);
            EXPECT_EQ(enabled(p, 1069), c.force_usable); // 1849 ticked (bit 22)
            EXPECT_EQ(enabled(p, 1246), c.preheat_edits);
            EXPECT_EQ(enabled(p, 1247), c.preheat_edits);
            EXPECT_TRUE(enabled(p, 1241)); // 1850 ticked (bit 23)
            // 1850 opens ticked, so this click unticks it; the closing temperature and the fan
            // limit are disabled together.
            click(p, 1850);
            EXPECT_FALSE(enabled(p, 1241));
            EXPECT_FALSE(enabled(p, 1070));
            // The deviations: the box decides at opening, then each click its own rule.
            EXPECT_TRUE(enabled(p, 1242));
            click(p, 1180);
            EXPECT_FALSE(enabled(p, 1242));
            // The box opened ticked since both blk2_n values are 0, so this click unticks it, and
            // that disables the humidity deviation.
            click(p, CDialogZT620SettingsAir::IDC_ONLY_WITHIN);
            EXPECT_FALSE(enabled(p, 1243));
            // The radio enables 1243 again although the box is still unticked: the last click
            // decides, not the combined state of box and radios. The order of these clicks is
            // therefore part of the test.
            click(p, 1179);
            EXPECT_TRUE(enabled(p, 1243));
        });
        user.press(vqxw::IDCANCEL);
        EXPECT_FALSE(run_sheet(record, user).ok);
    }
}

// Both deviations carry the box's state in bit 15, and a clear bit means ticked. The low 15 bits
// hold the value in tenths, so 0x8000 | 25 is 2,5 with the box unticked.
TEST(Zt620AdvancedSheet, DeviationsKeepTheOptionInBit15)
{
    const struct {
        // In the first row only the temperature has the bit. One such field is enough to show the
        // box unticked, and OK without a click then sets the bit in the humidity too: 40 becomes
        // 0x8028. The other rows click the box, and both fields change together.
        uint16_t t_in, rh_in;
        bool ticked_shown;
        bool click_box;
        uint16_t t_out, rh_out;
    } cases[] = {
        {0x8000 | 25, 40, false, false, 0x8000 | 25, 0x8000 | 40}, // one field's bit: unticked, both set
        {25, 40, true, true, 0x8000 | 25, 0x8000 | 40},
        {0x8000 | 25, 0x8000 | 40, false, true, 25, 40},
    };
    for (const auto &c : cases) {
        zt620a_settings_t record = base_record(8);
        record.blk2_n[1] = c.t_in;
        record.blk2_n[0] = c.rh_in;
        // Starts as the opposite of what the row expects, so the check after the run fails if the
        // step on the page was never carried out.
        bool ticked = !c.ticked_shown;
        QString t_shown;
        run user;
        on_page(user, 3, [&](vqxw::property_page &p) {
            ticked = p.Control<QAbstractButton>(CDialogZT620SettingsAir::IDC_ONLY_WITHIN)->isChecked();
            t_shown = p.Control<QLineEdit>(1242)->text();
            if (c.click_box)
                click(p, CDialogZT620SettingsAir::IDC_ONLY_WITHIN);
        });
        user.press(vqxw::IDOK);
        EXPECT_TRUE(run_sheet(record, user).ok);
        EXPECT_EQ(ticked, c.ticked_shown);
        // Bit 15 must not reach the display: 0x8019 is shown as 2,5. The separator is asked for at
        // run time since the shown text follows it.
        EXPECT_EQ(t_shown, QStringLiteral("2") + QLatin1Char(FormatDecimalSeparator()) + QStringLiteral("5"));
        EXPECT_EQ(record.blk2_n[1], c.t_out);
        EXPECT_EQ(record.blk2_n[0], c.rh_out);
    }
}

// Each row breaks one order between two temperatures. OK must then be refused, the air page stay
// active and the record stay untouched, even after the Cancel that follows.
TEST(Zt620AdvancedSheet, AirPagesOrderChecksKeepThePage)
{
    const struct {
        uint8_t version;
        // The limits not typed come from base_record. Closing at 6,1 lies above opening at 6,0,
        // stopping the fans at 0,1 above closing at 0, and in version 1 switching the preheater on
        // at 3,1 above switching it off at 3,0. The first row types both ends, 5 against 4,9.
        // Equal values pass, as the -2,5 °C row of the edit test shows.
        std::vector<std::pair<unsigned, const char *>> typed;
        unsigned message;
    } cases[] = {
        {8, {{1247, "5"}, {1246, "4,9"}}, vqxw::IDS_ZT620_PREHEAT_ORDER},
        {8, {{1248, "6,1"}}, vqxw::IDS_ZT620_AIR_CLOSE_ORDER},
        {8, {{1070, "0,1"}}, vqxw::IDS_ZT620_FAN_OFF_ORDER},
        {8, {{1072, "0,1"}}, vqxw::IDS_ZT620_FREON_ORDER}, // disabled (no freon cooling), checked all the same
        {1, {{1247, "3,1"}}, vqxw::IDS_ZT620_V1_PREHEAT_ORDER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        zt620a_settings_t record = base_record(c.version);
        const std::vector<uint8_t> before = sent(record);
        // No page has the index -1, so the later check also fails if the step after the refused OK
        // did not run.
        int active_after = -1;
        run user;
        on_page(user, 3, [&](vqxw::property_page &p) {
            for (const auto &[id, text] : c.typed)
                type(p, id, text);
        });
        user.press(vqxw::IDOK);
        user.look([&](vqxw::dialog &d) {
            auto &sheet = dynamic_cast<vqxw::property_sheet &>(d);
            active_after = sheet.GetActiveIndex();
            EXPECT_FALSE(sheet.SetActivePage(0)); // leaving is refused as well
        });
        // The wrong values are still in the edits; Cancel has to close the sheet without checking
        // them.
        user.press(vqxw::IDCANCEL);
        const sheet_run r = run_sheet(record, user);
        EXPECT_FALSE(r.ok);
        // Counts the refused press of OK only. The refused change of page was asked for directly
        // on the sheet and shows up as the second box instead.
        EXPECT_EQ(r.shown.refused, 1);
        EXPECT_EQ(active_after, 3);
        ASSERT_EQ(r.boxes.size(), 2u);
        EXPECT_EQ(r.boxes[0].text, vqxw::load_string(c.message));
        // The mask 0xF0 keeps the icon bits of the message box type and drops the buttons and the
        // default button.
        EXPECT_EQ(r.boxes[0].type & 0xF0u, vqxw::MB_ICONERROR);
        EXPECT_EQ(zt620_test::first_difference(sent(record), before), -1);
    }
}

// Pressing the defaults button asks first. The values reach the record only if the answer is Yes
// and the sheet is then closed with OK; Yes followed by Cancel leaves the record alone, and No
// followed by OK changes bit 7 only.
TEST(Zt620AdvancedSheet, RegulationDefaultsOnlyAfterYesAndOnlyOnOk)
{
    const struct {
        int answer;
        bool ok;
        bool defaults_stored;
    } cases[] = {{vqxw::IDYES, true, true}, {vqxw::IDNO, true, false}, {vqxw::IDYES, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << " " << c.ok);
        zt620a_settings_t record = base_record(8);
        zt620a_settings_t expected = record;
        if (c.ok)
            expected.hw_f |= 1u << 7;
        if (c.defaults_stored) {
            // Items 5, 10, 16, 21 and 24 to 26 are not defaults: 6, 11, 17, 22, 25, 26 and 27 are
            // the base record's own values, index plus one. The page has no edit for these items,
            // and the button must leave them as read. A change to the phase values in base_record
            // has to be repeated here.
            const uint16_t defaults[27] = {180, 50, 700, 400, 100, 6,   50, 700, 400, 100, 11,  5,  15, 700,
                                           200, 50, 17, 15,  700, 200, 50, 22, 2,   250, 25,  26, 27};
            for (int k = 0; k < 27; k++)
                expected.phase[k] = defaults[k];
        }
        QString thr_time;
        run user;
        on_page(user, 4, [&](vqxw::property_page &p) {
            click(p, CDialogZT620SettingsReg::IDC_DEFAULTS);
            // Read straight after the click, when the question has already been answered. The edit
            // shows the stored item times ten: the default 180 gives "1800", while after No the
            // base value 1 still gives "10".
            thr_time = p.Control<QLineEdit>(CDialogZT620SettingsReg::IDC_THR_TIME)->text();
        });
        user.press(c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        const sheet_run r = run_sheet(record, user, {c.answer});
        EXPECT_EQ(r.ok, c.ok);
        ASSERT_FALSE(r.boxes.empty());
        EXPECT_EQ(r.boxes[0].text, vqxw::load_string(vqxw::IDS_ZT620_RESTORE_DEFAULTS));
        // The second button is the default, so Enter pressed by accident answers No.
        EXPECT_EQ(r.boxes[0].type, vqxw::MB_YESNO | vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2);
        EXPECT_EQ(thr_time, c.answer == vqxw::IDYES ? QStringLiteral("1800") : QStringLiteral("10"));
        EXPECT_EQ(zt620_test::first_difference(sent(record), sent(expected)), -1);
    }
}

// An empty or out-of-range text must stop OK with a single message and leave the record as it was.
TEST(Zt620AdvancedSheet, ValueEditsRefuseEmptyAndOutOfRangeValues)
{
    const struct {
        uint8_t version;
        int page;
        unsigned control;
        const char *text;
        unsigned message;
    } cases[] = {
        {8, 0, 1049, "", vqxw::IDS_DDX_NO_VALUE},
        {8, 0, 1049, "101", vqxw::IDS_DDX_OUT_OF_RANGE},
        {8, 2, 1191, "256", vqxw::IDS_DDX_OUT_OF_RANGE},
        {8, 4, 2096, "0", vqxw::IDS_DDX_OUT_OF_RANGE}, // gains from 0,01
        {8, 4, 2093, "2401", vqxw::IDS_DDX_OUT_OF_RANGE},
        {8, 3, 1071, "12,6", vqxw::IDS_DDX_OUT_OF_RANGE},
        {1, 6, 1237, "3601", vqxw::IDS_DDX_OUT_OF_RANGE},
    };
    const QString range = vqxw::load_string(vqxw::IDS_DDX_OUT_OF_RANGE);
    // The range message has placeholders for the limits, which differ from edit to edit. Only the
    // fixed text before the first '%' is compared, so the rows need not repeat the limits.
    const QString lead = range.left(range.indexOf(QLatin1Char('%')));
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << " " << c.text);
        zt620a_settings_t record = base_record(c.version);
        const std::vector<uint8_t> before = sent(record);
        run user;
        on_page(user, c.page, [&](vqxw::property_page &p) { type(p, c.control, c.text); });
        // The refused OK leaves the sheet open, so the script needs the Cancel to end it. Exactly
        // one box is expected, which means that Cancel does not check the edit again.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const sheet_run r = run_sheet(record, user);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.shown.refused, 1);
        ASSERT_EQ(r.boxes.size(), 1u);
        if (c.message == vqxw::IDS_DDX_NO_VALUE) {
            EXPECT_EQ(r.boxes[0].text, vqxw::load_string(c.message));
        } else {
            EXPECT_TRUE(r.boxes[0].text.startsWith(lead)) << r.boxes[0].text.toStdString();
        }
        EXPECT_EQ(zt620_test::first_difference(sent(record), before), -1);
    }
}

TEST(Zt620AdvancedSheet, Version1DeviationWithBit15MustBeCorrected)
{
    zt620a_settings_t record = base_record(1);
    // In version 1 bit 15 is not split off as an option. With it the deviation is no value the
    // page accepts, so the page cannot be left until a new one is typed.
    record.blk2_n[0] = 0x8000 | 40;
    record.blk2_m = 1; // "wilgotność"
    run user;
    user.look([](vqxw::dialog &d) { EXPECT_TRUE(dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(3)); });
    // Opening the page is allowed, leaving it is not: the edits are checked on the way out, and
    // this raises the one box expected below.
    user.look([](vqxw::dialog &d) { EXPECT_FALSE(dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(4)); });
    on_page(user, 3, [](vqxw::property_page &p) {
        EXPECT_FALSE(enabled(p, 1243)); // "wilgotność" read: disabled, still exchanged
        type(p, 1243, "4");
    });
    user.press(vqxw::IDOK);
    const sheet_run r = run_sheet(record, user);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.boxes.size(), 1u); // the refused change of page
    // "4" is stored in tenths as 40, and bit 15 is gone with the old value.
    EXPECT_EQ(record.blk2_n[0], 40);
}

// Every edit of a page typed at once, each value landing in the member that holds its field.
TEST(Zt620AdvancedSheet, EveryEditOfEachPageLandsInItsMember)
{
    using member = uint32_t (*)(const zt620a_settings_t &);
    // Within a page every row stores a different number, so two edits with their members swapped
    // cannot pass. The numbers on the air pages also keep the order checks satisfied, for example
    // 16, 17 and 18 for fans off, inlet closed and inlet open.
    struct edit {
        unsigned control;
        const char *text;
        member read;
        // The raw number in the member, not the text: "0,3" in tenths and "0,03" in hundredths are
        // both 3, and "190" in tens is 19.
        uint32_t stored;
    };
// Wraps an expression on `s` in a lambda without captures, which converts to the plain function
// pointer `member`. The cast brings members of different widths to one type for the comparison.
#define M(expr) [](const zt620a_settings_t &s) -> uint32_t { return static_cast<uint32_t>(expr); }
    const struct {
        uint8_t version;
        int page;
        std::vector<edit> edits;
    } pages[] = {
        {8, 0, {{1049, "1", M(s.blk2_c[0]), 1}, {1050, "2", M(s.blk2_c[1]), 2}, {1052, "3", M(s.blk2_c[2]), 3},
                {1053, "4", M(s.blk2_c[3]), 4}, {1186, "5", M(s.blk2_c[4]), 5}, {1185, "6", M(s.blk2_c[5]), 6},
                {1182, "7", M(s.blk2_c[6]), 7}, {1190, "8", M(s.blk2_c[7]), 8}, {1192, "9", M(s.blk2_d), 9}}},
        {8, 1, {{1057, "1", M(s.blk2_a[0]), 1},   {1058, "2", M(s.blk2_a[1]), 2},   {1059, "3", M(s.blk2_a[2]), 3},
                {1060, "4", M(s.blk2_a[3]), 4},   {1061, "5", M(s.blk2_a[4]), 5},   {1062, "6", M(s.blk2_a[5]), 6},
                {1063, "7", M(s.blk2_a[6]), 7},   {1064, "8", M(s.blk2_a[7]), 8},   {1069, "9", M(s.blk2_a[8]), 9},
                {1070, "10", M(s.blk2_a[9]), 10}, {1065, "11", M(s.blk2_a[10]), 11}, {1066, "12", M(s.blk2_a[11]), 12},
                {1067, "13", M(s.blk2_a[12]), 13}, {1068, "14", M(s.blk2_a[13]), 14}, {1071, "15", M(s.blk2_b[0]), 15},
                {1072, "16", M(s.blk2_b[1]), 16}, {1073, "17", M(s.blk2_b[2]), 17}, {1074, "18", M(s.blk2_b[3]), 18}}},
        {8, 2, {{1051, "0,1", M(s.blk2_f[0]), 1},  {1052, "0,2", M(s.blk2_f[1]), 2},  {1054, "0,3", M(s.blk2_f[2]), 3},
                {1055, "0,4", M(s.blk2_f[3]), 4},  {1056, "0,5", M(s.blk2_f[4]), 5},  {1057, "0,6", M(s.blk2_f[5]), 6},
                {1189, "7", M(s.blk2_g[0]), 7},    {1190, "8", M(s.blk2_g[1]), 8},    {1191, "9", M(s.gen_c), 9},
                {1192, "10", M(s.gen_d), 10}}},
        {8, 3, {{1244, "11", M(s.blk2_k[6]), 11},  {1242, "1,2", M(s.blk2_n[1]), 12}, {1243, "1,3", M(s.blk2_n[0]), 13},
                {1246, "1,5", M(s.blk2_j[2]), 15}, {1247, "1,4", M(s.blk2_j[1]), 14}, {1241, "1,8", M(s.blk2_j[7]), 18},
                {1248, "1,7", M(s.blk2_j[6]), 17}, {1070, "1,6", M(s.blk2_j[8]), 16}, {1069, "1,9", M(s.blk2_j[3]), 19},
                {1071, "2,1", M(s.blk2_j[4]), 21}, {1072, "2", M(s.blk2_j[5]), 20},   {1245, "22", M(s.blk2_l), 22}}},
        {8, 4, {{2099, "0,1", M(s.phase[12]), 1},  {2103, "0,2", M(s.phase[17]), 2},   {2096, "0,03", M(s.phase[13]), 3},
                {2100, "0,04", M(s.phase[18]), 4}, {2097, "5", M(s.phase[14]), 5},      {2101, "6", M(s.phase[19]), 6},
                {2098, "7", M(s.phase[15]), 7},    {2102, "8", M(s.phase[20]), 8},      {2083, "0,9", M(s.phase[1]), 9},
                {2087, "1", M(s.phase[6]), 10},    {2080, "0,11", M(s.phase[2]), 11},   {2084, "0,12", M(s.phase[7]), 12},
                {2081, "13", M(s.phase[3]), 13},   {2085, "14", M(s.phase[8]), 14},     {2082, "15", M(s.phase[4]), 15},
                {2086, "16", M(s.phase[9]), 16},   {2092, "1,7", M(s.phase[22]), 17},   {2091, "1,8", M(s.phase[11]), 18},
                {2093, "190", M(s.phase[0]), 19},  {2104, "0,2", M(s.phase[23]), 20}}},
        {1, 3, {{1247, "0,1", M(s.blk2_j[1]), 1}, {1246, "0,2", M(s.blk2_j[2]), 2}, {1244, "3", M(s.blk2_k[6]), 3},
                {1242, "0,4", M(s.blk2_n[1]), 4}, {1243, "0,5", M(s.blk2_n[0]), 5}, {1241, "0,6", M(s.blk2_j[6]), 6},
                {1245, "7", M(s.blk2_l), 7}}},
        {1, 4, {{1078, "0,1", M(s.phase[0]), 1}, {1083, "0,2", M(s.phase[1]), 2}, {1076, "0,3", M(s.phase[2]), 3},
                {1077, "4", M(s.phase[3]), 4},   {1079, "5", M(s.phase[4]), 5},   {1080, "6", M(s.phase[5]), 6},
                {1081, "7", M(s.phase[6]), 7},   {1082, "8", M(s.phase[7]), 8},   {1084, "9", M(s.phase[8]), 9},
                {1085, "10", M(s.phase[9]), 10}, {1086, "11", M(s.phase[10]), 11}, {1087, "12", M(s.phase[11]), 12}}},
        {1, 5, {{1220, "0,1", M(s.phase[12]), 1}, {1225, "0,2", M(s.phase[13]), 2}, {1230, "0,3", M(s.phase[14]), 3},
                {1231, "4", M(s.phase[15]), 4},   {1221, "5", M(s.phase[16]), 5},   {1222, "6", M(s.phase[17]), 6},
                {1223, "7", M(s.phase[18]), 7},   {1224, "8", M(s.phase[19]), 8},   {1226, "9", M(s.phase[20]), 9},
                {1227, "10", M(s.phase[21]), 10}, {1228, "11", M(s.phase[22]), 11}, {1229, "12", M(s.phase[23]), 12}}},
        {1, 6, {{1234, "1", M(s.phase[24]), 1}, {1235, "2", M(s.phase[25]), 2}, {1236, "3", M(s.phase[26]), 3},
                {1237, "4", M(s.phase[27]), 4}, {1238, "5", M(s.blk2_j[0]), 5}, {1239, "6", M(s.blk2_i[1]), 6}}},
    };
#undef M
    for (const auto &pg : pages) {
        SCOPED_TRACE(testing::Message() << "version " << int(pg.version) << " page " << pg.page);
        zt620a_settings_t record = base_record(pg.version);
        record.blk2_j[2] = record.blk2_j[7] = 0; // the order checks hold for the values typed
        run user;
        on_page(user, pg.page, [&](vqxw::property_page &p) {
            for (const edit &e : pg.edits)
                type(p, e.control, e.text);
        });
        user.press(vqxw::IDOK);
        const sheet_run r = run_sheet(record, user);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes.front().text.toStdString());
        for (const edit &e : pg.edits)
            EXPECT_EQ(e.read(record), e.stored) << e.control;
    }
}

// The air inlet's radios show a mode of 0 to 2: a stored mode they do not name checks none and,
// left so, is given back as read on both air pages; a click chooses its own.
TEST(Zt620AdvancedSheet, AirInletModeNoRadioNamesIsGivenBack)
{
    // The radios 1179, 1180 and 1181 stand for the modes 0, 1 and 2. Stored modes 5, 200 and 7 lie
    // outside that: without a click 5 and 200 must come back unchanged, while a click on 1180
    // turns 5 into 1 and one on 1181 turns 7 into 2.
    const struct {
        uint8_t version;
        uint8_t stored;
        unsigned click; // 0: none
        uint8_t expected;
    } cases[] = {
        {8, 5, 0, 5}, {1, 200, 0, 200}, {8, 5, 1180, 1}, {1, 7, 1181, 2}, {8, 2, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.version) << " " << int(c.stored) << " " << c.click);
        zt620a_settings_t record = base_record(c.version);
        record.blk2_m = c.stored;
        // The step on the page sets this to 0 before counting, so -1 after the run means that the
        // step did not run and cannot be taken for "none checked".
        int checked = -1;
        run user;
        on_page(user, 3, [&](vqxw::property_page &p) {
            checked = 0;
            for (unsigned id : {1179u, 1180u, 1181u})
                checked += p.Control<QAbstractButton>(id)->isChecked() ? 1 : 0;
            if (c.click != 0)
                click(p, c.click);
        });
        user.press(vqxw::IDOK);
        const sheet_run r = run_sheet(record, user);
        EXPECT_TRUE(r.ok);
        // A mode from 0 to 2 must check exactly one radio; two checked at once would fail as well
        // as none.
        EXPECT_EQ(checked, c.stored <= 2 ? 1 : 0);
        EXPECT_EQ(record.blk2_m, c.expected);
    }
}

} // namespace
