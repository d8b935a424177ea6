/*
 * Loads four web server settings into the controls, enables the fields that apply, and checks and
 * stores the entries when the page is left. OnKillActive validates both ports before its first
 * write, so a refused entry changes nothing in the configuration. Returning false from it reports
 * that the entries were refused or a write failed.
 */
#include "srvcfg/www_page.h"

#include <QCheckBox>
#include <QLineEdit>

#include "controls/config_tree.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_www_page.h"

int SrvCfgPortNumber(const QString &text)
{
    const QString t = text.trimmed();
    // The length limit keeps toInt far from overflow, and 0 can mean "invalid" because it is no
    // accepted port. " 8080 " gives 8080 and "00080" gives 80, while "70000" and the six-digit
    // "000080" give 0.
    if (!SrvCfgIsDigits(t) || t.size() > 5)
        return 0;
    const int port = t.toInt();
    return port >= 1 && port <= 65535 ? port : 0;
}

CDialogConfigSiteWWW2::CDialogConfigSiteWWW2(CConfigTree *config, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteWWW2), config_(config)
{
    form_->setupUi(this);
    connect(form_->id7791, &QCheckBox::toggled, this, [this] { OnChange(); });
    connect(form_->id7792, &QCheckBox::toggled, this, [this] { OnChange(); });
}

CDialogConfigSiteWWW2::~CDialogConfigSiteWWW2() = default;

void CDialogConfigSiteWWW2::OnInitDialog()
{
    enable_ = config_->Get(server_cfg::kWwwEnable);
    ssl_ = config_->Get(server_cfg::kWwwSsl);
    port_ = config_->Get(server_cfg::kWwwPort);
    port_ssl_ = config_->Get(server_cfg::kWwwPortSsl);
    form_->id7791->setChecked(enable_ != 0);
    form_->id7792->setChecked(ssl_ != 0);
    // A stored port outside 1-65535 is shown as it is, so that leaving the page with the web
    // server on asks for a valid one.
    form_->id7794->setText(port_ != 0 ? QString::number(port_) : QString());
    form_->id7796->setText(port_ssl_ != 0 ? QString::number(port_ssl_) : QString());
    // The toggled signal fires only on a change of state, so a box that already had the loaded
    // value would leave the fields' enabling unset.
    OnChange();
}

void CDialogConfigSiteWWW2::OnChange()
{
    const bool on = form_->id7791->isChecked();
    SrvCfgEnable({form_->id7793, form_->id7794, form_->id7792}, on);
    // The second port needs both boxes checked; switching the server off disables it even while
    // the encryption box stays checked.
    SrvCfgEnable({form_->id7795, form_->id7796}, on && form_->id7792->isChecked());
}

bool CDialogConfigSiteWWW2::OnKillActive()
{
    // Shows the message, then moves the focus to the field to correct; its false result is
    // returned directly as the page's refusal.
    auto refuse = [this](unsigned id, QWidget *field) {
        vqxw::message_box(this, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        field->setFocus();
        return false;
    };
    // With the server off the ports are neither checked nor written, so an unfinished port entry
    // cannot hold the user on the page.
    if (!form_->id7791->isChecked()) {
        if (enable_ != 0)
            return config_->Set(server_cfg::kWwwEnable, 0) == 0;
        return true;
    }
    const int port = SrvCfgPortNumber(form_->id7794->text());
    if (port == 0)
        return refuse(vqxw::IDS_SRVCFG_TCP_PORT_ERROR, form_->id7794);
    const int ssl = form_->id7792->isChecked() ? 1 : 0;
    int port_ssl = 0;
    if (ssl != 0) {
        port_ssl = SrvCfgPortNumber(form_->id7796->text());
        if (port_ssl == 0)
            return refuse(vqxw::IDS_SRVCFG_WWW_SSL_PORT_ERROR, form_->id7796);
        // Two valid but equal ports are refused as well, for example 8080 in both fields.
        if (port_ssl == port)
            return refuse(vqxw::IDS_SRVCFG_WWW_PORTS_EQUAL, form_->id7796);
    }
    // A nonzero result from Set counts as failure and ends the sequence, so the later keys are not
    // tried.
    if (enable_ != 1 && config_->Set(server_cfg::kWwwEnable, 1) != 0)
        return false;
    if (ssl != ssl_ && config_->Set(server_cfg::kWwwSsl, ssl) != 0)
        return false;
    if (port != port_ && config_->Set(server_cfg::kWwwPort, port) != 0)
        return false;
    // With encryption off port_ssl is still 0, so the ssl test keeps that 0 from replacing the
    // stored port.
    if (ssl != 0 && port_ssl != port_ssl_ && config_->Set(server_cfg::kWwwPortSsl, port_ssl) != 0)
        return false;
    return true;
}

#include "moc_www_page.cpp"
