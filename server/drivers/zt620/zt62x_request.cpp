// The helpers the ZT620C, ZT620D and ZT620E call operations share.
#include "zt620/zt62x_request.h"

#include <cstring>
#include <ctime>

#include "common/byteorder.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

// For 1700000000, which is 2023-11-14 22:13:20, the bytes are 20 23 11 14 22 13 20 in hex. When
// the breakdown fails, its result is returned before out is touched.
int zt62x_clock_bytes(uint32_t time, uint8_t out[ZT62X_CLOCK_BYTES]) {
    struct tm tm {};
    int rc = sys_gmtime(&tm, &time);
    if (rc != 0) return rc;
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted before the BCD conversion.
    vqx::put_be16(out, conv_int_to_bcd16(uint32_t(tm.tm_year + 1900)));
    out[2] = conv_int_to_bcd8(uint32_t(tm.tm_mon + 1));
    out[3] = conv_int_to_bcd8(uint32_t(tm.tm_mday));
    out[4] = conv_int_to_bcd8(uint32_t(tm.tm_hour));
    out[5] = conv_int_to_bcd8(uint32_t(tm.tm_min));
    out[6] = conv_int_to_bcd8(uint32_t(tm.tm_sec));
    return 0;
}

void zt62x_log_range_bytes(const zt620a_log_request_t *range, uint8_t out[ZT62X_LOG_RANGE_BYTES]) {
    vqx::put_be32(out, range->time_from);
    vqx::put_be32(out + 4, range->time_to);
    vqx::put_be16(out + 8, range->selector);
}

void zt62x_gas_o2_bytes(const vqxs_zt62x_gas_set_t *gas, uint8_t out[ZT62X_GAS_BYTES]) {
    out[0] = uint8_t(gas->internal);
    vqx::put_be16(out + 1, uint16_t(gas->int_o2));
    out[3] = uint8_t(gas->external);
    vqx::put_be16(out + 4, uint16_t(gas->ext_o2));
}

void zt62x_log_progress(void *context, int percent) {
    zt620_notify(static_cast<zt620_comm_t *>(context), percent, 0, 0);
}

void zt62x_model_check(zt620_comm_t *c, zt62x_ident_t *ident, uint8_t letter, uint8_t layout_low,
                       uint8_t layout_high) {
    // A state other than 0 is left as reported; the check below is for a valid application, with
    // both layout bounds included.
    if (ident->app_state != 0) return;
    if (ident->model == letter && ident->layout >= layout_low && ident->layout <= layout_high)
        return;
    ident->app_state = 2;
    c->flash_version = 0;
}

int zt62x_exchange_empty(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                         uint8_t reply_command, uint32_t timeout_ms) {
    // The reply size of 0 means no data is expected, so the callback has nothing to read and the
    // exchange's own result comes through.
    return zt62x_exchange(c, command, size, data, reply_command, 0, timeout_ms,
                          [](const uint8_t *, uint32_t) { return 0; });
}

int zt62x_firmware_then_ident(zt620_comm_t *c, dev_driver_request_t *r,
                              int (*call)(zt620_comm_t *, dev_driver_request_t *)) {
    int rc = dev_zt62x_call(c, r);
    if (rc != 0) return rc;
    // The identification fills a local record that is then dropped: what counts is the effect of
    // call on the context. A new request is needed because r still describes the firmware; it
    // takes over r's callback, user and extra.
    zt62x_ident_t ident{};
    dev_driver_request_t again = dev_request_make<zt62x_ident_request>(&ident);
    again.callback = r->callback;
    again.user = r->user;
    again.extra = r->extra;
    return call(c, &again);
}

int zt62x_call_entry(void *context, dev_driver_request_t *request,
                     int (*call)(zt620_comm_t *, dev_driver_request_t *)) {
    auto *c = static_cast<zt620_comm_t *>(context);
    if (c == nullptr || request == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Stored before the call, since zt62x_common copies both from the context into the requests it
    // makes.
    c->callback = request->callback;
    c->user = request->user;
    return call(c, request);
}

int zt62x_model_call(void *context, dev_driver_request_t *request, const dev_request_table_t *own) {
    // A null request goes to dev_zt62x_call without its code being read.
    if (request != nullptr && dev_request_find(own, request->code) != nullptr)
        return dev_request_call(own, context, request);
    return dev_zt62x_call(context, request);
}

int zt62x_common(zt620_comm_t *c, dev_driver_request_t request) {
    // request is a by-value copy, so the caller's record keeps its own callback and user.
    request.callback = c->callback;
    request.user = c->user;
    return dev_zt62x_call(c, &request);
}

int zt62x_clock_set(zt620_comm_t *c, const uint32_t &when, uint8_t command, uint8_t reply) {
    uint8_t clock[ZT62X_CLOCK_BYTES];
    int rc = zt62x_clock_bytes(when, clock);
    if (rc != 0) return rc;
    return zt62x_exchange_empty(c, command, sizeof clock, clock, reply, 0);
}

int zt62x_memory_read(zt620_comm_t *c, zt620a_memory_t &m, uint32_t timeout_ms) {
    // A null buffer passes with size 0; then an answer with data is refused below, since n exceeds
    // m.size.
    if (m.buffer == nullptr && m.size != 0) return SYS_ERROR_INVALID_PARAMETER;
    return zt62x_exchange(c, 87, 0, nullptr, 88, -1, timeout_ms,
                          [&m](const uint8_t *data, uint32_t n) {
                              // The caller's buffer bounds the copy; more is not an answer.
                              if (n > m.size) return SYS_ERROR_INVALID_DATA;
                              // Skipped for an empty answer, because memcpy must not get a null
                              // pointer even for 0 bytes.
                              if (n > 0) std::memcpy(m.buffer, data, n);
                              m.length = n;
                              return 0;
                          });
}
