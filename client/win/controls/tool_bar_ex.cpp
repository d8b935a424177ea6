// The flat tool bar: button painting, separators, gripper and hot tracking.
#include "controls/tool_bar_ex.h"

#include <QActionEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolButton>

// PaintButton fills a button that is down but not hot with light, so a palette whose Midlight
// equals the button face would make that state look like the normal one. The highlight colour is
// used instead in that case.
tool_bar_colours_t ToolBarColours(const QPalette &palette)
{
    tool_bar_colours_t c;
    c.face = palette.color(QPalette::Button);
    c.highlight = palette.color(QPalette::Light);
    c.shadow = palette.color(QPalette::Dark);
    c.light = palette.color(QPalette::Midlight);
    if (c.light == c.face)
        c.light = c.highlight;
    return c;
}

// The bar's separators, gripper and separator width.
class CToolBarEx::style : public QProxyStyle {
public:
    explicit style(CToolBarEx &bar) : bar_(bar) {}
    // 0 leaves the width to the base style.
    int separator_width = 0;

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_ToolBarSeparatorExtent && separator_width > 0)
            return separator_width;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Takes over the separator and the handle, and just while the bar is flat; other elements go
    // to the base style. PaintSeparator also calls this directly, so separators look the same by
    // either route.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p,
                       const QWidget *widget) const override
    {
        if (!bar_.IsFlat()) {
            QProxyStyle::drawPrimitive(element, option, p, widget);
            return;
        }
        const tool_bar_colours_t &c = bar_.Colours();
        const bool horizontal = bar_.orientation() == Qt::Horizontal;
        if (element == PE_IndicatorToolBarSeparator) {
            const QRect r = option->rect;
            const int extent = horizontal ? r.width() : r.height();
            // A separator wider than the limit is a plain gap with no line in it.
            if (extent > kEtchedSeparatorMax)
                return;
            if (horizontal) {
                // The etched look is a shadow line with a highlight line right after it, around
                // the middle: in a separator 8 pixels wide starting at 0 they fall on x 3 and 4.
                const int x = r.left() + r.width() / 2 - 1;
                p->fillRect(QRect(x, r.top(), 1, r.height()), c.shadow);
                p->fillRect(QRect(x + 1, r.top(), 1, r.height()), c.highlight);
            } else {
                const int y = r.top() + r.height() / 2 - 1;
                p->fillRect(QRect(r.left(), y, r.width(), 1), c.shadow);
                p->fillRect(QRect(r.left(), y + 1, r.width(), 1), c.highlight);
            }
            return;
        }
        if (element == PE_IndicatorToolBarHandle) {
            if (bar_.isFloating())
                return;
            // Two raised 3-pixel lines, 3 pixels apart, along the bar's short side.
            const QRect r = option->rect.adjusted(0, 4, 0, -4);
            for (int i = 0; i < 2; ++i) {
                // With a start of 0 the lines cover pixels 0 to 2 and 6 to 8. Each has a highlight
                // and a shadow edge with one pixel of face colour between them.
                const int at = (horizontal ? r.left() : r.top()) + i * 6;
                const QRect line = horizontal ? QRect(at, r.top(), 3, r.height())
                                              : QRect(r.left(), at, r.width(), 3);
                p->fillRect(line, c.face);
                p->setPen(c.highlight);
                p->drawLine(line.topLeft(), line.topRight());
                p->drawLine(line.topLeft(), line.bottomLeft());
                // Drawn after the highlight, so the corners shared by both pairs of edges end up
                // in the shadow colour.
                p->setPen(c.shadow);
                p->drawLine(line.bottomLeft(), line.bottomRight());
                p->drawLine(line.topRight(), line.bottomRight());
            }
            return;
        }
        QProxyStyle::drawPrimitive(element, option, p, widget);
    }

private:
    CToolBarEx &bar_;
};

CToolBarEx::CToolBarEx(QWidget *parent) : vqxw::window<QToolBar>(parent)
{
    colours_ = ToolBarColours(palette());
    style_ = new style(*this);
    // setStyle does not take ownership of a style, so the bar is made its parent to have it
    // deleted. The style holds a reference to the bar and must not be used beyond the bar's life.
    style_->setParent(this);
    setStyle(style_);
    setMouseTracking(true);
}

CToolBarEx::~CToolBarEx() = default;

// Buttons and separators are widgets of their own, and eventFilter decides by flat_ who paints
// them, so each is asked to repaint along with the bar.
void CToolBarEx::SetFlat(bool flat)
{
    flat_ = flat;
    update();
    for (QAction *a : actions())
        if (QWidget *w = widgetForAction(a))
            w->update();
}

void CToolBarEx::SetSeparatorWidth(int width)
{
    style_->separator_width = width;
    WatchButtons();
    // Applies the new widths at once instead of waiting for the next layout pass.
    if (layout() != nullptr)
        layout()->activate();
}

// Asks the style rather than returning the stored number, so a stored 0 yields the width the base
// style really uses.
int CToolBarEx::SeparatorWidth() const
{
    return style_->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this);
}

// Separators count too. hot_ uses the same numbering, so the two can be compared directly.
int CToolBarEx::IndexOf(const QAction *action) const
{
    const QList<QAction *> list = actions();
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == action)
            return i;
    return -1;
}

// Must run again whenever actions are added, since new ones bring new widgets. The property marks
// a widget that is already set up, and eventFilter checks it before painting a separator.
void CToolBarEx::WatchButtons()
{
    for (QAction *a : actions()) {
        QWidget *w = widgetForAction(a);
        if (w == nullptr)
            continue;
        if (!w->property("vqxw_flat").toBool()) {
            w->setProperty("vqxw_flat", true);
            // Without tracking, a widget reports moves only while a mouse button is held, and
            // hovering would go unnoticed.
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
        if (a->isSeparator() && style_->separator_width > 0) {
            if (orientation() == Qt::Horizontal)
                w->setFixedWidth(style_->separator_width);
            else
                w->setFixedHeight(style_->separator_width);
        }
    }
}

void CToolBarEx::PaintSeparator(QWidget *separator)
{
    QPainter p(separator);
    QStyleOption option;
    option.initFrom(separator);
    option.rect = separator->rect();
    style_->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &p, separator);
}

// The base class goes first because it creates the widget for a new action, which WatchButtons
// then looks up. After a removal an index past the end is dropped: with hot_ at 4 and four actions
// left, it becomes -1.
void CToolBarEx::actionEvent(QActionEvent *event)
{
    vqxw::window<QToolBar>::actionEvent(event);
    WatchButtons();
    if (event->type() == QEvent::ActionRemoved && hot_ >= actions().size())
        hot_ = -1;
}

bool CToolBarEx::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        colours_ = ToolBarColours(palette());
        update();
    }
    return vqxw::window<QToolBar>::event(event);
}

// Both the button losing the highlight and the one gaining it need a repaint. The range check in
// refresh lets -1, meaning no hot button, pass through harmlessly.
void CToolBarEx::SetHot(int index)
{
    if (index == hot_)
        return;
    const QList<QAction *> list = actions();
    const auto refresh = [&](int i) {
        if (i >= 0 && i < list.size())
            if (QWidget *w = widgetForAction(list[i]))
                w->update();
    };
    refresh(hot_);
    hot_ = index;
    refresh(hot_);
}

// Expects the point in the bar's coordinates. Separators and disabled or hidden buttons cannot
// become hot, so over them, or over a gap, the index stays -1 and the previous highlight is
// cleared.
void CToolBarEx::TrackMouse(const QPoint &point)
{
    if (!flat_)
        return;
    int index = -1;
    const QList<QAction *> list = actions();
    for (int i = 0; i < list.size(); ++i) {
        QAction *a = list[i];
        if (a->isSeparator() || !a->isEnabled() || !a->isVisible())
            continue;
        QWidget *w = widgetForAction(a);
        if (w != nullptr && w->isVisible() && w->geometry().contains(point))
            index = i;
    }
    SetHot(index);
    // Once the pointer is outside, no further move arrives to clear the highlight, so on_timer has
    // to look for that.
    set_timer(kHotTimer, kHotMs);
}

void CToolBarEx::on_timer(unsigned id)
{
    if (id != kHotTimer)
        return;
    // QCursor::pos() is in screen coordinates, so the bar's rectangle is converted to match. While
    // the pointer is still over the bar the timer keeps running.
    const QRect bar(mapToGlobal(QPoint(0, 0)), size());
    if (hot_ >= 0 && !bar.contains(QCursor::pos())) {
        SetHot(-1);
        kill_timer(kHotTimer);
    }
}

void CToolBarEx::mouseMoveEvent(QMouseEvent *event)
{
    TrackMouse(event->position().toPoint());
    vqxw::window<QToolBar>::mouseMoveEvent(event);
}

// Returning true for a paint event keeps the widget from painting itself over what was drawn here.
// Mouse moves are only observed and still go on to the button.
bool CToolBarEx::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (button == nullptr) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w != nullptr && event->type() == QEvent::Paint && flat_ &&
            w->property("vqxw_flat").toBool()) {
            PaintSeparator(w);
            return true;
        }
        return vqxw::window<QToolBar>::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseMove) {
        // The position is relative to the button: 5 pixels into a button that starts at x 40
        // becomes 45 on the bar.
        TrackMouse(button->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()));
    } else if (event->type() == QEvent::Paint && flat_) {
        PaintButton(button, IndexOf(button->defaultAction()));
        return true;
    }
    return vqxw::window<QToolBar>::eventFilter(watched, event);
}

// Runs inside the button's own paint event. Down covers both pressed and checked; an index of -1
// is not treated as hot, even though hot_ is -1 when nothing is.
void CToolBarEx::PaintButton(QToolButton *button, int index)
{
    QPainter p(button);
    const QRect r = button->rect();
    const bool enabled = button->isEnabled();
    const bool down = button->isChecked() || button->isDown();
    const bool hot = index >= 0 && index == hot_;
    const tool_bar_colours_t &c = colours_;
    p.fillRect(r, down && !hot ? c.light : c.face);
    const auto frame = [&](const QRect &f, const QColor &top_left, const QColor &bottom_right) {
        p.setPen(top_left);
        p.drawLine(f.topLeft(), f.topRight());
        p.drawLine(f.topLeft(), f.bottomLeft());
        p.setPen(bottom_right);
        p.drawLine(f.bottomLeft(), f.bottomRight());
        p.drawLine(f.topRight(), f.bottomRight());
    };
    if (down) {
        // Shadow at the top left makes the button look sunken; the hot frame further down swaps
        // the colours and looks raised.
        frame(r, c.shadow, c.highlight);
        if (!hot)
            frame(r.adjusted(1, 1, -1, -1), c.face, c.face);
    } else if (enabled) {
        if (hot)
            frame(r, c.highlight, c.shadow);
        else
            frame(r, c.face, c.face);
    }
    // The image, one pixel right and down while down; embossed when disabled.
    const QSize icon_size = button->iconSize();
    const QPixmap image = button->icon().pixmap(icon_size);
    const bool has_text = button->toolButtonStyle() != Qt::ToolButtonIconOnly &&
                          !button->text().isEmpty();
    // A list bar (text beside the image) has the image at the left, centred in height.
    const bool beside = has_text && button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
    // Beside text, a 16-pixel image in a button 22 high sits at (3, 3). With text below, it is
    // centred across and starts 3 pixels from the top.
    QPoint at = beside ? QPoint(3, (r.height() - icon_size.height()) / 2)
                       : QPoint((r.width() - icon_size.width()) / 2, has_text ? 3 : (r.height() - icon_size.height()) / 2);
    if (image.isNull())
        at = QPoint(0, 0);
    if (down)
        at += QPoint(1, 1);
    if (!image.isNull()) {
        if (enabled) {
            p.drawPixmap(at, image);
        } else {
            const QImage source = image.toImage();
            QImage shaped(image.size(), QImage::Format_ARGB32);
            shaped.fill(Qt::transparent);
            // Builds a mask of the picture: pixels that are transparent or match the face or
            // highlight colour are left out, and the rest become solid black, even where they were
            // half transparent. The black is a placeholder that tinted replaces.
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x) {
                    const QColor px = source.pixelColor(x, y);
                    if (px.alpha() > 0 && px.rgb() != c.face.rgb() && px.rgb() != c.highlight.rgb())
                        shaped.setPixelColor(x, y, Qt::black);
                }
            const auto tinted = [&](const QColor &colour) {
                QImage out = shaped;
                for (int y = 0; y < out.height(); ++y)
                    for (int x = 0; x < out.width(); ++x)
                        if (out.pixelColor(x, y).alpha() > 0)
                            out.setPixelColor(x, y, colour);
                return out;
            };
            // The highlight copy, one pixel right and down, has to come first; the shadow copy
            // then covers all but its lower right rim, which gives the embossed look.
            p.drawImage(at + QPoint(1, 1), tinted(c.highlight));
            p.drawImage(at, tinted(c.shadow));
        }
    }
    if (beside) {
        // With a 16-pixel image the text starts at 22: 3 pixels before the image, 16 for it and 3
        // after.
        const QRect text_rect = r.adjusted(image.isNull() ? 3 : icon_size.width() + 6, 0, -3, 0);
        p.setPen(enabled ? button->palette().color(QPalette::ButtonText) : c.shadow);
        p.drawText(text_rect.translated(down ? QPoint(1, 1) : QPoint()), Qt::AlignLeft | Qt::AlignVCenter,
                   button->text());
    } else if (has_text) {
        // The text area starts where the image ends, at 19 for a 16-pixel image placed at 3.
        // Without an image the text is centred in the height instead of being held to the top.
        const QRect text_rect = r.adjusted(3, image.isNull() ? 0 : icon_size.height() + 3, -3, -3);
        p.setPen(enabled ? button->palette().color(QPalette::ButtonText) : c.shadow);
        p.drawText(text_rect.translated(down ? QPoint(1, 1) : QPoint()),
                   Qt::AlignHCenter | (image.isNull() ? Qt::AlignVCenter : Qt::AlignTop),
                   button->text());
    }
}

#include "moc_tool_bar_ex.cpp"
