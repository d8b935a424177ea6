// The records of the ZT624 and ZT626 climate-chamber controllers (type keywords "ZT624" and
// "ZT626") that engine and clients exchange, raw, byte for byte (little-endian): the current
// data (ZT624 468 bytes: identity, state and the server's tail; ZT626 608 bytes) and the setup
// and settings records of commands 6 to 9 (zt624/zt624_records.h).
//
// Decoding takes nothing of a record shorter than its size.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "zt624/zt624_records.h"

#define VQXS_ZT624_RECORD_VERSION 1
#define VQXS_ZT624_RECORD_SIZE 468
#define VQXS_ZT626_RECORD_SIZE 608

// The current data: identity, the leading bytes of the state record, then the server's tail.
// ZT624: identity 0..31, state 32..455; ZT626: identity 0..55, state 56..591.
#define ZT624_CUR_STATE 32
#define ZT624_CUR_STATE_BYTES 424
#define ZT624_CUR_TAIL 456
#define ZT626_CUR_STATE 56
#define ZT626_CUR_STATE_BYTES 536
#define ZT626_CUR_TAIL 592
// Tail offsets from its start: outside-air temperature and humidity last passed to the
// controller (0x8000 none), zero, the remaining gas-phase seconds, auto_log_read and
// auto_sync_clock in effect, the log-read position in per mille (0xFFFF: automatic log reading
// off); the ZT626 also its bus address and address-conflict flag.
#define ZT62X_TAIL_EXT_T 0
#define ZT62X_TAIL_EXT_RH 2
#define ZT62X_TAIL_GAS_SECONDS 6
#define ZT62X_TAIL_AUTO_LOG 8
#define ZT62X_TAIL_AUTO_CLOCK 9
#define ZT62X_TAIL_POSITION 10
#define ZT626_TAIL_ADDRESS 12
#define ZT626_TAIL_CONFLICT 13

int vqxs_zt624_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt626_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt624_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt624_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxs_zt626_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt626_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
