// The GSM modem's device class (type keyword "GSM"): keeps a modem on a serial path initialised
// (PIN, SMS centre), watches its network registration and sends SMS for clients and alarm
// outputs, recording each sent SMS (and, when the SMS record asks, each failed one) in the data
// cache's table "Wyslane SMS".
//
// Configuration ("device" section): pin (up to 8 digits; only whether one is set is logged),
// smsc (up to 20 characters), power ("none", "cfun", "dtr", "rts"), modem_type ("wavecom",
// "telit", other). The modem driver (gsm/gsm_modem.h) stores the status word of every request in
// the first field of the private record.
//
// The poll moves the modem through its states with the private record's flags: reset pending
// (power-cycle), init pending (switch on, PIN, identification, SMS centre), check pending (the
// modem answers, nothing more: a SIM waiting for a PUK is not given its PIN again), otherwise
// the registration, operator and signal. A status word whose bits 14 and 15 are both set asks
// for a power cycle at the next poll.
//
// Request 13 (VQXS_QUERY_CALL; device function 13) takes the SMS record of records/gsm_record.h
// and an optional u32 for the status word; numbers are checked with the driver's
// gsm_number_valid before they reach the modem, and a refusal counts as a failed SMS.
// Function 12 enters a PUK and the new PIN, which then becomes the configured "pin".
//
// Locks: the class's exchange mutex around a driver request and the reading of its status word
// (taken before the access queue); the device lock guards the private record; the configuration
// lock (function 12) is taken with no device lock held.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "GSM").
int gsm_device_query(vqxs_device_t *device, int32_t code, void *arg);
