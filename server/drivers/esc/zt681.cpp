// The ZT681 recorder driver (see zt681.h).
#include "esc/zt681.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "common/units.h"
#include "k480/k480_frame.h"

namespace {

sys_debug_category_t g_zt681_debug;
int g_zt681_category = sys_debug_trace_register(&g_zt681_debug, "zt681");

constexpr unsigned k_default_port = 51;
constexpr uint32_t k_attempts = 4;
constexpr uint32_t k_timeout_serial_ms = 2500;
constexpr uint32_t k_timeout_inet_ms = 20000;
constexpr uint32_t k_pause_ms = 3000;
constexpr int k_data_passes = 3;
constexpr int k_error_not_identified = 1237;
constexpr int k_error_no_function = 120;
// Firmware numbers (major x 1000 + minor x 10 + sub) from which features exist.
constexpr uint32_t k_fw_memory = 1110;
constexpr uint32_t k_fw_fill_l = 1140;
constexpr uint32_t k_fw_true_years = 1160;
constexpr uint32_t k_fw_single_threshold = 1200;
constexpr uint32_t k_fw_alarm_output = 1210;
// Recorders before 1.16 store years from 2014 on 48 years early.
constexpr unsigned k_year_shift = 48;
constexpr unsigned k_year_shift_from = 2014;
constexpr unsigned k_year_min = 1950, k_year_max = 2061;
// 'K' counts records from 1; 909 means the memory wrapped to record 0.
constexpr unsigned k_position_wrap = 909;
constexpr unsigned k_position_tries = 3;

const char k_threshold_letters[] = " TtHhPp"; // kinds 0-6; the second threshold 0-4
const char k_mode_letters[] = "SRA";

// Reads the fields of an answer argument.
struct field_reader {
    const char *p;

    // Digits up to ";" (consumed) or the end, at least one, within [min, max].
    bool u(unsigned *v, unsigned min, unsigned max) {
        unsigned long n = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            n = n * 10 + unsigned(*p - '0');
            if (n > 0xFFFFFFFFul) return false;
            p++;
            digits++;
        }
        if (digits == 0) return false;
        if (*p == ';') {
            p++;
        } else if (*p != '\0') {
            return false;
        }
        if (n < min || n > max) return false;
        *v = unsigned(n);
        return true;
    }
    // Optional "+" and "-" (each once), digits with at most one "." skipped; ends at ";" or the
    // end; empty is 0.
    bool s(int32_t *v) {
        bool minus = false, plus = false, dot = false;
        long n = 0;
        for (; *p != '\0' && *p != ';'; p++) {
            if (*p == '-' && !minus) {
                minus = true;
            } else if (*p == '+' && !plus) {
                plus = true;
            } else if (*p == '.' && !dot) {
                dot = true;
            } else if (*p >= '0' && *p <= '9') {
                n = n * 10 + (*p - '0');
                if (n > 0x7FFFFFFF) return false;
            } else {
                return false;
            }
        }
        if (*p == ';') p++;
        *v = int32_t(minus ? -n : n);
        return true;
    }
    bool s16(int16_t *v) {
        int32_t x = 0;
        if (!s(&x) || x < -32768 || x > 32767) return false;
        *v = int16_t(x);
        return true;
    }
    bool ch(char c) {
        if (*p != c) return false;
        p++;
        return true;
    }
    // One of the letters; its index.
    bool letter(const char *letters, unsigned *index) {
        if (*p == '\0') return false;
        const char *at = strchr(letters, *p);
        if (at == nullptr) return false;
        *index = unsigned(at - letters);
        p++;
        return true;
    }
    bool end() const { return *p == '\0'; }
};


void forget_identification(void *owner) {
    auto *c = static_cast<zt681_ctx_t *>(owner);
    sys::mutex_guard g(&c->mutex);
    c->identified = false;
    memset(c->present, 0, sizeof c->present);
}

bool old_years(const zt681_ctx_t *c) { return c->identified && c->firmware < k_fw_true_years; }

unsigned year_read(const zt681_ctx_t *c, unsigned year) {
    return old_years(c) && year < k_year_shift_from ? year + k_year_shift : year;
}

unsigned year_written(const zt681_ctx_t *c, unsigned year) {
    return old_years(c) && year >= k_year_shift_from ? year - k_year_shift : year;
}

int exchange(zt681_ctx_t *c, char letter, const char *argument, bool raw, char *answer,
             char expected) {
    char request[ESC_ARG_MAX + 2];
    request[0] = letter;
    snprintf(request + 1, sizeof request - 1, "%s", argument != nullptr ? argument : "");
    return esc_exchange(&c->link, request, raw, answer, expected, 0);
}

// Sends letter+argument and requires the answer argument to be `echo`.
int exchange_echo(zt681_ctx_t *c, char letter, const char *argument, const char *echo) {
    char answer[ESC_ANSWER_SIZE];
    const int r = exchange(c, letter, argument, false, answer, letter);
    if (r != 0) return r;
    return strcmp(answer + 1, echo) == 0 ? 0 : SYS_ERROR_INVALID_DATA;
}

int parse_ident_z(const char *arg, unsigned *major, unsigned *minor) {
    if (strlen(arg) != 11 || strncmp(arg, "ZT681/V", 7) != 0 || arg[8] != '.') {
        return SYS_ERROR_INVALID_DATA;
    }
    const char d0 = arg[7], d1 = arg[9], d2 = arg[10];
    if (d0 < '0' || d0 > '9' || d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') {
        return SYS_ERROR_INVALID_DATA;
    }
    *major = unsigned(d0 - '0');
    *minor = unsigned((d1 - '0') * 10 + (d2 - '0'));
    return 0;
}

// The version text of a '[' answer: characters 1, 3-4 and 6 are the major digit, the minor
// digits and the sub digit ("V1.21.3").
bool version_text(field_reader *f, zt681_ident_t *id) {
    const char *start = f->p;
    const char *stop = strchr(start, ';');
    const size_t n = stop != nullptr ? size_t(stop - start) : strlen(start);
    if (n < 7) return false;
    auto digit = [&](size_t i) { return start[i] >= '0' && start[i] <= '9'; };
    if (!digit(1) || !digit(3) || !digit(4) || !digit(6)) return false;
    id->fw_major = uint8_t(start[1] - '0');
    id->fw_minor = uint8_t((start[3] - '0') * 10 + (start[4] - '0'));
    id->fw_sub = uint8_t(start[6] - '0');
    f->p = start + n;
    return true;
}

int parse_ident_bracket(const char *arg, unsigned major, unsigned minor, zt681_ident_t *id) {
    field_reader f{arg};
    unsigned n = 0, count = 0;
    if (!f.u(&n, 1, 0xFFFF) || !f.u(&count, 0, ZT681_INPUTS)) return SYS_ERROR_INVALID_DATA;
    if (count > 0 && n == 1) return SYS_ERROR_INVALID_DATA;
    if (n < count + 1) return SYS_ERROR_INVALID_DATA;
    id->input_count = uint8_t(count);
    for (unsigned i = 0; i < count; i++) {
        unsigned k = 0;
        if (!f.u(&k, 0, 2)) return SYS_ERROR_INVALID_DATA;
        id->input_kinds[i] = k == 2 ? 2 : 1;
    }
    const unsigned rest = n - count - 1;
    const unsigned version = major * 256 + minor;
    if (rest == 0) {
        id->fw_major = uint8_t(major);
        id->fw_minor = uint8_t(minor);
        id->fw_sub = major == 1 && minor == 15 ? 0 : 255;
    } else if (rest == 1) {
        if (!version_text(&f, id)) return SYS_ERROR_INVALID_DATA;
    } else if (rest == 2 && version >= 1 * 256 + 19) {
        unsigned extra = 0;
        if (!version_text(&f, id) || !f.ch(';') || !f.u(&extra, 0, 0xFFFF)) {
            return SYS_ERROR_INVALID_DATA;
        }
        id->has_extra = 1;
        id->extra = uint16_t(extra);
    } else {
        return SYS_ERROR_INVALID_DATA;
    }
    return f.end() ? 0 : SYS_ERROR_INVALID_DATA;
}

uint32_t firmware_of(const zt681_ident_t &id) {
    return id.fw_major * 1000u + id.fw_minor * 10u + (id.fw_sub == 255 ? 0u : id.fw_sub);
}

int identify(zt681_ctx_t *c) {
    {
        sys::mutex_guard g(&c->mutex);
        if (c->identified) return 0;
    }
    char answer[ESC_ANSWER_SIZE];
    int r = exchange(c, 'Z', "", false, answer, 'Z');
    if (r != 0) return r;
    unsigned major = 0, minor = 0;
    if ((r = parse_ident_z(answer + 1, &major, &minor)) != 0) return r;
    zt681_ident_t id{};
    if (major * 256 + minor < 1 * 256 + 14) {
        id.fw_major = uint8_t(major);
        id.fw_minor = uint8_t(minor);
        id.fw_sub = 255;
    } else {
        if ((r = exchange(c, '[', "", false, answer, '[')) != 0) return r;
        if ((r = parse_ident_bracket(answer + 1, major, minor, &id)) != 0) return r;
    }
    sys::mutex_guard g(&c->mutex);
    c->ident = id;
    c->firmware = firmware_of(id);
    c->identified = true;
    return 0;
}

int parse_clock(const zt681_ctx_t *c, field_reader *f, uint32_t *out) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (!f->u(&year, k_year_min, k_year_max) || !f->u(&month, 1, 12) || !f->u(&day, 1, 31) ||
        !f->u(&hour, 0, 23) || !f->u(&minute, 0, 59)) {
        return SYS_ERROR_INVALID_DATA;
    }
    // A date the calendar cannot hold is no time: never the invalid marker as a success.
    const uint32_t t = conv_date_to_time(year_read(c, year), month, day, hour, minute, 0);
    if (t == conv_invalid_time) return SYS_ERROR_INVALID_DATA;
    *out = t;
    return 0;
}

int parse_reading(zt681_ctx_t *c, char letter, const char *arg, uint8_t input,
                  zt681_reading_t *out) {
    field_reader f{arg};
    unsigned in = 0, status = 0, serial = 0;
    if (!f.u(&in, input, input) || !f.u(&status, 0, 255) || !f.u(&serial, 0, 0xFFFF)) {
        return SYS_ERROR_INVALID_DATA;
    }
    zt681_reading_t r{};
    r.input = input;
    zt681_decode_status(status, &r.status);
    r.serial = uint16_t(serial);
    if (letter == 'W') {
        r.kind = 1;
        if (!f.s16(&r.value)) return SYS_ERROR_INVALID_DATA;
        if (r.status.valid && r.status.flag_b2b) r.value = 0;
    } else {
        int16_t humidity = 0;
        if (!f.s16(&humidity) || !f.s16(&r.temperature)) return SYS_ERROR_INVALID_DATA;
        r.humidity = uint16_t(humidity);
        r.kind = humidity == 0 ? 4 : 3;
        if (r.status.valid && !r.status.flag_b3 && !r.status.flag_b2 && humidity != 0) {
            int dew = 0;
            humidity_derived_values(r.temperature, humidity, &dew, nullptr, nullptr);
            r.dew_point = int16_t(dew);
        }
    }
    if (!f.end()) return SYS_ERROR_INVALID_DATA;
    *out = r;
    (void)c;
    return 0;
}

int parse_position(field_reader *f, uint16_t *position, unsigned *raw) {
    unsigned n = 0;
    if (!f->u(&n, 1, k_position_wrap)) return SYS_ERROR_INVALID_DATA;
    *position = uint16_t(n == k_position_wrap ? 0 : n - 1);
    if (raw != nullptr) *raw = n;
    return 0;
}

int read_position(zt681_ctx_t *c, uint16_t *position, unsigned *raw) {
    char answer[ESC_ANSWER_SIZE];
    int r = exchange(c, 'K', "", false, answer, 'K');
    if (r != 0) return r;
    field_reader f{answer + 1};
    r = parse_position(&f, position, raw);
    return r == 0 && !f.end() ? SYS_ERROR_INVALID_DATA : r;
}

int fill_level(zt681_ctx_t *c, zt681_fill_t *out) {
    int r = identify(c);
    if (r != 0) return r;
    char answer[ESC_ANSWER_SIZE];
    if (c->firmware >= k_fw_fill_l) {
        if ((r = exchange(c, 'L', "", false, answer, 'L')) != 0) return r;
        field_reader f{answer + 1};
        unsigned percent = 0;
        if (!f.u(&percent, 0, 100) || parse_position(&f, &out->position, nullptr) != 0 || !f.end()) {
            return SYS_ERROR_INVALID_DATA;
        }
        out->percent = uint8_t(percent);
        return 0;
    }
    // Older recorders: ask the record before the write position whether the memory wrapped, and
    // read the position again until it stands still (the recorder may be writing).
    uint16_t position = 0;
    if ((r = read_position(c, &position, nullptr)) != 0) return r;
    for (unsigned round = 0; round < ZT681_RECORDS; round++) {
        unsigned wrapped = 0;
        r = SYS_ERROR_INVALID_DATA;
        for (unsigned t = 0; t < k_position_tries && r != 0; t++) {
            char arg[16];
            snprintf(arg, sizeof arg, "%u", unsigned(position) + 1);
            r = exchange(c, 'T', arg, false, answer, 'T');
            if (r != 0 && r != SYS_ERROR_INVALID_DATA) return r;
            if (r != 0) continue;
            field_reader f{answer + 1};
            unsigned number = 0;
            uint32_t when = 0;
            if (!f.u(&number, position + 1u, position + 1u) || !f.u(&wrapped, 0, 1) ||
                parse_clock(c, &f, &when) != 0 || !f.end()) {
                r = SYS_ERROR_INVALID_DATA;
            }
        }
        if (r != 0) return r;
        uint16_t again = 0;
        unsigned raw = 0;
        r = SYS_ERROR_INVALID_DATA;
        for (unsigned t = 0; t < k_position_tries && r != 0; t++) {
            r = read_position(c, &again, &raw);
            if (r != 0 && r != SYS_ERROR_INVALID_DATA) return r;
        }
        if (r != 0) return r;
        if (again == position) {
            out->position = position;
            out->percent = wrapped == 1 || raw > ZT681_RECORDS
                               ? 100
                               : uint8_t(((raw - 1) * 1000 / ZT681_RECORDS + 5) / 10);
            return 0;
        }
        position = again;
    }
    // The position never stood still: no fill level to report.
    return SYS_ERROR_INVALID_DATA;
}

int alarm_set(zt681_ctx_t *c, const zt681_alarm_t *a) {
    if (a->kind1 > 6 || a->kind2 > 4) return SYS_ERROR_INVALID_PARAMETER;
    const bool single = c->firmware >= k_fw_single_threshold && a->input < c->ident.input_count;
    char arg[64];
    if (single) {
        snprintf(arg, sizeof arg, "%u;%c;%d", unsigned(a->input), k_threshold_letters[a->kind1],
                 int(a->value1));
    } else {
        snprintf(arg, sizeof arg, "%u;%c;%d;%c;%d", unsigned(a->input),
                 k_threshold_letters[a->kind1], int(a->value1), k_threshold_letters[a->kind2],
                 int(a->value2));
    }
    char answer[ESC_ANSWER_SIZE];
    const int r = exchange(c, 'A', arg, false, answer, 'A');
    if (r != 0) return r;
    field_reader f{answer + 1};
    unsigned in = 0, k1 = 0, k2 = 0;
    int16_t v1 = 0, v2 = 0;
    bool ok = f.u(&in, a->input, a->input) && f.letter(k_threshold_letters, &k1) && k1 == a->kind1 &&
              f.ch(';') && f.s16(&v1) && v1 == a->value1;
    if (ok && !single) {
        ok = f.letter(k_threshold_letters, &k2) && k2 == a->kind2 && f.ch(';') && f.s16(&v2) &&
             v2 == a->value2;
    }
    return ok && f.end() ? 0 : SYS_ERROR_INVALID_DATA;
}

int parse_alarm(zt681_ctx_t *c, const char *arg, uint8_t input, zt681_alarm_t *out) {
    field_reader f{arg};
    unsigned in = 0, k1 = 0, k2 = 0;
    zt681_alarm_t a{};
    a.input = input;
    {
        sys::mutex_guard g(&c->mutex);
        a.reading_flag = input < ZT681_INPUTS && c->present[input] ? c->cache[input].status.flag_nb3 : 0;
    }
    if (!f.u(&in, input, input) || !f.letter(k_threshold_letters, &k1) || !f.ch(';') ||
        !f.s16(&a.value1)) {
        return SYS_ERROR_INVALID_DATA;
    }
    a.kind1 = uint8_t(k1);
    if (!(c->firmware >= k_fw_single_threshold && input < c->ident.input_count)) {
        if (!f.letter(" TtHh", &k2) || !f.ch(';') || !f.s16(&a.value2)) return SYS_ERROR_INVALID_DATA;
        a.kind2 = uint8_t(k2);
    }
    if (!f.end()) return SYS_ERROR_INVALID_DATA;
    *out = a;
    return 0;
}

int record_read(zt681_ctx_t *c, uint16_t number, zt681_log_record_t *out) {
    int r = identify(c);
    if (r != 0) return r;
    if (c->firmware < k_fw_memory) return 0;
    if (number >= ZT681_RECORDS) return SYS_ERROR_INVALID_PARAMETER;
    out->valid = 1;
    char arg[16];
    snprintf(arg, sizeof arg, "%u", unsigned(number) + 1);
    char answer[ESC_ANSWER_SIZE];
    if ((r = exchange(c, 'U', arg, true, answer, 'U')) != 0) return r;
    // "N;" then the block up to the separator.
    const size_t prefix = strlen(arg) + 1;
    if (c->link.stored != prefix + ESC_RAW_BLOCK + 3 || memcmp(answer + 1, arg, prefix - 1) != 0 ||
        answer[prefix] != ';') {
        return SYS_ERROR_INVALID_DATA;
    }
    zt681_decode_block(c, number, reinterpret_cast<const uint8_t *>(answer + 1 + prefix), out);
    return 0;
}

int reading(zt681_ctx_t *c, uint8_t input, zt681_reading_t *out) {
    if (input >= ZT681_INPUTS) return SYS_ERROR_INVALID_PARAMETER;
    int r = identify(c);
    if (r != 0) return r;
    const uint8_t kind = c->ident.input_kinds[input];
    const char letter = kind == 1 || kind == 2 ? 'W' : 'Y';
    char arg[8];
    snprintf(arg, sizeof arg, "%u", unsigned(input));
    char answer[ESC_ANSWER_SIZE];
    if ((r = exchange(c, letter, arg, false, answer, 0)) != 0) return r;
    zt681_reading_t got{};
    if ((r = parse_reading(c, answer[0], answer + 1, input, &got)) != 0) return r;
    *out = got;
    sys::mutex_guard g(&c->mutex);
    c->cache[input] = got;
    c->present[input] = true;
    return 0;
}

int parse_status16(const char *arg, zt681_input_status_t *out) {
    field_reader f{arg};
    for (unsigned i = 0; i < ZT681_INPUTS; i++) {
        unsigned s = 0;
        if (!f.u(&s, 0, 255)) return SYS_ERROR_INVALID_DATA;
        zt681_decode_status(s, &out[i]);
    }
    return f.end() ? 0 : SYS_ERROR_INVALID_DATA;
}

void to_k480(const zt681_reading_t *r, k480_data_t *k) {
    *k = k480_data_t{};
    if (r->kind == 1 || r->kind == 2) {
        k->kind = 11;
        k->k11.serial = r->serial;
        k->k11.a = r->status.flag_nb5;
        k->k11.b = r->status.flag_b4;
        k->k11.c = r->status.flag_nb3;
        k->k11.d = r->status.flag_b2b;
        k->k11.value = r->value;
    } else if (r->kind == 3 || r->kind == 4) {
        k->kind = 6;
        k->k6.serial = r->serial;
        k->k6.a = r->status.flag_b4;
        k->k6.b = r->status.flag_b3;
        k->k6.c = r->status.flag_b2;
        k->k6.value1 = r->humidity;
        k->k6.value2 = r->temperature;
    } else {
        k->kind = 1;
    }
}

// The alarm output's requests; not passes of the retried exchange.
int alarm_output_allowed(zt681_ctx_t *c) {
    bool identified;
    uint32_t firmware;
    {
        sys::mutex_guard g(&c->mutex);
        identified = c->identified;
        firmware = c->firmware;
    }
    if (!identified) return k_error_not_identified;
    if (firmware < k_fw_alarm_output) {
        sys_log_with_error(nullptr, SYS_LOG_ERROR, 0, SYS_ERROR_NOT_SUPPORTED, "ZT681",
                           "zt681_set_alarm: unsupported firmware version");
        // The recorder has no alarm output: the caller must not take the write as done.
        return SYS_ERROR_NOT_SUPPORTED;
    }
    return 0;
}

int alarm_output_get(zt681_ctx_t *c, uint8_t &state) {
    SYS_LOG_TRACE(g_zt681_category, "zt681", "zt681_get_alarm");
    int r = alarm_output_allowed(c);
    if (r != 0) return r;
    char answer[ESC_ANSWER_SIZE];
    r = exchange(c, 'Q', "2;-", false, answer, 'Q');
    if (r != 0) return r;
    const char *a = answer + 1;
    if (strncmp(a, "2;", 2) != 0 || a[2] < '0' || a[2] > '2' ||
        !(a[3] == '\0' || (a[3] == ';' && a[4] == '\0'))) {
        return SYS_ERROR_INVALID_DATA;
    }
    state = uint8_t(a[2] - '0');
    return 0;
}

int alarm_output_set(zt681_ctx_t *c, const uint8_t &in) {
    SYS_LOG_TRACE(g_zt681_category, "zt681", "zt681_set_alarm %d", int(in));
    int r = alarm_output_allowed(c);
    if (r != 0) return r;
    char answer[ESC_ANSWER_SIZE];
    char arg[16], echo[16];
    snprintf(arg, sizeof arg, "1;%u", unsigned(in));
    snprintf(echo, sizeof echo, "1;%u", unsigned(in));
    r = exchange(c, 'Q', arg, false, answer, 'Q');
    if (r != 0) return r;
    return strcmp(answer + 1, echo) == 0 && in <= 9 ? 0 : SYS_ERROR_INVALID_DATA;
}

int reading_to_k480(zt681_ctx_t *, const zt681_reading_t &in, k480_data_t &out) {
    to_k480(&in, &out);
    return 0;
}

// ---- the exchanges: each one pass of a request the call retries on a data error ----

int alarm_write(zt681_ctx_t *c, const zt681_alarm_t &a) { return alarm_set(c, &a); }

int alarm_read(zt681_ctx_t *c, const uint8_t &input, zt681_alarm_t &out) {
    char answer[ESC_ANSWER_SIZE];
    char arg[64];
    snprintf(arg, sizeof arg, "%u", unsigned(input));
    int r = exchange(c, 'B', arg, false, answer, 'B');
    if (r != 0) return r;
    return parse_alarm(c, answer + 1, input, &out);
}

int clock_write(zt681_ctx_t *c, const uint32_t &t) {
    struct tm tm {};
    if (sys_gmtime(&tm, &t) != 0) return SYS_ERROR_INVALID_PARAMETER;
    char arg[64];
    // The recorder keeps whole minutes: round to the nearest.
    snprintf(arg, sizeof arg, "%u;%u;%u;%u;%u", year_written(c, unsigned(tm.tm_year + 1900)),
             unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
             unsigned(tm.tm_min + (tm.tm_sec >= 30 ? 1 : 0)));
    return exchange_echo(c, 'C', arg, arg);
}

int clock_read(zt681_ctx_t *c, uint32_t &t) {
    char answer[ESC_ANSWER_SIZE];
    int r = exchange(c, 'D', "", false, answer, 'D');
    if (r != 0) return r;
    field_reader f{answer + 1};
    uint32_t when = 0;
    if ((r = parse_clock(c, &f, &when)) != 0) return r;
    if (!f.end()) return SYS_ERROR_INVALID_DATA;
    t = when;
    return 0;
}

// An order the recorder echoes: its letter and "3".
template <char Letter> int order(zt681_ctx_t *c) { return exchange_echo(c, Letter, "3", "3"); }

// A flag written (letter F or H) and read (G or I).
template <char Letter> int flag_write(zt681_ctx_t *c, const uint8_t &in) {
    const char *flag = in != 0 ? "1" : "0";
    return exchange_echo(c, Letter, flag, flag);
}

template <char Letter> int flag_read(zt681_ctx_t *c, uint8_t &out) {
    char answer[ESC_ANSWER_SIZE];
    int r = exchange(c, Letter, "", false, answer, Letter);
    if (r != 0) return r;
    if (strcmp(answer + 1, "0") != 0 && strcmp(answer + 1, "1") != 0) return SYS_ERROR_INVALID_DATA;
    out = uint8_t(answer[1] - '0');
    return 0;
}

int position_read(zt681_ctx_t *c, uint16_t &out) { return read_position(c, &out, nullptr); }

int fill_read(zt681_ctx_t *c, zt681_fill_t &out) { return fill_level(c, &out); }

int mode_write(zt681_ctx_t *c, const zt681_mode_t &m) {
    if (m.mode > 2) return SYS_ERROR_INVALID_PARAMETER;
    char arg[64];
    snprintf(arg, sizeof arg, "%u;%c", unsigned(m.input), k_mode_letters[m.mode]);
    return exchange_echo(c, 'M', arg, arg);
}

int mode_read(zt681_ctx_t *c, const uint8_t &in, zt681_mode_t &m) {
    char answer[ESC_ANSWER_SIZE];
    char arg[64];
    snprintf(arg, sizeof arg, "%u", unsigned(in));
    int r = exchange(c, 'N', arg, false, answer, 'N');
    if (r != 0) return r;
    field_reader f{answer + 1};
    unsigned input = 0, mode = 0;
    if (!f.u(&input, in, in) || !f.letter(k_mode_letters, &mode)) return SYS_ERROR_INVALID_DATA;
    f.ch(';');
    if (!f.end()) return SYS_ERROR_INVALID_DATA;
    m.input = in;
    m.mode = uint8_t(mode);
    return 0;
}

int period_write(zt681_ctx_t *c, const uint8_t &in) {
    char arg[64];
    snprintf(arg, sizeof arg, "%u", unsigned(in));
    return exchange_echo(c, 'O', arg, arg);
}

int period_read(zt681_ctx_t *c, uint8_t &out) {
    char answer[ESC_ANSWER_SIZE];
    int r = exchange(c, 'P', "", false, answer, 'P');
    if (r != 0) return r;
    field_reader f{answer + 1};
    unsigned minutes = 0;
    if (!f.u(&minutes, 1, 120) || !f.end()) return SYS_ERROR_INVALID_DATA;
    out = uint8_t(minutes);
    return 0;
}

int log_record_read(zt681_ctx_t *c, const uint16_t &n, zt681_log_record_t &out) {
    return record_read(c, n, &out);
}

int reading_read(zt681_ctx_t *c, const uint8_t &input, zt681_reading_t &out) {
    return reading(c, input, &out);
}

int status_read(zt681_ctx_t *c, zt681_status_block_t &out) {
    char answer[ESC_ANSWER_SIZE];
    int r = exchange(c, 'X', "", false, answer, 'X');
    if (r != 0) return r;
    return parse_status16(answer + 1, out);
}

int no_function(zt681_ctx_t *) { return k_error_no_function; }

int ident_read(zt681_ctx_t *c, zt681_ident_t &out) {
    int r = identify(c);
    if (r != 0) return r;
    sys::mutex_guard g(&c->mutex);
    out = c->ident;
    return 0;
}

using zt681_rows = dev_requests<zt681_ctx_t>;
// The requests answered at once (a conversion, the alarm output).
constexpr dev_request_row_t zt681_direct_rows[] = {
    zt681_rows::row<zt681_to_k480_request, reading_to_k480>(),
    zt681_rows::row<zt681_alarm_out_get_request, alarm_output_get>(),
    zt681_rows::row<zt681_alarm_out_set_request, alarm_output_set>(),
};
constexpr dev_request_table_t zt681_direct_requests =
    dev_request_table("zt681", zt681_direct_rows);
// The exchanges, retried on a data error.
constexpr dev_request_row_t zt681_exchange_rows[] = {
    zt681_rows::row<zt681_alarm_set_request, alarm_write>(),
    zt681_rows::row<zt681_alarm_get_request, alarm_read>(),
    zt681_rows::row<zt681_clock_set_request, clock_write>(),
    zt681_rows::row<zt681_clock_get_request, clock_read>(),
    zt681_rows::row<zt681_memory_erase_request, order<'E'>>(),
    zt681_rows::row<zt681_alarm_flag_set_request, flag_write<'F'>>(),
    zt681_rows::row<zt681_alarm_flag_get_request, flag_read<'G'>>(),
    zt681_rows::row<zt681_record_flag_set_request, flag_write<'H'>>(),
    zt681_rows::row<zt681_record_flag_get_request, flag_read<'I'>>(),
    zt681_rows::row<zt681_main_menu_request, order<'J'>>(),
    zt681_rows::row<zt681_position_request, position_read>(),
    zt681_rows::row<zt681_fill_request, fill_read>(),
    zt681_rows::row<zt681_mode_set_request, mode_write>(),
    zt681_rows::row<zt681_mode_get_request, mode_read>(),
    zt681_rows::row<zt681_period_set_request, period_write>(),
    zt681_rows::row<zt681_period_get_request, period_read>(),
    zt681_rows::row<zt681_save_config_request, order<'S'>>(),
    zt681_rows::row<zt681_record_request, log_record_read>(),
    zt681_rows::row<zt681_reading_request, reading_read>(),
    zt681_rows::row<zt681_status_request, status_read>(),
    zt681_rows::row<zt681_none_request, no_function>(),
    zt681_rows::row<zt681_ident_request, ident_read>(),
};
constexpr dev_request_table_t zt681_exchange_requests =
    dev_request_table("zt681", zt681_exchange_rows);

int zt681_open_hook(comm_device_t *dev, const char *path, void *) {
    const std::string target = zt681_inet_path(path != nullptr ? path : dev->path);
    return comm_device_open(dev, target.c_str(), 0);
}

int zt681_init(void *context) {
    auto *c = static_cast<zt681_ctx_t *>(context);
    const int r = ztmod_module_init(c);
    // The gateways look at each input's own presence flag.
    c->readings_valid = true;
    return r;
}

int zt681_fini(void *context) {
    ztmod_module_fini(static_cast<zt681_ctx_t *>(context));
    return 0;
}

// The K480 form of an input's cached reading, when it is there and valid (under the mutex).
bool zt681_gateway_reading(ztmod_module_t *m, int32_t index, k480_data_t *out) {
    auto *c = static_cast<zt681_ctx_t *>(m);
    if (index < 0 || index >= ZT681_INPUTS || !c->present[index] || !c->cache[index].status.valid) {
        return false;
    }
    to_k480(&c->cache[index], out);
    return true;
}

// The sub-address is the input number 1-16, digits only (else 67).
int zt681_gateway_attach(void *, void *sub, const char *text) {
    return ztmod_gateway_attach(static_cast<ztmod_gateway_sub_t *>(sub), text, ZT681_INPUTS);
}

int zt681_gateway_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    return ztmod_gateway_read(static_cast<zt681_ctx_t *>(module), static_cast<ztmod_gateway_sub_t *>(sub),
                              count, buffer, zt681_gateway_reading);
}

int zt681_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt681_ctx_t *>(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    const char *path = open->path != nullptr ? open->path : "";
    snprintf(c->path, sizeof c->path, "%s", path);
    c->channel = open->comm;
    c->link = esc_link_t{};
    c->link.channel = open->comm;
    c->link.attempts = k_attempts;
    c->link.pause_ms = k_pause_ms;
    c->link.forget = forget_identification;
    c->link.owner = c;
    c->link.trace = g_zt681_category;
    c->link.trace_name = "zt681";
    if (strncmp(path, "inet:", 5) == 0) {
        comm_device_set_open_handler(open->comm, zt681_open_hook, nullptr);
        c->link.timeout_ms = k_timeout_inet_ms;
        c->link.network = true;
    } else {
        serial_settings_t line{9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE,
                               SERIAL_FLOW_NONE};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
        c->link.timeout_ms = k_timeout_serial_ms;
        c->link.network = strncmp(path, "device:", 7) == 0;
    }
    forget_identification(c);
    return 0;
}

int zt681_close(void *) { return 0; }

int zt681_call(void *context, dev_driver_request_t *request) {
    auto *c = static_cast<zt681_ctx_t *>(context);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    c->link.callback = request->callback;
    c->link.user = request->user;
    if (dev_request_find(&zt681_direct_requests, request->code) != nullptr)
        return dev_request_call(&zt681_direct_requests, c, request);
    const dev_request_row_t *row = dev_request_find(&zt681_exchange_requests, request->code);
    if (row == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    // Records of other sizes: refused (87) before anything is sent.
    if (!dev_request_fits(row, request)) return dev_request_call(&zt681_exchange_requests, c, request);
    int r = 0;
    for (int pass = 0; pass < k_data_passes; pass++) {
        if (pass > 0) {
            SYS_LOG_TRACE(g_zt681_category, "zt681", "retry #%u/%u - data error", unsigned(pass + 1),
                          unsigned(k_data_passes));
            const int value = -((1000 * pass / k_data_passes + 5) / 10);
            const int stop = dev_driver_progress(request, value);
            if (stop != 0) return stop;
            SYS_LOG_TRACE(g_zt681_category, "zt681", "rx: data error");
            sys_sleep(k_pause_ms);
            const int f = comm_device_flush(c->channel);
            if (f != 0) return f;
        }
        r = row->run(c, request);
        if (r != SYS_ERROR_INVALID_DATA) return r;
    }
    return r;
}

} // namespace

std::string zt681_inet_path(const char *configured) {
    if (configured == nullptr) return "";
    if (strncmp(configured, "inet:", 5) != 0) return configured;
    const char *x = configured + 5;
    char buf[512];
    if (strncmp(x, "tcp/", 4) == 0) {
        // "tcp/HOST" alone gets the port; "tcp/HOST/PORT" is kept.
        if (strchr(x + 4, '/') != nullptr) return configured;
        snprintf(buf, sizeof buf, "%s/%u", configured, k_default_port);
        return buf;
    }
    if (strchr(x, '/') != nullptr) {
        snprintf(buf, sizeof buf, "%s%s%s", "inet:", "tcp/", x);
    } else {
        snprintf(buf, sizeof buf, "%s%s%s/%u", "inet:", "tcp/", x, k_default_port);
    }
    return buf;
}

void zt681_decode_status(unsigned s, zt681_input_status_t *o) {
    o->valid = uint8_t((s >> 7) & 1);
    o->flag_b6 = uint8_t((s >> 6) & 1);
    o->flag_nb5 = uint8_t(((s >> 5) & 1) ^ 1);
    o->flag_b4 = uint8_t((s >> 4) & 1);
    o->flag_b3 = uint8_t((s >> 3) & 1);
    o->flag_b2 = uint8_t((s >> 2) & 1);
    o->flag_b1 = uint8_t((s >> 1) & 1);
    o->flag_b0 = uint8_t(s & 1);
    o->flag_nb3 = uint8_t(((s >> 3) & 1) ^ 1);
    o->flag_b2b = uint8_t((s >> 2) & 1);
    if ((s & 1) == 0) {
        o->flag_b1 = 0;
    } else if ((s & 2) == 0) {
        o->flag_b0 = 0;
    } else {
        o->valid = 0;
    }
}

void zt681_decode_block(const zt681_ctx_t *c, uint16_t number, const uint8_t *b,
                        zt681_log_record_t *out) {
    *out = zt681_log_record_t{};
    out->number = number;
    out->valid = 1;
    uint16_t sum = 0;
    for (unsigned i = 0; i <= 132; i++) sum = uint16_t(sum + b[i]);
    const uint16_t stored = uint16_t(b[133] | b[134] << 8);
    const uint16_t complement = uint16_t(~sum);
    bool ok = complement == 0xFFFF || stored == 0 || stored == complement;
    ok = ok && (b[0] | b[1] | b[2] | b[3] | b[4]) != 0;
    unsigned year = year_read(c, unsigned(b[4]) + k_year_min);
    ok = ok && year >= k_year_min && year <= k_year_max;
    uint32_t t = conv_invalid_time;
    if (ok) t = conv_date_to_time(year, b[3], b[2], b[0], b[1], 0);
    if (!ok || t == conv_invalid_time || b[3] < 1 || b[3] > 12 || b[2] < 1 || b[2] > 31) {
        out->valid = 0;
        out->time = 0xFFFFFFFFu;
        return;
    }
    out->time = t;
    for (unsigned j = 0; j < ZT681_INPUTS; j++) {
        const uint8_t *g = b + 5 + 8 * j;
        const unsigned w = unsigned(g[0] | g[1] << 8);
        zt681_log_entry_t &e = out->entries[j];
        e.state = uint8_t(w >> 14);
        if ((w & 0x0800) != 0) continue; // empty
        e.valid = 1;
        e.serial = uint16_t((w & 0x3FF) + ((g[4] & 0xF0) << 6) + ((g[7] & 0xC0) << 8));
        const uint8_t kind = c->ident.input_kinds[j];
        if (kind == 1 || kind == 2) {
            e.kind = 1;
            e.p_flag_b12 = uint8_t((w >> 12) & 1);
            e.p_flag_nb10 = uint8_t(((w >> 10) & 1) ^ 1);
            e.p_flag_b13 = uint8_t((w >> 13) & 1);
            e.value1 = uint16_t(g[2] | g[3] << 8);
            e.value2 = uint16_t(g[5] | g[6] << 8);
        } else {
            e.flag_b12 = uint8_t((w >> 12) & 1);
            e.flag_b13 = uint8_t((w >> 13) & 1);
            e.humidity1 = uint16_t(g[2] + ((g[4] & 3) << 8));
            e.humidity2 = uint16_t(g[3] + ((g[4] & 0x0C) << 6));
            unsigned t1 = g[5] + ((g[7] & 3) << 8);
            if ((g[7] & 4) != 0) t1 |= 0xFC00;
            unsigned t2 = g[6] + ((g[7] & 0x18) << 5);
            if ((g[7] & 0x20) != 0) t2 |= 0xFC00;
            e.temperature1 = int16_t(uint16_t(t1));
            e.temperature2 = int16_t(uint16_t(t2));
            e.kind = e.humidity1 == 0 ? 4 : 3;
        }
    }
}

int zt681_parse_answer(zt681_ctx_t *c, uint32_t code, const char *arg, void *out) {
    switch (code) {
    case ZT681_REQ_IDENT: {
        unsigned major = 0, minor = 0;
        auto *id = static_cast<zt681_ident_t *>(out);
        const int r = parse_ident_z(arg, &major, &minor);
        return r != 0 ? parse_ident_bracket(arg, 1, 21, id) : 0;
    }
    case ZT681_REQ_CLOCK_GET: {
        field_reader f{arg};
        const int r = parse_clock(c, &f, static_cast<uint32_t *>(out));
        return r == 0 && !f.end() ? SYS_ERROR_INVALID_DATA : r;
    }
    case ZT681_REQ_READING: {
        const int r = parse_reading(c, 'W', arg, 3, static_cast<zt681_reading_t *>(out));
        return r != 0 ? parse_reading(c, 'Y', arg, 3, static_cast<zt681_reading_t *>(out)) : 0;
    }
    case ZT681_REQ_STATUS: return parse_status16(arg, static_cast<zt681_input_status_t *>(out));
    case ZT681_REQ_ALARM_GET: return parse_alarm(c, arg, 3, static_cast<zt681_alarm_t *>(out));
    default: return SYS_ERROR_NOT_SUPPORTED;
    }
}

namespace {

const dev_subdriver_t zt681_channels[] = {
    {.prefix = nullptr,
     VQX_CONTEXT(ztmod_gateway_sub_t),
     .attach = zt681_gateway_attach,
     .read = zt681_gateway_read},
};

} // namespace

const dev_driver_t dev_zt681_driver = {
    VQX_CONTEXT(zt681_ctx_t),
    .channel_count = 1,
    .channels = zt681_channels,
    .init = zt681_init,
    .fini = zt681_fini,
    .open = zt681_open,
    .close = zt681_close,
    .call = zt681_call,
};
