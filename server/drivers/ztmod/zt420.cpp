#include "ztmod/zt420.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "modbus/modbus.h"
#include "ztmod/firmware.h"
#include "ztmod/ztmod_modbus.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

constexpr int zt420_e_bad_request = 87;
constexpr int zt420_e_invalid = 13;
constexpr uint16_t zt420_type_resistance = 0x100B;

zt420_ctx_t *zt420_of(void *context) { return static_cast<zt420_ctx_t *>(context); }

void zt420_forget(zt420_ctx_t *c) {
    const int rc = sys_mutex_lock(&c->mutex);
    std::memset(c->valid, 0, sizeof c->valid);
    c->readings_valid = false;
    if (rc == 0) sys_mutex_unlock(&c->mutex);
}

template <class K, class... A> int zt420_exchange(zt420_ctx_t *c, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, c->modbus, records...);
    if (rc != 0) zt420_forget(c);
    return rc;
}

// A register block in pieces of at most 125 registers.
int zt420_read_registers(zt420_ctx_t *c, bool input, uint16_t start, uint16_t count,
                         uint16_t *values) {
    while (count > 0) {
        const uint16_t n = count < MODBUS_READ_REGISTERS_MAX ? count : MODBUS_READ_REGISTERS_MAX;
        modbus_range_t range{start, n};
        modbus_block_t block{};
        const int rc =
            input ? zt420_exchange<modbus_read_input_registers_request>(c, &range, &block)
                  : zt420_exchange<modbus_read_holding_registers_request>(c, &range, &block);
        if (rc != 0) return rc;
        std::memcpy(values, block.values, n * sizeof(uint16_t));
        values += n;
        start = uint16_t(start + n);
        count = uint16_t(count - n);
    }
    return 0;
}

int zt420_write_registers(zt420_ctx_t *c, uint16_t start, uint16_t count, const uint16_t *values) {
    modbus_block_t block{};
    block.start = start;
    block.count = count;
    std::memcpy(block.values, values, count * sizeof(uint16_t));
    return zt420_exchange<modbus_write_registers_request>(c, &block);
}

int zt420_write_word(zt420_ctx_t *c, uint16_t reg, uint32_t type, uint32_t value) {
    modbus_value_t v{};
    v.reg = reg;
    v.order = MODBUS_ORDER_HIGH_LOW;
    v.type = type;
    if (type == MODBUS_TYPE_U32) v.value.u32 = value;
    else if (type == MODBUS_TYPE_U8) v.value.u8 = uint8_t(value);
    else v.value.u16 = uint16_t(value);
    return zt420_exchange<modbus_write_value_request>(c, &v);
}

// K: the input or holding value read.
template <class K> int zt420_read_u32(zt420_ctx_t *c, uint16_t reg, uint32_t *out) {
    modbus_value_t in{};
    in.reg = reg;
    in.order = MODBUS_ORDER_HIGH_LOW;
    in.type = MODBUS_TYPE_U32;
    modbus_value_t v{};
    const int rc = zt420_exchange<K>(c, &in, &v);
    if (rc == 0) *out = v.value.u32;
    return rc;
}

// A float of two registers, the second the high half.
uint32_t zt420_float_bits(const uint16_t *r) { return uint32_t(r[1]) << 16 | r[0]; }

// RTU over TCP port 51 unless the host names its port ("/" or ":").
int zt420_open_hook(comm_device_t *channel, const char *path, void *) {
    return ztmod_inet_open(channel, path, "tcp/", 51u, "/:");
}

int zt420_init(void *context) {
    zt420_ctx_t *c = zt420_of(context);
    return ztmod_modbus_init(c, &c->modbus);
}

int zt420_fini(void *context) {
    zt420_ctx_t *c = zt420_of(context);
    ztmod_modbus_fini(c, &c->modbus);
    return 0;
}

int zt420_open(void *context, const dev_driver_open_t *open) {
    zt420_ctx_t *c = zt420_of(context);
    if (open == nullptr) return zt420_e_bad_request;
    const char *path = open->path != nullptr ? open->path : "";
    snprintf(c->path, sizeof c->path, "%s", path);
    c->channel = open->comm;
    const bool network = strncmp(path, "inet:", 5) == 0;
    if (!network) ztmod_serial_defaults(c->channel);
    int rc = modbus_open(c->modbus, open);
    if (rc == 0 && network) {
        // RTU frames in a TCP stream to port 51: the module's own open of the channel.
        if (c->channel != nullptr) comm_device_set_open_handler(c->channel, zt420_open_hook, nullptr);
        uint32_t attempts = 3, pause = 5000;
        rc = dev_request_run<modbus_set_rtu_over_network_request>(modbus_driver, c->modbus);
        if (rc == 0)
            rc = dev_request_run<modbus_set_attempts_request>(modbus_driver, c->modbus, &attempts);
        if (rc == 0)
            rc = dev_request_run<modbus_set_error_pause_request>(modbus_driver, c->modbus, &pause);
    }
    zt420_forget(c);
    return rc;
}

int zt420_close(void *) { return 0; }

int zt420_identify(zt420_ctx_t *c, zt420_ident_t &out) {
    uint16_t r[6];
    int rc = zt420_read_registers(c, true, 0, 6, r);
    if (rc != 0) return rc;
    std::memset(&out, 0, sizeof out);
    out.model = r[0];
    if (r[0] != ZT420_MODEL) return 0;
    uint32_t id = 0;
    rc = zt420_read_u32<modbus_read_input_value_request>(c, 42, &id);
    if (rc != 0) return rc;
    out.id[0] = uint8_t(id);
    out.id[1] = uint8_t(id >> 24);
    out.id[2] = uint8_t(id >> 16);
    out.version_high = uint8_t(r[1] >> 8);
    out.version_low = uint8_t(r[1]);
    out.word = r[2];
    for (int i = 0; i < 8; ++i)
        out.flags1[i] = (r[3] >> i) & 1;
    out.flags2[0] = (r[3] >> 8) & 1;
    out.flags2[1] = (r[3] >> 9) & 1;
    if ((r[3] >> 11) & 1)
        for (int i = 0; i < 8; ++i)
            out.flags3[i] = ((r[4] & r[5]) >> i) & 1;
    c->identified = true;
    return 0;
}

int zt420_read_input(zt420_ctx_t *c, const uint8_t &index, zt420_input_t &out) {
    if (index >= ZT420_INPUTS) return zt420_e_bad_request;
    const uint16_t base = uint16_t(100 * index);
    uint16_t regs[5];
    int rc = zt420_read_registers(c, true, uint16_t(base + 100), 5, regs);
    if (rc != 0) return rc;
    std::memset(&out, 0, sizeof out);
    if ((regs[0] & 0xFF) == 0) return 0; // no sensor: nothing stored
    const bool last = index == ZT420_INPUTS - 1;
    uint16_t option = 0;
    if (regs[4] == 3 || regs[4] == 4 || regs[4] == zt420_type_resistance) {
        rc = zt420_read_registers(c, true, uint16_t(base + 110), 1, &option);
        if (rc != 0) return rc;
    }
    uint16_t floats[32] = {};
    const size_t count = zt420_float_registers(regs[4], last);
    if (count != 0) {
        rc = zt420_read_registers(c, true, uint16_t(base + 140), uint16_t(count), floats);
        if (rc != 0) return rc;
    }
    rc = zt420_decode_input(regs, option, floats, count, last, &out);
    if (rc != 0) return rc;
    rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    c->inputs[index] = out;
    c->valid[index] = 1;
    c->readings_valid = true;
    return sys_mutex_unlock(&c->mutex);
}

int zt420_alarm_states(zt420_ctx_t *c, uint8_t (&states)[ZT420_INPUTS][56]) {
    uint8_t *out = &states[0][0];
    uint16_t r[64];
    const int rc = zt420_read_registers(c, true, 3800, 64, r);
    if (rc != 0) return rc;
    static const int bits[7] = {0, 1, 2, 4, 5, 6, 7};
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 7; ++k) out[7 * i + k] = (r[i] >> bits[k]) & 1;
    return 0;
}

constexpr int zt420_flag_bits[6] = {7, 5, 4, 2, 1, 0};

int zt420_get_alarms(zt420_ctx_t *c, zt420_alarms_t &out, dev_driver_request_t *request) {
    uint16_t on = 0;
    int rc = zt420_read_registers(c, false, 3000, 1, &on);
    if (rc != 0) return rc;
    out.on = on & 1;
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        rc = dev_driver_progress(request, i * 100 / 8);
        if (rc != 0) return rc;
        uint16_t r[72];
        rc = zt420_read_registers(c, false, uint16_t(3004 + 72 * i), 72, r);
        if (rc != 0) return rc;
        zt420_alarm_table_t &t = out.inputs[i];
        for (int e = 0; e < 8; ++e) {
            const uint16_t *x = r + 9 * e;
            const uint32_t a = zt420_float_bits(x), b = zt420_float_bits(x + 2);
            std::memcpy(&t.a[e], &a, 4);
            std::memcpy(&t.b[e], &b, 4);
            t.c[e] = int16_t(x[4]), t.d[e] = int16_t(x[5]), t.e[e] = int16_t(x[6]);
            t.f[e] = int16_t(x[7]);
            for (int k = 0; k < 6; ++k) t.flags[k][e] = (x[8] >> zt420_flag_bits[k]) & 1;
        }
    }
    return 0;
}

int zt420_set_alarms(zt420_ctx_t *c, const zt420_alarms_t &in, dev_driver_request_t *request) {
    int rc = zt420_write_word(c, 3000, MODBUS_TYPE_U16, in.on);
    if (rc != 0) return rc;
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        const zt420_alarm_table_t &t = in.inputs[i];
        for (int e = 0; e < 8; ++e) {
            rc = dev_driver_progress(request, (i * 800 + e * 100) / 64);
            if (rc != 0) return rc;
            uint16_t x[9];
            uint32_t a, b;
            std::memcpy(&a, &t.a[e], 4);
            std::memcpy(&b, &t.b[e], 4);
            x[0] = uint16_t(a), x[1] = uint16_t(a >> 16);
            x[2] = uint16_t(b), x[3] = uint16_t(b >> 16);
            x[4] = uint16_t(t.c[e]), x[5] = uint16_t(t.d[e]), x[6] = uint16_t(t.e[e]);
            x[7] = uint16_t(t.f[e]);
            x[8] = 0;
            for (int k = 0; k < 6; ++k)
                if (t.flags[k][e]) x[8] = uint16_t(x[8] | 1u << zt420_flag_bits[k]);
            rc = zt420_write_registers(c, uint16_t(3004 + 72 * i + 9 * e), 9, x);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

int zt420_get_types(zt420_ctx_t *c, zt420_types_t &out) {
    uint16_t r[8];
    const int rc = zt420_read_registers(c, false, 4000, 8, r);
    if (rc != 0) return rc;
    std::memset(&out, 0, sizeof out);
    static const uint8_t kinds[9] = {0, 6, 10, 11, 11, 12, 7, 9, 0};
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        const uint8_t code = uint8_t(r[i]);
        out.kinds[i] = code <= 8 ? kinds[code] : 0;
        out.variant[i] = code == 4;
        out.two_state[i] = code == 8;
    }
    return 0;
}

int zt420_set_types(zt420_ctx_t *c, const zt420_types_t &in) {
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        uint8_t code = 0;
        if (in.two_state[i])
            code = SYS_ERROR_NOT_ENOUGH_MEMORY;
        else
            switch (in.kinds[i]) {
            case 6: code = 1; break;
            case 7:
                code = SYS_ERROR_INVALID_HANDLE;
                break;
            case 9: code = 7; break;
            case 10:
                code = SYS_ERROR_FILE_NOT_FOUND;
                break;
            case 11:
                code = in.variant[i] ? 4 : 3;
                break;
            case 12:
                code = SYS_ERROR_ACCESS_DENIED;
                break;
            default: code = 0; break;
            }
        const int rc = zt420_write_word(c, uint16_t(4000 + i), MODBUS_TYPE_U8, code);
        if (rc != 0) return rc;
    }
    return 0;
}

int zt420_outputs(zt420_ctx_t *c, uint8_t (&out)[4]) {
    uint16_t w[2];
    const int rc = zt420_read_registers(c, false, 6, 2, w);
    if (rc != 0) return rc;
    for (int i = 0; i < 2; ++i) {
        const bool manual = (w[i] >> 8) & 1;
        out[2 * i] = manual ? 1 : 3;
        out[2 * i + 1] = manual && ((w[i] >> 9) & 1) ? uint8_t(w[i]) : 0;
    }
    return 0;
}

int zt420_set_outputs(zt420_ctx_t *c, const uint8_t (&in)[4]) {
    for (int i = 0; i < 2; ++i) {
        const int32_t word = zt420_output_word(in[2 * i], in[2 * i + 1]);
        if (word < 0) continue;
        const int rc = zt420_write_word(c, uint16_t(6 + i), MODBUS_TYPE_U16, uint32_t(word));
        if (rc != 0) return rc;
    }
    return 0;
}

// One log page from Modbus file p: register 96 set first; with probe, the page's first
// register decides whether it holds anything. A failed read starts again from the write, after
// a pause when the module answered with an exception; four attempts in all.
int zt420_read_page(zt420_ctx_t *c, uint16_t p, bool probe, uint8_t *page) {
    int rc = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 && rc == MODBUS_E_EXCEPTION) sys_sleep(1000);
        rc = zt420_write_word(c, 96, MODBUS_TYPE_U16, 1);
        if (rc != 0) return rc;
        if (probe) {
            modbus_file_record_t in{}, out{};
            in.file = p, in.record = 0, in.length = 1;
            rc = zt420_exchange<modbus_read_file_record_request>(c, &in, &out);
            if (rc != 0) continue;
            if (out.bytes[0] != 1 && out.bytes[0] != 2) {
                page[0] = out.bytes[0];
                return 0;
            }
        }
        for (uint16_t reg = 0; rc == 0 && reg < ZT420_LOG_PAGE / 2; reg = uint16_t(reg + MODBUS_FILE_RECORD_MAX)) {
            modbus_file_record_t in{}, out{};
            in.file = p;
            in.record = reg;
            in.length = uint16_t(ZT420_LOG_PAGE / 2 - reg < MODBUS_FILE_RECORD_MAX ? ZT420_LOG_PAGE / 2 - reg
                                                                                   : MODBUS_FILE_RECORD_MAX);
            rc = zt420_exchange<modbus_read_file_record_request>(c, &in, &out);
            if (rc == 0) std::memcpy(page + 2 * reg, out.bytes, 2u * in.length);
        }
        if (rc == 0) return 0;
    }
    return rc;
}

uint8_t *zt420_log_page(zt420_ctx_t *c, uint16_t p) {
    return c->log_image.data() + size_t(p) * ZT420_LOG_PAGE;
}

int zt420_read_log(zt420_ctx_t *c, const zt420_log_request_t &in, zt420_log_t &out,
                   dev_driver_request_t *request) {
    // A first page past the memory names no page.
    if (in.first >= ZT420_LOG_PAGES) return zt420_e_bad_request;
    out.count = 0;
    out.records = nullptr;
    if (c->log_image.empty()) {
        try {
            c->log_image.assign(size_t(ZT420_LOG_PAGES) * ZT420_LOG_PAGE, 0xFF);
        } catch (...) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    bool last_fetched = false;
    int rc = 0;
    if (in.mode == 0) {
        const uint32_t count = in.count == 0 ? ZT420_LOG_PAGES : in.count;
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t page = uint16_t((in.first + i) % ZT420_LOG_PAGES);
            rc = dev_driver_progress(request, int(i * 100 / count));
            if (rc == 0) rc = zt420_read_page(c, page, true, zt420_log_page(c, page));
            if (rc != 0) return rc;
        }
    } else {
        for (uint16_t page = 0; page < ZT420_LOG_PAGES; ++page) {
            if (c->log_image[size_t(page) * ZT420_LOG_PAGE] != 0xFF) continue;
            rc = dev_driver_progress(request, page * 100 / ZT420_LOG_PAGES);
            if (rc == 0) rc = zt420_read_page(c, page, true, zt420_log_page(c, page));
            if (rc != 0) return rc;
            if (page == ZT420_LOG_PAGES - 1) last_fetched = true;
        }
    }
    if (in.mode != 0 && !last_fetched) return 0;
    const auto records = zt420_decode_log(c->log_image.data(), ZT420_LOG_PAGES, uint32_t(sys_time_now()));
    if (records.empty()) return 0;
    auto *array = new (std::nothrow) zt420_log_record_t[records.size()];
    if (array == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    std::copy(records.begin(), records.end(), array);
    out.count = uint32_t(records.size());
    out.records = array;
    return 0;
}

// Every page without the probe (progress page x 90 / 124), then the alarm switch and the eight
// alarm blocks (progress 90 + input), progress 100 and the logging registers.
int zt420_read_image_steps(zt420_ctx_t *c, zt420_image_t *out,
                           const dev_driver_request_t *request) {
    for (uint16_t page = 0; page < ZT420_LOG_PAGES; ++page) {
        int rc = dev_driver_progress(request, page * 90 / ZT420_LOG_PAGES);
        if (rc == 0)
            rc = zt420_read_page(c, page, false, out->image + size_t(page) * ZT420_LOG_PAGE);
        if (rc != 0) return rc;
    }
    int rc = zt420_read_registers(c, false, 3000, 1, &out->alarm_switch);
    for (int i = 0; rc == 0 && i < ZT420_INPUTS; ++i) {
        rc = dev_driver_progress(request, 90 + i);
        if (rc == 0)
            rc = zt420_read_registers(c, false, uint16_t(3004 + ZT420_ALARM_REGISTERS * i),
                                      ZT420_ALARM_REGISTERS, out->alarms[i]);
    }
    if (rc == 0) rc = dev_driver_progress(request, 100);
    if (rc == 0) rc = zt420_read_registers(c, false, 2000, ZT420_LOGGING_REGISTERS, out->logging);
    return rc;
}

int zt420_read_image(zt420_ctx_t *c, zt420_image_t &out, dev_driver_request_t *request) {
    const bool allocated = out.image == nullptr;
    if (allocated) {
        out.image = new (std::nothrow) uint8_t[size_t(ZT420_LOG_PAGES) * ZT420_LOG_PAGE];
        if (out.image == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    const int rc = zt420_read_image_steps(c, &out, request);
    if (rc != 0 && allocated) {
        delete[] out.image;
        out.image = nullptr;
    }
    return rc;
}

uint16_t zt420_kind_of_type(uint16_t type) {
    switch (type) {
    case 1: return 6;
    case 2: return 10;
    case 3: case 4: return 11;
    case 5: return 12;
    case 6: return 7;
    case 7: return 9;
    case 8: return ZT420_KIND_TWO_STATE;
    case zt420_type_resistance: return 21;
    default: return 0;
    }
}

int zt420_get_log_config(zt420_ctx_t *c, zt420_log_config_t &out) {
    uint16_t r[26];
    int rc = zt420_read_registers(c, false, 2000, 26, r);
    if (rc != 0) return rc;
    std::memset(&out, 0, sizeof out);
    out.interval = r[0] > 1440 ? 0 : r[0];
    out.on = r[1] & 1;
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        zt420_log_input_config_t &in = out.inputs[i];
        const uint16_t options = r[2 + 3 * i];
        const uint32_t bits = uint32_t(r[3 + 3 * i]) << 16 | r[4 + 3 * i];
        in.option6 = in.option7 = in.option10 = options & 1;
        for (int n = 0; n < 8; ++n) {
            in.options9[n] = (options >> n) & 1;
            in.modes[n] = uint8_t(((bits >> (16 + n)) & 1) + 2 * ((bits >> (8 + n)) & 1) + 4 * ((bits >> n) & 1));
            in.enabled[n] = (bits >> (24 + n)) & 1;
        }
        uint16_t type = 0;
        rc = zt420_read_registers(c, true, uint16_t(104 + 100 * i), 1, &type);
        if (rc != 0) return rc;
        in.kind = zt420_kind_of_type(type);
    }
    return 0;
}

int zt420_set_log_config(zt420_ctx_t *c, const zt420_log_config_t &in,
                         dev_driver_request_t *request) {
    int rc = dev_driver_progress(request, 0);
    if (rc == 0) rc = zt420_write_word(c, 2000, MODBUS_TYPE_U16, in.interval);
    if (rc == 0) rc = zt420_write_word(c, 2001, MODBUS_TYPE_U16, in.on & 1);
    for (int i = 0; rc == 0 && i < ZT420_INPUTS; ++i) {
        const zt420_log_input_config_t &x = in.inputs[i];
        uint32_t bits = 0;
        uint16_t options = 0;
        for (int n = 0; n < 8; ++n) {
            bits |= uint32_t(x.modes[n] & 1) << (16 + n) | uint32_t((x.modes[n] >> 1) & 1) << (8 + n) |
                    uint32_t((x.modes[n] >> 2) & 1) << n | uint32_t(x.enabled[n] & 1) << (24 + n);
        }
        // The option word carries what the input's kind uses.
        switch (x.kind) {
        case 6: options = x.option6 & 1; break;
        case 7: options = x.option7 & 1; break;
        case 10: options = x.option10 & 1; break;
        case 9:
            for (int n = 0; n < 8; ++n) options = uint16_t(options | (x.options9[n] & 1) << n);
            break;
        default: break;
        }
        rc = zt420_write_word(c, uint16_t(2003 + 3 * i), MODBUS_TYPE_U32, bits);
        if (rc == 0) rc = zt420_write_word(c, uint16_t(2002 + 3 * i), MODBUS_TYPE_U16, options);
        if (rc == 0) rc = dev_driver_progress(request, 10 * (i + 1));
    }
    if (rc == 0) rc = dev_driver_progress(request, 100);
    return rc;
}

int zt420_get_clock(zt420_ctx_t *c, uint32_t &out) {
    uint32_t v = 0;
    const int rc = zt420_read_u32<modbus_read_holding_value_request>(c, 50, &v);
    if (rc == 0) out = v + ZT420_CLOCK_EPOCH;
    return rc;
}

int zt420_set_clock(zt420_ctx_t *c, const uint32_t &time) {
    return zt420_write_word(c, 50, MODBUS_TYPE_U32, time - ZT420_CLOCK_EPOCH);
}

int zt420_log_free(zt420_ctx_t *, zt420_log_t &log) {
    delete[] log.records;
    log.records = nullptr;
    log.count = 0;
    return 0;
}

int zt420_log_value(zt420_ctx_t *c, uint16_t &out) {
    return zt420_read_registers(c, true, 2027, 1, &out);
}

int zt420_log_state(zt420_ctx_t *c, zt420_log_state_t &out) {
    uint16_t interval = 0, running = 0;
    int rc = zt420_read_registers(c, false, 2000, 1, &interval);
    if (rc == 0) rc = zt420_read_registers(c, true, 2026, 1, &running);
    if (rc != 0) return rc;
    out.interval = interval > 1440 ? 0 : interval;
    out.running = running != 0;
    return 0;
}

// The family's sequence makes the module take the command, its fourth value. The keys
// directory must end within its record: a text without its end is refused unsent.
int zt420_command(zt420_ctx_t *c, const char &keys, dev_driver_request_t *request) {
    if ((&keys)[request->size1 - 1] != '\0') return zt420_e_bad_request;
    uint8_t sequence[8];
    const int rc = ztmod_key_read(&keys, FW_KEY_ZT420_COMMAND, sequence, sizeof sequence);
    if (rc != 0) return rc;
    for (int i = 0; i < 4; ++i) {
        const int w = zt420_write_word(c, 98, MODBUS_TYPE_U16,
                                       uint32_t(sequence[2 * i] << 8 | sequence[2 * i + 1]));
        if (w != 0) return w;
    }
    return 0;
}

int zt420_output_off(zt420_ctx_t *c) {
    return zt420_write_word(c, 94, MODBUS_TYPE_U16, 0x0200);
}

int zt420_output_cmd(zt420_ctx_t *c, const uint8_t (&ab)[2]) {
    return zt420_write_word(c, 94, MODBUS_TYPE_U16, uint32_t(ab[0]) * 8 + ab[1]);
}

using zt420_rows = dev_requests<zt420_ctx_t>;
constexpr dev_request_row_t zt420_request_rows[] = {
    zt420_rows::row<zt420_identify_request, zt420_identify>(),
    zt420_rows::row<zt420_input_request, zt420_read_input>(),
    zt420_rows::row<zt420_alarm_states_request, zt420_alarm_states>(),
    zt420_rows::row<zt420_get_alarms_request, zt420_get_alarms>(),
    zt420_rows::row<zt420_set_alarms_request, zt420_set_alarms>(),
    zt420_rows::row<zt420_get_types_request, zt420_get_types>(),
    zt420_rows::row<zt420_set_types_request, zt420_set_types>(),
    zt420_rows::row<zt420_get_clock_request, zt420_get_clock>(),
    zt420_rows::row<zt420_set_clock_request, zt420_set_clock>(),
    zt420_rows::row<zt420_log_request, zt420_read_log>(),
    zt420_rows::row<zt420_log_value_request, zt420_log_value>(),
    zt420_rows::row<zt420_log_state_request, zt420_log_state>(),
    zt420_rows::row<zt420_get_log_config_request, zt420_get_log_config>(),
    zt420_rows::row<zt420_set_log_config_request, zt420_set_log_config>(),
    zt420_rows::row<zt420_command_request, zt420_command>(),
    zt420_rows::row<zt420_output_off_request, zt420_output_off>(),
    zt420_rows::row<zt420_output_cmd_request, zt420_output_cmd>(),
    zt420_rows::row<zt420_image_request, zt420_read_image>(),
    zt420_rows::row<zt420_log_free_request, zt420_log_free>(),
    zt420_rows::row<zt420_get_outputs_request, zt420_outputs>(),
    zt420_rows::row<zt420_set_outputs_request, zt420_set_outputs>(),
};
constexpr dev_request_table_t zt420_requests = dev_request_table("zt420", zt420_request_rows);

int zt420_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&zt420_requests, zt420_of(context), request);
}

// ---- sub-channel -----------------------------------------------------------------------------

bool zt420_reading(ztmod_module_t *m, int32_t index, k480_data_t *out) {
    auto *c = static_cast<zt420_ctx_t *>(m);
    if (!c->valid[index] || c->inputs[index].reading.kind == K480_KIND_NONE) return false;
    *out = c->inputs[index].reading;
    return true;
}


const dev_subdriver_t zt420_channels[] = {
    {.prefix = nullptr,
     VQX_CONTEXT(ztmod_gateway_sub_t),
     .attach = ztmod_gateway_row_attach<ZT420_INPUTS>,
     .read = ztmod_gateway_row_read<zt420_ctx_t, zt420_reading>},
};

} // namespace

size_t zt420_float_registers(uint16_t type, bool last_input) {
    switch (type) {
    case 1: case 5: case 6: return 4;
    case 2: return 6;
    case 3: case 4: case zt420_type_resistance: return 2;
    case 7: return 16;
    case 8: return last_input ? 8 : 4;
    default: return 0;
    }
}

int zt420_decode_input(const uint16_t *regs, uint16_t w, const uint16_t *fl, size_t count,
                       bool last, zt420_input_t *out) {
    std::memset(out, 0, sizeof *out);
    out->state = uint8_t(regs[0]);
    const uint16_t f = regs[1];
    const uint16_t type = regs[4];
    if (count < zt420_float_registers(type, last)) return zt420_e_invalid;
    k480_data_t &d = out->reading;
    switch (type) {
    case 1:
        d.kind = 6;
        d.k6.b = ztmod_bit_clear(f, 1), d.k6.c = ztmod_bit_clear(f, 0);
        d.k6.value1 = uint16_t(ztmod_float_fixed(fl, 0, 1));
        d.k6.value2 = ztmod_float_fixed(fl, 1, 1);
        break;
    case 7: {
        d.kind = 9;
        int64_t sum = 0, n = 0;
        for (int i = 0; i < 8; ++i) {
            if ((f >> i) & 1) {
                d.k9.state[i] = K480_CH_VALID;
                d.k9.value[i] = int16_t(ztmod_float_fixed(fl, size_t(i), 1));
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
    case 2:
    case 5:
    case 6:
        ztmod_float_reading(type, f, fl, &d);
        break;
    case 3:
    case 4:
        d.kind = 11;
        d.k11.a = ztmod_bit_clear(w, 1);
        d.k11.c = type == 3;
        d.k11.d = ztmod_bit_clear(f, 0);
        d.k11.value = int16_t(ztmod_float_fixed(fl, 0, d.k11.a ? 1 : 0));
        break;
    case zt420_type_resistance:
        d.kind = 21;
        d.k21.b = (w >> 3) & 1 ? ztmod_bit_clear(w, 1) : 0;
        d.k21.c = ztmod_bit_clear(f, 0);
        d.k21.value = uint16_t(ztmod_float_fixed(fl, 0, 0));
        break;
    case 8:
        out->two_state = 1;
        out->state1 = ztmod_float_fixed(fl, 0, 1) > 0;
        out->state2 = ztmod_float_fixed(fl, 1, 1) > 0;
        if (last) {
            out->counter = uint32_t(ztmod_float_fixed(fl, 2, 0));
            out->counter_present = 1;
        }
        break;
    default: break;
    }
    d.serial = regs[2];
    return 0;
}

int32_t zt420_output_word(uint8_t mode, uint8_t value) {
    if (mode == 0) return -1;
    if (mode == 1) return value == 0 ? 0x0101 : 0x0300 + value;
    return 0;
}

extern const dev_driver_t dev_zt420_driver = {
    VQX_CONTEXT(zt420_ctx_t),
    .channel_count = 1,
    .channels = zt420_channels,
    .init = zt420_init,
    .fini = zt420_fini,
    .open = zt420_open,
    .close = zt420_close,
    .call = zt420_call,
};
