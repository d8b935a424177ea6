/*
 * Common base for views that show loggers as rows of a list, with a filter box and a display of
 * the selection in a strip below it. It supplies the colours, the strip's controls, the geometry
 * and the cell writing, while the rows themselves are filled during OnUpdate. A changed filter
 * leads to OnUpdate, and FinishRows closes a filling by making sure that a row is selected. The
 * column widths are saved and restored with the view's state.
 */
#include "loggers/view_logger_list.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/view_helpers.h"
#include "ui/draw_surface.h"
#include "ui/message.h"
#include "ui/strings.h"

CViewLoggerList::CViewLoggerList(CDocDevice &document, unsigned dialog_id)
    : CViewDeviceData(document, dialog_id)
{
}

CViewLoggerList::~CViewLoggerList() = default;

// Carriage returns go first, so a CR LF pair becomes one blank and not two: "a\r\nb" gives "a b".
QString CViewLoggerList::OneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void CViewLoggerList::AddListColors()
{
    list_->InsertColor(LOGGER_LIST_RED, qRgb(255, 0, 0));
    list_->InsertColor(LOGGER_LIST_WHITE, qRgb(255, 255, 255));
    list_->InsertColor(LOGGER_LIST_ORANGE, qRgb(255, 165, 0));
    list_->InsertColor(LOGGER_LIST_BLACK, qRgb(0, 0, 0));
    list_->InsertColor(LOGGER_LIST_GREY, qRgb(212, 212, 212));
}

CStaticTextDisplay *CViewLoggerList::NewTextDisplay(const char *name)
{
    auto *d = new CStaticTextDisplay(this);
    d->setObjectName(QString::fromLatin1(name));
    d->SetDefaultColors();
    d->SetBold(false);
    d->show();
    return d;
}

void CViewLoggerList::NewFilterRow(unsigned label_id)
{
    filter_label_ = new QLabel(vqxw::load_string(label_id), this);
    filter_label_->setObjectName(QStringLiteral("id3722"));
    filter_label_->adjustSize();
    filter_label_->show();
    filter_edit_ = new QLineEdit(this);
    filter_edit_->setObjectName(QStringLiteral("id3020"));
    filter_edit_->show();
    connect(filter_edit_, &QLineEdit::textChanged, this, [this] { OnFilterChange(); });
}

// Needs the list and the filter box to exist. The height leaves room for one line more than rows:
// 10 rows of 20 pixels count as 220, plus the margins and the strip.
void CViewLoggerList::SizeForRows(int rows)
{
    const int strip = 2 * kMargin + filter_edit_->sizeHint().height();
    const int height = 2 * kMargin + list_->GetRowHeight() * (rows + 1) + strip;
    resize(std::max(width(), 1080), height);
    if (Frame() != nullptr && !Frame()->isMaximized())
        Frame()->resize(Frame()->width() - Frame()->contentsRect().width() + width(),
                        Frame()->height() - Frame()->contentsRect().height() + height);
}

// The strip is placed from the left and selected_ takes the rest. With a margin of 8 and a label
// 40 wide, the filter box starts at 56 and the next control at 224. A display passed as between is
// 200 wide there and moves selected_ to 432. The widths are held at 0 or more for a very small
// window.
void CViewLoggerList::LayOut(CStaticTextDisplay *between)
{
    if (!layout_ready_)
        return;
    const int m = kMargin;
    const int edit_h = filter_edit_->sizeHint().height();
    const int strip = 2 * m + edit_h;
    list_->setGeometry(m, m, std::max(0, width() - 2 * m), std::max(0, height() - m - strip));
    const int y = height() - m - edit_h;
    const int label_w = filter_label_->sizeHint().width();
    const int edit_w = 160;
    filter_label_->setGeometry(m, y, label_w, edit_h);
    filter_edit_->setGeometry(m + label_w + m, y, edit_w, edit_h);
    int sel_x = m + label_w + m + edit_w + m;
    if (between != nullptr) {
        between->setGeometry(sel_x, y, label_w + edit_w, edit_h);
        sel_x += label_w + edit_w + m;
    }
    selected_->setGeometry(sel_x, y, std::max(0, width() - m - sel_x), edit_h);
}

// Searches from the top and gives -1 if no row carries the serial number.
int CViewLoggerList::RowOf(uint32_t serial) const
{
    for (int i = 0; i < list_->GetItemCount(); ++i)
        if (uint32_t(list_->GetItemData(i)) == serial)
            return i;
    return -1;
}

void CViewLoggerList::SetCell(int item, int column, const QString &text, int fg, int bg)
{
    list_->SetItemText(item, column, text.toStdString());
    list_->SetItemColor(item, column, fg, bg);
}

// If the filling did not meet the selected logger, the first row is selected and
// OnSelectionChanged is called explicitly. An empty list keeps no selection and is only repainted.
void CViewLoggerList::FinishRows(bool selected_met)
{
    if (!selected_met && list_->GetItemCount() > 0) {
        list_->SelectItem(0, false);
        OnSelectionChanged();
    }
    list_->viewport()->update();
}

void CViewLoggerList::OnFilterChange()
{
    // The comparison uses the trimmed upper-case text, so typing a trailing blank or changing the
    // case does not cause a refresh.
    const QString text = filter_edit_->text().toUpper().trimmed();
    if (text != filter_) {
        filter_ = text;
        // The refresh on the next data change builds the list; the user sees it at once.
        OnUpdate();
    }
}

intptr_t CViewLoggerList::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_SAVE_VIEW_STATE:
        CViewDeviceData::on_message(msg, wparam, lparam);
        if (lparam != 0 && list_ != nullptr)
            SaveReportColumnWidths(*list_, *reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    case vqxw::WM_RESTORE_VIEW_STATE:
        if (lparam != 0 && list_ != nullptr)
            RestoreReportColumnWidths(*list_,
                                      *reinterpret_cast<const CProfileView::ProfileWnd *>(lparam));
        return 0;
    default: return CViewDeviceData::on_message(msg, wparam, lparam);
    }
}

#include "moc_view_logger_list.cpp"
