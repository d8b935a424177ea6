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

} // namespace vqxw
