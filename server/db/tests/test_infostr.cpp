/*
 * Parses info strings, the "|"-separated texts that describe how a table's values are stored, and
 * checks what the vqxdb_value functions then make of raw cells. A typical test goes one way: a
 * text is parsed into a vqxdb_info_t, a cell is built byte by byte, a function reads, compares,
 * converts or prints the cell by that info, and the result is compared with a literal. The first
 * letter of the format decides how a cell's bytes are read, so most tables run through the
 * letters, with "q" standing for a letter that is not known. The last tests cover code names and
 * the check whether two info strings may describe the same table. The tests share no mutable state
 * and may run in any order.
 */
#include "db/infostr.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstring>
#include <string>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/units.h"
#include "support_fdb.h"
#include "vqx_test.h"

namespace {

// Ten fields, nine separators: format, unit, mask, quantity, mode, min, max, invalid, initial,
// flags. The limits are hex of the stored integer, so with one decimal f830 is -2000, meaning
// -200.0, and 157c is 5500, meaning 550.0.
const char *const kTemp = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// Starts zeroed, so bytes beyond a type's size compare equal when whole cells go through memcmp.
struct cell_t {
    uint8_t b[VQXDB_VALUE_SIZE] = {};
};

// Spreads the number lowest byte first by shifting, so the result does not depend on the host's
// byte order: 0xf830 becomes 30 f8 00 and so on. A negative number has to be narrowed first, as in
// uint16_t(-123); otherwise its sign would fill the upper bytes with ff.
cell_t cell_of(uint64_t le) {
    cell_t c;
    for (int i = 0; i < VQXDB_VALUE_SIZE; ++i)
        c.b[i] = uint8_t(le >> (8 * i));
    return c;
}

// Takes the bit pattern, not the number: 21.5f has the bits 0x41AC0000 and is stored as 00 00 ac
// 41.
cell_t cell_of_float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return cell_of(bits);
}

// Joins the bytes unsigned and casts last, so the top bit becomes the sign: 30 f8 gives 0xf830,
// which is -2000.
int16_t as_i16(const uint8_t *c) {
    return int16_t(uint16_t(c[0] | c[1] << 8));
}
// Each byte is widened to unsigned before the shift; a byte of 0x80 or more moved up by 24 would
// not fit a signed int.
int32_t as_i32(const uint8_t *c) {
    return int32_t(uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 |
                   uint32_t(c[3]) << 24);
}
float as_float(const uint8_t *c) {
    uint32_t bits = uint32_t(as_i32(c));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// For texts that must be accepted. It uses EXPECT because an ASSERT cannot be used in a function
// that returns a value, so after a refusal the test goes on with whatever the parser left in info.
vqxdb_info_t parsed(const char *text) {
    vqxdb_info_t info;
    EXPECT_EQ(0, vqxdb_info_parse(&info, text)) << text;
    return info;
}

// Also checks on every call that the returned count is the length of the text. With from and to
// left at 0 the tests expect the value in its own unit.
std::string formatted(const cell_t &c, const vqxdb_info_t &info, char sep = '.', uint32_t from = 0,
                      uint32_t to = 0) {
    char out[64];
    int n = vqxdb_value_format(c.b, &info, out, sizeof out, sep, from, to);
    EXPECT_EQ(size_t(n), std::strlen(out));
    return out;
}

// Compares the raw bytes, padding included, so it holds only if the parser clears the whole struct
// and not just its fields. That is also why the reference is made with memset.
bool all_zero(const vqxdb_info_t &info) {
    vqxdb_info_t zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&info, &zero, sizeof zero) == 0;
}

TEST(InfostrParse, TemperatureStringGivesEveryField) {
    vqxdb_info_t info = parsed(kTemp);
    EXPECT_STREQ("x3.1", info.format);
    EXPECT_STREQ("°C", info.unit);
    EXPECT_STREQ("888.8", info.mask);
    EXPECT_EQ(6, info.quantity);
    EXPECT_STREQ("t", vqxdb_type_short_name(info.quantity));
    EXPECT_EQ(4, info.mode);
    EXPECT_STREQ("SMP", vqxdb_mode_name(info.mode));
    EXPECT_EQ(-2000, as_i16(info.min));
    EXPECT_EQ(5500, as_i16(info.max));
    EXPECT_EQ(32767, as_i16(info.invalid));
    EXPECT_EQ(32767, as_i16(info.initial));
    EXPECT_EQ(7, info.flags);
    // One decimal in "x3.1" means stored numbers are ten times the real value.
    EXPECT_EQ(10, info.scale);
    EXPECT_EQ(0, info.min[2]); // a 16-bit text fills two bytes only
}

// Nine fields instead of ten: the parser goes by the count, reads the last field as the flags and
// not as the initial value, and fills initial from min.
TEST(InfostrParse, WithoutInitialFieldInitialIsMin) {
    vqxdb_info_t info = parsed("x3.1|°C|888.8|6|4|f830|157c|7fff|7");
    EXPECT_EQ(-2000, as_i16(info.initial));
    EXPECT_EQ(7, info.flags);
}

// A result of 0 does not prove that info was filled: a text without separators is accepted, yet
// even its format is left empty, as for "x3.1".
TEST(InfostrParse, SeparatorCountDecidesAcceptance) {
    struct {
        const char *text;
        int result;
    } cases[] = {
        {"", 0},
        {"x3.1", 0},
        {"x3.1|°C", SYS_E_INTERNAL},
        {"x3.1|°C|888.8|6", SYS_E_INTERNAL},
        {"|x|°C|8|6", SYS_E_INTERNAL},         // a leading "|" is not counted
        {"x||||||||||||||||", SYS_E_INTERNAL}, // 16 separators
    };
    for (const auto &c : cases) {
        vqxdb_info_t info;
        // The junk makes the all_zero check mean something: the struct has to be cleared by the
        // parser itself, also when it refuses the text.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(c.result, vqxdb_info_parse(&info, c.text)) << c.text;
        EXPECT_TRUE(all_zero(info)) << c.text;
    }
    vqxdb_info_t info;
    EXPECT_EQ(0, vqxdb_info_parse(&info, "x|||||||||||||||7")); // 15 separators
    EXPECT_EQ('x', info.format[0]);
}

// For the integer letters b to u, invalid is the highest number the type holds and max lies one
// below it, such as 254 and 255 for b. D and T differ: their max is the highest signed number and
// their marker has all 32 bits set. An unknown letter leaves the limits at zero.
TEST(InfostrParse, EmptyLimitsTakeTheTypeDefaults) {
    struct {
        const char *text;
        uint64_t min, max, invalid;
    } cases[] = {
        {"b|||1|4||||0", 0, 254, 255},
        {"c|||1|4||||0", 0x80, 126, 127},
        {"w|||1|4||||0", 0, 65534, 65535},
        {"x|||1|4||||0", 0x8000, 32766, 32767},
        {"s|||1|4||||0", 0x80000000, 2147483646, 2147483647},
        {"u|||1|4||||0", 0, 4294967294, 4294967295},
        {"r|||1|4||||0", 0x80000000, 2147483646, 2147483647},
        {"D|||1|4||||0", 0, 2147483647, 0xFFFFFFFF},
        {"T|||1|4||||0", 0, 2147483647, 0xFFFFFFFF},
        {"q|||1|4||||0", 0, 0, 0},
    };
    for (const auto &c : cases) {
        vqxdb_info_t info = parsed(c.text);
        EXPECT_EQ(0, std::memcmp(cell_of(c.min).b, info.min, VQXDB_VALUE_SIZE)) << c.text;
        EXPECT_EQ(0, std::memcmp(cell_of(c.max).b, info.max, VQXDB_VALUE_SIZE)) << c.text;
        EXPECT_EQ(0, std::memcmp(cell_of(c.invalid).b, info.invalid, VQXDB_VALUE_SIZE)) << c.text;
        // These texts have nine fields, so initial repeats min.
        EXPECT_EQ(0, std::memcmp(info.min, info.initial, VQXDB_VALUE_SIZE)) << c.text;
    }
    // Floats are checked apart from the table, since their limits are bit patterns and not
    // integers.
    vqxdb_info_t f = parsed("f|||1|4||||0");
    EXPECT_FLOAT_EQ(-1000000.0f, as_float(f.min));
    EXPECT_FLOAT_EQ(1000000.0f, as_float(f.max));
    EXPECT_FLOAT_EQ(1000001.0f, as_float(f.invalid));
    // Ten fields with an empty ninth: the initial value is the type's default minimum.
    vqxdb_info_t x = parsed("x3.1|°C|888.8|6|4|0010|157c|7fff||8");
    // The text gives a min of 0010, which is 16, but an initial field that is present and empty
    // does not take it over. Compare the nine-field form, where initial does follow min.
    EXPECT_EQ(-32768, as_i16(x.initial));
    EXPECT_EQ(8, x.flags);
}

// Digits are taken in pairs from the right, each pair filling the next higher byte. "12345" gives
// 45, then 23, and the lone 1 is dropped; "7" has no full pair and gives 0. The type does not
// limit the length: u has four bytes, yet ten digits fill five.
TEST(InfostrParse, HexCellsAreReadFromTheEnd) {
    struct {
        const char *hex;
        uint64_t cell;
    } cases[] = {
        {"F830", 0xf830},
        {"12345", 0x2345}, // odd leading digit ignored
        {"0102030405", 0x0102030405},
        {"aa0102030405", 0x0102030405}, // only the last ten digits
        {"7", 0},
    };
    for (const auto &c : cases) {
        // The digits go into the min field; max and invalid stay empty, and the text keeps its
        // eight separators.
        std::string text = std::string("u|||1|4|") + c.hex + "|||0";
        vqxdb_info_t info = parsed(text.c_str());
        EXPECT_EQ(0, std::memcmp(cell_of(c.cell).b, info.min, VQXDB_VALUE_SIZE)) << c.hex;
    }
}

// Both fields hold 19 bytes of text. The mask, with one byte per character, is cut to 19 exactly;
// the unit has two bytes per sign, so it stops at nine signs, or 18 bytes.
TEST(InfostrParse, LongTextFieldsAreCutWithoutSplittingCharacters) {
    vqxdb_info_t info = parsed("x3.1|°°°°°°°°°°|0123456789012345678901|6|4||||0");
    EXPECT_STREQ("°°°°°°°°°", info.unit); // 18 bytes: a 20th would split a "°"
    EXPECT_STREQ("0123456789012345678", info.mask);
}

// The scale is ten to the power of the decimals, and 1 if none are given. A float stays at 1
// whatever its decimals, because it holds the real value and they matter only for printing.
TEST(InfostrParse, ScaleFollowsTheDecimals) {
    struct {
        const char *format;
        int scale;
    } cases[] = {{"x3.1", 10}, {"s4.2", 100}, {"x3.0", 1}, {"x3", 1}, {"f3.2", 1}, {"x", 1}};
    for (const auto &c : cases) {
        std::string text = std::string(c.format) + "|||1|4||||0";
        EXPECT_EQ(c.scale, parsed(text.c_str()).scale) << c.format;
    }
}

// Only the first letter counts; the digits after it change nothing. The fifth byte of r holds the
// value's own number of decimals, on top of a four-byte integer.
TEST(InfostrValue, SizesByLetter) {
    struct {
        const char *format;
        int size;
    } cases[] = {{"b", 1}, {"c", 1}, {"w", 2}, {"x3.1", 2}, {"s", 4},  {"u", 4},
                 {"f", 4}, {"D", 4}, {"T", 4}, {"r3.2", 5}, {"q", -1}, {"", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(c.size, vqxdb_value_size(c.format)) << c.format;
    EXPECT_EQ(-1, vqxdb_value_size(nullptr));
}

TEST(InfostrValue, CopyClearsAndCopiesTheSize) {
    // The target starts full of ff, so bytes the copy fails to clear would show. For x the result
    // must be 01 02 followed by zeros.
    cell_t src = cell_of(0x0504030201), dst = cell_of(0xFFFFFFFFFF);
    vqxdb_info_t x = parsed(kTemp);
    ASSERT_TRUE(vqxdb_value_copy(&x, src.b, dst.b));
    EXPECT_EQ(0, std::memcmp(cell_of(0x0201).b, dst.b, VQXDB_VALUE_SIZE));
    vqxdb_info_t r = parsed("r3.2|||1|4||||0");
    ASSERT_TRUE(vqxdb_value_copy(&r, src.b, dst.b));
    EXPECT_EQ(0, std::memcmp(src.b, dst.b, VQXDB_VALUE_SIZE));
    vqxdb_info_t q = parsed("q|||1|4||||0");
    EXPECT_FALSE(vqxdb_value_copy(&q, src.b, dst.b));
    EXPECT_FALSE(vqxdb_value_copy(&x, nullptr, dst.b));
}

// Bit 4 of the flags turns the marker on: 7 contains it, 3 does not. Without it, 32767 is an
// ordinary value.
TEST(InfostrValue, InvalidMarkerAppliesOnlyWithItsFlag) {
    vqxdb_info_t info = parsed(kTemp);
    EXPECT_FALSE(vqxdb_value_is_valid(cell_of(32767).b, &info));
    EXPECT_TRUE(vqxdb_value_is_valid(cell_of(-123 & 0xFFFF).b, &info));
    // Bytes beyond the type's size do not count.
    EXPECT_FALSE(vqxdb_value_is_valid(cell_of(0xAB00007FFF).b, &info));
    info.flags = 3;
    EXPECT_TRUE(vqxdb_value_is_valid(cell_of(32767).b, &info));

    vqxdb_info_t r = parsed("r3.2|||1|4||||4");
    // The default marker of r is 0x7FFFFFFF and is compared with the four integer bytes; the 02
    // above them is the decimals.
    EXPECT_FALSE(vqxdb_value_is_valid(cell_of(0x027FFFFFFF).b, &r)); // byte 4 ignored
    vqxdb_info_t f = parsed("f|||1|4||||4");
    EXPECT_FALSE(vqxdb_value_is_valid(cell_of_float(1000001.0f).b, &f));
    // The match is exact: a float just below the marker 1000001 is still a value.
    EXPECT_TRUE(vqxdb_value_is_valid(cell_of_float(1000000.9f).b, &f));
    vqxdb_info_t q = parsed("q|||1|4||||4");
    // An unknown letter has no marker, so a zero cell counts as valid although the invalid field
    // is zero too.
    EXPECT_TRUE(vqxdb_value_is_valid(cell_of(0).b, &q));
}

// The limits themselves are allowed: -2000 passes and -2001 does not, 5500 passes and 5501 does
// not. The comparison is on stored integers, without scaling.
TEST(InfostrValue, LimitsCompareByTheLettersType) {
    vqxdb_info_t x = parsed(kTemp);
    EXPECT_TRUE(vqxdb_value_below_min(cell_of(uint16_t(-2001)).b, &x));
    EXPECT_FALSE(vqxdb_value_below_min(cell_of(uint16_t(-2000)).b, &x));
    EXPECT_TRUE(vqxdb_value_above_max(cell_of(5501).b, &x));
    EXPECT_FALSE(vqxdb_value_above_max(cell_of(5500).b, &x));
    // w is unsigned: 0xF830 is far above a max of 0x157c.
    vqxdb_info_t w = parsed("w|||1|4|0000|157c||0");
    EXPECT_TRUE(vqxdb_value_above_max(cell_of(0xF830).b, &w));
    // D and T are signed: the invalid marker 0xFFFFFFFF lies below min 0.
    vqxdb_info_t d = parsed("D|||1|4||||0");
    EXPECT_TRUE(vqxdb_value_below_min(cell_of(0xFFFFFFFF).b, &d));
    vqxdb_info_t f = parsed("f|||1|4||||0");
    EXPECT_TRUE(vqxdb_value_above_max(cell_of_float(1000000.5f).b, &f));
    EXPECT_FALSE(vqxdb_value_below_min(cell_of_float(-5.0f).b, &f));
    vqxdb_info_t q = parsed("q|||1|4||||0");
    // With no way to compare, a cell of unknown type counts as outside on both sides.
    EXPECT_TRUE(vqxdb_value_above_max(cell_of(0).b, &q));
    EXPECT_TRUE(vqxdb_value_below_min(cell_of(0).b, &q));
}

// vqxdb_value_to_int gives the stored integer unscaled; vqxdb_value_to_double divides by the scale
// unless its last argument asks for the raw number. So -123 under x3.1 is -123 as an integer and
// -12.3 as a double. A u above INT32_MAX wraps as an integer, 0xFFFFFFFF becoming -1, but keeps
// its value as a double. A float loses its fraction toward zero, -2.75 giving -2.
TEST(InfostrValue, ToIntAndToDouble) {
    struct {
        const char *format;
        cell_t cell;
        int32_t integer;
        double scaled, raw;
    } cases[] = {
        {"x3.1", cell_of(uint16_t(-123)), -123, -12.3, -123},
        {"w3.2", cell_of(0xFFFF), 65535, 655.35, 65535},
        {"c", cell_of(0xFF), -1, -1, -1},
        {"b", cell_of(0xFF), 255, 255, 255},
        {"u", cell_of(0xFFFFFFFF), -1, 4294967295.0, 4294967295.0},
        {"f3.1", cell_of_float(-2.75f), -2, -2.75, -2.75},
    };
    for (const auto &c : cases) {
        std::string text = std::string(c.format) + "|||1|4||||0";
        vqxdb_info_t info = parsed(text.c_str());
        int32_t i = 0;
        double d = 0;
        ASSERT_TRUE(vqxdb_value_to_int(c.cell.b, &info, &i)) << c.format;
        EXPECT_EQ(c.integer, i) << c.format;
        ASSERT_TRUE(vqxdb_value_to_double(c.cell.b, &info, &d, false)) << c.format;
        EXPECT_DOUBLE_EQ(c.scaled, d) << c.format;
        ASSERT_TRUE(vqxdb_value_to_double(c.cell.b, &info, &d, true)) << c.format;
        EXPECT_DOUBLE_EQ(c.raw, d) << c.format;
    }
    vqxdb_info_t f = parsed("f|||1|4||||0");
    int32_t i = 0;
    // Too large for 32 bits: the result is held at the limit instead of wrapping.
    ASSERT_TRUE(vqxdb_value_to_int(cell_of_float(1e20f).b, &f, &i));
    EXPECT_EQ(INT32_MAX, i);
    vqxdb_info_t q = parsed("q|||1|4||||0");
    double d;
    EXPECT_FALSE(vqxdb_value_to_int(cell_of(1).b, &q, &i));
    EXPECT_FALSE(vqxdb_value_to_double(cell_of(1).b, &q, &d, false));
}

// The value is multiplied by the scale before rounding: 21.55 becomes 215.5 and is stored as 216,
// and -21.55 as -216.
TEST(InfostrValue, FromDoubleRoundsHalfAwayFromZero) {
    vqxdb_info_t x = parsed(kTemp);
    cell_t out;
    ASSERT_TRUE(vqxdb_value_from_double(21.55, &x, out.b));
    EXPECT_EQ(216, as_i16(out.b));
    ASSERT_TRUE(vqxdb_value_from_double(-21.55, &x, out.b));
    EXPECT_EQ(-216, as_i16(out.b));
    // The sign stays within the two bytes of x; the rest of the cell is zero even for a negative
    // number.
    EXPECT_EQ(0, out.b[2]);

    vqxdb_info_t u = parsed("u|||1|4||||0");
    // Above INT32_MAX, so this fails if the value passes through a signed 32-bit integer on its
    // way.
    ASSERT_TRUE(vqxdb_value_from_double(4294967295.0, &u, out.b));
    EXPECT_EQ(0, std::memcmp(cell_of(0xFFFFFFFF).b, out.b, VQXDB_VALUE_SIZE));
    vqxdb_info_t f = parsed("f3.1|||1|4||||0");
    ASSERT_TRUE(vqxdb_value_from_double(21.55, &f, out.b));
    // The one decimal of f3.1 does not round what is stored.
    EXPECT_FLOAT_EQ(21.55f, as_float(out.b));
    vqxdb_info_t s = parsed("s|||1|4||||0");
    ASSERT_TRUE(vqxdb_value_from_double(1e30, &s, out.b)); // held within 32 bits
    EXPECT_EQ(INT32_MAX, as_i32(out.b));
    vqxdb_info_t r = parsed("r3.2|||1|4||||0");
    EXPECT_FALSE(vqxdb_value_from_double(1.0, &r, out.b));
}

// Stores the integer as it is, with no scaling, and cuts it to the type's size where
// vqxdb_value_from_double would hold it at the limit: 0x12345 in an x leaves 0x2345.
TEST(InfostrValue, SetIntKeepsTheLowBits) {
    struct {
        const char *format;
        int64_t value;
        uint64_t cell;
    } cases[] = {
        {"b", 0x1FF, 0xFF},
        {"c", -1, 0xFF},
        {"x3.1", 0x12345, 0x2345},
        {"s", -2, 0xFFFFFFFE},
        {"u", 0x1FFFFFFFF, 0xFFFFFFFF},
        {"T", 1700000000, 1700000000},
    };
    for (const auto &c : cases) {
        std::string text = std::string(c.format) + "|||1|4||||0";
        vqxdb_info_t info = parsed(text.c_str());
        cell_t out = cell_of(0xFFFFFFFFFF);
        ASSERT_TRUE(vqxdb_value_set_int(c.value, &info, out.b)) << c.format;
        EXPECT_EQ(0, std::memcmp(cell_of(c.cell).b, out.b, VQXDB_VALUE_SIZE)) << c.format;
    }
    vqxdb_info_t f = parsed("f|||1|4||||0");
    cell_t out;
    ASSERT_TRUE(vqxdb_value_set_int(-7, &f, out.b));
    // A float takes the number itself, not its bits.
    EXPECT_FLOAT_EQ(-7.0f, as_float(out.b));
    vqxdb_info_t r = parsed("r|||1|4||||0");
    EXPECT_FALSE(vqxdb_value_set_int(1, &r, out.b));
}

// The real value is kept and the scale changes: 215 under x3.1 is 21.5 and becomes 2150 under
// s4.2. From an integer format lost decimals are cut toward zero, so 21.5 gives 21 and -21.5 gives
// -21. From a float the result is rounded: 21.56 is 215.6 tenths and gives 216. For r the fifth
// byte sets the scale, not the format: 2718 with 2 there is 27.18, with 0 it is 2718.
TEST(InfostrValue, ConvertBetweenFormats) {
    struct {
        const char *from, *to;
        cell_t cell;
        uint64_t expected;
    } cases[] = {
        {"x3.1", "s4.2", cell_of(215), 2150},
        {"x3.1", "x3", cell_of(215), 21},
        {"x3.1", "x3", cell_of(uint16_t(-215)), uint16_t(-21)},
        {"s4.2", "b", cell_of(2150), 21},
        {"r3.2", "x3.1", cell_of(0x0200000A9E), 271}, // 27.18 with its own 2 decimals
        {"r3.2", "x3.1", cell_of(0x0000000A9E), 27180},
        {"f", "x3.1", cell_of_float(21.56f), 216},
        {"f", "x3.1", cell_of_float(-21.57f), uint16_t(-216)},
    };
    for (const auto &c : cases) {
        cell_t out = cell_of(0xFFFFFFFFFF);
        ASSERT_TRUE(vqxdb_value_convert(c.cell.b, c.from, c.to, out.b)) << c.from << c.to;
        EXPECT_EQ(0, std::memcmp(cell_of(c.expected).b, out.b, VQXDB_VALUE_SIZE))
            << c.from << " -> " << c.to;
    }
    struct {
        const char *from;
        cell_t cell;
        float expected;
    } to_float[] = {
        {"x3.1", cell_of(215), 21.5f},
        {"r3.2", cell_of(0x01000000D7), 21.5f}, // 215 with 1 decimal of its own
        {"f", cell_of_float(3.25f), 3.25f},
        {kTemp, cell_of(215), 21.5f}, // a whole info string names its format too
    };
    for (const auto &c : to_float) {
        cell_t out;
        ASSERT_TRUE(vqxdb_value_convert(c.cell.b, c.from, "f", out.b)) << c.from;
        EXPECT_FLOAT_EQ(c.expected, as_float(out.b)) << c.from;
    }
    cell_t out;
    // Refused cases: r as a target, an unknown letter as a source, and a text with one separator,
    // a count that vqxdb_info_parse refuses as well.
    EXPECT_FALSE(vqxdb_value_convert(cell_of(1).b, "x3.1", "r3.2", out.b));
    EXPECT_FALSE(vqxdb_value_convert(cell_of(1).b, "q", "x", out.b));
    EXPECT_FALSE(vqxdb_value_convert(cell_of(1).b, "x|a", "x", out.b));
}

TEST(InfostrFormat, TemperatureWithSeparators) {
    vqxdb_info_t info = parsed(kTemp);
    EXPECT_EQ("-12.3", formatted(cell_of(uint16_t(-123)), info, '.'));
    EXPECT_EQ("-12,3", formatted(cell_of(uint16_t(-123)), info, ','));
    // The whole part is printed even when it is zero.
    EXPECT_EQ("0.5", formatted(cell_of(5), info));

    // A thread running under a locale with a decimal comma still gets the separator asked for.
    locale_t polish = newlocale(LC_ALL_MASK, "pl_PL.UTF-8", locale_t(0));
    // The skip leaves the test here, before the thread's locale is changed, so there is nothing to
    // restore.
    if (polish == locale_t(0)) GTEST_SKIP() << "locale pl_PL.UTF-8 missing";
    locale_t before = uselocale(polish);
    EXPECT_EQ("-12.3", formatted(cell_of(uint16_t(-123)), info, '.'));
    // Under this locale the C library itself would print a comma for a float, so the separator has
    // to be put in independently of it.
    EXPECT_EQ("2.500", formatted(cell_of_float(2.5f), parsed("f|||1|4||||0"), '.'));
    // The old locale must be back before freelocale, since a locale still in use by a thread must
    // not be freed. The checks in between are EXPECTs, so a failure does not skip this.
    uselocale(before);
    freelocale(polish);
}

// For r the fifth byte says how many decimals are shown, while the format gives the scale: 2718
// under r3.2 is 27.18 and prints as 27, 27.1 or 27.18, cut and not rounded. vqxdb_value_convert
// takes the same byte as the scale.
TEST(InfostrFormat, IntegerTypes) {
    struct {
        const char *format;
        cell_t cell;
        const char *text;
    } cases[] = {
        {"b", cell_of(255), "255"},
        {"c", cell_of(0x80), "-128"},
        {"w3.2", cell_of(65535), "655.35"},
        {"u", cell_of(0xFFFFFFFF), "4294967295"},
        {"s4.3", cell_of(uint32_t(-1500)), "-1.500"},
        {"r3.2", cell_of(2718), "27"}, // its own precision (0) wins
        {"r3.2", cell_of(0x0200000A9E), "27.18"},
        {"r3.2", cell_of(0x0100000A9E), "27.1"},
        {"q", cell_of(1), "?"},
        {"", cell_of(1), "?"},
    };
    for (const auto &c : cases) {
        std::string text = std::string(c.format) + "|||1|4||||0";
        vqxdb_info_t info;
        // Called directly and without a check of the result, because the row with the empty format
        // makes a text that starts with "|", which is not counted as a separator. That row must
        // still print as "?".
        vqxdb_info_parse(&info, text.c_str());
        EXPECT_EQ(c.text, formatted(c.cell, info)) << c.format;
    }
}

// Floats are rounded to the format's decimals, three if it names none. A negative value that
// rounds to zero loses its minus sign, so -0.04 prints as 0.0, while -3.5 keeps it.
TEST(InfostrFormat, FloatDecimalsAndNegativeZero) {
    struct {
        const char *format;
        float value;
        const char *text;
    } cases[] = {
        {"f3.1", 21.56f, "21.6"}, {"f", 21.5f, "21.500"},   {"f3.1", -0.04f, "0.0"},
        {"f3.0", -0.4f, "0"},     {"f3.2", -3.5f, "-3.50"},
    };
    for (const auto &c : cases) {
        std::string text = std::string(c.format) + "|||1|4||||0";
        EXPECT_EQ(c.text, formatted(cell_of_float(c.value), parsed(text.c_str()), '.'))
            << c.format << " " << c.value;
    }
    EXPECT_EQ("21,500", formatted(cell_of_float(21.5f), parsed("f|||1|4||||0"), ','));
}

TEST(InfostrFormat, UnitConversionAndRefusal) {
    vqxdb_info_t info = parsed(kTemp);
    EXPECT_EQ("-12.3", formatted(cell_of(uint16_t(-123)), info, '.', unit_celsius, unit_celsius));
    // Units that cannot be converted into each other give "?" and not the unconverted number.
    EXPECT_EQ("?", formatted(cell_of(215), info, '.', unit_celsius, unit_pa));
    vqxdb_info_t f = parsed("f|||1|4||||0");
    EXPECT_EQ("?", formatted(cell_of_float(1.0f), f, '.', unit_percent, unit_pa));

    double expected = 0;
    int8_t decimals = 0;
    // The expected text comes from unit_convert, so the test follows its choice of decimals. The
    // cell below holds 1000, which under x3.1 is the same 100.0.
    ASSERT_TRUE(unit_convert(100.0, unit_celsius, unit_fahrenheit, 1, &expected, &decimals));
    char want[32];
    // printf treats a negative precision as if it were missing and would print six decimals, hence
    // the 0.
    std::snprintf(want, sizeof want, "%.*f", decimals < 0 ? 0 : decimals, expected);
    EXPECT_EQ(want, formatted(cell_of(1000), info, '.', unit_celsius, unit_fahrenheit));
}

// Printing starts at the largest unit that is not zero; that one is unpadded, and hours, minutes
// and seconds after days have two digits. 90061 is 86400 + 3600 + 60 + 1. The marker 0xFFFFFFFF
// prints as "-" although the flags are 0.
TEST(InfostrFormat, Durations) {
    vqxdb_info_t info = parsed("D|s||36|4||||0");
    struct {
        uint32_t seconds;
        const char *text;
    } cases[] = {
        {0, "0 s"},
        {59, "59 s"},
        {3599, "59 m 59 s"},
        {86399, "23 h 59 m 59 s"},
        {86400, "1 d 00 h 00 m 00 s"},
        {90061, "1 d 01 h 01 m 01 s"},
        {0xFFFFFFFF, "-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, formatted(cell_of(c.seconds), info)) << c.seconds;
}

TEST(InfostrFormat, TimesInLocalTime) {
    // The text is in local time, so the zone is fixed for the test; otherwise the hour, and
    // perhaps the date, would depend on the machine.
    vqx_test::scoped_tz tz("UTC");
    vqxdb_info_t info = parsed("T|||53|4||||0");
    EXPECT_EQ("2023.11.14 22:13:20", formatted(cell_of(1700000000), info));
    info.flags = VQXDB_INFO_FLAG_TIME_ONLY;
    // The separator is for decimals and does not touch the colons.
    EXPECT_EQ("22:13:20", formatted(cell_of(1700000000), info, ','));
}

TEST(InfostrFormat, OutputIsCutToItsSize) {
    vqxdb_info_t info = parsed("D|s||36|4||||0");
    char out[6];
    // The count is what was written, not what the full text would need, as snprintf would report.
    // Six bytes hold five characters and the terminator.
    EXPECT_EQ(5, vqxdb_value_format(cell_of(86400).b, &info, out, sizeof out, '.', 0, 0));
    EXPECT_STREQ("1 d 0", out);
    // A size of 0 leaves no room even for the terminator; the result is 0.
    EXPECT_EQ(0, vqxdb_value_format(cell_of(1).b, &info, out, 0, '.', 0, 0));
}

// An unknown code, negative ones included, gives an empty string and not a null pointer, so
// callers can print the result directly.
TEST(InfostrNames, QuantitiesAndModes) {
    struct {
        int code;
        const char *name;
    } cases[] = {{1, "comment"}, {7, "p"},   {18, "p"}, {22, "s"}, {35, "dist"}, {45, "g/kg"},
                 {53, "time"},   {59, "dt"}, {0, ""},   {26, ""},  {60, ""},     {-1, ""}};
    for (const auto &c : cases)
        EXPECT_STREQ(c.name, vqxdb_type_short_name(c.code)) << c.code;
    const char *modes[] = {"", "CNT", "SMP", "MIN", "MAX", "AVG", ""};
    // Runs one step past both ends of the known modes 3 to 7; modes[0] belongs to mode 2.
    for (int m = 2; m <= 8; ++m)
        EXPECT_STREQ(modes[m - 2], vqxdb_mode_name(m)) << m;
}

// The letter may change between s and x if the decimals agree, since the stored integers keep
// their meaning, but not between x3.1 and x3.2, where 215 would turn from 21.5 into 2.15. For
// floats the decimals may differ. Unit and quantity must match.
TEST(InfostrCheckInfo, FormatsUnitsAndQuantities) {
    struct {
        const char *a, *b;
        bool compatible;
    } cases[] = {
        {kTemp, kTemp, true},
        {nullptr, kTemp, true},
        {kTemp, "x3.1|°C", true}, // unparsable: nothing to hold against it
        {"s3.1|°C|888.8|6|4||||7", "x4.1|°C|888.8|6|4||||7", true},
        {"x3.1|°C|888.8|6|4||||7", "x3.2|°C|888.8|6|4||||7", false},
        {"f|°C|888.8|6|4||||7", "f3.2|°C|888.8|6|4||||7", true},
        {"T|||53|4||||0", "T1|||53|4||||0", false},
        {"b|||6|4||||0", "x3|||6|4||||0", false}, // neither size nor width agree
        {"x3.1|°C|888.8|6|4||||7", "r3.1|°C|888.8|6|4||||7", false},
        {"x3.1|°C|888.8|6|4||||7", "x3.1|°F|888.8|6|4||||7", false},
        {"x3.1|°C|888.8|6|4||||7", "x3.1|°C|888.8|5|4||||7", false},
        // Limits, mask, mode and flags may change.
        {"x3.1|°C|888.8|6|4|0000|||7", "x3.1|°C|88.88|6|7|||||0", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.compatible, vqxdb_table_check_info(c.a, c.b))
            << (c.a ? c.a : "NULL") << " / " << c.b;
}

} // namespace

namespace {

// The refusal names the two differing fields in a debug line of the "db" tag.
TEST(InfostrCheckInfo, RefusalIsTracedWithBothFields) {
    vqx_test::temp_dir dir("infostr");
    std::string path = (dir.path() / "trace.log").string();
    {
        // Lives in its own block so that the capture has ended before the file is read back.
        fdb_test::log_capture log(path);
        ASSERT_TRUE(log.ok());
        // Each pair differs in a single field, so each refusal can be matched to its own message;
        // the fields are named in the order of the arguments.
        EXPECT_FALSE(vqxdb_table_check_info("x3.1|°C|888.8|6|4||||7", "x3.1|°F|888.8|6|4||||7"));
        EXPECT_FALSE(vqxdb_table_check_info("x3.1|°C|888.8|6|4||||7", "x3.2|°C|888.8|6|4||||7"));
        EXPECT_FALSE(vqxdb_table_check_info("x3.1|°C|888.8|6|4||||7", "x3.1|°C|888.8|5|4||||7"));
    }
    std::string text = vqx_test::read_file(path);
    EXPECT_NE(std::string::npos, text.find("table_check_info different unit: °C °F")) << text;
    EXPECT_NE(std::string::npos, text.find("table_check_info different format: x3.1 x3.2"));
    EXPECT_NE(std::string::npos, text.find("table_check_info different type: 6 5"));
    EXPECT_NE(std::string::npos, text.find("db")) << text;
}

} // namespace
