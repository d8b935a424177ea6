// Table-driven codec of the ZTDM9 fixed layouts.
#include "ztdp/ztdm9_wire.h"

namespace ztdm9_wire {

static size_t ztdm9_field_size(const field &f) {
    switch (f.kind) {
    case F_U8: return f.count;
    case F_U16: return 2u * f.count;
    case F_U32: return 4u * f.count;
    case F_TEXT: return size_t(f.count) * f.size;
    case F_RAW:
    case F_ZERO: return f.size;
    case F_VERSION: return 8u * f.count;
    }
    return 0;
}

size_t layout_size(const layout &fields) {
    size_t n = 0;
    for (const field &f : fields) n += ztdm9_field_size(f);
    return n;
}

bool layout_decode(const layout &fields, const uint8_t *wire, size_t wire_size, uint8_t *record) {
    if (layout_size(fields) > wire_size) return false;
    reader in(wire, wire_size);
    uint8_t *out = record;
    for (const field &f : fields) {
        switch (f.kind) {
        case F_U8:
            in.bytes(out, f.count);
            out += f.count;
            break;
        case F_U16:
            for (unsigned i = 0; i < f.count; i++, out += 2) {
                uint16_t v = in.u16();
                std::memcpy(out, &v, 2);
            }
            break;
        case F_U32:
            for (unsigned i = 0; i < f.count; i++, out += 4) {
                uint32_t v = in.u32();
                std::memcpy(out, &v, 4);
            }
            break;
        case F_TEXT:
            for (unsigned i = 0; i < f.count; i++, out += f.size) in.text(reinterpret_cast<char *>(out), f.size);
            break;
        case F_RAW:
            in.bytes(out, f.size);
            out += f.size;
            break;
        case F_ZERO:
            in.skip(f.size);
            std::memset(out, 0, f.size);
            out += f.size;
            break;
        case F_VERSION:
            for (unsigned i = 0; i < f.count; i++, out += 8) {
                uint8_t v[8];
                in.bytes(v, 4);
                uint16_t year = in.u16();
                in.bytes(v + 6, 2);
                std::memcpy(v + 4, &year, 2);
                std::memcpy(out, v, 8);
            }
            break;
        }
    }
    return in.ok;
}

void layout_encode(const layout &fields, const uint8_t *record, std::vector<uint8_t> &wire) {
    const uint8_t *p = record;
    for (const field &f : fields) {
        switch (f.kind) {
        case F_U8:
            wire.insert(wire.end(), p, p + f.count);
            p += f.count;
            break;
        case F_U16:
            for (unsigned i = 0; i < f.count; i++, p += 2) {
                uint16_t v;
                std::memcpy(&v, p, 2);
                put16(wire, v);
            }
            break;
        case F_U32:
            for (unsigned i = 0; i < f.count; i++, p += 4) {
                uint32_t v;
                std::memcpy(&v, p, 4);
                put32(wire, v);
            }
            break;
        case F_TEXT:
            for (unsigned i = 0; i < f.count; i++, p += f.size) {
                size_t len = strnlen(reinterpret_cast<const char *>(p), f.size);
                if (len == f.size && len > 0) len--; // always terminated on the wire
                wire.insert(wire.end(), p, p + len);
                wire.insert(wire.end(), f.size - len, 0);
            }
            break;
        case F_RAW:
            wire.insert(wire.end(), p, p + f.size);
            p += f.size;
            break;
        case F_ZERO:
            wire.insert(wire.end(), f.size, 0);
            p += f.size;
            break;
        case F_VERSION:
            for (unsigned i = 0; i < f.count; i++, p += 8) {
                uint16_t year;
                std::memcpy(&year, p + 4, 2);
                wire.insert(wire.end(), p, p + 4);
                put16(wire, year);
                wire.insert(wire.end(), p + 6, p + 8);
            }
            break;
        }
    }
}

} // namespace ztdm9_wire
