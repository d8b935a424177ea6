// The string ids of the site folder's texts. The rows are in site_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

#include "srvcfg/srvcfg_string_ids.h"

namespace vqxw {

// Progress dialog.
constexpr unsigned IDS_PROGRESS_NO_DIALOG = 5049;
// The numbers are keys for the lookup and not an order: this group alone runs from 75 to 61235. A
// new text needs a number that is still free, and its place in the list says nothing about its
// value.
constexpr unsigned IDS_PROGRESS_TITLE_SITE = 2071;
constexpr unsigned IDS_PROGRESS_TITLE_DEVICE = 2072;
constexpr unsigned IDS_PROGRESS_RETRY = 1713;
constexpr unsigned IDS_PROGRESS_DB_UPDATE = 4732;
// The percent form is an id of its own, one above the plain form, as with 75 and 76, 1706 and
// 1707, 1708 and 1709. This does not hold for the whole group: 1688 is a percent text, but 1687
// below it belongs to another stage.
constexpr unsigned IDS_PROGRESS_DB_UPDATE_PERCENT = 4733;
constexpr unsigned IDS_PROGRESS_DB_PROCESSING = 75;
constexpr unsigned IDS_PROGRESS_DB_PROCESSING_PERCENT = 76;
// The run from here to 1711 has holes: 1678, 1689 and 1695 have no constant in this header. A
// stage number therefore cannot be turned into an id by adding to 1675; the third step after it
// would give 1678.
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
// Not the same text id as IDS_PROGRESS_PROXY_SERVER (1686); the two must not be swapped for each
// other.
constexpr unsigned IDS_PROGRESS_PROXY = 1710;
constexpr unsigned IDS_PROGRESS_CLIENT_LIST = 1711;
// A neighbouring number can belong to another group: 2394, the next one, is the menu's
// IDS_SITEMENU_MESSAGES.
constexpr unsigned IDS_PROGRESS_MESSAGES = 2393;
constexpr unsigned IDS_PROGRESS_ACK_WARNING = 2395;
// Separate from IDS_PROGRESS_RETRY (1713), so a change to one text leaves the other as it is.
constexpr unsigned IDS_PROGRESS_RETRY_SERVER = 2518;
constexpr unsigned IDS_PROGRESS_RESTORE_DATABASE = 2763;
constexpr unsigned IDS_PROGRESS_STOP_CO2 = 502;
constexpr unsigned IDS_PROGRESS_WRITE_CONFIG = 429;
// This percent form has no plain partner in the list, and neither has 4897 below. One less than
// 4895 is IDS_SITE_DB_UPDATED, a text of the connection life cycle.
constexpr unsigned IDS_PROGRESS_COUNT_PERCENT = 4895;
constexpr unsigned IDS_PROGRESS_DOWNLOAD_PERCENT = 4897;
constexpr unsigned IDS_PROGRESS_TLS = 4913;
constexpr unsigned IDS_PROGRESS_COPY_FILE = 61234;
constexpr unsigned IDS_PROGRESS_CHECK_FILE = 61235;
// Address texts, captions and the site's error box.
constexpr unsigned IDS_SITE_IN_PROCESS = 2061;
// The ids 2061 to 2068 follow each other without a hole. For two of the address kinds the form
// with a name comes right after the one without: 2063 and 2064, 2065 and 2066.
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
// The local heading is a separate id, so code that shows a heading has to choose between 1617 and
// this one.
constexpr unsigned IDS_SITE_ERROR_HEADING_LOCAL = 1618;
constexpr unsigned IDS_SITE_VERSIONS_DIFFER = 2719;
constexpr unsigned IDS_SITE_ERROR_WITH_SYSTEM = 1348;
constexpr unsigned IDS_SITE_ERROR_PLAIN = 1349;
// Listed after 1348 and 1349 although its number is lower; the three are told apart by their
// constants, not by position.
constexpr unsigned IDS_SITE_SERVER_ERROR = 1347;
constexpr unsigned IDS_SITE_STATUS_UNEXPECTED = 1421;
// The two _AT forms have no common distance to their plain forms: 4405 is one above 4404, while
// 1397 is 22 above 1375. Each form has to be picked by name.
constexpr unsigned IDS_SITE_LOGIN_REFUSED_AT = 4405;
constexpr unsigned IDS_SITE_LOGIN_REFUSED = 4404;
constexpr unsigned IDS_SITE_NO_RIGHTS_AT = 1397;
constexpr unsigned IDS_SITE_NO_RIGHTS = 1375;
// Connection life cycle.
constexpr unsigned IDS_SITE_NO_NAME = 2259;
constexpr unsigned IDS_SITE_HOST_RUNNING = 297;
constexpr unsigned IDS_SITE_START_SERVICE = 306;
constexpr unsigned IDS_SITE_RETRY_CONNECT = 292;
constexpr unsigned IDS_SITE_DB_UPDATE = 4590;
// Easily confused with IDS_SITE_DB_UPDATE (4590) and IDS_PROGRESS_DB_UPDATE (4732): three ids,
// three separate texts.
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
// Menus and dynamic commands.
constexpr unsigned IDS_SITEMENU_OTHER_COMMANDS = 43;
// These number the texts of the menu entries. The command numbers passed to ExecuteCommand, such
// as 102 to 105 in site_screens.cpp, are not taken from this list.
constexpr unsigned IDS_SITEMENU_CONNECT = 1305;
constexpr unsigned IDS_SITEMENU_DISCONNECT = 1306;
constexpr unsigned IDS_SITEMENU_INFO = 1307;
// The list does not follow the numbers: 1298 stands after 1307, so sorting by id would break up
// the grouping.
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
// One above IDS_SITE_NO_RIGHTS (1375), which is a text of the error box group; a slip by one here
// shows a quite different message.
constexpr unsigned IDS_SITEMENU_NOT_CONNECTED = 1376;
constexpr unsigned IDS_SITEMENU_NO_DEVICES = 1411;
// A device without any command of its own.
constexpr unsigned IDS_SITEMENU_EMPTY = 61790;
// The site list.
constexpr unsigned IDS_SITE_LIST_INIT_FAILED = 5050;
// Adding and removing the service have separate retry texts, 289 and 290, so the caller must know
// which of the two steps failed.
constexpr unsigned IDS_SITE_LIST_RETRY_ADD_SERVICE = 289;
constexpr unsigned IDS_SITE_LIST_RETRY_REMOVE_SERVICE = 290;
constexpr unsigned IDS_SITE_LIST_DEVICES = 1353;
// The server configuration held by the client.
constexpr unsigned IDS_SITE_CONFIG_WRONG_REVISION = 837;
constexpr unsigned IDS_SITE_CONFIG_LOCAL_FILE_ASK = 242;
constexpr unsigned IDS_SITE_CONFIG_ACCESS_DENIED = 1947;
constexpr unsigned IDS_SITE_NO_CACHE_YET = 1616;
constexpr unsigned IDS_SITE_CACHE_LARGE_DOWNLOAD = 61194;
// The variables grid.
constexpr unsigned IDS_VARS_GRID_ALARMS = 3866;
// The three grid ids are consecutive, 3866 to 3868, in the order in which they are listed.
constexpr unsigned IDS_VARS_GRID_USER = 3867;
constexpr unsigned IDS_VARS_GRID_OTHER = 3868;
// The views of one variable and of all variables.
constexpr unsigned IDS_VIEW_VAR_NAME_TIP = 2046;
constexpr unsigned IDS_VIEW_VAR_VALUE_TIP = 2047;
constexpr unsigned IDS_VIEW_VAR_TITLE = 2048;
// The column ids run 3899, 3900, 3901 for name, value and unit.
constexpr unsigned IDS_VIEW_VARS_COLUMN_NAME = 3899;
constexpr unsigned IDS_VIEW_VARS_COLUMN_VALUE = 3900;
constexpr unsigned IDS_VIEW_VARS_COLUMN_UNIT = 3901;
// The display texts of well-known variable names (the alias map).
constexpr unsigned IDS_VAR_ALIAS_2450 = 2450;
// In this group the number in the constant's name is its value, so both have to change together.
// The name does not tell the text; that is found in the row of the same number.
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
// 4867 stands between 4557 and 4558, so the list is not sorted by number. The same happens with
// 4745 and 5270 further down.
constexpr unsigned IDS_VAR_ALIAS_4867 = 4867;
constexpr unsigned IDS_VAR_ALIAS_4558 = 4558;
constexpr unsigned IDS_VAR_ALIAS_4559 = 4559;
constexpr unsigned IDS_VAR_ALIAS_4560 = 4560;
constexpr unsigned IDS_VAR_ALIAS_4561 = 4561;
// 4745 takes the place where 4562 would come; 4562 has no constant here. A loop from 4558 to 4567
// would meet that hole and miss this id.
constexpr unsigned IDS_VAR_ALIAS_4745 = 4745;
constexpr unsigned IDS_VAR_ALIAS_4563 = 4563;
constexpr unsigned IDS_VAR_ALIAS_4564 = 4564;
constexpr unsigned IDS_VAR_ALIAS_4565 = 4565;
constexpr unsigned IDS_VAR_ALIAS_4566 = 4566;
constexpr unsigned IDS_VAR_ALIAS_4567 = 4567;
// From here the blocks go downwards while the ids inside them go up: 4541 to 4549, then 4533 to
// 4540, then the block that starts at 4525.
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
// 5270 is set between 4530 and 4531, and 4532 has no constant, so this block cannot be walked by
// counting either.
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
// Two runs follow, 5245 to 5254 and 5257 to 5262; 5255 and 5256 between them have no constant in
// this header.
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
// The run 4739 to 4744 is continued by 4745, which is listed further up after 4561.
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
// The site's operations (files, reports, comments, alarms, the server's warnings).
constexpr unsigned IDS_SITE_ARCHIVE_EMPTY = 1248;
constexpr unsigned IDS_SITE_FILE_EXISTS_ASK = 2070;
// Shown by AddComment and ModifyComment in site_reports.cpp after the site's own error box. In
// ModifyComment it appears once the write-back of the old comment has been tried.
constexpr unsigned IDS_SITE_COMMENT_WRITE_ERROR = 3746;
// Shown by ModifyComment when the old record cannot be deleted; it returns at that point, before
// any new text is written.
constexpr unsigned IDS_SITE_COMMENT_DELETE_ERROR = 3754;
constexpr unsigned IDS_SITE_ARCHIVE_NAME_REFUSED = 61850;
// Only the first step has a constant; step n is 61851 + n - 1, so step 3 is 61853. The numbers
// 61852 to 61858 are therefore taken although no name shows it, and a new id must stay out of that
// range.
constexpr unsigned IDS_SITE_FOLDER_TEST_STEP_1 = 61851; // ... step 8: 61858
constexpr unsigned IDS_SITE_FILE_NOT_OPENED = 61861;
constexpr unsigned IDS_SITE_LONG_OPERATION = 159;
constexpr unsigned IDS_SITE_LONG_OPERATION_STEP = 332;
constexpr unsigned IDS_SITE_LONG_OPERATION_FUNCTION = 336;
// Server information: the rights texts are the server configuration's rows.
constexpr unsigned IDS_SITE_RIGHTS_BLOCKED = IDS_SRVCFG_RIGHTS_BLOCKED;
// The rights constants take their values from srvcfg_string_ids.h, so a renumbering there reaches
// this header with the next build. A number written out here would cut that tie.
constexpr unsigned IDS_SITE_RIGHTS_VIEW = IDS_SRVCFG_RIGHTS_VIEW;
constexpr unsigned IDS_SITE_RIGHTS_SETTINGS = IDS_SRVCFG_RIGHTS_SETTINGS;
constexpr unsigned IDS_SITE_RIGHTS_CONFIG = IDS_SRVCFG_RIGHTS_CONFIG;
constexpr unsigned IDS_SITE_RIGHTS_ADMIN = IDS_SRVCFG_RIGHTS_ADMIN;
// The main window's status bar after a connect that found the cache database damaged.
constexpr unsigned IDS_SITE_CACHE_SET_ASIDE = 64900;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
// The forward declaration above is enough to declare this function, but code that walks the rows
// or takes their size needs the full string_row from ui/strings.h.
std::span<const string_row> site_strings();

} // namespace vqxw
