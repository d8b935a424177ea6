// What the ZT620C, ZT620D and ZT620E call operations share on top of the bus protocol
// (zt620/zt620_comm.h) and the ZT620A's records (the log-read range, the gas order, the memory
// buffer): the 7-byte clock and 10-byte log-range forms they send, one model exchange with the
// answer's buffer released on every path, and the model check after an identification.
//
// No state; each helper runs on the calling request's thread. zt62x_exchange holds the channel
// lock for its exchange (zt620_comm_query_locked).
#pragma once

#include <cstdint>

#include "zt620/zt620_comm.h"
#include "zt620/zt620a.h" // the log range and gas records every model takes

// Wire sizes of the request data.
#define ZT62X_CLOCK_BYTES 7
#define ZT62X_LOG_RANGE_BYTES 10
#define ZT62X_GAS_BYTES 6

// The controller's clock form: the year as four BCD digits (high pair first), month, day, hour,
// minute, second as two BCD digits each, of the time broken down without a zone. 87 for a time
// that cannot be broken down (-1).
int zt62x_clock_bytes(uint32_t time, uint8_t out[ZT62X_CLOCK_BYTES]);
// time_from, time_to, selector, big-endian.
void zt62x_log_range_bytes(const zt620a_log_request_t *range, uint8_t out[ZT62X_LOG_RANGE_BYTES]);
// The O2 form of the gas record (ZT620C): the low byte of internal, int_o2, the low byte of
// external, ext_o2, big-endian; the CO2 results are not sent.
void zt62x_gas_o2_bytes(const vqxs_zt62x_gas_set_t *gas, uint8_t out[ZT62X_GAS_BYTES]);

// Progress of a log conversion reported to the request's callback (its context is the
// zt620_comm_t), as zt620_notify with size 0.
void zt62x_log_progress(void *context, int percent);

// The model check after a successful identification: a valid application of another model or
// of a data layout the driver does not serve is marked invalid (state 2) and the context's
// flash_version cleared; the context's layout keeps the reported value.
void zt62x_model_check(zt620_comm_t *c, zt62x_ident_t *ident, uint8_t letter, uint8_t layout_low,
                       uint8_t layout_high);

// One exchange of a model request: command with data -> reply command with reply_size bytes
// (-1 any), with the channel locked; on success `use` gets the answer's data and size and its
// result is returned; the answer's buffer is released on every path.
template <typename F>
int zt62x_exchange(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                   uint8_t reply_command, int32_t reply_size, uint32_t timeout_ms, F use) {
    zt620_packet_t reply;
    zt620_packet_clear(&reply);
    int rc = zt620_comm_query_locked(c, command, size, data, reply_command, reply_size, &reply,
                                     timeout_ms);
    if (rc == 0) rc = use(static_cast<const uint8_t *>(reply.data), uint32_t(reply.size));
    zt620_packet_free(&reply);
    return rc;
}

// An exchange whose answer carries nothing.
int zt62x_exchange_empty(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                         uint8_t reply_command, uint32_t timeout_ms);
