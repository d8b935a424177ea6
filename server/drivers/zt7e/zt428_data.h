// The ZT428 rain-gauge module's data blocks and log records: the answer to its data command
// and the body of each log record turned into five channel slots (channel 0 the rain counter,
// channels 1 to 4 its K480 sensors). Pure codecs: no I/O, no locks.
//
// Data block: byte 0 the block's total length; on firmware above 1.04 bytes 1-5 the lengths of
// channels 0..4 and the channel data from byte 6, on older firmware bytes 1-4 the lengths of
// channels 1..4 (no channel 0) and the data from byte 5. A channel of length 0 is absent, 4 is
// the rain counter (little-endian), 50 a sensor reading in text form (a K480 reading of kind
// 9), any other length up to 59 the bytes of a K480 answer frame without its leading 0x00 and
// its CR. A longer channel, one the parser cannot read, or channel data beyond the bytes
// received make the whole block fail; every slot is cleared before it is filled.
//
// Log record (in a log frame after its two sequence bytes): six clock bytes (hundredths
// ignored), then a data block; the block's length byte says where the next record starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "k480/k480_frame.h"

#define ZT428_CHANNELS 5
#define ZT428_SLOT_NONE 0
#define ZT428_SLOT_COUNTER 1
#define ZT428_SLOT_READING 2
#define ZT428_TEXT_CHANNEL 50
#define ZT428_FRAME_CHANNEL_MAX 59

typedef struct zt428_slot_t {
    uint32_t state; // ZT428_SLOT_*
    union {
        struct {
            uint32_t counter; // the rain counter x the rain factor
            uint32_t zero;    // always 0
        } rain;
        k480_data_t reading; // state 2
    };
} zt428_slot_t;

typedef struct zt428_log_record_t {
    uint32_t time; // seconds since 1970
    zt428_slot_t slots[ZT428_CHANNELS];
} zt428_log_record_t;

// Firmware words: major x 256 + minor (minor in decimal: 0x010D is 1.13).
#define ZT428_FW(major, minor) uint16_t((major) << 8 | (minor))

// A data block of `size` bytes into the five slots. 0, or 13 when it cannot be read.
int zt428_data_block(const uint8_t *block, size_t size, uint16_t firmware, uint32_t rain_factor,
                     zt428_slot_t slots[ZT428_CHANNELS]);
// The text form of a sensor reading (50 characters) as a kind-9 K480 reading.
void zt428_text_reading(const uint8_t text[ZT428_TEXT_CHANNEL], k480_data_t *out);
// One five-character value: status K480_CH_ABSENT for "?" (value untouched), else
// K480_CH_VALID and the value.
void zt428_text_value(const uint8_t field[5], uint8_t *state, int16_t *value);
// The records of a log of `count` records buffered back to back (`size` bytes). 0, or 13 when a
// record runs past the bytes, its block cannot be read or the calendar rejects its clock.
int zt428_log_records(const uint8_t *buffer, size_t size, uint32_t count, uint16_t firmware,
                      uint32_t rain_factor, zt428_log_record_t *records);
