// What the ZT620C, ZT620D and ZT620E call operations share on top of the bus protocol
// (zt620/zt620_comm.h) and the ZT620A's records (the log-read range, the gas order, the memory
// buffer): the 7-byte clock and 10-byte log-range forms they send, one model exchange with the
// answer's buffer released on every path, and the model check after an identification; the
// call of a model (its own table of typed rows, then the common one) and the rows the models
// share with their own codes and records (zt62x_*_row).
//
// No state; each helper runs on the calling request's thread. zt62x_exchange holds the channel
// lock for its exchange (zt620_comm_query_locked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "common/byteorder.h"
#include "common/driver_request.h"
#include "common/sys/error.h"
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

// Progress of a log conversion: called after each record with the percentage, then with 100.
typedef void (*zt620_log_progress_t)(void *arg, int percent);

// The log answer the ZT620C, ZT620D and ZT620E send: five big-endian header words (the third is
// the record count), the rest of a `header`-byte header, then `record` bytes per record. The
// count is checked against what arrived before anything is kept: 13 when the answer is shorter
// than its header or its records, 8 when the records cannot be allocated. `decode` fills one
// record from its wire bytes. The records are a heap array owned by the answer
// (zt62x_log_free); none for a count of 0.
template <typename Answer, typename Decode>
int zt62x_log_parse(const uint8_t *data, size_t size, size_t header, size_t record,
                    Answer *answer, zt620_log_progress_t progress, void *arg, Decode decode) {
    using Record = std::remove_pointer_t<decltype(answer->records)>;
    if (data == nullptr || size < header) return SYS_ERROR_INVALID_DATA;
    uint16_t count = vqx::get_be16(data + 4);
    if (size < header + size_t(count) * record) return SYS_ERROR_INVALID_DATA;
    answer->header1 = vqx::get_be16(data);
    answer->header2 = vqx::get_be16(data + 2);
    answer->record_count = count;
    answer->header4 = vqx::get_be16(data + 6);
    answer->header5 = vqx::get_be16(data + 8);
    answer->records = nullptr;
    if (count == 0) return 0;
    auto *records = static_cast<Record *>(std::calloc(count, sizeof(Record)));
    if (records == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    answer->records = records;
    for (uint32_t i = 0; i < count; ++i) {
        decode(data + header + size_t(i) * record, records[i]);
        if (progress != nullptr) progress(arg, int((i * 1000 / count + 5) / 10));
    }
    if (progress != nullptr) progress(arg, 100);
    return 0;
}

// Releases a log answer's records (null answer: nothing).
template <typename Answer>
void zt62x_log_free(Answer *answer) {
    if (answer == nullptr) return;
    std::free(answer->records);
    answer->records = nullptr;
    answer->record_count = 0;
}

// A firmware update (`call` passes it on to the shared requests) changes the layout and version
// the driver follows: on success the controller is identified again through `call`, so the
// model's own check runs.
int zt62x_firmware_then_ident(zt620_comm_t *c, dev_driver_request_t *r,
                              int (*call)(zt620_comm_t *, dev_driver_request_t *));

// The driver entry of a model: checks the context and request, takes the request's callback
// for progress and passes it to the model's `call`.
int zt62x_call_entry(void *context, dev_driver_request_t *request,
                     int (*call)(zt620_comm_t *, dev_driver_request_t *));

// A model's call: the row of its own table (`own`) for the request's code, else the common
// requests (dev_zt62x_call), whose table answers 87 for a code it has no row for either.
int zt62x_model_call(void *context, dev_driver_request_t *request, const dev_request_table_t *own);

// A common request a model's own row makes (the identifications around a firmware update),
// with the context's callback.
int zt62x_common(zt620_comm_t *c, dev_driver_request_t request);

// The clock-set order of a model: `when` in the 7-byte clock form under `command`, answered by
// `reply` with nothing.
int zt62x_clock_set(zt620_comm_t *c, const uint32_t &when, uint8_t command, uint8_t reply);

// The log read of a model: the range goes out under `command` and the answer under `reply` is
// converted by parse(data, size, answer, progress, context) with progress to the request's
// callback.
template <typename Answer, typename Parse>
int zt62x_log_read(zt620_comm_t *c, const zt620a_log_request_t &range, Answer &answer,
                   uint8_t command, uint8_t reply, Parse parse) {
    uint8_t bytes[ZT62X_LOG_RANGE_BYTES];
    zt62x_log_range_bytes(&range, bytes);
    return zt62x_exchange(c, command, sizeof bytes, bytes, reply, -1, 0,
                          [c, &answer, &parse](const uint8_t *data, uint32_t size) {
                              return parse(data, size, &answer, zt62x_log_progress, c);
                          });
}

// ---- rows the models share (each model's table lists them with its own codes) ----

// The identification (the common request) with the model's check: a valid application must
// be model `Letter` of a data layout Low-High.
template <class Ctx, uint8_t Letter, uint8_t Low, uint8_t High>
int zt62x_ident_row(Ctx *c, zt62x_ident_t &ident, dev_driver_request_t *request) {
    const int rc = dev_zt62x_call(c, request);
    if (rc == 0) zt62x_model_check(c, &ident, Letter, Low, High);
    return rc;
}
// The firmware update (the common request), then the identification through the model's Call.
template <int (*Call)(zt620_comm_t *, dev_driver_request_t *)>
int zt62x_firmware_row(zt620_comm_t *c, const zt62x_firmware_t &, zt62x_flash_error_t &,
                       dev_driver_request_t *request) {
    return zt62x_firmware_then_ident(c, request, Call);
}
template <class Ctx, uint8_t Command, uint8_t Reply>
int zt62x_clock_set_row(Ctx *c, const uint32_t &when) {
    return zt62x_clock_set(c, when, Command, Reply);
}
// An order without data, answered with nothing (the log erase).
template <class Ctx, uint8_t Command, uint8_t Reply> int zt62x_order_row(Ctx *c) {
    return zt62x_exchange_empty(c, Command, 0, nullptr, Reply, 0);
}
template <class Ctx, class Answer, uint8_t Command, uint8_t Reply, auto Parse>
int zt62x_log_read_row(Ctx *c, const zt620a_log_request_t &range, Answer &answer) {
    return zt62x_log_read(c, range, answer, Command, Reply, Parse);
}
// A log answer's records given back.
template <class Ctx, class Answer> int zt62x_log_free_row(Ctx *, Answer &answer) {
    zt62x_log_free(&answer);
    return 0;
}

// The memory block (command 87, answered by 88) into the caller's buffer: an answer longer than
// m->size is refused (SYS_ERROR_INVALID_DATA) and nothing copied; m->length gets the answer's
// size.
int zt62x_memory_read(zt620_comm_t *c, zt620a_memory_t &m, uint32_t timeout_ms);
