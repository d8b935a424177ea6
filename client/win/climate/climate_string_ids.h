// The string ids of the climate controllers' folder (its texts in climate_strings.cpp).
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// ---- The ZT620 controllers' check (climate_sheets.h): the program does not run ----
constexpr unsigned IDS_ZT620_NO_PROGRAM = 5129;

// ---- The ZT620 advanced settings sheet and the ZT620D settings sheet ----
constexpr unsigned IDS_ZT620_ADVANCED_CAPTION = 1486;
constexpr unsigned IDS_ZT620D_SETTINGS_CAPTION = 1488;
constexpr unsigned IDS_ZT620_PREHEAT_ORDER = 1240;
constexpr unsigned IDS_ZT620_AIR_CLOSE_ORDER = 1241;
constexpr unsigned IDS_ZT620_FAN_OFF_ORDER = 1242;
constexpr unsigned IDS_ZT620_RESTORE_DEFAULTS = 1243;
constexpr unsigned IDS_ZT620_FREON_ORDER = 2293;
constexpr unsigned IDS_ZT620_V1_PREHEAT_ORDER = 2099;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> climate_strings();

} // namespace vqxw
