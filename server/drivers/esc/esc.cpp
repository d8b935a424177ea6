// The ESC command protocol (see esc.h).
#include "esc/esc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Added to every checksum.
constexpr unsigned k_checksum_bias = 60;
// Returned by esc_receive in place of SYS_ERROR_TIMEOUT when the link is marked as network.
constexpr int k_error_network_timeout = 995;

const char *esc_state_name(esc_rx_state s) {
    switch (s) {
    case esc_rx_state::idle: return "IDLE";
    case esc_rx_state::command: return "COMMAND";
    case esc_rx_state::data: return "DATA";
    case esc_rx_state::cr: return "CR";
    case esc_rx_state::lf: return "LF";
    }
    return "?";
}

// Writes each byte as two hex digits and a blank, so 1B 05 gives "1B 05 "; with the terminating
// zero that exactly fills b. The cast to uint8_t keeps bytes above 0x7F from being sign-extended
// into more digits.
std::string esc_hex_groups(const char *bytes, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02X ", unsigned(uint8_t(bytes[i])));
        s += b;
    }
    return s;
}

void esc_dump(const esc_link_t *link, const char *answer) {
    // Tested before the call so that the hex string is not built when tracing is off.
    if (!sys_debug_trace_on(link->trace)) return;
    sys_log_debug(nullptr, link->trace_name, "rx: data so far: <ESC> cmd <%c> arg <%s>", answer[0],
                  esc_hex_groups(answer + 1, link->stored).c_str());
}

// Takes both letter cases, although esc_frame writes upper case only; -1 marks a character that is
// no hex digit.
int esc_hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The counter runs from -1 before the opening ";" through 0..134 inside the block. At 135 the
// closing ";" is due, and 136 means it has been seen.
bool esc_in_raw(const esc_link_t *link) {
    return link->raw_expected && link->raw >= 0 && link->raw < ESC_RAW_BLOCK;
}

// The end of a frame: LF, the checksum digits after the last ";".
int esc_finish(esc_link_t *link, char *answer, uint8_t b) {
    if (b != '\n') {
        esc_dump(link, answer);
        SYS_LOG_TRACE(link->trace, link->trace_name, "rx: state <LF> unexpected char <%02X> instead of <LF>", unsigned(b));
        return ESC_RX_BAD;
    }
    const uint32_t n = link->stored;
    // The separator and two checksum digits are stored along with the argument, so even an empty
    // argument gives 3 bytes.
    if (n < 3) {
        esc_dump(link, answer);
        SYS_LOG_TRACE(link->trace, link->trace_name, "rx: packet too short: len <%u>", unsigned(n));
        return ESC_RX_BAD;
    }
    const char *text = answer + 1;
    // The checksum is found from the end, as the argument may hold other ";" characters. With
    // "12;E0" stored, n is 5: the separator is at index 2, the digits at 3 and 4.
    const int hi = esc_hex_value(text[n - 2]), lo = esc_hex_value(text[n - 1]);
    if (text[n - 3] != ';' || hi < 0 || lo < 0) {
        esc_dump(link, answer);
        SYS_LOG_TRACE(link->trace, link->trace_name, "rx: invalid format of control sum");
        return ESC_RX_BAD;
    }
    // Covers the n - 3 bytes before the last separator. For letter A and "12" that is 65 + 60 + 49
    // + 50 = 224, or E0.
    const uint8_t sum = esc_checksum(answer[0], text, n - 3);
    if (sum != uint8_t(hi << 4 | lo)) {
        esc_dump(link, answer);
        SYS_LOG_TRACE(link->trace, link->trace_name, "rx: incorrect control sum");
        return ESC_RX_BAD;
    }
    // Puts the zero over the last separator, so the caller sees the argument without its checksum.
    // An argument with a raw block may hold zeros of its own, so its length cannot be taken with
    // strlen.
    answer[1 + n - 3] = '\0';
    if (sys_debug_trace_on(link->trace)) {
        const char *first = static_cast<const char *>(memchr(text, ';', n - 3));
        // A counter above 135 proves that the whole block was stored, so ESC_RAW_BLOCK bytes can
        // be dumped from behind the first ";".
        if (link->raw_expected && first != nullptr && link->raw > ESC_RAW_BLOCK) {
            const size_t before = size_t(first - text);
            sys_log_debug(nullptr, link->trace_name,
                          "rx: <ESC> cmd <%c> arg <%.*s{%s}> sum <0x%02X> <CR> <LF>", answer[0],
                          int(before), text, esc_hex_groups(first + 1, ESC_RAW_BLOCK).c_str(),
                          unsigned(sum));
        } else {
            sys_log_debug(nullptr, link->trace_name, "rx: <ESC> cmd <%c> arg <%s> sum <0x%02X> <CR> <LF>",
                          answer[0], text, unsigned(sum));
        }
    }
    link->state = esc_rx_state::idle;
    return ESC_RX_COMPLETE;
}

} // namespace

// The sum is kept in a wider type and cut to its low 8 bits at the end: letter Z with "99" gives
// 90 + 60 + 57 + 57 = 264, hence 08. With length 0 the argument is not read.
uint8_t esc_checksum(char letter, const void *argument, size_t length) {
    unsigned sum = uint8_t(letter) + k_checksum_bias;
    const auto *p = static_cast<const uint8_t *>(argument);
    for (size_t i = 0; i < length; i++) sum += p[i];
    return uint8_t(sum);
}

// The six bytes besides the argument are ESC, the letter, ";", two digits and CR; letter A with
// "12" makes 8 bytes. No terminating zero is written, so callers must use the returned length. A
// null argument counts as empty.
size_t esc_frame(char letter, const char *argument, char *frame) {
    const size_t n = argument != nullptr ? strnlen(argument, ESC_ARG_MAX) : 0;
    frame[0] = char(ESC_BYTE);
    frame[1] = letter;
    if (n > 0) memcpy(frame + 2, argument, n);
    const uint8_t sum = esc_checksum(letter, frame + 2, n);
    static constexpr char k_digits[] = "0123456789ABCDEF";
    frame[2 + n] = ';';
    frame[3 + n] = k_digits[sum >> 4];
    frame[4 + n] = k_digits[sum & 15];
    frame[5 + n] = '\r';
    return n + 6;
}

int esc_send(esc_link_t *link, const char *request, bool raw_block) {
    // Exactly the longest frame: esc_frame cuts the argument at ESC_ARG_MAX and adds six bytes.
    char frame[ESC_ARG_MAX + 6];
    const size_t n = esc_frame(request[0], request + 1, frame);
    if (sys_debug_trace_on(link->trace)) {
        sys_log_debug(nullptr, link->trace_name, "tx: <ESC> cmd <%c> arg <%.*s> sum <0x%02X> <CR>",
                      frame[1], int(n - 6), frame + 2,
                      unsigned(esc_checksum(frame[1], frame + 2, n - 6)));
    }
    uint32_t count = uint32_t(n);
    const int r = comm_device_write(link->channel, &count, frame, link->timeout_ms);
    if (r != 0) {
        SYS_LOG_TRACE(link->trace, link->trace_name, "tx: error %u", unsigned(r));
        return r;
    }
    // Set only once the write has succeeded; the receiver consults it to decide whether the first
    // ";" opens a raw block.
    link->raw_expected = raw_block;
    return 0;
}

int esc_rx_byte(esc_link_t *link, char *answer, uint8_t b) {
    // Must come before the other tests: raw data may contain ESC, CR or unprintable bytes, which
    // would otherwise restart, end or reject the frame.
    if (link->state == esc_rx_state::data && esc_in_raw(link)) {
        // Inside the raw block every byte is data; the answer's length limit still holds.
        if (link->stored >= ESC_STORED_MAX) {
            esc_dump(link, answer);
            SYS_LOG_TRACE(link->trace, link->trace_name,
                          "rx: state <DATA> extraneous char <0x%02X> len <%u>", unsigned(b),
                          unsigned(link->stored));
            return ESC_RX_BAD;
        }
        answer[1 + link->stored++] = char(b);
        link->raw++;
        return ESC_RX_MORE;
    }
    // Outside the raw block an ESC always starts a new frame. Falling back to idle lets the switch
    // below handle this same byte, so the new frame does not lose its start.
    if (b == ESC_BYTE && link->state != esc_rx_state::idle) {
        esc_dump(link, answer);
        SYS_LOG_TRACE(link->trace, link->trace_name, "rx: state <%s> unexpected <ESC>",
                      esc_state_name(link->state));
        link->state = esc_rx_state::idle;
    }
    switch (link->state) {
    case esc_rx_state::idle:
        if (b == ESC_BYTE) {
            link->state = esc_rx_state::command;
        } else {
            // Bytes before the first ESC are traced and skipped, not treated as a bad frame.
            SYS_LOG_TRACE(link->trace, link->trace_name, "rx: state <IDLE> unexpected char <0x%02X>", unsigned(b));
        }
        return ESC_RX_MORE;
    case esc_rx_state::command:
        if (b < 'A' || b > '[') {
            SYS_LOG_TRACE(link->trace, link->trace_name, "rx: state <COMMAND> unknown command <0x%02X>", unsigned(b));
            return ESC_RX_BAD;
        }
        answer[0] = char(b);
        // Everything belonging to the previous frame is reset here, so an interrupted frame leaves
        // no bytes or raw count behind.
        link->stored = 0;
        link->raw = -1;
        link->state = esc_rx_state::data;
        return ESC_RX_MORE;
    case esc_rx_state::data:
        // Checked before the length limit, so a frame with exactly ESC_STORED_MAX bytes can still
        // end. Its zero then goes to index 160, the last byte of the answer buffer.
        if (b == '\r') {
            answer[1 + link->stored] = '\0';
            link->state = esc_rx_state::lf;
            return ESC_RX_MORE;
        }
        if (link->stored >= ESC_STORED_MAX) {
            esc_dump(link, answer);
            SYS_LOG_TRACE(link->trace, link->trace_name, "rx: state <DATA> extraneous char <0x%02X> len <%u>",
                          unsigned(b), unsigned(link->stored));
            return ESC_RX_BAD;
        }
        if (b < 0x20 || b > 0x7E) {
            esc_dump(link, answer);
            SYS_LOG_TRACE(link->trace, link->trace_name, "rx: state <DATA> char out of allowed range <0x%02X>", unsigned(b));
            return ESC_RX_BAD;
        }
        // The opening ";" sets the counter to 0 and is stored below without being counted. The
        // next 135 bytes take the branch at the top, after which a ";" is required here; moving on
        // to 136 makes later ";" characters ordinary text.
        if (link->raw_expected) {
            if (link->raw == -1 && b == ';') {
                link->raw = 0;
            } else if (link->raw == ESC_RAW_BLOCK) {
                if (b != ';') {
                    esc_dump(link, answer);
                    SYS_LOG_TRACE(link->trace, link->trace_name,
                                  "rx: state <DATA> unexpected bin data delimiter <0x%02X>", unsigned(b));
                    return ESC_RX_BAD;
                }
                link->raw = ESC_RAW_BLOCK + 1;
            }
        }
        answer[1 + link->stored++] = char(b);
        return ESC_RX_MORE;
    case esc_rx_state::lf:
        return esc_finish(link, answer, b);
    case esc_rx_state::cr:
        break;
    }
    link->state = esc_rx_state::idle;
    return ESC_RX_MORE;
}

int esc_receive(esc_link_t *link, char *answer, char expected, uint32_t timeout_ms) {
    // Applies to each single byte, not to the whole answer.
    if (timeout_ms == 0) timeout_ms = link->timeout_ms;
    link->state = esc_rx_state::idle;
    link->stored = 0;
    // Each pass takes one byte or ends with the read's error; a frame of another letter starts
    // the wait over, the channel's time-out bounding each byte.
    for (;;) {
        uint8_t b = 0;
        uint32_t count = 1;
        int r = comm_device_read(link->channel, &count, &b, timeout_ms);
        // A read that succeeds without delivering a byte is handled as a time-out.
        if (r == 0 && count != 1) r = SYS_ERROR_TIMEOUT;
        if (r != 0) {
            if (r == SYS_ERROR_TIMEOUT) {
                if (link->state == esc_rx_state::idle) {
                    SYS_LOG_TRACE(link->trace, link->trace_name, "rx: timeout, no answer");
                } else {
                    SYS_LOG_TRACE(link->trace, link->trace_name, "rx: timeout within partially received packet");
                    esc_dump(link, answer);
                }
                return link->network ? k_error_network_timeout : SYS_ERROR_TIMEOUT;
            }
            // Closing is passed on without a trace line.
            if (r != SYS_E_CLOSING) SYS_LOG_TRACE(link->trace, link->trace_name, "rx: error %u", unsigned(r));
            return r;
        }
        const int step = esc_rx_byte(link, answer, b);
        if (step == ESC_RX_BAD) return SYS_ERROR_INVALID_DATA;
        if (step == ESC_RX_MORE) continue;
        // Reached only with a complete frame whose checksum was right; a wrong letter is dropped
        // and reading goes on without sending the request again.
        if (expected != 0 && answer[0] != expected) {
            SYS_LOG_TRACE(link->trace, link->trace_name, "rx: unexpected packet: received <%c> expected <%c>",
                          answer[0], expected);
            link->state = esc_rx_state::idle;
            continue;
        }
        return 0;
    }
}

int esc_exchange(esc_link_t *link, const char *request, bool raw_block, char *answer,
                 char expected, uint32_t timeout_ms) {
    // Returns success with the answer buffer untouched and without calling forget.
    if (link->attempts == 0) return 0;
    int r = 0;
    for (uint32_t k = 1; k <= link->attempts; k++) {
        // Here r still holds the previous pass's result, so the first pass never waits. The pause
        // comes before the flush below, so input arriving meanwhile is discarded too.
        if (r == SYS_ERROR_INVALID_DATA) {
            SYS_LOG_TRACE(link->trace, link->trace_name, "rx: data error");
            sys_sleep(link->pause_ms);
        }
        if (k > 1) {
            SYS_LOG_TRACE(link->trace, link->trace_name, "retry #%u/%u", unsigned(k), unsigned(link->attempts));
            if (link->callback != nullptr) {
                // The share of attempts used up, as a negative rounded percentage: with 3 attempts
                // the second reports -33 (1000 / 3 = 333, plus 5, over 10) and the third -67.
                const int value = -int((1000 * (k - 1) / link->attempts + 5) / 10);
                const int stop = link->callback(link->user, DEV_PROGRESS_KIND, value, 0, 0);
                if (stop != 0) {
                    // A nonzero answer from the callback ends the exchange and becomes its result.
                    r = stop;
                    break;
                }
            }
            // Drops what is left of the earlier answer, which would otherwise be read as the start
            // of the reply to the repeated request.
            const int f = comm_device_flush(link->channel);
            if (f != 0) {
                r = f;
                break;
            }
        }
        r = esc_send(link, request, raw_block);
        if (r == 0) {
            r = esc_receive(link, answer, expected, timeout_ms);
            if (r == 0) return 0;
        }
        // Other errors, from the write or the read, use up one attempt and go round again.
        if (r == SYS_ERROR_NOT_SUPPORTED) break;
    }
    // Reached on each failure, including a stop by the callback or a failed flush.
    if (link->forget != nullptr) link->forget(link->owner);
    return r;
}
