// The pieces of the device classes that the chain tests register for the engine to run a
// module's driver under: the MATCH and DESCRIPTOR answers, and a poll of one status request.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"

namespace engine_test {

// The answers to MATCH (the type keyword `type`) and DESCRIPTOR (`driver`) of a test's class:
// true when `code` is one of them, with *rc the answer.
inline bool class_describe(int32_t code, void *arg, const char *type, const dev_driver_t *driver,
                           int *rc) {
    if (code == VQXS_QUERY_MATCH) {
        *rc = std::strcmp(static_cast<vqxs_device_match_t *>(arg)->type, type) == 0;
        return true;
    }
    if (code == VQXS_QUERY_DESCRIPTOR) {
        static_cast<vqxs_device_class_info_t *>(arg)->driver = driver;
        *rc = 0;
        return true;
    }
    return false;
}

// The queries a chain test's class has nothing to do for: configuration, variables, stops.
inline bool class_idle(int32_t code) {
    return code == VQXS_QUERY_CONFIG || code == VQXS_QUERY_VARS || code == VQXS_QUERY_STOP ||
           code == VQXS_QUERY_COMM_STOP;
}

// A poll of one status request every 200 ms: the device's status follows the call.
template <typename Status> int poll_status(vqxs_device_t *device, void *arg, uint32_t code) {
    auto *poll = static_cast<vqxs_device_poll_t *>(arg);
    poll->interval_ms = 200;
    auto status = std::make_unique<Status>();
    vqxs_device_request_t request = poll->request;
    request.code = code;
    request.param2 = status.get();
    request.size2 = sizeof(Status); // a driver with a table of typed requests checks it
    const int rc = vqxs_device_call(device, &request);
    if (rc != 0) return vqxs_device_comm_error(device, rc);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
}

} // namespace engine_test
