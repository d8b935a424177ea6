// The ZT622 floor humidification dialog over a settings record: the stored mode's radio and
// "Z chemią" and back (a code without a radio kept), the enabling of the radios, the periodic
// mode's check, the state's text, and the five values written back even when disabled.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <cstring>

#include "climate/climate_string_ids.h"
#include "climate/zt622_floor_hum_dialog.h"
#include "controls/format.h"
#include "controls/value_edit.h"
#include "records/zt622_layout.h"
#include "records/zt62x_layout.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using D = CDialogZT622FloorHum;

// Every byte is 0xA5 before the dialog's six fields are set, so a stray write elsewhere, even of a
// 0, differs from a copy. The mode is taken as given, without a range check, so codes without a
// radio can be stored too.
zt622_settings_t fhd_record(uint8_t mode)
{
    zt622_settings_t r;
    std::memset(r.bytes, 0xA5, sizeof r.bytes);
    r.bytes[ZT622_S_FLOOR_HUM_MODE] = mode;
    zt62x_put_u16(r.bytes, ZT622_S_FLOOR_HUM_TIME, 30);
    zt62x_put_u16(r.bytes, ZT622_S_FLOOR_HUM_PERIOD, 120);
    // Kept in tenths: 55 reads as 5.5 in the edit.
    zt62x_put_u16(r.bytes, ZT622_S_FLOOR_HUM_RH_DEVIATION, 55);
    zt62x_put_u16(r.bytes, ZT622_S_FLOOR_HUM_EXCEED_TIME, 10);
    zt62x_put_u16(r.bytes, ZT622_S_FLOOR_HUM_MIN_INTERVAL, 60);
    return r;
}

// A value with one decimal as the client writes it.
QString fhd_tenths(const char *whole, const char *tenths)
{
    return QString::fromLatin1(whole) + QLatin1Char(FormatDecimalSeparator()) +
           QString::fromLatin1(tenths);
}

// The record run through the dialog with a script; the dialog's result.
int fhd_run(zt622_settings_t &record, uint8_t state, run user)
{
    // The script has to exist before DoModal and outlive it, because its steps stand in for the
    // user while the dialog is modal.
    vqxw::dialog_script script{user};
    D dialog;
    Zt622FillFloorHum(dialog, record, state);
    const int result = dialog.DoModal();
    // A cancelled run skips the store, so the record must come out exactly as it went in.
    if (result == vqxw::IDOK)
        Zt622StoreFloorHum(dialog, record);
    return result;
}

} // namespace

TEST(Zt622FloorHum, StoredModesAndTheirChoices)
{
    // Modes 1 and 2 share radio 1 and differ in the tick alone, so from 3 on the radio index is
    // the mode less one. Codes 5 and 0xFF have no radio and give -1.
    const struct {
        uint8_t mode;
        int radio;
        bool chemicals;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {3, 2, false},
                 {4, 3, false}, {5, -1, false}, {0xFF, -1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode));
        const zt622_floor_hum_choice got = Zt622FloorHumChoice(c.mode);
        EXPECT_EQ(got.radio, c.radio);
        EXPECT_EQ(got.chemicals, c.chemicals);
        // The way back takes the stored mode as a fallback: 2 becomes radio 1 with the tick and
        // then 2 again, while 5 becomes -1 and returns through the fallback.
        EXPECT_EQ(Zt622FloorHumMode(got, c.mode), c.mode);
    }
    // "Z chemią" counts with "jednorazowo" only; no radio keeps what is stored.
    EXPECT_EQ(Zt622FloorHumMode({1, true}, 0), 2);
    // The tick must not add one to the other radios' modes: radio 2 with it stays 3 and does not
    // become 4.
    EXPECT_EQ(Zt622FloorHumMode({2, true}, 0), 3);
    EXPECT_EQ(Zt622FloorHumMode({-1, true}, 9), 9);

    // State 2 lies between known codes and still has no text, so the lookup can't be a plain range
    // check.
    const struct {
        int state;
        QString text;
    } states[] = {{0, u8"wyłączone"}, {1, u8"oczekiwanie"}, {3, u8"w trakcie"}, {2, "?"},
                  {255, "?"}};
    for (const auto &s : states)
        EXPECT_EQ(Zt622FloorHumStateText(s.state), s.text) << s.state;
}

TEST(Zt622FloorHum, RadiosEnableTheirValuesAndTheStateShows)
{
    // Per radio: time, chemicals, period, and the three deviation edits.
    const struct {
        unsigned radio;
        bool time, chemicals, period, by_rh;
    } cases[] = {{D::IDC_OFF, false, false, false, false},
                 {D::IDC_ONCE, true, true, false, false},
                 {D::IDC_PERIODIC, true, false, true, false},
                 {D::IDC_BY_RH, true, false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.radio);
        // Mode 2 opens on "jednorazowo" with the chemicals ticked, so the other radios have to
        // switch enabled controls off, and pressing IDC_ONCE must leave them as they are.
        zt622_settings_t record = fhd_record(2);
        // Set inside the look step; without it a step that did not run would pass, as its
        // expectations would not be evaluated.
        bool looked = false;
        fhd_run(record, 1,
                run().press(c.radio).look([&](vqxw::dialog &d) {
                    looked = true;
                    auto *self = static_cast<D *>(&d);
                    EXPECT_EQ(self->Edit(D::IDC_TIME)->isEnabled(), c.time);
                    EXPECT_EQ(d.Control<QCheckBox>(D::IDC_CHEMICALS)->isEnabled(), c.chemicals);
                    EXPECT_EQ(self->Edit(D::IDC_PERIOD)->isEnabled(), c.period);
                    // The three deviation edits go together: all enabled with IDC_BY_RH and all
                    // disabled with the other radios.
                    for (unsigned id : {D::IDC_DEVIATION, D::IDC_EXCEED, D::IDC_MIN_INTERVAL})
                        EXPECT_EQ(self->Edit(id)->isEnabled(), c.by_rh) << id;
                    EXPECT_EQ(d.Control<QLabel>(D::IDC_STATE)->text(), u8"oczekiwanie");
                    // Disabled edits keep their values.
                    EXPECT_EQ(self->Edit(D::IDC_PERIOD)->text(), "120");
                    EXPECT_EQ(self->Edit(D::IDC_DEVIATION)->text(), fhd_tenths("5", "5"));
                }).press(vqxw::IDCANCEL));
        EXPECT_TRUE(looked);
    }
    // A stored code without a radio opens with none checked, and OK keeps the code.
    zt622_settings_t record = fhd_record(7);
    const int result = fhd_run(record, 0, run().look([](vqxw::dialog &d) {
        for (unsigned id : {D::IDC_OFF, D::IDC_ONCE, D::IDC_PERIODIC, D::IDC_BY_RH})
            EXPECT_FALSE(d.Control<QRadioButton>(id)->isChecked()) << id;
    }).press(vqxw::IDOK));
    EXPECT_EQ(result, vqxw::IDOK);
    // With no radio checked the choice is -1, so the store falls back to the code already in the
    // record, here 7.
    EXPECT_EQ(record.bytes[ZT622_S_FLOOR_HUM_MODE], 7);
}

TEST(Zt622FloorHum, OkWritesTheModeAndFiveValuesAfterThePeriodicCheck)
{
    // One run of the dialog and what it must leave. The mode and the three values are compared
    // after an accepted OK; after a cancel the whole record is compared with its copy instead.
    struct ok_case {
        const char *what;
        uint8_t stored;
        run user;
        int result;
        int boxes;
        bool period_message; // the box is the periodic mode's
        uint8_t mode;
        uint16_t time, period, deviation;
    };
    // A refused OK leaves the dialog open, so those scripts need IDCANCEL to end, and the result
    // is the cancel's. The periodic check accepts a time equal to the period (90 and 90) and
    // refuses 121 against 120 or a period of 0. It looks at the radio chosen at OK: a period of 0
    // typed under IDC_PERIODIC is stored once IDC_BY_RH is chosen. The range check has no such
    // condition: 14401 is refused in mode 0, where the time edit is disabled.
    const ok_case cases[] = {
        {"once with chemicals", 0,
         run().press(D::IDC_ONCE).check(D::IDC_CHEMICALS, true).fill(D::IDC_TIME, "45").press(
             vqxw::IDOK),
         vqxw::IDOK, 0, false, 2, 45, 120, 55},
        {"time equal to the period", 0,
         run().press(D::IDC_PERIODIC).fill(D::IDC_TIME, "90").fill(D::IDC_PERIOD, "90").press(
             vqxw::IDOK),
         vqxw::IDOK, 0, false, 3, 90, 90, 55},
        {"periodic with a period of 0", 0,
         run().press(D::IDC_PERIODIC).fill(D::IDC_PERIOD, "0").press(vqxw::IDOK).press(
             vqxw::IDCANCEL),
         vqxw::IDCANCEL, 1, true, 0, 30, 120, 55},
        {"periodic with the time above the period", 0,
         run().press(D::IDC_PERIODIC).fill(D::IDC_TIME, "121").press(vqxw::IDOK).press(
             vqxw::IDCANCEL),
         vqxw::IDCANCEL, 1, true, 0, 30, 120, 55},
        {"a period of 0 outside the periodic mode", 3,
         run().press(D::IDC_BY_RH).fill(D::IDC_DEVIATION, fhd_tenths("12", "5")).press(D::IDC_PERIODIC).fill(
             D::IDC_PERIOD, "0").press(D::IDC_BY_RH).press(vqxw::IDOK),
         vqxw::IDOK, 0, false, 4, 30, 0, 125},
        {"off keeps and writes every value", 4, run().press(D::IDC_OFF).press(vqxw::IDOK),
         vqxw::IDOK, 0, false, 0, 30, 120, 55},
        {"a value out of range keeps the dialog", 0,
         run().fill(D::IDC_TIME, "14401").press(vqxw::IDOK).press(vqxw::IDCANCEL),
         vqxw::IDCANCEL, 1, false, 0, 30, 120, 55},
    };
    for (const ok_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Created before the run so that it collects the boxes the dialog raises during it.
        vqxw::message_box_script boxes;
        zt622_settings_t record = fhd_record(c.stored);
        const zt622_settings_t before = record;
        EXPECT_EQ(fhd_run(record, 0, c.user), c.result);
        // Fatal on a mismatch, because the first box is read by index below.
        ASSERT_EQ(boxes.boxes().size(), size_t(c.boxes));
        if (c.boxes == 1) {
            // The comparison works both ways: the out-of-range box must not begin with the
            // periodic mode's text.
            EXPECT_EQ(boxes.boxes()[0].text.startsWith(
                          vqxw::load_string(vqxw::IDS_ZT622_FLOOR_HUM_PERIOD_BAD)),
                      c.period_message);
        }
        if (c.result != vqxw::IDOK) {
            EXPECT_EQ(std::memcmp(record.bytes, before.bytes, sizeof record.bytes), 0);
            continue;
        }
        EXPECT_EQ(record.bytes[ZT622_S_FLOOR_HUM_MODE], c.mode);
        EXPECT_EQ(zt62x_u16(record.bytes, ZT622_S_FLOOR_HUM_TIME), c.time);
        EXPECT_EQ(zt62x_u16(record.bytes, ZT622_S_FLOOR_HUM_PERIOD), c.period);
        EXPECT_EQ(zt62x_u16(record.bytes, ZT622_S_FLOOR_HUM_RH_DEVIATION), c.deviation);
        // No script types into these two edits, so they must come back as fhd_record set them,
        // through edits that are disabled in some of the modes.
        EXPECT_EQ(zt62x_u16(record.bytes, ZT622_S_FLOOR_HUM_EXCEED_TIME), 10);
        EXPECT_EQ(zt62x_u16(record.bytes, ZT622_S_FLOOR_HUM_MIN_INTERVAL), 60);
        // Nothing outside the dialog's fields changes.
        zt622_settings_t masked = record;
        // Copies the old bytes over the span from the mode to the second byte of the minimum
        // interval, so that what is left to compare lies outside it. This relies on the mode being
        // the first of the dialog's fields in the record and the minimum interval the last.
        std::memcpy(masked.bytes + ZT622_S_FLOOR_HUM_MODE, before.bytes + ZT622_S_FLOOR_HUM_MODE,
                    ZT622_S_FLOOR_HUM_MIN_INTERVAL + 2 - ZT622_S_FLOOR_HUM_MODE);
        EXPECT_EQ(std::memcmp(masked.bytes, before.bytes, sizeof record.bytes), 0);
    }
}
