// The ZT684's records: the feature level, settings by level, the status, and the statistics and
// instant records of all fourteen block types with their K480 readings; records that end early,
// unknown block types and stale slots.
#include "zt7e/zt684_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zt7e_emu.h"
#include "zt7e_emu_fixture.h"

namespace {

using zt7e_emu::zt684_block;

// Copies a value out of the slot by byte position, in the host's byte order. memcpy keeps this
// valid for positions not aligned for T and for slot members of another type.
template <typename T> T at(const zt684_slot_t &s, uint32_t pos) {
    T v;
    memcpy(&v, reinterpret_cast<const uint8_t *>(&s) + pos, sizeof v);
    return v;
}

// The casts to uint8_t matter where char is signed: without them a low byte of 0xF4 would extend
// its sign over the high byte.
uint16_t be16(const std::string &b, size_t i) {
    return uint16_t(uint8_t(b[i]) << 8 | uint8_t(b[i + 1]));
}


// Major 0 keeps the level given in d0. Version 2.x takes the level from the minor number, and one
// without a step of its own keeps the step below: 2.20 gives 19, like 2.19. At 3.0 the given 34 is
// kept while 40 gives 0.
TEST(Zt684Records, FeatureLevels) {
    const struct {
        uint8_t d0, major, minor, level;
    } rows[] = {{30, 0, 0, 30}, {30, 1, 9, 0},   {30, 2, 18, 0},  {30, 2, 19, 19}, {30, 2, 20, 19},
                {30, 2, 21, 20}, {30, 2, 22, 21}, {30, 2, 24, 22}, {30, 2, 25, 30}, {40, 3, 0, 0},
                {34, 3, 0, 34}};
    for (const auto &r : rows)
        EXPECT_EQ(r.level, zt684_level(r.d0, r.major, r.minor))
            << int(r.d0) << " " << int(r.major) << "." << int(r.minor);
}

// One 189-byte block is decoded at four levels. A higher level reads a longer prefix of the same
// layout, so fields beyond the prefix must come out as zero or empty.
TEST(Zt684Records, SettingsByLevel) {
    std::string wire(189, '\0');
    wire.replace(0, 9, "STACJA-01"); // nine characters in a nine-byte field: cut to eight
    wire.replace(12, 4, "1234");
    wire.replace(84, 5, "dane1");
    wire.replace(102, 2, "\x12\x34");
    // Big-endian 0x000003E8, the 1000 expected as rain_calibration.
    wire.replace(104, 4, std::string("\x00\x00\x03\xE8", 4));
    wire[113] = 2;
    wire.replace(115, 2, "\x01\x02");
    wire.replace(134, 5, "gprsu");
    wire[188] = 3;
    // The sizes end just after the fields that a level adds: 117 takes in the snow height at 115,
    // and 189 takes in the port mode at 188. At level 20 the block stops at 115, so snow_present
    // is 0 even though the bytes follow in wire.
    const struct {
        uint32_t level, size;
        uint8_t snow;
        const char *user;
        uint8_t port_mode;
    } rows[] = {{20, 115, 0, "", 0}, {21, 117, 1, "", 0}, {31, 188, 1, "gprsu", 0}, {34, 189, 1, "gprsu", 3}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.level);
        EXPECT_EQ(r.size, zt684_settings_size(r.level));
        zt684_settings_t s;
        zt684_settings_decode(zt7e_test::u8(wire), r.level, &s);
        EXPECT_STREQ("STACJA-0", s.station_id);
        EXPECT_STREQ("1234", s.gsm_pin);
        EXPECT_STREQ("dane1", s.data_password);
        EXPECT_EQ(0x1234, s.option_word);
        EXPECT_EQ(1000u, s.rain_calibration);
        EXPECT_EQ(2, s.utc_offset);
        EXPECT_EQ(r.snow, s.snow_present);
        EXPECT_EQ(r.snow ? 0x0102 : 0, s.snow_height);
        EXPECT_STREQ(r.user, s.gprs_user);
        EXPECT_EQ(r.port_mode, s.modem_port_mode);
        // Encoded back: the same bytes, the cut identifier terminated.
        uint8_t out[ZT684_SETTINGS_MAX];
        ASSERT_EQ(r.size, zt684_settings_encode(&s, r.level, out));
        std::string expect = wire.substr(0, r.size);
        // Byte 8 held the ninth character, '1'. The decoder dropped it, so encoding writes the
        // terminator there.
        expect[8] = '\0';
        EXPECT_EQ(expect, std::string(reinterpret_cast<char *>(out), r.size));
    }
}

// The station's log has two entries, so the count, byte size and first and last numbers can be
// worked out by hand.
TEST(Zt684Records, StatusAndLogStatus) {
    zt7e_emu::zt684_station st;
    st.station_time = 1700000123;
    st.newest_record = 77;
    st.log = {{5, "abc"}, {9, "defg"}};
    const std::string d = st.status();
    zt684_status_t s;
    zt684_status_decode(zt7e_test::u8(d), 31, &s);
    EXPECT_EQ(31, s.level);
    EXPECT_EQ(2019, s.year);
    EXPECT_EQ(2022, s.date2_year);
    EXPECT_STREQ("STAC1", s.station_id);
    EXPECT_EQ(1700000123u, s.station_time);
    EXPECT_EQ(77u, s.newest_record);
    EXPECT_EQ(30, s.byte30);
    EXPECT_EQ(2u, s.log.count);
    // Each log record costs six bytes, its four-byte number and two-byte length, besides its body:
    // 6 + 3 for "abc" and 6 + 4 for "defg" make 19.
    EXPECT_EQ(6u + 3 + 6 + 4, s.log.byte_size);
    EXPECT_EQ(5u, s.log.w3); // the station's 3, plus 2
    EXPECT_EQ(5u, s.log.first);
    EXPECT_EQ(9u, s.log.last);
    // With a count of zero there is no first or last record, and both numbers must read as
    // 0xFFFFFFFF, not as the zeros in the bytes.
    uint8_t empty[24] = {};
    zt684_log_status_t l;
    zt684_log_status_decode(empty, &l);
    EXPECT_EQ(0xFFFFFFFFu, l.first);
    EXPECT_EQ(0xFFFFFFFFu, l.last);
}

// Every block type in both forms: where its serial and first sample land, and the K480 reading
// the slot makes.
TEST(Zt684Records, AllBlockTypesAndTheirReadings) {
    const struct {
        uint32_t type;
        uint32_t kind;           // of the reading
        uint32_t sample_pos;     // slot position of the first sample (0: none)
        size_t sample_src;       // its block bytes
        uint32_t reading_offset; // where the reading holds that sample
    } rows[] = {
        {0, 0, 0, 0, 0},    {1, 1, 0, 0, 0},    {2, 6, 10, 4, 6},   {3, 9, 16, 12, 12},
        {4, 10, 10, 4, 6},  {5, 11, 10, 4, 6},  {6, 12, 10, 4, 6},  {7, 18, 10, 4, 6},
        {8, 19, 14, 6, 10}, {9, 22, 8, 4, 4},   {10, 23, 10, 5, 6}, {11, 14, 14, 5, 10},
        {12, 1, 0, 0, 0},   {13, 7, 12, 4, 4},
    };
    // Both forms use the same rows, since the serial and the first sample sit at the same places
    // in each.
    for (bool instant : {false, true}) {
        std::vector<std::string> blocks;
        for (const auto &r : rows)
            blocks.push_back(zt684_block(r.type, instant, 3 * r.type + 1));
        // Fourteen types, nine slots a record: two records.
        for (size_t first : {size_t(0), size_t(9)}) {
            // The first record takes types 0 to 8 and the second types 9 to 13. std::min stops the
            // second slice at the end of the list.
            std::vector<std::string> part(blocks.begin() + long(first),
                                          blocks.begin() + long(std::min(first + 9, blocks.size())));
            const std::string body = instant ? zt7e_emu::zt684_instant(1000, zt7e_emu::zt684_nine(part))
                                             : zt7e_emu::zt684_statistics(1000, 60, zt7e_emu::zt684_nine(part));
            zt684_data_t d;
            ASSERT_EQ(0, instant ? zt684_instant_record(zt7e_test::u8(body), body.size(), &d)
                                 : zt684_statistics_record(zt7e_test::u8(body), body.size(), &d));
            EXPECT_EQ(1000u, d.time);
            // A statistics record ends its period after it starts, here 1000 + 60. An instant
            // record has a single time, so start and end agree.
            EXPECT_EQ(instant ? 1000u : 1060u, d.end_time);
            for (size_t i = 0; i < part.size(); i++) {
                // Slot numbers start again at 0 in the second record, so the row is first + i:
                // slot 2 there is type 11.
                const auto &r = rows[first + i];
                SCOPED_TRACE(std::to_string(r.type) + (instant ? " instant" : " statistics"));
                const zt684_slot_t &s = d.slots[i];
                ASSERT_EQ(r.type, s.type);
                k480_data_t k;
                zt684_slot_reading(&s, &k);
                EXPECT_EQ(r.kind, k.kind);
                // Types 0, 1 and 12 have no sample position in the table, so for them the type and
                // the reading's kind are the whole check.
                if (r.sample_pos == 0) continue;
                const std::string &b = blocks[first + i];
                // The block has its type in byte 0 and its serial, high byte first, in bytes 1 and
                // 2. The slot keeps the serial at position 4 in host order.
                EXPECT_EQ(be16(b, 1), at<uint16_t>(s, 4)); // serial
                EXPECT_EQ(be16(b, 1), k.serial);
                EXPECT_EQ(be16(b, r.sample_src), at<uint16_t>(s, r.sample_pos));
                uint16_t v;
                // reading_offset counts from byte 4 of the reading, so type 3's sample is looked
                // up at byte 16.
                memcpy(&v, reinterpret_cast<const uint8_t *>(&k) + 4 + r.reading_offset, 2);
                EXPECT_EQ(be16(b, r.sample_src), v);
            }
        }
    }
}

// Covers fields that are computed and not copied: an average, a clamp, widened signs, and times
// made from the record's start plus an offset.
TEST(Zt684Records, DerivedFields) {
    // Type 3: values 2 and 5 present with samples 10 and -3: value 0 is 3.5 rounded away from 0.
    std::string b3 = zt684_block(3, false, 0);
    // Bytes 4 to 11 of a type 3 block flag its eight values. Indexes 1 and 4 are set, which are
    // values 2 and 5 when counted from one.
    for (int k = 0; k < 8; k++)
        b3[size_t(4 + k)] = char(k == 1 || k == 4);
    // Each value has a group of 12 bytes from byte 12 on, so index 1 starts at byte 24. The sample
    // comes first in the group and the minimum time offset at byte 8.
    b3.replace(12 + 12 * 1, 2, std::string("\x00\x0A", 2));
    b3.replace(12 + 12 * 4, 2, std::string("\xFF\xFD", 2));
    b3.replace(12 + 12 * 4 + 8, 2, std::string("\x00\x05", 2)); // minimum time of value 5
    // Type 12: -7 reads as 0 (valid), 0x8000 as no value.
    const std::string m7("\x0C\xFF\xF9", 3), none("\x0C\x80\x00", 3), p25("\x0C\x00\x19", 3);
    // Type 2: value B's sample widened with its sign; a maximum time offset.
    std::string b2 = zt684_block(2, false, 0);
    // 0xFFF4 is -12 as a signed 16-bit number.
    b2.replace(16, 2, std::string("\xFF\xF4", 2));
    b2.replace(14, 2, std::string("\x00\x64", 2));
    const std::string body =
        zt7e_emu::zt684_statistics(5000, 60, zt7e_emu::zt684_nine({b3, m7, none, p25, b2}));
    zt684_data_t d;
    ASSERT_EQ(0, zt684_statistics_record(zt7e_test::u8(body), body.size(), &d));
    const zt684_slot_t &s3 = d.slots[0];
    EXPECT_EQ(K480_CH_ABSENT, at<uint8_t>(s3, 8));
    EXPECT_EQ(K480_CH_VALID, at<uint8_t>(s3, 9));
    EXPECT_EQ(K480_CH_VALID, at<uint8_t>(s3, 32));
    // (10 - 3) / 2 is 3.5, stored as 4. Cutting off the fraction would give 3. Only the two
    // flagged values count; dividing by eight would give less than 1.
    EXPECT_EQ(4, at<int16_t>(s3, 34));
    // The minimum times are four bytes each from position 84 on. Index 4 holds the start 5000 plus
    // the offset 5.
    EXPECT_EQ(5005u, at<uint32_t>(s3, 84 + 4 * 4));
    k480_data_t k;
    zt684_slot_reading(&s3, &k);
    EXPECT_EQ(4, k.k9.avg_value);
    EXPECT_EQ(-3, k.k9.value[4]);
    EXPECT_EQ(1, at<uint8_t>(d.slots[1], 4));
    // The flag at 4 stays valid while the value at 6 is raised from -7 to 0; slot 2, with 0x8000,
    // has the flag cleared instead.
    EXPECT_EQ(0, at<int16_t>(d.slots[1], 6));
    EXPECT_EQ(0, at<uint8_t>(d.slots[2], 4));
    EXPECT_EQ(1, at<uint8_t>(d.slots[3], 4));
    EXPECT_EQ(25, at<int16_t>(d.slots[3], 6));
    EXPECT_EQ(-12, at<int32_t>(d.slots[4], 12));
    // The record starts at 5000 and the block's offset is 0x64, so the time is 5100.
    EXPECT_EQ(5100u, at<uint32_t>(d.slots[4], 28));
    zt684_slot_reading(&d.slots[4], &k);
    EXPECT_EQ(-12, k.k6.value2);
    // No value present: status 2 and no value 0.
    std::string empty3 = zt684_block(3, false, 0);
    for (int i = 0; i < 8; i++)
        empty3[size_t(4 + i)] = 0;
    // With no flagged value the average has nothing to divide by, so this also covers the zero
    // count.
    const std::string body2 = zt7e_emu::zt684_statistics(0, 0, zt7e_emu::zt684_nine({empty3}));
    ASSERT_EQ(0, zt684_statistics_record(zt7e_test::u8(body2), body2.size(), &d));
    EXPECT_EQ(K480_CH_ABSENT, at<uint8_t>(d.slots[0], 32));
    EXPECT_EQ(0, at<int16_t>(d.slots[0], 34));
}

// Unreadable records must give 13, and a slot must be cleared before it is filled again.
TEST(Zt684Records, RecordsThatCannotBeReadAndStaleSlots) {
    const std::string good = zt7e_emu::zt684_instant(1, zt7e_emu::zt684_nine({zt684_block(2, true, 5)}));
    const struct {
        const char *what;
        std::string body;
    } bad[] = {
        {"eight blocks only", good.substr(0, good.size() - 1)},
        {"block past the end", zt7e_emu::zt684_instant(1, {zt684_block(2, true, 5).substr(0, 7)})},
        {"type 14", zt7e_emu::zt684_instant(1, zt7e_emu::zt684_nine({std::string(1, '\x0E')}))},
        {"no time", std::string(3, '\0')},
    };
    for (const auto &b : bad) {
        zt684_data_t d;
        EXPECT_EQ(13, zt684_instant_record(zt7e_test::u8(b.body), b.body.size(), &d)) << b.what;
    }
    // A slot filled by a long block, then by a short one: nothing of the first stays.
    zt684_data_t d;
    // The large start time and the statistics form fill position 44, which the shorter instant
    // form must bring back to zero.
    const std::string stat = zt7e_emu::zt684_statistics(1700000000, 1, zt7e_emu::zt684_nine({zt684_block(2, false, 9)}));
    ASSERT_EQ(0, zt684_statistics_record(zt7e_test::u8(stat), stat.size(), &d));
    EXPECT_NE(0u, at<uint32_t>(d.slots[0], 44));
    // d is handed over again without being cleared, which is the point of this step.
    ASSERT_EQ(0, zt684_instant_record(zt7e_test::u8(good), good.size(), &d));
    EXPECT_EQ(0u, at<uint32_t>(d.slots[0], 44));

    // Log records: an instant and a statistics body; a length past the bytes; the count bound.
    const std::string rec = zt7e_emu::be32(7) + zt7e_emu::be16(unsigned(good.size())) + good +
                            zt7e_emu::be32(8) + zt7e_emu::be16(unsigned(stat.size())) + stat;
    zt684_log_record_t out[2];
    uint32_t n = 0;
    ASSERT_EQ(0, zt684_log_records(zt7e_test::u8(rec), rec.size(), 2, out, &n));
    ASSERT_EQ(2u, n);
    EXPECT_EQ(uint32_t(ZT684_LOG_INSTANT), out[0].kind);
    EXPECT_EQ(7u, out[0].number);
    EXPECT_EQ(uint32_t(ZT684_LOG_STATISTICS), out[1].kind);
    // Room for one record is a limit and not an error: the call succeeds with the first record and
    // leaves the second.
    ASSERT_EQ(0, zt684_log_records(zt7e_test::u8(rec), rec.size(), 1, out, &n));
    EXPECT_EQ(1u, n);
    // One byte less makes the second record's length reach past the data, so the call fails
    // although the first record is whole.
    EXPECT_EQ(13, zt684_log_records(zt7e_test::u8(rec), rec.size() - 1, 2, out, &n));
}

} // namespace
