// The ZT684 weather station class (driver zt7e/zt684.h, opened with address 0 and the key
// "comm_mode" (0); "clock_sync_diff", 30 s). Each poll reads the station info (request 1);
// with the second processor and a feature level other than 0 the status (17), whose station
// time is compared with the server clock and set (11) when synchronisation is on and it is off
// by more than the tolerance; from level 19 on the local-time offset in hours is kept in the
// settings' byte 113 (read 13, changed, written 14) whenever it differs from the one written
// last; then the current data (18) with the nine modules' results. The current-data record
// is records/zt684_record.h; the station flag (byte 0) is set when the status was read.
//
// Values: per module i (input name n of input i) by the module's type: 1 "n/RAIN"
// (thousandths of a mm); 2 "n/RH AVG", "n/T AVG"; 3 "n/T0 AVG".."n/T7 AVG"; 4 "n/RH AVG",
// "n/T AVG", "n/P AVG"; 6 "n/V AVG", "n/DIR AVG"; 7 "n/S AVG", "n/TS"; 8 "n/S1 AVG" and, with a
// second channel, "n/S2 AVG"; 10 "n/V AVG"; 11 "n/P AVG", "n/C AVG", "n/RH AVG", "n/T AVG"; 12
// "n/SNOW"; a value the module flags in error is published invalid and not logged. The types
// 5, 9 and 13 publish nothing (their blocks do not name the clients' series).
//
// Logging memory: with automatic reading on (the device's key, else the site's) and a newest
// record above the last one stored, each poll reads five records from the one after it
// (request 19, then 22) into the data cache; records not after the last stored time are not
// written again; the newest record stored is kept with the station's serial in the data
// folder's "zt684_position_<id>.dat", so a restart goes on from the record after it. Byte 1418
// shows the reading in tenths of a per cent (1000 all read, 65535
// automatic reading off). Function 19 {0, 0, 0, 2147483647, 0} answers the whole memory as the
// image of a database file (empty for an empty memory), {1, 0, 1, 0, 0} reads what is missing
// into the data cache; any other request is refused unsent.
//
// Device functions (number, rights): 2 / 3 serial number; 8 restart; 9 firmware (the file's
// text and its zero byte, at most 4 MB, progress 7410-7422 to the caller); 11 clock; 12 rain
// counter reset; 13 / 14 settings (both the configure right: the record holds the PIN, the
// passwords and the GPRS credentials; texts not ending in their fields refused unsent); 15
// ST62 record; 16 its calibration; 19 memory read; 21 erase. Reads need any right, the others
// the configure right.
//
// Device event: 10 the station housing opened (1) or closed (0), after a good poll only.
//
// Locks: the device lock guards the private record; the settings' read-modify-write, function
// 14 and the memory reads run under the device's memory-read lock, so a client's settings
// write never interleaves with the offset's.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt684_device_query(vqxs_device_t *device, int32_t code, void *arg);
