// The ZTDM9 module driver: information, configuration blocks, status, data log, memory, clock,
// SMS, relay, firmware and SOS requests shared by the ZT424 and ZT438 drivers.
#include "ztdp/ztdm9.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/ztdm9_wire.h"

namespace {

constexpr uint32_t ztdm9_sos_marker = 0x533C5321u;

int ztdm9_bad(const char *name, const char *text) {
    sys_log_print(nullptr, 6, name, "%s", text);
    return ZTDM9_E_DATA;
}

int ztdm9_exchange(ztdm9_ctx_t *ctx, uint8_t type, const void *payload, uint32_t length,
                   uint32_t *answer_length, uint32_t flags = 0, uint32_t capacity = ZTDM9_AREA) {
    *answer_length = capacity;
    return ztdp_query_copy(ctx->conn, type, payload, length, ctx->answer, answer_length, 0, 0,
                           flags);
}

bool ztdm9_item(const ztdp_info_t &info, uint8_t id, uint32_t size, const uint8_t **value) {
    uint32_t length = 0;
    return ztdp_find_item(info.items, info.length, id, value, &length) && length == size;
}

// The request's level gate: 0 to go on, or the result to give without sending.
int ztdm9_gate(const ztdm9_ctx_t *ctx, uint32_t code, bool *skip) {
    *skip = false;
    switch (code) {
    case ZTDM9_REQ_CLEAR_LOG:
    case ZTDM9_REQ_RELAY:
    case ZTDM9_REQ_CLEAR_CARD:
        *skip = ctx->level == 0;
        return 0;
    case ZTDM9_REQ_SMS_POLL: return ctx->level >= 9 ? 0 : ZTDM9_E_NOT_SUPPORTED;
    case ZTDM9_REQ_COMMAND: return ctx->level >= 14 ? 0 : ZTDM9_E_NOT_SUPPORTED;
    case ZTDM9_REQ_SMS_SEND: return ctx->level == 0 ? ZTDM9_E_PROTOCOL : 0;
    default: return 0;
    }
}

int ztdm9_set_time(ztdm9_ctx_t *ctx, const ztdm9_clock_request_t *req, uint32_t *out) {
    if (!req || !out) return ZTDM9_E_BAD_ARGUMENT;
    auto send = [&](int mode, uint32_t *len) {
        ztdm9_clock_t clock = {};
        if (req->fill) req->fill(req->user, &clock);
        uint8_t p[7];
        vqx::put_be32(p, clock.seconds);
        vqx::put_be16(p + 4, clock.value);
        p[6] = uint8_t(mode);
        return ztdm9_exchange(ctx, ZTDM9_PT_CLOCK, p, mode < 0 ? 6 : 7, len);
    };
    uint32_t len = 0;
    int rc;
    if (ctx->level < 11) {
        if ((rc = send(-1, &len)) != 0) return rc;
        if (len != 20) return ztdm9_bad(ctx->model->name, "invalid set time answer length");
        *out = 3600;
        return 0;
    }
    if (!req->flag) {
        if ((rc = send(1, &len)) != 0) return rc;
        if (len != 22) return ztdm9_bad(ctx->model->name, "invalid set time answer length");
        if (ctx->answer[0] != 0) {
            if ((rc = send(0, &len)) != 0) return rc;
            if (len != 22) return ztdm9_bad(ctx->model->name, "invalid set time answer length");
        }
    } else {
        if ((rc = send(2, &len)) != 0) return rc;
        if (len != 22) return ztdm9_bad(ctx->model->name, "invalid set time answer length");
    }
    *out = uint32_t(int32_t(int16_t(vqx::get_be16(ctx->answer + 20))));
    return 0;
}

int ztdm9_sms_send(ztdm9_ctx_t *ctx, const vqxs_ztdm9_sms_t *sms, ztdm9_sms_answer_t *out) {
    if (!sms || !out) return ZTDM9_E_BAD_ARGUMENT;
    uint8_t p[187];
    p[0] = sms->state;
    std::memcpy(p + 1, sms->recipient, 21);
    std::memcpy(p + 22, sms->text, 161);
    p[21] = 0;
    p[182] = 0;
    uint32_t n = 183;
    if (ctx->level >= 29) {
        vqx::put_be32(p + 183, sms->timeout_s);
        n = 187;
    }
    uint32_t len = 0;
    int rc = ztdm9_exchange(ctx, ZTDM9_PT_SMS_SEND, p, n, &len);
    if (rc != 0) return rc;
    if (len != (ctx->level >= 9 ? 5u : 1u))
        return ztdm9_bad(ctx->model->name, "invalid send sms answer length");
    out->state = ctx->answer[0];
    out->number = ctx->level >= 9 ? vqx::get_be32(ctx->answer + 1) : 0;
    out->third = 0;
    return 0;
}

int ztdm9_sms_poll(ztdm9_ctx_t *ctx, const uint32_t *number, ztdm9_sms_answer_t *out) {
    if (!number || !out) return ZTDM9_E_BAD_ARGUMENT;
    uint8_t p[4];
    vqx::put_be32(p, *number);
    uint32_t len = 0;
    int rc = ztdm9_exchange(ctx, ZTDM9_PT_SMS_POLL, p, 4, &len);
    if (rc != 0) return rc;
    if (len < 5 || (ctx->level >= 29 && len != 9))
        return ztdm9_bad(ctx->model->name, "invalid poll sms answer length");
    out->state = ctx->answer[0];
    out->number = vqx::get_be32(ctx->answer + 1);
    out->third = ctx->level >= 29 ? vqx::get_be32(ctx->answer + 5) : 0;
    return 0;
}

int ztdm9_expect_empty(ztdm9_ctx_t *ctx, uint8_t type, const char *what) {
    uint32_t len = 0;
    int rc = ztdm9_exchange(ctx, type, nullptr, 0, &len);
    if (rc != 0) return rc;
    return len == 0 ? 0 : ztdm9_bad(ctx->model->name, what);
}

bool ztdm9_version_below(const ztdm9_version_t &v, uint32_t major, uint32_t minor,
                         uint32_t patch) {
    uint32_t a = uint32_t(v.major) << 16 | uint32_t(v.minor) << 8 | v.patch;
    return a < (major << 16 | minor << 8 | patch);
}

// One pass of the firmware load in chunks of `chunk` bytes.
int ztdm9_firmware_pass(ztdm9_ctx_t *ctx, const uint8_t *image, uint32_t size, uint32_t chunk) {
    int rc = dev_driver_progress(ctx->request, 0);
    if (rc != 0) return rc;
    uint8_t p[12 + 1024];
    uint32_t len = 0;
    for (uint32_t offset = 0; offset < size; offset += chunk) {
        uint32_t n = size - offset < chunk ? size - offset : chunk;
        vqx::put_be32(p, offset);
        vqx::put_be32(p + 4, n);
        vqx::put_be32(p + 8, size);
        std::memcpy(p + 12, image + offset, n);
        rc = ztdm9_exchange(ctx, ZTDM9_PT_FIRMWARE, p, 12 + n, &len, ZTDP_QUERY_KEEP_PRESENT);
        if (rc != 0) return rc;
        if (len != 0) return ztdm9_bad("ZTDM9", "invalid load fw answer");
        rc = dev_driver_progress(ctx->request, int((uint64_t(offset) * 100 + size / 2) / size));
        if (rc != 0) return rc;
    }
    rc = dev_driver_progress(ctx->request, 100);
    if (rc != 0) return rc;
    vqx::put_be32(p, 0);
    vqx::put_be32(p + 4, 0);
    vqx::put_be32(p + 8, size);
    rc = ztdm9_exchange(ctx, ZTDM9_PT_FIRMWARE, p, 12, &len, ZTDP_QUERY_KEEP_PRESENT);
    if (rc != 0) return rc;
    return len == 0 ? 0 : ztdm9_bad("ZTDM9", "invalid load fw answer");
}

int ztdm9_load_firmware(ztdm9_ctx_t *ctx, const uint8_t *record) {
    int rc = ztdm9_check_image(ctx->model, record);
    if (rc != 0) return rc;
    uint32_t size = vqx::get_be32(record);
    const uint8_t *image = record + 4;
    rc = ztdm9_firmware_pass(ctx, image, size, 1024);
    if (rc == ZTDM9_E_TIMEOUT && ztdm9_version_below(ctx->firmware, 4, 16, 2)) {
        // Older firmware cannot take 1024-byte chunks: a time-out on the first one means the
        // module waits for smaller ones. Only the first chunk is judged so.
        rc = ztdm9_firmware_pass(ctx, image, size, 64);
    }
    return rc;
}

} // namespace

const char *ztdm9_sms_state_name(uint32_t state) {
    static const char *const names[] = {"empty",     "waiting",    "retry",       "sent",
                                        "failed",    "expired",    "no modem",    "no recipient",
                                        "not found", "queue full", "in progress"};
    return state <= 10 ? names[state] : "?";
}

int ztdm9_check_image(const ztdm9_model_t *model, const uint8_t *record) {
    if (!record) return ZTDM9_E_BAD_ARGUMENT;
    uint32_t size = vqx::get_be32(record);
    if (size > ZTDM9_FIRMWARE_MAX) return ZTDM9_E_IMAGE_TOO_LARGE;
    // The image must name the model it is built for.
    size_t name_length = strlen(model->name);
    const uint8_t *image = record + 4;
    for (uint32_t i = 0; size >= name_length && i + name_length <= size; i++)
        if (std::memcmp(image + i, model->name, name_length) == 0) return 0;
    sys_log_print(nullptr, 4, "ZTDM9", "firmware image refused: not an image of %s", model->name);
    return ZTDM9_E_WRONG_MODEL;
}

int ztdm9_init(ztdm9_ctx_t *ctx, const ztdm9_model_t *model) {
    ctx->model = model;
    std::memcpy(ctx->values.counts, model->shape.value_counts, sizeof ctx->values.counts);
    return ztdp_create(&ctx->conn, model->ports);
}

int ztdm9_fini(ztdm9_ctx_t *ctx) {
    for (auto &entry : ctx->cache) {
        entry.valid = false;
        std::vector<uint8_t>().swap(entry.data);
    }
    if (ctx->conn) ztdp_destroy(ctx->conn);
    ctx->conn = nullptr;
    return 0;
}

int ztdm9_open(ztdm9_ctx_t *ctx, const dev_driver_open_t *open) {
    if (!open || !open->comm || !open->path) return ZTDM9_E_BAD_ARGUMENT;
    const auto *param = static_cast<const ztdm9_open_param_t *>(open->param);
    ztdm9_open_param_t none = {};
    if (!param) param = &none;
    ctx->channel = open->comm;
    snprintf(ctx->path, sizeof ctx->path, "%s", open->path);
    snprintf(ctx->log_directory, sizeof ctx->log_directory, "%s", param->log_directory);
    ztdp_open_param_t p = {};
    p.channel = open->comm;
    p.path = open->path;
    p.usb = strncmp(open->path, "usb:", 4) == 0 ? ctx->model->usb : nullptr;
    p.type = ctx->model->name;
    p.serial = param->serial;
    p.key = param->key;
    p.timeout_ms = param->timeout_ms;
    p.attempts = param->attempts;
    p.address = param->address ? param->address : 255;
    p.log_switch = param->log_switch;
    snprintf(p.log_directory, sizeof p.log_directory, "%s", param->log_directory);
    p.level_lowest = 3;
    p.level_highest = ZTDM9_LEVEL_MAX;
    p.user = param->user;
    p.password = param->password;
    p.proxy = param->proxy;
    return ztdp_open(ctx->conn, &p);
}

int ztdm9_close(ztdm9_ctx_t *ctx) {
    return ctx->conn ? ztdp_close(ctx->conn) : 0;
}

void ztdm9_forget(ztdm9_ctx_t *ctx) {
    ctx->info_valid = 0;
    ctx->tags_seen = 0;
    for (auto &entry : ctx->cache) entry.valid = false;
    std::lock_guard<std::mutex> guard(ctx->values_lock);
    ctx->values_valid = 0;
}

int ztdm9_get_info(ztdm9_ctx_t *ctx, ztdm9_info_t *out) {
    ztdp_info_t info;
    int rc = ztdp_get_info(ctx->conn, &info);
    if (rc != 0) {
        ztdm9_forget(ctx);
        return rc;
    }
    ztdm9_info_t r = {};
    const uint8_t *v = nullptr;
    uint32_t length = 0;
    size_t name_length = strlen(ctx->model->name);
    bool ok = ztdm9_item(info, ZTDP_ID_MANUFACTURER, 6, &v) && std::memcmp(v, "TOVRAN", 6) == 0;
    ok = ok && ztdp_find_item(info.items, info.length, ZTDP_ID_TYPE, &v, &length) &&
         length == name_length && std::memcmp(v, ctx->model->name, name_length) == 0;
    if (ok) std::memcpy(r.model, ctx->model->name, name_length < 6 ? name_length : 6);
    ok = ok && ztdm9_item(info, ZTDP_ID_SERIAL, 4, &v) && ((r.serial = vqx::get_be32(v)), true);
    ok = ok && ztdm9_item(info, 6, 4, &v) && ((r.item6 = vqx::get_be32(v)), true);
    ok = ok && ztdm9_item(info, 18, 4, &v) && ((r.item18 = vqx::get_be32(v)), true);
    ok = ok && ztdm9_item(info, 35, 4, &v) && ((r.item35 = vqx::get_be32(v)), true);
    ok = ok && ztdm9_item(info, 20, 4, &v) && ((r.item20 = v[3]), true);
    ok = ok && ztdm9_item(info, 21, 4, &v) && ((r.item21 = v[3]), true);
    ok = ok && ztdm9_item(info, 1, 16, &v) && (std::memcpy(r.item1, v, 16), true);
    ok = ok && ztdm9_item(info, 24, 6, &v) &&
         ((r.item24_high = vqx::get_be32(v)), (r.item24_low = vqx::get_be16(v + 4)), true);
    ok = ok && ztdm9_item(info, 12, 8, &v) && ((r.version = ztdm9_version_from_wire(v)), true);
    ok = ok && ztdm9_item(info, 16, 8, &v) && ((r.firmware = ztdm9_version_from_wire(v)), true);
    if (!ok) {
        sys_log_print(nullptr, 6, ctx->model->name, "the module is not a %s", ctx->model->name);
        ztdm9_forget(ctx);
        return ZTDM9_E_WRONG_MODEL;
    }
    uint32_t level = r.item20, lowest = r.item21;
    r.level_highest = ZTDM9_LEVEL_MAX;
    if (level == 0) {
        r.level = 0;
        r.compatibility = 1;
    } else if (level <= 2) {
        r.level = 0;
        r.compatibility = 2;
    } else if (level <= ZTDM9_LEVEL_MAX) {
        r.level = uint8_t(level);
    } else if (lowest <= ZTDM9_LEVEL_MAX) {
        r.level = ZTDM9_LEVEL_MAX;
    } else {
        r.level = 0;
        r.compatibility = 2;
    }
    ctx->level = r.level;
    ctx->info_valid = 1;
    ctx->firmware = r.firmware;
    if (out) *out = r;
    return 0;
}

int ztdm9_ensure_info(ztdm9_ctx_t *ctx) {
    if (ctx->info_valid) return 0;
    ztdm9_info_t scratch;
    return ztdm9_get_info(ctx, &scratch);
}

int ztdm9_read_config(ztdm9_ctx_t *ctx, uint32_t block, void *record, uint32_t size) {
    const ztdm9_codec_t *codec = block < ZTDM9_BLOCKS ? ctx->model->codecs[block] : nullptr;
    if (!codec || !record) return ZTDM9_E_BAD_ARGUMENT;
    if (size != codec->record_size) return ZTDM9_E_PROTOCOL;
    uint32_t wire = codec->wire_length(ctx->level);
    if (wire == 0) return ZTDM9_E_PROTOCOL;
    ztdm9_cache_entry &entry = ctx->cache[block];
    if (entry.valid && ctx->tags_seen && entry.tag_read == entry.tag_status &&
        entry.data.size() >= size) {
        std::memcpy(record, entry.data.data(), size);
        return 0;
    }
    uint8_t p[5] = {uint8_t(block), uint8_t(wire >> 8), uint8_t(wire), 0, 0};
    uint32_t len = 0;
    int rc = ztdm9_exchange(ctx, ZTDM9_PT_CFG_GET, p, 5, &len);
    if (rc != 0) return rc;
    if (len < 4) return ztdm9_bad(ctx->model->name, "invalid get cfg answer");
    std::memset(record, 0, size);
    rc = codec->decode(ctx->level, ctx->answer + 4, len - 4, record);
    if (rc != 0) {
        sys_log_print(nullptr, 6, ctx->model->name, "invalid cfg block %u length %u", block,
                      len - 4);
        return rc;
    }
    try {
        if (entry.data.size() < size) entry.data.resize(size);
    } catch (...) {
        entry.valid = false;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(entry.data.data(), record, size);
    entry.tag_read = entry.tag_status = vqx::get_be32(ctx->answer);
    entry.valid = true;
    return 0;
}

int ztdm9_write_config(ztdm9_ctx_t *ctx, uint32_t block, const void *record, uint32_t size) {
    const ztdm9_codec_t *codec = block < ZTDM9_BLOCKS ? ctx->model->codecs[block] : nullptr;
    if (!codec || !record) return ZTDM9_E_BAD_ARGUMENT;
    if (size != codec->record_size) return ZTDM9_E_PROTOCOL;
    if (codec->wire_length(ctx->level) == 0) return ZTDM9_E_PROTOCOL;
    uint8_t p[ZTDM9_AREA + 1200] = {0};
    uint32_t n = 0;
    int rc = codec->encode(ctx->level, record, p + 9, sizeof p - 9, &n);
    if (rc != 0) return rc;
    if (n > ZTDM9_AREA - 9) return ZTDM9_E_PROTOCOL;
    if (n == 0) return ZTDM9_E_BAD_ARGUMENT;
    p[0] = uint8_t(block);
    p[1] = uint8_t(n >> 8);
    p[2] = uint8_t(n);
    ctx->cache[block].valid = false;
    uint32_t len = 0;
    rc = ztdm9_exchange(ctx, ZTDM9_PT_CFG_SET, p, 9 + n, &len);
    if (rc != 0) return rc;
    return len >= 8 ? 0 : ztdm9_bad(ctx->model->name, "invalid set cfg answer");
}

int ztdm9_get_status(ztdm9_ctx_t *ctx, uint32_t continuation, uint32_t *mask, uint32_t *next,
                     ztdm9_status_blocks_t *out, ztdm9_values_t *values) {
    uint8_t p[4];
    vqx::put_be32(p, continuation);
    uint32_t len = 0;
    int rc = ztdm9_exchange(ctx, ZTDM9_PT_STATUS, p, 4, &len);
    if (rc != 0) return rc;
    size_t header = ctx->level >= 5 ? 8 : 4;
    if (len < header) return ztdm9_bad(ctx->model->name, "invalid get status answer");
    *mask = vqx::get_be32(ctx->answer);
    *next = ctx->level >= 5 ? vqx::get_be32(ctx->answer + 4) : 0;
    if (*mask & 0x78000000u) return ztdm9_bad(ctx->model->name, "invalid get status answer");
    if (ctx->level == 0 && *mask != 0)
        return ztdm9_bad(ctx->model->name, "invalid get status answer");
    size_t pos = header;
    for (uint32_t bit = 0; bit < 32; bit++) {
        if (!(*mask & (1u << bit))) continue;
        if (bit == 31) {
            rc = ztdm9_decode_values_block(&ctx->model->shape, ctx->level, ctx->answer, len, &pos,
                                           values);
            if (rc != 0) return rc;
            std::lock_guard<std::mutex> guard(ctx->values_lock);
            ctx->values = *values;
            ctx->values_valid = 1;
            continue;
        }
        rc = ztdm9_decode_status_block(&ctx->model->shape, ctx->level, bit, ctx->answer, len, &pos,
                                       out);
        if (rc != 0) return rc;
        if (bit == 6) {
            ctx->tags_seen = 1;
            for (uint32_t b = 0; b < ctx->model->tags && b < ZTDM9_BLOCKS; b++)
                ctx->cache[b].tag_status = out->tags[b];
        }
    }
    if (pos != len) return ztdm9_bad(ctx->model->name, "invalid get status answer");
    return 0;
}

int ztdm9_read_dlog(ztdm9_ctx_t *ctx, const ztdm9_dlog_request_t *request,
                    ztdm9_dlog_answer_t *answer) {
    if (!request || !answer || !answer->entries || request->count > ZTDM9_DLOG_MAX)
        return ZTDM9_E_BAD_ARGUMENT;
    answer->count = 0;
    if (request->count == 0) return 0;
    uint8_t p[8];
    vqx::put_be32(p, request->start.block);
    vqx::put_be16(p + 4, request->start.offset);
    p[6] = request->start.part;
    p[7] = uint8_t(request->count);
    uint32_t len = 0;
    bool many = ctx->level >= 15;
    int rc = ztdm9_exchange(ctx, ZTDM9_PT_DLOG, p, many ? 8 : 7, &len);
    if (rc != 0) return rc;
    const ztdm9_model_shape_t *shape = &ctx->model->shape;
    if (!many) {
        if (len == 0) return 0;
        rc = ztdm9_decode_dlog_entry(shape, ctx->level, ctx->answer, len, &answer->entries[0]);
        if (rc != 0) return rc;
        answer->count = 1;
        return 0;
    }
    size_t pos = 0;
    while (pos < len) {
        size_t left = len - pos;
        if (answer->count >= request->count || left < 10 ||
            size_t(vqx::get_be16(ctx->answer + pos)) + 10 > left)
            return ztdm9_bad("ztdm9", "invalid dlog length");
        size_t n = size_t(vqx::get_be16(ctx->answer + pos)) + 10;
        rc = ztdm9_decode_dlog_entry(shape, ctx->level, ctx->answer + pos, n,
                                     &answer->entries[answer->count]);
        if (rc != 0) return rc;
        answer->count++;
        pos += n;
    }
    return 0;
}

int ztdm9_read_memory(ztdm9_ctx_t *ctx, const ztdm9_memory_request_t *request,
                      ztdm9_dlog_answer_t *answer) {
    if (!request || !answer || !answer->entries) return ZTDM9_E_BAD_ARGUMENT;
    answer->count = 0;
    uint8_t p[6];
    vqx::put_be32(p, request->address);
    vqx::put_be16(p + 4, request->length);
    uint32_t len = 0;
    int rc = ztdm9_exchange(ctx, ZTDM9_PT_MEMORY, p, 6, &len, 0, 1041);
    if (rc != 0) return rc;
    if (len < 17) return ztdm9_bad("ztdm9", "invalid memory answer");
    uint32_t data_length = vqx::get_be32(ctx->answer + 5);
    uint32_t pages = data_length / 512;
    uint32_t held = (len - 17) / 512;
    if (pages > held) pages = held;
    if (pages > 2) pages = 2;
    for (uint32_t page = 0; page < pages; page++) {
        const uint8_t *base = ctx->answer + 17 + 512 * page;
        size_t start = 0;
        while (512 - start >= 14 && answer->count < ZTDM9_MEMORY_ENTRIES) {
            if (base[start] == 0xFF) break;
            size_t n = size_t(vqx::get_be16(base + start)) + 10;
            if (n > 512 - start) n = 512 - start;
            // A damaged entry still counts: the caller sees its position and kind.
            ztdm9_decode_dlog_entry(&ctx->model->shape, ctx->level, base + start, n,
                                    &answer->entries[answer->count]);
            answer->count++;
            size_t next = start + size_t(vqx::get_be16(base + start)) + 14;
            if (next > 511) break;
            start = next;
        }
    }
    return 0;
}

int ztdm9_decode_sos(const uint8_t *image, ztdm9_sos_t *out) {
    uint32_t sum = 0;
    for (size_t off = 8; off < ZTDM9_SOS_SIZE; off += 4) sum += vqx::get_be32(image + off);
    if (sum != vqx::get_be32(image) || vqx::get_be32(image + 4) != ztdm9_sos_marker)
        return ZTDM9_E_DATA;
    std::memset(out, 0, sizeof *out);
    out->first_word = vqx::get_be32(image + 8);
    out->device = vqx::get_be32(image + 12);
    out->firmware = ztdm9_version_from_wire(image + 16);
    out->uptime = vqx::get_be32(image + 24);
    out->time = vqx::get_be32(image + 28);
    out->sp = vqx::get_be32(image + 32);
    for (int i = 0; i < 8; i++) out->d[i] = vqx::get_be32(image + 36 + 4 * i);
    for (int i = 0; i < 8; i++) out->a[i] = vqx::get_be32(image + 68 + 4 * i);
    uint32_t w = out->frame_word = vqx::get_be32(image + 100);
    out->format = w >> 28;
    out->vector = (w >> 18) & 0xFF;
    out->fault_status = ((w >> 16) & 3) | (((w >> 26) & 3) << 2);
    out->status_register = w & 0xFFFF;
    out->pc = vqx::get_be32(image + 104);
    for (int i = 0; i < 997; i++) out->stack[i] = vqx::get_be32(image + 108 + 4 * i);
    return 0;
}

int ztdm9_write_sos_file(const char *directory, const char *model, const ztdm9_sos_t *sos,
                         char *path_out, size_t path_size) {
    char stamp[32] = "0";
    struct tm tm = {};
    if (sos->time != 0xFFFFFFFFu && sys_gmtime(&tm, &sos->time) == 0)
        snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", unsigned(tm.tm_year + 1900),
                 unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
                 unsigned(tm.tm_min), unsigned(tm.tm_sec));
    else
        std::memset(&tm, 0, sizeof tm);
    char path[600];
    snprintf(path, sizeof path, "%s%c%s-%u-SOS-%s.log", directory, '/', model, sos->device, stamp);
    if (path_out) snprintf(path_out, path_size, "%s", path);
    FILE *f = fopen(path, "wt");
    if (!f) {
        sys_log_print(nullptr, 6, "ztdm9", "cannot open log file: %s", path);
        return SYS_ERROR_PATH_NOT_FOUND;
    }
    char version[64];
    ztdm9_version_text(&sos->firmware, version, sizeof version);
    fprintf(f, "SOS report\ndevice %s #%u\nfirmware %s\n", model, sos->device, version);
    if (std::strcmp(stamp, "0") != 0)
        fprintf(f, "time %04u-%02u-%02u %02u:%02u:%02u UTC\n", unsigned(tm.tm_year + 1900),
                unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
                unsigned(tm.tm_min), unsigned(tm.tm_sec));
    else
        fprintf(f, "time ?\n");
    uint32_t up = sos->uptime;
    fprintf(f, "uptime %u d %02u h %02u m %02u s\nCPU exception FMT %u VN %u FS %u\nPC %08X SP %08X SR %04X\n",
            up / 86400, up / 3600 % 24, up / 60 % 60, up % 60, sos->format, sos->vector,
            sos->fault_status, sos->pc, sos->sp, sos->status_register);
    for (unsigned i = 0; i < 8; i++) fprintf(f, "D%u %08X\n", i, sos->d[i]);
    for (unsigned i = 0; i < 8; i++) fprintf(f, "A%u %08X\n", i, sos->a[i]);
    for (uint32_t i = 0; i < 997; i++) {
        uint32_t address = sos->sp + 4 * i;
        if ((address & 0xFFFF) == 0) break;
        fprintf(f, "%08X: %08X\n", address, sos->stack[i]);
    }
    int rc = fclose(f) == 0 ? 0 : SYS_ERROR_GEN_FAILURE;
    return rc;
}

int ztdm9_read_sos(ztdm9_ctx_t *ctx, ztdm9_sos_t *out) {
    uint32_t len = 0;
    for (uint32_t i = 0; i < 4; i++) {
        uint32_t offset = 1024 * i;
        uint8_t p[4] = {0x04, 0x00, uint8_t(offset >> 8), uint8_t(offset)};
        int rc = ztdm9_exchange(ctx, ZTDM9_PT_SOS, p, 4, &len);
        if (rc != 0) return rc;
        if (len != 1024) return ztdm9_bad("ztdm9", "invalid answer");
        std::memcpy(ctx->sos + offset, ctx->answer, 1024);
    }
    uint8_t zero[4] = {0, 0, 0, 0};
    int rc = ztdm9_exchange(ctx, ZTDM9_PT_SOS, zero, 4, &len);
    if (rc != 0) return rc;
    if (len != 0) return ztdm9_bad("ztdm9", "invalid answer");
    if (ztdm9_decode_sos(ctx->sos, &ctx->sos_record) != 0)
        return ztdm9_bad("ztdm9", "invalid SOS report");
    if (out) *out = ctx->sos_record;
    ztdm9_write_sos_file(ctx->log_directory[0] ? ctx->log_directory : ".", ctx->model->name,
                         &ctx->sos_record, nullptr, 0);
    return 0;
}

// ---- the shared requests, one handler each (rows of the drivers' table) ----

namespace {

// The module identified, then the request's level gate: 0 to go on (or, with *skip, the 0 to
// give without sending), else the result to give.
int ztdm9_ready(ztdm9_ctx_t *ctx, uint32_t code, bool *skip) {
    *skip = false;
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    return ztdm9_gate(ctx, code, skip);
}

// A request without records answered by an empty packet of the module.
template <uint32_t Code, uint8_t Type> int ztdm9_plain(ztdm9_ctx_t *ctx, const char *what) {
    bool skip = false;
    int rc = ztdm9_ready(ctx, Code, &skip);
    if (rc != 0 || skip) return rc;
    return ztdm9_expect_empty(ctx, Type, what);
}

} // namespace

int ztdm9_req_switch(ztdm9_ctx_t *ctx, const uint8_t &value) {
    int rc = ztdp_set_switches(ctx->conn, 1, value <= 1 ? value : 2, nullptr);
    if (rc != 0) ztdm9_forget(ctx);
    return rc;
}

int ztdm9_req_info(ztdm9_ctx_t *ctx, ztdm9_info_t *out) {
    return ztdm9_get_info(ctx, out);
}

int ztdm9_req_firmware(ztdm9_ctx_t *ctx, const ztdm9_firmware_t &head, dev_driver_request_t *r) {
    // The record is the head and exactly the bytes it gives: a head claiming more or fewer
    // bytes than the record holds is refused unsent.
    if (uint64_t(vqx::get_be32(head.size)) + sizeof head != r->size1) return ZTDM9_E_BAD_ARGUMENT;
    const auto *record = reinterpret_cast<const uint8_t *>(&head);
    int rc = ztdm9_check_image(ctx->model, record); // a bad image before talking to the module
    if (rc != 0) return rc;
    bool skip = false;
    rc = ztdm9_ready(ctx, ZTDM9_REQ_FIRMWARE, &skip);
    if (rc != 0 || skip) return rc;
    return ztdm9_load_firmware(ctx, record);
}

int ztdm9_req_clock(ztdm9_ctx_t *ctx, const ztdm9_clock_request_t &in, uint32_t &out) {
    bool skip = false;
    int rc = ztdm9_ready(ctx, ZTDM9_REQ_CLOCK, &skip);
    if (rc != 0 || skip) return rc;
    return ztdm9_set_time(ctx, &in, &out);
}

int ztdm9_req_clear_log(ztdm9_ctx_t *ctx) {
    return ztdm9_plain<ZTDM9_REQ_CLEAR_LOG, ZTDM9_PT_CLEAR_LOG>(ctx,
                                                                "invalid clear log answer length");
}

int ztdm9_req_clear_card(ztdm9_ctx_t *ctx) {
    return ztdm9_plain<ZTDM9_REQ_CLEAR_CARD, ZTDM9_PT_CLEAR_CARD>(ctx,
                                                                  "invalid clear mc answer length");
}

int ztdm9_req_version_text(ztdm9_ctx_t *ctx, ztdm9_text_t &out) {
    bool skip = false;
    int rc = ztdm9_ready(ctx, ZTDM9_REQ_VERSION_TEXT, &skip);
    if (rc != 0 || skip) return rc;
    uint32_t len = 0;
    rc = ztdm9_exchange(ctx, ZTDM9_PT_VERSION_TEXT, nullptr, 0, &len, 0, sizeof ctx->answer);
    if (rc != 0) return rc;
    if (len > ZTDM9_AREA) return ztdm9_bad(ctx->model->name, "vstr response too long");
    std::memset(&out, 0, sizeof out);
    out.length = len;
    std::memcpy(out.text, ctx->answer, len);
    return 0;
}

int ztdm9_req_relay(ztdm9_ctx_t *ctx, const ztdm9_relay_t &in) {
    bool skip = false;
    int rc = ztdm9_ready(ctx, ZTDM9_REQ_RELAY, &skip);
    if (rc != 0 || skip) return rc;
    uint32_t len = 0;
    rc = ztdm9_exchange(ctx, ZTDM9_PT_RELAY, in, sizeof in, &len);
    if (rc != 0) return rc;
    return len == 1 ? 0 : ztdm9_bad(ctx->model->name, "invalid set relay answer length");
}

int ztdm9_req_sms_send(ztdm9_ctx_t *ctx, const vqxs_ztdm9_sms_t &in, ztdm9_sms_answer_t &out) {
    bool skip = false;
    int rc = ztdm9_ready(ctx, ZTDM9_REQ_SMS_SEND, &skip);
    if (rc != 0 || skip) return rc;
    return ztdm9_sms_send(ctx, &in, &out);
}

int ztdm9_req_sms_poll(ztdm9_ctx_t *ctx, const uint32_t &number, ztdm9_sms_answer_t &out) {
    bool skip = false;
    int rc = ztdm9_ready(ctx, ZTDM9_REQ_SMS_POLL, &skip);
    if (rc != 0 || skip) return rc;
    return ztdm9_sms_poll(ctx, &number, &out);
}

int ztdm9_req_sos(ztdm9_ctx_t *ctx, ztdm9_sos_t *out) {
    bool skip = false;
    int rc = ztdm9_ready(ctx, ZTDM9_REQ_SOS, &skip);
    if (rc != 0 || skip) return rc;
    return ztdm9_read_sos(ctx, out);
}

// The command's gate is judged on the level known so far, without identifying the module.
int ztdm9_req_command(ztdm9_ctx_t *ctx) {
    bool skip = false;
    int rc = ztdm9_gate(ctx, ZTDM9_REQ_COMMAND, &skip);
    if (rc != 0) return rc;
    return ztdm9_expect_empty(ctx, ZTDM9_PT_COMMAND, "invalid command answer length");
}
