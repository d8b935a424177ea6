// The ZT952 particulate-matter meter driver.
#include "ztdp/zt952.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/comm/usb.h"
#include "common/log.h"

using namespace vqx;

static_assert(sizeof(zt952_info_t) == 68);
static_assert(offsetof(zt952_info_t, version) == 32 && offsetof(zt952_info_t, level) == 56);
static_assert(sizeof(zt952_status_t) == 120);
static_assert(offsetof(zt952_status_t, cfg_revision) == 28 && offsetof(zt952_status_t, pm1) == 34);
static_assert(offsetof(zt952_status_t, text) == 40 && offsetof(zt952_status_t, d76) == 76);
static_assert(offsetof(zt952_status_t, d90) == 92 && offsetof(zt952_status_t, d98) == 100);
static_assert(offsetof(zt952_status_t, d114) == 116);
static_assert(sizeof(zt952_cfg_t) == 80);
static_assert(offsetof(zt952_cfg_t, c44) == 44 && offsetof(zt952_cfg_t, mode) == 52);
static_assert(offsetof(zt952_cfg_t, c54) == 58 && offsetof(zt952_cfg_t, c74) == 78);
static_assert(sizeof(zt952_test_t) == 24);

namespace {

constexpr const char k_name[] = "ZT-952";
constexpr const char k_maker[] = "TOVRAN";
constexpr uint16_t k_vendor = 0x16D0;
constexpr uint16_t k_product = 0x0E91;
const ztdp_usb_id_t zt952_usb = {k_vendor, k_product, k_maker, k_name, {1, 0, 1, 1}};

// Answer lengths of the status request at levels 1, 2 and 3 (4 skipped bytes included).
constexpr uint32_t k_status_length[4] = {0, 44, 94, 119};
constexpr int16_t k_pm_unset = 9999; // what the device reports for a reading it has not got
constexpr uint16_t k_default_1000 = 1000;

void zt952_log(const char *text) { sys_log_print(nullptr, 6, k_name, "%s", text); }

bool zt952_item(const uint8_t *items, uint32_t length, uint8_t id, const uint8_t **v,
                uint32_t *n) {
    return ztdp_find_item(items, length, id, v, n);
}

// A 4-byte big-endian item: 0, 0x20000007 when missing, 13 for another width.
int zt952_item_u32(const uint8_t *items, uint32_t length, uint8_t id, uint32_t *out) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    if (!zt952_item(items, length, id, &v, &n)) return ZT952_E_OTHER_DEVICE;
    if (n != 4) return ZTDP_E_DATA;
    *out = get_be32(v);
    return 0;
}

int zt952_item_version(const uint8_t *items, uint32_t length, uint8_t id, ztdp_version_t *out) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    if (!zt952_item(items, length, id, &v, &n)) return ZT952_E_OTHER_DEVICE;
    return ztdp_version_from_item(out, v, n) ? 0 : ZTDP_E_DATA;
}

bool zt952_item_is(const uint8_t *items, uint32_t length, uint8_t id, const char *text) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    return zt952_item(items, length, id, &v, &n) && n == strlen(text) && memcmp(v, text, n) == 0;
}

// A text field of the wire: its characters up to the first zero, at most width - 1 of them.
void zt952_text(char *out, size_t width, const uint8_t *wire) {
    const size_t n = strnlen(reinterpret_cast<const char *>(wire), width - 1);
    memcpy(out, wire, n);
    out[n] = 0;
}

int16_t zt952_marked(int16_t value, uint8_t marker) {
    if (value != k_pm_unset) return value;
    return marker ? ZT952_PM_NONE : ZT952_PM_INVALID;
}

// One query with the default attempts and time-out into the context's answer buffer. A failed
// exchange forgets the information, so the next request identifies the device again (a meter
// restarting after a firmware load is picked up that way).
int zt952_query(zt952_ctx_t *ctx, uint8_t type, const uint8_t *payload, uint32_t length,
                uint32_t *answer_length) {
    *answer_length = ZT952_ANSWER_MAX;
    int r = ztdp_query_copy(ctx->conn, type, payload, length, ctx->answer, answer_length, 0, 0, 0);
    if (r != 0) ctx->info_read = false;
    return r;
}

int zt952_get_info(zt952_ctx_t *ctx, zt952_info_t *out);

int zt952_ensure_info(zt952_ctx_t *ctx) {
    return ctx->info_read ? 0 : zt952_get_info(ctx, nullptr);
}

int zt952_read_cfg(zt952_ctx_t *ctx, zt952_cfg_t *out) {
    const uint32_t l = zt952_cfg_length(ctx->level);
    uint8_t payload[4] = {0, 0, uint8_t(l >> 8), uint8_t(l)};
    uint32_t n = 0;
    int r = zt952_query(ctx, ZT952_PT_GET_CFG, payload, 4, &n);
    if (r != 0) return r;
    r = zt952_decode_cfg(ctx->level, ctx->info.item6, ctx->answer, n, out);
    if (r != 0) zt952_log("invalid get cfg answer");
    return r;
}

int zt952_write_cfg(zt952_ctx_t *ctx, const zt952_cfg_t *cfg) {
    uint32_t length = 0;
    int r = zt952_encode_cfg(ctx->level, cfg, ctx->request_buffer, sizeof ctx->request_buffer,
                             &length);
    if (r != 0) return r;
    uint32_t n = 0;
    r = zt952_query(ctx, ZT952_PT_SET_CFG, ctx->request_buffer, length, &n);
    if (r != 0) return r;
    if (n != 8) {
        zt952_log("invalid set cfg answer");
        return ZTDP_E_DATA;
    }
    return 0;
}

// After a load from firmware 1.1-1.3 to 1.4 or later the meter keeps its old configuration,
// whose mode and the values added in 1.4 must be filled in once.
int zt952_migrate(zt952_ctx_t *ctx) {
    if (!ctx->migration_pending) return 0;
    ctx->migration_pending = false;
    const ztdp_version_t &now = ctx->info.firmware;
    const ztdp_version_t &old = ctx->old_firmware;
    const bool new_enough = now.major > 1 || (now.major == 1 && now.minor >= 4);
    const bool old_needs = old.major == 1 && old.minor >= 1 && old.minor <= 3;
    if (!new_enough || !old_needs) return 0;
    zt952_cfg_t cfg;
    int r = zt952_read_cfg(ctx, &cfg);
    if (r != 0) return r;
    cfg.mode = old.minor <= 2 ? 2 : 1;
    if (cfg.c54[0] == 0) cfg.c54[0] = cfg.c40;
    if (cfg.c54[1] == 0) cfg.c54[1] = cfg.c42;
    if (cfg.c54[5] == 0) cfg.c54[5] = k_default_1000;
    if (cfg.c54[9] == 0) cfg.c54[9] = k_default_1000;
    return zt952_write_cfg(ctx, &cfg);
}

int zt952_get_info(zt952_ctx_t *ctx, zt952_info_t *out) {
    if (ctx->info_read) {
        if (out) *out = ctx->info;
        return 0;
    }
    ztdp_info_t raw;
    int r = ztdp_get_info(ctx->conn, &raw);
    if (r != 0) {
        ctx->info_read = false;
        return r;
    }
    zt952_info_t info;
    r = zt952_decode_info(raw.items, raw.length, &info);
    if (r != 0) return r;
    ctx->info = info;
    ctx->level = info.level;
    ctx->info_read = true;
    r = zt952_migrate(ctx);
    if (r == 0 && out) *out = ctx->info;
    return r;
}

int zt952_get_status(zt952_ctx_t *ctx, zt952_status_t *out) {
    const uint8_t payload[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t n = 0;
    int r = zt952_query(ctx, ZT952_PT_GET_STATUS, payload, 4, &n);
    if (r != 0) return r;
    r = zt952_decode_status(ctx->level, ctx->answer, n, out);
    if (r != 0) zt952_log("invalid get status answer");
    return r;
}

int zt952_get_test(zt952_ctx_t *ctx, zt952_test_t *out) {
    if (ctx->level < 2) return ZT952_E_NOT_SUPPORTED;
    uint32_t n = 0;
    int r = zt952_query(ctx, ZT952_PT_GET_TEST, nullptr, 0, &n);
    if (r != 0) return r;
    if (n != 6) {
        zt952_log("invalid get test answer");
        return ZTDP_E_DATA;
    }
    for (int i = 0; i < 6; ++i) out->outputs[i] = ctx->answer[i];
    return 0;
}

int zt952_set_test(zt952_ctx_t *ctx, const zt952_test_t *in) {
    if (ctx->level < 2) return ZT952_E_NOT_SUPPORTED;
    uint8_t payload[6];
    for (int i = 0; i < 6; ++i) payload[i] = uint8_t(in->outputs[i]);
    uint32_t n = 0;
    int r = zt952_query(ctx, ZT952_PT_SET_TEST, payload, 6, &n);
    if (r != 0) return r;
    if (n != 0) {
        zt952_log("invalid set test answer");
        return ZTDP_E_DATA;
    }
    return 0;
}

int zt952_load_chunk(zt952_ctx_t *ctx, uint32_t offset, uint32_t length, uint32_t total,
                     const uint8_t *data) {
    uint8_t *p = ctx->request_buffer;
    put_be32(p, offset);
    put_be32(p + 4, length);
    put_be32(p + 8, total);
    if (length != 0) memcpy(p + 12, data, length);
    uint32_t n = 0;
    int r = zt952_query(ctx, ZT952_PT_LOAD_FW, p, 12 + length, &n);
    if (r != 0) return r;
    if (n != 0) {
        zt952_log("invalid load fw answer");
        return ZTDP_E_DATA;
    }
    return 0;
}

int zt952_load_fw(zt952_ctx_t *ctx, const zt952_firmware_t &in, dev_driver_request_t *request) {
    const zt952_firmware_t *fw = &in;
    if (fw->image == nullptr || fw->size < 4) return ZTDP_E_BAD_ARGUMENT;
    const uint32_t total = get_be32(fw->image);
    if (total > ZT952_FW_MAX) return ZT952_E_FW_TOO_LONG;
    // The length field must not promise more than the caller handed over: the chunks would be
    // read past the image.
    if (total > fw->size - 4) return ZTDP_E_DATA;
    int r = zt952_ensure_info(ctx);
    if (r != 0) return r;
    r = dev_driver_progress(request, 0);
    if (r != 0) return r;
    const uint8_t *data = fw->image + 4;
    for (uint32_t offset = 0; offset < total; offset += ZT952_FW_CHUNK) {
        const uint32_t length = total - offset < ZT952_FW_CHUNK ? total - offset : ZT952_FW_CHUNK;
        r = zt952_load_chunk(ctx, offset, length, total, data + offset);
        if (r != 0) return r;
        // The percentage of the image before this chunk, to the nearest whole number.
        r = dev_driver_progress(request, int((uint64_t(offset) * 200 + total) / (2 * uint64_t(total))));
        if (r != 0) return r;
    }
    r = dev_driver_progress(request, 100);
    if (r != 0) return r;
    r = zt952_load_chunk(ctx, 0, 0, total, nullptr);
    if (r != 0) return r;
    ctx->old_firmware = ctx->info.firmware;
    ctx->migration_pending = true;
    return 0;
}

int zt952_init(void *c) {
    auto *ctx = static_cast<zt952_ctx_t *>(c);
    return ztdp_create(&ctx->conn, 0);
}

int zt952_fini(void *c) {
    auto *ctx = static_cast<zt952_ctx_t *>(c);
    ztdp_destroy(ctx->conn);
    ctx->conn = nullptr;
    return 0;
}

int zt952_open(void *c, const dev_driver_open_t *o) {
    auto *ctx = static_cast<zt952_ctx_t *>(c);
    if (o == nullptr || o->path == nullptr || strncmp(o->path, "usb:", 4) != 0)
        return ZTDP_E_BAD_ARGUMENT;
    ctx->channel = o->comm;
    ctx->info_read = false;
    ztdp_open_param_t p{};
    p.channel = o->comm;
    p.path = o->path;
    p.usb = &zt952_usb;
    p.type = k_name;
    p.level_lowest = 1;
    p.level_highest = ZT952_LEVEL_HIGHEST;
    return ztdp_open(ctx->conn, &p);
}

int zt952_close(void *c) {
    auto *ctx = static_cast<zt952_ctx_t *>(c);
    ctx->info_read = false;
    return ztdp_close(ctx->conn);
}

// ---- the requests, one handler each ----

int zt952_req_info(zt952_ctx_t *ctx, zt952_info_t *out) {
    return zt952_get_info(ctx, out);
}

// A request on the identified meter.
template <class T, int (*Run)(zt952_ctx_t *, T *)>
int zt952_identified(zt952_ctx_t *ctx, T &record) {
    int r = zt952_ensure_info(ctx);
    return r != 0 ? r : Run(ctx, &record);
}

using zt952_rows = dev_requests<zt952_ctx_t>;
constexpr dev_request_row_t zt952_request_rows[] = {
    zt952_rows::row<zt952_info_request, zt952_req_info>(),
    zt952_rows::row<zt952_firmware_request, zt952_load_fw>(),
    zt952_rows::row<zt952_status_request, zt952_identified<zt952_status_t, zt952_get_status>>(),
    zt952_rows::row<zt952_cfg_read_request, zt952_identified<zt952_cfg_t, zt952_read_cfg>>(),
    zt952_rows::row<zt952_cfg_write_request,
                    zt952_identified<const zt952_cfg_t, zt952_write_cfg>>(),
    zt952_rows::row<zt952_test_read_request, zt952_identified<zt952_test_t, zt952_get_test>>(),
    zt952_rows::row<zt952_test_write_request,
                    zt952_identified<const zt952_test_t, zt952_set_test>>(),
};
constexpr dev_request_table_t zt952_requests = dev_request_table("zt952", zt952_request_rows);

int zt952_call(void *c, dev_driver_request_t *request) {
    auto *ctx = static_cast<zt952_ctx_t *>(c);
    if (request == nullptr) return ZTDP_E_BAD_ARGUMENT;
    if (dev_request_find(&zt952_requests, request->code) == nullptr) return ZT952_E_NOT_SUPPORTED;
    return dev_request_call(&zt952_requests, ctx, request);
}

bool zt952_usb_match(const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    if (d == nullptr) return false;
    return d->vendor_id == k_vendor && d->product_id == k_product &&
           (d->manufacturer[0] == '\0' || strcmp(d->manufacturer, k_maker) == 0) &&
           (d->product[0] == '\0' || strcmp(d->product, k_name) == 0);
}

} // namespace

uint32_t zt952_cfg_length(uint32_t level) {
    return level == 0 ? 0 : level < 3 ? 52 : 76;
}

int zt952_decode_info(const uint8_t *items, uint32_t length, zt952_info_t *out) {
    if (items == nullptr && length != 0) return ZTDP_E_DATA;
    if (!zt952_item_is(items, length, ZTDP_ID_MANUFACTURER, k_maker) ||
        !zt952_item_is(items, length, ZTDP_ID_TYPE, k_name))
        return ZT952_E_OTHER_DEVICE;
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    if (!zt952_item(items, length, ZTDP_ID_SERIAL, &v, &n)) return ZT952_E_OTHER_DEVICE;
    zt952_info_t info{};
    uint32_t level = 0, lowest = 0;
    int r = zt952_item_u32(items, length, ZTDP_ID_SERIAL, &info.serial);
    if (r == 0) r = zt952_item_u32(items, length, 6, &info.item6);
    if (r == 0) r = zt952_item_u32(items, length, 18, &info.item18);
    if (r == 0) {
        if (!zt952_item(items, length, 1, &v, &n)) r = ZT952_E_OTHER_DEVICE;
        else if (n != sizeof info.item1) r = ZTDP_E_DATA;
        else memcpy(info.item1, v, n);
    }
    if (r == 0) r = zt952_item_version(items, length, ZTDP_ID_VERSION, &info.version);
    if (r == 0) r = zt952_item_version(items, length, ZTDP_ID_FIRMWARE, &info.firmware);
    if (r == 0) r = zt952_item_u32(items, length, ZTDP_ID_FEATURE_LEVEL, &level);
    if (r == 0) r = zt952_item_u32(items, length, ZTDP_ID_FEATURE_LOWEST, &lowest);
    if (r == 0) r = zt952_item_u32(items, length, 35, &info.item35);
    if (r != 0) return r;
    info.device_level = int32_t(level);
    info.lowest_level = int32_t(lowest);
    info.highest = ZT952_LEVEL_HIGHEST;
    const int32_t v20 = info.device_level;
    if (v20 == 0) {
        info.level = 0, info.compatibility = ZT952_COMPAT_LEVEL0;
    } else if (v20 < 0) {
        info.level = 0, info.compatibility = ZT952_COMPAT_UNSUPPORTED;
    } else if (v20 <= ZT952_LEVEL_HIGHEST) {
        info.level = uint32_t(v20), info.compatibility = ZT952_COMPAT_OK;
    } else if (info.lowest_level <= ZT952_LEVEL_HIGHEST) {
        info.level = ZT952_LEVEL_HIGHEST, info.compatibility = ZT952_COMPAT_OK;
    } else {
        info.level = 0, info.compatibility = ZT952_COMPAT_UNSUPPORTED;
    }
    *out = info;
    return 0;
}

int zt952_decode_status(uint32_t level, const uint8_t *answer, uint32_t length,
                        zt952_status_t *out) {
    if (level < 1 || level > 3 || answer == nullptr || length != k_status_length[level])
        return ZTDP_E_DATA;
    const uint8_t *d = answer + 4;
    zt952_status_t s{};
    for (int i = 0; i < 6; ++i) s.d0[i] = get_be32(d + 4 * i);
    s.d24[0] = get_be16(d + 24);
    s.d24[1] = get_be16(d + 26);
    s.cfg_revision = level >= 3 ? get_be32(d + 28) : 0;
    s.d32 = d[32];
    s.marker = d[33] != 0 ? 1 : 0;
    s.pm1 = int16_t(get_be16(d + 34));
    s.pm25 = int16_t(get_be16(d + 36));
    s.pm10 = int16_t(get_be16(d + 38));
    if (level >= 2) {
        zt952_text(s.text, sizeof s.text, d + 40);
        s.d72 = get_be32(d + 72);
        for (int i = 0; i < 7; ++i) s.d76[i] = int16_t(get_be16(d + 76 + 2 * i));
    } else {
        for (auto &v : s.d76) v = ZT952_PM_NONE;
    }
    if (level < 3) {
        s.pm1 = zt952_marked(s.pm1, s.marker);
        s.pm25 = zt952_marked(s.pm25, s.marker);
        s.pm10 = zt952_marked(s.pm10, s.marker);
        if (level == 2)
            for (auto &v : s.d76) v = zt952_marked(v, s.marker);
        s.d98[0] = s.pm1, s.d98[1] = s.pm25, s.d98[2] = s.pm10;
        for (int i = 3; i < 8; ++i) s.d98[i] = ZT952_PM_NONE;
        s.d114 = 1;
    } else {
        s.d90 = get_be32(d + 90);
        s.d94 = get_be32(d + 94);
        for (int i = 0; i < 8; ++i) s.d98[i] = int16_t(get_be16(d + 98 + 2 * i));
        s.d114 = d[114];
    }
    *out = s;
    return 0;
}

int zt952_decode_cfg(uint32_t level, uint32_t item6, const uint8_t *answer, uint32_t length,
                     zt952_cfg_t *out) {
    const uint32_t l = zt952_cfg_length(level);
    if (answer == nullptr || length < 4 || length != l + 4) return ZTDP_E_DATA;
    const uint8_t *c = answer + 4;
    zt952_cfg_t cfg{};
    if (level >= 1) {
        for (int i = 0; i < 6; ++i) cfg.c0[i] = get_le32(c + 4 * i);
        zt952_text(cfg.text, sizeof cfg.text, c + 24);
        cfg.c40 = get_le16(c + 40);
        cfg.c42 = get_le16(c + 42);
        cfg.c44 = get_le32(c + 44);
        cfg.c48 = get_le32(c + 48);
        if (cfg.c44 == 0xFFFFFFFFu) cfg.c44 = 0;
        if (cfg.c48 == 0xFFFFFFFFu) cfg.c48 = 0;
    }
    if (level >= 3) {
        cfg.mode = c[52];
        cfg.c53 = c[53];
        for (int i = 0; i < 10; ++i) cfg.c54[i] = get_le16(c + 54 + 2 * i);
        cfg.c74 = c[74];
        cfg.c75 = c[75];
    } else {
        // Meters below level 3 hold none of these: the values they work with.
        cfg.mode = item6 == 17 ? 2 : 1;
        cfg.c54[5] = k_default_1000;
        cfg.c54[9] = k_default_1000;
    }
    *out = cfg;
    return 0;
}

int zt952_encode_cfg(uint32_t level, const zt952_cfg_t *cfg, uint8_t *out, uint32_t cap,
                     uint32_t *length) {
    const uint32_t l = zt952_cfg_length(level);
    if (cfg == nullptr || out == nullptr || length == nullptr || cap < l + 8)
        return ZTDP_E_BAD_ARGUMENT;
    memset(out, 0, l + 8);
    put_be16(out + 2, uint16_t(l));
    uint8_t *c = out + 8;
    if (level >= 1) {
        // The meter takes the first value twice, around 16 bytes it does not use.
        put_le32(c, cfg->c0[0]);
        put_le32(c + 20, cfg->c0[0]);
        memcpy(c + 24, cfg->text, strnlen(cfg->text, sizeof cfg->text - 1)); // zero-padded
        put_le16(c + 40, cfg->c40);
        put_le16(c + 42, cfg->c42);
        put_le32(c + 44, cfg->c44);
        put_le32(c + 48, cfg->c48);
    }
    if (level >= 3) {
        c[52] = uint8_t(cfg->mode);
        c[53] = cfg->c53;
        for (int i = 0; i < 10; ++i) put_le16(c + 54 + 2 * i, cfg->c54[i]);
        c[74] = cfg->c74;
        c[75] = cfg->c75;
    }
    *length = l + 8;
    return 0;
}

const dev_driver_t dev_zt952_driver = {
    .name = "",
    VQX_CONTEXT(zt952_ctx_t),
    .init = zt952_init,
    .fini = zt952_fini,
    .open = zt952_open,
    .close = zt952_close,
    .call = zt952_call,
    .usb_match = zt952_usb_match,
};

namespace {

// One field of a raw block: offset, width of one element (1, 2, 4), elements.
struct zt952_field {
    uint32_t at;
    uint8_t width;
    uint8_t count;
};

#define ZT952_F(T, m, w, n) {uint32_t(offsetof(T, m)), w, n}
const zt952_field k_zt952_info[] = {
    ZT952_F(zt952_info_t, item35, 4, 1),       ZT952_F(zt952_info_t, serial, 4, 1),
    ZT952_F(zt952_info_t, item1, 1, 16),       ZT952_F(zt952_info_t, item18, 4, 1),
    ZT952_F(zt952_info_t, item6, 4, 1),        ZT952_F(zt952_info_t, version, 1, 4),
    {36, 2, 1},                                {38, 1, 2},
    ZT952_F(zt952_info_t, firmware, 1, 4),     {44, 2, 1},
    {46, 1, 2},                                ZT952_F(zt952_info_t, device_level, 4, 1),
    ZT952_F(zt952_info_t, lowest_level, 4, 1), ZT952_F(zt952_info_t, level, 4, 1),
    ZT952_F(zt952_info_t, highest, 4, 1),      ZT952_F(zt952_info_t, compatibility, 4, 1),
};
const zt952_field k_zt952_status[] = {
    ZT952_F(zt952_status_t, d0, 4, 6),     ZT952_F(zt952_status_t, d24, 2, 2),
    ZT952_F(zt952_status_t, cfg_revision, 4, 1), ZT952_F(zt952_status_t, d32, 1, 1),
    ZT952_F(zt952_status_t, marker, 1, 1), ZT952_F(zt952_status_t, pm1, 2, 1),
    ZT952_F(zt952_status_t, pm25, 2, 1),   ZT952_F(zt952_status_t, pm10, 2, 1),
    ZT952_F(zt952_status_t, text, 1, 32),  ZT952_F(zt952_status_t, d72, 4, 1),
    ZT952_F(zt952_status_t, d76, 2, 7),    ZT952_F(zt952_status_t, d90, 4, 1),
    ZT952_F(zt952_status_t, d94, 4, 1),    ZT952_F(zt952_status_t, d98, 2, 8),
    ZT952_F(zt952_status_t, d114, 4, 1),
};
const zt952_field k_zt952_cfg[] = {
    ZT952_F(zt952_cfg_t, c0, 4, 6),   ZT952_F(zt952_cfg_t, text, 1, 16),
    ZT952_F(zt952_cfg_t, c40, 2, 1),  ZT952_F(zt952_cfg_t, c42, 2, 1),
    ZT952_F(zt952_cfg_t, c44, 4, 1),  ZT952_F(zt952_cfg_t, c48, 4, 1),
    ZT952_F(zt952_cfg_t, mode, 4, 1), ZT952_F(zt952_cfg_t, c53, 1, 1),
    ZT952_F(zt952_cfg_t, c54, 2, 10), ZT952_F(zt952_cfg_t, c74, 1, 1),
    ZT952_F(zt952_cfg_t, c75, 1, 1),
};
const zt952_field k_zt952_test[] = {ZT952_F(zt952_test_t, outputs, 4, 6)};
#undef ZT952_F

// The fields between a record in memory (rec) and its raw block, either way.
template <size_t N>
void zt952_code(const zt952_field (&fields)[N], uint8_t *rec, uint8_t *raw, size_t size, bool put) {
    if (put) std::memset(raw, 0, size);
    for (const zt952_field &f : fields)
        for (uint32_t i = 0; i < f.count; ++i) {
            const uint32_t at = f.at + f.width * i;
            uint8_t *m = rec + at;
            uint8_t *r = raw + at;
            switch (f.width) {
            case 1: put ? void(*r = *m) : void(*m = *r); break;
            case 2: {
                uint16_t v;
                if (put) std::memcpy(&v, m, 2), vqx::put_le16(r, v);
                else v = vqx::get_le16(r), std::memcpy(m, &v, 2);
                break;
            }
            default: {
                uint32_t v;
                if (put) std::memcpy(&v, m, 4), vqx::put_le32(r, v);
                else v = vqx::get_le32(r), std::memcpy(m, &v, 4);
                break;
            }
            }
        }
}

} // namespace

void zt952_info_put(const zt952_info_t *info, uint8_t out[ZT952_INFO_SIZE]) {
    zt952_info_t copy = *info;
    zt952_code(k_zt952_info, reinterpret_cast<uint8_t *>(&copy), out, ZT952_INFO_SIZE, true);
}
void zt952_status_put(const zt952_status_t *status, uint8_t out[ZT952_STATUS_SIZE]) {
    zt952_status_t copy = *status;
    zt952_code(k_zt952_status, reinterpret_cast<uint8_t *>(&copy), out, ZT952_STATUS_SIZE, true);
}
void zt952_cfg_put(const zt952_cfg_t *cfg, uint8_t out[ZT952_CFG_SIZE]) {
    zt952_cfg_t copy = *cfg;
    zt952_code(k_zt952_cfg, reinterpret_cast<uint8_t *>(&copy), out, ZT952_CFG_SIZE, true);
}
void zt952_cfg_get(const uint8_t in[ZT952_CFG_SIZE], zt952_cfg_t *cfg) {
    *cfg = zt952_cfg_t{};
    uint8_t raw[ZT952_CFG_SIZE];
    std::memcpy(raw, in, sizeof raw);
    zt952_code(k_zt952_cfg, reinterpret_cast<uint8_t *>(cfg), raw, ZT952_CFG_SIZE, false);
    cfg->text[sizeof cfg->text - 1] = 0;
}
void zt952_test_put(const zt952_test_t *test, uint8_t out[ZT952_TEST_SIZE]) {
    zt952_test_t copy = *test;
    zt952_code(k_zt952_test, reinterpret_cast<uint8_t *>(&copy), out, ZT952_TEST_SIZE, true);
}
void zt952_test_get(const uint8_t in[ZT952_TEST_SIZE], zt952_test_t *test) {
    *test = zt952_test_t{};
    uint8_t raw[ZT952_TEST_SIZE];
    std::memcpy(raw, in, sizeof raw);
    zt952_code(k_zt952_test, reinterpret_cast<uint8_t *>(test), raw, ZT952_TEST_SIZE, false);
}
