// The "inet:" transport: TCP connections and UDP exchanges, as a client or a server, with
// optional TLS on TCP connections.
//
// Paths (after "inet:"): "tcp/" host "/" port or "tcp/" host ":" port, and the same with
// "udp/". As a client path the host is resolved (IPv4 or IPv6, "[...]" for IPv6 literals with
// ":"); as a server path an empty host listens on every local IPv4 address.
//
// The context (inet_context_t) is the channel's transport block, owned by the channel. A TCP
// server context owns its listening socket; each accepted socket moves to a client channel's
// context (client_attach). TLS contexts made by control 211 on the row (no channel) are owned
// by the caller and freed by control 212. No lock is taken here: the channel's user serialises
// reads and writes, abort only signals and shuts down. A server channel is closed only after
// the thread that ran it has returned (shutdown, join, then close): close frees what a
// running reader would still use.
//
// Records of the control codes are those of this process's word size: 211 takes a
// tls_context_record_t, 212 an SSL_CTX pointer, 213 a tls_start_record_t, 208 a 32-bit socket
// number, 202/203 a sock_addr_t (136 bytes).
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/socket.h"
#include "common/comm/tls.h"

#define INET_KIND_NONE 0
#define INET_KIND_TCP 1
#define INET_KIND_UDP 2

#define INET_DATAGRAM_MAX 65536

typedef struct inet_context_t {
    uint32_t kind;
    uint8_t *datagram; // UDP: INET_DATAGRAM_MAX bytes, allocated at open
    uint32_t datagram_left;
    uint32_t datagram_size;
    uint32_t datagram_offset;
    sock_t sock;
    SSL *tls;                // none until control 213
    unsigned long tls_error; // OpenSSL's last error code of this connection
} inet_context_t;

extern const comm_transport_t comm_transport_inet;

// The kind a path remainder (the text after "inet:") names: INET_KIND_TCP for "tcp/",
// INET_KIND_UDP for "udp/", else INET_KIND_NONE; *rest (may be NULL) points after the kind.
uint32_t inet_path_kind(const char *remainder, const char **rest);
