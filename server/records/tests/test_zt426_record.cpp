// The ZT426 module's current-data record through its model-table row, and the parts its read
// functions answer.
#include <gtest/gtest.h>

#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt426_record.h"

namespace {

// Encodes one ZT426 record through its table row, compares it with literal little-endian bytes and
// decodes it back. The same struct then goes through the three part serializers, whose sizes add
// up to the whole record: 6 + 9 + 2 = 17.
TEST(zt426_record, record_and_its_parts_in_wire_order) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT426");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 41u);
    EXPECT_EQ(row->size, uint32_t(VQXS_ZT426_DATA_SIZE));
    EXPECT_EQ(row->version, VQXS_ZT426_RECORD_VERSION);
    // The values show width and sign on the wire: 2024 is 0x07E8 in two bytes, and -12 fills four
    // bytes as F4 FF FF FF.
    zt426_data_t r{5, 1, 23, 9, 2024, 1, 0x1234, 456, -12, 1234};
    const std::vector<uint8_t> bytes = record_test::encode(row->codec, &r, row->version);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 1, 23, 9, 0xE8, 0x07, 1, 0x34, 0x12, 0xC8, 0x01, 0xF4,
                                           0xFF, 0xFF, 0xFF, 0xD2, 0x04}));
    zt426_data_t back{};
    ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
    EXPECT_EQ(bytes, record_test::encode(row->codec, &back, row->version));
    EXPECT_EQ(back.sensor_t, -12);
    EXPECT_EQ(back.serial, 1234);
    EXPECT_EQ(record_test::encode(vqxs_zt426_version_serialize, &r).size(), 6u);
    EXPECT_EQ(record_test::encode(vqxs_zt426_sensor_serialize, &r).size(), 9u);
    EXPECT_EQ(record_test::encode(vqxs_zt426_serial_serialize, &r).size(), 2u);
    zt426_data_t partial{};
    // The input ends one byte into the sensor part, so the decode has to fail.
    EXPECT_NE(0, record_test::decode(row->codec, {5, 1, 23, 9, 0xE8, 0x07, 2}, &partial));
}

} // namespace
