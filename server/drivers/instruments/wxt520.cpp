/*
 * Polls the transmitter over a serial channel and turns its text answer into scaled integers. A
 * poll goes through wxt520_exchange, which sends the command, gathers the answer and retries on
 * failure. The answer then passes wxt520_check, loses its CRC characters in wxt520_without_crc and
 * is read field by field by wxt520_parse. That order matters, because the check needs the CRC
 * characters and the parser needs them gone. The context holds just the channel and the address
 * that open stored, so nothing carries over from one poll to the next.
 */
#include "instruments/wxt520.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"

namespace {

sys_debug_category_t g_wxt520_debug;
// The constant exists for its initializer, which registers the trace category during static
// initialization.
[[maybe_unused]] const int g_wxt520_category = sys_debug_trace_register(&g_wxt520_debug, "wxt520");

#define WXT520_DEBUG(...) SYS_LOG_TRACE(g_wxt520_debug.number, "wxt520", __VA_ARGS__)

constexpr uint32_t wxt520_baud = 19200;
constexpr uint32_t wxt520_write_ms = 2000;
constexpr uint32_t wxt520_first_ms = 2000;
// The silence that marks the end of an answer. A longer value delays each exchange by as much; a
// shorter one could split an answer whose bytes arrive with gaps.
constexpr uint32_t wxt520_next_ms = 100;
constexpr size_t wxt520_answer_max = 511;
constexpr int wxt520_attempts = 2;

struct wxt520_ctx_t {
    comm_device_t *comm = nullptr;
    char address = '0';
};

// Reads one byte at a time until a pause after the first byte, or the answer's limit.
int wxt520_read(wxt520_ctx_t *c, std::string *answer) {
    answer->clear();
    while (answer->size() < wxt520_answer_max) {
        char ch = 0;
        uint32_t n = 1;
        const int r = comm_device_read(c->comm, &n, &ch, answer->empty() ? wxt520_first_ms : wxt520_next_ms);
        // A time-out after at least one byte is the normal end of an answer. With nothing received
        // it falls through to the next line and is reported as an error.
        if (r == SYS_ERROR_TIMEOUT && !answer->empty()) return 0;
        if (r != 0) return r;
        *answer += ch;
    }
    WXT520_DEBUG("rx too long, address: <%c>", c->address);
    return 0;
}

// Sends the command and reads the answer, at most twice. A failed write, a silent line and, with
// crc set, a bad checksum all lead to the second attempt; the caller gets the last attempt's
// error.
int wxt520_exchange(wxt520_ctx_t *c, const std::string &command, bool crc, std::string *answer) {
    int r = 0;
    for (int attempt = 0; attempt < wxt520_attempts; ++attempt) {
        // Late or damaged bytes of the first attempt must be dropped, or they would be read as the
        // start of the second answer.
        if (attempt > 0) {
            WXT520_DEBUG("flush comm, address: <%c>", c->address);
            (void)comm_device_flush(c->comm);
        }
        uint32_t n = uint32_t(command.size());
        r = comm_device_write(c->comm, &n, command.data(), wxt520_write_ms);
        if (r == 0) r = wxt520_read(c, answer);
        if (r == 0 && crc) {
            r = wxt520_check(*answer);
            if (r != 0) WXT520_DEBUG("data crc error, address: <%c>", c->address);
        }
        if (r == 0) return 0;
    }
    return r;
}

struct wxt520_field {
    const char *name;
    char unit;
    int scale; // 10 or 100: rounded; 1: integer
    // Index into the record's valid array, whose order differs from this table's: Pa is the third
    // row here but sets valid[4].
    int valid_index;
};

// A new row also needs its own branch in wxt520_store, where the final else puts every name not
// listed before it into hi.
const wxt520_field wxt520_fields[] = {
    {"Ta", 'C', 10, 0}, {"Ua", 'P', 10, 1}, {"Pa", 'H', 10, 4},  {"Dm", 'D', 1, 3},  {"Sm", 'M', 10, 2},  {"Rc", 'M', 100, 5},
    {"Rd", 's', 1, 6},  {"Ri", 'M', 10, 7}, {"Hc", 'M', 10, 8},  {"Hd", 's', 1, 9},  {"Hi", 'M', 10, 10},
};

void wxt520_store(wxt520_values_t *v, const char *name, long value) {
    if (strcmp(name, "Ta") == 0) v->ta = int16_t(value);
    else if (strcmp(name, "Ua") == 0) v->ua = uint16_t(value);
    else if (strcmp(name, "Pa") == 0) v->pa = uint16_t(value);
    else if (strcmp(name, "Dm") == 0) v->dm = uint32_t(value);
    else if (strcmp(name, "Sm") == 0) v->sm = uint16_t(value);
    else if (strcmp(name, "Rc") == 0) v->rc = uint32_t(value);
    else if (strcmp(name, "Rd") == 0) v->rd = uint32_t(value);
    else if (strcmp(name, "Ri") == 0) v->ri = uint16_t(value);
    else if (strcmp(name, "Hc") == 0) v->hc = uint32_t(value);
    else if (strcmp(name, "Hd") == 0) v->hd = uint32_t(value);
    else v->hi = uint16_t(value);
}

int wxt520_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<wxt520_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    // The pointer carries a number, not an address to follow: a parameter of 0x30 selects the
    // transmitter '0'.
    c->address = char(reinterpret_cast<uintptr_t>(open->param) & 0xFF);
    // Opening without a channel succeeds; the requests themselves then return SYS_E_INTERNAL.
    if (c->comm != nullptr) {
        serial_settings_t s{wxt520_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int wxt520_close(void *) { return 0; }

int wxt520_poll(wxt520_ctx_t *c, wxt520_values_t &values) {
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    wxt520_values_t *v = &values;
    // Cleared before the exchange, so a failed poll leaves every valid byte 0. A successful poll
    // may also lack some values, so callers need to look at the valid bytes as well as the result.
    memset(v, 0, sizeof *v);
    std::string answer;
    const std::string head = std::string(1, c->address) + "r";
    // The CRC covers the address and the letter, not the line end: for address '0' the command is
    // "0rBVT" CR LF.
    const int r = wxt520_exchange(c, head + wxt520_crc(head) + "\r\n", true, &answer);
    if (r != 0) return r;
    wxt520_parse(wxt520_without_crc(answer), v);
    return 0;
}

int wxt520_reset_rain(wxt520_ctx_t *c) {
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    std::string answer;
    int r = wxt520_exchange(c, std::string(1, c->address) + "XZRU\r\n", false, &answer);
    // The intensity is reset only after the counter's command was answered. The content of either
    // answer is not looked at.
    if (r == 0) r = wxt520_exchange(c, std::string(1, c->address) + "XZRI\r\n", false, &answer);
    return r;
}

using wxt520_rows = dev_requests<wxt520_ctx_t>;
constexpr dev_request_row_t wxt520_request_rows[] = {
    wxt520_rows::row<wxt520_poll_request, wxt520_poll>(),
    wxt520_rows::row<wxt520_reset_rain_request, wxt520_reset_rain>(),
};
constexpr dev_request_table_t wxt520_requests = dev_request_table("wxt520", wxt520_request_rows);

int wxt520_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&wxt520_requests, ctx, request);
}

} // namespace

std::string wxt520_crc(const std::string &text) {
    uint16_t crc = 0;
    for (char ch : text) {
        crc ^= uint8_t(ch);
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    // Splits the 16 bits into 4, 6 and 6, high bits first. For "0r" the CRC is 0x2594, giving 2,
    // 0x16 and 0x14, hence "BVT". The added 0x40 keeps the characters in 0x40 to 0x7F, so none can
    // be mistaken for CR, LF or a comma.
    return {char(0x40 | (crc >> 12)), char(0x40 | ((crc >> 6) & 0x3F)), char(0x40 | (crc & 0x3F))};
}

int wxt520_check(const std::string &answer) {
    // The shortest acceptable line is one character of text, three of CRC, CR and LF, six bytes in
    // all.
    if (answer.size() <= 5) return SYS_ERROR_INVALID_DATA;
    size_t start = 0;
    bool checked = false;
    // Bounded: each round moves past one CR.
    while (start < answer.size()) {
        const size_t cr = answer.find('\r', start);
        if (cr == std::string::npos) break;
        if (cr + 1 >= answer.size() || answer[cr + 1] != '\n') return SYS_ERROR_INVALID_DATA;
        const std::string line = answer.substr(start, cr - start);
        if (line.size() < 4) return SYS_ERROR_INVALID_DATA;
        if (wxt520_crc(line.substr(0, line.size() - 3)) != line.substr(line.size() - 3)) return SYS_ERROR_INVALID_DATA;
        checked = true;
        start = cr + 2;
    }
    return checked ? 0 : SYS_ERROR_INVALID_DATA;
}

std::string wxt520_without_crc(const std::string &answer) {
    std::string out;
    size_t start = 0;
    // Bounded: each round moves past one CR.
    while (start < answer.size()) {
        const size_t cr = answer.find('\r', start);
        if (cr == std::string::npos || cr < start + 3) {
            out += answer.substr(start);
            break;
        }
        out += answer.substr(start, cr - 3 - start);
        out += '\r';
        // Steps over the CR only, so the LF stays at the head of the next piece. The parser looks
        // for a comma before each name and is not disturbed by it.
        start = cr + 1;
    }
    return out;
}

void wxt520_parse(const std::string &answer, wxt520_values_t *v) {
    for (const wxt520_field &f : wxt520_fields) {
        // The comma ties the match to the start of a field; the first field qualifies because the
        // answer's prefix comes before it.
        const std::string key = std::string(",") + f.name + "=";
        const size_t at = answer.find(key);
        if (at == std::string::npos) {
            WXT520_DEBUG("parse error, query: %s, buffer: %s", f.name, answer.c_str());
            continue;
        }
        const size_t from = at + key.size();
        const size_t end = answer.find_first_of(",\r", from);
        const std::string value = answer.substr(from, (end == std::string::npos ? answer.size() : end) - from);
        // The unit letter must be the expected one, since the scaling assumes that unit: a speed
        // of "1.2K" is refused where "1.2M" is stored as 12.
        if (value.size() > 64 || value.size() < 2 || value.back() != f.unit) {
            WXT520_DEBUG("value error %s", value.c_str());
            continue;
        }
        const std::string number = value.substr(0, value.size() - 1);
        bool ok = !number.empty() && number != "-";
        for (size_t i = 0; ok && i < number.size(); ++i)
            ok = (number[i] >= '0' && number[i] <= '9') || number[i] == '.' || (i == 0 && number[i] == '-');
        if (!ok) {
            WXT520_DEBUG("value error %s", value.c_str());
            continue;
        }
        // Beyond any reading the transmitter makes (and what the record's fields hold).
        // In the C form whatever the thread's locale (the engine's threads run with one whose
        // decimal separator is a comma).
        double parsed = 0;
        std::from_chars(number.data(), number.data() + number.size(), parsed);
        // Checked before the conversion to long, which is undefined for a double outside that
        // type's range.
        if (!std::isfinite(parsed) || std::fabs(parsed) > 1e7) {
            WXT520_DEBUG("value error %s", value.c_str());
            continue;
        }
        long stored = 0;
        if (f.scale == 1) {
            stored = long(std::trunc(parsed));
        } else {
            // Scaled, plus one half, truncated toward zero (-3.5 C is -34).
            stored = long(std::trunc(parsed * f.scale + 0.5));
        }
        wxt520_store(v, f.name, stored);
        v->valid[f.valid_index] = 1;
    }
}

const dev_driver_t dev_wxt520_driver = {
    VQX_CONTEXT(wxt520_ctx_t),
    .open = wxt520_open,
    .close = wxt520_close,
    .call = wxt520_call,
};
