// dev_flow_driver: a flow meter with totaliser; 8 bytes already on the line are the flow and
// the total, least significant byte first (simple.h).
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "instruments/simple.h"

namespace {

struct flow_ctx_t {
    comm_device_t *comm = nullptr;
};

// Each byte is widened before the shift, because a plain uint8_t becomes a signed int and 0x80 or
// more shifted by 24 would not fit it. The bytes 10 27 00 00 (hexadecimal) give 10000.
uint32_t flow_le32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

int flow_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<flow_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    // A null channel is accepted here and reported by flow_read.
    c->comm = open->comm;
    return 0;
}

int flow_close(void *) { return 0; }

int flow_read(flow_ctx_t *c, flow_values_t &values) {
    flow_values_t *out = &values;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    uint8_t raw[8] = {};
    uint32_t n = 8;
    const int r = comm_device_read(c->comm, &n, raw, 0);
    // An error returns before the record is touched, so the caller's values stay as they were.
    if (r != 0) return r;
    out->zero = 0;
    out->flow = flow_le32(raw);
    // The total is the second half of the 8 bytes.
    out->total = flow_le32(raw + 4);
    return 0;
}

using flow_rows = dev_requests<flow_ctx_t>;
constexpr dev_request_row_t flow_request_rows[] = {
    flow_rows::row<flow_read_request, flow_read>(),
};
constexpr dev_request_table_t flow_requests = dev_request_table("flow", flow_request_rows);

int flow_call(void *ctx, dev_driver_request_t *request) {
    // The context is checked here because flow_read uses it without a check.
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&flow_requests, ctx, request);
}

} // namespace

const dev_driver_t dev_flow_driver = {
    VQX_CONTEXT(flow_ctx_t),
    .open = flow_open,
    .close = flow_close,
    .call = flow_call,
};
