// The records of the ZT436 module that engine and desktop client exchange, both raw blocks
// laid out by byte offset: the 592-byte current-data record and the 148-byte configuration
// write of device function 6 (its answer one byte: 1 accepted, 0 access text refused).
//
// Current data (offsets): 0 the identification (as the module reports it: two 32-bit words,
// 4 and 2 bytes, 4 bytes, a word, 2 bytes, the firmware version major first, a word, 2 bytes,
// the protocol bytes); 32 the command set in use (the configuration sheet's byte); 33 the
// identification state; 36 the password-protection flag; 37 the device name (32 bytes); 69 +
// 16 i the name of input i (0..3); 133 the four input kinds; 137 Ethernet mode; 138 IP
// configuration; 140, 144, 148 address, mask, gateway (first octet first); 152 the module's
// further status bytes and counters; 428 + 40 i input i (its kind byte, then its value as the
// ZT432's inputs carry it); 588 the logging-memory mode byte; 589 the clock synchronisation
// byte; 590 the 16-bit read-state word.
//
// Configuration (offsets): 0 password (16), 16 new password (16), 32 name (32, zero-filled),
// 64 the four input kinds, 68 the four input names (16 bytes each), 132 Ethernet mode, 133 IP
// configuration, 136, 140, 144 address, mask, gateway.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "ztmod/zt432_codec.h"
#include "ztmod/zt436_codec.h"

#define VQXC_ZT436_RECORD_VERSION 2
#define VQXC_ZT436_RECORD_SIZE 592
#define VQXC_ZT436_CONFIG_SIZE 148

#define VQXC_ZT436_FUNC_FIRMWARE 2
#define VQXC_ZT436_FUNC_CONFIG 6

typedef struct zt436_data_t {
    uint8_t ident[32];
    uint8_t protocol;
    uint8_t ident_state;
    uint8_t reserved1[2];
    uint8_t password_set;
    char name[32];
    char input_name[ZT436_INPUTS][16];
    uint8_t kinds[ZT436_INPUTS];
    uint8_t eth_mode, ip_mode;
    uint8_t reserved2;
    uint8_t ip[4], mask[4], gateway[4];
    uint8_t status_bytes[4]; // 152: the status's further bytes
    uint16_t word1, word2;   // 156
    uint32_t counters[13];   // 160
    uint8_t texts[3][16];    // 212: the status's texts 7-9
    uint8_t reserved3[168];
    zt432_input_t inputs[ZT436_INPUTS]; // 428
    uint8_t log_auto;
    uint8_t clock_sync;
    uint16_t log_read_progress;
} zt436_data_t;

static_assert(sizeof(zt436_data_t) == VQXC_ZT436_RECORD_SIZE, "the ZT436 record's size");
static_assert(__builtin_offsetof(zt436_data_t, name) == 37 &&
                  __builtin_offsetof(zt436_data_t, eth_mode) == 137 &&
                  __builtin_offsetof(zt436_data_t, ip) == 140 &&
                  __builtin_offsetof(zt436_data_t, inputs) == 428 &&
                  __builtin_offsetof(zt436_data_t, log_read_progress) == 590,
              "the ZT436 record's offsets");

typedef struct zt436_config_write_t {
    char password[16];
    char new_password[16];
    char name[32];
    uint8_t kinds[ZT436_INPUTS];
    char input_name[ZT436_INPUTS][16];
    uint8_t eth_mode, ip_mode;
    uint8_t reserved[2];
    uint8_t ip[4], mask[4], gateway[4];
} zt436_config_write_t;

static_assert(sizeof(zt436_config_write_t) == VQXC_ZT436_CONFIG_SIZE, "function 6's record");

int vqxc_zt436_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt436_config_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
