// The current-data record of the ZT952 particulate-matter meter (type keyword "ZT952") that
// engine and clients exchange: the driver's information (68 bytes), status (120 bytes) and
// configuration (80 bytes) records one after the other, raw, as the driver holds them
// (little-endian). The MEMMERT class sends its record through the same codec.
//
// Decoding takes nothing of a record shorter than its 268 bytes.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT952_RECORD_VERSION 3
#define VQXS_ZT952_INFO_SIZE 68
#define VQXS_ZT952_STATUS_SIZE 120
#define VQXS_ZT952_CFG_SIZE 80
#define VQXS_ZT952_RECORD_SIZE (VQXS_ZT952_INFO_SIZE + VQXS_ZT952_STATUS_SIZE + VQXS_ZT952_CFG_SIZE)

typedef struct vqxs_zt952_data_t {
    uint8_t info[VQXS_ZT952_INFO_SIZE];
    uint8_t status[VQXS_ZT952_STATUS_SIZE];
    uint8_t cfg[VQXS_ZT952_CFG_SIZE];
} vqxs_zt952_data_t;

int vqxs_zt952_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
