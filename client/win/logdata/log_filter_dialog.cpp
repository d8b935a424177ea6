/*
 * Lets the user tick which values of a report column are shown. The constructor puts a report
 * control in place of the form's placeholder, OnInitDialog turns the caller's map into rows, and
 * clicks and the two buttons change checks in the control alone until OnOK copies them to the map.
 * Rows are display positions and items are insertion numbers, so checks and texts are reached
 * through GetItemFromRow.
 */
#include "logdata/log_filter_dialog.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStyle>

#include "controls/report_ctrl.h"
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"
#include "ui_log_filter_dialog.h"

CDialogLogDataFilter::CDialogLogDataFilter(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataFilter)
{
    form_->setupUi(this);
    ConnectButtons();
    form_->id2685->hide();
    list_ = new CReportCtrl(this, RCS_SINGLESELECT);
    list_->setObjectName(ControlName(IDC_LIST));
    list_->setFrameShape(QFrame::StyledPanel);
    list_->setFrameShadow(QFrame::Sunken);
    // The hidden placeholder hands over its minimum size, from which OnInitDialog later derives
    // the width of the value column.
    list_->setMinimumSize(form_->id2685->minimumSize());
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    // The cast relies on the form's top layout being a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(layout->indexOf(form_->id2685), list_, 1);
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_CLICK && n.item >= 0 && n.subItem >= 0 && (n.hitFlags & RCHT_ONCHECK) != 0)
            ToggleRow(list_->GetRowFromItem(n.item));
        return 0;
    });
    connect(form_->id2765, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(form_->id2766, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

CDialogLogDataFilter::~CDialogLogDataFilter() = default;

void CDialogLogDataFilter::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    list_->DeleteAllItems();
    list_->DeleteAllColumns();
    CReportModel::structSUBITEM shown;
    shown.flags = HDF_CENTER | HDF_STRING;
    shown.width = 80;
    shown.title = vqxw::load_string(vqxw::IDS_LOG_FILTER_SHOW).toStdString();
    list_->DefineColumn(0, shown);
    list_->ActivateColumn(0, 0);
    CReportModel::structSUBITEM values;
    // What remains beside the 80 pixels of the check column and a scroll bar, but at least 80: a
    // minimum width of 300 with a 16 pixel bar gives 204.
    values.width = std::max(list_->minimumWidth() - 80 - style()->pixelMetric(QStyle::PM_ScrollBarExtent), 80);
    values.title = m_title.toStdString();
    list_->DefineColumn(1, values);
    list_->ActivateColumn(1, 1);
    if (m_map == nullptr) return;
    int item = 0;
    for (const auto &[text, flag] : *m_map) {
        const int row = list_->InsertItem(item++, "", -1, flag != 0 ? 1 : 0);
        list_->SetItemText(row, 1, text.toStdString());
    }
    list_->SortItems(1, true);
}

bool CDialogLogDataFilter::RowChecked(int row) const
{
    // A failed query counts as unchecked.
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = list_->GetItemFromRow(row);
    info.iSubItem = 0;
    return list_->GetItem(info) != 0 && info.iCheck > 0;
}

void CDialogLogDataFilter::ToggleRow(int row)
{
    if (row < 0 || row >= list_->GetRowCount()) return;
    list_->SetItemCheck(list_->GetItemFromRow(row), 0, RowChecked(row) ? 0 : 1);
}

void CDialogLogDataFilter::CheckAll(bool on)
{
    for (int row = 0; row < list_->GetRowCount(); ++row) list_->SetItemCheck(list_->GetItemFromRow(row), 0, on ? 1 : 0);
}

void CDialogLogDataFilter::OnOK()
{
    // Sorting has moved the rows away from the map's insertion order, so the text in column 1 is
    // the key that finds the entry again.
    if (m_map != nullptr)
        for (int row = 0; row < list_->GetRowCount(); ++row)
            (*m_map)[QString::fromStdString(list_->GetItemText(list_->GetItemFromRow(row), 1))] =
                RowChecked(row) ? 1 : 0;
    EndDialog(vqxw::IDOK);
}

#include "moc_log_filter_dialog.cpp"
