// The records of the ZT620E air-handling controller as engine and desktop client exchange
// them: the current data, the state alone (command 7's answer) and the settings (command 8).
// Client form and decoding rules as the ZT620C's (records/zt620c_record.h).
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "zt620/zt620_comm.h"
#include "zt620/zt620e.h"

#define VQXS_ZT620E_RECORD_VERSION 1

typedef struct zt620e_data_t {
    zt62x_ident_t ident;
    zt620e_state_t state;
    int8_t auto_log_read;
    int8_t auto_sync_clock;
    int16_t log_position;
    uint8_t address;          // not sent to clients
    uint8_t address_conflict; // not sent
} zt620e_data_t;

static_assert(sizeof(zt620e_data_t) == 224, "the ZT620E current-data record keeps its size");

// 214 bytes: identification 15, state 195, auto_log_read, auto_sync_clock, log_position.
int vqxs_zt620e_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 195 bytes.
int vqxs_zt620e_state_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
// 128 bytes.
int vqxs_zt620e_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
