// The switched measurement (type keyword "CUMULATIVE"): a virtual device that walks one
// measuring variable over up to 64 inputs of a switching device (a relay module answering
// VQXS_QUERY_GET_INPUT and VQXS_QUERY_SET_INPUT, such as the ZT821).
//
// Configuration ("device" section): cumulative_switch_name (the switching device of the site),
// cumulative_var_name (the measuring variable's full name), cumulative_input_count (8; 0 or more
// than 64 gives 1), cumulative_switch_time (120 s from selecting an input to its reading) and
// input<n> (the names of the inputs' variables and series).
//
// The cycle: the current input is selected on the switching device (and selected again
// whenever the device reports another input, or not exactly one); once the switch time has
// passed the measuring variable's reading goes into the input's slot, or an invalid reading
// when the variable is still invalid (or missing) 15 s later, and the next input is selected
// (after the last, the first). Each slot is the variable "<device>/<input name>" and, while
// server-side logging runs, its series. There is no driver and no channel: readings come from
// the variables table, switching through the switching device's own query function.
//
// Locks: the device lock guards the published slots and the header; the variables table lock
// is taken inside vqxs_device_read_var.
#pragma once

#include <cstdint>

#include "devices/device.h"

#define CUMULATIVE_SETTLE_EXTRA_S 15u // wait beyond the switch time for a valid reading
#define CUMULATIVE_DEFAULT_INPUTS 8
#define CUMULATIVE_DEFAULT_SWITCH_S 120

// The class query function (registry row "CUMULATIVE").
int cumulative_device_query(vqxs_device_t *device, int32_t code, void *arg);

// How the class finds its switching device by name: the device manager's lookup unless another
// lookup is handed in (as the time source's finder; tests without a manager). NULL restores it.
typedef vqxs_device_t *(*cumulative_switch_finder_t)(vqxs_device_t *device, const char *name);
void cumulative_set_switch_finder(cumulative_switch_finder_t find);

// The configured input count as the class uses it: 0 or more than 64 give 1.
uint8_t cumulative_input_count(int configured);
