// The records of the ZT681 data concentrator that engine and desktop client exchange: its
// current-data record and the values of its device functions.
//
// Current data (wire form, packet-buffer fields, little-endian): the identification the
// information dialog shows (inputs with sensors, firmware major, minor and sub number (255
// none), the extra-word flag and the extra word u16), the concentrator's clock, the first and
// last record times (i32), the records in its memory and the automatic reading's count u16
// (0xFFFF: no read runs), then sixteen channels (a byte, type u8: 1 pressure, 3 RH and T, 4 T;
// present, alarm, pressure_one_decimal, calibration_error, t_error, rh_error, short_circuit,
// missing, pressure_hpa, pressure_error bools; serial u16, rh u16 tenths of a per cent, t i16
// tenths of a degree, pressure i16, dew point i16 tenths of a degree), then from record version
// 3 on the sixteen configured flags (older versions carry none and decode as all set).
//
// Function records: the clock (function 3) as u32 server time; the alarm output's
// acknowledgement (function 25) one byte, 2 or 0.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT681_RECORD_VERSION 5
#define VQXS_ZT681_DATA_SIZE 412
#define VQXS_ZT681_CHANNELS 16
#define VQXS_ZT681_NO_READ 0xFFFFu

typedef struct zt681_channel_t {
    uint8_t input;
    uint8_t type;
    uint8_t present, alarm, pressure_one_decimal, calibration_error, t_error, rh_error,
        short_circuit, missing, pressure_hpa, pressure_error;
    uint16_t serial;
    uint16_t rh;
    int16_t t, pressure, dew_point;
} zt681_channel_t;

typedef struct zt681_data_t {
    uint8_t input_count, fw_major, fw_minor, fw_sub, has_extra;
    uint16_t extra;
    int32_t current_time, first_record_time, last_record_time;
    uint16_t record_count, read_count;
    zt681_channel_t channel[VQXS_ZT681_CHANNELS];
    uint8_t configured[VQXS_ZT681_CHANNELS];
} zt681_data_t;

static_assert(sizeof(zt681_data_t) <= VQXS_ZT681_DATA_SIZE,
              "the record fits the client table's size");

int vqxs_zt681_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

typedef struct zt681_value_t {
    uint32_t value;
} zt681_value_t;
int vqxs_zt681_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt681_ack_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Functions 1002 (read) and 1003 (write): the recording mode of the sixteen inputs, the period
// and what the recorder does with a full memory. On the wire (34 bytes) sixteen pairs {input
// index, mode: 0 SMP sample, 1 RNG range of changes, 2 AVG average}, then the period in minutes
// (1-120), then the memory-full mode (0 stop recording, 1 overwrite the oldest data).
typedef struct zt681_log_mode_t {
    uint8_t input[VQXS_ZT681_CHANNELS];
    uint8_t mode[VQXS_ZT681_CHANNELS];
    uint8_t period;
    uint8_t full_mode;
} zt681_log_mode_t;
int vqxs_zt681_log_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
