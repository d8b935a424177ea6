// The current-data record of the ZT622 climate controller (type keyword "ZT622") that engine
// and clients exchange: the driver's record zt622_current_t (1216 bytes: identity, the decoded
// state blocks, the server's part), raw, byte for byte, as the device keeps it (little-endian).
//
// Decoding takes nothing of a record shorter than its 1216 bytes.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "zt622/zt622_blocks.h"
#include "zt622/zt622_settings.h"

#define VQXS_ZT622_RECORD_VERSION 1
#define VQXS_ZT622_RECORD_SIZE 1216

int vqxs_zt622_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);

// The 32-bit value of client commands 6 (the time to set) and 23 (the value of function 112,
// -1 for none). Decoding refuses fewer than 4 bytes with 13.
int vqxs_zt622_value_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);

// The 1080-byte settings record of client commands 7 and 8, raw; decoding takes nothing of a
// shorter record.
int vqxs_zt622_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
