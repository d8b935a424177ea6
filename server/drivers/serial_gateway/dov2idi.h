// dev_dov2idi_driver: a serial-over-Ethernet converter with up to eight serial ports.
//
// Devices on the converter's ports are configured with "device:" paths through the gateway
// device; their traffic arrives at this driver's sub-channel (any sub-address: the port number
// 1 to 8). Each port opens its own network channel to the converter (the port text "tcp:N" or
// "udp:N" of the settings record, on the gateway's host), or, when the gateway path is
// "incoming:" (the converter connects to the server), all ports share the gateway's channel and
// pass the port's TCP number with every transfer. Request 3 identifies the converter: the
// address of the connected one ("incoming:"), or a Moxa NPort DE over its UDP configuration port
// 1029 (model 1). Ports open only once an identification succeeded (2 before).
//
// Requests: 2 abort the transfers of the ports' own channels; 3 identification, param2
// dov2idi_info_t*; other codes 87.
// Results: 67 bad port number or port text, 2 port opened before the gateway is ready, 1460 no
// converter connected, 31 a connection that could not be identified, 13 a Moxa converter whose
// answers never matched, channel errors.
//
// Ownership: the gateway context lists its ports without owning them (each port is the context
// of its sub-channel, made and ended by the "device:" transport). Calls arrive one at a time per
// channel (the access queue); no locks of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/driver_request.h"

#define DOV2IDI_REQ_ABORT 2
#define DOV2IDI_REQ_IDENTIFY 3

#define DOV2IDI_MODEL_OTHER 0
#define DOV2IDI_MODEL_MOXA 1
#define DOV2IDI_PORTS 8
#define DOV2IDI_PATH_SIZE 260
#define DOV2IDI_MOXA_PORT 1029
#define DOV2IDI_MOXA_ATTEMPTS 8
#define DOV2IDI_MOXA_TIMEOUT_MS 4000
#define DOV2IDI_SHARED_EXTRA_MS 3000 // added to a shared port's read time-out

// The open record (dev_driver_open_t.param), filled from the device's "model" and "port1".."port8".
typedef struct dov2idi_settings_t {
    uint32_t model;
    char ports[DOV2IDI_PORTS][16]; // "tcp:N", "udp:N" or empty
} dov2idi_settings_t;

// The identification record of request 3 (the device's current data).
typedef struct dov2idi_info_t {
    uint32_t model;
    uint8_t incoming;      // 1: the converter connects through "incoming:"
    char identity[64];     // the connected converter's address
    char moxa_model[18];   // "MOXA NPORT DE-%x" (not terminated when it fills the field)
    uint16_t moxa_value;   // answer A, bytes 12-13
    uint8_t moxa_bytes[6]; // answer A, bytes 18-23
    uint8_t moxa_byte1;    // answer B, byte 24
    uint8_t moxa_byte2;    // answer B, byte 25
    char moxa_name[31];    // answer B, bytes 28-57, trailing blanks removed
    uint32_t moxa_field1;  // answer B, bytes 74-77
    uint32_t moxa_field2;  // answer B, bytes 78-81
    uint32_t moxa_field3;  // answer B, bytes 82-85; all ones reported as 0
} dov2idi_info_t;

using dov2idi_abort_request = dev_request<DOV2IDI_REQ_ABORT>;
using dov2idi_identify_request = dev_request<DOV2IDI_REQ_IDENTIFY, dev_none, dov2idi_info_t>;
static_assert(sizeof(dov2idi_info_t) == 144, "the identification record is 144 bytes");

struct dov2idi_port_t;

typedef struct dov2idi_ctx_t {
    char path[DOV2IDI_PATH_SIZE] = {};
    comm_device_t *comm = nullptr;
    uint32_t model = 0;
    dov2idi_settings_t settings{};
    std::vector<dov2idi_port_t *> ports; // not owning
    uint8_t ready = 0;
} dov2idi_ctx_t;

// Sub-channel context: one port of the converter.
typedef struct dov2idi_port_t {
    uint8_t tcp = 0;
    char path[DOV2IDI_PATH_SIZE] = {};
    comm_device_t own{};
    uint8_t listed = 0;
    uint8_t shared = 0;
    uint16_t tcp_port = 0;
    uint32_t number = 0; // 1 to 8
} dov2idi_port_t;

extern const dev_driver_t dev_dov2idi_driver;

int dov2idi_open(void *ctx, const dev_driver_open_t *open);
int dov2idi_close(void *ctx);
int dov2idi_call(void *ctx, dev_driver_request_t *request);

// Fills the Moxa part of the record from the two answers (24 and 86 bytes).
void dov2idi_moxa_fill(dov2idi_info_t *info, const uint8_t *a, const uint8_t *b);
