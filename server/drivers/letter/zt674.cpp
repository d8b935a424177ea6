// The ZT674 panel driver (see zt674.h).
#include "letter/zt674.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"

namespace {

sys_debug_category_t g_zt674_debug;
int g_zt674_category = sys_debug_trace_register(&g_zt674_debug, "zt674");

// Order carries meaning: the kinds in zt674_answer_rules are the 1-based positions in this table,
// so "GS", the 25th command, is answered by kind 25. A command inserted or moved here needs the
// rules renumbered. The table also steers the shared ZT643 functions: with no "A9" and no "F9"
// row, zt643_panel_device and zt643_panel_values leave those queries out.
const letter_command_t k_zt674_commands[] = {
    {"C4", false}, {"EX", false}, {"EY", false}, {"AD", false}, {"AE", false}, {"AB", false},
    {"F0", false}, {"F1", false}, {"F2", false}, {"F3", false}, {"IR", false}, {"F4", false},
    {"F5", false}, {"BM", true},  {"BH", true},  {"BY", true},  {"BO", true},  {"DC", false},
    {"AC", false}, {"GT", false}, {"@4", false}, {"GI", true},  {"GB", false}, {"GP", false},
    {"GS", true},  {"IL", false}, {"IM", false}, {"IW", true},  {"IS", false}, {"GC", false},
};

// Only "GC" passes this wait, in milliseconds; the other queries leave the timeout at 0.
constexpr uint32_t k_zt674_clear_ms = 10000;
constexpr unsigned k_image_pages = ZT643_IMAGE_SIZE / ZT643_PAGE_SIZE; // 128
constexpr unsigned k_settings_page = 1;
constexpr size_t k_record = 8;


// One query with its answer checked: a transport error is returned as it is, and an answer that
// does not begin with the expected prefix, or is too short, becomes SYS_ERROR_INVALID_DATA.
// Callers pick characters by fixed position, so they must not look at the answer after a nonzero
// result.
int ask(zt643_ctx_t *c, const char *command, const char *prefix, size_t min_length,
        letter_answer_t *a, const char *data = nullptr, uint32_t timeout = 0) {
    const int r = zt643_panel_query(c, command, data, a, timeout);
    if (r != 0) return r;
    return letter_starts(*a, prefix, min_length) ? 0 : SYS_ERROR_INVALID_DATA;
}


// The measured values come from the shared ZT643 query and the five status flags from a second
// one, "IR". A failure of the second returns its error although the measured values are already in
// out.
int values(zt643_ctx_t *c, zt674_values_t *out) {
    zt643_values_t v{};
    int r = zt643_panel_values(c, &v);
    if (r != 0) return r;
    *out = zt674_values_t{};
    out->temperature = v.temperature;
    out->humidity = v.humidity;
    out->dew_point = v.dew_point;
    out->fourth = v.fourth;
    memcpy(out->errors, v.errors, sizeof out->errors);
    letter_answer_t a;
    if ((r = ask(c, "IR", "IR", 5, &a)) != 0) return r;
    // Position in the answer and bit within that digit, in the order of status[]. With '2' and '5'
    // at positions 3 and 4, status becomes 1, 1, 1, 0, 0.
    const struct {
        size_t digit;
        unsigned bit;
    } bits[5] = {{3, 1}, {4, 2}, {4, 0}, {4, 3}, {4, 1}};
    for (unsigned i = 0; i < 5; i++) out->status[i] = uint8_t(letter_digit_bit(a, bits[i].digit, bits[i].bit));
    return 0;
}

// The settings block: its length n from "IL" (0 gives 13: there is no byte n - 1) and page 1.
int settings_block(zt643_ctx_t *c, unsigned *n, uint8_t *block) {
    letter_answer_t a;
    int r = ask(c, "IL", "IL:", 5, &a);
    if (r != 0) return r;
    *n = letter_hex_byte(&a, 3);
    // The length is one hex byte, so what passes here is 1 to 255 and stays inside the 256-byte
    // page buffer.
    if (*n == 0) return SYS_ERROR_INVALID_DATA;
    return zt643_panel_read_page(c, k_settings_page, block);
}

// Read, change, write back: the block is fetched first because the settings record covers only
// bytes 4 to 25 and byte n - 1. The other bytes go back to the panel just as they were read.
int settings_set(zt643_ctx_t *c, const zt674_settings_t *s) {
    unsigned n = 0;
    uint8_t block[ZT643_PAGE_SIZE];
    int r = settings_block(c, &n, block);
    if (r != 0) return r;
    letter_answer_t a;
    if ((r = ask(c, "IM", "IM", 2, &a)) != 0) return r;
    zt674_settings_encode(s, n, block);
    // "IW" carries the byte's value and no position, so the bytes must go out from 0 upwards
    // without a gap, after "IM" and before the closing "IS".
    for (unsigned i = 0; i < n; i++) {
        char data[8];
        snprintf(data, sizeof data, "%02X", unsigned(block[i]));
        // Each byte once: a failure leaves the block partly written, as the panel has it.
        r = letter_query(&c->link, letter_kind(&c->link, "IW"), data, &a, 0, 0, false);
        if (r != 0) return r;
        if (!letter_starts(a, "IW:", 5)) return SYS_ERROR_INVALID_DATA;
    }
    return ask(c, "IS", "IS", 2, &a);
}

// Reads pages into the context's image and decodes it once there is something to hand out. A short
// read (full_read 0) takes up to 3 pages from o->position and decodes at once. A full read may be
// split over several requests by o->pages: until the last page is in, it returns 0 with an empty
// log and full_read still set, and the caller repeats it with the updated options. The request
// that reaches the last page clears full_read and delivers the records.
int log_read(zt643_ctx_t *c, dev_driver_request_t *request, zt674_log_options_t *o, zt643_log_t *log) {
    *log = zt643_log_t{};
    if (!o->full_read) {
        // Lets the caller cancel a short read before any command goes to the panel.
        const int stop = dev_driver_progress(request, 0);
        if (stop != 0) return stop;
    }
    letter_answer_t a;
    int r = ask(c, "GB", "GB:", 4, &a);
    if (r != 0) return r;
    const int first = int(letter_hex_byte(&a, 3));
    if ((r = ask(c, "GP", "GP:", 6, &a)) != 0) return r;
    // The write pointer is a byte address in the image, high byte first: "GP:0500" gives 1280.
    const int w = int(letter_hex_byte(&a, 3) << 8 | letter_hex_byte(&a, 5));
    // The page holding the last written byte, hence the - 1. With first = 2 and w = 1280 it is 2 +
    // 767 / 256 = 4, because page 4 ends at byte 1279 and page 5 has nothing in it yet.
    const int last = first + (w - 256 * first - 1) / 256;
    // Pages beyond the 32 KB image do not exist in the panel's memory.
    if (first >= int(k_image_pages) || last >= int(k_image_pages)) return SYS_ERROR_INVALID_DATA;
    // A position left from an earlier request may lie outside the pages now in use, so it is
    // pulled back between first and last.
    if (int(o->position) < first) o->position = uint16_t(first);
    if (last >= first && int(o->position) > last) o->position = uint16_t(last);
    const unsigned to_read = !o->full_read ? 3 : o->pages != 0 ? o->pages : k_image_pages;
    // The image outlives the request, so that the parts of a split read add up. It is zeroed at
    // the first page or on restart, or records of an earlier pass would be decoded again; zeroed
    // records fail the check nibble and vanish.
    if (o->restart || int(o->position) == first) memset(c->image, 0, sizeof c->image);
    bool end = false;
    // Page count from the capacity, at 80 to a page: 640 gives 8. A capacity of 0 gives a divisor
    // that is not positive below, and the fill is then reported as 0.
    const unsigned pages = c->capacity / 80;
    for (unsigned g = 0; g < to_read; g++) {
        const int page = o->position;
        if (page > last) break;
        // A divisor of 0 (an empty memory) reports 0.
        const int progress = o->full_read ? (last > 0 ? page * 100 / last : 0) : int(g * 100 / to_read);
        if ((r = dev_driver_progress(request, progress)) != 0) return r;
        uint8_t *bytes = c->image + page * ZT643_PAGE_SIZE;
        if ((r = zt643_panel_read_page(c, unsigned(page), bytes)) != 0) return r;
        if (page == last) {
            // The bytes past the write pointer are not records yet; a pointer at a page's
            // start leaves the last page whole.
            if (w < 0x8000 && w % 256 != 0) memset(bytes + (w % 256), 0, ZT643_PAGE_SIZE - size_t(w % 256));
            const int divisor = (int(pages) - first) * 256;
            // Per mille of the space from the first page on. With 8 pages, first = 2 and w = 1280
            // this is 768 * 1000 / 1536 = 500. From 980 upwards it is reported as full.
            int fill = divisor > 0 ? (w - 256 * first) * 1000 / divisor : 0;
            fill = std::clamp(fill, 0, 1000);
            if (fill >= 980) fill = 1000;
            o->fill = uint16_t(fill);
            if (o->full_read) end = true;
        }
        // Advanced only after the page has been read, so a failed page is the one o->position
        // still names. After the last page it stays there, and the next short read fetches that
        // page again with whatever was added.
        o->position = uint16_t(page + 1);
        if (int(o->position) > last) {
            o->position = uint16_t(last);
            break;
        }
    }
    if (!o->full_read || end) {
        // First pass only counts, the second fills an array of exactly that size. With no records
        // the log keeps count 0 and a null pointer.
        const size_t count = zt674_log_decode(c->image, sizeof c->image, nullptr, 0);
        if (end) o->full_read = 0;
        if (count == 0) return 0;
        auto *records = static_cast<zt643_log_record_t *>(malloc(count * sizeof(zt643_log_record_t)));
        if (records == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        zt674_log_decode(c->image, sizeof c->image, records, count);
        // Image order need not be time order. The stable sort keeps records of the same minute in
        // their order in memory.
        std::stable_sort(records, records + count,
                         [](const zt643_log_record_t &x, const zt643_log_record_t &y) { return x.time < y.time; });
        // The array now belongs to the caller, who gives it back with ZT674_REQ_LOG_FREE.
        log->count = uint32_t(count);
        log->records = records;
    }
    return 0;
}

int zt674_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt643_ctx_t *>(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    zt643_panel_open(c, open->comm, k_zt674_commands, sizeof k_zt674_commands / sizeof k_zt674_commands[0],
                     zt674_answer_rules, zt674_answer_rule_count, g_zt674_category, "zt674", "ZT-674");
    return 0;
}

int zt674_close(void *) { return 0; }

// ---- request rows ----

int zt674_device(zt643_ctx_t *c, zt674_device_t &d) {
    // The shared record also has a9_bit3, which this panel's record drops since its command table
    // has no "A9".
    zt643_device_t full{};
    const int r = zt643_panel_device(c, &full);
    if (r != 0) return r;
    d = zt674_device_t{full.ab_bit1, full.ab_bit0, full.kind, full.number, full.month, full.year};
    return 0;
}

int zt674_values(zt643_ctx_t *c, zt674_values_t &out) { return values(c, &out); }

int zt674_log_read(zt643_ctx_t *c, zt674_log_options_t &o, zt643_log_t &log,
                   dev_driver_request_t *request) {
    return log_read(c, request, &o, &log);
}

int zt674_interval_get(zt643_ctx_t *c, uint16_t &minutes) {
    letter_answer_t a;
    const int r = ask(c, "@4", "@4:", 5, &a);
    if (r != 0) return r;
    // The panel counts in tens of minutes: "06" is 60 minutes, and "FF" is 2550.
    minutes = uint16_t(letter_hex_byte(&a, 3) * 10);
    return 0;
}

int zt674_interval_set(zt643_ctx_t *c, const uint16_t &minutes) {
    char data[8];
    // Division drops the rest, so 65 minutes is sent as "06" and reads back as 60. Whole tens from
    // 10 to 2550 come back unchanged.
    snprintf(data, sizeof data, "%02X", unsigned(minutes / 10) & 0xFF);
    letter_answer_t a;
    return ask(c, "GI", "GI:", 5, &a, data);
}

int zt674_log_clear(zt643_ctx_t *c) {
    letter_answer_t a;
    return ask(c, "GC", "GC", 2, &a, nullptr, k_zt674_clear_ms);
}

int zt674_settings_get(zt643_ctx_t *c, zt674_settings_t &s) {
    unsigned n = 0;
    uint8_t block[ZT643_PAGE_SIZE];
    const int r = settings_block(c, &n, block);
    if (r != 0) return r;
    zt674_settings_decode(block, n, &s);
    return 0;
}

int zt674_settings_put(zt643_ctx_t *c, const zt674_settings_t &s) { return settings_set(c, &s); }

using zt674_rows = dev_requests<zt643_ctx_t>;
// Info, clock, commit and log release go straight to the ZT643 functions, which work on the same
// context type. The release has its own request kind because its code is 13 here and 11 there,
// where 11 now means reading the settings.
constexpr dev_request_row_t zt674_request_rows[] = {
    zt674_rows::row<zt674_info_request, zt643_panel_info>(),
    zt674_rows::row<zt674_clock_get_request, zt643_panel_clock_get>(),
    zt674_rows::row<zt674_device_request, zt674_device>(),
    zt674_rows::row<zt674_values_request, zt674_values>(),
    zt674_rows::row<zt674_log_read_request, zt674_log_read>(),
    zt674_rows::row<zt674_clock_set_request, zt643_panel_clock_set>(),
    zt674_rows::row<zt674_interval_get_request, zt674_interval_get>(),
    zt674_rows::row<zt674_interval_set_request, zt674_interval_set>(),
    zt674_rows::row<zt674_log_clear_request, zt674_log_clear>(),
    zt674_rows::row<zt674_commit_request, zt643_panel_commit>(),
    zt674_rows::row<zt674_settings_get_request, zt674_settings_get>(),
    zt674_rows::row<zt674_settings_set_request, zt674_settings_put>(),
    zt674_rows::row<zt674_log_free_request, zt643_panel_log_free>(),
};
constexpr dev_request_table_t zt674_requests = dev_request_table("zt674", zt674_request_rows);

int zt674_call(void *context, dev_driver_request_t *request) {
    return zt643_panel_call(&zt674_requests, context, request);
}

// Settings block places: seven signed values at 4-17, four unsigned at 20, 18, 24, 22.
constexpr unsigned k_more_at[4] = {20, 18, 24, 22};

} // namespace

// The leading number is where the text is looked for: value answers such as "TA" have it at 1,
// behind the character that tells a good value from an error. Keep "DC" ahead of the bare "D",
// whose text it also begins with.
const letter_answer_rule_t zt674_answer_rules[] = {
    {0, "AB", 6},  {0, "AC", 19}, {0, "AD", 4},  {0, "AE", 5},  {0, "@4", 21}, {0, "BH", 15},
    {0, "BM", 14}, {0, "BO", 17}, {0, "BY", 16}, {0, "C4", 1},  {0, "DC", 18}, {0, "ZT-", 2},
    {0, "EY", 3},  {1, "TA", 7},  {1, "RH", 8},  {1, "DP", 9},  {1, "PM", 10}, {0, "T", 12},
    {0, "D", 13},  {0, "GB", 23}, {0, "GC", 30}, {0, "GI", 22}, {0, "GP", 24}, {0, "GS", 25},
    {0, "GT", 20}, {0, "IL", 26}, {0, "IM", 27}, {0, "IR", 11}, {0, "IS", 29}, {0, "IW", 28},
};
const uint32_t zt674_answer_rule_count = sizeof zt674_answer_rules / sizeof zt674_answer_rules[0];

void zt674_settings_decode(const uint8_t *b, unsigned n, zt674_settings_t *out) {
    *out = zt674_settings_t{};
    // The pair is joined as unsigned and then taken as signed: FF 38 gives -200.
    for (unsigned i = 0; i < 7; i++) out->values[i] = int16_t(uint16_t(b[4 + 2 * i] << 8 | b[5 + 2 * i]));
    for (unsigned i = 0; i < 4; i++) out->more[i] = uint16_t(b[k_more_at[i]] << 8 | b[k_more_at[i] + 1]);
    out->selected = n >= 1 && n <= ZT643_PAGE_SIZE ? b[n - 1] : 0;
}

// Mirror of the decoder, sharing k_more_at so both agree on the places. Bytes outside the settings
// are left alone, so b must already hold the block read from the panel.
void zt674_settings_encode(const zt674_settings_t *in, unsigned n, uint8_t *b) {
    for (unsigned i = 0; i < 7; i++) {
        b[4 + 2 * i] = uint8_t(uint16_t(in->values[i]) >> 8);
        b[5 + 2 * i] = uint8_t(in->values[i] & 0xFF);
    }
    for (unsigned i = 0; i < 4; i++) {
        b[k_more_at[i]] = uint8_t(in->more[i] >> 8);
        b[k_more_at[i] + 1] = uint8_t(in->more[i] & 0xFF);
    }
    if (n >= 1 && n <= ZT643_PAGE_SIZE) b[n - 1] = in->selected;
}

size_t zt674_log_decode(const uint8_t *image, size_t size, zt643_log_record_t *out, size_t room) {
    size_t count = 0;
    for (size_t at = 0; at + k_record <= size; at += k_record) {
        const uint8_t *r = image + at;
        unsigned sum = 0;
        // Adds up the 15 nibbles other than the high one of byte 6, which must equal the inverted
        // low nibble of the sum. For 05 03 0C 1E 00 FA 41 2C the sum is 75, low nibble 11,
        // inverted 4, which matches. Eight zero bytes would need 15 and eight FF bytes 14, so
        // blank memory yields no records.
        for (unsigned i = 0; i < k_record; i++) {
            sum += r[i] & 0x0F;
            if (i != 6) sum += r[i] >> 4;
        }
        if ((r[6] >> 4) != (~sum & 0x0F)) continue;
        const unsigned month = r[1] & 0x7F;
        if (month < 1 || month > 12) continue;
        // The record stores no year; it is derived from the month.
        const uint32_t t = conv_date_to_time(conv_year_for_month(month), month, r[0], r[2], r[3], 0);
        // A record whose date the calendar rejects has no time: it is skipped.
        if (t == conv_invalid_time) continue;
        if (out != nullptr && count < room) {
            out[count].time = t;
            out[count].value1 = int16_t(uint16_t(r[4] << 8 | r[5]));
            // Twelve bits, 0 to 4095: the low nibble of byte 6 above byte 7, since the high nibble
            // is the check.
            out[count].value2 = int16_t((r[6] & 0x0F) * 256 + r[7]);
        }
        // Counts past room too, so the result is the full number even when fewer were stored.
        count++;
    }
    return count;
}

const dev_driver_t dev_zt674_driver = {
    VQX_CONTEXT(zt643_ctx_t),
    .open = zt674_open,
    .close = zt674_close,
    .call = zt674_call,
};
