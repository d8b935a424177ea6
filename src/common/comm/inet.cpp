// The "inet:" transport row and its operations.

#include "common/comm/inet.h"

#include <cstdlib>
#include <cstring>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/uio.h>


namespace {

inet_context_t *as_ctx(void *ctx) {
    return static_cast<inet_context_t *>(ctx);
}

bool known_kind(const inet_context_t *c) {
    return c->kind == INET_KIND_TCP || c->kind == INET_KIND_UDP;
}

int alloc_datagram(inet_context_t *c) {
    if (!c->datagram) {
        c->datagram = static_cast<uint8_t *>(malloc(INET_DATAGRAM_MAX));
        if (!c->datagram) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    c->datagram_left = 0;
    c->datagram_size = 0;
    c->datagram_offset = 0;
    return 0;
}

void free_datagram(inet_context_t *c) {
    free(c->datagram);
    c->datagram = nullptr;
    c->datagram_left = 0;
    c->datagram_size = 0;
    c->datagram_offset = 0;
}

void end_connection(inet_context_t *c) {
    tls_session_free(&c->tls);
    sock_close_data(&c->sock);
}

int inet_create(void *ctx, const char *remainder) {
    inet_context_t *c = as_ctx(ctx);
    sock_init(&c->sock);
    const char *rest;
    c->kind = inet_path_kind(remainder, &rest);
    int rc = sock_create(&c->sock);
    if (rc) return rc;
    rc = sock_library_start();
    if (rc) sock_destroy(&c->sock);
    return rc;
}

int inet_destroy(void *ctx) {
    inet_context_t *c = as_ctx(ctx);
    end_connection(c);
    free_datagram(c);
    sock_destroy(&c->sock);
    c->kind = INET_KIND_NONE;
    sock_library_stop();
    return 0;
}

int inet_open(void *ctx, const char *remainder) {
    inet_context_t *c = as_ctx(ctx);
    const char *rest;
    c->kind = inet_path_kind(remainder, &rest);
    if (!known_kind(c)) return SYS_ERROR_BAD_NET_NAME;
    end_connection(c);
    sock_reset_abort(&c->sock);
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    int rc = sock_split_client_address(rest, host, sizeof host, port, sizeof port);
    if (rc) return rc;
    if (c->kind == INET_KIND_UDP) {
        rc = alloc_datagram(c);
        if (rc) return rc;
    }
    rc = sock_connect(&c->sock, host, port, c->kind == INET_KIND_TCP ? SOCK_STREAM : SOCK_DGRAM);
    if (rc && c->kind == INET_KIND_UDP) free_datagram(c);
    return rc;
}

int inet_close(void *ctx) {
    inet_context_t *c = as_ctx(ctx);
    end_connection(c);
    if (c->kind == INET_KIND_UDP) free_datagram(c);
    return 0;
}

int inet_server_open(void *ctx, const char *remainder, int *accepted) {
    inet_context_t *c = as_ctx(ctx);
    if (accepted) *accepted = 0;
    const char *rest;
    c->kind = inet_path_kind(remainder, &rest);
    if (c->kind == INET_KIND_TCP) {
        // The listener is made once; every later call waits for the next client. A server
        // context is never un-aborted: a shutdown that comes before the first accept must
        // still end the loop.
        int rc = sock_listen(&c->sock, rest);
        if (rc) return rc;
        rc = sock_accept(&c->sock);
        if (rc) return rc;
        if (accepted) *accepted = 1;
        return 0;
    }
    if (c->kind == INET_KIND_UDP) {
        // The bound socket serves every sender on the server channel itself.
        int rc = alloc_datagram(c);
        if (rc) return rc;
        rc = sock_bind_udp(&c->sock, rest);
        if (rc) free_datagram(c);
        return rc;
    }
    return SYS_ERROR_BAD_NET_NAME;
}

int inet_server_close(void *ctx) {
    inet_context_t *c = as_ctx(ctx);
    // Closing the listener does not wake a thread that waits on it here; the abort does.
    sock_abort(&c->sock, 0);
    end_connection(c);
    sock_close_listen(&c->sock);
    if (c->kind == INET_KIND_UDP) free_datagram(c);
    return 0;
}

int inet_client_attach(void *client_ctx, void *server_ctx) {
    inet_context_t *client = as_ctx(client_ctx);
    inet_context_t *server = as_ctx(server_ctx);
    client->kind = server->kind;
    if (server->kind != INET_KIND_TCP) return 0;
    end_connection(client);
    client->sock.fd = server->sock.fd;
    client->sock.local = server->sock.local;
    client->sock.peer = server->sock.peer;
    server->sock.fd = SOCK_INVALID;
    return 0;
}

int inet_client_close(void *ctx) {
    end_connection(as_ctx(ctx));
    return 0;
}

int inet_server_is_ready(void *ctx) {
    return as_ctx(ctx)->sock.listening;
}

// One datagram at a time: a read takes what is left of the current datagram, up to the
// request; a datagram shorter than the request ends with 1460 and its remaining bytes.
int udp_read(inet_context_t *c, uint32_t *length, void *buf, uint32_t timeout_ms,
             comm_param *param) {
    uint32_t want = *length;
    if (want == 0) return 0;
    *length = 0;
    if (!c->datagram) return SYS_E_CLOSING;
    if (c->datagram_left == 0) {
        if (c->sock.aborted) return SYS_ERROR_GRACEFUL_DISCONNECT;
        bool server = c->sock.listen_fd != SOCK_INVALID;
        sock_addr_t from;
        uint32_t got = 0;
        int rc =
            sock_recv_datagram(&c->sock, c->datagram, INET_DATAGRAM_MAX, &got, &from, timeout_ms);
        if (rc) return rc;
        if (server) {
            c->sock.peer = from;
            if (param && param->kind == COMM_PARAM_ADDRESS && param->data)
                memcpy(param->data, &from, sizeof from);
        }
        c->datagram_size = got;
        c->datagram_left = got;
        c->datagram_offset = 0;
    }
    uint32_t n = want < c->datagram_left ? want : c->datagram_left;
    if (buf) memcpy(buf, c->datagram + c->datagram_offset, n);
    c->datagram_offset += n;
    c->datagram_left -= n;
    *length = n;
    return n == want ? 0 : SYS_ERROR_TIMEOUT;
}

int inet_read_ex(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *param) {
    inet_context_t *c = as_ctx(ctx);
    if (!length) return SYS_ERROR_INVALID_PARAMETER;
    if (c->kind == INET_KIND_TCP) {
        if (c->tls) return tls_read(&c->sock, c->tls, buf, length, timeout_ms, &c->tls_error);
        return sock_recv_exact(&c->sock, buf, length, timeout_ms);
    }
    if (c->kind == INET_KIND_UDP) return udp_read(c, length, buf, timeout_ms, param);
    *length = 0;
    return SYS_ERROR_BAD_NET_NAME;
}

// UDP: a burst in one receive. The rest of a datagram that read_ex left comes first, alone.
int inet_read_datagrams(void *ctx, comm_datagram_t *items, uint32_t count, uint32_t *got,
                        uint32_t timeout_ms) {
    inet_context_t *c = as_ctx(ctx);
    *got = 0;
    if (c->kind != INET_KIND_UDP) return SYS_ERROR_BAD_NET_NAME;
    if (count == 0) return 0;
    if (!c->datagram) return SYS_E_CLOSING;
    if (c->datagram_left != 0) {
        uint32_t n = items[0].size < c->datagram_left ? items[0].size : c->datagram_left;
        if (n) memcpy(items[0].data, c->datagram + c->datagram_offset, n);
        c->datagram_offset += n;
        c->datagram_left -= n;
        items[0].size = n;
        if (items[0].address) memcpy(items[0].address, &c->sock.peer, sizeof c->sock.peer);
        *got = 1;
        return 0;
    }
    if (c->sock.aborted) return SYS_ERROR_GRACEFUL_DISCONNECT;
    constexpr uint32_t batch_max = 64;
    sock_datagram_t batch[batch_max];
    if (count > batch_max) count = batch_max;
    for (uint32_t i = 0; i < count; ++i) {
        batch[i].data = items[i].data;
        batch[i].room = items[i].size;
        batch[i].size = 0;
    }
    uint32_t n = 0;
    int rc = sock_recv_datagrams(&c->sock, batch, count, &n, timeout_ms);
    if (rc) return rc;
    for (uint32_t i = 0; i < n; ++i) {
        items[i].size = batch[i].size;
        if (items[i].address) memcpy(items[i].address, &batch[i].from, sizeof batch[i].from);
    }
    // As read_ex: a server answers the last sender by default.
    if (n && c->sock.listen_fd != SOCK_INVALID) c->sock.peer = batch[n - 1].from;
    *got = n;
    return 0;
}

int inet_write_ex(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms,
                  comm_param *param) {
    inet_context_t *c = as_ctx(ctx);
    if (!length) return SYS_ERROR_INVALID_PARAMETER;
    if (c->kind == INET_KIND_TCP) {
        if (c->tls) return tls_write(&c->sock, c->tls, buf, length, timeout_ms, &c->tls_error);
        return sock_send_all(&c->sock, buf, length, timeout_ms);
    }
    if (c->kind == INET_KIND_UDP) {
        const sock_addr_t *to = nullptr;
        if (param && param->kind == COMM_PARAM_ADDRESS && param->data)
            to = static_cast<const sock_addr_t *>(param->data);
        int rc = sock_send_datagram(&c->sock, buf, *length, to);
        if (rc) *length = 0;
        return rc;
    }
    *length = 0;
    return SYS_ERROR_BAD_NET_NAME;
}

int inet_read_some(void *ctx, uint32_t least, uint32_t *length, void *buf, uint32_t timeout_ms) {
    inet_context_t *c = as_ctx(ctx);
    if (!length || !buf) return SYS_ERROR_INVALID_PARAMETER;
    if (c->kind == INET_KIND_TCP) {
        if (c->tls)
            return tls_read_some(&c->sock, c->tls, buf, least, length, timeout_ms, &c->tls_error);
        return sock_recv_some(&c->sock, buf, least, length, timeout_ms);
    }
    // A datagram is read as the exact reads take it.
    *length = least;
    return inet_read_ex(ctx, length, buf, timeout_ms, nullptr);
}

// TCP sends the pieces in one sendmsg; TLS writes them joined, so that they make one record
// (up to the record size) in one SSL_write.
int inet_write_gather(void *ctx, const comm_piece_t *pieces, uint32_t count, uint32_t *length,
                      uint32_t timeout_ms) {
    inet_context_t *c = as_ctx(ctx);
    constexpr uint32_t pieces_max = 8;
    if (!length || count > pieces_max) return SYS_ERROR_INVALID_PARAMETER;
    *length = 0;
    if (c->kind == INET_KIND_TCP && !c->tls) {
        struct iovec iov[pieces_max];
        for (uint32_t i = 0; i < count; ++i) {
            iov[i].iov_base = const_cast<void *>(pieces[i].data);
            iov[i].iov_len = pieces[i].length;
        }
        return sock_send_gather(&c->sock, iov, count, length, timeout_ms);
    }
    // TLS and datagrams: one buffer, one write.
    std::unique_ptr<uint8_t[]> joined;
    const void *one = nullptr;
    int rc = comm_pieces_join(pieces, count, &joined, &one, length);
    if (rc != 0 || *length == 0) return rc;
    return inet_write_ex(ctx, length, one, timeout_ms, nullptr);
}

int inet_flush(void *ctx, comm_param *) {
    inet_context_t *c = as_ctx(ctx);
    if (!known_kind(c)) return SYS_ERROR_BAD_NET_NAME;
    if (c->sock.fd == SOCK_INVALID) return 0;
    if (c->kind == INET_KIND_TCP) {
        // Raw reads would eat TLS records and break the session.
        if (c->tls) {
            tls_drain(&c->sock, c->tls);
            return 0;
        }
        for (;;) {
            uint32_t n = 256;
            int rc = sock_recv_exact(&c->sock, nullptr, &n, 0);
            if (rc == SYS_ERROR_TIMEOUT) return 0;
            if (rc) return rc;
        }
    }
    c->datagram_left = 0;
    c->datagram_size = 0;
    c->datagram_offset = 0;
    uint8_t scratch[256];
    for (;;) {
        uint32_t got = 0;
        int rc = sock_recv_datagram(&c->sock, scratch, sizeof scratch, &got, nullptr, 0);
        if (rc == SYS_ERROR_TIMEOUT) return 0;
        if (rc && rc != SYS_WSAEMSGSIZE) return rc;
    }
}

int text_control(char *buf, uint32_t length, const sock_addr_t *a, int with_port) {
    if (!buf || length == 0) return SYS_ERROR_INVALID_PARAMETER;
    return sock_address_text(a, with_port, buf, length);
}

int flag_byte(uint32_t length, const void *buf, int *value) {
    if (!buf || length < 1) return SYS_ERROR_INVALID_PARAMETER;
    *value = *static_cast<const uint8_t *>(buf) != 0;
    return 0;
}

int inet_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    inet_context_t *c = as_ctx(ctx);
    // TLS contexts belong to an access point, not to a connection: made and freed on the row.
    if (code == COMM_CTL_TLS_CONTEXT_NEW) {
        if (c || length != sizeof(tls_context_record_t) || !buf) return SYS_ERROR_INVALID_PARAMETER;
        return tls_context_new(static_cast<tls_context_record_t *>(buf));
    }
    if (code == COMM_CTL_TLS_CONTEXT_FREE) {
        if (c || length != sizeof(SSL_CTX *) || !buf) return SYS_ERROR_INVALID_PARAMETER;
        SSL_CTX *tls_ctx;
        memcpy(&tls_ctx, buf, sizeof tls_ctx);
        if (!tls_ctx) return SYS_ERROR_INVALID_PARAMETER;
        tls_context_free(tls_ctx);
        return 0;
    }
    if (!c) return SYS_ERROR_INVALID_PARAMETER;

    int value = 0;
    int rc;
    switch (code) {
    case COMM_CTL_ABORT:
        // The channel's abort code must also free a thread blocked in this transport.
        sock_abort(&c->sock, c->kind == INET_KIND_TCP);
        return 0;
    case COMM_CTL_LOCAL_ADDRESS:
        return text_control(static_cast<char *>(buf), length, &c->sock.local, 0);
    case COMM_CTL_REMOTE_ADDRESS:
        return text_control(static_cast<char *>(buf), length, &c->sock.peer, 0);
    case COMM_CTL_LOCAL_HOST_PORT:
        return text_control(static_cast<char *>(buf), length, &c->sock.local, 1);
    case COMM_CTL_REMOTE_HOST_PORT:
        return text_control(static_cast<char *>(buf), length, &c->sock.peer, 1);
    case COMM_CTL_LOCAL_ADDRESS_RECORD:
    case COMM_CTL_REMOTE_ADDRESS_RECORD:
        if (length != sizeof(sock_addr_t) || !buf) return SYS_ERROR_INVALID_PARAMETER;
        memcpy(buf, code == COMM_CTL_LOCAL_ADDRESS_RECORD ? &c->sock.local : &c->sock.peer,
               sizeof(sock_addr_t));
        return 0;
    case COMM_CTL_KEEPALIVE:
        rc = flag_byte(length, buf, &value);
        return rc ? rc : sock_set_keepalive(&c->sock, value);
    case COMM_CTL_LINGER: {
        if (!buf || length < 2) return SYS_ERROR_INVALID_PARAMETER;
        uint16_t v;
        memcpy(&v, buf, sizeof v);
        return sock_set_linger(&c->sock, v != 0);
    }
    case COMM_CTL_REUSE_ADDRESS:
        rc = flag_byte(length, buf, &value);
        if (rc == 0) c->sock.reuse_address = static_cast<uint8_t>(value);
        return rc;
    case COMM_CTL_NODELAY:
        rc = flag_byte(length, buf, &value);
        return rc ? rc : sock_set_nodelay(&c->sock, value);
    case COMM_CTL_GET_SOCKET: {
        if (!buf || length < sizeof(int32_t)) return SYS_ERROR_INVALID_PARAMETER;
        int32_t fd = c->sock.fd;
        memcpy(buf, &fd, sizeof fd);
        return 0;
    }
    case COMM_CTL_FORGET_SOCKET:
        // The caller owns the socket now; a TLS session on it goes with the connection state.
        tls_session_free(&c->tls);
        c->sock.fd = SOCK_INVALID;
        return 0;
    case COMM_CTL_SEND_COUNT:
        if (!buf || length < sizeof(uint32_t)) return SYS_ERROR_INVALID_PARAMETER;
        memcpy(buf, &c->sock.send_count, sizeof(uint32_t));
        return 0;
    case COMM_CTL_TLS_START: {
        if (length != sizeof(tls_start_record_t) || !buf) return SYS_ERROR_INVALID_PARAMETER;
        auto *rec = static_cast<tls_start_record_t *>(buf);
        if (c->kind != INET_KIND_TCP) return SYS_ERROR_INVALID_PARAMETER;
        if (c->tls) return SYS_ERROR_INVALID_PARAMETER;
        rc = tls_start(&c->sock, rec, &c->tls_error);
        if (rc == 0) c->tls = rec->session;
        return rc;
    }
    default:
        return 0;
    }
}

int inet_abort(void *ctx) {
    inet_context_t *c = as_ctx(ctx);
    sock_abort(&c->sock, c->kind == INET_KIND_TCP);
    return 0;
}

} // namespace

uint32_t inet_path_kind(const char *remainder, const char **rest) {
    const char *dummy;
    if (!rest) rest = &dummy;
    if (remainder && strncmp(remainder, "tcp/", 4) == 0) {
        *rest = remainder + 4;
        return INET_KIND_TCP;
    }
    if (remainder && strncmp(remainder, "udp/", 4) == 0) {
        *rest = remainder + 4;
        return INET_KIND_UDP;
    }
    *rest = remainder;
    return INET_KIND_NONE;
}

const comm_transport_t comm_transport_inet = {
    .prefix = "inet:",
    VQX_CONTEXT(inet_context_t),
    .create = inet_create,
    .destroy = inet_destroy,
    .open = inet_open,
    .close = inet_close,
    .server_open = inet_server_open,
    .server_close = inet_server_close,
    .client_attach = inet_client_attach,
    .client_close = inet_client_close,
    .server_is_ready = inet_server_is_ready,
    .read_ex = inet_read_ex,
    .write_ex = inet_write_ex,
    .flush = inet_flush,
    .write_gather = inet_write_gather,
    .read_some = inet_read_some,
    .read_datagrams = inet_read_datagrams,
    .control = inet_control,
    .abort = inet_abort,
};
