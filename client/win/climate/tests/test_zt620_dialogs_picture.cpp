// Pictures of the ZT620 controllers' dialogs under Xvfb: the information dialog's texts beside
// their labels, and the CO2 calibration on its second stage (the first stage greyed, the second
// one's concentration typed in black).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include "climate/zt620_dialogs.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

using Zt620DialogsPicture = vqxc_test::picture_in_process_test;


} // namespace

TEST_F(Zt620DialogsPicture, InformationTextsBesideTheirLabels)
{
    CDialogZT620Info dialog;
    dialog.m_name = QStringLiteral("Hala 1");
    dialog.m_type = QStringLiteral("ZT-620 A");
    dialog.m_rom = QStringLiteral("5.1 / 07.09.2011");
    dialog.m_program = QStringLiteral("brak programu");
    dialog.m_protocol = QStringLiteral("-");
    int type_dark = 0, program_dark = 0;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            const QImage shot = vqxc_test::picture_settled_grab("zt620_info_picture.png");
            ASSERT_FALSE(shot.isNull());
            auto *type = d.Control<QLabel>(CDialogZT620Info::IDC_TYPE);
            auto *program = d.Control<QLabel>(CDialogZT620Info::IDC_PROGRAM);
            type_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(type, type->rect()), [](QColor c) { return vqxc_test::picture_dark(c); });
            program_dark =
                vqxc_test::picture_count(shot, vqxc_test::picture_global(program, program->rect()), [](QColor c) { return vqxc_test::picture_dark(c); });
            d.hide();
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    dialog.DoModal();
    EXPECT_GT(type_dark, 10);    // "ZT-620 A"
    EXPECT_GT(program_dark, 10); // "brak programu"
}

TEST_F(Zt620DialogsPicture, CalibrationOnItsSecondStage)
{
    CDialogZT620CO2Cal dialog;
    dialog.m_name = QStringLiteral("Hala 1");
    dialog.m_a = 1000;
    dialog.m_b = 0;
    int low_dark = -1, high_dark = 0;
    vqxw::dialog_script::run user;
    user.press(CDialogZT620CO2Cal::IDC_LOW_NEXT)
        .look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            auto *low = d.Control<QLineEdit>(CDialogZT620CO2Cal::IDC_LOW_PPM);
            auto *high = d.Control<QLineEdit>(CDialogZT620CO2Cal::IDC_HIGH_PPM);
            ASSERT_FALSE(low->isEnabled());
            ASSERT_TRUE(high->isEnabled());
            const QRect inner(4, 4, low->width() - 8, low->height() - 8);
            // On a loaded display server the second stage's repaint can come after a grab that
            // already looked settled: grab again, a bounded number of times, until it shows.
            for (int attempt = 0; attempt < 10; ++attempt) {
                const QImage shot = vqxc_test::picture_settled_grab("zt620_co2_cal_picture.png");
                ASSERT_FALSE(shot.isNull());
                low_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(low, inner), [](QColor c) { return vqxc_test::picture_dark(c); });
                high_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(high, inner), [](QColor c) { return vqxc_test::picture_dark(c); });
                if (low_dark == 0 && high_dark > 5) break;
            }
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(low_dark, 0);   // "400" greyed with its stage
    EXPECT_GT(high_dark, 5); // "5000" in black
}
