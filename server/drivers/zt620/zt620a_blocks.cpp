// The ZT620A's state and settings blocks in its eight data layouts, the settings migration
// after a firmware update, and the log answer (see zt620a.h).
//
// The settings block has five forms (layout 1; 2; 3-5; 6-7; 8) and the state block three
// (layout 1; 2-7 with a tail that grows with the layout; 8). Each field is one table row giving
// its conversion and its byte position in each form, so reading and writing walk the same rows.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/sys/error.h"
#include "common/units.h"
#include "zt620/zt620a.h"

namespace {

// Indexed by layout minus 1. The sizes follow the tail read in zt620a_state_from_block: layout 3
// ends after the output value at 75-76, layout 4 after the counter at 77-80, layout 5 after byte
// 81.
const unsigned k_state_size[8] = {73, 75, 77, 81, 82, 82, 82, 82};
// In layouts 2-8 the last byte is the fourth mark, so the size is its position plus one: 225 and
// 226 for layout 2, 238 and 239 for layout 8.
const unsigned k_settings_size[8] = {233, 226, 233, 233, 233, 235, 235, 239};

// Settings form of a layout: 0 layout 1, 1 layout 2, 2 layouts 3-5, 3 layouts 6-7, 4 layout 8.
int settings_form(unsigned layout) {
    // Indexed by layout minus 1: layout 4 takes entry 3 and gives form 2. The result -1 tells the
    // callers that the layout is unknown, and they must test it before indexing a table by form.
    static const int form[8] = {0, 1, 2, 2, 2, 3, 3, 4};
    return layout >= 1 && layout <= 8 ? form[layout - 1] : -1;
}

uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
void put_be16(uint8_t *p, unsigned v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Conversions of a settings field.
enum conv : uint8_t { B, W, D, B10, B100, W10, H };

constexpr int k_none = -1;        // not in the block: the row's constant
// A flag above the highest block position (238), so masking it off gives the position back. As
// k_none is -1 and has this bit set too, a reader must test for k_none before masking.
constexpr int k_copy = 0x1000;    // "=n": read from n (used by another field), not sent

// One settings field: where it lives in the record, its width there, its conversion, its
// position in each form, and the constant a form without it gives.
struct field_row {
    // Byte offset within zt620a_settings_t, used by get_field and set_field to reach the member
    // without knowing its type.
    uint16_t offset;
    uint8_t width; // 1, 2 or 4 bytes in the record
    conv how;
    // Indexed by the result of settings_form. An entry is a byte position, k_none, or a position
    // with the k_copy flag.
    int pos[5];
    uint16_t constant;
};

// Fills the first two members of a row, offset and width, from the member itself, so a changed
// member type carries its width into the table. FI does the same for one array element.
#define F(member) uint16_t(offsetof(zt620a_settings_t, member)), uint8_t(sizeof(zt620a_settings_t::member))
#define FI(member, i)                                                                              \
    uint16_t(offsetof(zt620a_settings_t, member) + (i) * sizeof(zt620a_settings_t::member[0])),  \
        uint8_t(sizeof(zt620a_settings_t::member[0]))

// The fields outside the phase block, the marks, the relays and hw_f (done apart).
const field_row k_fields[] = {
    {F(hw_a), B, {123, 109, 1, 1, 1}, 0},
    {F(hw_b), D, {124, 110, 2, 2, 2}, 0},
    {F(hw_c), B, {128, 114, 6, 6, 6}, 0},
    {F(hw_d), B, {129, 115, 7, 7, 7}, 0},
    {F(hw_e), D, {130, 116, 8, 8, 8}, 0},
    {F(gen_a), B, {0, 1, 15, 15, 15}, 0},
    {F(gen_b), W, {1, 2, 16, 16, 16}, 0},
    {F(gen_c), B, {3, 4, 18, 18, 18}, 0},
    {F(gen_d), B, {4, 5, 19, 19, 19}, 0},
    {FI(inputs, 0), B, {5, 6, 20, 20, 20}, 0},
    {FI(inputs, 1), B, {6, 7, 21, 21, 21}, 0},
    {FI(inputs, 2), B, {7, 8, 22, 22, 22}, 0},
    {FI(inputs, 3), B, {8, 9, 23, 23, 23}, 0},
    {FI(inputs, 4), B, {9, 10, 24, 24, 24}, 0},
    {FI(inputs, 5), B, {10, 11, 25, 25, 25}, 0},
    {FI(inputs, 6), B, {11, 12, 26, 26, 26}, 0},
    {FI(blk2_a, 0), B, {73, 58, 80, 80, 78}, 0},
    {FI(blk2_a, 1), B, {74, 59, 81, 81, 79}, 0},
    {FI(blk2_a, 2), B, {75, 60, 82, 82, 80}, 0},
    {FI(blk2_a, 3), B, {76, 61, 83, 83, 81}, 0},
    {FI(blk2_a, 4), B, {77, 62, 84, 84, 82}, 0},
    {FI(blk2_a, 5), B, {78, 63, 85, 85, 83}, 0},
    {FI(blk2_a, 6), B, {79, 64, 86, 86, 84}, 0},
    {FI(blk2_a, 7), B, {80, 65, 87, 87, 85}, 0},
    {FI(blk2_a, 8), B, {81, 66, 88, 88, 86}, 0},
    {FI(blk2_a, 9), B, {82, 67, 89, 89, 87}, 0},
    {FI(blk2_a, 10), B, {83, 68, 90, 90, 88}, 0},
    {FI(blk2_a, 11), B, {84, 69, 91, 91, 89}, 0},
    {FI(blk2_a, 12), B, {85, 70, 92, 92, 90}, 0},
    {FI(blk2_a, 13), B, {86, 71, 93, 93, 91}, 0},
    {FI(blk2_b, 0), B, {k_none, k_none, k_none, 94, 92}, 0},
    {FI(blk2_b, 1), B, {k_none, k_none, k_none, 95, 93}, 100},
    {FI(blk2_b, 2), B, {k_none, k_none, k_none, k_none, 94}, 0},
    {FI(blk2_b, 3), B, {k_none, k_none, k_none, k_none, 95}, 100},
    {FI(blk2_c, 0), B, {87, 73, 94, 96, 96}, 0},
    {FI(blk2_c, 1), B, {88, 74, 95, 97, 97}, 0},
    {FI(blk2_c, 2), B, {89, 75, 96, 98, 98}, 0},
    {FI(blk2_c, 3), B, {90, 76, 97, 99, 99}, 0},
    {FI(blk2_c, 4), B, {91, 77, 98, 100, 100}, 0},
    {FI(blk2_c, 5), B, {92, 78, 99, 101, 101}, 0},
    {FI(blk2_c, 6), B, {93, 79, 100, 102, 102}, 0},
    {FI(blk2_c, 7), B, {94, 80, 101, 103, 103}, 0},
    {F(blk2_d), B, {k_none, k_none, k_none, k_none, 104}, 0},
    {FI(blk2_e, 0), B10, {95, 81, 102, 104, 105}, 0},
    {FI(blk2_e, 1), B10, {96, 82, 103, 105, 106}, 0},
    {FI(blk2_e, 2), B10, {97, 83, 104, 106, 107}, 0},
    {FI(blk2_e, 3), B10, {98, 84, 105, 107, 108}, 0},
    {FI(blk2_e, 4), B10, {99, 85, 106, 108, 109}, 0},
    {FI(blk2_e, 5), B10, {100, 86, 107, 109, 110}, 0},
    {FI(blk2_e, 6), B10, {k_copy | 98, k_copy | 84, k_copy | 105, k_copy | 107, 111}, 0},
    {FI(blk2_f, 0), W, {101, 87, 108, 110, 112}, 0},
    {FI(blk2_f, 1), W, {103, 89, 110, 112, 114}, 0},
    {FI(blk2_f, 2), W, {105, 91, 112, 114, 116}, 0},
    {FI(blk2_f, 3), W, {107, 93, 114, 116, 118}, 0},
    {FI(blk2_f, 4), W, {109, 95, 116, 118, 120}, 0},
    {FI(blk2_f, 5), W, {111, 97, 118, 120, 122}, 0},
    {FI(blk2_g, 0), B100, {113, 99, 120, 122, 124}, 0},
    {FI(blk2_g, 1), B100, {114, 100, 121, 123, 125}, 0},
    {FI(blk2_h, 0), B, {115, 101, 122, 124, 126}, 0},
    {FI(blk2_h, 1), B, {116, 102, 123, 125, 127}, 0},
    {FI(blk2_h, 2), B, {k_none, k_none, 124, 126, 128}, 0},
    {FI(blk2_h, 3), B, {118, 104, 125, 127, 129}, 0},
    {FI(blk2_h, 4), B, {119, 105, 126, 128, 130}, 0},
    {FI(blk2_i, 0), B10, {120, 106, 127, 129, 131}, 0},
    {FI(blk2_i, 1), B10, {121, 107, 128, 130, 132}, 0},
    {FI(blk2_j, 0), B100, {122, 108, 129, 131, 133}, 0},
    {FI(blk2_j, 1), W, {136, 122, 130, 132, 134}, 0},
    {FI(blk2_j, 2), W, {138, 124, 132, 134, 136}, 0},
    {FI(blk2_j, 3), W, {140, 126, 134, 136, 138}, 0},
    {FI(blk2_j, 4), B, {k_none, k_none, k_none, k_none, 140}, 0},
    {FI(blk2_j, 5), B, {k_none, k_none, k_none, k_none, 141}, 0},
    {FI(blk2_j, 6), W, {142, 128, 136, 138, 142}, 0},
    {FI(blk2_j, 7), W, {k_copy | 142, 220, 138, 140, 144}, 0},
    {FI(blk2_j, 8), W, {k_none, 222, 140, 142, 146}, 0},
    {FI(blk2_j, 9), W, {144, 130, 142, 144, 148}, 0},
    {FI(blk2_k, 0), B, {146, 132, 144, 146, 150}, 0},
    {FI(blk2_k, 1), W, {147, 133, 145, 147, 151}, 0},
    {FI(blk2_k, 2), B, {149, 135, 147, 149, 153}, 0},
    {FI(blk2_k, 3), W, {150, 136, 148, 150, 154}, 0},
    {FI(blk2_k, 4), B, {152, 138, 150, 152, 156}, 0},
    {FI(blk2_k, 5), B, {153, 139, 151, 153, 157}, 0},
    {FI(blk2_k, 6), B, {154, 140, 152, 154, 158}, 0},
    {F(blk2_l), B10, {155, 141, 153, 155, 159}, 0},
    {F(blk2_m), B, {156, 142, 154, 156, 160}, 0},
    {FI(blk2_n, 0), W, {157, 143, 155, 157, 161}, 0},
    {FI(blk2_n, 1), W, {159, 145, 157, 159, 163}, 0},
    {FI(blk3_a, 0), B, {161, 148, 160, 162, 166}, 0},
    {FI(blk3_a, 1), B, {162, 149, 161, 163, 167}, 0},
    {FI(blk3_a, 2), B, {163, 150, 162, 164, 168}, 0},
    {FI(blk3_b, 0), W, {164, 151, 163, 165, 169}, 0},
    {FI(blk3_b, 1), W, {166, 153, 165, 167, 171}, 0},
    {FI(blk3_b, 2), W, {168, 155, 167, 169, 173}, 0},
    {FI(blk3_b, 3), W, {170, 157, 169, 171, 175}, 0},
    {FI(blk3_b, 4), W, {172, 159, 171, 173, 177}, 0},
    {FI(blk3_c, 0), B, {174, 161, 173, 175, 179}, 0},
    {FI(blk3_c, 1), B, {175, 162, 174, 176, 180}, 0},
    {F(blk3_d), B100, {176, 163, 175, 177, 181}, 0},
    {F(blk3_e), B, {177, 164, 176, 178, 182}, 0},
    {FI(blk3_f, 0), W, {178, 165, 177, 179, 183}, 0},
    {FI(blk3_f, 1), W, {180, 167, 179, 181, 185}, 0},
    {FI(blk3_f, 2), W, {182, 169, 181, 183, 187}, 0},
    {FI(blk3_f, 3), W, {184, 171, 183, 185, 189}, 0},
    {FI(blk3_f, 4), W, {186, 173, 185, 187, 191}, 0},
    {FI(blk3_f, 5), W, {188, 175, 187, 189, 193}, 0},
    {FI(blk3_f, 6), W, {190, 177, 189, 191, 195}, 0},
    {FI(blk3_f, 7), W, {192, 179, 191, 193, 197}, 0},
    {FI(blk3_f, 8), W, {194, 181, 193, 195, 199}, 0},
    {FI(blk3_g, 0), B, {196, 183, 195, 197, 201}, 0},
    {FI(blk3_g, 1), B, {197, 184, 196, 198, 202}, 0},
    {FI(blk3_g, 2), B, {198, 185, 197, 199, 203}, 0},
    {FI(blk3_g, 3), B, {199, 186, 198, 200, 204}, 0},
    {FI(blk3_h, 0), B100, {200, 187, 199, 201, 205}, 0},
    {FI(blk3_h, 1), B100, {201, 188, 200, 202, 206}, 0},
    {FI(blk3_h, 2), B100, {202, 189, 201, 203, 207}, 0},
    {F(blk3_i), B, {203, 190, 202, 204, 208}, 0},
    {FI(blk3_j, 0), W, {204, 191, 203, 205, 209}, 0},
    {FI(blk3_j, 1), W, {206, 193, 205, 207, 211}, 0},
    {FI(blk3_j, 2), W, {208, 195, 207, 209, 213}, 0},
    {FI(blk3_j, 3), W, {210, 197, 209, 211, 215}, 0},
    {FI(blk3_k, 0), B, {212, 199, 211, 213, 217}, 0},
    {FI(blk3_k, 1), B, {213, 200, 212, 214, 218}, 0},
    {FI(blk3_l, 0), B100, {214, 201, 213, 215, 219}, 0},
    {FI(blk3_l, 1), W, {215, 202, 214, 216, 220}, 0},
    {FI(blk3_l, 2), W, {217, 204, 216, 218, 222}, 0},
    {FI(blk3_l, 3), W, {219, 206, 218, 220, 224}, 0},
    {FI(blk3_l, 4), W, {221, 208, 220, 222, 226}, 0},
    {FI(blk3_l, 5), W, {223, 210, 222, 224, 228}, 0},
    {FI(blk3_l, 6), W, {225, 212, 224, 226, 230}, 0},
    {F(blk3_m), B, {227, 214, 226, 228, 232}, 0},
    {FI(blk3_n, 0), W, {228, 215, 227, 229, 233}, 0},
    {FI(blk3_n, 1), W, {230, 217, 229, 231, 235}, 0},
    {F(blk3_o), B, {232, 219, 231, 233, 237}, 0},
};

// Marks (positions of mark1..mark4 by form; form 0 has none) and hw_f's three bytes.
const int k_marks[5][4] = {
    {k_none, k_none, k_none, k_none}, {0, 72, 147, 225}, {0, 79, 159, 232}, {0, 79, 161, 234}, {0, 77, 165, 238}};
// Positions of bits 0-7, 8-15 and 16-23, in that order. From form 2 on the middle byte lies last,
// at 14, and form 0 has no middle byte at all.
const int k_hw_f[5][3] = {{134, k_none, 135}, {120, 224, 121}, {12, 14, 13}, {12, 14, 13}, {12, 14, 13}};
// The five relay bytes end just before the first phase item: 12-16 before 17 in form 0, 13-17
// before 18 in form 1, 27-31 before 32 in the others.
const int k_relays[5] = {12, 13, 27, 27, 27}; // relay 0; the others follow

// Phase items: conversion and position per item, for the three arrangements.
struct phase_row {
    // How the item is converted between its block bytes and its 16-bit place in the record.
    conv how;
    int pos;
};
// The order is that of the record's phase array, not of the block: item 2 lies at 37, while item 4
// lies at 21. The last item is a single byte far outside the group, at 117.
const phase_row k_phase_1[29] = {
    {W, 17},  {W, 19},  {W, 37},  {W10, 39}, {W, 21},  {W, 23},  {W, 25},  {W10, 27}, {W, 29},  {W, 31},
    {W, 33},  {W10, 35}, {W, 41}, {W, 43},   {W, 61},  {W10, 63}, {W, 45}, {W, 47},   {W, 49},  {W10, 51},
    {W, 53},  {W, 55},  {W, 57},  {W10, 59}, {W, 65},  {W, 67},  {W, 69},  {W10, 71}, {H, 117},
};
// Used as it stands for layouts 3-7; phase_rows changes the last three rows for layout 8.
const phase_row k_phase_3[27] = {
    {B, 32}, {B, 33}, {W, 34}, {W, 36}, {W, 38}, {W, 40}, {B, 42}, {W, 43}, {W, 45}, {W, 47}, {W, 49}, {B, 51},
    {B, 52}, {W, 53}, {W, 55}, {W, 57}, {W, 59}, {B, 61}, {W, 62}, {W, 64}, {W, 66}, {W, 68}, {B, 70}, {W, 71},
    {W, 73}, {W, 75}, {W, 77},
};

// The phase arrangement of a form: rows and count, with layout 8's changes applied.
int phase_rows(int form, phase_row *out) {
    // Copies every row of the arrangement, so the caller's array must have room for
    // ZT620A_PHASE_ITEMS rows.
    if (form == 0) {
        memcpy(out, k_phase_1, sizeof k_phase_1);
        return 29;
    }
    if (form == 1) {
        // Layout 2 has plain words in item order from byte 18: item 0 at 18, item 1 at 20, item 17
        // at 52.
        for (int k = 0; k < 18; k++) out[k] = {W, 18 + 2 * k};
        out[18] = {H, 103};
        return SYS_ERROR_WRITE_PROTECT;
    }
    memcpy(out, k_phase_3, sizeof k_phase_3);
    // Layout 8 drops item 24, so items 25 and 26 each move down two bytes, from 75 and 77 to 73
    // and 75. The group then ends at 76, just before the second mark at 77.
    if (form == 4) {
        out[24] = {W, k_none};
        out[25] = {W, 73};
        out[26] = {W, 75};
    }
    return 27;
}

// Turns block bytes into the record's unit. The scaled conversions multiply, so a B10 byte of 12
// gives 120 and a B100 byte of 12 gives 1200. The caller cuts the result to the width of its
// field.
uint32_t read_conv(conv how, const uint8_t *p) {
    switch (how) {
    case B: return p[0];
    case W: return be16(p);
    case D: return zt620_be32_get(p);
    case B10: return p[0] * 10u;
    case B100: return p[0] * 100u;
    case W10: return be16(p) * 10u;
    // Byte 255 is a special value and becomes 0xFFFF instead of 25500; write_conv turns it back.
    case H: return p[0] == 255 ? 0xFFFFu : p[0] * 100u;
    }
    return 0;
}

// The reverse of read_conv, writing one, two or four bytes according to the conversion. Division
// drops the remainder, so a value that is not a multiple of the step does not survive a round
// trip: 57 under B10 is sent as 5 and reads back as 50.
void write_conv(conv how, uint32_t v, uint8_t *p) {
    switch (how) {
    case B: p[0] = uint8_t(v); return;
    case W: put_be16(p, v); return;
    case D: zt620_be32_put(p, v); return;
    case B10: p[0] = uint8_t(uint16_t(v) / 10); return;
    case B100: p[0] = uint8_t(int16_t(uint16_t(v)) / 100); return;
    case W10: put_be16(p, uint16_t(v) / 10); return;
    // 0xFFFF must be caught before the division, which would give 655 and lose the special value.
    case H: p[0] = uint16_t(v) == 0xFFFF ? 255 : uint8_t(uint16_t(v) / 100); return;
    }
}

// Reads a member in native byte order and widens it without sign. Negative 16-bit values arrive as
// their bit pattern, which is why write_conv casts back to 16 bits before it scales. A width other
// than 1 or 2 is taken as 4.
uint32_t get_field(const zt620a_settings_t *s, uint16_t offset, uint8_t width) {
    const auto *p = reinterpret_cast<const uint8_t *>(s) + offset;
    if (width == 1) return *p;
    if (width == 2) {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Stores only as many low bytes of the value as the member holds. Copying through a variable of
// the member's own width keeps this independent of the machine's byte order.
void set_field(zt620a_settings_t *s, uint16_t offset, uint8_t width, uint32_t value) {
    auto *p = reinterpret_cast<uint8_t *>(s) + offset;
    if (width == 1) {
        *p = uint8_t(value);
    } else if (width == 2) {
        const uint16_t v = uint16_t(value);
        memcpy(p, &v, 2);
    } else {
        memcpy(p, &value, 4);
    }
}

} // namespace

uint32_t zt620_be32_get(const uint8_t *p) {
    // Each byte is widened before its shift; otherwise a first byte of 0x80 or more would be
    // shifted into the sign bit of an int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void zt620_be32_put(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Builds the 40-bit number from the last byte to the first, then shifts field k down. With the
// bytes 2C 05 00 00 00 the number is 0x052C: field 0 is 0x12C, or 300, and field 1 is 1. k must be
// 0-3. Real values range from 0 to 1022.
uint16_t zt620_packed10(const uint8_t *group, unsigned k) {
    uint64_t bits = 0;
    for (int i = 4; i >= 0; --i)
        bits = bits << 8 | group[i];
    auto v = uint16_t((bits >> (10 * k)) & 0x3FF);
    return v == 0x3FF ? uint16_t(ZT620A_NO_VALUE) : v;
}

// The range test comes first because layout 0 would otherwise index before the table.
unsigned zt620a_state_size(unsigned layout) { return layout >= 1 && layout <= 8 ? k_state_size[layout - 1] : 0; }
unsigned zt620a_settings_size(unsigned layout) {
    return layout >= 1 && layout <= 8 ? k_settings_size[layout - 1] : 0;
}

int zt620a_settings_from_block(unsigned layout, const uint8_t *b, zt620a_settings_t *s) {
    const int form = settings_form(layout);
    if (form < 0) return SYS_E_INTERNAL;
    // Set before the marks are checked, so a rejected block has already changed this one member.
    s->layout = uint8_t(layout);
    const int *marks = k_marks[form];
    if (form > 0) {
        // The third mark is compared with the first, which has just been found to be 0x55. Nothing
        // else is converted if one of the four differs.
        if (b[marks[0]] != 0x55 || b[marks[1]] != 0xAA || b[marks[2]] != b[marks[0]] || b[marks[3]] != 0xAA) {
            return SYS_ERROR_INVALID_DATA;
        }
        s->mark1 = b[marks[0]];
        s->mark2 = b[marks[1]];
        s->mark3 = b[marks[2]];
        s->mark4 = b[marks[3]];
    } else {
        // A layout 1 block has no marks to check. The record still gets the expected values,
        // because zt620a_settings_to_block refuses a record without them, whatever the layout.
        s->mark1 = 0x55;
        s->mark2 = 0xAA;
        s->mark3 = 0x55;
        s->mark4 = 0xAA;
    }
    for (const field_row &f : k_fields) {
        const int pos = f.pos[form];
        // A field absent from this form takes the constant of its row. A copied field reads
        // another field's byte: in layout 1 blk2_e[6] comes from byte 98, the byte of blk2_e[3],
        // while in layout 8 it has its own at 111.
        const uint32_t v = pos == k_none ? f.constant : read_conv(f.how, b + (pos & ~k_copy));
        set_field(s, f.offset, f.width, v);
    }
    const int *hf = k_hw_f[form];
    // With the bytes 01 02 03 at 12-14 in layout 3, byte 14 supplies the middle part and byte 13
    // the top, giving 0x020301. In layout 1 bits 8-15 stay zero.
    s->hw_f = uint32_t(b[hf[0]]) | (hf[1] == k_none ? 0u : uint32_t(b[hf[1]]) << 8) | uint32_t(b[hf[2]]) << 16;
    for (int i = 0; i < 5; i++) {
        const uint8_t r = b[k_relays[form] + i];
        // One byte carries both parts: 0x85 gives relay_no 5 and relay_inv 1.
        s->relay_no[i] = r & 0x7Fu;
        s->relay_inv[i] = r >> 7;
    }
    // The record has 29 places and most arrangements use fewer, so the unused ones must not keep
    // values from an earlier read.
    memset(s->phase, 0, sizeof s->phase);
    phase_row rows[ZT620A_PHASE_ITEMS];
    const int n = phase_rows(form, rows);
    for (int k = 0; k < n; k++) {
        // An item without a position, such as item 24 in layout 8, is set to 0.
        s->phase[k] = rows[k].pos == k_none ? 0 : uint16_t(read_conv(rows[k].how, b + rows[k].pos));
    }
    return 0;
}

// The layout argument alone decides the positions; s->layout is not consulted. Fields the layout
// lacks are silently left out, so writing a record under a smaller layout does not report what was
// dropped.
int zt620a_settings_to_block(unsigned layout, const zt620a_settings_t *s, uint8_t *b) {
    // Checked first, so a record that was never filled by a successful read is refused before the
    // output buffer is touched.
    if (s->mark1 != 0x55 || s->mark2 != 0xAA || s->mark3 != s->mark1 || s->mark4 != s->mark2) {
        return SYS_ERROR_INVALID_DATA;
    }
    const int form = settings_form(layout);
    if (form < 0) return SYS_E_INTERNAL;
    // Clears the full maximum size even for a shorter layout, so the buffer must always have
    // ZT620A_SETTINGS_MAX bytes. Positions that no row covers are sent as zero.
    memset(b, 0, ZT620A_SETTINGS_MAX);
    if (form > 0) {
        b[k_marks[form][0]] = 0x55;
        b[k_marks[form][1]] = 0xAA;
        b[k_marks[form][2]] = 0x55;
        b[k_marks[form][3]] = 0xAA;
    }
    for (const field_row &f : k_fields) {
        const int pos = f.pos[form];
        // Copied fields are skipped because their byte belongs to another row. Writing blk2_e[6]
        // in layout 1 would replace the blk2_e[3] value already put at byte 98.
        if (pos == k_none || (pos & k_copy) != 0) continue;
        write_conv(f.how, get_field(s, f.offset, f.width), b + pos);
    }
    const int *hf = k_hw_f[form];
    b[hf[0]] = uint8_t(s->hw_f);
    // In layout 1 the middle byte has no place, so bits 8-15 of hw_f are not sent.
    if (hf[1] != k_none) b[hf[1]] = uint8_t(s->hw_f >> 8);
    b[hf[2]] = uint8_t(s->hw_f >> 16);
    for (int i = 0; i < 5; i++) {
        // Any nonzero relay_inv sets bit 7: relay_no 5 with relay_inv 1 becomes 0x85.
        b[k_relays[form] + i] = uint8_t((s->relay_no[i] & 0xFF) | (s->relay_inv[i] != 0 ? 0x80 : 0));
    }
    phase_row rows[ZT620A_PHASE_ITEMS];
    const int n = phase_rows(form, rows);
    for (int k = 0; k < n; k++) {
        // Item 24 of layout 8 has no position and is skipped; its value stays only in the record.
        if (rows[k].pos != k_none) write_conv(rows[k].how, s->phase[k], b + rows[k].pos);
    }
    // Layout 2 carries two words the record does not hold: 0 and 1000.
    if (form == 1) {
        put_be16(b + 54, 0);
        // The two words fill bytes 54-57, between phase item 17 at 52 and the first blk2_a byte at
        // 58.
        put_be16(b + 56, 1000);
    }
    return 0;
}

// Each test looks at whether the update crossed a layout boundary, so a large step applies several
// rules: from layout 2 to 8 the last three run, from 7 to 8 only the last. Going down matters only
// when it crosses below 3; from 8 to 6 nothing applies. The record must already have been read
// under the new layout.
bool zt620a_settings_migrate(zt620a_settings_t *s, unsigned old_layout, unsigned new_layout,
                             uint16_t old_flash_version) {
    bool applied = false;
    if (new_layout < 3 && old_layout >= 3) {
        // In record units, before conversion: item 3, 1800, is sent in layout 1 as the word 180,
        // and item 18, 200, is sent in layout 2 as the byte 2.
        static const uint16_t phase[29] = {50,   50,  5,   1800, 2500, 50,  1000, 120, 2500, 50,
                                           1000, 120, 15,  15,   3,    1800, 400, 20,  200,  120,
                                           400,  20,  200, 120,  2000, 600,  200, 30,  10000};
        // A layout-2 controller takes items 0-17 and, as its item 18, the 29-item block's item 18.
        memcpy(s->phase, phase, sizeof phase);
        applied = true;
    }
    // The phase items change meaning between the arrangements, so the old values cannot be carried
    // over and are replaced as a whole.
    if (new_layout >= 3 && old_layout < 3) {
        // The two version tests build on each other. Firmware older than 0x0609 gets both sets of
        // values, 0x0650 only the second, and 0x0700 or later neither.
        if (old_flash_version < 0x0609) {
            s->blk3_f[1] = 0;
            s->blk3_f[2] = 800;
            s->blk2_j[1] = 0;
            s->blk2_j[2] = 0;
            s->blk3_g[2] = 0;
            s->blk3_g[3] = 10;
            s->blk2_e[5] = 6;
            s->blk2_c[7] = 0;
            s->blk2_h[4] = 0;
            s->gen_d = 0;
        }
        if (old_flash_version < 0x0700) {
            // Sets bits 22 and 23, the top two of the 24 that are sent; the other bits keep what
            // was read. In the block they are 0xC0 of the byte at position 13.
            s->hw_f |= 3u << 22;
            s->blk2_j[7] = 60;
            s->blk2_j[8] = 20;
        }
        static const uint16_t phase[27] = {180, 50, 400, 200, 50,   1000, 50, 400, 200, 50, 1000, 5,   15, 700,
                                           200, 50, 1000, 15, 700,  200,  50, 1000, 2,  50, 600,  1000, 0};
        // The table has 27 values for 29 places, so the last two are cleared here and do not keep
        // older contents.
        memset(s->phase, 0, sizeof s->phase);
        memcpy(s->phase, phase, sizeof phase);
        applied = true;
    }
    // The constants in the rows for these two fields cover only forms that lack them. After the
    // update the new form reads them from the block, so the starting values have to be set
    // explicitly.
    if (new_layout >= 6 && old_layout < 6) {
        s->blk2_b[0] = 0;
        s->blk2_b[1] = 100;
        applied = true;
    }
    if (new_layout >= 8 && old_layout < 8) {
        // These fields exist in the block only from layout 8 on. blk2_e[6] no longer copies
        // blk2_e[3] there and gets its own value, 60, sent as the byte 6.
        s->blk2_j[4] = 100;
        s->blk2_j[5] = 40;
        s->blk2_b[2] = 0;
        s->blk2_b[3] = 100;
        s->blk2_d = 0;
        s->blk2_e[6] = 60;
        applied = true;
    }
    // False tells firmware_update that the record is unchanged and need not be written back.
    return applied;
}

// ---- state block ---------------------------------------------------------------------------

int zt620a_state_from_block(unsigned layout, const uint8_t *b, zt620a_state_t *s) {
    // Checked before the form is chosen, since the selection would treat an unknown layout as one
    // of 2-7.
    if (layout < 1 || layout > 8) return SYS_E_INTERNAL;
    // Positions by form: 0 layout 1, 1 layouts 2-7, 2 layout 8.
    const int form = layout == 1 ? 0 : layout == 8 ? 2 : 1;
    struct positions {
        int elapsed, alarms, status, co2_source, ext_inlet, measure, gas_co2, output_x, output_y, heating, cooling,
            humidifying, rh, extra;
    };
    // One row per form, in the order of the members above. Layout 1 has no output_y byte, and the
    // fields that depend on the exact layout within 2-7 are handled separately below.
    static const positions k_pos[3] = {
        {68, 66, 20, 21, 22, 23, 24, 33, k_none, 26, 27, 28, 34, 58},
        {70, 68, 21, 22, 23, 24, 25, 35, 29, 27, 28, 30, 36, 60},
        {18, 30, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 48, 74},
    };
    const positions &p = k_pos[form];
    zt620_state_head_from_wire(b, s);
    // The block holds a time on the controller's own clock, and the difference is taken against
    // the clock from the same block: 1000 and 400 give 600. The server's clock plays no part. This
    // needs the head to be converted first.
    s->elapsed = s->clock - zt620_be32_get(b + p.elapsed);
    if (form == 0) {
        s->count_a = uint32_t(b[18]) | uint32_t(b[19]) << 16;
    } else if (form == 1) {
        // Least significant byte first, unlike the words of the block: 01 02 03 gives 0x030201.
        // Layout 8 sends four bytes in the usual big-endian order.
        s->count_a = uint32_t(b[18]) | uint32_t(b[19]) << 8 | uint32_t(b[20]) << 16;
    } else {
        s->count_a = zt620_be32_get(b + 22);
    }
    // The layout test keeps the read inside the block, since layouts 2 and 3 are 75 and 77 bytes
    // long and have nothing at 77-80. They report 0, as layout 1 does.
    s->count_b = form == 2 ? zt620_be32_get(b + 26) : form == 1 && layout >= 4 ? zt620_be32_get(b + 77) : 0;
    s->alarms = int16_t(be16(b + p.alarms));
    // 255 marks a layout without this byte. Layout 4 is 81 bytes long, so index 81 exists only
    // from layout 5 on.
    s->byte_c = form == 2 ? b[32] : form == 1 && layout >= 5 ? b[81] : 255;
    const uint8_t status = b[p.status];
    s->gas_request = status & 1;
    // The internal valve counts as open only with bits 0 and 1 both set, the external one by bit 3
    // alone. Status 0x0B gives request, internal and external all 1, while 0x02 gives 0 for all
    // three.
    s->valve_internal = (status & 3) == 3 ? 1 : 0;
    s->valve_external = (status >> 3) & 1;
    s->co2_source = b[p.co2_source];
    s->ext_inlet_source = b[p.ext_inlet];
    // The byte counts in tens: 12 becomes 120.
    s->measure_time = int16_t(b[p.measure] * 10);
    s->gas_co2 = be16(b + p.gas_co2);
    s->output_x = b[p.output_x];
    s->output_y = p.output_y == k_none ? 0 : b[p.output_y];
    s->heating = b[p.heating];
    s->cooling = b[p.cooling];
    // humidifying, drying, steam, ventilation, fresh_air follow one another.
    s->humidifying = b[p.humidifying];
    s->drying = b[p.humidifying + 1];
    s->steam = b[p.humidifying + 2];
    s->ventilation = b[p.humidifying + 3];
    s->fresh_air = b[p.humidifying + 4];
    // Twelve words in the order of zt620a_value. They take 24 bytes, from 36 to 59 in layouts 2-7,
    // just before the extra values at 60.
    for (int i = 0; i < 12; i++) s->values[i] = int16_t(be16(b + p.rh + 2 * i));
    // -1 stands for no output value in layouts 1 and 2; state_read passes it on to the sub-channel
    // cache.
    s->analog_out = form == 2 ? int16_t(be16(b + 72)) : form == 1 && layout >= 3 ? int16_t(be16(b + 75)) : int16_t(-1);
    for (int i = 0; i < 4; i++) s->extra[i] = int16_t(be16(b + p.extra + 2 * i));
    // The cast matters: 0x8000 stored in an int16_t is -32768, which would never equal the
    // positive constant after promotion to int.
    for (int i = 0; i < 12; i++) s->valid[i] = uint16_t(s->values[i]) != ZT620A_NO_VALUE ? 1 : 0;
    for (int i = 0; i < 4; i++) s->extra_valid[i] = uint16_t(s->extra[i]) != ZT620A_NO_VALUE ? 1 : 0;
    // The derived values need both humidity and air temperature. If either is missing, the three
    // numbers keep whatever the record held, so readers must look at derived_valid first.
    if (s->valid[ZT620A_RH] != 0 && s->valid[ZT620A_T_AIR] != 0) {
        int dew = 0;
        double ratio = 0, enthalpy = 0;
        humidity_derived_values(s->values[ZT620A_T_AIR], s->values[ZT620A_RH], &dew, &ratio, &enthalpy);
        s->dew_point = int16_t(dew);
        s->mixing_ratio = float(ratio);
        s->enthalpy = float(enthalpy);
        s->derived_valid[0] = s->derived_valid[1] = s->derived_valid[2] = 1;
    } else {
        s->derived_valid[0] = s->derived_valid[1] = s->derived_valid[2] = 0;
    }
    return 0;
}

// ---- log answer ----------------------------------------------------------------------------

void zt620a_log_record_decode(const uint8_t *w, uint32_t base_time, zt620a_log_record_t *r) {
    // Takes the byte offset of a five-byte group and a field number 0-3. The three groups start at
    // 6, 11 and 16 and end just before the plain words at 21. A missing value arrives as 0x8000,
    // which is -32768 in the record.
    auto field = [&](unsigned group, unsigned k) { return int16_t(zt620_packed10(w + group, k)); };
    // Record times are offsets from the base time in the answer's header: base 5000 and offset 60
    // give 5060.
    r->time = base_time + zt620_be32_get(w);
    r->skip = w[4];
    r->phase = w[5];
    r->t_compost1 = field(6, 0);
    r->t_compost2 = field(6, 1);
    r->t_compost3 = field(6, 2);
    r->t_compost4 = field(6, 3);
    r->t_compost = field(11, 0);
    r->t_air = field(11, 1);
    r->t_wet = field(11, 2);
    r->t_heater = field(11, 3);
    r->t_cooler = field(16, 0);
    r->rh = field(16, 1);
    r->t_air_set = field(16, 2);
    r->t_compost_set = field(16, 3);
    r->rh_set = int16_t(be16(w + 21));
    r->co2 = int16_t(be16(w + 23));
    r->co2_set = int16_t(be16(w + 25));
    r->humidifying = w[27];
    r->drying = w[28];
    r->heating = w[29];
    r->cooling = w[30];
    r->steam = w[31];
    r->ventilation = w[32];
    r->fresh_air = w[33];
}

// The context is used only for progress reports and may be null. On success with records, the
// caller owns the array and gives it back through zt620a_log_free.
int zt620a_log_parse(zt620_comm_t *c, const uint8_t *d, uint32_t size, zt620a_log_answer_t *a) {
    // Returns before anything is stored, so the answer record is untouched by data this short.
    if (size < ZT620A_LOG_HEADER) return SYS_ERROR_INVALID_DATA;
    a->header1 = be16(d);
    a->header2 = be16(d + 2);
    a->record_count = be16(d + 4);
    a->header4 = be16(d + 6);
    a->header5 = be16(d + 8);
    // Set before the remaining checks, so the later error returns leave a null pointer and freeing
    // the answer stays harmless. The count keeps the number sent, so it describes the array only
    // when the result is 0.
    a->records = nullptr;
    const uint32_t base = zt620_be32_get(d + 10);
    const uint32_t n = a->record_count;
    // An empty log is a success with no array and no progress report.
    if (n == 0) return 0;
    // The answer must hold every record it counts.
    if (size < ZT620A_LOG_HEADER + ZT620A_LOG_RECORD * n) return SYS_ERROR_INVALID_DATA;
    // The nothrow form gives null on failure, so a shortage of memory becomes an error code
    // instead of an exception.
    a->records = new (std::nothrow) zt620a_log_record_t[n];
    if (a->records == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    for (uint32_t i = 0; i < n; i++) {
        zt620a_log_record_decode(d + ZT620A_LOG_HEADER + ZT620A_LOG_RECORD * i, base, &a->records[i]);
        // Percent rounded to nearest by way of tenths: record 2 of 3 gives 2000 / 3 = 666, plus 5
        // is 671, divided by 10 is 67. The 16-bit count keeps the product well within 32 bits.
        if (c != nullptr) zt620_notify(c, int((i * 1000 / n + 5) / 10), 0, 0);
    }
    // The loop reports the share before each record, so the end is reported separately.
    if (c != nullptr) zt620_notify(c, 100, 0, 0);
    return 0;
}
