#include "common/checksum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const char digits[] = "123456789";

// Bit-at-a-time references, independent of the tables under test.
// From the register value `crc` (the complement of a running CRC-32).
uint32_t crc32_bitwise_from(uint32_t crc, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

uint32_t crc32_bitwise(const uint8_t *p, size_t n) {
    return crc32_bitwise_from(0xFFFFFFFFu, p, n);
}

uint16_t crc16_bitwise(uint16_t crc, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint8_t crc8_bitwise(const uint8_t *p, size_t n) {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8Cu)
                            : static_cast<uint8_t>(crc >> 1);
    }
    return crc;
}

std::vector<uint8_t> pseudo_random_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 0x12345678u;
    for (auto &b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

uint16_t modbus_bytewise(uint16_t start, const uint8_t *p, size_t n) {
    uint16_t crc;
    crc16_init(&crc, start);
    for (size_t i = 0; i < n; i++)
        crc16_modbus_update(&crc, p[i]);
    return crc;
}

uint8_t crc8_bytewise(const uint8_t *p, size_t n) {
    uint8_t crc;
    crc8_init(&crc, 0);
    for (size_t i = 0; i < n; i++)
        crc8_dallas_update(&crc, p[i]);
    return crc;
}

} // namespace

TEST(Checksum, CheckValuesOverTheNineDigits) {
    const auto *p = reinterpret_cast<const uint8_t *>(digits);
    EXPECT_EQ(crc16_arc(9, digits), 0xBB3D);
    EXPECT_EQ(vqx::crc32(9, digits), 0xCBF43926u);
    EXPECT_EQ(modbus_bytewise(0xFFFF, p, 9), 0x4B37);
    EXPECT_EQ(modbus_bytewise(0, p, 9), 0xBB3D);
    EXPECT_EQ(crc8_bytewise(p, 9), 0xA1);
    EXPECT_EQ(crc8_dallas_block(0, digits, 9), 0xA1);
    // A block continues a running value as the byte steps do.
    EXPECT_EQ(crc8_dallas_block(crc8_dallas_block(0, digits, 4), digits + 4, 5), 0xA1);
}

TEST(Checksum, EmptyInputGivesZero) {
    EXPECT_EQ(crc16_arc(0, nullptr), 0);
    EXPECT_EQ(vqx::crc32(0, nullptr), 0u);
    EXPECT_EQ(vqx::crc32_update(0, nullptr, 0), 0u);
    EXPECT_EQ(vqx::crc32_update(0xCBF43926u, nullptr, 0), 0xCBF43926u);
}

// Every length around the sixteen-byte steps and every start alignment, so the bulk loop and
// the tail loop are both exercised against the bitwise reference.
TEST(Checksum, AllAlgorithmsMatchBitwiseReferenceAtEveryLengthAndAlignment) {
    const auto data = pseudo_random_bytes(300);
    for (size_t offset = 0; offset < 8; offset++) {
        for (size_t len = 0; len <= 70; len++) {
            const uint8_t *p = data.data() + offset;
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << len);
            ASSERT_EQ(vqx::crc32(len, p), crc32_bitwise(p, len));
            ASSERT_EQ(crc16_arc(len, p), crc16_bitwise(0, p, len));
            ASSERT_EQ(modbus_bytewise(0xFFFF, p, len), crc16_bitwise(0xFFFF, p, len));
            ASSERT_EQ(crc8_bytewise(p, len), crc8_bitwise(p, len));
            // The block form takes eight bytes a step; a running value enters it as in the
            // byte steps.
            ASSERT_EQ(crc8_dallas_block(0, p, len), crc8_bitwise(p, len));
            uint8_t running;
            crc8_init(&running, 0xFF);
            for (size_t i = 0; i < len; i++)
                crc8_dallas_update(&running, p[i]);
            ASSERT_EQ(crc8_dallas_block(0xFF, p, len), running);
        }
    }
    EXPECT_EQ(vqx::crc32(data.size(), data.data()), crc32_bitwise(data.data(), data.size()));
}

// Long blocks take the folding path where the processor has it: every length through several
// 64-byte steps, the 16-byte steps and the tail, at every alignment of a 16-byte load, from
// a running value too, against the bitwise reference.
TEST(Checksum, Crc32MatchesBitwiseReferenceOverLongBlocks) {
    const auto data = pseudo_random_bytes(600);
    for (size_t offset = 0; offset < 16; offset++) {
        for (size_t len = 0; len <= 400; len++) {
            const uint8_t *p = data.data() + offset;
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << len);
            ASSERT_EQ(vqx::crc32(len, p), crc32_bitwise(p, len));
            const uint32_t head = vqx::crc32(offset + 1, data.data() + 200);
            ASSERT_EQ(vqx::crc32_update(head, p, len), crc32_bitwise_from(~head, p, len));
        }
    }
    const auto big = pseudo_random_bytes(70000);
    EXPECT_EQ(vqx::crc32(big.size(), big.data()), crc32_bitwise(big.data(), big.size()));
    // All ones and all zeros, where a lost carry-less product would show first.
    const std::vector<uint8_t> ones(1000, 0xFF), zeros(1000, 0);
    EXPECT_EQ(vqx::crc32(ones.size(), ones.data()), crc32_bitwise(ones.data(), ones.size()));
    EXPECT_EQ(vqx::crc32(zeros.size(), zeros.data()), crc32_bitwise(zeros.data(), zeros.size()));
}

TEST(Checksum, Crc32UpdateContinuesAcrossAnySplit) {
    const auto data = pseudo_random_bytes(100);
    const uint32_t whole = vqx::crc32(data.size(), data.data());
    for (size_t split = 0; split <= data.size(); split++) {
        uint32_t crc = vqx::crc32_update(0, data.data(), split);
        crc = vqx::crc32_update(crc, data.data() + split, data.size() - split);
        ASSERT_EQ(crc, whole) << "split at " << split;
    }
}
