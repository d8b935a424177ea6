// The "usb:" transport: FTDI devices ("usb:ftd2xx/description[/serial]:settings") through the
// D2XX-style layer of ftdi.h, other devices ("usb:libusb/VID/PID/manufacturer/product/serial/
// configuration/interface/out/in") through the libusb layer of usb.h. Each open takes the
// channel's kind from its path; destroy gives back the FTDI functions or the libusb session.
// The context (usb_context_t) is owned by the channel; the FTDI record's critical section and
// the libusb record's direction locks are the only locks taken.
#pragma once

#include <cstdint>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/ftdi.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb.h"

#define USB_KIND_NONE 0
#define USB_KIND_FTDI 1
#define USB_KIND_LIBUSB 2

typedef struct usb_context_t {
    uint32_t kind;
    ftd2xx_t ftdi;
    sys_libusb_t libusb;
    uint8_t libusb_acquired;
    uint8_t defaults_stored;
    serial_settings_t defaults;
} usb_context_t;

typedef struct usb_libusb_path_t {
    uint16_t vendor_id;
    uint16_t product_id;
    char manufacturer[SYS_USB_TEXT_MAX];
    char product[SYS_USB_TEXT_MAX];
    char serial_number[SYS_USB_TEXT_MAX];
    int configuration;
    int interface_number;
    uint8_t out_endpoint;
    uint8_t in_endpoint;
} usb_libusb_path_t;

// The part of a "usb:libusb" path after "libusb" and its optional "/"; 67 when malformed.
int usb_parse_libusb_path(const char *text, usb_libusb_path_t *out);

// The FTDI path of an instrument configured as "usb:NUMBER" (its serial number as printed on
// it): "usb:ftd2xx/description/PREFIXnnnnn:line", the number written with at least five digits
// after the model's serial prefix; "usb:TEXT" keeps TEXT as the serial, and any other path
// (inet:, serial:, ...) is returned as it stands. A null path gives "".
std::string usb_ftdi_instrument_path(const char *configured, const char *serial_prefix,
                                     const char *description, const char *line);

extern const comm_transport_t comm_transport_usb;
