// The records of the ZT821 relay module that engine and desktop client exchange: its
// current-data record (the identity words and the eight relay states) and the relay record of
// device function 2 (which relays to set and to what).
//
// Wire form (packet-buffer fields, little-endian): current data: protocol, identity word and
// firmware (u16 each), then the eight relay states (bool each, relay 1 first). Relay record:
// per relay, relay 1 first, the selection flag and the state (bool each).
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "modbus_instruments/zt821.h"

#define VQXC_ZT821_RECORD_VERSION 1
#define VQXC_ZT821_RECORD_SIZE 14
#define VQXC_ZT821_FUNC_RELAYS 2

static_assert(sizeof(zt821_status_t) == VQXC_ZT821_RECORD_SIZE,
              "the current-data record is the driver's status");

int vqxc_zt821_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt821_relays_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
