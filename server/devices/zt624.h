// The ZT624 and ZT626 climate-chamber controllers' device classes (type keywords "ZT624" and
// "ZT626").
//
// A poll identifies the controller until it reports a supported level, reads its state blocks
// (the external sensors and block 0x10 while clients ask for them), sets its clock beyond the
// tolerance, passes the site ZT652's outside air to it (at most every 30 s), rebuilds the gas
// state the gas-measurement collective reads (queries 17-19), checks the bus address once, and
// stores the current-data record (identity, state and the server's tail, server/records/
// zt624_record.*). The ZT626's automatic log read writes one record a poll into the data cache
// through the engine's measurement write and asks for the next poll at once while behind. The
// ZT624's log record layout is not known: its automatic log read is off (a warning at
// configuration) and its log commands answer the driver's 50.
//
// Clients run the commands of the class's table: firmware (one controller or the line), setup
// and settings read and write, clock, log clear, and the cached and direct log reads.
//
// Locks: the device lock guards the private record (stored current data, identified flag, gas
// state and seconds); a poll works on copies and stores them at its end. Driver requests run
// through the comm path's access queue, never under the device lock; log reads run under the
// device's log-read lock.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt624_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt626_device_query(vqxs_device_t *device, int32_t code, void *arg);
