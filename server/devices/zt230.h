// The ZT230 network module's and the ZT236 serial-bus module's device classes (type keywords
// "ZT230", "ZT236"): one code over a row per model, on the Modbus-module skeleton
// (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll reads the identity (driver
// request 1) and the status (request 3) into the model's raw current-data record
// (records/zt230_record.h, version 1). Device function 2 loads firmware (configure right; the
// ZT236 takes the file and does nothing with it, as its driver does). The modules measure
// nothing: no variables.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query functions (registry rows "ZT230", "ZT236").
int zt230_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt236_device_query(vqxs_device_t *device, int32_t code, void *arg);
