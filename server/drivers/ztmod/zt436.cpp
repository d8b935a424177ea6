#include "ztmod/zt436.h"

#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "modbus/modbus.h"
#include "ztmod/firmware.h"
#include "ztmod/ztmod_modbus.h"

namespace {

constexpr int zt436_e_bad_request = 87;
constexpr uint8_t zt436_config_tail[5] = {0x02, 0x00, 0xAF, 0x00, 0x00}; // area 2, 175 bytes

zt436_ctx_t *zt436_of(void *context) { return static_cast<zt436_ctx_t *>(context); }

void zt436_complain(const char *text) { sys_log_print(nullptr, 6, "ZT-436", "%s", text); }

void zt436_forget(zt436_ctx_t *c) {
    const int rc = sys_mutex_lock(&c->mutex);
    c->identified = false;
    c->readings_valid = false;
    if (rc == 0) sys_mutex_unlock(&c->mutex);
}

template <class K, class... A> int zt436_exchange(zt436_ctx_t *c, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, c->modbus, records...);
    if (rc != 0) zt436_forget(c);
    return rc;
}

// A user function: in protocols 2 and 3 the data is preceded by the command byte and the
// protocol. answer has room for MODBUS_DATA_MAX bytes; *got receives the answer's length.
int zt436_user_function(zt436_ctx_t *c, uint8_t function, uint8_t command, const uint8_t *data,
                        uint32_t size, uint8_t *answer, uint32_t shape, uint32_t *got) {
    uint8_t request[2 + 200];
    uint32_t n = 0;
    if (c->protocol != 1) {
        request[n++] = command;
        request[n++] = c->protocol;
    }
    if (size > sizeof request - n) return zt436_e_bad_request;
    if (size != 0) std::memcpy(request + n, data, size);
    n += size;
    uint32_t length = shape;
    modbus_raw_t raw{function, request, n, answer, &length, MODBUS_EXPECT_ANY, 0, 0};
    const int rc = zt436_exchange<modbus_transact_request>(c, &raw);
    if (rc == 0) *got = length;
    return rc;
}

int zt436_init(void *context) {
    zt436_ctx_t *c = zt436_of(context);
    return ztmod_modbus_init(c, &c->modbus);
}

int zt436_fini(void *context) {
    zt436_ctx_t *c = zt436_of(context);
    ztmod_modbus_fini(c, &c->modbus);
    return 0;
}

int zt436_open(void *context, const dev_driver_open_t *open) {
    zt436_ctx_t *c = zt436_of(context);
    if (open == nullptr) return zt436_e_bad_request;
    ztmod_open_form_t form;
    form.inet_hook = ztmod_udp_open_hook;
    const int rc = ztmod_modbus_open(c->modbus, open, c->path, sizeof c->path, &c->channel, form);
    zt436_forget(c);
    return rc;
}

int zt436_close(void *) { return 0; }

int zt436_identify(zt436_ctx_t *c, zt436_ident_t *out) {
    modbus_device_id_t id{};
    int rc = zt436_exchange<modbus_read_device_id_request>(c, &id);
    if (rc != 0) return rc;
    if (strcmp(id.vendor, "TOVRAN") != 0 || strcmp(id.product, "ZT-436") != 0)
        return ZT436_E_OTHER_MODEL;
    uint8_t object = 0x80;
    modbus_device_id_object_t value{};
    rc = zt436_exchange<modbus_read_device_id_object_request>(c, &object, &value);
    if (rc != 0) return rc;
    zt436_ident_t ident;
    if (zt436_decode_ident(value.value, value.length, &ident) != 0) {
        zt436_complain("invalid id specific answer length");
        return ZT436_E_INVALID;
    }
    c->protocol = ident.protocol;
    c->firmware = uint32_t(ident.firmware[0]) << 24 | uint32_t(ident.firmware[1]) << 16 |
                  uint32_t(ident.firmware[2]) << 8 | ident.firmware[3];
    c->identified = true;
    if (out != nullptr) *out = ident;
    return 0;
}

// Requests other than the identification identify the module first when they must; a module
// that names no command set the driver knows cannot be asked anything else.
int zt436_ready(zt436_ctx_t *c) {
    if (!c->identified.load()) {
        const int rc = zt436_identify(c, nullptr);
        if (rc != 0) return rc;
    }
    return c->protocol >= 1 && c->protocol <= 3 ? 0 : ZT436_E_NO_PROTOCOL;
}

int zt436_read_status(zt436_ctx_t *c, zt436_status_t *out) {
    int rc = zt436_ready(c);
    if (rc != 0) return rc;
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = zt436_user_function(c, 101, 1, nullptr, 0, a, MODBUS_ANS_UNTIL_SILENCE, &n);
    if (rc != 0) return rc;
    if (c->protocol != 1 && (n < 2 || (a[0] != 0 && a[0] + 1u != n) || a[1] != c->protocol)) {
        zt436_complain("invalid get status answer");
        return ZT436_E_INVALID;
    }
    zt436_status_t status;
    rc = zt436_decode_status(a, n, c->protocol, &status);
    if (rc != 0) {
        zt436_complain("invalid get status answer");
        return rc;
    }
    if (out != nullptr) *out = status;
    rc = sys_mutex_lock(&c->mutex);
    if (rc != 0) return rc;
    std::memcpy(c->inputs, status.inputs, sizeof c->inputs);
    c->readings_valid = true;
    return sys_mutex_unlock(&c->mutex);
}

// Reads the configuration area presenting the access text: 0 with the 175 bytes, 5 when the
// module refuses the text, 13 for an answer of another length.
int zt436_read_area(zt436_ctx_t *c, const char *access, bool for_write, uint8_t *area) {
    uint8_t req[21];
    char text[17];
    std::memcpy(text, access, 16);
    text[16] = '\0';
    zt436_text16(text, req);
    std::memcpy(req + 16, zt436_config_tail, 5);
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    int rc = zt436_user_function(c, 102, 22, req, sizeof req, a, MODBUS_ANS_UNTIL_SILENCE, &n);
    if (rc != 0) return rc;
    const size_t status_at = c->protocol == 1 ? 0 : 2;
    const size_t want = 1 + status_at + ZT436_CONFIG_BYTES;
    if (n > status_at && a[status_at] != 0) return ZT436_E_ACCESS;
    if (n != want) {
        zt436_complain(c->protocol == 1 ? (for_write ? "invalid get config3 answer"
                                                     : "invalid get config1 answer")
                                        : (for_write ? "invalid get config4 answer"
                                                     : "invalid get config2 answer"));
        return ZT436_E_INVALID;
    }
    std::memcpy(area, a + status_at + 1, ZT436_CONFIG_BYTES);
    return 0;
}

int zt436_read_config(zt436_ctx_t *c, const char (&access)[16], zt436_config_t &out) {
    int rc = zt436_ready(c);
    if (rc != 0) return rc;
    uint8_t area[ZT436_CONFIG_BYTES];
    rc = zt436_read_area(c, access, false, area);
    if (rc != 0) return rc;
    zt436_config_from_area(area, &out);
    return 0;
}

// Read, modify, write: the bytes the record does not carry go back as the module gave them.
int zt436_write_config(zt436_ctx_t *c, const zt436_config_t &config, uint8_t *accepted) {
    const zt436_config_t *cfg = &config;
    int rc = zt436_ready(c);
    if (rc != 0) return rc;
    uint8_t req[21 + ZT436_CONFIG_BYTES];
    rc = zt436_read_area(c, cfg->text1, true, req + 21);
    if (rc == ZT436_E_ACCESS) {
        if (accepted != nullptr) *accepted = 0;
        return 0;
    }
    if (rc != 0) return rc;
    char text[17];
    std::memcpy(text, cfg->text1, 16);
    text[16] = '\0';
    zt436_text16(text, req);
    std::memcpy(req + 16, zt436_config_tail, 5);
    zt436_config_to_area(cfg, req + 21);
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = zt436_user_function(c, 103, 197, req, sizeof req, a, MODBUS_ANS_UNTIL_SILENCE, &n);
    if (rc != 0) return rc;
    const uint32_t want = c->protocol == 1 ? 1 : 3;
    if (n != want) {
        zt436_complain(c->protocol == 1 ? "invalid set config1 answer" : "invalid set config2 answer");
        return ZT436_E_INVALID;
    }
    if (accepted != nullptr) *accepted = a[want - 1] == 0 ? 1 : 0;
    return 0;
}

int zt436_set_clock(zt436_ctx_t *c, const uint32_t (&values)[2]) {
    int rc = zt436_ready(c);
    if (rc != 0) return rc;
    uint8_t req[8];
    for (int i = 0; i < 4; ++i) req[i] = uint8_t(values[0] >> (24 - 8 * i));
    if (c->protocol == 1) {
        req[4] = 0x80, req[5] = req[6] = req[7] = 0;
    } else {
        for (int i = 0; i < 4; ++i) req[4 + i] = uint8_t(values[1] >> (24 - 8 * i));
    }
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    const uint32_t shape = c->protocol == 1 ? 0 : MODBUS_ANS_COUNT8;
    rc = zt436_user_function(c, 106, 9, req, sizeof req, a, shape, &n);
    if (rc != 0) return rc;
    if (c->protocol == 1 ? n != 0 : n != 21) {
        zt436_complain(c->protocol == 1 ? "invalid set time1 answer length"
                                        : "invalid set time2 answer length");
        return ZT436_E_INVALID;
    }
    return 0;
}

// The vendor write of the ZT436's upload (function 100): name (16 bytes, the empty text),
// address and length high byte first, the data; no answer data.
int zt436_vendor_write(void *user, uint32_t address, const uint8_t *data, uint32_t length) {
    auto *c = static_cast<zt436_ctx_t *>(user);
    uint8_t req[16 + 4 + 2 + FW_CHUNK] = {};
    req[16] = uint8_t(address >> 24), req[17] = uint8_t(address >> 16);
    req[18] = uint8_t(address >> 8), req[19] = uint8_t(address);
    req[20] = uint8_t(length >> 8), req[21] = uint8_t(length);
    if (length != 0) std::memcpy(req + 22, data, length);
    uint32_t n = 0;
    modbus_raw_t raw{100, req, 22 + length, nullptr, &n, MODBUS_EXPECT_ANY, 0, 0};
    uint8_t a[MODBUS_DATA_MAX];
    raw.answer = a;
    return zt436_exchange<modbus_transact_request>(c, &raw);
}

int zt436_firmware(zt436_ctx_t *c, const ztmod_firmware_t &firmware,
                   dev_driver_request_t *request) {
    const ztmod_firmware_t *fw = &firmware;
    uint8_t bytes[16];
    const int rc = ztmod_key_read(fw->keys, FW_KEY_XTEA, bytes, sizeof bytes);
    if (rc != 0) return rc;
    uint32_t key[4];
    fw_key_words(bytes, key);
    static const uint8_t tag[4] = {4, 3, 6, 1};
    uint32_t length = 0;
    if (fw_check(fw->image, fw->size, tag, key, &length) != 0) return ZTMOD_E_IMAGE;
    return fw_send(fw->image, length, zt436_vendor_write, c, request);
}

using zt436_rows = dev_requests<zt436_ctx_t>;
constexpr dev_request_row_t zt436_request_rows[] = {
    zt436_rows::row<zt436_identify_request, zt436_identify>(),
    zt436_rows::row<zt436_firmware_request, zt436_firmware>(),
    zt436_rows::row<zt436_status_request, zt436_read_status>(),
    zt436_rows::row<zt436_read_config_request, zt436_read_config>(),
    zt436_rows::row<zt436_write_config_request, zt436_write_config>(),
    zt436_rows::row<zt436_clock_request, zt436_set_clock>(),
};
constexpr dev_request_table_t zt436_requests = dev_request_table("zt436", zt436_request_rows);

int zt436_call(void *context, dev_driver_request_t *request) {
    return ztmod_request_call(&zt436_requests, zt436_of(context), request);
}

// ---- sub-channel -----------------------------------------------------------------------------

bool zt436_reading(ztmod_module_t *m, int32_t index, k480_data_t *out) {
    const zt432_input_t &in = static_cast<zt436_ctx_t *>(m)->inputs[index];
    if (in.kind != ZT432_KIND_K480 || in.k480.kind == K480_KIND_NONE) return false;
    *out = in.k480;
    return true;
}


const dev_subdriver_t zt436_channels[] = {
    {.prefix = "K480-",
     VQX_CONTEXT(ztmod_gateway_sub_t),
     .attach = ztmod_gateway_row_attach<ZT436_INPUTS>,
     .read = ztmod_gateway_row_read<zt436_ctx_t, zt436_reading>},
};

} // namespace

extern const dev_driver_t dev_zt436_driver = {
    VQX_CONTEXT(zt436_ctx_t),
    .channel_count = 1,
    .channels = zt436_channels,
    .init = zt436_init,
    .fini = zt436_fini,
    .open = zt436_open,
    .close = zt436_close,
    .call = zt436_call,
};
