/*
 * Turns requests into packets for a road LED board and waits for the board's verdict on each.
 * dev_cpower50_call hands a request to a table that picks the show or reset handler; both go
 * through cpower50_select and cpower50_query, which does the sending, checking and retrying. The
 * context carries the channel, the retry settings and the last accepted selection between calls,
 * and that memory lets a show skip the selection. dev_cpower50_open must run first, since it
 * stores the channel and installs the hook that rewrites inet paths when the channel is opened.
 */
#include "cpower/cpower50.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_cpower50_debug;
// The registration runs during static initialisation for its effect on g_cpower50_debug, whose
// number the trace macro reads; the returned value itself is not needed.
[[maybe_unused]] const int g_cpower50_category = sys_debug_trace_register(&g_cpower50_debug, "cpower50");

#define CPOWER50_DEBUG(...) SYS_LOG_TRACE(g_cpower50_debug.number, "cpower50", __VA_ARGS__)

constexpr uint32_t cpower50_answer_max = 20;
constexpr uint32_t cpower50_answer_least = 13; // through byte 12, the result
constexpr uint32_t cpower50_window_pause_ms = 40;
constexpr uint64_t cpower50_selection_period_s = 300;

// Returns 0 once an answer is accepted, otherwise the code of the last failed attempt. A failed
// write ends the query at once; only failed reads and refused answers are retried.
int cpower50_query(cpower50_ctx_t *c, const std::vector<uint8_t> &payload) {
    const std::vector<uint8_t> packet = cpower50_packet(payload);
    (void)comm_device_flush(c->comm);
    int r = 0;
    for (uint32_t attempt = 0; attempt < c->attempts; ++attempt) {
        CPOWER50_DEBUG("query attempt #%u/%u", attempt + 1, c->attempts);
        // Only a refusal leads to the pause and a second flush. With 3 attempts and 3000 ms, three
        // refusals cost two pauses, 6000 ms, since none follows the last.
        if (r == SYS_ERROR_INVALID_DATA) {
            sys_sleep(c->pause_ms);
            (void)comm_device_flush(c->comm);
        }
        uint32_t n = uint32_t(packet.size());
        r = comm_device_write(c->comm, &n, packet.data(), COMM_TIMEOUT_INFINITE);
        if (r != 0) return r;
        uint8_t answer[cpower50_answer_max] = {};
        n = cpower50_answer_max;
        r = comm_device_read_some(c->comm, cpower50_answer_least, &n, answer, c->timeout_ms);
        if (r == 0) {
            if (cpower50_answer_ok(answer, n)) return 0;
            r = SYS_ERROR_INVALID_DATA;
        }
    }
    CPOWER50_DEBUG("query error");
    return r;
}

// Program 1 alone has its own short form, 08 00 01 01. Other programs follow a byte count as
// pairs: {3, 5} gives 08 00 04 02 03 02 05.
int cpower50_select(cpower50_ctx_t *c, const std::vector<uint8_t> &programs, uint8_t state) {
    std::vector<uint8_t> payload = {0x08, 0x00};
    if (programs.size() == 1 && programs[0] == 1) {
        payload.insert(payload.end(), {0x01, 0x01});
    } else {
        payload.push_back(uint8_t(2 * programs.size()));
        for (uint8_t p : programs) payload.insert(payload.end(), {0x02, p});
    }
    const int r = cpower50_query(c, payload);
    // Recorded only on success, so a selection that failed is still due at the next call.
    if (r == 0) {
        c->state = state;
        c->selected_once = true;
        c->selection_time = sys_tick_sec();
    }
    return r;
}

// selected_once is needed because state starts at 0, which would otherwise look like temperatures
// already selected.
bool cpower50_selection_due(const cpower50_ctx_t *c, uint8_t state) {
    return !c->selected_once || c->state != state ||
           sys_tick_sec() - c->selection_time >= cpower50_selection_period_s;
}

int cpower50_show(cpower50_ctx_t *c, const cpower50_display_t *d) {
    const bool wind = d->wind && d->wind_valid, snow = d->snow && d->snow_valid,
               slippery = d->slippery && d->slippery_valid;
    // Wind and slippery together give 4 | 1 = 5, so a change in the set of valid warnings changes
    // the state and forces a new selection.
    const uint8_t state = uint8_t((wind ? 4 : 0) | (snow ? 2 : 0) | (slippery ? 1 : 0));
    if (state != 0) {
        if (!cpower50_selection_due(c, state)) return 0;
        std::vector<uint8_t> programs;
        if (wind) programs.push_back(3);
        if (snow) programs.push_back(4);
        if (slippery) programs.push_back(5);
        return cpower50_select(c, programs, state);
    }
    // The windows below are sent on each temperature call, whether or not the selection was due.
    if (cpower50_selection_due(c, 0)) {
        const int r = cpower50_select(c, {1}, 0);
        if (r != 0) return r;
    }
    std::string air_i, air_t, road_i, road_t;
    cpower50_temperature_texts(d->air, d->air_valid != 0, &air_i, &air_t);
    cpower50_temperature_texts(d->road, d->road_valid != 0, &road_i, &road_t);
    const std::pair<uint8_t, const std::string *> windows[] = {{1, &air_i}, {2, &air_t}, {5, &road_i}, {6, &road_t}};
    for (const auto &w : windows) {
        sys_sleep(cpower50_window_pause_ms);
        const int r = cpower50_query(c, cpower50_window_payload(w.first, *w.second));
        if (r != 0) return r;
    }
    return 0;
}

// Selects without asking whether it is due, and records state 0, so a temperature show soon
// afterwards goes straight to its windows.
int cpower50_reset(cpower50_ctx_t *c) {
    int r = cpower50_select(c, {1}, 0);
    for (uint8_t w : {uint8_t(3), uint8_t(7)}) {
        if (r != 0) break;
        sys_sleep(cpower50_window_pause_ms);
        r = cpower50_query(c, cpower50_window_payload(w, " "));
    }
    return r;
}

} // namespace

// The length counts from byte 6 to the end of the payload, without the sum. For 08 00 01 01 it is
// 15, the packet has 23 bytes, and the sum 0x0223 goes out as 23 02.
std::vector<uint8_t> cpower50_packet(const std::vector<uint8_t> &payload) {
    const size_t p = payload.size();
    const uint8_t head[] = {0xFF, 0xFF, 0xFF, 0xFF, uint8_t((11 + p) & 0xFF), uint8_t((11 + p) >> 8),
                            0x00, 0x00, 0x68, 0x32, 0xFF, 0x7B, 0x01, uint8_t(p & 0xFF), uint8_t(p >> 8),
                            0x00, 0x00};
    // Sized once and filled in place: growing an initialised vector by insert() draws false
    // -Warray-bounds findings from g++ 12.
    const size_t end = sizeof head + p;
    std::vector<uint8_t> out(end + 2);
    std::copy(std::begin(head), std::end(head), out.begin());
    std::copy(payload.begin(), payload.end(), out.begin() + sizeof head);
    uint16_t sum = 0;
    for (size_t i = 8; i < end; ++i) sum = uint16_t(sum + out[i]);
    out[end] = uint8_t(sum & 0xFF);
    out[end + 1] = uint8_t(sum >> 8);
    return out;
}

std::vector<uint8_t> cpower50_window_payload(uint8_t window, const std::string &text) {
    // The integer windows (1, 5) and the others (tenths 2, 6; texts 3, 7) differ in two codes.
    const bool integer = window == 1 || window == 5;
    const uint8_t head[] = {0x12, window, 0x00, uint8_t(integer ? 0x06 : 0x04),
                            0x00, 0x01, 0x00, uint8_t(integer ? 0x06 : 0x05), 0xFF, 0xFF, 0xFF};
    // The extra zero-filled byte ends the text, so "12," makes 11 + 3 + 1 = 15 bytes.
    std::vector<uint8_t> p(sizeof head + text.size() + 1, 0x00);
    std::copy(std::begin(head), std::end(head), p.begin());
    std::copy(text.begin(), text.end(), p.begin() + sizeof head);
    return p;
}

void cpower50_temperature_texts(double value, bool valid, std::string *integer, std::string *tenths) {
    if (!valid) {
        *integer = " ";
        *tenths = " ";
        return;
    }
    // Rounding to whole tenths before splitting lets a carry reach the integer part: 99.95 becomes
    // 1000 tenths, then "100," and "0".
    const long n = std::lround(value * 10.0); // half away from zero
    const long m = n < 0 ? -n : n;
    char text[32];
    // The sign comes from n because the quotient loses it: -0.4 gives n = -4 and m / 10 = 0, shown
    // as "-0,".
    snprintf(text, sizeof text, n < 0 ? "-%ld," : "%ld,", m / 10);
    *integer = text;
    snprintf(text, sizeof text, "%ld", m % 10);
    *tenths = text;
}

bool cpower50_answer_ok(const uint8_t *answer, size_t length) { return length > 12 && answer[12] == 0; }

// A bare host gets the default port, so inet:board becomes inet:tcp/board/5200. A rest holding a
// slash or colon only gains the tcp/ prefix, and other paths pass unchanged.
int cpower50_open_hook(comm_device_t *channel, const char *path, void *) {
    if (path == nullptr || strncmp(path, "inet:", 5) != 0) return comm_device_open(channel, path, 0);
    const char *rest = path + 5;
    char text[300];
    if (strchr(rest, '/') != nullptr || strchr(rest, ':') != nullptr)
        snprintf(text, 261, "inet:tcp/%s", rest);
    else
        snprintf(text, 261, "inet:tcp/%s/%u", rest, unsigned(CPOWER50_PORT));
    return comm_device_open(channel, text, 0);
}

// Does not open the channel itself. A null channel is accepted here and refused by the request
// handlers.
int dev_cpower50_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<cpower50_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    c->attempts = 3;
    c->timeout_ms = 3000;
    c->pause_ms = 3000;
    if (open->path != nullptr && strncmp(open->path, "inet:", 5) == 0 && c->comm != nullptr)
        comm_device_set_open_handler(c->comm, cpower50_open_hook, c);
    return 0;
}

// The context only borrows the channel pointer, so closing leaves the channel to its owner.
int dev_cpower50_close(void *) { return 0; }

namespace {

int cpower50_request_show(cpower50_ctx_t *c, const cpower50_display_t &display) {
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    return cpower50_show(c, &display);
}

int cpower50_request_reset(cpower50_ctx_t *c) {
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    return cpower50_reset(c);
}

using cpower50_rows = dev_requests<cpower50_ctx_t>;
// Ties each request type to its handler; a new request needs a row here to be reached.
constexpr dev_request_row_t cpower50_request_rows[] = {
    cpower50_rows::row<cpower50_show_request, cpower50_request_show>(),
    cpower50_rows::row<cpower50_reset_request, cpower50_request_reset>(),
};
constexpr dev_request_table_t cpower50_requests =
    dev_request_table("cpower50", cpower50_request_rows);

} // namespace

int dev_cpower50_call(void *ctx, dev_driver_request_t *request) {
    auto *c = static_cast<cpower50_ctx_t *>(ctx);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    c->callback = request->callback;
    c->user = request->user;
    return dev_request_call(&cpower50_requests, c, request);
}

const dev_driver_t dev_cpower50_driver = {
    VQX_CONTEXT(cpower50_ctx_t),
    .open = dev_cpower50_open,
    .close = dev_cpower50_close,
    .call = dev_cpower50_call,
};
