/*
 * Fills the logged-in users' dialog when it opens. The form only holds a placeholder frame;
 * OnInitDialog puts a report list in its place, defines the columns and only then sizes the last
 * one, and adds one row per entry. List() therefore returns null until OnInitDialog has run. The
 * entries are read once, so a later change to the caller's vector does not show.
 */
#include "sitedlg/site_users_dialog.h"

#include <QLabel>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>
#include <string>

#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"
#include "ui_site_users_dialog.h"

// m_users is a reference, not a copy: the caller's vector must still exist when OnInitDialog reads
// it, so a temporary does not outlive the call that builds the dialog.
CDialogSiteUserList::CDialogSiteUserList(const std::vector<site_user_entry_t> &users, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteUserList), m_users(users)
{
    form_->setupUi(this);
    ConnectButtons();
}

// Defaulted here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
CDialogSiteUserList::~CDialogSiteUserList() = default;

void CDialogSiteUserList::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    m_list = new CReportCtrl(this, RCS_SINGLESELECT | RCS_SHOWSELALWAYS);
    m_list->setObjectName(ControlName(IDC_FRAME));
    m_list->setMinimumSize(form_->id2685->minimumSize());
    // replaceWidget hands back the old layout item, which the caller owns. Deleting it leaves the
    // frame widget itself alive, which is why the frame is hidden next.
    delete layout()->replaceWidget(form_->id2685, m_list);
    form_->id2685->hide();
    m_list->SetItemHeight(m_list->fontMetrics().height() + 2);
    m_list->SetProperty(3, reinterpret_cast<intptr_t>(""));
    const unsigned titles[] = {vqxw::IDS_SITEUSERS_USER, vqxw::IDS_SITEUSERS_LOGIN_TIME,
                               vqxw::IDS_SITEUSERS_FROM};
    for (int c = 0; c < 3; c++) {
        CReportModel::structSUBITEM column;
        column.title = vqxw::load_string(titles[c]).toStdString();
        column.width = -1;
        column.flags = HDF_LEFT | HDF_STRING;
        m_list->DefineColumn(c, column);
        m_list->ActivateColumn(c, c);
    }
    // "Skąd" takes the rest of the width less the scroll bar.
    const int rest = m_list->viewport()->width() - m_list->GetColumnWidth(0) - m_list->GetColumnWidth(1) -
                     m_list->verticalScrollBar()->sizeHint().width();
    // With wide first columns the rest can be negative: 300 - 180 - 130 - 17 gives -27, and the
    // column then takes the user column's 180.
    m_list->SetColumnWidth(2, std::max(rest, m_list->GetColumnWidth(0)));
    for (const site_user_entry_t &u : m_users) {
        const int item = m_list->AddItem(u.user.toStdString().c_str());
        std::string when;
        FormatDateTime(when, static_cast<uint32_t>(u.login_time));
        m_list->SetItemText(item, 1, when);
        m_list->SetItemText(item, 2, u.from.toStdString());
    }
}

#include "moc_site_users_dialog.cpp"
