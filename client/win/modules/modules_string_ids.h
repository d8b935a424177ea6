// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The calibration station's tab pages (cal_aero_pages.h).
constexpr unsigned IDS_MODULES_CAL_AERO_TYPE_MISMATCH = 66300;
constexpr unsigned IDS_MODULES_CAL_AERO_VERSION_MISMATCH = 66301;
constexpr unsigned IDS_MODULES_CAL_AERO_VERSION_MISMATCH_TABLE = 66302;
constexpr unsigned IDS_MODULES_CAL_AERO_SERIAL_MISMATCH = 66303;
constexpr unsigned IDS_MODULES_CAL_AERO_MEMORY_ERROR = 66304;
constexpr unsigned IDS_MODULES_CAL_AERO_POWER_ERROR = 66305;
constexpr unsigned IDS_MODULES_CAL_AERO_UNKNOWN_ERROR = 66306;
constexpr unsigned IDS_MODULES_CAL_AERO_BAD_TABLE = 66307;
constexpr unsigned IDS_MODULES_CAL_AERO_NOTHING_CHANGED = 66308;
constexpr unsigned IDS_MODULES_CAL_AERO_TABLE_4 = 66309;
constexpr unsigned IDS_MODULES_CAL_AERO_TABLE_12 = 66310;
constexpr unsigned IDS_MODULES_CAL_AERO_FILE_WRITE_ERROR = 66311;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
