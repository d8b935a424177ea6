/*
 * Turns the text that describes a measured value, with fields separated by "|", into a
 * vqxdb_info_t, and uses that description to read, check, convert and print fixed-size value
 * cells. The first character of the format, the letter, decides how many bytes of a cell count and
 * how they are read; a digit after "." tells how many decimals an integer cell implies. Integers
 * are read through vqxdb_value_decode and converted values are stored through cell_store_value, so
 * the two must agree on the letters. Functions that take a vqxdb_info_t expect one filled by
 * vqxdb_info_parse, while those that take text parse it themselves. Nothing is kept between calls.
 */
#include "db/infostr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/units.h"

namespace {

// A cell's 32-bit payload is little-endian whatever the host order.
float cell_float(const uint8_t *cell) {
    uint32_t bits = vqx::get_le32(cell);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void cell_put_float(uint8_t *cell, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    vqx::put_le32(cell, bits);
}

// The zero test is needed because strchr also finds the terminating zero of the list, so an empty
// format would count as known.
bool letter_known(char c) {
    return c != 0 && std::strchr("bcwxsurfDT", c) != nullptr;
}

// Number of leading cell bytes that carry data, or -1 for an unknown letter. An 'r' cell is a
// 32-bit integer followed by a fifth byte holding a decimal count.
int letter_size(char c) {
    switch (c) {
    case 'b':
    case 'c':
        return 1;
    case 'w':
    case 'x':
        return 2;
    case 's':
    case 'u':
    case 'f':
    case 'D':
    case 'T':
        return 4;
    case 'r':
        return 5;
    default:
        return -1;
    }
}

// The width used when two formats are compared: a byte type may become a 16-bit one.
int letter_width(char c) {
    if (!letter_known(c)) return -1;
    if (c == 'b' || c == 'c') return 2;
    if (c == 'r') return 5;
    return 4;
}

// The raw value of a cell of a known integer letter (vqxdb_value_decode).
int64_t cell_integer(const uint8_t *cell, char c) {
    vqxdb_cell_value_t v;
    vqxdb_value_decode(cell, c, &v);
    return v.integer;
}

// Decimals of a format text: "x3.1" has 1; a format without "." in third place has none.
int format_decimals(const char *format) {
    // The tests run left to right so that a format of one or two characters is never read past its
    // end.
    if (format[0] == 0 || format[1] == 0 || format[2] != '.') return 0;
    if (format[3] < '0' || format[3] > '9') return 0;
    return format[3] - '0';
}

// Gives 1 for zero or less. A single format digit allows at most 10^9, far inside 64 bits; any
// other source of n has to be limited by the caller first.
int64_t power10(int n) {
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// double to integer without undefined behaviour: NaN gives 0, the rest saturates.
int64_t saturate_i64(double v) {
    if (std::isnan(v)) return 0;
    // 9.2e18 lies just under 2^63, so the cast below is reached only by values that fit in an
    // int64_t. Infinities end up in these two branches as well.
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

int32_t saturate_i32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// Only shifts by a half; the caller's later cast, which cuts toward zero, finishes the rounding:
// 214.6 becomes 215.1 and then 215, -214.6 becomes -215.1 and then -215.
double round_half_away(double v) {
    return v < 0 ? v - 0.5 : v + 0.5;
}

// Stores an integer into a cleared cell at the letter's size (low bits).
bool cell_store_integer(uint8_t *out, char c, int64_t v) {
    std::memset(out, 0, VQXDB_VALUE_SIZE);
    switch (c) {
    case 'b':
    case 'c':
        out[0] = uint8_t(v);
        return true;
    case 'w':
    case 'x':
        // Keeping the low bits means that range is the caller's concern: -1 is stored as 0xFFFF,
        // which reads back as -1 for 'x' but as 65535 for 'w'.
        vqx::put_le16(out, uint16_t(v));
        return true;
    case 'D':
    case 'T':
    case 's':
    case 'u':
        vqx::put_le32(out, uint32_t(uint64_t(v)));
        return true;
    default:
        return false;
    }
}

// Stores a value into a cell of the given letter: 'f' cells take it as a float, the integer
// letters take integer() (computed only for them), 'r' and unknown letters take nothing.
template <typename Real, typename Integer>
bool cell_store_value(uint8_t *out, char c, Real real, Integer integer) {
    if (c == 'f') {
        std::memset(out, 0, VQXDB_VALUE_SIZE);
        cell_put_float(out, float(real));
        return true;
    }
    // Refused here, before cell_store_integer clears the cell, so that out keeps its old content
    // when the result is false.
    if (c == 'r' || !letter_known(c)) return false;
    return cell_store_integer(out, c, integer());
}

// Limits used where an info string leaves them empty. The invalid marker lies outside min..max for
// each known letter, so a marker can't be mistaken for a reading within the limits. An unknown
// letter gets three zero cells.
void type_defaults(char c, uint8_t *min, uint8_t *max, uint8_t *invalid) {
    std::memset(min, 0, VQXDB_VALUE_SIZE);
    std::memset(max, 0, VQXDB_VALUE_SIZE);
    std::memset(invalid, 0, VQXDB_VALUE_SIZE);
    switch (c) {
    case 'b':
        max[0] = 254;
        invalid[0] = 255;
        break;
    case 'c':
        // As int8_t this is -128, so the signed range is -128 to 126 with 127 as the marker.
        min[0] = 0x80;
        max[0] = 126;
        invalid[0] = 127;
        break;
    case 'w':
        cell_store_integer(max, c, 65534);
        cell_store_integer(invalid, c, 65535);
        break;
    case 'x':
        cell_store_integer(min, c, -32768);
        cell_store_integer(max, c, 32766);
        cell_store_integer(invalid, c, 32767);
        break;
    case 's':
    case 'r':
        vqx::put_le32(min, 0x80000000u);
        vqx::put_le32(max, 2147483646u);
        vqx::put_le32(invalid, 2147483647u);
        break;
    case 'u':
        vqx::put_le32(max, 4294967294u);
        vqx::put_le32(invalid, 4294967295u);
        break;
    case 'f':
        cell_put_float(min, -1000000.0f);
        cell_put_float(max, 1000000.0f);
        cell_put_float(invalid, 1000001.0f);
        break;
    case 'D':
    case 'T':
        vqx::put_le32(max, 2147483647u);
        // Decoded as a signed number this is -1, which is below the minimum of 0 and which
        // format_duration prints as "-".
        vqx::put_le32(invalid, 0xFFFFFFFFu);
        break;
    default:
        break;
    }
}

// Any other character counts as 0, so malformed hex text raises no error.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The text gives the cell's bytes most significant first; it is read from its end so that
// "f830" and "0000f830" both give the 16-bit value 0xf830. Extra leading digits are dropped.
void parse_hex_cell(const std::string &text, uint8_t *cell) {
    std::memset(cell, 0, VQXDB_VALUE_SIZE);
    size_t end = text.size();
    // Pairs are taken from the right and fill the cell from byte 0, which yields little-endian
    // order: "f830" gives cell[0] = 0x30 and cell[1] = 0xf8. Bytes without digits stay zero from
    // the memset.
    for (int i = 0; i < VQXDB_VALUE_SIZE && end >= 2; ++i, end -= 2)
        cell[i] = uint8_t(hex_digit(text[end - 2]) << 4 | hex_digit(text[end - 1]));
}

// Copies at most 19 bytes, never ending inside a UTF-8 sequence ("°" is two bytes).
void copy_text_field(char *dst, const std::string &src) {
    size_t n = src.size();
    if (n > VQXDB_INFO_TEXT_SIZE - 1) {
        n = VQXDB_INFO_TEXT_SIZE - 1;
        // src[n] is the first byte left out; while it is a continuation byte, the cut would split
        // a character. With "°" in bytes 18 and 19 of a 20-byte text, n goes from 19 to 18 and the
        // whole sign is dropped.
        while (n > 0 && (uint8_t(src[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// An empty field gives 0, and text after the digits is ignored. strtoll clamps at the 64-bit
// limits, then the result is clamped to 32 bits.
int32_t parse_decimal(const std::string &s) {
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    return saturate_i32(v);
}

// The format is the first field of the text, so a whole info string serves as well.
std::string first_field(const char *text) {
    const char *bar = std::strchr(text, '|');
    return bar ? std::string(text, size_t(bar - text)) : std::string(text);
}

// True when values of format a can't be treated as format b. Equal texts always agree, and so do
// two 'f' formats, since their decimals only affect printing. For example "w5.1" and "s9.1" agree:
// the widths match, both are integers and both have one decimal.
bool formats_differ(const char *a, const char *b) {
    if (std::strncmp(a, b, VQXDB_INFO_TEXT_SIZE) == 0) return false;
    char la = a[0], lb = b[0];
    if (letter_size(la) != letter_size(lb) && letter_width(la) != letter_width(lb)) return true;
    const char *integers = "bcsuwx";
    // Integer cells hold scaled numbers, so the decimals must match: 215 means 21.5 with one
    // decimal but 2.15 with two. Only "." and the digit after it are compared. The length test on
    // a keeps a + 2 inside its text.
    if (la != 0 && lb != 0 && std::strchr(integers, la) && std::strchr(integers, lb) && b[1] != 0 &&
        b[2] == '.' && std::strlen(a) >= 3 && std::strncmp(a + 2, b + 2, 2) == 0)
        return false;
    if (la == 'f' && lb == 'f') return false;
    return true;
}

// text cut to size - 1 bytes (size is never 0).
int print_text(char *out, size_t size, const char *text) {
    // The result is the number of bytes written, without the terminating zero, so it stays below
    // size even when the text is cut.
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
    return int(n);
}

// Writes a number with the given decimals, the first "." replaced by the separator. Printed
// without the thread's locale, which may have its own decimal comma.
int print_number(char *out, size_t size, double v, int decimals, char separator,
                 bool drop_minus_zero) {
    char text[400];
    // One byte is held back because to_chars writes no terminating zero. The largest double has
    // 309 digits before the point, so with up to 20 decimals any finite value fits.
    auto res = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return print_text(out, size, "?");
    *res.ptr = 0;
    const char *start = text;
    // Turns "-0.00" into "0.00". This has to happen before the point is replaced, because the test
    // accepts only "0" and "." after the sign and would stop at a decimal comma.
    if (drop_minus_zero && text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1))
        ++start;
    if (char *point = std::strchr(text, '.')) *point = separator;
    return print_text(out, size, start);
}

// Leading units that would be zero are left out: 59 gives "59 s", 3599 gives "59 m 59 s" and 93784
// gives "1 d 02 h 03 m 04 s".
int format_duration(char *out, size_t size, int32_t v) {
    if (v < 0) return print_text(out, size, "-");
    unsigned s = unsigned(v);
    if (s < 60)
        std::snprintf(out, size, "%u s", s);
    else if (s < 3600)
        std::snprintf(out, size, "%u m %02u s", s / 60, s % 60);
    else if (s > 86399)
        std::snprintf(out, size, "%u d %02u h %02u m %02u s", s / 86400, s / 3600 % 24, s / 60 % 60,
                      s % 60);
    else
        std::snprintf(out, size, "%u h %02u m %02u s", s / 3600, s / 60 % 60, s % 60);
    // strlen instead of the result of snprintf, which would be the full length even when the
    // output was cut.
    return int(std::strlen(out));
}

// Takes v as seconds since the epoch and prints it in the local time zone of the process. The
// placeholder for a failed conversion has the same layout as a real time.
int format_time(char *out, size_t size, uint32_t v, bool time_only) {
    time_t t = time_t(v);
    struct tm tm {};
    if (localtime_r(&t, &tm) == nullptr)
        return print_text(out, size, time_only ? "??:??:??" : "????.??.?? ??:??:??");
    if (time_only)
        std::snprintf(out, size, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        std::snprintf(out, size, "%04d.%02d.%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return int(std::strlen(out));
}

} // namespace

// Returns 0 on success and SYS_E_INTERNAL for a null info or a wrong number of fields. The
// structure is cleared first, so after an error it holds zeros. For example "x3.1|C||6|2||||1"
// gives scale 10, the 'x' limits -32768 and 32766, marker 32767, initial equal to min, and flags
// 1.
int vqxdb_info_parse(vqxdb_info_t *info, const char *text) {
    if (info == nullptr) return SYS_E_INTERNAL;
    std::memset(info, 0, sizeof *info);
    if (text == nullptr || text[0] == 0) return 0;

    int separators = 0;
    for (const char *p = text + 1; *p; ++p)
        if (*p == '|') ++separators;
    // Text without a separator is accepted but leaves the structure all zero, the format included.
    // A caller that needs the letter of such a text has to take it from the text itself, as
    // vqxdb_value_convert does.
    if (separators == 0) return 0;
    if (separators < 5 || separators > 15) return SYS_E_INTERNAL;

    std::string fields[16];
    int n = 0;
    for (const char *p = text;; ++p) {
        if (*p == '|' || *p == 0) {
            // The count above skips the first character, so text that starts with "|" may hold
            // sixteen separators. Stopping at index 15 keeps n inside the array.
            if (*p == 0 || n == 15) break;
            ++n;
            continue;
        }
        fields[n] += *p;
    }

    copy_text_field(info->format, fields[0]);
    char letter = info->format[0];
    int decimals = format_decimals(info->format);
    // Number of raw steps per unit. Floats store the real value and therefore have scale 1
    // whatever their decimals.
    info->scale = letter != 'f' && decimals > 0 ? int32_t(power10(decimals)) : 1;

    copy_text_field(info->unit, fields[1]);
    copy_text_field(info->mask, fields[2]);
    info->quantity = parse_decimal(fields[3]);
    info->mode = parse_decimal(fields[4]);

    uint8_t dmin[VQXDB_VALUE_SIZE], dmax[VQXDB_VALUE_SIZE], dinvalid[VQXDB_VALUE_SIZE];
    type_defaults(letter, dmin, dmax, dinvalid);
    uint8_t *cells[3] = {info->min, info->max, info->invalid};
    const uint8_t *defaults[3] = {dmin, dmax, dinvalid};
    // Fields 5, 6 and 7 are min, max and invalid. Fields missing at the end of a short text are
    // empty strings and get the defaults like fields left blank.
    for (int i = 0; i < 3; ++i) {
        if (fields[5 + i].empty())
            std::memcpy(cells[i], defaults[i], VQXDB_VALUE_SIZE);
        else
            parse_hex_cell(fields[5 + i], cells[i]);
    }

    int next = 8;
    // Exactly nine separators mean that an initial value stands before the flags. With any other
    // count, field 8 holds the flags and initial follows min.
    if (separators == 9) {
        if (fields[8].empty())
            std::memcpy(info->initial, dmin, VQXDB_VALUE_SIZE);
        else
            parse_hex_cell(fields[8], info->initial);
        next = 9;
    } else {
        std::memcpy(info->initial, info->min, VQXDB_VALUE_SIZE);
    }
    info->flags = parse_decimal(fields[next]);
    return 0;
}

int vqxdb_value_size(const char *format) {
    return format ? letter_size(format[0]) : -1;
}

// Reads the stored number without applying decimals. The casts set the sign: byte 0xFF is 255 as
// 'b' and -1 as 'c'. For 'r' only the first four bytes are read, and a caller that needs the
// decimal count takes it from cell[4]. On an unknown letter out is cleared and the result is
// false.
bool vqxdb_value_decode(const uint8_t *cell, char letter, vqxdb_cell_value_t *out) {
    *out = vqxdb_cell_value_t{};
    switch (letter) {
    case 'b':
        out->integer = cell[0];
        return true;
    case 'c':
        out->integer = int8_t(cell[0]);
        return true;
    case 'w':
        out->integer = vqx::get_le16(cell);
        return true;
    case 'x':
        out->integer = int16_t(vqx::get_le16(cell));
        return true;
    case 'u':
        out->integer = vqx::get_le32(cell);
        return true;
    case 's':
    case 'r':
    case 'D':
    case 'T':
        out->integer = int32_t(vqx::get_le32(cell));
        return true;
    case 'f':
        out->is_float = true;
        out->real = cell_float(cell);
        return true;
    default:
        return false;
    }
}

// Produces the bytes of a reading as a table keeps them, with unused bytes zeroed. An infinite or
// NaN float is replaced by the invalid marker; if the info has no usable marker the result is
// false, though out already holds the plain copy.
bool vqxdb_value_stored_form(const char *info, const uint8_t *cell, uint8_t *out) {
    if (cell == nullptr || out == nullptr) return false;
    // Only the letter's own bytes: a measurement record may end after them.
    int size = letter_size(info != nullptr ? info[0] : 0);
    uint8_t copy[VQXDB_VALUE_SIZE] = {};
    // Without an info or a known letter, four bytes are taken. Going through a local buffer lets
    // out and cell be the same memory.
    std::memcpy(copy, cell, size < 0 ? 4 : size_t(size));
    std::memcpy(out, copy, VQXDB_VALUE_SIZE);
    if (info == nullptr || info[0] != 'f' || std::isfinite(cell_float(cell))) return true;
    // An invalid reading has one form in a table: its marker, when the table has one.
    vqxdb_info_t parsed;
    if (vqxdb_info_parse(&parsed, info) != 0 || parsed.format[0] != 'f' ||
        (parsed.flags & VQXDB_INFO_FLAG_INVALID) == 0 || !std::isfinite(cell_float(parsed.invalid)))
        return false;
    std::memcpy(out, parsed.invalid, VQXDB_VALUE_SIZE);
    return true;
}

// Unlike vqxdb_value_stored_form, this refuses an unknown letter and copies floats as they are.
// The temporary buffer clears the unused bytes and allows src and dst to overlap.
bool vqxdb_value_copy(const vqxdb_info_t *info, const uint8_t *src, uint8_t *dst) {
    if (info == nullptr || src == nullptr || dst == nullptr) return false;
    int size = letter_size(info->format[0]);
    if (size < 0) return false;
    uint8_t tmp[VQXDB_VALUE_SIZE] = {};
    std::memcpy(tmp, src, size_t(size));
    std::memcpy(dst, tmp, VQXDB_VALUE_SIZE);
    return true;
}

bool vqxdb_value_is_valid(const uint8_t *cell, const vqxdb_info_t *info) {
    if (cell == nullptr || info == nullptr) return false;
    // Without this flag no value is special, so even a cell equal to info->invalid counts as
    // valid.
    if ((info->flags & VQXDB_INFO_FLAG_INVALID) == 0) return true;
    char c = info->format[0];
    if (!letter_known(c)) return true;
    // The tolerance matters only for markers near zero. Around the default 1000001, neighbouring
    // floats are 0.0625 apart, so the test amounts to equality.
    if (c == 'f') return !(std::fabs(cell_float(cell) - cell_float(info->invalid)) < 1.1920929e-07);
    // The decimal count in the fifth byte of an 'r' cell takes no part; the integer alone marks it
    // invalid.
    size_t size = c == 'r' ? 4 : size_t(letter_size(c));
    return std::memcmp(cell, info->invalid, size) != 0;
}

// Integers are compared after decoding, not byte by byte, because the cells are little-endian and
// some letters are signed. The letter must be a known one.
static int compare_cells(const uint8_t *a, const uint8_t *b, char c) {
    if (c == 'f') {
        float fa = cell_float(a), fb = cell_float(b);
        return fa < fb ? -1 : fa > fb ? 1 : 0;
    }
    int64_t ia = cell_integer(a, c), ib = cell_integer(b, c);
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

// A missing argument or unknown letter counts as out of range, here and in vqxdb_value_below_min,
// so a value that can't be checked fails both tests.
bool vqxdb_value_above_max(const uint8_t *cell, const vqxdb_info_t *info) {
    if (cell == nullptr || info == nullptr || !letter_known(info->format[0])) return true;
    return compare_cells(cell, info->max, info->format[0]) > 0;
}

bool vqxdb_value_below_min(const uint8_t *cell, const vqxdb_info_t *info) {
    if (cell == nullptr || info == nullptr || !letter_known(info->format[0])) return true;
    return compare_cells(cell, info->min, info->format[0]) < 0;
}

// Integer cells give their raw number without decimals: 215 in an "x3.1" cell gives 215, not 21.
// Floats lose their fraction toward zero, so -2.9 gives -2, and are then clamped to 32 bits.
bool vqxdb_value_to_int(const uint8_t *cell, const vqxdb_info_t *info, int32_t *out) {
    if (cell == nullptr || info == nullptr || out == nullptr) return false;
    char c = info->format[0];
    if (!letter_known(c)) return false;
    if (c == 'f')
        *out = saturate_i32(saturate_i64(std::trunc(double(cell_float(cell)))));
    else
        *out = int32_t(cell_integer(cell, c));
    return true;
}

// Applies the decimals unless raw is set: 215 in an "x3.1" cell gives 21.5, or 215 when raw. For
// 'f' cells raw makes no difference.
bool vqxdb_value_to_double(const uint8_t *cell, const vqxdb_info_t *info, double *out, bool raw) {
    if (cell == nullptr || info == nullptr || out == nullptr) return false;
    char c = info->format[0];
    if (!letter_known(c)) return false;
    if (c == 'f') {
        *out = cell_float(cell);
        return true;
    }
    double v = double(cell_integer(cell, c));
    if (!raw)
        for (int d = format_decimals(info->format); d > 0; --d)
            v /= 10;
    *out = v;
    return true;
}

// The value is taken as already scaled: to store 21.5 in an "x3.1" cell the caller passes 215.
bool vqxdb_value_set_int(int64_t value, const vqxdb_info_t *info, uint8_t *out) {
    if (info == nullptr || out == nullptr) return false;
    return cell_store_value(out, info->format[0], value, [value] { return value; });
}

bool vqxdb_value_from_double(double value, const vqxdb_info_t *info, uint8_t *out) {
    if (info == nullptr || out == nullptr) return false;
    char c = info->format[0];
    return cell_store_value(out, c, value, [value, info, c] {
        double scaled = value;
        // With decimals the value is scaled and rounded: 21.46 for "x3.1" becomes 214.6 and is
        // stored as 215. A format without "." gets no rounding, so 2.9 is stored as 2.
        if (info->format[1] != 0 && info->format[2] == '.') {
            for (int d = format_decimals(info->format); d > 0; --d)
                scaled *= 10;
            scaled = round_half_away(scaled);
        }
        int64_t v = saturate_i64(scaled);
        if (c == 'D' || c == 'T' || c == 's') v = saturate_i32(v);
        return v;
    });
}

// Re-expresses a cell of one format in another, given plain formats or whole info strings.
// Examples: 215 from "x3.1" to "s5.2" becomes 2150, 2159 from "s5.2" to "x3.1" becomes 215, and
// 215 from "x3.1" to 'f' becomes 21.5.
bool vqxdb_value_convert(const uint8_t *cell, const char *from, const char *to, uint8_t *out) {
    if (cell == nullptr || from == nullptr || to == nullptr || out == nullptr) return false;
    vqxdb_info_t check;
    // Parsing only rejects malformed texts; its result isn't used, because a plain format would
    // leave the parsed format empty.
    if (vqxdb_info_parse(&check, from) != 0 || vqxdb_info_parse(&check, to) != 0) return false;
    std::string src = first_field(from), dst = first_field(to);
    char sc = src.empty() ? 0 : src[0], dc = dst.empty() ? 0 : dst[0];
    if (!letter_known(sc)) return false;

    int64_t s = sc == 'f' ? 1 : power10(format_decimals(src.c_str()));
    int64_t d = dc == 'f' ? 1 : power10(format_decimals(dst.c_str()));
    // A float has no scale of its own and takes over that of the other side, so an integer going
    // to 'f' keeps its digits in a, and only fvalue is divided.
    if (sc == 'f') s = d;
    if (dc == 'f') d = s;

    int64_t a;
    double fvalue;
    if (sc == 'f') {
        fvalue = cell_float(cell);
        a = saturate_i64(round_half_away(double(d) * fvalue));
    } else {
        if (sc == 'r') {
            // The value carries its own decimals; more than 9 cannot come from any format.
            if (cell[4] > 9) return false;
            s = power10(cell[4]);
        }
        int64_t v = cell_integer(cell, sc);
        // Scales are powers of ten, so the smaller always divides the larger. Going down cuts the
        // extra digits toward zero without rounding. Going up can't overflow: at most 4294967295
        // times 10^9 is about 4.3e18.
        if (d < s)
            a = v / (s / d);
        else if (d > s)
            a = (d / s) * v;
        else
            a = v;
        fvalue = double(a) / double(d);
    }

    return cell_store_value(out, dc, fvalue, [a] { return a; });
}

// Returns the length of the text written. A usable buffer is emptied first, so null arguments
// leave an empty string, while an unknown letter or a failed unit conversion prints "?". Durations
// and times ignore the separator and the units.
int vqxdb_value_format(const uint8_t *cell, const vqxdb_info_t *info, char *out, size_t size,
                       char separator, uint32_t src_unit, uint32_t dst_unit) {
    if (out == nullptr || size == 0) return 0;
    out[0] = 0;
    if (cell == nullptr || info == nullptr) return 0;
    char c = info->format[0];
    switch (c) {
    case 'D':
        return format_duration(out, size, int32_t(vqx::get_le32(cell)));
    case 'T':
        return format_time(out, size, vqx::get_le32(cell),
                           (info->flags & VQXDB_INFO_FLAG_TIME_ONLY) != 0);
    case 'f': {
        double v = cell_float(cell), converted = v;
        int8_t conv_decimals = 3;
        if (!unit_convert(v, src_unit, dst_unit, 3, &converted, &conv_decimals))
            return print_text(out, size, "?");
        // Decimals in the format win; a bare 'f' takes the number suggested by the unit
        // conversion. The limit of 20 keeps the text within the buffer of print_number.
        int decimals = info->format[1] != 0 && info->format[2] == '.'
                           ? format_decimals(info->format)
                           : conv_decimals;
        if (decimals < 0) decimals = 0;
        if (decimals > 20) decimals = 20;
        return print_number(out, size, converted, decimals, separator, true);
    }
    case 'b':
    case 'c':
    case 'r':
    case 's':
    case 'u':
    case 'w':
    case 'x': {
        int64_t v = cell_integer(cell, c);
        int d = format_decimals(info->format);
        // With format "r5.3", a raw 21500 and a count of 1, two divisions give 215 and d becomes
        // 1, so 21.5 goes into the unit conversion.
        if (c == 'r' && cell[4] < d) {
            // The reading has fewer decimals than the format: drop the digits it never had.
            for (int i = cell[4]; i < d; ++i)
                v /= 10;
            d = cell[4];
        }
        double number = double(v) / double(power10(d));
        double converted = number;
        int8_t conv_decimals = int8_t(d);
        if (!unit_convert(number, src_unit, dst_unit, int8_t(d), &converted, &conv_decimals))
            return print_text(out, size, "?");
        return print_number(out, size, converted, conv_decimals < 0 ? 0 : conv_decimals, separator,
                            false);
    }
    default:
        return print_text(out, size, "?");
    }
}

// Returns a string literal that the caller must not free, and "" for a number not listed. Several
// quantities share a name, so a name can't be mapped back to its number.
const char *vqxdb_type_short_name(int quantity) {
    switch (quantity) {
    case 1:
        return "comment";
    case 2:
        return "phase";
    case 3:
        return "sn";
    case 4:
        return "rain";
    case 5:
        return "rh";
    case 6:
        return "t";
    case 7:
    case 17:
    case 18:
        return "p";
    case 8:
    case 48:
    case 49:
        return "v";
    case 9:
        return "dir";
    case 10:
    case 19:
    case 20:
    case 21:
    case 22:
        return "s";
    case 11:
        return "ts";
    case 12:
        return "out";
    case 13:
        return "CO2";
    case 14:
        return "O2";
    case 15:
        return "r";
    case 16:
    case 33:
    case 34:
    case 35:
        return "dist";
    case 23:
        return "%";
    case 24:
        return "U";
    case 25:
        return "mA";
    case 28:
    case 45:
        return "g/kg";
    case 29:
        return "kJ/kg";
    case 31:
        return "mS/m";
    case 32:
        return "mm";
    case 36:
    case 53:
        return "time";
    case 37:
    case 38:
        return "int";
    case 39:
        return "acc";
    case 40:
        return "flow";
    case 41:
        return "alt";
    case 42:
        return "lat";
    case 43:
        return "lon";
    case 44:
        return "rssi";
    case 46:
        return "g/h";
    case 47:
        return "Lx";
    case 54:
        return "P";
    case 55:
        return "I";
    case 59:
        return "dt";
    default:
        return "";
    }
}

const char *vqxdb_mode_name(int mode) {
    // The order must follow the mode constants from VQXDB_MODE_COUNT to VQXDB_MODE_AVERAGE, since
    // the mode minus the first constant is the index.
    static const char *const names[] = {"CNT", "SMP", "MIN", "MAX", "AVG"};
    return mode >= VQXDB_MODE_COUNT && mode <= VQXDB_MODE_AVERAGE ? names[mode - VQXDB_MODE_COUNT]
                                                                  : "";
}

// Reports whether two info strings describe compatible data. Only format, unit and quantity are
// compared; differences in mask, mode, limits or flags are accepted.
bool vqxdb_table_check_info(const char *a, const char *b) {
    if (a == nullptr || b == nullptr || std::strcmp(a, b) == 0) return true;
    vqxdb_info_t ia, ib;
    // A missing or malformed text gives no ground for a mismatch, so the answer is true; false
    // means that a difference was really found.
    if (vqxdb_info_parse(&ia, a) != 0 || vqxdb_info_parse(&ib, b) != 0) return true;
    if (formats_differ(ia.format, ib.format)) {
        SYS_LOG_TRACE(0, "db", "table_check_info different format: %s %s", ia.format, ib.format);
        return false;
    }
    if (std::strncmp(ia.unit, ib.unit, VQXDB_INFO_TEXT_SIZE) != 0) {
        SYS_LOG_TRACE(0, "db", "table_check_info different unit: %s %s", ia.unit, ib.unit);
        return false;
    }
    if (ia.quantity != ib.quantity) {
        SYS_LOG_TRACE(0, "db", "table_check_info different type: %d %d", ia.quantity, ib.quantity);
        return false;
    }
    return true;
}
