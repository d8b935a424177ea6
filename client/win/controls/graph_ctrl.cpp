// The graph control's window (graph_ctrl.h).
#include "controls/graph_ctrl.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "controls/folder_dialog.h"
#include "controls/controls_string_ids.h"
#include "ui/mem_dc.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// A magnifier with a plus or a minus, hot spot at the lens' centre; a vertical double arrow.
QCursor graph_draw_cursor(int id)
{
    QPixmap pm(32, 32);
    // A new pixmap has undefined contents, so without this fill the area around the shape would
    // show garbage.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (id == 425) {
        QPainterPath path;
        path.moveTo(16, 2);
        path.lineTo(23, 10);
        path.lineTo(18, 10);
        path.lineTo(18, 22);
        path.lineTo(23, 22);
        path.lineTo(16, 30);
        path.lineTo(9, 22);
        path.lineTo(14, 22);
        path.lineTo(14, 10);
        path.lineTo(9, 10);
        path.closeSubpath();
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::black);
        p.drawPath(path);
        p.end();
        return QCursor(pm, 16, 16);
    }
    // The handle goes first: its round cap reaches under the rim of the lens, and the white
    // ellipse drawn next covers it.
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(19, 19, 29, 29);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(12, 12), 9, 9);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(8, 12, 16, 12);
    if (id == 423) p.drawLine(12, 8, 12, 16);
    p.end();
    return QCursor(pm, 12, 12);
}

} // namespace

QCursor graph_cursor(int id) { return graph_draw_cursor(id); }

CGraphCtrl::CGraphCtrl(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and the cross-hair would not
    // follow a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole chart
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setRange(0, 0);
    connect(m_bar, &QAbstractSlider::actionTriggered, this, [this](int action) { on_bar_action(action); });
    m_paintedFg = Options().fg_color;
    // Reload refuses to run while this is 0, so it is set once the scroll bar exists.
    m_created = 1;
}

CGraphCtrl::~CGraphCtrl()
{
    // The workers post to this window: stopped while it is whole.
    RemoveDatabaseCallback();
    // Stopping pumps events through the virtual PumpMessages, which reaches this class only while
    // its own destructor runs.
    StopLiveThread();
    StopLoadThread();
}

void CGraphCtrl::PostToUi(std::function<void()> task)
{
    // The call returns at once and the task runs later on this widget's thread, possibly inside
    // PumpMessages while a worker is being stopped. Qt drops tasks still queued when the widget is
    // destroyed.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

// This handles user input too, so handlers can run in the middle of a reload; m_loading makes a
// nested Reload return false.
void CGraphCtrl::PumpMessages() { QCoreApplication::processEvents(); }

void CGraphCtrl::ShowWorkerError(const std::string &text)
{
    vqxw::message_box(this, QString::fromStdString(text), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

void CGraphCtrl::ShowIntegrityWarning()
{
    vqxw::message_box(this, vqxw::load_string(vqxw::IDS_GRAPH_INTEGRITY), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

vqxw::draw_rect CGraphCtrl::ChartRect() const
{
    const int bar = m_bar != nullptr ? m_bar->sizeHint().height() : 0;
    // With a bar 16 high, a window of 300 gives a chart of 284, and a window of 10 gives an empty
    // one.
    return {0, 0, width(), std::max(0, height() - bar)};
}

void CGraphCtrl::Invalidate()
{
    CGraphModel::Invalidate();
    update();
}

void CGraphCtrl::RecalcLayoutNow()
{
    // The layout needs a painter, and a widget can be painted only during its paint event, so a
    // one-pixel image stands in.
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    vqxw::painter_surface dc(painter, image);
    RecalcLayout(dc, ChartRect());
}

int CGraphCtrl::CursorId() const
{
    switch (m_mouseMode) {
    case 1: return 423;
    case 2: return 424;
    case 3: return 425;
    default: return 0;
    }
}

void CGraphCtrl::update_cursor()
{
    if (m_screenControl) return;
    const int id = CursorId();
    if (id == 0) setCursor(Qt::ArrowCursor);
    else setCursor(graph_cursor(id));
}

void CGraphCtrl::ApplyScrollBar(const scroll_info &bar)
{
    const QSignalBlocker block(m_bar);
    // Qt's maximum is the last start position of the thumb, so the page is taken off: max 1000 and
    // page 200 give 0 to 800. A page as large as max leaves nothing to scroll.
    m_bar->setRange(0, std::max(0, bar.max - bar.page));
    m_bar->setPageStep(std::max(1, bar.page));
    m_bar->setSingleStep(std::max(1, m_tickStep));
    // The value comes after the range because Qt clamps it to the range in force.
    m_bar->setValue(bar.pos);
}

void CGraphCtrl::SetScrollPos(int32_t pos)
{
    // setSliderPosition triggers a SliderMove action on a tracking bar; unblocked, it would come
    // back through on_bar_action as a scroll by the user.
    const QSignalBlocker block(m_bar);
    m_bar->setSliderPosition(pos);
}

void CGraphCtrl::on_bar_action(int action)
{
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
    case QAbstractSlider::SliderToMinimum: code = SB_LEFT; break;
    case QAbstractSlider::SliderToMaximum: code = SB_RIGHT; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: break;
    }
    if (code < 0 || !m_scrollUpdate) return;
    // During this signal sliderPosition already holds the requested place while value() is still
    // the old one.
    OnHScroll(code, m_bar->sliderPosition());
    // The chart decides where the thumb goes.
    m_bar->setSliderPosition(m_scrollBar.pos);
}

void CGraphCtrl::paintEvent(QPaintEvent *)
{
    const graph_options o = Options();
    // A changed foreground option is noticed only here. The new colour is stored before
    // Invalidate, so the paint that it schedules gets past this test instead of repeating it.
    if (o.fg_color != m_paintedFg) {
        m_paintedFg = o.fg_color;
        m_fgColor = o.fg_color;
        Invalidate();
        return;
    }
    QPainter target(this);
    const vqxw::draw_rect r = ChartRect();
    const QRect rect(0, 0, r.right, r.bottom);
    if (rect.isEmpty()) return;
    vqxw::CMemDCLocal mem(target, rect, QColor::fromRgb(graph_colorref_to_rgb(o.bk_color)));
    if (m_dirty || m_cache.isNull() || m_cache.size() != rect.size()) {
        QPixmap picture(rect.size());
        picture.fill(QColor::fromRgb(graph_colorref_to_rgb(o.bk_color)));
        {
            // The inner block ends the painter before the pixmap is copied to the cache or drawn.
            QPainter p(&picture);
            vqxw::painter_surface dc(p, picture);
            Draw(dc, r, false, 96);
        }
        // A paint let in during a reload may see half-loaded series, so its picture is shown but
        // not kept.
        if (!m_loading) m_cache = picture;
        mem.painter().drawPixmap(0, 0, picture);
    } else {
        mem.painter().drawPixmap(0, 0, m_cache);
    }
    // The cross-hair is drawn over the buffer and never into m_cache, so moving it needs no new
    // drawing of the chart.
    if (m_crossVisible) {
        vqxw::painter_surface dc(mem.painter(), *mem.painter().device());
        DrawCrossHair(dc);
    }
}

void CGraphCtrl::resizeEvent(QResizeEvent *)
{
    const int bar = m_bar->sizeHint().height();
    m_bar->setGeometry(0, std::max(0, height() - bar), width(), bar);
    RecalcLayoutNow();
    Invalidate();
}

void CGraphCtrl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // While a button is held, Qt keeps sending moves from outside the widget, so the position has
    // to be tested.
    const bool over = rect().contains(at);
    // The window learns that the pointer left it from its leave event, so the cross-hair needs
    // no mouse capture.
    OnMouseMove(at.x(), at.y(), (event->buttons() & Qt::LeftButton) != 0, event->buttons() != Qt::NoButton, over);
    update_cursor();
    QWidget::mouseMoveEvent(event);
}

void CGraphCtrl::leaveEvent(QEvent *event)
{
    if (m_crossVisible) {
        m_crossVisible = 0;
        update();
    }
    QWidget::leaveEvent(event);
}

void CGraphCtrl::mousePressEvent(QMouseEvent *event)
{
    // With m_screenControl set, a right press falls through to the base class and opens no menu.
    if (event->button() == Qt::RightButton && !m_screenControl) {
        ShowContextMenu(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    OnLButtonDown(at.x(), at.y());
    update_cursor();
}

void CGraphCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) OnLButtonDblClk();
    else QWidget::mouseDoubleClickEvent(event);
}

void CGraphCtrl::ShowContextMenu(const QPoint &at)
{
    setFocus(Qt::MouseFocusReason);
    m_cursorX = at.x();
    m_cursorY = at.y();
    update();
    CMenuXL menu(this);
    for (const graph_menu_item &item : ContextMenuItems(at.x(), at.y())) {
        // Id 0 marks a separator here and "nothing chosen" below, so a command needs a non-zero
        // id.
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(QString::fromStdString(item.text));
        a->setData(item.id);
        a->setCheckable(item.checkable);
        a->setChecked(item.checked);
        a->setEnabled(item.enabled);
    }
    const QPoint global = mapToGlobal(at);
    unsigned id = 0;
    if (menu_runner) {
        id = menu_runner(menu, global);
    } else if (QAction *chosen = menu.exec(global)) {
        // The id is read while the menu, which owns its actions, still exists.
        id = chosen->data().toUInt();
    }
    if (id != 0) OnCommand(id);
}

void CGraphCtrl::wheelEvent(QWheelEvent *event)
{
    // Qt counts in eighths of a degree, so a common wheel notch is 120. A purely horizontal turn
    // gives 0 and goes to the base class.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    OnMouseWheel(delta);
    event->accept();
}

void CGraphCtrl::keyPressEvent(QKeyEvent *event)
{
    // Keys the model does not take go to the base class, which lets the parent widget have them.
    if (!OnKeyDown(event->key())) QWidget::keyPressEvent(event);
}
