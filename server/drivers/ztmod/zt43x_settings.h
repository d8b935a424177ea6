// The head the ZT432's and the ZT434's settings blocks both begin with.
#pragma once

#include <cstdint>
#include <cstring>

// 25 bytes: 1 when the two texts differ (else 0), block4, block2, byte1, byte2, then the four
// words, each low byte first. Settings is either model's settings record.
template <typename Settings> void zt43x_encode_settings_head(const Settings *s, uint8_t *out) {
    out[0] = strncmp(s->text1, s->text2, sizeof s->text1) != 0 ? 1 : 0;
    std::memcpy(out + 1, s->block4, 4);
    std::memcpy(out + 5, s->block2, 2);
    out[7] = s->byte1;
    out[8] = s->byte2;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[9 + 4 * i + j] = uint8_t(s->words[i] >> (8 * j));
}

// A text into its fixed field of `width` bytes of a block cleared before: its characters up to
// the field's width, no terminator when it fills the field.
inline void zt43x_put_text(uint8_t *field, const char *text, size_t width) {
    std::memcpy(field, text, strnlen(text, width));
}
