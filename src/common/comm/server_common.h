// The server half shared by the transports that serve through an "inet:" server channel
// ("incoming:" over "inet:tcp/", "udps:" over "inet:udp/"): the server channel, the thread that
// runs its accept loop with the transport's handler, and the server limits of control 304.
//
// Ownership: the transport's context owns the host record; the record owns the server channel
// and its thread. Create, start and stop run on the thread that opens and closes the transport;
// the server thread only writes the atomic result and end flag. No lock of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/incoming.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"

struct comm_server_host_t {
    std::string path; // "inet:", the kind ("tcp/", "udp/") and the path after the prefix
    comm_device_t server;
    sys_thread_t thread;
    std::atomic<int> thread_result{SYS_E_CLOSING}; // 0x20000000 until started, 0 while running
    std::atomic<bool> thread_ended{false};
    const char *thread_name = nullptr;
    const char *log_name = nullptr; // name of the thread's "start" line
    comm_client_handler_t handler = nullptr;
    void *user = nullptr;

    comm_server_host_t() {
        comm_device_init(&server);
        sys_thread_init(&thread);
    }
};

// Writes the server path and creates the server channel from it. 31 when it cannot be made;
// the record is then as before, with nothing to stop.
int comm_server_host_create(comm_server_host_t *h, const char *kind, const char *remainder);

// Starts the thread that runs the server channel's accept loop with handler(user), then waits
// until ready(user) holds (with ready NULL: until the server channel listens) or the thread has
// ended. 0 once running; otherwise "cannot open incoming server" is logged and the thread's
// result returned (31 when it gave none), and the caller stops the host.
int comm_server_host_start(comm_server_host_t *h, const char *thread_name, const char *log_name,
                           comm_client_handler_t handler, void *user, bool (*ready)(void *user));

// Shuts the server channel down when its thread runs, joins the thread (which waits for the
// client threads), closes and destroys the channel; the record is then ready for another create.
void comm_server_host_stop(comm_server_host_t *h);

// Control 304: copies the record into *limits under mutex; a field of 0 keeps its value.
// 0x20000002 when the length is not the record's or buf is NULL.
int comm_server_limits_control(comm_server_limits_t *limits, std::mutex *mutex, uint32_t length,
                               const void *buf);
