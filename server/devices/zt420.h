// The ZT420 eight-input logger's device class (type keyword "ZT420"), on the Modbus-module
// skeleton (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll identifies the module when
// it is not identified (at open and after any failure; a module that names another model is
// not taken), reads its eight inputs (driver request 2), the alarm states (request 3), the
// logging state (request 12) and the module clock (request 8) into the current-data record
// (records/zt420_record.h, version 1), sets the module clock when it is 30 s or more off and
// automatic clock synchronisation is on, and publishes each input's K480 channels
// ("<device>/IN<n>_T", ...) or, for a contact input, its filtered state ("<device>/IN<n>"),
// logged by the server-side log.
//
// Device functions: 4 reads and 5 writes the alarm tables (records/zt420_record.h: thresholds A
// and B as the low and high thresholds, words C..F as the delays, hysteresis and postponement,
// the six flag columns in order, a flag byte set when not 0; a threshold that is not a finite
// number is 87 with nothing sent; configure right to write); 9 sets the module clock (32-bit Unix
// time; configure right); 6 reads and 7 writes the input types (a kind other than 0, 6, 7, 9,
// 10, 11, 12 or a flag other than 0 and 1 is 87 unsent; the inputs are read again by their new
// kinds); 13 reads and 14 writes the logging settings (interval above 1440 minutes, a channel
// mode above 7 or an unknown kind is 87 unsent); 15 erases the logging memory (the module
// family's command sequence from the engine's keys directory); 16 acknowledges all alarms and
// 17 one alarm {input 0..7, parameter 0..7} (operate right; out of range is 87 unsent); 18
// answers the diagnostic data (the whole memory image, the alarm and regulation words).
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT420").
int zt420_device_query(vqxs_device_t *device, int32_t code, void *arg);
