// What the servers beside the engine (the Modbus/TCP slave, the remote-log receiver) share: their
// server channel and its thread, started, served and released the same way.
//
// Ownership: the side server's own state embeds the record; its start creates and listens,
// its stop releases. The record's thread only runs vqxs_side_server_run.
#pragma once

#include <atomic>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/sync.h"

struct vqxs_side_server_t {
    comm_device_t channel;
    sys_thread_t thread;
    std::atomic<int> start_status{0}; // why the thread's loop ended, when it failed
    std::atomic<bool> ended{false};   // the thread's loop has ended
    bool started = false;             // the channel listened: shut down and close it at stop
    bool created = false;             // the channel exists

    vqxs_side_server_t();
};

// The listening path of a side server: "inet:<protocol>//<port>" (an empty host) on every
// interface when address is null or empty, else "inet:<protocol>/<address>/<port>" (the optional "address" key of the
// server's section: an IPv4 or IPv6 literal or a host name). false, with *path untouched, for
// a port outside 0-65535 or an address with other characters than letters, digits, '.', ':'
// and '-' (a '/' would make another path).
bool vqxs_side_server_path(const char *protocol, const char *address, int port,
                           std::string *path);

// Creates the server channel of path: 0, or the channel's code (the caller reports it).
int vqxs_side_server_create(vqxs_side_server_t *s, const char *path);
// Starts the server thread (thread(arg), which calls vqxs_side_server_run) and waits in 1 ms
// rounds, at most rounds of them, until the channel listens: 0, or the thread's failure, or a
// time-out (the caller reports it and releases the record).
int vqxs_side_server_listen(vqxs_side_server_t *s, int (*thread)(void *), void *arg, int rounds);
// The server thread's loop: serves each connection or datagram with handler until the server is
// shut down, and records how it ended.
int vqxs_side_server_run(vqxs_side_server_t *s, comm_client_handler_t handler, void *ctx);
// Shuts the server down (also one whose thread never reached listening), joins its thread and
// closes and destroys its channel. Nothing for a record that was never created.
void vqxs_side_server_release(vqxs_side_server_t *s);
