// Every K480 kind through every walker of its field listing (k480_kinds.h): a reading of known
// values formats into its frame (byte for byte), parses back to the same reading, travels as a
// current-data record and decodes to it again, and its description shows those values. And each
// listing names the fields of its struct in their order, which is the record's wire order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "k480/k480_describe.h"
#include "k480/k480_frame.h"
#include "k480/k480_kinds.h"
#include "records/k480_record.h"

namespace {

struct k480kinds_case {
    uint32_t kind;
    std::function<void(k480_data_t &)> fill; // the values, in the form the parser gives back
    std::vector<int32_t> shown;              // the values of the description's channels
    const char *frame;                       // the frame after parity removal, in hexadecimal
};

// One reading per kind (two for kinds 9 and 27) with the fields its frame carries set to
// values other than 0 where the field allows, negative where it is signed, and at the ends of
// their fields' widths.
const std::vector<k480kinds_case> &k480kinds_cases() {
    static const std::vector<k480kinds_case> cases = {
        {2, [](k480_data_t &d) { d.k2 = {0xBEEF, 1, 1, 1, 1, -1234}; }, {-1234},
         "0001000C373E3F3B3E2D3132333437310D"},
        {3, [](k480_data_t &d) { d.k3 = {0x0102, 1, 1, -12345}; }, {-12345},
         "0001000635303230312D3132333435323B0D"},
        {4, [](k480_data_t &d) { d.k4 = {0xFFFF, 1, 0, 1, 99999, -99999}; }, {99999, -99999},
         "00010007353F3F3F3F2039393939392D393939393930300D"},
        {5, [](k480_data_t &d) { d.k5 = {0x8001, 1, 1, 1, 999, -99999}; }, {999, -99999},
         "0001000237303138303939392D39393939393F380D"},
        {6, [](k480_data_t &d) { d.k6 = {0x4321, 0, 1, 1, 123, -999}; }, {123, -999},
         "0033323134333132332D3939390D"},
        {7, [](k480_data_t &d) { d.k7 = {0x0007, 1, 1, -999}; }, {-999},
         "0036303730303030302D3939390D"},
        {8, [](k480_data_t &d) { d.k8 = {0x0808, -99999, 4, 0, 1}; }, {-99999},
         "0001000935303830382D393939393931390D"},
        {9,
         [](k480_data_t &d) {
             k480_kind9_t &r = d.k9;
             r.serial = 0x0909;
             r.a = 1;
             const uint8_t states[8] = {K480_CH_VALID, K480_CH_ERROR, K480_CH_ABSENT};
             const int16_t values[8] = {-9999, 0, 0, 12345, 1, 2, 3, 4};
             std::memcpy(r.state, states, sizeof states);
             std::memcpy(r.value, values, sizeof values);
             r.avg_state = K480_CH_ERROR;
         },
         {-9999, 0, 0, 12345, 1, 2, 3, 4},
         "00363039303921202120212D3939393921202120212D2D2D2D2D3132333435303030303130303030"
         "32303030303330303030340D"},
        {9,
         [](k480_data_t &d) {
             k480_kind9_t &r = d.k9;
             r.serial = 0x0990;
             r.six_char = 1;
             const int16_t values[8] = {-32000, 32000, 0, 1, -1, 2500, 100, 7};
             std::memcpy(r.value, values, sizeof values);
             r.avg_value = -12;
         },
         {-32000, 32000, 0, 1, -1, 2500, 100, 7},
         "0030393030392D30303031322D33323030303033323030303030303030303030303030312D303030"
         "30313030323530303030303130303030303030370D"},
        {10, [](k480_data_t &d) { d.k10 = {0x1010, 1, 1, 0, 1, 65535, 999, -999}; },
         {999, -999, 65535},
         "003D313031303939392D39393936353533350D"},
        {11, [](k480_data_t &d) { d.k11 = {0x1111, 1, 0, 1, 1, -9999}; }, {-9999},
         "0031313131312D393939390D"},
        {12, [](k480_data_t &d) { d.k12 = {0x1212, 1, 0, 1, 359, 9999}; }, {359, 9999},
         "003D31323132333539393939390D"},
        {13,
         [](k480_data_t &d) {
             d.k13 = {0x1313, 1, 0, 1, 1, 0, 1, 1, 999, -9999, 9999, -999, 999, 5};
         },
         {999, -9999, 9999, -999, 999, 5},
         "000100143D36313331333939392D39393939393939392D39393930393939303030353A380D"},
        {14, [](k480_data_t &d) { d.k14 = {0x1414, 1, 0, 1, 0, 1, 0, 1, 999, 9999, -9999, 9999}; },
         {999, 9999, -9999, 9999},
         "0001000E353531343134393939393939392D3939393930393939393F370D"},
        {15, [](k480_data_t &d) { d.k15 = {0x1515, 1, 0, 1, 1, 1, -999, 9999, {}}; }, {9999, -999},
         "0001001B313E31353135393939392D39393931330D"},
        {16, [](k480_data_t &d) { d.k16 = {0x1616, 0x1F, 32767, -9999}; }, {32767, -9999},
         "000100103F3136313633323736372D393939393F380D"},
        {17, [](k480_data_t &d) { d.k17 = {0x1717, 0x0A, 450, 235}; }, {450, 235},
         "000100162A313731373030343530303032333534340D"},
        {18, [](k480_data_t &d) { d.k18 = {0x1818, 1, 0, 1, 1, 65535}; }, {65535},
         "000100033331383138363535333531310D"},
        {19, [](k480_data_t &d) { d.k19 = {0x1919, 1, 1, 0, 1, 1, 0, 7, 3, -9999, 32767}; },
         {-9999, 32767},
         "000100083D373B313931392D39393939333237363732360D"},
        {20, [](k480_data_t &d) { d.k20 = {0x2020, 1, 0, 1, 1, 9, -9999}; }, {-9999},
         "0001000A3339323032302D39393939303C0D"},
        {21, [](k480_data_t &d) { d.k21 = {0x2121, 1, 0, 1, 65535}; }, {65535},
         "0001000B353231323136353533353C3F0D"},
        {22, [](k480_data_t &d) { d.k22 = {0x2222, 1, 1, -9999}; }, {-9999},
         "0001000435323232322D393939393D330D"},
        {23, [](k480_data_t &d) { d.k23 = {0x2323, 9, 1, 0, 1, 32767}; }, {32767},
         "0001000F3339323332333332373637343F0D"},
        {24, [](k480_data_t &d) { d.k24 = {0x2424, 1, 0, 1, 9999, -99999}; }, {9999, -99999},
         "000100173532343234393939392D393939393938370D"},
        {25, [](k480_data_t &d) { d.k25 = {0x2525, 1, 0, 1, 0, 1, -99999}; }, {-99999},
         "0001001835323532352D393939393932360D"},
        {26, [](k480_data_t &d) { d.k26 = {0x2626, 1, 0, 1, -99999, 99999, 9999}; },
         {-99999, 99999, 9999},
         "0001001925323632362D393939393930393939393939393939343A0D"},
        {27, [](k480_data_t &d) { d.k27 = {0x2727, 1, 0, 1, 0, 1, 12345, -2345}; }, {12345, -2345},
         "0001001A2B323732373031323334352D30323334353B320D"},
        {27, [](k480_data_t &d) { d.k27 = {0x2728, 0, 1, 0, 1, 0, 1, 2}; }, {1, 2},
         "0001001A243238323730303030303130303030303235350D"},
        {28, [](k480_data_t &d) { d.k28 = {0x2828, 1, 1, 0, 1, 1, -999, 9999, 99999, {}}; },
         {9999, -999, 99999},
         "0001001C313732383238393939392D39393939393939393B320D"},
        {29, [](k480_data_t &d) { d.k29 = {0x2929, 0x21, 9999, 1234, 9999}; }, {1234, 9999},
         "0001001D213239323939393939313233343939393932370D"},
        // Value 1 is a signed temperature in 16 bits; flag l puts the motion at "1 min" (2).
        {30,
         [](k480_data_t &d) {
             d.k30 = {0x3030, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0xFFFF, 0x1234, 0x8000,
                      36000};
         },
         {0x1234, -1, 0x8000, 36000, 2},
         "000100133F353A333033303F3F3F3F33343132303038303C383032363C0D"},
        {31, [](k480_data_t &d) { d.k31 = {0x3131, 1, 0, 1, 1, 0, 1, 0xABCD, 0xFF9C}; },
         {0xABCD, -100},
         "0001001E2D21333133313C3D3A3B393C3F3F31360D"},
        {32, [](k480_data_t &d) { d.k32 = {0x3232, 0x28, 99999, -999}; }, {99999, -999},
         "0001001F28003332333239393939392D39393938370D"},
        // Flag a clear: no latch, so nothing depends on the clock.
        {33,
         [](k480_data_t &d) {
             d.k33 = {0x3333, 0, 1, 0, 1, 1, 0, 1, 1, 372, 370, 385, 0, 0, 0, 0};
         },
         {372},
         "00010020252B3333333337343031202F31380D"},
    };
    return cases;
}

std::string k480kinds_hex(const uint8_t *bytes, size_t size) {
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        hex += digits;
    }
    return hex;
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
        EXPECT_EQ(k480kinds_hex(frame, length), c.frame);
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
struct k480kinds_layout : k480_walker {
    const uint8_t *base;
    std::vector<std::pair<size_t, size_t>> fields; // offset, size

    template <class T> void at(T &v) {
        fields.emplace_back(reinterpret_cast<const uint8_t *>(&v) - base, sizeof v);
    }
    template <class T> void serial(T &v, uint8_t) { at(v); }
    template <class T> void flag(T &v, k480_bit_t) { at(v); }
    template <class T> void bits(T &v, k480_bits_t) { at(v); }
    template <class T> void status_char(T &v, uint8_t) { at(v); }
    template <class T> void byte(T &v, uint8_t) { at(v); }
    template <class T> void kept(T &v) { at(v); }
    template <class T> void trailer(T &t) { at(t); }
    template <class T> void value(T &v, const k480_field_t &) { at(v); }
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
