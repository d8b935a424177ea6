// The ZT620A basic settings sheet through a dialog script: the pages a record's version gives,
// the start page of each phase, the record given back as it was (bytes no page shows, pages
// never shown, the option bytes without their unused bit), edits on every page landing in their
// fields and nowhere else, the phase and subphase changes, the enabling rules, the refusals of
// an empty or out-of-range value that keep the page, and Cancel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt620_settings_sheet.h"
#include "device/device_generic.h"
#include "records/zt620a_record.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "../../device/tests/device_test_support.h"

namespace {

using run = vqxw::dialog_script::run;
using Sheet = CDialogZT620Settings;

// The record as the engine and the client exchange it (the shared codec): two records are the
// same settings when these bytes are.
std::vector<uint8_t> zss_bytes(const zt620a_settings_t &r)
{
    zt620a_settings_t copy = r;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(0, vqxs_zt620a_settings_serialize(&pb, PBUF_MODE_ENCODE, &copy, VQXS_ZT620A_RECORD_VERSION, nullptr));
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

// Every byte of the record random (seeded), of the layout asked for.
zt620a_settings_t zss_random(uint8_t layout, unsigned seed)
{
    zt620a_settings_t r;
    std::mt19937 gen(seed);
    auto *p = reinterpret_cast<unsigned char *>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        p[i] = static_cast<unsigned char>(gen());
    r.layout = layout;
    return r;
}

// A record every page of which can be left as it is: its shown numbers within their limits,
// the rest random.
zt620a_settings_t zss_valid(uint8_t layout, uint32_t phase)
{
    zt620a_settings_t r = zss_random(layout, 7);
    r.hw_a = phase;
    r.hw_b = 0;
    r.hw_c = 0;
    r.hw_d = 0;
    r.hw_e = 0;
    int16_t k = 11;
    for (uint16_t *w : {&r.blk3_b[0], &r.blk3_b[1], &r.blk3_b[2], &r.blk3_b[3], &r.blk3_b[4], &r.blk3_f[0],
                        &r.blk3_f[1], &r.blk3_f[2], &r.blk3_f[3], &r.blk3_f[4], &r.blk3_f[5], &r.blk3_f[6],
                        &r.blk3_f[7], &r.blk3_f[8], &r.blk3_j[0], &r.blk3_j[1], &r.blk3_j[2], &r.blk3_j[3],
                        &r.blk3_l[1], &r.blk3_l[2], &r.blk3_l[3], &r.blk3_l[4], &r.blk3_l[5], &r.blk3_l[6],
                        &r.blk2_j[3], &r.blk2_j[9], &r.blk2_k[1], &r.blk2_k[3], &r.blk3_d, &r.blk3_h[0],
                        &r.blk3_h[1], &r.blk3_h[2], &r.blk3_l[0], &r.blk2_j[0], &r.blk3_n[0], &r.blk3_n[1]})
        *w = uint16_t(k += 7);
    uint8_t b = 3;
    for (uint8_t *p : {&r.blk3_a[0], &r.blk3_a[1], &r.blk3_c[0], &r.blk3_c[1], &r.blk3_g[0], &r.blk3_g[1],
                       &r.blk3_g[2], &r.blk3_g[3], &r.blk3_k[0], &r.blk3_k[1], &r.blk3_m, &r.blk3_o})
        *p = b += 5;
    for (uint16_t *p : {&r.blk2_k[0], &r.blk2_k[2], &r.blk2_k[4], &r.blk2_k[5]})
        *p = b += 5;
    return r;
}

// Types a scaled value into an edit as the user would (the client's separator).
void zss_type(const Sheet &s, int page, unsigned id, int32_t scaled)
{
    CZT620ValueEdit *e = s.Page(page)->Edit(id);
    ASSERT_NE(e, nullptr) << id;
    e->setText(QString::fromStdString(e->FormatValue(scaled)));
}

// Ticks or clears a button of one page (the pages share control ids, so a script's own step
// would find the first page's).
run &zss_tick(run &user, const Sheet &s, int page, unsigned id, bool on)
{
    return user.look([&s, page, id, on](vqxw::dialog &) {
        QAbstractButton *b = s.Page(page)->Button(id);
        ASSERT_NE(b, nullptr) << id;
        b->setChecked(on);
    });
}

// Runs the sheet over the record with the steps given; the record after a store on OK.
int zss_run(Sheet &sheet, zt620a_settings_t &record, run user)
{
    FillZT620Settings(sheet, record);
    sheet.SetStartPage(ZT620SettingsStartPage(record.hw_a));
    vqxw::dialog_script script{user};
    const int result = sheet.DoModal();
    if (result == vqxw::IDOK)
        StoreZT620Settings(sheet, record);
    return result;
}

TEST(Zt620SettingsSheet, PagesOfTheRecordVersionAndTheStartPageOfEachPhase)
{
    const struct {
        uint8_t version;
        unsigned common;
    } versions[] = {{1, CDialogZT620SettingsCommonOld::IDD}, {2, CDialogZT620SettingsCommon::IDD},
                    {7, CDialogZT620SettingsCommon::IDD}};
    for (const auto &v : versions) {
        Sheet s(v.version);
        ASSERT_EQ(s.GetPageCount(), 8) << int(v.version);
        const unsigned ids[] = {186, 191, 115, 181, 117, 185, 187, v.common};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.GetPage(i)->TemplateId(), ids[i]) << int(v.version) << " page " << i;
    }
    const struct {
        uint32_t phase;
        int page;
    } starts[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 0}, {0x100, 0}};
    for (const auto &c : starts) {
        Sheet s(7);
        zt620a_settings_t r = zss_valid(7, c.phase);
        int shown = -1;
        EXPECT_EQ(zss_run(s, r, run().look([&](vqxw::dialog &) { shown = s.GetActiveIndex(); }).press(vqxw::IDCANCEL)),
                  vqxw::IDCANCEL);
        EXPECT_EQ(shown, c.page) << c.phase;
    }
}

// OK on the start page gives every byte back as read, pages never shown and fields no page
// shows included; only the unused bit 6 of the three option bytes is cleared.
TEST(Zt620SettingsSheet, OkGivesTheRecordBackButTheUnusedOptionBit)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        zt620a_settings_t r = zss_random(uint8_t(seed == 3 ? 1 : 7), seed);
        // The start page (phase 4) is checked when it is left: its values within limits.
        r.hw_a = 4;
        for (int i = 1; i <= 6; ++i)
            r.blk3_l[i] = uint16_t(i * 100);
        r.blk3_m = 50;
        r.blk3_a[2] = 0xFF;
        r.blk3_e = 0x40;
        r.blk3_i = 0xC4;
        zt620a_settings_t expected = r;
        expected.blk3_a[2] = 0xBF;
        expected.blk3_e = 0x00;
        expected.blk3_i = 0x84;
        Sheet s(r.layout);
        ASSERT_EQ(zss_run(s, r, run().press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_EQ(zss_bytes(r), zss_bytes(expected));
    }
}

// A value typed on each page lands in its field and nowhere else.
TEST(Zt620SettingsSheet, EditsOfEveryPageLandInTheirFieldsOnly)
{
    struct edit_case {
        int page;
        unsigned control;
        int32_t typed;
        std::function<void(zt620a_settings_t &)> expect;
    };
    const edit_case cases[] = {
        {1, 1334, -255, [](zt620a_settings_t &r) { r.blk3_n[1] = uint16_t(-255); }}, // RH change
        {1, 1335, -1000, [](zt620a_settings_t &r) { r.blk3_n[0] = uint16_t(-1000); }}, // T change
        {1, 1336, 100, [](zt620a_settings_t &r) { r.blk3_o = 100; }},
        {2, 1268, 42, [](zt620a_settings_t &r) { r.blk3_a[0] = 42; }},
        {2, 1049, 43, [](zt620a_settings_t &r) { r.blk3_a[1] = 43; }},
        {3, 1048, 905, [](zt620a_settings_t &r) { r.blk3_b[0] = 905; }},
        {3, 1056, 300, [](zt620a_settings_t &r) { r.blk3_b[1] = 300; }},
        {3, 1053, 250, [](zt620a_settings_t &r) { r.blk3_b[2] = 250; }},
        {3, 1055, 255, [](zt620a_settings_t &r) { r.blk3_c[0] = 255; }}, // 25.5
        {3, 1052, 999, [](zt620a_settings_t &r) { r.blk3_b[4] = 999; }},
        {3, 1186, 9999, [](zt620a_settings_t &r) { r.blk3_d = 9999; }},
        {4, 1278, 800, [](zt620a_settings_t &r) { r.blk3_f[2] = 800; }},
        {4, 1297, 410, [](zt620a_settings_t &r) { r.blk3_f[8] = 410; }},
        {4, 1298, 12, [](zt620a_settings_t &r) { r.blk3_g[0] = 12; }},
        {4, 1280, 7, [](zt620a_settings_t &r) { r.blk3_g[3] = 7; }},
        {4, 1276, 1500, [](zt620a_settings_t &r) { r.blk3_h[2] = 1500; }},
        {5, 1274, 870, [](zt620a_settings_t &r) { r.blk3_j[0] = 870; }},
        {5, 1301, 20, [](zt620a_settings_t &r) { r.blk3_k[0] = 20; }},
        {5, 1277, 1200, [](zt620a_settings_t &r) { r.blk3_l[0] = 1200; }},
        {6, 1286, 60000, [](zt620a_settings_t &r) { r.blk3_l[4] = 60000; }}, // unsigned
        {6, 1285, 150, [](zt620a_settings_t &r) { r.blk3_l[6] = 150; }},
        {6, 1279, 33, [](zt620a_settings_t &r) { r.blk3_m = 33; }},
        {7, 1053, 77, [](zt620a_settings_t &r) { r.blk2_j[9] = 77; }},
        {7, 1265, 301, [](zt620a_settings_t &r) { r.blk2_k[3] = 301; }},
        {7, 1266, 100, [](zt620a_settings_t &r) { r.blk2_k[5] = 100; }},
        {7, 1238, 450, [](zt620a_settings_t &r) { r.blk2_j[0] = 450; }},
    };
    zt620a_settings_t r = zss_valid(7, 0);
    zt620a_settings_t expected = r;
    expected.blk3_a[2] &= 0xBF;
    expected.blk3_e &= 0xBF;
    expected.blk3_i &= 0xBF;
    Sheet s(7);
    run user;
    for (const edit_case &c : cases) {
        user.look([&s, &c](vqxw::dialog &) {
            ASSERT_TRUE(s.SetActivePage(c.page)) << c.control;
            zss_type(s, c.page, c.control, c.typed);
        });
        c.expect(expected);
    }
    ASSERT_EQ(zss_run(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
    EXPECT_EQ(zss_bytes(r), zss_bytes(expected));
}

// The option bits of phases 1 to 3 from their check boxes (phase 3's bit 2 from its radio
// pair), each page's enabling following them without clearing the values behind.
TEST(Zt620SettingsSheet, OptionBitsAndTheirEnabling)
{
    zt620a_settings_t r = zss_valid(7, 1);
    r.blk3_a[2] = 0x00;
    r.blk3_e = 0xFF;
    r.blk3_i = 0x00;
    const uint16_t compost = r.blk3_b[1], co2 = r.blk3_h[0];
    Sheet s(7);
    bool p1_before = true, p1_after = false, p2_co2 = true, p3_set = false, p3_track = true;
    QString typed_rh;
    run user;
    user.look([&](vqxw::dialog &) {
            CClimatePage *p = s.Page(3);
            p1_before = p->Control(1056)->isEnabled() || p->Control(1186)->isEnabled();
            // A humidity value typed, not yet taken, survives the clicks.
            zss_type(s, 3, 1048, 612);
        })
        ;
    zss_tick(user, s, 3, 1304, true);
    zss_tick(user, s, 3, 1302, true);
    zss_tick(user, s, 3, 1859, true);
    user.look([&](vqxw::dialog &) {
            CClimatePage *p = s.Page(3);
            p1_after = p->Control(1056)->isEnabled() && p->Control(1055)->isEnabled() &&
                       p->Control(1051)->isEnabled() && p->Control(1052)->isEnabled() &&
                       p->Control(1186)->isEnabled();
            typed_rh = p->Edit(1048)->text();
            ASSERT_TRUE(s.SetActivePage(4));
        })
        ;
    zss_tick(user, s, 4, 1304, false); // phase 2's CO2 measurement
    zss_tick(user, s, 4, 1310, false);
    user.look([&](vqxw::dialog &) {
            CClimatePage *p = s.Page(4);
            p2_co2 = p->Control(1273)->isEnabled() || p->Control(1275)->isEnabled() ||
                     p->Control(1276)->isEnabled();
            ASSERT_TRUE(s.SetActivePage(5));
        })
        ;
    zss_tick(user, s, 5, CDialogZT620SettingsPhaseA3::IDC_TRACK, true);
    zss_tick(user, s, 5, 1312, true);
    user.look([&](vqxw::dialog &) {
            CClimatePage *p = s.Page(5);
            p3_set = p->Control(1275)->isEnabled();
            p3_track = p->Control(1301)->isEnabled() && p->Control(1299)->isEnabled() &&
                       p->Control(1300)->isEnabled();
        })
        .press(vqxw::IDOK);
    ASSERT_EQ(zss_run(s, r, user), vqxw::IDOK);
    EXPECT_FALSE(p1_before);
    EXPECT_TRUE(p1_after);
    EXPECT_EQ(typed_rh, QString::fromStdString(s.Page(3)->Edit(1048)->FormatValue(612)));
    EXPECT_EQ(r.blk3_b[0], 612);
    EXPECT_FALSE(p2_co2);
    EXPECT_FALSE(p3_set);
    EXPECT_TRUE(p3_track);
    EXPECT_EQ(r.blk3_a[2], 0x85); // bits 0, 2, 7
    EXPECT_EQ(r.blk3_e, 0x3E);    // bits 0, 6 and 7 cleared
    EXPECT_EQ(r.blk3_i, 0x84);    // tracking, CO2 ventilation
    // Disabled, yet written back as read.
    EXPECT_EQ(r.blk3_b[1], compost);
    EXPECT_EQ(r.blk3_h[0], co2);
}

// The phase change page: what it shows, and what OK makes of the phase and the ordered change.
TEST(Zt620SettingsSheet, PhaseChange)
{
    const uint32_t moment = 1767225600 + 3600 * 7 + 60 * 30 + 15; // a day in 2026, 07:30:15 UTC
    const struct {
        const char *what;
        uint32_t phase, time, target;
        bool visit;
        bool tick;
        int when;   // -1 untouched
        int chosen; // -1 untouched
        bool pick;  // a new moment in the date picker
        uint32_t phase_after, time_after, target_after;
        const char *shown_name;
    } cases[] = {
        {"not visited, order kept", 3, moment, 4, false, false, -1, -1, false, 3, moment, 4, nullptr},
        {"order cancelled", 3, moment, 4, true, false, -1, -1, false, 3, 0, 0, "plonowanie"},
        {"at once", 1, 0, 0, true, true, 0, 4, false, 4, 0, 0, "przerost grzybni"},
        {"order kept when visited", 3, moment, 4, true, true, -1, -1, false, 3, moment, 4, "plonowanie"},
        {"ordered for the moment picked", 2, 0, 0, true, true, 1, 0, true, 2, moment + 86400, 0, "szok"},
        {"thawing shown", 5, 0, 0, true, false, -1, -1, false, 5, 0, 0, "rozmrażanie"},
        {"unknown shown", 9, 0, 0, true, false, -1, -1, false, 9, 0, 0, "?"},
        // "Zmień fazę" with no list item chosen stores the values loaded, never an index.
        {"at once without an item", 9, 0, 0, true, true, 0, -1, false, 9, 0, 0, "?"},
        {"ordered target without an item", 3, moment, 7, true, true, -1, -1, false, 3, moment, 7, "plonowanie"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt620a_settings_t r = zss_valid(7, c.phase);
        r.hw_b = c.time;
        r.hw_c = c.target;
        Sheet s(7);
        QString name;
        bool pickers_follow = false, enabled_ok = false;
        run user;
        if (c.visit)
            user.look([&](vqxw::dialog &) { ASSERT_TRUE(s.SetActivePage(Sheet::PAGE_PHASE)); });
        user.look([&](vqxw::dialog &) {
            if (!c.visit)
                return;
            CClimatePage *p = s.Page(Sheet::PAGE_PHASE);
            name = p->Control<QLabel>(1319)->text();
            if (c.time != 0) {
                EXPECT_EQ(p->Control<QDateTimeEdit>(1324)->dateTime().toSecsSinceEpoch(), c.time);
            }
        });
        if (c.visit)
            user.check(1320, c.tick);
        if (c.when >= 0)
            user.check(c.when == 0 ? 1321 : 1322, true);
        user.look([&](vqxw::dialog &) {
            if (!c.visit)
                return;
            CClimatePage *p = s.Page(Sheet::PAGE_PHASE);
            if (c.chosen >= 0)
                p->Control<QComboBox>(1325)->setCurrentIndex(c.chosen);
            if (c.pick) {
                p->Control<QDateTimeEdit>(1323)->setDateTime(QDateTime::fromSecsSinceEpoch(moment + 86400));
                pickers_follow = p->Control<QDateTimeEdit>(1324)->dateTime().toSecsSinceEpoch() == moment + 86400;
            }
            const bool picker_on = c.tick && (c.when == 1 || (c.when < 0 && c.time != 0));
            enabled_ok = p->Control(1325)->isEnabled() == c.tick && p->Control(1321)->isEnabled() == c.tick &&
                         p->Control(1323)->isEnabled() == picker_on && p->Control(1324)->isEnabled() == picker_on;
        });
        ASSERT_EQ(zss_run(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_EQ(r.hw_a, c.phase_after);
        EXPECT_EQ(r.hw_b, c.time_after);
        EXPECT_EQ(r.hw_c, c.target_after);
        if (c.visit) {
            EXPECT_EQ(name, QString::fromUtf8(c.shown_name));
            EXPECT_TRUE(enabled_ok);
        }
        if (c.pick) {
            EXPECT_TRUE(pickers_follow);
        }
    }
}

// The subphase page: the change with its end, the drying edits' enabling, and the values of
// those edits written back whatever is chosen.
TEST(Zt620SettingsSheet, SubphaseChange)
{
    const uint32_t moment = 1767225600 + 3600 * 20;
    const struct {
        const char *what;
        uint32_t sub, off;
        bool tick;
        unsigned radio; // 0 untouched
        bool pick;
        uint32_t sub_after, off_after;
        bool drying_enabled;
        const char *name;
    } cases[] = {
        {"switched off", 1, moment, true, 1329, false, 0, 0, false, "osusz. po podl."},
        {"gassing until the moment picked", 0, 0, true, 1331, true, 2, moment, false, "brak"},
        {"drying", 0, 0, true, 1330, true, 1, moment, true, "brak"},
        {"not ticked: kept", 2, moment, false, 0, false, 2, moment, false, "gazowanie"},
        {"unknown number", 7, moment, false, 0, false, 7, moment, false, "?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt620a_settings_t r = zss_valid(7, 0);
        r.hw_d = c.sub;
        r.hw_e = c.off;
        Sheet s(7);
        QString name;
        bool drying = !c.drying_enabled;
        run user;
        user.look([&](vqxw::dialog &) {
            ASSERT_TRUE(s.SetActivePage(Sheet::PAGE_SUBPHASE));
            name = s.Page(Sheet::PAGE_SUBPHASE)->Control<QLabel>(1337)->text();
        });
        user.check(1328, c.tick);
        if (c.radio != 0)
            user.check(c.radio, true);
        user.look([&](vqxw::dialog &) {
            CClimatePage *p = s.Page(Sheet::PAGE_SUBPHASE);
            if (c.pick)
                p->Control<QDateTimeEdit>(1333)->setDateTime(QDateTime::fromSecsSinceEpoch(moment));
            drying = p->Control(1334)->isEnabled() && p->Control(1335)->isEnabled() && p->Control(1336)->isEnabled();
            zss_type(s, Sheet::PAGE_SUBPHASE, 1336, 61);
        });
        ASSERT_EQ(zss_run(s, r, user.press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_EQ(r.hw_d, c.sub_after);
        EXPECT_EQ(r.hw_e, c.off_after);
        EXPECT_EQ(drying, c.drying_enabled);
        EXPECT_EQ(r.blk3_o, 61);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
    }
}

// An empty or out-of-range value keeps its page (the page cannot be left, OK is refused) with
// the message of its kind; a subphase click takes the page's values and refuses at once.
TEST(Zt620SettingsSheet, RefusedValuesKeepThePage)
{
    const struct {
        int page;
        unsigned control;
        const char *text; // null: a scaled value
        int32_t scaled;
        unsigned message;
    } cases[] = {
        {3, 1055, nullptr, 256, vqxw::IDS_DDX_OUT_OF_RANGE}, // dT 25.6
        {3, 1048, "", 0, vqxw::IDS_DDX_NO_VALUE},
        {6, 1286, nullptr, 60001, vqxw::IDS_DDX_OUT_OF_RANGE},
        {1, 1334, nullptr, -1001, vqxw::IDS_DDX_OUT_OF_RANGE},
        {2, 1268, nullptr, 101, vqxw::IDS_DDX_OUT_OF_RANGE},
        {7, 1266, nullptr, 101, vqxw::IDS_DDX_OUT_OF_RANGE}, // 10.1
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        zt620a_settings_t r = zss_valid(7, 0);
        const zt620a_settings_t before = r;
        Sheet s(7);
        bool left = true;
        int shown_after_ok = -1;
        run user;
        user.look([&](vqxw::dialog &) {
                ASSERT_TRUE(s.SetActivePage(c.page));
                if (c.text != nullptr)
                    s.Page(c.page)->Edit(c.control)->setText(QString::fromUtf8(c.text));
                else
                    zss_type(s, c.page, c.control, c.scaled);
                left = s.SetActivePage(c.page == 0 ? 1 : 0);
            })
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &) { shown_after_ok = s.GetActiveIndex(); })
            .press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        ASSERT_EQ(zss_run(s, r, user), vqxw::IDCANCEL);
        EXPECT_FALSE(left);
        EXPECT_EQ(shown_after_ok, c.page);
        ASSERT_EQ(boxes.boxes().size(), 2u);
        const QString text = boxes.boxes()[0].text;
        if (c.message == vqxw::IDS_DDX_NO_VALUE) {
            EXPECT_EQ(text, vqxw::load_string(c.message));
        } else {
            CZT620ValueEdit *e = s.Page(c.page)->Edit(c.control);
            EXPECT_EQ(text, vqxw::format_text(vqxw::load_string(c.message), e->FormatValue(e->Descriptor().min),
                                              e->FormatValue(e->Descriptor().max)));
        }
        EXPECT_EQ(zss_bytes(r), zss_bytes(before));
    }
    // A click on the subphase page with an empty drying edit.
    zt620a_settings_t r = zss_valid(7, 0);
    Sheet s(7);
    run user;
    user.look([&](vqxw::dialog &) {
            ASSERT_TRUE(s.SetActivePage(Sheet::PAGE_SUBPHASE));
            s.Page(Sheet::PAGE_SUBPHASE)->Edit(1335)->setText(QString());
        })
        .check(1328, true)
        .press(vqxw::IDCANCEL);
    vqxw::message_box_script boxes;
    ASSERT_EQ(zss_run(s, r, user), vqxw::IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_DDX_NO_VALUE));
}

// The common pages: version 1's cooler protection (bit 22 of the control word, its set
// temperature enabled with it), the other versions' CO2 reduction and their two edits that
// stay disabled and are never written.
TEST(Zt620SettingsSheet, CommonPageOfEachVersion)
{
    for (bool frost : {false, true}) {
        zt620a_settings_t r = zss_valid(1, 0);
        r.hw_f = frost ? 0x00A5A5A5u & ~(1u << 22) : 0x00FFFFFFu;
        const uint32_t other_bits = r.hw_f & ~(1u << 22);
        const uint16_t co2_delta = r.blk2_j[0];
        Sheet s(1);
        bool set_enabled = !frost;
        run user;
        user.look([&](vqxw::dialog &) { ASSERT_TRUE(s.SetActivePage(Sheet::PAGE_COMMON)); })
            .check(CDialogZT620SettingsCommonOld::IDC_FROST, frost)
            .look([&](vqxw::dialog &) {
                set_enabled = s.Page(Sheet::PAGE_COMMON)->Control(CDialogZT620SettingsCommonOld::IDC_COOLER_T)->isEnabled();
                zss_type(s, Sheet::PAGE_COMMON, CDialogZT620SettingsCommonOld::IDC_COOLER_T, 45);
            })
            .press(vqxw::IDOK);
        ASSERT_EQ(zss_run(s, r, user), vqxw::IDOK);
        EXPECT_EQ(set_enabled, frost);
        EXPECT_EQ(r.hw_f, other_bits | (frost ? 1u << 22 : 0u));
        EXPECT_EQ(r.blk2_j[3], 45);
        EXPECT_EQ(r.blk2_j[0], co2_delta);
    }
    zt620a_settings_t r = zss_valid(7, 0);
    const zt620a_settings_t before = r;
    Sheet s(7);
    bool disabled = false;
    run user;
    user.look([&](vqxw::dialog &) {
            ASSERT_TRUE(s.SetActivePage(Sheet::PAGE_COMMON));
            CClimatePage *p = s.Page(Sheet::PAGE_COMMON);
            disabled = !p->Control(1060)->isEnabled() && !p->Control(1061)->isEnabled() && !p->Control(1347)->isEnabled();
        })
        .press(vqxw::IDOK);
    ASSERT_EQ(zss_run(s, r, user), vqxw::IDOK);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(r.hw_f, before.hw_f);
    EXPECT_EQ(r.blk2_j[3], before.blk2_j[3]);
}

// The device's command runs the sheet through its slot: the caption is the device's name and
// the sheet's title; Cancel gives false and leaves the record alone.
TEST(Zt620SettingsSheet, RunFromTheDeviceCaptionAndCancel)
{
    device_test::offline_site<> site({{1, "ZT620A"}});
    CDeviceGeneric device(site.library[1], &site.site);
    for (int answer : {vqxw::IDCANCEL, vqxw::IDOK}) {
        zt620a_settings_t r = zss_valid(7, 2);
        const zt620a_settings_t before = r;
        QString caption;
        int shown = -1;
        vqxw::dialog_script script{run().look([&](vqxw::dialog &d) {
                                             caption = d.windowTitle();
                                             shown = static_cast<Sheet &>(d).GetActiveIndex();
                                             zss_type(static_cast<Sheet &>(d), 4, 1272, 99);
                                         }).press(unsigned(answer))};
        EXPECT_EQ(RunZT620SettingsSheet(device, r), answer == vqxw::IDOK);
        EXPECT_EQ(caption, device.GetDisplayName() + QStringLiteral(" - Ustawienia podstawowe"));
        EXPECT_EQ(shown, 4);
        if (answer == vqxw::IDCANCEL) {
            EXPECT_EQ(zss_bytes(r), zss_bytes(before));
        } else {
            EXPECT_EQ(r.blk3_g[1], 99);
        }
    }
}

} // namespace
