// The records of the ZT826 gas analyser that engine and desktop client exchange, raw blocks
// laid out by byte offset (numbers little-endian; a firmware version is major, minor, patch,
// beta, day, month, then the 16-bit year).
//
// Current data, 528 bytes: 0 identity word (the type digits at 1, 2, 3), 4 serial, 8 MAC, 16
// identity word 3, 20 production date, 24 bootloader and 32 firmware version, 40 and 41 the
// program bytes, 42 target (the configuration sheet's byte), 43 program state (0 running, 1 no
// program, 2 firmware not suitable), 44 the status's target, 48 the password-protection byte,
// 49 the description's 72 bytes (the name first), 121 the five channel names (16 bytes each),
// 201 the description's raw word and 205 its last byte, 206 Ethernet mode bits, 208, 212, 216
// IPv4 address, mask, gateway, 220, 236, 252 IPv6 link-local, global, router, 268 prefix
// length, 272 four status words, 288 two signed status words, 296 power-ups, 300 watchdog
// resets, 304 operating time, 308 time since power-up, 312 module clock, 316 the last counter,
// 320 a status half-word, 324 + 40 i input i (kind byte: 0 off, 1 CO2, 2 O2, 3 temperature,
// 4 voltage, 5 K480 sensor; the 16-bit value at 4, at 8 the O2 two-decimals word; a K480
// reading from 4), 524 the logging-memory mode byte, 525 the clock synchronisation byte, 526 the
// 16-bit read-state word.
//
// Settings of device functions 6 and 7, 856 bytes: 0 password (32), 32 new password (32), 64
// target, 65 the settings block's bytes 0..126 (its 16-bit and 32-bit numbers little-endian):
// 73 device name (32), 105..109 the five input enable bytes (0 off, else the input's number),
// 110 the five input names (16 each), 190 Ethernet mode, 191 IP configuration; 195 the block's
// bytes 127..634 (195, 199, 203, 207 the four IPv4 addresses, first octet first); 852 the
// temperature sensor type (32-bit; the block's byte 763 of a target-3 module). The answer of
// function 7 is one byte: 1 written, 0 password refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"
#include "records/k480_record.h"
#include "records/zt230_record.h"

#define VQXC_ZT826_RECORD_VERSION 1
#define VQXC_ZT826_RECORD_SIZE 528
#define VQXC_ZT826_SETTINGS_SIZE 856
#define VQXC_ZT826_INPUTS 5

#define VQXC_ZT826_FUNC_FIRMWARE 2
#define VQXC_ZT826_FUNC_READ_SETTINGS 6
#define VQXC_ZT826_FUNC_WRITE_SETTINGS 7

typedef struct zt826_input_t {
    uint8_t kind;
    uint8_t reserved[3];
    union {
        struct {
            int16_t value;
            uint16_t reserved2;
            uint32_t o2_hundredths; // kind 2: not 0 = two decimals
        } level;
        k480_data_t k480; // kind 5
    };
} zt826_input_t;

typedef struct zt826_data_t {
    uint32_t word0;
    uint32_t serial;
    uint8_t mac[6];
    uint8_t reserved1[2];
    uint32_t word3;
    uint32_t production;
    ztmod_firmware_version_t bootloader, firmware;
    uint8_t program_a, program_b, target, state;
    uint32_t status_target;
    uint8_t password_set;
    uint8_t description[72];
    char names[VQXC_ZT826_INPUTS][16];
    uint8_t description_raw[4];
    uint8_t description_byte;
    uint8_t eth_mode;
    uint8_t reserved2;
    uint8_t ipv4[3][4];
    uint8_t ipv6[3][16];
    uint8_t prefix;
    uint8_t reserved3[3];
    uint32_t words[4];
    int32_t signed_words[2];
    uint32_t counters[6];
    uint16_t half;
    uint8_t reserved4[2];
    zt826_input_t inputs[VQXC_ZT826_INPUTS];
    uint8_t log_auto;
    uint8_t clock_sync;
    uint16_t log_read_progress;
} zt826_data_t;

static_assert(sizeof(zt826_input_t) == 40, "a ZT826 input block");
static_assert(sizeof(zt826_data_t) == VQXC_ZT826_RECORD_SIZE &&
                  offsetof(zt826_data_t, target) == 42 && offsetof(zt826_data_t, state) == 43 &&
                  offsetof(zt826_data_t, password_set) == 48 &&
                  offsetof(zt826_data_t, description) == 49 &&
                  offsetof(zt826_data_t, names) == 121 && offsetof(zt826_data_t, eth_mode) == 206 &&
                  offsetof(zt826_data_t, ipv4) == 208 && offsetof(zt826_data_t, ipv6) == 220 &&
                  offsetof(zt826_data_t, prefix) == 268 &&
                  offsetof(zt826_data_t, counters) == 296 &&
                  offsetof(zt826_data_t, inputs) == 324 &&
                  offsetof(zt826_data_t, log_read_progress) == 526,
              "the ZT826 record's offsets");

typedef struct zt826_settings_t {
    char password[32];
    char new_password[32];
    uint8_t target;
    uint8_t b0, b1;
    uint8_t u2[4];
    uint8_t u6[2];
    char name[32];
    uint8_t enable[VQXC_ZT826_INPUTS];
    char input_name[VQXC_ZT826_INPUTS][16];
    uint8_t eth_mode, ip_mode;
    uint8_t reserved1[3];
    uint8_t address[4][4];
    uint8_t b143;
    uint8_t f144[32];
    uint8_t b176;
    uint8_t f177[56];
    uint8_t f250[80];
    uint8_t f330[80];
    uint8_t f410[88];
    uint8_t f498[128];
    uint8_t b626[3];
    uint8_t u629[2];
    uint8_t b631[2];
    uint8_t u633[2];
    uint8_t reserved2[166];
    uint32_t sensor_type;
} zt826_settings_t;

static_assert(sizeof(zt826_settings_t) == VQXC_ZT826_SETTINGS_SIZE &&
                  offsetof(zt826_settings_t, name) == 73 &&
                  offsetof(zt826_settings_t, enable) == 105 &&
                  offsetof(zt826_settings_t, input_name) == 110 &&
                  offsetof(zt826_settings_t, eth_mode) == 190 &&
                  offsetof(zt826_settings_t, address) == 195 &&
                  offsetof(zt826_settings_t, sensor_type) == 852,
              "the ZT826 settings' offsets");

int vqxc_zt826_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt826_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
