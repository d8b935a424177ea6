// The knob, linear gauge and switch controls without a display: the gauge value mapping, the
// write throttle of a drag over a fake writer, the record's settings on the gauges, the values
// they show, the operator's actions through the mouse and the writes they make.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "screens/collective_control.h"
#include "screens/gauge_controls.h"
#include "screens/gauge_scale.h"
#include "screens/gauge_widgets.h"
#include "screens/screen_model.h"

namespace {

constexpr double kGctNaN = std::numeric_limits<double>::quiet_NaN();

CCollectiveControlType gct_record(const char *type, int control_mode = 1)
{
    CCollectiveControlType r;
    r.control_type = type;
    r.SetDefaults();
    r.control_id = 7;
    r.var_control_mode = control_mode;
    return r;
}

// A control whose writes are recorded instead of sent, and whose read value the test gives.
template <class Base> class gct_control : public Base {
  public:
    bool WriteValue(double value, int flag) override
    {
        writes.push_back(value);
        if (refuse) return false;
        if (flag) this->ShowWritten(value);
        return true;
    }
    // The variable's value as a refresh reads it (SetNoValue refreshes too).
    void UpdateValue() override { this->ShowRead(has_, value_); }
    void Read(bool has_value, double value)
    {
        has_ = has_value;
        value_ = value;
        UpdateValue();
    }
    std::vector<double> writes;
    bool has_ = false;
    double value_ = 0;
    bool refuse = false;
};

void gct_mouse(QWidget *w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A drag over the widget through the points, released at the last.
void gct_drag(QWidget *w, const std::vector<QPointF> &points)
{
    gct_mouse(w, QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
    for (size_t i = 1; i < points.size(); ++i) gct_mouse(w, QEvent::MouseMove, points[i], Qt::LeftButton);
    gct_mouse(w, QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
}

} // namespace

TEST(GaugeScale, ValueMapping)
{
    const gauge_range_t r{10, 50};
    // Shown values: clamped into the range with the no-value flag, a number inside as it is.
    const struct {
        double value, shown;
        int no_value;
    } shown[] = {{30, 30, 0}, {10, 10, 0}, {50, 50, 0}, {9.99, 10, 1}, {-1e300, 10, 1}, {50.5, 50, 1}, {kGctNaN, 10, 1}};
    for (const auto &c : shown) {
        int no_value = 0;
        EXPECT_EQ(GaugeShownValue(c.value, r, &no_value), c.shown) << c.value;
        EXPECT_EQ(no_value, c.no_value) << c.value;
    }
    // The share of the scale and back, either way of the scale.
    const struct {
        double value;
        bool reversed;
        double f;
    } fractions[] = {{10, false, 0}, {50, false, 1}, {20, false, 0.25}, {20, true, 0.75}, {50, true, 0}, {60, false, 1}, {0, true, 1}};
    for (const auto &c : fractions) {
        EXPECT_DOUBLE_EQ(GaugeFraction(c.value, r, c.reversed), c.f) << c.value << " " << c.reversed;
        EXPECT_DOUBLE_EQ(GaugeValueAtFraction(c.f, r, c.reversed), std::clamp(c.value, 10.0, 50.0));
    }
    EXPECT_EQ(GaugeValueAtFraction(-3, r, false), 10);
    EXPECT_EQ(GaugeValueAtFraction(kGctNaN, r, false), 10);
    // The knob: 270 degrees clockwise from the lower left; the gap at the bottom goes to the
    // nearer end.
    const struct {
        double deg, value;
    } knob[] = {{225, 10}, {90, 30}, {-45, 50}, {315, 50}, {0, 40 + 10.0 / 3}, {-80, 50}, {-100, 10}, {585, 10}, {180, 10 + 40.0 / 6}};
    for (const auto &c : knob) EXPECT_NEAR(GaugeKnobValueAt(c.deg, r), c.value, 1e-9) << c.deg;
    for (double v : {10.0, 17.5, 30.0, 49.0, 50.0})
        EXPECT_NEAR(GaugeKnobValueAt(GaugeKnobAngle(v, r), r), v, 1e-9) << v;
    EXPECT_DOUBLE_EQ(GaugeKnobAngle(30, r), 90);
    // The fill of a linear gauge.
    const struct {
        double value, lo, hi;
        bool enable, reverse, filled;
        double from, to;
    } fills[] = {{30, 0, 100, true, false, true, 0, 30},   {30, 0, 100, true, true, true, 100, 30},
                 {130, 0, 100, true, false, true, 0, 100}, {-5, 0, 100, true, true, true, 100, 0},
                 {30, 0, 100, false, false, false, 0, 0},  {30, 50, 50, true, false, false, 0, 0},
                 {30, 80, 20, true, false, false, 0, 0}};
    for (const auto &c : fills) {
        double from = -1, to = -1;
        ASSERT_EQ(GaugeFillSpan(c.value, c.lo, c.hi, c.enable, c.reverse, &from, &to), c.filled) << c.value;
        if (c.filled) {
            EXPECT_EQ(from, c.from) << c.value;
            EXPECT_EQ(to, c.to) << c.value;
        }
    }
    // The switch: on from the threshold up, and for a value that is not a number.
    const struct {
        double value, threshold;
        int state;
    } states[] = {{1, 1, 1}, {0.99, 1, 0}, {0.5, 0.5, 1}, {-3, -2, 0}, {kGctNaN, 1, 1}};
    for (const auto &c : states) EXPECT_EQ(GaugeSwitchState(c.value, c.threshold), c.state) << c.value;
    // A range whose minimum is not below its maximum keeps the default.
    EXPECT_EQ(GaugeRangeOf(5, 5).hi, 100);
    EXPECT_EQ(GaugeRangeOf(kGctNaN, 5).lo, 0);
    EXPECT_EQ(GaugeRangeOf(-5, 5).lo, -5);
    EXPECT_EQ(GaugeRangeOf(-1e308, 1e308).hi, 100); // a span past the largest double
}

TEST(GaugeScale, TicksFollowTheStepsAndStayBounded)
{
    auto values = [](const std::vector<gauge_tick_t> &ticks, bool major_only) {
        std::vector<double> out;
        for (const auto &t : ticks)
            if (!major_only || t.major) out.push_back(t.value);
        return out;
    };
    // The record's defaults: a tick every 10, every second one labelled.
    auto ticks = GaugeTicks({0, 100}, 10, 2);
    EXPECT_EQ(ticks.size(), 11u);
    EXPECT_EQ(values(ticks, true), (std::vector<double>{0, 20, 40, 60, 80, 100}));
    // A range that ends between steps ends at the last step.
    EXPECT_EQ(values(GaugeTicks({0, 1}, 0.3, 1), false).size(), 4u);
    // No step: ten steps over the range; a step too small for it: at most kGaugeMaxTicks.
    EXPECT_EQ(GaugeTicks({-5, 5}, 0, 0).size(), 11u);
    EXPECT_EQ(GaugeTicks({0, 1e9}, 1e-6, 5).size(), kGaugeMaxTicks);
    EXPECT_EQ(GaugeTicks({0, 100}, kGctNaN, 2).size(), 11u);
    EXPECT_TRUE(GaugeTicks({5, 5}, 1, 1).empty());
    EXPECT_EQ(GaugeTicks({0, 10}, 1, 1e300).front().major, true);
}

TEST(GaugeScale, WriteThrottleKeepsOneWriteInFlight)
{
    // t<n>: a track of n, f<n>: the finish at n, d: the write in flight returns; the writes
    // are written the same way (f<n>: the writer was told it is the finish's value).
    const struct {
        const char *name;
        std::vector<std::string> ops;
        std::vector<std::string> writes;
    } cases[] = {
        {"tracks while a write is out wait, the newest wins", {"t1", "t2", "t3", "d", "d", "f4", "d"}, {"t1", "t3", "f4"}},
        {"the finish goes out after the write in flight", {"t1", "f2", "d", "d"}, {"t1", "f2"}},
        {"the finish replaces a waiting track", {"t1", "t2", "f3", "d", "d"}, {"t1", "f3"}},
        {"a new drag's track replaces a waiting finish", {"t1", "f2", "t3", "d", "d"}, {"t1", "t3"}},
        {"a finish alone", {"f5", "d"}, {"f5"}},
        {"a return without a write changes nothing", {"d", "t1", "d", "d", "t2", "d"}, {"t1", "t2"}},
        {"a finish equal to the track is still sent", {"t6", "d", "f6", "d"}, {"t6", "f6"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> writes;
        CGaugeWriteThrottle throttle([&](double v, bool finish) {
            writes.push_back((finish ? "f" : "t") + std::to_string(static_cast<int>(v)));
        });
        for (const std::string &op : c.ops) {
            if (op == "d")
                throttle.Done();
            else if (op[0] == 't')
                throttle.Track(std::stod(op.substr(1)));
            else
                throttle.Finish(std::stod(op.substr(1)));
            EXPECT_LE(throttle.MostInFlight(), 1);
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_FALSE(throttle.InFlight());
        EXPECT_FALSE(throttle.HasWaiting());
        EXPECT_EQ(throttle.WritesBegun(), c.writes.size());
    }

    // A writer that returns at once writes every step; one whose write lets a new track in
    // (a nested event loop) sends it after its return, not inside it.
    std::vector<double> writes;
    int depth = 0, deepest = 0;
    CGaugeWriteThrottle *self = nullptr;
    CGaugeWriteThrottle nested([&](double v, bool) {
        deepest = std::max(deepest, ++depth);
        writes.push_back(v);
        if (v == 1) self->Track(9);
        EXPECT_EQ(writes.back(), v);
        --depth;
        self->Done();
    });
    self = &nested;
    nested.Track(1);
    nested.Track(2);
    nested.Finish(3);
    EXPECT_EQ(writes, (std::vector<double>{1, 9, 2, 3}));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(nested.MostInFlight(), 1);
}

TEST(GaugeControls, KnobTakesTheRecordsSettings)
{
    QWidget parent;
    CCollectiveControlType r = gct_record(COLLECTIVE_CONTROL_TYPE_KNOB);
    r.settings.range_min = -20;
    r.settings.range_max = 60;
    r.settings.scale_minor = 5;
    r.settings.scale_major = 4;
    r.settings.color_theme = 3;
    r.settings.pointer_style = 2;
    r.settings.range_color_enable[0] = 1;
    r.settings.range_color_enable[2] = 1;
    r.left = 10, r.top = 20, r.right = 110, r.bottom = 100;
    auto control = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", nullptr);
    ASSERT_TRUE(control);
    auto *knob = dynamic_cast<CCollectiveControlBCGKnob *>(control.get());
    ASSERT_NE(knob, nullptr);
    CGaugeKnob *k = knob->Knob();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->geometry(), QRect(10, 20, 100, 80));
    EXPECT_EQ(k->GaugeId(), 7);
    EXPECT_TRUE(k->IsInteractive());
    EXPECT_EQ(k->Range().lo, -20);
    EXPECT_EQ(k->Range().hi, 60);
    EXPECT_EQ(k->MinorStep(), 5);
    EXPECT_EQ(k->MajorEvery(), 4);
    EXPECT_EQ(k->Theme(), 3);
    EXPECT_EQ(k->PointerStyle(), 2);
    // The enabled ranges only, each with its own colours.
    ASSERT_EQ(k->Bands().size(), 2u);
    EXPECT_EQ(k->Bands()[0].from, 0);
    EXPECT_EQ(k->Bands()[0].to, 20);
    EXPECT_EQ(k->Bands()[0].from_color, QColor(46, 139, 87));
    EXPECT_EQ(k->Bands()[0].to_color, QColor(50, 205, 50));
    EXPECT_EQ(k->Bands()[1].from, 80);
    EXPECT_EQ(k->Bands()[1].to_color, QColor(255, 0, 0));
    // Without a variable: 0 with the no-value frame.
    EXPECT_EQ(k->Value(), 0);
    EXPECT_EQ(control->GetNoValue(), 1);

    // Settings out of their ranges leave the gauge's own; a range that is not one too.
    r.settings.range_min = 70;
    r.settings.range_max = 70;
    r.settings.color_theme = 6;
    r.settings.pointer_style = -1;
    r.settings.scale_minor = 0;
    r.settings.scale_major = -2;
    r.var_control_mode = 0;
    auto plain = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", nullptr);
    ASSERT_TRUE(plain);
    CGaugeKnob *p = static_cast<CCollectiveControlBCGKnob *>(plain.get())->Knob();
    EXPECT_EQ(p->Range().lo, 0);
    EXPECT_EQ(p->Range().hi, 100);
    EXPECT_EQ(p->Theme(), 1);
    EXPECT_EQ(p->PointerStyle(), 0);
    EXPECT_EQ(p->MinorStep(), 10);
    EXPECT_EQ(p->MajorEvery(), 2);
    EXPECT_FALSE(p->IsInteractive());
}

TEST(GaugeControls, KnobAndGaugeShowClampedValuesAndSkipRefreshesWhileDragged)
{
    QWidget parent;
    gct_control<CCollectiveControlBCGKnob> knob;
    CCollectiveControlType r = gct_record(COLLECTIVE_CONTROL_TYPE_KNOB);
    r.settings.range_min = 10;
    r.settings.range_max = 50;
    knob.Record().CopyFrom(r);
    ASSERT_TRUE(knob.CreateControl(&parent, "Ekran 1", false, false));
    CGaugeKnob *k = knob.Knob();
    // Below the range: at the minimum with the frame; back inside: the frame goes.
    const struct {
        bool has;
        double read, shown;
        int no_value;
    } reads[] = {{true, 5, 10, 1}, {true, 30, 30, 0}, {true, 70, 50, 1}, {false, 30, 10, 1}, {true, 12.5, 12.5, 0}};
    for (const auto &c : reads) {
        knob.Read(c.has, c.read);
        EXPECT_EQ(k->Value(), c.shown) << c.read;
        EXPECT_EQ(knob.ShownValue(), c.shown) << c.read;
        EXPECT_EQ(knob.GetNoValue(), c.no_value) << c.read;
        EXPECT_TRUE(knob.IsShowingValue(c.shown));
    }
    // While the operator holds the knob a refresh does not move it.
    gct_mouse(k, QEvent::MouseButtonPress, QPointF(k->width() / 2.0, 5), Qt::LeftButton);
    ASSERT_TRUE(k->IsDragging());
    EXPECT_EQ(k->Value(), 30); // the top of the scale
    knob.Read(true, 44);
    EXPECT_EQ(k->Value(), 30);
    gct_mouse(k, QEvent::MouseButtonRelease, QPointF(k->width() / 2.0, 5), Qt::NoButton);
    knob.Read(true, 44);
    EXPECT_EQ(k->Value(), 44);

    // The linear gauge: the fill follows the shown value, from the maximum down when reversed.
    gct_control<CCollectiveControlBCGLinearGauge> gauge;
    CCollectiveControlType g = gct_record(COLLECTIVE_CONTROL_TYPE_SLIDE);
    g.settings.reverse_filling = 1;
    g.settings.color_fill = ScreenRgb(0, 128, 0);
    gauge.Record().CopyFrom(g);
    ASSERT_TRUE(gauge.CreateControl(&parent, "Ekran 1", false, false));
    CGaugeLinear *l = gauge.Linear();
    gauge.Read(true, 140);
    EXPECT_EQ(l->Value(), 100);
    EXPECT_EQ(gauge.GetNoValue(), 1);
    gauge.Read(true, 25);
    EXPECT_EQ(gauge.GetNoValue(), 0);
    ASSERT_EQ(l->Bands().size(), 1u);
    EXPECT_EQ(l->Bands()[0].from, 100);
    EXPECT_EQ(l->Bands()[0].to, 25);
    EXPECT_EQ(l->Bands()[0].from_color, QColor(0, 128, 0));
    EXPECT_EQ(l->Bands()[0].to_color, QColor(255, 255, 255));
    // A successful write shows the written value at once, a refused one nothing.
    EXPECT_TRUE(gauge.WriteValue(60, 1));
    EXPECT_EQ(l->Value(), 60);
    EXPECT_EQ(l->Bands()[0].to, 60);
    gauge.refuse = true;
    EXPECT_FALSE(gauge.WriteValue(70, 1));
    EXPECT_EQ(l->Value(), 60);
}

TEST(GaugeControls, LinearGaugeOrientationScaleAndFill)
{
    QWidget parent;
    parent.resize(400, 400);
    parent.show(); // a hidden widget gets its resize only when shown
    CCollectiveControlType r = gct_record(COLLECTIVE_CONTROL_TYPE_SLIDE);
    r.left = 0, r.top = 0, r.right = 200, r.bottom = 40;
    r.settings.reverse_scale = 1;
    auto control = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", nullptr);
    ASSERT_TRUE(control);
    auto *gauge = static_cast<CCollectiveControlBCGLinearGauge *>(control.get());
    CGaugeLinear *l = gauge->Linear();
    EXPECT_FALSE(l->IsVertical());
    EXPECT_TRUE(l->Reversed());
    EXPECT_EQ(l->Range().lo, 0);
    EXPECT_EQ(l->Range().hi, 100);
    // Without a variable 0 is shown, filled from the minimum: an empty fill.
    ASSERT_EQ(l->Bands().size(), 1u);
    EXPECT_EQ(l->Bands()[0].to, 0);
    // Resized from wide to tall it turns upright, and back.
    control->MoveControl(0, 0, 40, 200);
    EXPECT_TRUE(l->IsVertical());
    control->MoveControl(0, 0, 200, 40);
    EXPECT_FALSE(l->IsVertical());
    gauge->SetGaugeVertical(true);
    EXPECT_TRUE(l->IsVertical());

    // With the fill off, or a range that is not one, no fill.
    r.settings.fill_enable = 0;
    auto off = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", nullptr);
    EXPECT_TRUE(static_cast<CCollectiveControlBCGLinearGauge *>(off.get())->Linear()->Bands().empty());
    r.settings.fill_enable = 1;
    r.settings.range_min = 100;
    r.settings.range_max = 0;
    auto bad = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", nullptr);
    CGaugeLinear *b = static_cast<CCollectiveControlBCGLinearGauge *>(bad.get())->Linear();
    EXPECT_TRUE(b->Bands().empty());
    EXPECT_FALSE(b->Reversed());
    // A tall record starts upright.
    r.right = 30;
    r.bottom = 300;
    auto tall = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", nullptr);
    EXPECT_TRUE(static_cast<CCollectiveControlBCGLinearGauge *>(tall.get())->Linear()->IsVertical());
}

TEST(GaugeControls, SwitchStatesSettingsAndClicks)
{
    QWidget parent;
    gct_control<CCollectiveControlBCGSwitch> sw;
    CCollectiveControlType r = gct_record(COLLECTIVE_CONTROL_TYPE_BUTTON);
    r.settings.value_threshold = 1;
    r.settings.value_on = 5;
    r.settings.value_off = -2;
    r.settings.style = 4;
    r.settings.labels_enable = 0;
    r.settings.show_thumb = 0;
    r.settings.color_on = ScreenRgb(1, 2, 3);
    ScreenSetText(r.settings.name_turn_on, "Włącz");
    ScreenSetText(r.settings.name_turn_off, "Wyłącz");
    r.right = r.left + 80;
    r.bottom = r.top + 30;
    sw.Record().CopyFrom(r);
    ASSERT_TRUE(sw.CreateControl(&parent, "Ekran 1", false, false));
    CGaugeSwitch *s = sw.Switch();
    EXPECT_EQ(s->Style(), 4);
    EXPECT_FALSE(s->LabelsVisible());
    EXPECT_FALSE(s->ThumbVisible());
    EXPECT_EQ(s->OnColor(), QColor(1, 2, 3));
    EXPECT_EQ(s->OnText(), QString::fromUtf8("Włącz"));
    EXPECT_EQ(s->OffText(), QString::fromUtf8("Wyłącz"));

    // The threshold: exactly 1 is on, 0.99 off; no value: off with the frame.
    const struct {
        bool has;
        double read;
        int state, no_value;
    } reads[] = {{true, 1, 1, 0}, {true, 0.99, 0, 0}, {false, 7, 0, 1}, {true, 3, 1, 0}};
    for (const auto &c : reads) {
        sw.Read(c.has, c.read);
        EXPECT_EQ(sw.GetSwitchState(), c.state) << c.read;
        EXPECT_EQ(sw.GetNoValue(), c.no_value) << c.read;
    }
    EXPECT_TRUE(sw.IsShowingValue(1));
    EXPECT_FALSE(sw.IsShowingValue(0.99));

    // A click turns it and writes the new state's value; a refused write leaves the switch
    // turned until the next refresh moves it back.
    gct_mouse(s, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    gct_mouse(s, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::NoButton);
    EXPECT_EQ(sw.writes, (std::vector<double>{-2}));
    EXPECT_EQ(sw.GetSwitchState(), 0);
    sw.refuse = true;
    gct_mouse(s, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    gct_mouse(s, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::NoButton);
    EXPECT_EQ(sw.writes, (std::vector<double>{-2, 5}));
    EXPECT_EQ(sw.GetSwitchState(), 1);
    sw.Read(true, 0);
    EXPECT_EQ(sw.GetSwitchState(), 0);
    // Released outside: no click.
    gct_mouse(s, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    gct_mouse(s, QEvent::MouseButtonRelease, QPointF(200, 10), Qt::NoButton);
    EXPECT_EQ(sw.writes.size(), 2u);
    sw.SetSwitchState(1);
    EXPECT_EQ(s->State(), 1);
}

TEST(GaugeControls, OperatorDragsWriteOnlyInControlModeOutsideTheEditor)
{
    QWidget parent;
    const struct {
        const char *name;
        int control_mode;
        bool edit_mode;
        bool writes;
    } cases[] = {{"control mode", 1, false, true}, {"view mode", 0, false, false}, {"in the editor", 1, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gct_control<CCollectiveControlBCGKnob> knob;
        CCollectiveControlType r = gct_record(COLLECTIVE_CONTROL_TYPE_KNOB, c.control_mode);
        r.right = r.left + 100;
        r.bottom = r.top + 100;
        knob.Record().CopyFrom(r);
        ASSERT_TRUE(knob.CreateControl(&parent, "Ekran 1", c.edit_mode, false));
        CGaugeKnob *k = knob.Knob();
        // From the lower left over the top to the right hand.
        gct_drag(k, {QPointF(20, 80), QPointF(5, 50), QPointF(50, 5), QPointF(95, 50)});
        if (!c.writes) {
            EXPECT_TRUE(knob.writes.empty());
            EXPECT_FALSE(k->IsDragging());
            continue;
        }
        // The press at the start of the scale gives 0, which the knob shows already: not
        // written; the finish where the last track was is written again (a finish always is).
        ASSERT_EQ(knob.writes.size(), 4u);
        EXPECT_NEAR(knob.writes[0], 100.0 / 6, 1e-6);
        EXPECT_NEAR(knob.writes[1], 50, 1e-6);
        EXPECT_NEAR(knob.writes[2], 100 - 100.0 / 6, 1e-6);
        EXPECT_EQ(knob.writes[3], knob.writes[2]);
        EXPECT_EQ(knob.WriteThrottle().MostInFlight(), 1);
        EXPECT_EQ(knob.WriteThrottle().WritesBegun(), 5u);
        EXPECT_EQ(knob.ShownValue(), knob.writes.back());
    }

    // A linear gauge dragged along its scale, reversed: the left end is the maximum.
    gct_control<CCollectiveControlBCGLinearGauge> gauge;
    CCollectiveControlType g = gct_record(COLLECTIVE_CONTROL_TYPE_SLIDE);
    g.settings.reverse_scale = 1;
    g.left = 0, g.top = 0, g.right = 220, g.bottom = 40;
    gauge.Record().CopyFrom(g);
    ASSERT_TRUE(gauge.CreateControl(&parent, "Ekran 1", false, false));
    gct_drag(gauge.Linear(), {QPointF(10, 10), QPointF(110, 10), QPointF(300, 10)});
    EXPECT_EQ(gauge.writes, (std::vector<double>{100, 50, 0, 0}));
}

TEST(GaugeControls, BackgroundPictureElementAndColour)
{
    QWidget parent;
    QImage screen(300, 300, QImage::Format_RGB32);
    screen.fill(QColor(10, 20, 30));
    for (const char *type : {COLLECTIVE_CONTROL_TYPE_KNOB, COLLECTIVE_CONTROL_TYPE_BUTTON}) {
        SCOPED_TRACE(type);
        auto control = CreateCollectiveControl(nullptr, &parent, gct_record(type), false, false, "Ekran 1", nullptr);
        ASSERT_TRUE(control);
        auto *gauge = static_cast<CCollectiveGaugeControl *>(control.get())->Gauge();
        control->SetBackgroundPicture(nullptr);
        EXPECT_FALSE(gauge->HasElement(kGaugeBackgroundElement));
        control->SetBackgroundPicture(&screen);
        EXPECT_TRUE(gauge->HasElement(kGaugeBackgroundElement));
        control->SetBackgroundColor(ScreenRgb(255, 0, 128));
        EXPECT_FALSE(gauge->HasElement(kGaugeBackgroundElement));
        EXPECT_EQ(gauge->Fill(), QColor(255, 0, 128));
    }
    // The linear gauge keeps its own background.
    auto linear = CreateCollectiveControl(nullptr, &parent, gct_record(COLLECTIVE_CONTROL_TYPE_SLIDE), false, false,
                                          "Ekran 1", nullptr);
    linear->SetBackgroundPicture(&screen);
    linear->SetBackgroundColor(ScreenRgb(255, 0, 128));
    auto *lg = static_cast<CCollectiveGaugeControl *>(linear.get())->Gauge();
    EXPECT_FALSE(lg->HasElement(kGaugeBackgroundElement));
    EXPECT_FALSE(lg->Fill().isValid());
}
