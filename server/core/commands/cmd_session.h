// Handlers of the session commands: end of session (3), login (5), the client list (13) and
// the configuration edit lease (37, 38, 66). Each is one row of the dispatcher's table.
//
// They run under the shared server lock the dispatcher took and take the client list's mutex
// through core/clients.h; nothing else.
#pragma once

#include "core/dispatch.h"

// 3: answers 0x3000000d; the connection closes after the reply.
int vqxs_cmd_bye(const vqxs_dispatch_ctx_t *ctx);
// 5: user name and password (two strings) in, the rights byte out; the connection's part runs
// through its ops (vqxs_client_login).
int vqxs_cmd_login(const vqxs_dispatch_ctx_t *ctx);
// 13: the logged-in clients, the in-process caller first when the engine is not a service.
int vqxs_cmd_client_list(const vqxs_dispatch_ctx_t *ctx);
// 37 and 66: take the edit lease for 60 s or 3 s.
int vqxs_cmd_lease_take_long(const vqxs_dispatch_ctx_t *ctx);
int vqxs_cmd_lease_take_short(const vqxs_dispatch_ctx_t *ctx);
// 38: release a running edit lease.
int vqxs_cmd_lease_release(const vqxs_dispatch_ctx_t *ctx);
