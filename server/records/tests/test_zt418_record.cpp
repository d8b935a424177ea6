// The ZT418 regulator's current-data record through its model-table row, and the single-value
// record of its functions 14-17, the two-position parameters and the track byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt418_record.h"

namespace {

TEST(zt418_record, named_fields_round_trip_in_the_per_track_order) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT418");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 38u);
    EXPECT_EQ(row->size, uint32_t(VQXS_ZT418_DATA_SIZE));
    EXPECT_EQ(row->version, VQXS_ZT418_RECORD_VERSION);

    zt418_data_t r{};
    for (int i = 0; i < VQXS_ZT418_IDENT_SIZE; ++i)
        r.ident[i] = uint8_t(i + 1);
    r.has_t1 = r.readings_valid = r.measure_valid = 1;
    r.t1 = 1234;
    r.rh = 4567;
    r.relay[4] = 1;
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < ZT418_P_COUNT; ++i) {
            r.param[t][i] = (t + 1) * 100 + i;
            r.param_valid[t][i] = uint8_t(i % 2);
        }
    r.pos[1] = 12.5;
    r.pid[1][ZT418_PID_CV] = 42.25;
    r.sp2 = -150;
    r.sp2_valid = 1;
    const std::vector<uint8_t> bytes = record_test::encode(row->codec, &r, row->version);
    // The identification block first as it is, then the flags and the readings.
    EXPECT_EQ(0, std::memcmp(bytes.data(), r.ident, VQXS_ZT418_IDENT_SIZE));
    EXPECT_EQ(bytes[32], 1); // has_t1
    // Track A's twelve values, then its twelve flags, then track B's.
    const size_t params = 32 + 7 + 16 + 5 + 6;
    EXPECT_EQ(bytes[params], 100);
    EXPECT_EQ(bytes[params + 4 * 11], 111);
    EXPECT_EQ(bytes[params + 48 + 1], 1); // track A's kp flag
    EXPECT_EQ(bytes[params + 60], 200);   // track B's set point
    zt418_data_t back{};
    ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
    EXPECT_EQ(back.param[1][ZT418_P_CV_LOCK], 211);
    EXPECT_EQ(back.param_valid[0][ZT418_P_KP], 1);
    EXPECT_DOUBLE_EQ(back.pos[1], 12.5);
    EXPECT_DOUBLE_EQ(back.pid[1][ZT418_PID_CV], 42.25);
    EXPECT_EQ(back.sp2, -150);
    EXPECT_EQ(back.relay[4], 1);
    EXPECT_EQ(bytes, record_test::encode(row->codec, &back, row->version));
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    zt418_data_t partial{};
    EXPECT_NE(0, record_test::decode(row->codec, cut, &partial, row->version));

    zt418_control_t control{};
    control.value[1][ZT418_P_KP] = 15;
    control.flag[1][ZT418_P_KP] = 1;
    const std::vector<uint8_t> control_bytes =
        record_test::encode(vqxs_zt418_control_serialize, &control);
    ASSERT_EQ(control_bytes.size(), 150u);
    EXPECT_EQ(control_bytes[65 + 4], 15); // track B's values after track A's 13 values and 13 flags
    EXPECT_EQ(control_bytes[65 + 52 + 1], 1);

    zt418_sp_t sp{{2150, -150}, {{1, 0, 0, 0, 1}, {0, 0, 0, 0, 1}}};
    const std::vector<uint8_t> sp_bytes = record_test::encode(vqxs_zt418_sp_serialize, &sp);
    ASSERT_EQ(sp_bytes.size(), 18u); // per track the set point, then its five flags
    EXPECT_EQ(sp_bytes[4], 1);
    EXPECT_EQ(sp_bytes[9], 0x6A); // -150, track B
    zt418_cv_request_t cv{{1, 0}, {42.5, 0}, {1, 0}};
    EXPECT_EQ(record_test::encode(vqxs_zt418_cv_serialize, &cv).size(), 20u);

    // Functions 4 and 5: per track its eleven values, then its eleven flags; function 4's
    // request is the track byte.
    zt418_param_b_t param_b{};
    param_b.value[1][0] = 7;
    param_b.flag[1][10] = 1;
    const std::vector<uint8_t> param_b_bytes =
        record_test::encode(vqxs_zt418_param_b_serialize, &param_b);
    ASSERT_EQ(param_b_bytes.size(), 110u);
    EXPECT_EQ(param_b_bytes[55], 7);
    EXPECT_EQ(param_b_bytes[109], 1);
    zt418_param_b_t param_b_back{};
    ASSERT_EQ(0, record_test::decode(vqxs_zt418_param_b_serialize, param_b_bytes, &param_b_back));
    EXPECT_EQ(param_b_back.value[1][0], 7);
    EXPECT_EQ(param_b_back.flag[1][10], 1);
    zt418_track_t track{1};
    EXPECT_EQ(record_test::encode(vqxs_zt418_track_serialize, &track), std::vector<uint8_t>{1});

    zt418_word_t word{1012};
    EXPECT_EQ(record_test::encode(vqxs_zt418_word_serialize, &word),
              (std::vector<uint8_t>{0xF4, 0x03}));
}

} // namespace
