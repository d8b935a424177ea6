// A device object wired as the device manager wires it, for the device class tests: its line,
// the engine's request queue and the group's request node (and, when a test has one, the
// engine's configuration); configured from a section of a test's tree and polled as a group
// thread polls it.
#pragma once

#include <cstdint>

#include "devices/device.h"

namespace vqx_test {

struct device_wiring {
    comm_device_t *comm;
    access_queue_t *queue;
    access_request_t *node;
    vqxs::config *config = nullptr;
};

// Attaches the device to the wiring, then answers its CONFIG query on `section` of tree for
// the class keyword `type` and the line's path.
inline int device_wire(vqxs::device &device, const device_wiring &w, const char *type,
                       cfg_node_t *tree, const char *path, const char *section = "device/1") {
    vqxs_device_attach_t attach{};
    attach.comm = w.comm;
    attach.queue = w.queue;
    attach.node = w.node;
    attach.config = w.config;
    device.attach(&attach);
    vqxs_device_config_t config{type, tree, section, w.comm, path};
    return device.query(VQXS_QUERY_CONFIG, &config);
}

// One POLL query as a group thread asks it, with interval_ms as the asked interval; the
// interval the class set for its next poll goes to *next_ms when given.
inline int device_poll(vqxs::device &device, const device_wiring &w, uint32_t *next_ms = nullptr,
                       uint32_t interval_ms = 0) {
    vqxs_device_poll_t p{};
    p.queue = w.queue;
    p.node = w.node;
    p.comm = w.comm;
    p.interval_ms = interval_ms;
    vqxs_device_request_init(&p.request, &device, 0, nullptr, nullptr);
    int rc = device.query(VQXS_QUERY_POLL, &p);
    if (next_ms != nullptr) *next_ms = p.interval_ms;
    return rc;
}

} // namespace vqx_test
