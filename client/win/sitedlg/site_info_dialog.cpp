#include "sitedlg/site_info_dialog.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include "controls/format.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"
#include "ui_site_info_dialog.h"

CDialogSiteInfo::CDialogSiteInfo(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteInfo)
{
    form_->setupUi(this);
    ConnectButtons();
    timer_.setInterval(kTimerPeriod);
    connect(&timer_, &QTimer::timeout, this, &CDialogSiteInfo::Refresh);
    connect(form_->id3870, &QPushButton::clicked, this, &CDialogSiteInfo::OnShowCertificate);
}

CDialogSiteInfo::~CDialogSiteInfo() = default;

QString CDialogSiteInfo::CounterText(uint32_t n, QChar separator)
{
    const uint64_t bytes = n;
    if (bytes > (1u << 20)) {
        uint64_t whole = bytes >> 20;
        uint64_t hundredths = ((bytes & 0xFFFFFu) * 100 + (1u << 19)) >> 20;
        if (hundredths == 100) {
            ++whole;
            hundredths = 0;
        }
        return QStringLiteral("%1%2%3 MB (%4 B)")
            .arg(whole)
            .arg(separator)
            .arg(hundredths, 2, 10, QChar(u'0'))
            .arg(bytes);
    }
    if (bytes <= 1024)
        return QStringLiteral("%1 B").arg(bytes);
    uint64_t whole = bytes >> 10;
    uint64_t tenths = ((bytes & 0x3FFu) * 10 + 512) >> 10;
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    return QStringLiteral("%1%2%3 kB (%4 B)").arg(whole).arg(separator).arg(tenths).arg(bytes);
}

QString CDialogSiteInfo::ConnectionText(uint32_t seconds)
{
    return vqxw::format_string(vqxw::IDS_SITEINFO_CONNECTED,
                               static_cast<unsigned long>(seconds / 86400),
                               static_cast<unsigned long>(seconds % 86400 / 3600),
                               static_cast<unsigned long>(seconds % 3600 / 60),
                               static_cast<unsigned long>(seconds % 60));
}

void CDialogSiteInfo::Refresh()
{
    if (m_connection_time == -1) {
        connection_ = m_not_connected;
        sent_.clear();
        received_.clear();
    } else {
        const int64_t now = m_now ? m_now() : QDateTime::currentSecsSinceEpoch();
        // A clock set back shows a connection of no time rather than a wrapped one.
        const int64_t lasted = now > m_connection_time ? now - m_connection_time : 0;
        connection_ = ConnectionText(static_cast<uint32_t>(lasted));
        if (m_in_process) {
            sent_ = received_ = QStringLiteral("-");
        } else {
            const QChar separator =
                m_separator.isNull() ? QChar(QLatin1Char(FormatDecimalSeparator())) : m_separator;
            sent_ = m_sent ? CounterText(m_sent->load(std::memory_order_relaxed), separator)
                           : QString();
            received_ = m_received
                            ? CounterText(m_received->load(std::memory_order_relaxed), separator)
                            : QString();
        }
    }
    UpdateData(false);
}

void CDialogSiteInfo::DoDataExchange(vqxw::data_exchange &dx)
{
    if (dx.saving())
        return; // nothing here is typed by the user
    form_->id1780->setText(m_address);
    form_->id1782->setText(m_name);
    form_->id1786->setText(m_user);
    form_->id1787->setText(m_rights);
    form_->id1781->setText(connection_);
    form_->id1784->setText(sent_);
    form_->id1785->setText(received_);
    form_->id2074->setText(m_server);
    form_->id1788->setText(m_system);
    form_->id1789->setText(m_computer);
    form_->id1790->setText(m_certificate);
}

void CDialogSiteInfo::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id3870->setEnabled(m_has_certificate);
    Refresh();
    timer_.start();
}

void CDialogSiteInfo::OnDestroy()
{
    timer_.stop();
}

void CDialogSiteInfo::OnShowCertificate()
{
    if (!m_has_certificate)
        return;
    CDialogSiteCert dialog(this);
    dialog.m_mode = CDialogSiteCert::kView;
    dialog.m_cert = m_cert;
    dialog.DoModal();
}

#include "moc_site_info_dialog.cpp"
