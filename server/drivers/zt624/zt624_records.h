// The records of the ZT624 and ZT626 climate-chamber controllers: the controllers' memory blocks
// and answers (big-endian, packed) converted into fixed-size records in the host's byte order,
// which the device classes keep and hand to clients unchanged, and clients send back to be
// written (converted into the block again; block bytes no field covers go as zero).
//
// A record is a byte image of fixed size (the struct below only gives it a type). Every decoder
// clears its whole record first, so no stale byte reaches a client. The ZT626's settings and
// setup fields are filled from the controller's protocol level on that they exist.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

// Sizes of the records and of the blocks they come from.
#define ZT624_IDENTITY_SIZE 32
#define ZT624_OBJECT_SIZE 31
#define ZT624_SETTINGS_SIZE 160
#define ZT624_SETTINGS_BLOCK 149 // block 3
#define ZT624_SETUP_SIZE 296
#define ZT624_SETUP_BLOCK 199 // block 2
#define ZT624_STATE_SIZE 468
#define ZT624_BLOCK1_SIZE 131
#define ZT624_BLOCK4_SIZE 94
#define ZT624_BLOCK8_SIZE 18
#define ZT624_BLOCK16_SIZE 131

#define ZT626_IDENTITY_SIZE 56
#define ZT626_OBJECT_SIZE 40
#define ZT626_SETTINGS_SIZE 144
#define ZT626_SETTINGS_BLOCK 128 // block 5
#define ZT626_SETUP_SIZE 252
#define ZT626_SETUP_BLOCK 112 // block 4
#define ZT626_STATE_SIZE 608
#define ZT626_BLOCK1_SIZE 161
#define ZT626_BLOCK2_SIZE 115
#define ZT626_BLOCK8_SIZE 18
#define ZT626_LOG_SIZE 40
#define ZT626_LOG_DATA 36 // the log answer after its two header bytes

// State block bits of the request mask.
#define ZT62X_BLOCK_1 0x01
#define ZT62X_BLOCK_2 0x02
#define ZT62X_BLOCK_4 0x04
#define ZT62X_BLOCK_8 0x08
#define ZT62X_BLOCK_16 0x10

// Support states of an identity.
#define ZT62X_SUPPORTED 0
#define ZT62X_NO_LEVEL 1
#define ZT62X_TOO_NEW 2

// Offsets the server reads in the ZT624 state record.
#define ZT624_ST_CLOCK 8
#define ZT624_ST_LOG_OLDEST 12
#define ZT624_ST_LOG_NEWEST 16
#define ZT624_ST_O2 70
#define ZT624_ST_GAS_FLAGS 120
#define ZT624_ST_CO2_SOURCE 121
#define ZT624_ST_EXT_INLET 122
#define ZT624_ST_MEASURE_TIME 124
#define ZT624_ST_CO2 126
#define ZT624_ST_BLOCK2 140
#define ZT624_ST_BLOCK4 142
#define ZT624_ST_ADDRESS 146
#define ZT624_ST_BLOCK8 264
#define ZT624_ST_BLOCK16 274
// And in the ZT626 state record.
#define ZT626_ST_BLOCK1 0
#define ZT626_ST_ADDRESS 6
#define ZT626_ST_LOG_OLDEST 140
#define ZT626_ST_LOG_NEWEST 144
#define ZT626_ST_BLOCK2 172
#define ZT626_ST_CLOCK 176
#define ZT626_ST_GAS_FLAGS 277
#define ZT626_ST_CO2_SOURCE 278
#define ZT626_ST_EXT_INLET 279
#define ZT626_ST_MEASURE_TIME 280
#define ZT626_ST_CO2 282
#define ZT626_ST_BLOCK8 344

// Offsets of the ZT626 identity's levels.
#define ZT626_ID_LEVEL 40
#define ZT626_ID_COMPATIBLE 44
#define ZT626_ID_LEVEL_USED 48
#define ZT626_ID_SUPPORT 52

typedef struct zt624_identity_t { uint8_t bytes[ZT624_IDENTITY_SIZE]; } zt624_identity_t;
typedef struct zt624_settings_t { uint8_t bytes[ZT624_SETTINGS_SIZE]; } zt624_settings_t;
typedef struct zt624_setup_t { uint8_t bytes[ZT624_SETUP_SIZE]; } zt624_setup_t;
typedef struct zt624_state_t { uint8_t bytes[ZT624_STATE_SIZE]; } zt624_state_t;
typedef struct zt626_identity_t { uint8_t bytes[ZT626_IDENTITY_SIZE]; } zt626_identity_t;
typedef struct zt626_settings_t { uint8_t bytes[ZT626_SETTINGS_SIZE]; } zt626_settings_t;
typedef struct zt626_setup_t { uint8_t bytes[ZT626_SETUP_SIZE]; } zt626_setup_t;
typedef struct zt626_state_t { uint8_t bytes[ZT626_STATE_SIZE]; } zt626_state_t;
typedef struct zt626_log_t { uint8_t bytes[ZT626_LOG_SIZE]; } zt626_log_t;

// One external-sensor entry of block 8: its kind and four values.
typedef struct zt62x_sensor_entry_t {
    uint8_t kind;
    int16_t values[4];
} zt62x_sensor_entry_t;

// Object 128 into the identity: 13 when it is not 31 (ZT626: 40) bytes long. The ZT624's level
// is object byte 30; the ZT626 reports a level and a compatible one (bytes 38, 39) from which
// the level it is worked at follows (zt626_identity_level). *firmware: the firmware word
// (ZT624 bytes 22..25, ZT626 30..33).
int zt624_identity_decode(const uint8_t *object, uint32_t length, zt624_identity_t *out,
                          uint8_t *level, uint32_t *firmware);
int zt626_identity_decode(const uint8_t *object, uint32_t length, zt626_identity_t *out,
                          uint32_t *level, uint32_t *firmware);
// The support state of a ZT624 level: 1 for 0, 0 for 1..3, 2 from 4.
uint8_t zt624_support(uint8_t level);
// The ZT626's working level and support state from the reported and the compatible level.
void zt626_identity_level(uint8_t reported, uint8_t compatible, uint32_t *level,
                          uint32_t *support);

// ZT624 settings (block 3) and setup (block 2): the record's first byte is the level.
void zt624_settings_decode(const uint8_t block[ZT624_SETTINGS_BLOCK], uint8_t level,
                           zt624_settings_t *out);
void zt624_settings_encode(const zt624_settings_t *in, uint8_t block[ZT624_SETTINGS_BLOCK]);
void zt624_setup_decode(const uint8_t block[ZT624_SETUP_BLOCK], uint8_t level,
                        zt624_setup_t *out);
void zt624_setup_encode(const zt624_setup_t *in, uint8_t block[ZT624_SETUP_BLOCK]);

// ZT624 state blocks into the state record (each sets its presence byte); block 8 also gives
// the two external-sensor entries.
void zt624_block1_decode(const uint8_t block[ZT624_BLOCK1_SIZE], zt624_state_t *state);
void zt624_block4_decode(const uint8_t block[ZT624_BLOCK4_SIZE], zt624_state_t *state);
void zt624_block8_decode(const uint8_t block[ZT624_BLOCK8_SIZE], zt624_state_t *state,
                         zt62x_sensor_entry_t entries[2]);
void zt624_block16_decode(const uint8_t block[ZT624_BLOCK16_SIZE], zt624_state_t *state);

// ZT626 settings (block 5) and setup (block 4) by level; the record's first word is the level.
// The settings' written length at a level: 96 at 1, 104 at 2, 108 at 3, 110 at 4, 120 at 5,
// 128 from 6; 0 at level 0 (not writable).
uint32_t zt626_settings_length(uint32_t level);
void zt626_settings_decode(const uint8_t block[ZT626_SETTINGS_BLOCK], uint32_t level,
                           zt626_settings_t *out);
void zt626_settings_encode(const zt626_settings_t *in, uint32_t level,
                           uint8_t block[ZT626_SETTINGS_BLOCK]);
void zt626_setup_decode(const uint8_t block[ZT626_SETUP_BLOCK], uint32_t level,
                        zt626_setup_t *out);
void zt626_setup_encode(const zt626_setup_t *in, uint32_t level, uint8_t block[ZT626_SETUP_BLOCK]);

// ZT626 state blocks 1, 2 and 8 (block 8's presence byte is always set and the byte after it
// cleared).
void zt626_block1_decode(const uint8_t block[ZT626_BLOCK1_SIZE], zt626_state_t *state);
void zt626_block2_decode(const uint8_t block[ZT626_BLOCK2_SIZE], zt626_state_t *state);
void zt626_block8_decode(const uint8_t block[ZT626_BLOCK8_SIZE], zt626_state_t *state,
                         zt62x_sensor_entry_t entries[2]);

// A ZT626 log answer's 36 data bytes into the 40-byte log record.
void zt626_log_decode(const uint8_t data[ZT626_LOG_DATA], zt626_log_t *out);
// Fields of the log record the server reads.
#define ZT626_LOG_TIME 0
#define ZT626_LOG_PHASE 4
#define ZT626_LOG_OUTPUTS 8 // five bytes
#define ZT626_LOG_RH 14
#define ZT626_LOG_T 16
#define ZT626_LOG_T_PRODUCT 18
#define ZT626_LOG_CO2 32
#define ZT626_LOG_RH_SET 34
#define ZT626_LOG_T_PRODUCT_SET 36
#define ZT626_LOG_CO2_SET 38

// Little-endian fields of a record (the server's reads of the offsets above).
uint32_t zt62x_rec_u32(const uint8_t *record, size_t at);
uint16_t zt62x_rec_u16(const uint8_t *record, size_t at);
