#include "srvcfg/site_server_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controls/config_tree.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_site_server_page.h"

namespace {

// A key of "proxy" that names a relay: a decimal number (nonzero, or written with a leading 0).
bool server_page_relay_key(const char *key)
{
    if (key == nullptr || key[0] < '0' || key[0] > '9')
        return false;
    return key[0] == '0' || ConfigTextToInt(key) != 0;
}

// A port text 1..65535; 0 when it is not one.
unsigned server_page_port(const QString &text)
{
    bool ok = false;
    const unsigned port = text.trimmed().toUInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

std::vector<std::string> server_page_relay_keys(cfg_node_t *tree)
{
    std::vector<std::string> keys;
    cfg_iter_t it;
    if (cfg_values_begin(tree, server_cfg::kProxyEnable.section, &it))
        while (cfg_iter_next(&it) != nullptr)
            if (server_page_relay_key(cfg_iter_key(&it)))
                keys.emplace_back(cfg_iter_key(&it));
    return keys;
}

} // namespace

CDialogConfigSiteServer::CDialogConfigSiteServer(CConfigTree *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteServer), config_(config),
      site_(site)
{
    form_->setupUi(this);
    const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    form_->id4283->setValidator(digits);
    form_->id4295->setValidator(digits);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             form_->id4281, form_->id4282, form_->id4287, form_->id4291, form_->id4292, form_->id4293})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnabling(); });
    connect(form_->id4298, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id4299, &QPushButton::clicked, this, [this] { OnRemove(); });
}

CDialogConfigSiteServer::~CDialogConfigSiteServer()
{
    form_->id4289->clear();
}

void CDialogConfigSiteServer::OnInitDialog()
{
    SrvCfgSetBold(form_->id4280);
    SrvCfgSetBold(form_->id4286);
    cfg_node_t *tree = config_->Tree();
    // The first endpoint of "server" that the page knows.
    cfg_iter_t it;
    if (cfg_values_begin(tree, server_cfg::kServerSection, &it)) {
        const size_t prefix = strlen(server_cfg::kServerTcpPortPrefix);
        while (cfg_iter_next(&it) != nullptr) {
            const char *key = cfg_iter_key(&it);
            if (strcmp(key, server_cfg::kServerTcpKey) == 0) {
                form_->id4281->setChecked(true);
                break;
            }
            if (strncmp(key, server_cfg::kServerTcpPortPrefix, prefix) == 0) {
                form_->id4281->setChecked(true);
                form_->id4282->setChecked(true);
                form_->id4283->setText(QString::fromUtf8(key + prefix));
                break;
            }
        }
    }
    form_->id4285->setChecked(config_->Get(server_cfg::kSslEnable) != 0);
    form_->id4287->setChecked(config_->Get(server_cfg::kProxyEnable) != 0);
    form_->id4289->setText(QString::fromUtf8(config_->Get(server_cfg::kProxyPassword)));
    const bool direct = config_->Get(server_cfg::kProxyDirect) != 0;
    SrvCfgSetRadio({form_->id4291, form_->id4292}, direct ? 0 : 1);
    const char *gateway = cfg_get_value_at(tree, server_cfg::kProxyPort.section, server_cfg::kProxyPort.key);
    form_->id4293->setChecked(gateway != nullptr);
    if (gateway != nullptr)
        form_->id4295->setText(QString::fromUtf8(gateway));
    for (const std::string &key : server_page_relay_keys(tree))
        form_->id4297->addItem(QString::fromUtf8(
            cfg_get_value_at(tree, server_cfg::kProxyEnable.section, key.c_str())));
    const std::string path = SrvCfgSitePath(site_);
    local_ = path.empty() || path.rfind("local_internal:", 0) == 0 || path.rfind("local:", 0) == 0;
    via_proxy_ = SrvCfgSiteViaProxy(site_);
    if (!local_)
        form_->id4300->setText(vqxw::load_string(vqxw::IDS_SRVCFG_SERVER_REMOTE));
    if (via_proxy_)
        form_->id4286->setTitle(vqxw::load_string(vqxw::IDS_SRVCFG_PROXY_LOCKED));
    form_->id4298->setToolTip(QString());
    UpdateEnabling();
}

void CDialogConfigSiteServer::UpdateEnabling()
{
    const bool tcp = form_->id4281->isChecked();
    const bool own_port = form_->id4282->isChecked();
    const bool announce = form_->id4287->isChecked();
    const bool private_address = form_->id4292->isChecked();
    const bool gateway = form_->id4293->isChecked();
    if (local_) {
        SrvCfgEnable({form_->id4281}, true);
        SrvCfgEnable({form_->id4282, form_->id4284}, tcp);
        form_->id4283->setEnabled(tcp && own_port);
        form_->id4284->setVisible(!own_port);
        SrvCfgEnable({form_->id4286, form_->id4287}, tcp);
    } else {
        // The endpoints are set on the server's own machine only.
        SrvCfgEnable({form_->id4281, form_->id4282, form_->id4283}, false);
        form_->id4284->setVisible(false);
        SrvCfgEnable({form_->id4286, form_->id4287}, announce);
    }
    const bool details = announce && form_->id4287->isEnabled() && !via_proxy_;
    SrvCfgEnable({form_->id4288, form_->id4289, form_->id4290, form_->id4291, form_->id4292,
                  form_->id4296, form_->id4297, form_->id4299},
                 details);
    // The relay prompt is another window's: "Dodaj" waits for it.
    form_->id4298->setEnabled(details && srvcfg_proxy_add_dialog.available());
    form_->id4293->setEnabled(details && private_address);
    SrvCfgEnable({form_->id4294, form_->id4295}, details && private_address && gateway);
    if (via_proxy_) {
        // A site reached through a relay cannot change how the server is announced.
        SrvCfgEnable({form_->id4286, form_->id4287}, false);
    }
}

void CDialogConfigSiteServer::OnAdd()
{
    QString address;
    if (!srvcfg_proxy_add_dialog(this, &address))
        return;
    for (int i = 0; i < form_->id4297->count(); ++i)
        if (form_->id4297->item(i)->text() == address)
            return;
    form_->id4297->addItem(address);
}

void CDialogConfigSiteServer::OnRemove()
{
    const int row = form_->id4297->currentRow();
    if (row >= 0 && form_->id4297->currentItem() != nullptr && form_->id4297->currentItem()->isSelected())
        delete form_->id4297->takeItem(row);
}

bool CDialogConfigSiteServer::OnKillActive()
{
    auto refuse = [this](unsigned id, QWidget *field) {
        vqxw::message_box(this, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        field->setFocus();
        return false;
    };
    // Every field is checked before anything is written.
    const bool tcp = form_->id4281->isChecked();
    std::string endpoint;
    if (tcp) {
        if (form_->id4282->isChecked()) {
            const unsigned port = server_page_port(form_->id4283->text());
            if (port == 0)
                return refuse(vqxw::IDS_SRVCFG_PORT_RANGE, form_->id4283);
            endpoint = std::string(server_cfg::kServerTcpPortPrefix) + std::to_string(port);
        } else {
            endpoint = server_cfg::kServerTcpKey;
        }
    }
    const bool private_address = form_->id4292->isChecked();
    const bool gateway = private_address && form_->id4293->isChecked();
    if (gateway) {
        const QString text = form_->id4295->text();
        if (text.isEmpty())
            return refuse(vqxw::IDS_SRVCFG_NO_GATEWAY_PORT, form_->id4295);
        if (server_page_port(text) == 0)
            return refuse(vqxw::IDS_SRVCFG_PORT_RANGE, form_->id4295);
    }
    const std::string password = SrvCfgUtf8(form_->id4289->text());
    const std::string gateway_port = SrvCfgUtf8(form_->id4295->text());
    std::vector<std::string> relays;
    for (int i = 0; i < form_->id4297->count(); ++i)
        relays.push_back(SrvCfgUtf8(form_->id4297->item(i)->text()));
    for (const std::string *value : std::initializer_list<const std::string *>{&endpoint, &password, &gateway_port})
        if (value->size() >= kConfigTextLimit) {
            ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value->c_str());
            return false;
        }
    for (const std::string &relay : relays)
        if (relay.size() >= kConfigTextLimit) {
            ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, relay.c_str());
            return false;
        }

    // The one endpoint of "server"; the page's own keys of "ssl" and "proxy".
    cfg_node_t *tree = config_->Tree();
    cfg_delete_section(tree, server_cfg::kServerSection);
    if (tcp) {
        cfg_add_section(tree, server_cfg::kServerSection);
        config_->SetString(server_cfg::kServerSection, endpoint.c_str(), "", true);
    }
    config_->Set(server_cfg::kSslEnable, form_->id4285->isChecked() ? 1 : 0);
    config_->Set(server_cfg::kProxyEnable, form_->id4287->isChecked() ? 1 : 0);
    config_->Delete(server_cfg::kProxyPassword);
    if (!password.empty())
        config_->Set(server_cfg::kProxyPassword, password.c_str(), true);
    config_->Set(server_cfg::kProxyDirect, private_address ? 0 : 1);
    config_->Delete(server_cfg::kProxyPort);
    if (gateway)
        config_->Set(server_cfg::kProxyPort, gateway_port.c_str(), true);
    for (const std::string &key : server_page_relay_keys(tree))
        cfg_delete_value_at(tree, server_cfg::kProxyEnable.section, key.c_str());
    for (size_t i = 0; i < relays.size(); ++i)
        config_->SetString(server_cfg::kProxyEnable.section, std::to_string(i + 1).c_str(),
                           relays[i].c_str(), true);
    return true;
}

#include "moc_site_server_page.cpp"
