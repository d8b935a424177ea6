// The records of the ZT432 I/O module and the ZT434 analog module that engine and desktop
// client exchange: their current-data records and the records of their device functions
// (configuration write, input readings, calibration, scaling, alarm rules, input names and
// units, clock).
//
// Current data, wire order (packet-buffer fields, little-endian), by record format 1..9 (the
// module's data format, at most 9; the device's record version):
//   the logging-memory mode byte, the clock synchronisation byte, the read-state word
//   (per mille, 1000 read completely, 0xFFFF read by hand only); eight head words (model
//   number, serial, identification words 2 and 3, firmware major.minor and patch.beta,
//   identification bytes, the module's data format); the record format byte; the state byte
//   (0 normal, 1 the module reports no data format, 2 a data format newer than known): when it
//   is not 0 the record ends here (byte 21). Then the password flag, the MAC address, the
//   Ethernet mode, the IP configuration, address, mask, gateway and peer (first octet first),
//   the five port bytes (MODBUS address, port 1 code, its option, port 2 code, its option), the
//   logging period (s), uptime (s), module clock, log records used, log ratio, first and last
//   log record (0xFFFFFFFF none); from format 2 the name (17 bytes); from 3 the alarm bits, the
//   16-bit value the configuration write sends back and the relay bits; from 4 the logging
//   mode; from 5 the input names (8 x 33 bytes) and units (8 x 9 bytes); from 6 the scaling
//   (8 x {a, b, decimals, 0}); from 8 the alarms-valid flag; then the eight inputs, each its
//   kind byte and the value of that kind (16-bit for 1, 3, 4, 5, 9, 10, 11; a byte for 6, 7;
//   32-bit for 8; the K480 current-data record for 2; nothing for the others).
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "ztmod/zt432_codec.h"
#include "ztmod/zt434_codec.h"

#define VQXC_ZT432_RECORD_VERSION 9
#define VQXC_ZT432_RECORD_SIZE 820
#define VQXC_ZT432_CONFIG_SIZE 228

// Device functions.
#define VQXC_ZT432_FUNC_FIRMWARE 2
#define VQXC_ZT432_FUNC_ERASE 6
#define VQXC_ZT432_FUNC_CONFIG 7
#define VQXC_ZT432_FUNC_CLOCK 8
#define VQXC_ZT432_FUNC_READINGS 9
#define VQXC_ZT432_FUNC_GET_CAL 10
#define VQXC_ZT432_FUNC_SET_CAL 11
#define VQXC_ZT432_FUNC_CAL_COMPUTE 12
#define VQXC_ZT432_FUNC_GET_SCALING 14
#define VQXC_ZT432_FUNC_SET_SCALING 15
#define VQXC_ZT432_FUNC_GET_ALARMS 16
#define VQXC_ZT432_FUNC_SET_ALARMS 17
#define VQXC_ZT432_FUNC_NAMES 18
#define VQXC_ZT432_FUNC_UNITS 19

#define VQXC_ZT432_STATE_OK 0
#define VQXC_ZT432_NAME_CHARS 33 // an input name: 32 characters and its NUL
#define VQXC_ZT432_UNIT_CHARS 9

typedef struct zt432_scale_entry_t {
    int16_t coef_a, coef_b;
    uint8_t decimals; // 0..3; carried from request format 7
    uint8_t reserved;
} zt432_scale_entry_t;

// The head the ZT432's and the ZT434's records begin with (22 bytes on the wire; its byte 21,
// the state, is what the navigation panel reads).
typedef struct ztmod_record_head_t {
    uint8_t log_auto;           // 1: the server reads the logging memory itself
    uint8_t clock_sync;         // 1: the server keeps the module's clock
    uint16_t log_read_progress; // per mille; 0xFFFF read by hand only
    uint16_t type_number;
    uint16_t serial;
    uint16_t ident_word2, ident_word3;
    uint16_t fw_major_minor, fw_patch_beta;
    uint16_t ident_bytes;
    uint16_t data_format;
    uint8_t version;  // record format
    uint8_t fw_state; // 0 normal; not 0 ends the record
} ztmod_record_head_t;

typedef struct zt432_data_t {
    ztmod_record_head_t head;
    uint8_t password_set;
    uint8_t mac[6];
    uint8_t eth_mode, ip_mode;
    uint8_t ip[4], mask[4], gateway[4], peer[4];
    uint8_t modbus_address, port1_mode, port1_option, port2_mode, port2_option;
    uint16_t log_period;
    uint32_t uptime;
    uint32_t device_time;
    uint16_t log_used, log_ratio;
    uint32_t log_first, log_last;
    char name[17];
    uint16_t alarm_bits, reserved16;
    uint8_t relay_bits;
    uint8_t log_mode;
    char input_name[ZT432_INPUTS][VQXC_ZT432_NAME_CHARS];
    char input_unit[ZT432_INPUTS][VQXC_ZT432_UNIT_CHARS];
    zt432_scale_entry_t scaling[ZT432_INPUTS];
    uint8_t alarms_valid;
    zt432_input_t inputs[ZT432_INPUTS];
    uint8_t reserved[12];
} zt432_data_t;

static_assert(sizeof(zt432_data_t) == VQXC_ZT432_RECORD_SIZE, "the ZT432 record's size");

// Function 7's request: fields in wire order; texts raw in their fixed widths.
typedef struct zt432_config_write_t {
    char current_password[9];
    char new_password[9];
    uint8_t mac[6];
    uint8_t eth_mode, ip_mode;
    uint8_t ip[4], mask[4], gateway[4], peer[4];
    uint8_t modbus_address, port1_mode, port1_option, port2_mode, port2_option;
    uint8_t input_type[ZT432_INPUTS];
    uint16_t log_period;
    char name[17];          // from format 2
    uint16_t reserved16;    // from format 2
    char input_name[ZT432_INPUTS][9]; // from format 4
    uint8_t log_mode;       // from format 4
    uint8_t change_flags;   // from format 5
    char input_unit[ZT432_INPUTS][9]; // from format 5
    uint8_t reserved[4];
} zt432_config_write_t;

static_assert(sizeof(zt432_config_write_t) == VQXC_ZT432_CONFIG_SIZE, "function 7's record");

typedef struct zt432_readings_t {
    uint16_t value[ZT432_INPUTS];
} zt432_readings_t;
typedef struct zt432_cal_t {
    zt432_calibration_t entry[ZT432_INPUTS];
} zt432_cal_t;
typedef struct zt432_cal_factors_t {
    int16_t value[4];
} zt432_cal_factors_t;
typedef struct zt432_scaling_record_t {
    zt432_scale_entry_t entry[ZT432_INPUTS];
} zt432_scaling_record_t;
typedef struct zt432_alarm_entry_t {
    uint8_t enabled, input, measurement, output;
    int16_t low, high;
    uint16_t min_time;
} zt432_alarm_entry_t;
typedef struct zt432_alarm_t {
    zt432_alarm_entry_t entry[ZT432_ALARM_RULES];
} zt432_alarm_t;
typedef struct zt432_names_t {
    char text[ZT432_INPUTS][9];
} zt432_names_t;

int vqxc_zt432_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt432_config_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
int vqxc_zt432_readings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxc_zt432_cal_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// Function 12: the request is one calibration entry, the answer four factors.
int vqxc_zt432_cal_entry_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
int vqxc_zt432_cal_factors_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);
int vqxc_zt432_scaling_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
int vqxc_zt432_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);
int vqxc_zt432_names_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);
// Function 7's answer: 1 the password was accepted, 0 refused.
int vqxc_zt432_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);
int vqxc_zt432_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);

// ---- ZT434 ----
//
// Current data, wire order, by record format 1..2: the head (as the ZT432's), then the
// password flag, MAC, Ethernet mode, IP configuration, the four addresses, the five port
// bytes, from format 2 the name (17 bytes), the uptime (s), the four temperatures (tenths of a
// degree; -32768 no sensor, 32767 short circuit) and the K480 input's reading (the K480
// current-data record).

#define VQXC_ZT434_RECORD_VERSION 2
#define VQXC_ZT434_RECORD_SIZE 124
#define VQXC_ZT434_CONFIG_SIZE 64

#define VQXC_ZT434_FUNC_FIRMWARE 2
#define VQXC_ZT434_FUNC_CONFIG 4
#define VQXC_ZT434_FUNC_READINGS 5
#define VQXC_ZT434_FUNC_GET_CAL 6
#define VQXC_ZT434_FUNC_SET_CAL 7
#define VQXC_ZT434_FUNC_CAL_COMPUTE 8

#define VQXC_ZT434_NO_SENSOR (-32768)
#define VQXC_ZT434_SHORT_CIRCUIT 32767

typedef struct zt434_data_t {
    ztmod_record_head_t head;
    uint8_t password_set;
    uint8_t mac[6];
    uint8_t eth_mode, ip_mode;
    uint8_t ip[4], mask[4], gateway[4], peer[4];
    uint8_t modbus_address, port1_mode, port1_option, port2_mode, port2_option;
    char name[17];
    uint32_t uptime;
    int16_t temperature[ZT434_INPUTS];
    k480_data_t k480_input;
    uint8_t reserved[4];
} zt434_data_t;

static_assert(sizeof(zt434_data_t) == VQXC_ZT434_RECORD_SIZE, "the ZT434 record's size");

typedef struct zt434_config_write_t {
    char current_password[9];
    char new_password[9];
    uint8_t mac[6];
    uint8_t eth_mode, ip_mode;
    uint8_t ip[4], mask[4], gateway[4], peer[4];
    uint8_t modbus_address, port1_mode, port1_option, port2_mode, port2_option;
    char name[17]; // from format 2
} zt434_config_write_t;

static_assert(sizeof(zt434_config_write_t) == VQXC_ZT434_CONFIG_SIZE, "function 4's record");

typedef struct zt434_readings_t {
    uint16_t value[ZT434_INPUTS];
} zt434_readings_t;
typedef struct zt434_cal_t {
    zt434_calibration_t entry[ZT434_INPUTS];
} zt434_cal_t;
// Function 8's request: the offset and thermistor readings of one input.
typedef struct zt434_cal_input_t {
    uint16_t offset, cal_t;
} zt434_cal_input_t;

int vqxc_zt434_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt434_config_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
int vqxc_zt434_readings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxc_zt434_cal_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt434_cal_input_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
// Function 8's answer: one calibration entry {offset, coefficient}.
int vqxc_zt434_cal_entry_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
