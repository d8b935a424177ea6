// The ZT620A and ZT620B drivers (see zt620a.h).
#include "zt620/zt620a.h"

#include <cstring>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "zt620/zt62x_request.h"

namespace {

// A data layout the driver has no block form for.
constexpr int k_error_layout = SYS_E_INTERNAL;

// Passed instead of the context's own timeout for the two orders that get longer to answer, the
// settings write (69) and the initialisation (81).
constexpr uint32_t k_slow_timeout_ms = 30000;
constexpr uint32_t k_init_pause_ms = 10000;

// One sum-mode exchange whose answer is dropped.
int order(zt620_comm_t *c, uint8_t command, const void *data, uint32_t size, uint8_t answer,
          uint32_t timeout = 0) {
    // A timeout of 0 means the context's own. No answer bytes are kept, so callers learn only
    // whether the exchange succeeded.
    return zt620_comm_query_locked(c, command, size, data, answer, 0, nullptr, timeout != 0 ? timeout : c->timeout);
}

// Identification with the model check: a valid application must be a ZT620A of layout 1-8.
int identify(zt620_comm_t *c, zt62x_ident_t *id) {
    // Only the exchange can fail here: the model check returns nothing this function uses, so
    // callers that depend on the model must look at the identification themselves, as
    // firmware_update does.
    const int r = zt62x_common(c, dev_request_make<zt62x_ident_request>(id));
    if (r != 0) return r;
    zt62x_model_check(c, id, 'A', 1, 8);
    return 0;
}

int state_read(zt620a_ctx_t *c, zt620a_state_t *out) {
    // A size of 0 stands for a layout outside 1-8, and the request then ends before anything is
    // sent.
    const unsigned size = zt620a_state_size(c->layout);
    if (size == 0) return k_error_layout;
    const unsigned layout = c->layout;
    const int r = zt62x_exchange(c, 65, 0, nullptr, 66, int32_t(size), c->timeout,
                                 [layout, out](const uint8_t *data, uint32_t) {
                                     return zt620a_state_from_block(layout, data, out);
                                 });
    if (r != 0) return r;
    // The cache is refreshed only after a successful exchange and conversion, so a failed read
    // leaves the sub-channel its previous value. Layouts 1 and 2 carry no output value, and -1 is
    // cached for them.
    sys_mutex_lock(&c->lock);
    c->last_analog_out = out->analog_out;
    sys_mutex_unlock(&c->lock);
    return 0;
}

int settings_read(zt620_comm_t *c, zt620a_settings_t *out) {
    const unsigned size = zt620a_settings_size(c->layout);
    if (size == 0) return k_error_layout;
    const unsigned layout = c->layout;
    return zt62x_exchange(c, 67, 0, nullptr, 68, int32_t(size), c->timeout,
                          [layout, out](const uint8_t *data, uint32_t) {
                              return zt620a_settings_from_block(layout, data, out);
                          });
}

// The block is built for the context's layout, not for the layout noted in the record. A record
// read under another layout must therefore go through the migration first, because its phase items
// would land in a different arrangement.
int settings_write(zt620_comm_t *c, const zt620a_settings_t *in) {
    uint8_t block[ZT620A_SETTINGS_MAX];
    const int r = zt620a_settings_to_block(c->layout, in, block);
    if (r != 0) return r;
    return order(c, 69, block, zt620a_settings_size(c->layout), 70, k_slow_timeout_ms);
}

int zt620a_clock_set(zt620a_ctx_t *c, const uint32_t &when) {
    // The all-ones time is refused before any bytes are built or sent.
    if (when == 0xFFFFFFFFu) return SYS_ERROR_INVALID_PARAMETER;
    uint8_t data[ZT62X_CLOCK_BYTES];
    const int r = zt62x_clock_bytes(when, data);
    if (r != 0) return r;
    return order(c, 71, data, sizeof data, 72);
}

int zt620a_log_read(zt620a_ctx_t *c, const zt620a_log_request_t &q, zt620a_log_answer_t &a) {
    uint8_t data[ZT62X_LOG_RANGE_BYTES];
    zt62x_log_range_bytes(&q, data);
    // The answer length depends on the number of records, so -1 is passed where the state and
    // settings reads give a fixed size. zt620a_log_parse checks the length against the record
    // count instead.
    return zt62x_exchange(c, 73, sizeof data, data, 74, -1, c->timeout,
                          [c, &a](const uint8_t *answer, uint32_t size) {
                              return zt620a_log_parse(c, answer, size, &a);
                          });
}

int zt620a_outside_air(zt620a_ctx_t *c, const zt62x_outside_air_t &air) {
    // Humidity goes first, then temperature, high byte first. The cast to uint16_t keeps the two's
    // complement bits of a negative value: -5 is 0xFFFB and goes out as FF FB.
    const uint8_t data[4] = {uint8_t(uint16_t(air.rh) >> 8), uint8_t(air.rh), uint8_t(uint16_t(air.t) >> 8),
                             uint8_t(air.t)};
    return order(c, 79, data, sizeof data, 80);
}

// Blocks the calling thread through the exchange and then for ten more seconds, on failure too;
// the result returned is that of the order.
int zt620a_device_init(zt620a_ctx_t *c) {
    const int r = order(c, 81, nullptr, 0, 82, k_slow_timeout_ms);
    // The controller restarts its process: give it the time whatever it answered.
    sys_sleep(k_init_pause_ms);
    return r;
}

int zt620a_log_free(zt620a_ctx_t *, zt620a_log_answer_t &a) {
    // Matches the new[] in zt620a_log_parse. Clearing the pointer and count makes a second free of
    // the same answer harmless, since delete[] accepts null.
    delete[] a.records;
    a.records = nullptr;
    a.record_count = 0;
    return 0;
}

int zt620a_gas_set(zt620a_ctx_t *c, const vqxs_zt62x_gas_set_t &g) {
    // Three bytes per side: the low byte of the 32-bit state, then CO2 high byte first. A CO2
    // value of 1000 goes out as 03 E8.
    const uint8_t data[6] = {uint8_t(g.internal), uint8_t(uint16_t(g.int_co2) >> 8), uint8_t(g.int_co2),
                             uint8_t(g.external), uint8_t(uint16_t(g.ext_co2) >> 8), uint8_t(g.ext_co2)};
    return order(c, 77, data, sizeof data, 78);
}

// Identifies the unit, runs the common firmware request, identifies it again and then repairs what
// the layout change affects. An error at one step ends the sequence, so a failure after the update
// can leave new firmware with settings that were not migrated.
int firmware_update(zt620_comm_t *c, dev_driver_request_t *request) {
    zt62x_ident_t before{};
    int r = identify(c, &before);
    if (r != 0) return r;
    // Copied before the update, because the migration compares the old layout and flash version
    // with the new ones and the context is identified again afterwards.
    const unsigned old_layout = c->layout;
    const uint16_t old_flash = c->flash_version;
    r = dev_zt62x_call(c, request);
    if (r != 0) return r;
    zt62x_ident_t after{};
    r = identify(c, &after);
    if (r != 0) return r;
    // Without a valid ZT620A application after the update there are no settings to migrate, and
    // the update itself still counts as done.
    if (after.app_state != 0 || after.model != 'A') return 0;
    if (before.model != 'A') {
        // No ZT620A application before: its log memory means nothing to the new one.
        return order(c, 75, nullptr, 0, 76);
    }
    zt620a_settings_t s{};
    r = settings_read(c, &s);
    if (r != 0) return r;
    // The settings are written back only if a migration rule applied. An update from layout 3 to
    // 4, for example, triggers none and ends here with success.
    if (!zt620a_settings_migrate(&s, old_layout, after.layout, old_flash)) return 0;
    return settings_write(c, &s);
}

// ---- the rows ----

int zt620a_firmware_row(zt620a_ctx_t *c, const zt62x_firmware_t &, zt62x_flash_error_t &,
                 dev_driver_request_t *request) {
    // The typed firmware records serve only the row's signature; the whole request is handed on,
    // since the common driver takes it in that form.
    return firmware_update(c, request);
}
int zt620a_ident_row(zt620a_ctx_t *c, zt62x_ident_t &id) { return identify(c, &id); }
int zt620a_state_row(zt620a_ctx_t *c, zt620a_state_t &out) { return state_read(c, &out); }
int zt620a_settings_read_row(zt620a_ctx_t *c, zt620a_settings_t &out) { return settings_read(c, &out); }
int zt620a_settings_write_row(zt620a_ctx_t *c, const zt620a_settings_t &in) {
    return settings_write(c, &in);
}
int zt620a_log_erase_row(zt620a_ctx_t *c) { return order(c, 75, nullptr, 0, 76); }
int zt620a_memory_row(zt620a_ctx_t *c, zt620a_memory_t &m) { return zt62x_memory_read(c, m, c->timeout); }

using zt620a_rows = dev_requests<zt620a_ctx_t>;
// Each row ties a request kind, with its code and record types, to its handler at compile time. A
// new request needs both its kind in the header and a row here.
constexpr dev_request_row_t zt620a_request_rows[] = {
    zt620a_rows::row<zt620a_firmware_request, zt620a_firmware_row>(),
    zt620a_rows::row<zt620a_ident_request, zt620a_ident_row>(),
    zt620a_rows::row<zt620a_state_request, zt620a_state_row>(),
    zt620a_rows::row<zt620a_settings_read_request, zt620a_settings_read_row>(),
    zt620a_rows::row<zt620a_settings_write_request, zt620a_settings_write_row>(),
    zt620a_rows::row<zt620a_clock_set_request, zt620a_clock_set>(),
    zt620a_rows::row<zt620a_log_read_request, zt620a_log_read>(),
    zt620a_rows::row<zt620a_log_erase_request, zt620a_log_erase_row>(),
    zt620a_rows::row<zt620a_outside_air_request, zt620a_outside_air>(),
    zt620a_rows::row<zt620a_init_request, zt620a_device_init>(),
    zt620a_rows::row<zt620a_memory_request, zt620a_memory_row>(),
    zt620a_rows::row<zt620a_log_free_request, zt620a_log_free>(),
    zt620a_rows::row<zt620a_gas_set_request, zt620a_gas_set>(),
};
constexpr dev_request_table_t zt620a_requests = dev_request_table("zt620a", zt620a_request_rows);

} // namespace

int dev_zt620a_call(void *context, dev_driver_request_t *q) {
    auto *c = static_cast<zt620a_ctx_t *>(context);
    if (c == nullptr || q == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Stored before the dispatch, so that progress reported through the context during this
    // request goes to this request's callback.
    c->callback = q->callback;
    c->user = q->user;
    return zt62x_model_call(c, q, &zt620a_requests);
}

int dev_zt620b_call(void *context, dev_driver_request_t *q) {
    auto *c = static_cast<zt620_comm_t *>(context);
    if (c == nullptr || q == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    c->callback = q->callback;
    c->user = q->user;
    return dev_zt62x_call(c, q);
}

// Answers from the cache without using the bus: 0 until a first state read succeeds, then the
// value of the latest one. The caller's buffer must hold two bytes.
int dev_zt620a_analog_read(void *module, void *, uint32_t *code, void *value, int32_t) {
    auto *c = static_cast<zt620a_ctx_t *>(module);
    if (c == nullptr || code == nullptr || value == nullptr || *code != 2) return SYS_ERROR_INVALID_PARAMETER;
    sys_mutex_lock(&c->lock);
    const int16_t v = c->last_analog_out;
    sys_mutex_unlock(&c->lock);
    // Copied bytewise because the buffer comes as an untyped pointer with no promised alignment.
    // The lock is already released, as v is a local copy.
    memcpy(value, &v, sizeof v);
    return 0;
}

namespace {

const dev_subdriver_t zt620a_channels[] = {
    {.prefix = "0-10V", .read = dev_zt620a_analog_read},
};

} // namespace

// The context type named here must be the one dev_zt620a_call and dev_zt620a_analog_read cast
// their untyped pointer to. The channel count must match the length of zt620a_channels.
const dev_driver_t dev_zt620a_driver = {
    VQX_CONTEXT(zt620a_ctx_t),
    .channel_count = 1,
    .channels = zt620a_channels,
    .init = dev_zt620_init,
    .fini = dev_zt620_fini,
    .open = dev_zt620_open,
    .close = dev_zt620_close,
    .call = dev_zt620a_call,
};

// Uses the plain bus context, as it has no cached output and no sub-channels; the fields not named
// are zero.
const dev_driver_t dev_zt620b_driver = {
    VQX_CONTEXT(zt620_comm_t),
    .init = dev_zt620_init,
    .fini = dev_zt620_fini,
    .open = dev_zt620_open,
    .close = dev_zt620_close,
    .call = dev_zt620b_call,
};
