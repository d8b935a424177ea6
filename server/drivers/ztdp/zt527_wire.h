// The ZT527 Wi-Fi logger's records on the wire: its 73 registers and the 256-byte status block
// built from them (a fixed layout, handed to clients byte for byte inside the logger's data
// record), the 46 configuration bytes written from the 136-byte settings record and echoed,
// the value check by channel kind, its memory of 256 pages of 256 bytes and the records made
// of pages and recent values, and the plan by which pages are fetched in chunks.
//
// Pure functions over caller-owned bytes: no state, no locks. Readers check every length first
// and give 13 (or false) for anything malformed, leaving their output as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#define ZT527_REGISTERS 73
#define ZT527_REQUEST_REGISTERS 46 // '>' asks for registers 0 to 45; reports carry all
#define ZT527_STATUS_SIZE 256
#define ZT527_SETTINGS_SIZE 136
#define ZT527_CONFIG_WORDS 46
#define ZT527_CHANNELS 8
#define ZT527_RECENT_WORDS 24
#define ZT527_PAGE_SIZE 256
#define ZT527_PAGES 256
#define ZT527_RING_FIRST 2 // pages 2..255 are the ring of measurement pages
#define ZT527_RING_PAGES 254
#define ZT527_IMAGE_SIZE (ZT527_PAGES * ZT527_PAGE_SIZE)
#define ZT527_EPOCH 1325376000u // 2012-01-01 00:00:00 UTC
// A value outside its channel kind's range.
#define ZT527_INVALID 0x7FFF

// Offsets of the status block that the driver and the model read.
#define ZT527_ST_R1 14           // register 1 bits 0..4 (R1.0 busy, R1.2 refused, R1.3 full)
#define ZT527_ST_CHANNEL_FLAG 19 // register 1 bits 5..12
#define ZT527_ST_KINDS 40
#define ZT527_ST_ACTIVE 48
#define ZT527_ST_ENABLED 90
#define ZT527_ST_VALUES 104
#define ZT527_ST_DEW 120
#define ZT527_ST_MIXING 124
#define ZT527_ST_ENTHALPY 128
#define ZT527_ST_DERIVED_VALID 132
#define ZT527_ST_CLOCK 136
#define ZT527_ST_POINTER 140
#define ZT527_ST_CYCLE 142
#define ZT527_ST_LOG_INTERVAL 152
#define ZT527_ST_NEWEST 156
#define ZT527_ST_RECENT_COUNT 160
#define ZT527_ST_RECENT 162
#define ZT527_ST_H3 210
#define ZT527_ST_VALID 254

// One sample of all recorded channels.
typedef struct zt527_record_t {
    uint32_t time;
    int16_t values[ZT527_CHANNELS]; // 0 when not in the sample, 0x7FFF out of range
    uint8_t present[ZT527_CHANNELS];
    int16_t dew_point;    // 0.1 °C
    int32_t mixing_ratio; // x 100
    int32_t enthalpy;     // x 10
    uint8_t kind[3];      // H3, H4, H5 when the status block's derived values are valid
    uint8_t after_failure;
} zt527_record_t;

// Little-endian fields of the status block.
uint16_t zt527_status_u16(const uint8_t *status, uint32_t offset);
uint32_t zt527_status_u32(const uint8_t *status, uint32_t offset);

// A register answer {first, n, n little-endian words}, numbers up to 72, into a status block
// rebuilt from zero (registers not in the answer read 0), with its derived values and active
// count. 13 when the length is not 2n + 2 or a number passes 72 (the block is then unchanged).
int zt527_registers_decode(const uint8_t *payload, uint32_t length,
                           uint8_t status[ZT527_STATUS_SIZE]);
// The derived values (first active temperature and humidity channels) and the active count.
void zt527_status_derive(uint8_t status[ZT527_STATUS_SIZE]);

// The 46 configuration bytes (registers 16 to 38) of a 136-byte settings record.
void zt527_config_encode(const uint8_t settings[ZT527_SETTINGS_SIZE],
                         uint8_t out[ZT527_CONFIG_WORDS]);
// The echoed bytes into the status block's fields of registers 16 to 38; the active count is
// computed again.
void zt527_config_decode(const uint8_t in[ZT527_CONFIG_WORDS], uint8_t status[ZT527_STATUS_SIZE]);

// A value checked against its channel kind's range: the value, or 0x7FFF.
int16_t zt527_validate(uint8_t kind, int16_t value);

// A page's recorded channel count n (channels of the page with a current kind), 0 when the page
// is empty, has none, too many samples or a wrong check word.
uint32_t zt527_page_channels(const uint8_t page[ZT527_PAGE_SIZE],
                             const uint8_t status[ZT527_STATUS_SIZE]);
// The oldest ring page: after the memory pointer when the memory is full, else page 2.
uint16_t zt527_oldest_page(const uint8_t status[ZT527_STATUS_SIZE]);
// Records of the memory image once around the ring from the oldest page, later than *previous
// (every sample in after-failure mode); *pages counts the pages that gave records.
void zt527_pages_decode(const uint8_t *image, const uint8_t status[ZT527_STATUS_SIZE],
                        bool after_failure, uint32_t *previous, std::vector<zt527_record_t> *out,
                        uint32_t *pages);
// Records of the recent values, oldest first, later than *previous. Samples that would need
// registers beyond 72 make no record.
void zt527_recent_decode(const uint8_t status[ZT527_STATUS_SIZE], uint32_t *previous,
                         std::vector<zt527_record_t> *out);

// Reads c pages from page f around the ring: chunks of 22 pages (24 for the last) asked with
// one multi-page request each (at most three times while a third or more of the chunk is still
// missing), then the pages still missing one by one. flags[p] is set for a page held; ask_many
// (first, count) and ask_one(page) send the requests (their answers set the flags) and give 0
// or an error, which ends the reading. 0x20000002 for a count outside 1..254.
int zt527_read_pages(uint16_t first, uint32_t count, uint8_t flags[ZT527_PAGES],
                     const std::function<int(uint16_t, uint16_t)> &ask_many,
                     const std::function<int(uint16_t)> &ask_one);
