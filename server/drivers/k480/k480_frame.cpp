// K480 frame codec: formatting and parsing of the sensors' answer frames (see k480_frame.h), by
// the fields each kind lists in k480_kinds.h.
#include "k480/k480_frame.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "k480/k480_kinds.h"

namespace {

// Turns readings into answer frames and frames back into readings. Both directions walk the same
// field list of a kind: the format walker writes each field, the parse walker reads it, and the
// form walker gathers only lengths and type codes, by which a checksummed frame finds its kind.
// Formatting ends by adding parity bits, and a checksum where the form has one; parsing expects
// the 0x40 parity bits already removed. The checksum is summed over bytes that still carry those
// bits, so it must be tested before they are stripped. Records are updated in place, and kinds 9
// and 33 rely on what earlier frames left there.
constexpr uint8_t k480_frame_cs_flag = 0x01; // byte 1 of the checksummed form

// ---- field writers (positions are frame offsets; values are already in range) ----

uint32_t k480_frame_pow10(size_t n) {
    // The result fits 32 bits up to n = 9; n = 0 gives 1.
    uint32_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// `width` decimal digits of v (its low digits), zero-padded.
void k480_put_digits(uint8_t *f, size_t pos, size_t width, uint32_t v) {
    // A value too wide for the field loses its high digits: 123456 in width 5 is written as 23456.
    v %= k480_frame_pow10(width);
    for (size_t i = width; i-- > 0;) {
        f[pos + i] = static_cast<uint8_t>('0' + v % 10);
        v /= 10;
    }
}

// Subtracting in unsigned arithmetic keeps the most negative value defined: INT32_MIN gives
// 2147483648, where negating the signed value would overflow.
uint32_t k480_frame_magnitude(int32_t v) {
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// '-' and width-1 digits of the magnitude when negative, else width digits.
void k480_put_signed(uint8_t *f, size_t pos, size_t width, int32_t v) {
    // The sign takes one digit's place, so width 5 holds -9999 to 99999: -123 becomes "-0123" and
    // 12345 uses all five characters.
    if (v < 0) {
        f[pos] = '-';
        k480_put_digits(f, pos + 1, width - 1, k480_frame_magnitude(v));
    } else {
        k480_put_digits(f, pos, width, static_cast<uint32_t>(v));
    }
}

// '-' or '0', then width-1 digits of the magnitude.
void k480_put_sign0(uint8_t *f, size_t pos, size_t width, int32_t v) {
    // The first character is reserved for the sign, so a positive value has one digit fewer than
    // in k480_put_signed: in width 6, 123 becomes "000123" and -123 becomes "-00123".
    f[pos] = v < 0 ? '-' : '0';
    k480_put_digits(f, pos + 1, width - 1, k480_frame_magnitude(v));
}

// printf "%<width>d" (right-aligned, blanks, leading '-'), or "%0<width>d" with zero_pad.
void k480_put_printf(uint8_t *f, size_t pos, size_t width, int32_t v, bool zero_pad) {
    uint8_t digits[12];
    size_t n = 0;
    uint32_t m = k480_frame_magnitude(v);
    // Digits come out lowest first and are copied in reverse at the end. The do loop makes 0 yield
    // one digit, and the 12 bytes hold the ten digits of the largest magnitude.
    do {
        digits[n++] = static_cast<uint8_t>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    // The sign counts toward the needed width. In width 5, -42 gives "  -42" or, zero-padded,
    // "-0042"; -12345 needs 6 characters and falls back to "-2345".
    size_t need = n + (v < 0 ? 1 : 0);
    if (need > width) { // wider than the field: keep the field's own width
        k480_put_signed(f, pos, width, v);
        return;
    }
    size_t i = 0;
    if (zero_pad) {
        // With zeros the sign goes before the padding, with blanks after it, as printf does.
        if (v < 0) f[pos + i++] = '-';
        while (i + n < width) f[pos + i++] = '0';
    } else {
        while (i + need < width) f[pos + i++] = ' ';
        if (v < 0) f[pos + i++] = '-';
    }
    while (n > 0) f[pos + i++] = digits[--n];
}

// Nibble encoding of a 16-bit number: bits 7-4, 3-0, 15-12, 11-8.
void k480_put_nibbles(uint8_t *f, size_t pos, uint16_t v) {
    // The low byte goes first: 0x1234 is sent as "3412". Nibbles above 9 become 0x3A to 0x3F,
    // which still fit the six data bits that k480_parity_byte keeps.
    f[pos] = static_cast<uint8_t>(0x30 + ((v >> 4) & 0x0F));
    f[pos + 1] = static_cast<uint8_t>(0x30 + (v & 0x0F));
    f[pos + 2] = static_cast<uint8_t>(0x30 + ((v >> 12) & 0x0F));
    f[pos + 3] = static_cast<uint8_t>(0x30 + ((v >> 8) & 0x0F));
}

// ---- field readers ----

uint16_t k480_get_nibbles(const uint8_t *f, size_t pos) {
    uint16_t v = f[pos + 2];
    v = static_cast<uint16_t>(v * 16 + f[pos + 3]);
    v = static_cast<uint16_t>(v * 16 + f[pos]);
    v = static_cast<uint16_t>(v * 16 + f[pos + 1]);
    // The characters are combined with their 0x30 offsets still in them; together these add up to
    // 0x33330, which is 0x3330 in 16 bits, and one subtraction removes them all. This holds only
    // for characters 0x30 to 0x3F, that is, without the parity bit.
    return static_cast<uint16_t>(v - 0x3330);
}

// Unsigned digit field of 3 or 4 characters: each character minus 0x30, in 16 bits.
uint16_t k480_get_digits(const uint8_t *f, size_t pos, size_t width) {
    uint16_t v = 0;
    // Characters that are not digits are not skipped as in k480_get_decimal but wrap in 16 bits:
    // "---" counts as -3 per place, -333 in all, and returns 65203.
    for (size_t i = 0; i < width; ++i) v = static_cast<uint16_t>(v * 10 + (f[pos + i] - 0x30));
    return v;
}

int32_t k480_dec(const uint8_t *f, size_t pos, size_t width) {
    return k480_get_decimal(f + pos, width);
}

uint8_t k480_bit(uint8_t s, int bit) {
    return static_cast<uint8_t>((s >> bit) & 1);
}

uint8_t k480_flag(uint8_t flag, int value) {
    return static_cast<uint8_t>(flag != 0 ? value : 0);
}

// ---- framing ----

// Header of the checksummed form; the checksum placeholders and CR at the end.
void k480_begin_cs(uint8_t *f, size_t length, uint8_t type) {
    std::memset(f, 0, length);
    f[0] = 0x00;
    f[1] = k480_frame_cs_flag;
    f[2] = 0x00;
    f[3] = type;
    f[length - 1] = K480_CR;
}

// The order matters. The first parity pass gives the data bytes their final form, because the
// checksum covers the parity bits too. k480_checksum then overwrites the two placeholders with
// plain characters, and the second pass adds parity to those. Repeating parity on the other bytes
// changes nothing.
size_t k480_finish_cs(uint8_t *f, size_t length) {
    f[length - 3] = 0x00;
    f[length - 2] = 0x00;
    f[length - 1] = K480_CR;
    k480_parity(f, length);
    k480_checksum(f, length);
    k480_parity(f, length);
    return length;
}

void k480_begin_legacy(uint8_t *f, size_t length, uint8_t status) {
    std::memset(f, 0, length);
    f[0] = 0x00;
    // The status shares byte 1 with the 0x01 flag of the checksummed form, so the reader tells the
    // two forms apart by this byte alone.
    f[1] = static_cast<uint8_t>(status & 0x3F);
    f[length - 1] = K480_CR;
}

size_t k480_finish_legacy(uint8_t *f, size_t length) {
    f[length - 1] = K480_CR;
    k480_parity(f, length);
    return length;
}

// ---- the walkers of the kinds' fields (k480_kinds.h) ----

// 1 when the flag's bit is to be set.
uint8_t k480_flag_bit(uint8_t v, k480_bit_how how) {
    switch (how) {
    case k480_bit_how::inverted:
        return v == 0 ? 1 : 0;
    case k480_bit_how::when_one:
        return v == 1 ? 1 : 0;
    case k480_bit_how::set:
        break;
    }
    return v != 0 ? 1 : 0;
}

// Formats a reading into f (K480_FRAME_MAX bytes).
struct k480_format_walker : k480_walker {
    uint8_t *f;
    size_t length = 0;
    bool checksummed_form = false;

    explicit k480_format_walker(uint8_t *frame) : f(frame) {}

    void checksummed(uint8_t len, uint8_t type) {
        length = len;
        checksummed_form = true;
        k480_begin_cs(f, len, type);
    }
    void legacy(uint8_t len) {
        length = len;
        k480_begin_legacy(f, len, 0);
    }
    // This overwrites the whole byte, while flag and bits add to it, so a kind must list the base
    // of a status byte before that byte's flags.
    void status(uint8_t pos, uint8_t base) { f[pos] = base; }
    void fixed(uint8_t pos, const char *text) { std::memcpy(f + pos, text, std::strlen(text)); }
    template <class T> void serial(const T &v, uint8_t pos) { k480_put_nibbles(f, pos, v); }
    template <class T> void flag(const T &v, k480_bit_t b) {
        // The bit is added, not ORed, so it must still be clear in the byte: setting it twice
        // would carry into the next bit.
        f[b.pos] = static_cast<uint8_t>(f[b.pos] + (k480_flag_bit(v, b.how) << b.bit));
    }
    template <class T> void bits(const T &v, k480_bits_t b) {
        f[b.pos] = static_cast<uint8_t>(f[b.pos] + (v & b.mask));
    }
    template <class T> void status_char(const T &v, uint8_t pos) {
        f[pos] = static_cast<uint8_t>(v & 0x3F);
    }
    template <class T> void value(const T &v, const k480_field_t &x) {
        // The cast goes through the unsigned type of the field's own width, so a negative 16-bit
        // value becomes 65535 or less, not a number near 2^32.
        const uint32_t digits = static_cast<std::make_unsigned_t<T>>(v);
        switch (x.code) {
        case k480_code::none:
            break;
        case k480_code::digits:
        case k480_code::number:
            k480_put_digits(f, x.pos, x.width, digits);
            break;
        case k480_code::sign:
            k480_put_signed(f, x.pos, x.width, static_cast<int32_t>(v));
            break;
        case k480_code::sign0:
            k480_put_sign0(f, x.pos, x.width, static_cast<int32_t>(v));
            break;
        case k480_code::blank_pad:
        case k480_code::zero_pad:
            k480_put_printf(f, x.pos, x.width, static_cast<int32_t>(v),
                            x.code == k480_code::zero_pad);
            break;
        case k480_code::nibbles:
            k480_put_nibbles(f, x.pos, static_cast<uint16_t>(v));
            break;
        case k480_code::scaled:
            k480_put_nibbles(f, x.pos, k480_scaled_encode(digits));
            break;
        case k480_code::threshold:
            // Keeps only the low six bits: 375 - 82 = 293 = 0x125, which is stored as 0x25. The
            // reader adds the low nibble to 370 and gets 375 back, so the pair agrees for 370 to
            // 385.
            f[x.pos] = static_cast<uint8_t>((static_cast<int32_t>(v) - 82) & 0x3F);
            break;
        }
    }
    template <class R, class T> void rule(R, const T &r) {
        // A rule takes part only in the directions for which it declares a function; one without
        // format is dropped at compile time.
        if constexpr (requires { R::format(r, f); }) R::format(r, f);
    }

    size_t finish() const {
        return checksummed_form ? k480_finish_cs(f, length) : k480_finish_legacy(f, length);
    }
};

// Reads a reading's fields from a frame; the fields the frame does not carry keep their
// contents.
struct k480_parse_walker : k480_walker {
    // Must stay declared before f, whose initializer reads frame.bytes; members are initialized in
    // the order of declaration.
    k480_frame_view_t frame;
    const uint8_t *f = frame.bytes;
    bool ok = true;

    explicit k480_parse_walker(const k480_frame_view_t &view) : frame(view) {}

    template <class T> void serial(T &v, uint8_t pos) { v = k480_get_nibbles(f, pos); }
    template <class T> void flag(T &v, k480_bit_t b) {
        const uint8_t bit = k480_bit(f[b.pos], b.bit);
        // Reading undoes only the inversion. A flag written with when_one comes back as 0 or 1
        // like a plain one, so other nonzero values do not survive a round trip.
        v = b.how == k480_bit_how::inverted ? static_cast<uint8_t>(!bit) : bit;
    }
    template <class T> void bits(T &v, k480_bits_t b) {
        v = static_cast<uint8_t>(f[b.pos] & b.mask);
    }
    template <class T> void status_char(T &v, uint8_t pos) { v = f[pos]; }
    template <class T> void trailer(T &t) { t.state = 0; }
    template <class T> void value(T &v, const k480_field_t &x) {
        switch (x.code) {
        case k480_code::none:
            break;
        case k480_code::digits:
            v = static_cast<T>(k480_get_digits(f, x.pos, x.width));
            break;
        case k480_code::number:
        case k480_code::sign:
        case k480_code::sign0:
        case k480_code::blank_pad:
        case k480_code::zero_pad:
            v = static_cast<T>(k480_dec(f, x.pos, x.width));
            break;
        case k480_code::nibbles:
            v = static_cast<T>(k480_get_nibbles(f, x.pos));
            break;
        case k480_code::scaled: {
            // Codes above the sensor's range may exceed the 32-bit field: they saturate at its
            // largest value, which the description marks as an error.
            const uint64_t light = k480_scaled_decode(k480_get_nibbles(f, x.pos));
            v = static_cast<T>(light > UINT32_MAX ? UINT32_MAX : light);
            break;
        }
        case k480_code::threshold:
            v = static_cast<T>(370 + (f[x.pos] & 0x0F));
            break;
        }
    }
    template <class R, class T> void rule(R, T &r) {
        // The parse call stands first so that it runs even when an earlier rule has already
        // refused the frame; one refusal is enough to leave ok false.
        if constexpr (requires { R::parse(frame, r); }) ok = R::parse(frame, r) && ok;
    }
};

// The checksummed form of one kind: its length and type code, and the length of a long form.
struct k480_form_walker : k480_walker {
    bool checksummed_form = false;
    uint8_t length = 0;
    uint8_t type = 0;
    uint8_t long_length = 0;

    void checksummed(uint8_t len, uint8_t code) {
        checksummed_form = true;
        length = len;
        type = code;
    }
    template <class R, class T> void rule(R, T &) {
        // Only a rule that declares a length has a second, longer form; otherwise long_length
        // stays 0, which matches no frame, as the caller passes lengths of 4 or more.
        if constexpr (requires { R::length; }) long_length = R::length;
    }
};

// The kind whose checksummed form has this length and type code, else 1.
uint32_t k480_cs_kind(size_t length, uint8_t type) {
    static const k480_data_t blank{};
    for (uint32_t kind = K480_KIND_FIRST; kind <= K480_KIND_LAST; ++kind) {
        k480_form_walker form;
        k480_kind_walk(form, kind, blank);
        // Without the checksummed_form test, a kind that has only the legacy form would match type
        // code 0 through the default value. The first matching kind in numeric order wins.
        if (form.checksummed_form && form.type == type &&
            (form.length == length || form.long_length == length))
            return kind;
    }
    return K480_KIND_UNKNOWN;
}

// The legacy form has no type code: its length, and for 14 and 15 bytes its status and the
// "000" that kinds 7 and 25 have in place of a humidity, choose the kind (1: none).
uint32_t k480_legacy_kind(const uint8_t *f, size_t length) {
    const uint8_t s = f[1];
    // The length test comes first so that bytes 6 to 8 are read only when the frame has them.
    const bool zeros = length >= 9 && f[6] == '0' && f[7] == '0' && f[8] == '0';
    switch (length) {
    case 12:
        return 11;
    case 13:
    case 16:
    case 52:
    case 61:
        return 9;
    case 14:
        // Bit 3 decides first. A 14-byte frame with status 0x04 and "000" is kind 7; with "045",
        // or with bit 0 set, it is kind 6.
        return k480_bit(s, 3) ? 12 : !k480_bit(s, 0) && zeros ? 7 : 6;
    case 15:
        return k480_bit(s, 3) ? K480_KIND_UNKNOWN : !k480_bit(s, 0) && zeros ? 25 : 24;
    case 19:
        return 10;
    default:
        return K480_KIND_UNKNOWN;
    }
}

// The 15-byte legacy forms of kinds 24 and 25 (their listings are of the checksummed forms):
// the serial in bytes 2-5, the status flags in byte 1; kind 24 with its humidity in 6-8, kind 25
// always in hundredths (flag a).
void k480_kind24_legacy15(const uint8_t *f, k480_kind24_t &r) {
    const uint8_t s = f[1];
    r.serial = k480_get_nibbles(f, 2);
    r.a = k480_bit(s, 2);
    r.b = k480_bit(s, 1);
    r.c = k480_bit(s, 0);
    r.value1 = k480_get_digits(f, 6, 3);
    r.value2 = k480_dec(f, 9, 5);
}

void k480_kind25_legacy15(const uint8_t *f, k480_kind25_t &r) {
    const uint8_t s = f[1];
    r.serial = k480_get_nibbles(f, 2);
    r.a = 1;
    r.b = k480_bit(s, 2);
    r.c = k480_bit(s, 1);
    // This form does not carry d and e, so they are cleared here; otherwise they would keep
    // whatever the record held before.
    r.d = 0;
    r.e = 0;
    r.temperature = k480_dec(f, 9, 5);
}

// Parses the frame as `kind`; false (the caller sets kind 1) when the kind's rules refuse it.
bool k480_parse_kind(uint32_t kind, const uint8_t *f, size_t length, k480_data_t *d) {
    if (length == 15 && (kind == 24 || kind == 25)) {
        if (kind == 24)
            k480_kind24_legacy15(f, d->k24);
        else
            k480_kind25_legacy15(f, d->k25);
    } else {
        // The record's kind is still that of the previous frame here and is passed on as
        // previous_kind. Setting d->kind before the walk would make the kind 9 rule take every
        // frame for a continuation.
        k480_parse_walker walker({f, length, d->kind});
        // A refused frame may already have overwritten some fields, so the record's contents do
        // not count after false.
        if (!k480_kind_walk(walker, kind, *d) || !walker.ok) return false;
    }
    d->kind = kind;
    return true;
}

} // namespace

// ---- the rules of the kinds ----

bool k480_kind8_flag_values::parse(const k480_frame_view_t &, k480_kind8_t &r) {
    // The walk has left 0 or 1 in each flag; this turns them into the values 4, 2 and 1.
    r.a = k480_flag(r.a, 4);
    r.b = k480_flag(r.b, 2);
    r.c = k480_flag(r.c, 1);
    return true;
}

void k480_kind9_channels::format(const k480_kind9_t &r, uint8_t *f) {
    const bool six = r.six_char != 0;
    // The average starts at byte 6 and the eight channels follow it. With 5 characters each,
    // channel 8 ends at byte 50 and CR is byte 51 of 52; with 6 it ends at byte 59 and CR is byte
    // 60 of 61.
    const size_t w = six ? 6 : 5;
    if (r.avg_state != 0) f[1] = static_cast<uint8_t>(f[1] + 2);
    auto put_field = [&](size_t pos, uint8_t state, int16_t value) {
        if (state == K480_CH_ERROR) {
            // Cut to 5 characters this is "! ! !". In both widths the character at offset 4 is
            // '!', which is the one the parser tests.
            std::memcpy(f + pos, "! ! ! ", w);
        } else if (state == K480_CH_VALID) {
            if (six)
                k480_put_sign0(f, pos, 6, value);
            else
                k480_put_signed(f, pos, 5, value);
        } else {
            std::memset(f + pos, '-', w);
        }
    };
    put_field(6, r.avg_state, r.avg_value);
    for (size_t i = 0; i < 8; ++i) put_field(6 + w * (i + 1), r.state[i], r.value[i]);
}

bool k480_kind9_channels::parse(const k480_frame_view_t &frame, k480_kind9_t &r) {
    const uint8_t *f = frame.bytes;
    const size_t length = frame.length;
    // A short frame carries a single channel, so the others are kept from earlier frames of kind
    // 9. After another kind, or a frame that was refused, they start out absent.
    if (frame.previous_kind != 9) {
        std::memset(r.state, K480_CH_ABSENT, sizeof r.state);
        r.avg_state = K480_CH_ABSENT;
    }
    if (length == 52 || length == 61) {
        const size_t w = length == 61 ? 6 : 5;
        r.six_char = length == 61 ? 1 : 0;
        auto field = [&](size_t pos, uint8_t *state, int16_t *value) {
            const uint8_t fifth = f[pos + 4];
            if (fifth == '!') {
                *state = K480_CH_ERROR;
                *value = 0;
            } else if (fifth == '-') {
                *state = K480_CH_ABSENT;
                *value = 0;
            } else {
                *state = K480_CH_VALID;
                *value = static_cast<int16_t>(k480_dec(f, pos, w));
            }
        };
        field(6, &r.avg_state, &r.avg_value);
        for (size_t i = 0; i < 8; ++i) field(6 + w * (i + 1), &r.state[i], &r.value[i]);
        return true;
    }
    const uint8_t channel = f[6];
    // Checked before the character is used as an index: '1' to '8' select entries 0 to 7, and '0'
    // stands for the average.
    if (channel < '0' || channel > '8') return false;
    const uint8_t state = k480_bit(f[1], 1);
    if (length == 13) {
        r.six_char = 0;
        const int16_t value = static_cast<int16_t>(k480_dec(f, 7, 5));
        if (channel == '0') {
            r.avg_state = state;
            r.avg_value = value;
        } else {
            r.state[channel - '1'] = state;
            r.value[channel - '1'] = value;
        }
        return true;
    }
    // 16 bytes
    r.six_char = 1;
    // The average sent in this form is not used; it is computed below from the stored channels.
    // The 13-byte form takes the average as sent.
    if (channel == '0') return true;
    r.state[channel - '1'] = state;
    r.value[channel - '1'] = static_cast<int16_t>(k480_dec(f, 7, 6));
    int32_t sum = 0;
    bool any_absent = false;
    bool any_error = false;
    for (size_t i = 0; i < 8; ++i) {
        if (r.state[i] == K480_CH_ABSENT) any_absent = true;
        if (r.state[i] == K480_CH_ERROR) any_error = true;
        sum += r.value[i];
    }
    // The average changes only once no channel is absent; until then the earlier one stays. A
    // channel in error still counts with its stored value, the divisor is always 8, and the
    // division truncates toward zero: a sum of -9 gives -1.
    if (!any_absent) {
        r.avg_value = static_cast<int16_t>(sum / 8);
        r.avg_state = any_error ? K480_CH_ERROR : K480_CH_VALID;
    }
    return true;
}

bool k480_kind16_long_form::parse(const k480_frame_view_t &frame, k480_kind16_t &r) {
    // The normal form was read completely by the walk and is accepted as it is.
    if (frame.length != length) return true;
    const uint8_t *f = frame.bytes;
    r.flags = static_cast<uint8_t>(f[4] & 0x0F);
    const int32_t v = k480_dec(f, 9, 6);
    // Six digits do not fit the 16-bit field, so large values lose their last two: 12345 is stored
    // as 123 with 0x10 clear, 9999 as 9999 with 0x10 set. Whoever reads value1 must look at that
    // flag to know its scale.
    if (v > 9999) {
        r.value1 = static_cast<int16_t>(v / 100);
    } else {
        r.value1 = static_cast<int16_t>(v);
        r.flags = static_cast<uint8_t>(r.flags | 0x10);
    }
    r.value2 = static_cast<int16_t>(k480_dec(f, 15, 5));
    return true;
}

bool k480_kind21_b_with_bit3::parse(const k480_frame_view_t &frame, k480_kind21_t &r) {
    // Combines with the b already read, so b must be parsed before this rule runs.
    r.b = static_cast<uint8_t>(r.b && k480_bit(frame.bytes[4], 3));
    return true;
}

bool k480_kind27_d_opposite_e::parse(const k480_frame_view_t &, k480_kind27_t &r) {
    r.d = static_cast<uint8_t>(!r.e);
    return true;
}

bool k480_kind33_latch::parse(const k480_frame_view_t &, k480_kind33_t &r) {
    if (r.a) {
        const uint32_t now = static_cast<uint32_t>(sys_tick_sec());
        // A repeat of the latched value within 12 seconds does not latch again: latched at second
        // 100, the same value is skipped at 112 and taken at 113. A different value latches at
        // once. The unsigned difference stays right when the 32-bit seconds wrap.
        if (now - r.latch_time > 12 || r.value != r.latched_value) latch(r, now);
    }
    return true;
}

uint8_t k480_parity_byte(uint8_t value) {
    // Drops an existing parity bit first, so applying this twice gives the same byte. The result
    // has an odd number of ones: 0x30 has two and becomes 0x70, 0x31 has three and stays.
    value &= 0x3F;
    return static_cast<uint8_t>(__builtin_popcount(value) % 2 == 0 ? value | 0x40 : value);
}

void k480_parity(uint8_t *frame, size_t size) {
    // Byte 0 is left out and stays 0x00, the start byte k480_frame_to_data looks for. The pass
    // ends at the first CR, which is sent unchanged.
    for (size_t i = 1; i < size && frame[i] != K480_CR; ++i) frame[i] = k480_parity_byte(frame[i]);
}

void k480_checksum(uint8_t *frame, size_t length) {
    // Needs room for at least one summed byte, the two checksum characters and the CR.
    if (length < 4) return;
    uint8_t sum = 0;
    for (size_t i = 0; i + 3 < length; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    frame[length - 3] = static_cast<uint8_t>(0x30 + (sum >> 4));
    frame[length - 2] = static_cast<uint8_t>(0x30 + (sum & 0x0F));
}

bool k480_checksum_ok(const uint8_t *frame, size_t length) {
    if (length < 4) return false;
    uint8_t sum = 0;
    for (size_t i = 0; i + 3 < length; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    const uint32_t c1 = frame[length - 3];
    const uint32_t c2 = frame[length - 2];
    // Adding 13 cancels the 0x30 offsets of both characters modulo 256, and a parity bit in c1 is
    // shifted out. For sum 0xA7 the characters are 0x3A and 0x37: (0x3A + 13) * 16 = 0x470, plus
    // 0x37 is 0x4A7, whose low byte is 0xA7.
    return sum == static_cast<uint8_t>((c1 + 13) * 16 + (c2 & 0x3F));
}

uint64_t k480_scaled_decode(uint16_t code) {
    // The low byte is the mantissa and the high byte the exponent, in steps of 45: 0x0320 gives 32
    // * 2^3 * 45 = 11520.
    const uint64_t m = code & 0xFF;
    const uint32_t e = (code >> 8) % 32;
    // At most 255 x 2^31 x 45: 64 bits hold every code.
    return (m << e) * 45u;
}

uint16_t k480_scaled_encode(uint64_t value) {
    // The sensor's largest code; more light than that is reported as that.
    if (value >= K480_SCALED_MAX) return K480_SCALED_CODE_MAX;
    uint16_t best = 0;
    uint64_t best_distance = value; // code 0 decodes to 0
    for (uint32_t e = 0; e <= 14; ++e) {
        // For each exponent, c and c + 1 are the mantissas just below and above the value, so the
        // nearest code is among those tried. For 100 at exponent 0 they decode to 90 and 135, and
        // 90 wins.
        const uint64_t c = (value >> e) / 45;
        for (uint64_t m : {c, c + 1}) {
            // A mantissa above 255 does not fit the code: the largest one stands in for it
            // (cut to 8 bits it would give a far smaller value).
            if (m > 255) m = 255;
            const uint16_t code = static_cast<uint16_t>((e << 8) | m);
            const uint64_t decoded = k480_scaled_decode(code);
            const uint64_t distance = decoded > value ? decoded - value : value - decoded;
            if (distance == 0) return code;
            // The strict comparison keeps the first code found on a tie, hence the smallest
            // exponent: 90 is also 1 * 2 * 45, but 100 is encoded as 0x0002.
            if (distance < best_distance) {
                best_distance = distance;
                best = code;
            }
        }
    }
    return best;
}

int32_t k480_get_decimal(const uint8_t *field, size_t width) {
    uint32_t value = 0;
    bool negative = false;
    bool digit_seen = false;
    for (size_t i = 0; i < width; ++i) {
        const uint8_t c = field[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<uint32_t>(c - '0');
            digit_seen = true;
        } else if (c == '-' && !digit_seen) {
            // A minus counts only before the first digit, and other characters are skipped: " -42"
            // gives -42 and "12-3" gives 123. A field without digits gives 0, so the caller must
            // recognize error marks such as '!' itself.
            negative = true;
        }
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The buffer must hold K480_FRAME_MAX bytes. The returned length includes the CR, and the bytes
// carry their parity bits.
size_t k480_format_kind6(const k480_kind6_t *r, uint8_t *f) {
    k480_format_walker walker(f);
    k480_kind6(walker, *r);
    return walker.finish();
}

size_t k480_format_kind20(const k480_kind20_t *r, uint8_t *f) {
    k480_format_walker walker(f);
    k480_kind20(walker, *r);
    return walker.finish();
}

size_t k480_data_to_frame(const k480_data_t *d, uint8_t *f) {
    k480_format_walker walker(f);
    if (!k480_kind_walk(walker, d->kind, *d)) {
        // A kind without a field list still gives a terminated frame, 0x00 and CR.
        // k480_frame_to_data accepts it as complete and reports the unknown kind.
        f[0] = 0x00;
        f[1] = K480_CR;
        return 2;
    }
    return walker.finish();
}

bool k480_parse_kind6(const uint8_t *f, size_t length, k480_kind6_t *r) {
    // Only the framing is tested, not the status bits or the "000" by which k480_legacy_kind
    // separates kinds 7 and 12, so the caller must already expect kind 6.
    if (length != 14 || f[0] != 0x00 || f[1] == k480_frame_cs_flag || f[13] != K480_CR) return false;
    k480_parse_walker walker({f, length, 6});
    k480_kind6(walker, *r);
    return true;
}

// False means that no frame was found: no CR within the limit, or a wrong first byte. True means
// only that a frame was complete; its kind may still be unknown, so callers must check d->kind as
// well. Bytes after the first CR are ignored, and the checksum is not tested here.
bool k480_frame_to_data(const uint8_t *frame, size_t size, k480_data_t *d) {
    const size_t limit = size < K480_FRAME_MAX ? size : K480_FRAME_MAX;
    size_t length = 0;
    for (size_t i = 0; i < limit; ++i) {
        if (frame[i] == K480_CR) {
            length = i + 1;
            break;
        }
    }
    if (length == 0 || frame[0] != 0x00) {
        d->kind = K480_KIND_UNKNOWN;
        return false;
    }
    bool ok;
    if (length >= 2 && frame[1] == k480_frame_cs_flag) {
        const uint32_t kind = length >= 4 ? k480_cs_kind(length, frame[3]) : K480_KIND_UNKNOWN;
        // Byte 2 must be 0x00, which holds only after the parity bit is removed, since k480_parity
        // sends it as 0x40.
        ok = kind != K480_KIND_UNKNOWN && frame[2] == 0x00 &&
             k480_parse_kind(kind, frame, length, d);
    } else {
        const uint32_t kind = length >= 3 ? k480_legacy_kind(frame, length) : K480_KIND_UNKNOWN;
        ok = kind != K480_KIND_UNKNOWN && k480_parse_kind(kind, frame, length, d);
    }
    if (!ok) d->kind = K480_KIND_UNKNOWN;
    return true;
}

// Hands out one byte per call and waits only before the first, like a sensor that answers after a
// delay. Position becomes -1 after the last byte or a timeout; the caller must set it back to 0
// before asking for another frame.
int k480_frame_feed_next(k480_frame_feed_t *feed, uint8_t *out) {
    if (!feed->frame_valid) {
        feed->position = -1;
        sys_sleep(K480_ANSWER_DELAY_MS);
        return SYS_ERROR_TIMEOUT;
    }
    if (feed->position == 0) sys_sleep(K480_ANSWER_DELAY_MS);
    const uint8_t b = feed->frame[feed->position];
    *out = b;
    // The length test ends a frame that has no CR at the end of the buffer.
    if (b == K480_CR || feed->position + 1 >= int32_t(K480_FRAME_MAX))
        feed->position = -1;
    else
        ++feed->position;
    return 0;
}
