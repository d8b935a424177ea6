// The string ids of the climate controllers' folder (its texts in climate_strings.cpp).
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// ---- The ZT620 controllers' check (climate_sheets.h): the program does not run ----
constexpr unsigned IDS_ZT620_NO_PROGRAM = 5129;

// ---- The self-tuning experiment (auto_tuning.h): the dead time to time constant warning ----
constexpr unsigned IDS_AUTO_TUNING_RATIO_OUT_OF_RANGE = 5362;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> climate_strings();

} // namespace vqxw
