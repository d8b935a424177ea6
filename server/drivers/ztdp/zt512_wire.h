// The ZT512 Wi-Fi logger's records on the wire: the status block built from its 46 registers,
// the configuration words written and echoed, its memory pages and the measurement records
// made from pages and from the recent values, the logger commands' packets and the small
// answers (address, name, version).
//
// Pure functions over caller-owned records: no state, no locks, any thread may call them.
// Every reader checks lengths first and gives 13 (or false) for anything malformed.
#pragma once

#include <cstdint>
#include <vector>

#define ZT512_REGISTERS 46
#define ZT512_RECENT_WORDS 20
#define ZT512_PAGE_SIZE 128
#define ZT512_PAGES 512
#define ZT512_RING_FIRST 4 // pages 4..511 are the ring of measurement pages
#define ZT512_RING_PAGES 508
#define ZT512_IMAGE_SIZE (ZT512_PAGES * ZT512_PAGE_SIZE)
#define ZT512_CONFIG_WORDS 20
#define ZT512_NAME_SIZE 32
#define ZT512_ADDRESS1_SIZE 6
#define ZT512_ADDRESS2_SIZE 24
// The logger's times count from 2012-01-01 00:00:00 UTC.
#define ZT512_EPOCH 1325376000u

// Logger commands: packet types.
#define ZT512_TYPE_REGISTERS 129 // '>'
#define ZT512_TYPE_CLOCK 130     // '<'
#define ZT512_TYPE_CLEAR 131     // ';'
#define ZT512_TYPE_MODE 132      // '9'
#define ZT512_TYPE_SETTINGS 133  // ':'
#define ZT512_TYPE_WAKEUP 134    // '@'
#define ZT512_TYPE_PAGE 135      // '='
#define ZT512_TYPE_VERSION 136   // '?'
#define ZT512_TYPE_PAGES 137     // 'A'

// Sub-types of the settings command.
#define ZT512_SETTINGS_CONFIG 0
#define ZT512_SETTINGS_ADDRESS 64
#define ZT512_SETTINGS_NAME 128

// Clear flags of the mode command.
#define ZT512_CLEAR_FIFO 0x01
#define ZT512_CLEAR_ALARMS 0x02
#define ZT512_CLEAR_ERRORS 0x04
#define ZT512_CLEAR_COUNTERS 0x08

#define ZT512_E_DATA 13

// The status block, built from the registers (the letters are the configuration's values).
typedef struct zt512_status_t {
    uint8_t t_present;     // register 0 bit 0
    uint8_t r0[7];         // R0.1..R0.7
    uint8_t r0_8;
    uint8_t mode_code;     // 4 x bit 10 + 2 x bit 11 + bit 12 of register 0
    uint8_t r0_9;
    uint8_t r0_13, r0_14;
    uint8_t second_channel; // register 0 bit 15
    uint8_t r1[8];          // R1.0..R1.7 (R1.2 memory reading refused, R1.3 memory full)
    uint8_t alarm_t, alarm_second;
    uint8_t r1_high[8];     // R1.9, R1.10, R1.11, R1.12, R1.12b, R1.13, R1.14, R1.15
    uint8_t r2[11];         // R2.0..R2.10
    int16_t temperature;    // 0.1 °C
    uint16_t humidity[2];   // 0.1 %
    int16_t dew_point;      // 0.1 °C
    int32_t mixing_ratio;   // 0.01 g/kg
    int32_t enthalpy;       // 0.1 kJ/kg
    uint16_t register5, a, b;
    uint8_t c, d;
    uint32_t clock;          // Unix seconds
    uint16_t memory_pointer; // the page being written
    uint16_t page_cycle;
    uint16_t time_router, time_first_frame, time_service; // 10 ms
    uint8_t register23_low, register23_high;
    uint8_t g1, g2; // G1: logging interval in minutes
    uint32_t newest_sample; // Unix seconds, 0 none
    uint8_t recent_count;
    uint16_t recent[ZT512_RECENT_WORDS]; // newest first
    uint8_t h3, h4, h5;
    uint16_t e1, e2, e3, e4, e5;
    uint8_t f1, f2;
    uint8_t k1, k2, k4, k3;
    uint8_t h1, h2;
    uint8_t valid;
} zt512_status_t;

// The settings a client writes (request 5).
typedef struct zt512_settings_t {
    uint16_t a, b;
    uint8_t c, d;
    uint16_t e1, e2, e3, e4, e5;
    uint8_t f1, f2;
    uint8_t k1, k2, k3, k4;
    uint8_t g1, g2;
    uint8_t h1, h3, h4, h5;
    uint8_t spare1;
    char name[ZT512_NAME_SIZE];
    uint8_t spare2;
    uint8_t h2;
    char address1[ZT512_ADDRESS1_SIZE];
    char address2[ZT512_ADDRESS2_SIZE];
    uint8_t write_config, write_name, write_address;
} zt512_settings_t;

// One measurement.
typedef struct zt512_record_t {
    uint32_t time; // Unix seconds
    uint8_t th_pair;
    uint8_t kind[3]; // H3, H4, H5 of a temperature and humidity pair
    uint8_t second_present;
    int16_t value1;       // temperature 0.1 °C, or the single or first value
    uint16_t humidity;    // 0.1 %
    int16_t dew_point;    // 0.1 °C
    int32_t mixing_ratio; // 0.01 g/kg
    int32_t enthalpy;     // 0.1 kJ/kg
    int16_t value2;       // second value of a two-channel sample
} zt512_record_t;

// Registers of an answer: payload {first, n, n little-endian words}; the words are copied into
// registers[first..] and their bits set in *received (bit i: register i). 13 when the length is
// not 2n + 2 or a register number passes 45.
int zt512_registers_decode(const uint8_t *payload, uint32_t length,
                           uint16_t registers[ZT512_REGISTERS], uint64_t *received);
// The status block of a full register image; recent words count only those received.
void zt512_status_from_registers(const uint16_t registers[ZT512_REGISTERS], uint64_t received,
                                 zt512_status_t *out);
// Dew point, mixing ratio (x 100) and enthalpy (x 10), rounded half up.
void zt512_derived(int16_t temperature, uint16_t humidity, int16_t *dew_point,
                   int32_t *mixing_ratio, int32_t *enthalpy);

// The 20 configuration bytes of settings, for a logger of the status's channels.
void zt512_config_encode(const zt512_settings_t *settings, const zt512_status_t *status,
                         uint8_t out[ZT512_CONFIG_WORDS]);
// The echoed bytes into the status's configuration fields.
void zt512_config_decode(const uint8_t in[ZT512_CONFIG_WORDS], zt512_status_t *status);

// The address text "%s:%s" of 32 bytes whose first byte is its length (':' sub-type 64, and
// page 0 bytes 64-95): up to the first ':' the first part (at most 5 characters), after it the
// second (at most 23); no ':': all second part. 13 for a length beyond the 31 bytes after it.
int zt512_address_decode(const uint8_t in[32], char address1[ZT512_ADDRESS1_SIZE],
                         char address2[ZT512_ADDRESS2_SIZE]);
// The 32 bytes of the address write; 87 when the text does not fit.
int zt512_address_encode(const char *address1, const char *address2, uint8_t out[32]);
// A name of 32 bytes: at most 31 characters, leading white space and trailing blanks removed.
void zt512_name_decode(const uint8_t in[32], char name[ZT512_NAME_SIZE]);
// The version answer {1, six characters}: '(' and ')' read as blanks, then a decimal number.
int zt512_version_decode(const uint8_t *payload, uint32_t length, uint16_t *number);

// A page's check word is right and its samples fit (s x l at most 120).
bool zt512_page_valid(const uint8_t page[ZT512_PAGE_SIZE]);
// The ring page after a page (511 → 4).
uint16_t zt512_next_page(uint16_t page);
// The pages from first to last around the ring, both included, at most 508 (a first page
// outside the ring starts at 4).
std::vector<uint16_t> zt512_page_range(uint16_t first, uint16_t last);
// Records of the memory image, going once around the ring from the oldest page: one per sample
// of each used page with a right check word, later than *previous (updated); *pages counts the
// pages that gave records.
void zt512_pages_decode(const uint8_t *image, uint16_t oldest, const zt512_status_t *status,
                        uint32_t *previous, std::vector<zt512_record_t> *out, uint32_t *pages);
// Records of the recent values, oldest first, later than *previous (updated).
void zt512_recent_decode(const zt512_status_t *status, uint32_t *previous,
                         std::vector<zt512_record_t> *out);

// A logger command's request packet: options 6 (session), 13 (sequence, high byte first),
// 12 {0, 1}, 15 {5, "vqxs"}, the payload, the check byte. The packet's length, or 0 when it
// does not fit the capacity.
uint32_t zt512_build_command(uint8_t *buffer, uint32_t capacity, uint8_t type,
                             const uint8_t session[4], uint16_t sequence, const uint8_t *payload,
                             uint32_t length);
