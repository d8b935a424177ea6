// The string ids of the device folder's texts. The rows are in device_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The device base class, its state texts and its requests.
constexpr unsigned IDS_DEVICE_STATE_BAD_PATH = 1949;
// Six texts run from 1950 to 1955 in the order declared, but the next state jumps to 1552 and
// later ones to values such as 218 and 4655. A state's text therefore can't be reached by adding
// its state number to a base; each state needs its own mapping to an id.
constexpr unsigned IDS_DEVICE_STATE_NOT_CONNECTED = 1950;
constexpr unsigned IDS_DEVICE_STATE_NO_PORT = 1951;
constexpr unsigned IDS_DEVICE_STATE_PORT_BUSY = 1952;
constexpr unsigned IDS_DEVICE_STATE_OPENING = 1953;
constexpr unsigned IDS_DEVICE_STATE_RETRYING = 1954;
constexpr unsigned IDS_DEVICE_STATE_STARTING = 1955;
constexpr unsigned IDS_DEVICE_STATE_NO_LINK = 1552;
constexpr unsigned IDS_DEVICE_STATE_TRANSMISSION = 1528;
constexpr unsigned IDS_DEVICE_STATE_PORT_ACCESS = 1956;
constexpr unsigned IDS_DEVICE_STATE_FAILURE = 1529;
constexpr unsigned IDS_DEVICE_STATE_GATEWAY = 2147;
constexpr unsigned IDS_DEVICE_STATE_BROKEN = 2236;
constexpr unsigned IDS_DEVICE_STATE_WRONG_TYPE = 2297;
constexpr unsigned IDS_DEVICE_STATE_EXCEPTION = 2353;
constexpr unsigned IDS_DEVICE_STATE_OUT_OF_RANGE = 218;
constexpr unsigned IDS_DEVICE_STATE_CLIENT_VERSION = 2722;
constexpr unsigned IDS_DEVICE_STATE_UNAUTHORISED = 504;
constexpr unsigned IDS_DEVICE_STATE_UNKNOWN = 1958;
// The text behind this id ends in a %u placeholder, so whoever shows it must format it with one
// unsigned number. IDS_DEVICE_STATE_UNKNOWN has nearly the same wording without a placeholder, so
// the two can't be swapped.
constexpr unsigned IDS_DEVICE_STATE_OTHER = 2371;
constexpr unsigned IDS_DEVICE_STATE_CONFIG_ERROR = 4655;
constexpr unsigned IDS_DEVICE_STATE_MALFUNCTION = 4656;
constexpr unsigned IDS_DEVICE_STATE_OK = 1553;
// The text starts with %s and needs a string argument, unlike the plain state texts above.
constexpr unsigned IDS_DEVICE_NO_COMMUNICATION = 5124;
constexpr unsigned IDS_DEVICE_REQ_CLEAR_LOG = 1093;
constexpr unsigned IDS_DEVICE_REQ_SET_CLOCK = 1096;
constexpr unsigned IDS_DEVICE_REQ_END_TUNING = 1098;
constexpr unsigned IDS_DEVICE_REQ_READ_LOG = 1099;
// The read and write captions go with a request as its first argument; they are not device
// function numbers. For the ASC105 list, 1110 accompanies function 1002 and 1111 accompanies
// function 1001.
constexpr unsigned IDS_DEVICE_REQ_READ_SETTINGS = 1110;
constexpr unsigned IDS_DEVICE_REQ_WRITE_SETTINGS = 1111;
constexpr unsigned IDS_DEVICE_REQ_FIRMWARE = 1121;
constexpr unsigned IDS_DEVICE_REQ_DB_COPY = 1475;
constexpr unsigned IDS_DEVICE_COMMON_NAME = 2269;
// The id directly precedes the column ids of the software versions window, 4952 to 4955, which are
// declared at the end of this header.
constexpr unsigned IDS_DEVICE_COMMON_VERSIONS = 4951;
constexpr unsigned IDS_DEVICE_COMMON_ZT620A = 1069;
constexpr unsigned IDS_DEVICE_COMMON_ZT620B = 1451;
constexpr unsigned IDS_DEVICE_COMMON_ZT620C = 1452;
constexpr unsigned IDS_DEVICE_COMMON_ZT622 = 2476;
constexpr unsigned IDS_DEVICE_COMMON_ZT622S = 4588;
constexpr unsigned IDS_DEVICE_COMMON_CO2 = 1162;
constexpr unsigned IDS_DEVICE_COMMON_FLOOR = 4645;
constexpr unsigned IDS_DEVICE_COMMON_WATERING = 4711;
// Captions of the generic commands in the model tables, the views' waiting text.
constexpr unsigned IDS_DEVICE_CMD_DATA = 1289;
constexpr unsigned IDS_DEVICE_CMD_STATUS = 1058;
constexpr unsigned IDS_DEVICE_CMD_INFO = 1290;
constexpr unsigned IDS_DEVICE_CMD_DATABASE = 1470;
constexpr unsigned IDS_DEVICE_CMD_LOG_MEMORY = 1094;
constexpr unsigned IDS_DEVICE_CMD_GRAPH_24H = 1310;
constexpr unsigned IDS_DEVICE_CMD_REPORT_24H = 1382;
constexpr unsigned IDS_DEVICE_CMD_ADD_COMMENT = 1287;
constexpr unsigned IDS_DEVICE_CMD_END_GROWING = 1477;
constexpr unsigned IDS_DEVICE_CMD_END_CYCLE = 1478;
constexpr unsigned IDS_DEVICE_CMD_CAMERA = 4499;
// Values this large need an unsigned type. Held in a signed 16-bit variable, 61230 would turn into
// -4306 and match no id; the same goes for the ids from 59428 upwards.
constexpr unsigned IDS_DEVICE_CMD_ADD_NOTE = 61230;
constexpr unsigned IDS_DEVICE_CMD_WATERING = 5030;
constexpr unsigned IDS_DEVICE_CMD_CONFIGURATION = 2239;
constexpr unsigned IDS_DEVICE_CMD_CALIBRATION = 2443;
// The erase question of the concentrators (ZT432, ZT-681).
constexpr unsigned IDS_DEVICE_Q_ERASE_CONCENTRATOR = 1601;
constexpr unsigned IDS_DEVICE_VIEW_WAITING = 2727;
// The report view of device values.
constexpr unsigned IDS_DEVICE_REPORT_NAME = 490;
constexpr unsigned IDS_DEVICE_REPORT_VALUE = 491;
constexpr unsigned IDS_DEVICE_REPORT_FILTER = 798;
// The shared routines' questions and file messages.
constexpr unsigned IDS_DEVICE_CLOCK_AUTO_SYNC = 1377;
// Both clock questions take the %s argument. This one asks plainly; IDS_DEVICE_CLOCK_AUTO_SYNC is
// worded for a device whose clock already follows the computer, and asks whether to force the time
// anyway.
constexpr unsigned IDS_DEVICE_CLOCK_ASK = 1483;
constexpr unsigned IDS_DEVICE_FIRMWARE_CHOOSE = 1657;
constexpr unsigned IDS_DEVICE_FILE_OPEN_READ = 1184;
constexpr unsigned IDS_DEVICE_FILE_READ = 1181;
constexpr unsigned IDS_DEVICE_LOG_EMPTY = 1354;
constexpr unsigned IDS_DEVICE_LOG_IMAGE_TITLE = 1403;
// The text is a yes/no question, not just a notice: yes means reading straight from the device's
// log memory while the automatic read is still running, which limits the data to what that memory
// holds now. It takes one %s.
constexpr unsigned IDS_DEVICE_LOG_AUTO_READ_RUNNING = 2442;
constexpr unsigned IDS_DEVICE_MAP_NOT_INSTALLED = 3891;
constexpr unsigned IDS_DEVICE_ROUTE_MAP_FAILED = 3995;

// device: K480 family
constexpr unsigned IDS_K480_CMD_LOGGING = 1469;
constexpr unsigned IDS_K480_CMD_SETUP = 1295;
// The error ids are consecutive only in stretches: 413 to 421, then 423 to 428, then 436 and 437,
// then 2755 to 2760, and 4680 alone. An error number can't be added to 413 across the whole group;
// 413 + 9 gives 422, which no constant here uses.
constexpr unsigned IDS_K480_ERR_CALIBRATION = 413;
constexpr unsigned IDS_K480_ERR_FLOOD = 414;
constexpr unsigned IDS_K480_ERR_RESISTANCE = 415;
constexpr unsigned IDS_K480_ERR_DISTANCE = 416;
constexpr unsigned IDS_K480_ERR_HUMIDITY = 417;
constexpr unsigned IDS_K480_ERR_TEMPERATURE = 418;
constexpr unsigned IDS_K480_ERR_PRESSURE = 419;
constexpr unsigned IDS_K480_ERR_T0 = 420;
constexpr unsigned IDS_K480_ERR_T6 = 421;
constexpr unsigned IDS_K480_ERR_CHARACTERISTIC = 423;
constexpr unsigned IDS_K480_ERR_CO2 = 424;
constexpr unsigned IDS_K480_ERR_RADIATION = 425;
constexpr unsigned IDS_K480_ERR_RADIATION_1 = 426;
constexpr unsigned IDS_K480_ERR_RADIATION_2 = 427;
constexpr unsigned IDS_K480_ERR_MEASUREMENT = 428;
constexpr unsigned IDS_K480_ERR_TEMPERATURE_1 = 436;
constexpr unsigned IDS_K480_ERR_TEMPERATURE_2 = 437;
constexpr unsigned IDS_K480_ERR_SPEED = 2755;
constexpr unsigned IDS_K480_ERR_DIRECTION = 2756;
constexpr unsigned IDS_K480_ERR_SHORT_CIRCUIT = 2757;
constexpr unsigned IDS_K480_ERR_AUTOZERO = 2758;
constexpr unsigned IDS_K480_ERR_SUPPLY = 2759;
constexpr unsigned IDS_K480_ERR_RELAY = 2760;
// The value lies between IDS_K480_Q_CAL_PRESSURE (4679) and IDS_K480_Q_DIFF_PRESSURE (4681), so
// those three neighbours don't belong to one kind of text and must not be treated as a range.
constexpr unsigned IDS_K480_ERR_DIFF_PRESSURE = 4680;
constexpr unsigned IDS_K480_FEVER = 4769;
constexpr unsigned IDS_K480_ELEVATED = 4770;
constexpr unsigned IDS_K480_STATE_WET = 2507;
constexpr unsigned IDS_K480_STATE_DRY = 2508;
constexpr unsigned IDS_K480_STATE_MOIST = 2509;
constexpr unsigned IDS_K480_STATE_SALTED = 2510;
constexpr unsigned IDS_K480_NOT_READY = 4747;
constexpr unsigned IDS_K480_TYPE = 5163;
constexpr unsigned IDS_K480_RESULT = 5164;
// From here to IDS_K480_Q_MOTION the 21 ids are consecutive, 4148 to 4168. The three Q ids after
// that (4679, 4681, 4746) stand apart, so a range test on the first 21 misses them.
constexpr unsigned IDS_K480_Q_VOLTAGE = 4148;
constexpr unsigned IDS_K480_Q_CURRENT = 4149;
constexpr unsigned IDS_K480_Q_DISTANCE = 4150;
constexpr unsigned IDS_K480_Q_TEMPERATURE = 4151;
constexpr unsigned IDS_K480_Q_DRY_BULB = 4152;
constexpr unsigned IDS_K480_Q_WET_BULB = 4153;
constexpr unsigned IDS_K480_Q_HUMIDITY = 4154;
constexpr unsigned IDS_K480_Q_PRESSURE = 4155;
constexpr unsigned IDS_K480_Q_DIRECTION = 4156;
constexpr unsigned IDS_K480_Q_SPEED = 4157;
constexpr unsigned IDS_K480_Q_WATER = 4158;
constexpr unsigned IDS_K480_Q_RESISTANCE = 4159;
constexpr unsigned IDS_K480_Q_CONDUCTANCE = 4160;
constexpr unsigned IDS_K480_Q_PERMITTIVITY = 4161;
constexpr unsigned IDS_K480_Q_CO2 = 4162;
constexpr unsigned IDS_K480_Q_O2 = 4163;
constexpr unsigned IDS_K480_Q_RADIATION = 4164;
constexpr unsigned IDS_K480_Q_CONCENTRATION = 4165;
constexpr unsigned IDS_K480_Q_PM25 = 4166;
constexpr unsigned IDS_K480_Q_PM10 = 4167;
constexpr unsigned IDS_K480_Q_MOTION = 4168;
constexpr unsigned IDS_K480_Q_CAL_PRESSURE = 4679;
constexpr unsigned IDS_K480_Q_DIFF_PRESSURE = 4681;
constexpr unsigned IDS_K480_Q_DOSE = 4746;
// The serial number, T and RH each have a TIP id followed by its ALARM id, so an alarm is its tip
// plus one: 1723 and 1724 for T. Dew point, mixing and enthalpy have only a tip, and the plus-one
// rule fails there: 1727 + 1 is the mixing tip.
constexpr unsigned IDS_K480_ZT652_SERIAL_TIP = 1721;
constexpr unsigned IDS_K480_ZT652_SERIAL_ALARM = 1722;
constexpr unsigned IDS_K480_ZT652_T_TIP = 1723;
constexpr unsigned IDS_K480_ZT652_T_ALARM = 1724;
constexpr unsigned IDS_K480_ZT652_RH_TIP = 1725;
constexpr unsigned IDS_K480_ZT652_RH_ALARM = 1726;
constexpr unsigned IDS_K480_ZT652_DEW_POINT_TIP = 1727;
constexpr unsigned IDS_K480_ZT652_MIXING_TIP = 1728;
constexpr unsigned IDS_K480_ZT652_ENTHALPY_TIP = 1729;
constexpr unsigned IDS_K480_ZT412D_SERIAL_TIP = 2141;
constexpr unsigned IDS_K480_ZT412D_SERIAL_ALARM = 2142;
constexpr unsigned IDS_K480_ZT412D_DISTANCE_TIP = 2143;
constexpr unsigned IDS_K480_ZT412D_DISTANCE_ALARM = 2144;
constexpr unsigned IDS_K480_ZT414_SERIAL_TIP = 2772;
constexpr unsigned IDS_K480_ZT414_SERIAL_ALARM = 2773;
constexpr unsigned IDS_K480_ZT414_T_TIP = 2774;
constexpr unsigned IDS_K480_ZT414_T_ALARM = 2775;
// The ZT418 has only the T pair here, with no serial ids of its own, and its values follow
// straight on from the ZT414's four.
constexpr unsigned IDS_K480_ZT418_T_TIP = 2776;
constexpr unsigned IDS_K480_ZT418_T_ALARM = 2777;

// The air-flow transmitters and the calibration tab control.
constexpr unsigned IDS_FLOW_CMD_COMPENSATION = 3135;
constexpr unsigned IDS_FLOW_CMD_SERVICE = 5413;
constexpr unsigned IDS_FLOW_CMD_SERVICE_ZT704 = 5431;
constexpr unsigned IDS_FLOW_CMD_CALIBRATION = 465;
constexpr unsigned IDS_FLOW_CMD_CALIBRATION_ZT704 = 3734;
constexpr unsigned IDS_FLOW_CMD_AIR_FLOW = 466;
// The eight tab ids are consecutive, 61832 to 61839: four named for tabs first, then four for the
// cases in which a tab can't be used.
constexpr unsigned IDS_CAL_TAB_WIZARD = 61832;
constexpr unsigned IDS_CAL_TAB_ONE_POINT = 61833;
constexpr unsigned IDS_CAL_TAB_MATRIX = 61834;
constexpr unsigned IDS_CAL_TAB_TABLE = 61835;
constexpr unsigned IDS_CAL_TAB_NO_COMMUNICATION = 61836;
constexpr unsigned IDS_CAL_TAB_NEEDS_MULTIPOINT = 61837;
constexpr unsigned IDS_CAL_TAB_NEEDS_OLD_TYPE = 61838;
constexpr unsigned IDS_CAL_TAB_NO_TABLE = 61839;
// The panel controllers ZT416 and ZT418, the ZT420 logger and the ZT428 converter.
constexpr unsigned IDS_ZTP_FN_READ_TIME = 349;
constexpr unsigned IDS_ZTP_FN_READ_MEMORY = 350;
constexpr unsigned IDS_ZTP_FN_WRITE_TIME = 351;
// The step from 351 to 353 leaves out 352 because IDS_DEVICE_FN_WRITE_DATA holds it, just as
// IDS_DEVICE_FN_READ_DATA holds 348, directly before this group. Neither value is free for a new
// function text.
constexpr unsigned IDS_ZTP_FN_CLEAR_MEMORY = 353;
constexpr unsigned IDS_ZTP_FN_CLEAN_DATA = 354;
constexpr unsigned IDS_ZTP_CMD_ALARMS = 1092;
constexpr unsigned IDS_ZTP_CMD_CLOCK = 1074;
constexpr unsigned IDS_ZTP_CMD_RESET_RAIN = 1076;
constexpr unsigned IDS_ZTP_CMD_SERIAL = 1077;
constexpr unsigned IDS_ZTP_CMD_LOG_MEMORY_SETTINGS = 1083;
constexpr unsigned IDS_ZTP_CMD_DEFAULT_PRESSURE = 1085;
constexpr unsigned IDS_ZTP_CMD_DISPLAY = 198;
constexpr unsigned IDS_ZTP_CMD_ADDRESS = 1330;
constexpr unsigned IDS_ZTP_CMD_INPUT_TYPES = 2325;
constexpr unsigned IDS_ZTP_CMD_STATE_FILE = 2350;
constexpr unsigned IDS_ZTP_CMD_PID = 5400;
constexpr unsigned IDS_ZTP_CMD_CV = 5401;
constexpr unsigned IDS_ZTP_CMD_SP = 5402;
constexpr unsigned IDS_ZTP_CMD_CONTROL = 5403;
constexpr unsigned IDS_ZTP_CMD_SERVICE = 5404;
// Input 0 doesn't come before input 1: its id is 2183, directly after input 16's 2182. It needs a
// case of its own, since counting back from input 1 gives 2166.
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_0 = 2183;
// Inputs 1 to 16 form one run, id = 2166 + input, which continues in IDS_ZT681_ALARM_NO_SENSOR_9.
// Input 8 gives 2174 and input 9 gives 2175, so a new id must not be placed between them.
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_1 = 2167;
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_2 = 2168;
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_3 = 2169;
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_4 = 2170;
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_5 = 2171;
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_6 = 2172;
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_7 = 2173;
constexpr unsigned IDS_ZTP_ALARM_NO_SENSOR_8 = 2174;
constexpr unsigned IDS_ZTP_REQ_ERASE = 1127;
constexpr unsigned IDS_ZTP_REQ_SERIAL_READ = 1112;
constexpr unsigned IDS_ZTP_REQ_SERIAL_WRITE = 1113;
constexpr unsigned IDS_ZTP_REQ_PERIOD_READ = 1115;
constexpr unsigned IDS_ZTP_REQ_PERIOD_WRITE = 1116;
// One operation can have several ids. For the rain reset, 1076 is the command's caption, 1117 the
// request's text and 5121 the question; the ZT684 has its own request (1123) and question (1183).
constexpr unsigned IDS_ZTP_REQ_RESET_RAIN = 1117;
constexpr unsigned IDS_ZTP_REQ_RAIN_CAL_READ = 1118;
constexpr unsigned IDS_ZTP_REQ_RAIN_CAL_WRITE = 1119;
constexpr unsigned IDS_ZTP_NO_ADDRESS = 1328;
constexpr unsigned IDS_ZTP_NOT_SUPPORTED = 1329;
constexpr unsigned IDS_ZTP_Q_ERASE_ZT428 = 2314;
constexpr unsigned IDS_ZTP_Q_ERASE_ZT420 = 2328;
constexpr unsigned IDS_ZTP_FILE_CREATE_ERROR = 2351;
constexpr unsigned IDS_ZTP_Q_RESET_RAIN = 5121;
// device: network concentrator ZT432 and network devices ZT434, ZT436, ZT826, ZT952
constexpr unsigned IDS_ZTNET_CMD_TEST = 1550;
constexpr unsigned IDS_ZTNET_Q_PRODUCTION_TIME = 4146;
// device: GSM modem, gateway and serial server; single-view devices
constexpr unsigned IDS_DEVICE_FN_READ_DATA = 348;
constexpr unsigned IDS_DEVICE_FN_WRITE_DATA = 352;
// This is a different id from IDS_DEVICE_CMD_INFO (1290) despite the similar name, so a command
// table must name the one whose caption it wants.
constexpr unsigned IDS_DEVICE_CMD_INFORMATION = 1070;
constexpr unsigned IDS_DEVICE_CMD_SETTINGS = 1073;
constexpr unsigned IDS_DEVICE_REQ_READ_INFO = 1619;
constexpr unsigned IDS_GSM_CMD_SEND_SMS = 1518;
constexpr unsigned IDS_GSM_REQ_SEND_SMS = 1519;
constexpr unsigned IDS_GSM_NO_PUK_NEEDED = 1525;
constexpr unsigned IDS_GSM_REQ_UNLOCK_PUK = 1526;
constexpr unsigned IDS_GSM_CMD_UNLOCK_PUK = 1527;
// The modem status texts, one id per row of the status table in its order.
constexpr unsigned IDS_GSM_STATUS_FIRST = 1828;
// The last id is included, so the run holds 1946 - 1828 + 1 = 119 texts, and the zero-based row i
// has id 1828 + i; row 10 gives 1838. A row inserted in the middle of the status table shifts the
// text of each later row. Within this header only 1947 and 1948 are free before
// IDS_DEVICE_STATE_BAD_PATH at 1949.
constexpr unsigned IDS_GSM_STATUS_LAST = 1946;
// The id lies outside the run above, so it can't be reached by row arithmetic and has to be chosen
// explicitly.
constexpr unsigned IDS_GSM_STATUS_OTHER = 61198;
constexpr unsigned IDS_VIV2UDO_NO_COLLISIONS = 186;
constexpr unsigned IDS_VIV2UDO_CMD_CLEAR = 61214;
// I/O modules, displays, BACnet and the air-flow calibration station.
constexpr unsigned IDS_MODULES_CAL_AERO_PITOT_NOT_ZEROED = 477;
constexpr unsigned IDS_MODULES_CAL_AERO_THROTTLE_NOT_ZEROED = 478;
// The nozzle's text isn't next to the other two (477 and 478), so the three need to be named one
// by one.
constexpr unsigned IDS_MODULES_CAL_AERO_NOZZLE_NOT_ZEROED = 649;

// The panel recorders ZT643, ZT643v3, ZT674, ZT645 and ZT647.
constexpr unsigned IDS_PANEL_CMD_DISPLAY = 1084;
// Between this id and IDS_PANEL_CMD_DISPLAY lies 1085, which is IDS_ZTP_CMD_DEFAULT_PRESSURE. The
// numbers are shared across the folder's groups, so a gap within one group doesn't mean that the
// value is free.
constexpr unsigned IDS_PANEL_CMD_SWITCH_OFF = 1086;
constexpr unsigned IDS_PANEL_CMD_MODEM = 1087;
constexpr unsigned IDS_PANEL_CMD_MODEM_ALARM = 1088;
constexpr unsigned IDS_PANEL_CMD_OUTPUT_DEVICES = 1101;
constexpr unsigned IDS_PANEL_CMD_HISTORY = 1102;
constexpr unsigned IDS_PANEL_CMD_ALARM = 1103;
constexpr unsigned IDS_PANEL_CMD_BATTERY = 1164;
constexpr unsigned IDS_PANEL_CMD_POWER = 1165;
constexpr unsigned IDS_PANEL_CMD_CONTROL = 1167;
constexpr unsigned IDS_PANEL_CMD_INIT = 1172;
constexpr unsigned IDS_PANEL_CMD_PIN = 5392;
constexpr unsigned IDS_PANEL_CMD_PAP = 5393;
constexpr unsigned IDS_PANEL_CMD_PRINTER = 5394;
constexpr unsigned IDS_PANEL_REQ_INIT = 1174;
constexpr unsigned IDS_PANEL_Q_INIT_ZT674 = 1173;
// The initialisation question depends on the model: 1173 for the ZT674 and 2118 for the ZT643,
// while the command caption and the request text have one id each.
constexpr unsigned IDS_PANEL_Q_INIT_ZT643 = 2118;
constexpr unsigned IDS_PANEL_Q_ERASE_ZT645 = 1621;
constexpr unsigned IDS_PANEL_Q_ERASE_ZT647 = 1622;
constexpr unsigned IDS_PANEL_Q_ERASE_ZT674 = 1623;
constexpr unsigned IDS_PANEL_Q_ERASE_ZT643 = 2115;
constexpr unsigned IDS_PANEL_Q_ERASE_ZT643V3 = 3864;
constexpr unsigned IDS_PANEL_NO_PRINTER = 59428;
constexpr unsigned IDS_PANEL_NO_MODEM_ZT645 = 59429;
constexpr unsigned IDS_PANEL_NO_MODEM_ZT647 = 59430;

// device: carbon-dioxide meters ZT820, ZT824, ZT827 and the ZT821 relay module
constexpr unsigned IDS_CO2_CMD_FACTORY_CAL = 2392;
constexpr unsigned IDS_CO2_Q_FACTORY_CAL = 2440;
// The next two values, 2442 and 2443, belong to IDS_DEVICE_LOG_AUTO_READ_RUNNING and
// IDS_DEVICE_CMD_CALIBRATION, so this group can't grow upwards from here.
constexpr unsigned IDS_CO2_Q_ERASE = 2441;
constexpr unsigned IDS_CO2_REQ_RELAY = 2486;
// device: small models (ZT548SER, ZT647GPRS, ZT667, ZT672, ZT691)
constexpr unsigned IDS_SMALL_CONFIG_READ_ERROR = 4968;
constexpr unsigned IDS_SMALL_CONFIG_WRITE_ERROR = 4960;
constexpr unsigned IDS_SMALL_ZT647GPRS_T1_LOW = 2656;
constexpr unsigned IDS_SMALL_ZT647GPRS_T2_LOW = 2657;
constexpr unsigned IDS_SMALL_ZT647GPRS_T1_HIGH = 2658;
constexpr unsigned IDS_SMALL_ZT647GPRS_T2_HIGH = 2659;
constexpr unsigned IDS_SMALL_ZT647GPRS_RH_LOW = 2660;
constexpr unsigned IDS_SMALL_ZT647GPRS_RH_HIGH = 2661;
// Pressure reverses the order of the other limits: high is 2662 and low is 2663, whereas RH has
// low at 2660 and high at 2661. Code that derives the high id as low + 1 would pick the wrong
// pressure text.
constexpr unsigned IDS_SMALL_ZT647GPRS_P_HIGH = 2662;
constexpr unsigned IDS_SMALL_ZT647GPRS_P_LOW = 2663;
constexpr unsigned IDS_SMALL_ZT647GPRS_T1_ERROR = 2664;
constexpr unsigned IDS_SMALL_ZT647GPRS_T2_ERROR = 2665;
constexpr unsigned IDS_SMALL_ZT647GPRS_RH_ERROR = 2666;
constexpr unsigned IDS_SMALL_ZT647GPRS_P_ERROR = 2667;
constexpr unsigned IDS_SMALL_ZT647GPRS_LOW_BATTERY = 2668;
constexpr unsigned IDS_SMALL_ZT647GPRS_FLAT_BATTERY = 2669;
// The run from 2656 ends at 2669; this id and the next sit at 2697 and 2698, so the sixteen texts
// can't be indexed from one base.
constexpr unsigned IDS_SMALL_ZT647GPRS_NO_POWER = 2697;
constexpr unsigned IDS_SMALL_ZT647GPRS_HARDWARE = 2698;
// device: other makers' instruments
constexpr unsigned IDS_INSTR_CMD_PREVIEW = 1061;
constexpr unsigned IDS_INSTR_CMD_RESET = 469;
constexpr unsigned IDS_INSTR_Q_RESET = 470;
constexpr unsigned IDS_INSTR_WSH_HIGH_VOLTAGE = 2807;
constexpr unsigned IDS_INSTR_WSH_LOW_VOLTAGE = 2808;
constexpr unsigned IDS_INSTR_WSH_SHORT = 2809;
// The first three WSH ids are 2807 to 2809, while this and the following one are 4665 and 4666, so
// a fault number needs a mapping in two parts.
constexpr unsigned IDS_INSTR_WSH_OVERSPEED = 4665;
constexpr unsigned IDS_INSTR_WSH_MANUAL_LIMIT = 4666;
// The ZT-681 data concentrator and the ZT-684 weather station.
constexpr unsigned IDS_ZT681_CMD_LOG_MODE = 1091;
constexpr unsigned IDS_ZT681_CMD_DIRECT_READ = 1602;
constexpr unsigned IDS_ZT681_CMD_ACK_OUTPUT = 2457;
constexpr unsigned IDS_ZT681_Q_DIRECT_READ = 1023;
constexpr unsigned IDS_ZT681_ACK_NOT_SUPPORTED = 2458;
constexpr unsigned IDS_ZT681_Q_ACK_OUTPUT = 2456;
// "Brak czujnika na wejściu 9" ... "16" (inputs 1-8: IDS_ZTP_ALARM_NO_SENSOR_1 ...).
constexpr unsigned IDS_ZT681_ALARM_NO_SENSOR_9 = 2175;
constexpr unsigned IDS_ZT681_ALARM_NO_SENSOR_16 = 2182;
// "Próg alarmowy na wejściu 1" ... "16".
constexpr unsigned IDS_ZT681_ALARM_THRESHOLD_1 = 1573;
// The run includes both ends and has 16 ids, one per input: id = 1572 + input, so input 10 gives
// 1582. An input outside 1 to 16 must be rejected first, as 1589 isn't a threshold text.
constexpr unsigned IDS_ZT681_ALARM_THRESHOLD_16 = 1588;
constexpr unsigned IDS_ZT684_CMD_FIRMWARE = 1161;
constexpr unsigned IDS_ZT684_CMD_RESTART = 1605;
constexpr unsigned IDS_ZT684_CMD_ST62_STATUS = 1606;
constexpr unsigned IDS_ZT684_CMD_ST62_CALIBRATION = 1607;
constexpr unsigned IDS_ZT684_ALARM_DOOR = 2315;
constexpr unsigned IDS_ZT684_NO_STATION = 5082;
constexpr unsigned IDS_ZT684_Q_RESTART = 1179;
constexpr unsigned IDS_ZT684_REQ_RESTART = 1120;
constexpr unsigned IDS_ZT684_Q_ERASE = 1182;
constexpr unsigned IDS_ZT684_Q_RESET_RAIN = 1183;
constexpr unsigned IDS_ZT684_REQ_RESET_RAIN = 1123;
constexpr unsigned IDS_ZT684_REQ_READ_DATA = 1124;
// The firmware steps: "Odczyt pliku z danymi do programowania ..." ... "Błąd weryfikacji
// pamięci FLASH", one id per step in the order of the progress codes (7418 has none).
constexpr unsigned IDS_ZT684_FW_STEP_FIRST = 1962;
// Both ends count, giving 1973 - 1962 + 1 = 12 texts; the zero-based step k has id 1962 + k, so
// the fifth step gives 1966. Code 7418 has to be handled before such arithmetic, since it has no
// text in the run.
constexpr unsigned IDS_ZT684_FW_STEP_LAST = 1973;
// The software versions window's columns.
constexpr unsigned IDS_UPDATE_REPORT_DEVICE = 4952;
constexpr unsigned IDS_UPDATE_REPORT_COMPONENT = 4953;
constexpr unsigned IDS_UPDATE_REPORT_VERSION = 4954;
constexpr unsigned IDS_UPDATE_REPORT_TYPE = 4955;
// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
// The incomplete string_row is enough to declare this function, but a caller that uses the
// returned span needs the full type, and so must include ui/strings.h itself.
std::span<const string_row> device_strings();

} // namespace vqxw
