#pragma once
// The "device:" transport: a channel path "device:<name>/<sub-address>" reaches a sub-channel
// of another device's driver (a converter's serial port, a module's sensor bus). The
// transport finds the parent device by name, picks the driver's first sub-channel whose prefix
// begins the sub-address (an entry without a prefix takes any) and forwards every channel
// operation to it with the parent driver's context.
#include <cstdint>
#include "common/comm/comm.h"
#include "common/driver_object.h"

namespace vqxs {
class device_manager;
}

// The parent device as the transport sees it. state gives the parent's comm group state
// (5: its path is opening) and the device's own state (0: ready; 7: not yet opened).
typedef struct vqxs_device_path_parent_t {
    const dev_driver_t *driver;
    void *driver_ctx;
    void (*state)(void *user, uint32_t *group_state, uint32_t *own_state);
    void *user;
} vqxs_device_path_parent_t;

// Finds a device by name: 0 with the record filled, or non-zero when there is none.
typedef int (*vqxs_device_path_lookup_t)(void *user, const char *name,
                                         vqxs_device_path_parent_t *out);

// The lookup the transport uses (NULL: none, every path gives 67).
void vqxs_device_path_set_lookup(vqxs_device_path_lookup_t lookup, void *user);
// Installs the lookup over a device manager (made by its constructor); the manager's
// destructor removes it again when it is still the one installed.
void vqxs_device_path_use_manager(vqxs::device_manager *manager);
void vqxs_device_path_forget_manager(vqxs::device_manager *manager);

extern const comm_transport_t comm_transport_device;
