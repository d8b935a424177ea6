// The current-data record of the DEPOT-LOGGER storage logger device as the engine hands it to
// clients and the desktop client decodes it.
//
// In memory 4540 bytes: the driver's 4520-byte logger record (its layout fixed, little-endian,
// the model's block from byte 1746 on, whose byte 1746 is the link state the navigation panel
// warns of at 3), the model's fields from 4520 (configuration revision, a spare word, alarm
// revision, server time), then server_keeps_data. Wire form: the signed byte
// server_keeps_data, then the 4536 bytes as one raw block.
//
// Pure: no locks, no allocation.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXC_DEPOT_RECORD_VERSION 1
#define VQXC_DEPOT_BLOCK_SIZE 4536
// Offsets of the model's fields and of the link state within the block.
#define VQXC_DEPOT_CONFIG_REVISION 4520
#define VQXC_DEPOT_ALARM_REVISION 4528
#define VQXC_DEPOT_NOW 4532
#define VQXC_DEPOT_LINK_STATE 1746
// Offsets of the driver's fields the clients read: the serial (u32, 0 no logger), per input
// (90) its kind and its switch, the last report (per input its low-alarm, high-alarm and
// measurement-error flags and its raw u16 value, then the connection interval in seconds and
// the report's valid flag), the logger's name (32 bytes), the 15 sensors' names (64 bytes each)
// and whether they were read, the last service's error (1 logs, 3 names, 4 configuration), the
// clock-not-set flag, the download in progress and the last contact (Unix seconds, 0 never).
#define VQXC_DEPOT_INPUTS 90
#define VQXC_DEPOT_SENSORS 15
#define VQXC_DEPOT_SERIAL 0
#define VQXC_DEPOT_KIND 4
#define VQXC_DEPOT_ENABLED 94
#define VQXC_DEPOT_REPORT 636
#define VQXC_DEPOT_R_ALARM_LOW 0
#define VQXC_DEPOT_R_ALARM_HIGH 90
#define VQXC_DEPOT_R_MEASURE_ERROR 180
#define VQXC_DEPOT_R_VALUE 270
#define VQXC_DEPOT_R_INTERVAL 450
#define VQXC_DEPOT_R_VALID 1098
#define VQXC_DEPOT_NAME 3512
#define VQXC_DEPOT_NAME_SIZE 32
#define VQXC_DEPOT_SENSOR_NAMES 3544
#define VQXC_DEPOT_SENSOR_NAME_SIZE 64
#define VQXC_DEPOT_NAMES_READ 4504
#define VQXC_DEPOT_ERROR 4505
#define VQXC_DEPOT_CLOCK_NOT_SET 4506
#define VQXC_DEPOT_READING 4512
#define VQXC_DEPOT_LAST_CONTACT 4516
// Offsets of the driver's fields the status tree reads besides: per input its lower and upper
// threshold (i16), the inputs the logger counts (u8), the firmware's 8-byte version record, in
// the last report the values logged since the one before (their count u8, per entry the time
// u32, the input u8 and the raw value u16), the logger's time of the report (u32) and its
// configuration id (u16); the commands sent and the communication errors (u32 each).
#define VQXC_DEPOT_THRESHOLD_LOW 260
#define VQXC_DEPOT_THRESHOLD_HIGH 440
#define VQXC_DEPOT_INPUT_COUNT 620
#define VQXC_DEPOT_FIRMWARE 624
#define VQXC_DEPOT_R_LOGGED_COUNT 452
#define VQXC_DEPOT_R_LOGGED_TIME 456
#define VQXC_DEPOT_R_LOGGED_INPUT 816
#define VQXC_DEPOT_R_LOGGED_VALUE 906
#define VQXC_DEPOT_R_TIME 1092
#define VQXC_DEPOT_R_CONFIG_ID 1096
#define VQXC_DEPOT_COMMANDS_SENT 1736
#define VQXC_DEPOT_COMM_ERRORS 1740

typedef struct vqxc_depot_data_t {
    uint8_t block[VQXC_DEPOT_BLOCK_SIZE];
    int8_t server_keeps_data; // non-zero: the server reads the logs; clients show the cache
    uint8_t spare[3];
} vqxc_depot_data_t;

// The codec (vqxc_depot_data_t*): versions above 1 are refused with 87, a short decode gives 13.
int vqxc_depot_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
