// The embedded Modbus context of the maker's module drivers: made and ended with the module
// context, and opened on the module's channel in the forms the modules take.
//
// "inet:" + host names a module on the network: the Modbus context is opened on "udp:" + host,
// and the channel's own open goes through the driver's hook (UDP port 502 unless the host names
// its port). Another path is a serial line, whose defaults are 19200 baud, 8 data bits, even
// parity, one stop bit where the module takes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/module_channels.h"

// A module driver's call through its table of typed request rows: a code without a row is one
// the module does not have (50); records of other sizes are refused by the table (87) before
// anything is sent.
int ztmod_request_call(const dev_request_table_t *table, void *context,
                       dev_driver_request_t *request);

// The module's mutex, then the Modbus context; on failure neither is left made.
int ztmod_modbus_init(ztmod_module_t *m, void **modbus);
void ztmod_modbus_fini(ztmod_module_t *m, void **modbus);

// Opens the channel for an "inet:" path: "inet:" + proto + host + "/" + port, or
// "inet:" + proto + host when the host holds one of port_marks (it names its own port).
// Any other path is opened as given.
int ztmod_inet_open(comm_device_t *channel, const char *path, const char *proto, unsigned port,
                    const char *port_marks);
// The open hook of the UDP modules: ztmod_inet_open with "udp/", 502 and "/".
int ztmod_udp_open_hook(comm_device_t *channel, const char *path, void *user);

// 19200 baud, 8E1 as the channel's serial defaults (nothing without a channel).
void ztmod_serial_defaults(comm_device_t *channel);

// Floats of two input registers, the second the high half (the ZT416's and the ZT420's
// readings): the n-th float as a count of 10^-decimals of its unit.
int32_t ztmod_float_fixed(const uint16_t *floats, size_t n, int decimals);
// 1 when the bit of the flags word is clear, else 0.
uint8_t ztmod_bit_clear(uint16_t flags, int bit);

// The readings the ZT416 and the ZT420 give alike, by sensor type: 2 humidity, temperature and
// pressure (kind 10), 5 wind direction and speed (kind 12), 6 temperature (kind 7), with the
// status bits from the input's flags word f. Other types are left alone.
void ztmod_float_reading(uint16_t type, uint16_t f, const uint16_t *fl, k480_data_t *d);

// How a module's open treats the path it is given.
struct ztmod_open_form_t {
    comm_handler_t inet_hook = nullptr; // "inet:" + host: the channel's open hook; the Modbus
                                        // context opens "udp:" + host. nullptr: not special
    comm_handler_t usb_hook = nullptr;  // "usb:" + ...: the channel's open hook, path kept
    bool serial_defaults = false;       // any other path: ztmod_serial_defaults
};

// The module's open: keeps the path (as given, "" for none) and the channel, then opens the
// Modbus context in the path's form.
int ztmod_modbus_open(void *modbus, const dev_driver_open_t *open, char *path, size_t path_size,
                      comm_device_t **channel, const ztmod_open_form_t &form);
