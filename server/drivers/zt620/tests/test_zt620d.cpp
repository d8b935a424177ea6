// The ZT620D wire conversions: state block, the marked settings block, the log answer.
#include "zt620/zt620d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Feeds hand-made wire blocks to the ZT620D conversions and compares the decoded records with
// values that can be worked out from byte positions. Most bytes hold their own index, so a 16-bit
// field read from bytes 4 and 5 must come out as 0x0405, and a shifted or byte-swapped field shows
// up at once. The settings builder adds the four marks and the few bytes with a special meaning,
// and both settings tests start from it. The log builder puts a 14-byte head before records whose
// times are offsets from a base.
std::vector<uint8_t> zt620d_settings_wire() {
    std::vector<uint8_t> w(ZT620D_SETTINGS_SIZE);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = uint8_t(i);
    w[0] = 0x55;
    w[20] = 0xAA;
    w[53] = 0x55;
    w[62] = 0xAA;
    w[15] = 0x83; // relay 3, inverted
    w[16] = 0x05;
    w[56] = 25;
    return w;
}

TEST(Zt620dSettings, RelayBytesAndScaledFieldConvertBothWays) {
    std::vector<uint8_t> w = zt620d_settings_wire();
    zt620d_settings_t s{};
    ASSERT_EQ(zt620d_settings_from_wire(w.data(), &s), 0);
    EXPECT_EQ(s.f1, 1);
    EXPECT_EQ(s.f4, 0x0405);
    // The array starts at wire byte 8, and byte i holds i, so its last element is 14. Byte 15 is
    // already the first relay byte.
    EXPECT_EQ(s.bytes7_13[0], 8u);
    EXPECT_EQ(s.bytes7_13[6], 14u);
    EXPECT_EQ(s.relay_no[0], 3u);
    EXPECT_EQ(s.relay_inv[0], 1u);
    EXPECT_EQ(s.relay_no[1], 5u);
    EXPECT_EQ(s.relay_inv[1], 0u);
    // Two bytes per value from byte 21, just after the mark at 20: element 15 lies at 21 + 30 = 51
    // and ends right before the mark at 53.
    EXPECT_EQ(s.values24_39[0], 0x1516);
    EXPECT_EQ(s.values24_39[15], 0x3334);
    EXPECT_EQ(s.f42, 250);
    EXPECT_EQ(s.f45, 0x3C3D);
    std::vector<uint8_t> back(ZT620D_SETTINGS_SIZE);
    zt620d_settings_to_wire(&s, back.data());
    EXPECT_EQ(back, w);
    EXPECT_EQ(back[15], 0x83);

    // The wire holds tens, so the last digit is lost: 257 / 10 gives 25, where rounding would give
    // 26.
    s.f42 = 257;
    zt620d_settings_to_wire(&s, back.data());
    EXPECT_EQ(back[56], 25);
}

TEST(Zt620dSettings, AWrongMarkRefusesTheBlockAndKeepsTheRecord) {
    for (size_t at : {0u, 20u, 53u, 62u}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> w = zt620d_settings_wire();
        w[at] ^= 0xFF;
        zt620d_settings_t s;
        // A fill pattern rather than zeros shows whether a refused block wrote to the record; its
        // first and last checked fields must still hold 0x77.
        std::memset(&s, 0x77, sizeof s);
        EXPECT_EQ(zt620d_settings_from_wire(w.data(), &s), 13);
        EXPECT_EQ(s.f1, 0x77);
        EXPECT_EQ(s.f45, 0x7777);
    }
}

TEST(Zt620dState, BlockMapsFieldByField) {
    std::vector<uint8_t> w(ZT620D_STATE_SIZE);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = uint8_t(i);
    w[18] = 0x80; // rh: no value
    w[19] = 0x00;
    zt620d_state_t s{};
    zt620d_state_from_wire(w.data(), &s);
    // Multi-byte fields are big-endian: bytes 0 to 3 give 0x00010203.
    EXPECT_EQ(s.clock, 0x00010203u);
    EXPECT_EQ(s.log_newest, 0x0C0D0E0Fu);
    EXPECT_EQ(s.byte_b, 17);
    EXPECT_EQ(s.rh, int16_t(0x8000));
    EXPECT_EQ(s.t_air, 0x1415);
    EXPECT_EQ(s.t_aux4, 0x2223);
    EXPECT_EQ(s.alarms, 0x2425);
    EXPECT_EQ(s.humidifying, 38);
}

// The count is written as a single byte, so at most 255 offsets can be announced.
std::vector<uint8_t> zt620d_log_answer(uint32_t base, std::vector<uint32_t> offsets) {
    std::vector<uint8_t> a = {0,
                              0,
                              0,
                              0,
                              0,
                              uint8_t(offsets.size()),
                              0,
                              0,
                              0,
                              0,
                              uint8_t(base >> 24),
                              uint8_t(base >> 16),
                              uint8_t(base >> 8),
                              uint8_t(base)};
    for (uint32_t off : offsets) {
        uint8_t r[ZT620D_LOG_RECORD] = {
            uint8_t(off >> 24), uint8_t(off >> 16), uint8_t(off >> 8), uint8_t(off), 0, 70};
        r[6] = 0x02; // rh 555
        r[7] = 0x2B;
        r[20] = 0xFF; // t_aux4 -1
        r[21] = 0xFF;
        a.insert(a.end(), r, r + sizeof r);
    }
    return a;
}

TEST(Zt620dLog, RecordTimesAreTheBaseTimePlusTheirOffsetsAndShortAnswersFail) {
    std::vector<uint8_t> a = zt620d_log_answer(1000, {0, 60});
    zt620d_log_answer_t answer{};
    ASSERT_EQ(zt620d_log_parse(a.data(), a.size(), &answer, nullptr, nullptr), 0);
    ASSERT_EQ(answer.record_count, 2);
    EXPECT_EQ(answer.records[0].time, 1000u);
    EXPECT_EQ(answer.records[1].time, 1060u);
    EXPECT_EQ(answer.records[1].humidifying, 70);
    EXPECT_EQ(answer.records[1].rh, 555);
    EXPECT_EQ(answer.records[1].t_aux4, -1);
    zt620d_log_free(&answer);

    // Each cut leaves fewer bytes than two announced records need. The parser must refuse the
    // answer whole and leave no record array, which is why nothing is freed here.
    for (size_t cut : {1u, 22u, 36u}) {
        std::vector<uint8_t> s(a.begin(), a.end() - long(cut));
        EXPECT_EQ(zt620d_log_parse(s.data(), s.size(), &answer, nullptr, nullptr), 13) << cut;
        EXPECT_EQ(answer.records, nullptr);
    }
}

} // namespace
