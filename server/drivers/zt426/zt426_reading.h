// The ZT426 module's sensor reading: the 14-byte answer to command 104 is a K480 frame of kind 6
// (the module's ZT652 outside-air sensor), turned into the reading record the module's device
// class stores and the "ZT652" sub-channel replays, through a jump filter that holds back a
// single wild value.
//
// Jump filter: within 60 s of the last accepted value, a value A (humidity, 0.1 %) that differs
// from it by more than 500, or a value B (temperature, 0.1 °C) that differs by more than 200, is
// replaced by the last accepted value. A replaced value does not renew its time: a real step
// that lasts 60 s is accepted by the first reading after that, whatever the poll period (with
// the time renewed on every reading, polls closer than 60 s would hold the old value for
// ever). Each value keeps its own time, so a step in one does not hold the other.
//
// The filter lives in the driver context and is used under the module's channel lock only.
#pragma once

#include <cstdint>

#include "k480/k480_frame.h"

constexpr uint32_t ZT426_READING_SIZE = 14; // the kind-6 frame with its CR
constexpr uint64_t ZT426_FILTER_WINDOW_MS = 60000;
constexpr uint32_t ZT426_FILTER_STEP_A = 500;
constexpr int32_t ZT426_FILTER_STEP_B = 200;
// Value A when the sensor reports status bit 0 (no humidity measurement).
constexpr uint16_t ZT426_VALUE_A_FAULT = 999;

typedef struct zt426_filter_t {
    uint8_t have;     // a previous reading exists
    uint16_t value_a; // last accepted value A
    int32_t value_b;  // last accepted value B
    uint64_t tick_a;  // when value A was last accepted (monotonic ms)
    uint64_t tick_b;  // when value B was last accepted
} zt426_filter_t;

// The sensor reading record: the valid flag and the kind-6 fields (a, b, c are status bits 2,
// 1 and 0; value1 is value A, value2 value B).
typedef struct zt426_reading_t {
    uint8_t valid;
    k480_kind6_t k;
} zt426_reading_t;

// Forgets the previous reading (after a failed query or an unreadable frame).
void zt426_filter_forget(zt426_filter_t *filter);
// Runs the filter on value A and B read at `now_ms`, replacing a jump; the values that stand
// become the previous reading.
void zt426_filter_apply(zt426_filter_t *filter, uint64_t now_ms, uint16_t *value_a,
                        int32_t *value_b);
// The reading record of a command-105 payload: a kind-6 frame (first byte 0x00, CR at byte 13;
// parity marks, when there, ignored) gives a valid reading, value A 999 when status bit 0 is set,
// filtered; anything else gives an invalid reading (serial 0, A 0x8000, B 0x80000000) and forgets
// the filter.
void zt426_reading_decode(zt426_filter_t *filter, const uint8_t payload[ZT426_READING_SIZE],
                          uint64_t now_ms, zt426_reading_t *out);
