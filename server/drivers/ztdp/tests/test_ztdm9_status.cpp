// Decoders of the ZTDM9 status blocks, values, compact sensor readings and data-log entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ztdp/zt424.h"
#include "ztdp/zt438.h"
#include "ztdp/ztdm9_k480.h"
#include "ztdp/ztdm9_status.h"

namespace {

using ztdm9_st_bytes = std::vector<uint8_t>;

const ztdm9_model_shape_t &ztdm9_st_424() { return zt424_model.shape; }
const ztdm9_model_shape_t &ztdm9_st_438() { return zt438_model.shape; }

// A value entry {id, type, 0, d, data}.
ztdm9_st_bytes ztdm9_st_entry(uint8_t id, uint8_t type, ztdm9_st_bytes data) {
    ztdm9_st_bytes e = {id, type, 0, uint8_t(data.size())};
    e.insert(e.end(), data.begin(), data.end());
    return e;
}

TEST(Ztdm9Status, BlockSizesByLevelAndModel) {
    struct row {
        const char *what;
        bool large;
        uint32_t level;
        uint32_t bit;
        size_t size;
    } rows[] = {
        {"b0", false, 20, 0, 4},        {"b4 position", false, 20, 4, 7},
        {"b6 tags 424", false, 20, 6, 24}, {"b6 tags 438", true, 20, 6, 28},
        {"b10", false, 20, 10, 49},     {"b12 level 16", false, 16, 12, 4},
        {"b12 level 17", false, 17, 12, 8}, {"b14", false, 20, 14, 30},
        {"b15", false, 20, 15, 20},     {"b16 424", false, 20, 16, 36},
        {"b16 438", true, 20, 16, 72},  {"b17 level 13", false, 13, 17, 2},
        {"b17 level 14", false, 14, 17, 4}, {"b18 438", true, 20, 18, 32},
        {"b23", false, 20, 23, 26},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const ztdm9_model_shape_t &shape = r.large ? ztdm9_st_438() : ztdm9_st_424();
        ztdm9_st_bytes data(r.size, 0x11);
        ztdm9_status_blocks_t out = {};
        size_t pos = 0;
        EXPECT_EQ(0, ztdm9_decode_status_block(&shape, r.level, r.bit, data.data(), data.size(), &pos, &out));
        EXPECT_EQ(r.size, pos);
        // One byte short fails.
        pos = 0;
        EXPECT_EQ(13, ztdm9_decode_status_block(&shape, r.level, r.bit, data.data(), r.size - 1, &pos, &out));
        EXPECT_EQ(0u, pos);
    }
}

TEST(Ztdm9Status, FieldsAndConversions) {
    ztdm9_status_blocks_t out = {};
    size_t pos = 0;
    ztdm9_st_bytes b17 = {0x12, 0x34};
    ASSERT_EQ(0, ztdm9_decode_status_block(&ztdm9_st_424(), 13, 17, b17.data(), 2, &pos, &out));
    EXPECT_EQ(0x1234, out.b17[0]);
    EXPECT_EQ(0x8000, out.b17[1]);
    ztdm9_st_bytes b4 = {0, 0, 1, 0, 0, 2, 0xA5};
    pos = 0;
    ASSERT_EQ(0, ztdm9_decode_status_block(&ztdm9_st_424(), 20, 4, b4.data(), 7, &pos, &out));
    EXPECT_EQ(256u, out.b4.block);
    EXPECT_EQ(2u, out.b4.offset);
    EXPECT_EQ(5, out.b4.low);
    EXPECT_EQ(10, out.b4.high);
    ztdm9_st_bytes b15(20, 'A');
    pos = 0;
    ASSERT_EQ(0, ztdm9_decode_status_block(&ztdm9_st_424(), 20, 15, b15.data(), 20, &pos, &out));
    EXPECT_STREQ("AAAAA", out.b15_text);
}

TEST(Ztdm9Status, InputsBlockMaskWidthAndRawConversion) {
    // ZT438: two mask bytes; mask 0x0001 is followed by exactly 22 bytes.
    ztdm9_st_bytes d = {0x00, 0x01};
    for (int i = 0; i < 3; i++) d.insert(d.end(), {0, 0, 0, uint8_t(i + 1)});
    d.insert(d.end(), {0, 9});
    d.insert(d.end(), {0x0F, 0xFF, 0, 0, 0, 1, 0xFF, 0xFF}); // raw 4095, 0, 1, 65535
    ztdm9_status_blocks_t out = {};
    size_t pos = 0;
    ASSERT_EQ(0, ztdm9_decode_status_block(&ztdm9_st_438(), 20, 19, d.data(), d.size(), &pos, &out));
    EXPECT_EQ(24u, pos);
    EXPECT_TRUE(out.inputs[0].present);
    EXPECT_FALSE(out.inputs[1].present);
    EXPECT_EQ(3u, out.inputs[0].v[2]);
    EXPECT_EQ(9, out.inputs[0].w);
    EXPECT_EQ(((10u * 4095 + 5) * 1500 + 20475) / 40950, out.inputs[0].raw[0]);
    EXPECT_EQ(0, out.inputs[0].raw[1]);
    EXPECT_EQ(((10u * 1 + 5) * 1500 + 20475) / 40950, out.inputs[0].raw[2]);
    EXPECT_EQ(uint16_t(((10ull * 65535 + 5) * 1500 + 20475) / 40950), out.inputs[0].raw[3]);
    // ZT424: one mask byte.
    ztdm9_st_bytes e = {0x00};
    pos = 0;
    ASSERT_EQ(0, ztdm9_decode_status_block(&ztdm9_st_424(), 20, 19, e.data(), 1, &pos, &out));
    EXPECT_EQ(1u, pos);
}

TEST(Ztdm9Status, SlotStatusByKind) {
    struct row {
        uint8_t kind;
        uint32_t level;
        size_t status;
    } rows[] = {{3, 20, 0},   {10, 20, 18}, {11, 4, 129}, {11, 5, 137}, {29, 29, 138},
                {15, 20, 15}, {16, 20, 16}, {18, 20, 51}, {21, 20, 69}, {22, 20, 24},
                {23, 20, 4},  {25, 20, 1},  {27, 20, 8},  {28, 20, 29}, {30, 20, 6},
                {31, 20, 0},  {200, 20, 0}};
    for (const row &r : rows) {
        SCOPED_TRACE(int(r.kind));
        EXPECT_EQ(r.status, ztdm9_slot_status_size(r.kind, r.level));
        ztdm9_st_bytes d = {r.kind, 7};
        d.resize(2 + r.status, 0x20);
        ztdm9_status_blocks_t out = {};
        size_t pos = 0;
        ASSERT_EQ(0, ztdm9_decode_status_block(&ztdm9_st_438(), r.level, 24, d.data(), d.size(), &pos, &out));
        EXPECT_EQ(d.size(), pos);
        EXPECT_EQ(r.kind, out.slots[3].kind);
        EXPECT_EQ(7, out.slots[3].second);
    }
    // Kind 11 below level 5 takes the defaults of the later fields.
    ztdm9_st_bytes d = {11, 0};
    d.resize(2 + 129, 0);
    ztdm9_status_blocks_t out = {};
    size_t pos = 0;
    ASSERT_EQ(0, ztdm9_decode_status_block(&ztdm9_st_424(), 4, 20, d.data(), d.size(), &pos, &out));
    EXPECT_EQ(255, out.slots[0].data[129 + 2]);
    EXPECT_EQ(128, out.slots[0].data[129 + 3]);
    EXPECT_EQ(255, out.slots[0].data[129 + 8]);
}

TEST(Ztdm9Status, UnusedBitsFail) {
    ztdm9_st_bytes d(8, 0);
    ztdm9_status_blocks_t out = {};
    for (uint32_t bit : {27u, 28u, 29u, 30u}) {
        size_t pos = 0;
        EXPECT_EQ(13, ztdm9_decode_status_block(&ztdm9_st_424(), 20, bit, d.data(), d.size(), &pos, &out));
    }
}

TEST(Ztdm9Values, TypesAndLengths) {
    struct row {
        const char *what;
        uint8_t type;
        ztdm9_st_bytes data;
        uint32_t level;
        bool ok;
        bool valid;
        int32_t main;
    } rows[] = {
        {"i16", 1, {0xFF, 0xFE}, 20, true, true, -2},
        {"i16 short", 1, {0xFF}, 20, false, false, 0},
        {"bool", 5, {1}, 20, true, true, 1},
        {"bool length 2", 5, {0, 1}, 20, false, false, 0},
        {"bool 2", 5, {2}, 20, false, false, 0},
        {"state 3", 6, {3}, 20, true, true, 3},
        {"state 4", 6, {4}, 20, false, false, 0},
        {"u32", 8, {0, 1, 0, 0}, 20, true, true, 65536},
        {"counter 4", 32, {0, 0, 0, 9}, 20, true, true, 0},
        {"counter 8 at 31", 32, {0, 0, 0, 5, 0, 0, 0, 9}, 31, true, true, 5},
        {"counter 8 at 30", 32, {0, 0, 0, 5, 0, 0, 0, 9}, 30, false, false, 0},
        {"pair", 14, {0, 1, 0xFF, 0xFF}, 20, true, true, 0},
        {"triple", 17, ztdm9_st_bytes(13, 1), 20, true, true, 0},
        {"triple short", 17, ztdm9_st_bytes(12, 1), 20, false, false, 0},
        {"vector", 18, ztdm9_st_bytes(6, 0), 20, true, true, 0},
        {"skipped 16", 16, ztdm9_st_bytes(77, 1), 20, true, false, 0},
        {"skipped 200", 200, {}, 20, true, false, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        ztdm9_st_bytes block = ztdm9_st_entry(3, r.type, r.data);
        ztdm9_values_t v;
        int rc = ztdm9_decode_values(&ztdm9_st_424(), r.level, block.data(), block.size(), &v);
        EXPECT_EQ(r.ok ? 0 : 13, rc);
        EXPECT_EQ(r.valid, v.slots[3].valid != 0);
        if (r.valid) {
            EXPECT_EQ(r.main, v.slots[3].main);
        }
        if (!r.ok) {
            EXPECT_EQ(0u, v.slots[3].type);
        }
        EXPECT_EQ(8u, v.counts[0]);
    }
    // The counter of a 4-byte entry is its second word.
    ztdm9_st_bytes block = ztdm9_st_entry(0, 32, {0, 0, 0, 9});
    ztdm9_values_t v;
    ASSERT_EQ(0, ztdm9_decode_values(&ztdm9_st_424(), 20, block.data(), block.size(), &v));
    EXPECT_EQ(9u, v.slots[0].counter[1]);
}

TEST(Ztdm9Values, ChannelMapsAndExtensionBytes) {
    struct row {
        bool large;
        uint8_t id;
        int slot; // -1: the block fails
    } rows[] = {{false, 7, 7},  {false, 8, 16},  {false, 10, 18}, {false, 11, 44},
                {false, 12, 45}, {false, 13, 22}, {false, 21, 30}, {false, 22, -1},
                {false, 45, -1}, {true, 15, 15},  {true, 21, 21},  {true, 22, 44},
                {true, 26, 22},  {true, 43, 39},  {true, 45, 41},  {true, 48, -1}};
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.large) + "/" + std::to_string(r.id));
        ztdm9_st_bytes block = ztdm9_st_entry(r.id, 1, {0, 5});
        ztdm9_values_t v;
        int rc = ztdm9_decode_values(r.large ? &ztdm9_st_438() : &ztdm9_st_424(), 20, block.data(),
                                     block.size(), &v);
        if (r.slot < 0) {
            EXPECT_EQ(13, rc);
            continue;
        }
        ASSERT_EQ(0, rc);
        EXPECT_EQ(5, v.slots[r.slot].main);
        EXPECT_EQ(r.id, v.slots[r.slot].channel);
    }
    // Bit 7 of the id: extra header bytes follow, each with bit 7 set but the last.
    ztdm9_st_bytes block = {0x82, 1, 0, 2, 0x81, 0x80, 0x05, 0x00, 0x07};
    ztdm9_values_t v;
    ASSERT_EQ(0, ztdm9_decode_values(&ztdm9_st_424(), 20, block.data(), block.size(), &v));
    EXPECT_EQ(7, v.slots[2].main);
    // Bad data after a good entry empties every slot.
    ztdm9_st_bytes two = ztdm9_st_entry(1, 1, {0, 1});
    ztdm9_st_bytes bad = ztdm9_st_entry(2, 5, {0, 1});
    two.insert(two.end(), bad.begin(), bad.end());
    EXPECT_EQ(13, ztdm9_decode_values(&ztdm9_st_424(), 20, two.data(), two.size(), &v));
    EXPECT_EQ(0, v.slots[1].valid);
    // Block 31: a length that passes the answer fails.
    ztdm9_st_bytes b31 = {0, 10, 1, 1, 0, 2};
    size_t pos = 0;
    EXPECT_EQ(13, ztdm9_decode_values_block(&ztdm9_st_424(), 20, b31.data(), b31.size(), &pos, &v));
}

TEST(Ztdm9Values, CompactSensorReadings) {
    struct row {
        const char *what;
        ztdm9_st_bytes data;
        bool ok;
        uint32_t kind;
        std::vector<int32_t> values;
    } rows[] = {
        {"no reading", {0}, true, 0, {}},
        {"no reading with data", {0, 0}, false, 0, {}},
        {"code 2 encoding 0", {2, 0x01, 0x12, 0x34, 0x05, 0x01, 0xF4, 0xFF, 0x9C}, true, 6, {500, -100}},
        {"code 2 wrong value count", {2, 0x02, 0, 1, 0, 0, 1, 0, 2, 0, 3}, false, 0, {}},
        {"code 2 wrong status count", {2, 0x09, 0, 1, 0, 0, 0, 1, 0, 2}, false, 0, {}},
        {"encoding 1 sign mask", {3, 0x40, 0, 1, 0, 0x01, 0xFF, 0xFE}, true, 7, {-2}},
        {"code 26 encoding 2 missing", {26, 0x9C, 0, 7, 1, 2, 3, 4, 0x80, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0, 0, 3}, true, 30, {1000000000, 1, -1, 2, 3}},
        {"code 26 one byte short", {26, 0x9C, 0, 7, 1, 2, 3, 4, 0x80, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0, 0}, false, 0, {}},
        {"code 29", {29, 0, 0, 0}, false, 0, {}},
        {"encoding 3", {3, 0xC0, 0, 1, 0, 0, 0, 0}, false, 0, {}},
        {"code 7 any count", {7, 0x0A, 0, 1, 0, 0, 0, 1, 0, 2, 0, 3}, true, 9, {1, 2, 3}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        ztdm9_sensor_t s;
        int rc = ztdm9_decode_sensor(r.data.data(), r.data.size(), &s);
        ASSERT_EQ(r.ok ? 0 : 13, rc);
        if (!r.ok) continue;
        EXPECT_EQ(r.kind, s.kind);
        ASSERT_EQ(r.values.size(), r.kind > 1 ? size_t(s.value_count) : 0u);
        for (size_t i = 0; i < r.values.size(); i++) EXPECT_EQ(r.values[i], s.values[i]);
    }
}

TEST(Ztdm9Values, SensorToK480Reading) {
    ztdm9_st_bytes d = {2, 0x01, 0x12, 0x34, 0x05, 0x01, 0xF4, 0x00, 0xE6};
    ztdm9_sensor_t s;
    ASSERT_EQ(0, ztdm9_decode_sensor(d.data(), d.size(), &s));
    k480_data_t k;
    ASSERT_EQ(0, ztdm9_sensor_to_k480(&s, &k));
    EXPECT_EQ(6u, k.kind);
    EXPECT_EQ(0x1234, k.k6.serial);
    EXPECT_EQ(500, k.k6.value1);
    EXPECT_EQ(230, k.k6.value2);
    EXPECT_EQ(1, k.k6.a);
    EXPECT_EQ(0, k.k6.b);
    EXPECT_EQ(1, k.k6.c);
}

TEST(Ztdm9Dlog, EntriesByKind) {
    auto entry = [](uint8_t kind, ztdm9_st_bytes data) {
        ztdm9_st_bytes e = {uint8_t(data.size() >> 8), uint8_t(data.size()), 0, 0, 0, 9, 0, 3, 1, kind};
        e.insert(e.end(), data.begin(), data.end());
        return e;
    };
    ztdm9_dlog_entry_t out;
    struct row {
        const char *what;
        uint8_t kind;
        ztdm9_st_bytes data;
        bool ok;
    } rows[] = {
        {"kind 0", 0, {}, true},          {"kind 0 with data", 0, {1}, false},
        {"kind 1", 1, ztdm9_st_bytes(12, 1), true}, {"kind 1 short", 1, ztdm9_st_bytes(11, 1), false},
        {"kind 2", 2, {0, 0, 1, 0}, true}, {"kind 2 long", 2, {0, 0, 1, 0, 0}, false},
        {"kind 3", 3, {'h', 'i', 0, 'x'}, true}, {"kind 4 short", 4, {1, 2, 3}, false},
        {"kind 9", 9, {1, 2, 3}, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        ztdm9_st_bytes e = entry(r.kind, r.data);
        EXPECT_EQ(r.ok ? 0 : 13, ztdm9_decode_dlog_entry(&ztdm9_st_424(), 20, e.data(), e.size(), &out));
    }
    ztdm9_st_bytes e = entry(2, {0, 0, 1, 0});
    ASSERT_EQ(0, ztdm9_decode_dlog_entry(&ztdm9_st_424(), 20, e.data(), e.size(), &out));
    EXPECT_EQ(9u, out.position.block);
    EXPECT_EQ(3u, out.position.offset);
    EXPECT_EQ(1u, out.position.part);
    EXPECT_EQ(256u, out.value);
    e = entry(3, {'h', 'i', 0, 'x'});
    ASSERT_EQ(0, ztdm9_decode_dlog_entry(&ztdm9_st_424(), 20, e.data(), e.size(), &out));
    EXPECT_STREQ("hi", out.text);
    // A length field that does not match the bytes given fails.
    e.push_back(0);
    EXPECT_EQ(13, ztdm9_decode_dlog_entry(&ztdm9_st_424(), 20, e.data(), e.size(), &out));
    // The empty entry.
    ASSERT_EQ(0, ztdm9_decode_dlog_entry(&ztdm9_st_424(), 20, nullptr, 0, &out));
    EXPECT_EQ(0xFFFFFFFFu, out.position.block);
    // Kind 5: a values block with the model's map.
    ztdm9_st_bytes values = ztdm9_st_entry(45, 1, {0, 4});
    e = entry(5, values);
    EXPECT_EQ(13, ztdm9_decode_dlog_entry(&ztdm9_st_424(), 20, e.data(), e.size(), &out));
    ASSERT_EQ(0, ztdm9_decode_dlog_entry(&ztdm9_st_438(), 20, e.data(), e.size(), &out));
    EXPECT_EQ(4, out.values.slots[41].main);
}

TEST(Ztdm9Dlog, EventTexts) {
    struct row {
        uint8_t number;
        uint32_t parameter;
        const char *trailing;
        const char *text;
    } rows[] = {
        {17, 4, nullptr, "GPRS connected"}, {17, 20, nullptr, "17:20"},
        {17, 4, "X", "GPRS connected: X"}, {2, 1, nullptr, "sensor lost"},
        {23, 0, nullptr, "sensor ready"},   {16, 7, nullptr, "UTC lost"},
        {19, 0, nullptr, "time sync"},      {19, 1, nullptr, "19:1"},
        {17, 12, nullptr, "data transfer timeout"}, {99, 3, "t", "99:3: t"},
    };
    for (const row &r : rows) {
        char text[256];
        ztdm9_event_text(r.number, r.parameter, r.trailing, text, sizeof text);
        EXPECT_STREQ(r.text, text);
    }
    // Through an entry: number 17, parameter 4, trailing text.
    ztdm9_st_bytes e = {0, 8, 0, 0, 0, 1, 0, 0, 0, 4, 1, 17, 0, 0, 0, 4, 'X', 0};
    ztdm9_dlog_entry_t out;
    ASSERT_EQ(0, ztdm9_decode_dlog_entry(&ztdm9_st_424(), 20, e.data(), e.size(), &out));
    EXPECT_STREQ("GPRS connected: X", out.event.text);
}

} // namespace
