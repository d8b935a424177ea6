// The device-kind table of the device configuration: every kind of device a user can configure
// on a server, a row {display name, model key, four flags, connection mask}, in the order the
// general page of the device sheet lists them, ended by a row whose model key is null. The
// model key is the "type" of a device section of the server configuration (unique in the
// table); FindDeviceKind finds a row by it (exact, byte by byte, case-sensitive).
//
// Beside it, the connection kinds (the bits of a row's connection mask: their path prefixes,
// the texts of the general page's list and the form ids of their connection pages) and the map
// of model pages (the form id of the page the device sheet shows for a kind key). Plain data:
// no Qt, so the site, the configuration report and the fuzz targets read it as well.
#pragma once

#include <cstdint>

struct device_kind_t {
    const char *display_name;
    const char *model_key; // null ends the table
    int parent_capable;      // other devices may be connected through one of this kind
    int service_variant;     // a service variant of a model (no calibration certificate)
    int calibration_offered; // the calibration-certificate dialog offers the kind
    int shared_point;        // may share a connection point with other devices of such kinds
    unsigned connection_mask; // DEVICE_CONNECTION_* bits
};

// The connection kinds, bits of device_kind_t::connection_mask in the order of the general
// page's list. Bits above DEVICE_CONNECTION_BACNET have no meaning.
enum : unsigned {
    DEVICE_CONNECTION_SERIAL = 1,
    DEVICE_CONNECTION_USB = 2,
    DEVICE_CONNECTION_INET = 4,
    DEVICE_CONNECTION_INET_UDPS = 8,
    DEVICE_CONNECTION_UDPS = 16,
    DEVICE_CONNECTION_INCOMING = 32,
    DEVICE_CONNECTION_DEVICE = 64,
    DEVICE_CONNECTION_GPRS = 128,
    DEVICE_CONNECTION_PROXY = 256,
    DEVICE_CONNECTION_DEMO = 512,
    DEVICE_CONNECTION_BLE = 1024,
    DEVICE_CONNECTION_BACNET = 2048,
};

// One connection kind: its bit, the prefix of its paths, the string id of its text in the
// general page's list and the form id of its connection page (0: none, the path is the prefix
// alone).
struct device_connection_kind_t {
    unsigned bit;
    const char *prefix;
    unsigned text_id;
    unsigned page_id;
};

// The form ids of the connection pages.
enum : unsigned {
    DEVICE_PATH_PAGE_SERIAL = 360,
    DEVICE_PATH_PAGE_USB = 3186,
    DEVICE_PATH_PAGE_TUNNEL = 3187,
    DEVICE_PATH_PAGE_UDPS = 3188,
    DEVICE_PATH_PAGE_UDPS_MULTIPLEXED = 3189,
    DEVICE_PATH_PAGE_INCOMING = 3190,
    DEVICE_PATH_PAGE_INET = 3191,
    DEVICE_PATH_PAGE_PROXY = 3192,
    DEVICE_PATH_PAGE_GPRS = 701,
    DEVICE_PATH_PAGE_BACNET = 4623,
};

// A model page: the kind key it serves, its class and its form id.
struct device_model_page_t {
    const char *kind_key;
    const char *page_class;
    unsigned page_id;
};

// The table, ended by the row whose model key is null.
const device_kind_t *DeviceKinds();
// The row of a model key, or null (also for null).
const device_kind_t *FindDeviceKind(const char *model);

// The twelve connection kinds in bit order, ended by a row whose bit is 0.
const device_connection_kind_t *DeviceConnectionKinds();
// The kind of a bit, null for any value that is not one of the twelve bits.
const device_connection_kind_t *FindDeviceConnectionKind(unsigned bit);

// The model pages by kind key, ended by a row whose kind key is null.
const device_model_page_t *DeviceModelPages();
// The model page of a kind key, null when the kind has none.
const device_model_page_t *FindDeviceModelPage(const char *kind_key);

// The kinds whose devices never block a connection point (by their "type"), whatever their
// path: false for null and every other key.
bool DeviceKindNeverConflicts(const char *kind_key);
