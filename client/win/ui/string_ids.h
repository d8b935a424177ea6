// String ids of the client's string table (ui/strings.cpp). Each module names its own ids
// in its own section; the texts are in strings.cpp.
#pragma once

namespace vqxw {

// ui: dialog data exchange and documents
constexpr unsigned IDS_DDX_NO_VALUE = 1175;
constexpr unsigned IDS_DDX_OUT_OF_RANGE = 5134;
// The layer's own texts (no id of the client's resources uses this range).
constexpr unsigned IDS_DDX_NOT_INTEGER = 61700;
constexpr unsigned IDS_DDX_NOT_NUMBER = 61701;
constexpr unsigned IDS_DDX_TOO_LONG = 61702;
constexpr unsigned IDS_DOC_NO_VIEW = 61703;

// shell: application and local service
constexpr unsigned IDS_APP_TITLE = 57344;
constexpr unsigned IDS_APP_DATE_ERROR = 2822;
constexpr unsigned IDS_APP_DATE_2038 = 473;
constexpr unsigned IDS_APP_RUNNING = 294;
constexpr unsigned IDS_APP_TITLE_VERSION = 5126;
constexpr unsigned IDS_APP_TITLE_YEAR = 5265;
constexpr unsigned IDS_SERVICE_START_ERROR = 286;
constexpr unsigned IDS_SERVICE_STOP_ERROR = 288;

// shell: main frame
constexpr unsigned IDS_MAINFRM_PROBLEMS_1 = 620;
constexpr unsigned IDS_MAINFRM_PROBLEMS_2_4 = 624;
constexpr unsigned IDS_MAINFRM_PROBLEMS_MANY = 625;
constexpr unsigned IDS_MAINFRM_PANEL = 1002;
constexpr unsigned IDS_MAINFRM_TB_OPEN = 1003;
constexpr unsigned IDS_MAINFRM_TB_SAVE = 1004;
constexpr unsigned IDS_MAINFRM_TB_PRINT = 1005;
constexpr unsigned IDS_MAINFRM_TB_INFO = 1006;
constexpr unsigned IDS_MAINFRM_TB_OPTIONS = 1007;
constexpr unsigned IDS_MAINFRM_EXIT_IN_PROCESS = 1180;
constexpr unsigned IDS_MAINFRM_SITE_LOST = 1399;
constexpr unsigned IDS_MAINFRM_STATUS_BAR_FAILED = 1633;
constexpr unsigned IDS_MAINFRM_EXIT_VIEW_ONLY = 2710;
constexpr unsigned IDS_MAINFRM_PREVIEW_ON = 4677;
constexpr unsigned IDS_MAINFRM_HELP_F1 = 57345;
// Help on a system without the help viewer of the original platform.
constexpr unsigned IDS_MAINFRM_NO_HELP_FILE = 61720;

// shell: error box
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
// site: progress dialog
constexpr unsigned IDS_PROGRESS_NO_DIALOG = 5049;
constexpr unsigned IDS_PROGRESS_TITLE_SITE = 2071;
constexpr unsigned IDS_PROGRESS_TITLE_DEVICE = 2072;
constexpr unsigned IDS_PROGRESS_RETRY = 1713;
constexpr unsigned IDS_PROGRESS_DB_UPDATE = 4732;
constexpr unsigned IDS_PROGRESS_DB_UPDATE_PERCENT = 4733;
constexpr unsigned IDS_PROGRESS_DB_PROCESSING = 75;
constexpr unsigned IDS_PROGRESS_DB_PROCESSING_PERCENT = 76;
constexpr unsigned IDS_PROGRESS_INIT = 1675;
constexpr unsigned IDS_PROGRESS_READ_CONFIG_FILE = 1676;
constexpr unsigned IDS_PROGRESS_OPEN_LOG = 1677;
constexpr unsigned IDS_PROGRESS_OPEN_DATABASE = 1679;
constexpr unsigned IDS_PROGRESS_OPEN_PORT = 1680;
constexpr unsigned IDS_PROGRESS_CLOSE_PORT = 1681;
constexpr unsigned IDS_PROGRESS_OPEN_ALARM_OUTPUT = 1682;
constexpr unsigned IDS_PROGRESS_CLOSE_ALARM_OUTPUT = 1683;
constexpr unsigned IDS_PROGRESS_OPEN_ACCESS_POINTS = 1684;
constexpr unsigned IDS_PROGRESS_END_COMMUNICATION = 1685;
constexpr unsigned IDS_PROGRESS_PROXY_SERVER = 1686;
constexpr unsigned IDS_PROGRESS_TRANSMISSION = 1687;
constexpr unsigned IDS_PROGRESS_PROCESSING_PERCENT = 1688;
constexpr unsigned IDS_PROGRESS_FINISHED = 1690;
constexpr unsigned IDS_PROGRESS_CONNECTING = 1691;
constexpr unsigned IDS_PROGRESS_DISCONNECTING = 1692;
constexpr unsigned IDS_PROGRESS_LOGIN = 1693;
constexpr unsigned IDS_PROGRESS_IDENTITY = 1694;
constexpr unsigned IDS_PROGRESS_READ_CONFIG = 1696;
constexpr unsigned IDS_PROGRESS_READ_DATA = 1697;
constexpr unsigned IDS_PROGRESS_READ_VARIABLES = 1698;
constexpr unsigned IDS_PROGRESS_READ_INDEX = 1699;
constexpr unsigned IDS_PROGRESS_OPEN_LIBRARIES = 1700;
constexpr unsigned IDS_PROGRESS_CLOSE_LIBRARIES = 1701;
constexpr unsigned IDS_PROGRESS_END_READ_DATA = 1702;
constexpr unsigned IDS_PROGRESS_DELETE_DATA = 1703;
constexpr unsigned IDS_PROGRESS_CHECK_CONFIG = 1704;
constexpr unsigned IDS_PROGRESS_WAIT_TRANSMISSION = 1705;
constexpr unsigned IDS_PROGRESS_RECEIVING = 1706;
constexpr unsigned IDS_PROGRESS_RECEIVING_PERCENT = 1707;
constexpr unsigned IDS_PROGRESS_SENDING = 1708;
constexpr unsigned IDS_PROGRESS_SENDING_PERCENT = 1709;
constexpr unsigned IDS_PROGRESS_PROXY = 1710;
constexpr unsigned IDS_PROGRESS_CLIENT_LIST = 1711;
constexpr unsigned IDS_PROGRESS_MESSAGES = 2393;
constexpr unsigned IDS_PROGRESS_ACK_WARNING = 2395;
constexpr unsigned IDS_PROGRESS_RETRY_SERVER = 2518;
constexpr unsigned IDS_PROGRESS_RESTORE_DATABASE = 2763;
constexpr unsigned IDS_PROGRESS_STOP_CO2 = 502;
constexpr unsigned IDS_PROGRESS_WRITE_CONFIG = 429;
constexpr unsigned IDS_PROGRESS_COUNT_PERCENT = 4895;
constexpr unsigned IDS_PROGRESS_DOWNLOAD_PERCENT = 4897;
constexpr unsigned IDS_PROGRESS_TLS = 4913;
constexpr unsigned IDS_PROGRESS_COPY_FILE = 61234;
constexpr unsigned IDS_PROGRESS_CHECK_FILE = 61235;
// shell: configuration file and warnings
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

// site: address texts, captions and the site's error box
constexpr unsigned IDS_SITE_IN_PROCESS = 2061;
constexpr unsigned IDS_SITE_LOCAL = 2062;
constexpr unsigned IDS_SITE_SHM = 2063;
constexpr unsigned IDS_SITE_SHM_NAME = 2064;
constexpr unsigned IDS_SITE_PIPE = 2065;
constexpr unsigned IDS_SITE_PIPE_NAME = 2066;
constexpr unsigned IDS_SITE_DEVICE_INPUT = 2067;
constexpr unsigned IDS_SITE_DEMO = 2068;
constexpr unsigned IDS_SITE_GPRS = 96;
constexpr unsigned IDS_SITE_GPRS_PROXY = 61192;
constexpr unsigned IDS_SITE_ERROR_HEADING = 1617;
constexpr unsigned IDS_SITE_ERROR_HEADING_LOCAL = 1618;
constexpr unsigned IDS_SITE_VERSIONS_DIFFER = 2719;
constexpr unsigned IDS_SITE_ERROR_WITH_SYSTEM = 1348;
constexpr unsigned IDS_SITE_ERROR_PLAIN = 1349;
constexpr unsigned IDS_SITE_SERVER_ERROR = 1347;
constexpr unsigned IDS_SITE_STATUS_UNEXPECTED = 1421;
constexpr unsigned IDS_SITE_LOGIN_REFUSED_AT = 4405;
constexpr unsigned IDS_SITE_LOGIN_REFUSED = 4404;
constexpr unsigned IDS_SITE_NO_RIGHTS_AT = 1397;
constexpr unsigned IDS_SITE_NO_RIGHTS = 1375;

// site: connection life cycle
constexpr unsigned IDS_SITE_NO_NAME = 2259;
constexpr unsigned IDS_SITE_HOST_RUNNING = 297;
constexpr unsigned IDS_SITE_START_SERVICE = 306;
constexpr unsigned IDS_SITE_RETRY_CONNECT = 292;
constexpr unsigned IDS_SITE_DB_UPDATE = 4590;
constexpr unsigned IDS_SITE_DB_UPDATED = 4894;
constexpr unsigned IDS_SITE_VERSIONS_WARNING = 246;
constexpr unsigned IDS_SITE_NO_REMOTE_USERS = 1247;
constexpr unsigned IDS_SITE_DB_MAINTENANCE = 164;
constexpr unsigned IDS_SITE_USERS_LIST = 39;
constexpr unsigned IDS_SITE_DISCONNECT_NOW = 4651;
constexpr unsigned IDS_SITE_EXCLUSIVE_NEEDED = 1948;
// The server certificate: its first use, and a certificate other than the pinned one.
constexpr unsigned IDS_SITE_CERT_FIRST = 61740;
constexpr unsigned IDS_SITE_CERT_CHANGED = 61741;

// site: menus and dynamic commands
constexpr unsigned IDS_SITEMENU_OTHER_COMMANDS = 43;
constexpr unsigned IDS_SITEMENU_CONNECT = 1305;
constexpr unsigned IDS_SITEMENU_DISCONNECT = 1306;
constexpr unsigned IDS_SITEMENU_INFO = 1307;
constexpr unsigned IDS_SITEMENU_CONFIG_BASIC = 1298;
constexpr unsigned IDS_SITEMENU_CONFIG_ADVANCED = 2752;
constexpr unsigned IDS_SITEMENU_ALARMS = 1300;
constexpr unsigned IDS_SITEMENU_DATABASE = 1613;
constexpr unsigned IDS_SITEMENU_ACTIVE_USERS = 1066;
constexpr unsigned IDS_SITEMENU_ARCHIVE_TRANSFER = 1072;
constexpr unsigned IDS_SITEMENU_MESSAGES = 2394;
constexpr unsigned IDS_SITEMENU_ACTIVE_ALARMS = 2462;
constexpr unsigned IDS_SITEMENU_CONFIG_REPORT = 2711;
constexpr unsigned IDS_SITEMENU_CALIBRATIONS = 2838;
constexpr unsigned IDS_SITEMENU_PDF_REPORTS = 3946;
constexpr unsigned IDS_SITEMENU_ADD_NOTE = 4593;
constexpr unsigned IDS_SITEMENU_ADD_SCREEN = 4872;
constexpr unsigned IDS_SITEMENU_EDIT_SCREEN = 4873;
constexpr unsigned IDS_SITEMENU_DELETE_SCREEN = 4874;
constexpr unsigned IDS_SITEMENU_NOT_CONNECTED = 1376;
constexpr unsigned IDS_SITEMENU_NO_DEVICES = 1411;
// A device without any command of its own.
constexpr unsigned IDS_SITEMENU_EMPTY = 61790;
// site: the site list
constexpr unsigned IDS_SITE_LIST_INIT_FAILED = 5050;
constexpr unsigned IDS_SITE_LIST_RETRY_ADD_SERVICE = 289;
constexpr unsigned IDS_SITE_LIST_RETRY_REMOVE_SERVICE = 290;
constexpr unsigned IDS_SITE_LIST_DEVICES = 1353;

// device: the device base class, its state texts and its requests
constexpr unsigned IDS_DEVICE_STATE_BAD_PATH = 1949;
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
constexpr unsigned IDS_DEVICE_STATE_OTHER = 2371;
constexpr unsigned IDS_DEVICE_STATE_CONFIG_ERROR = 4655;
constexpr unsigned IDS_DEVICE_STATE_MALFUNCTION = 4656;
constexpr unsigned IDS_DEVICE_STATE_OK = 1553;
constexpr unsigned IDS_DEVICE_NO_COMMUNICATION = 5124;
constexpr unsigned IDS_DEVICE_REQ_CLEAR_LOG = 1093;
constexpr unsigned IDS_DEVICE_REQ_SET_CLOCK = 1096;
constexpr unsigned IDS_DEVICE_REQ_END_TUNING = 1098;
constexpr unsigned IDS_DEVICE_REQ_READ_LOG = 1099;
constexpr unsigned IDS_DEVICE_REQ_READ_SETTINGS = 1110;
constexpr unsigned IDS_DEVICE_REQ_WRITE_SETTINGS = 1111;
constexpr unsigned IDS_DEVICE_REQ_FIRMWARE = 1121;
constexpr unsigned IDS_DEVICE_REQ_DB_COPY = 1475;
constexpr unsigned IDS_DEVICE_COMMON_NAME = 2269;
constexpr unsigned IDS_DEVICE_COMMON_VERSIONS = 4951;
constexpr unsigned IDS_DEVICE_COMMON_ZT620A = 1069;
constexpr unsigned IDS_DEVICE_COMMON_ZT620B = 1451;
constexpr unsigned IDS_DEVICE_COMMON_ZT620C = 1452;
constexpr unsigned IDS_DEVICE_COMMON_ZT622 = 2476;
constexpr unsigned IDS_DEVICE_COMMON_ZT622S = 4588;
constexpr unsigned IDS_DEVICE_COMMON_CO2 = 1162;
constexpr unsigned IDS_DEVICE_COMMON_FLOOR = 4645;
constexpr unsigned IDS_DEVICE_COMMON_WATERING = 4711;
// device: captions of the generic commands in the model tables, the views' waiting text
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
constexpr unsigned IDS_DEVICE_CMD_ADD_NOTE = 61230;
constexpr unsigned IDS_DEVICE_CMD_WATERING = 5030;
constexpr unsigned IDS_DEVICE_VIEW_WAITING = 2727;
// shell: the splash screen
constexpr unsigned IDS_SPLASH_VERSION3 = 1000;
constexpr unsigned IDS_SPLASH_VERSION2 = 2954;
constexpr unsigned IDS_SPLASH_NOTICE = 1001;
// device: the report view of device values
constexpr unsigned IDS_DEVICE_REPORT_NAME = 490;
constexpr unsigned IDS_DEVICE_REPORT_VALUE = 491;
constexpr unsigned IDS_DEVICE_REPORT_FILTER = 798;
// device: the shared routines' questions and file messages
constexpr unsigned IDS_DEVICE_CLOCK_AUTO_SYNC = 1377;
constexpr unsigned IDS_DEVICE_CLOCK_ASK = 1483;
constexpr unsigned IDS_DEVICE_FIRMWARE_CHOOSE = 1657;
constexpr unsigned IDS_DEVICE_FILE_OPEN_READ = 1184;
constexpr unsigned IDS_DEVICE_FILE_READ = 1181;
constexpr unsigned IDS_DEVICE_LOG_EMPTY = 1354;
constexpr unsigned IDS_DEVICE_LOG_IMAGE_TITLE = 1403;
constexpr unsigned IDS_DEVICE_FILE_OPEN_WRITE = 1190;
constexpr unsigned IDS_DEVICE_FILE_CLOSE = 1192;
constexpr unsigned IDS_DEVICE_LOG_AUTO_READ_RUNNING = 2442;
constexpr unsigned IDS_DEVICE_MAP_NOT_INSTALLED = 3891;
constexpr unsigned IDS_DEVICE_ROUTE_MAP_FAILED = 3995;
// alarmcond: the alarm condition records
constexpr unsigned IDS_ALARM_NO_COMMUNICATION = 2165;
// site: the server configuration held by the client
constexpr unsigned IDS_SITE_CONFIG_WRONG_REVISION = 837;
constexpr unsigned IDS_SITE_CONFIG_LOCAL_FILE_ASK = 242;
constexpr unsigned IDS_SITE_CONFIG_ACCESS_DENIED = 1947;
constexpr unsigned IDS_SITE_CONFIG_REPORT_WRITE_ERROR = 1191;
constexpr unsigned IDS_SITE_NO_CACHE_YET = 1616;
constexpr unsigned IDS_SITE_CACHE_LARGE_DOWNLOAD = 61194;
// controls: the variables grid
constexpr unsigned IDS_VARS_GRID_ALARMS = 3866;
constexpr unsigned IDS_VARS_GRID_USER = 3867;
constexpr unsigned IDS_VARS_GRID_OTHER = 3868;



// controls: the folder dialog
constexpr unsigned IDS_PATH_CREATE_ASK = 1491;
constexpr unsigned IDS_PATH_INVALID = 1492;
constexpr unsigned IDS_PATH_CANNOT_CREATE = 1493;
// controls: the display texts of well-known variable names (the alias map)
constexpr unsigned IDS_VAR_ALIAS_2450 = 2450;
constexpr unsigned IDS_VAR_ALIAS_2466 = 2466;
constexpr unsigned IDS_VAR_ALIAS_2693 = 2693;
constexpr unsigned IDS_VAR_ALIAS_191 = 191;
constexpr unsigned IDS_VAR_ALIAS_4949 = 4949;
constexpr unsigned IDS_VAR_ALIAS_4950 = 4950;
constexpr unsigned IDS_VAR_ALIAS_130 = 130;
constexpr unsigned IDS_VAR_ALIAS_192 = 192;
constexpr unsigned IDS_VAR_ALIAS_4946 = 4946;
constexpr unsigned IDS_VAR_ALIAS_131 = 131;
constexpr unsigned IDS_VAR_ALIAS_135 = 135;
constexpr unsigned IDS_VAR_ALIAS_136 = 136;
constexpr unsigned IDS_VAR_ALIAS_137 = 137;
constexpr unsigned IDS_VAR_ALIAS_551 = 551;
constexpr unsigned IDS_VAR_ALIAS_4767 = 4767;
constexpr unsigned IDS_VAR_ALIAS_3755 = 3755;
constexpr unsigned IDS_VAR_ALIAS_4550 = 4550;
constexpr unsigned IDS_VAR_ALIAS_4930 = 4930;
constexpr unsigned IDS_VAR_ALIAS_4931 = 4931;
constexpr unsigned IDS_VAR_ALIAS_4551 = 4551;
constexpr unsigned IDS_VAR_ALIAS_4552 = 4552;
constexpr unsigned IDS_VAR_ALIAS_4553 = 4553;
constexpr unsigned IDS_VAR_ALIAS_4554 = 4554;
constexpr unsigned IDS_VAR_ALIAS_4555 = 4555;
constexpr unsigned IDS_VAR_ALIAS_4556 = 4556;
constexpr unsigned IDS_VAR_ALIAS_4557 = 4557;
constexpr unsigned IDS_VAR_ALIAS_4867 = 4867;
constexpr unsigned IDS_VAR_ALIAS_4558 = 4558;
constexpr unsigned IDS_VAR_ALIAS_4559 = 4559;
constexpr unsigned IDS_VAR_ALIAS_4560 = 4560;
constexpr unsigned IDS_VAR_ALIAS_4561 = 4561;
constexpr unsigned IDS_VAR_ALIAS_4745 = 4745;
constexpr unsigned IDS_VAR_ALIAS_4563 = 4563;
constexpr unsigned IDS_VAR_ALIAS_4564 = 4564;
constexpr unsigned IDS_VAR_ALIAS_4565 = 4565;
constexpr unsigned IDS_VAR_ALIAS_4566 = 4566;
constexpr unsigned IDS_VAR_ALIAS_4567 = 4567;
constexpr unsigned IDS_VAR_ALIAS_4541 = 4541;
constexpr unsigned IDS_VAR_ALIAS_4542 = 4542;
constexpr unsigned IDS_VAR_ALIAS_4543 = 4543;
constexpr unsigned IDS_VAR_ALIAS_4544 = 4544;
constexpr unsigned IDS_VAR_ALIAS_4545 = 4545;
constexpr unsigned IDS_VAR_ALIAS_4546 = 4546;
constexpr unsigned IDS_VAR_ALIAS_4547 = 4547;
constexpr unsigned IDS_VAR_ALIAS_4548 = 4548;
constexpr unsigned IDS_VAR_ALIAS_4549 = 4549;
constexpr unsigned IDS_VAR_ALIAS_4533 = 4533;
constexpr unsigned IDS_VAR_ALIAS_4534 = 4534;
constexpr unsigned IDS_VAR_ALIAS_4535 = 4535;
constexpr unsigned IDS_VAR_ALIAS_4536 = 4536;
constexpr unsigned IDS_VAR_ALIAS_4537 = 4537;
constexpr unsigned IDS_VAR_ALIAS_4538 = 4538;
constexpr unsigned IDS_VAR_ALIAS_4539 = 4539;
constexpr unsigned IDS_VAR_ALIAS_4540 = 4540;
constexpr unsigned IDS_VAR_ALIAS_4525 = 4525;
constexpr unsigned IDS_VAR_ALIAS_4526 = 4526;
constexpr unsigned IDS_VAR_ALIAS_4527 = 4527;
constexpr unsigned IDS_VAR_ALIAS_4528 = 4528;
constexpr unsigned IDS_VAR_ALIAS_4529 = 4529;
constexpr unsigned IDS_VAR_ALIAS_4530 = 4530;
constexpr unsigned IDS_VAR_ALIAS_5270 = 5270;
constexpr unsigned IDS_VAR_ALIAS_4531 = 4531;
constexpr unsigned IDS_VAR_ALIAS_4568 = 4568;
constexpr unsigned IDS_VAR_ALIAS_4569 = 4569;
constexpr unsigned IDS_VAR_ALIAS_4570 = 4570;
constexpr unsigned IDS_VAR_ALIAS_4571 = 4571;
constexpr unsigned IDS_VAR_ALIAS_4572 = 4572;
constexpr unsigned IDS_VAR_ALIAS_4573 = 4573;
constexpr unsigned IDS_VAR_ALIAS_4574 = 4574;
constexpr unsigned IDS_VAR_ALIAS_4575 = 4575;
constexpr unsigned IDS_VAR_ALIAS_5245 = 5245;
constexpr unsigned IDS_VAR_ALIAS_5246 = 5246;
constexpr unsigned IDS_VAR_ALIAS_5247 = 5247;
constexpr unsigned IDS_VAR_ALIAS_5248 = 5248;
constexpr unsigned IDS_VAR_ALIAS_5249 = 5249;
constexpr unsigned IDS_VAR_ALIAS_5250 = 5250;
constexpr unsigned IDS_VAR_ALIAS_5251 = 5251;
constexpr unsigned IDS_VAR_ALIAS_5252 = 5252;
constexpr unsigned IDS_VAR_ALIAS_5253 = 5253;
constexpr unsigned IDS_VAR_ALIAS_5254 = 5254;
constexpr unsigned IDS_VAR_ALIAS_5257 = 5257;
constexpr unsigned IDS_VAR_ALIAS_5258 = 5258;
constexpr unsigned IDS_VAR_ALIAS_5259 = 5259;
constexpr unsigned IDS_VAR_ALIAS_5260 = 5260;
constexpr unsigned IDS_VAR_ALIAS_5261 = 5261;
constexpr unsigned IDS_VAR_ALIAS_5262 = 5262;
constexpr unsigned IDS_VAR_ALIAS_4739 = 4739;
constexpr unsigned IDS_VAR_ALIAS_4740 = 4740;
constexpr unsigned IDS_VAR_ALIAS_4741 = 4741;
constexpr unsigned IDS_VAR_ALIAS_4742 = 4742;
constexpr unsigned IDS_VAR_ALIAS_4743 = 4743;
constexpr unsigned IDS_VAR_ALIAS_4744 = 4744;
constexpr unsigned IDS_VAR_ALIAS_4580 = 4580;
constexpr unsigned IDS_VAR_ALIAS_4581 = 4581;
constexpr unsigned IDS_VAR_ALIAS_4582 = 4582;
constexpr unsigned IDS_VAR_ALIAS_4583 = 4583;


// shell: options sheet and tool-bar choice
constexpr unsigned IDS_OPTIONS_CAPTION = 1490;
constexpr unsigned IDS_CUSTOMIZE_NAME = 4940;
constexpr unsigned IDS_CUSTOMIZE_GROUP_BASIC = 4941;
constexpr unsigned IDS_CUSTOMIZE_GROUP_TIME = 4942;
constexpr unsigned IDS_CUSTOMIZE_GROUP_OTHER = 4943;
// shell: application commands, administrator password, about and language dialogs
constexpr unsigned IDS_ADMIN_PASSWORD_WRONG = 42;
constexpr unsigned IDS_APP_RESTART_NOTICE = 93;
constexpr unsigned IDS_APP_REMOTE_SUPPORT_A_ERROR = 489;
constexpr unsigned IDS_APP_REMOTE_SUPPORT_B_ERROR = 4145;
// The client's own: a remote-support command without its program.
constexpr unsigned IDS_APP_REMOTE_SUPPORT_NOT_SET = 61860;
constexpr unsigned IDS_APP_DATA_FILE_FILTER = 1398;
constexpr unsigned IDS_PASSWORD_EMPTY = 678;
constexpr unsigned IDS_PASSWORD_DIFFERENT = 679;
constexpr unsigned IDS_PASSWORD_TOO_LONG = 680;
constexpr unsigned IDS_PASSWORD_TOO_SHORT = 687;
constexpr unsigned IDS_ABOUT_VERSION = 5088;
constexpr unsigned IDS_ABOUT_NOTICE = 5122;
// shell: backup, archive clean-up, diagnostic package, several data files, log comments
constexpr unsigned IDS_BACKUP_MKDIR_FAILED = 356;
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
constexpr unsigned IDS_DBOPEN_MERGING = 33;
constexpr unsigned IDS_DBOPEN_CHOOSE_FOLDER = 1480;
constexpr unsigned IDS_DBOPEN_CURRENT_FOLDER = 1481;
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
// shell: commands of the archive clean-up and of several data files
constexpr unsigned IDS_APP_MULTI_FILE_TITLE = 653;
constexpr unsigned IDS_APP_DUPLICATES_TITLE = 4736;
constexpr unsigned IDS_APP_DUPLICATES_ASK = 4737;
constexpr unsigned IDS_APP_NO_LOCAL_SITE = 4738;

// site: the site's operations (files, reports, comments, alarms, the server's warnings)
constexpr unsigned IDS_SITE_ARCHIVE_EMPTY = 1248;
constexpr unsigned IDS_SITE_FILE_EXISTS_ASK = 2070;
constexpr unsigned IDS_SITE_COMMENT_WRITE_ERROR = 3746;
constexpr unsigned IDS_SITE_COMMENT_DELETE_ERROR = 3754;
constexpr unsigned IDS_SITE_ARCHIVE_NAME_REFUSED = 61850;
constexpr unsigned IDS_SITE_FOLDER_TEST_STEP_1 = 61851; // ... step 8: 61858
constexpr unsigned IDS_SITE_FILE_NOT_OPENED = 61861;
constexpr unsigned IDS_SITE_LONG_OPERATION = 159;
constexpr unsigned IDS_SITE_LONG_OPERATION_STEP = 332;
constexpr unsigned IDS_SITE_LONG_OPERATION_FUNCTION = 336;

// shell: navigation panel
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

// site: server information
constexpr unsigned IDS_SITE_RIGHTS_BLOCKED = 1389;
constexpr unsigned IDS_SITE_RIGHTS_VIEW = 1390;
constexpr unsigned IDS_SITE_RIGHTS_SETTINGS = 1391;
constexpr unsigned IDS_SITE_RIGHTS_CONFIG = 1392;
constexpr unsigned IDS_SITE_RIGHTS_ADMIN = 1393;

// shell: view profiles
constexpr unsigned IDS_PROFILE_VIEW_PROPOSAL = 177;
constexpr unsigned IDS_PROFILE_VIEW_NAME_TAKEN = 247;
constexpr unsigned IDS_PROFILE_VIEW_NAME_EMPTY = 248;
constexpr unsigned IDS_PROFILE_VIEW_REPLACE_ASK = 655;
constexpr unsigned IDS_PROFILE_VIEW_DELETE_ASK = 2696;
} // namespace vqxw
