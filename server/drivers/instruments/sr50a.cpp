/*
 * Reads a distance sensor over a serial line and turns its text answers into one record. A request
 * first sends a temperature, then asks for the identification and for the measurement, and the
 * first failure ends it. sr50a_query does each question: it sends the command, takes one frame,
 * has sr50a_check test the sum and tries again on bad data or silence. The parsers split the
 * checked text at the semicolons and store their values only after the whole answer has passed.
 */
#include "instruments/sr50a.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

constexpr uint32_t sr50a_baud = 9600;
constexpr uint32_t sr50a_write_ms = 2000;
// The wait while no data byte has been stored; after that sr50a_next_ms applies.
constexpr uint32_t sr50a_first_ms = 2000;
constexpr uint32_t sr50a_next_ms = 100;
constexpr uint32_t sr50a_pause_ms = 2000;
constexpr size_t sr50a_data_max = 62;
constexpr int sr50a_reads = 5;
constexpr int sr50a_bad = SYS_ERROR_INVALID_DATA;

struct sr50a_ctx_t {
    comm_device_t *comm = nullptr;
};

// A text that ends in ";" gives an empty last field: "a;b;" becomes "a", "b" and "". The parsers
// count on it to see that nothing follows the last value.
std::vector<std::string> sr50a_split(const std::string &s) {
    std::vector<std::string> out;
    size_t start = 0;
    // Bounded by the text: each round moves past one ";".
    for (;;) {
        const size_t semi = s.find(';', start);
        if (semi == std::string::npos) {
            out.push_back(s.substr(start));
            break;
        }
        out.push_back(s.substr(start, semi - start));
        start = semi + 1;
    }
    return out;
}

// An unsigned decimal of digits only within max.
bool sr50a_uint(const std::string &s, long max, long *v) {
    // Six digits at most keep strtol far from overflow, whatever max is.
    if (s.empty() || s.size() > 6 || strspn(s.c_str(), "0123456789") != s.size()) return false;
    *v = strtol(s.c_str(), nullptr, 10);
    return *v <= max;
}

// "i.d" with the integer within [lo, hi] and exactly `decimals` decimal digits.
bool sr50a_fixed(const std::string &s, long lo, long hi, size_t decimals, long *integer, long *fraction, bool *negative) {
    const size_t dot = s.find('.');
    if (dot == std::string::npos || s.size() - dot - 1 != decimals) return false;
    std::string i = s.substr(0, dot);
    *negative = !i.empty() && i[0] == '-';
    // The sign is handed back on its own because an integer part of 0 cannot carry it: "-0.50"
    // gives integer 0, fraction 50 and negative true.
    if (*negative) i.erase(0, 1);
    long value = 0;
    if (!sr50a_uint(i, 99999, &value) || !sr50a_uint(s.substr(dot + 1), 999, fraction)) return false;
    *integer = *negative ? -value : value;
    return *integer >= lo && *integer <= hi;
}

// Reads one frame: bytes before STX skipped, data to CR, then LF and ETX.
int sr50a_read_frame(sr50a_ctx_t *c, std::string *data) {
    data->clear();
    bool started = false;
    bool stored = false;
    // Bounded: the data limit and the reads' time-outs end it.
    for (int guard = 0; guard < 1024; ++guard) {
        uint8_t ch = 0;
        uint32_t n = 1;
        const int r = comm_device_read(c->comm, &n, &ch, stored ? sr50a_next_ms : sr50a_first_ms);
        if (r != 0) return r;
        // An STX starts the frame afresh even in the middle of data, so a broken frame is dropped
        // as soon as a new one begins.
        if (ch == 0x02) {
            started = true;
            data->clear();
            continue;
        }
        if (!started) continue;
        // CR closes the data; the frame counts only if exactly LF and ETX follow. The check digits
        // are still at the end of data and are left to sr50a_check.
        if (ch == '\r') {
            uint8_t tail[2] = {};
            n = 2;
            const int t = comm_device_read(c->comm, &n, tail, sr50a_next_ms);
            if (t != 0) return t;
            return tail[0] == '\n' && tail[1] == 0x03 ? 0 : sr50a_bad;
        }
        if (ch == 0x03 || ch == '\n') return sr50a_bad;
        if (data->size() >= sr50a_data_max) return sr50a_bad;
        *data += char(ch);
        stored = true;
    }
    return sr50a_bad;
}

// Up to five attempts. Bad data brings a pause and a flush before the next one, a time-out repeats
// the command at once, and other errors end the query. After the last attempt its error is
// returned; payload is written only on success.
int sr50a_query(sr50a_ctx_t *c, const std::string &command, std::string *payload) {
    int r = 0;
    for (int attempt = 0; attempt < sr50a_reads; ++attempt) {
        uint32_t n = uint32_t(command.size());
        r = comm_device_write(c->comm, &n, command.data(), sr50a_write_ms);
        if (r != 0) return r;
        std::string data;
        r = sr50a_read_frame(c, &data);
        if (r == 0) r = sr50a_check(data, payload);
        if (r == 0) return 0;
        if (r == sr50a_bad) {
            // The pause comes first so that the flush also covers bytes still arriving from the
            // bad answer.
            sys_sleep(sr50a_pause_ms);
            const int f = comm_device_flush(c->comm);
            if (f != 0) return f;
        } else if (r != SYS_ERROR_TIMEOUT) {
            return r;
        }
    }
    return r;
}

int sr50a_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<sr50a_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    if (c->comm != nullptr) {
        serial_settings_t s{sr50a_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int sr50a_close(void *) { return 0; }

int sr50a_read(sr50a_ctx_t *c, const sr50a_request_t &query, sr50a_values_t &values) {
    const sr50a_request_t *q = &query;
    sr50a_values_t *v = &values;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    const std::string address(q->address, 2);
    // 0x8000 marks a temperature that is not given, and 0 is sent for it. The limit keeps the text
    // within -99.00 to 99.00.
    int t = q->temperature == int16_t(0x8000) ? 0 : q->temperature;
    t = t < -9900 ? -9900 : (t > 9900 ? 9900 : t);
    char temp[16];
    // The sign is printed apart, since -50 / 100 is 0 and would lose it: -50 gives "-0.50". With
    // address "01" the command becomes "t01;-0.50" and CR.
    snprintf(temp, sizeof temp, "%s%d.%02u", t < 0 ? "-" : "", abs(t) / 100, unsigned(abs(t) % 100));
    const std::string set = "t" + address + ";" + temp + "\r";
    uint32_t n = uint32_t(set.size());
    int r = comm_device_write(c->comm, &n, set.data(), sr50a_write_ms);
    if (r != 0) return r;
    std::string payload;
    // The temperature command's answer is not awaited. Each later step runs only while r is 0, so
    // a failed measurement can leave the identification already filled in.
    r = sr50a_query(c, "i" + address + "\r", &payload);
    if (r == 0) r = sr50a_parse_id(payload, v);
    if (r == 0) r = sr50a_query(c, "p" + address + "\r", &payload);
    if (r == 0) r = sr50a_parse_measurement(payload, q, v);
    return r;
}

using sr50a_rows = dev_requests<sr50a_ctx_t>;
constexpr dev_request_row_t sr50a_request_rows[] = {
    sr50a_rows::row<sr50a_read_request, sr50a_read>(),
};
constexpr dev_request_table_t sr50a_requests = dev_request_table("sr50a", sr50a_request_rows);

int sr50a_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&sr50a_requests, ctx, request);
}

} // namespace

// The last two characters are a hex number that brings the byte sum plus 28 to a multiple of 256.
// For "AA3" the text is "A": 0xA3 + 28 + 65 = 256, so it passes and payload becomes "A".
int sr50a_check(const std::string &data, std::string *payload) {
    if (data.size() < 2) return sr50a_bad;
    const std::string hex = data.substr(data.size() - 2);
    if (strspn(hex.c_str(), "0123456789abcdefABCDEF") != 2) return sr50a_bad;
    unsigned sum = unsigned(strtoul(hex.c_str(), nullptr, 16)) + 28;
    for (size_t i = 0; i + 2 < data.size(); ++i) sum += uint8_t(data[i]);
    if ((sum & 0xFF) != 0) return sr50a_bad;
    *payload = data.substr(0, data.size() - 2);
    return 0;
}

int sr50a_parse_id(const std::string &payload, sr50a_values_t *v) {
    const std::vector<std::string> f = sr50a_split(payload);
    // address;serial;d.d;d.d;number;number; and nothing more
    if (f.size() != 7 || !f[6].empty() || f[0].size() != 2) return sr50a_bad;
    long serial = 0, n1 = 0, n2 = 0;
    if (!sr50a_uint(f[1], 65535, &serial) || !sr50a_uint(f[4], 65535, &n1) || !sr50a_uint(f[5], 65535, &n2)) return sr50a_bad;
    // Both versions must be exactly digit, point, digit, because single characters are picked from
    // them below: "1.2" is stored as 1 and 2.
    for (int k = 2; k <= 3; ++k)
        if (f[size_t(k)].size() != 3 || f[size_t(k)][1] != '.' || !isdigit(uint8_t(f[size_t(k)][0])) ||
            !isdigit(uint8_t(f[size_t(k)][2])))
            return sr50a_bad;
    memcpy(v->address, f[0].data(), 2);
    v->serial = uint16_t(serial);
    v->version1[0] = uint8_t(f[2][0] - '0');
    v->version1[1] = uint8_t(f[2][2] - '0');
    v->version2[0] = uint8_t(f[3][0] - '0');
    v->version2[1] = uint8_t(f[3][2] - '0');
    v->number1 = uint16_t(n1);
    v->number2 = uint16_t(n2);
    return 0;
}

int sr50a_parse_measurement(const std::string &payload, const sr50a_request_t *q, sr50a_values_t *v) {
    const std::vector<std::string> f = sr50a_split(payload);
    // address;distance;quality;temperature;flags;
    if (f.size() != 6 || !f[5].empty() || f[0].size() != 2) return sr50a_bad;
    const uint8_t unit = q->unit;
    long distance = 0, integer = 0, fraction = 0;
    bool negative = false;
    // The unit decides how the distance is written: three decimals for 1 and 4 ("1.234" gives
    // 1234), two for 2 and 5 ("12.34" gives 1234), whole numbers for 3. Other units are refused.
    if (unit == 1 || unit == 4) {
        if (!sr50a_fixed(f[1], 0, 99, 3, &integer, &fraction, &negative) || negative) return sr50a_bad;
        distance = integer * 1000 + fraction;
    } else if (unit == 2 || unit == 5) {
        if (!sr50a_fixed(f[1], 0, 9999, 2, &integer, &fraction, &negative) || negative) return sr50a_bad;
        distance = integer * 100 + fraction;
    } else if (unit == 3) {
        // "-999" is handled as no distance, the same as 0, and leaves depth at -1.
        if (f[1] == "-999") distance = 0;
        else if (!sr50a_uint(f[1], 9999, &distance)) return sr50a_bad;
    } else {
        return sr50a_bad;
    }
    long depth = -1;
    if (distance != 0) {
        if (unit == 4 || unit == 5) return sr50a_bad;
        // For unit 2 the ground distance is scaled by 10 to match the hundredths: 250 and "12.34"
        // give 2500 - 1234 = 1266. A negative result becomes 0, so that -1 keeps meaning no
        // distance.
        depth = (unit == 2 ? 10 * long(q->distance_to_ground) : long(q->distance_to_ground)) - distance;
        if (depth < 0) depth = 0;
    }
    long quality = 0;
    if (!sr50a_uint(f[2], 65535, &quality)) return sr50a_bad;
    // 0 and three bands of quality have a class; a number outside them fails the whole answer.
    uint8_t cls = 0;
    if (quality == 0) cls = 1;
    else if (quality >= 152 && quality <= 209) cls = 4;
    else if (quality >= 211 && quality <= 299) cls = 3;
    else if (quality >= 300 && quality <= 600) cls = 2;
    else return sr50a_bad;
    int16_t temperature = int16_t(0x8000);
    if (f[3] != "-999.00" && f[3] != "-999") {
        if (!sr50a_fixed(f[3], -99, 99, 2, &integer, &fraction, &negative)) return sr50a_bad;
        // The fraction is added to the amount and the sign set last: "-5.25" gives 525, then -525.
        // Adding 25 to -500 would give -475.
        const long t = (integer < 0 ? -integer : integer) * 100 + fraction;
        temperature = int16_t(negative ? -t : t);
    }
    if (f[4].size() != 5) return sr50a_bad;
    uint8_t flags = 0;
    static const uint8_t bits[5] = {16, 8, 4, 2, 1};
    for (int i = 0; i < 5; ++i) {
        // A '0' sets the bit and a '1' leaves it clear, the first character being the highest:
        // "11101" gives flags = 2.
        if (f[4][size_t(i)] == '0') flags |= bits[i];
        else if (f[4][size_t(i)] != '1') return sr50a_bad;
    }
    v->depth = int32_t(depth);
    v->temperature = temperature;
    v->quality = uint16_t(quality);
    v->quality_class = cls;
    v->flags = flags;
    v->unit = unit;
    // Tells a real depth of 0 from one that is 0 only because no ground distance was given.
    v->distance_to_ground_set = q->distance_to_ground != 0;
    return 0;
}

const dev_driver_t dev_sr50a_driver = {
    VQX_CONTEXT(sr50a_ctx_t),
    .open = sr50a_open,
    .close = sr50a_close,
    .call = sr50a_call,
};
