// The string ids of the srvcfg folder's texts. The rows are in srvcfg_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The server configuration object.
constexpr unsigned IDS_SRVCFG_NO_NAME = 1313;
constexpr unsigned IDS_SRVCFG_ALARM_NAME_TOO_LONG = 481;
constexpr unsigned IDS_SRVCFG_ALARM_NAME_EXISTS = 2712;
constexpr unsigned IDS_SRVCFG_ALARM_NAME_CHARACTERS = 2713;
constexpr unsigned IDS_SRVCFG_DEVICE_NAME_EXISTS = 1314;
constexpr unsigned IDS_SRVCFG_OUTPUT_NAME_EXISTS = 1547;
constexpr unsigned IDS_SRVCFG_NAME_CHARACTERS = 1549;
constexpr unsigned IDS_SRVCFG_DELETE_DEVICE_CASCADE = 2985;
constexpr unsigned IDS_SRVCFG_CONFIG_DATA_ERROR = 1249;
constexpr unsigned IDS_SRVCFG_LOG_FOLDER_MISSING = 2513;
constexpr unsigned IDS_SRVCFG_ARCHIVE_FOLDER_MISSING = 2515;
constexpr unsigned IDS_SRVCFG_GENERAL_ALARM = 838;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> srvcfg_strings();

} // namespace vqxw
