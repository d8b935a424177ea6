// Handlers of the device commands: the device list (7) and a client command on one device (8).
// Each is one row of the dispatcher's table.
//
// They run under the shared server lock the dispatcher took and read the site's device manager,
// whose lists do not change while the site runs; per-device data is read under each device's
// lock.
#pragma once

#include "core/dispatch.h"

// 7: the device list as text, one line per device: "%u;%u;%s;%s;%s\n" (number, status, name,
// type, channel path of its group), without a terminating zero.
int vqxs_cmd_device_list(const vqxs_dispatch_ctx_t *ctx);
// 8: the parameter's low 16 bits name the device, its high 16 bits the device function; the
// request holds the function's input, the reply gets its output. The rights come from the
// caller's session.
int vqxs_cmd_device_command(const vqxs_dispatch_ctx_t *ctx);
