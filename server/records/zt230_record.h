// The current-data records of the ZT230 network module and the ZT236 serial-bus module that
// engine and desktop client exchange: the modules' status blocks, raw, laid out by offset
// (integers little-endian; a firmware version is major, minor, patch, beta, day, month, then
// the 16-bit year).
//
// ZT230 (136 bytes): 0 identity word, 4 serial, 8 MAC, 16 identity word 3, 20 production
// date, 24 bootloader and 32 firmware version, 40 and 41 the program bytes, 42 target, 43
// program state (0 running, 1 no program, 2 firmware not suitable), 44 status target, 45 the
// status byte, 46 link mode, 48, 52, 56 IPv4 address, mask, gateway, 60, 76, 92 IPv6
// link-local, global and router, 108 prefix length, 112 power-ons, 116 watchdog resets, 120
// operating time, 124 time since power-on, 128 device clock, 132 the last counter.
// ZT236 (36 bytes): 0 identity word, 4 serial, 8 production date, 12 bootloader and 20
// firmware version, 28 and 29 the program bytes, 30 target, 31 program state, 32 and 34 the
// status values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"

#define VQXC_ZT230_RECORD_VERSION 1
#define VQXC_ZT230_RECORD_SIZE 136
#define VQXC_ZT236_RECORD_SIZE 36
#define VQXC_ZT230_FUNC_FIRMWARE 2

typedef struct ztmod_firmware_version_t {
    uint8_t major, minor, patch, beta, day, month;
    uint16_t year;
} ztmod_firmware_version_t;

typedef struct zt230_data_t {
    uint32_t word0;
    uint32_t serial;
    uint8_t mac[6];
    uint8_t reserved1[2];
    uint32_t word3;
    uint32_t production;
    ztmod_firmware_version_t bootloader, firmware;
    uint8_t program_a, program_b, target, state;
    uint8_t status_target, status_byte, link, reserved2;
    uint8_t ipv4[3][4];
    uint8_t ipv6[3][16];
    uint8_t prefix;
    uint8_t reserved3[3];
    uint32_t counters[6];
} zt230_data_t;

typedef struct zt236_data_t {
    uint32_t word0;
    uint32_t serial;
    uint32_t production;
    ztmod_firmware_version_t bootloader, firmware;
    uint8_t program_a, program_b, target, state;
    uint16_t status_a;
    uint8_t status_b;
    uint8_t reserved;
} zt236_data_t;

static_assert(sizeof(zt230_data_t) == VQXC_ZT230_RECORD_SIZE && offsetof(zt230_data_t, state) == 43 &&
                  offsetof(zt230_data_t, link) == 46 && offsetof(zt230_data_t, ipv4) == 48 &&
                  offsetof(zt230_data_t, prefix) == 108 && offsetof(zt230_data_t, counters) == 112,
              "the ZT230 record's offsets");
static_assert(sizeof(zt236_data_t) == VQXC_ZT236_RECORD_SIZE && offsetof(zt236_data_t, state) == 31,
              "the ZT236 record's offsets");

int vqxc_zt230_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt236_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
