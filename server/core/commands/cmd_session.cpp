#include "core/commands/cmd_session.h"

#include "base/status.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "core/clients.h"
#include "core/server.h"

namespace {

int lease_take(const vqxs_dispatch_ctx_t *ctx, uint32_t seconds) {
    vqxs::main &srv = *ctx->server;
    vqxs_lease_take(srv.clients(), ctx->call->connection, srv.session().user, seconds);
    return 0;
}

} // namespace

int vqxs_cmd_bye(const vqxs_dispatch_ctx_t *) {
    return VQXS_E_BYE;
}

// The rights come from the server's login check. A connection through the relay counts as
// remote whatever address it carries: the default administrator is only for this computer.
int vqxs_cmd_login(const vqxs_dispatch_ctx_t *ctx) {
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
        pbuf_get_string_ref(cp->request, &password, &password_len) != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, SYS_ERROR_INVALID_DATA,
                          "login: invalid request");
    }
    // A client without a stored password tries an empty one first and shows its login dialog
    // on this answer: the ordinary way in, so a notice rather than an error.
    if (user_len == 0 || password_len == 0) {
        throw vqxs::error(SYS_LOG_NOTICE, VQXS_E_SYSTEM, SYS_ERROR_INVALID_DATA,
                          "login: invalid request");
    }
    const char *peer = cp->connection->relay ? "relay" : cp->connection->peer;
    uint8_t rights = ctx->server->check_login(user, password, peer);
    uint32_t status = vqxs_client_login(cp->connection, user, rights);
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
int vqxs_cmd_client_list(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    const vqxs_session_t *own = srv.service() ? nullptr : &srv.session();
    return vqxs_clients_list(srv.clients(), ctx->call->reply, own);
}

int vqxs_cmd_lease_take_long(const vqxs_dispatch_ctx_t *ctx) {
    return lease_take(ctx, VQXS_LEASE_LONG_SEC);
}

int vqxs_cmd_lease_take_short(const vqxs_dispatch_ctx_t *ctx) {
    return lease_take(ctx, VQXS_LEASE_SHORT_SEC);
}

int vqxs_cmd_lease_release(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::main &srv = *ctx->server;
    vqxs_lease_release(srv.clients(), ctx->call->connection, srv.session().user);
    return 0;
}
