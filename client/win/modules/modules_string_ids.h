// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
