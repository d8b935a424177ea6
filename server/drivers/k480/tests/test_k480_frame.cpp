// K480 frame codec: byte-exact frames, the round trip of every kind, the parse table's
// special forms and the refusal of malformed frames.
#include "k480/k480_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/sys/time.h"

namespace {

using bytes = std::vector<uint8_t>;

// Formats into a buffer eight bytes longer than a frame may be, filled with 0xEE, so that a write
// just past K480_FRAME_MAX shows as a changed byte. The tests format through this helper, so the
// check runs for each kind they use.
bytes k480f_format(const k480_data_t &d) {
    uint8_t buf[K480_FRAME_MAX + 8];
    std::memset(buf, 0xEE, sizeof buf);
    const size_t n = k480_data_to_frame(&d, buf);
    EXPECT_LE(n, size_t{K480_FRAME_MAX});
    EXPECT_EQ(buf[K480_FRAME_MAX], 0xEE) << "wrote past the frame buffer";
    return bytes(buf, buf + n);
}

// Removes the parity bit, as k480_frame_to_data expects: 0x73 becomes 0x33 ('3'), 0x6D becomes
// 0x2D ('-'), and the closing 0x0D keeps its value. The checksum has to be checked before this, on
// the bytes as sent.
bytes k480f_strip(bytes f) {
    for (size_t i = 1; i < f.size(); ++i) f[i] &= 0x3F;
    return f;
}

// memset also clears padding and the parts of the record a kind does not use. The byte-by-byte
// comparison of two parsed readings further down depends on that.
k480_data_t k480f_zero(uint32_t kind) {
    k480_data_t d;
    std::memset(&d, 0, sizeof d);
    d.kind = kind;
    return d;
}

// Frames are compared as hex text so that a failure prints the two byte sequences. tmp holds two
// digits, a space and the terminating zero.
std::string k480f_hex(const bytes &b) {
    std::string s;
    char tmp[4];
    for (uint8_t c : b) {
        snprintf(tmp, sizeof tmp, "%02X ", c);
        s += tmp;
    }
    return s;
}

TEST(K480Frame, FormatsByteExactFrames) {
    // Kind 2 (checksummed form): serial 1, A set, value 12.3 m.
    k480_data_t k2 = k480f_zero(2);
    k2.k2.serial = 1;
    k2.k2.a = 1;
    k2.k2.value = 123;
    // The checksum covers the bytes as sent, parity bits included: from 0x01 up to the last value
    // character 0x73 they add up to 0x434, and the low byte 0x34 follows as '3' (0x73) and '4'
    // (0x34). The serial 1 goes low byte first, as "0100", and the value as "00123".
    const bytes k2_wire = {0x00, 0x01, 0x40, 0x4C, 0x70, 0x70, 0x31, 0x70, 0x70,
                           0x70, 0x70, 0x31, 0x32, 0x73, 0x73, 0x34, 0x0D};
    // Kind 6 (legacy form): serial 0x1234, humidity 45.6 %, temperature -1.2 °C.
    k480_data_t k6 = k480f_zero(6);
    k6.k6.serial = 0x1234;
    k6.k6.value1 = 456;
    k6.k6.value2 = -12;
    // Without parity this reads "0" for the status, "3412" for the serial with its low byte first,
    // "456", "-012" and the closing 0x0D. There is no 0x01 after the start byte and no checksum.
    const bytes k6_wire = {0x00, 0x70, 0x73, 0x34, 0x31, 0x32, 0x34,
                           0x75, 0x76, 0x6D, 0x70, 0x31, 0x32, 0x0D};
    struct {
        k480_data_t reading;
        bytes wire;
    } cases[] = {{k2, k2_wire}, {k6, k6_wire}};
    for (const auto &c : cases) {
        const bytes wire = k480f_format(c.reading);
        EXPECT_EQ(k480f_hex(wire), k480f_hex(c.wire)) << "kind " << c.reading.kind;
        // A 0x01 after the start byte marks the checksummed form. Legacy frames have a status
        // character there and nothing to verify.
        if (wire.size() > 1 && wire[1] == 0x01) {
            EXPECT_TRUE(k480_checksum_ok(wire.data(), wire.size()));
        }
        k480_data_t back = k480f_zero(0);
        const bytes plain = k480f_strip(wire);
        ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
        EXPECT_EQ(back.kind, c.reading.kind);
        EXPECT_EQ(back.serial, c.reading.serial);
    }
    uint8_t buf[K480_FRAME_MAX];
    // The functions for a single kind must agree with the general ones: the same 14 bytes out, and
    // the same serial and values back in.
    EXPECT_EQ(14u, k480_format_kind6(&k6.k6, buf));
    EXPECT_EQ(k480f_hex(bytes(buf, buf + 14)), k480f_hex(k6_wire));
    k480_kind6_t parsed{};
    const bytes plain6 = k480f_strip(k6_wire);
    ASSERT_TRUE(k480_parse_kind6(plain6.data(), plain6.size(), &parsed));
    EXPECT_EQ(parsed.value2, -12);
    EXPECT_EQ(parsed.serial, 0x1234);
}

// One reading per kind with every field the frame carries set to a value other than 0 where the
// field allows, in the normal form the parser gives back.
std::vector<k480_data_t> k480f_samples() {
    std::vector<k480_data_t> v;
    // Starts each sample from a zeroed reading, so a fill function sets only what its kind
    // carries. Samples of the same kind have to be added one after the other, because the
    // round-trip test counts changes of kind.
    auto add = [&](uint32_t kind, const std::function<void(k480_data_t &)> &fill) {
        k480_data_t d = k480f_zero(kind);
        fill(d);
        v.push_back(d);
    };
    add(2, [](k480_data_t &d) { d.k2 = {0xBEEF, 1, 1, 1, 1, -1234}; });
    add(3, [](k480_data_t &d) { d.k3 = {0x0102, 1, 1, -12345}; });
    add(4, [](k480_data_t &d) { d.k4 = {0xFFFF, 1, 0, 1, 99999, -99999}; });
    add(5, [](k480_data_t &d) { d.k5 = {0x8001, 1, 1, 1, 999, -99999}; });
    // The two kind 6 samples have opposite flags, 0 1 1 and 1 0 0, so a flag stored in the wrong
    // place shows up in one of them. The two kind 27 samples do the same.
    add(6, [](k480_data_t &d) { d.k6 = {0x4321, 0, 1, 1, 123, -999}; });
    add(6, [](k480_data_t &d) { d.k6 = {0x4321, 1, 0, 0, 1, 9999}; });
    add(7, [](k480_data_t &d) { d.k7 = {0x0007, 1, 1, -999}; });
    // The flags are 4, 2 and 1 because the parser gives them back as these bit values; with 1, 1,
    // 1 the sample would not be in the form that comes back.
    add(8, [](k480_data_t &d) { d.k8 = {0x0808, -99999, 4, 2, 1}; });
    add(9, [](k480_data_t &d) {
        d.k9.serial = 0x0909;
        d.k9.a = 1;
        d.k9.six_char = 0;
        const uint8_t st[8] = {0, 1, 2, 0, 0, 0, 0, 0};
        // Channels 2 and 3 have a state other than 0 and therefore the value 0, and the average is
        // set the same way. The second kind 9 sample uses the wider six-character form, with
        // values up to 32000 either way.
        const int16_t val[8] = {-9999, 0, 0, 12345, 1, 2, 3, 4};
        std::memcpy(d.k9.state, st, 8);
        std::memcpy(d.k9.value, val, sizeof val);
        d.k9.avg_state = 1;
        d.k9.avg_value = 0;
    });
    add(9, [](k480_data_t &d) {
        d.k9.serial = 0x0990;
        d.k9.six_char = 1;
        const int16_t val[8] = {-32000, 32000, 0, 1, -1, 2500, 100, 7};
        std::memcpy(d.k9.value, val, sizeof val);
        d.k9.state[5] = 2;
        d.k9.value[5] = 0;
        d.k9.avg_state = 0;
        d.k9.avg_value = -12;
    });
    add(10, [](k480_data_t &d) { d.k10 = {0x1010, 1, 1, 1, 1, 65535, 999, -999}; });
    add(11, [](k480_data_t &d) { d.k11 = {0x1111, 1, 1, 1, 1, -9999}; });
    add(12, [](k480_data_t &d) { d.k12 = {0x1212, 1, 1, 1, 359, 9999}; });
    add(13, [](k480_data_t &d) { d.k13 = {0x1313, 1, 1, 1, 1, 1, 1, 1, 999, -9999, 9999, -999, 999, 5}; });
    add(14, [](k480_data_t &d) { d.k14 = {0x1414, 1, 0, 1, 0, 1, 0, 1, 999, 9999, -9999, 9999}; });
    add(15, [](k480_data_t &d) { d.k15 = {0x1515, 1, 1, 1, 1, 1, -999, 9999, {}}; });
    add(16, [](k480_data_t &d) { d.k16 = {0x1616, 0x1F, 32767, -9999}; });
    add(17, [](k480_data_t &d) { d.k17 = {0x1717, 0x10, 450, 235}; });
    add(18, [](k480_data_t &d) { d.k18 = {0x1818, 1, 1, 1, 1, 65535}; });
    add(19, [](k480_data_t &d) { d.k19 = {0x1919, 1, 1, 1, 1, 1, 0, 7, 3, -9999, 32767}; });
    add(20, [](k480_data_t &d) { d.k20 = {0x2020, 1, 0, 1, 1, 9, -9999}; });
    add(21, [](k480_data_t &d) { d.k21 = {0x2121, 1, 0, 1, 65535}; });
    add(22, [](k480_data_t &d) { d.k22 = {0x2222, 1, 1, -9999}; });
    add(23, [](k480_data_t &d) { d.k23 = {0x2323, 9, 1, 1, 1, 32767}; });
    add(24, [](k480_data_t &d) { d.k24 = {0x2424, 1, 1, 1, 9999, -99999}; });
    add(25, [](k480_data_t &d) { d.k25 = {0x2525, 1, 1, 1, 1, 1, -99999}; });
    add(26, [](k480_data_t &d) { d.k26 = {0x2626, 1, 1, 1, -99999, 99999, 9999}; });
    add(27, [](k480_data_t &d) { d.k27 = {0x2727, 1, 1, 1, 0, 1, 12345, -2345}; });
    add(27, [](k480_data_t &d) { d.k27 = {0x2728, 0, 0, 0, 1, 0, 1, 2}; });
    add(28, [](k480_data_t &d) { d.k28 = {0x2828, 1, 1, 1, 1, 1, -999, 9999, 99999, {}}; });
    add(29, [](k480_data_t &d) { d.k29 = {0x2929, 0x21, 9999, 1234, 9999}; });
    // The light value 36000 is one the scaled code holds exactly: 45 x 200 x 4. A value between
    // two codes would come back rounded and the reading would differ from the sample.
    add(30, [](k480_data_t &d) {
        d.k30 = {0x3030, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0xFFFF, 0x1234, 0x8000, 36000};
    });
    add(31, [](k480_data_t &d) { d.k31 = {0x3131, 1, 1, 1, 1, 1, 1, 0xABCD, 0x0102}; });
    add(32, [](k480_data_t &d) { d.k32 = {0x3232, 0x28, 99999, -999}; });
    // The last four fields stay 0 here. The parser fills in latch fields from the clock, which the
    // latch test covers with a fake one.
    add(33, [](k480_data_t &d) {
        d.k33 = {0x3333, 0, 1, 1, 1, 1, 1, 1, 1, 372, 370, 385, 0, 0, 0, 0};
    });
    return v;
}

TEST(K480Frame, EveryKindSurvivesFormatParityAndParse) {
    size_t kinds_seen = 0;
    uint32_t last_kind = 0;
    for (const k480_data_t &d : k480f_samples()) {
        // Counts a kind when it differs from the one before, so the double samples of kinds 6, 9
        // and 27 count once. Kinds 2 to 33 give the 32 expected at the end; a new kind needs a
        // sample and a higher count.
        if (d.kind != last_kind) ++kinds_seen;
        last_kind = d.kind;
        const bytes wire = k480f_format(d);
        ASSERT_GE(wire.size(), 12u);
        EXPECT_EQ(wire[0], 0x00);
        EXPECT_EQ(wire.back(), K480_CR);
        for (size_t i = 1; i < wire.size(); ++i) {
            // Each byte after the start has an odd number of ones in its low seven bits. The
            // closing 0x0D has three and fits without a parity bit.
            EXPECT_EQ(__builtin_popcount(wire[i] & 0x7F) % 2, 1) << "kind " << d.kind << " byte " << i;
            EXPECT_EQ(wire[i] & 0x80, 0);
            if (i + 1 < wire.size()) {
                // A 0x0D before the end would make a reader stop there and take the rest of the
                // frame for noise.
                EXPECT_NE(wire[i], K480_CR) << "kind " << d.kind << " byte " << i;
            }
        }
        if (wire[1] == 0x01) {
            EXPECT_TRUE(k480_checksum_ok(wire.data(), wire.size())) << "kind " << d.kind;
        }
        const bytes plain = k480f_strip(wire);
        k480_data_t back = k480f_zero(0);
        ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
        EXPECT_EQ(back.kind, d.kind) << k480f_hex(plain);
        EXPECT_EQ(back.serial, d.serial) << "kind " << d.kind;
        // The samples' padding is indeterminate: the parsed reading must format to the same
        // frame, and parse again to the same bytes.
        EXPECT_EQ(k480f_hex(k480f_format(back)), k480f_hex(wire)) << "kind " << d.kind;
        // Compares two parsed readings rather than the parsed one with the sample: both started
        // from zeroed records, so memcmp sees equal padding and any difference is a real one.
        const bytes again = k480f_strip(k480f_format(back));
        k480_data_t back2 = k480f_zero(0);
        ASSERT_TRUE(k480_frame_to_data(again.data(), again.size(), &back2));
        EXPECT_EQ(0, std::memcmp(&back, &back2, sizeof back)) << "kind " << d.kind;
    }
    EXPECT_EQ(kinds_seen, 32u);
}

TEST(K480Frame, FlagsTheFormatterDoesNotCarryAlone) {
    // Kind 21: B set alone comes back clear (the parser wants status bits 3 and 1).
    k480_data_t d = k480f_zero(21);
    // Only the middle flag, B, is set. The frame is still accepted as kind 21, but the flag is
    // lost on the way, so a caller cannot rely on B without the flags next to it.
    d.k21 = {5, 0, 1, 0, 100};
    bytes plain = k480f_strip(k480f_format(d));
    k480_data_t back = k480f_zero(0);
    ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
    EXPECT_EQ(back.k21.b, 0);
    // Kind 8: flags come back as 4, 2, 1; kind 29: the status keeps its low 6 bits.
    d = k480f_zero(8);
    d.k8 = {1, 250, 1, 1, 1};
    plain = k480f_strip(k480f_format(d));
    ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
    EXPECT_EQ(back.k8.a, 4);
    EXPECT_EQ(back.k8.b, 2);
    EXPECT_EQ(back.k8.c, 1);
    d = k480f_zero(29);
    // 0x61 is 0x40 + 0x21. The bit 0x40 is the parity position on the wire and is stripped before
    // parsing, which leaves 0x21.
    d.k29 = {1, 0x61, 1, 2, 3};
    plain = k480f_strip(k480f_format(d));
    ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
    EXPECT_EQ(back.k29.status, 0x21);
    // Kinds 15 and 28 keep their trailing block but its first byte.
    d = k480f_zero(28);
    d.k28.value3 = 10131;
    plain = k480f_strip(k480f_format(d));
    back = k480f_zero(28);
    // The parser clears the first trailer field and leaves the others as the caller had them: 7
    // becomes 0, while 8, 10 and 11 are still there. A caller that passes an uninitialised record
    // therefore gets uninitialised trailer bytes back.
    back.k28.trailer = {7, 8, 9, 10, 11};
    ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
    EXPECT_EQ(back.k28.trailer.state, 0);
    EXPECT_EQ(back.k28.trailer.byte1, 8);
    EXPECT_EQ(back.k28.trailer.word2, 10u);
    EXPECT_EQ(back.k28.trailer.byte2, 11);
}

TEST(K480Frame, ParsesTheSpecialForms) {
    k480_data_t d = k480f_zero(0);
    // Kind 16 in its 22- and 23-byte forms.
    bytes f22 = k480f_strip(k480f_format([] {
        k480_data_t r = k480f_zero(16);
        r.k16 = {77, 0x12, 450, -12};
        return r;
    }()));
    ASSERT_TRUE(k480_frame_to_data(f22.data(), f22.size(), &d));
    EXPECT_EQ(d.kind, 16u);
    EXPECT_EQ(d.k16.flags, 0x12);
    // 23 bytes: status 0x20+3, serial, 6-character value, 5-character temperature, cs, CR.
    for (auto [text, value, flags] : {std::tuple{"020480", 204, 0x03}, std::tuple{"000850", 850, 0x13}}) {
        bytes f23 = {0x00, 0x01, 0x00, 16, 0x23, '0', '0', '0', '0'};
        for (const char *p = text; *p; ++p) f23.push_back(static_cast<uint8_t>(*p));
        for (char c : std::string("-0123")) f23.push_back(static_cast<uint8_t>(c));
        // The two checksum characters are plain zeros, yet the frame must parse.
        // k480_frame_to_data does not verify the checksum; that is the caller's step, with
        // k480_checksum_ok on the unstripped frame.
        f23.push_back('0');
        f23.push_back('0');
        f23.push_back(K480_CR);
        ASSERT_EQ(f23.size(), 23u);
        d = k480f_zero(0);
        ASSERT_TRUE(k480_frame_to_data(f23.data(), f23.size(), &d));
        EXPECT_EQ(d.kind, 16u);
        // The same field comes back in two scales: "020480" gives 204, its last two digits cut
        // off, while "000850" keeps 850. Bit 0x10 in the flags, set only for the second, tells
        // them apart.
        EXPECT_EQ(d.k16.value1, value);
        EXPECT_EQ(d.k16.flags, flags);
        EXPECT_EQ(d.k16.value2, -123);
    }
    // 14-byte legacy frames: status "0" with "000" is kind 7, with status bit 0 kind 6,
    // with bit 3 kind 12.
    struct {
        // Each literal begins with "\x00" as a separate piece, because a hex escape takes in all
        // hex digits that follow it and would swallow the status and the serial.
        const char *frame;
        uint32_t kind;
    } legacy[] = {
        {"\x00"
         "00000000-123\r",
         7},
        {"\x00"
         "10000000-123\r",
         6},
        {"\x00"
         "80000180\x30\x30\x31\x35\r",
         12},
        {"\x00"
         "\x28\x30\x30\x30\x30\x30\x30\x30\x31\x32\x33\x34\r",
         12},
        {"\x00"
         "\x38\x30\x30\x30\x30\x30\x30\x30\x31\x32\x33\x34\r",
         12},
        {"\x00"
         "0000000012345\r",
         25},
        {"\x00"
         "1000000012345\r",
         24},
        {"\x00"
         "8000000012345\r",
         K480_KIND_UNKNOWN},
        {"\x00"
         "000000000000000\r",
         K480_KIND_UNKNOWN},
    };
    for (const auto &c : legacy) {
        // strlen would stop at the leading 0x00, so counting starts behind it and adds that byte
        // again. "00000000-123" with its closing 0x0D is 13 characters, which makes a frame of 14
        // bytes.
        const size_t n = std::strlen(c.frame + 1) + 1;
        bytes f(c.frame, c.frame + n);
        d = k480f_zero(0);
        // True is expected for the unknown kinds as well: the result says that a frame was found,
        // and the kind says whether it was recognised.
        EXPECT_TRUE(k480_frame_to_data(f.data(), f.size(), &d)) << c.frame + 1;
        EXPECT_EQ(d.kind, c.kind) << c.frame + 1;
    }
}

TEST(K480Frame, KindNineAccumulatesSingleChannels) {
    k480_data_t d = k480f_zero(0);
    // 13-byte frames for channels 1 and 2 (status bit 1: error).
    const bytes ch1 = {0x00, 0x30, '0', '0', '0', '0', '1', '0', '0', '2', '1', '5', K480_CR};
    const bytes ch2 = {0x00, 0x32, '0', '0', '0', '0', '2', '-', '0', '0', '1', '5', K480_CR};
    ASSERT_TRUE(k480_frame_to_data(ch1.data(), ch1.size(), &d));
    // The same record goes into both calls. The channels gathered so far live in the caller's
    // reading, so clearing it between frames would lose channel 1.
    ASSERT_TRUE(k480_frame_to_data(ch2.data(), ch2.size(), &d));
    ASSERT_EQ(d.kind, 9u);
    EXPECT_EQ(d.k9.state[0], K480_CH_VALID);
    EXPECT_EQ(d.k9.value[0], 215);
    EXPECT_EQ(d.k9.state[1], K480_CH_ERROR);
    EXPECT_EQ(d.k9.value[1], -15);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(d.k9.state[i], K480_CH_ABSENT) << i;
    EXPECT_EQ(d.k9.avg_state, K480_CH_ABSENT);
    // 16-byte frames for channels 3 to 8: the eighth completes the average.
    for (char ch = '3'; ch <= '8'; ++ch) {
        // Position 6 holds the channel digit, followed by six value characters ("000100" gives
        // 100). The two 'x' stand where the checksum belongs and must not disturb the parse.
        const bytes f = {0x00, 0x30, '0', '0', '0', '0', static_cast<uint8_t>(ch),
                         '0', '0', '0', '1', '0', '0', 'x', 'x', K480_CR};
        ASSERT_TRUE(k480_frame_to_data(f.data(), f.size(), &d));
        if (ch < '8') {
            EXPECT_EQ(d.k9.avg_state, K480_CH_ABSENT);
        }
    }
    EXPECT_EQ(d.k9.six_char, 1);
    // Channel 2 reported an error, and that is enough to mark the average as an error too. Its
    // value still counts: (215 - 15 + 600) / 8 = 100.
    EXPECT_EQ(d.k9.avg_state, K480_CH_ERROR);
    EXPECT_EQ(d.k9.avg_value, (215 - 15 + 6 * 100) / 8);
    // A channel digit outside '0'..'8' is not recognised.
    const bytes bad = {0x00, 0x30, '0', '0', '0', '0', '9', '0', '0', '0', '1', '5', K480_CR};
    EXPECT_TRUE(k480_frame_to_data(bad.data(), bad.size(), &d));
    EXPECT_EQ(d.kind, K480_KIND_UNKNOWN);
}

TEST(K480Frame, RefusesMalformedFrames) {
    struct {
        const char *name;
        bytes frame;
        // False means that no frame was found at all, true that one was found but fits no kind.
        // The kind is K480_KIND_UNKNOWN either way, so a caller has to look at the kind even after
        // true.
        bool result;
    } cases[] = {
        {"no CR in 61 bytes", bytes(62, 0x30), false},
        {"first byte 0x3F", {0x3F, 0x30, 0x30, K480_CR}, false},
        {"empty", {}, false},
        {"CR only", {K480_CR}, false},
        {"unknown type", {0x00, 0x01, 0x00, 0x3E, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, K480_CR}, true},
        {"byte 2 not zero", {0x00, 0x01, 0x01, 12, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, K480_CR}, true},
        {"length outside the table", {0x00, 0x30, 0x30, K480_CR}, true},
        {"checksummed header cut short", {0x00, 0x01, K480_CR}, true},
    };
    for (auto &c : cases) {
        bytes f = c.frame;
        f.resize(f.size() + 64, 0x30); // bytes after the frame are never looked at as frame
        // Starts as kind 6, so the UNKNOWN checked below must have been written by the parser,
        // also when it returns false.
        k480_data_t d = k480f_zero(6);
        EXPECT_EQ(k480_frame_to_data(f.data(), c.frame.size(), &d), c.result) << c.name;
        EXPECT_EQ(d.kind, K480_KIND_UNKNOWN) << c.name;
    }
    // Formatting a kind outside 2..33 gives 0x00, CR.
    for (uint32_t kind : {0u, 1u, 34u, 40u}) {
        EXPECT_EQ(k480f_format(k480f_zero(kind)), (bytes{0x00, K480_CR})) << kind;
    }
}

TEST(K480Frame, ChecksumCheckAndDecimalFields) {
    k480_data_t d = k480f_zero(22);
    d.k22 = {42, 1, 0, 512};
    bytes wire = k480f_format(d);
    EXPECT_TRUE(k480_checksum_ok(wire.data(), wire.size()));
    wire[wire.size() - 2] ^= 0x01;
    EXPECT_FALSE(k480_checksum_ok(wire.data(), wire.size()));
    // Puts the checksum character back, so the next failure comes from the changed data byte
    // alone.
    wire[wire.size() - 2] ^= 0x01;
    wire[6] ^= 0x04;
    EXPECT_FALSE(k480_checksum_ok(wire.data(), wire.size()));

    const uint8_t field[] = {' ', '-', '1', '+', '2', '-', '3'};
    // A minus sign counts only before the first digit; blanks and later signs are passed over. The
    // whole field reads as -123, and from its third byte on, where a digit comes first, the later
    // '-' has no effect and the result is 123.
    EXPECT_EQ(k480_get_decimal(field, sizeof field), -123);
    EXPECT_EQ(k480_get_decimal(field + 2, 5), 123);
}

// Kind 30's illuminance code: the nearest code, and no more light than the largest code holds
// (a mantissa cut to 8 bits would turn much light into little).
TEST(K480Frame, ScaledCodeSaturatesAtTheLargestCode) {
    struct {
        // A code stands for m x 2^e x 45 with m up to 255. 100 lies between 90 and 135 and goes to
        // the nearer 90; 1000000 becomes 174 x 128 x 45 = 1002240, closer than 173 x 128 x 45 =
        // 996480. The largest code is 255 x 2^14 x 45 = 188006400, where everything above ends up.
        uint64_t value;
        uint64_t decoded;
    } scaled[] = {
        {0, 0},
        {45, 45},
        {100, 90},
        {11475, 11475},
        {36000, 36000},
        {1000000, 1002240},
        {188006399, 188006400},
        {188006400, 188006400},
        {190000000, 188006400},
        {0xFFFFFFFFull, 188006400},
        {1ull << 40, 188006400},
    };
    for (const auto &c : scaled)
        EXPECT_EQ(k480_scaled_decode(k480_scaled_encode(c.value)), c.decoded) << c.value;
    EXPECT_EQ(k480_scaled_encode(K480_SCALED_MAX), K480_SCALED_CODE_MAX);
    EXPECT_EQ(k480_scaled_decode(K480_SCALED_CODE_MAX), uint64_t{K480_SCALED_MAX});
}

// Every code decodes to m x 2^e x 45 in full, and its value comes back from encoding it: exactly
// up to the largest code, saturated above it.
TEST(K480Frame, EveryScaledCodeSurvivesARoundTrip) {
    int failures = 0;
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        // The exponent is the high byte modulo 32, so 0x2001 means the same as 0x0001.
        const uint64_t m = code & 0xFF, e = (code >> 8) % 32;
        const uint64_t value = k480_scaled_decode(static_cast<uint16_t>(code));
        const uint64_t expected = std::min<uint64_t>(value, K480_SCALED_MAX);
        // Values are compared, not codes, because several codes share one value: 0x0002 and 0x0101
        // both decode to 90, and the encoder can return only one of them.
        const uint64_t back = k480_scaled_decode(k480_scaled_encode(value));
        // Computed in 64 bits, since 255 x 2^31 x 45 is far beyond 32. The && counts a failure
        // only on a mismatch and reports the first five, so a broken codec does not print
        // thousands of lines.
        if ((value != m * (uint64_t{1} << e) * 45 || back != expected) && ++failures <= 5)
            ADD_FAILURE() << "code 0x" << std::hex << code << std::dec << ": " << value << " -> "
                          << back;
    }
    EXPECT_EQ(failures, 0);
}

// A frame's code beyond 32 bits of 0.001 lx saturates the reading's field; one within keeps its
// value in full.
TEST(K480Frame, KindThirtyLightBeyondTheFieldSaturates) {
    struct {
        // The field ends at 4294967295. Code 0x12FF gives 255 x 2^18 x 45 = 3008102400 and still
        // fits; 0x13FF doubles that to 6016204800 and must stop at the limit instead of wrapping
        // round to a small value.
        uint16_t code;
        uint32_t value4;
    } cases[] = {
        {0x0EFF, 188006400u},
        {0x12FF, 3008102400u}, // e = 18: above the sensor's codes, within 32 bits
        {0x13FF, 0xFFFFFFFFu}, // e = 19
        {0x16FF, 0xFFFFFFFFu},
        {0xFF01, 0xFFFFFFFFu}, // e = 31, m = 1: 96.6 billion
        {0x2001, 45u},         // e = 32 is e = 0
    };
    for (const auto &c : cases) {
        k480_data_t d = k480f_zero(30);
        d.k30.serial = 300;
        // The formatter cannot produce codes above its own maximum, so a frame with no light is
        // formatted and its code characters are replaced by hand. The checksum no longer matches,
        // which the parser does not look at.
        bytes plain = k480f_strip(k480f_format(d));
        ASSERT_GE(plain.size(), 27u);
        // The code's characters: bits 4-7, 0-3, 12-15, 8-11.
        plain[23] = static_cast<uint8_t>(0x30 + ((c.code >> 4) & 0x0F));
        // Four bits are written as 0x30 plus their value, so 15 becomes 0x3F and not the letter F.
        // For 0x12FF the four characters are 0x3F, 0x3F, 0x31 and 0x32.
        plain[24] = static_cast<uint8_t>(0x30 + (c.code & 0x0F));
        plain[25] = static_cast<uint8_t>(0x30 + ((c.code >> 12) & 0x0F));
        plain[26] = static_cast<uint8_t>(0x30 + ((c.code >> 8) & 0x0F));
        k480_data_t out = k480f_zero(0);
        ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &out));
        ASSERT_EQ(out.kind, 30u);
        EXPECT_EQ(out.k30.serial, 300);
        EXPECT_EQ(out.k30.value4, c.value4) << std::hex << c.code;
    }
}


TEST(K480Frame, KindThirtyThreeLatch) {
    // The latch time is taken from the tick clock, so the clock is faked to place the three parses
    // exactly 0, 5 and 13 s after the start.
    sys_fake_clock_install(100000, 1700000000, 0);
    k480_data_t d = k480f_zero(33);
    d.k33 = {9, 1, 0, 0, 0, 0, 0, 1, 1, 380, 375, 380, 0, 0, 0, 0};
    bytes plain = k480f_strip(k480f_format(d));
    k480_data_t back = k480f_zero(0);
    ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
    const uint32_t first = back.k33.latch_time;
    EXPECT_EQ(first, static_cast<uint32_t>(sys_tick_sec()));
    EXPECT_EQ(back.k33.latched_value, 380);
    EXPECT_EQ(back.k33.latched_g, 1);
    EXPECT_EQ(back.k33.threshold1, 375);
    sys_fake_clock_advance(5000);
    ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
    EXPECT_EQ(back.k33.latch_time, first) << "same value within 12 s keeps the latch";
    sys_fake_clock_advance(8000);
    ASSERT_TRUE(k480_frame_to_data(plain.data(), plain.size(), &back));
    // The 12 s run from the first latch, not from the last frame seen: this parse comes only 8 s
    // after the one before, yet it latches again because 13 s have passed since the start.
    EXPECT_EQ(back.k33.latch_time, first + 13);
    sys_fake_clock_remove();
}

} // namespace
