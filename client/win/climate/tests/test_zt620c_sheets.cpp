// The ZT620C settings and set-up sheets through a dialog script: the start page of the phase,
// the record given back with only the rebuilt bit sets changed, the phase change, the compost
// temperature that follows its set value while it does not change in time, the operating
// mode, the set-up's bits and its O2 meter (the calibration's tenths, the meter a protocol-1
// controller keeps), the refusals that keep a page, and the caption and Cancel of the runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include <random>
#include <vector>

#include "climate/zt620c_sheets.h"
#include "device/device_generic.h"
#include "records/zt620c_record.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "../../device/tests/device_test_support.h"

namespace {

using run = vqxw::dialog_script::run;
using ZcSettings = CDialogZT620CSettings;
using ZcSetup = CDialogZT620CSetup;

// The record's 48 fields as the client's codec writes them.
std::vector<uint8_t> zcs_bytes(const zt620c_settings_t &r)
{
    // The codec takes a non-const pointer, as the same call can also decode, so it gets a copy and
    // the caller's record stays const. Comparing encoded bytes instead of structs keeps padding
    // out of the equality checks.
    zt620c_settings_t copy = r;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(0, vqxs_zt620c_settings_serialize(&pb, PBUF_MODE_ENCODE, &copy, 0, nullptr));
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

// Random fields, the numbers every page shows within their limits.
zt620c_settings_t zcs_valid(unsigned seed)
{
    // Noise goes in first and chosen values over it, so a sheet that changes a field it does not
    // own shows up in the byte comparison. mt19937 gives the same sequence for the same seed, so a
    // failure repeats. f34, f35 and f46 are among the fields left random; a test whose result
    // depends on their bits sets them itself.
    zt620c_settings_t r;
    std::mt19937 gen(seed);
    auto *p = reinterpret_cast<unsigned char *>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        p[i] = static_cast<unsigned char>(gen());
    // The counter steps before each store and runs on into the second list, so the fields of both
    // lists differ: f22 is 41, f42 is 289, then f2 is 306 and f30 is 493. A value stored in its
    // neighbour's field is therefore visible.
    uint16_t w = 10;
    for (uint16_t *f : {&r.f22, &r.f23, &r.f24, &r.f25, &r.f36, &r.f39, &r.f40, &r.f41, &r.f42})
        *f = w += 31;
    for (int16_t *f : {&r.f2, &r.f5, &r.f6, &r.f7, &r.f8, &r.f9, &r.f10, &r.f11, &r.f12, &r.f19, &r.f29, &r.f30})
        *f = int16_t(w += 17);
    // The byte fields get distinct values the same way, from 4 in f13 to 37 in f45.
    uint8_t b = 1;
    for (uint8_t *f : {&r.f13, &r.f14, &r.f15, &r.f16, &r.f17, &r.f18, &r.f27, &r.f28, &r.f37, &r.f38, &r.f44, &r.f45})
        *f = b += 3;
    // Phase 1 with no change scheduled: f31 decides the start page, and 0 in f32 means that no
    // moment is set.
    r.f31 = 1;
    r.f32 = 0;
    r.f43 = 2;
    r.f26 = 1;
    // The calibration in tenths: 4.0 is stored as 40 in f48, and f47 holds the span, 209 - 40 =
    // 169. The O2 page's edits thus open with numbers they accept.
    r.f47 = 169;
    r.f48 = 40;
    return r;
}

// Takes the value as the record stores it and lets the edit format its own text, so callers need
// not know how many decimals the control shows. A missing control ends this helper only, since the
// assertion returns from the function it stands in.
void zcs_type(CClimatePage *page, unsigned id, int32_t scaled)
{
    CZT620ValueEdit *e = page->Edit(id);
    ASSERT_NE(e, nullptr) << id;
    e->setText(QString::fromStdString(e->FormatValue(scaled)));
}

// Takes the address of the caller's page pointer because steps are queued before the dialog
// exists; an earlier step fills the pointer in. That variable must outlive the run. setChecked
// sets the wanted state whatever it was before, where a click would flip it.
run &zcs_tick(run &user, CClimatePage *const *page, unsigned id, bool on)
{
    return user.look([page, id, on](vqxw::dialog &) {
        QAbstractButton *b = (*page)->Button(id);
        ASSERT_NE(b, nullptr) << id;
        b->setChecked(on);
    });
}

// Goes through the sheet's whole cycle and writes the record back on IDOK only, so after a cancel
// it is as the caller passed it. The script has to exist before DoModal, which returns only once
// the queued steps have closed the dialog.
int zcs_run(ZcSettings &s, zt620c_settings_t &r, run user)
{
    FillZT620CSettings(s, r);
    s.SetStartPage(ZT620CSettingsStartPage(r.f31));
    vqxw::dialog_script script{user};
    const int result = s.DoModal();
    if (result == vqxw::IDOK)
        StoreZT620CSettings(s, r);
    return result;
}

// The same cycle without a start page. Tests call SetVersions on the sheet before this, so the
// versions are in place when the controls are filled from the record.
int zcs_run(ZcSetup &s, zt620c_settings_t &r, run user)
{
    FillZT620CSetup(s, r);
    vqxw::dialog_script script{user};
    const int result = s.DoModal();
    if (result == vqxw::IDOK)
        StoreZT620CSetup(s, r);
    return result;
}

// OK at once: the phase page of the current phase shown first; only the two bit sets each
// sheet rebuilds change (bits without a control written as 0), a meter type other than 0 is 1.
TEST(Zt620CSheets, OkGivesTheRecordBackButTheRebuiltBitSets)
{
    for (uint8_t phase : {0, 1}) {
        zt620c_settings_t r = zcs_valid(phase + 5u);
        r.f31 = phase;
        // With every bit set on entry, the bits a sheet drops can be told from those it keeps.
        r.f34 = 0xFF;
        r.f35 = 0xFF;
        r.f46 = 5;
        zt620c_settings_t expected = r;
        // Two bits of f34 survive this sheet. f35 is still expected as 0xFF here, because only the
        // set-up sheet rebuilds it.
        expected.f34 = 0x03;
        ZcSettings s(0);
        int shown = -1;
        ASSERT_EQ(zcs_run(s, r, run().look([&](vqxw::dialog &) { shown = s.GetActiveIndex(); }).press(vqxw::IDOK)),
                  vqxw::IDOK);
        // Phase 0 opens the page at index 1 and phase 1 the page at index 2.
        EXPECT_EQ(shown, phase + 1);
        EXPECT_EQ(zcs_bytes(r), zcs_bytes(expected));

        // The set-up sheet gets the record the first sheet returned, so f34 stays 0x03 while 0xFF
        // in f35 becomes 1 + 2 + 8 = 0x0B.
        expected.f35 = 0x0B; // bits 0, 1, 3
        expected.f46 = 1;
        ZcSetup u;
        u.SetVersions(3, 2);
        ASSERT_EQ(zcs_run(u, r, run().press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_EQ(zcs_bytes(r), zcs_bytes(expected));
    }
}

// A change made at once alters f31 and leaves f32 at 0. A scheduled one leaves the current phase
// in f31 and keeps its moment in f32 and its target in f33.
TEST(Zt620CSheets, PhaseChange)
{
    const uint32_t moment = 1767225600 + 3600 * 9;
    // In `when` and `chosen`, -1 leaves the control alone. In `list_shown` it is Qt's index for no
    // selection. The list shows the target if a time is stored and the current phase otherwise:
    // phase 1 scheduled to target 0 shows item 0, while phase 2 with target 0 and no time shows
    // none.
    const struct {
        const char *what;
        uint8_t phase;
        uint32_t time;
        uint8_t target;
        bool tick;
        int when;
        int chosen;
        uint8_t phase_after;
        uint32_t time_after;
        uint8_t target_after;
        int list_shown;
        const char *name;
    } cases[] = {
        {"now to fermentation", 0, 0, 0, true, 0, 1, 1, 0, 0, 0, "wyłączenie"},
        {"scheduled, cleared", 1, moment, 0, false, -1, -1, 1, 0, 0, 0, "fermentacja 1"},
        {"scheduled, kept", 1, moment, 0, true, -1, -1, 1, moment, 0, 0, "fermentacja 1"},
        {"phase 2 has no item", 2, 0, 0, true, 0, -1, 2, 0, 0, -1, "fermentacja 2"},
        {"unknown", 7, 0, 0, false, -1, -1, 7, 0, 0, -1, "?"},
        {"ordered target without an item", 1, moment, 9, true, -1, -1, 1, moment, 9, -1, "fermentacja 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt620c_settings_t r = zcs_valid(3);
        r.f31 = c.phase;
        r.f32 = c.time;
        r.f33 = c.target;
        ZcSettings s(0);
        QString name;
        // Starts at -2 because -1 is an expected result; otherwise a look step that never ran
        // could pass.
        int list = -2;
        int64_t pickers = 0;
        run user;
        user.look([&](vqxw::dialog &) {
            ASSERT_TRUE(s.SetActivePage(ZcSettings::PAGE_PHASE));
            CClimatePage *p = s.Page(ZcSettings::PAGE_PHASE);
            name = p->Control<QLabel>(1319)->text();
            list = p->Control<QComboBox>(1325)->currentIndex();
            pickers = p->Control<QDateTimeEdit>(1323)->dateTime().toSecsSinceEpoch();
        });
        // Clearing this box drops the order: the stored moment becomes 0 and phase 1 stays. With
        // the box ticked and nothing chosen, a phase 2 or a target 9 that the list has no item for
        // is given back unchanged.
        user.check(1320, c.tick);
        if (c.when >= 0)
            user.check(c.when == 0 ? 1321 : 1322, true);
        if (c.chosen >= 0)
            user.look([&](vqxw::dialog &) { s.Page(ZcSettings::PAGE_PHASE)->Control<QComboBox>(1325)->setCurrentIndex(c.chosen); });
        ASSERT_EQ(zcs_run(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(list, c.list_shown);
        // With no stored moment, what the picker shows is left open.
        if (c.time != 0) {
            EXPECT_EQ(pickers, c.time);
        }
        EXPECT_EQ(r.f31, c.phase_after);
        EXPECT_EQ(r.f32, c.time_after);
        EXPECT_EQ(r.f33, c.target_after);
    }
}

// With "Zmieniaj temperaturę kompostu w czasie" cleared the daily change is 0 and the final
// temperature the set one, disabled; a record without a change starts so as soon as the page
// is shown.
TEST(Zt620CSheets, CompostTemperatureFollowsItsSetValue)
{
    {
        // A daily change other than 0 opens the page with its box ticked and both dependent edits
        // enabled. The record is in phase 1, so this page is the start page and needs no
        // activation.
        zt620c_settings_t r = zcs_valid(4);
        r.f40 = 5;
        r.f41 = 700;
        ZcSettings s(0);
        CClimatePage *page = nullptr;
        bool enabled_before = false, enabled_after = true;
        run user;
        user.look([&](vqxw::dialog &) {
            page = s.Page(ZcSettings::PAGE_PHASE_1);
            // Both edits must be enabled here, while the later look joins them with "or", so a
            // single edit left enabled fails the test. The two flags start at the opposite of what
            // is expected.
            enabled_before = page->Control(1885)->isEnabled() && page->Control(1886)->isEnabled();
            zcs_type(page, 1884, 550);
        });
        // The set value is typed before the box is cleared, and the final temperature has to take
        // the new 550, not the 700 it was stored with.
        zcs_tick(user, &page, 1893, false);
        user.look([&](vqxw::dialog &) {
            enabled_after = page->Control(1885)->isEnabled() || page->Control(1886)->isEnabled();
        });
        ASSERT_EQ(zcs_run(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_TRUE(enabled_before);
        EXPECT_FALSE(enabled_after);
        EXPECT_EQ(r.f39, 550);
        EXPECT_EQ(r.f40, 0);
        EXPECT_EQ(r.f41, 550);
    }
    // Nothing is edited in this half: 0 in f40 alone has to open the box cleared, and OK then
    // writes the 480 of f39 over the 700 in f41.
    zt620c_settings_t r = zcs_valid(4);
    r.f39 = 480;
    r.f40 = 0;
    r.f41 = 700;
    ZcSettings s(0);
    bool ticked = true;
    ASSERT_EQ(zcs_run(s, r, run().look([&](vqxw::dialog &) { ticked = s.Page(ZcSettings::PAGE_PHASE_1)->IsChecked(1893); })
                               .press(vqxw::IDOK)),
              vqxw::IDOK);
    EXPECT_FALSE(ticked);
    EXPECT_EQ(r.f41, 480);
}

// The mode page's two radio pairs build the control byte; the other pages' edits their fields.
TEST(Zt620CSheets, ModeAndTheOtherPagesEdits)
{
    zt620c_settings_t r = zcs_valid(6);
    r.f34 = 0x01;
    zt620c_settings_t expected = r;
    // Both bits flip, 0x01 to 0x02, so neither radio pair can pass by keeping its old choice.
    expected.f34 = 0x02;
    expected.f17 = 12;
    expected.f16 = 90;
    expected.f24 = 9999;
    expected.f4 = 255;
    expected.f12 = 3600;
    expected.f30 = 15;
    expected.f43 = 1;
    ZcSettings s(0);
    run user;
    user.look([&](vqxw::dialog &) {
            ASSERT_TRUE(s.SetActivePage(ZcSettings::PAGE_MODE));
            zcs_type(s.Page(ZcSettings::PAGE_MODE), 1185, 12);
        })
        .check(1183, true)
        .check(1178, true)
        .look([&](vqxw::dialog &) {
            // This page was the start page, as f31 is 1, so it is used without being activated
            // again. Index 1 replaces the stored 2 in f43.
            s.Page(ZcSettings::PAGE_PHASE_1)->SetRadioIndex({1127, 1128, 1129}, 1);
            ASSERT_TRUE(s.SetActivePage(ZcSettings::PAGE_RANGE));
            zcs_type(s.Page(ZcSettings::PAGE_RANGE), 1068, 90);
            ASSERT_TRUE(s.SetActivePage(ZcSettings::PAGE_ALARM));
            zcs_type(s.Page(ZcSettings::PAGE_ALARM), 1874, 9999);
            zcs_type(s.Page(ZcSettings::PAGE_ALARM), 1192, 255);
            ASSERT_TRUE(s.SetActivePage(ZcSettings::PAGE_PID));
            zcs_type(s.Page(ZcSettings::PAGE_PID), 1880, 3600);
            zcs_type(s.Page(ZcSettings::PAGE_PID), 1881, 15);
        })
        .press(vqxw::IDOK);
    ASSERT_EQ(zcs_run(s, r, user), vqxw::IDOK);
    // The whole record is compared, so an edit that also reached a second field would fail.
    EXPECT_EQ(zcs_bytes(r), zcs_bytes(expected));
}

// The set-up's probes and output ranges, its O2 mode enabling the system mode's edits, and the
// meter: the calibration stored in tenths, fixed for a controller of protocol 1.
TEST(Zt620CSheets, SetupProbesOutputsAndTheO2Meter)
{
    // The span is the second reading minus the first, in tenths: 20.9 and 4.0 give 209 - 40 = 169.
    // A second reading below the first wraps in the unsigned field: 10 and 5 give 50 - 100 = -50,
    // stored as 65486. Protocol 1 disables the meter choice, and the stored 7 comes back as 1.
    const struct {
        const char *what;
        uint8_t protocol;
        uint8_t meter;
        const char *zero, *ten; // typed (null: as shown)
        bool meter_enabled, cal_enabled;
        uint16_t zero_after, span_after;
        uint8_t meter_after;
    } cases[] = {
        {"calibrated", 2, 1, "4.0", "20.9", true, true, 40, 169, 1},
        {"the other meter", 2, 0, nullptr, nullptr, true, false, 40, 169, 0},
        {"protocol 1", 1, 7, nullptr, nullptr, false, false, 40, 169, 1},
        {"falling span", 2, 1, "10", "5", true, true, 100, uint16_t(-50), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt620c_settings_t r = zcs_valid(8);
        r.f46 = c.meter;
        // f1 and f35 start at 0, so the bits expected at the end can only come from the boxes and
        // radios checked in the script.
        r.f1 = 0;
        r.f35 = 0;
        // Mode 2 opens the O2 page with edit 1212 enabled. Checking 1208 later disables it and
        // stores 1.
        r.f26 = 2;
        ZcSetup u;
        u.SetVersions(3, c.protocol);
        // Each flag starts at the opposite of its expected value, so a look step that did not run
        // fails the case.
        bool meter = !c.meter_enabled, cal = !c.cal_enabled, system_on = false, system_off = true;
        QString zero_shown;
        run user;
        user.look([&](vqxw::dialog &) { ASSERT_TRUE(u.SetActivePage(ZcSetup::PAGE_INPUTS)); })
            .check(1891, true)
            .check(1416, true)
            .look([&](vqxw::dialog &) { ASSERT_TRUE(u.SetActivePage(ZcSetup::PAGE_GENERIC)); })
            .check(2387, true)
            .look([&](vqxw::dialog &) {
                ASSERT_TRUE(u.SetActivePage(ZcSetup::PAGE_O2));
                CClimatePage *p = u.Page(ZcSetup::PAGE_O2);
                meter = p->Control(2420)->isEnabled() && p->Control(2421)->isEnabled();
                cal = p->Control(1215)->isEnabled() && p->Control(1217)->isEnabled();
                system_on = p->Control(1212)->isEnabled();
                zero_shown = p->Control<QLineEdit>(1215)->text();
                // A null leaves the shown text alone, so 40 and 169 have to survive the conversion
                // to text and back.
                if (c.zero != nullptr) {
                    p->Control<QLineEdit>(1215)->setText(QString::fromUtf8(c.zero));
                    p->Control<QLineEdit>(1217)->setText(QString::fromUtf8(c.ten));
                }
            })
            .check(1208, true)
            .look([&](vqxw::dialog &) { system_off = u.Page(ZcSetup::PAGE_O2)->Control(1212)->isEnabled(); })
            .press(vqxw::IDOK);
        ASSERT_EQ(zcs_run(u, r, user), vqxw::IDOK);
        EXPECT_EQ(meter, c.meter_enabled);
        EXPECT_EQ(cal, c.cal_enabled);
        EXPECT_TRUE(system_on);
        EXPECT_FALSE(system_off);
        // Read before anything is typed and compared as a number, so "4" and "4.0" both pass.
        EXPECT_EQ(zero_shown.toDouble(), 4.0);
        EXPECT_EQ(r.f48, c.zero_after);
        EXPECT_EQ(r.f47, c.span_after);
        EXPECT_EQ(r.f46, c.meter_after);
        EXPECT_EQ(r.f1, 0x22);  // inlet probe 1, substrate probe 2
        EXPECT_EQ(r.f35, 0x02); // air output 2-10 V
        EXPECT_EQ(r.f26, 1);
    }
}

// A value out of its limits, and a calibration that is not a number or out of 0 to 100, keep
// their page with their message.
TEST(Zt620CSheets, RefusedValuesKeepThePage)
{
    const struct {
        int page;
        unsigned control;
        const char *text;
        bool range_box; // the value edits' range message
    } cases[] = {
        {ZcSetup::PAGE_GENERIC, 1287, "9", true},
        {ZcSetup::PAGE_O2, 1212, "0", true},
        {ZcSetup::PAGE_O2, CDialogZT620CSetupCO2::IDC_CAL_TEN, "100.5", false},
        {ZcSetup::PAGE_O2, CDialogZT620CSetupCO2::IDC_CAL_ZERO, "abc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        zt620c_settings_t r = zcs_valid(9);
        const zt620c_settings_t before = r;
        ZcSetup u;
        u.SetVersions(3, 2);
        bool left = true;
        run user;
        user.look([&](vqxw::dialog &) {
                ASSERT_TRUE(u.SetActivePage(c.page));
                u.Page(c.page)->Control<QLineEdit>(c.control)->setText(QString::fromUtf8(c.text));
                // Asks for a different page while the bad text is in place. The refusal shows as a
                // false result, and the current page stays.
                left = u.SetActivePage(c.page == 0 ? 1 : 0);
            })
            .press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        ASSERT_EQ(zcs_run(u, r, user), vqxw::IDCANCEL);
        EXPECT_FALSE(left);
        // Exactly one message: leaving the page raises it, and the Cancel that follows must not
        // check the value again.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        if (c.range_box) {
            // The sheet object outlives its modal run, so the limits for the expected text are
            // read from the edit itself after the dialog has closed.
            CZT620ValueEdit *e = u.Page(c.page)->Edit(c.control);
            EXPECT_EQ(boxes.boxes()[0].text,
                      vqxw::format_text(vqxw::load_string(vqxw::IDS_DDX_OUT_OF_RANGE),
                                        e->FormatValue(e->Descriptor().min), e->FormatValue(e->Descriptor().max)));
        }
        EXPECT_EQ(zcs_bytes(r), zcs_bytes(before));
    }
}

// Goes through the functions that build the sheets from a device, where the tests above drive the
// sheet objects directly. Both answers run with the same typed value, so the only difference in
// the outcome is whether it is stored.
TEST(Zt620CSheets, RunFromTheDeviceCaptionsAndCancel)
{
    device_test::offline_site<> site({{1, "ZT620C"}});
    CDeviceGeneric device(site.library[1], &site.site);
    for (int answer : {vqxw::IDCANCEL, vqxw::IDOK}) {
        zt620c_settings_t r = zcs_valid(10);
        r.f31 = 0;
        r.f34 = 0;
        const zt620c_settings_t before = r;
        QString settings_caption, setup_caption;
        int shown = -1;
        // The script holds one run for each dialog, in the order they open: the settings sheet
        // first, then the set-up sheet. Swapping the two calls below would hand a run the wrong
        // sheet, and the casts here would be invalid.
        vqxw::dialog_script script{run().look([&](vqxw::dialog &d) {
                                             settings_caption = d.windowTitle();
                                             shown = static_cast<ZcSettings &>(d).GetActiveIndex();
                                             zcs_type(static_cast<ZcSettings &>(d).Page(ZcSettings::PAGE_PHASE_0), 1268, 77);
                                         }).press(unsigned(answer)),
                                   run().look([&](vqxw::dialog &d) { setup_caption = d.windowTitle(); })
                                       .press(unsigned(answer))};
        EXPECT_EQ(RunZT620CSettingsSheet(device, r, 'C'), answer == vqxw::IDOK);
        EXPECT_EQ(RunZT620CSetupSheet(device, r, 3, 2), answer == vqxw::IDOK);
        EXPECT_EQ(settings_caption, device.GetDisplayName() + QStringLiteral(" - Ustawienia"));
        EXPECT_EQ(setup_caption, device.GetDisplayName() + QStringLiteral(" - Ustawienia sprzętowe"));
        EXPECT_EQ(shown, ZcSettings::PAGE_PHASE_0);
        if (answer == vqxw::IDCANCEL) {
            // The 77 was typed before Cancel too, so an unchanged record shows that the edit never
            // reached it.
            EXPECT_EQ(zcs_bytes(r), zcs_bytes(before));
        } else {
            EXPECT_EQ(r.f37, 77);
        }
    }
}

} // namespace
