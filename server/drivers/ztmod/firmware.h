// Firmware uploads of the maker's Modbus modules, and the vendor constants they need.
//
// Two schemes. The common one: an XTEA-enciphered image (8-byte blocks, each word offset by
// the block's byte offset before enciphering) whose deciphered header carries a CRC-32, the
// image length L and the model tag; it is proven whole by deciphering a copy, then written
// still enciphered in 1024-byte chunks to address 0x4000 + P and closed by an empty write. The
// ZT432/ZT434 one: a file of blocks (address, count, bytes) unscrambled with the family's
// 16-byte key into a 61440-byte image that carries the model word, written in 128-byte pages
// and closed with the family's 15-byte sequence.
//
// The vendor constants are files of the engine's keys directory, mode 0600, one per constant,
// named after it and holding its bytes. A request that needs a missing or malformed one fails
// with 50 and one log line naming the file, before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"

#define ZTMOD_E_KEY 50       // a vendor constant's file is missing or malformed
#define ZTMOD_E_IMAGE 1006   // the image is not whole or not this model's
#define FW_CHUNK 1024
#define FW_BASE_ADDRESS 0x4000u
#define ZT43X_IMAGE_BYTES 61440 // 0xF000
#define ZT43X_PAGE 128

// The files of the vendor constants.
#define FW_KEY_XTEA "firmware_xtea_key"         // 16 bytes: four 32-bit words, high byte first
#define FW_KEY_ZT43X "zt43x_firmware_key"       // 16 bytes
#define FW_KEY_ZT43X_CLOSE "zt43x_closing_sequence" // 15 bytes
#define FW_KEY_ZT420_COMMAND "zt420_command_sequence" // 8 bytes: four 16-bit words, high first

// param1 of the firmware requests: the file as the client sent it and the keys directory.
typedef struct ztmod_firmware_t {
    const uint8_t *image;
    uint32_t size;
    const char *keys; // the engine's keys directory
} ztmod_firmware_t;

// Reads a constant of exactly `size` bytes from directory/name (mode 0600, no other bits).
// 0, or 50 after one log line naming the file.
int ztmod_key_read(const char *directory, const char *name, uint8_t *out, size_t size);

void xtea_decrypt(uint32_t v[2], const uint32_t key[4]);
void xtea_encrypt(uint32_t v[2], const uint32_t key[4]);
// The key of FW_KEY_XTEA's 16 bytes.
void fw_key_words(const uint8_t bytes[16], uint32_t key[4]);

// Checks an enciphered image: its header's model tag must be `tag`, the buffer must hold the
// header's length L rounded up to whole blocks, and the CRC must match. 0 with *length = L,
// or 1006.
int fw_check(const uint8_t *image, size_t size, const uint8_t tag[4], const uint32_t key[4],
             uint32_t *length);

// One vendor write of the upload (address, data, length); its result.
typedef int (*fw_write_t)(void *user, uint32_t address, const uint8_t *data, uint32_t length);

// The chunks of a checked image of L bytes, the progress reports and the closing write.
int fw_send(const uint8_t *image, uint32_t length, fw_write_t write, void *user,
            const dev_driver_request_t *request);

// The ZT432/ZT434 block file into the 61440-byte image: blocks bound-checked (address and
// count within the image, count a multiple of 16, the file holding the count's bytes) before
// unscrambling; model word at 0xEFF0, words at 0xEFEA, 0xEFEC, 0xEFEE other than 0xFFFF; with
// `crc` the image's last two bytes hold CRC-16/MODBUS of the rest, low byte first. 0 or 1006.
int zt43x_image(const uint8_t *file, size_t size, const uint8_t key[16], uint16_t model, bool crc,
                uint8_t *image);

// One page write of the ZT432/ZT434 scheme (function 66): address, then the 128 bytes or NULL
// for a page that is all 0xFF (only the header goes), or the closing sequence at 0xF000.
typedef int (*zt43x_page_t)(void *user, uint16_t address, const uint8_t *data, uint32_t length);

// The pages of the image with progress, then progress 100 and the closing write.
int zt43x_send(const uint8_t *image, const uint8_t closing[15], zt43x_page_t page, void *user,
               const dev_driver_request_t *request);

// The whole upload of a ZT432/ZT434 block file: the key and the closing sequence read from the
// keys directory, the image made (zt43x_image), then sent (zt43x_send). 87 without a request
// record, 8 without memory for the image.
int zt43x_upload(const ztmod_firmware_t *fw, uint16_t model, bool crc, zt43x_page_t page,
                 void *user, const dev_driver_request_t *request);
