// The ZT681 data concentrator class (driver esc/zt681.h; key "clock_sync_diff", 30 s). Each
// poll reads the identification, the clock (set when synchronisation is on and it is off by
// more than the tolerance), the sixteen inputs' status numbers, the reading of every input
// whose status is valid and the memory's write position into the current-data record
// (records/zt681_record.h), and publishes per input n (1-16) "T<n>", "RH<n>" and "P<n>" by the
// input's type (1 pressure, 3 RH and T, 4 T), logged at the device's log period when a
// server-side log runs. A status number's bits give the channel's flags as the driver's K480
// forms read them: bit 7 present, 6 alarm, 5 clear a pressure in tenths, 4 calibration error,
// 3 temperature error (clear: a pressure in hPa), 2 humidity or pressure error, and the
// driver's flags of bits 1 and 0 as short circuit and missing.
//
// Device events (after a good poll, on a change only): the threshold alarm of input n (1-16)
// is event n, a configured input without its sensor event 16 + n.
//
// Device functions (number, rights): 3 clock (configure), 5 erase (configure), 25 acknowledge
// the alarm output (operate; 2 or 0, anything else refused with 87 before it is sent), 1002
// the recording mode read (each input's mode, the period, the memory-full mode as the recording
// flag), 1003 written (configure; the record checked whole before anything is sent).
//
// Locks: the device lock guards the private record; driver requests run without it.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt681_device_query(vqxs_device_t *device, int32_t code, void *arg);
