// A register read of the instrument classes that poll a Modbus unit through the device's
// driver (ADAM-4017 module, MPP-04 meter).
#pragma once

#include <cstdint>

#include "devices/device.h"
#include "modbus/modbus.h"

// Reads count registers from start with the driver request of kind K (input or holding
// registers) into *block, emptied first; the request is base (the poll's queue and access
// request) with that kind's code and records. The driver's result.
template <class K>
int vqxs_modbus_registers(vqxs_device_t *device, const vqxs_device_request_t *base, uint16_t start,
                          uint16_t count, modbus_block_t *block) {
    modbus_range_t range{start, count};
    *block = modbus_block_t{};
    vqxs_device_request_t request = *base;
    vqxs_device_request_set(&request, dev_request_make<K>(&range, block));
    return vqxs_device_call(device, &request);
}
