// The ZT702SER transmitter driver: the transmitter implementation (transmitter.cpp) with the
// ZT702's row (memory of 48 or 64 bytes and the forms chosen by its protocol version).
#include "common/log.h"
#include "flow/transmitter.h"

namespace {

sys_debug_category_t g_zt702ser_debug;
int g_zt702ser_category = sys_debug_trace_register(&g_zt702ser_debug, "zt702ser");

const flow_variant_t k_zt702ser_variant = {
    .trace_name = "zt702ser",
    .trace = &g_zt702ser_category,
    .spacing_ms = 0,
    .repeat_pause_ms = 200,
    .write_timeout_ms = 1500,
    .read_timeout_ms = 6000,
    .clear_answer = true,
    .trace_steps = false,
};

int zt702ser_init(void *context) { return flow_tx_init(static_cast<flow_tx_ctx_t *>(context)); }

int zt702ser_open(void *context, const dev_driver_open_t *open) {
    return flow_tx_open(static_cast<flow_tx_ctx_t *>(context), &zt702ser_model, open);
}

int zt702ser_close(void *) { return 0; }

int zt702ser_call(void *context, dev_driver_request_t *request) {
    return flow_tx_call(static_cast<flow_tx_ctx_t *>(context), request);
}

} // namespace

const flow_tx_model_t zt702ser_model = {
    .name = "zt702ser",
    .variant = &k_zt702ser_variant,
    .zt704 = false,
};

const dev_driver_t dev_zt702ser_driver = {
    VQX_CONTEXT(flow_tx_ctx_t),
    .init = zt702ser_init,
    .open = zt702ser_open,
    .close = zt702ser_close,
    .call = zt702ser_call,
};
