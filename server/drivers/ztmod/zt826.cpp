#include "ztmod/zt826.h"

#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"
#include "ztmod/firmware.h"
#include "ztmod/ztmod_modbus.h"

namespace {

constexpr int zt826_e_bad_request = 87;
constexpr uint32_t zt826_chunk_max = 1392;
const char *const zt826_default_names[ZT826_CHANNELS] = {"CO2", "O2", "TEMP", "U", "K480"};

zt826_ctx_t *zt826_of(void *context) { return static_cast<zt826_ctx_t *>(context); }

uint32_t zt826_be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void zt826_forget(zt826_ctx_t *c) {
    const int rc = sys_mutex_lock(&c->mutex);
    c->identity_valid = false;
    c->identified = false;
    c->readings_valid = false;
    c->status_read = false;
    c->description_read = false;
    if (rc == 0) sys_mutex_unlock(&c->mutex);
}

template <class K, class... A> int zt826_exchange(zt826_ctx_t *c, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, c->modbus, records...);
    if (rc != 0) zt826_forget(c);
    return rc;
}

int zt826_vendor(zt826_ctx_t *c, uint8_t function, uint32_t length, uint32_t *got) {
    uint32_t n = MODBUS_ANS_COUNT8;
    modbus_raw_t raw{function, c->request, length, c->answer, &n, MODBUS_EXPECT_ANY, 0, 0};
    const int rc = zt826_exchange<modbus_transact_request>(c, &raw);
    if (rc != 0) return rc;
    if (n < 2 || c->answer[1] != uint8_t(c->identity.target) || c->answer[0] + 1u != n)
        return SYS_ERROR_INVALID_DATA;
    *got = n;
    return 0;
}

int zt826_init(void *context) {
    zt826_ctx_t *c = zt826_of(context);
    return ztmod_modbus_init(c, &c->modbus);
}

int zt826_fini(void *context) {
    zt826_ctx_t *c = zt826_of(context);
    ztmod_modbus_fini(c, &c->modbus);
    return 0;
}

int zt826_open(void *context, const dev_driver_open_t *open) {
    zt826_ctx_t *c = zt826_of(context);
    if (open == nullptr) return zt826_e_bad_request;
    zt826_forget(c);
    c->area_named = false;
    ztmod_open_form_t form;
    form.inet_hook = ztmod_udp_open_hook;
    return ztmod_modbus_open(c->modbus, open, c->path, sizeof c->path, &c->channel, form);
}

int zt826_close(void *context) { return modbus_close(zt826_of(context)->modbus); }

int zt826_identity(zt826_ctx_t *c, module_identity_t *out) {
    if (!c->identity_valid) {
        modbus_device_id_t id{};
        int rc = zt826_exchange<modbus_read_device_id_request>(c, &id);
        if (rc != 0) return rc;
        if (strcmp(id.vendor, "TOVRAN") != 0 || strcmp(id.product, "ZT-826") != 0)
            return ZT230_E_OTHER_MODEL;
        uint8_t object = 128;
        modbus_device_id_object_t value{};
        rc = zt826_exchange<modbus_read_device_id_object_request>(c, &object, &value);
        if (rc != 0) return rc;
        rc = module_identity_decode(value.value, value.length, true, &c->identity);
        if (rc != 0) return rc;
        zt826_identity_target(&c->identity);
        c->firmware = zt826_be32(value.value + 30);
        c->identity_valid = true;
        c->identified = true;
    }
    if (out != nullptr) *out = c->identity;
    return 0;
}

int zt826_status(zt826_ctx_t *c, zt826_status_t *out) {
    int rc = zt826_identity(c, nullptr);
    if (rc != 0) return rc;
    zt826_status_t s{};
    // The description is read again when its version moved since the last status.
    if (!c->description_read || !c->status_read || c->last_status[1] != c->description_version) {
        c->request[0] = 0;
        c->request[1] = uint8_t(c->identity.target);
        uint32_t n = 0;
        rc = zt826_vendor(c, 102, 2, &n);
        if (rc != 0) return rc;
        if (n != ZT826_DESCRIPTION_BYTES) return SYS_ERROR_INVALID_DATA;
        std::memcpy(c->description, c->answer, n);
        c->description_version = zt826_be32(c->description + 2);
        c->description_read = true;
    }
    zt826_describe(c->description, &s);
    c->request[0] = 0;
    c->request[1] = uint8_t(c->identity.target);
    uint32_t n = 0;
    rc = zt826_vendor(c, 101, 2, &n);
    if (rc != 0) return rc;
    s.target = c->identity.target;
    if (c->identity.target != 0) {
        if (n < 11) return SYS_ERROR_INVALID_DATA;
        c->last_status[0] = zt826_be32(c->answer + 3);
        c->last_status[1] = zt826_be32(c->answer + 7);
        c->status_read = true;
        rc = zt826_decode_status(c->answer, n, &s);
        if (rc != 0) return rc;
        zt826_channels_t channels;
        rc = zt826_decode_channels(c->answer, n, c->identity.target, &channels);
        if (rc != 0) return rc;
        rc = sys_mutex_lock(&c->mutex);
        if (rc != 0) return rc;
        c->channels = channels;
        c->readings_valid = true;
        rc = sys_mutex_unlock(&c->mutex);
        if (rc != 0) return rc;
    }
    if (out != nullptr) *out = s;
    return 0;
}

int zt826_vendor_write(void *user, uint32_t address, const uint8_t *data, uint32_t length) {
    auto *c = static_cast<zt826_ctx_t *>(user);
    if (length > zt826_chunk_max) return zt826_e_bad_request;
    uint8_t *r = c->request;
    std::memset(r, 0, 2 + 32);
    r[1] = uint8_t(c->identity.target);
    uint8_t *p = r + 2 + 32;
    p[0] = uint8_t(address >> 24), p[1] = uint8_t(address >> 16), p[2] = uint8_t(address >> 8);
    p[3] = uint8_t(address), p[4] = uint8_t(length >> 8), p[5] = uint8_t(length);
    if (length != 0) std::memcpy(p + 6, data, length);
    uint32_t n = 0;
    const int rc = zt826_vendor(c, 100, 2 + 32 + 6 + length, &n);
    if (rc != 0) return rc;
    if (n != 3) return SYS_ERROR_INVALID_DATA;
    return c->answer[2] == 0 ? 0 : ZT230_E_REFUSED;
}

int zt826_firmware(zt826_ctx_t *c, const ztmod_firmware_t &fw, dev_driver_request_t *request) {
    uint8_t bytes[16];
    int rc = ztmod_key_read(fw.keys, FW_KEY_XTEA, bytes, sizeof bytes);
    if (rc != 0) return rc;
    uint32_t key[4];
    fw_key_words(bytes, key);
    static const uint8_t tag[4] = {8, 2, 6, 1};
    uint32_t length = 0;
    if (fw_check(fw.image, fw.size, tag, key, &length) != 0) return ZTMOD_E_IMAGE;
    rc = zt826_identity(c, nullptr);
    if (rc != 0) return rc;
    return fw_send(fw.image, length, zt826_vendor_write, c, request);
}

// The name field of the settings requests: the area text, at most 31 characters and a NUL.
void zt826_name(uint8_t *field, const char *area) {
    std::memset(field, 0, 32);
    std::memcpy(field, area, strnlen(area, 31));
}

int zt826_read_settings(zt826_ctx_t *c, const zt826_config_read_t &in, zt826_config_t &out) {
    int rc = zt826_identity(c, nullptr);
    if (rc != 0) return rc;
    const uint32_t target = c->identity.target;
    const size_t length = zt826_settings_length(target);
    uint8_t block[ZT826_SETTINGS_BYTES + 1] = {};
    char area[32];
    std::memcpy(area, in.area, 31);
    area[31] = '\0';
    for (size_t offset = 0; offset < length; offset += ZT826_READ_PIECE) {
        const size_t piece = length - offset < ZT826_READ_PIECE ? length - offset : ZT826_READ_PIECE;
        uint8_t *r = c->request;
        r[0] = 38;
        r[1] = uint8_t(target);
        zt826_name(r + 2, area);
        r[34] = 0x01;
        r[35] = uint8_t(piece >> 8), r[36] = uint8_t(piece);
        r[37] = uint8_t(offset >> 8), r[38] = uint8_t(offset);
        uint32_t n = 0;
        rc = zt826_vendor(c, 104, 39, &n);
        if (rc != 0) return rc;
        if (n < 7) return SYS_ERROR_INVALID_DATA;
        if (c->answer[2] != 0) return ZT230_E_REFUSED;
        if (n < 7 + piece) return SYS_ERROR_INVALID_DATA;
        std::memcpy(block + offset, c->answer + 7, piece);
    }
    // The area is named for the write that follows.
    std::memcpy(c->area, area, sizeof c->area);
    c->area_named = true;
    std::memset(&out, 0, sizeof out);
    out.target = uint8_t(target);
    if (target != 0) zt826_config_from_block(block, target, &out);
    return 0;
}

int zt826_write_settings(zt826_ctx_t *c, const zt826_config_t &in, uint8_t &result) {
    int rc = zt826_identity(c, nullptr);
    if (rc != 0) return rc;
    const uint32_t target = c->identity.target;
    if (target == 0) {
        result = 1;
        return 0;
    }
    // The write names the area the last read named; none since open: nothing to name.
    if (!c->area_named) return zt826_e_bad_request;
    uint8_t block[ZT826_SETTINGS_BYTES + 1] = {};
    zt826_config_to_block(&in, target, block);
    const size_t length = zt826_settings_length(target);
    for (size_t offset = 0; offset < length; offset += ZT826_WRITE_PIECE) {
        const size_t piece = length - offset < ZT826_WRITE_PIECE ? length - offset : ZT826_WRITE_PIECE;
        uint8_t *r = c->request;
        r[0] = uint8_t(piece + 42);
        r[1] = uint8_t(target);
        zt826_name(r + 2, c->area);
        r[34] = 0x01;
        r[35] = uint8_t(piece >> 8), r[36] = uint8_t(piece);
        r[37] = uint8_t(offset >> 8), r[38] = uint8_t(offset);
        std::memset(r + 39, 0, 4);
        std::memcpy(r + 43, block + offset, piece);
        uint32_t n = 0;
        rc = zt826_vendor(c, 105, uint32_t(43 + piece), &n);
        if (rc != 0) return rc;
        if (n != 7) return SYS_ERROR_INVALID_DATA;
        if (c->answer[2] != 0) {
            result = 0;
            return 0;
        }
    }
    result = 1;
    return 0;
}

int zt826_channels(zt826_ctx_t *c, zt826_channels_t &out) {
    if (!c->readings_valid) {
        const int rc = zt826_status(c, nullptr);
        if (rc != 0) return rc;
    }
    int rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    out = c->channels;
    return sys_mutex_unlock(&c->mutex);
}

int zt826_set(zt826_ctx_t *c, const uint32_t (&v)[2]) {
    int rc = zt826_identity(c, nullptr);
    if (rc != 0) return rc;
    c->request[0] = 9;
    c->request[1] = uint8_t(c->identity.target);
    for (int i = 0; i < 4; ++i) {
        c->request[2 + i] = uint8_t(v[0] >> (24 - 8 * i));
        c->request[6 + i] = uint8_t(v[1] >> (24 - 8 * i));
    }
    uint32_t n = 0;
    rc = zt826_vendor(c, 103, 10, &n);
    return rc != 0 ? rc : n == 21 ? 0 : 13;
}

using zt826_rows = dev_requests<zt826_ctx_t>;
constexpr dev_request_row_t zt826_request_rows[] = {
    zt826_rows::row<zt826_identity_request, zt826_identity>(),
    zt826_rows::row<zt826_firmware_request, zt826_firmware>(),
    zt826_rows::row<zt826_status_request, zt826_status>(),
    zt826_rows::row<zt826_channels_request, zt826_channels>(),
    zt826_rows::row<zt826_set_request, zt826_set>(),
    zt826_rows::row<zt826_read_settings_request, zt826_read_settings>(),
    zt826_rows::row<zt826_write_settings_request, zt826_write_settings>(),
};
constexpr dev_request_table_t zt826_requests = dev_request_table("zt826", zt826_request_rows);

int zt826_call(void *context, dev_driver_request_t *request) {
    return ztmod_request_call(&zt826_requests, zt826_of(context), request);
}

bool zt826_reading(ztmod_module_t *m, int32_t, k480_data_t *out) {
    const zt826_channel_t &ch = static_cast<zt826_ctx_t *>(m)->channels.channel[4];
    if (ch.type != 5 || ch.k480.kind == K480_KIND_NONE) return false;
    *out = ch.k480;
    return true;
}

// The fifth channel only: nothing may follow the prefix.
int zt826_gateway_attach(void *, void *sub, const char *text) {
    if (text == nullptr || *text != '\0') return ZTMOD_E_BAD_NAME;
    return ztmod_gateway_attach(static_cast<ztmod_gateway_sub_t *>(sub), text, 0);
}

const dev_subdriver_t zt826_channel_rows[] = {
    {.prefix = "K480",
     VQX_CONTEXT(ztmod_gateway_sub_t),
     .attach = zt826_gateway_attach,
     .read = ztmod_gateway_row_read<zt826_ctx_t, zt826_reading>},
};

} // namespace

void zt826_identity_target(module_identity_t *id) {
    const uint8_t a = id->program_a, b = id->program_b;
    if (a == 0) id->state = 1, id->target = 0;
    else if (a <= 3) id->state = 0, id->target = a;
    else if (b <= 3) id->state = 0, id->target = 3;
    else id->state = 2, id->target = 0;
}

void zt826_describe(const uint8_t *block, zt826_status_t *s) {
    std::memcpy(s->description, block + 6, 72);
    for (int i = 0; i < ZT826_CHANNELS; ++i) {
        std::memcpy(s->names[i], block + 78 + 16 * i, 16);
        s->names[i][16] = '\0';
        if (s->names[i][0] == '\0') snprintf(s->names[i], sizeof s->names[i], "%s", zt826_default_names[i]);
    }
    std::memcpy(s->raw158, block + 158, 4);
    s->byte162 = block[162];
}

int zt826_decode_status(const uint8_t *a, size_t size, zt826_status_t *s) {
    if (size < 123) return SYS_ERROR_INVALID_DATA;
    s->target = a[1];
    s->byte2 = a[2];
    s->byte11 = a[11];
    for (int i = 0; i < 3; ++i) std::memcpy(s->raw[i], a + 12 + 4 * i, 4);
    std::memcpy(s->block48, a + 24, 48);
    s->byte72 = a[72];
    for (int i = 0; i < 4; ++i) s->values4[i] = zt826_be32(a + 73 + 4 * i);
    for (int i = 0; i < 2; ++i) s->values2[i] = s->values4[2] == 0 ? -1 : int32_t(zt826_be32(a + 89 + 4 * i));
    for (int i = 0; i < 6; ++i) s->values6[i] = zt826_be32(a + 97 + 4 * i);
    s->word = uint16_t(a[121] << 8 | a[122]);
    return 0;
}

int zt826_decode_k480(const uint8_t *data, size_t size, size_t *at, k480_data_t *d) {
    std::memset(d, 0, sizeof *d);
    if (*at >= size) return SYS_ERROR_INVALID_DATA;
    const uint8_t n = data[*at];
    const uint8_t *b = data + *at + 1;
    const size_t room = size - *at - 1;
    const size_t take = n == 255 ? 20 : n;
    if (room < take) return SYS_ERROR_INVALID_DATA;
    if (n == 255) {
        d->kind = 9;
        k480_kind9_t &k = d->k9;
        k.serial = uint16_t(b[0] << 8 | b[1]);
        k.a = b[2] != 0;
        const uint16_t mask = uint16_t(b[2] << 8 | b[3]);
        int32_t sum = 0, count = 0;
        for (int i = 0; i < 8; ++i) {
            const uint16_t v = uint16_t(b[4 + 2 * i] << 8 | b[5 + 2 * i]);
            if (v == 0x8000) {
                k.state[i] = K480_CH_ABSENT;
                k.value[i] = 0;
                continue;
            }
            k.value[i] = int16_t(v);
            k.state[i] = (mask >> i) & 1 ? K480_CH_ERROR : K480_CH_VALID;
            sum += k.value[i];
            ++count;
        }
        k.avg_state = count != 0 ? K480_CH_VALID : K480_CH_ABSENT;
        k.avg_value = count != 0 ? int16_t((count / 2 + sum) / count) : 0;
    } else if (n >= 60) {
        d->kind = K480_KIND_UNKNOWN;
    } else if (n > 0) {
        uint8_t frame[K480_FRAME_MAX];
        frame[0] = 0x00;
        for (size_t i = 0; i < n; ++i) frame[1 + i] = b[i] & 0x3F;
        frame[n + 1] = K480_CR;
        std::memset(d->k9.state, K480_CH_ABSENT, sizeof d->k9.state);
        d->k9.avg_state = K480_CH_ABSENT;
        k480_frame_to_data(frame, size_t(n) + 2, d);
    }
    *at += 1 + take;
    return 0;
}

int zt826_decode_channels(const uint8_t *a, size_t size, uint32_t target, zt826_channels_t *c) {
    std::memset(c, 0, sizeof *c);
    if (size < 128) return SYS_ERROR_INVALID_DATA;
    size_t at = 128;
    for (int i = 0; i < ZT826_CHANNELS; ++i) {
        zt826_channel_t &ch = c->channel[i];
        ch.type = a[123 + i];
        switch (ch.type) {
        case 1: case 2: case 3: case 4:
            if (size - at < 2) return SYS_ERROR_INVALID_DATA;
            ch.value = uint16_t(a[at] << 8 | a[at + 1]);
            if (ch.type == 2 && target > 1 && (a[at] & 0x40) != 0) {
                ch.value = uint16_t(ch.value & ~0x4000);
                ch.flag = 1;
            }
            at += 2;
            break;
        case 5:
            if (zt826_decode_k480(a, size, &at, &ch.k480) != 0) return SYS_ERROR_INVALID_DATA;
            break;
        default: break;
        }
    }
    return 0;
}

size_t zt826_settings_length(uint32_t target) {
    return target == 3 ? ZT826_SETTINGS_BYTES + 1 : ZT826_SETTINGS_BYTES;
}

// The fields and their places, once for both directions: to_block copies the record into
// the block, else the block into the record (the other side is only read).
static void zt826_config_fields(uint8_t *b, zt826_config_t *c, bool to_block, uint32_t target) {
    auto raw = [&](size_t at, void *field, size_t n) {
        if (to_block) std::memcpy(b + at, field, n);
        else std::memcpy(field, b + at, n);
    };
    auto u16 = [&](size_t at, uint16_t *field) {
        if (to_block) b[at] = uint8_t(*field >> 8), b[at + 1] = uint8_t(*field);
        else *field = uint16_t(b[at] << 8 | b[at + 1]);
    };
    raw(0, &c->b0, 1);
    raw(1, &c->b1, 1);
    if (to_block) {
        for (int i = 0; i < 4; ++i) b[2 + i] = uint8_t(c->u2 >> (24 - 8 * i));
    } else {
        c->u2 = zt826_be32(b + 2);
    }
    u16(6, &c->u6);
    raw(8, c->f8, 32);
    raw(40, c->f40, 4);
    raw(44, &c->b44, 1);
    raw(45, c->texts, 80);
    raw(125, &c->b125, 1);
    raw(126, &c->b126, 1);
    raw(127, c->f127, 16);
    raw(143, &c->b143, 1);
    raw(144, c->f144, 32);
    raw(176, &c->b176, 1);
    raw(177, c->f177, 56);
    raw(250, c->f250, 80);
    raw(330, c->f330, 80);
    raw(410, c->f410, 88);
    raw(498, c->f498, 128);
    raw(626, c->b626, 3);
    u16(629, &c->u629);
    raw(631, c->b631, 2);
    u16(633, &c->u633);
    if (target == 3) {
        if (to_block) b[763] = uint8_t(c->b763);
        else c->b763 = b[763];
    }
}

void zt826_config_from_block(const uint8_t *block, uint32_t target, zt826_config_t *c) {
    zt826_config_fields(const_cast<uint8_t *>(block), c, false, target);
    c->target = uint8_t(target);
}

void zt826_config_to_block(const zt826_config_t *c, uint32_t target, uint8_t *block) {
    std::memset(block, 0, zt826_settings_length(target));
    zt826_config_fields(block, const_cast<zt826_config_t *>(c), true, target);
}

extern const dev_driver_t dev_zt826_driver = {
    VQX_CONTEXT(zt826_ctx_t),
    .channel_count = 1,
    .channels = zt826_channel_rows,
    .init = zt826_init,
    .fini = zt826_fini,
    .open = zt826_open,
    .close = zt826_close,
    .call = zt826_call,
};
