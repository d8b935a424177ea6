// The string ids of the logged-data folder's texts. The rows are in logdata_strings.cpp, which
// the folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

#include "controls/controls_string_ids.h"
#include "sitedlg/sitedlg_string_ids.h"

namespace vqxw {

// The time-range presets, in preset order (0-14). The shell's range choice of several data
// files shows the same texts under its own names (shell_string_ids.h).
constexpr unsigned IDS_LOG_RANGE_ALL = 2427;
constexpr unsigned IDS_LOG_RANGE_FROM_TO = 2428;
constexpr unsigned IDS_LOG_RANGE_UNTIL = 2429;
constexpr unsigned IDS_LOG_RANGE_SINCE = 2430;
constexpr unsigned IDS_LOG_RANGE_HOUR = 2431;
constexpr unsigned IDS_LOG_RANGE_6_HOURS = 2432;
constexpr unsigned IDS_LOG_RANGE_12_HOURS = 2433;
constexpr unsigned IDS_LOG_RANGE_DAY = 2434;
constexpr unsigned IDS_LOG_RANGE_7_DAYS = 2708;
constexpr unsigned IDS_LOG_RANGE_LAST_WEEK = 2435;
constexpr unsigned IDS_LOG_RANGE_4_WEEKS = 2436;
constexpr unsigned IDS_LOG_RANGE_LAST_MONTH = 2709;
constexpr unsigned IDS_LOG_RANGE_TODAY = 2437;
constexpr unsigned IDS_LOG_RANGE_YESTERDAY = 2438;
constexpr unsigned IDS_LOG_RANGE_FROM_NOW = 4017;

// Viewer profiles.
constexpr unsigned IDS_LOG_PROFILE_EXISTS = 5094;
constexpr unsigned IDS_LOG_PROFILE_DELETE_ASK = 5093;

// The series picker, the time-range dialog and the filter dialog.
// IDS_LOG_VARS_COLUMN and IDS_LOG_VARS_NONE_CHOSEN: sitedlg_string_ids.h (the note types show them too).
constexpr unsigned IDS_LOG_RANGE_ERROR = 3227;
constexpr unsigned IDS_LOG_FILTER_SHOW = 2105;

// The data-file information and the comment dialogs. The comment's length box is the one the
// shell's comment dialog shows too.
constexpr unsigned IDS_LOG_INFO_COLUMN = 4923;
constexpr unsigned IDS_LOG_INFO_NAME = 4915;
constexpr unsigned IDS_LOG_INFO_SIZE = 4916;
constexpr unsigned IDS_LOG_INFO_VERSION = 4917;
constexpr unsigned IDS_LOG_INFO_VERIFY = 4918;
constexpr unsigned IDS_LOG_INFO_CREATED = 4919;
constexpr unsigned IDS_LOG_INFO_MODIFIED = 4920;
constexpr unsigned IDS_LOG_YES = 3967;
constexpr unsigned IDS_LOG_NO = 3968;
constexpr unsigned IDS_LOG_COMMENT_LENGTH = 3741;

// ---- The documents, their reads and the time ranges ----
constexpr unsigned IDS_LOGDATA_DB_TITLE = 1145;
constexpr unsigned IDS_LOGDATA_WRONG_PASSWORD = 2017;
constexpr unsigned IDS_LOGDATA_WRONG_FILE_TYPE = 2018;
constexpr unsigned IDS_LOGDATA_FILE_DAMAGED = 2019;
constexpr unsigned IDS_LOGDATA_CANCELLED = 4065;
constexpr unsigned IDS_LOGDATA_FILE_ACCESS_FDB = 3747;
constexpr unsigned IDS_LOGDATA_FILE_ACCESS = 1315;
constexpr unsigned IDS_LOGDATA_NOT_SAVED = 1404;

// ---- The browser of a document's tables ----
constexpr unsigned IDS_LOGDATA_TAB_HISTORY = 1036;
constexpr unsigned IDS_LOGDATA_TAB_REPORTS = 1592;
constexpr unsigned IDS_LOGDATA_TAB_ALARMS = 1038;
constexpr unsigned IDS_LOGDATA_TAB_INFO_PACKS = 3255;
constexpr unsigned IDS_LOGDATA_TAB_CAMERAS = 4492;
constexpr unsigned IDS_LOGDATA_TAB_NOTES = 4591;
constexpr unsigned IDS_LOGDATA_SN_LOCKS = 4043;
constexpr unsigned IDS_LOGDATA_COL_NAME = 5070;
constexpr unsigned IDS_LOGDATA_COL_RECORDS = 5071;
constexpr unsigned IDS_LOGDATA_COL_FROM = 5072;
constexpr unsigned IDS_LOGDATA_COL_TO = 5073;
constexpr unsigned IDS_LOGDATA_STATUS_HISTORY = 1047;
constexpr unsigned IDS_LOGDATA_STATUS_REPORTS = 1600;
constexpr unsigned IDS_LOGDATA_STATUS_ALARMS = 1048;
constexpr unsigned IDS_LOGDATA_STATUS_INFO_PACKS = 3257;
constexpr unsigned IDS_LOGDATA_REFRESH_ERROR = 1632;
constexpr unsigned IDS_LOGDATA_PAGE_ERROR = 1825;
constexpr unsigned IDS_LOGDATA_CMD_INFO = 1325;
constexpr unsigned IDS_LOGDATA_CMD_GRAPH = 1030;
constexpr unsigned IDS_LOGDATA_CMD_REPORT = 1031;
constexpr unsigned IDS_LOGDATA_CMD_HISTOGRAM = 1032;
constexpr unsigned IDS_LOGDATA_CMD_MAP = 3878;
constexpr unsigned IDS_LOGDATA_CMD_CAMERAS = 4498;
constexpr unsigned IDS_LOGDATA_CHOOSE_HISTOGRAM = 1046;
constexpr unsigned IDS_LOGDATA_CHOOSE_CAMERA = 4494;
constexpr unsigned IDS_LOGDATA_CHOOSE_REPORT = 1060;

// ---- The histogram ----
constexpr unsigned IDS_HISTOGRAM_FRAME_TITLE = 1050;
constexpr unsigned IDS_HISTOGRAM_EMPTY = 1140;
constexpr unsigned IDS_HISTOGRAM_STATUS = 1141;
constexpr unsigned IDS_HISTOGRAM_NO_ROOM = 1142;
constexpr unsigned IDS_HISTOGRAM_TITLE = 1143;
constexpr unsigned IDS_HISTOGRAM_DIALOG_TITLE = 1163;
constexpr unsigned IDS_HISTOGRAM_MIN_MAX = 1246;
constexpr unsigned IDS_HISTOGRAM_TOO_LARGE = 2354;
constexpr unsigned IDS_HISTOGRAM_SHOW_DATE = 3225;
constexpr unsigned IDS_HISTOGRAM_TIP_X_DATA = 32871;
constexpr unsigned IDS_HISTOGRAM_TIP_X_FULL = 32872;
constexpr unsigned IDS_HISTOGRAM_TIP_Y_DATA = 32873;
constexpr unsigned IDS_HISTOGRAM_TIP_Y_FULL = 32874;
constexpr unsigned IDS_HISTOGRAM_TIP_Y_TIME = 32875;
constexpr unsigned IDS_HISTOGRAM_TIP_Y_PERCENT = 32876;
constexpr unsigned IDS_HISTOGRAM_TIP_LABELS = 32877;
constexpr unsigned IDS_HISTOGRAM_TIP_NO_LABELS = 32878;
// The histogram's other texts are those of other parts of the folder: 3224 (the date of a
// scheme) is IDS_LOG_REPORT_RANGE_ERROR, 4688 (records altered) IDS_LOGDATA_INTEGRITY.

// ---- Saving, appending, deleting and the SWAT export ----
constexpr unsigned IDS_LOGDATA_COPYING = 33; // the shell's merge of data files shows it too
constexpr unsigned IDS_LOGDATA_DATA_FILE_FILTER = 1398;
constexpr unsigned IDS_LOGDATA_APPEND_TITLE = 1400;
constexpr unsigned IDS_LOGDATA_CURRENT_FOLDER = 1481;
constexpr unsigned IDS_LOGDATA_CMD_SAVE = 1294;
constexpr unsigned IDS_LOGDATA_CMD_APPEND = 1401;
constexpr unsigned IDS_LOGDATA_CMD_DELETE = 2464;
constexpr unsigned IDS_LOGDATA_DELETE_ASK = 3222;
constexpr unsigned IDS_LOGDATA_DELETE_CHOOSE = 2465;
constexpr unsigned IDS_LOGDATA_DELETED = 305;
constexpr unsigned IDS_LOGDATA_DELETE_UNTIL_ASK = 302;
constexpr unsigned IDS_LOGDATA_DELETE_SINCE_ASK = 303;
constexpr unsigned IDS_LOGDATA_DELETE_ALL_ASK = 304;
constexpr unsigned IDS_LOGDATA_EXPORT_RANGE_ERROR = 3223;
constexpr unsigned IDS_LOGDATA_REMOVE_RANGE_ERROR = 3226;
constexpr unsigned IDS_LOGDATA_SWAT_FOLDER = 529;
// ---- The graph settings dialog and its axis-range and description dialogs ----
// (Its buttons "OK" and "Anuluj" and its date-range messages 3224 and 3225 are the report's and
// the histogram's: IDS_LOG_SETTINGS_OK, IDS_LOG_SETTINGS_CANCEL, IDS_LOG_REPORT_RANGE_ERROR,
// IDS_HISTOGRAM_SHOW_DATE.)
constexpr unsigned IDS_LOG_GRAPH_RANGE = 3606;
constexpr unsigned IDS_LOG_GRAPH_AXIS = 5108;
constexpr unsigned IDS_LOG_GRAPH_AXIS_MIN = 5109;
constexpr unsigned IDS_LOG_GRAPH_AXIS_MAX = 5110;
constexpr unsigned IDS_LOG_GRAPH_COLOUR = 5111;
constexpr unsigned IDS_LOG_GRAPH_UNIT = 5112;
constexpr unsigned IDS_LOG_GRAPH_AXIS_TITLE = 5115;
constexpr unsigned IDS_LOG_GRAPH_MIN_ABOVE_MAX = 5116;
constexpr unsigned IDS_LOG_GRAPH_BAD_NUMBER = 5117;

// The data-integrity warning is the controls' text (the graph control shows it too).
constexpr unsigned IDS_LOGDATA_INTEGRITY = IDS_GRAPH_INTEGRITY;
// The client's own (the folder's block 61870-61889).
constexpr unsigned IDS_LOGDATA_CACHE_FILL_FAILED = 61870;
constexpr unsigned IDS_LOGDATA_SWAT_OPEN_ERROR = 61871;
constexpr unsigned IDS_LOGDATA_SWAT_READ_ERROR = 61872;
constexpr unsigned IDS_LOGDATA_SWAT_NOT_ALL = 61873;
constexpr unsigned IDS_LOGDATA_SWAT_WRITE_ERROR = 61874;
// ---- The report settings dialog ----
constexpr unsigned IDS_LOG_REPORT_MOVE = 35;
constexpr unsigned IDS_LOG_REPORT_EQUAL = 36;
constexpr unsigned IDS_LOG_REPORT_HALF = 37;
constexpr unsigned IDS_LOG_REPORT_RANGE_ERROR = 3224;
// The buttons of a settings dialog that edits an open pane.
constexpr unsigned IDS_LOG_SETTINGS_OK = 2051;
constexpr unsigned IDS_LOG_SETTINGS_CANCEL = 2738;
// ---- The alarm events pane ----
constexpr unsigned IDS_LOG_EVENT_COMM_LOST = 138;
constexpr unsigned IDS_LOG_EVENT_COMM_BACK = 141;
constexpr unsigned IDS_LOG_EVENT_ALARM_ON = 143;
constexpr unsigned IDS_LOG_EVENT_ALARM_OFF = 193;
constexpr unsigned IDS_LOG_EVENT_STATUS_ON = 4717;
constexpr unsigned IDS_LOG_EVENT_STATUS_OFF = 4718;
constexpr unsigned IDS_LOG_EVENT_STATUS_AVAILABLE = 4719;
constexpr unsigned IDS_LOG_EVENT_STATUS_UNAVAILABLE = 4720;
constexpr unsigned IDS_LOG_EVENT_STATUS_DEFERRED = 4721;
constexpr unsigned IDS_LOG_EVENT_COL_TIME = 5079;
constexpr unsigned IDS_LOG_EVENT_COL_NAME = 4724;
constexpr unsigned IDS_LOG_EVENT_COL_STATUS = 4726;
constexpr unsigned IDS_LOG_EVENT_COL_SOURCE = 2120;
constexpr unsigned IDS_LOG_EVENT_COL_DESCRIPTION = 4727;
constexpr unsigned IDS_LOG_EVENT_COL_USER = 4716;
constexpr unsigned IDS_LOG_EVENT_COL_ID = 4797;
constexpr unsigned IDS_LOG_EVENT_TITLE = 2042;
// The tool bar's button of the export of the selected rows (its command's text).
constexpr unsigned IDS_LOG_EVENT_EXPORT_SELECTED = 33082;
// ---- The graph pane ----
constexpr unsigned IDS_LOG_GRAPH_TITLE = 1144;
// ---- The variable report's rows (report_grid.h) ----
constexpr unsigned IDS_LOG_REPORT_TOO_MUCH_DATA = 8;
constexpr unsigned IDS_LOG_REPORT_MOVED_NOTE = 196;
constexpr unsigned IDS_LOG_REPORT_PROCESSING = 4064;
constexpr unsigned IDS_LOG_REPORT_FILLING = 61231;
constexpr unsigned IDS_LOG_REPORT_COL_VARIABLE = 4730;
constexpr unsigned IDS_LOG_REPORT_COL_VALUE = 4731;
// ---- The note editor ----
constexpr unsigned IDS_NOTED_COL_NAME = 4595;
constexpr unsigned IDS_NOTED_COL_VALUE = 4596;
constexpr unsigned IDS_NOTED_TITLE = 4597;
constexpr unsigned IDS_NOTED_DELETE_TYPE_ASK = 4605;
constexpr unsigned IDS_NOTED_UNSAVED_ASK = 4614;
constexpr unsigned IDS_NOTED_SAVE_FAILED = 4617;
constexpr unsigned IDS_NOTED_FROM_AFTER_TO = 4641;
constexpr unsigned IDS_NOTED_NO_TYPE = 4690;
constexpr unsigned IDS_NOTED_NO_VALUE = 4691;

// The report templates: their list, sheet and pages.
constexpr unsigned IDS_SHEET_CAPTION = 3947;
constexpr unsigned IDS_SHEET_COLUMN_NAME = 3948;
constexpr unsigned IDS_SHEET_COLUMN_DESCRIPTION = 3949;
constexpr unsigned IDS_SHEET_PDF_FILTER = 3951;
constexpr unsigned IDS_SHEET_RANGE_ERROR = 3952;
constexpr unsigned IDS_SHEET_VAR_COLUMN = 3953;
// The shell's text (its table holds it): "Urządzenie".
constexpr unsigned IDS_SHEET_DEVICE = 3961;
constexpr unsigned IDS_SHEET_RANGE = 3962;
constexpr unsigned IDS_SHEET_RANGE_UNTIL = 3963;
constexpr unsigned IDS_SHEET_RANGE_SINCE = 3964;
constexpr unsigned IDS_SHEET_LOGO_GROUP = 3965;
constexpr unsigned IDS_SHEET_LOGO_SHOWN = 3966;
constexpr unsigned IDS_SHEET_NO_GRAPHS = 3969;
constexpr unsigned IDS_SHEET_GRAPHS = 3970;
constexpr unsigned IDS_SHEET_NAME_USED = 3971;
constexpr unsigned IDS_SHEET_DB_VARS = 3972;
constexpr unsigned IDS_SHEET_NO_VARS = 3973;
constexpr unsigned IDS_SHEET_GRAPH_N = 3974;
constexpr unsigned IDS_SHEET_VARS_OPTION = 3975;
constexpr unsigned IDS_SHEET_NO_LOGO_FILE = 3976;
constexpr unsigned IDS_SHEET_TITLE_LONG = 3977;
constexpr unsigned IDS_SHEET_HEADER_LONG = 3978;
constexpr unsigned IDS_SHEET_FOOTER_LONG = 3979;
constexpr unsigned IDS_SHEET_SAVE_ASK = 3980;
constexpr unsigned IDS_SHEET_CLOSE = 3981;
constexpr unsigned IDS_SHEET_AUTOMATIC = 3982;
constexpr unsigned IDS_SHEET_DELETE_ASK = 3983;
constexpr unsigned IDS_SHEET_NOT_FOUND = 3984;
constexpr unsigned IDS_SHEET_GRAPHS_GROUP = 3985;
constexpr unsigned IDS_SHEET_NAME_INVALID = 5162;

// ---- The notes view ----
constexpr unsigned IDS_NOTES_ADD = 4615;
constexpr unsigned IDS_NOTES_TITLE = 4616;
constexpr unsigned IDS_NOTES_EDIT = 4621;
constexpr unsigned IDS_NOTES_EXPORT = 4622;
constexpr unsigned IDS_NOTES_EXPORT_PDF = 4623;
constexpr unsigned IDS_NOTES_PRINT = 4624;
constexpr unsigned IDS_NOTES_TYPE = 4628;
constexpr unsigned IDS_NOTES_NOTE = 5437;
constexpr unsigned IDS_NOTES_DATA = 5438;
constexpr unsigned IDS_NOTES_DESCRIPTION = 667;
constexpr unsigned IDS_NOTES_PERIOD = 669;
constexpr unsigned IDS_NOTES_MODIFIED = 4642;
constexpr unsigned IDS_NOTES_DEVICE = 813;
constexpr unsigned IDS_NOTES_CREATED = 670;
// The column titles of the two lists (the client's own texts; "Opis", "Urządzenie" and
// "Wartość" are the rows above and IDS_LOG_REPORT_COL_VALUE).
constexpr unsigned IDS_NOTES_COL_MODIFIED = 61889;
constexpr unsigned IDS_NOTES_COL_FROM = 61888;
constexpr unsigned IDS_NOTES_COL_TO = 61887;
constexpr unsigned IDS_NOTES_COL_NUMBER = 61886;
constexpr unsigned IDS_NOTES_COL_NAME = 61885;

// ---- The event report (event_report.h, view_report_event.h) ----
constexpr unsigned IDS_EVREP_LOCAL_COMPUTER = 510;
constexpr unsigned IDS_EVREP_TITLE = 1029;
constexpr unsigned IDS_EVREP_SENT = 2030;
constexpr unsigned IDS_EVREP_ERROR = 2031;
constexpr unsigned IDS_EVREP_LOGIN = 2032;
constexpr unsigned IDS_EVREP_LOGOUT = 2033;
constexpr unsigned IDS_EVREP_NOT_AUTHORISED = 2034;
constexpr unsigned IDS_EVREP_CONNECTION_LIMIT = 2035;
constexpr unsigned IDS_EVREP_NO_DATA = 2037;
constexpr unsigned IDS_EVREP_STATUS = 2038;
constexpr unsigned IDS_EVREP_KEY_SMS = 2039;
constexpr unsigned IDS_EVREP_KEY_EMAIL = 2040;
constexpr unsigned IDS_EVREP_KEY_LOGIN = 2041;
constexpr unsigned IDS_EVREP_KEY_USER_EVENT = 2471;
constexpr unsigned IDS_EVREP_KEY_SITE_EVENT = 2692;
constexpr unsigned IDS_EVREP_KEY_CALIBRATION = 2837;
constexpr unsigned IDS_EVREP_KEY_SMS_IN = 3036;
constexpr unsigned IDS_EVREP_KEY_WATERING_PLAN = 4799;
constexpr unsigned IDS_EVREP_KEY_WATERING_DONE = 4832;
constexpr unsigned IDS_EVREP_CMS_ERROR = 4859;
constexpr unsigned IDS_EVREP_CME_ERROR = 4860;
// ---- The variable report view ----
constexpr unsigned IDS_LOG_REPORT_VAR_TITLE = 1148;
constexpr unsigned IDS_LOG_REPORT_VAR_STATUS = 1059;
constexpr unsigned IDS_LOG_REPORT_VAR_CANNOT_DELETE = 4063;
constexpr unsigned IDS_LOG_REPORT_VAR_DELETE_QUESTION = 3745;
// Its tool bar's own commands (their texts: label, then tip).
constexpr unsigned IDS_LOG_REPORT_VAR_SETTINGS = 32946;
constexpr unsigned IDS_LOG_REPORT_VAR_DELETE = 33031;
// ---- The camera pictures pane ----
constexpr unsigned IDS_CAMERA_TITLE = 4493;
constexpr unsigned IDS_CAMERA_COLUMN_CAMERAS = 4495;
constexpr unsigned IDS_CAMERA_COLUMN_TIME = 4496;
constexpr unsigned IDS_CAMERA_COLUMN_DESCRIPTION = 4497;
constexpr unsigned IDS_CAMERA_SETTINGS = 4500;
constexpr unsigned IDS_CAMERA_KEEP_PROPORTIONS = 4501;

// ---- The info packs: the selection dialog, the view and its report ----
constexpr unsigned IDS_INFOPACK_FRAME_TITLE = 3256;
constexpr unsigned IDS_INFOPACK_DEVICE = 3259;
constexpr unsigned IDS_INFOPACK_CAR = 3260;
constexpr unsigned IDS_INFOPACK_LOGGER_NAME = 3263;
constexpr unsigned IDS_INFOPACK_SERIAL = 3264;
constexpr unsigned IDS_INFOPACK_TYPE = 3265;
constexpr unsigned IDS_INFOPACK_INPUT_T_MIN = 3266;
constexpr unsigned IDS_INFOPACK_INPUT_T_MAX = 3267;
constexpr unsigned IDS_INFOPACK_INPUT_T_AV = 3268;
constexpr unsigned IDS_INFOPACK_ROUTE = 3269;
constexpr unsigned IDS_INFOPACK_COL_FROM = 3274;
constexpr unsigned IDS_INFOPACK_COL_TO = 3275;
constexpr unsigned IDS_INFOPACK_COL_DESCRIPTION = 3276;
constexpr unsigned IDS_INFOPACK_READ_ERROR = 3277;
constexpr unsigned IDS_INFOPACK_INPUT_N = 3278;
constexpr unsigned IDS_INFOPACK_SUMMARY = 3279;
constexpr unsigned IDS_INFOPACK_LOGGERS = 3280;
constexpr unsigned IDS_INFOPACK_OTHER = 3281;
constexpr unsigned IDS_INFOPACK_START = 3282;
constexpr unsigned IDS_INFOPACK_T_MIN = 3284;
constexpr unsigned IDS_INFOPACK_T_MAX = 3285;
constexpr unsigned IDS_INFOPACK_T_AV = 3286;
constexpr unsigned IDS_INFOPACK_END = 3287;
constexpr unsigned IDS_INFOPACK_DURATION = 3288;
constexpr unsigned IDS_INFOPACK_HISTORY_T = 3337;
constexpr unsigned IDS_INFOPACK_SENSOR_COUNT = 3338;
constexpr unsigned IDS_INFOPACK_DATE = 3339;
constexpr unsigned IDS_INFOPACK_HISTORY_DOOR = 3340;
constexpr unsigned IDS_INFOPACK_IN_PROGRESS = 3341;
constexpr unsigned IDS_INFOPACK_ALARM_LO = 3902;
constexpr unsigned IDS_INFOPACK_ALARM_HI = 3903;
constexpr unsigned IDS_INFOPACK_ALARM_DOOR = 3904;
constexpr unsigned IDS_INFOPACK_HISTORY_RH = 4027;
constexpr unsigned IDS_INFOPACK_INPUT_RH_MIN = 4028;
constexpr unsigned IDS_INFOPACK_INPUT_RH_MAX = 4029;
constexpr unsigned IDS_INFOPACK_INPUT_RH_AV = 4030;
constexpr unsigned IDS_INFOPACK_RH_MIN = 4031;
constexpr unsigned IDS_INFOPACK_RH_MAX = 4032;
constexpr unsigned IDS_INFOPACK_RH_AV = 4033;
constexpr unsigned IDS_INFOPACK_DISTANCE = 4052;
constexpr unsigned IDS_INFOPACK_LOADING = 4053;
constexpr unsigned IDS_INFOPACK_RAW_DATA = 4054;
constexpr unsigned IDS_INFOPACK_UPDATING = 4055;
constexpr unsigned IDS_INFOPACK_FILLING = 4056;
constexpr unsigned IDS_INFOPACK_PDF_NO_SITE = 4057;
constexpr unsigned IDS_INFOPACK_COMMENTS = 4140;
constexpr unsigned IDS_INFOPACK_COMMENT_N = 4142;
constexpr unsigned IDS_INFOPACK_COMMENT = 4143;
constexpr unsigned IDS_INFOPACK_CARGO = 4520;
constexpr unsigned IDS_INFOPACK_ALARMS = 4521;
constexpr unsigned IDS_INFOPACK_SHOW_MAP = 33044;
constexpr unsigned IDS_INFOPACK_SHOW_GRAPH = 32882;
constexpr unsigned IDS_INFOPACK_PDF = 33056;
// The tip of the export button of the info-pack view.
constexpr unsigned IDS_INFOPACK_EXPORT_TIP = 62400;
// ---- The map settings dialog and the map pane ----
constexpr unsigned IDS_LOG_MAP_SAVE_RANGE_ERROR = 3884;
constexpr unsigned IDS_LOG_MAP_RANGE_ERROR = 3885;
constexpr unsigned IDS_LOG_MAP_ROUTE_REQUIRED = 3892;
constexpr unsigned IDS_LOG_MAP_TITLE = 3889;
constexpr unsigned IDS_LOG_MAP_LEGEND = 3893;
constexpr unsigned IDS_LOG_MAP_STATISTICS = 4001;
// "Ustawienia" of the map's tool bar (3888 is the server configuration's text of that number).
constexpr unsigned IDS_LOG_MAP_SETTINGS = 62200;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> logdata_strings();

} // namespace vqxw
