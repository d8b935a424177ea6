// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The ZT418 panel controller's and the ZT428 converter's dialogs (the ZT428's texts keep
// their resource numbers; the device folder's 1328 and 1329 are used through its constants).
constexpr unsigned IDS_ZT418_CHOOSE_TRACK = 66150;
constexpr unsigned IDS_ZT418_CV_RANGE = 66151;
constexpr unsigned IDS_ZT418_CHOOSE_OPTION = 66152;
constexpr unsigned IDS_ZT418_PANEL_SERIAL = 66153;
constexpr unsigned IDS_ZT418_PANEL_VERSION = 66154;
constexpr unsigned IDS_ZT418_TYPE_P = 66155;
constexpr unsigned IDS_ZT418_TYPE_C = 66156;
constexpr unsigned IDS_ZT418_TYPE_REGULATOR = 66157;
constexpr unsigned IDS_ZT418_TYPE_A = 66158;
constexpr unsigned IDS_ZT418_PROBE_SERIAL = 66159;
constexpr unsigned IDS_ZT418_PROBE_DATE = 66160;
constexpr unsigned IDS_ZT418_PROBE_ERROR = 66161;
constexpr unsigned IDS_ZT418_NO_INPUT = 66162;
constexpr unsigned IDS_ZT418_NO_OUTPUT = 66163;
constexpr unsigned IDS_ZT418_NO_ALARMS = 66164;
constexpr unsigned IDS_ZT418_NO_LOGIC = 66165;
constexpr unsigned IDS_ZT418_SP_DIFF_RANGE = 66166;
constexpr unsigned IDS_ZT418_SP_RANGE = 66167;
constexpr unsigned IDS_ZT418_ON_OFFSET_1 = 66168;
constexpr unsigned IDS_ZT418_OFF_OFFSET_1 = 66169;
constexpr unsigned IDS_ZT418_ON_OFFSET_2 = 66170;
constexpr unsigned IDS_ZT418_OFF_OFFSET_2 = 66171;
constexpr unsigned IDS_ZT418_ALARM_LOW = 66172;
constexpr unsigned IDS_ZT418_ALARM_HIGH = 66173;
constexpr unsigned IDS_ZT418_TM_OPEN = 66174;
constexpr unsigned IDS_ZT418_TM_CLOSE = 66175;
constexpr unsigned IDS_ZT418_TM_CTLGAP = 66176;
constexpr unsigned IDS_ZT418_TM_CTLREV = 66177;
constexpr unsigned IDS_ZT418_TM_MINON = 66178;
constexpr unsigned IDS_ZT418_CV_CTLGAP = 66179;
constexpr unsigned IDS_ZT418_ALARM_DT = 66180;
constexpr unsigned IDS_ZT418_ALARM_HYST = 66181;
constexpr unsigned IDS_ZT418_TM_PER = 66182;
constexpr unsigned IDS_ZT418_TM_PULSE = 66183;
constexpr unsigned IDS_ZT418_KP = 66184;
constexpr unsigned IDS_ZT418_TI = 66185;
constexpr unsigned IDS_ZT418_TD = 66186;
constexpr unsigned IDS_ZT418_TA = 66187;
constexpr unsigned IDS_ZT418_SP1_RANGE = 66188;
constexpr unsigned IDS_ZT418_SP2_RANGE = 66189;
constexpr unsigned IDS_ZT428_SEC = 5083;
constexpr unsigned IDS_ZT428_MIN = 5084;
constexpr unsigned IDS_ZT428_RANGE_SEC = 5085;
constexpr unsigned IDS_ZT428_RANGE_MIN = 5086;
constexpr unsigned IDS_ZT428_PERIOD_RANGE = 5087;
constexpr unsigned IDS_ZT428_SETTINGS_TITLE = 5103;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> modules_strings();

} // namespace vqxw
