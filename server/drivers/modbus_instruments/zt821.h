// ZT821: the maker's module of eight relay outputs on Modbus RTU. The driver identifies the
// module, reads the relay states (holding register 0, bit i = relay i + 1 on) and switches
// relays. Its context embeds the Modbus context (made in init, ended in fini); the framework
// runs one request at a time, so there is no lock.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "modbus_instruments/identity.h"

#define ZT821_GET_ID 1
#define ZT821_SET_RELAY 2
#define ZT821_GET_STATUS 3
#define ZT821_RELAYS 8

typedef instr_identity_t zt821_identity_t;

typedef struct zt821_relay_request_t {
    uint8_t change[ZT821_RELAYS]; // not 0: set this relay (relay 1 first)
    uint8_t state[ZT821_RELAYS];  // not 0: on
} zt821_relay_request_t;

// Request 3's answer: the identity, then the eight states (0 or 1).
typedef struct zt821_status_t {
    zt821_identity_t identity;
    uint8_t state[ZT821_RELAYS];
} zt821_status_t;

// The requests: the identity read, a relay write and the status (the relays with the identity).
using zt821_id_request = dev_request<ZT821_GET_ID, dev_none, zt821_identity_t>;
using zt821_relay_write_request = dev_request<ZT821_SET_RELAY, zt821_relay_request_t>;
using zt821_status_request = dev_request<ZT821_GET_STATUS, dev_none, zt821_status_t>;

struct comm_device_t;

typedef struct zt821_ctx_t {
    comm_device_t *channel;
    void *modbus;
    zt821_identity_t identity;
    bool identity_valid;
} zt821_ctx_t;

extern const dev_driver_t dev_zt821_driver;
