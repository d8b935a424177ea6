// Firmware images of the ZT622 family for tests, with made-up constants: the keys directory's
// files (key, main image signature, FD and IO check values, finish frame) and main and module
// images enciphered with that key, as the maker's tools would build them. Header only, for the
// test programs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/checksum.h"
#include "vqx_test.h"
#include "ztmod/firmware.h"
#include "zt622/zt622.h"

namespace vqx_test {

// The family's constants, written into `dir` (mode 0600), or into a scratch folder of its own.
struct zt622_firmware_keys {
    temp_dir scratch{"vqx_zt622_keys_"};
    std::filesystem::path dir;
    uint8_t key[16];
    uint8_t signature[4] = {'Z', '6', '2', '2'};
    uint8_t fd_check[16], io_check[16], finish[92];
    explicit zt622_firmware_keys(const std::filesystem::path &where = {})
        : dir(where.empty() ? scratch.path() : where) {
        for (int i = 0; i < 16; ++i) {
            key[i] = uint8_t(0x30 + i);
            fd_check[i] = uint8_t(0xA0 + i);
            io_check[i] = uint8_t(0xC0 + i);
        }
        for (int i = 0; i < 92; ++i) finish[i] = uint8_t(i);
        put(ZT622_KEY_FIRMWARE, key, 16);
        put(ZT622_KEY_SIGNATURE, signature, 4);
        put(ZT622_KEY_FD_CHECK, fd_check, 16);
        put(ZT622_KEY_IO_CHECK, io_check, 16);
        put(ZT622_KEY_FINISH, finish, 92);
    }
    void put(const char *name, const uint8_t *data, size_t n) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(data), std::streamsize(n));
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
    }
    void words(uint32_t w[4]) const { fw_key_words(key, w); }
};

// A main image of `size` bytes: CRC, length, signature, payload, enciphered block by block.
inline std::vector<uint8_t> zt622_main_image(const zt622_firmware_keys &k, uint32_t size,
                                             uint32_t length) {
    std::vector<uint8_t> p(size);
    for (uint32_t i = 12; i < size; ++i) p[i] = uint8_t(i * 13);
    vqx::put_be32(&p[4], length);
    std::memcpy(&p[8], k.signature, 4);
    const uint32_t end = (length + 7) & ~7u;
    vqx::put_be32(&p[0], vqx::crc32(std::min<uint32_t>(end, size) - 4, &p[4]));
    uint32_t key[4];
    k.words(key);
    for (uint32_t at = 0; at + 8 <= size; at += 8) {
        uint32_t v[2] = {vqx::get_be32(&p[at]) + at, vqx::get_be32(&p[at + 4]) + at};
        xtea_encrypt(v, key);
        vqx::put_be32(&p[at], v[0]);
        vqx::put_be32(&p[at + 4], v[1]);
    }
    return p;
}

// An FD or IO module image; good_check false spoils its check value.
inline std::vector<uint8_t> zt622_module_image(const zt622_firmware_keys &k, bool io,
                                               uint32_t size, uint32_t length,
                                               bool good_check = true) {
    std::vector<uint8_t> p(size);
    std::memcpy(&p[0], io ? "ZT-622-IO" : "ZT-622-FD", 9);
    std::memcpy(&p[16], io ? k.io_check : k.fd_check, 16);
    if (!good_check) p[20] ^= 1;
    vqx::put_le32(&p[36], length);
    for (uint32_t i = 40; i < size; ++i) p[i] = uint8_t(i * 7);
    const uint32_t end = (length + 7) & ~7u;
    vqx::put_le32(&p[32], vqx::crc32(std::min<uint32_t>(end, size) - 36, &p[36]));
    uint32_t key[4];
    k.words(key);
    for (uint32_t at = 16; at + 8 <= size; at += 8) {
        uint32_t v[2] = {vqx::get_le32(&p[at]) + at, vqx::get_le32(&p[at + 4]) + at + 4};
        xtea_encrypt(v, key);
        vqx::put_le32(&p[at], v[0]);
        vqx::put_le32(&p[at + 4], v[1]);
    }
    return p;
}

} // namespace vqx_test
