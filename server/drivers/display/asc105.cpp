// dev_asc105_driver: the ASC105 character display board on a 2400 baud line. Every frame is a
// fixed 135-byte preamble, the address "01", the page data and the trailer FF FF 00; control
// codes inside the page are escaped by 0xEF. Nothing is read back. The board's clock is set
// before a value when it was never set or was set 12 hours ago (see display.h).
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "display/display.h"

namespace {

// Builds the page for a request as a byte string, wraps it in a frame, writes it through the
// shared display_send and then notes in the context what was shown. A value or an alarm is first
// compared with that note and returns 0 without a write when it is a recent repeat. The clock
// frame is sent from the value path alone, ahead of the page. Value and alarm pages end with the
// same fallback text, while the notice has none and closes the context to later frames. Requests
// arrive through asc105_call and its table.
sys_debug_category_t g_asc105_debug;
// The constant exists for its initialiser, which registers the category during static
// initialisation; nothing reads it, hence maybe_unused.
[[maybe_unused]] const int g_asc105_category = sys_debug_trace_register(&g_asc105_debug, "asc105");

constexpr uint32_t asc105_baud = 2400;
constexpr int asc105_repeat_window_s = 30;
constexpr uint64_t asc105_clock_period_s = 43200;
constexpr uint32_t asc105_clock_wait_ms = 500;
constexpr uint32_t asc105_alarm_wait_ms = 1000;
// Caps one interleaved text, not the whole page: an alarm page holds three such texts and the
// fallback.
constexpr size_t asc105_page_max = 255;
constexpr char E = char(0xEF);

// Adds up to 6 + 127 + 2 = 135 bytes. The braces build the string from a list of characters, so
// the zero bytes stay in it; a plain literal would end at the first one.
std::string asc105_preamble() {
    std::string p = {0x00, char(0xFF), char(0xFF), 0x00, 0x0B, 0x00};
    for (int b = 1; b <= 0x7F; ++b) p += char(b);
    p += char(0xFF);
    p += char(0x01);
    return p;
}

// The text in pieces of n characters, each followed by E 0xE0, within the page buffer.
std::string asc105_interleave(const std::string &text, size_t n) {
    std::string out;
    // n must be above zero or the loop would not advance. A last piece shorter than n still gets
    // its two bytes, and an empty text gives an empty result. With n = 8, 220 characters make 28
    // pieces and 220 + 56 = 276 bytes, which are cut to 255.
    for (size_t i = 0; i < text.size(); i += n) {
        out += text.substr(i, n);
        out += E;
        out += char(0xE0);
    }
    return out.size() > asc105_page_max ? out.substr(0, asc105_page_max) : out;
}

std::string asc105_fallback() {
    return std::string{char(0xFF), 0x02, E, char(0xC2), E, char(0xBD), E, char(0xA4)} +
           asc105_interleave("Dane nieaktualne - brak komunikacji z programem VQX", 4);
}

// The unit in the board's characters: a leading degree sign (UTF-8) is the board's own degree
// character 0xEE, the rest as for every text.
std::string asc105_unit(const std::string &unit) {
    static const char degree[] = "\xC2\xB0";
    // The degree sign has to be taken off before display_ascii sees the text, since it is not
    // ASCII. "°C" arrives as C2 B0 43 and leaves as EE 43.
    if (unit.compare(0, 2, degree) == 0) return "\xEE" + display_ascii(unit.substr(2));
    return display_ascii(unit);
}

std::string asc105_frame(const std::string &page) {
    return asc105_preamble() + "01" + page + std::string{char(0xFF), char(0xFF), 0x00};
}

int asc105_send(display_ctx_t *c, const std::string &frame) {
    return display_send(c, frame, COMM_TIMEOUT_INFINITE, g_asc105_debug.number, "asc105");
}

// The clock frame: the local time as YYMMDDhhmmss.
int asc105_set_clock(display_ctx_t *c) {
    // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024, 14:07:09 becomes 124 % 100 = 24
    // and 2 + 1 = 3, giving "240305140709". When the local time can't be had, nothing is sent.
    const uint32_t now = sys_time_now();
    struct tm t;
    if (sys_localtime(&t, &now) != 0) return SYS_ERROR_INVALID_PARAMETER;
    char digits[80];
    snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    const std::string frame = std::string{0x00, char(0xFF), char(0xFF), 0x00, 0x0B, 0x00, char(0xFF),
                                          0x08, 0x01, 0x00} +
                              digits + std::string{char(0xFF), 0x00};
    return asc105_send(c, frame);
}

int asc105_value(display_ctx_t *c, const asc105_value_t *v) {
    if (display_value_suppressed(c, v, sizeof *v, asc105_repeat_window_s)) return 0;
    // display_send would refuse the page as well, but checking here keeps a closed context from
    // going through the clock step and its wait.
    if (c->closed) return SYS_E_CLOSING;
    const uint64_t now = sys_tick_sec();
    // Uses monotonic seconds, so a change of the wall clock does not move the period: a clock set
    // at second 1000 is due again at 44200. A suppressed value returns earlier and never gets
    // here.
    if (!c->clock_set || now - c->clock_time >= asc105_clock_period_s) {
        (void)asc105_set_clock(c);
        c->clock_set = true;
        c->clock_time = now;
        sys_sleep(asc105_clock_wait_ms);
    }
    std::string page;
    if (v != nullptr && v->shown[0] != '\0') {
        // Only the label, value and unit pass through display_ascii; the control bytes are above
        // 0x7F and have to be added outside it. Each attribute is reduced to its low byte.
        page = std::string{0x02, E, char(v->attributes[0]), E, char(v->attributes[1]), E,
                           char(v->attributes[2])} +
               display_ascii(display_field(v->label, sizeof v->label) + "=" +
                             display_field(v->value, sizeof v->value)) +
               asc105_unit(display_field(v->unit, sizeof v->unit));
    } else {
        page = std::string{0x02, E, char(0xC3), E, char(0xB0), E, char(0xA4)} + "***" + std::string(19, ' ');
    }
    page += E;
    page += char(0xCF);
    page += asc105_fallback();
    const int r = asc105_send(c, asc105_frame(page));
    // A failed send leaves the old note in place, so the same value is tried again at the next
    // request. A record whose shown text is empty is remembered too, and its repeats are
    // suppressed like others.
    if (r == 0) display_remember(c, DISPLAY_MODE_VALUE, v, v != nullptr ? sizeof *v : 0);
    return r;
}

int asc105_alarm(display_ctx_t *c, const display_alarm_t *a) {
    // The mode is tested first because c->last holds a value record in the other modes. The copy
    // into a local gives a properly aligned display_alarm_t, and strncmp ignores whatever follows
    // the text's NUL.
    if (a != nullptr && c->mode == DISPLAY_MODE_ALARM) {
        display_alarm_t last;
        memcpy(&last, c->last, sizeof last);
        if (last.id == a->id && last.marker == a->marker &&
            strncmp(last.text, a->text, sizeof a->text) == 0 && c->sent_once &&
            sys_tick_sec() - c->last_send < uint64_t(asc105_repeat_window_s))
            return 0;
    }
    const std::string text =
        a != nullptr ? "ALARM " + display_ascii(display_field(a->text, sizeof a->text)) : "ALARM";
    const std::string segment =
        std::string{0x02, E, char(0xC2), E, char(0xBD), E, char(0xA4)} + asc105_interleave(text, 8);
    // The text goes out three times, with 0xFF between the copies. "ALARM FIRE" has 10 characters,
    // so 14 bytes interleaved and 21 with the control bytes, and the three copies take 65.
    std::string page = segment + char(0xFF) + segment + char(0xFF) + segment;
    page += E;
    page += char(0xCE);
    page += asc105_fallback();
    const int r = asc105_send(c, asc105_frame(page));
    if (r == 0) {
        display_remember(c, DISPLAY_MODE_ALARM, a, a != nullptr ? sizeof *a : 0);
        sys_sleep(asc105_alarm_wait_ms);
    }
    return r;
}

int asc105_notice(display_ctx_t *c) {
    const std::string page = std::string{0x02, E, char(0xC3), E, char(0xB0), E, char(0xA2)} +
                             std::string(83, ' ') + "Brak komunikacji z programem VQX";
    return display_notice_sent(c, asc105_send(c, asc105_frame(page)));
}

int asc105_open(void *ctx, const dev_driver_open_t *open) {
    return display_open_serial(static_cast<display_ctx_t *>(ctx), open, asc105_baud);
}

int asc105_close(void *) { return 0; }

using asc105_rows = dev_requests<display_ctx_t>;
constexpr dev_request_row_t asc105_request_rows[] = {
    asc105_rows::row<asc105_value_request, asc105_value>(),
    asc105_rows::row<display_alarm_request, asc105_alarm>(),
    asc105_rows::row<display_notice_request, asc105_notice>(),
};
constexpr dev_request_table_t asc105_requests = dev_request_table("asc105", asc105_request_rows);

// Unlike dwk_call, this does not take over the request's callback, so c->callback stays null and
// repeated writes report no progress.
int asc105_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&asc105_requests, ctx, request);
}

} // namespace

const dev_driver_t dev_asc105_driver = {
    VQX_CONTEXT(display_ctx_t),
    .init = display_init,
    .open = asc105_open,
    .close = asc105_close,
    .call = asc105_call,
};
