// The string ids of the climate controllers' folder (its texts in climate_strings.cpp).
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// ---- The ZT620 controllers' check (climate_sheets.h): the program does not run ----
constexpr unsigned IDS_ZT620_NO_PROGRAM = 5129;

// ---- The ZT620A settings sheet and the ZT620C settings and set-up sheets ----
constexpr unsigned IDS_ZT620_SETTINGS_TITLE = 1485;
constexpr unsigned IDS_ZT620C_SETUP_TITLE = 1487;
constexpr unsigned IDS_ZT620C_SETTINGS_TITLE = 1488;
constexpr unsigned IDS_ZT620_SUBPHASE_NONE = 1658;
constexpr unsigned IDS_ZT620_PHASE_OFF = 1665;
constexpr unsigned IDS_ZT620C_PHASE_FERMENT_1 = 1666;
constexpr unsigned IDS_ZT620C_PHASE_FERMENT_2 = 1667;
constexpr unsigned IDS_ZT620_PHASE_GROWTH = 1668;
constexpr unsigned IDS_ZT620_PHASE_SHOCK = 1669;
constexpr unsigned IDS_ZT620_PHASE_CROPPING = 1670;
constexpr unsigned IDS_ZT620_PHASE_COOKING = 1671;
constexpr unsigned IDS_ZT620_SUBPHASE_DRYING = 1672;
constexpr unsigned IDS_ZT620_SUBPHASE_GASSING = 1673;
constexpr unsigned IDS_ZT620_PHASE_THAWING = 2829;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> climate_strings();

} // namespace vqxw
