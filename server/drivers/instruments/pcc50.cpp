// dev_pcc50_driver: the Aplisens PCC-50 pressure meter on a 4800 baud 8E1 line. The query
// 23 3F 21 is answered by a marker byte, 0x10 and five digit bytes (simple.h). An answer marked
// 0x15 carries only four bytes after its marker, so it holds no full value: 13.
#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/error.h"
#include "instruments/simple.h"

namespace {

constexpr uint32_t pcc50_baud = 4800;
// Holds for the query and for each single read, so a line full of other bytes can keep a request
// longer than this.
constexpr uint32_t pcc50_timeout_ms = 1000;
constexpr int pcc50_skip_max = 64; // bytes before the marker

struct pcc50_ctx_t {
    comm_device_t *comm = nullptr;
};

int pcc50_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<pcc50_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    if (c->comm != nullptr) {
        serial_settings_t s{pcc50_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int pcc50_close(void *) { return 0; }

// Sends the query, looks for a marker, then reads as many bytes as that marker announces before
// judging them. The pressure is written only at the end of pcc50_decode, so it stays untouched on
// failure.
int pcc50_read(pcc50_ctx_t *c, pcc50_values_t &values) {
    pcc50_values_t *out = &values;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    const uint8_t query[3] = {0x23, 0x3F, 0x21};
    uint32_t n = 3;
    int r = comm_device_write(c->comm, &n, query, pcc50_timeout_ms);
    if (r != 0) return r;
    uint8_t marker = 0;
    // The bound is inclusive: 64 other bytes may come first, with the marker in the 65th read.
    for (int i = 0; i <= pcc50_skip_max; ++i) {
        n = 1;
        r = comm_device_read(c->comm, &n, &marker, pcc50_timeout_ms);
        if (r != 0) return r;
        if (marker == 0x13 || marker == 0x15) break;
    }
    // The loop also ends when its reads are used up without a marker.
    if (marker != 0x13 && marker != 0x15) return SYS_ERROR_INVALID_DATA;
    uint8_t answer[6] = {};
    // Asking for six bytes after 0x15 would wait for two that do not belong to the answer. The
    // four are still read, so they do not stand before the answer to the next query.
    n = marker == 0x13 ? 6 : 4;
    r = comm_device_read(c->comm, &n, answer, pcc50_timeout_ms);
    if (r != 0) return r;
    if (answer[0] != 0x10 || marker == 0x15) return SYS_ERROR_INVALID_DATA;
    return pcc50_decode(answer + 1, &out->pressure);
}

using pcc50_rows = dev_requests<pcc50_ctx_t>;
constexpr dev_request_row_t pcc50_request_rows[] = {
    pcc50_rows::row<pcc50_read_request, pcc50_read>(),
};
constexpr dev_request_table_t pcc50_requests = dev_request_table("pcc50", pcc50_request_rows);

int pcc50_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&pcc50_requests, ctx, request);
}

} // namespace

// The digits are byte values, not characters, so '5' (0x35) is refused. A blank counts as 0 in any
// place: 0x20, 1, 2, 3, 4 gives n = 1234.
int pcc50_decode(const uint8_t digits[5], uint16_t *pressure) {
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        const uint8_t d = digits[i] == 0x20 ? 0 : digits[i];
        if (d > 9) return SYS_ERROR_INVALID_DATA;
        n = n * 10 + d;
    }
    *pressure = uint16_t(((n - 100) * 100000 / 3700 + 5) / 10);
    return 0;
}

const dev_driver_t dev_pcc50_driver = {
    VQX_CONTEXT(pcc50_ctx_t),
    .open = pcc50_open,
    .close = pcc50_close,
    .call = pcc50_call,
};
