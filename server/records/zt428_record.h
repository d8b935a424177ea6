// The records of the ZT428 rain-gauge module that engine and desktop client exchange: its
// current-data record and the values of its device functions.
//
// Current data (wire form, packet-buffer fields, little-endian): the bus address (0: none), the
// firmware's major, minor, day and month bytes and year u16, the module's serial number u16,
// the module's clock i32 (server time), then five inputs (0 the rain gauge, 1-4 the K480
// sensors of the module's bus), each its type u32 (0 none, 1 rain gauge, 2 K480 sensor) and,
// by type, the rain sum u32 (thousandths of a millimetre) and the time of its last reset u32
// (0: never), or the sensor's K480 reading (the K480 record codec); then the logging memory's
// read progress u8 (per cent, 255 none).
//
// Function records: a byte (the address, function 1), a 16-bit value (serial number 5 / 6, log
// period 9 / 10), a 32-bit value (rain-gauge calibration 14 / 15, thousandths of a millimetre a
// pulse; the clock of function 8, server time), and the address change of function 1000
// {new address byte, update the server's configuration bool}.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "k480/k480_frame.h"

#define VQXS_ZT428_RECORD_VERSION 1
#define VQXS_ZT428_DATA_SIZE 236
#define VQXS_ZT428_INPUTS 5
#define VQXS_ZT428_INPUT_NONE 0
#define VQXS_ZT428_INPUT_RAIN 1
#define VQXS_ZT428_INPUT_K480 2
#define VQXS_ZT428_NO_PROGRESS 255

typedef struct zt428_input_t {
    uint32_t type;
    union {
        struct {
            uint32_t rain_sum;
            uint32_t rain_reset_time;
        } rain;
        k480_data_t reading;
    };
} zt428_input_t;

typedef struct zt428_data_t {
    uint8_t address;
    uint8_t version_major, version_minor, fw_day, fw_month;
    uint16_t fw_year;
    uint16_t serial;
    int32_t device_time;
    zt428_input_t input[VQXS_ZT428_INPUTS];
    uint8_t log_read_progress;
} zt428_data_t;

static_assert(sizeof(zt428_data_t) <= VQXS_ZT428_DATA_SIZE,
              "the record fits the client table's size");

int vqxs_zt428_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

typedef struct zt428_value_t {
    uint32_t value;
} zt428_value_t;
// The value as one byte, 16 bits or 32 bits on the wire.
int vqxs_zt428_byte_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt428_word_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt428_dword_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

typedef struct zt428_address_t {
    uint8_t address;
    uint8_t update_config;
} zt428_address_t;
int vqxs_zt428_address_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
