// The ZT420 log memory: 124 pages of 4096 bytes, each a run of tagged entries (time headers,
// bit-packed configurations and data entries) decoded into records of the eight inputs' states.
// Pure: the decoder reads only inside each page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#define ZT420_LOG_PAGES 124
#define ZT420_LOG_PAGE 4096
#define ZT420_LOG_SLOTS 9 // kind 9 uses slots 1..8
#define ZT420_KIND_TWO_STATE 0x100

// One input's state after an entry.
typedef struct zt420_log_input_t {
    uint16_t kind;  // reading kind (6, 7, 9, 10, 11, 12, 21), 0x100 two-state, 0 none
    uint16_t flags; // the type's flag bits as read, first read in the top used bit
    uint16_t word;
    uint8_t modes[ZT420_LOG_SLOTS];
    uint8_t valid[ZT420_LOG_SLOTS][4]; // up to four values a slot's mode selects
    int32_t values[ZT420_LOG_SLOTS][4];
} zt420_log_input_t;

typedef struct zt420_log_record_t {
    uint32_t time; // Unix time
    zt420_log_input_t inputs[8];
} zt420_log_record_t;

typedef struct zt420_log_request_t {
    uint8_t mode;   // 0 all pages, else only pages not yet filled
    uint16_t first; // first page
    uint16_t count; // pages; 0 stands for 124
} zt420_log_request_t;

typedef struct zt420_log_t {
    uint32_t count;
    zt420_log_record_t *records; // freed by request 19
} zt420_log_t;

// Decodes the pages (`pages` × 4096 bytes) into records sorted by time; records more than
// 1800 s after `now` are overwritten by the next one.
std::vector<zt420_log_record_t> zt420_decode_log(const uint8_t *image, size_t pages, uint32_t now);
