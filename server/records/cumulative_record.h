// The current-data record of the switched measurement (type keyword "CUMULATIVE"), which engine
// and desktop client exchange: the input cycle's state and one slot per input, each holding the
// last reading taken for that input.
//
// Wire form (packet-buffer fields, little-endian): input count (u8), current input (u8, from 0),
// seconds until the next reading (i16), switch time (i16 s), switch unavailable (bool), slot
// count (u16), then per slot: time of the reading (u32), the measuring variable's info string
// (string field, at most 81 bytes with its zero), valid (bool), value size (u8) and, when the
// info string is not empty, the value in the form its first letter names: "D", "T", "s" i32,
// "b" u8, "c" i8, "f" float, "u" u32, "w" i16, "x" u16, any other letter the value-size raw
// bytes (at most 4; a larger size is refused). Decoding another slot count first zeroes every
// slot; more than 64 slots are refused.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXC_CUMULATIVE_RECORD_VERSION 1
#define VQXC_CUMULATIVE_MAX_INPUTS 64
#define VQXC_CUMULATIVE_INFO 81 // info string bytes with the zero

// One input's last reading.
typedef struct vqxc_cumulative_slot_t {
    uint8_t valid;
    uint32_t value;     // the variable's raw value (little-endian bytes as a number)
    uint8_t status;     // the variable's status byte
    uint8_t value_size; // bytes of the value
    char info[VQXC_CUMULATIVE_INFO];
    uint32_t time; // of the reading, from the time source
} vqxc_cumulative_slot_t;

typedef struct vqxc_cumulative_data_t {
    uint8_t input_count;
    uint8_t current_input; // from 0
    int16_t seconds_left;  // until the current input's reading
    int16_t switch_time;   // s from selecting an input to its reading
    uint8_t unavailable;   // no switching device, or its status is not 0
    uint16_t slot_count;
    vqxc_cumulative_slot_t slots[VQXC_CUMULATIVE_MAX_INPUTS];
} vqxc_cumulative_data_t;

int vqxc_cumulative_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
