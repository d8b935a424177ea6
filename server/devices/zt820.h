// The ZT820 and ZT824 CO2 loggers' device classes (type keywords "ZT820", "ZT824"): one code
// over a row per model, on the Modbus-module skeleton (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll is the driver's poll request
// (identity, status, settings and one step of its logging-memory reading) into the current-
// data record (records/zt820_record.h, version 1); "CO2" (ppm, or % with two decimals on a
// ZT820 set to hundredths) and "T" (tenths of a degree, invalid on a temperature error) are
// published and logged by the server-side log. The logger's clock is set when it is 30 s or
// more off and clock synchronisation is on (the device's auto_sync_clock, else the site's).
// With automatic memory reading on (the device's auto_log_read, else the site's; a ZT820 from
// firmware 2.2.2 on), the samples of the logging memory newer than those already stored are
// written into the data cache as "CO2" and "T" once the driver has read the whole memory; the
// record's sample count reads -1 while it does.
//
// Device functions: 3 reads and 4 writes the settings (configure right; a logging period of 0,
// a sample count outside 1..16 or a logging byte other than 0 and 0xFF is 87 with nothing
// sent); 5 sets the clock; ZT820 6 restores the factory calibration; erase ZT820 9, ZT824 8;
// the logging memory ZT820 10, ZT824 9: the memory's samples as the image of a database file.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query functions (registry rows "ZT820", "ZT824").
int zt820_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt824_device_query(vqxs_device_t *device, int32_t code, void *arg);
