// The VIV2UDO gateway driver: registers its gateway's modem with the device's channel (a
// "gprs_viv2udo:" server channel, or a "gprs_viv2udo_proxy:" channel to a proxy server) and
// serves the gateway's serial port as its one sub-channel ("UART1:" + serial settings).
//
// Requests: 1 restart the gateway's connection; 2 the 229-byte status record (param2); 3 the
// time of the last traffic (u32, monotonic seconds); 4 the authenticated flag (u8); 5 copy of
// the 364-byte collision block; 6 clear it; others, and records of other sizes, 87.
//
// Ownership: the context owns the modem record, which the channel refers to from the open
// (control 4) until the sub-channel's detach (control 5) or the driver's close. Sub-channel
// reads and writes take the modem's mutex.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "viv2udo/viv2udo_modem.h"

#define VIV2UDO_AUTH_SIZE 64
#define VIV2UDO_STATUS_SIZE 229
// A read or write in direct mode while no gateway is connected.
#define VIV2UDO_E_NO_CONNECTION 1237

#define VIV2UDO_REQ_RESTART 1
#define VIV2UDO_REQ_STATUS 2
#define VIV2UDO_REQ_LAST_TRAFFIC 3
#define VIV2UDO_REQ_AUTHENTICATED 4
#define VIV2UDO_REQ_COLLISIONS 5
#define VIV2UDO_REQ_CLEAR_COLLISIONS 6

// The records of the requests: the status record and the collision block as the gateway's
// bytes.
typedef struct viv2udo_status_t {
    uint8_t bytes[VIV2UDO_STATUS_SIZE];
} viv2udo_status_t;
typedef struct viv2udo_collisions_t {
    uint8_t bytes[VIV2UDO_COLLISION_SIZE];
} viv2udo_collisions_t;

using viv2udo_restart_request = dev_request<VIV2UDO_REQ_RESTART>;
using viv2udo_status_request = dev_request<VIV2UDO_REQ_STATUS, dev_none, viv2udo_status_t>;
using viv2udo_last_traffic_request = dev_request<VIV2UDO_REQ_LAST_TRAFFIC, dev_none, uint32_t>;
using viv2udo_authenticated_request = dev_request<VIV2UDO_REQ_AUTHENTICATED, dev_none, uint8_t>;
using viv2udo_collisions_request =
    dev_request<VIV2UDO_REQ_COLLISIONS, dev_none, viv2udo_collisions_t>;
using viv2udo_clear_collisions_request = dev_request<VIV2UDO_REQ_CLEAR_COLLISIONS>;

// The open parameter (dev_driver_open_t::param).
//   auth 0-15: the gateway's identity (direct mode); 16-29 and 30-31: the engine's login name
//   and number at the proxy; 32-47: the password; 48-63: passed on to the proxy with the login.
typedef struct viv2udo_open_param_t {
    uint8_t mode; // non-zero: proxy mode
    uint8_t auth[VIV2UDO_AUTH_SIZE];
    uint8_t extra;
} viv2udo_open_param_t;

typedef struct viv2udo_driver_ctx_t {
    comm_device_t *channel = nullptr;
    viv2udo_modem_t modem;
    uint32_t open_time = 0; // seconds since 1970
    uint8_t mode = 0;
    uint8_t auth[VIV2UDO_AUTH_SIZE] = {};
    serial_settings_t stored{};
    uint8_t stored_present = 0;
    bool registered = false;
} viv2udo_driver_ctx_t;

extern const dev_driver_t viv2udo_driver;

// The open hook of proxy channels: hands the login record to the channel and opens it.
int viv2udo_open_hook(comm_device_t *channel, const char *path, void *user);
