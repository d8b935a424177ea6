// ZT672 driver.
#include "modbus_instruments/zt672.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"

namespace {

sys_debug_category_t g_zt672_debug;
[[maybe_unused]] const int g_zt672_category = sys_debug_trace_register(&g_zt672_debug, "zt672");
#define ZT672_TRACE(...) SYS_LOG_TRACE(g_zt672_debug.number, "zt672", __VA_ARGS__)

constexpr int k_zt672_denied = SYS_ERROR_ACCESS_DENIED; // 5

zt672_ctx_t *zt672_of(void *context) {
    return static_cast<zt672_ctx_t *>(context);
}

template <class K, class... A> int zt672_modbus(zt672_ctx_t *ctx, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, ctx->modbus, records...);
    if (rc != 0) ctx->identity_valid = false;
    return rc;
}

int zt672_block(zt672_ctx_t *ctx, bool input, uint16_t start, uint16_t count, modbus_block_t *b) {
    modbus_range_t range{start, count};
    return input ? zt672_modbus<modbus_read_input_registers_request>(ctx, &range, b)
                 : zt672_modbus<modbus_read_holding_registers_request>(ctx, &range, b);
}

int zt672_write(zt672_ctx_t *ctx, uint16_t start, const uint16_t *values, uint16_t count) {
    modbus_block_t b{};
    b.start = start;
    b.count = count;
    std::memcpy(b.values, values, count * sizeof(uint16_t));
    return zt672_modbus<modbus_write_registers_request>(ctx, &b);
}

int zt672_write_one(zt672_ctx_t *ctx, uint16_t reg, uint16_t value) {
    modbus_value_t v{};
    v.reg = reg;
    v.type = MODBUS_TYPE_U16;
    v.value.u16 = value;
    return zt672_modbus<modbus_write_value_request>(ctx, &v);
}

void zt672_text_out(const uint16_t *regs, size_t count, char *out) {
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<char>(regs[i] >> 8);
        out[2 * i + 1] = static_cast<char>(regs[i]);
    }
}

void zt672_text_in(const char *text, size_t count, uint16_t *regs) {
    for (size_t i = 0; i < count; ++i)
        regs[i] = static_cast<uint16_t>((static_cast<uint8_t>(text[2 * i]) << 8) |
                                        static_cast<uint8_t>(text[2 * i + 1]));
}

int zt672_get_id(zt672_ctx_t *ctx, zt672_identity_t *out) {
    ZT672_TRACE("get_id");
    modbus_device_id_t id{};
    int rc = zt672_modbus<modbus_read_device_id_request>(ctx, &id);
    if (rc != 0) return rc;
    if (std::strcmp(id.vendor, "TOVRAN") != 0 || std::strcmp(id.product, "ZT-672A") != 0) {
        ZT672_TRACE("get_id error dev_id");
        return SYS_E_INVALID_DEVICE;
    }
    modbus_block_t b{};
    rc = zt672_block(ctx, true, 0, 5, &b);
    if (rc != 0) {
        ZT672_TRACE("get_id: read register block error");
        return rc;
    }
    if (b.values[0] != 0x0672) {
        ZT672_TRACE("get_id: description 0x0672 error");
        return SYS_ERROR_INVALID_DATA;
    }
    zt672_identity_t r{};
    r.reg1 = b.values[1];
    r.reg2 = b.values[2];
    r.reg3 = b.values[3];
    r.protocol = b.values[4];
    if (r.protocol >= 11) {
        ZT672_TRACE("get_id: firmware compability error ");
        return SYS_ERROR_INVALID_DATA;
    }
    rc = zt672_block(ctx, true, 10, 5, &b);
    if (rc != 0) {
        ZT672_TRACE("get_id:read register block error ");
        return rc;
    }
    r.reg10 = b.values[0];
    for (int i = 0; i < 3; ++i) {
        r.bytes11_13[2 * i] = static_cast<uint8_t>(b.values[1 + i] >> 8);
        r.bytes11_13[2 * i + 1] = static_cast<uint8_t>(b.values[1 + i]);
    }
    r.reg14 = static_cast<uint8_t>(b.values[4]);
    ctx->identity = r;
    ctx->identity_valid = true;
    if (out != nullptr) *out = r;
    ZT672_TRACE("get_id ok");
    return 0;
}

int zt672_get_config(zt672_ctx_t *ctx, bool force, zt672_config_t *out) {
    if (ctx->config_valid && !force) {
        *out = ctx->config;
        return 0;
    }
    modbus_block_t a{}, t{}, c{};
    int rc = zt672_block(ctx, false, 100, 33, &a);
    if (rc == 0) rc = zt672_block(ctx, false, 141, 8, &t);
    if (rc == 0) rc = zt672_block(ctx, false, 200, 4, &c);
    if (rc != 0) {
        ZT672_TRACE("get_config: read register block error");
        return rc;
    }
    zt672_config_t r{};
    const uint16_t *v = a.values; // v[i] = register 100 + i
    r.value1 = v[0] & 0xFF;
    zt672_text_out(v + 1, 8, r.text1);
    r.value2 = v[9] & 0xFF;
    for (int i = 0; i < 4; ++i)
        r.flags[i] = (v[10] >> (i + 1)) & 1;
    r.bytes111_112[0] = static_cast<uint8_t>(v[11] >> 8);
    r.bytes111_112[1] = static_cast<uint8_t>(v[11]);
    r.bytes111_112[2] = static_cast<uint8_t>(v[12] >> 8);
    r.bytes111_112[3] = static_cast<uint8_t>(v[12]);
    r.value3 = v[13] & 0xFF;
    r.low114 = static_cast<uint8_t>(v[14]);
    r.low115 = static_cast<uint8_t>(v[15]);
    zt672_text_out(v + 16, 16, r.text2);
    r.low132 = static_cast<uint8_t>(v[32]);
    zt672_text_out(t.values, 8, r.text3);
    for (int i = 0; i < 4; ++i)
        r.low200_203[i] = static_cast<uint8_t>(c.values[i]);
    ctx->config = r;
    ctx->config_valid = true;
    *out = r;
    return 0;
}

int zt672_get_log(zt672_ctx_t *ctx, uint32_t index, zt672_log_t *out) {
    if (ctx->log_valid && index == ctx->last_index) {
        *out = ctx->log;
        return 0;
    }
    modbus_block_t a{}, b{};
    int rc = zt672_block(ctx, true, 1000, 65, &a);
    if (rc == 0) rc = zt672_block(ctx, true, 1065, 64, &b);
    if (rc != 0) {
        ZT672_TRACE("get_log: read register block error");
        return rc;
    }
    uint16_t regs[2 * ZT672_LOG_ENTRIES];
    std::memcpy(regs, a.values + 1, 64 * sizeof(uint16_t));
    std::memcpy(regs + 64, b.values, 64 * sizeof(uint16_t));
    zt672_log_order(a.values[0], regs, &ctx->log);
    ctx->log_valid = true;
    *out = ctx->log;
    return 0;
}

int zt672_get_status(zt672_ctx_t *ctx, zt672_answer_t *out) {
    ZT672_TRACE("get_status");
    int rc = ctx->identity_valid ? 0 : zt672_get_id(ctx, nullptr);
    if (rc != 0) return rc;
    out->identity = ctx->identity;
    modbus_block_t b{};
    rc = zt672_block(ctx, true, 400, 22, &b);
    if (rc != 0) {
        ZT672_TRACE("get_status: read register block error");
        return rc;
    }
    const uint16_t *v = b.values; // v[i] = register 400 + i
    auto u32 = [&](int i) { return (uint32_t{v[i]} << 16) | v[i + 1]; };
    zt672_status_t &s = out->status;
    s.value400 = u32(0);
    s.value402 = u32(2);
    s.bits404[0] = v[4] & 1;
    s.bits404[1] = (v[4] >> 1) & 1;
    s.inverted405[0] = (v[5] & 1) ? 0 : 1;
    s.inverted405[1] = (v[5] & 2) ? 0 : 1;
    s.value406 = u32(6);
    s.value408 = u32(8);
    s.value410 = u32(10);
    s.reg412 = v[12];
    s.reg413 = v[13];
    for (int i = 0; i < 5; ++i) {
        s.bytes414_418[2 * i] = static_cast<uint8_t>(v[14 + i] >> 8);
        s.bytes414_418[2 * i + 1] = static_cast<uint8_t>(v[14 + i]);
    }
    for (int i = 0; i < 3; ++i)
        s.bits419[i] = (v[19] >> i) & 1;
    s.log_index = u32(20);
    modbus_block_t c{};
    rc = zt672_block(ctx, false, 920, 2, &c);
    if (rc != 0) return rc;
    s.clock = ((uint32_t{c.values[0]} << 16) | c.values[1]) + 946684800u;
    rc = zt672_get_log(ctx, s.log_index, &s.log);
    if (rc != 0) return rc;
    rc = zt672_get_config(ctx, s.log_index != ctx->last_index, &s.config);
    if (rc != 0) return rc;
    ctx->last_index = s.log_index;
    ZT672_TRACE("get_status ok");
    return 0;
}

// The vendor constant from the keys directory: a regular file of mode 0600 and exactly its size.
bool zt672_key(const zt672_ctx_t *ctx, uint8_t out[ZT672_KEY_SIZE]) {
    const std::string path = std::string(ctx->keys) + "/" + ZT672_KEY_FILE;
    bool ok = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0600 &&
            st.st_size == ZT672_KEY_SIZE)
            ok = read(fd, out, ZT672_KEY_SIZE) == ZT672_KEY_SIZE;
        close(fd);
    }
    if (!ok)
        sys_log_print(nullptr, SYS_LOG_ERROR, "zt672",
                      "vendor constant file missing or malformed: %s", path.c_str());
    return ok;
}

int zt672_set_auth(zt672_ctx_t *ctx) {
    ZT672_TRACE("set_auth");
    uint8_t constant[ZT672_KEY_SIZE];
    if (!zt672_key(ctx, constant)) return k_zt672_denied;
    if (zt672_write_one(ctx, 5, 5) == 0) return 0; // already open
    modbus_block_t b{};
    int rc = zt672_block(ctx, true, 902, 2, &b);
    if (rc != 0) {
        ZT672_TRACE("set_auth: read register block error");
        return rc;
    }
    const uint32_t challenge = (uint32_t{b.values[0]} << 16) | b.values[1];
    uint8_t digest[16];
    zt672_auth_digest(constant, ctx->password, challenge, digest);
    uint16_t regs[8];
    for (int i = 0; i < 8; ++i)
        regs[i] = static_cast<uint16_t>((digest[2 * i] << 8) | digest[2 * i + 1]);
    rc = zt672_write(ctx, 904, regs, 8);
    if (rc != 0) return rc;
    return zt672_write_one(ctx, 5, 5);
}

int zt672_set_config(zt672_ctx_t *ctx, const zt672_set_config_t *in) {
    ZT672_TRACE("set_config");
    if (zt672_set_auth(ctx) != 0) return k_zt672_denied;
    ctx->config_valid = false;
    int rc = 0;
    if (in->access_block) {
        uint16_t regs[9];
        regs[0] = in->access_block;
        for (int i = 0; i < 8; ++i)
            regs[1 + i] = static_cast<uint16_t>((in->access[2 * i] << 8) | in->access[2 * i + 1]);
        rc = zt672_write(ctx, 132, regs, 9);
        if (rc != 0) return rc;
    }
    uint16_t regs[32] = {};
    regs[0] = static_cast<uint16_t>(in->value1);
    zt672_text_in(in->text1, 8, regs + 1);
    regs[9] = static_cast<uint16_t>(in->value2);
    regs[10] = in->flags[0]
                   ? 2
                   : static_cast<uint16_t>((in->flags[1] ? 4 : 0) + (in->flags[2] ? 8 : 0) +
                                           (in->flags[3] ? 16 : 0));
    regs[11] = static_cast<uint16_t>((in->bytes111_112[0] << 8) | in->bytes111_112[1]);
    regs[12] = static_cast<uint16_t>((in->bytes111_112[2] << 8) | in->bytes111_112[3]);
    regs[13] = static_cast<uint16_t>(in->value3);
    regs[14] = in->low114;
    regs[15] = in->low115;
    zt672_text_in(in->text2, 16, regs + 16);
    rc = zt672_write(ctx, 100, regs, 32);
    if (rc != 0) return rc;
    uint16_t text3[8];
    zt672_text_in(in->text3, 8, text3);
    rc = zt672_write(ctx, 141, text3, 8);
    if (rc != 0) return rc;
    const uint16_t tail[4] = {in->low200_203[0], in->low200_203[1], in->low200_203[2],
                              in->low200_203[3]};
    return zt672_write(ctx, 200, tail, 4);
}

int zt672_init(void *context) {
    return driver_object_create(&zt672_of(context)->modbus, &modbus_driver);
}

int zt672_fini(void *context) {
    zt672_ctx_t *ctx = zt672_of(context);
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    return 0;
}

int zt672_open(void *context, const dev_driver_open_t *open) {
    zt672_ctx_t *ctx = zt672_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    const auto *p = static_cast<const zt672_open_t *>(open->param);
    ctx->channel = open->comm;
    ctx->identity_valid = false;
    ctx->config_valid = false;
    ctx->log_valid = false;
    std::snprintf(ctx->password, sizeof ctx->password, "%s",
                  p != nullptr && p->password != nullptr ? p->password : "");
    std::snprintf(ctx->keys, sizeof ctx->keys, "%s",
                  p != nullptr && p->keys != nullptr ? p->keys : "");
    const dev_driver_open_t o{open->comm, open->path,
                              modbus_open_param(static_cast<uint8_t>(p != nullptr ? p->unit : 1))};
    return modbus_open(ctx->modbus, &o);
}

int zt672_close(void *context) {
    return modbus_close(zt672_of(context)->modbus);
}

int zt672_id(zt672_ctx_t *ctx, zt672_identity_t &out) {
    return zt672_get_id(ctx, &out);
}

int zt672_config_write(zt672_ctx_t *ctx, const zt672_set_config_t &in) {
    return zt672_set_config(ctx, &in);
}

int zt672_status(zt672_ctx_t *ctx, zt672_answer_t &out) {
    return zt672_get_status(ctx, &out);
}

int zt672_config_read(zt672_ctx_t *ctx, zt672_config_t &out) {
    return zt672_get_config(ctx, true, &out);
}

using zt672_rows = dev_requests<zt672_ctx_t>;
constexpr dev_request_row_t zt672_request_rows[] = {
    zt672_rows::row<zt672_id_request, zt672_id>(),
    zt672_rows::row<zt672_config_write_request, zt672_config_write>(),
    zt672_rows::row<zt672_status_request, zt672_status>(),
    zt672_rows::row<zt672_config_read_request, zt672_config_read>(),
};
constexpr dev_request_table_t zt672_requests = dev_request_table("zt672", zt672_request_rows);

int zt672_call(void *context, dev_driver_request_t *r) {
    return dev_request_call(&zt672_requests, zt672_of(context), r);
}

} // namespace

void zt672_log_order(uint16_t w, const uint16_t *registers, zt672_log_t *out) {
    for (int pos = 0; pos < ZT672_LOG_ENTRIES; ++pos) {
        if (w >= ZT672_LOG_ENTRIES) {
            out->first[pos] = out->second[pos] = 0x8000;
            continue;
        }
        // Position 63 holds entry w, each lower position the next entry: position 0 is w - 1.
        const int entry = (w + (ZT672_LOG_ENTRIES - 1 - pos)) % ZT672_LOG_ENTRIES;
        out->first[pos] = registers[2 * entry];
        out->second[pos] = registers[2 * entry + 1];
    }
}

void zt672_auth_digest(const uint8_t constant[ZT672_KEY_SIZE], const char *password,
                       uint32_t challenge, uint8_t digest[16]) {
    md5_context_t m;
    md5_init(&m);
    md5_update(&m, constant, ZT672_KEY_SIZE);
    md5_update(&m, password, std::strlen(password));
    const uint8_t c[4] = {static_cast<uint8_t>(challenge), static_cast<uint8_t>(challenge >> 8),
                          static_cast<uint8_t>(challenge >> 16),
                          static_cast<uint8_t>(challenge >> 24)};
    md5_update(&m, c, sizeof c);
    md5_final(&m, digest);
}

const dev_driver_t dev_zt672_driver = {
    .context_size = sizeof(zt672_ctx_t),
    .init = zt672_init,
    .fini = zt672_fini,
    .open = zt672_open,
    .close = zt672_close,
    .call = zt672_call,
};
