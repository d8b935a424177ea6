#include "sitedlg/site_cert_dialog.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"
#include "ui_site_cert_dialog.h"

CDialogSiteCert::CDialogSiteCert(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteCert)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogSiteCert::~CDialogSiteCert() = default;

void CDialogSiteCert::DoDataExchange(vqxw::data_exchange &dx)
{
    if (dx.saving())
        return; // the dialog only shows
    form_->id2407->setText(m_cert.status);
    form_->id2408->setText(m_cert.sha1);
    form_->sha256->setText(m_cert.sha256);
    form_->id1806->setText(m_cert.issuer);
    form_->id2052->setText(m_cert.subject);
    form_->id3869->setPlainText(m_cert.content);
}

void CDialogSiteCert::OnInitDialog()
{
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPixelSize(24);
    form_->id3869->setFont(fixed);
    if (m_mode == kQuestion) {
        form_->id1->setText(vqxw::load_string(vqxw::IDS_SITECERT_ACCEPT));
        form_->id2->setText(vqxw::load_string(vqxw::IDS_SITECERT_REJECT));
        form_->id2->setVisible(true);
    } else {
        form_->id1->setText(QStringLiteral("OK"));
        form_->id2->setVisible(false);
    }
    vqxw::dialog::OnInitDialog();
}

#include "moc_site_cert_dialog.cpp"
