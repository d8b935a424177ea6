// The ZT428 module's current-data record through its model-table row (inputs by their type)
// and its function records.
#include <gtest/gtest.h>

#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt428_record.h"

namespace {

TEST(zt428_record, inputs_travel_by_their_type) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT428");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 42u);
    EXPECT_EQ(row->size, uint32_t(VQXS_ZT428_DATA_SIZE));
    EXPECT_EQ(row->version, VQXS_ZT428_RECORD_VERSION);
    zt428_data_t r{};
    r.address = 3;
    r.version_major = 1;
    r.version_minor = 13;
    r.serial = 4281;
    r.device_time = 1700000000;
    r.input[0].type = VQXS_ZT428_INPUT_RAIN;
    r.input[0].rain.rain_sum = 12000;
    r.input[0].rain.rain_reset_time = 1690000000;
    r.input[2].type = VQXS_ZT428_INPUT_K480;
    r.input[2].reading.kind = 6;
    r.input[2].reading.k6.serial = 0x1234;
    r.input[2].reading.k6.value1 = 456;
    r.log_read_progress = 40;
    const std::vector<uint8_t> bytes = record_test::encode(row->codec, &r, row->version);
    // Head 13 bytes, the rain input 12, an empty input 4, the sensor's K480 record, two empty
    // inputs, the progress.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[13], VQXS_ZT428_INPUT_RAIN);
    EXPECT_EQ(bytes[17], uint8_t(12000 & 0xFF));
    EXPECT_EQ(bytes[25], VQXS_ZT428_INPUT_NONE);
    EXPECT_EQ(bytes[29], VQXS_ZT428_INPUT_K480);
    EXPECT_EQ(bytes.back(), 40);
    zt428_data_t back{};
    ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
    EXPECT_EQ(back.input[0].rain.rain_sum, 12000u);
    EXPECT_EQ(back.input[2].reading.k6.value1, 456);
    EXPECT_EQ(bytes, record_test::encode(row->codec, &back, row->version));
    // An input of a type the record does not know does not decode.
    std::vector<uint8_t> bad = bytes;
    bad[25] = 9;
    zt428_data_t refused{};
    EXPECT_NE(0, record_test::decode(row->codec, bad, &refused, row->version));

    zt428_address_t change{7, 1};
    EXPECT_EQ(record_test::encode(vqxs_zt428_address_serialize, &change),
              (std::vector<uint8_t>{7, 1}));
    zt428_value_t period{600};
    EXPECT_EQ(record_test::encode(vqxs_zt428_word_serialize, &period),
              (std::vector<uint8_t>{0x58, 0x02}));
}

} // namespace
