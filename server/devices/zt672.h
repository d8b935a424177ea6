// The ZT672 humidity and temperature controller's device class (type keyword "ZT672"), on the
// Modbus-module skeleton (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1) and password (the controller's access
// password that a settings write authorises with; empty when not set; never logged), the
// vendor constant of the authorisation from the engine's keys directory. Each poll reads the
// identity and the status (driver request 3: readings, counters, outputs, clock, the log ring
// and the settings) into the 460-byte raw current-data record (records/zt672_record.h, version
// 1), the password bytes of its settings copy cleared; "T" and "RH" (tenths; invalid when
// missing, not present or in error) are published and logged.
//
// Device functions: 4 reads the 112-byte configuration (the controller read again), 2 writes
// it (configure right; a text without its end inside its field or a flag other than 0 and 1
// is 87 with nothing sent; the password goes no further than the driver's request).
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT672").
int zt672_device_query(vqxs_device_t *device, int32_t code, void *arg);
