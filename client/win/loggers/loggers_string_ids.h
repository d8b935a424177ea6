// The string ids of the logger devices' folder (its texts in loggers_strings.cpp).
#pragma once

#include <span>

namespace vqxw {

// ---- The SMS module's states (sms_module_state.h): codes 0-10, then any higher code ----
constexpr unsigned IDS_SMS_STATE_QUEUE_EMPTY = 4406;
constexpr unsigned IDS_SMS_STATE_QUEUED = 4407;
constexpr unsigned IDS_SMS_STATE_RETRY = 4408;
constexpr unsigned IDS_SMS_STATE_OK = 4409;
constexpr unsigned IDS_SMS_STATE_SEND_ERROR = 4410;
constexpr unsigned IDS_SMS_STATE_TIMEOUT = 4411;
constexpr unsigned IDS_SMS_STATE_NO_MODEM = 4412;
constexpr unsigned IDS_SMS_STATE_NO_RECIPIENT = 4413;
constexpr unsigned IDS_SMS_STATE_NO_REPORT = 4414;
constexpr unsigned IDS_SMS_STATE_QUEUE_FULL = 4415;
constexpr unsigned IDS_SMS_STATE_SENDING = 4416;
constexpr unsigned IDS_SMS_STATE_UNKNOWN = 4417;

// ---- The ZT512 Wi-Fi logger panel (zt512_device.h) and its logger list view ----
constexpr unsigned IDS_ZT512_ALARM_NO_LOGGER = 3243;
constexpr unsigned IDS_ZT512_ALARM_T_LO = 3244;
constexpr unsigned IDS_ZT512_ALARM_T_HI = 3245;
constexpr unsigned IDS_ZT512_ALARM_RH_LO = 3246;
constexpr unsigned IDS_ZT512_ALARM_RH_HI = 3247;
constexpr unsigned IDS_ZT512_ALARM_POWER = 3248;
constexpr unsigned IDS_ZT512_ALARM_DOOR = 3249;
constexpr unsigned IDS_ZT512_ALARM_ABSENT = 2935;
constexpr unsigned IDS_ZT512_CMD_CLEAR_ALARMS = 3289;
constexpr unsigned IDS_ZT512_CMD_CLEAR_ERRORS = 3290;
constexpr unsigned IDS_ZT512_CMD_CLEAR_COUNTERS = 3295;
constexpr unsigned IDS_ZT512_CMD_SIGNAL = 795;
constexpr unsigned IDS_ZT512_CMD_CANCEL_PENDING = 733;
constexpr unsigned IDS_ZT512_CMD_DELETE = 3293;
constexpr unsigned IDS_ZT512_CMD_WIFI_CONFIG = 2937;
constexpr unsigned IDS_ZT512_CMD_DIAGNOSTICS = 3165;
constexpr unsigned IDS_ZT512_CMD_FACTORY = 3950;
constexpr unsigned IDS_ZT512_CMD_FIRMWARE = 803;
constexpr unsigned IDS_ZT512_EV_CLEAR_ALARMS = 3291;
constexpr unsigned IDS_ZT512_EV_CLEAR_ERRORS = 3292;
constexpr unsigned IDS_ZT512_EV_DELETE = 3294;
constexpr unsigned IDS_ZT512_EV_CANCEL_PENDING = 5157;
constexpr unsigned IDS_ZT512_ASK_DELETE = 3376;
constexpr unsigned IDS_ZT512_ASK_PENDING = 734;
constexpr unsigned IDS_ZT512_ASK_FACTORY = 62500;
constexpr unsigned IDS_ZT512_CONTACT_PREV = 738;
constexpr unsigned IDS_ZT512_CONTACT_NEXT = 59435;
constexpr unsigned IDS_ZT512_PROBLEM_UNSUPPORTED = 4108;
constexpr unsigned IDS_ZT512_PROBLEM_NO_CONTACT = 3040;
constexpr unsigned IDS_ZT512_PROBLEM_BATTERY = 818;
constexpr unsigned IDS_ZT512_PROBLEM_REC_ERROR = 2840;
constexpr unsigned IDS_ZT512_PROBLEM_POWER = 2940;
constexpr unsigned IDS_ZT512_PROBLEM_T_LO = 2841;
constexpr unsigned IDS_ZT512_PROBLEM_T_HI = 2842;
constexpr unsigned IDS_ZT512_PROBLEM_RH_LO = 2843;
constexpr unsigned IDS_ZT512_PROBLEM_RH_HI = 2844;
constexpr unsigned IDS_ZT512_PROBLEM_DOOR = 3111;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_T_LO = 662;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_T_HI = 663;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_RH_LO = 664;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_RH_HI = 665;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_DOOR = 3115;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_POWER = 816;
constexpr unsigned IDS_ZT512_PROBLEM_FLASH0 = 2845;
constexpr unsigned IDS_ZT512_PROBLEM_FLASH1 = 2846;
constexpr unsigned IDS_ZT512_PROBLEM_T_MEAS = 2847;
constexpr unsigned IDS_ZT512_PROBLEM_RH_MEAS = 2848;
constexpr unsigned IDS_ZT512_PROBLEM_CLOCK = 2849;
constexpr unsigned IDS_ZT512_PROBLEM_IIC = 2903;
constexpr unsigned IDS_ZT512_PROBLEM_WIFI_VOLTAGE = 735;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_WIFI_VOLTAGE = 2904;
constexpr unsigned IDS_ZT512_PROBLEM_REC_VOLTAGE = 736;
constexpr unsigned IDS_ZT512_PROBLEM_PAST_REC_VOLTAGE = 737;
constexpr unsigned IDS_ZT512_COL_NAME = 650;
constexpr unsigned IDS_ZT512_COL_TYPE = 802;
constexpr unsigned IDS_ZT512_COL_TEMPERATURE = 651;
constexpr unsigned IDS_ZT512_COL_HUMIDITY = 654;
constexpr unsigned IDS_ZT512_COL_DEW_POINT = 658;
constexpr unsigned IDS_ZT512_COL_DOOR = 3119;
constexpr unsigned IDS_ZT512_COL_RECORDING = 661;
constexpr unsigned IDS_ZT512_COL_COMMUNICATION = 659;
constexpr unsigned IDS_ZT512_COL_REMARKS = 660;
constexpr unsigned IDS_ZT512_MEAS_ERROR = 2839;
constexpr unsigned IDS_ZT512_REC_ERROR = 5419;
constexpr unsigned IDS_ZT512_REC_PERIOD = 5420;
constexpr unsigned IDS_ZT512_REC_OFF = 5421;
constexpr unsigned IDS_ZT512_REMARKS_NONE = 666;
constexpr unsigned IDS_ZT512_SETTINGS_PENDING = 61232;
constexpr unsigned IDS_ZT512_CONNECTED_COUNT = 3228;
constexpr unsigned IDS_ZT512_SELECTED = 3162;
constexpr unsigned IDS_ZT512_NONE_SELECTED = 3163;
constexpr unsigned IDS_ZT512_FILTER = 3722;
constexpr unsigned IDS_ZT512_DOOR_OPEN = 62501;
constexpr unsigned IDS_ZT512_DOOR_CLOSED = 62502;

// ---- The ZT527 Wi-Fi logger system (zt527_device.h) ----
constexpr unsigned IDS_ZT527_ALARM_ABSENT = 3394;
constexpr unsigned IDS_ZT527_ALARM_NO_LOGGER = 3395;
constexpr unsigned IDS_ZT527_ALARM_LO = 3396;
constexpr unsigned IDS_ZT527_ALARM_HI = 3397;
constexpr unsigned IDS_ZT527_ALARM_POWER = 3398;
constexpr unsigned IDS_ZT527_EV_READ_AFTER_FAILURE = 3898;
constexpr unsigned IDS_ZT527_CMD_READ_AFTER_FAILURE = 492;
constexpr unsigned IDS_ZT527_CMD_WIFI_CONFIG = 3393;
constexpr unsigned IDS_ZT527_CMD_DIAGNOSTICS = 3390;
constexpr unsigned IDS_ZT527_ASK_DELETE = 3400;
constexpr unsigned IDS_ZT527_ASK_PENDING = 3391;
constexpr unsigned IDS_ZT527_CONTACT_PREV = 3399;
constexpr unsigned IDS_ZT527_CONTACT_NEXT = 59438;
constexpr unsigned IDS_ZT527_CH_TEMPERATURE = 3420;
constexpr unsigned IDS_ZT527_CH_HUMIDITY = 3421;
constexpr unsigned IDS_ZT527_CH_PRESSURE = 3422;
constexpr unsigned IDS_ZT527_CH_WIND_DIRECTION = 3423;
constexpr unsigned IDS_ZT527_CH_WIND_SPEED = 3424;
constexpr unsigned IDS_ZT527_CH_RADIATION = 3425;
constexpr unsigned IDS_ZT527_CH_ILLUMINANCE = 3426;
constexpr unsigned IDS_ZT527_CH_RAIN = 3427;
constexpr unsigned IDS_ZT527_CH_UV = 3428;
constexpr unsigned IDS_ZT527_CH_INPUT = 3429;
constexpr unsigned IDS_ZT527_CH_BINARY = 3430;
constexpr unsigned IDS_ZT527_PROBLEM_NO_CONTACT = 3401;
constexpr unsigned IDS_ZT527_PROBLEM_BATTERY = 3402;
constexpr unsigned IDS_ZT527_PROBLEM_REC_ERROR = 3403;
constexpr unsigned IDS_ZT527_PROBLEM_LO = 3405;
constexpr unsigned IDS_ZT527_PROBLEM_HI = 3406;
constexpr unsigned IDS_ZT527_PROBLEM_PAST_LO = 3407;
constexpr unsigned IDS_ZT527_PROBLEM_PAST_HI = 3408;
constexpr unsigned IDS_ZT527_PROBLEM_MEAS = 3409;
constexpr unsigned IDS_ZT527_PROBLEM_POWER = 3410;
constexpr unsigned IDS_ZT527_PROBLEM_PAST_POWER = 3411;
constexpr unsigned IDS_ZT527_PROBLEM_FLASH0 = 3412;
constexpr unsigned IDS_ZT527_PROBLEM_FLASH1 = 3413;
constexpr unsigned IDS_ZT527_PROBLEM_FLASH2 = 3552;
constexpr unsigned IDS_ZT527_PROBLEM_FLASH3 = 3553;
constexpr unsigned IDS_ZT527_PROBLEM_CLOCK = 3414;
constexpr unsigned IDS_ZT527_PROBLEM_IIC = 3415;
constexpr unsigned IDS_ZT527_PROBLEM_WIFI_VOLTAGE = 3416;
constexpr unsigned IDS_ZT527_PROBLEM_PAST_WIFI_VOLTAGE = 3419;
constexpr unsigned IDS_ZT527_PROBLEM_REC_VOLTAGE = 3417;
constexpr unsigned IDS_ZT527_PROBLEM_PAST_REC_VOLTAGE = 3418;
constexpr unsigned IDS_ZT527_OP_ERROR_1 = 62503;
constexpr unsigned IDS_ZT527_OP_ERROR_2 = 62504;
constexpr unsigned IDS_ZT527_OP_ERROR_3 = 62505;
constexpr unsigned IDS_ZT527_OP_ERROR_4 = 62506;
constexpr unsigned IDS_ZT527_OP_ERROR_5 = 62507;
constexpr unsigned IDS_ZT527_OP_ERROR_6 = 62508;
constexpr unsigned IDS_ZT527_OP_ERROR_7 = 62509;
constexpr unsigned IDS_ZT527_READING = 4125;
constexpr unsigned IDS_ZT527_READING_PERCENT = 4126;
constexpr unsigned IDS_ZT527_SETTINGS_PENDING = 61225;

// ---- The ZT527 logger list view (view_wifi_logger_list.h) ----
constexpr unsigned IDS_ZT527_COL_NAME = 3431;
constexpr unsigned IDS_ZT527_COL_COMMUNICATION = 3432;
constexpr unsigned IDS_ZT527_COL_REMARKS = 3433;
constexpr unsigned IDS_ZT527_COL_RECORDING = 3434;
constexpr unsigned IDS_ZT527_COL_TYPE = 3435;
constexpr unsigned IDS_ZT527_COL_VALUES = 3436;
constexpr unsigned IDS_ZT527_REMARKS_NONE = 3437;
constexpr unsigned IDS_ZT527_SELECTED = 3438;
constexpr unsigned IDS_ZT527_NONE_SELECTED = 3439;
constexpr unsigned IDS_ZT527_CONNECTED_COUNT = 3440;
constexpr unsigned IDS_ZT527_REC_ERROR = 5425;
constexpr unsigned IDS_ZT527_REC_PERIOD = 5426;
constexpr unsigned IDS_ZT527_REC_OFF = 5427;

// ---- The ZT512 panel's Wi-Fi module (zt512_device.h) ----
constexpr unsigned IDS_ZT512_WIFI_VERSION_OLD = 62510;
constexpr unsigned IDS_ZT512_WIFI_ASK_UPDATE = 62511;
constexpr unsigned IDS_ZT512_WIFI_CURRENT = 62512;
constexpr unsigned IDS_ZT512_WIFI_ASK_SERVER_UPDATE = 62513;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> loggers_strings();

} // namespace vqxw
