/*
 * Leads the user through setting up a server: picking or entering it, choosing the installation
 * type and server kind, then its devices, users and start-up connection. The pages keep their
 * answers in the wizard (site path, set-up type, server kind), so OnSetActive reads them back into
 * the controls and OnWizardNext stores them and asks GetNextPage, or returns -1 to refuse.
 * Connection entries live in the client configuration's site sections; devices and users live in
 * the wizard's site configuration, edited through the basic sheet. A connection travels from its
 * section through the dialog and back, and its password copy is overwritten afterwards.
 */
#include "shell/config_wizard_setup.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "controls/client_settings.h"
#include "controls/config_tree.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_list.h"
#include "site/site_texts.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_connection_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_config_wizard_setup_connection.h"
#include "ui_config_wizard_setup_devices.h"
#include "ui_config_wizard_setup_general.h"
#include "ui_config_wizard_setup_server.h"
#include "ui_config_wizard_setup_server_summary.h"
#include "ui_config_wizard_setup_site.h"
#include "ui_config_wizard_setup_type.h"
#include "ui_config_wizard_setup_users.h"
#include "ui_config_wizard_setup_viewer.h"

namespace {

// The basic sheet's modes the pages open.
enum : int { cfgset_sheet_all = 0, cfgset_sheet_name = 1, cfgset_sheet_users = 2, cfgset_sheet_devices = 3 };

// A null node, a missing key and an empty value all come back as an empty text. Code that has to
// tell them apart calls cfg_get_value directly.
QString cfgset_value(const cfg_node_t *tree, const cfg_node_t *node, const char *key)
{
    const char *v = node != nullptr ? cfg_get_value(tree, node, key) : nullptr;
    return v != nullptr ? QString::fromUtf8(v) : QString();
}

// Config's setters address a section by its path text and not by its node, so the node's name is
// joined to the common parent: a node named "3" gives the parent section's name followed by "/3".
std::string cfgset_section_path(const cfg_node_t *tree, const cfg_node_t *node)
{
    const char *name = cfg_node_name(tree, node);
    return std::string(client_cfg::kSitePath.section) + "/" + (name != nullptr ? name : "");
}

// Returns the button's id. The callers compare it with IDYES, so any other answer counts as no.
int cfgset_ask(QWidget *parent, unsigned id)
{
    return vqxw::message_box(parent, vqxw::load_string(id), QString(), vqxw::MB_YESNO | vqxw::MB_ICONWARNING);
}

// Sets the radio of a group that is on (none for -1) without the group's exclusivity keeping
// a previous one.
void cfgset_check_one(const std::vector<QRadioButton *> &radios, int on)
{
    // Qt does not let the checked button of an auto-exclusive group be unchecked, so exclusivity
    // goes off before each change. Moving from index 0 to 2 clears 0 and sets 2; with -1 no index
    // matches and every button is cleared. Exclusivity returns only in the second loop, once the
    // whole group has its new state.
    for (size_t i = 0; i < radios.size(); ++i) {
        radios[i]->setAutoExclusive(false);
        radios[i]->setChecked(static_cast<int>(i) == on);
    }
    for (QRadioButton *r : radios)
        r->setAutoExclusive(true);
}

// The position in the list is the value itself, so callers must list the buttons in the order of
// the constants they stand for. -1 means that nothing is chosen.
int cfgset_checked(const std::vector<QRadioButton *> &radios)
{
    for (size_t i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

// Writes the dialog's entries into the section (path, then connect, then with "remember" the
// login and the password), stopping at the first refusal; without "remember" the stored login
// and password are deleted when forget is set, else left. True when every write succeeded.
bool cfgset_write_connection(CClientConfig &config, const std::string &section, const config_wizard_connection_t &con,
                             bool forget)
{
    // Each setter returns 0 on success. The writes are not undone: when a later one is refused,
    // the entries before it stay in the section, and the caller learns of it from false.
    if (config.SetString(section.c_str(), client_cfg::kSitePath.key, con.path.toUtf8().constData(), true) != 0)
        return false;
    if (config.SetInt(section.c_str(), client_cfg::kSiteConnect.key, con.connect) != 0)
        return false;
    if (con.remember) {
        return config.SetString(section.c_str(), client_cfg::kSiteLogin.key, con.login.toUtf8().constData(), true) ==
                   0 &&
               config.SetString(section.c_str(), client_cfg::kSitePassword.key, con.password.c_str(), true) == 0;
    }
    // The results of the deletes are not looked at, so a section that never had a login still
    // returns true.
    if (forget) {
        cfg_delete_value_at(config.Tree(), section.c_str(), client_cfg::kSiteLogin.key);
        cfg_delete_value_at(config.Tree(), section.c_str(), client_cfg::kSitePassword.key);
    }
    return true;
}

// The characters are overwritten before clear(), which by itself may only reset the length and
// leave them in the string's buffer. Only the password is wiped; the path and the login stay
// readable in con.
void cfgset_wipe(config_wizard_connection_t &con)
{
    std::fill(con.password.begin(), con.password.end(), '\0');
    con.password.clear();
}

} // namespace

// Registers the pages only. The path between them is not laid down here: each page's Next asks the
// wizard's GetNextPage with the page's own id.
void ConfigWizardAddSetupPages()
{
    ConfigWizardAddPage<CDialogConfigWizardStepSite>();
    ConfigWizardAddPage<CDialogConfigWizardStepType>();
    ConfigWizardAddPage<CDialogConfigWizardStepServer>();
    ConfigWizardAddPage<CDialogConfigWizardStepServerViewer>();
    ConfigWizardAddPage<CDialogConfigWizardStepServerSummary>();
    ConfigWizardAddPage<CDialogConfigWizardStepServerGeneral>();
    ConfigWizardAddPage<CDialogConfigWizardStepDevices>();
    ConfigWizardAddPage<CDialogConfigWizardStepUsers>();
    ConfigWizardAddPage<CDialogConfigWizardStepServerConnection>();
}

// A null section gives the struct's defaults, so OnRemote can pass the result of a search that
// found nothing and start with a blank dialog.
config_wizard_connection_t ConfigWizardReadConnection(const cfg_node_t *tree, const cfg_node_t *section)
{
    config_wizard_connection_t con;
    if (section == nullptr)
        return con;
    con.path = cfgset_value(tree, section, client_cfg::kSitePath.key);
    con.connect = cfg_get_int(tree, section, client_cfg::kSiteConnect.key, client_cfg::kSiteConnect.def);
    const char *login = cfg_get_value(tree, section, client_cfg::kSiteLogin.key);
    const char *password = cfg_get_value(tree, section, client_cfg::kSitePassword.key);
    // Remember is derived, not stored: it is on only when both the login and the password are
    // there and not empty. A section with a login but no password reads as not remembered, and its
    // login is not handed to the dialog.
    if (login != nullptr && password != nullptr && *login != '\0' && *password != '\0') {
        con.remember = true;
        con.login = QString::fromUtf8(login);
        con.password = password;
    }
    return con;
}

// Compares the stored path byte for byte, so a difference in case or spelling is another server.
// With duplicates the first section in the list's order wins. A null path finds nothing, which
// lets callers pass the wizard's site path before one is set.
cfg_node_t *ConfigWizardFindSiteSection(cfg_node_t *tree, const char *path)
{
    if (path == nullptr)
        return nullptr;
    for (cfg_node_t *node : SiteListSections(tree)) {
        const char *p = cfg_get_value(tree, node, client_cfg::kSitePath.key);
        if (p != nullptr && strcmp(p, path) == 0)
            return node;
    }
    return nullptr;
}

// ---- The pages' base -------------------------------------------------------------------------

bool config_wizard_setup_page::RunConnectionDialog(config_wizard_connection_t &con, bool path_editable)
{
    // Edits con through the dialog and changes it only on OK; after a cancel it holds what the
    // caller put in. path_editable false locks the address for a server whose path must not
    // change.
    CDialogConfigSiteConnection dialog(this);
    dialog.m_path = con.path;
    dialog.m_connect = con.connect;
    dialog.m_remember = con.remember ? 1 : 0;
    // Without remember the dialog starts with an empty login and password, whatever con holds.
    dialog.m_login = con.remember ? con.login : QString();
    dialog.m_password = con.remember ? con.password : std::string();
    dialog.m_addressEditable = path_editable;
    const bool ok = dialog.DoModal() == vqxw::IDOK;
    if (ok) {
        con.path = dialog.m_path;
        con.connect = dialog.m_connect;
        con.remember = dialog.m_remember != 0;
        // Taken over even when remember is off, because cfgset_write_connection looks at that flag
        // and then leaves both out.
        con.login = dialog.m_login;
        con.password = dialog.m_password;
    }
    // Runs after OK and after a cancel. On OK con has its own copy by now, which the caller wipes
    // with cfgset_wipe.
    std::fill(dialog.m_password.begin(), dialog.m_password.end(), '\0');
    return ok;
}

// ---- 600: the server to change ---------------------------------------------------------------

CDialogConfigWizardStepSite::CDialogConfigWizardStepSite(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepSite)
{
    form_->setupUi(this);
}

CDialogConfigWizardStepSite::~CDialogConfigWizardStepSite() = default;

QTreeWidget *CDialogConfigWizardStepSite::List() const { return form_->id1700; }

bool CDialogConfigWizardStepSite::OnCreatePage()
{
    config_wizard_setup_page::OnCreatePage();
    QTreeWidget *list = form_->id1700;
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_SITE_MANAGER_COL_SERVER),
                           vqxw::load_string(vqxw::IDS_SITE_MANAGER_COL_ADDRESS)});
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Two columns of half the list's width each; the grid lines of the report list.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    list->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid palette(mid); "
                                       "border-bottom: 1px solid palette(mid); }"));
    FillList();
    return true;
}

// Rebuilds the list from the site sections, one row each. A section without an alias shows the "no
// name" text, and one without a path still gets a row, with an empty path behind it.
void CDialogConfigWizardStepSite::FillList()
{
    QTreeWidget *list = form_->id1700;
    list->clear();
    cfg_node_t *tree = wizard_.ClientConfig().Tree();
    for (cfg_node_t *node : SiteListSections(tree)) {
        QString alias = cfgset_value(tree, node, client_cfg::kSiteAlias.key);
        if (alias.isEmpty())
            alias = vqxw::load_string(vqxw::IDS_SITE_MANAGER_NO_NAME);
        const char *path = cfg_get_value(tree, node, client_cfg::kSitePath.key);
        auto *row = new QTreeWidgetItem(list, {alias, GetAddressText(path != nullptr ? path : "")});
        // The second column shows what GetAddressText makes of the path, so the path as stored is
        // kept in the row's data. OnWizardNext hands this one to the wizard, where it has to match
        // the section's value exactly.
        row->setData(0, Qt::UserRole, QString::fromUtf8(path != nullptr ? path : ""));
    }
}

int CDialogConfigWizardStepSite::OnWizardNext()
{
    QTreeWidget *list = form_->id1700;
    // An empty list is refused without a message. Otherwise a selected row wins, and a single row
    // is taken even when it is not selected: with one server Next goes on at once, with three and
    // no selection the warning appears.
    if (list->topLevelItemCount() == 0)
        return -1;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    const QTreeWidgetItem *row = nullptr;
    if (!selected.isEmpty()) {
        row = selected.front();
    } else if (list->topLevelItemCount() == 1) {
        row = list->topLevelItem(0);
    } else {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_NO_SERVER_CHOSEN), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return -1;
    }
    wizard_.SetSitePath(row->data(0, Qt::UserRole).toString().toUtf8().constData());
    return wizard_.GetNextPage(IDD);
}

// ---- 485: the installation type ------------------------------------------------------------

CDialogConfigWizardStepType::CDialogConfigWizardStepType(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepType)
{
    form_->setupUi(this);
}

CDialogConfigWizardStepType::~CDialogConfigWizardStepType() = default;

bool CDialogConfigWizardStepType::OnCreatePage()
{
    config_wizard_setup_page::OnCreatePage();
    // The mushroom house leads through its own page: offered only while that page is there.
    form_->id2259->setEnabled(wizard_.FindPage(CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES) != nullptr);
    return true;
}

int CDialogConfigWizardStepType::Choice() const
{
    // The index is the set-up type, so the order of the buttons matters and not their ids: id2260
    // stands before id2259, and choosing id2259 gives 2. OnSetActive must use the same list.
    return cfgset_checked({form_->id2258, form_->id2260, form_->id2259, form_->id2261});
}

void CDialogConfigWizardStepType::OnSetActive()
{
    // A type outside the known range clears the group, and Next is then refused until the user
    // picks one.
    const int type = wizard_.GetSetupType();
    cfgset_check_one({form_->id2258, form_->id2260, form_->id2259, form_->id2261},
                     type >= CONFIG_WIZARD_SETUP_DEVICES && type <= CONFIG_WIZARD_SETUP_DEMO ? type : -1);
}

int CDialogConfigWizardStepType::OnWizardNext()
{
    const int choice = Choice();
    if (choice < 0)
        return -1;
    wizard_.SetSetupType(choice);
    return wizard_.GetNextPage(IDD);
}

// ---- 486: the server kind --------------------------------------------------------------------

CDialogConfigWizardStepServer::CDialogConfigWizardStepServer(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepServer)
{
    form_->setupUi(this);
}

CDialogConfigWizardStepServer::~CDialogConfigWizardStepServer() = default;

// The index is handed to SetServerKind unchanged, so this order has to follow the constants of the
// two local kinds.
int CDialogConfigWizardStepServer::Choice() const { return cfgset_checked({form_->id2259, form_->id2260}); }

void CDialogConfigWizardStepServer::OnSetActive()
{
    // The remote kind has no button here; it and an unset kind leave both off, so a click is
    // needed before Next goes on.
    const int kind = wizard_.GetServerKind();
    cfgset_check_one({form_->id2259, form_->id2260},
                     kind == CONFIG_WIZARD_KIND_SERVICE || kind == CONFIG_WIZARD_KIND_IN_CLIENT ? kind : -1);
}

int CDialogConfigWizardStepServer::OnWizardNext()
{
    const int choice = Choice();
    if (choice < 0)
        return -1;
    wizard_.SetServerKind(choice);
    return wizard_.GetNextPage(IDD);
}

// ---- 492: the remote server ------------------------------------------------------------------

CDialogConfigWizardStepServerViewer::CDialogConfigWizardStepServerViewer(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepServerViewer)
{
    form_->setupUi(this);
    connect(form_->id2269, &QPushButton::clicked, this, &CDialogConfigWizardStepServerViewer::OnRemote);
}

CDialogConfigWizardStepServerViewer::~CDialogConfigWizardStepServerViewer() = default;

void CDialogConfigWizardStepServerViewer::OnRemote()
{
    CClientConfig &config = wizard_.ClientConfig();
    cfg_node_t *tree = config.Tree();
    // Looks up the section of the server entered earlier, so pressing the button again edits that
    // entry. The first time no section is found and the dialog starts blank.
    cfg_node_t *found = ConfigWizardFindSiteSection(tree, wizard_.GetSitePath());
    config_wizard_connection_t con = ConfigWizardReadConnection(tree, found);
    if (!RunConnectionDialog(con, true)) {
        cfgset_wipe(con);
        return;
    }
    const QByteArray path = con.path.toUtf8();
    // A path too long for the file is refused before a section is made for it.
    if (static_cast<size_t>(path.size()) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, path.constData());
        cfgset_wipe(con);
        return;
    }
    // An entry found before is reused even if the user has changed its path, which keeps the
    // server in its section. Only a new server gets a numbered one.
    cfg_node_t *node = found;
    if (node == nullptr) {
        cfg_node_t *parent = cfg_add_node(tree, nullptr, client_cfg::kSitePath.section);
        node = parent != nullptr ? config.AddNumberedSection(parent) : nullptr;
    }
    // The wizard learns the path only after every write succeeded. On this page forget is false,
    // so switching remember off leaves a stored login and password in the section.
    if (node != nullptr && cfgset_write_connection(config, cfgset_section_path(tree, node), con, false))
        wizard_.SetSitePath(path.constData());
    cfgset_wipe(con);
}

int CDialogConfigWizardStepServerViewer::OnWizardNext()
{
    // The site path is null until a server has been set, here by OnRemote after its writes, so the
    // null check stands for "no server entered yet".
    if (wizard_.GetSitePath() == nullptr) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_NO_REMOTE_SERVER), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return -1;
    }
    return wizard_.GetNextPage(IDD);
}

// ---- 490: the summary ------------------------------------------------------------------------

CDialogConfigWizardStepServerSummary::CDialogConfigWizardStepServerSummary(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepServerSummary)
{
    form_->setupUi(this);
}

CDialogConfigWizardStepServerSummary::~CDialogConfigWizardStepServerSummary() = default;

bool CDialogConfigWizardStepServerSummary::OnCreatePage()
{
    config_wizard_setup_page::OnCreatePage();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(10);
    font.setBold(true);
    form_->id2268->setFont(font);
    return true;
}

void CDialogConfigWizardStepServerSummary::OnSetActive()
{
    // Built anew at each activation, because the user can go back and choose another kind. A kind
    // outside the three leaves the heading line alone.
    QString text = vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_SETUP_TYPE) + QLatin1Char('\n');
    switch (wizard_.GetServerKind()) {
    case CONFIG_WIZARD_KIND_SERVICE:
        text += vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_KIND_SERVICE) + QLatin1Char('\n');
        break;
    case CONFIG_WIZARD_KIND_IN_CLIENT:
        text += vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_KIND_IN_CLIENT) + QLatin1Char('\n');
        break;
    case CONFIG_WIZARD_KIND_REMOTE:
        text += vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_KIND_REMOTE) + QLatin1Char('\n');
        break;
    default:
        break;
    }
    form_->id2266->setText(text);
    // A remote server's set-up ends here: "Zakończ" applies it.
    if (wizard_.GetServerKind() == CONFIG_WIZARD_KIND_REMOTE) {
        wizard_.EnableNext(false);
        wizard_.EnableFinish(true);
    }
}

int CDialogConfigWizardStepServerSummary::OnWizardNext()
{
    // The local kinds are applied here, on Next, before the next page is asked for. When that
    // fails, -1 keeps the user from the pages that open the server's sheets.
    if (!wizard_.ApplyServerKind())
        return -1;
    return wizard_.GetNextPage(IDD);
}

// ---- 491: the general settings ---------------------------------------------------------------

CDialogConfigWizardStepServerGeneral::CDialogConfigWizardStepServerGeneral(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepServerGeneral)
{
    form_->setupUi(this);
    // The lambda supplies the sheet's mode; connected directly, the signal would pass the button's
    // checked state as the mode. The devices and users pages do the same with their own modes.
    connect(form_->id2267, &QPushButton::clicked, this, [this] { RunBasicSheet(cfgset_sheet_name); });
}

CDialogConfigWizardStepServerGeneral::~CDialogConfigWizardStepServerGeneral() = default;

// ---- 487: the devices ------------------------------------------------------------------------

CDialogConfigWizardStepDevices::CDialogConfigWizardStepDevices(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepDevices)
{
    form_->setupUi(this);
    connect(form_->id2260, &QPushButton::clicked, this, [this] { RunBasicSheet(cfgset_sheet_devices); });
}

CDialogConfigWizardStepDevices::~CDialogConfigWizardStepDevices() = default;

int CDialogConfigWizardStepDevices::OnWizardNext()
{
    // In a quick start there is no way on without a device: the message, the sheet and -1 repeat
    // while the count is 0. Otherwise the user is asked, and only yes opens the sheet. After the
    // sheet the result is -1 even if a device was added, so the user presses Next again and the
    // devices are counted anew.
    if (wizard_.SiteConfig().CountDevices() == 0) {
        if (wizard_.IsQuickStart()) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_ADD_DEVICES), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
            RunBasicSheet(cfgset_sheet_devices);
            return -1;
        }
        if (cfgset_ask(this, vqxw::IDS_CONFIG_WIZARD_NO_DEVICES_ASK) == vqxw::IDYES) {
            RunBasicSheet(cfgset_sheet_devices);
            return -1;
        }
    }
    return wizard_.GetNextPage(IDD);
}

// ---- 488: the users --------------------------------------------------------------------------

CDialogConfigWizardStepUsers::CDialogConfigWizardStepUsers(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepUsers)
{
    form_->setupUi(this);
    connect(form_->id2261, &QPushButton::clicked, this, [this] { RunBasicSheet(cfgset_sheet_users); });
}

CDialogConfigWizardStepUsers::~CDialogConfigWizardStepUsers() = default;

int CDialogConfigWizardStepUsers::OnWizardNext()
{
    // The call stands first in the condition, so incomplete users are removed at every Next,
    // whether or not the question follows. A positive result goes on without asking; zero or less
    // asks whether to add users, and yes opens the sheet and stays for another Next.
    if (wizard_.SiteConfig().RemoveIncompleteUsers() <= 0 &&
        cfgset_ask(this, vqxw::IDS_CONFIG_WIZARD_USERS_ASK) == vqxw::IDYES) {
        RunBasicSheet(cfgset_sheet_users);
        return -1;
    }
    return wizard_.GetNextPage(IDD);
}

// ---- 494: the connection at start-up ---------------------------------------------------------

CDialogConfigWizardStepServerConnection::CDialogConfigWizardStepServerConnection(CDialogConfigWizard &wizard)
    : config_wizard_setup_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepServerConnection)
{
    form_->setupUi(this);
    connect(form_->id2276, &QPushButton::clicked, this, &CDialogConfigWizardStepServerConnection::OnConnection);
}

CDialogConfigWizardStepServerConnection::~CDialogConfigWizardStepServerConnection() = default;

void CDialogConfigWizardStepServerConnection::OnConnection()
{
    CSite *site = wizard_.GetSite();
    if (site == nullptr)
        return;
    CClientConfig &config = wizard_.ClientConfig();
    cfg_node_t *tree = config.Tree();
    // The site being set up must already have a section in the client configuration under the very
    // same path; without the site or the section the button does nothing. Unlike OnRemote, this
    // page never creates one.
    cfg_node_t *node = ConfigWizardFindSiteSection(tree, site->path().c_str());
    if (node == nullptr)
        return;
    config_wizard_connection_t con = ConfigWizardReadConnection(tree, node);
    // The server on this computer keeps its path; the login and the mode are what is set here.
    if (RunConnectionDialog(con, false))
        cfgset_write_connection(config, cfgset_section_path(tree, node), con, true);
    cfgset_wipe(con);
}

int CDialogConfigWizardStepServerConnection::OnWizardNext()
{
    // The flag is cleared before the question, so it is put at most once while the flag stays
    // down. On the first Next a yes opens the dialog and returns -1; the second Next skips the
    // block and goes on. A first Next with no users uses up the flag as well, without a question.
    if (ask_) {
        ask_ = false;
        if (wizard_.SiteConfig().RemoveIncompleteUsers() > 0 &&
            cfgset_ask(this, vqxw::IDS_CONFIG_WIZARD_CONNECTION_ASK) == vqxw::IDYES) {
            OnConnection();
            return -1;
        }
    }
    return wizard_.GetNextPage(IDD);
}

#include "moc_config_wizard_setup.cpp"
