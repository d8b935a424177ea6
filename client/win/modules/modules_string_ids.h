// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The ZT645 and ZT647 logging, threshold and modem dialogs.
constexpr unsigned IDS_ZT645_INTERVAL_RANGE = 1130;
constexpr unsigned IDS_ZT647_INTERVAL_RANGE = 1131;
constexpr unsigned IDS_ZT645_PIN_LENGTH = 66200;
constexpr unsigned IDS_ZT645_PIN_QUESTION = 66201;
constexpr unsigned IDS_ZT645_PIN_LEADING_ZERO = 66202;
constexpr unsigned IDS_ZT645_PAP_QUESTION = 66203;
constexpr unsigned IDS_ZT647_GPRS_BLOCKED = 66204;
constexpr unsigned IDS_ZT647_GPRS_ON = 66205;
constexpr unsigned IDS_ZT647_GPRS_OFF = 66206;
constexpr unsigned IDS_ZT647_BACKUP_ADDRESS = 66207;
constexpr unsigned IDS_ZT647_BACKUP_PORT = 66208;
constexpr unsigned IDS_ZT647_MAX_ATTEMPTS = 66209;
constexpr unsigned IDS_ZT645_BAD_ADDRESS = 66210;
constexpr unsigned IDS_ZT645_BAD_PORT = 66211;
constexpr unsigned IDS_ZT645_BAD_SMS = 66212;
constexpr unsigned IDS_ZT645_MODEM_BLOCK_SIZE = 66213;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
