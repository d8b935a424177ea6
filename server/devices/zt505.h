// The ZT505 Bluetooth LE sensor device class (type keyword "ZT505", type 110; zt505.cpp).
#pragma once

#include "devices/device.h"

int zt505_device_query(vqxs_device_t *device, int32_t code, void *arg);
