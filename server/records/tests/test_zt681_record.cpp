// The ZT681 concentrator's current-data record through its model-table row (the configured
// flags by record version) and its function records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt681_record.h"

namespace {

TEST(zt681_record, channels_and_configured_flags_by_version) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT681");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 47u);
    EXPECT_EQ(row->size, uint32_t(VQXS_ZT681_DATA_SIZE));
    EXPECT_EQ(row->version, VQXS_ZT681_RECORD_VERSION);
    zt681_data_t r{};
    r.input_count = 4;
    r.fw_major = 1;
    r.fw_minor = 21;
    r.current_time = 1700000000;
    r.read_count = VQXS_ZT681_NO_READ;
    r.channel[1] = {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 101, 0, 0, 10132, 0};
    r.configured[0] = r.configured[1] = 1;
    const std::vector<uint8_t> bytes = record_test::encode(row->codec, &r, row->version);
    // Head 23 bytes, sixteen channels of 22, the sixteen flags.
    ASSERT_EQ(bytes.size(), 23u + 16 * 22 + 16);
    EXPECT_EQ(bytes[23 + 22 + 1], 1);             // channel 1's type
    EXPECT_EQ(bytes[23 + 22 + 18], 10132 & 0xFF); // its pressure
    zt681_data_t back{};
    ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
    EXPECT_EQ(back.channel[1].pressure, 10132);
    EXPECT_EQ(back.configured[2], 0);
    EXPECT_EQ(bytes, record_test::encode(row->codec, &back, row->version));
    // Versions 1 and 2 carry no configured flags and decode as all set.
    const std::vector<uint8_t> old(bytes.begin(), bytes.end() - 16);
    zt681_data_t older{};
    ASSERT_EQ(0, record_test::decode(row->codec, old, &older, 2));
    for (uint8_t f : older.configured)
        EXPECT_EQ(f, 1);

    zt681_value_t ack{2};
    EXPECT_EQ(record_test::encode(vqxs_zt681_ack_serialize, &ack), (std::vector<uint8_t>{2}));

    // The recording mode: the sixteen {input, mode} pairs, then the period and the memory-full
    // mode.
    zt681_log_mode_t mode{};
    mode.input[15] = 15;
    mode.mode[15] = 2;
    mode.period = 120;
    mode.full_mode = 1;
    const std::vector<uint8_t> mode_bytes = record_test::encode(vqxs_zt681_log_mode_serialize, &mode);
    ASSERT_EQ(mode_bytes.size(), 34u);
    EXPECT_EQ(mode_bytes[30], 15);
    EXPECT_EQ(mode_bytes[31], 2);
    EXPECT_EQ(mode_bytes[32], 120);
    EXPECT_EQ(mode_bytes[33], 1);
    zt681_log_mode_t mode_back{};
    ASSERT_EQ(0, record_test::decode(vqxs_zt681_log_mode_serialize, mode_bytes, &mode_back));
    EXPECT_EQ(std::memcmp(&mode_back, &mode, sizeof mode), 0);
}

// The alarm settings lie at the bytes the client edits: entry n at 10n (its thresholds signed at
// 4 and 6), the setting at 160, the six fields from 162, the extension flag, the extension
// inputs, the output mode and the acknowledgement flag at 174-177.
TEST(zt681_record, alarm_settings_at_their_offsets) {
    zt681_alarm_settings_t r{};
    r.entry[2].input = 2;
    r.entry[2].output[0] = 6;
    r.entry[2].output[1] = 1;
    r.entry[2].reserved3 = 0xA5;
    r.entry[2].threshold[0] = -150;
    r.entry[2].threshold[1] = 0x1234;
    r.entry[2].value = 9;
    r.entry[2].reserved9 = 0x5A;
    r.setting = 3;
    r.reserved161 = 0x77;
    r.field[0] = 0x0102;
    r.field[5] = 0xFEDC;
    r.extension = 1;
    r.extension_count = 3;
    r.output_mode = 2;
    r.ack_supported = 1;
    const std::vector<uint8_t> b = record_test::encode(vqxs_zt681_alarm_settings_serialize, &r);
    ASSERT_EQ(b.size(), size_t(VQXS_ZT681_ALARM_SETTINGS_SIZE));
    const std::vector<uint8_t> entry(b.begin() + 20, b.begin() + 30);
    EXPECT_EQ(entry, (std::vector<uint8_t>{2, 6, 1, 0xA5, 0x6A, 0xFF, 0x34, 0x12, 9, 0x5A}));
    EXPECT_EQ(b[160], 3);
    EXPECT_EQ(b[161], 0x77);
    EXPECT_EQ(b[162], 0x02);
    EXPECT_EQ(b[163], 0x01);
    EXPECT_EQ(b[172], 0xDC);
    EXPECT_EQ(b[173], 0xFE);
    EXPECT_EQ((std::vector<uint8_t>(b.begin() + 174, b.end())),
              (std::vector<uint8_t>{1, 3, 2, 1}));
    zt681_alarm_settings_t back{};
    ASSERT_EQ(0, record_test::decode(vqxs_zt681_alarm_settings_serialize, b, &back));
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // A short record does not decode.
    const std::vector<uint8_t> shorter(b.begin(), b.end() - 1);
    EXPECT_NE(0, record_test::decode(vqxs_zt681_alarm_settings_serialize, shorter, &back));
}

} // namespace
