// The records of the ZT426 outside-air module that engine and desktop client exchange: its
// current-data record and the records of its read functions.
//
// Current data (wire form, packet-buffer fields, little-endian): the module's firmware version
// (major, minor, day, month u8, year u16), sensor_present bool (a ZT652 answers), the sensor's
// serial u16, its humidity u16 (tenths of a per cent) and temperature i32 (tenths of a degree),
// then the module's serial number u16 (0: not set). Functions 2 (version: the first five
// fields), 3 (the sensor's four fields) and 4 (the serial number u16) answer parts of it.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT426_RECORD_VERSION 1
#define VQXS_ZT426_DATA_SIZE 28

typedef struct zt426_data_t {
    uint8_t version_major, version_minor, version_day, version_month;
    uint16_t version_year;
    uint8_t sensor_present;
    uint16_t sensor_serial;
    uint16_t sensor_rh;
    int32_t sensor_t;
    uint16_t serial;
} zt426_data_t;

static_assert(sizeof(zt426_data_t) <= VQXS_ZT426_DATA_SIZE,
              "the record fits the client table's size");

int vqxs_zt426_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// The parts answered by functions 2, 3 and 4, each over the whole record.
int vqxs_zt426_version_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
int vqxs_zt426_sensor_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
int vqxs_zt426_serial_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
