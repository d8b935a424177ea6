// dev_ma500_driver: the ManoAir500 meter on a 9600 baud 7E1 line streams its measurements as
// text lines; a 0x00 byte wakes it (streams.h).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/numtext.h"
#include "common/sys/error.h"
#include "instruments/streams.h"

namespace {

constexpr uint32_t ma500_baud = 9600;
constexpr uint32_t ma500_first_ms = 3000;
constexpr uint32_t ma500_next_ms = 200;
constexpr uint32_t ma500_wake_ms = 200;
constexpr size_t ma500_line_max = 50;
constexpr size_t ma500_buffer = 64;

struct ma500_ctx_t {
    comm_device_t *comm = nullptr;
    uint32_t first_ms = ma500_first_ms;
    bool wake = true;
};

int ma500_wake(ma500_ctx_t *c) {
    const uint8_t zero = 0;
    uint32_t n = 1;
    return comm_device_write(c->comm, &n, &zero, ma500_wake_ms);
}

// Scaled, then rounded toward zero after 0.1 added in the value's direction.
int32_t ma500_scale(double v, double scale) { return int32_t(std::trunc(v * scale + (v < 0 ? -0.1 : 0.1))); }

int ma500_init(void *ctx) {
    auto *c = static_cast<ma500_ctx_t *>(ctx);
    return c == nullptr ? SYS_E_INTERNAL : 0;
}

int ma500_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<ma500_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    c->wake = true;
    if (c->comm != nullptr) {
        serial_settings_t s{ma500_baud, SERIAL_DATA_BITS_7, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int ma500_close(void *) { return 0; }

int ma500_read(ma500_ctx_t *c, ma500_values_t &values) {
    ma500_values_t *out = &values;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    if (c->wake) {
        (void)ma500_wake(c);
        c->wake = false;
    }
    std::string buffer;
    size_t line_start = 0;
    bool any = false;
    while (buffer.size() < ma500_buffer) {
        char ch = 0;
        uint32_t n = 1;
        const int r = comm_device_read(c->comm, &n, &ch, any ? ma500_next_ms : c->first_ms);
        if (r == SYS_ERROR_TIMEOUT) break;
        if (r != 0) return r;
        // After a line ended with LF CR, the next byte starts a new line.
        if (buffer.size() >= 2 && buffer.compare(buffer.size() - 2, 2, "\n\r") == 0) {
            buffer.clear();
            line_start = 0;
        }
        any = true;
        buffer += ch;
        if (buffer.size() - line_start > ma500_line_max) {
            (void)comm_device_flush(c->comm);
            return SYS_ERROR_INVALID_DATA;
        }
    }
    if (!any) {
        (void)ma500_wake(c);
        return SYS_ERROR_TIMEOUT;
    }
    if (buffer.size() >= ma500_buffer) {
        (void)comm_device_flush(c->comm);
        return SYS_ERROR_INVALID_DATA;
    }
    return ma500_parse(buffer, out);
}

using ma500_rows = dev_requests<ma500_ctx_t>;
constexpr dev_request_row_t ma500_request_rows[] = {
    ma500_rows::row<ma500_read_request, ma500_read>(),
};
constexpr dev_request_table_t ma500_requests = dev_request_table("ma500", ma500_request_rows);

int ma500_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&ma500_requests, ctx, request);
}

} // namespace

int ma500_parse(const std::string &line, ma500_values_t *values) {
    // "p <number> Pa f <number> m/s b <number>" with any blanks (none too) between the parts and
    // anything after the last number. The numbers are read in their C form: the engine's threads
    // run with a locale whose decimal separator is a comma, under which "12.5" would read as 12.
    const char *at = line.c_str();
    auto blanks = [&at] {
        while (std::isspace(static_cast<unsigned char>(*at))) ++at;
    };
    auto word = [&at, &blanks](const char *expected) {
        blanks();
        const size_t n = std::strlen(expected);
        if (std::strncmp(at, expected, n) != 0) return false;
        at += n;
        return true;
    };
    auto number = [&at](float *out) {
        char *end = nullptr;
        *out = numtext_strtof(at, &end);
        if (end == at) return false;
        at = end;
        return true;
    };
    float p = 0, f = 0, b = 0;
    // The first letter opens the line: no blank is skipped before it.
    const bool read = *at++ == 'p' && number(&p) && word("Pa") && word("f") && number(&f) &&
                      word("m/s") && word("b") && number(&b);
    if (!read || !std::isfinite(p) || !std::isfinite(f) ||
        !std::isfinite(b) || std::fabs(p) > 1e7 || std::fabs(f) > 1e8 || std::fabs(b) > 1e7)
        return SYS_ERROR_INVALID_DATA;
    values->pressure = ma500_scale(p, 100);
    values->velocity = ma500_scale(f, 10);
    values->barometer = ma500_scale(b, 100);
    return 0;
}

const dev_driver_t dev_ma500_driver = {
    VQX_CONTEXT(ma500_ctx_t),
    .init = ma500_init,
    .open = ma500_open,
    .close = ma500_close,
    .call = ma500_call,
};
