// K480 frame codec: formatting and parsing of the sensors' answer frames (see k480_frame.h).
#include "k480/k480_frame.h"

#include <cstring>

#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

constexpr uint8_t k480_frame_cs_flag = 0x01; // byte 1 of the checksummed form

// ---- field writers (positions are frame offsets; values are already in range) ----

uint32_t k480_frame_pow10(size_t n) {
    uint32_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// `width` decimal digits of v (its low digits), zero-padded.
void k480_put_digits(uint8_t *f, size_t pos, size_t width, uint32_t v) {
    v %= k480_frame_pow10(width);
    for (size_t i = width; i-- > 0;) {
        f[pos + i] = static_cast<uint8_t>('0' + v % 10);
        v /= 10;
    }
}

uint32_t k480_frame_magnitude(int32_t v) {
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// '-' and width-1 digits of the magnitude when negative, else width digits.
void k480_put_signed(uint8_t *f, size_t pos, size_t width, int32_t v) {
    if (v < 0) {
        f[pos] = '-';
        k480_put_digits(f, pos + 1, width - 1, k480_frame_magnitude(v));
    } else {
        k480_put_digits(f, pos, width, static_cast<uint32_t>(v));
    }
}

// '-' or '0', then width-1 digits of the magnitude.
void k480_put_sign0(uint8_t *f, size_t pos, size_t width, int32_t v) {
    f[pos] = v < 0 ? '-' : '0';
    k480_put_digits(f, pos + 1, width - 1, k480_frame_magnitude(v));
}

// printf "%<width>d" (right-aligned, blanks, leading '-'), or "%0<width>d" with zero_pad.
void k480_put_printf(uint8_t *f, size_t pos, size_t width, int32_t v, bool zero_pad) {
    uint8_t digits[12];
    size_t n = 0;
    uint32_t m = k480_frame_magnitude(v);
    do {
        digits[n++] = static_cast<uint8_t>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    size_t need = n + (v < 0 ? 1 : 0);
    if (need > width) { // wider than the field: keep the field's own width
        k480_put_signed(f, pos, width, v);
        return;
    }
    size_t i = 0;
    if (zero_pad) {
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
    return static_cast<uint16_t>(v - 0x3330);
}

// Unsigned digit field of 3 or 4 characters: each character minus 0x30, in 16 bits.
uint16_t k480_get_digits(const uint8_t *f, size_t pos, size_t width) {
    uint16_t v = 0;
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
    f[1] = static_cast<uint8_t>(status & 0x3F);
    f[length - 1] = K480_CR;
}

size_t k480_finish_legacy(uint8_t *f, size_t length) {
    f[length - 1] = K480_CR;
    k480_parity(f, length);
    return length;
}

uint8_t k480_status_kind2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<uint8_t>(0x30 + (a == 0 ? 8 : 0) + k480_flag(b, 4) + (d == 1 ? 2 : 0) +
                                k480_flag(c, 1));
}

// ---- formatters per kind (f holds K480_FRAME_MAX bytes) ----

size_t k480_fmt_kind2(const k480_data_t *d, uint8_t *f, uint8_t type) {
    const k480_kind2_t &r = d->k2;
    k480_begin_cs(f, 17, type);
    f[4] = k480_status_kind2(r.a, r.b, r.c, r.d);
    k480_put_nibbles(f, 5, r.serial);
    if (d->kind == 18)
        k480_put_digits(f, 9, 5, d->k18.value);
    else
        k480_put_signed(f, 9, 5, r.value);
    return k480_finish_cs(f, 17);
}

size_t k480_fmt_kind9(const k480_kind9_t &r, uint8_t *f) {
    const bool six = r.six_char != 0;
    const size_t w = six ? 6 : 5;
    const size_t length = six ? 61 : 52;
    k480_begin_legacy(f, length,
                      static_cast<uint8_t>(0x30 + k480_flag(r.a, 4) + (r.avg_state != 0 ? 2 : 0)));
    k480_put_nibbles(f, 2, r.serial);
    auto put_field = [&](size_t pos, uint8_t state, int16_t value) {
        if (state == K480_CH_ERROR) {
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
    return k480_finish_legacy(f, length);
}

} // namespace

uint8_t k480_parity_byte(uint8_t value) {
    value &= 0x3F;
    return static_cast<uint8_t>(__builtin_popcount(value) % 2 == 0 ? value | 0x40 : value);
}

void k480_parity(uint8_t *frame, size_t size) {
    for (size_t i = 1; i < size && frame[i] != K480_CR; ++i) frame[i] = k480_parity_byte(frame[i]);
}

void k480_checksum(uint8_t *frame, size_t length) {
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
    return sum == static_cast<uint8_t>((c1 + 13) * 16 + (c2 & 0x3F));
}

uint64_t k480_scaled_decode(uint16_t code) {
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
        const uint64_t c = (value >> e) / 45;
        for (uint64_t m : {c, c + 1}) {
            // A mantissa above 255 does not fit the code: the largest one stands in for it
            // (cut to 8 bits it would give a far smaller value).
            if (m > 255) m = 255;
            const uint16_t code = static_cast<uint16_t>((e << 8) | m);
            const uint64_t decoded = k480_scaled_decode(code);
            const uint64_t distance = decoded > value ? decoded - value : value - decoded;
            if (distance == 0) return code;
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
            negative = true;
        }
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

size_t k480_format_kind6(const k480_kind6_t *r, uint8_t *f) {
    k480_begin_legacy(
        f, 14,
        static_cast<uint8_t>(0x30 + k480_flag(r->a, 4) + k480_flag(r->b, 2) + k480_flag(r->c, 1)));
    k480_put_nibbles(f, 2, r->serial);
    k480_put_digits(f, 6, 3, r->value1);
    k480_put_signed(f, 9, 4, r->value2);
    return k480_finish_legacy(f, 14);
}

size_t k480_format_kind20(const k480_kind20_t *r, uint8_t *f) {
    k480_begin_cs(f, 18, 10);
    f[4] = k480_status_kind2(r->a, r->b, r->c, r->d);
    f[5] = static_cast<uint8_t>(0x30 + (r->range & 0x0F));
    k480_put_nibbles(f, 6, r->serial);
    k480_put_signed(f, 10, 5, r->value);
    return k480_finish_cs(f, 18);
}

size_t k480_data_to_frame(const k480_data_t *d, uint8_t *f) {
    switch (d->kind) {
    case 2:
        return k480_fmt_kind2(d, f, 12);
    case 18:
        return k480_fmt_kind2(d, f, 3);
    case 3: {
        const k480_kind3_t &r = d->k3;
        k480_begin_cs(f, 18, 6);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.b, 4) + k480_flag(r.a, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_printf(f, 9, 6, r.temperature, false);
        return k480_finish_cs(f, 18);
    }
    case 4: {
        const k480_kind4_t &r = d->k4;
        k480_begin_cs(f, 24, 7);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.c, 4) + k480_flag(r.b, 2) + k480_flag(r.a, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_printf(f, 9, 6, r.temperature1, false);
        k480_put_printf(f, 15, 6, r.temperature2, false);
        return k480_finish_cs(f, 24);
    }
    case 5: {
        const k480_kind5_t &r = d->k5;
        k480_begin_cs(f, 21, 2);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 4) + k480_flag(r.b, 2) + k480_flag(r.c, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_digits(f, 9, 3, r.value1);
        k480_put_sign0(f, 12, 6, r.value2);
        return k480_finish_cs(f, 21);
    }
    case 6:
        return k480_format_kind6(&d->k6, f);
    case 7: {
        const k480_kind7_t &r = d->k7;
        k480_begin_legacy(f, 14, static_cast<uint8_t>(0x30 + k480_flag(r.a, 4) + k480_flag(r.b, 2)));
        k480_put_nibbles(f, 2, r.serial);
        std::memcpy(f + 6, "000", 3);
        k480_put_signed(f, 9, 4, r.temperature);
        return k480_finish_legacy(f, 14);
    }
    case 8: {
        const k480_kind8_t &r = d->k8;
        k480_begin_cs(f, 18, 9);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 4) + k480_flag(r.b, 2) + k480_flag(r.c, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_printf(f, 9, 6, r.temperature, true);
        return k480_finish_cs(f, 18);
    }
    case 9:
        return k480_fmt_kind9(d->k9, f);
    case 10: {
        const k480_kind10_t &r = d->k10;
        k480_begin_legacy(f, 19,
                          static_cast<uint8_t>(0x30 + k480_flag(r.b, 8) + k480_flag(r.a, 4) +
                                               k480_flag(r.c, 2) + k480_flag(r.d, 1)));
        k480_put_nibbles(f, 2, r.serial);
        k480_put_digits(f, 6, 3, r.humidity);
        k480_put_signed(f, 9, 4, r.temperature);
        k480_put_digits(f, 13, 5, r.pressure);
        return k480_finish_legacy(f, 19);
    }
    case 11: {
        const k480_kind11_t &r = d->k11;
        k480_begin_legacy(f, 12,
                          static_cast<uint8_t>(0x30 + (r.a == 0 ? 8 : 0) + k480_flag(r.b, 4) +
                                               (r.c == 0 ? 2 : 0) + k480_flag(r.d, 1)));
        k480_put_nibbles(f, 2, r.serial);
        k480_put_signed(f, 6, 5, r.value);
        return k480_finish_legacy(f, 12);
    }
    case 12: {
        const k480_kind12_t &r = d->k12;
        k480_begin_legacy(
            f, 14,
            static_cast<uint8_t>(0x38 + k480_flag(r.a, 4) + k480_flag(r.b, 2) + k480_flag(r.c, 1)));
        k480_put_nibbles(f, 2, r.serial);
        k480_put_digits(f, 6, 3, r.direction);
        k480_put_digits(f, 9, 4, r.speed);
        return k480_finish_legacy(f, 14);
    }
    case 13: {
        const k480_kind13_t &r = d->k13;
        k480_begin_cs(f, 37, 20);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 1) + k480_flag(r.b, 2) + k480_flag(r.c, 4) +
                                    k480_flag(r.d, 8));
        f[5] = static_cast<uint8_t>(0x30 + k480_flag(r.e, 1) + k480_flag(r.f, 2) + k480_flag(r.g, 4));
        k480_put_nibbles(f, 6, r.serial);
        k480_put_digits(f, 10, 3, r.value1);
        k480_put_signed(f, 13, 5, r.value2);
        k480_put_digits(f, 18, 4, static_cast<uint16_t>(r.value3));
        k480_put_sign0(f, 22, 4, r.value4);
        k480_put_sign0(f, 26, 4, r.value5);
        k480_put_sign0(f, 30, 4, r.value6);
        return k480_finish_cs(f, 37);
    }
    case 14: {
        const k480_kind14_t &r = d->k14;
        k480_begin_cs(f, 30, 14);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 1) + k480_flag(r.b, 2) + k480_flag(r.c, 4) +
                                    k480_flag(r.d, 8));
        f[5] = static_cast<uint8_t>(0x30 + k480_flag(r.e, 1) + k480_flag(r.f, 2) + k480_flag(r.g, 4));
        k480_put_nibbles(f, 6, r.serial);
        k480_put_digits(f, 10, 3, r.value1);
        k480_put_digits(f, 13, 4, r.value2);
        k480_put_sign0(f, 17, 5, r.value3);
        k480_put_sign0(f, 22, 5, r.value4);
        return k480_finish_cs(f, 30);
    }
    case 15:
    case 28: {
        // Kinds 15 and 28 share their first fields.
        const bool k28 = d->kind == 28;
        const k480_kind15_t &r = d->k15;
        const size_t length = k28 ? 26 : 21;
        k480_begin_cs(f, length, k28 ? 28 : 27);
        f[4] = r.e != 0 ? '1' : '0';
        f[5] = static_cast<uint8_t>(0x30 + k480_flag(r.c, 8) + k480_flag(r.d, 4) + k480_flag(r.a, 2) +
                                    k480_flag(r.b, 1));
        k480_put_nibbles(f, 6, r.serial);
        k480_put_digits(f, 10, 4, r.value2);
        k480_put_printf(f, 14, 4, r.value1, true);
        if (k28) k480_put_digits(f, 18, 5, d->k28.value3);
        return k480_finish_cs(f, length);
    }
    case 16:
    case 17: {
        const k480_kind16_t &r = d->k16;
        k480_begin_cs(f, 22, d->kind == 16 ? 16 : 22);
        f[4] = static_cast<uint8_t>(0x20 + (r.flags & 0x1F));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_signed(f, 9, 5, r.value1);
        k480_put_signed(f, 14, 5, r.value2);
        return k480_finish_cs(f, 22);
    }
    case 19: {
        const k480_kind19_t &r = d->k19;
        k480_begin_cs(f, 24, 8);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 8) + k480_flag(r.b, 4) + k480_flag(r.c, 2) +
                                    k480_flag(r.d, 1));
        f[5] = static_cast<uint8_t>((r.present1 != 0 ? 0x30 : 0x38) + (r.range1 & 7));
        f[6] = static_cast<uint8_t>((r.present2 != 0 ? 0x30 : 0x38) + (r.range2 & 7));
        k480_put_nibbles(f, 7, r.serial);
        k480_put_signed(f, 11, 5, r.value1);
        k480_put_signed(f, 16, 5, r.value2);
        return k480_finish_cs(f, 24);
    }
    case 20:
        return k480_format_kind20(&d->k20, f);
    case 21: {
        const k480_kind21_t &r = d->k21;
        k480_begin_cs(f, 17, 11);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 4) + k480_flag(r.b, 2) + k480_flag(r.c, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_digits(f, 9, 5, r.value);
        return k480_finish_cs(f, 17);
    }
    case 22: {
        const k480_kind22_t &r = d->k22;
        k480_begin_cs(f, 17, 4);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 4) + k480_flag(r.b, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_signed(f, 9, 5, r.value);
        return k480_finish_cs(f, 17);
    }
    case 23: {
        const k480_kind23_t &r = d->k23;
        k480_begin_cs(f, 18, 15);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.b, 4) + (r.a == 1 ? 2 : 0) + k480_flag(r.c, 1));
        f[5] = static_cast<uint8_t>(0x30 + (r.range & 0x0F));
        k480_put_nibbles(f, 6, r.serial);
        k480_put_signed(f, 10, 5, r.value);
        return k480_finish_cs(f, 18);
    }
    case 24: {
        const k480_kind24_t &r = d->k24;
        k480_begin_cs(f, 22, 23);
        f[4] = static_cast<uint8_t>(0x30 + k480_flag(r.a, 4) + k480_flag(r.b, 2) + k480_flag(r.c, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_digits(f, 9, 4, r.value1);
        k480_put_sign0(f, 13, 6, r.value2);
        return k480_finish_cs(f, 22);
    }
    case 25: {
        const k480_kind25_t &r = d->k25;
        k480_begin_cs(f, 18, 24);
        f[4] = static_cast<uint8_t>(0x20 + k480_flag(r.a, 16) + k480_flag(r.b, 8) + k480_flag(r.c, 4) +
                                    k480_flag(r.d, 2) + k480_flag(r.e, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_sign0(f, 9, 6, r.temperature);
        return k480_finish_cs(f, 18);
    }
    case 26: {
        const k480_kind26_t &r = d->k26;
        k480_begin_cs(f, 28, 25);
        f[4] = static_cast<uint8_t>(0x20 + k480_flag(r.a, 1) + k480_flag(r.b, 2) + k480_flag(r.c, 4));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_sign0(f, 9, 6, r.value1);
        k480_put_sign0(f, 15, 6, r.value2);
        k480_put_digits(f, 21, 4, r.value3);
        return k480_finish_cs(f, 28);
    }
    case 27: {
        const k480_kind27_t &r = d->k27;
        k480_begin_cs(f, 24, 26);
        f[4] = static_cast<uint8_t>(0x20 + k480_flag(r.a, 2) + k480_flag(r.b, 4) + k480_flag(r.c, 8) +
                                    k480_flag(r.e, 1));
        k480_put_nibbles(f, 5, r.serial);
        k480_put_sign0(f, 9, 6, r.value1);
        k480_put_sign0(f, 15, 6, r.value2);
        return k480_finish_cs(f, 24);
    }
    case 29: {
        const k480_kind29_t &r = d->k29;
        k480_begin_cs(f, 24, 29);
        f[4] = static_cast<uint8_t>(r.status & 0x3F);
        k480_put_nibbles(f, 5, r.serial);
        k480_put_digits(f, 9, 4, r.value1);
        k480_put_digits(f, 13, 4, r.value2);
        k480_put_digits(f, 17, 4, r.value3);
        return k480_finish_cs(f, 24);
    }
    case 30: {
        const k480_kind30_t &r = d->k30;
        k480_begin_cs(f, 30, 19);
        f[4] = static_cast<uint8_t>(0x20 + k480_flag(r.a, 16) + k480_flag(r.b, 8) + k480_flag(r.c, 4) +
                                    k480_flag(r.d, 2) + k480_flag(r.e, 1));
        f[5] = static_cast<uint8_t>(0x20 + k480_flag(r.f, 16) + k480_flag(r.g, 8) + k480_flag(r.h, 4) +
                                    k480_flag(r.i, 2) + k480_flag(r.j, 1));
        f[6] = static_cast<uint8_t>(0x20 + k480_flag(r.k, 1) + k480_flag(r.l, 2) + k480_flag(r.m, 4) +
                                    k480_flag(r.n, 8) + k480_flag(r.o, 16));
        k480_put_nibbles(f, 7, r.serial);
        k480_put_nibbles(f, 11, r.value1);
        k480_put_nibbles(f, 15, r.value2);
        k480_put_nibbles(f, 19, r.value3);
        k480_put_nibbles(f, 23, k480_scaled_encode(r.value4));
        return k480_finish_cs(f, 30);
    }
    case 31: {
        const k480_kind31_t &r = d->k31;
        k480_begin_cs(f, 21, 30);
        f[4] = static_cast<uint8_t>(0x20 + k480_flag(r.a, 1) + k480_flag(r.b, 2) + k480_flag(r.c, 4) +
                                    k480_flag(r.d, 8) + k480_flag(r.e, 16));
        f[5] = static_cast<uint8_t>(0x20 + k480_flag(r.f, 1));
        k480_put_nibbles(f, 6, r.serial);
        k480_put_nibbles(f, 10, r.value1);
        k480_put_nibbles(f, 14, r.value2);
        return k480_finish_cs(f, 21);
    }
    case 32: {
        const k480_kind32_t &r = d->k32;
        k480_begin_cs(f, 22, 31);
        f[4] = static_cast<uint8_t>(r.status & 0x3F);
        f[5] = 0x00;
        k480_put_nibbles(f, 6, r.serial);
        k480_put_signed(f, 10, 5, r.value1);
        k480_put_signed(f, 15, 4, r.value2);
        return k480_finish_cs(f, 22);
    }
    case 33: {
        const k480_kind33_t &r = d->k33;
        k480_begin_cs(f, 19, 32);
        f[4] = static_cast<uint8_t>(0x20 + k480_flag(r.a, 8) + k480_flag(r.b, 4) + k480_flag(r.c, 2) +
                                    k480_flag(r.d, 1));
        f[5] = static_cast<uint8_t>(0x20 + k480_flag(r.e, 8) + k480_flag(r.f, 4) + k480_flag(r.g, 2) +
                                    k480_flag(r.h, 1));
        k480_put_nibbles(f, 6, r.serial);
        k480_put_nibbles(f, 10, r.value);
        // The low 8 bits of (threshold - 82), kept to the 6-bit character range.
        f[14] = static_cast<uint8_t>((r.threshold1 - 82) & 0x3F);
        f[15] = static_cast<uint8_t>((r.threshold2 - 82) & 0x3F);
        return k480_finish_cs(f, 19);
    }
    default:
        f[0] = 0x00;
        f[1] = K480_CR;
        return 2;
    }
}

// ---- parsing ----

namespace {

void k480_kind9_reset(k480_data_t *d) {
    if (d->kind != 9) {
        std::memset(d->k9.state, K480_CH_ABSENT, sizeof d->k9.state);
        d->k9.avg_state = K480_CH_ABSENT;
    }
    d->kind = 9;
}

// Kind 9 parsers; false when the frame is not one of them (the caller sets kind 1).
bool k480_parse_kind9(const uint8_t *f, size_t length, k480_data_t *d) {
    const uint8_t s = f[1];
    k480_kind9_reset(d);
    k480_kind9_t &r = d->k9;
    r.serial = k480_get_nibbles(f, 2);
    r.a = k480_bit(s, 2);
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
    if (channel < '0' || channel > '8') return false;
    const uint8_t state = k480_bit(s, 1);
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
    if (!any_absent) {
        r.avg_value = static_cast<int16_t>(sum / 8);
        r.avg_state = any_error ? K480_CH_ERROR : K480_CH_VALID;
    }
    return true;
}

bool k480_parse_legacy(const uint8_t *f, size_t length, k480_data_t *d) {
    const uint8_t s = f[1];
    const bool zeros = length >= 9 && f[6] == '0' && f[7] == '0' && f[8] == '0';
    switch (length) {
    case 12: {
        d->kind = 11;
        k480_kind11_t &r = d->k11;
        r.serial = k480_get_nibbles(f, 2);
        r.a = static_cast<uint8_t>(!k480_bit(s, 3));
        r.b = k480_bit(s, 2);
        r.c = static_cast<uint8_t>(!k480_bit(s, 1));
        r.d = k480_bit(s, 0);
        r.value = static_cast<int16_t>(k480_dec(f, 6, 5));
        return true;
    }
    case 13:
    case 16:
    case 52:
    case 61:
        return k480_parse_kind9(f, length, d);
    case 14:
        if (k480_bit(s, 3)) {
            d->kind = 12;
            k480_kind12_t &r = d->k12;
            r.serial = k480_get_nibbles(f, 2);
            r.a = k480_bit(s, 2);
            r.b = k480_bit(s, 1);
            r.c = k480_bit(s, 0);
            r.direction = k480_get_digits(f, 6, 3);
            r.speed = k480_get_digits(f, 9, 4);
            return true;
        }
        if (!k480_bit(s, 0) && zeros) {
            d->kind = 7;
            k480_kind7_t &r = d->k7;
            r.serial = k480_get_nibbles(f, 2);
            r.a = k480_bit(s, 2);
            r.b = k480_bit(s, 1);
            r.temperature = static_cast<int16_t>(k480_dec(f, 9, 4));
            return true;
        }
        d->kind = 6;
        return k480_parse_kind6(f, length, &d->k6);
    case 15:
        if (k480_bit(s, 3)) return false;
        if (!k480_bit(s, 0) && zeros) {
            d->kind = 25;
            k480_kind25_t &r = d->k25;
            r.serial = k480_get_nibbles(f, 2);
            r.a = 1;
            r.b = k480_bit(s, 2);
            r.c = k480_bit(s, 1);
            r.d = 0;
            r.e = 0;
            r.temperature = k480_dec(f, 9, 5);
            return true;
        } else {
            d->kind = 24;
            k480_kind24_t &r = d->k24;
            r.serial = k480_get_nibbles(f, 2);
            r.a = k480_bit(s, 2);
            r.b = k480_bit(s, 1);
            r.c = k480_bit(s, 0);
            r.value1 = k480_get_digits(f, 6, 3);
            r.value2 = k480_dec(f, 9, 5);
            return true;
        }
    case 19: {
        d->kind = 10;
        k480_kind10_t &r = d->k10;
        r.serial = k480_get_nibbles(f, 2);
        r.b = k480_bit(s, 3);
        r.a = k480_bit(s, 2);
        r.c = k480_bit(s, 1);
        r.d = k480_bit(s, 0);
        r.humidity = k480_get_digits(f, 6, 3);
        r.temperature = static_cast<int16_t>(k480_dec(f, 9, 4));
        r.pressure = static_cast<uint16_t>(k480_dec(f, 13, 5));
        return true;
    }
    default:
        return false;
    }
}

uint32_t k480_cs_kind(size_t length, uint8_t type) {
    struct row {
        uint8_t length, type, kind;
    };
    static const row table[] = {
        {17, 3, 18},  {17, 4, 22},  {17, 11, 21}, {17, 12, 2},  {18, 6, 3},   {18, 9, 8},
        {18, 10, 20}, {18, 15, 23}, {18, 24, 25}, {19, 32, 33}, {21, 2, 5},   {21, 27, 15},
        {21, 30, 31}, {22, 16, 16}, {22, 22, 17}, {22, 23, 24}, {22, 31, 32}, {23, 16, 16},
        {24, 7, 4},   {24, 8, 19},  {24, 26, 27}, {24, 29, 29}, {26, 28, 28}, {28, 25, 26},
        {30, 14, 14}, {30, 19, 30}, {37, 20, 13},
    };
    for (const row &r : table)
        if (r.length == length && r.type == type) return r.kind;
    return K480_KIND_UNKNOWN;
}

void k480_parse_status_kind2(uint8_t s, uint8_t *a, uint8_t *b, uint8_t *c, uint8_t *d) {
    *a = static_cast<uint8_t>(!k480_bit(s, 3));
    *b = k480_bit(s, 2);
    *d = k480_bit(s, 1);
    *c = k480_bit(s, 0);
}

void k480_parse_status7(uint8_t s1, uint8_t s2, uint8_t *flags) {
    for (int i = 0; i < 4; ++i) flags[i] = k480_bit(s1, i);
    for (int i = 0; i < 3; ++i) flags[4 + i] = k480_bit(s2, i);
}

bool k480_parse_cs(const uint8_t *f, size_t length, uint32_t kind, k480_data_t *d) {
    const uint8_t s = f[4];
    switch (kind) {
    case 2:
    case 18: {
        d->kind = kind;
        k480_kind2_t &r = d->k2;
        k480_parse_status_kind2(s, &r.a, &r.b, &r.c, &r.d);
        r.serial = k480_get_nibbles(f, 5);
        if (kind == 18)
            d->k18.value = static_cast<uint16_t>(k480_dec(f, 9, 5));
        else
            r.value = static_cast<int16_t>(k480_dec(f, 9, 5));
        return true;
    }
    case 3: {
        k480_kind3_t &r = d->k3;
        r.b = k480_bit(s, 2);
        r.a = k480_bit(s, 0);
        r.serial = k480_get_nibbles(f, 5);
        r.temperature = k480_dec(f, 9, 6);
        break;
    }
    case 4: {
        k480_kind4_t &r = d->k4;
        r.c = k480_bit(s, 2);
        r.b = k480_bit(s, 1);
        r.a = k480_bit(s, 0);
        r.serial = k480_get_nibbles(f, 5);
        r.temperature1 = k480_dec(f, 9, 6);
        r.temperature2 = k480_dec(f, 15, 6);
        break;
    }
    case 5: {
        k480_kind5_t &r = d->k5;
        r.a = k480_bit(s, 2);
        r.b = k480_bit(s, 1);
        r.c = k480_bit(s, 0);
        r.serial = k480_get_nibbles(f, 5);
        r.value1 = k480_get_digits(f, 9, 3);
        r.value2 = k480_dec(f, 12, 6);
        break;
    }
    case 8: {
        k480_kind8_t &r = d->k8;
        r.a = static_cast<uint8_t>(s & 4);
        r.b = static_cast<uint8_t>(s & 2);
        r.c = static_cast<uint8_t>(s & 1);
        r.serial = k480_get_nibbles(f, 5);
        r.temperature = k480_dec(f, 9, 6);
        break;
    }
    case 13: {
        k480_kind13_t &r = d->k13;
        uint8_t fl[7];
        k480_parse_status7(s, f[5], fl);
        r.a = fl[0], r.b = fl[1], r.c = fl[2], r.d = fl[3], r.e = fl[4], r.f = fl[5], r.g = fl[6];
        r.serial = k480_get_nibbles(f, 6);
        r.value1 = k480_get_digits(f, 10, 3);
        r.value2 = static_cast<int16_t>(k480_dec(f, 13, 5));
        r.value3 = static_cast<int16_t>(k480_get_digits(f, 18, 4));
        r.value4 = static_cast<int16_t>(k480_dec(f, 22, 4));
        r.value5 = static_cast<int16_t>(k480_dec(f, 26, 4));
        r.value6 = static_cast<int16_t>(k480_dec(f, 30, 4));
        break;
    }
    case 14: {
        k480_kind14_t &r = d->k14;
        uint8_t fl[7];
        k480_parse_status7(s, f[5], fl);
        r.a = fl[0], r.b = fl[1], r.c = fl[2], r.d = fl[3], r.e = fl[4], r.f = fl[5], r.g = fl[6];
        r.serial = k480_get_nibbles(f, 6);
        r.value1 = k480_get_digits(f, 10, 3);
        r.value2 = k480_get_digits(f, 13, 4);
        r.value3 = static_cast<int16_t>(k480_dec(f, 17, 5));
        r.value4 = static_cast<int16_t>(k480_dec(f, 22, 5));
        break;
    }
    case 15:
    case 28: {
        k480_kind15_t &r = d->k15;
        const uint8_t s2 = f[5];
        r.e = k480_bit(s, 0);
        r.c = k480_bit(s2, 3);
        r.d = k480_bit(s2, 2);
        r.a = k480_bit(s2, 1);
        r.b = k480_bit(s2, 0);
        r.serial = k480_get_nibbles(f, 6);
        r.value2 = k480_get_digits(f, 10, 4);
        r.value1 = static_cast<int16_t>(k480_dec(f, 14, 4));
        if (kind == 28) {
            d->k28.value3 = static_cast<uint32_t>(k480_dec(f, 18, 5));
            d->k28.trailer.state = 0;
        } else {
            r.trailer.state = 0;
        }
        break;
    }
    case 16:
    case 17: {
        k480_kind16_t &r = d->k16;
        r.serial = k480_get_nibbles(f, 5);
        if (length == 23) {
            r.flags = static_cast<uint8_t>(s & 0x0F);
            const int32_t v = k480_dec(f, 9, 6);
            if (v > 9999) {
                r.value1 = static_cast<int16_t>(v / 100);
            } else {
                r.value1 = static_cast<int16_t>(v);
                r.flags = static_cast<uint8_t>(r.flags | 0x10);
            }
            r.value2 = static_cast<int16_t>(k480_dec(f, 15, 5));
        } else {
            r.flags = static_cast<uint8_t>(s & 0x1F);
            r.value1 = static_cast<int16_t>(k480_dec(f, 9, 5));
            r.value2 = static_cast<int16_t>(k480_dec(f, 14, 5));
        }
        break;
    }
    case 19: {
        k480_kind19_t &r = d->k19;
        r.a = k480_bit(s, 3);
        r.b = k480_bit(s, 2);
        r.c = k480_bit(s, 1);
        r.d = k480_bit(s, 0);
        r.present1 = static_cast<uint8_t>(!k480_bit(f[5], 3));
        r.range1 = static_cast<uint8_t>(f[5] & 7);
        r.present2 = static_cast<uint8_t>(!k480_bit(f[6], 3));
        r.range2 = static_cast<uint8_t>(f[6] & 7);
        r.serial = k480_get_nibbles(f, 7);
        r.value1 = static_cast<int16_t>(k480_dec(f, 11, 5));
        r.value2 = static_cast<int16_t>(k480_dec(f, 16, 5));
        break;
    }
    case 20: {
        k480_kind20_t &r = d->k20;
        k480_parse_status_kind2(s, &r.a, &r.b, &r.c, &r.d);
        r.range = static_cast<uint8_t>(f[5] & 0x0F);
        r.serial = k480_get_nibbles(f, 6);
        r.value = static_cast<int16_t>(k480_dec(f, 10, 5));
        break;
    }
    case 21: {
        k480_kind21_t &r = d->k21;
        r.a = k480_bit(s, 2);
        r.b = static_cast<uint8_t>(k480_bit(s, 3) && k480_bit(s, 1));
        r.c = k480_bit(s, 0);
        r.serial = k480_get_nibbles(f, 5);
        r.value = static_cast<uint16_t>(k480_dec(f, 9, 5));
        break;
    }
    case 22: {
        k480_kind22_t &r = d->k22;
        r.a = k480_bit(s, 2);
        r.b = k480_bit(s, 0);
        r.serial = k480_get_nibbles(f, 5);
        r.value = static_cast<int16_t>(k480_dec(f, 9, 5));
        break;
    }
    case 23: {
        k480_kind23_t &r = d->k23;
        r.b = k480_bit(s, 2);
        r.a = k480_bit(s, 1);
        r.c = k480_bit(s, 0);
        r.range = static_cast<uint8_t>(f[5] & 0x0F);
        r.serial = k480_get_nibbles(f, 6);
        r.value = static_cast<int16_t>(k480_dec(f, 10, 5));
        break;
    }
    case 24: {
        k480_kind24_t &r = d->k24;
        r.a = k480_bit(s, 2);
        r.b = k480_bit(s, 1);
        r.c = k480_bit(s, 0);
        r.serial = k480_get_nibbles(f, 5);
        r.value1 = k480_get_digits(f, 9, 4);
        r.value2 = k480_dec(f, 13, 6);
        break;
    }
    case 25: {
        k480_kind25_t &r = d->k25;
        r.a = k480_bit(s, 4);
        r.b = k480_bit(s, 3);
        r.c = k480_bit(s, 2);
        r.d = k480_bit(s, 1);
        r.e = k480_bit(s, 0);
        r.serial = k480_get_nibbles(f, 5);
        r.temperature = k480_dec(f, 9, 6);
        break;
    }
    case 26: {
        k480_kind26_t &r = d->k26;
        r.a = k480_bit(s, 0);
        r.b = k480_bit(s, 1);
        r.c = k480_bit(s, 2);
        r.serial = k480_get_nibbles(f, 5);
        r.value1 = k480_dec(f, 9, 6);
        r.value2 = k480_dec(f, 15, 6);
        r.value3 = k480_get_digits(f, 21, 4);
        break;
    }
    case 27: {
        k480_kind27_t &r = d->k27;
        r.a = k480_bit(s, 1);
        r.b = k480_bit(s, 2);
        r.c = k480_bit(s, 3);
        r.e = k480_bit(s, 0);
        r.d = static_cast<uint8_t>(!r.e);
        r.serial = k480_get_nibbles(f, 5);
        r.value1 = k480_dec(f, 9, 6);
        r.value2 = k480_dec(f, 15, 6);
        break;
    }
    case 29: {
        k480_kind29_t &r = d->k29;
        r.status = s;
        r.serial = k480_get_nibbles(f, 5);
        r.value1 = k480_get_digits(f, 9, 4);
        r.value2 = k480_get_digits(f, 13, 4);
        r.value3 = k480_get_digits(f, 17, 4);
        break;
    }
    case 30: {
        k480_kind30_t &r = d->k30;
        const uint8_t s2 = f[5];
        const uint8_t s3 = f[6];
        r.a = k480_bit(s, 4), r.b = k480_bit(s, 3), r.c = k480_bit(s, 2), r.d = k480_bit(s, 1);
        r.e = k480_bit(s, 0);
        r.f = k480_bit(s2, 4), r.g = k480_bit(s2, 3), r.h = k480_bit(s2, 2), r.i = k480_bit(s2, 1);
        r.j = k480_bit(s2, 0);
        r.k = k480_bit(s3, 0), r.l = k480_bit(s3, 1), r.m = k480_bit(s3, 2), r.n = k480_bit(s3, 3);
        r.o = k480_bit(s3, 4);
        r.serial = k480_get_nibbles(f, 7);
        r.value1 = k480_get_nibbles(f, 11);
        r.value2 = k480_get_nibbles(f, 15);
        r.value3 = k480_get_nibbles(f, 19);
        // Codes above the sensor's range may exceed the 32-bit field: they saturate at its
        // largest value, which the description marks as an error.
        const uint64_t light = k480_scaled_decode(k480_get_nibbles(f, 23));
        r.value4 = light > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(light);
        break;
    }
    case 31: {
        k480_kind31_t &r = d->k31;
        r.a = k480_bit(s, 0), r.b = k480_bit(s, 1), r.c = k480_bit(s, 2), r.d = k480_bit(s, 3);
        r.e = k480_bit(s, 4);
        r.f = k480_bit(f[5], 0);
        r.serial = k480_get_nibbles(f, 6);
        r.value1 = k480_get_nibbles(f, 10);
        r.value2 = k480_get_nibbles(f, 14);
        break;
    }
    case 32: {
        k480_kind32_t &r = d->k32;
        r.status = s;
        r.serial = k480_get_nibbles(f, 6);
        r.value1 = k480_dec(f, 10, 5);
        r.value2 = static_cast<int16_t>(k480_dec(f, 15, 4));
        break;
    }
    case 33: {
        k480_kind33_t &r = d->k33;
        const uint8_t s2 = f[5];
        r.a = k480_bit(s, 3), r.b = k480_bit(s, 2), r.c = k480_bit(s, 1), r.d = k480_bit(s, 0);
        r.e = k480_bit(s2, 3), r.f = k480_bit(s2, 2), r.g = k480_bit(s2, 1), r.h = k480_bit(s2, 0);
        r.serial = k480_get_nibbles(f, 6);
        r.value = k480_get_nibbles(f, 10);
        r.threshold1 = static_cast<uint16_t>(370 + (f[14] & 0x0F));
        r.threshold2 = static_cast<uint16_t>(370 + (f[15] & 0x0F));
        if (r.a) {
            const uint32_t now = static_cast<uint32_t>(sys_tick_sec());
            if (now - r.latch_time > 12 || r.value != r.latched_value) {
                r.latch_time = now;
                r.latched_g = r.g;
                r.latched_h = r.h;
                r.latched_value = r.value;
            }
        }
        break;
    }
    default:
        return false;
    }
    d->kind = kind;
    return true;
}

} // namespace

bool k480_parse_kind6(const uint8_t *f, size_t length, k480_kind6_t *r) {
    if (length != 14 || f[0] != 0x00 || f[1] == k480_frame_cs_flag || f[13] != K480_CR) return false;
    const uint8_t s = f[1];
    r->a = k480_bit(s, 2);
    r->b = k480_bit(s, 1);
    r->c = k480_bit(s, 0);
    r->serial = k480_get_nibbles(f, 2);
    r->value1 = k480_get_digits(f, 6, 3);
    r->value2 = k480_dec(f, 9, 4);
    return true;
}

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
        ok = kind != K480_KIND_UNKNOWN && frame[2] == 0x00 && k480_parse_cs(frame, length, kind, d);
    } else {
        ok = length >= 3 && k480_parse_legacy(frame, length, d);
    }
    if (!ok) d->kind = K480_KIND_UNKNOWN;
    return true;
}

int k480_frame_feed_next(k480_frame_feed_t *feed, uint8_t *out) {
    if (!feed->frame_valid) {
        feed->position = -1;
        sys_sleep(K480_ANSWER_DELAY_MS);
        return SYS_ERROR_TIMEOUT;
    }
    if (feed->position == 0) sys_sleep(K480_ANSWER_DELAY_MS);
    const uint8_t b = feed->frame[feed->position];
    *out = b;
    if (b == K480_CR || feed->position + 1 >= int32_t(K480_FRAME_MAX))
        feed->position = -1;
    else
        ++feed->position;
    return 0;
}
