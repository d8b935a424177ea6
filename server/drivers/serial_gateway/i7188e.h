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
// Requests (dev_driver_request_t.code), each a typed kind below with its records:
//   1  test               the module repeats "1234567890"; success marks the ports ready
//   2  information        param2 i7188e_info_t: texts at 0 and 48, 6 bytes at 41
//   4  read port settings param1 uint32_t port, param2 serial_settings_t
//   5  write port settings      param1 i7188e_port_settings_t
//   6  write power-on settings  param1 i7188e_port_settings_t
//   7  port option        param1 i7188e_port_option_t
//   8  Ethernet address   param2 i7188e_mac_t
//   other codes, and records of other sizes, 87 before anything is sent
// Results: 0, 13 for an answer that is not what the command expects, 87 for bad parameters,
// channel errors. A port's sub-channel opens only once a test request succeeded (2 before).
// One request at a time (the channel's access queue); no locks of its own.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/driver_object.h"
#include "common/driver_request.h"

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

// The information answer: texts at I7188E_INFO_TEXT1 and I7188E_INFO_TEXT2, the 6-byte name at
// I7188E_INFO_BYTES.
typedef struct i7188e_info_t {
    uint8_t bytes[I7188E_INFO_SIZE];
} i7188e_info_t;

typedef struct i7188e_mac_t {
    uint8_t bytes[6];
} i7188e_mac_t;

using i7188e_test_request = dev_request<I7188E_REQ_TEST>;
using i7188e_info_request = dev_request<I7188E_REQ_INFO, dev_none, i7188e_info_t>;
using i7188e_read_port_request = dev_request<I7188E_REQ_READ_PORT, uint32_t, serial_settings_t>;
using i7188e_write_port_request = dev_request<I7188E_REQ_WRITE_PORT, i7188e_port_settings_t>;
using i7188e_power_on_request = dev_request<I7188E_REQ_WRITE_POWER_ON, i7188e_port_settings_t>;
using i7188e_option_request = dev_request<I7188E_REQ_PORT_OPTION, i7188e_port_option_t>;
using i7188e_ethernet_request = dev_request<I7188E_REQ_ETHERNET, dev_none, i7188e_mac_t>;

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
