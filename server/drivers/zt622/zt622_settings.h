// The ZT622's settings record: the setup image (block 1) and the configuration image (block 2)
// as one record of fixed layout (1080 bytes) that clients read and write byte for byte, the
// image sizes by level and the conversions both ways.
//
// Pure functions of bytes: no locks, no I/O.
#pragma once

#include <cstdint>

#define ZT622_SETTINGS_SIZE 1080
#define ZT622_IMAGE_MAX 1024

// Record places the device uses.
#define ZT622_SET_MODE 104
#define ZT622_SET_PROGRAM 654

typedef struct zt622_settings_t {
    uint8_t bytes[ZT622_SETTINGS_SIZE];
} zt622_settings_t;

// The sizes of the two images at a level (variant 'g' or 'h' at level 1); false for a level
// outside 1..34.
bool zt622_image_sizes(uint32_t level, char variant, uint32_t *setup, uint32_t *config);

// The record from the two images (exactly their level's sizes).
void zt622_settings_from_images(uint32_t level, char variant, const uint8_t *setup,
                                const uint8_t *config, zt622_settings_t *out);
// The record's fields written over the images (read just before, of their level's sizes);
// bytes no field covers keep their values.
void zt622_settings_to_images(uint32_t level, char variant, const zt622_settings_t *in,
                              uint8_t *setup, uint8_t *config);

// The four watering sections of 6-byte groups (configuration image bytes 540..563) as four
// 16-byte records: valid, flag (32-bit each), area, two values (16-bit each), two zero bytes.
void zt622_sections_decode(const uint8_t *groups, uint8_t records[4][16]);

// Host-order fields of the record.
uint32_t zt622_settings_u32(const zt622_settings_t *s, uint32_t place);
uint16_t zt622_settings_u16(const zt622_settings_t *s, uint32_t place);
void zt622_settings_set_u16(zt622_settings_t *s, uint32_t place, uint16_t value);
