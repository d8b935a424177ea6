// Checksums of the device protocols and the client-server protocol.
//
// CRC-16/ARC (nibble table), CRC-16/MODBUS and CRC-16/ARC byte by byte (no table), CRC-32 of
// IEEE 802.3 / zlib (carry-less multiplication over 16-byte blocks where the processor has it,
// else table-driven, sixteen bytes per step) and the Dallas/Maxim 1-Wire CRC-8.
// All functions are pure; the tables are constants built at compile time. No locks.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/ARC: reflected polynomial 0x8005, initial 0, no final XOR ("123456789" -> 0xBB3D).
uint16_t crc16_arc(size_t length, const void *bytes);
// Stores the start value: 0xFFFF for CRC-16/MODBUS, 0 for CRC-16/ARC.
void crc16_init(uint16_t *crc, uint16_t start);
// One reflected 0xA001 step over one byte (MODBUS "123456789" -> 0x4B37 from 0xFFFF).
void crc16_modbus_update(uint16_t *crc, uint8_t byte);

// The CRC-32 functions live in namespace vqx because zlib exports a C function named crc32
// (crc, buffer, length) at global scope; a translation unit may include both headers and call
// ::crc32 (zlib) and vqx::crc32 (ours) side by side without ambiguity or a link clash.
namespace vqx {

// CRC-32 (reflected 0xEDB88320, initial 0xFFFFFFFF, final complement), equal to zlib's;
// "123456789" -> 0xCBF43926, no bytes -> 0.
uint32_t crc32(size_t length, const void *bytes);
// Continues a CRC-32 over more bytes; start with 0 (the convention of zlib's crc32).
uint32_t crc32_update(uint32_t crc, const void *bytes, size_t length);

} // namespace vqx

void crc8_init(uint8_t *crc, uint8_t start);
// One step of the Dallas/Maxim 1-Wire CRC-8 (reflected 0x31, initial 0; "123456789" -> 0xA1).
void crc8_dallas_update(uint8_t *crc, uint8_t byte);
// The same CRC-8 over a block, from crc: the running value after the last byte.
uint8_t crc8_dallas_block(uint8_t crc, const void *bytes, size_t length);
