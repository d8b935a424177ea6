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
#include "site/site_config.h"
#include "site/site_logdata.h"
#include "site/site_host.h"
#include "site/site_files.h"
#include "site/site_parts.h"
#include "site/site_reports.h"
#include "site/site_screens.h"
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

// The site's disconnection notice, opened by the part that builds it (tests give scripted
// ones): its state (1 a countdown runs) and its dialog. While either is missing the site offers
// no notice.
extern vqxw::slot<int(CSite &site)> site_disconnect_state;
extern vqxw::slot<void(QWidget *parent, CSite &site)> site_disconnect_notice;
// The site's notice as the poll thread last left it, copied under the site data's lock (a site
// without the table exchange, or not connected, has none).
struct site_disconnect_snapshot_t;
site_disconnect_snapshot_t SiteDisconnectSnapshot(CSite &site);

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
    CSiteHost *Host() const { return host_; }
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

    bool VersionsDiffer();

    // The site's error box for the calling thread's last error, with an extra text first.
    virtual void ShowError(const QString &extra_text);
    QString GetCaption(bool with_address) const;
    QString GetOwnAddressText() const;

    virtual void ShowActiveAlarms();
    virtual void OfferDisconnect();

    // The disconnection notice (site_views.cpp), modal, while connected and its countdown runs.
    void ShowDisconnectNotice();
    // The writes of the comment operations (command 44 behind a wait dialog; its result code).
    virtual int WriteLogRecord(const char *table, bool append, bool remove,
                               const site_comment_record_t &record);

    // The server's warnings: the text of a long-operation warning, whether a warning has an
    // action (run unless test_only), and its help topic on the main frame.
    void GetLongOperationText(const vqxc::warning_entry &warning, QString &text);
    bool RunWarningAction(const vqxc::warning_entry *warning, bool test_only);
    void ShowWarningHelp(const vqxc::warning_entry *warning);
    // The help topic of a window of the site (kSiteHelpBase plus the window's id, site_host.h).
    void ShowHelp(unsigned long context);
    static bool IsNonEmptyText(const char *text) { return text != nullptr && text[0] != '\0'; }

    // Accessors.
    uint32_t GetId() const { return id_; }
    QString GetName() const;
    QString GetDisplayName() const override;
    uint8_t GetRights() const { return rights_; }
    QString GetLoggedLogin() const;
    QString GetLoggedUserName();
    QString GetLoggedUserId();
    // Whether the logged user's rights restrict which alarms and events he may see, and whether
    // he may see those of an entry of the site's alarm-action table (null: no). Without the
    // site's parts nothing is restricted.
    bool IsRightsFilterActive();
    bool CheckEventRights(const vqx_alarm_action_rec_t *entry);
    bool CheckActiveAlarmRights(const vqx_alarm_active_rec_t &entry);
    bool CheckTableRights(int32_t type, const char *name);
    // The server time as the site data last reported it (0 before any).
    int32_t GetServerTime();
    // The site's variables table while connected and ready, else null.
    vqxc_vars_t *GetVariables();
    int GetConnectMode() const { return connect_mode_; }
    bool GetEmptyLogin() const { return empty_login_; }
    // The configured credentials as the site list stores them (password: its digest).
    const std::string &GetLogin() const { return login_; }
    const std::string &GetStoredPasswordDigest() const { return password_; }
    // The digest of the password the logged user logged in with (kept in memory for the
    // session only; empty when not connected), and its replacement after a password change.
    const std::string &GetPasswordDigest() const { return logged_password_; }
    void SetPasswordDigest(const std::string &digest) { logged_password_ = digest; }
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
    CSiteServerConfig &Config() { return configuration_; }
    CSiteLogData &LogData() { return logdata_; }
    CSiteFiles &Files() { return files_; }
    CSiteReports &Reports() { return reports_; }
    CSiteScreens &Screens() { return screens_; }

  private:
    // The logged-in user's section of the server configuration ("user/<n>"; empty: none) and
    // a value of it (null: none); the configuration lock held.
    std::string LoggedUserSection() const;
    const char *LoggedUserValue(const char *key) const;
    struct credentials {
        std::string login;
        std::string password; // digest
    };

    // The server reports scheduled database work: message 164 shown, true.
    bool ShowMaintenanceBusy(QWidget *parent);
    bool MaintenanceRunning();
    site_text_info_t text_info() const;
    std::vector<std::string> local_paths();
    bool pick_credentials(bool interactive, bool first, credentials *out, bool *report,
                          bool *cancelled);
    bool after_connect();
    // The status-bar text of a connect whose cache database was found damaged and set aside.
    void ShowCacheSetAside();
    bool wait_for_database_update();
    void set_alarm_warnings();
    void remove_warnings(int category, int sub_type);
    // The disconnection warning while another user's lease counts down to this client's end.
    void set_disconnect_warning();
    void set_warning(int level, int category, int sub_type, const char *text, bool show);
    void post_to_main(unsigned msg, intptr_t lparam);
    QWidget *main_window() const;

    friend class CSiteAlarms;
    friend class CSiteServerConfig;
    friend class CSiteLogData;
    friend class CSiteFiles;
    friend class CSiteReports;
    friend class CSiteScreens;

    CSiteHost *host_ = nullptr;
    CSiteParts *parts_ = nullptr;
    CSiteMenu *menu_ = nullptr;

    std::mutex refresh_lock_;
    bool refresh_enabled_ = false;
    uint32_t seen_alarm_revision_ = 0;
    // The disconnection warning is set: a countdown of another user's lease concerns this client.
    std::atomic<bool> disconnect_warned_{false};
    uint32_t id_ = 0;
    QString fallback_name_;
    std::atomic<bool> link_up_{false};
    std::string alias_cfg_;
    std::string login_, password_;
    // Typed in the login dialog for this session only (password: its digest).
    std::string session_login_, session_password_;
    std::string logged_login_;
    std::string logged_password_;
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
    CSiteServerConfig configuration_{*this};
    CSiteLogData logdata_{*this};
    CSiteFiles files_{*this};
    CSiteReports reports_{*this};
    CSiteScreens screens_{*this};
};
