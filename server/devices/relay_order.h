// The relay order: what the alarm outputs ask of a device that has relays or digital outputs,
// through one driver-call code (VQXS_QUERY_CALL, code VQXS_RELAY_ORDER) that each class maps to
// its own driver request, or answers 0x30000025 when its driver has none.
//
// The keyword names the output: "relay", "buzzer", "r1a" ... "r6b", "dout1", "dout2", or the
// relay number ("1" ... "8") of a module that numbers its relays (ZT821).
#pragma once

#include <cstdint>

#define VQXS_RELAY_ORDER 2000
#define VQXS_RELAY_KEYWORD_SIZE 8

typedef struct vqxs_relay_order_t {
    char keyword[VQXS_RELAY_KEYWORD_SIZE];
    uint8_t on;              // 1 switch on, 0 off
    uint32_t pulse_interval; // seconds between toggles of a pulsing output (0: steady)
    uint32_t postpone;       // tens of seconds the device waits before it switches (0: at once)
    uint32_t alarm_id;       // the active alarm that orders it (0: a test)
    // Out: set by the class when the output is also driven by the device's own alarm rules.
    uint8_t own_rules;
    // Out: set by a class that read those rules for this order (own_rules is then their
    // answer, also when the order itself is refused); left 0 when they could not be read.
    uint8_t rules_read;
    // Out: set by a class that asked for those rules and got no answer: the output orders
    // again later so that what the device's rules do is not left at its last known word.
    uint8_t rules_missed;
} vqxs_relay_order_t;
