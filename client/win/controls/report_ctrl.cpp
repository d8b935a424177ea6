#include "controls/report_ctrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "common/sys/time.h"
#include "controls/client_config.h"
#include "controls/report_print.h"
#include "ui/mem_dc.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

QColor rpt_qcolor(QRgb rgb) { return QColor::fromRgb(rgb | 0xFF000000u); }

// A rectangle as the surface takes it (right and bottom exclusive).
vqxw::draw_rect rpt_rect(const QRect &r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

Qt::Alignment rpt_alignment(uint32_t format) {
    switch (format & HDF_JUSTIFYMASK) {
    case HDF_RIGHT: return Qt::AlignRight;
    case HDF_CENTER: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

char report_list_separator() {
    const CClientConfig *config = GetClientConfig();
    return config != nullptr && config->GetListSeparator() != 0 ? config->GetListSeparator() : ';';
}

void report_show_error(QWidget *parent, unsigned id) {
    vqxw::message_box(parent, vqxw::load_string(id), QApplication::applicationName(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// ---- CFlatHeaderCtrl ----

CFlatHeaderCtrl::CFlatHeaderCtrl(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    setModel(&m_model);
    setSectionsClickable(true);
    setSectionsMovable(false); // dragging is this header's own
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setStretchLastSection(false);
    setMouseTracking(true);
    connect(this, &QHeaderView::sectionResized, this, &CFlatHeaderCtrl::OnSectionResized);
    connect(this, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int logical) { emit dividerDoubleClicked(logical); });
}

CFlatHeaderCtrl::~CFlatHeaderCtrl() = default;

void CFlatHeaderCtrl::SetItems(const std::vector<report_header_item> &items,
                               const std::vector<std::string> &titles,
                               const std::vector<int> &order) {
    m_applying = true;
    const int count = static_cast<int>(items.size());
    if (m_model.columnCount() != count) m_model.setColumnCount(count);
    // Visual order back to the identity before the new order is applied.
    for (int i = 0; i < count; ++i)
        if (visualIndex(i) != i) moveSection(visualIndex(i), i);
    m_options.clear();
    m_formats.clear();
    m_images.clear();
    m_titles = titles;
    for (int i = 0; i < count; ++i) {
        const report_header_item &h = items[static_cast<size_t>(i)];
        m_options.push_back(h.options);
        m_formats.push_back(h.format);
        m_images.push_back(h.image);
        setSectionResizeMode(i, (h.options.nStyle & FH_FIXEDWIDTH) != 0 ? QHeaderView::Fixed
                                                                        : QHeaderView::Interactive);
        if (sectionSize(i) != h.width) resizeSection(i, h.width);
    }
    for (int pos = 0; pos < static_cast<int>(order.size()) && pos < count; ++pos) {
        const int logical = order[static_cast<size_t>(pos)];
        if (visualIndex(logical) != pos) moveSection(visualIndex(logical), pos);
    }
    m_applying = false;
    viewport()->update();
}

bool CFlatHeaderCtrl::SetItemOptions(int item, const _HDITEMEX &options) {
    if (item < 0 || item >= ItemCount()) return false;
    int width = sectionSize(item);
    const int before = width;
    if ((options.nStyle & FH_AUTOWIDTH) != 0)
        width = MeasureItemWidth(item, (options.nStyle & FH_AUTOWIDTHSORT) != 0);
    width = flat_header_clamp_width(options, width);
    m_options[static_cast<size_t>(item)] = options;
    setSectionResizeMode(item, (options.nStyle & FH_FIXEDWIDTH) != 0 ? QHeaderView::Fixed
                                                                     : QHeaderView::Interactive);
    if (width != before) resizeSection(item, width);
    return true;
}

bool CFlatHeaderCtrl::GetItemOptions(int item, _HDITEMEX &options) const {
    if (item < 0 || item >= ItemCount()) return false;
    options = m_options[static_cast<size_t>(item)];
    if ((options.nStyle & FH_FIXEDWIDTH) != 0) options.iMinWidth = options.iMaxWidth = sectionSize(item);
    return true;
}

void CFlatHeaderCtrl::SetSortMarker(int column, bool ascending) {
    m_sortColumn = column;
    m_sortAscending = ascending;
    viewport()->update();
}

int CFlatHeaderCtrl::GetSortMarker(bool *ascending) const {
    if (ascending != nullptr) *ascending = m_sortAscending;
    return m_sortColumn;
}

void CFlatHeaderCtrl::SetImageList(const vqxw::image_list *images) {
    m_imageList = images != nullptr && images->count() > 0 ? images : nullptr;
    viewport()->update();
}

int CFlatHeaderCtrl::MeasureItemWidth(int item, bool withArrow) const {
    if (item < 0 || item >= static_cast<int>(m_formats.size())) return kSpacing + (withArrow ? kSpacing + kArrow : 0);
    const size_t i = static_cast<size_t>(item);
    return MeasureWidth(m_formats[i], i < m_titles.size() ? QString::fromStdString(m_titles[i]) : QString(), withArrow);
}

int CFlatHeaderCtrl::MeasureWidth(uint32_t format, const QString &title, bool withArrow) const {
    int width = kSpacing;
    if ((format & HDF_IMAGE) != 0 && m_imageList != nullptr) width += m_imageList->width() + kSpacing;
    if (withArrow) width += kSpacing + kArrow;
    if ((format & HDF_STRING) != 0) width += kSpacing + fontMetrics().horizontalAdvance(title);
    return width;
}

std::vector<int> CFlatHeaderCtrl::Order() const {
    std::vector<int> order;
    for (int pos = 0; pos < count(); ++pos) order.push_back(logicalIndex(pos));
    return order;
}

void CFlatHeaderCtrl::OnSectionResized(int logical, int /*oldSize*/, int newSize) {
    if (m_applying || logical < 0 || logical >= ItemCount()) return;
    // The limits hold while the divider is dragged.
    const int limited = flat_header_clamp_width(m_options[static_cast<size_t>(logical)], newSize);
    if (limited != newSize) {
        resizeSection(logical, limited);
        return;
    }
    emit itemWidthChanged(logical, newSize);
}

void CFlatHeaderCtrl::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    const QPalette &pal = palette();
    painter->fillRect(rect, pal.color(QPalette::Button));
    if (logicalIndex < 0 || logicalIndex >= ItemCount()) return;
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    // The divider after every item but the last by display order.
    if (visualIndex(logicalIndex) < count() - 1) {
        painter->setPen(shadow);
        painter->drawLine(rect.right() - 1, rect.top() + 2, rect.right() - 1, rect.bottom() - 2);
        painter->setPen(light);
        painter->drawLine(rect.right(), rect.top() + 2, rect.right(), rect.bottom() - 2);
    }
    const uint32_t format = m_formats[static_cast<size_t>(logicalIndex)];
    if ((format & HDF_JUSTIFYMASK) == HDF_JUSTIFYMASK) return;
    const bool sorted = logicalIndex == m_sortColumn;
    QRect area = rect.adjusted(kSpacing, 0, -kSpacing, 0);
    if ((format & HDF_IMAGE) != 0) {
        // The image at the left, vertically centred and cut to the room there, then the
        // spacing; an item whose image cannot be drawn (no list, no such image, no room) shows
        // nothing more.
        const int image = m_images[static_cast<size_t>(logicalIndex)];
        if (m_imageList == nullptr || !m_imageList->has(image) || area.width() < 1) return;
        const int width = std::min(area.width(), m_imageList->width());
        painter->drawImage(QPoint(area.left(), rect.top() + (rect.height() - m_imageList->height()) / 2),
                           m_imageList->image(image).copy(0, 0, width, m_imageList->height()));
        area.setLeft(area.left() + width + kSpacing);
    }
    // Text, then the sort arrow after it (left), at the right end (right), or right of centre.
    QRect textArea = area;
    if (sorted && area.width() >= kArrow) textArea.setRight(area.right() - kArrow - kSpacing);
    if ((format & HDF_STRING) != 0 && logicalIndex < static_cast<int>(m_titles.size())) {
        const QString title = QString::fromStdString(m_titles[static_cast<size_t>(logicalIndex)]);
        const QString shown = fontMetrics().elidedText(title, Qt::ElideRight, textArea.width());
        painter->setPen(pal.color(QPalette::ButtonText));
        painter->drawText(textArea, static_cast<int>(rpt_alignment(format) | Qt::AlignVCenter) |
                                        Qt::TextSingleLine,
                          shown);
        if ((format & HDF_JUSTIFYMASK) == HDF_LEFT)
            area.setLeft(std::min(textArea.right(),
                                  textArea.left() + fontMetrics().horizontalAdvance(shown)) +
                         kSpacing);
    }
    if (sorted && area.width() >= kArrow) {
        const int x0 = (format & HDF_JUSTIFYMASK) == HDF_LEFT ? area.left() : area.right() - kArrow;
        const int y0 = rect.top() + (rect.height() - 9) / 2;
        // Each line leaves out its end point.
        auto seg = [painter](const QColor &c, int x1, int y1, int x2, int y2) {
            painter->setPen(c);
            const int dx = (x2 > x1) - (x2 < x1);
            const int dy = (y2 > y1) - (y2 < y1);
            const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
            for (int k = 0; k < steps; ++k)
                painter->drawPoint(x1 + (x2 - x1) * k / std::max(steps, 1) + 0 * dx,
                                   y1 + (y2 - y1) * k / std::max(steps, 1) + 0 * dy);
        };
        if (m_sortAscending) {
            seg(light, x0 + 4, y0, x0 + 7, y0 + 7);
            seg(light, x0 + 7, y0 + 7, x0, y0 + 7);
            seg(shadow, x0 + 3, y0, x0, y0 + 7);
        } else {
            seg(light, x0 + 4, y0 + 7, x0 + 7, y0);
            seg(shadow, x0 + 3, y0 + 7, x0, y0);
            seg(shadow, x0, y0, x0 + 8, y0);
        }
    }
}

void CFlatHeaderCtrl::paintEvent(QPaintEvent *event) {
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), palette().color(QPalette::Button));
    }
    QHeaderView::paintEvent(event);
    QPainter p(viewport());
    if (!m_dragging && m_pressed >= 0 && logicalIndexAt(m_mousePos.x()) == m_pressed) {
        // The pressed look: the item under the held button inverted.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(sectionViewportPosition(m_pressed), 0, sectionSize(m_pressed), height()), Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (m_dragging && m_pressed >= 0) {
        // The dragged item at the cursor.
        const int w = sectionSize(m_pressed);
        const QRect r(m_dragX - w / 2, 0, w, height());
        p.setOpacity(0.7);
        paintSection(&p, r, m_pressed);
        p.setOpacity(1.0);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (m_dropOrder >= 0) {
        // The red drop marker: arrows above and below the divider.
        int x = 0;
        if (m_dropOrder < count())
            x = sectionViewportPosition(logicalIndex(m_dropOrder)) - 1;
        else if (count() > 0)
            x = sectionViewportPosition(logicalIndex(count() - 1)) + sectionSize(logicalIndex(count() - 1));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawRect(x - 1, 0, 2, height());
        const QPoint top[] = {{x - 5, 0}, {x + 5, 0}, {x, 5}};
        const QPoint bottom[] = {{x - 5, height()}, {x + 5, height()}, {x, height() - 5}};
        p.drawPolygon(top, 3);
        p.drawPolygon(bottom, 3);
    }
}

int CFlatHeaderCtrl::HandleAt(int x) const {
    // Within 4 pixels of an item's right edge: that item's divider.
    for (int pos = 0; pos < count(); ++pos) {
        const int logical = logicalIndex(pos);
        const int right = sectionViewportPosition(logical) + sectionSize(logical);
        if (std::abs(x - right) <= 4) return logical;
    }
    return -1;
}

int CFlatHeaderCtrl::DropOrderAt(int x) const {
    const int logical = logicalIndexAt(x);
    if (logical < 0) return -1;
    const int pos = visualIndex(logical);
    const int mid = sectionViewportPosition(logical) + sectionSize(logical) / 2;
    int order = pos + (x > mid ? 1 : 0);
    const int own = visualIndex(m_pressed);
    if (order == own || order == own + 1) order = -1;
    return order;
}

void CFlatHeaderCtrl::mousePressEvent(QMouseEvent *event) {
    const int x = event->position().toPoint().x();
    m_pressed = -1;
    m_cancelled = false;
    if (event->button() == Qt::LeftButton) {
        const int handle = HandleAt(x);
        if (handle >= 0) {
            // A fixed-width item's divider swallows the press.
            if ((m_options[static_cast<size_t>(handle)].nStyle & FH_FIXEDWIDTH) != 0) return;
        } else {
            m_pressed = logicalIndexAt(x);
            m_pressPos = event->position().toPoint();
            m_mousePos = m_pressPos;
            viewport()->update();
        }
    }
    QHeaderView::mousePressEvent(event);
}

void CFlatHeaderCtrl::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (m_pressed >= 0 && logicalIndexAt(pos.x()) != logicalIndexAt(m_mousePos.x())) viewport()->update();
    m_mousePos = pos;
    if ((event->buttons() & Qt::LeftButton) == 0 || m_pressed < 0) {
        QHeaderView::mouseMoveEvent(event);
        return;
    }
    if (!m_dragging) {
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
        if (onBeginDrag && onBeginDrag(m_pressed) != 0) {
            m_pressed = -1; // refused: the drag shows nothing and reorders nothing
            return;
        }
        m_dragging = true;
    }
    m_dragX = pos.x();
    m_dropOrder = DropOrderAt(pos.x());
    setCursor(m_dropOrder >= 0 || logicalIndexAt(pos.x()) >= 0 ? Qt::ArrowCursor
                                                                : Qt::ForbiddenCursor);
    viewport()->update();
}

void CFlatHeaderCtrl::mouseReleaseEvent(QMouseEvent *event) {
    if (m_dragging) {
        const int dragged = m_pressed;
        const int drop = m_dropOrder;
        // The owner answers while the drop place is still known.
        const int refused = onEndDrag ? onEndDrag(dragged) : 0;
        m_dragging = false;
        m_pressed = -1;
        m_dropOrder = -1;
        unsetCursor();
        // The native header ends its press too, away from every item, so that no click follows.
        QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-10000, 0), event->globalPosition(),
                         Qt::LeftButton, Qt::NoButton, event->modifiers());
        QHeaderView::mouseReleaseEvent(&away);
        if (refused == 0 && drop >= 0) {
            const int from = visualIndex(dragged);
            const int to = from < drop ? drop - 1 : drop;
            m_applying = true;
            moveSection(from, to);
            m_applying = false;
            emit orderChanged();
        }
        viewport()->update();
        return;
    }
    if (m_pressed >= 0) viewport()->update();
    m_pressed = -1;
    if (m_cancelled) {
        // The release of a cancelled drag is no click either.
        m_cancelled = false;
        QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-10000, 0), event->globalPosition(),
                         Qt::LeftButton, Qt::NoButton, event->modifiers());
        QHeaderView::mouseReleaseEvent(&away);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void CFlatHeaderCtrl::mouseDoubleClickEvent(QMouseEvent *event) {
    const int handle = HandleAt(event->position().toPoint().x());
    if (handle >= 0 && (m_options[static_cast<size_t>(handle)].nStyle & FH_FIXEDWIDTH) != 0) return;
    QHeaderView::mouseDoubleClickEvent(event);
}

bool CFlatHeaderCtrl::event(QEvent *event) {
    // The window losing activation or hiding cancels a drag: no reorder, no marker.
    if ((event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) && m_dragging) {
        m_dragging = false;
        m_cancelled = true;
        m_pressed = -1;
        m_dropOrder = -1;
        unsetCursor();
        viewport()->update();
    }
    return QHeaderView::event(event);
}

bool CFlatHeaderCtrl::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        // The item's tip text; an item without one shows no tip.
        auto *help = static_cast<QHelpEvent *>(event);
        const int logical = logicalIndexAt(help->pos());
        if (logical >= 0 && logical < ItemCount() &&
            !m_options[static_cast<size_t>(logical)].strTip.empty())
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(m_options[static_cast<size_t>(logical)].strTip), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

// ---- CReportHeaderCtrl ----

CReportHeaderCtrl::CReportHeaderCtrl(CReportCtrl *owner) : CFlatHeaderCtrl(owner), m_owner(owner) {}

void CReportHeaderCtrl::contextMenuEvent(QContextMenuEvent *event) {
    const int logical = logicalIndexAt(event->pos());
    CReportModel::notification n;
    n.code = RCN_COLUMNRCLICK;
    n.keys = logical >= 0 && logical < m_owner->GetActiveColumnCount()
                 ? static_cast<uint32_t>(m_owner->Header().items[static_cast<size_t>(logical)].definition)
                 : 0xFFFFFFFFu;
    m_owner->Notify(n);
    event->accept();
}

// ---- CReportEditCtrl ----

CReportEditCtrl::CReportEditCtrl(QWidget *parent, int item, int definition, bool button)
    : QLineEdit(parent), m_item(item), m_definition(definition), m_hasButton(button) {
    setFrame(true);
}

CReportEditCtrl::~CReportEditCtrl() { delete m_button.data(); }

QPushButton *CReportEditCtrl::Button() const { return m_button.data(); }

void CReportEditCtrl::Place(const QRect &rect) {
    if (!m_hasButton || rect.width() <= rect.height() + 10) {
        setGeometry(rect);
        return;
    }
    setGeometry(rect.adjusted(0, 0, -rect.height(), 0));
    if (!m_button) {
        m_button = new QPushButton(QStringLiteral("..."), parentWidget());
        m_button->setFont(font());
        m_button->setFocusPolicy(Qt::StrongFocus);
    }
    m_button->setGeometry(rect.left() + rect.width() - rect.height(), rect.top(), rect.height(), rect.height());
    m_button->show();
}

void CReportEditCtrl::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape: m_lastKey = 27; End(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: m_lastKey = 13; End(); return;
    case Qt::Key_Tab: m_lastKey = 9; End(); return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void CReportEditCtrl::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    if (m_button && !m_ended && QApplication::focusWidget() == m_button.data()) {
        emit buttonFocused(this);
        return;
    }
    End();
}

void CReportEditCtrl::End() {
    if (m_ended) return;
    m_ended = true;
    emit editEnded(this);
}

// ---- CReportTipCtrl ----

CReportTipCtrl::CReportTipCtrl(CReportCtrl *owner) : m_owner(owner) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    // The tip stays only while this program has the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) Hide();
    });
}

void CReportTipCtrl::SetAlpha(int alpha) {
    m_alpha = alpha;
    setWindowOpacity(alpha / 255.0);
}

void CReportTipCtrl::on_timer(unsigned id) {
    if (id == kFadeTimer) {
        SetAlpha(std::min(255, m_alpha + 10));
        if (m_alpha >= 255) kill_timer(kFadeTimer);
    } else if (id == kResetTimer) {
        kill_timer(kResetTimer);
        SetAlpha(0);
    }
}

void CReportTipCtrl::Show(const QRect &cell, const QString &text, const QFont &font) {
    if (cell.isEmpty() || QApplication::activeWindow() == nullptr) return;
    if (cell == m_last && isVisible()) {
        Hide();
        return;
    }
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= cell.width()) {
        Hide();
        return;
    }
    m_last = cell;
    m_text = text;
    setFont(font);
    const int width = std::max(200, cell.width());
    const QRect wrapped = fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text);
    QRect tip(cell.topLeft(), QSize(width + 4, wrapped.height() + 4));
    if (tip.right() > 800 && tip.right() > cell.right()) tip.moveRight(cell.right());
    // The cell's own area (one pixel more each way, widened by the cell margin) keeps the tip.
    const int margin = static_cast<int>(m_owner->GetProperty(1));
    m_textRect = QRect(cell.topLeft() - tip.topLeft(), cell.size() + QSize(1, 1)).adjusted(-margin, 0, margin, 0);
    setGeometry(tip);
    kill_timer(kResetTimer);
    SetAlpha(m_alpha);
    show();
    if (m_alpha < 255) set_timer(kFadeTimer, 20);
}

void CReportTipCtrl::Hide() {
    kill_timer(kFadeTimer);
    m_last = QRect();
    if (!isVisible()) return;
    SetAlpha(255);
    set_timer(kResetTimer, 100);
    hide();
}

void CReportTipCtrl::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(rect().adjusted(2, 2, -2, -2), Qt::TextWordWrap, m_text);
}

void CReportTipCtrl::Forward(QMouseEvent *event, QEvent::Type type) {
    const QPointF global = event->globalPosition();
    Hide();
    QWidget *target = QApplication::widgetAt(global.toPoint());
    if (target == nullptr || target == this) target = m_owner->viewport();
    QMouseEvent forwarded(type, target->mapFromGlobal(global), global, event->button(), event->buttons(),
                          event->modifiers());
    QCoreApplication::sendEvent(target, &forwarded);
}

void CReportTipCtrl::mouseMoveEvent(QMouseEvent *event) {
    if (m_textRect.contains(event->position().toPoint())) return;
    Forward(event, QEvent::MouseMove);
}

void CReportTipCtrl::mousePressEvent(QMouseEvent *event) {
    QEvent::Type type = QEvent::MouseButtonPress;
    if (event->button() == Qt::LeftButton) {
        // A second left press within the double-click time is a double click.
        const auto now = static_cast<int64_t>(sys_tick_ms());
        if (m_lastClick >= 0 && now - m_lastClick <= QApplication::doubleClickInterval()) {
            type = QEvent::MouseButtonDblClick;
            m_lastClick = -1;
        } else {
            m_lastClick = now;
        }
    }
    Forward(event, type);
}

void CReportTipCtrl::mouseReleaseEvent(QMouseEvent *event) { Forward(event, QEvent::MouseButtonRelease); }

void CReportTipCtrl::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void CReportTipCtrl::keyPressEvent(QKeyEvent *event) {
    Hide();
    QCoreApplication::sendEvent(m_owner, event);
}

void CReportTipCtrl::keyReleaseEvent(QKeyEvent *event) {
    Hide();
    QCoreApplication::sendEvent(m_owner, event);
}

// ---- CReportCtrl ----

CReportCtrl::CReportCtrl(QWidget *parent, uint32_t style) : QAbstractScrollArea(parent) {
    m_header = new CReportHeaderCtrl(this);
    m_tip = new CReportTipCtrl(this);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    connect(m_header, &QHeaderView::sectionClicked, this, &CReportCtrl::OnHeaderClicked);
    connect(m_header, &CFlatHeaderCtrl::itemWidthChanged, this, &CReportCtrl::OnHeaderWidth);
    connect(m_header, &CFlatHeaderCtrl::orderChanged, this, &CReportCtrl::OnHeaderOrder);
    connect(m_header, &CFlatHeaderCtrl::dividerDoubleClicked, this, &CReportCtrl::OnDividerDoubleClick);
    m_header->onBeginDrag = [this](int) {
        EndEdit(true);
        return 0;
    };
    // The end of a drag: refused when the drop lies outside the items or on the dragged item.
    m_header->onEndDrag = [this](int) { return m_header->DropOrder() < 0 ? 1 : 0; };
    GetSysColors();
    CReportModel::SetStyle(style);
    ApplyFont(true);
    Layout();
}

CReportCtrl::~CReportCtrl() {
    m_editor.clear();
    if (!IsVirtual()) DeleteAllItems();
    delete m_tip;
}

void CReportCtrl::SetStyle(uint32_t style) {
    EndEdit(true);
    CReportModel::SetStyle(style);
    ApplyFont(false);
    Layout();
}

int CReportCtrl::ModifyStyle(uint32_t remove, uint32_t add) {
    SetStyle((GetStyle() & ~remove) | add);
    return 1;
}

int CReportCtrl::InsertColor(int index, QRgb color) {
    if (index < 0 || index > static_cast<int>(m_colorTable.size())) index = static_cast<int>(m_colorTable.size());
    m_colorTable.insert(m_colorTable.begin() + index, color);
    return index;
}

QRgb CReportCtrl::Color(int index) const {
    if (index < 0 || index >= static_cast<int>(m_colorTable.size())) return m_colors[CLR_TEXT];
    return m_colorTable[static_cast<size_t>(index)];
}

void CReportCtrl::GetSysColors() {
    const QPalette pal = palette();
    m_colors[CLR_BK] = pal.color(QPalette::Base).rgb();
    m_colors[CLR_SEL_BK] = pal.color(QPalette::Active, QPalette::Highlight).rgb();
    m_colors[CLR_SEL_BK_NOFOCUS] = pal.color(QPalette::Button).rgb();
    m_colors[CLR_TEXT] = pal.color(QPalette::Text).rgb();
    m_colors[CLR_SEL_TEXT] = pal.color(QPalette::Active, QPalette::HighlightedText).rgb();
    m_colors[CLR_SEL_TEXT_NOFOCUS] = pal.color(QPalette::Text).rgb();
    m_colors[CLR_GRID] = pal.color(QPalette::Button).rgb();
    m_colors[CLR_DISABLED] = pal.color(QPalette::Button).rgb();
    m_colors[CLR_LIGHT] = pal.color(QPalette::Midlight).rgb();
    m_colors[CLR_TREE_FRAME] = pal.color(QPalette::Dark).rgb();
    m_colors[CLR_HIGHLIGHT] = pal.color(QPalette::Light).rgb();
    m_colors[CLR_DARK] = pal.color(QPalette::Shadow).rgb();
}

void CReportCtrl::SetItemHeight(int pixels) {
    m_rowHeight = std::max(1, pixels);
    Layout();
    viewport()->update();
}

void CReportCtrl::SetFocusSelectionColors() {
    m_colors[CLR_SEL_BK_NOFOCUS] = m_colors[CLR_SEL_BK];
    m_colors[CLR_SEL_TEXT_NOFOCUS] = m_colors[CLR_SEL_TEXT];
    viewport()->update();
}

int CReportCtrl::SetImageList(const vqxw::image_list *items, const vqxw::image_list *checks,
                              const vqxw::image_list *selected) {
    for (const vqxw::image_list *list : {items, checks, selected})
        if (list != nullptr && list->count() == 0) return 0;
    m_images = items;
    m_checkImages = checks;
    m_selImages = selected;
    m_header->SetImageList(items);
    if (items != nullptr) {
        m_imageWidth = items->width();
        m_imageHeight = items->height();
        m_rowHeight = std::max(m_rowHeight, items->height() + 1);
    }
    if (checks != nullptr) {
        m_checkWidth = checks->width();
        m_checkHeight = checks->height();
        m_rowHeight = std::max(m_rowHeight, checks->height() + 1);
    }
    if (selected != nullptr) m_rowHeight = std::max(m_rowHeight, selected->height() + 1);
    Layout();
    viewport()->update();
    return 1;
}

int CReportCtrl::GetMouseScrollLines() const { return QApplication::wheelScrollLines(); }

void CReportCtrl::ApplyFont(bool fontChanged) {
    const QFontMetrics fm(font());
    m_rowHeight = fm.height() + fm.leading() + 2 + ((GetStyle() & RCS_HGRID) != 0 ? 1 : 0);
    m_rowHeight = std::max(m_rowHeight, m_imageHeight + 1);
    // The control font and its bold copy as the drawing surface takes them.
    const QFontInfo info(font());
    m_drawFont = vqxw::draw_font{font().family().toStdString(), info.pointSizeF() > 0 ? info.pointSizeF() : 8.0,
                                 font().bold()};
    m_drawBold = m_drawFont;
    m_drawBold.bold = true;
    // A new font sets the check size; a style change only the row height.
    if (fontChanged) m_checkWidth = m_checkHeight = m_rowHeight - 2;
    m_header->setFont(font());
}

void CReportCtrl::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        ApplyFont(true);
        Layout();
    } else if (event->type() == QEvent::PaletteChange) {
        GetSysColors();
    }
    QAbstractScrollArea::changeEvent(event);
}

void CReportCtrl::Layout() {
    const bool noHeader = (GetStyle() & RCS_NOHEADER) != 0;
    const int h = noHeader ? 0 : m_header->sizeHint().height();
    m_header->setVisible(!noHeader);
    setViewportMargins(0, h, 0, 0);
    const QRect vp = viewport()->geometry();
    m_header->setGeometry(vp.left(), vp.top() - h, vp.width(), h);
    m_header->setOffset(horizontalScrollBar()->value());
    UpdateScrollBars();
    m_tip->Hide();
}

void CReportCtrl::SyncHeader() {
    if (m_syncing) return;
    m_syncing = true;
    std::vector<std::string> titles;
    for (const report_header_item &h : Header().items) titles.push_back(GetColumnTitle(h.definition));
    m_header->SetItems(Header().items, titles, Header().order);
    m_header->SetSortMarker(Header().sortColumn, Header().sortAscending);
    m_syncing = false;
}

int CReportCtrl::GetFirstVisibleRow() const { return verticalScrollBar()->value(); }

int CReportCtrl::NextShownRow(int row, int step) const {
    const int count = GetRowCount();
    for (row += step; row >= 0 && row < count; row += step)
        if ((GetItemState(row) & RCIS_FILTERED) == 0) return row;
    return -2;
}

int CReportCtrl::PageRows() const {
    const int height = viewport()->height() - ListTop();
    int used = 0;
    int rows = 0;
    for (int row = GetFirstVisibleRow(); row < GetRowCount(); ++row) {
        const structITEM *it = GetItemStruct(GetItemFromRow(row));
        if (it == nullptr || (it->state & RCIS_FILTERED) != 0) continue;
        const int h = m_rowHeight + (m_previews != 0 ? it->previewHeight : 0);
        if (used + h > height) break;
        used += h;
        ++rows;
    }
    return std::max(rows, 1);
}

int CReportCtrl::LastWholeVisibleRow() const {
    const int height = viewport()->height() - ListTop();
    int used = 0;
    int last = -2;
    for (int row = GetFirstVisibleRow(); row < GetRowCount(); ++row) {
        const structITEM *it = GetItemStruct(GetItemFromRow(row));
        if (it == nullptr || (it->state & RCIS_FILTERED) != 0) continue;
        used += m_rowHeight + (m_previews != 0 ? it->previewHeight : 0);
        if (used > height) break;
        last = row;
    }
    return last;
}

void CReportCtrl::UpdateScrollBars() {
    if (!GetRedraw()) return;
    const int count = GetRowCount();
    const int fit = std::max(1, (viewport()->height() - ListTop()) / std::max(m_rowHeight, 1));
    // Hidden rows count only when there are enough rows to matter.
    int shown = count;
    if (!IsVirtual() && count > fit) {
        shown = 0;
        for (int item : GetRowOrder()) {
            if ((GetItemStruct(item)->state & RCIS_FILTERED) == 0) ++shown;
            if (shown > fit) break;
        }
    }
    verticalScrollBar()->setRange(0, shown > fit ? count - 1 : 0);
    verticalScrollBar()->setPageStep(fit);
    const int total = GetTotalWidth();
    const int width = viewport()->width();
    horizontalScrollBar()->setRange(0, total > width ? total - width : 0);
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(std::max(1, width / 8));
    // Property 10 off: no horizontal scroll bar at all.
    const Qt::ScrollBarPolicy policy = m_keepHScroll != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
    m_header->setOffset(horizontalScrollBar()->value());
}

void CReportCtrl::ScrollToRow(int first) {
    verticalScrollBar()->setValue(std::clamp(first, 0, std::max(0, GetRowCount() - 1)));
}

void CReportCtrl::resizeEvent(QResizeEvent *event) {
    EndEdit(true);
    QAbstractScrollArea::resizeEvent(event);
    Layout();
}

void CReportCtrl::scrollContentsBy(int, int) {
    EndEdit(true);
    m_tip->Hide();
    m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void CReportCtrl::OnHideTip() {
    if (m_tip != nullptr) m_tip->Hide();
}

void CReportCtrl::OnRowChanged(int) {
    if (GetRedraw()) viewport()->update();
}

void CReportCtrl::OnChanged() {
    if (m_header == nullptr) return; // during construction
    // The header follows the model's shown columns.
    bool differs = m_header->ItemCount() != GetActiveColumnCount();
    for (int i = 0; !differs && i < GetActiveColumnCount(); ++i)
        differs = m_header->sectionSize(i) != Header().items[static_cast<size_t>(i)].width;
    if (!differs) differs = m_header->Order() != Header().order;
    if (differs) SyncHeader();
    bool up = false;
    if (m_header->GetSortMarker(&up) != Header().sortColumn || up != Header().sortAscending)
        m_header->SetSortMarker(Header().sortColumn, Header().sortAscending);
    UpdateScrollBars();
    if (GetRedraw()) viewport()->update();
}

void CReportCtrl::OnEnsureVisible(int row) {
    if (row < 0 || row >= GetRowCount()) return;
    EnsureVisible(GetItemFromRow(row), true);
}

int CReportCtrl::MeasureHeaderItem(int headerIndex, bool withArrow) const {
    // In the header's own font (the table views make it bold).
    const report_header_item &h = Header().items[static_cast<size_t>(headerIndex)];
    return m_header->MeasureWidth(h.format, QString::fromStdString(GetColumnTitle(h.definition)), withArrow);
}

int CReportCtrl::EnsureVisible(int item, bool whole) {
    const int row = GetRowFromItem(item);
    if (row < 0) return row == -1 ? 1 : 0;
    const int first = GetFirstVisibleRow();
    if (row < first) {
        ScrollToRow(row);
        return 1;
    }
    int used = 0;
    for (int r = first; r <= row; ++r) {
        if ((GetItemState(r) & RCIS_FILTERED) != 0) continue;
        used += m_rowHeight;
    }
    const int listHeight = viewport()->height() - ListTop();
    const int limit = listHeight + (whole ? 0 : m_rowHeight - 1);
    if (used <= limit) return 1;
    // Below the page: the row becomes the last one.
    int top = row;
    int height = m_rowHeight;
    for (int r = row - 1; r >= 0; --r) {
        if ((GetItemState(r) & RCIS_FILTERED) != 0) continue;
        if (height + m_rowHeight > listHeight) break;
        height += m_rowHeight;
        top = r;
    }
    ScrollToRow(top);
    return 1;
}

QRect CReportCtrl::GetItemRect(int row) const {
    if (row == -1) {
        const QRect band = EditRowRect();
        return band.isEmpty() ? QRect() : band.adjusted(0, 0, 0, -2 * kDlgFrame);
    }
    int y = ListTop();
    for (int r = GetFirstVisibleRow(); r < row && r < GetRowCount(); ++r) {
        const structITEM *it = GetItemStruct(GetItemFromRow(r));
        if ((it->state & RCIS_FILTERED) != 0) continue;
        y += m_rowHeight + (m_previews != 0 ? it->previewHeight : 0);
    }
    return QRect(-horizontalScrollBar()->value(), y, std::max(GetTotalWidth(), viewport()->width()),
                 m_rowHeight);
}

// Within a cell from its left edge: margin, image, margin, check, then the text up to the right
// margin; the margins themselves are nowhere.
uint32_t CReportCtrl::HitCellPart(int item, int definition, int rel, int width) const {
    structITEMINFO info;
    info.iItem = item;
    info.iSubItem = definition;
    if (GetItem(info) == 0) return RCHT_NOWHERE;
    const uint32_t flags = definition >= 0 ? GetColumn(definition).flags : 0;
    int x = m_margin;
    if (rel < x || rel >= width - m_margin) return RCHT_NOWHERE;
    int image = 0;
    if ((info.nMask & RCIF_IMAGE) != 0)
        image = m_images != nullptr ? m_imageWidth : 0;
    else if ((flags & RCCF_IMAGESPACE) != 0)
        image = m_imageWidth;
    if (image > 0) {
        if (rel < x + image) return RCHT_ONIMAGE;
        x += image + m_margin;
        if (rel < x) return RCHT_NOWHERE;
    }
    const int check = (info.nMask & RCIF_CHECK) != 0 || (flags & RCCF_CHECKSPACE) != 0 ? m_checkWidth : 0;
    if (check > 0) {
        if (rel < x + check) return RCHT_ONCHECK;
        x += check + m_margin;
        if (rel < x) return RCHT_NOWHERE;
    }
    return RCHT_ONTEXT;
}

int CReportCtrl::HitTest(hit_record &hit) const {
    hit.flags = 0;
    hit.item = -2;
    hit.row = -2;
    hit.subItem = -1;
    hit.position = -1;
    hit.tree = nullptr;
    const QRect area = viewport()->rect();
    const QPoint p = hit.point;
    if (!area.contains(p)) {
        if (p.y() < area.top()) hit.flags |= RCHT_ABOVE;
        if (p.y() > area.bottom()) hit.flags |= RCHT_BELOW;
        if (p.x() < area.left()) hit.flags |= RCHT_TOLEFT;
        if (p.x() > area.right()) hit.flags |= RCHT_TORIGHT;
        return -2;
    }
    const int hpos = horizontalScrollBar()->value();
    const int x = p.x() + hpos;
    // The column position under x: its left edge and width, -1 when none.
    auto columnAt = [this, x](int *left, int *width) {
        int edge = 0;
        for (int pos = 0; pos < GetActiveColumnCount(); ++pos) {
            const int w = Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])].width;
            if (x >= edge && x < edge + w) {
                *left = edge;
                *width = w;
                return pos;
            }
            edge += w;
        }
        return -1;
    };
    const int listTop = ListTop();
    if (p.y() < listTop) {
        // The new-item row less its bottom frame, within the columns.
        int left = 0, width = 0;
        const int pos = columnAt(&left, &width);
        if (p.y() >= listTop - 2 * kDlgFrame || pos < 0) {
            hit.flags = RCHT_NOWHERE;
            return -2;
        }
        hit.item = -1;
        hit.row = -1;
        hit.position = pos;
        hit.subItem = GetColumnFromPosition(pos);
        hit.cell = QRect(left - hpos, 0, width, m_rowHeight);
        hit.flags = RCHT_ONEDITROW;
        return -1;
    }
    int y = listTop;
    for (int row = GetFirstVisibleRow(); row < GetRowCount() && y <= p.y(); ++row) {
        const structITEM *it = GetItemStruct(GetItemFromRow(row));
        if ((it->state & RCIS_FILTERED) != 0) continue;
        const int h = m_rowHeight + (m_previews != 0 ? it->previewHeight : 0);
        if (p.y() < y + h) {
            if (p.y() >= y + m_rowHeight) {
                hit.flags = RCHT_ONPREVIEW;
                hit.row = row;
                hit.item = GetItemFromRow(row);
                return hit.item;
            }
            int left = 0, width = 0;
            int pos = columnAt(&left, &width);
            if (pos < 0) break;
            // A span row is its span column at position 0 over the whole row.
            const int span = it->tree != nullptr ? it->tree->spanColumn : -1;
            if (span >= 0) {
                pos = 0;
                left = 0;
                width = GetTotalWidth();
            }
            hit.row = row;
            hit.item = GetItemFromRow(row);
            hit.position = pos;
            hit.subItem = span >= 0 ? span : GetColumnFromPosition(pos);
            hit.tree = it->tree;
            hit.cell = QRect(left - hpos, y, width, m_rowHeight);
            int cellLeft = left;
            if (pos == 0 && it->indent > 0) {
                const int indent = it->indent * m_rowHeight;
                if ((it->state & (RCIS_COLLAPSED | RCIS_EXPANDED)) != 0 && x >= indent - m_rowHeight &&
                    x < indent) {
                    hit.flags = RCHT_ONBUTTON;
                    return hit.item;
                }
                cellLeft += indent;
            }
            hit.flags = HitCellPart(hit.item, hit.subItem, x - cellLeft, width - (cellLeft - left));
            return hit.item;
        }
        y += h;
    }
    hit.flags = RCHT_NOWHERE;
    return -2;
}

QRgb CReportCtrl::SelectedTextColor(QRgb item, bool hasItemColor, QRgb selBk, QRgb selText,
                                    bool keepItemColor) {
    if (!hasItemColor) return selText;
    if (keepItemColor) return item;
    const int diff = std::abs(qRed(item) - qRed(selBk)) + std::abs(qGreen(item) - qGreen(selBk)) +
                     std::abs(qBlue(item) - qBlue(selBk));
    return diff > 255 ? item : selText;
}

void CReportCtrl::paintEvent(QPaintEvent *event) {
    QPainter target(viewport());
    const QRgb bk = isEnabled() ? m_colors[CLR_BK] : m_colors[CLR_DISABLED];
    vqxw::CMemDCLocal dc(target, event->rect(), rpt_qcolor(bk));
    // The open editor keeps its area: the copy to the screen leaves it out.
    if (m_editor) dc.painter().setClipRegion(QRegion(event->rect()).subtracted(m_editor->geometry()));
    vqxw::painter_surface surface(dc.painter(), *dc.painter().device());
    // The off-screen buffer starts in the background colour: the background is drawn.
    m_backgroundDrawn = true;
    DrawCtrl(surface, event->rect());
    m_backgroundDrawn = false;
}

void CReportCtrl::Paint(vqxw::draw_surface &s, const QRect &clip) { DrawCtrl(s, clip); }

const vqxw::draw_font &CReportCtrl::RowFont(bool bold) const { return bold ? m_drawBold : m_drawFont; }

int CReportCtrl::ListTop() const {
    return (GetStyle() & RCS_EDITROW) != 0 ? m_rowHeight + 2 * kDlgFrame : 0;
}

QRect CReportCtrl::EditRowRect() const {
    if ((GetStyle() & RCS_EDITROW) == 0) return {};
    return QRect(-horizontalScrollBar()->value(), 0, std::max(GetTotalWidth(), viewport()->width()),
                 ListTop());
}

void CReportCtrl::FocusRect(vqxw::draw_surface &s, const QRect &r) const {
    s.set_pen(m_colors[CLR_TEXT], 1, vqxw::PS_DOT);
    const int right = r.left() + r.width() - 1;
    const int bottom = r.top() + r.height() - 1;
    s.line(r.left(), r.top(), right, r.top());
    s.line(right, r.top(), right, bottom);
    s.line(right, bottom, r.left(), bottom);
    s.line(r.left(), bottom, r.left(), r.top());
}

void CReportCtrl::DrawBackground(vqxw::draw_surface &s, const QRect &clip) {
    s.fill_rect(rpt_rect(clip), isEnabled() ? m_colors[CLR_BK] : m_colors[CLR_DISABLED]);
}

void CReportCtrl::DrawCtrl(vqxw::draw_surface &s, const QRect &clip) {
    const uint32_t style = GetStyle();
    if (!m_backgroundDrawn) DrawBackground(s, clip);
    const int gridPen = m_gridStyle == 0 ? vqxw::PS_DOT : m_gridStyle == 1 ? vqxw::PS_DASH : vqxw::PS_SOLID;
    const bool grid = (style & (RCS_HGRID | RCS_VGRID)) != 0;
    s.set_font(RowFont(false));
    const int hpos = horizontalScrollBar()->value();
    const int total = GetTotalWidth();
    if ((style & RCS_EDITROW) != 0) {
        // The new-item row: a raised band in the disabled colour holding item -1.
        const QRect area = EditRowRect();
        s.fill_rect(rpt_rect(area), m_colors[CLR_DISABLED]);
        const int right = area.left() + area.width() - 1;
        const int bottom = area.top() + area.height() - 1;
        s.set_pen(m_colors[CLR_HIGHLIGHT], 1, vqxw::PS_SOLID);
        s.line(area.left(), bottom, area.left(), area.top());
        s.line(area.left(), area.top(), right, area.top());
        s.set_pen(m_colors[CLR_DARK], 1, vqxw::PS_SOLID);
        s.line(right, area.top(), right, bottom);
        s.line(right, bottom, area.left(), bottom);
        const QRect rowRect(area.left(), area.top(), area.width(), area.height() - 2 * kDlgFrame);
        DrawItem(s, -1, rowRect, false);
        if (m_hasFocus && !m_editor && GetFocusedRow() == -1 && GetFocusedColumn() < 0)
            FocusRect(s, grid ? rowRect.adjusted(1, 0, -1, 0) : rowRect);
    }
    const int listTop = ListTop();
    int y = listTop;
    bool all = true;
    for (int row = GetFirstVisibleRow(); row < GetRowCount(); ++row) {
        if (y > clip.bottom()) {
            all = false;
            break;
        }
        const structITEM *it = GetItemStruct(GetItemFromRow(row));
        if (it == nullptr || (it->state & RCIS_FILTERED) != 0) continue;
        const int preview = m_previews != 0 ? it->previewHeight : 0;
        const int bottom = y + m_rowHeight + preview;
        if (bottom >= clip.top()) {
            const QRect rect(-hpos, y, total, m_rowHeight);
            DrawItem(s, row, rect, (row & 1) != 0);
            if (preview > 0) {
                // The parent draws the preview area under the row line.
                notification n;
                n.code = RCN_DRAWPREVIEW;
                n.item = GetItemFromRow(row);
                n.state = it->state;
                n.data = it->data;
                n.surface = &s;
                n.rect = rpt_rect(QRect(rect.left(), y + m_rowHeight, rect.width(), preview));
                Notify(n);
            }
            if ((style & RCS_HGRID) != 0) {
                s.set_pen(m_colors[CLR_GRID], 1, gridPen);
                s.line(-hpos, bottom - 1, -hpos + total - 1, bottom - 1);
            }
            if (m_hasFocus && !m_editor && row == GetFocusedRow() &&
                ((style & RCS_FOCUSSUBITEMS) == 0 || GetFocusedColumn() < 0))
                FocusRect(s, QRect(-hpos, y, total, bottom - y));
        }
        y = bottom;
    }
    if (grid && GetActiveColumnCount() > 0) {
        const int listBottom = (style & RCS_GRIDEXTEND) != 0 ? viewport()->height() : y;
        s.set_pen(m_colors[CLR_GRID], 1, gridPen);
        if ((style & RCS_VGRID) != 0) {
            int x = -hpos;
            for (int pos = 0; pos < GetActiveColumnCount(); ++pos) {
                x += Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])].width;
                s.line(x - 1, listTop, x - 1, listBottom);
            }
        }
        if ((style & RCS_HGRID) != 0 && (style & RCS_GRIDEXTEND) != 0 && all)
            for (int gy = y + m_rowHeight; gy <= viewport()->height(); gy += m_rowHeight)
                s.line(-hpos, gy - 1, -hpos + total - 1, gy - 1);
    }
}

void CReportCtrl::DrawItem(vqxw::draw_surface &s, int row, const QRect &rect, bool odd) {
    const int item = GetItemFromRow(row);
    const structITEM *it = GetItemStruct(item);
    if (it == nullptr || (it->state & RCIS_FILTERED) != 0) return;
    const uint32_t style = GetStyle();
    const bool rowSelected = item >= 0 && (it->state & RCIS_SELECTED) != 0 &&
                             (!IsVirtual() || std::find(SelectedList().begin(), SelectedList().end(), item) !=
                                                  SelectedList().end());
    const bool selected = rowSelected && (style & RCS_NOSELDISPLAY) == 0;
    QRgb bk = isEnabled() ? m_colors[CLR_BK] : m_colors[CLR_DISABLED];
    if ((style & RCS_ALTERNATE) != 0 && odd && !m_colorTable.empty()) bk = m_colorTable[0];
    const cell *first = it->cells.empty() ? nullptr : &it->cells[0];
    if (first != nullptr && first->bkColor >= 0) bk = Color(first->bkColor);
    const QRgb plainBk = bk;
    bool selShown = false;
    if (selected) {
        if (m_hasFocus) {
            bk = m_colors[CLR_SEL_BK];
            selShown = true;
        } else if ((style & RCS_SHOWSELALWAYS) != 0) {
            bk = m_colors[CLR_SEL_BK_NOFOCUS];
            selShown = true;
        }
    }
    s.fill_rect(rpt_rect(rect), bk);
    const vqxw::draw_font &rowFont = RowFont((it->state & RCIS_BOLD) != 0);
    s.set_font(rowFont);
    cell_paint paint;
    paint.state = it->state;
    paint.selected = selected;
    paint.focusedRow = row == GetFocusedRow();
    // A tree item with a span column is one cell over the whole row showing that column.
    const int span = it->tree != nullptr ? it->tree->spanColumn : -1;
    int x = rect.left();
    for (int pos = 0; pos < GetActiveColumnCount(); ++pos) {
        const report_header_item &h = Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])];
        QRect cellRect(x, rect.top(), span >= 0 ? GetTotalWidth() : h.width, rect.height());
        x += h.width;
        if (pos == 0 && it->indent > 0) cellRect.setLeft(cellRect.left() + it->indent * m_rowHeight);
        structITEMINFO info;
        info.iItem = item;
        info.iSubItem = span >= 0 ? span : h.definition;
        info.nMask = RCIF_TEXT;
        if (GetItem(info) == 0) continue;
        const bool hasColor = (info.nMask & RCIF_TEXTCOLOR) != 0;
        QRgb text = hasColor ? Color(info.iTextColor) : m_colors[CLR_TEXT];
        if (selShown) {
            if (!m_hasFocus)
                text = hasColor ? text : m_colors[CLR_SEL_TEXT_NOFOCUS];
            else
                text = SelectedTextColor(text, hasColor, m_colors[CLR_SEL_BK], m_colors[CLR_SEL_TEXT],
                                         (style & RCS_KEEPITEMCOLOR) != 0);
        }
        paint.background = bk;
        const bool focusedCell = row == GetFocusedRow() && pos == GetFocusedColumn() &&
                                 (row == -1 || (style & RCS_FOCUSSUBITEMS) != 0);
        if (focusedCell && pos > 0) {
            s.fill_rect(rpt_rect(cellRect), plainBk);
            paint.background = plainBk;
            text = hasColor ? Color(info.iTextColor) : m_colors[CLR_TEXT];
        }
        if ((info.nMask & RCIF_BKCOLOR) != 0 && !(pos == 0 && selShown)) {
            paint.background = Color(info.iBkColor);
            s.fill_rect(rpt_rect(cellRect), paint.background);
        }
        if (pos == 0 && (it->state & (RCIS_COLLAPSED | RCIS_EXPANDED)) != 0)
            DrawTreeButton(s, QRect(cellRect.left() - m_rowHeight, cellRect.top(), m_rowHeight, m_rowHeight),
                           (it->state & RCIS_COLLAPSED) != 0);
        s.set_text_color(text);
        DrawSubItem(s, cellRect.adjusted(m_margin, 0, -m_margin, 0), info, paint);
        // A font the parent chose for one cell stays with that cell.
        if (!(s.font() == rowFont)) s.set_font(rowFont);
        if (focusedCell && m_hasFocus && !m_editor)
            FocusRect(s, (style & (RCS_HGRID | RCS_VGRID)) != 0 ? cellRect.adjusted(1, 1, -1, -1) : cellRect);
        if (span >= 0) break;
    }
    s.set_font(RowFont(false));
}

void CReportCtrl::DrawSubItem(vqxw::draw_surface &s, QRect rect, structITEMINFO &info,
                              const cell_paint &paint) {
    if ((paint.state & RCIS_OWNERDRAW) != 0) {
        // The parent may draw the cell itself (non-zero answer), or change the cell's values,
        // colours and the surface's font before the control draws it.
        const structITEMINFO before = info;
        notification n;
        n.code = RCN_CUSTOMDRAW;
        n.item = info.iItem;
        n.subItem = info.iSubItem;
        n.state = paint.state;
        n.data = info.lParam;
        n.info = &info;
        n.surface = &s;
        n.rect = rpt_rect(rect);
        if (Notify(n) != 0) return;
        if ((info.nMask & RCIF_BKCOLOR) != 0 && info.iBkColor != before.iBkColor)
            s.fill_rect(rpt_rect(rect.adjusted(-m_margin, 0, m_margin, 0)), Color(info.iBkColor));
        if (info.iTextColor != before.iTextColor || (info.nMask & RCIF_TEXTCOLOR) != (before.nMask & RCIF_TEXTCOLOR))
            s.set_text_color((info.nMask & RCIF_TEXTCOLOR) != 0 ? Color(info.iTextColor) : m_colors[CLR_TEXT]);
    }
    int width = DrawImage(s, rect, info, paint);
    if (width > 0)
        rect.setLeft(rect.left() + width + m_margin);
    else if ((info.nMask & RCIF_IMAGE) != 0)
        return;
    width = DrawCheck(s, rect, info);
    if (width > 0)
        rect.setLeft(rect.left() + width + m_margin);
    else if ((info.nMask & RCIF_CHECK) != 0)
        return;
    DrawText(s, rect, info);
}

int CReportCtrl::ImageBlend(const cell_paint &paint, QRgb *color) const {
    const bool noSel = (GetStyle() & RCS_NOSELDISPLAY) != 0;
    switch (m_imageMode) {
    case 0:
        *color = m_blendColor;
        if ((paint.state & RCIS_BLEND50) != 0) return 50;
        if ((paint.state & RCIS_BLEND25) != 0) return 25;
        return 0;
    case 1:
        *color = paint.background;
        return !noSel && paint.selected ? 50 : 0;
    case 2:
    case 3:
        if (noSel) return 0;
        if (m_imageMode == 3 && paint.selected) {
            *color = paint.background;
            return 50;
        }
        *color = m_colors[CLR_BK];
        return paint.focusedRow ? 25 : 0;
    default: return 0;
    }
}

int CReportCtrl::DrawImage(vqxw::draw_surface &s, const QRect &rect, const structITEMINFO &info,
                           const cell_paint &paint) {
    const vqxw::image_list *list =
        paint.selected && m_selImages != nullptr ? m_selImages : m_images;
    if ((info.nMask & RCIF_IMAGE) == 0)
        return info.iSubItem >= 0 && (GetColumn(info.iSubItem).flags & RCCF_IMAGESPACE) != 0 ? m_imageWidth : 0;
    if (list == nullptr || rect.width() < 1) return 0;
    // Alone in its cell the image is centred; with a text, a colour or a check it starts the cell.
    const bool more = (info.nMask & (RCIF_TEXT | RCIF_TEXTCOLOR | RCIF_CHECK)) != 0;
    const int x = more ? rect.left() : rect.left() + (rect.width() - list->width()) / 2;
    const int y = rect.top() + (rect.height() - list->height()) / 2 + 1;
    const int width = std::min(list->width(), rect.width());
    QRgb color = 0;
    const int percent = ImageBlend(paint, &color);
    if (percent == 0) color = 0;
    s.draw_image(*list, info.iImage, x, y, width, percent, color);
    if ((info.nMask & RCIF_OVERLAY) != 0) s.draw_image(*list, info.iOverlay, x, y, width, percent, color);
    return list->width();
}

int CReportCtrl::DrawCheck(vqxw::draw_surface &s, const QRect &rect, const structITEMINFO &info) {
    if ((info.nMask & RCIF_CHECK) == 0)
        return info.iSubItem >= 0 && (GetColumn(info.iSubItem).flags & RCCF_CHECKSPACE) != 0 ? m_checkWidth : 0;
    if (m_checkWidth >= rect.width()) return 0;
    const int top = rect.top() + (rect.height() - m_checkHeight) / 2;
    if (m_checkImages != nullptr) {
        s.draw_image(*m_checkImages, info.iCheck, rect.left(), top + 1, m_checkWidth, 0, 0);
        return m_checkWidth;
    }
    const int value = info.iCheck > 7 ? 0 : info.iCheck;
    const int l = rect.left();
    const int r = l + m_checkWidth - 1;
    const int b = top + m_checkHeight - 1;
    const bool radio = value >= 4;
    s.set_pen(m_colors[CLR_TEXT], 1, vqxw::PS_SOLID);
    if (radio) {
        // Values 4-7: a radio button, with a dot when selected.
        s.ellipse({l, top, r + 1, b + 1}, false);
        if ((value & 1) != 0 && m_checkWidth > 6 && m_checkHeight > 6)
            s.ellipse({l + 3, top + 3, r - 2, b - 2}, true);
    } else {
        s.line(l, top, r, top);
        s.line(r, top, r, b);
        s.line(r, b, l, b);
        s.line(l, b, l, top);
        if ((value & 1) != 0) {
            const int cx = l + m_checkWidth / 2;
            s.line(l + 2, top + m_checkHeight / 2, cx, b - 2);
            s.line(cx, b - 2, r - 2, top + 2);
        }
    }
    if ((value & 2) != 0) {
        // Crossed out: two red diagonals inside the box.
        const int shift = radio ? 1 : 0;
        s.set_pen(qRgb(255, 0, 0), 2, vqxw::PS_SOLID);
        s.line(l + 1 + shift, top + 1, r - 1 + shift, b - 1);
        s.line(l + 1 + shift, b - 1, r - 1 + shift, top + 1);
    }
    return m_checkWidth;
}

int CReportCtrl::DrawText(vqxw::draw_surface &s, const QRect &rect, const structITEMINFO &info) {
    if ((info.nMask & RCIF_TEXT) == 0 || rect.width() < 1 || !info.text) return 0;
    const uint32_t format = info.iSubItem >= 0 && IsColumnActive(info.iSubItem)
                                ? Header().items[static_cast<size_t>(HeaderIndexOf(info.iSubItem))].format
                                : HDF_LEFT;
    if ((format & HDF_JUSTIFYMASK) == HDF_JUSTIFYMASK) return 0;
    const unsigned align = (format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? vqxw::DT_RIGHT
                           : (format & HDF_JUSTIFYMASK) == HDF_CENTER ? vqxw::DT_CENTER
                                                                       : vqxw::DT_LEFT;
    const int width = std::min(rect.width(), s.draw_text(rpt_rect(rect), *info.text,
                                                         align | vqxw::DT_SINGLELINE | vqxw::DT_VCENTER |
                                                             vqxw::DT_END_ELLIPSIS));
    return width < 1 ? 0 : width;
}

void CReportCtrl::DrawTreeButton(vqxw::draw_surface &s, const QRect &square, bool collapsed) {
    const int cx = square.left() + square.width() / 2;
    const int cy = square.top() + square.height() / 2;
    const QRect box(cx - 4, cy - 4, 9, 9);
    s.fill_rect(rpt_rect(box), m_colors[CLR_BK]);
    s.set_pen(m_colors[CLR_TREE_FRAME], 1, vqxw::PS_SOLID);
    s.line(box.left(), box.top(), box.right(), box.top());
    s.line(box.right(), box.top(), box.right(), box.bottom());
    s.line(box.right(), box.bottom(), box.left(), box.bottom());
    s.line(box.left(), box.bottom(), box.left(), box.top());
    s.set_pen(m_colors[CLR_TEXT], 1, vqxw::PS_SOLID);
    s.line(cx - 2, cy, cx + 3, cy);
    if (collapsed) s.line(cx, cy - 2, cx, cy + 3);
}

// ---- Input ----

void CReportCtrl::focusInEvent(QFocusEvent *event) {
    m_hasFocus = true;
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CReportCtrl::focusOutEvent(QFocusEvent *event) {
    QWidget *now = QApplication::focusWidget();
    if (now == nullptr || !isAncestorOf(now)) m_hasFocus = false;
    if (now != m_tip) m_tip->Hide();
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CReportCtrl::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    m_hasFocus = true;
    hit_record hit;
    hit.point = event->position().toPoint();
    HitTest(hit);
    notification n;
    n.keys = static_cast<uint32_t>(event->modifiers());
    n.x = hit.point.x();
    n.y = hit.point.y();
    n.hitFlags = hit.flags;
    n.tree = hit.tree;
    n.item = hit.item;
    n.subItem = hit.subItem;
    n.data = hit.item >= 0 ? GetItemData(hit.item) : 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (event->button() == Qt::RightButton) {
        n.code = RCN_RCLICK;
        if (Notify(n) != 0) return;
        if (hit.row >= 0 && !shift && !ctrl) {
            SelectItems(hit.row, hit.row, true, false, false, true);
            SetAnchor(hit.row);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (IsTree() && (hit.flags & RCHT_ONBUTTON) != 0) {
        n.code = RCN_ITEMEXPANDING;
        if (Notify(n) == 0) {
            Expand(hit.tree, 2);
            n.code = RCN_ITEMEXPANDED;
            Notify(n);
            UpdateScrollBars();
        }
        return;
    }
    n.code = RCN_CLICK;
    if (Notify(n) != 0) return;
    const int oldRow = GetFocusedRow();
    const int oldColumn = GetFocusedColumn();
    int column = -1;
    if ((GetStyle() & RCS_FOCUSSUBITEMS) != 0 && hit.subItem >= 0 &&
        (GetColumn(hit.subItem).flags & RCCF_NOFOCUS) == 0)
        column = hit.position;
    SetFocusedColumn(column);
    if (hit.row == -2) {
        ClearSelection();
        viewport()->update();
        return;
    }
    const int anchor = GetAnchor() >= 0 ? GetAnchor() : hit.row;
    if (shift && ctrl) {
        SelectItems(anchor, hit.row, true, true, false, true);
        SetAnchor(hit.row);
    } else if (shift) {
        SelectItems(anchor, hit.row, true, false, false, true);
    } else if (ctrl) {
        SelectItems(hit.row, hit.row, true, true, true, true);
        SetAnchor(hit.row);
    } else {
        ClearSelection();
        SelectItems(hit.row, hit.row, true, false, false, true);
        SetAnchor(hit.row);
        if (oldRow == hit.row && oldColumn == column && (hit.row == -1 || (GetStyle() & RCS_FOCUSSUBITEMS) != 0))
            EditSubItem(hit.row, column, 1);
    }
    viewport()->update();
}

void CReportCtrl::mouseDoubleClickEvent(QMouseEvent *event) {
    hit_record hit;
    hit.point = event->position().toPoint();
    HitTest(hit);
    notification n;
    n.code = RCN_DBLCLICK;
    n.item = hit.item;
    n.subItem = hit.subItem;
    n.hitFlags = hit.flags;
    n.tree = hit.tree;
    if (Notify(n) != 0) return;
    if (IsTree() && hit.tree != nullptr && HasChildren(hit.tree)) {
        Expand(hit.tree, 2);
        n.code = RCN_ITEMEXPANDED;
        Notify(n);
        UpdateScrollBars();
    }
}

void CReportCtrl::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() != Qt::NoButton || (GetStyle() & RCS_TOOLTIPS) == 0 || !m_hasFocus || m_editor)
        return;
    hit_record hit;
    hit.point = event->position().toPoint();
    HitTest(hit);
    if ((hit.flags & RCHT_ONTEXT) != 0 && hit.item >= 0) {
        const std::string text = GetItemText(hit.item, hit.subItem);
        if (!text.empty()) {
            QFont f = font();
            if ((GetItemState(hit.row) & RCIS_BOLD) != 0) f.setBold(true);
            // The text part of the cell, after its image and check; a span row's whole row.
            const QRect cell = hit.tree != nullptr && hit.tree->spanColumn >= 0
                                   ? hit.cell.adjusted(m_margin, 0, -m_margin, 0)
                                   : CellTextRect(hit.row, hit.position);
            m_tip->Show(QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size()), QString::fromStdString(text), f);
            return;
        }
    }
    m_tip->Hide();
}

void CReportCtrl::wheelEvent(QWheelEvent *event) {
    const int lines = GetMouseScrollLines();
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) return;
    if (lines < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * PageRows());
    else
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * lines);
    event->accept();
}

void CReportCtrl::keyPressEvent(QKeyEvent *event) {
    notification n;
    n.code = RCN_KEYDOWN;
    n.keys = static_cast<uint32_t>(event->key());
    n.item = GetFocusedRow() >= 0 ? GetItemFromRow(GetFocusedRow()) : GetFocusedRow();
    n.subItem = GetFocusedColumn() >= 0 ? GetColumnFromPosition(GetFocusedColumn()) : -1;
    if (Notify(n) != 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const int count = GetRowCount();
    const int focus = GetFocusedRow();
    const bool editRow = (GetStyle() & RCS_EDITROW) != 0;
    if (ctrl && event->key() == Qt::Key_A) {
        SelectAll();
        viewport()->update();
        return;
    }
    // Moves the focus to row with the selection the modifiers ask for.
    auto moveTo = [&](int row) {
        if (row == -2) return;
        if (ctrl) {
            SelectItems(row, row, false, true, false, true);
            SetAnchor(row);
        } else if (shift) {
            SelectItems(GetAnchor() >= 0 ? GetAnchor() : row, row, true, false, false, true);
            SetFocusedRow(row);
        } else {
            SelectItems(row, row, true, false, false, true);
            SetAnchor(row);
        }
        if (row >= 0) EnsureVisible(GetItemFromRow(row), true);
        viewport()->update();
    };
    switch (event->key()) {
    case Qt::Key_Escape: QAbstractScrollArea::keyPressEvent(event); return;
    case Qt::Key_Space:
        if (focus >= 0) SelectItems(focus, focus, true, true, ctrl, true);
        viewport()->update();
        return;
    case Qt::Key_Up: {
        int row = focus;
        if (focus == -2) row = NextShownRow(-1, 1);
        else if (focus > 0) {
            const int prev = NextShownRow(focus, -1);
            row = prev >= 0 ? prev : (editRow ? -1 : focus);
        } else if (focus == 0 && editRow) row = -1;
        moveTo(row);
        return;
    }
    case Qt::Key_Down: {
        int row;
        if (focus == -2) row = editRow ? -1 : NextShownRow(-1, 1);
        else {
            const int next = NextShownRow(focus, 1);
            row = next >= 0 ? next : focus;
        }
        moveTo(row);
        return;
    }
    case Qt::Key_PageUp: {
        int row = GetFirstVisibleRow();
        if ((GetItemState(row) & RCIS_FILTERED) != 0) row = NextShownRow(row, 1);
        if (row == focus) {
            ScrollToRow(GetFirstVisibleRow() - PageRows());
            row = GetFirstVisibleRow();
        }
        moveTo(std::max(row, 0 < count ? 0 : -2));
        return;
    }
    case Qt::Key_PageDown: {
        int row = LastWholeVisibleRow();
        if (row == focus) {
            ScrollToRow(GetFirstVisibleRow() + PageRows());
            row = LastWholeVisibleRow();
        }
        moveTo(row);
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (count == 0) return;
        const bool home = event->key() == Qt::Key_Home;
        if (home && focus <= 0) return;
        const int row = home ? NextShownRow(-1, 1) : NextShownRow(count, -1);
        if (row < 0) return;
        if (!shift) SetAnchor(row);
        if (ctrl)
            SelectItems(row, row, false, true, false, true);
        else
            SelectItems(GetAnchor(), row, true, false, false, true);
        SetFocusedRow(row);
        EnsureVisible(GetItemFromRow(row), true);
        viewport()->update();
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = event->key() == Qt::Key_Left;
        if (IsTree() && GetFocusedColumn() < 0 && focus >= 0) {
            report_tree_node *node = GetTreeItem(GetItemFromRow(focus));
            if (node == nullptr) return;
            if (left) {
                if (node->firstChild != nullptr && node->expanded != 0)
                    Expand(node, 0);
                else if (GetParentTreeItem(node) != RCTI_ROOT)
                    moveTo(GetRowFromItem(GetParentTreeItem(node)->item));
                else if (editRow)
                    moveTo(-1);
            } else {
                if (node->firstChild != nullptr && node->expanded == 0)
                    Expand(node, 1);
                else if (node->firstChild != nullptr)
                    moveTo(GetRowFromItem(node->firstChild->item));
            }
            UpdateScrollBars();
            viewport()->update();
            return;
        }
        if ((GetStyle() & RCS_FOCUSSUBITEMS) != 0) {
            int column = GetFocusedColumn();
            const int step = left ? -1 : 1;
            for (int c = column + step; c >= -1 && c < GetActiveColumnCount(); c += step) {
                if (c == -1 || (GetColumn(GetColumnFromPosition(c)).flags & RCCF_NOFOCUS) == 0) {
                    column = c;
                    break;
                }
            }
            SetFocusedColumn(column);
            ScrollColumnIntoView(column);
            viewport()->update();
            return;
        }
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + (left ? -1 : 1) * std::max(1, viewport()->width() / 8));
        return;
    }
    default:
        break;
    }
    // A character after a plain key starts editing the focused cell.
    const QString text = event->text();
    if (!text.isEmpty() && text[0].isPrint() && !ctrl && GetFocusedColumn() >= 0 &&
        (focus == -1 || (GetStyle() & RCS_FOCUSSUBITEMS) != 0)) {
        EditSubItem(focus, GetFocusedColumn(), text[0].unicode());
        if (m_editor) {
            m_editor->setText(text);
        }
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- Editing ----

QRect CReportCtrl::GetSubItemRect(int item, int definition, int part) const {
    if (part < 0 || part > 4) return {};
    const int row = GetRowFromItem(item);
    const int position = definition >= 0 && definition < GetColumnCount() ? GetColumnPosition(definition) : -1;
    if (row == -2 || position < 0) return {};
    const QRect rowRect = GetItemRect(row);
    if (rowRect.isEmpty()) return {};
    int left = -horizontalScrollBar()->value();
    for (int pos = 0; pos < position; ++pos)
        left += Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])].width;
    const int right = left + Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(position)])].width;
    structITEMINFO info;
    info.iItem = item;
    info.iSubItem = definition;
    if (GetItem(info) == 0) return {};
    if (position == 0 && info.iIndent > 0) left += info.iIndent * m_rowHeight;
    const auto span = [&rowRect](int l, int r) { return r > l ? QRect(l, rowRect.top(), r - l, rowRect.height()) : QRect(); };
    if (part == 0) return span(left, right);
    const uint32_t flags = GetColumn(definition).flags;
    const int image = (info.nMask & RCIF_IMAGE) != 0 ? (m_images != nullptr ? m_imageWidth : 0)
                      : (flags & RCCF_IMAGESPACE) != 0 ? m_imageWidth
                                                       : 0;
    const int check = (info.nMask & RCIF_CHECK) != 0 || (flags & RCCF_CHECKSPACE) != 0 ? m_checkWidth : 0;
    int x = left;
    if (part == 1) return image > 0 ? span(x, std::min(right, x + m_margin + image)) : QRect();
    if (image > 0) x += m_margin + image;
    if (part == 2) return check > 0 ? span(x, std::min(right, x + m_margin + check)) : QRect();
    if (check > 0) x += m_margin + check;
    x += m_margin;
    const int end = part == 4 ? rowRect.left() + std::max(GetTotalWidth(), viewport()->width()) : right;
    return span(x, end - m_margin);
}

QRect CReportCtrl::CellTextRect(int row, int position) const {
    return GetSubItemRect(GetItemFromRow(row), GetColumnFromPosition(position), 3);
}

void CReportCtrl::ScrollColumnIntoView(int position) {
    if (position < 0 || position >= GetActiveColumnCount()) return;
    int left = 0;
    for (int pos = 0; pos < position; ++pos)
        left += Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])].width;
    const int right = left + Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(position)])].width;
    QScrollBar *bar = horizontalScrollBar();
    if (right > bar->value() + viewport()->width() || left < bar->value()) bar->setValue(left);
}

int CReportCtrl::EditSubItem(int row, int position, int key) {
    if (!CanEditSubItem(row, position)) return 0;
    EndEdit(true);
    const int item = GetItemFromRow(row);
    const int definition = GetColumnFromPosition(position);
    structITEMINFO info;
    info.iItem = item;
    info.iSubItem = definition;
    info.nMask = RCIF_TEXT;
    if (GetItem(info) == 0 || (info.nState & RCIS_READONLY) != 0) return 0;
    const bool hasText = (info.nMask & RCIF_TEXT) != 0;
    const QRect textRect = CellTextRect(row, position);
    notification n;
    n.code = RCN_BEGINEDIT;
    n.item = item;
    n.subItem = definition;
    n.keys = static_cast<uint32_t>(key);
    n.rect = rpt_rect(textRect);
    if (hasText) n.text = info.text->substr(0, kTextMax - 1);
    n.data = info.lParam;
    m_editItem = item;
    m_editDefinition = definition;
    // A non-zero answer: the parent edits with its own editor, which it returns in the record
    // already placed over the cell and filled; none refuses the edit.
    if (Notify(n) != 0) {
        if (n.editor == nullptr) return 0;
        return StartEditor(n.editor);
    }
    if (!hasText) return 0;
    auto *editor = new CReportEditCtrl(viewport(), item, definition, n.button != 0);
    QFont f = font();
    if ((info.nState & RCIS_BOLD) != 0) f.setBold(true);
    editor->setFont(f);
    editor->Place(textRect.adjusted(0, 2, 0, 0));
    editor->setText(QString::fromStdString(n.text.value_or(info.text.value_or(std::string()))));
    if (key == 1 || key == 13) {
        editor->setCursorPosition(static_cast<int>(editor->text().size()));
    } else if (key == 8) {
        editor->setCursorPosition(static_cast<int>(editor->text().size()));
        editor->backspace();
    } else {
        editor->selectAll();
    }
    return StartEditor(editor);
}

int CReportCtrl::StartEditor(CReportEditCtrl *editor) {
    connect(editor, &CReportEditCtrl::editEnded, this, &CReportCtrl::OnEditEnded, Qt::QueuedConnection);
    connect(editor, &CReportEditCtrl::buttonFocused, this, &CReportCtrl::OnEditButton);
    m_editor = editor;
    editor->show();
    editor->setFocus();
    viewport()->update();
    return 1;
}

void CReportCtrl::OnEditButton(CReportEditCtrl *editor) {
    if (editor != m_editor) return;
    notification n;
    n.code = RCN_EDITBUTTON;
    n.item = m_editItem;
    n.subItem = m_editDefinition;
    n.button = 1;
    n.keys = static_cast<uint32_t>(editor->lastKey());
    n.text = editor->text().left(kTextMax - 1).toStdString();
    n.data = m_editItem >= -1 ? GetItemData(m_editItem) : 0;
    if (Notify(n) == 1 && n.text) editor->setText(QString::fromStdString(n.text->substr(0, kTextMax - 1)));
    // The focus goes back to the editor once the button has taken it.
    QPointer<CReportEditCtrl> guard(editor);
    QMetaObject::invokeMethod(this, [guard] { if (guard) guard->setFocus(); }, Qt::QueuedConnection);
}

void CReportCtrl::OnEditEnded(CReportEditCtrl *editor) {
    if (editor != m_editor) return;
    notification n;
    n.code = RCN_ENDEDIT;
    n.item = m_editItem;
    n.subItem = m_editDefinition;
    n.button = editor->HasButton() ? 1 : 0;
    n.keys = static_cast<uint32_t>(editor->lastKey());
    n.text = editor->text().left(kTextMax - 1).toStdString();
    n.data = GetItemData(m_editItem);
    n.editor = editor;
    // A non-zero answer discards the text, as does Esc.
    const bool discard = Notify(n) != 0 || editor->lastKey() == 27;
    EndEdit(!discard);
}

void CReportCtrl::EndEdit(bool store) {
    if (!m_editor) return;
    CReportEditCtrl *editor = m_editor;
    m_editor.clear();
    if (store && !IsVirtual())
        SetItemText(m_editItem, m_editDefinition, editor->text().left(1023).toStdString());
    const bool hadFocus = editor->hasFocus() || (editor->Button() != nullptr && editor->Button()->hasFocus());
    if (editor->Button() != nullptr) editor->Button()->hide();
    editor->hide();
    editor->deleteLater();
    if (hadFocus || QApplication::focusWidget() == nullptr) setFocus();
    viewport()->update();
}

// ---- Header reactions ----

void CReportCtrl::OnHeaderClicked(int logical) {
    EndEdit(true);
    if (logical < 0 || logical >= GetActiveColumnCount()) return;
    const int definition = Header().items[static_cast<size_t>(logical)].definition;
    notification n;
    n.code = RCN_COLUMNCLICK;
    n.keys = static_cast<uint32_t>(definition);
    if (Notify(n) != 0) return;
    if ((GetStyle() & (RCS_NOSORT | RCS_OWNERDATA)) != 0) return;
    SortByHeaderClick(definition);
    viewport()->update();
}

void CReportCtrl::OnHeaderWidth(int item, int width) {
    if (m_syncing || item < 0 || item >= GetActiveColumnCount()) return;
    EndEdit(true);
    const int definition = Header().items[static_cast<size_t>(item)].definition;
    m_syncing = true;
    SetColumnWidth(definition, width);
    m_syncing = false;
    notification n;
    n.code = RCN_COLUMNCHANGED;
    n.item = -2;
    n.subItem = definition;
    Notify(n);
    UpdateScrollBars();
    viewport()->update();
}

void CReportCtrl::OnHeaderOrder() {
    Header().order = m_header->Order();
    viewport()->update();
}

void CReportCtrl::OnDividerDoubleClick(int item) {
    EndEdit(true);
    if (item < 0 || item >= GetActiveColumnCount()) return;
    const int definition = Header().items[static_cast<size_t>(item)].definition;
    notification n;
    n.code = RCN_DIVIDERDBLCLICK;
    n.keys = static_cast<uint32_t>(definition);
    if (Notify(n) != 0 || IsVirtual() || (GetColumn(definition).flags & RCCF_FIXEDWIDTH) != 0) return;
    if (GetItemCount() == 0) return;
    QFont bold = font();
    bold.setBold(true);
    int widest = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const structITEM *it = GetItemStruct(i);
        const cell &c = it->cells[static_cast<size_t>(definition)];
        int w = m_margin;
        if (c.image >= 0 && m_images != nullptr) w += m_imageWidth + m_margin;
        if (c.check >= 0) w += m_checkWidth + m_margin;
        const QFontMetrics fm((it->state & RCIS_BOLD) != 0 ? bold : font());
        w += m_margin + fm.horizontalAdvance(QString::fromStdString(c.text));
        widest = std::max(widest, w);
    }
    SetColumnWidth(definition, widest);
}

// ---- Printing and export ----

int CReportCtrl::OnBeginPrinting(vqxw::draw_surface &surface) {
    m_print = report_print_begin(*this, surface);
    return m_print->MaxPage();
}

void CReportCtrl::OnPrint(vqxw::draw_surface &surface, int page) {
    if (!m_print) return;
    const CClientConfig *config = GetClientConfig();
    const bool show = config == nullptr || config->m_showSignature != 0;
    const std::string signature =
        report_signature_line(show, static_cast<uint32_t>(sys_time_now()), m_printUser);
    const QWidget *titled = parentWidget() != nullptr ? parentWidget() : this;
    report_print_page(*this, *m_print, surface, page, titled->windowTitle().toStdString(), signature);
}

void CReportCtrl::OnEndPrinting() { m_print.reset(); }

int CReportCtrl::ExportSelected(const std::string &path, bool csv) {
    const int message = report_export_file(path, ExportSelectedLines(csv, report_list_separator()));
    if (message != 0) report_show_error(this, static_cast<unsigned>(message));
    return message;
}

#include "moc_report_ctrl.cpp"
