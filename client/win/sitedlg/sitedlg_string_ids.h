// The string ids of the sitedlg folder's texts. The rows are in sitedlg_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

struct string_row;

// The actions on active alarms and their dialogs.
constexpr unsigned IDS_ALARM_ACTIVE_REMOVE_FINISHED = 129;
constexpr unsigned IDS_ALARM_ACTIVE_COMMENT_TOO_LONG = 4794;
constexpr unsigned IDS_ALARM_ACTIVE_ALL = 4795;
constexpr unsigned IDS_ALARM_ACTIVE_BEGIN = 4796;

// The calibration certificates.
constexpr unsigned IDS_SITECAL_NO_TYPE = 61212;
constexpr unsigned IDS_SITECAL_BAD_SERIAL = 537;
constexpr unsigned IDS_SITECAL_BAD_DATE = 640;
constexpr unsigned IDS_SITECAL_BAD_MONTHS = 536;
constexpr unsigned IDS_SITECAL_EXISTS = 552;
constexpr unsigned IDS_SITECAL_EXPIRES_SOON = 540;
constexpr unsigned IDS_SITECAL_NO_CERTIFICATE = 541;
constexpr unsigned IDS_SITECAL_INVALID = 550;

// The server information dialog.
constexpr unsigned IDS_SITEINFO_CONNECTED = 1304;

// The relay's server list and the archive files.
constexpr unsigned IDS_RELAY_LIST_SERVER = 2106;
constexpr unsigned IDS_RELAY_LIST_ADDRESS = 2107;
constexpr unsigned IDS_RELAY_LIST_VERSION = 2108;
constexpr unsigned IDS_RELAY_LIST_SYSTEM = 2109;
constexpr unsigned IDS_RELAY_LIST_COMPUTER = 2110;
constexpr unsigned IDS_ARCHIVE_COPY_NAME = 2111;
constexpr unsigned IDS_ARCHIVE_COPY_SIZE = 2112;
constexpr unsigned IDS_ARCHIVE_COPY_COPY = 2113;

std::span<const string_row> sitedlg_strings();

} // namespace vqxw
