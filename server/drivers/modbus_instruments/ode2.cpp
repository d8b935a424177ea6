// ODE2 frequency-inverter driver.
#include "modbus_instruments/ode2.h"

#include <algorithm>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"

namespace {

sys_debug_category_t g_ode2_debug;
[[maybe_unused]] const int g_ode2_category = sys_debug_trace_register(&g_ode2_debug, "ode2");
#define ODE2_TRACE(...) SYS_LOG_TRACE(g_ode2_debug.number, "ode2", __VA_ARGS__)

constexpr int k_ode2_attempts = 3;

ode2_ctx_t *ode2_of(void *context) {
    return static_cast<ode2_ctx_t *>(context);
}

int ode2_write(ode2_ctx_t *ctx, uint16_t reg, uint16_t value) {
    modbus_value_t v{};
    v.reg = reg;
    v.type = MODBUS_TYPE_U16;
    v.value.u16 = value;
    return dev_request_run<modbus_write_value_request>(modbus_driver, ctx->modbus, &v);
}

// The reset written after a failed attempt; its result only changes the stored mode.
void ode2_reset_after_failure(ode2_ctx_t *ctx) {
    ODE2_TRACE("start");
    if (ode2_write(ctx, 0, 4) == 0) ctx->mode = ODE2_MODE_RESET;
}

int ode2_write_speed(ode2_ctx_t *ctx) {
    int rc = 0;
    for (int attempt = 0; attempt < k_ode2_attempts; ++attempt) {
        ODE2_TRACE("set_speed");
        rc = ode2_write(ctx, 1, ctx->speed);
        if (rc == 0) {
            ctx->written = sys_tick_sec();
            ODE2_TRACE("set_speed_poll ok");
            return 0;
        }
        ode2_reset_after_failure(ctx);
    }
    return rc;
}

int ode2_set_mode(ode2_ctx_t *ctx, uint8_t mode) {
    uint16_t word;
    int attempts = 1;
    switch (mode) {
    case ODE2_MODE_RUN:
        word = 1;
        attempts = k_ode2_attempts;
        break;
    case ODE2_MODE_STOP:
        word = 0;
        break;
    case ODE2_MODE_RESET:
        word = 4;
        break;
    default:
        ODE2_TRACE("undefined mode");
        return SYS_E_INTERNAL;
    }
    int rc = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        ODE2_TRACE("start");
        rc = ode2_write(ctx, 0, word);
        if (rc == 0) {
            ctx->mode = mode;
            ODE2_TRACE("set_speed_poll ok");
            return 0;
        }
        if (mode == ODE2_MODE_RUN) ode2_reset_after_failure(ctx);
    }
    return rc;
}

int ode2_init(void *context) {
    ODE2_TRACE("create");
    return driver_object_create(&ode2_of(context)->modbus, &modbus_driver);
}

int ode2_fini(void *context) {
    ODE2_TRACE("destroy");
    ode2_ctx_t *ctx = ode2_of(context);
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    return 0;
}

int ode2_open(void *context, const dev_driver_open_t *open) {
    ode2_ctx_t *ctx = ode2_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    ctx->channel = open->comm;
    ctx->speed = 0;
    ctx->mode = ODE2_MODE_NONE;
    if (open->comm != nullptr) {
        // A channel keeps the first settings given: these win over the Modbus driver's defaults.
        serial_settings_t line{9600, 3, 0, 0, 0};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    return modbus_open(ctx->modbus, open);
}

int ode2_close(void *context) {
    return modbus_close(ode2_of(context)->modbus);
}

int ode2_speed_set(ode2_ctx_t *ctx, const ode2_speed_t &in) {
    ctx->speed = std::clamp<uint16_t>(in.speed, ODE2_SPEED_MIN, ODE2_SPEED_MAX);
    int rc = ode2_write_speed(ctx);
    if (rc == 0 && in.mode != ODE2_MODE_NONE) rc = ode2_set_mode(ctx, in.mode);
    ODE2_TRACE("set_speed");
    return rc;
}

int ode2_mode_set(ode2_ctx_t *ctx, const uint8_t &mode) {
    return ode2_set_mode(ctx, mode);
}

// The report; a keep-alive flag left out (or 0) writes the speed again at once while running,
// one set writes it only once the drive's watchdog time has passed.
int ode2_report(ode2_ctx_t *ctx, const uint8_t *flag, ode2_speed_t &out) {
    out.speed = ctx->speed;
    out.mode = ctx->mode;
    const bool keep_alive = flag != nullptr && *flag != 0;
    if (ctx->mode == ODE2_MODE_RUN &&
        (!keep_alive || sys_tick_sec() - ctx->written >= ODE2_KEEP_ALIVE_S))
        return ode2_write_speed(ctx);
    return 0;
}

constexpr dev_request_row_t ode2_request_rows[] = {
    dev_requests<ode2_ctx_t>::row<ode2_set_speed_request, ode2_speed_set>(),
    dev_requests<ode2_ctx_t>::row<ode2_set_mode_request, ode2_mode_set>(),
    dev_requests<ode2_ctx_t>::row<ode2_report_request, ode2_report>(),
};
constexpr dev_request_table_t ode2_requests = dev_request_table("ode2", ode2_request_rows);

int ode2_call(void *context, dev_driver_request_t *r) {
    return dev_request_call(&ode2_requests, ode2_of(context), r);
}

} // namespace

const dev_driver_t dev_ode2_driver = {
    .context_size = sizeof(ode2_ctx_t),
    .init = ode2_init,
    .fini = ode2_fini,
    .open = ode2_open,
    .close = ode2_close,
    .call = ode2_call,
};
