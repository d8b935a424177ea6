// The ZT432 I/O module's device class (type keyword "ZT432"), on the Modbus-module skeleton
// (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (the module's unit, 1), clock_sync_diff
// (seconds, 30) and the device framework's automatic-operation keys. Each poll identifies the
// module when it is not identified (at open and after any failure; from data format 6 on it
// then also reads the input names, units and scaling), reads the current data and the input
// readings (driver requests 3 and 4) into the current-data record (records/zt432_record.h,
// record format = the module's data format, at most 9), sets the module's clock when it is
// 30 s or more off and synchronisation is on, raises device event n (parameter 0, active or
// ended) when alarm bit n (0..15) of the module changes, and publishes one variable per input
// ("<device>/IN<n>", the raw value of an analog or binary input) or per channel of a K480
// input ("<device>/IN<n>_T", "IN<n>_RH", ...), logged by the server-side log.
//
// Device functions (the request records are checked before anything reaches the module;
// a record of another length, a text without its end inside its field, an input index
// beyond 7 or scaling decimals above 3 is 87): 6 erase, 7 configuration (1-byte answer),
// 8 clock, 9 input readings, 10/11 calibration, 12 calibration computation, 14/15 scaling,
// 16/17 alarm rules, 18/19 input names and units. Writes need the configure right, reads the
// read right. The passwords of function 7 are never logged.
//
// Locks: the device lock guards the private record; driver requests pass the path's queue.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT432").
int zt432_device_query(vqxs_device_t *device, int32_t code, void *arg);
