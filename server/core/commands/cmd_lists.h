// Handler of the server lists (17): the sound devices, the telephone lines, the serial ports,
// the e-mail channel, the USB devices the device classes' drivers serve, and BACnet lists.
// One row of the dispatcher's table.
//
// It runs under the shared server lock the dispatcher took; the lists are read from the system
// layer and the device framework, which take their own locks.
#pragma once

#include "core/dispatch.h"

// Kinds of list the request names.
enum {
    VQXS_LIST_SOUND_DEVICES = 0,
    VQXS_LIST_PHONE_LINES = 1,
    VQXS_LIST_SERIAL_PORTS = 2,
    VQXS_LIST_EMAIL = 3,
    VQXS_LIST_USB_DEVICES = 4,
    VQXS_LIST_BACNET_ADDRESSES = 5,
    VQXS_LIST_BACNET_OBJECTS = 6,
};

// 17: request byte kind, u32 number, block (a text; at least 10 bytes in all, else 0x30000002).
// The reply is the list's text with its terminating zero, or empty when the list has no text.
// An unknown kind answers 0x3000001c; a list that cannot be read records 0x30000003 with its
// failure text. Serial ports are listed by their device paths ("/dev/ttyS0"), one a line.
int vqxs_cmd_server_lists(const vqxs_dispatch_ctx_t *ctx);

// The serial-port list's lines "<name>[:<description>]\n" as device paths "/dev/<name>\n" in a
// malloc'ed text; NULL when no line names a port. 8 when memory runs out.
int vqxs_lists_serial_paths(const char *ports, char **text);
