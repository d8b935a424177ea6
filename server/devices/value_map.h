// What the classes that bring in a device's values from a configured map share (the
// configurable Modbus device's registers and the BACnet device's objects): the device-lock
// guard, the smoothing keys of an item, a double's saturating 32-bit form, and device function
// 1002's storing of the logging settings, and the driver requests of a client's thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "common/fifo.h"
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

// Driver requests through the device's path from a thread other than the group's (a client's
// command or variable write, a client's listing). The group's access request belongs to its
// poll thread: a request waits in the path's queue once at a time, so another thread sharing it
// would link it into the queue twice and take the poll's turn. A command's requests use the
// command's queue and access request; otherwise the requests carry an access request of their
// own, made here and ended with the object.
class valmap_request {
  public:
    // command: the request of the client's command being executed, or NULL.
    valmap_request(vqxs_device_t *device, const vqxs_device_request_t *command);
    ~valmap_request();
    valmap_request(const valmap_request &) = delete;
    valmap_request &operator=(const valmap_request &) = delete;
    // The driver request code with its two records; 8 when no access request could be made.
    int call(uint32_t code, void *param1, void *param2);
    // The same for a request made for the driver's kind (dev_request_make), with its sizes.
    int call(const dev_driver_request_t &made);

    vqxs_device_request_t request{}; // callback and user may be set before a call

  private:
    vqxs_device_t *device_;
    access_request_t node_{};
    bool own_ = false; // node_ was made and is the request's
    bool ok_ = false;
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
