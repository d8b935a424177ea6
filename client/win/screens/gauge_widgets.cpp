/*
 * Paints the knob, the linear gauge and the switch and turns the operator's mouse into values or
 * clicks. The base widget handles the events: a press asks the virtual ValueAt for a value, and
 * its answer decides whether a drag or a click begins. The scaled gauges answer by inverting the
 * geometry they paint with, so Dial and ScaleLine serve both drawing and hit testing. A new value
 * or state is stored in the gauge first, which schedules a repaint, and is then reported through
 * the callbacks.
 */
#include "screens/gauge_widgets.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A scale label: six significant digits, without trailing zeros.
QString gauge_label(double v)
{
    // A tick computed in steps can miss zero by a rounding residue, which would be printed as a
    // tiny exponent number; this also turns -0 into 0.
    if (std::fabs(v) < 1e-9) v = 0;
    // Six digits hide binary rounding: 0.30000000000000004 becomes 0.3. Values from a million up
    // switch to exponent form, 1234567 giving 1.23457e+06.
    return QString::number(v, 'g', 6);
}

// The angle is counter-clockwise from the right with y up, while widget y grows downwards, hence
// the minus on the sine: 90 degrees gives the point straight above the centre.
QPointF gauge_polar(QPointF centre, double radius, double deg)
{
    const double a = deg * std::numbers::pi / 180;
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

} // namespace

// A theme outside the table falls back to 1, the silver one. The table is static because callers
// hold a reference into it.
const gauge_theme_t &GaugeTheme(int theme)
{
    static const gauge_theme_t themes[kGaugeThemeCount] = {
        {QColor(120, 170, 230), QColor(20, 60, 140), QColor(10, 40, 100), QColor(255, 255, 255), QColor(255, 200, 0)},
        {QColor(250, 250, 250), QColor(170, 170, 175), QColor(110, 110, 115), QColor(30, 30, 30), QColor(200, 30, 30)},
        {QColor(255, 230, 150), QColor(190, 140, 40), QColor(120, 85, 20), QColor(40, 25, 0), QColor(130, 20, 20)},
        {QColor(90, 90, 90), QColor(15, 15, 15), QColor(0, 0, 0), QColor(235, 235, 235), QColor(255, 90, 0)},
        {QColor(255, 255, 255), QColor(225, 225, 225), QColor(180, 180, 180), QColor(50, 50, 50), QColor(0, 90, 200)},
        {QColor(170, 190, 200), QColor(70, 95, 110), QColor(40, 55, 65), QColor(245, 245, 245), QColor(255, 230, 60)},
    };
    return themes[theme >= 0 && theme < kGaugeThemeCount ? theme : 1];
}

CGaugeWidget::CGaugeWidget(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

// Switching off in the middle of a drag drops it without a finish callback; the release that
// follows is then ignored, and the value already shown stays.
void CGaugeWidget::SetInteractive(bool on)
{
    interactive_ = on;
    if (!on) dragging_ = pressed_ = false;
}

// Entering edit mode abandons a held drag or press just as SetInteractive(false) does. Leaving it
// does not resume the drag, since that needs a new press.
void CGaugeWidget::SetEditMode(bool on)
{
    edit_mode_ = on;
    if (on) dragging_ = pressed_ = false;
}

void CGaugeWidget::SetFill(QColor color)
{
    fill_ = color;
    update();
}

void CGaugeWidget::SetImageElement(int id, const QImage &image)
{
    elements_[id] = image;
    update();
}

bool CGaugeWidget::RemoveElement(int id)
{
    if (elements_.erase(id) == 0) return false;
    update();
    return true;
}

// The order of the calls is the stacking order. Pictures are drawn unscaled from the top left
// corner. The save and restore pair keeps the pens, fonts and antialiasing of PaintGauge from
// leaking into the owner's painting.
void CGaugeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (fill_.isValid()) p.fillRect(rect(), fill_);
    for (const auto &[id, image] : elements_) {
        (void)id;
        p.drawImage(0, 0, image);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    PaintGauge(p);
    p.restore();
    if (paint_over_) paint_over_(p, width(), height());
}

void CGaugeWidget::mousePressEvent(QMouseEvent *e)
{
    // Ignoring the event lets Qt pass it on to the parent, which is how the editor gets the mouse.
    if (!TakesMouse() || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    double v;
    if (ValueAt(e->position(), &v)) {
        // The drag is marked before any callback runs, so IsDragging is already true inside start.
        // The first track goes out even when the press lands on the value already shown.
        dragging_ = true;
        drag_value_ = v;
        if (callbacks_.start) callbacks_.start(id_);
        SetDraggedValue(v);
        if (callbacks_.track) callbacks_.track(id_, v);
    } else {
        pressed_ = true;
    }
    e->accept();
}

void CGaugeWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging_) {
        e->ignore();
        return;
    }
    double v;
    // The comparison is with the last value of this drag, not with the one shown, so a SetValue
    // from the owner in between does not disturb it. Moves that give the same value are not
    // reported again.
    if (ValueAt(e->position(), &v) && v != drag_value_) {
        drag_value_ = v;
        SetDraggedValue(v);
        if (callbacks_.track) callbacks_.track(id_, v);
    }
    e->accept();
}

void CGaugeWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || (!dragging_ && !pressed_)) {
        e->ignore();
        return;
    }
    if (dragging_) {
        // Cleared before the callback, so IsDragging is false inside finish.
        dragging_ = false;
        double v;
        // A last change of value at the release is shown but gets no track of its own; finish
        // carries it. If the point gives no value, the last one of the drag is reported.
        if (ValueAt(e->position(), &v) && v != drag_value_) {
            drag_value_ = v;
            SetDraggedValue(v);
        }
        if (callbacks_.finish) callbacks_.finish(id_, drag_value_);
    } else {
        pressed_ = false;
        // Releasing outside the widget cancels the click. Inside, Clicked runs before the
        // callback, which therefore sees the switch's new state.
        if (rect().contains(e->position().toPoint())) {
            Clicked();
            if (callbacks_.click) callbacks_.click(id_);
        }
    }
    e->accept();
}

void CGaugeWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A second click of a switch is a click of its own; the editor takes double clicks.
    if (TakesMouse()) {
        // Qt sends a double click in place of the second press. Without this call the second
        // release would find nothing pressed and the click would be lost.
        mousePressEvent(e);
        return;
    }
    e->ignore();
}

void CGaugeWidget::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (resized_) resized_();
}

// The knob.

CGaugeKnob::CGaugeKnob(QWidget *parent) : CGaugeScaled(parent) {}

void CGaugeKnob::SetRange(double lo, double hi)
{
    // An unusable range leaves the previous one in force. The stored value is not adjusted to a
    // new range.
    if (!GaugeRangeUsable(lo, hi)) return;
    range_ = {lo, hi};
    update();
}

// The largest centred square with 2 pixels free on each side: a 200 by 100 widget gives a side of
// 96 at (52, 2). The lower bound of 0 covers widgets smaller than the margin.
QRectF CGaugeKnob::Dial() const
{
    const double side = std::max(0, std::min(width(), height()) - 4);
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

// Only the direction from the centre counts, not the distance, so a drag may start in a corner or
// leave the dial. On a 0-100 scale a point straight above the centre is at 90 degrees, 135 of the
// 270 along the sweep, which means 50.
bool CGaugeKnob::ValueAt(QPointF pos, double *value)
{
    const QPointF c = Dial().center();
    const double dx = pos.x() - c.x(), dy = c.y() - pos.y();
    // The exact centre has no direction, so the present value is kept.
    if (dx == 0 && dy == 0) {
        *value = value_;
        return true;
    }
    *value = GaugeKnobValueAt(std::atan2(dy, dx) * 180 / std::numbers::pi, range_);
    return true;
}

void CGaugeKnob::PaintGauge(QPainter &p)
{
    const QRectF dial = Dial();
    if (dial.width() < 8) return;
    const gauge_theme_t &t = GaugeTheme(theme_);
    const QPointF c = dial.center();
    const double r = dial.width() / 2;

    // The body.
    QRadialGradient body(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    body.setColorAt(0, t.face_light);
    body.setColorAt(1, t.face_dark);
    p.setPen(QPen(t.rim, std::max(1.0, r * 0.03)));
    p.setBrush(body);
    p.drawEllipse(c, r - 1, r - 1);

    // The coloured ranges, a band along the scale from one colour to the other.
    const double band_out = r * 0.92, band_in = r * 0.80;
    for (const gauge_band_t &b : bands_) {
        const double lo = std::clamp(std::min(b.from, b.to), range_.lo, range_.hi);
        const double hi = std::clamp(std::max(b.from, b.to), range_.lo, range_.hi);
        // Skips a band that lies wholly outside the range, where both ends clamp to the same
        // value, and one with an end that is not a number.
        if (!(hi > lo)) continue;
        // The scale runs clockwise, so the lower value has the larger angle. For a band from 50 to
        // 100 on a 0-100 scale a0 is 90 and a1 is -45, and the share of the full circle below is
        // 135 / 360 = 0.375.
        const double a0 = GaugeKnobAngle(lo, range_), a1 = GaugeKnobAngle(hi, range_);
        // Counter-clockwise from the range's upper end to its lower end.
        QConicalGradient g(c, a1);
        const double share = std::clamp((a0 - a1) / 360.0, 0.001, 1.0);
        // The gradient starts at the band's upper value, so the colours go in from the far end,
        // and swap when the band was given with its ends reversed.
        g.setColorAt(0, b.from <= b.to ? b.to_color : b.from_color);
        g.setColorAt(share, b.from <= b.to ? b.from_color : b.to_color);
        g.setColorAt(std::min(1.0, share + 0.001), b.from <= b.to ? b.from_color : b.to_color);
        QPainterPath path;
        const QRectF outer(c.x() - band_out, c.y() - band_out, 2 * band_out, 2 * band_out);
        const QRectF inner(c.x() - band_in, c.y() - band_in, 2 * band_in, 2 * band_in);
        path.arcMoveTo(outer, a0);
        // The outer arc runs clockwise and the inner one back the other way; the connecting lines
        // close the ring segment.
        path.arcTo(outer, a0, a1 - a0);
        path.arcTo(inner, a1, a0 - a1);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(path);
    }

    // The ticks and the labels of the major ones.
    QFont f = p.font();
    f.setPixelSize(std::max(7, static_cast<int>(r * 0.14)));
    p.setFont(f);
    for (const gauge_tick_t &tick : GaugeTicks(range_, minor_, major_)) {
        const double a = GaugeKnobAngle(tick.value, range_);
        p.setPen(QPen(t.scale, tick.major ? std::max(1.0, r * 0.025) : 1.0));
        // Ticks start at the band's inner edge and point to the centre, a major one twice as long
        // as a minor one (0.12 against 0.06 of the radius).
        p.drawLine(gauge_polar(c, band_in, a), gauge_polar(c, tick.major ? r * 0.68 : r * 0.74, a));
        if (tick.major) {
            const QPointF at = gauge_polar(c, r * 0.54, a);
            const QRectF box(at.x() - r * 0.3, at.y() - r * 0.1, r * 0.6, r * 0.2);
            p.drawText(box, Qt::AlignCenter, gauge_label(tick.value));
        }
    }

    // The cap and its pointer.
    const double cap = r * 0.36;
    QRadialGradient capg(c - QPointF(cap * 0.4, cap * 0.4), cap * 1.6);
    capg.setColorAt(0, t.face_light);
    capg.setColorAt(1, t.face_dark);
    p.setPen(QPen(t.rim, 1));
    p.setBrush(capg);
    p.drawEllipse(c, cap, cap);
    const double a = GaugeKnobAngle(value_, range_);
    switch (pointer_) {
    case 1:
        p.setPen(QPen(t.pointer, std::max(2.0, r * 0.05), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(gauge_polar(c, cap * 0.2, a), gauge_polar(c, r * 0.78, a));
        break;
    case 2: {
        p.setPen(QPen(t.rim, 1));
        p.setBrush(t.pointer);
        QPainterPath handle;
        const QPointF tip = gauge_polar(c, r * 0.78, a);
        // The handle is a triangle whose base corners lie 12 degrees to either side of the value's
        // angle, just inside the cap's edge.
        handle.moveTo(gauge_polar(c, cap * 0.9, a + 12));
        handle.lineTo(tip);
        handle.lineTo(gauge_polar(c, cap * 0.9, a - 12));
        handle.closeSubpath();
        p.drawPath(handle);
        break;
    }
    // Style 0 and any unknown style draw the dot, which stays inside the cap.
    default:
        p.setPen(Qt::NoPen);
        p.setBrush(t.pointer);
        p.drawEllipse(gauge_polar(c, cap * 0.65, a), std::max(2.0, cap * 0.18), std::max(2.0, cap * 0.18));
        break;
    }
}

// The linear gauge.

CGaugeLinear::CGaugeLinear(QWidget *parent) : CGaugeScaled(parent) {}

void CGaugeLinear::SetRange(double start, double end)
{
    // The check gets the ends in ascending order, so only equal or non-finite ends are refused;
    // the direction is then kept as before too.
    if (!GaugeRangeUsable(std::min(start, end), std::max(start, end))) return;
    // The range itself is stored ascending and the direction separately: 100 to 0 becomes the
    // range 0-100 with reversed_ set. GaugeFraction and its inverse both need the flag.
    reversed_ = start > end;
    range_ = {std::min(start, end), std::max(start, end)};
    update();
}

void CGaugeLinear::SetVertical(bool on)
{
    vertical_ = on;
    update();
}

QLineF CGaugeLinear::ScaleLine() const
{
    // The scale lies in the first third across the gauge, the labels in the rest; along it a
    // margin for half a label at each end.
    const double m = vertical_ ? 10 : 16;
    if (vertical_) {
        const double x = std::min(width() * 0.35, 24.0);
        // Starts at the bottom, so share 0 is the lowest point and the scale grows upwards against
        // the widget's y.
        return {x, height() - m, x, m};
    }
    const double y = std::min(height() * 0.35, 24.0);
    return {m, y, width() - m, y};
}

QPointF CGaugeLinear::PointAt(double f) const
{
    return ScaleLine().pointAt(f);
}

bool CGaugeLinear::ValueAt(QPointF pos, double *value)
{
    const QLineF line = ScaleLine();
    const double len = line.length();
    // Guards the division below.
    if (len <= 0) return false;
    // Distance from the line's beginning; the position across the gauge is ignored. At a width of
    // 200 the line runs from 16 to 184, so x = 58 gives 42 / 168 = 0.25, which is 25 on a 0-100
    // scale or 75 when reversed. Points beyond the ends are clamped by GaugeValueAtFraction.
    const double along = vertical_ ? line.p1().y() - pos.y() : pos.x() - line.p1().x();
    *value = GaugeValueAtFraction(along / len, range_, reversed_);
    return true;
}

void CGaugeLinear::PaintGauge(QPainter &p)
{
    const gauge_theme_t &t = GaugeTheme(theme_);
    // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient body(frame.topLeft(), vertical_ ? frame.topRight() : frame.bottomLeft());
    body.setColorAt(0, t.face_light);
    body.setColorAt(1, t.face_dark);
    p.setPen(QPen(t.rim, 1));
    p.setBrush(body);
    p.drawRoundedRect(frame, 4, 4);

    const QLineF line = ScaleLine();
    const double band = 10; // the fill's width across the scale
    // The coloured ranges (the fill): a band along the scale, from its colour to the other
    // across the band.
    for (const gauge_band_t &b : bands_) {
        const QPointF a = PointAt(GaugeFraction(b.from, range_, reversed_));
        const QPointF z = PointAt(GaugeFraction(b.to, range_, reversed_));
        QRectF r = vertical_ ? QRectF(QPointF(a.x() - band / 2, std::min(a.y(), z.y())),
                                      QPointF(a.x() + band / 2, std::max(a.y(), z.y())))
                             : QRectF(QPointF(std::min(a.x(), z.x()), a.y() - band / 2),
                                      QPointF(std::max(a.x(), z.x()), a.y() + band / 2));
        // Ends outside the range clamp to the scale's ends, so a band wholly beyond one end has no
        // length left and is skipped.
        if (r.isEmpty()) continue;
        QLinearGradient g(vertical_ ? r.topLeft() : r.topLeft(), vertical_ ? r.topRight() : r.bottomLeft());
        g.setColorAt(0, b.from_color);
        g.setColorAt(1, b.to_color);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(r);
    }

    // The scale line, its ticks and labels.
    p.setPen(QPen(t.scale, 1));
    p.drawLine(line);
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    for (const gauge_tick_t &tick : GaugeTicks(range_, minor_, major_)) {
        const QPointF at = PointAt(GaugeFraction(tick.value, range_, reversed_));
        const double len = tick.major ? 8 : 4;
        if (vertical_) {
            // Ticks begin at the band's edge, not on the scale line, so a fill never covers them.
            p.drawLine(at + QPointF(band / 2, 0), at + QPointF(band / 2 + len, 0));
            if (tick.major)
                p.drawText(QRectF(at.x() + band / 2 + 10, at.y() - 6, width(), 12), Qt::AlignLeft | Qt::AlignVCenter,
                           gauge_label(tick.value));
        } else {
            p.drawLine(at + QPointF(0, band / 2), at + QPointF(0, band / 2 + len));
            if (tick.major)
                p.drawText(QRectF(at.x() - 20, at.y() + band / 2 + 9, 40, 12), Qt::AlignCenter, gauge_label(tick.value));
        }
    }

    // The pointer: a triangle on the other side of the scale, pointing at the value.
    const QPointF at = PointAt(GaugeFraction(value_, range_, reversed_));
    QPainterPath tri;
    if (vertical_) {
        tri.moveTo(at - QPointF(band / 2, 0));
        // The tip touches the band's edge and the base lies 8 pixels further out and is 10 wide;
        // the pointer is left of a vertical scale and above a horizontal one, opposite the ticks.
        tri.lineTo(at - QPointF(band / 2 + 8, 5));
        tri.lineTo(at - QPointF(band / 2 + 8, -5));
    } else {
        tri.moveTo(at - QPointF(0, band / 2));
        tri.lineTo(at - QPointF(5, band / 2 + 8));
        tri.lineTo(at - QPointF(-5, band / 2 + 8));
    }
    tri.closeSubpath();
    p.setPen(QPen(t.rim, 1));
    p.setBrush(t.pointer);
    p.drawPath(tri);
}

// The switch.

CGaugeSwitch::CGaugeSwitch(QWidget *parent) : CGaugeWidget(parent) {}

void CGaugeSwitch::SetColors(QColor thumb, QColor thumb2, QColor on, QColor on2, QColor off, QColor off2)
{
    thumb_c_ = thumb;
    thumb2_ = thumb2;
    on_ = on;
    on2_ = on2;
    off_ = off;
    off2_ = off2;
    update();
}

void CGaugeSwitch::SetTexts(const QString &on, const QString &off)
{
    on_text_ = on;
    off_text_ = off;
    update();
}

void CGaugeSwitch::SetState(int state)
{
    // Any nonzero state counts as on. No callback is called from here, so the owner can set the
    // state without causing a click.
    state_ = state ? 1 : 0;
    update();
}

void CGaugeSwitch::Clicked()
{
    // The switch flips at once, without waiting for the owner to confirm; the owner corrects it
    // with SetState if needed.
    SetState(!state_);
}

void CGaugeSwitch::PaintGauge(QPainter &p)
{
    // The orientation follows the shape alone, and a square switch is horizontal.
    const bool vertical = width() < height();
    const int style = style_ >= 0 && style_ <= 5 ? style_ : 3;
    const bool small = style % 2 == 1;
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (all.width() < 4 || all.height() < 4) return;
    const double across = vertical ? all.width() : all.height();
    // A small style takes a fifth off each side of the track: 40 pixels across leave 24. The thumb
    // keeps the full size.
    const double inset = small ? across * 0.2 : 0;
    const QRectF track = vertical ? all.adjusted(inset, 0, -inset, 0) : all.adjusted(0, inset, 0, -inset);
    // Styles 4 and 5 get fully round ends, 2 and 3 a quarter of the shorter side, 0 and 1 square
    // corners.
    auto radius = [&](const QRectF &r) {
        const double s = std::min(r.width(), r.height());
        return style >= 4 ? s / 2 : style >= 2 ? s * 0.25 : 0.0;
    };

    // The track in the state's colours, from the first colour at the top (left) to the second.
    QLinearGradient g(track.topLeft(), vertical ? track.topRight() : track.bottomLeft());
    g.setColorAt(0, state_ ? on_ : off_);
    g.setColorAt(1, state_ ? on2_ : off2_);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(g);
    p.drawRoundedRect(track, radius(track), radius(track));

    // The thumb at the on end (right, or top when upright) when on, the other end when off.
    QRectF thumb;
    if (vertical) {
        // The thumb takes at most half the length, so its on and off positions do not overlap.
        // With 100 by 40 pixels available, an oval thumb is 40 long, a circle, and the others are
        // 48.
        const double h = std::min(all.height() / 2, all.width() * (style >= 4 ? 1.0 : 1.2));
        thumb = QRectF(all.left(), state_ ? all.top() : all.bottom() - h, all.width(), h);
    } else {
        const double w = std::min(all.width() / 2, all.height() * (style >= 4 ? 1.0 : 1.2));
        thumb = QRectF(state_ ? all.right() - w : all.left(), all.top(), w, all.height());
    }
    if (thumb_) {
        QLinearGradient tg(thumb.topLeft(), vertical ? thumb.topRight() : thumb.bottomLeft());
        tg.setColorAt(0, thumb_c_);
        tg.setColorAt(1, thumb2_);
        // Only the brush changes; the thumb keeps the grey outline pen of the track.
        p.setBrush(tg);
        p.drawRoundedRect(thumb, radius(thumb), radius(thumb));
    }

    // The state's text in the free part of the track.
    if (labels_) {
        // Without a thumb the text is centred on the whole track. With one, the free part is on
        // the side opposite the thumb, so the text changes sides with the state.
        QRectF free = track;
        if (thumb_) {
            if (vertical)
                free = state_ ? QRectF(track.left(), thumb.bottom(), track.width(), track.bottom() - thumb.bottom())
                              : QRectF(track.left(), track.top(), track.width(), thumb.top() - track.top());
            else
                free = state_ ? QRectF(track.left(), track.top(), thumb.left() - track.left(), track.height())
                              : QRectF(thumb.right(), track.top(), track.right() - thumb.right(), track.height());
        }
        QFont f = p.font();
        f.setPixelSize(std::max(7, static_cast<int>(std::min(across * 0.45, 14.0))));
        p.setFont(f);
        // The text colours are fixed, white for on and dark for off, and do not follow SetColors.
        p.setPen(state_ ? QColor(255, 255, 255) : QColor(40, 40, 40));
        p.drawText(free, Qt::AlignCenter, state_ ? on_text_ : off_text_);
    }
}

#include "moc_gauge_widgets.cpp"
