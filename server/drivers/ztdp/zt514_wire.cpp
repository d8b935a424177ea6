// The ZT514 GSM logger's records on the wire.
#include "ztdp/zt514_wire.h"

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <string_view>

#include "common/sys/error.h"
#include "ztdp/zt512_wire.h"

namespace {

// Words on the wire are little-endian, so the bytes 0x34 0x12 give 0x1234 on a host of either byte
// order. The caller guarantees two readable bytes.
uint16_t zt514_le16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint8_t zt514_bit(uint16_t word, unsigned bit) {
    return uint8_t((word >> bit) & 1u);
}

// The derived values use the first channel of kind 1 or 2 as their temperature and the first of
// kind 3 as its partner, so a new temperature kind has to be added here to take part.
bool zt514_is_temperature(uint8_t kind) {
    return kind == 1 || kind == 2;
}

// Copies at most max characters of a field that need not be terminated.
void zt514_copy_text(char *out, size_t capacity, const uint8_t *in, size_t length, size_t max) {
    // The count stops at the field's length, at max, at the first zero byte or one short of the
    // capacity, whichever comes first. The n + 1 keeps room for the terminator that the memset
    // below writes along with the rest of the buffer.
    size_t n = 0;
    while (n < length && n < max && n + 1 < capacity && in[n] != 0) n++;
    std::memcpy(out, in, n);
    std::memset(out + n, 0, capacity - n);
}

} // namespace

// A sum past INT32_MAX gives 0 instead of a wrapped negative time. Zero therefore means "no time"
// to the decoders below: the page decoder skips such a sample and the partial decoder stops at
// such a block.
int32_t zt514_time(uint64_t since_2012) {
    const uint64_t t = ZT514_EPOCH + since_2012;
    return t > uint64_t(INT32_MAX) ? 0 : int32_t(t);
}

// The version is folded into one number, so 1.0.4 becomes 10004 and compares below 1.1.0, which is
// 10100. The build number takes no part. The decoders and encoders share these limits, and
// changing a limit in only one of them would make a written setting read back differently.
bool zt514_firmware_at_most(const ztdp_version_t *v, unsigned a, unsigned b, unsigned c) {
    return v->major * 10000u + v->minor * 100u + v->patch <= a * 10000u + b * 100u + c;
}

// The first of the three parts that differs from 1.0.5 decides. At exactly 1.0.5 the build
// decides: builds 1 to 5 give true, while build 0 and builds from 6 up give false.
bool zt514_firmware_pairs_unknown(const ztdp_version_t *v) {
    const unsigned have[3] = {v->major, v->minor, v->patch};
    const unsigned limit[3] = {1, 0, 5};
    for (int i = 0; i < 3; ++i) {
        if (have[i] != limit[i]) return have[i] < limit[i];
    }
    return v->build != 0 && v->build <= 5;
}

// The words passed in are status words 2 to 6. Each channel owns two neighbouring bits in the
// first two of them, so channel 3 has its A flag in bit 6 and its B flag in bit 7. The w4, w5 and
// w6 arrays hold one flag per entry, and their index isn't always the bit number.
void zt514_status_flags(const uint16_t words[5], const ztdp_version_t *fw, zt514_status_t *s) {
    const bool old101 = zt514_firmware_at_most(fw, 1, 0, 1);
    const uint16_t w2 = words[0], w3 = words[1], w4 = words[2], w5 = words[3], w6 = words[4];
    for (unsigned k = 0; k < ZT514_CHANNELS; ++k) {
        s->alarm_a[k] = zt514_bit(w2, 2 * k);
        s->alarm_b[k] = zt514_bit(w2, 2 * k + 1);
        s->latched_a[k] = zt514_bit(w3, 2 * k);
        s->latched_b[k] = zt514_bit(w3, 2 * k + 1);
    }
    // Clearing first matters because each firmware age fills a different entry for bits 2 and 4;
    // the entry of the other meaning must read 0.
    std::memset(s->w4, 0, sizeof(s->w4));
    s->w4[0] = zt514_bit(w4, 0);
    s->w4[1] = zt514_bit(w4, 1);
    // Bits 2 and 4 mean one thing up to firmware 1.0.1 and another after it.
    s->w4[old101 ? 2 : 3] = zt514_bit(w4, 2);
    s->w4[ZT514_W4_SLOW] = zt514_bit(w4, 3);
    // Bits 4 and 5 arrive inverted: a set bit is stored as 0 and a clear bit as 1. A status block
    // that lacks this word therefore yields 1 in these entries.
    s->w4[old101 ? 5 : 6] = uint8_t(!zt514_bit(w4, 4));
    s->w4[7] = uint8_t(!zt514_bit(w4, 5));
    s->w4[8] = zt514_bit(w4, 6);
    s->w4[ZT514_W4_LATCHED] = zt514_bit(w4, 7);
    // The next entry folds three bits into a number from 0 to 7 with bit 9 as the highest, so bits
    // 9 and 11 set and bit 10 clear give 4 + 1 = 5.
    s->w4[10] = zt514_bit(w4, 8);
    s->w4[ZT514_W4_GSM_STATE] =
        uint8_t(4 * zt514_bit(w4, 9) + 2 * zt514_bit(w4, 10) + zt514_bit(w4, 11));
    s->w4[ZT514_W4_NO_DOWNLOAD] = zt514_bit(w4, 12);
    s->w4[13] = zt514_bit(w4, 13);
    s->w4[ZT514_W4_NOTHING] = zt514_bit(w4, 14);
    s->w4[ZT514_W4_WRAPPED] = zt514_bit(w4, 15);
    std::memset(s->w5, 0, sizeof(s->w5));
    // The first eight entries line up with the channels: zt514_status_derived reads w5[t] and
    // w5[h] by channel number to form the derived alarm.
    for (unsigned b = 0; b < 12; ++b) s->w5[b] = zt514_bit(w5, b);
    s->w5[old101 ? 12 : ZT514_W5_MODEM_READY] = zt514_bit(w5, 12);
    s->w5[ZT514_W5_SMS_PRESENT] = zt514_bit(w5, 13);
    // Up to firmware 1.0.1 bits 14 and 15 are dropped, and entries 15 and 16 keep the 0 of the
    // memset.
    if (!old101) {
        s->w5[15] = zt514_bit(w5, 14);
        s->w5[16] = zt514_bit(w5, 15);
    }
    for (unsigned b = 0; b < 14; ++b) s->w6[b] = zt514_bit(w6, b);
}

// Firmware up to 1.0.2 has no per-channel logging switch, so each channel with a kind counts. The
// result is the stride of the partial sample buffer in zt514_partial_decode, so it must be counted
// again whenever the kinds or word 18 change.
void zt514_count_logged(zt514_status_t *s, const ztdp_version_t *fw) {
    const bool old102 = zt514_firmware_at_most(fw, 1, 0, 2);
    s->logged_count = 0;
    for (unsigned k = 0; k < ZT514_CHANNELS; ++k)
        if (s->kinds[k] != 0 && (old102 || s->w18[4 + k])) s->logged_count++;
}

// Needs kinds, values, w5 and the logged flags in w18[4 + k] already filled in, which is why the
// status decoder calls it last. Only logged channels are searched, and the lowest matching channel
// wins for both the temperature and kind 3.
void zt514_status_derived(zt514_status_t *s) {
    int t = -1, h = -1;
    for (int k = 0; k < ZT514_CHANNELS; ++k) {
        if (!s->w18[4 + k]) continue;
        if (t < 0 && zt514_is_temperature(s->kinds[k])) t = k;
        if (h < 0 && s->kinds[k] == 3) h = k;
    }
    s->dew_point = 0;
    s->mixing_ratio = 0;
    s->enthalpy = 0;
    // Without both channels there is nothing to compute: the three values stay 0, valid is 0 and
    // the alarm is set to 1.
    if (t < 0 || h < 0) {
        s->derived_valid = 0;
        s->derived_alarm = 1;
        return;
    }
    // These two raw readings are markers, not measurements, and must not enter the computation.
    // The results become markers in turn, yet derived_valid is still set to 1, so a reader has to
    // check the values as well as the flag.
    if (s->values[t] == 0x7FFF || s->values[h] == 0xFFFF) {
        s->dew_point = 0x7FFF;
        s->mixing_ratio = -1;
        s->enthalpy = 2147483647;
    } else {
        zt512_derived(int16_t(s->values[t]), s->values[h], &s->dew_point, &s->mixing_ratio,
                      &s->enthalpy);
    }
    s->derived_valid = 1;
    s->derived_alarm = uint8_t(s->w5[t] | s->w5[h]);
}

namespace {

// Status words 16-20 and the thresholds (21-36) into the block.
void zt514_settings_word(zt514_status_t *s, unsigned i, uint16_t w,
                         const ztdp_version_t *fw) {
    if (i == 16) {
        s->w16 = w;
    } else if (i == 17) {
        // The array order differs from the bit order: bits 0 to 10 keep their index, bits 14 and
        // 15 go to entries 11 and 12, and bits 11 to 13 go to entries 13 to 15.
        // zt514_config_encode undoes this mapping, so the two must change together.
        for (unsigned b = 0; b <= 10; ++b) s->w17[b] = zt514_bit(w, b);
        // For firmware up to 1.0.4 bits 14 and 15 are read as 0, whatever the logger sent.
        const bool old104 = zt514_firmware_at_most(fw, 1, 0, 4);
        s->w17[11] = old104 ? 0 : zt514_bit(w, 14);
        s->w17[12] = old104 ? 0 : zt514_bit(w, 15);
        for (unsigned b = 11; b <= 13; ++b) s->w17[b + 2] = zt514_bit(w, b);
    } else if (i == 18) {
        s->w18[0] = zt514_bit(w, 0);
        s->w18[1] = zt514_bit(w, 1);
        s->w18[2] = zt514_bit(w, 2);
        // Bit 3 is skipped: the fourth flag sits in bit 4, as in the w18_bits table of the
        // encoder.
        s->w18[3] = zt514_bit(w, 4);
        // Firmware up to 1.0.2 has no logging bits, so each channel is marked as logged. Later
        // code can then test w18[4 + k] without asking for the version.
        const bool old102 = zt514_firmware_at_most(fw, 1, 0, 2);
        for (unsigned k = 0; k < ZT514_CHANNELS; ++k)
            s->w18[4 + k] = old102 ? 1 : zt514_bit(w, 8 + k);
    } else if (i == 19) {
        s->period = uint8_t(w);
        s->w19_high = uint8_t(w >> 8);
    } else if (i == 20) {
        s->w20_low = uint8_t(w);
        s->w20_high = uint8_t(w >> 8);
    } else if (i >= 21 && i <= 36) {
        // Thresholds alternate A and B for each channel: word 21 is A of channel 0, word 22 is B
        // of channel 0, and word 36 is B of channel 7.
        unsigned k = (i - 21) / 2;
        if ((i - 21) % 2 == 0) s->threshold_a[k] = w;
        else s->threshold_b[k] = w;
    }
}

} // namespace

// The answer carries a run of words: the number of the first, their count, then the words
// themselves. The result is built in a local block and copied out only at the end, so a refused
// payload leaves the caller's status as it was.
int zt514_status_decode(const uint8_t *payload, uint32_t length, const ztdp_version_t *fw,
                        zt514_status_t *out) {
    if (!payload || length < 2) return ZT514_E_DATA;
    const uint32_t first = payload[0], count = payload[1];
    // The length must match the count exactly: a payload with first 7 and count 2 has 2 + 4 = 6
    // bytes. The second test keeps first + i inside the word arrays below.
    if (length != 2 * count + 2 || first + count > ZT514_STATUS_WORDS) return ZT514_E_DATA;
    // Words that weren't sent stay 0. The have flags tell a word sent as 0 from one not sent,
    // which matters where 0 would decode to something else.
    uint16_t w[ZT514_STATUS_WORDS] = {};
    bool have[ZT514_STATUS_WORDS] = {};
    for (uint32_t i = 0; i < count; ++i) {
        w[first + i] = zt514_le16(payload + 2 + 2 * i);
        have[first + i] = true;
    }
    zt514_status_t s;
    std::memset(&s, 0, sizeof(s));
    // Four channels share a word, four bits each: the kind of channel 5 is in word 1, bits 4 to 7.
    for (unsigned k = 0; k < ZT514_CHANNELS; ++k)
        s.kinds[k] = uint8_t((w[k / 4] >> (4 * (k % 4))) & 0xF);
    zt514_status_flags(w + 2, fw, &s);
    for (unsigned k = 0; k < ZT514_CHANNELS; ++k) s.values[k] = w[7 + k];
    s.w15_low = uint8_t(w[15]);
    s.w15_high = uint8_t(w[15] >> 8);
    // Only received words are applied. For old firmware zt514_settings_word would otherwise mark
    // the channels as logged from a word 18 that never came.
    for (unsigned i = 16; i <= 36; ++i)
        if (have[i]) zt514_settings_word(&s, i, w[i], fw);
    // The time is 32 bits, low word first. With neither word present it stays 0 instead of
    // becoming the epoch itself.
    if (have[37] || have[38]) s.logger_time = zt514_time(uint32_t(w[37]) | (uint32_t(w[38]) << 16));
    s.current_page = w[39];
    s.wrap_counter = w[40];
    // A low byte of 20 gives 113 - 40 = 73. The reset on the next line is needed because a word
    // that wasn't sent counts as 0 and would show up as 113.
    s.gsm_signal = uint8_t(113 - 2 * (w[41] & 0xFF));
    if (!have[41]) s.gsm_signal = 0;
    s.config_counter = uint8_t(w[41] >> 8);
    s.times[0] = uint8_t(w[42]);
    s.times[1] = uint8_t(w[42] >> 8);
    s.times[2] = uint8_t(w[43]);
    s.times[3] = uint8_t(w[43] >> 8);
    s.counters[0] = uint8_t(w[44]);
    s.counters[1] = uint8_t(w[44] >> 8);
    s.counters[2] = uint8_t(w[45]);
    s.counters[3] = uint8_t(w[45] >> 8);
    // The time is a 24-bit count of minutes: word 46 plus the low byte of word 47, whose high byte
    // is the sample count. Two zero words mean no partial samples, so partial_time stays 0 and
    // zt514_partial_decode returns at once.
    if (w[46] != 0 || w[47] != 0) {
        uint32_t minutes = w[46] + 65536u * (w[47] & 0xFF);
        s.partial_time = zt514_time(uint64_t(minutes) * 60u);
    }
    s.partial_count = uint8_t(w[47] >> 8);
    for (unsigned i = 0; i < ZT514_PARTIAL_VALUES; ++i) s.partial_values[i] = w[48 + i];
    // The order matters: both calls read the kinds and the word 18 flags set above, and the
    // derived values also need the channel values and w5.
    zt514_count_logged(&s, fw);
    zt514_status_derived(&s);
    s.valid = 1;
    *out = s;
    return 0;
}

// Byte pair j of the block is status word 16 + j, so zt514_config_decode can read the same layout
// back. Logging switches come from the logged array here, while the decoder puts them into w18[4 +
// k].
void zt514_config_encode(const zt514_settings_t *st, const ztdp_version_t *fw,
                         uint8_t out[ZT514_CONFIG_BLOCK]) {
    std::memset(out, 0, ZT514_CONFIG_BLOCK);
    out[0] = uint8_t(st->w16);
    out[1] = uint8_t(st->w16 >> 8);
    uint16_t w17 = 0;
    for (unsigned i = 0; i <= 10; ++i) w17 |= uint16_t((st->w17[i] ? 1u : 0u) << i);
    w17 |= uint16_t((st->w17[11] ? 1u : 0u) << 14);
    w17 |= uint16_t((st->w17[12] ? 1u : 0u) << 15);
    for (unsigned i = 13; i <= 15; ++i) w17 |= uint16_t((st->w17[i] ? 1u : 0u) << (i - 2));
    out[2] = uint8_t(w17);
    out[3] = uint8_t(w17 >> 8);
    static const unsigned w18_bits[4] = {0, 1, 2, 4};
    for (unsigned i = 0; i < 4; ++i)
        if (st->w18[i]) out[4] |= uint8_t(1u << w18_bits[i]);
    // Bits 8 to 15 of word 18 are the logging switches, hence the second byte of the pair.
    // Firmware up to 1.0.2 gets 0 there because it logs its channels without switches.
    if (!zt514_firmware_at_most(fw, 1, 0, 2))
        for (unsigned k = 0; k < ZT514_CHANNELS; ++k)
            if (st->logged[k]) out[5] |= uint8_t(1u << k);
    out[6] = st->period;
    out[7] = st->w19_high;
    out[8] = st->w20_low;
    out[9] = st->w20_high;
    for (unsigned k = 0; k < ZT514_CHANNELS; ++k) {
        out[10 + 4 * k] = uint8_t(st->threshold_a[k]);
        out[11 + 4 * k] = uint8_t(st->threshold_a[k] >> 8);
        out[12 + 4 * k] = uint8_t(st->threshold_b[k]);
        out[13 + 4 * k] = uint8_t(st->threshold_b[k] >> 8);
    }
}

// Updates an existing status in place: a short block changes only the words it holds, and an odd
// last byte is ignored. The derived values aren't computed again here.
int zt514_config_decode(const uint8_t *data, uint32_t length, const ztdp_version_t *fw,
                        zt514_status_t *s) {
    // Data word j is status word 16 + j: 0 word 16, 1 word 17, 2 word 18, 3 word 19 (the
    // logging period), 4 word 20, then the thresholds A[k], B[k].
    static const unsigned order[21] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                       27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    uint32_t words = length / 2;
    if (words > 21) return ZT514_E_DATA;
    for (uint32_t j = 0; j < words; ++j)
        zt514_settings_word(s, order[j], zt514_le16(data + 2 * j), fw);
    // Word 18 may have switched channels on or off, so the count has to follow it.
    zt514_count_logged(s, fw);
    return 0;
}

int zt514_server_encode(const char *first, const char *second, uint8_t out[32]) {
    char text[64];
    // snprintf returns the length the full text would have, so a text cut at 63 characters is
    // still seen as too long. At most 31 characters pass, which leaves at least one zero byte in
    // the 32-byte field.
    int n = std::snprintf(text, sizeof text, "%s:%s", first, second);
    if (n < 0 || n > 31) return SYS_ERROR_INVALID_PARAMETER;
    std::memset(out, 0, 32);
    std::memcpy(out, text, size_t(n));
    return 0;
}

void zt514_server_decode(const uint8_t in[32], char first[ZT514_SERVER1_SIZE],
                         char second[ZT514_SERVER2_SIZE]) {
    // The field may fill all 32 bytes without a terminator, so the length is bounded before the
    // colon is looked for.
    size_t len = 0;
    while (len < 32 && in[len] != 0) len++;
    // The first colon splits the field; later ones stay in the second part. "5000:host" gives
    // "5000" and "host", and with no colon the first part takes up to five characters and the
    // second is empty.
    const uint8_t *colon = static_cast<const uint8_t *>(std::memchr(in, ':', len));
    if (!colon) {
        zt514_copy_text(first, ZT514_SERVER1_SIZE, in, len, 5);
        std::memset(second, 0, ZT514_SERVER2_SIZE);
        return;
    }
    size_t head = size_t(colon - in);
    zt514_copy_text(first, ZT514_SERVER1_SIZE, in, head, 5);
    zt514_copy_text(second, ZT514_SERVER2_SIZE, colon + 1, len - head - 1, 23);
}

void zt514_name_decode(const uint8_t in[32], char name[ZT514_NAME_SIZE]) {
    size_t len = 0;
    while (len < 31 && in[len] != 0) len++;
    size_t start = 0;
    while (start < len && (in[start] == ' ' || in[start] == '\t')) start++;
    while (len > start && (in[len - 1] == ' ' || in[len - 1] == '\t')) len--;
    std::memset(name, 0, ZT514_NAME_SIZE);
    std::memcpy(name, in + start, len - start);
}

namespace {

const char k_zt514_separator[] = "\",\"";

// Texts joined by the separator into a 50-byte field: at most 49 characters.
void zt514_join(const char *const *texts, int count, uint8_t out[ZT514_TEXT_SIZE]) {
    // Three texts of at most 49 characters and two separators of 3 make 153 characters, which fits
    // the 158 bytes here. The cut to 49 happens after joining, so a long first text pushes the
    // later ones out.
    char joined[3 * ZT514_TEXT_SIZE + 8] = {};
    size_t n = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            std::memcpy(joined + n, k_zt514_separator, 3);
            n += 3;
        }
        size_t l = strnlen(texts[i], ZT514_TEXT_SIZE - 1);
        std::memcpy(joined + n, texts[i], l);
        n += l;
    }
    std::memset(out, 0, ZT514_TEXT_SIZE);
    std::memcpy(out, joined, std::min<size_t>(n, ZT514_TEXT_SIZE - 1));
}

// Texts of a 50-byte field split at the separator; the last takes the rest.
void zt514_split(const uint8_t *in, char (*texts)[ZT514_TEXT_SIZE], int count) {
    size_t len = 0;
    while (len < ZT514_TEXT_SIZE && in[len] != 0) len++;
    std::string_view all(reinterpret_cast<const char *>(in), len);
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        size_t end = i + 1 < count ? all.find(k_zt514_separator, at) : std::string_view::npos;
        if (end == std::string_view::npos) end = all.size();
        std::string_view part = at <= all.size() ? all.substr(at, end - at) : std::string_view();
        size_t n = std::min<size_t>(part.size(), ZT514_TEXT_SIZE - 1);
        std::memset(texts[i], 0, ZT514_TEXT_SIZE);
        if (n > 0) std::memcpy(texts[i], part.data(), n);
        // After the last text the position is set one past the end, so the remaining texts come
        // out empty instead of repeating the end of the field. "a\",\"b" split in three gives "a",
        // "b" and an empty text.
        at = end == all.size() ? all.size() + 1 : end + 3;
    }
}

} // namespace

void zt514_user_encode(const char code[ZT514_CODE_SIZE], const char texts[5][ZT514_TEXT_SIZE],
                       const char numbers[5][ZT514_NUMBER_SIZE], const ztdp_version_t *fw,
                       uint8_t out[ZT514_USER_DATA_SIZE]) {
    // Layout: the code in bytes 0 to 5, three joined texts from 6, two joined texts from 56, then
    // 16-byte numbers from 106. zt514_user_decode uses the same offsets and the same limit of
    // three numbers up to firmware 1.0.4.
    std::memset(out, 0, ZT514_USER_DATA_SIZE);
    std::memcpy(out, code, strnlen(code, ZT514_CODE_SIZE - 1));
    const char *first[3] = {texts[0], texts[1], texts[2]};
    const char *second[2] = {texts[3], texts[4]};
    zt514_join(first, 3, out + 6);
    zt514_join(second, 2, out + 56);
    const int numbers_kept = zt514_firmware_at_most(fw, 1, 0, 4) ? 3 : 5;
    for (int i = 0; i < numbers_kept; ++i)
        std::memcpy(out + 106 + 16 * i, numbers[i], strnlen(numbers[i], ZT514_NUMBER_SIZE));
}

void zt514_user_decode(const uint8_t in[ZT514_USER_DATA_SIZE], const ztdp_version_t *fw,
                       zt514_user_data_t *out) {
    // Numbers that old firmware doesn't hold stay empty because the whole record is cleared first.
    std::memset(out, 0, sizeof(*out));
    zt514_copy_text(out->code, ZT514_CODE_SIZE, in, 6, 5);
    zt514_split(in + 6, out->texts, 3);
    zt514_split(in + 56, out->texts + 3, 2);
    const int numbers = zt514_firmware_at_most(fw, 1, 0, 4) ? 3 : 5;
    for (int i = 0; i < numbers; ++i)
        zt514_copy_text(out->numbers[i], ZT514_NUMBER_SIZE, in + 106 + 16 * i, 16, 15);
    out->valid = 1;
}

uint16_t zt514_page_checksum(const uint8_t page[ZT514_PAGE_SIZE], uint32_t n, uint32_t h) {
    // The sum covers the 8-byte header and n * h samples of two bytes, so 2 channels with 10
    // samples give 48 bytes. Bytes 6 and 7 hold the stored sum and are left out; the total wraps
    // at 16 bits.
    uint32_t end = std::min<uint32_t>(8 + 2 * n * h, ZT514_PAGE_SIZE);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < end; ++i)
        if (i != 6 && i != 7) sum = uint16_t(sum + page[i]);
    return sum;
}

// Returns how many channels each sample of the page holds, or 0 when the page can't be used. Newer
// firmware gives the recorded channels as a bit mask in byte 0. The kinds come from the current
// status, not from the page.
uint32_t zt514_page_channels(const uint8_t page[ZT514_PAGE_SIZE], const zt514_status_t *s,
                             const ztdp_version_t *fw, uint8_t present[ZT514_CHANNELS]) {
    const bool old102 = zt514_firmware_at_most(fw, 1, 0, 2);
    std::memset(present, 0, ZT514_CHANNELS);
    // Old firmware marks a written page with bit 7 and records every channel.
    if (old102 && !(page[0] & 0x80)) return 0;
    uint32_t n = 0;
    for (unsigned k = 0; k < ZT514_CHANNELS; ++k) {
        bool recorded = old102 || (page[0] >> k) & 1;
        if (recorded && s->kinds[k] != 0) {
            present[k] = 1;
            n++;
        }
    }
    const uint32_t h = page[5];
    // The last sample byte is at index 2 * n * h + 7 and must lie inside the page. This test comes
    // before the checksum, which would merely cap an oversized count.
    if (n == 0 || 2 * n * h + 7 >= ZT514_PAGE_SIZE) return 0;
    if (zt514_page_checksum(page, n, h) != zt514_le16(page + 6)) return 0;
    return n;
}

// Pages below the ring's first page aren't part of the sample ring, so a step from there, or from
// the last page, lands on the first ring page.
uint16_t zt514_next_page(uint16_t page) {
    return page >= ZT514_PAGES - 1 || page < ZT514_RING_FIRST ? ZT514_RING_FIRST
                                                               : uint16_t(page + 1);
}

// Once the ring has wrapped, the page after the current one holds the oldest data: current page
// 100 gives 101. Before that, or when the current page is the last one, the oldest is the first
// ring page.
uint16_t zt514_oldest_page(const zt514_status_t *s) {
    return s->w4[ZT514_W4_WRAPPED] && s->current_page + 1 < ZT514_PAGES
               ? uint16_t(s->current_page + 1)
               : ZT514_RING_FIRST;
}

// Works like zt514_status_derived, but picks its channels from those present in this record. The
// publish flags come from the first three word 18 switches and stay 0 when either channel is
// missing, so the zeros above aren't taken for results.
void zt514_record_derived(zt514_record_t *r, const zt514_status_t *s) {
    int t = -1, h = -1;
    for (int k = 0; k < ZT514_CHANNELS; ++k) {
        if (!r->present[k]) continue;
        if (t < 0 && zt514_is_temperature(s->kinds[k])) t = k;
        if (h < 0 && s->kinds[k] == 3) h = k;
    }
    r->dew_point = 0;
    r->mixing_ratio = 0;
    r->enthalpy = 0;
    r->publish_dew_point = r->publish_mixing_ratio = r->publish_enthalpy = 0;
    if (t < 0 || h < 0) return;
    if (r->values[t] == 0x7FFF || r->values[h] == 0xFFFF) {
        r->dew_point = 0x7FFF;
        r->mixing_ratio = -1;
        r->enthalpy = 2147483647;
    } else {
        zt512_derived(int16_t(r->values[t]), r->values[h], &r->dew_point, &r->mixing_ratio,
                      &r->enthalpy);
    }
    r->publish_dew_point = s->w18[0];
    r->publish_mixing_ratio = s->w18[1];
    r->publish_enthalpy = s->w18[2];
}

void zt514_pages_decode(const uint8_t *image, const uint8_t valid[ZT514_PAGES],
                        const zt514_status_t *s, const ztdp_version_t *fw, int32_t *previous,
                        std::vector<zt514_record_t> *out, uint32_t *pages) {
    // Reading must begin at the oldest page: samples no later than *previous are dropped, so
    // starting with a newer page would lose the older ones.
    uint16_t page = s->w4[ZT514_W4_WRAPPED] && s->current_page <= 254
                        ? uint16_t(s->current_page + 1)
                        : ZT514_RING_FIRST;
    if (page < ZT514_RING_FIRST) page = ZT514_RING_FIRST;
    // Goes round the ring once at most; pages not read or not decodable are passed over without
    // ending the walk.
    for (unsigned i = 0; i < ZT514_RING_PAGES; ++i, page = zt514_next_page(page)) {
        if (!valid[page]) continue;
        const uint8_t *p = image + size_t(page) * ZT514_PAGE_SIZE;
        uint8_t present[ZT514_CHANNELS];
        const uint32_t n = zt514_page_channels(p, s, fw, present);
        if (n == 0) continue;
        const uint32_t period = p[1];
        const uint32_t minutes = p[2] | (p[3] << 8) | (uint32_t(p[4]) << 16);
        const uint32_t h = p[5];
        bool used = false;
        for (uint32_t j = 0; j < h; ++j) {
            // Sample times are the page's start plus j periods, all in minutes: start 1000, period
            // 10 and j = 3 give minute 1030. The 64-bit arithmetic lets zt514_time see an
            // overflow.
            int32_t t = zt514_time(uint64_t(minutes) * 60u + uint64_t(j) * period * 60u);
            // Keeps the output strictly ascending and free of repeats when a page is read again
            // after it has grown: only its new samples pass.
            if (t == 0 || t <= *previous) continue;
            zt514_record_t r;
            std::memset(&r, 0, sizeof(r));
            r.time = t;
            // Samples are stored one after another with only the present channels in them. With n
            // = 3, sample 2 starts at byte 8 + 12 = 20, and m counts the stored values while k
            // counts the channels.
            const uint8_t *v = p + 8 + 2 * n * j;
            for (unsigned k = 0, m = 0; k < ZT514_CHANNELS; ++k) {
                if (!present[k]) continue;
                r.present[k] = 1;
                r.values[k] = zt514_le16(v + 2 * m++);
            }
            zt514_record_derived(&r, s);
            out->push_back(r);
            *previous = t;
            used = true;
        }
        // Counts only pages that gave at least one new sample.
        if (used) ++*pages;
    }
}

void zt514_partial_decode(const zt514_status_t *s, int32_t *previous,
                          std::vector<zt514_record_t> *out) {
    if (s->partial_time == 0 || s->logged_count == 0) return;
    uint8_t logged[ZT514_CHANNELS] = {};
    for (unsigned k = 0; k < ZT514_CHANNELS; ++k)
        logged[k] = uint8_t(s->kinds[k] != 0 && s->w18[4 + k]);
    // Sample 0 is the newest, taken at partial_time, and higher numbers lie further back. Counting
    // down gives ascending times: with 3 samples and a period of 10 minutes the offsets are 20, 10
    // and 0 minutes.
    for (int i = int(s->partial_count) - 1; i >= 0; --i) {
        int32_t t = s->partial_time - i * int32_t(s->period) * 60;
        if (t <= *previous) continue;
        // The values of one sample follow each other; the buffer holds at most 24.
        if (uint32_t(i + 1) * s->logged_count > ZT514_PARTIAL_VALUES) continue;
        zt514_record_t r;
        std::memset(&r, 0, sizeof(r));
        r.time = t;
        for (unsigned k = 0, j = 0; k < ZT514_CHANNELS; ++k) {
            if (!logged[k]) continue;
            r.present[k] = 1;
            // With 2 logged channels, sample 2 takes values 4 and 5. The stride is logged_count,
            // so j must advance for logged channels only.
            r.values[k] = s->partial_values[j + unsigned(i) * s->logged_count];
            j++;
        }
        zt514_record_derived(&r, s);
        out->push_back(r);
        *previous = t;
    }
}

// The ask callback gets a first page and a number of page pairs, and is expected to mark what
// arrived in the same valid array; progress is judged from that array, not from the return code
// alone.
int zt514_read_chunks(uint16_t s, uint32_t n, bool direct, const uint8_t valid[ZT514_PAGES],
                      const std::function<int(uint16_t, uint16_t)> &ask) {
    // A limit of one full ring means that no page appears twice in the list built below.
    if (s >= ZT514_PAGES || n < 1 || n > ZT514_RING_PAGES) return ZT514_E_STATE;
    std::vector<uint16_t> ring;
    for (uint16_t p = s < ZT514_RING_FIRST ? ZT514_RING_FIRST : s; ring.size() < n;
         p = zt514_next_page(p))
        ring.push_back(p);
    auto missing = [&](uint32_t from, uint32_t count) {
        uint32_t m = 0;
        for (uint32_t i = from; i < from + count; ++i) m += valid[ring[i]] ? 0 : 1;
        return m;
    };
    // A block is worth asking for when at least two pages and at least a third of it are missing:
    // for 22 pages that means 8 or more. Fewer gaps are left to the single-page pass.
    auto wanted = [](uint32_t m, uint32_t count) { return m >= 2 && 3 * m >= count; };
    uint32_t pos = 0;
    while (pos < n) {
        const uint32_t remaining = n - pos;
        uint32_t chunk = direct ? 22 : 2;
        // A remainder of up to 24 pages is taken in one go, which avoids a tiny last chunk after
        // one of 22.
        if (direct && remaining <= 24) chunk = remaining;
        chunk = std::min(chunk, remaining);
        const uint16_t first = ring[pos];
        // With first 250 and a chunk of 22 the cut is 254 - 250 + 1 = 5 pages, of which two pairs
        // are asked. With first 253 the cut is 2, so up to three pages are skipped and reading
        // resumes at the ring's start.
        if (first + chunk - 1 > 254) {
            // Pairs never pass the ring's end: the chunk ends at page 254, and the last pages
            // before page 2 are left to the single-page pass when little is left of it.
            uint32_t cut = first <= 254 ? 254u - first + 1 : 0;
            if (cut <= 2) {
                pos += std::min<uint32_t>(ZT514_PAGES - first, remaining);
                continue;
            }
            chunk = cut;
        }
        // A single page has no pair: the single-page pass reads it.
        if (chunk < 2 || (direct && !wanted(missing(pos, chunk), chunk))) {
            pos += chunk;
            continue;
        }
        // An error in the first two attempts is forgiven, and if enough pages arrived anyway the
        // loop ends without a repeat. Only an error in the third attempt ends the whole read.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            int rc = ask(first, uint16_t(chunk / 2));
            if (rc != 0 && attempt == 3) return rc;
            if (!wanted(missing(pos, chunk), chunk)) break;
        }
        // The missing pages at the chunk's end are asked again with the next chunk.
        uint32_t back = 0;
        while (back + 1 < chunk && !valid[ring[pos + chunk - 1 - back]]) back++;
        // If the last 3 of 22 pages are missing, the position moves by 19. The limit on back
        // leaves a step of at least one page, so the outer loop always ends. An odd chunk's
        // unpaired last page is carried over the same way.
        pos += chunk - back;
    }
    return 0;
}

int zt514_sms_parse(const char *text, uint32_t length, zt514_sms_t *out, bool *stored,
                    bool *no_more) {
    *stored = false;
    *no_more = false;
    // A return of 0 doesn't mean a message was stored: *stored tells that, and *no_more reports
    // that the logger has none left. The output record is written only after the text has passed
    // all checks.
    if (length > 255) return ZT514_E_DATA;
    std::string_view all(text, length);
    if (all == "NO SMS") {
        *no_more = true;
        return 0;
    }
    if (all == "MODEM NOT READY") return ZT514_E_NOT_READY;
    // The quoted field that begins at or after *at; false when there is none.
    size_t at = 0;
    // Each call moves the shared position past the closing quote, so the fields must be read in
    // order: status, sender, then the candidates for the date.
    auto field = [&](std::string_view *value) {
        size_t open = all.find('"', at);
        if (open == std::string_view::npos) return false;
        size_t close = all.find('"', open + 1);
        if (close == std::string_view::npos) return false;
        *value = all.substr(open + 1, close - open - 1);
        at = close + 1;
        return true;
    };
    std::string_view status, sender;
    if (!field(&status)) return ZT514_E_DATA;
    // Messages the modem sent or has yet to send aren't received ones: they are passed over with
    // success and *stored still false.
    if (status == "STO SENT" || status == "STORED SENT" || status == "STO UNSENT" ||
        status == "STORED UNSENT")
        return 0;
    if (status != "REC READ" && status != "REC UNREAD" && status != "ALL") return ZT514_E_DATA;
    if (!field(&sender)) return ZT514_E_DATA;
    if (sender.size() > ZT514_SMS_SENDER_SIZE - 1) return ZT514_E_STATE;
    bool dated = false;
    std::tm tm{};
    // Up to four non-empty fields are tried, since other quoted fields may stand before the date.
    // Empty ones don't use up a try.
    for (int tried = 0; tried < 4 && !dated;) {
        std::string_view f;
        if (!field(&f)) break;
        if (f.empty()) continue;
        tried++;
        // A date such as "24/05/17,10:20:30+08" has exactly 20 characters. All eight parts must
        // convert, otherwise the next field is tried.
        if (f.size() != 20) continue;
        char buf[21];
        std::memcpy(buf, f.data(), 20);
        buf[20] = 0;
        int y, mo, d, h, mi, sec, zone;
        char sign;
        if (std::sscanf(buf, "%d/%d/%d,%d:%d:%d%c%d", &y, &mo, &d, &h, &mi, &sec, &sign,
                        &zone) != 8)
            continue;
        tm = std::tm{};
        tm.tm_year = y + 2000 - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = sec;
        // -1 lets mktime work out itself whether summer time applies on that date.
        tm.tm_isdst = -1;
        dated = true;
    }
    if (!dated) return ZT514_E_STATE;
    // The message text starts after the first line end that follows the date field. Quotes inside
    // the text therefore never reach the field reader.
    size_t line = all.find("\r\n", at);
    if (line == std::string_view::npos) return ZT514_E_DATA;
    std::string_view body = all.substr(line + 2);
    if (body.size() >= 6 && body.substr(body.size() - 6) == "\r\nOK\r\n")
        body.remove_suffix(6);
    if (body.size() < 2) return ZT514_E_DATA;
    // Cut to leave room for the terminator, which the memset of the whole record below provides.
    body = body.substr(0, ZT514_SMS_TEXT_SIZE - 1);
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.remove_suffix(1);
    std::memset(out, 0, sizeof(*out));
    out->time = int32_t(std::mktime(&tm));
    std::memcpy(out->text, body.data(), body.size());
    std::memcpy(out->sender, sender.data(), sender.size());
    *stored = out->text[0] != 0 || out->sender[0] != 0;
    return 0;
}

// "SMS:1010" gives 1, 0, 1, 0. A modem that isn't ready has its own code, so it can be told from a
// malformed answer; results is written only on success.
int zt514_sms_test_decode(const char *text, uint32_t length, uint8_t results[4]) {
    std::string_view t(text, length);
    if (t.empty()) return ZT514_E_DATA;
    if (t == "OFF MODEM") return ZT514_E_DATA;
    if (t == "MODEM NOT READY" || t == "GSM NOT READY") return ZT514_E_NOT_READY;
    if (t.size() != 8 || t.substr(0, 4) != "SMS:") return ZT514_E_DATA;
    for (int i = 0; i < 4; ++i) results[i] = t[4 + i] == '1' ? 1 : 0;
    return 0;
}

void zt514_operator_answer(const char *text, uint32_t length, char answer[128]) {
    std::memset(answer, 0, 128);
    std::string_view t(text, strnlen(text, length));
    // The cut at 127 characters keeps the last of the 128 cleared bytes as terminator.
    auto put = [&](std::string_view v) {
        v = v.substr(0, 127);
        std::memcpy(answer, v.data(), v.size());
    };
    if (t.substr(0, 6) != "+CUSD:") {
        put("Blad przy wysylaniu kodu operatora");
        return;
    }
    std::string_view rest = t.substr(6, 256);
    // Skips the spaces and the status number, so that "+CUSD: 0,\"text\",15" leaves ",\"text\",15"
    // for the quoted case.
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') i++;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') i++;
    rest.remove_prefix(i);
    if (rest.size() >= 2 && rest[0] == ',' && rest[1] == '"') {
        std::string_view quoted = rest.substr(2);
        // The closing '",' before the coding number sits among the last characters: looked
        // for over two spans of four positions back from the end.
        for (size_t back = 1; back <= 8 && back + 1 <= quoted.size(); ++back) {
            // The search runs from the end so that quotes inside the operator's text stay in it.
            // For text\",15 of 8 characters, the quote at index 4 is found with back = 3.
            size_t at = quoted.size() - back - 1;
            if (quoted[at] == '"' && quoted[at + 1] == ',') {
                quoted = quoted.substr(0, at);
                break;
            }
        }
        put(quoted);
    } else {
        put(rest);
    }
}

// A code that fills the capacity without a terminator is refused, as are an empty one and one too
// long for the order record. "*101#" passes; a space or a letter doesn't.
bool zt514_operator_code_valid(const char *code, uint32_t capacity) {
    size_t n = strnlen(code, capacity);
    if (n == 0 || n >= capacity || n > ZT514_OPERATOR_CODE_SIZE - 1) return false;
    return std::strspn(code, "0123456789*#+") == n;
}
