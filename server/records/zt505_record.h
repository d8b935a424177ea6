// The current-data record of the ZT505 Bluetooth LE sensor (type keyword "ZT505") that engine
// and clients exchange: the driver's 64-byte reading record, raw (its fields: ZT505_R_* of
// zt505/zt505.h): serial at 36, temperature and humidity in tenths at 40 and 42 (-32768
// none), signal strength at 44, device address at 46, firmware and battery at 52 and 53,
// flags at 54, arrival time at 56 (s) and 60 (us).
//
// Decoding takes nothing of a record shorter than its 64 bytes.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT505_RECORD_VERSION 1
#define VQXS_ZT505_RECORD_SIZE 64

typedef struct vqxs_zt505_data_t {
    uint8_t bytes[VQXS_ZT505_RECORD_SIZE];
} vqxs_zt505_data_t;

int vqxs_zt505_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
