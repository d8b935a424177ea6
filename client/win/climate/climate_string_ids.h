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

// The ZT622 status report and the ZT624 and ZT626 data and status views.
constexpr unsigned IDS_ZT62X_NO_PROGRAM = 1413;
constexpr unsigned IDS_ZT62X_WRONG_PROGRAM = 1414;
constexpr unsigned IDS_ZT62X_NO_PROGRAM_DEVICE = 2213;
constexpr unsigned IDS_ZT62X_WRONG_FIRMWARE = 2214;
constexpr unsigned IDS_ZT622_DEVICE_NEWER = 4640;
constexpr unsigned IDS_ZT62X_NUMBER_DIFFERS = 4654;
constexpr unsigned IDS_ZT62X_NUMBER_USED = 4657;
constexpr unsigned IDS_ZT622_UPDATE_MODULE = 4661;
constexpr unsigned IDS_ZT622_UPDATE_MAIN = 4662;
constexpr unsigned IDS_ZT622_BATTERY_OFF = 4893;
constexpr unsigned IDS_ZT622_IP_STATIC = 3202;
constexpr unsigned IDS_ZT622_LINK_UP = 3203;
constexpr unsigned IDS_ZT622_LINK_DOWN = 3204;
constexpr unsigned IDS_ZT622_ETH_AUTO = 3205;
constexpr unsigned IDS_ZT622_READ_MANUAL = 3206;
constexpr unsigned IDS_ZT622_READ_DONE = 3207;
constexpr unsigned IDS_ZT624_PHASE_INCUBATION_1 = 2743;
constexpr unsigned IDS_ZT624_PHASE_INCUBATION_2 = 2744;
constexpr unsigned IDS_ZT624_PLACE_OFF = 2731;
constexpr unsigned IDS_ZT624_PLACE_PSYCH_DRY = 2741;
constexpr unsigned IDS_ZT624_PLACE_PSYCH_WET = 2742;
constexpr unsigned IDS_ZT624_PLACE_HALL = 2980;
constexpr unsigned IDS_ZT624_PLACE_COMPOST = 2734;
constexpr unsigned IDS_ZT624_PLACE_INLET = 2732;
constexpr unsigned IDS_ZT624_PLACE_OUTLET = 2733;
constexpr unsigned IDS_ZT624_PLACE_HEATER = 2739;
constexpr unsigned IDS_ZT624_PLACE_COOLER = 2740;
constexpr unsigned IDS_ZT622ST_GENERAL = 65540;
constexpr unsigned IDS_ZT622ST_TYPE = 65541;
constexpr unsigned IDS_ZT622ST_SERIAL = 65542;
constexpr unsigned IDS_ZT622ST_PROTOCOL = 65543;
constexpr unsigned IDS_ZT622ST_NAME = 65544;
constexpr unsigned IDS_ZT622ST_NUMBER = 65545;
constexpr unsigned IDS_ZT622ST_CLOCK_GROUP = 65546;
constexpr unsigned IDS_ZT622ST_BATTERY = 65547;
constexpr unsigned IDS_ZT622ST_OPERATING = 65548;
constexpr unsigned IDS_ZT622ST_CLOCK = 65549;
constexpr unsigned IDS_ZT622ST_MEMORY = 65550;
constexpr unsigned IDS_ZT622ST_LOG_PERIOD = 65551;
constexpr unsigned IDS_ZT622ST_LOG_RECORDS = 65552;
constexpr unsigned IDS_ZT622ST_LOG_OCCUPANCY = 65553;
constexpr unsigned IDS_ZT622ST_LOG_OLDEST = 65554;
constexpr unsigned IDS_ZT622ST_LOG_NEWEST = 65555;
constexpr unsigned IDS_ZT622ST_LOG_READ = 65556;
constexpr unsigned IDS_ZT622ST_ADDRESS = 65557;
constexpr unsigned IDS_ZT622ST_MODE = 65558;
constexpr unsigned IDS_ZT622ST_LINK = 65559;
constexpr unsigned IDS_ZT622ST_NETWORK = 65560;
constexpr unsigned IDS_ZT622ST_CONFIG = 65561;
constexpr unsigned IDS_ZT622ST_NETMASK = 65562;
constexpr unsigned IDS_ZT622ST_GATEWAY = 65563;
constexpr unsigned IDS_ZT622ST_RESTRICT = 65564;
constexpr unsigned IDS_ZT622ST_IPV6_GLOBAL = 65565;
constexpr unsigned IDS_ZT622ST_IPV6_LOCAL = 65566;
constexpr unsigned IDS_ZT622ST_PANEL = 65567;
constexpr unsigned IDS_ZT622ST_IO = 65568;
constexpr unsigned IDS_ZT62X_PLUGGED = 65569;
constexpr unsigned IDS_ZT62X_INPUT_NONE = 65570;
constexpr unsigned IDS_ZT622ST_MAC = 65571;
// ---- The ZT620E's status and results views and its work-cycle scheduler ----
constexpr unsigned IDS_ZT620E_VIEW_NO_PROGRAM = IDS_ZT62X_NO_PROGRAM; // the same text as IDS_ZT62X_NO_PROGRAM
constexpr unsigned IDS_ZT620E_VIEW_BAD_PROGRAM = IDS_ZT62X_WRONG_PROGRAM; // the same text as IDS_ZT62X_WRONG_PROGRAM
constexpr unsigned IDS_ZT620E_CYCLE_COL_PROGRESS = 2374;
constexpr unsigned IDS_ZT620E_CYCLE_COL_DURATION = 2375;
constexpr unsigned IDS_ZT620E_CYCLE_COL_STEP = 2376;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_LOAD = 32835;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_SAVE = 32863;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_ADD = 32772;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_DELETE = 32773;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_EDIT = 32774;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_UP = 32964;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_DOWN = 32965;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_START = 32777;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_STOP = 32936;
constexpr unsigned IDS_ZT620E_CYCLE_CMD_CLOSE = 32779;
constexpr unsigned IDS_ZT620E_CYCLE_WRITE = 65460;
constexpr unsigned IDS_ZT620E_CYCLE_TITLE = 65461;
constexpr unsigned IDS_ZT620E_CYCLE_TITLE_FILE = 65462;
constexpr unsigned IDS_ZT620E_CYCLE_DISCARD = 65463;
constexpr unsigned IDS_ZT620E_CYCLE_RUNNING = 65464;
constexpr unsigned IDS_ZT620E_CYCLE_OPEN_FILTER = 65465;
constexpr unsigned IDS_ZT620E_CYCLE_SAVE_FILTER = 65466;
constexpr unsigned IDS_ZT620E_CYCLE_STEP_FAILED = 65467;
constexpr unsigned IDS_ZT620E_CYCLE_ROW_FAILED = 65468;
// The ZT620A self-tuning view and its settings and results pages.
constexpr unsigned IDS_ZT620A_TUNE_TITLE = 5142;
constexpr unsigned IDS_ZT620A_TUNE_NO_PROGRAM = IDS_ZT62X_NO_PROGRAM; // the same text as IDS_ZT62X_NO_PROGRAM
constexpr unsigned IDS_ZT620A_TUNE_BAD_PROGRAM = IDS_ZT62X_WRONG_PROGRAM; // the same text as IDS_ZT62X_WRONG_PROGRAM
constexpr unsigned IDS_ZT620A_TUNE_Q_TAKE_OVER = 1625;
constexpr unsigned IDS_ZT620A_TUNE_DATA_GAP = 5353;
constexpr unsigned IDS_ZT620A_TUNE_TIMED_OUT = 5354;
constexpr unsigned IDS_ZT620A_TUNE_Q_STOP = 5355;
constexpr unsigned IDS_ZT620A_TUNE_CANNOT_COMPUTE = 5356;
constexpr unsigned IDS_ZT620A_TUNE_OUT_HEATING = 5358;
constexpr unsigned IDS_ZT620A_TUNE_OUT_COOLING = 5359;
constexpr unsigned IDS_ZT620A_TUNE_OUT_HUMIDIFYING = 5360;
constexpr unsigned IDS_ZT620A_TUNE_OUT_DRYING = 5361;
constexpr unsigned IDS_ZT620A_TUNE_OUT_CO2 = 5391;
constexpr unsigned IDS_ZT620A_TUNE_CHOOSE_RULE = 5363;
constexpr unsigned IDS_ZT620A_TUNE_CHOOSE_MODEL = 5364;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_0 = 5371; // 5371..5381: the statuses 0..10
constexpr unsigned IDS_ZT620A_TUNE_STATUS_1 = 5372;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_2 = 5373;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_3 = 5374;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_4 = 5375;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_5 = 5376;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_6 = 5377;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_7 = 5378;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_8 = 5379;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_9 = 5380;
constexpr unsigned IDS_ZT620A_TUNE_STATUS_10 = 5381;
constexpr unsigned IDS_ZT620A_TUNE_Q_LOSE_RESULTS = 5382;
constexpr unsigned IDS_ZT620A_TUNE_MODEL_1 = 5383;
constexpr unsigned IDS_ZT620A_TUNE_MODEL_2 = 5384;
constexpr unsigned IDS_ZT620A_TUNE_MODEL_3 = 5385;
constexpr unsigned IDS_ZT620A_TUNE_MODEL_4 = 5388;
constexpr unsigned IDS_ZT620A_TUNE_TAKEN_OVER = 5395;
constexpr unsigned IDS_ZT620A_TUNE_MODE_CHANGED = 1250;
constexpr unsigned IDS_ZT620A_TUNE_KP_RANGE = 1252;
constexpr unsigned IDS_ZT620A_TUNE_TI_RANGE = 1253;
constexpr unsigned IDS_ZT620A_TUNE_TD_RANGE = 1254;
constexpr unsigned IDS_ZT620A_TUNE_FIT_HEATING_BOX = 1626;
constexpr unsigned IDS_ZT620A_TUNE_FIT_HEATING = 1627;
constexpr unsigned IDS_ZT620A_TUNE_FIT_COOLING = 1628;
constexpr unsigned IDS_ZT620A_TUNE_FIT_HUMIDIFYING = 1629;
constexpr unsigned IDS_ZT620A_TUNE_FIT_DRYING_BOX = 1630;
constexpr unsigned IDS_ZT620A_TUNE_FIT_DRYING = 1631;
constexpr unsigned IDS_ZT620A_TUNE_CHOOSE_OUTPUT = 59403;
constexpr unsigned IDS_ZT620A_TUNE_NEED_BAND = 59404;
constexpr unsigned IDS_ZT620A_TUNE_NEED_STABLE_TIME = 59405;
constexpr unsigned IDS_ZT620A_TUNE_NEED_STEP = 59406;
constexpr unsigned IDS_ZT620A_TUNE_NEED_MINIMUM = 59407;
constexpr unsigned IDS_ZT620A_TUNE_NEED_MAXIMUM = 59408;
constexpr unsigned IDS_ZT620A_TUNE_NEED_MAX_TIME = 59409;
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_0 = 59410; // 59410..59417: the eight levels
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_1 = 59411;
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_2 = 59412;
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_3 = 59413;
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_4 = 59414;
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_5 = 59415;
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_6 = 59416;
constexpr unsigned IDS_ZT620A_TUNE_NEED_LEVEL_7 = 59417;
constexpr unsigned IDS_ZT620A_TUNE_CO2_STEP_1 = 59418;
constexpr unsigned IDS_ZT620A_TUNE_STEP_1 = 59419;
constexpr unsigned IDS_ZT620A_TUNE_CO2_STEP_2 = 59420;
constexpr unsigned IDS_ZT620A_TUNE_STEP_2 = 59421;
constexpr unsigned IDS_ZT620A_TUNE_CO2_STEP_3 = 59422;
constexpr unsigned IDS_ZT620A_TUNE_STEP_3 = 59423;
constexpr unsigned IDS_ZT620A_TUNE_STEP_4 = 59424;
constexpr unsigned IDS_ZT620A_TUNE_GRAPH_T = 65340;
constexpr unsigned IDS_ZT620A_TUNE_GRAPH_RH = 65341;
constexpr unsigned IDS_ZT620A_TUNE_GRAPH_HEATING = 65342;
constexpr unsigned IDS_ZT620A_TUNE_GRAPH_COOLING = 65343;
constexpr unsigned IDS_ZT620A_TUNE_GRAPH_HUMIDIFYING = 65344;
constexpr unsigned IDS_ZT620A_TUNE_GRAPH_DRYING = 65345;
constexpr unsigned IDS_ZT620A_TUNE_GRAPH_AIR = 65346;
constexpr unsigned IDS_ZT620A_TUNE_METHOD_TANGENT = 65347;
constexpr unsigned IDS_ZT620A_TUNE_METHOD_TWO_POINTS = 65348;
constexpr unsigned IDS_ZT620A_TUNE_METHOD_AUTO = 65349;
constexpr unsigned IDS_ZT620A_TUNE_RULE_0 = 65350; // 65350..65356: the seven tuning rules
constexpr unsigned IDS_ZT620A_TUNE_RULE_1 = 65351;
constexpr unsigned IDS_ZT620A_TUNE_RULE_2 = 65352;
constexpr unsigned IDS_ZT620A_TUNE_RULE_3 = 65353;
constexpr unsigned IDS_ZT620A_TUNE_RULE_4 = 65354;
constexpr unsigned IDS_ZT620A_TUNE_RULE_5 = 65355;
constexpr unsigned IDS_ZT620A_TUNE_RULE_6 = 65356;
// The site overviews of the ZT620A, ZT620C, ZT622 and ZT622S controllers.
constexpr unsigned IDS_SITE_OVERVIEW_MENU = 65380;
constexpr unsigned IDS_SITE_ZT620A_PHASE_OFF = 65381;
constexpr unsigned IDS_SITE_ZT620A_PHASE_GROWTH = 65382;
constexpr unsigned IDS_SITE_ZT620A_PHASE_SHOCK = 65383;
constexpr unsigned IDS_SITE_ZT620A_PHASE_CROPPING = 65384;
constexpr unsigned IDS_SITE_ZT620A_PHASE_COOKING = 65385;
constexpr unsigned IDS_SITE_AIR_CO2 = 2215;
constexpr unsigned IDS_SITE_AIR_RH = 2216;
constexpr unsigned IDS_SITE_AIR_T = 2217;
constexpr unsigned IDS_SITE_ZT620A_TITLE = 5139;
constexpr unsigned IDS_SITE_ZT620C_TITLE = 5128;
constexpr unsigned IDS_SITE_ZT622_TITLE = 5140;
constexpr unsigned IDS_SITE_ZT622S_TITLE = 4589;
constexpr unsigned IDS_SITE_CO2_TITLE = 2073;
constexpr unsigned IDS_SITE_CO2_OUTSIDE = 2074;
// ---- The ZT620A, ZT620B, ZT620C and ZT620D data views and the ZT620 debug view ----
constexpr unsigned IDS_ZT620_VIEW_NO_PROGRAM = IDS_ZT62X_NO_PROGRAM; // the same text as IDS_ZT62X_NO_PROGRAM
constexpr unsigned IDS_ZT620_VIEW_WRONG_PROGRAM = IDS_ZT62X_WRONG_PROGRAM; // the same text as IDS_ZT62X_WRONG_PROGRAM
constexpr unsigned IDS_ZT620_SUBPHASE_HEATING_UP = 1786;
constexpr unsigned IDS_ZT620_SUBPHASE_HOLDING = 1787;
constexpr unsigned IDS_ZT620_SUBPHASE_COOLING = 1788;
constexpr unsigned IDS_ZT620_SUBPHASE_STOP = 1789;
constexpr unsigned IDS_ZT620_OUTSIDE_NONE = 1790;
constexpr unsigned IDS_ZT620_CAPTION_TUNING_HEAT = 1791;
constexpr unsigned IDS_ZT620_CAPTION_TUNING_COOL = 1792;
constexpr unsigned IDS_ZT620_CAPTION_TUNING_HUMIDIFY = 1793;
constexpr unsigned IDS_ZT620_CAPTION_TUNING_DRY = 1794;
constexpr unsigned IDS_ZT620_CAPTION_TUNING_CO2 = 1795;
constexpr unsigned IDS_ZT620_CAPTION_TUNING = 1796;
constexpr unsigned IDS_ZT620_CAPTION_STATE = 1797;
constexpr unsigned IDS_ZT620_OUTSIDE_LINE = 2024;
constexpr unsigned IDS_ZT620_OUTSIDE_DRIES = 2025;
constexpr unsigned IDS_ZT620_OUTSIDE_HUMIDIFIES = 2026;
// 2027 is another folder's text: the cooling word takes a number of its own.
constexpr unsigned IDS_ZT620_OUTSIDE_COOLS = 65300;
constexpr unsigned IDS_ZT620_OUTSIDE_HEATS = 2028;
constexpr unsigned IDS_ZT620B_NO_PROGRAM = 2029;
constexpr unsigned IDS_ZT620B_WRONG_PROGRAM = 2086;
constexpr unsigned IDS_ZT620B_TIME_TIP = 5100;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> climate_strings();

} // namespace vqxw
