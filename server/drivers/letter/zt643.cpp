// The ZT643 panel driver (see zt643.h).
#include "letter/zt643.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_zt643_debug;
int g_zt643_category = sys_debug_trace_register(&g_zt643_debug, "zt643");

enum : uint8_t {
    K_A9 = 1, K_C4, K_EX, K_EY, K_AD, K_AE, K_AB, K_F0, K_F1, K_F2, K_F3, K_F4, K_F5, K_F9,
    K_BM, K_BH, K_BY, K_BO, K_DC, K_AC, K_GT, K_AT4, K_GI, K_GS, K_IM, K_IW, K_IS, K_GC,
};

const letter_command_t k_commands[] = {
    {"A9", false}, {"C4", false}, {"EX", false}, {"EY", false}, {"AD", false}, {"AE", false},
    {"AB", false}, {"F0", false}, {"F1", false}, {"F2", false}, {"F3", false}, {"F4", false},
    {"F5", false}, {"F9", false}, {"BM", true},  {"BH", true},  {"BY", true},  {"BO", true},
    {"DC", false}, {"AC", false}, {"GT", false}, {"@4", false}, {"GI", true},  {"GS", true},
    {"IM", false}, {"IW", true},  {"IS", false}, {"GC", false},
};

constexpr uint32_t k_clear_timeout_ms = 10000;
// Firmware versions: from 124 the interval codes count minutes; from 126 the temperature has
// its own command with hundredths.
constexpr unsigned k_fw_minute_codes = 124;
constexpr unsigned k_fw_tx = 126;
constexpr unsigned k_fw_a9 = 124;
// Pages of 256 bytes per 80 units of capacity.
constexpr unsigned k_capacity_per_page = 80;
constexpr uint8_t k_header = 0xF0, k_end = 0xFF;
constexpr size_t k_page_answer_min = 773;


int query(zt643_ctx_t *c, const char *command, const char *data, letter_answer_t *a,
          uint32_t timeout = 0) {
    return letter_query(&c->link, letter_kind(&c->link, command), data, a, 0, timeout, true);
}

int identify(zt643_ctx_t *c) {
    if (c->link.identified) return 0;
    letter_answer_t a;
    int r = query(c, "EX", nullptr, &a);
    if (r != 0) return r;
    if (!letter_starts(a, c->ident_prefix, 12)) return SYS_ERROR_INVALID_DATA;
    const uint16_t firmware = uint16_t(letter_digit(&a, 8) * 100 + letter_digit(&a, 10) * 10 +
                                       letter_digit(&a, 11));
    if ((r = query(c, "GT", nullptr, &a)) != 0) return r;
    if (!letter_starts(a, "GT:", 4)) return SYS_ERROR_INVALID_DATA;
    const unsigned code = letter_hex_byte(&a, 3);
    c->firmware = firmware;
    c->capacity = code == 0x02 ? 80 : code == 0x16 ? 640 : code == 0x80 ? 4000 : 0;
    c->link.identified = true;
    return 0;
}


int info(zt643_ctx_t *c, zt643_info_t *out) {
    int r = identify(c);
    if (r != 0) return r;
    letter_answer_t a;
    if ((r = query(c, "C4", nullptr, &a)) != 0) return r;
    if (!letter_starts(a, "C4:", 7)) return SYS_ERROR_INVALID_DATA;
    out->firmware = c->firmware;
    out->capacity = c->capacity;
    const struct {
        size_t digit;
        unsigned bit;
    } bits[10] = {{3, 0}, {3, 2}, {4, 2}, {5, 2}, {4, 1}, {5, 0}, {6, 3}, {6, 0}, {6, 1}, {6, 2}};
    for (unsigned i = 0; i < 10; i++) out->flags[i] = uint8_t(letter_digit_bit(a, bits[i].digit, bits[i].bit));
    return 0;
}

unsigned two(const letter_answer_t &a, size_t i) { return letter_digit(&a, i) * 10 + letter_digit(&a, i + 1); }

int clock_get(zt643_ctx_t *c, uint32_t *out) {
    letter_answer_t a;
    int r = query(c, "F4", nullptr, &a);
    if (r != 0) return r;
    if (a.length < 10 || a.text[0] != 'T') return SYS_ERROR_INVALID_DATA;
    const unsigned hour = two(a, 3), minute = two(a, 6), second = two(a, 9);
    if ((r = query(c, "F5", nullptr, &a)) != 0) return r;
    if (a.length < 8 || a.text[0] != 'D') return SYS_ERROR_INVALID_DATA;
    const unsigned day = two(a, 3), month = two(a, 6);
    if (month < 1 || month > 12) return SYS_ERROR_INVALID_DATA;
    const uint32_t t = conv_date_to_time(conv_year_for_month(month), month, day, hour, minute, second);
    if (t == conv_invalid_time) return SYS_ERROR_INVALID_DATA;
    *out = t;
    return 0;
}

int device(zt643_ctx_t *c, zt643_device_t *out) {
    int r = identify(c);
    if (r != 0) return r;
    letter_answer_t a;
    *out = zt643_device_t{};
    if ((r = query(c, "EY", nullptr, &a)) != 0) return r;
    if (!letter_starts(a, "EY:", 5)) return SYS_ERROR_INVALID_DATA;
    out->kind = uint8_t(letter_hex_byte(&a, 3));
    if (out->kind == 4 && c->firmware > k_fw_a9 && letter_kind(&c->link, "A9") != 0) {
        if ((r = query(c, "A9", nullptr, &a)) != 0) return r;
        if (!letter_starts(a, "A9:", 5)) return SYS_ERROR_INVALID_DATA;
        out->a9_bit3 = uint8_t(letter_digit_bit(a, 3, 3));
    }
    if ((r = query(c, "AB", nullptr, &a)) != 0) return r;
    if (!letter_starts(a, "AB:", 4)) return SYS_ERROR_INVALID_DATA;
    out->ab_bit1 = uint8_t(letter_digit_bit(a, 3, 1));
    out->ab_bit0 = uint8_t(letter_digit_bit(a, 3, 0));
    const unsigned low = unsigned(hex_digit_value(a.text[a.length > 4 ? 4 : 3]));
    if ((r = query(c, "AC", nullptr, &a)) != 0) return r;
    if (!letter_starts(a, "AC:", 4)) return SYS_ERROR_INVALID_DATA;
    const unsigned b = letter_hex_byte(&a, 3);
    if ((r = query(c, "AE", nullptr, &a)) != 0) return r;
    if (!letter_starts(a, "AE:", 5)) return SYS_ERROR_INVALID_DATA;
    unsigned number = (letter_digit(&a, 3) * 10 + letter_digit(&a, 4)) * 100;
    if ((r = query(c, "AD", nullptr, &a)) != 0) return r;
    if (!letter_starts(a, "AD:", 5)) return SYS_ERROR_INVALID_DATA;
    number += letter_digit(&a, 3) * 10 + letter_digit(&a, 4);
    out->number = uint16_t(number);
    const bool older = out->kind < 5;
    if ((b & 0x0F) <= 11) {
        out->year = uint16_t((b >> 4) + (older ? 1993 : 2004));
        out->month = uint8_t((b & 0x0F) + 1);
    } else {
        const unsigned n = ((low & 6) << 1) | (b & 0xF3);
        out->year = uint16_t(n / 12 + (older ? 2009 : 2020));
        out->month = uint8_t(n % 12 + 1);
    }
    return 0;
}

int values(zt643_ctx_t *c, zt643_values_t *out) {
    *out = zt643_values_t{};
    const bool tx = c->firmware >= k_fw_tx && letter_kind(&c->link, "F9") != 0;
    const char *steps[4] = {tx ? "F9" : "F0", "F1", "F2", "F3"};
    // Answers recognised by the letters at 1-2: TA (kind of F0), TX (F9), RH, DP, PM.
    for (unsigned i = 0; i < 4; i++) {
        letter_answer_t a;
        const uint8_t kind = letter_kind(&c->link, steps[i]);
        const int r = letter_query(&c->link, kind, nullptr, &a, kind, 0, true);
        if (r != 0) return r;
        if (a.length < 8) return SYS_ERROR_INVALID_DATA;
        const int32_t v = zt643_value(&a, &out->errors[i]);
        if (i == 0) out->temperature = v;
        if (i == 1) out->humidity = uint16_t(v < 0 ? 0 : v);
        if (i == 2) out->dew_point = v;
        if (i == 3) out->fourth = v;
    }
    return 0;
}

int clock_set(zt643_ctx_t *c, uint32_t t) {
    struct tm tm {};
    if (sys_gmtime(&tm, &t) != 0) return SYS_ERROR_INVALID_PARAMETER;
    const struct {
        const char *command;
        const char *echo;
        int value;
    } steps[4] = {{"BM", "BM:", tm.tm_min}, {"BH", "BH:", tm.tm_hour}, {"BY", "BY:", tm.tm_mday},
                  {"BO", "BO:", tm.tm_mon + 1}};
    letter_answer_t a;
    for (const auto &s : steps) {
        char data[8];
        snprintf(data, sizeof data, "%02d", s.value);
        const int r = query(c, s.command, data, &a);
        if (r != 0) return r;
        if (!letter_starts(a, s.echo, 5)) return SYS_ERROR_INVALID_DATA;
    }
    const int r = query(c, "DC", nullptr, &a);
    if (r != 0) return r;
    return letter_starts(a, "DC", 2) ? 0 : SYS_ERROR_INVALID_DATA;
}

int commit(zt643_ctx_t *c) {
    letter_answer_t a;
    const int r = query(c, "DC", nullptr, &a);
    if (r != 0) return r;
    return letter_starts(a, "DC", 2) ? 0 : SYS_ERROR_INVALID_DATA;
}

int read_page(zt643_ctx_t *c, unsigned page, uint8_t *out) {
    char data[8];
    snprintf(data, sizeof data, "%02X", page);
    letter_answer_t a;
    const int r = query(c, "GS", data, &a);
    if (r != 0) return r;
    if (!letter_starts(a, "GS:", k_page_answer_min)) return SYS_ERROR_INVALID_DATA;
    for (unsigned i = 0; i < ZT643_PAGE_SIZE; i++) out[i] = uint8_t(letter_hex_byte(&a, 6 + 3 * i));
    return 0;
}

int log_read(zt643_ctx_t *c, dev_driver_request_t *request, zt643_log_options_t *o, zt643_log_t *log) {
    *log = zt643_log_t{};
    const unsigned pages = c->capacity / k_capacity_per_page;
    unsigned to_read = o->full_read ? (o->pages != 0 ? o->pages : pages) : 2;
    if (!o->full_read) {
        const int stop = dev_driver_progress(request, 0);
        if (stop != 0) return stop;
    }
    if (o->position == 0) memset(c->image, 0xFF, sizeof c->image);
    bool end = false;
    for (unsigned g = 0; g < to_read; g++) {
        const unsigned page = o->position;
        if (page >= pages) {
            o->position = 0;
            break;
        }
        const int progress = int(o->full_read ? page * 100 / pages : g * 100 / to_read);
        int r = dev_driver_progress(request, progress);
        if (r != 0) return r;
        if (page >= ZT643_IMAGE_SIZE / ZT643_PAGE_SIZE) return SYS_ERROR_INVALID_DATA;
        uint8_t *bytes = c->image + page * ZT643_PAGE_SIZE;
        if ((r = read_page(c, page, bytes)) != 0) return r;
        if (o->full_read && page + 1 == pages) end = true;
        const uint8_t *ff = static_cast<const uint8_t *>(memchr(bytes, k_end, ZT643_PAGE_SIZE));
        if (ff != nullptr) {
            const unsigned j = unsigned(ff - bytes);
            unsigned fill = (page * 256 + j) * 1000 / (pages * 256);
            if (fill > 979) fill = 1000;
            o->fill = uint16_t(fill);
            o->position = 0;
            end = true;
            break;
        }
        o->position = uint16_t(page + 1);
    }
    if (!o->full_read || end) {
        const size_t count = zt643_log_decode(c->image, sizeof c->image, c->firmware, nullptr, 0);
        if (count == 0) {
            if (end) o->full_read = 0;
            return 0;
        }
        auto *records = static_cast<zt643_log_record_t *>(malloc(count * sizeof(zt643_log_record_t)));
        if (records == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        zt643_log_decode(c->image, sizeof c->image, c->firmware, records, count);
        std::stable_sort(records, records + count,
                         [](const zt643_log_record_t &x, const zt643_log_record_t &y) { return x.time < y.time; });
        log->count = uint32_t(count);
        log->records = records;
        if (end) o->full_read = 0;
    }
    return 0;
}

int zt643_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt643_ctx_t *>(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    zt643_panel_open(c, open->comm, k_commands, sizeof k_commands / sizeof k_commands[0],
                     zt643_answer_rules, zt643_answer_rule_count, g_zt643_category, "zt643",
                     "ZT-643");
    return 0;
}

int zt643_close(void *) { return 0; }

// ---- request rows ----

int zt643_interval_get(zt643_ctx_t *c, uint16_t &out) {
    letter_answer_t a;
    const int r = query(c, "@4", nullptr, &a);
    if (r != 0) return r;
    if (!letter_starts(a, "@4:", 5)) return SYS_ERROR_INVALID_DATA;
    out = uint16_t(zt643_interval_minutes(letter_hex_byte(&a, 3), c->firmware));
    return 0;
}

int zt643_interval_set(zt643_ctx_t *c, const uint16_t &minutes) {
    char data[8];
    snprintf(data, sizeof data, "%02X", zt643_interval_code(minutes, c->firmware) & 0xFF);
    letter_answer_t a;
    const int r = query(c, "GI", data, &a);
    if (r != 0) return r;
    if (!letter_starts(a, "GI:", 5)) return SYS_ERROR_INVALID_DATA;
    return commit(c);
}

int zt643_log_clear(zt643_ctx_t *c) {
    letter_answer_t a;
    const int r = query(c, "GC", nullptr, &a, k_clear_timeout_ms);
    if (r != 0) return r;
    if (!letter_starts(a, "GC", 2)) return SYS_ERROR_INVALID_DATA;
    return commit(c);
}

int zt643_log_read(zt643_ctx_t *c, zt643_log_options_t &o, zt643_log_t &log,
                   dev_driver_request_t *request) {
    return log_read(c, request, &o, &log);
}

int zt643_device_row(zt643_ctx_t *c, zt643_device_t &out) { return device(c, &out); }
int zt643_values_row(zt643_ctx_t *c, zt643_values_t &out) { return values(c, &out); }

using zt643_rows = dev_requests<zt643_ctx_t>;
constexpr dev_request_row_t zt643_request_rows[] = {
    zt643_rows::row<zt643_info_request, zt643_panel_info>(),
    zt643_rows::row<zt643_clock_get_request, zt643_panel_clock_get>(),
    zt643_rows::row<zt643_device_request, zt643_device_row>(),
    zt643_rows::row<zt643_values_request, zt643_values_row>(),
    zt643_rows::row<zt643_log_read_request, zt643_log_read>(),
    zt643_rows::row<zt643_clock_set_request, zt643_panel_clock_set>(),
    zt643_rows::row<zt643_interval_get_request, zt643_interval_get>(),
    zt643_rows::row<zt643_interval_set_request, zt643_interval_set>(),
    zt643_rows::row<zt643_log_clear_request, zt643_log_clear>(),
    zt643_rows::row<zt643_commit_request, zt643_panel_commit>(),
    zt643_rows::row<zt643_log_free_request, zt643_panel_log_free>(),
};
constexpr dev_request_table_t zt643_requests = dev_request_table("zt643", zt643_request_rows);

int zt643_call(void *context, dev_driver_request_t *request) {
    return zt643_panel_call(&zt643_requests, context, request);
}

} // namespace

const letter_answer_rule_t zt643_answer_rules[] = {
    {0, "A9", K_A9}, {0, "AB", K_AB}, {0, "AC", K_AC}, {0, "AD", K_AD}, {0, "AE", K_AE},
    {0, "@4", K_AT4}, {0, "BH", K_BH}, {0, "BM", K_BM}, {0, "BO", K_BO}, {0, "BY", K_BY},
    {0, "C4", K_C4}, {0, "DC", K_DC}, {0, "ZT-", K_EX}, {0, "EY", K_EY}, {1, "TA", K_F0},
    {1, "TX", K_F9}, {1, "RH", K_F1}, {1, "DP", K_F2}, {1, "PM", K_F3}, {0, "T", K_F4},
    {0, "D", K_F5}, {0, "GC", K_GC}, {0, "GI", K_GI}, {0, "GS", K_GS}, {0, "GT", K_GT},
    {0, "IM", K_IM}, {0, "IS", K_IS}, {0, "IW", K_IW},
};
const uint32_t zt643_answer_rule_count = sizeof zt643_answer_rules / sizeof zt643_answer_rules[0];

unsigned zt643_interval_minutes(unsigned code, unsigned firmware) {
    if (firmware < k_fw_minute_codes) return 10 * code;
    return code <= 90 ? code : 10 * code - 810;
}

unsigned zt643_interval_code(unsigned minutes, unsigned firmware) {
    if (firmware < k_fw_minute_codes) return minutes >= 1 && minutes <= 9 ? 1 : minutes / 10;
    return minutes > 90 ? (minutes - 90) / 10 + 90 : minutes;
}

int32_t zt643_value(const letter_answer_t *a, uint8_t *error) {
    *error = a->length > 0 && a->text[0] == 'N' ? 0 : 1;
    const bool negative = a->length > 3 && a->text[3] == '-';
    int32_t v = 0;
    auto letters = [&](const char *two) { return a->length >= 3 && memcmp(a->text + 1, two, 2) == 0; };
    if (letters("TA")) {
        v = int32_t(letter_digit(a, 4) * 1000 + letter_digit(a, 5) * 100 + letter_digit(a, 7) * 10);
    } else if (letters("TX")) {
        v = int32_t(letter_digit(a, 4) * 10000 + letter_digit(a, 5) * 1000 + letter_digit(a, 6) * 100 +
                    letter_digit(a, 8) * 10 + letter_digit(a, 9));
    } else if (letters("RH") || letters("DP")) {
        v = int32_t(letter_digit(a, 4) * 100 + letter_digit(a, 5) * 10 + letter_digit(a, 7));
    } else {
        // "PM": a decimal number with an optional sign from index 3.
        size_t i = 3;
        bool minus = false;
        if (i < a->length && (a->text[i] == '-' || a->text[i] == '+')) minus = a->text[i++] == '-';
        int64_t n = 0;
        for (; i < a->length && a->text[i] >= '0' && a->text[i] <= '9' && n < 100000000; i++) {
            n = n * 10 + (a->text[i] - '0');
        }
        return int32_t(minus ? -n : n);
    }
    return negative ? -v : v;
}

size_t zt643_log_decode(const uint8_t *image, size_t size, unsigned firmware,
                        zt643_log_record_t *out, size_t room) {
    size_t count = 0;
    bool have_header = false;
    uint32_t t = 0, step = 0;
    size_t i = 1;
    while (i < size) {
        const uint8_t b = image[i];
        if (b == k_end) break;
        if (b == k_header) {
            if (i + 5 >= size) break;
            const unsigned minute = image[i + 1], hour = image[i + 2], day = image[i + 3],
                           month = image[i + 4], code = image[i + 5];
            const uint32_t when = month >= 1 && month <= 12
                                      ? conv_date_to_time(conv_year_for_month(month), month, day, hour, minute, 0)
                                      : conv_invalid_time;
            // A header the calendar rejects dates nothing: its samples are skipped.
            have_header = when != conv_invalid_time;
            t = have_header ? when + 60 : 0;
            step = zt643_interval_minutes(code, firmware) * 60;
            i += 6;
            continue;
        }
        // A sample: three bytes, the end and header bytes recognised inside it too.
        if (i + 2 >= size || image[i + 1] == k_end || image[i + 1] == k_header ||
            image[i + 2] == k_end || image[i + 2] == k_header) {
            i += 1;
            while (i < size && image[i] != k_end && image[i] != k_header) i++;
            continue;
        }
        const uint8_t A = image[i], B = image[i + 1], C = image[i + 2];
        i += 3;
        if (!have_header) continue;
        if (out != nullptr && count < room) {
            out[count].time = t;
            out[count].value1 = int32_t((A >> 4) * 256 + ((A & 4) != 0 ? 128 : 0) + B) - 400;
            out[count].value2 = int16_t((A & 3) * 256 + ((A & 8) != 0 ? 128 : 0) + C);
        }
        count++;
        t += step;
    }
    return count;
}

void zt643_panel_open(zt643_ctx_t *c, comm_device_t *channel, const letter_command_t *commands,
                      uint32_t command_count, const letter_answer_rule_t *rules, uint32_t rule_count,
                      int trace, const char *trace_name, const char *ident_prefix) {
    c->link = letter_link_t{};
    c->link.channel = channel;
    c->link.commands = commands;
    c->link.command_count = command_count;
    c->link.rules = rules;
    c->link.rule_count = rule_count;
    c->link.trace = trace;
    c->link.trace_name = trace_name;
    c->ident_prefix = ident_prefix;
    serial_settings_t line{9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
    comm_device_control(channel, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
}

int zt643_panel_info(zt643_ctx_t *c, zt643_info_t &out) { return info(c, &out); }
int zt643_panel_clock_get(zt643_ctx_t *c, uint32_t &out) { return clock_get(c, &out); }
int zt643_panel_clock_set(zt643_ctx_t *c, const uint32_t &t) { return clock_set(c, t); }
int zt643_panel_device(zt643_ctx_t *c, zt643_device_t *out) { return device(c, out); }
int zt643_panel_values(zt643_ctx_t *c, zt643_values_t *out) { return values(c, out); }
int zt643_panel_read_page(zt643_ctx_t *c, unsigned page, uint8_t *out) { return read_page(c, page, out); }
int zt643_panel_commit(zt643_ctx_t *c) { return commit(c); }
int zt643_panel_log_free(zt643_ctx_t *, zt643_log_t &log) {
    free(log.records);
    log = zt643_log_t{};
    return 0;
}
int zt643_panel_call(const dev_request_table_t *table, void *context, dev_driver_request_t *request) {
    auto *c = static_cast<zt643_ctx_t *>(context);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    c->link.callback = request->callback;
    c->link.user = request->user;
    return dev_request_call(table, c, request);
}
int zt643_panel_query(zt643_ctx_t *c, const char *command, const char *data, letter_answer_t *a,
                      uint32_t timeout_ms) {
    return query(c, command, data, a, timeout_ms);
}

const dev_driver_t dev_zt643_driver = {
    VQX_CONTEXT(zt643_ctx_t),
    .open = zt643_open,
    .close = zt643_close,
    .call = zt643_call,
};
