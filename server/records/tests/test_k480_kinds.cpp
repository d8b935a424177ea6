// Every K480 kind through every walker of its field listing (k480_kinds.h): a reading of known
// values formats into its frame (byte for byte), parses back to the same reading, travels as a
// current-data record and decodes to it again, and its description shows those values. And each
// listing names the fields of its struct in their order, which is the record's wire order.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "k480/k480_describe.h"
#include "k480/k480_frame.h"
#include "k480/k480_kinds.h"
#include "fake_channel.h"
#include "records/k480_record.h"

namespace {

struct k480kinds_case {
    uint32_t kind;
    std::function<void(k480_data_t &)> fill; // the values, in the form the parser gives back
    std::vector<int32_t> shown;              // the values of the description's channels
    const char *frame;                       // the frame after parity removal (fake_hex)
};

// A kind-9 reading of eight valid channels.
void k480kinds_kind9(k480_kind9_t &r, uint16_t serial, uint8_t six_char,
                     const std::array<int16_t, 8> &values, uint8_t avg_state, int16_t avg_value) {
    r.serial = serial;
    r.six_char = six_char;
    std::memset(r.state, K480_CH_VALID, sizeof r.state);
    std::memcpy(r.value, values.data(), sizeof r.value);
    r.avg_state = avg_state;
    r.avg_value = avg_value;
}

// One reading per kind (two for kinds 9 and 27) with the fields its frame carries set to
// values other than 0 where the field allows, negative where it is signed, and at the ends of
// their fields' widths.
const std::vector<k480kinds_case> &k480kinds_cases() {
    static const std::vector<k480kinds_case> cases = {
        {2, [](k480_data_t &d) { d.k2 = {0xBEEF, 1, 1, 1, 1, -1234}; }, {-1234},
         "00 01 00 0c 37 3e 3f 3b 3e 2d 31 32 33 34 37 31 0d"},
        {3, [](k480_data_t &d) { d.k3 = {0x0102, 1, 1, -12345}; }, {-12345},
         "00 01 00 06 35 30 32 30 31 2d 31 32 33 34 35 32 3b 0d"},
        {4, [](k480_data_t &d) { d.k4 = {0xFFFF, 1, 0, 1, 99999, -99999}; }, {99999, -99999},
         "00 01 00 07 35 3f 3f 3f 3f 20 39 39 39 39 39 2d 39 39 39 39 39 30 30 0d"},
        {5, [](k480_data_t &d) { d.k5 = {0x8001, 1, 1, 1, 999, -99999}; }, {999, -99999},
         "00 01 00 02 37 30 31 38 30 39 39 39 2d 39 39 39 39 39 3f 38 0d"},
        {6, [](k480_data_t &d) { d.k6 = {0x4321, 0, 1, 1, 123, -999}; }, {123, -999},
         "00 33 32 31 34 33 31 32 33 2d 39 39 39 0d"},
        {7, [](k480_data_t &d) { d.k7 = {0x0007, 1, 1, -999}; }, {-999},
         "00 36 30 37 30 30 30 30 30 2d 39 39 39 0d"},
        {8, [](k480_data_t &d) { d.k8 = {0x0808, -99999, 4, 0, 1}; }, {-99999},
         "00 01 00 09 35 30 38 30 38 2d 39 39 39 39 39 31 39 0d"},
        // The second channel in error, the third absent: both show 0.
        {9,
         [](k480_data_t &d) {
             k480kinds_kind9(d.k9, 0x0909, 0, {-9999, 0, 0, 12345, 1, 2, 3, 4}, K480_CH_ERROR, 0);
             d.k9.a = 1;
             d.k9.state[1] = K480_CH_ERROR;
             d.k9.state[2] = K480_CH_ABSENT;
         },
         {-9999, 0, 0, 12345, 1, 2, 3, 4},
         "00 36 30 39 30 39 21 20 21 20 21 2d 39 39 39 39 21 20 21 20 21 2d 2d 2d "
         "2d 2d 31 32 33 34 35 30 30 30 30 31 30 30 30 30 32 30 30 30 30 33 30 30 "
         "30 30 34 0d"},
        {9,
         [](k480_data_t &d) {
             k480kinds_kind9(d.k9, 0x0990, 1, {-32000, 32000, 0, 1, -1, 2500, 100, 7},
                             K480_CH_VALID, -12);
         },
         {-32000, 32000, 0, 1, -1, 2500, 100, 7},
         "00 30 39 30 30 39 2d 30 30 30 31 32 2d 33 32 30 30 30 30 33 32 30 30 30 "
         "30 30 30 30 30 30 30 30 30 30 30 31 2d 30 30 30 30 31 30 30 32 35 30 30 "
         "30 30 30 31 30 30 30 30 30 30 30 37 0d"},
        {10, [](k480_data_t &d) { d.k10 = {0x1010, 1, 1, 0, 1, 65535, 999, -999}; },
         {999, -999, 65535},
         "00 3d 31 30 31 30 39 39 39 2d 39 39 39 36 35 35 33 35 0d"},
        {11, [](k480_data_t &d) { d.k11 = {0x1111, 1, 0, 1, 1, -9999}; }, {-9999},
         "00 31 31 31 31 31 2d 39 39 39 39 0d"},
        {12, [](k480_data_t &d) { d.k12 = {0x1212, 1, 0, 1, 359, 9999}; }, {359, 9999},
         "00 3d 31 32 31 32 33 35 39 39 39 39 39 0d"},
        {13,
         [](k480_data_t &d) {
             d.k13 = {0x1313, 1, 0, 1, 1, 0, 1, 1, 999, -9999, 9999, -999, 999, 5};
         },
         {999, -9999, 9999, -999, 999, 5},
         "00 01 00 14 3d 36 31 33 31 33 39 39 39 2d 39 39 39 39 39 39 39 39 2d 39 "
         "39 39 30 39 39 39 30 30 30 35 3a 38 0d"},
        {14, [](k480_data_t &d) { d.k14 = {0x1414, 1, 0, 1, 0, 1, 0, 1, 999, 9999, -9999, 9999}; },
         {999, 9999, -9999, 9999},
         "00 01 00 0e 35 35 31 34 31 34 39 39 39 39 39 39 39 2d 39 39 39 39 30 39 "
         "39 39 39 3f 37 0d"},
        {15, [](k480_data_t &d) { d.k15 = {0x1515, 1, 0, 1, 1, 1, -999, 9999, {}}; }, {9999, -999},
         "00 01 00 1b 31 3e 31 35 31 35 39 39 39 39 2d 39 39 39 31 33 0d"},
        {16, [](k480_data_t &d) { d.k16 = {0x1616, 0x1F, 32767, -9999}; }, {32767, -9999},
         "00 01 00 10 3f 31 36 31 36 33 32 37 36 37 2d 39 39 39 39 3f 38 0d"},
        {17, [](k480_data_t &d) { d.k17 = {0x1717, 0x0A, 450, 235}; }, {450, 235},
         "00 01 00 16 2a 31 37 31 37 30 30 34 35 30 30 30 32 33 35 34 34 0d"},
        {18, [](k480_data_t &d) { d.k18 = {0x1818, 1, 0, 1, 1, 65535}; }, {65535},
         "00 01 00 03 33 31 38 31 38 36 35 35 33 35 31 31 0d"},
        {19, [](k480_data_t &d) { d.k19 = {0x1919, 1, 1, 0, 1, 1, 0, 7, 3, -9999, 32767}; },
         {-9999, 32767},
         "00 01 00 08 3d 37 3b 31 39 31 39 2d 39 39 39 39 33 32 37 36 37 32 36 0d"},
        {20, [](k480_data_t &d) { d.k20 = {0x2020, 1, 0, 1, 1, 9, -9999}; }, {-9999},
         "00 01 00 0a 33 39 32 30 32 30 2d 39 39 39 39 30 3c 0d"},
        {21, [](k480_data_t &d) { d.k21 = {0x2121, 1, 0, 1, 65535}; }, {65535},
         "00 01 00 0b 35 32 31 32 31 36 35 35 33 35 3c 3f 0d"},
        {22, [](k480_data_t &d) { d.k22 = {0x2222, 1, 1, -9999}; }, {-9999},
         "00 01 00 04 35 32 32 32 32 2d 39 39 39 39 3d 33 0d"},
        {23, [](k480_data_t &d) { d.k23 = {0x2323, 9, 1, 0, 1, 32767}; }, {32767},
         "00 01 00 0f 33 39 32 33 32 33 33 32 37 36 37 34 3f 0d"},
        {24, [](k480_data_t &d) { d.k24 = {0x2424, 1, 0, 1, 9999, -99999}; }, {9999, -99999},
         "00 01 00 17 35 32 34 32 34 39 39 39 39 2d 39 39 39 39 39 38 37 0d"},
        {25, [](k480_data_t &d) { d.k25 = {0x2525, 1, 0, 1, 0, 1, -99999}; }, {-99999},
         "00 01 00 18 35 32 35 32 35 2d 39 39 39 39 39 32 36 0d"},
        {26, [](k480_data_t &d) { d.k26 = {0x2626, 1, 0, 1, -99999, 99999, 9999}; },
         {-99999, 99999, 9999},
         "00 01 00 19 25 32 36 32 36 2d 39 39 39 39 39 30 39 39 39 39 39 39 39 39 "
         "39 34 3a 0d"},
        {27, [](k480_data_t &d) { d.k27 = {0x2727, 1, 0, 1, 0, 1, 12345, -2345}; }, {12345, -2345},
         "00 01 00 1a 2b 32 37 32 37 30 31 32 33 34 35 2d 30 32 33 34 35 3b 32 0d"},
        {27, [](k480_data_t &d) { d.k27 = {0x2728, 0, 1, 0, 1, 0, 1, 2}; }, {1, 2},
         "00 01 00 1a 24 32 38 32 37 30 30 30 30 30 31 30 30 30 30 30 32 35 35 0d"},
        {28, [](k480_data_t &d) { d.k28 = {0x2828, 1, 1, 0, 1, 1, -999, 9999, 99999, {}}; },
         {9999, -999, 99999},
         "00 01 00 1c 31 37 32 38 32 38 39 39 39 39 2d 39 39 39 39 39 39 39 39 3b "
         "32 0d"},
        {29, [](k480_data_t &d) { d.k29 = {0x2929, 0x21, 9999, 1234, 9999}; }, {1234, 9999},
         "00 01 00 1d 21 32 39 32 39 39 39 39 39 31 32 33 34 39 39 39 39 32 37 0d"},
        // Value 1 is a signed temperature in 16 bits; flag l puts the motion at "1 min" (2).
        {30,
         [](k480_data_t &d) {
             d.k30 = {0x3030, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0xFFFF, 0x1234, 0x8000,
                      36000};
         },
         {0x1234, -1, 0x8000, 36000, 2},
         "00 01 00 13 3f 35 3a 33 30 33 30 3f 3f 3f 3f 33 34 31 32 30 30 38 30 3c "
         "38 30 32 36 3c 0d"},
        {31, [](k480_data_t &d) { d.k31 = {0x3131, 1, 0, 1, 1, 0, 1, 0xABCD, 0xFF9C}; },
         {0xABCD, -100},
         "00 01 00 1e 2d 21 33 31 33 31 3c 3d 3a 3b 39 3c 3f 3f 31 36 0d"},
        {32, [](k480_data_t &d) { d.k32 = {0x3232, 0x28, 99999, -999}; }, {99999, -999},
         "00 01 00 1f 28 00 33 32 33 32 39 39 39 39 39 2d 39 39 39 38 37 0d"},
        // Flag a clear: no latch, so nothing depends on the clock.
        {33,
         [](k480_data_t &d) {
             d.k33 = {0x3333, 0, 1, 0, 1, 1, 0, 1, 1, 372, 370, 385, 0, 0, 0, 0};
         },
         {372},
         "00 01 00 20 25 2b 33 33 33 33 37 34 30 31 20 2f 31 38 0d"},
    };
    return cases;
}

std::vector<uint8_t> k480kinds_encode(k480_data_t reading) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(vqxs_k480_data_serialize(&pb, PBUF_MODE_ENCODE, &reading, VQXS_K480_RECORD_VERSION,
                                       nullptr),
              0);
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

TEST(K480Kinds, EveryKindRoundTripsThroughEveryWalker) {
    std::vector<bool> seen(K480_KIND_LAST + 1, false);
    for (const k480kinds_case &c : k480kinds_cases()) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        seen[c.kind] = true;
        k480_data_t reading;
        std::memset(&reading, 0, sizeof reading);
        reading.kind = c.kind;
        c.fill(reading);

        // Format: a frame of the bus (parity marks, the checksum of the checksummed form).
        uint8_t frame[K480_FRAME_MAX];
        const size_t length = k480_data_to_frame(&reading, frame);
        ASSERT_GE(length, 12u);
        ASSERT_LE(length, size_t{K480_FRAME_MAX});
        EXPECT_EQ(frame[length - 1], K480_CR);
        if (frame[1] == 0x01) {
            EXPECT_TRUE(k480_checksum_ok(frame, length));
        }

        // Parse the frame as the driver hands it over: the same reading, byte for byte.
        for (size_t i = 1; i < length; ++i) frame[i] &= 0x3F;
        EXPECT_EQ(vqx_test::fake_hex(std::string(frame, frame + length)), c.frame);
        k480_data_t parsed;
        std::memset(&parsed, 0, sizeof parsed);
        ASSERT_TRUE(k480_frame_to_data(frame, length, &parsed));
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(0, std::memcmp(&parsed, &reading, sizeof reading));

        // The current-data record: size, encoding and decoding agree and give the reading back.
        const std::vector<uint8_t> wire = k480kinds_encode(parsed);
        uint32_t size = 0;
        ASSERT_EQ(vqxs_k480_data_serialize(nullptr, PBUF_MODE_SIZE, &parsed,
                                           VQXS_K480_RECORD_VERSION, &size),
                  0);
        EXPECT_EQ(size, wire.size());
        pbuf_t in;
        pbuf_init(&in);
        ASSERT_EQ(pbuf_assign(&in, wire.data(), uint32_t(wire.size())), 0);
        k480_data_t decoded;
        ASSERT_EQ(vqxs_k480_data_serialize(&in, PBUF_MODE_DECODE, &decoded,
                                           VQXS_K480_RECORD_VERSION, nullptr),
                  0);
        EXPECT_EQ(in.cursor, wire.size());
        pbuf_free(&in);
        EXPECT_EQ(0, std::memcmp(&decoded, &reading, sizeof reading));

        // The description of the decoded reading shows the values of the table.
        k480_description_t desc;
        std::memset(&desc, 0, sizeof desc);
        ASSERT_TRUE(k480_describe(&desc, &decoded, false));
        ASSERT_NE(desc.model, nullptr);
        EXPECT_EQ(desc.serial, reading.serial);
        std::vector<int32_t> shown;
        for (uint8_t i = 0; i < desc.count; ++i) shown.push_back(desc.channels[i].value);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(k480_describe(&desc, &decoded, true)) << "the same reading is no change";
    }
    for (uint32_t kind = K480_KIND_FIRST; kind <= K480_KIND_LAST; ++kind)
        EXPECT_TRUE(seen[kind]) << "kind " << kind << " has no case";
}

// Records where each field a listing names lies in the reading's struct.
struct k480kinds_layout : k480_every_field<k480kinds_layout> {
    const uint8_t *base;
    std::vector<std::pair<size_t, size_t>> fields; // offset, size

    template <class T> void field(T &v) {
        fields.emplace_back(reinterpret_cast<const uint8_t *>(&v) - base, sizeof v);
    }
};

// The record carries a kind's fields in the order its listing names them: that order must be
// the struct's, every field named once, with nothing between two fields but alignment.
TEST(K480Kinds, ListingsNameTheStructsFieldsInOrder) {
    for (uint32_t kind = K480_KIND_FIRST; kind <= K480_KIND_LAST; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        k480_data_t d{};
        k480kinds_layout layout;
        layout.base = reinterpret_cast<const uint8_t *>(&d.serial);
        ASSERT_TRUE(k480_kind_walk(layout, kind, d));
        ASSERT_FALSE(layout.fields.empty());
        EXPECT_EQ(layout.fields[0].first, 0u) << "the serial comes first";
        size_t end = 0;
        for (const auto &[offset, size] : layout.fields) {
            ASSERT_GE(offset, end) << "a field out of order or named twice at " << offset;
            EXPECT_LT(offset - end, size) << "a field left out before " << offset;
            end = offset + size;
        }
        EXPECT_LE(end, sizeof d - sizeof d.kind);
    }
}

} // namespace
