// The shared parts of the value-map device classes.
#include "devices/value_map.h"

#include <algorithm>
#include <cmath>

#include "base/config.h"
#include "base/status.h"
#include "common/fifo.h"
#include "common/numtext.h"
#include "devices/device_services.h"

// Gives device classes with a configured value map their driver requests off the poll thread,
// their smoothing settings, a saturating conversion and the storing of logging settings. A request
// object starts either as a copy of the client's command or as a fresh request with an access node
// of its own, and both call forms then pass it to vqxs_device_call. If the node could not be made,
// the constructor only records that, and the calls report it.
valmap_request::valmap_request(vqxs_device_t *device, const vqxs_device_request_t *command)
    : device_(device) {
    if (command != nullptr) {
        request = *command;
        ok_ = true;
        return;
    }
    vqxs_device_request_init(&request, device, 0, nullptr, nullptr);
    own_ = ok_ = access_request_init(&node_) == 0;
    // Points into this object, so the object must stay in place while the request is used.
    request.node = &node_;
}

valmap_request::~valmap_request() {
    // A command's node is borrowed and stays with the command.
    if (own_) access_request_destroy(&node_);
}

int valmap_request::call(uint32_t code, void *param1, void *param2) {
    if (!ok_) return vqxs_error_no_memory();
    request.code = code;
    request.param1 = param1;
    request.param2 = param2;
    return vqxs_device_call(device_, &request);
}

int valmap_request::call(const dev_driver_request_t &made) {
    if (!ok_) return vqxs_error_no_memory();
    vqxs_device_request_set(&request, made);
    return vqxs_device_call(device_, &request);
}

double valmap_config_double(const cfg_node_t *tree, const char *section, const std::string &key,
                            double def) {
    // The thread's locale may write a decimal comma: read the C form.
    const char *v = cfg_get_value_at(tree, section, key.c_str());
    return v != nullptr ? numtext_strtod(v, nullptr) : def;
}

void valmap_config_filter(const cfg_node_t *tree, const char *section, uint32_t n,
                          uint8_t *filter, double *weight) {
    const std::string suffix = std::to_string(n);
    *filter = cfg_get_int_at(tree, section, ("filter_enable" + suffix).c_str(), 0) != 0 ? 1 : 0;
    // A weight outside the range is pulled in: "0" gives 0.001 and "2" gives 0.999.
    const char *text = cfg_get_value_at(tree, section, ("filter_value" + suffix).c_str());
    if (text == nullptr) {
        *filter = 0; // no weight: no smoothing
        *weight = 1.0;
    } else {
        *weight = std::clamp(numtext_strtod(text, nullptr), 0.001, 0.999);
    }
}

int32_t valmap_saturate_i32(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    // Truncates toward zero: 2.9 gives 2, -2.9 gives -2.
    return int32_t(v);
}

int valmap_store_logging(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t period,
                         const std::vector<std::pair<uint32_t, uint8_t>> &items) {
    {
        valmap_lock lock(device);
        device->log_run = period != 0 ? 1 : 0;
        // Switching logging off keeps the former period.
        if (period != 0) device->log_period = period;
    }
    int rc = vqxs_device_write_log_config(device, request);
    if (rc != 0 || device->config == nullptr) return rc;
    cfg_node_t *tree = vqxs_config_lock(device->config);
    if (tree == nullptr) return 0;
    for (const auto &[index, enable] : items) {
        rc = cfg_set_int_at(tree, device->section, ("log_enable" + std::to_string(index)).c_str(),
                            enable ? 1 : 0);
        // Leaves the loop only, so the unlock still runs; keys set before the failure stay set.
        if (rc != 0) break;
    }
    vqxs_config_unlock(device->config);
    return rc;
}
