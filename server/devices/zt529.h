// The ZT529 long-range radio logger system's device class (type keyword "ZT529", type 99;
// zt529.cpp).
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt529_device_query(vqxs_device_t *device, int32_t code, void *arg);
