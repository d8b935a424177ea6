// dev_zt140_driver: the ZT140 display board on a 9600 baud line. A frame is the header
// "~128~f01A\b\s", the text and three CRs, all in ASCII; nothing is read back and every value
// is sent (see display.h).
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "display/display.h"

namespace {

sys_debug_category_t g_zt140_debug;
[[maybe_unused]] const int g_zt140_category = sys_debug_trace_register(&g_zt140_debug, "zt140");

constexpr uint32_t zt140_baud = 9600;
const char zt140_header[] = "~128~f01A\\b\\s";

int zt140_frame(display_ctx_t *c, const std::string &text) {
    const std::string frame = display_ascii(zt140_header + text) + "\r\r\r";
    return display_send(c, frame, COMM_TIMEOUT_INFINITE, g_zt140_debug.number, "zt140");
}

// The value repeated (each followed by ten blanks) until the frame passes 200 characters, then
// the reminder to check the communication.
std::string zt140_value_text(const display_value_t *v) {
    if (v == nullptr || v->shown[0] == '\0') return "***" + std::string(19, ' ');
    // Counted in board characters: one byte each once in ASCII.
    const std::string one = display_ascii(display_field(v->label, sizeof v->label) + "=" +
                                          display_field(v->value, sizeof v->value) +
                                          display_field(v->unit, sizeof v->unit)) +
                            std::string(10, ' ');
    std::string text;
    // Bounded: each round adds at least the ten blanks.
    while (sizeof zt140_header - 1 + text.size() <= 200) text += one;
    return text + "SPRAWDZ KOMUNIKACJE z VQX" + std::string(16, ' ');
}

int zt140_open(void *ctx, const dev_driver_open_t *open) {
    return display_open_serial(static_cast<display_ctx_t *>(ctx), open, zt140_baud);
}

int zt140_close(void *) { return 0; }

int zt140_value(display_ctx_t *c, const display_value_t *v) {
    const int r = zt140_frame(c, zt140_value_text(v));
    if (r == 0) display_remember(c, DISPLAY_MODE_VALUE, v, sizeof *v);
    return r;
}

int zt140_notice(display_ctx_t *c) {
    return display_notice_sent(c, zt140_frame(c, "Brak komunikacji z VQX"));
}

using zt140_rows = dev_requests<display_ctx_t>;
constexpr dev_request_row_t zt140_request_rows[] = {
    zt140_rows::row<display_value_request, zt140_value>(),
    zt140_rows::row<zt140_notice_request, zt140_notice>(),
};
constexpr dev_request_table_t zt140_requests = dev_request_table("zt140", zt140_request_rows);

int zt140_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&zt140_requests, ctx, request);
}

} // namespace

const dev_driver_t dev_zt140_driver = {
    VQX_CONTEXT(display_ctx_t),
    .init = display_init,
    .open = zt140_open,
    .close = zt140_close,
    .call = zt140_call,
};
