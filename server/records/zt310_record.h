// The current-data record of the ZT310 K480 bus converter that engine and desktop client
// exchange: the converter's serial number (16-bit, the number of its USB serial text
// "ZT-310-<n>"; 0 when the text carries none), version 1.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXC_ZT310_RECORD_VERSION 1
#define VQXC_ZT310_RECORD_SIZE 2

typedef struct zt310_data_t {
    uint16_t serial;
} zt310_data_t;

static_assert(sizeof(zt310_data_t) == VQXC_ZT310_RECORD_SIZE, "the ZT310 record's size");

int vqxc_zt310_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
