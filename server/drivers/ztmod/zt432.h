// The ZT432 I/O module driver: eight inputs, four relays, alarm rules, a measurement log and
// two serial ports reachable over the network, spoken to over Modbus (RTU on its serial and
// USB ports, Modbus framing in UDP datagrams on its network port) with standard register
// requests and the maker's user functions 65, 66 and 100..108.
//
// Sub-channels (through "device:<module>/..."): "K480-n" hands out the K480 frame of the
// reading the module's poll last brought for input n (1..8); "PORTn" (1..2) is the module's
// serial port n as a UDP channel of its own to port 1000 + n of the module.
//
// Requests come from the device's comm group thread; the gateways read the input records from
// other threads under the context's mutex.
#pragma once

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/firmware.h"
#include "ztmod/module_channels.h"
#include "ztmod/zt432_codec.h"

// Request codes (param1 / param2).
#define ZT432_REQ_IDENTIFY 1 // - / zt432_ident_t* or NULL
#define ZT432_REQ_FIRMWARE 2 // ztmod_firmware_t* / -
#define ZT432_REQ_STATUS 3   // - / zt432_status_t* or NULL
#define ZT432_REQ_INPUTS 4       // - / zt432_input_t[8] or NULL
#define ZT432_REQ_LOG 5          // uint32_t* record number / zt432_log_record_t*
#define ZT432_REQ_FUNCTION_103 6 // - / -
#define ZT432_REQ_SETTINGS 7     // zt432_settings_t* / uint8_t* (1 accepted) or NULL
#define ZT432_REQ_CLOCK 8        // uint32_t* / -
#define ZT432_REQ_ADC 9          // - / uint16_t[8]
#define ZT432_REQ_GET_CAL 10     // - / zt432_calibration_t[8]
#define ZT432_REQ_SET_CAL 11     // zt432_calibration_t[8] / -
#define ZT432_REQ_CAL_CONVERT 12 // zt432_calibration_t* / int16_t[4]
#define ZT432_REQ_RELAYS 13      // uint8_t[4] / -
#define ZT432_REQ_GET_SCALING 14 // - / zt432_scaling_t[8]
#define ZT432_REQ_SET_SCALING 15 // zt432_scaling_t[8] / -
#define ZT432_REQ_GET_RULES 16   // - / zt432_alarm_rule_t[16]
#define ZT432_REQ_SET_RULES 17   // zt432_alarm_rule_t[16] / -
#define ZT432_REQ_NAMES1 18      // - / char[8][9]
#define ZT432_REQ_NAMES2 19      // - / char[8][9]

#define ZT432_E_OTHER_MODEL 0x20000007 // the identification names another model
#define ZT432_E_UNKNOWN_REQUEST 50

// The requests as kinds (common/driver_request.h): a code without a row is 50, records of other
// sizes 87, before anything is sent. The identity, status, inputs and settings answer may be
// left out (the request still runs and keeps what it read).
using zt432_identify_request =
    dev_request<ZT432_REQ_IDENTIFY, dev_none, dev_optional<zt432_ident_t>>;
using zt432_firmware_request = dev_request<ZT432_REQ_FIRMWARE, ztmod_firmware_t>;
using zt432_status_request = dev_request<ZT432_REQ_STATUS, dev_none, dev_optional<zt432_status_t>>;
using zt432_inputs_request =
    dev_request<ZT432_REQ_INPUTS, dev_none, dev_optional<zt432_input_t[ZT432_INPUTS]>>;
using zt432_log_request = dev_request<ZT432_REQ_LOG, uint32_t, zt432_log_record_t>;
using zt432_function_103_request = dev_request<ZT432_REQ_FUNCTION_103>;
using zt432_settings_request =
    dev_request<ZT432_REQ_SETTINGS, zt432_settings_t, dev_optional<uint8_t>>;
using zt432_clock_request = dev_request<ZT432_REQ_CLOCK, uint32_t>;
using zt432_adc_request = dev_request<ZT432_REQ_ADC, dev_none, uint16_t[ZT432_INPUTS]>;
using zt432_get_cal_request =
    dev_request<ZT432_REQ_GET_CAL, dev_none, zt432_calibration_t[ZT432_INPUTS]>;
using zt432_set_cal_request = dev_request<ZT432_REQ_SET_CAL, zt432_calibration_t[ZT432_INPUTS]>;
using zt432_cal_convert_request =
    dev_request<ZT432_REQ_CAL_CONVERT, zt432_calibration_t, int16_t[4]>;
using zt432_relays_request = dev_request<ZT432_REQ_RELAYS, uint8_t[ZT432_RELAYS]>;
using zt432_get_scaling_request =
    dev_request<ZT432_REQ_GET_SCALING, dev_none, zt432_scaling_t[ZT432_INPUTS]>;
using zt432_set_scaling_request = dev_request<ZT432_REQ_SET_SCALING, zt432_scaling_t[ZT432_INPUTS]>;
using zt432_get_rules_request =
    dev_request<ZT432_REQ_GET_RULES, dev_none, zt432_alarm_rule_t[ZT432_ALARM_RULES]>;
using zt432_set_rules_request =
    dev_request<ZT432_REQ_SET_RULES, zt432_alarm_rule_t[ZT432_ALARM_RULES]>;
using zt432_names1_request = dev_request<ZT432_REQ_NAMES1, dev_none, char[ZT432_INPUTS][9]>;
using zt432_names2_request = dev_request<ZT432_REQ_NAMES2, dev_none, char[ZT432_INPUTS][9]>;

// The context (the first part is what the sub-channels use).
struct zt432_ctx_t : ztmod_module_t {
    void *modbus = nullptr;
    uint8_t format = 0;
    bool ident_kept = false;
    zt432_ident_t ident{};
    bool status_valid = false;
    zt432_status_t status{};
    bool inputs_configured = false; // under the mutex
    zt432_input_t inputs[ZT432_INPUTS]{}; // under the mutex
};

extern const dev_driver_t dev_zt432_driver;

// The layout the decoders need, from what the context knows.
zt432_layout_t zt432_layout(const zt432_ctx_t *ctx);
