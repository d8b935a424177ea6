// The ZT647GPRS recorder's device class (type keyword "ZT647GPRS", type 64; zt647gprs.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/device.h"

int zt647gprs_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The callback the class registers with the GPRS server (user: the device): a frame for the
// device's serial number, copied under the device lock for the next poll (frames of senders
// outside its accepted networks counted and dropped). Called on the server's threads.
void zt647gprs_device_frame(void *user, uint32_t length, const uint8_t *frame);

// The GPRS server's listening path of a device's channel path: "gprs_zt647:/<port>" is
// "inet:udp//<port>"; "gprs_zt647:udp/<host>/<port>" and "gprs_zt647:tcp/<host>/<port>" their
// "inet:" forms, TCP with *one_exchange set. False for any other path or a port outside
// 1..65535.
bool zt647gprs_listen_path(const char *path, char *out, size_t size, uint8_t *one_exchange);
