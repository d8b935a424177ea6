// The ZT826 gas analyser: five measuring channels (CO2, O2, TEMP, U and a K480 sensor channel)
// reached like the ZT230 (Modbus in UDP datagrams, identification object 128, the maker's vendor
// functions 100..105): identity, description block, status with the channel values, a set of
// two values and the enciphered firmware upload. The fifth channel's K480 reading is served
// through the sub-channel "K480" (device:<analyser>/K480).
#pragma once

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/firmware.h"
#include "ztmod/module_channels.h"
#include "modbus/modbus.h"
#include "ztmod/zt230.h"

#define ZT826_CHANNELS 5
#define ZT826_DESCRIPTION_BYTES 163

#define ZT826_REQ_IDENTITY 1 // - / module_identity_t* or NULL
#define ZT826_REQ_FIRMWARE 2 // ztmod_firmware_t* / -
#define ZT826_REQ_STATUS 3   // - / zt826_status_t* or NULL
#define ZT826_REQ_CHANNELS 4 // - / zt826_channels_t*
#define ZT826_REQ_SET 5      // uint32_t[2] / -
#define ZT826_REQ_READ_SETTINGS 6  // zt826_config_read_t* / zt826_config_t*
#define ZT826_REQ_WRITE_SETTINGS 7 // zt826_config_t* / uint8_t* (1 written, 0 refused)

#define ZT826_SETTINGS_BYTES 763 // 764 at target 3
#define ZT826_READ_PIECE 213
#define ZT826_WRITE_PIECE 209

typedef struct zt826_config_read_t {
    uint8_t flag;
    char area[32]; // the settings area's name
} zt826_config_read_t;

// The settings block's fields in block order, numbers in host order.
typedef struct zt826_config_t {
    uint8_t target;
    uint8_t b0, b1;
    uint32_t u2;
    uint16_t u6;
    uint8_t f8[32];
    uint8_t f40[4];
    uint8_t b44;
    uint8_t texts[5][16];
    uint8_t b125, b126;
    uint8_t f127[4][4];
    uint8_t b143;
    uint8_t f144[32];
    uint8_t b176;
    uint8_t f177[56];
    uint8_t f250[80];
    uint8_t f330[80];
    uint8_t f410[88];
    uint8_t f498[128];
    uint8_t b626[3];
    uint16_t u629;
    uint8_t b631[2];
    uint16_t u633;
    uint32_t b763; // target 3 only
} zt826_config_t;

// The block's length at the target, the record from the block and the block from the record
// (the ranges the record does not carry are zero).
size_t zt826_settings_length(uint32_t target);
void zt826_config_from_block(const uint8_t *block, uint32_t target, zt826_config_t *c);
void zt826_config_to_block(const zt826_config_t *c, uint32_t target, uint8_t *block);

typedef struct zt826_channel_t {
    uint32_t type; // 1..5
    uint16_t value;
    uint8_t flag;      // type 2
    k480_data_t k480;  // type 5
} zt826_channel_t;

typedef struct zt826_channels_t {
    zt826_channel_t channel[ZT826_CHANNELS];
} zt826_channels_t;

typedef struct zt826_status_t {
    uint32_t target;
    uint8_t byte2;
    uint8_t description[72]; // description block bytes 6..77
    char names[ZT826_CHANNELS][17];
    uint8_t raw158[4];
    uint8_t byte162;
    uint8_t byte11;
    uint8_t raw[3][4];
    uint8_t block48[48];
    uint8_t byte72;
    uint32_t values4[4];
    int32_t values2[2]; // -1 both when the third of values4 is 0
    uint32_t values6[6];
    uint16_t word;
} zt826_status_t;

struct zt826_ctx_t : ztmod_module_t {
    void *modbus = nullptr;
    uint8_t request[1430] = {};
    uint8_t answer[MODBUS_DATA_MAX] = {};
    module_identity_t identity{};
    bool identity_valid = false;
    zt826_channels_t channels{}; // under the mutex, with readings_valid
    uint32_t last_status[2] = {};
    bool status_read = false;
    uint8_t description[ZT826_DESCRIPTION_BYTES] = {};
    uint32_t description_version = 0;
    bool description_read = false;
    char area[32] = {}; // the area the last settings read named
    bool area_named = false;
};

// The requests as kinds (common/driver_request.h): a code without a row is 50, records of other
// sizes 87, before anything is sent. The identity and the status may be left out.
using zt826_identity_request =
    dev_request<ZT826_REQ_IDENTITY, dev_none, dev_optional<module_identity_t>>;
using zt826_firmware_request = dev_request<ZT826_REQ_FIRMWARE, ztmod_firmware_t>;
using zt826_status_request = dev_request<ZT826_REQ_STATUS, dev_none, dev_optional<zt826_status_t>>;
using zt826_channels_request = dev_request<ZT826_REQ_CHANNELS, dev_none, zt826_channels_t>;
using zt826_set_request = dev_request<ZT826_REQ_SET, uint32_t[2]>;
using zt826_read_settings_request =
    dev_request<ZT826_REQ_READ_SETTINGS, zt826_config_read_t, zt826_config_t>;
using zt826_write_settings_request = dev_request<ZT826_REQ_WRITE_SETTINGS, zt826_config_t, uint8_t>;

extern const dev_driver_t dev_zt826_driver;

// The ZT826's own derivation of target and state from the identity's program bytes.
void zt826_identity_target(module_identity_t *id);
// The status (answer a, count byte first) into the record's status part: 0 or 13.
int zt826_decode_status(const uint8_t *a, size_t size, zt826_status_t *s);
// The channel data of the status answer (types at a[123..127], values from a[128]): 0 or 13.
int zt826_decode_channels(const uint8_t *a, size_t size, uint32_t target, zt826_channels_t *c);
// A type-5 channel at data[*at] (a length byte, then its bytes): 0 or 13.
int zt826_decode_k480(const uint8_t *data, size_t size, size_t *at, k480_data_t *reading);
// The description part of the status from the 163-byte block.
void zt826_describe(const uint8_t *block, zt826_status_t *s);
