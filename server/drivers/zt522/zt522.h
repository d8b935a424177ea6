// dev_zt522_driver: the ZT522 data logger on a 19200 baud line (four temperature channels, four
// binary inputs, a 64 KiB log memory), in frames 00, size (data + 3), type, data, checksum (the
// sum of all frame bytes, CR included, 0 modulo 256), CR.
//
// Requests: the kinds below (common/driver_request.h), each code with its records: version,
// user text (record / name block) read and written, clock, settings, alarms, channel names,
// status, serial number, log read, memory clear, logging start and stop, and a log's records
// freed; a code without a row, or records of other sizes, give 87 with nothing sent. Settings with a gap in the enabled temperature channels or inputs are refused (87) with a
// log line naming it, and nothing is written. A log block's sample count is limited to what its
// bytes 5-124 hold. Long requests report progress through the request's callback. Requests come
// one at a time (the comm group's access queue); all state is in the context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define ZT522_E_NEWER_FIRMWARE 0x20000007
#define ZT522_IMAGE_SIZE 66047
#define ZT522_LOG_START 512
#define ZT522_BLOCK 128

typedef struct zt522_settings_t {
    uint8_t f[23];
} zt522_settings_t;

typedef struct zt522_alarms_t {
    uint8_t enable[8];
    uint16_t low[4];
    uint16_t high[4];
} zt522_alarms_t;

typedef struct zt522_names_t {
    char temperature[4][9];
    char input[4][9];
    char active[4][5];
    char inactive[4][5];
} zt522_names_t;
static_assert(sizeof(zt522_names_t) == 112, "ZT522 names");

typedef struct zt522_start_t {
    uint8_t interval; // minutes
    uint8_t flags[3];
} zt522_start_t;

typedef struct zt522_status_t {
    uint8_t pad0[2];
    uint8_t flags[4];
    uint8_t pad1[2];
    uint8_t block[118];
    uint8_t pad2[2];
    zt522_names_t names;
} zt522_status_t;
static_assert(sizeof(zt522_status_t) == 240, "ZT522 status");

typedef struct zt522_log_range_t {
    uint8_t keep;
    uint8_t pad;
    uint16_t first_block;
    uint16_t block_count;
} zt522_log_range_t;

typedef struct zt522_log_record_t {
    uint8_t channel; // 0-3 temperatures, 4-7 inputs
    uint8_t pad[3];
    uint32_t time;
    int16_t value; // tenths of a degree (0x7FFF invalid), or the input's byte
    uint8_t block_start; // 0x80 on the records of a block's first sample
    uint8_t pad2;
} zt522_log_record_t;
static_assert(sizeof(zt522_log_record_t) == 12, "ZT522 log record");

typedef struct zt522_log_t {
    uint16_t count;
    zt522_log_record_t *records; // malloc'ed; freed by request 16
    uint32_t interval;
    uint16_t low[4];
    uint16_t high[4];
    uint8_t temperature_alarm[4];
    uint8_t input_alarm[4];
    uint8_t end_found;
} zt522_log_t;

typedef struct zt522_user_text_t {
    uint32_t length;
    uint8_t bytes[256];
} zt522_user_text_t;

// The firmware version: build, minor, major.
typedef uint8_t zt522_version_t[3];

// The user text as the class's name block: two leading bytes, then the text, NUL-terminated.
#define ZT522_TEXT_BLOCK 260
typedef struct zt522_text_block_t {
    uint8_t bytes[ZT522_TEXT_BLOCK];
} zt522_text_block_t;

#define ZT522_REQ_VERSION 1 // param1: 1 serves a firmware newer than 1.00.08 (else refused)
#define ZT522_REQ_USER_TEXT_GET 2
#define ZT522_REQ_USER_TEXT_SET 3
#define ZT522_REQ_CLOCK_SET 4
#define ZT522_REQ_SETTINGS 5
#define ZT522_REQ_ALARMS 6
#define ZT522_REQ_NAMES 7
#define ZT522_REQ_STATUS 8
#define ZT522_REQ_SERIAL 9
#define ZT522_REQ_LOG_READ 10 // the records are the driver's until ZT522_REQ_LOG_FREE
#define ZT522_REQ_CLEAR 11
#define ZT522_REQ_START 12
#define ZT522_REQ_STOP 13
#define ZT522_REQ_NAME_GET 14
#define ZT522_REQ_NAME_SET 15
#define ZT522_REQ_LOG_FREE 16

using zt522_version_request = dev_request<ZT522_REQ_VERSION, uint8_t, zt522_version_t>;
using zt522_user_text_get_request =
    dev_request<ZT522_REQ_USER_TEXT_GET, dev_none, zt522_user_text_t>;
using zt522_user_text_set_request = dev_request<ZT522_REQ_USER_TEXT_SET, zt522_user_text_t>;
using zt522_clock_request = dev_request<ZT522_REQ_CLOCK_SET, uint32_t>;
using zt522_settings_request = dev_request<ZT522_REQ_SETTINGS, zt522_settings_t>;
using zt522_alarms_request = dev_request<ZT522_REQ_ALARMS, zt522_alarms_t>;
using zt522_names_request = dev_request<ZT522_REQ_NAMES, zt522_names_t>;
using zt522_status_request = dev_request<ZT522_REQ_STATUS, dev_none, zt522_status_t>;
using zt522_serial_request = dev_request<ZT522_REQ_SERIAL, dev_none, uint16_t>;
using zt522_log_request = dev_request<ZT522_REQ_LOG_READ, zt522_log_range_t, zt522_log_t>;
using zt522_clear_request = dev_request<ZT522_REQ_CLEAR>;
using zt522_start_request = dev_request<ZT522_REQ_START, zt522_start_t>;
using zt522_stop_request = dev_request<ZT522_REQ_STOP>;
using zt522_name_get_request = dev_request<ZT522_REQ_NAME_GET, dev_none, zt522_text_block_t>;
using zt522_name_set_request = dev_request<ZT522_REQ_NAME_SET, zt522_text_block_t>;
using zt522_log_free_request = dev_request<ZT522_REQ_LOG_FREE, dev_none, zt522_log_t>;

typedef struct zt522_ctx_t {
    struct comm_device_t *comm = nullptr;
    dev_progress_callback_t callback = nullptr;
    void *user = nullptr;
    uint32_t attempts = 4;
    uint32_t timeout_ms = 2000;
    uint32_t short_timeout_ms = 1000;
    uint32_t long_timeout_ms = 12000;
    uint32_t pause_ms = 1500;
    bool timed_out = true;
    bool version_known = false;
    uint8_t version[3] = {}; // build, minor, major
    zt522_user_text_t user_text{};
    bool user_text_valid = false;
    std::unique_ptr<uint8_t[]> image; // ZT522_IMAGE_SIZE bytes at the external addresses
} zt522_ctx_t;

extern const dev_driver_t dev_zt522_driver;

// A frame of a type around data.
std::vector<uint8_t> zt522_frame(uint8_t type, const uint8_t *data, size_t length);
// Texts between the device's code page (its own bytes for the Polish letters and the degree
// sign, 0xFF for empty) and Windows-1250, in which the fixed-size text fields of the records
// (one byte a character) are held; other bytes pass unchanged.
std::string zt522_text_from_device(const uint8_t *bytes, size_t length);
std::vector<uint8_t> zt522_text_to_device(const std::string &cp1250);
// Decodes the log blocks of a memory image (external addresses) into records. temperatures and
// inputs: the counts of logged channels; new_firmware: the value offset; returns the count.
size_t zt522_decode_log(const uint8_t *image, unsigned temperatures, unsigned inputs, uint32_t interval_min,
                        bool new_firmware, zt522_log_record_t *records, size_t capacity);
// The user text in the device's form (reversed lines of at most 24 characters) and back.
std::vector<uint8_t> zt522_user_text_to_device(const std::string &cp1250);
std::string zt522_user_text_from_device(const uint8_t *bytes, size_t length);
