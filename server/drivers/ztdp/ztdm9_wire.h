// Bounds-checked big-endian reading and writing of ZTDM9 module blocks, and the table-driven
// codec of fixed layouts (configuration blocks, extension-slot settings and status).
//
// A layout is a list of fields in wire order. Its record mirrors the wire byte for byte, with
// numbers in host order and texts zero-terminated inside their field, so a record is as long as
// its wire form and a codec is a pair of mirror conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ztdm9_wire {

// A cursor over received bytes: every read checks what remains first and, once a read did not
// fit, the cursor stays failed and reads give zeros.
struct reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool ok = true;

    reader(const void *d, size_t n) : data(static_cast<const uint8_t *>(d)), size(n) {}
    size_t left() const { return ok ? size - pos : 0; }
    bool need(size_t n) {
        if (!ok || size - pos < n) ok = false;
        return ok;
    }
    uint8_t u8() { return need(1) ? data[pos++] : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(data[pos] << 8 | data[pos + 1]);
        pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 |
                     uint32_t(data[pos + 2]) << 8 | data[pos + 3];
        pos += 4;
        return v;
    }
    void bytes(void *out, size_t n) {
        if (!need(n)) return;
        std::memcpy(out, data + pos, n);
        pos += n;
    }
    // A fixed text field of n bytes into out (n bytes): cut at the field's end, terminated.
    void text(char *out, size_t n) {
        if (!need(n) || n == 0) return;
        std::memcpy(out, data + pos, n);
        out[n - 1] = 0;
        pos += n;
    }
    void skip(size_t n) {
        if (need(n)) pos += n;
    }
};

inline void put16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Field kinds of a layout.
enum field_kind : uint8_t {
    F_U8,      // count bytes
    F_U16,     // count 16-bit numbers
    F_U32,     // count 32-bit numbers
    F_TEXT,    // count texts of `size` bytes each
    F_RAW,     // size bytes copied as stored
    F_VERSION, // count version records (8 bytes; the year is a 16-bit number)
    F_ZERO,    // size bytes not used: zeros in the record, sent as zeros
};

struct field {
    field_kind kind;
    uint16_t count;
    uint16_t size = 0;
};

using layout = std::vector<field>;

// Wire length (= record length) of a layout.
size_t layout_size(const layout &fields);
// Wire → record; the record must hold layout_size bytes. False when the wire is short.
bool layout_decode(const layout &fields, const uint8_t *wire, size_t wire_size, uint8_t *record);
// Record → wire (appended).
void layout_encode(const layout &fields, const uint8_t *record, std::vector<uint8_t> &wire);

} // namespace ztdm9_wire
