// The current-data record of the ZT522 logger (type keyword "ZT522", type 11) that engine and
// clients exchange: 512 bytes in memory, record version 1, coded field by field in the
// record's own wire order (version, name block, serial, sensor flags, the state flags, the
// values, per channel its state and temperature, the power flags, the clock, the printer
// flags, per channel its enables, per channel its alarm settings, the descriptions paired
// byte by byte, then the server's reading fields); and the records of its device functions.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT522_RECORD_VERSION 1
#define VQXS_ZT522_RECORD_SIZE 512
#define ZT522_CHANNELS 4
#define ZT522_DESC_SIZE 112
#define ZT522_NAME_SIZE 260
#define ZT522_TEMPERATURE_NONE 0x7FFF

// The four descriptions of each kind (function 7), in memory order.
typedef struct zt522_desc_t {
    char temperature[ZT522_CHANNELS][9];
    char input[ZT522_CHANNELS][9];
    char active[ZT522_CHANNELS][5];
    char inactive[ZT522_CHANNELS][5];
} zt522_desc_t;
static_assert(sizeof(zt522_desc_t) == ZT522_DESC_SIZE);

// The name block (functions 14 and 15): two leading bytes, then the name, NUL-terminated.
typedef struct zt522_name_t {
    uint8_t bytes[ZT522_NAME_SIZE];
} zt522_name_t;

typedef struct zt522_data_t {
    uint8_t version[3]; // least significant first
    uint16_t serial;
    uint8_t sensor_flags[4]; // humidity sensor, -, radio module, -
    int16_t temperature[ZT522_CHANNELS]; // tenths of °C
    uint8_t input_state[ZT522_CHANNELS]; // non-zero open
    uint16_t main_voltage, battery_voltage, cpu_voltage; // tenths of V
    int16_t battery_temperature, internal_temperature, printer_temperature;
    uint16_t battery_test_voltage;
    uint16_t internal_humidity; // tenths of %
    int16_t radio_level;        // tenths of dBm
    uint8_t power_flags[4];     // external power, battery power, charging, no battery
    uint8_t memory_empty, logging_running, logging_pending;
    uint8_t state_flags[3];
    uint8_t measurement_error[ZT522_CHANNELS];
    uint8_t fault_flags[6];
    uint8_t temperature_flags[ZT522_CHANNELS];
    uint8_t input_alarm[ZT522_CHANNELS];
    uint32_t device_time;
    uint16_t value16;
    uint8_t value8;
    uint16_t memory_fill; // tenths of %
    uint8_t log_interval;   // minutes
    uint8_t measure_period; // seconds
    uint8_t printer_flags[4];
    uint8_t bold_flags[2];
    uint8_t temperature_enabled[ZT522_CHANNELS];
    uint8_t input_enabled[ZT522_CHANNELS];
    uint8_t input_active_open[ZT522_CHANNELS];
    uint8_t temperature_alarm_enabled[ZT522_CHANNELS];
    uint8_t input_alarm_enabled[ZT522_CHANNELS];
    int16_t low[ZT522_CHANNELS], high[ZT522_CHANNELS];
    uint8_t overwrite, buzzer, synchronised_start, keypad_locked;
    zt522_desc_t descriptions;
    zt522_name_t name;
    uint8_t read_progress; // %, 255 none
    uint8_t auto_read;
    uint16_t read_state;   // 65535 nothing to read
    uint8_t auto_clock;
    uint8_t reserved[VQXS_ZT522_RECORD_SIZE - 503];
} zt522_data_t;

int vqxs_zt522_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);

// ---- device function records ----

// Function 5: the settings (23 bytes).
typedef struct zt522_settings_rec_t {
    uint8_t measure_period;
    uint8_t overwrite, buzzer, synchronised_start, keypad_locked;
    uint8_t printer_flags[4], bold_flags[2];
    uint8_t temperature_enabled[ZT522_CHANNELS], input_enabled[ZT522_CHANNELS],
        input_active_open[ZT522_CHANNELS];
} zt522_settings_rec_t;
int zt522_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Function 6: the alarms (24 bytes).
typedef struct zt522_alarms_rec_t {
    uint8_t temperature_alarm_enabled[ZT522_CHANNELS];
    uint8_t input_alarm_enabled[ZT522_CHANNELS];
    int16_t low[ZT522_CHANNELS], high[ZT522_CHANNELS];
} zt522_alarms_rec_t;
int zt522_alarms_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Function 7: the descriptions (112 bytes, paired as in the current record).
int zt522_desc_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// Functions 14 and 15: the name block (260 raw bytes).
int zt522_name_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Function 12: the logging start (4 bytes).
typedef struct zt522_log_settings_t {
    uint8_t interval; // minutes
    uint8_t overwrite, buzzer, synchronised_start;
} zt522_log_settings_t;
int zt522_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);

// Function 10's request: a bool and two 16-bit values (the client sends 1, 0, 0).
typedef struct zt522_log_request_t {
    uint8_t keep;
    uint16_t first, count;
} zt522_log_request_t;
int zt522_log_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);

// Function 4's request: the 32-bit time.
typedef struct zt522_time_t {
    uint32_t time;
} zt522_time_t;
int zt522_time_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The checks before anything is written: each text ends inside its field; the name ends inside
// its block; flags 0 or 1, the measurement period and logging interval 1..255, no low threshold
// above its high one.
// 0 or 87.
int zt522_desc_check(const zt522_desc_t &d);
int zt522_name_check(const zt522_name_t &n);
int zt522_settings_check(const zt522_settings_rec_t &s);
int zt522_alarms_check(const zt522_alarms_rec_t &a);
int zt522_log_settings_check(const zt522_log_settings_t &s);
