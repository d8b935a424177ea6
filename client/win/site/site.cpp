#include "site/site.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ios>

#include "client/commands.h"
#include "client/connect.h"
#include "client/inprocess.h"
#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "controls/app_warning.h"
#include "db/tablelist.h"
#include "site/site_string_ids.h"
#include "site/site_texts.h"
#include "sitedlg/site_cert_dialog.h"
#include "sitedlg/site_disconnect_dialog.h"
#include "srvcfg/server_config_keys.h"
#include "ui/app_version.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"

namespace {

constexpr const char *kSiteLog = "site";

void site_cfg_free(cfg_node_t *tree)
{
    cfg_destroy(tree);
    delete tree;
}

std::string site_text(const QString &s) { return s.toStdString(); }

// The wait of the database-update loop between two looks at the status byte.
constexpr uint32_t kSiteDbUpdateStepMs = 500;

struct site_db_wait_t {
    vqxc::table_exchange *exchange;
    std::atomic<bool> *link_up;
};

bool site_db_updating(uint8_t status) { return status < 128 || status == 254; }

} // namespace

uint32_t site_now_sec() { return static_cast<uint32_t>(sys_tick_ms() / 1000); }

int site_count_users(const cfg_node_t *config)
{
    int count = 0;
    cfg_iter_t it;
    if (!cfg_children_begin(config, server_cfg::kUserRights.section, &it))
        return 0;
    while (cfg_iter_next(&it) != nullptr) {
        const char *key = cfg_iter_key(&it);
        if (key == nullptr)
            break;
        const std::string path = std::string(server_cfg::kUserRights.section) + "/" + key;
        const char *rights = cfg_get_value_at(config, path.c_str(), server_cfg::kUserRights.key);
        if (rights == nullptr || std::strcmp(rights, "e") != 0)
            ++count;
    }
    return count;
}

CSite::CSite()
    : fallback_name_(vqxw::load_string(vqxw::IDS_SITE_NO_NAME)), last_activity_(site_now_sec())
{
}

CSite::~CSite()
{
    // The poll thread must end while this object is whole.
    if (connected() || thread_running())
        vqxc_site_disconnect(nullptr);
    std::lock_guard<std::mutex> hold(config_lock_);
    config_.reset();
}

bool CSite::Init(const char *name, const char *alias, const char *path, const char *login,
                 const char *password, int connect_mode, bool empty_login)
{
    link_up_.store(false);
    set_exchange(std::make_unique<vqxc::table_exchange>());
    const std::vector<std::string> paths = local_paths();
    std::vector<const char *> dirs;
    for (const std::string &p : paths)
        dirs.push_back(p.c_str());
    const std::string program = host_ != nullptr ? host_->ProgramDir() : std::string();
    const bool client_log = host_ != nullptr && host_->ClientLogEnabled();
    const int rc = vqxc_site_create(false, path != nullptr && name != nullptr ? name : nullptr,
                                    path, dirs.size() == VQXS_PATH_COUNT ? dirs.data() : nullptr,
                                    program.empty() ? nullptr : program.c_str(), client_log);
    if (rc != 0) {
        ShowError(QString());
        return false;
    }
    if (path == nullptr) {
        login_.clear();
        password_.clear();
        connect_mode = SITE_CONNECT_AT_START;
    } else {
        if (alias != nullptr)
            alias_cfg_ = alias;
        if (login != nullptr && password != nullptr) {
            login_ = login;
            password_ = password;
        }
    }
    empty_login_ = empty_login;
    connect_mode_ = connect_mode;
    if (parts_ != nullptr)
        parts_->BuildSiteMenu(*this);
    init_done_ = true;
    return true;
}

void CSite::Release()
{
    remove_warnings(0, 0);
    if (parts_ != nullptr) {
        parts_->CloseSiteWindows(*this);
        parts_->FreeAlarmActionIndex(*this);
    }
    if (connected() || thread_running())
        vqxc_site_disconnect(nullptr);
    exchange().clear(*this);
}

std::vector<std::string> CSite::local_paths()
{
    std::vector<std::string> paths;
    if (host_ != nullptr)
        paths = host_->LocalPaths();
    if (paths.size() != VQXS_PATH_COUNT)
        paths.clear();
    return paths;
}

// ---- connect ----

bool CSite::pick_credentials(bool interactive, bool first, credentials *out, bool *report,
                             bool *cancelled)
{
    *cancelled = false;
    const bool configured_whole = !login_.empty() && !password_.empty();
    if (!interactive || configured_whole) {
        out->login = login_;
        out->password = password_;
        return true;
    }
    if (first && connect_mode_ == SITE_CONNECT_AT_START && empty_login_) {
        // The silent first try with what is configured; a refused login asks next time.
        out->login = login_;
        out->password = password_;
        *report = false;
        return true;
    }
    site_login_t answer;
    if (!session_login_.empty())
        answer.login = QString::fromStdString(session_login_);
    else
        answer.login = QString::fromStdString(login_);
    const QString text =
        QStringLiteral("%1\r\n%2").arg(GetDisplayName(), GetOwnAddressText());
    if (host_ == nullptr || !host_->AskLogin(text, &answer)) {
        *cancelled = true;
        return false;
    }
    out->login = site_text(answer.login);
    out->password = answer.password.isEmpty() ? std::string()
                                               : MakePasswordHash(site_text(answer.password));
    answer.password.fill(QChar(u'\0'));
    session_login_ = out->login;
    session_password_ = out->password;
    if (answer.remember) {
        login_ = out->login;
        password_ = out->password;
    }
    return true;
}

bool CSite::Connect(bool interactive)
{
    seen_alarm_revision_ = 0;
    ResumeRefresh();
    pin_refused_.store(false);
    bool first = true;
    bool use_configured = false; // in-process engine without users: no dialog ever
    QWidget *parent = main_window();

    for (int attempt = 0; attempt < 1000; ++attempt) {
        bool report = true;
        credentials used;
        int rc = 0;

        if (IsInProcess()) {
            if (host_ != nullptr && host_->IsHostRunning()) {
                const int answer = vqxw::message_box(
                    parent, vqxw::load_string(vqxw::IDS_SITE_HOST_RUNNING), QString(),
                    vqxw::MB_OKCANCEL | vqxw::MB_ICONWARNING);
                if (answer != vqxw::IDOK || !host_->ConvertInternalToLocal())
                    return false;
                host_->LoadSites();
                return true;
            }
            const std::vector<std::string> paths = local_paths();
            if (!paths.empty()) {
                cfg_node_t local;
                cfg_init(&local);
                if (cfg_load(&local, paths[VQXS_PATH_CONFIG].c_str()) == 0 &&
                    site_count_users(&local) < 1)
                    use_configured = true;
                cfg_destroy(&local);
            }
            if (use_configured) {
                used.login = login_;
                used.password = password_;
            } else {
                bool cancelled = false;
                if (!pick_credentials(interactive, first, &used, &report, &cancelled))
                    return true; // the user cancelled: nothing to report
            }
            std::vector<const char *> dirs;
            for (const std::string &p : paths)
                dirs.push_back(p.c_str());
            vqxs_open_params_t params{};
            params.paths = dirs.empty() ? nullptr : dirs.data();
            params.user = used.login.c_str();
            params.password = used.password.c_str();
            CSiteProgress progress(this, parent);
            rc = progress.ConnectLocal(&params);
        } else {
            bool cancelled = false;
            if (!pick_credentials(interactive, first, &used, &report, &cancelled))
                return true;
            CSiteProgress progress(this, parent);
            rc = progress.ConnectRemote(used.login.c_str(), used.password.c_str());
        }

        if (rc == 0) {
            logged_login_ = used.login;
            logged_password_ = used.password;
            rights_ = rights();
            empty_login_ = used.login.empty();
            if (!IsInProcess() && host_ != nullptr && !host_->SaveSites()) {
                Disconnect(true);
                return false;
            }
            break;
        }

        // The failure.
        int code = 0, system_code = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &system_code, &text);
        sys_log_print(nullptr, SYS_LOG_INFO, kSiteLog, "connect of %s failed: 0x%08x",
                      name().c_str(), static_cast<unsigned>(code));
        if (pin_refused_.load()) {
            // The changed certificate was shown with its own message.
            ready_.store(false);
            link_up_.store(false);
            return false;
        }
        // The silent first try sends empty credentials, which the server may refuse as a
        // malformed login rather than a wrong one: both lead to the login dialog.
        const bool refused_silently =
            !report && (code == SITE_E_LOGIN || code == static_cast<int>(VQXC_E_SERVER));
        if (!refused_silently)
            ShowError(QString());
        if (!interactive)
            break;
        if (refused_silently) {
            first = false;
            continue;
        }
        bool ask_retry = code == SITE_E_LOGIN;
        if (code == SITE_E_OPEN || code == SITE_E_OPEN_REFUSED) {
            if (kind() == VQXC_SITE_LOCAL_SERVICE && host_ != nullptr &&
                !host_->IsHostRunning()) {
                const int answer = vqxw::message_box(
                    parent, vqxw::load_string(vqxw::IDS_SITE_START_SERVICE), QString(),
                    vqxw::MB_OKCANCEL | vqxw::MB_ICONWARNING);
                if (answer != vqxw::IDOK)
                    break;
                host_->StartLocalService();
                continue; // the same attempt again
            }
            ask_retry = true;
        }
        if (!ask_retry)
            break;
        const int answer =
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_RETRY_CONNECT), QString(),
                              vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
        if (answer != vqxw::IDYES)
            break;
        first = false;
    }

    if (!connected()) {
        ready_.store(false);
        link_up_.store(false);
        return false;
    }
    ready_.store(true);
    link_up_.store(true);
    return after_connect();
}

bool CSite::wait_for_database_update()
{
    auto &exchange = static_cast<vqxc::table_exchange &>(this->exchange());
    uint8_t status = 0;
    bool ready = false;
    {
        sys::mutex_guard hold(&exchange.data().mutex);
        status = exchange.data().status;
        ready = exchange.data().ready;
    }
    if (!ready || !site_db_updating(status))
        return true;

    CDialogProgress progress(main_window());
    progress.SetStatusTextId(vqxw::IDS_SITE_DB_UPDATE);
    site_db_wait_t wait{&exchange, &link_up_};
    progress.Execute(
        [](void *data, const vqxs_host_sink_t *host) -> int {
            auto *w = static_cast<site_db_wait_t *>(data);
            for (;;) {
                uint8_t s = 0;
                {
                    sys::mutex_guard hold(&w->exchange->data().mutex);
                    s = w->exchange->data().status;
                }
                if (!site_db_updating(s) || !w->link_up->load())
                    return 0;
                if (host != nullptr && host->callback != nullptr &&
                    host->callback(host->user_data, 2, s, 0, nullptr) == PROGRESS_ANSWER_CANCEL)
                    return PROGRESS_ANSWER_CANCEL;
                sys_sleep(kSiteDbUpdateStepMs);
            }
        },
        &wait, 0, false);
    Disconnect(true);
    vqxw::message_box(main_window(), vqxw::load_string(vqxw::IDS_SITE_DB_UPDATED), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
    return false;
}

bool CSite::after_connect()
{
    if (!wait_for_database_update())
        return false;
    bool ok = configuration_.LoadServerConfig(true);
    if (ok && parts_ != nullptr) {
        ok = parts_->BuildAlarmActionIndex(*this) && parts_->BuildRightsTable(*this) &&
             parts_->CreateDevices(*this) && parts_->BuildScreenMenu(*this);
    }
    if (!ok) {
        Disconnect(true);
        return false;
    }
    {
        using server_cfg::kUserActivityInterval;
        const std::string minutes =
            configuration_.GetConfigValue(kUserActivityInterval.section, kUserActivityInterval.key);
        inactivity_limit_ = minutes.empty() ? kUserActivityInterval.def : std::atoi(minutes.c_str());
    }
    TouchActivity();

    if (VersionsDiffer()) {
        const vqxs_version_t v = server_version();
        const app_version_t server{v.major, v.minor, v.patch, v.beta, 0};
        const QString server_text =
            QStringLiteral("%1 %2").arg(QString::fromStdString(channel()->version_line),
                                        FormatVersion(&server));
        const QString text = vqxw::format_string(vqxw::IDS_SITE_VERSIONS_WARNING,
                                                 site_text(FormatVersion()).c_str(),
                                                 site_text(server_text).c_str());
        set_warning(APP_WARNING_ERROR, APP_WARNING_VERSION, 1, text.toUtf8().constData(), false);
    }
    if (host_ != nullptr) {
        for (QWidget *view : host_->AllViews())
            vqxw::send_message(view, vqxw::WM_RENEW_DB_CALLBACK);
        host_->RefreshAll();
    }
    if (parts_ != nullptr) {
        parts_->OpenStartViews(*this);
        if (!logged_login_.empty() && parts_->IsPasswordExpired(*this) &&
            !parts_->ChangePassword(*this)) {
            Disconnect(true);
            return false;
        }
    }
    if (host_ != nullptr) {
        host_->UpdateWarningLevel(true);
        if ((rights_ & SITE_RIGHT_SCREENS) != 0)
            host_->CheckControlsFolder();
    }
    ShowCacheSetAside();
    return true;
}

void CSite::ShowCacheSetAside()
{
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&exchange());
    if (tables == nullptr || tables->data().cache_set_aside.empty() || host_ == nullptr)
        return;
    // The library logged both files when it set the damaged one aside.
    host_->ShowStatusText(vqxw::format_string(vqxw::IDS_SITE_CACHE_SET_ASIDE,
                                              site_text(GetDisplayName()).c_str(),
                                              tables->data().cache_set_aside.c_str()));
}

void CSite::Disconnect(bool refresh)
{
    std::fill(logged_password_.begin(), logged_password_.end(), '\0');
    logged_password_.clear();
    const bool was = ready_.exchange(false);
    if (was)
        SuspendRefresh();
    if (parts_ != nullptr) {
        parts_->CloseSiteWindows(*this);
        parts_->FreeRightsTable(*this);
        parts_->ClearMenus(*this);
    }
    if (refresh && host_ != nullptr)
        host_->RefreshAll();
    if (was || connected() || thread_running()) {
        QWidget *parent = main_window();
        if (parent != nullptr) {
            CSiteProgress progress(this, parent);
            progress.Disconnect();
        } else {
            vqxc_site_disconnect(nullptr);
        }
    }
    remove_warnings(0, 0);
    link_up_.store(false);
    if (refresh && host_ != nullptr)
        host_->RefreshAll();
}

// ---- poll thread ----

int CSite::OnSiteChanged(int flags)
{
    std::lock_guard<std::mutex> hold(refresh_lock_);
    if (!refresh_enabled_)
        return 0;
    if ((flags & VQXC_CHANGED_SITE_DATA) != 0 && parts_ != nullptr)
        parts_->NotifyDevicesDataChanged(*this);
    post_to_main(vqxw::WM_DATA_CHANGED, 0);
    set_alarm_warnings();
    set_disconnect_warning();

    uint32_t cached = 0;
    {
        std::lock_guard<std::mutex> c(config_lock_);
        cached = config_ ? cached_revision_ : 0;
    }
    if (cached != 0 && cached != config_revision()) configuration_.LoadServerConfig(true, false);
    return 0;
}

void CSite::set_alarm_warnings()
{
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&this->exchange());
    if (exchange == nullptr)
        return;
    vqxc_alarms_t *alarms = &exchange->tables().alarms;
    uint32_t revision = 0;
    {
        sys::mutex_guard hold(&alarms->mutex);
        revision = alarms->revision;
    }
    if (revision == seen_alarm_revision_)
        return;
    seen_alarm_revision_ = revision;
    if (vqxc_alarms_any_on(alarms)) {
        set_warning(APP_WARNING_WARNING, APP_WARNING_ALARMS, 2, "", false);
        if (alarms_.HasNewAlarms()) {
            alarms_.AcknowledgeNewAlarms();
            set_warning(APP_WARNING_WARNING, APP_WARNING_ALARMS, 1, "", false);
        }
    } else {
        set_warning(APP_WARNING_FINE, APP_WARNING_ALARMS, 2, "", false);
    }
    set_warning(vqxc_alarms_general_on(alarms) ? APP_WARNING_ERROR : APP_WARNING_FINE,
                APP_WARNING_ALARMS, 3, "", false);
}

void CSite::set_disconnect_warning()
{
    const site_disconnect_snapshot_t notice = SiteDisconnectSnapshot(*this);
    const bool wanted = notice.state == 1 && !notice.others;
    if (disconnect_warned_.exchange(wanted) == wanted)
        return;
    // Its action opens the notice (the main frame's warning, OfferDisconnect).
    if (wanted)
        set_warning(APP_WARNING_WARNING, APP_WARNING_DISCONNECT, 0, "", false);
    else if (host_ != nullptr && host_->Warnings() != nullptr)
        host_->Warnings()->Remove(this, APP_WARNING_DISCONNECT, 0);
}

void CSite::OnConnectionLost(int result, int system_code, const char *text)
{
    (void)system_code;
    (void)text;
    if (result == 0 || main_window() == nullptr)
        return;
    bool expected = true;
    if (!link_up_.compare_exchange_strong(expected, false))
        return;
    remove_warnings(0, 0);
    post_to_main(vqxw::WM_SITE_LOST, reinterpret_cast<intptr_t>(this));
}

// ---- state ----

bool CSite::IsConnected() const { return connected() && ready_.load(); }

bool CSite::IsInProcess() const { return kind() == VQXC_SITE_IN_PROCESS; }

void CSite::SuspendRefresh()
{
    std::lock_guard<std::mutex> hold(refresh_lock_);
    refresh_enabled_ = false;
}

void CSite::ResumeRefresh()
{
    std::lock_guard<std::mutex> hold(refresh_lock_);
    refresh_enabled_ = true;
}

bool CSite::RefreshEnabled()
{
    std::lock_guard<std::mutex> hold(refresh_lock_);
    return refresh_enabled_;
}

void CSite::TouchActivity() { last_activity_ = site_now_sec(); }

void CSite::CheckInactivity()
{
    if (inactivity_limit_ == 0 || ignore_inactivity_ != 0 || !IsConnected())
        return;
    const uint32_t idle = site_now_sec() - last_activity_;
    if (idle > static_cast<uint32_t>(inactivity_limit_) * 60u)
        Disconnect(true);
}

bool CSite::VersionsDiffer()
{
    // The version of the current connection, or the last one the base site recorded.
    const vqxs_version_t v = server_version();
    if (v.major == 0)
        return false;
    return v.major != g_app_version.major || v.minor != g_app_version.minor ||
           v.patch != g_app_version.build || v.beta != g_app_version.beta;
}

// ---- exclusive access ----

// ---- cached configuration ----

// ---- texts ----

site_text_info_t CSite::text_info() const
{
    site_text_info_t info{};
    info.display_name = GetDisplayName();
    info.path = path().c_str();
    info.connected = IsConnected();
    info.versions_differ = const_cast<CSite *>(this)->VersionsDiffer();
    return info;
}

void CSite::ShowError(const QString &extra_text)
{
    const site_text_info_t info = text_info();
    const std::string extra = site_text(extra_text);
    site_show_error(&info, extra.empty() ? nullptr : extra.c_str());
}

QString CSite::GetCaption(bool with_address) const
{
    return site_caption(text_info(), with_address);
}

QString CSite::GetOwnAddressText() const { return ::GetAddressText(path().c_str()); }

QString CSite::GetAddressText() const { return GetOwnAddressText(); }

void CSite::ShowActiveAlarms()
{
    if (parts_ != nullptr)
        parts_->ShowActiveAlarms(*this);
}

void CSite::OfferDisconnect()
{
    if (parts_ != nullptr)
        parts_->OfferDisconnect(*this);
}

QString CSite::GetName() const
{
    return name().empty() ? fallback_name_ : QString::fromStdString(name());
}

QString CSite::GetDisplayName() const
{
    if (!alias().empty())
        return QString::fromStdString(alias());
    if (!alias_cfg_.empty())
        return QString::fromStdString(alias_cfg_);
    return GetName();
}

int32_t CSite::GetServerTime()
{
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&this->exchange());
    if (exchange == nullptr)
        return 0;
    sys::mutex_guard hold(&exchange->data().mutex);
    return exchange->data().server_time;
}

vqxc_vars_t *CSite::GetVariables()
{
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&this->exchange());
    if (exchange == nullptr || !IsConnected())
        return nullptr;
    return &exchange->tables().vars;
}

QString CSite::GetLoggedLogin() const { return QString::fromStdString(logged_login_); }

// The path of the logged-in user's section of the server configuration ("user/<n>"); empty
// when there is none. The configuration lock is held by the caller.
std::string CSite::LoggedUserSection() const
{
    using server_cfg::kUserLogin;
    cfg_iter_t it;
    if (logged_login_.empty() || !config_ || !cfg_children_begin(config_.get(), kUserLogin.section, &it))
        return std::string();
    while (cfg_iter_next(&it) != nullptr) {
        const char *section = cfg_iter_key(&it);
        if (section == nullptr)
            break;
        const std::string path = std::string(kUserLogin.section) + "/" + section;
        const char *login = cfg_get_value_at(config_.get(), path.c_str(), kUserLogin.key);
        if (login != nullptr && logged_login_ == login)
            return path;
    }
    return std::string();
}

// A value of the logged-in user's section of the server configuration; NULL when the user or
// the key is not there. The configuration lock is held by the caller.
const char *CSite::LoggedUserValue(const char *key) const
{
    const std::string user = LoggedUserSection();
    return user.empty() ? nullptr : cfg_get_value_at(config_.get(), user.c_str(), key);
}

QString CSite::GetLoggedUserName()
{
    if (logged_login_.empty())
        return QString();
    std::lock_guard<std::mutex> hold(config_lock_);
    const char *n = LoggedUserValue(server_cfg::kUserName.key);
    if (n != nullptr && *n != '\0')
        return QString::fromUtf8(n);
    return QString::fromStdString(logged_login_);
}

bool CSite::IsRightsFilterActive()
{
    return parts_ != nullptr && parts_->IsRightsFilterActive(*this);
}

bool CSite::CheckEventRights(const vqx_alarm_action_rec_t *entry)
{
    if (parts_ == nullptr) return entry != nullptr;
    return parts_->CheckEventRights(*this, entry);
}

bool CSite::CheckActiveAlarmRights(const vqx_alarm_active_rec_t &entry)
{
    return parts_ == nullptr || parts_->CheckActiveAlarmRights(*this, entry);
}

bool CSite::CheckTableRights(int32_t type, const char *name)
{
    return parts_ == nullptr || parts_->CheckTableRights(*this, type, name);
}

QString CSite::GetLoggedUserId()
{
    std::lock_guard<std::mutex> hold(config_lock_);
    const char *id = LoggedUserValue(server_cfg::kUserId.key);
    return id != nullptr ? QString::fromUtf8(id) : QString();
}

// ---- certificate ----

int CSite::AskServerCertificate(QWidget *parent)
{
    vqxc::certificate cert(channel());
    const std::string offered = cert.fingerprint_sha256();
    std::string pinned;
    {
        const std::string pin_path = vqxc_pin_path(keys_dir().c_str(), channel()->site_name.c_str());
        if (FILE *f = std::fopen(pin_path.c_str(), "rb")) {
            char buffer[512];
            const size_t n = std::fread(buffer, 1, sizeof buffer, f);
            std::fclose(f);
            pinned.assign(buffer, n);
        }
    }
    const std::string caption = site_text(GetDisplayName());
    if (!pinned.empty()) {
        pin_refused_.store(true);
        sys_log_print(nullptr, SYS_LOG_WARNING, kSiteLog,
                      "server certificate of %s differs from the pinned one", name().c_str());
        vqxw::message_box(parent,
                          vqxw::format_string(vqxw::IDS_SITE_CERT_CHANGED, caption.c_str(),
                                              pinned.c_str(), offered.c_str()),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return vqxw::IDCANCEL;
    }
    // A new certificate: the question, with what the certificate says of itself; accepting
    // lets the connect pin its SHA-256 fingerprint.
    CDialogSiteCert dialog(parent);
    dialog.m_mode = CDialogSiteCert::kQuestion;
    dialog.m_cert.status = QString::fromStdString(vqxc::verify_result(channel()).description());
    dialog.m_cert.sha1 = QString::fromStdString(cert.fingerprint_sha1());
    dialog.m_cert.sha256 = QString::fromStdString(offered);
    dialog.m_cert.issuer = QString::fromStdString(cert.issuer());
    dialog.m_cert.subject = QString::fromStdString(cert.subject());
    try {
        dialog.m_cert.content = QString::fromStdString(cert.text());
    } catch (const std::ios_base::failure &) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kSiteLog, "the certificate of %s cannot be printed",
                      name().c_str());
    }
    return dialog.DoModal() == vqxw::IDOK ? vqxw::IDOK : vqxw::IDCANCEL;
}

// ---- helpers ----

QWidget *CSite::main_window() const { return host_ != nullptr ? host_->MainWindow() : nullptr; }

void CSite::post_to_main(unsigned msg, intptr_t lparam)
{
    if (QWidget *w = main_window())
        vqxw::post_message(w, msg, 0, lparam);
}

void CSite::set_warning(int level, int category, int sub_type, const char *text, bool show)
{
    if (host_ != nullptr && host_->Warnings() != nullptr)
        host_->Warnings()->Set(this, level, category, sub_type, text, show);
}

void CSite::remove_warnings(int category, int sub_type)
{
    if (category == 0 || category == APP_WARNING_DISCONNECT)
        disconnect_warned_.store(false);
    if (host_ != nullptr && host_->Warnings() != nullptr)
        host_->Warnings()->Remove(this, category, sub_type);
}
