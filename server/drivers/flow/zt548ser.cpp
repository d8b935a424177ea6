// The ZT548SER air-flow probe driver (see zt548ser.h).
#include "flow/zt548ser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb_transport.h"
#include "common/comm/usb.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_zt548ser_debug;
int g_zt548ser_category = sys_debug_trace_register(&g_zt548ser_debug, "zt548ser");

const flow_variant_t k_zt548ser_variant = {
    .trace_name = "zt548ser",
    .trace = &g_zt548ser_category,
    .spacing_ms = 15,
    .repeat_pause_ms = 0,
    .write_timeout_ms = 1000,
    .read_timeout_ms = 8000,
    .clear_answer = false,
    .trace_steps = true,
};

constexpr char k_usb_maker[] = "TOVRAN";
constexpr char k_usb_product[] = "TOVRAN ZT-312";
constexpr char k_usb_serial_prefix[] = "ZT-312-";

// Windows of the value cache (ms): a reading younger than the fresh window is served without a
// query; younger than the stale window too when the caller allows stale values.
constexpr uint64_t k_z548_value_fresh_ms = 3000;
constexpr uint64_t k_z548_value_stale_ms = 10000;
constexpr uint64_t k_z548_ident_fresh_ms = 10000;
// Protocol versions from this one on have the 12-point calibration table; above the last one
// the poll reads nothing more.
constexpr uint16_t k_z548_protocol_twelve = 20;
constexpr uint16_t k_z548_protocol_last = 20;

struct z548_cached_t {
    bool known = false;
    uint64_t at = 0;
};

struct zt548ser_ctx_t {
    flow_link_t link;
    uint8_t mode = 1;
    uint32_t counter = 1;
    uint8_t version[4] = {};
    z548_cached_t version_c;
    flow_cal_factor_t factor{};
    bool factor_known = false;
    flow_cal_table_t table{};
    bool table_known = false;
    uint16_t probe = 0;
    bool probe_known = false;
    uint8_t cal_year = 0, cal_month = 0;
    uint16_t voltage = 0, air_flow = 0;
    z548_cached_t voltage_c, air_flow_c;
    int16_t temperature1 = 0, temperature2 = 0;
    z548_cached_t temp_c;
    uint16_t protocol = 0;
    z548_cached_t protocol_c;
};

void z548_reset_cache(void *owner) {
    auto *c = static_cast<zt548ser_ctx_t *>(owner);
    c->version_c.known = false;
    c->factor_known = false;
    c->table_known = false;
    c->voltage_c.known = false;
    c->air_flow_c.known = false;
    c->temp_c.known = false;
    c->protocol_c.known = false;
}

bool z548_usable(const z548_cached_t &c, uint64_t fresh_ms, uint64_t stale_ms, bool stale) {
    if (!c.known) return false;
    const uint64_t age = sys_tick_ms() - c.at;
    return age < fresh_ms || (stale && stale_ms != 0 && age < stale_ms);
}

void z548_stamp(z548_cached_t *c) {
    c->known = true;
    c->at = sys_tick_ms();
}

int z548_get_u16(zt548ser_ctx_t *c, const char *letters, const char *name, z548_cached_t *cache,
            uint16_t *value, bool stale, uint16_t *out) {
    if (!z548_usable(*cache, k_z548_value_fresh_ms, k_z548_value_stale_ms, stale)) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_FR, name, "%s:SS\r\n", letters);
        if (r != 0) return r;
        *value = uint16_t(flow_hex(answer, 3, 4));
        z548_stamp(cache);
    }
    *out = *value;
    return 0;
}

int z548_get_temp(zt548ser_ctx_t *c, bool stale, int16_t *t1, int16_t *t2) {
    if (!z548_usable(c->temp_c, k_z548_value_fresh_ms, k_z548_value_stale_ms, stale)) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_TE, "get_temp", "TE:SS\r\n");
        if (r != 0) return r;
        c->temperature2 = flow_signed16(answer, 3);
        c->temperature1 = flow_signed16(answer, 7);
        z548_stamp(&c->temp_c);
    }
    *t1 = c->temperature1;
    *t2 = c->temperature2;
    return 0;
}

int z548_get_protocol(zt548ser_ctx_t *c, uint16_t *out) {
    if (!z548_usable(c->protocol_c, k_z548_ident_fresh_ms, 0, false)) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_VS, "get_protocol", "VS:SS\r\n");
        if (r != 0) return r;
        const uint16_t protocol = flow_decimal_pair(answer, 3);
        // Another protocol version is another device: forget what the old one said.
        if (c->protocol_c.known && protocol != c->protocol) z548_reset_cache(c);
        c->protocol = protocol;
        z548_stamp(&c->protocol_c);
    }
    *out = c->protocol;
    return 0;
}

int z548_get_version(zt548ser_ctx_t *c, uint8_t out[4]) {
    if (!z548_usable(c->version_c, k_z548_ident_fresh_ms, 0, false)) {
        char answer[FLOW_ANSWER_MAX];
        const int r =
            flow_send(&c->link, answer, FLOW_LEN_VR_SHORT, "get_version", "VR:SS\r\n");
        if (r != 0) return r;
        const uint8_t letter = uint8_t(answer[9]);
        const uint8_t number = uint8_t(flow_decimal_pair(answer, 11));
        if (c->version_c.known && (c->version[0] != letter || c->version[1] != number)) {
            z548_reset_cache(c);
        }
        c->version[0] = letter;
        c->version[1] = number;
        c->version[2] = 0;
        c->version[3] = 0;
        z548_stamp(&c->version_c);
    }
    memcpy(out, c->version, 4);
    return 0;
}

int z548_get_cal_factor(zt548ser_ctx_t *c, flow_cal_factor_t *out) {
    if (!c->factor_known) {
        char answer[FLOW_ANSWER_MAX];
        const int r =
            flow_send(&c->link, answer, FLOW_LEN_FK_EXTENDED, "get_cal_factor", "FK:SS\r\n");
        if (r != 0) return r;
        flow_cal_factor_t f;
        flow_decode_cal_factor(answer, FLOW_LEN_FK_EXTENDED, true, &f);
        // Another probe on the cable: nothing cached belongs to it.
        if (c->probe_known && f.probe_number != c->probe) z548_reset_cache(c);
        c->probe = f.probe_number;
        c->probe_known = true;
        c->cal_year = f.cal_year;
        c->cal_month = f.cal_month;
        c->factor = f;
        c->factor_known = true;
    }
    *out = c->factor;
    return 0;
}

size_t z548_table_length(uint16_t protocol) {
    return protocol < k_z548_protocol_twelve ? FLOW_LEN_FO_4 : FLOW_LEN_FO_12;
}

int z548_get_cal_table(zt548ser_ctx_t *c, uint16_t protocol, flow_cal_table_t *out) {
    if (!c->table_known) {
        char answer[FLOW_ANSWER_MAX];
        const size_t n = z548_table_length(protocol);
        const int r = flow_send(&c->link, answer, n, "get_cal_table", "FO:SS\r\n");
        if (r != 0) return r;
        flow_decode_cal_table(answer, n, &c->table);
        c->table_known = true;
    }
    *out = c->table;
    return 0;
}

int z548_poll(zt548ser_ctx_t *c, const uint8_t *stale_flag, flow_data_t *d) {
    const bool stale = stale_flag != nullptr && *stale_flag != 0;
    int r = z548_get_protocol(c, &d->protocol);
    if (r != 0) return r;
    if (d->protocol > k_z548_protocol_last) return 0;
    r = z548_get_temp(c, stale, &d->temperature1, &d->temperature2);
    if (r != 0) return r;
    if (!c->factor_known) {
        r = z548_get_cal_factor(c, &d->cal_factor);
        if (r != 0) return r;
    }
    r = z548_get_cal_table(c, d->protocol, &d->cal_table);
    if (r != 0) return r;
    d->table_read = 1;
    d->id_number = c->probe;
    d->cal_year = c->cal_year;
    d->cal_month = c->cal_month;
    if (c->mode == 1 || c->mode == 4) {
        r = z548_get_u16(c, "FR", "get_air_flow", &c->air_flow_c, &c->air_flow, stale, &d->air_flow);
        if (r != 0) return r;
        d->air_flow_valid = 1;
        d->voltage_valid = d->factor_valid = 0;
    } else {
        r = z548_get_u16(c, "FV", "get_voltage", &c->voltage_c, &c->voltage, stale, &d->voltage);
        if (r != 0) return r;
        r = z548_get_cal_factor(c, &d->cal_factor);
        if (r != 0) return r;
        d->air_flow_valid = 0;
        d->voltage_valid = d->factor_valid = 1;
    }
    r = z548_get_version(c, d->version);
    if (r != 0) return r;
    d->extended_form = d->table_supported = 1;
    d->mode = c->mode;
    d->counter = c->counter;
    d->complete = 1;
    return 0;
}

int z548_write_table(zt548ser_ctx_t *c, const flow_cal_table_t *t, flow_write_status_t *status) {
    if (t->valid == 0) return SYS_E_INTERNAL;
    uint16_t protocol = 0;
    int r = z548_get_protocol(c, &protocol);
    if (r != 0) return r;
    const unsigned need = protocol < k_z548_protocol_twelve ? 4 : 12;
    if (t->count != need) return SYS_ERROR_INVALID_PARAMETER;
    return flow_write_cal_table(&c->link, t, c->probe, z548_table_length(protocol), &c->table_known,
                                status, "set_cal_table", "get_cal_table");
}

int zt548ser_open_hook(comm_device_t *dev, const char *path, void *) {
    const char *configured = path != nullptr ? path : dev->path;
    const std::string target = zt548ser_usb_path(configured);
    return comm_device_open(dev, target.c_str(), 0);
}

int zt548ser_init(void *context) {
    auto *c = static_cast<zt548ser_ctx_t *>(context);
    c->mode = 1;
    c->counter = 1;
    return 0;
}

int zt548ser_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt548ser_ctx_t *>(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    c->link.channel = open->comm;
    c->link.variant = &k_zt548ser_variant;
    c->link.reset_cache = z548_reset_cache;
    c->link.owner = c;
    const char *path = open->path != nullptr ? open->path : "";
    if (strncmp(path, "usb:", 4) == 0) {
        if (open->comm->open_handler == nullptr) {
            comm_device_set_open_handler(open->comm, zt548ser_open_hook, nullptr);
        }
    } else {
        serial_settings_t line{9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_ODD, SERIAL_STOP_ONE,
                               SERIAL_FLOW_NONE};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    memset(c->version, 0, sizeof c->version);
    return 0;
}

int zt548ser_close(void *) { return 0; }

int z548_poll_of(zt548ser_ctx_t *c, const uint8_t *stale_flag, flow_data_t &d) {
    return z548_poll(c, stale_flag, &d);
}
int z548_mode(zt548ser_ctx_t *c, const flow_mode_t &m) {
    flow_mode_take(m, &c->mode, &c->counter);
    return 0;
}
int z548_cal_factor_of(zt548ser_ctx_t *c, flow_cal_factor_t &f) {
    return z548_get_cal_factor(c, &f);
}
int z548_write_factor(zt548ser_ctx_t *c, const flow_cal_factor_t &f, flow_write_status_t &s) {
    return flow_write_cal_factor(&c->link, &f, c->probe, true, true, FLOW_LEN_FK_EXTENDED, true,
                                 &c->factor_known, &s, "set_cal_factor");
}
int z548_write_table_of(zt548ser_ctx_t *c, const flow_cal_table_t &t, flow_write_status_t &s) {
    return z548_write_table(c, &t, &s);
}

using z548_rows = dev_requests<zt548ser_ctx_t>;
constexpr dev_request_row_t zt548ser_request_rows[] = {
    z548_rows::row<zt548ser_poll_request, z548_poll_of>(),
    z548_rows::row<zt548ser_mode_request, z548_mode>(),
    z548_rows::row<zt548ser_cal_factor_request, z548_cal_factor_of>(),
    z548_rows::row<zt548ser_write_factor_request, z548_write_factor>(),
    z548_rows::row<zt548ser_write_table_request, z548_write_table_of>(),
};
constexpr dev_request_table_t zt548ser_requests =
    dev_request_table("zt548ser", zt548ser_request_rows);

int zt548ser_call(void *context, dev_driver_request_t *request) {
    auto *c = static_cast<zt548ser_ctx_t *>(context);
    if (c == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&zt548ser_requests, c, request);
}

bool zt548ser_usb_match(const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    return d != nullptr && zt548ser_usb_match_record(d->manufacturer, d->product, d->serial_number);
}

} // namespace

std::string zt548ser_usb_path(const char *configured) {
    return usb_ftdi_instrument_path(configured, k_usb_serial_prefix, k_usb_product, "9600/8/O/1/N");
}

bool zt548ser_usb_match_record(const char *manufacturer, const char *product, const char *serial) {
    auto empty_or = [](const char *text, const char *value) {
        return text == nullptr || text[0] == '\0' || strcmp(text, value) == 0;
    };
    return serial != nullptr && strncmp(serial, k_usb_serial_prefix, 7) == 0 &&
           empty_or(manufacturer, k_usb_maker) && empty_or(product, k_usb_product);
}

const dev_driver_t dev_zt548ser_driver = {
    VQX_CONTEXT(zt548ser_ctx_t),
    .init = zt548ser_init,
    .open = zt548ser_open,
    .close = zt548ser_close,
    .call = zt548ser_call,
    .usb_match = zt548ser_usb_match,
};
