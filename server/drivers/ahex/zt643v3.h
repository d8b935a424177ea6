// The ZT643v3 panel driver: a subset of the panel registers (identification, clock, status and
// values of its one measuring interface, logging memory) through the panel implementation
// (panel.h), reached over a serial line, an FTDI cable ("usb:") or TCP ("inet:", port 51).
#pragma once

#include <string>

#include "ahex/panel.h"
#include "common/driver_object.h"

// Request codes.
enum : uint32_t {
    ZT643V3_REQ_INFO = 1,          // param2 panel_ident_t (interface-2 flag and name unused)
    ZT643V3_REQ_CLOCK_GET = 2,     // param2 u32 server time
    ZT643V3_REQ_STATUS = 3,        // param2 panel_status_t (its first interface)
    ZT643V3_REQ_VALUES = 4,        // param1 panel_status_t, param2 panel_values_t
    ZT643V3_REQ_LOG_READ = 5,      // param1 panel_log_read_t, param2 zt643v3_log_t
    ZT643V3_REQ_CLOCK_SET = 6,     // param1 u32 server time
    ZT643V3_REQ_LOG_SETTINGS_GET = 7,
    ZT643V3_REQ_LOG_SETTINGS_SET = 8,
    ZT643V3_REQ_LOG_WORD3_SET = 9,
    ZT643V3_REQ_LOG_INTERVAL_SET = 10,
    ZT643V3_REQ_LOG_CLEAR = 11,
    ZT643V3_REQ_LOG_FREE = 12,     // param2 zt643v3_log_t
};

// The requests with their records; 1-4 are the twin panels' kinds.
using zt643v3_info_request = panel_info_request;
using zt643v3_clock_get_request = panel_clock_get_request;
using zt643v3_status_request = panel_status1_request;
using zt643v3_values_request = panel_values1_request;
using zt643v3_log_read_request =
    dev_request<ZT643V3_REQ_LOG_READ, dev_in_out<panel_log_read_t>, zt643v3_log_t>;
using zt643v3_clock_set_request = dev_request<ZT643V3_REQ_CLOCK_SET, uint32_t>;
using zt643v3_log_settings_get_request =
    dev_request<ZT643V3_REQ_LOG_SETTINGS_GET, dev_none, panel_log_settings_t>;
using zt643v3_log_settings_set_request =
    dev_request<ZT643V3_REQ_LOG_SETTINGS_SET, panel_log_settings_t>;
using zt643v3_log_word3_set_request = dev_request<ZT643V3_REQ_LOG_WORD3_SET, uint16_t>;
using zt643v3_log_interval_set_request = dev_request<ZT643V3_REQ_LOG_INTERVAL_SET, uint16_t>;
using zt643v3_log_clear_request = dev_request<ZT643V3_REQ_LOG_CLEAR>;
using zt643v3_log_free_request =
    dev_request<ZT643V3_REQ_LOG_FREE, dev_none, dev_optional<zt643v3_log_t>>;
static_assert(zt643v3_info_request::code == ZT643V3_REQ_INFO &&
                  zt643v3_clock_get_request::code == ZT643V3_REQ_CLOCK_GET &&
                  zt643v3_status_request::code == ZT643V3_REQ_STATUS &&
                  zt643v3_values_request::code == ZT643V3_REQ_VALUES,
              "the ZT643v3's first four codes are the twin panels'");

extern const dev_driver_t dev_zt643v3_driver;
extern const panel_model_t zt643v3_model;

// The open hook's rewriting: "usb:N" to the FTDI path of the panel's cable, "inet:HOST" to
// "inet:tcp/HOST/51" ("inet:HOST/PORT" keeps its port); other paths unchanged.
std::string zt643v3_path(const char *configured);
bool zt643v3_usb_match_record(const char *manufacturer, const char *product);
