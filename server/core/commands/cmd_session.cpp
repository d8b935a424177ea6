#include "core/commands/cmd_session.h"

#include "base/status.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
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
    vqx_login_request_t request;
    const bool read =
        cp->request != nullptr && vqx_record_decode<vqx_login_request>(cp->request, &request) == 0;
    // A client without a stored password tries an empty one first and shows its login dialog
    // on this answer: the ordinary way in, so a notice rather than an error.
    if (!read || request.user[0] == '\0' || request.password[0] == '\0') {
        return vqxs_error_set_sys(read ? SYS_LOG_NOTICE : SYS_LOG_ERROR, VQXS_E_SYSTEM,
                                  SYS_ERROR_INVALID_DATA, "login: invalid request");
    }
    const char *peer = cp->connection->relay ? "relay" : cp->connection->peer;
    uint8_t rights = ctx->server->check_login(request.user, request.password, peer);
    uint32_t status = vqxs_client_login(cp->connection, request.user, rights);
    vqx_login_answer_t answer;
    answer.rights = status == VQXS_LOGIN_OK ? rights : 0;
    int rc = vqx_record_encode<vqx_login_answer>(cp->reply, &answer);
    if (status == VQXS_LOGIN_OK) return rc != 0 ? vqxs_error_no_memory() : 0;
    if (status == VQXS_LOGIN_NONE) {
        SYS_LOG_TRACE(vqxs_debug_main.number, "main", "login failure");
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_LOGIN, nullptr);
    }
    SYS_LOG_TRACE(vqxs_debug_main.number, "main", "acces denied error");
    return vqxs_error_set(SYS_LOG_INFO, VQXS_E_ACCESS_DENIED, nullptr);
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
