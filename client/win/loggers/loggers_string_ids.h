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

// ---- The ZT516 radio network: its device class and data view ----
constexpr unsigned IDS_ZT516_NO_LOGGER = 2706;
constexpr unsigned IDS_ZT516_CMD_INTERFACE_INFO = 2545;
constexpr unsigned IDS_ZT516_CMD_INTERFACE_CHANNEL = 2546;
constexpr unsigned IDS_ZT516_CMD_INTERFACE_SETTINGS = 2547;
constexpr unsigned IDS_ZT516_CMD_LOGGER_CONFIG = 2549;
constexpr unsigned IDS_ZT516_CMD_LOG_SETTINGS = 2561;
constexpr unsigned IDS_ZT516_CMD_VOLTAGE = 3872;
constexpr unsigned IDS_ZT516_CMD_NOISE = 2552;
constexpr unsigned IDS_ZT516_CMD_FINDER = 2557;
constexpr unsigned IDS_ZT516_CMD_ERASE = 2562;
constexpr unsigned IDS_ZT516_CMD_CLEAR_ALARMS = 2563;
constexpr unsigned IDS_ZT516_CMD_POWER_LOSS = 492;
constexpr unsigned IDS_ZT516_CMD_SET_CLOCK = 2564;
constexpr unsigned IDS_ZT516_CMD_CLOCK_COUNTER = 2560;
constexpr unsigned IDS_ZT516_CMD_ADVANCED = 2565;
constexpr unsigned IDS_ZT516_CMD_SIMULATOR = 3378;
constexpr unsigned IDS_ZT516_REQ_REFRESH_LIST = 2570;
constexpr unsigned IDS_ZT516_REQ_SET_ADDRESS = 2569;
constexpr unsigned IDS_ZT516_REQ_REFRESH_SELECTED = 3383;
constexpr unsigned IDS_ZT516_REQ_READ_INTERFACE = 2575;
constexpr unsigned IDS_ZT516_ASK_ERASE = 5141;
constexpr unsigned IDS_ZT516_ASK_CLEAR_ALARMS = 2566;
constexpr unsigned IDS_ZT516_REQ_ERASE = 2567;
constexpr unsigned IDS_ZT516_REQ_CLEAR_ALARMS = 2568;
constexpr unsigned IDS_ZT516_CLOCK_BACK = 5191;
constexpr unsigned IDS_ZT516_ASK_SET_CLOCK = 5180;
constexpr unsigned IDS_ZT516_REMARK_LOG_ERROR = 2577;
constexpr unsigned IDS_ZT516_REMARK_T_ALARM = 2578;
constexpr unsigned IDS_ZT516_REMARK_RH_ALARM = 2579;
constexpr unsigned IDS_ZT516_REMARK_CLOCK = 2580;
constexpr unsigned IDS_ZT516_REMARK_T_LOW = 2582;
constexpr unsigned IDS_ZT516_REMARK_T_HIGH = 2583;
constexpr unsigned IDS_ZT516_REMARK_RH_LOW = 2584;
constexpr unsigned IDS_ZT516_REMARK_RH_HIGH = 2585;
constexpr unsigned IDS_ZT516_REMARK_T_ERROR = 2586;
constexpr unsigned IDS_ZT516_REMARK_IN_ERROR = 3869;
constexpr unsigned IDS_ZT516_REMARK_RH_ERROR = 2587;
constexpr unsigned IDS_ZT516_REMARK_FLASH0 = 2588;
constexpr unsigned IDS_ZT516_REMARK_FLASH1 = 2589;
constexpr unsigned IDS_ZT516_REMARK_EEPROM = 2590;
constexpr unsigned IDS_ZT516_REMARK_BATTERY_WEAK = 2720;
constexpr unsigned IDS_ZT516_REMARK_BATTERY_OVERLOAD = 2721;
constexpr unsigned IDS_ZT516_REMARK_BATTERY_BAD = 2591;
constexpr unsigned IDS_ZT516_REMARK_RESET = 2736;
constexpr unsigned IDS_ZT516_REMARK_RELAY_POWER = 2814;
constexpr unsigned IDS_ZT516_MEASURE_ERROR = 2594;
constexpr unsigned IDS_ZT516_COL_ADDRESS = 203;
constexpr unsigned IDS_ZT516_COL_T = 232;
constexpr unsigned IDS_ZT516_COL_INPUT = 3874;
constexpr unsigned IDS_ZT516_COL_RH = 233;
constexpr unsigned IDS_ZT516_COL_DEW = 234;
constexpr unsigned IDS_ZT516_COL_LOGGING = 237;
constexpr unsigned IDS_ZT516_COL_MODE = 238;
constexpr unsigned IDS_ZT516_COL_QUALITY = 380;
constexpr unsigned IDS_ZT516_COL_SIGNAL = 464;
constexpr unsigned IDS_ZT516_COL_REMARKS = 241;
constexpr unsigned IDS_ZT516_COL_NAME = 384;
constexpr unsigned IDS_ZT516_LOG_FAULT = 5405;
constexpr unsigned IDS_ZT516_LOG_MINUTES = 5406;
constexpr unsigned IDS_ZT516_LOG_OFF = 5407;
constexpr unsigned IDS_ZT516_SIGNAL_VERY_WEAK = 460;
constexpr unsigned IDS_ZT516_SIGNAL_ENOUGH = 461;
constexpr unsigned IDS_ZT516_SIGNAL_GOOD = 462;
constexpr unsigned IDS_ZT516_SIGNAL_VERY_GOOD = 463;
constexpr unsigned IDS_ZT516_NO_REMARKS = 123;
constexpr unsigned IDS_ZT516_NO_NAME = 124;
constexpr unsigned IDS_ZT516_SELECTED = 227;
constexpr unsigned IDS_ZT516_BAD_FIRMWARE = 228;
constexpr unsigned IDS_ZT516_RELAY_NO_POWER = 2780;
constexpr unsigned IDS_ZT516_NONE_SELECTED = 224;
constexpr unsigned IDS_ZT516_NO_INTERFACE = 219;
constexpr unsigned IDS_ZT516_NO_COMMUNICATION = 210;
constexpr unsigned IDS_ZT516_WAITING_FOR = 459;
constexpr unsigned IDS_ZT516_READING_LOGGER = 243;
constexpr unsigned IDS_ZT516_NEXT_CHECK = 209;
constexpr unsigned IDS_ZT516_READING_ALL = 211;
constexpr unsigned IDS_ZT516_AUTO_READ = 1406;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> loggers_strings();

} // namespace vqxw
