// The serial-to-Ethernet converter's device class (type keyword "DOV2IDI"): the converter's
// serial ports are channels of other devices ("device:" paths through this one); the class
// publishes the converter's identification (records/dov2idi_record.h).
//
// Configuration ("device" section): model (decimal, default 0; 1 a Moxa NPort DE) and port1 ..
// port8 ("tcp:N" or "udp:N", up to 15 characters, empty when missing), handed to the driver
// (serial_gateway/dov2idi.h) in its settings record. No private record; record version 2.
//
// Poll (every poll_period, or 2 s): the identification; when it fails the transfers on the
// ports are aborted and the first failure is the communication error. Driver requests pass the
// path's access queue; no locks of its own.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "DOV2IDI").
int dov2idi_device_query(vqxs_device_t *device, int32_t code, void *arg);
