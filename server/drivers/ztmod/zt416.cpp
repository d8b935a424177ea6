#include "ztmod/zt416.h"

#include <cstring>

#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "ztmod/ztmod_modbus.h"

namespace {

constexpr int zt416_e_bad_request = 87;
constexpr uint32_t zt416_g_pause_ms = 50; // around the value read of the types with G

zt416_ctx_t *zt416_of(void *context) { return static_cast<zt416_ctx_t *>(context); }

void zt416_forget(zt416_ctx_t *c) {
    const int rc = sys_mutex_lock(&c->mutex);
    std::memset(c->present, 0, sizeof c->present);
    c->readings_valid = false;
    if (rc == 0) sys_mutex_unlock(&c->mutex);
}

template <class K, class... A> int zt416_exchange(zt416_ctx_t *c, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, c->modbus, records...);
    if (rc != 0) zt416_forget(c);
    return rc;
}

int zt416_read(zt416_ctx_t *c, uint16_t start, uint16_t count, uint16_t *values) {
    modbus_range_t range{start, count};
    modbus_block_t block{};
    const int rc = zt416_exchange<modbus_read_input_registers_request>(c, &range, &block);
    if (rc == 0) std::memcpy(values, block.values, count * sizeof(uint16_t));
    return rc;
}

// K: the input or holding value read.
template <class K> int zt416_value(zt416_ctx_t *c, uint16_t reg, uint32_t type, uint32_t *out) {
    modbus_value_t in{};
    in.reg = reg;
    in.order = MODBUS_ORDER_HIGH_LOW;
    in.type = type;
    modbus_value_t v{};
    const int rc = zt416_exchange<K>(c, &in, &v);
    if (rc == 0) *out = type == MODBUS_TYPE_U32 ? v.value.u32 : v.value.u16;
    return rc;
}

int zt416_init(void *context) {
    zt416_ctx_t *c = zt416_of(context);
    return ztmod_modbus_init(c, &c->modbus);
}

int zt416_fini(void *context) {
    zt416_ctx_t *c = zt416_of(context);
    ztmod_modbus_fini(c, &c->modbus);
    return 0;
}

int zt416_open(void *context, const dev_driver_open_t *open) {
    zt416_ctx_t *c = zt416_of(context);
    if (open == nullptr) return zt416_e_bad_request;
    c->channel = open->comm;
    ztmod_serial_defaults(c->channel);
    const int rc = modbus_open(c->modbus, open);
    zt416_forget(c);
    return rc;
}

int zt416_close(void *) { return 0; }

int zt416_identify(zt416_ctx_t *c, zt416_identity_t &out) {
    std::memset(&out, 0, sizeof out);
    uint32_t model = 0, word = 0, id = 0, r1 = 0;
    int rc = zt416_value<modbus_read_input_value_request>(c, 0, MODBUS_TYPE_U16, &model);
    if (rc != 0) return rc;
    out.model = uint16_t(model);
    if (model != ZT416_MODEL) return 0;
    rc = zt416_value<modbus_read_input_value_request>(c, 2, MODBUS_TYPE_U16, &word);
    if (rc == 0) rc = zt416_value<modbus_read_input_value_request>(c, 42, MODBUS_TYPE_U32, &id);
    if (rc == 0) rc = zt416_value<modbus_read_input_value_request>(c, 1, MODBUS_TYPE_U16, &r1);
    if (rc != 0) return rc;
    // Registers 42 (high word of the value) and 43 (low word).
    out.bytes[0] = uint8_t(id);
    out.bytes[1] = uint8_t(id >> 24);
    out.bytes[2] = uint8_t(id >> 16);
    out.bytes[3] = uint8_t(r1 >> 8);
    out.byte = uint8_t(r1);
    out.word = uint16_t(word);
    c->identified = true;
    return 0;
}

int zt416_read_input(zt416_ctx_t *c, const uint8_t &index, zt416_input_t &out) {
    if (index >= ZT416_INPUTS) return zt416_e_bad_request;
    const uint16_t base = uint16_t(100 * (index + 1));
    std::memset(&out, 0, sizeof out);
    uint16_t code = 0;
    int rc = zt416_read(c, base, 1, &code);
    if (rc != 0) return rc;
    out.code = uint8_t(code);
    if (out.code == 0) return 0; // no sensor: the cached reading stays
    uint16_t head[4]; // F, serial, (unused), type
    rc = zt416_read(c, uint16_t(base + 1), 4, head);
    if (rc != 0) return rc;
    const uint16_t type = head[3];
    uint16_t g = 0;
    const bool with_g = zt416_reads_g(type);
    if (with_g) {
        rc = zt416_read(c, uint16_t(base + 10), 1, &g);
        if (rc != 0) return rc;
        sys_sleep(zt416_g_pause_ms);
    }
    uint16_t floats[16] = {};
    const size_t count = zt416_float_registers(type);
    if (count != 0) {
        rc = zt416_read(c, uint16_t(base + 40), uint16_t(count), floats);
        if (rc != 0) return rc;
    }
    if (with_g) sys_sleep(zt416_g_pause_ms);
    rc = zt416_decode_input(out.code, head[0], head[1], type, g, floats, count, &out);
    if (rc != 0) return rc;
    rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    c->inputs[index] = out;
    c->present[index] = 1;
    c->readings_valid = true;
    return sys_mutex_unlock(&c->mutex);
}

int zt416_get_modes(zt416_ctx_t *c, zt416_modes_t &out) {
    for (int i = 0; i < 2; ++i) {
        uint32_t v = 0;
        const int rc =
            zt416_value<modbus_read_holding_value_request>(c, uint16_t(6 + i), MODBUS_TYPE_U16, &v);
        if (rc != 0) return rc;
        out.mode[i] = uint8_t(v > 2 ? 2 : v);
    }
    return 0;
}

int zt416_set_modes(zt416_ctx_t *c, const zt416_modes_t &in) {
    for (int i = 0; i < 2; ++i) {
        if (in.mode[i] == 255) continue;
        modbus_value_t v{};
        v.reg = uint16_t(6 + i);
        v.type = MODBUS_TYPE_U16;
        v.value.u16 = in.mode[i];
        const int rc = zt416_exchange<modbus_write_value_request>(c, &v);
        if (rc != 0) return rc;
    }
    return 0;
}

constexpr dev_request_row_t zt416_request_rows[] = {
    dev_requests<zt416_ctx_t>::row<zt416_identify_request, zt416_identify>(),
    dev_requests<zt416_ctx_t>::row<zt416_input_request, zt416_read_input>(),
    dev_requests<zt416_ctx_t>::row<zt416_get_modes_request, zt416_get_modes>(),
    dev_requests<zt416_ctx_t>::row<zt416_set_modes_request, zt416_set_modes>(),
};
constexpr dev_request_table_t zt416_requests = dev_request_table("zt416", zt416_request_rows);

int zt416_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&zt416_requests, zt416_of(context), request);
}

bool zt416_reading(ztmod_module_t *m, int32_t index, k480_data_t *out) {
    auto *c = static_cast<zt416_ctx_t *>(m);
    if (!c->present[index] || c->inputs[index].reading.kind == K480_KIND_NONE) return false;
    *out = c->inputs[index].reading;
    return true;
}


const dev_subdriver_t zt416_channels[] = {
    {.prefix = nullptr,
     VQX_CONTEXT(ztmod_gateway_sub_t),
     .attach = ztmod_gateway_row_attach<ZT416_INPUTS>,
     .read = ztmod_gateway_row_read<zt416_ctx_t, zt416_reading>},
};

} // namespace

bool zt416_reads_g(uint16_t type) { return type == 3 || type == 4 || type == 0x1003; }

size_t zt416_float_registers(uint16_t type) {
    switch (type) {
    case 1: case 0x1002: case 5: case 6: return 4;
    case 2: return 6;
    case 3: case 4: case 8: case 0x1003: case 0x1004: return 2;
    case 7: return 16;
    default: return 0;
    }
}

int zt416_decode_input(uint8_t code, uint16_t f, uint16_t serial, uint16_t type, uint16_t g,
                       const uint16_t *fl, size_t count, zt416_input_t *out) {
    std::memset(out, 0, sizeof *out);
    out->code = code;
    if (count < zt416_float_registers(type)) return SYS_ERROR_INVALID_DATA;
    k480_data_t &d = out->reading;
    switch (type) {
    case 1:
    case 0x1002: {
        d.kind = type == 1 ? 6 : 5;
        k480_kind5_t &k = d.k5;
        k.b = ztmod_bit_clear(f, 1), k.c = ztmod_bit_clear(f, 0);
        k.value1 = uint16_t(ztmod_float_fixed(fl, 0, 1));
        k.value2 = ztmod_float_fixed(fl, 1, 1);
        break;
    }
    case 2:
    case 5:
    case 6:
        ztmod_float_reading(type, f, fl, &d);
        break;
    case 3:
    case 4:
        d.kind = 11;
        d.k11.a = ztmod_bit_clear(g, 3);
        d.k11.c = type == 3;
        d.k11.d = ztmod_bit_clear(f, 0);
        d.k11.value = int16_t(ztmod_float_fixed(fl, 0, d.k11.a ? 1 : 0));
        break;
    case 7: {
        d.kind = 9;
        int32_t sum = 0, n = 0;
        for (int i = 0; i < 8; ++i) {
            d.k9.value[i] = int16_t(ztmod_float_fixed(fl, size_t(i), 1));
            if ((f >> i) & 1) {
                d.k9.state[i] = K480_CH_VALID;
                sum += d.k9.value[i];
                ++n;
            } else {
                d.k9.state[i] = K480_CH_ABSENT;
            }
        }
        d.k9.avg_state = n != 0 ? K480_CH_VALID : K480_CH_ABSENT;
        d.k9.avg_value = n != 0 ? int16_t(sum / n) : 0;
        break;
    }
    case 8:
        out->on_off = 1;
        out->on_off_state = ztmod_float_fixed(fl, 0, 1) > 0;
        break;
    case 0x1003:
        d.kind = 18;
        d.k18.a = ztmod_bit_clear(g, 3);
        d.k18.c = ztmod_bit_clear(f, 0);
        d.k18.d = (g >> 1) & 1;
        d.k18.value = uint16_t(ztmod_float_fixed(fl, 0, d.k18.a ? 1 : 0));
        break;
    case 0x1004:
        d.kind = 22;
        d.k22.b = ztmod_bit_clear(f, 0);
        d.k22.value = int16_t(ztmod_float_fixed(fl, 0, 1));
        break;
    default:
        d.kind = K480_KIND_UNKNOWN;
        break;
    }
    d.serial = serial;
    return 0;
}

extern const dev_driver_t dev_zt416_driver = {
    VQX_CONTEXT(zt416_ctx_t),
    .channel_count = 1,
    .channels = zt416_channels,
    .init = zt416_init,
    .fini = zt416_fini,
    .open = zt416_open,
    .close = zt416_close,
    .call = zt416_call,
};
