// The ZT432 I/O module's answer layouts and request images, as pure functions: current data
// (the answer of user function 100) by data format 1..12, the input block and the compact K480
// readings of data format 4 and later, log records (function 102), the settings image
// (function 104), the register forms of scaling, alarm rules, names and relays, and the
// conversion of calibration values into correction factors.
//
// Every decoder reads the answer against its real length: a field that would run past the
// answer ends the decode with 13 and leaves the output as far as it got. No I/O, no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "k480/k480_frame.h"

#define ZT432_INPUTS 8
#define ZT432_RELAYS 4
#define ZT432_ALARM_RULES 16
#define ZT432_NAME_CHARS 8
#define ZT432_FORMAT_LAST 12
#define ZT432_E_INVALID 13 // the answer does not hold what its layout says

// Input kinds the driver tells apart (the device class names the others).
#define ZT432_KIND_NONE 0
#define ZT432_KIND_K480 2

// Firmware versions (major first, one byte each) between which the type-2 readings of data
// formats below 10 carry no channel error mask.
#define ZT432_FW_NO_MASK_FIRST 0x010C0200u
#define ZT432_FW_NO_MASK_LAST 0x010D0200u

// One input: its kind, then the value that kind carries.
typedef struct zt432_input_t {
    uint8_t kind; // 0 none, 2 K480 sensor, 1 and 3..11 the analog and binary kinds
    union {
        int16_t value16;   // kinds 1, 3, 4, 5, 9, 10, 11
        uint8_t value8;    // kinds 6, 7
        uint32_t value32;  // kind 8
        k480_data_t k480;  // kind 2
    };
} zt432_input_t;

// The identification (21 bytes a0..a20 of user function 65).
typedef struct zt432_ident_t {
    uint16_t word0, word1;
    uint8_t bytes[6]; // a4..a9
    uint16_t word2;   // a10a11
    uint8_t firmware[4]; // a12..a15, major first
    uint8_t byte1, byte2; // a16, a17
    uint16_t word3;       // a18a19
    uint8_t format;       // a20
    uint8_t state;        // 0 format 1..12, 1 format 0, 2 above 12
} zt432_ident_t;

// The current data (user function 100).
typedef struct zt432_status_t {
    uint8_t status1;
    uint8_t block1[4];
    uint8_t block2[2];
    uint8_t status2, status3;
    uint8_t blocks[4][4];
    uint8_t status4, status5, status6, status7, status8;
    uint32_t counter;
    uint32_t clock;
    uint16_t word1;
    uint16_t log_present;
    uint16_t log_ratio;
    uint32_t log_first, log_last;
    char name[17];
    uint16_t word2, word3;
    uint8_t byte1, byte2, byte3;
} zt432_status_t;

// One log record (user function 102).
typedef struct zt432_log_record_t {
    uint32_t number; // 0xFFFFFFFF: no such record
    int32_t state;   // 0, or the module's error byte - 256
    zt432_input_t inputs[ZT432_INPUTS];
} zt432_log_record_t;

// The settings (user function 104); how much is sent depends on the data format.
typedef struct zt432_settings_t {
    char text1[9];
    char text2[9];
    uint8_t block4[4];
    uint8_t block2[2];
    uint8_t byte1, byte2;
    uint32_t words[4];
    uint8_t block13[13];
    uint16_t word1;
    char text16[17];
    uint16_t word2;
    char names1[ZT432_INPUTS][9];
    uint8_t byte3, byte4;
    char names2[ZT432_INPUTS][9];
} zt432_settings_t;

typedef struct zt432_scaling_t {
    int16_t a;
    int16_t b;
    uint8_t mode;
} zt432_scaling_t;

typedef struct zt432_alarm_rule_t {
    uint8_t enabled;
    uint8_t input;  // 0..7
    uint8_t second; // 0..7, or 255: none
    uint8_t output;
    uint16_t params[3];
} zt432_alarm_rule_t;

typedef struct zt432_calibration_t {
    int16_t offset, cal_u, cal_i, cal_t;
} zt432_calibration_t;

// What the layouts depend on: the data format and, for the type-2 channel mask, the firmware
// version of an identified module.
typedef struct zt432_layout_t {
    uint8_t format;
    bool identified;
    uint32_t firmware;
} zt432_layout_t;

// Decodes the eight inputs from data[*at] on; *at advances past them. 0 or 13.
int zt432_decode_inputs(const uint8_t *data, size_t size, size_t *at, const zt432_layout_t *layout,
                        zt432_input_t inputs[ZT432_INPUTS]);
// One compact K480 reading of sensor type `type` (data format 4 and later) from data[*at] on.
int zt432_decode_compact(uint8_t type, const uint8_t *data, size_t size, size_t *at,
                         const zt432_layout_t *layout, k480_data_t *reading);
// The identification from its 21 bytes (13 for another length).
int zt432_decode_ident(const uint8_t *data, size_t size, zt432_ident_t *ident);
// The current data; answer[0] is the count byte. *inputs_present tells whether the input block
// was there (marker 0xFF or none) and decoded into inputs. 13 for a data format outside 1..12.
int zt432_decode_status(const uint8_t *answer, size_t size, const zt432_layout_t *layout,
                        zt432_status_t *status, zt432_input_t inputs[ZT432_INPUTS],
                        bool *inputs_present);
// A log record; answer[0] is the count byte (0: no such record).
int zt432_decode_log(const uint8_t *answer, size_t size, const zt432_layout_t *layout,
                     zt432_log_record_t *record);
// The settings image for the data format into out (204 bytes of room); its length, or 0 for a
// data format outside 1..12.
size_t zt432_encode_settings(const zt432_settings_t *settings, uint8_t format, uint8_t *out);
// Scaling registers (two per input) by data format (4 and later).
void zt432_scaling_from_words(const uint16_t *words, uint8_t format,
                              zt432_scaling_t scaling[ZT432_INPUTS]);
void zt432_scaling_to_words(const zt432_scaling_t scaling[ZT432_INPUTS], uint8_t format,
                            uint16_t *words);
// Alarm rules (four registers per rule).
void zt432_rule_from_words(const uint16_t *words, zt432_alarm_rule_t *rule);
void zt432_rule_to_words(const zt432_alarm_rule_t *rule, uint16_t *words);
// The holding-register value of the relays: 1 sets bit 2i, 2 sets bit 2i+1 for relay i.
uint16_t zt432_relay_value(const uint8_t states[ZT432_RELAYS]);
// The temperature correction in 0.01 °C that brings the thermistor's reading at ADC code c
// nearest to 25.00 °C; 5001 when there is none within ±50.00 °C or the search would leave the
// table.
int16_t zt432_temperature_factor(int32_t c);
// The correction factors of one input's calibration values (out: four values).
void zt432_calibration_convert(const zt432_calibration_t *cal, int16_t out[4]);
// The thermistor table: temperature in 0.01 °C of a 10-bit ADC code.
extern const int16_t *const zt432_thermistor; // 1024 entries
