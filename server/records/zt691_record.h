// The current-data record of the ZT691 transmitter that engine and desktop client exchange:
// its driver's reading, 8 raw bytes (serial number 16-bit at 0, the version bytes at 2 and 3,
// a 16-bit value at 4, the pressure in tenths of hPa at 6; little-endian), version 1.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "modbus_instruments/zt691.h"

#define VQXC_ZT691_RECORD_VERSION 1
#define VQXC_ZT691_RECORD_SIZE 8

static_assert(sizeof(zt691_values_t) == VQXC_ZT691_RECORD_SIZE, "the reading is the record");

int vqxc_zt691_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
