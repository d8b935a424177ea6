// The "serial:" transport: a channel on a serial port.
//
// Path: "serial:" port [":" baud "/" data bits "/" parity "/" stop bits "/" flow]. The port is
// a name of serial_port.h ("COM3", "/dev/ttyUSB0"); the settings text is applied over the
// defaults stored by control 100, or over the port's current settings. The channel context
// (serial_context_t) owns the port record; reads and writes run on the channel's threads and
// the channel's close or abort wakes a blocked one at once. No lock of its own.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"

// Longest port name taken from a path.
#define SERIAL_PORT_NAME_MAX 260

typedef struct serial_context_t {
    sys_com_t port;
    uint8_t defaults_stored;
    serial_settings_t defaults;
} serial_context_t;

// Applies a settings text ("9600/8/n/1/none"; empty or missing parts keep their value) over
// *settings. 67 when the text is invalid (then *settings is unchanged). Flow "n" or "none"
// gives SERIAL_FLOW_NONE, "rtscts" SERIAL_FLOW_RTSCTS.
int serial_parse_settings(const char *text, serial_settings_t *settings);

// The settings record of controls 100 and 101, answered alike by "serial:" and "usb:" (FTDI):
// copied from the control's buffer into *settings; 87 when buf is NULL or shorter than it.
int serial_control_settings(uint32_t length, const void *buf, serial_settings_t *settings);
// Control 100: the first record given becomes *defaults (and *stored is set); later ones are
// checked but ignored.
int serial_control_defaults(uint32_t length, const void *buf, serial_settings_t *defaults,
                            uint8_t *stored);

extern const comm_transport_t comm_transport_serial;
