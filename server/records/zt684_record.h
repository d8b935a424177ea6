// The records of the ZT684 weather station that engine and desktop client exchange: its
// current-data record and the records of its device functions.
//
// Current data (`zt684_device_data_t`, 1420 bytes; the client reads its fields at these byte
// positions): 0 the station answers with the right program (status read), 1 the feature level,
// 5-8 ROM program major, minor, day, month, 10 its year u16; 12-16 FLASH program major, minor,
// patch, day, month, 18 its year u16; 20 serial u16; 22 station identifier char[9]; 31 housing
// open; 32 station clock u32; 36 newest record number u32; 40 next logging u32; 44 records in
// the logging memory, 48 bytes in use, 52 memory size, 56 record size, 60 and 64 the oldest and
// newest record (u32 each, as the station reports them); 68-70 mains, solar panel and battery
// voltage (tenths of a volt), 71 and 72 internal and battery temperature (°C); 73 the status's
// last byte; 80 the results' time u32 (0 none); 84 nine sensor-module blocks of 148 bytes, each
// a u32 module type (0 none) and its fields at fixed positions; 1416 automatic logging-memory
// reading, 1417 automatic clock synchronisation, 1418 the server's reading of the memory u16
// (tenths of a per cent, 1000 all read, 65535 manual reading).
// Wire form: the named fields in this order, packet-buffer fields, little-endian; the
// identifier as its 9 bytes (the last one 0), each module block as its type and 144 raw bytes.
//
// Function records: the serial number u16 (2 / 3); the settings (`zt684_settings_t` of the
// driver, 196 bytes in memory: 13 / 14) field by field, texts as their fixed-width bytes; the
// ST62 record (15: 4 bytes, a u16, 20 bytes) and its calibration of 6 bytes (16); the station
// clock u32 (11, server time); the memory read (19) as five u32.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"
#include "zt7e/zt684_records.h"

#define VQXS_ZT684_RECORD_VERSION 6
#define VQXS_ZT684_DATA_SIZE 1420
#define VQXS_ZT684_MODULES 9
#define VQXS_ZT684_MODULE_SIZE 148
#define VQXS_ZT684_ALL_READ 1000u
#define VQXS_ZT684_MANUAL_READ 0xFFFFu
#define VQXS_ZT684_ID_SIZE 9

typedef struct zt684_module_t {
    uint32_t type; // 0 none, 1-13
    uint8_t field[VQXS_ZT684_MODULE_SIZE - 4]; // block byte p is field[p - 4]
} zt684_module_t;

typedef struct zt684_device_data_t {
    uint8_t station_ok;
    uint8_t level;
    uint8_t unused2[3];
    uint8_t rom_major, rom_minor, rom_day, rom_month;
    uint8_t unused9;
    uint16_t rom_year;
    uint8_t flash_major, flash_minor, flash_patch, flash_day, flash_month;
    uint8_t unused17;
    uint16_t flash_year;
    uint16_t serial;
    char station_id[VQXS_ZT684_ID_SIZE];
    uint8_t housing_open;
    uint32_t station_time;
    uint32_t newest_record;
    uint32_t next_log_time;
    uint32_t log_count, log_bytes, log_size, record_size, log_first, log_last;
    uint8_t mains_voltage, solar_voltage, battery_voltage;
    uint8_t internal_t, battery_t;
    uint8_t status_last;
    uint8_t unused74[6];
    uint32_t results_time;
    zt684_module_t module[VQXS_ZT684_MODULES];
    uint8_t auto_read;
    uint8_t auto_clock;
    uint16_t read_progress;
} zt684_device_data_t;

static_assert(sizeof(zt684_device_data_t) == VQXS_ZT684_DATA_SIZE, "the client table's size");
static_assert(offsetof(zt684_device_data_t, serial) == 20 &&
                  offsetof(zt684_device_data_t, station_time) == 32 &&
                  offsetof(zt684_device_data_t, log_count) == 44 &&
                  offsetof(zt684_device_data_t, mains_voltage) == 68 &&
                  offsetof(zt684_device_data_t, results_time) == 80 &&
                  offsetof(zt684_device_data_t, module) == 84 &&
                  offsetof(zt684_device_data_t, auto_read) == 1416 &&
                  offsetof(zt684_device_data_t, read_progress) == 1418,
              "the fields sit where the client reads them");

int vqxs_zt684_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The 196-byte settings record is the driver's settings struct.
static_assert(sizeof(zt684_settings_t) == 196, "the settings record's size");
int vqxs_zt684_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
// True when every text of the settings ends inside its field.
bool vqxs_zt684_settings_terminated(const zt684_settings_t &s);

static_assert(sizeof(zt684_calibration_t) == 26, "the ST62 record's size");
int vqxs_zt684_st62_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Function 16: the ST62 calibration, the ST62 record's last six bytes.
typedef struct zt684_st62_calibration_t {
    uint8_t bytes[6];
} zt684_st62_calibration_t;
int vqxs_zt684_st62_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                          uint32_t *size);

typedef struct zt684_value_t {
    uint32_t value;
} zt684_value_t;
// The serial number (u16 on the wire) and the station clock (u32).
int vqxs_zt684_serial_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
int vqxs_zt684_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);

// Function 19: {0, 0, 0, 2147483647, 0} reads the memory directly (its records as the image of
// a database file), {1, 0, 1, 0, 0} into the server's database (no answer).
typedef struct zt684_memory_read_t {
    uint32_t field[5];
} zt684_memory_read_t;
int vqxs_zt684_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);
// 1 for the direct read, 0 for the read into the database, -1 for any other request.
int vqxs_zt684_memory_read_kind(const zt684_memory_read_t &r);
