/*
 * Turns the text stream of a GPS receiver into one fix held in the driver's context. Each request
 * collects bytes in a line buffer that lives on between requests, cuts out at most one sentence
 * and hands it to gps_sentence, which checks it, splits it at the commas and picks the decoder by
 * its name. GPGGA and GPRMC fill different parts of the same fix, so a fix copied out can join
 * values from two sentences. Only a GPRMC that counts renews the time stamp that decides whether
 * the fix is still given out.
 */
#include "instruments/gps.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/numtext.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

constexpr uint32_t gps_baud = 4800;
constexpr uint32_t gps_read_ms = 2000;
constexpr uint64_t gps_fresh_ms = 2000;
constexpr uint32_t gps_gap_ms = 100;

// Empty fields are kept, so positions do not shift: "a,,b" gives "a", "" and "b". Even an empty
// text gives one field, which is why gps_sentence can read f[0] without a size check.
std::vector<std::string> gps_fields(const std::string &s) {
    std::vector<std::string> out;
    size_t start = 0;
    // Bounded by the text: each round moves past one comma.
    for (;;) {
        const size_t comma = s.find(',', start);
        out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool gps_number(const std::string &text, double *value) {
    if (text.empty()) return false;
    // The C form: a comma-separator thread locale would stop at the '.' of "45.6".
    char *end = nullptr;
    *value = numtext_strtod(text.c_str(), &end);
    return *end == '\0';
}

// "ddmm.mmmmm" (or "dddmm..."): the last two digits before "." are minutes.
bool gps_coordinate(const std::string &text, const std::string &hemisphere, char negative, float *out) {
    // At most three digits of degrees ("dddmm.") before the two of the minutes.
    const size_t dot = text.find('.');
    // At least one digit of degrees is needed too, so dot - 2 below cannot wrap.
    if (dot == std::string::npos || dot < 3 || dot > 5) return false;
    for (size_t i = 0; i < dot; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    const long degrees = strtol(text.substr(0, dot - 2).c_str(), nullptr, 10);
    const long minutes = strtol(text.substr(dot - 2, 2).c_str(), nullptr, 10);
    long decimals = 0;
    size_t k = 0;
    for (size_t i = dot + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Digits after the fifth are checked but not used; the loop below fills up missing ones
        // with zeros, so decimals counts 0.00001 minutes.
        if (k < 5) {
            decimals = decimals * 10 + (text[i] - '0');
            ++k;
        }
    }
    for (; k < 5; ++k) decimals *= 10;
    if (hemisphere.size() != 1) return false;
    // Degrees in units of 1e-7, worked out in whole numbers: "4807.038" gives 48, 7 and 3800, so
    // 480000000 + 703800 * 10 / 6 = 481173000, which is 48.1173 degrees.
    const long long scaled = degrees * 10000000LL + (minutes * 100000LL + decimals) * 10 / 6;
    float v = float(double(scaled) / 1e7);
    if (hemisphere[0] == negative) v = -v;
    *out = v;
    return true;
}

int gps_rmc(const std::vector<std::string> &f, gps_fix_t *fix) {
    if (f.size() < 10 || f[1].size() < 6) return -1;
    const std::string &t = f[1];
    // std::stoi throws on text that is no number, so the time here and the date below are checked
    // for digits first.
    for (int i = 0; i < 6; ++i)
        if (t[size_t(i)] < '0' || t[size_t(i)] > '9') return -1;
    unsigned h = unsigned(std::stoi(t.substr(0, 2))), m = unsigned(std::stoi(t.substr(2, 2))),
             s = unsigned(std::stoi(t.substr(4, 2)));
    if (t.size() > 6 && t[6] == '.' && t.size() > 7 && t[7] >= '5') ++s; // the fraction rounded
    const std::string &d = f[9];
    if (d.size() != 6 || strspn(d.c_str(), "0123456789") != 6) return -1;
    const uint32_t when = conv_date_to_time(2000 + unsigned(std::stoi(d.substr(4, 2))), unsigned(std::stoi(d.substr(2, 2))),
                                            unsigned(std::stoi(d.substr(0, 2))), h, m, 0);
    if (when == conv_invalid_time) return -1;
    // Seconds are added after the conversion, so a rounded 60 carries over by itself: 23:59:59.7
    // gives s = 60 and becomes midnight of the next day. Stored ahead of the status test, the time
    // is also renewed by a "V" sentence, whose position stays as before.
    fix->time = when + s;
    if (f[2] == "V") {
        fix->valid = 0;
        return 1;
    }
    if (f[2] != "A") return -1;
    // Filled as a copy, so a bad coordinate or speed leaves the earlier position, speed and valid
    // flag in place.
    gps_fix_t next = *fix;
    double speed = 0;
    if (!gps_coordinate(f[3], f[4], 'S', &next.latitude) || !gps_coordinate(f[5], f[6], 'W', &next.longitude) ||
        !gps_number(f[7], &speed))
        return -1;
    next.speed = float(speed);
    next.valid = 1;
    *fix = next;
    return 1;
}

// Returns 0 even when its values are taken, so this sentence alone does not make the fix fresh.
// With quality 0 or an unreadable altitude the earlier altitude stays.
int gps_gga(const std::vector<std::string> &f, gps_fix_t *fix) {
    if (f.size() < 10) return -1;
    fix->quality = uint8_t(atoi(f[6].c_str()));
    fix->satellites = uint8_t(atoi(f[7].c_str()));
    double altitude = 0;
    if (fix->quality != 0 && gps_number(f[9], &altitude)) fix->altitude = float(altitude);
    return 0;
}

int gps_read(gps_ctx_t *c, gps_fix_t &fix) {
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    // The first byte within the read time, then the rest of the sentence as it comes (a short
    // gap ends the read); bounded by the buffer.
    bool first = true;
    // fill is below the buffer size on entry, since the steps after this loop shorten or empty a
    // full buffer, so at least one read is made.
    while (c->fill < sizeof c->line) {
        uint32_t n = uint32_t(sizeof c->line - c->fill);
        const int r = comm_device_read_some(c->comm, 1, &n, c->line + c->fill, first ? gps_read_ms : gps_gap_ms);
        // An error that still brought bytes counts as data. With none, the first read passes its
        // error on, while a later one only ends the collecting.
        if (r != 0 && n == 0) {
            if (first) return r;
            break;
        }
        first = false;
        c->fill += n;
        if (c->fill >= 2 && c->line[c->fill - 2] == '\r' && c->line[c->fill - 1] == '\n') break;
    }
    const char *start = static_cast<const char *>(memchr(c->line, '$', c->fill));
    if (start == nullptr) {
        c->fill = 0;
    } else {
        const size_t offset = size_t(start - c->line);
        memmove(c->line, start, c->fill - offset);
        c->fill -= offset;
        // 0 stands for not found, as the search starts behind the "$". An unfinished sentence
        // stays in the buffer for the next request.
        size_t end = 0;
        for (size_t i = 1; i + 1 < c->fill; ++i)
            if (c->line[i] == '\r' && c->line[i + 1] == '\n') {
                end = i;
                break;
            }
        if (end != 0) {
            if (gps_sentence(c->line, end, &c->fix) == 1) {
                c->heard = true;
                c->heard_ms = sys_tick_ms();
            }
            memmove(c->line, c->line + end + 2, c->fill - end - 2);
            c->fill -= end + 2;
        } else if (c->fill == sizeof c->line) {
            c->fill = 0; // longer than any sentence: dropped
        }
    }
    // A dropped sentence does not fail the request while an earlier GPRMC is at most 2000 ms old;
    // heard keeps the initial heard_ms of 0 from counting as one.
    if (!c->heard || sys_tick_ms() - c->heard_ms > gps_fresh_ms) return SYS_ERROR_TIMEOUT;
    fix = c->fix;
    return 0;
}

using gps_rows = dev_requests<gps_ctx_t>;
constexpr dev_request_row_t gps_request_rows[] = {
    gps_rows::row<gps_read_request, gps_read>(),
};
constexpr dev_request_table_t gps_requests = dev_request_table("gps", gps_request_rows);

int gps_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&gps_requests, ctx, request);
}

int gps_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<gps_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    if (c->comm != nullptr) {
        serial_settings_t s{gps_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int gps_close(void *) { return 0; }

} // namespace

int gps_sentence(const char *sentence, size_t length, gps_fix_t *fix) {
    std::string s(sentence, length);
    if (s.empty() || s[0] != '$') return -1;
    const size_t star = s.rfind('*');
    // The check is compared only where "*" stands third from the end; otherwise the text goes on
    // as it came. Erasing "*hh" keeps it out of the last field.
    if (star != std::string::npos && star + 3 == s.size()) {
        uint8_t x = 0;
        for (size_t i = 1; i < star; ++i) x ^= uint8_t(s[i]);
        char *end = nullptr;
        const std::string hex = s.substr(star + 1, 2);
        const long given = strtol(hex.c_str(), &end, 16);
        if (*end != '\0' || given != x) return -1;
        s.erase(star);
    }
    const std::vector<std::string> f = gps_fields(s.substr(1));
    if (f[0] == "GPGGA") return gps_gga(f, fix);
    if (f[0] == "GPRMC") return gps_rmc(f, fix);
    return 0;
}

const dev_driver_t dev_gps_driver = {
    VQX_CONTEXT(gps_ctx_t),
    .open = gps_open,
    .close = gps_close,
    .call = gps_call,
};
