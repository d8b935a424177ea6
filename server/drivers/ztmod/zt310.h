// The ZT310 converter: a USB serial adapter of the K480 sensor bus at 300 baud 7N1. It lends
// its channel to the K480 sensors behind it: "device:<converter>/K480" reads and writes the
// converter's channel as the sensor's own driver would a serial port.
#pragma once

#include "common/comm/usb.h"
#include "common/driver_object.h"
#include "common/driver_request.h"

// - / the channel's USB device information (a sys_usb_device_t, the size the USB line's
// control asks for: a smaller buffer is refused there)
#define ZT310_REQ_USB_INFO 1
#define ZT310_USB_INFO_BYTES sizeof(sys_usb_device_t)
// The one request; another code, or a record of another size, is 87 before the line is asked.
using zt310_usb_info_request = dev_request<ZT310_REQ_USB_INFO, dev_none, sys_usb_device_t>;

struct zt310_ctx_t {
    struct comm_device_t *channel = nullptr;
};

extern const dev_driver_t dev_zt310_driver;

// The channel path a "usb:" path of the converter opens (buffer of size bytes).
void zt310_usb_path(const char *path, char *out, size_t size);
