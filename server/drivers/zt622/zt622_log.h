// The ZT622's log records: one record per function-103 answer, in the tagged form of protocol
// levels 22 on or the fixed layouts of the older levels, converted into the log entry the
// device class writes into measurement series, and the series each value of an entry goes to.
//
// Pure functions of bytes: no locks, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

#define ZT622_LOG_NONE 0
#define ZT622_LOG_MESSAGE 1
#define ZT622_LOG_DATA 2
#define ZT622_LOG_TAGS 85 // tags 0..84
#define ZT622_LOG_VALUES 280
#define ZT622_LOG_MESSAGE_MAX 51
#define ZT622_INPUT_KINDS 35

#pragma pack(push, 4)
// A log entry (292 bytes).
typedef struct zt622_log_entry_t {
    uint32_t time; // s, UTC; 0xFFFFFFFF: no further record
    uint8_t byte4;
    uint8_t pad[3];
    uint32_t type; // ZT622_LOG_*
    // Data: presence flags of tags 0..84 at 0..84, the values at fixed places (see
    // zt622_log_place). Message: the text, terminated.
    uint8_t values[ZT622_LOG_VALUES];
} zt622_log_entry_t;
#pragma pack(pop)
static_assert(sizeof(zt622_log_entry_t) == 292);

// Place of a tag's value in the value record and its width (1 or 2); false for a tag that has
// none (83, above 84).
bool zt622_log_place(uint32_t tag, uint32_t *place, uint32_t *width);
// The place of a tag's kind byte (tags 43..77), else 0.
uint32_t zt622_log_kind_place(uint32_t tag);
// Sets a tag present with its value (a byte tag keeps the low byte).
void zt622_log_set(zt622_log_entry_t *entry, uint32_t tag, int32_t value);
bool zt622_log_has(const zt622_log_entry_t *entry, uint32_t tag);
int32_t zt622_log_get(const zt622_log_entry_t *entry, uint32_t tag);

// A function-103 answer (its data after the function code, the length prefix first: two bytes
// from level 17, one byte kept after a zero byte below) into an entry. kinds: the driver's 35
// cached input kinds, or NULL when no state was read. 0, or 13 for an answer that is not
// valid for the level: too short for its layout or, in the tagged form, a tag above 84, a
// repeated tag, tag 82 or 83.
int zt622_log_decode(const uint8_t *answer, uint32_t length, uint32_t level,
                     const uint8_t *kinds, zt622_log_entry_t *out);

// The series of one entry, in the order they are written: name, information string, value.
typedef struct zt622_log_point_t {
    char name[48];
    const char *info;
    int32_t value;
} zt622_log_point_t;
// Fills at most `capacity` points of a data entry; answers their count.
size_t zt622_log_points(const zt622_log_entry_t *entry, zt622_log_point_t *points,
                        size_t capacity);
