// Sockets: the small layer under the "inet:" transport (and the listeners built on it).
//
// A sock_t holds at most one listening (or bound) socket and one data socket, the local and
// peer address records and a wake event. Every wait polls the wake event together with the
// socket, so sock_abort from another thread makes a blocked connect, accept, receive or send
// return at once (1226) and every later wait return at once until sock_reset_abort. The
// record is owned by its user (one per channel context); it takes no lock: its user
// serialises reads and writes, and only sock_abort may run beside them.
//
// Results: 0; 1460 time-out; 1226 peer closed, shut down or aborted; 995 connection reset or
// aborted; 67 server host or service not found; 87 a malformed address text; the Windows
// Sockets number for other socket errors; the resolver's code (Windows numbering) for
// resolver failures.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <sys/uio.h>

#include "common/sys/error.h"

#define SOCK_INVALID (-1)

// Resolver results in the Windows Sockets numbering (getaddrinfo failures).
#define SOCK_E_TYPE_NOT_FOUND 10109 // service not known for the socket type
#define SOCK_E_HOST_NOT_FOUND 11001
#define SOCK_E_TRY_AGAIN 11002
#define SOCK_E_NO_RECOVERY 11003
#define SOCK_E_NO_DATA 11004

// Address record: the record of control codes 202/203 and of comm_param kind 3.
// An in-memory record shared between modules of this process, never written to a wire.
typedef struct sock_addr_t {
    uint32_t length; // bytes of addr in use; 0 = not known yet
    uint32_t reserved;
    struct sockaddr_storage addr;
} sock_addr_t;
static_assert(sizeof(sock_addr_t) == 136, "address record is 136 bytes");

typedef struct sock_t {
    int wake;      // eventfd: readable while the record is aborted
    int listen_fd; // TCP listener or bound UDP socket
    int fd;        // data socket (connected, accepted, or the bound UDP socket)
    sock_addr_t local;
    sock_addr_t peer;
    uint32_t send_count;
    uint32_t recv_count;          // receive calls on a stream's data socket
    uint8_t answer_due;           // a stream send came after the last receive of data
    uint8_t reuse_address;        // for the next listen
    uint8_t listening;            // a listen or a UDP bind has been done
    std::atomic<uint8_t> aborted; // set by another thread to end blocked calls
} sock_t;

// Process-wide start and stop, reference counted (nothing to start on this system; the count
// is kept so that the start/stop pairs of the channels stay checked).
int sock_library_start(void);
void sock_library_stop(void);

// Empty record (no sockets, no wake event).
void sock_init(sock_t *s);
// Makes the wake event; the record stays usable until sock_destroy.
int sock_create(sock_t *s);
// Closes every socket and the wake event; back to the empty record.
void sock_destroy(sock_t *s);

void sock_close_data(sock_t *s);
void sock_close_listen(sock_t *s);

// Wakes every blocked and later wait of the record (1226) and shuts the data socket down in
// both directions when shutdown_data is set (TCP). Safe from another thread.
void sock_abort(sock_t *s, int shutdown_data);
// Clears the aborted state (before a new connect).
void sock_reset_abort(sock_t *s);

// Splits a client address text: the host ends at the first "/", or without "/" at the first
// ":" ("[...]" hosts at the first ":" after the "]"). Brackets are removed from the host.
// 87 when no separator is found, the host or the port is empty, or a part does not fit.
int sock_split_client_address(const char *text, char *host, size_t host_size, char *port,
                              size_t port_size);
// Server address text: the same split, but an empty host means any local IPv4 address; the
// port is a decimal number or a service name of the protocol ("tcp" or "udp"). 87 malformed,
// 67 host or service not found.
int sock_parse_server_address(const char *text, int socktype, sock_addr_t *out);

// Client: resolves host and port (any family) and connects a socket of the type
// (SOCK_STREAM or SOCK_DGRAM) to the first address that answers; that address becomes the
// peer, and the local address is taken. Abortable.
int sock_connect(sock_t *s, const char *host, const char *port, int socktype);

// TCP server: creates, binds and listens on the address (first call only; the listener stays
// until sock_close_listen), then waits for one client, which becomes the data socket.
int sock_listen(sock_t *s, const char *address_text);
int sock_accept(sock_t *s);
// UDP server: a socket bound to the address, also the data socket.
int sock_bind_udp(sock_t *s, const char *address_text);

// Waits until fd is readable (events POLLIN) or writable (POLLOUT). timeout_ms
// 0xFFFFFFFF = no limit, 0 = poll. 0 ready, 1460 time-out, 1226 aborted.
int sock_wait(sock_t *s, int fd, short events, uint32_t timeout_ms);

// TCP: receives exactly *length bytes (buf NULL: received and discarded); the time-out applies
// to each wait. *length receives the count transferred, also on failure.
int sock_recv_exact(sock_t *s, void *buf, uint32_t *length, uint32_t timeout_ms);
// TCP: sends all *length bytes; each send call is counted.
int sock_send_all(sock_t *s, const void *buf, uint32_t *length, uint32_t timeout_ms);
// TCP: receives at least `least` and at most *length bytes; each receive takes what has come
// (a receive comes first, the wait only when nothing is there; after a send the wait comes
// first, as the peer's answer has rarely come yet). *length receives the count.
int sock_recv_some(sock_t *s, void *buf, uint32_t least, uint32_t *length, uint32_t timeout_ms);
// TCP: sends the count buffers (at most 8) in order with one sendmsg while the socket takes
// them all; *length receives the count sent. Each send call is counted.
int sock_send_gather(sock_t *s, const struct iovec *iov, uint32_t count, uint32_t *length,
                     uint32_t timeout_ms);

// UDP: waits for and receives one datagram into buf (size bytes); *got receives its size.
// A datagram larger than size is cut to size and gives SYS_WSAEMSGSIZE. from may be NULL.
int sock_recv_datagram(sock_t *s, void *buf, uint32_t size, uint32_t *got, sock_addr_t *from,
                       uint32_t timeout_ms);
// One datagram of a batched receive: data and room are given, size (cut to the room) and the
// sender are filled in.
typedef struct sock_datagram_t {
    void *data;
    uint32_t room;
    uint32_t size;
    sock_addr_t from;
} sock_datagram_t;
// UDP: receives the datagrams that have come, up to count, in one system call; waits (as
// sock_wait, up to timeout_ms) only when none is there. *got receives how many were taken. A
// datagram longer than its room is cut to it.
int sock_recv_datagrams(sock_t *s, sock_datagram_t *items, uint32_t count, uint32_t *got,
                        uint32_t timeout_ms);
// UDP: one datagram to the address (NULL: the peer record). Counted.
int sock_send_datagram(sock_t *s, const void *buf, uint32_t length, const sock_addr_t *to);

// Result code of a socket errno: reset/aborted 995, shut down 1226, others the Windows
// Sockets number.
int sock_error_code(int err);
// Result code of a getaddrinfo failure.
int sock_resolver_code(int gai_err);

// Numeric host text of an address ("?" when it cannot be formed); with_port adds ":port".
// Returns 0 or 87.
int sock_address_text(const sock_addr_t *a, int with_port, char *buf, size_t size);

// Socket options of the data socket (SOL_SOCKET keep-alive, linger with time 0, TCP no-delay).
int sock_set_keepalive(sock_t *s, int on);
int sock_set_linger(sock_t *s, int on);
int sock_set_nodelay(sock_t *s, int on);
