// The server configuration held by the client: the cached copy kept at the server's revision,
// reads into a caller's tree, and writes back to the server.
#include <QString>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "site/site.h"
#include "srvcfg/server_config_keys.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

const char kSiteConfigLog[] = "site";

// The server's status when it refuses a configuration write because other users are logged in.
constexpr int kStatusOtherUsers = 40;

// A server restarting with a new configuration is asked again this often, this far apart.
constexpr int kRestartAttempts = 50;
constexpr uint32_t kRestartPauseMs = 200;

bool site_config_supported(const cfg_node_t *config)
{
    return cfg_get_int_at(config, server_cfg::kVersionRevision.section,
                          server_cfg::kVersionRevision.key, server_cfg::kVersionRevision.def) ==
           server_cfg::kSupportedRevision;
}

} // namespace

bool CSite::GetServerConfig(QWidget *, uint32_t *revision)
{
    if (!LoadServerConfig(false))
        return false;
    if (revision != nullptr)
        *revision = CachedRevision();
    return true;
}

void CSite::ClearServerConfigRevision()
{
    std::lock_guard<std::mutex> hold(config_lock_);
    cached_revision_ = 0;
}

bool CSite::ReadServerConfig(cfg_node_t *out, bool by_caller, bool, QWidget *parent)
{
    if (out == nullptr)
        return false;
    {
        CSiteProgress progress(this, parent != nullptr ? parent : main_window());
        if (progress.GetConfig(out, by_caller) != 0) {
            ShowError(QString());
            return false;
        }
    }
    if (!site_config_supported(out)) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CONFIG_WRONG_REVISION),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CSite::WriteServerConfig(const cfg_node_t *config, bool restart, bool, QWidget *parent)
{
    if (config == nullptr)
        return false;
    if (parent == nullptr)
        parent = main_window();
    if (auto *exchange = dynamic_cast<vqxc::table_exchange *>(&this->exchange())) {
        uint8_t maintenance = 0;
        {
            sys::mutex_guard hold(&exchange->data().mutex);
            maintenance = exchange->data().maintenance;
        }
        if (maintenance != 0) {
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DB_MAINTENANCE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
            return false;
        }
    }

    // The devices hold the client library's devices, which a restart makes anew.
    SuspendRefresh();
    if (restart && parts_ != nullptr) {
        parts_->CloseSiteWindows(*this);
        parts_->ClearMenus(*this);
    }
    if (restart && host_ != nullptr)
        host_->RefreshAll();
    int rc;
    {
        CSiteProgress progress(this, parent);
        rc = progress.SetConfig(config, restart);
    }
    bool taken = rc == 0;
    if (!taken && restart && rc == VQXC_E_SHUTDOWN && !thread_running()) {
        // The server took the configuration and restarts with it: the site connects again
        // once the server answers, and so gets its devices, rights and alarms anew.
        if (!restart_poll(parent)) {
            ShowError(QString());
            ResumeRefresh();
            return false;
        }
        ResumeRefresh();
        return true;
    }
    if (!taken) {
        int code = 0, detail = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &detail, &text);
        const bool others = code == VQXC_E_OTHER_CLIENTS ||
                            (code == VQXC_E_SERVER && detail == kStatusOtherUsers);
        const bool ask_others = others && (rights_ & SITE_RIGHT_ADMIN) != 0;
        if (!ask_others) {
            // The server did not take it: what it holds is read again below, and the caller
            // learns that the write failed.
            ShowError(QString());
            sys_log_print(nullptr, SYS_LOG_WARNING, kSiteConfigLog,
                          "configuration of %s not taken by the server: 0x%08x", name().c_str(),
                          static_cast<unsigned>(rc));
        }
        if (parts_ != nullptr)
            parts_->BuildRightsTable(*this);
        // A restart that failed after the poll stopped: the site polls again.
        if (restart && !thread_running()) {
            CSiteProgress progress(this, parent);
            progress.Start();
        }
        if (restart && parts_ != nullptr) {
            parts_->BuildAlarmActionIndex(*this);
            parts_->CreateDevices(*this);
        }
        if (restart && host_ != nullptr)
            host_->RefreshAll();
        if (ask_others) {
            uint16_t count = 0;
            int counted;
            {
                CSiteProgress progress(this, parent);
                counted = progress.GetSessionCount(&count);
            }
            if (counted != 0 || count > 0) {
                if (vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_EXCLUSIVE_NEEDED),
                                      QString(),
                                      vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) == vqxw::IDYES) {
                    CSiteProgress progress(this, parent);
                    if (progress.DisconnectUsers() != 0)
                        ShowError(QString());
                }
            }
            ResumeRefresh();
            return false;
        }
    }
    LoadServerConfig(true);
    ResumeRefresh();
    if (parts_ != nullptr && !parts_->BuildRightsTable(*this))
        return false;
    if (taken && restart) {
        if (parts_ != nullptr &&
            !(parts_->BuildAlarmActionIndex(*this) && parts_->CreateDevices(*this)))
            return false;
        if (host_ != nullptr)
            host_->RefreshAll();
    }
    return taken;
}

bool CSite::restart_poll(QWidget *parent)
{
    (void)parent;
    Disconnect(false);
    for (int attempt = 0; attempt < kRestartAttempts; ++attempt) {
        if (Connect(false))
            return true;
        sys_sleep(kRestartPauseMs);
    }
    return false;
}

bool CSite::ResendServerConfig()
{
    if (!RequestExclusiveAccess(nullptr))
        return false;
    cfg_node_t tree;
    cfg_init(&tree);
    bool ok = ReadServerConfig(&tree, false, true, nullptr) &&
              WriteServerConfig(&tree, true, true, nullptr);
    cfg_destroy(&tree);
    return ok;
}
