// Little-endian field access by offset for the raw records of the ZT622, ZT624 and ZT626
// controllers (zt622_layout.h, zt624_layout.h name the offsets). The records travel byte for
// byte, so a field is read and written where it lies, never through a struct of our own.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/byteorder.h"

inline uint8_t zt62x_u8(const uint8_t *rec, uint32_t at) { return rec[at]; }
inline int8_t zt62x_i8(const uint8_t *rec, uint32_t at) { return int8_t(rec[at]); }
inline uint16_t zt62x_u16(const uint8_t *rec, uint32_t at) { return vqx::get_le16(rec + at); }
inline int16_t zt62x_i16(const uint8_t *rec, uint32_t at) {
    return int16_t(vqx::get_le16(rec + at));
}
inline uint32_t zt62x_u32(const uint8_t *rec, uint32_t at) { return vqx::get_le32(rec + at); }
inline int32_t zt62x_i32(const uint8_t *rec, uint32_t at) {
    return int32_t(vqx::get_le32(rec + at));
}
inline uint64_t zt62x_u64(const uint8_t *rec, uint32_t at) { return vqx::get_le64(rec + at); }

inline void zt62x_put_u8(uint8_t *rec, uint32_t at, uint8_t v) { rec[at] = v; }
inline void zt62x_put_u16(uint8_t *rec, uint32_t at, uint16_t v) { vqx::put_le16(rec + at, v); }
inline void zt62x_put_i16(uint8_t *rec, uint32_t at, int16_t v) {
    vqx::put_le16(rec + at, uint16_t(v));
}
inline void zt62x_put_u32(uint8_t *rec, uint32_t at, uint32_t v) { vqx::put_le32(rec + at, v); }
inline void zt62x_put_i32(uint8_t *rec, uint32_t at, int32_t v) {
    vqx::put_le32(rec + at, uint32_t(v));
}
inline void zt62x_put_u64(uint8_t *rec, uint32_t at, uint64_t v) { vqx::put_le64(rec + at, v); }

// Bit n (0..63) of a 64-bit field, read and set in place.
inline bool zt62x_bit(const uint8_t *rec, uint32_t at, unsigned n) {
    return (zt62x_u64(rec, at) >> n) & 1u;
}
inline void zt62x_put_bit(uint8_t *rec, uint32_t at, unsigned n, bool on) {
    const uint64_t v = zt62x_u64(rec, at);
    const uint64_t mask = uint64_t(1) << n;
    zt62x_put_u64(rec, at, on ? (v | mask) : (v & ~mask));
}
