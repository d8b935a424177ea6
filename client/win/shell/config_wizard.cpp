/*
 * Runs the configuration wizard: it decides which pages exist, in what order they are visited and
 * what is written at the end. The constructor loads the wizard's own copy of the client
 * configuration and builds the pages from the registered makers, so makers have to be registered
 * before a wizard is made. The action page stores the user's choice through SetAction, which sets
 * the server kind and set-up type that GetNextPage then follows. ApplyServerKind saves the client
 * copy, reloads the site list and, for a local server, fetches the server's configuration into a
 * second copy. That second copy goes back to the server in OnFinish. Application and site calls
 * pass through the host's functions, which a caller can replace.
 */
#include "shell/config_wizard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>
#include <map>

#include "common/log.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_list.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_config_wizard_action.h"

namespace {

const char cfg_wiz_log[] = "client";
const char cfg_wiz_service[] = "local:";
const char cfg_wiz_in_client[] = "local_internal:";
const char cfg_wiz_demo[] = "demo:";

// The registry is shared by all wizards of the process and created on first use. A wizard reads it
// just once, in its constructor, so later changes do not reach an open one.
std::map<int, config_wizard_page_maker_t> &cfg_wiz_makers()
{
    static std::map<int, config_wizard_page_maker_t> makers;
    return makers;
}

// Neither string may be null. "local:" is no prefix of "local_internal:", as the sixth characters
// differ (":" against "_"), so SetSitePath may test the two in either order.
bool cfg_wiz_starts(const char *path, const char *prefix)
{
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

} // namespace

// The order in which pages are added to the frame, not the order of a visit, which GetNextPage
// decides. The size is fixed at 20: with fewer entries the rest would be filled with 0 and taken
// for page ids.
const int config_wizard_page_order[20] = {
    CONFIG_WIZARD_PAGE_ACTION,        CONFIG_WIZARD_PAGE_IMPORT,          CONFIG_WIZARD_PAGE_IMPORT_DIR,
    CONFIG_WIZARD_PAGE_EXPORT_DATA,   CONFIG_WIZARD_PAGE_EXPORT,          CONFIG_WIZARD_PAGE_EXPORT_SUMMARY,
    CONFIG_WIZARD_PAGE_IMPORT_SUMMARY, CONFIG_WIZARD_PAGE_SITE,           CONFIG_WIZARD_PAGE_TYPE,
    CONFIG_WIZARD_PAGE_SERVER,        CONFIG_WIZARD_PAGE_SERVER_VIEWER,   CONFIG_WIZARD_PAGE_SERVER_SUMMARY,
    CONFIG_WIZARD_PAGE_SERVER_GENERAL, CONFIG_WIZARD_PAGE_DEVICES,        CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES,
    CONFIG_WIZARD_PAGE_USERS,         CONFIG_WIZARD_PAGE_SERVER_CONNECTION, CONFIG_WIZARD_PAGE_PROFILES_IMPORT,
    CONFIG_WIZARD_PAGE_PROFILES_EXPORT, CONFIG_WIZARD_PAGE_FINISH,
};

// An empty maker removes the entry, so its page is left out of wizards made afterwards. A second
// maker for the same id replaces the first.
void ConfigWizardSetPageMaker(int page_id, config_wizard_page_maker_t maker)
{
    if (maker)
        cfg_wiz_makers()[page_id] = std::move(maker);
    else
        cfg_wiz_makers().erase(page_id);
}

config_wizard_page_maker_t ConfigWizardPageMaker(int page_id)
{
    const auto it = cfg_wiz_makers().find(page_id);
    return it != cfg_wiz_makers().end() ? it->second : config_wizard_page_maker_t();
}

// Lists the pages an action needs before the action page offers it. The list has to agree with the
// paths in GetNextPage: a page missing here but used there would let the user start an action that
// stops halfway.
std::vector<int> ConfigWizardActionPages(config_wizard_action_t action)
{
    // The set-up paths' pages; the mushroom house's own page only on its installation type,
    // which the type page offers when that page is there.
    const std::vector<int> setup = {CONFIG_WIZARD_PAGE_TYPE,          CONFIG_WIZARD_PAGE_SERVER,
                                    CONFIG_WIZARD_PAGE_SERVER_VIEWER, CONFIG_WIZARD_PAGE_SERVER_SUMMARY,
                                    CONFIG_WIZARD_PAGE_SERVER_GENERAL, CONFIG_WIZARD_PAGE_DEVICES,
                                    CONFIG_WIZARD_PAGE_USERS,         CONFIG_WIZARD_PAGE_SERVER_CONNECTION,
                                    CONFIG_WIZARD_PAGE_FINISH};
    switch (action) {
    case CONFIG_WIZARD_QUICK_START:
        return {CONFIG_WIZARD_PAGE_SERVER_SUMMARY, CONFIG_WIZARD_PAGE_DEVICES, CONFIG_WIZARD_PAGE_FINISH};
    case CONFIG_WIZARD_ADD_SERVER:
        return setup;
    // Changing a server is the set-up path with the choice of the site in front.
    case CONFIG_WIZARD_CHANGE_SERVER: {
        std::vector<int> pages = {CONFIG_WIZARD_PAGE_SITE};
        pages.insert(pages.end(), setup.begin(), setup.end());
        return pages;
    }
    case CONFIG_WIZARD_IMPORT:
        return {CONFIG_WIZARD_PAGE_IMPORT, CONFIG_WIZARD_PAGE_IMPORT_DIR, CONFIG_WIZARD_PAGE_IMPORT_SUMMARY};
    case CONFIG_WIZARD_EXPORT:
        return {CONFIG_WIZARD_PAGE_EXPORT_DATA, CONFIG_WIZARD_PAGE_EXPORT, CONFIG_WIZARD_PAGE_EXPORT_SUMMARY};
    case CONFIG_WIZARD_PROFILES_IMPORT:
        return {CONFIG_WIZARD_PAGE_PROFILES_IMPORT, CONFIG_WIZARD_PAGE_IMPORT_SUMMARY};
    case CONFIG_WIZARD_PROFILES_EXPORT:
        return {CONFIG_WIZARD_PAGE_PROFILES_EXPORT, CONFIG_WIZARD_PAGE_EXPORT_SUMMARY};
    default:
        return {};
    }
}

// Binds the wizard to the running application. The wizard tests save_app_config, load_sites,
// find_site and read_config before it calls them, but calls is_connected, connect,
// request_exclusive_access and write_config directly. A replacement host must therefore fill in
// those four, as calling an empty std::function throws.
config_wizard_host_t config_wizard_app_host()
{
    config_wizard_host_t h;
    h.save_app_config = [] {
        if (CClientConfig *cfg = GetClientConfig(); cfg != nullptr && cfg_is_modified(cfg->Tree()))
            cfg->Save(false);
    };
    // The site list is rebuilt first, so that the refresh draws the new sites.
    h.load_sites = [](const cfg_node_t *tree) {
        if (CSiteList *sites = ::GetSiteList())
            sites->LoadSites(tree, false);
        if (CApp *app = GetApp())
            app->RefreshAll();
    };
    // Returns the first match in list order. The service's path must equal "local:" exactly, while
    // the in-client engine is recognised by the site itself, whatever its path. Any other kind,
    // such as a remote one, finds nothing.
    h.find_site = [](int kind) -> CSite * {
        CSiteList *sites = ::GetSiteList();
        if (sites == nullptr)
            return nullptr;
        for (CSite *s : sites->Sites()) {
            if (kind == CONFIG_WIZARD_KIND_IN_CLIENT && s->IsInProcess())
                return s;
            if (kind == CONFIG_WIZARD_KIND_SERVICE && s->path() == cfg_wiz_service)
                return s;
        }
        return nullptr;
    };
    h.is_connected = [](CSite *s) { return s->IsConnected(); };
    h.connect = [](CSite *s, bool interactive) { return s->Connect(interactive); };
    h.read_config = [](CSite *s, cfg_node_t *out, QWidget *parent) {
        return s->Config().ReadServerConfig(out, true, false, parent);
    };
    h.request_exclusive_access = [](CSite *s, QWidget *parent) { return s->Config().RequestExclusiveAccess(parent); };
    h.write_config = [](CSite *s, const cfg_node_t *config, QWidget *parent) {
        return s->Config().WriteServerConfig(config, true, false, parent);
    };
    return h;
}

// ---- The wizard ------------------------------------------------------------------------------

CDialogConfigWizard::CDialogConfigWizard(QWidget *parent, config_wizard_host_t host, const std::string &config_path)
    : CNewWizDialog(parent, IDD), host_(std::move(host)), config_path_(config_path)
{
    setWindowTitle(QStringLiteral("Kreator konfiguracji"));
    Placeholder()->setObjectName(ControlName(IDC_FRAME));
    Placeholder()->setMinimumSize(620, 340);
    // "Pomoc" beside the frame's buttons: the application's help.
    auto *help = new QPushButton(QStringLiteral("Pomoc"), this);
    help->setObjectName(ControlName(IDC_HELP));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then open the
    // help instead of moving the wizard on.
    help->setAutoDefault(false);
    // The frame's buttons are expected in a row that is the last item of the dialog's column. If
    // the frame's layout changes, the casts fail quietly and the help button stays outside any
    // layout.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        if (auto *buttons = qobject_cast<QHBoxLayout *>(column->itemAt(column->count() - 1)->layout()))
            buttons->addWidget(help);
    // The application and its main window are looked up at the click, not kept from construction,
    // and without them the button does nothing.
    connect(help, &QPushButton::clicked, this, [] {
        if (CApp *app = GetApp(); app != nullptr && app->MainFrame() != nullptr)
            app->MainFrame()->HtmlHelp(CMainFrame::kHelpBase + IDD, CMainFrame::kHelpContext);
    });
    // "Zakończ" runs the wizard's own finish first.
    disconnect(FinishButton(), nullptr, this, nullptr);
    connect(FinishButton(), &QPushButton::clicked, this, &CDialogConfigWizard::OnFinish);

    // The client configuration has to be loaded before the lines below ask for a local server and
    // before the page makers run, since a page may read it in its constructor.
    ReloadConfig(false);
    const bool local = ClientHasLocalServer();
    m_exportServer = local ? 1 : 0;
    m_exportDatabase = local ? 1 : 0;
    // A page without a maker, or whose maker returns nothing, is skipped. FindPage then finds
    // none, HasActionPages fails and the action page disables the actions that need it.
    for (int id : config_wizard_page_order) {
        std::unique_ptr<CNewWizPage> page;
        if (id == CONFIG_WIZARD_PAGE_ACTION) {
            page = std::make_unique<CDialogConfigWizardStepAction>(*this);
        } else if (config_wizard_page_maker_t maker = ConfigWizardPageMaker(id)) {
            page = maker(*this);
        }
        if (!page)
            continue;
        // The frame gets a plain pointer, while the wizard keeps the page in the owned list.
        AddPage(page.get(), id);
        owned.push_back(std::move(page));
    }
}

CDialogConfigWizard::~CDialogConfigWizard() = default;

// The kind stays NONE until SetSitePath sets one. With NONE, OnFinish writes nothing and the users
// page leads nowhere.
void CDialogConfigWizard::OnInitDialog()
{
    CNewWizDialog::OnInitDialog();
    server_kind_ = CONFIG_WIZARD_KIND_NONE;
}

// Counts both the service ("local:") and the engine inside the client ("local_internal:"). It asks
// the wizard's own copy, so changes made there count before they are saved.
bool CDialogConfigWizard::ClientHasLocalServer() const
{
    return client_config_ != nullptr && client_config_->HasLocalSite(true, true);
}

bool CDialogConfigWizard::HasActionPages(config_wizard_action_t action) const
{
    for (int id : ConfigWizardActionPages(action))
        if (FindPage(id) == nullptr)
            return false;
    return true;
}

// Picks the page after current from the action, the set-up type and the server kind; -1 keeps the
// current page. Adding a first, local server with devices goes action, type, server, server
// summary, general, devices, users, server connection, finish. With a local server already listed,
// SetSitePath has chosen the client set-up, and the path is action, server viewer, server summary,
// where it ends.
int CDialogConfigWizard::GetNextPage(int current)
{
    int next = -1;
    const bool local = ClientHasLocalServer();
    switch (current) {
    case CONFIG_WIZARD_PAGE_ACTION:
        switch (action_) {
        case CONFIG_WIZARD_QUICK_START:
            next = CONFIG_WIZARD_PAGE_SERVER_SUMMARY;
            break;
        case CONFIG_WIZARD_ADD_SERVER:
            next = local ? CONFIG_WIZARD_PAGE_SERVER_VIEWER : CONFIG_WIZARD_PAGE_TYPE;
            break;
        case CONFIG_WIZARD_CHANGE_SERVER:
            next = CONFIG_WIZARD_PAGE_SITE;
            break;
        case CONFIG_WIZARD_IMPORT:
            next = CONFIG_WIZARD_PAGE_IMPORT;
            break;
        case CONFIG_WIZARD_EXPORT:
            next = CONFIG_WIZARD_PAGE_EXPORT_DATA;
            break;
        case CONFIG_WIZARD_PROFILES_IMPORT:
            next = CONFIG_WIZARD_PAGE_PROFILES_IMPORT;
            break;
        case CONFIG_WIZARD_PROFILES_EXPORT:
            next = CONFIG_WIZARD_PAGE_PROFILES_EXPORT;
            break;
        default:
            break;
        }
        break;
    case CONFIG_WIZARD_PAGE_SITE:
        // SetSitePath gives a remote site the client set-up, which has no installation type to
        // choose, so the type page is passed over.
        next = setup_type_ == CONFIG_WIZARD_SETUP_CLIENT ? CONFIG_WIZARD_PAGE_SERVER_VIEWER : CONFIG_WIZARD_PAGE_TYPE;
        break;
    case CONFIG_WIZARD_PAGE_TYPE:
        if (setup_type_ == CONFIG_WIZARD_SETUP_CLIENT)
            next = CONFIG_WIZARD_PAGE_SERVER_VIEWER;
        else if (setup_type_ == CONFIG_WIZARD_SETUP_DEVICES || setup_type_ == CONFIG_WIZARD_SETUP_MUSHROOM ||
                 setup_type_ == CONFIG_WIZARD_SETUP_DEMO)
            next = CONFIG_WIZARD_PAGE_SERVER;
        break;
    case CONFIG_WIZARD_PAGE_SERVER:
    case CONFIG_WIZARD_PAGE_SERVER_VIEWER:
        next = CONFIG_WIZARD_PAGE_SERVER_SUMMARY;
        break;
    case CONFIG_WIZARD_PAGE_SERVER_SUMMARY:
        // The client set-up matches neither branch, so next stays -1 and this is its last page.
        // Quick start goes straight to the devices.
        if (setup_type_ == CONFIG_WIZARD_SETUP_DEVICES || setup_type_ == CONFIG_WIZARD_SETUP_MUSHROOM ||
            setup_type_ == CONFIG_WIZARD_SETUP_DEMO)
            next = CONFIG_WIZARD_PAGE_SERVER_GENERAL;
        else if (setup_type_ == CONFIG_WIZARD_SETUP_QUICK)
            next = CONFIG_WIZARD_PAGE_DEVICES;
        break;
    case CONFIG_WIZARD_PAGE_SERVER_GENERAL:
        if (setup_type_ == CONFIG_WIZARD_SETUP_MUSHROOM)
            next = CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES;
        else if (setup_type_ == CONFIG_WIZARD_SETUP_DEVICES || setup_type_ == CONFIG_WIZARD_SETUP_CLIENT ||
                 setup_type_ == CONFIG_WIZARD_SETUP_DEMO)
            next = CONFIG_WIZARD_PAGE_DEVICES;
        else if (setup_type_ == CONFIG_WIZARD_SETUP_QUICK)
            next = CONFIG_WIZARD_PAGE_FINISH;
        else
            next = CONFIG_WIZARD_PAGE_USERS;
        break;
    case CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES:
        next = CONFIG_WIZARD_PAGE_DEVICES;
        break;
    case CONFIG_WIZARD_PAGE_DEVICES:
        next = setup_type_ == CONFIG_WIZARD_SETUP_QUICK ? CONFIG_WIZARD_PAGE_FINISH : CONFIG_WIZARD_PAGE_USERS;
        break;
    case CONFIG_WIZARD_PAGE_USERS:
        // The connection page concerns just the service; the in-client engine and a remote server
        // go directly to the finish.
        if (server_kind_ == CONFIG_WIZARD_KIND_SERVICE)
            next = CONFIG_WIZARD_PAGE_SERVER_CONNECTION;
        else if (server_kind_ == CONFIG_WIZARD_KIND_IN_CLIENT || server_kind_ == CONFIG_WIZARD_KIND_REMOTE)
            next = CONFIG_WIZARD_PAGE_FINISH;
        break;
    case CONFIG_WIZARD_PAGE_SERVER_CONNECTION:
        next = CONFIG_WIZARD_PAGE_FINISH;
        break;
    case CONFIG_WIZARD_PAGE_IMPORT:
        next = CONFIG_WIZARD_PAGE_IMPORT_DIR;
        break;
    case CONFIG_WIZARD_PAGE_IMPORT_DIR:
    case CONFIG_WIZARD_PAGE_PROFILES_IMPORT:
        next = CONFIG_WIZARD_PAGE_IMPORT_SUMMARY;
        break;
    case CONFIG_WIZARD_PAGE_EXPORT_DATA:
        next = CONFIG_WIZARD_PAGE_EXPORT;
        break;
    case CONFIG_WIZARD_PAGE_EXPORT:
    case CONFIG_WIZARD_PAGE_PROFILES_EXPORT:
        next = CONFIG_WIZARD_PAGE_EXPORT_SUMMARY;
        break;
    default:
        break;
    }
    // The history holds the pages actually left: a stay, or a page that is not there, adds
    // nothing (else "< Cofnij" would first lead back to the page shown).
    if (next == -1 || FindPage(next) == nullptr)
        return -1;
    // Must come before the clearing below, so that the summary itself is forgotten too. After
    // summary to devices the history is empty, and after devices to users it holds just the
    // devices page.
    history_.push_back(current);
    // Past the summary the pages before it can no longer be reached.
    if (current == CONFIG_WIZARD_PAGE_SERVER_SUMMARY)
        history_.clear();
    return next;
}

int CDialogConfigWizard::GetPrevPage() { return PopBackHistory(history_); }

// Has to run before GetNextPage leaves the action page, which reads the values set here. The other
// actions leave site path, kind and set-up type as they are.
void CDialogConfigWizard::SetAction(config_wizard_action_t action)
{
    action_ = action;
    if (action == CONFIG_WIZARD_ADD_SERVER) {
        SetSitePath(nullptr);
    } else if (action == CONFIG_WIZARD_QUICK_START) {
        // The order matters: SetSitePath sets the devices set-up for "local:", and the next line
        // replaces it with the quick one. Swapped, quick start would continue on the longer path.
        SetSitePath(cfg_wiz_service);
        setup_type_ = CONFIG_WIZARD_SETUP_QUICK;
    }
}

// Derives the server kind and set-up type from a site's path. Null and an empty string both mean a
// new server, though site_path_ still tells them apart. "local_internal:" gives the in-client kind
// with the devices set-up, "demo:" the in-client kind with the demo set-up, and a path with none
// of the known prefixes a remote server with the client set-up.
void CDialogConfigWizard::SetSitePath(const char *path)
{
    site_path_.reset();
    if (path != nullptr)
        site_path_ = std::make_unique<std::string>(path);
    if (path == nullptr || *path == '\0') {
        // A further server can only be remote while a local one is listed.
        if (ClientHasLocalServer()) {
            server_kind_ = CONFIG_WIZARD_KIND_REMOTE;
            setup_type_ = CONFIG_WIZARD_SETUP_CLIENT;
        } else {
            setup_type_ = CONFIG_WIZARD_SETUP_DEVICES;
            server_kind_ = CONFIG_WIZARD_KIND_SERVICE;
        }
    } else if (cfg_wiz_starts(path, cfg_wiz_in_client)) {
        setup_type_ = CONFIG_WIZARD_SETUP_DEVICES;
        server_kind_ = CONFIG_WIZARD_KIND_IN_CLIENT;
    } else if (cfg_wiz_starts(path, cfg_wiz_service)) {
        setup_type_ = CONFIG_WIZARD_SETUP_DEVICES;
        server_kind_ = CONFIG_WIZARD_KIND_SERVICE;
    } else if (cfg_wiz_starts(path, cfg_wiz_demo)) {
        setup_type_ = CONFIG_WIZARD_SETUP_DEMO;
        server_kind_ = CONFIG_WIZARD_KIND_IN_CLIENT;
    } else {
        server_kind_ = CONFIG_WIZARD_KIND_REMOTE;
        setup_type_ = CONFIG_WIZARD_SETUP_CLIENT;
    }
}

// With server set, reads the server's configuration into site_config_, or does nothing without a
// site. Otherwise it replaces the client configuration by a new object, so a pointer to the old
// object or its tree is invalid afterwards.
void CDialogConfigWizard::ReloadConfig(bool server)
{
    if (server) {
        if (site_ != nullptr && host_.read_config)
            host_.read_config(site_, site_config_.Tree(), this);
        return;
    }
    // The application's pending changes go to the file first, because the new copy is read from
    // the file and would miss them.
    if (host_.save_app_config)
        host_.save_app_config();
    client_config_ = std::make_unique<CClientConfig>();
    const std::string &path = config_path_.empty() ? CClientConfig::AppConfigPath() : config_path_;
    // Loads without conversion, so reading never rewrites a file of an older revision. A null path
    // makes Load use the application's own.
    client_config_->Load(path.empty() ? nullptr : path.c_str(), false);
}

void CDialogConfigWizard::SaveAndReloadSites()
{
    // An import forces the write even when the tree does not count as changed. The running site
    // list is then loaded from the same tree, so that it matches what was saved.
    client_config_->Save(m_importClient != 0);
    if (host_.load_sites)
        host_.load_sites(client_config_->Tree());
}

// Puts the chosen kind of server into effect: converts the site entry, saves, reloads the site
// list and reads the server's configuration. False means the step did not succeed and the wizard
// should stay where it is.
bool CDialogConfigWizard::ApplyServerKind()
{
    if (server_kind_ == CONFIG_WIZARD_KIND_SERVICE) {
        // A temporary site list serves just to convert the entry in the tree. If that fails, the
        // function leaves before anything is saved.
        CSiteList converter;
        if (!converter.ConvertInternalToLocal(client_config_->Tree()))
            return false;
        SaveAndReloadSites();
        // Looked up after the reload, so that the pointer comes from the list as it now stands.
        site_ = host_.find_site ? host_.find_site(CONFIG_WIZARD_KIND_SERVICE) : nullptr;
        if (site_ == nullptr)
            return false;
        // The first failure raises connect_retry_, so the next attempt passes true as the
        // interactive argument. The check after this block covers a connect that reports success
        // while the site is still not connected.
        if (!host_.is_connected(site_) && !host_.connect(site_, connect_retry_)) {
            connect_retry_ = true;
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_NO_LOCAL_SERVER), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
            return false;
        }
        if (host_.is_connected(site_)) {
            ReloadConfig(true);
            return true;
        }
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_NO_LOCAL_SERVER), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return false;
    }
    if (server_kind_ == CONFIG_WIZARD_KIND_IN_CLIENT) {
        CSiteList converter;
        if (!converter.ConvertLocalToInternal(client_config_->Tree()))
            return false;
        SaveAndReloadSites();
        site_ = host_.find_site ? host_.find_site(CONFIG_WIZARD_KIND_IN_CLIENT) : nullptr;
        // No connection is made for the in-client engine, unlike the service. The read is skipped
        // if no such site was found.
        ReloadConfig(true);
        return true;
    }
    // A remote server needs no conversion and no configuration read here; saving the client's list
    // is enough.
    SaveAndReloadSites();
    return true;
}

void CDialogConfigWizard::OnFinish()
{
    // Blocks further clicks while the host's calls may show dialogs of their own. Each path
    // through the function has to reach the matching setEnabled(true) below, so avoid an early
    // return.
    setEnabled(false);
    bool close = true;
    // Import and export actions match neither branch below and just close the wizard.
    const bool setup = action_ == CONFIG_WIZARD_QUICK_START || action_ == CONFIG_WIZARD_ADD_SERVER ||
                       action_ == CONFIG_WIZARD_CHANGE_SERVER;
    if (setup && (server_kind_ == CONFIG_WIZARD_KIND_SERVICE || server_kind_ == CONFIG_WIZARD_KIND_IN_CLIENT)) {
        // Without a site there is nowhere to write, so the wizard stays open. It also stays open
        // when a connected server refuses exclusive access, and the user's entries are kept.
        if (site_ == nullptr) {
            close = false;
        } else if (host_.is_connected(site_) && !host_.request_exclusive_access(site_, this)) {
            close = false;
        } else {
            // The write reports its own failures; the wizard closes whatever its outcome.
            if (!host_.write_config(site_, site_config_.Tree(), this))
                sys_log_print(nullptr, SYS_LOG_NOTICE, cfg_wiz_log, "configuration wizard: the configuration was not written");
            if (cfg_is_modified(client_config_->Tree()))
                client_config_->Save(false);
        }
    } else if (setup && server_kind_ == CONFIG_WIZARD_KIND_REMOTE) {
        close = ApplyServerKind();
    }
    setEnabled(true);
    if (close)
        CNewWizDialog::OnWizardFinish();
}

// ---- The action page -------------------------------------------------------------------------

void ConfigWizardStylePage(CNewWizPage &page)
{
    if (auto *title = page.Control<QLabel>(CDialogConfigWizardStepAction::IDC_TITLE)) {
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(16);
        font.setBold(true);
        title->setFont(font);
    }
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    // Qt does not fill a child widget with its palette's window colour by itself; without this the
    // white would not show. The picture label below needs it for the same reason.
    page.setAutoFillBackground(true);
    // The place of the pages' picture: the frame's colour band.
    if (auto *picture = page.Control<QLabel>(CDialogConfigWizardStepAction::IDC_PICTURE)) {
        QPalette band = picture->palette();
        band.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
        picture->setPalette(band);
        picture->setAutoFillBackground(true);
    }
}

bool config_wizard_page::OnCreatePage()
{
    ConfigWizardStylePage(*this);
    return true;
}

// Opens the basic sheet on the wizard's copy of the server configuration, so the sheet's changes
// reach the server when OnFinish writes that copy. Without a site or a registered sheet nothing
// happens.
void config_wizard_page::RunBasicSheet(int mode)
{
    if (CSite *site = wizard_.GetSite(); site != nullptr && SiteConfigSheets().basic)
        SiteConfigSheets().basic(this, *site, wizard_.SiteConfig().Tree(), mode);
}

// Both pointers are kept without ownership, so the field and the button must live as long as the
// page uses them.
void config_wizard_page::ChooseWithButtonOnly(QWidget *field, QWidget *button)
{
    button_fields_.emplace_back(field, button);
    field->installEventFilter(this);
}

// Moves the focus from a registered field to its button, so that the value is changed through the
// button and not typed. The event itself still goes on to the base class.
bool config_wizard_page::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        for (const auto &[field, button] : button_fields_)
            if (watched == field)
                button->setFocus(Qt::OtherFocusReason);
    return CNewWizPage::eventFilter(watched, event);
}

CDialogConfigWizardStepAction::CDialogConfigWizardStepAction(CDialogConfigWizard &wizard)
    : config_wizard_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepAction)
{
    form_->setupUi(this);
}

CDialogConfigWizardStepAction::~CDialogConfigWizardStepAction() = default;

// Gives the action number of the checked button, which is its index in kRadio, or -1 when none is
// checked. kRadio must therefore keep the order of the action constants.
int CDialogConfigWizardStepAction::Choice() const
{
    for (int a = 0; a < CONFIG_WIZARD_ACTION_COUNT; ++a)
        if (auto *radio = Control<QRadioButton>(kRadio[a]); radio != nullptr && radio->isChecked())
            return a;
    return -1;
}

void CDialogConfigWizardStepAction::OnSetActive()
{
    // True as soon as the "site" section of the wizard's copy yields one item; a missing section
    // counts as no servers.
    const bool has_servers = [&] {
        cfg_iter_t it;
        return cfg_children_begin(wizard_.ClientConfig().Tree(), "site", &it) && cfg_iter_next_item(&it) != nullptr;
    }();
    const int choice = Choice();
    for (int a = 0; a < CONFIG_WIZARD_ACTION_COUNT; ++a) {
        auto *radio = Control<QRadioButton>(kRadio[a]);
        bool on = wizard_.HasActionPages(static_cast<config_wizard_action_t>(a));
        // Changing a server needs at least one in the list.
        if (a == CONFIG_WIZARD_CHANGE_SERVER)
            on = on && has_servers;
        // Quick start is meant for a client without servers. It stays enabled if already chosen,
        // since its own steps may add a site: on coming back with one site listed, the button
        // would otherwise be disabled while checked and "next" would be refused.
        if (a == CONFIG_WIZARD_QUICK_START)
            on = on && (!has_servers || choice == CONFIG_WIZARD_QUICK_START);
        radio->setEnabled(on);
    }
    // Preselects quick start for a client without servers, but never over a choice already made.
    if (!has_servers && choice < 0 && wizard_.HasActionPages(CONFIG_WIZARD_QUICK_START))
        Control<QRadioButton>(kRadio[CONFIG_WIZARD_QUICK_START])->setChecked(true);
}

int CDialogConfigWizardStepAction::OnWizardNext()
{
    const int choice = Choice();
    // Disabling a radio button does not uncheck it, so a checked button alone does not prove that
    // the action is available.
    if (choice < 0 || !Control<QRadioButton>(kRadio[choice])->isEnabled())
        return -1;
    wizard_.SetAction(static_cast<config_wizard_action_t>(choice));
    return wizard_.GetNextPage(IDD);
}

#include "moc_config_wizard.cpp"
