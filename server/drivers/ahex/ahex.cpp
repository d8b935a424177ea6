// The ASCII-hex register protocol: frame, receiver and query (see ahex.h).
#include "ahex/ahex.h"

#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

namespace {

constexpr char k_digits[] = "0123456789ABCDEF";
// Wait after a failed answer before the input is flushed: lets the rest of a bad line arrive.
constexpr uint32_t k_settle_ms = 1000;
constexpr uint32_t k_default_timeout_ms = 4000;

void ahex_trace_attempt(const ahex_link_t *link, uint8_t kind, uint32_t attempt,
                        uint32_t attempts) {
    if (link->trace_style == ahex_trace_style::detailed) {
        SYS_LOG_TRACE(link->trace, link->trace_name, " query %u: attempt #%u/%u", unsigned(kind),
                      unsigned(attempt), unsigned(attempts));
    } else {
        SYS_LOG_TRACE(link->trace, link->trace_name, "query: attempt #%u/%u", unsigned(attempt),
                      unsigned(attempts));
    }
}

void ahex_trace_step(const ahex_link_t *link, uint8_t kind, const char *step) {
    if (link->trace_style != ahex_trace_style::detailed) return;
    SYS_LOG_TRACE(link->trace, link->trace_name, " query %u: %s", unsigned(kind), step);
}

} // namespace

void ahex_link_open(ahex_link_t *link, comm_device_t *channel, const ahex_kind_t *kinds,
                    uint32_t kind_count) {
    link->channel = channel;
    link->kinds = kinds;
    link->kind_count = kind_count;
    link->callback = nullptr;
    link->user = nullptr;
    link->identified = false;
    link->rx_state = AHEX_RX_IDLE;
    link->rx_count = 0;
    link->rx_text[0] = '\0';
    link->in_pos = link->in_len = 0;
}

uint8_t ahex_kind_of(const ahex_link_t *link, const char *code) {
    for (uint32_t i = 0; i < link->kind_count && i < 255; i++) {
        if (strncmp(link->kinds[i].code, code, 4) == 0) return uint8_t(i + 1);
    }
    return 0;
}

int ahex_request_set(ahex_request_t *request, uint8_t kind, const char *data) {
    request->kind = kind;
    request->data[0] = '\0';
    if (data == nullptr) return 0;
    const size_t n = strlen(data);
    if (n > AHEX_DATA_MAX) return SYS_ERROR_INVALID_PARAMETER;
    memcpy(request->data, data, n + 1);
    return 0;
}

int ahex_frame(const ahex_link_t *link, const ahex_request_t *request, char *frame,
               size_t *length) {
    if (request->kind == 0 || request->kind > link->kind_count) return SYS_ERROR_INVALID_PARAMETER;
    const ahex_kind_t &row = link->kinds[request->kind - 1];
    const size_t data_length = strnlen(request->data, sizeof request->data);
    if (data_length > 0 && !row.data) return SYS_ERROR_INVALID_PARAMETER;
    // Command, address and data must leave room for LRC, CR LF and the NUL in 256 bytes.
    if (data_length > AHEX_DATA_MAX) return SYS_ERROR_INVALID_PARAMETER;
    memcpy(frame, row.code, 4);
    frame[4] = '0';
    frame[5] = '0';
    memcpy(frame + 6, request->data, data_length);
    const size_t n = 6 + data_length;
    // The LRC covers whole pairs; an odd last character is sent but not covered.
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint8_t b = 0;
        if (!hex_pair_to_byte(frame[i], frame[i + 1], &b)) return SYS_ERROR_INVALID_PARAMETER;
        sum += b;
    }
    const uint8_t lrc = uint8_t(0x100 - (sum & 0xFF));
    frame[n] = k_digits[lrc >> 4];
    frame[n + 1] = k_digits[lrc & 0x0F];
    frame[n + 2] = '\r';
    frame[n + 3] = '\n';
    *length = n + 4;
    return 0;
}

int ahex_build_request(ahex_link_t *link, const ahex_request_t *request) {
    char frame[AHEX_FRAME_MAX];
    size_t length = 0;
    int r = ahex_frame(link, request, frame, &length);
    if (r != 0) return r;
    uint32_t count = uint32_t(length);
    return comm_device_write(link->channel, &count, frame, COMM_TIMEOUT_INFINITE);
}

bool ahex_lrc_ok(const char *text, size_t length) {
    auto at = [&](size_t i) { return i < length ? hex_digit_value(text[i]) : 0; };
    uint32_t sum = 0;
    size_t i = 0;
    while (i < length) {
        if (text[i] == ':') {
            i++;
            if (i >= length) break;
        }
        sum += uint32_t(at(i) << 4 | at(i + 1));
        i += 2;
    }
    return (sum & 0xFF) == 0;
}

int ahex_rx_char(ahex_link_t *link, ahex_answer_t *answer, uint8_t byte) {
    switch (link->rx_state) {
    case AHEX_RX_IDLE:
        // No answer starts with LF: one here is what is left of a line already rejected (the
        // LF after a doubled CR), and the next line starts after it.
        if (byte == '\n') return AHEX_RX_MORE;
        link->rx_count = 0;
        link->rx_state = AHEX_RX_LINE;
        [[fallthrough]];
    case AHEX_RX_LINE:
        if (byte == '\r') {
            link->rx_text[link->rx_count] = '\0';
            link->rx_state = AHEX_RX_CR;
        } else if (link->rx_count < AHEX_LINE_MAX) {
            link->rx_text[link->rx_count++] = char(byte);
        }
        return AHEX_RX_MORE;
    case AHEX_RX_CR:
        break;
    default:
        return AHEX_RX_MORE;
    }
    link->rx_state = AHEX_RX_IDLE;
    if (byte != '\n' || link->rx_count < 3) return AHEX_RX_REJECTED;
    if (!ahex_lrc_ok(link->rx_text, link->rx_count)) return AHEX_RX_REJECTED;
    const uint8_t kind = link->rx_count >= 4 ? ahex_kind_of(link, link->rx_text) : 0;
    if (kind == 0) return AHEX_RX_REJECTED;
    answer->kind = kind;
    answer->length = link->rx_count;
    memcpy(answer->text, link->rx_text, link->rx_count + 1);
    return AHEX_RX_DONE;
}

int ahex_read_answer(ahex_link_t *link, ahex_answer_t *answer, uint32_t timeout_ms) {
    // Each pass takes a byte or waits for bytes; a silent or failing channel ends it with the
    // read's error, a line's end or rejection with its result.
    for (;;) {
        if (link->in_pos >= link->in_len) {
            uint32_t count = sizeof link->in;
            int r = comm_device_read_some(link->channel, 1, &count, link->in, timeout_ms);
            if (count > sizeof link->in) count = 0;
            link->in_pos = 0;
            link->in_len = count;
            if (count == 0) return r != 0 ? r : SYS_ERROR_TIMEOUT;
        }
        const int r = ahex_rx_char(link, answer, link->in[link->in_pos++]);
        if (r == AHEX_RX_DONE) return 0;
        if (r == AHEX_RX_REJECTED) return SYS_ERROR_INVALID_DATA;
    }
}

int ahex_flush(ahex_link_t *link) {
    link->in_pos = link->in_len = 0;
    return comm_device_flush(link->channel);
}

int ahex_query(ahex_link_t *link, const ahex_request_t *request, ahex_answer_t *answer,
               uint8_t expected_kind, uint32_t timeout_ms, uint32_t attempts) {
    if (attempts == 0) attempts = link->attempts;
    if (attempts == 0) attempts = 1;
    if (timeout_ms == 0) timeout_ms = k_default_timeout_ms;
    int result = SYS_ERROR_TIMEOUT;
    for (uint32_t i = 0; i < attempts; i++) {
        ahex_trace_attempt(link, request->kind, i + 1, attempts);
        if (i > 0 && link->callback != nullptr) {
            const int value = -int((i * 1000 / attempts + 5) / 10);
            const int stop = link->callback(link->user, DEV_PROGRESS_KIND, value, 0, 0);
            if (stop != 0) {
                ahex_trace_step(link, request->kind, "progress error");
                return stop;
            }
        }
        if (result == SYS_ERROR_INVALID_DATA) sys_sleep(link->pause_ms);
        ahex_trace_step(link, request->kind, "send packet");
        result = ahex_build_request(link, request);
        if (result == SYS_ERROR_INVALID_PARAMETER) return result; // not buildable: no attempt
        if (result == 0) {
            ahex_trace_step(link, request->kind, "get answer");
            result = ahex_read_answer(link, answer, timeout_ms);
            if (result == 0 && expected_kind != 0 && answer->kind != expected_kind) {
                result = SYS_ERROR_INVALID_DATA;
            }
            if (result == 0) {
                ahex_trace_step(link, request->kind, "done");
                return 0;
            }
            sys_sleep(k_settle_ms);
            ahex_flush(link);
        }
        ahex_trace_step(link, request->kind, "error");
        link->identified = false;
    }
    return result;
}

int ahex_query_async(ahex_link_t *link, const ahex_request_t *request, sys_event_t *event,
                     uint32_t timeout_ms) {
    if (event == nullptr) return ahex_build_request(link, request);
    const uint32_t attempts = link->attempts != 0 ? link->attempts : 1;
    if (timeout_ms == 0) timeout_ms = link->timeout_ms;
    sys_event_reset(event);
    int result = SYS_ERROR_TIMEOUT;
    for (uint32_t i = 0; i < attempts; i++) {
        ahex_trace_attempt(link, request->kind, i + 1, attempts);
        if (i > 0 && link->callback != nullptr) {
            const int value = -int((i * 1000 / attempts + 5) / 10);
            const int stop = link->callback(link->user, DEV_PROGRESS_KIND, value, 0, 0);
            if (stop != 0) return stop;
        }
        result = ahex_build_request(link, request);
        if (result == SYS_ERROR_INVALID_PARAMETER) return result;
        if (result != 0) continue;
        int signalled = 0;
        result = sys_event_wait_with_timeout(event, timeout_ms, &signalled);
        if (result == 0 && signalled != 0) return 0;
        if (result == 0) result = SYS_ERROR_TIMEOUT;
    }
    return result;
}

uint32_t ahex_digit(const ahex_answer_t *answer, size_t i) {
    return i < answer->length ? uint32_t(hex_digit_value(answer->text[i])) : 0;
}

uint32_t ahex_hex(const ahex_answer_t *answer, size_t i, unsigned digits) {
    uint32_t v = 0;
    for (unsigned k = 0; k < digits && k < 8; k++) v = v << 4 | ahex_digit(answer, i + k);
    return v;
}

int32_t ahex_signed(const ahex_answer_t *answer, size_t i, unsigned digits) {
    if (digits == 0) return 0;
    if (digits > 8) digits = 8;
    return conv_sign_extend(ahex_hex(answer, i, digits), digits * 4);
}

bool ahex_echo_ok(const ahex_answer_t *answer, const char *code) {
    return answer->length >= 7 && strncmp(answer->text, code, 4) == 0 &&
           memcmp(answer->text + 4, "00:", 3) == 0;
}
