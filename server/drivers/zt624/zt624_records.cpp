// The ZT624 and ZT626 records: each layout is a table of fields (record offset, block offset,
// how the bytes are taken, how many, the level from which the field exists), run one way to
// decode a block and the other way to encode it.
#include "zt624/zt624_records.h"

#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "zt622/zt622_blocks.h"

namespace {

enum class take : uint8_t {
    bytes,  // copied as they stand
    be16,   // 16-bit values, big-endian in the block, little-endian in the record
    be32,   // 32-bit values likewise
    byte32, // one block byte each, zero-extended into 32 bits
};

struct field {
    uint16_t at;   // record offset
    uint16_t from; // block offset
    take how;
    uint8_t count; // bytes for `bytes`, values otherwise
    uint8_t level = 0;
};

template <size_t N> constexpr uint32_t block_end(const field (&rows)[N]) {
    uint32_t end = 0;
    for (const field &f : rows) {
        const uint32_t span = f.how == take::be16   ? 2u * f.count
                              : f.how == take::be32 ? 4u * f.count
                                                    : f.count;
        if (f.from + span > end) end = f.from + span;
    }
    return end;
}

template <size_t N>
void decode(const field (&rows)[N], const uint8_t *block, uint32_t level, uint8_t *record) {
    for (const field &f : rows) {
        if (f.level > level) continue;
        const uint8_t *s = block + f.from;
        uint8_t *d = record + f.at;
        for (uint32_t i = 0; i < f.count; ++i) {
            switch (f.how) {
            case take::bytes:
                d[i] = s[i];
                break;
            case take::be16:
                vqx::put_le16(d + 2 * i, vqx::get_be16(s + 2 * i));
                break;
            case take::be32:
                vqx::put_le32(d + 4 * i, vqx::get_be32(s + 4 * i));
                break;
            case take::byte32:
                vqx::put_le32(d + 4 * i, s[i]);
                break;
            }
        }
    }
}

template <size_t N>
void encode(const field (&rows)[N], const uint8_t *record, uint32_t level, uint8_t *block) {
    for (const field &f : rows) {
        if (f.level > level) continue;
        const uint8_t *s = record + f.at;
        uint8_t *d = block + f.from;
        for (uint32_t i = 0; i < f.count; ++i) {
            switch (f.how) {
            case take::bytes:
                d[i] = s[i];
                break;
            case take::be16:
                vqx::put_be16(d + 2 * i, vqx::get_le16(s + 2 * i));
                break;
            case take::be32:
                vqx::put_be32(d + 4 * i, vqx::get_le32(s + 4 * i));
                break;
            case take::byte32:
                d[i] = uint8_t(vqx::get_le32(s + 4 * i));
                break;
            }
        }
    }
}

using t = take;

constexpr field k_zt624_identity[] = {
    {0, 0, t::be32, 1},   {4, 4, t::be32, 1},    {8, 8, t::bytes, 10}, {18, 18, t::be16, 1},
    {20, 20, t::bytes, 6}, {26, 26, t::be16, 1}, {28, 28, t::bytes, 3},
};
static_assert(block_end(k_zt624_identity) == ZT624_OBJECT_SIZE);

constexpr field k_zt626_identity[] = {
    {0, 0, t::be32, 2},    {8, 8, t::bytes, 6},    {16, 14, t::be32, 2}, {24, 22, t::bytes, 4},
    {28, 26, t::be16, 1},  {30, 28, t::bytes, 6},  {36, 34, t::be16, 1}, {38, 36, t::bytes, 2},
    {40, 38, t::byte32, 1}, {44, 39, t::byte32, 1},
};
static_assert(block_end(k_zt626_identity) == ZT626_OBJECT_SIZE);

// The 32-bit value whose block 0 stands as -1 in the record.
constexpr size_t k_zt624_minus_one = 12, k_zt624_minus_one_from = 6;
constexpr field k_zt624_settings[] = {
    {4, 0, t::be32, 1},     {8, 4, t::bytes, 2},     {12, 6, t::be32, 1},
    {16, 10, t::be16, 4},   {24, 18, t::bytes, 6},   {30, 24, t::be16, 5},
    {40, 34, t::bytes, 4},  {44, 38, t::be16, 4},    {52, 46, t::bytes, 4},
    {56, 50, t::be16, 12},  {80, 74, t::bytes, 1},   {82, 75, t::be16, 4},
    {90, 83, t::bytes, 1},  {92, 84, t::be16, 4},    {100, 92, t::bytes, 1},
    {102, 101, t::be16, 1}, {104, 93, t::be16, 4},   {112, 103, t::bytes, 12},
    {124, 115, t::be16, 6}, {136, 127, t::bytes, 1}, {138, 128, t::be16, 4},
    {146, 136, t::bytes, 3}, {150, 139, t::be16, 5},
};
static_assert(block_end(k_zt624_settings) == ZT624_SETTINGS_BLOCK);

constexpr field k_zt624_setup[] = {
    {4, 0, t::byte32, 27},   {112, 27, t::bytes, 1},  {114, 28, t::be16, 1},
    {116, 30, t::bytes, 8},  {124, 38, t::be16, 2},   {128, 42, t::be32, 1},
    {132, 46, t::bytes, 22}, {156, 68, t::bytes, 17}, {174, 85, t::bytes, 79},
    {256, 164, t::be32, 1},  {260, 168, t::bytes, 1}, {262, 169, t::be16, 1},
    {264, 171, t::bytes, 5}, {270, 176, t::be16, 5},  {280, 186, t::bytes, 5},
    {286, 191, t::be16, 4},
};
static_assert(block_end(k_zt624_setup) == ZT624_SETUP_BLOCK);

constexpr field k_zt624_block1[] = {
    {4, 0, t::be32, 6},    {28, 24, t::be16, 2},   {32, 28, t::bytes, 16},  {48, 44, t::be32, 1},
    {52, 48, t::bytes, 1}, {56, 49, t::be32, 1},   {60, 53, t::bytes, 3},   {64, 56, t::be16, 2},
    {68, 60, t::bytes, 2}, {70, 62, t::be16, 23},  {116, 108, t::bytes, 3}, {120, 111, t::be16, 2},
    {124, 115, t::bytes, 4}, {128, 119, t::be16, 6},
};
static_assert(block_end(k_zt624_block1) == ZT624_BLOCK1_SIZE);

// Block 4 without its second byte (0 stands as 66) and the text's end.
constexpr field k_zt624_block4[] = {
    {144, 0, t::bytes, 1},   {146, 2, t::bytes, 1},  {147, 3, t::bytes, 15},
    {164, 19, t::bytes, 16}, {184, 35, t::bytes, 1}, {186, 36, t::bytes, 48},
    {252, 84, t::be32, 1},   {256, 88, t::be16, 3},
};
static_assert(block_end(k_zt624_block4) == ZT624_BLOCK4_SIZE);

constexpr field k_zt624_block16[] = {
    {276, 0, t::bytes, 8}, {284, 8, t::bytes, 1}, {288, 9, t::be32, 1}, {292, 13, t::bytes, 55},
};
constexpr size_t k_zt624_entries_at = 348, k_zt624_entries_from = 68, k_zt624_entries = 9;
static_assert(block_end(k_zt624_block16) == k_zt624_entries_from);
static_assert(k_zt624_entries_from + 7 * k_zt624_entries == ZT624_BLOCK16_SIZE);

constexpr size_t k_zt626_minus_one = 16, k_zt626_minus_one_from = 6;
constexpr field k_zt626_settings[] = {
    {4, 0, t::be32, 1, 1},     {8, 4, t::byte32, 1, 1},   {12, 5, t::byte32, 1, 1},
    {16, 6, t::be32, 1, 1},    {20, 10, t::be16, 2, 1},   {24, 14, t::bytes, 15, 1},
    {40, 29, t::be16, 11, 1},  {62, 51, t::bytes, 1, 1},  {64, 52, t::be16, 4, 1},
    {72, 60, t::bytes, 1, 1},  {74, 61, t::be16, 4, 1},   {82, 69, t::bytes, 1, 1},
    {84, 70, t::be16, 8, 1},   {100, 86, t::bytes, 4, 1}, {104, 90, t::be16, 3, 1},
    {110, 96, t::be16, 4, 2},  {118, 104, t::be16, 2, 3}, {122, 108, t::be16, 1, 4},
    {124, 110, t::be16, 5, 5}, {134, 120, t::be16, 4, 6},
};
static_assert(block_end(k_zt626_settings) == ZT626_SETTINGS_BLOCK);

constexpr field k_zt626_setup[] = {
    {4, 0, t::bytes, 2, 1},    {8, 2, t::be32, 1, 1},     {12, 6, t::be16, 1, 1},
    {14, 8, t::bytes, 32, 1},  {46, 40, t::be16, 2, 1},   {52, 44, t::byte32, 42, 1},
    {220, 86, t::bytes, 1, 1}, {222, 87, t::be16, 1, 1},  {224, 89, t::be32, 1, 1},
    {228, 93, t::bytes, 5, 1}, {234, 98, t::be16, 1, 1},  {236, 100, t::bytes, 5, 1},
    {242, 105, t::be16, 2, 1}, {246, 109, t::bytes, 1, 2}, {248, 110, t::be16, 1, 7},
};
static_assert(block_end(k_zt626_setup) == ZT626_SETUP_BLOCK);

// Block 1 without its first two bytes (a flag; 0 stands as 66) and the text's end.
constexpr field k_zt626_block1[] = {
    {6, 2, t::bytes, 1},     {7, 3, t::bytes, 31},    {40, 35, t::bytes, 1},
    {41, 36, t::bytes, 1},   {44, 37, t::be32, 3},    {56, 49, t::byte32, 1},
    {60, 50, t::bytes, 12},  {72, 62, t::bytes, 48},  {120, 110, t::bytes, 1},
    {122, 111, t::be16, 1},  {124, 113, t::be32, 3},  {140, 129, t::be32, 8},
};
static_assert(block_end(k_zt626_block1) == ZT626_BLOCK1_SIZE);

constexpr field k_zt626_block2[] = {
    {176, 0, t::be32, 4},    {192, 16, t::be16, 2},  {196, 20, t::byte32, 16},
    {260, 36, t::be32, 1},   {264, 40, t::byte32, 1}, {268, 41, t::be32, 1},
    {272, 45, t::bytes, 8},  {280, 53, t::be16, 31},
};
static_assert(block_end(k_zt626_block2) == ZT626_BLOCK2_SIZE);

constexpr field k_zt626_log[] = {
    {0, 0, t::be32, 1}, {4, 4, t::byte32, 1}, {8, 5, t::bytes, 5}, {14, 10, t::be16, 13},
};
static_assert(block_end(k_zt626_log) == ZT626_LOG_DATA);

// Block 8: two entries {kind, four values}; the state record takes what its model keeps.
void sensor_entries(const uint8_t *block, zt62x_sensor_entry_t entries[2]) {
    for (int i = 0; i < 2; ++i) {
        int16_t words[5];
        zt62x_sensor_words(block + 9 * i, words);
        entries[i].kind = uint8_t(words[0]);
        for (int k = 0; k < 4; ++k)
            entries[i].values[k] = words[1 + k];
    }
}

// The first measured value of block 8's entry n (0 or 1).
uint16_t sensor_first_value(const uint8_t *block, int n) {
    int16_t words[5];
    zt62x_sensor_words(block + 9 * n, words);
    return uint16_t(zt62x_sensor_reading(words).value1);
}

// The record's value stands for the block's 0 as -1 and is written back as 0.
void minus_one_in(const uint8_t *block, size_t from, uint8_t *record, size_t at) {
    if (vqx::get_be32(block + from) == 0) vqx::put_le32(record + at, 0xFFFFFFFFu);
}
void minus_one_out(const uint8_t *record, size_t at, uint8_t *block, size_t from) {
    if (vqx::get_le32(record + at) == 0xFFFFFFFFu) vqx::put_be32(block + from, 0);
}

uint8_t status_byte(uint8_t b) { return b == 0 ? 66 : b; }

} // namespace

uint32_t zt62x_rec_u32(const uint8_t *record, size_t at) { return vqx::get_le32(record + at); }
uint16_t zt62x_rec_u16(const uint8_t *record, size_t at) { return vqx::get_le16(record + at); }

uint8_t zt624_support(uint8_t level) {
    return level == 0 ? ZT62X_NO_LEVEL : level < 4 ? ZT62X_SUPPORTED : ZT62X_TOO_NEW;
}

void zt626_identity_level(uint8_t v, uint8_t w, uint32_t *level, uint32_t *support) {
    if (v == 0) {
        *level = 0;
        *support = ZT62X_NO_LEVEL;
    } else if (v <= 7) {
        *level = v;
        *support = ZT62X_SUPPORTED;
    } else if (w > 7) {
        *level = 0;
        *support = ZT62X_TOO_NEW;
    } else {
        *level = 7;
        *support = ZT62X_SUPPORTED;
    }
}

int zt624_identity_decode(const uint8_t *object, uint32_t length, zt624_identity_t *out,
                          uint8_t *level, uint32_t *firmware) {
    if (object == nullptr || length != ZT624_OBJECT_SIZE) return SYS_ERROR_INVALID_DATA;
    *out = zt624_identity_t{};
    decode(k_zt624_identity, object, 0, out->bytes);
    *level = object[30];
    out->bytes[31] = zt624_support(*level);
    *firmware = vqx::get_be32(object + 22);
    return 0;
}

int zt626_identity_decode(const uint8_t *object, uint32_t length, zt626_identity_t *out,
                          uint32_t *level, uint32_t *firmware) {
    if (object == nullptr || length != ZT626_OBJECT_SIZE) return SYS_ERROR_INVALID_DATA;
    *out = zt626_identity_t{};
    decode(k_zt626_identity, object, 0, out->bytes);
    uint32_t support = 0;
    zt626_identity_level(object[38], object[39], level, &support);
    vqx::put_le32(out->bytes + ZT626_ID_LEVEL_USED, *level);
    vqx::put_le32(out->bytes + ZT626_ID_SUPPORT, support);
    *firmware = vqx::get_be32(object + 30);
    return 0;
}

void zt624_settings_decode(const uint8_t *block, uint8_t level, zt624_settings_t *out) {
    *out = zt624_settings_t{};
    out->bytes[0] = level;
    decode(k_zt624_settings, block, 0, out->bytes);
    minus_one_in(block, k_zt624_minus_one_from, out->bytes, k_zt624_minus_one);
}

void zt624_settings_encode(const zt624_settings_t *in, uint8_t *block) {
    std::memset(block, 0, ZT624_SETTINGS_BLOCK);
    encode(k_zt624_settings, in->bytes, 0, block);
    minus_one_out(in->bytes, k_zt624_minus_one, block, k_zt624_minus_one_from);
}

void zt624_setup_decode(const uint8_t *block, uint8_t level, zt624_setup_t *out) {
    *out = zt624_setup_t{};
    out->bytes[0] = level;
    decode(k_zt624_setup, block, 0, out->bytes);
}

void zt624_setup_encode(const zt624_setup_t *in, uint8_t *block) {
    std::memset(block, 0, ZT624_SETUP_BLOCK);
    encode(k_zt624_setup, in->bytes, 0, block);
}

void zt624_block1_decode(const uint8_t *block, zt624_state_t *state) {
    state->bytes[0] = 1;
    decode(k_zt624_block1, block, 0, state->bytes);
}

void zt624_block4_decode(const uint8_t *block, zt624_state_t *state) {
    state->bytes[ZT624_ST_BLOCK4] = 1;
    decode(k_zt624_block4, block, 0, state->bytes);
    state->bytes[145] = status_byte(block[1]);
    state->bytes[162] = 0;
}

void zt624_block8_decode(const uint8_t *block, zt624_state_t *state,
                         zt62x_sensor_entry_t entries[2]) {
    uint8_t *s = state->bytes;
    s[ZT624_ST_BLOCK8] = 1;
    s[266] = block[0];
    vqx::put_le16(s + 268, sensor_first_value(block, 0));
    s[270] = block[9];
    vqx::put_le16(s + 272, sensor_first_value(block, 1));
    sensor_entries(block, entries);
}

void zt624_block16_decode(const uint8_t *block, zt624_state_t *state) {
    uint8_t *s = state->bytes;
    s[ZT624_ST_BLOCK16] = 1;
    decode(k_zt624_block16, block, 0, s);
    for (size_t i = 0; i < k_zt624_entries; ++i) {
        const uint8_t *e = block + k_zt624_entries_from + 7 * i;
        uint8_t *d = s + k_zt624_entries_at + 8 * i;
        vqx::put_le16(d, vqx::get_be16(e));
        vqx::put_le16(d + 2, vqx::get_be16(e + 2));
        d[4] = e[5];
        d[5] = e[6];
        d[6] = uint8_t(e[4] & 0x0F);
        d[7] = uint8_t(e[4] >> 4);
    }
}

uint32_t zt626_settings_length(uint32_t level) {
    static const uint32_t lengths[] = {0, 96, 104, 108, 110, 120};
    return level < 6 ? lengths[level] : ZT626_SETTINGS_BLOCK;
}

void zt626_settings_decode(const uint8_t *block, uint32_t level, zt626_settings_t *out) {
    *out = zt626_settings_t{};
    vqx::put_le32(out->bytes, level);
    decode(k_zt626_settings, block, level, out->bytes);
    if (level >= 1) minus_one_in(block, k_zt626_minus_one_from, out->bytes, k_zt626_minus_one);
}

void zt626_settings_encode(const zt626_settings_t *in, uint32_t level, uint8_t *block) {
    std::memset(block, 0, ZT626_SETTINGS_BLOCK);
    encode(k_zt626_settings, in->bytes, level, block);
    if (level >= 1) minus_one_out(in->bytes, k_zt626_minus_one, block, k_zt626_minus_one_from);
}

void zt626_setup_decode(const uint8_t *block, uint32_t level, zt626_setup_t *out) {
    *out = zt626_setup_t{};
    vqx::put_le32(out->bytes, level);
    decode(k_zt626_setup, block, level, out->bytes);
}

void zt626_setup_encode(const zt626_setup_t *in, uint32_t level, uint8_t *block) {
    std::memset(block, 0, ZT626_SETUP_BLOCK);
    encode(k_zt626_setup, in->bytes, level, block);
}

void zt626_block1_decode(const uint8_t *block, zt626_state_t *state) {
    uint8_t *s = state->bytes;
    s[ZT626_ST_BLOCK1] = 1;
    s[4] = block[0] != 0 ? 1 : 0;
    s[5] = status_byte(block[1]);
    decode(k_zt626_block1, block, 0, s);
    s[38] = 0;
}

void zt626_block2_decode(const uint8_t *block, zt626_state_t *state) {
    state->bytes[ZT626_ST_BLOCK2] = 1;
    decode(k_zt626_block2, block, 0, state->bytes);
}

void zt626_block8_decode(const uint8_t *block, zt626_state_t *state,
                         zt62x_sensor_entry_t entries[2]) {
    uint8_t *s = state->bytes;
    s[ZT626_ST_BLOCK8] = 1;
    s[346] = block[0];
    s[356] = block[9];
    for (int k = 0; k < 4; ++k) {
        vqx::put_le16(s + 348 + 2 * k, vqx::get_be16(block + 1 + 2 * k));
        vqx::put_le16(s + 358 + 2 * k, vqx::get_be16(block + 10 + 2 * k));
    }
    s[366] = 0;
    sensor_entries(block, entries);
}

void zt626_log_decode(const uint8_t *data, zt626_log_t *out) {
    *out = zt626_log_t{};
    decode(k_zt626_log, data, 0, out->bytes);
}
