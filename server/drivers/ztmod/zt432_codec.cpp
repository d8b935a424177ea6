#include "ztmod/zt432_codec.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ztmod/zt43x_settings.h"

namespace {

// A reader over one answer: every take checks the length first.
struct zt432_reader {
    const uint8_t *data;
    size_t size;
    size_t at;
    bool ok = true;

    bool need(size_t n) {
        if (!ok || at > size || size - at < n) ok = false;
        return ok;
    }
    uint8_t u8() {
        if (!need(1)) return 0;
        return data[at++];
    }
    uint16_t u16() {
        if (!need(2)) return 0;
        const uint16_t v = uint16_t(data[at] << 8 | data[at + 1]);
        at += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        const uint32_t v = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                           uint32_t(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        return v;
    }
    void bytes(uint8_t *out, size_t n) {
        if (!need(n)) return;
        std::memcpy(out, data + at, n);
        at += n;
    }
};

uint8_t zt432_bit(uint8_t s, int n) { return uint8_t((s >> n) & 1); }
uint8_t zt432_nbit(uint8_t s, int n) { return uint8_t(((s >> n) & 1) ^ 1); }

// Type 2: eight channels, their states from the error mask, and the rounded mean of the valid
// ones.
void zt432_eight_channels(zt432_reader &r, const zt432_layout_t *layout, k480_kind9_t *k) {
    for (int i = 0; i < 8; ++i) k->value[i] = int16_t(r.u16());
    const uint8_t s1 = r.u8();
    const uint8_t s2 = r.u8();
    uint8_t mask;
    if (layout->format >= 10) {
        k->a = zt432_bit(s1, 2);
        k->six_char = zt432_bit(s1, 7);
        mask = s2;
    } else {
        k->a = s2 != 0;
        k->six_char = 0;
        mask = s1;
        if (layout->identified && layout->firmware >= ZT432_FW_NO_MASK_FIRST &&
            layout->firmware <= ZT432_FW_NO_MASK_LAST)
            mask = 0;
    }
    int32_t sum = 0, count = 0;
    for (int i = 0; i < 8; ++i) {
        if ((mask >> i) & 1)
            k->state[i] = K480_CH_ERROR;
        else if (uint16_t(k->value[i]) == 0x8000)
            k->state[i] = K480_CH_ABSENT;
        else {
            k->state[i] = K480_CH_VALID;
            sum += k->value[i];
            ++count;
        }
    }
    k->avg_state = K480_CH_VALID;
    k->avg_value = 0;
    if (count > 0) k->avg_value = int16_t((sum >= 0 ? sum + count / 2 : sum - count / 2) / count);
}

// The record of kind 8 holds its flags as the bit values 4, 2 and 1, as the frame codec does.
uint8_t zt432_flag(uint8_t s, int n, uint8_t value) { return ((s >> n) & 1) ? value : 0; }

int zt432_compact(uint8_t type, zt432_reader &r, const zt432_layout_t *layout, k480_data_t *d) {
    std::memset(d, 0, sizeof *d);
    if (type == 0) return 0;
    if (type == 255) {
        d->kind = K480_KIND_UNKNOWN;
        return 0;
    }
    d->serial = r.u16();
    const uint16_t serial = d->serial;
    switch (type) {
    case 1:
    case 14: {
        k480_kind5_t &k = type == 1 ? d->k6 : d->k24;
        d->kind = type == 1 ? 6 : 24;
        k.value1 = r.u16();
        k.value2 = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 2), k.b = zt432_bit(s, 1), k.c = zt432_bit(s, 0);
        break;
    }
    case 2:
        d->kind = 9;
        zt432_eight_channels(r, layout, &d->k9);
        break;
    case 3: {
        d->kind = 10;
        k480_kind10_t &k = d->k10;
        k.humidity = r.u16();
        k.temperature = int16_t(r.u16());
        k.pressure = r.u16();
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 2), k.b = zt432_bit(s, 3), k.c = zt432_bit(s, 1), k.d = zt432_bit(s, 0);
        break;
    }
    case 4: {
        d->kind = 11;
        k480_kind11_t &k = d->k11;
        k.value = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.a = zt432_nbit(s, 3), k.b = zt432_bit(s, 2), k.c = zt432_nbit(s, 1), k.d = zt432_bit(s, 0);
        break;
    }
    case 5: {
        d->kind = 12;
        k480_kind12_t &k = d->k12;
        k.direction = r.u16();
        k.speed = r.u16();
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 2), k.b = zt432_bit(s, 1), k.c = zt432_bit(s, 0);
        break;
    }
    case 6: {
        d->kind = 18;
        k480_kind18_t &k = d->k18;
        k.value = r.u16();
        const uint8_t s = r.u8();
        k.a = zt432_nbit(s, 3), k.b = zt432_bit(s, 2), k.c = zt432_bit(s, 0), k.d = zt432_bit(s, 1);
        break;
    }
    case 7: {
        d->kind = 19;
        k480_kind19_t &k = d->k19;
        k.value1 = int16_t(r.u16());
        k.value2 = int16_t(r.u16());
        const uint8_t s = r.u8();
        const uint8_t s2 = r.u8();
        k.a = zt432_bit(s, 3), k.b = zt432_bit(s, 2), k.c = zt432_bit(s, 1), k.d = zt432_bit(s, 0);
        k.present1 = zt432_nbit(s2, 3);
        k.range1 = s2 & 7;
        k.present2 = zt432_nbit(s2, 7);
        k.range2 = (s2 >> 4) & 7;
        break;
    }
    case 8: {
        d->kind = 20;
        k480_kind20_t &k = d->k20;
        k.value = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.a = zt432_nbit(s, 3), k.b = zt432_bit(s, 2), k.c = zt432_bit(s, 0), k.d = zt432_bit(s, 1);
        k.range = s >> 4;
        break;
    }
    case 9: {
        d->kind = 21;
        k480_kind21_t &k = d->k21;
        k.value = r.u16();
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 2);
        k.b = zt432_bit(s, 3) ? zt432_bit(s, 1) : 0;
        k.c = zt432_bit(s, 0);
        break;
    }
    case 10: {
        d->kind = 22;
        k480_kind22_t &k = d->k22;
        k.value = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 2), k.b = zt432_bit(s, 0);
        break;
    }
    case 11:
    case 16: {
        d->kind = type == 11 ? 16 : 17;
        k480_kind16_t &k = d->k16;
        k.value1 = int16_t(r.u16());
        k.value2 = int16_t(r.u16());
        k.flags = r.u8() & 0x1F;
        break;
    }
    case 12: {
        d->kind = 7;
        k480_kind7_t &k = d->k7;
        k.temperature = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 2), k.b = zt432_bit(s, 1);
        break;
    }
    case 13: {
        d->kind = 8;
        k480_kind8_t &k = d->k8;
        k.temperature = int32_t(int16_t(r.u16())) * 10;
        const uint8_t s = r.u8();
        k.a = zt432_flag(s, 2, 4), k.b = zt432_flag(s, 1, 2), k.c = zt432_flag(s, 0, 1);
        break;
    }
    case 15: {
        d->kind = 25;
        k480_kind25_t &k = d->k25;
        k.temperature = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 4), k.b = zt432_bit(s, 3), k.c = zt432_bit(s, 2);
        k.d = zt432_bit(s, 1), k.e = zt432_bit(s, 0);
        break;
    }
    case 17: {
        d->kind = 14;
        k480_kind14_t &k = d->k14;
        k.value1 = r.u16();
        k.value2 = r.u16();
        k.value3 = int16_t(r.u16());
        k.value4 = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.a = zt432_bit(s, 0), k.b = zt432_bit(s, 1), k.c = zt432_bit(s, 2), k.d = zt432_bit(s, 3);
        k.e = zt432_bit(s, 4), k.f = zt432_bit(s, 5), k.g = zt432_bit(s, 4);
        break;
    }
    case 18: {
        d->kind = 15;
        k480_kind15_t &k = d->k15;
        k.value2 = r.u16();
        k.value1 = int16_t(r.u16());
        const uint8_t s = r.u8();
        k.e = zt432_bit(s, 0), k.b = zt432_bit(s, 4), k.a = zt432_bit(s, 5);
        k.d = zt432_bit(s, 6), k.c = zt432_bit(s, 7);
        k.trailer.state = 0;
        break;
    }
    default: // 19..254: a sensor the module knows by its serial number only
        d->kind = K480_KIND_UNKNOWN;
        break;
    }
    d->serial = serial;
    return r.ok ? 0 : ZT432_E_INVALID;
}

int zt432_inputs(zt432_reader &r, const zt432_layout_t *layout, zt432_input_t *inputs) {
    for (int i = 0; i < ZT432_INPUTS && r.ok; ++i) {
        zt432_input_t &in = inputs[i];
        std::memset(&in, 0, sizeof in);
        const uint8_t k = r.u8();
        if (!r.ok) break;
        in.kind = (k & 0x80) != 0 ? uint8_t(ZT432_KIND_K480) : k;
        switch (in.kind) {
        case 1: case 3: case 4: case 5: case 9: case 10: case 11:
            in.value16 = int16_t(r.u16());
            break;
        case 6: case 7:
            in.value8 = r.u8();
            break;
        case 8:
            in.value32 = r.u32();
            break;
        case ZT432_KIND_K480:
            if (layout->format <= 3) {
                // The sensor's frame without its leading 0x00 and closing CR, parity marks on.
                const uint8_t n = r.u8();
                if (!r.need(n)) break;
                if (n == 0) {
                    in.k480.kind = K480_KIND_NONE;
                } else if (n + 2 > K480_FRAME_MAX) {
                    in.k480.kind = K480_KIND_UNKNOWN;
                } else {
                    uint8_t frame[K480_FRAME_MAX];
                    frame[0] = 0x00;
                    for (size_t j = 0; j < n; ++j) frame[1 + j] = r.data[r.at + j] & 0x3F;
                    frame[n + 1] = K480_CR;
                    k480_frame_to_data(frame, size_t(n) + 2, &in.k480);
                }
                r.at += n;
            } else {
                uint8_t type = k & 0x7F;
                zt432_compact(type == 127 ? 255 : type, r, layout, &in.k480);
            }
            break;
        default: // no value follows
            break;
        }
    }
    return r.ok ? 0 : ZT432_E_INVALID;
}

} // namespace

int zt432_decode_compact(uint8_t type, const uint8_t *data, size_t size, size_t *at,
                         const zt432_layout_t *layout, k480_data_t *reading) {
    zt432_reader r{data, size, *at};
    const int rc = zt432_compact(type, r, layout, reading);
    *at = r.at;
    return rc;
}

int zt432_decode_inputs(const uint8_t *data, size_t size, size_t *at, const zt432_layout_t *layout,
                        zt432_input_t inputs[ZT432_INPUTS]) {
    zt432_reader r{data, size, *at};
    const int rc = zt432_inputs(r, layout, inputs);
    *at = r.at;
    return rc;
}

int zt432_decode_ident(const uint8_t *a, size_t size, zt432_ident_t *id) {
    if (size != 21) return ZT432_E_INVALID;
    std::memset(id, 0, sizeof *id);
    id->word0 = uint16_t(a[0] << 8 | a[1]);
    id->word1 = uint16_t(a[2] << 8 | a[3]);
    std::memcpy(id->bytes, a + 4, 6);
    id->word2 = uint16_t(a[10] << 8 | a[11]);
    std::memcpy(id->firmware, a + 12, 4);
    id->byte1 = a[16];
    id->byte2 = a[17];
    id->word3 = uint16_t(a[18] << 8 | a[19]);
    id->format = a[20];
    id->state = id->format == 0 ? 1 : id->format > ZT432_FORMAT_LAST ? 2 : 0;
    return 0;
}

int zt432_decode_status(const uint8_t *answer, size_t size, const zt432_layout_t *layout,
                        zt432_status_t *s, zt432_input_t inputs[ZT432_INPUTS],
                        bool *inputs_present) {
    *inputs_present = false;
    const uint8_t f = layout->format;
    if (f == 0 || f > ZT432_FORMAT_LAST) return ZT432_E_INVALID;
    std::memset(s, 0, sizeof *s);
    zt432_reader r{answer, size, 1};
    s->status1 = r.u8();
    r.bytes(s->block1, 4);
    r.bytes(s->block2, 2);
    s->status2 = r.u8();
    s->status3 = r.u8();
    for (auto &b : s->blocks) r.bytes(b, 4);
    s->status4 = r.u8();
    s->status5 = r.u8();
    if ((s->status5 & 0x7F) == 0) s->status5 = 0;
    s->status6 = r.u8();
    s->status7 = r.u8();
    if ((s->status7 & 0x7F) == 0) s->status7 = 0;
    s->status8 = r.u8();
    s->counter = r.u32();
    s->clock = r.u32();
    s->word1 = r.u16();
    s->log_present = r.u16();
    const int32_t from = r.u16(), to = r.u16(), divisor = r.u16();
    // A module that reports no divisor has no ratio to give.
    s->log_ratio = divisor == 0 ? 0 : uint16_t((to - from) / divisor);
    const uint32_t first = r.u32(), last = r.u32();
    s->log_first = s->log_present != 0 ? first : 0xFFFFFFFFu;
    s->log_last = s->log_present != 0 ? last : 0xFFFFFFFFu;
    if (!r.ok) return ZT432_E_INVALID;
    // r.at is 57 here.
    size_t inputs_at;
    bool marker;
    if (f >= 2) {
        r.bytes(reinterpret_cast<uint8_t *>(s->name), 16);
        s->name[16] = '\0';
    }
    if (f == 1) {
        inputs_at = 58, marker = true;
    } else if (f == 2) {
        inputs_at = 76, marker = true;
    } else {
        r.at = 73;
        const uint16_t word2 = r.u16();
        if (f >= 4) s->word2 = word2;
        s->word3 = r.u16();
        s->byte1 = r.u8();
        if (f == 3) {
            inputs_at = 79, marker = true;
        } else if (f == 4) {
            inputs_at = 78, marker = false;
        } else {
            s->byte2 = r.u8();
            if (f >= 9) s->byte3 = r.u8();
            inputs_at = f >= 9 ? 80 : 79;
            marker = false;
        }
    }
    if (!r.ok) return ZT432_E_INVALID;
    r.at = inputs_at - (marker ? 1 : 0);
    if (marker && r.u8() != 0xFF) return r.ok ? 0 : ZT432_E_INVALID;
    if (!r.ok) return ZT432_E_INVALID;
    int rc = zt432_inputs(r, layout, inputs);
    if (rc != 0) return rc;
    *inputs_present = true;
    return 0;
}

int zt432_decode_log(const uint8_t *answer, size_t size, const zt432_layout_t *layout,
                     zt432_log_record_t *rec) {
    std::memset(rec, 0, sizeof *rec);
    if (size < 1) return ZT432_E_INVALID;
    if (answer[0] == 0) {
        rec->number = 0xFFFFFFFFu;
        return 0;
    }
    zt432_reader r{answer, size, 1};
    rec->number = r.u32();
    if (!r.need(1)) return ZT432_E_INVALID;
    if (answer[r.at] == 0xFF) {
        ++r.at;
        rec->state = int32_t(r.u8()) - 256;
        return r.ok ? 0 : ZT432_E_INVALID;
    }
    return zt432_inputs(r, layout, rec->inputs);
}

size_t zt432_encode_settings(const zt432_settings_t *s, uint8_t format, uint8_t *out) {
    if (format == 0 || format > ZT432_FORMAT_LAST) return 0;
    std::memset(out, 0, 204);
    zt43x_encode_settings_head(s, out);
    zt43x_put_text(out + 25, s->text1, 8);
    zt43x_put_text(out + 33, s->text2, 8);
    std::memcpy(out + 41, s->block13, 13);
    out[54] = uint8_t(s->word1 >> 8);
    out[55] = uint8_t(s->word1);
    if (format == 1) return 56;
    zt43x_put_text(out + 56, s->text16, 16);
    if (format >= 3) {
        out[72] = uint8_t(s->word2 >> 8);
        out[73] = uint8_t(s->word2);
    }
    if (format <= 4) return 74;
    out[138] = s->byte3;
    if (format == 5) return 139;
    out[139] = s->byte4;
    for (int i = 0; i < ZT432_INPUTS; ++i) {
        zt43x_put_text(out + 74 + 8 * i, s->names1[i], 8);
        zt43x_put_text(out + 140 + 8 * i, s->names2[i], 8);
    }
    return 204;
}

void zt432_scaling_from_words(const uint16_t *w, uint8_t format, zt432_scaling_t *sc) {
    for (int i = 0; i < ZT432_INPUTS; ++i) {
        const uint16_t first = w[2 * i];
        if (format >= 8) {
            // Value A in the low 14 bits (bit 13 its sign), the mode in the top two.
            sc[i].a = int16_t(uint16_t(first << 2)) >> 2;
            sc[i].mode = uint8_t(first >> 14);
        } else {
            sc[i].a = int16_t(first);
            sc[i].mode = format == 7 ? 1 : 2;
        }
        sc[i].b = int16_t(w[2 * i + 1]);
    }
}

void zt432_scaling_to_words(const zt432_scaling_t *sc, uint8_t format, uint16_t *w) {
    for (int i = 0; i < ZT432_INPUTS; ++i) {
        w[2 * i] = format >= 8 ? uint16_t((sc[i].mode << 14) | (uint16_t(sc[i].a) & 0x3FFF))
                               : uint16_t(sc[i].a);
        w[2 * i + 1] = uint16_t(sc[i].b);
    }
}

void zt432_rule_from_words(const uint16_t *w, zt432_alarm_rule_t *rule) {
    const uint8_t h = uint8_t(w[0] >> 8);
    rule->enabled = (h >> 7) & 1;
    rule->input = h & 7;
    rule->second = (h & 0x40) != 0 ? (h >> 3) & 7 : 255;
    rule->output = uint8_t(w[0]);
    for (int i = 0; i < 3; ++i) rule->params[i] = w[1 + i];
}

void zt432_rule_to_words(const zt432_alarm_rule_t *rule, uint16_t *w) {
    // The input index goes in bits 2-0 of every rule, with or without a second index; reading
    // takes it from there either way, so a rule without a second index keeps its input.
    uint8_t h = rule->enabled ? 0x80 : 0;
    if (rule->input <= 7) {
        h = uint8_t(h | rule->input);
        if (rule->second != 255) h = uint8_t(h | 0x40 | (rule->second & 7) << 3);
    }
    w[0] = uint16_t(h << 8 | rule->output);
    for (int i = 0; i < 3; ++i) w[1 + i] = rule->params[i];
}

uint16_t zt432_relay_value(const uint8_t states[ZT432_RELAYS]) {
    uint16_t v = 0;
    for (int i = 0; i < ZT432_RELAYS; ++i) {
        if (states[i] == 1) v |= uint16_t(1u << (2 * i));
        else if (states[i] == 2) v |= uint16_t(1u << (2 * i + 1));
    }
    return v;
}

namespace {

// a × b ÷ c rounded to the nearest whole number, halves away from zero.
int32_t zt432_muldiv(int32_t a, int32_t b, int32_t c) {
    const int64_t p = int64_t(a) * b;
    const int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
    const int64_t q = ((p < 0) != (c < 0)) ? (p - half) / c : (p + half) / c;
    return int32_t(q);
}

// The register's word is unsigned; 0xFFFF means not calibrated. A factor beyond the 16-bit
// range (a word of 30 or less) stays at its top.
int16_t zt432_factor(int16_t cal, double numerator) {
    const uint16_t word = uint16_t(cal);
    if (word == 0xFFFF) return 10000;
    if (word == 0) return INT16_MAX;
    const double f = numerator / double(word) * 10000.0 + 0.5;
    return f >= double(INT16_MAX) ? int16_t(INT16_MAX) : int16_t(int32_t(f));
}

} // namespace

int16_t zt432_temperature_factor(int32_t c) {
    int32_t n = c <= 512 ? c * 38 / 10 + 599 : 4969 - c * 52 / 11;
    n /= 10;
    int32_t best = INT32_MAX, best_s = 0;
    for (int32_t s = -5000; s <= 5000; ++s) {
        const int32_t m = zt432_muldiv(n, s, 1000);
        const int32_t d = -m;
        const int32_t q = d / 100;
        const int32_t i = c + q;
        if (i - 1 < 0 || i + 1 > 1023) return 5001;
        const int32_t base = zt432_thermistor[i];
        const int32_t t = d >= 0
                              ? base + zt432_muldiv(d - 100 * q, zt432_thermistor[i + 1] - base, 100)
                              : base + zt432_muldiv(m % 100, zt432_thermistor[i - 1] - base, 100);
        const int32_t e = std::abs(t - 2500);
        if (e < best) {
            best = e;
            best_s = s;
        } else if (e > best) {
            return int16_t((best_s + s) / 2);
        }
    }
    return 5001;
}

void zt432_calibration_convert(const zt432_calibration_t *cal, int16_t out[4]) {
    out[0] = int16_t(-cal->offset);
    out[1] = zt432_factor(cal->cal_u, 997.0760233918129);
    out[2] = zt432_factor(cal->cal_i, 934.2465753424658);
    out[3] = uint16_t(cal->cal_t) == 0xFFFF ? 0 : zt432_temperature_factor(uint16_t(cal->cal_t));
}

namespace {

// The thermistor curve through its known points, falling between them in straight pieces;
// above and below the measuring range the codes hold the range marks.
constexpr std::array<int16_t, 1024> zt432_make_thermistor() {
    constexpr int32_t points[][2] = {{8, 20208},  {50, 11794}, {500, 3105},  {600, 2198},
                                     {800, 244},  {1000, -4035}, {1017, -5924}};
    std::array<int16_t, 1024> t{};
    for (int i = 0; i < 8; ++i) t[size_t(i)] = 32767;
    for (int i = 1018; i < 1024; ++i) t[size_t(i)] = -32768;
    for (size_t p = 0; p + 1 < sizeof points / sizeof points[0]; ++p) {
        const int32_t x0 = points[p][0], y0 = points[p][1];
        const int32_t x1 = points[p + 1][0], y1 = points[p + 1][1];
        for (int32_t x = x0; x <= x1; ++x)
            t[size_t(x)] = int16_t(y0 + (y1 - y0) * (x - x0) / (x1 - x0));
    }
    return t;
}

constexpr std::array<int16_t, 1024> zt432_thermistor_table = zt432_make_thermistor();

} // namespace

const int16_t *const zt432_thermistor = zt432_thermistor_table.data();
