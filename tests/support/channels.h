// Channel helpers for the transport tests: the channel layer started with chosen transports, a
// channel record destroyed with its owner, a server channel opened at a free loopback port, and
// the plain socket of a peer device connected to it.
//
// Nothing here keeps state between calls; a channel object owns its record alone, the caller
// owns the sockets it is given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "common/comm/comm.h"

namespace vqx_test {

// Starts the channel layer and registers the rows in order; a failure names the step.
::testing::AssertionResult start_channels(std::initializer_list<const comm_transport_t *> rows);

// A channel destroyed with this object; tests derive from it to add their own operations.
struct channel {
    comm_device_t dev;
    channel() { comm_device_init(&dev); }
    ~channel() { comm_device_destroy(&dev); }
    channel(const channel &) = delete;
    channel &operator=(const channel &) = delete;
    // Creates and opens the channel on path: 0, or the code of the step that failed.
    int open(const std::string &path);
};

// A port of 127.0.0.1 that was free a moment ago for sockets of type (SOCK_STREAM or
// SOCK_DGRAM); 0 when none could be had.
uint16_t free_loopback_port(int type);

// Creates and opens *dev (destroyed first) on prefix + "127.0.0.1/" + a free loopback port of
// type. Another process may take the port before the channel binds it: then another port is
// tried, up to 20 in all. The port opened is left in *port.
::testing::AssertionResult open_at_free_port(comm_device_t *dev, const std::string &prefix,
                                             int type, uint16_t *port);

// A socket of type (SOCK_STREAM or SOCK_DGRAM) connected to 127.0.0.1:port whose receives wait
// at most 10 s. *connected tells whether the connect succeeded, *local_port is the socket's own
// port (0 when unknown). -1 when no socket could be made.
int connect_loopback(int type, uint16_t port, bool *connected, uint16_t *local_port);

} // namespace vqx_test
