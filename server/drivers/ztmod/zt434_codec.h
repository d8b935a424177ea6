// The ZT434 module's answer layouts and request images as pure functions: current data (the
// fixed-length answer of user function 100 in data format 1 or 2, with its K480 block) and the
// settings image of user function 101. No I/O, no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "k480/k480_frame.h"

#define ZT434_INPUTS 4
#define ZT434_STATUS_BYTES_1 107 // current data in data format 1
#define ZT434_STATUS_BYTES_2 123 // and in data format 2 (a 16-character name more)
#define ZT434_E_INVALID 13
#define ZT434_E_FORMAT 0x20000002 // a data format the driver does not know

typedef struct zt434_status_t {
    uint8_t status1;
    uint8_t block1[4];
    uint8_t block2[2];
    uint8_t status2, status3;
    uint8_t blocks[4][4];
    char name[17];
    uint8_t bytes[5];
    uint32_t counter;
    uint16_t values[ZT434_INPUTS];
    k480_data_t k480;
} zt434_status_t;

typedef struct zt434_settings_t {
    uint8_t block4[4];
    uint8_t block2[2];
    uint8_t byte1, byte2;
    uint32_t words[4];
    char text16[17];
    uint8_t bytes[5];
    char text1[9];
    char text2[9];
} zt434_settings_t;

typedef struct zt434_calibration_t {
    int16_t offset;
    int16_t coeff;
} zt434_calibration_t;

// The answer length of current data in the data format (0 for a format other than 1 or 2).
size_t zt434_status_bytes(uint8_t format);
// Current data: the answer must be exactly the format's length (13 otherwise, 0x20000002 for an
// unknown format); the K480 block's bytes must lie inside it.
int zt434_decode_status(const uint8_t *answer, size_t size, uint8_t format, zt434_status_t *s);
// The K480 block (a length byte, then that many bytes) at block[0] with `room` bytes there.
int zt434_decode_k480(const uint8_t *block, size_t room, k480_data_t *reading);
// The settings image into out (62 bytes of room): its length (46 or 62), or 0 for a format
// other than 1 or 2.
size_t zt434_encode_settings(const zt434_settings_t *s, uint8_t format, uint8_t *out);
