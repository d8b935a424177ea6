// ZT529 long-range radio logger system: the driver of a ZT-531 base station and its nodes.
//
// The twin of the ZT516 driver on the same radio core: READ_ALL (kind 7, any answer length)
// doubles as the status poll and is cached for 10 s; the node configuration and user text are
// small blocks; the latest values also come from READ_ALL (the log from RAM).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "radio/radio_core.h"
#include "radio/zt516.h"

// Request codes.
#define ZT529_SET_TIME 1
#define ZT529_GET_TIME 2
#define ZT529_LOGGER_SETTINGS 4
#define ZT529_CLEAR_LOGGER 5
#define ZT529_CLEAR_ERRORS 6
#define ZT529_LOG_RANGE 7
#define ZT529_LOG_RAM 8
#define ZT529_LOG_PAGES 9
#define ZT529_FULL_READ 11
#define ZT529_READ_ALL 12
#define ZT529_GET_USER_TEXT 13
#define ZT529_SET_USER_TEXT 14
#define ZT529_NOISE_SCAN 15
#define ZT529_PAGE_OF_TIME 16
#define ZT529_FIND_CHANNEL 17
#define ZT529_SET_CHANNEL 18
#define ZT529_IFACE_CONFIG 19
#define ZT529_IDENTITY 20
#define ZT529_FREE_LOG 21
#define ZT529_SET_PARENT 22
#define ZT529_GET_WAKE_MODE 23
#define ZT529_SLEEP_OTHERS 24
#define ZT529_UPDATE_ROUTES 25
#define ZT529_LINK_QUALITY 26
#define ZT529_NEXT_PENDING 27
#define ZT529_DISCOVER 28
#define ZT529_DISCOVER_END 29
#define ZT529_WHOLE_LOG 30
#define ZT529_SIMULATOR 31
#define ZT529_SET_PENDING 32
#define ZT529_LOGGER_SUMMARY 33
#define ZT529_RESET 34

#define ZT529_TEXT_SIZE 20
#define ZT529_PAYLOAD_MIN 27
#define ZT529_PAYLOAD_MAX 46

typedef struct radio_lr_config_t {
    uint8_t setting;
    bool flag_a, flag_b, flag_c;
    bool valid;
} radio_lr_config_t;

typedef struct radio_lr_text_t {
    char text[ZT529_TEXT_SIZE + 1];
    bool valid;
} radio_lr_text_t;

typedef struct radio_read_all_lr_t {
    int16_t temperature;
    uint16_t humidity;
    int16_t dew_point;
    int32_t mixing_ratio, enthalpy;
    uint8_t p1_high, p2_high, p2_low, p1_low;
    uint16_t identifier;
    int16_t node_signal, base_signal;
    bool flag20_2;
    bool humidity_values;
    uint8_t value_count;
    int16_t values[8];
    int16_t second[4];
    uint16_t memory_fill;
    uint32_t newest_time;
    uint8_t interval;
    uint16_t pages_used;
    uint8_t records;
    bool flag19_0, flag19_1, flag19_2, flag19_7;
    uint8_t value_b, value_a;
    bool relay;
    bool flag20_7, flag20_1;
    uint8_t wake_mode;
    bool flag19_3, flag19_6;
    bool temperature_invalid, humidity_invalid;
    bool flag21_2, flag21_3, flag21_4, flag21_7, flag21_5;
    bool flag20_0;
    bool low_battery;
    uint32_t clock;
    bool valid;
    uint8_t p16; // the caller's optional byte
} radio_read_all_lr_t;

typedef struct radio_lr_log_item_t {
    uint32_t time;
    bool humidity_present;
    int16_t humidity;
    int16_t temperature;
    int16_t dew_point;
    int32_t mixing_ratio, enthalpy;
    bool flag_a, flag_b, flag_c;
} radio_lr_log_item_t;

typedef struct zt529_log_t {
    uint16_t node;
    uint32_t count;
    radio_lr_log_item_t *items; // the driver's; handed back with request 21
    uint8_t last_part;
} zt529_log_t;

// Request 7: the log records from `from` to `to` (s since 1970, both included).
typedef struct zt529_range_t {
    uint16_t node;
    uint32_t from, to;
} zt529_range_t;

// Request 4: the logger setting (block address 0), whether the logger is to run, and the
// node configuration.
typedef struct zt529_logger_settings_t {
    uint16_t node;
    bool run;
    uint8_t setting;
    radio_lr_config_t cfg;
} zt529_logger_settings_t;

// Request 11's answer. The configuration's setting byte is READ_ALL's byte 16.
typedef struct zt529_full_t {
    uint8_t reserved[8]; // left alone
    radio_read_all_lr_t read_all;
    radio_lr_text_t text;
    radio_lr_config_t cfg;
} zt529_full_t;

// Request 33's answer. The configuration's setting byte is READ_ALL's byte 16.
typedef struct zt529_summary_t {
    uint16_t node;
    bool running; // the logger runs (READ_ALL byte 19 bit 1) or bit 2 of that byte is set
    uint8_t interval; // minutes
    radio_lr_config_t cfg;
} zt529_summary_t;

typedef struct zt529_text_in_t {
    uint16_t node;
    char text[ZT529_TEXT_SIZE];
} zt529_text_in_t;

// The requests, each with its records (a node's address is a uint16_t; the requests both drivers
// share are RADIO_SHARED_KINDS, zt516.h). An answer record the caller may leave out is optional.
using zt529_set_time_request = dev_request<ZT529_SET_TIME, zt516_node_time_t>;
using zt529_logger_settings_request = dev_request<ZT529_LOGGER_SETTINGS, zt529_logger_settings_t>;
using zt529_clear_logger_request = dev_request<ZT529_CLEAR_LOGGER, uint16_t>;
using zt529_clear_errors_request = dev_request<ZT529_CLEAR_ERRORS, uint16_t>;
// The log, full read and summary requests without their answer record fail with
// RADIO_E_INTERNAL, nothing sent.
using zt529_log_range_request =
    dev_request<ZT529_LOG_RANGE, zt529_range_t, dev_optional<zt529_log_t>>;
using zt529_log_ram_request = dev_request<ZT529_LOG_RAM, uint16_t, dev_optional<zt529_log_t>>;
using zt529_log_pages_request =
    dev_request<ZT529_LOG_PAGES, zt516_pages_t, dev_optional<zt529_log_t>>;
using zt529_full_read_request = dev_request<ZT529_FULL_READ, uint16_t, dev_optional<zt529_full_t>>;
using zt529_read_all_request =
    dev_request<ZT529_READ_ALL, uint16_t, dev_optional<radio_read_all_lr_t>>;
using zt529_get_user_text_request =
    dev_request<ZT529_GET_USER_TEXT, uint16_t, dev_optional<radio_lr_text_t>>;
using zt529_set_user_text_request = dev_request<ZT529_SET_USER_TEXT, zt529_text_in_t>;
using zt529_noise_scan_request =
    dev_request<ZT529_NOISE_SCAN, zt516_noise_request_t, radio_noise_scan_t>;
using zt529_page_of_time_request = dev_request<ZT529_PAGE_OF_TIME, zt516_node_time_t, int16_t>;
using zt529_find_channel_request = dev_request<ZT529_FIND_CHANNEL, uint16_t, zt516_channel_found_t>;
using zt529_set_channel_request = dev_request<ZT529_SET_CHANNEL, zt516_channel_change_t>;
using zt529_free_log_request = dev_request<ZT529_FREE_LOG, dev_none, zt529_log_t>;
using zt529_next_pending_request = dev_request<ZT529_NEXT_PENDING, dev_none, uint16_t>;
using zt529_whole_log_request = dev_request<ZT529_WHOLE_LOG, uint16_t, dev_optional<zt529_log_t>>;
using zt529_simulator_request = dev_request<ZT529_SIMULATOR, zt516_simulator_t>;
using zt529_logger_summary_request =
    dev_request<ZT529_LOGGER_SUMMARY, uint16_t, dev_optional<zt529_summary_t>>;

RADIO_SHARED_KINDS(zt529, ZT529)

typedef struct zt529_node_t {
    bool read_all_valid;
    uint32_t read_all_time; // monotonic s
    radio_read_all_lr_t read_all;
    radio_lr_config_t cfg;
    radio_lr_text_t text;
} zt529_node_t;

typedef struct zt529_ctx_t {
    radio_ctx_t radio;
    std::map<uint16_t, zt529_node_t> *extra;
} zt529_ctx_t;

extern const dev_driver_t zt529_driver;

bool dev_zt516lr_usb_match(const void *usb_device);

// READ_ALL answer of the long-range nodes: `p` the payload (kind byte first, `length` bytes),
// `base_raw` the base station's signal byte. 0 or 13 (a payload outside 27..46 bytes).
int zt529_read_all_decode(const uint8_t *p, size_t length, uint8_t base_raw,
                          radio_read_all_lr_t *out);
// The latest values of a READ_ALL result as log items, the oldest first; returns the count
// written (at most 8).
uint32_t zt529_ram_items(const radio_read_all_lr_t *r, const radio_lr_config_t *cfg,
                         radio_lr_log_item_t *items);
