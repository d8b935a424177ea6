// The ZT434 module driver: four analog inputs, one K480 sensor input and two serial ports
// reachable over TCP, spoken to over Modbus (in UDP datagrams on its network port, RTU on a
// serial line) with standard register reads and the maker's user functions 65, 66, 100..102.
//
// Sub-channels: "K480" (the rest ignored) hands out the K480 frame of the reading the last
// current-data read brought; "COMn" (1..2) is the module's serial port n as a TCP channel of its
// own to port 1000 + n, which takes its line settings at every open.
#pragma once

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/firmware.h"
#include "ztmod/module_channels.h"
#include "ztmod/zt432_codec.h"
#include "ztmod/zt434_codec.h"

#define ZT434_REQ_IDENTIFY                                                                         \
    1 // - / zt432_ident_t* or NULL (the ZT432's record; state 0 for formats 1, 2)
#define ZT434_REQ_FIRMWARE 2 // ztmod_firmware_t* / -
#define ZT434_REQ_STATUS 3   // - / zt434_status_t* or NULL
#define ZT434_REQ_SETTINGS 4 // zt434_settings_t* / uint8_t* (1 accepted) or NULL
#define ZT434_REQ_ADC 5      // - / uint16_t[4]
#define ZT434_REQ_GET_CAL 6  // - / zt434_calibration_t[4]
#define ZT434_REQ_SET_CAL 7  // zt434_calibration_t[4] / -
#define ZT434_REQ_CONVERT 8  // uint16_t[2] {offset, cal_t} / int16_t[2]

// The requests as kinds (common/driver_request.h): a code without a row is 50, records of other
// sizes 87, before anything is sent. The identity, status and settings answer may be left out.
using zt434_identify_request =
    dev_request<ZT434_REQ_IDENTIFY, dev_none, dev_optional<zt432_ident_t>>;
using zt434_firmware_request = dev_request<ZT434_REQ_FIRMWARE, ztmod_firmware_t>;
using zt434_status_request = dev_request<ZT434_REQ_STATUS, dev_none, dev_optional<zt434_status_t>>;
using zt434_settings_request =
    dev_request<ZT434_REQ_SETTINGS, zt434_settings_t, dev_optional<uint8_t>>;
using zt434_adc_request = dev_request<ZT434_REQ_ADC, dev_none, uint16_t[ZT434_INPUTS]>;
using zt434_get_cal_request =
    dev_request<ZT434_REQ_GET_CAL, dev_none, zt434_calibration_t[ZT434_INPUTS]>;
using zt434_set_cal_request = dev_request<ZT434_REQ_SET_CAL, zt434_calibration_t[ZT434_INPUTS]>;
using zt434_convert_request = dev_request<ZT434_REQ_CONVERT, uint16_t[2], int16_t[2]>;

struct zt434_ctx_t : ztmod_module_t {
    void *modbus = nullptr;
    uint8_t format = 0;
    k480_data_t k480{}; // under the mutex, with readings_valid
};

extern const dev_driver_t dev_zt434_driver;
