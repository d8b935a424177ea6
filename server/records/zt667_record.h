// The records of the maker's register-block transmitters that engine and desktop client
// exchange: the ZT667 temperature and humidity transmitter and the ZT827 carbon-dioxide
// transmitter (their current data), and the ZT827's flash settings and calibration value.
//
// ZT667 current data (36 bytes, version 1; in memory by offset): 0 bus address, 1 the newer-
// protocol flag (the module answers no status this build reads), 4 identity word (protocol),
// 6 serial number, 8 firmware number (major x 10000 + minor x 100 + patch), 12 humidity model,
// 13 E variant, 14 temperature in hundredths (else tenths), 15 temperature error, 16 humidity
// error, 17 sensor error, 18 temperature, 20 humidity (tenths of %), 22 dew point (tenths of a
// degree), 24 mixing ratio (hundredths of g/kg), 28 enthalpy (tenths of kJ/kg), 32 calibration
// year, 34 month, 35 day. Wire order: the fields in that order (the reserved words left out).
//
// ZT827 current data (34 bytes, version 1): 0 bus address, 2 identity word, 4 serial number,
// 6 firmware number, 8 the newer-protocol flag, 9 CO2 error, 10 and 11 flash block 0 and 1
// errors, 12 and 13 relay 1 and 2 states, 16 nine words: CO2, measuring range (1, 10 or other:
// 4, 3 or 2 decimals), relay 1 low and high, relay 2 low and high thresholds (0 or 0xFFFF
// unset), three words more. Wire order: address, firmware number, identity word, serial, the
// newer flag, the five flags, the nine words.
//
// ZT827 flash settings (functions 3 and 4): seven 16-bit words; calibration (function 5): the
// present CO2 value in the scale, 16-bit.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"

#define VQXC_ZT667_RECORD_VERSION 1
#define VQXC_ZT667_RECORD_SIZE 36
#define VQXC_ZT827_RECORD_VERSION 1
#define VQXC_ZT827_RECORD_SIZE 34
#define VQXC_ZT827_FUNC_GET_FLASH 3
#define VQXC_ZT827_FUNC_SET_FLASH 4
#define VQXC_ZT827_FUNC_CALIBRATE 5
#define VQXC_ZT827_FLASH_WORDS 7
#define VQXC_ZT827_WORDS 9

typedef struct zt667_data_t {
    uint8_t address;
    uint8_t newer_protocol;
    uint16_t reserved0;
    uint16_t id_word;
    uint16_t serial;
    uint16_t version;
    uint16_t reserved1;
    uint8_t humidity_present;
    uint8_t e_variant;
    uint8_t hi_res;
    uint8_t t_error, rh_error, sensor_error;
    int16_t t;
    uint16_t rh;
    int16_t dew_point;
    int32_t mixing_ratio;
    int32_t enthalpy;
    uint16_t year;
    uint8_t month, day;
} zt667_data_t;

static_assert(sizeof(zt667_data_t) == VQXC_ZT667_RECORD_SIZE, "the ZT667 record's size");
static_assert(offsetof(zt667_data_t, serial) == 6 && offsetof(zt667_data_t, version) == 8 &&
                  offsetof(zt667_data_t, humidity_present) == 12 &&
                  offsetof(zt667_data_t, year) == 32 && offsetof(zt667_data_t, day) == 35,
              "the ZT667 fields the information dialog reads by offset");

typedef struct zt827_data_t {
    uint8_t address;
    uint8_t reserved0;
    uint16_t id_word;
    uint16_t serial;
    uint16_t version;
    uint8_t newer_protocol;
    uint8_t co2_error, flash0_error, flash1_error;
    uint8_t relay1, relay2;
    uint16_t reserved1;
    uint16_t words[VQXC_ZT827_WORDS]; // co2, range, relay 1 low/high, relay 2 low/high, three more
} zt827_data_t;

static_assert(sizeof(zt827_data_t) == VQXC_ZT827_RECORD_SIZE, "the ZT827 record's size");
static_assert(offsetof(zt827_data_t, serial) == 4 && offsetof(zt827_data_t, version) == 6 &&
                  offsetof(zt827_data_t, words) + 2 == 18,
              "the ZT827 fields the dialogs read by offset");

typedef struct zt827_flash_record_t {
    uint16_t words[VQXC_ZT827_FLASH_WORDS];
} zt827_flash_record_t;

int vqxc_zt667_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt827_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt827_flash_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);
int vqxc_zt827_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);
