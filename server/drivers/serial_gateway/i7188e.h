// dev_i7188e_driver: an I7188E serial-to-Ethernet server with up to four serial ports.
//
// The module is configured through a text protocol on its TCP port 10000 (the device's channel:
// the driver's open installs an open handler that sends every open of it to "<path>/10000" and
// takes a second open of the open channel as done, then opens it); its serial port n (1 to 4) is
// a raw byte stream on
// TCP port 10000 + n, which the sub-channel "COM" gives to the devices behind the module
// ("device:<name>/COM2"). A command is its number as two digits, its arguments and a line feed;
// answers carry no line ends and are read byte by byte with the answer time-out.
//
// Requests (dev_driver_request_t.code):
//   1  test               the module repeats "1234567890"; success marks the ports ready
//   2  information        param2 uint8_t[I7188E_INFO_SIZE]: texts at 0 and 48, 6 bytes at 41
//   4  read port settings param1 uint32_t* port, param2 serial_settings_t*
//   5  write port settings      param1 i7188e_port_settings_t*
//   6  write power-on settings  param1 i7188e_port_settings_t*
//   7  port option        param1 i7188e_port_option_t*
//   8  Ethernet address   param2 uint8_t[6]
//   other codes           87
// Results: 0, 13 for an answer that is not what the command expects, 87 for bad parameters,
// channel errors. A port's sub-channel opens only once a test request succeeded (2 before).
// One request at a time (the channel's access queue); no locks of its own.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/driver_object.h"

#define I7188E_REQ_TEST 1
#define I7188E_REQ_INFO 2
#define I7188E_REQ_READ_PORT 4
#define I7188E_REQ_WRITE_PORT 5
#define I7188E_REQ_WRITE_POWER_ON 6
#define I7188E_REQ_PORT_OPTION 7
#define I7188E_REQ_ETHERNET 8

#define I7188E_CONFIG_PORT 10000
#define I7188E_INFO_SIZE 89
#define I7188E_INFO_TEXT1 0
#define I7188E_INFO_BYTES 41
#define I7188E_INFO_TEXT2 48
#define I7188E_TIMEOUT_MS 10000
#define I7188E_PATH_SIZE 260

typedef struct i7188e_port_settings_t {
    uint32_t port; // 1 to 4
    serial_settings_t settings;
} i7188e_port_settings_t;

typedef struct i7188e_port_option_t {
    uint32_t port;  // 1 to 4
    uint8_t option; // non-zero: set
} i7188e_port_option_t;

typedef struct i7188e_ctx_t {
    char path[I7188E_PATH_SIZE] = {};
    comm_device_t *comm = nullptr;
    uint8_t ready = 0;
    uint32_t timeout_ms = I7188E_TIMEOUT_MS;
} i7188e_ctx_t;

// Sub-channel "COM<n>".
typedef struct i7188e_port_t {
    uint32_t port = 0;
    char path[I7188E_PATH_SIZE] = {};
    comm_device_t data{};
} i7188e_port_t;

extern const dev_driver_t dev_i7188e_driver;

int i7188e_open(void *ctx, const dev_driver_open_t *open);
int i7188e_call(void *ctx, dev_driver_request_t *request);
