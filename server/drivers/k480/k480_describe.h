// A generic description of one K480 reading: the model name, serial number and up to eight
// channels (quantity, value, decimals, unit, state), for views that list K480 sensors without
// knowing the kinds, and a change test so such a view redraws only when a reading changed.
// Pure computation over the two records.
#pragma once

#include <cstdint>

#include "k480/k480_frame.h"

// Channel states.
#define K480_STATE_HIDDEN 0
#define K480_STATE_VALID 1
#define K480_STATE_ABSENT 2
#define K480_STATE_ERROR 3

#define K480_NO_DECIMALS 255

// Quantity codes (low byte of k480_channel_t.quantity; the high byte is a channel number).
enum {
    K480_Q_VOLTAGE = 1,
    K480_Q_CURRENT = 2,
    K480_Q_DISTANCE = 3,
    K480_Q_TEMPERATURE = 4,
    K480_Q_DRY_BULB = 5,
    K480_Q_WET_BULB = 6,
    K480_Q_HUMIDITY = 7,
    K480_Q_PRESSURE = 8,
    K480_Q_DIRECTION = 9,
    K480_Q_SPEED = 10,
    K480_Q_WATER = 11,
    K480_Q_RESISTANCE = 12,
    K480_Q_CONDUCTANCE = 13,
    K480_Q_PERMITTIVITY = 14,
    K480_Q_CO2 = 15,
    K480_Q_O2 = 16,
    K480_Q_RADIATION = 17,
    K480_Q_CONCENTRATION = 18,
    K480_Q_PM25 = 19,
    K480_Q_PM10 = 20,
    K480_Q_MOTION = 21,
    K480_Q_CAL_PRESSURE = 22,
    K480_Q_DIFF_PRESSURE = 23,
    K480_Q_DOSE = 24,
};

// Unit codes (k480_unit_text gives their texts).
enum {
    K480_U_NONE = 0,
    K480_U_V = 1,
    K480_U_MA = 2,
    K480_U_MM = 3,
    K480_U_M = 4,
    K480_U_CELSIUS = 5,
    K480_U_DEGREE = 6,
    K480_U_PERCENT = 7,
    K480_U_PPM = 8,
    K480_U_PA = 9,
    K480_U_HPA = 10,
    K480_U_KPA = 11,
    K480_U_OHM = 12,
    K480_U_MS_M = 13,
    K480_U_M_S = 14,
    K480_U_KLX = 15,
    K480_U_W_M2 = 16,
    K480_U_UMOL_M2S = 17,
    K480_U_MW_M2 = 18,
    K480_U_UG_M3 = 19,
    K480_U_LX = 20,
    K480_U_USV_H = 21,
};

typedef struct k480_channel_t {
    uint32_t state;   // K480_STATE_*
    int32_t value;    // in 10^-decimals of the unit
    uint8_t decimals; // K480_NO_DECIMALS for no value
    uint8_t unit;     // K480_U_*
    uint8_t show_text; // 1: the channel shows `text` instead of its value
    uint8_t alt_used;  // 1: the alternative value is in use
    const char *text;
    int32_t alt_value;
    uint8_t alt_decimals;
    uint8_t alt_unit;
    uint16_t quantity; // low byte K480_Q_*, high byte a channel number (0 none)
} k480_channel_t;

typedef struct k480_description_t {
    k480_data_t reading;
    uint32_t compared; // bytes of the reading after its kind that the change test compares
    const char *model;
    uint16_t serial;
    uint8_t reserved;
    uint8_t count; // 0..8
    k480_channel_t channels[8];
} k480_description_t;

// Describes `reading` into `desc` and returns true; with `compare` set, returns false and
// changes nothing when desc already holds a reading of the same kind whose first `compared`
// bytes equal the new one's. Channel fields a kind does not set keep their contents: start
// from a zeroed description.
bool k480_describe(k480_description_t *desc, const k480_data_t *reading, bool compare);

// The text of a unit code ("°C" in UTF-8, ...), "" for 0 and unknown codes.
const char *k480_unit_text(uint8_t unit);
