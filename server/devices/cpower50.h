// The road-weather display's device class (type keyword "CPOWER50"): an LED board behind a
// C-Power controller that shows five server variables (air and road temperature, wind, snow,
// slipperiness). Each poll reads the variables, hands the display record
// (records/cpower50_record.h) to the driver (cpower/cpower50.h) and publishes it; a general
// alarm (event 1, parameter 0) is raised when the inputs stay unavailable for more than 120 s
// and cleared when all five are valid again.
//
// Configuration ("device" section): t_air, t_road, wind, snow, slippery (variable names, up to
// 255 characters, empty when missing). Functions 1001 (read the names) and 1002 (write them:
// the whole 1280-byte record with every name ending inside its field, else 87 before the
// configuration is touched).
//
// Locks: the configuration lock (function 1002) with no device lock held; the device lock
// guards the private record; each variable is read under the variables table's lock (the
// engine's reader takes it); driver requests pass the path's access queue.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "CPOWER50").
int cpower50_device_query(vqxs_device_t *device, int32_t code, void *arg);
