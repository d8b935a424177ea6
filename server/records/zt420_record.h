// The records of the ZT420 eight-input logger that engine and desktop client exchange: its
// current-data record, the alarm record of device functions 4 (read) and 5 (write), the
// clock record of device function 9, the input types of 6/7, the logging settings of 13/14,
// the alarm acknowledgement of 17 and the diagnostic data of 18.
//
// Current data (880 bytes in memory, version 1), wire order: the head (bus address, version
// letter, major and minor version, compatible major and minor, serial number 16-bit), the nine
// fault flags (configuration memory, user, factory, logging, alarm and working configuration,
// clock, clock not set, line short), the logging interval (16-bit, minutes) and switch, per
// input 1..8 its binary flag, raw and filtered contact state, counter flag, counter (32-bit)
// and reading (the K480 current-data record; kind 0 without a sensor), then per input and
// parameter 0..7 the seven alarm flags (low, high, status, buzzer, relay, postponed, latched),
// the module time (32-bit Unix time), the logging memory's read progress (per cent, 255
// while none runs), the clock synchronisation flag, the server's memory-reading flag and the
// page its reading goes on from (16-bit, 0xFFFF none).
//
// Alarms: the alarm switch (flag byte), then per input and parameter 0..7 the low and high
// thresholds (32-bit floats), the internal and external delays, the hysteresis and the
// postponement time (unsigned 16-bit, tenths) and the flags latch, external signal, internal
// signal, status alarm, high enabled, low enabled (bytes, read as set when not 0).
#pragma once

#include <cstdint>
#include <memory>

#include "common/pbuf.h"
#include "k480/k480_frame.h"

#define VQXC_ZT420_RECORD_VERSION 1
#define VQXC_ZT420_RECORD_SIZE 880
#define VQXC_ZT420_INPUTS 8
#define VQXC_ZT420_PARAMS 8
#define VQXC_ZT420_ALARM_FLAGS 7
#define VQXC_ZT420_FUNC_GET_ALARMS 4
#define VQXC_ZT420_FUNC_SET_ALARMS 5
#define VQXC_ZT420_FUNC_SET_CLOCK 9
#define VQXC_ZT420_FUNC_GET_TYPES 6
#define VQXC_ZT420_FUNC_SET_TYPES 7
#define VQXC_ZT420_FUNC_GET_LOGGING 13
#define VQXC_ZT420_FUNC_SET_LOGGING 14
#define VQXC_ZT420_FUNC_ERASE 15
#define VQXC_ZT420_FUNC_ACK_ALL 16
#define VQXC_ZT420_FUNC_ACK_ONE 17
#define VQXC_ZT420_LOG_CHANNELS 8
#define VQXC_ZT420_FUNC_DIAGNOSTIC 18
#define VQXC_ZT420_IMAGE_BYTES 507904 // 124 pages of 4096 bytes
#define VQXC_ZT420_DIAG_ALARM_WORDS 580
#define VQXC_ZT420_DIAG_REGULATION_WORDS 26
#define VQXC_ZT420_NO_LOG_READ 255
#define VQXC_ZT420_NO_LOG_POSITION 0xFFFF

typedef struct zt420_record_input_t {
    uint8_t is_binary;
    uint8_t state_raw;
    uint8_t state_filtered;
    uint8_t has_counter;
    uint32_t counter;
    k480_data_t reading;
    uint8_t reserved[4];
} zt420_record_input_t;

typedef struct zt420_data_t {
    uint8_t address;
    uint8_t version_letter;
    uint8_t major, minor;
    uint8_t compat_major, compat_minor;
    uint16_t serial;
    uint8_t err_config_memory, err_user_config, err_factory_config, err_log_config;
    uint8_t err_alarm_config, err_work_config, err_rtc, rtc_not_set, line_short;
    uint8_t reserved1;
    uint16_t log_interval;
    uint8_t log_on;
    uint8_t reserved2[3];
    zt420_record_input_t input[VQXC_ZT420_INPUTS];
    uint8_t alarm[VQXC_ZT420_INPUTS][VQXC_ZT420_PARAMS][VQXC_ZT420_ALARM_FLAGS];
    uint32_t device_time;
    uint8_t log_read_progress;
    uint8_t clock_sync;      // automatic clock synchronisation on
    uint8_t log_auto;        // the server reads the logging memory itself
    uint8_t reserved3;
    uint16_t log_position;   // the page the server's reading goes on from (0xFFFF none)
    uint8_t reserved4[14];
} zt420_data_t;

static_assert(sizeof(zt420_record_input_t) == 48, "a ZT420 input's 48 bytes");
static_assert(sizeof(zt420_data_t) == VQXC_ZT420_RECORD_SIZE, "the ZT420 record's size");

typedef struct zt420_alarm_input_t {
    float low_threshold[VQXC_ZT420_PARAMS];
    float high_threshold[VQXC_ZT420_PARAMS];
    uint16_t internal_delay[VQXC_ZT420_PARAMS];
    uint16_t external_delay[VQXC_ZT420_PARAMS];
    uint16_t hysteresis[VQXC_ZT420_PARAMS];
    uint16_t postpone_time[VQXC_ZT420_PARAMS];
    uint8_t latch[VQXC_ZT420_PARAMS];
    uint8_t external_signal[VQXC_ZT420_PARAMS];
    uint8_t internal_signal[VQXC_ZT420_PARAMS];
    uint8_t status_alarm[VQXC_ZT420_PARAMS];
    uint8_t high_enabled[VQXC_ZT420_PARAMS];
    uint8_t low_enabled[VQXC_ZT420_PARAMS];
} zt420_alarm_input_t;

typedef struct zt420_alarm_mode_t {
    uint8_t alarm_enabled;
    zt420_alarm_input_t input[VQXC_ZT420_INPUTS];
} zt420_alarm_mode_t;

// Input types of device functions 6 (read) and 7 (write), 24 bytes: per input its reading
// kind, its contact-input flag and its pressure-in-pascals flag; serialized per input.
typedef struct zt420_input_types_t {
    uint8_t kind[VQXC_ZT420_INPUTS];
    uint8_t binary[VQXC_ZT420_INPUTS];
    uint8_t pa_unit[VQXC_ZT420_INPUTS];
} zt420_input_types_t;

static_assert(sizeof(zt420_input_types_t) == 24, "the ZT420 input types' 24 bytes");

// Logging settings of device functions 13 (read) and 14 (write), 236 bytes in memory: the
// interval (minutes, 0 off), the block-when-full flag, then per input the sensor options, the
// eight channels' modes and switches, the reading kind and the contact-input flag; serialized
// as the interval, the flag, then per input kind, binary, res_zt652, res_zt652t, res_zt661 and
// per channel 0..7 its res_zt654 flag, mode and switch.
typedef struct zt420_log_settings_input_t {
    uint8_t res_zt652, res_zt652t;
    uint8_t res_zt654[VQXC_ZT420_LOG_CHANNELS];
    uint8_t res_zt661;
    struct {
        uint8_t mode, enabled;
    } channel[VQXC_ZT420_LOG_CHANNELS];
    uint8_t kind;
    uint8_t binary;
} zt420_log_settings_input_t;

typedef struct zt420_log_settings_t {
    uint16_t interval;
    uint8_t block_when_full;
    zt420_log_settings_input_t input[VQXC_ZT420_INPUTS];
} zt420_log_settings_t;

static_assert(sizeof(zt420_log_settings_input_t) == 29 && sizeof(zt420_log_settings_t) == 236,
              "the ZT420 logging settings' 236 bytes");

// Acknowledgement of one alarm (device function 17): the input (alarm number / 8, 0..7) and
// the parameter (alarm number mod 8).
typedef struct zt420_alarm_ack_t {
    uint8_t group;
    uint8_t bit;
} zt420_alarm_ack_t;

// Diagnostic data of device function 18 (answer only): the module's whole memory image, then
// its alarm-configuration words (holding 3000..3579: the alarm switch, three words the module
// does not give, the eight inputs' tables) and its 26 regulation-configuration words
// (holding 2000..2025), 16-bit each. The image is the caller's: encoding and decoding need it.
typedef struct zt420_diagnostic_t {
    std::unique_ptr<uint8_t[]> image; // VQXC_ZT420_IMAGE_BYTES
    uint16_t alarm_words[VQXC_ZT420_DIAG_ALARM_WORDS];
    uint16_t regulation_words[VQXC_ZT420_DIAG_REGULATION_WORDS];
} zt420_diagnostic_t;

int vqxc_zt420_diagnostic_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                    uint32_t *size);
int vqxc_zt420_input_types_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);
int vqxc_zt420_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);
int vqxc_zt420_alarm_ack_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
int vqxc_zt420_alarm_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                    uint32_t *size);
int vqxc_zt420_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
