// The ZT428 rain-gauge module driver: identity, address, serial number, clock, log period,
// data (the rain counter and up to four K480 sensors of the module's bus), the log and the
// rain counter's reset, each a numbered request sent as 0x7E frames (zt7e_link.h). The last
// data set is cached and served per sensor channel ("1".."4") to K480 devices on "device:"
// paths behind the module.
//
// Info first: requests that depend on the firmware make sure the module's info is cached and
// ask it (command 0) when it is not; any failed attempt forgets it, so a replaced module is
// identified again. The data lock (made by init) guards the cached data set, its valid flag
// and the info-valid flag; sub-channel reads meet the requests only there.
//
// The log: request 12 reads it into a log set; on firmware 1.13 and later the module keeps the
// records until it is told they were taken (command 15), which request 17 sends before it
// frees the set, and only when its parameter says the records were stored: a record the device
// class could not store stays in the module.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "zt7e/zt428_data.h"
#include "zt7e/zt7e_link.h"

enum {
    ZT428_REQ_GET_ADDRESS = 1, // param2 uint8_t
    ZT428_REQ_SET_ADDRESS = 2, // param1 uint8_t
    ZT428_REQ_INFO = 3,        // param2 zt428_info_t
    ZT428_REQ_SET_CONFIG = 4,  // param1 uint16_t serial
    ZT428_REQ_GET_SERIAL = 5,  // param2 uint16_t
    ZT428_REQ_SET_SERIAL = 6,  // param1 uint16_t
    ZT428_REQ_GET_TIME = 7,    // param2 uint32_t
    ZT428_REQ_SET_TIME = 8,    // param1 uint32_t
    ZT428_REQ_GET_PERIOD = 9,  // param2 uint16_t (minutes up to 1.01, else seconds)
    ZT428_REQ_SET_PERIOD = 10, // param1 uint16_t
    ZT428_REQ_GET_DATA = 11,   // param2 zt428_slot_t[5]
    ZT428_REQ_GET_LOG = 12,    // param2 zt428_log_t
    ZT428_REQ_RESET_RAIN = 13,
    ZT428_REQ_GET_FACTOR = 14, // param2 uint32_t
    ZT428_REQ_SET_FACTOR = 15, // param1 uint32_t
    ZT428_REQ_CLEAR_LOG = 16,
    ZT428_REQ_FREE_LOG = 17, // param1 uint8_t stored (0: not stored), param2 log (emptied)
};

#define ZT428_ATTEMPTS 4
#define ZT428_TIMEOUT_MS 1000
#define ZT428_PAUSE_MS 2000
#define ZT428_LOG_BUFFER 32768

typedef struct zt428_info_t {
    uint8_t major, minor;
    uint8_t day, month;
    uint16_t year;
    uint16_t serial;
    uint16_t word; // the further word of the answer
} zt428_info_t;

typedef struct zt428_log_t {
    uint16_t count;
    zt428_log_record_t *records;
} zt428_log_t;

// The requests with their records (common/driver_request.h); the driver's table refuses a code
// without a row and records of other sizes before anything is sent.
using zt428_get_address_request = dev_request<ZT428_REQ_GET_ADDRESS, dev_none, uint8_t>;
using zt428_set_address_request = dev_request<ZT428_REQ_SET_ADDRESS, uint8_t>;
using zt428_info_request = dev_request<ZT428_REQ_INFO, dev_none, zt428_info_t>;
using zt428_set_config_request = dev_request<ZT428_REQ_SET_CONFIG, uint16_t>;
using zt428_get_serial_request = dev_request<ZT428_REQ_GET_SERIAL, dev_none, uint16_t>;
using zt428_set_serial_request = dev_request<ZT428_REQ_SET_SERIAL, uint16_t>;
using zt428_get_time_request = dev_request<ZT428_REQ_GET_TIME, dev_none, uint32_t>;
using zt428_set_time_request = dev_request<ZT428_REQ_SET_TIME, uint32_t>;
using zt428_get_period_request = dev_request<ZT428_REQ_GET_PERIOD, dev_none, uint16_t>;
using zt428_set_period_request = dev_request<ZT428_REQ_SET_PERIOD, uint16_t>;
using zt428_get_data_request = dev_request<ZT428_REQ_GET_DATA, dev_none, zt428_slot_t[ZT428_CHANNELS]>;
using zt428_get_log_request = dev_request<ZT428_REQ_GET_LOG, dev_none, zt428_log_t>;
using zt428_reset_rain_request = dev_request<ZT428_REQ_RESET_RAIN>;
using zt428_get_factor_request = dev_request<ZT428_REQ_GET_FACTOR, dev_none, uint32_t>;
using zt428_set_factor_request = dev_request<ZT428_REQ_SET_FACTOR, uint32_t>;
using zt428_clear_log_request = dev_request<ZT428_REQ_CLEAR_LOG>;
using zt428_free_log_request = dev_request<ZT428_REQ_FREE_LOG, uint8_t, zt428_log_t>;

struct zt428_ctx_t {
    zt7e_link_t link;
    uint32_t rain_factor = 0;
    uint8_t *log_buffer = nullptr; // ZT428_LOG_BUFFER bytes from open to close
    sys_mutex_t lock{};            // made by init
    uint8_t info_valid = 0;        // under lock
    uint16_t firmware = 0;         // major x 256 + minor of the cached info
    uint8_t data_valid = 0;        // under lock
    zt428_slot_t data[ZT428_CHANNELS]{}; // under lock
};

extern const dev_driver_t dev_zt428_driver;
