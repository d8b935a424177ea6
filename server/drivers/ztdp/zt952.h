// The ZT952 particulate-matter meter (PM1.0, PM2.5 and PM10 in ug/m3) on USB: device
// information, status, configuration both ways, test outputs and firmware load, spoken in
// ztdp packets.
//
// The information, status and configuration records are copied whole into the device class's
// current data, which clients read as a raw block: their layouts are fixed (offsets in the
// static_asserts of zt952.cpp) and little-endian as held in memory.
//
// The driver keeps no lock: the device framework serialises the requests of one device, and
// the request and answer buffers of the context rely on that.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztdp/ztdp_conn.h"

// Request codes of dev_zt952_driver.call.
#define ZT952_GET_INFO 1   // param2: zt952_info_t or NULL
#define ZT952_LOAD_FW 2    // param1: zt952_firmware_t
#define ZT952_GET_STATUS 3 // param2: zt952_status_t
#define ZT952_GET_CFG 4    // param2: zt952_cfg_t
#define ZT952_SET_CFG 5    // param1: zt952_cfg_t
#define ZT952_GET_TEST 6   // param2: zt952_test_t
#define ZT952_SET_TEST 7   // param1: zt952_test_t

// Packet types of the meter.
#define ZT952_PT_LOAD_FW 6
#define ZT952_PT_GET_STATUS 129
#define ZT952_PT_GET_CFG 130
#define ZT952_PT_SET_CFG 131
#define ZT952_PT_GET_TEST 133
#define ZT952_PT_SET_TEST 134

#define ZT952_LEVEL_HIGHEST 3
#define ZT952_ANSWER_MAX 1200
#define ZT952_FW_CHUNK 256
#define ZT952_FW_MAX 131072u
#define ZT952_E_NOT_SUPPORTED 50
#define ZT952_E_FW_TOO_LONG 1006
#define ZT952_E_OTHER_DEVICE 0x20000007

// Compatibility of the device's feature level.
#define ZT952_COMPAT_OK 0
#define ZT952_COMPAT_LEVEL0 1
#define ZT952_COMPAT_UNSUPPORTED 2

// Marker values of the PM readings: -1 invalid, -2 nothing to show.
#define ZT952_PM_INVALID (-1)
#define ZT952_PM_NONE (-2)

typedef struct zt952_info_t {
    uint32_t item35;
    uint32_t serial; // item 8
    uint8_t item1[16];
    uint32_t item18;
    uint32_t item6;
    ztdp_version_t version;  // item 12
    ztdp_version_t firmware; // item 16
    int32_t device_level;    // item 20
    int32_t lowest_level;    // item 21
    uint32_t level;          // in use, 0..3
    uint32_t highest;        // what this driver speaks: 3
    uint32_t compatibility;  // ZT952_COMPAT_*
} zt952_info_t;

typedef struct zt952_status_t {
    uint32_t d0[6];
    uint16_t d24[2];
    uint32_t cfg_revision; // level 3; 0 below
    uint8_t d32;
    uint8_t marker; // 1 when the device marks readings of 9999 as "nothing to show"
    int16_t pm1;
    int16_t pm25;
    int16_t pm10;
    char text[32];  // level 2 and up
    uint32_t d72;   // level 2 and up
    int16_t d76[7]; // level 2 and up
    uint8_t reserved[2];
    uint32_t d90;       // level 3
    uint32_t d94;       // level 3
    int16_t d98[8];     // level 3; the first three are a second PM1.0, PM2.5, PM10 triple
    uint32_t d114;      // level 3
} zt952_status_t;

typedef struct zt952_cfg_t {
    uint32_t c0[6];
    char text[16];
    uint16_t c40;
    uint16_t c42;
    uint32_t c44; // 0xFFFFFFFF on the wire is kept as 0
    uint32_t c48;
    uint32_t mode;  // level 3 (below: from item 6)
    uint8_t c53;
    uint8_t reserved;
    uint16_t c54[10];
    uint8_t c74;
    uint8_t c75;
} zt952_cfg_t;

typedef struct zt952_test_t {
    uint32_t outputs[6]; // one byte each
} zt952_test_t;

// The firmware request's input: a 4-byte big-endian length n, then n bytes of image. size is
// the number of bytes the caller really holds at image.
typedef struct zt952_firmware_t {
    const uint8_t *image;
    uint32_t size;
} zt952_firmware_t;

// The requests with their records (common/driver_request.h): the driver's table refuses records
// of other sizes (87) before anything is sent; a code without a row is one the meter does not
// have (50). The information may be asked without an answer record (only made known).
using zt952_info_request = dev_request<ZT952_GET_INFO, dev_none, dev_optional<zt952_info_t>>;
using zt952_firmware_request = dev_request<ZT952_LOAD_FW, zt952_firmware_t>;
using zt952_status_request = dev_request<ZT952_GET_STATUS, dev_none, zt952_status_t>;
using zt952_cfg_read_request = dev_request<ZT952_GET_CFG, dev_none, zt952_cfg_t>;
using zt952_cfg_write_request = dev_request<ZT952_SET_CFG, zt952_cfg_t>;
using zt952_test_read_request = dev_request<ZT952_GET_TEST, dev_none, zt952_test_t>;
using zt952_test_write_request = dev_request<ZT952_SET_TEST, zt952_test_t>;

typedef struct zt952_ctx_t {
    ztdp_t *conn;
    comm_device_t *channel;
    uint32_t level;
    zt952_info_t info;
    bool info_read;
    bool migration_pending;
    ztdp_version_t old_firmware; // the firmware before the last load
    uint8_t request_buffer[ZTDP_PACKET_MAX];
    uint8_t answer[ZT952_ANSWER_MAX];
} zt952_ctx_t;

extern const dev_driver_t dev_zt952_driver;

// The records as the device class's raw blocks and the answers of its functions: every field
// little-endian at its offset above (put), and back (get).
#define ZT952_INFO_SIZE 68
#define ZT952_STATUS_SIZE 120
#define ZT952_CFG_SIZE 80
#define ZT952_TEST_SIZE 24
void zt952_info_put(const zt952_info_t *info, uint8_t out[ZT952_INFO_SIZE]);
void zt952_status_put(const zt952_status_t *status, uint8_t out[ZT952_STATUS_SIZE]);
void zt952_cfg_put(const zt952_cfg_t *cfg, uint8_t out[ZT952_CFG_SIZE]);
void zt952_cfg_get(const uint8_t in[ZT952_CFG_SIZE], zt952_cfg_t *cfg);
void zt952_test_put(const zt952_test_t *test, uint8_t out[ZT952_TEST_SIZE]);
void zt952_test_get(const uint8_t in[ZT952_TEST_SIZE], zt952_test_t *test);

// Decoders of the meter's answers (outside input; also the fuzz targets' entries). 0, 13 for
// a malformed answer, 0x20000007 for a device of another kind.
int zt952_decode_info(const uint8_t *items, uint32_t length, zt952_info_t *out);
int zt952_decode_status(uint32_t level, const uint8_t *answer, uint32_t length,
                        zt952_status_t *out);
int zt952_decode_cfg(uint32_t level, uint32_t item6, const uint8_t *answer, uint32_t length,
                     zt952_cfg_t *out);
// The configuration length L of a level (52, 76 or 0).
uint32_t zt952_cfg_length(uint32_t level);
// The set-configuration payload (header and data); *length its size. cap at least 84.
int zt952_encode_cfg(uint32_t level, const zt952_cfg_t *cfg, uint8_t *out, uint32_t cap,
                     uint32_t *length);
