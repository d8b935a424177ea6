#include "controls/report_ctrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "ui/mem_dc.h"

namespace {

QColor rpt_qcolor(QRgb rgb) { return QColor::fromRgb(rgb | 0xFF000000u); }

Qt::Alignment rpt_alignment(uint32_t format) {
    switch (format & HDF_JUSTIFYMASK) {
    case HDF_RIGHT: return Qt::AlignRight;
    case HDF_CENTER: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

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
    m_titles = titles;
    for (int i = 0; i < count; ++i) {
        const report_header_item &h = items[static_cast<size_t>(i)];
        m_options.push_back(h.options);
        m_formats.push_back(h.format);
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

int CFlatHeaderCtrl::MeasureItemWidth(int item, bool withArrow) const {
    int width = kSpacing;
    if (withArrow) width += kSpacing + kArrow;
    if (item >= 0 && item < static_cast<int>(m_titles.size()) &&
        (m_formats[static_cast<size_t>(item)] & HDF_STRING) != 0)
        width += kSpacing +
                 fontMetrics().horizontalAdvance(QString::fromStdString(m_titles[static_cast<size_t>(item)]));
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
    const uint32_t format = m_formats[static_cast<size_t>(logicalIndex)];
    if ((format & HDF_JUSTIFYMASK) == HDF_JUSTIFYMASK) return;
    const bool sorted = logicalIndex == m_sortColumn;
    QRect area = rect.adjusted(kSpacing, 0, -kSpacing, 0);
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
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
    // The divider after every item but the last by display order.
    if (visualIndex(logicalIndex) < count() - 1) {
        painter->setPen(shadow);
        painter->drawLine(rect.right() - 1, rect.top() + 2, rect.right() - 1, rect.bottom() - 2);
        painter->setPen(light);
        painter->drawLine(rect.right(), rect.top() + 2, rect.right(), rect.bottom() - 2);
    }
}

void CFlatHeaderCtrl::paintEvent(QPaintEvent *event) {
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), palette().color(QPalette::Button));
    }
    QHeaderView::paintEvent(event);
    QPainter p(viewport());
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
    if (event->button() == Qt::LeftButton) {
        const int handle = HandleAt(x);
        if (handle >= 0) {
            // A fixed-width item's divider swallows the press.
            if ((m_options[static_cast<size_t>(handle)].nStyle & FH_FIXEDWIDTH) != 0) return;
        } else {
            m_pressed = logicalIndexAt(x);
            m_pressPos = event->position().toPoint();
        }
    }
    QHeaderView::mousePressEvent(event);
}

void CFlatHeaderCtrl::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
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
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void CFlatHeaderCtrl::mouseDoubleClickEvent(QMouseEvent *event) {
    const int handle = HandleAt(event->position().toPoint().x());
    if (handle >= 0 && (m_options[static_cast<size_t>(handle)].nStyle & FH_FIXEDWIDTH) != 0) return;
    QHeaderView::mouseDoubleClickEvent(event);
}

bool CFlatHeaderCtrl::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int logical = logicalIndexAt(help->pos());
        if (logical >= 0 && logical < ItemCount() &&
            !m_options[static_cast<size_t>(logical)].strTip.empty())
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(m_options[static_cast<size_t>(logical)].strTip), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QHeaderView::event(event);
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

CReportEditCtrl::CReportEditCtrl(QWidget *parent, int item, int definition)
    : QLineEdit(parent), m_item(item), m_definition(definition) {
    setFrame(true);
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
    End();
}

void CReportEditCtrl::End() {
    if (m_ended) return;
    m_ended = true;
    emit editEnded(this);
}

// ---- CReportTipCtrl ----

CReportTipCtrl::CReportTipCtrl(CReportCtrl *owner)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), m_owner(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_fade.setInterval(20);
    connect(&m_fade, &QTimer::timeout, this, [this] {
        m_alpha = std::min(255, m_alpha + 10);
        setWindowOpacity(m_alpha / 255.0);
        if (m_alpha >= 255) m_fade.stop();
    });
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
    setGeometry(tip);
    m_alpha = 0;
    setWindowOpacity(0.0);
    show();
    m_fade.start();
}

void CReportTipCtrl::Hide() {
    m_fade.stop();
    m_alpha = 255;
    m_last = QRect();
    hide();
}

void CReportTipCtrl::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(rect().adjusted(2, 2, -2, -2), Qt::TextWordWrap, m_text);
}

// ---- CReportCtrl ----

CReportCtrl::CReportCtrl(QWidget *parent, uint32_t style) : QAbstractScrollArea(parent) {
    m_header = new CReportHeaderCtrl(this);
    m_tip = new CReportTipCtrl(this);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(8);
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
    ApplyFont();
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
    ApplyFont();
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

int CReportCtrl::GetMouseScrollLines() const { return QApplication::wheelScrollLines(); }

void CReportCtrl::ApplyFont() {
    const QFontMetrics fm(font());
    m_rowHeight = fm.height() + fm.leading() + 2 + ((GetStyle() & RCS_HGRID) != 0 ? 1 : 0);
    m_checkWidth = m_checkHeight = m_rowHeight - 2;
    m_header->setFont(font());
}

void CReportCtrl::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        ApplyFont();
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
    const int height = viewport()->height();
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
    const int height = viewport()->height();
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
    const int fit = std::max(1, viewport()->height() / std::max(m_rowHeight, 1));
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
    const std::string title = GetColumnTitle(Header().items[static_cast<size_t>(headerIndex)].definition);
    return CFlatHeaderCtrl::kSpacing + (withArrow ? CFlatHeaderCtrl::kSpacing + CFlatHeaderCtrl::kArrow : 0) +
           CFlatHeaderCtrl::kSpacing + QFontMetrics(font()).horizontalAdvance(QString::fromStdString(title));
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
    const int limit = viewport()->height() + (whole ? 0 : m_rowHeight - 1);
    if (used <= limit) return 1;
    // Below the page: the row becomes the last one.
    int top = row;
    int height = m_rowHeight;
    for (int r = row - 1; r >= 0; --r) {
        if ((GetItemState(r) & RCIS_FILTERED) != 0) continue;
        if (height + m_rowHeight > viewport()->height()) break;
        height += m_rowHeight;
        top = r;
    }
    ScrollToRow(top);
    return 1;
}

QRect CReportCtrl::GetItemRect(int row) const {
    int y = 0;
    for (int r = GetFirstVisibleRow(); r < row && r < GetRowCount(); ++r) {
        const structITEM *it = GetItemStruct(GetItemFromRow(r));
        if ((it->state & RCIS_FILTERED) != 0) continue;
        y += m_rowHeight + (m_previews != 0 ? it->previewHeight : 0);
    }
    return QRect(-horizontalScrollBar()->value(), y, std::max(GetTotalWidth(), viewport()->width()),
                 m_rowHeight);
}

int CReportCtrl::HitTest(hit_record &hit) const {
    hit.flags = 0;
    hit.item = -2;
    hit.row = -2;
    hit.subItem = -1;
    hit.position = -1;
    const QRect area = viewport()->rect();
    const QPoint p = hit.point;
    if (!area.contains(p)) {
        if (p.y() < area.top()) hit.flags |= RCHT_ABOVE;
        if (p.y() > area.bottom()) hit.flags |= RCHT_BELOW;
        if (p.x() < area.left()) hit.flags |= RCHT_TOLEFT;
        if (p.x() > area.right()) hit.flags |= RCHT_TORIGHT;
        return -2;
    }
    int y = 0;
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
            const int x = p.x() + horizontalScrollBar()->value();
            int left = 0;
            for (int pos = 0; pos < GetActiveColumnCount(); ++pos) {
                const int definition = GetColumnFromPosition(pos);
                const int width = Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])].width;
                if (x >= left && x < left + width) {
                    hit.row = row;
                    hit.item = GetItemFromRow(row);
                    hit.position = pos;
                    hit.subItem = definition;
                    hit.tree = it->tree;
                    hit.cell = QRect(left - horizontalScrollBar()->value(), y, width, m_rowHeight);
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
                    const int rel = x - cellLeft;
                    hit.flags = rel >= m_margin && rel < width - m_margin ? RCHT_ONTEXT : RCHT_NOWHERE;
                    return hit.item;
                }
                left += width;
            }
            hit.flags = RCHT_NOWHERE;
            return -2;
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
    dc.painter().setFont(font());
    if (m_editor) dc.painter().setClipRegion(QRegion(event->rect()).subtracted(m_editor->geometry()));
    DrawCtrl(dc.painter(), event->rect());
}

void CReportCtrl::DrawCtrl(QPainter &p, const QRect &clip) {
    const uint32_t style = GetStyle();
    const QPen grid(rpt_qcolor(m_colors[CLR_GRID]), 1,
                    m_gridStyle == 0 ? Qt::DotLine : m_gridStyle == 1 ? Qt::DashLine : Qt::SolidLine);
    const int hpos = horizontalScrollBar()->value();
    const int total = GetTotalWidth();
    int y = 0;
    int drawn = 0;
    bool all = true;
    for (int row = GetFirstVisibleRow(); row < GetRowCount(); ++row) {
        if (y > clip.bottom()) {
            all = false;
            break;
        }
        const structITEM *it = GetItemStruct(GetItemFromRow(row));
        if (it == nullptr || (it->state & RCIS_FILTERED) != 0) continue;
        const int bottom = y + m_rowHeight + (m_previews != 0 ? it->previewHeight : 0);
        if (bottom >= clip.top()) {
            const QRect rect(-hpos, y, total, m_rowHeight);
            DrawItem(p, row, rect, (row & 1) != 0);
            if ((style & RCS_HGRID) != 0) {
                p.setPen(grid);
                p.drawLine(-hpos, bottom - 1, -hpos + total - 1, bottom - 1);
            }
            if (m_hasFocus && !m_editor && row == GetFocusedRow() &&
                ((style & RCS_FOCUSSUBITEMS) == 0 || GetFocusedColumn() < 0)) {
                p.setPen(QPen(rpt_qcolor(m_colors[CLR_TEXT]), 1, Qt::DotLine));
                p.drawRect(rect.adjusted(0, 0, -1, -1));
            }
        }
        y = bottom;
        ++drawn;
    }
    if ((style & (RCS_HGRID | RCS_VGRID)) != 0 && GetActiveColumnCount() > 0) {
        const int listBottom = (style & RCS_GRIDEXTEND) != 0 ? viewport()->height() : y;
        p.setPen(grid);
        if ((style & RCS_VGRID) != 0) {
            int x = -hpos;
            for (int pos = 0; pos < GetActiveColumnCount(); ++pos) {
                x += Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])].width;
                p.drawLine(x - 1, 0, x - 1, listBottom);
            }
        }
        if ((style & RCS_HGRID) != 0 && (style & RCS_GRIDEXTEND) != 0 && all)
            for (int gy = y + m_rowHeight; gy <= viewport()->height(); gy += m_rowHeight)
                p.drawLine(-hpos, gy - 1, -hpos + total - 1, gy - 1);
    }
    (void)drawn;
}

void CReportCtrl::DrawItem(QPainter &p, int row, const QRect &rect, bool odd) {
    const int item = GetItemFromRow(row);
    const structITEM *it = GetItemStruct(item);
    if (it == nullptr || (it->state & RCIS_FILTERED) != 0) return;
    const uint32_t style = GetStyle();
    const bool selected = (it->state & RCIS_SELECTED) != 0 && (style & RCS_NOSELDISPLAY) == 0 &&
                          (!IsVirtual() || std::find(SelectedList().begin(), SelectedList().end(), item) !=
                                               SelectedList().end());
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
    p.fillRect(rect, rpt_qcolor(bk));
    QFont f = font();
    if ((it->state & RCIS_BOLD) != 0) f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    int x = rect.left();
    for (int pos = 0; pos < GetActiveColumnCount(); ++pos) {
        const report_header_item &h = Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])];
        QRect cellRect(x, rect.top(), h.width, m_rowHeight);
        x += h.width;
        if (pos == 0 && it->indent > 0) cellRect.setLeft(cellRect.left() + it->indent * m_rowHeight);
        if (h.definition >= static_cast<int>(it->cells.size())) continue;
        const cell &c = it->cells[static_cast<size_t>(h.definition)];
        QRgb text = c.textColor >= 0 ? Color(c.textColor) : m_colors[CLR_TEXT];
        if (selShown) {
            if (!m_hasFocus)
                text = c.textColor < 0 ? m_colors[CLR_SEL_TEXT_NOFOCUS] : text;
            else
                text = SelectedTextColor(text, c.textColor >= 0, m_colors[CLR_SEL_BK],
                                         m_colors[CLR_SEL_TEXT], (style & RCS_KEEPITEMCOLOR) != 0);
        }
        const bool focusedCell = row == GetFocusedRow() && pos == GetFocusedColumn() &&
                                 (row == -1 || (style & RCS_FOCUSSUBITEMS) != 0);
        if (focusedCell && pos > 0) {
            p.fillRect(cellRect, rpt_qcolor(plainBk));
            text = c.textColor >= 0 ? Color(c.textColor) : m_colors[CLR_TEXT];
        }
        if (c.bkColor >= 0 && !(pos == 0 && selShown)) p.fillRect(cellRect, rpt_qcolor(Color(c.bkColor)));
        if (pos == 0 && (it->state & (RCIS_COLLAPSED | RCIS_EXPANDED)) != 0) {
            // The tree button in the square left of the text.
            const QRect square(cellRect.left() - m_rowHeight, cellRect.top(), m_rowHeight, m_rowHeight);
            const QRect box(square.center().x() - 4, square.center().y() - 4, 8, 8);
            p.fillRect(box, rpt_qcolor(m_colors[CLR_BK]));
            p.setPen(rpt_qcolor(m_colors[CLR_TREE_FRAME]));
            p.drawRect(box);
            p.setPen(rpt_qcolor(m_colors[CLR_TEXT]));
            p.drawLine(box.center().x() - 2, box.center().y(), box.center().x() + 2, box.center().y());
            if ((it->state & RCIS_COLLAPSED) != 0)
                p.drawLine(box.center().x(), box.center().y() - 2, box.center().x(), box.center().y() + 2);
        }
        QRect inner = cellRect.adjusted(m_margin, 0, -m_margin, 0);
        if (c.check >= 0 && inner.width() > m_checkWidth) {
            const QRect box(inner.left(), inner.top() + (m_rowHeight - m_checkHeight) / 2, m_checkWidth,
                            m_checkHeight);
            p.setPen(rpt_qcolor(m_colors[CLR_TEXT]));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            if (c.check == 1 || c.check == 3 || c.check == 5 || c.check == 7) {
                p.drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
                p.drawLine(box.center().x(), box.bottom() - 2, box.right() - 2, box.top() + 2);
            }
            inner.setLeft(inner.left() + m_checkWidth + m_margin);
        }
        if (c.hasText && inner.width() >= 1 && (h.format & HDF_JUSTIFYMASK) != HDF_JUSTIFYMASK) {
            p.setPen(rpt_qcolor(text));
            const QString s = fm.elidedText(QString::fromStdString(c.text), Qt::ElideRight, inner.width());
            p.drawText(inner, static_cast<int>(rpt_alignment(h.format) | Qt::AlignVCenter) | Qt::TextSingleLine, s);
        }
        if (focusedCell && m_hasFocus && !m_editor) {
            p.setPen(QPen(rpt_qcolor(m_colors[CLR_TEXT]), 1, Qt::DotLine));
            p.drawRect(cellRect.adjusted(0, 0, -1, -1));
        }
    }
    p.setFont(font());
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
            const QRect cell = hit.cell.adjusted(m_margin, 0, -m_margin, 0);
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

int CReportCtrl::EditSubItem(int row, int position, int key) {
    if (!CanEditSubItem(row, position)) return 0;
    EndEdit(true);
    const int item = GetItemFromRow(row);
    const int definition = GetColumnFromPosition(position);
    const std::string text = GetItemText(item, definition);
    notification n;
    n.code = RCN_BEGINEDIT;
    n.item = item;
    n.subItem = definition;
    n.keys = static_cast<uint32_t>(key);
    if (Notify(n) != 0) return 0;
    structITEMINFO info;
    info.iItem = item;
    info.iSubItem = definition;
    info.nMask = RCIF_TEXT;
    GetItem(info);
    if ((info.nMask & RCIF_TEXT) == 0) return 0;
    // The cell's text rectangle.
    int x = -horizontalScrollBar()->value();
    for (int pos = 0; pos < position; ++pos)
        x += Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(pos)])].width;
    const int width = Header().items[static_cast<size_t>(Header().order[static_cast<size_t>(position)])].width;
    const QRect rowRect = GetItemRect(row);
    auto *editor = new CReportEditCtrl(viewport(), item, definition);
    QFont f = font();
    if ((GetItemState(row) & RCIS_BOLD) != 0) f.setBold(true);
    editor->setFont(f);
    editor->setGeometry(x + m_margin, rowRect.top(), width - 2 * m_margin, m_rowHeight);
    editor->setText(QString::fromStdString(text));
    if (key == 1 || key == 13) {
        editor->setCursorPosition(static_cast<int>(editor->text().size()));
    } else if (key == 8) {
        editor->setCursorPosition(static_cast<int>(editor->text().size()));
        editor->backspace();
    } else {
        editor->selectAll();
    }
    connect(editor, &CReportEditCtrl::editEnded, this, &CReportCtrl::OnEditEnded, Qt::QueuedConnection);
    m_editor = editor;
    editor->show();
    editor->setFocus();
    viewport()->update();
    return 1;
}

void CReportCtrl::OnEditEnded(CReportEditCtrl *editor) {
    if (editor != m_editor) return;
    notification n;
    n.code = RCN_ENDEDIT;
    n.item = editor->item();
    n.subItem = editor->definition();
    n.keys = static_cast<uint32_t>(editor->lastKey());
    const bool discard = Notify(n) != 0 || editor->lastKey() == 27;
    EndEdit(!discard);
}

void CReportCtrl::EndEdit(bool store) {
    if (!m_editor) return;
    CReportEditCtrl *editor = m_editor;
    m_editor.clear();
    if (store && !IsVirtual())
        SetItemText(editor->item(), editor->definition(), editor->text().left(1023).toStdString());
    const bool hadFocus = editor->hasFocus();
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
        if (c.check >= 0) w += m_checkWidth + m_margin;
        const QFontMetrics fm((it->state & RCIS_BOLD) != 0 ? bold : font());
        w += m_margin + fm.horizontalAdvance(QString::fromStdString(c.text));
        widest = std::max(widest, w);
    }
    SetColumnWidth(definition, widest);
}
