// The ZT620C records and their wire conversions, and the settings rows engine.
#include "zt620/zt620c.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

// ---- rows engine ----

namespace {

uint32_t zt620_field_get(const void *record, const zt620_setting_row_t &row) {
    const auto *p = static_cast<const uint8_t *>(record) + row.offset;
    switch (row.bits) {
    case 8:
        return *p;
    case 16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void zt620_field_set(void *record, const zt620_setting_row_t &row, uint32_t value) {
    auto *p = static_cast<uint8_t *>(record) + row.offset;
    switch (row.bits) {
    case 8:
        *p = uint8_t(value);
        break;
    case 16: {
        auto v = uint16_t(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default:
        std::memcpy(p, &value, 4);
        break;
    }
}

uint32_t zt620_wire_get(const uint8_t *p, uint8_t width) {
    uint32_t v = 0;
    for (uint8_t i = 0; i < width; ++i)
        v = v << 8 | p[i];
    return v;
}

void zt620_wire_put(uint8_t *p, uint8_t width, uint32_t v) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = uint8_t(v);
        v >>= 8;
    }
}

} // namespace

void zt620_rows_read(const zt620_setting_row_t *rows, size_t count, const uint8_t *wire,
                     size_t size, void *record) {
    for (size_t i = 0; i < count; ++i) {
        const zt620_setting_row_t &row = rows[i];
        if (size_t(row.wire) + row.width > size) continue;
        uint32_t raw = zt620_wire_get(wire + row.wire, row.width);
        switch (row.conv) {
        case ZT620_ROW_SCALED:
            raw = uint16_t(raw * row.factor);
            break;
        case ZT620_ROW_RELAY_NO:
            raw &= 0x7F;
            break;
        case ZT620_ROW_RELAY_INV:
            raw = (raw >> 7) & 1;
            break;
        default:
            break;
        }
        zt620_field_set(record, row, raw);
    }
}

void zt620_rows_write(const zt620_setting_row_t *rows, size_t count, const void *record,
                      uint8_t *wire, size_t size) {
    for (size_t i = 0; i < count; ++i) {
        const zt620_setting_row_t &row = rows[i];
        if (size_t(row.wire) + row.width > size) continue;
        uint32_t v = zt620_field_get(record, row);
        switch (row.conv) {
        case ZT620_ROW_SCALED:
            // The controller keeps the coarser unit: the unsigned 16-bit value divided, truncated.
            zt620_wire_put(wire + row.wire, row.width, uint16_t(v) / row.factor);
            break;
        case ZT620_ROW_RELAY_NO:
            wire[row.wire] = uint8_t((wire[row.wire] & 0x80) | (v & 0x7F));
            break;
        case ZT620_ROW_RELAY_INV:
            wire[row.wire] = uint8_t((wire[row.wire] & 0x7F) | (v != 0 ? 0x80 : 0));
            break;
        default:
            zt620_wire_put(wire + row.wire, row.width, v);
            break;
        }
    }
}

// ---- ZT620C ----

#define C_ROW(field, wire, width)                                                                  \
    {                                                                                              \
        offsetof(zt620c_settings_t, field), uint8_t(8 * sizeof(zt620c_settings_t::field)), 0,      \
            wire, width, ZT620_ROW_PLAIN, 1                                                        \
    }
#define C_SCALED(field, wire, width, factor)                                                       \
    { offsetof(zt620c_settings_t, field), 16, 0, wire, width, ZT620_ROW_SCALED, factor }

// Fields 1-48 in record order, which is also their order on the wire.
const zt620_setting_row_t zt620c_settings_rows[] = {
    C_ROW(f1, 0, 1),
    C_ROW(f2, 1, 2),
    C_ROW(f3, 3, 1),
    C_ROW(f4, 4, 1),
    C_ROW(f5, 5, 2),
    C_ROW(f6, 7, 2),
    C_ROW(f7, 9, 2),
    C_SCALED(f8, 11, 2, 10),
    C_ROW(f9, 13, 2),
    C_ROW(f10, 15, 2),
    C_ROW(f11, 17, 2),
    C_SCALED(f12, 19, 2, 10),
    C_ROW(f13, 21, 1),
    C_ROW(f14, 22, 1),
    C_ROW(f15, 23, 1),
    C_ROW(f16, 24, 1),
    C_ROW(f17, 25, 1),
    C_ROW(f18, 26, 1),
    C_SCALED(f19, 27, 1, 30),
    C_ROW(f20, 28, 2),
    C_ROW(f21, 30, 2),
    C_ROW(f22, 32, 2),
    C_ROW(f23, 34, 2),
    C_ROW(f24, 36, 2),
    C_ROW(f25, 38, 2),
    C_ROW(f26, 40, 1),
    C_ROW(f27, 41, 1),
    C_ROW(f28, 42, 1),
    C_SCALED(f29, 43, 1, 10),
    C_SCALED(f30, 44, 1, 10),
    C_ROW(f31, 45, 1),
    C_ROW(f32, 46, 4),
    C_ROW(f33, 50, 1),
    C_ROW(f34, 51, 1),
    C_ROW(f35, 52, 1),
    C_ROW(f36, 53, 2),
    C_ROW(f37, 55, 1),
    C_ROW(f38, 56, 1),
    C_ROW(f39, 57, 2),
    C_ROW(f40, 59, 2),
    C_ROW(f41, 61, 2),
    C_ROW(f42, 63, 2),
    C_ROW(f43, 65, 1),
    C_ROW(f44, 66, 1),
    C_ROW(f45, 67, 1),
    // layout 2 only
    C_ROW(f46, 68, 1),
    C_ROW(f47, 69, 2),
    C_ROW(f48, 71, 2),
};
const size_t zt620c_settings_row_count =
    sizeof zt620c_settings_rows / sizeof zt620c_settings_rows[0];
static_assert(sizeof zt620c_settings_rows / sizeof zt620c_settings_rows[0] == 48);

void zt620c_state_from_wire(const uint8_t *w, zt620c_state_t *s) {
    zt620_state_head_from_wire(w, s);
    s->byte_c = w[18];
    s->gas_request = w[19] & 1;
    s->valve_internal = (w[19] >> 1) & 1;
    s->valve_external = (w[19] >> 3) & 1;
    s->co2_source = w[20];
    s->ext_inlet_source = w[21];
    s->measure_time = int16_t(w[22] * 10); // the controller counts in tens of seconds
    s->gas_o2 = vqx::get_be16(w + 23);
    s->ventilation = w[25];
    s->air = w[26];
    int16_t *values[ZT620C_VALUES] = {
        &s->t_outlet1, &s->t_outlet2,  &s->t_outlet,   &s->t_inlet1,   &s->t_inlet2,
        &s->t_inlet,   &s->t_compost1, &s->t_compost2, &s->t_compost3, &s->t_compost4,
        &s->t_compost, &s->o2,         &s->value_13};
    for (int i = 0; i < ZT620C_VALUES; ++i) {
        *values[i] = int16_t(vqx::get_be16(w + 27 + 2 * i));
        s->valid[i] = *values[i] != int16_t(0x8000);
    }
    s->t_set = int16_t(vqx::get_be16(w + 53));
    s->o2_set = int16_t(vqx::get_be16(w + 55));
    s->set_valid[0] = s->t_set != int16_t(0x8000);
    s->set_valid[1] = s->o2_set != int16_t(0x8000);
    s->alarms = int16_t(vqx::get_be16(w + 57));
    s->elapsed = s->clock - vqx::get_be32(w + 59);
    // The ZT944 sensor: flags in byte 63 (flag 1 is the inverse of bit 3), an ASCII digit,
    // value A (its serial) and value B.
    uint8_t f = w[63];
    s->zt944.a = uint8_t(((f >> 3) & 1) ^ 1);
    s->zt944.b = (f >> 2) & 1;
    s->zt944.c = f & 1;
    s->zt944.d = (f >> 1) & 1;
    s->zt944.range = uint8_t(w[64] - 48);
    s->zt944.serial = vqx::get_be16(w + 65);
    s->zt944.value = int16_t(vqx::get_be16(w + 67));
    s->byte_d = w[69];
}

size_t zt620c_settings_size(uint8_t layout) {
    return layout == 1 ? ZT620C_SETTINGS_SIZE_1 : layout == 2 ? ZT620C_SETTINGS_SIZE_2 : 0;
}

void zt620c_settings_from_wire(const uint8_t *wire, size_t size, zt620c_settings_t *settings) {
    if (size < ZT620C_SETTINGS_SIZE_2) {
        settings->f46 = 0;
        settings->f47 = 1000;
        settings->f48 = 0;
    }
    zt620_rows_read(zt620c_settings_rows, zt620c_settings_row_count, wire, size, settings);
}

void zt620c_settings_to_wire(const zt620c_settings_t *settings, uint8_t *wire, size_t size) {
    std::memset(wire, 0, size);
    zt620_rows_write(zt620c_settings_rows, zt620c_settings_row_count, settings, wire, size);
}

int zt620c_log_parse(const uint8_t *data, size_t size, zt620c_log_answer_t *answer,
                     zt620_log_progress_t progress, void *arg) {
    return zt62x_log_parse(
        data, size, ZT620C_LOG_HEADER, ZT620C_LOG_RECORD, answer, progress, arg,
        [](const uint8_t *w, zt620c_log_record_t &r) {
            r.time = vqx::get_be32(w);
            r.skip = w[4];
            r.phase = w[5];
            int16_t *packed[12] = {&r.t_compost1, &r.t_compost2, &r.t_compost3, &r.t_compost4,
                                   &r.t_compost,  &r.t_outlet1,  &r.t_inlet1,   &r.t_outlet2,
                                   &r.t_inlet2,   &r.t_outlet,   &r.t_inlet,    &r.t_set};
            for (unsigned k = 0; k < 12; ++k)
                *packed[k] = int16_t(zt620_packed10(w + 6 + 5 * (k / 4), k % 4));
            r.o2 = int16_t(vqx::get_be16(w + 21));
            r.o2_set = int16_t(vqx::get_be16(w + 23));
            r.ventilation = w[25];
            r.air = w[26];
        });
}

void zt620c_log_free(zt620c_log_answer_t *answer) {
    zt62x_log_free(answer);
}

// ---- the ZT620C driver ----

namespace {

int zt620c_state_read(zt620c_ctx_t *c, zt620c_state_t &state) {
    int rc = zt62x_exchange(c, 65, 0, nullptr, 66, ZT620C_STATE_SIZE, 0,
                            [&state](const uint8_t *data, uint32_t) {
                                zt620c_state_from_wire(data, &state);
                                return 0;
                            });
    if (rc != 0) return rc;
    sys::mutex_guard guard(&c->lock);
    c->zt944_reading = state.zt944;
    c->zt944_valid = 1;
    return 0;
}

int zt620c_settings_read(zt620c_ctx_t *c, zt620c_settings_t &settings) {
    const size_t size = zt620c_settings_size(c->layout);
    if (size == 0) return SYS_E_INTERNAL;
    return zt62x_exchange(c, 67, 0, nullptr, 68, int32_t(size), 0,
                          [&settings, size](const uint8_t *data, uint32_t) {
                              zt620c_settings_from_wire(data, size, &settings);
                              return 0;
                          });
}

int zt620c_settings_write(zt620c_ctx_t *c, const zt620c_settings_t &settings) {
    const size_t size = zt620c_settings_size(c->layout);
    if (size == 0) return SYS_E_INTERNAL;
    uint8_t block[ZT620C_SETTINGS_SIZE_2];
    zt620c_settings_to_wire(&settings, block, size);
    return zt62x_exchange_empty(c, 69, uint32_t(size), block, 70, 30000);
}

int zt620c_outside_air(zt620c_ctx_t *c, const zt62x_outside_air_t &air) {
    uint8_t data[4];
    vqx::put_be16(data, uint16_t(air.rh));
    vqx::put_be16(data + 2, uint16_t(air.t));
    return zt62x_exchange_empty(c, 79, sizeof data, data, 80, 0);
}

// Nothing to do on this model.
int zt620c_device_init(zt620c_ctx_t *) {
    return 0;
}

int zt620c_gas_set(zt620c_ctx_t *c, const vqxs_zt62x_gas_set_t &gas) {
    uint8_t data[ZT62X_GAS_BYTES];
    zt62x_gas_o2_bytes(&gas, data);
    return zt62x_exchange_empty(c, 77, sizeof data, data, 78, 0);
}

using zt620c_rows = dev_requests<zt620c_ctx_t>;
constexpr dev_request_row_t zt620c_request_rows[] = {
    zt620c_rows::row<zt62x_ident_request, zt62x_ident_row<zt620c_ctx_t, 'C', 1, 2>>(),
    zt620c_rows::row<zt620c_state_request, zt620c_state_read>(),
    zt620c_rows::row<zt620c_settings_read_request, zt620c_settings_read>(),
    zt620c_rows::row<zt620c_settings_write_request, zt620c_settings_write>(),
    zt620c_rows::row<zt620c_clock_set_request, zt62x_clock_set_row<zt620c_ctx_t, 71, 72>>(),
    zt620c_rows::row<zt620c_log_read_request,
                     zt62x_log_read_row<zt620c_ctx_t, zt620c_log_answer_t, 73, 74,
                                        zt620c_log_parse>>(),
    zt620c_rows::row<zt620c_log_erase_request, zt62x_order_row<zt620c_ctx_t, 75, 76>>(),
    zt620c_rows::row<zt620c_outside_air_request, zt620c_outside_air>(),
    zt620c_rows::row<zt620c_device_init_request, zt620c_device_init>(),
    zt620c_rows::row<zt620c_log_free_request,
                     zt62x_log_free_row<zt620c_ctx_t, zt620c_log_answer_t>>(),
    zt620c_rows::row<zt620c_gas_set_request, zt620c_gas_set>(),
};
constexpr dev_request_table_t zt620c_requests = dev_request_table("zt620c", zt620c_request_rows);

} // namespace

int dev_zt620c_call(void *context, dev_driver_request_t *request) {
    auto *c = static_cast<zt620c_ctx_t *>(static_cast<zt620_comm_t *>(context));
    if (c == nullptr || request == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    c->callback = request->callback;
    c->user = request->user;
    if (c->last_ok == 0) {
        // The reading of a controller that stopped answering is not handed on.
        sys::mutex_guard guard(&c->lock);
        c->zt944_valid = 0;
    }
    return zt62x_model_call(c, request, &zt620c_requests);
}

int dev_zt620c_zt944_init(void *, void *sub, const char *) {
    auto *s = static_cast<zt944_subchannel_t *>(sub);
    if (s == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    s->position = -1;
    s->frame_valid = 0;
    return 0;
}

int dev_zt620c_zt944_read(void *context, void *sub, uint32_t *count, void *buffer, int32_t) {
    auto *c = static_cast<zt620c_ctx_t *>(static_cast<zt620_comm_t *>(context));
    auto *s = static_cast<zt944_subchannel_t *>(sub);
    if (c == nullptr || s == nullptr || count == nullptr || buffer == nullptr || *count != 1)
        return SYS_ERROR_INVALID_PARAMETER;
    if (s->position < 0) {
        int rc = sys_mutex_lock(&c->lock);
        if (rc != 0) return rc;
        s->frame_valid = c->zt944_valid && c->zt944_reading.value != int16_t(0x8000);
        if (s->frame_valid) {
            k480_format_kind20(&c->zt944_reading, s->frame);
            s->position = 0;
        }
        rc = sys_mutex_unlock(&c->lock);
        if (rc != 0) return rc;
    }
    return k480_frame_feed_next(s, static_cast<uint8_t *>(buffer));
}

namespace {
const dev_subdriver_t zt620c_channels[] = {
    {.prefix = "ZT944",
     VQX_CONTEXT(zt944_subchannel_t),
     .attach = dev_zt620c_zt944_init,
     .read = dev_zt620c_zt944_read},
};
} // namespace

const dev_driver_t dev_zt620c_driver = {
    VQX_CONTEXT(zt620c_ctx_t), .channel_count = 1,      .channels = zt620c_channels,
    .init = dev_zt620_init,    .fini = dev_zt620_fini,  .open = dev_zt620_open,
    .close = dev_zt620_close,  .call = dev_zt620c_call,
};
