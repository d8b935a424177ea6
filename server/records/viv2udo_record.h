// The records of the VIV2UDO gateway device (type keyword "VIV2UDO") that engine and clients
// exchange: the current data, which is the gateway driver's state record (a byte block the class
// does not interpret, 236 bytes with room after the driver's 229), and the collision record of
// device function 5 (the driver's 364-byte collision block).
//
// Current data wire form, by byte position in the state record (little-endian fields; strings
// are packet-buffer string fields cut to the width given): i32 232; string 0 (16); string 18
// (17); string 35 (17); bool 54; i16 52; u32 56, 60, 64; u32 196, 200, 204; i16 16; from version
// 4 on i32 208 and i32 212; string 68 (64); string 132 (64); bool 216; u32 220; bytes 224, 225,
// 226; bools 227, 228. Decoding leaves every string terminated inside its width.
//
// Collision record wire form: i32 0; i32 4; byte 8; byte 9; then four pairs of strings (3 and
// 65 characters) at 10 + 68 i and 13 + 68 i; then four pairs (3 and 17) at 282 + 20 i and
// 285 + 20 i (i = 0..3).
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXC_VIV2UDO_RECORD_VERSION 4
#define VQXC_VIV2UDO_RECORD_SIZE 236
#define VQXC_VIV2UDO_COLLISION_SIZE 364

// Device functions (client command 8).
#define VQXC_VIV2UDO_FUNC_COLLISIONS 5
#define VQXC_VIV2UDO_FUNC_CLEAR 6

typedef struct vqxc_viv2udo_data_t {
    uint8_t bytes[VQXC_VIV2UDO_RECORD_SIZE];
} vqxc_viv2udo_data_t;

typedef struct vqxc_viv2udo_collisions_t {
    uint8_t bytes[VQXC_VIV2UDO_COLLISION_SIZE];
} vqxc_viv2udo_collisions_t;

int vqxc_viv2udo_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
int vqxc_viv2udo_collisions_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);

// --- GSM modem family: the desktop client's request kinds ---
// The collision record (function 5) and the clearing of the collisions (function 6, no records).
#include "records/device_settings.h"

// The two collision counters of the current data (i32 at 208 and 212).
#define VQXC_VIV2UDO_COLLISIONS_AT 208

using vqxc_viv2udo_collisions_function =
    dev_request<VQXC_VIV2UDO_FUNC_COLLISIONS, dev_none, vqxc_viv2udo_collisions_t>;
using vqxc_viv2udo_clear_function = dev_request<VQXC_VIV2UDO_FUNC_CLEAR>;
template <> struct vqxs_device_record_codec<vqxc_viv2udo_collisions_t> {
    static constexpr auto codec = &vqxc_viv2udo_collisions_serialize;
};
