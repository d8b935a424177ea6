// The ZT620D humidity and temperature controller on the ZT620 bus: its records (state,
// settings, log) and the pure conversions between them and the controller's big-endian wire
// blocks; then the driver's call operation (every exchange through zt620_comm_query_locked, in
// sum mode). The driver keeps no state of its own beyond the bus protocol's context.
//
// The settings block carries check marks (0x55, 0xAA, 0x55, 0xAA at bytes 0, 20, 53, 62); a
// block read with a wrong mark is refused and the record left as it was. The relay bytes hold
// the relay number in bits 0-6 and its inversion in bit 7.
//
// Pure: no allocation except the log-record array, which its answer owns (zt620d_log_free).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "zt620/zt620c.h"
#include "zt620/zt62x_request.h"

#define ZT620D_STATE_SIZE 39
#define ZT620D_SETTINGS_SIZE 63
#define ZT620D_LOG_HEADER 14
#define ZT620D_LOG_RECORD 22

typedef struct zt620d_state_t {
    uint32_t clock;
    int16_t log_first, log_last;
    uint32_t time_a;
    uint32_t log_newest; // time of the newest log record
    uint8_t byte_a, byte_b;
    // 0.1 % and 0.1 degC, 0x8000 no value
    int16_t rh, t_air, value_x, t_heater, t_cooler;
    int16_t t_aux1, t_aux2, t_aux3, t_aux4;
    int16_t alarms;
    uint8_t humidifying; // %
} zt620d_state_t;

// The settings (requests 8 and 9): 45 fields numbered as the controller's manual numbers them.
typedef struct zt620d_settings_t {
    uint8_t f1, f2, f3;
    int16_t f4;
    uint8_t f5, f6;
    uint32_t bytes7_13[7]; // each a byte
    uint32_t relay_no[5];  // fields 14-18, 7 bits each
    uint32_t relay_inv[5]; // fields 19-23
    uint16_t values24_39[16];
    uint8_t f40, f41;
    int16_t f42; // kept x10 of the controller's byte
    uint8_t f43;
    uint16_t f44, f45;
} zt620d_settings_t;

extern const zt620_setting_row_t zt620d_settings_rows[];
extern const size_t zt620d_settings_row_count; // 45

typedef struct zt620d_log_record_t {
    uint32_t time;       // seconds since 1970, controller time
    uint8_t skip;        // nonzero: no data
    uint8_t humidifying; // %
    int16_t rh, t_air, t_heater, t_cooler, t_aux1, t_aux2, t_aux3, t_aux4;
} zt620d_log_record_t;

typedef struct zt620d_log_answer_t {
    uint16_t header1, header2, record_count, header4, header5;
    zt620d_log_record_t *records;
} zt620d_log_answer_t;

void zt620d_state_from_wire(const uint8_t *wire, zt620d_state_t *state);
// 13 (record untouched) when a check mark is wrong.
int zt620d_settings_from_wire(const uint8_t *wire, zt620d_settings_t *settings);
void zt620d_settings_to_wire(const zt620d_settings_t *settings, uint8_t *wire);
// Header words, a base time (4 bytes), then ZT620D_LOG_RECORD bytes per record, each with its
// time as an offset to the base time. Results as zt620c_log_parse.
int zt620d_log_parse(const uint8_t *data, size_t size, zt620d_log_answer_t *answer,
                     zt620_log_progress_t progress, void *arg);
void zt620d_log_free(zt620d_log_answer_t *answer);

// ---- the ZT620D driver ----

// Request codes of dev_zt620d_call (others go to the common requests of dev_zt62x_call).
#define ZT620D_REQ_FIRMWARE 5       // the common request, then an identification
#define ZT620D_REQ_STATE 7          // param2: zt620d_state_t
#define ZT620D_REQ_SETTINGS_READ 8  // param2: zt620d_settings_t
#define ZT620D_REQ_SETTINGS_WRITE 9 // param1: const zt620d_settings_t
#define ZT620D_REQ_CLOCK_SET 10     // param1: const uint32_t, seconds since 1970
#define ZT620D_REQ_LOG_READ 11 // param1: const zt620a_log_request_t, param2: zt620d_log_answer_t
#define ZT620D_REQ_LOG_ERASE 12
#define ZT620D_REQ_DEVICE_INIT 13 // takes at least 10 s: the controller restarts
#define ZT620D_REQ_MEMORY_READ 14 // param2: zt620a_memory_t; an answer longer than its buffer is 13
#define ZT620D_REQ_LOG_FREE 15    // param2: zt620d_log_answer_t

// The ZT620D's requests as kinds (common/driver_request.h); 1-6 are the common ones
// (zt620_comm.h), 5 followed by an identification, 6 with the model check.
using zt620d_state_request = dev_request<ZT620D_REQ_STATE, dev_none, zt620d_state_t>;
using zt620d_settings_read_request =
    dev_request<ZT620D_REQ_SETTINGS_READ, dev_none, zt620d_settings_t>;
using zt620d_settings_write_request = dev_request<ZT620D_REQ_SETTINGS_WRITE, zt620d_settings_t>;
using zt620d_clock_set_request = dev_request<ZT620D_REQ_CLOCK_SET, uint32_t>;
using zt620d_log_read_request =
    dev_request<ZT620D_REQ_LOG_READ, zt620a_log_request_t, zt620d_log_answer_t>;
using zt620d_log_erase_request = dev_request<ZT620D_REQ_LOG_ERASE>;
using zt620d_device_init_request = dev_request<ZT620D_REQ_DEVICE_INIT>;
using zt620d_memory_read_request = dev_request<ZT620D_REQ_MEMORY_READ, dev_none, zt620a_memory_t>;
using zt620d_log_free_request = dev_request<ZT620D_REQ_LOG_FREE, dev_none, zt620d_log_answer_t>;

int dev_zt620d_call(void *context, dev_driver_request_t *request);

extern const dev_driver_t dev_zt620d_driver;
