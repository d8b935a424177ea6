// Firmware uploads with made-up vendor constants: the enciphered scheme (checks, chunks and
// progress, a callback that stops it) as tables and against the ZT436 emulator; the ZT432/ZT434
// page scheme (the block file's checks, the pages and the closing write) against the ZT432
// emulator; the constants' files (missing, open to others, of another length).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/checksum.h"
#include "common/comm/comm.h"
#include "modbus/modbus.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "ztmod_emulated.h"
#include "ztmod/firmware.h"
#include "ztmod/zt432.h"
#include "ztmod/zt436.h"

namespace {

using bytes = std::vector<uint8_t>;

const uint8_t k_xtea_bytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                  0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
const uint8_t k_zt43x_key[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
const uint8_t k_closing[15] = {'m', 'a', 'd', 'e', '-', 'u', 'p', '-', 'c', 'l', 'o', 's', 'e', 0, 1};

void put_be32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// An enciphered image of `length` bytes with the model tag, as the maker makes them.
bytes make_image(uint32_t length, const uint8_t tag[4]) {
    bytes plain((length + 7) / 8 * 8, 0);
    for (size_t i = 32; i < plain.size(); ++i) plain[i] = uint8_t(i * 7);
    put_be32(plain.data() + 4, length);
    std::memcpy(plain.data() + 8, tag, 4);
    put_be32(plain.data(), vqx::crc32_update(0, plain.data() + 4, plain.size() - 4));
    uint32_t key[4];
    fw_key_words(k_xtea_bytes, key);
    bytes out(plain.size());
    for (uint32_t k = 0; 8 * k < plain.size(); ++k) {
        uint32_t v[2];
        for (int w = 0; w < 2; ++w) {
            const uint8_t *p = plain.data() + 8 * k + 4 * w;
            v[w] = (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) + 8 * k;
        }
        xtea_encrypt(v, key);
        put_be32(out.data() + 8 * k, v[0]);
        put_be32(out.data() + 8 * k + 4, v[1]);
    }
    return out;
}

struct recorded {
    std::vector<std::pair<uint32_t, uint32_t>> writes; // address, length
    std::vector<int> progress;
    int stop_after = -1; // the progress report at which the callback answers 1
};

int record_write(void *user, uint32_t address, const uint8_t *, uint32_t length) {
    static_cast<recorded *>(user)->writes.push_back({address, length});
    return 0;
}
int record_progress(void *user, int, int value, int, int) {
    auto *r = static_cast<recorded *>(user);
    r->progress.push_back(value);
    return int(r->progress.size()) - 1 == r->stop_after ? 1 : 0;
}

const uint8_t k_tag_436[4] = {4, 3, 6, 1};

TEST(Firmware, EncipheredImagesAreCheckedThenSentInChunks) {
    uint32_t key[4];
    fw_key_words(k_xtea_bytes, key);
    const bytes image = make_image(2500, k_tag_436);
    ASSERT_EQ(2504u, image.size());
    uint32_t length = 0;
    ASSERT_EQ(0, fw_check(image.data(), image.size(), k_tag_436, key, &length));
    EXPECT_EQ(2500u, length);
    recorded r;
    dev_driver_request_t request{2, nullptr, nullptr, record_progress, &r, nullptr};
    ASSERT_EQ(0, fw_send(image.data(), length, record_write, &r, &request));
    const std::vector<std::pair<uint32_t, uint32_t>> writes = {
        {0x4000, 1024}, {0x4400, 1024}, {0x4800, 452}, {0, 0}};
    EXPECT_EQ(writes, r.writes);
    EXPECT_EQ((std::vector<int>{0, 0, 41, 82, 100}), r.progress);

    // A callback that answers 1 after the first chunk stops the upload with 1.
    recorded stop;
    stop.stop_after = 1;
    dev_driver_request_t stopping{2, nullptr, nullptr, record_progress, &stop, nullptr};
    EXPECT_EQ(1, fw_send(image.data(), length, record_write, &stop, &stopping));
    EXPECT_EQ(1u, stop.writes.size());

    // Refused images: another model, a damaged block, a buffer short of the last block.
    const uint8_t tag_230[4] = {2, 2, 9, 1};
    bytes damaged = image;
    damaged[800] ^= 0x40;
    const struct {
        const char *what;
        bytes image;
        size_t size;
    } rows[] = {
        {"another model's tag", make_image(2500, tag_230), 2504},
        {"a wrong CRC", damaged, 2504},
        {"a short buffer", image, 2503},
        {"no header", image, 31},
    };
    for (const auto &row : rows)
        EXPECT_EQ(1006, fw_check(row.image.data(), row.size, k_tag_436, key, &length)) << row.what;
}

// A block file of the ZT432/ZT434 scheme: the image's bytes scrambled with the key.
bytes block(uint16_t address, const bytes &data) {
    bytes b = {uint8_t(address >> 8), uint8_t(address), uint8_t(data.size() >> 8), uint8_t(data.size())};
    for (size_t j = 0; j < data.size(); ++j) b.push_back(uint8_t(data[j] + k_zt43x_key[j % 16]));
    return b;
}
bytes block_file(uint16_t model, bool with_crc) {
    bytes code(256, 0x11);
    bytes tail(16, 0xFF); // 0xEFF0..0xEFFF
    tail[0] = uint8_t(model >> 8), tail[1] = uint8_t(model);
    bytes words(16, 0x00); // 0xEFE0..0xEFEF: the three words at 0xEFEA.. are 0
    bytes f = block(0x0100, code);
    bytes w = block(0xEFE0, words);
    f.insert(f.end(), w.begin(), w.end());
    if (with_crc) {
        std::vector<uint8_t> image(ZT43X_IMAGE_BYTES, 0xFF);
        std::copy(code.begin(), code.end(), image.begin() + 0x100);
        std::copy(words.begin(), words.end(), image.begin() + 0xEFE0);
        std::copy(tail.begin(), tail.end(), image.begin() + 0xEFF0);
        const uint16_t c = modbus_crc16(0xFFFF, image.data(), 0xEFFE);
        tail[14] = uint8_t(c >> 8), tail[15] = uint8_t(c);
    }
    bytes t = block(0xEFF0, tail);
    f.insert(f.end(), t.begin(), t.end());
    f.insert(f.end(), {0, 0, 0, 0});
    return f;
}

TEST(Firmware, BlockFilesAreBoundCheckedBeforeUnscrambling) {
    bytes image(ZT43X_IMAGE_BYTES);
    bytes good = block_file(432, false);
    ASSERT_EQ(0, zt43x_image(good.data(), good.size(), k_zt43x_key, 432, false, image.data()));
    EXPECT_EQ(0x11, image[0x100]);
    EXPECT_EQ(0xFF, image[0x0FF]);
    bytes with_crc = block_file(434, true);
    ASSERT_EQ(0, zt43x_image(with_crc.data(), with_crc.size(), k_zt43x_key, 434, true, image.data()));

    bytes twenty = block(0x0000, bytes(20, 1));
    twenty.insert(twenty.end(), {0, 0, 0, 0});
    bytes beyond = block(0xEFF0, bytes(32, 1));
    beyond.insert(beyond.end(), {0, 0, 0, 0});
    bytes cut = good;
    cut.resize(100);
    bytes crc_swapped = with_crc;
    // The CRC stored high byte first.
    const size_t last = crc_swapped.size() - 4 - 2;
    const uint8_t k14 = k_zt43x_key[14], k15 = k_zt43x_key[15];
    const uint8_t lo = uint8_t(crc_swapped[last] - k14), hi = uint8_t(crc_swapped[last + 1] - k15);
    crc_swapped[last] = uint8_t(hi + k14), crc_swapped[last + 1] = uint8_t(lo + k15);
    const struct {
        const char *what;
        bytes file;
        uint16_t model;
        bool crc;
    } rows[] = {
        {"a block of 20 bytes", twenty, 432, false},
        {"a block past the image", beyond, 432, false},
        {"a count past the file", cut, 432, false},
        {"another model's word", good, 434, false},
        {"the CRC high byte first", crc_swapped, 434, true},
        {"no closing block", bytes(good.begin(), good.end() - 4), 432, false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(1006, zt43x_image(row.file.data(), row.file.size(), k_zt43x_key, row.model,
                                    row.crc, image.data()))
            << row.what;
}

// The drivers against their emulators, with the constants in a keys directory of the test.
class FirmwareEmulated : public ZtmodEmulated {
  protected:
    void key(const char *name, const uint8_t *data, size_t size, mode_t mode = 0600) {
        const std::string path = keys_.path().string() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data), long(size));
        chmod(path.c_str(), mode);
    }
    void start(int model, const dev_driver_t *driver) {
        driver_ = driver;
        module_.model = model;
        start_udp();
    }
    int upload(const bytes &image, recorded *r = nullptr) {
        ztmod_firmware_t fw{image.data(), uint32_t(image.size()), keys_.path().c_str()};
        // The modules' firmware requests are one kind: code 2 with the upload record.
        static_assert(std::is_same_v<zt432_firmware_request, zt436_firmware_request>);
        dev_driver_request_t req = dev_request_make<zt436_firmware_request>(&fw);
        req.callback = r != nullptr ? record_progress : nullptr;
        req.user = r;
        return driver_->call(ctx_, &req);
    }
    size_t pages() {
        std::lock_guard<std::mutex> g(module_.m);
        return module_.pages.size();
    }

    vqx_test::temp_dir keys_{"vqx_keys_"};
};

TEST_F(FirmwareEmulated, Zt436UploadsItsEncipheredImage) {
    start(436, &dev_zt436_driver);
    const bytes image = make_image(2500, k_tag_436);
    // Without the key's file nothing is sent; one open to others counts as missing.
    EXPECT_EQ(50, upload(image));
    key(FW_KEY_XTEA, k_xtea_bytes, 16, 0644);
    EXPECT_EQ(50, upload(image));
    key(FW_KEY_XTEA, k_xtea_bytes, 15);
    EXPECT_EQ(50, upload(image));
    EXPECT_EQ(0u, pages());
    key(FW_KEY_XTEA, k_xtea_bytes, 16);
    recorded r;
    ASSERT_EQ(0, upload(image, &r));
    EXPECT_EQ((std::vector<int>{0, 0, 41, 82, 100}), r.progress);
    std::lock_guard<std::mutex> g(module_.m);
    ASSERT_EQ(4u, module_.pages.size());
    const uint32_t addresses[4] = {0x4000, 0x4400, 0x4800, 0};
    const uint32_t lengths[4] = {1024, 1024, 452, 0};
    for (int i = 0; i < 4; ++i) {
        const bytes &p = module_.pages[size_t(i)];
        ASSERT_EQ(22u + lengths[i], p.size()) << i;
        EXPECT_EQ(bytes(16, 0), bytes(p.begin(), p.begin() + 16)); // the empty name
        EXPECT_EQ(addresses[i], uint32_t(p[16]) << 24 | uint32_t(p[17]) << 16 | uint32_t(p[18]) << 8 | p[19]);
        EXPECT_EQ(lengths[i], uint32_t(p[20] << 8 | p[21]));
    }
    EXPECT_EQ(bytes(image.begin() + 2048, image.begin() + 2500), bytes(module_.pages[2].begin() + 22, module_.pages[2].end()));
}

TEST_F(FirmwareEmulated, Zt432WritesPagesAndClosesWithTheSequence) {
    start(432, &dev_zt432_driver);
    const bytes file = block_file(432, false);
    key(FW_KEY_ZT43X, k_zt43x_key, 16);
    EXPECT_EQ(50, upload(file)); // the closing sequence's file is missing
    key(FW_KEY_ZT43X_CLOSE, k_closing, 15);
    bytes twenty = block(0x0000, bytes(20, 1));
    twenty.insert(twenty.end(), {0, 0, 0, 0});
    EXPECT_EQ(1006, upload(twenty));
    EXPECT_EQ(0u, pages());
    recorded r;
    ASSERT_EQ(0, upload(file, &r));
    std::lock_guard<std::mutex> g(module_.m);
    ASSERT_EQ(ZT43X_IMAGE_BYTES / ZT43X_PAGE + 1, module_.pages.size());
    EXPECT_EQ(4u, module_.pages[0].size()); // a blank page: the header alone
    const bytes &page = module_.pages[2];   // 0x0100: the code
    ASSERT_EQ(132u, page.size());
    EXPECT_EQ((bytes{0x01, 0x00, 0x00, 0x80}), bytes(page.begin(), page.begin() + 4));
    EXPECT_EQ(0x11, page[4]);
    bytes closing = {0xF0, 0x00, 0x00, 0x00};
    closing.insert(closing.end(), k_closing, k_closing + 15);
    EXPECT_EQ(closing, module_.pages.back());
    EXPECT_EQ(0, r.progress.front());
    EXPECT_EQ(100, r.progress.back());
    EXPECT_EQ(ZT43X_IMAGE_BYTES / ZT43X_PAGE + 2, r.progress.size());
}

} // namespace
