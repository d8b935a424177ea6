// The ZT622's settings record and its two images.
#include "zt622/zt622_settings.h"

#include <cstring>

#include "common/byteorder.h"

namespace {

// Converts between the two packed images a controller keeps, whose numbers are big-endian, and one
// flat record with little-endian fields. The table k_rows places the fields; each_place walks it
// for a level and hands the position of each element to read_element or write_element, so both
// directions share one layout. The image sizes must be known before the walk, because they bound
// it. Reading ends by filling in values for fields that a lower level does not hold, while writing
// passes over those fields since the walk never reaches them. No state is kept between calls.
enum kind : uint8_t {
    raw,        // bytes as stored
    u32_byte,   // 32-bit from a byte
    u32_word,   // 32-bit from a big-endian 32-bit value
    u32_half,   // 32-bit from a 16-bit value
    u32_unset,  // 32-bit; 0 reads as -1 and -1 is written as 0
    u16_half,   // 16-bit
    u16_byte,   // 16-bit from a byte
    u16_wide,   // 16-bit from a byte, written as 16-bit over the byte before and the byte
    duration,   // seconds from a byte (bit 7: minutes)
    sections,   // the four watering sections of 6-byte groups
};

// Image tags for the table: S picks the setup image, C the configuration image. The accessors of
// images treat a tag other than S as the configuration image.
constexpr uint8_t S = 1, C = 2;

// A run of equal fields: element i lies at offset + i * image_width in its image and at record + i
// * record_width in the record. For example {768, u16_half, C, 467, 4, 20} fills record bytes
// 768..775 from configuration bytes 467..474, from level 20 on.
struct row {
    uint16_t record;
    kind how;
    uint8_t image;
    uint16_t offset;
    uint8_t count;
    uint8_t from; // first level that holds the field
};

// The walk checks the end of the image but not the end of the record, so a new row must end by
// record byte 1080, where the last row ends. The u16_wide rows at 184, 210, 228 and 273 also write
// the byte before them; no other row covers those bytes, and a new one must not either.
const row k_rows[] = {
    {4, raw, S, 0, 5, 0},          {12, raw, S, 5, 25, 0},       {40, u32_byte, S, 31, 1, 0},
    {44, raw, S, 32, 48, 0},       {92, u32_word, S, 80, 1, 0},  {96, u32_half, C, 0, 1, 0},
    {104, u32_byte, C, 6, 2, 0},   {112, u32_unset, C, 8, 1, 0}, {116, u32_byte, C, 12, 1, 0},
    {120, u32_unset, C, 13, 1, 0}, {124, u32_byte, C, 21, 27, 0}, {232, u32_byte, S, 288, 4, 26},
    {248, u16_half, S, 292, 4, 26}, {256, u16_byte, C, 48, 1, 0}, {258, u16_half, C, 49, 1, 0},
    {260, raw, C, 51, 27, 0},      {288, u16_half, C, 78, 18, 0}, {324, raw, C, 114, 2, 0},
    {328, u32_byte, C, 116, 1, 0}, {332, raw, C, 117, 2, 0},     {334, u16_half, C, 119, 6, 0},
    {346, u16_byte, C, 131, 1, 0}, {348, u16_half, C, 132, 4, 0}, {356, u16_byte, C, 140, 1, 0},
    {358, u16_half, C, 141, 4, 0}, {366, raw, C, 149, 2, 0},     {368, u16_half, C, 151, 4, 0},
    {376, u16_byte, C, 159, 1, 0}, {378, u16_half, C, 160, 4, 0}, {386, raw, C, 168, 5, 0},
    {392, u16_half, C, 173, 5, 0}, {402, u16_wide, C, 184, 1, 0}, {404, u16_half, C, 185, 1, 0},
    {406, raw, C, 187, 4, 0},      {410, u16_half, C, 191, 9, 0}, {428, u16_wide, C, 210, 1, 0},
    {430, u16_half, C, 211, 3, 0}, {436, raw, C, 217, 2, 0},     {438, u16_half, C, 219, 4, 0},
    {446, u16_wide, C, 228, 1, 0}, {448, u16_half, C, 229, 1, 0}, {450, raw, C, 231, 2, 0},
    {452, u32_word, C, 235, 1, 0}, {456, u16_half, C, 241, 2, 0}, {460, u16_half, C, 239, 1, 0},
    {462, u16_half, C, 233, 1, 0}, {464, u16_half, C, 245, 2, 0}, {468, u16_byte, C, 249, 1, 0},
    {470, u16_half, C, 250, 4, 0}, {478, raw, C, 258, 2, 0},     {480, u16_half, C, 260, 3, 0},
    {486, u16_byte, C, 266, 1, 0}, {488, u16_half, C, 267, 1, 0}, {490, u16_byte, C, 269, 1, 0},
    {492, u16_half, C, 270, 1, 0}, {494, u16_wide, C, 273, 1, 0}, {496, u16_byte, C, 274, 1, 0},
    {498, u16_half, C, 275, 1, 0}, {500, u16_byte, C, 277, 1, 0}, {502, u16_half, C, 278, 2, 0},
    {506, u16_byte, C, 282, 1, 0}, {508, u16_half, C, 283, 1, 0}, {510, raw, C, 285, 10, 0},
    {520, u16_half, C, 295, 16, 0}, {552, raw, C, 327, 2, 0},    {554, u16_half, C, 329, 2, 0},
    {558, raw, C, 333, 2, 0},      {560, u16_half, C, 335, 4, 0}, {568, u32_byte, C, 343, 1, 3},
    {572, u16_byte, C, 344, 1, 4}, {574, u16_half, C, 345, 5, 4}, {584, u16_half, C, 355, 3, 5},
    {590, raw, C, 361, 2, 5},      {592, raw, C, 363, 4, 6},     {596, raw, C, 367, 1, 8},
    {597, raw, S, 186, 38, 9},     {636, duration, S, 224, 1, 9}, {638, raw, S, 225, 1, 9},
    {639, raw, C, 368, 2, 10},     {641, raw, C, 370, 2, 11},    {643, raw, C, 372, 1, 12},
    {644, u16_half, C, 373, 4, 12}, {652, u16_byte, C, 381, 1, 12}, {654, u16_half, C, 382, 5, 12},
    {664, raw, C, 392, 3, 13},     {668, u16_half, C, 395, 1, 13}, {670, raw, C, 397, 3, 14},
    {680, u32_word, C, 2, 1, 0},   {684, u32_word, C, 400, 1, 15}, {688, u16_byte, C, 404, 1, 15},
    {690, u16_half, C, 405, 4, 15}, {698, u16_byte, C, 413, 1, 15}, {700, u16_half, C, 414, 4, 15},
    {708, u16_byte, C, 422, 1, 15}, {710, u16_half, C, 423, 8, 15}, {726, u16_byte, C, 439, 1, 16},
    {728, u16_half, C, 440, 2, 16}, {732, raw, C, 444, 2, 18},    {734, u16_half, C, 446, 4, 18},
    {742, raw, C, 454, 3, 18},     {746, u16_half, C, 457, 5, 18}, {756, raw, S, 226, 4, 18},
    {760, u32_half, S, 230, 1, 18}, {764, u32_word, S, 232, 1, 19}, {768, u16_half, C, 467, 4, 20},
    {776, raw, C, 475, 4, 20},     {780, raw, C, 479, 1, 21},    {784, u32_byte, C, 480, 7, 21},
    {812, raw, S, 272, 16, 21},    {828, raw, C, 487, 31, 21},   {859, raw, C, 518, 2, 23},
    {862, u16_half, C, 520, 7, 23}, {876, u16_half, C, 534, 2, 26}, {880, u16_half, C, 538, 1, 27},
    {884, sections, C, 540, 4, 27}, {948, u32_byte, S, 300, 1, 27}, {952, u16_byte, S, 301, 1, 27},
    {954, raw, S, 302, 16, 27},    {970, u16_half, C, 564, 1, 28}, {972, raw, C, 566, 3, 28},
    {976, u16_half, C, 569, 3, 28}, {982, raw, C, 575, 2, 28},    {984, u32_word, C, 577, 4, 28},
    {1000, raw, C, 593, 1, 28},    {1001, raw, S, 318, 27, 28},  {1028, u16_half, C, 594, 8, 30},
    {1044, raw, C, 610, 2, 30},    {1046, u16_half, S, 345, 1, 32}, {1048, u16_half, C, 612, 5, 33},
    {1058, u16_byte, C, 622, 1, 33}, {1060, u16_half, C, 623, 2, 34}, {1064, u32_half, C, 627, 1, 34},
    {1068, u32_word, C, 629, 1, 34}, {1072, u16_half, C, 633, 2, 34}, {1076, u32_half, C, 637, 1, 34},
};

// Bytes of one element in the image and in the record.
uint32_t image_width(kind k) {
    switch (k) {
    case raw:
    case u32_byte:
    case u16_byte:
    case u16_wide:
    case duration:
        return 1;
    case u32_half:
    case u16_half:
        return 2;
    case u32_word:
    case u32_unset:
        return 4;
    case sections:
        return 6;
    }
    return 1;
}
// Together with image_width this sets the step on both sides. A kind without a case here counts as
// 4 bytes, which suits the u32 kinds; a new kind of another width needs its own case, or elements
// after the first land in the wrong place.
uint32_t record_width(kind k) {
    switch (k) {
    case raw:
        return 1;
    case u16_half:
    case u16_byte:
    case u16_wide:
    case duration:
        return 2;
    case sections:
        return 16;
    default:
        return 4;
    }
}

// Both images and their sizes for one conversion, borrowed from the caller. The pointers are
// writable because the same walk serves reading and writing.
struct images {
    uint8_t *setup;
    uint32_t setup_size;
    uint8_t *config;
    uint32_t config_size;
    uint8_t *of(uint8_t image) const { return image == S ? setup : config; }
    uint32_t size(uint8_t image) const { return image == S ? setup_size : config_size; }
};

// Turns one stored element into its record form: w points at the element in the image, rec at its
// place in the record. It writes record_width bytes and checks no bounds, which is left to the
// caller.
void read_element(const row &r, const uint8_t *w, uint8_t *rec) {
    switch (r.how) {
    case raw:
        rec[0] = w[0];
        break;
    case u32_byte:
        vqx::put_le32(rec, w[0]);
        break;
    case u32_word:
        vqx::put_le32(rec, vqx::get_be32(w));
        break;
    case u32_half:
        vqx::put_le32(rec, vqx::get_be16(w));
        break;
    case u32_unset: {
        // Stored 0 and stored 0xFFFFFFFF both read as 0xFFFFFFFF, and both go back as 0.
        const uint32_t v = vqx::get_be32(w);
        vqx::put_le32(rec, v == 0 ? 0xFFFFFFFFu : v);
        break;
    }
    case u16_half:
        vqx::put_le16(rec, vqx::get_be16(w));
        break;
    case u16_byte:
    case u16_wide:
        vqx::put_le16(rec, w[0]);
        break;
    case duration:
        // 0x82 reads as 2 * 60 = 120 s and 0x1E as 30 s. The largest byte, 0xFF, gives 127 * 60 =
        // 7620, which fits 16 bits.
        vqx::put_le16(rec, (w[0] & 0x80) ? uint16_t((w[0] & 0x7f) * 60) : w[0]);
        break;
    case sections:
        // The two flag bits share the first byte with the top six bits of the area: 0xC1 0x2C
        // reads as flags 1 and 1 and area 0x012C = 300.
        vqx::put_le32(rec, (w[0] >> 7) & 1);
        vqx::put_le32(rec + 4, (w[0] >> 6) & 1);
        vqx::put_le16(rec + 8, uint16_t((w[0] & 0x3f) << 8 | w[1]));
        vqx::put_le16(rec + 10, vqx::get_be16(w + 2));
        vqx::put_le16(rec + 12, vqx::get_be16(w + 4));
        // Cleared here because zt622_sections_decode writes into the caller's own records, which
        // no memset has prepared.
        rec[14] = rec[15] = 0;
        break;
    }
}

// The reverse of read_element. A value too wide for its image field keeps its low bits: 300 in a
// u32_byte field is stored as 44.
void write_element(const row &r, const uint8_t *rec, uint8_t *w) {
    switch (r.how) {
    case raw:
        w[0] = rec[0];
        break;
    case u32_byte:
        w[0] = uint8_t(vqx::get_le32(rec));
        break;
    case u32_word:
        vqx::put_be32(w, vqx::get_le32(rec));
        break;
    case u32_half:
        vqx::put_be16(w, uint16_t(vqx::get_le32(rec)));
        break;
    case u32_unset: {
        const uint32_t v = vqx::get_le32(rec);
        vqx::put_be32(w, v == 0xFFFFFFFFu ? 0 : v);
        break;
    }
    case u16_half:
        vqx::put_be16(w, vqx::get_le16(rec));
        break;
    case u16_byte:
        w[0] = uint8_t(vqx::get_le16(rec));
        break;
    case u16_wide:
        // The byte before takes the high half (the caller checked that it exists).
        vqx::put_be16(w - 1, vqx::get_le16(rec));
        break;
    case duration: {
        const uint16_t v = vqx::get_le16(rec);
        // Up to 30 s the byte holds seconds, above that whole minutes, rounded: 45 gives (45 + 30)
        // / 60 = 1, is stored as 0x81 and reads back as 60 s.
        w[0] = v > 30 ? uint8_t(0x80 | (((v + 30) / 60) & 0x7f)) : uint8_t(v);
        break;
    }
    case sections: {
        // Cut to 14 bits so that a larger area cannot spill into the two flag bits above it.
        const uint16_t area = uint16_t(vqx::get_le16(rec + 8) & 0x3fff);
        w[0] = uint8_t((vqx::get_le32(rec) ? 0x80 : 0) | (vqx::get_le32(rec + 4) ? 0x40 : 0) |
                       (area >> 8));
        w[1] = uint8_t(area);
        vqx::put_be16(w + 2, vqx::get_le16(rec + 10));
        vqx::put_be16(w + 4, vqx::get_le16(rec + 12));
        break;
    }
    }
}

// Levels 1 and 2 share their places.
uint32_t places_level(uint32_t level) {
    return level == 1 ? 2 : level;
}

// Each place the rows of `level` have within the images: fn(row, its offset in the row's image,
// its offset in the record).
template <class Fn> void each_place(uint32_t level, const images &im, Fn fn) {
    const uint32_t at = places_level(level);
    for (const row &r : k_rows) {
        // Record bytes of a row that starts at a later level are left as they are; when reading,
        // that means zero until the defaults are filled in.
        if (r.from > at) continue;
        const uint32_t iw = image_width(r.how), rw = record_width(r.how);
        for (uint32_t i = 0; i < r.count; ++i) {
            const uint32_t off = r.offset + i * iw;
            // An image can end in the middle of a row. With the 299 configuration bytes of level
            // 1, the row of 16 values at 295 yields those at 295 and 297 and stops at 299. The
            // break ends this row; the walk goes on with the next.
            if (off + iw > im.size(r.image)) break;
            fn(r, off, r.record + i * rw);
        }
    }
}

} // namespace

// The outputs are written only when the answer is true. The variant matters at level 1 alone,
// where a character other than 'h' gets the shorter configuration image.
bool zt622_image_sizes(uint32_t level, char variant, uint32_t *setup, uint32_t *config) {
    struct size_row {
        uint8_t last;
        uint16_t setup, config;
    };
    // A row covers the levels after the previous row's last up to its own, so the rows must stay
    // in ascending order. Level 16 passes over the row ending at 15 and takes the one ending at
    // 17: 232 and 444 bytes.
    static const size_row rows[] = {
        {2, 186, 343},  {3, 186, 344},  {4, 186, 355},  {5, 186, 363},  {7, 186, 367},
        {8, 186, 368},  {9, 226, 368},  {10, 226, 370}, {11, 226, 372}, {12, 226, 392},
        {13, 226, 397}, {14, 226, 400}, {15, 226, 439}, {17, 232, 444}, {18, 232, 467},
        {19, 236, 467}, {20, 236, 479}, {22, 288, 518}, {25, 288, 534}, {26, 300, 538},
        {27, 318, 564}, {29, 345, 594}, {31, 345, 612}, {32, 347, 612}, {33, 347, 623},
        {34, 347, 639}};
    if (level < 1 || level > 34) return false;
    // Decided before the table, whose first row would otherwise match level 1 and give it the
    // sizes of level 2.
    if (level == 1) {
        *setup = 186;
        *config = variant == 'h' ? 328 : 299;
        return true;
    }
    for (const size_row &r : rows)
        if (level <= r.last) {
            *setup = r.setup;
            *config = r.config;
            return true;
        }
    return false;
}

// Clears the record, stores the level, copies what the images hold and then completes the fields
// this level lacks. A level without sizes leaves the whole record zero, the level word included.
void zt622_settings_from_images(uint32_t level, char variant, const uint8_t *setup,
                                const uint8_t *config, zt622_settings_t *out) {
    std::memset(out, 0, sizeof *out);
    uint32_t ss = 0, cs = 0;
    if (!zt622_image_sizes(level, variant, &ss, &cs)) return;
    vqx::put_le32(out->bytes, level);
    // The const is cast away to fit the shared struct; the callback below does not write to the
    // images.
    const images im{const_cast<uint8_t *>(setup), ss, const_cast<uint8_t *>(config), cs};
    each_place(level, im, [&](const row &r, uint32_t off, uint32_t rec) {
        read_element(r, im.of(r.image) + off, out->bytes + rec);
    });
    uint8_t *b = out->bytes;
    // Below level 9 the setup image ends at byte 186, where the rows for record bytes 597..638
    // begin. The 19 values are put big-endian because their row is raw and keeps the stored order,
    // unlike the converted 16-bit duration at 636.
    if (level < 9) {
        for (int i = 0; i < 19; ++i) vqx::put_be16(b + 597 + 2 * i, 100);
        vqx::put_le16(b + 636, 10);
        b[638] = 10;
    }
    // The second byte of the raw pair at 639, which the image holds from level 10 on.
    if (level < 10) b[640] = 1;
    if (level < 12) {
        // Record bytes 643..651 have their own configuration bytes from level 12 on. Below that
        // they repeat bytes 131..139, which also feed the record fields at 346..355.
        b[643] = config[131];
        for (int i = 0; i < 4; ++i) vqx::put_le16(b + 644 + 2 * i, vqx::get_be16(config + 132 + 2 * i));
    }
    if (level < 14) b[671] = 100;
    // The last of the eight values at 710. Until level 15 stores it separately, it repeats the
    // value that also goes to record place 508.
    if (level < 15) vqx::put_le16(b + 724, vqx::get_be16(config + 283));
    if (level < 16) vqx::put_le16(b + 730, 1000);
    // These are the two low bytes of a 32-bit field, so it reads as 65535 and not as -1.
    if (level < 19) b[764] = b[765] = 0xFF;
    // One byte is enough for this 16-bit field and the one at 952, as the clear left their high
    // bytes zero.
    if (level < 23) b[874] = 10;
    if (level < 27) b[952] = 64;
    // The level 1 configuration image ends before byte 335, so the row for record 560 brings
    // nothing; the second and fourth of its values are set here.
    if (level == 1) {
        vqx::put_le16(b + 562, 1000);
        vqx::put_le16(b + 566, 1000);
    }
}

// The level comes from the argument; the level word in the record has no row and is not looked at.
// Changes to fields that were only filled in for a lower level have no place in the images and are
// dropped. A level without sizes leaves both images untouched.
void zt622_settings_to_images(uint32_t level, char variant, const zt622_settings_t *in,
                              uint8_t *setup, uint8_t *config) {
    uint32_t ss = 0, cs = 0;
    if (!zt622_image_sizes(level, variant, &ss, &cs)) return;
    const images im{setup, ss, config, cs};
    each_place(level, im, [&](const row &r, uint32_t off, uint32_t rec) {
        // Setup byte 0 is the controller's own: read, never written.
        if (r.image == S && off == 0) return;
        write_element(r, in->bytes + rec, im.of(r.image) + off);
    });
}

void zt622_sections_decode(const uint8_t *groups, uint8_t records[4][16]) {
    // read_element looks at the kind alone; the other numbers repeat the table's row for the
    // sections.
    const row r{884, sections, C, 540, 4, 27};
    for (int i = 0; i < 4; ++i) read_element(r, groups + 6 * i, records[i]);
}

// Place 1076 is the last that fits; 1077 answers 0, which the caller cannot tell from a stored 0.
uint32_t zt622_settings_u32(const zt622_settings_t *s, uint32_t place) {
    return place + 4 <= ZT622_SETTINGS_SIZE ? vqx::get_le32(s->bytes + place) : 0;
}

uint16_t zt622_settings_u16(const zt622_settings_t *s, uint32_t place) {
    return place + 2 <= ZT622_SETTINGS_SIZE ? vqx::get_le16(s->bytes + place) : 0;
}

// A place that does not fit leaves the record unchanged, with no sign to the caller.
void zt622_settings_set_u16(zt622_settings_t *s, uint32_t place, uint16_t value) {
    if (place + 2 <= ZT622_SETTINGS_SIZE) vqx::put_le16(s->bytes + place, value);
}
