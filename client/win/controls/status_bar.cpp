/*
 * Draws a status bar whose panes are child labels, each painting itself from the description
 * stored at the same index in the bar. A timer tick only asks the labels to repaint; the paint
 * itself moves the scroll offsets, and afterwards the bar decides again whether the timer is still
 * needed. Changes of style, colour and text go into the description and schedule a repaint.
 * CreateBar has to run before a pane is asked for, since the descriptions exist only from then on.
 * Mouse events take the other way, out of the bar to its parent.
 */
#include "controls/status_bar.h"

#include "controls/controls_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTimerEvent>
#include <stdexcept>

namespace {

// Red goes into the low byte, so QColor(1, 2, 3) becomes 0x030201; alpha is dropped.
uint32_t status_bar_rgb(const QColor &c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// Each channel is halved by integer division: 241 gives 120.
uint32_t status_bar_halved(const QColor &c)
{
    return status_bar_rgb(QColor(c.red() / 2, c.green() / 2, c.blue() / 2));
}

// A pane's slot in the bar: it paints itself from its description.
class status_bar_pane : public QLabel {
public:
    // The slot keeps an index and not a pointer to its description, because the bar's vector can
    // move its records while panes are being added.
    status_bar_pane(XStatusBar *bar, int index) : QLabel(bar), bar_(bar), index_(index) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Through one off-screen picture, so that a marquee never flickers.
        QPixmap buffer(size());
        // Paint leaves a one-pixel edge untouched, so the edge shows this button colour; without
        // the fill the new pixmap's content would be undefined there.
        buffer.fill(palette().color(QPalette::Button));
        {
            // The inner block ends this painter before the buffer is drawn from.
            QPainter p(&buffer);
            bar_->GetPane(index_).Paint(p, rect(), isEnabled());
        }
        QPainter out(this);
        out.drawPixmap(0, 0, buffer);
        // Resetting one description clears its flags without touching the timer; this check after
        // the paint is what then stops it.
        bar_->UpdateAnimation();
    }

private:
    XStatusBar *bar_;
    int index_;
};

} // namespace

int pane_scroll_step(int offset, int extent, int restart)
{
    // With a tile 50 pixels wide, offset 50 steps to 51, which is past the extent and looks the
    // same as 1, so a restart value of 1 makes a tiled marquee run on without a jump.
    offset++;
    return offset > extent ? restart : offset;
}

XPaneInfo::XPaneInfo(XStatusBar *bar, QLabel *label) : bar_(bar), label_(label) { Reset(); }

// The bar's descriptions are destroyed before its child labels, so the progress bar is deleted
// here first and leaves its label's list of children; the label does not delete it again.
XPaneInfo::~XPaneInfo() { delete progress_; }

// The member initializers run before the assignment, so progress_ is null when the assignment
// deletes the old one.
XPaneInfo::XPaneInfo(XPaneInfo &&o) noexcept { *this = std::move(o); }

XPaneInfo &XPaneInfo::operator=(XPaneInfo &&o) noexcept
{
    // Moving a description onto itself would otherwise delete the progress bar it is about to
    // keep.
    if (this == &o)
        return *this;
    delete progress_;
    bar_ = o.bar_;
    label_ = o.label_;
    text_disabled_ = o.text_disabled_;
    text_enabled_ = o.text_enabled_;
    back_disabled_ = o.back_disabled_;
    back_enabled_ = o.back_enabled_;
    state_text_disabled_ = o.state_text_disabled_;
    state_text_enabled_ = o.state_text_enabled_;
    progress_ = o.progress_;
    // The progress bar has one owner; with the pointer left in the source, both destructors would
    // delete it. The label is only referred to, so its pointer may stay in both.
    o.progress_ = nullptr;
    flags_ = o.flags_;
    scroll_x_ = o.scroll_x_;
    scroll_y_ = o.scroll_y_;
    return *this;
}

void XPaneInfo::Reset()
{
    const QPalette pal = QApplication::palette();
    const QColor face = pal.color(QPalette::Button);
    text_disabled_ = status_bar_halved(face);
    text_enabled_ = status_bar_rgb(pal.color(QPalette::ButtonText));
    back_disabled_ = status_bar_rgb(face);
    back_enabled_ = status_bar_rgb(face);
    state_text_disabled_.clear();
    state_text_enabled_.clear();
    delete progress_;
    progress_ = nullptr;
    flags_ = PANE_MODE_TEXT;
    scroll_x_ = scroll_y_ = 0;
    if (label_ != nullptr) {
        QFont f = label_->font();
        f.setWeight(QFont::Normal);
        label_->setFont(f);
        // An empty palette removes the label's own colours, so it inherits them again.
        label_->setPalette(QPalette());
    }
}

// Only the low 24 bits count: 0x00FF8000 gives red 0, green 128, blue 255. A value of -1 would
// come out as white, which is why the setters test for it before calling this.
QColor XPaneInfo::ColorOf(int64_t rgb)
{
    const auto v = static_cast<uint32_t>(rgb);
    return QColor(static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff),
                  static_cast<int>((v >> 16) & 0xff));
}

void XPaneInfo::SetColors(int64_t text_colour, int64_t background_colour)
{
    // Paint takes the pane's colours from the stored fields and not from the palette, so both are
    // set here. The disabled look keeps its colours.
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, ColorOf(text_colour));
    QColor bk;
    if (background_colour == -1) {
        const QColor menu = QApplication::palette().color(QPalette::Window);
        bk = QColor(menu.red() / 2, menu.green() / 2, menu.blue() / 2);
    } else {
        bk = ColorOf(background_colour);
    }
    pal.setColor(QPalette::Window, bk);
    label_->setPalette(pal);
    text_enabled_ = static_cast<uint32_t>(text_colour);
    back_enabled_ = status_bar_rgb(bk);
    label_->update();
}

void XPaneInfo::SetTextColors(uint32_t enabled, int64_t disabled)
{
    text_enabled_ = enabled;
    // The parameter is 64 bits wide so that -1 stays distinct from every 32-bit colour value.
    text_disabled_ = disabled == -1
                         ? status_bar_halved(QApplication::palette().color(QPalette::Window))
                         : static_cast<uint32_t>(disabled);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, ColorOf(enabled));
    label_->setPalette(pal);
    label_->update();
}

void XPaneInfo::SetBackColors(uint32_t enabled, uint32_t disabled)
{
    back_enabled_ = enabled;
    back_disabled_ = disabled;
    label_->update();
}

// The flags replace the old ones as a whole, so a caller that wants to keep a bit must pass it
// again. The scroll offsets are not reset, and an existing progress bar is kept when the new style
// still has the progress bit, along with its range and value.
void XPaneInfo::SetStyle(uint32_t flags)
{
    flags_ = flags;
    if ((flags & PANE_MODE_PROGRESS) != 0) {
        if (progress_ == nullptr) {
            // The progress bar belongs to the pane's slot of this bar.
            progress_ = new QProgressBar(label_);
            progress_->setTextVisible(false);
            progress_->setGeometry(label_->rect());
            progress_->show();
        }
        // The smooth look is a continuous bar; the other is drawn in blocks by the style.
        progress_->setProperty("smooth", (flags & PANE_SMOOTH) != 0);
    } else {
        delete progress_;
        progress_ = nullptr;
    }
    if (bar_ != nullptr)
        bar_->UpdateAnimation();
    label_->update();
}

void XPaneInfo::SetWeight(int weight)
{
    QFont f = label_->font();
    // There are just two weights: 699 is normal, 700 is bold.
    f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    label_->setFont(f);
}

void XPaneInfo::SetText(const QString &text) { label_->setText(text); }

QString XPaneInfo::GetText() const { return label_->text(); }

void XPaneInfo::SetStateTexts(const QString &enabled, const QString &disabled)
{
    state_text_enabled_ = enabled;
    state_text_disabled_ = disabled;
    label_->update();
}

void XPaneInfo::Paint(QPainter &p, const QRect &rect, bool enabled)
{
    // A pane of 100 by 20 pixels is painted in the inner 98 by 18. The clip keeps scrolled or
    // oversized content off the edge.
    QRect r = rect.adjusted(1, 1, -1, -1);
    p.fillRect(r, ColorOf(enabled ? back_enabled_ : back_disabled_));
    p.setClipRect(r);
    QString text = enabled ? state_text_enabled_ : state_text_disabled_;
    if (text.isEmpty())
        text = label_->text();
    // The mode bits are compared as one value, so exactly one should be set; none, or two
    // together, end in the text branch.
    switch (flags_ & PANE_MODE_MASK) {
    case PANE_MODE_BITMAP:
        PaintBitmap(p, r, text);
        break;
    case PANE_MODE_PROGRESS:
        // The bar is a child widget that draws itself; giving it the full rectangle at each paint
        // makes it follow the pane's size.
        if (progress_ != nullptr)
            progress_->setGeometry(rect);
        break;
    default:
        if (!text.isEmpty()) {
            p.setFont(label_->font());
            p.setPen(ColorOf(enabled ? text_enabled_ : text_disabled_));
            PaintText(p, r, text);
        }
        break;
    }
}

void XPaneInfo::PaintText(QPainter &p, const QRect &rect, const QString &source)
{
    uint32_t format = flags_ & PANE_FORMAT_MASK;
    const bool h = (flags_ & PANE_SCROLL_H) != 0, v = (flags_ & PANE_SCROLL_V) != 0;
    // Horizontal scrolling counts its offset from the left edge, so centring and right alignment
    // are dropped.
    if (h)
        format &= ~uint32_t(PANE_CENTER | PANE_RIGHT);
    int align = (format & PANE_RIGHT)    ? Qt::AlignRight
                : (format & PANE_CENTER) ? Qt::AlignHCenter
                                         : Qt::AlignLeft;
    align |= (format & PANE_BOTTOM)    ? Qt::AlignBottom
             : (format & PANE_VCENTER) ? Qt::AlignVCenter
                                       : Qt::AlignTop;
    const bool repeat = (flags_ & PANE_REPEAT) != 0;
    // The two spaces are the gap between neighbouring copies and count in the tile width.
    const QString text = repeat ? source + QStringLiteral("  ") : source;
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(text), ht = fm.height();
    QRect at = rect;
    if (h) {
        // Without repetition the restart value is negative: a rectangle from 1 to 98 gives -97,
        // which puts the text's start at the right edge. It then travels left until its whole
        // width has passed.
        scroll_x_ = pane_scroll_step(scroll_x_, w, repeat ? 1 : rect.left() - rect.right());
        at.translate(-scroll_x_, 0);
    }
    if (v) {
        scroll_y_ = pane_scroll_step(scroll_y_, ht, repeat ? 1 : rect.top() - rect.bottom());
        at.translate(0, -scroll_y_);
    }
    if (!repeat || w <= 0 || ht <= 0) {
        p.drawText(at, align, text);
        return;
    }
    // Tiled: columns from the left while x stays inside, rows from the top while y does.
    const int x_end = h ? rect.right() : at.left() + 1;
    // An axis that does not scroll ends one pixel after its start, so a tile larger than one pixel
    // is drawn once on it.
    const int y_end = v ? rect.bottom() : at.top() + 1;
    // A 40-pixel tile at offset 30 in a rectangle from 1 to 98 is drawn at -29, 11, 51 and 91. The
    // counters bound the work for very small tiles.
    for (int x = at.left(), cols = 0; x <= x_end && cols < 1000; x += w, cols++)
        for (int y = at.top(), rows = 0; y <= y_end && rows < 1000; y += ht, rows++)
            p.drawText(QRect(x, y, w, ht), align, text);
}

void XPaneInfo::PaintBitmap(QPainter &p, const QRect &rect, const QString &name)
{
    if (name.isEmpty())
        return;
    // A name that cannot be loaded leaves just the background.
    const QPixmap pm(name);
    if (pm.isNull())
        return;
    const bool h = (flags_ & PANE_SCROLL_H) != 0, v = (flags_ & PANE_SCROLL_V) != 0;
    // Repetition is tested first, then scrolling, then stretching, then placement, so PANE_STRETCH
    // has no effect together with the first two.
    if ((flags_ & PANE_REPEAT) != 0) {
        int x0 = rect.left(), y0 = rect.top();
        if (h) {
            scroll_x_ = pane_scroll_step(scroll_x_, pm.width(), 1);
            x0 -= scroll_x_;
        }
        if (v) {
            scroll_y_ = pane_scroll_step(scroll_y_, pm.height(), 1);
            y0 -= scroll_y_;
        }
        // Without scrolling the bitmap tiles the whole pane. Horizontal scrolling alone gives one
        // row, vertical alone one column, and both together fill the pane again.
        const bool cols = !v || h, rows = !h || v;
        for (int x = x0, i = 0; x <= rect.right() && i < 1000; x += pm.width(), i++) {
            for (int y = y0, j = 0; y <= rect.bottom() && j < 1000; y += pm.height(), j++) {
                p.drawPixmap(x, y, pm);
                if (!rows)
                    break;
            }
            if (!cols)
                break;
        }
        return;
    }
    if (h || v) {
        int x = rect.left(), y = rect.top();
        if (h) {
            scroll_x_ = pane_scroll_step(scroll_x_, pm.width(), rect.left() - rect.right());
            x -= scroll_x_;
        }
        if (v) {
            scroll_y_ = pane_scroll_step(scroll_y_, pm.height(), rect.top() - rect.bottom());
            y -= scroll_y_;
        }
        p.drawPixmap(x, y, pm);
        return;
    }
    if ((flags_ & PANE_STRETCH) != 0) {
        p.drawPixmap(rect, pm);
        return;
    }
    // QRect::right() is the last pixel inside, hence the + 1: for a rectangle from 1 to 98 a
    // 16-pixel bitmap starts at 83 on the right or 1 + 82 / 2 = 42 in the centre. One wider than
    // the pane starts left of it and is clipped.
    int x = (flags_ & PANE_RIGHT)    ? rect.right() + 1 - pm.width()
            : (flags_ & PANE_CENTER) ? rect.left() + (rect.width() - pm.width()) / 2
                                     : rect.left();
    int y = (flags_ & PANE_BOTTOM)    ? rect.bottom() + 1 - pm.height()
            : (flags_ & PANE_VCENTER) ? rect.top() + (rect.height() - pm.height()) / 2
                                      : rect.top();
    p.drawPixmap(x, y, pm);
}

XStatusBar::XStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("XStatusBar"));
    setSizeGripEnabled(true);
    // Moves without a pressed button reach the owner too.
    setMouseTracking(true);
}

XStatusBar::~XStatusBar() { timer_.stop(); }

bool XStatusBar::CreateBar(QWidget *parent, const unsigned *indicators, int count, int first_stretch)
{
    if (count <= 0 || indicators == nullptr) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_MAINFRM_STATUS_BAR_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // The parent becomes the receiver of the bar's mouse events.
    if (parent != nullptr && parentWidget() != parent)
        setParent(parent);
    for (int i = 0; i < count; ++i) {
        // The label gets index i and its description is appended in the same pass, which ties the
        // two together; the indicator's number serves only for the object name.
        auto *label = new status_bar_pane(this, i);
        label->setObjectName(QStringLiteral("pane%1").arg(indicators[i]));
        label->setAutoFillBackground(false);
        // The pane leaves its mouse events to the bar; without tracking a move with no button
        // pressed would stop at the pane.
        label->setMouseTracking(true);
        addWidget(label, i == 0 ? first_stretch : 0);
        panes_.emplace_back(this, label);
    }
    return true;
}

// The reference points into the vector, so it must not be kept across a call of CreateBar.
XPaneInfo &XStatusBar::GetPane(int index)
{
    if (index < 0 || index >= PaneCount())
        throw std::out_of_range("status bar pane index");
    return panes_[static_cast<size_t>(index)];
}

int XStatusBar::HitTestPane(const QPoint &point) const
{
    for (int i = 0; i < PaneCount(); ++i) {
        const QLabel *label = panes_[static_cast<size_t>(i)].label();
        // Label geometry is in the bar's coordinates, as the point must be; the gaps between panes
        // answer -1.
        if (label->geometry().contains(point))
            return i;
    }
    return -1;
}

void XStatusBar::ResetPanes()
{
    for (auto &pane : panes_)
        pane.Reset();
    // Reset leaves the timer alone, so one check after the loop is enough.
    UpdateAnimation();
}

void XStatusBar::SetPaneEnabled(int index, bool enabled)
{
    // Disabling the whole bar shows the disabled look too, since the paint asks isEnabled(), which
    // takes the parents into account.
    GetPane(index).label()->setEnabled(enabled);
}

void XStatusBar::UpdateAnimation()
{
    bool animate = false;
    for (const auto &pane : panes_)
        animate = animate || (pane.GetStyle() & PANE_ANIMATION_MASK) != 0;
    // This runs after each pane's paint, so a running timer is left as it is; restarting it here
    // would begin its period anew every time. PANE_REPEAT lies outside the animation mask, so
    // tiling that stands still needs no timer.
    if (animate && !timer_.isActive())
        timer_.start(kAnimationPeriodMs, this);
    else if (!animate && timer_.isActive())
        timer_.stop();
}

void XStatusBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer_.timerId()) {
        QStatusBar::timerEvent(event);
        return;
    }
    // update() only schedules a paint. Since the step is made in the paint, a repaint for another
    // reason also moves the text by a pixel.
    for (auto &pane : panes_)
        pane.label()->update();
}

// Every button press, release and double-click and every move over the bar (a pane included,
// since the panes leave mouse events to the bar) goes on to the owner, the window the bar was
// created in, which decides what a click on a pane does.
void XStatusBar::forward_mouse(QMouseEvent *event)
{
    QWidget *owner = parentWidget();
    if (owner == nullptr) {
        event->ignore();
        return;
    }
    // A click at (5, 3) in a bar whose top left is at (0, 580) of the owner is sent as (5, 583).
    // The position is part of the event, so a new one is built.
    const QPointF at = mapTo(owner, event->position().toPoint());
    QMouseEvent forwarded(event->type(), at, event->globalPosition(), event->button(), event->buttons(),
                          event->modifiers());
    QCoreApplication::sendEvent(owner, &forwarded);
    // An ignored mouse event would be passed on to the parent by Qt, and the owner would get the
    // same click a second time.
    event->accept();
}

void XStatusBar::mousePressEvent(QMouseEvent *event) { forward_mouse(event); }

void XStatusBar::mouseReleaseEvent(QMouseEvent *event) { forward_mouse(event); }

void XStatusBar::mouseDoubleClickEvent(QMouseEvent *event) { forward_mouse(event); }

void XStatusBar::mouseMoveEvent(QMouseEvent *event) { forward_mouse(event); }
