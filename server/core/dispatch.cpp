#include "core/dispatch.h"

#include <array>
#include <cstring>

#include "common/log.h"
#include "common/pbuf.h"
#include "core/access.h"
#include "core/clients.h"
#include "core/server.h"
#include "core/status.h"

namespace {

// Longest user name a password command reads from its request, NUL included.
constexpr uint32_t password_login_size = 128;

int cmd_bye(const vqxs_dispatch_ctx_t *) {
    return VQXS_E_BYE;
}

// Login of a client connection: the rights come from the server's login check, which refuses
// every user while the engine has no user store.
int cmd_login(const vqxs_dispatch_ctx_t *ctx) {
    vqxs_call_t *cp = ctx->call;
    if (cp->connection == nullptr) {
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_NOT_SUPPORTED,
                              "login: only a client connection logs in");
    }
    const char *user = nullptr;
    const char *password = nullptr;
    uint32_t user_len = 0;
    uint32_t password_len = 0;
    if (cp->request == nullptr || pbuf_get_string_ref(cp->request, &user, &user_len) != 0 ||
        pbuf_get_string_ref(cp->request, &password, &password_len) != 0 || user_len == 0 ||
        password_len == 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, SYS_ERROR_INVALID_DATA,
                          "login: invalid request");
    }
    uint8_t rights = ctx->server->check_login(user, password);
    uint32_t status = vqxs_access_login(cp->connection, user, rights);
    if (status == VQXS_LOGIN_OK) {
        int rc = pbuf_put_u8(cp->reply, rights);
        if (rc != 0) throw vqxs::error(vqxs_error_no_memory());
        return 0;
    }
    pbuf_put_u8(cp->reply, 0);
    if (status == VQXS_LOGIN_NONE) {
        SYS_LOG_TRACE(vqxs_debug_main.number, "main", "login failure");
        throw vqxs::error(SYS_LOG_INFO, VQXS_E_LOGIN, 0, nullptr);
    }
    SYS_LOG_TRACE(vqxs_debug_main.number, "main", "acces denied error");
    throw vqxs::error(SYS_LOG_INFO, VQXS_E_ACCESS_DENIED, 0, nullptr);
}

// The in-process caller appears in the list only where it exists: inside a client.
int cmd_client_list(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    const vqxs_session_t *own = srv.service() ? nullptr : &srv.session();
    return vqxs_clients_list(srv.clients(), ctx->call->reply, own);
}

int lease_take(const vqxs_dispatch_ctx_t *ctx, uint32_t seconds) {
    vqxs::main &srv = *ctx->server;
    vqxs_lease_take(srv.clients(), ctx->call->connection, srv.session().user, seconds);
    return 0;
}

int cmd_lease_long(const vqxs_dispatch_ctx_t *ctx) {
    return lease_take(ctx, VQXS_LEASE_LONG_SEC);
}
int cmd_lease_short(const vqxs_dispatch_ctx_t *ctx) {
    return lease_take(ctx, VQXS_LEASE_SHORT_SEC);
}

int cmd_lease_release(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    vqxs_lease_release(srv.clients(), ctx->call->connection, srv.session().user);
    return 0;
}

struct row_def {
    uint32_t command;
    uint8_t rights;
    uint8_t flags;
    vqxs_command_fn handler;
    const char *name;
};

// Rights bits: 1 read, 2 operate, 8 administer. Handlers stay NULL until the part of the
// engine that serves the command exists.
constexpr row_def rows[] = {
    {3, 0, 0, cmd_bye, "end of session"},
    {4, 1, 0, nullptr, "server identity"},
    {5, 0, 0, cmd_login, "login"},
    {7, 1, 0, nullptr, "device list"},
    {8, 1, 0, nullptr, "device command"},
    {9, 1, 0, nullptr, "site data"},
    {10, 1, VQXS_CMD_NEEDS_DEVICES, nullptr, "variables"},
    {11, 1, 0, nullptr, "read configuration"},
    {12, 8, 0, nullptr, "write configuration"},
    {13, 8, 0, cmd_client_list, "client list"},
    {14, 1, 0, nullptr, "cache index"},
    {15, 1, 0, nullptr, "cache data"},
    {16, 8, 0, nullptr, "device alarm test"},
    {17, 1, 0, nullptr, "lists"},
    {18, 1, 0, nullptr, "database path"},
    {19, 1, 0, nullptr, "database files"},
    {20, 1, 0, nullptr, "read file"},
    {21, 0, VQXS_CMD_NEEDS_LOGIN, nullptr, "set variables"},
    {22, 1, 0, nullptr, "read log"},
    {23, 1, 0, nullptr, "clear server messages"},
    {24, 8, 0, nullptr, "variable alarm test"},
    {25, 8, 0, nullptr, "delete data"},
    {28, 8, 0, nullptr, "ODBC test"},
    {29, 8, 0, nullptr, "ODBC sources"},
    {30, 2, 0, nullptr, "delete alarm"},
    {31, 2, 0, nullptr, "postpone alarm"},
    {32, 1, 0, nullptr, "client count"},
    {33, 8, 0, nullptr, "database alarm test"},
    {34, 2, 0, nullptr, "terminate alarm"},
    {36, 1, 0, nullptr, "cache record counts"},
    {37, 2, 0, cmd_lease_long, "take edit lease"},
    {38, 1, 0, cmd_lease_release, "release edit lease"},
    {39, 8, 0, nullptr, "general alarm test"},
    {40, 1, 0, nullptr, "diagnostic archive"},
    {41, 8, 0, nullptr, "copy database"},
    {42, 0, VQXS_CMD_NEEDS_LOGIN, nullptr, "password reuse check"},
    {43, 0, VQXS_CMD_NEEDS_LOGIN | VQXS_CMD_OWN_PASSWORD, nullptr, "set password"},
    {44, 2, 0, nullptr, "write records"},
    {45, 1, 0, nullptr, "calibration lists"},
    {46, 8, 0, nullptr, "report alarm test"},
    {47, 1, 0, nullptr, "cache info entities"},
    {48, 1, 0, nullptr, "cache info packs"},
    {50, 1, 0, nullptr, "data directory write test"},
    {51, 1, 0, nullptr, "report sheet PDF"},
    {52, 2, 0, nullptr, "change report sheet"},
    {53, 2, 0, nullptr, "delete report sheet"},
    {54, 1, 0, nullptr, "image list"},
    {55, 1, 0, nullptr, "report sheet"},
    {56, 1, 0, nullptr, "report sheet for info pack"},
    {57, 1, 0, nullptr, "device counts"},
    {58, 2, 0, nullptr, "change note"},
    {59, 2, 0, nullptr, "delete note"},
    {60, 2, 0, nullptr, "change note definition"},
    {61, 2, 0, nullptr, "delete note definition"},
    {62, 1, 0, nullptr, "cache note entities"},
    {63, 8, 0, nullptr, "logger memory alarm test"},
    {64, 1, 0, nullptr, "cache notes by time"},
    {65, 1, 0, nullptr, "cache note infos by time"},
    {66, 8, 0, cmd_lease_short, "take short edit lease"},
    {67, 1, 0, nullptr, "cache device names"},
    {68, 2, 0, nullptr, "watering group"},
    {69, 2, 0, nullptr, "save user screen"},
    {70, 2, 0, nullptr, "delete user screen"},
    {71, 2, 0, nullptr, "write user screen file"},
    {72, 2, 0, nullptr, "delete user screen file"},
    {73, 1, 0, nullptr, "cache consistency check"},
};

using table_t = std::array<vqxs_command_t, VQXS_CMD_LAST + 1>;

constexpr table_t make_table() {
    table_t t{};
    for (const row_def &r : rows) {
        uint8_t lock = r.command == 12 ? VQXS_CMD_LOCK_EXCLUSIVE : VQXS_CMD_LOCK_SHARED;
        t[r.command] = vqxs_command_t{static_cast<uint8_t>(r.flags | VQXS_CMD_VALID), r.rights,
                                      lock, r.handler, r.name};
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
