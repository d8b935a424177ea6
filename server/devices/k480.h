// The K480 sensor family's device class: one class for every transmitter that answers on the
// K480 sensor bus (type keywords K480, ZT412D, ZT414_K480, ... ZT633: every model whose row in
// the device-model table, records/device_records.h, names the K480 record codec).
//
// The class is one row of named functions (vqxs_device_class_ops_t, devices/device_class.h),
// its device functions typed rows: the model a new class follows. It sits on dev_k480_driver
// (k480/k480_driver.h). Each poll reads one reading (k480_read_request; on a "demo:" path the
// driver simulates the model named by the type keyword), makes it the device's current-data
// record (the K480 record, records/k480_record.h, version 3), describes it with k480_describe
// and publishes one variable per described channel ("<device>/T", "<device>/RH", ... with the
// channel's unit and decimals). With server-side logging on ("log_run", "log_period") every due
// log (the row's log, after a good reading) writes the valid channels as measurements into
// "<site>/<device>/<variable>" of the main database.
//
// Device functions: 1000 reads the set-up record {char_timeout, packet_timeout} (ms; the
// reply is 12 bytes: the total 12, then the two values), 1001 writes it (both within
// 1..600000 ms; stored under the keys "char_timeout" and "packet_timeout" and handed to the
// driver before its next read); both need the configure right. 102/103 are the logging
// settings: the generic record, except for the ZT633, whose second field is its record's
// validity (1, else 87): its write takes the logging switch alone and keeps the period.
//
// The ZT702 (kind 15) and ZT704 (kind 28): every poll fills the reading's trailing block
// (compensation on, current pressure known, calibration pressure, current pressure, pressure
// from a variable) from the keys "compensation", "calibration_var_enable" (1),
// "calibration_var", "default_pressure" and "calibration_pressure" (10132 tenths of hPa) and
// "settings_done", and multiplies the air speed by the square root of calibration / current
// pressure (truncated) when both are known and positive and the settings were stored, else
// sets its speed error. A pressure variable that is missing, not valid, not finite or whose
// tenths do not fit 32 bits leaves the current pressure not known.
//
// Locks: the device lock guards the private record (last reading, its description, the
// timeouts); the configuration lock is taken before it, never inside it. The driver's context
// is touched only on the poll thread, which runs the device's driver requests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"
#include "devices/device.h"
#include "k480/k480_describe.h"
#include "records/k480_record.h"

// The second field of the ZT633's logging record (functions 102/103): the record is valid.
#define K480_ZT633_LOGGING_VALID 1u

// Limits of the two set-up values (ms).
#define K480_SETUP_TIMEOUT_MIN 1u
#define K480_SETUP_TIMEOUT_MAX 600000u


// The class query function (registry row "K480").
int k480_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The device's last reading, copied under its device lock, for classes that take a K480
// transmitter's values (the climate controllers read a ZT652's humidity and temperature): true
// when the last poll gave it; false (and *out zeroed) when that poll failed, before the first
// one, or for a device that is not of this class.
bool k480_device_last_reading(vqxs_device_t *device, k480_data_t *out);

// True for every type keyword of the family.
bool k480_device_is_family(const char *type);

// The variable name, unit text, database quantity and info text of one described channel,
// for the class and its tests (names repeat when a reading has two channels of one quantity;
// the class then adds "_2", "_3" ...).
void k480_device_channel_var(const k480_channel_t *channel, char *name, size_t name_size,
                             char *info, size_t info_size, uint16_t *quantity);
