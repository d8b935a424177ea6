// Device driver descriptors and the pair of functions that make and end a driver's context.
//
// A driver is one constant dev_driver_t; the device framework owns the context that
// driver_object_create allocates (zeroed, of the descriptor's size) and hands it to every
// operation of the driver and of its sub-channels. Drivers that serve channels of their own to
// devices behind them (gateways, modules) list them in a table of dev_subdriver_t entries, which
// the "device:" transport forwards channel operations to.
//
// No locks here: the device framework serialises calls into a driver.
#pragma once

#include <cstdint>

// Open record {the device's channel, the channel's path, the class's open parameter}; defined by
// the device framework.
struct dev_driver_open_t;
// Request record {code, param1, param2, callback, user, extra}; defined by the device framework.
struct dev_driver_request_t;

// One sub-channel served by a driver. Every operation receives the driver's context (`module`)
// and the channel's own sub-context (`sub`, NULL for context_size 0); any may be NULL. `text` is
// the sub-address after the prefix ("1" for "COM1" with the prefix "COM").
struct dev_subdriver_t {
    const char *prefix; // NULL matches any sub-address
    uint32_t context_size;
    int (*attach)(void *module, void *sub, const char *text); // create
    int (*detach)(void *module, void *sub);                   // destroy
    int (*open)(void *module, void *sub, const char *text);
    int (*close)(void *module, void *sub);
    int (*lock)(void *module, void *sub);
    int (*unlock)(void *module, void *sub);
    // count: bytes asked for in, bytes moved out; timeout_ms -1 = no limit.
    int (*read)(void *module, void *sub, uint32_t *count, void *buffer, int32_t timeout_ms);
    int (*write)(void *module, void *sub, uint32_t *count, const void *buffer, int32_t timeout_ms);
    int (*flush)(void *module, void *sub);
    int (*control)(void *module, void *sub, uint32_t code, uint32_t length, void *data);
    int (*abort)(void *module, void *sub);
};

struct dev_driver_t {
    const char *name; // empty in every driver of the system
    uint32_t context_size;
    uint32_t channel_count;
    const dev_subdriver_t *channels;
    int (*init)(void *context);
    int (*fini)(void *context);
    int (*open)(void *context, const dev_driver_open_t *open);
    int (*close)(void *context);
    int (*call)(void *context, dev_driver_request_t *request);
    // USB device description of the USB device list → true when this driver serves the device.
    bool (*usb_match)(const void *usb_device);
};

// Allocates the zeroed context (none for size 0) and runs init. 87 without a descriptor, 8 when
// memory runs out, else init's result. The context stays allocated when init fails: the caller
// ends it with driver_object_destroy as always.
int driver_object_create(void **context, const dev_driver_t *driver);
// Runs fini, frees the context and sets *context to NULL; fini's result (or 0), 87 without a
// descriptor. A missing context of a driver that has a context size is not ended again: 0.
int driver_object_destroy(void **context, const dev_driver_t *driver);
