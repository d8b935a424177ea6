// Handlers of the ODBC commands: the connection test (28) and the list of the ODBC data
// sources the driver manager knows (29). Each is one row of the dispatcher's table.
//
// They run under the shared server lock the dispatcher took and touch nothing of the engine:
// the test opens and closes a handle of its own, the list asks the driver manager.
#pragma once

#include "core/dispatch.h"

// 28: the sized record of six strings (data source, user, password, database, workstation,
// table prefix; an empty string is absent). The "odbc:" backend is opened with them, which
// makes its layout in the database, and closed again. A record of the wrong size records
// 0x30000002 "invalid buffer size"; a failed open or close 0x30000023 with the backend's code.
int vqxs_cmd_odbc_test(const vqxs_dispatch_ctx_t *ctx);
// 29: the sized pair list of every data source: name and description. 0x20000002 when the
// driver manager gives no handles.
int vqxs_cmd_odbc_sources(const vqxs_dispatch_ctx_t *ctx);
