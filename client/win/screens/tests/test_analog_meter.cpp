// The analog meter, offscreen: its geometry against worked numbers, the needle's angle and
// points, the composed picture (the needle in its own colour, the dial unchanged), what is
// redrawn for a value, a range and a size, and printing straight onto the target.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <functional>
#include <limits>

#include "screens/analog_meter.h"
#include "screens/meter_geometry.h"

namespace {

CCollectiveControlType scam_record(double lo, double hi)
{
    CCollectiveControlType r;
    r.control_type = COLLECTIVE_CONTROL_TYPE_ANALOG_METER;
    r.SetDefaults();
    r.settings.range_min = lo;
    r.settings.range_max = hi;
    r.left = 0;
    r.top = 0;
    r.right = 200;
    r.bottom = 200;
    return r;
}

CCollectiveControlAnalogMeter *scam_meter(const std::unique_ptr<CCollectiveControl> &c)
{
    return static_cast<CCollectiveControlAnalogMeter *>(c.get());
}

QImage scam_paint(CCollectiveControlAnalogMeter *m, QSize size = QSize(200, 200))
{
    QImage target(size, QImage::Format_RGB32);
    target.fill(Qt::green);
    QPainter p(&target);
    m->Paint(p, QRect(QPoint(0, 0), size), false);
    return target;
}

} // namespace

TEST(AnalogMeter, GeometryOfTwoMeters)
{
    // 200 x 200: centre (100, 160), radius 120; the right label box starts at
    // 185 + (-255)/4 = 185 - 63 (division toward zero, not 185 - 64).
    meter_geometry_t g = MeterGeometry({0, 0, 200, 200}, 0, 100);
    EXPECT_EQ(g.cx, 100);
    EXPECT_EQ(g.cy, 160);
    EXPECT_EQ(g.radius, 120);
    EXPECT_EQ(g.hub_radius, 3);
    EXPECT_EQ(g.left_end_x, 15);
    EXPECT_EQ(g.end_y, 75);
    EXPECT_EQ(g.right_end_x, 185);
    EXPECT_EQ(g.value_box, (meter_box_t{1, 1, 199, 39}));
    EXPECT_EQ(g.left_label_box, (meter_box_t{1, 130, 78, 170}));
    EXPECT_EQ(g.right_label_box, (meter_box_t{122, 130, 199, 170}));
    EXPECT_EQ(g.label_offset, 10);
    EXPECT_EQ(g.label_font_height, 20);
    EXPECT_DOUBLE_EQ(g.radians_per_unit, std::atan(1.0) * 2 / 100);

    // 161 x 101 at (10, 20).
    g = MeterGeometry({10, 20, 171, 121}, -10, 10);
    EXPECT_EQ(g.cx, 90);
    EXPECT_EQ(g.cy, 101);
    EXPECT_EQ(g.radius, 96);
    EXPECT_EQ(g.hub_radius, 2);
    EXPECT_EQ(g.left_end_x, 22);
    EXPECT_EQ(g.end_y, 33);
    EXPECT_EQ(g.right_end_x, 158);
    EXPECT_EQ(g.value_box, (meter_box_t{11, 21, 170, 4}));
    EXPECT_EQ(g.left_label_box, (meter_box_t{11, 86, 73, 106}));
    EXPECT_EQ(g.right_label_box, (meter_box_t{107, 86, 170, 106}));
    EXPECT_EQ(g.label_offset, 5);
    EXPECT_EQ(g.label_font_height, 10);

    meter_point_t from[3], to[3];
    MeterTicks(MeterGeometry({0, 0, 200, 200}, 0, 100), from, to);
    EXPECT_EQ(from[0], (meter_point_t{54, 49}));
    EXPECT_EQ(to[0], (meter_point_t{58, 58}));
    EXPECT_EQ(from[1], (meter_point_t{100, 40}));
    EXPECT_EQ(to[1], (meter_point_t{100, 50}));
    EXPECT_EQ(from[2], (meter_point_t{146, 49}));
    EXPECT_EQ(to[2], (meter_point_t{142, 58}));
}

TEST(AnalogMeter, NeedleAngleIsHeldWithinTheSweep)
{
    const double hs = MeterHalfSweep();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        double lo, hi, value, want;
    } rows[] = {
        {0, 100, 0, -hs},    {0, 100, 50, 0},      {0, 100, 100, hs},   {0, 100, 25, -hs / 2},
        {0, 100, 150, hs},   {0, 100, -20, -hs},   {0, 100, nan, -hs},
        // A zero range: the right end above the minimum, the left end at it and below.
        {5, 5, 6, hs},       {5, 5, 5, -hs},       {5, 5, 4, -hs},
        {100, 0, 25, hs / 2}, // a reversed range turns the other way
    };
    for (const auto &r : rows) {
        meter_geometry_t g = MeterGeometry({0, 0, 200, 200}, r.lo, r.hi);
        EXPECT_NEAR(MeterNeedleAngle(g, r.value), r.want, 1e-12) << r.lo << ".." << r.hi << " " << r.value;
    }

    meter_geometry_t g = MeterGeometry({0, 0, 200, 200}, 0, 100);
    meter_point_t pts[4];
    MeterNeedlePoints(g, 0, pts);
    EXPECT_EQ(pts[0], (meter_point_t{100, 40}));
    EXPECT_EQ(pts[1], (meter_point_t{97, 160}));
    EXPECT_EQ(pts[2], (meter_point_t{103, 160}));
    EXPECT_EQ(pts[3], pts[0]);
    MeterNeedlePoints(g, hs, pts);
    EXPECT_EQ(pts[0], (meter_point_t{185, 75}));
    EXPECT_EQ(pts[1], (meter_point_t{98, 158}));
    EXPECT_EQ(pts[2], (meter_point_t{102, 162}));
    EXPECT_EQ(MeterNearest(2.5), 3);
    EXPECT_EQ(MeterNearest(-2.5), -3);
}

TEST(AnalogMeter, ComposedPictureShowsTheNeedleInItsColourOverTheUnchangedDial)
{
    QWidget parent;
    auto c = CreateCollectiveControl(nullptr, &parent, scam_record(0, 100), true, false, "Hala", &parent);
    ASSERT_TRUE(c);
    CCollectiveControlAnalogMeter *m = scam_meter(c);
    // No variable: "???", the needle at the minimum end, the no-value state.
    EXPECT_EQ(c->GetNoValue(), 1);
    EXPECT_TRUE(m->MeterNoValue());
    EXPECT_EQ(m->ValueText(), QStringLiteral("???"));
    EXPECT_EQ(m->ShownValue(), 0);

    // A variable that resolves to nothing: the same.
    CCollectiveControlType bound = scam_record(0, 100);
    bound.AddVarName("Brak/zmienna");
    auto unresolved = CreateCollectiveControl(nullptr, &parent, bound, false, false, "Hala", &parent);
    ASSERT_TRUE(unresolved);
    EXPECT_EQ(unresolved->GetNoValue(), 1);
    EXPECT_EQ(scam_meter(unresolved)->ValueText(), QStringLiteral("???"));

    m->SetMeterValue(50);
    EXPECT_EQ(m->ValueText(), QStringLiteral("50.000"));
    QImage shot = scam_paint(m);
    // The vertical needle between hub and tip, in the needle's own colour.
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(100, 55), QColor(255, 0, 0));
    // Over the grey tick the needle's colour is XORed with NOT(grey).
    EXPECT_EQ(shot.pixelColor(100, 45), QColor(255 ^ 127, 127, 127));
    // The dial's inside stays white, its outline and ticks grey, the outer frame black.
    EXPECT_EQ(shot.pixelColor(70, 100), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(100, 199), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(0, 100), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(255, 255, 255)); // outside the pie
    EXPECT_EQ(shot, m->ComposedPicture());

    m->SetMeterValue(100); // the right end
    shot = scam_paint(m);
    EXPECT_EQ(shot.pixelColor(150, 110), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(255, 255, 255));
    m->SetMeterValue(500); // past the end: still the right end, the text the real value
    EXPECT_EQ(scam_paint(m).pixelColor(150, 110), QColor(255, 0, 0));
    EXPECT_EQ(m->ValueText(), QStringLiteral("500.000"));
    m->SetMeterValue(-500);
    shot = scam_paint(m);
    // Along the dial's left radial: red over grey.
    EXPECT_EQ(shot.pixelColor(50, 110), QColor(255 ^ 127, 127, 127));
    EXPECT_EQ(shot.pixelColor(150, 110), QColor(255, 255, 255));

    // The tick at the top where the needle has left: grey, as drawn.
    EXPECT_EQ(shot.pixelColor(100, 45), QColor(128, 128, 128));
}

TEST(AnalogMeter, RedrawsOnlyWhatChangedAndPrintsWithoutLayers)
{
    QWidget parent;
    auto c = CreateCollectiveControl(nullptr, &parent, scam_record(0, 100), true, false, "Hala", &parent);
    ASSERT_TRUE(c);
    CCollectiveControlAnalogMeter *m = scam_meter(c);
    m->SetMeterValue(10);
    const int bg0 = m->BackgroundDraws(), nd0 = m->NeedleDraws();
    scam_paint(m);
    EXPECT_EQ(m->BackgroundDraws(), bg0 + 1);
    EXPECT_EQ(m->NeedleDraws(), nd0 + 1);

    struct step {
        const char *what;
        std::function<void()> act;
        int background, needle; // draws added by the step and the paint after it
    } steps[] = {
        {"same value", [&] { m->SetMeterValue(10); }, 0, 0},
        {"new value", [&] { m->SetMeterValue(20); }, 0, 1},
        {"plain repaint", [] {}, 0, 0},
        {"new range", [&] { m->SetMeterRange(0, 50); }, 1, 1},
        {"label decimals", [&] { m->SetLabelDecimals(2); }, 1, 1},
    };
    for (const auto &s : steps) {
        const int bg = m->BackgroundDraws(), nd = m->NeedleDraws();
        s.act();
        scam_paint(m);
        EXPECT_EQ(m->BackgroundDraws() - bg, s.background) << s.what;
        EXPECT_EQ(m->NeedleDraws() - nd, s.needle) << s.what;
    }
    // A new size rebuilds both layers at that size.
    const int bg = m->BackgroundDraws();
    QImage bigger = scam_paint(m, QSize(300, 240));
    EXPECT_EQ(m->BackgroundDraws(), bg + 1);
    EXPECT_EQ(m->ComposedPicture().size(), QSize(300, 240));
    EXPECT_EQ(m->Geometry().cx, 150);
    EXPECT_EQ(bigger.pixelColor(299, 120), QColor(0, 0, 0));

    // Printing: straight onto the target at its client rectangle, no layers; the screen's
    // next paint builds them again.
    m->SetMeterValue(25); // upright in 0..50
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::green);
    {
        QPainter p(&page);
        m->Paint(p, QRect(50, 40, 200, 200), true);
    }
    EXPECT_EQ(page.pixelColor(49, 100), QColor(0, 255, 0));
    EXPECT_EQ(page.pixelColor(50, 100), QColor(0, 0, 0));
    EXPECT_EQ(page.pixelColor(150, 150), QColor(255, 0, 0)); // the needle
    EXPECT_EQ(m->Geometry().cx, 150);
    const int before = m->BackgroundDraws();
    scam_paint(m);
    EXPECT_EQ(m->BackgroundDraws(), before + 1);

    // Invalid, then a value equal to the minimum it stood at: the text follows.
    m->SetMeterInvalid();
    EXPECT_EQ(m->ValueText(), QStringLiteral("???"));
    scam_paint(m);
    m->SetMeterValue(0);
    EXPECT_EQ(m->ValueText(), QStringLiteral("0.000"));
}
