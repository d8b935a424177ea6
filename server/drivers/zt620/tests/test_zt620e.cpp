// The ZT620E wire conversions by data layout: state, settings, log answer.
#include "zt620/zt620e.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks where each ZT620E layout puts its fields in the state, settings and log blocks. Layout 1
// differs most: it has no byte 1, spreads the flags over six bytes and carries no groups. Later
// layouts shift what follows the groups by five bytes when a group takes four bytes instead of
// three, and some add trailing bytes. Records or blocks are prefilled with 0xEE in several tests,
// so a field that the conversion leaves alone can be told from one it sets to zero. Layouts 0 and
// 7 are unknown and must give size 0.
TEST(Zt620eLayouts, BlockSizesByLayout) {
    const size_t state[8] = {0, 175, 186, 190, 188, 188, 193, 0};
    const size_t settings[8] = {0, 110, 121, 125, 123, 123, 128, 0};
    for (uint8_t l = 0; l < 8; ++l) {
        EXPECT_EQ(zt620e_state_size(l), state[l]) << int(l);
        EXPECT_EQ(zt620e_settings_size(l), settings[l]) << int(l);
    }
}

// Stores big-endian, as the blocks do; the vector must already reach at + 2 bytes.
void put16(std::vector<uint8_t> &w, size_t at, uint16_t v) {
    w[at] = uint8_t(v >> 8);
    w[at + 1] = uint8_t(v);
}

TEST(Zt620eState, LayoutOneBuildsTheFlagsByteAndTheFixedGroups) {
    std::vector<uint8_t> w(175, 0);
    // Bytes 101 to 106 each carry one flag. The first sets bit 3 and the last bit 4, together
    // 0x18; the 9 in the last one counts simply as set.
    w[101] = 1;
    w[106] = 9;
    put16(w, 107, 0xFFFE); // value 32
    put16(w, 115, 21);     // value 36, x10
    put16(w, 145, 7);      // value 51
    zt620e_state_t s;
    std::memset(&s, 0xEE, sizeof s);
    zt620e_state_from_wire(w.data(), 1, &s);
    EXPECT_EQ(s.flags, 0x18);
    // Layout 1 sends no groups, so the conversion supplies these constants itself although the
    // wire is all zero.
    const uint8_t groups[5][3] = {{6, 0, 100}, {1, 0, 100}, {4, 0, 100}, {3, 0, 100}, {5, 0, 100}};
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(s.groups[4 * g], groups[g][0]);
        EXPECT_EQ(s.groups[4 * g + 1], groups[g][1]);
        EXPECT_EQ(s.groups[4 * g + 2], groups[g][2]);
        EXPECT_EQ(s.groups[4 * g + 3], 0xEE) << "d is not filled";
    }
    // The fill was 0xEE, so a zero here proves that the field is written even though this layout
    // has no such byte.
    EXPECT_EQ(s.byte1, 0);
    EXPECT_EQ(s.bytes7_28[16], 0); // byte 23
    EXPECT_EQ(s.values32_34[0], -2);
    // Value 36 is the fourth after value 32, hence wire position 107 + 8 = 115; the wire's 21
    // becomes 210. Value 51 below is copied unscaled.
    EXPECT_EQ(s.values35_65[1], 210);
    EXPECT_EQ(s.values35_65[16], 7);
    EXPECT_EQ(s.bytes29_30[0], 0xEE);
}

TEST(Zt620eState, LaterLayoutsPlaceGroupsAndTrailingBytes) {
    struct {
        uint8_t layout;
        size_t values32, bytes29;
        // With three bytes for each of five groups the values start at 103 + 15 = 118, with four
        // at 103 + 20 = 123. A bytes29 of 0 means that the layout has no such bytes.
        bool all_group_bytes;
    } cases[] = {{2, 118, 0, false},
                 {3, 118, 0, false},
                 {4, 118, 186, false},
                 {5, 118, 186, false},
                 {6, 123, 191, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.layout));
        std::vector<uint8_t> w(zt620e_state_size(c.layout), 0);
        for (size_t i = 103; i < 123; ++i)
            w[i] = uint8_t(i);
        w[16] = 0x31;
        w[96] = 0x23;
        w[102] = 0x2A;
        put16(w, c.values32, 0x1234);
        // Three values of two bytes (6) and thirty more (60) precede value 65. From 118 that is
        // byte 184, so the value ends at 186, where layouts 4 and 5 put their two trailing bytes.
        put16(w, c.values32 + 6 + 30 * 2, 0x0065); // value 65
        if (c.bytes29 != 0) {
            w[c.bytes29] = 29;
            w[c.bytes29 + 1] = 30;
        }
        zt620e_state_t s;
        std::memset(&s, 0xEE, sizeof s);
        zt620e_state_from_wire(w.data(), c.layout, &s);
        EXPECT_EQ(s.byte1, 0x31);
        EXPECT_EQ(s.bytes7_28[16], 0x23);
        EXPECT_EQ(s.flags, 0x2A);
        EXPECT_EQ(s.groups[0], 103);
        // The record keeps four slots for a group in every layout. The second group therefore
        // comes from wire byte 106 when groups are three bytes long and from 107 when they are
        // four; in the first case slot 3 keeps its fill.
        EXPECT_EQ(s.groups[4], c.all_group_bytes ? 107 : 106);
        EXPECT_EQ(s.groups[3], c.all_group_bytes ? 106 : 0xEE);
        EXPECT_EQ(s.values32_34[0], 0x1234);
        EXPECT_EQ(s.values35_65[30], 0x65);
        EXPECT_EQ(s.bytes29_30[0], c.bytes29 != 0 ? 29 : 0xEE);
    }
}

TEST(Zt620eState, Value66IsTheSumOfValues17And24LimitedByValue25) {
    struct {
        uint16_t v17, v24, v25, v66;
    } cases[] = {
        {100, 50, 120, 120},
        {100, 50, 200, 150},
        {100, 50, 150, 150},
        // compared as signed: a negative limit wins over a positive sum
        {100, 50, 0xFFF6, 0xFFF6},
        // a sum past 0x7FFF is negative and stays below the limit
        {0x7000, 0x1000, 100, 0x8000},
    };
    for (const auto &c : cases) {
        // 193 is the layout 6 block size, and the value positions 50, 64 and 66 hold for that
        // layout.
        std::vector<uint8_t> w(193, 0);
        put16(w, 50, c.v17);
        put16(w, 64, c.v24);
        put16(w, 66, c.v25);
        zt620e_state_t s{};
        zt620e_state_from_wire(w.data(), 6, &s);
        EXPECT_EQ(s.value66, c.v66) << c.v17 << "+" << c.v24 << " limit " << c.v25;
        EXPECT_EQ(s.values16_26[1], c.v17);
    }
}

TEST(Zt620eSettings, BlocksByLayoutWithRoundedTenthsAndLayoutOneFlags) {
    zt620e_settings_t s{};
    s.bytes1_6[0] = 0x11;
    s.bytes1_6[1] = 0x22;
    s.flags = 0x18;
    // Distinct slot values show which record byte lands where: 0x43 is the fourth slot of the
    // first group, 0x44 the first slot of the second.
    for (int i = 0; i < 20; ++i)
        s.groups[i] = uint8_t(0x40 + i);
    s.values14_16[0] = 0x0102;
    s.bytes12_13[0] = 0x12;
    s.bytes12_13[1] = 0x13;
    s.values17_47[1] = 25;  // value 18: (25 + 5) / 10 = 3
    s.values17_47[15] = 24; // value 32: 2
    s.values17_47[30] = -1; // value 47

    // layout 1: no byte 1, the flags as six bytes, no groups
    std::vector<uint8_t> w(110);
    zt620e_settings_to_wire(&s, 1, w.data());
    EXPECT_EQ(w[0], 0x22);
    const uint8_t spread[6] = {1, 0, 0, 0, 0, 1}; // bits 3, 2, 5, 1, 0, 4 of 0x18
    EXPECT_EQ(std::vector<uint8_t>(w.begin() + 36, w.begin() + 42),
              std::vector<uint8_t>(spread, spread + 6));
    EXPECT_EQ(w[42], 0x01);
    // Values start at byte 42 in layout 1. Value 18 is the fifth, so it fills bytes 50 and 51 and
    // its low byte is checked here; value 32 likewise ends at 79.
    EXPECT_EQ(w[51], 3);
    EXPECT_EQ(w[79], 2);
    // Value 47 is sent unscaled, so -1 stays 0xFFFF, in the last two bytes of the 110-byte block.
    EXPECT_EQ(w[108], 0xFF);
    EXPECT_EQ(w[109], 0xFF);

    struct {
        uint8_t layout;
        size_t values14, bytes12;
        bool all_group_bytes;
    } cases[] = {{2, 53, 0, false},
                 {3, 53, 0, false},
                 {4, 53, 121, false},
                 {5, 53, 121, false},
                 {6, 58, 126, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.layout));
        // The 0xEE fill makes the layout 3 check below meaningful: its four zero bytes must have
        // been written, not just left.
        std::vector<uint8_t> b(zt620e_settings_size(c.layout), 0xEE);
        zt620e_settings_to_wire(&s, c.layout, b.data());
        EXPECT_EQ(b[0], 0x11);
        EXPECT_EQ(b[1], 0x22);
        EXPECT_EQ(b[37], 0x18);
        EXPECT_EQ(b[38], 0x40);
        // Byte 41 follows three group bytes from 38 on. It is the fourth slot of the first group
        // in layout 6, and the first slot of the second group elsewhere.
        EXPECT_EQ(b[41], c.all_group_bytes ? 0x43 : 0x44);
        EXPECT_EQ(b[c.values14 + 1], 0x02);
        EXPECT_EQ(b[c.values14 + 9], 3);
        EXPECT_EQ(b[c.values14 + 37], 2);
        if (c.bytes12 != 0) {
            EXPECT_EQ(b[c.bytes12 + 1], 0x13);
        }
        if (c.layout == 3) { // the four bytes the record has no field for
            EXPECT_EQ(std::vector<uint8_t>(b.begin() + 121, b.end()), std::vector<uint8_t>(4, 0));
        }
    }
}

// Head bytes 4 and 5 hold the count and the last four the base time, 0x03E8 = 1000. Record i gets
// offset i, so the second record must decode to 1001.
std::vector<uint8_t> zt620e_log_answer(uint16_t count, size_t record) {
    std::vector<uint8_t> a = {0, 0, 0,    0,   uint8_t(count >> 8), uint8_t(count), 0, 0, 0, 0,
                              0, 0, 0x03, 0xE8};
    for (uint16_t i = 0; i < count; ++i) {
        std::vector<uint8_t> r(record, 0);
        r[3] = uint8_t(i);
        r[27] = 0x33; // rh_out
        r[52] = 10;
        r[57] = 5;
        // Byte 63 exists in long records only; writing it into a 58-byte record would run past the
        // vector.
        if (record == ZT620E_LOG_RECORD_LONG) r[63] = 9;
        a.insert(a.end(), r.begin(), r.end());
    }
    return a;
}

TEST(Zt620eLog, RecordSizeFollowsTheLayoutAndShortRecordsHaveNoPidTerms) {
    struct {
        uint8_t layout;
        size_t record;
        int16_t pid_d;
    } cases[] = {{1, 58, int16_t(0x8000)}, {4, 58, int16_t(0x8000)}, {5, 64, 9}, {6, 64, 9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.layout));
        std::vector<uint8_t> a = zt620e_log_answer(2, c.record);
        zt620e_log_answer_t answer{};
        ASSERT_EQ(zt620e_log_parse(a.data(), a.size(), c.layout, &answer, nullptr, nullptr), 0);
        ASSERT_EQ(answer.record_count, 2);
        EXPECT_EQ(answer.records[1].time, 1001u);
        EXPECT_EQ(answer.records[1].rh_out, 0x33);
        EXPECT_EQ(answer.records[1].heating, 10);
        EXPECT_EQ(answer.records[1].byte5, 5);
        // Short records end before these terms, so the parser fills in 0x8000; long records carry
        // them, and pid_p is a real 0 there.
        EXPECT_EQ(answer.records[1].pid_p, c.record == 58 ? int16_t(0x8000) : 0);
        EXPECT_EQ(answer.records[1].pid_d, c.pid_d);
        zt620e_log_free(&answer);
        // one byte short of the announced records
        a.pop_back();
        EXPECT_EQ(zt620e_log_parse(a.data(), a.size(), c.layout, &answer, nullptr, nullptr), 13);
    }
    // 58-byte records read by the rule of a layout-5 controller fall short
    std::vector<uint8_t> a = zt620e_log_answer(1, 58);
    zt620e_log_answer_t answer{};
    EXPECT_EQ(zt620e_log_parse(a.data(), a.size(), 5, &answer, nullptr, nullptr), 13);
}

} // namespace
