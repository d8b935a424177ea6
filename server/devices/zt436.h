// The ZT436 module's device class (type keyword "ZT436"), on the Modbus-module skeleton
// (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll identifies the module when
// it is not identified (at open and after any failure) and reads its status (driver request
// 3) into the 592-byte raw current-data record (records/zt436_record.h, version 2), and
// publishes its inputs ("<device>/IN<n>", or "IN<n>_<channel>" of a K480 input), logged by the
// server-side log.
//
// Device functions: 2 firmware (configure right), 6 configuration write (148-byte raw record,
// 1-byte answer; configure right; a password or name without its end inside its field is 87
// and nothing is sent). The access texts are never logged.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT436").
int zt436_device_query(vqxs_device_t *device, int32_t code, void *arg);
