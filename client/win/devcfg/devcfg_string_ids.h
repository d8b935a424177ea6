// The string ids of the device configuration's texts. The rows are in devcfg_strings.cpp,
// which the folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The device kinds, the general page and the network connection pages.
constexpr unsigned IDS_DEVICE_CONNECTION_SERIAL = 4076;
constexpr unsigned IDS_DEVICE_CONNECTION_USB = 4077;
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
constexpr unsigned IDS_DEVICE_USB_NO_SERIAL = 3154;
constexpr unsigned IDS_DEVICE_USB_NONE_FOUND = 3157;
constexpr unsigned IDS_DEVICE_NO_ADDRESS = 4087;
constexpr unsigned IDS_DEVICE_ADDRESS_CHARACTERS = 2750;
constexpr unsigned IDS_DEVICE_NO_UDP_PORT = 4088;
constexpr unsigned IDS_DEVICE_NO_PORT = 4092;
constexpr unsigned IDS_DEVICE_NO_PROXY_ADDRESS = 4091;
constexpr unsigned IDS_DEVICE_NO_PROXY_PASSWORD = 2938;
constexpr unsigned IDS_DEVICE_NO_BACNET_ADDRESS = 4828;
constexpr unsigned IDS_DEVICE_BACNET_NONE_FOUND = 61233;

// The folder's rows (devcfg_strings.cpp; the header stays free of Qt).
struct string_row;
std::span<const string_row> devcfg_strings();

} // namespace vqxw
