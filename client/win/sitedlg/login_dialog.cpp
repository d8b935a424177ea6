#include "sitedlg/login_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/ddx.h"
#include "ui/message_box.h"

namespace {

// Bold for the heading of the server text and the group's title; the group's own fields and
// labels stay plain.
void login_bold(QWidget *w, bool bold = true)
{
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

} // namespace

CDialogLogin::CDialogLogin(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Logowanie"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *server_title = new QLabel(QStringLiteral("Serwer:"), this); // 1830
    login_bold(server_title);
    layout->addWidget(server_title);
    server_label_ = new QLabel(this);
    server_label_->setObjectName(QStringLiteral("server"));
    server_label_->setTextFormat(Qt::PlainText);
    layout->addWidget(server_label_);

    auto *group = new QGroupBox(QStringLiteral("Dane użytkownika"), this); // 1831
    login_bold(group);
    auto *form = new QFormLayout(group);
    login_edit_ = new QLineEdit(group);
    login_edit_->setObjectName(QStringLiteral("login"));
    password_edit_ = new QLineEdit(group);
    password_edit_->setObjectName(QStringLiteral("password"));
    password_edit_->setEchoMode(QLineEdit::Password);
    auto *name_label = new QLabel(QStringLiteral("Nazwa:"), group);
    auto *password_label = new QLabel(QStringLiteral("Hasło:"), group);
    remember_box_ = new QCheckBox(QStringLiteral("Zapamiętaj hasło"), group);
    remember_box_->setObjectName(QStringLiteral("remember"));
    for (QWidget *w : std::initializer_list<QWidget *>{login_edit_, password_edit_, name_label,
                                                      password_label, remember_box_})
        login_bold(w, false);
    form->addRow(name_label, login_edit_);
    form->addRow(password_label, password_edit_);
    form->addRow(QString(), remember_box_);
    layout->addWidget(group);

    auto *warning = new QLabel(
        QStringLiteral("UWAGA! Podanie 3 razy z rzędu nieprawidłowego hasła może zablokować konto "
                       "(nie dotyczy administratora)"),
        this); // 1876
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogLogin::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogLogin::reject);
    layout->addWidget(buttons);
}

CDialogLogin::~CDialogLogin()
{
    ClearPassword();
    password_edit_->clear();
}

void CDialogLogin::ClearPassword()
{
    m_password.fill(QChar(u'\0'));
    m_password.clear();
}

bool CDialogLogin::DoDataExchange(bool saving)
{
    vqxw::data_exchange dx(this, saving);
    dx.text(login_edit_, m_login);
    dx.text(password_edit_, m_password);
    dx.check(remember_box_, m_remember);
    return !dx.failed();
}

int CDialogLogin::DoModal()
{
    server_label_->setText(m_server);
    ClearPassword();
    m_remember = false;
    DoDataExchange(false);
    (m_login.isEmpty() ? login_edit_ : password_edit_)->setFocus();
    const int result = exec() == QDialog::Accepted ? vqxw::IDOK : vqxw::IDCANCEL;
    // The typed password leaves the edit; only the answer keeps it until the caller clears it.
    password_edit_->clear();
    return result;
}

void CDialogLogin::accept()
{
    if (DoDataExchange(true))
        QDialog::accept();
}
