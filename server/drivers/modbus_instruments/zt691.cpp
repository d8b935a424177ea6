// ZT691 transmitter driver.
#include "modbus_instruments/zt691.h"

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"

namespace {

constexpr uint16_t k_zt691_model = 0x0691;

zt691_ctx_t *zt691_of(void *context) {
    return static_cast<zt691_ctx_t *>(context);
}

int zt691_block(zt691_ctx_t *ctx, uint16_t start, uint16_t count, modbus_block_t *block) {
    modbus_range_t range{start, count};
    return dev_request_run<modbus_read_input_registers_request>(modbus_driver, ctx->modbus, &range,
                                                                block);
}

int zt691_read(zt691_ctx_t *ctx, zt691_values_t &values) {
    zt691_values_t *out = &values;
    // Outside mode 1 the Modbus context was never opened: no channel to talk on.
    if (ctx->mode != 1) return SYS_E_INTERNAL;
    modbus_block_t b{};
    int rc = zt691_block(ctx, 0, 3, &b);
    if (rc != 0) return rc;
    if (b.values[0] != k_zt691_model) return SYS_ERROR_INVALID_DATA;
    out->a = b.values[2];
    rc = zt691_block(ctx, 40, 4, &b);
    if (rc != 0) return rc;
    out->b = static_cast<uint8_t>(b.values[2] >> 8);
    out->c = static_cast<uint8_t>(b.values[2]);
    rc = zt691_block(ctx, 98, 3, &b);
    if (rc != 0) return rc;
    out->d = static_cast<uint16_t>(b.values[1] * 256u + b.values[0]);
    out->e = b.values[2];
    return 0;
}

int zt691_init(void *context) {
    return driver_object_create(&zt691_of(context)->modbus, &modbus_driver);
}

int zt691_fini(void *context) {
    zt691_ctx_t *ctx = zt691_of(context);
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    return 0;
}

int zt691_open(void *context, const dev_driver_open_t *open) {
    zt691_ctx_t *ctx = zt691_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    const uintptr_t param = reinterpret_cast<uintptr_t>(open->param);
    ctx->channel = open->comm;
    ctx->mode = static_cast<int32_t>(param >> 8);
    ctx->unit = static_cast<uint8_t>(param);
    if (open->comm != nullptr) {
        serial_settings_t line{9600, 3, 0, 0, 0};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    if (ctx->mode != 1) return 0;
    const dev_driver_open_t o{open->comm, open->path, modbus_open_param(ctx->unit)};
    return modbus_open(ctx->modbus, &o);
}

int zt691_close(void *context) {
    zt691_ctx_t *ctx = zt691_of(context);
    return ctx->mode == 1 ? modbus_close(ctx->modbus) : 0;
}

constexpr dev_request_row_t zt691_request_rows[] = {
    dev_requests<zt691_ctx_t>::row<zt691_read_request, zt691_read>(),
};
constexpr dev_request_table_t zt691_requests = dev_request_table("zt691", zt691_request_rows);

int zt691_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&zt691_requests, zt691_of(context), request);
}

} // namespace

const dev_driver_t dev_zt691_driver = {
    .context_size = sizeof(zt691_ctx_t),
    .init = zt691_init,
    .fini = zt691_fini,
    .open = zt691_open,
    .close = zt691_close,
    .call = zt691_call,
};
