#include "common/checksum.h"

#include <array>

#include "common/byteorder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// CRC-32 tables for slicing by 16: table[0] is the classic byte table; table[k][n] is the CRC
// of byte n followed by k zero bytes, so sixteen independent look-ups advance the CRC by
// sixteen bytes. 16 KiB of tables stay in the first-level cache.
constexpr size_t crc32_slices = 16;
using crc32_tables_t = std::array<std::array<uint32_t, 256>, crc32_slices>;

constexpr crc32_tables_t make_crc32_tables() {
    crc32_tables_t t{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++)
        for (size_t k = 1; k < crc32_slices; k++)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr crc32_tables_t crc32_table = make_crc32_tables();

constexpr std::array<uint8_t, 256> make_crc8_table() {
    std::array<uint8_t, 256> t{};
    for (unsigned n = 0; n < 256; n++) {
        unsigned c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0x8Cu : c >> 1;
        t[n] = static_cast<uint8_t>(c);
    }
    return t;
}

constexpr std::array<uint8_t, 256> crc8_table = make_crc8_table();

// CRC-8 tables for slicing by 8: crc8_slices_table[k][n] is the CRC of byte n followed by k zero
// bytes (a zero byte takes the CRC through the byte table once more), so eight look-ups advance
// the CRC by eight bytes.
constexpr size_t crc8_slices = 8;
using crc8_tables_t = std::array<std::array<uint8_t, 256>, crc8_slices>;

constexpr crc8_tables_t make_crc8_slices() {
    crc8_tables_t t{};
    t[0] = make_crc8_table();
    for (size_t k = 1; k < crc8_slices; k++)
        for (unsigned n = 0; n < 256; n++)
            t[k][n] = t[0][t[k - 1][n]];
    return t;
}

constexpr crc8_tables_t crc8_slices_table = make_crc8_slices();

// The reflected 0xA001 table of the sixteen nibble values.
constexpr uint16_t crc16_nibble_table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                             0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                             0x5000, 0x9C01, 0x8801, 0x4400};

} // namespace

uint16_t crc16_arc(size_t length, const void *bytes) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    uint16_t crc = 0;
    for (size_t i = 0; i < length; i++) {
        uint8_t b = p[i];
        // Low nibble first: a reflected CRC consumes the least significant bits first.
        crc = static_cast<uint16_t>(crc16_nibble_table[(crc ^ b) & 0xF] ^ (crc >> 4));
        crc = static_cast<uint16_t>(crc16_nibble_table[(crc ^ (b >> 4)) & 0xF] ^ (crc >> 4));
    }
    return crc;
}

void crc16_init(uint16_t *crc, uint16_t start) {
    *crc = start;
}

void crc16_modbus_update(uint16_t *crc, uint8_t byte) {
    unsigned c = (*crc ^ byte) & 0xFFu;
    unsigned parity = c;
    parity ^= parity >> 4;
    parity ^= parity >> 2;
    parity ^= parity >> 1;
    unsigned next = (c << 7) ^ (c << 6) ^ (*crc >> 8u);
    if (parity & 1) next ^= 0xC001u;
    *crc = static_cast<uint16_t>(next);
}

#if defined(__x86_64__)

namespace {

// CRC-32 of whole 16-byte blocks (at least four) by carry-less multiplication: four 128-bit
// lanes fold the data 64 bytes a step, then into one lane, and a Barrett reduction takes the
// lane to 32 bits. The constants are powers of x modulo the bit-reflected polynomial for the
// fold distances (512 bits, 128 bits, 64 bits) and the polynomial with its Barrett quotient.
// `crc` is the register (complemented) value, as is the result.
#define CRC32_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

CRC32_FOLD_TARGET inline __m128i crc32_load(const uint8_t *at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// a * x^k folded onto b: the low half by one constant, the high half by the other.
CRC32_FOLD_TARGET inline __m128i crc32_fold(__m128i a, __m128i k, __m128i b) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

CRC32_FOLD_TARGET uint32_t crc32_fold_blocks(uint32_t crc, const uint8_t *p, size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(crc32_load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = crc32_load(p + 16);
    __m128i x3 = crc32_load(p + 32);
    __m128i x4 = crc32_load(p + 48);
    p += 64;
    length -= 64;
    for (; length >= 64; p += 64, length -= 64) {
        x1 = crc32_fold(x1, k1k2, crc32_load(p));
        x2 = crc32_fold(x2, k1k2, crc32_load(p + 16));
        x3 = crc32_fold(x3, k1k2, crc32_load(p + 32));
        x4 = crc32_fold(x4, k1k2, crc32_load(p + 48));
    }
    x1 = crc32_fold(x1, k3k4, x2);
    x1 = crc32_fold(x1, k3k4, x3);
    x1 = crc32_fold(x1, k3k4, x4);
    for (; length >= 16; p += 16, length -= 16)
        x1 = crc32_fold(x1, k3k4, crc32_load(p));
    // 128 bits to 64, then to 32 + 32 for the reduction.
    __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), x2r);
    // Barrett reduction.
    x2r = _mm_and_si128(x1, low32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x10);
    x2r = _mm_and_si128(x2r, low32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Below this many bytes the tables are as quick as the set-up of the lanes.
constexpr size_t crc32_fold_least = 64;

// Until this is set (a CRC in another library's start-up), the tables serve.
const bool crc32_fold_ok = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();

} // namespace

#endif

namespace vqx {

uint32_t crc32_update(uint32_t crc, const void *bytes, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    const auto &t = crc32_table;
    crc = ~crc;
#if defined(__x86_64__)
    if (length >= crc32_fold_least && crc32_fold_ok) {
        size_t blocks = length & ~static_cast<size_t>(15);
        crc = crc32_fold_blocks(crc, p, blocks);
        p += blocks;
        length -= blocks;
    }
#endif
    for (; length >= 16; p += 16, length -= 16) {
        // The CRC register covers the first four bytes; the other twelve only contribute
        // their own table values, shifted by the bytes that follow them.
        uint32_t w0 = vqx::get_le32(p) ^ crc;
        uint32_t w1 = vqx::get_le32(p + 4);
        uint32_t w2 = vqx::get_le32(p + 8);
        uint32_t w3 = vqx::get_le32(p + 12);
        // Twelve look-ups do not depend on the CRC; combining them first leaves only four
        // look-ups and two levels of XOR on the chain from one block to the next.
        uint32_t rest =
            (t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^
             t[8][w1 >> 24]) ^
            (t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24]) ^
            (t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24]);
        crc = rest ^ ((t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF]) ^
                      (t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24]));
    }
    for (; length > 0; p++, length--)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t crc32(size_t length, const void *bytes) {
    return crc32_update(0, bytes, length);
}

} // namespace vqx

void crc8_init(uint8_t *crc, uint8_t start) {
    *crc = start;
}

void crc8_dallas_update(uint8_t *crc, uint8_t byte) {
    *crc = crc8_table[*crc ^ byte];
}

uint8_t crc8_dallas_block(uint8_t crc, const void *bytes, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    const auto &t = crc8_slices_table;
    // Eight bytes at a time: the CRC enters the first byte, and each byte's table is the one of
    // the bytes that follow it in the group.
    for (; length >= crc8_slices; length -= crc8_slices, p += crc8_slices)
        crc = t[7][crc ^ p[0]] ^ t[6][p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
              t[1][p[6]] ^ t[0][p[7]];
    for (size_t i = 0; i < length; i++) crc = crc8_table[crc ^ p[i]];
    return crc;
}
