#include "ztmod/firmware.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/checksum.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"

namespace {

constexpr uint32_t xtea_delta = 0x9E3779B9u;
constexpr int xtea_cycles = 64;

uint32_t fw_be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void fw_put_be32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Block k of the image, deciphered, its offset taken off both words.
void fw_plain_block(const uint8_t *image, uint32_t k, const uint32_t key[4], uint8_t out[8]) {
    uint32_t v[2] = {fw_be32(image + 8 * k), fw_be32(image + 8 * k + 4)};
    xtea_decrypt(v, key);
    fw_put_be32(out, v[0] - 8 * k);
    fw_put_be32(out + 4, v[1] - 8 * k);
}

} // namespace

int ztmod_key_read(const char *directory, const char *name, uint8_t *out, size_t size) {
    const std::string path = std::string(directory != nullptr ? directory : "") + "/" + name;
    bool ok = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0600 &&
            st.st_size == off_t(size)) {
            size_t got = 0;
            while (got < size) {
                const ssize_t n = read(fd, out + got, size - got);
                if (n <= 0) break;
                got += size_t(n);
            }
            ok = got == size;
        }
        close(fd);
    }
    if (ok) return 0;
    sys_log_print(nullptr, SYS_LOG_ERROR, "firmware", "vendor constant file missing or malformed: %s",
                  path.c_str());
    return ZTMOD_E_KEY;
}

void xtea_decrypt(uint32_t v[2], const uint32_t key[4]) {
    uint32_t v0 = v[0], v1 = v[1], sum = xtea_delta * xtea_cycles;
    for (int i = 0; i < xtea_cycles; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= xtea_delta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
    v[0] = v0, v[1] = v1;
}

void xtea_encrypt(uint32_t v[2], const uint32_t key[4]) {
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < xtea_cycles; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += xtea_delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    v[0] = v0, v[1] = v1;
}

void fw_key_words(const uint8_t bytes[16], uint32_t key[4]) {
    for (int i = 0; i < 4; ++i) key[i] = fw_be32(bytes + 4 * i);
}

int fw_check(const uint8_t *image, size_t size, const uint8_t tag[4], const uint32_t key[4],
             uint32_t *length) {
    if (image == nullptr || size < 32) return ZTMOD_E_IMAGE;
    uint8_t header[32];
    for (uint32_t k = 0; k < 4; ++k) fw_plain_block(image, k, key, header + 8 * k);
    if (std::memcmp(header + 8, tag, 4) != 0) return ZTMOD_E_IMAGE;
    const uint32_t stored = fw_be32(header);
    const uint32_t l = fw_be32(header + 4);
    // The CRC covers whole blocks: the buffer must hold L rounded up to them.
    const uint64_t whole = (uint64_t(l) + 7) / 8 * 8;
    if (whole > size) return ZTMOD_E_IMAGE;
    uint32_t crc = 0;
    for (uint32_t k = 0; uint64_t(8) * k < l; ++k) {
        uint8_t block[8];
        fw_plain_block(image, k, key, block);
        crc = k == 0 ? vqx::crc32_update(crc, block + 4, 4) : vqx::crc32_update(crc, block, 8);
    }
    if (crc != stored) return ZTMOD_E_IMAGE;
    *length = l;
    return 0;
}

int fw_send(const uint8_t *image, uint32_t length, fw_write_t write, void *user,
            const dev_driver_request_t *request) {
    int rc = dev_driver_progress(request, 0);
    if (rc != 0) return rc;
    for (uint32_t p = 0; p < length; p += FW_CHUNK) {
        const uint32_t n = length - p < FW_CHUNK ? length - p : FW_CHUNK;
        rc = write(user, FW_BASE_ADDRESS + p, image + p, n);
        if (rc != 0) return rc;
        rc = dev_driver_progress(request, int((uint64_t(p) * 100 + length / 2) / length));
        if (rc != 0) return rc;
    }
    rc = dev_driver_progress(request, 100);
    if (rc != 0) return rc;
    return write(user, 0, nullptr, 0);
}

int zt43x_image(const uint8_t *file, size_t size, const uint8_t key[16], uint16_t model, bool crc,
                uint8_t *image) {
    if (file == nullptr) return ZTMOD_E_IMAGE;
    std::memset(image, 0xFF, ZT43X_IMAGE_BYTES);
    size_t at = 0;
    for (;;) {
        if (size - at < 4) return ZTMOD_E_IMAGE; // the file ends without its closing block
        const uint32_t address = uint32_t(file[at] << 8 | file[at + 1]);
        const uint32_t count = uint32_t(file[at + 2] << 8 | file[at + 3]);
        at += 4;
        if (address == 0 && count == 0) break;
        if (count % 16 != 0 || address + count > ZT43X_IMAGE_BYTES || size - at < count)
            return ZTMOD_E_IMAGE;
        for (uint32_t j = 0; j < count; ++j)
            image[address + j] = uint8_t(file[at + j] - key[j % 16]);
        at += count;
    }
    auto word = [image](uint32_t a) { return uint16_t(image[a] << 8 | image[a + 1]); };
    if (word(0xEFF0) != model || word(0xEFEA) == 0xFFFF || word(0xEFEC) == 0xFFFF ||
        word(0xEFEE) == 0xFFFF)
        return ZTMOD_E_IMAGE;
    if (crc) {
        const uint16_t c = modbus_crc16(0xFFFF, image, 0xEFFE);
        // Sent low byte first, as Modbus sends its CRC; modbus_crc16 has that byte on top.
        if (image[0xEFFE] != uint8_t(c >> 8) || image[0xEFFF] != uint8_t(c)) return ZTMOD_E_IMAGE;
    }
    return 0;
}

int zt43x_upload(const ztmod_firmware_t *fw, uint16_t model, bool crc, zt43x_page_t page,
                 void *user, const dev_driver_request_t *request) {
    if (fw == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    uint8_t key[16], closing[15];
    int rc = ztmod_key_read(fw->keys, FW_KEY_ZT43X, key, sizeof key);
    if (rc == 0) rc = ztmod_key_read(fw->keys, FW_KEY_ZT43X_CLOSE, closing, sizeof closing);
    if (rc != 0) return rc;
    std::vector<uint8_t> image;
    try {
        image.resize(ZT43X_IMAGE_BYTES);
    } catch (...) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    rc = zt43x_image(fw->image, fw->size, key, model, crc, image.data());
    if (rc != 0) return rc;
    return zt43x_send(image.data(), closing, page, user, request);
}

int zt43x_send(const uint8_t *image, const uint8_t closing[15], zt43x_page_t page, void *user,
               const dev_driver_request_t *request) {
    int rc = dev_driver_progress(request, 0);
    if (rc != 0) return rc;
    for (uint32_t a = 0; a < ZT43X_IMAGE_BYTES; a += ZT43X_PAGE) {
        bool empty = true;
        for (uint32_t j = 0; j < ZT43X_PAGE && empty; ++j) empty = image[a + j] == 0xFF;
        rc = page(user, uint16_t(a), empty ? nullptr : image + a, empty ? 0 : ZT43X_PAGE);
        if (rc != 0) return rc;
        rc = dev_driver_progress(request, int((uint64_t(a) * 100 + ZT43X_IMAGE_BYTES / 2) /
                                              ZT43X_IMAGE_BYTES));
        if (rc != 0) return rc;
    }
    rc = dev_driver_progress(request, 100);
    if (rc != 0) return rc;
    return page(user, 0xF000, closing, 15);
}
