// The string ids of the device configuration's texts. The rows are in devcfg_strings.cpp,
// which the folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The device kinds, the general page and the network connection pages.
constexpr unsigned IDS_DEVICE_CONNECTION_SERIAL = 4076;
constexpr unsigned IDS_DEVICE_CONNECTION_USB = 4077;
// Has the same text as IDS_DEVICE_CONNECTION_UDPS: both rows read "połączenie przychodzące UDP".
// The user sees no difference between the two, so code has to tell them apart by id, not by the
// shown text.
constexpr unsigned IDS_DEVICE_CONNECTION_INET_UDPS = 4078;
constexpr unsigned IDS_DEVICE_CONNECTION_UDPS = 4079;
constexpr unsigned IDS_DEVICE_CONNECTION_INCOMING = 4080;
constexpr unsigned IDS_DEVICE_CONNECTION_INET = 4081;
constexpr unsigned IDS_DEVICE_CONNECTION_PROXY = 4082;
constexpr unsigned IDS_DEVICE_CONNECTION_DEVICE = 4083;
constexpr unsigned IDS_DEVICE_CONNECTION_GPRS = 4084;
constexpr unsigned IDS_DEVICE_CONNECTION_DEMO = 4085;
constexpr unsigned IDS_DEVICE_CONNECTION_BLE = 4712;
constexpr unsigned IDS_DEVICE_CONNECTION_BACNET = 4827;
constexpr unsigned IDS_DEVICE_NO_KIND = 1277;
constexpr unsigned IDS_DEVICE_NO_CONNECTION = 1311;
// The text is a yes or no question, not a plain error. It warns that without a serial number the
// program takes the first USB device of that type it meets, and asks whether to save the
// configuration anyway.
constexpr unsigned IDS_DEVICE_USB_NO_SERIAL = 3154;
constexpr unsigned IDS_DEVICE_USB_NONE_FOUND = 3157;
constexpr unsigned IDS_DEVICE_NO_ADDRESS = 4087;
constexpr unsigned IDS_DEVICE_ADDRESS_CHARACTERS = 2750;
// Speaks of a UDP port by name, while IDS_DEVICE_NO_PORT speaks of a port in general.
constexpr unsigned IDS_DEVICE_NO_UDP_PORT = 4088;
constexpr unsigned IDS_DEVICE_NO_PORT = 4092;
constexpr unsigned IDS_DEVICE_NO_PROXY_ADDRESS = 4091;
constexpr unsigned IDS_DEVICE_NO_PROXY_PASSWORD = 2938;
constexpr unsigned IDS_DEVICE_NO_BACNET_ADDRESS = 4828;
constexpr unsigned IDS_DEVICE_BACNET_NONE_FOUND = 61233;
// The device sheet, the device list, the model pages, the serial and tunnel pages.
constexpr unsigned IDS_DEVICE_SHEET_CAPTION = 1540;
constexpr unsigned IDS_DEVICE_LIST_NAME = 1019;
constexpr unsigned IDS_DEVICE_LIST_TYPE = 1020;
constexpr unsigned IDS_DEVICE_LIST_PATH = 1021;
// One %s takes the device to be deleted, as in the two texts after it. This one also asks consent
// to remove the devices connected through it, the next one to remove the alarms that use it as
// their output, and IDS_DEVICE_DELETE mentions neither. The id chosen must therefore match what is
// really going to be removed.
constexpr unsigned IDS_DEVICE_DELETE_PARENT = 1496;
constexpr unsigned IDS_DEVICE_DELETE_ALARM_OUTPUT = 1497;
constexpr unsigned IDS_DEVICE_DELETE = 1558;
// Carries one %s and only states that the connection place is repeated. The question whether to
// ignore that is a separate text, IDS_DEVICE_PATH_CONFLICT_IGNORE, which takes no argument.
constexpr unsigned IDS_DEVICE_PATH_CONFLICT = 4678;
constexpr unsigned IDS_DEVICE_PATH_CONFLICT_IGNORE = 61910;
constexpr unsigned IDS_DEVICE_CO2A_UNKNOWN = 527;
// The row spells out the limits, -20000 to 20000, as plain characters. As with the other range
// texts, a changed limit in the check needs the same change in the row.
constexpr unsigned IDS_DEVICE_CS450_RANGE = 61911;
constexpr unsigned IDS_DEVICE_DWK_NO_TYPE = 4861;
constexpr unsigned IDS_DEVICE_GSM_PIN = 1524;
constexpr unsigned IDS_DEVICE_GSM_NO_SMSC = 1541;
constexpr unsigned IDS_DEVICE_GSM_SMSC_FORMAT = 2749;
constexpr unsigned IDS_DEVICE_GSM_NO_POWER = 1542;
constexpr unsigned IDS_DEVICE_GSM_NO_MODEM = 2793;
constexpr unsigned IDS_DEVICE_ODE2_NO_SPEED = 823;
constexpr unsigned IDS_DEVICE_WSH_INCOMPLETE = 4667;
constexpr unsigned IDS_DEVICE_WXT520_ADDRESS = 468;
constexpr unsigned IDS_DEVICE_NO_SERIAL_PORT = 4086;
constexpr unsigned IDS_DEVICE_SERIAL_INCOMPLETE = 1543;
constexpr unsigned IDS_DEVICE_NO_SERIAL_PORTS_FOUND = 3158;
constexpr unsigned IDS_DEVICE_NO_PARENT = 4089;
constexpr unsigned IDS_DEVICE_NO_PARENT_INPUT = 4090;
// The model pages with named inputs and the model settings pages.
constexpr unsigned IDS_DEVICE_INPUT_DEFAULT = 1326;
constexpr unsigned IDS_DEVICE_INPUT_RAIN_GAUGE = 1327;
constexpr unsigned IDS_DEVICE_ZT681_INPUT = 2054;
constexpr unsigned IDS_DEVICE_ZT684_INPUT = 2055;
constexpr unsigned IDS_DEVICE_INPUT_NAME_INVALID = 5104;
constexpr unsigned IDS_DEVICE_GPRS_TIMEOUT_RANGE = 7;
constexpr unsigned IDS_DEVICE_GPRS_PANEL_SERIAL = 9;
constexpr unsigned IDS_DEVICE_BAD_SERIAL_NUMBER = 3944;
constexpr unsigned IDS_DEVICE_ZT505_BAD_ID = 4714;
constexpr unsigned IDS_DEVICE_REPEATS_RANGE = 3989;
// The text gives 1 to 65535, the nonzero values of an unsigned 16-bit number, so 0 and 65536 both
// fall outside it.
constexpr unsigned IDS_DEVICE_GPRS_ID_RANGE = 681;
constexpr unsigned IDS_DEVICE_GPRS_PASSWORD_LENGTH = 682;
constexpr unsigned IDS_DEVICE_GPRS_NAME_LENGTH = 683;
// The ZT516 and ZT529 ids are two sets with largely the same texts, but with no fixed distance
// between them: the address ids 133 and 3605 differ by 3472, the logger ids 125 and 3607 by 3482.
// Pick each id by its name, never by adding an offset.
constexpr unsigned IDS_SMESH_ZT516_ADDRESS = 133;
constexpr unsigned IDS_SMESH_ZT516_INFO = 134;
constexpr unsigned IDS_SMESH_ZT516_LOGGER = 125;
// Puts a name in brackets through %s. With no name to show, IDS_SMESH_ZT516_IN_USE is the form
// without brackets and without an argument.
constexpr unsigned IDS_SMESH_ZT516_IN_USE_NAMED = 15;
constexpr unsigned IDS_SMESH_ZT516_IN_USE = 14;
// Names the preceding logger by its number through %d. Only the ZT516 set has such a text.
constexpr unsigned IDS_SMESH_ZT516_RELAY = 16;
constexpr unsigned IDS_SMESH_ZT516_NONE_TICKED = 220;
constexpr unsigned IDS_SMESH_ZT516_RELAY_LOOP = 358;
constexpr unsigned IDS_SMESH_ZT516_RELAY_INACTIVE = 359;
// States 60 to 1200 seconds as the permitted period. The id after it differs in kind: it warns
// that a short period drains the battery and asks whether to continue, so its caller needs the
// user's answer.
constexpr unsigned IDS_SMESH_ZT516_INTERVAL_RANGE = 194;
constexpr unsigned IDS_SMESH_ZT516_INTERVAL_SHORT = 195;
constexpr unsigned IDS_SMESH_ZT516_EXT_POWER = 2779;
constexpr unsigned IDS_SMESH_ZT529_ADDRESS = 3605;
constexpr unsigned IDS_SMESH_ZT529_INFO = 61929;
constexpr unsigned IDS_SMESH_ZT529_LOGGER = 3607;
constexpr unsigned IDS_SMESH_ZT529_IN_USE = 3608;
constexpr unsigned IDS_SMESH_ZT529_IN_USE_NAMED = 3609;
constexpr unsigned IDS_SMESH_ZT529_NONE_TICKED = 3653;
constexpr unsigned IDS_SMESH_ZT529_RELAY_LOOP = 3654;
constexpr unsigned IDS_SMESH_ZT529_RELAY_INACTIVE = 3655;
constexpr unsigned IDS_SMESH_ZT529_INTERVAL_RANGE = 3656;
constexpr unsigned IDS_SMESH_ZT529_INTERVAL_SHORT = 3657;
constexpr unsigned IDS_SMESH_ZT529_EXT_POWER = 3658;
// The number is appended to the word without a space: 3 gives "Pomiar3".
constexpr unsigned IDS_CUMULATIVE_POINT = 12;
constexpr unsigned IDS_CUMULATIVE_NAME_TAKEN = 13;
constexpr unsigned IDS_CUMULATIVE_DEFAULT_NAME = 187;
constexpr unsigned IDS_CUMULATIVE_NO_SWITCHES = 249;
constexpr unsigned IDS_CUMULATIVE_NO_VARIABLES = 250;
constexpr unsigned IDS_CUMULATIVE_INPUT_NUMBER = 251;
constexpr unsigned IDS_CUMULATIVE_INPUT_NAME = 252;
constexpr unsigned IDS_CUMULATIVE_NO_NAME = 253;
constexpr unsigned IDS_CUMULATIVE_NO_SWITCH = 254;
constexpr unsigned IDS_CUMULATIVE_NO_VARIABLE = 255;
constexpr unsigned IDS_CUMULATIVE_INPUT_COUNT = 256;
// The text states 10 to 3600 and names no unit.
constexpr unsigned IDS_CUMULATIVE_SWITCH_TIME = 257;
constexpr unsigned IDS_CUMULATIVE_NO_INPUT_NAME = 258;
constexpr unsigned IDS_CUMULATIVE_INPUT_NAMES_SAME = 259;
constexpr unsigned IDS_CUMULATIVE_SWITCH_COLUMN = 2703;
constexpr unsigned IDS_CUMULATIVE_VARIABLE_COLUMN = 2704;
// The MODBUS register editors and the value-write dialog.
constexpr unsigned IDS_MODBUS_REG_NUMBER = 5330;
constexpr unsigned IDS_MODBUS_NO_NUMBERING = 3909;
constexpr unsigned IDS_MODBUS_NO_KIND = 3905;
constexpr unsigned IDS_MODBUS_COIL_RANGE = 3912;
constexpr unsigned IDS_MODBUS_INPUT_RANGE = 3913;
constexpr unsigned IDS_MODBUS_HOLDING_RANGE = 3914;
constexpr unsigned IDS_MODBUS_NO_TYPE = 5331;
constexpr unsigned IDS_MODBUS_BIT_TYPE_FOR_REGISTER = 3911;
constexpr unsigned IDS_MODBUS_COIL_NEEDS_BIT = 3910;
constexpr unsigned IDS_MODBUS_BIT_SCALED = 4021;
constexpr unsigned IDS_MODBUS_BIT_FILTERED = 4748;
constexpr unsigned IDS_MODBUS_BIT_NUMBER = 671;
constexpr unsigned IDS_MODBUS_BIT_TYPE = 672;
constexpr unsigned IDS_MODBUS_NO_SCALE = 397;
constexpr unsigned IDS_MODBUS_NO_FILTER = 4749;
constexpr unsigned IDS_MODBUS_FILTER_RANGE = 5264;
constexpr unsigned IDS_MODBUS_DECIMALS = 5436;
constexpr unsigned IDS_MODBUS_NO_RANGE = 409;
constexpr unsigned IDS_MODBUS_BAD_RANGE = 411;
constexpr unsigned IDS_MODBUS_NO_UNIT = 5408;
constexpr unsigned IDS_MODBUS_NO_NAME = 5332;
constexpr unsigned IDS_MODBUS_NAME_TAKEN = 453;
constexpr unsigned IDS_MODBUS_REG_TAKEN = 454;
constexpr unsigned IDS_MODBUS_ALL_RANGES = 605;
constexpr unsigned IDS_MODBUS_RANGES_DIFFER = 408;
// Also reached from BACnet code through IDS_BACNET_NO_VALUE, so its text has to suit both
// protocols. The same holds for IDS_MODBUS_VALUE_RANGE and IDS_BACNET_OUT_OF_RANGE.
constexpr unsigned IDS_MODBUS_NO_VALUE = 407;
constexpr unsigned IDS_MODBUS_VALUE_RANGE = 410;
constexpr unsigned IDS_MODBUS_GROUP_TAKEN = 403;
constexpr unsigned IDS_MODBUS_GROUP_DELETE = 404;
// The BACnet object map, its editors and the device page.
constexpr unsigned IDS_BACNET_TYPE_AI = 4830;
// The type ids don't run in sequence: AI and AO are 4830 and 4831, while AV to BV are 4812 to
// 4815. An id can't be computed from the position of a type; the device page asks
// bacnet_type_text_id for it.
constexpr unsigned IDS_BACNET_TYPE_AO = 4831;
constexpr unsigned IDS_BACNET_TYPE_AV = 4812;
constexpr unsigned IDS_BACNET_TYPE_BI = 4813;
constexpr unsigned IDS_BACNET_TYPE_BO = 4814;
constexpr unsigned IDS_BACNET_TYPE_BV = 4815;
// The column ids are listed in a different order from the columns on screen. The device page sets
// the order in its own array of titles, where the description comes second and the number third.
constexpr unsigned IDS_BACNET_COLUMN_NAME = 4816;
constexpr unsigned IDS_BACNET_COLUMN_NUMBER = 4817;
constexpr unsigned IDS_BACNET_COLUMN_TYPE = 4818;
constexpr unsigned IDS_BACNET_COLUMN_UNIT = 4819;
constexpr unsigned IDS_BACNET_COLUMN_RW = 5439;
constexpr unsigned IDS_BACNET_COLUMN_DESCRIPTION = 5440;
constexpr unsigned IDS_BACNET_NO_FILTER = 4822;
constexpr unsigned IDS_BACNET_NONE_TICKED = 4824;
// Title of the header row over objects that belong to no group; a group's own header shows the
// group's name.
constexpr unsigned IDS_BACNET_OTHERS = 4825;
constexpr unsigned IDS_BACNET_NO_OPTION = 4826;
constexpr unsigned IDS_BACNET_EDIT_TITLE = 4833;
constexpr unsigned IDS_BACNET_ADD_TITLE = 4834;
constexpr unsigned IDS_BACNET_NO_SCALING = 4835;
constexpr unsigned IDS_BACNET_NO_RANGE = 4836;
constexpr unsigned IDS_BACNET_BAD_RANGE = 4837;
constexpr unsigned IDS_BACNET_LOG_PERIOD = 4840;
constexpr unsigned IDS_BACNET_LOG_NONE = 4841;
constexpr unsigned IDS_BACNET_FILTER_RANGE = 5267;
constexpr unsigned IDS_BACNET_DECIMALS = 5441;
// An alias, not a new number: both names stand for 407, as the next pair stands for 410. They are
// one key for the lookup, so a separate row for the BACnet name would repeat the MODBUS id. To
// give BACnet its own wording, give it its own id first.
constexpr unsigned IDS_BACNET_NO_VALUE = IDS_MODBUS_NO_VALUE;
constexpr unsigned IDS_BACNET_OUT_OF_RANGE = IDS_MODBUS_VALUE_RANGE;
constexpr unsigned IDS_BACNET_COLUMN_SCALE = 4843;
constexpr unsigned IDS_BACNET_COLUMN_FILTER = 4823;
constexpr unsigned IDS_BACNET_COLUMN_LOG = 5443;

// The folder's rows (devcfg_strings.cpp; the header stays free of Qt).
struct string_row;
// Declaring the function works with string_row merely announced, but using the returned span needs
// the complete type. A source file that calls this therefore includes ui/strings.h as well, as the
// folder's registration does.
std::span<const string_row> devcfg_strings();

} // namespace vqxw
