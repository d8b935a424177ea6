// The ZT952 particulate-matter meter device class (type keyword "ZT952", type 112; zt952.cpp).
#pragma once

#include "devices/device.h"

int zt952_device_query(vqxs_device_t *device, int32_t code, void *arg);
