// The ZT624 and ZT626 records: the identity's level and support state, the round trips of the
// settings and setup blocks (by level for the ZT626), the values that stand for others (0 as
// -1, a status byte 0 as 66) and the state fields the device classes read.
#include "zt624/zt624_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/byteorder.h"

namespace {

// Fills byte i with first + i, so a field decoded from the wrong offset gives a different number.
// The value wraps at 256: with first = 1, byte 254 holds 255 and byte 255 holds 0.
std::vector<uint8_t> counting(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
    return b;
}

TEST(ZT624Records, IdentityLevelsAndSupport) {
    std::vector<uint8_t> o = counting(ZT624_OBJECT_SIZE);
    zt624_identity_t id{};
    uint8_t level = 0;
    uint32_t fw = 0;
    // Thirty bytes end just before byte 30, which holds the level, so the decode must refuse them.
    EXPECT_EQ(13, zt624_identity_decode(o.data(), 30, &id, &level, &fw));
    // The level is handed back as read, even 200; only the support state sorts it: 1 for level 0,
    // 0 for levels 1 and 3, 2 from level 4 on.
    struct { uint8_t level, support; } rows624[] = {{0, 1}, {1, 0}, {3, 0}, {4, 2}, {200, 2}};
    for (auto r : rows624) {
        o[30] = r.level;
        ASSERT_EQ(0, zt624_identity_decode(o.data(), ZT624_OBJECT_SIZE, &id, &level, &fw));
        EXPECT_EQ(r.level, level);
        EXPECT_EQ(r.support, id.bytes[31]) << int(r.level);
    }
    // Object bytes 0 to 3 hold 1, 2, 3, 4 and must read as one big-endian number; bytes 18 and 19
    // hold 19 and 20, which is 0x1314.
    EXPECT_EQ(0x01020304u, zt62x_rec_u32(id.bytes, 0));
    EXPECT_EQ(0x1314u, zt62x_rec_u16(id.bytes, 18));
    EXPECT_EQ(vqx::get_be32(o.data() + 22), fw);
    EXPECT_EQ(29, id.bytes[28]);

    std::vector<uint8_t> z = counting(ZT626_OBJECT_SIZE);
    zt626_identity_t id6{};
    uint32_t l6 = 0;
    EXPECT_EQ(13, zt626_identity_decode(z.data(), 31, &id6, &l6, &fw));
    // v is the controller's own level and w the one it is compatible with. Own level 9 with w = 7
    // works at level 7; with w = 8 neither fits, so the level used is 0 and the support state 2.
    struct { uint8_t v, w; uint32_t level, support; } rows626[] = {
        {0, 9, 0, 1}, {1, 0, 1, 0}, {7, 0, 7, 0}, {9, 7, 7, 0}, {9, 8, 0, 2}};
    for (auto r : rows626) {
        z[38] = r.v;
        z[39] = r.w;
        ASSERT_EQ(0, zt626_identity_decode(z.data(), ZT626_OBJECT_SIZE, &id6, &l6, &fw));
        EXPECT_EQ(r.level, l6);
        EXPECT_EQ(r.level, zt62x_rec_u32(id6.bytes, ZT626_ID_LEVEL_USED));
        EXPECT_EQ(r.support, zt62x_rec_u32(id6.bytes, ZT626_ID_SUPPORT)) << int(r.v);
        EXPECT_EQ(r.v, zt62x_rec_u32(id6.bytes, ZT626_ID_LEVEL));
        EXPECT_EQ(r.w, zt62x_rec_u32(id6.bytes, ZT626_ID_COMPATIBLE));
    }
    EXPECT_EQ(vqx::get_be32(z.data() + 30), fw);
    // The record does not keep the object's offsets: the word at object byte 18 lands at record
    // byte 20.
    EXPECT_EQ(vqx::get_be32(z.data() + 18), zt62x_rec_u32(id6.bytes, 20));
}

// Every block byte belongs to a field: a block decoded and encoded again is the same block.
TEST(ZT624Records, SettingsAndSetupRoundTrips) {
    const std::vector<uint8_t> s = counting(ZT624_SETTINGS_BLOCK);
    zt624_settings_t rec{};
    std::memset(rec.bytes, 0xEE, sizeof rec.bytes); // stale bytes of an earlier record
    zt624_settings_decode(s.data(), 3, &rec);
    EXPECT_EQ(3, rec.bytes[0]);
    // These record positions belong to no field. They must come out as 0 and not as the 0xEE put
    // there before, so the decode has to clear the whole record first.
    for (size_t unlisted : {1u, 2u, 3u, 10u, 11u, 81u, 91u, 101u, 137u, 149u}) {
        EXPECT_EQ(0, rec.bytes[unlisted]) << unlisted;
    }
    EXPECT_EQ(vqx::get_be32(s.data() + 6), zt62x_rec_u32(rec.bytes, 12));
    EXPECT_EQ(vqx::get_be16(s.data() + 101), zt62x_rec_u16(rec.bytes, 102));
    // The 0xEE fill shows up any byte the encode fails to write.
    std::vector<uint8_t> back(ZT624_SETTINGS_BLOCK, 0xEE);
    zt624_settings_encode(&rec, back.data());
    EXPECT_EQ(s, back);

    const std::vector<uint8_t> u = counting(ZT624_SETUP_BLOCK);
    zt624_setup_t setup{};
    zt624_setup_decode(u.data(), 2, &setup);
    // Single block bytes are widened to 32-bit words here: byte 26 lands at record byte 4 + 4 * 26
    // = 108.
    EXPECT_EQ(u[26], zt62x_rec_u32(setup.bytes, 4 + 4 * 26));
    EXPECT_EQ(vqx::get_be32(u.data() + 164), zt62x_rec_u32(setup.bytes, 256));
    std::vector<uint8_t> uback(ZT624_SETUP_BLOCK);
    zt624_setup_encode(&setup, uback.data());
    EXPECT_EQ(u, uback);

    const std::vector<uint8_t> z = counting(ZT626_SETUP_BLOCK);
    zt626_setup_t s6{};
    zt626_setup_decode(z.data(), 7, &s6);
    std::vector<uint8_t> zback(ZT626_SETUP_BLOCK);
    zt626_setup_encode(&s6, 7, zback.data());
    EXPECT_EQ(z, zback);
    // The same record still holds the fields of the level 7 decode, so this also proves that a
    // decode at a lower level clears what it does not fill.
    zt626_setup_decode(z.data(), 1, &s6);
    EXPECT_EQ(0, s6.bytes[246]); // from level 2
    EXPECT_EQ(0, zt62x_rec_u16(s6.bytes, 248)); // from level 7
}

TEST(ZT624Records, ZeroStandsAsMinusOne) {
    std::vector<uint8_t> s = counting(ZT624_SETTINGS_BLOCK);
    // Four zero bytes at block offset 6 must read as 0xFFFFFFFF at record offset 12, and the
    // encode must turn that back into 0 on the wire.
    vqx::put_be32(s.data() + 6, 0);
    zt624_settings_t rec{};
    zt624_settings_decode(s.data(), 1, &rec);
    EXPECT_EQ(0xFFFFFFFFu, zt62x_rec_u32(rec.bytes, 12));
    std::vector<uint8_t> back(ZT624_SETTINGS_BLOCK);
    zt624_settings_encode(&rec, back.data());
    EXPECT_EQ(0u, vqx::get_be32(back.data() + 6));

    std::vector<uint8_t> z(ZT626_SETTINGS_BLOCK, 0);
    zt626_settings_t r6{};
    zt626_settings_decode(z.data(), 6, &r6);
    EXPECT_EQ(0xFFFFFFFFu, zt62x_rec_u32(r6.bytes, 16));
    // A block of zeros must come back as zeros throughout, so each -1 in the record is turned back
    // and each 0xEE is overwritten.
    std::vector<uint8_t> zb(ZT626_SETTINGS_BLOCK, 0xEE);
    zt626_settings_encode(&r6, 6, zb.data());
    EXPECT_EQ(z, zb);
}

// The ZT626 settings by level: the fields of a higher level stay zero in the record and are
// sent as zero; the written length follows the level.
TEST(ZT624Records, Zt626SettingsByLevel) {
    // filled_to is where the record's level-dependent part ends: length + 14 from level 1 on, such
    // as 96 + 14 = 110. At level 0 only the four-byte level word is left. Level 9 is treated like
    // level 6.
    struct row { uint32_t level, length, filled_to; };
    const row rows[] = {{0, 0, 4},     {1, 96, 110},   {2, 104, 118}, {3, 108, 122},
                        {4, 110, 124}, {5, 120, 134}, {6, 128, 142}, {9, 128, 142}};
    const std::vector<uint8_t> s = counting(ZT626_SETTINGS_BLOCK);
    for (const row &r : rows) {
        SCOPED_TRACE(r.level);
        EXPECT_EQ(r.length, zt626_settings_length(r.level));
        zt626_settings_t rec{};
        zt626_settings_decode(s.data(), r.level, &rec);
        EXPECT_EQ(r.level, zt62x_rec_u32(rec.bytes, 0));
        for (uint32_t i = r.filled_to; i < ZT626_SETTINGS_SIZE; ++i) {
        ASSERT_EQ(0, rec.bytes[i]) << i;
    }
        // The last filled byte must be non-zero, which shows that filled_to is not set too high.
        // Level 0 is left out because its record is zero throughout.
        if (r.level >= 1) {
            EXPECT_NE(0, rec.bytes[r.filled_to - 1]);
        }
        std::vector<uint8_t> back(ZT626_SETTINGS_BLOCK, 0xEE);
        zt626_settings_encode(&rec, r.level, back.data());
        // Bytes past the level's length must be written as 0, not left at 0xEE.
        for (uint32_t i = 0; i < ZT626_SETTINGS_BLOCK; ++i) {
            ASSERT_EQ(i < r.length ? s[i] : 0, back[i]) << i;
        }
    }
}

TEST(ZT624Records, StateBlocks) {
    // One record takes all the blocks in turn; each decode fills its own part and must leave the
    // others alone.
    zt624_state_t st{};
    std::vector<uint8_t> b1 = counting(ZT624_BLOCK1_SIZE);
    zt624_block1_decode(b1.data(), &st);
    EXPECT_EQ(1, st.bytes[0]);
    EXPECT_EQ(vqx::get_be32(b1.data() + 4), zt62x_rec_u32(st.bytes, ZT624_ST_CLOCK));
    EXPECT_EQ(vqx::get_be32(b1.data() + 12), zt62x_rec_u32(st.bytes, ZT624_ST_LOG_NEWEST));
    EXPECT_EQ(vqx::get_be16(b1.data() + 62), zt62x_rec_u16(st.bytes, ZT624_ST_O2));
    EXPECT_EQ(vqx::get_be16(b1.data() + 129), zt62x_rec_u16(st.bytes, 138));

    std::vector<uint8_t> b4 = counting(ZT624_BLOCK4_SIZE);
    // Status byte 0 must appear in the record as 66.
    b4[1] = 0;
    zt624_block4_decode(b4.data(), &st);
    EXPECT_EQ(1, st.bytes[ZT624_ST_BLOCK4]);
    EXPECT_EQ(66, st.bytes[145]);
    EXPECT_EQ(b4[2], st.bytes[ZT624_ST_ADDRESS]);
    EXPECT_EQ(b4[17], st.bytes[161]);
    EXPECT_EQ(0, st.bytes[162]);

    std::vector<uint8_t> b8 = counting(ZT624_BLOCK8_SIZE);
    // Each sensor takes nine block bytes: the kind, then four big-endian words. The second sensor
    // thus starts at byte 9, and its values[3] is the word at 9 + 1 + 3 * 2 = 16.
    zt62x_sensor_entry_t e[2]{};
    zt624_block8_decode(b8.data(), &st, e);
    // Each sensor's first measured value (its third word, after serial number and flags).
    EXPECT_EQ(b8[0], st.bytes[266]);
    EXPECT_EQ(vqx::get_be16(b8.data() + 5), zt62x_rec_u16(st.bytes, 268));
    EXPECT_EQ(b8[9], st.bytes[270]);
    EXPECT_EQ(vqx::get_be16(b8.data() + 14), zt62x_rec_u16(st.bytes, 272));
    EXPECT_EQ(b8[9], e[1].kind);
    EXPECT_EQ(int16_t(vqx::get_be16(b8.data() + 16)), e[1].values[3]);

    std::vector<uint8_t> b16 = counting(ZT624_BLOCK16_SIZE);
    zt624_block16_decode(b16.data(), &st);
    // The last eight-byte entry starts at block byte 68 + 56 = 124 and goes to record byte 348 +
    // 64 = 412, ending at 420, where the zero tail begins.
    const uint8_t *last = b16.data() + 68 + 7 * 8;
    const uint8_t *rec = st.bytes + 348 + 8 * 8;
    EXPECT_EQ(vqx::get_be16(last + 2), zt62x_rec_u16(rec, 2));
    EXPECT_EQ(last[5], rec[4]);
    // One packed byte is split into two record bytes: block byte 128 holds 129, or 0x81, which
    // gives 1 for the low half and 8 for the high half.
    EXPECT_EQ(last[4] & 0x0F, rec[6]);
    EXPECT_EQ(last[4] >> 4, rec[7]);
    for (size_t i = 420; i < ZT624_STATE_SIZE; ++i) {
        ASSERT_EQ(0, st.bytes[i]) << i;
    }

    zt626_state_t s6{};
    std::vector<uint8_t> c1 = counting(ZT626_BLOCK1_SIZE);
    c1[1] = 0;
    zt626_block1_decode(c1.data(), &s6);
    EXPECT_EQ(1, s6.bytes[4]);
    EXPECT_EQ(66, s6.bytes[5]);
    EXPECT_EQ(0, s6.bytes[38]);
    EXPECT_EQ(vqx::get_be32(c1.data() + 133), zt62x_rec_u32(s6.bytes, ZT626_ST_LOG_NEWEST));
    std::vector<uint8_t> c2 = counting(ZT626_BLOCK2_SIZE);
    zt626_block2_decode(c2.data(), &s6);
    EXPECT_EQ(vqx::get_be32(c2.data()), zt62x_rec_u32(s6.bytes, ZT626_ST_CLOCK));
    EXPECT_EQ(c2[50], s6.bytes[ZT626_ST_GAS_FLAGS]);
    EXPECT_EQ(vqx::get_be16(c2.data() + 113), zt62x_rec_u16(s6.bytes, 340));
    std::vector<uint8_t> c8 = counting(ZT626_BLOCK8_SIZE);
    zt626_block8_decode(c8.data(), &s6, e);
    EXPECT_EQ(1, s6.bytes[ZT626_ST_BLOCK8]);
    EXPECT_EQ(vqx::get_be16(c8.data() + 16), zt62x_rec_u16(s6.bytes, 364));
    // The last field checked, at 364, is two bytes wide, so the unused tail starts at 366.
    for (size_t i = 366; i < ZT626_STATE_SIZE; ++i) {
        ASSERT_EQ(0, s6.bytes[i]) << i;
    }
}

TEST(ZT624Records, Zt626Log) {
    std::vector<uint8_t> d = counting(ZT626_LOG_DATA);
    zt626_log_t log{};
    zt626_log_decode(d.data(), &log);
    EXPECT_EQ(vqx::get_be32(d.data()), zt62x_rec_u32(log.bytes, ZT626_LOG_TIME));
    // The phase is one byte on the wire but a 32-bit word in the record.
    EXPECT_EQ(d[4], zt62x_rec_u32(log.bytes, ZT626_LOG_PHASE));
    // The output bytes follow the phase: d[5] is the first, so d[9] is number 4.
    EXPECT_EQ(d[9], log.bytes[ZT626_LOG_OUTPUTS + 4]);
    EXPECT_EQ(0, log.bytes[13]);
    EXPECT_EQ(vqx::get_be16(d.data() + 34), zt62x_rec_u16(log.bytes, ZT626_LOG_CO2_SET));
}

} // namespace
