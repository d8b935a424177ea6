// Requests both base-station drivers serve alike: the open procedure, the base station's own
// requests, routes, wake modes, discovery, the channel search and noise scan, and the searches
// of a node's logger memory by time.
//
// The ZT516 request codes name the shared requests; the ZT529 driver maps its own codes onto
// them. What differs between the two (the line, the channels the nodes listen on, the command
// that finds a node, whether a node is woken after each page it is asked for) is a parameter.
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <type_traits>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/error.h"
#include "radio/radio_core.h"
#include "radio/zt516.h"

// The line of a base station and its "usb:" path.
typedef struct radio_line_t {
    uint32_t baud;             // "serial:" paths: 8 data bits, even parity, 1 stop bit
    const char *serial_prefix; // of the FTDI cable's serial numbers
    const char *description;   // the FTDI cable's description
    const char *line;          // the line text of a "usb:" path
} radio_line_t;

// Opens the radio core on the request's channel with the line's settings.
int radio_base_open(radio_ctx_t *ctx, const dev_driver_open_t *open, const radio_line_t *line);

// The requests the drivers share, with the records of the ZT516 kinds: a node's clock (the
// answer may be left out), the base station's configuration (left out: read into the cache only
// when it is not there; given: read afresh) and identity, a node's parent, wake mode and link
// quality, the other nodes sent to sleep, the routes, the broadcast search and its end, a node
// marked for reading and the base station's reset (noted in the request's change record).
int radio_get_time(radio_ctx_t *ctx, uint16_t node, zt516_time_out_t *out);
int radio_get_iface_config(radio_ctx_t *ctx, radio_iface_cfg_t *out);
int radio_get_identity(radio_ctx_t *ctx, zt516_identity_t *out);
int radio_set_parent(radio_ctx_t *ctx, const zt516_parent_t &in);
int radio_get_wake_mode(radio_ctx_t *ctx, uint16_t node, uint8_t &out);
int radio_sleep_request(radio_ctx_t *ctx, const zt516_sleep_t &in);
int radio_get_link_quality(radio_ctx_t *ctx, uint16_t node, uint16_t &out);
int radio_discover_next(radio_ctx_t *ctx, zt516_found_t *out);
int radio_set_pending(radio_ctx_t *ctx, uint16_t node);
int radio_reset(radio_ctx_t *ctx, const dev_driver_request_t *request);

// The same as handlers of a driver's request table, for a context Ctx holding its radio core
// in `radio`: dev_requests<Ctx>::row<kind, radio_shared<Ctx>::get_time>().
template <class Ctx> struct radio_shared {
    static int get_time(Ctx *c, const uint16_t &node, zt516_time_out_t *out) {
        return radio_get_time(&c->radio, node, out);
    }
    static int iface_config(Ctx *c, radio_iface_cfg_t *out) {
        return radio_get_iface_config(&c->radio, out);
    }
    static int identity(Ctx *c, zt516_identity_t *out) {
        return radio_get_identity(&c->radio, out);
    }
    static int set_parent(Ctx *c, const zt516_parent_t &in) {
        return radio_set_parent(&c->radio, in);
    }
    static int get_wake_mode(Ctx *c, const uint16_t &node, uint8_t &out) {
        return radio_get_wake_mode(&c->radio, node, out);
    }
    static int sleep_others(Ctx *c, const zt516_sleep_t &in) {
        return radio_sleep_request(&c->radio, in);
    }
    static int update_routes(Ctx *c) { return radio_routes_update(&c->radio); }
    static int link_quality(Ctx *c, const uint16_t &node, uint16_t &out) {
        return radio_get_link_quality(&c->radio, node, out);
    }
    static int discover(Ctx *c, zt516_found_t *out) { return radio_discover_next(&c->radio, out); }
    static int discover_end(Ctx *c) { return radio_discover_end(&c->radio); }
    static int set_pending(Ctx *c, const uint16_t &node) {
        return radio_set_pending(&c->radio, node);
    }
    static int reset(Ctx *c, dev_driver_request_t *request) {
        return radio_reset(&c->radio, request);
    }
};

// The rows of the shared requests in the table of the driver `model` (zt516, zt529): its kinds
// model_get_time_request ... model_reset_request run by radio_shared<model_ctx_t>.
#define RADIO_SHARED_ROWS(model)                                                                   \
    dev_requests<model##_ctx_t>::row<model##_get_time_request,                                     \
                                     radio_shared<model##_ctx_t>::get_time>(),                     \
        dev_requests<model##_ctx_t>::row<model##_iface_config_request,                             \
                                         radio_shared<model##_ctx_t>::iface_config>(),             \
        dev_requests<model##_ctx_t>::row<model##_identity_request,                                 \
                                         radio_shared<model##_ctx_t>::identity>(),                 \
        dev_requests<model##_ctx_t>::row<model##_set_parent_request,                               \
                                         radio_shared<model##_ctx_t>::set_parent>(),               \
        dev_requests<model##_ctx_t>::row<model##_get_wake_mode_request,                            \
                                         radio_shared<model##_ctx_t>::get_wake_mode>(),            \
        dev_requests<model##_ctx_t>::row<model##_sleep_others_request,                             \
                                         radio_shared<model##_ctx_t>::sleep_others>(),             \
        dev_requests<model##_ctx_t>::row<model##_update_routes_request,                            \
                                         radio_shared<model##_ctx_t>::update_routes>(),            \
        dev_requests<model##_ctx_t>::row<model##_link_quality_request,                             \
                                         radio_shared<model##_ctx_t>::link_quality>(),             \
        dev_requests<model##_ctx_t>::row<model##_discover_request,                                 \
                                         radio_shared<model##_ctx_t>::discover>(),                 \
        dev_requests<model##_ctx_t>::row<model##_discover_end_request,                             \
                                         radio_shared<model##_ctx_t>::discover_end>(),             \
        dev_requests<model##_ctx_t>::row<model##_set_pending_request,                              \
                                         radio_shared<model##_ctx_t>::set_pending>(),              \
        dev_requests<model##_ctx_t>::row<model##_reset_request,                                    \
                                         radio_shared<model##_ctx_t>::reset>()

// A driver's call: the request is the radio core's current one (its progress callback) while
// its row of the table runs.
template <class Ctx>
int radio_driver_call(const dev_request_table_t *table, Ctx *ctx, dev_driver_request_t *request) {
    if (request == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    ctx->radio.request = request;
    const int rc = dev_request_call(table, ctx, request);
    ctx->radio.request = nullptr;
    return rc;
}

// A node's block memory: the logger setting at address 0, then the configuration and the user
// text. `more`: further requests follow (the stay-awake mark).
int radio_read_block(radio_ctx_t *ctx, uint16_t node, uint8_t start, uint8_t length, bool more,
                     uint8_t *out);
int radio_write_block(radio_ctx_t *ctx, uint16_t node, uint8_t start, const uint8_t *bytes,
                      size_t length, bool more);
// The logger setting: one byte at block address 0.
int radio_write_logger_setting(radio_ctx_t *ctx, uint16_t node, uint8_t setting);
// Starts or stops a node's logger when it `runs` otherwise than `run` asks; else sends nothing.
int radio_switch_logger(radio_ctx_t *ctx, uint16_t node, bool run, bool runs);

// Channels as a mask: bit c for channel c.
#define RADIO_ALL_CHANNELS 0xFFFFu

// Noise scan: at the node (unless base station only) and at the base station, on the masked
// channels; the others stay RADIO_SIGNAL_NONE. Progress counts every channel.
int radio_noise_scan(radio_ctx_t *ctx, const zt516_noise_request_t *in, uint16_t channels,
                     radio_noise_scan_t *out);
// Channel search: two rounds over the masked channels, the first on which the node answers the
// command `probe` wins; the base station returns to its configured channel.
int radio_find_channel(radio_ctx_t *ctx, uint16_t node, int probe, uint16_t channels,
                       zt516_channel_found_t *out);

// Where a node's ring of 508 log pages stands.
typedef struct radio_ring_t {
    int32_t write_page; // the page being written
    bool wrapped;       // the memory has come round: the write page is the oldest
} radio_ring_t;

// A search of a node's logger memory by time: only page headers are read, each followed by a
// progress step (of 508) and, with `wake`, by a wake-up toward `direction`.
typedef struct radio_search_t {
    radio_ctx_t *ctx;
    uint16_t node;
    radio_ring_t ring;
    bool wake;
    int direction;
    uint32_t probes;
} radio_search_t;

// The page that holds time `t` (s since 1970): the oldest used page when `t` is not after its
// last record, the newest when `t` is after all, else the first page whose last record is at
// or after `t`. -1 for an empty memory.
int radio_search_page_of_time(radio_search_t *s, uint32_t t, int16_t *page);
// The pages that hold the records from `from` to `to` (s since 1970; `open_end`: no end):
// *first and *count, *count 0 when the memory is empty or the range misses it.
int radio_search_range(radio_search_t *s, uint32_t from, uint32_t to, bool open_end,
                       uint16_t *first, uint16_t *count);

// The drivers' init and fini: their node map beside the radio core.
template <typename Ctx> int radio_driver_init(Ctx *ctx, int family) {
    using extra_t = std::remove_pointer_t<decltype(ctx->extra)>;
    ctx->extra = new (std::nothrow) extra_t();
    if (ctx->extra == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return radio_core_init(&ctx->radio, family);
}
template <typename Ctx> int radio_driver_fini(Ctx *ctx) {
    delete ctx->extra;
    ctx->extra = nullptr;
    return radio_core_fini(&ctx->radio);
}
// The start of a log request: the result emptied, then the base station's configuration read.
template <typename Log> int radio_log_begin(radio_ctx_t *ctx, uint16_t node, Log *out) {
    if (out == nullptr) return RADIO_E_INTERNAL;
    out->node = node;
    out->count = 0;
    out->items = nullptr;
    return radio_iface_config(ctx, nullptr);
}
// Hands a log's items back to the driver.
template <typename Log> int radio_free_log(Log *log) {
    if (log != nullptr) {
        delete[] log->items;
        log->items = nullptr;
        log->count = 0;
    }
    return 0;
}
