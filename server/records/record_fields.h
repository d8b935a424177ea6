// The field runner of the record codecs that list their fields one by one in the packet
// buffer's three modes (size, encode, decode): each field function runs the matching pbuf_field
// call, and the first failure stops the rest and is the result. Fields read before a failure
// keep what they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "common/sys/error.h"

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
    // A byte read as true when it is not 0.
    void boolean(bool &v) {
        if (rc == 0) rc = pbuf_field_bool(pb, mode, &v, size);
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
    // n bytes without a length.
    void bytes(void *block, uint32_t n) {
        if (rc == 0) rc = pbuf_field_bytes(pb, mode, block, n, size);
    }
    // A string in a buffer of cap bytes: written cut to cap - 1 characters, read when it fits
    // with its NUL (a length of 0 reads as "").
    void text(char *buf, uint32_t cap) {
        if (rc == 0) rc = pbuf_field_string(pb, mode, buf, &cap, size);
    }
    template <size_t N> void text(char (&buf)[N]) { text(buf, static_cast<uint32_t>(N)); }

    // A string by reference: written whole (NULL as ""), read as a pointer into the buffer
    // that stays valid while the buffer is unchanged. A length of 0 is refused, as is a string
    // that does not end with its NUL.
    void str(const char *&s);
    // As str, read as a string of at most cap bytes with its NUL; a length of 0 reads as "".
    void str(const char *&s, uint32_t cap);
    // As str, read into a copy (cut at a NUL inside).
    void str(std::string &s);
    // A u32 length and the bytes by reference; read only when the length is at most max.
    void blob_ref(const void *&p, uint32_t &len, uint32_t max = UINT32_MAX);
    // The text that fills the rest of the buffer, its NUL included, without a length: read as
    // a pointer and the length up to its first NUL or the end (NULL and 0 when nothing is
    // left; without a NUL in the buffer the text is not terminated there). An empty text is
    // written as its NUL alone when nul_when_empty, else as nothing.
    void rest_text(const char *&text, uint32_t &len, bool nul_when_empty);
    // The bytes that fill the rest of the buffer, without a length.
    void rest_bytes(const uint8_t *&p, uint32_t &len);

    // A record of its own field function, inline.
    template <class R> void record(int (*fn)(pbuf_t *, int, R *, uint32_t *), R &r) {
        if (rc == 0) rc = fn(pb, mode, &r, size);
    }
    // A u32 count and the items; a count beyond what the bytes left can carry at min_item
    // bytes an item is refused before anything is reserved. item(*this, element) lists one.
    template <class T, class Item> void items(std::vector<T> &v, uint32_t min_item, Item item) {
        uint32_t count = static_cast<uint32_t>(v.size());
        u32(count);
        if (rc != 0) return;
        if (mode == PBUF_MODE_DECODE) {
            if (min_item != 0 && count > left() / min_item) {
                rc = SYS_ERROR_INVALID_DATA;
                return;
            }
            try {
                v.assign(count, T{});
            } catch (const std::bad_alloc &) {
                rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
                return;
            }
        }
        for (T &e : v) {
            if (rc != 0) return;
            item(*this, e);
        }
    }
    // Bytes left to read behind the cursor.
    uint32_t left() const { return pb->length > pb->cursor ? pb->length - pb->cursor : 0; }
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
