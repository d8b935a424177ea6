// The "gprs_viv2udo_proxy:" transport: the engine's connection to a VIV2UDO proxy server,
// which accepts the gateways itself and carries many of them over one TCP connection.
//
// "gprs_viv2udo_proxy:tcp/host/port" connects to "inet:tcp/host/port". The login record
// (control VIV2UDO_CTL_PROXY_LOGIN, 48 bytes: number, name, password, 16 further bytes) is
// handed over by the gateway driver's open hook before the open; the open logs in with the
// challenge scheme of the gateways (the engine proves itself), and the receive thread then
// serves the proxy's frames (function 104: announcement answers, open states, serial bytes,
// modem information, keep-alives, collision reports). Drivers register their modem records
// with control 4, remove them with 5, ask for a reconnection with 6 and for an announcement
// with 7; reads, writes and flushes name the modem by the proxy's index (comm_param data:
// a uint16_t).
//
// Ownership: the context owns the TCP channel, the Modbus driver context that frames the
// requests, the receive thread and the modem table; modem records stay the drivers'.
//
// Locks: requests and the receive loop take the TCP channel's exchange lock, so that a request
// and its answer are never split; the table mutex guards the table and the receive buffers and
// is never held across a channel operation. A modem record's mutex is taken inside the table
// mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"

#define VQXS_VIV2UDO_PROXY_PREFIX "gprs_viv2udo_proxy:"

extern const comm_transport_t vqxs_transport_viv2udo_proxy;

// Registers the row with the channel layer (the engine's open). 0 or the layer's error.
int vqxs_viv2udo_proxy_register(void);

// Serves one whole frame from the proxy (header included) as the receive thread does: 0, 87
// for a frame whose length field disagrees with its size or whose function is not 104.
int vqxs_viv2udo_proxy_serve(comm_device_t *channel, const uint8_t *frame, size_t size);

// One pass of the receive loop (tests drive it): reads one frame when one comes within
// `wait_ms` and serves it, then sends the keep-alive or the first announcements when due.
// 0, or the channel's error of the read.
int vqxs_viv2udo_proxy_step(comm_device_t *channel, uint32_t wait_ms);
