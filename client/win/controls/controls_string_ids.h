// The string ids of the controls folder's texts. The rows are in controls_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// Texts of the folder choice that several folders above show (the server configuration, the
// logged data, the shell), and the plain "Tak" of lists.
constexpr unsigned IDS_CHOOSE_FOLDER = 1480;
constexpr unsigned IDS_CURRENT_FOLDER = 1481;
constexpr unsigned IDS_YES_TEXT = 3967;
// The status bar.
constexpr unsigned IDS_MAINFRM_STATUS_BAR_FAILED = 1633;
// The error box.
constexpr unsigned IDS_ERR_NO_MEMORY = 5138;
constexpr unsigned IDS_ERR_NO_COMMUNICATION = 5068;
constexpr unsigned IDS_ERR_NO_RESOURCES = 1011;
constexpr unsigned IDS_ERR_SYSTEM = 1013;
constexpr unsigned IDS_ERR_UNKNOWN = 1014;
constexpr unsigned IDS_ERR_BAD_PASSWORD = 1317;
constexpr unsigned IDS_ERR_NONE = 1316;
constexpr unsigned IDS_ERR_CODE_LINE = 1015;
constexpr unsigned IDS_SYSTEM_ERROR = 4858;
constexpr unsigned IDS_COPY_FILE_FAILED = 357;
// The client configuration file, and the warnings of the system report.
constexpr unsigned IDS_CONFIG_KEY_TOO_LONG = 4725;
constexpr unsigned IDS_CONFIG_VALUE_TOO_LONG = 4728;
constexpr unsigned IDS_CONFIG_READ_ERROR = 5089;
constexpr unsigned IDS_CONFIG_WRITE_ERROR = 5090;
constexpr unsigned IDS_WARN_VERSION = 382;
constexpr unsigned IDS_WARN_VERSION_DESC = 383;
constexpr unsigned IDS_WARN_VERSION_ADVICE = 574;
constexpr unsigned IDS_WARN_VERSION_FINE = 579;
constexpr unsigned IDS_WARN_NEW_ALARM = 160;
constexpr unsigned IDS_WARN_NEW_ALARM_DESC = 175;
constexpr unsigned IDS_WARN_NEW_ALARM_ADVICE = 577;
constexpr unsigned IDS_WARN_NEW_ALARM_FINE = 578;
constexpr unsigned IDS_WARN_ACTIVE_ALARMS = 161;
constexpr unsigned IDS_WARN_ACTIVE_ALARMS_ADVICE = 581;
constexpr unsigned IDS_WARN_ACTIVE_ALARMS_FINE = 580;
constexpr unsigned IDS_WARN_GLOBAL_ALARM = 176;
constexpr unsigned IDS_WARN_GLOBAL_ALARM_ADVICE = 583;
constexpr unsigned IDS_WARN_GLOBAL_ALARM_FINE = 582;
constexpr unsigned IDS_WARN_CHECK_ALARMS = 61204;
constexpr unsigned IDS_WARN_CHECK_ALARMS_DESC = 61206;
constexpr unsigned IDS_WARN_CHECK_ALARMS_ADVICE = 61216;
constexpr unsigned IDS_WARN_CHECK_ALARMS_FINE = 61215;
constexpr unsigned IDS_WARN_DISCONNECT = 61205;
constexpr unsigned IDS_WARN_DISCONNECT_DESC = 61207;
constexpr unsigned IDS_WARN_DISCONNECT_ADVICE = 61218;
constexpr unsigned IDS_WARN_DISCONNECT_FINE = 61217;
constexpr unsigned IDS_WARN_NO_ADMIN_PASSWORD = 41;
constexpr unsigned IDS_WARN_ADMIN_PASSWORD_ADVICE = 585;
constexpr unsigned IDS_WARN_ADMIN_PASSWORD_FINE = 584;
constexpr unsigned IDS_WARN_NO_SERVER = 611;
constexpr unsigned IDS_WARN_NO_SERVER_ADVICE = 613;
constexpr unsigned IDS_WARN_NO_SERVER_FINE = 612;
constexpr unsigned IDS_WARN_NO_SERVICE = 614;
constexpr unsigned IDS_WARN_NO_SERVICE_ADVICE = 616;
constexpr unsigned IDS_WARN_NO_SERVICE_FINE = 615;
// The report's file messages, which the device's, the site's and the application's routines
// show too.
constexpr unsigned IDS_DEVICE_FILE_OPEN_WRITE = 1190;
constexpr unsigned IDS_DEVICE_FILE_CLOSE = 1192;
constexpr unsigned IDS_SITE_CONFIG_REPORT_WRITE_ERROR = 1191;
// The folder dialog.
constexpr unsigned IDS_PATH_CREATE_ASK = 1491;
constexpr unsigned IDS_PATH_INVALID = 1492;
constexpr unsigned IDS_PATH_CANNOT_CREATE = 1493;
// The graph control.
constexpr unsigned IDS_GRAPH_INFO_RANGE = 1827;
constexpr unsigned IDS_GRAPH_NO_ROOM = 5114;
constexpr unsigned IDS_GRAPH_NO_DATA = 1292;
constexpr unsigned IDS_GRAPH_NO_SPAN = 1146;
constexpr unsigned IDS_GRAPH_MODIFY = 3753;
constexpr unsigned IDS_GRAPH_INTEGRITY = 4688;
constexpr unsigned IDS_GRAPH_UPDATE_FAILED = 4060;
// The printout's signature (its rows are the report's: 3993, 3994).
constexpr unsigned IDS_GRAPH_PRINT_SIGNATURE_USER = 3993;
constexpr unsigned IDS_GRAPH_PRINT_SIGNATURE = 3994;

// ---- The graph pane's tool-bar buttons ----
constexpr unsigned IDS_TB_CHOOSE_BUTTONS = 4944;
constexpr unsigned IDS_GRAPH_TB_SETTINGS = 1136;
constexpr unsigned IDS_GRAPH_TB_GLOBAL_OPTIONS = 2824;
constexpr unsigned IDS_GRAPH_TB_INFO = 1137;
constexpr unsigned IDS_GRAPH_TB_LEGEND = 1138;
constexpr unsigned IDS_GRAPH_TB_MIN_MAX = 2783;
constexpr unsigned IDS_GRAPH_TB_DESCRIPTION = 2707;
constexpr unsigned IDS_GRAPH_TB_ZOOM_IN = 77;
constexpr unsigned IDS_GRAPH_TB_ZOOM_OUT = 78;
constexpr unsigned IDS_GRAPH_TB_COMMENT = 3744;
// "Drukuj": the main frame's print button and the graph pane's.
constexpr unsigned IDS_MAINFRM_TB_PRINT = 1005;
// The map's markers: their tips and the status of a build.
constexpr unsigned IDS_MAP_MIN = 3923;
constexpr unsigned IDS_MAP_MAX = 3924;
constexpr unsigned IDS_MAP_ALARM_LOW = 3925;
constexpr unsigned IDS_MAP_ALARM_HIGH = 3926;
constexpr unsigned IDS_MAP_ALARM_DOOR = 3927;
constexpr unsigned IDS_MAP_UPDATING = 4062;

// The map control.
constexpr unsigned IDS_MKDIR_FAILED = 356;
constexpr unsigned IDS_MAP_WAIT = 3996;
constexpr unsigned IDS_MAP_CACHE_UPDATE = 4059;
constexpr unsigned IDS_MAP_DB_PROCESSING = 4061;
constexpr unsigned IDS_MAP_PROCESSING = 61222;
constexpr unsigned IDS_MAP_NO_ROUTE = 62100;
constexpr unsigned IDS_MAP_TIME_RANGE = 62101;
constexpr unsigned IDS_MAP_ATTRIBUTION = 62102;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> controls_strings();

} // namespace vqxw
