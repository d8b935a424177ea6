// Handlers of the identity, configuration, log and password commands: identity (4), read
// configuration (11), write configuration (12), database path (18), set variable (21), read log
// (22), clear the server-messages flag (23), client count (32), password reuse check (42), set
// password (43) and device counts (57). Each is one row of the dispatcher's table.
//
// All run under the shared server lock the dispatcher took, except 12 (exclusive). Beside it
// each takes one lock at a time: the configuration mutex (11, 43), the variables table's (21),
// the data cache lock (42), the client list's (12, 32).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "core/dispatch.h"

// Dispatcher rows.
int vqxs_cmd_identity(const vqxs_dispatch_ctx_t *ctx);       // 4
int vqxs_cmd_config_read(const vqxs_dispatch_ctx_t *ctx);    // 11
int vqxs_cmd_config_write(const vqxs_dispatch_ctx_t *ctx);   // 12
int vqxs_cmd_db_path(const vqxs_dispatch_ctx_t *ctx);        // 18
int vqxs_cmd_set_variable(const vqxs_dispatch_ctx_t *ctx);   // 21
int vqxs_cmd_log_read(const vqxs_dispatch_ctx_t *ctx);       // 22
int vqxs_cmd_messages_clear(const vqxs_dispatch_ctx_t *ctx); // 23
int vqxs_cmd_client_count(const vqxs_dispatch_ctx_t *ctx);   // 32
int vqxs_cmd_password_check(const vqxs_dispatch_ctx_t *ctx); // 42
int vqxs_cmd_password_set(const vqxs_dispatch_ctx_t *ctx);   // 43
int vqxs_cmd_device_counts(const vqxs_dispatch_ctx_t *ctx);  // 57
