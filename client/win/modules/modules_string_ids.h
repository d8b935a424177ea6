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
// The calibration stations of the server configuration (cal_aero_config.h).
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_PROBES = 471;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_DEFAULT_NAME = 472;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_PROBE_COLUMN = 66312;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_NAME = 66313;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_PROBE = 66314;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_FAN = 66315;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_PITOT = 66316;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_THROTTLE = 66317;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_NOZZLE = 66318;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_STATIC = 66319;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_C = 66320;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_E = 66321;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_B = 66322;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NO_P = 66323;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_NAME_TAKEN = 66324;
constexpr unsigned IDS_MODULES_CAL_AERO_CFG_BAD_NAME = 66325;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
