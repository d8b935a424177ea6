// Radio core of the base-station drivers: the node records, the transaction procedure around
// every function-68 exchange (route checks, wake-ups, route set-up, bus lock, logging,
// recovery), wake-on-radio, routes, the command pattern with its repeats, broadcast discovery,
// log-page reading and the base station's own operations.
//
// The ZT516 and ZT529 drivers each keep one radio_ctx_t as (part of) their context and call
// radio_core_init / radio_core_fini from their init / fini. The context owns its Modbus driver
// object and its node records (created on first reference, kept until fini); the channel
// belongs to the device framework. No thread and no lock of its own: the framework runs one
// request at a time per context. Every transaction with the base station runs under the shared
// bus lock whose index is the base station's radio channel, once its configuration is known,
// so two base stations on one radio channel never transmit at once.
//
// Times of wake modes, polls and activity are seconds of the monotonic clock (sys_tick_sec).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "common/driver_object.h"
#include "radio/radio_frame.h"
#include "radio/radio_limiter.h"

struct comm_device_t;

// Results besides the common ones.
#define RADIO_E_INTERNAL 0x20000002 // a route that would close a loop, a channel echo mismatch
#define RADIO_E_IDENTITY 0x20000007 // the base station is not the model of the driver

// Directions of radio_set_wor.
#define RADIO_WOR_BOTH 0
#define RADIO_WOR_UP 1   // toward the base station
#define RADIO_WOR_DOWN 2 // away from it

#define RADIO_ATTEMPTS_NEW 2
#define RADIO_ATTEMPTS_OK 5

typedef struct radio_node_t {
    uint16_t address;
    bool direct = true;
    uint16_t source;      // the base station's own address
    uint16_t first_relay; // topmost ancestor
    uint16_t parent;      // next node toward the base station, 0 for a direct node
    uint16_t child;       // the node this one relays for, 0 none
    uint8_t hops2;        // 2 x hops, for the long-form header
    uint8_t wake_mode;
    uint8_t relay_wake_mode;
    uint32_t mode_time; // monotonic s
    bool stay_mark;
    bool route_capability;
    uint16_t next_sent;
    float quality = 1000.0f;
    uint8_t quality_samples;
    bool online;
    uint32_t poll_time;     // monotonic s
    uint32_t activity_time; // monotonic s
    uint8_t attempts = RADIO_ATTEMPTS_NEW;
    bool pending;
    bool in_wake_command;
    uint8_t firmware;  // major x 100 + minor, as the node last reported it
    bool new_firmware; // minor above 5: log pages carry a checksum
    // Last page read.
    bool page_valid;
    uint16_t page_number;
    uint8_t page[RADIO_PAGE_SIZE];
    radio_limiter_t temperature;
    radio_limiter_t analog;
    radio_limiter_t humidity;
} radio_node_t;

typedef struct radio_found_t {
    uint16_t address;
    uint32_t time; // monotonic s; 0: found by the last call
} radio_found_t;

typedef struct radio_ctx_t {
    comm_device_t *channel;
    void *modbus;           // Modbus driver context
    int family;             // RADIO_FAMILY_*
    const char *log_name;   // "ZT516", "ZT529"
    const char *debug_name; // "zt516", "zt516lr"
    bool debug;
    dev_driver_request_t *request; // the running request (progress)
    radio_iface_cfg_t cfg;
    bool cfg_valid;
    uint32_t cfg_time; // monotonic s
    uint16_t own;
    bool own_known; // the own address was read from the base station since the open
    uint16_t selected;
    std::map<uint16_t, radio_node_t> *nodes;
    std::vector<radio_found_t> *found;
    uint8_t answer[1440]; // the last function-68 answer data
    uint32_t answer_length;
} radio_ctx_t;

// Sets up an empty context for a family: the Modbus driver object and the lists. 0 or 8.
int radio_core_init(radio_ctx_t *ctx, int family);
// Ends what init made; an empty context is left alone.
int radio_core_fini(radio_ctx_t *ctx);
// Opens the Modbus context on the channel (unit 0).
int radio_core_open(radio_ctx_t *ctx, const dev_driver_open_t *open);

radio_node_t *radio_node_get(radio_ctx_t *ctx, uint16_t address);
// The record when it exists, else NULL (never creates).
radio_node_t *radio_node_find(radio_ctx_t *ctx, uint16_t address);

// One exchange with the base station (address 0) or through it with a node: the Modbus
// driver's request, made for its kind (dev_request_make).
int radio_transact(radio_ctx_t *ctx, dev_driver_request_t request, uint16_t address,
                   const char *text, bool route_check);

// The wake mode a node is still in (its stored mode until its hold, less 8 s, has passed).
uint8_t radio_effective_mode(const radio_node_t *node);
// Stores the effective mode and copies a direct node's mode to the relay modes.
void radio_refresh_mode(radio_ctx_t *ctx, radio_node_t *node);
int radio_set_wor(radio_ctx_t *ctx, uint16_t address, uint8_t mode, bool keep, bool force,
                  int direction);
void radio_sleep_others(radio_ctx_t *ctx, uint16_t address, bool force, bool route_mode);
int radio_set_route(radio_ctx_t *ctx, uint16_t address, bool recursive);
int radio_set_next(radio_ctx_t *ctx, uint16_t relay, uint16_t next, bool force);
void radio_route_touch(radio_ctx_t *ctx, uint16_t address, bool not_wake, bool stay_mark);
void radio_link_quality(radio_ctx_t *ctx, uint16_t address, bool success);
// The link quality as callers read it: 0..1000.
uint16_t radio_link_quality_value(const radio_node_t *node);

// Routes: a node's parent (0: direct). Refused with RADIO_E_INTERNAL when the parent is the
// node itself or one of its descendants (the route would close a loop); 8 without memory.
int radio_node_set_parent(radio_ctx_t *ctx, uint16_t address, uint16_t parent);
// First relays and hop budgets of every node from the parent links; a node found among its own
// ancestors is logged and loses its parent (RADIO_E_INTERNAL is returned, the rest go on).
int radio_routes_update(radio_ctx_t *ctx);
// Whether every ancestor of the node (and the node) has firmware with route capability.
void radio_route_capability(radio_ctx_t *ctx, uint16_t address, uint8_t firmware);

// One node command: the command pattern (3 answer attempts, transaction repeats while the
// node's counter allows). `more`: further requests follow (stay-awake mark). On 0, *answer
// holds the checked answer (its payload in the context's answer buffer). `configuring`: a
// command that sets the node's pending flag on success.
int radio_node_command(radio_ctx_t *ctx, uint16_t address, int id, const uint8_t *payload,
                       size_t payload_length, bool more, radio_answer_t *answer);
// Block reads answer with a length of their own.
int radio_node_command_ex(radio_ctx_t *ctx, uint16_t address, int id, const uint8_t *payload,
                          size_t payload_length, bool more, uint32_t answer_length,
                          radio_answer_t *answer);

// Base station.
int radio_iface_config(radio_ctx_t *ctx, radio_iface_cfg_t *out);
int radio_iface_write_config(radio_ctx_t *ctx, const radio_iface_cfg_t *cfg);
int radio_iface_set_channel(radio_ctx_t *ctx, uint8_t channel);
// Channel of the base station itself: register 0, then the configuration block rewritten.
int radio_iface_change_channel(radio_ctx_t *ctx, uint8_t channel);
// Power (ZT516): register 1, then the configuration block rewritten.
int radio_iface_set_power(radio_ctx_t *ctx, uint8_t power);
// Identity check; registers 1, 2, 3 into regs. 0, RADIO_E_IDENTITY or a transaction error.
int radio_iface_identity(radio_ctx_t *ctx, uint16_t regs[3], radio_iface_cfg_t *cfg);
// Function 70; the result is not returned.
void radio_iface_reset(radio_ctx_t *ctx);
// Noise of a channel at the base station in dBm, RADIO_SIGNAL_NONE on failure.
int32_t radio_iface_noise(radio_ctx_t *ctx, uint8_t channel);

// Reads a log page into `buffer` (128 bytes): part hint -1 all parts; header-only reads part 0
// alone; `more`: further pages follow.
int radio_read_page(radio_ctx_t *ctx, uint16_t address, uint16_t page, int hint, uint8_t *buffer,
                    bool header_only, bool more);

// One discovery step: at most one new node. *address 0 when none answered.
int radio_discover(radio_ctx_t *ctx, uint16_t *address, int32_t *node_signal, int32_t *base_signal);
// Ends a discovery: found nodes answer broadcasts again; the list is cleared.
int radio_discover_end(radio_ctx_t *ctx);

// Progress of the running request: 0 or the callback's result.
int radio_progress(radio_ctx_t *ctx, int64_t done, int64_t total);
