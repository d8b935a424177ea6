// The CO2 calibration of a meter read as a voltage: the points it opens with, the coefficients
// of two points and the refusals of points too close, and the dialog's stages as the user walks
// through them (the input read into the stage's voltage, the coefficients shown and handed back
// after "Akceptuj", nothing handed back after a refusal). The information dialog's texts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt620_dialogs.h"
#include "controls/value_edit.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using C = CDialogZT620CO2Cal;

struct co2t_reader {
    static uint16_t read(void *arg) { return static_cast<co2t_reader *>(arg)->next(); }
    uint16_t next()
    {
        ++reads;
        return values.empty() ? 0 : values[static_cast<size_t>(reads - 1) % values.size()];
    }
    std::vector<uint16_t> values;
    int reads = 0;
};

} // namespace

TEST(Zt620Co2Calibration, OpeningPointsAndCoefficients)
{
    struct open_case {
        const char *what;
        int32_t a, b;
        zt620_co2_points_t points;
    };
    const open_case opening[] = {
        {"1000 ppm/V", 1000, 0, {400, 400, 5000, 5000}},
        {"offset 200", 2000, 200, {400, 100, 5000, 2400}},
        // 5000 ppm would need 50 V: the high point follows the clamped 10 V.
        {"flat", 100, 0, {400, 4000, 1000, 10000}},
        // A falling line: the low concentration at the higher voltage.
        {"falling", -1000, 6000, {400, 5600, 5000, 1000}},
        // No slope: the voltages come out as -1, then 0 V with the offset's concentration.
        {"slope 0", 0, 300, {300, 0, 300, 0}},
        // A point whose concentration cannot be brought into range.
        {"offset too high", 1000, 20000, {0, 0, 10000, 10000}},
    };
    for (const open_case &c : opening) {
        const zt620_co2_points_t p = Zt620Co2OpeningPoints(c.a, c.b);
        EXPECT_EQ(p.low_ppm, c.points.low_ppm) << c.what;
        EXPECT_EQ(p.low_mv, c.points.low_mv) << c.what;
        EXPECT_EQ(p.high_ppm, c.points.high_ppm) << c.what;
        EXPECT_EQ(p.high_mv, c.points.high_mv) << c.what;
    }
    struct cal_case {
        zt620_co2_points_t p;
        unsigned refused;
        int32_t a, b;
    };
    const cal_case cals[] = {
        {{400, 400, 5000, 5000}, 0, 1000, 0},
        // A falling characteristic: a negative slope.
        {{400, 6000, 5000, 1000}, 0, -920, 5920},
        {{400, 2000, 5000, 2999}, vqxw::IDS_ZT620_CO2_VOLTS_TOO_CLOSE, 0, 0},
        {{400, 2000, 1399, 6000}, vqxw::IDS_ZT620_CO2_PPM_TOO_CLOSE, 0, 0},
        {{400, 2000, 1400, 3000}, 0, 1000, -1600},
    };
    for (const cal_case &c : cals) {
        int32_t a = 0, b = 0;
        EXPECT_EQ(Zt620Co2Calibrate(c.p, &a, &b), c.refused) << c.p.high_mv;
        if (c.refused == 0) {
            EXPECT_EQ(a, c.a);
            EXPECT_EQ(b, c.b);
        }
    }
}

TEST(Zt620Co2Calibration, TheStagesHandBackTheNewCoefficients)
{
    co2t_reader input;
    input.values = {400, 5000};
    CDialogZT620CO2Cal dialog;
    dialog.m_name = QStringLiteral("Hala 1");
    dialog.m_a = 2000;
    dialog.m_b = 200;
    dialog.m_reader = co2t_reader::read;
    dialog.m_reader_argument = &input;
    QString caption, slope_shown, read_low;
    bool stage2_off = false, ok_off = false, stage1_off = false, ok_on = false;
    run user;
    user.look([&](vqxw::dialog &d) {
            caption = d.windowTitle();
            slope_shown = d.Control<QLineEdit>(C::IDC_SLOPE)->text();
            stage2_off = !d.Control(C::IDC_HIGH_PPM)->isEnabled() &&
                         !d.Control(C::IDC_HIGH_READ)->isEnabled();
            ok_off = !d.Control(vqxw::IDOK)->isEnabled();
        })
        .press(C::IDC_LOW_READ)
        .look([&](vqxw::dialog &d) { read_low = d.Control<QLineEdit>(C::IDC_LOW_V)->text(); })
        .press(C::IDC_LOW_NEXT)
        .look([&](vqxw::dialog &d) {
            stage1_off = !d.Control(C::IDC_LOW_READ)->isEnabled() &&
                         d.Control(C::IDC_HIGH_READ)->isEnabled();
        })
        .press(C::IDC_HIGH_READ)
        .press(C::IDC_HIGH_NEXT)
        .look([&](vqxw::dialog &d) {
            ok_on = d.Control(vqxw::IDOK)->isEnabled();
            slope_shown = d.Control<QLineEdit>(C::IDC_SLOPE)->text() + "|" +
                          d.Control<QLineEdit>(C::IDC_OFFSET)->text();
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(script.dialogs()[0].refused, 4); // the four stage buttons leave it open
    EXPECT_EQ(caption, QStringLiteral("Hala 1 - kalibracja pomiaru CO2"));
    EXPECT_TRUE(stage2_off);
    EXPECT_TRUE(ok_off);
    EXPECT_TRUE(stage1_off);
    EXPECT_TRUE(ok_on);
    EXPECT_EQ(read_low, QStringLiteral("0.400"));
    EXPECT_EQ(input.reads, 2);
    EXPECT_EQ(slope_shown, QStringLiteral("1000|0"));
    EXPECT_EQ(dialog.m_a, 1000);
    EXPECT_EQ(dialog.m_b, 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// A controller whose current data holds no CO2 input signal hands no reader: the read buttons
// stay off at both stages and the typed signals give the coefficients.
TEST(Zt620Co2Calibration, WithoutAReaderTheSignalsAreTyped)
{
    CDialogZT620CO2Cal dialog;
    dialog.m_name = QStringLiteral("Hala 3");
    dialog.m_a = 2000;
    dialog.m_b = 200;
    bool low_read_off = false, high_read_off = false;
    run user;
    user.look([&](vqxw::dialog &d) { low_read_off = !d.Control(C::IDC_LOW_READ)->isEnabled(); })
        .fill(C::IDC_LOW_V, QStringLiteral("0.400"))
        .press(C::IDC_LOW_NEXT)
        .look([&](vqxw::dialog &d) {
            high_read_off = !d.Control(C::IDC_HIGH_READ)->isEnabled() &&
                            d.Control(C::IDC_HIGH_V)->isEnabled();
        })
        .fill(C::IDC_HIGH_V, QStringLiteral("5.000"))
        .press(C::IDC_HIGH_NEXT)
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_TRUE(low_read_off);
    EXPECT_TRUE(high_read_off);
    EXPECT_EQ(dialog.m_a, 1000);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(Zt620Co2Calibration, RefusalsAndWrongValues)
{
    // Points 0.5 V apart: the message, then Cancel; the coefficients stay.
    {
        CDialogZT620CO2Cal dialog;
        dialog.m_name = QStringLiteral("Hala 2");
        dialog.m_a = 1000;
        dialog.m_b = 0;
        run user;
        user.fill(C::IDC_LOW_V, QStringLiteral("1.000"))
            .press(C::IDC_LOW_NEXT)
            .fill(C::IDC_HIGH_V, QStringLiteral("1.500"))
            .press(C::IDC_HIGH_NEXT);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT620_CO2_VOLTS_TOO_CLOSE));
        EXPECT_EQ(dialog.m_a, 1000);
        EXPECT_EQ(dialog.m_b, 0);
    }
    // A voltage above 12 V and an empty concentration are refused; stage 1 stays; up to 12 V
    // is taken.
    {
        CDialogZT620CO2Cal dialog;
        dialog.m_a = 1000;
        bool still_stage1 = false;
        run user;
        user.fill(C::IDC_LOW_V, QStringLiteral("12.001"))
            .press(C::IDC_LOW_NEXT)
            .fill(C::IDC_LOW_V, QStringLiteral("0.4"))
            .fill(C::IDC_LOW_PPM, QString())
            .press(C::IDC_LOW_NEXT)
            .look([&](vqxw::dialog &d) { still_stage1 = d.Control(C::IDC_LOW_NEXT)->isEnabled(); })
            .fill(C::IDC_LOW_PPM, QStringLiteral("400"))
            .fill(C::IDC_LOW_V, QStringLiteral("12.000"))
            .press(C::IDC_LOW_NEXT)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_TRUE(still_stage1);
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
            QStringLiteral("Wprowadzona liczba jest poza dopuszczalnym zakresem.")));
        EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Brak podanej wartości !"));
        EXPECT_FALSE(dialog.Control(C::IDC_LOW_NEXT)->isEnabled());
    }
}

TEST(Zt620InfoDialog, ShowsItsFourTexts)
{
    CDialogZT620Info dialog;
    dialog.m_name = QStringLiteral("Hala 3");
    dialog.m_type = QStringLiteral("ZT-620 A");
    dialog.m_rom = QStringLiteral("5.1 / 07.09.2011");
    dialog.m_program = QStringLiteral("2.15 / 03.04.2019");
    dialog.m_protocol = QStringLiteral("8");
    std::vector<QString> shown;
    QString caption;
    run user;
    user.look([&](vqxw::dialog &d) {
            caption = d.windowTitle();
            for (unsigned id : {1813u, 1930u, 1931u, 1932u})
                shown.push_back(d.Control<QLabel>(id)->text());
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(caption, QStringLiteral("Hala 3 - Informacje"));
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("ZT-620 A"),
                                           QStringLiteral("5.1 / 07.09.2011"),
                                           QStringLiteral("2.15 / 03.04.2019"),
                                           QStringLiteral("8")}));
    EXPECT_EQ(dialog.Control<QPushButton>(vqxw::IDOK)->text(), QStringLiteral("Zamknij"));
}
