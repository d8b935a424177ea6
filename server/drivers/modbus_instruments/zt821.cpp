// ZT821 relay module driver.
#include "modbus_instruments/zt821.h"

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"

namespace {

sys_debug_category_t g_zt821_debug;
[[maybe_unused]] const int g_zt821_category = sys_debug_trace_register(&g_zt821_debug, "zt821");
#define ZT821_TRACE(...) SYS_LOG_TRACE(g_zt821_debug.number, "zt821", __VA_ARGS__)

constexpr uint16_t k_zt821_model = 0x0821;

zt821_ctx_t *zt821_of(void *context) {
    return static_cast<zt821_ctx_t *>(context);
}

template <class K, class... A> int zt821_modbus(zt821_ctx_t *ctx, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, ctx->modbus, records...);
    // Any Modbus error drops the identity: the module may have been exchanged.
    if (rc != 0) ctx->identity_valid = false;
    return rc;
}

int zt821_get_id(zt821_ctx_t *ctx, zt821_identity_t *out) {
    ZT821_TRACE("get_id");
    instr_id_fault_t fault = INSTR_ID_OK;
    zt821_identity_t id{};
    const int rc = instr_identify(ctx->modbus, "TOVRAN", "ZT-821", k_zt821_model, &id, &fault);
    static const char *const texts[] = {"get_id ok",
                                        "get_id error read id",
                                        "get_id error dev_id",
                                        "get_id error dev_id",
                                        "get_id error read block error",
                                        "get_id error invalid device",
                                        "get_id error protocol",
                                        "get_id error firmware version"};
    ZT821_TRACE("%s", texts[fault]);
    if (rc != 0) {
        ctx->identity_valid = false;
        return rc;
    }
    ctx->identity = id;
    ctx->identity_valid = true;
    if (out != nullptr) *out = id;
    return 0;
}

int zt821_get_status(zt821_ctx_t *ctx, uint8_t *state) {
    ZT821_TRACE("get_status");
    if (!ctx->identity_valid) {
        const int rc = zt821_get_id(ctx, nullptr);
        if (rc != 0) return rc;
    }
    modbus_value_t in{};
    in.reg = 0;
    in.type = MODBUS_TYPE_U16;
    modbus_value_t out{};
    const int rc = zt821_modbus<modbus_read_holding_value_request>(ctx, &in, &out);
    if (rc != 0) {
        ZT821_TRACE("get_status error read holding register");
        return rc;
    }
    for (int i = 0; i < ZT821_RELAYS; ++i)
        state[i] = static_cast<uint8_t>((out.value.u16 >> i) & 1);
    ZT821_TRACE("get_status ok");
    return 0;
}

int zt821_set_relay(zt821_ctx_t *ctx, const zt821_relay_request_t *in) {
    ZT821_TRACE("set_relay");
    uint8_t state[ZT821_RELAYS] = {};
    int rc = zt821_get_status(ctx, state);
    if (rc != 0) return rc;
    uint16_t bits = 0;
    for (int i = 0; i < ZT821_RELAYS; ++i) {
        const bool on = in->change[i] != 0 ? in->state[i] != 0 : state[i] != 0;
        if (on) bits = static_cast<uint16_t>(bits | (1u << i));
    }
    modbus_value_t v{};
    v.reg = 0;
    v.type = MODBUS_TYPE_U16;
    v.value.u16 = bits;
    rc = zt821_modbus<modbus_write_value_request>(ctx, &v);
    if (rc != 0) return rc;
    ZT821_TRACE("set_relay ok");
    return 0;
}

int zt821_init(void *context) {
    return driver_object_create(&zt821_of(context)->modbus, &modbus_driver);
}

int zt821_fini(void *context) {
    zt821_ctx_t *ctx = zt821_of(context);
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    return 0;
}

int zt821_open(void *context, const dev_driver_open_t *open) {
    zt821_ctx_t *ctx = zt821_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    ctx->channel = open->comm;
    ctx->identity_valid = false;
    if (open->comm != nullptr) {
        serial_settings_t line{19200, 3, 1, 0, 0};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    return modbus_open(ctx->modbus, open);
}

int zt821_close(void *context) {
    return modbus_close(zt821_of(context)->modbus);
}

int zt821_id(zt821_ctx_t *ctx, zt821_identity_t &out) {
    return zt821_get_id(ctx, &out);
}

int zt821_relays(zt821_ctx_t *ctx, const zt821_relay_request_t &in) {
    return zt821_set_relay(ctx, &in);
}

int zt821_status(zt821_ctx_t *ctx, zt821_status_t &out) {
    const int rc = zt821_get_status(ctx, out.state);
    if (rc == 0) out.identity = ctx->identity;
    return rc;
}

using zt821_rows = dev_requests<zt821_ctx_t>;
constexpr dev_request_row_t zt821_request_rows[] = {
    zt821_rows::row<zt821_id_request, zt821_id>(),
    zt821_rows::row<zt821_relay_write_request, zt821_relays>(),
    zt821_rows::row<zt821_status_request, zt821_status>(),
};
constexpr dev_request_table_t zt821_requests = dev_request_table("zt821", zt821_request_rows);

int zt821_call(void *context, dev_driver_request_t *request) {
    if (request == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return dev_request_call(&zt821_requests, zt821_of(context), request);
}

} // namespace

const dev_driver_t dev_zt821_driver = {
    .context_size = sizeof(zt821_ctx_t),
    .init = zt821_init,
    .fini = zt821_fini,
    .open = zt821_open,
    .close = zt821_close,
    .call = zt821_call,
};
