// The string ids of the climate controllers' folder (its texts in climate_strings.cpp).
#pragma once

#include <span>

#include "device/device_string_ids.h"

namespace vqxw {

// ---- The ZT620 controllers' check (climate_sheets.h): the program does not run ----
constexpr unsigned IDS_ZT620_NO_PROGRAM = 5129;

// ---- The self-tuning experiment (auto_tuning.h): the dead time to time constant warning ----
constexpr unsigned IDS_AUTO_TUNING_RATIO_OUT_OF_RANGE = 5362;
// ---- The ZT620 advanced settings sheet and the ZT620D settings sheet ----
constexpr unsigned IDS_ZT620_ADVANCED_CAPTION = 1486;
constexpr unsigned IDS_ZT620D_SETTINGS_CAPTION = 1488;
constexpr unsigned IDS_ZT620_PREHEAT_ORDER = 1240;
constexpr unsigned IDS_ZT620_AIR_CLOSE_ORDER = 1241;
constexpr unsigned IDS_ZT620_FAN_OFF_ORDER = 1242;
constexpr unsigned IDS_ZT620_RESTORE_DEFAULTS = 1243;
constexpr unsigned IDS_ZT620_FREON_ORDER = 2293;
constexpr unsigned IDS_ZT620_V1_PREHEAT_ORDER = 2099;
// ---- The ZT620A settings sheet and the ZT620C settings and set-up sheets ----
constexpr unsigned IDS_ZT620_SETTINGS_TITLE = 1485;
constexpr unsigned IDS_ZT620C_SETUP_TITLE = 1487;
constexpr unsigned IDS_ZT620C_SETTINGS_TITLE = IDS_ZT620D_SETTINGS_CAPTION; // the same text as IDS_ZT620D_SETTINGS_CAPTION
constexpr unsigned IDS_ZT620_SUBPHASE_NONE = 1658;
constexpr unsigned IDS_ZT620_PHASE_OFF = 1665;
constexpr unsigned IDS_ZT620C_PHASE_FERMENT_1 = 1666;
constexpr unsigned IDS_ZT620C_PHASE_FERMENT_2 = 1667;
constexpr unsigned IDS_ZT620_PHASE_GROWTH = 1668;
constexpr unsigned IDS_ZT620_PHASE_SHOCK = 1669;
constexpr unsigned IDS_ZT620_PHASE_CROPPING = 1670;
constexpr unsigned IDS_ZT620_PHASE_COOKING = 1671;
constexpr unsigned IDS_ZT620_SUBPHASE_DRYING = 1672;
constexpr unsigned IDS_ZT620_SUBPHASE_GASSING = 1673;
constexpr unsigned IDS_ZT620_PHASE_THAWING = 2829;
// ---- The ZT620 controllers' device objects, their information and CO2 calibration dialogs and
// the program upload (zt620_device.h, zt620_dialogs.h) ----
constexpr unsigned IDS_ZT620_CMD_FACTORY = 1062;
constexpr unsigned IDS_ZT620_Q_FACTORY = 1063;
constexpr unsigned IDS_ZT620_CMD_SAVE_FILE = 1067;
constexpr unsigned IDS_ZT620_CMD_LOAD_FILE = 1068;
constexpr unsigned IDS_ZT620_CMD_ADVANCED = 1159;
constexpr unsigned IDS_ZT620_CMD_SETUP = 1160;
constexpr unsigned IDS_ZT620_FILE_INFO_FAILED = 1185;
constexpr unsigned IDS_ZT620_FILE_BAD_LENGTH = 1186;
constexpr unsigned IDS_ZT620_FILE_READ_FAILED = 1188;
constexpr unsigned IDS_ZT620_FILE_NO_PROGRAM = 1189;
constexpr unsigned IDS_ZT620_CO2_VOLTS_TOO_CLOSE = 1238;
constexpr unsigned IDS_ZT620_CO2_PPM_TOO_CLOSE = 1239;
constexpr unsigned IDS_ZT620_Q_ERASE = 1412;
constexpr unsigned IDS_ZT620A_GROUP_RH_T = 1465;
constexpr unsigned IDS_ZT620A_GROUP_SUBSTRATE = 1466;
constexpr unsigned IDS_ZT620A_GROUP_OUTPUTS = 1467;
constexpr unsigned IDS_ZT620A_GROUP_CO2 = 1468;
constexpr unsigned IDS_ZT620C_GROUP_INLET = 1471;
constexpr unsigned IDS_ZT620C_GROUP_COMPOST = 1472;
constexpr unsigned IDS_ZT620C_GROUP_O2 = 1473;
constexpr unsigned IDS_ZT620C_GROUP_OUTPUTS = 1474;
constexpr unsigned IDS_ZT620A_Q_END_CYCLE = 1479;
constexpr unsigned IDS_ZT620A_CMD_SETTINGS = 1484;
constexpr unsigned IDS_ZT620C_Q_END_CYCLE = 1489;
constexpr unsigned IDS_ZT620_ALARM_RH = 1498;
constexpr unsigned IDS_ZT620_ALARM_T_DRY = 1499;
constexpr unsigned IDS_ZT620_ALARM_T_WET = 1500;
constexpr unsigned IDS_ZT620_ALARM_T_SUBSTRATE = 1501;
constexpr unsigned IDS_ZT620_ALARM_T_SUBSTRATE1 = 1502;
constexpr unsigned IDS_ZT620_ALARM_T_SUBSTRATE2 = 1503;
constexpr unsigned IDS_ZT620_ALARM_T_SUBSTRATE3 = 1504;
constexpr unsigned IDS_ZT620_ALARM_T_SUBSTRATE4 = 1505;
constexpr unsigned IDS_ZT620_ALARM_T_HEATER = 1506;
constexpr unsigned IDS_ZT620_ALARM_T_COOLER = 1507;
constexpr unsigned IDS_ZT620_ALARM_CO2 = 1508;
constexpr unsigned IDS_ZT620_NO_PROGRAM_LOADED = 1516;
constexpr unsigned IDS_ZT620_VERSION_UNKNOWN = 1517;
constexpr unsigned IDS_ZT620A_CMD_TUNING = 1603;
constexpr unsigned IDS_ZT620A_REQ_AVERAGES = 1604;
constexpr unsigned IDS_ZT620_FLASH_ZEROING = 1982;
constexpr unsigned IDS_ZT620_FLASH_ZEROED = 1983;
constexpr unsigned IDS_ZT620_FLASH_ZERO_FAILED = 1984;
constexpr unsigned IDS_ZT620_FLASH_ERASING = 1985;
constexpr unsigned IDS_ZT620_FLASH_ERASED = 1986;
constexpr unsigned IDS_ZT620_FLASH_ERASE_FAILED = 1987;
constexpr unsigned IDS_ZT620_FLASH_PROGRAMMING = 1988;
constexpr unsigned IDS_ZT620_FLASH_PROGRAM_FAILED_AT = 1989;
constexpr unsigned IDS_ZT620_FLASH_PROGRAM_FAILED = 1990;
constexpr unsigned IDS_ZT620_FLASH_VERIFYING = 1991;
constexpr unsigned IDS_ZT620_FLASH_PROGRAMMED = 1992;
constexpr unsigned IDS_ZT620_FLASH_VERIFY_FAILED = 1993;
constexpr unsigned IDS_ZT620_FLASH_COMPRESSING = 1994;
constexpr unsigned IDS_ZT620_FLASH_RESTARTING = 1995;
constexpr unsigned IDS_ZT620_Q_FIRMWARE = 2036;
constexpr unsigned IDS_ZT620D_GROUP_RH_T = 2218;
constexpr unsigned IDS_ZT620D_GROUP_MEDIA = 2219;
constexpr unsigned IDS_ZT620D_GROUP_HUMIDIFYING = 2220;
constexpr unsigned IDS_ZT620E_CMD_SETTINGS = 2226;
constexpr unsigned IDS_ZT620E_CMD_PID = 2227;
constexpr unsigned IDS_ZT620E_CMD_SCHEDULER = 2373;
constexpr unsigned IDS_ZT620_FIRMWARE_FILTER = 64161;
constexpr unsigned IDS_ZT620_SETTINGS_OPEN = 1660;
constexpr unsigned IDS_ZT620_SETTINGS_SAVE = 1659;
constexpr unsigned IDS_ZT620E_SET_FILTER = 64162;

// The ZT620A set-up sheet: the psychrometer probe's label, the cooler period's note, the relay
// functions and the analog output functions.
constexpr unsigned IDS_ZT620A_SETUP_PSYCHRO_SENSOR = 1979;
constexpr unsigned IDS_ZT620A_SETUP_PSYCHRO = 2002;
constexpr unsigned IDS_ZT620A_SETUP_MIN_ON_OFF = 2378;
constexpr unsigned IDS_ZT620A_RELAY_FN_OFF = 2379;
constexpr unsigned IDS_ZT620A_RELAY_FN_HUMIDIFIER = 2380;
constexpr unsigned IDS_ZT620A_RELAY_FN_DRIER = 2381;
constexpr unsigned IDS_ZT620A_RELAY_FN_HEATER = 2382;
constexpr unsigned IDS_ZT620A_RELAY_FN_COOLER = 2383;
constexpr unsigned IDS_ZT620A_RELAY_FN_GAS_ROOM = 2384;
constexpr unsigned IDS_ZT620A_RELAY_FN_LIGHT = 2385;
constexpr unsigned IDS_ZT620A_RELAY_FN_ALARM = 2386;
constexpr unsigned IDS_ZT620A_RELAY_FN_STEAM = 2387;
constexpr unsigned IDS_ZT620A_RELAY_FN_GAS_OUTSIDE = 2388;
constexpr unsigned IDS_ZT620A_RELAY_FN_PREHEATER = 2389;
constexpr unsigned IDS_ZT620A_RELAY_FN_HEAT_EXCHANGER = 2390;
constexpr unsigned IDS_ZT620A_RELAY_FN_HEATING_PUMP = 2391;
constexpr unsigned IDS_ZT620A_VOUT_FN_OFF = 2417;
constexpr unsigned IDS_ZT620A_VOUT_FN_FAN = 2418;
constexpr unsigned IDS_ZT620A_VOUT_FN_AIR = 2419;
constexpr unsigned IDS_ZT620A_VOUT_FN_HEATING = 2420;
constexpr unsigned IDS_ZT620A_VOUT_FN_COOLING = 2421;
constexpr unsigned IDS_ZT620A_VOUT_FN_HUMIDIFYING = 2422;
constexpr unsigned IDS_ZT620A_VOUT_FN_DRYING = 2423;
constexpr unsigned IDS_ZT620A_VOUT_FN_STEAM = 2424;
constexpr unsigned IDS_ZT620A_VOUT_FN_PREHEATER = 2425;
constexpr unsigned IDS_ZT620A_VOUT_FN_COOLING_2 = 2426;
// The ZT620E settings and PID sheets, the work-cycle step dialog.
constexpr unsigned IDS_ZT620E_SETTINGS_CAPTION = 2222;
constexpr unsigned IDS_ZT620E_PID_CAPTION = 2221;
constexpr unsigned IDS_ZT620E_STEP_NO_FILE = 64520;
constexpr unsigned IDS_ZT620E_STEP_CHOOSE_TITLE = 64521;

// The ZT620A's settings text dump: its format message, the load question and the file filter.
constexpr unsigned IDS_ZT620_DUMP_FORMAT = 1193;
constexpr unsigned IDS_ZT620_DUMP_Q_LOAD = 2049;
constexpr unsigned IDS_ZT620_DUMP_FILTER = 64600;

// The ZT620A's PID terms that do not fit their 16-bit words.
constexpr unsigned IDS_ZT620_PID_OUT_OF_WORD = 65020;
// The ZT620A's settings dump whose record version is not the controller's: the warning before
// the load question.
constexpr unsigned IDS_ZT620_DUMP_OTHER_VERSION = 65000;
// The ZT622 settings sheet: the Shiitake phase, the refused times, the firmware note.
constexpr unsigned IDS_ZT622_PHASE_SHIITAKE = 4584;
constexpr unsigned IDS_ZT622_SUBPHASE_OFF_PAST = 4924;
constexpr unsigned IDS_ZT622_PHASE_CHANGE_PAST = 4925;
constexpr unsigned IDS_ZT622_START_FUTURE = 4926;
constexpr unsigned IDS_ZT622_FIRMWARE_NEEDED = 4863;
// The ZT622 advanced settings sheet: the pre-cooler's order check and the regulation pages'
// defaults question.
constexpr unsigned IDS_ZT622_PRECOOL_ORDER = 4908;
constexpr unsigned IDS_ZT622_RESTORE_DEFAULTS = 934;
// ---- The ZT624 and ZT626 settings and set-up sheets (zt624_sheets.h) ----
constexpr unsigned IDS_ZT624_SETTINGS_CAPTION = IDS_ZT620D_SETTINGS_CAPTION; // "Ustawienia"
constexpr unsigned IDS_ZT624_SETUP_CAPTION = IDS_ZT620C_SETUP_TITLE; // "Ustawienia sprzętowe"
constexpr unsigned IDS_ZT624_PHASE_OFF = 2745;
constexpr unsigned IDS_ZT624_PHASE_FERMENT = 2746;
constexpr unsigned IDS_ZT624_PHASE_INCUBATION = 2747;
constexpr unsigned IDS_ZT626_PHASE_WORK = 2811;
constexpr unsigned IDS_ZT626_INLET_DEV_ORDER = 65200;
constexpr unsigned IDS_ZT626_AIR_OPEN_ORDER = 65201;
constexpr unsigned IDS_ZT626_FAN_ON_ORDER = 65202;
// The ZT622 set-up sheet: its caption (the ZT620C set-up sheet's text) and the network,
// hall and open/close actuator pages' messages.
constexpr unsigned IDS_ZT622_SETUP_TITLE = IDS_ZT620C_SETUP_TITLE;
constexpr unsigned IDS_ZT622_SETUP_ADDRESSES = 2224;
constexpr unsigned IDS_ZT622_SETUP_BAD_IPV6 = 506;
constexpr unsigned IDS_ZT622_SETUP_BAD_ROUTER = 507;
constexpr unsigned IDS_ZT622_SETUP_BAD_PEER6 = 508;
constexpr unsigned IDS_ZT622_SETUP_SPEEDS = 2511;
constexpr unsigned IDS_ZT622_SETUP_OC_RELAYS = 4676;
// ---- The ZT622, ZT624 and ZT626 device objects, the controller state and firmware-load dialogs ----
constexpr unsigned IDS_ZT622_CMD_STATE = 3136;
constexpr unsigned IDS_ZT622_CMD_OUTPUTS = 2480;
constexpr unsigned IDS_ZT622_CMD_FLOOR_HUM = 485;
constexpr unsigned IDS_ZT622_ERR_BAD_FIRMWARE = 2805;
constexpr unsigned IDS_ZT622_ERR_NO_MODULE = 2806;
constexpr unsigned IDS_ZT622_NO_STATE = 3139;
constexpr unsigned IDS_ZT622_COND_CAPTION = 3155;
constexpr unsigned IDS_ZT622_COND_SOURCE = 3137;
constexpr unsigned IDS_ZT622_COND_DESCRIPTION = 3138;
constexpr unsigned IDS_ZT622_ACT_ERROR = 3172;
constexpr unsigned IDS_ZT622_NO_MEASUREMENT = 3173;
constexpr unsigned IDS_ZT622_ALARM_THRESHOLD = 3174;
constexpr unsigned IDS_ZT622_IN_AIR_RH = 3175;
constexpr unsigned IDS_ZT622_IN_PSYCH_RH = 3176;
constexpr unsigned IDS_ZT622_IN_AIR_T = 3177;
constexpr unsigned IDS_ZT622_IN_DRY = 3178;
constexpr unsigned IDS_ZT622_IN_WET = 3179;
constexpr unsigned IDS_ZT622_IN_THERMOMETER = 3180;
constexpr unsigned IDS_ZT622_IN_COMPOST_T = 3181;
constexpr unsigned IDS_ZT622_IN_INLET_RH = 3182;
constexpr unsigned IDS_ZT622_IN_INLET_T = 3183;
constexpr unsigned IDS_ZT622_IN_HEATER_T = 3184;
constexpr unsigned IDS_ZT622_IN_COOLER_T = 3185;
constexpr unsigned IDS_ZT622_IN_AUX_EXCH_T = 3186;
constexpr unsigned IDS_ZT622_IN_PREHEATER_T = 3187;
constexpr unsigned IDS_ZT622_IN_ANEMOMETER = 3188;
constexpr unsigned IDS_ZT622_IN_AIR_SPEED = 3189;
constexpr unsigned IDS_ZT622_IN_PRESSURE = 5037;
constexpr unsigned IDS_ZT622_SAFETY_FAN_COOLER_LOW = 3142;
constexpr unsigned IDS_ZT622_SAFETY_AIR_COOLER_LOW = 3143;
constexpr unsigned IDS_ZT622_SAFETY_AIR_LIMITED = 3144;
constexpr unsigned IDS_ZT622_SAFETY_AIR_DEVIATION = 3145;
constexpr unsigned IDS_ZT622_SAFETY_COOLER_CIRCULATION = 3146;
constexpr unsigned IDS_ZT622_SAFETY_FREON_OFF = 3147;
constexpr unsigned IDS_ZT622_SAFETY_TUNNEL_CIRCULATION = 3148;
constexpr unsigned IDS_ZT622_SAFETY_NO_GAS_SET = 3149;
constexpr unsigned IDS_ZT622_SAFETY_NO_OUTSIDE = 3150;
constexpr unsigned IDS_ZT622_SAFETY_HEATER_CIRCULATION = 3151;
constexpr unsigned IDS_ZT622_SAFETY_NO_GAS = 3152;
constexpr unsigned IDS_ZT622_COOKING_COMPOST_LOW = 4932;
constexpr unsigned IDS_ZT622_COOKING_AIR_LOW = 4933;
constexpr unsigned IDS_ZT622_FAN_BELOW_MIN = 5040;
constexpr unsigned IDS_ZT622_OUT_INLET_PRE = 4909;
constexpr unsigned IDS_ZT622_OUT_TUNNEL_PRE = 4911;
constexpr unsigned IDS_ZT622_OUT_AIR_INLET = 2477;
constexpr unsigned IDS_ZT622_OUT_MAIN_FAN = 2478;
constexpr unsigned IDS_ZT622_OUT_EXHAUST_FAN = 2483;
constexpr unsigned IDS_ZT622_OUT_FRESH_AIR = 2485;
constexpr unsigned IDS_ZT622_OUT_COLLECTIVE_FAN = 2748;
constexpr unsigned IDS_ZT622_OUT_STEAM_HUM = 486;
constexpr unsigned IDS_ZT622_OUT_FLOOR_HUM = 995;
constexpr unsigned IDS_ZT622_RANGE_LOWER = 65040;
constexpr unsigned IDS_ZT622_RANGE_UPPER = 65041;
constexpr unsigned IDS_ZT622_Q_FIRMWARE_ALL = 65042;
// The ZT622 floor humidification dialog, the watering schedule entry dialog and the floor
// humidification and watering group pages.
constexpr unsigned IDS_ZT622_FLOOR_HUM_OFF = 3190;
constexpr unsigned IDS_ZT622_FLOOR_HUM_WAITING = 3191;
constexpr unsigned IDS_ZT622_FLOOR_HUM_RUNNING = 3192;
constexpr unsigned IDS_ZT622_FLOOR_HUM_PERIOD_BAD = 2828;
constexpr unsigned IDS_COL_WATER_NO_DEVICE = 4848;
constexpr unsigned IDS_COL_FLOOR_HUM_MAX_LESS = 4646;
constexpr unsigned IDS_COL_WATER_ALL = 65260;
constexpr unsigned IDS_COL_WATER_SECTION = 65261;
constexpr unsigned IDS_COL_WATER_START_TOO_LATE = 65262;
constexpr unsigned IDS_COL_WATER_DURATION_RANGE = 65263;
constexpr unsigned IDS_COL_WATER_AMOUNT_RANGE = 65264;
constexpr unsigned IDS_COL_WATER_NO_END = 65265;
constexpr unsigned IDS_COL_WATER_REPEAT_BAD = 65266;
constexpr unsigned IDS_COL_WATER_REPEAT_COUNT = 65267;
constexpr unsigned IDS_COL_WATER_REPEAT_PERIOD = 65268;
constexpr unsigned IDS_COL_WATER_WRITE_FAILED = 65269;
constexpr unsigned IDS_COL_WATER_SEQUENCE_FULL = 65270;

// The watering schedule and the watering and floor humidification group overviews.
constexpr unsigned IDS_COL_WATER_TITLE = 4713;
constexpr unsigned IDS_COL_FLOOR_HUM_TITLE = 4644;
constexpr unsigned IDS_COL_WATER_STATE_FIRST = 65500; // the entry states 0..10: 65500..65510
constexpr unsigned IDS_COL_WATER_STATE_LAST = 65510;
constexpr unsigned IDS_COL_WATER_COL_START = 65511;
constexpr unsigned IDS_COL_WATER_COL_SECTIONS = 65512;
constexpr unsigned IDS_COL_WATER_COL_AMOUNT = 65513;
constexpr unsigned IDS_COL_WATER_COL_DURATION = 65514;
constexpr unsigned IDS_COL_WATER_COL_STATUS = 65515;
constexpr unsigned IDS_COL_WATER_COL_MODE = 65516;
constexpr unsigned IDS_COL_WATER_COL_DEVICE = 65517;
constexpr unsigned IDS_COL_WATER_COL_END = 65518;
constexpr unsigned IDS_COL_WATER_DELETE_FAILED = 65519;
constexpr unsigned IDS_COL_WATER_RESUME_FAILED = 65520;
constexpr unsigned IDS_COL_WATER_PAUSE_FAILED = 65521;
constexpr unsigned IDS_COL_WATER_DELETE_ASK = 65522;
constexpr unsigned IDS_COL_WATER_READY = 65523;
constexpr unsigned IDS_COL_WATER_WORKING = 65524;
constexpr unsigned IDS_COL_WATER_PAUSED = 65525;
constexpr unsigned IDS_COL_WATER_FILLING = 65526;
constexpr unsigned IDS_COL_WATER_WATERING = 65527;
constexpr unsigned IDS_COL_WATER_ROW_SECTION = 65528;
constexpr unsigned IDS_COL_WATER_ROW_SECTIONS = 65529;
constexpr unsigned IDS_COL_WATER_MODE_PLAN = 65530;
constexpr unsigned IDS_COL_WATER_MODE_HAND = 65531;
constexpr unsigned IDS_COL_WATER_HOLD = 65532;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> climate_strings();

} // namespace vqxw
