// ZT820 and ZT824 CO2 loggers: current values, settings, clock, logging switch and the whole log
// of their 508-file ring, copied into the driver context one file per poll (co2_log.h). One
// source for both models; a model row holds what differs. The context embeds the Modbus
// context (made in init, ended in fini); any Modbus error drops the identity and restarts the
// log reading.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "modbus_instruments/co2_log.h"
#include "modbus_instruments/identity.h"

// ZT820 request codes; the ZT824 has no 6 and numbers the last four 8, 9, 10, 11.
#define ZT820_GET_ID 1
#define ZT820_GET_STATUS 2
#define ZT820_GET_CONFIG 3
#define ZT820_SET_CONFIG 4
#define ZT820_SET_CLOCK 5
#define ZT820_SET_BIT 6
#define ZT820_CLEAR_LOG 9
#define ZT820_READ_LOG 10
#define ZT820_FREE_LOG 11
#define ZT820_POLL 12
#define ZT824_CLEAR_LOG 8
#define ZT824_READ_LOG 9
#define ZT824_FREE_LOG 10
#define ZT824_POLL 11

typedef instr_identity_t zt820_identity_t;

typedef struct zt820_status_t {
    uint16_t flags; // input register 4; bit 0: CO2 in hundredths
    uint16_t reg9, reg11;
    uint16_t reg10;      // bit 2 set by the driver: temperature out of range
    uint16_t file;       // current log file 1..508
    uint16_t co2;        // ppm
    int16_t temperature; // tenths of a degree
    uint32_t clock;      // s since 1970
    int32_t status_time; // s since 1970, -1 none
} zt820_status_t;

typedef struct zt820_config_t {
    uint16_t words[10]; // word 0: low byte of holding register 0 (for a write, its high byte is
                        // the logging flag); 1..8: registers 1..8; 9: register 22 (UTC offset)
} zt820_config_t;

typedef struct zt820_log_summary_t {
    int16_t total; // -1 while a full read runs
    int16_t per_mille;
    int32_t first, last; // -1 none
} zt820_log_summary_t;

typedef struct zt820_poll_t {
    zt820_identity_t identity;
    zt820_status_t status;
    zt820_config_t config;
    zt820_log_summary_t summary;
} zt820_poll_t;

typedef struct zt820_time_t {
    int32_t time;       // s since 1970; -1: do not set
    int32_t utc_offset; // s (request 5)
} zt820_time_t;

typedef struct zt820_sample_t {
    uint32_t time;
    int16_t first;  // CO2
    int16_t second; // tenths of a degree, 0x7FFF for one-value files
} zt820_sample_t;

typedef struct zt820_log_t {
    uint16_t count;
    zt820_sample_t *samples; // the driver's; released by the free request
} zt820_log_t;

struct comm_device_t;
struct co2_model_t;

typedef struct co2_ctx_t {
    comm_device_t *channel;
    void *modbus;
    log_file_slot_t slots[CO2_FILES + 1]; // slot n holds file n (0 unused)
    co2_reader_t reader;
    bool identity_valid;
    zt820_identity_t identity;
} co2_ctx_t;

// The requests as kinds (common/driver_request.h); another code, or records of other sizes, is
// 87 before the logger is asked. The identity may be left out (the logger is still identified),
// so may the free request's release flag (nothing released) and the poll's clock (not set).
using zt820_get_id_request = dev_request<ZT820_GET_ID, dev_none, dev_optional<zt820_identity_t>>;
using zt820_get_status_request = dev_request<ZT820_GET_STATUS, dev_none, zt820_status_t>;
using zt820_get_config_request = dev_request<ZT820_GET_CONFIG, dev_none, zt820_config_t>;
using zt820_set_config_request = dev_request<ZT820_SET_CONFIG, zt820_config_t>;
using zt820_set_clock_request = dev_request<ZT820_SET_CLOCK, zt820_time_t>;
using zt820_set_bit_request = dev_request<ZT820_SET_BIT>;
using zt820_clear_log_request = dev_request<ZT820_CLEAR_LOG>;
using zt820_read_log_request = dev_request<ZT820_READ_LOG, dev_none, zt820_log_t>;
using zt820_free_log_request = dev_request<ZT820_FREE_LOG, dev_optional<int32_t>, zt820_log_t>;
using zt820_poll_request = dev_request<ZT820_POLL, dev_optional<zt820_time_t>, zt820_poll_t>;
// The ZT824's log requests (its requests 1..5 are the ZT820's).
using zt824_clear_log_request = dev_request<ZT824_CLEAR_LOG>;
using zt824_read_log_request = dev_request<ZT824_READ_LOG, dev_none, zt820_log_t>;
using zt824_free_log_request = dev_request<ZT824_FREE_LOG, dev_optional<int32_t>, zt820_log_t>;
using zt824_poll_request = dev_request<ZT824_POLL, dev_optional<zt820_time_t>, zt820_poll_t>;

extern const dev_driver_t dev_zt820_driver;
extern const dev_driver_t dev_zt824_driver;
