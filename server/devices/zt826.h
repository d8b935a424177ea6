// The ZT826 gas analyser's device class (type keyword "ZT826"), on the Modbus-module skeleton
// (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll asks the identity (kept by
// the driver after its first success), the status (driver request 3) and the channels it
// parsed (request 4) into the 528-byte raw current-data record (records/zt826_record.h,
// version 1); inputs 1..5 are published and logged as "IN<n>" (CO2 ppm, O2 %, temperature in
// tenths, voltage in thousandths; invalid at the no-sensor and short-circuit markers) or
// "IN<n>_<channel>" of the K480 input.
//
// Device functions: 2 firmware (configure right); 6 reads the 856-byte settings (the request
// block's password names the settings area to the module; the answer carries no password), 7
// writes them (configure right; the settings read first with the block's password, whose
// refusal is the answer 0 with nothing written; a text without its end inside its field, an
// enable byte other than 0 and its input's number, or a new password other than the password
// (the settings block carries none to change) is 87 with nothing sent). The passwords are
// never logged and go no further than the driver's request.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT826").
int zt826_device_query(vqxs_device_t *device, int32_t code, void *arg);
