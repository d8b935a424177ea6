// The ZT821 relay module's device class (type keyword "ZT821"): eight relay outputs on Modbus.
//
// Configuration ("device" section): modbus_address (the module's unit, 1). Each poll reads the
// identity and the relay states (driver request 3) into the current-data record
// (records/zt821_record.h) and publishes the relays as the variables "<device>/K1" ... "K8"
// (0 off, 1 on). Device function 2 sets the selected relays (the relay record). As a switching
// device it answers VQXS_QUERY_GET_INPUT (which of the first n relays is on, valid when exactly
// one is) and VQXS_QUERY_SET_INPUT (the selected relay on, the others of the first n off), both
// read from or written to the module at once. The alarm outputs' relay order (devices/
// relay_order.h, keyword "1" ... "8") switches that relay alone (driver request 2).
//
// Locks: the device lock guards the last status; driver requests pass the path's access queue.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "ZT821").
int zt821_device_query(vqxs_device_t *device, int32_t code, void *arg);
