// The client access points: listening endpoints (TCP, named pipes, serial ports, shared
// memory), one listener thread per endpoint and one thread per connected client, and the
// protocol a client speaks on its byte stream: a line-oriented text dialogue ("id", "tls",
// "timeout", ...) and binary request packets (common/vqxs_packet.h) handed to the request
// handler (the dispatcher), answered by one final reply and preceded by any number of
// intermediate progress packets.
//
// Files: access_endpoints.cpp (the set, its endpoints and listener threads),
// access_connection.cpp (one connection: framing, TLS, packets, text lines and replies),
// access_text.cpp (the text commands, one table row each), access_peers.cpp (the admission of
// a connection; the per-address limit of connection log lines is common/peer_log.h's);
// access_internal.h is what the first three share. The access points know the dispatcher only
// as the request handler they are given and through its command table (which commands a
// connection may send before login); the dispatcher reaches a connection only through
// vqxs_client_t and its ops (core/clients.h).
//
// Ownership: the set owns its endpoints and, through their server channels, the connection
// threads; a connection object lives on its thread's stack frame and is listed in the
// server's client list (vqxs_clients_t, not owned) while it runs. The TLS server context is
// the set's. The request handler, the access-event callback and the client list belong to the
// server object, which outlives the set.
//
// Safety limits of this engine: before login a connection may only use the text commands and
// the requests the command table marks VQXS_CMD_BEFORE_LOGIN (login, end of session), and a
// request carrying more than 64 KiB is refused and the connection closed; after login the
// data size is capped by "access"/"max_data" (default 64 MiB). "list" answers only a
// logged-in connection. With "ssl"/"required" set, a clear-text connection on a network
// endpoint may only identify itself and start TLS.
//
// Before login "timeout" cannot set more than 300 s, the longest wait the protocol itself
// gives a connection that has not logged in (the one after the TLS start); the infinite
// time-out and anything above 300 s need a login. A text line keeps its first 1023
// characters; one that runs past 64 KiB (what a request may carry before login) closes the
// connection.
//
// Connections: at most "access"/"max_connections" (default 256) at a time. A connection from
// the network (a TCP endpoint other than the built-in local one, or a relay) is refused while
// "access"/"max_peer_connections" (default 32; 0 = no cap) network connections of its peer
// address are open, and while only "access"/"local_reserved" (default 16, at most half of all)
// places are left: these stay for the built-in local endpoint, pipes, serial ports and shared
// memory, so that clients from outside can never lock out the local ones. The reserve applies
// where the built-in local endpoint runs. Refusals are logged. The servers beside the access
// points (the Modbus/TCP slave, GPRS, VIV2UDO) take these caps and the 20 s time-out for their
// own connections, and leave free the descriptors of the local places
// (common/comm/server_common.h): each start of the endpoints hands them over.
//
// The log lines about a connection (open, close, refusal, read and write failures, broken
// input) are limited per peer address: 30 lines a minute pass, later ones are counted, and the
// count is logged ("... messages suppressed ...") before the next line of that peer that
// passes, or when another connection event or the close of the endpoints finds its minute
// over.
//
// Settings (configuration tree): "access"/"local_port" is the port of the built-in local
// endpoint of a service (default 28000; 0 lets the system choose a free port, as tests do so
// that engines of parallel test runs never meet), "access"/"max_connections",
// "access"/"max_peer_connections", "access"/"local_reserved", "access"/"max_data",
// "ssl"/"enable", "ssl"/"required", and one endpoint per key of "server".
//
// Locks: the endpoint-list mutex of the set (start/stop from the server's sequences, which
// hold the server lock), then the client list's mutex (connection list, login fields). A
// connection thread takes only the client list's mutex itself (which also guards the
// settings); the handler takes the server lock. The mutex of the log limit is taken alone. The stop
// of an endpoint waits for its connections to end, so it must never run on a connection thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <openssl/ssl.h>

#include "common/comm/comm.h"
#include "common/comm/server_common.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/peer_log.h"
#include "common/sys/sync.h"
#include "core/clients.h"
#include "core/status.h"
#include "core/vqxs.h"

struct cfg_node_t;

// Debug trace category "client" of the access points.
extern sys_debug_category_t vqxs_debug_client;

// The built-in local endpoint of an engine that runs as a service: loopback at the port of
// "access"/"local_port".
#define VQXS_ACCESS_LOCAL_ENDPOINT_PREFIX "inet:tcp/127.0.0.1/"
#define VQXS_ACCESS_LOCAL_PORT 28000
// Endpoint of the texts "tcp", "tcp:" and "inet:tcp".
#define VQXS_ACCESS_TCP_ENDPOINT "inet:tcp//2800"
#define VQXS_ACCESS_TCP_PORT 2800u

// Time-outs of a connection, ms.
#define VQXS_ACCESS_TIMEOUT_MS COMM_PEER_DEFAULT_TIMEOUT_MS
#define VQXS_ACCESS_TLS_TIMEOUT_MS 300000u

// Longest time-out "timeout" sets before login, ms (as long as the wait after the TLS start).
#define VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS VQXS_ACCESS_TLS_TIMEOUT_MS

// A text line keeps at most this many characters.
#define VQXS_ACCESS_LINE_MAX 1023u
// A text line longer than this many bytes (its line feed not counted) ends the connection.
#define VQXS_ACCESS_LINE_LIMIT 65536u

// Longest wait for a new endpoint's listener to listen, ms.
#define VQXS_ACCESS_LISTEN_WAIT_MS 10000u

// Largest request data before login, bytes.
#define VQXS_ACCESS_PRELOGIN_DATA_MAX 65536u
#define VQXS_ACCESS_DEFAULT_DATA_MAX (64u * 1024u * 1024u)
#define VQXS_ACCESS_DEFAULT_CONNECTIONS_MAX COMM_PEER_DEFAULT_CONNECTIONS
#define VQXS_ACCESS_DEFAULT_PEER_CONNECTIONS_MAX COMM_PEER_DEFAULT_PEER_CONNECTIONS
#define VQXS_ACCESS_DEFAULT_LOCAL_RESERVED COMM_PEER_DEFAULT_LOCAL_RESERVED

// Connection log lines of one peer address: this many pass in each period, ms.
#define VQXS_ACCESS_PEER_LOG_LINES SYS_PEER_LOG_LINES
#define VQXS_ACCESS_PEER_LOG_PERIOD_MS SYS_PEER_LOG_PERIOD_MS
// Peer addresses the log limit tracks one by one; beyond them, new addresses share one count.
#define VQXS_ACCESS_PEER_LOG_TABLE SYS_PEER_LOG_TABLE

namespace vqxs {

class access_points;
struct access_point;

// Identity texts the text commands answer.
struct access_identity {
    std::string banner;
    std::string system;
    std::string hardware;
    uint64_t open_tick_sec = 0; // monotonic seconds of the engine's open ("uptime")
};

// Settings read at each start of the endpoints.
struct access_limits {
    uint32_t max_connections = VQXS_ACCESS_DEFAULT_CONNECTIONS_MAX;
    uint32_t max_peer_connections = VQXS_ACCESS_DEFAULT_PEER_CONNECTIONS_MAX; // 0: no cap
    uint32_t local_reserved = VQXS_ACCESS_DEFAULT_LOCAL_RESERVED; // kept only with a local endpoint
    uint32_t max_data = VQXS_ACCESS_DEFAULT_DATA_MAX;
    bool tls_required = false;
};

// Why a new connection is refused (access_admit).
enum class access_refusal {
    none,
    full,     // max_connections reached
    reserved, // only the places kept for local clients are left
    peer,     // the peer address has max_peer_connections network connections
};

// What the admission of a new connection counts, under the client list's mutex.
struct access_census {
    uint32_t total = 0;     // connections listed
    uint32_t network = 0;   // of which from the network
    uint32_t same_peer = 0; // network connections of the new one's peer address
};

// The admission rule of a new connection; network: it came from the network; reserve: the set
// runs the built-in local endpoint, so places are kept for local clients.
access_refusal access_admit(const access_limits &limits, const access_census &census, bool network,
                            bool reserve);

// The per-peer limit of connection log lines (common/peer_log.h), writing to the engine's log.
using access_peer_log = sys::peer_log;

// Runs one binary request: 0, a status, or a thrown exception (mapped to a status).
using access_request_handler = std::function<int(const vqxs_host_sink_t *sink, vqxs_call_t *cp)>;
// Called after every login attempt and after the logout of a logged-in connection.
using access_event_callback = std::function<void(const vqxs_client_t *c)>;
// Writes the device list of the site into the buffer (replacing its content); absent while
// the engine has no device manager.
using access_device_lister = std::function<int(pbuf_t *out)>;

class access_points {
  public:
    // The client list must outlive the set.
    access_points(std::string site_name, vqxs_clients_t *clients, access_identity identity,
                  access_device_lister devices = nullptr);
    ~access_points();
    access_points(const access_points &) = delete;
    access_points &operator=(const access_points &) = delete;

    // The start of the open sequence. tree is the configuration, read under its mutex held by
    // the caller; keys_dir holds "cert.pem" and "key.pem". Throws vqxs::error (the first
    // endpoint that fails ends the start).
    void start(const cfg_node_t *tree, const char *keys_dir, bool add_default,
               access_request_handler handler, access_event_callback on_access);
    // One endpoint per key of the section "server" (also used by a restart); throws.
    void start_endpoints(const cfg_node_t *tree);
    // Every endpoint but the default one (restart).
    void stop_endpoints();
    // Every endpoint, the default one included (close).
    void close_connections();

    uint32_t connection_count();
    bool tls_available() const { return tls_ != nullptr; }
    const std::string &site_name() const { return site_name_; }
    // The TCP port recorded for the relay proxy: the one the first non-default TCP endpoint
    // text names, set once and kept when the endpoints stop and start again; false when none.
    bool recorded_port(uint16_t *port) const;
    // The local TCP port each running endpoint listens on (0 for others), in list order.
    std::vector<uint16_t> listening_ports();

    // Internal parts shared with the connection threads.
    const access_identity &identity() const { return identity_; }
    // A copy taken under the client list's mutex, which guards the limits against a restart
    // that reads them again while connections of the local endpoint run.
    access_limits limits() const;
    // The built-in local endpoint runs: network connections leave its reserve free.
    bool local_reserve() const { return has_local_.load(); }
    access_peer_log &peer_log() { return peer_log_; }
    SSL_CTX *tls_context() const { return tls_; }
    vqxs_clients_t *clients() const { return clients_; }
    const access_request_handler &handler() const { return handler_; }
    const access_device_lister &devices() const { return devices_; }
    void access_event(const vqxs_client_t *c) const {
        if (on_access_) on_access_(c);
    }

  private:
    void create_endpoint(const char *text, bool is_default);
    void stop_endpoint(access_point *ap);
    void read_settings(const cfg_node_t *tree);

    mutable std::mutex mutex_; // the endpoint list and the recorded port
    std::string site_name_;
    vqxs_clients_t *clients_;
    access_identity identity_;
    access_device_lister devices_;
    access_request_handler handler_;
    access_event_callback on_access_;
    access_limits limits_; // guarded by the client list's mutex
    std::atomic<bool> has_local_{false};
    access_peer_log peer_log_{VQXS_ACCESS_PEER_LOG_LINES, VQXS_ACCESS_PEER_LOG_PERIOD_MS,
                              VQXS_ACCESS_PEER_LOG_TABLE, "client", "connection", vqxs_log};
    bool recorded_ = false;
    uint16_t recorded_port_ = 0;
    std::vector<std::unique_ptr<access_point>> endpoints_;
    SSL_CTX *tls_ = nullptr;
};

} // namespace vqxs

// One endpoint text normalised into a channel path.
struct vqxs_access_path_t {
    std::string path;
    bool permanent = false;
    bool tcp = false;       // an "inet:tcp" endpoint
    int recorded_port = -1; // the port the text names for the relay proxy, -1 for none
};
// Returns 0, or 0x30000009 for an unknown type.
int vqxs_access_normalise(const char *text, vqxs_access_path_t *out);

// Splits a text line into the command and its argument (blanks and tabs separate; the
// argument keeps its inner blanks).
void vqxs_access_split_line(const std::string &line, std::string *command, std::string *argument);

// One line of the device list: "%u;%u;%s;%s;%s\n" (number, status, name, type, channel path
// as it may be shown: a password inside the path masked), the order of the device manager's
// list.
int vqxs_access_device_line(pbuf_t *out, uint32_t number, uint32_t status, const char *name,
                            const char *type, const char *path);
