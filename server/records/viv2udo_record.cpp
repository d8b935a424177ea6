// The VIV2UDO gateway device's records.
#include "records/viv2udo_record.h"

#include <cstring>
#include <initializer_list>

#include "common/byteorder.h"

namespace {

// A string of at most width - 1 characters kept at byte `at` of the block.
int v2rec_string(pbuf_t *pb, int mode, uint8_t *block, uint32_t at, uint32_t width,
                 uint32_t *size) {
    // Bounds the width: it must not exceed 80, and the widest string used below is 65.
    char text[80] = {};
    if (mode != PBUF_MODE_DECODE) {
        std::memcpy(text, block + at, width);
        // The block may hold a string without an end, so its last byte is replaced in the copy;
        // the block itself is not changed when sizing or encoding.
        text[width - 1] = '\0';
    }
    uint32_t cap = width;
    int rc = pbuf_field_string(pb, mode, text, &cap, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) {
        // Clearing first removes the rest of a longer old string: "AB" over "ABCDEF" leaves no
        // "CDEF" behind. A failed read does not get here and leaves the old string.
        std::memset(block + at, 0, width);
        std::memcpy(block + at, text, strnlen(text, width - 1));
    }
    return rc;
}

// The value passes through a local, so the block keeps its little-endian order on any host and is
// left alone when the field fails.
int v2rec_u32(pbuf_t *pb, int mode, uint8_t *block, uint32_t at, uint32_t *size) {
    uint32_t v = vqx::get_le32(block + at);
    int rc = pbuf_field_u32(pb, mode, &v, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) vqx::put_le32(block + at, v);
    return rc;
}

int v2rec_i16(pbuf_t *pb, int mode, uint8_t *block, uint32_t at, uint32_t *size) {
    int16_t v = int16_t(vqx::get_le16(block + at));
    int rc = pbuf_field_i16(pb, mode, &v, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) vqx::put_le16(block + at, uint16_t(v));
    return rc;
}

int v2rec_byte(pbuf_t *pb, int mode, uint8_t *block, uint32_t at, uint32_t *size) {
    return pbuf_field_u8b(pb, mode, block + at, size);
}

int v2rec_bool(pbuf_t *pb, int mode, uint8_t *block, uint32_t at, uint32_t *size) {
    // Any non-zero byte is sent as 1, so a 5 in the block goes out as 1 while the block keeps its
    // 5.
    uint8_t v = block[at] != 0 ? 1 : 0;
    int rc = pbuf_field_bool_byte(pb, mode, &v, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) block[at] = v;
    return rc;
}

} // namespace

// The calls follow the wire order, not the block order, and serve sizing, encoding and decoding
// alike. The first error skips all later fields, but fields decoded before it stay in the block,
// so a failed decode can leave a mix of old and new values.
int vqxc_viv2udo_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size) {
    uint8_t *b = static_cast<vqxc_viv2udo_data_t *>(record)->bytes;
    int rc = v2rec_u32(pb, mode, b, 232, size);
    if (rc == 0) rc = v2rec_string(pb, mode, b, 0, 16, size);
    if (rc == 0) rc = v2rec_string(pb, mode, b, 18, 17, size);
    if (rc == 0) rc = v2rec_string(pb, mode, b, 35, 17, size);
    if (rc == 0) rc = v2rec_bool(pb, mode, b, 54, size);
    if (rc == 0) rc = v2rec_i16(pb, mode, b, 52, size);
    for (uint32_t at : {56u, 60u, 64u, 196u, 200u, 204u})
        if (rc == 0) rc = v2rec_u32(pb, mode, b, at, size);
    if (rc == 0) rc = v2rec_i16(pb, mode, b, 16, size);
    // Before version 4 the two counters are not on the wire, which makes the record eight bytes
    // shorter; decoding then leaves block bytes 208 to 215 as they were.
    if (version >= 4) {
        if (rc == 0) rc = v2rec_u32(pb, mode, b, 208, size);
        if (rc == 0) rc = v2rec_u32(pb, mode, b, 212, size);
    }
    if (rc == 0) rc = v2rec_string(pb, mode, b, 68, 64, size);
    if (rc == 0) rc = v2rec_string(pb, mode, b, 132, 64, size);
    if (rc == 0) rc = v2rec_bool(pb, mode, b, 216, size);
    if (rc == 0) rc = v2rec_u32(pb, mode, b, 220, size);
    for (uint32_t at : {224u, 225u, 226u})
        if (rc == 0) rc = v2rec_byte(pb, mode, b, at, size);
    for (uint32_t at : {227u, 228u})
        if (rc == 0) rc = v2rec_bool(pb, mode, b, at, size);
    return rc;
}

// The version is ignored, so this layout is the same for each version.
int vqxc_viv2udo_collisions_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                      uint32_t *size) {
    uint8_t *b = static_cast<vqxc_viv2udo_collisions_t *>(record)->bytes;
    int rc = v2rec_u32(pb, mode, b, 0, size);
    if (rc == 0) rc = v2rec_u32(pb, mode, b, 4, size);
    if (rc == 0) rc = v2rec_byte(pb, mode, b, 8, size);
    if (rc == 0) rc = v2rec_byte(pb, mode, b, 9, size);
    // The last pair, i = 3, lies at 214 and 217, and 217 + 65 = 282 is where the second group
    // starts. Changing a width here would make the groups overlap.
    for (uint32_t i = 0; i < 4 && rc == 0; ++i) {
        rc = v2rec_string(pb, mode, b, 10 + 68 * i, 3, size);
        if (rc == 0) rc = v2rec_string(pb, mode, b, 13 + 68 * i, 65, size);
    }
    // The last pair lies at 342 and 345 and ends at 362, so the final two bytes of the 364-byte
    // block are not carried.
    for (uint32_t i = 0; i < 4 && rc == 0; ++i) {
        rc = v2rec_string(pb, mode, b, 282 + 20 * i, 3, size);
        if (rc == 0) rc = v2rec_string(pb, mode, b, 285 + 20 * i, 17, size);
    }
    return rc;
}
