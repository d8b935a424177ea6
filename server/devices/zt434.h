// The ZT434 analog module's device class (type keyword "ZT434"), on the Modbus-module skeleton
// (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1), clock_sync_diff is not used (the
// module has no clock). Each poll identifies the module when it is not identified (at open and
// after any failure) and reads its current data (driver request 3) into the current-data
// record (records/zt432_record.h, record format = the module's data format 1..2), and
// publishes "<device>/T1" ... "T4" (tenths of a degree; not valid without a sensor or on a
// short circuit) and the channels of its K480 input ("<device>/K480_T", ...), logged by the
// server-side log.
//
// Device functions (requests checked before anything reaches the module; a text without its
// end inside its field is 87): 4 configuration (1-byte answer, configure right), 5 input
// readings, 6/7 calibration, 8 calibration computation. The passwords are never logged.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT434").
int zt434_device_query(vqxs_device_t *device, int32_t code, void *arg);
