// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The ZT420 logger's and the ZT416's settings dialogs: the texts of their string table.
constexpr unsigned IDS_ZT420_INTERVAL_RANGE = 66100;
constexpr unsigned IDS_ZT420_AUTO_DETECT = 66101;
constexpr unsigned IDS_ZT420_BINARY_INPUT = 66102;
constexpr unsigned IDS_ZT420_HEAD_HUMIDITY = 66103;
constexpr unsigned IDS_ZT420_HEAD_TEMPERATURE = 66104;
constexpr unsigned IDS_ZT420_HEAD_PRESSURE = 66105;
constexpr unsigned IDS_ZT420_HEAD_DIRECTION = 66106;
constexpr unsigned IDS_ZT420_HEAD_SPEED = 66107;
constexpr unsigned IDS_ZT420_HEAD_NO_FILTER = 66108;
constexpr unsigned IDS_ZT420_HEAD_FILTER = 66109;
constexpr unsigned IDS_ZT420_HEAD_TEMP1 = 66110; // "Temp. 1" .. "Temp. 8": 66110..66117
constexpr unsigned IDS_ZT416_MODE_MISSING = 66118;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
