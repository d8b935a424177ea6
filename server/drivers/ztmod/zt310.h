// The ZT310 converter: a USB serial adapter of the K480 sensor bus at 300 baud 7N1. It lends
// its channel to the K480 sensors behind it: "device:<converter>/K480" reads and writes the
// converter's channel as the sensor's own driver would a serial port.
#pragma once

#include "common/driver_object.h"

#define ZT310_REQ_USB_INFO 1 // - / the FTDI device information record (386 bytes)
#define ZT310_USB_INFO_BYTES 386

struct zt310_ctx_t {
    struct comm_device_t *channel = nullptr;
};

extern const dev_driver_t dev_zt310_driver;

// The channel path a "usb:" path of the converter opens (buffer of size bytes).
void zt310_usb_path(const char *path, char *out, size_t size);
