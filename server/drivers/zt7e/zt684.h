// The ZT684 weather station driver: info and feature level, serial number, clock and station
// time, status, settings (by level), calibration, current data, the log and its status, the
// rain counter's reset, restart and the firmware upload, each a numbered request sent as 0x7E
// frames (zt7e_link.h); the station's text frames (commands 12 and 13) are logged under
// "zt684" and skipped wherever an answer is awaited. The current data are cached and each K480
// sensor's reading is served on a sub-channel ("1".."8") to K480 devices on "device:" paths.
//
// The data lock (made by init) guards the cached data and its valid flag; sub-channel reads
// meet the requests only there. What the station announces is checked before it is believed:
// a log transfer's byte size and record count are bounded before anything is allocated, the
// parsers stop at the bytes received, and secrets of the settings record (PIN, passwords, the
// GPRS user) never reach a log or debug line.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "zt7e/zt684_firmware.h"
#include "zt7e/zt684_records.h"
#include "zt7e/zt7e_link.h"

enum {
    ZT684_REQ_INFO = 1,           // param2 zt684_info_t; without records: made known if not cached
    ZT684_REQ_GET_SERIAL = 2,     // param2 uint16_t
    ZT684_REQ_SET_SERIAL = 3,     // param1 uint16_t
    ZT684_REQ_GET_CLOCK = 4,      // param2 zt684_clock_t
    ZT684_REQ_SET_CLOCK = 5,      // param1 zt684_clock_t
    ZT684_REQ_COMMAND4 = 6,
    ZT684_REQ_COMMAND5 = 7,
    ZT684_REQ_RESTART = 8,
    ZT684_REQ_FIRMWARE = 9,       // param1 S-record text, its NUL the last byte of size1
    ZT684_REQ_GET_TIME = 10,      // param2 uint32_t
    ZT684_REQ_SET_TIME = 11,      // param1 uint32_t
    ZT684_REQ_RESET_RAIN = 12,
    ZT684_REQ_GET_SETTINGS = 13,  // param2 zt684_settings_t
    ZT684_REQ_SET_SETTINGS = 14,  // param1 zt684_settings_t
    ZT684_REQ_GET_CALIBRATION = 15, // param2 zt684_calibration_t
    ZT684_REQ_SET_CALIBRATION = 16, // param1 uint8_t[6]
    ZT684_REQ_GET_STATUS = 17,    // param2 zt684_status_t
    ZT684_REQ_GET_DATA = 18,      // param2 zt684_data_t
    ZT684_REQ_GET_LOG = 19,       // param1 zt684_log_range_t, param2 zt684_log_t
    ZT684_REQ_GET_LOG_STATUS = 20, // param2 zt684_log_status_t
    ZT684_REQ_CLEAR_LOG = 21,
    ZT684_REQ_FREE_LOG = 22,      // param2 zt684_log_t
    ZT684_REQ_SLOT_READING = 23,  // param1 zt684_slot_t, param2 k480_data_t
};

#define ZT684_ATTEMPTS 4
#define ZT684_TIMEOUT_MS 5000
#define ZT684_PAUSE_MS 5000
#define ZT684_LOG_FRAME_MS 15000
#define ZT684_FLASH_MS 60000
#define ZT684_DATA_MAX 978
// The largest log transfer believed (the station announces its byte size).
#define ZT684_LOG_BYTES_MAX (16u << 20)
// The shortest log record: number, length and an instant body of nine empty blocks.
#define ZT684_LOG_RECORD_MIN (6 + 5 + 9)
#define ZT684_SETTINGS_LEVEL_MIN 19

// Firmware progress codes (the client's texts); 7418 carries the percentage.
enum {
    ZT684_FW_READING = 7410,
    ZT684_FW_CLEARING = 7411,
    ZT684_FW_CLEARED = 7412,
    ZT684_FW_CLEAR_ERROR = 7413,
    ZT684_FW_ERASING = 7414,
    ZT684_FW_ERASED = 7415,
    ZT684_FW_ERASE_ERROR = 7416,
    ZT684_FW_PROGRAMMING = 7417,
    ZT684_FW_PERCENT = 7418,
    ZT684_FW_PROGRAM_ERROR = 7419,
    ZT684_FW_VERIFYING = 7420,
    ZT684_FW_VERIFIED = 7421,
    ZT684_FW_VERIFY_ERROR = 7422,
};

typedef struct zt684_clock_t {
    uint16_t year; // always 0
    uint8_t month, day, hour, minute, second, hundredths;
} zt684_clock_t;

typedef struct zt684_log_t {
    uint32_t count;
    zt684_log_record_t *records;
} zt684_log_t;

// The open parameter: the station address and the communication mode.
typedef struct zt684_open_t {
    uint8_t address;
    uint8_t comm_mode;
} zt684_open_t;

// The requests with their records (common/driver_request.h); the driver's table refuses a code
// without a row and records of other sizes before anything is sent.
using zt684_info_request = dev_request<ZT684_REQ_INFO, dev_none, zt684_info_t>;
using zt684_get_serial_request = dev_request<ZT684_REQ_GET_SERIAL, dev_none, uint16_t>;
using zt684_set_serial_request = dev_request<ZT684_REQ_SET_SERIAL, uint16_t>;
using zt684_get_clock_request = dev_request<ZT684_REQ_GET_CLOCK, dev_none, zt684_clock_t>;
using zt684_set_clock_request = dev_request<ZT684_REQ_SET_CLOCK, zt684_clock_t>;
using zt684_command4_request = dev_request<ZT684_REQ_COMMAND4>;
using zt684_command5_request = dev_request<ZT684_REQ_COMMAND5>;
using zt684_restart_request = dev_request<ZT684_REQ_RESTART>;
using zt684_firmware_request = dev_request<ZT684_REQ_FIRMWARE, dev_at_least<char>>;
using zt684_get_time_request = dev_request<ZT684_REQ_GET_TIME, dev_none, uint32_t>;
using zt684_set_time_request = dev_request<ZT684_REQ_SET_TIME, uint32_t>;
using zt684_reset_rain_request = dev_request<ZT684_REQ_RESET_RAIN>;
using zt684_get_settings_request = dev_request<ZT684_REQ_GET_SETTINGS, dev_none, zt684_settings_t>;
using zt684_set_settings_request = dev_request<ZT684_REQ_SET_SETTINGS, zt684_settings_t>;
using zt684_get_calibration_request =
    dev_request<ZT684_REQ_GET_CALIBRATION, dev_none, zt684_calibration_t>;
using zt684_set_calibration_request = dev_request<ZT684_REQ_SET_CALIBRATION, uint8_t[6]>;
using zt684_get_status_request = dev_request<ZT684_REQ_GET_STATUS, dev_none, zt684_status_t>;
using zt684_get_data_request = dev_request<ZT684_REQ_GET_DATA, dev_none, zt684_data_t>;
using zt684_get_log_request = dev_request<ZT684_REQ_GET_LOG, zt684_log_range_t, zt684_log_t>;
using zt684_get_log_status_request =
    dev_request<ZT684_REQ_GET_LOG_STATUS, dev_none, zt684_log_status_t>;
using zt684_clear_log_request = dev_request<ZT684_REQ_CLEAR_LOG>;
using zt684_free_log_request = dev_request<ZT684_REQ_FREE_LOG, dev_none, zt684_log_t>;
using zt684_slot_reading_request = dev_request<ZT684_REQ_SLOT_READING, zt684_slot_t, k480_data_t>;

struct zt684_ctx_t {
    zt7e_link_t link;
    uint8_t comm_mode = 0;
    uint8_t info_valid = 0;
    uint32_t second_version = 0; // major << 16 | minor << 8
    uint32_t level = 0;
    sys_mutex_t lock{};     // made by init
    uint8_t data_valid = 0; // under lock
    zt684_data_t data{};    // under lock
};

extern const dev_driver_t dev_zt684_driver;
