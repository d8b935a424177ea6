#pragma once
// The "proxy:" transport: devices behind a relay reached over a UDP tunnel. The transport logs
// in at the relay with a digest, greets it every 10 s, wraps each write into a ztdp data packet
// addressed to the write's target and hands each payload the relay delivers to its listeners.
// It has no read operation: data arrives through the listeners.
//
// Path: "proxy:" host/port/password/user/tunnel/target1/target2 (seven parts, the last not
// empty). Registered by the engine with the other transports of later modules.
#include <cstdint>
#include "common/comm/comm.h"
#include "common/comm/udps.h"

#define COMM_PROXY_ADD_FIRST 301 // listener record: added at the front
#define COMM_PROXY_ADD_LAST 302  // listener record: added at the end
#define COMM_PROXY_STORE 303     // 72 bytes kept with the channel
#define COMM_PROXY_RECORD_SIZE 72

// Tunnel states handed to the status functions.
#define COMM_PROXY_STATUS_WAITING 1237     // the relay has not answered yet
#define COMM_PROXY_STATUS_REFUSED 5        // error packet of type 6
#define COMM_PROXY_STATUS_ERROR 0x20000008 // error packet of another type

// Listener record of controls 301 and 302 (the layout of ztdp_proxy_receiver_t). Each function
// may be absent. A payload goes to the first listener whose direct function consumes it or
// whose take function gives a fifo for it; when the tunnel ends, every listener is called once
// with no data.
typedef struct comm_proxy_listener_t {
    comm_udps_receive_func_t take; // (user, NULL, data, size, out fifo)
    bool (*direct)(void *user, const void *data, uint32_t size);
    void (*status)(void *user, int code);
    void *user;
} comm_proxy_listener_t;

// Target record of every write (comm_param kind COMM_PARAM_TARGET): three texts of 16 bytes,
// the third possibly empty.
typedef struct comm_proxy_target_t {
    char text[3][16];
} comm_proxy_target_t;

extern const comm_transport_t comm_transport_proxy;

// The tunnel's packet check, open for tests and the fuzz target: the status the packet sets
// (unchanged when it sets none) and whether its payload is delivered. Returns 0 when delivered
// or an answer, 13 for a malformed or foreign packet.
int comm_proxy_check_packet(const uint8_t *packet, uint32_t length, const uint8_t tunnel[4],
                            uint32_t last_sequence, int *status, const uint8_t **payload,
                            uint32_t *payload_length);
