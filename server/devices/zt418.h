// The ZT418 regulator class: each poll runs the driver's poll request (ahex/zt418.h: the
// regulator's own lines cached by the driver, identification renewed, the answered blocks)
// into the current-data record (records/zt418_record.h) and publishes the readings "T1", "T2",
// "TD", "RH" (hundredths) and the set points "SP1", "SP2" of the channels the regulator has
// (logged at the device's log period when a server-side log runs).
//
// Device functions (number, rights): 4 the two-position control parameters read (the request's
// track byte 0 or 1, else 87 with nothing sent), 5 written (the flagged values over the
// registers 106-127 as read first), 6 the regulator parameters read, 7 written (channel
// registers 32-37), 10 the PID parameters written (registers 1, 6, 7, 8; both writes read the
// registers first and write back what the record does not carry), 8 the set points written, 9
// the manual output of the tracks it applies (the others kept as the last poll read them; an
// output that is not finite refused with 87), 14 / 15 the default
// pressure (hPa) read / written,
// 16 / 17 the second display's source read / written (reads: any right; writes: configure).
//
// Locks: the device lock guards the private record; driver requests run without it.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt418_device_query(vqxs_device_t *device, int32_t code, void *arg);
