// The request records of the ZT514 GSM logger device's functions that carry more than a logger
// number: the operator code of function 19 (one fixed block of 34 bytes: the logger number,
// little-endian, then the code in 32 characters, zero-terminated).
//
// Pure: no state, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXC_ZT514_USSD_SIZE 34
#define VQXC_ZT514_USSD_CODE 32

typedef struct vqxc_zt514_ussd_t {
    uint16_t serial;
    char code[VQXC_ZT514_USSD_CODE]; // decoded: always terminated
} vqxc_zt514_ussd_t;

// Codec of function 19's request (vqxc_record_codec_t).
int vqxc_zt514_ussd_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
