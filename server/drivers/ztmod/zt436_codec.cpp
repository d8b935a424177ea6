#include "ztmod/zt436_codec.h"

#include <cstring>

namespace {

constexpr uint32_t zt436_absent_wide = 1000000000u; // an absent channel's 32-bit value

struct zt436_reader {
    const uint8_t *data;
    size_t size;
    size_t at;
    bool ok = true;
    bool need(size_t n) {
        if (!ok || at > size || size - at < n) ok = false;
        return ok;
    }
    uint8_t u8() { return need(1) ? data[at++] : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        const uint16_t v = uint16_t(data[at] << 8 | data[at + 1]);
        at += 2;
        return v;
    }
    uint32_t u32() {
        const uint32_t high = u16();
        return high << 16 | u16();
    }
    void bytes(uint8_t *out, size_t n) {
        if (!need(n)) return;
        std::memcpy(out, data + at, n);
        at += n;
    }
};

// The compact eight-channel readings (block lengths 255 and 254).
void zt436_eight(zt436_reader &r, bool wide, k480_data_t *d) {
    d->kind = 9;
    k480_kind9_t &k = d->k9;
    k.serial = r.u16();
    if (wide) r.at += r.need(2) ? 2 : 0;
    k.a = r.u8() != 0;
    const uint8_t mask = r.u8();
    k.six_char = wide ? 1 : 0;
    int64_t sum = 0;
    int64_t count = 0;
    for (int i = 0; i < 8; ++i) {
        int64_t value;
        bool absent;
        if (wide) {
            const uint32_t v = r.u32();
            absent = v == zt436_absent_wide;
            value = int32_t(v);
            k.value[i] = absent ? 0 : int16_t(uint16_t(v));
        } else {
            const int16_t v = int16_t(r.u16());
            absent = v == INT16_MIN;
            value = v;
            k.value[i] = absent ? 0 : v;
        }
        if (absent) {
            k.state[i] = K480_CH_ABSENT;
            continue;
        }
        k.state[i] = (mask >> i) & 1 ? K480_CH_ERROR : K480_CH_VALID;
        sum += value;
        ++count;
    }
    if (count == 0) {
        k.avg_state = K480_CH_ABSENT;
        k.avg_value = 0;
    } else {
        k.avg_state = K480_CH_VALID;
        k.avg_value = int16_t((count / 2 + sum) / count);
    }
}

} // namespace

int zt436_decode_k480(const uint8_t *data, size_t size, size_t *at, k480_data_t *d) {
    std::memset(d, 0, sizeof *d);
    zt436_reader r{data, size, *at};
    const uint8_t n = r.u8();
    if (r.ok && n == 255) {
        if (r.need(20)) zt436_eight(r, false, d);
    } else if (r.ok && n == 254) {
        if (r.need(38)) zt436_eight(r, true, d);
    } else if (r.ok && n > 59) {
        d->kind = K480_KIND_UNKNOWN;
        if (r.need(n)) r.at += n;
    } else if (r.ok && n > 0) {
        if (r.need(n)) {
            uint8_t frame[K480_FRAME_MAX];
            frame[0] = 0x00;
            for (size_t i = 0; i < n; ++i) frame[1 + i] = data[r.at + i] & 0x3F;
            frame[n + 1] = K480_CR;
            std::memset(d->k9.state, K480_CH_ABSENT, sizeof d->k9.state);
            d->k9.avg_state = K480_CH_ABSENT;
            k480_frame_to_data(frame, size_t(n) + 2, d);
            r.at += n;
        }
    }
    *at = r.at;
    return r.ok ? 0 : ZT436_E_INVALID;
}

int zt436_decode_ident(const uint8_t *o, size_t size, zt436_ident_t *id) {
    if (size != ZT436_IDENT_BYTES) return ZT436_E_INVALID;
    std::memset(id, 0, sizeof *id);
    zt436_reader r{o, size, 0};
    id->word1 = r.u32();
    id->word2 = r.u32();
    r.bytes(id->block4, 4);
    r.bytes(id->block2, 2);
    r.bytes(id->bytes1, 4);
    id->half1 = r.u16();
    r.bytes(id->bytes2, 2);
    r.bytes(id->firmware, 4);
    id->half2 = r.u16();
    r.bytes(id->bytes3, 2);
    const uint8_t p = r.u8();
    id->constant = 3;
    if (id->firmware[0] == 1 && id->firmware[1] == 3) {
        // Firmware 1.3 speaks the first command set whatever the byte says.
        id->protocol_high = id->protocol_low = id->protocol = 1;
        return 0;
    }
    const uint8_t h = p >> 4, l = p & 0x0F;
    id->protocol_high = h == 0 ? l : h;
    id->protocol_low = l;
    if (h == 0) {
        if (l == 0) id->state = 1;
        else if (l <= 3) id->protocol = l;
        else id->state = 2;
    } else if (h <= 3) {
        id->protocol = h;
    } else if (l <= 3) {
        id->protocol = 3;
    } else {
        id->state = 2;
    }
    return 0;
}

int zt436_decode_status(const uint8_t *a, size_t size, uint8_t protocol, zt436_status_t *s) {
    std::memset(s, 0, sizeof *s);
    s->constant = 64;
    zt436_reader r{a, size, 0};
    size_t inputs_at;
    if (protocol == 1) {
        s->status = r.u8();
        r.at = 9;
        for (int i = 0; i < 6; ++i) r.bytes(s->texts[i], 16);
        r.bytes(s->kinds, 4); // a105..a108
        r.at = 110;
        for (auto &b : s->blocks) r.bytes(b, 4);
        for (int i = 6; i < 9; ++i) r.bytes(s->texts[i], 16); // a122..a169
        s->byte2 = r.u8();
        s->byte3 = r.u8();
        r.at = 188;
        s->byte4 = r.u8();
        r.at = 579;
        s->word1 = r.u16();
        for (int i = 0; i < 6; ++i) s->counters[i] = r.u32(); // a581..a604
        s->byte5 = 2;
        r.at = 613;
        s->counters[10] = r.u32();
        s->counters[11] = r.u32();
        inputs_at = 622;
    } else {
        zt436_reader d{a, size, 2};
        s->status = d.u8();
        for (int i = 0; i < 6; ++i) d.bytes(s->texts[i], 16);
        d.bytes(s->kinds, 4);
        s->byte2 = d.u8();
        s->byte3 = d.u8();
        for (auto &b : s->blocks) d.bytes(b, 4);
        s->byte4 = d.u8();
        for (int i = 6; i < 9; ++i) d.bytes(s->texts[i], 16);
        d.at = 2 + 165;
        s->word1 = d.u16();
        for (int i = 0; i < 6; ++i) s->counters[i] = d.u32();
        s->byte5 = d.u8();
        for (int i = 6; i < 13; ++i) s->counters[i] = d.u32(); // counters 7..13
        s->word2 = d.u16();
        r = d;
        inputs_at = 2 + 222;
    }
    if (!r.ok) return ZT436_E_INVALID;
    if (s->counters[2] == 0) s->counters[4] = s->counters[5] = 0xFFFFFFFFu;
    r.at = inputs_at;
    for (int i = 0; i < ZT436_INPUTS && r.ok; ++i) {
        zt432_input_t &in = s->inputs[i];
        in.kind = s->kinds[i];
        switch (in.kind) {
        case 1: case 3: case 4: case 7: in.value16 = int16_t(r.u16()); break;
        case 5: case 6: in.value8 = r.u8(); break;
        case ZT432_KIND_K480: {
            size_t at = r.at;
            if (zt436_decode_k480(a, size, &at, &in.k480) != 0) r.ok = false;
            r.at = at;
            break;
        }
        default: break;
        }
    }
    return r.ok ? 0 : ZT436_E_INVALID;
}

void zt436_config_from_area(const uint8_t *c, zt436_config_t *cfg) {
    std::memset(cfg, 0, sizeof *cfg);
    std::memcpy(cfg->text1, c, 16);
    std::memcpy(cfg->text2, c, 16);
    std::memcpy(cfg->block1, c + 24, 16);
    std::memcpy(cfg->block2, c + 40, 16);
    std::memcpy(cfg->word, c + 56, 4);
    std::memcpy(cfg->block64, c + 60, 64);
    cfg->byte1 = c[124];
    cfg->byte2 = c[125];
    std::memcpy(cfg->words, c + 126, 12);
}

void zt436_config_to_area(const zt436_config_t *cfg, uint8_t *c) {
    char text[17];
    std::memcpy(text, cfg->text2, 16);
    text[16] = '\0';
    zt436_text16(text, c);
    std::memcpy(c + 24, cfg->block1, 16);
    std::memcpy(c + 40, cfg->block2, 16);
    std::memcpy(c + 56, cfg->word, 4);
    std::memcpy(c + 60, cfg->block64, 64);
    c[124] = cfg->byte1;
    c[125] = cfg->byte2;
    std::memcpy(c + 126, cfg->words, 12);
}

void zt436_text16(const char *text, uint8_t *out) {
    std::memset(out, 0, 16);
    const size_t n = strnlen(text, 15);
    std::memcpy(out, text, n);
}
