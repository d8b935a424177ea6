// The ZT428 rain-gauge module class (driver zt7e/zt428.h; keys "address", the module's bus
// address, and "clock_sync_diff", 30 s). Each poll reads the module's identity (request 3; on a
// serial number not seen before the rain gauge's calibration "rain_cal" (1000), the stored sum
// "rain_last_value" and its reset time "rain_last_reset_time" are read from the nvs node
// "zt428/<serial>" and the calibration sent with request 15), its clock (request 7; set with
// request 8 when synchronisation is on and it is off by more than the tolerance) and its five
// inputs (request 11) into the current-data record (records/zt428_record.h). The inputs are
// named by the keys "input0".."input4".
//
// The rain sum: what the module counted since the last reading is added to the sum, so the
// published sum continues from the stored one after a restart; a module counter below the last
// one (the module lost power) counted from 0 again and is added whole, and only function 13
// sets the sum to 0 (with its reset time). The node also keeps the module's last counter
// ("rain_last_counter"), without which a restart could not tell a counter already counted from
// a new one. The nvs values are written, under the nvs lock, only when they change. "rain"
// (thousandths of a millimetre) is published and logged.
//
// The module's log: with automatic reading on (the device's key, else the site's) at most every
// 10 s after a poll, and with function 12, the log is read (request 12) and each record's rain
// sum written as "rain" at its time: the sum published now less what the module counted after
// the record (a record counted before a power loss, its counter above the current one, gives
// no value); records not after the last stored time are not written again. Request 17 takes
// the records off the module only when they were stored.
//
// Device events: n (0 the rain gauge, 1-4 the sensors) while input n's sensor is missing once
// it has had one (parameter 0).
//
// Device functions (number, rights): 1 address (read), 1000 {new address, update the
// configuration} (configure; "Zapis konfiguracji ZT-428, adres: %d"), 5 / 6 serial number,
// 8 clock, 9 / 10 log period, 12 log read into the data cache, 13 rain counter reset, 14 / 15
// rain-gauge calibration (stored in the nvs node), 16 erase; reads need any right, writes the
// configure right.
//
// Locks: the device lock guards the private record; the nvs lock is taken without it; the log
// read runs under the device's memory-read lock.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt428_device_query(vqxs_device_t *device, int32_t code, void *arg);
