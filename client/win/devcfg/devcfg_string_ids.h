// The string ids of the device configuration's texts. The rows are in devcfg_strings.cpp,
// which the folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The device sheet, the device list, the model pages, the serial and tunnel pages.
constexpr unsigned IDS_DEVICE_SHEET_CAPTION = 1540;
constexpr unsigned IDS_DEVICE_LIST_NAME = 1019;
constexpr unsigned IDS_DEVICE_LIST_TYPE = 1020;
constexpr unsigned IDS_DEVICE_LIST_PATH = 1021;
constexpr unsigned IDS_DEVICE_DELETE_PARENT = 1496;
constexpr unsigned IDS_DEVICE_DELETE_ALARM_OUTPUT = 1497;
constexpr unsigned IDS_DEVICE_DELETE = 1558;
constexpr unsigned IDS_DEVICE_PATH_CONFLICT = 4678;
constexpr unsigned IDS_DEVICE_PATH_CONFLICT_IGNORE = 61910;
constexpr unsigned IDS_DEVICE_CO2A_UNKNOWN = 527;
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

// The folder's rows (devcfg_strings.cpp; the header stays free of Qt).
struct string_row;
std::span<const string_row> devcfg_strings();

} // namespace vqxw
