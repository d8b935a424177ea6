// dev_bacnet_driver: the engine as a BACnet/IP client: discovery (Who-Is / I-Am), the object
// scan of a device (names, units, descriptions), ReadPropertyMultiple and WriteProperty.
//
// The BACnet/IP layer (bacnet_stack.h) is one per process and shared by every BACnet device:
// the first context attaches it (fills the table of entry points), the last one detaches it.
// The device's channel is never opened: the layer has its own socket.
//
// The class parameter of open is the device path "bacnet:<instance>[/<interface>]" (instance
// in C notation). Requests (dev_driver_request_t.code):
//   BACNET_DISCOVER (1)       param2 = list_t of malloc'ed texts: the instances that answered
//   BACNET_SCAN_OBJECTS (2)   param2 = list_t of bacnet_object_t*; progress to the callback
//   BACNET_READ_MULTIPLE (3)  param1 = list_t of bacnet_request_item_t*,
//                             param2 = list_t receiving bacnet_value_t* (malloc'ed)
//   BACNET_WRITE_VALUE (4)    param1 = bacnet_value_t*
//   BACNET_ABORT (5)          ends the running and later exchanges (until the next open)
//   other codes               87
// Results: 67 not a "bacnet:" path or an interface that cannot be set up; 87 bad instance or
// value kind; 13 an Error, Reject or Abort answer, or an object instance out of range; 1460 no
// binding within the budget, a failed transaction or more than 15 s; 0x20000000 aborted;
// 0x20000006 scan cancelled by the progress callback; 8 out of memory.
//
// Locks, in this order: the global transport lock (attach, detach, set-up, close), a
// context's mutex (one request at a time), the module mutex (each pass of an exchange loop,
// so the layer's handlers see a consistent list of contexts).
#pragma once

#include <atomic>
#include <cstdint>

#include "bacnet/bacnet_stack.h"
#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/list.h"
#include "common/sys/sync.h"

#define BACNET_DISCOVER 1
#define BACNET_SCAN_OBJECTS 2
#define BACNET_READ_MULTIPLE 3
#define BACNET_WRITE_VALUE 4
#define BACNET_ABORT 5

#define BACNET_E_CANCELLED 0x20000006
#define BACNET_RPM_TIME_LIMIT_S 15
#define BACNET_SETUP_RETRY_S 10

typedef struct bacnet_ctx_t {
    uint32_t device_instance = 0;
    bacnet_address_t address{};
    uint8_t invoke_id = 0; // of the pending request, 0 = none sent
    std::atomic<uint8_t> failed{0};
    std::atomic<uint8_t> closing{0};
    list_t *answers = nullptr; // the pending read's answer list (the caller's)
    char interface_name[32] = {};
    uint8_t discovery = 0;
    list_t *discovered = nullptr;
    sys_mutex_t lock{};
    uint64_t setup_time = 0; // monotonic seconds of the last set-up attempt
    int setup_result = 0;
    bool setup_tried = false;
    bool attached = false;
} bacnet_ctx_t;

// The requests: the devices found (texts), the objects of the device (with the scan's
// progress), the values of a request list, one value written, the running exchange ended.
using bacnet_discover_request = dev_request<BACNET_DISCOVER, dev_none, list_t>;
using bacnet_scan_request = dev_request<BACNET_SCAN_OBJECTS, dev_none, list_t>;
using bacnet_read_request = dev_request<BACNET_READ_MULTIPLE, list_t, list_t>;
using bacnet_write_request = dev_request<BACNET_WRITE_VALUE, bacnet_value_t>;
using bacnet_abort_request = dev_request<BACNET_ABORT>;

extern const dev_driver_t dev_bacnet_driver;

int dev_bacnet_init(void *ctx);
int dev_bacnet_fini(void *ctx);
int dev_bacnet_open(void *ctx, const dev_driver_open_t *open);
int dev_bacnet_close(void *ctx);
int dev_bacnet_call(void *ctx, dev_driver_request_t *request);

// The UDP port the layer binds when it is next set up (47808 until told; 0 any free port).
void bacnet_set_local_port(uint16_t port);

// How many contexts are attached to the layer (for tests).
uint32_t bacnet_attached_count(void);
