// The records of the ZT416 sensor module that engine and desktop client exchange: its
// current-data record and the alarm-mode record of device functions 3 (read) and 4 (write).
//
// Current data (336 bytes in memory, version 1), wire order: the head (bus address, version
// letter, major and minor version, compatible major and minor, serial number 16-bit), then per
// input 1..8 its binary flag, its contact state and its reading (the K480 current-data
// record; kind 0 without a sensor), then the buzzer and relay states (0 off, 1 on and
// postponed, 2 on). Alarm mode: the buzzer mode and the relay mode (0 off, 1 on with
// postponement, 2 on without).
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "k480/k480_frame.h"
#include "ztmod/zt416.h"

#define VQXC_ZT416_RECORD_VERSION 1
#define VQXC_ZT416_RECORD_SIZE 336
#define VQXC_ZT416_FUNC_GET_ALARM_MODE 3
#define VQXC_ZT416_FUNC_SET_ALARM_MODE 4
#define VQXC_ZT416_MODE_MAX 2

typedef struct zt416_record_input_t {
    uint8_t is_binary;
    uint8_t state;
    uint8_t reserved[2];
    k480_data_t reading;
} zt416_record_input_t;

typedef struct zt416_data_t {
    uint8_t address;
    uint8_t version_letter;
    uint8_t major, minor;
    uint8_t compat_major, compat_minor;
    uint16_t serial;
    zt416_record_input_t input[ZT416_INPUTS];
    uint8_t buzzer_state, relay_state;
    uint8_t reserved[6];
} zt416_data_t;

static_assert(sizeof(zt416_record_input_t) == 40, "a ZT416 input's 40 bytes");
static_assert(sizeof(zt416_data_t) == VQXC_ZT416_RECORD_SIZE, "the ZT416 record's size");

typedef struct zt416_alarm_mode_t {
    uint8_t buzzer_mode, relay_mode;
} zt416_alarm_mode_t;

int vqxc_zt416_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt416_alarm_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                    uint32_t *size);
