// CSiteServerConfig: the site's part for the server configuration and the logged user's rights — the
// cached copy of the server's configuration at the server's revision, reads into a caller's
// tree and writes back to the server (a disconnected local site whose server does not run: the
// server's own file), the configuration sheets and report, the exclusive access a change needs,
// the server's lists and ODBC tests, the rights checks through the site's parts, and the site's
// dialogs on the server (information, messages, calibration certificates). The cached copy
// itself is the site's state (CSite), which the other parts read through this part. Owned by
// the site (CSite::Config()).
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "ui/slot.h"

class CSite;
class QWidget;

// The users of a server configuration that may log in (rights other than "e").
int site_count_users(const cfg_node_t *config);
// The login of a server configuration's file: 0 when the first user of that login has another
// password (its salted form or an older plain digest) or no rights letter, else 1 with his
// rights byte in *rights (0 when no user has that login; 255 when the file has no users and
// login and digest are empty).
int site_check_login(const cfg_node_t *config, const std::string &login, const std::string &digest,
                     uint8_t *rights);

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
// alarm sheet also tells whether it or one of its pages changed the copy, and gets the site,
// whose server its Apply writes and whose alarm outputs its pages test. While one is missing
// its operation does nothing and answers false. The basic and advanced sheets are given their
// site too (the basic sheet's Apply sends the copy at once, and both ask for exclusive access
// before OK), and take page as their mode.
struct site_config_sheets_t {
    std::function<bool(QWidget *parent, CSite &site, cfg_node_t *copy, int page)> basic;
    std::function<bool(QWidget *parent, CSite &site, cfg_node_t *copy, int page)> advanced;
    std::function<bool(QWidget *parent, CSite &site, cfg_node_t *copy, int page, bool *changed)>
        alarms;
};
void SiteSetConfigSheets(site_config_sheets_t sheets);
const site_config_sheets_t &SiteConfigSheets();
// The readable report of a configuration, given by the configuration helpers that build it
// (false: none); the site gives its variable names and device texts. While missing the
// configuration report does nothing.
using site_config_report_builder_t =
    std::function<bool(CSite &site, const cfg_node_t *config, std::string *text)>;
void SiteSetConfigReportBuilder(site_config_report_builder_t builder);
bool SiteConfigReportAvailable();
// The file a save-file dialog gives (filter in the dialog's own form, the suffix a name without
// one gets; the dialog asks before an existing file is replaced), empty when cancelled. Tests
// give their own; null: the file dialog.
using site_save_file_chooser_t =
    std::function<QString(QWidget *parent, const QString &filter, const QString &suffix)>;
void SiteSetSaveFileChooser(site_save_file_chooser_t chooser);
bool SiteSaveFileChooserSet();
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

// The information dialog's form.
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
    // With a certificate: its verification status, issuer and SHA-1 and SHA-256 fingerprints.
    bool has_certificate = false;
    QString certificate_status, certificate_issuer, certificate_sha1, certificate_sha256;
};

// The site's dialogs on the server, opened by the parts that build them (tests give scripted
// ones): the server information, the server messages, and the calibration certificates (OK:
// true, with *enable edited and *changed telling whether the user changed anything). While one
// is missing its operation does nothing and answers false, and the site command that runs it
// is disabled.
extern vqxw::slot<void(QWidget *parent, const site_info_form_t &form)> site_info_dialog;
extern vqxw::slot<void(QWidget *parent, CSite &site)> site_messages_dialog;
extern vqxw::slot<bool(QWidget *parent, CSite &site, int *enable, bool *changed)>
    site_calibrations_dialog;
// Gives site_messages_dialog and the disconnection notice (site.h) the site's own dialogs
// (the folder's registration; tests that cleared them give them again).
void SiteSetServerDialogs();

class CSiteServerConfig {
  public:
    explicit CSiteServerConfig(CSite &site) : site_(site) {}
    CSiteServerConfig(const CSiteServerConfig &) = delete;
    CSiteServerConfig &operator=(const CSiteServerConfig &) = delete;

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

    // Before a configuration change: true when this client may change it now.
    bool RequestExclusiveAccess(QWidget *parent);
    // The remotely logged-in users; false when they cannot be read.
    bool ShowUserList(QWidget *parent);

    // A list of the server (command 17) cut into lines (SiteSplitListAnswer); failure: the
    // error box, false.
    bool QueryTextList(uint8_t kind, uint32_t parameter, const char *text, QStringList &lines,
                       QWidget *parent, bool show_cancel);

    // The ODBC test of the server (command 28: data source, user, password, database,
    // workstation id, table prefix) and its data sources {name, description} (command 29):
    // the client library's result code, without dialog or message.
    int TestOdbc(const char *const settings[6]);
    int GetOdbcSources(std::vector<std::pair<std::string, std::string>> &sources);

    // The site's dialogs (false while the dialog is not registered): the server information;
    // the server messages; the calibration certificates on a fresh copy of the server's
    // configuration, its "calibration"/"enable" written back when OK changed it.
    bool ShowServerInfo();
    bool ShowServerMessages();
    bool EditCalibrationCertificates();
    // The information dialog's form of the site as it is now.
    site_info_form_t ServerInfoForm();

  private:
    // A disconnected local site whose server does not run reads and writes the server's own
    // configuration file (unless the caller asked for the server): the file, and its read after
    // the question and, when it holds accounts, an administrator's login.
    bool UsesLocalFile(bool no_local_file);
    std::string LocalConfigFile();
    bool ReadLocalConfig(cfg_node_t *out, QWidget *parent);
    // A sheet on a fresh copy: run answers OK and whether to write.
    bool
    ConfigureWith(const std::function<bool(QWidget *parent, cfg_node_t *copy, bool *write)> &run);
    // The site connected again after the server restarted with a new configuration.
    bool restart_poll(QWidget *parent);

    CSite &site_;
};
