#include "sitedlg/site_disconnect_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"
#include "ui_site_disconnect_dialog.h"

CDialogSiteDisconnect::CDialogSiteDisconnect(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteDisconnect)
{
    form_->setupUi(this);
    ConnectButtons();
    timer_.setInterval(kTimerPeriod);
    connect(&timer_, &QTimer::timeout, this, &CDialogSiteDisconnect::Refresh);
    connect(form_->id2696, &QPushButton::clicked, this, &CDialogSiteDisconnect::OnAbort);
}

CDialogSiteDisconnect::~CDialogSiteDisconnect() = default;

QString CDialogSiteDisconnect::NoticeText(const site_disconnect_snapshot_t &notice,
                                          const QString &name, bool *abort)
{
    const QByteArray shown = name.toUtf8();
    *abort = false;
    if (!notice.connected)
        return vqxw::format_string(vqxw::IDS_SITEDISC_DONE, shown.constData());
    if (notice.state == 1) {
        *abort = true;
        return vqxw::format_string(notice.others ? vqxw::IDS_SITEDISC_OTHERS_IN
                                                 : vqxw::IDS_SITEDISC_SELF_IN,
                                   notice.seconds, shown.constData());
    }
    if (notice.state == 2)
        return vqxw::format_string(vqxw::IDS_SITEDISC_ABORTED, shown.constData(),
                                   notice.releaser.toUtf8().constData());
    return vqxw::format_string(vqxw::IDS_SITEDISC_DONE, shown.constData());
}

void CDialogSiteDisconnect::Refresh()
{
    const site_disconnect_snapshot_t notice = m_snapshot ? m_snapshot() : site_disconnect_snapshot_t{};
    text_ = NoticeText(notice, m_name, &abort_);
    holder_ = notice.holder;
    UpdateData(false);
}

void CDialogSiteDisconnect::DoDataExchange(vqxw::data_exchange &dx)
{
    if (dx.saving())
        return; // nothing here is typed by the user
    form_->id1876->setText(text_);
    form_->id2763->setText(holder_);
    form_->id2696->setEnabled(abort_);
}

void CDialogSiteDisconnect::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    Refresh();
    timer_.start();
}

void CDialogSiteDisconnect::OnDestroy()
{
    timer_.stop();
}

void CDialogSiteDisconnect::OnAbort()
{
    if (m_abort)
        m_abort();
    Refresh();
}

#include "moc_site_disconnect_dialog.cpp"
