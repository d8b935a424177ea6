#include "core/commands/cmd_config.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/config.h"
#include "base/config_secrets.h"
#include "base/status.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/log_reader.h"
#include "common/sys/error.h"
#include "core/clients.h"
#include "core/commands/cmd_files.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"

namespace {

// Longest login and password the password commands keep, NUL excluded.
constexpr size_t cmd_config_password_text_max = 127;
// Longest variable value of command 21.
constexpr uint32_t cmd_config_var_value_max = 5;

// Modes of command 12 (0 to 2); see vqxs_restart_t.
constexpr uint8_t cmd_config_mode_limit = 3;

vqxs::site *cmd_config_site(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = ctx->server->site();
    if (site == nullptr || !site->running()) {
        throw vqxs::error(SYS_LOG_INFO, VQXS_E_RETRY, 0, "the site is not running");
    }
    return site;
}

vqxs::config *cmd_config_store(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::config *cfg = ctx->server->cfg();
    if (cfg == nullptr)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "no configuration store");
    return cfg;
}

void cmd_config_put(int rc, const char *what) {
    if (rc != 0) throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write %s", what);
}

// A string of the request by reference, cut to max characters.
std::string cmd_config_text(pbuf_t *request, size_t max, const char *command) {
    const char *s = nullptr;
    uint32_t len = 0;
    int rc = request != nullptr ? pbuf_get_string_ref(request, &s, &len) : SYS_ERROR_INVALID_DATA;
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "%s: invalid request", command);
    return std::string(s, len < max ? len : max);
}

// A cfg tree owned by a scope.
class cmd_config_tree {
  public:
    cmd_config_tree() { cfg_init(&tree); }
    ~cmd_config_tree() { cfg_destroy(&tree); }
    cmd_config_tree(const cmd_config_tree &) = delete;
    cmd_config_tree &operator=(const cmd_config_tree &) = delete;
    cfg_node_t tree;
};

// Host events 213 and 214 around the password commands, 214 on every path.
class cmd_config_progress {
  public:
    explicit cmd_config_progress(const vqxs_dispatch_ctx_t *ctx) : ctx_(ctx) {
        ctx_->server->notify_host(ctx_->sink, VQXS_EVENT_PROGRESS);
    }
    ~cmd_config_progress() { ctx_->server->notify_host(ctx_->sink, VQXS_EVENT_WORK_DONE); }
    cmd_config_progress(const cmd_config_progress &) = delete;
    cmd_config_progress &operator=(const cmd_config_progress &) = delete;

  private:
    const vqxs_dispatch_ctx_t *ctx_;
};

// The variables table's lock for a scope.
class cmd_config_vars_hold {
  public:
    explicit cmd_config_vars_hold(vqxs_vars_t *vars) : vars_(vars) {
        int rc = vqxs_var_lock(vars_);
        if (rc != 0) throw vqxs::error(rc);
    }
    ~cmd_config_vars_hold() { vqxs_var_unlock(vars_); }
    cmd_config_vars_hold(const cmd_config_vars_hold &) = delete;
    cmd_config_vars_hold &operator=(const cmd_config_vars_hold &) = delete;

  private:
    vqxs_vars_t *vars_;
};

} // namespace

int vqxs_cmd_identity(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    pbuf_t *reply = ctx->call->reply;
    cmd_config_put(pbuf_put_string(reply, srv.banner().c_str()), "banner");
    cmd_config_put(pbuf_put_string(reply, srv.system_name().c_str()), "system name");
    cmd_config_put(pbuf_put_string(reply, srv.hardware().c_str()), "hardware");
    return 0;
}

// The secrets leave the engine only for a caller with the administer bit; the text is masked
// after the mutex is released.
int vqxs_cmd_config_read(const vqxs_dispatch_ctx_t *ctx) {
    std::unique_ptr<char, decltype(&free)> text(nullptr, &free);
    int rc;
    {
        vqxs::config_hold hold(cmd_config_store(ctx));
        char *made = nullptr;
        rc = cfg_to_text(hold.tree(), &made);
        text.reset(made);
        hold.release();
    }
    if (rc != 0) return vqxs_error_no_memory();
    if (vqxs_user_has_right(ctx->rights, VQXS_RIGHT_ADMIN)) {
        cmd_config_put(pbuf_put_string(ctx->call->reply, text.get()), "configuration");
        return 0;
    }
    std::string shown;
    rc = vqxs_config_mask_secrets_text(text.get(), &shown);
    text.reset();
    if (rc != 0) return vqxs_error_resources(rc);
    cmd_config_put(pbuf_put_string(ctx->call->reply, shown.c_str()), "configuration");
    return 0;
}

// Runs under the exclusive server lock. Everything that can refuse the new configuration
// (clients, mode, text, secrets, backup) is done before the restart tears anything down.
int vqxs_cmd_config_write(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    vqxs_call_t *cp = ctx->call;
    // The caller itself is one of a service's clients; inside a client any connection is
    // another user's.
    uint32_t clients = vqxs_clients_count(srv.clients());
    if (srv.service() ? clients > 1 : clients > 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SERVER_ACCESS, nullptr);

    uint8_t mode = 0;
    int rc = cp->request != nullptr ? pbuf_get_u8(cp->request, &mode) : SYS_ERROR_INVALID_DATA;
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "write configuration: invalid request");
    if (mode >= cmd_config_mode_limit)
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_VQXC_DATA,
                              "write configuration: invalid mode %u", mode);
    const char *text = nullptr;
    rc = pbuf_get_string_ref(cp->request, &text, nullptr);
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "write configuration: invalid request");

    cmd_config_tree next;
    rc = cfg_parse_text(&next.tree, text);
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, rc, 0, "write configuration: invalid configuration text");

    vqxs::config *cfg = cmd_config_store(ctx);
    {
        vqxs::config_hold hold(cfg);
        unsigned kept = 0;
        rc = vqxs_config_restore_secrets(&next.tree, hold.tree(), &kept);
        hold.release();
        if (rc != 0) return vqxs_error_resources(rc);
        if (kept != 0) vqxs_log(SYS_LOG_INFO, "config: %u hidden values kept", kept);
    }

    rc = vqxs_config_backup(cfg);
    if (rc != 0) return rc;

    vqxs_restart_t req{};
    req.mode = mode;
    req.new_config = &next.tree;
    req.reopen_db = 0;
    req.keep_proxy = ctx->relay ? 1 : 0;
    req.session = ctx->session;
    srv.restart(req);
    return 0;
}

int vqxs_cmd_db_path(const vqxs_dispatch_ctx_t *ctx) {
    const std::string &path = ctx->server->db_path();
    int rc = pbuf_put_bytes(ctx->call->reply, path.c_str(), static_cast<uint32_t>(path.size() + 1));
    if (rc != 0) return vqxs_error_resources(rc);
    return 0;
}

int vqxs_cmd_set_variable(const vqxs_dispatch_ctx_t *ctx) {
    uint8_t value[VQXS_VAR_VALUE_SIZE] = {};
    static_assert(VQXS_VAR_VALUE_SIZE >= cmd_config_var_value_max, "variable value too small");
    call_data_string_blob_bool_t rec{};
    rec.blob = value;
    rec.blob_size = cmd_config_var_value_max;
    int rc = ctx->call->request != nullptr
                 ? call_data_decode(ctx->call->request, call_data_string_blob_bool, &rec)
                 : SYS_ERROR_INVALID_DATA;
    if (rc != 0) return vqxs_error_resources(rc);

    vqxs_vars_t *vars = cmd_config_site(ctx)->vars();
    cmd_config_vars_hold hold(vars);
    vqxs_var_t *var = vqxs_var_find(vars, rec.string);
    if (var != nullptr && var->kind == 1) {
        rc = vqxs_var_set(vars, &var, var->owner, rec.string, nullptr, var->group_type, nullptr,
                          value, rec.flag, var->kind);
    } else {
        rc = vqxs_var_write(vars, rec.string, value);
    }
    if (rc != 0) return vqxs_error_set(SYS_LOG_ERROR, rc, "set_var error");
    return 0;
}

int vqxs_cmd_log_read(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    log_read_request_t query{};
    int rc = ctx->call->request != nullptr
                 ? call_data_decode(ctx->call->request, log_entry_serialize, &query)
                 : SYS_ERROR_INVALID_DATA;
    if (rc != 0) return vqxs_error_resources(rc);
    if (query.since_start != 0) query.start = static_cast<int32_t>(srv.open_time());

    log_list_t list;
    log_list_init(&list);
    rc = log_file_read(srv.main_log(), &list, query.level, query.start);
    list.level = query.level;
    if (rc == 0) rc = call_data_encode(ctx->call->reply, log_list_serialize, &list);
    log_list_free(&list);
    if (rc != 0) return vqxs_error_resources(rc);
    return 0;
}

int vqxs_cmd_messages_clear(const vqxs_dispatch_ctx_t *ctx) {
    ctx->server->set_server_messages(false);
    return 0;
}

// The engine inside a client counts its host as one more client.
int vqxs_cmd_client_count(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    uint32_t count = vqxs_clients_count(srv.clients());
    if (!srv.service()) count++;
    if (count > INT16_MAX) count = INT16_MAX;
    cmd_config_put(pbuf_put_i16(ctx->call->reply, static_cast<int16_t>(count)), "client count");
    return 0;
}

// The password is a digest already: it is compared as it is.
int vqxs_cmd_password_check(const vqxs_dispatch_ctx_t *ctx) {
    cmd_config_progress progress(ctx);
    vqxs_users_t *users = cmd_config_site(ctx)->users();
    pbuf_t *request = ctx->call->request;
    std::string login = cmd_config_text(request, cmd_config_password_text_max, "password check");
    std::string password = cmd_config_text(request, cmd_config_password_text_max, "password check");
    bool stored = false;
    int rc = vqxs_user_data_password_check(users, login.c_str(), password.c_str(), false, &stored);
    if (rc != 0) return rc;
    cmd_config_put(pbuf_put_bool(ctx->call->reply, !stored), "password check");
    return 0;
}

// The dispatcher has refused another user's login to a caller without the administer bit.
int vqxs_cmd_password_set(const vqxs_dispatch_ctx_t *ctx) {
    cmd_config_progress progress(ctx);
    vqxs_users_t *users = cmd_config_site(ctx)->users();
    vqxs::config *cfg = cmd_config_store(ctx);
    pbuf_t *request = ctx->call->request;
    std::string login = cmd_config_text(request, cmd_config_password_text_max, "set password");
    std::string password = cmd_config_text(request, cmd_config_password_text_max, "set password");
    return vqxs_user_set_password(users, cfg, login.c_str(), password.c_str(), false);
}

int vqxs_cmd_device_counts(const vqxs_dispatch_ctx_t *ctx) {
    vqxs_site_device_counts_t counts{};
    vqxs_site_device_counts(cmd_config_site(ctx), &counts);
    auto fields = [](void *c, pbuf_t *pb, int mode, uint32_t *size) {
        auto *rec = static_cast<vqxs_site_device_counts_t *>(c);
        for (uint32_t &n : rec->counts) {
            int rc = pbuf_field_u32(pb, mode, &n, size);
            if (rc != 0) return rc;
        }
        return 0;
    };
    cmd_config_put(call_data_encode_cb(ctx->call->reply, fields, &counts), "device counts");
    return 0;
}
