// Connection paths of devices: the "path" of a device section, the text that tells the
// server's communication layer how to reach the device. Its prefix names the connection kind
// (a DEVICE_CONNECTION_* bit of devcfg/device_kind.h), the rest carries the kind's fields:
//
//   serial:<port>[:<settings>]          usb:<serial number> or "usb:"
//   inet:<address>[/<port>]             inet:udps/<port>       udps:<port>      incoming:<port>
//   device:<parent name>/<input>[:<settings>]                  "gprs_viv2udo:"
//   proxy:<address>/<port>/<password>   "demo:"   "ble:"       bacnet:<address>[/<a>.<b>.<c>.<d>]
//
// ParseConnectionPath reads a stored path back into its fields as the connection pages show
// them; BuildConnectionPath writes the fields as a path. The Build*Path rules are the checks of
// the connection pages (fields trimmed, the refusal's string id, the path and which
// connection-point check it goes through); FindPathConflict is that check over the device
// sections of a server configuration. No Qt: the fuzz target reads paths through the same code.
#pragma once

#include <string>

#include "common/cfg.h"

// A path's fields. Which fields a kind uses: serial {address = port, settings}; usb {address =
// serial number}; inet {address, port}; inet:udps, udps, incoming {port}; device {address =
// parent name, port = input, settings}; proxy {address, port, password}; bacnet {address,
// interface_address}; gprs, demo, ble none.
struct connection_path_t {
    unsigned kind = 0; // the connection bit; 0: the path has no known prefix
    std::string address;
    std::string port;
    std::string password;
    std::string interface_address;
    std::string settings;
};

// The fields of a stored path; false (and kind 0) when no known prefix begins it. The
// "inet:udps/" prefix is taken before "inet:".
bool ParseConnectionPath(const std::string &path, connection_path_t *out);
// The path of the fields of their kind (the optional parts only when given); empty for kind 0.
std::string BuildConnectionPath(const connection_path_t &path);

// Whether text reads as four decimal numbers 0-255 separated by dots (an interface address);
// the octets into octets (may be null).
bool ParseIpv4(const std::string &text, unsigned char octets[4]);

// The text without blanks (space, tab, CR, LF) at its ends.
std::string ConnectionFieldTrim(const std::string &text);

// Which connection-point check a built path goes through.
enum class path_check_t { none, without_sharing, with_sharing };

// What a connection page's apply made of its fields: the refusal's string id (0: none), or the
// path with its check. A path of 512 bytes or more is refused with the configuration's
// value-too-long warning (IDS_CONFIG_VALUE_TOO_LONG, the path in place of "%s").
struct path_build_t {
    unsigned refusal = 0;
    std::string path;
    path_check_t check = path_check_t::none;
    std::string port; // the port the path took (the proxy's default when none was given)
};

// USB: an empty serial number gives "usb:" without a check (the page asks first); else
// usb:<serial number>, checked without kind sharing.
path_build_t BuildUsbPath(const std::string &serial);
// TCP/IP: an address is required (4087), without ',', '/' or blanks (2750); the port only when
// given.
path_build_t BuildInetPath(const std::string &address, const std::string &port);
// Incoming UDP (inet:udps/, without sharing), multiplexed (udps:, with sharing): 4088 without
// a port. Incoming TCP/IP (incoming:, without sharing): 4092 without a port.
path_build_t BuildUdpsPath(const std::string &port);
path_build_t BuildUdpsMultiplexedPath(const std::string &port);
path_build_t BuildIncomingPath(const std::string &port);
// Relay proxy: address (4091), password (2938), no ',', '/' or blanks in the address (2750);
// an empty port becomes 19522. No connection-point check.
path_build_t BuildProxyPath(const std::string &address, const std::string &port, const std::string &password);
// BACnet: the address (4828 when empty), cut at a blank after its first character (a detected
// entry carries a description); the interface's suffix only when it is given and not 0.0.0.0.
// Checked without kind sharing.
path_build_t BuildBacnetPath(const std::string &address, const unsigned char interface_octets[4]);

// The proxy's port when none is given.
constexpr unsigned kProxyDefaultPort = 19522;

// The connection-point check over the "device" children of a configuration tree, in the
// tree's order: the first device (other than own_section, "device/<n>") whose path is path,
// unless its "type" never conflicts (DeviceKindNeverConflicts) or, with kind sharing and a
// kind_key of a sharing kind, its kind shares points too. nullptr when the path is free.
const cfg_node_t *FindPathConflict(const cfg_node_t *tree, const std::string &own_section,
                                   const char *kind_key, const std::string &path, bool with_kind_sharing);
