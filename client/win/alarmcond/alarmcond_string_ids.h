// The string ids of the alarmcond folder's texts. The rows are in alarmcond_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The alarm condition records.
constexpr unsigned IDS_ALARM_NO_COMMUNICATION = 2165;

// The alarm sheet and its lists (then the groups, the output choice and the alarm texts).
constexpr unsigned IDS_ALARMS_SHEET = 1008;
constexpr unsigned IDS_ALARMS_PAGE_GROUPS = 4695;
constexpr unsigned IDS_ALARMS_PAGE_REPORT = 3230;
constexpr unsigned IDS_ALARMS_PAGE_GENERAL = 2723;
constexpr unsigned IDS_ALARMS_PAGE_DEVICE = 1308;
constexpr unsigned IDS_ALARMS_PAGE_VAR = 1309;
constexpr unsigned IDS_ALARMS_PAGE_DB = 2686;
constexpr unsigned IDS_ALARMS_PAGE_LOG = 1482;
constexpr unsigned IDS_ALARMS_DB_NAME = 2952;
constexpr unsigned IDS_ALARMS_GROUP = 4697;
constexpr unsigned IDS_ALARMS_DB_VARIABLE = 2687;
constexpr unsigned IDS_ALARMS_DB_INTERVAL = 2689;
constexpr unsigned IDS_ALARMS_OUTPUTS = 2714;
constexpr unsigned IDS_ALARMS_REACTION = 2090;
constexpr unsigned IDS_ALARMS_DEVICE_NAME = 2950;
constexpr unsigned IDS_ALARMS_DEVICE = 2949;
constexpr unsigned IDS_ALARMS_DEVICE_EVENT = 5435;
constexpr unsigned IDS_ALARMS_DEVICE_DELAY = 2715;
constexpr unsigned IDS_ALARMS_GENERAL_NAME = 44;
constexpr unsigned IDS_ALARMS_GENERAL_EXCEPTIONS = 47;
constexpr unsigned IDS_ALARMS_GENERAL_REACTION = 46;
constexpr unsigned IDS_ALARMS_LOG_NAME = 4634;
constexpr unsigned IDS_ALARMS_LOG_VARIABLE = 2102;
constexpr unsigned IDS_ALARMS_LOG_THRESHOLD = 2104;
constexpr unsigned IDS_ALARMS_REPORT_NAME = 3231;
constexpr unsigned IDS_ALARMS_REPORT_INTERVAL = 3344;
constexpr unsigned IDS_ALARMS_REPORT_PARTS = 3232;
constexpr unsigned IDS_ALARMS_VAR_NAME = 2951;
constexpr unsigned IDS_ALARMS_VAR_VARIABLE = 2091;
constexpr unsigned IDS_ALARMS_VAR_THRESHOLD = 2094;
constexpr unsigned IDS_ALARMS_VAR_HYSTERESIS = 2095;
constexpr unsigned IDS_ALARMS_VAR_DELAY = 2096;
constexpr unsigned IDS_ALARMS_NO_NAME = 90;
constexpr unsigned IDS_ALARMS_CONFIG_ERROR_NAME = 307;
constexpr unsigned IDS_ALARMS_REACTION_BOTH = 2979;
constexpr unsigned IDS_ALARMS_REACTION_ON = 2052;
constexpr unsigned IDS_ALARMS_REACTION_OFF = 2053;
constexpr unsigned IDS_ALARMS_GENERAL_YES = 826;
constexpr unsigned IDS_ALARMS_REPORT_YES = 3239;
constexpr unsigned IDS_ALARMS_CONFIG_ERROR = 310;
constexpr unsigned IDS_ALARMS_SELECT_DB = 368;
constexpr unsigned IDS_ALARMS_SELECT_DEVICE = 281;
constexpr unsigned IDS_ALARMS_SELECT_GENERAL = 385;
constexpr unsigned IDS_ALARMS_SELECT_LOG = 4635;
constexpr unsigned IDS_ALARMS_SELECT_VAR = 283;
constexpr unsigned IDS_ALARMS_SELECT_REPORT = 3348;
constexpr unsigned IDS_ALARMS_CHANGED = 282;
constexpr unsigned IDS_ALARMS_REPORT_CHANGED = 3349;
constexpr unsigned IDS_ALARMS_OPTIONS_OUTPUT = 2100;
constexpr unsigned IDS_ALARMS_ACTIVE = 2101;
// The alarm groups.
constexpr unsigned IDS_ALARM_GROUP_NAME_COLUMN = 4696;
constexpr unsigned IDS_ALARM_GROUP_NO_NAME = 4694;
constexpr unsigned IDS_ALARM_GROUP_KIND_COLUMN = 4710;
constexpr unsigned IDS_ALARM_GROUP_KIND_VAR = 4698;
constexpr unsigned IDS_ALARM_GROUP_KIND_DEVICE = 4699;
constexpr unsigned IDS_ALARM_GROUP_KIND_LOG = 4700;
constexpr unsigned IDS_ALARM_GROUP_KIND_DB = 4701;
constexpr unsigned IDS_ALARM_GROUP_NAME_MISSING = 4692;
constexpr unsigned IDS_ALARM_GROUP_NAME_CHARS = 4693;
constexpr unsigned IDS_ALARM_GROUP_NO_VARIABLE = 4709;
// The output choice for one alarm.
constexpr unsigned IDS_ALARM_OUT_ADD_NEXT = 5321;
constexpr unsigned IDS_ALARM_OUT_NOT_CHOSEN = 825;
// The groups and outputs texts of an alarm.
constexpr unsigned IDS_ALARM_OUTPUTS_OTHER = 91;
constexpr unsigned IDS_ALARM_OUTPUTS_COUNT = 836;
// "OK" is the logged-data folder's row (2051), which every program of this folder registers.
constexpr unsigned IDS_ALARM_OUT_ADD_OK = 2051;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> alarmcond_strings();

} // namespace vqxw
