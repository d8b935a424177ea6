// The K480 current-data record codec and the device-model table.
#include "records/k480_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "records/device_records.h"

namespace {

std::vector<uint8_t> k480rec_encode(k480_data_t reading, int32_t version = 3) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(vqxs_k480_data_serialize(&pb, PBUF_MODE_ENCODE, &reading, version, nullptr), 0);
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

int k480rec_decode(const std::vector<uint8_t> &bytes, k480_data_t *reading, uint32_t *used,
                   int32_t version = 3) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    int rc = vqxs_k480_data_serialize(&pb, PBUF_MODE_DECODE, reading, version, nullptr);
    if (used != nullptr) *used = pb.cursor;
    pbuf_free(&pb);
    return rc;
}

// Bytes of each kind's reading after the kind: the widths of its fields, no padding.
struct k480rec_size_case {
    uint32_t kind;
    uint32_t bytes;
};
const k480rec_size_case k480rec_sizes[] = {
    {0, 0},   {1, 0},   {2, 8},  {3, 8},   {4, 13},  {5, 11},  {6, 11},  {7, 6},   {8, 9},
    {9, 31},  {10, 12}, {11, 8}, {12, 9},  {13, 21}, {14, 17}, {15, 22}, {16, 7},  {17, 7},
    {18, 8},  {19, 14}, {20, 9}, {21, 7},  {22, 6},  {23, 8},  {24, 11}, {25, 11}, {26, 15},
    {27, 15}, {28, 26}, {29, 9}, {30, 27}, {31, 12}, {32, 9},  {33, 24},
};

TEST(K480Record, EveryKindCarriesItsFieldsAndSurvivesARoundTrip) {
    for (const auto &c : k480rec_sizes) {
        SCOPED_TRACE(c.kind);
        // Wire bytes of a recognisable pattern decode into the kind's reading and encode back
        // to the same bytes: every field is read and written, in the same order.
        std::vector<uint8_t> wire(4 + c.bytes);
        std::memcpy(wire.data(), &c.kind, 4);
        for (uint32_t i = 0; i < c.bytes; ++i)
            wire[4 + i] = uint8_t(0x11 + 7 * i);
        wire.push_back(0xEE); // a byte past the record stays unread
        k480_data_t reading;
        uint32_t used = 0;
        ASSERT_EQ(k480rec_decode(wire, &reading, &used), 0);
        EXPECT_EQ(used, 4 + c.bytes);
        EXPECT_EQ(reading.kind, c.kind);
        wire.pop_back();
        EXPECT_EQ(k480rec_encode(reading), wire);
        uint32_t size = 0;
        ASSERT_EQ(vqxs_k480_data_serialize(nullptr, PBUF_MODE_SIZE, &reading, 3, &size), 0);
        EXPECT_EQ(size, 4 + c.bytes);
    }
}

TEST(K480Record, ReadingFieldsLandInTheirMembers) {
    k480_data_t r{};
    r.kind = 6;
    r.k6.serial = 12345;
    r.k6.a = 1;
    r.k6.value1 = 700;
    r.k6.value2 = -123;
    const std::vector<uint8_t> kind6 = {6, 0,    0,    0,    0x39, 0x30, 1,   0,
                                        0, 0xBC, 0x02, 0x85, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(k480rec_encode(r), kind6);

    // The parts a frame does not carry travel too: the trailer of kind 28, the latch of 33.
    k480_data_t w{};
    w.kind = 28;
    w.k28.serial = 77;
    w.k28.value1 = -215;
    w.k28.value3 = 10131;
    w.k28.trailer.state = 1;
    w.k28.trailer.word1 = 10132;
    w.k28.trailer.byte2 = 1;
    k480_data_t back;
    ASSERT_EQ(k480rec_decode(k480rec_encode(w), &back, nullptr), 0);
    EXPECT_EQ(back.k28.value1, -215);
    EXPECT_EQ(back.k28.value3, 10131u);
    EXPECT_EQ(back.k28.trailer.state, 1);
    EXPECT_EQ(back.k28.trailer.word1, 10132u);
    EXPECT_EQ(back.k28.trailer.byte2, 1);

    k480_data_t t{};
    t.kind = 33;
    t.k33.value = 371;
    t.k33.latch_time = 99;
    t.k33.latched_h = 1;
    t.k33.latched_value = 372;
    ASSERT_EQ(k480rec_decode(k480rec_encode(t), &back, nullptr), 0);
    EXPECT_EQ(back.k33.value, 371);
    EXPECT_EQ(back.k33.latch_time, 99u);
    EXPECT_EQ(back.k33.latched_h, 1);
    EXPECT_EQ(back.k33.latched_value, 372);
}

TEST(K480Record, BadRecordsAreRefusedAndLeaveNoHalfReading) {
    const k480_data_t zero{};
    struct bad_case {
        const char *what;
        std::vector<uint8_t> bytes;
        int32_t version;
        int rc;
    };
    const bad_case cases[] = {
        {"kind beyond the table", {34, 0, 0, 0, 1, 2, 3, 4}, 3, 13},
        {"cut inside the reading", {6, 0, 0, 0, 0x39, 0x30, 1, 0}, 3, 13},
        {"cut inside the kind", {6, 0}, 3, 13},
        {"newer version", {0, 0, 0, 0}, 4, 87},
        {"version 0", {0, 0, 0, 0}, 0, 87},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        k480_data_t reading;
        std::memset(&reading, 0x5A, sizeof reading);
        EXPECT_EQ(k480rec_decode(c.bytes, &reading, nullptr, c.version), c.rc);
        if (c.rc == 13) {
            EXPECT_EQ(std::memcmp(&reading, &zero, sizeof reading), 0);
        }
    }
    k480_data_t big{};
    big.kind = 40;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(vqxs_k480_data_serialize(&pb, PBUF_MODE_ENCODE, &big, 3, nullptr), 13);
    EXPECT_EQ(pb.length, 0u);
    pbuf_free(&pb);
    EXPECT_EQ(vqxs_k480_data_serialize(&pb, PBUF_MODE_ENCODE, nullptr, 3, nullptr), 87);
}

TEST(K480Record, ModelTableNamesTheK480CodecForTheFamily) {
    struct model_case {
        const char *name;
        uint32_t type;
    };
    const model_case cases[] = {{"K480", 3},        {"ZT652", 14},  {"ZT654", 19},
                                {"ZT691-K480", 23}, {"ZT633", 119}, {"ZT952-K480", 36},
                                {"ZT414_K480", 8},  {"ZT318", 118}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const vqxc_device_model_t *row = vqxc_device_model_find(c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, c.type);
        EXPECT_EQ(row->size, uint32_t(VQXS_K480_RECORD_SIZE));
        EXPECT_EQ(row->version, VQXS_K480_RECORD_VERSION);
        EXPECT_EQ(row->codec, &vqxs_k480_data_serialize);
    }
    EXPECT_EQ(vqxc_device_model_find("zt652"), nullptr);
    EXPECT_EQ(vqxc_device_model_find("ZT652 "), nullptr);
    EXPECT_EQ(vqxc_device_model_find(nullptr), nullptr);

    std::set<std::string> names;
    size_t rows = 0;
    for (const vqxc_device_model_t *row = vqxc_device_models; row->name != nullptr; ++row) {
        EXPECT_TRUE(names.insert(row->name).second) << row->name;
        if (row->codec == &vqxs_k480_data_serialize) ++rows;
    }
    EXPECT_EQ(rows, 34u); // the whole K480 family
}

} // namespace

namespace {

TEST(K480KindReading, TheZt944ReadingTravelsInItsOwnFieldOrder) {
    k480_kind20_t r{};
    r.serial = 0x1234; // value A
    r.a = 1;           // flag 1
    r.b = 2;
    r.c = 3;
    r.d = 4;
    r.range = 7; // the digit
    r.value = -2; // value B
    pbuf_t pb;
    pbuf_init(&pb);
    uint32_t size = 0;
    ASSERT_EQ(vqxs_k480_serialize_kind_reading(nullptr, PBUF_MODE_SIZE, &r, 1, &size), 0);
    EXPECT_EQ(size, 9u);
    ASSERT_EQ(vqxs_k480_serialize_kind_reading(&pb, PBUF_MODE_ENCODE, &r, 1, nullptr), 0);
    const std::vector<uint8_t> expected = {0x34, 0x12, 2, 3, 1, 4, 7, 0xFE, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(pb.data, pb.data + pb.length), expected);

    // Decoding the bytes gives the reading back; cut short, the fields that do not fit keep
    // their values and the later one-byte fields still read.
    k480_kind20_t back{};
    pbuf_rewind(&pb);
    ASSERT_EQ(vqxs_k480_serialize_kind_reading(&pb, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    pbuf_t cut;
    pbuf_init(&cut);
    pbuf_assign(&cut, expected.data(), 8);
    k480_kind20_t partial{};
    partial.value = 99;
    EXPECT_EQ(vqxs_k480_serialize_kind_reading(&cut, PBUF_MODE_DECODE, &partial, 1, nullptr), 13);
    EXPECT_EQ(partial.range, 7);
    EXPECT_EQ(partial.value, 99);
    pbuf_free(&cut);
    pbuf_free(&pb);
}

} // namespace
