// CDialogConfigWizard (dialog 484, "Kreator konfiguracji"): the client's configuration wizard
// on the wizard frame of controls/wizard.h. It holds the state every page reads and sets (the
// action, the installation type, the server kind, the path of the server being set up, the
// private copies of the client configuration and of the server configuration), the transition
// table between the pages with the back history, the application of the chosen server kind to
// the client's server list, and what "Zakończ" does on each path.
//
// The pages: the action page (601, CDialogConfigWizardStepAction) is the wizard's own; every
// other page is made by the maker registered under its dialog id (ConfigWizardSetPageMaker) by
// the part that builds it. The pages are added in the fixed order of the page table; a page
// without a maker is left out, and an action whose pages are not all there is disabled on the
// action page. A move to a page that is not there stays where it is and leaves the history
// alone.
//
// What the wizard asks of the application (the site list, the sites' connection and their
// configuration transfer, the views' refresh) goes through config_wizard_host_t, the
// application's by default, so that tests run the flow without a site.
//
// User-interface thread only; one modal run per object.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/client_config.h"
#include "controls/wizard.h"
#include "srvcfg/site_config_tree.h"

class CSite;
class CDialogConfigWizard;
class QRadioButton;

namespace Ui {
class CDialogConfigWizardStepAction;
}

// The actions of the action page.
enum config_wizard_action_t {
    CONFIG_WIZARD_QUICK_START,
    CONFIG_WIZARD_ADD_SERVER,
    CONFIG_WIZARD_CHANGE_SERVER,
    CONFIG_WIZARD_IMPORT,
    CONFIG_WIZARD_EXPORT,
    CONFIG_WIZARD_PROFILES_IMPORT,
    CONFIG_WIZARD_PROFILES_EXPORT,
    CONFIG_WIZARD_ACTION_COUNT
};

// The installation types (setupType) and the server kinds (serverKind).
enum : int {
    CONFIG_WIZARD_SETUP_DEVICES = 0,
    CONFIG_WIZARD_SETUP_CLIENT = 1,
    CONFIG_WIZARD_SETUP_MUSHROOM = 2,
    CONFIG_WIZARD_SETUP_DEMO = 3,
    CONFIG_WIZARD_SETUP_QUICK = 4,
};
enum : int {
    CONFIG_WIZARD_KIND_NONE = -1,
    CONFIG_WIZARD_KIND_SERVICE = 0,   // "local:"
    CONFIG_WIZARD_KIND_IN_CLIENT = 1, // "local_internal:" (also "demo:")
    CONFIG_WIZARD_KIND_REMOTE = 2,
};

// The page ids, in the order the pages are added.
enum : int {
    CONFIG_WIZARD_PAGE_ACTION = 601,
    CONFIG_WIZARD_PAGE_IMPORT = 602,
    CONFIG_WIZARD_PAGE_IMPORT_DIR = 626,
    CONFIG_WIZARD_PAGE_EXPORT_DATA = 700,
    CONFIG_WIZARD_PAGE_EXPORT = 684,
    CONFIG_WIZARD_PAGE_EXPORT_SUMMARY = 685,
    CONFIG_WIZARD_PAGE_IMPORT_SUMMARY = 603,
    CONFIG_WIZARD_PAGE_SITE = 600,
    CONFIG_WIZARD_PAGE_TYPE = 485,
    CONFIG_WIZARD_PAGE_SERVER = 486,
    CONFIG_WIZARD_PAGE_SERVER_VIEWER = 492,
    CONFIG_WIZARD_PAGE_SERVER_SUMMARY = 490,
    CONFIG_WIZARD_PAGE_SERVER_GENERAL = 491,
    CONFIG_WIZARD_PAGE_DEVICES = 487,
    CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES = 496,
    CONFIG_WIZARD_PAGE_USERS = 488,
    CONFIG_WIZARD_PAGE_SERVER_CONNECTION = 494,
    CONFIG_WIZARD_PAGE_PROFILES_IMPORT = 3185,
    CONFIG_WIZARD_PAGE_PROFILES_EXPORT = 3184,
    CONFIG_WIZARD_PAGE_FINISH = 489,
};
// The page table's order.
extern const int config_wizard_page_order[20];

// The maker of a page of the wizard (the page is the wizard's once made); an empty maker
// removes the page's. Registration at start-up, by the part that builds the page.
using config_wizard_page_maker_t = std::function<std::unique_ptr<CNewWizPage>(CDialogConfigWizard &)>;
void ConfigWizardSetPageMaker(int page_id, config_wizard_page_maker_t maker);
// Registers the maker of the page class Page under its dialog id, Page::IDD.
template <class Page> void ConfigWizardAddPage()
{
    ConfigWizardSetPageMaker(Page::IDD, [](CDialogConfigWizard &w) { return std::make_unique<Page>(w); });
}
config_wizard_page_maker_t ConfigWizardPageMaker(int page_id);
// The pages an action leads through (all must be there for the action page to offer it).
std::vector<int> ConfigWizardActionPages(config_wizard_action_t action);

// What the wizard asks of the application.
struct config_wizard_host_t {
    // Saves the application's own client configuration when it holds unsaved changes.
    std::function<void()> save_app_config;
    // Rebuilds the application's server list from the tree (CSiteList::LoadSites), then
    // refreshes every view.
    std::function<void(const cfg_node_t *tree)> load_sites;
    // The first server of the application's list of the kind (service or in the client).
    std::function<CSite *(int server_kind)> find_site;
    std::function<bool(CSite *)> is_connected;
    std::function<bool(CSite *, bool interactive)> connect;
    // The site's server configuration into out (false: nothing read, already reported).
    std::function<bool(CSite *, cfg_node_t *out, QWidget *parent)> read_config;
    std::function<bool(CSite *, QWidget *parent)> request_exclusive_access;
    std::function<bool(CSite *, const cfg_node_t *config, QWidget *parent)> write_config;
};
// The application's: its site list, its client configuration and RefreshAll.
config_wizard_host_t config_wizard_app_host();

// Base holding the pages, so that they outlive the frame's own teardown.
struct config_wizard_pages {
    std::vector<std::unique_ptr<CNewWizPage>> owned;
};

// (No Q_OBJECT: the page holder must be the first base, and the wizard adds no signals.)
class CDialogConfigWizard : private config_wizard_pages, public CNewWizDialog {
public:
    static constexpr unsigned IDD = 484;
    static constexpr unsigned IDC_FRAME = 1010, IDC_HELP = 57670;

    // config_path: the client configuration file the wizard copies (empty: the application's).
    explicit CDialogConfigWizard(QWidget *parent = nullptr, config_wizard_host_t host = config_wizard_app_host(),
                                 const std::string &config_path = std::string());
    ~CDialogConfigWizard() override;

    // The transition table and the back step (the pages call them).
    int GetNextPage(int current);
    int GetPrevPage();
    const std::vector<int> &History() const { return history_; }

    void SetAction(config_wizard_action_t action);
    config_wizard_action_t GetAction() const { return action_; }
    void SetSitePath(const char *path);
    const char *GetSitePath() const { return site_path_ ? site_path_->c_str() : nullptr; }
    void SetSetupType(int type) { setup_type_ = type; }
    int GetSetupType() const { return setup_type_; }
    void SetServerKind(int kind) { server_kind_ = kind; }
    int GetServerKind() const { return server_kind_; }
    bool IsQuickStart() const { return setup_type_ == CONFIG_WIZARD_SETUP_QUICK; }
    CSite *GetSite() const { return site_; }
    void SetSite(CSite *site) { site_ = site; }

    // true: the site's server configuration into the configuration copy; false: the
    // application's client configuration saved when changed and a fresh copy loaded.
    void ReloadConfig(bool server);
    // Makes the client's server list match the server kind and connects the local server.
    bool ApplyServerKind();
    // "Zakończ".
    void OnFinish();

    // Whether the action page may offer the action (its pages are there).
    bool HasActionPages(config_wizard_action_t action) const;

    CSiteConfig &SiteConfig() { return site_config_; }
    CClientConfig &ClientConfig() { return *client_config_; }

    // Choices of the import and export pages.
    int m_exportClient = 1, m_exportServer = 0, m_exportDatabase = 0;
    QString m_exportFolder;
    int m_importFromFolder = 0;
    QString m_importFolder;
    int m_importClient = 0;
    QString m_userScreensSource;
    int m_importServer = 0;
    int m_importDatabase = 0;
    QString m_databaseSource;

    // Import and export of a whole installation (config_wizard_transfer.cpp).
    void SetImportSource(bool from_folder, const QString &folder);
    bool IsImportFromFolder() const { return m_importFromFolder != 0; }
    const QString &GetImportFolder() const { return m_importFolder; }
    // A non-empty folder: the client configuration is imported, its screens from
    // <folder>/user_screens; empty: neither.
    void SetUserScreensSource(const QString &folder);
    // A non-empty path: the database is imported from it; empty: not.
    void SetDatabaseSource(const QString &path);
    void SetImportServer(bool on) { m_importServer = on ? 1 : 0; }
    void SetExportChoices(bool client, bool server, bool database);
    void SetExportFolder(const QString &folder) { m_exportFolder = folder; }
    // The import chosen on the files page; false after the box that says why.
    bool ApplyImport();
    // The export into m_exportFolder; false after the backup's box.
    bool ApplyExport();
    // The two halves of replacing the user screens.
    void ClearUserScreens();
    bool CopyUserScreens();
    // The content of the client configuration file the files page read (none: the file was
    // not there, or no client configuration is imported), kept apart from the configuration
    // copy until the import is applied: the copy keeps the file it was loaded from.
    const std::optional<std::string> &ImportedClientText() const { return imported_client_; }
    void SetImportedClientText(std::optional<std::string> text) { imported_client_ = std::move(text); }

protected:
    void OnInitDialog() override;

private:
    bool ClientHasLocalServer() const;
    void SaveAndReloadSites();

    config_wizard_host_t host_;
    std::string config_path_;
    CSite *site_ = nullptr;
    CSiteConfig site_config_;
    std::unique_ptr<CClientConfig> client_config_;
    config_wizard_action_t action_ = CONFIG_WIZARD_QUICK_START;
    int setup_type_ = CONFIG_WIZARD_SETUP_DEVICES;
    int server_kind_ = CONFIG_WIZARD_KIND_NONE;
    std::unique_ptr<std::string> site_path_;
    bool connect_retry_ = false;
    std::vector<int> history_;
    std::optional<std::string> imported_client_;
};

// What every page of the wizard shares: the wizard it belongs to, the shared look when it is
// made (ConfigWizardStylePage), "Dalej >" to the page the wizard's table gives and "< Cofnij" to
// the page shown before.
class config_wizard_page : public CNewWizPage {
    Q_OBJECT
public:
    config_wizard_page(CDialogConfigWizard &wizard, int id) : CNewWizPage(id), wizard_(wizard) {}

    bool OnCreatePage() override;
    int OnWizardNext() override { return wizard_.GetNextPage(Id()); }
    int OnWizardBack() override { return wizard_.GetPrevPage(); }

protected:
    // The basic server sheet in a mode on the wizard's configuration copy (nothing without a
    // server or a registered sheet).
    void RunBasicSheet(int mode);
    // The field's path is chosen with the button only: the focus the field gets goes on to the
    // button.
    void ChooseWithButtonOnly(QWidget *field, QWidget *button);
    bool eventFilter(QObject *watched, QEvent *event) override;

    CDialogConfigWizard &wizard_;

private:
    std::vector<std::pair<QWidget *, QWidget *>> button_fields_;
};

// The action page (601, "WYBÓR AKCJI").
class CDialogConfigWizardStepAction : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_ACTION;
    static constexpr unsigned IDC_TITLE = 1958, IDC_PICTURE = 672;
    // The radios by action.
    static constexpr unsigned kRadio[CONFIG_WIZARD_ACTION_COUNT] = {2633, 2627, 2628, 2629, 2631, 2636, 2635};

    explicit CDialogConfigWizardStepAction(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepAction() override;

    void OnSetActive() override;
    int OnWizardNext() override;
    // The chosen action, -1 none.
    int Choice() const;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepAction> form_;
};

// The look every page of the wizard shares: the title control 1958 in a bold 16-pixel font on
// the page's white background, and the place of the pages' picture (control 672, when the page
// has it) filled with the frame's colour band.
void ConfigWizardStylePage(CNewWizPage &page);
