// The ZT548SER driver: one ZT548 air-flow probe on a serial line or behind its ZT312 FTDI cable
// ("usb:N" or "usb:SERIAL"), on the two-letter protocol (flow.h). A poll gathers protocol
// version, temperatures, air flow or voltage, calibration factor and table and version through a
// value cache; the calibration factor and table are written and verified.
#pragma once

#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "flow/flow.h"

// Request codes.
enum : uint32_t {
    ZT548SER_REQ_POLL = 1,        // param1 uint8_t* stale values allowed (or NULL), param2 flow_data_t
    ZT548SER_REQ_MODE = 2,        // param1 flow_mode_t
    ZT548SER_REQ_CAL_FACTOR = 3,  // param2 flow_cal_factor_t
    ZT548SER_REQ_WRITE_FACTOR = 4, // param1 flow_cal_factor_t, param2 flow_write_status_t
    ZT548SER_REQ_WRITE_TABLE = 5, // param1 flow_cal_table_t, param2 flow_write_status_t
};

// The requests as kinds (common/driver_request.h); another code, or records of other sizes, is
// 87 before the probe is asked. The poll's stale-values flag may be left out (as 0).
using zt548ser_poll_request = dev_request<ZT548SER_REQ_POLL, dev_optional<uint8_t>, flow_data_t>;
using zt548ser_mode_request = dev_request<ZT548SER_REQ_MODE, flow_mode_t>;
using zt548ser_cal_factor_request =
    dev_request<ZT548SER_REQ_CAL_FACTOR, dev_none, flow_cal_factor_t>;
using zt548ser_write_factor_request =
    dev_request<ZT548SER_REQ_WRITE_FACTOR, flow_cal_factor_t, flow_write_status_t>;
using zt548ser_write_table_request =
    dev_request<ZT548SER_REQ_WRITE_TABLE, flow_cal_table_t, flow_write_status_t>;

extern const dev_driver_t dev_zt548ser_driver;

// The FTDI path the open hook opens for a configured "usb:" path; other paths unchanged.
std::string zt548ser_usb_path(const char *configured);
// True for the probe's cable: manufacturer and product empty or the cable's, serial "ZT-312-...".
bool zt548ser_usb_match_record(const char *manufacturer, const char *product, const char *serial);
