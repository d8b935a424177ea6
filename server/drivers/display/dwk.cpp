// dev_dwk_driver: DWK character display boards on a 19200 baud line, one board (variant 0) or
// two (variant 1, addressed "\A01" and "\A02", each line with an XOR check). A line is
// backslash commands and text ended by CR; the board acknowledges "\OK" (variant 1 "\A00\OK").
// A missing or wrong acknowledgement makes one more complete send (see display.h).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "display/display.h"

namespace {

// Turns each request into one text line per board and hands it to dwk_line, which converts it,
// adds the check where needed, sends it and waits for the acknowledgement. With two boards the
// first line must be acknowledged before the second is sent, and the request succeeds only when
// both are. Success is what updates the remembered record, and for values also the time from which
// a lost second board is recognised. dwk_open chooses the variant and the answer timeout, so it
// has to run before a request.
sys_debug_category_t g_dwk_debug;
[[maybe_unused]] const int g_dwk_category = sys_debug_trace_register(&g_dwk_debug, "dwk");

constexpr uint32_t dwk_baud = 19200;
constexpr uint32_t dwk_answer_ms = 3000;
constexpr uint32_t dwk_write_ms = 5000;
constexpr int dwk_repeat_window_s = 5;
constexpr int dwk_alarm_window_s = 30;
constexpr uint64_t dwk_second_board_s = 31;
constexpr uint32_t dwk_alarm_wait_ms = 1000;

std::string dwk_fallback() {
    std::string text(91, ' ');
    text.append("\\F03\\E01Dane nieaktualne - brak komunikacji z programem VQX!").append(3, ' ');
    return text;
}

std::string dwk_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 1023 characters is cut. Numbers are padded to at least two digits, so font 3
// is written as "\F03".
std::string dwk_printf(const char *fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

// One line to the board and its acknowledgement; a failed write or read, or a wrong answer
// (then a short pause and a flush), sends the whole line once more.
int dwk_line(display_ctx_t *c, const std::string &text) {
    std::string frame = display_ascii(text);
    // The check is taken after the conversion to ASCII, so it covers the bytes really sent, and
    // before the CR, which it leaves out.
    if (c->variant == 1) frame += display_xor_hex(frame);
    frame += "\r";
    const char *expected = c->variant == 1 ? "\\A00\\OK" : "\\OK";
    // One more than the expected text in both variants: "\OK" has 3 characters and "\A00\OK" has
    // 7. The extra byte must arrive but is not compared. got holds 8 bytes, so a longer answer
    // needs a larger buffer.
    const uint32_t length = c->variant == 1 ? 8 : 4;
    int r = 0;
    // Each round is a full display_send with its own attempts, so with the default of 4 a chunk
    // that can't be written is tried up to 8 times.
    for (int round = 0; round < 2; ++round) {
        r = display_send(c, frame, dwk_write_ms, g_dwk_debug.number, "dwk");
        // The context stays closed until the next open, so a second round could not succeed.
        if (r == SYS_E_CLOSING) return r;
        if (r != 0) continue;
        char got[8] = {};
        uint32_t n = length;
        r = comm_device_read(c->comm, &n, got, c->answer_timeout_ms);
        if (r == 0 && display_ack_ok(got, n, length, expected)) return 0;
        if (r == 0) {
            sys_sleep(20);
            (void)comm_device_flush(c->comm);
            // The read itself succeeded, so r is still 0 here; without this a wrong answer in the
            // last round would be returned as success.
            r = SYS_ERROR_INVALID_DATA;
        }
    }
    return r;
}

int dwk_value(display_ctx_t *c, const dwk_value_t *v) {
    if (display_value_suppressed(c, v, sizeof *v, dwk_repeat_window_s)) return 0;
    const bool shown = v != nullptr && v->shown[0] != '\0';
    // A missing record and one with an empty shown text look the same on the board.
    const std::string none = "\\F03\\E01***" + std::string(21, ' ');
    const std::string label = shown ? display_field(v->label, sizeof v->label) : "";
    const std::string unit = shown ? display_field(v->unit, sizeof v->unit) : "";
    const std::string value = shown ? display_field(v->value, sizeof v->value) : "";
    int r = 0;
    if (c->variant == 0) {
        std::string text = shown ? dwk_printf("\\F%02d\\E%02d%s = %s%s", v->font, v->effect,
                                              label.c_str(), value.c_str(), unit.c_str())
                                 : none;
        // The fallback text follows the value only for effect 1. Font 3, effect 1, label "T1",
        // value "21.5" and unit "C" give "\F03\E01T1 = 21.5C" and then the fallback.
        if (shown && v->effect == 1) text += dwk_fallback();
        r = dwk_line(c, text);
    } else {
        const uint64_t now = sys_tick_sec();
        // Board 2 has not shown a value for a while: board 1 says so.
        const bool second_lost = now - c->init_time >= dwk_second_board_s &&
                                 (!c->value_ok_once || now - c->last_value_ok >= dwk_second_board_s);
        std::string first;
        if (!shown) {
            first = "\\A01" + none;
        } else if (second_lost) {
            first = dwk_printf("\\A01\\F%02d\\E%02d BRAK KOMUNIKACJI Z DRUGIM WYSWIETLACZEM", v->font,
                               v->effect) + dwk_fallback();
        } else {
            // Board 1 carries the label and unit, board 2 the bare value. An empty unit takes its
            // own format so that no second space follows the label.
            first = (unit.empty() ? dwk_printf("\\A01\\F%02d\\E%02d%s ", v->font, v->effect, label.c_str())
                                  : dwk_printf("\\A01\\F%02d\\E%02d%s %s ", v->font, v->effect,
                                               label.c_str(), unit.c_str())) +
                    dwk_fallback();
        }
        r = dwk_line(c, first);
        if (r == 0)
            r = dwk_line(c, shown ? dwk_printf("\\A02\\F%02d\\E02%s ", v->font, value.c_str()) : "\\A02" + none);
    }
    // With two boards r is 0 only if the second one acknowledged as well, which is what makes
    // last_value_ok usable for the test above.
    if (r == 0) {
        c->last_value_ok = sys_tick_sec();
        c->value_ok_once = true;
        display_remember(c, DISPLAY_MODE_VALUE, v, v != nullptr ? sizeof *v : 0);
    }
    return r;
}

int dwk_alarm(display_ctx_t *c, const display_alarm_t *a) {
    if (a != nullptr && c->mode == DISPLAY_MODE_ALARM) {
        display_alarm_t last;
        memcpy(&last, c->last, sizeof last);
        if (last.id == a->id && last.marker == a->marker &&
            strncmp(last.text, a->text, sizeof a->text) == 0 && c->sent_once &&
            sys_tick_sec() - c->last_send < uint64_t(dwk_alarm_window_s))
            return 0;
    }
    const std::string text = a != nullptr ? display_field(a->text, sizeof a->text) : "";
    int r = 0;
    // One board gets the word and the text together, three times in one line. With two, the first
    // shows the word and the second the text, and the fallback goes on the second.
    if (c->variant == 0) {
        const std::string one = (a != nullptr ? "\\F03\\E01ALARM " + text : std::string("\\F03\\E01ALARM")) +
                                std::string(6, ' ');
        r = dwk_line(c, one + one + one + dwk_fallback());
    } else {
        r = dwk_line(c, "\\A01" + std::string("\\F03\\E01ALARM ") + "\\F03\\E01ALARM " + "\\F03\\E01ALARM ");
        if (r == 0) {
            const std::string one = a != nullptr ? "\\F03\\E01 " + text : "\\F03\\E01" + std::string(6, ' ');
            r = dwk_line(c, "\\A02" + one + one + one + dwk_fallback());
        }
    }
    // Waits after a failed send too; only a suppressed repeat returns without the wait.
    sys_sleep(dwk_alarm_wait_ms);
    if (r == 0) display_remember(c, DISPLAY_MODE_ALARM, a, a != nullptr ? sizeof *a : 0);
    return r;
}

int dwk_notice(display_ctx_t *c) {
    const std::string text = "\\F03\\E01" + std::string(83, ' ') + "Brak komunikacji z programem VQX";
    int r = 0;
    if (c->variant == 0) {
        r = dwk_line(c, text);
    } else {
        r = dwk_line(c, "\\A01" + text);
        // Board 2 is overwritten with blanks so that no old value stays beside the notice. The
        // context is closed only after both lines, because dwk_line could not send the second
        // through a closed one.
        if (r == 0) r = dwk_line(c, "\\A02\\F03\\E01" + std::string(8, ' '));
    }
    return display_notice_sent(c, r);
}

int dwk_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<display_ctx_t *>(ctx);
    const int r = display_open_serial(c, open, dwk_baud);
    if (c != nullptr) {
        c->answer_timeout_ms = dwk_answer_ms;
        const auto *p = static_cast<const dwk_param_t *>(open->param);
        // Without a parameter the driver assumes one board. Any number is stored here; dwk_call
        // refuses those above 1.
        c->variant = p != nullptr ? p->variant : 0;
    }
    return r;
}

int dwk_close(void *) { return 0; }

using dwk_rows = dev_requests<display_ctx_t>;
constexpr dev_request_row_t dwk_request_rows[] = {
    dwk_rows::row<dwk_value_request, dwk_value>(),
    dwk_rows::row<display_alarm_request, dwk_alarm>(),
    dwk_rows::row<display_notice_request, dwk_notice>(),
};
constexpr dev_request_table_t dwk_requests = dev_request_table("dwk", dwk_request_rows);

int dwk_call(void *ctx, dev_driver_request_t *request) {
    auto *c = static_cast<display_ctx_t *>(ctx);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    // The request functions treat every variant but 0 as two boards, while dwk_line adds the check
    // and expects the longer answer only for 1, so another number would mix the two forms.
    if (c->variant > 1) return SYS_E_INTERNAL;
    // Taken anew from each request, because display_send reports progress through the context and
    // has no access to the request.
    c->callback = request->callback;
    c->user = request->user;
    return dev_request_call(&dwk_requests, c, request);
}

} // namespace

const dev_driver_t dev_dwk_driver = {
    VQX_CONTEXT(display_ctx_t),
    .init = display_init,
    .open = dwk_open,
    .close = dwk_close,
    .call = dwk_call,
};
