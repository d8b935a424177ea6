/*
 * Fills the about box when it opens and passes clicks on its links to the desktop's handler. The
 * setters only store values; the labels are written once, in OnInitDialog, so SetAddresses and
 * SetVersion must be called before the dialog runs.
 */
#include "shell/about_dialog.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSettings>
#include <QUrl>

#include "controls/settings_file.h"
#include "shell/app.h"
#include "shell/app_commands.h"
#include "shell/shell_string_ids.h"
#include "ui/resources.h"
#include "ui/strings.h"

#include "ui_about_dialog.h"

namespace {

// A link label's text: the address shown, the target behind it; nothing without an address.
void about_set_link(QLabel *label, const QString &shown, const QString &target)
{
    if (shown.isEmpty()) {
        label->clear();
        return;
    }
    // Both parts are escaped because the label reads this as HTML. The two-argument arg()
    // substitutes in one pass, so a "%2" inside the target stays as it is.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(target.toHtmlEscaped(), shown.toHtmlEscaped()));
}

} // namespace

CDialogAbout::CDialogAbout(QWidget *parent) : vqxw::dialog(IDD, parent), form_(new Ui::CDialogAbout)
{
    form_->setupUi(this);
    ConnectButtons();
    // The labels exist only after setupUi, so the links are connected here.
    for (QLabel *link : {form_->id1001, form_->id1002})
        connect(link, &QLabel::linkActivated, this, [this](const QString &target) { OpenLink(target); });
    version_ = FormatVersion();
}

// Defined here because the header only declares the form type, and unique_ptr needs it complete to
// delete it.
CDialogAbout::~CDialogAbout() = default;

void CDialogAbout::SetAddresses(const QString &web, const QString &mail)
{
    web_ = web;
    mail_ = mail;
    // Two empty strings count as set too: the settings file is then not read and no link is shown.
    addresses_set_ = true;
}

void CDialogAbout::SetVersion(const app_version_t &version)
{
    version_ = FormatVersion(&version);
}

QString CDialogAbout::WebTarget() const
{
    return web_.trimmed();
}

QString CDialogAbout::MailTarget() const
{
    const QString mail = mail_.trimmed();
    // A blank address gives an empty target, never a bare "mailto:".
    return mail.isEmpty() ? QString() : QStringLiteral("mailto:") + mail;
}

QPixmap CDialogAbout::Logo()
{
    QPixmap logo = vqxw::load_bitmap(IDB_LOGO);
    if (!logo.isNull())
        return logo;
    // Our own small picture: a blue tile with a white wave of readings.
    logo = QPixmap(64, 64);
    // A new pixmap's content is undefined; the corners outside the rounded tile stay transparent.
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 64);
    sky.setColorAt(0.0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(1.0, QColor(0x6f, 0xa8, 0xdc));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, 64, 64), 10, 10);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 40), QPointF(22, 24));
    p.drawLine(QPointF(22, 24), QPointF(34, 44));
    p.drawLine(QPointF(34, 44), QPointF(54, 18));
    // The painter must let go of the pixmap before it is registered and returned.
    p.end();
    vqxw::register_bitmap(IDB_LOGO, logo);
    return logo;
}

void CDialogAbout::OnInitDialog()
{
    if (!addresses_set_) {
        const QSettings settings(GetApp()->SettingsFilePath(), QSettings::IniFormat);
        web_ = settings_file_text(settings, client_ini::kWebAddress);
        mail_ = settings_file_text(settings, client_ini::kSupportAddress);
    }
    QFont bold = form_->id1124->font();
    bold.setBold(true);
    form_->id1124->setFont(bold);
    form_->id178->setPixmap(Logo());
    form_->id1078->setText(vqxw::format_string(vqxw::IDS_ABOUT_VERSION, version_));
    about_set_link(form_->id1001, WebTarget(), WebTarget());
    about_set_link(form_->id1002, mail_.trimmed(), MailTarget());
    form_->id1125->setText(vqxw::load_string(vqxw::IDS_ABOUT_NOTICE));
    vqxw::dialog::OnInitDialog();
}

void CDialogAbout::OpenLink(const QString &target)
{
    // Without a desktop handler a click does nothing.
    if (!target.isEmpty() && AppDesktop().open_url)
        AppDesktop().open_url(QUrl(target));
}

#include "moc_about_dialog.cpp"
