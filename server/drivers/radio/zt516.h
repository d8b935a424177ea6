// ZT516 radio logger system: the driver of a DO-519 base station and the sensor nodes behind it.
//
// Everything on the radio goes through the radio core (radio_core.h). The driver adds the
// request codes below, their records and the per-node caches (configuration block and user
// text until a write, logger status for 30 s). Requests that change a node describe the change
// in the request's change record (its extra word) before they act.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "radio/radio_core.h"

// Request codes.
#define ZT516_GET_CFG 1
#define ZT516_SET_CFG 2
#define ZT516_SET_TIME 3
#define ZT516_GET_TIME 4
#define ZT516_LOGGER_SETTINGS 6
#define ZT516_CLEAR_LOGGER 7
#define ZT516_CLEAR_ALARM 8
#define ZT516_LOG_RANGE 9
#define ZT516_LOG_PAGES 10
#define ZT516_FULL_READ 12
#define ZT516_READ_ALL 13
#define ZT516_GET_STATUS 14
#define ZT516_LOGGER_STATUS 15
#define ZT516_GET_USER_TEXT 16
#define ZT516_SET_USER_TEXT 17
#define ZT516_NOISE_SCAN 18
#define ZT516_PAGE_OF_TIME 19
#define ZT516_FIND_CHANNEL 20
#define ZT516_SET_CHANNEL 21
#define ZT516_IFACE_CONFIG 22
#define ZT516_SET_NODE_POWER 23
#define ZT516_SET_IFACE_POWER 24
#define ZT516_IDENTITY 25
#define ZT516_FREE_LOG 26
#define ZT516_SET_PARENT 27
#define ZT516_GET_WAKE_MODE 28
#define ZT516_SLEEP_OTHERS 29
#define ZT516_UPDATE_ROUTES 30
#define ZT516_LINK_QUALITY 31
#define ZT516_NEXT_PENDING 32
#define ZT516_DISCOVER 33
#define ZT516_DISCOVER_END 34
#define ZT516_CLEAR_LATCH 35
#define ZT516_WHOLE_LOG 36
#define ZT516_SIMULATOR 37
#define ZT516_SET_PENDING 38
#define ZT516_RESET 39

#define RADIO_USER_TEXT_SIZE 257
#define RADIO_INVALID16 0x7FFF
#define RADIO_INVALID32 0x7FFFFFFF

// The node's configuration block (addresses 1..10, analog nodes 1..20).
typedef struct radio_eeprom_cfg_t {
    uint16_t words[4];
    bool flag;
    uint8_t byte10;
    int32_t scale_low, scale_high; // analog nodes only
    uint8_t unit;
    bool scaling;
    char unit_text[8];
    bool analog;
} radio_eeprom_cfg_t;

typedef struct zt516_status_t {
    uint8_t major, minor;
    uint16_t identifier;
    uint8_t flags;
    uint8_t further;
    int16_t node_signal, base_signal;
    uint16_t node;
    bool temperature_node, analog_node, humidity_sensor;
} zt516_status_t;

typedef struct radio_logger_status_t {
    uint8_t byte5;
    bool flags1_7[7]; // flag 1 blocks clearing, flag 2: the logger runs
    bool wrapped;
    bool flags8_13[6]; // flags 10..13 are the alarm flags
    bool valid;
    int16_t write_page;
    uint8_t byte4;
    uint32_t times[4]; // s since 1970, 0 none
} radio_logger_status_t;

typedef struct radio_read_all_t {
    uint8_t major, minor;
    uint16_t identifier;
    uint8_t byte24;
    int16_t node_signal, base_signal;
    uint16_t node;
    bool temperature_node, analog_node, humidity_sensor;
    bool flag27_5, flag26_0, flag27_6, latched;
    int16_t temperature;
    uint16_t analog_raw;
    int32_t analog_value;
    uint16_t humidity;
    int16_t dew_point;
    int32_t mixing_ratio, enthalpy;
    uint32_t clock;
    uint16_t words[4];
    radio_eeprom_cfg_t cfg; // analog nodes
    uint16_t memory_fill;   // per mille
    uint8_t byte35;
    uint32_t first_time, last_time;
    uint8_t byte23;
    bool flags25[8];
    bool flags26[6]; // bits 1..6; 3..6 the alarm flags
    uint16_t write_page;
    bool relay;
    bool temperature_invalid, analog_invalid, humidity_invalid;
    bool flag27_2, flag27_3, flag27_4, flag26_7;
    uint8_t wake_mode;
} radio_read_all_t;

typedef struct radio_log_item_t {
    uint32_t time;
    bool humidity_present;
    int16_t humidity;
    int16_t temperature;
    int32_t analog_value;
    int16_t dew_point;
    int32_t mixing_ratio, enthalpy;
    bool analog;
    char unit_text[8];
} radio_log_item_t;

typedef struct radio_log_t {
    uint16_t node;
    uint32_t count;
    radio_log_item_t *items; // the driver's; handed back with request 26
    uint8_t last_part;
} radio_log_t;

typedef struct radio_noise_scan_t {
    uint8_t channel;
    int16_t node[16];
    int16_t base[16];
} radio_noise_scan_t;

// Request records.
typedef struct zt516_node_cfg_t {
    uint16_t node;
    radio_eeprom_cfg_t cfg;
} zt516_node_cfg_t;
typedef struct zt516_node_time_t {
    uint16_t node;
    uint32_t time; // 0 or 0xFFFFFFFF: now
} zt516_node_time_t;
typedef struct zt516_time_out_t {
    uint32_t clock;
    int16_t word;
} zt516_time_out_t;
typedef struct zt516_logger_settings_t {
    uint16_t node;
    bool run;
    uint8_t setting;
} zt516_logger_settings_t;
typedef struct zt516_pages_t {
    uint16_t node;
    uint16_t first, count;
    int8_t hint;
} zt516_pages_t;
typedef struct zt516_range_t {
    uint16_t node;
    uint32_t from, to;       // s since 1970
    bool since_logger_times; // search from the earliest logger time, no end
} zt516_range_t;
// Request 12's answer: the user text, READ_ALL and, when an alarm flag is set, the logger
// status.
typedef struct zt516_full_t {
    uint8_t reserved[8]; // left alone
    radio_read_all_t read_all;
    char text[RADIO_USER_TEXT_SIZE];
    bool text_valid;
    radio_logger_status_t logger;
    bool logger_valid;
} zt516_full_t;
typedef struct zt516_user_text_t {
    uint16_t node;
    char text[RADIO_USER_TEXT_SIZE];
} zt516_user_text_t;
typedef struct zt516_noise_request_t {
    uint16_t node;
    bool base_only;
} zt516_noise_request_t;
typedef struct zt516_channel_found_t {
    uint8_t channel;
    bool found;
} zt516_channel_found_t;
typedef struct zt516_channel_change_t {
    uint8_t channel;
    uint16_t node;
    bool base_itself;
    bool node_moves;
    uint8_t node_channel;
} zt516_channel_change_t;
typedef struct zt516_node_power_t {
    uint16_t node;
    uint8_t power;
} zt516_node_power_t;
typedef struct zt516_identity_t {
    uint16_t reg1, reg2, version;
    radio_iface_cfg_t cfg;
} zt516_identity_t;
typedef struct zt516_parent_t {
    uint16_t node, parent;
} zt516_parent_t;
typedef struct zt516_sleep_t {
    uint16_t node;
    bool force, route_mode;
} zt516_sleep_t;
typedef struct zt516_found_t {
    uint16_t node;
    int16_t node_signal, base_signal;
} zt516_found_t;
typedef struct zt516_simulator_t {
    bool select;
    int16_t a, b, c, d;
    uint16_t node;
} zt516_simulator_t;

// The requests both base-station drivers serve alike, for the driver `model` whose codes are
// CODES_GET_TIME ... (zt516 and ZT516, zt529 and ZT529): a node's clock (the answer optional), the
// base station's configuration and identity (optional), a node's parent, wake mode and link
// quality, the other nodes sent to sleep, the routes, the broadcast search (the find optional)
// and its end, a node marked for reading and the base station's reset.
#define RADIO_SHARED_KINDS(model, CODES)                                                           \
    using model##_get_time_request =                                                               \
        dev_request<CODES##_GET_TIME, uint16_t, dev_optional<zt516_time_out_t>>;                   \
    using model##_iface_config_request =                                                           \
        dev_request<CODES##_IFACE_CONFIG, dev_none, dev_optional<radio_iface_cfg_t>>;              \
    using model##_identity_request =                                                               \
        dev_request<CODES##_IDENTITY, dev_none, dev_optional<zt516_identity_t>>;                   \
    using model##_set_parent_request = dev_request<CODES##_SET_PARENT, zt516_parent_t>;            \
    using model##_get_wake_mode_request = dev_request<CODES##_GET_WAKE_MODE, uint16_t, uint8_t>;   \
    using model##_sleep_others_request = dev_request<CODES##_SLEEP_OTHERS, zt516_sleep_t>;         \
    using model##_update_routes_request = dev_request<CODES##_UPDATE_ROUTES>;                      \
    using model##_link_quality_request = dev_request<CODES##_LINK_QUALITY, uint16_t, uint16_t>;    \
    using model##_discover_request =                                                               \
        dev_request<CODES##_DISCOVER, dev_none, dev_optional<zt516_found_t>>;                      \
    using model##_discover_end_request = dev_request<CODES##_DISCOVER_END>;                        \
    using model##_set_pending_request = dev_request<CODES##_SET_PENDING, uint16_t>;                \
    using model##_reset_request = dev_request<CODES##_RESET>;

// The requests, each with its records (a node's address is a uint16_t). An answer record the
// caller may leave out (the request then only refreshes the driver's cache or its node's state)
// is optional. The requests both drivers share are RADIO_SHARED_KINDS.
using zt516_get_cfg_request =
    dev_request<ZT516_GET_CFG, uint16_t, dev_optional<radio_eeprom_cfg_t>>;
using zt516_set_cfg_request = dev_request<ZT516_SET_CFG, zt516_node_cfg_t>;
using zt516_set_time_request = dev_request<ZT516_SET_TIME, zt516_node_time_t>;
using zt516_logger_settings_request = dev_request<ZT516_LOGGER_SETTINGS, zt516_logger_settings_t>;
using zt516_clear_logger_request = dev_request<ZT516_CLEAR_LOGGER, uint16_t>;
using zt516_clear_alarm_request = dev_request<ZT516_CLEAR_ALARM, uint16_t>;
// A log request without its log record fails with RADIO_E_INTERNAL (logged), nothing sent.
using zt516_log_range_request =
    dev_request<ZT516_LOG_RANGE, zt516_range_t, dev_optional<radio_log_t>>;
using zt516_log_pages_request =
    dev_request<ZT516_LOG_PAGES, zt516_pages_t, dev_optional<radio_log_t>>;
using zt516_full_read_request = dev_request<ZT516_FULL_READ, uint16_t, zt516_full_t>;
using zt516_read_all_request =
    dev_request<ZT516_READ_ALL, uint16_t, dev_optional<radio_read_all_t>>;
using zt516_get_status_request =
    dev_request<ZT516_GET_STATUS, uint16_t, dev_optional<zt516_status_t>>;
using zt516_logger_status_request =
    dev_request<ZT516_LOGGER_STATUS, uint16_t, dev_optional<radio_logger_status_t>>;
using zt516_get_user_text_request =
    dev_request<ZT516_GET_USER_TEXT, uint16_t, dev_optional<char[RADIO_USER_TEXT_SIZE]>>;
using zt516_set_user_text_request = dev_request<ZT516_SET_USER_TEXT, zt516_user_text_t>;
using zt516_noise_scan_request =
    dev_request<ZT516_NOISE_SCAN, zt516_noise_request_t, radio_noise_scan_t>;
using zt516_page_of_time_request = dev_request<ZT516_PAGE_OF_TIME, zt516_node_time_t, int16_t>;
using zt516_find_channel_request = dev_request<ZT516_FIND_CHANNEL, uint16_t, zt516_channel_found_t>;
using zt516_set_channel_request = dev_request<ZT516_SET_CHANNEL, zt516_channel_change_t>;
using zt516_set_node_power_request = dev_request<ZT516_SET_NODE_POWER, zt516_node_power_t>;
using zt516_set_iface_power_request = dev_request<ZT516_SET_IFACE_POWER, uint8_t>;
using zt516_free_log_request = dev_request<ZT516_FREE_LOG, dev_none, radio_log_t>;
using zt516_next_pending_request = dev_request<ZT516_NEXT_PENDING, dev_none, uint16_t>;
using zt516_clear_latch_request = dev_request<ZT516_CLEAR_LATCH, uint16_t>;
using zt516_whole_log_request = dev_request<ZT516_WHOLE_LOG, uint16_t, radio_log_t>;
using zt516_simulator_request = dev_request<ZT516_SIMULATOR, zt516_simulator_t>;

RADIO_SHARED_KINDS(zt516, ZT516)

// Driver-side state of a node beside the core's.
typedef struct zt516_node_t {
    bool cfg_valid;
    radio_eeprom_cfg_t cfg;
    bool text_valid;
    char text[RADIO_USER_TEXT_SIZE];
    bool status_valid;
    uint32_t status_time; // monotonic s
    radio_logger_status_t status;
    uint8_t alarm_flags; // the four alarm flags of the last logger status
    bool latched;
    bool temperature_node, analog_node, humidity_sensor;
} zt516_node_t;

typedef struct zt516_ctx_t {
    radio_ctx_t radio;
    std::map<uint16_t, zt516_node_t> *extra;
} zt516_ctx_t;

extern const dev_driver_t zt516_driver;

// "usb:123" -> "usb:ftd2xx/<description>/<prefix>00123:<line>"; "usb:ABC" keeps ABC as the
// serial number; other paths unchanged.
std::string radio_usb_path(const char *configured, const char *serial_prefix,
                           const char *description, const char *line);
bool dev_zt516_usb_match(const void *usb_device);
// Dew point (tenths of °C), mixing ratio x 100 and enthalpy x 10 of a temperature (tenths of
// °C) and relative humidity (tenths of %), rounded half up.
void radio_derived_values(int16_t t, uint16_t rh, int16_t *dew, int32_t *mix, int32_t *enthalpy);

// READ_ALL answer payload (kind byte first) into the record; 0 or 13.
int zt516_read_all_decode(const uint8_t *p, size_t length, radio_read_all_t *out);
// Logger status answer payload; 0 or 13.
int radio_logger_status_decode(const uint8_t *p, size_t length, radio_logger_status_t *out);
