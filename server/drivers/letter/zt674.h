// The ZT674 display panel driver on the letter-command protocol: the ZT643 driver's context and
// shared requests (zt643.h) with the ZT674's command set, the "IR" status word, its settings block
// and a logging memory of 8-byte records between the pages "GB" and "GP" report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "letter/zt643.h"

// Request codes.
enum : uint32_t {
    ZT674_REQ_INFO = 1,          // param2 zt643_info_t
    ZT674_REQ_CLOCK_GET = 2,     // param2 uint32_t
    ZT674_REQ_DEVICE = 3,        // param2 zt674_device_t
    ZT674_REQ_VALUES = 4,        // param2 zt674_values_t
    ZT674_REQ_LOG_READ = 5,      // param1 zt674_log_options_t (read and updated), param2 zt643_log_t
    ZT674_REQ_CLOCK_SET = 6,     // param1 uint32_t
    ZT674_REQ_INTERVAL_GET = 7,  // param2 uint16_t minutes
    ZT674_REQ_INTERVAL_SET = 8,  // param1 uint16_t minutes
    ZT674_REQ_LOG_CLEAR = 9,
    ZT674_REQ_COMMIT = 10,
    ZT674_REQ_SETTINGS_GET = 11, // param2 zt674_settings_t
    ZT674_REQ_SETTINGS_SET = 12, // param1 zt674_settings_t
    ZT674_REQ_LOG_FREE = 13,     // param2 zt643_log_t
};

typedef struct zt674_device_t {
    uint8_t ab_bit1, ab_bit0;
    uint8_t kind;
    uint16_t number;
    uint8_t month;
    uint16_t year;
} zt674_device_t;

typedef struct zt674_values_t {
    int32_t temperature;
    uint16_t humidity;
    int32_t dew_point;
    int32_t fourth;
    uint8_t errors[4];
    uint8_t status[5]; // from "IR"
} zt674_values_t;

typedef struct zt674_settings_t {
    uint8_t selected;   // block byte n - 1
    int16_t values[7];  // block bytes 4-17, big-endian pairs
    uint16_t more[4];   // block bytes 20-21, 18-19, 24-25, 22-23
} zt674_settings_t;

typedef struct zt674_log_options_t {
    uint8_t full_read;
    uint8_t restart;
    uint16_t position; // page, read and updated
    uint16_t pages;    // pages to read, 0: 128
    uint16_t fill;     // per mille, written
} zt674_log_options_t;

// The requests with their records; those both panels share are the ZT643's kinds (same codes
// and records), the ZT674's own follow.
using zt674_info_request = zt643_info_request;
using zt674_clock_get_request = zt643_clock_get_request;
using zt674_device_request = dev_request<ZT674_REQ_DEVICE, dev_none, zt674_device_t>;
using zt674_values_request = dev_request<ZT674_REQ_VALUES, dev_none, zt674_values_t>;
using zt674_log_read_request =
    dev_request<ZT674_REQ_LOG_READ, dev_in_out<zt674_log_options_t>, zt643_log_t>;
using zt674_clock_set_request = zt643_clock_set_request;
using zt674_interval_get_request = zt643_interval_get_request;
using zt674_interval_set_request = zt643_interval_set_request;
using zt674_log_clear_request = zt643_log_clear_request;
using zt674_commit_request = zt643_commit_request;
using zt674_settings_get_request = dev_request<ZT674_REQ_SETTINGS_GET, dev_none, zt674_settings_t>;
using zt674_settings_set_request = dev_request<ZT674_REQ_SETTINGS_SET, zt674_settings_t>;
using zt674_log_free_request = dev_request<ZT674_REQ_LOG_FREE, dev_none, zt643_log_t>;
static_assert(zt674_info_request::code == ZT674_REQ_INFO &&
                  zt674_clock_get_request::code == ZT674_REQ_CLOCK_GET &&
                  zt674_clock_set_request::code == ZT674_REQ_CLOCK_SET &&
                  zt674_interval_get_request::code == ZT674_REQ_INTERVAL_GET &&
                  zt674_interval_set_request::code == ZT674_REQ_INTERVAL_SET &&
                  zt674_log_clear_request::code == ZT674_REQ_LOG_CLEAR &&
                  zt674_commit_request::code == ZT674_REQ_COMMIT,
              "the kinds both panels share have one code");

extern const dev_driver_t dev_zt674_driver;
extern const letter_answer_rule_t zt674_answer_rules[];
extern const uint32_t zt674_answer_rule_count;

// Walks the 8-byte records of a log image: the number of valid records, written to out (room for
// `room`) when not NULL. Records failing the check nibble or whose date the calendar rejects are
// skipped.
size_t zt674_log_decode(const uint8_t *image, size_t size, zt643_log_record_t *out, size_t room);
// The settings record from a block (page 1) of which the panel reports n bytes (1-256).
void zt674_settings_decode(const uint8_t *block, unsigned n, zt674_settings_t *out);
void zt674_settings_encode(const zt674_settings_t *in, unsigned n, uint8_t *block);
