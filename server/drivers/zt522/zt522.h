// dev_zt522_driver: the ZT522 data logger on a 19200 baud line (four temperature channels, four
// binary inputs, a 64 KiB log memory), in frames 00, size (data + 3), type, data, checksum (the
// sum of all frame bytes, CR included, 0 modulo 256), CR.
//
// Requests (dev_driver_request_t.code): 1 version, 2/14 user text (record / text), 3/15 write
// it, 4 set the clock, 5 settings, 6 alarms, 7 channel names, 8 status, 9 serial number, 10 log,
// 11 clear the memory, 12 start logging, 13 stop, 16 free a log's records; others give 87.
// Settings with a gap in the enabled temperature channels or inputs are refused (87) with a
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
