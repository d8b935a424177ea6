// The VIV2UDO gateway's device class (type keyword "VIV2UDO"): a GSM-to-serial gateway that
// reaches the server over GPRS, directly or through a proxy server. The class reports the
// gateway's state record (records/viv2udo_record.h) and wakes the gateway when it stays away.
//
// Configuration ("device" section): gprs_proxy_enable (above 0: through the proxy),
// gprs_modem_id, gprs_modem_name, gprs_password, and with the proxy gprs_proxy_id and
// gprs_proxy_auth_name. The driver (viv2udo/viv2udo_driver.h) is opened with the proxy flag and
// the 64-byte block of the modem's identity, the proxy login and the password.
//
// Poll (every poll_period, or 1 s): connected, the state record and the tick of the gateway's
// last activity are read; a gateway silent for more than 200 s whose last restart also lies
// more than 200 s back is asked to connect again. Not connected: status 7 while the last
// connection lies less than 30 s back, else 2; the gateway is woken when the last wake lies more
// than 30 s (proxy) or 200 s (direct) back. Ticks are the monotonic clock's seconds.
//
// Functions 5 (the collision record) and 6 (clear it). Locks: the device lock guards the
// private record; driver requests pass the path's access queue.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query function (registry row "VIV2UDO").
int viv2udo_device_query(vqxs_device_t *device, int32_t code, void *arg);
