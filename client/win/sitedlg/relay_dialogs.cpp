#include "sitedlg/relay_dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>

#include <cstring>

#include "controls/report_ctrl.h"
#include "sitedlg/relay_list.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"
#include "ui_proxy_add_dialog.h"
#include "ui_proxy_site_list_dialog.h"
#include "ui_site_archive_copy_dialog.h"

namespace {

// A list in the place of a form's frame (the frame hidden): sunken edge, the row height of its
// font plus 2 and nothing written over an empty list.
CReportCtrl *relay_list_in_frame(QWidget *owner, QLabel *frame, unsigned id)
{
    auto *list = new CReportCtrl(owner, RCS_SINGLESELECT | RCS_SHOWSELALWAYS);
    list->setObjectName(vqxw::dialog::ControlName(id));
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    list->setMinimumSize(frame->minimumSize());
    delete owner->layout()->replaceWidget(frame, list);
    frame->hide();
    list->SetItemHeight(list->fontMetrics().height() + 2);
    list->SetProperty(3, reinterpret_cast<intptr_t>(""));
    return list;
}

void relay_define_column(CReportCtrl &list, int definition, unsigned title, int width, uint32_t align)
{
    CReportModel::structSUBITEM column;
    column.title = vqxw::load_string(title).toStdString();
    column.width = width;
    column.flags = align | HDF_STRING;
    list.DefineColumn(definition, column);
    list.ActivateColumn(definition, definition);
}

} // namespace

// ---- the relay address ----

CDialogProxyAdd::CDialogProxyAdd(QWidget *parent) : vqxw::dialog(IDD, parent), form_(new Ui::CDialogProxyAdd)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogProxyAdd::~CDialogProxyAdd() = default;

void CDialogProxyAdd::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2167, m_address);
}

// ---- the servers at a relay ----

CDialogProxySiteList::CDialogProxySiteList(std::string text, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogProxySiteList), m_text(std::move(text))
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogProxySiteList::~CDialogProxySiteList() = default;

void CDialogProxySiteList::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    m_list = relay_list_in_frame(this, form_->id2685, IDC_FRAME);
    const unsigned titles[] = {vqxw::IDS_RELAY_LIST_SERVER, vqxw::IDS_RELAY_LIST_ADDRESS, vqxw::IDS_RELAY_LIST_VERSION,
                               vqxw::IDS_RELAY_LIST_SYSTEM, vqxw::IDS_RELAY_LIST_COMPUTER};
    const int widths[] = {100, 150, 150, 300, 250};
    for (int c = 0; c < 5; c++)
        relay_define_column(*m_list, c, titles[c], widths[c], HDF_LEFT);
    for (const relay_list_row_t &row : RelayListRows(m_text)) {
        const int item = m_list->AddItem(row[0].c_str());
        for (int c = 1; c < 5; c++)
            m_list->SetItemText(item, c, row[static_cast<size_t>(c)]);
    }
}

// ---- the archive files ----

CDialogSiteArchiveCopy::CDialogSiteArchiveCopy(std::vector<vqxc_archive_file_t> &files, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteArchiveCopy), m_files(files)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogSiteArchiveCopy::~CDialogSiteArchiveCopy() = default;

void CDialogSiteArchiveCopy::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    m_list = relay_list_in_frame(this, form_->id2685, IDC_LIST);
    relay_define_column(*m_list, 0, vqxw::IDS_ARCHIVE_COPY_NAME, -1, HDF_LEFT);
    relay_define_column(*m_list, 1, vqxw::IDS_ARCHIVE_COPY_SIZE, -1, HDF_CENTER);
    relay_define_column(*m_list, 2, vqxw::IDS_ARCHIVE_COPY_COPY, -1, HDF_CENTER);
    // The name takes what the other two columns and the scroll bar leave.
    const int name_width = m_list->viewport()->width() - m_list->GetColumnWidth(1) - m_list->GetColumnWidth(2) -
                           m_list->verticalScrollBar()->sizeHint().width();
    m_list->SetColumnWidth(0, std::max(name_width, m_list->GetColumnWidth(1)));
    m_list->setUpdatesEnabled(false);
    for (const vqxc_archive_file_t &file : m_files) {
        const std::string file_name(file.name, strnlen(file.name, sizeof file.name));
        const int item = m_list->AddItem(file_name.c_str());
        m_list->SetItemText(item, 1, ArchiveFileSizeText(file.size));
        m_list->SetItemCheck(item, kCopyColumn, 0);
    }
    m_list->setUpdatesEnabled(true);
    // A click on a box turns it over.
    m_list->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_CLICK && n.item >= 0 && n.subItem == kCopyColumn && (n.hitFlags & RCHT_ONCHECK) != 0)
            m_list->SetItemCheck(n.item, kCopyColumn, Ticked(n.item) ? 0 : 1);
        return 0;
    });
}

bool CDialogSiteArchiveCopy::Ticked(int item) const
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = kCopyColumn;
    return m_list->GetItem(info) != 0 && info.iCheck > 0;
}

void CDialogSiteArchiveCopy::OnOK()
{
    const int rows = m_list != nullptr ? std::min<int>(m_list->GetItemCount(), static_cast<int>(m_files.size())) : 0;
    for (int item = 0; item < rows; item++)
        if (!Ticked(item)) m_files[static_cast<size_t>(item)].size = 0;
    EndDialog(vqxw::IDOK);
}

#include "moc_relay_dialogs.cpp"
