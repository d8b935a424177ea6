#include "common/convert.h"

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <system_error>

// ---- Hexadecimal and BCD -------------------------------------------------------------------

static int hex_value_or_minus(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int hex_digit_value(char c) {
    int v = hex_value_or_minus(c);
    return v < 0 ? 0 : v;
}

bool hex_digit_check(char c, uint8_t *out) {
    int v = hex_value_or_minus(c);
    if (v < 0) return false;
    if (out) *out = static_cast<uint8_t>(v);
    return true;
}

bool hex_pair_to_byte(char high, char low, uint8_t *out) {
    int h = hex_value_or_minus(high);
    int l = hex_value_or_minus(low);
    if (h < 0 || l < 0) return false;
    if (out) *out = static_cast<uint8_t>(h << 4 | l);
    return true;
}

uint32_t conv_bcd16_to_int(uint16_t value) {
    return (value >> 12 & 0xF) * 1000u + (value >> 8 & 0xF) * 100u + (value >> 4 & 0xF) * 10u +
           (value & 0xF);
}

uint16_t conv_int_to_bcd16(uint32_t value) {
    uint32_t v = (value & 0xFFFF) % 10000;
    return static_cast<uint16_t>((v / 1000) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 |
                                 v % 10);
}

uint32_t conv_bcd8_to_int(uint8_t value) {
    return (value >> 4) * 10u + (value & 0xF);
}

uint8_t conv_int_to_bcd8(uint32_t value) {
    uint32_t v = value % 100;
    return static_cast<uint8_t>((v / 10) << 4 | v % 10);
}

// ---- IEEE-754 single -----------------------------------------------------------------------

uint32_t conv_double_to_ieee_single(double value) {
    if (std::isnan(value) || std::isinf(value)) return 0x7FFFFFFFu;
    if (value == 0.0) return 0;
    uint32_t sign = std::signbit(value) ? 0x80000000u : 0;
    int exponent = 0;
    double mantissa = std::frexp(std::fabs(value), &exponent); // mantissa in [0.5, 1)
    int biased = exponent + 126;
    if (biased >= 256) return 0x7FFFFFFFu;
    if (biased <= 0) return 0;
    // 24 significant bits, truncated; the leading one is implicit in the pattern.
    uint32_t bits24 = static_cast<uint32_t>(std::ldexp(mantissa, 24));
    return sign | static_cast<uint32_t>(biased) << 23 | (bits24 & 0x7FFFFFu);
}

double conv_ieee_single_to_double(uint32_t bits) {
    if (bits == 0 || bits == 0x7FFFFFFFu) return 0.0;
    int exponent = static_cast<int>(bits >> 23 & 0xFF);
    double mantissa = 1.0 + static_cast<double>(bits & 0x7FFFFFu) / 8388608.0;
    double value = std::ldexp(mantissa, exponent - 127);
    return (bits & 0x80000000u) ? -value : value;
}

int32_t conv_ieee_single_to_scaled(uint32_t bits, int decimals) {
    double value = conv_ieee_single_to_double(bits) * std::pow(10.0, decimals + 1);
    value = value >= 0 ? value + 5.0 : value - 5.0;
    value = std::trunc(value / 10.0);
    // A register can hold any pattern; keep the cast to an integer defined.
    if (!(value > static_cast<double>(INT32_MIN))) return INT32_MIN;
    if (!(value < static_cast<double>(INT32_MAX))) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// ---- Bits ----------------------------------------------------------------------------------

int32_t conv_sign_extend(uint32_t value, unsigned bits) {
    if (bits == 0 || bits > 32) return 0;
    if (bits == 32) return static_cast<int32_t>(value);
    uint32_t mask = (1u << bits) - 1;
    uint32_t v = value & mask;
    if (v & (1u << (bits - 1))) v |= ~mask;
    return static_cast<int32_t>(v);
}

uint32_t conv_get_bits(const uint8_t *bytes, size_t byte_count, unsigned bit_offset,
                       unsigned bit_count) {
    if (bit_count > 32 || bytes == nullptr) return 0;
    if (static_cast<uint64_t>(bit_offset) + bit_count > static_cast<uint64_t>(byte_count) * 8)
        return 0;
    uint32_t result = 0;
    for (unsigned i = 0; i < bit_count; i++) {
        unsigned bit = bit_offset + i;
        result = result << 1 | (bytes[bit / 8] >> (7 - bit % 8) & 1u);
    }
    return result;
}

// ---- Calendar ------------------------------------------------------------------------------

uint32_t conv_date_to_time(unsigned year, unsigned month, unsigned day, unsigned hour,
                           unsigned minute, unsigned second) {
    static const unsigned max_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Days before the first of each month in a common year.
    static const unsigned month_start[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (year < 1970 || year > 2038 || month < 1 || month > 12 || day == 0 ||
        day > max_days[month - 1] || hour > 23 || minute > 59 || second > 59)
        return conv_invalid_time;
    unsigned years = year - 1970;
    // Leap years between 1970 and the year: 1972, 1976, ... (every fourth year is right for
    // the whole range, 2000 included).
    uint32_t days = years * 365 + (years + 1) / 4 + month_start[month - 1] + day - 1;
    if (year % 4 == 0 && month > 2) days++;
    return days * 86400u + hour * 3600u + minute * 60u + second;
}

bool conv_is_leap_year(int years_since_1900) {
    long y = static_cast<long>(years_since_1900) + 1900;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

uint32_t conv_tm_to_time(const struct tm *tm) {
    static const int month_days[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                          {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
    if (tm == nullptr || tm->tm_mon > 12 || tm->tm_mday > 31 || tm->tm_min > 60 ||
        tm->tm_sec > 60 || tm->tm_hour > 24)
        return 0;
    // Negative fields would wrap the unsigned result; the years stop at the 32-bit end.
    if (tm->tm_mon < 0 || tm->tm_mday < 0 || tm->tm_min < 0 || tm->tm_sec < 0 || tm->tm_hour < 0 ||
        tm->tm_year < 70 || tm->tm_year > 206)
        return 0;
    uint64_t days = 0;
    for (int y = 70; y < tm->tm_year; y++)
        days += conv_is_leap_year(y) ? 366 : 365;
    int leap = conv_is_leap_year(tm->tm_year) ? 1 : 0;
    // Month 12 counts the whole year and so lands in January of the next one.
    for (int m = 0; m < tm->tm_mon; m++)
        days += static_cast<uint64_t>(month_days[leap][m]);
    if (tm->tm_mday > 0) days += static_cast<uint64_t>(tm->tm_mday - 1);
    uint64_t t = days * 86400 + static_cast<uint64_t>(tm->tm_hour) * 3600 +
                 static_cast<uint64_t>(tm->tm_min) * 60 + static_cast<uint64_t>(tm->tm_sec);
    return static_cast<uint32_t>(t);
}

uint32_t conv_mktime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                     unsigned second) {
    if (year < 1900 || year > 3000 || month > 12 || day > 31 || hour > 24 || minute > 60 ||
        second > 61)
        return conv_invalid_time;
    struct tm tm {};
    tm.tm_year = static_cast<int>(year) - 1900;
    tm.tm_mon = static_cast<int>(month) - 1;
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1) || t < 0 || t > static_cast<time_t>(UINT32_MAX))
        return conv_invalid_time;
    return static_cast<uint32_t>(t);
}

int32_t conv_utc_offset_at(uint32_t time) {
    time_t t = static_cast<time_t>(time);
    struct tm utc {};
    if (gmtime_r(&t, &utc) == nullptr) return 0;
    // Read the UTC fields as a local time: the difference is the local offset.
    utc.tm_isdst = -1;
    time_t local = mktime(&utc);
    if (local == static_cast<time_t>(-1)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(time) - static_cast<int64_t>(local));
}

uint32_t conv_next_dst_change(uint32_t time) {
    const uint64_t span = 31536000; // one year of 365 days
    int32_t offset = conv_utc_offset_at(time);
    uint64_t hour = (static_cast<uint64_t>(time) / 3600 + 1) * 3600;
    uint64_t limit = static_cast<uint64_t>(time) + span;
    if (limit > UINT32_MAX) limit = UINT32_MAX;
    for (; hour < limit; hour += 3600) {
        if (conv_utc_offset_at(static_cast<uint32_t>(hour)) != offset)
            return static_cast<uint32_t>(hour);
    }
    if (hour > UINT32_MAX) hour -= 3600;
    return static_cast<uint32_t>(hour);
}

unsigned conv_year_for_month(unsigned month) {
    uint32_t now = sys_time_now();
    struct tm tm {};
    if (sys_gmtime(&tm, &now) != 0) return 1970;
    unsigned year = static_cast<unsigned>(tm.tm_year) + 1900;
    unsigned current = static_cast<unsigned>(tm.tm_mon) + 1;
    if (month == 1 && current == 12) return year + 1;
    if (month == 12 && current == 1) return year - 1;
    return year;
}

// ---- MD5 -----------------------------------------------------------------------------------

namespace {

constexpr uint32_t md5_k[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr unsigned md5_shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t rotl(uint32_t x, unsigned n) {
    return x << n | x >> (32 - n);
}

void md5_transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t m[16];
    for (int i = 0; i < 16; i++) // words are little-endian
        m[i] = vqx::get_le32(block + i * 4);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // One step: mix a with the round function, the message word and the constant, then rotate
    // the four registers. Each round is a loop of its own so the compiler can unroll it with a
    // fixed round function.
    auto step = [&](uint32_t f, unsigned i, unsigned g) {
        uint32_t next = b + rotl(a + f + md5_k[i] + m[g], md5_shift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    };
    for (unsigned i = 0; i < 16; i++)
        step((b & c) | (~b & d), i, i);
    for (unsigned i = 16; i < 32; i++)
        step((d & b) | (~d & c), i, (5 * i + 1) % 16);
    for (unsigned i = 32; i < 48; i++)
        step(b ^ c ^ d, i, (3 * i + 5) % 16);
    for (unsigned i = 48; i < 64; i++)
        step(c ^ (b | ~d), i, (7 * i) % 16);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void md5_init(md5_context_t *ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->length = 0;
    std::memset(ctx->block, 0, sizeof ctx->block);
}

void md5_update(md5_context_t *ctx, const void *data, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    size_t used = static_cast<size_t>(ctx->length % 64);
    ctx->length += length;
    if (used != 0) {
        size_t take = 64 - used;
        if (take > length) take = length;
        std::memcpy(ctx->block + used, p, take);
        used += take;
        p += take;
        length -= take;
        if (used < 64) return;
        md5_transform(ctx->state, ctx->block);
    }
    for (; length >= 64; p += 64, length -= 64)
        md5_transform(ctx->state, p);
    if (length != 0) std::memcpy(ctx->block, p, length);
}

void md5_final(md5_context_t *ctx, uint8_t digest[md5_digest_size]) {
    uint64_t bits = ctx->length * 8;
    // Pad with one bit, zeros up to 56 bytes mod 64, then the bit length little-endian.
    uint8_t pad[72] = {0x80};
    size_t used = static_cast<size_t>(ctx->length % 64);
    size_t pad_len = used < 56 ? 56 - used : 120 - used;
    for (int i = 0; i < 8; i++)
        pad[pad_len + i] = static_cast<uint8_t>(bits >> (8 * i));
    md5_update(ctx, pad, pad_len + 8);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            digest[i * 4 + j] = static_cast<uint8_t>(ctx->state[i] >> (8 * j));
    md5_init(ctx);
}

void md5_digest(uint8_t digest[md5_digest_size], const void *data, size_t length) {
    md5_context_t ctx;
    md5_init(&ctx);
    md5_update(&ctx, data, length);
    md5_final(&ctx, digest);
}

// ---- Natural order -------------------------------------------------------------------------

namespace {

inline bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Compares the unsigned decimal numbers at a and b by their digits, so runs of any length
// compare without overflow. Non-digits at the start count as the number 0.
int compare_digit_runs(const unsigned char *a, const unsigned char *b) {
    while (*a == '0')
        a++;
    while (*b == '0')
        b++;
    size_t la = 0, lb = 0;
    while (is_digit(a[la]))
        la++;
    while (is_digit(b[lb]))
        lb++;
    if (la != lb) return la < lb ? -1 : 1;
    for (size_t i = 0; i < la; i++)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

bool has_prefix(const char *s, const char *const *prefixes) {
    if (*s == '\0') return false;
    for (; *prefixes; prefixes++)
        if (std::strncmp(s, *prefixes, std::strlen(*prefixes)) == 0) return true;
    return false;
}

inline int fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    return static_cast<signed char>(c);
}

} // namespace

int string_compare_natural(const char *a, const char *b, const char *const *prefixes) {
    if (prefixes) {
        bool am = has_prefix(a, prefixes);
        bool bm = has_prefix(b, prefixes);
        if (am != bm) return am ? 1 : -1;
    }
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(b);
    // Context 0: at the start of the name or after separators only, where a "-" begins a
    // negative number rather than being a dash inside a word.
    int context = 0;
    while (*pb) {
        if (*pa == '\0') return -1;
        if (is_digit(*pa) && is_digit(*pb)) {
            int c = compare_digit_runs(pa, pb);
            if (c != 0) return c;
            context = 1;
        } else if (context == 0 && *pa == '-' && *pb == '-') {
            // Both negative: the larger magnitude is the smaller number.
            int c = compare_digit_runs(pa + 1, pb + 1);
            if (c != 0) return -c;
            context = 1;
        } else {
            int ca = fold(*pa), cb = fold(*pb);
            if (ca != cb) return ca < cb ? -1 : 1;
            if (std::strchr(" ,.<=>", *pa) == nullptr) context = 1;
        }
        pa++;
        pb++;
    }
    if (*pa) return 1;
    int c = std::strcmp(a, b); // strcmp compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- Transliteration and Windows-1250 ------------------------------------------------------

namespace {

// Decodes one UTF-8 character at s; returns its length (0 for an invalid sequence).
size_t utf8_decode(const unsigned char *s, uint32_t *cp) {
    unsigned char c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t n;
    uint32_t v, min;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        v = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        v = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        v = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < n; i++) {
        if ((s[i] & 0xC0) != 0x80) // also stops at the terminator
            return 0;
        v = v << 6 | (s[i] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

// The Polish letters and the degree sign of Windows-1250, by code point, and their ASCII form.
constexpr struct {
    uint32_t code_point;
    char ascii;
} ascii_forms[] = {
    {0x015A, 'S'}, {0x0179, 'Z'}, {0x017B, 'Z'}, {0x015B, 's'},  {0x017A, 'z'},
    {0x017C, 'z'}, {0x0141, 'L'}, {0x0104, 'A'}, {0x00B0, '\''}, {0x0142, 'l'},
    {0x0105, 'a'}, {0x0106, 'C'}, {0x0118, 'E'}, {0x0143, 'N'},  {0x00D3, 'O'},
    {0x0107, 'c'}, {0x0119, 'e'}, {0x0144, 'n'}, {0x00F3, 'o'},
};

char ascii_for(uint32_t cp) {
    for (const auto &f : ascii_forms)
        if (f.code_point == cp) return f.ascii;
    return '?';
}

// One converter per call: an iconv descriptor must not be shared between threads.
class iconv_handle {
  public:
    iconv_handle(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~iconv_handle() {
        if (ok()) iconv_close(cd_);
    }
    iconv_handle(const iconv_handle &) = delete;
    iconv_handle &operator=(const iconv_handle &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts one character; false when the target code page lacks it or it is invalid.
    bool convert(const char *in, size_t in_len, char *out, size_t *out_len) {
        char *ip = const_cast<char *>(in);
        char *op = out;
        size_t il = in_len, ol = *out_len;
        size_t r = iconv(cd_, &ip, &il, &op, &ol);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (r == static_cast<size_t>(-1) || il != 0) return false;
        *out_len = static_cast<size_t>(op - out);
        return true;
    }

  private:
    iconv_t cd_;
};

} // namespace

size_t string_to_ascii(const char *src, char *dst, size_t size) {
    if (size == 0) return 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(src ? src : "");
    size_t n = 0;
    while (*s && n + 1 < size) {
        uint32_t cp = 0;
        size_t len = utf8_decode(s, &cp);
        if (len == 0) {
            dst[n++] = '?';
            s++;
        } else {
            dst[n++] = cp < 0x80 ? static_cast<char>(cp) : ascii_for(cp);
            s += len;
        }
    }
    dst[n] = '\0';
    return n;
}

size_t string_utf8_to_cp1250(const char *src, char *dst, size_t size) {
    if (size == 0) return 0;
    iconv_handle cv("WINDOWS-1250", "UTF-8");
    const unsigned char *s = reinterpret_cast<const unsigned char *>(src ? src : "");
    size_t n = 0;
    while (*s && n + 1 < size) {
        uint32_t cp = 0;
        size_t len = utf8_decode(s, &cp);
        if (len == 0) {
            dst[n++] = '?';
            s++;
            continue;
        }
        char out[4];
        size_t out_len = sizeof out;
        if (cp < 0x80)
            dst[n++] = static_cast<char>(cp);
        else if (cv.ok() && cv.convert(reinterpret_cast<const char *>(s), len, out, &out_len) &&
                 out_len == 1)
            dst[n++] = out[0];
        else
            dst[n++] = '?';
        s += len;
    }
    dst[n] = '\0';
    return n;
}

size_t string_cp1250_to_utf8(const char *src, size_t length, char *dst, size_t size) {
    if (size == 0) return 0;
    iconv_handle cv("UTF-8", "WINDOWS-1250");
    size_t n = 0;
    for (size_t i = 0; i < length && src[i] != '\0'; i++) {
        char out[4];
        size_t out_len = sizeof out;
        if (static_cast<unsigned char>(src[i]) < 0x80) {
            out[0] = src[i];
            out_len = 1;
        } else if (!cv.ok() || !cv.convert(src + i, 1, out, &out_len)) {
            out[0] = '?';
            out_len = 1;
        }
        if (n + out_len + 1 > size) break; // never store a part of a character
        std::memcpy(dst + n, out, out_len);
        n += out_len;
    }
    dst[n] = '\0';
    return n;
}

// ---- Formats -------------------------------------------------------------------------------

namespace {
std::atomic<char> decimal_separator{'.'};
}

void format_set_decimal_separator(char separator) {
    decimal_separator.store(separator, std::memory_order_relaxed);
}

size_t format_time(char *buffer, size_t size, uint32_t seconds, int milliseconds) {
    if (size == 0) return 0;
    struct tm tm {};
    int n;
    if (sys_gmtime(&tm, &seconds) != 0)
        n = std::snprintf(buffer, size, "?");
    else if (milliseconds < 0)
        n = std::snprintf(buffer, size, "%04u.%02u.%02u %02u:%02u:%02u",
                          static_cast<unsigned>(tm.tm_year + 1900),
                          static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
                          static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                          static_cast<unsigned>(tm.tm_sec));
    else
        n = std::snprintf(buffer, size, "%04u.%02u.%02u %02u:%02u:%02u.%03u",
                          static_cast<unsigned>(tm.tm_year + 1900),
                          static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
                          static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                          static_cast<unsigned>(tm.tm_sec), static_cast<unsigned>(milliseconds));
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

size_t format_number(char *buffer, size_t size, int32_t value, int decimals, const char *unit,
                     unsigned flags) {
    if (size == 0) return 0;
    const char *sign = "";
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        sign = "-";
        magnitude = 0u - magnitude;
    } else if (flags & format_flag_sign) {
        sign = value == 0 ? " " : "+";
    }
    if (unit == nullptr) unit = "";
    if (std::strcmp(unit, "\xC2\xB0") == 0) // the degree sign follows the number directly
        flags |= format_flag_no_unit_gap;
    const char *lead = (flags & format_flag_lead_blank) ? " " : "";
    const char *trail = (flags & format_flag_trail_blank) ? " " : "";
    const char *gap = (*unit == '\0' || (flags & format_flag_no_unit_gap)) ? "" : " ";
    int n;
    if (decimals < 0 || decimals > 9) {
        n = std::snprintf(buffer, size, "!");
    } else if (decimals == 0) {
        n = std::snprintf(buffer, size, "%s%s%u%s%s%s", lead, sign, magnitude, gap, unit, trail);
    } else {
        uint32_t scale = 1;
        for (int i = 0; i < decimals; i++)
            scale *= 10;
        n = std::snprintf(buffer, size, "%s%s%u%c%0*u%s%s%s", lead, sign, magnitude / scale,
                          decimal_separator.load(std::memory_order_relaxed), decimals,
                          magnitude % scale, gap, unit, trail);
    }
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

// ---- Strings -------------------------------------------------------------------------------

bool string_starts_with(const char *text, const char *prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void string_trim_right(char *text, size_t length) {
    if (text == nullptr) return;
    size_t n = length;
    while (n > 0) {
        char c = text[n - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') break;
        n--;
    }
    if (n < length) text[n] = '\0';
}

char *string_replace_all(const char *text, const char *pattern, const char *replacement) {
    if (text == nullptr || pattern == nullptr || replacement == nullptr) return nullptr;
    size_t text_len = std::strlen(text);
    size_t pat_len = std::strlen(pattern);
    size_t rep_len = std::strlen(replacement);
    size_t count = 0;
    if (pat_len != 0)
        for (const char *p = std::strstr(text, pattern); p; p = std::strstr(p + pat_len, pattern))
            count++;
    // Sizes are computed before allocation so the copy below never writes past the end.
    size_t out_len = text_len - count * pat_len + count * rep_len;
    char *out = static_cast<char *>(std::malloc(out_len + 1));
    if (out == nullptr) return nullptr;
    char *o = out;
    const char *p = text;
    if (pat_len != 0) {
        for (const char *hit = std::strstr(p, pattern); hit; hit = std::strstr(p, pattern)) {
            std::memcpy(o, p, static_cast<size_t>(hit - p));
            o += hit - p;
            std::memcpy(o, replacement, rep_len);
            o += rep_len;
            p = hit + pat_len;
        }
    }
    std::memcpy(o, p, std::strlen(p) + 1);
    return out;
}

namespace sys {

std::string string_vformat(const char *format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    errno = 0;
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        throw std::system_error(errno ? errno : EINVAL, std::generic_category(), "string_format");
    std::string s(static_cast<size_t>(n), '\0');
    errno = 0;
    if (std::vsnprintf(s.data(), s.size() + 1, format, args) < 0)
        throw std::system_error(errno ? errno : EINVAL, std::generic_category(), "string_format");
    return s;
}

std::string string_format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    try {
        std::string s = string_vformat(format, args);
        va_end(args);
        return s;
    } catch (...) {
        va_end(args);
        throw;
    }
}

std::string string_replace_all(const std::string &text, const std::string &pattern,
                               const std::string &replacement) {
    if (pattern.empty()) return text;
    std::string out;
    size_t pos = 0;
    for (size_t hit = text.find(pattern); hit != std::string::npos; hit = text.find(pattern, pos)) {
        out.append(text, pos, hit - pos);
        out += replacement;
        pos = hit + pattern.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string percent_encode(const std::string &text, const char *kept) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c != 0 && strchr(kept, c) != nullptr)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace sys

int sys_snprintf(char *buffer, size_t size, const char *format, ...) {
    if (size == 0) return 0;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int sys_asprintf(char **output, const char *format, ...) {
    *output = nullptr;
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return -1;
    }
    char *s = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
    if (s == nullptr) {
        va_end(args);
        return -1;
    }
    int m = std::vsnprintf(s, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    if (m != n) {
        std::free(s);
        return -1;
    }
    *output = s;
    return n;
}

size_t sys_strlcpy(char *dst, const char *src, size_t size) {
    size_t len = std::strlen(src);
    if (size != 0) {
        size_t n = len < size - 1 ? len : size - 1;
        std::memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return len;
}

size_t sys_strlcat(char *dst, const char *src, size_t size) {
    size_t src_len = std::strlen(src);
    size_t dst_len = strnlen(dst, size);
    if (dst_len == size) // no terminator within size: nothing can be appended
        return size + src_len;
    size_t room = size - dst_len - 1;
    size_t n = src_len < room ? src_len : room;
    std::memcpy(dst + dst_len, src, n);
    dst[dst_len + n] = '\0';
    return dst_len + src_len;
}

void sys_strncpy_padded(char *dst, const char *src, size_t size) {
    if (size == 0) return;
    size_t len = strnlen(src, size - 1);
    std::memcpy(dst, src, len);
    std::memset(dst + len, 0, size - len);
}

// ---- Firmware version records ---------------------------------------------------------------

int ztdp_format_version(char *text, uint32_t capacity, const ztdp_version_t *record) {
    if (text == nullptr || capacity == 0 || record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int n;
    if (record->build == 0)
        n = snprintf(text, capacity, "%u.%u.%u / %04u-%02u-%02u", unsigned(record->major),
                     unsigned(record->minor), unsigned(record->patch), unsigned(record->year),
                     unsigned(record->month), unsigned(record->day));
    else
        n = snprintf(text, capacity, "%u.%u.%u-b%u / %04u-%02u-%02u", unsigned(record->major),
                     unsigned(record->minor), unsigned(record->patch), unsigned(record->build),
                     unsigned(record->year), unsigned(record->month), unsigned(record->day));
    return n < 0 || uint32_t(n) >= capacity ? SYS_ERROR_INVALID_PARAMETER : 0;
}
