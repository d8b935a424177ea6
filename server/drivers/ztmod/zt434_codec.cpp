#include "ztmod/zt434_codec.h"

#include <cstring>

#include "ztmod/zt43x_settings.h"

namespace {

// The eight-channel frame arrives without its first channel's five characters.
constexpr size_t zt434_eight_channel_block = 45;
constexpr size_t zt434_block_max = 59;

uint32_t zt434_be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

size_t zt434_status_bytes(uint8_t format) {
    return format == 1 ? ZT434_STATUS_BYTES_1 : format == 2 ? ZT434_STATUS_BYTES_2 : 0;
}

int zt434_decode_k480(const uint8_t *block, size_t room, k480_data_t *d) {
    std::memset(d, 0, sizeof *d);
    if (room < 1) return ZT434_E_INVALID;
    const size_t n = block[0];
    if (n == 0) return 0; // no sensor
    if (n > zt434_block_max) {
        d->kind = K480_KIND_UNKNOWN;
        return 0;
    }
    if (room - 1 < n) return ZT434_E_INVALID;
    const uint8_t *b = block + 1;
    uint8_t frame[K480_FRAME_MAX];
    size_t at = 0;
    frame[at++] = 0x00;
    if (n == zt434_eight_channel_block) {
        for (size_t i = 0; i < 5; ++i) frame[at++] = b[i] & 0x3F;
        for (size_t i = 0; i < 5; ++i) frame[at++] = '-';
        for (size_t i = 5; i < n; ++i) frame[at++] = b[i] & 0x3F;
    } else {
        for (size_t i = 0; i < n; ++i) frame[at++] = b[i] & 0x3F;
    }
    frame[at++] = K480_CR;
    // The eight-channel reading's channel states start absent: the frame fills them.
    std::memset(d->k9.state, K480_CH_ABSENT, sizeof d->k9.state);
    d->k9.avg_state = K480_CH_ABSENT;
    k480_frame_to_data(frame, at, d);
    return 0;
}

int zt434_decode_status(const uint8_t *p, size_t size, uint8_t format, zt434_status_t *s) {
    const size_t want = zt434_status_bytes(format);
    if (want == 0) return ZT434_E_FORMAT;
    if (size != want) return ZT434_E_INVALID;
    std::memset(s, 0, sizeof *s);
    s->status1 = p[0];
    std::memcpy(s->block1, p + 1, 4);
    std::memcpy(s->block2, p + 5, 2);
    s->status2 = p[7];
    s->status3 = p[8];
    std::memcpy(s->blocks, p + 9, 16);
    size_t at = 25;
    if (format == 2) {
        std::memcpy(s->name, p + at, 16);
        s->name[16] = '\0';
        at += 16;
    }
    std::memcpy(s->bytes, p + at, 5);
    s->counter = zt434_be32(p + at + 5);
    for (int i = 0; i < ZT434_INPUTS; ++i)
        s->values[i] = uint16_t(p[at + 9 + 2 * i] << 8 | p[at + 10 + 2 * i]);
    at += 17;
    return zt434_decode_k480(p + at, size - at, &s->k480);
}

size_t zt434_encode_settings(const zt434_settings_t *s, uint8_t format, uint8_t *out) {
    if (format != 1 && format != 2) return 0;
    std::memset(out, 0, 62);
    zt43x_encode_settings_head(s, out);
    size_t at = 25;
    if (format == 2) {
        zt43x_put_text(out + at, s->text16, 16);
        at += 16;
    }
    zt43x_put_text(out + at, s->text1, 8);
    zt43x_put_text(out + at + 8, s->text2, 8);
    std::memcpy(out + at + 16, s->bytes, 5);
    return at + 21;
}
