// The string ids of the shell folder's texts. The rows are in shell_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

// The time-range presets the merge of data files lists are the logged-data folder's texts.
#include "controls/controls_string_ids.h"
#include "logdata/logdata_string_ids.h"
#include "srvcfg/srvcfg_string_ids.h"

namespace vqxw {

// Application and local service.
constexpr unsigned IDS_APP_TITLE = 57344;
constexpr unsigned IDS_APP_DATE_ERROR = 2822;
constexpr unsigned IDS_APP_DATE_2038 = 473;
constexpr unsigned IDS_APP_RUNNING = 294;
constexpr unsigned IDS_APP_TITLE_VERSION = 5126;
constexpr unsigned IDS_APP_TITLE_YEAR = 5265;
constexpr unsigned IDS_SERVICE_START_ERROR = 286;
constexpr unsigned IDS_SERVICE_STOP_ERROR = 288;
// Main frame.
constexpr unsigned IDS_MAINFRM_PROBLEMS_1 = 620;
constexpr unsigned IDS_MAINFRM_PROBLEMS_2_4 = 624;
constexpr unsigned IDS_MAINFRM_PROBLEMS_MANY = 625;
constexpr unsigned IDS_MAINFRM_PANEL = 1002;
constexpr unsigned IDS_MAINFRM_TB_OPEN = 1003;
constexpr unsigned IDS_MAINFRM_TB_SAVE = 1004;
constexpr unsigned IDS_MAINFRM_TB_INFO = 1006;
constexpr unsigned IDS_MAINFRM_TB_OPTIONS = 1007;
constexpr unsigned IDS_MAINFRM_EXIT_IN_PROCESS = 1180;
constexpr unsigned IDS_MAINFRM_SITE_LOST = 1399;
constexpr unsigned IDS_MAINFRM_EXIT_VIEW_ONLY = 2710;
constexpr unsigned IDS_MAINFRM_PREVIEW_ON = 4677;
constexpr unsigned IDS_MAINFRM_HELP_F1 = 57345;
// Help on a system without the help viewer of the original platform.
constexpr unsigned IDS_MAINFRM_NO_HELP_FILE = 61720;
// The splash screen.
constexpr unsigned IDS_SPLASH_VERSION3 = 1000;
constexpr unsigned IDS_SPLASH_VERSION2 = 2954;
constexpr unsigned IDS_SPLASH_NOTICE = 1001;
// Options sheet and tool-bar choice.
constexpr unsigned IDS_OPTIONS_CAPTION = 1490;
constexpr unsigned IDS_CUSTOMIZE_NAME = 4940;
constexpr unsigned IDS_CUSTOMIZE_GROUP_BASIC = 4941;
constexpr unsigned IDS_CUSTOMIZE_GROUP_TIME = 4942;
constexpr unsigned IDS_CUSTOMIZE_GROUP_OTHER = 4943;
// Application commands, administrator password, about and language dialogs.
constexpr unsigned IDS_ADMIN_PASSWORD_WRONG = 42;
constexpr unsigned IDS_APP_RESTART_NOTICE = 93;
constexpr unsigned IDS_APP_REMOTE_SUPPORT_A_ERROR = 489;
constexpr unsigned IDS_APP_REMOTE_SUPPORT_B_ERROR = 4145;
// The client's own: a remote-support command without its program.
constexpr unsigned IDS_APP_REMOTE_SUPPORT_NOT_SET = 61860;
constexpr unsigned IDS_PASSWORD_EMPTY = 678;
constexpr unsigned IDS_PASSWORD_DIFFERENT = 679;
// The password length texts are the server configuration's rows.
constexpr unsigned IDS_PASSWORD_TOO_LONG = IDS_SRVCFG_PASSWORD_TOO_LONG;
constexpr unsigned IDS_PASSWORD_TOO_SHORT = IDS_SRVCFG_PASSWORD_TOO_SHORT;
constexpr unsigned IDS_ABOUT_VERSION = 5088;
constexpr unsigned IDS_ABOUT_NOTICE = 5122;
// Backup, archive clean-up, diagnostic package, several data files, log comments.
// 356 is the controls folder's text (the map's tile folder shows it too).
constexpr unsigned IDS_BACKUP_MKDIR_FAILED = IDS_MKDIR_FAILED;
constexpr unsigned IDS_BACKUP_SCREENS_FAILED = 392;
constexpr unsigned IDS_BACKUP_DATABASE_FAILED = 63;
constexpr unsigned IDS_DIAG_ZIP_FILTER = 94;
constexpr unsigned IDS_DIAG_ZIP_OPEN_FAILED = 684;
constexpr unsigned IDS_DIAG_TEMP_FAILED = 57;
constexpr unsigned IDS_DIAG_SERVER_FAILED = 58;
constexpr unsigned IDS_DIAG_ZIP_WRITE_FAILED = 59;
constexpr unsigned IDS_DIAG_SERVER_DISCONNECTED = 61;
constexpr unsigned IDS_DIAG_DONE = 685;
constexpr unsigned IDS_DBOPEN_NO_FILES = 32;
constexpr unsigned IDS_DBOPEN_NO_DATA_IN_RANGE = 4735;
constexpr unsigned IDS_DBOPEN_CHOOSE_FOLDER = 1480;
// The range texts and the comment's length box are the logged-data folder's rows
// (logdata/logdata_strings.cpp), which the shell shows under these names.
constexpr unsigned IDS_DBOPEN_RANGE_ALL = 2427;
constexpr unsigned IDS_DBOPEN_RANGE_FROM_TO = 2428;
constexpr unsigned IDS_DBOPEN_RANGE_UNTIL = 2429;
constexpr unsigned IDS_DBOPEN_RANGE_SINCE = 2430;
constexpr unsigned IDS_DBOPEN_RANGE_4_WEEKS = 2436;
constexpr unsigned IDS_DBOPEN_RANGE_LAST_MONTH = 2709;
// The files whose data could not be read or copied into the merged file.
constexpr unsigned IDS_DBOPEN_FILES_SKIPPED = 61730;
constexpr unsigned IDS_COMMENT_LENGTH = 3741;
constexpr unsigned IDS_COMMENT_TIME_RANGE = 3742;
constexpr unsigned IDS_COMMENT_NO_TARGET = 3748;
constexpr unsigned IDS_COMMENT_TABLE_COLUMN = 3749;
// Commands of the archive clean-up and of several data files.
constexpr unsigned IDS_APP_MULTI_FILE_TITLE = 653;
constexpr unsigned IDS_APP_DUPLICATES_TITLE = 4736;
constexpr unsigned IDS_APP_DUPLICATES_ASK = 4737;
constexpr unsigned IDS_APP_NO_LOCAL_SITE = 4738;
// Navigation panel.
constexpr unsigned IDS_PANEL_REPORT = 603;
constexpr unsigned IDS_PANEL_REPORT_1 = 621;
constexpr unsigned IDS_PANEL_REPORT_2_4 = 622;
constexpr unsigned IDS_PANEL_REPORT_MANY = 623;
constexpr unsigned IDS_PANEL_VARIABLES = 1017;
constexpr unsigned IDS_PANEL_ALL_VARIABLES = 3865;
constexpr unsigned IDS_PANEL_PDF_REPORTS = 3959;
constexpr unsigned IDS_PANEL_REPORT_CONFIG = 3960;
constexpr unsigned IDS_PANEL_DEVICE = 3961;
constexpr unsigned IDS_PANEL_SCREENS = 1255;
constexpr unsigned IDS_PANEL_PROFILES = 2695;
constexpr unsigned IDS_PANEL_DEFAULT_PROFILE = 74;
// View profiles.
constexpr unsigned IDS_PROFILE_VIEW_PROPOSAL = 177;
constexpr unsigned IDS_PROFILE_VIEW_NAME_TAKEN = 247;
constexpr unsigned IDS_PROFILE_VIEW_NAME_EMPTY = 248;
constexpr unsigned IDS_PROFILE_VIEW_REPLACE_ASK = 655;
constexpr unsigned IDS_PROFILE_VIEW_DELETE_ASK = 2696;
// Server list and configuration wizard.
constexpr unsigned IDS_SITE_MANAGER_NO_NAME = 1664;
constexpr unsigned IDS_SITE_MANAGER_COL_SERVER = 1378;
constexpr unsigned IDS_SITE_MANAGER_COL_ADDRESS = 1302;
constexpr unsigned IDS_SITE_MANAGER_COL_CONNECTION = 1303;
constexpr unsigned IDS_SITE_MANAGER_MANUAL = 1380;
constexpr unsigned IDS_SITE_MANAGER_AUTOMATIC = 1381;
constexpr unsigned IDS_SITE_MANAGER_TEMPORARY = 1379;
constexpr unsigned IDS_SITE_MANAGER_DELETE_ASK = 1384;
constexpr unsigned IDS_SITE_MANAGER_NO_LOCAL_KIND = 291;
constexpr unsigned IDS_CONFIG_WIZARD_NO_LOCAL_SERVER = 2164;
// The configuration wizard's profile pages.
constexpr unsigned IDS_CONFIG_WIZARD_PROFILES_CHOOSE = 142;
constexpr unsigned IDS_CONFIG_WIZARD_PROFILES_FILTER = 4071;
constexpr unsigned IDS_CONFIG_WIZARD_PROFILES_NO_FILE = 4070;
constexpr unsigned IDS_CONFIG_WIZARD_PROFILES_EXISTS = 4072;
constexpr unsigned IDS_CONFIG_WIZARD_PROFILES_BAD_PATH = 4073;
constexpr unsigned IDS_CONFIG_WIZARD_PROFILES_EXPORT_NAME = 4074;
constexpr unsigned IDS_CONFIG_WIZARD_PROFILES_IMPORT_NAME = 4075;
// The configuration wizard's server set-up pages.
constexpr unsigned IDS_CONFIG_WIZARD_NO_SERVER_CHOSEN = 355;
constexpr unsigned IDS_CONFIG_WIZARD_NO_REMOTE_SERVER = 2514;
constexpr unsigned IDS_CONFIG_WIZARD_NO_DEVICES_ASK = 2161;
constexpr unsigned IDS_CONFIG_WIZARD_USERS_ASK = 2162;
constexpr unsigned IDS_CONFIG_WIZARD_CONNECTION_ASK = 2163;
constexpr unsigned IDS_CONFIG_WIZARD_ADD_DEVICES = 2762;
constexpr unsigned IDS_CONFIG_WIZARD_SETUP_TYPE = 2148;
constexpr unsigned IDS_CONFIG_WIZARD_KIND_IN_CLIENT = 2149;
constexpr unsigned IDS_CONFIG_WIZARD_KIND_SERVICE = 2150;
constexpr unsigned IDS_CONFIG_WIZARD_KIND_REMOTE = 2151;
// The configuration wizard's import and export pages.
constexpr unsigned IDS_CONFIG_WIZARD_EMPTY_FOLDER = 2512;
constexpr unsigned IDS_CONFIG_WIZARD_CLIENT_FILTER = 188;
constexpr unsigned IDS_CONFIG_WIZARD_SERVER_FILTER = 189;
constexpr unsigned IDS_CONFIG_WIZARD_DATABASE_FILTER = 190;
constexpr unsigned IDS_CONFIG_WIZARD_IMPORT_ASK = 206;
constexpr unsigned IDS_CONFIG_WIZARD_EXPORT_ASK = 391;
constexpr unsigned IDS_CONFIG_WIZARD_EXPORT_NO_CHOICE = 66;
constexpr unsigned IDS_CONFIG_WIZARD_EXPORT_CLIENT_ONLY = 64;
constexpr unsigned IDS_CONFIG_WIZARD_EXPORT_SERVER = 65;
// The configuration wizard's mushroom-house devices.
constexpr unsigned IDS_CONFIG_WIZARD_MUSHROOM_CONVERTER = 2206;
constexpr unsigned IDS_CONFIG_WIZARD_MUSHROOM_CONVERTER_N = 2208;
constexpr unsigned IDS_CONFIG_WIZARD_MUSHROOM_METEO = 2291;
constexpr unsigned IDS_CONFIG_WIZARD_MUSHROOM_METEO_N = 2292;
constexpr unsigned IDS_CONFIG_WIZARD_MUSHROOM_HALL = 2207;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> shell_strings();

} // namespace vqxw
