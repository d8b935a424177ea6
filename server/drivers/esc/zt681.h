// The ZT681 recorder driver: 16 sensor inputs, a clock, recording and alarm settings, a recording
// memory of 908 records and an alarm output, on the ESC protocol (esc.h) over a serial line,
// TCP ("inet:", port 51 by default) or another module's sub-channel ("device:"). Each input is
// also a K480 sub-channel ("device:<recorder>/1" to "/16") that hands out the input's last valid
// reading as a K480 answer frame.
#pragma once

#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "esc/esc.h"
#include "ztmod/module_channels.h"

// Request codes.
enum : uint32_t {
    ZT681_REQ_ALARM_SET = 1,        // param1 zt681_alarm_t
    ZT681_REQ_ALARM_GET = 2,        // param1 uint8_t input, param2 zt681_alarm_t
    ZT681_REQ_CLOCK_SET = 3,        // param1 uint32_t time (UTC seconds)
    ZT681_REQ_CLOCK_GET = 4,        // param2 uint32_t time
    ZT681_REQ_MEMORY_ERASE = 5,
    ZT681_REQ_ALARM_FLAG_SET = 6,   // param1 uint8_t flag
    ZT681_REQ_ALARM_FLAG_GET = 7,   // param2 uint8_t flag
    ZT681_REQ_RECORD_FLAG_SET = 8,  // param1 uint8_t flag
    ZT681_REQ_RECORD_FLAG_GET = 9,  // param2 uint8_t flag
    ZT681_REQ_MAIN_MENU = 10,
    ZT681_REQ_POSITION = 11,        // param2 uint16_t next record
    ZT681_REQ_FILL = 12,            // param2 zt681_fill_t
    ZT681_REQ_MODE_SET = 13,        // param1 zt681_mode_t
    ZT681_REQ_MODE_GET = 14,        // param1 uint8_t input, param2 zt681_mode_t
    ZT681_REQ_PERIOD_SET = 15,      // param1 uint8_t minutes
    ZT681_REQ_PERIOD_GET = 16,      // param2 uint8_t minutes
    ZT681_REQ_SAVE_CONFIG = 17,
    ZT681_REQ_RECORD = 18,          // param1 uint16_t record number, param2 zt681_log_record_t
    ZT681_REQ_READING = 19,         // param1 uint8_t input, param2 zt681_reading_t
    ZT681_REQ_STATUS = 20,          // param2 zt681_input_status_t[16]
    ZT681_REQ_NONE = 21,
    ZT681_REQ_IDENT = 22,           // param2 zt681_ident_t
    ZT681_REQ_TO_K480 = 23,         // param1 zt681_reading_t, param2 k480_data_t
    ZT681_REQ_ALARM_OUT_GET = 24,   // param2 uint8_t state
    ZT681_REQ_ALARM_OUT_SET = 25,   // param1 uint8_t state
};

#define ZT681_INPUTS 16
#define ZT681_RECORDS 908

typedef struct zt681_ident_t {
    uint8_t input_count; // inputs with sensors, 0-16
    uint8_t input_kinds[ZT681_INPUTS]; // 1 or 2 as reported, 0 when not reported
    uint8_t fw_major, fw_minor, fw_sub; // fw_sub 255: none
    uint8_t has_extra;
    uint16_t extra;
} zt681_ident_t;

typedef struct zt681_input_status_t {
    uint8_t valid, flag_b6, flag_nb5, flag_b4, flag_b3, flag_b2, flag_b1, flag_b0, flag_nb3,
        flag_b2b;
} zt681_input_status_t;

typedef struct zt681_reading_t {
    uint8_t input;
    uint8_t kind; // 1 single value ('W'), 3 humidity and temperature ('Y'), 4 without humidity
    zt681_input_status_t status;
    uint16_t serial;
    uint16_t humidity;   // tenths of %
    int16_t temperature; // tenths of a degree
    int16_t value;
    int16_t dew_point; // tenths of a degree
} zt681_reading_t;

typedef struct zt681_alarm_t {
    uint8_t input;
    uint8_t kind1, kind2; // 0 ' ', 1 'T', 2 't', 3 'H', 4 'h', 5 'P', 6 'p'
    int16_t value1, value2;
    uint8_t reading_flag;
} zt681_alarm_t;

typedef struct zt681_mode_t {
    uint8_t input;
    uint8_t mode; // 0 'S' sample, 1 'R' range, 2 'A' average
} zt681_mode_t;

typedef struct zt681_fill_t {
    uint8_t percent;
    uint16_t position; // the next record to be written
} zt681_fill_t;

typedef struct zt681_log_entry_t {
    uint8_t valid, kind, flag_b13, flag_b12, p_flag_b12, unused;
    uint16_t serial;
    uint16_t humidity1, humidity2;
    int16_t temperature1, temperature2;
    uint16_t value1, value2;
    uint8_t p_flag_nb10, p_flag_b13, state;
} zt681_log_entry_t;

typedef struct zt681_log_record_t {
    uint16_t number;
    uint8_t valid;
    uint32_t time; // UTC seconds, 0xFFFFFFFF for an invalid record
    zt681_log_entry_t entries[ZT681_INPUTS];
} zt681_log_record_t;

// The input states of request 20, one per input.
typedef zt681_input_status_t zt681_status_block_t[ZT681_INPUTS];

// The requests with their records. A code without a row answers 50; records of other sizes
// are refused (87) with nothing sent.
using zt681_alarm_set_request = dev_request<ZT681_REQ_ALARM_SET, zt681_alarm_t>;
using zt681_alarm_get_request = dev_request<ZT681_REQ_ALARM_GET, uint8_t, zt681_alarm_t>;
using zt681_clock_set_request = dev_request<ZT681_REQ_CLOCK_SET, uint32_t>;
using zt681_clock_get_request = dev_request<ZT681_REQ_CLOCK_GET, dev_none, uint32_t>;
using zt681_memory_erase_request = dev_request<ZT681_REQ_MEMORY_ERASE>;
using zt681_alarm_flag_set_request = dev_request<ZT681_REQ_ALARM_FLAG_SET, uint8_t>;
using zt681_alarm_flag_get_request = dev_request<ZT681_REQ_ALARM_FLAG_GET, dev_none, uint8_t>;
using zt681_record_flag_set_request = dev_request<ZT681_REQ_RECORD_FLAG_SET, uint8_t>;
using zt681_record_flag_get_request = dev_request<ZT681_REQ_RECORD_FLAG_GET, dev_none, uint8_t>;
using zt681_main_menu_request = dev_request<ZT681_REQ_MAIN_MENU>;
using zt681_position_request = dev_request<ZT681_REQ_POSITION, dev_none, uint16_t>;
using zt681_fill_request = dev_request<ZT681_REQ_FILL, dev_none, zt681_fill_t>;
using zt681_mode_set_request = dev_request<ZT681_REQ_MODE_SET, zt681_mode_t>;
using zt681_mode_get_request = dev_request<ZT681_REQ_MODE_GET, uint8_t, zt681_mode_t>;
using zt681_period_set_request = dev_request<ZT681_REQ_PERIOD_SET, uint8_t>;
using zt681_period_get_request = dev_request<ZT681_REQ_PERIOD_GET, dev_none, uint8_t>;
using zt681_save_config_request = dev_request<ZT681_REQ_SAVE_CONFIG>;
using zt681_record_request = dev_request<ZT681_REQ_RECORD, uint16_t, zt681_log_record_t>;
using zt681_reading_request = dev_request<ZT681_REQ_READING, uint8_t, zt681_reading_t>;
using zt681_status_request = dev_request<ZT681_REQ_STATUS, dev_none, zt681_status_block_t>;
using zt681_none_request = dev_request<ZT681_REQ_NONE>;
using zt681_ident_request = dev_request<ZT681_REQ_IDENT, dev_none, zt681_ident_t>;
using zt681_to_k480_request = dev_request<ZT681_REQ_TO_K480, zt681_reading_t, k480_data_t>;
using zt681_alarm_out_get_request = dev_request<ZT681_REQ_ALARM_OUT_GET, dev_none, uint8_t>;
using zt681_alarm_out_set_request = dev_request<ZT681_REQ_ALARM_OUT_SET, uint8_t>;

// The module part (ztmod_module_t) carries the channel and its path, the identification flag and
// firmware number, and the mutex that guards them with the reading cache, which the K480
// sub-channels read.
struct zt681_ctx_t : ztmod_module_t {
    esc_link_t link;
    zt681_ident_t ident{};
    bool present[ZT681_INPUTS] = {};
    zt681_reading_t cache[ZT681_INPUTS] = {};
};

extern const dev_driver_t dev_zt681_driver;

// The path the "inet:" open hook opens: port 51 when none is given, "tcp/" added.
std::string zt681_inet_path(const char *configured);
// A status number's flags.
void zt681_decode_status(unsigned s, zt681_input_status_t *out);
// The 135-byte memory block of record `number` under the identification (input kinds, firmware
// for the year rule): the record, always; valid 0 for a failed check or date.
void zt681_decode_block(const zt681_ctx_t *ctx, uint16_t number, const uint8_t *block,
                        zt681_log_record_t *out);
// Parses an answer argument of the given command for the fuzz target: 0 or 13.
int zt681_parse_answer(zt681_ctx_t *ctx, uint32_t code, const char *argument, void *out);
