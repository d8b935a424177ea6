// The device-kind table of the device configuration: the kinds of device a user can add, each
// a row {display name, model key, flags, connection mask}, in the order the configuration
// dialog lists them, ended by a row whose model key is null. FindDeviceKind finds a kind by
// its model key (exact, case-sensitive).
//
// The rows so far are the instruments of other makers that the device classes name; the flags
// and connection masks of the kinds come with the device configuration dialog, and rows
// without them carry 0.
#pragma once

#include <cstdint>

struct device_kind_t {
    const char *display_name;
    const char *model; // null ends the table
    uint32_t flags;
    uint32_t connections;
};

// The table, ended by the row whose model is null.
const device_kind_t *DeviceKinds();
// The row of a model key, or null.
const device_kind_t *FindDeviceKind(const char *model);
