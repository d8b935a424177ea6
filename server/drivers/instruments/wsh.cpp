// dev_wsh_driver: the Wind/Solar Hybrid controller on a 9600 baud line: a 42-byte query (sync
// EB 90 EB 90, 34 payload bytes, their 16-bit sum high byte first, two zero bytes) answered by
// a 42-byte frame of the same shape (simple.h). Its values are scaled by the configured power
// and voltage levels.
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "instruments/simple.h"

namespace {

// Reads one set of values per request. wsh_call passes the request through the table to wsh_read,
// which sends the frame from wsh_query_frame, reads the reply and has wsh_decode check and scale
// it. The context holds only the comm device stored by wsh_open, so nothing carries over between
// requests, and the power and voltage levels must come with each one.
sys_debug_category_t g_wsh_debug;
[[maybe_unused]] const int g_wsh_category = sys_debug_trace_register(&g_wsh_debug, "wsh");

constexpr uint32_t wsh_baud = 9600;
constexpr uint32_t wsh_write_ms = 1000;
constexpr uint32_t wsh_read_ms = 2000;
constexpr uint32_t wsh_pause_ms = 1000;
constexpr int wsh_rounds = 3;

struct wsh_ctx_t {
    comm_device_t *comm = nullptr;
};

uint16_t wsh_sum(const uint8_t *frame) {
    uint16_t sum = 0;
    // Covers the payload only, without the sync and the sum itself. 34 bytes of 255 make 8670, so
    // 16 bits never overflow.
    for (int i = 4; i <= 37; ++i) sum = uint16_t(sum + frame[i]);
    return sum;
}

bool wsh_pair(uint32_t p, uint32_t v, const uint32_t (*pairs)[2], size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (pairs[i][0] == p && pairs[i][1] == v) return true;
    return false;
}

int wsh_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<wsh_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    if (c->comm != nullptr) {
        serial_settings_t s{wsh_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int wsh_close(void *) { return 0; }

int wsh_read(wsh_ctx_t *c, const wsh_request_t &request, wsh_values_t &values) {
    const wsh_request_t *levels = &request;
    wsh_values_t *out = &values;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    // Clears valid as well; wsh_decode sets it only after the checks pass, so a failed read leaves
    // it 0.
    memset(out, 0, sizeof *out);
    uint8_t query[WSH_FRAME];
    wsh_query_frame(query);
    SYS_LOG_TRACE(g_wsh_debug.number, "wsh", "get_data");
    int r = 0;
    for (int round = 0; round < wsh_rounds; ++round) {
        uint32_t n = WSH_FRAME;
        r = comm_device_write(c->comm, &n, query, wsh_write_ms);
        if (r == 0) {
            uint8_t answer[WSH_FRAME] = {};
            n = WSH_FRAME;
            r = comm_device_read(c->comm, &n, answer, wsh_read_ms);
            if (r == 0) r = wsh_decode(answer, levels, out);
        }
        if (r == 0) return 0;
        if (r == SYS_ERROR_INVALID_DATA) {
            // The pause comes before the flush so that late bytes of a bad frame are dropped too
            // and cannot shift the next answer. It also runs after the last round. A time-out is
            // retried at once, and any other error ends the read.
            sys_sleep(wsh_pause_ms);
            const int f = comm_device_flush(c->comm);
            if (f != 0) return f;
        } else if (r != SYS_ERROR_TIMEOUT) {
            return r;
        }
    }
    return r;
}

using wsh_rows = dev_requests<wsh_ctx_t>;
constexpr dev_request_row_t wsh_request_rows[] = {
    wsh_rows::row<wsh_read_request, wsh_read>(),
};
constexpr dev_request_table_t wsh_requests = dev_request_table("wsh", wsh_request_rows);

int wsh_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&wsh_requests, ctx, request);
}

} // namespace

void wsh_query_frame(uint8_t out[WSH_FRAME]) {
    memset(out, 0, WSH_FRAME);
    const uint8_t head[8] = {0xEB, 0x90, 0xEB, 0x90, 0x00, 0x00, 0x00, 0x20};
    memcpy(out, head, sizeof head);
    // The only payload byte that is not zero is 0x20, so the sum bytes are 00 20.
    const uint16_t sum = wsh_sum(out);
    out[38] = uint8_t(sum >> 8);
    out[39] = uint8_t(sum);
}

int wsh_decode(const uint8_t a[WSH_FRAME], const wsh_request_t *levels, wsh_values_t *out) {
    const uint8_t sync[4] = {0xEB, 0x90, 0xEB, 0x90};
    const uint16_t sum = wsh_sum(a);
    if (memcmp(a, sync, 4) != 0 || a[38] != uint8_t(sum >> 8) || a[39] != uint8_t(sum)) return SYS_ERROR_INVALID_DATA;
    const uint32_t p = levels->power_level, v = levels->voltage_level;
    static const uint32_t doubled[][2] = {{1000, 24}, {2000, 48}, {5000, 120}, {10000, 240}, {20000, 480}};
    static const uint32_t quadrupled[][2] = {{3000, 48}, {5000, 48}, {10000, 120}, {20000, 240}};
    const uint32_t cv = v == 12 ? 5 : (v == 36 || v == 48) ? 20 : 10;
    const bool two = wsh_pair(p, v, doubled, sizeof doubled / sizeof doubled[0]);
    // Powers are scaled by d, currents by e. Level 3000 with 48 is in the second table, so d stays
    // 1 and e is 4; 2000 with 48 gives 2 for both. No pair is in both tables.
    const uint32_t d = two ? 2 : 1;
    const uint32_t e = two ? 2 : wsh_pair(p, v, quadrupled, sizeof quadrupled / sizeof quadrupled[0]) ? 4 : 1;
    // Bit 7 of byte 8 is left out; flags 7 and 8 come from byte 9.
    for (int i = 0; i < 7; ++i) out->flags[i] = (a[8] >> i) & 1;
    out->flags[7] = a[9] & 1;
    out->flags[8] = (a[9] >> 1) & 1;
    // Nine bits: a whole byte and the top bit of the next. Bytes 0x80 0x80 give 257.
    auto nine = [&](int i) { return (uint32_t(a[i]) << 1) | (a[i + 1] >> 7); };
    out->battery_voltage = cv * nine(10);
    out->wind_voltage = cv * nine(12);
    out->pv_voltage = cv * nine(14);
    // Eighteen bits from three bytes, the last giving its top two. The multiplication by v must
    // come before the division: with v 12 and d 1, a raw 100 gives 1200 / 24 = 50, while v / 24
    // taken first would be 0.
    auto power = [&](int i) { return d * ((((uint32_t(a[i]) * 256 + a[i + 1]) << 2) | (a[i + 2] >> 6))) * v / 24; };
    out->wind_power = power(16);
    out->pv_power = power(19);
    // At most 4 * 511 = 2044, so the cast to 16 bits loses nothing.
    out->wind_current = uint16_t(e * nine(22));
    out->pv_current = uint16_t(e * nine(24));
    out->byte26 = a[26];
    out->byte27 = a[27];
    out->valid = 1;
    return 0;
}

const dev_driver_t dev_wsh_driver = {
    VQX_CONTEXT(wsh_ctx_t),
    .open = wsh_open,
    .close = wsh_close,
    .call = wsh_call,
};
