// The string ids of the alarmcond folder's texts. The rows are in alarmcond_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The alarm condition records.
constexpr unsigned IDS_ALARM_NO_COMMUNICATION = 2165;

// The alarm sheet and its lists (then the groups, the output choice and the alarm texts).
constexpr unsigned IDS_ALARMS_SHEET = 1008;
// The page numbers follow no pattern (4695, 3230, 2723, 1308, 1309, 2686, 1482), so a page's text
// has to be picked by its constant and never by a base number plus the page index.
constexpr unsigned IDS_ALARMS_PAGE_GROUPS = 4695;
constexpr unsigned IDS_ALARMS_PAGE_REPORT = 3230;
constexpr unsigned IDS_ALARMS_PAGE_GENERAL = 2723;
constexpr unsigned IDS_ALARMS_PAGE_DEVICE = 1308;
constexpr unsigned IDS_ALARMS_PAGE_VAR = 1309;
constexpr unsigned IDS_ALARMS_PAGE_DB = 2686;
constexpr unsigned IDS_ALARMS_PAGE_LOG = 1482;
// Each alarm kind has a name id of its own (2952 here, then 2950, 44, 4634, 3231 and 2951), so
// changing the text of one leaves the others as they are.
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
// 2094, 2095 and 2096 run on from the threshold to the delay, but the variable's own id is 2091,
// so the run does not start at the first id of this group.
constexpr unsigned IDS_ALARMS_VAR_HYSTERESIS = 2095;
constexpr unsigned IDS_ALARMS_VAR_DELAY = 2096;
constexpr unsigned IDS_ALARMS_NO_NAME = 90;
constexpr unsigned IDS_ALARMS_CONFIG_ERROR_NAME = 307;
// On is 2052 and off is 2053. Adding a 0/1 flag to 2052 would therefore give the "on" text for 0
// and the "off" text for 1, and the id for both lies elsewhere, at 2979.
constexpr unsigned IDS_ALARMS_REACTION_BOTH = 2979;
constexpr unsigned IDS_ALARMS_REACTION_ON = 2052;
constexpr unsigned IDS_ALARMS_REACTION_OFF = 2053;
constexpr unsigned IDS_ALARMS_GENERAL_YES = 826;
constexpr unsigned IDS_ALARMS_REPORT_YES = 3239;
constexpr unsigned IDS_ALARMS_CONFIG_ERROR = 310;
// Choose these by name, because their neighbours belong to other texts: 281 is the device one and
// 283 the variable one, while 282 between them is IDS_ALARMS_CHANGED.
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
// The four kinds run from 4698 to 4701 in the order variable, device, log, database. The kind ids
// of the active alarms panel (4786 onwards) keep that order but have a gap, so an offset that
// works here does not work there.
constexpr unsigned IDS_ALARM_GROUP_KIND_VAR = 4698;
constexpr unsigned IDS_ALARM_GROUP_KIND_DEVICE = 4699;
constexpr unsigned IDS_ALARM_GROUP_KIND_LOG = 4700;
constexpr unsigned IDS_ALARM_GROUP_KIND_DB = 4701;
constexpr unsigned IDS_ALARM_GROUP_NAME_MISSING = 4692;
constexpr unsigned IDS_ALARM_GROUP_NAME_CHARS = 4693;
constexpr unsigned IDS_ALARM_GROUP_NO_VARIABLE = 4709;
// The output choice for one alarm.
constexpr unsigned IDS_ALARM_OUT_ADD_NEXT = 5321;
// This is 825 and IDS_ALARMS_GENERAL_YES is 826. The two are neighbours by number although they
// are declared in different groups, so look through the whole header before taking a number that
// seems free.
constexpr unsigned IDS_ALARM_OUT_NOT_CHOSEN = 825;
// The groups and outputs texts of an alarm.
constexpr unsigned IDS_ALARM_OUTPUTS_OTHER = 91;
constexpr unsigned IDS_ALARM_OUTPUTS_COUNT = 836;
// The output choice's OK button while no parameters of the alarm's own follow (no number of
// its own: the folder's block).
constexpr unsigned IDS_ALARM_OUT_ADD_OK = 61894;
// The alarm output definitions and their dialogs.
constexpr unsigned IDS_ALARMOUT_REPEAT_INTERVAL = 244;
// This row is itself a subject line ("vqx: alarm"), whereas the ids around it are complaints about
// a missing or bad entry. Rewording it changes a default value and not a message.
constexpr unsigned IDS_ALARMOUT_DEFAULT_SUBJECT = 92;
constexpr unsigned IDS_ALARMOUT_NO_SMTP_HOST = 1207;
// The port has a text for a wrong value, while the host, user, password, sender, recipient and
// subject have texts for a missing one. Its number also stands outside their run from 1207 to
// 1212.
constexpr unsigned IDS_ALARMOUT_BAD_SMTP_PORT = 2737;
constexpr unsigned IDS_ALARMOUT_NO_SMTP_USER = 1208;
constexpr unsigned IDS_ALARMOUT_NO_SMTP_PASSWORD = 1209;
constexpr unsigned IDS_ALARMOUT_NO_SENDER = 1210;
constexpr unsigned IDS_ALARMOUT_NO_RECIPIENT = 1211;
constexpr unsigned IDS_ALARMOUT_NO_SUBJECT = 1212;
// The text says that no kind of transport was chosen. IDS_ALARMOUT_NO_TRANSPORTS, one letter
// longer, says that the server offers none at all, so swapping the two would send the user to the
// wrong place.
constexpr unsigned IDS_ALARMOUT_NO_TRANSPORT = 2618;
constexpr unsigned IDS_ALARMOUT_NO_GSM_MODEM = 1213;
constexpr unsigned IDS_ALARMOUT_CHOOSE_MODEM = 1214;
constexpr unsigned IDS_ALARMOUT_NO_SMS_NUMBER = 1215;
// The text is a format with one %s for the refused number, and it lists the accepted characters: 0
// to 9, #, * and +. A check that accepts another character needs this text changed with it.
constexpr unsigned IDS_ALARMOUT_SMS_BAD_CHAR = 4857;
// Unlike its neighbours this text is a question: it names the number through %s and asks whether
// to continue. It needs a message box with a yes and a no, since an odd length is not refused
// outright.
constexpr unsigned IDS_ALARMOUT_SMS_ODD_LENGTH = 4856;
// The limits 1 and 20 are written into the text, both included, so a check with other limits would
// contradict what the user reads.
constexpr unsigned IDS_ALARMOUT_SMS_LIMIT = 387;
constexpr unsigned IDS_ALARMOUT_NO_MODEMS = 1206;
// The rows of 1661, 1662 and 1663 are single lower-case nouns for a program, a telephone and a
// sound. They are names to show or build on, not messages.
constexpr unsigned IDS_ALARMOUT_PHONE_NAME = 1662;
constexpr unsigned IDS_ALARMOUT_CHOOSE_PHONE = 1218;
constexpr unsigned IDS_ALARMOUT_NO_PHONE_NUMBER = 1219;
// Two different times are meant: 1220 complains about the missing delay before playing starts, and
// 1221 about the missing length of the playing.
constexpr unsigned IDS_ALARMOUT_NO_PLAY_DELAY = 1220;
constexpr unsigned IDS_ALARMOUT_NO_PLAY_TIME = 1221;
constexpr unsigned IDS_ALARMOUT_NO_AUDIO = 1222;
constexpr unsigned IDS_ALARMOUT_SOUND_NAME = 1663;
constexpr unsigned IDS_ALARMOUT_CHOOSE_AUDIO = 1223;
constexpr unsigned IDS_ALARMOUT_EXEC_NAME = 1661;
// Each of these seven "none present" ids is followed by its "choose one" id in the block below,
// one number higher: 2454 and 2455 for ZT681, 1216 and 1217 for ZT416. The order of declaration is
// not the order of the numbers.
constexpr unsigned IDS_ALARMOUT_NO_ZT681 = 2454;
constexpr unsigned IDS_ALARMOUT_NO_ASC105 = 2614;
constexpr unsigned IDS_ALARMOUT_NO_DWK = 2790;
constexpr unsigned IDS_ALARMOUT_NO_ZT416 = 1216;
constexpr unsigned IDS_ALARMOUT_NO_ZT420 = 2460;
constexpr unsigned IDS_ALARMOUT_NO_ZT432 = 2467;
constexpr unsigned IDS_ALARMOUT_NO_ZT821 = 2488;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT681 = 2455;
// ASC105 and DWK have the same wording in their "choose" rows, yet they keep separate ids, so
// either text can change without touching the other dialog.
constexpr unsigned IDS_ALARMOUT_CHOOSE_ASC105 = 2615;
constexpr unsigned IDS_ALARMOUT_CHOOSE_DWK = 2791;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT416 = 1217;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT420 = 2461;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT432 = 2468;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT821 = 2489;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ACTION = 1195;
constexpr unsigned IDS_ALARMOUT_CHOOSE_RELAY = 2490;
// The text names the range 0 to 2500 seconds with both ends included, so zero is a valid entry
// here, while the pulse range below starts at 1.
constexpr unsigned IDS_ALARMOUT_POSTPONE_RANGE = 295;
// The text allows 1 to 120 seconds. Both limits are plain words in the row and do not follow a
// constant changed elsewhere.
constexpr unsigned IDS_ALARMOUT_PULSE_RANGE = 1674;
constexpr unsigned IDS_ALARMOUT_COLUMN_NAME = 4849;
constexpr unsigned IDS_ALARMOUT_COLUMN_INFO = 4855;
constexpr unsigned IDS_ALARMOUT_PAGE_LABEL = 2027;
// Both deletion texts take the output through one %s and ask for a confirmation. This one also
// warns that alarms use the output and that their configuration will change, so whether the output
// is in use must be known before choosing between them.
constexpr unsigned IDS_ALARMOUT_DELETE_USED = 1555;
constexpr unsigned IDS_ALARMOUT_DELETE = 1545;
// Texts of these windows that have no number of their own (the e-mail dialog's notice of a
// server without transports, the digital-output dialog's notices and caption).
constexpr unsigned IDS_ALARMOUT_NO_TRANSPORTS = 61890;
// This id and the next two take the device through %s, so one text serves several device types,
// whereas the ZT, ASC105 and DWK ids above have the device fixed in their wording or by their id.
constexpr unsigned IDS_ALARMOUT_NO_DOUT_DEVICE = 61891;
constexpr unsigned IDS_ALARMOUT_CHOOSE_DOUT_DEVICE = 61892;
constexpr unsigned IDS_ALARMOUT_DOUT_CAPTION = 61893;
// The per-alarm output dialogs' refusal of a sound file that is not a plain file name.
constexpr unsigned IDS_ALARMACTION_SOUND_FILE = 61897;

// The alarm dialogs' shared lower half: the outputs list, its settings texts, the checks.
constexpr unsigned IDS_ALARMEV_COLUMN_OUTPUT = 814;
constexpr unsigned IDS_ALARMEV_COLUMN_SETTINGS = 824;
constexpr unsigned IDS_ALARMEV_ONLY_LOGGING = 2166;
constexpr unsigned IDS_ALARMEV_NO_STATE = 5077;
constexpr unsigned IDS_ALARMEV_REPORT_NAME_NEEDED = 3352;
constexpr unsigned IDS_ALARMEV_NAME_NEEDED = 2616;
// The nine parameter ids run without a gap from 827 (sound) to 835 (command). The two default
// texts that follow stand apart at 4515 and 5243.
constexpr unsigned IDS_ALARMEV_PARAM_SOUND = 827;
constexpr unsigned IDS_ALARMEV_PARAM_REPEAT = 828;
constexpr unsigned IDS_ALARMEV_PARAM_NUMBER = 829;
constexpr unsigned IDS_ALARMEV_PARAM_PHONE_SOUND = 830;
constexpr unsigned IDS_ALARMEV_PARAM_RECIPIENT = 831;
constexpr unsigned IDS_ALARMEV_PARAM_SUBJECT = 832;
constexpr unsigned IDS_ALARMEV_PARAM_BODY = 833;
constexpr unsigned IDS_ALARMEV_PARAM_SMS_TEXT = 834;
constexpr unsigned IDS_ALARMEV_PARAM_CMD = 835;
constexpr unsigned IDS_ALARMEV_PARAM_DEFAULT_BODY = 4515;
constexpr unsigned IDS_ALARMEV_PARAM_DEFAULT_TEXT = 5243;
// The database, device, global, logged-value and periodical report alarm dialogs (the texts
// 14 of the global events and the report's device entry have no number of their own here).
constexpr unsigned IDS_ALARMDLG_DB_INTERVAL = 367;
constexpr unsigned IDS_ALARMDLG_DB_SET_CAPTION = 646;
constexpr unsigned IDS_ALARMDLG_DB_SET_EDIT_CAPTION = 844;
constexpr unsigned IDS_ALARMDLG_DB_SET_COPY_CAPTION = 4067;
constexpr unsigned IDS_ALARMDLG_CHOOSE_DEVICE = 1197;
constexpr unsigned IDS_ALARMDLG_CHOOSE_EVENT = 1198;
constexpr unsigned IDS_ALARMDLG_NO_EVENT_DEVICES = 1196;
constexpr unsigned IDS_ALARMDLG_DEVICE_SET_EDIT_CAPTION = 841;
constexpr unsigned IDS_ALARMDLG_DEVICE_SET_COPY_CAPTION = 4068;
constexpr unsigned IDS_ALARMDLG_DEVICE_EVENT_COLUMN = 2088;
constexpr unsigned IDS_ALARMDLG_DEVICE_ACTIVE_COLUMN = 2089;
// The default's number, 50, lies between those of events 2 (49) and 3 (51), so a range test over
// the numbers would catch it as well.
constexpr unsigned IDS_ALARMDLG_GENERAL_DEFAULT = 50;
// The suffix is the event number, and the id cannot be computed from it: 0 is 48, 2 is 49, 3 is 51
// and 30 is 52. The suffixes also have gaps, such as 4, 9, 10 and 16 to 20, so a lookup needs a
// case for each event and an answer for the numbers between.
constexpr unsigned IDS_ALARMDLG_GENERAL_0 = 48;
constexpr unsigned IDS_ALARMDLG_GENERAL_1 = 61210;
constexpr unsigned IDS_ALARMDLG_GENERAL_2 = 49;
constexpr unsigned IDS_ALARMDLG_GENERAL_3 = 51;
constexpr unsigned IDS_ALARMDLG_GENERAL_5 = 55;
constexpr unsigned IDS_ALARMDLG_GENERAL_6 = 56;
constexpr unsigned IDS_ALARMDLG_GENERAL_7 = 61211;
constexpr unsigned IDS_ALARMDLG_GENERAL_8 = 61213;
constexpr unsigned IDS_ALARMDLG_GENERAL_11 = 83;
constexpr unsigned IDS_ALARMDLG_GENERAL_12 = 435;
constexpr unsigned IDS_ALARMDLG_GENERAL_13 = 438;
constexpr unsigned IDS_ALARMDLG_GENERAL_14 = 61960;
constexpr unsigned IDS_ALARMDLG_GENERAL_15 = 535;
constexpr unsigned IDS_ALARMDLG_GENERAL_21 = 61224;
constexpr unsigned IDS_ALARMDLG_GENERAL_30 = 52;
constexpr unsigned IDS_ALARMDLG_GENERAL_31 = 80;
constexpr unsigned IDS_ALARMDLG_GENERAL_32 = 900;
constexpr unsigned IDS_ALARMDLG_GENERAL_33 = 800;
constexpr unsigned IDS_ALARMDLG_GENERAL_34 = 3999;
constexpr unsigned IDS_ALARMDLG_GENERAL_35 = 284;
constexpr unsigned IDS_ALARMDLG_GENERAL_38 = 4639;
constexpr unsigned IDS_ALARMDLG_GENERAL_39 = 4652;
constexpr unsigned IDS_ALARMDLG_GENERAL_41 = 4765;
constexpr unsigned IDS_ALARMDLG_GENERAL_42 = 4751;
constexpr unsigned IDS_ALARMDLG_GENERAL_43 = 5041;
constexpr unsigned IDS_ALARMDLG_PART_COLUMN = 3350;
constexpr unsigned IDS_ALARMDLG_PART_ACTIVE_COLUMN = 3351;
constexpr unsigned IDS_ALARMDLG_REPORT_PART_ALARMS = 3346;
constexpr unsigned IDS_ALARMDLG_REPORT_PART_REMARKS = 3347;
// The three modes run from 5042 to 5044, and the next number, 5045, is the complaint that no mode
// was chosen. An index of 3 added to 5042 would therefore show an error text as if it were a mode.
constexpr unsigned IDS_ALARMDLG_REPORT_MODE_DAILY = 5042;
constexpr unsigned IDS_ALARMDLG_REPORT_MODE_MONTHLY = 5043;
constexpr unsigned IDS_ALARMDLG_REPORT_MODE_MONDAYS = 5044;
constexpr unsigned IDS_ALARMDLG_REPORT_DEVICE = 61961;
constexpr unsigned IDS_ALARMDLG_REPORT_NO_PERIOD = 3988;
// IDS_ALARMS_REPORT_INTERVAL is 3344, one higher and almost the same in name, so check the prefix
// when using either.
constexpr unsigned IDS_ALARMDLG_REPORT_INTERVAL = 3343;
constexpr unsigned IDS_ALARMDLG_REPORT_NO_MODE = 5045;
constexpr unsigned IDS_ALARMDLG_REPORT_NO_PDF = 3958;
constexpr unsigned IDS_ALARMDLG_REPORT_NO_PART = 4689;
constexpr unsigned IDS_ALARMDLG_REPORT_NO_OUTPUT = 3353;

// The variable alarm dialogs' checks and the copy caption.
constexpr unsigned IDS_ALARMEV_NO_EVENT = 1200;
constexpr unsigned IDS_ALARMEV_VAR_CHOOSE = 1201;
constexpr unsigned IDS_ALARMEV_VAR_INVALID = 309;
constexpr unsigned IDS_ALARMEV_VAR_COND = 1202;
constexpr unsigned IDS_ALARMEV_VAR_VALUE = 1203;
constexpr unsigned IDS_ALARMEV_VAR_DELAY = 1204;
constexpr unsigned IDS_ALARMEV_VAR_HYSTERESIS = 1205;
// The copy captions are neighbours by number though they are declared apart: 4066 for the
// variable, 4067 for the database and 4068 for the device.
constexpr unsigned IDS_ALARMEV_VAR_COPY_CAPTION = 4066;
// The active alarms window: its title, list, filters' caption, states and the selected alarm's
// configuration panel.
constexpr unsigned IDS_AALIST_TITLE = 296;
constexpr unsigned IDS_AALIST_SHOW_ACTIVE_COUNT = 34;
constexpr unsigned IDS_AALIST_COL_NAME = 363;
constexpr unsigned IDS_AALIST_COL_ORIGIN = 298;
constexpr unsigned IDS_AALIST_COL_EVENT = 299;
constexpr unsigned IDS_AALIST_COL_START = 300;
constexpr unsigned IDS_AALIST_COL_END = 361;
constexpr unsigned IDS_AALIST_COL_ID = 4798;
constexpr unsigned IDS_AALIST_COL_INFO = 362;
constexpr unsigned IDS_AALIST_GLOBAL = 61196;
constexpr unsigned IDS_AALIST_DB_GAP = 10;
// The numbers 1 to 6 are all taken by states of this list, in an order of their own: 5 is active,
// 1 deferred and 4 finished. They are string ids, not state codes.
constexpr unsigned IDS_AALIST_ACTIVE = 5;
constexpr unsigned IDS_AALIST_DEFERRED = 1;
constexpr unsigned IDS_AALIST_DEFERRED_UNTIL = 2632;
// The form without a time is 3 and the one with a time is 2, the reverse of what the order here
// suggests. The other deferral pairs lie far apart: 1 with 2632, and 6 with 2633.
constexpr unsigned IDS_AALIST_DEFER_ENDED = 3;
constexpr unsigned IDS_AALIST_DEFER_ENDED_AT = 2;
constexpr unsigned IDS_AALIST_ON_DEFERRED = 6;
constexpr unsigned IDS_AALIST_ON_DEFERRED_UNTIL = 2633;
constexpr unsigned IDS_AALIST_SWITCHED_OFF = 11;
constexpr unsigned IDS_AALIST_FINISHED = 4;
constexpr unsigned IDS_AALIST_COMMENT = 4049;
constexpr unsigned IDS_AALIST_USER = 4022;
constexpr unsigned IDS_AALIST_CONFIG_OFF = 4774;
constexpr unsigned IDS_AALIST_CONFIG_GROUP_OFF = 4775;
constexpr unsigned IDS_AALIST_CONFIG_AVAILABLE = 4776;
constexpr unsigned IDS_AALIST_PANEL_NAME = 4777;
constexpr unsigned IDS_AALIST_PANEL_SIGNAL = 4778;
constexpr unsigned IDS_AALIST_PANEL_TYPE = 4779;
constexpr unsigned IDS_AALIST_PANEL_VARIABLE = 4780;
constexpr unsigned IDS_AALIST_PANEL_CONDITION = 4781;
constexpr unsigned IDS_AALIST_PANEL_HYSTERESIS = 4782;
constexpr unsigned IDS_AALIST_PANEL_MIN_DURATION = 4783;
constexpr unsigned IDS_AALIST_PANEL_OUTPUTS = 4784;
constexpr unsigned IDS_AALIST_PANEL_GROUPS = 4785;
constexpr unsigned IDS_AALIST_PANEL_KIND_VAR = 4786;
constexpr unsigned IDS_AALIST_PANEL_KIND_DEVICE = 4787;
constexpr unsigned IDS_AALIST_PANEL_DEVICE = 4788;
// 4788 between the device kind and this one is the panel's device label, so the kinds are 4786,
// 4787, 4789, 4790 and 4791 and cannot be indexed from the first.
constexpr unsigned IDS_AALIST_PANEL_KIND_LOG = 4789;
constexpr unsigned IDS_AALIST_PANEL_KIND_DB = 4790;
constexpr unsigned IDS_AALIST_PANEL_KIND_GLOBAL = 4791;
constexpr unsigned IDS_AALIST_PANEL_BOTH = 4792;
constexpr unsigned IDS_AALIST_PANEL_WRITE_THRESHOLD = 4793;

// The parts of a global alarm's event text.
constexpr unsigned IDS_ALARM_EVENT_DEVICE = 5161;
constexpr unsigned IDS_ALARM_EVENT_ADDRESS = 3935;
constexpr unsigned IDS_ALARM_EVENT_NUMBER = 3936;
constexpr unsigned IDS_ALARM_EVENT_INPUT = 3937;
constexpr unsigned IDS_ALARM_EVENT_ALARM_NAME = 3938;
constexpr unsigned IDS_ALARM_EVENT_TYPE = 3933;
constexpr unsigned IDS_ALARM_EVENT_SECOND_NUMBER = 3934;
constexpr unsigned IDS_ALARM_EVENT_DIFFERENCE = 369;
constexpr unsigned IDS_ALARM_EVENT_ADVICE_BATTERY = 79;
constexpr unsigned IDS_ALARM_EVENT_ADVICE_BATTERY_COMM = 781;
constexpr unsigned IDS_ALARM_EVENT_ADVICE_NAME = 3932;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
// The declaration needs string_row by name alone. Code that walks the rows must include
// ui/strings.h first, because the elements of a span cannot be reached while their type is
// incomplete.
std::span<const string_row> alarmcond_strings();

} // namespace vqxw
