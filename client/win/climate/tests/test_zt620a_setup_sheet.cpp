// The ZT620A set-up sheet through a dialog script: a record given back with the user's edits
// and nothing else (the probe byte rebuilt, a meter code outside the table rewritten), the
// pages and controls the ROM, record and program versions offer, the duty-cycle periods that
// follow the relay functions, the two CO2 pages (the old layouts' meter range), the CO2
// calibration run from its page, the refusals that keep a page, Cancel, and the run from a
// device with its caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <random>
#include <vector>

#include "climate/zt620_dialogs.h"
#include "climate/zt620a_setup_sheet.h"
#include "device/device_generic.h"
#include "records/zt620a_record.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "../../device/tests/device_test_support.h"
#include "zt620_sheet_support.h"

namespace {

using run = vqxw::dialog_script::run;
using ZaSheet = CDialogZT620Setup;
using Relays = CDialogZT620SetupRelays;
using Vout = CDialogZT620SetupVout;
using CO2 = CDialogZT620SetupCO2;
using CO2Old = CDialogZT620SetupCO2Old;

std::vector<uint8_t> zas_bytes(const zt620a_settings_t &r)
{
    return zt620_test::encoded(vqxs_zt620a_settings_serialize, r, VQXS_ZT620A_RECORD_VERSION);
}

// Random bytes, every field the sheet shows within its limits and every choice one of its
// items.
zt620a_settings_t zas_valid(unsigned seed, uint8_t version = 7)
{
    zt620a_settings_t r;
    std::mt19937 gen(seed);
    auto *p = reinterpret_cast<unsigned char *>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        p[i] = static_cast<unsigned char>(gen());
    r.layout = version;
    r.gen_a &= 0x7F;
    r.gen_b = 600;
    for (int i = 0; i < 7; ++i) {
        r.inputs[i] = uint32_t(i + 1);
        r.blk2_e[i] = int16_t(100 + 10 * i);
    }
    for (int i = 0; i < 5; ++i) {
        r.relay_no[i] = uint32_t(9 - i);
        r.relay_inv[i] = uint32_t(i % 2);
    }
    r.blk2_h[0] = 2; // system mode
    r.blk2_h[1] = 1;
    r.blk2_h[2] = 4; // EE80, own calibration
    r.blk2_h[3] = 12;
    r.blk2_h[4] = 0;
    r.blk2_i[0] = 300;
    r.blk2_i[1] = 9999;
    return r;
}

int zas_run(ZaSheet &s, zt620a_settings_t &r, run user)
{
    FillZT620Setup(s, r);
    vqxw::dialog_script script{user};
    const int result = s.DoModal();
    if (result == vqxw::IDOK)
        StoreZT620Setup(s, r);
    return result;
}

run &zas_on(run &user, ZaSheet &s, int page, std::function<void(CClimatePage &)> fn)
{
    return user.look([&s, page, fn](vqxw::dialog &) {
        ASSERT_TRUE(s.SetActivePage(page)) << page;
        fn(*s.Page(page));
    });
}

void zas_set(CClimatePage &page, unsigned id, bool on)
{
    QAbstractButton *b = page.Button(id);
    ASSERT_NE(b, nullptr) << id;
    b->setChecked(on);
}

void zas_choose(CClimatePage &page, unsigned id, int index)
{
    auto *list = page.Control<QComboBox>(id);
    ASSERT_NE(list, nullptr) << id;
    list->setCurrentIndex(index);
}

bool zas_enabled(CClimatePage &page, unsigned id)
{
    QWidget *w = page.Control(id);
    EXPECT_NE(w, nullptr) << id;
    return w != nullptr && w->isEnabled();
}

// Every page opened and edited: the record comes back with those edits and nothing else.
TEST(Zt620ASetupSheet, OkGivesBackTheEditsAndNothingElse)
{
    zt620a_settings_t r = zas_valid(3);
    r.hw_f = 0xA5A5A5A5u & ~(1u << 9) & ~(1u << 18);
    const zt620a_settings_t before = r;
    ZaSheet s(nullptr, 5, 7, 0x070A);
    run user;
    zas_on(user, s, ZaSheet::PAGE_GENERIC, [](CClimatePage &p) {
        zas_set(p, 1192, true);        // bit 18: ZT-652
        zas_set(p, 2132, true);        // bit 9: freon
        zt620_test::type(p, 1287, "3600");
    });
    zas_on(user, s, ZaSheet::PAGE_INPUTS, [](CClimatePage &p) { zas_set(p, 1420, !p.IsChecked(1420)); });
    zas_on(user, s, ZaSheet::PAGE_RELAYS, [](CClimatePage &p) {
        zas_choose(p, 1249, 12);
        zt620_test::type(p, 1205, "2400");
    });
    zas_on(user, s, ZaSheet::PAGE_VOUT, [](CClimatePage &p) {
        zas_choose(p, 1258, 8);
        zas_set(p, 1250, true);
    });
    zas_on(user, s, ZaSheet::PAGE_CO2, [](CClimatePage &p) {
        zas_set(p, 1208, true);
        zas_set(p, CO2::IDC_METER_IGM, true);
        zt620_test::type(p, 1239, "0");
    });
    user.press(vqxw::IDOK);
    vqxw::message_box_script boxes;
    ASSERT_EQ(zas_run(s, r, user), vqxw::IDOK);
    EXPECT_TRUE(boxes.boxes().empty());

    zt620a_settings_t expected = before;
    expected.hw_f |= (1u << 18) | (1u << 9);
    expected.gen_b = 3600;
    expected.gen_a ^= 1u << 5;
    expected.inputs[1] = 12;
    expected.blk2_e[2] = 2400;
    expected.relay_no[4] = 8;
    expected.relay_inv[1] = 0;
    expected.blk2_h[0] = 1;
    expected.blk2_h[2] = 6; // IGM0171 keeps the own calibration
    expected.blk2_i[1] = 0;
    EXPECT_EQ(zt620_test::first_difference(zas_bytes(r), zas_bytes(expected)), -1);
    EXPECT_EQ(r.hw_f, expected.hw_f);
}

// OK at once: the probe byte loses its bit 7, a meter code outside the table becomes 1; a code
// no list or radio offers is kept.
TEST(Zt620ASetupSheet, MeterCodesAndUntouchedPages)
{
    const struct {
        uint8_t code;
        int meter, calibration;
        uint8_t written;
    } cases[] = {
        {255, 0, 0, 255}, {1, 1, 0, 1}, {2, 1, 1, 2}, {3, 2, 0, 3}, {4, 2, 1, 4},
        {5, 3, 0, 5},     {6, 3, 1, 6}, {0, 1, 0, 1}, {7, 1, 0, 1}, {254, 1, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.code));
        zt620a_settings_t r = zas_valid(4);
        r.gen_a |= 0x80;
        r.blk2_h[2] = c.code;
        r.inputs[3] = 12;     // beyond a 6.0 program's functions
        r.relay_no[2] = 40;   // no such output function
        r.relay_inv[1] = 7;   // no such range
        r.blk2_h[0] = 9;      // no such mode
        zt620a_settings_t expected = r;
        expected.gen_a &= 0x7F;
        expected.blk2_h[2] = c.written;
        ZaSheet s(nullptr, 5, 7, 0x0600);
        int meter = -2, calibration = -2;
        run user;
        zas_on(user, s, ZaSheet::PAGE_CO2, [&](CClimatePage &p) {
            meter = p.RadioIndex({CO2::IDC_METER_FUJI, CO2::IDC_METER_TELAIRE, CO2::IDC_METER_EE80, CO2::IDC_METER_IGM});
            calibration = p.RadioIndex({CO2::IDC_CAL_DEFAULT, CO2::IDC_CAL_OWN});
        });
        zas_on(user, s, ZaSheet::PAGE_RELAYS, [](CClimatePage &) {});
        zas_on(user, s, ZaSheet::PAGE_VOUT, [](CClimatePage &) {});
        user.press(vqxw::IDOK);
        ASSERT_EQ(zas_run(s, r, user), vqxw::IDOK);
        EXPECT_EQ(meter, c.meter);
        EXPECT_EQ(calibration, c.calibration);
        EXPECT_EQ(zt620_test::first_difference(zas_bytes(r), zas_bytes(expected)), -1);
    }
}

// What the versions offer.
TEST(Zt620ASetupSheet, PagesFollowTheVersions)
{
    const struct {
        unsigned rom, record, program;
        bool air_source, precooler, freon, probes_4, relay_1, relay_7, vout_2, vout_3, direction;
        int functions;
        const char *psychrometer;
    } cases[] = {
        {1, 1, 0x0500, false, false, false, false, true, false, false, false, false, 10, "Psychrometr"},
        {2, 3, 0x0609, false, true, false, false, true, true, false, false, false, 11, "Psychrometr"},
        {3, 6, 0x0708, false, true, false, false, true, true, true, false, true, 12, "Psychrometr"},
        {4, 7, 0x0709, false, true, true, true, false, true, true, false, true, 12, "Psychrometr"},
        {5, 8, 0x070A, true, true, true, true, false, true, true, true, true, 13, "Psychrometr / ZT-652"},
        {6, 8, 0x0900, false, true, true, true, false, true, true, true, true, 13, "Psychrometr"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rom * 100 + c.record);
        zt620a_settings_t r = zas_valid(5, uint8_t(c.record));
        ZaSheet s(nullptr, c.rom, c.record, c.program);
        std::vector<bool> seen;
        int functions = -1;
        QString psychrometer;
        bool hidden = false;
        run user;
        zas_on(user, s, ZaSheet::PAGE_GENERIC, [&](CClimatePage &p) {
            seen.push_back(zas_enabled(p, 1191) && zas_enabled(p, 1192) && zas_enabled(p, 1505));
            seen.push_back(zas_enabled(p, 2131));
            seen.push_back(zas_enabled(p, 2132));
            hidden = !p.Control(1286)->isVisibleTo(&p) && !p.Control(1263)->isVisibleTo(&p);
        });
        zas_on(user, s, ZaSheet::PAGE_INPUTS, [&](CClimatePage &p) {
            seen.push_back(zas_enabled(p, 1418) && zas_enabled(p, 1420));
            psychrometer = p.Control<QAbstractButton>(1422)->text();
        });
        zas_on(user, s, ZaSheet::PAGE_RELAYS, [&](CClimatePage &p) {
            seen.push_back(zas_enabled(p, 1244) && zas_enabled(p, 1314));
            seen.push_back(zas_enabled(p, 1254) && zas_enabled(p, 1315));
            functions = p.Control<QComboBox>(1250)->count();
        });
        zas_on(user, s, ZaSheet::PAGE_VOUT, [&](CClimatePage &p) {
            seen.push_back(zas_enabled(p, 1249) && zas_enabled(p, 1507) && zas_enabled(p, 1251));
            seen.push_back(zas_enabled(p, 1258) && zas_enabled(p, 1510) && zas_enabled(p, 1259));
            EXPECT_TRUE(zas_enabled(p, 1246));
        });
        zas_on(user, s, ZaSheet::PAGE_CO2, [&](CClimatePage &p) { seen.push_back(zas_enabled(p, 1382) && zas_enabled(p, 1506)); });
        user.press(vqxw::IDCANCEL);
        ASSERT_EQ(zas_run(s, r, user), vqxw::IDCANCEL);
        const std::vector<bool> expected = {c.air_source, c.precooler, c.freon,  c.probes_4, c.relay_1,
                                            c.relay_7,    c.vout_2,    c.vout_3, c.direction};
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(functions, c.functions);
        EXPECT_EQ(psychrometer, QString::fromUtf8(c.psychrometer));
        EXPECT_TRUE(hidden);
        EXPECT_EQ(s.GetPageCount(), 5);
    }
}

// A period is enabled while a relay that counts has its function; relay 1 does not count on a
// ROM above 3 nor relay 7 below 2. The cooler's note follows the freon cooling choice.
TEST(Zt620ASetupSheet, PeriodsFollowTheRelayFunctions)
{
    zt620a_settings_t r = zas_valid(6);
    for (uint32_t &m : r.inputs)
        m = 0;
    r.inputs[0] = 1;  // humidifier on relay 1 (not counted on ROM 4)
    r.inputs[6] = 11; // pre-cooler on relay 7
    r.hw_f &= ~(1u << 9);
    ZaSheet s(nullptr, 4, 7, 0x070A);
    bool humid_at_start = true, precooler = false, humid_after = false, drier_after = true, heater_kept = true;
    QString note_before, note_after;
    run user;
    zas_on(user, s, ZaSheet::PAGE_RELAYS, [&](CClimatePage &p) {
        humid_at_start = zas_enabled(p, 1194) || zas_enabled(p, 1511) || zas_enabled(p, 1512);
        precooler = zas_enabled(p, 1209) && zas_enabled(p, 1523);
        note_before = p.Control<QLabel>(Relays::IDC_COOLER_NOTE)->text();
        zas_choose(p, 1252, 1);
        humid_after = zas_enabled(p, 1194) && zas_enabled(p, 1512);
        drier_after = zas_enabled(p, 1204);
        zas_choose(p, 1251, 3);
        zas_choose(p, 1251, 0);
        heater_kept = zas_enabled(p, 1205);
    });
    zas_on(user, s, ZaSheet::PAGE_GENERIC, [](CClimatePage &p) { zas_set(p, 2132, true); });
    zas_on(user, s, ZaSheet::PAGE_RELAYS, [&](CClimatePage &p) { note_after = p.Control<QLabel>(Relays::IDC_COOLER_NOTE)->text(); });
    user.press(vqxw::IDOK);
    ASSERT_EQ(zas_run(s, r, user), vqxw::IDOK);
    EXPECT_FALSE(humid_at_start);
    EXPECT_TRUE(precooler);
    EXPECT_TRUE(humid_after);
    EXPECT_FALSE(drier_after);
    EXPECT_FALSE(heater_kept);
    EXPECT_TRUE(note_before.isEmpty());
    EXPECT_EQ(note_after, QStringLiteral("(minimalny czas wł/wył)"));
    EXPECT_EQ(r.inputs[0], 1u); // a disabled list keeps its code
    EXPECT_EQ(r.inputs[4], 1u);
}

// The current page's enabling: the system mode's edits, the FUJI meter forcing the default
// calibration, the calibration button while the own calibration is set.
TEST(Zt620ASetupSheet, CO2PageEnabling)
{
    zt620a_settings_t r = zas_valid(7);
    ZaSheet s(nullptr, 5, 7, 0x070A);
    std::vector<bool> seen;
    run user;
    zas_on(user, s, ZaSheet::PAGE_CO2, [&](CClimatePage &p) {
        seen.push_back(zas_enabled(p, 1212) && zas_enabled(p, 1213) && zas_enabled(p, 1214));
        seen.push_back(zas_enabled(p, CO2::IDC_CALIBRATE));
        zas_set(p, 1207, true);
        seen.push_back(zas_enabled(p, 1212) || zas_enabled(p, 1214));
        seen.push_back(zas_enabled(p, 1239));
        zas_set(p, CO2::IDC_METER_FUJI, true);
        seen.push_back(p.IsChecked(CO2::IDC_CAL_DEFAULT));
        seen.push_back(zas_enabled(p, CO2::IDC_CAL_DEFAULT) || zas_enabled(p, CO2::IDC_CAL_OWN));
        seen.push_back(zas_enabled(p, CO2::IDC_CALIBRATE));
        zas_set(p, CO2::IDC_METER_TELAIRE, true);
        zas_set(p, CO2::IDC_CAL_OWN, true);
        seen.push_back(zas_enabled(p, CO2::IDC_CALIBRATE));
    });
    user.press(vqxw::IDOK);
    ASSERT_EQ(zas_run(s, r, user), vqxw::IDOK);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false, true, true, false, false, true}));
    EXPECT_EQ(r.blk2_h[2], 2);
    EXPECT_EQ(r.blk2_h[0], 0);
}

// "Procedura kalibracyjna": the dialog gets the name and the page's coefficients; its OK hands
// new ones back, its Cancel keeps them.
TEST(Zt620ASetupSheet, CalibrationFromTheCO2Page)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        zt620a_settings_t r = zas_valid(8);
        r.phase[25] = 2000;
        r.phase[26] = int16_t(-150);
        zt620_test::raw_co2_input input;
        input.values = {400, 5000};
        ZaSheet s(nullptr, 5, 7, 0x070A);
        s.SetDisplayName(QStringLiteral("Hala 2"));
        FillZT620Setup(s, r);
        s.CO2Page()->m_name = QStringLiteral("Hala 2");
        s.CO2Page()->m_reader = zt620_test::raw_co2_input::read;
        s.CO2Page()->m_reader_argument = &input;
        QString caption, slope;
        run sheet_user;
        zas_on(sheet_user, s, ZaSheet::PAGE_CO2, [](CClimatePage &p) { zt620_test::click(p, CO2::IDC_CALIBRATE); });
        sheet_user.press(vqxw::IDOK);
        run cal_user = zt620_test::co2_calibration_user(accept, &slope, &caption);
        vqxw::dialog_script script{sheet_user, cal_user};
        vqxw::message_box_script boxes;
        ASSERT_EQ(s.DoModal(), vqxw::IDOK);
        StoreZT620Setup(s, r);
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(caption, QStringLiteral("Hala 2 - kalibracja pomiaru CO2"));
        EXPECT_EQ(slope, QStringLiteral("2000|-150"));
        EXPECT_EQ(input.reads, 2);
        EXPECT_EQ(r.phase[25], accept ? 1000 : 2000);
        EXPECT_EQ(int16_t(r.phase[26]), accept ? 0 : -150);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

// Record versions 1 and 2 opened by a device: the old CO2 page with the meter range in the
// version's word; the page never shown leaves the word as it was. Without a device the current
// page serves every version.
TEST(Zt620ASetupSheet, OldLayoutsMeterRange)
{
    const struct {
        uint8_t version;
        uint16_t stored;
        int choose;         // -1 the page is not opened, 0 FUJI, 1 another meter
        const char *range;  // typed for another meter
        uint16_t written;
        QString shown;
    } cases[] = {
        {1, 0xFFFF, -1, nullptr, 0xFFFF, {}},
        {2, 2500, -1, nullptr, 2500, {}},
        {1, 0xFFFF, 1, nullptr, 10000, QStringLiteral("10000")},
        {2, 0xFFFF, 1, "3000", 3000, QStringLiteral("10000")},
        {1, 2000, 0, nullptr, 0xFFFF, QStringLiteral("2000")},
        {2, 2000, 1, nullptr, 2000, QStringLiteral("2000")},
    };
    zt620_test::named_device device("Hala 3");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version * 100 + c.choose);
        zt620a_settings_t r = zas_valid(9, c.version);
        uint16_t &word = c.version == 1 ? r.phase[28] : r.phase[18];
        word = c.stored;
        const zt620a_settings_t before = r;
        ZaSheet s(&device.device, 3, c.version, 0x0500);
        ASSERT_TRUE(s.OldCO2());
        QString shown;
        bool range_on = false;
        run user;
        if (c.choose >= 0) {
            zas_on(user, s, ZaSheet::PAGE_CO2, [&](CClimatePage &p) {
                shown = p.Edit(CO2Old::IDC_RANGE)->text();
                zas_set(p, c.choose == 0 ? CO2Old::IDC_FUJI : CO2Old::IDC_OTHER, true);
                range_on = zas_enabled(p, CO2Old::IDC_RANGE);
                if (c.range != nullptr)
                    zt620_test::type(p, CO2Old::IDC_RANGE, c.range);
            });
        }
        user.press(vqxw::IDOK);
        ASSERT_EQ(zas_run(s, r, user), vqxw::IDOK);
        EXPECT_EQ(word, c.written);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(range_on, c.choose == 1);
        // The current layouts' CO2 fields are not the old layouts'.
        EXPECT_EQ(r.blk2_h[2], before.blk2_h[2]);
        EXPECT_EQ(r.blk2_i[1], before.blk2_i[1]);
        EXPECT_EQ(r.phase[25], before.phase[25]);
    }
    ZaSheet current(nullptr, 3, 2, 0x0500);
    EXPECT_FALSE(current.OldCO2());
    ZaSheet with_device(&device.device, 3, 3, 0x0500);
    EXPECT_FALSE(with_device.OldCO2());
}

// A value out of its limits keeps its page with the range message, and Cancel then leaves the
// record as it was.
TEST(Zt620ASetupSheet, RefusedValuesKeepThePage)
{
    const struct {
        int page;
        unsigned control;
        const char *text;
    } cases[] = {
        {ZaSheet::PAGE_GENERIC, 1287, "9"},     {ZaSheet::PAGE_GENERIC, 1287, "3601"},
        {ZaSheet::PAGE_RELAYS, 1204, "2401"},   {ZaSheet::PAGE_RELAYS, 1209, "9"},
        {ZaSheet::PAGE_CO2, 1212, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " " + c.text);
        zt620a_settings_t r = zas_valid(10);
        const zt620a_settings_t before = r;
        ZaSheet s(nullptr, 5, 7, 0x070A);
        bool left = true;
        run user;
        zas_on(user, s, c.page, [&](CClimatePage &p) {
            // Every edit enabled, so that a refusal is the value's.
            p.Control(c.control)->setEnabled(true);
            zt620_test::type(p, c.control, c.text);
            left = s.SetActivePage(c.page == 0 ? 1 : 0);
        });
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        ASSERT_EQ(zas_run(s, r, user), vqxw::IDCANCEL);
        EXPECT_FALSE(left);
        ASSERT_EQ(boxes.boxes().size(), 2u); // leaving the page, and OK
        CZT620ValueEdit *e = s.Page(c.page)->Edit(c.control);
        EXPECT_EQ(boxes.boxes()[0].text,
                  vqxw::format_text(vqxw::load_string(vqxw::IDS_DDX_OUT_OF_RANGE), e->FormatValue(e->Descriptor().min),
                                    e->FormatValue(e->Descriptor().max)));
        EXPECT_EQ(zas_bytes(r), zas_bytes(before));
    }
}

// The device's run: the caption, the current CO2 page's name for the calibration, Cancel
// writing nothing and OK giving true.
TEST(Zt620ASetupSheet, RunFromTheDeviceCaptionAndCancel)
{
    device_test::offline_site<> site({{1, "ZT620A"}});
    CDeviceGeneric device(site.library[1], &site.site);
    for (int answer : {vqxw::IDCANCEL, vqxw::IDOK}) {
        zt620a_settings_t r = zas_valid(11);
        const zt620a_settings_t before = r;
        QString caption, name;
        int shown = -1;
        vqxw::dialog_script script{run().look([&](vqxw::dialog &d) {
                                           auto &sheet = static_cast<ZaSheet &>(d);
                                           caption = d.windowTitle();
                                           shown = sheet.GetActiveIndex();
                                           name = sheet.CO2Page()->m_name;
                                           ASSERT_TRUE(sheet.SetActivePage(ZaSheet::PAGE_GENERIC));
                                           zt620_test::type(*sheet.Page(ZaSheet::PAGE_GENERIC), 1287, "20");
                                       })
                                       .press(unsigned(answer))};
        EXPECT_EQ(RunZT620SetupSheet(device, r, 5, 0x070A), answer == vqxw::IDOK);
        EXPECT_EQ(caption, device.GetDisplayName() + QStringLiteral(" - Ustawienia sprzętowe"));
        EXPECT_EQ(name, device.GetDisplayName());
        EXPECT_EQ(shown, ZaSheet::PAGE_GENERIC);
        if (answer == vqxw::IDCANCEL) {
            EXPECT_EQ(zas_bytes(r), zas_bytes(before));
        } else {
            EXPECT_EQ(r.gen_b, 20);
        }
    }
}

} // namespace
