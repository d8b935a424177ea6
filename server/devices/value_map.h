// What the classes that bring in a device's values from a configured map share (the
// configurable Modbus device's registers and the BACnet device's objects): the device-lock
// guard, the smoothing keys of an item, a double's saturating 32-bit form, and device function
// 1002's storing of the logging settings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "devices/device.h"

// Holds the device lock for its scope.
class valmap_lock {
  public:
    explicit valmap_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~valmap_lock() { vqxs_device_unlock(device_); }
    valmap_lock(const valmap_lock &) = delete;
    valmap_lock &operator=(const valmap_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// A decimal key of the section (stored in the C form, '.' separator), or def when missing.
double valmap_config_double(const cfg_node_t *tree, const char *section, const std::string &key,
                            double def);

// The smoothing of item n: filter_enable<n> and the weight of a new reading filter_value<n>,
// clamped to 0.001 .. 0.999; without a weight no smoothing (weight 1).
void valmap_config_filter(const cfg_node_t *tree, const char *section, uint32_t n,
                          uint8_t *filter, double *weight);

// A double as a 32-bit integer that saturates instead of wrapping (NaN gives 0).
int32_t valmap_saturate_i32(double v);

// Device function 1002 once its items are checked: period 0 switches server-side logging off,
// another switches it on with that period (written to the configuration with the request's
// user-event line), then "log_enable<index>" of each {index, enable} is stored in the device's
// section under the configuration lock. The caller sets its items' own log flags.
int valmap_store_logging(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t period,
                         const std::vector<std::pair<uint32_t, uint8_t>> &items);
