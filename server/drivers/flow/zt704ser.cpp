// The ZT704SER transmitter driver: the transmitter implementation (transmitter.cpp) with the
// ZT704's row (96-byte memory, 12-point table, always the newest forms).
#include "common/log.h"
#include "flow/transmitter.h"

namespace {

sys_debug_category_t g_zt704ser_debug;
int g_zt704ser_category = sys_debug_trace_register(&g_zt704ser_debug, "zt704ser");

const flow_variant_t k_zt704ser_variant = {
    .trace_name = "zt704ser",
    .trace = &g_zt704ser_category,
    .spacing_ms = 0,
    .repeat_pause_ms = 200,
    .write_timeout_ms = 1500,
    .read_timeout_ms = 10000,
    .clear_answer = true,
    .trace_steps = false,
};

int zt704ser_init(void *context) { return flow_tx_init(static_cast<flow_tx_ctx_t *>(context)); }

int zt704ser_open(void *context, const dev_driver_open_t *open) {
    return flow_tx_open(static_cast<flow_tx_ctx_t *>(context), &zt704ser_model, open);
}

int zt704ser_close(void *) { return 0; }

int zt704ser_call(void *context, dev_driver_request_t *request) {
    return flow_tx_call(static_cast<flow_tx_ctx_t *>(context), request);
}

} // namespace

const flow_tx_model_t zt704ser_model = {
    .name = "zt704ser",
    .variant = &k_zt704ser_variant,
    .zt704 = true,
};

const dev_driver_t dev_zt704ser_driver = {
    VQX_CONTEXT(flow_tx_ctx_t),
    .init = zt704ser_init,
    .open = zt704ser_open,
    .close = zt704ser_close,
    .call = zt704ser_call,
};
