// The ZT684's firmware file: Motorola S-records placed into the station's 256 KB flash image
// (eight 32 KB banks, filled with 0xFF first), the image's mark and its check bytes. Pure: no
// I/O, no locks.
//
// Lines end with CR or LF (several in a row allowed); an empty file or a line longer than 514
// characters is refused. S0 lines are skipped, S1/S2/S3 carry a 2-, 3- or 4-byte address and
// data, the S9 line ends the file and must be there; the count, address, data and checksum are
// hex pairs summing to 0xFF, and nothing follows the checksum. Address bits 15-19 choose the
// bank (0 → 0, 1 or 3 → 1, 5 → 2, ... 15 → 7; any other is invalid, and so is bit 19).
// After the parse image bytes 0x7FF5-0x7FF7 must read 0x55 0xAA 0x00; then the 8-bit sum of
// banks 7 down to 1 goes to 0x7FF8 + bank and byte 0x7FF8 makes bank 0 sum to 0.
#pragma once

#include <cstddef>
#include <cstdint>

#define ZT684_IMAGE_SIZE 262144
#define ZT684_BANK_SIZE 32768
#define ZT684_BLOCK 128
#define ZT684_SREC_LINE_MAX 514

// Parses `size` bytes of text into image (ZT684_IMAGE_SIZE bytes) and sets the check bytes.
// 0, or 1006 for a file that is not a valid firmware image.
int zt684_srec_image(const char *text, size_t size, uint8_t *image);
// The image offset of a station address: 0, or 1006 when it maps to no bank.
int zt684_srec_offset(uint32_t address, uint32_t *offset);
// Blocks of 128 bytes that are not all 0xFF.
uint32_t zt684_image_blocks(const uint8_t *image);
