// The send, suppression and text helpers shared by the display board drivers (display.h).
#include "display/display.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Carries a finished frame to the comm device and keeps the state by which the drivers decide
// whether to send at all. A driver asks display_value_suppressed first, sends with display_send,
// and calls display_remember only after success. Those steps share mode, last, last_send and
// sent_once in the context, so a driver that skips one of them changes what the next request does.
// The remaining helpers turn record fields into board text and check acknowledgements.
constexpr uint32_t display_chunk_pause_ms = 20;

display_ctx_t *display_context(void *ctx) { return static_cast<display_ctx_t *>(ctx); }

} // namespace

int display_init(void *ctx) {
    display_ctx_t *c = display_context(ctx);
    if (c == nullptr) return SYS_E_INTERNAL;
    // DISPLAY_MODE_VALUE is 0, so a zeroed mode would let an all-zero record match the empty
    // c->last; 255 rules that out.
    c->mode = DISPLAY_MODE_NONE;
    c->init_time = sys_tick_sec();
    return 0;
}

int display_open_serial(display_ctx_t *c, const dev_driver_open_t *open, uint32_t baud) {
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    c->closed = 0;
    // A null channel is accepted here and refused later by display_send. The mode and the
    // remembered record are not touched by an open.
    if (c->comm != nullptr) {
        serial_settings_t s{baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE,
                            SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int display_send(display_ctx_t *c, const std::string &frame, uint32_t write_timeout_ms,
                 int category, const char *name) {
    if (c->closed) return SYS_E_CLOSING;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    size_t offset = 0;
    // Bounded: every chunk is written or the send ends.
    while (offset < frame.size()) {
        // A 450-byte frame goes out as 200, 200 and 50 bytes. The size comes from the string, so
        // zero bytes inside a frame are sent like others.
        const size_t n = frame.size() - offset < DISPLAY_CHUNK ? frame.size() - offset : DISPLAY_CHUNK;
        int r = 0;
        for (uint32_t attempt = 0; attempt < c->attempts; ++attempt) {
            if (attempt > 0) {
                if (c->callback != nullptr) {
                    // Progress is a negative, rounded percentage of the attempts used: with 4
                    // attempts the repeats report -25, -50 and -75. A callback result other than 0
                    // ends the send and is returned.
                    const int value = -int((1000 * attempt / c->attempts + 5) / 10);
                    const int cr = c->callback(c->user, DEV_PROGRESS_KIND, value, 0, 0);
                    if (cr != 0) return cr;
                }
                // Other errors are retried without a pause.
                if (r == SYS_ERROR_INVALID_DATA) sys_sleep(c->pause_ms);
            }
            SYS_LOG_TRACE(category, name, "query: attempt #%u/%u", attempt + 1, c->attempts);
            uint32_t length = uint32_t(n);
            r = comm_device_write(c->comm, &length, frame.data() + offset, write_timeout_ms);
            if (r == 0) break;
        }
        if (r != 0) return r;
        sys_sleep(display_chunk_pause_ms);
        offset += n;
    }
    // Reached only when the whole frame is written; the repeat windows count from here.
    c->last_send = sys_tick_sec();
    c->sent_once = true;
    return 0;
}

bool display_value_suppressed(const display_ctx_t *c, const void *record, size_t size, int window) {
    // Compares the whole record, including bytes after a field's NUL, so leftovers there make two
    // equal texts differ. size must not exceed c->last, which has room for the largest record, 572
    // bytes. With a window of 30, a value sent at second 100 is held back up to 129 and sent again
    // at 130.
    if (record == nullptr || c->mode != DISPLAY_MODE_VALUE || memcmp(c->last, record, size) != 0)
        return false;
    return window < 0 || (c->sent_once && sys_tick_sec() - c->last_send < uint64_t(window));
}

int display_notice_sent(display_ctx_t *c, int r) {
    if (r == 0) {
        display_remember(c, DISPLAY_MODE_NOTICE, nullptr, 0);
        c->closed = 1;
    }
    return r;
}

void display_remember(display_ctx_t *c, uint8_t mode, const void *record, size_t size) {
    // A value shown without a record is nothing a later record can equal.
    c->mode = record == nullptr && mode == DISPLAY_MODE_VALUE ? DISPLAY_MODE_NONE : mode;
    // Clearing first keeps the tail of a longer earlier record from staying behind a shorter one.
    memset(c->last, 0, sizeof c->last);
    if (record != nullptr) memcpy(c->last, record, size < sizeof c->last ? size : sizeof c->last);
}

std::string display_ascii(const std::string &text) {
    std::vector<char> out(text.size() + 1);
    const size_t n = string_to_ascii(text.c_str(), out.data(), out.size());
    return std::string(out.data(), n);
}

bool display_ack_ok(const char *got, uint32_t n, uint32_t length, const char *expected) {
    // The want <= length test keeps memcmp within the bytes read. Bytes beyond the expected text
    // count towards the length but are not compared.
    const size_t want = strlen(expected);
    return n == length && want <= length && memcmp(got, expected, want) == 0;
}

// "<RPA>" is 3C 52 50 41 3E, which combine to 41; an empty text gives "00".
std::string display_xor_hex(const std::string &text) {
    uint8_t x = 0;
    for (char ch : text) x ^= uint8_t(ch);
    char hex[3];
    snprintf(hex, sizeof hex, "%02X", x);
    return hex;
}

// strnlen allows for a field filled to its last byte with no NUL.
std::string display_field(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }
