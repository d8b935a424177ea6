// The text label with its tooltip, the screen link and the analog meter on a plain parent on a
// virtual X display (picture.sh), grabbed into a picture beside the test program and checked
// at chosen pixels: the label's background and text colours, the tooltip's info background
// below the label, the link's blue text, the meter's red needle over its white dial (the meter
// has no variable, so it also wears the no-value frame).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWindow>
#include <cmath>
#include <QWidget>

#include "picture_support.h"
#include "screens/analog_meter.h"
#include "screens/screen_label.h"

namespace {

QColor scp_pixel(const QImage &shot, const QWidget *w, QPoint local)
{
    return shot.pixelColor(w->mapToGlobal(local));
}

// Pixels of colour near want inside the widget's rectangle.
int scp_count(const QImage &shot, const QWidget *w, QColor want)
{
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return vqxc_test::picture_count(shot, r, [&](QColor c) { return vqxc_test::picture_near(c, want, 24); });
}

} // namespace

TEST(ScreenControlsPicture, LabelLinkAndMeter)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    QWidget screen;
    screen.setWindowTitle(QStringLiteral("Ekran 1"));
    screen.setGeometry(60, 60, 480, 300);
    screen.setAutoFillBackground(true);
    QPalette pal = screen.palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    screen.setPalette(pal);

    CCollectiveControlType label;
    label.control_type = COLLECTIVE_CONTROL_TYPE_STATIC;
    label.SetDefaults();
    label.left = 20, label.top = 20, label.right = 220, label.bottom = 70;
    ScreenSetText(label.settings.static_text, "Zbiornik 1");
    ScreenSetText(label.settings.screen, "Poziom w zbiorniku\nodczyt co minutę");
    label.settings.bk_color = ScreenRgb(255, 255, 0);
    label.settings.text_color = ScreenRgb(0, 0, 160);
    label.settings.font_height = -24;
    ScreenSetText(label.settings.font_name, "DejaVu Sans");
    label.settings.font_wieght = 700;
    label.settings.horz_alignment = 2;

    CCollectiveControlType link;
    link.control_type = COLLECTIVE_CONTROL_TYPE_HYPERLINK;
    link.SetDefaults();
    link.left = 20, link.top = 200, link.right = 220, link.bottom = 240;
    ScreenSetText(link.settings.static_text, "Kotłownia");
    ScreenSetText(link.settings.screen, "Kotłownia");
    ScreenSetText(link.settings.font_name, "DejaVu Sans");
    link.settings.bk_color = kScreenButtonFace;

    CCollectiveControlType meter;
    meter.control_type = COLLECTIVE_CONTROL_TYPE_ANALOG_METER;
    meter.SetDefaults();
    meter.left = 260, meter.top = 20, meter.right = 460, meter.bottom = 220;

    auto l = CreateCollectiveControl(nullptr, &screen, label, false, false, "Ekran 1", &screen);
    auto k = CreateCollectiveControl(nullptr, &screen, link, false, false, "Ekran 1", &screen);
    auto m = CreateCollectiveControl(nullptr, &screen, meter, false, false, "Ekran 1", &screen);
    ASSERT_TRUE(l && k && m);
    auto *meter_control = static_cast<CCollectiveControlAnalogMeter *>(m.get());
    meter_control->SetMeterValue(75);
    auto *label_window = static_cast<CCollectiveControlLabel *>(l.get())->Label();
    auto *link_window = static_cast<CCollectiveControlLabel *>(k.get())->Label();
    auto *focus = new QWidget(&screen); // the screen's focus holder beside the controls
    focus->setGeometry(0, 0, 1, 1);

    screen.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return screen.isVisible() && label_window->isVisible(); }));
    // The cursor over the label, the focus on the screen: the tooltip's next tick shows it.
    CControlToolTip &tip = label_window->ToolTip();
    tip.SetInputSource([&] {
        return tooltip_input_t{label_window->mapToGlobal(QPoint(30, 20)), false, focus};
    });
    tip.Tick();
    ASSERT_TRUE(tip.Window() && tip.Window()->isVisible());
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return tip.Window()->windowHandle() && tip.Window()->windowHandle()->isExposed(); }));
    const QImage shot = vqxc_test::picture_grab_screen("screen_controls_picture.png");
    ASSERT_FALSE(shot.isNull());

    EXPECT_TRUE(vqxc_test::picture_near(scp_pixel(shot, label_window, QPoint(3, 3)), QColor(255, 255, 0)));
    EXPECT_GT(scp_count(shot, label_window, QColor(0, 0, 160)), 40); // the bold text
    const QWidget *tw = tip.Window();
    EXPECT_TRUE(vqxc_test::picture_near(scp_pixel(shot, tw, QPoint(tw->width() - 3, tw->height() - 3)),
                                        QColor(255, 255, 225)));
    EXPECT_EQ(tw->mapToGlobal(QPoint(0, 0)), label_window->mapToGlobal(QPoint(0, label_window->height())));
    EXPECT_GT(scp_count(shot, link_window, QColor(0, 0, 255)), 20);
    // The needle at 75 of 0..100: 22.5 degrees right of vertical, red half way out.
    const QWidget *mw = m->GetControlWindow();
    const meter_geometry_t &g = meter_control->Geometry();
    const double a = MeterNeedleAngle(g, 75);
    const QPoint mid(MeterNearest(g.cx + g.radius * 0.5 * std::sin(a)), MeterNearest(g.cy - g.radius * 0.5 * std::cos(a)));
    EXPECT_EQ(scp_pixel(shot, mw, mid), QColor(255, 0, 0));
    EXPECT_EQ(scp_pixel(shot, mw, QPoint(g.cx - 20, g.cy - 60)), QColor(255, 255, 255));
    // No variable bound: the red no-value frame in its corner.
    EXPECT_EQ(scp_pixel(shot, mw, QPoint(1, 1)), QColor(255, 0, 0));
}
