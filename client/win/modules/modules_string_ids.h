// The string ids of the modules', recorders' and transmitters' settings dialogs (their texts in
// modules_strings.cpp). A text with a resource number keeps it; a text of the client's own takes
// a number of the folder's blocks from 66000.
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// The communication settings sheet (its caption is the folder's first text).
constexpr unsigned IDS_DEVICE_COMM_SETTINGS_CAPTION = 1405;

// The ZT432 configuration sheet and its scaling page with the coefficient calculator.
constexpr unsigned IDS_ZT432_CFG_CAPTION = 2469;
constexpr unsigned IDS_ZT432_CFG_PROTECTED = 2294;
constexpr unsigned IDS_ZT432_CFG_NO_PASSWORD = 2237;
constexpr unsigned IDS_ZT432_CFG_NOT_REPEATED = 2238;
// The climate folder's table has 2224 with this text; this folder does not use that one.
constexpr unsigned IDS_ZT432_CFG_ADDRESSES = 66000;
constexpr unsigned IDS_ZT432_MODE_OFF = 2241;
constexpr unsigned IDS_ZT432_MODE_CALIBRATION = 2444;
constexpr unsigned IDS_ZT432_MODE_K480 = 2242;
constexpr unsigned IDS_ZT432_MODE_0_10V = 2243;
constexpr unsigned IDS_ZT432_MODE_0_20MA = 2244;
constexpr unsigned IDS_ZT432_MODE_TEMPERATURE = 2245;
constexpr unsigned IDS_ZT432_MODE_BINARY = 2246;
constexpr unsigned IDS_ZT432_MODE_STATE = 2446;
constexpr unsigned IDS_ZT432_MODE_PULSES = 2470;
constexpr unsigned IDS_ZT432_MODE_0_10V_SCALED = 2474;
constexpr unsigned IDS_ZT432_MODE_0_20MA_SCALED = 2475;
constexpr unsigned IDS_ZT432_SCALING_RANGES = 66001;
constexpr unsigned IDS_ZT432_CALC_RANGE_VOLTS = 66002;
constexpr unsigned IDS_ZT432_CALC_RANGE_MILLIAMPS = 66003;
constexpr unsigned IDS_ZT432_CALC_RANGE_UNIT = 66004;
constexpr unsigned IDS_ZT432_CALC_EMPTY = 144;
constexpr unsigned IDS_ZT432_CALC_EQUAL = 145;
// The ZT432 alarms, the ZT432 and ZT434 calibration, the ZT434 configuration dialog and the
// ZT436 configuration sheet.
constexpr unsigned IDS_ZT432_ALARM_INPUT = 66050;
constexpr unsigned IDS_ZT432_ALARM_INPUT_NO_SENSOR = 66051;
constexpr unsigned IDS_ZT432_ALARM_MEASUREMENT_N = 66052;
constexpr unsigned IDS_ZT432_ALARM_HUMIDITY = 66053;
constexpr unsigned IDS_ZT432_ALARM_TEMPERATURE = 66054;
constexpr unsigned IDS_ZT432_ALARM_TEMPERATURE_N = 66055;
constexpr unsigned IDS_ZT432_ALARM_PRESSURE = 66056;
constexpr unsigned IDS_ZT432_ALARM_DIRECTION = 66057;
constexpr unsigned IDS_ZT432_ALARM_SPEED = 66058;
constexpr unsigned IDS_ZT432_ALARM_WATER = 66059;
constexpr unsigned IDS_ZT432_ALARM_SURFACE_R = 66060;
constexpr unsigned IDS_ZT432_ALARM_SURFACE_C = 66061;
constexpr unsigned IDS_ZT432_ALARM_TEMPERATURE_0CM = 66062;
constexpr unsigned IDS_ZT432_ALARM_TEMPERATURE_6CM = 66063;
constexpr unsigned IDS_ZT432_ALARM_FREEZING = 66064;
constexpr unsigned IDS_ZT432_ALARM_PERMITTIVITY = 66065;
constexpr unsigned IDS_ZT432_ALARM_CONDUCTIVITY = 66066;
constexpr unsigned IDS_ZT432_ALARM_CO2 = 66067;
constexpr unsigned IDS_ZT432_ALARM_RADIATION = 66068;
constexpr unsigned IDS_ZT432_ALARM_RADIATION_1 = 66069;
constexpr unsigned IDS_ZT432_ALARM_RADIATION_2 = 66070;
constexpr unsigned IDS_ZT432_ALARM_GAS = 66071;
constexpr unsigned IDS_ZT432_ALARM_RESISTANCE = 66072;
constexpr unsigned IDS_ZT432_ALARM_VOLTAGE_CURRENT = 66073;
constexpr unsigned IDS_ZT432_ALARM_OUTPUT_NONE = 66074;
constexpr unsigned IDS_ZT432_ALARM_OUTPUT_INTERNAL = 66075;
constexpr unsigned IDS_ZT432_ALARM_OUTPUT_ZT821 = 66076;
constexpr unsigned IDS_ZT432_ALARM_CHOOSE_INPUT = 66077;
constexpr unsigned IDS_ZT432_ALARM_OUT_OF_RANGE = 66078;
constexpr unsigned IDS_ZT432_CAL_STEP_ZERO = 66079;
constexpr unsigned IDS_ZT432_CAL_STEP_10V = 66080;
constexpr unsigned IDS_ZT432_CAL_STEP_20MA = 66081;
constexpr unsigned IDS_ZT432_CAL_STEP_THERMISTOR = 66082;
constexpr unsigned IDS_ZT434_CAL_STEP_ZERO = 66083;
constexpr unsigned IDS_ZT434_CAL_STEP_THERMISTOR = 66084;
constexpr unsigned IDS_ZT_NET_CONFIG_CAPTION = 2240;
constexpr unsigned IDS_ZT_NET_ENTER_PASSWORD = IDS_ZT432_CFG_NO_PASSWORD; // the same text as IDS_ZT432_CFG_NO_PASSWORD
constexpr unsigned IDS_ZT_NET_PASSWORD_NOT_REPEATED = IDS_ZT432_CFG_NOT_REPEATED; // the same text as IDS_ZT432_CFG_NOT_REPEATED
constexpr unsigned IDS_ZT_NET_PASSWORD_PROTECTED = IDS_ZT432_CFG_PROTECTED; // the same text as IDS_ZT432_CFG_PROTECTED
constexpr unsigned IDS_ZT436_MODE_OFF = IDS_ZT432_MODE_OFF; // the same text as IDS_ZT432_MODE_OFF
constexpr unsigned IDS_ZT436_MODE_CALIBRATION = IDS_ZT432_MODE_CALIBRATION; // the same text as IDS_ZT432_MODE_CALIBRATION
constexpr unsigned IDS_ZT436_MODE_K480 = IDS_ZT432_MODE_K480; // the same text as IDS_ZT432_MODE_K480
constexpr unsigned IDS_ZT436_MODE_THERMISTOR_TK = 3160;
constexpr unsigned IDS_ZT436_MODE_0_3V = 2717;
constexpr unsigned IDS_ZT436_MODE_BINARY = IDS_ZT432_MODE_BINARY; // the same text as IDS_ZT432_MODE_BINARY
constexpr unsigned IDS_ZT436_MODE_STATE = IDS_ZT432_MODE_STATE; // the same text as IDS_ZT432_MODE_STATE
constexpr unsigned IDS_ZT436_MODE_THERMISTOR_TN = 3161;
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
