// The ZT622 controller's current-data record: its row in the model table, the places a client
// reads the decoded blocks at, the round trip, and short records refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt622_record.h"

namespace {

TEST(zt622_record, row_places_round_trip_and_short_records) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT622");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(55u, row->type);
    EXPECT_EQ(1216u, row->size);

    // A level-34 status block: clock, room RH, the outside pair the controller sees.
    std::vector<uint8_t> wire(zt622_status_size(34), 0);
    vqx::put_be32(wire.data(), 1700000000u);
    vqx::put_be16(wire.data() + 53, 875);
    vqx::put_be16(wire.data() + 207, 650);
    zt622_current_t cur{};
    zt622_status_decode(wire.data(), 34, &cur.status);
    cur.status_present = 1;
    cur.address = 7;
    cur.log_progress = 1000;
    std::vector<uint8_t> bytes = record_test::encode(row->codec, &cur, row->version);
    ASSERT_EQ(1216u, bytes.size());
    EXPECT_EQ(1, bytes[88]);
    EXPECT_EQ(1700000000u, vqx::get_le32(bytes.data() + 224));
    EXPECT_EQ(7, bytes[1120]);
    EXPECT_EQ(1000, vqx::get_le16(bytes.data() + 1104));

    zt622_current_t back{};
    ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
    EXPECT_EQ(0, std::memcmp(&back, &cur, sizeof cur));
    EXPECT_EQ(875, back.status.values[4]);
    EXPECT_EQ(650, back.status.outside_rh);

    zt622_current_t kept{};
    bytes.pop_back();
    EXPECT_NE(0, record_test::decode(row->codec, bytes, &kept, row->version));
    const zt622_current_t zero{};
    EXPECT_EQ(0, std::memcmp(&kept, &zero, sizeof kept));
}

// Levels up to 20: the extended status block fills the fields level 21 sends in the status
// block, and the input kinds come from the configuration flags.
TEST(zt622_record, extended_status_and_input_kinds) {
    const struct {
        uint16_t config_flags;
        uint8_t byte55;
        uint8_t kinds[15];
    } cases[] = {
        {0x0001, 0, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x0002, 0, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x0002, 1, {0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // the pair
        {0x003C, 0, {0, 0, 0, 0, 5, 6, 9, 7, 0, 0, 0, 0, 0, 0, 0}},
        {0x1FC0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 10, 10, 12}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config_flags);
        std::vector<uint8_t> wire(zt622_status_size(20), 0);
        vqx::put_be16(wire.data() + 24, c.config_flags);
        std::vector<uint8_t> ext(56, 0);
        vqx::put_be32(ext.data(), 90);
        vqx::put_be16(ext.data() + 20, 111);
        vqx::put_be16(ext.data() + 28, 222);
        ext[55] = c.byte55;
        zt622_status_t s{};
        zt622_status_decode(wire.data(), 20, &s);
        EXPECT_EQ(-1, s.phase_time);
        zt622_ext_status_decode(ext.data(), &s);
        EXPECT_EQ(90, s.phase_time);
        EXPECT_EQ(111, s.inputs[0]);
        EXPECT_EQ(222, s.inputs[8]);
        EXPECT_EQ(ZT622_NO_VALUE16, s.aux[0]);
        EXPECT_EQ(0, std::memcmp(c.kinds, s.input_kinds, 15));
    }
}

TEST(zt622_record, identity_forms_and_refusals) {
    std::vector<uint8_t> o(31, 0);
    o[30] = 1;
    o[22] = 1; // version B 1.0.17: level 1, variant h
    o[24] = 17;
    zt622_identity_t id{};
    char variant = 0;
    ASSERT_EQ(0, zt622_identity_decode(o.data(), o.size(), &id, &variant));
    EXPECT_EQ('h', variant);
    o[24] = 16;
    ASSERT_EQ(0, zt622_identity_decode(o.data(), o.size(), &id, &variant));
    EXPECT_EQ('g', variant);
    o[23] = 1; // 1.1: not a level-1 controller's version
    EXPECT_EQ(13, zt622_identity_decode(o.data(), o.size(), &id, &variant));
    EXPECT_EQ(13, zt622_identity_decode(o.data(), 30, &id, &variant));
    EXPECT_EQ(13, zt622_identity_decode(o.data(), 32, &id, &variant));
}

} // namespace
