#include "sitedlg/login_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "ui_login_dialog.h"

CDialogLogin::CDialogLogin(QWidget *parent) : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogin)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogLogin::~CDialogLogin()
{
    ClearPassword();
    form_->id1780->clear();
}

void CDialogLogin::ClearPassword()
{
    m_password.fill(QChar(u'\0'));
    m_password.clear();
}

void CDialogLogin::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1779, m_login);
    dx.text(form_->id1780, m_password);
    dx.check(form_->remember, m_remember);
}

void CDialogLogin::OnInitDialog()
{
    // The user name and password start empty: only a login typed before is shown again.
    form_->id1783->setText(m_server);
    ClearPassword();
    m_remember = false;
    vqxw::dialog::OnInitDialog();
    (m_login.isEmpty() ? form_->id1779 : form_->id1780)->setFocus();
}

void CDialogLogin::OnDestroy()
{
    // The typed password leaves the edit; only the answer keeps it until the caller clears it.
    form_->id1780->clear();
}

#include "moc_login_dialog.cpp"
