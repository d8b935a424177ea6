// The current-data record of the ZT952 particulate-matter meter (type keyword "ZT952") that
// engine and clients exchange: the driver's information (68 bytes), status (120 bytes) and
// configuration (80 bytes) records one after the other, raw, as the driver holds them
// (little-endian). The MEMMERT class sends its record through the same codec.
//
// Decoding takes nothing of a record shorter than its 268 bytes. The settings (80 bytes) and
// the test record (24 bytes) of its device functions are raw blocks too, with named fields.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT952_RECORD_VERSION 3
#define VQXS_ZT952_INFO_SIZE 68
#define VQXS_ZT952_STATUS_SIZE 120
#define VQXS_ZT952_CFG_SIZE 80
#define VQXS_ZT952_RECORD_SIZE (VQXS_ZT952_INFO_SIZE + VQXS_ZT952_STATUS_SIZE + VQXS_ZT952_CFG_SIZE)

typedef struct vqxs_zt952_data_t {
    uint8_t info[VQXS_ZT952_INFO_SIZE];
    uint8_t status[VQXS_ZT952_STATUS_SIZE];
    uint8_t cfg[VQXS_ZT952_CFG_SIZE];
} vqxs_zt952_data_t;

// Named fields of the raw blocks that the desktop client reads and edits (little-endian, at
// the offsets of the blocks as the driver holds them).
//
// The current-data record: 28 and 56 two 32-bit values of the information the settings and
// test dialogs are given (the value at 56 is at least 2 on meters with the test outputs); 180
// the 0-10 V output's present level (mV) and 182 the 4-20 mA output's (µA).
typedef struct vqxs_zt952_fields_t {
    uint8_t head[28];
    uint32_t value28;
    uint8_t info2[24];
    uint32_t value56;
    uint8_t rest_of_info[8];
    uint8_t status[112];
    uint16_t voltage_level;
    uint16_t current_level;
    uint8_t rest[84];
} vqxs_zt952_fields_t;

// The 80-byte settings of device functions 4 and 5: 0 the production time (32-bit seconds; -1
// not set), 64 the 0-10 V output's correction and 72 the 4-20 mA output's (signed, 0.001 %);
// the other bytes as the settings dialog edits them.
#define VQXS_ZT952_PRODUCTION_NOT_SET (-1)
typedef struct vqxs_zt952_settings_t {
    int32_t production_time;
    uint8_t bytes4[60];
    int16_t voltage_correction;
    uint8_t bytes66[6];
    int16_t current_correction;
    uint8_t bytes74[6];
} vqxs_zt952_settings_t;

// The 24-byte test record of device function 6: 16 bytes, then a 32-bit value at 16.
typedef struct vqxs_zt952_test_t {
    uint8_t outputs[16];
    uint32_t value16;
    uint8_t rest[4];
} vqxs_zt952_test_t;

#define VQXS_ZT952_TEST_SIZE 24

static_assert(sizeof(vqxs_zt952_fields_t) == VQXS_ZT952_RECORD_SIZE &&
                  __builtin_offsetof(vqxs_zt952_fields_t, value28) == 28 &&
                  __builtin_offsetof(vqxs_zt952_fields_t, value56) == 56 &&
                  __builtin_offsetof(vqxs_zt952_fields_t, voltage_level) == 180 &&
                  __builtin_offsetof(vqxs_zt952_fields_t, current_level) == 182,
              "the ZT952 record's named fields");
static_assert(sizeof(vqxs_zt952_settings_t) == VQXS_ZT952_CFG_SIZE &&
                  __builtin_offsetof(vqxs_zt952_settings_t, voltage_correction) == 64 &&
                  __builtin_offsetof(vqxs_zt952_settings_t, current_correction) == 72,
              "the ZT952 settings' named fields");
static_assert(sizeof(vqxs_zt952_test_t) == VQXS_ZT952_TEST_SIZE &&
                  __builtin_offsetof(vqxs_zt952_test_t, value16) == 16,
              "the ZT952 test record's named fields");

int vqxs_zt952_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
// The settings of device functions 4 and 5 and the test record of function 6, raw blocks.
int vqxs_zt952_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxs_zt952_test_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
