// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The communication settings sheet, the GSM modem's and the gateway's dialogs, the I-7188E's
// information and the display boards' settings.
constexpr unsigned IDS_DEVICE_COMM_PERIOD_RANGE = 27;
constexpr unsigned IDS_GSM_VP_HOURS = 97;
constexpr unsigned IDS_GSM_VP_DAYS = 98;
constexpr unsigned IDS_GSM_VP_WEEKS = 99;
constexpr unsigned IDS_VIV2UDO_NO_COLLISION = 178;
constexpr unsigned IDS_VIV2UDO_DEVICE_COLLISION = 179;
constexpr unsigned IDS_VIV2UDO_TIME = 180;
constexpr unsigned IDS_VIV2UDO_ADDRESS = 181;
constexpr unsigned IDS_VIV2UDO_INFO = 182;
constexpr unsigned IDS_VIV2UDO_MODEM_COLLISION = 183;
constexpr unsigned IDS_VIV2UDO_SERIAL = 184;
constexpr unsigned IDS_VIV2UDO_NUMBER = 185;
constexpr unsigned IDS_ASC105_NO_VARIABLE = 656;
constexpr unsigned IDS_DWK_NO_VARIABLE = 657;
constexpr unsigned IDS_ZT140_NO_VARIABLE = 936;
constexpr unsigned IDS_GSM_NO_SMSC = 1235;
constexpr unsigned IDS_GSM_NO_RECIPIENT = 1236;
constexpr unsigned IDS_GSM_NO_TEXT = 1237;
constexpr unsigned IDS_GSM_SMS_CAPTION = IDS_GSM_CMD_SEND_SMS; // 1518 "Wysyłanie SMS"
constexpr unsigned IDS_GSM_PUK_SHORT = 1523;
// 1524 (the PIN length) is the devcfg folder's IDS_DEVICE_GSM_PIN, 2248 (the list's column)
// the srvcfg folder's IDS_SRVCFG_COLUMN_VARIABLE.
constexpr unsigned IDS_ASC105_DELETE = 2613;
constexpr unsigned IDS_DWK_DELETE = 2792;
constexpr unsigned IDS_ZT140_DELETE = 3013;
constexpr unsigned IDS_ZT145_PERIOD_RANGE = 3773;
constexpr unsigned IDS_ZT145_BRIGHTNESS_RANGE = 3987;
constexpr unsigned IDS_CPOWER50_NOT_ALL = 5038;
// Texts of the client's own: the forms of the numbers, the SMS text and the codes.
constexpr unsigned IDS_GSM_NUMBER_FORM = 66350;
constexpr unsigned IDS_GSM_TEXT_FORM = 66351;
constexpr unsigned IDS_GSM_CODES_DIGITS = 66352;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
