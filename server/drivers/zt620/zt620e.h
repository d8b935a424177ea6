// The ZT620E air-handling controller on the ZT620 bus: its records (state, settings, log) and
// the pure conversions between them and the controller's big-endian wire blocks, laid out by
// the data layout version (1 to 6) its identification reports; then the driver's call
// operation (every exchange through zt620_comm_query_locked, in sum mode). The ZT620E numbers
// its commands its own way and has no settings read: its settings travel inside the state.
//
// Fields are named by the numbers the controller's manual gives them (values 3-15, bytes
// 2-6, ...), kept in arrays that start at the first number. The flags byte and the five groups
// of four bytes (a, b, c, d) are the heat-exchanger and humidifier switches; layout 1 carries
// the flags as six separate bytes and has no groups.
//
// Pure: no allocation except the log-record array, which its answer owns (zt620e_log_free).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "zt620/zt620c.h"
#include "zt620/zt62x_request.h"

#define ZT620E_LOG_HEADER 14
#define ZT620E_LOG_RECORD_SHORT 58 // layouts below 5
#define ZT620E_LOG_RECORD_LONG 64  // layouts 5 and 6: the three PID terms too

typedef struct zt620e_state_t {
    uint32_t clock;
    int16_t log_first, log_last;
    uint32_t value1;
    uint32_t log_newest; // value 2: time of the newest log record
    uint8_t byte1;
    uint16_t values3_15[13];
    uint8_t bytes2_6[5];
    uint16_t values16_26[11];
    int16_t values27_29[3];
    uint16_t values30_31[2];
    uint8_t bytes7_28[22];
    uint8_t flags;
    uint8_t groups[20]; // five groups a, b, c, d
    int16_t values32_34[3];
    uint8_t bytes29_30[2];
    int16_t values35_65[31]; // values 36 and 50 kept x10 of the controller's
    uint16_t value66;        // value 17 + value 24, at most value 25
} zt620e_state_t;

typedef struct zt620e_settings_t {
    uint8_t bytes1_6[6];
    uint16_t values1_10[10];
    int16_t values11_13[3];
    uint8_t bytes7_11[5];
    uint8_t flags;
    uint8_t groups[20];
    int16_t values14_16[3];
    uint8_t bytes12_13[2];
    int16_t values17_47[31]; // values 18 and 32 kept x10 of the controller's
} zt620e_settings_t;

typedef struct zt620e_log_record_t {
    uint32_t time; // seconds since 1970, controller time
    // 0.1 degC and 0.1 %, 0x8000 no value
    int16_t t_zt652, rh_zt652, t_humidifier, t_exchanger, t_thermostat, t_extra;
    int16_t t_in_dry, t_in_wet, rh_in, t_out_dry, t_out_wet, rh_out;
    uint8_t bytes1_4[4];
    int16_t rh_set, t_set, t_coolant_set;
    int16_t values1_7[7];
    uint8_t heating, cooling, humidifying, drying, humidifier_heating; // %
    uint8_t byte5;
    int16_t pid_p, pid_i, pid_d; // 0x8000 in layouts below 5
} zt620e_log_record_t;

typedef struct zt620e_log_answer_t {
    uint16_t header1, header2, record_count, header4, header5;
    zt620e_log_record_t *records;
} zt620e_log_answer_t;

// Answer size of the state block of a data layout (175, 186, 190, 188, 188, 193), 0 outside 1-6.
size_t zt620e_state_size(uint8_t layout);
// Settings block size of a data layout (110, 121, 125, 123, 123, 128), 0 outside 1-6.
size_t zt620e_settings_size(uint8_t layout);
// The state block of the layout into the record; fields the layout does not carry keep their
// values. The layout must be 1-6.
void zt620e_state_from_wire(const uint8_t *wire, uint8_t layout, zt620e_state_t *state);
// The settings block of the layout (zt620e_settings_size bytes; bytes the record has no field
// for are 0). The layout must be 1-6.
void zt620e_settings_to_wire(const zt620e_settings_t *settings, uint8_t layout, uint8_t *wire);
// Header words, a base time, then 58- or 64-byte records by the layout. Results as
// zt620c_log_parse.
int zt620e_log_parse(const uint8_t *data, size_t size, uint8_t layout, zt620e_log_answer_t *answer,
                     zt620_log_progress_t progress, void *arg);
void zt620e_log_free(zt620e_log_answer_t *answer);

// ---- the ZT620E driver ----

// Request codes of dev_zt620e_call (others go to the common requests of dev_zt62x_call).
#define ZT620E_REQ_FIRMWARE 5       // the common request, then an identification
#define ZT620E_REQ_STATE 7          // param2: zt620e_state_t
#define ZT620E_REQ_SETTINGS_WRITE 8 // param1: const zt620e_settings_t
#define ZT620E_REQ_CLOCK_SET 9      // param1: const uint32_t, seconds since 1970
#define ZT620E_REQ_LOG_READ 10 // param1: const zt620a_log_request_t, param2: zt620e_log_answer_t
#define ZT620E_REQ_LOG_ERASE 11
#define ZT620E_REQ_LOG_FREE 12 // param2: zt620e_log_answer_t

// The ZT620E's requests as kinds (common/driver_request.h); 1-6 are the common ones
// (zt620_comm.h), 5 followed by an identification, 6 with the model check.
using zt620e_state_request = dev_request<ZT620E_REQ_STATE, dev_none, zt620e_state_t>;
using zt620e_settings_write_request = dev_request<ZT620E_REQ_SETTINGS_WRITE, zt620e_settings_t>;
using zt620e_clock_set_request = dev_request<ZT620E_REQ_CLOCK_SET, uint32_t>;
using zt620e_log_read_request =
    dev_request<ZT620E_REQ_LOG_READ, zt620a_log_request_t, zt620e_log_answer_t>;
using zt620e_log_erase_request = dev_request<ZT620E_REQ_LOG_ERASE>;
using zt620e_log_free_request = dev_request<ZT620E_REQ_LOG_FREE, dev_none, zt620e_log_answer_t>;

int dev_zt620e_call(void *context, dev_driver_request_t *request);

extern const dev_driver_t dev_zt620e_driver;
