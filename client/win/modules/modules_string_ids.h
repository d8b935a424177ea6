// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The ZT633, ZT643, ZT643v3, ZT645 and ZT647 recorders' settings and information dialogs.
constexpr unsigned IDS_ZT643_BAD_INTERVAL = 2131;
constexpr unsigned IDS_ZT643V3_BAD_INTERVAL = 3863;
constexpr unsigned IDS_PANEL_PROBE_ZT640 = 57638;
constexpr unsigned IDS_ZT643_NO_PROBE = 57676;
constexpr unsigned IDS_ZT643_MEMORY_POINTS = 57677;
constexpr unsigned IDS_PANEL_INFO_CALIBRATION = 57683;
constexpr unsigned IDS_PANEL_NO_PROBE = 57684;
constexpr unsigned IDS_PANEL_MEMORY_BYTES = 57685;
constexpr unsigned IDS_PANEL_INFO_PANEL_VERSION = 57686;
constexpr unsigned IDS_PANEL_INFO_SERIAL = 57687;
constexpr unsigned IDS_PANEL_INFO_PROBE_VERSION = 59144;
constexpr unsigned IDS_PANEL_INFO_PROBE_TYPE = 59442;
constexpr unsigned IDS_PANEL_INFO_PROBE_SERIAL = 59443;
constexpr unsigned IDS_PANEL_PROBE_ZT693 = 66250;
constexpr unsigned IDS_ZT647_BAD_POWER_DELAY = 66251;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
