// Handler of the calibration lists (45): the certificates the calibration manager holds, with
// their validity, and the devices that report measuring with calibrated inputs. One row of the
// dispatcher's table.
//
// It runs under the shared server lock the dispatcher took, so the manager is not destroyed
// under it; the manager copies its lists under its own mutex.
#pragma once

#include "core/dispatch.h"

// 45: no request; the reply is the u32 total size, then both lists (devices/calibration.h).
// An engine without a calibration manager (update mode) answers 0x30000002.
int vqxs_cmd_calibration_lists(const vqxs_dispatch_ctx_t *ctx);
