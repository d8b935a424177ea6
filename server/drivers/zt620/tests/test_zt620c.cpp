// The ZT620C wire conversions: state block, settings by layout, the packed log answer.
#include "zt620/zt620c.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the ZT620C conversions on byte arrays alone, with no bus, context or emulator. Two
// builders make the input, zt620c_state_wire for a state block and zt620c_log_answer for a log of
// chosen length, and the tests compare the decoded fields with numbers placed in those bytes.
// Settings are also encoded again and compared with their source. Log progress goes into the
// vector below, which is shared by the checks of one test and so has to be cleared before each
// count.
std::vector<int> zt620c_progress_seen;
void zt620c_progress(void *, int percent) {
    zt620c_progress_seen.push_back(percent);
}

TEST(Zt620cPacked, TenBitGroupsUnpackLeastSignificantBitFirstAndAllOnesIsNoValue) {
    // Only 0x3FF means no value; 0x3FE sits right below it and must stay 1022. In the third case
    // field 0 is 0xFE plus the two low bits of 0xFB as bits 8 and 9, which makes 0x3FE.
    struct {
        uint8_t group[5];
        uint16_t fields[4];
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x8000, 0x8000, 0x8000, 0x8000}},
        {{0x01, 0x04, 0x00, 0x00, 0x00}, {1, 1, 0, 0}},
        // 1022 in every field: 0x3FE repeated stays a value.
        {{0xFE, 0xFB, 0xEF, 0xBF, 0xFF}, {1022, 1022, 1022, 1022}},
        // field 3 alone all ones
        {{0x00, 0x00, 0x00, 0xC0, 0xFF}, {0, 0, 0, 0x8000}},
    };
    for (const auto &c : cases) {
        // A heap copy of exactly five bytes: a read past the group is a sanitizer fault.
        const std::vector<uint8_t> group(c.group, c.group + 5);
        // k picks the field. Field 3 uses the top two bits of byte 3 and the whole of byte 4, the
        // last one that may be read.
        for (unsigned k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(zt620_packed10(group.data(), k), c.fields[k]);
        }
    }
}

std::vector<uint8_t> zt620c_state_wire() {
    std::vector<uint8_t> w(ZT620C_STATE_SIZE, 0);
    const uint8_t head[] = {0x65, 0x00, 0x00, 0x10, 0xFF, 0xFE, 0x00, 0x07, 0,
                            0,    0,    1,    0x65, 0x00, 0x00, 0x00, 0xA0, 0x11,
                            0x22, 0x0B, 0x03, 0x04, 12,   0x00, 0xD1, 40,   60};
    // The head fills bytes 0-26, so the 13 words that follow begin at 27.
    std::memcpy(w.data(), head, sizeof head);
    for (int i = 0; i < 13; ++i) { // values 100, 101, ... with the fifth missing
        w[27 + 2 * i] = 0;
        w[28 + 2 * i] = uint8_t(100 + i);
    }
    // Overwrites the fifth word, 27 + 2 * 4 = 35, with the no-value pattern.
    w[27 + 8] = 0x80; // t_inlet2
    w[28 + 8] = 0x00;
    w[53] = 0x80; // t_set: none
    w[55] = 0x00;
    w[56] = 0xD2; // o2_set 210
    w[57] = 0x08;
    w[58] = 0x01;
    // 59-62: the clock minus 16 s; then the ZT944 flags, digit, value A and value B; byte_d
    const uint8_t tail[] = {0x65, 0x00, 0x00, 0x00, 0x06, '7', 0x12, 0x34, 0x00, 0xC8, 0x5A};
    // Eleven bytes from 59 fill the block to its end at 70.
    std::memcpy(w.data() + 59, tail, sizeof tail);
    return w;
}

TEST(Zt620cState, BlockFillsFieldsFlagsValidityAndTheZt944Reading) {
    std::vector<uint8_t> w = zt620c_state_wire();
    zt620c_state_t s;
    // A non-zero fill reveals members the conversion doesn't write. gas_time_left is one: it must
    // still read 0x5A5A afterwards.
    std::memset(&s, 0x5A, sizeof s);
    zt620c_state_from_wire(w.data(), &s);
    EXPECT_EQ(s.clock, 0x65000010u);
    EXPECT_EQ(s.log_first, -2);
    EXPECT_EQ(s.log_last, 7);
    EXPECT_EQ(s.byte_a, 0xA0u);
    // byte 19 = 0x0B: bits 0, 1 and 3
    EXPECT_EQ(s.gas_request, 1);
    EXPECT_EQ(s.valve_internal, 1);
    EXPECT_EQ(s.valve_external, 1);
    EXPECT_EQ(s.co2_source, 3);
    EXPECT_EQ(s.ext_inlet_source, 4);
    EXPECT_EQ(s.measure_time, 120); // tens of seconds
    EXPECT_EQ(s.gas_o2, 209);
    EXPECT_EQ(s.gas_time_left, int16_t(0x5A5A)); // the class's field
    EXPECT_EQ(s.ventilation, 40);
    EXPECT_EQ(s.air, 60);
    EXPECT_EQ(s.t_outlet1, 100);
    EXPECT_EQ(s.t_inlet2, int16_t(0x8000));
    // The thirteenth value, 100 + 12.
    EXPECT_EQ(s.value_13, 112);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(s.valid[i], i == 4 ? 0 : 1) << i;
    EXPECT_EQ(s.set_valid[0], 0);
    EXPECT_EQ(s.set_valid[1], 1);
    EXPECT_EQ(s.o2_set, 210);
    EXPECT_EQ(s.alarms, 0x0801);
    // Computed, not transmitted: the clock 0x65000010 minus the time in bytes 59-62, 0x65000000,
    // gives 16 seconds.
    EXPECT_EQ(s.elapsed, 0x10u);
    // byte 63 = 0x06: bit 3 clear (flag 1 set), bit 2 (flag 2), bit 0 clear, bit 1 (flag 4)
    EXPECT_EQ(s.zt944.a, 1);
    EXPECT_EQ(s.zt944.b, 1);
    EXPECT_EQ(s.zt944.c, 0);
    EXPECT_EQ(s.zt944.d, 1);
    EXPECT_EQ(s.zt944.range, 7);
    EXPECT_EQ(s.zt944.serial, 0x1234);
    EXPECT_EQ(s.zt944.value, 200);
    EXPECT_EQ(s.byte_d, 0x5A);
}

TEST(Zt620cSettings, LayoutsSizeTheBlockAndScaledFieldsConvertBothWays) {
    EXPECT_EQ(zt620c_settings_size(1), 68u);
    EXPECT_EQ(zt620c_settings_size(2), 73u);
    // A size of 0 is the answer for an unknown layout, so callers have to test for it before using
    // it as a length.
    EXPECT_EQ(zt620c_settings_size(0), 0u);
    EXPECT_EQ(zt620c_settings_size(3), 0u);

    std::vector<uint8_t> w(ZT620C_SETTINGS_SIZE_2);
    // Each byte equals its position plus one, so an expected value names its place: f2 = 0x0203
    // comes from bytes 1 and 2.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = uint8_t(i + 1);
    zt620c_settings_t s{};
    zt620c_settings_from_wire(w.data(), w.size(), &s);
    EXPECT_EQ(s.f1, 1);
    EXPECT_EQ(s.f2, 0x0203);
    // 0x0C0D is 3085, and ten times that, 30850, still fits a signed 16-bit field.
    EXPECT_EQ(s.f8, int16_t(0x0C0D * 10)); // x10
    EXPECT_EQ(s.f19, 28 * 30);             // one byte, x30
    EXPECT_EQ(s.f29, 440);                 // one byte, x10
    EXPECT_EQ(s.f32, 0x2F303132u);
    EXPECT_EQ(s.f46, 69);
    EXPECT_EQ(s.f48, 0x4849);
    std::vector<uint8_t> back(w.size());
    zt620c_settings_to_wire(&s, back.data(), back.size());
    // Exact because decoded values are multiples of their factor, for example 840 / 30 = 28.
    EXPECT_EQ(back, w);

    // Written values are divided truncating on the unsigned value.
    s.f19 = 95;  // 95 / 30 = 3
    s.f29 = 257; // 25
    s.f8 = 99;   // 9
    zt620c_settings_to_wire(&s, back.data(), back.size());
    EXPECT_EQ(back[27], 3);
    EXPECT_EQ(back[43], 25);
    EXPECT_EQ(back[11], 0);
    EXPECT_EQ(back[12], 9);

    // Layout 1: 68 bytes, fields 46-48 take their defaults and are not sent.
    zt620c_settings_t one{};
    zt620c_settings_from_wire(w.data(), ZT620C_SETTINGS_SIZE_1, &one);
    EXPECT_EQ(one.f45, 68);
    EXPECT_EQ(one.f46, 0);
    // Defaults aren't all zero: f47 becomes 1000 when the shorter block doesn't carry it.
    EXPECT_EQ(one.f47, 1000);
    EXPECT_EQ(one.f48, 0);
    // One spare byte of 0xEE behind the block shows that encoding layout 1 stops after 68 bytes,
    // although the record has values for the later fields.
    std::vector<uint8_t> block(ZT620C_SETTINGS_SIZE_1 + 1, 0xEE);
    zt620c_settings_to_wire(&s, block.data(), ZT620C_SETTINGS_SIZE_1);
    EXPECT_EQ(block[68], 0xEE);
}

// Ten header bytes, five big-endian words with the count as the third, then 27 bytes per record.
// Record i differs from the others only in the low byte of its time. cut shortens the answer
// without changing the announced count.
std::vector<uint8_t> zt620c_log_answer(uint16_t count, size_t cut = 0) {
    std::vector<uint8_t> a = {0, 1, 0, 2, uint8_t(count >> 8), uint8_t(count), 0, 4, 0, 5};
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t r[ZT620C_LOG_RECORD] = {0x65, 0, 0, uint8_t(i), 0, 3};
        const uint8_t groups[15] = {0x01, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFE, 0xFB, 0xEF, 0xBF, 0xFF};
        std::memcpy(r + 6, groups, 15);
        r[21] = 0x00;
        r[22] = 0xC8; // o2 200
        r[23] = 0x00;
        r[24] = 0xD2; // o2_set 210
        r[25] = 55;
        r[26] = 66;
        a.insert(a.end(), r, r + sizeof r);
    }
    a.resize(a.size() - cut);
    return a;
}

TEST(Zt620cLog, RecordsUnpackWithProgressAndShortAnswersAreRefused) {
    zt620c_log_answer_t answer{};
    zt620c_progress_seen.clear();
    std::vector<uint8_t> a = zt620c_log_answer(3);
    ASSERT_EQ(zt620c_log_parse(a.data(), a.size(), &answer, zt620c_progress, nullptr), 0);
    EXPECT_EQ(answer.header1, 1);
    EXPECT_EQ(answer.header5, 5);
    ASSERT_EQ(answer.record_count, 3);
    // The last record is checked, so a wrong record length would shift its fields. Its time is
    // absolute; unlike the ZT620A log there is no base to add.
    const zt620c_log_record_t &r = answer.records[2];
    EXPECT_EQ(r.time, 0x65000002u);
    EXPECT_EQ(r.phase, 3u);
    EXPECT_EQ(r.t_compost1, 1);
    EXPECT_EQ(r.t_compost2, 1);
    // The three groups decode to small values, no value and 1022 in turn, which ties each member
    // to its group.
    EXPECT_EQ(r.t_compost, int16_t(0x8000));
    EXPECT_EQ(r.t_outlet2, int16_t(0x8000));
    EXPECT_EQ(r.t_inlet2, 1022);
    EXPECT_EQ(r.t_set, 1022);
    EXPECT_EQ(r.o2, 200);
    EXPECT_EQ(r.o2_set, 210);
    EXPECT_EQ(r.ventilation, 55);
    EXPECT_EQ(r.air, 66);
    // Zero comes before the first record, then the share done, rounded to nearest: 2 of 3 is 67.
    EXPECT_EQ(zt620c_progress_seen, (std::vector<int>{0, 33, 67, 100}));
    // Also leaves the answer reusable: the next parse fills the same struct again.
    zt620c_log_free(&answer);
    EXPECT_EQ(answer.records, nullptr);
    EXPECT_EQ(answer.record_count, 0);

    // No records: no array, no progress.
    zt620c_progress_seen.clear();
    a = zt620c_log_answer(0);
    ASSERT_EQ(zt620c_log_parse(a.data(), a.size(), &answer, zt620c_progress, nullptr), 0);
    EXPECT_EQ(answer.records, nullptr);
    EXPECT_TRUE(zt620c_progress_seen.empty());

    // An answer shorter than its header and announced records is invalid and touches nothing.
    struct {
        uint16_t count;
        size_t cut;
    } shorts[] = {{1, 1}, {2, 27}, {3, 80}};
    // The lengths left are 36 of 37, 37 of 64 and 11 of 91 bytes: a record lacking one byte, a
    // whole record missing, and barely more than the header.
    for (const auto &c : shorts) {
        a = zt620c_log_answer(c.count, c.cut);
        zt620c_log_answer_t untouched{};
        untouched.header1 = 77;
        EXPECT_EQ(zt620c_log_parse(a.data(), a.size(), &untouched, nullptr, nullptr), 13);
        // The length check comes before the first write, so on failure even the header words keep
        // what the caller had.
        EXPECT_EQ(untouched.header1, 77);
        EXPECT_EQ(untouched.records, nullptr);
    }
    // Nine bytes can't hold the ten-byte header and are refused like a short record list.
    const uint8_t header_only[9] = {};
    EXPECT_EQ(zt620c_log_parse(header_only, sizeof header_only, &answer, nullptr, nullptr), 13);
}

} // namespace
