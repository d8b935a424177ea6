/*
 * Checks the packet header functions against bytes written out by hand: a built header is compared
 * byte for byte, decoded, then encoded again to the same bytes. Broken headers come from patching
 * one byte of a valid one. The header tests build into local buffers and share no state.
 */
#include "common/vqxs_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/checksum.h"

namespace {

TEST(VqxsPacketTest, HeaderIsBigEndianWithBothCrcs) {
    const std::string data = "abc";
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, 0x1234, 26, 0x01020304, 0x0A0B0C0D, data.data(), 3);
    // Multi-byte fields are stored high byte first: request id at 2, command at 4 (26 lands in
    // byte 7), parameter at 8, system error at 12, data size at 16. The header CRC follows at 20
    // and the data CRC at 24.
    const uint8_t head[20] = {0x80, 28,   0x12, 0x34, 0, 0,    0,    26, 1, 2,
                              3,    4,    0x0A, 0x0B, 0x0C, 0x0D, 0,    0,  0, 3};
    EXPECT_EQ(memcmp(raw, head, sizeof head), 0);
    // CRC-32 of "abc" (IEEE 802.3) is 0x352441C2.
    const uint8_t data_crc[4] = {0x35, 0x24, 0x41, 0xC2};
    EXPECT_EQ(memcmp(raw + 24, data_crc, 4), 0);
    // The header CRC covers the first 20 bytes, so neither CRC field is part of its own input.
    uint32_t hcrc = vqx::crc32(20, raw);
    const uint8_t header_crc[4] = {uint8_t(hcrc >> 24), uint8_t(hcrc >> 16), uint8_t(hcrc >> 8),
                                   uint8_t(hcrc)};
    EXPECT_EQ(memcmp(raw + 20, header_crc, 4), 0);

    vqxs_packet_header_t h;
    ASSERT_EQ(vqxs_packet_check_header(raw, &h), VQXS_PACKET_OK);
    EXPECT_EQ(h.request_id, 0x1234);
    EXPECT_EQ(h.command, 26u);
    EXPECT_EQ(h.parameter, 0x01020304u);
    EXPECT_EQ(h.system_error, 0x0A0B0C0Du);
    EXPECT_EQ(h.data_size, 3u);
    EXPECT_EQ(vqxs_packet_check_data(&h, data.data()), VQXS_PACKET_OK);
    // Same length, one letter changed: the CRC alone can tell.
    EXPECT_EQ(vqxs_packet_check_data(&h, "abd"), VQXS_PACKET_BAD_DATA_CRC);

    uint8_t again[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_encode(&h, again);
    EXPECT_EQ(memcmp(raw, again, sizeof raw), 0);
}

TEST(VqxsPacketTest, EmptyDataHasCrcZero) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, 1, 1, 0, 0, nullptr, 0);
    vqxs_packet_header_t h;
    ASSERT_EQ(vqxs_packet_check_header(raw, &h), VQXS_PACKET_OK);
    EXPECT_EQ(h.data_crc, 0u);
}

// Each row breaks one field of a valid header; the header CRC is fixed again where the row
// asks, so that the check under test is the one that fails.
TEST(VqxsPacketTest, ChecksRefuseBrokenHeaders) {
    struct row {
        const char *what;
        size_t offset;
        uint8_t value;
        bool fix_crc;
        int expected;
    };
    const row rows[] = {
        {"mark", 0, 0x81, true, VQXS_PACKET_BAD_MARK},
        {"header length", 1, 27, true, VQXS_PACKET_BAD_LENGTH},
        {"command 0", 7, 0, true, VQXS_PACKET_BAD_COMMAND},
        {"command 74", 7, 74, true, VQXS_PACKET_BAD_COMMAND},
        {"header crc", 21, 0x55, false, VQXS_PACKET_BAD_HEADER_CRC},
        {"data crc without data", 27, 1, true, VQXS_PACKET_BAD_EMPTY_CRC},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        uint8_t raw[VQXS_PACKET_HEADER_SIZE];
        vqxs_packet_build(raw, 7, 26, 0, 0, nullptr, 0);
        // The new value must differ from what the build wrote. For the command rows, 26 in byte 7
        // becomes 0 or 74 while bytes 4 to 6 stay 0.
        raw[r.offset] = r.value;
        if (r.fix_crc) {
            uint32_t c = vqxs_packet_header_crc(raw);
            raw[20] = uint8_t(c >> 24);
            raw[21] = uint8_t(c >> 16);
            raw[22] = uint8_t(c >> 8);
            raw[23] = uint8_t(c);
        }
        // A null record is accepted, so a header can be checked without being decoded.
        EXPECT_EQ(vqxs_packet_check_header(raw, nullptr), r.expected);
    }
    // The command range ends are valid.
    for (uint32_t cmd : {1u, 73u}) {
        uint8_t raw[VQXS_PACKET_HEADER_SIZE];
        vqxs_packet_build(raw, 7, cmd, 0, 0, nullptr, 0);
        EXPECT_EQ(vqxs_packet_check_header(raw, nullptr), VQXS_PACKET_OK) << cmd;
    }
}

TEST(VqxsPacketTest, StatusWordIsCodeMinusBase) {
    EXPECT_EQ(vqxs_packet_status(0x3000000b), 11u);
    EXPECT_EQ(vqxs_packet_status(0), 0xD0000000u);
    // Adds the base back: 42 is 0x2a, giving 0x3000002a. Zero stays 0 instead of becoming the bare
    // base, so this is no exact inverse at 0.
    EXPECT_EQ(vqxs_packet_code(42), 0x3000002a);
    EXPECT_EQ(vqxs_packet_code(0), 0);
}

} // namespace
