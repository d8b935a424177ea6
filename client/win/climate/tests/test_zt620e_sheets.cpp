// The ZT620E settings and PID sheets through dialog scripts, run by the slots' functions: their
// captions and pages, OK rebuilding the bit sets and passing every other byte through (each
// sheet leaving the other's fields alone), edits reaching their fields, the analog outputs'
// mode bytes, the reversal times kept in tenths, the refusals of the value edits and Cancel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <vector>

#include "climate/zt620e_sheets.h"
#include "records/zt620e_record.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "zt620_sheet_support.h"

namespace {

using run = vqxw::dialog_script::run;
using zt620_test::click;
using zt620_test::on_page;
using zt620_test::type;
using page_fn = std::function<void(vqxw::property_page &)>;
using change = std::function<void(zt620e_settings_t &)>;

// Every byte set, so that a field written by the wrong sheet or cut wrong shows.
zt620e_settings_t e_base_record()
{
    zt620e_settings_t s{};
    s.bytes1_6[0] = 0xF8; // hw_config: bits 0-2 clear, the others set
    s.bytes1_6[1] = 0xE1; // control_mode: RH automatic, bits 5-7 no page owns
    s.bytes1_6[2] = 5;    // rh_predicted
    s.bytes1_6[3] = 2;    // phase
    s.bytes1_6[4] = 1;    // t_control_source
    s.bytes1_6[5] = 1;    // rh_source
    // Each run of fields counts up from its own start (200, 300, 10, 400), so a value that lands
    // in a neighbouring field differs from the one expected there.
    for (int i = 0; i < 10; i++)
        s.values1_10[i] = uint16_t(200 + i);
    // Temperatures are held in tenths as two's complement in an unsigned field: -5.5 becomes -55,
    // stored as 65481.
    s.values1_10[1] = uint16_t(-55); // t_set -5.5
    for (int i = 0; i < 3; i++)
        s.values11_13[i] = int16_t(300 + i);
    for (int i = 0; i < 5; i++)
        s.bytes7_11[i] = uint8_t(10 + i);
    s.flags = 0xC0; // circuits: only bits no page owns
    // One analog output takes four bytes, the first being its mode byte: the function code in the
    // low six bits and the voltage range in the top two. The other three differ from output to
    // output, so mixed-up outputs show.
    for (int n = 0; n < 5; n++) {
        s.groups[4 * n] = uint8_t(n);
        s.groups[4 * n + 1] = uint8_t(20 + n);
        s.groups[4 * n + 2] = uint8_t(80 + n);
        s.groups[4 * n + 3] = uint8_t(5 + n);
    }
    // Bit 6 stands here in place of bit 7: the sheet shows either as 2-10 V but writes only bit 7,
    // so OK alone turns 0x43 into 0x83.
    s.groups[0] = 0x43; // function 3 with bit 6 set
    for (int i = 0; i < 3; i++)
        s.values14_16[i] = int16_t(60 + i);
    s.bytes12_13[0] = 90;
    s.bytes12_13[1] = 91;
    for (int i = 0; i < 31; i++)
        s.values17_47[i] = int16_t(400 + i);
    // Not a whole number of seconds on purpose: the page shows 12, and OK without an edit must
    // still leave 123, not 120.
    s.values17_47[1] = 123;  // pid_rev_t_time 12.3 s
    s.values17_47[15] = 457; // pid_rev_rh_time 45.7 s
    return s;
}

// What OK without a change makes of the base record on the settings sheet.
zt620e_settings_t e_settings_stored(zt620e_settings_t s)
{
    // The pages rebuild this byte from the five bits they own, so 0xE1 loses bits 5-7 and keeps
    // only bit 0. hw_config is different: its unowned bits 3-7 survive, so it is not listed here.
    s.bytes1_6[1] = 0x01;
    // A check box holds only on or off: the stored 5 shows as checked and goes back as 1.
    s.bytes1_6[2] = 1;
    // Bits 6 and 7 belong to no control, so the rebuilt byte drops them.
    s.flags = 0x00;
    s.groups[0] = 0x83;
    return s;
}

// Records are compared in their serialized form, so a difference means a difference in what the
// controller would be sent.
std::vector<uint8_t> e_sent(const zt620e_settings_t &s)
{
    return zt620_test::encoded(vqxs_zt620e_settings_serialize, s, VQXS_ZT620E_RECORD_VERSION);
}

// What one scripted pass through a sheet left behind: whether it ended with OK, the message boxes
// raised on the way, and the script's account of the sheet itself.
struct e_sheet_run {
    bool ok = false;
    std::vector<vqxw::message_box_script::shown> boxes;
    vqxw::dialog_script::shown shown;
};
// Opens one of the two sheets on the record and plays the user's script against it. The record is
// changed in place when the sheet ends with OK, so callers copy or encode it beforehand if they
// need the old values.
e_sheet_run run_e_sheet(bool pid, zt620e_settings_t &record, run user)
{
    zt620_test::named_device d("Komora E");
    // Both scripts must exist before the sheet opens, because the call below returns only after
    // they have answered it. Their findings are copied into the result before they go out of
    // scope.
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{user};
    e_sheet_run r;
    r.ok = pid ? Zt620eRunPidSheet(d.device, record) : Zt620eRunSettingsSheet(d.device, record);
    r.boxes = boxes.boxes();
    // The first dialog is the sheet; with none opened, the default result stays and front() is not
    // called on an empty list.
    if (!script.dialogs().empty())
        r.shown = script.dialogs().front();
    return r;
}

// Runs each sheet twice, once pressing OK straight away and once after opening each page, and
// expects the same bytes. A page must therefore not depend on having been shown to give back its
// values.
TEST(Zt620eSheets, OkWritesOnlyItsOwnFields)
{
    const struct {
        bool pid;
        QString caption;
        std::vector<unsigned> pages;
    } sheets[] = {
        {false, QStringLiteral("Ustawienia"), {103, 105, 104, 506, 503, 758, 759}},
        {true, QStringLiteral("Nastawy PID"), {505, 504, 110}},
    };
    for (const auto &c : sheets)
        for (bool visit : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.pid << visit);
            zt620e_settings_t record = e_base_record();
            // Taken before the run, which overwrites the record. The PID sheet must leave even the
            // odd bits of the settings bytes as they are, so its expectation is the record
            // unchanged.
            const zt620e_settings_t expected = c.pid ? record : e_settings_stored(record);
            std::vector<unsigned> pages;
            QString caption;
            run user;
            user.look([&](vqxw::dialog &d) {
                auto &sheet = dynamic_cast<vqxw::property_sheet &>(d);
                caption = d.windowTitle();
                for (int i = 0; i < sheet.GetPageCount(); i++) {
                    pages.push_back(sheet.GetPage(i)->TemplateId());
                    if (visit) {
                        EXPECT_TRUE(sheet.SetActivePage(i));
                    }
                }
            });
            user.press(vqxw::IDOK);
            const e_sheet_run r = run_e_sheet(c.pid, record, user);
            EXPECT_TRUE(r.ok);
            EXPECT_TRUE(r.boxes.empty());
            EXPECT_EQ(caption, c.caption);
            EXPECT_EQ(pages, c.pages);
            EXPECT_EQ(zt620_test::first_difference(e_sent(record), e_sent(expected)), -1);
        }
}

// Reads the controls back while the sheets are open and leaves with Cancel, so the conversions
// from stored value to display are tested apart from those for writing.
TEST(Zt620eSheets, ShowsTheStoredValues)
{
    zt620e_settings_t record = e_base_record();
    QString t_set, rev_time;
    bool predicted = false, range_2_10 = false, rh_auto = false, phase_work = false;
    int function = -1;
    run user;
    on_page(user, CDialogZT620ESettings::PAGE_GENERAL, [&](vqxw::property_page &p) {
        t_set = p.Control<QLineEdit>(1051)->text();
        phase_work = p.Control<QAbstractButton>(1033)->isChecked();
    });
    on_page(user, CDialogZT620ESettings::PAGE_RH, [&](vqxw::property_page &p) {
        // Stored as 5, so this shows that a value other than 1 also counts as checked.
        predicted = p.Control<QAbstractButton>(1091)->isChecked();
        rh_auto = p.Control<QAbstractButton>(1047)->isChecked();
    });
    on_page(user, CDialogZT620ESettings::PAGE_VOUT, [&](vqxw::property_page &p) {
        function = p.Control<QComboBox>(1246)->currentIndex();
        // The base mode byte is 0x43, so the 2-10 V button must be chosen from bit 6 alone, and
        // bit 6 must not leak into the function index, which stays 3.
        range_2_10 = p.Control<QAbstractButton>(1248)->isChecked();
    });
    user.press(vqxw::IDCANCEL);
    EXPECT_FALSE(run_e_sheet(false, record, user).ok);
    EXPECT_EQ(t_set, QStringLiteral("-5") + QLatin1Char(FormatDecimalSeparator()) + QStringLiteral("5"));
    EXPECT_TRUE(phase_work);
    EXPECT_TRUE(predicted);
    EXPECT_TRUE(rh_auto);
    EXPECT_EQ(function, 3);
    EXPECT_TRUE(range_2_10);

    // The PID sheet runs on the same record after the first Cancel; the comparison at the end,
    // against a fresh base record, covers both.
    run pid;
    on_page(pid, CDialogZT620ESettingsPID::PAGE_T,
            [&](vqxw::property_page &p) { rev_time = p.Control<QLineEdit>(1075)->text(); });
    pid.press(vqxw::IDCANCEL);
    EXPECT_FALSE(run_e_sheet(true, record, pid).ok);
    EXPECT_EQ(rev_time, QStringLiteral("12"));
    EXPECT_EQ(zt620_test::first_difference(e_sent(record), e_sent(e_base_record())), -1);
}

// Each case names a page, what the user does there, and the fields that must change. The whole
// record is compared, so an edit that also touches another field fails as well.
TEST(Zt620eSheets, EditsReachTheirFields)
{
    const struct {
        bool pid;
        int page;
        page_fn act;
        change expect;
    } cases[] = {
        {false, 0, [](vqxw::property_page &p) { type(p, 1051, "-99,9"); type(p, 1048, "100"); type(p, 1062, "3600"); },
         [](zt620e_settings_t &s) { s.values1_10[1] = uint16_t(-999); s.values1_10[0] = 1000; s.values14_16[0] = 3600; }},
        {false, 0, [](vqxw::property_page &p) { click(p, 1031); }, [](zt620e_settings_t &s) { s.bytes1_6[3] = 0; }},
        {false, 1, [](vqxw::property_page &p) { click(p, 1046); click(p, 1058); click(p, 1090); click(p, 1043); type(p, 1050, "100"); },
         [](zt620e_settings_t &s) { s.bytes1_6[1] = 0; s.flags = 0x01; s.bytes1_6[2] = 0; s.bytes1_6[5] = 0; s.bytes7_11[3] = 100; }},
        {false, 2, [](vqxw::property_page &p) { click(p, 1034); click(p, 1061); click(p, 1037); type(p, 1054, "-0,1"); type(p, 1053, "0"); },
         [](zt620e_settings_t &s) { s.bytes1_6[1] = 0x03; s.flags = 0x08; s.bytes1_6[4] = 2; s.values1_10[3] = uint16_t(-1); s.bytes7_11[1] = 0; }},
        {false, 3, [](vqxw::property_page &p) { click(p, 1044); click(p, 1046); click(p, 2383); type(p, 1054, "55"); type(p, 1047, "95,5"); },
         [](zt620e_settings_t &s) { s.bytes1_6[1] = 0x0D; s.flags = 0x20; s.bytes7_11[4] = 55; s.values1_10[8] = 955; }},
        {false, 4, [](vqxw::property_page &p) { click(p, 1056); click(p, 1057); type(p, 1045, "-12"); type(p, 1039, "1,5"); },
         [](zt620e_settings_t &s) { s.bytes1_6[1] = 0x11; s.flags = 0x10; s.values1_10[2] = uint16_t(-120); s.values1_10[4] = 15; }},
        {false, 5, [](vqxw::property_page &p) { click(p, 1059); click(p, 1064); click(p, 1066); type(p, 1089, "3600"); },
         [](zt620e_settings_t &s) { s.bytes1_6[0] = 0xFF; s.values11_13[2] = 3600; }},
        {false, 6, [](vqxw::property_page &p) {
             // On the first output, item 6 with the 0-10 V button clears both range bits and gives
             // 0x06. On the fifth, whose bytes start at 16, item 0 with 2-10 V gives 0x80, and the
             // three edits fill bytes 17 to 19.
             p.Control<QComboBox>(1246)->setCurrentIndex(6);
             click(p, 1247);
             p.Control<QComboBox>(1258)->setCurrentIndex(0);
             click(p, 1260);
             type(p, 1057, "0"); type(p, 3082, "100"); type(p, 3087, "7");
         },
         [](zt620e_settings_t &s) { s.groups[0] = 0x06; s.groups[16] = 0x80; s.groups[17] = 0; s.groups[18] = 100; s.groups[19] = 7; }},
        {true, 0, [](vqxw::property_page &p) { type(p, 1076, "0,5"); type(p, 1072, "100"); type(p, 1067, "9999"); type(p, 1074, "3600"); },
         [](zt620e_settings_t &s) { s.values14_16[1] = 5; s.bytes12_13[1] = 100; s.values17_47[4] = 9999; s.values17_47[11] = 3600; }},
        {true, 0, [](vqxw::property_page &p) { type(p, 1075, "6553"); type(p, 1077, "2,5"); },
         [](zt620e_settings_t &s) { s.values17_47[1] = int16_t(uint16_t(65530)); s.values17_47[0] = 25; }},
        {true, 1, [](vqxw::property_page &p) { type(p, 1078, "100"); type(p, 1083, "0"); type(p, 1077, "0"); type(p, 1086, "1"); type(p, 1082, "2"); },
         [](zt620e_settings_t &s) { s.values17_47[12] = 1000; s.values17_47[13] = 0; s.values17_47[15] = 0; s.values17_47[23] = 1; s.values17_47[20] = 2; }},
        {true, 2, [](vqxw::property_page &p) { type(p, 1068, "7"); type(p, 1071, "8"); },
         [](zt620e_settings_t &s) { s.values17_47[26] = 7; s.values17_47[30] = 8; }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n++);
        zt620e_settings_t record = e_base_record();
        zt620e_settings_t expected = c.pid ? record : e_settings_stored(record);
        // Laid over what OK alone would store, so a case lists only its own edits and not the bits
        // the settings sheet rebuilds anyway.
        c.expect(expected);
        run user;
        on_page(user, c.page, c.act);
        user.press(vqxw::IDOK);
        const e_sheet_run r = run_e_sheet(c.pid, record, user);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_EQ(zt620_test::first_difference(e_sent(record), e_sent(expected)), -1);
        // Checks the reversal time as a number too: typing 6553 gives 65530 tenths, which this
        // signed field holds as -6, and cases that leave it alone must keep 123.
        EXPECT_EQ(record.values17_47[1], expected.values17_47[1]);
    }
}

// Types one bad value per case and expects a single message box with the control's own limits, the
// sheet staying open, and no byte of the record changed.
TEST(Zt620eSheets, RefusalsQuoteTheLimitsAndCancelWritesNothing)
{
    const struct {
        bool pid;
        int page;
        unsigned control;
        const char *text;
        // In the edit's own units: tenths where it takes a decimal, so "-100" is -1000 against
        // -999. The reversal time is typed in whole seconds, and 6553 is the largest whose tenths
        // fit 16 bits (65530; 6554 would need 65540).
        int32_t min, max; // scaled limits quoted, none for the empty field
        bool empty;
    } cases[] = {
        {false, 0, 1051, "-100", -999, 1000, false},
        {false, 0, 1048, "", 0, 0, true},
        {false, 5, 1051, "3601", 0, 3600, false},
        {false, 6, 3085, "101", 0, 100, false},
        {true, 0, 1075, "6554", 0, 6553, false},
        {true, 1, 1078, "100,1", 0, 1000, false},
        {true, 2, 1071, "3601", 0, 3600, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pid << " " << c.control);
        zt620e_settings_t record = e_base_record();
        const std::vector<uint8_t> before = e_sent(record);
        // Filled in while the page is open, since the text is built from the live edit, and
        // compared after the sheet has closed.
        QString expected;
        run user;
        on_page(user, c.page, [&](vqxw::property_page &p) {
            auto *edit = p.Control<CZT620ValueEdit>(c.control);
            // A failure here leaves only this lambda; the script still goes on to its buttons.
            ASSERT_NE(edit, nullptr);
            expected = refusal_text(*edit, c.empty, c.min, c.max);
            type(p, c.control, c.text);
        });
        // The refused OK keeps the sheet open, so Cancel is needed to end it.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const e_sheet_run r = run_e_sheet(c.pid, record, user);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.shown.refused, 1);
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].text, expected);
        EXPECT_EQ(zt620_test::first_difference(e_sent(record), before), -1);
    }
}

// Stored values the radio groups and the function list have no item for come back as stored.
TEST(Zt620eSheets, ValuesWithoutAnItemPassThrough)
{
    zt620e_settings_t record = e_base_record();
    record.bytes1_6[3] = 7;    // phase
    record.bytes1_6[4] = 3;    // t_control_source
    record.bytes1_6[5] = 2;    // rh_source
    // The third output's mode byte, with both range bits clear. It must come back as 0x3F although
    // the list can select nothing for it.
    record.groups[8] = 0x3F;   // function 63, 0-10 V
    // Made from the record after the odd values are set, so they are expected back unchanged
    // beside the usual rebuilt bytes.
    zt620e_settings_t expected = e_settings_stored(record);
    run user;
    // The empty actions take the script through each page, so the groups and the list with nothing
    // selected are really shown before OK.
    for (int i = 0; i < CDialogZT620ESettings::PAGE_COUNT; i++)
        on_page(user, i, [](vqxw::property_page &) {});
    user.press(vqxw::IDOK);
    EXPECT_TRUE(run_e_sheet(false, record, user).ok);
    EXPECT_EQ(zt620_test::first_difference(e_sent(record), e_sent(expected)), -1);
}

} // namespace
