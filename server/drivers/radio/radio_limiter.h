// Radio value limiter: flags a node's reading that lies outside its valid range or jumps
// further from the recent range of readings than a margin allows.
//
// One state per checked value and node, kept in the node record by the radio core. The
// recent range is the lowest and highest reading of the last 3 and 6 hours on the monotonic
// clock (sys_tick_sec); a jump is measured against the 6-hour range. The limiter never changes
// the reading: a jump only feeds the windows with the reading cut to the margin, and the caller
// decides from the flags whether to read once more and whether to mark the value invalid.
// No lock: the state belongs to its node record.
#pragma once

#include <cstdint>

// Values are signed for radio_limit_value and unsigned (the same bits) for radio_limit_value_u;
// times are seconds of the monotonic clock.
typedef struct radio_limiter_t {
    int32_t low, high; // valid range; low >= high disables the limiter
    int32_t min6, max6;
    uint32_t min6_time, max6_time;
    int32_t min3, max3;
    uint32_t min3_time, max3_time;
    bool out_of_range; // the last reading lay outside low..high
    bool limited;      // the last reading jumped beyond the margin
    bool wide;         // margins doubled (analog and humidity values)
    bool initialised;
} radio_limiter_t;

// Valid ranges the drivers give their node records.
#define RADIO_TEMPERATURE_LOW (-2000) // tenths of a degree
#define RADIO_TEMPERATURE_HIGH 5500
#define RADIO_ANALOG_LOW 0
#define RADIO_ANALOG_HIGH 1000
#define RADIO_HUMIDITY_LOW 0 // tenths of a percent
#define RADIO_HUMIDITY_HIGH 1000

// A state with its range and width, not yet initialised.
radio_limiter_t radio_limiter_make(int32_t low, int32_t high, bool wide);

// Checks a signed reading: whether the check ran (false for a disabled state, which stays as
// it was). Sets out_of_range and limited; updates the windows unless out of range.
bool radio_limit_value(radio_limiter_t *state, int32_t value);
// The same for an unsigned reading, computing in unsigned arithmetic: a margin below 0 is 0.
bool radio_limit_value_u(radio_limiter_t *state, uint32_t value);
