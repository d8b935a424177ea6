// The ZT436 module's layouts as pure functions: the identification object and the command set
// (protocol) it selects, current status by protocol with the four inputs and their K480
// blocks, and the configuration area as the record mirrors it. Every decoder reads against the
// answer's real length (13 past it). No I/O, no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ztmod/zt432_codec.h"

#define ZT436_INPUTS 4
#define ZT436_IDENT_BYTES 31
#define ZT436_CONFIG_BYTES 175
#define ZT436_E_INVALID 13

typedef struct zt436_ident_t {
    uint32_t word1, word2;
    uint8_t block4[4];
    uint8_t block2[2];
    uint8_t bytes1[4]; // o14..o17
    uint16_t half1;    // o18o19
    uint8_t bytes2[2]; // o20, o21
    uint8_t firmware[4]; // o22..o25, major first
    uint16_t half2;      // o26o27
    uint8_t bytes3[2];   // o28, o29
    uint8_t protocol_high, protocol_low;
    uint8_t protocol; // in use: 1..3, or 0
    uint8_t constant; // 3
    uint8_t state;    // 0 usable, 1 no protocol given, 2 none the driver knows
} zt436_ident_t;

typedef struct zt436_status_t {
    uint8_t status;
    uint8_t texts[9][16]; // texts 1-9
    uint8_t kinds[ZT436_INPUTS];
    uint8_t byte2, byte3;
    uint8_t blocks[3][4];
    uint8_t byte4;
    uint8_t constant; // 64
    uint16_t word1;
    uint32_t counters[13]; // counters 1..13
    uint8_t byte5;
    uint16_t word2;
    zt432_input_t inputs[ZT436_INPUTS];
} zt436_status_t;

typedef struct zt436_config_t {
    char text1[16]; // the access text a read or write presents
    char text2[16];
    uint8_t block1[16];
    uint8_t block2[16];
    uint8_t word[4];
    uint8_t block64[64];
    uint8_t byte1, byte2;
    uint8_t words[3][4];
} zt436_config_t;

// The identification from object 0x80's 31 bytes (13 for another length).
int zt436_decode_ident(const uint8_t *o, size_t size, zt436_ident_t *ident);
// Current status: protocol 1 takes the answer as it comes, protocols 2 and 3 its data from
// byte 2 on (the checks of the answer's first two bytes are the caller's).
int zt436_decode_status(const uint8_t *answer, size_t size, uint8_t protocol, zt436_status_t *s);
// One input's K480 block at data[*at] (a length byte, then its bytes).
int zt436_decode_k480(const uint8_t *data, size_t size, size_t *at, k480_data_t *reading);
// The configuration record from the area's 175 bytes, and the record put into them.
void zt436_config_from_area(const uint8_t *area, zt436_config_t *c);
void zt436_config_to_area(const zt436_config_t *c, uint8_t *area);
// A text into its 16 bytes: at most 15 characters and a NUL, the rest zero.
void zt436_text16(const char *text, uint8_t *out);
