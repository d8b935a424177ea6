#include "ztmod/zt230.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "modbus/modbus.h"
#include "ztmod/firmware.h"
#include "ztmod/ztmod_modbus.h"

namespace {

constexpr int zt230_e_bad_request = 87;
constexpr uint32_t zt230_chunk_max = 1408; // vendor write data of the long form
constexpr size_t zt230_area = 1430;

struct zt230_ctx_t {
    char path[260] = {};
    comm_device_t *channel = nullptr;
    void *modbus = nullptr;
    bool zt230 = true;
    uint8_t request[zt230_area] = {};
    uint8_t answer[MODBUS_DATA_MAX] = {};
    module_identity_t identity{};
    bool identity_valid = false;
    bool status_valid = false;
};

zt230_ctx_t *zt230_of(void *context) { return static_cast<zt230_ctx_t *>(context); }

uint32_t be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void version(const uint8_t *p, module_version_t *v) {
    v->major = p[0], v->minor = p[1], v->patch = p[2], v->beta = p[3];
    v->year = uint16_t(p[4] << 8 | p[5]);
    v->month = p[6], v->day = p[7];
}

template <class K, class... A> int zt230_exchange(zt230_ctx_t *c, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, c->modbus, records...);
    if (rc != 0) c->identity_valid = c->status_valid = false;
    return rc;
}

// A vendor request: the data (its first bytes the count and the target, or the ZT236's
// two-byte count) and the answer's length.
int zt230_vendor(zt230_ctx_t *c, uint8_t function, uint32_t length, uint32_t *got) {
    uint32_t n = c->zt230 ? MODBUS_ANS_COUNT8 : MODBUS_ANS_COUNT16;
    modbus_raw_t raw{function, c->request, length, c->answer, &n, MODBUS_EXPECT_ANY, 0, 0};
    const int rc = zt230_exchange<modbus_transact_request>(c, &raw);
    if (rc != 0) return rc;
    if (c->zt230 ? (n < 2 || c->answer[1] != c->identity.target || c->answer[0] + 1u != n) : n < 2)
        return ZT230_E_INVALID;
    *got = n;
    return 0;
}

int zt230_init_common(void *context, bool zt230) {
    zt230_ctx_t *c = zt230_of(context);
    c->zt230 = zt230;
    return driver_object_create(&c->modbus, &modbus_driver);
}
int zt230_init(void *context) { return zt230_init_common(context, true); }
int zt236_init(void *context) { return zt230_init_common(context, false); }

int zt230_fini(void *context) {
    return driver_object_destroy(&zt230_of(context)->modbus, &modbus_driver);
}

int zt230_open(void *context, const dev_driver_open_t *open) {
    zt230_ctx_t *c = zt230_of(context);
    if (open == nullptr) return zt230_e_bad_request;
    c->identity_valid = c->status_valid = false;
    // The ZT230 is reached over UDP, the ZT236 on a serial line.
    ztmod_open_form_t form;
    if (c->zt230) form.inet_hook = ztmod_udp_open_hook;
    else form.serial_defaults = true;
    return ztmod_modbus_open(c->modbus, open, c->path, sizeof c->path, &c->channel, form);
}

int zt230_close(void *context) { return modbus_close(zt230_of(context)->modbus); }

int zt230_identity(zt230_ctx_t *c, module_identity_t *out) {
    if (!c->identity_valid) {
        modbus_device_id_t id{};
        int rc = zt230_exchange<modbus_read_device_id_request>(c, &id);
        if (rc != 0) return rc;
        if (strcmp(id.vendor, "TOVRAN") != 0 || strcmp(id.product, c->zt230 ? "ZT-230" : "ZT-236") != 0)
            return ZT230_E_OTHER_MODEL;
        uint8_t object = 128;
        modbus_device_id_object_t value{};
        rc = zt230_exchange<modbus_read_device_id_object_request>(c, &object, &value);
        if (rc != 0) return rc;
        rc = module_identity_decode(value.value, value.length, c->zt230, &c->identity);
        if (rc != 0) return rc;
        c->identity_valid = true;
    }
    if (out != nullptr) *out = c->identity;
    return 0;
}

int zt230_vendor_write(void *user, uint32_t address, const uint8_t *data, uint32_t length) {
    auto *c = static_cast<zt230_ctx_t *>(user);
    if (length > zt230_chunk_max) return zt230_e_bad_request;
    uint8_t *r = c->request;
    std::memset(r, 0, 2 + 16);
    r[0] = 0x00;
    r[1] = c->identity.target;
    uint8_t *p = r + 2 + 16; // the empty name text
    p[0] = uint8_t(address >> 24), p[1] = uint8_t(address >> 16), p[2] = uint8_t(address >> 8);
    p[3] = uint8_t(address), p[4] = uint8_t(length >> 8), p[5] = uint8_t(length);
    if (length != 0) std::memcpy(p + 6, data, length);
    uint32_t n = 0;
    const int rc = zt230_vendor(c, 100, 2 + 16 + 6 + length, &n);
    if (rc != 0) return rc;
    if (n != 3) return ZT230_E_INVALID;
    return c->answer[2] == 0 ? 0 : ZT230_E_REFUSED;
}

int zt230_firmware(zt230_ctx_t *c, const ztmod_firmware_t &firmware,
                   dev_driver_request_t *request) {
    const ztmod_firmware_t *fw = &firmware;
    uint8_t bytes[16];
    int rc = ztmod_key_read(fw->keys, FW_KEY_XTEA, bytes, sizeof bytes);
    if (rc != 0) return rc;
    uint32_t key[4];
    fw_key_words(bytes, key);
    static const uint8_t tag[4] = {2, 2, 9, 1};
    uint32_t length = 0;
    if (fw_check(fw->image, fw->size, tag, key, &length) != 0) return ZTMOD_E_IMAGE;
    rc = zt230_identity(c, nullptr);
    if (rc != 0) return rc;
    return fw_send(fw->image, length, zt230_vendor_write, c, request);
}

int zt230_status(zt230_ctx_t *c, zt230_status_t &out) {
    int rc = zt230_identity(c, nullptr);
    if (rc != 0) return rc;
    uint32_t n = 0;
    if (c->identity.target == 0) return 0; // no program: nothing to report
    c->request[0] = 1;
    c->request[1] = c->identity.target;
    rc = zt230_vendor(c, 101, 2, &n);
    if (rc != 0) return rc;
    rc = zt230_status_decode(c->answer, n, &out);
    if (rc == 0) c->status_valid = true;
    return rc;
}

int zt236_status(zt230_ctx_t *c, zt236_status_t &out) {
    int rc = zt230_identity(c, nullptr);
    if (rc != 0) return rc;
    uint32_t n = 0;
    c->request[0] = c->request[1] = 0;
    rc = zt230_vendor(c, 101, 2, &n);
    if (rc != 0) return rc;
    if (c->identity.target >= 1 && n >= 4) {
        out.a = c->answer[2];
        out.b = c->answer[3];
    }
    return 0;
}

// The ZT236's set and text command send no data: a record given is not read.
int zt236_set(zt230_ctx_t *c, const uint32_t (*)[2]) {
    int rc = zt230_identity(c, nullptr);
    if (rc != 0) return rc;
    uint32_t n = 0;
    c->request[0] = c->request[1] = 0;
    return zt230_vendor(c, 102, 2, &n);
}

int zt236_text_command(zt230_ctx_t *c, const zt230_text_command_t *, zt230_text_answer_t *) {
    int rc = zt230_identity(c, nullptr);
    if (rc != 0) return rc;
    uint32_t n = 0;
    c->request[0] = 0x00;
    c->request[1] = 0xD4;
    std::memset(c->request + 2, 0, 212);
    return zt230_vendor(c, 103, 214, &n);
}

// The ZT236 takes no firmware this way: the request does nothing.
int zt236_firmware(zt230_ctx_t *, const ztmod_firmware_t *) {
    return 0;
}

int zt230_set(zt230_ctx_t *c, const uint32_t (&values)[2]) {
    int rc = zt230_identity(c, nullptr);
    if (rc != 0) return rc;
    uint32_t n = 0;
    uint8_t *r = c->request;
    r[0] = 9;
    r[1] = c->identity.target;
    for (int i = 0; i < 4; ++i) {
        r[2 + i] = uint8_t(values[0] >> (24 - 8 * i));
        r[6 + i] = uint8_t(values[1] >> (24 - 8 * i));
    }
    rc = zt230_vendor(c, 102, 10, &n);
    if (rc != 0) return rc;
    return n == 21 ? 0 : ZT230_E_INVALID;
}

int zt230_text_command(zt230_ctx_t *c, const zt230_text_command_t &cmd,
                       zt230_text_answer_t &answer) {
    zt230_text_answer_t *out = &answer;
    int rc = zt230_identity(c, nullptr);
    if (rc != 0) return rc;
    uint32_t n = 0;
    char text[zt230_area];
    rc = zt230_text(&cmd, text, sizeof text);
    if (rc != 0) return rc;
    const size_t length = strlen(text);
    c->request[0] = uint8_t(length + 2);
    c->request[1] = c->identity.target;
    std::memcpy(c->request + 2, text, length + 1);
    rc = zt230_vendor(c, 105, uint32_t(length + 3), &n);
    if (rc != 0) return rc;
    std::memset(out, 0, sizeof *out);
    if (n > 2) {
        out->present = 1;
        const size_t copy = n - 2 < sizeof out->text - 1 ? n - 2 : sizeof out->text - 1;
        std::memcpy(out->text, c->answer + 2, copy);
        out->text[copy] = '\0';
    }
    return 0;
}

// The two models share the identity; their other requests take records of their own.
using zt230_rows = dev_requests<zt230_ctx_t>;
constexpr dev_request_row_t zt230_identity_row =
    zt230_rows::row<zt230_identity_request, zt230_identity>();
constexpr dev_request_row_t zt230_request_rows[] = {
    zt230_identity_row,
    zt230_rows::row<zt230_firmware_request, zt230_firmware>(),
    zt230_rows::row<zt230_status_request, zt230_status>(),
    zt230_rows::row<zt230_set_request, zt230_set>(),
    zt230_rows::row<zt230_text_request, zt230_text_command>(),
};
constexpr dev_request_row_t zt236_request_rows[] = {
    zt230_identity_row,
    zt230_rows::row<zt236_firmware_request, zt236_firmware>(),
    zt230_rows::row<zt236_status_request, zt236_status>(),
    zt230_rows::row<zt236_set_request, zt236_set>(),
    zt230_rows::row<zt236_text_request, zt236_text_command>(),
};
constexpr dev_request_table_t zt230_requests = dev_request_table("zt230", zt230_request_rows);
constexpr dev_request_table_t zt236_requests = dev_request_table("zt236", zt236_request_rows);

int zt230_call(void *context, dev_driver_request_t *request) {
    zt230_ctx_t *c = zt230_of(context);
    return dev_request_call(c->zt230 ? &zt230_requests : &zt236_requests, c, request);
}

} // namespace

int module_identity_decode(const uint8_t *o, size_t size, bool zt230, module_identity_t *id) {
    if (size != (zt230 ? 40u : 30u)) return ZT230_E_INVALID;
    std::memset(id, 0, sizeof *id);
    id->word0 = be32(o);
    id->serial = be32(o + 4);
    size_t at = 8;
    if (zt230) {
        std::memcpy(id->mac, o + 8, 6);
        id->word3 = be32(o + 14);
        at = 18;
    }
    id->production = be32(o + at);
    version(o + at + 4, &id->bootloader);
    version(o + at + 12, &id->firmware);
    id->program_a = o[at + 20];
    id->program_b = o[at + 21];
    if (id->program_a == 0) {
        id->state = 1, id->target = 0;
    } else if (id->program_a == 1 || id->program_b <= 1) {
        id->state = 0, id->target = 1;
    } else {
        id->state = 2, id->target = 0;
    }
    return 0;
}

int zt230_text(const zt230_text_command_t *cmd, char *out, size_t size) {
    if (cmd->output >= 8) return zt230_e_bad_request;
    if ((cmd->period < 0 && cmd->period != -1) || (cmd->count < 0 && cmd->count != -1))
        return zt230_e_bad_request;
    std::string t = "out=" + std::to_string(cmd->output + 1);
    if (cmd->period != -1) t += " period=" + std::to_string(cmd->period);
    if (cmd->count != -1) t += " count=" + std::to_string(cmd->count);
    if (cmd->raw != nullptr) {
        t += std::string(" raw=") + cmd->raw;
    } else {
        if (cmd->type == nullptr || cmd->data == nullptr) return zt230_e_bad_request;
        t += std::string(" type=") + cmd->type + " sn=" + std::to_string(cmd->serial);
        if (cmd->flags != nullptr) t += std::string(" flags=") + cmd->flags;
        t += std::string(" ") + cmd->data;
    }
    if (t.size() + 1 > size || t.size() + 3 > zt230_area) return zt230_e_bad_request;
    std::memcpy(out, t.c_str(), t.size() + 1);
    return 0;
}

int zt230_status_decode(const uint8_t *a, size_t size, zt230_status_t *s) {
    if (size < 101) return ZT230_E_INVALID;
    std::memset(s, 0, sizeof *s);
    s->target = a[1];
    s->link = a[2];
    s->byte_c = a[15];
    for (int i = 0; i < 3; ++i) std::memcpy(s->ipv4[i], a + 16 + 4 * i, 4);
    for (int i = 0; i < 3; ++i) std::memcpy(s->ipv6[i], a + 28 + 16 * i, 16);
    s->prefix = a[76];
    for (int i = 0; i < 6; ++i) s->values[i] = be32(a + 77 + 4 * i);
    return 0;
}

extern const dev_driver_t dev_zt230_driver = {
    VQX_CONTEXT(zt230_ctx_t),
    .init = zt230_init,
    .fini = zt230_fini,
    .open = zt230_open,
    .close = zt230_close,
    .call = zt230_call,
};

extern const dev_driver_t dev_zt236_driver = {
    VQX_CONTEXT(zt230_ctx_t),
    .init = zt236_init,
    .fini = zt230_fini,
    .open = zt230_open,
    .close = zt230_close,
    .call = zt230_call,
};
