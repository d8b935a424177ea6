// The ZT420 eight-input logger's device class (type keyword "ZT420"), on the Modbus-module
// skeleton (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll identifies the module when
// it is not identified (at open and after any failure; a module that names another model is
// not taken), reads its eight inputs (driver request 2), the alarm states (request 3), the
// logging state (request 12) and the module clock (request 8) into the current-data record
// (records/zt420_record.h, version 1), sets the module clock when it is 30 s or more off and
// automatic clock synchronisation is on, and publishes each input's K480 channels
// ("<device>/IN<n>_T", ...) or, for a contact input, its filtered state ("<device>/IN<n>"),
// logged by the server-side log.
//
// Device functions: 4 reads and 5 writes the alarm tables (records/zt420_record.h: thresholds A
// and B as the low and high thresholds, words C..F as the delays, hysteresis and postponement,
// the six flag columns in order, a flag byte set when not 0; a threshold that is not a finite
// number is 87 with nothing sent; configure right to write); 9 sets the module clock (32-bit Unix
// time; configure right).
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT420").
int zt420_device_query(vqxs_device_t *device, int32_t code, void *arg);
