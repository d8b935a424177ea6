// The string ids of the srvcfg folder's texts. The rows are in srvcfg_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The server configuration object.
constexpr unsigned IDS_SRVCFG_NO_NAME = 1313;
constexpr unsigned IDS_SRVCFG_ALARM_NAME_TOO_LONG = 481;
constexpr unsigned IDS_SRVCFG_ALARM_NAME_EXISTS = 2712;
constexpr unsigned IDS_SRVCFG_ALARM_NAME_CHARACTERS = 2713;
constexpr unsigned IDS_SRVCFG_DEVICE_NAME_EXISTS = 1314;
constexpr unsigned IDS_SRVCFG_OUTPUT_NAME_EXISTS = 1547;
constexpr unsigned IDS_SRVCFG_NAME_CHARACTERS = 1549;
constexpr unsigned IDS_SRVCFG_DELETE_DEVICE_CASCADE = 2985;
constexpr unsigned IDS_SRVCFG_CONFIG_DATA_ERROR = 1249;
constexpr unsigned IDS_SRVCFG_LOG_FOLDER_MISSING = 2513;
constexpr unsigned IDS_SRVCFG_ARCHIVE_FOLDER_MISSING = 2515;
constexpr unsigned IDS_SRVCFG_GENERAL_ALARM = 838;

// ---- The basic sheet, its users, server and log pages and the folder choice (basic) --------
constexpr unsigned IDS_SRVCFG_BASIC_TITLE = 1551;
// The name page.
constexpr unsigned IDS_SRVCFG_NO_SERVER_NAME = 5067;
constexpr unsigned IDS_SRVCFG_NO_LANGUAGE = 5268;
constexpr unsigned IDS_SRVCFG_LANGUAGE_PL = 4927;
constexpr unsigned IDS_SRVCFG_LANGUAGE_EN = 4928;
// The archive page.
constexpr unsigned IDS_SRVCFG_ARCHIVE_REMOTE = 1557;
constexpr unsigned IDS_SRVCFG_ARCHIVE_SAME_DISK = 2768;
constexpr unsigned IDS_SRVCFG_ARCHIVE_NO_DELAY = 1230;
constexpr unsigned IDS_SRVCFG_ARCHIVE_DELAY_RANGE = 3997;
constexpr unsigned IDS_SRVCFG_ARCHIVE_PURGE_RANGE = 1231;
constexpr unsigned IDS_SRVCFG_ARCHIVE_NO_PERIOD = 2716;
constexpr unsigned IDS_SRVCFG_APPLY_FIRST = 3920;
// The users page and the user dialog.
constexpr unsigned IDS_SRVCFG_NO_ADMIN = 1233;
constexpr unsigned IDS_SRVCFG_PASSWORD_PERIOD = 475;
constexpr unsigned IDS_SRVCFG_INACTIVITY_RANGE = 4135;
constexpr unsigned IDS_SRVCFG_USER_DELETE_ASK = 1383;
constexpr unsigned IDS_SRVCFG_NO_LOGIN = 1387;
constexpr unsigned IDS_SRVCFG_LOGIN_EXISTS = 503;
constexpr unsigned IDS_SRVCFG_NO_FULL_NAME = 1388;
constexpr unsigned IDS_SRVCFG_PASSWORDS_DIFFER = 1385;
constexpr unsigned IDS_SRVCFG_NO_PASSWORD = 1386;
constexpr unsigned IDS_SRVCFG_PASSWORD_TOO_SHORT = 687;
constexpr unsigned IDS_SRVCFG_PASSWORD_TOO_LONG = 680;
constexpr unsigned IDS_SRVCFG_NO_DEVICE = 482;
constexpr unsigned IDS_SRVCFG_RIGHTS_BLOCKED = 1389;
constexpr unsigned IDS_SRVCFG_RIGHTS_VIEW = 1390;
constexpr unsigned IDS_SRVCFG_RIGHTS_SETTINGS = 1391;
constexpr unsigned IDS_SRVCFG_RIGHTS_CONFIG = 1392;
constexpr unsigned IDS_SRVCFG_RIGHTS_ADMIN = 1393;
constexpr unsigned IDS_SRVCFG_RIGHTS_WEB = 2825;
constexpr unsigned IDS_SRVCFG_COLUMN_LOGIN = 1394;
constexpr unsigned IDS_SRVCFG_COLUMN_FULL_NAME = 1395;
constexpr unsigned IDS_SRVCFG_COLUMN_RIGHTS = 1396;
constexpr unsigned IDS_SRVCFG_COLUMN_IGNORE_ACTIVITY = 4136;
constexpr unsigned IDS_SRVCFG_COLUMN_DEVICE = 483;
constexpr unsigned IDS_SRVCFG_COLUMN_ACCESS = 484;
constexpr unsigned IDS_SRVCFG_DEVICE_INPUT = 4766;
// The server page.
constexpr unsigned IDS_SRVCFG_PORT_RANGE = 1232;
constexpr unsigned IDS_SRVCFG_NO_GATEWAY_PORT = 2098;
constexpr unsigned IDS_SRVCFG_SERVER_REMOTE = 1299;
constexpr unsigned IDS_SRVCFG_PROXY_LOCKED = 38;
// The log page.
constexpr unsigned IDS_SRVCFG_LOG_NO_NAME = 2145;
constexpr unsigned IDS_SRVCFG_LOG_NO_PATH = 2705;
constexpr unsigned IDS_SRVCFG_LOG_RESERVED = 2694;
constexpr unsigned IDS_SRVCFG_LOG_BAD_LIMIT = 2146;
// The folder choice.
constexpr unsigned IDS_SRVCFG_CHOOSE_FOLDER = 2643;
// Server connection dialogs.
constexpr unsigned IDS_SITE_CONN_NO_ADDRESS = 1224;
constexpr unsigned IDS_SITE_CONN_NO_TCP_ADDRESS = 1225;
constexpr unsigned IDS_SITE_CONN_NO_PROXY_ADDRESS = 1226;
constexpr unsigned IDS_SITE_CONN_NO_SERVER_NAME = 1227;
constexpr unsigned IDS_SITE_CONN_NO_OTHER_ADDRESS = 1228;
constexpr unsigned IDS_SITE_CONN_LOGIN_AND_PASSWORD = 1229;
constexpr unsigned IDS_SITE_CONN_RELAY_LIST_ERROR = 2011;
constexpr unsigned IDS_SITE_CONN_BAD_CHARACTERS = 2751;
// A numbered relay, shown by the alarm outputs and the relay output module's page.
constexpr unsigned IDS_RELAY_ENTRY = 2487;

// ---- The variable pages of the advanced sheet and their dialogs (uservar) -------------------
constexpr unsigned IDS_SRVCFG_COLUMN_VARIABLE = 2248;
constexpr unsigned IDS_SRVCFG_COLUMN_ALIAS = 2261;
constexpr unsigned IDS_SRVCFG_COLUMN_VAR_TYPE = 2265;
constexpr unsigned IDS_SRVCFG_COLUMN_BUDDY = 5396;
constexpr unsigned IDS_SRVCFG_USER_VAR_TYPE_USER = 2266;
constexpr unsigned IDS_SRVCFG_USER_VAR_TYPE_FUNCTION = 2267;
constexpr unsigned IDS_SRVCFG_USER_VAR_TYPE_ALARM = 2268;
constexpr unsigned IDS_SRVCFG_ALIAS_DELETE_ASK = 278;
constexpr unsigned IDS_SRVCFG_USER_VAR_DELETE_ASK = 279;
constexpr unsigned IDS_SRVCFG_BINDING_DELETE_ASK = 5398;
constexpr unsigned IDS_SRVCFG_ALL_BOUND = 2295;

// ---- The Modbus/TCP, ODBC and PostgreSQL pages of the advanced sheet -----------------------
// The port of a page's server (1-65535).
constexpr unsigned IDS_SRVCFG_TCP_PORT_ERROR = 493;
// The Modbus/TCP page, its binding dialog and its bulk add.
constexpr unsigned IDS_SRVCFG_MBS_FLOAT = 5418;
constexpr unsigned IDS_SRVCFG_MBS_U16 = 5414;
constexpr unsigned IDS_SRVCFG_MBS_S16 = 5415;
constexpr unsigned IDS_SRVCFG_MBS_U32 = 5416;
constexpr unsigned IDS_SRVCFG_MBS_S32 = 5417;
constexpr unsigned IDS_SRVCFG_MBS_COLUMN_REGISTER = 2355;
constexpr unsigned IDS_SRVCFG_MBS_COLUMN_TYPE = 2356;
constexpr unsigned IDS_SRVCFG_MBS_COLUMN_VARIABLE = 2357;
constexpr unsigned IDS_SRVCFG_MBS_DELETE_ASK = 2358;
constexpr unsigned IDS_SRVCFG_MBS_NO_VARIABLE = 2359;
constexpr unsigned IDS_SRVCFG_MBS_BAD_ADDRESS = 2360;
constexpr unsigned IDS_SRVCFG_MBS_NO_TYPE = 2827;
constexpr unsigned IDS_SRVCFG_MBS_BULK_COLUMN_VARIABLE = 5031;
constexpr unsigned IDS_SRVCFG_MBS_BULK_COLUMN_TICK = 5032;
constexpr unsigned IDS_SRVCFG_MBS_BULK_NONE = 5033;
constexpr unsigned IDS_SRVCFG_MBS_BULK_START = 5034;
// The ODBC page and its variable choice.
constexpr unsigned IDS_SRVCFG_ODBC_ALL_VARS = 499;
constexpr unsigned IDS_SRVCFG_ODBC_NO_VARS = 500;
constexpr unsigned IDS_SRVCFG_ODBC_VARS_COUNT = 501;
constexpr unsigned IDS_SRVCFG_ODBC_NO_DSN = 2617;
constexpr unsigned IDS_SRVCFG_ODBC_NO_SEPARATOR = 2761;
constexpr unsigned IDS_SRVCFG_ODBC_NO_TIME_FORMAT = 3129;
constexpr unsigned IDS_SRVCFG_ODBC_INTERVAL_RANGE = 487;
constexpr unsigned IDS_SRVCFG_ODBC_ADMIN_FAILED = 488;
constexpr unsigned IDS_SRVCFG_ODBC_TEST_OK = 204;
constexpr unsigned IDS_SRVCFG_ODBC_TEST_FAILED = 205;
constexpr unsigned IDS_SRVCFG_ODBC_COLUMN_VARIABLES = 496;
constexpr unsigned IDS_SRVCFG_ODBC_COLUMN_WRITE = 497;
constexpr unsigned IDS_SRVCFG_ODBC_NONE_TICKED = 498;
// The PostgreSQL page.
constexpr unsigned IDS_SRVCFG_SQL_INCOMPLETE = 2316;

// ---- The advanced sheet, its web server and special settings pages -------------------------
constexpr unsigned IDS_SRVCFG_ADVANCED_TITLE = 2753;
// The port of a page's server (1-65535).
constexpr unsigned IDS_SRVCFG_WWW_SSL_PORT_ERROR = 494;
constexpr unsigned IDS_SRVCFG_WWW_PORTS_EQUAL = 495;
constexpr unsigned IDS_SRVCFG_SPECIAL_NO_VARIABLE = 293;
constexpr unsigned IDS_SRVCFG_SPECIAL_ENERGY_RANGE = 480;
constexpr unsigned IDS_SRVCFG_SPECIAL_GAS_RANGE = 61199;
constexpr unsigned IDS_SRVCFG_SPECIAL_NO_MAP = 3886;
constexpr unsigned IDS_SRVCFG_SPECIAL_NO_MAP_SERVER = 3887;
constexpr unsigned IDS_SRVCFG_SPECIAL_BAD_MAP_SERVER = 3888;

// ---- The configuration report's alarm output settings ----------------------------------------
constexpr unsigned IDS_SRVCFG_REPORT_ON = 85;
constexpr unsigned IDS_SRVCFG_REPORT_OFF = 86;
constexpr unsigned IDS_SRVCFG_REPORT_BUZZER = 87;
constexpr unsigned IDS_SRVCFG_REPORT_NONE = 88;
constexpr unsigned IDS_SRVCFG_REPORT_RELAY = 59433;
constexpr unsigned IDS_SRVCFG_REPORT_POSTPONE = 59434;
// ---- The user-variable wizard ----------------------------------------------------------------
constexpr unsigned IDS_SRVCFG_UVW_NO_FUNCTION = 95;
constexpr unsigned IDS_SRVCFG_UVW_DELETE_ARG = 2253;
constexpr unsigned IDS_SRVCFG_UVW_TYPE_BOOL = 2250;
constexpr unsigned IDS_SRVCFG_UVW_TYPE_UNSIGNED = 2254;
constexpr unsigned IDS_SRVCFG_UVW_TYPE_SIGNED = 2255;
constexpr unsigned IDS_SRVCFG_UVW_TYPE_FLOAT = 2256;
constexpr unsigned IDS_SRVCFG_UVW_NO_TYPE = 2257;
constexpr unsigned IDS_SRVCFG_UVW_BAD_DECIMALS = 2258;
constexpr unsigned IDS_SRVCFG_UVW_RANGE = 277;
constexpr unsigned IDS_SRVCFG_UVW_MAX_NOT_ABOVE_MIN = 61208;
constexpr unsigned IDS_SRVCFG_UVW_INITIAL_RANGE = 40;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> srvcfg_strings();

} // namespace vqxw
