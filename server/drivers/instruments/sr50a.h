// dev_sr50a_driver: the Campbell Scientific SR50A sonic ranging sensor (snow depth) on a 9600
// baud line. Frames are STX, data, CR LF ETX, the data ending in a hexadecimal check byte S
// with S + 28 + the sum of the other data characters = 0 modulo 256.
//
// Request 1 (param1 = sr50a_request_t*, param2 = sr50a_values_t*): the compensation
// temperature ("t"), the identification ("i") and a measurement ("p"); depth = distance to
// ground minus the measured distance (-1 when the sensor measured nothing). An answer that does
// not fit gives 13; other codes give 87.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"

typedef struct sr50a_request_t {
    char address[2];
    int16_t temperature; // 0.01 °C; 0x8000 none
    uint32_t distance_to_ground; // in the unit of the unit code
    uint8_t unit;                // 1..5
} sr50a_request_t;

typedef struct sr50a_values_t {
    char address[2];
    uint16_t serial;
    uint8_t version1[2];
    uint8_t version2[2];
    uint16_t number1;
    uint16_t number2;
    int32_t depth;       // -1: no distance measured
    int16_t temperature; // 0.01 °C; 0x8000 none
    uint16_t quality;
    uint8_t quality_class; // 1 none, 2 good, 3 reduced, 4 poor
    uint8_t flags;
    uint8_t unit;
    uint8_t distance_to_ground_set;
} sr50a_values_t;

// Request 1: the air temperature sent, then the identification and the measurement read.
using sr50a_read_request = dev_request<1, sr50a_request_t, sr50a_values_t>;
static_assert(sizeof(sr50a_values_t) == 24, "SR50A record");

extern const dev_driver_t dev_sr50a_driver;

// The data of a frame (between STX and CR) checked and without its check byte: 0 or 13.
int sr50a_check(const std::string &data, std::string *payload);
// The identification and measurement answers (payloads): 0 or 13.
int sr50a_parse_id(const std::string &payload, sr50a_values_t *values);
int sr50a_parse_measurement(const std::string &payload, const sr50a_request_t *request, sr50a_values_t *values);
