// The ZT952 meter's current-data record and its row in the model table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt952_record.h"

namespace {

TEST(zt952_record, raw_blocks_in_order_and_short_records_refused) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT952");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(112u, row->type);
    EXPECT_EQ(268u, row->size);
    EXPECT_EQ(3, row->version);

    vqxs_zt952_data_t data;
    // The pattern runs over the whole struct by byte, wrapping at 256, so the round trip can be
    // compared with memcmp.
    for (size_t i = 0; i < sizeof data; ++i) reinterpret_cast<uint8_t *>(&data)[i] = uint8_t(i * 3);
    std::vector<uint8_t> bytes = record_test::encode(row->codec, &data, row->version);
    ASSERT_EQ(268u, bytes.size());
    // Information first, then status at 68, configuration at 188.
    EXPECT_EQ(data.info[0], bytes[0]);
    EXPECT_EQ(data.status[0], bytes[68]);
    // The last configuration byte is also the last of the record: 188 + 79 = 267. The three blocks
    // take 68, 120 and 80 bytes.
    EXPECT_EQ(data.cfg[79], bytes[267]);

    vqxs_zt952_data_t back{};
    ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
    EXPECT_EQ(0, std::memcmp(&back, &data, sizeof data));

    // Starts as zeros, so the comparison below proves that a record one byte short is refused
    // before anything is stored.
    vqxs_zt952_data_t kept{};
    bytes.pop_back();
    EXPECT_NE(0, record_test::decode(row->codec, bytes, &kept, row->version));
    const vqxs_zt952_data_t zero{};
    EXPECT_EQ(0, std::memcmp(&kept, &zero, sizeof kept));
}

} // namespace
