// Device driver descriptors, the records a driver is opened and called with, and the pair of
// functions that make and end a driver's context.
//
// A driver is one constant dev_driver_t, in its own file under server/drivers/<family>/. The
// device framework owns the context that driver_object_create makes from the descriptor (a
// constructed object of the type named with VQX_CONTEXT, or a zeroed block of context_size
// bytes) and hands it to every operation of the driver and of its sub-channels. Drivers that
// serve channels of their own to devices behind them (gateways, modules) list them in a table of
// dev_subdriver_t entries, which the "device:" transport forwards channel operations to.
//
// No locks here: the device framework serialises calls into a driver (one request at a time per
// channel, through the channel's access queue).
#pragma once

#include <cstdint>

#include "common/context.h"

struct comm_device_t;

// The record handed to a driver's open.
typedef struct dev_driver_open_t {
    comm_device_t *comm; // the channel of the device's comm group, owned by the group
    const char *path;    // that channel's path text
    // What the device class passes to its driver's open (a text or a record of the class), or
    // NULL when the framework opens; each driver says what it takes from it.
    const void *param;
} dev_driver_open_t;

// Kind of a progress report, the second argument of the progress callback.
#define DEV_PROGRESS_KIND 1
// Kind of the report a class makes, as callback(user, DEV_PROGRESS_DELIVERED, 0, 0, 0), the
// moment its device confirmed the request's message (a modem's "+CMGS"), before the class does
// anything else with it (its record): who queued the message may forget it then. The result
// is ignored.
#define DEV_PROGRESS_DELIVERED 2

// Called by a driver as callback(user, DEV_PROGRESS_KIND, value, 0, 0); value is the percentage
// (0..100) of a long request, or negative while a request is being repeated. A driver whose
// model reports steps of its own gives a step code above 100 as value, and may give a detail
// of length bytes (at most four) as the last argument. 0 lets the driver go on; any other
// result ends the request with that result. A client's command passes them to the client.
typedef int (*dev_progress_callback_t)(void *user, int kind, int value, int reserved1,
                                       int reserved2);

// The record handed to a driver's call. The meaning of code, param1 and param2 is the driver's
// own (its request codes); a code the driver does not know answers 87.
//
// size1 and size2 are the bytes of the records param1 and param2 point to (0: no record). A
// driver whose requests are a table of typed rows (common/driver_request.h) refuses with 87,
// before anything reaches its device, a request whose sizes are not those of its row; callers
// make the record with dev_request_make, which takes the sizes from the records' types.
typedef struct dev_driver_request_t {
    uint32_t code;
    void *param1;                     // the request's input record
    void *param2;                     // the request's output record
    dev_progress_callback_t callback; // NULL: nobody follows the progress
    void *user;                       // the callback's first argument
    void *extra; // the change record whose text list the driver describes its changes in, or NULL
    uint32_t size1 = 0; // bytes at param1
    uint32_t size2 = 0; // bytes at param2
} dev_driver_request_t;

// Reports progress to the request's callback: its result, or 0 without a callback.
inline int dev_driver_progress(const dev_driver_request_t *request, int value) {
    if (request == nullptr || request->callback == nullptr) return 0;
    return request->callback(request->user, DEV_PROGRESS_KIND, value, 0, 0);
}

// One sub-channel served by a driver. Every operation receives the driver's context (`module`)
// and the channel's own sub-context (`sub`, NULL for context_size 0), which the "device:"
// transport makes and ends with vqx_context_create/vqx_context_destroy like any context; any
// operation may be NULL. `text` is the sub-address after the prefix ("1" for "COM1" with the
// prefix "COM"). Written with designated initializers, like the descriptor.
struct dev_subdriver_t {
    const char *prefix = nullptr; // NULL matches any sub-address
    uint32_t context_size = 0;
    const vqx_context_type_t *context_type = nullptr; // NULL: a zeroed block of context_size
    int (*attach)(void *module, void *sub, const char *text) = nullptr; // create
    int (*detach)(void *module, void *sub) = nullptr;                   // destroy
    int (*open)(void *module, void *sub, const char *text) = nullptr;
    int (*close)(void *module, void *sub) = nullptr;
    int (*lock)(void *module, void *sub) = nullptr;
    int (*unlock)(void *module, void *sub) = nullptr;
    // count: bytes asked for in, bytes moved out; timeout_ms -1 = no limit.
    int (*read)(void *module, void *sub, uint32_t *count, void *buffer,
                int32_t timeout_ms) = nullptr;
    int (*write)(void *module, void *sub, uint32_t *count, const void *buffer,
                 int32_t timeout_ms) = nullptr;
    int (*flush)(void *module, void *sub) = nullptr;
    int (*control)(void *module, void *sub, uint32_t code, uint32_t length, void *data) = nullptr;
    int (*abort)(void *module, void *sub) = nullptr;
};

// Every field has a default, so a descriptor is written with designated initializers naming only
// what the driver provides; its context with VQX_CONTEXT(<context type>).
struct dev_driver_t {
    const char *name = ""; // empty in every driver of the system
    uint32_t context_size = 0;
    const vqx_context_type_t *context_type = nullptr; // NULL: a zeroed block of context_size
    uint32_t channel_count = 0;
    const dev_subdriver_t *channels = nullptr;
    int (*init)(void *context) = nullptr;
    int (*fini)(void *context) = nullptr;
    int (*open)(void *context, const dev_driver_open_t *open) = nullptr;
    int (*close)(void *context) = nullptr;
    int (*call)(void *context, dev_driver_request_t *request) = nullptr;
    // USB device description of the USB device list → true when this driver serves the device.
    bool (*usb_match)(const void *usb_device) = nullptr;
};

// Makes the context (constructed, or zeroed; none for size 0) and runs init. 87 without a
// descriptor, 8 when memory runs out (no context is left), else init's result. The context
// stays when init fails: the caller ends it with driver_object_destroy as always.
int driver_object_create(void **context, const dev_driver_t *driver);
// Runs fini, destroys and frees the context and sets *context to NULL; fini's result (or 0), 87
// without a descriptor. A missing context of a driver that has a context size is not ended
// again: 0.
int driver_object_destroy(void **context, const dev_driver_t *driver);
