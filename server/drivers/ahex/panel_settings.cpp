// The panels' settings registers: single registers, the settings block with its texts, the two
// alarm blocks, the PIN and PAP text, register 0244 with its extension and the mode byte of
// block 0211. Reads fill param2, writes send param1; a write checks its values before the
// first register is sent (87 with nothing sent). The PIN and the PAP text are never traced.
#include <cstdio>
#include <cstring>

#include "ahex/panel.h"
#include "common/sys/error.h"

namespace {

constexpr int k_set_bad = SYS_ERROR_INVALID_DATA;
constexpr int k_param = SYS_ERROR_INVALID_PARAMETER;
constexpr uint32_t k_fw_extra = 204;     // settings A's extra byte (ZT647)
constexpr uint32_t k_fw_extension = 206; // register 0244's extension
constexpr uint32_t k_fw_values2 = 208;   // the second values part (ZT647)
constexpr int32_t k_s24_min = -0x800000, k_s24_max = 0x7FFFFF, k_u24_max = 0xFFFFFF;
constexpr uint32_t k_pressure_min = 690, k_pressure_max = 131760; // hPa: (p - 690) / 2 in 16 bits

// One exchange: the query, its echo, the line reaching `min_length` characters and the status
// bit 0 of `status_digit` clear.
int panel_exchange(panel_ctx_t *ctx, const char *code, const char *data, size_t min_length,
                   size_t status_digit, ahex_answer_t *a) {
    int r = panel_query_checked(ctx, code, data, min_length, a);
    return r != 0 ? r : panel_status_ok(a, status_digit);
}

int panel_read_word(panel_ctx_t *ctx, const char *code, uint16_t *word) {
    ahex_answer_t a;
    int r = panel_exchange(ctx, code, "", 14, 8, &a);
    if (r == 0) *word = uint16_t(ahex_hex(&a, 10, 4));
    return r;
}

int panel_read_byte(panel_ctx_t *ctx, const char *code, uint8_t *byte) {
    ahex_answer_t a;
    int r = panel_exchange(ctx, code, "", 12, 8, &a);
    if (r == 0) *byte = uint8_t(ahex_hex(&a, 10, 2));
    return r;
}

// A write of a 16-bit word whose answer's status is digit 13.
int panel_write_word(panel_ctx_t *ctx, const char *code, uint32_t word, size_t status_digit = 13) {
    char data[12];
    snprintf(data, sizeof data, "%04X", unsigned(word & 0xFFFF));
    ahex_answer_t a;
    return panel_exchange(ctx, code, data, status_digit + 1, status_digit, &a);
}

int panel_write_data(panel_ctx_t *ctx, const char *code, const char *data, size_t status_digit) {
    ahex_answer_t a;
    return panel_exchange(ctx, code, data, status_digit + 1, status_digit, &a);
}

bool panel_fw(const panel_ctx_t *ctx, uint32_t at_least) { return ctx->ident.firmware >= at_least; }

void panel_text_bytes(const ahex_answer_t *a, size_t count, bool ff_blank, char *out) {
    for (size_t k = 0; k < count; k++) {
        const uint8_t b = uint8_t(ahex_hex(a, 13 + 2 * k, 2));
        out[k] = char(ff_blank && b == 0xFF ? ' ' : b);
    }
    out[count] = '\0';
}

// ---- single registers

int panel_0238_get(panel_ctx_t *ctx, panel_register_0238_t *out) {
    uint16_t w = 0;
    int r = panel_read_word(ctx, "0238", &w);
    if (r != 0) return r;
    out->a = (w & 4) == 0;
    out->b = (w & 1) != 0 ? 0 : (w & 2) != 0 ? 2 : 1;
    out->c = (w & 8) == 0;
    out->d = uint8_t(3 - (2 * ((w >> 4) & 1) + ((w >> 5) & 1)));
    return 0;
}

int panel_0238_set(panel_ctx_t *ctx, const panel_register_0238_t *in) {
    static const uint32_t k_d[] = {0x30, 0x10, 0x20, 0};
    if (in->d > 3) return k_param;
    const uint32_t w = (in->b == 0 ? 1u : 0u) | (in->b == 2 ? 2u : 0u) | (in->a == 0 ? 4u : 0u) |
                       (in->c == 0 ? 8u : 0u) | k_d[in->d];
    return panel_write_word(ctx, "0239", w);
}

int panel_pressure_default_get(panel_ctx_t *ctx, uint32_t *out) {
    uint16_t w = 0;
    int r = panel_read_word(ctx, "0240", &w);
    if (r == 0) *out = uint32_t(w) * 2 + k_pressure_min;
    return r;
}

int panel_pressure_default_set(panel_ctx_t *ctx, uint32_t hpa) {
    if (hpa < k_pressure_min || hpa > k_pressure_max) return k_param;
    return panel_write_word(ctx, "0241", (hpa - k_pressure_min) / 2);
}

int panel_0234_get(panel_ctx_t *ctx, uint8_t *out) {
    uint8_t b = 0;
    int r = panel_read_byte(ctx, "0234", &b);
    if (r != 0) return r;
    if (b > 51) return k_set_bad; // the value in steps of 5 is a byte
    *out = uint8_t(b * 5);
    return 0;
}

int panel_0234_set(panel_ctx_t *ctx, uint8_t value) {
    // The register counts steps of 5: 1-4 round up to one step.
    if (value >= 1 && value <= 4) value = 5;
    char data[12];
    snprintf(data, sizeof data, "%02X", unsigned(value / 5));
    return panel_write_data(ctx, "0235", data, 11);
}

int panel_display_get(panel_ctx_t *ctx, panel_display_settings_t *out) {
    uint16_t w = 0;
    int r = panel_read_word(ctx, "0248", &w);
    if (r != 0) return r;
    out->bit7 = uint8_t(w & 0x80);
    out->bit1 = uint8_t(w & 2);
    out->bit3 = uint8_t(w & 8);
    out->bit0 = uint8_t(w & 1);
    out->bit2 = uint8_t(w & 4);
    return 0;
}

int panel_display_set(panel_ctx_t *ctx, const panel_display_settings_t *in) {
    const uint32_t w = (in->bit7 ? 0x80u : 0u) | (in->bit1 ? 2u : 0u) | (in->bit3 ? 8u : 0u) |
                       (in->bit0 ? 1u : 0u) | (in->bit2 ? 4u : 0u);
    return panel_write_word(ctx, "0249", w);
}

int panel_0266_set(panel_ctx_t *ctx, uint8_t value) {
    char data[12];
    snprintf(data, sizeof data, "%02X", unsigned(value));
    ahex_answer_t a;
    return panel_query_checked(ctx, "0267", data, 10, &a);
}

int panel_0271_get(panel_ctx_t *ctx, panel_register_0271_t *out) {
    ahex_answer_t a;
    int r = panel_exchange(ctx, "0271", "", 17, 8, &a);
    if (r != 0) return r;
    out->byte = uint8_t(ahex_hex(&a, 10, 2));
    out->word = uint16_t(ahex_hex(&a, 13, 4));
    return 0;
}

int panel_0271_set(panel_ctx_t *ctx, const panel_register_0271_t *in) {
    char data[12];
    snprintf(data, sizeof data, "%02X", unsigned(in->byte));
    int r = panel_write_data(ctx, "0272", data, 11);
    return r != 0 ? r : panel_write_word(ctx, "0273", in->word);
}

// ---- register 0244 and its extension (from firmware 2.06)

int panel_0244_get(panel_ctx_t *ctx, panel_register_0244_t *out) {
    uint16_t w = 0;
    int r = panel_read_word(ctx, "0244", &w);
    if (r != 0) return r;
    out->bit0 = uint8_t(w & 1);
    out->bit3 = uint8_t(w & 8);
    out->bits12 = uint8_t((w >> 1) & 3);
    switch ((w >> 4) & 3) {
    case 0: out->bits45 = 2; break;
    case 1: out->bits45 = 0; break;
    case 2: out->bits45 = 1; break;
    default: break; // both bits: the record keeps its value
    }
    static const uint8_t k_67[] = {3, 1, 2, 0};
    out->bits67 = k_67[(w >> 6) & 3];
    memset(out->extension, 0, sizeof out->extension);
    if (!panel_fw(ctx, k_fw_extension)) return 0;
    ahex_answer_t a;
    r = panel_exchange(ctx, "0246", "00", 111, 11, &a);
    if (r != 0) return r;
    for (size_t k = 0; k < 48; k++) out->extension[k] = uint8_t(ahex_hex(&a, 13 + 2 * k, 2));
    return 0;
}

int panel_0244_set(panel_ctx_t *ctx, const panel_register_0244_t *in) {
    if (in->bits12 > 3) return k_param;
    static const uint32_t k_45[] = {0x10, 0x20};
    static const uint32_t k_67[] = {0xC0, 0x40, 0x80};
    const uint32_t w = (in->bit0 ? 1u : 0u) | uint32_t(in->bits12) * 2 | (in->bit3 ? 8u : 0u) |
                       (in->bits45 < 2 ? k_45[in->bits45] : 0u) |
                       (in->bits67 < 3 ? k_67[in->bits67] : 0u);
    int r = panel_write_word(ctx, "0245", w);
    if (r != 0 || !panel_fw(ctx, k_fw_extension)) return r;
    for (unsigned k = 0; k < 16; k++) {
        char data[12];
        snprintf(data, sizeof data, "%02X%02X%02X%02X", k, unsigned(in->extension[3 * k]),
                 unsigned(in->extension[3 * k + 1]), unsigned(in->extension[3 * k + 2]));
        r = panel_write_data(ctx, "0247", data, 18);
        if (r != 0) return r;
    }
    return 0;
}

// ---- the settings block

int panel_values_get(panel_ctx_t *ctx, const char *bytes_code, const char *word_code,
                     uint8_t *bytes, uint16_t *word) {
    ahex_answer_t a;
    int r = panel_exchange(ctx, bytes_code, "", 18, 8, &a);
    if (r != 0) return r;
    for (size_t k = 0; k < 4; k++) bytes[k] = uint8_t(ahex_hex(&a, 10 + 2 * k, 2));
    return panel_read_word(ctx, word_code, word);
}

int panel_values_set(panel_ctx_t *ctx, const char *bytes_code, const char *word_code,
                     const uint8_t *bytes, uint16_t word) {
    char data[12];
    snprintf(data, sizeof data, "%02X%02X%02X%02X", unsigned(bytes[0]), unsigned(bytes[1]),
             unsigned(bytes[2]), unsigned(bytes[3]));
    int r = panel_write_data(ctx, bytes_code, data, 17);
    return r != 0 ? r : panel_write_word(ctx, word_code, word);
}

// Texts go out in chunks of three bytes, each chunk's data led by two characters: the text's or
// slot's number and the chunk's number (one hex digit each). `strict`: any failure is 13.
int panel_texts_write(panel_ctx_t *ctx, const char *code, unsigned prefix, unsigned chunks,
                      const char *bytes, bool strict) {
    const auto *b = reinterpret_cast<const uint8_t *>(bytes);
    for (unsigned k = 0; k < chunks; k++) {
        char data[12];
        snprintf(data, sizeof data, "%X%X%02X%02X%02X", prefix & 0xF, k & 0xF,
                 unsigned(b[3 * k]), unsigned(b[3 * k + 1]), unsigned(b[3 * k + 2]));
        int r = panel_write_data(ctx, code, data, 18);
        if (r != 0) return strict ? k_set_bad : r;
    }
    return 0;
}

int panel_settings_get(panel_ctx_t *ctx, panel_settings_t *out) {
    panel_settings_t s{};
    int r = panel_read_settings_a(ctx, &s.a);
    if (r == 0) r = panel_values_get(ctx, "0259", "025B", s.values, &s.value_word);
    if (r == 0 && ctx->model->zt647 && panel_fw(ctx, k_fw_values2)) {
        r = panel_values_get(ctx, "0276", "0278", s.values2, &s.value_word2);
        if (r == 0) r = panel_read_word(ctx, "027A", &s.value_word3);
    }
    for (unsigned i = 0; r == 0 && i < ctx->model->short_texts; i++) {
        char data[12];
        snprintf(data, sizeof data, "%02X", i);
        ahex_answer_t a;
        r = panel_exchange(ctx, "0254", data, 41, 11, &a);
        if (r == 0 && ahex_digit(&a, 8) != i) r = k_set_bad;
        if (r == 0) panel_text_bytes(&a, 14, true, s.short_texts[i]);
    }
    if (r == 0) r = panel_read_long_texts(ctx, &s);
    if (r == 0) *out = s;
    return r;
}

int panel_settings_set(panel_ctx_t *ctx, const panel_settings_t *in) {
    const bool zt647 = ctx->model->zt647;
    int r = panel_values_set(ctx, "025A", "025C", in->values, in->value_word);
    if (r == 0 && zt647 && panel_fw(ctx, k_fw_values2)) {
        r = panel_values_set(ctx, "0277", "0279", in->values2, in->value_word2);
        if (r == 0) r = panel_write_word(ctx, "027B", in->value_word3);
    }
    if (r != 0) return r;
    const panel_settings_a_t &a = in->a;
    const uint32_t w = (a.flag0 ? 1u : 0u) | (a.flag1 ? 2u : 0u) |
                       (a.three_state == 0 ? 0x20u : a.three_state == 1 ? 0x10u : 0u) |
                       (a.flag6 ? 0x40u : 0u) | (a.flag7 ? 0x80u : 0u);
    r = panel_write_word(ctx, "0251", w);
    if (r == 0 && zt647 && panel_fw(ctx, k_fw_extra)) {
        char data[12];
        snprintf(data, sizeof data, "%02X", unsigned(a.extra));
        r = panel_write_data(ctx, "0275", data, 10);
        // The cached settings and name are read again at the next identification.
        ctx->link.identified = false;
    }
    if (r != 0) return r;
    r = panel_texts_write(ctx, "0263", 0, 11, in->text0, false);
    if (r == 0) r = panel_texts_write(ctx, "0263", 1, 11, in->text1, false);
    if (r == 0) r = panel_texts_write(ctx, "0265", 0, 5, in->text2, true);
    if (r != 0) return r;
    if (zt647) ctx->link.identified = false;
    for (unsigned i = 0; i < ctx->model->short_texts; i++) {
        r = panel_texts_write(ctx, "0255", i, 5, in->short_texts[i], false);
        if (r != 0) return r;
    }
    return 0;
}

// ---- alarm blocks

int panel_flag_word_get(panel_ctx_t *ctx, const char *flags_code, const char *word_code,
                        uint8_t *flags, uint16_t *word) {
    uint16_t w = 0;
    int r = panel_read_word(ctx, flags_code, &w);
    if (r != 0) return r;
    for (unsigned i = 0; i < 8; i++) flags[i] = uint8_t(w & (1u << i));
    return panel_read_word(ctx, word_code, word);
}

uint32_t panel_flag_word(const uint8_t *flags) {
    uint32_t w = 0;
    for (unsigned i = 0; i < 8; i++) w |= flags[i] != 0 ? 1u << i : 0u;
    return w;
}

// Register index of threshold slot i: 0-7, then 64-67.
unsigned panel_threshold_index(unsigned slot) { return slot < 8 ? slot : 64 + (slot - 8); }

bool panel_threshold_fits(unsigned index, int32_t value) {
    return index < 4 ? value >= k_s24_min && value <= k_s24_max : value >= 0 && value <= k_u24_max;
}

int panel_threshold_write(panel_ctx_t *ctx, const char *code, unsigned index, int32_t value) {
    char data[12];
    snprintf(data, sizeof data, "%02X%06X", index, unsigned(uint32_t(value) & 0xFFFFFF));
    return panel_write_data(ctx, code, data, 18);
}

int panel_alarm_get(panel_ctx_t *ctx, panel_alarm_settings_t *out) {
    panel_alarm_settings_t s = *out;
    int r = panel_flag_word_get(ctx, "0260", "0252", s.flags, &s.word);
    for (unsigned slot = 0; r == 0 && slot < 12; slot++) {
        char data[12];
        snprintf(data, sizeof data, "%02X", panel_threshold_index(slot));
        ahex_answer_t a;
        r = panel_query_checked(ctx, "025D", data, 19, &a);
        if (r != 0) break;
        if ((ahex_digit(&a, 10) & 4) != 0 || (ahex_digit(&a, 11) & 1) != 0) {
            r = k_set_bad;
            break;
        }
        const unsigned index = ahex_hex(&a, 7, 2);
        const int32_t value = index < 4 ? ahex_signed(&a, 13, 6) : int32_t(ahex_hex(&a, 13, 6));
        if (index < 8) s.thresholds[index] = value;
        if (index >= 64 && index < 68) s.thresholds[8 + index - 64] = value;
    }
    if (r == 0) *out = s;
    return r;
}

int panel_alarm_set(panel_ctx_t *ctx, const panel_alarm_settings_t *in) {
    for (unsigned slot = 0; slot < 12; slot++) {
        if (!panel_threshold_fits(panel_threshold_index(slot), in->thresholds[slot])) return k_param;
    }
    int r = panel_write_word(ctx, "0261", panel_flag_word(in->flags), 8);
    if (r == 0) r = panel_write_word(ctx, "0253", in->word, 8);
    for (unsigned slot = 0; r == 0 && slot < 12; slot++) {
        const unsigned index = panel_threshold_index(slot);
        r = panel_threshold_write(ctx, "025E", index, in->thresholds[slot]);
    }
    return r;
}

int panel_alarm2_get(panel_ctx_t *ctx, panel_alarm2_settings_t *out) {
    panel_alarm2_settings_t s = *out;
    int r = panel_flag_word_get(ctx, "026A", "026C", s.flags, &s.word);
    for (unsigned i = 0; r == 0 && i < 8; i++) {
        char data[12];
        snprintf(data, sizeof data, "%02X", i);
        ahex_answer_t a;
        r = panel_exchange(ctx, "0268", data, 21, 11, &a);
        if (r != 0) break;
        const unsigned index = ahex_hex(&a, 7, 2);
        // The temperature thresholds (0-3) are written as signed 24-bit values: one read back
        // in 24 bits carries its sign in bit 23.
        uint32_t raw = ahex_hex(&a, 13, 8);
        if (index < 4 && raw <= 0xFFFFFFu && (raw & 0x800000u) != 0) raw |= 0xFF000000u;
        if (index < 8) s.values[index] = int32_t(raw);
    }
    if (r == 0) *out = s;
    return r;
}

int panel_alarm2_set(panel_ctx_t *ctx, const panel_alarm2_settings_t *in) {
    for (unsigned i = 0; i < 8; i++) {
        if (!panel_threshold_fits(i, in->values[i])) return k_param;
    }
    int r = panel_write_word(ctx, "026B", panel_flag_word(in->flags));
    if (r == 0) r = panel_write_word(ctx, "026D", in->word);
    for (unsigned i = 0; r == 0 && i < 8; i++) {
        r = panel_threshold_write(ctx, "0269", i, in->values[i]);
    }
    return r;
}

// ---- PIN, PAP text, mode byte

int panel_pin_set(panel_ctx_t *ctx, uint32_t pin) {
    if (pin > 9999) return k_param;
    char data[12];
    snprintf(data, sizeof data, "%02X%02X%02X%02X", unsigned('0' + pin / 1000),
             unsigned('0' + pin % 1000 / 100), unsigned('0' + pin % 100 / 10),
             unsigned('0' + pin % 10));
    return panel_write_data(ctx, "0256", data, 17);
}

int panel_mode_block(panel_ctx_t *ctx, size_t min_length, ahex_answer_t *a) {
    return panel_exchange(ctx, "0211", "000010", min_length, 16, a);
}

// The mode register value (byte 13 of the block) to the mode: 0 -> 2, 1 -> 1, 2 -> 0.
int panel_mode_get(panel_ctx_t *ctx, uint8_t *mode) {
    ahex_answer_t a;
    int r = panel_mode_block(ctx, 59, &a);
    if (r != 0) return r;
    const uint32_t reg = ahex_hex(&a, 57, 2);
    if (reg > 2) return k_set_bad;
    *mode = uint8_t(2 - reg);
    return 0;
}

int panel_mode_set(panel_ctx_t *ctx, uint8_t mode) {
    const uint32_t reg = mode == 0 ? 2 : mode == 1 ? 1 : 0;
    ahex_answer_t a;
    int r = panel_mode_block(ctx, 62, &a);
    if (r != 0) return r;
    // The block's check byte: 0xFF less the sum of bytes 0-14, with the new mode at 13.
    uint32_t sum = 0;
    for (size_t k = 0; k < 15; k++) sum += k == 13 ? reg : ahex_hex(&a, 18 + 3 * k, 2);
    const uint32_t check = (0xFF - sum) & 0xFF;
    char data[12];
    snprintf(data, sizeof data, "0D%02X", unsigned(reg));
    r = panel_write_data(ctx, "0212", data, 14);
    if (r != 0) return r;
    snprintf(data, sizeof data, "0F%02X", unsigned(check));
    r = panel_write_data(ctx, "0212", data, 14);
    if (r != 0) return r;
    return panel_query_checked(ctx, "0208", "", 6, &a);
}

} // namespace

int panel_read_settings_a(panel_ctx_t *ctx, panel_settings_a_t *out) {
    ahex_answer_t a;
    int r = panel_exchange(ctx, "0250", "", 14, 8, &a);
    if (r != 0) return r;
    const uint32_t w = ahex_hex(&a, 10, 4);
    panel_settings_a_t s{};
    s.flag0 = uint8_t(w & 1);
    s.flag1 = uint8_t(w & 2);
    s.three_state = (w & 0x20) != 0 ? 0 : (w & 0x10) != 0 ? 1 : 2;
    s.flag6 = uint8_t(w & 0x40);
    s.flag7 = uint8_t(w & 0x80);
    s.texts_present = (ahex_digit(&a, 7) & 4) == 0;
    if (ctx->model->zt647 && panel_fw(ctx, k_fw_extra)) {
        r = panel_exchange(ctx, "0274", "", 12, 8, &a);
        if (r != 0) return r;
        s.extra = uint8_t(ahex_hex(&a, 10, 2));
    }
    *out = s;
    return 0;
}

int panel_read_long_texts(panel_ctx_t *ctx, panel_settings_t *s) {
    for (unsigned i = 0; i < 2; i++) {
        char data[12];
        snprintf(data, sizeof data, "%02X", i);
        ahex_answer_t a;
        int r = panel_exchange(ctx, "0262", data, 77, 11, &a);
        if (r != 0) return r;
        const uint32_t which = ahex_digit(&a, 8);
        if (which > 1) return k_set_bad;
        char *text = which == 0 ? s->text0 : s->text1;
        panel_text_bytes(&a, 32, false, text); // a zero byte ends the text
    }
    ahex_answer_t a;
    int r = panel_exchange(ctx, "0264", "00", 41, 11, &a);
    if (r != 0) return r;
    panel_text_bytes(&a, 14, true, s->text2);
    return 0;
}

int panel_row_0238_get(panel_ctx_t *ctx, panel_register_0238_t &out) {
    return panel_0238_get(ctx, &out);
}
int panel_row_0238_set(panel_ctx_t *ctx, const panel_register_0238_t &in) {
    return panel_0238_set(ctx, &in);
}
int panel_row_pressure_default_get(panel_ctx_t *ctx, uint32_t &hpa) {
    return panel_pressure_default_get(ctx, &hpa);
}
int panel_row_pressure_default_set(panel_ctx_t *ctx, const uint32_t &hpa) {
    return panel_pressure_default_set(ctx, hpa);
}
int panel_row_settings_get(panel_ctx_t *ctx, panel_settings_t &out) {
    return panel_settings_get(ctx, &out);
}
int panel_row_settings_set(panel_ctx_t *ctx, const panel_settings_t &in) {
    return panel_settings_set(ctx, &in);
}
int panel_row_alarm_get(panel_ctx_t *ctx, panel_alarm_settings_t &out) {
    return panel_alarm_get(ctx, &out);
}
int panel_row_alarm_set(panel_ctx_t *ctx, const panel_alarm_settings_t &in) {
    return panel_alarm_set(ctx, &in);
}
int panel_row_alarm2_get(panel_ctx_t *ctx, panel_alarm2_settings_t &out) {
    return panel_alarm2_get(ctx, &out);
}
int panel_row_alarm2_set(panel_ctx_t *ctx, const panel_alarm2_settings_t &in) {
    return panel_alarm2_set(ctx, &in);
}
int panel_row_0266_get(panel_ctx_t *ctx, uint8_t &out) { return panel_read_byte(ctx, "0266", &out); }
int panel_row_0266_set(panel_ctx_t *ctx, const uint8_t &value) { return panel_0266_set(ctx, value); }
int panel_row_0271_get(panel_ctx_t *ctx, panel_register_0271_t &out) {
    return panel_0271_get(ctx, &out);
}
int panel_row_0271_set(panel_ctx_t *ctx, const panel_register_0271_t &in) {
    return panel_0271_set(ctx, &in);
}
int panel_row_pin(panel_ctx_t *ctx, const uint32_t &pin) { return panel_pin_set(ctx, pin); }
int panel_row_pap(panel_ctx_t *ctx, const panel_pap_t &texts) {
    return panel_texts_write(ctx, "0263", 2, PANEL_PAP_SIZE / 3, texts, true);
}
int panel_row_0244_get(panel_ctx_t *ctx, panel_register_0244_t &out) {
    return panel_0244_get(ctx, &out);
}
int panel_row_0244_set(panel_ctx_t *ctx, const panel_register_0244_t &in) {
    return panel_0244_set(ctx, &in);
}
int panel_row_0234_get(panel_ctx_t *ctx, uint8_t &out) { return panel_0234_get(ctx, &out); }
int panel_row_0234_set(panel_ctx_t *ctx, const uint8_t &value) { return panel_0234_set(ctx, value); }
int panel_row_mode_get(panel_ctx_t *ctx, uint8_t &out) { return panel_mode_get(ctx, &out); }
int panel_row_mode_set(panel_ctx_t *ctx, const uint8_t &mode) { return panel_mode_set(ctx, mode); }
int panel_row_display_get(panel_ctx_t *ctx, panel_display_settings_t &out) {
    return panel_display_get(ctx, &out);
}
int panel_row_display_set(panel_ctx_t *ctx, const panel_display_settings_t &in) {
    return panel_display_set(ctx, &in);
}
