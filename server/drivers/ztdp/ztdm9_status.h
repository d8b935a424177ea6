// ZTDM9 module answers decoded into records: the blocks of the status answer, the extension
// slots, the values block with its compact sensor readings, and the data-log entries.
//
// Every decoder works at a module level (the protocol level the module reported, 0 to 32) and
// checks every length, count and offset before it reads; a block that does not fit is refused
// with 13 and one log line. Numbers on the wire are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#define ZTDM9_MAX_INPUTS 16
#define ZTDM9_MAX_PORTS 6
#define ZTDM9_MAX_SLOTS 6
#define ZTDM9_MAX_TAGS 7
#define ZTDM9_VALUE_SLOTS 48

// Group bases of the value slots: inputs, one per slot, three per slot, group 3, group 4.
#define ZTDM9_GROUP_COUNT 5

#pragma pack(push, 1)

// Version record of the packet protocol (8 bytes on the wire).
typedef struct ztdm9_version_t {
    uint8_t major, minor, patch, build;
    uint16_t year;
    uint8_t month, day;
} ztdm9_version_t;

// A data-log position: 32-bit, 16-bit and 8-bit part (7 bytes on the wire).
typedef struct ztdm9_position_t {
    uint32_t block;
    uint16_t offset;
    uint8_t part;
} ztdm9_position_t;

#pragma pack(pop)

// A compact sensor-bus reading decoded (value type 2): the K480 reading kind it maps to, the
// sensor's serial number, its status bytes and values in order.
typedef struct ztdm9_sensor_t {
    uint32_t kind; // K480 kind: 0 none, 1 unrecognised, 2..33
    uint32_t code; // the module's sensor code
    uint16_t serial;
    uint8_t status_count;
    uint8_t status[4];
    uint8_t value_count;
    int32_t values[8];
} ztdm9_sensor_t;

// One value slot of the values record.
typedef struct ztdm9_value_t {
    uint32_t channel; // channel id of the entry
    uint32_t type;    // value type, 0 = empty
    union {
        uint8_t data[100];
        int16_t s16;          // types 1, 3, 4, 9, 11, 13, 15, 22..25
        uint8_t state;        // types 5, 6
        uint32_t u32;         // types 7, 8, 10, 12
        uint32_t counter[2];  // type 32
        int16_t pair[2];      // type 14
        struct {
            uint32_t v[3];
            uint8_t b;
        } triple;             // type 17
        int16_t vector[3];    // type 18
        ztdm9_sensor_t sensor; // type 2
    };
    uint8_t valid;
    int32_t main; // the main value
} ztdm9_value_t;

// The values record: the model's six counts, then 48 slots (group 0 at 0-15, 1 at 16-21,
// 2 at 22-39, 3 at 40-43, 4 at 44-47).
typedef struct ztdm9_values_t {
    uint32_t counts[6];
    ztdm9_value_t slots[ZTDM9_VALUE_SLOTS];
} ztdm9_values_t;

// The model's channel map: channel id → group (0..4) and index; false for an id it does not know.
typedef bool (*ztdm9_channel_map_t)(uint32_t id, uint32_t *group, uint32_t *index);

// Status of one extension slot (status bits 20-22 and 24-26): the kind, its second byte and the
// kind's status fields as a record (numbers in host order, texts terminated).
typedef struct ztdm9_slot_status_t {
    uint8_t present; // the status carried this slot
    uint8_t kind;
    uint8_t second;
    uint8_t size;       // bytes used in data
    uint8_t data[140];
} ztdm9_slot_status_t;

// Inputs of status block 19.
typedef struct ztdm9_input_status_t {
    uint8_t present;
    uint32_t v[3];
    uint16_t w;
    uint16_t raw[4]; // converted: ((10 r + 5) 1500 + 20475) / 40950
} ztdm9_input_status_t;

typedef struct ztdm9_event_pos_t {
    uint32_t block;
    uint16_t offset;
    uint8_t low, high; // the byte split into its nibbles
} ztdm9_event_pos_t;

// The blocks of the status answer, by bit.
typedef struct ztdm9_status_blocks_t {
    uint32_t b0, b1;
    uint8_t b2;
    uint16_t b3[2];
    ztdm9_event_pos_t b4;
    uint16_t b5[2];
    uint32_t tags[ZTDM9_MAX_TAGS]; // b6
    uint8_t b7;
    uint32_t b8[6];
    uint8_t b9[12];
    uint8_t b10[48];
    uint8_t b10_byte;
    uint32_t b11[4];
    uint16_t b12[4];
    uint32_t b13[2];
    uint16_t b13_word;
    uint32_t b14[4];
    ztdm9_position_t b14_pos[2];
    uint8_t b15_byte;
    uint32_t b15[2];
    uint16_t b15_word;
    uint8_t b15_bytes[3];
    char b15_text[6];
    uint32_t ports[ZTDM9_MAX_PORTS][3]; // b16
    uint16_t b17[2];
    uint16_t b18[ZTDM9_MAX_INPUTS];
    ztdm9_input_status_t inputs[ZTDM9_MAX_INPUTS]; // b19
    ztdm9_slot_status_t slots[ZTDM9_MAX_SLOTS];    // b20-22, b24-26
    uint32_t b23[3];
    ztdm9_position_t b23_pos[2];
} ztdm9_status_blocks_t;

// What a status decoder needs of the model.
typedef struct ztdm9_model_shape_t {
    const char *name; // "ZT-424" or "ZT-438": the log name
    uint32_t inputs;
    uint32_t ports;
    uint32_t tags;
    const uint32_t *value_counts; // six counts of the values record
    ztdm9_channel_map_t map;
} ztdm9_model_shape_t;

// Event entry of the data log (kind 4).
typedef struct ztdm9_event_t {
    uint8_t source;
    uint8_t number;
    uint32_t parameter;
    char text[256]; // the built text
} ztdm9_event_t;

// One data-log entry record.
typedef struct ztdm9_dlog_entry_t {
    ztdm9_position_t position; // block 0xFFFFFFFF: the empty entry
    uint8_t kind;
    uint32_t value; // kinds 1 and 2
    ztdm9_version_t version; // kind 1
    char text[256];          // kind 3
    ztdm9_event_t event;     // kind 4
    ztdm9_values_t values;   // kind 5
} ztdm9_dlog_entry_t;

// One status block at pos (bits 0 to 26; bit 31 is the values block, decoded by
// ztdm9_decode_values_block). Advances *pos; 13 when the block does not fit, for bits 27 to 31
// and for a slot kind whose status cannot be read.
int ztdm9_decode_status_block(const ztdm9_model_shape_t *model, uint32_t level, uint32_t bit,
                              const uint8_t *data, size_t size, size_t *pos,
                              ztdm9_status_blocks_t *out);

// Status block 31 {n (16-bit), n bytes of entries}: advances *pos. 13 on any fault, with every
// slot of out empty.
int ztdm9_decode_values_block(const ztdm9_model_shape_t *model, uint32_t level,
                              const uint8_t *data, size_t size, size_t *pos, ztdm9_values_t *out);

// A sequence of value entries of exactly size bytes into out (cleared first; empty on failure).
int ztdm9_decode_values(const ztdm9_model_shape_t *model, uint32_t level, const uint8_t *data,
                        size_t size, ztdm9_values_t *out);

// A compact sensor reading of exactly size bytes.
int ztdm9_decode_sensor(const uint8_t *data, size_t size, ztdm9_sensor_t *out);

// One data-log entry of exactly size bytes (size 0: the empty entry).
int ztdm9_decode_dlog_entry(const ztdm9_model_shape_t *model, uint32_t level,
                            const uint8_t *data, size_t size, ztdm9_dlog_entry_t *out);

// The text of an event (number, parameter, trailing text or NULL) into out (256 bytes).
void ztdm9_event_text(uint8_t number, uint32_t parameter, const char *trailing, char *out,
                      size_t out_size);

// Version record from 8 wire bytes; valid when 1970 <= year <= 2099, month 1..12, day 1..31.
ztdm9_version_t ztdm9_version_from_wire(const uint8_t *p);
bool ztdm9_version_valid(const ztdm9_version_t *v);
// "%u.%u.%u / %04u-%02u-%02u", or with "-b%u" for a numbered build.
void ztdm9_version_text(const ztdm9_version_t *v, char *out, size_t size);

// The status layout of a slot kind (bytes at the given level; 0 for kinds without status).
size_t ztdm9_slot_status_size(uint32_t kind, uint32_t level);
