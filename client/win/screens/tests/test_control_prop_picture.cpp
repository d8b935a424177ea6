// The knob's property dialog on a virtual X display (picture.sh), grabbed once it is shown
// ("control_prop_picture.png" beside the test program): its live preview shows the first
// coloured range as the dialog holds it, and the dialog's own controls around it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWindow>
#include <cmath>
#include <functional>
#include <numbers>

#include "picture_support.h"
#include "screens/control_prop_dialogs.h"
#include "screens/gauge_controls.h"
#include "screens/screen_model.h"
#include "screen_test_util.h"
#include "shown_dialog_look.h"
#include "test_guards.h"
#include "ui/dialog.h"

TEST(ScreenPropPicture, KnobDialogWithItsLivePreview)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    clientwin_test::scripted_dialogs scripted; // the test ends the dialog itself
    vqxc_test::picture_fixed_look();
    RegisterGaugeControls();

    CDialogCollectiveKnobConfig dialog;
    dialog.m_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_KNOB, 1, 0, 0, 180, 180);
    collective_settings_t &s = dialog.m_record.settings;
    s.range_color_enable[0] = 1;
    s.range_color_left[0] = ScreenRgb(0, 170, 0);
    s.range_color_right[0] = ScreenRgb(0, 170, 0);
    s.range_color_min[0] = 0;
    s.range_color_max[0] = 40;
    QImage shot;
    QColor band, free;
    QString low_text;
    // Shown, looked at, then ended with OK.
    vqxc_test::shown_dialog_look runner(
        [&](vqxw::dialog &d) {
        auto &dlg = static_cast<CDialogCollectiveKnobConfig &>(d);
        // The preview as the stored record shows it (the dialog's refresh ran once with the
        // controls as loaded).
        dlg.Refresh();
        QCoreApplication::processEvents();
        shot = vqxc_test::picture_grab_screen("control_prop_picture.png");
        ASSERT_NE(dlg.Preview(), nullptr);
        const QWidget *kw = dlg.Preview()->Knob();
        const double r = (std::min(kw->width(), kw->height()) - 4) / 2.0;
        const QPointF c(kw->width() / 2.0, kw->height() / 2.0);
        auto at = [&](double fraction) {
            const double a = (225 - 270 * fraction) * std::numbers::pi / 180;
            const QPointF p = c + QPointF(0.86 * r * std::cos(a), -0.86 * r * std::sin(a));
            return shot.pixelColor(kw->mapToGlobal(p.toPoint()));
        };
        band = at(0.2);
        free = at(0.6);
        if (auto *low = d.Control<QLineEdit>(2016)) low_text = low->text();
        },
        vqxw::IDOK);
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_TRUE(runner.shown());
    ASSERT_FALSE(shot.isNull());
    // At 20 the band's green; at 60, outside every range, not green.
    EXPECT_TRUE(vqxc_test::picture_near(band, QColor(0, 170, 0), 12)) << band.name().toStdString();
    EXPECT_FALSE(vqxc_test::picture_near(free, QColor(0, 170, 0), 40)) << free.name().toStdString();
    EXPECT_EQ(low_text, "0.0");
}
