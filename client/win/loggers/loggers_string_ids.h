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

// ---- The ZT514 GSM loggers (zt514_device.h, view_zt514_list.h) ----
constexpr unsigned IDS_ZT514_FN_CLEAR_ALARMS = 3291;
constexpr unsigned IDS_ZT514_FN_CLEAR_ERRORS = 3292;
constexpr unsigned IDS_ZT514_FN_REMOVE = 3294;
constexpr unsigned IDS_ZT514_FN_CANCEL = 5157;
constexpr unsigned IDS_ZT514_FN_READ_SMS = 3336;
constexpr unsigned IDS_ZT514_FN_SMS_TEST = 3358;
constexpr unsigned IDS_ZT514_FN_DELETE_SMS = 3922;
constexpr unsigned IDS_ZT514_NO_LOGGER = 3024;
constexpr unsigned IDS_ZT514_THRESHOLD_LOW = 867;
constexpr unsigned IDS_ZT514_THRESHOLD_HIGH = 905;
constexpr unsigned IDS_ZT514_SUPPLY_ALARM = 3025;
constexpr unsigned IDS_ZT514_ABSENT_LOGGER = 2957;
constexpr unsigned IDS_ZT514_CMD_CLEAR_ALARMS = 3289;
constexpr unsigned IDS_ZT514_CMD_CLEAR_ERRORS = 3290;
constexpr unsigned IDS_ZT514_CMD_CLEAR_COUNTERS = 3295;
constexpr unsigned IDS_ZT514_CMD_SMS_SEEN = 3296;
constexpr unsigned IDS_ZT514_CMD_DELETE_SMS = 3921;
constexpr unsigned IDS_ZT514_CMD_SMS_TEST = 3359;
constexpr unsigned IDS_ZT514_CMD_OPERATOR_CODE = 3365;
constexpr unsigned IDS_ZT514_CMD_CANCEL_PENDING = 733;
constexpr unsigned IDS_ZT514_CMD_REMOVE = 3293;
constexpr unsigned IDS_ZT514_CMD_READ_SMS = 3335;
constexpr unsigned IDS_ZT514_ASK_REMOVE = 3375;
constexpr unsigned IDS_ZT514_IN_TEMPERATURE = 963;
constexpr unsigned IDS_ZT514_IN_HUMIDITY = 964;
constexpr unsigned IDS_ZT514_IN_PRESSURE = 965;
constexpr unsigned IDS_ZT514_IN_ILLUMINANCE = 969;
constexpr unsigned IDS_ZT514_IN_RADIATION = 968;
constexpr unsigned IDS_ZT514_IN_UV = 971;
constexpr unsigned IDS_ZT514_IN_RAIN = 970;
constexpr unsigned IDS_ZT514_IN_WIND_SPEED = 967;
constexpr unsigned IDS_ZT514_IN_WIND_DIR = 966;
constexpr unsigned IDS_ZT514_IN_INPUT = 972;
constexpr unsigned IDS_ZT514_UNSUPPORTED = 4108;
constexpr unsigned IDS_ZT514_NO_CONTACT = 3041;
constexpr unsigned IDS_ZT514_OP_ERROR_1 = 4109;
constexpr unsigned IDS_ZT514_OP_ERROR_2 = 4110;
constexpr unsigned IDS_ZT514_OP_ERROR_3 = 4111;
constexpr unsigned IDS_ZT514_OP_ERROR_4 = 4112;
constexpr unsigned IDS_ZT514_OP_ERROR_5 = 4113;
constexpr unsigned IDS_ZT514_OP_ERROR_6 = 4114;
constexpr unsigned IDS_ZT514_OP_ERROR_7 = 4115;
constexpr unsigned IDS_ZT514_OP_ERROR_8 = 4116;
constexpr unsigned IDS_ZT514_OP_ERROR_9 = 4117;
constexpr unsigned IDS_ZT514_OP_ERROR_10 = 4118;
constexpr unsigned IDS_ZT514_OP_ERROR_11 = 4119;
constexpr unsigned IDS_ZT514_OP_ERROR_12 = 4120;
constexpr unsigned IDS_ZT514_LOW_BATTERY = 926;
constexpr unsigned IDS_ZT514_LOGGING_ENDED = 2963;
constexpr unsigned IDS_ZT514_SUPPLY_LOST = 2973;
constexpr unsigned IDS_ZT514_SUPPLY_LOST_PAST = 927;
constexpr unsigned IDS_ZT514_ALARM_LOW = 3022;
constexpr unsigned IDS_ZT514_ALARM_HIGH = 3023;
constexpr unsigned IDS_ZT514_ALARM_LOW_PAST = 951;
constexpr unsigned IDS_ZT514_ALARM_HIGH_PAST = 952;
constexpr unsigned IDS_ZT514_SIM_PIN = 3370;
constexpr unsigned IDS_ZT514_FLASH0 = 2968;
constexpr unsigned IDS_ZT514_FLASH1 = 2969;
constexpr unsigned IDS_ZT514_FLASH2 = 3028;
constexpr unsigned IDS_ZT514_FLASH3 = 3029;
constexpr unsigned IDS_ZT514_MEASUREMENT_ERROR = 953;
constexpr unsigned IDS_ZT514_CLOCK_ERROR = 2972;
constexpr unsigned IDS_ZT514_IIC_ERROR = 2974;
constexpr unsigned IDS_ZT514_GSM_VOLTAGE = 855;
constexpr unsigned IDS_ZT514_GSM_VOLTAGE_PAST = 2975;
constexpr unsigned IDS_ZT514_LOG_VOLTAGE = 856;
constexpr unsigned IDS_ZT514_LOG_VOLTAGE_PAST = 857;
constexpr unsigned IDS_ZT514_BACKUP_BATTERY = 997;
constexpr unsigned IDS_ZT514_BACKUP_BATTERY_PAST = 3371;
constexpr unsigned IDS_ZT514_READ_SMS_IN_DB = 999;
constexpr unsigned IDS_ZT514_READING_PERCENT = 4124;
constexpr unsigned IDS_ZT514_READING = 4123;
constexpr unsigned IDS_ZT514_USB_PAUSED = 3241;
constexpr unsigned IDS_ZT514_SMS_ON_SIM = 3242;
constexpr unsigned IDS_ZT514_SETTINGS_PENDING = 61200;
constexpr unsigned IDS_ZT514_COL_NAME = 842;
constexpr unsigned IDS_ZT514_COL_TYPE = 925;
constexpr unsigned IDS_ZT514_COL_VALUES = 954;
constexpr unsigned IDS_ZT514_COL_LOGGING = 848;
constexpr unsigned IDS_ZT514_COL_CONTACT = 846;
constexpr unsigned IDS_ZT514_COL_NOTES = 847;
constexpr unsigned IDS_ZT514_LOGGING_ERROR = 5422;
constexpr unsigned IDS_ZT514_LOGGING_PERIOD = 5423;
constexpr unsigned IDS_ZT514_LOGGING_OFF = 5424;
constexpr unsigned IDS_ZT514_NOTES_NONE = 853;
constexpr unsigned IDS_ZT514_NONE_SELECTED = 3236;
constexpr unsigned IDS_ZT514_SELECTED = 3235;
constexpr unsigned IDS_ZT514_CONNECTED_COUNT = 3237;
constexpr unsigned IDS_ZT514_FILTER_LABEL = 62600;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> loggers_strings();

} // namespace vqxw
