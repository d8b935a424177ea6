#include "core/dispatch.h"

#include <array>
#include <cstring>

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

namespace {

// Longest user name a password command reads from its request, NUL included.
constexpr uint32_t password_login_size = 128;

struct row_def {
    uint32_t command;
    uint8_t rights;
    uint8_t lock;
    uint8_t flags;
    vqxs_command_fn handler;
    const char *name;
};

constexpr uint8_t shared = VQXS_CMD_LOCK_SHARED;
constexpr uint8_t exclusive = VQXS_CMD_LOCK_EXCLUSIVE;
constexpr uint8_t before_login = VQXS_CMD_BEFORE_LOGIN;
constexpr uint8_t login = VQXS_CMD_NEEDS_LOGIN;
constexpr uint8_t own_password = VQXS_CMD_OWN_PASSWORD;
constexpr uint8_t devices = VQXS_CMD_NEEDS_DEVICES;

// Columns: number, rights bit (1 read, 2 operate, 8 administer), lock mode, flags, handler,
// name. A handler stays NULL until the part of the engine that serves the command exists; a
// new family adds its header above and fills its rows here.
constexpr row_def rows[] = {
    {3, 0, shared, before_login, vqxs_cmd_bye, "end of session"},
    {4, 1, shared, 0, vqxs_cmd_identity, "server identity"},
    {5, 0, shared, before_login, vqxs_cmd_login, "login"},
    {7, 1, shared, 0, vqxs_cmd_device_list, "device list"},
    {8, 1, shared, 0, vqxs_cmd_device_command, "device command"},
    {9, 1, shared, 0, vqxs_cmd_site_data, "site data"},
    {10, 1, shared, devices, vqxs_cmd_variables, "variables"},
    {11, 1, shared, 0, vqxs_cmd_config_read, "read configuration"},
    {12, 8, exclusive, 0, vqxs_cmd_config_write, "write configuration"},
    {13, 8, shared, 0, vqxs_cmd_client_list, "client list"},
    {14, 1, shared, 0, vqxs_cmd_cache_index, "cache index"},
    {15, 1, shared, 0, vqxs_cmd_cache_data, "cache data"},
    {16, 8, shared, 0, vqxs_cmd_device_alarm_test, "device alarm test"},
    {17, 1, shared, 0, vqxs_cmd_server_lists, "lists"},
    {18, 1, shared, 0, vqxs_cmd_db_path, "database path"},
    {19, 1, shared, 0, vqxs_cmd_db_files, "database files"},
    {20, 1, shared, 0, vqxs_cmd_file_read, "read file"},
    {21, 2, shared, login, vqxs_cmd_set_variable, "set variables"},
    {22, 1, shared, 0, vqxs_cmd_log_read, "read log"},
    {23, 1, shared, 0, vqxs_cmd_messages_clear, "clear server messages"},
    {24, 8, shared, 0, vqxs_cmd_var_alarm_test, "variable alarm test"},
    {25, 8, shared, 0, vqxs_cmd_cache_delete, "delete data"},
    {28, 8, shared, 0, vqxs_cmd_odbc_test, "ODBC test"},
    {29, 8, shared, 0, vqxs_cmd_odbc_sources, "ODBC sources"},
    {30, 2, shared, 0, vqxs_cmd_alarm_delete_row, "delete alarm"},
    {31, 2, shared, 0, vqxs_cmd_alarm_postpone_row, "postpone alarm"},
    {32, 1, shared, 0, vqxs_cmd_client_count, "client count"},
    {33, 8, shared, 0, vqxs_cmd_db_alarm_test, "database alarm test"},
    {34, 2, shared, 0, vqxs_cmd_alarm_terminate_row, "terminate alarm"},
    {36, 1, shared, 0, vqxs_cmd_cache_counts, "cache record counts"},
    {37, 2, shared, 0, vqxs_cmd_lease_take_long, "take edit lease"},
    {38, 1, shared, 0, vqxs_cmd_lease_release, "release edit lease"},
    {39, 8, shared, 0, vqxs_cmd_general_alarm_test, "general alarm test"},
    {40, 1, shared, 0, vqxs_cmd_diag_archive, "diagnostic archive"},
    {41, 8, shared, 0, vqxs_cmd_db_copy, "copy database"},
    {42, 0, shared, login | own_password, vqxs_cmd_password_check, "password reuse check"},
    {43, 0, shared, login | own_password, vqxs_cmd_password_set, "set password"},
    {44, 2, shared, 0, vqxs_cmd_cache_write, "write records"},
    {45, 1, shared, 0, vqxs_cmd_calibration_lists, "calibration lists"},
    {46, 8, shared, 0, vqxs_cmd_report_alarm_test, "report alarm test"},
    {47, 1, shared, 0, vqxs_cmd_cache_packs, "cache info entities"},
    {48, 1, shared, 0, vqxs_cmd_cache_info_packs, "cache info packs"},
    {50, 1, shared, 0, vqxs_cmd_data_dir_test, "data directory write test"},
    {51, 1, shared, 0, vqxs_cmd_sheet_pdf, "report sheet PDF"},
    {52, 2, shared, 0, vqxs_cmd_sheet_store, "change report sheet"},
    {53, 2, shared, 0, vqxs_cmd_sheet_delete, "delete report sheet"},
    {54, 1, shared, 0, vqxs_cmd_cache_images, "image list"},
    {55, 1, shared, 0, vqxs_cmd_sheet_get, "report sheet"},
    {56, 1, shared, 0, vqxs_cmd_sheet_info_pack, "report sheet for info pack"},
    {57, 1, shared, 0, vqxs_cmd_device_counts, "device counts"},
    {58, 2, shared, 0, vqxs_cmd_note_store, "change note"},
    {59, 2, shared, 0, vqxs_cmd_note_delete, "delete note"},
    {60, 2, shared, 0, vqxs_cmd_note_def_store, "change note definition"},
    {61, 2, shared, 0, vqxs_cmd_note_def_delete, "delete note definition"},
    {62, 1, shared, 0, vqxs_cmd_cache_note_entities, "cache note entities"},
    {63, 8, shared, 0, vqxs_cmd_log_alarm_test, "logger memory alarm test"},
    {64, 1, shared, 0, vqxs_cmd_cache_note_entities_by_time, "cache notes by time"},
    {65, 1, shared, 0, vqxs_cmd_cache_notes_by_time, "cache note infos by time"},
    {66, 8, shared, 0, vqxs_cmd_lease_take_short, "take short edit lease"},
    {67, 1, shared, 0, vqxs_cmd_cache_device_sn, "cache device names"},
    {68, 2, shared, 0, nullptr, "watering group"},
    {69, 2, shared, 0, vqxs_cmd_screen_save, "save user screen"},
    {70, 2, shared, 0, vqxs_cmd_screen_delete, "delete user screen"},
    {71, 2, shared, 0, vqxs_cmd_file_write, "write user screen file"},
    {72, 2, shared, 0, vqxs_cmd_file_delete, "delete user screen file"},
    {73, 1, shared, 0, vqxs_cmd_cache_check, "cache consistency check"},
};

// Rows in ascending order of their numbers, each number once, all of them commands.
constexpr bool rows_in_order() {
    uint32_t last = 0;
    for (const row_def &r : rows) {
        if (r.command <= last || r.command < VQXS_CMD_FIRST || r.command > VQXS_CMD_LAST)
            return false;
        last = r.command;
    }
    return true;
}
static_assert(rows_in_order(), "command rows out of order, repeated or out of range");

using table_t = std::array<vqxs_command_t, VQXS_CMD_LAST + 1>;

constexpr table_t make_table() {
    table_t t{};
    for (const row_def &r : rows) {
        t[r.command] = vqxs_command_t{static_cast<uint8_t>(r.flags | VQXS_CMD_VALID), r.rights,
                                      r.lock, r.handler, r.name};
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
bool names_own_user(const vqxs_call_t *cp, const vqxs_session_t *session) {
    if (cp->request == nullptr) return false;
    char login[password_login_size];
    uint32_t size = sizeof login;
    int rc = pbuf_get_string_into(cp->request, login, &size);
    pbuf_rewind(cp->request);
    return rc == 0 && strcmp(login, session->user) == 0;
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
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_NOT_SUPPORTED,
                              "command %u (%s): the part of the engine serving it is not present",
                              cp->command, row->name);
    }
    return row->handler(&ctx);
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
