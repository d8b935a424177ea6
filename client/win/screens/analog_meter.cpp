/*
 * Shows one variable as a needle meter built from two cached images that are combined at each
 * screen paint. UpdateValue reads the first link and calls either SetMeterValue, which redraws
 * just the needle image, or SetMeterInvalid, which marks both images dirty; Paint rebuilds them
 * when they are dirty or the client rectangle has changed. DrawBackground has to run before
 * DrawNeedle, because it computes the m_geometry that the needle, the value text and LabelFont
 * read.
 */
#include "screens/analog_meter.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <cmath>
#include <mutex>

#include "site/var_link.h"

// The meter pointer is not owned: CreateControl passes the control itself, whose base destructor
// deletes this window.
CScreenMeterWindow::CScreenMeterWindow(CCollectiveControlAnalogMeter *meter, QWidget *parent)
    : QWidget(parent), meter_(meter)
{
}

void CScreenMeterWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    meter_->Paint(p, rect(), false);
}

void CScreenMeterWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The next paint hands the new rect() to Paint, which notices the changed client and rebuilds
    // both layers at the new size.
    update();
}

bool CCollectiveControlAnalogMeter::CreateControl(QWidget *parent, const std::string &, bool, bool)
{
    auto *w = new CScreenMeterWindow(this, parent);
    SetControlWindow(w);
    // The record must be filled before this call; CreateCollectiveControl copies it in first, so
    // the geometry and the range are already there.
    const CCollectiveControlType &r = m_record;
    w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    SetMeterRange(r.settings.range_min, r.settings.range_max);
    SetLabelDecimals(1);
    return true;
}

void CCollectiveControlAnalogMeter::UpdateValue()
{
    double value = 0;
    bool have = false;
    // The lock is released before SetNoValue, which on a changed flag calls UpdateValue again and
    // repaints at once. The nested call finds the flag already set, so the recursion ends after
    // one level.
    if (CVarLink *link = FirstLink()) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (link->LockVariables()) {
            int decimals = 0;
            have = link->GetValue(&value, &decimals);
            link->UnlockVariables();
        }
    }
    if (have) {
        SetNoValue(0);
        SetMeterValue(value);
    } else {
        SetNoValue(1);
        SetMeterInvalid();
    }
}

void CCollectiveControlAnalogMeter::SetMeterValue(double value)
{
    // A value after the no-value state redraws even when it equals the minimum the needle
    // stood at, else "???" would stay.
    const bool was_invalid = m_meter_no_value != 0;
    m_meter_no_value = 0;
    if (value == m_value && !was_invalid) return;
    m_value = value;
    // Without a needle layer, before the first paint or after printing, storing the value is
    // enough: the next Paint draws it when it builds the layers.
    if (m_buffered && !m_needle.isNull()) {
        RedrawNeedleLayer();
        if (m_window) m_window->update();
    }
}

void CCollectiveControlAnalogMeter::SetMeterInvalid()
{
    m_meter_no_value = 1;
    // The needle rests at the minimum, and m_value no longer holds the last reading;
    // m_meter_no_value is what tells this state from a real minimum.
    m_value = m_minimum;
    m_dirty = true;
    if (m_window) m_window->update();
}

void CCollectiveControlAnalogMeter::SetMeterRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_dirty = true;
}

void CCollectiveControlAnalogMeter::SetLabelDecimals(int count)
{
    m_label_decimals = count;
    m_dirty = true;
}

QFont CCollectiveControlAnalogMeter::LabelFont() const
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // The height comes from m_geometry, so a caller needs DrawBackground to have computed it for
    // the current size; a height of 0 is raised to 1 because Qt refuses pixel sizes below 1.
    f.setPixelSize(std::max(1, m_geometry.label_font_height));
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    return f;
}

namespace {

// Text with its baseline at y, centred on x.
void scrmeter_text_at(QPainter &p, int x, int y, const QString &text)
{
    const int w = QFontMetrics(p.font()).horizontalAdvance(text);
    p.drawText(x - w / 2, y, text);
}

QPoint scrmeter_point(const meter_point_t &pt)
{
    return QPoint(pt.x, pt.y);
}

} // namespace

void CCollectiveControlAnalogMeter::DrawBackground(QPainter &p)
{
    ++m_background_draws;
    const QRect &d = m_draw_rect;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    // Qt draws an outlined rectangle one pixel wider and higher than its size, so a 100-pixel area
    // needs a 99-pixel rectangle to keep its right and bottom edges visible.
    p.drawRect(d.adjusted(0, 0, -1, -1));
    // The right and bottom edges are passed as left + width and top + height, one past the last
    // pixel; QRect::right() would give one less.
    m_geometry = MeterGeometry({d.left(), d.top(), d.left() + d.width(), d.top() + d.height()}, m_minimum, m_maximum);
    const meter_geometry_t &g = m_geometry;
    p.setFont(LabelFont());
    p.setPen(scale_color);
    const auto &lb = g.left_label_box, &rb = g.right_label_box;
    scrmeter_text_at(p, (lb.left + lb.right) / 2, lb.bottom - g.label_offset,
                     QString::asprintf("%.*f", m_label_decimals, m_minimum));
    scrmeter_text_at(p, (rb.left + rb.right) / 2, rb.bottom - g.label_offset,
                     QString::asprintf("%.*f", m_label_decimals, m_maximum));
    // The dial: from the right end's radial counter-clockwise over the top to the left end's.
    p.setPen(QPen(scale_color, 0));
    p.setBrush(Qt::white);
    // Qt counts angles in sixteenths of a degree from three o'clock, counter-clockwise: start 720
    // is 45 degrees, span 1440 is 90, so the arc ends at 135 degrees.
    p.drawPie(QRect(g.cx - g.radius, g.cy - g.radius, 2 * g.radius, 2 * g.radius), 45 * 16, 90 * 16);
    meter_point_t from[3], to[3];
    MeterTicks(g, from, to);
    for (int i = 0; i < 3; ++i) p.drawLine(scrmeter_point(from[i]), scrmeter_point(to[i]));
    p.setBrush(scale_color);
    p.drawEllipse(QRect(g.cx - g.hub_radius, g.cy - g.hub_radius, 2 * g.hub_radius, 2 * g.hub_radius));
    p.restore();
}

QString CCollectiveControlAnalogMeter::ValueText()
{
    if (m_meter_no_value) return QStringLiteral("???");
    if (CVarLink *link = FirstLink()) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        std::string text;
        if (link->GetValueText(true, true, text)) return QString::fromStdString(text);
    }
    // Fallback when the link gives no text or there is no link: a value of 2.5 shows as "2.500".
    return QString::asprintf("%.03f", m_value);
}

void CCollectiveControlAnalogMeter::DrawNeedle(QPainter &p, bool buffered)
{
    ++m_needle_draws;
    const meter_geometry_t &g = m_geometry;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // White is neutral in the later XOR: NOT(background) XOR white gives the background back. When
    // printing, the fill would wipe out the dial just drawn on the same target.
    if (buffered) p.fillRect(m_draw_rect, Qt::white);
    p.setFont(LabelFont());
    p.setPen(value_text_color);
    scrmeter_text_at(p, (g.value_box.left + g.value_box.right) / 2, g.value_box.bottom - g.label_offset, ValueText());
    meter_point_t pts[4];
    MeterNeedlePoints(g, MeterNeedleAngle(g, m_value), pts);
    QPolygon needle;
    for (const auto &pt : pts) needle << scrmeter_point(pt);
    p.setPen(QPen(needle_color, 0));
    p.setBrush(needle_color);
    p.drawPolygon(needle);
    // The hub again, in the layer's own pen and brush.
    p.setPen(QPen(Qt::black, 0));
    // On screen the white hub turns back into the dial's grey when composed: NOT(128) is 127, and
    // 127 XOR 255 is 128. On paper it is drawn directly and stays white.
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(g.cx - g.hub_radius, g.cy - g.hub_radius, 2 * g.hub_radius, 2 * g.hub_radius));
    p.restore();
}

void CCollectiveControlAnalogMeter::RedrawNeedleLayer()
{
    QPainter p(&m_needle);
    DrawNeedle(p, true);
}

void CCollectiveControlAnalogMeter::Paint(QPainter &target, const QRect &client, bool printing)
{
    // A move alone also counts as a change, since the whole rectangle is compared and not just its
    // size.
    if (client != m_last_client) m_dirty = true;
    if (m_dirty || printing) {
        m_dirty = false;
        m_last_client = client;
        m_buffered = !printing;
        // The layers have their own origin at (0, 0); the client's corner matters just for the
        // final copy. A printer target is drawn in its own coordinates.
        m_draw_rect = printing ? client : QRect(0, 0, client.width(), client.height());
        m_background = QImage();
        m_needle = QImage();
        if (printing) {
            DrawBackground(target);
            DrawNeedle(target, false);
            // Back to the layers at the next screen paint.
            m_dirty = true;
            return;
        }
        m_background = QImage(client.size(), QImage::Format_RGB32);
        m_needle = QImage(client.size(), QImage::Format_RGB32);
        // An empty client yields null images and nothing is painted; once the client gets a size,
        // it differs from m_last_client and the layers are built.
        if (m_background.isNull() || m_needle.isNull()) return;
        {
            QPainter p(&m_background);
            DrawBackground(p);
        }
        RedrawNeedleLayer();
    }
    if (!m_buffered || m_background.isNull()) return;
    // NOT(background) XOR needle layer, then the frames, copied at the client's corner.
    QImage out = m_background.copy();
    // Worked per channel: white dial 255 inverts to 0, and 0 XOR the red needle (255, 0, 0) is
    // pure red. Over the grey scale the same needle gives (128, 127, 127).
    out.invertPixels(QImage::InvertRgb);
    {
        QPainter q(&out);
        q.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        q.drawImage(0, 0, m_needle);
        // The frames need normal painting again; under XOR their colours would mix with the dial.
        q.setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawFrames(q, out.width(), out.height());
    }
    m_composed = out;
    target.drawImage(m_last_client.topLeft(), out);
}

void RegisterScreenMeterControl()
{
    // Until this has run, CreateCollectiveControl returns null for analog meter records.
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_ANALOG_METER,
                                   [] { return std::make_unique<CCollectiveControlAnalogMeter>(); });
}

#include "moc_analog_meter.cpp"
