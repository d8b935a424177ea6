/*
 * Asks a network camera for its status and sorts the fixed positions of the answer into a record.
 * Opening the driver only registers a hook on the channel; the hook rewrites the configured
 * "inet:" path to its UDP form and opens the channel with it. A request then sends the query and
 * waits for one whole answer, trying again on failure, and planet_ica102_decode fills the record.
 * Nothing but the channel is kept between requests.
 */
#include "instruments/planet_ica102.h"

#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/sys/error.h"

namespace {

constexpr uint32_t planet_read_ms = 2000;
constexpr int planet_rounds = 5;

struct planet_ctx_t {
    comm_device_t *comm = nullptr;
};

// A text field of the answer (at most n characters, stopping at a NUL).
void planet_text(const uint8_t *answer, size_t at, size_t n, char *out) {
    // out needs n + 1 bytes, as the NUL follows up to n characters.
    size_t i = 0;
    for (; i < n && answer[at + i] != 0; ++i) out[i] = char(answer[at + i]);
    out[i] = '\0';
}

int planet_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<planet_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    if (c->comm != nullptr) comm_device_set_open_handler(c->comm, planet_ica102_open_hook, c);
    return 0;
}

int planet_close(void *) { return 0; }

int planet_read(planet_ctx_t *c, planet_ica102_status_t &status) {
    planet_ica102_status_t *out = &status;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    const uint8_t query[8] = {0, 0, 0, 0, 4, 0, 0, 0};
    int r = 0;
    for (int round = 0; round < planet_rounds; ++round) {
        uint32_t n = sizeof query;
        r = comm_device_write(c->comm, &n, query, COMM_TIMEOUT_INFINITE);
        if (r != 0) continue;
        uint8_t answer[PLANET_ICA102_ANSWER] = {};
        n = sizeof answer;
        r = comm_device_read(c->comm, &n, answer, planet_read_ms);
        if (r == 0 && n == sizeof answer) {
            planet_ica102_decode(answer, out);
            // The record is filled by now, but the request's result is that of the flush.
            return comm_device_flush(c->comm);
        }
        // A short answer gets an error code here; otherwise the last round could end with 0 and no
        // record filled.
        if (r == 0) r = SYS_ERROR_INVALID_DATA;
    }
    return r;
}

using planet_ica102_rows = dev_requests<planet_ctx_t>;
constexpr dev_request_row_t planet_ica102_request_rows[] = {
    planet_ica102_rows::row<planet_ica102_read_request, planet_read>(),
};
constexpr dev_request_table_t planet_ica102_requests = dev_request_table("planet_ica102", planet_ica102_request_rows);

int planet_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&planet_ica102_requests, ctx, request);
}

} // namespace

bool planet_ica102_path(const char *path, char *out, size_t size) {
    if (path == nullptr || strncmp(path, "inet:", 5) != 0) return false;
    const char *rest = path + 5;
    int n = 0;
    // A "/" or ":" is taken to mean that the path names its port: "inet:cam/917" gives
    // "inet:udp/cam/917", while "inet:cam" gives "inet:udp/cam/916".
    if (strchr(rest, '/') != nullptr || strchr(rest, ':') != nullptr)
        n = snprintf(out, size, "%s%s%s", "inet:", "udp/", rest);
    else
        n = snprintf(out, size, "%s%s%s/%u", "inet:", "udp/", rest, unsigned(PLANET_ICA102_PORT));
    // snprintf returns the full length needed, so a path that was cut to fit is refused.
    return n > 0 && size_t(n) < size;
}

int planet_ica102_open_hook(comm_device_t *channel, const char *path, void *) {
    char text[300];
    if (!planet_ica102_path(path, text, sizeof text)) return SYS_ERROR_BAD_NET_NAME;
    return comm_device_open(channel, text, 0);
}

void planet_ica102_decode(const uint8_t a[PLANET_ICA102_ANSWER], planet_ica102_status_t *s) {
    // Clears the pad bytes as well, and leaves time at 0 when the date or time cannot be read.
    memset(s, 0, sizeof *s);
    memcpy(s->bytes35, a + 35, 16);
    s->byte51 = a[51];
    memcpy(s->bytes52, a + 52, 32);
    s->byte84 = a[84];
    // Copied as bytes because offset 29 is not aligned for a 32-bit read; the number follows the
    // host's byte order.
    memcpy(&s->bytes29, a + 29, 4);
    memcpy(&s->bytes33, a + 33, 2);
    memcpy(&s->bytes135, a + 135, 4);
    memcpy(&s->bytes139, a + 139, 4);
    memcpy(&s->bytes143, a + 143, 4);
    char date[12], time[12];
    // The two fields adjoin (85 + 11 = 96), so a date that fills its field without a NUL ends at
    // the length limit.
    planet_text(a, 85, 11, date);
    planet_text(a, 96, 11, time);
    unsigned mo = 0, d = 0, y = 0, h = 0, mi = 0, se = 0;
    if (sscanf(date, "%u/%u/%u", &mo, &d, &y) == 3 && sscanf(time, "%u:%u:%u", &h, &mi, &se) == 3) {
        const uint32_t t = conv_date_to_time(y, mo, d, h, mi, se);
        s->time = t == conv_invalid_time ? 0 : t;
    }
}

const dev_driver_t dev_planet_ica102_driver = {
    VQX_CONTEXT(planet_ctx_t),
    .open = planet_open,
    .close = planet_close,
    .call = planet_call,
};
