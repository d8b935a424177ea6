#include "ztmod/zt432.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/comm/serial_port.h"
#include "common/comm/usb.h"
#include "common/log.h"
#include "modbus/modbus.h"
#include "ztmod/firmware.h"
#include "ztmod/ztmod_modbus.h"

#include <vector>

namespace {

sys_debug_category_t g_zt432_debug;
[[maybe_unused]] const int g_zt432_category = sys_debug_trace_register(&g_zt432_debug, "zt432");
#define ZT432_TRACE(...) SYS_LOG_TRACE(g_zt432_debug.number, "zt432", __VA_ARGS__)

constexpr int zt432_e_bad_request = 87;
constexpr int zt432_e_not_supported = 120;
constexpr uint32_t zt432_counted_max = 252; // room for a counted answer
constexpr uint32_t zt432_port_clear_firmware = 0x01080500;
constexpr uint32_t zt432_port_clear_timeout_ms = 5000;

zt432_ctx_t *zt432_of(void *context) { return static_cast<zt432_ctx_t *>(context); }

// A failed exchange: everything learnt from the module is forgotten until it is identified and
// polled again (the gateways then hand out nothing, the ports refuse to open).
void zt432_forget(zt432_ctx_t *c) {
    const int rc = sys_mutex_lock(&c->mutex);
    c->identified = false;
    c->ident_kept = false;
    c->status_valid = false;
    c->inputs_configured = false;
    c->readings_valid = false;
    if (rc == 0) sys_mutex_unlock(&c->mutex);
}

// One Modbus request under the channel's lock.
template <class K, class... A> int zt432_exchange(zt432_ctx_t *c, A... records) {
    int rc = comm_device_lock(c->channel);
    if (rc != 0) return rc;
    rc = dev_request_run<K>(modbus_driver, c->modbus, records...);
    if (rc != 0) zt432_forget(c);
    comm_device_unlock(c->channel);
    return rc;
}

// One of the maker's user functions. shape: MODBUS_ANS_COUNT8 (a count byte, then that many
// bytes, taken into 252 bytes of room) or the exact number of answer bytes. answer has room for
// MODBUS_DATA_MAX bytes; *got receives the answer's length.
int zt432_user_function(zt432_ctx_t *c, uint8_t function, const uint8_t *data, uint32_t length,
                        uint8_t *answer, uint32_t shape, uint32_t *got, uint32_t timeout_ms = 0) {
    char shown[ZTMOD_PATH_MAX];
    ZT432_TRACE("query, path: %s", comm_path_for_log(c->path, shown, sizeof shown));
    uint32_t n = shape;
    modbus_raw_t raw{function, data, length, answer, &n, MODBUS_EXPECT_ANY, 0, timeout_ms};
    int rc = zt432_exchange<modbus_transact_request>(c, &raw);
    if (rc != 0) return rc;
    // Over UDP an answer of any length is taken: only one that fits its layout is used.
    if ((shape == MODBUS_ANS_COUNT8 && n > zt432_counted_max) || (shape < 0x8000 && n != shape)) {
        zt432_forget(c);
        return ZT432_E_INVALID;
    }
    if (got != nullptr) *got = n;
    return 0;
}

// "usb:" + serial number (or the module's own serial text) names the module's USB adapter;
// the other forms are the UDP modules' ones.
int zt432_open_hook(comm_device_t *channel, const char *path, void *) {
    if (strncmp(path, "usb:", 4) != 0) return ztmod_udp_open_hook(channel, path, nullptr);
    const char *rest = path + 4;
    char serial[64];
    bool number = *rest != '\0' && strlen(rest) <= 9;
    for (const char *p = rest; number && *p != '\0'; ++p) number = *p >= '0' && *p <= '9';
    if (number)
        snprintf(serial, sizeof serial, "%s%05lu", "ZT-432-", strtoul(rest, nullptr, 10));
    else
        snprintf(serial, sizeof serial, "%s", rest);
    char text[ZTMOD_PATH_MAX + 64];
    snprintf(text, sizeof text, "%sftd2xx/%s/%s:115200/8/N/1/N", "usb:", "TOVRAN ZT-432", serial);
    return comm_device_open(channel, text, 0);
}

int zt432_init(void *context) {
    zt432_ctx_t *c = zt432_of(context);
    return ztmod_modbus_init(c, &c->modbus);
}

int zt432_fini(void *context) {
    zt432_ctx_t *c = zt432_of(context);
    ztmod_modbus_fini(c, &c->modbus);
    return 0;
}

int zt432_open(void *context, const dev_driver_open_t *open) {
    zt432_ctx_t *c = zt432_of(context);
    if (open == nullptr) return zt432_e_bad_request;
    ztmod_open_form_t form;
    form.inet_hook = zt432_open_hook;
    form.usb_hook = zt432_open_hook;
    form.serial_defaults = true;
    const int rc = ztmod_modbus_open(c->modbus, open, c->path, sizeof c->path, &c->channel, form);
    zt432_forget(c);
    return rc;
}

int zt432_close(void *) { return 0; }

zt432_layout_t zt432_layout_of(const zt432_ctx_t *c) {
    return {c->format, c->identified.load(), c->firmware.load()};
}

int zt432_identify(zt432_ctx_t *c, zt432_ident_t *out) {
    modbus_device_id_t id{};
    int rc = zt432_exchange<modbus_read_device_id_request>(c, &id);
    if (rc != 0) return rc;
    if (strcmp(id.vendor, "TOVRAN") != 0 || strcmp(id.product, "ZT-432") != 0)
        return ZT432_E_OTHER_MODEL;
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = zt432_user_function(c, 65, nullptr, 0, a, 21, &n);
    if (rc != 0) return rc;
    zt432_ident_t ident;
    rc = zt432_decode_ident(a, n, &ident);
    if (rc != 0) return rc;
    c->format = ident.format;
    c->firmware = uint32_t(ident.firmware[0]) << 24 | uint32_t(ident.firmware[1]) << 16 |
                  uint32_t(ident.firmware[2]) << 8 | ident.firmware[3];
    c->ident = ident;
    c->ident_kept = true;
    c->identified = true;
    if (out != nullptr) *out = ident;
    return 0;
}

int zt432_read_status(zt432_ctx_t *c, zt432_status_t *out) {
    int rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    c->inputs_configured = false;
    rc = sys_mutex_unlock(&c->mutex);
    if (rc != 0) return rc;
    if (c->format == 0 || c->format > ZT432_FORMAT_LAST) return ZT432_E_INVALID;
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = zt432_user_function(c, 100, nullptr, 0, a, MODBUS_ANS_COUNT8, &n);
    if (rc != 0) return rc;
    const zt432_layout_t layout = zt432_layout_of(c);
    zt432_status_t status;
    zt432_input_t inputs[ZT432_INPUTS];
    bool present = false;
    rc = zt432_decode_status(a, n, &layout, &status, inputs, &present);
    if (rc != 0) return rc;
    c->status = status;
    c->status_valid = true;
    if (out != nullptr) *out = status;
    if (present) {
        rc = sys_mutex_lock(&c->mutex);
        if (rc != 0) return rc;
        std::memcpy(c->inputs, inputs, sizeof inputs);
        c->inputs_configured = true;
        c->readings_valid = true;
        rc = sys_mutex_unlock(&c->mutex);
    }
    return rc;
}

int zt432_read_inputs(zt432_ctx_t *c, zt432_input_t (*out)[ZT432_INPUTS]) {
    int rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    const bool configured = c->inputs_configured;
    rc = sys_mutex_unlock(&c->mutex);
    if (rc != 0) return rc;
    if (!configured) {
        uint8_t a[MODBUS_DATA_MAX];
        uint32_t n = 0;
        rc = zt432_user_function(c, 101, nullptr, 0, a, MODBUS_ANS_COUNT8, &n);
        if (rc != 0) return rc;
        const zt432_layout_t layout = zt432_layout_of(c);
        zt432_input_t inputs[ZT432_INPUTS];
        size_t at = 2;
        rc = zt432_decode_inputs(a, n, &at, &layout, inputs);
        if (rc != 0) return rc;
        rc = sys_mutex_lock(&c->mutex);
        if (rc != 0) return rc;
        std::memcpy(c->inputs, inputs, sizeof inputs);
        c->readings_valid = true;
        rc = sys_mutex_unlock(&c->mutex);
        if (rc != 0) return rc;
    }
    if (out == nullptr) return 0;
    rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    std::memcpy(out, c->inputs, sizeof c->inputs);
    return sys_mutex_unlock(&c->mutex);
}

int zt432_read_log(zt432_ctx_t *c, const uint32_t &number, zt432_log_record_t &out) {
    const uint8_t req[4] = {uint8_t(number >> 24), uint8_t(number >> 16), uint8_t(number >> 8),
                            uint8_t(number)};
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    int rc = zt432_user_function(c, 102, req, 4, a, MODBUS_ANS_COUNT8, &n);
    if (rc != 0) return rc;
    const zt432_layout_t layout = zt432_layout_of(c);
    return zt432_decode_log(a, n, &layout, &out);
}

int zt432_write_settings(zt432_ctx_t *c, const zt432_settings_t &s, uint8_t *out) {
    uint8_t image[204];
    const size_t length = zt432_encode_settings(&s, c->format, image);
    if (length == 0) return zt432_e_bad_request;
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    int rc = zt432_user_function(c, 104, image, uint32_t(length), a, 1, &n);
    if (rc != 0) return rc;
    if (out != nullptr) *out = a[0] != 0 ? 1 : 0;
    return 0;
}

int zt432_set_clock(zt432_ctx_t *c, const uint32_t &value) {
    const uint8_t req[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                            uint8_t(value)};
    uint8_t a[MODBUS_DATA_MAX];
    return zt432_user_function(c, 105, req, 4, a, 4, nullptr);
}

// K: the input or holding registers read.
template <class K>
int zt432_read_block(zt432_ctx_t *c, uint16_t start, uint16_t count, uint16_t *values) {
    modbus_range_t range{start, count};
    modbus_block_t block{};
    int rc = zt432_exchange<K>(c, &range, &block);
    if (rc != 0) return rc;
    std::memcpy(values, block.values, count * sizeof(uint16_t));
    return 0;
}

int zt432_write_block(zt432_ctx_t *c, uint16_t start, uint16_t count, const uint16_t *values) {
    modbus_block_t block{};
    block.start = start;
    block.count = count;
    std::memcpy(block.values, values, count * sizeof(uint16_t));
    return zt432_exchange<modbus_write_registers_request>(c, &block);
}

int zt432_get_adc(zt432_ctx_t *c, uint16_t (&out)[ZT432_INPUTS]) {
    int rc = zt432_read_block<modbus_read_input_registers_request>(c, 11, ZT432_INPUTS, out);
    if (rc != 0) return rc;
    for (unsigned i = 0; i < ZT432_INPUTS; ++i)
        ZT432_TRACE("dev_zt432_get_adc(): input <%u> ADC <%u>", i + 1, unsigned(out[i]));
    return 0;
}

int zt432_get_cal(zt432_ctx_t *c, zt432_calibration_t (&out)[ZT432_INPUTS]) {
    uint16_t w[32];
    int rc = zt432_read_block<modbus_read_holding_registers_request>(c, 2024, 32, w);
    if (rc != 0) return rc;
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        out[i] = {int16_t(w[i]), int16_t(w[8 + i]), int16_t(w[16 + i]), int16_t(w[24 + i])};
        ZT432_TRACE("dev_zt432_get_cal(): input <%u> offset <%d> cal_u <%d> cal_i <%d> cal_t <%d>",
                    i, out[i].offset, out[i].cal_u, out[i].cal_i, out[i].cal_t);
    }
    return 0;
}

int zt432_set_cal(zt432_ctx_t *c, const zt432_calibration_t (&in)[ZT432_INPUTS]) {
    uint8_t req[64];
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        const int16_t v[4] = {in[i].offset, in[i].cal_u, in[i].cal_i, in[i].cal_t};
        for (unsigned k = 0; k < 4; ++k) {
            req[16 * k + 2 * i] = uint8_t(uint16_t(v[k]) >> 8);
            req[16 * k + 2 * i + 1] = uint8_t(v[k]);
        }
        ZT432_TRACE("dev_zt432_set_cal(): input <%u> offset <%d> cal_u <%d> cal_i <%d> cal_t <%d>",
                    i, in[i].offset, in[i].cal_u, in[i].cal_i, in[i].cal_t);
    }
    uint8_t a[MODBUS_DATA_MAX];
    return zt432_user_function(c, 106, req, sizeof req, a, 0, nullptr);
}

int zt432_relays(zt432_ctx_t *c, const uint8_t (&states)[ZT432_RELAYS]) {
    modbus_value_t v{};
    v.reg = 1001;
    v.order = MODBUS_ORDER_HIGH_LOW;
    v.type = MODBUS_TYPE_U8;
    v.value.u8 = uint8_t(zt432_relay_value(states));
    return zt432_exchange<modbus_write_value_request>(c, &v);
}

int zt432_get_scaling(zt432_ctx_t *c, zt432_scaling_t (&records)[ZT432_INPUTS]) {
    if (c->format < 4) return zt432_e_not_supported;
    uint16_t w[16];
    const int rc = zt432_read_block<modbus_read_holding_registers_request>(c, 2008, 16, w);
    if (rc == 0) zt432_scaling_from_words(w, c->format, records);
    return rc;
}

int zt432_set_scaling(zt432_ctx_t *c, const zt432_scaling_t (&records)[ZT432_INPUTS]) {
    if (c->format < 4) return zt432_e_not_supported;
    uint16_t w[16];
    zt432_scaling_to_words(records, c->format, w);
    return zt432_write_block(c, 2008, 16, w);
}

int zt432_get_rules(zt432_ctx_t *c, zt432_alarm_rule_t (&rules)[ZT432_ALARM_RULES]) {
    uint16_t w[64];
    const int rc = zt432_read_block<modbus_read_holding_registers_request>(c, 3000, 64, w);
    if (rc == 0)
        for (int r = 0; r < ZT432_ALARM_RULES; ++r) zt432_rule_from_words(w + 4 * r, &rules[r]);
    return rc;
}

int zt432_set_rules(zt432_ctx_t *c, const zt432_alarm_rule_t (&rules)[ZT432_ALARM_RULES]) {
    uint16_t w[64];
    for (int r = 0; r < ZT432_ALARM_RULES; ++r)
        zt432_rule_to_words(&rules[r], w + 4 * r);
    return zt432_write_block(c, 3000, 64, w);
}

int zt432_names(zt432_ctx_t *c, uint16_t start, char (&names)[ZT432_INPUTS][9]) {
    uint16_t w[32];
    const int rc = zt432_read_block<modbus_read_holding_registers_request>(c, start, 32, w);
    if (rc != 0) return rc;
    for (int i = 0; i < ZT432_INPUTS; ++i) {
        for (int k = 0; k < 4; ++k) {
            names[i][2 * k] = char(w[4 * i + k] >> 8);
            names[i][2 * k + 1] = char(w[4 * i + k]);
        }
        names[i][8] = '\0';
    }
    return 0;
}

// One page of the firmware (function 66): its address, 0x00 0x80 and the 128 bytes, or the
// address alone for a page that stays blank; the closing write carries the family's sequence.
int zt432_page(void *user, uint16_t address, const uint8_t *data, uint32_t length) {
    auto *c = static_cast<zt432_ctx_t *>(user);
    uint8_t req[4 + ZT43X_PAGE];
    req[0] = uint8_t(address >> 8), req[1] = uint8_t(address);
    req[2] = 0x00, req[3] = address == 0xF000 ? 0x00 : 0x80;
    if (data != nullptr) std::memcpy(req + 4, data, length);
    uint8_t a[MODBUS_DATA_MAX];
    return zt432_user_function(c, 66, req, data != nullptr ? 4 + length : 4, a, 0, nullptr);
}

int zt432_firmware(zt432_ctx_t *c, const ztmod_firmware_t &fw, dev_driver_request_t *request) {
    return zt43x_upload(&fw, 432, false, zt432_page, c, request);
}

int zt432_function_103(zt432_ctx_t *c) {
    uint8_t a[MODBUS_DATA_MAX];
    return zt432_user_function(c, 103, nullptr, 0, a, 0, nullptr);
}

int zt432_cal_convert(zt432_ctx_t *, const zt432_calibration_t &cal, int16_t (&out)[4]) {
    zt432_calibration_convert(&cal, out);
    return 0;
}

template <uint16_t Start> int zt432_names_at(zt432_ctx_t *c, char (&names)[ZT432_INPUTS][9]) {
    return zt432_names(c, Start, names);
}

using zt432_rows = dev_requests<zt432_ctx_t>;
constexpr dev_request_row_t zt432_request_rows[] = {
    zt432_rows::row<zt432_identify_request, zt432_identify>(),
    zt432_rows::row<zt432_firmware_request, zt432_firmware>(),
    zt432_rows::row<zt432_status_request, zt432_read_status>(),
    zt432_rows::row<zt432_inputs_request, zt432_read_inputs>(),
    zt432_rows::row<zt432_log_request, zt432_read_log>(),
    zt432_rows::row<zt432_function_103_request, zt432_function_103>(),
    zt432_rows::row<zt432_settings_request, zt432_write_settings>(),
    zt432_rows::row<zt432_clock_request, zt432_set_clock>(),
    zt432_rows::row<zt432_adc_request, zt432_get_adc>(),
    zt432_rows::row<zt432_get_cal_request, zt432_get_cal>(),
    zt432_rows::row<zt432_set_cal_request, zt432_set_cal>(),
    zt432_rows::row<zt432_cal_convert_request, zt432_cal_convert>(),
    zt432_rows::row<zt432_relays_request, zt432_relays>(),
    zt432_rows::row<zt432_get_scaling_request, zt432_get_scaling>(),
    zt432_rows::row<zt432_set_scaling_request, zt432_set_scaling>(),
    zt432_rows::row<zt432_get_rules_request, zt432_get_rules>(),
    zt432_rows::row<zt432_set_rules_request, zt432_set_rules>(),
    zt432_rows::row<zt432_names1_request, zt432_names_at<4000>>(),
    zt432_rows::row<zt432_names2_request, zt432_names_at<4032>>(),
};
constexpr dev_request_table_t zt432_requests = dev_request_table("zt432", zt432_request_rows);

int zt432_call(void *context, dev_driver_request_t *request) {
    return ztmod_request_call(&zt432_requests, zt432_of(context), request);
}

bool zt432_usb_match(const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    if (d == nullptr) return false;
    return (d->manufacturer[0] == '\0' || strcmp(d->manufacturer, "TOVRAN") == 0) &&
           (d->product[0] == '\0' || strcmp(d->product, "TOVRAN ZT-432") == 0) &&
           strncmp(d->serial_number, "ZT-432-", 7) == 0;
}

// ---- sub-channels ----------------------------------------------------------------------------

bool zt432_reading(ztmod_module_t *m, int32_t index, k480_data_t *out) {
    const zt432_input_t &in = static_cast<zt432_ctx_t *>(m)->inputs[index];
    if (in.kind != ZT432_KIND_K480 || in.k480.kind == K480_KIND_NONE) return false;
    *out = in.k480;
    return true;
}


ztmod_port_sub_t *zt432_port(void *sub) { return static_cast<ztmod_port_sub_t *>(sub); }

int zt432_port_attach(void *module, void *sub, const char *text) {
    return ztmod_port_attach(zt432_of(module), zt432_port(sub), text, "udp/");
}
int zt432_port_detach(void *module, void *sub) {
    return ztmod_port_detach(zt432_of(module), zt432_port(sub));
}
int zt432_port_open(void *module, void *sub, const char *) {
    return ztmod_port_open(zt432_of(module), zt432_port(sub));
}

int zt432_port_control(void *module, void *sub, uint32_t code, uint32_t length, void *data) {
    zt432_ctx_t *c = zt432_of(module);
    ztmod_port_sub_t *s = zt432_port(sub);
    if (code == COMM_CTL_SERIAL_DEFAULTS) return ztmod_port_settings(s, length, data);
    if (code != ZTMOD_CTL_CLEAR_PORT) return 0;
    if (s->index < 0 || s->index > 1) return zt432_e_bad_request;
    // Firmware before 1.8.5.0 has no function to clear a port's buffers.
    if (!c->identified.load() || c->firmware.load() < zt432_port_clear_firmware) return 0;
    uint8_t a[MODBUS_DATA_MAX];
    return zt432_user_function(c, uint8_t(107 + s->index), nullptr, 0, a, 0, nullptr,
                               zt432_port_clear_timeout_ms);
}

const dev_subdriver_t zt432_channels[] = {
    {.prefix = "K480-",
     VQX_CONTEXT(ztmod_gateway_sub_t),
     .attach = ztmod_gateway_row_attach<ZT432_INPUTS>,
     .read = ztmod_gateway_row_read<zt432_ctx_t, zt432_reading>},
    {.prefix = "PORT",
     VQX_CONTEXT(ztmod_port_sub_t),
     .attach = zt432_port_attach,
     .detach = zt432_port_detach,
     .open = zt432_port_open,
     .close = ztmod_port_row_close,
     .read = ztmod_port_row_read,
     .write = ztmod_port_row_write,
     .flush = ztmod_port_row_flush,
     .control = zt432_port_control,
     .abort = ztmod_port_row_abort},
};

} // namespace

zt432_layout_t zt432_layout(const zt432_ctx_t *ctx) { return zt432_layout_of(ctx); }

extern const dev_driver_t dev_zt432_driver = {
    VQX_CONTEXT(zt432_ctx_t),
    .channel_count = 2,
    .channels = zt432_channels,
    .init = zt432_init,
    .fini = zt432_fini,
    .open = zt432_open,
    .close = zt432_close,
    .call = zt432_call,
    .usb_match = zt432_usb_match,
};
