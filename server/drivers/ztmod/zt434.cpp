#include "ztmod/zt434.h"

#include <cstdio>
#include <cstring>

#include "common/comm/serial_port.h"
#include "common/log.h"
#include "modbus/modbus.h"
#include "ztmod/firmware.h"
#include "ztmod/ztmod_modbus.h"

#include <vector>

namespace {

sys_debug_category_t g_zt434_debug;
[[maybe_unused]] const int g_zt434_category = sys_debug_trace_register(&g_zt434_debug, "zt434");
#define ZT434_TRACE(...) SYS_LOG_TRACE(g_zt434_debug.number, "zt434", __VA_ARGS__)

constexpr int zt434_e_bad_request = 87;
constexpr int zt434_e_other_model = 0x20000007;

zt434_ctx_t *zt434_of(void *context) { return static_cast<zt434_ctx_t *>(context); }

void zt434_forget(zt434_ctx_t *c) {
    const int rc = sys_mutex_lock(&c->mutex);
    c->identified = false;
    c->readings_valid = false;
    if (rc == 0) sys_mutex_unlock(&c->mutex);
}

// One Modbus request. The module's own requests come one at a time through the device's
// access queue, and nothing else uses its channel: no channel lock.
template <class K, class... A> int zt434_exchange(zt434_ctx_t *c, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, c->modbus, records...);
    if (rc != 0) zt434_forget(c);
    return rc;
}

// A user function whose answer has exactly `length` bytes (no count byte).
int zt434_user_function(zt434_ctx_t *c, uint8_t function, const uint8_t *data, uint32_t size,
                        uint8_t *answer, uint32_t length) {
    uint32_t n = length;
    modbus_raw_t raw{function, data, size, answer, &n, length, 0, 0};
    return zt434_exchange<modbus_transact_request>(c, &raw);
}

int zt434_init(void *context) {
    zt434_ctx_t *c = zt434_of(context);
    return ztmod_modbus_init(c, &c->modbus);
}

int zt434_fini(void *context) {
    zt434_ctx_t *c = zt434_of(context);
    ztmod_modbus_fini(c, &c->modbus);
    return 0;
}

int zt434_open(void *context, const dev_driver_open_t *open) {
    zt434_ctx_t *c = zt434_of(context);
    if (open == nullptr) return zt434_e_bad_request;
    ztmod_open_form_t form;
    form.inet_hook = ztmod_udp_open_hook;
    form.serial_defaults = true;
    const int rc = ztmod_modbus_open(c->modbus, open, c->path, sizeof c->path, &c->channel, form);
    zt434_forget(c);
    return rc;
}

int zt434_close(void *) { return 0; }

int zt434_identify(zt434_ctx_t *c, zt432_ident_t *out) {
    modbus_device_id_t id{};
    int rc = zt434_exchange<modbus_read_device_id_request>(c, &id);
    if (rc != 0) return rc;
    if (strcmp(id.vendor, "TOVRAN") != 0 || strcmp(id.product, "ZT-434") != 0)
        return zt434_e_other_model;
    uint8_t a[MODBUS_DATA_MAX];
    rc = zt434_user_function(c, 65, nullptr, 0, a, 21);
    if (rc != 0) return rc;
    zt432_ident_t ident;
    rc = zt432_decode_ident(a, 21, &ident);
    if (rc != 0) return rc;
    ident.state = ident.format == 0 ? 1 : ident.format > 2 ? 2 : 0;
    c->format = ident.format;
    c->firmware = uint32_t(ident.firmware[0]) << 24 | uint32_t(ident.firmware[1]) << 16 |
                  uint32_t(ident.firmware[2]) << 8 | ident.firmware[3];
    c->identified = true;
    if (out != nullptr) *out = ident;
    return 0;
}

int zt434_read_status(zt434_ctx_t *c, zt434_status_t *out) {
    int rc = 0;
    if (!c->identified.load()) {
        rc = zt434_identify(c, nullptr);
        if (rc != 0) return rc;
    }
    const size_t length = zt434_status_bytes(c->format);
    if (length == 0) return ZT434_E_FORMAT;
    uint8_t a[MODBUS_DATA_MAX];
    rc = zt434_user_function(c, 100, nullptr, 0, a, uint32_t(length));
    if (rc != 0) return rc;
    zt434_status_t status;
    rc = zt434_decode_status(a, length, c->format, &status);
    if (rc != 0) return rc;
    if (out != nullptr) *out = status;
    rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    c->k480 = status.k480;
    c->readings_valid = true;
    return sys_mutex_unlock(&c->mutex);
}

int zt434_write_settings(zt434_ctx_t *c, const zt434_settings_t &s, uint8_t *out) {
    uint8_t image[62];
    const size_t length = zt434_encode_settings(&s, c->format, image);
    if (length == 0) return ZT434_E_FORMAT;
    uint8_t a[MODBUS_DATA_MAX];
    const int rc = zt434_user_function(c, 101, image, uint32_t(length), a, 1);
    if (rc == 0 && out != nullptr) *out = a[0] != 0 ? 1 : 0;
    return rc;
}

// K: the input or holding registers read.
template <class K>
int zt434_read_block(zt434_ctx_t *c, uint16_t start, uint16_t count, uint16_t *values) {
    modbus_range_t range{start, count};
    modbus_block_t block{};
    const int rc = zt434_exchange<K>(c, &range, &block);
    if (rc == 0) std::memcpy(values, block.values, count * sizeof(uint16_t));
    return rc;
}

int zt434_get_adc(zt434_ctx_t *c, uint16_t (&out)[ZT434_INPUTS]) {
    const int rc = zt434_read_block<modbus_read_input_registers_request>(c, 13, ZT434_INPUTS, out);
    if (rc != 0) return rc;
    for (unsigned i = 0; i < ZT434_INPUTS; ++i)
        ZT434_TRACE("dev_zt434_get_adc(): input <%u> ADC <%u>", i + 1, unsigned(out[i]));
    return 0;
}

int zt434_get_cal(zt434_ctx_t *c, zt434_calibration_t (&out)[ZT434_INPUTS]) {
    uint16_t w[8];
    const int rc = zt434_read_block<modbus_read_holding_registers_request>(c, 0, 8, w);
    if (rc != 0) return rc;
    for (unsigned i = 0; i < ZT434_INPUTS; ++i) {
        out[i] = {int16_t(w[i]), int16_t(w[4 + i])};
        ZT434_TRACE("dev_zt434_get_cal(): input <%u> offset <%d> coeff <%d>", i, out[i].offset,
                    out[i].coeff);
    }
    return 0;
}

int zt434_set_cal(zt434_ctx_t *c, const zt434_calibration_t (&in)[ZT434_INPUTS]) {
    uint8_t req[16];
    for (unsigned i = 0; i < ZT434_INPUTS; ++i) {
        req[2 * i] = uint8_t(uint16_t(in[i].offset) >> 8);
        req[2 * i + 1] = uint8_t(in[i].offset);
        req[8 + 2 * i] = uint8_t(uint16_t(in[i].coeff) >> 8);
        req[8 + 2 * i + 1] = uint8_t(in[i].coeff);
        ZT434_TRACE("dev_zt434_set_cal(): input <%u> offset <%d> coeff <%d>", i, in[i].offset,
                    in[i].coeff);
    }
    uint8_t a[MODBUS_DATA_MAX];
    return zt434_user_function(c, 102, req, sizeof req, a, 0);
}

int zt434_page(void *user, uint16_t address, const uint8_t *data, uint32_t length) {
    auto *c = static_cast<zt434_ctx_t *>(user);
    uint8_t req[4 + ZT43X_PAGE];
    req[0] = uint8_t(address >> 8), req[1] = uint8_t(address);
    req[2] = 0x00, req[3] = address == 0xF000 ? 0x00 : 0x80;
    if (data != nullptr) std::memcpy(req + 4, data, length);
    uint8_t a[MODBUS_DATA_MAX];
    return zt434_user_function(c, 66, req, data != nullptr ? 4 + length : 4, a, 0);
}

int zt434_firmware(zt434_ctx_t *c, const ztmod_firmware_t &fw, dev_driver_request_t *request) {
    return zt43x_upload(&fw, 434, true, zt434_page, c, request);
}

int zt434_convert(zt434_ctx_t *, const uint16_t (&in)[2], int16_t (&out)[2]) {
    out[0] = int16_t(-int16_t(in[0]));
    out[1] = in[1] == 0xFFFF ? 0 : zt432_temperature_factor(in[1]);
    return 0;
}

using zt434_rows = dev_requests<zt434_ctx_t>;
constexpr dev_request_row_t zt434_request_rows[] = {
    zt434_rows::row<zt434_identify_request, zt434_identify>(),
    zt434_rows::row<zt434_firmware_request, zt434_firmware>(),
    zt434_rows::row<zt434_status_request, zt434_read_status>(),
    zt434_rows::row<zt434_settings_request, zt434_write_settings>(),
    zt434_rows::row<zt434_adc_request, zt434_get_adc>(),
    zt434_rows::row<zt434_get_cal_request, zt434_get_cal>(),
    zt434_rows::row<zt434_set_cal_request, zt434_set_cal>(),
    zt434_rows::row<zt434_convert_request, zt434_convert>(),
};
constexpr dev_request_table_t zt434_requests = dev_request_table("zt434", zt434_request_rows);

int zt434_call(void *context, dev_driver_request_t *request) {
    return ztmod_request_call(&zt434_requests, zt434_of(context), request);
}

// ---- sub-channels ----------------------------------------------------------------------------

bool zt434_reading(ztmod_module_t *m, int32_t, k480_data_t *out) {
    *out = static_cast<zt434_ctx_t *>(m)->k480;
    return out->kind != K480_KIND_NONE;
}


ztmod_port_sub_t *zt434_port(void *sub) { return static_cast<ztmod_port_sub_t *>(sub); }

int zt434_port_attach(void *module, void *sub, const char *text) {
    return ztmod_port_attach(zt434_of(module), zt434_port(sub), text, "tcp/");
}
int zt434_port_detach(void *module, void *sub) {
    return ztmod_port_detach(zt434_of(module), zt434_port(sub));
}
int zt434_port_open(void *module, void *sub, const char *) {
    ztmod_port_sub_t *s = zt434_port(sub);
    const int rc = ztmod_port_open(zt434_of(module), s);
    if (rc != 0) return rc;
    return ztmod_port_send_settings(&s->channel, s);
}
int zt434_port_control(void *, void *sub, uint32_t code, uint32_t length, void *data) {
    if (code == COMM_CTL_SERIAL_DEFAULTS) return ztmod_port_settings(zt434_port(sub), length, data);
    return 0;
}

const dev_subdriver_t zt434_channels[] = {
    {.prefix = "K480",
     VQX_CONTEXT(ztmod_gateway_sub_t),
     .attach = ztmod_gateway_row_attach<0>,
     .read = ztmod_gateway_row_read<zt434_ctx_t, zt434_reading>},
    {.prefix = "COM",
     VQX_CONTEXT(ztmod_port_sub_t),
     .attach = zt434_port_attach,
     .detach = zt434_port_detach,
     .open = zt434_port_open,
     .close = ztmod_port_row_close,
     .read = ztmod_port_row_read,
     .write = ztmod_port_row_write,
     .control = zt434_port_control,
     .abort = ztmod_port_row_abort},
};

} // namespace

extern const dev_driver_t dev_zt434_driver = {
    VQX_CONTEXT(zt434_ctx_t),
    .channel_count = 2,
    .channels = zt434_channels,
    .init = zt434_init,
    .fini = zt434_fini,
    .open = zt434_open,
    .close = zt434_close,
    .call = zt434_call,
};
