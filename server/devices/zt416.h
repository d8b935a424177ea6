// The ZT416 sensor module's device class (type keyword "ZT416"), on the Modbus-module skeleton
// (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll identifies the module when
// it is not identified (at open and after any failure; a module that names another model is
// not taken), reads its eight inputs (driver request 2) and its alarm modes (request 3) into
// the current-data record (records/zt416_record.h, version 1), raises event n (parameter 0)
// while input n (0..7), which had a sensor, has none, and publishes each input's K480
// channels ("<device>/IN<n>_T", ...) or, for a contact input, its state ("<device>/IN<n>"),
// logged by the server-side log.
//
// Device functions: 3 reads and 4 writes the alarm mode (two bytes, each 0..2, else 87 with
// nothing sent; configure right).
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT416").
int zt416_device_query(vqxs_device_t *device, int32_t code, void *arg);
