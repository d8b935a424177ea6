// The server configuration held by the client (site_config.h): the cached copy kept at the
// server's revision, reads into a caller's tree, and writes back to the server; the sheets and
// the report on it, the exclusive access, the rights checks, the server's lists and ODBC
// tests, and the site's dialogs on the server.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <cstring>

#include "client/connect.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "client/site_exchange.h"
#include "common/log.h"
#include "common/password.h"
#include "common/sys/file.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "controls/controls_string_ids.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_string_ids.h"
#include "sitedlg/site_users_dialog.h"
#include "srvcfg/server_config_keys.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"

namespace {

const char kSiteConfigLog[] = "site";

// The server's status when it refuses a configuration write because other users are logged in.
constexpr int kStatusOtherUsers = 40;

// A server restarting with a new configuration is asked again this often, this far apart.
constexpr int kRestartAttempts = 50;
// Fifty failed attempts pause for 10 seconds in all (50 times 200 ms), and the time of the
// connection attempts comes on top.
constexpr uint32_t kRestartPauseMs = 200;

// A tree without the revision key is judged by the key's default value.
bool site_config_supported(const cfg_node_t *config)
{
    return cfg_get_int_at(config, server_cfg::kVersionRevision.section,
                          server_cfg::kVersionRevision.key, server_cfg::kVersionRevision.def) ==
           server_cfg::kSupportedRevision;
}

// The rights byte of a user's "rights" letter (0 for another letter).
uint8_t site_rights_of_letter(const char *rights)
{
    if (rights == nullptr)
        return 0;
    // Only the first character counts. The letters r, w, s and a each add to the rights of the one
    // before, while e stands apart: it gives web access without the right to read.
    switch (rights[0]) {
    case 'a':
        return SITE_RIGHT_READ | SITE_RIGHT_OPERATE | SITE_RIGHT_SCREENS | SITE_RIGHT_ADMIN;
    case 's':
        return SITE_RIGHT_READ | SITE_RIGHT_OPERATE | SITE_RIGHT_SCREENS;
    case 'w':
        return SITE_RIGHT_READ | SITE_RIGHT_OPERATE;
    case 'r':
        return SITE_RIGHT_READ;
    case 'e':
        return SITE_RIGHT_WEB;
    default:
        return 0;
    }
}

} // namespace

// Starts from the defaults of site_config_values_t and replaces what the tree holds. The valid
// flag is set only at the end, so a null tree gives plain defaults that are not marked valid.
site_config_values_t site_config_values(const cfg_node_t *config)
{
    site_config_values_t v;
    if (config == nullptr)
        return v;
    using namespace server_cfg;
    const cfg_node_t *mkt = cfg_find_node(config, nullptr, kMktGasConstant.section);
    if (mkt != nullptr) {
        // The value already in v serves as the default, so a section with only one of the two keys
        // leaves the other constant unchanged.
        v.gas_constant = cfg_get_double(config, mkt, kMktGasConstant.key, v.gas_constant);
        v.activation_energy =
            cfg_get_double(config, mkt, kMktActivationEnergy.key, v.activation_energy);
    }
    v.map_server_enabled = cfg_get_int_at(config, kMapServerEnable.section, kMapServerEnable.key,
                                          kMapServerEnable.def) != 0;
    const char *address =
        cfg_get_value_at(config, kMapServerAddress.section, kMapServerAddress.key);
    v.map_server_address = address != nullptr ? address : kMapServerAddress.def;
    const int port =
        cfg_get_int_at(config, kMapServerPort.section, kMapServerPort.key, kMapServerPort.def);
    // The range is checked before narrowing to 16 bits: 65616 would otherwise turn into port 80,
    // but here it gives the default port.
    v.map_server_port = static_cast<uint16_t>(port >= 0 && port <= 0xffff ? port : kMapServerPort.def);
    v.valid = true;
    return v;
}

namespace {

// A static inside a function is built on first use, so sheets can be registered even while other
// static objects are still being set up. The report builder and the file chooser below are held in
// the same way.
site_config_sheets_t &site_sheets()
{
    static site_config_sheets_t sheets;
    return sheets;
}

} // namespace

void SiteSetConfigSheets(site_config_sheets_t sheets) { site_sheets() = std::move(sheets); }

namespace {

site_config_report_builder_t &site_report_builder()
{
    static site_config_report_builder_t builder;
    return builder;
}

site_save_file_chooser_t &site_save_chooser()
{
    static site_save_file_chooser_t chooser;
    return chooser;
}

// The folder of the last file the save-file dialog gave (GUI thread only).
QString &site_save_last_folder()
{
    static QString folder;
    return folder;
}

} // namespace

// The first of last and documents that is an existing folder wins; home is taken unchecked when
// neither is. With a last folder that is gone, documents "/home/u/Documents" and proposed "a.txt",
// the result is "/home/u/Documents/a.txt".
QString SiteSaveStartPath(const QString &last, const QString &documents, const QString &home,
                          const QString &proposed)
{
    QString folder = home;
    for (const QString &f : {last, documents})
        if (!f.isEmpty() && QFileInfo(f).isDir()) {
            folder = f;
            break;
        }
    // Without a proposed name the folder alone is returned, and the dialog opens there with no
    // name filled in.
    return proposed.isEmpty() ? folder : QDir(folder).filePath(proposed);
}

QString SiteSaveFileStart(const QString &proposed)
{
    return SiteSaveStartPath(site_save_last_folder(),
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                             QDir::homePath(), proposed);
}

QString SiteChooseSaveFile(QWidget *parent, const QString &filter, const QString &suffix,
                           const QString &proposed)
{
    QString path;
    // A registered chooser replaces the dialog completely: it does not get the proposed name, and
    // its path is taken without adding a suffix.
    if (site_save_chooser()) {
        path = site_save_chooser()(parent, filter, suffix);
    } else {
        // Not the program's working folder: the last folder used, else the documents.
        path = QFileDialog::getSaveFileName(parent, QString(), SiteSaveFileStart(proposed), filter);
        // The suffix is added only to a name that has none: with "txt", "plant" becomes
        // "plant.txt", while "plant.csv" stays as typed.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".") + suffix;
    }
    // A cancelled choice keeps the folder remembered before. Paths from a registered chooser are
    // remembered as well.
    if (!path.isEmpty())
        site_save_last_folder() = QFileInfo(path).absolutePath();
    return path;
}

void SiteSetConfigReportBuilder(site_config_report_builder_t builder)
{
    site_report_builder() = std::move(builder);
}

bool SiteConfigReportAvailable() { return static_cast<bool>(site_report_builder()); }

bool SiteSaveFileChooserSet() { return static_cast<bool>(site_save_chooser()); }

void SiteSetSaveFileChooser(site_save_file_chooser_t chooser)
{
    site_save_chooser() = std::move(chooser);
}

const site_config_sheets_t &SiteConfigSheets() { return site_sheets(); }

// Looks a login up among the accounts of a configuration tree. The result 0 means the account was
// found but refused. The result 1 alone grants nothing: a login that no account has also gives 1,
// with *rights 0, so the caller must test the rights as well.
int site_check_login(const cfg_node_t *config, const std::string &login,
                     const std::string &digest, uint8_t *rights)
{
    *rights = 0;
    bool any_user = false;
    cfg_iter_t it;
    const bool has_users = cfg_children_begin(config, server_cfg::kUserLogin.section, &it);
    // The iterator is used only if the section was found, since otherwise it was not set up.
    while (has_users && cfg_iter_next(&it) != nullptr) {
        const char *key = cfg_iter_key(&it);
        if (key == nullptr)
            break;
        // Set before the names are compared, so one account of whatever name is enough to rule out
        // the entry without a login below.
        any_user = true;
        const std::string section = std::string(server_cfg::kUserLogin.section) + "/" + key;
        const char *name = cfg_get_value_at(config, section.c_str(), server_cfg::kUserLogin.key);
        if (name == nullptr || login != name)
            continue;
        // The first user of that login decides.
        const char *stored = cfg_get_value_at(config, section.c_str(), server_cfg::kUserPassword.key);
        const char *letter = cfg_get_value_at(config, section.c_str(), server_cfg::kUserRights.key);
        // An account without a rights letter is refused like a wrong password, and no later
        // account with the same login is tried.
        if (letter == nullptr || !password_hash_matches(stored, digest.c_str(), nullptr))
            return 0;
        *rights = site_rights_of_letter(letter);
        return 1;
    }
    // A configuration without accounts, asked with neither login nor password, gives every right;
    // a login or a password given to it leaves the rights at 0.
    if (!any_user && login.empty() && digest.empty())
        *rights = 0xff;
    return 1;
}

// Decides for both reading and writing whether the configuration file is used in place of the
// server. That needs a site that is not connected, a host whose server is not running, and a kind
// that runs on this computer.
bool CSiteServerConfig::UsesLocalFile(bool no_local_file)
{
    if (no_local_file || site_.IsConnected() || site_.host_ == nullptr ||
        site_.host_->IsHostRunning())
        return false;
    return site_.kind() == VQXC_SITE_IN_PROCESS || site_.kind() == VQXC_SITE_LOCAL_SERVICE;
}

std::string CSiteServerConfig::LocalConfigFile()
{
    const std::vector<std::string> paths = site_.local_paths();
    // An empty name means that the paths are not known; reading and writing then fail with their
    // usual message.
    return paths.empty() ? std::string() : paths[VQXS_PATH_CONFIG];
}

// Asks first, then loads the file, checks its revision and finally the user's rights. The accounts
// are in the file itself, so it must be loaded before access is decided. The tree may thus be
// filled although the result is false, and callers may use it only on true.
bool CSiteServerConfig::ReadLocalConfig(cfg_node_t *out, QWidget *parent)
{
    if (vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CONFIG_LOCAL_FILE_ASK),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    const std::string file = LocalConfigFile();
    if (file.empty() || cfg_load(out, file.c_str()) != 0) {
        vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_CONFIG_READ_ERROR, file),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return false;
    }
    if (!site_config_supported(out)) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CONFIG_WRONG_REVISION),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // Without accounts there is nobody to check against, so the file is opened without a login.
    if (site_count_users(out) < 1)
        return true;
    // The file holds accounts: only an administrator of it may open it.
    site_login_t answer;
    answer.login = QString::fromStdString(site_.login_);
    const QString text =
        QStringLiteral("%1\r\n%2").arg(site_.GetDisplayName(), site_.GetOwnAddressText());
    // Closing the login dialog gives up without a message.
    if (!site_.host_->AskLogin(text, &answer)) return false;
    const std::string login = answer.login.toStdString();
    // An empty password stays an empty digest and is not hashed.
    const std::string digest =
        answer.password.isEmpty() ? std::string() : MakePasswordHash(answer.password.toStdString());
    // Overwrites the typed password once its digest is made; moved above the digest, this would
    // hash the zeros.
    answer.password.fill(QChar(u'\0'));
    uint8_t rights = 0;
    // Both tests are needed: an unknown login also returns 1, with no rights, and a known user may
    // lack the administrator's right.
    if (site_check_login(out, login, digest, &rights) == 1 && (rights & SITE_RIGHT_ADMIN) != 0)
        return true;
    sys_log_print(nullptr, SYS_LOG_WARNING, kSiteConfigLog,
                  "local configuration of %s refused to login '%s'", site_.name().c_str(),
                  login.c_str());
    vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CONFIG_ACCESS_DENIED), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

site_config_values_t CSiteServerConfig::GetConfigValues()
{
    // The values are copied out under the lock, because LoadServerConfig replaces them under it.
    std::lock_guard<std::mutex> hold(site_.config_lock_);
    return site_.config_values_;
}

bool CSite::MaintenanceRunning()
{
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&this->exchange());
    if (exchange == nullptr)
        return false;
    // The flag is read under the mutex of the cache data. An exchange without such data never
    // reports maintenance.
    sys::mutex_guard hold(&exchange->data().mutex);
    return exchange->data().maintenance != 0;
}

bool CSite::ShowMaintenanceBusy(QWidget *parent)
{
    // The mutex is released again before the box opens, so it is not held while the user reads the
    // message.
    if (!MaintenanceRunning())
        return false;
    vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DB_MAINTENANCE), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
    return true;
}

// The common course of the configuration dialogs: read a private copy, let run edit it, write it
// back with a restart. True includes a cancelled dialog and one without changes; false means
// maintenance, a failed read or a failed write.
bool CSiteServerConfig::ConfigureWith(
    const std::function<bool(QWidget *parent, cfg_node_t *copy, bool *write)> &run)
{
    QWidget *parent = site_.main_window();
    if (site_.ShowMaintenanceBusy(parent)) return false;
    cfg_node_t copy;
    cfg_init(&copy);
    bool result = false;
    if (ReadServerConfig(&copy, true, false, parent)) {
        // Starts as true, so a sheet that says nothing about changes, as the basic and advanced
        // ones, is written whenever it is accepted.
        bool write = true;
        if (!run(parent, &copy, &write))
            result = true; // cancelled: nothing to write
        else
            result = !write || WriteServerConfig(&copy, true, false, parent);
    }
    // Reached on each way out after cfg_init, so the tree is freed after a failed read too.
    cfg_destroy(&copy);
    return result;
}

bool CSiteServerConfig::ConfigureBasic(int page)
{
    // Takes a copy of the registered function, so registering another one while the dialog is open
    // does not touch the running one.
    const auto sheet = SiteConfigSheets().basic;
    if (!sheet)
        return false;
    return ConfigureWith([&](QWidget *parent, cfg_node_t *copy, bool *) {
        return sheet(parent, site_, copy, page);
    });
}

bool CSiteServerConfig::ConfigureAdvanced(int page)
{
    const auto sheet = SiteConfigSheets().advanced;
    if (!sheet)
        return false;
    return ConfigureWith([&](QWidget *parent, cfg_node_t *copy, bool *) {
        return sheet(parent, site_, copy, page);
    });
}

bool CSiteServerConfig::ConfigureAlarms(int page)
{
    const auto sheet = SiteConfigSheets().alarms;
    if (!sheet)
        return false;
    return ConfigureWith([&](QWidget *parent, cfg_node_t *copy, bool *write) {
        // The alarm sheet reports whether something changed. Accepting it unchanged therefore
        // writes nothing and spares the server a restart.
        bool changed = false;
        const bool ok = sheet(parent, site_, copy, page, &changed);
        *write = changed;
        return ok;
    });
}

bool CSiteServerConfig::ConfigReport()
{
    // Without a registered builder the report is not available, and nothing is read from the
    // server.
    const site_config_report_builder_t builder = site_report_builder();
    if (!builder)
        return false;
    QWidget *parent = site_.main_window();
    cfg_node_t copy;
    cfg_init(&copy);
    std::string text;
    // The builder runs only on a tree that was read successfully, and the text is ready before a
    // file name is asked for. A failed read therefore never leads to the save dialog.
    const bool built = ReadServerConfig(&copy, true, false, parent) && builder(site_, &copy, &text);
    cfg_destroy(&copy);
    if (!built)
        return false;
    const QString path = SiteChooseSaveFile(
        parent, QStringLiteral("TXT (*.txt);;All Files (*)"), QStringLiteral("txt"));
    // A cancelled choice gives false, like a failure, but without a message.
    if (path.isEmpty())
        return false;
    // The report's bytes as they are, replacing the chosen file only when all were written.
    const int rc = sys_file_write_atomic(path.toStdString().c_str(), text.data(), text.size(),
                                         SYS_FILE_MODE_KEEP);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kSiteConfigLog,
                      "configuration report of %s not written: 0x%08x", site_.name().c_str(),
                      static_cast<unsigned>(rc));
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CONFIG_REPORT_WRITE_ERROR),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CSiteServerConfig::GetServerConfig(QWidget *, uint32_t *revision)
{
    // Brings the cached copy up to the server's revision where they differ; the revision given
    // back is that of the cached copy.
    if (!LoadServerConfig(false))
        return false;
    if (revision != nullptr)
        *revision = CachedRevision();
    return true;
}

void CSiteServerConfig::ClearServerConfigRevision()
{
    std::lock_guard<std::mutex> hold(site_.config_lock_);
    // The copy itself stays, so GetConfigValue keeps answering from it. Only the revision is
    // cleared, so that the next LoadServerConfig no longer matches a server revision other than 0
    // and fetches again.
    site_.cached_revision_ = 0;
}

// Fills a tree that belongs to the caller and that the caller has initialized. The cached copy is
// neither used nor changed, so edits to this tree cannot reach the readers of the cache.
bool CSiteServerConfig::ReadServerConfig(cfg_node_t *out, bool by_caller, bool no_local_file,
                                   QWidget *parent)
{
    if (out == nullptr)
        return false;
    if (parent == nullptr) parent = site_.main_window();
    // In this case the server is not asked at all.
    if (UsesLocalFile(no_local_file))
        return ReadLocalConfig(out, parent);
    {
        CSiteProgress progress(&site_, parent != nullptr ? parent : site_.main_window());
        if (progress.Config().GetConfig(out, by_caller) != 0) {
            site_.ShowError(QString());
            return false;
        }
    }
    // A tree in another format is refused here, before a caller can edit it and write it back.
    if (!site_config_supported(out)) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CONFIG_WRONG_REVISION),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    return true;
}

// Writes either the local file or to the server. With a restart, the windows and menus are taken
// down first and built again afterwards, whether the server took the configuration or not. True
// means that it was written and that the steps needed afterwards worked too.
bool CSiteServerConfig::WriteServerConfig(const cfg_node_t *config, bool restart, bool no_local_file,
                                    QWidget *parent)
{
    if (config == nullptr)
        return false;
    if (parent == nullptr) parent = site_.main_window();
    // Asked before anything is closed, so a refusal leaves the windows as they are.
    if (site_.ShowMaintenanceBusy(parent)) return false;
    if (UsesLocalFile(no_local_file)) {
        // A stopped local server: its file, replaced whole (mode and owner kept) or not at all.
        const std::string file = LocalConfigFile();
        char *text = nullptr;
        // With no file name the chain stops before cfg_to_text and text stays null, which free
        // accepts.
        bool saved = !file.empty() && cfg_to_text(config, &text) == 0 &&
                     sys_file_write_atomic(file.c_str(), text, std::strlen(text),
                                           SYS_FILE_MODE_KEEP) == 0;
        free(text);
        if (!saved)
            vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_CONFIG_WRITE_ERROR, file),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        // The rights follow from the configuration, so they are built anew; a failure here makes
        // the result false even if the file was saved.
        if (site_.parts_ != nullptr && !site_.parts_->BuildRightsTable(site_)) return false;
        return saved;
    }

    // The devices hold the client library's devices, which a restart makes anew.
    site_.SuspendRefresh();
    // Refreshing is suspended from here on, and each return below has ResumeRefresh before it. A
    // new way out must keep to that, or the site stays suspended.
    if (restart && site_.parts_ != nullptr) {
        site_.parts_->CloseSiteWindows(site_);
        site_.parts_->ClearMenus(site_);
    }
    if (restart && site_.host_ != nullptr) site_.host_->RefreshAll();
    int rc;
    {
        CSiteProgress progress(&site_, parent);
        // The result is kept outside the block, so the progress object has ended before connecting
        // again or showing an error.
        rc = progress.Config().SetConfig(config, restart);
    }
    bool taken = rc == 0;
    // With a restart asked for, this code together with a stopped poll thread means success. If
    // the thread still runs, the same code is handled as a failure below.
    if (!taken && restart && rc == VQXC_E_SHUTDOWN && !site_.thread_running()) {
        // The server took the configuration and restarts with it: the site connects again
        // once the server answers, and so gets its devices, rights and alarms anew.
        if (!restart_poll(parent)) {
            site_.ShowError(QString());
            site_.ResumeRefresh();
            return false;
        }
        // Connecting again has replaced what the steps further down would load, so they are
        // skipped.
        site_.ResumeRefresh();
        return true;
    }
    if (!taken) {
        int code = 0, detail = 0;
        const char *text = nullptr;
        // Fetches the details of the last error at once, before a later call to the library can
        // replace them.
        vqxc_error_get(&code, &detail, &text);
        // The same refusal can come in two forms: as the library's own code, or as a server error
        // with the status in its detail.
        const bool others = code == VQXC_E_OTHER_CLIENTS ||
                            (code == VQXC_E_SERVER && detail == kStatusOtherUsers);
        // Only an administrator may send others away, so only an administrator gets the question;
        // everyone else sees the error.
        const bool ask_others = others && (site_.rights_ & SITE_RIGHT_ADMIN) != 0;
        if (!ask_others) {
            // The server did not take it: what it holds is read again below, and the caller
            // learns that the write failed.
            site_.ShowError(QString());
            sys_log_print(nullptr, SYS_LOG_WARNING, kSiteConfigLog,
                          "configuration of %s not taken by the server: 0x%08x",
                          site_.name().c_str(), static_cast<unsigned>(rc));
        }
        // The result is not used here, because the write has failed anyway.
        if (site_.parts_ != nullptr) site_.parts_->BuildRightsTable(site_);
        // A restart that failed after the poll stopped: the site polls again.
        if (restart && !site_.thread_running()) {
            CSiteProgress progress(&site_, parent);
            progress.Start();
        }
        // Builds again what was closed before the server had answered. The windows themselves are
        // not opened again.
        if (restart && site_.parts_ != nullptr) {
            site_.parts_->BuildAlarmActionIndex(site_);
            site_.parts_->CreateDevices(site_);
        }
        if (restart && site_.host_ != nullptr) site_.host_->RefreshAll();
        if (ask_others) {
            uint16_t count = 0;
            int counted;
            {
                CSiteProgress progress(&site_, parent);
                counted = progress.Config().GetSessionCount(&count);
            }
            // A count that could not be read leads to the question as well.
            if (counted != 0 || count > 0) {
                if (vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_EXCLUSIVE_NEEDED),
                                      QString(),
                                      vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) == vqxw::IDYES) {
                    CSiteProgress progress(&site_, parent);
                    // The write is not repeated after this. The caller gets false and has to write
                    // again once the others are gone.
                    if (progress.Config().DisconnectUsers() != 0) site_.ShowError(QString());
                }
            }
            site_.ResumeRefresh();
            return false;
        }
    }
    // Forced, because the revision alone may not show a difference. It runs after a refused write
    // too, so the cached copy shows what the server really holds.
    LoadServerConfig(true);
    site_.ResumeRefresh();
    if (site_.parts_ != nullptr && !site_.parts_->BuildRightsTable(site_)) return false;
    // The action index comes before the devices, and if it fails no devices are made.
    if (taken && restart) {
        if (site_.parts_ != nullptr &&
            !(site_.parts_->BuildAlarmActionIndex(site_) && site_.parts_->CreateDevices(site_)))
            return false;
        if (site_.host_ != nullptr) site_.host_->RefreshAll();
    }
    // Still false after a refused write, even though loading and building again went well.
    return taken;
}

bool CSiteServerConfig::restart_poll(QWidget *parent)
{
    (void)parent;
    // Ends the old connection before the first attempt, so that Connect starts afresh.
    site_.Disconnect(false);
    // Holds up the calling thread until the server answers or the attempts run out. A server that
    // answers at the fourth attempt costs three pauses, 600 ms.
    for (int attempt = 0; attempt < kRestartAttempts; ++attempt) {
        if (site_.Connect(false)) return true;
        sys_sleep(kRestartPauseMs);
    }
    return false;
}

// Reads the server's configuration and writes the same tree back with a restart. Both calls rule
// out the local file, so this concerns the server even where a local file could be used.
bool CSiteServerConfig::ResendServerConfig()
{
    if (!RequestExclusiveAccess(nullptr))
        return false;
    cfg_node_t tree;
    cfg_init(&tree);
    // A failed read ends the chain, so an empty or partial tree is never sent.
    bool ok = ReadServerConfig(&tree, false, true, nullptr) &&
              WriteServerConfig(&tree, true, true, nullptr);
    cfg_destroy(&tree);
    return ok;
}

// Returns true only when the server counts at most one session. Having the others disconnected
// does not make it true: the caller has to ask again afterwards.
bool CSiteServerConfig::RequestExclusiveAccess(QWidget *parent)
{
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
    if (exchange != nullptr) {
        uint8_t maintenance = 0;
        {
            // The flag is copied under the mutex, which is released before the message box opens.
            sys::mutex_guard hold(&exchange->data().mutex);
            maintenance = exchange->data().maintenance;
        }
        if (maintenance != 0) {
            if (site_.host_ == nullptr || !site_.host_->IsRotating())
                vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DB_MAINTENANCE),
                                  QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
            return false;
        }
    }
    uint16_t count = 0;
    {
        CSiteProgress progress(&site_, parent);
        if (progress.Config().GetSessionCount(&count) != 0) {
            site_.ShowError(QString());
            return false;
        }
    }
    // A count of 0 or 1 passes; from 2 on the user is asked.
    if (count <= 1) return true;
    QString list;
    {
        std::vector<vqxc_session_entry_t> sessions;
        CSiteProgress progress(&site_, parent);
        // The list of users only adds to the question. If it cannot be read, it stays empty and
        // the question is asked without it.
        if (progress.Config().GetSessions(&sessions) == 0 && !sessions.empty()) {
            list = QStringLiteral("\n\n") + vqxw::load_string(vqxw::IDS_SITE_USERS_LIST) +
                   QStringLiteral("\n");
            for (const vqxc_session_entry_t &s : sessions)
                list += QString::fromStdString(s.user) + QStringLiteral("\t") +
                        QString::fromStdString(s.host) + QStringLiteral("\n");
        }
    }
    // An administrator is first offered to disconnect the others at once. Answering no leads on to
    // the second question, which other users get straight away.
    if ((site_.rights_ & SITE_RIGHT_ADMIN) != 0) {
        const int answer =
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DISCONNECT_NOW) + list,
                              QString(), vqxw::MB_YESNO | vqxw::MB_ICONERROR);
        if (answer == vqxw::IDYES) {
            CSiteProgress progress(&site_, parent);
            if (progress.Config().DisconnectUsersNow() != 0) site_.ShowError(QString());
            return false;
        }
    }
    const int answer =
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_EXCLUSIVE_NEEDED) + list,
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
    if (answer == vqxw::IDYES) {
        CSiteProgress progress(&site_, parent);
        if (progress.Config().DisconnectUsers() != 0) site_.ShowError(QString());
    }
    // Reached after yes as well as no, since the number of sessions is not read again here.
    return false;
}

// A list without entries is a success with its own message; false means that the query failed.
bool CSiteServerConfig::ShowUserList(QWidget *parent)
{
    std::vector<vqxc_session_entry_t> sessions;
    int rc;
    {
        CSiteProgress progress(&site_, parent);
        rc = progress.Config().GetSessions(&sessions);
        if (rc != 0)
            site_.ShowError(QString());
    }
    // Tested outside the block, so the progress object is gone before the list or the message
    // opens.
    if (rc != 0)
        return false;
    if (sessions.empty()) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_NO_REMOTE_USERS), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return true;
    }
    std::vector<site_user_entry_t> users;
    users.reserve(sessions.size());
    for (const vqxc_session_entry_t &s : sessions)
        users.push_back({QString::fromStdString(s.user), QString::fromStdString(s.host), s.login_time});
    CDialogSiteUserList dialog(users, parent);
    dialog.DoModal();
    return true;
}

bool CSiteServerConfig::CheckDeviceRights(uint32_t device, uint32_t input, uint8_t kind)
{
    // A site without parts has no rights table to ask, and everything is allowed. The two checks
    // below follow the same rule.
    return site_.parts_ == nullptr || site_.parts_->CheckDeviceRights(site_, device, input, kind);
}

bool CSiteServerConfig::CheckVariableRights(const char *name, int kind, uint32_t owner)
{
    return site_.parts_ == nullptr || site_.parts_->CheckVariableRights(site_, name, kind, owner);
}

bool CSiteServerConfig::CheckSheetRights(uint32_t sheet)
{
    return site_.parts_ == nullptr || site_.parts_->CheckSheetRights(site_, sheet);
}

// Keeps the cached copy at the server's revision. Without force a matching copy is reused;
// otherwise a new tree is fetched, checked and only then put in place of the old one.
bool CSiteServerConfig::LoadServerConfig(bool force, bool with_dialog)
{
    // Read before the fetch on purpose: if the server's configuration changes meanwhile, the copy
    // is marked with the older revision and the next call fetches again. Read afterwards, it could
    // mark an old copy as current.
    const uint32_t revision = site_.config_revision();
    {
        // The lock covers only the comparison and is released for the exchange with the server, so
        // readers can go on with the old copy in the meantime.
        std::lock_guard<std::mutex> hold(site_.config_lock_);
        if (!force && site_.config_ && site_.cached_revision_ == revision) return true;
    }
    // Owned from the start with its own deleter, so each early return below frees the tree.
    std::unique_ptr<cfg_node_t, void (*)(cfg_node_t *)> tree(new cfg_node_t, site_cfg_free);
    cfg_init(tree.get());
    int rc;
    if (with_dialog) {
        CSiteProgress progress(&site_, site_.main_window());
        rc = progress.Config().GetConfig(tree.get(), false);
    } else {
        // Without the dialog no window is touched on this way: errors go to the log or only into
        // the result.
        rc = vqxc_cmd_get_config(site_.channel(), nullptr, tree.get(), false);
    }
    if (rc != 0) {
        if (with_dialog)
            site_.ShowError(QString());
        else
            sys_log_print(nullptr, SYS_LOG_WARNING, kSiteLog,
                          "configuration of %s not read again: 0x%08x", site_.name().c_str(),
                          static_cast<unsigned>(rc));
        // After a failed fetch the earlier copy and its revision stay in use.
        return false;
    }
    if (cfg_get_int_at(tree.get(), server_cfg::kVersionRevision.section,
                       server_cfg::kVersionRevision.key,
                       server_cfg::kVersionRevision.def) != server_cfg::kSupportedRevision) {
        // A configuration of another format revision is never cached.
        if (with_dialog)
            vqxw::message_box(site_.main_window(),
                              vqxw::load_string(vqxw::IDS_SITE_CONFIG_WRONG_REVISION), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONERROR);
        std::lock_guard<std::mutex> hold(site_.config_lock_);
        // The earlier copy is dropped too. GetConfigValue then gives empty strings, and the next
        // call fetches again because there is no copy.
        site_.config_.reset();
        return false;
    }
    // The tree, its revision, the values taken from it and the user's settings change under one
    // hold of the lock, so a reader that takes the lock never sees a mixture.
    std::lock_guard<std::mutex> hold(site_.config_lock_);
    site_.config_ = std::move(tree);
    site_.cached_revision_ = revision;
    site_.config_values_ = site_config_values(site_.config_.get());
    // The logged user's own settings.
    site_.ignore_inactivity_ = 0;
    site_.ignore_general_alarms_ = 0;
    // Called with config_lock_ held. That mutex is not recursive, so LoggedUserSection must not
    // take it again.
    const std::string user = site_.LoggedUserSection();
    // Without a section for the logged user both settings keep the 0 set above, and nothing
    // remains from an earlier user.
    if (!user.empty()) {
        using server_cfg::kUserIgnoreActivityInterval;
        using server_cfg::kUserIgnoreAlarmGeneral;
        site_.ignore_inactivity_ =
            cfg_get_int_at(site_.config_.get(), user.c_str(), kUserIgnoreActivityInterval.key,
                           kUserIgnoreActivityInterval.def);
        site_.ignore_general_alarms_ =
            cfg_get_int_at(site_.config_.get(), user.c_str(), kUserIgnoreAlarmGeneral.key,
                           kUserIgnoreAlarmGeneral.def);
    }
    return true;
}

uint32_t CSiteServerConfig::CachedRevision()
{
    std::lock_guard<std::mutex> hold(site_.config_lock_);
    // The value 0 stands for no copy, and also for a copy whose revision was cleared.
    return site_.config_ ? site_.cached_revision_ : 0;
}

std::string CSiteServerConfig::GetConfigValue(const char *section, const char *key)
{
    std::lock_guard<std::mutex> hold(site_.config_lock_);
    if (!site_.config_) return std::string();
    const char *value = cfg_get_value_at(site_.config_.get(), section, key);
    // Copied into a string while the lock is held, because the pointer leads into the cached tree,
    // which the next load may free. A missing key and a missing copy both give an empty string.
    return value != nullptr ? value : std::string();
}

bool CSiteServerConfig::WithServerConfig(const std::function<void(const cfg_node_t *config)> &walk)
{
    std::lock_guard<std::mutex> hold(site_.config_lock_);
    if (!site_.config_) return false;
    // The lock is held during the walk. The function must not call methods that take config_lock_,
    // such as GetConfigValue or LoadServerConfig, or it would wait for itself, and it must keep no
    // pointer into the tree.
    walk(site_.config_.get());
    return true;
}

// ---- the site's dialogs on the server ----

vqxw::slot<void(QWidget *, const site_info_form_t &)> site_info_dialog{"site_info_dialog"};
// While no dialog is installed in a slot, the method that uses it returns false and opens nothing.
vqxw::slot<void(QWidget *, CSite &)> site_messages_dialog{"site_messages_dialog"};
// The int carries the enable setting in and out, and the bool tells whether it was changed.
vqxw::slot<bool(QWidget *, CSite &, int *, bool *)> site_calibrations_dialog{
    "site_calibrations_dialog"};

// The address, the name and the counters' visibility are filled in for each site; the rest needs a
// connection with a channel.
site_info_form_t CSiteServerConfig::ServerInfoForm()
{
    site_info_form_t form;
    form.address = site_.GetAddressText();
    form.name = site_.GetCaption(false);
    const vqxc_server_t *ch = site_.channel();
    form.hide_counters = ch != nullptr && ch->in_process != 0;
    form.certificate_subject = QStringLiteral("-");
    // Testing the channel here lets the code after the early return use it without further checks.
    form.connected = site_.IsConnected(true) && ch != nullptr;
    if (!form.connected) return form;
    form.server = QString::fromStdString(ch->version_line);
    form.system = QString::fromStdString(ch->server_system);
    form.computer = QString::fromStdString(ch->server_hardware);
    form.login = site_.GetLoggedLogin();
    form.rights = vqxw::load_string(SiteRightsTextId(site_.GetRights()));
    form.connection_time = site_.connection_time();
    // These are pointers into the channel, not copies of the numbers, so the form must not be used
    // after the channel is gone.
    form.sent = &ch->bytes_sent;
    form.received = &ch->bytes_received;
    vqxc::certificate cert(ch);
    // Without a certificate the subject keeps its dash and has_certificate is left unset.
    if (!cert.empty()) {
        form.certificate_subject = QString::fromStdString(cert.subject());
        form.has_certificate = true;
        form.certificate_status = QString::fromStdString(vqxc::verify_result(ch).description());
        form.certificate_issuer = QString::fromStdString(cert.issuer());
        form.certificate_sha1 = QString::fromStdString(cert.fingerprint_sha1());
        form.certificate_sha256 = QString::fromStdString(cert.fingerprint_sha256());
        // Printing the certificate may throw. The other fields are filled by then, so the form is
        // still returned, only without the full text.
        try {
            form.certificate = QString::fromStdString(cert.text());
        } catch (const std::ios_base::failure &) {
            sys_log_print(nullptr, SYS_LOG_WARNING, kSiteConfigLog,
                          "the certificate of site %u cannot be printed", site_.GetId());
        }
    }
    return form;
}

bool CSiteServerConfig::ShowServerInfo()
{
    const auto dialog = site_info_dialog.get();
    if (!dialog) return false;
    // The form is a temporary that lives until the dialog call returns.
    dialog(site_.main_window(), ServerInfoForm());
    return true;
}

bool CSiteServerConfig::ShowServerMessages()
{
    const auto dialog = site_messages_dialog.get();
    if (!dialog) return false;
    dialog(site_.main_window(), site_);
    return true;
}

bool CSiteServerConfig::EditCalibrationCertificates()
{
    const auto dialog = site_calibrations_dialog.get();
    if (!dialog) return false;
    QWidget *parent = site_.main_window();
    cfg_node_t copy;
    cfg_init(&copy);
    bool result = false;
    if (ReadServerConfig(&copy, true, false, parent)) {
        using server_cfg::kCalibrationEnable;
        int enable = cfg_get_int_at(&copy, kCalibrationEnable.section, kCalibrationEnable.key,
                                    kCalibrationEnable.def);
        bool changed = false;
        // Once the configuration is read, cancelling or changing nothing counts as success.
        result = true;
        if (dialog(parent, site_, &enable, &changed) && changed) {
            // The setting must be in the tree before the write. If it cannot be set, nothing is
            // sent and the server is not restarted.
            result = cfg_set_int_at(&copy, kCalibrationEnable.section, kCalibrationEnable.key,
                                    enable) == 0 &&
                     WriteServerConfig(&copy, true, false, parent);
        }
    }
    cfg_destroy(&copy);
    return result;
}

bool CSiteServerConfig::QueryTextList(uint8_t kind, uint32_t parameter, const char *text,
                                QStringList &lines, QWidget *parent, bool show_cancel)
{
    std::string answer;
    int rc;
    {
        CSiteProgress progress(&site_, parent);
        rc = progress.Config().GetList(kind, parameter, text, &answer, show_cancel);
    }
    // Emptied before the result is tested, so a failed query leaves no lines of an earlier one.
    lines.clear();
    if (rc != 0) {
        site_.ShowError(QString());
        return false;
    }
    // Passed with its size, so the text need not end at its first zero byte.
    lines = SiteSplitListAnswer(answer.data(), answer.size());
    return true;
}

int CSiteServerConfig::TestOdbc(const char *const settings[6])
{
    // Only the result code tells the outcome: no progress object and no message are used here.
    return vqxc_cmd_test_odbc(site_.channel(), nullptr, settings);
}

int CSiteServerConfig::GetOdbcSources(std::vector<std::pair<std::string, std::string>> &sources)
{
    // The list is filled anew on each call, so entries of an earlier call are gone even if the
    // command fails.
    sources.clear();
    return vqxc_cmd_get_odbc_info(site_.channel(), nullptr, &sources);
}
