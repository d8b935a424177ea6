#include "core/dispatch.h"

#include <array>
#include <cstring>

#include "base/status.h"
#include "base/status.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "core/clients.h"
#include "core/commands/cmd_cache.h"
#include "core/commands/cmd_calibration.h"
#include "core/commands/cmd_config.h"
#include "core/commands/cmd_devices.h"
#include "core/commands/cmd_files.h"
#include "core/commands/cmd_lists.h"
#include "core/commands/cmd_odbc.h"
#include "core/commands/cmd_session.h"
#include "core/commands/cmd_sheets.h"
#include "core/commands/cmd_site.h"
#include "core/server.h"
#include "core/site.h"
#include "records/command_records.h"

namespace {

// Longest user name a password command compares, NUL included.
constexpr uint32_t password_login_size = 128;

struct row_def {
    const vqx_command_record_t *record;
    uint8_t lock;
    uint8_t flags;
    vqxs_command_fn handler;
};

static_assert(VQXS_RIGHT_READ == VQX_RIGHT_READ && VQXS_RIGHT_OPERATE == VQX_RIGHT_OPERATE &&
                  VQXS_RIGHT_CONFIGURE == VQX_RIGHT_SERVICE && VQXS_RIGHT_ADMIN == VQX_RIGHT_ADMIN,
              "the rights bits of the command records are the login's");

constexpr uint8_t shared = VQXS_CMD_LOCK_SHARED;
constexpr uint8_t exclusive = VQXS_CMD_LOCK_EXCLUSIVE;
constexpr uint8_t before_login = VQXS_CMD_BEFORE_LOGIN;
constexpr uint8_t login = VQXS_CMD_NEEDS_LOGIN;
constexpr uint8_t own_password = VQXS_CMD_OWN_PASSWORD;
constexpr uint8_t devices = VQXS_CMD_NEEDS_DEVICES;

// Columns: the command's record (records/command_records.h: number, rights bit, name, the
// codecs of its request and answer), lock mode, flags, handler. A handler stays NULL until the
// part of the engine that serves the command exists; a new family adds its header above and
// fills its rows here.
constexpr row_def rows[] = {
    {&vqx_cmd_end_session, shared, before_login, vqxs_cmd_bye},
    {&vqx_cmd_identity, shared, 0, vqxs_cmd_identity},
    {&vqx_cmd_login, shared, before_login, vqxs_cmd_login},
    {&vqx_cmd_device_list, shared, 0, vqxs_cmd_device_list},
    {&vqx_cmd_device_command, shared, 0, vqxs_cmd_device_command},
    {&vqx_cmd_site_data, shared, 0, vqxs_cmd_site_data},
    {&vqx_cmd_variables, shared, devices, vqxs_cmd_variables},
    {&vqx_cmd_config_read, shared, 0, vqxs_cmd_config_read},
    {&vqx_cmd_config_write, exclusive, 0, vqxs_cmd_config_write},
    {&vqx_cmd_client_list, shared, 0, vqxs_cmd_client_list},
    {&vqx_cmd_cache_index, shared, 0, vqxs_cmd_cache_index},
    {&vqx_cmd_cache_data, shared, 0, vqxs_cmd_cache_data},
    {&vqx_cmd_device_alarm_test, shared, 0, vqxs_cmd_alarm_test},
    {&vqx_cmd_server_lists, shared, 0, vqxs_cmd_server_lists},
    {&vqx_cmd_db_path, shared, 0, vqxs_cmd_db_path},
    {&vqx_cmd_db_files, shared, 0, vqxs_cmd_db_files},
    {&vqx_cmd_file_read, shared, 0, vqxs_cmd_file_read},
    {&vqx_cmd_set_variable, shared, login, vqxs_cmd_set_variable},
    {&vqx_cmd_log_read, shared, 0, vqxs_cmd_log_read},
    {&vqx_cmd_messages_clear, shared, 0, vqxs_cmd_messages_clear},
    {&vqx_cmd_var_alarm_test, shared, 0, vqxs_cmd_alarm_test},
    {&vqx_cmd_cache_delete, shared, 0, vqxs_cmd_cache_delete},
    {&vqx_cmd_odbc_test, shared, 0, vqxs_cmd_odbc_test},
    {&vqx_cmd_odbc_sources, shared, 0, vqxs_cmd_odbc_sources},
    {&vqx_cmd_alarm_delete, shared, 0, vqxs_cmd_active_alarm},
    {&vqx_cmd_alarm_postpone, shared, 0, vqxs_cmd_active_alarm},
    {&vqx_cmd_client_count, shared, 0, vqxs_cmd_client_count},
    {&vqx_cmd_db_alarm_test, shared, 0, vqxs_cmd_alarm_test},
    {&vqx_cmd_alarm_terminate, shared, 0, vqxs_cmd_active_alarm},
    {&vqx_cmd_cache_counts, shared, 0, vqxs_cmd_cache_counts},
    {&vqx_cmd_lease_take_long, shared, 0, vqxs_cmd_lease_take_long},
    {&vqx_cmd_lease_release, shared, 0, vqxs_cmd_lease_release},
    {&vqx_cmd_general_alarm_test, shared, 0, vqxs_cmd_alarm_test},
    {&vqx_cmd_diag_archive, shared, 0, vqxs_cmd_diag_archive},
    {&vqx_cmd_db_copy, shared, 0, vqxs_cmd_db_copy},
    {&vqx_cmd_password_check, shared, login | own_password, vqxs_cmd_password_check},
    {&vqx_cmd_password_set, shared, login | own_password, vqxs_cmd_password_set},
    {&vqx_cmd_cache_write, shared, 0, vqxs_cmd_cache_write},
    {&vqx_cmd_calibration_lists, shared, 0, vqxs_cmd_calibration_lists},
    {&vqx_cmd_report_alarm_test, shared, 0, vqxs_cmd_alarm_test},
    {&vqx_cmd_cache_packs, shared, 0, vqxs_cmd_cache_packs},
    {&vqx_cmd_cache_info_packs, shared, 0, vqxs_cmd_cache_info_packs},
    {&vqx_cmd_data_dir_test, shared, 0, vqxs_cmd_data_dir_test},
    {&vqx_cmd_sheet_pdf, shared, 0, vqxs_cmd_sheet_pdf},
    {&vqx_cmd_sheet_store, shared, 0, vqxs_cmd_definition_store},
    {&vqx_cmd_sheet_delete, shared, 0, vqxs_cmd_definition_delete},
    {&vqx_cmd_cache_images, shared, 0, vqxs_cmd_cache_images},
    {&vqx_cmd_sheet_get, shared, 0, vqxs_cmd_sheet_get},
    {&vqx_cmd_sheet_info_pack, shared, 0, vqxs_cmd_sheet_info_pack},
    {&vqx_cmd_device_counts, shared, 0, vqxs_cmd_device_counts},
    {&vqx_cmd_note_store, shared, 0, vqxs_cmd_definition_store},
    {&vqx_cmd_note_delete, shared, 0, vqxs_cmd_definition_delete},
    {&vqx_cmd_note_def_store, shared, 0, vqxs_cmd_definition_store},
    {&vqx_cmd_note_def_delete, shared, 0, vqxs_cmd_note_def_delete},
    {&vqx_cmd_cache_note_entities, shared, 0, vqxs_cmd_cache_note_entities},
    {&vqx_cmd_log_alarm_test, shared, 0, vqxs_cmd_alarm_test},
    {&vqx_cmd_cache_note_entities_by_time, shared, 0, vqxs_cmd_cache_notes_by_time},
    {&vqx_cmd_cache_notes_by_time, shared, 0, vqxs_cmd_cache_notes_by_time},
    {&vqx_cmd_lease_take_short, shared, 0, vqxs_cmd_lease_take_short},
    {&vqx_cmd_cache_device_sn, shared, 0, vqxs_cmd_cache_device_sn},
    {&vqx_cmd_watering_group, shared, 0, vqxs_cmd_watering},
    {&vqx_cmd_screen_save, shared, 0, vqxs_cmd_screen_save},
    {&vqx_cmd_screen_delete, shared, 0, vqxs_cmd_screen_delete},
    {&vqx_cmd_file_write, shared, 0, vqxs_cmd_file_write},
    {&vqx_cmd_file_delete, shared, 0, vqxs_cmd_file_delete},
    {&vqx_cmd_cache_check, shared, 0, vqxs_cmd_cache_check},
};

// Rows in ascending order of their numbers, each number once, all of them commands.
constexpr bool rows_in_order() {
    uint32_t last = 0;
    for (const row_def &r : rows) {
        const uint32_t command = r.record->command;
        if (command <= last || command < VQXS_CMD_FIRST || command > VQXS_CMD_LAST) return false;
        last = command;
    }
    return true;
}
static_assert(rows_in_order(), "command rows out of order, repeated or out of range");

using table_t = std::array<vqxs_command_t, VQXS_CMD_LAST + 1>;

constexpr table_t make_table() {
    table_t t{};
    for (const row_def &r : rows) {
        t[r.record->command] = vqxs_command_t{static_cast<uint8_t>(r.flags | VQXS_CMD_VALID),
                                              r.record->rights,
                                              r.lock,
                                              r.handler,
                                              r.record->name,
                                              r.record};
    }
    return t;
}

constexpr table_t table = make_table();

// Copies at most size - 1 bytes and terminates; a peer text is cut to the session's host.
void copy_text(char *dst, size_t size, const char *src) {
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

void session_of_connection(const vqxs_client_t *c, vqxs_session_t *s) {
    memset(s, 0, sizeof *s);
    copy_text(s->user, sizeof s->user, c->user);
    copy_text(s->host, sizeof s->host, c->peer);
    s->login_time = c->login_time;
    s->rights = c->rights;
}

bool logged_in(const vqxs_call_t *cp) {
    if (cp->connection != nullptr && cp->connection->login_status != VQXS_LOGIN_OK) return false;
    return cp->rights != 0;
}

// True when the request of a password command names the session's own user.
// The login alone decides: a request whose password is missing still names its user.
bool names_own_user(const vqxs_call_t *cp, const vqxs_session_t *session) {
    if (cp->request == nullptr) return false;
    vqx_login_request_t request;
    vqx_record_decode<vqx_login_request>(cp->request, &request);
    pbuf_rewind(cp->request);
    return request.user != nullptr &&
           strnlen(request.user, password_login_size) < password_login_size &&
           strcmp(request.user, session->user) == 0;
}

// A handler's result as the dispatcher answers it: 0 and the end of session are answers;
// every other code is a failure, reported where it was found, and leaves as vqxs::error.
int handler_answer(int rc) {
    if (rc == 0 || rc == VQXS_E_BYE) return rc;
    throw vqxs::error(rc);
}

// Handlers return codes; what their callees throw is taken here, as the same failure.
int run_handler(const vqxs_command_t *row, vqxs_dispatch_ctx_t &ctx) {
    int rc;
    try {
        rc = row->handler(&ctx);
    } catch (const vqxs::error &) {
        throw; // reported when it was made
    } catch (...) {
        rc = vqxs_exception_to_status();
    }
    return handler_answer(rc);
}

// Runs the table row once the lock is held; every check that needs no lock comes first.
int run_row(const vqxs_command_t *row, vqxs_dispatch_ctx_t &ctx) {
    vqxs_call_t *cp = ctx.call;
    if (row->flags & VQXS_CMD_NEEDS_LOGIN) {
        if (!logged_in(cp)) {
            SYS_LOG_TRACE(vqxs_debug_main.number, "main", "access denied: cmd %u needs a login",
                          cp->command);
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_DENIED, 0, nullptr);
        }
        if ((row->flags & VQXS_CMD_OWN_PASSWORD) && !names_own_user(cp, ctx.session)) {
            vqxs_check_rights(ctx.rights, VQXS_RIGHT_ADMIN);
        }
    }
    vqxs_check_rights(ctx.rights, row->rights);
    if (row->handler == nullptr) {
        return handler_answer(
            vqxs_error_set(SYS_LOG_INFO, VQXS_E_NOT_SUPPORTED,
                           "command %u (%s): the part of the engine serving it is not present",
                           cp->command, row->name));
    }
    return run_handler(row, ctx);
}

class exclusive_hold {
  public:
    exclusive_hold(vqxs::main &srv, const vqxs_host_sink_t *sink) : srv_(srv) {
        srv_.lock_exclusive();
        srv_.set_exclusive_sink(sink);
    }
    ~exclusive_hold() {
        srv_.set_exclusive_sink(nullptr);
        srv_.unlock_exclusive();
    }
    exclusive_hold(const exclusive_hold &) = delete;
    exclusive_hold &operator=(const exclusive_hold &) = delete;

  private:
    vqxs::main &srv_;
};

class shared_hold {
  public:
    explicit shared_hold(vqxs::main &srv) : srv_(srv), held_(srv.try_lock_shared()) {}
    ~shared_hold() {
        if (held_) srv_.unlock_shared();
    }
    shared_hold(const shared_hold &) = delete;
    shared_hold &operator=(const shared_hold &) = delete;
    bool held() const { return held_; }

  private:
    vqxs::main &srv_;
    bool held_;
};

} // namespace

int vqxs_cmd_site(const vqxs_dispatch_ctx_t *ctx, int need, vqxs::site **site) {
    vqxs::site *s = ctx->server->site();
    bool ok = s != nullptr;
    if (ok && need >= VQXS_CMD_SITE_RUNNING) ok = s->running();
    if (ok && need >= VQXS_CMD_SITE_DEVICES) ok = s->device_manager() != nullptr;
    *site = ok ? s : nullptr;
    return ok ? 0 : vqxs_error_set(SYS_LOG_INFO, VQXS_E_RETRY, "the site is not running");
}

int vqxs_cmd_config(const vqxs_dispatch_ctx_t *ctx, int level, int status, vqxs::config **cfg) {
    *cfg = ctx->server->cfg();
    return *cfg != nullptr ? 0 : vqxs_error_set(level, status, "no configuration");
}

int vqxs_cmd_bad_request(const vqxs_dispatch_ctx_t *ctx, int level, int status, int system_code) {
    const vqxs_command_t *row = vqxs_command_get(ctx->call->command);
    return vqxs_error_set_sys(level, status, system_code, "%s: invalid request",
                              row != nullptr ? row->name : "command");
}

int vqxs_cmd_put(const vqxs_dispatch_ctx_t *ctx, int rc) {
    if (rc == 0) return 0;
    const vqxs_command_t *row = vqxs_command_get(ctx->call->command);
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "%s: cannot write the answer",
                              row != nullptr ? row->name : "command");
}

const vqxs_command_t *vqxs_command_get(uint32_t command) {
    if (command > VQXS_CMD_LAST || !(table[command].flags & VQXS_CMD_VALID)) return nullptr;
    return &table[command];
}

void vqxs_check_rights(uint8_t rights, uint8_t needed) {
    if (needed == 0 || (rights & needed) != 0) return;
    SYS_LOG_TRACE(vqxs_debug_main.number, "main", "access denied");
    throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_DENIED, 0, nullptr);
}

uint8_t vqxs_call_rights(const vqxs_call_t *cp) {
    return logged_in(cp) ? cp->rights : 0;
}

int vqxs_dispatch(vqxs::main &srv, const vqxs_host_sink_t *sink, vqxs_call_t *cp) {
    SYS_LOG_TRACE(vqxs_debug_main.number, "main", "cmd %d",
                  cp ? static_cast<int>(cp->command) : -1);
    if (cp == nullptr)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "vqxs_call: cp is null");
    // Handlers write their answer without checking for a buffer.
    if (cp->reply == nullptr) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "vqxs_call: reply is null");
    }
    if (cp->request) pbuf_rewind(cp->request);
    if (pbuf_reset(cp->reply, 0) != 0) throw vqxs::error(vqxs_error_no_memory());

    vqxs_session_t conn_session;
    vqxs_dispatch_ctx_t ctx{};
    ctx.server = &srv;
    ctx.sink = sink;
    ctx.call = cp;
    if (cp->connection != nullptr) {
        session_of_connection(cp->connection, &conn_session);
        ctx.session = &conn_session;
        ctx.relay = cp->connection->relay != 0;
    } else {
        ctx.session = &srv.session();
        ctx.relay = false;
    }
    ctx.rights = vqxs_call_rights(cp);

    const vqxs_command_t *row = vqxs_command_get(cp->command);
    if (row != nullptr && row->lock == VQXS_CMD_LOCK_EXCLUSIVE) {
        exclusive_hold hold(srv, sink);
        return run_row(row, ctx);
    }

    shared_hold hold(srv);
    // The engine is opening, closing, restarting or writing a configuration; the client
    // retries, so nothing is recorded.
    if (!hold.held()) return VQXS_E_LOCKED;
    if (row == nullptr) {
        SYS_LOG_TRACE(vqxs_debug_main.number, "main", "invalid command");
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_QUERY, SYS_ERROR_INVALID_PARAMETER,
                          "invalid command: %u", cp->command);
    }
    if ((row->flags & VQXS_CMD_NEEDS_DEVICES) && !srv.devices_running()) return VQXS_E_RETRY;
    return run_row(row, ctx);
}
