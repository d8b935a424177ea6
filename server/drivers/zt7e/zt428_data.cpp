#include "zt7e/zt428_data.h"

#include <cstring>

#include "common/sys/error.h"
#include "zt7e/zt7e_link.h"

void zt428_text_value(const uint8_t f[5], uint8_t *state, int16_t *value) {
    if (f[0] == '?') {
        *state = K480_CH_ABSENT;
        return;
    }
    int v = 0;
    for (int i = 1; i < 5; i++)
        v = v * 10 + (f[i] - '0');
    if (f[0] == '-')
        v = -v;
    else
        v += (f[0] - '0') * 10000;
    *state = K480_CH_VALID;
    *value = int16_t(uint16_t(v));
}

void zt428_text_reading(const uint8_t t[ZT428_TEXT_CHANNEL], k480_data_t *out) {
    *out = k480_data_t{};
    out->kind = 9;
    k480_kind9_t &k = out->k9;
    k.a = (t[0] >> 2) & 1;
    k.six_char = 0;
    // Four characters 0x30 + nibble: character 3 holds bits 15-12, 4 bits 11-8, 1 bits 7-4 and
    // 2 bits 3-0.
    auto nib = [&](int i) { return uint16_t((t[i] - 0x30) & 0x0F); };
    k.serial = uint16_t(nib(3) << 12 | nib(4) << 8 | nib(1) << 4 | nib(2));
    zt428_text_value(t + 5, &k.avg_state, &k.avg_value);
    for (int i = 0; i < 8; i++)
        zt428_text_value(t + 10 + 5 * i, &k.state[i], &k.value[i]);
}

namespace {

int channel(const uint8_t *d, uint32_t n, uint32_t rain_factor, zt428_slot_t *slot) {
    if (n == 0) return 0;
    if (n == 4) {
        slot->state = ZT428_SLOT_COUNTER;
        const uint32_t v = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 |
                           uint32_t(d[3]) << 24;
        slot->rain.counter = v * rain_factor;
        slot->rain.zero = 0;
        return 0;
    }
    if (n == ZT428_TEXT_CHANNEL) {
        zt428_text_reading(d, &slot->reading);
        slot->state = ZT428_SLOT_READING;
        return 0;
    }
    if (n > ZT428_FRAME_CHANNEL_MAX) return SYS_ERROR_INVALID_DATA;
    // The frame's bytes between its leading 0x00 and its CR, parity marks dropped.
    uint8_t frame[ZT428_FRAME_CHANNEL_MAX + 2];
    frame[0] = 0x00;
    for (uint32_t i = 0; i < n; i++)
        frame[1 + i] = d[i] & 0x3F;
    frame[1 + n] = K480_CR;
    if (!k480_frame_to_data(frame, n + 2, &slot->reading)) return SYS_ERROR_INVALID_DATA;
    slot->state = ZT428_SLOT_READING;
    return 0;
}

} // namespace

int zt428_data_block(const uint8_t *b, size_t size, uint16_t firmware, uint32_t rain_factor,
                     zt428_slot_t slots[ZT428_CHANNELS]) {
    zt428_slot_t parsed[ZT428_CHANNELS];
    memset(parsed, 0, sizeof parsed);
    const bool with_counter = firmware > ZT428_FW(1, 4);
    const uint32_t first = with_counter ? 0 : 1;
    const size_t at0 = with_counter ? 6 : 5;
    if (size < at0) return SYS_ERROR_INVALID_DATA;
    size_t at = at0;
    for (uint32_t ch = first; ch < ZT428_CHANNELS; ch++) {
        const uint32_t n = b[1 + ch - first];
        if (n > size - at) return SYS_ERROR_INVALID_DATA;
        if (channel(b + at, n, rain_factor, &parsed[ch]) != 0) return SYS_ERROR_INVALID_DATA;
        at += n;
    }
    memcpy(slots, parsed, sizeof parsed);
    return 0;
}

int zt428_log_records(const uint8_t *buffer, size_t size, uint32_t count, uint16_t firmware,
                      uint32_t rain_factor, zt428_log_record_t *records) {
    size_t at = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (size - at < 7) return SYS_ERROR_INVALID_DATA;
        const uint8_t *r = buffer + at;
        const size_t block = r[6];
        if (block > size - at - 6) return SYS_ERROR_INVALID_DATA;
        if (zt7e_clock_time(r, &records[i].time) != 0) return SYS_ERROR_INVALID_DATA;
        if (zt428_data_block(r + 6, block, firmware, rain_factor, records[i].slots) != 0)
            return SYS_ERROR_INVALID_DATA;
        at += 6 + block;
    }
    return 0;
}
