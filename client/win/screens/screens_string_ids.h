// The string ids of the screens folder's texts. The rows are in screens_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The screen model: the name of a new screen and the control descriptions.
constexpr unsigned IDS_SCREEN_DEFAULT_NAME = 2270;
constexpr unsigned IDS_SCREEN_DESC_TYPE = 2300;
constexpr unsigned IDS_SCREEN_DESC_SIZE = 2301;
constexpr unsigned IDS_SCREEN_DESC_POSITION = 5035;
constexpr unsigned IDS_SCREEN_DESC_VARIABLE = 2302;
constexpr unsigned IDS_SCREEN_DESC_VARIABLES = 2303;
constexpr unsigned IDS_SCREEN_KIND_STATIC = 2304;
constexpr unsigned IDS_SCREEN_KIND_HYPERLINK = 4014;
constexpr unsigned IDS_SCREEN_KIND_ANALOG_METER = 2306;
constexpr unsigned IDS_SCREEN_KIND_KNOB = 2308;
constexpr unsigned IDS_SCREEN_KIND_SLIDE = 2309;
constexpr unsigned IDS_SCREEN_KIND_BUTTON = 2310;
constexpr unsigned IDS_SCREEN_KIND_EDIT = 2311;
constexpr unsigned IDS_SCREEN_KIND_GRAPH = 2312;
constexpr unsigned IDS_SCREEN_KIND_WIND = 2832;
constexpr unsigned IDS_SCREEN_INFO_NAME = 59394;
constexpr unsigned IDS_SCREEN_INFO_NAME_UNIT = 59395;

// The screen list and the screens' operations of the site menu.
constexpr unsigned IDS_SCREEN_LOAD_FAILED = 4879;
constexpr unsigned IDS_SCREEN_SAVE_FAILED = 4880;
constexpr unsigned IDS_SCREEN_DELETE_IN_EDIT = 2272;
constexpr unsigned IDS_SCREEN_DELETE_QUESTION = 1564;

// The screen documents.
constexpr unsigned IDS_SCREEN_PICTURE_COPY_FAILED = 2765;
constexpr unsigned IDS_SCREEN_SAVE_QUESTION = 272;

// The runtime screen view.
constexpr unsigned IDS_SCREEN_BACKGROUND_FAILED = 2264;

// The control property dialogs.
constexpr unsigned IDS_SCREEN_PROP_NO_ALIGNMENT = 5036;
constexpr unsigned IDS_SCREEN_PROP_NO_TARGET = 4016;
constexpr unsigned IDS_SCREEN_PROP_NO_ALARM_VARIABLE = 2631;
constexpr unsigned IDS_SCREEN_PROP_METER_RANGE = 1572;
constexpr unsigned IDS_SCREEN_PROP_KNOB_RANGE = 2619;
constexpr unsigned IDS_SCREEN_PROP_GAUGE_RANGE = 2620;
constexpr unsigned IDS_SCREEN_PROP_BAD_VALUE = 3841;
constexpr unsigned IDS_SCREEN_PROP_VALUE_ORDER = 5160;
constexpr unsigned IDS_SCREEN_PROP_PICKER_OTHER = 3771;
constexpr unsigned IDS_SCREEN_PROP_PICKER_CUSTOM = 3772;

// The screen's name, size, users and import dialogs.
constexpr unsigned IDS_SCREEN_RENAME_CAPTION = 139;
constexpr unsigned IDS_SCREEN_NAME_EMPTY = 1194;
constexpr unsigned IDS_SCREEN_NAME_CHARACTERS = 4890;
constexpr unsigned IDS_SCREEN_USERS_CURRENT = 4892;
constexpr unsigned IDS_SCREEN_IMPORT_FOUND = 4878;
constexpr unsigned IDS_SCREEN_IMPORT_UNREADABLE = 4881;
constexpr unsigned IDS_SCREEN_IMPORT_SITE_FOUND = 4882;
constexpr unsigned IDS_SCREEN_IMPORT_NO_SITE = 4883;
constexpr unsigned IDS_SCREEN_IMPORT_NO_SERVER = 4884;
constexpr unsigned IDS_SCREEN_IMPORT_SERVER_MISSING = 4885;
constexpr unsigned IDS_SCREEN_IMPORT_NOT_CONNECTED = 4886;
constexpr unsigned IDS_SCREEN_IMPORT_NO_NAME = 4887;
constexpr unsigned IDS_SCREEN_IMPORT_NAME_TAKEN = 4888;
constexpr unsigned IDS_SCREEN_IMPORT_NO_ACTION = 4889;

// The variable choice dialogs.
constexpr unsigned IDS_SCREEN_CHOOSE_VARIABLE = 1570;
constexpr unsigned IDS_SCREEN_CHOOSE_MODE = 273;
constexpr unsigned IDS_SCREEN_CHOOSE_ARGUMENT_VARIABLE = 2247;
constexpr unsigned IDS_SCREEN_CHOOSE_PARAMETER = 2249;

// The screen editor: labels, status texts, questions, the commands' tool tips and menu items.
constexpr unsigned IDS_SCREDIT_LABEL_EDIT = 2273;
constexpr unsigned IDS_SCREDIT_LABEL_DELETE = 2274;
constexpr unsigned IDS_SCREDIT_LABEL_PICTURE = 2275;
constexpr unsigned IDS_SCREDIT_LABEL_COLOR = 2276;
constexpr unsigned IDS_SCREDIT_LABEL_RENAME = 2277;
constexpr unsigned IDS_SCREDIT_LABEL_SIZE = 2278;
constexpr unsigned IDS_SCREDIT_LABEL_GRID = 2767;
constexpr unsigned IDS_SCREDIT_LABEL_USERS = 4891;
constexpr unsigned IDS_SCREDIT_LABEL_SAVE = 2299;
constexpr unsigned IDS_SCREDIT_MODE_SLIDE = 2279;
constexpr unsigned IDS_SCREDIT_MODE_KNOB = 2280;
constexpr unsigned IDS_SCREDIT_MODE_EDIT = 2281;
constexpr unsigned IDS_SCREDIT_MODE_STATIC = 2282;
constexpr unsigned IDS_SCREDIT_MODE_BUTTON = 2283;
constexpr unsigned IDS_SCREDIT_MODE_GRAPH = 2284;
constexpr unsigned IDS_SCREDIT_MODE_METER = 2285;
constexpr unsigned IDS_SCREDIT_MODE_HYPERLINK = 4015;
constexpr unsigned IDS_SCREDIT_MODE_WIND = 2831;
constexpr unsigned IDS_SCREDIT_MODE_PICTURE = 2288;
constexpr unsigned IDS_SCREDIT_MODE_COLOR = 2289;
constexpr unsigned IDS_SCREDIT_MODE_SIZE = 2290;
constexpr unsigned IDS_SCREDIT_SCREEN_SIZE = 2286;
constexpr unsigned IDS_SCREDIT_TITLE = 2298;
constexpr unsigned IDS_SCREDIT_DELETE_QUESTION = 280;
constexpr unsigned IDS_SCREDIT_PICTURE_FILTER = 89;
constexpr unsigned IDS_SCREDIT_PICTURE_TITLE = 140;
constexpr unsigned IDS_SCREDIT_DELETE_OLD_PICTURE = 2764;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> screens_strings();

} // namespace vqxw
