// The ZT622/624/626 pages' binding: rows loaded and stored by version, widths kept, the
// 64-bit flag word's halves.
#include <gtest/gtest.h>

#include <cstring>

#include "climate/zt62x_binding.h"
#include "records/zt622_layout.h"

namespace {

const zt62x_row k_rows[] = {
    {1, 8, zt62x_type::i16, 1, -1000, 1000},
    {2, 10, zt62x_type::u8, 0, 0, 100, 21},
    {3, 11, zt62x_type::u16, 2, 0, 9999, 0, 21},
    {4, 13, zt62x_type::i32, 0, -1, 100000},
};

TEST(Zt62xBinding, RowsLoadAndStoreByVersionAndKeepWhatTheyDoNotCover)
{
    uint8_t record[32];
    std::memset(record, 0xA5, sizeof record);
    zt62x_put_i16(record, 8, -250);
    zt62x_put_u8(record, 10, 200);
    zt62x_put_u16(record, 11, 60000);
    zt62x_put_i32(record, 13, -1);

    zt62x_values old = zt62x_load(k_rows, record, 20);
    EXPECT_EQ((zt62x_values{{1, -250}, {3, 60000}, {4, -1}}), old);
    zt62x_values now = zt62x_load(k_rows, record, 21);
    EXPECT_EQ((zt62x_values{{1, -250}, {2, 200}, {4, -1}}), now);

    uint8_t before[32];
    std::memcpy(before, record, sizeof record);
    // A value wider than its field is cut to the field; a row without a value keeps its
    // field; a row of another version is not written.
    zt62x_store(k_rows, {{1, 0x12345}, {2, 7}, {3, 1}}, record, 21);
    EXPECT_EQ(int16_t(0x2345), zt62x_i16(record, 8));
    EXPECT_EQ(7, record[10]);
    EXPECT_EQ(60000, zt62x_u16(record, 11));
    EXPECT_EQ(-1, zt62x_i32(record, 13));
    EXPECT_EQ(0, std::memcmp(before + 17, record + 17, sizeof record - 17));
    EXPECT_EQ(0, std::memcmp(before, record, 8));
}

TEST(Zt62xBinding, FlagBitsOfTheHighHalfLandInTheSecondWord)
{
    uint8_t record[ZT622_S_SIZE] = {};
    // Bit 46 of the ZT622 option word is bit 14 of the 32-bit word at byte 684.
    SetFlagBits64(record, ZT622_S_FLAGS, 0, 1u << 14, true);
    EXPECT_EQ(1u << 14, zt62x_u32(record, ZT622_S_FLAGS + 4));
    EXPECT_EQ(0u, zt62x_u32(record, ZT622_S_FLAGS));
    EXPECT_TRUE(zt62x_bit(record, ZT622_S_FLAGS, 46));
    SetFlagBits64(record, ZT622_S_FLAGS, 0x5, 0, true);
    SetFlagBits64(record, ZT622_S_FLAGS, 0x1, 1u << 14, false);
    EXPECT_EQ(0x4u, zt62x_u32(record, ZT622_S_FLAGS));
    EXPECT_EQ(0u, zt62x_u32(record, ZT622_S_FLAGS + 4));
}

} // namespace
