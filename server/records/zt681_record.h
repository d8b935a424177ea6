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
// acknowledgement (function 25) one byte, 2 or 0; the alarm settings (1000 / 1001), which the
// engine does not serve.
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

// Functions 1000 (read) and 1001 (write): the alarm settings, 178 bytes on the wire. Sixteen
// input entries of 10 bytes (input number, the first and second output selection, a byte the
// client leaves as read, the first and second threshold i16, a further input value, a byte
// left as read), then a setting byte and a byte left as read (160, 161), six u16 fields
// (162-172), the extension flag, the number of extension inputs, the alarm-output mode and
// whether the hardware can acknowledge the alarm output (174-177).
#define VQXS_ZT681_ALARM_SETTINGS_SIZE 178
typedef struct zt681_alarm_entry_t {
    uint8_t input;
    uint8_t output[2];
    uint8_t reserved3;
    int16_t threshold[2];
    uint8_t value;
    uint8_t reserved9;
} zt681_alarm_entry_t;
typedef struct zt681_alarm_settings_t {
    zt681_alarm_entry_t entry[VQXS_ZT681_CHANNELS];
    uint8_t setting;
    uint8_t reserved161;
    uint16_t field[6];
    uint8_t extension;
    uint8_t extension_count;
    uint8_t output_mode;
    uint8_t ack_supported;
} zt681_alarm_settings_t;
int vqxs_zt681_alarm_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
