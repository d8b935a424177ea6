// A device object wired as the device manager wires it, for the device class tests: its line,
// the engine's request queue and the group's request node (and, when a test has one, the
// engine's configuration); configured from a section of a test's tree and polled as a group
// thread polls it. And a class of the system run on a test's stand-in driver, and the
// device's published record as a client decodes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/fifo.h"
#include "common/pbuf.h"
#include "devices/device.h"

namespace vqx_test {

// A test suite whose devices talk on the standard transports: the line library opened and
// the transports registered once for the suite.
class transports_test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
};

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

// The engine's request queue and node and a configuration tree holding section "device/1",
// for a device class on a stand-in driver (no line); a device using them is destroyed first.
struct stand_in_rig {
    access_queue_t queue{};
    access_request_t node{};
    cfg_node_t tree;
    bool ok = false;
    stand_in_rig() {
        cfg_init(&tree);
        cfg_add_section(&tree, "device/1");
        ok = access_queue_init(&queue) == 0 && access_request_init(&node) == 0;
    }
    ~stand_in_rig() {
        cfg_destroy(&tree);
        access_request_destroy(&node);
        access_queue_destroy(&queue);
    }
    stand_in_rig(const stand_in_rig &) = delete;
    stand_in_rig &operator=(const stand_in_rig &) = delete;
    device_wiring wiring() { return {nullptr, &queue, &node}; }
};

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

// A stand-in driver of open, close and call only.
inline dev_driver_t stand_in_driver(int (*open)(void *, const dev_driver_open_t *),
                                    int (*close)(void *),
                                    int (*call)(void *, dev_driver_request_t *)) {
    dev_driver_t d{};
    d.open = open;
    d.close = close;
    d.call = call;
    return d;
}

// The class that Query answers for, with Driver as the driver its descriptor names.
template <vqxs_device_query_t Query, const dev_driver_t *Driver>
int class_on_driver(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = Query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = Driver;
    return rc;
}

// The device's published record as a client decodes it from the snapshot, copied under the
// device lock: the total-length word first (to *total when given), then the record by codec
// at version. 0, or the code of the first step that failed.
inline int device_snapshot_decode(vqxs::device &device, vqxs_record_serializer_t codec,
                                  int32_t version, void *record, uint32_t *total = nullptr) {
    pbuf_t pb;
    pbuf_init(&pb);
    vqxs_device_lock(&device);
    int rc = pbuf_assign(&pb, device.snapshot()->data, device.snapshot()->length);
    vqxs_device_unlock(&device);
    uint32_t length = 0;
    if (rc == 0) rc = pbuf_get_u32(&pb, &length);
    if (rc == 0) rc = codec(&pb, PBUF_MODE_DECODE, record, version, nullptr);
    pbuf_free(&pb);
    if (total != nullptr) *total = length;
    return rc;
}

} // namespace vqx_test
