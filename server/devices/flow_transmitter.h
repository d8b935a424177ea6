// The air-flow probe (ZT548SER) and transmitter (ZT702SER, ZT704SER) classes, in the form the
// calibration stand needs them: each polls its instrument through its two-letter driver with
// request 1 (fresh values), keeps the answer as its current-data record
// (records/flow_records.h) and publishes the temperature "T" (0.1 °C) and the air velocity "V"
// (0.01 m/s, valid only while the instrument measures air flow). Their service and calibration
// commands are not built here.
//
// Locks: the device lock guards the private record; driver requests run without it.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt548ser_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt702ser_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt704ser_device_query(vqxs_device_t *device, int32_t code, void *arg);
