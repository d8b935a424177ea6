// The wait dialog's operations on the server configuration, its users and sessions, its lists and
// messages (progress_config.h).
#include "site/progress_config.h"

#include <cstdlib>

#include "client/commands.h"
#include "client/site.h"
#include "site/progress_dialog.h"

int CSiteProgressConfig::GetConfig(cfg_node_t *tree, bool by_caller) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_config(s->channel(), p, tree, by_caller);
    });
}

int CSiteProgressConfig::SetConfig(const cfg_node_t *config, bool restart) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return s->vqxc_site_set_config(p, config, restart);
    });
}

int CSiteProgressConfig::GetCalibrationLists(std::vector<vqxc_calibration_cert_t> *certificates,
                                       std::vector<vqxc_calibration_in_use_t> *in_use) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_calibration(s->channel(), p, certificates, in_use);
    });
}

int CSiteProgressConfig::GetList(uint8_t kind, uint32_t parameter, const char *argument,
                           std::string *text, bool show_cancel) {
    char *answer = nullptr;
    const int rc = progress_.run_call(show_cancel, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_list(s->channel(), p, kind, parameter, argument, &answer);
    });
    if (text != nullptr) *text = answer != nullptr ? answer : "";
    free(answer);
    return rc;
}

int CSiteProgressConfig::GetMessages(int32_t level, int32_t start, bool since_start, log_list_t *out) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_messages(s->channel(), p, level, start, since_start, out);
    });
}

int CSiteProgressConfig::ClearMessages() {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_clear_messages(s->channel(), p);
    });
}

int CSiteProgressConfig::GetSessions(std::vector<vqxc_session_entry_t> *out) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_sessions(s->channel(), p, out);
    });
}

int CSiteProgressConfig::GetSessionCount(uint16_t *count) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_session_count(s->channel(), p, count);
    });
}

int CSiteProgressConfig::DisconnectUsers() {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_disconnect_users(s->channel(), p);
    });
}

int CSiteProgressConfig::DisconnectSession() {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_disconnect_session(s->channel(), p);
    });
}

int CSiteProgressConfig::DisconnectUsersNow() {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_disconnect_users_now(s->channel(), p);
    });
}

int CSiteProgressConfig::ChangePassword(const char *login, const char *password, bool *reused) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_change_password(s->channel(), p, login, password, reused);
    });
}

int CSiteProgressConfig::SetPassword(const char *login, const char *password) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_set_password(s->channel(), p, login, password);
    });
}
