/*
 * Keeps one report control filling the view and, while there is information text, paints a strip
 * under it. The constructor, each resize and each change of the text run the same layout step, so
 * the control gives up exactly the area that the paint handler fills.
 */
#include "controls/report_view.h"

#include <QPainter>
#include <algorithm>

#include "controls/report_ctrl.h"

CReportView::CReportView(QWidget *parent, uint32_t style) : QWidget(parent) {
    m_report = new CReportCtrl(this, style & 0xFFFFu);
    m_report->setObjectName(QStringLiteral("report%1").arg(kControlId));
    setFocusProxy(m_report);
    LayoutControl();
}

CReportView::~CReportView() = default;

void CReportView::SetInfoText(const QString &text) {
    if (text == m_info) return;
    m_info = text;
    LayoutControl();
    update();
}

void CReportView::LayoutControl() {
    const int strip = m_info.isEmpty() ? 0 : kInfoHeight;
    // A view lower than the strip would give a negative height: 12 pixels with text is 12 - 20 =
    // -8, so the control gets 0.
    m_report->setGeometry(0, 0, width(), std::max(0, height() - strip));
}

void CReportView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    LayoutControl();
}

void CReportView::paintEvent(QPaintEvent *) {
    if (m_info.isEmpty()) return;
    QPainter p(this);
    const QRect strip(0, height() - kInfoHeight, width(), kInfoHeight);
    p.fillRect(strip, palette().color(QPalette::Button));
    p.setPen(QColor(255, 0, 0));
    const QRect text = strip.adjusted(10, 0, 0, 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(m_info, Qt::ElideRight, text.width()));
}

#include "moc_report_view.cpp"
