// Text-stream instruments: the ManoAir500 air-velocity meter (ma500.cpp), which streams one
// line per measurement, and the Campbell Scientific CS450 pressure transducer (cs450.cpp),
// which answers text commands with name = value lines. Request 1 only; other codes give 87.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"

typedef struct ma500_values_t {
    int32_t pressure;  // 0.01 Pa
    int32_t velocity;  // 0.1 m/s
    int32_t barometer; // 0.01 bar
} ma500_values_t;

typedef struct cs450_values_t {
    int32_t level;       // mm: pressure x 102.19000244140625
    int32_t level_zeroed; // level minus the zero offset
    int32_t temperature; // 0.1 °C
    uint8_t temperature_valid;
    int16_t pressure; // hundredths of the sensor's unit
    uint8_t pressure_valid;
    uint32_t serial;
    uint8_t serial_valid;
} cs450_values_t;
static_assert(sizeof(cs450_values_t) == 28, "CS450 record");

// Request 1 of each: the MA500 reads its next line; the CS450 takes its zero offset (mm) and
// reads its measurement.
using ma500_read_request = dev_request<1, dev_none, ma500_values_t>;
using cs450_read_request = dev_request<1, int32_t, cs450_values_t>;

extern const dev_driver_t dev_ma500_driver;
extern const dev_driver_t dev_cs450_driver;

// One MA500 line ("p <Pa> Pa f <m/s> m/s b <bar> bar"): 0 or 13.
int ma500_parse(const std::string &line, ma500_values_t *values);
// The CS450 measurement answer into the record (valid bytes for what was found).
void cs450_parse(const std::string &answer, int32_t zero_offset, cs450_values_t *values);
