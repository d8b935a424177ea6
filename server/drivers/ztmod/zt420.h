// The ZT420 module driver: eight sensor inputs published as floating-point input registers,
// two outputs, alarm thresholds, a clock, spoken to over Modbus RTU on a serial line or in a
// TCP stream (port 51 unless given). Each input's registers become a K480 reading, which the
// sub-channel (sub-address: the bare input number, device:<module>/3) hands out as the sensor's
// frames.
#pragma once

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/module_channels.h"
#include "ztmod/zt420_log.h"

#include <vector>

#define ZT420_INPUTS 8
#define ZT420_MODEL 0x0420
#define ZT420_CLOCK_EPOCH 946681200u // 2000-01-01 00:00 at UTC+1, in Unix time

#define ZT420_REQ_IDENTIFY 1     // - / zt420_ident_t*
#define ZT420_REQ_INPUT 2        // uint8_t* index 0..7 / zt420_input_t*
#define ZT420_REQ_ALARM_STATES 3 // - / uint8_t[8][56]
#define ZT420_REQ_GET_ALARMS 4   // - / zt420_alarms_t*
#define ZT420_REQ_SET_ALARMS 5   // zt420_alarms_t* / -
#define ZT420_REQ_GET_TYPES 6    // - / zt420_types_t*
#define ZT420_REQ_SET_TYPES 7    // zt420_types_t* / -
#define ZT420_REQ_GET_CLOCK 8    // - / uint32_t* Unix time
#define ZT420_REQ_SET_CLOCK 9    // uint32_t* Unix time / -
#define ZT420_REQ_LOG 10         // zt420_log_request_t* / zt420_log_t*
#define ZT420_REQ_LOG_VALUE 11   // - / uint16_t*
#define ZT420_REQ_LOG_STATE 12   // - / zt420_log_state_t*
#define ZT420_REQ_GET_LOG_CONFIG 13 // - / zt420_log_config_t*
#define ZT420_REQ_SET_LOG_CONFIG 14 // zt420_log_config_t* / -
#define ZT420_REQ_COMMAND 15     // the keys directory, its end included / - (the family's sequence)
#define ZT420_REQ_OUTPUT_OFF 16  // - / -
#define ZT420_REQ_OUTPUT_CMD 17  // uint8_t[2] / -
#define ZT420_REQ_IMAGE 18       // zt420_image_t* / -
#define ZT420_REQ_LOG_FREE 19    // - / zt420_log_t* (the records of request 10)
#define ZT420_REQ_GET_OUTPUTS 20 // - / uint8_t[4] {mode 1, value 1, mode 2, value 2}
#define ZT420_REQ_SET_OUTPUTS 21 // uint8_t[4] / -

typedef struct zt420_ident_t {
    uint16_t model;
    uint8_t id[3];
    uint8_t version_high, version_low;
    uint16_t word;
    uint8_t flags1[8];
    uint8_t flags2[2];
    uint8_t flags3[8];
} zt420_ident_t;

typedef struct zt420_input_t {
    uint8_t state; // 0: no sensor
    uint8_t two_state;
    uint8_t state1, state2;
    uint8_t counter_present;
    uint32_t counter;
    k480_data_t reading;
} zt420_input_t;

typedef struct zt420_alarm_table_t {
    float a[8], b[8];
    int16_t c[8], d[8], e[8], f[8];
    uint8_t flags[6][8]; // bits 7, 5, 4, 2, 1, 0 of each entry's ninth register
} zt420_alarm_table_t;

typedef struct zt420_alarms_t {
    uint8_t on;
    zt420_alarm_table_t inputs[ZT420_INPUTS];
} zt420_alarms_t;

typedef struct zt420_types_t {
    uint8_t kinds[ZT420_INPUTS]; // reading kinds: 6, 7, 9, 10, 11, 12, or 0
    uint8_t two_state[ZT420_INPUTS];
    uint8_t variant[ZT420_INPUTS]; // kind 11 of type 4
} zt420_types_t;

typedef struct zt420_log_input_config_t {
    uint8_t option6, option7;
    uint8_t options9[8];
    uint8_t option10;
    uint8_t modes[8];   // per channel n: 1 x bit 16+n + 2 x bit 8+n + 4 x bit n
    uint8_t enabled[8]; // bit 24+n
    uint16_t kind;      // the input's reading kind; 0x100 two-state
} zt420_log_input_config_t;

typedef struct zt420_log_config_t {
    uint16_t interval; // minutes; 0 when the module holds more than a day
    uint8_t on;
    zt420_log_input_config_t inputs[ZT420_INPUTS];
} zt420_log_config_t;

typedef struct zt420_log_state_t {
    uint16_t interval; // minutes; 0 when the module holds more than a day
    uint8_t running;
} zt420_log_state_t;

#define ZT420_ALARM_REGISTERS 72   // an input's alarm table: 8 entries of 9 registers
#define ZT420_LOGGING_REGISTERS 26 // holding 2000-2025

// The whole memory of the module (request 18): its log pages as they are, the alarm tables
// and the logging registers as read.
typedef struct zt420_image_t {
    // 124 pages of 4096 bytes. NULL: the request allocates them (new[]; the caller frees them
    // with delete[]) and frees them again when a step fails.
    uint8_t *image;
    uint16_t alarm_switch; // holding 3000
    uint16_t alarms[ZT420_INPUTS][ZT420_ALARM_REGISTERS];
    uint16_t logging[ZT420_LOGGING_REGISTERS];
} zt420_image_t;

struct zt420_ctx_t : ztmod_module_t {
    void *modbus = nullptr;
    uint8_t valid[ZT420_INPUTS] = {};       // under the mutex
    zt420_input_t inputs[ZT420_INPUTS] = {}; // under the mutex
    std::vector<uint8_t> log_image;          // 124 pages, made at the first log request
};

// The requests as kinds (common/driver_request.h); another code, or records of other sizes, is
// 87 before the module is asked.
using zt420_identify_request = dev_request<ZT420_REQ_IDENTIFY, dev_none, zt420_ident_t>;
using zt420_input_request = dev_request<ZT420_REQ_INPUT, uint8_t, zt420_input_t>;
using zt420_alarm_states_request =
    dev_request<ZT420_REQ_ALARM_STATES, dev_none, uint8_t[ZT420_INPUTS][56]>;
using zt420_get_alarms_request = dev_request<ZT420_REQ_GET_ALARMS, dev_none, zt420_alarms_t>;
using zt420_set_alarms_request = dev_request<ZT420_REQ_SET_ALARMS, zt420_alarms_t>;
using zt420_get_types_request = dev_request<ZT420_REQ_GET_TYPES, dev_none, zt420_types_t>;
using zt420_set_types_request = dev_request<ZT420_REQ_SET_TYPES, zt420_types_t>;
using zt420_get_clock_request = dev_request<ZT420_REQ_GET_CLOCK, dev_none, uint32_t>;
using zt420_set_clock_request = dev_request<ZT420_REQ_SET_CLOCK, uint32_t>;
using zt420_log_request = dev_request<ZT420_REQ_LOG, zt420_log_request_t, zt420_log_t>;
using zt420_log_value_request = dev_request<ZT420_REQ_LOG_VALUE, dev_none, uint16_t>;
using zt420_log_state_request = dev_request<ZT420_REQ_LOG_STATE, dev_none, zt420_log_state_t>;
using zt420_get_log_config_request =
    dev_request<ZT420_REQ_GET_LOG_CONFIG, dev_none, zt420_log_config_t>;
using zt420_set_log_config_request = dev_request<ZT420_REQ_SET_LOG_CONFIG, zt420_log_config_t>;
using zt420_command_request = dev_request<ZT420_REQ_COMMAND, dev_at_least<char>>;
using zt420_output_off_request = dev_request<ZT420_REQ_OUTPUT_OFF>;
using zt420_output_cmd_request = dev_request<ZT420_REQ_OUTPUT_CMD, uint8_t[2]>;
// The image record is the request's and is written into (its pages allocated when NULL).
using zt420_image_request = dev_request<ZT420_REQ_IMAGE, dev_in_out<zt420_image_t>>;
using zt420_log_free_request = dev_request<ZT420_REQ_LOG_FREE, dev_none, zt420_log_t>;
using zt420_get_outputs_request = dev_request<ZT420_REQ_GET_OUTPUTS, dev_none, uint8_t[4]>;
using zt420_set_outputs_request = dev_request<ZT420_REQ_SET_OUTPUTS, uint8_t[4]>;

extern const dev_driver_t dev_zt420_driver;

// The K480 reading of one input from its registers: regs[0..4] are B+100..B+104, option the
// word at B+110, floats the registers from B+140 on (count of them in float_count). 0, or 13
// when the type needs more float registers than given.
int zt420_decode_input(const uint16_t *regs, uint16_t option, const uint16_t *floats,
                       size_t float_count, bool last_input, zt420_input_t *out);
// Float registers a sensor type needs from B+140 on.
size_t zt420_float_registers(uint16_t type, bool last_input);
// The output word of request 21 for one output (mode, value), or -1 to leave it alone.
int32_t zt420_output_word(uint8_t mode, uint8_t value);
