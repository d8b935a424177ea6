// The field runner of the record codecs that list their fields one by one in the packet
// buffer's three modes (size, encode, decode): each field function runs the matching pbuf_field
// call, and the first failure stops the rest and is the result.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"

struct record_fields {
    pbuf_t *pb;
    int mode;
    uint32_t *size;
    int rc = 0; // the first field's error

    void u8(uint8_t &v) {
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &v, size);
    }
    void i8(int8_t &v) {
        if (rc == 0) rc = pbuf_field_i8(pb, mode, &v, size);
    }
    // A byte that holds 0 or 1.
    void flag(uint8_t &v) {
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &v, size);
    }
    void u16(uint16_t &v) {
        if (rc == 0) rc = pbuf_field_u16(pb, mode, &v, size);
    }
    void i16(int16_t &v) {
        if (rc == 0) rc = pbuf_field_i16(pb, mode, &v, size);
    }
    void u32(uint32_t &v) {
        if (rc == 0) rc = pbuf_field_u32(pb, mode, &v, size);
    }
    void i32(int32_t &v) {
        if (rc == 0) rc = pbuf_field_i32(pb, mode, &v, size);
    }
};

// A record that is one raw block of `bytes` bytes: encoded as it is, decoded into a copy first,
// so that a record shorter than the block leaves the caller's as it was.
inline int record_raw_block(pbuf_t *pb, int mode, void *record, uint32_t bytes, uint32_t *size) {
    if (mode != PBUF_MODE_DECODE) return pbuf_field_bytes(pb, mode, record, bytes, size);
    std::vector<uint8_t> copy(bytes);
    int rc = pbuf_field_bytes(pb, mode, copy.data(), bytes, size);
    if (rc == 0) std::memcpy(record, copy.data(), bytes);
    return rc;
}
