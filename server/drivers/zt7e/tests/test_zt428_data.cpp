// The ZT428's data blocks and log records: the layouts by firmware, each kind of channel, the
// five-character values of the text form, and the blocks and records that cannot be read.
#include "zt7e/zt428_data.h"

#include <gtest/gtest.h>

#include <string>

#include "common/sys/time.h"
#include "k480/k480_frame.h"
#include "zt7e_emu_fixture.h"

namespace {

using zt7e_test::zt652_channel;

// The leading byte counts itself, the length bytes and the data: five lengths with four data bytes
// give 1 + 5 + 4 = 10. It is a single byte, so a block built here must stay within 255 bytes in
// all.
std::string block(const std::string &lengths, const std::string &data) {
    return std::string(1, char(1 + lengths.size() + data.size())) + lengths + data;
}

TEST(Zt428Data, FiveCharacterValues) {
    const struct {
        const char *field;
        uint8_t state;
        int16_t value;
    } cases[] = {
        {"-0012", K480_CH_VALID, -12}, {"10000", K480_CH_VALID, 10000},
        {"00215", K480_CH_VALID, 215}, {"32767", K480_CH_VALID, 32767},
        {"?----", K480_CH_ABSENT, 77}, // no value: the old one stays
    };
    for (const auto &c : cases) {
        // State 9 and value 77 are marks that show what the call wrote. For "?----" the state must
        // turn to absent while 77 survives, so a zero written for a missing value would fail here.
        uint8_t state = 9;
        int16_t value = 77;
        zt428_text_value(reinterpret_cast<const uint8_t *>(c.field), &state, &value);
        EXPECT_EQ(c.state, state) << c.field;
        EXPECT_EQ(c.value, value) << c.field;
    }
}

TEST(Zt428Data, BlocksByFirmwareAndChannelKinds) {
    // Status bit 2 set; serial 0x1234 as characters 3, 4, 1, 2 = 1, 2, 3, 4; value 0 "00215",
    // values 1-8: -0012, ?, 10000, then zeros.
    std::string text = std::string("\x04") + "3412" + "00215" + "-0012" + "?????" + "10000";
    // The text so far is 1 + 4 + 4 x 5 = 25 characters. Five more fields bring it to 50, which is
    // the length announced for channel 3 below and makes nine values of five characters.
    while (text.size() < 50)
        text += "00000";
    const std::string counter("\x0A\x00\x00\x00", 4);
    const std::string frame = zt652_channel(0x0777, 611, -35);
    // One length per channel, 0 to 4. The two zeros are empty channels that take no data, so the
    // frame that follows the counter belongs to channel 2 and the text to channel 3.
    const std::string with0 = block(std::string{4, 0, char(frame.size()), 50, 0}, counter + frame + text);
    const std::string without0 = block(std::string{char(frame.size()), 0, 0, 0}, frame);

    zt428_slot_t s[ZT428_CHANNELS];
    ASSERT_EQ(0, zt428_data_block(zt7e_test::u8(with0), with0.size(), ZT428_FW(1, 5), 1000, s));
    EXPECT_EQ(uint32_t(ZT428_SLOT_COUNTER), s[0].state);
    EXPECT_EQ(10000u, s[0].rain.counter); // 10 x the rain factor 1000
    EXPECT_EQ(uint32_t(ZT428_SLOT_NONE), s[1].state);
    ASSERT_EQ(uint32_t(ZT428_SLOT_READING), s[2].state);
    EXPECT_EQ(6u, s[2].reading.kind);
    EXPECT_EQ(0x0777, s[2].reading.k6.serial);
    EXPECT_EQ(611, s[2].reading.k6.value1);
    EXPECT_EQ(-35, s[2].reading.k6.value2);
    ASSERT_EQ(uint32_t(ZT428_SLOT_READING), s[3].state);
    const k480_kind9_t &k = s[3].reading.k9;
    EXPECT_EQ(9u, s[3].reading.kind);
    EXPECT_EQ(0x1234, k.serial);
    // The status byte 0x04 arrives here as 1: the bit is tested, its weight is not kept.
    EXPECT_EQ(1, k.a);
    EXPECT_EQ(215, k.avg_value);
    EXPECT_EQ(-12, k.value[0]);
    EXPECT_EQ(K480_CH_ABSENT, k.state[1]);
    EXPECT_EQ(10000, k.value[2]);
    EXPECT_EQ(uint32_t(ZT428_SLOT_NONE), s[4].state);

    // Firmware 1.04: four length bytes, channel 0 absent.
    ASSERT_EQ(0, zt428_data_block(zt7e_test::u8(without0), without0.size(), ZT428_FW(1, 4), 1000, s));
    EXPECT_EQ(uint32_t(ZT428_SLOT_NONE), s[0].state);
    EXPECT_EQ(uint32_t(ZT428_SLOT_READING), s[1].state);
    EXPECT_EQ(611, s[1].reading.k6.value1);
}

TEST(Zt428Data, BlocksThatCannotBeReadLeaveTheSlots) {
    const std::string frame = zt652_channel(1, 2, 3);
    // Each case leaves one reason to refuse. The 60 bytes of the first are all there, so just the
    // limit of 59 can stop it. In the second the leading byte fits the shortened data, so the
    // channel's own length has to be held against what is left. The third ends before its five
    // lengths do.
    const struct {
        const char *what;
        std::string block;
    } cases[] = {
        {"channel longer than 59", block(std::string{0, 60, 0, 0, 0}, std::string(60, '\x01'))},
        {"data beyond the bytes", block(std::string{0, char(frame.size()), 0, 0, 0}, frame.substr(2))},
        {"lengths cut short", std::string("\x03\x00\x00", 3)},
    };
    for (const auto &c : cases) {
        zt428_slot_t s[ZT428_CHANNELS];
        // The mark 7 must outlive the refusal: a caller's slots keep what they held when a block
        // gives 13.
        s[1].state = 7;
        EXPECT_EQ(13, zt428_data_block(zt7e_test::u8(c.block), c.block.size(), ZT428_FW(1, 13), 1, s)) << c.what;
        EXPECT_EQ(7u, s[1].state) << c.what;
    }
}

TEST(Zt428Data, LogRecordsStepByTheirBlockLength) {
    // The module's clock carries no year, so the year comes from the date now. Without a fixed
    // date the expected seconds would depend on the day the test runs.
    sys_fake_clock_install(1000000, 1700000000, 0); // 2023-11-14: December's year is 2023
    const std::string b1 = block(std::string{4, 0, 0, 0, 0}, std::string("\x01\x00\x00\x00", 4));
    const std::string b2 = block(std::string{4, 0, 0, 0, 0}, std::string("\x02\x00\x00\x00", 4));
    const std::string clock1("\x00\x30\x15\x10\x19\x11", 6), clock2("\x00\x00\x00\x00\x01\x12", 6);
    // A record is six clock bytes and a block, here 6 + 10 = 16 bytes. The second record is found
    // through the leading byte of the first one's block.
    const std::string log = clock1 + b1 + clock2 + b2;
    zt428_log_record_t r[2];
    ASSERT_EQ(0, zt428_log_records(zt7e_test::u8(log), log.size(), 2, ZT428_FW(1, 13), 5, r));
    EXPECT_EQ(1700388930u, r[0].time); // 2023-11-19 10:15:30
    EXPECT_EQ(5u, r[0].slots[0].rain.counter);
    EXPECT_EQ(1701388800u, r[1].time); // 2023-12-01 00:00:00
    EXPECT_EQ(10u, r[1].slots[0].rain.counter);
    // A record past the bytes, and a clock the calendar rejects (the 32nd).
    EXPECT_EQ(13, zt428_log_records(zt7e_test::u8(log), log.size() - 1, 2, ZT428_FW(1, 13), 5, r));
    const std::string bad = std::string("\x00\x00\x00\x00\x32\x11", 6) + b1;
    EXPECT_EQ(13, zt428_log_records(zt7e_test::u8(bad), bad.size(), 1, ZT428_FW(1, 13), 5, r));
    sys_fake_clock_remove();
}

} // namespace
