// The records of the ZT820 and ZT824 CO2 loggers that engine and desktop client exchange: the
// current-data record (one layout for both, 68 bytes in memory, version 1), the settings
// record of device functions 3 and 4 and the clock record of function 5.
//
// Current data: identity word, serial number and firmware number (major x 10000 + minor x 100
// + patch); the CO2 mode (bit 0: CO2 in hundredths of % instead of ppm; the ZT824 has none),
// the logging flags (bit 1 on, 3 error, 4 interrupted), relay bits, status bits (1 CO2 alarm,
// 2 temperature error, 7 and 8 buzzers, 10 clock error, 11..13 calibration error) and the
// current log file; CO2; temperature (tenths of a degree); the device clock and the
// calibration time (time_t); the copy of the settings; the samples in the logging memory (-1
// none or while the server reads it) and its fill (per mille, -1 none); the first and last
// sample times (-1 none); whether the server reads the memory automatically and whether it
// keeps the clock. Wire order: firmware number, identity word, serial, the words from the CO2
// mode (ZT820) or the logging flags (ZT824) to CO2, temperature, clock, calibration time, the
// ten settings words, the sample count, the fill, the two times, the two bytes.
//
// Settings (20 bytes): the logging period in minutes in the low byte of word 0 (a write's high
// byte: 0xFF logging on, 0 off), word 1 the averaged samples in its low byte and bit 8 the
// temperature measurement, words 2 and 3 alarm and meter flags, word 4 as read, words 5..8
// the alarm thresholds, word 9 as read (the device's offset from UTC).
// Clock (6 bytes): the time (time_t) and a 16-bit value (0).
//
// Pure: no locks, no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"

#define VQXC_ZT820_RECORD_VERSION 1
#define VQXC_ZT820_RECORD_SIZE 68
#define VQXC_ZT820_FUNC_GET_SETTINGS 3
#define VQXC_ZT820_FUNC_SET_SETTINGS 4
#define VQXC_ZT820_FUNC_CLOCK 5
#define VQXC_ZT820_FUNC_FACTORY_CAL 6
#define VQXC_ZT820_FUNC_ERASE 9
#define VQXC_ZT820_FUNC_MEMORY 10
#define VQXC_ZT824_FUNC_ERASE 8
#define VQXC_ZT824_FUNC_MEMORY 9

typedef struct zt820_settings_t {
    uint16_t log_period, options, alarm_config, meter_flags, word4;
    int16_t alarm1_low, alarm1_high, alarm2_low, alarm2_high, utc_offset;
} zt820_settings_t;

static_assert(sizeof(zt820_settings_t) == 20, "the settings record's 20 bytes");

typedef struct zt820_data_t {
    uint16_t id_word, serial, version;
    uint16_t co2_mode;
    uint16_t log_flags, relay_bits, status_bits, log_file;
    uint16_t co2;
    int16_t temperature;
    uint32_t clock, calibration_time;
    zt820_settings_t settings;
    int16_t log_count, log_memory;
    int32_t log_first, log_last;
    uint8_t auto_read, clock_sync;
    uint8_t reserved[6];
} zt820_data_t;

static_assert(sizeof(zt820_data_t) == VQXC_ZT820_RECORD_SIZE, "the ZT820 record's size");

typedef struct zt820_clock_t {
    uint32_t time;
    uint16_t value;
} zt820_clock_t;

int vqxc_zt820_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt824_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt820_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxc_zt820_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);
