// The records of the ZT620D humidity and temperature controller as engine and desktop client
// exchange them: the current data, the state alone and the settings. Client form and decoding
// rules as the ZT620C's (records/zt620c_record.h).
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "zt620/zt620_comm.h"
#include "zt620/zt620d.h"

#define VQXS_ZT620D_RECORD_VERSION 1

typedef struct zt620d_data_t {
    zt62x_ident_t ident;
    zt620d_state_t state;
    int8_t auto_log_read;
    int8_t auto_sync_clock;
    int16_t log_position;
    uint8_t address;          // not sent to clients
    uint8_t address_conflict; // not sent
} zt620d_data_t;

static_assert(sizeof(zt620d_data_t) == 64, "the ZT620D current-data record keeps its size");

// 58 bytes: identification 15, state 39, auto_log_read, auto_sync_clock, log_position.
int vqxs_zt620d_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 39 bytes.
int vqxs_zt620d_state_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
// The 45 fields, 65 bytes.
int vqxs_zt620d_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
