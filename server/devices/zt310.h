// The ZT310 K480 bus converter's device class (type keyword "ZT310"), on the Modbus-module
// skeleton (devices/ztmod_class.h) though the converter speaks no Modbus: it lends its line to
// the K480 sensors behind it ("device:<converter>/K480", the driver's sub-channel).
//
// No keys of its own. Each poll reads the converter's USB information (driver request 1): a
// converter the driver's USB match does not take is refused (the device does not
// communicate); else its serial number, the number of its serial text "ZT-310-<n>", is the
// current-data record (records/zt310_record.h, version 1) and the device's serial. Nothing is
// measured: no variables; no device functions beyond the built-in ones.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT310").
int zt310_device_query(vqxs_device_t *device, int32_t code, void *arg);
