// The records of the ZT620C composting controller as engine and desktop client exchange them:
// the current data (identification, controller state and the class's own fields), the state
// alone (command 7's answer) and the settings (commands 8 and 9).
//
// Client form (packet-buffer fields, little-endian, no padding): every field in record order; a
// byte kept in a 32-bit field travels as one byte; the state's ZT944 reading travels in its own
// field order (vqxs_k480_serialize_kind_reading). The format version is ignored. Current data
// and state decode tolerantly (a record that ends early keeps the fields it cannot fill and
// gives 0); settings decode strictly (13 and the record unchanged when it ends early), since
// they go on to the controller.
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "zt620/zt620_comm.h"
#include "zt620/zt620c.h"

#define VQXS_ZT620C_RECORD_VERSION 1

// The current-data record of a ZT620C device.
typedef struct zt620c_data_t {
    zt62x_ident_t ident;
    zt620c_state_t state;
    int8_t auto_log_read;     // automatic log reading in effect
    int8_t auto_sync_clock;   // 1 system clock, 2 GPS, else none
    int16_t log_position;     // of the last poll, -1 without automatic reading
    int16_t ext_t;            // outside air last sent, 0.1 degC (0x8000 none)
    int16_t ext_rh;           // 0.1 % (0x8000 none)
    uint8_t address;          // bus address (not sent to clients)
    uint8_t address_conflict; // 1 when another device uses the address (not sent)
} zt620c_data_t;

static_assert(sizeof(zt620c_data_t) == 128, "the ZT620C current-data record keeps its size");

// 116 bytes: identification 15, state 93, then auto_log_read, auto_sync_clock, log_position,
// ext_rh, ext_t.
int vqxs_zt620c_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 93 bytes.
int vqxs_zt620c_state_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
// The 48 fields, 76 bytes.
int vqxs_zt620c_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
