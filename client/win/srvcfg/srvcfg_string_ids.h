// The string ids of the server configuration folder's texts. The rows are in srvcfg_strings.cpp,
// which the folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// Server connection dialogs.
constexpr unsigned IDS_SITE_CONN_NO_ADDRESS = 1224;
constexpr unsigned IDS_SITE_CONN_NO_TCP_ADDRESS = 1225;
constexpr unsigned IDS_SITE_CONN_NO_PROXY_ADDRESS = 1226;
constexpr unsigned IDS_SITE_CONN_NO_SERVER_NAME = 1227;
constexpr unsigned IDS_SITE_CONN_NO_OTHER_ADDRESS = 1228;
constexpr unsigned IDS_SITE_CONN_LOGIN_AND_PASSWORD = 1229;
constexpr unsigned IDS_SITE_CONN_BAD_CHARACTERS = 2751;

struct string_row;
std::span<const string_row> srvcfg_strings();

} // namespace vqxw
