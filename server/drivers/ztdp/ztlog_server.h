// The logger server pattern: one configured device on a server path stands for every battery
// logger that reports to it.
//
// Wi-Fi, GSM and mobile loggers are not polled: they wake up, send a ztdp packet to the server
// and stay reachable for a few seconds. A logger driver keeps one ztlog_server_t; on "udps:"
// and "proxy:" paths the verify callback (ztlog_client_verify) takes a datagram only when it is
// a packet of the driver's model with a serial number, finds or creates the per-serial client
// with its one-slot receive queue and its thread, and hands the transport that queue; the
// client's thread then runs the driver's service each time the logger reports. On "incoming:"
// paths each connection greets with the model and serial ("ZT512#17") and is served on the
// connection's own thread. What differs between the logger models is one constant
// ztlog_member_t row; what a driver does for one logger are its hooks.
//
// Not in the loggers' own protocol, and kept here so that every member has them: a cap on the
// clients of one device (a datagram of a new serial beyond it is refused, with one warning a
// minute) and an optional list of accepted sender networks (empty: any sender).
//
// Ownership: the server owns its client records (ztlog_client_t), their queues, semaphores and
// threads; each record's driver part (data) belongs to the driver and is ended through the
// destroy hook at fini. The channel belongs to the device's group.
//
// Locks: the clients lock guards the client list and each client's serial, peer address and
// channel; it is taken for a few instructions only, also by threads that hold a driver's
// client lock (to address an answer), so nothing waits for a client thread while holding it.
// The verify callback runs on the transport's receive thread and holds it only while it finds
// or creates the client and copies the sender's address. Hooks are never called under the
// clients lock, except create.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/incoming.h"
#include "common/comm/socket.h"
#include "common/driver_object.h"
#include "common/fifo.h"
#include "common/sys/sync.h"
#include "ztdp/ztlog_reading.h"

// Modes of a logger driver's context.
#define ZTLOG_MODE_DIRECT 1   // the path reaches one logger ("usb:", "inet:", serial line)
#define ZTLOG_MODE_UDPS 2     // "udps:"
#define ZTLOG_MODE_INCOMING 3 // "incoming:"
#define ZTLOG_MODE_PROXY 4    // "proxy:" through the relay

// Default cap of the clients of one device.
#define ZTLOG_DEFAULT_MAX_CLIENTS 4096u
// Idle time given to the "incoming:" server for connections not yet taken, seconds.
#define ZTLOG_INCOMING_IDLE_S 10
// Wait for a greeting on a new connection, ms.
#define ZTLOG_GREETING_WAIT_MS 500
// An "incoming:" connection is kept this long after its service, ms.
#define ZTLOG_INCOMING_LINGER_MS 3000
// Longest greeting read.
#define ZTLOG_GREETING_MAX 11
// Lines a minute of the client-cap warning.
#define ZTLOG_CAP_WARNING_PERIOD_MS 60000u

// What one logger model does differently in the pattern.
typedef struct ztlog_member_t {
    const char *model;         // type item (sub-tag 5) and the relay target's first text
    uint32_t serial_width;     // bytes of the serial item (sub-tag 8), 2 or 4
    uint32_t datagram_max;     // longest datagram taken (the shortest is 5 bytes)
    uint32_t queue_item;       // bytes of the receive queue's one slot
    const char *thread_name;   // name of the client threads
    const char *greeting;      // "incoming:" greeting before the serial ("ZT512#"), NULL: none
    const char *trace_name;    // debug-trace module of the verify lines, NULL: no lines
    int *trace_number;         // its category number
} ztlog_member_t;

struct ztlog_server_t;

// One logger, as the pattern keeps it.
typedef struct ztlog_client_t {
    uint32_t serial = 0;
    sock_addr_t peer{};             // the sender's address ("udps:"), zeroed otherwise
    comm_device_t *comm = nullptr;  // the channel answers go through
    object_fifo_t queue{};          // one slot: the logger's next datagram
    sys_semaphore_t stop{};         // posted to end the thread
    sys_thread_t thread{};
    ztlog_server_t *owner = nullptr;
    std::atomic<uint8_t> busy{0};   // "incoming:": a connection of this logger is served
    std::string carry;              // "incoming:": bytes read after the greeting, not yet used
    void *data = nullptr;           // the driver's record of this logger
} ztlog_client_t;

// What the driver does for one logger.
typedef struct ztlog_hooks_t {
    // Makes the driver's record of a new client (client->serial is set); 0 or a code. Called
    // under the clients lock.
    int (*create)(void *driver, ztlog_client_t *client);
    // Ends it (at fini, after the thread ended).
    void (*destroy)(void *driver, ztlog_client_t *client);
    // One turn of a client thread ("udps:", "proxy:"): a service that waits for the logger's
    // report in the client's queue, the closing command, a new snapshot.
    void (*serve)(void *driver, ztlog_client_t *client);
    // One service of the logger on its "incoming:" connection (client->comm is it).
    void (*serve_connection)(void *driver, ztlog_client_t *client);
    // A connection refused because its logger is being served.
    void (*refused)(void *driver, ztlog_client_t *client);
    // Members with one logger per device (made by the driver at open): a datagram of another
    // serial than that client's. True when the client may take the new serial (the driver has
    // then forgotten the old logger); false refuses the datagram. NULL: a client per serial.
    // Called without the clients lock.
    bool (*adopt)(void *driver, ztlog_client_t *client, uint32_t serial) = nullptr;
} ztlog_hooks_t;

// An accepted sender network: family, address bytes, prefix length.
typedef struct ztlog_network_t {
    int family; // AF_INET or AF_INET6
    uint8_t address[16];
    uint32_t prefix;
} ztlog_network_t;

// The open parameter of a server-pattern driver (dev_driver_open_t.param), optional: the relay
// parameters of a "proxy:" path, the client cap (0: the default) and the accepted sender
// networks (NULL: any sender).
typedef struct ztlog_open_param_t {
    uint32_t proxy_numbers[2];
    char proxy_texts[2][32];
    uint32_t max_clients;
    const char *networks;
} ztlog_open_param_t;

typedef struct ztlog_server_t {
    const ztlog_member_t *member = nullptr;
    const ztlog_hooks_t *hooks = nullptr;
    void *driver = nullptr;
    uint32_t mode = ZTLOG_MODE_DIRECT;
    comm_device_t *comm = nullptr;
    sys_mutex_t clients_lock{};
    std::vector<std::unique_ptr<ztlog_client_t>> clients;
    std::unordered_map<uint32_t, ztlog_client_t *> by_serial; // the clients by serial
    uint32_t max_clients = ZTLOG_DEFAULT_MAX_CLIENTS;
    std::vector<ztlog_network_t> networks; // empty: any sender
    std::atomic<int> channel_status{0};    // the "proxy:" tunnel's status, 0 when fine
    uint64_t cap_warned_ms = 0;            // last client-cap warning (monotonic), 0 none
    uint32_t cap_refused = 0;              // datagrams refused by the cap since that warning
    ztlog_open_param_t param{};            // ztlog_server_open's (networks not kept)
} ztlog_server_t;

// Makes the empty server of a driver (the clients lock); 0 or a code.
int ztlog_server_init(ztlog_server_t *server, const ztlog_member_t *member,
                      const ztlog_hooks_t *hooks, void *driver);
// Stops every thread and ends every client (destroy hook), then the lock.
void ztlog_server_fini(ztlog_server_t *server);
// Posts every client thread's semaphore and joins the threads (the driver's close).
void ztlog_server_stop(ztlog_server_t *server);

// The mode of a path by its prefix.
uint32_t ztlog_mode_of_path(const char *path);

// Longest path a logger driver's channel opens.
#define ZTLOG_PATH_MAX 260
// The path a logger driver's channel really opens for a configured one (mode is the driver's,
// by ztlog_mode_of_path): "usb:" paths name the logger's FTDI adapter at 115200 8N1 (a bare
// number as its serial-number string, usb_serial_prefix and five digits; usb_product NULL for
// a driver without "usb:" paths), a bare port of "udps:"/"incoming:" listens on every address,
// "proxy:" gets the relay's two tunnel numbers and two texts. 87 when the result would be cut
// or longer than ZTLOG_PATH_MAX characters.
int ztlog_real_path(uint32_t mode, const char *path, const char *usb_product,
                    const char *usb_serial_prefix, const uint32_t proxy_numbers[2],
                    const char proxy_texts[2][32], char *out, size_t size);

// The settings outside the loggers' protocol: the client cap (0 keeps the default) and the
// accepted sender networks, "a.b.c.d/n" or IPv6 "x::/n" separated by commas or blanks (a bare
// address is a host; empty or NULL: any sender). 87 for a text that does not read so (the
// settings are then unchanged).
int ztlog_server_set_limits(ztlog_server_t *server, uint32_t max_clients, const char *networks);
// True when the address may send to the device (no list, or inside one of its networks). A
// sender without an address (a relayed datagram) is accepted.
bool ztlog_sender_accepted(const ztlog_server_t *server, const sock_addr_t *from);
// The same two steps for other owners of a list: the text read into networks (87 for a text
// that does not read so, *out unchanged), and the check of a sender against count networks.
int ztlog_networks_parse(const char *networks, std::vector<ztlog_network_t> *out);
bool ztlog_networks_accept(const ztlog_network_t *networks, size_t count, const sock_addr_t *from);

// The verify callback of "udps:" and "proxy:" (comm_udps_receive_func_t; user is the server).
bool ztlog_client_verify(void *user, const sock_addr_t *from, const void *data, uint32_t size,
                         object_fifo_t **out);
// The checks of the verify without any client: the serial of a datagram of the member's model,
// or 0 when the datagram is not one.
uint32_t ztlog_datagram_serial(const ztlog_member_t *member, const void *data, uint32_t size);

// The client of a serial, or NULL. The pointer stays valid until fini.
ztlog_client_t *ztlog_client_find(ztlog_server_t *server, uint32_t serial);
// The client of a serial, created with its queue and thread (server modes "udps:", "proxy:")
// when there is none; 0x20000002 when it cannot be made (also beyond the cap), 8 without
// memory.
int ztlog_client_get(ztlog_server_t *server, uint32_t serial, ztlog_client_t **out);
// Gives a client another serial (direct mode: the single client learns its logger's serial).
void ztlog_client_set_serial(ztlog_server_t *server, ztlog_client_t *client, uint32_t serial);

// The open callback of server paths: registers the verify callback ("udps:", "proxy:") or the
// connection handler ("incoming:") with the transport. user is the server.
void ztlog_channel_opened(comm_device_t *comm, const char *path, void *user);

// Registers the server with the channel of a server path: at every open of the channel, and at
// once when its owner opened it before the driver.
void ztlog_server_attach(ztlog_server_t *server, comm_device_t *comm, const char *path);

// The open of a driver whose one device serves its loggers on a "udps:" or "proxy:" path (50
// for any other path, nothing installed): the server takes the channel, the mode and the
// parameter (its cap and networks applied: 87 for networks that do not read), the channel gets
// the open handler that opens the real path (ztlog_real_path) and the server is attached.
int ztlog_server_open(ztlog_server_t *server, const dev_driver_open_t *open);

// Sends a packet or text to the logger at its own address: "udps:" to the sender's address,
// "proxy:" to the relay target {model, serial as decimal text, ""}, else a plain write on the
// client's channel.
int ztlog_client_write(ztlog_server_t *server, ztlog_client_t *client, const void *data,
                       uint32_t length, uint32_t timeout_ms);
// The I/O of a client's service ("udps:", "proxy:"): sends with ztlog_client_write, receives
// from its queue, flushes the queue.
ztlog_io_t ztlog_client_io(ztlog_client_t *client);
// The next datagram of a client's queue ("udps:", "proxy:"): 0, or 1460 when none came in time.
int ztlog_client_receive(ztlog_client_t *client, void *buffer, uint32_t *length,
                         uint32_t timeout_ms);

// The "incoming:" greeting: the member's greeting text followed by a decimal serial (not 0,
// within the serial's width) and nothing else. 0 when it is not one.
uint32_t ztlog_parse_greeting(const ztlog_member_t *member, const void *data, uint32_t size);
// One byte of a logger's "incoming:" connection: first what the greeting's read took beyond it.
// Only the thread serving the connection calls it.
int ztlog_client_read(ztlog_client_t *client, void *byte, uint32_t timeout_ms);
// The connection handler of "incoming:" (the transport's new-client callback; user is the
// server): greeting, busy check, one service, the linger, then the connection is closed.
void ztlog_incoming_handler(void *user, comm_incoming_client_t *connection);
