/*
 * Draws one direction reading as a compass rose in a child widget. UpdateValue copies the
 * direction and its texts out of the variable link, ShowReading stores them and requests a
 * repaint, and Paint turns the stored members into pixels when Qt delivers the paint event. The
 * setters change members and call Invalidate, which does nothing without a window, so they may run
 * before CreateControl. CreateControl itself needs a filled record, since position, size and both
 * display flags come from it.
 */
#include "screens/collective_wind.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

#include "screens/collective_wind_dialog.h"
#include "screens/wind_rose.h"
#include "ui/message_box.h"
#include "site/var_link.h"

namespace {

// The lowest byte of the colour is red and the third is blue, so 0x0000FF gives pure red and
// 0xFF0000 pure blue.
QColor wind_color(colorref_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The right and bottom sides of r lie outside the rectangle, while QRect built from two points
// includes both. Sides 0 and 10 therefore become points 0 and 9, a width of 10.
QRect wind_qrect(const wind_rect_t &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The rose's window: it paints what its control draws.
class collective_wind_window : public QWidget {
  public:
    collective_wind_window(CCollectiveControlWind *owner, QWidget *parent) : QWidget(parent), owner_(owner)
    {
        // Qt does not erase the widget before painting with this attribute, so Paint has to cover
        // the whole area itself, which it does with its background step.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        owner_->Paint(p, width(), height());
    }

  private:
    CCollectiveControlWind *owner_;
};

} // namespace

CCollectiveControlWind::CCollectiveControlWind() = default;

CCollectiveControlWind::~CCollectiveControlWind()
{
    // The window paints through this control: it goes first.
    delete m_window.data();
}

void CCollectiveControlWind::Invalidate()
{
    if (m_window) m_window->update();
}

bool CCollectiveControlWind::CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode,
                                           bool new_control)
{
    (void)screen_name;
    (void)edit_mode;
    (void)new_control;
    auto *w = new collective_wind_window(this, parent);
    w->setObjectName(QStringLiteral("collective_wind"));
    w->setProperty("control_id", m_record.control_id);
    w->setGeometry(m_record.left, m_record.top, m_record.right - m_record.left, m_record.bottom - m_record.top);
    SetControlWindow(w);
    SetShowValue(m_record.settings.show_value != 0);
    SetShowInverted(m_record.settings.show_inverted != 0);
    return true;
}

void CCollectiveControlWind::SetShowValue(bool on)
{
    m_show_value = on;
    Invalidate();
}

void CCollectiveControlWind::SetShowInverted(bool on)
{
    m_show_inverted = on;
    Invalidate();
}

void CCollectiveControlWind::UpdateValue()
{
    reading_t reading;
    {
        // The lock covers just the copying into the local reading. This hold ends with the block,
        // before ShowReading can change the no-value state.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        CVarLink *link = FirstLink();
        // Without a link, or when the variables cannot be locked, the reading keeps its defaults:
        // no direction and "---" for both texts. The unlock below belongs to a successful lock, so
        // it stays inside this branch.
        if (link != nullptr && link->LockVariables()) {
            int decimals = 0;
            reading.read = link->GetValue(&reading.direction, &decimals);
            std::string bare;
            if (link->GetValueText(true, false, bare)) {
                const char *unit = link->GetUnit();
                reading.bare_text = bare;
                reading.value_text = bare + (unit != nullptr ? unit : "");
            }
            link->UnlockVariables();
        }
    }
    ShowReading(reading);
}

void CCollectiveControlWind::ShowReading(const reading_t &reading)
{
    m_value_text = reading.value_text;
    m_bare_text = reading.bare_text;
    if (!reading.read) {
        SetNoValue(1);
        return;
    }
    // Compared before m_direction is overwritten; afterwards the two would be equal and a turned
    // arrow would not be redrawn.
    const bool changed = reading.direction != m_direction;
    m_direction = reading.direction;
    // SetNoValue reads again when the state changes; the reading above stays the newest.
    if (GetNoValue() != 0) {
        m_no_value = 0;
        Invalidate();
    }
    if (changed) Invalidate();
}

void CCollectiveControlWind::Configure()
{
    CDialogCollectiveWindConfig dialog(m_window ? m_window->window() : nullptr);
    dialog.m_show_inverted = m_record.settings.show_inverted;
    dialog.m_show_value = m_record.settings.show_value;
    if (dialog.DoModal() != vqxw::IDOK) return;
    m_record.settings.show_value = dialog.m_show_value;
    m_record.settings.show_inverted = dialog.m_show_inverted;
    SetShowValue(dialog.m_show_value != 0);
    SetShowInverted(dialog.m_show_inverted != 0);
}

void CCollectiveControlWind::SetBackgroundColor(colorref_t color)
{
    m_bk_color = color;
    m_bk_is_picture = false;
    Invalidate();
}

void CCollectiveControlWind::SetBackgroundPicture(const QImage *picture)
{
    // A missing or empty picture leaves the previous background, colour or picture, in force.
    if (picture == nullptr || picture->isNull()) return;
    QImage part = CopyScreenBackground(picture, m_record.left, m_record.top, m_record.right - m_record.left,
                                       m_record.bottom - m_record.top);
    if (part.isNull()) return;
    m_bk_bitmap = part;
    m_bk_is_picture = true;
    Invalidate();
}

void CCollectiveControlWind::Paint(QPainter &p, int width, int height)
{
    // The pens, brushes and fonts set below are undone by the restore, so DrawFrames gets the
    // painter in the state the caller handed it over.
    p.save();
    const wind_rose_geometry_t g = WindRoseGeometry(0, 0, width, height, m_direction, GetNoValue() == 0,
                                                    m_show_inverted, m_show_value);
    if (m_bk_is_picture && !m_bk_bitmap.isNull())
        p.drawTiledPixmap(0, 0, width, height, QPixmap::fromImage(m_bk_bitmap));
    else
        p.fillRect(0, 0, width, height, wind_color(m_bk_color));

    // A rectangle of less than five pixels has no circle to draw.
    if (g.diameter > 0) {
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(g.circle.left, g.circle.top, g.diameter, g.circle.bottom - g.circle.top));
    }

    if (!g.labels.empty()) {
        p.setBackgroundMode(Qt::TransparentMode);
        p.setPen(Qt::black);
        const QFontMetrics fm(p.font());
        for (const wind_label_t &label : g.labels) {
            const QString text = QString::fromStdString(WindRoseLabelText(label.degrees));
            const QRect measured = fm.boundingRect(QRect(), Qt::AlignCenter, text);
            p.drawText(wind_qrect(WindRoseLabelRect(label.at, measured.width(), measured.height())),
                       Qt::AlignCenter | Qt::TextDontClip, text);
        }
    }

    if (g.arrow) {
        const QColor red(255, 0, 0);
        // Qt's default square cap would carry the shaft half its width past both ends; the flat
        // cap stops it exactly at tail and tip_line.
        p.setPen(QPen(red, g.line_width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(g.tail.x, g.tail.y, g.tip_line.x, g.tip_line.y);
        p.setPen(QPen(red, 1));
        p.setBrush(red);
        const QPolygon head({QPoint(g.tip.x, g.tip.y), QPoint(g.corner1.x, g.corner1.y),
                             QPoint(g.corner2.x, g.corner2.y)});
        p.drawPolygon(head);
        p.setBrush(Qt::NoBrush);
    }

    if (g.value) {
        // The font is rebuilt when the height differs from the last one used. m_font_height starts
        // at 0, so the first positive height builds it, and later paints of the same size reuse
        // it.
        if (m_font_height != g.value_font_height) {
            m_font_height = g.value_font_height;
            m_value_font = QFont(QStringLiteral("Arial"));
            m_value_font.setPixelSize(m_font_height);
            m_value_font.setWeight(QFont::ExtraBold);
        }
        p.setFont(m_value_font);
        p.setPen(Qt::black);
        const QFontMetrics fm(m_value_font);
        const QString full = QString::fromStdString(m_value_text);
        const QString bare = QString::fromStdString(m_bare_text);
        const wind_rect_t r = WindRoseValueRect(g.cx, g.cy, fm.horizontalAdvance(bare), fm.horizontalAdvance(full),
                                                fm.height());
        p.drawText(wind_qrect(r), Qt::AlignCenter | Qt::TextDontClip, full);
    }
    p.restore();
    DrawFrames(p, width, height);
}
