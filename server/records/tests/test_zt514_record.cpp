// The GSM logger device's function 19 request: one block of 34 bytes, the logger number first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/zt514_record.h"

namespace {

TEST(Zt514Record, OperatorCodeRequestIsOneBlockOfThirtyFourBytes) {
    struct code_case {
        std::string wire_code; // the 32 characters as a client sends them
        const char *decoded;
    };
    const code_case cases[] = {
        {std::string("*101#") + std::string(27, '\0'), "*101#"},
        // A code filling its field has no terminator: it is cut, never read past.
        {std::string(32, '7'), "7777777777777777777777777777777"},
    };
    for (const code_case &c : cases) {
        std::string wire = std::string("\x29\x01", 2) + c.wire_code;
        pbuf_t in;
        pbuf_init(&in);
        ASSERT_EQ(pbuf_assign(&in, wire.data(), uint32_t(wire.size())), 0);
        vqxc_zt514_ussd_t r{};
        ASSERT_EQ(vqxc_zt514_ussd_serialize(&in, PBUF_MODE_DECODE, &r, 1, nullptr), 0);
        pbuf_free(&in);
        EXPECT_EQ(r.serial, 0x0129);
        EXPECT_STREQ(r.code, c.decoded);
        uint32_t size = 0;
        ASSERT_EQ(vqxc_zt514_ussd_serialize(nullptr, PBUF_MODE_SIZE, &r, 1, &size), 0);
        EXPECT_EQ(size, uint32_t(VQXC_ZT514_USSD_SIZE));
    }
    std::string shorter(20, '\0');
    pbuf_t in;
    pbuf_init(&in);
    ASSERT_EQ(pbuf_assign(&in, shorter.data(), uint32_t(shorter.size())), 0);
    vqxc_zt514_ussd_t r{};
    EXPECT_NE(vqxc_zt514_ussd_serialize(&in, PBUF_MODE_DECODE, &r, 1, nullptr), 0);
    pbuf_free(&in);
}

} // namespace

namespace {

TEST(Zt514Record, SettingsTravelFieldByFieldAndTextsStayInTheirFields) {
    vqxc_zt514_settings_t s{};
    s.image[VQXC_ZT514_S_SERIAL] = 41;
    s.image[VQXC_ZT514_S_INTERVAL] = 0x58, s.image[VQXC_ZT514_S_INTERVAL + 1] = 2;
    s.image[VQXC_ZT514_S_SWITCHES1 + 3] = 1;
    s.image[VQXC_ZT514_S_LOGGING + 59] = 0xAB;
    s.image[VQXC_ZT514_S_HIGH + 14] = 0x2C;
    std::memcpy(s.image + VQXC_ZT514_S_NAME, "Stacja", 6);
    std::memcpy(s.image + VQXC_ZT514_S_PIN, "1234", 4);
    std::memcpy(s.image + VQXC_ZT514_S_TEXTS + 100, "apnpw", 5);
    s.image[VQXC_ZT514_S_CHANGES + 7] = 1;
    uint32_t size = 0;
    ASSERT_EQ(vqxc_zt514_settings_serialize(nullptr, PBUF_MODE_SIZE, &s, 1, &size), 0);
    pbuf_t out;
    pbuf_init(&out);
    ASSERT_EQ(vqxc_zt514_settings_serialize(&out, PBUF_MODE_ENCODE, &s, 1, nullptr), 0);
    EXPECT_EQ(out.length, size);
    EXPECT_EQ(out.data[0], 41); // the logger number first
    vqxc_zt514_settings_t back;
    std::memset(&back, 0x77, sizeof back);
    pbuf_t in;
    pbuf_init(&in);
    ASSERT_EQ(pbuf_assign(&in, out.data, out.length), 0);
    ASSERT_EQ(vqxc_zt514_settings_serialize(&in, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
    EXPECT_EQ(std::memcmp(back.image, s.image, sizeof s.image), 0);
    // Blocks of another length than their fields are refused.
    std::string wire(reinterpret_cast<char *>(out.data), out.length);
    pbuf_free(&in);
    pbuf_free(&out);
    const size_t account = 2 + 2 + 16 + 12 + 60 + 32 + 2 + 1 + 4 + 7 + 1; // after the name
    ASSERT_EQ(static_cast<uint8_t>(wire[account]), 6);
    wire[account] = 7;
    pbuf_init(&in);
    ASSERT_EQ(pbuf_assign(&in, wire.data(), uint32_t(wire.size())), 0);
    EXPECT_NE(vqxc_zt514_settings_serialize(&in, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
    pbuf_free(&in);
}

} // namespace
