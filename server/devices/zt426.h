// The ZT426 outside-air module on the controllers' RS-485 line (driver zt426/zt426.h). Each
// poll reads the module's version (request 2), its serial number from firmware 4.03 on
// (request 4; older modules count as 0) and its ZT652 sensor's reading (request 3) into the
// current-data record (records/zt426_record.h) and publishes "RH" and "T" (tenths; valid while
// the sensor answers), logged at the device's log period when a server-side log runs. Without
// a configured poll period the next poll follows after 10 s, or 60 s after a failed one.
//
// Device functions (number, rights: any): 1 start the module's transmission, 2 version,
// 3 sensor reading, 4 serial number, each read from the module ("Odczyt danych").
//
// Locks: the device lock guards the private record; driver requests run without it.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt426_device_query(vqxs_device_t *device, int32_t code, void *arg);
