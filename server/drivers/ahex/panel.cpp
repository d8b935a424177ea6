// The twin panel drivers: open, identification, clock, status, values, pressure and the
// request table (see panel.h).
#include "ahex/panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb_transport.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Panel clocks count from 2000-01-01 00:00:00.
constexpr uint32_t k_panel_epoch = 946684800;
constexpr int k_bad = SYS_ERROR_INVALID_DATA;

const char k_usb_description[] = "Panel ZT-645, TOVRAN";
const char k_usb_serial_prefix[] = "ZT-645-";
const char k_usb_maker[] = "TOVRAN";

// Offset of local time from UTC at t, east positive, through the sys layer's local time.
int panel_offset_at(uint32_t t, int32_t *offset) {
    struct tm local {};
    int r = sys_localtime(&local, &t);
    if (r != 0) return r;
    local.tm_isdst = 0;
    const uint32_t as_utc = conv_tm_to_time(&local);
    if (as_utc == 0 && t != 0) return SYS_ERROR_INVALID_PARAMETER;
    *offset = int32_t(int64_t(as_utc) - int64_t(t));
    return 0;
}

// The standard (winter) offset of the year of t: the smaller of the offsets in January and
// July, so that daylight saving never enters the panel's clock, north or south.
int panel_standard_offset(uint32_t t, int32_t *offset) {
    struct tm utc {};
    int r = sys_gmtime(&utc, &t);
    if (r != 0) return r;
    const unsigned year = unsigned(utc.tm_year + 1900);
    int32_t jan = 0, jul = 0;
    r = panel_offset_at(conv_date_to_time(year, 1, 1, 12, 0, 0), &jan);
    if (r == 0) r = panel_offset_at(conv_date_to_time(year, 7, 1, 12, 0, 0), &jul);
    if (r != 0) return r;
    *offset = std::min(jan, jul);
    return 0;
}

int panel_open_hook(comm_device_t *dev, const char *path, void *user) {
    const auto *model = static_cast<const panel_model_t *>(user);
    const char *configured = path != nullptr ? path : dev->path;
    const std::string target = model->rewrite_path(configured);
    return comm_device_open(dev, target.c_str(), 0);
}

// Temperature field of eight digits: two's complement of 32 bits, then rounded to whole tenths
// unless the line says hundredths.
int32_t panel_temperature(const ahex_answer_t *a, size_t i, const panel_status_t *status,
                          uint8_t *hundredths) {
    const uint32_t d7 = ahex_digit(a, 7);
    *hundredths = (((d7 & 2) != 0 && (d7 & 4) == 0) || ((d7 & 4) != 0 && status->resolution != 0))
                      ? 1
                      : 0;
    int32_t v = ahex_signed(a, i, 8);
    if (*hundredths == 0) {
        if (v % 10 >= 5) v += 10;
        if (v % 10 <= -5) v -= 10;
    }
    return v;
}

// Humidity in hundredths to tenths, half up.
uint16_t panel_rh(const ahex_answer_t *a, size_t i) {
    const uint32_t v = ahex_hex(a, i, 4);
    return uint16_t((v + (v % 10 >= 5 ? 10 : 0)) / 10);
}

// Dew point, signed 16-bit hundredths, to tenths rounded half away from zero.
int32_t panel_dp(const ahex_answer_t *a, size_t i) {
    int32_t v = ahex_signed(a, i, 4);
    if (v % 10 >= 5) v += 10;
    if (v % 10 <= -5) v -= 10;
    return v / 10;
}

int panel_clock_get(panel_ctx_t *ctx, uint32_t *out) {
    ahex_answer_t a;
    int r = panel_query_checked(ctx, "0300", "", 10, &a);
    if (r != 0) return r;
    if ((ahex_digit(&a, 8) & 1) != 0) { // the panel's clock is not valid
        *out = 0;
        return 0;
    }
    if (a.length < 18) return k_bad;
    return panel_time_to_server(ahex_hex(&a, 10, 8), ctx->local_time != 0, out);
}

int panel_clock_set(panel_ctx_t *ctx, uint32_t t) {
    uint32_t seconds = 0;
    int r = panel_time_from_server(t, ctx->local_time != 0, &seconds);
    if (r != 0) return r;
    char data[12];
    snprintf(data, sizeof data, "%08X", unsigned(seconds));
    ahex_answer_t a;
    r = panel_query_checked(ctx, "0310", data, 18, &a);
    if (r != 0) return r;
    return (ahex_digit(&a, 17) & 1) != 0 ? k_bad : 0;
}

int panel_status(panel_ctx_t *ctx, bool second, panel_status_t *status) {
    ahex_answer_t a;
    int r = panel_query_checked(ctx, second ? "0501" : "0101", "", 8, &a);
    if (r == 0) r = panel_decode_status(&a, second, status);
    if (r != 0) return r;
    const bool absent = second ? status->i2_absent != 0 : status->i1_absent != 0;
    if (absent || a.length < 27) return 0;
    // The date of manufacture in its newer form; a failed query leaves the date of the status.
    r = panel_query(ctx, second ? "0511" : "0111", second ? "0d0002" : "0b0002", &a);
    if (r != 0) return 0;
    return panel_decode_status_date(&a, second, status);
}

int panel_values(panel_ctx_t *ctx, bool second, const panel_status_t *status,
                 panel_values_t *values) {
    ahex_answer_t a;
    int r = panel_query_checked(ctx, second ? "0202" : "0200", "", second ? 48 : 42, &a);
    if (r != 0) return r;
    return panel_decode_values(&a, second, status, values);
}

int panel_info(panel_ctx_t *ctx, panel_ident_t *out) {
    if (ctx->model->trace_style == ahex_trace_style::detailed) {
        SYS_LOG_TRACE(*ctx->model->trace, ctx->model->name, " get info");
    }
    int r = panel_identify(ctx);
    if (r != 0) return r;
    panel_log_settings_t settings{};
    r = panel_row_log_settings_get(ctx, settings);
    if (r != 0) return r;
    ctx->page_count = panel_page_count_capped(settings.pages, ctx->model->name);
    *out = ctx->ident;
    return 0;
}

} // namespace

std::string zt645_usb_path(const char *configured) {
    return usb_ftdi_instrument_path(configured, k_usb_serial_prefix, k_usb_description,
                                    "9600/8/N/1/N");
}

bool zt645_usb_match_record(const char *manufacturer, const char *product, const char *serial) {
    auto empty_or = [](const char *text, const char *value) {
        return text == nullptr || text[0] == '\0' || strcmp(text, value) == 0;
    };
    return serial != nullptr && strncmp(serial, k_usb_serial_prefix, 7) == 0 &&
           empty_or(manufacturer, k_usb_maker) && empty_or(product, k_usb_description);
}

int panel_time_to_server(uint32_t panel_seconds, bool local_time, uint32_t *server_time) {
    const uint64_t t = uint64_t(k_panel_epoch) + panel_seconds;
    if (t >= UINT32_MAX) return SYS_ERROR_INVALID_PARAMETER;
    if (!local_time) {
        *server_time = uint32_t(t);
        return 0;
    }
    // The panel's count is of local standard time: its calendar fields less the standard offset.
    int32_t offset = 0;
    int r = panel_standard_offset(uint32_t(t), &offset);
    if (r != 0) return r;
    const int64_t server = int64_t(t) - offset;
    if (server < 0 || server >= int64_t(UINT32_MAX)) return SYS_ERROR_INVALID_PARAMETER;
    *server_time = uint32_t(server);
    return 0;
}

int panel_time_from_server(uint32_t server_time, bool local_time, uint32_t *panel_seconds) {
    int64_t t = server_time;
    if (local_time) {
        int32_t offset = 0;
        int r = panel_standard_offset(server_time, &offset);
        if (r != 0) return r;
        t += offset;
    }
    if (t < int64_t(k_panel_epoch) || t - k_panel_epoch > int64_t(UINT32_MAX)) {
        return SYS_ERROR_INVALID_PARAMETER;
    }
    *panel_seconds = uint32_t(t - k_panel_epoch);
    return 0;
}

int panel_query(panel_ctx_t *ctx, const char *code, const char *data, ahex_answer_t *answer,
                uint32_t timeout_ms) {
    const uint8_t kind = ahex_kind_of(&ctx->link, code);
    if (kind == 0) return SYS_ERROR_INVALID_PARAMETER;
    ahex_request_t request;
    int r = ahex_request_set(&request, kind, data);
    if (r != 0) return r;
    // An unidentified ZT645 may be absent: two attempts spare the poll four slow failures.
    const uint32_t attempts =
        ctx->model->two_attempts_until_identified && !ctx->link.identified ? 2 : 0;
    return ahex_query(&ctx->link, &request, answer, kind, timeout_ms, attempts);
}

int panel_query_checked(panel_ctx_t *ctx, const char *code, const char *data, size_t min_length,
                        ahex_answer_t *answer, uint32_t timeout_ms) {
    int r = panel_query(ctx, code, data, answer, timeout_ms);
    if (r != 0) return r;
    if (!ahex_echo_ok(answer, code) || answer->length < min_length) return k_bad;
    return 0;
}

int panel_status_ok(const ahex_answer_t *a, size_t digit) {
    if (a->length <= digit) return k_bad;
    return (ahex_digit(a, digit) & 1) != 0 ? k_bad : 0;
}

int panel_decode_ident(const ahex_answer_t *a, panel_ident_t *ident) {
    if (a->length <= 24) return k_bad;
    panel_ident_t id{};
    id.firmware = ahex_hex(a, 14, 2) * 100 + ahex_hex(a, 16, 2);
    id.model = uint16_t(ahex_hex(a, 12, 2));
    id.option = uint8_t(ahex_digit(a, 25) & 1);
    if (a->length >= 35) {
        id.config = uint16_t(ahex_hex(a, 27, 4));
        id.flag_a = uint8_t((ahex_digit(a, 32) >> 3) & 1);
        const uint32_t d35 = ahex_digit(a, 35);
        id.flag_b = uint8_t(d35 & 1);
        id.flag_c = uint8_t((d35 >> 1) & 1);
        id.flag_d = uint8_t((d35 >> 2) & 1);
        id.flag_e = uint8_t((d35 >> 3) & 1);
        id.interface2 = uint8_t(ahex_digit(a, 34) & 1);
    }
    *ident = id;
    return 0;
}

int panel_identify(panel_ctx_t *ctx) {
    if (ctx->link.identified) return 0;
    ahex_answer_t a;
    int r = panel_query(ctx, "020A", "", &a);
    if (r != 0) return r;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "020A%02d:%s:", 0, ctx->model->model_code);
    if (a.length <= 24 || strncmp(a.text, prefix, 12) != 0) return k_bad;
    r = panel_decode_ident(&a, &ctx->ident);
    if (r != 0) return r;
    // The ZT643v3 has one measuring interface: digit 34 means nothing there.
    if (ctx->model->log == panel_log_variant::zt643v3) ctx->ident.interface2 = 0;
    if (ctx->model->zt647) {
        r = panel_read_settings_a(ctx, &ctx->settings.a);
        if (r != 0) return r;
        ctx->ident.name[0] = '\0';
        if (ctx->settings.a.texts_present != 0) {
            r = panel_read_long_texts(ctx, &ctx->settings);
            if (r != 0) return r;
            memcpy(ctx->ident.name, ctx->settings.text2, sizeof ctx->ident.name);
            ctx->ident.name[sizeof ctx->ident.name - 1] = '\0';
        }
    }
    ctx->link.identified = true;
    return 0;
}

int panel_decode_status(const ahex_answer_t *a, bool second, panel_status_t *s) {
    if (a->length < 8) return k_bad;
    if ((ahex_digit(a, 8) & 1) != 0) {
        (second ? s->i2_absent : s->i1_absent) = 1;
        s->t1_present = s->t2_present = s->rh_present = s->dp_present = s->fifth_present = 0;
        return 0;
    }
    s->i1_absent = second ? 1 : 0;
    s->i2_absent = second ? 0 : 1;
    const uint32_t d10 = ahex_digit(a, 10);
    const uint32_t d13 = ahex_digit(a, 13);
    if (!second) {
        s->digit13_bit0 = a->length >= 13 ? uint8_t(d13 & 1) : 0;
        const bool long_enough = a->length >= 14;
        s->i1_bit0 = long_enough ? uint8_t(d10 & 1) : 0;
        s->i1_bit1 = long_enough ? uint8_t((d10 >> 1) & 1) : 0;
        s->resolution = long_enough ? uint8_t((d10 >> 3) & 1) : 0;
    } else {
        const bool long_enough = a->length >= 13;
        s->digit13_bit0 = long_enough ? uint8_t(d13 & 1) : 0;
        s->i2_bit0 = long_enough ? uint8_t(d10 & 1) : 0;
        s->i2_bit1 = long_enough ? uint8_t((d10 >> 1) & 1) : 0;
        s->i2_bit2 = long_enough ? uint8_t((d10 >> 2) & 1) : 0;
        s->resolution = long_enough ? uint8_t((d10 >> 3) & 1) : 0;
        s->i2_humidity = long_enough ? uint8_t((d13 >> 2) & 1) : 0;
        s->i1_bit0 = s->i1_bit1 = 0;
    }
    if (a->length >= 27) {
        s->kind = uint8_t(ahex_hex(a, 15, 2));
        s->module = uint16_t(ahex_hex(a, 18, 4));
        s->month = uint8_t(ahex_digit(a, 27) + 1);
        s->year = uint16_t(ahex_digit(a, 26) + (second ? 2001 : s->kind == 5 ? 2004 : 1993));
    }
    if (!second) {
        s->t1_present = s->i1_bit1 == 0;
        s->t2_present = 0;
        s->rh_present = s->dp_present = s->fifth_present = s->i1_bit0 == 0;
    } else {
        s->t1_present = s->i2_bit0;
        s->t2_present = s->i2_bit1 != 0 && s->i2_humidity == 0;
        s->rh_present = s->dp_present = s->fifth_present = s->i2_humidity;
    }
    return 0;
}

int panel_decode_status_date(const ahex_answer_t *a, bool second, panel_status_t *s) {
    if (!ahex_echo_ok(a, second ? "0511" : "0111")) return k_bad;
    if (a->length <= 22) return 0;
    const uint32_t b1 = ahex_hex(a, 18, 2);
    const uint32_t b2 = ahex_hex(a, 21, 2);
    const bool old_kind = s->kind < 5;
    if ((b2 & 0x0F) <= 11) {
        s->month = uint8_t((b2 & 0x0F) + 1);
        s->year = uint16_t((b2 >> 4) + (second ? 2001 : old_kind ? 1993 : 2004));
        return 0;
    }
    uint32_t n = 0;
    if (!second) {
        n = (b2 & 0xF3) | ((b1 & 6) << 1);
        s->year = uint16_t(n / 12 + (old_kind ? 2009 : 2020));
    } else {
        n = ((b1 & 0x3C) << 4) | ((b2 >> 2) & 0x3C) | (b2 & 3);
        s->year = uint16_t(n / 12 + 2017);
    }
    s->month = uint8_t(n % 12 + 1);
    return 0;
}

int panel_decode_values(const ahex_answer_t *a, bool second, const panel_status_t *status,
                        panel_values_t *v) {
    // The second interface's fifth value ends at index 47: the line holds it whole.
    if (a->length < (second ? 48u : 42u)) return k_bad;
    const uint32_t d10 = ahex_digit(a, 10);
    if (!second) {
        v->t1 = panel_temperature(a, 12, status, &v->hundredths);
        v->rh = panel_rh(a, 21);
        v->dp = panel_dp(a, 26);
        v->fifth = ahex_hex(a, 31, 8);
    } else {
        if (status->i2_bit0 != 0) v->t1 = panel_temperature(a, 12, status, &v->hundredths);
        if (status->i2_bit1 != 0 && status->i2_humidity == 0) {
            v->t2 = panel_temperature(a, 21, status, &v->hundredths);
        }
        if (status->i2_humidity != 0) {
            v->rh = panel_rh(a, 30);
            v->dp = panel_dp(a, 35);
            v->fifth = ahex_hex(a, 40, 8);
        }
        v->t2_error = uint8_t((ahex_digit(a, 9) >> 1) & 1);
    }
    v->t1_error = uint8_t(d10 & 1);
    v->rh_error = uint8_t((d10 >> 1) & 1);
    v->dp_error = uint8_t((d10 >> 2) & 1);
    v->fifth_error = uint8_t((d10 >> 3) & 1);
    return 0;
}

int panel_decode_pressure(const ahex_answer_t *a, panel_pressure_t *p) {
    if (a->length < 18) return k_bad;
    const uint32_t d9 = ahex_digit(a, 9);
    p->pressure = uint16_t(ahex_hex(a, 12, 4));
    p->absent = uint8_t((d9 >> 2) & 1);
    p->error = uint8_t(d9 & 1);
    p->flag = uint8_t((ahex_digit(a, 7) >> 3) & 1);
    return 0;
}

int panel_open(panel_ctx_t *ctx, const panel_model_t *model, const dev_driver_open_t *open) {
    if (ctx == nullptr || open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    ctx->model = model;
    ahex_link_open(&ctx->link, open->comm, model->kinds, model->kind_count);
    ctx->link.attempts = 4;
    ctx->link.timeout_ms = 4000;
    ctx->link.pause_ms = 3000;
    ctx->link.trace = *model->trace;
    ctx->link.trace_name = model->name;
    ctx->link.trace_style = model->trace_style;
    ctx->local_time = 0;
    const char *path = open->path != nullptr ? open->path : "";
    const bool hooked = model->rewrite_path != nullptr &&
                        ((model->hook_usb && strncmp(path, "usb:", 4) == 0) ||
                         (model->hook_inet && strncmp(path, "inet:", 5) == 0));
    if (hooked) {
        comm_device_set_open_handler(open->comm, panel_open_hook, const_cast<panel_model_t *>(model));
    } else {
        serial_settings_t line{9600, 3, 0, 0, 1};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    return 0;
}

int panel_close(panel_ctx_t *ctx) {
    if (ctx == nullptr) return 0;
    std::vector<uint8_t>().swap(ctx->image);
    return 0;
}

int panel_driver_close(void *context) { return panel_close(static_cast<panel_ctx_t *>(context)); }

int panel_driver_call(void *context, dev_driver_request_t *request) {
    return panel_call(static_cast<panel_ctx_t *>(context), request);
}

int panel_call(panel_ctx_t *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr || ctx->model == nullptr) {
        return SYS_ERROR_INVALID_PARAMETER;
    }
    ctx->link.callback = request->callback;
    ctx->link.user = request->user;
    return dev_request_call(ctx->model->requests, ctx, request);
}

uint32_t panel_op_code(const panel_model_t *model, panel_op op) {
    for (uint32_t i = 0; model != nullptr && i < model->op_count; i++) {
        if (model->ops[i] == op) return i + 1;
    }
    return 0;
}

int panel_row_info(panel_ctx_t *ctx, panel_ident_t &out) { return panel_info(ctx, &out); }
int panel_row_clock_get(panel_ctx_t *ctx, uint32_t &out) { return panel_clock_get(ctx, &out); }
int panel_row_clock_set(panel_ctx_t *ctx, const uint32_t &time) { return panel_clock_set(ctx, time); }
int panel_row_status1(panel_ctx_t *ctx, panel_status_t &out) { return panel_status(ctx, false, &out); }
int panel_row_status2(panel_ctx_t *ctx, panel_status_t &out) { return panel_status(ctx, true, &out); }
int panel_row_values1(panel_ctx_t *ctx, const panel_status_t &status, panel_values_t &out) {
    return panel_values(ctx, false, &status, &out);
}
int panel_row_values2(panel_ctx_t *ctx, const panel_status_t &status, panel_values_t &out) {
    return panel_values(ctx, true, &status, &out);
}
int panel_row_pressure(panel_ctx_t *ctx, panel_pressure_t &out) {
    ahex_answer_t a;
    int r = panel_query_checked(ctx, "0201", "", 18, &a);
    if (r != 0) return r;
    return panel_decode_pressure(&a, &out);
}
