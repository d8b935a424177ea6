// The ZT620D settings sheet through a dialog script, run by the slot's function: its caption and
// pages, OK rebuilding `control_mode` and `t_config` (their other bits 0) while every field no
// page shows passes through, edits reaching their fields, the range radio pair with a stored
// value it has no radio for, the probe boxes, the refusals of the value edits with their limits
// and Cancel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <functional>
#include <vector>

#include "climate/zt620d_settings_sheet.h"
#include "records/zt620d_record.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "zt620_sheet_support.h"

namespace {

using run = vqxw::dialog_script::run;
using zt620_test::click;
using zt620_test::on_page;
using zt620_test::type;

zt620d_settings_t d_base_record()
{
    // Zeroes the record first, then gives the arrays rising values, so that entries exchanged
    // within an array change the encoded bytes.
    zt620d_settings_t s{};
    s.f1 = 0x05;  // control_mode: automatic, two bits no page owns
    s.f2 = 0x5A;  // not shown
    s.f3 = 0xFF;  // t_config: every probe and bit 7
    s.f4 = 60;
    s.f5 = 3;
    s.f6 = 9;
    for (int k = 0; k < 7; k++)
        s.bytes7_13[k] = static_cast<uint32_t>(k + 1);
    for (int k = 0; k < 5; k++)
        s.relay_no[k] = static_cast<uint32_t>(k);
    s.relay_inv[1] = 1;
    s.relay_inv[4] = 1; // vout_range 2-10 V
    // Entry k holds 100 + k, so values24_39[4] starts at 104 and an edit that lands one place off
    // is noticed.
    for (int k = 0; k < 16; k++)
        s.values24_39[k] = static_cast<uint16_t>(100 + k);
    s.f40 = 5;
    s.f41 = 95;
    s.f42 = 120;
    s.f43 = 30;
    s.f44 = 800;
    s.f45 = 700;
    return s;
}

// Records are compared as the codec encodes them, so the tests see the fields that are sent and no
// struct padding.
std::vector<uint8_t> d_sent(const zt620d_settings_t &s)
{
    return zt620_test::encoded(vqxs_zt620d_settings_serialize, s, VQXS_ZT620D_RECORD_VERSION);
}

using d_sheet_run = zt620_test::sheet_run;
// The record is passed by reference and the sheet's function writes into it on OK, so a caller
// takes its expected copy or its encoded bytes before this call.
d_sheet_run run_d_sheet(zt620d_settings_t &record, run user)
{
    return zt620_test::run_sheet_for("Komora D", user, [&](CDeviceGeneric &device) {
        return Zt620dRunSettingsSheet(device, record, 2);
    });
}

// Runs once without and once with visiting the pages; both must write the same record, so what OK
// stores does not depend on which pages were looked at.
TEST(Zt620dSettingsSheet, OkRebuildsTheBitSetsAndPassesTheRestThrough)
{
    for (bool visit : {false, true}) {
        SCOPED_TRACE(visit);
        zt620d_settings_t record = d_base_record();
        zt620d_settings_t expected = record;
        // The two rebuilt sets: 0x05 comes back as 0x01 and 0xFF as 0x7F, since bits without a
        // control are written as 0.
        expected.f1 = 0x01;
        expected.f3 = 0x7F;
        std::vector<unsigned> pages;
        QString caption;
        run user;
        zt620_test::note_pages(user, visit, &caption, &pages);
        if (visit) {
            on_page(user, 0, [](vqxw::property_page &p) {
                EXPECT_TRUE(p.Control<QAbstractButton>(CDialogZT620DSettingsRH::IDC_AUTOMATIC)->isChecked());
            });
        }
        user.press(vqxw::IDOK);
        const d_sheet_run r = run_d_sheet(record, user);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_EQ(caption, QStringLiteral("Komora D - Ustawienia"));
        EXPECT_EQ(pages, (std::vector<unsigned>{498, 499, 500}));
        // first_difference gives -1 when the two encodings are equal.
        EXPECT_EQ(zt620_test::first_difference(d_sent(record), d_sent(expected)), -1);
    }
}

// Each case pairs an action on one page with the change it must make in the record. Comparing the
// complete encoding also catches an edit that reaches a second field.
TEST(Zt620dSettingsSheet, EditsReachTheirFields)
{
    using change = std::function<void(zt620d_settings_t &)>;
    // Texts use the decimal comma and fields hold scaled integers: "70,5" is stored as 705 and
    // "99,9" as 999. The two clicked probe boxes clear bits 4 and 3, so 0x7F becomes 0x67.
    const struct {
        int page;
        std::function<void(vqxw::property_page &)> act;
        change expect;
    } cases[] = {
        {0, [](vqxw::property_page &p) { type(p, 1050, "80"); type(p, 1051, "70,5"); },
         [](zt620d_settings_t &s) { s.f44 = 800; s.f45 = 705; }},
        {0, [](vqxw::property_page &p) { click(p, CDialogZT620DSettingsRH::IDC_MANUAL); type(p, 2361, "100"); },
         [](zt620d_settings_t &s) { s.f1 = 0; s.f43 = 100; }},
        {1, [](vqxw::property_page &p) { type(p, 2368, "99,9"); type(p, 1059, "0"); },
         [](zt620d_settings_t &s) { s.values24_39[4] = 999; s.values24_39[7] = 0; }},
        {1, [](vqxw::property_page &p) { type(p, 1704, "255"); type(p, 2374, "0"); },
         [](zt620d_settings_t &s) { s.f5 = 255; s.f6 = 0; }},
        {2, [](vqxw::property_page &p) { type(p, 1287, "3600"); type(p, 1195, "2400"); type(p, 2365, "100"); },
         [](zt620d_settings_t &s) { s.f4 = 3600; s.f42 = 2400; s.f41 = 100; }},
        {2, [](vqxw::property_page &p) { click(p, 1419); click(p, 1418); },
         [](zt620d_settings_t &s) { s.f3 = 0x7F & ~(1 << 4) & ~(1 << 3); }},
        {2, [](vqxw::property_page &p) { click(p, CDialogZT620DSettingsSetup::IDC_RANGE_0_10); },
         [](zt620d_settings_t &s) { s.relay_inv[4] = 0; }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n++);
        zt620d_settings_t record = d_base_record();
        zt620d_settings_t expected = record;
        // OK rebuilds these two fields in every case, so they are set first. The case's own change
        // comes after and may override them, as the manual radio does with f1 = 0.
        expected.f1 = 0x01;
        expected.f3 = 0x7F;
        c.expect(expected);
        run user;
        on_page(user, c.page, c.act);
        user.press(vqxw::IDOK);
        const d_sheet_run r = run_d_sheet(record, user);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_EQ(zt620_test::first_difference(d_sent(record), d_sent(expected)), -1);
        EXPECT_EQ(record.relay_inv[4], expected.relay_inv[4]);
    }
}

// A stored 5 matches neither radio, so both stay unchecked, and OK must then keep the 5 instead of
// writing 0 or 1.
TEST(Zt620dSettingsSheet, RangeRadiosForEachStoredValue)
{
    const struct {
        uint32_t stored;
        bool first, second;
    } cases[] = {{0, true, false}, {1, false, true}, {5, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        zt620d_settings_t record = d_base_record();
        record.relay_inv[4] = c.stored;
        // Both start at the opposite of the expected state, so a step that never ran cannot pass.
        bool first = !c.first, second = !c.second;
        run user;
        on_page(user, 2, [&](vqxw::property_page &p) {
            first = p.Control<QAbstractButton>(CDialogZT620DSettingsSetup::IDC_RANGE_0_10)->isChecked();
            second = p.Control<QAbstractButton>(CDialogZT620DSettingsSetup::IDC_RANGE_2_10)->isChecked();
        });
        user.press(vqxw::IDOK);
        EXPECT_TRUE(run_d_sheet(record, user).ok);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(record.relay_inv[4], c.stored); // shown and left: given back
    }
}

// Each text lies just outside its limits or is empty. The sheet has to refuse OK, show one message
// and stay open until Cancel.
TEST(Zt620dSettingsSheet, RefusalsQuoteTheLimitsAndCancelWritesNothing)
{
    // Limits are given as stored: "100,1" is 1001 against a maximum of 1000, one step too high.
    // For 1287, "9" is one below 10, and for 1704, "256" is one above 255. The empty field has a
    // message of its own, so its limits are unused.
    const struct {
        int page;
        unsigned control;
        const char *text;
        int32_t min, max; // scaled limits quoted, none for the empty field
        bool empty;
    } cases[] = {
        {0, 1050, "100,1", 0, 1000, false},
        {0, 2361, "", 0, 0, true},
        {2, 1287, "9", 10, 3600, false},
        {1, 1704, "256", 0, 255, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        zt620d_settings_t record = d_base_record();
        const std::vector<uint8_t> before = d_sent(record);
        QString expected;
        run user;
        on_page(user, c.page, [&](vqxw::property_page &p) {
            // The expected message is built inside the step, because the edit it is formatted from
            // is reached through the open page.
            auto *edit = p.Control<CZT620ValueEdit>(c.control);
            ASSERT_NE(edit, nullptr);
            expected = refusal_text(*edit, c.empty, c.min, c.max);
            type(p, c.control, c.text);
        });
        // The refused OK leaves the sheet open, so the script needs the Cancel to end the modal
        // run.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const d_sheet_run r = run_d_sheet(record, user);
        EXPECT_FALSE(r.ok);
        // One refusal and one box: OK was turned down once, and Cancel went through without
        // another check.
        EXPECT_EQ(r.shown.refused, 1);
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].text, expected);
        // Compared with the bytes taken before the run, so neither the refused text nor the bit
        // set rebuild may have reached the record.
        EXPECT_EQ(zt620_test::first_difference(d_sent(record), before), -1);
    }
}

} // namespace
