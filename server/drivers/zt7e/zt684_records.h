// The ZT684 weather station's records: station info and its feature level, the status, the
// settings by level, the calibration, the log status and range, and the statistics and
// instant records whose channel blocks fill fixed channel slots. Pure codecs over the bytes a
// frame or a log transfer brought: no I/O, no locks.
//
// Every parser is given the bytes received and never reads past them or past the count it
// was told; a record that ends before its ninth channel block, a block type outside 0..13 or a
// block running past the record is 13. Each slot is cleared before its block fills it.
//
// Channel slot: 148 bytes, the channel type word then the type's fields at fixed byte
// positions. For the K480 types the bytes from position 4 on are laid out as the K480 reading
// of the mapped kind (k480_frame.h), so that the reading is the kind and a copy of those bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "k480/k480_frame.h"

#define ZT684_SLOTS 9
#define ZT684_SLOT_SIZE 148
#define ZT684_BLOCK_TYPES 14

typedef struct zt684_slot_t {
    uint32_t type;
    uint8_t field[ZT684_SLOT_SIZE - 4]; // slot byte p is field[p - 4]
} zt684_slot_t;
static_assert(sizeof(zt684_slot_t) == ZT684_SLOT_SIZE, "a channel slot is 148 bytes");

typedef struct zt684_data_t {
    uint32_t time;
    uint32_t end_time;
    zt684_slot_t slots[ZT684_SLOTS];
} zt684_data_t;

#define ZT684_LOG_STATISTICS 0
#define ZT684_LOG_INSTANT 1

typedef struct zt684_log_record_t {
    uint32_t kind; // ZT684_LOG_*
    uint32_t number;
    zt684_data_t data;
} zt684_log_record_t;

typedef struct zt684_info_t {
    uint16_t serial;
    uint8_t second_present;
    uint8_t major, minor, zero1;
    uint8_t day, month;
    uint16_t year;
    uint8_t second_major, second_minor, zero2;
    uint8_t second_day, second_month;
    uint16_t second_year;
    uint8_t level; // adjusted by the second processor's version
} zt684_info_t;

#define ZT684_INFO_SIZE 18
// The info of command 0's 18 data bytes.
void zt684_info_decode(const uint8_t d[ZT684_INFO_SIZE], zt684_info_t *out);
// The feature level from the info byte d0 and the second processor's version (major 0: none).
uint8_t zt684_level(uint8_t d0, uint8_t second_major, uint8_t second_minor);

typedef struct zt684_log_status_t {
    uint32_t count;
    uint32_t byte_size;
    uint32_t w2;
    uint32_t w3; // the station's word + 2
    uint32_t first; // 0xFFFFFFFF when the count is 0
    uint32_t last;
} zt684_log_status_t;

#define ZT684_LOG_STATUS_SIZE 24
void zt684_log_status_decode(const uint8_t d[ZT684_LOG_STATUS_SIZE], zt684_log_status_t *out);

typedef struct zt684_status_t {
    uint8_t level;
    uint8_t major, minor;
    uint8_t day, month;
    uint16_t year;
    uint8_t bytes7[3];
    uint8_t date2_day, date2_month;
    uint16_t date2_year;
    uint16_t value14;
    char station_id[9];
    uint8_t byte25;
    uint32_t station_time;
    uint32_t newest_record;
    uint32_t value35;
    zt684_log_status_t log;
    uint8_t bytes63[5];
    uint8_t byte30;
} zt684_status_t;

#define ZT684_STATUS_SIZE 68
void zt684_status_decode(const uint8_t d[ZT684_STATUS_SIZE], uint8_t level, zt684_status_t *out);

typedef struct zt684_settings_t {
    char station_id[9];
    uint16_t log_period; // s
    uint8_t flag;
    char gsm_pin[9];
    char smsc[21];
    char base_number[21];
    char service_number[21];
    char data_password[9];
    char settings_password[9];
    uint16_t option_word;
    uint32_t rain_calibration;
    uint8_t option108;
    uint8_t switch_on_advance; // s
    uint8_t switch_off_delay;  // s
    uint8_t option111;
    uint8_t option112;
    uint8_t utc_offset; // hours
    uint8_t registration_mode;
    uint8_t snow_present; // 1 from level 21
    uint16_t snow_height; // mm
    uint8_t option117;
    char gprs_apn[16];
    char gprs_user[16];
    char gprs_password[16];
    char target_ip[16];
    char target_port[6];
    uint8_t modem_port_mode;
} zt684_settings_t;

#define ZT684_SETTINGS_MAX 189
// The settings' length at a level: 115 below 21, 117 below 31, 188 below 34, else 189.
uint32_t zt684_settings_size(uint32_t level);
// Decodes `zt684_settings_size(level)` bytes into a cleared record.
void zt684_settings_decode(const uint8_t *d, uint32_t level, zt684_settings_t *out);
// Encodes the record for a level into d (zt684_settings_size(level) bytes): its size.
uint32_t zt684_settings_encode(const zt684_settings_t *s, uint32_t level, uint8_t *d);

typedef struct zt684_calibration_t {
    uint8_t head[4];
    uint16_t value;
    uint8_t tail[20];
} zt684_calibration_t;
#define ZT684_CALIBRATION_SIZE 26
void zt684_calibration_decode(const uint8_t d[ZT684_CALIBRATION_SIZE], zt684_calibration_t *out);

typedef struct zt684_log_range_t {
    uint8_t use_from;
    uint32_t from;
    uint8_t use_to;
    uint32_t to;
    uint16_t count;
} zt684_log_range_t;
#define ZT684_LOG_RANGE_SIZE 11
void zt684_log_range_encode(const zt684_log_range_t *r, uint8_t comm_mode,
                            uint8_t d[ZT684_LOG_RANGE_SIZE]);

// The length of a channel block of a type in either form (0 for a type outside 0..13).
uint32_t zt684_block_size(uint32_t type, bool instant);
// A statistics record body (time, period, nine blocks) or an instant record body (0x00, time,
// nine short blocks) of `size` bytes. 0, or 13.
int zt684_statistics_record(const uint8_t *body, size_t size, zt684_data_t *out);
int zt684_instant_record(const uint8_t *body, size_t size, zt684_data_t *out);
// The log records buffered as number (4), length (2), body: at most `max` records, no byte past
// `size`. *count the records parsed. 0, or 13 for a record that runs past the bytes or a body
// that cannot be read.
int zt684_log_records(const uint8_t *buffer, size_t size, uint32_t max, zt684_log_record_t *out,
                      uint32_t *count);

// A slot as a K480 reading: kind 0 for an empty channel, 1 for a slot that is no sensor
// (types 1 and 12), else the mapped kind and its fields.
void zt684_slot_reading(const zt684_slot_t *slot, k480_data_t *out);
