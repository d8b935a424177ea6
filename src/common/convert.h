// Conversions, digests and text helpers: small pure functions used all over the system.
//
// Instrument encodings (hex digits, packed BCD, IEEE-754 single bit patterns, bit fields),
// calendar dates as unsigned 32-bit seconds since 1970-01-01 00:00 UTC, the MD5 digest, the
// natural string order used to sort names, transliteration to ASCII, fixed time and number
// formats, bounded string functions, and the Windows-1250 <-> UTF-8 conversion used at the
// boundary to devices that speak that code page.
//
// Texts are UTF-8. Functions returning a newly allocated C string (string_replace_all,
// sys_asprintf) hand ownership to the caller, who frees it with free(). Nothing here keeps
// state except the decimal separator of format_number (an atomic, no lock is taken); the local
// time functions use the C library's time zone (TZ), which they only read.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// ---- Hexadecimal and BCD -------------------------------------------------------------------

// 0-15 for '0'-'9', 'a'-'f', 'A'-'F'; 0 for any other character.
int hex_digit_value(char c);
// false (and *out untouched) for a non-hex character; out may be NULL.
bool hex_digit_check(char c, uint8_t *out);
// Two hex digits, high nibble first; false when either is not a hex digit.
bool hex_pair_to_byte(char high, char low, uint8_t *out);

// Packed BCD. A nibble above 9 is taken at its value (0x00A0 reads as 100).
uint32_t conv_bcd16_to_int(uint16_t value);
// The last four decimal digits of the low 16 bits of value.
uint16_t conv_int_to_bcd16(uint32_t value);
uint32_t conv_bcd8_to_int(uint8_t value);
// Tens in the high nibble; a value above 99 keeps its last two digits.
uint8_t conv_int_to_bcd8(uint32_t value);

// ---- IEEE-754 single precision (device registers) ------------------------------------------

// Mantissa truncated, no subnormals: too large, infinite or NaN gives 0x7FFFFFFF, too small 0.
uint32_t conv_double_to_ieee_single(double value);
// 0 and 0x7FFFFFFF (the "no value" pattern of the encoder) give 0.
double conv_ieee_single_to_double(uint32_t bits);
// value x 10^decimals rounded half away from zero, limited to the int32_t range.
int32_t conv_ieee_single_to_scaled(uint32_t bits, int decimals);

// ---- Bits ----------------------------------------------------------------------------------

// The low `bits` bits of value as a two's-complement number; 0 for bits 0 or above 32.
int32_t conv_sign_extend(uint32_t value, unsigned bits);
// bit_count bits (at most 32), most significant first; bit offset 0 is the most significant
// bit of bytes[0]. 0 when the count is above 32 or the bits reach past byte_count.
uint32_t conv_get_bits(const uint8_t *bytes, size_t byte_count, unsigned bit_offset,
                       unsigned bit_count);

// ---- Calendar ------------------------------------------------------------------------------

constexpr uint32_t conv_invalid_time = 0xFFFFFFFFu;

// UTC date to seconds; conv_invalid_time for a year outside 1970-2038 or a field out of range.
// 29 February is accepted in every year (in a common year it gives 1 March).
uint32_t conv_date_to_time(unsigned year, unsigned month, unsigned day, unsigned hour,
                           unsigned minute, unsigned second);
// Broken-down UTC time (tm_mon 0-11, 12 meaning January of the next year; tm_year since
// 1900) to seconds; 0 for a field out of range, a negative field or a year before 1970.
uint32_t conv_tm_to_time(const struct tm *tm);
// Gregorian rule; the argument counts years since 1900.
bool conv_is_leap_year(int years_since_1900);
// Local time (month 1-12) to seconds, daylight saving decided by the time zone rules;
// conv_invalid_time when the C library cannot convert it.
uint32_t conv_mktime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                     unsigned second);
// Seconds to add to UTC to get local time at `time`; 0 when the time cannot be broken down.
int32_t conv_utc_offset_at(uint32_t time);
// The first full hour after `time` at which the UTC offset differs from the one at `time`,
// searched for at most a year; without a change, the hour where the search stopped.
uint32_t conv_next_dst_change(uint32_t time);
// The year of `month` (1-12) nearest to now (UTC, from the system clock layer).
unsigned conv_year_for_month(unsigned month);

// ---- MD5 (RFC 1321) ------------------------------------------------------------------------

struct md5_context_t {
    uint32_t state[4];
    uint64_t length; // bytes hashed so far
    uint8_t block[64];
};

constexpr size_t md5_digest_size = 16;

void md5_init(md5_context_t *ctx);
void md5_update(md5_context_t *ctx, const void *data, size_t length);
// Writes the 16-byte digest and leaves the context initialised again.
void md5_final(md5_context_t *ctx, uint8_t digest[md5_digest_size]);
void md5_digest(uint8_t digest[md5_digest_size], const void *data, size_t length);

// ---- Text ----------------------------------------------------------------------------------

// Natural order: digit runs compare as numbers (a9 < a10, 1.5 < 1.10, -10 < -5 at the start),
// ASCII letters without regard to case, ties broken by the plain byte order (Abc < abc,
// 7 < 007). Bytes of multi-byte UTF-8 characters compare as signed bytes, which keeps the
// order of code points among them and sorts them all before ASCII. prefixes is a
// NULL-terminated list or NULL: a name beginning with a listed prefix sorts after one that
// does not.
int string_compare_natural(const char *a, const char *b, const char *const *prefixes);

// Copies src into dst (at most size - 1 bytes, always terminated when size > 0), turning
// Polish letters and the degree sign into ASCII and every other non-ASCII character (or
// invalid UTF-8 byte) into '?'. Returns the length stored.
size_t string_to_ascii(const char *src, char *dst, size_t size);

// "YYYY.MM.DD hh:mm:ss" (UTC) when milliseconds is negative, else with ".mmm" appended;
// "?" when the time cannot be converted. Returns the length stored.
size_t format_time(char *buffer, size_t size, uint32_t seconds, int milliseconds);

enum : unsigned {
    format_flag_sign = 1,        // " " before 0 and "+" before a positive value
    format_flag_lead_blank = 2,  // one blank before everything
    format_flag_trail_blank = 4, // one blank after everything
    format_flag_no_unit_gap = 8, // no blank between number and unit (set by the unit "°")
};

// value / 10^decimals with its unit, e.g. 215, 1, "C" -> "21.5 C"; decimals outside 0-9
// give "!". Returns the length stored.
size_t format_number(char *buffer, size_t size, int32_t value, int decimals, const char *unit,
                     unsigned flags);
// The decimal separator of format_number ('.' until set), process-wide.
void format_set_decimal_separator(char separator);

// Removes the blanks (space, tab, CR, LF, NUL) at the end of the first `length` bytes of
// text, terminating it after the last other byte; writes nothing at or beyond text[length].
void string_trim_right(char *text, size_t length);

// True when text begins with prefix (every text begins with ""); false for a null text.
bool string_starts_with(const char *text, const char *prefix);

// A new text (free() it) with every occurrence of pattern, left to right and without overlap,
// replaced; NULL when memory runs out or an argument is NULL; an empty pattern gives a copy.
char *string_replace_all(const char *text, const char *pattern, const char *replacement);

namespace sys {

// printf into a string object; a format error throws std::system_error with errno.
std::string string_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string string_vformat(const char *format, va_list args);
std::string string_replace_all(const std::string &text, const std::string &pattern,
                               const std::string &replacement);
// Percent-encoding: letters, digits and the characters of `kept` as they are, every other byte
// as %XX in upper-case hexadecimal.
std::string percent_encode(const std::string &text, const char *kept);

} // namespace sys

// The number of characters stored: the output is cut to size - 1 and always terminated; a
// format error stores the empty text and gives 0.
int sys_snprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The printf output in a new string (free() it) in *output; the length, or -1 (with *output
// NULL) when memory runs out or the format is bad.
int sys_asprintf(char **output, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Copies at most size - 1 characters and terminates (size 0 writes nothing); returns
// strlen(src).
size_t sys_strlcpy(char *dst, const char *src, size_t size);
// Appends what fits in size with the terminator; returns the length the full result would
// have.
size_t sys_strlcat(char *dst, const char *src, size_t size);
// Copies at most size - 1 characters and fills the rest of the size bytes with zeros.
void sys_strncpy_padded(char *dst, const char *src, size_t size);

// ---- Windows-1250 at the device boundary ---------------------------------------------------

// Converts UTF-8 text to Windows-1250 for a device that speaks that code page; a character
// the code page lacks, or an invalid UTF-8 byte, becomes '?'. Returns the length stored
// (at most size - 1, always terminated when size > 0).
size_t string_utf8_to_cp1250(const char *src, char *dst, size_t size);
// Converts length bytes of Windows-1250 text from a device to UTF-8; the five unassigned
// codes become '?'. Stops at a NUL byte. Returns the length stored (whole characters only,
// always terminated when size > 0).
size_t string_cp1250_to_utf8(const char *src, size_t length, char *dst, size_t size);

// ---- Firmware version records ---------------------------------------------------------------

// The 8-byte version record of the instruments' firmware (major, minor, patch, build number,
// year, month, day), as the drivers decode it and the clients show it.
typedef struct ztdp_version_t {
    uint8_t major;
    uint8_t minor;
    uint8_t patch;
    uint8_t build; // 0 = a release
    uint16_t year; // big-endian on the instruments' wire
    uint8_t month;
    uint8_t day;
} ztdp_version_t;

// "%u.%u.%u / %04u-%02u-%02u", with "-b%u" after the patch for a numbered build. 87 for a null
// argument or a capacity that cannot take the text (the text is then cut and terminated).
int ztdp_format_version(char *text, uint32_t capacity, const ztdp_version_t *record);
