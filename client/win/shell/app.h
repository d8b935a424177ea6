// CApp: the application object of the desktop client. It finds the program and data
// directories, reads the client configuration, selects the language, keeps a second copy of
// the client from running for the same user (for every user when a site runs the engine in the
// client), registers the document templates, creates the main frame, loads the sites and
// undoes its own set-up at exit. Every other part of the client reaches the application
// object, the site list and the application warnings through the three accessors GetApp,
// GetSiteList and GetAppWarning, and the client configuration through GetClientConfig
// (controls/client_config.h).
//
// Linux forms of the system's facilities:
// - the settings that the system would keep in its registry ("Install"/"Language", the main
//   frame's placement) live in the settings file "vqxcwin.ini" beside "vqxc.cfg";
// - a language is the Qt translation file "vqxcwin_<code>.qm" in the locale folder, loaded
//   when present (a missing file is no error: the Polish texts stay);
// - the mark of a running client and the hand-over of a second start's file argument are
//   CSingleInstance (a lock file and a local socket);
// - the local server service is CLocalService (the vqxdnt service through an elevated runner).
//
// Start-up (InitInstance) and shut-down (ExitInstance) run the steps in a fixed order; each
// step reports its name to CAppHooks::trace, and the pieces that belong to other parts of the
// client (the site list's loading, the configuration wizard, the language dialog, the main
// frame) are hooks that those parts fill in and tests replace. Tests drive both without a
// display.
//
// Threads: everything here runs on the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/client_config.h"
#include "controls/profile_view.h"
#include "shell/local_service.h"
#include "shell/main_frame.h"
#include "ui/app_version.h"
#include "ui/doc_template.h"

class CAppWarning;
class CWarningHelper;
class CClientConfig;
class CMainFrame;
class CSingleInstance;
class CSite;
class CSiteList;
class QTranslator;

// The data-tree paths, in the order of the table of paths.
enum app_path_t {
    APP_PATH_ETC,
    APP_PATH_LIB,
    APP_PATH_LOG,
    APP_PATH_CACHE,
    APP_PATH_DATA,
    APP_PATH_KEYS,
    APP_PATH_SOUNDS,
    APP_PATH_BACKUP,
    APP_PATH_SPOOL,
    APP_PATH_WWW,
    APP_PATH_IMAGES,
    APP_PATH_CAMERA,
    APP_PATH_USER_SCREENS,
    APP_PATH_LOCALE,
    APP_PATH_COUNT
};
// The folder name of a data-tree path under the data directory.
const char *app_path_name(int path);

// Language codes.
enum { APP_LANG_PL = 0, APP_LANG_EN = 1, APP_LANG_RU = 2, APP_LANG_CN = 3 };
// 1 for "en", 2 for "ru", 3 for "cn", 0 for anything else.
int app_language_code(const QString &value);

// The first line of a dir.cfg text (at most 260 characters), without one trailing line feed;
// false when the text has no line.
bool app_dir_cfg_line(const std::string &text, std::string *line);

// Shell file command of the command line.
enum { APP_SHELL_NEW = 0, APP_SHELL_OPEN = 1 };

// What the command line asked.
struct app_command_line_t {
    int shell_command = APP_SHELL_NEW;
    QString file_name;
    bool show_splash = true;
};
// Options: "-nologo" (no splash); the first other argument is the file to open.
app_command_line_t app_parse_command_line(const QStringList &arguments);

// What start-up asks of the parts of the client that fill them in, and what tests replace.
struct CAppHooks {
    // Every start-up and shut-down step by name, in order.
    std::function<void(const char *step)> trace;
    // The full path of the running program.
    std::function<QString()> program_path;
    // The current time as seconds since 1970; false when it cannot be read.
    std::function<bool(int64_t *now)> current_time;
    // The login name of the user (empty when unknown).
    std::function<QString()> user_name;
    // The folder of the single-instance marks.
    std::function<QString()> mark_dir;
    // Makes the working directory current.
    std::function<bool(const QString &dir)> set_working_dir;
    // The language question (when no language is chosen yet): returns the chosen code text
    // ("pl", "en", ...), which the application stores.
    std::function<QString()> ask_language;
    // Makes the main frame (null on failure) and shows it.
    std::function<CMainFrame *(CMainFrameHost *host)> create_main_frame;
    // The sites: loaded from the client configuration and connected; 0 or a failure code.
    std::function<int()> load_sites;
    // Whether a loaded site is not connected, and whether any site has a device.
    std::function<bool()> any_site_disconnected;
    std::function<bool()> any_site_devices;
    // The local site: 0 none, 1 in-process, 2 local service.
    std::function<int()> local_site_mode;
    // The configuration wizard (as by its menu command).
    std::function<void()> run_wizard;
    // Disconnects the sites at exit (the main frame's close did it already when it ran).
    std::function<void()> remove_sites;
    // The runner of the local service control.
    CServiceRunner *service_runner = nullptr;
};

class CApp : public QObject, public CMainFrameHost {
    Q_OBJECT
  public:
    CApp();
    ~CApp() override;

    CAppHooks &Hooks() { return hooks_; }

    // Start-up with the program's arguments (without the program name); false stops the
    // program. exit_silently is set when the start handed over to a running client.
    bool InitInstance(const QStringList &arguments);
    bool HandedOver() const { return handed_over_; }
    // Shut-down: answers the exit code.
    int ExitInstance(int framework_result = 0);

    // SIGTERM and SIGINT close the client as closing its main window does (without its
    // question): open dialogs are cancelled first, then the window closes, saving the
    // configuration, and the event loop ends. The handler only writes a byte into a pipe that
    // the event loop watches; the work runs there. Called once by main before InitInstance.
    bool InstallStopSignals();

    // Directories, settings and language.
    void LoadDirectories();
    void InitDataPaths();
    void InitHelpFile();
    const QString &ProgramDirectory() const { return program_dir_; }
    const QString &DataDir() const { return data_dir_; }
    // Whether map tiles can be shown for the site (null: the client's own map settings): by
    // the tile server of the settings, or the files of the data directory's "map/local".
    bool IsMapAvailable(CSite *site) const;
    bool SeparateData() const { return separate_data_; }
    const QString &ClientConfigPath() const { return client_config_path_; }
    const QString &ServerConfigPath() const { return server_config_path_; }
    const QString &Path(int path) const { return paths_[path]; }
    QString LastDataFolder() const { return last_data_folder_; }
    void SetLastDataFolder(const QString &folder) { last_data_folder_ = folder; }
    QString WorkingDirectory() const;
    int LanguageCode() const { return language_; }
    bool LanguageLoaded() const { return translator_ != nullptr; }
    bool IsNotChinese() const { return language_ != APP_LANG_CN; }
    // The locale id of the thread: 2052 Chinese, 1049 Russian, 0 none set.
    unsigned ThreadLocale() const { return thread_locale_; }
    void ApplyThreadLocale();

    bool CheckSystemDate();
    bool IsAnotherInstanceRunning();
    CSingleInstance *SingleInstance() const { return instance_.get(); }

    QString BuildTitle() override;
    void ShowStartupWarnings();
    void RefreshAll() override;
    void PostRefreshToViews();
    void UpdateWarningLevel(bool force) override;
    void OpenFileArgument(const QString &path) override;
    QString GetFirstLoggedUser();
    QString GetCameraFolder(const QString &site_name, bool local_mode) const;

    // options sheet: the user options edited on the sheet opened at page (0 the first);
    // on OK written back, "vqxc.cfg" saved, every view told to redraw and the title rebuilt.
    void OpenOptions(int page);
    void OnOptions(); // the options command: the sheet at its first page

    QWidget *SetCurrentView(QWidget *view);
    QWidget *CurrentView() const { return current_view_; }
    // While a view profile is applied: the record of the window being opened (views read it
    // while they are created), else null.
    const CProfileView::ProfileWnd *ApplyRecord() const;

    // The local service.
    bool IsHostRunning();
    bool StartLocalService();
    bool StopLocalService(bool show_error, int *launch_error);
    CLocalService *LocalService() { return service_.get(); }

    CMainFrame *MainFrame() const { return main_frame_; }
    vqxw::doc_template_registry &Templates() { return templates_; }
    // The registry rows as registered (index 0 = row 1).
    vqxw::doc_template *Template(int row) const;

    // Key and mouse handling for the whole application (installed on the application
    // object by InitInstance).
    bool eventFilter(QObject *watched, QEvent *event) override;

    // CMainFrameHost.
    CSiteList *GetSiteList() override;
    CPanel *CreatePanel(QWidget *parent) override;
    bool OnAppCommand(int id) override;
    void OnUpdateAppCommand(vqxw::command_ui &ui) override;
    void ApplyProfile(const QString &name) override;
    void AddProfile() override;
    void DeleteProfile(const QString &name) override;
    void ReplaceProfile(const QString &name) override;
    void SetDefaultProfile(const QString &name) override;
    void ClearDefaultProfile() override;
    void RenameProfile(const QString &name) override;
    bool IsApplyingProfile() override;
    void OnSystemReport() override;
    // All warnings together (made at first use, when the site list exists); the system report
    // shows them.
    CWarningHelper &Warnings();
    void OnAdminPassword() override;
    void OnSites() override;
    void ShowSplash() override;
    QList<QWidget *> AllViews() override;
    bool CloseScreenEditors() override;
    void CloseAllDocuments() override;
    void ImportScreenPackage(const QString &folder, const QString &name) override;
    QString DataDirectory() override { return data_dir_; }
    QString HelpFilePath() override { return help_file_; }
    QString SettingsFilePath() override;
    QStringList ProfileNames() override;
    int ProfileViewInterval() override;
    bool HasDefaultProfile() override;
    void SaveClientConfig() override;
    unsigned WarningRevision() override;
    int CountErrors() override;
    bool FindWarning(unsigned id, main_frame_warning_t *out) override;

    // Application commands and window opening (app_commands.cpp).
    // The administrator check before a configuration command: true at once while no
    // administrator password is in force; otherwise the password is asked (Cancel: false) and
    // a wrong one shows message 42 (false).
    bool CheckAdministrator();
    void OnConfigWizard();
    void OnOpenDataFile();
    void OnLanguage();
    void OnHelpContents();
    void OnWebPage();
    void OnRemoteSupportA();
    void OnRemoteSupportB();
    void OnAbout();
    // The windows of a site's user screens, screen editors, variables and variable lists: an
    // open one is brought to the front instead of a second one (true when a window shows).
    bool OpenScreen(CSite *site, const QString &screen);
    bool OpenScreenEditor(CSite *site, const QString &screen, bool new_screen);
    bool OpenVariable(CSite *site, const QString &variable);
    bool OpenVariableList(CSite *site, const QString &text);
    // Closes the screen windows of that name and site (empty name: every screen window).
    void CloseScreens(CSite *site, const QString &screen);
    // Brings an open editor of that screen of the site to the front: false when none is open.
    bool ActivateScreenEditor(CSite *site, const QString &screen);
    // Tells the main frame when the folder "controls" of the data directory holds a screen
    // package to import.
    void CheckControlsFolder();
    // Backup, archive clean-up and the diagnostic package (backup.cpp, backup_diagnostics.cpp).
    // BackupConfig: the configuration (config) and the data cache (database) into folder, or
    // into a new dated folder of the backup directory when folder is empty; false after an
    // error box. LogToLocalSites: one line of the client log of the local site (in-process or
    // the local service). OnSendDiagnostics: the diagnostic package the user e-mails.
    bool BackupConfig(const QString &folder, bool config, bool database);
    void LogToLocalSites(const char *text);
    void OnSendDiagnostics();
    // The archive clean-up command: only with a local site (in-process or the local service),
    // behind the administrator check and the user's yes, in a wait dialog.
    void OnRemoveArchivedDuplicates();
    // Several data files opened as one: the merge of CDialogDBOpen (started in the data folder)
    // opened like a data file titled "Wybrane dane z archiwum"; the merged file goes with its
    // document. While it opens, the database-file document reads IsMultiFile and
    // MultiFileTitle.
    void OnOpenManyDataFiles();
    bool IsMultiFile() const { return multi_file_; }
    const QString &MultiFileTitle() const { return multi_file_title_; }

  private:
    // View profiles (app_profiles.cpp).
    std::unique_ptr<CProfileView> CaptureProfile(const std::string &name);
    QWidget *OpenProfileWindow(const CProfileView::ProfileWnd &record);
    void PlaceProfileFrame(QWidget *frame, const CProfileView::ProfileWnd &record);
    void SaveProfilesAndRefresh();

    void OnStopSignal();
    void CloseOnStop();
    void Trace(const char *step);
    void RegisterTemplates();
    void OnHandOver(const QString &file);
    QString ReadLanguageSetting();
    void WriteLanguageSetting(const QString &value);
    void RunRemoteSupport(int tool);
    bool ActivateOrOpen(int template_row, const QString &path);
    // Opens a database file with the database-file template (a failure logged and shown).
    vqxw::document *OpenDataFileDocument(const QString &path);

    CAppHooks hooks_;
    bool handed_over_ = false;
    app_command_line_t command_line_;

    QString program_dir_;
    QString data_dir_;
    bool separate_data_ = true;
    QString client_config_path_;
    QString server_config_path_;
    QString paths_[APP_PATH_COUNT];
    QString last_data_folder_;
    QString help_file_;

    int language_ = APP_LANG_PL;
    unsigned thread_locale_ = 0;
    QTranslator *translator_ = nullptr;

    std::unique_ptr<CSingleInstance> instance_;
    std::unique_ptr<CLocalService> service_;
    CMainFrame *main_frame_ = nullptr;
    bool filter_installed_ = false;
    uint64_t last_input_time_ = UINT64_MAX;
    int last_input_type_ = 0;
    QWidget *current_view_ = nullptr;
    std::unique_ptr<CWarningHelper> warning_helper_;

    vqxw::doc_template_registry templates_;
    std::vector<vqxw::doc_template *> template_rows_;
    bool libraries_ = false;
    bool stop_requested_ = false;
    bool started_ = false; // start-up has run to its end
    int stop_rounds_ = 0;
    // several data files opened as one
    bool multi_file_ = false;
    QString multi_file_title_;
    bool applying_profile_ = false;
    std::unique_ptr<CProfileView::ProfileWnd> apply_record_;
};

CApp *GetApp();
CSiteList *GetSiteList();
CAppWarning *GetAppWarning();
