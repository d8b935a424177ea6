// The ZT432 layouts as tables: current data by data format, inputs of every kind, compact
// K480 readings of every type with the channel-mask rules, log records, the settings image,
// the register forms, and the calibration conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ztmod/zt432_codec.h"

namespace {

using bytes = std::vector<uint8_t>;

// The defaults describe a device that has not been identified, so a test that gives just a format
// depends on the format alone. The firmware number matters in the eight-channel mask test, which
// passes the other two arguments.
zt432_layout_t layout(uint8_t format, bool identified = false, uint32_t firmware = 0) {
    return {format, identified, firmware};
}

// ---- current data --------------------------------------------------------------------------

// A current-data answer of the format: count byte, then a1.. numbered so that each byte tells
// its place, the input block at its place (eight inputs of kind 1 with values 0x0100 + i).
bytes status_answer(uint8_t format, size_t inputs_at, bool marker) {
    // The vector first covers the bytes before the inputs, and the input block is appended later.
    // inputs_at must therefore be at least 59, and at least 73 from format 2 on, because the name
    // fills bytes 57 to 72.
    bytes a(inputs_at, 0);
    // Byte i holds the value i, so an expected value names its own offset: counter 0x1F202122 must
    // come from bytes 31 to 34, and clock 0x23242526 from bytes 35 to 38.
    for (size_t i = 1; i < a.size(); ++i) a[i] = uint8_t(i);
    a[27] = 0x80; // status 5: only the top bit
    a[29] = 0x81; // status 7: kept
    // log present, ratio words (0x0010 - 0x0064) / 0x0003 and the record numbers.
    a[41] = 0, a[42] = 1;
    // Three words, high byte first: 0x0064 at 43, 0x0010 at 45 and the divisor 3 at 47. These
    // overwrite the numbering, so the ratio gets a result that can be worked out by hand.
    a[43] = 0x00, a[44] = 0x64, a[45] = 0x00, a[46] = 0x10, a[47] = 0x00, a[48] = 0x03;
    if (format >= 2)
        for (size_t i = 0; i < 16; ++i) a[57 + i] = uint8_t('A' + i);
    // The marker sits directly before the first input. It has to be written before the inputs are
    // appended, while inputs_at - 1 is still the last byte.
    if (marker) a[inputs_at - 1] = 0xFF;
    for (uint8_t i = 0; i < 8; ++i) {
        a.push_back(1);
        a.push_back(0x01);
        a.push_back(i);
    }
    // The count leaves out its own byte and is set last, once the inputs are in. With format 1 the
    // answer is 58 + 24 = 82 bytes, so the count is 81.
    a[0] = uint8_t(a.size() - 1);
    return a;
}

// Each row gives the place of the inputs and the fields that format carries; a field the format
// lacks must read as 0 or as an empty name. Expected values are offsets again: word2 0x494A is
// bytes 73 and 74, word3 0x4B4C is bytes 75 and 76, and byte1 to byte3 are bytes 77 to 79. In
// format 3 word2 stays 0 although bytes 73 and 74 are filled.
TEST(Zt432Status, FieldsAndInputBlockSitWhereTheDataFormatPutsThem) {
    const struct {
        uint8_t format;
        size_t inputs_at;
        bool marker;
        bool name;
        uint16_t word2, word3;
        uint8_t byte1, byte2, byte3;
    } rows[] = {
        {1, 58, true, false, 0, 0, 0, 0, 0},
        {2, 76, true, true, 0, 0, 0, 0, 0},
        {3, 79, true, true, 0, 0x4B4C, 77, 0, 0},
        {4, 78, false, true, 0x494A, 0x4B4C, 77, 0, 0},
        {5, 79, false, true, 0x494A, 0x4B4C, 77, 78, 0},
        {8, 79, false, true, 0x494A, 0x4B4C, 77, 78, 0},
        {9, 80, false, true, 0x494A, 0x4B4C, 77, 78, 79},
        {12, 80, false, true, 0x494A, 0x4B4C, 77, 78, 79},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.format));
        const bytes a = status_answer(row.format, row.inputs_at, row.marker);
        zt432_layout_t l = layout(row.format);
        zt432_status_t s;
        zt432_input_t in[8];
        bool present = false;
        ASSERT_EQ(0, zt432_decode_status(a.data(), a.size(), &l, &s, in, &present));
        EXPECT_TRUE(present);
        EXPECT_EQ(1, s.status1);
        EXPECT_EQ(0, s.status5);    // low seven bits 0
        EXPECT_EQ(0x81, s.status7); // kept
        EXPECT_EQ(0x1F202122u, s.counter);
        EXPECT_EQ(0x23242526u, s.clock);
        // (16 - 100) / 3 is -28, which the unsigned field holds as 0xFFE4.
        EXPECT_EQ(uint16_t(-0x54 / 3), s.log_ratio);
        EXPECT_EQ(0x31323334u, s.log_first);
        EXPECT_EQ(0x35363738u, s.log_last);
        EXPECT_EQ(row.name ? std::string("ABCDEFGHIJKLMNOP") : std::string(), s.name);
        EXPECT_EQ(row.word2, s.word2);
        EXPECT_EQ(row.word3, s.word3);
        EXPECT_EQ(row.byte1, s.byte1);
        EXPECT_EQ(row.byte2, s.byte2);
        EXPECT_EQ(row.byte3, s.byte3);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(1, in[i].kind);
            EXPECT_EQ(0x0100 + i, in[i].value16);
        }
        // Any answer cut short is refused, wherever it ends.
        for (size_t n = 1; n < a.size(); ++n)
            EXPECT_EQ(ZT432_E_INVALID, zt432_decode_status(a.data(), n, &l, &s, in, &present))
                << n;
    }
}

TEST(Zt432Status, MarkerLogAndFormatRules) {
    zt432_status_t s;
    zt432_input_t in[8];
    bool present = true;
    // A marker other than 0xFF: no inputs, still a good answer.
    bytes a = status_answer(1, 58, true);
    a[57] = 0x00;
    zt432_layout_t l = layout(1);
    // Just the 58 bytes up to the marker are passed, while the count byte still says 81. The same
    // length with marker 0xFF is refused in the test above, because inputs would then have to
    // follow.
    ASSERT_EQ(0, zt432_decode_status(a.data(), 58, &l, &s, in, &present));
    EXPECT_FALSE(present);
    // No log records: both record numbers are 0xFFFFFFFF; a zero divisor gives ratio 0.
    a[41] = a[42] = 0;
    a[47] = a[48] = 0;
    ASSERT_EQ(0, zt432_decode_status(a.data(), 58, &l, &s, in, &present));
    EXPECT_EQ(0xFFFFFFFFu, s.log_first);
    EXPECT_EQ(0xFFFFFFFFu, s.log_last);
    EXPECT_EQ(0, s.log_ratio);
    // Unknown data formats.
    for (uint8_t f : {0, 13, 255}) {
        l = layout(f);
        EXPECT_EQ(ZT432_E_INVALID, zt432_decode_status(a.data(), a.size(), &l, &s, in, &present));
    }
}

// ---- inputs ---------------------------------------------------------------------------------

TEST(Zt432Inputs, EveryKindTakesItsValue) {
    // Kinds 1..11 (2 is the K480 kind, below) and a kind without a value.
    const bytes block = {1,  0xFF, 0xFE,       // kind 1: -2
                         6,  0x7F,             // kind 6: one byte
                         7,  0x80,             // kind 7
                         8,  0x12, 0x34, 0x56, 0x78, // kind 8: 32 bits
                         11, 0x80, 0x00,       // kind 11
                         12,                   // nothing follows
                         0,                    // none
                         5,  0x00, 0x07};
    // Eight inputs take 20 bytes here, because each kind sets its own length: three bytes for the
    // 16-bit kinds, two for kinds 6 and 7, five for kind 8 and one for kinds 12 and 0. A wrong
    // length for one kind would shift the inputs after it.
    zt432_layout_t l = layout(4);
    zt432_input_t in[8];
    size_t at = 0;
    ASSERT_EQ(0, zt432_decode_inputs(block.data(), block.size(), &at, &l, in));
    // The position is passed in and out: it starts at the first kind byte and ends just after the
    // last value, so a caller can go on reading from there.
    EXPECT_EQ(block.size(), at);
    EXPECT_EQ(-2, in[0].value16);
    EXPECT_EQ(0x7F, in[1].value8);
    EXPECT_EQ(0x80, in[2].value8);
    EXPECT_EQ(0x12345678u, in[3].value32);
    // 16-bit values are signed, so 0x8000 reads as -32768.
    EXPECT_EQ(int16_t(0x8000), in[4].value16);
    EXPECT_EQ(12, in[5].kind);
    EXPECT_EQ(0, in[6].kind);
    EXPECT_EQ(7, in[7].value16);
    // The position is set back to 0 before each call so that every attempt starts at the first
    // input, whatever the previous one left in it.
    for (size_t n = 0; n < block.size(); ++n) {
        at = 0;
        EXPECT_EQ(ZT432_E_INVALID, zt432_decode_inputs(block.data(), n, &at, &l, in)) << n;
    }
}

// The early data formats carry the sensor's own frame, parity marks on.
TEST(Zt432Inputs, EarlyFormatsCarryTheSensorFrame) {
    k480_data_t reading{};
    reading.kind = 6;
    reading.k6.serial = 0x1234;
    reading.k6.value1 = 456;
    reading.k6.value2 = -123;
    uint8_t frame[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&reading, frame);
    // n is unsigned, so without this check n - 2 could wrap to a huge length in the lines below.
    ASSERT_GT(n, 2u);
    bytes block = {0x82, uint8_t(n - 2)};
    // The first and last byte of the frame are left out, which is why the length byte before it is
    // n - 2.
    block.insert(block.end(), frame + 1, frame + n - 1);
    block.push_back(0x82); // no reading
    block.push_back(0);
    block.push_back(0x82); // longer than a frame: skipped, unrecognised
    block.push_back(60);
    block.insert(block.end(), 60, 0x41);
    // Five empty inputs bring the block to the eight that the decoder reads; a shorter block would
    // be refused.
    for (int i = 0; i < 5; ++i) block.push_back(0);
    zt432_layout_t l = layout(3);
    zt432_input_t in[8];
    size_t at = 0;
    ASSERT_EQ(0, zt432_decode_inputs(block.data(), block.size(), &at, &l, in));
    EXPECT_EQ(ZT432_KIND_K480, in[0].kind);
    // The kind comes from the frame itself: the byte 0x82 in front of it is the same for all three
    // sensor inputs of this block.
    EXPECT_EQ(6u, in[0].k480.kind);
    EXPECT_EQ(0x1234, in[0].k480.k6.serial);
    EXPECT_EQ(456, in[0].k480.k6.value1);
    EXPECT_EQ(-123, in[0].k480.k6.value2);
    EXPECT_EQ(uint32_t(K480_KIND_NONE), in[1].k480.kind);
    // The 60 unrecognised bytes must still be stepped over by their length. If they were not, the
    // next input would be read from among the 0x41 bytes instead of the zeros behind them.
    EXPECT_EQ(uint32_t(K480_KIND_UNKNOWN), in[2].k480.kind);
    EXPECT_EQ(0, in[3].kind);
    // A length that runs past the answer.
    block.resize(3 + (n - 2) - 1);
    at = 0;
    EXPECT_EQ(ZT432_E_INVALID, zt432_decode_inputs(block.data(), block.size(), &at, &l, in));
}

// ---- compact readings -------------------------------------------------------------------------

struct compact_row {
    // The sensor type as sent. It is a different numbering from the kind below: type 1, for
    // example, decodes to kind 6.
    uint8_t type;
    bytes data; // after the serial number 0xABCD
    uint32_t kind;
    // A plain function pointer, so the checks in the table must be lambdas without captures.
    void (*check)(const k480_data_t &);
};

TEST(Zt432Compact, EveryTypeFillsItsKind) {
    // Values are 16 bits, high byte first, followed in most rows by one or two bytes of flags. The
    // flag bits are mapped for each type separately, so a mapping seen in one row must not be
    // carried over to another.
    const compact_row rows[] = {
        {1, {0x01, 0xF4, 0xFF, 0x38, 0x05}, 6,
         [](const k480_data_t &d) {
             EXPECT_EQ(500, d.k6.value1);
             EXPECT_EQ(-200, d.k6.value2);
             // 0x05 has bits 0 and 2 set, giving a and c.
             EXPECT_EQ(1, d.k6.a); EXPECT_EQ(0, d.k6.b); EXPECT_EQ(1, d.k6.c);
         }},
        {3, {0x01, 0x02, 0xFF, 0xFF, 0x27, 0x10, 0x0A}, 10,
         [](const k480_data_t &d) {
             EXPECT_EQ(0x0102, d.k10.humidity);
             EXPECT_EQ(-1, d.k10.temperature);
             EXPECT_EQ(10000, d.k10.pressure);
             // 0x0A has bits 1 and 3 set, yet b and c are 1 and d is 0: the letters do not simply
             // follow the bit order here.
             EXPECT_EQ(0, d.k10.a); EXPECT_EQ(1, d.k10.b); EXPECT_EQ(1, d.k10.c);
             EXPECT_EQ(0, d.k10.d);
         }},
        {4, {0x00, 0x10, 0x05}, 11,
         [](const k480_data_t &d) {
             EXPECT_EQ(16, d.k11.value);
             // Two set bits in 0x05 fill four fields, so one bit can feed more than one of them.
             EXPECT_EQ(1, d.k11.a); EXPECT_EQ(1, d.k11.b); EXPECT_EQ(1, d.k11.c);
             EXPECT_EQ(1, d.k11.d);
         }},
        {5, {0x01, 0x68, 0x00, 0x2A, 0x02}, 12,
         [](const k480_data_t &d) {
             EXPECT_EQ(360, d.k12.direction);
             EXPECT_EQ(42, d.k12.speed);
             EXPECT_EQ(0, d.k12.a); EXPECT_EQ(1, d.k12.b); EXPECT_EQ(0, d.k12.c);
         }},
        {6, {0x80, 0x00, 0x0A}, 18,
         [](const k480_data_t &d) {
             // This value is unsigned: 0x8000 stays 32768.
             EXPECT_EQ(0x8000, d.k18.value);
             EXPECT_EQ(0, d.k18.a); EXPECT_EQ(0, d.k18.b); EXPECT_EQ(0, d.k18.c);
             EXPECT_EQ(1, d.k18.d);
         }},
        {7, {0x00, 0x01, 0xFF, 0xFE, 0x0F, 0x53}, 19,
         [](const k480_data_t &d) {
             EXPECT_EQ(1, d.k19.value1);
             EXPECT_EQ(-2, d.k19.value2);
             EXPECT_EQ(1, d.k19.a); EXPECT_EQ(1, d.k19.d);
             // The second flag byte, 0x53, holds both ranges: 3 in the low half for the first
             // value, 5 in the high half for the second.
             EXPECT_EQ(1, d.k19.present1); EXPECT_EQ(3, d.k19.range1);
             EXPECT_EQ(1, d.k19.present2); EXPECT_EQ(5, d.k19.range2);
         }},
        {8, {0x00, 0xC8, 0x92}, 20,
         [](const k480_data_t &d) {
             EXPECT_EQ(200, d.k20.value);
             EXPECT_EQ(1, d.k20.a); EXPECT_EQ(0, d.k20.b); EXPECT_EQ(0, d.k20.c);
             // The range is the upper half of 0x92.
             EXPECT_EQ(1, d.k20.d); EXPECT_EQ(9, d.k20.range);
         }},
        {9, {0x03, 0xE8, 0x02}, 21,
         [](const k480_data_t &d) { // b1 counts only with b3
             EXPECT_EQ(1000, d.k21.value);
             EXPECT_EQ(0, d.k21.b);
         }},
        {9, {0x03, 0xE8, 0x0A}, 21, [](const k480_data_t &d) { EXPECT_EQ(1, d.k21.b); }},
        {10, {0xFF, 0x9C, 0x05}, 22,
         [](const k480_data_t &d) {
             EXPECT_EQ(-100, d.k22.value);
             EXPECT_EQ(1, d.k22.a); EXPECT_EQ(1, d.k22.b);
         }},
        {11, {0x01, 0x90, 0x00, 0xFA, 0xFF}, 16,
         [](const k480_data_t &d) {
             EXPECT_EQ(400, d.k16.value1);
             EXPECT_EQ(250, d.k16.value2);
             // The low five bits are kept, so 0xFF becomes 0x1F; in the row for type 16, 0x30
             // becomes 0x10 in the same way.
             EXPECT_EQ(0x1F, d.k16.flags);
         }},
        {12, {0x00, 0xFB, 0x04}, 7,
         [](const k480_data_t &d) {
             EXPECT_EQ(251, d.k7.temperature);
             EXPECT_EQ(1, d.k7.a); EXPECT_EQ(0, d.k7.b);
         }},
        {13, {0xFF, 0xF6, 0x07}, 8,
         [](const k480_data_t &d) {
             // 0xFFF6 is -10 and the field holds ten times that.
             EXPECT_EQ(-100, d.k8.temperature);
             // The fields keep the weight of their bit, so 0x07 gives 4, 2 and 1 rather than three
             // ones. Code using them should test for nonzero, not for 1.
             EXPECT_EQ(4, d.k8.a); EXPECT_EQ(2, d.k8.b); EXPECT_EQ(1, d.k8.c);
         }},
        {14, {0x02, 0x00, 0x80, 0x00, 0x01}, 24,
         [](const k480_data_t &d) {
             EXPECT_EQ(512, d.k24.value1);
             EXPECT_EQ(-32768, d.k24.value2);
             EXPECT_EQ(1, d.k24.c);
         }},
        {15, {0xF8, 0x30, 0x11}, 25,
         [](const k480_data_t &d) {
             EXPECT_EQ(-2000, d.k25.temperature);
             EXPECT_EQ(1, d.k25.a); EXPECT_EQ(1, d.k25.e); EXPECT_EQ(0, d.k25.c);
         }},
        {16, {0x00, 0x01, 0x00, 0x02, 0x30}, 17,
         [](const k480_data_t &d) { EXPECT_EQ(0x10, d.k17.flags); }},
        {17, {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xFF, 0xFF, 0x30}, 14,
         [](const k480_data_t &d) {
             EXPECT_EQ(1, d.k14.value1); EXPECT_EQ(-1, d.k14.value4);
             EXPECT_EQ(1, d.k14.e); EXPECT_EQ(1, d.k14.f); EXPECT_EQ(1, d.k14.g);
             EXPECT_EQ(0, d.k14.a);
         }},
        {18, {0x00, 0x64, 0xFF, 0xEC, 0xA1}, 15,
         [](const k480_data_t &d) {
             // The order is reversed for this type: the first word, 0x0064, goes to value2 and the
             // second, 0xFFEC, to value1.
             EXPECT_EQ(100, d.k15.value2);
             EXPECT_EQ(-20, d.k15.value1);
             EXPECT_EQ(1, d.k15.e); EXPECT_EQ(1, d.k15.a); EXPECT_EQ(1, d.k15.c);
             EXPECT_EQ(0, d.k15.b); EXPECT_EQ(0, d.k15.d);
             EXPECT_EQ(0, d.k15.trailer.state);
         }},
        {19, {}, 1, [](const k480_data_t &) {}},
        {254, {}, 1, [](const k480_data_t &) {}},
    };
    zt432_layout_t l = layout(4);
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.type));
        bytes data = {0xAB, 0xCD};
        data.insert(data.end(), row.data.begin(), row.data.end());
        k480_data_t d;
        size_t at = 0;
        ASSERT_EQ(0, zt432_decode_compact(row.type, data.data(), data.size(), &at, &l, &d));
        EXPECT_EQ(data.size(), at);
        EXPECT_EQ(row.kind, d.kind);
        EXPECT_EQ(0xABCD, d.serial);
        row.check(d);
        // The cut also falls inside the serial number, so types 19 and 254, which carry nothing
        // else, are still refused when it is incomplete.
        for (size_t n = 0; n < data.size(); ++n) {
            at = 0;
            EXPECT_EQ(ZT432_E_INVALID, zt432_decode_compact(row.type, data.data(), n, &at, &l, &d));
        }
    }
    // Types 0 and 255 take nothing, not even a serial number.
    for (uint8_t t : {0, 255}) {
        k480_data_t d;
        size_t at = 0;
        ASSERT_EQ(0, zt432_decode_compact(t, nullptr, 0, &at, &l, &d));
        EXPECT_EQ(0u, at);
        EXPECT_EQ(t == 0 ? 0u : 1u, d.kind);
    }
    // Sensor type 127 in the kind byte stands for 255.
    const bytes block = {0xFF, 0, 0, 0, 0, 0, 0, 0};
    zt432_input_t in[8];
    size_t at = 0;
    ASSERT_EQ(0, zt432_decode_inputs(block.data(), block.size(), &at, &l, in));
    EXPECT_EQ(uint32_t(K480_KIND_UNKNOWN), in[0].k480.kind);
}

// One of the two bytes after the channels is an error mask, and which one depends on the format.
// In format 9 the mask is ignored for identified firmware from 0x010C0200 to 0x010D0200, both ends
// included. The format 10 row has a version inside that window and its mask still counts.
TEST(Zt432Compact, EightChannelMaskFollowsFormatAndFirmware) {
    const struct {
        uint8_t format;
        bool identified;
        uint32_t firmware;
        uint8_t s1, s2;
        uint8_t a, six;
        uint8_t errors; // channels in error, as a mask
    } rows[] = {
        {9, false, 0, 0x05, 0x00, 0, 0, 0x05},            // mask s1, a from s2
        {9, true, 0x010C01FF, 0x05, 0x01, 1, 0, 0x05},    // below the window
        {9, true, 0x010C0200, 0x05, 0x01, 1, 0, 0x00},    // first version without mask
        {9, true, 0x010D0200, 0x05, 0x00, 0, 0, 0x00},    // last one
        {9, true, 0x010D0201, 0x05, 0x00, 0, 0, 0x05},    // after the window
        {9, false, 0x010C0300, 0x05, 0x00, 0, 0, 0x05},   // not identified: the mask holds
        {10, true, 0x010C0300, 0x84, 0x21, 1, 1, 0x21},   // format 10: mask s2, flags in s1
        {12, false, 0, 0x00, 0x00, 0, 0, 0x00},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.format) << " " << std::hex << row.firmware);
        // Channels 1..8: 10, 20, ..., channel 4 absent (0x8000), channel 8 negative.
        bytes data = {0x00, 0x01};
        // Each channel has its own value so that a wrongly dropped or added one changes the mean.
        const int16_t v[8] = {10, 20, 30, int16_t(0x8000), 50, 60, 70, -75};
        for (int16_t x : v) {
            // High byte first: -75 goes out as 0xFF, 0xB5.
            data.push_back(uint8_t(uint16_t(x) >> 8));
            data.push_back(uint8_t(x));
        }
        data.push_back(row.s1);
        data.push_back(row.s2);
        zt432_layout_t l = layout(row.format, row.identified, row.firmware);
        k480_data_t d;
        size_t at = 0;
        ASSERT_EQ(0, zt432_decode_compact(2, data.data(), data.size(), &at, &l, &d));
        ASSERT_EQ(9u, d.kind);
        EXPECT_EQ(row.a, d.k9.a);
        EXPECT_EQ(row.six, d.k9.six_char);
        int32_t sum = 0, count = 0;
        for (int i = 0; i < 8; ++i) {
            // A bit in the mask decides first, then the absent value 0x8000 of channel 4; what
            // remains is valid.
            const uint8_t want = (row.errors >> i) & 1 ? K480_CH_ERROR
                                 : i == 3              ? K480_CH_ABSENT
                                                       : K480_CH_VALID;
            EXPECT_EQ(want, d.k9.state[i]) << i;
            if (want == K480_CH_VALID) sum += v[i], ++count;
        }
        // The mean of the valid channels, halves away from zero.
        const int32_t mean = (sum >= 0 ? sum + count / 2 : sum - count / 2) / count;
        EXPECT_EQ(mean, d.k9.avg_value);
    }
}

// ---- log records ------------------------------------------------------------------------------

TEST(Zt432Log, RecordsEndsAndErrors) {
    zt432_layout_t l = layout(4);
    zt432_log_record_t r;
    // A count byte of 0 means there is no record, which is reported as a good answer with the
    // number 0xFFFFFFFF.
    const bytes past_end = {0};
    ASSERT_EQ(0, zt432_decode_log(past_end.data(), past_end.size(), &l, &r));
    EXPECT_EQ(0xFFFFFFFFu, r.number);

    // Count 6, record number 0x00000102, then 0xFF where the first input's kind would be, and an
    // error code. The state is the code minus 256, so 5 becomes -251 and cannot be mistaken for
    // the 0 of a good record.
    const bytes error = {6, 0, 0, 1, 2, 0xFF, 0x05};
    ASSERT_EQ(0, zt432_decode_log(error.data(), error.size(), &l, &r));
    EXPECT_EQ(0x102u, r.number);
    EXPECT_EQ(5 - 256, r.state);

    bytes good = {0, 0, 0, 0, 9};
    for (int i = 0; i < 8; ++i) good.insert(good.end(), {3, 0x00, uint8_t(i)});
    good[0] = uint8_t(good.size() - 1);
    ASSERT_EQ(0, zt432_decode_log(good.data(), good.size(), &l, &r));
    EXPECT_EQ(9u, r.number);
    EXPECT_EQ(0, r.state);
    EXPECT_EQ(7, r.inputs[7].value16);
    EXPECT_EQ(ZT432_E_INVALID, zt432_decode_log(good.data(), good.size() - 1, &l, &r));
    // Six bytes end at the 0xFF, so the error code itself is missing.
    EXPECT_EQ(ZT432_E_INVALID, zt432_decode_log(error.data(), 6, &l, &r));
}

// ---- requests' images --------------------------------------------------------------------------

TEST(Zt432Settings, LengthAndPlacesByDataFormat) {
    // Zeroing the structure matters: unset texts and names must be empty strings, and the checks
    // for zero fill rely on it.
    zt432_settings_t s{};
    strcpy(s.text1, "ALPHA");
    strcpy(s.text2, "BETA");
    s.words[0] = 0x11223344;
    s.word1 = 0xA1B2;
    // Exactly 16 characters, filling bytes 56 to 71 of the image without a terminator; word2
    // follows at 72.
    strcpy(s.text16, "SIXTEEN-CHARS-OK");
    s.word2 = 0xC1D2;
    s.byte3 = 0x33;
    s.byte4 = 0x44;
    strcpy(s.names1[7], "LASTNAME");
    strcpy(s.names2[0], "N2");
    const struct {
        uint8_t format;
        size_t length;
    } rows[] = {{1, 56}, {2, 74}, {3, 74}, {4, 74}, {5, 139}, {6, 204}, {12, 204}, {0, 0}, {13, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.format));
        uint8_t out[204];
        ASSERT_EQ(row.length, zt432_encode_settings(&s, row.format, out));
        if (row.length == 0) continue;
        EXPECT_EQ(1, out[0]); // the two texts differ
        // words[0] goes out low byte first, from 0x44 at 9 to 0x11 at 12, while word1 further down
        // goes out high byte first. The two orders must not be unified.
        EXPECT_EQ(0x44, out[9]);
        EXPECT_EQ(0x11, out[12]);
        EXPECT_EQ("ALPHA", std::string(reinterpret_cast<char *>(out + 25), 5));
        EXPECT_EQ(0xA1, out[54]);
        EXPECT_EQ(0xB2, out[55]);
        if (row.length >= 74) {
            EXPECT_EQ('S', out[56]);
            // Format 2 already has the two bytes for word2, but they stay zero until format 3.
            EXPECT_EQ(row.format >= 3 ? 0xC1 : 0, out[72]);
            EXPECT_EQ(row.format >= 3 ? 0xD2 : 0, out[73]);
        }
        if (row.length >= 139) {
            EXPECT_EQ(0x33, out[138]);
        }
        if (row.length == 204) {
            EXPECT_EQ(0x44, out[139]);
            // The eighth name starts at 74 + 7 * 8 = 130 and uses its full 8 bytes, right up to
            // byte3 at 138.
            EXPECT_EQ("LASTNAME", std::string(reinterpret_cast<char *>(out + 74 + 56), 8));
            EXPECT_EQ("N2", std::string(reinterpret_cast<char *>(out + 140), 2));
            EXPECT_EQ(0, out[142]);
        } else if (row.length == 139) {
            EXPECT_EQ(0, out[74]); // no name tables in format 5
        }
    }
    // The first byte tells whether the two texts differ, so making them equal must clear it.
    strcpy(s.text2, "ALPHA");
    uint8_t out[204];
    zt432_encode_settings(&s, 1, out);
    EXPECT_EQ(0, out[0]);
}

TEST(Zt432Registers, RelaysScalingAndRules) {
    const uint8_t relays[4] = {1, 2, 0, 1};
    // Two bits per relay, the first one lowest: 1 + 2 * 4 + 0 * 16 + 1 * 64 = 0x49.
    EXPECT_EQ(0x49, zt432_relay_value(relays));
    const uint8_t others[4] = {3, 0, 2, 9};
    // Settings other than 1 and 2 count as 0, so 3 and 9 do not spill into neighbouring bits and
    // just the third relay's 2 * 16 remains.
    EXPECT_EQ(0x20, zt432_relay_value(others));

    // Scaling: formats 4..7 keep value A whole; from 8 the mode rides in the top two bits.
    const struct {
        uint8_t format;
        uint16_t first;
        int16_t a;
        uint8_t mode;
    } rows[] = {{4, 0xFFF0, -16, 2}, {7, 0x1234, 0x1234, 1},
                {8, 0x8000 | 0x3FF0, -16, 2}, {8, 0x4000 | 0x1FFF, 0x1FFF, 1}, {12, 0xE000, -8192, 3}};
    // From format 8 on, A has 14 bits with sign and so runs from -8192 to 8191. 0xBFF0 splits into
    // mode 2 and 0x3FF0, which is 0x3FF0 - 0x4000 = -16. 0xE000 splits into mode 3 and the lowest
    // value. In format 4 the top bits of 0xFFF0 belong to A.
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.format));
        uint16_t words[16] = {};
        words[0] = row.first;
        words[1] = 0xFFFF;
        zt432_scaling_t sc[8];
        zt432_scaling_from_words(words, row.format, sc);
        EXPECT_EQ(row.a, sc[0].a);
        EXPECT_EQ(row.mode, sc[0].mode);
        EXPECT_EQ(-1, sc[0].b);
        uint16_t back[16];
        zt432_scaling_to_words(sc, row.format, back);
        EXPECT_EQ(row.first, back[0]);
    }

    // Alarm rules: enabled, second index present or not. The input index is written back with
    // or without a second index, so every rule reads back as it was read.
    const struct {
        uint16_t word;
        zt432_alarm_rule_t rule;
        uint16_t written;
    } rules[] = {
        {0x8004, {1, 0, 255, 4, {}}, 0x8004},
        {0xDA08, {1, 2, 3, 8, {}}, 0xDA08}, // 0x80 + 0x40 + 3*8 + 2
        {0x0501, {0, 5, 255, 1, {}}, 0x0501},
        {0x8702, {1, 7, 255, 2, {}}, 0x8702},
        {0xFF01, {1, 7, 7, 1, {}}, 0xFF01},
    };
    // In the high byte, 0x80 is enabled, 0x40 says that a second index is present, the next three
    // bits are that index and the low three the input. The low byte is the output. Without 0x40
    // the second index reads as 255, which keeps it apart from index 0.
    for (const auto &row : rules) {
        const uint16_t words[4] = {row.word, 7, 8, 9};
        zt432_alarm_rule_t r;
        zt432_rule_from_words(words, &r);
        EXPECT_EQ(row.rule.enabled, r.enabled);
        EXPECT_EQ(row.rule.input, r.input);
        EXPECT_EQ(row.rule.second, r.second);
        EXPECT_EQ(row.rule.output, r.output);
        // The three words after the first are the parameters, in order.
        EXPECT_EQ(9, r.params[2]);
        uint16_t back[4];
        zt432_rule_to_words(&r, back);
        EXPECT_EQ(row.written, back[0]);
    }
}

TEST(Zt432Calibration, ConversionAndTheTableBounds) {
    const struct {
        zt432_calibration_t cal;
        int16_t out[3]; // out0..out2; out3 below
    } rows[] = {
        {{12, 997, -1, -1}, {-12, 10001, 10000}},
        {{-5, -1, 934, -1}, {5, 10000, 10003}},
        {{0, 1000, 900, -1}, {0, 9971, 10381}},
    };
    // -1 means that a code is not set, giving the neutral factor 10000 or a zero correction. The
    // first code is negated. The factors fall as the code rises: 997 * 10001 and 1000 * 9971 both
    // come to about 9971000.
    for (const auto &row : rows) {
        int16_t out[4];
        zt432_calibration_convert(&row.cal, out);
        EXPECT_EQ(row.out[0], out[0]);
        EXPECT_EQ(row.out[1], out[1]);
        EXPECT_EQ(row.out[2], out[2]);
        EXPECT_EQ(0, out[3]); // cal_t 0xFFFF
    }
    // cal_t codes whose search leaves the 1024-entry table give "no minimum".
    for (int16_t t : {int16_t(-2), int16_t(1023), int16_t(0)}) {
        zt432_calibration_t cal{0, -1, -1, t};
        int16_t out[4];
        zt432_calibration_convert(&cal, out);
        // 5001 is one step above the largest real correction, so it can be told apart from a
        // result.
        EXPECT_EQ(5001, out[3]) << t;
    }
    // A code in the range finds a correction within ±50.00 °C.
    zt432_calibration_t cal{0, -1, -1, 560};
    int16_t out[4];
    zt432_calibration_convert(&cal, out);
    EXPECT_GE(out[3], -5000);
    EXPECT_LE(out[3], 5000);
    // The table falls as the index rises and ends in the limits of a 16-bit signed number: 32767
    // at index 7 and -32768 at index 1018. Checking entries on both sides of zero catches a
    // shifted or reversed table.
    EXPECT_EQ(32767, zt432_thermistor[7]);
    EXPECT_EQ(20208, zt432_thermistor[8]);
    EXPECT_EQ(3105, zt432_thermistor[500]);
    EXPECT_EQ(-4035, zt432_thermistor[1000]);
    EXPECT_EQ(-32768, zt432_thermistor[1018]);
}

} // namespace
