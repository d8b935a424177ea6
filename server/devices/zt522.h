// The ZT522 logger's device class (type keyword "ZT522", type 11; zt522.cpp).
#pragma once

#include <cstdint>

#include "devices/device.h"
#include "records/zt522_record.h"
#include "zt522/zt522.h"

int zt522_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The current-data record from the driver's status, version, serial number and name block
// (the server's reading fields: nothing read automatically). Pure.
void zt522_device_fill_record(const zt522_status_t &status, const uint8_t version[3],
                              uint16_t serial, const zt522_name_t &name, zt522_data_t *out);
