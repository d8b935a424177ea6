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
