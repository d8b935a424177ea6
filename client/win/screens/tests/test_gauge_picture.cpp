// The three gauges of a screen on a virtual X display (picture.sh), grabbed into one picture
// beside the test program and checked at chosen pixels: the knob's first coloured range, the
// linear gauge's fill from its colour, and the switch's track in its on colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <memory>
#include <numbers>

#include "picture_support.h"
#include "screens/collective_control.h"
#include "screens/gauge_controls.h"
#include "screens/screen_model.h"
#include "screen_test_util.h"

namespace {

CCollectiveControlType gpic_record(const char *type, int id, int left, int top, int right, int bottom)
{
    return screen_test_record(type, id, left, top, right, bottom);
}

// A control showing its variable's value (the test gives it).
template <class Base> class gpic_control : public Base {
  public:
    explicit gpic_control(double value) : value_(value) {}
    void UpdateValue() override { this->ShowRead(true, value_); }
    double value_;
};

// The control of the record on the screen, showing value.
template <class Base> std::unique_ptr<Base> gpic_make(QWidget *screen, const CCollectiveControlType &r, double value)
{
    auto control = std::make_unique<gpic_control<Base>>(value);
    control->Record().CopyFrom(r);
    if (!control->CreateControl(screen, "Ekran 1", false, false)) return nullptr;
    control->UpdateValue();
    return control;
}

QColor gpic_pixel(const QImage &shot, const QWidget *w, QPointF local)
{
    return shot.pixelColor(w->mapToGlobal(local.toPoint()));
}

} // namespace

TEST(GaugePicture, KnobRangeGaugeFillAndSwitchOnColours)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    QWidget screen;
    screen.setWindowTitle(QStringLiteral("Ekran 1"));
    screen.resize(620, 260);
    screen.setAutoFillBackground(true);
    QPalette pal = screen.palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    screen.setPalette(pal);

    // The knob: its first range in one colour from 0 to 40, the third in the default gradient.
    CCollectiveControlType k = gpic_record(COLLECTIVE_CONTROL_TYPE_KNOB, 1, 20, 20, 220, 220);
    k.settings.range_color_enable[0] = 1;
    k.settings.range_color_left[0] = ScreenRgb(0, 170, 0);
    k.settings.range_color_right[0] = ScreenRgb(0, 170, 0);
    k.settings.range_color_max[0] = 40;
    k.settings.range_color_enable[2] = 1;
    k.settings.pointer_style = 1;
    // The gauge: filled in blue from the minimum up to the value.
    CCollectiveControlType g = gpic_record(COLLECTIVE_CONTROL_TYPE_SLIDE, 2, 240, 40, 440, 100);
    g.settings.color_fill = ScreenRgb(0, 0, 255);
    // The switch, on, in a rounded rectangle.
    CCollectiveControlType s = gpic_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 3, 460, 40, 600, 90);
    s.settings.style = 2;
    s.settings.color_on = ScreenRgb(200, 30, 30);
    s.settings.color_on_gradient = ScreenRgb(255, 120, 0);

    auto knob = gpic_make<CCollectiveControlBCGKnob>(&screen, k, 65);
    auto gauge = gpic_make<CCollectiveControlBCGLinearGauge>(&screen, g, 60);
    auto sw = gpic_make<CCollectiveControlBCGSwitch>(&screen, s, 1);
    ASSERT_TRUE(knob && gauge && sw);
    CCollectiveControlBCGKnob *kc = knob.get();
    CCollectiveControlBCGLinearGauge *gc = gauge.get();
    CCollectiveControlBCGSwitch *sc = sw.get();
    // The knob and the switch on the screen's background colour and picture.
    knob->SetBackgroundColor(ScreenRgb(240, 240, 240));
    QImage picture(620, 260, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        QLinearGradient bg(0, 0, 620, 0);
        bg.setColorAt(0, QColor(230, 230, 250));
        bg.setColorAt(1, QColor(250, 250, 230));
        p.fillRect(picture.rect(), bg);
    }
    sw->SetBackgroundPicture(&picture);
    // Shown with their values: no control has the no-value frame.
    EXPECT_EQ(kc->GetNoValue() + gc->GetNoValue() + sc->GetNoValue(), 0);
    screen.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return screen.isVisible() && screen.windowHandle()->isExposed(); }));
    const QImage shot = vqxc_test::picture_grab_screen("gauges_picture.png");
    ASSERT_FALSE(shot.isNull());

    // On the knob's band at 20 (in its first range): the range's colour.
    const QWidget *kw = kc->Knob();
    const double r = (std::min(kw->width(), kw->height()) - 4) / 2.0;
    const double a = (225 - 270 * 0.2) * std::numbers::pi / 180;
    const QPointF c(kw->width() / 2.0, kw->height() / 2.0);
    const QPointF on_band = c + QPointF(0.86 * r * std::cos(a), -0.86 * r * std::sin(a));
    const QColor band = gpic_pixel(shot, kw, on_band);
    EXPECT_TRUE(vqxc_test::picture_near(band, QColor(0, 170, 0), 12)) << band.name().toStdString();
    // Outside the ranges, at 60 on the same circle: not the range's colour.
    const double a60 = (225 - 270 * 0.6) * std::numbers::pi / 180;
    const QColor free = gpic_pixel(shot, kw, c + QPointF(0.86 * r * std::cos(a60), -0.86 * r * std::sin(a60)));
    EXPECT_FALSE(vqxc_test::picture_near(free, QColor(0, 170, 0), 40)) << free.name().toStdString();

    // The gauge's fill starts in its colour near the minimum; beyond the value it is unfilled.
    const QWidget *gw = gc->Linear();
    const QColor fill = gpic_pixel(shot, gw, QPointF(30, 17));
    EXPECT_GT(fill.blue(), 200) << fill.name().toStdString();
    EXPECT_LT(fill.red(), 120) << fill.name().toStdString();
    const QColor unfilled = gpic_pixel(shot, gw, QPointF(170, 17));
    EXPECT_FALSE(vqxc_test::picture_near(unfilled, fill, 30)) << unfilled.name().toStdString();

    // The switch is on: its free left part in the on colours, from the first at the top to the
    // second at the bottom.
    const QWidget *sww = sc->Switch();
    const QColor top = gpic_pixel(shot, sww, QPointF(14, 4));
    const QColor bottom = gpic_pixel(shot, sww, QPointF(14, sww->height() - 5));
    EXPECT_TRUE(vqxc_test::picture_near(top, QColor(200, 30, 30), 16)) << top.name().toStdString();
    EXPECT_TRUE(vqxc_test::picture_near(bottom, QColor(255, 120, 0), 16)) << bottom.name().toStdString();
}
