// The ZT622's firmware upload: the main controller image and the FD and IO module images,
// checked against the controller family's constants before anything is sent, then sent with
// function 65 to the controller or, broadcast, to every controller of the line.
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "common/checksum.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "zt622/zt622.h"
#include "zt622/zt622_firmware.h"

namespace {

constexpr uint8_t k_fn_firmware = 65;
constexpr uint32_t k_main_start = 0x4000;
constexpr uint32_t k_broadcast_pause_ms = 200;
constexpr uint32_t k_status_pause_ms = 100;
constexpr uint32_t k_status_limit_ms = 120000;

struct module_row {
    const char *name;
    const char *check_file;
    uint32_t max_length;
    uint8_t write, finish, status;
    bool io;
};
const module_row k_modules[] = {
    {"ZT-622-FD", ZT622_KEY_FD_CHECK, 229376, 7, 8, 9, false},
    {"ZT-622-IO", ZT622_KEY_IO_CHECK, 61440, 4, 5, 6, true},
};

uint32_t round_up8(uint32_t n) {
    return (n + 7u) & ~7u;
}

int map_exception(uint32_t code) {
    switch (code) {
    case 2:
        return SYS_ERROR_INVALID_DATA;
    case 3:
        return SYS_ERROR_FILE_INVALID;
    case 4:
        return SYS_E_INVALID_DEVICE;
    default:
        return SYS_E_DEVICE_EXCEPTION;
    }
}

// The link an upload goes over: the Modbus context, the frames' one-byte length prefix (a
// two-byte one otherwise) and the chunk size; the ZT622's context for its module uploads.
struct upload {
    void *modbus;
    bool short_prefix;
    bool large_pdu;
    dev_driver_request_t *request;
    bool broadcast;
    zt622_ctx_t *ctx = nullptr;
    bool progress_ends = false; // a progress callback's non-zero answer ends the upload
};

// One frame of function 65: the length prefix, the sub-function and its data. An exception is
// mapped; with `exception` the bare code is handed back instead (the status polling).
int frame(const upload &u, uint8_t sub, const uint8_t *data, uint32_t length, uint8_t *answer,
          uint32_t *answer_length, uint32_t *exception = nullptr) {
    std::vector<uint8_t> f;
    const uint32_t n = length + 1;
    if (u.short_prefix) {
        f.push_back(uint8_t(n));
    } else {
        f.push_back(uint8_t(n >> 8));
        f.push_back(uint8_t(n));
    }
    f.push_back(sub);
    f.insert(f.end(), data, data + length);
    uint32_t got = MODBUS_ANS_UNTIL_SILENCE;
    modbus_raw_t raw{};
    raw.function = k_fn_firmware;
    raw.data = f.data();
    raw.length = uint32_t(f.size());
    if (u.broadcast && answer == nullptr) {
        raw.expected = MODBUS_EXPECT_NONE;
        raw.answer_length = &got;
        const int rc = dev_request_run<modbus_broadcast_request>(modbus_driver, u.modbus, &raw);
        sys_sleep(k_broadcast_pause_ms);
        return rc;
    }
    uint8_t scratch[MODBUS_DATA_MAX];
    raw.answer = answer != nullptr ? answer : scratch;
    raw.answer_length = &got;
    raw.expected = MODBUS_EXPECT_ANY;
    int rc = dev_request_run<modbus_transact_request>(modbus_driver, u.modbus, &raw);
    if (rc == SYS_E_DEVICE_EXCEPTION) {
        uint32_t code = 0;
        dev_request_run<modbus_get_exception_request>(modbus_driver, u.modbus, &code);
        if (exception != nullptr) {
            *exception = code;
            return 0;
        }
        return map_exception(code);
    }
    if (rc == 0 && answer_length != nullptr) *answer_length = got;
    return rc;
}

// Prepare, then the image as stored in chunks from `start`; progress 0..share.
int transfer(const upload &u, const uint8_t *image, uint32_t length, uint32_t start, uint8_t sub,
             int share) {
    dev_driver_progress(u.request, 0);
    int rc = frame(u, 0, nullptr, 0, nullptr, nullptr);
    if (rc != 0) return rc;
    const uint32_t chunk = u.large_pdu ? 1024 : 128;
    std::vector<uint8_t> data;
    for (uint32_t at = 0; at < length; at += chunk) {
        const uint32_t n = length - at < chunk ? length - at : chunk;
        data.assign(16, 0xFF);
        const uint32_t address = start + at;
        const uint8_t head[6] = {uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8),
                                 uint8_t(address), uint8_t(n >> 8), uint8_t(n)};
        data.insert(data.end(), head, head + 6);
        data.insert(data.end(), image + at, image + at + n);
        rc = frame(u, sub, data.data(), uint32_t(data.size()), nullptr, nullptr);
        if (rc != 0) return rc;
        rc = dev_driver_progress(u.request, int(uint64_t(share) * at / length));
        if (rc != 0 && u.progress_ends) return rc;
    }
    rc = dev_driver_progress(u.request, share);
    return u.progress_ends ? rc : 0;
}

int read_key(const char *keys, uint32_t key[4]) {
    uint8_t bytes[16];
    const int rc = ztmod_key_read(keys, ZT622_KEY_FIRMWARE, bytes, sizeof bytes);
    if (rc == 0) fw_key_words(bytes, key);
    return rc;
}

int upload_main(const upload &u, const ztmod_firmware_t &fw, const char *signature_file) {
    uint32_t key[4];
    uint8_t signature[4], finish[92];
    int rc = read_key(fw.keys, key);
    if (rc == 0) rc = ztmod_key_read(fw.keys, signature_file, signature, sizeof signature);
    if (rc == 0) rc = ztmod_key_read(fw.keys, ZT622_KEY_FINISH, finish, sizeof finish);
    if (rc != 0) return rc;
    uint32_t length = 0;
    rc = zt622_main_image_check(fw.image, fw.size, key, signature, &length);
    if (rc != 0) return rc;
    rc = transfer(u, fw.image, fw.size, k_main_start, 2, 100);
    if (rc != 0) return rc;
    return frame(u, 3, finish, sizeof finish, nullptr, nullptr);
}

int upload_module(const upload &u, const ztmod_firmware_t &fw, const module_row &row) {
    sys_mutex_lock(&u.ctx->lock);
    const bool present = row.io ? u.ctx->identity.io_present : u.ctx->identity.fd_present;
    sys_mutex_unlock(&u.ctx->lock);
    if (!present) return SYS_E_INVALID_DEVICE;
    uint32_t key[4];
    uint8_t check[16];
    int rc = read_key(fw.keys, key);
    if (rc == 0) rc = ztmod_key_read(fw.keys, row.check_file, check, sizeof check);
    if (rc != 0) return rc;
    uint32_t length = 0;
    rc = zt622_module_image_check(fw.image, fw.size, key, check, row.max_length, &length);
    if (rc != 0) return rc;
    rc = transfer(u, fw.image, fw.size, 0, row.write, 50);
    if (rc != 0) return rc;
    uint8_t len[4];
    vqx::put_be32(len, length);
    if (u.ctx->level < 25)
        rc = frame(u, row.finish, len + 2, 2, nullptr, nullptr);
    else
        rc = frame(u, row.finish, len, 4, nullptr, nullptr);
    if (rc != 0) return rc;
    // The module programs itself: its state asked of the addressed controller.
    upload addressed = u;
    addressed.broadcast = false;
    for (uint32_t waited = 0; waited <= k_status_limit_ms; waited += k_status_pause_ms) {
        sys_sleep(k_status_pause_ms);
        uint8_t a[MODBUS_DATA_MAX];
        uint32_t n = 0, exception = 0;
        rc = frame(addressed, row.status, nullptr, 0, a, &n, &exception);
        if (rc != 0) return rc;
        if (exception == 4) {
            dev_driver_progress(u.request, 100);
            continue;
        }
        if (exception != 0) return map_exception(exception);
        if (n < 2) return SYS_ERROR_INVALID_DATA;
        switch (a[0]) {
        case 0:
            if (a[1] <= 100) dev_driver_progress(u.request, 50 + a[1] / 2);
            break;
        case 1:
            return SYS_ERROR_INVALID_DATA;
        case 3:
            return SYS_ERROR_TIMEOUT;
        case 255:
            dev_driver_progress(u.request, 100);
            return 0;
        default:
            return SYS_ERROR_IO_DEVICE; // the controller's state is none of its known ones
        }
    }
    return SYS_ERROR_TIMEOUT;
}

int firmware(zt622_ctx_t *ctx, const ztmod_firmware_t &fw, dev_driver_request_t *request,
             bool broadcast) {
    if (fw.image == nullptr || fw.size < 64 || fw.keys == nullptr) return SYS_ERROR_FILE_INVALID;
    zt622_identity_t id{};
    int rc = zt622_identify_for_firmware(ctx, id);
    if (rc != 0) return rc;
    const upload u{ctx->modbus, ctx->level <= 16, ctx->large_pdu, request, broadcast, ctx};
    for (const module_row &row : k_modules) {
        char name[17] = {};
        std::memcpy(name, fw.image, 16);
        if (std::strcmp(name, row.name) == 0) return upload_module(u, fw, row);
    }
    return upload_main(u, fw, ZT622_KEY_SIGNATURE);
}

} // namespace

int zt622_main_image_check(const uint8_t *image, uint32_t size, const uint32_t key[4],
                           const uint8_t signature[4], uint32_t *length) {
    if (image == nullptr || size < 32) return SYS_ERROR_FILE_INVALID;
    std::vector<uint8_t> plain(image, image + (size & ~7u));
    for (uint32_t p = 0; p + 8 <= plain.size(); p += 8) {
        uint32_t v[2] = {vqx::get_be32(&plain[p]), vqx::get_be32(&plain[p + 4])};
        xtea_decrypt(v, key);
        vqx::put_be32(&plain[p], v[0] - p);
        vqx::put_be32(&plain[p + 4], v[1] - p);
    }
    if (std::memcmp(&plain[8], signature, 4) != 0) return SYS_ERROR_FILE_INVALID;
    const uint32_t l = vqx::get_be32(&plain[4]);
    // The image carries its length: one shorter than the blocks the CRC covers is refused.
    if (l < 12 || round_up8(l) > plain.size()) return SYS_ERROR_FILE_INVALID;
    if (vqx::crc32(round_up8(l) - 4, &plain[4]) != vqx::get_be32(&plain[0])) return SYS_ERROR_FILE_INVALID;
    *length = l;
    return 0;
}

int zt622_module_image_check(const uint8_t *image, uint32_t size, const uint32_t key[4],
                             const uint8_t check[16], uint32_t max_length, uint32_t *length) {
    if (image == nullptr || size < 64) return SYS_ERROR_FILE_INVALID;
    std::vector<uint8_t> plain(image, image + (size & ~7u));
    for (uint32_t p = 16; p + 8 <= plain.size(); p += 8) {
        uint32_t v[2] = {vqx::get_le32(&plain[p]), vqx::get_le32(&plain[p + 4])};
        xtea_decrypt(v, key);
        vqx::put_le32(&plain[p], v[0] - p);
        vqx::put_le32(&plain[p + 4], v[1] - (p + 4));
    }
    if (std::memcmp(&plain[16], check, 16) != 0) return SYS_ERROR_FILE_INVALID;
    const uint32_t l = vqx::get_le32(&plain[36]);
    if (l < 40 || l > max_length || round_up8(l) > plain.size()) return SYS_ERROR_FILE_INVALID;
    if (vqx::crc32(round_up8(l) - 36, &plain[36]) != vqx::get_le32(&plain[32])) return SYS_ERROR_FILE_INVALID;
    *length = l;
    return 0;
}

int zt62x_main_image_upload(void *modbus, bool short_prefix, const ztmod_firmware_t &fw,
                            const char *signature_file, dev_driver_request_t *request,
                            bool broadcast) {
    if (fw.image == nullptr || fw.keys == nullptr) return SYS_ERROR_FILE_INVALID;
    upload u{modbus, short_prefix, false, request, broadcast};
    u.progress_ends = true;
    return upload_main(u, fw, signature_file);
}

int zt622_firmware_upload(zt622_ctx_t *ctx, const ztmod_firmware_t &fw,
                          dev_driver_request_t *request) {
    return firmware(ctx, fw, request, request != nullptr && request->code == ZT622_REQ_FIRMWARE_ALL);
}
