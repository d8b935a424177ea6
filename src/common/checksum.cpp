#include "common/checksum.h"

#include <array>

#include "common/byteorder.h"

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

namespace vqx {

uint32_t crc32_update(uint32_t crc, const void *bytes, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    const auto &t = crc32_table;
    crc = ~crc;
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
