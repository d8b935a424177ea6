// The server half shared by the transports that serve through an "inet:" server channel
// ("incoming:" over "inet:tcp/", "udps:" over "inet:udp/"): the server channel, the thread that
// runs its accept loop with the transport's handler, and the server limits of control 304.
//
// Also the guard of the servers that take connections from the network beside the engine's
// client access points (the Modbus/TCP slave, the GPRS server, the VIV2UDO gateways' server):
// the same caps as the access points' network connections (connections of one server at a time,
// and of one peer address), a time-out before the first request and between requests, and the
// descriptors that the access points' local places need are never taken: a connection that
// would leave fewer descriptors free than kept is refused. The access points publish their
// settings (comm_peer_caps_set) at each start of their endpoints; until then the defaults hold.
// Every accepted connection has already cost a thread and a descriptor, so a refused one is
// closed at once. Refusals and the servers' lines about connections go through a per-address
// log limit (common/peer_log.h).
//
// Ownership: the transport's context owns the host record; the record owns the server channel
// and its thread. Create, start and stop run on the thread that opens and closes the transport;
// the server thread only writes the atomic result and end flag. No lock of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "common/comm/comm.h"
#include "common/comm/incoming.h"
#include "common/peer_log.h"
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

// ---- the guard of the servers beside the client access points ----

// The access points' defaults: connections at a time, of one peer address, places kept for
// local clients, and the wait for a request (ms).
#define COMM_PEER_DEFAULT_CONNECTIONS 256u
#define COMM_PEER_DEFAULT_PEER_CONNECTIONS 32u
#define COMM_PEER_DEFAULT_LOCAL_RESERVED 16u
#define COMM_PEER_DEFAULT_TIMEOUT_MS 20000u
// Descriptors kept beyond one per local place: the engine's own files, logs, database
// connections and the listeners of a restart.
#define COMM_PEER_SPARE_DESCRIPTORS 32u

typedef struct comm_peer_caps_t {
    uint32_t max_connections = COMM_PEER_DEFAULT_CONNECTIONS; // of one server at a time
    uint32_t max_peer_connections = COMM_PEER_DEFAULT_PEER_CONNECTIONS; // of one address; 0: no cap
    // Descriptors a new connection must leave free.
    uint32_t kept_descriptors = COMM_PEER_DEFAULT_LOCAL_RESERVED + COMM_PEER_SPARE_DESCRIPTORS;
    uint32_t timeout_ms = COMM_PEER_DEFAULT_TIMEOUT_MS; // for the first request and each next
} comm_peer_caps_t;

// The process's caps (thread-safe): set by the access points, read at each new connection.
void comm_peer_caps_set(const comm_peer_caps_t *caps);
comm_peer_caps_t comm_peer_caps_get(void);

// Why a new connection is refused.
#define COMM_PEER_ADMITTED 0
#define COMM_PEER_FULL 1        // the server has max_connections
#define COMM_PEER_ADDRESS 2     // the peer address has max_peer_connections
#define COMM_PEER_DESCRIPTORS 3 // fewer than kept_descriptors would be left free

// The rule: total and same_peer count the server's connections before the new one; open of
// limit descriptors are in use (limit 0: unknown, not checked).
int comm_peer_admit(const comm_peer_caps_t *caps, uint32_t total, uint32_t same_peer,
                    uint32_t open, uint32_t limit);

// The process's open descriptors and its limit of them. 0, or the system's code (then both 0).
int comm_descriptor_count(uint32_t *open, uint32_t *limit);

// One server's connections by peer address, and the log limit of its lines about them.
// name is the server's in the log lines ("modbus/tcp slave"); sink as in common/peer_log.h.
struct comm_peer_guard_t {
    comm_peer_guard_t(const char *name, sys_peer_log_sink_t sink);
    const char *name;
    sys_peer_log_sink_t sink;
    sys::peer_log log;
    std::mutex mutex; // guards total and peers
    uint32_t total = 0;
    std::unordered_map<std::string, uint32_t> peers;
};

// At the start of a connection's handler: writes the peer's address into peer ("?" when
// unknown) and answers true when the connection may be served, counted until
// comm_peer_guard_leave; false when it is refused (logged through the limit): the handler then
// returns, which closes it.
bool comm_peer_guard_enter(comm_peer_guard_t *g, comm_device_t *channel, char *peer, size_t size);
void comm_peer_guard_leave(comm_peer_guard_t *g, const char *peer);
// A line about a connection of the peer, written when the peer's log limit lets it pass.
void comm_peer_guard_note(comm_peer_guard_t *g, const char *peer, int level, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
