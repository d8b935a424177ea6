// dev_mml16r_driver: the MML16R character display on a 9600 baud line. A frame is "<ID01>",
// the command, the XOR of the command's characters in two upper-case hexadecimal digits and
// "<E>"; the board acknowledges each frame ("ACK") within 4 s (see display.h).
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "display/display.h"

namespace {

// Each request becomes one or two exchanges, an exchange being one frame written and one answer
// read. The second frame of a pair is sent only after the first was answered as expected, and the
// first error ends the request and is returned. A value is remembered once both its frames are
// acknowledged; the notice closes the context after its single one.
sys_debug_category_t g_mml16r_debug;
[[maybe_unused]] const int g_mml16r_category = sys_debug_trace_register(&g_mml16r_debug, "mml16r");

constexpr uint32_t mml16r_baud = 9600;
constexpr uint32_t mml16r_answer_ms = 4000;
// Put before the text of values and of the notice. It is part of the command, so the XOR covers it
// too.
const char mml16r_line[] = "<L1><PA><FE><MA><WC><FE>";

// Sends the bytes and reads exactly the expected answer; another answer is 13 (after a flush).
int mml16r_exchange(display_ctx_t *c, const std::string &frame, const std::string &answer) {
    int r = display_send(c, frame, COMM_TIMEOUT_INFINITE, g_mml16r_debug.number, "mml16r");
    if (r != 0) return r;
    // An expected answer may have at most 8 characters, the size of got; the callers pass "ACK"
    // and "01".
    char got[8] = {};
    uint32_t n = uint32_t(answer.size());
    r = comm_device_read(c->comm, &n, got, c->answer_timeout_ms);
    if (r != 0) return r;
    if (!display_ack_ok(got, n, uint32_t(answer.size()), answer.c_str())) {
        (void)comm_device_flush(c->comm);
        return SYS_ERROR_INVALID_DATA;
    }
    return 0;
}

// "<ID01>" and "<E>" stay outside the XOR: "<RPA>" becomes "<ID01><RPA>41<E>".
std::string mml16r_frame(const std::string &command) {
    return "<ID01>" + command + display_xor_hex(command) + "<E>";
}

int mml16r_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<display_ctx_t *>(ctx);
    const int r = display_open_serial(c, open, mml16r_baud);
    if (c != nullptr) c->answer_timeout_ms = mml16r_answer_ms;
    return r;
}

int mml16r_close(void *) { return 0; }

int mml16r_value(display_ctx_t *c, const display_value_t *v) {
    if (display_value_suppressed(c, v, sizeof *v, -1)) return 0;
    std::string text = "***" + std::string(19, ' ');
    if (v != nullptr && v->shown[0] != '\0')
        text = display_field(v->label, sizeof v->label) + "=" + display_field(v->value, sizeof v->value) +
               display_field(v->unit, sizeof v->unit);
    // The conversion to ASCII comes before the framing, so the XOR matches the characters sent. If
    // the text is acknowledged but "<RPA>" is not, nothing is remembered and the same value sends
    // both frames again.
    int r = mml16r_exchange(c, mml16r_frame(display_ascii(mml16r_line + text)), "ACK");
    if (r == 0) r = mml16r_exchange(c, mml16r_frame("<RPA>"), "ACK");
    if (r == 0) display_remember(c, DISPLAY_MODE_VALUE, v, v != nullptr ? sizeof *v : 0);
    return r;
}

int mml16r_clear(display_ctx_t *c) {
    // This frame is written out whole because it differs from the others: it has no XOR digits and
    // is answered by "01" instead of "ACK".
    int r = mml16r_exchange(c, "<ID><01><E>", "01");
    if (r == 0) r = mml16r_exchange(c, mml16r_frame("<D*>"), "ACK");
    return r;
}

int mml16r_notice(display_ctx_t *c) {
    std::string line = mml16r_line;
    line.append("Brak komunikacji z VQX");
    // The text is plain ASCII already, so it is framed without display_ascii.
    const std::string frame = mml16r_frame(line);
    return display_notice_sent(c, mml16r_exchange(c, frame, "ACK"));
}

using mml16r_rows = dev_requests<display_ctx_t>;
constexpr dev_request_row_t mml16r_request_rows[] = {
    mml16r_rows::row<display_value_request, mml16r_value>(),
    mml16r_rows::row<display_clear_request, mml16r_clear>(),
    mml16r_rows::row<display_notice_request, mml16r_notice>(),
};
constexpr dev_request_table_t mml16r_requests = dev_request_table("mml16r", mml16r_request_rows);

int mml16r_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&mml16r_requests, ctx, request);
}

} // namespace

// There is no init entry: this driver does not read init_time, and the mode's default in
// display_ctx_t is already DISPLAY_MODE_NONE.
const dev_driver_t dev_mml16r_driver = {
    VQX_CONTEXT(display_ctx_t),
    .open = mml16r_open,
    .close = mml16r_close,
    .call = mml16r_call,
};
