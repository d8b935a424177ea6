// CSite: the client's object for one configured server (a "site"). It is the client library's
// site (channel, poll thread, site tables) plus what the windows need: the connect flow with
// its login dialog, questions and retries; the logged-in user and his rights byte; the cached
// copy of the server's configuration; the warnings of the site; and the two notifications
// through which the poll thread reaches the user interface (WM_DATA_CHANGED and WM_SITE_LOST
// posted to the main window).
//
// A site's password is kept as its MD5 digest only. One typed into the login dialog is kept in
// memory for the session unless the user asks to store it; it is never shown or logged.
// The first encrypted connection to a site shows the server certificate's fingerprint and asks
// before it is pinned; a certificate that differs from the pinned one is refused with a message
// that says so, and the connect ends there.
//
// States (ready / link up / refresh): not connected (false/false/false), connecting
// (false/false/true), connected (true/true/true), lost (true/false/true, until the main frame
// calls Disconnect), reconfiguring (true/true/false).
//
// Threads: the poll thread calls OnSiteChanged and OnConnectionLost; all else runs on the
// user-interface thread, long operations behind a CSiteProgress dialog.
// Locks: the refresh lock (held while a change notification is handled), then the
// configuration lock (cached configuration) — never the other way round.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/site.h"
#include "client/site_data.h"
#include "client/site_tables.h"
#include "common/cfg.h"
#include "site/progress_dialog.h"
#include "site/site_alarms.h"
#include "site/site_logdata.h"
#include "site/site_host.h"
#include "site/site_files.h"
#include "site/site_parts.h"
#include "site/site_reports.h"
#include "site/site_texts.h"

class QWidget;
class CSiteMenu;
class CDocLogData;
namespace vqxw {
class command_ui;
class doc_template;
class doc_template_registry;
class document;
}

// Connect modes of the "connect" key.
enum : int { SITE_CONNECT_MANUAL = 0, SITE_CONNECT_AT_START = 1, SITE_CONNECT_AT_LOAD = 2 };

// Rights byte of the logged user.
enum : uint8_t {
    SITE_RIGHT_READ = 0x01,
    SITE_RIGHT_OPERATE = 0x02,
    SITE_RIGHT_SCREENS = 0x04,
    SITE_RIGHT_ADMIN = 0x08,
    SITE_RIGHT_WEB = 0x10,
};

// Client codes the connect loop reacts to.
#define SITE_E_LOGIN 0x3000001c
#define SITE_E_OPEN 0x30000009
#define SITE_E_OPEN_REFUSED 0x3000001b

// Seconds since system start (the tick), replaceable by the fake clock.
uint32_t site_now_sec();

// The users of a server configuration that may log in (rights other than "e").
int site_count_users(const cfg_node_t *config);
// The login of a server configuration's file: 0 when the first user of that login has another
// password (its salted form or an older plain digest) or no rights letter, else 1 with his
// rights byte in *rights (0 when no user has that login; 255 when the file has no users and
// login and digest are empty).
int site_check_login(const cfg_node_t *config, const std::string &login,
                     const std::string &digest, uint8_t *rights);

// What the client keeps of a cached server configuration besides the tree: the mean kinetic
// temperature constants and the map server. Before any configuration was read, valid is false
// and the port 0.
struct site_config_values_t {
    double gas_constant = 8.3144621;
    double activation_energy = 83.144621;
    bool map_server_enabled = false;
    std::string map_server_address;
    uint16_t map_server_port = 0;
    bool valid = false;
};
// The values of a configuration (missing keys give the defaults; a port out of range 80).
site_config_values_t site_config_values(const cfg_node_t *config);

// The server configuration sheets, opened by the parts that build them (tests give scripted
// ones). Each edits the copy in place from the page given, and answers OK (true) or Cancel; the
// alarm sheet also tells whether it or one of its pages changed the copy. While one is missing
// its operation does nothing and answers false.
struct site_config_sheets_t {
    std::function<bool(QWidget *parent, cfg_node_t *copy, int page)> basic;
    std::function<bool(QWidget *parent, cfg_node_t *copy, int page)> advanced;
    std::function<bool(QWidget *parent, cfg_node_t *copy, int page, bool *changed)> alarms;
};
void SiteSetConfigSheets(site_config_sheets_t sheets);
const site_config_sheets_t &SiteConfigSheets();
// The readable report of a configuration, given by the configuration helpers that build it
// (false: none); while missing the configuration report does nothing.
using site_config_report_builder_t = std::function<bool(const cfg_node_t *config, std::string *text)>;
void SiteSetConfigReportBuilder(site_config_report_builder_t builder);
bool SiteConfigReportAvailable();
// The file a save-file dialog gives (filter in the dialog's own form, the suffix a name without
// one gets; the dialog asks before an existing file is replaced), empty when cancelled. Tests
// give their own; null: the file dialog.
using site_save_file_chooser_t =
    std::function<QString(QWidget *parent, const QString &filter, const QString &suffix)>;
void SiteSetSaveFileChooser(site_save_file_chooser_t chooser);
// The save-file dialog of the site's operations (the chooser given, else the file dialog that
// offers proposed first, in SiteSaveFileStart's folder, and asks before an existing file is
// replaced).
QString SiteChooseSaveFile(QWidget *parent, const QString &filter, const QString &suffix,
                           const QString &proposed = QString());
// Where that dialog starts: proposed in the folder of the last file it gave while that folder
// exists, else in the user's documents folder, else in the home folder.
QString SiteSaveFileStart(const QString &proposed);
QString SiteSaveStartPath(const QString &last, const QString &documents, const QString &home,
                          const QString &proposed);

// The site dialogs (server information, server messages, calibration certificates, report
// templates, the disconnection notice), opened by the parts that build them (tests give
// scripted ones). While one is missing its operation does nothing and answers false, and the
// site command that runs it is disabled.
struct site_info_form_t {
    QString address;
    QString name;
    bool hide_counters = false; // "-" for both byte counters
    bool connected = false;
    // While connected: what the server said of itself at connect, the logged user and his
    // rights' text, the time of the connection (-1 when not connected), the channel's byte
    // counters (the dialog reads them on its timer; null when not connected) and the server's
    // certificate (its printed text and subject; "-" without one).
    QString server, system, computer;
    QString login;
    QString rights;
    int32_t connection_time = -1;
    const std::atomic<uint32_t> *sent = nullptr;
    const std::atomic<uint32_t> *received = nullptr;
    QString certificate;
    QString certificate_subject;
};
struct site_dialogs_t {
    std::function<void(QWidget *parent, const site_info_form_t &form)> info;
    std::function<void(QWidget *parent, CSite &site)> messages;
    // OK (true) with *enable edited and *changed telling whether the user changed anything.
    std::function<bool(QWidget *parent, CSite &site, int *enable, bool *changed)> calibrations;
    // The site's disconnection notice: its state (1 a countdown runs) and its dialog.
    std::function<int(CSite &site)> disconnect_state;
    std::function<void(QWidget *parent, CSite &site)> disconnect_notice;
};
void SiteSetDialogs(site_dialogs_t dialogs);
const site_dialogs_t &SiteDialogs();
// The text id of the rights by their highest bit (8 administrator ... none blocked).
unsigned SiteRightsTextId(uint8_t rights);

class CSite : public vqxc::site, public CSiteProgressSite {
public:
    CSite();
    ~CSite() override;
    CSite(const CSite &) = delete;
    CSite &operator=(const CSite &) = delete;

    // Given by the site list before Init; parts may stay null (see site_parts.h).
    void SetHost(CSiteHost *host) { host_ = host; }
    void SetParts(CSiteParts *parts) { parts_ = parts; }
    void SetId(uint32_t id) { id_ = id; }

    // Once after construction. path NULL: no name, login or password, connect mode 1.
    // login and password are taken only when both are given (password: its digest).
    bool Init(const char *name, const char *alias, const char *path, const char *login,
              const char *password, int connect_mode, bool empty_login);
    // Removes the site's warnings, closes its windows and frees its tables (before deletion).
    void Release();

    // The connect sequence; interactive allows the login dialog, questions and retries.
    bool Connect(bool interactive);
    // Ends the connection; with refresh the application refreshes its windows.
    virtual void Disconnect(bool refresh);

    // Poll thread.
    int OnSiteChanged(int flags) override;
    void OnConnectionLost(int result, int system_code, const char *text) override;

    // Connected, logged in and every post-connect step done (raw: the channel is open).
    virtual bool IsConnected() const;
    bool IsConnected(bool raw) const { return raw ? connected() : IsConnected(); }
    virtual bool IsInProcess() const;

    void SuspendRefresh();
    void ResumeRefresh();
    bool RefreshEnabled();

    // Inactivity: the main frame's timer, and every key and click.
    virtual void CheckInactivity();
    virtual void NoteUserActivity() { TouchActivity(); }
    void TouchActivity();

    // Before a configuration change: true when this client may change it now.
    bool RequestExclusiveAccess(QWidget *parent);
    // The remotely logged-in users; false when they cannot be read.
    bool ShowUserList(QWidget *parent);
    bool VersionsDiffer();

    // The cached server configuration: read again (always with force, else when the server's
    // revision differs). On the poll thread only without a dialog (with_dialog false).
    bool LoadServerConfig(bool force, bool with_dialog = true);
    uint32_t CachedRevision();
    // A copy of a value of the cached configuration ("" when none).
    std::string GetConfigValue(const char *section, const char *key);
    // The server configuration held by the client (site_config.cpp). GetServerConfig: the
    // cached copy brought up to the server's revision (false: none). ReadServerConfig: the
    // server's configuration (command 11; by_caller: as the caller may see it) into out.
    // WriteServerConfig: the configuration to the server (command 12; restart: the server
    // reloads it and the site's devices are made again); false when the server did not take
    // it. ResendServerConfig: the server's own configuration written back with restart.
    bool GetServerConfig(QWidget *parent, uint32_t *revision = nullptr);
    void ClearServerConfigRevision();
    bool ReadServerConfig(cfg_node_t *out, bool by_caller, bool no_local_file, QWidget *parent);
    bool WriteServerConfig(const cfg_node_t *config, bool restart, bool no_local_file,
                           QWidget *parent);
    bool ResendServerConfig();
    // The values kept of the cached configuration (a copy).
    site_config_values_t GetConfigValues();
    // The configuration sheets on a fresh copy of the server's configuration (the local file
    // of a stopped local server allowed), opened at page: OK writes the copy with restart and
    // answers the write; Cancel, and an alarm sheet that changed nothing, answer true without a
    // write. False while the server runs scheduled database work, when the copy cannot be
    // read, or when the sheet has not been registered.
    bool ConfigureBasic(int page);
    bool ConfigureAdvanced(int page);
    bool ConfigureAlarms(int page);
    // The readable report of the server's configuration (the local file of a stopped local
    // server allowed) into a text file the user chooses, written whole as the report's bytes or
    // not at all: true when written; false when cancelled, unreadable, not written (message
    // 1191) or while no report builder is registered.
    bool ConfigReport();
    // Runs walk over the cached configuration under the configuration lock; false (walk not
    // run) when none is cached. walk must not reload the configuration.
    bool WithServerConfig(const std::function<void(const cfg_node_t *config)> &walk);

    // The logged user's device rights (site_parts.h; without parts everything is allowed).
    bool CheckDeviceRights(uint32_t device, uint32_t input, uint8_t kind);
    // The logged user may see the report sheet of that id (by the cached configuration).
    bool CheckSheetRights(uint32_t sheet);
    // The logged user may see the variable of the site's table (by its kind and owner; call it
    // with a copy, not under the variables' lock, which the formula check takes).
    bool CheckVariableRights(const char *name, int kind, uint32_t owner);
    // The site's error box for the calling thread's last error, with an extra text first.
    virtual void ShowError(const QString &extra_text);
    QString GetCaption(bool with_address) const;
    QString GetOwnAddressText() const;

    virtual void ShowActiveAlarms();
    virtual void OfferDisconnect();

    // What the site opens of itself (site_views.cpp). After a connect: the default view
    // profile when the client configuration names one, else the controllers' site views of the
    // pseudo device, else the default views of a site with fewer than three devices.
    void OpenStartViews();
    // The disconnection notice, modal, while connected and its countdown runs.
    void ShowDisconnectNotice();
    // The site dialogs (false while the dialog is not registered): the server information;
    // the server messages; the calibration certificates on a fresh copy of the server's
    // configuration, its "calibration"/"enable" written back when OK changed it.
    bool ShowServerInfo();
    bool ShowServerMessages();
    bool EditCalibrationCertificates();
    // The information dialog's form of the site as it is now.
    site_info_form_t ServerInfoForm();
    // The writes of the comment operations (command 44 behind a wait dialog; its result code).
    virtual int WriteLogRecord(const char *table, bool append, bool remove,
                               const site_comment_record_t &record);

    // A list of the server (command 17) cut into lines (SiteSplitListAnswer); failure: the
    // error box, false.
    bool QueryTextList(uint8_t kind, uint32_t parameter, const char *text, QStringList &lines,
                       QWidget *parent, bool show_cancel);

    // The ODBC test of the server (command 28: data source, user, password, database,
    // workstation id, table prefix) and its data sources {name, description} (command 29):
    // the client library's result code, without dialog or message.
    int TestOdbc(const char *const settings[6]);
    int GetOdbcSources(std::vector<std::pair<std::string, std::string>> &sources);

    // The server's warnings: the text of a long-operation warning, whether a warning has an
    // action (run unless test_only), and its help topic on the main frame.
    void GetLongOperationText(const vqxc::warning_entry &warning, QString &text);
    bool RunWarningAction(const vqxc::warning_entry *warning, bool test_only);
    void ShowWarningHelp(const vqxc::warning_entry *warning);
    static bool IsNonEmptyText(const char *text) { return text != nullptr && text[0] != '\0'; }

    // Accessors.
    uint32_t GetId() const { return id_; }
    QString GetName() const;
    QString GetDisplayName() const override;
    uint8_t GetRights() const { return rights_; }
    QString GetLoggedLogin() const;
    QString GetLoggedUserName();
    QString GetLoggedUserId();
    // The server time as the site data last reported it (0 before any).
    int32_t GetServerTime();
    // The site's variables table while connected and ready, else null.
    vqxc_vars_t *GetVariables();
    // Writes a variable of the server (command 21: its name, the 5-byte stored value and the
    // flag) and asks the poll thread to read the variables at once: 0 or the client code of
    // the failure or of the server's refusal.
    int SetVariable(const char *name, const uint8_t value[5], bool flag);
    int GetConnectMode() const { return connect_mode_; }
    bool GetEmptyLogin() const { return empty_login_; }
    // The configured credentials as the site list stores them (password: its digest).
    const std::string &GetLogin() const { return login_; }
    const std::string &GetPasswordDigest() const { return password_; }
    bool IsReady() const { return ready_.load(); }
    bool IsLinkUp() const { return link_up_.load(); }
    bool GetRemoveMark() const { return remove_mark_; }
    void SetRemoveMark(bool on) { remove_mark_ = on; }
    // A reload of the configuration: the stored credentials (password: its digest) and mode.
    void SetConfigured(const std::string &login, const std::string &password_digest, int connect_mode)
    {
        login_ = login;
        password_ = password_digest;
        connect_mode_ = connect_mode;
    }

    // CSiteProgressSite.
    QString GetAddressText() const override;
    bool RunsServerInProcess() const override { return IsInProcess(); }
    vqxc::site *LibrarySite() override { return this; }
    int AskServerCertificate(QWidget *parent) override;

    // The site's menus and dynamic commands (site_menu.cpp); null until the site list's parts
    // gave the site its menus. A command of another site's id answers false.
    CSiteMenu *Menu() const { return menu_; }
    void SetMenu(CSiteMenu *menu) { menu_ = menu; }
    bool OnCommand(int id);
    bool OnUpdateCommand(int id, vqxw::command_ui &ui);

    // The site's parts by subsystem.
    CSiteAlarms &Alarms() { return alarms_; }
    CSiteLogData &LogData() { return logdata_; }
    CSiteFiles &Files() { return files_; }
    CSiteReports &Reports() { return reports_; }

  private:
    // The logged-in user's section of the server configuration ("user/<n>"; empty: none) and
    // a value of it (null: none); the configuration lock held.
    std::string LoggedUserSection() const;
    const char *LoggedUserValue(const char *key) const;
    struct credentials {
        std::string login;
        std::string password; // digest
    };

    // A disconnected local site whose server does not run reads and writes the server's own
    // configuration file (unless the caller asked for the server): the file, and its read after
    // the question and, when it holds accounts, an administrator's login.
    bool UsesLocalFile(bool no_local_file);
    std::string LocalConfigFile();
    bool ReadLocalConfig(cfg_node_t *out, QWidget *parent);
    // The server reports scheduled database work: message 164 shown, true.
    bool ShowMaintenanceBusy(QWidget *parent);
    bool MaintenanceRunning();
    // A sheet on a fresh copy: run answers OK and whether to write.
    bool ConfigureWith(const std::function<bool(QWidget *parent, cfg_node_t *copy, bool *write)> &run);
    // The basic or advanced sheet (a copy of the registered one) at page; always written on OK.
    bool ConfigureSheet(const std::function<bool(QWidget *parent, cfg_node_t *copy, int page)> &sheet,
                        int page);
    site_text_info_t text_info() const;
    std::vector<std::string> local_paths();
    // The site connected again after the server restarted with a new configuration.
    bool restart_poll(QWidget *parent);
    bool pick_credentials(bool interactive, bool first, credentials *out, bool *report,
                          bool *cancelled);
    bool after_connect();
    bool wait_for_database_update();
    void set_alarm_warnings();
    void remove_warnings(int category, int sub_type);
    void set_warning(int level, int category, int sub_type, const char *text, bool show);
    void post_to_main(unsigned msg, intptr_t lparam);
    QWidget *main_window() const;

    friend class CSiteAlarms;
    friend class CSiteLogData;
    friend class CSiteFiles;
    friend class CSiteReports;

    CSiteHost *host_ = nullptr;
    CSiteParts *parts_ = nullptr;
    CSiteMenu *menu_ = nullptr;

    std::mutex refresh_lock_;
    bool refresh_enabled_ = false;
    uint32_t seen_alarm_revision_ = 0;
    uint32_t id_ = 0;
    QString fallback_name_;
    std::atomic<bool> link_up_{false};
    std::string alias_cfg_;
    std::string login_, password_;
    // Typed in the login dialog for this session only (password: its digest).
    std::string session_login_, session_password_;
    std::string logged_login_;
    uint8_t rights_ = 0;
    int connect_mode_ = SITE_CONNECT_MANUAL;
    bool remove_mark_ = false;
    std::atomic<bool> ready_{false};
    bool empty_login_ = true;
    bool init_done_ = false;
    // Set by the certificate question when a pinned certificate changed: the connect ends.
    std::atomic<bool> pin_refused_{false};

    std::mutex config_lock_;
    std::unique_ptr<cfg_node_t, void (*)(cfg_node_t *)> config_{nullptr, nullptr};
    uint32_t cached_revision_ = 0;
    site_config_values_t config_values_;

    uint32_t last_activity_ = 0;
    int inactivity_limit_ = 0;
    int ignore_inactivity_ = 0;
    int ignore_general_alarms_ = 0;

    // The parts, made last and gone first (they hold the site).
    CSiteAlarms alarms_{*this};
    CSiteLogData logdata_{*this};
    CSiteFiles files_{*this};
    CSiteReports reports_{*this};
};
