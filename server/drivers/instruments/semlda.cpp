// dev_semlda_driver: the SEMLDA text receiver on a 9600 baud line: STX, the text cut or padded
// with blanks to 16 characters, ETX; nothing is read back (simple.h).
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/error.h"
#include "instruments/simple.h"

namespace {

constexpr uint32_t semlda_baud = 9600;
constexpr uint32_t semlda_write_ms = 5000;

struct semlda_ctx_t {
    comm_device_t *comm = nullptr;
};

int semlda_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<semlda_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    // A missing channel does not fail the open; semlda_send reports it on each request.
    if (c->comm != nullptr) {
        serial_settings_t s{semlda_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int semlda_close(void *) { return 0; }

// message is only the first character of the text; how many bytes came with it stands in
// request->size1, which is why the request is passed as well.
int semlda_send(semlda_ctx_t *c, const char &message, dev_driver_request_t *request) {
    const char *text = &message;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    uint8_t frame[SEMLDA_TEXT + 2];
    frame[0] = 0x02;
    // Blanks go in first, so what the copy leaves free is already padded: "HELLO" goes out as STX,
    // 5 letters, 11 blanks and ETX.
    memset(frame + 1, ' ', SEMLDA_TEXT);
    // Bounded by the smaller of the sent size and 16, so the text needs no NUL at its end and the
    // copy stays within the frame.
    const size_t n = strnlen(text, request->size1 < SEMLDA_TEXT ? request->size1 : SEMLDA_TEXT);
    memcpy(frame + 1, text, n);
    frame[SEMLDA_TEXT + 1] = 0x03;
    // 18 bytes, whatever the length of the text.
    uint32_t length = sizeof frame;
    return comm_device_write(c->comm, &length, frame, semlda_write_ms);
}

using semlda_rows = dev_requests<semlda_ctx_t>;
constexpr dev_request_row_t semlda_request_rows[] = {
    semlda_rows::row<semlda_send_request, semlda_send>(),
};
constexpr dev_request_table_t semlda_requests = dev_request_table("semlda", semlda_request_rows);

int semlda_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&semlda_requests, ctx, request);
}

} // namespace

const dev_driver_t dev_semlda_driver = {
    VQX_CONTEXT(semlda_ctx_t),
    .open = semlda_open,
    .close = semlda_close,
    .call = semlda_call,
};
