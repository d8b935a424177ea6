// The letter-command protocol (see letter.h).
#include "letter/letter.h"

#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Wait after a failed answer before the input is flushed: lets the rest of a bad line arrive.
constexpr uint32_t k_settle_ms = 1000;
constexpr uint32_t k_rx_line = 0, k_rx_cr = 1;

} // namespace

uint8_t letter_kind(const letter_link_t *link, const char *command) {
    for (uint32_t i = 0; i < link->command_count && i < 255; i++) {
        if (strncmp(link->commands[i].command, command, 2) == 0) return uint8_t(i + 1);
    }
    return 0;
}

uint8_t letter_recognise(const letter_link_t *link, const char *text, size_t length) {
    for (uint32_t i = 0; i < link->rule_count; i++) {
        const letter_answer_rule_t &r = link->rules[i];
        const size_t n = strlen(r.text);
        if (r.offset + n <= length && memcmp(text + r.offset, r.text, n) == 0) return r.kind;
    }
    return 0;
}

int letter_rx_byte(letter_link_t *link, letter_answer_t *answer, uint8_t byte) {
    if (link->rx_state == k_rx_line) {
        if (byte == '\r') {
            link->rx_text[link->rx_count] = '\0';
            link->rx_state = k_rx_cr;
        } else if (link->rx_count < LETTER_LINE_MAX) {
            link->rx_text[link->rx_count++] = char(byte);
        }
        return 1;
    }
    const uint32_t n = link->rx_count;
    link->rx_state = k_rx_line;
    link->rx_count = 0;
    if (byte != '\n' || n < 2) return SYS_ERROR_INVALID_DATA;
    const uint8_t kind = letter_recognise(link, link->rx_text, n);
    if (kind == 0) return SYS_ERROR_INVALID_DATA;
    answer->kind = kind;
    answer->length = n;
    memcpy(answer->text, link->rx_text, n + 1);
    return 0;
}

int letter_send(letter_link_t *link, uint8_t kind, const char *data) {
    if (kind == 0 || kind > link->command_count) return SYS_ERROR_INVALID_PARAMETER;
    const letter_command_t &c = link->commands[kind - 1];
    const size_t n = data != nullptr ? strnlen(data, LETTER_DATA_MAX + 1) : 0;
    if ((n > 0 && !c.data) || n > LETTER_DATA_MAX) return SYS_ERROR_INVALID_PARAMETER;
    char frame[2 + LETTER_DATA_MAX + 2];
    memcpy(frame, c.command, 2);
    if (n > 0) memcpy(frame + 2, data, n);
    frame[2 + n] = '\r';
    frame[3 + n] = '\n';
    uint32_t count = uint32_t(n + 4);
    return comm_device_write(link->channel, &count, frame, COMM_TIMEOUT_INFINITE);
}

namespace {

int letter_read_answer(letter_link_t *link, letter_answer_t *answer, uint32_t timeout_ms) {
    link->rx_state = k_rx_line;
    link->rx_count = 0;
    // One byte per read, each within the time-out; a line's end decides.
    for (;;) {
        uint8_t b = 0;
        uint32_t count = 1;
        int r = comm_device_read(link->channel, &count, &b, timeout_ms);
        if (r == 0 && count != 1) r = SYS_ERROR_TIMEOUT;
        if (r != 0) return r;
        r = letter_rx_byte(link, answer, b);
        if (r != 1) return r;
    }
}

} // namespace

int letter_query(letter_link_t *link, uint8_t kind, const char *data, letter_answer_t *answer,
                 uint8_t expected, uint32_t timeout_ms, bool retry) {
    const uint32_t attempts = retry ? (link->attempts != 0 ? link->attempts : 1) : 1;
    if (timeout_ms == 0) timeout_ms = link->timeout_ms;
    int result = SYS_ERROR_TIMEOUT;
    for (uint32_t i = 0; i < attempts; i++) {
        SYS_LOG_TRACE(link->trace, link->trace_name, "query: attempt #%u/%u", unsigned(i + 1),
                      unsigned(attempts));
        if (i > 0 && link->callback != nullptr) {
            const int value = -int((i * 1000 / attempts + 5) / 10);
            const int stop = link->callback(link->user, DEV_PROGRESS_KIND, value, 0, 0);
            if (stop != 0) return stop;
        }
        if (result == SYS_ERROR_INVALID_DATA) sys_sleep(link->pause_ms);
        // What waits on the line is no answer to this request: a late answer of an exchange
        // that was given up, taken for this one, would leave every later answer one behind.
        comm_device_flush(link->channel);
        result = letter_send(link, kind, data);
        if (result == SYS_ERROR_INVALID_PARAMETER) return result;
        if (result == 0) {
            result = letter_read_answer(link, answer, timeout_ms);
            if (result == 0 && expected != 0 && answer->kind != expected) result = SYS_ERROR_INVALID_DATA;
            if (result == 0) return 0;
            sys_sleep(k_settle_ms);
            comm_device_flush(link->channel);
        }
        link->identified = false;
    }
    return result;
}

unsigned letter_digit(const letter_answer_t *a, size_t i) {
    if (i >= a->length) return 0;
    const char c = a->text[i];
    return c >= '0' && c <= '9' ? unsigned(c - '0') : 0;
}

unsigned letter_hex_byte(const letter_answer_t *a, size_t i) {
    if (i + 1 >= a->length) return 0;
    return unsigned(hex_digit_value(a->text[i]) << 4 | hex_digit_value(a->text[i + 1]));
}

bool letter_starts(const letter_answer_t &a, const char *prefix, size_t min_length) {
    return a.length >= min_length && strncmp(a.text, prefix, strlen(prefix)) == 0;
}

unsigned letter_digit_bit(const letter_answer_t &a, size_t i, unsigned bit) {
    return (unsigned(hex_digit_value(i < a.length ? a.text[i] : '0')) >> bit) & 1;
}
