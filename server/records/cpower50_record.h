// The records of the road-weather display device (type keyword "CPOWER50") that engine and
// clients exchange: the 32-byte display record, which is the current data and what the driver
// shows, and the settings record of device functions 1001 and 1002 (the five variable names).
//
// Display record (32 raw bytes, little-endian): 0 air temperature (IEEE double), 8 its valid
// flag, 9-15 zero, 16 road temperature (double), 24 its valid flag, 25 wind (1 when above 0),
// 26 wind valid, 27 snow, 28 snow valid, 29 slippery, 30 slippery valid, 31 zero.
//
// Settings record (1280 raw bytes): the names of the air temperature, road temperature, wind,
// snow and slipperiness variables, 256 bytes each, NUL-padded. Decoding refuses a request that
// does not hold the whole 1280 bytes, or a name that does not end inside its field, with 87.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXC_CPOWER50_RECORD_VERSION 1
#define VQXC_CPOWER50_RECORD_SIZE 32
#define VQXC_CPOWER50_NAMES 5
#define VQXC_CPOWER50_NAME 256
#define VQXC_CPOWER50_SETTINGS_SIZE (VQXC_CPOWER50_NAMES * VQXC_CPOWER50_NAME)
// The refusal of a settings record that is short or holds an unterminated name.
#define VQXC_CPOWER50_E_SETTINGS 87

// Device functions (client command 8).
#define VQXC_CPOWER50_FUNC_READ 1001
#define VQXC_CPOWER50_FUNC_WRITE 1002

typedef struct vqxc_cpower50_data_t {
    double air;
    uint8_t air_valid;
    double road;
    uint8_t road_valid;
    uint8_t wind, wind_valid;
    uint8_t snow, snow_valid;
    uint8_t slippery, slippery_valid;
} vqxc_cpower50_data_t;

// Indexes of the names, in the order of the configuration keys.
enum { VQXC_CPOWER50_AIR, VQXC_CPOWER50_ROAD, VQXC_CPOWER50_WIND, VQXC_CPOWER50_SNOW,
       VQXC_CPOWER50_SLIPPERY };

typedef struct vqxc_cpower50_settings_t {
    char names[VQXC_CPOWER50_NAMES][VQXC_CPOWER50_NAME];
} vqxc_cpower50_settings_t;

// The configuration keys of the five names, in order.
extern const char *const vqxc_cpower50_keys[VQXC_CPOWER50_NAMES];

int vqxc_cpower50_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
int vqxc_cpower50_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);
