// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The ZT432 configuration sheet and its scaling page with the coefficient calculator.
constexpr unsigned IDS_ZT432_CFG_CAPTION = 2469;
constexpr unsigned IDS_ZT432_CFG_PROTECTED = 2294;
constexpr unsigned IDS_ZT432_CFG_NO_PASSWORD = 2237;
constexpr unsigned IDS_ZT432_CFG_NOT_REPEATED = 2238;
// The climate folder's table has 2224 with this text; this folder does not use that one.
constexpr unsigned IDS_ZT432_CFG_ADDRESSES = 66000;
constexpr unsigned IDS_ZT432_MODE_OFF = 2241;
constexpr unsigned IDS_ZT432_MODE_CALIBRATION = 2444;
constexpr unsigned IDS_ZT432_MODE_K480 = 2242;
constexpr unsigned IDS_ZT432_MODE_0_10V = 2243;
constexpr unsigned IDS_ZT432_MODE_0_20MA = 2244;
constexpr unsigned IDS_ZT432_MODE_TEMPERATURE = 2245;
constexpr unsigned IDS_ZT432_MODE_BINARY = 2246;
constexpr unsigned IDS_ZT432_MODE_STATE = 2446;
constexpr unsigned IDS_ZT432_MODE_PULSES = 2470;
constexpr unsigned IDS_ZT432_MODE_0_10V_SCALED = 2474;
constexpr unsigned IDS_ZT432_MODE_0_20MA_SCALED = 2475;
constexpr unsigned IDS_ZT432_SCALING_RANGES = 66001;
constexpr unsigned IDS_ZT432_CALC_RANGE_VOLTS = 66002;
constexpr unsigned IDS_ZT432_CALC_RANGE_MILLIAMPS = 66003;
constexpr unsigned IDS_ZT432_CALC_RANGE_UNIT = 66004;
constexpr unsigned IDS_ZT432_CALC_EMPTY = 144;
constexpr unsigned IDS_ZT432_CALC_EQUAL = 145;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
