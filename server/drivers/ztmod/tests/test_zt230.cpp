// The ZT230 module: identity derivation and text commands as tables, the status layout, and
// the driver against the module emulator over UDP (identity, status, set, text, firmware).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/checksum.h"
#include "common/comm/comm.h"
#include "modbus/modbus.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "ztmod_emulated.h"
#include "ztmod/firmware.h"
#include "ztmod/zt230.h"

namespace {

// In these rows the first program byte alone settles the result: 0 gives state 1 whether the
// second byte is 0 or 5, and 2 gives state 0 with target 1 whether the second is 0 or 1. Target 1
// goes together with state 0.
TEST(Zt230Identity, ProgramBytesGiveStateAndTarget) {
    const struct {
        uint8_t a, b, state, target;
    } rows[] = {{0, 0, 1, 0}, {0, 5, 1, 0}, {1, 9, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 1}, {3, 2, 2, 0}};
    for (const auto &r : rows) {
        std::vector<uint8_t> o(40, 0);
        // The serial is read from bytes 4 to 7, high byte first, so 0x12 and 0x34 at the two ends
        // give 0x12000034 and a swapped order would show.
        o[4] = 0x12, o[7] = 0x34;       // serial
        o[8] = 0xAA, o[13] = 0xFF;      // MAC
        o[30] = 2, o[34] = 0x07, o[35] = 0xE9; // firmware 2, year 2025
        o[38] = r.a, o[39] = r.b;
        module_identity_t id;
        ASSERT_EQ(0, module_identity_decode(o.data(), o.size(), true, &id));
        EXPECT_EQ(r.state, id.state) << int(r.a) << "/" << int(r.b);
        EXPECT_EQ(r.target, id.target) << int(r.a) << "/" << int(r.b);
        EXPECT_EQ(0x12000034u, id.serial);
        EXPECT_EQ(0xFF, id.mac[5]);
        EXPECT_EQ(2, id.firmware.major);
        EXPECT_EQ(2025, id.firmware.year);
        // The ZT236's 30 bytes put the same fields 10 places earlier.
        module_identity_t id236;
        // Bytes 0 to 7 are kept, 8 to 17 dropped and 18 to 39 moved up, which makes 8 + 22 = 30
        // bytes. The year moves from byte 34 to 24 and the program bytes from 38 to 28. The false
        // argument below selects this shorter layout.
        std::vector<uint8_t> o236(o.begin(), o.begin() + 8);
        o236.insert(o236.end(), o.begin() + 18, o.end());
        ASSERT_EQ(0, module_identity_decode(o236.data(), o236.size(), false, &id236));
        EXPECT_EQ(r.state, id236.state);
        EXPECT_EQ(2025, id236.firmware.year);
    }
    module_identity_t id;
    std::vector<uint8_t> short_object(39, 0);
    EXPECT_EQ(13, module_identity_decode(short_object.data(), short_object.size(), true, &id));
    // Thirty bytes are enough for the shorter layout, but the true argument asks for the 40-byte
    // one, so the length is still refused with 13.
    EXPECT_EQ(13, module_identity_decode(short_object.data(), 40 - 10, true, &id));
}

TEST(Zt230Text, CommandTexts) {
    const struct {
        // The first number is an output counted from 0 and printed from 1, so 2 becomes out=3 and
        // 8 is refused. A -1 in the next two leaves out period or count, while other negatives are
        // refused. Without the raw text both a type and data are needed; flags may be null.
        zt230_text_command_t cmd;
        const char *text; // NULL: refused with 87
    } rows[] = {
        {{2, -1, 5, "on", nullptr, 0, nullptr, nullptr}, "out=3 count=5 raw=on"},
        {{0, 60, -1, nullptr, "t1", 77, "ab", "1 2"}, "out=1 period=60 type=t1 sn=77 flags=ab 1 2"},
        {{7, -1, -1, nullptr, "t1", 5, nullptr, "x"}, "out=8 type=t1 sn=5 x"},
        {{8, -1, -1, "on", nullptr, 0, nullptr, nullptr}, nullptr},
        {{0, -2, -1, "on", nullptr, 0, nullptr, nullptr}, nullptr},
        {{0, -1, -5, "on", nullptr, 0, nullptr, nullptr}, nullptr},
        {{0, -1, -1, nullptr, "t1", 5, nullptr, nullptr}, nullptr},
        {{0, -1, -1, nullptr, nullptr, 5, nullptr, "x"}, nullptr},
    };
    for (const auto &r : rows) {
        char out[1430];
        const int rc = zt230_text(&r.cmd, out, sizeof out);
        if (r.text == nullptr) {
            EXPECT_EQ(87, rc);
        } else {
            ASSERT_EQ(0, rc);
            EXPECT_STREQ(r.text, out);
        }
    }
    const std::string long_data(1500, 'x');
    // The 1500 characters of data can't fit the 1430-byte buffer, and the result is a refusal, not
    // a shortened text.
    zt230_text_command_t big{0, -1, -1, nullptr, "t", 1, nullptr, long_data.c_str()};
    char out[1430];
    EXPECT_EQ(87, zt230_text(&big, out, sizeof out));
}

TEST(Zt230Status, LayoutAndShortAnswers) {
    std::vector<uint8_t> a(101, 0);
    // Bytes 97 to 100 hold the last of the values, high byte first, so 0x01 and 0x02 at the ends
    // give 0x01000002. This also sets the least length: with 100 bytes that value loses its last
    // byte and the answer is refused with 13.
    a[1] = 1, a[2] = 3, a[15] = 0xCC, a[16] = 10, a[76] = 64, a[97] = 0x01, a[100] = 0x02;
    zt230_status_t s;
    ASSERT_EQ(0, zt230_status_decode(a.data(), a.size(), &s));
    EXPECT_EQ(3, s.link);
    EXPECT_EQ(0xCC, s.byte_c);
    EXPECT_EQ(10, s.ipv4[0][0]);
    EXPECT_EQ(64, s.prefix);
    EXPECT_EQ(0x01000002u, s.values[5]);
    EXPECT_EQ(13, zt230_status_decode(a.data(), 100, &s));
}

class Zt230Emulated : public ZtmodEmulated {
  protected:
    Zt230Emulated() : ZtmodEmulated(&dev_zt230_driver) {}
    // The model and the program byte are put in place before the emulator starts, so the first
    // exchange already meets them. A program_a of 1 gives target 1, and 0 leaves the module
    // without a program.
    void start(uint8_t program_a) {
        module_.model = 230;
        module_.program_a = program_a;
        start_udp();
    }
};

TEST_F(Zt230Emulated, IdentityStatusSetAndText) {
    start(1);
    module_identity_t id{};
    ASSERT_EQ(0, call<zt230_identity_request>(&id));
    EXPECT_EQ(42u, id.serial);
    EXPECT_EQ(1, id.target);
    zt230_status_t st{};
    ASSERT_EQ(0, call<zt230_status_request>(&st));
    EXPECT_EQ(192, st.ipv4[0][0]);
    EXPECT_EQ(64, st.prefix);
    uint32_t values[2] = {0x01020304, 5};
    ASSERT_EQ(0, call<zt230_set_request>(&values));
    EXPECT_EQ(0x01020304u, module_.clock);
    zt230_text_command_t cmd{2, -1, 5, "on", nullptr, 0, nullptr, nullptr};
    zt230_text_answer_t answer{};
    ASSERT_EQ(0, call<zt230_text_request>(&cmd, &answer));
    EXPECT_EQ(1u, answer.present);
    EXPECT_STREQ("ok out=3 count=5 raw=on", answer.text);
    EXPECT_EQ(87, call(6));
}

// Records of other sizes, or left out where the request needs them, are refused before the
// module is asked; the ZT236's own records are of other sizes than the ZT230's.
TEST_F(Zt230Emulated, RequestsOfOtherSizesAreRefusedUnsent) {
    start(1);
    module_identity_t id{};
    zt230_status_t st{};
    zt236_status_t st236{};
    uint32_t values[2] = {1, 2};
    zt230_text_command_t cmd{2, -1, 5, "on", nullptr, 0, nullptr, nullptr};
    zt230_text_answer_t answer{};
    ztmod_firmware_t fw{};
    expect_refused({
        {"identity short", ZT230_REQ_IDENTITY, nullptr, 0, &id, sizeof id - 1},
        {"identity stray request record", ZT230_REQ_IDENTITY, &id, 4, &id, sizeof id},
        {"status missing", ZT230_REQ_STATUS, nullptr, 0, nullptr, 0},
        {"status of the ZT236", ZT230_REQ_STATUS, nullptr, 0, &st236, sizeof st236},
        {"set short", ZT230_REQ_SET, values, 4, nullptr, 0},
        {"set missing", ZT230_REQ_SET, nullptr, 0, nullptr, 0},
        {"text answer missing", ZT230_REQ_TEXT, &cmd, sizeof cmd, nullptr, 0},
        {"text command short", ZT230_REQ_TEXT, &cmd, sizeof cmd - 1, &answer, sizeof answer},
        {"firmware missing", ZT230_REQ_FIRMWARE, nullptr, 0, nullptr, 0},
        {"firmware long", ZT230_REQ_FIRMWARE, &fw, sizeof fw + 1, nullptr, 0},
    });
    // The ZT236's requests: its status record only; set, text and firmware records of other
    // sizes than the ZT230's are refused before its line is touched (none is open here).
    void *zt236 = nullptr;
    // The object is created but never opened, so a request that got past the size check would have
    // no line to use.
    ASSERT_EQ(0, driver_object_create(&zt236, &dev_zt236_driver));
    const vqx_test::request_case zt236_cases[] = {
        {"status of the ZT230", ZT230_REQ_STATUS, nullptr, 0, &st, sizeof st},
        {"status missing", ZT230_REQ_STATUS, nullptr, 0, nullptr, 0},
        {"set short", ZT230_REQ_SET, values, 4, nullptr, 0},
        {"text answer short", ZT230_REQ_TEXT, nullptr, 0, &answer, sizeof answer - 1},
        {"firmware short", ZT230_REQ_FIRMWARE, &fw, sizeof fw - 1, nullptr, 0},
        {"no such request", 6, nullptr, 0, nullptr, 0},
    };
    for (const auto &c : zt236_cases) {
        dev_driver_request_t r = c.request();
        EXPECT_EQ(87, dev_zt236_driver.call(zt236, &r)) << c.what;
    }
    // Its firmware request takes the record or none and does nothing.
    EXPECT_EQ(0, dev_request_run<zt236_firmware_request>(dev_zt236_driver, zt236, nullptr));
    EXPECT_EQ(0, dev_request_run<zt230_firmware_request>(dev_zt236_driver, zt236, &fw));
    driver_object_destroy(&zt236, &dev_zt236_driver);
}

TEST_F(Zt230Emulated, WithoutAProgramTheStatusIsLeftAlone) {
    start(0);
    zt230_status_t st{};
    // The marker 0x5A isn't zero, so the test can tell an untouched record from a cleared one even
    // though the request itself returns 0.
    st.link = 0x5A;
    ASSERT_EQ(0, call<zt230_status_request>(&st));
    EXPECT_EQ(0x5A, st.link);
    EXPECT_EQ(0, module_.count(0x65));
}

TEST_F(Zt230Emulated, FirmwareGoesInLongFormChunks) {
    start(1);
    vqx_test::temp_dir keys("vqx_keys_");
    const uint8_t key_bytes[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    const std::string path = keys.path().string() + "/" + FW_KEY_XTEA;
    // The stream is a temporary that closes at the end of this statement, so the key is written
    // out before the mode is set and the firmware request runs.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(key_bytes), 16);
    chmod(path.c_str(), 0600);
    // A 40-byte image of the ZT230, enciphered with the made-up key.
    std::vector<uint8_t> plain(40, 0x5C);
    const uint8_t tag[4] = {2, 2, 9, 1};
    // Bytes 4 to 7 hold the length of the whole image, high byte first. Length and tag have to be
    // in place before the checksum, which covers the 36 bytes from 4 on and goes into bytes 0 to
    // 3.
    plain[4] = plain[5] = plain[6] = 0, plain[7] = 40;
    std::memcpy(plain.data() + 8, tag, 4);
    const uint32_t crc = vqx::crc32_update(0, plain.data() + 4, 36);
    for (int i = 0; i < 4; ++i) plain[size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    uint32_t key[4];
    fw_key_words(key_bytes, key);
    std::vector<uint8_t> image(40);
    for (uint32_t k = 0; k < 5; ++k) {
        uint32_t v[2];
        for (int w = 0; w < 2; ++w) {
            const uint8_t *p = plain.data() + 8 * k + 4 * w;
            // Each word is read high byte first and has the block's byte offset added before it is
            // enciphered: 0 for block 0, 8 for block 1, up to 32 for block 4. Blocks of equal
            // plain bytes thus come out different.
            v[w] = (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) + 8 * k;
        }
        xtea_encrypt(v, key);
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < 4; ++i) image[8 * k + 4 * size_t(w) + size_t(i)] = uint8_t(v[w] >> (24 - 8 * i));
    }
    // The record holds pointers, so image and keys must outlive the call. Its last field names the
    // directory, not the key file in it.
    ztmod_firmware_t fw{image.data(), uint32_t(image.size()), keys.path().c_str()};
    ASSERT_EQ(0, call<zt230_firmware_request>(&fw));
    std::lock_guard<std::mutex> g(module_.m);
    ASSERT_EQ(2u, module_.pages.size());
    const std::vector<uint8_t> &first = module_.pages[0];
    // Ahead of the data come 2 bytes, then 16, then 6 with address and count: 2 + 16 + 6 + 40 =
    // 64. Since all 40 data bytes fit one chunk, the second write is the closing one and has no
    // data.
    ASSERT_EQ(2u + 16 + 6 + 40, first.size());
    EXPECT_EQ(0, first[0]);
    EXPECT_EQ(1, first[1]); // the target
    EXPECT_EQ(0x40, first[2 + 16 + 2]); // address 0x4000
    EXPECT_EQ(40, first[2 + 16 + 5]);
    EXPECT_EQ(2u + 16 + 6, module_.pages[1].size()); // the closing write
}

} // namespace
