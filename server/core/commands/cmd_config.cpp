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
#include "records/command_records.h"

namespace {

// Longest login and password the password commands keep, NUL excluded.
constexpr size_t cmd_config_password_text_max = 127;

// Modes of command 12 (0 to 2); see vqxs_restart_t.
constexpr uint8_t cmd_config_mode_limit = 3;

static_assert(VQXS_VAR_VALUE_SIZE == VQX_VARIABLE_VALUE_SIZE, "the value of command 21");
static_assert(VQXS_SITE_DEVICE_TYPES == VQX_DEVICE_COUNT_TYPES, "the counts of command 57");

// A text of the request cut to max characters.
std::string cmd_config_cut(const char *s, size_t max) {
    return std::string(s, strnlen(s, max));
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

// The variables table's lock for a scope; status() is the lock's result.
class cmd_config_vars_hold {
  public:
    explicit cmd_config_vars_hold(vqxs_vars_t *vars) : vars_(vars), rc_(vqxs_var_lock(vars)) {}
    ~cmd_config_vars_hold() {
        if (rc_ == 0) vqxs_var_unlock(vars_);
    }
    cmd_config_vars_hold(const cmd_config_vars_hold &) = delete;
    cmd_config_vars_hold &operator=(const cmd_config_vars_hold &) = delete;
    int status() const { return rc_; }

  private:
    vqxs_vars_t *vars_;
    int rc_;
};

// The first section name, key or value of the tree longer than the tree's texts may be (the
// setters' limit, which the engine's own copies of a configuration keep to), as "section
// <path>, key <key>"; empty when every text fits.
std::string cmd_config_overlong(const cfg_node_t *tree, const cfg_node_t *node) {
    auto path = [&](const cfg_node_t *n) {
        char text[CFG_TEXT_MAX + 1];
        cfg_node_path(tree, n, text, sizeof text);
        return std::string(text);
    };
    cfg_iter_t it;
    cfg_node_children_begin(tree, node, &it);
    while (auto *child = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        if (strlen(child->name) > CFG_TEXT_MAX)
            return "section <" + path(node) + "/" + cmd_config_cut(child->name, 40) + "...>";
        std::string found = cmd_config_overlong(tree, child);
        if (!found.empty()) return found;
    }
    cfg_root_values_begin(node, &it);
    while (auto *v = static_cast<const cfg_value_t *>(cfg_iter_next_item(&it))) {
        if (strlen(v->key) > CFG_TEXT_MAX)
            return "section <" + path(node) + ">, key <" + cmd_config_cut(v->key, 40) + "...>";
        if (strlen(v->value) > CFG_TEXT_MAX)
            return "section <" + path(node) + ">, key <" + v->key + ">";
    }
    return std::string();
}

// The login and password of 42 and 43, each cut to 127 characters.
int cmd_config_password_request(const vqxs_dispatch_ctx_t *ctx, std::string *login,
                                std::string *password) {
    vqx_login_request_t r;
    int rc = vqxs_cmd_request<vqx_login_request>(ctx, &r, SYS_ERROR_INVALID_DATA);
    if (rc != 0) return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, VQXS_E_SYSTEM, rc);
    *login = cmd_config_cut(r.user, cmd_config_password_text_max);
    *password = cmd_config_cut(r.password, cmd_config_password_text_max);
    return 0;
}

} // namespace

int vqxs_cmd_identity(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    vqx_identity_answer_t answer;
    answer.banner = srv.banner().c_str();
    answer.system = srv.system_name().c_str();
    answer.hardware = srv.hardware().c_str();
    return vqxs_cmd_put(ctx, vqx_record_encode<vqx_identity_answer>(ctx->call->reply, &answer));
}

// The secrets leave the engine only for a caller with the administer bit; the text is masked
// after the mutex is released.
int vqxs_cmd_config_read(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::config *cfg = nullptr;
    int rc = vqxs_cmd_config(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, &cfg);
    if (rc != 0) return rc;
    std::unique_ptr<char, decltype(&free)> text(nullptr, &free);
    {
        vqxs::config_hold hold(cfg);
        char *made = nullptr;
        rc = cfg_to_text(hold.tree(), &made);
        text.reset(made);
        hold.release();
    }
    if (rc != 0) return vqxs_error_no_memory();
    vqx_config_text::record answer;
    std::string shown;
    if (vqxs_user_has_right(ctx->rights, VQXS_RIGHT_ADMIN)) {
        answer.text = text.get();
    } else {
        rc = vqxs_config_mask_secrets_text(text.get(), &shown);
        text.reset();
        if (rc != 0) return vqxs_error_resources(rc);
        answer.text = shown.c_str();
    }
    return vqxs_cmd_put(ctx, vqx_record_encode<vqx_config_text>(ctx->call->reply, &answer));
}

// Runs under the exclusive server lock. Everything that can refuse the new configuration
// (clients, mode, text, secrets, backup) is done before the restart tears anything down; a
// configuration whose restart fails is answered with that failure after the previous one was
// written back and started again.
int vqxs_cmd_config_write(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    vqxs_call_t *cp = ctx->call;
    // The caller itself is one of a service's clients; inside a client any connection is
    // another user's.
    uint32_t clients = vqxs_clients_count(srv.clients());
    if (srv.service() ? clients > 1 : clients > 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SERVER_ACCESS, nullptr);

    vqx_config_write_request_t r;
    int rc = cp->request != nullptr ? vqx_record_decode<vqx_config_write_request>(cp->request, &r)
                                    : SYS_ERROR_INVALID_DATA;
    // The mode is judged before the text: a mode read out of range refuses the request whatever
    // follows it.
    if (r.mode >= cmd_config_mode_limit)
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_VQXC_DATA,
                              "write configuration: invalid mode %u", r.mode);
    if (rc != 0) return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, VQXS_E_SYSTEM, rc);

    cmd_config_tree next;
    cfg_parse_error_t where{};
    rc = cfg_parse_text_at(&next.tree, r.text, &where);
    if (rc != 0)
        return vqxs_error_set(SYS_LOG_ERROR, rc,
                              "write configuration: invalid configuration text, line %u, key <%s>",
                              where.line, where.key);
    // A text longer than the tree's own may be read from a file, but the engine's parts keep
    // their copies within that limit: such a configuration would not start.
    std::string overlong = cmd_config_overlong(&next.tree, &next.tree);
    if (!overlong.empty())
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID,
                              "write configuration: %s longer than %d characters", overlong.c_str(),
                              CFG_TEXT_MAX);

    vqxs::config *cfg = nullptr;
    rc = vqxs_cmd_config(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, &cfg);
    if (rc != 0) return rc;
    // The configuration the engine runs on, to start again from should the new one not start.
    cmd_config_tree previous;
    {
        vqxs::config_hold hold(cfg);
        unsigned kept = 0;
        rc = vqxs_config_restore_secrets(&next.tree, hold.tree(), &kept);
        if (rc == 0) rc = cfg_copy(&previous.tree, hold.tree());
        hold.release();
        if (rc != 0) return vqxs_error_resources(rc);
        if (kept != 0) vqxs_log(SYS_LOG_INFO, "config: %u hidden values kept", kept);
    }

    rc = vqxs_config_backup(cfg);
    if (rc != 0) return rc;

    vqxs_restart_t req{};
    req.mode = r.mode;
    req.new_config = &next.tree;
    req.reopen_db = 0;
    req.keep_proxy = ctx->relay ? 1 : 0;
    req.session = ctx->session;
    try {
        srv.restart(req);
    } catch (...) {
        // A configuration the engine cannot start from must not stay in the file, or the next
        // start fails too: the previous one is written back and started again.
        int failed = vqxs_exception_to_status();
        vqxs_log(SYS_LOG_ERROR,
                 "write configuration: the new configuration does not start (0x%08x); the "
                 "previous one is restored",
                 unsigned(failed));
        req.new_config = &previous.tree;
        srv.restart(req);
        return failed != 0 ? failed : VQXS_E_INTERNAL;
    }
    return 0;
}

int vqxs_cmd_db_path(const vqxs_dispatch_ctx_t *ctx) {
    vqx_db_path_answer::record answer;
    answer.text = ctx->server->db_path().c_str();
    int rc = vqx_record_encode<vqx_db_path_answer>(ctx->call->reply, &answer);
    if (rc != 0) return vqxs_error_resources(rc);
    return 0;
}

int vqxs_cmd_set_variable(const vqxs_dispatch_ctx_t *ctx) {
    vqx_set_variable_request_t r;
    int rc = vqxs_cmd_request<vqx_set_variable_request>(ctx, &r, SYS_ERROR_INVALID_DATA);
    if (rc != 0) return vqxs_error_resources(rc);

    vqxs::site *site = nullptr;
    rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_RUNNING, &site);
    if (rc != 0) return rc;
    vqxs_vars_t *vars = site->vars();
    cmd_config_vars_hold hold(vars);
    if (hold.status() != 0) return hold.status();
    vqxs_var_t *var = vqxs_var_find(vars, r.name);
    if (var != nullptr && var->kind == 1) {
        rc = vqxs_var_set(vars, &var, var->owner, r.name, nullptr, var->group_type, nullptr,
                          r.value, r.flag, var->kind);
    } else {
        rc = vqxs_var_write(vars, r.name, r.value);
    }
    if (rc != 0) return vqxs_error_set(SYS_LOG_ERROR, rc, "set_var error");
    return 0;
}

int vqxs_cmd_log_read(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    vqx_log_request_t r;
    int rc = vqxs_cmd_request<vqx_log_request>(ctx, &r, SYS_ERROR_INVALID_DATA);
    if (rc != 0) return vqxs_error_resources(rc);
    log_read_request_t &query = r.query;
    if (query.since_start != 0) query.start = static_cast<int32_t>(srv.open_time());

    vqx_log_answer_t answer;
    rc = log_file_read(srv.main_log(), &answer.lines, query.level, query.start);
    answer.lines.level = query.level;
    if (rc == 0) rc = vqx_record_encode<vqx_log_answer>(ctx->call->reply, &answer);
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
    vqx_client_count_answer_t answer;
    answer.count = static_cast<int16_t>(count);
    return vqxs_cmd_put(ctx, vqx_record_encode<vqx_client_count_answer>(ctx->call->reply, &answer));
}

// The password is a digest already: it is compared as it is.
int vqxs_cmd_password_check(const vqxs_dispatch_ctx_t *ctx) {
    cmd_config_progress progress(ctx);
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_RUNNING, &site);
    if (rc != 0) return rc;
    std::string login, password;
    rc = cmd_config_password_request(ctx, &login, &password);
    if (rc != 0) return rc;
    bool stored = false;
    rc = vqxs_user_data_password_check(site->users(), login.c_str(), password.c_str(), false,
                                       &stored);
    if (rc != 0) return rc;
    vqx_password_check_answer_t answer;
    answer.fresh = !stored;
    return vqxs_cmd_put(ctx,
                        vqx_record_encode<vqx_password_check_answer>(ctx->call->reply, &answer));
}

// The dispatcher has refused another user's login to a caller without the administer bit.
int vqxs_cmd_password_set(const vqxs_dispatch_ctx_t *ctx) {
    cmd_config_progress progress(ctx);
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_RUNNING, &site);
    vqxs::config *cfg = nullptr;
    if (rc == 0) rc = vqxs_cmd_config(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, &cfg);
    std::string login, password;
    if (rc == 0) rc = cmd_config_password_request(ctx, &login, &password);
    if (rc != 0) return rc;
    return vqxs_user_set_password(site->users(), cfg, login.c_str(), password.c_str(), false);
}

int vqxs_cmd_device_counts(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_RUNNING, &site);
    if (rc != 0) return rc;
    vqxs_site_device_counts_t counts{};
    vqxs_site_device_counts(site, &counts);
    vqx_device_counts_answer_t answer;
    std::memcpy(answer.counts, counts.counts, sizeof answer.counts);
    return vqxs_cmd_put(ctx,
                        vqx_record_encode<vqx_device_counts_answer>(ctx->call->reply, &answer));
}
