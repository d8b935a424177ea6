// Register-block module drivers: ZT667 and ZT827.
#include "modbus_instruments/register_block.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb_transport.h"
#include "common/comm/usb.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/units.h"
#include "modbus/modbus.h"

namespace {

sys_debug_category_t g_zt667_debug;
[[maybe_unused]] const int g_zt667_category = sys_debug_trace_register(&g_zt667_debug, "zt667");
sys_debug_category_t g_zt827_debug;
[[maybe_unused]] const int g_zt827_category = sys_debug_trace_register(&g_zt827_debug, "zt827");

constexpr const char *k_zt827_serial_prefix = "ZT-827-";
constexpr const char *k_zt827_description = "TOVRAN ZT-827";
constexpr size_t k_command_size = 130;

struct regblock_model_t {
    const char *product;
    uint16_t model;
    sys_debug_category_t *debug;
    const char *trace_name;
};
constexpr regblock_model_t k_zt667 = {"ZT-667", 0x0667, &g_zt667_debug, "zt667"};
constexpr regblock_model_t k_zt827 = {"ZT-827", 0x0827, &g_zt827_debug, "zt827"};

#define REGBLOCK_TRACE(m, ...) SYS_LOG_TRACE((m).debug->number, (m).trace_name, __VA_ARGS__)

regblock_ctx_t *rb_of(void *context) {
    return static_cast<regblock_ctx_t *>(context);
}

template <class K, class... A> int rb_modbus(regblock_ctx_t *ctx, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, ctx->modbus, records...);
    if (rc != 0) ctx->identity_valid = false;
    return rc;
}

int rb_get_id(regblock_ctx_t *ctx, const regblock_model_t &m, register_identity_t *out) {
    REGBLOCK_TRACE(m, "get_id");
    instr_identity_t id{};
    instr_id_fault_t fault = INSTR_ID_OK;
    const int rc = instr_identify(ctx->modbus, "TOVRAN", m.product, m.model, &id, &fault);
    static const char *const texts[] = {"get_id ok",
                                        "get_id error read id",
                                        "get_id error dev_id",
                                        "get_id error dev_id",
                                        "get_id error read block error",
                                        "get_id error invalid device",
                                        "get_id error protocol",
                                        "get_id error firmware version"};
    REGBLOCK_TRACE(m, "%s", texts[fault]);
    if (rc != 0) {
        ctx->identity_valid = false;
        return rc;
    }
    ctx->identity = {id.protocol, id.word, id.firmware,
                     static_cast<uint8_t>(id.protocol > 10000 ? 1 : 0)};
    ctx->identity_valid = true;
    if (out != nullptr) *out = ctx->identity;
    return 0;
}

int rb_identity(regblock_ctx_t *ctx, const regblock_model_t &m) {
    return ctx->identity_valid ? 0 : rb_get_id(ctx, m, nullptr);
}

int rb_block(regblock_ctx_t *ctx, uint16_t start, uint16_t count, modbus_block_t *b) {
    modbus_range_t range{start, count};
    return rb_modbus<modbus_read_input_registers_request>(ctx, &range, b);
}

int zt667_get_status(regblock_ctx_t *ctx, zt667_status_t *out) {
    REGBLOCK_TRACE(k_zt667, "get_status");
    if (ctx->identity.newer) return 0;
    modbus_block_t b{};
    const int rc = rb_block(ctx, 4, 13, &b);
    if (rc != 0) {
        REGBLOCK_TRACE(k_zt667, "get_status error read block error");
        return rc;
    }
    zt667_status_decode(b.values, out);
    REGBLOCK_TRACE(k_zt667, "get_status ok");
    return 0;
}

int zt827_get_status(regblock_ctx_t *ctx, zt827_status_t *out) {
    REGBLOCK_TRACE(k_zt827, "get_status");
    if (ctx->identity.newer) return 0;
    modbus_block_t b{};
    const int rc = rb_block(ctx, 5, 12, &b);
    if (rc != 0) {
        REGBLOCK_TRACE(k_zt827, "get_status error read block error");
        return rc;
    }
    zt827_status_decode(b.values, out);
    REGBLOCK_TRACE(k_zt827, "get_status ok");
    return 0;
}

int zt827_command(regblock_ctx_t *ctx, uint16_t sub, const uint8_t *bytes, size_t length) {
    uint8_t data[k_command_size];
    zt827_command_data(sub, bytes, length, data);
    uint8_t answer[MODBUS_DATA_MAX];
    uint32_t answer_length = 2;
    modbus_raw_t raw{67, data, sizeof data, answer, &answer_length, 2, 2, 2000};
    return rb_modbus<modbus_transact_request>(ctx, &raw);
}

int rb_init(void *context) {
    return driver_object_create(&rb_of(context)->modbus, &modbus_driver);
}

int rb_fini(void *context) {
    regblock_ctx_t *ctx = rb_of(context);
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    return 0;
}

int zt827_fini(void *context) {
    REGBLOCK_TRACE(k_zt827, "destroy");
    return rb_fini(context);
}

void rb_serial_defaults(comm_device_t *channel) {
    if (channel == nullptr) return;
    serial_settings_t line{19200, 3, 1, 0, 0};
    comm_device_control(channel, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
}

int zt667_open(void *context, const dev_driver_open_t *open) {
    regblock_ctx_t *ctx = rb_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    ctx->channel = open->comm;
    ctx->identity_valid = false;
    rb_serial_defaults(open->comm);
    return modbus_open(ctx->modbus, open);
}

int zt827_open_hook(comm_device_t *dev, const char *path, void *) {
    const std::string target = zt827_usb_path(path != nullptr ? path : dev->path);
    return comm_device_open(dev, target.c_str(), 0);
}

int zt827_open(void *context, const dev_driver_open_t *open) {
    regblock_ctx_t *ctx = rb_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    ctx->channel = open->comm;
    ctx->identity_valid = false;
    const char *path = open->path != nullptr ? open->path : "";
    if (open->comm != nullptr && std::strncmp(path, "usb:", 4) == 0)
        comm_device_set_open_handler(open->comm, zt827_open_hook, nullptr);
    else if (std::strncmp(path, "serial:", 7) == 0)
        rb_serial_defaults(open->comm);
    return modbus_open(ctx->modbus, open);
}

int rb_close(void *context) {
    return modbus_close(rb_of(context)->modbus);
}

// The rows of the two models: the identity alike (model M's), the status with its own record,
// and the ZT827's flash block and vendor command.
template <const regblock_model_t &M> int rb_id_of(regblock_ctx_t *ctx, register_identity_t *out) {
    return rb_get_id(ctx, M, out);
}
int zt667_status_of(regblock_ctx_t *ctx, zt667_answer_t &out) {
    const int rc = rb_identity(ctx, k_zt667);
    if (rc != 0) return rc;
    out.identity = ctx->identity;
    return zt667_get_status(ctx, &out.status);
}
int zt827_status_of(regblock_ctx_t *ctx, zt827_answer_t &out) {
    const int rc = rb_identity(ctx, k_zt827);
    if (rc != 0) return rc;
    out.identity = ctx->identity;
    return zt827_get_status(ctx, &out.status);
}
int zt827_flash1_get(regblock_ctx_t *ctx, zt827_flash1_t &out) {
    REGBLOCK_TRACE(k_zt827, "get_flash1");
    modbus_block_t b{};
    const int rc = rb_block(ctx, 10, 7, &b);
    if (rc != 0) return rc;
    for (int i = 0; i < 7; ++i)
        out.words[i] = b.values[i];
    REGBLOCK_TRACE(k_zt827, "get_flash1 ok");
    return 0;
}
int zt827_flash1_set(regblock_ctx_t *ctx, const zt827_flash1_t &in) {
    uint8_t bytes[15];
    zt827_flash1_bytes(&in, bytes);
    return zt827_command(ctx, 0x8001, bytes, sizeof bytes);
}
int zt827_command_of(regblock_ctx_t *ctx, const uint16_t &v) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return zt827_command(ctx, 0x8002, bytes, sizeof bytes);
}

using rb_rows = dev_requests<regblock_ctx_t>;
constexpr dev_request_row_t zt667_request_rows[] = {
    rb_rows::row<regblock_get_id_request, rb_id_of<k_zt667>>(),
    rb_rows::row<zt667_get_status_request, zt667_status_of>(),
};
constexpr dev_request_row_t zt827_request_rows[] = {
    rb_rows::row<regblock_get_id_request, rb_id_of<k_zt827>>(),
    rb_rows::row<zt827_get_status_request, zt827_status_of>(),
    rb_rows::row<zt827_get_flash1_request, zt827_flash1_get>(),
    rb_rows::row<zt827_set_flash1_request, zt827_flash1_set>(),
    rb_rows::row<zt827_command_request, zt827_command_of>(),
};
constexpr dev_request_table_t zt667_requests = dev_request_table("zt667", zt667_request_rows);
constexpr dev_request_table_t zt827_requests = dev_request_table("zt827", zt827_request_rows);

int zt667_call(void *context, dev_driver_request_t *r) {
    return dev_request_call(&zt667_requests, rb_of(context), r);
}

int zt827_call(void *context, dev_driver_request_t *r) {
    return dev_request_call(&zt827_requests, rb_of(context), r);
}

} // namespace

int32_t instr_round(double x) {
    // Values from a device may be anything: NaN reads as 0, the rest is held to 32 bits.
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

void zt667_status_decode(const uint16_t *regs, zt667_status_t *out) {
    // regs[i] = input register 4 + i
    const uint16_t r4 = regs[0], r5 = regs[1];
    out->flags[0] = r4 & 1;
    out->flags[1] = (r4 >> 1) & 1;
    out->flags[2] = (r4 >> 4) & 1;
    out->flags[3] = r5 & 1;
    out->flags[4] = (r5 >> 1) & 1;
    out->flags[5] = (r5 >> 2) & 1;
    out->temperature = static_cast<int16_t>(regs[10 - 4]);
    out->humidity = regs[12 - 4];
    const int tenths = out->flags[2] ? out->temperature / 10 : out->temperature;
    int dew = 0;
    double mix = 0, enthalpy = 0;
    humidity_derived_values(tenths, out->humidity, &dew, &mix, &enthalpy);
    out->dew_point = static_cast<int16_t>(dew);
    out->mixing_ratio = instr_round(mix * 100 + 0.5);
    out->enthalpy = instr_round(enthalpy * 10 + 0.5);
    out->year = static_cast<uint16_t>(2000 + (regs[14 - 4] & 0xFF));
    out->month = static_cast<uint8_t>(regs[14 - 4] >> 8);
    out->day = static_cast<uint8_t>(regs[15 - 4] & 0xFF);
}

void zt827_status_decode(const uint16_t *regs, zt827_status_t *out) {
    // regs[i] = input register 5 + i
    static const int bits[5] = {0, 2, 1, 5, 6};
    for (int i = 0; i < 5; ++i)
        out->flags[i] = (regs[0] >> bits[i]) & 1;
    for (int i = 0; i < 8; ++i)
        out->words[i] = regs[3 + i];
    out->word16 = regs[11];
}

void zt827_command_data(uint16_t sub, const uint8_t *bytes, size_t length, uint8_t out[130]) {
    std::memset(out, 0, k_command_size);
    out[0] = static_cast<uint8_t>(sub);
    out[1] = static_cast<uint8_t>(sub >> 8);
    if (length > k_command_size - 2) length = k_command_size - 2;
    if (length > 0) std::memcpy(out + 2, bytes, length);
}

void zt827_flash1_bytes(const zt827_flash1_t *in, uint8_t out[15]) {
    uint32_t sum = 0;
    for (int i = 0; i < 7; ++i) {
        out[2 * i] = static_cast<uint8_t>(in->words[i]);
        out[2 * i + 1] = static_cast<uint8_t>(in->words[i] >> 8);
        sum += out[2 * i] + out[2 * i + 1];
    }
    out[14] = static_cast<uint8_t>(0u - sum);
}

std::string zt827_usb_path(const char *configured) {
    return usb_ftdi_instrument_path(configured, k_zt827_serial_prefix, k_zt827_description,
                                    "19200/8/E/1/N");
}

bool dev_zt827_usb_match(const void *usb_device) {
    const auto *d = static_cast<const sys_usb_device_t *>(usb_device);
    if (d == nullptr) return false;
    auto empty_or = [](const char *text, const char *value) {
        return text[0] == '\0' || std::strcmp(text, value) == 0;
    };
    return std::strncmp(d->serial_number, k_zt827_serial_prefix, 7) == 0 &&
           empty_or(d->manufacturer, "TOVRAN") && empty_or(d->product, k_zt827_description);
}

const dev_driver_t dev_zt667_driver = {
    .context_size = sizeof(regblock_ctx_t),
    .init = rb_init,
    .fini = rb_fini,
    .open = zt667_open,
    .close = rb_close,
    .call = zt667_call,
};

const dev_driver_t dev_zt827_driver = {
    .context_size = sizeof(regblock_ctx_t),
    .init = rb_init,
    .fini = zt827_fini,
    .open = zt827_open,
    .close = rb_close,
    .call = zt827_call,
    .usb_match = dev_zt827_usb_match,
};
