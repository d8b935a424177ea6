// The current-data record of the serial-to-Ethernet converter device (type keyword "DOV2IDI"):
// the converter's identification as its driver reads it (serial_gateway/dov2idi.h's 144-byte
// dov2idi_info_t).
//
// Wire form (packet-buffer fields, little-endian): the model (one byte); from version 2 on the
// incoming flag (bool) and the identification text (string, at most 64 bytes with its NUL); then,
// for model 1 only, the model text (18 raw bytes), the 16-bit field (signed), the 6 bytes, the
// second single byte, the first single byte, the name (31 raw bytes) and the three 4-byte fields.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "serial_gateway/dov2idi.h"

#define VQXC_DOV2IDI_RECORD_VERSION 2
#define VQXC_DOV2IDI_RECORD_SIZE 144

static_assert(sizeof(dov2idi_info_t) == VQXC_DOV2IDI_RECORD_SIZE,
              "the current-data record is the driver's identification");

int vqxc_dov2idi_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
