// Sockets over BSD sockets and poll, with an eventfd per record as the abort signal.

#include "common/comm/socket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "common/log.h"

// Windows Sockets numbers without an entry in the common errno table, or whose common entry
// carries a file meaning (EACCES is "access denied" for files, WSAEACCES for sockets).
#define SOCK_WSAEBADF 10009
#define SOCK_WSAEACCES 10013
#define SOCK_WSAEFAULT 10014
#define SOCK_WSAEINVAL 10022
#define SOCK_WSAEMFILE 10024
#define SOCK_WSAESOCKTNOSUPPORT 10044

namespace {

std::atomic<int> g_start_count{0};

const char *k_name = "inet";

void close_fd(int &fd) {
    if (fd != SOCK_INVALID) {
        ::close(fd);
        fd = SOCK_INVALID;
    }
}

// poll's time-out from the channel's: 0xFFFFFFFF waits without limit.
int poll_timeout(uint32_t timeout_ms, std::chrono::steady_clock::time_point deadline) {
    if (timeout_ms == 0xFFFFFFFFu) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>(left, INT_MAX));
}

void record_address(sock_addr_t *rec, const struct sockaddr *sa, socklen_t len) {
    memset(rec, 0, sizeof *rec);
    if (len > sizeof rec->addr) len = sizeof rec->addr;
    memcpy(&rec->addr, sa, len);
    rec->length = len;
}

void take_local_address(sock_t *s, int fd) {
    struct sockaddr_storage ss;
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<struct sockaddr *>(&ss), &len) == 0)
        record_address(&s->local, reinterpret_cast<struct sockaddr *>(&ss), len);
}

// Copies [begin, end) into out; false when it does not fit.
bool copy_part(const char *begin, const char *end, char *out, size_t size) {
    size_t n = static_cast<size_t>(end - begin);
    if (n >= size) return false;
    memcpy(out, begin, n);
    out[n] = '\0';
    return true;
}

// The split shared by client and server texts. host_may_be_empty: servers listen on all
// addresses for an empty host.
int split_address(const char *text, char *host, size_t host_size, char *port, size_t port_size,
                  bool host_may_be_empty) {
    if (!text || !host || !port || host_size == 0 || port_size == 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const char *host_begin = text;
    const char *host_end;
    const char *sep = strchr(text, '/');
    if (text[0] == '[') {
        // IPv6 literal: its colons are not the separator.
        const char *close = strchr(text, ']');
        if (!close) return SYS_ERROR_INVALID_PARAMETER;
        sep = (close[1] == '/' || close[1] == ':') ? close + 1 : nullptr;
        if (!sep) return SYS_ERROR_INVALID_PARAMETER;
        host_begin = text + 1;
        host_end = close;
    } else {
        if (!sep) sep = strchr(text, ':');
        if (!sep) return SYS_ERROR_INVALID_PARAMETER;
        host_end = sep;
    }
    if (!copy_part(host_begin, host_end, host, host_size)) return SYS_ERROR_INVALID_PARAMETER;
    if (!copy_part(sep + 1, sep + strlen(sep), port, port_size)) return SYS_ERROR_INVALID_PARAMETER;
    if (port[0] == '\0' || (!host_may_be_empty && host[0] == '\0'))
        return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

void log_failure(int code, const char *name, const char *text) {
    sys_log_with_error(NULL, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, code, name, "%s", text);
}

unsigned fd_number(int fd) {
    return static_cast<unsigned>(fd);
}

} // namespace

int sock_library_start(void) {
    int count = ++g_start_count;
    if (count == 1) {
        SYS_LOG_TRACE(0, k_name, "one-time winsock init");
        // A peer that closes makes write() raise SIGPIPE, which would end the process; the
        // TLS layer writes with write(), where MSG_NOSIGNAL cannot be given. Keep any handler
        // the program installed itself.
        struct sigaction old;
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    }
    SYS_LOG_TRACE(0, k_name, "winsock init count: %d", count);
    return 0;
}

void sock_library_stop(void) {
    int count = --g_start_count;
    if (count == 0) SYS_LOG_TRACE(0, k_name, "one-time winsock cleanup");
    SYS_LOG_TRACE(0, k_name, "winsock init count: %u", static_cast<unsigned>(count));
}

void sock_init(sock_t *s) {
    if (!s) return;
    s->wake = SOCK_INVALID;
    s->listen_fd = SOCK_INVALID;
    s->fd = SOCK_INVALID;
    memset(&s->local, 0, sizeof s->local);
    memset(&s->peer, 0, sizeof s->peer);
    s->send_count = 0;
    s->recv_count = 0;
    s->answer_due = 0;
    s->reuse_address = 0;
    s->listening = 0;
    s->aborted = 0;
}

int sock_create(sock_t *s) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    if (s->wake != SOCK_INVALID) return 0;
    s->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->wake < 0) {
        s->wake = SOCK_INVALID;
        return sys_errno_to_code(errno);
    }
    return 0;
}

void sock_destroy(sock_t *s) {
    if (!s) return;
    sock_close_data(s);
    sock_close_listen(s);
    close_fd(s->wake);
    sock_init(s);
}

void sock_close_data(sock_t *s) {
    if (!s || s->fd == SOCK_INVALID) return;
    // A bound UDP socket is also the data socket; it is closed with the listener.
    if (s->fd != s->listen_fd) ::close(s->fd);
    s->fd = SOCK_INVALID;
}

void sock_close_listen(sock_t *s) {
    if (!s) return;
    if (s->listen_fd != SOCK_INVALID) {
        if (s->fd == s->listen_fd) s->fd = SOCK_INVALID;
        close_fd(s->listen_fd);
    }
    s->listening = 0;
}

void sock_abort(sock_t *s, int shutdown_data) {
    if (!s) return;
    s->aborted = 1;
    if (s->wake != SOCK_INVALID) {
        uint64_t one = 1;
        ssize_t r = write(s->wake, &one, sizeof one);
        (void)r; // the counter only overflows after 2^64 aborts
    }
    int fd = s->fd;
    if (shutdown_data && fd != SOCK_INVALID) {
        SYS_LOG_TRACE(0, k_name, "client socket %u", fd_number(fd));
        shutdown(fd, SHUT_RDWR);
    }
    // The listener is not closed here: a thread may still poll it, and its number could be
    // reused at once. The wake event ends the accept; the owner closes the listener.
    if (s->listen_fd != SOCK_INVALID && s->listen_fd != fd)
        SYS_LOG_TRACE(0, k_name, "server socket %u", fd_number(s->listen_fd));
}

void sock_reset_abort(sock_t *s) {
    if (!s) return;
    s->aborted = 0;
    if (s->wake != SOCK_INVALID) {
        uint64_t value;
        while (read(s->wake, &value, sizeof value) > 0) {
        }
    }
}

int sock_error_code(int err) {
    switch (err) {
    case ECONNABORTED:
    case ECONNRESET:
    case ENETRESET:
        return SYS_ERROR_OPERATION_ABORTED;
    case ESHUTDOWN:
    case EPIPE: // writing after a shutdown of this side or of the peer
        return SYS_ERROR_GRACEFUL_DISCONNECT;
    case ETIMEDOUT:
        return SYS_WSAETIMEDOUT;
    case EBADF:
        return SOCK_WSAEBADF;
    case EACCES:
        return SOCK_WSAEACCES;
    case EFAULT:
        return SOCK_WSAEFAULT;
    case EINVAL:
        return SOCK_WSAEINVAL;
    case EMFILE:
        return SOCK_WSAEMFILE;
    default:
        return sys_errno_to_code(err);
    }
}

int sock_resolver_code(int gai_err) {
    switch (gai_err) {
    case 0:
        return 0;
    case EAI_NONAME:
        return SOCK_E_HOST_NOT_FOUND;
    case EAI_AGAIN:
        return SOCK_E_TRY_AGAIN;
    case EAI_NODATA:
        return SOCK_E_NO_DATA;
    case EAI_SERVICE:
        return SOCK_E_TYPE_NOT_FOUND;
    case EAI_MEMORY:
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    case EAI_FAMILY:
    case EAI_ADDRFAMILY:
        return SYS_WSAEAFNOSUPPORT;
    case EAI_SOCKTYPE:
        return SOCK_WSAESOCKTNOSUPPORT;
    case EAI_SYSTEM:
        return sock_error_code(errno);
    default:
        return SOCK_E_NO_RECOVERY;
    }
}

int sock_split_client_address(const char *text, char *host, size_t host_size, char *port,
                              size_t port_size) {
    return split_address(text, host, host_size, port, port_size, false);
}

int sock_parse_server_address(const char *text, int socktype, sock_addr_t *out) {
    if (!out) return SYS_ERROR_INVALID_PARAMETER;
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    int rc = split_address(text, host, sizeof host, port, sizeof port, true);
    if (rc) return rc;

    // A number (0 asks the system for a free port), else a service name of the protocol.
    uint16_t port_number;
    if (strspn(port, "0123456789") == strlen(port)) {
        long value = strtol(port, nullptr, 10);
        if (strlen(port) > 5 || value > 65535) return SYS_ERROR_INVALID_PARAMETER;
        port_number = static_cast<uint16_t>(value);
    } else {
        struct servent entry;
        struct servent *found = nullptr;
        char buf[1024];
        const char *proto = socktype == SOCK_DGRAM ? "udp" : "tcp";
        if (getservbyname_r(port, proto, &entry, buf, sizeof buf, &found) != 0 || !found)
            return SYS_ERROR_BAD_NET_NAME;
        port_number = ntohs(static_cast<uint16_t>(found->s_port));
    }

    memset(out, 0, sizeof *out);
    if (host[0] == '\0') {
        auto *sin = reinterpret_cast<struct sockaddr_in *>(&out->addr);
        sin->sin_family = AF_INET;
        sin->sin_addr.s_addr = htonl(INADDR_ANY);
        sin->sin_port = htons(port_number);
        out->length = sizeof *sin;
        return 0;
    }
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socktype;
    hints.ai_flags = AI_PASSIVE;
    struct addrinfo *list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) {
        if (list) freeaddrinfo(list);
        return SYS_ERROR_BAD_NET_NAME;
    }
    record_address(out, list->ai_addr, list->ai_addrlen);
    freeaddrinfo(list);
    if (out->addr.ss_family == AF_INET6)
        reinterpret_cast<struct sockaddr_in6 *>(&out->addr)->sin6_port = htons(port_number);
    else
        reinterpret_cast<struct sockaddr_in *>(&out->addr)->sin_port = htons(port_number);
    return 0;
}

int sock_wait(sock_t *s, int fd, short events, uint32_t timeout_ms) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(timeout_ms == 0xFFFFFFFFu ? 0 : timeout_ms);
    for (;;) {
        if (s->aborted) return SYS_ERROR_GRACEFUL_DISCONNECT;
        struct pollfd p[2];
        p[0].fd = fd;
        p[0].events = events;
        p[0].revents = 0;
        p[1].fd = s->wake;
        p[1].events = POLLIN;
        p[1].revents = 0;
        int n = poll(p, s->wake != SOCK_INVALID ? 2 : 1, poll_timeout(timeout_ms, deadline));
        if (n < 0) {
            if (errno == EINTR) continue;
            return sock_error_code(errno);
        }
        if (p[1].revents || s->aborted) return SYS_ERROR_GRACEFUL_DISCONNECT;
        // Errors and hang-ups count as ready: the following call reports them.
        if (p[0].revents) return 0;
        if (n == 0) return SYS_ERROR_TIMEOUT;
    }
}

int sock_connect(sock_t *s, const char *host, const char *port, int socktype) {
    if (!s || !host || !port) return SYS_ERROR_INVALID_PARAMETER;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socktype;
    hints.ai_protocol = socktype == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP;
    struct addrinfo *list = nullptr;
    int gai = getaddrinfo(host, port, &hints, &list);
    if (gai != 0) return sock_resolver_code(gai);

    int rc = SOCK_E_HOST_NOT_FOUND;
    for (struct addrinfo *ai = list; ai; ai = ai->ai_next) {
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            rc = sock_error_code(errno);
            continue;
        }
        if (socktype == SOCK_STREAM) {
            // Connect without blocking so that an abort ends the wait.
            int flags = fcntl(fd, F_GETFL);
            fcntl(fd, F_SETFL, flags | O_NONBLOCK);
            int r = connect(fd, ai->ai_addr, ai->ai_addrlen);
            if (r != 0 && errno == EINPROGRESS) {
                rc = sock_wait(s, fd, POLLOUT, 0xFFFFFFFFu);
                if (rc == 0) {
                    int err = 0;
                    socklen_t len = sizeof err;
                    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                    if (err) rc = sock_error_code(err);
                }
            } else {
                rc = r == 0 ? 0 : sock_error_code(errno);
            }
            fcntl(fd, F_SETFL, flags);
        } else {
            rc = connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 ? 0 : sock_error_code(errno);
        }
        if (rc == 0) {
            s->fd = fd;
            record_address(&s->peer, ai->ai_addr, ai->ai_addrlen);
            take_local_address(s, fd);
            break;
        }
        ::close(fd);
        if (s->aborted) break;
    }
    freeaddrinfo(list);
    return rc;
}

int sock_listen(sock_t *s, const char *address_text) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    if (s->listen_fd != SOCK_INVALID) return 0;
    sock_addr_t address;
    int rc = sock_parse_server_address(address_text, SOCK_STREAM, &address);
    if (rc) return rc;

    SYS_LOG_TRACE(0, k_name, "opening socket");
    int fd = socket(address.addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        rc = sock_error_code(errno);
        log_failure(rc, "TCP", "socket open error");
        return rc;
    }
    SYS_LOG_TRACE(0, k_name, "socket %u", fd_number(fd));
    // This system refuses to bind a port that still has connections in TIME_WAIT unless the
    // option is set (the other platform allows it by default); a restarted server must not
    // fail for minutes, so listeners always set it. Two live listeners still cannot share a
    // port here.
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 && s->reuse_address) {
        rc = sock_error_code(errno);
        log_failure(rc, "TCP", "setsockopt() error");
        ::close(fd);
        return rc;
    }
    SYS_LOG_TRACE(0, k_name, "binding socket address");
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&address.addr), address.length) != 0) {
        rc = sock_error_code(errno);
        log_failure(rc, "TCP", "socket address bind error");
        ::close(fd);
        return rc;
    }
    if (listen(fd, SOMAXCONN) != 0) {
        rc = sock_error_code(errno);
        log_failure(rc, "TCP", "socket listen error");
        ::close(fd);
        return rc;
    }
    SYS_LOG_TRACE(0, k_name, "listening on socket %u", fd_number(fd));
    s->listen_fd = fd;
    take_local_address(s, fd);
    s->listening = 1;
    sys_log_print(NULL, SYS_LOG_INFO, "TCP", "server started");
    return 0;
}

int sock_accept(sock_t *s) {
    if (!s || s->listen_fd == SOCK_INVALID) return SYS_ERROR_INVALID_PARAMETER;
    SYS_LOG_TRACE(0, k_name, "accept client connection");
    for (;;) {
        int rc = sock_wait(s, s->listen_fd, POLLIN, 0xFFFFFFFFu);
        if (rc == SYS_ERROR_GRACEFUL_DISCONNECT) {
            SYS_LOG_TRACE(0, k_name, "socket accept aborted");
            return rc;
        }
        if (rc) {
            log_failure(rc, "TCP", "socket accept error");
            return rc;
        }
        struct sockaddr_storage ss;
        socklen_t len = sizeof ss;
        int fd =
            accept4(s->listen_fd, reinterpret_cast<struct sockaddr *>(&ss), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // The client gave up before it was taken, or another waiter took it.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR)
                continue;
            rc = sock_error_code(errno);
            log_failure(rc, "TCP", "socket accept error");
            return rc;
        }
        sock_close_data(s);
        s->fd = fd;
        record_address(&s->peer, reinterpret_cast<struct sockaddr *>(&ss), len);
        if (sys_debug_trace_on(0)) {
            char host[NI_MAXHOST] = "?";
            char port[NI_MAXSERV] = "0";
            getnameinfo(reinterpret_cast<struct sockaddr *>(&ss), len, host, sizeof host, port,
                        sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
            sys_log_debug(NULL, k_name, "new connection from %s:%u socket %u", host,
                          static_cast<unsigned>(atoi(port)), fd_number(fd));
            sys_log_debug(NULL, k_name, "OK");
        }
        return 0;
    }
}

int sock_bind_udp(sock_t *s, const char *address_text) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    if (s->listen_fd != SOCK_INVALID) return 0;
    sock_addr_t address;
    int rc = sock_parse_server_address(address_text, SOCK_DGRAM, &address);
    if (rc) return rc;
    int fd = socket(address.addr.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        rc = sock_error_code(errno);
        log_failure(rc, "UDP", "socket open error");
        return rc;
    }
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&address.addr), address.length) != 0) {
        rc = sock_error_code(errno);
        log_failure(rc, "UDP", "socket address bind error");
        ::close(fd);
        return rc;
    }
    sys_log_print(NULL, SYS_LOG_INFO, "UDP", "server started");
    s->listen_fd = fd;
    s->fd = fd;
    take_local_address(s, fd);
    s->listening = 1;
    SYS_LOG_TRACE(0, k_name, "OK");
    return 0;
}

int sock_recv_exact(sock_t *s, void *buf, uint32_t *length, uint32_t timeout_ms) {
    if (!s || !length) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t want = *length;
    uint32_t got = 0;
    uint8_t scratch[256];
    int rc = 0;
    while (got < want) {
        rc = sock_wait(s, s->fd, POLLIN, timeout_ms);
        if (rc) break;
        uint8_t *dst = buf ? static_cast<uint8_t *>(buf) + got : scratch;
        size_t n = want - got;
        if (!buf) n = std::min(n, sizeof scratch);
        ssize_t r = recv(s->fd, dst, n, MSG_DONTWAIT);
        s->recv_count++;
        if (r > 0) {
            got += static_cast<uint32_t>(r);
            s->answer_due = 0;
            continue;
        }
        if (r == 0) {
            rc = SYS_ERROR_GRACEFUL_DISCONNECT;
            break;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        rc = sock_error_code(errno);
        break;
    }
    *length = got;
    return rc;
}

namespace {

// The loop of the transfers that wait (send_all, recv_some, send_gather): step() moves what it
// can without waiting and returns what send/recv returned, having counted what it moved; the
// loop goes on while more() and waits for `events` (POLLOUT to send, POLLIN to receive) only
// after a step found the socket full or empty.  A received 0 is the peer's orderly close.
template <typename More, typename Step>
int sock_transfer(sock_t *s, short events, uint32_t timeout_ms, More more, Step step,
                  bool wait_first = false) {
    while (more()) {
        if (s->aborted) return SYS_ERROR_GRACEFUL_DISCONNECT;
        if (wait_first) {
            int rc = sock_wait(s, s->fd, events, timeout_ms);
            if (rc) return rc;
        }
        ssize_t r = step();
        if (r > 0 || (r == 0 && events == POLLOUT)) {
            wait_first = false;
            continue;
        }
        if (r == 0) return SYS_ERROR_GRACEFUL_DISCONNECT;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            wait_first = true;
            continue;
        }
        return sock_error_code(errno);
    }
    return 0;
}

} // namespace

int sock_send_all(sock_t *s, const void *buf, uint32_t *length, uint32_t timeout_ms) {
    if (!s || !length || (!buf && *length)) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t want = *length;
    uint32_t sent = 0;
    // A socket is writable nearly always: send first and wait only when the send buffer is
    // full, which saves a poll per write.
    int rc = sock_transfer(
        s, POLLOUT, timeout_ms, [&] { return sent < want; },
        [&] {
            ssize_t r = send(s->fd, static_cast<const uint8_t *>(buf) + sent, want - sent,
                             MSG_DONTWAIT | MSG_NOSIGNAL);
            s->send_count++;
            s->answer_due = 1;
            if (r >= 0) sent += static_cast<uint32_t>(r);
            return r;
        });
    *length = sent;
    return rc;
}

int sock_recv_some(sock_t *s, void *buf, uint32_t least, uint32_t *length, uint32_t timeout_ms) {
    if (!s || !length || !buf || least > *length) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t want = *length;
    uint32_t got = 0;
    // Right after a send the peer's answer has rarely come yet: the receive waits first
    // instead of spending a call on finding the socket empty.
    int rc = sock_transfer(
        s, POLLIN, timeout_ms, [&] { return got < least; },
        [&] {
            ssize_t r = recv(s->fd, static_cast<uint8_t *>(buf) + got, want - got, MSG_DONTWAIT);
            s->recv_count++;
            if (r > 0) {
                got += static_cast<uint32_t>(r);
                s->answer_due = 0;
            }
            return r;
        },
        s->answer_due != 0);
    *length = got;
    return rc;
}

int sock_send_gather(sock_t *s, const struct iovec *iov, uint32_t count, uint32_t *length,
                     uint32_t timeout_ms) {
    if (!s || !length || (!iov && count)) return SYS_ERROR_INVALID_PARAMETER;
    constexpr uint32_t pieces_max = 8;
    if (count > pieces_max) return SYS_ERROR_INVALID_PARAMETER;
    struct iovec left[pieces_max];
    uint32_t n = 0;
    uint64_t want = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (iov[i].iov_len == 0) continue;
        left[n++] = iov[i];
        want += iov[i].iov_len;
    }
    uint64_t sent = 0;
    uint32_t first = 0;
    int rc = sock_transfer(
        s, POLLOUT, timeout_ms, [&] { return sent < want; },
        [&] {
            struct msghdr m {};
            m.msg_iov = left + first;
            m.msg_iovlen = n - first;
            ssize_t r = sendmsg(s->fd, &m, MSG_DONTWAIT | MSG_NOSIGNAL);
            s->send_count++;
            s->answer_due = 1;
            if (r < 0) return r;
            sent += static_cast<uint64_t>(r);
            // Drop what went out: whole pieces, then the front of a piece sent in part.
            size_t done = static_cast<size_t>(r);
            while (first < n && done >= left[first].iov_len) {
                done -= left[first].iov_len;
                ++first;
            }
            if (first < n) {
                left[first].iov_base = static_cast<uint8_t *>(left[first].iov_base) + done;
                left[first].iov_len -= done;
            }
            return r;
        });
    *length = static_cast<uint32_t>(sent);
    return rc;
}

int sock_recv_datagram(sock_t *s, void *buf, uint32_t size, uint32_t *got, sock_addr_t *from,
                       uint32_t timeout_ms) {
    if (!s || !got || (!buf && size)) return SYS_ERROR_INVALID_PARAMETER;
    *got = 0;
    for (;;) {
        int rc = sock_wait(s, s->fd, POLLIN, timeout_ms);
        if (rc) return rc;
        struct sockaddr_storage ss;
        socklen_t len = sizeof ss;
        // MSG_TRUNC: the result is the datagram's real size even when it did not fit.
        ssize_t r = recvfrom(s->fd, buf, size, MSG_DONTWAIT | MSG_TRUNC,
                             reinterpret_cast<struct sockaddr *>(&ss), &len);
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return sock_error_code(errno);
        }
        if (from) record_address(from, reinterpret_cast<struct sockaddr *>(&ss), len);
        if (static_cast<size_t>(r) > size) {
            *got = size;
            return SYS_WSAEMSGSIZE;
        }
        *got = static_cast<uint32_t>(r);
        return 0;
    }
}

int sock_recv_datagrams(sock_t *s, sock_datagram_t *items, uint32_t count, uint32_t *got,
                        uint32_t timeout_ms) {
    if (!s || !got || (!items && count)) return SYS_ERROR_INVALID_PARAMETER;
    *got = 0;
    constexpr uint32_t batch_max = 64;
    if (count == 0) return 0;
    if (count > batch_max) count = batch_max;
    struct mmsghdr msgs[batch_max];
    struct iovec iov[batch_max];
    struct sockaddr_storage ss[batch_max];
    for (uint32_t i = 0; i < count; ++i) {
        if (!items[i].data && items[i].room) return SYS_ERROR_INVALID_PARAMETER;
        iov[i].iov_base = items[i].data;
        iov[i].iov_len = items[i].room;
        memset(&msgs[i], 0, sizeof msgs[i]);
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = &ss[i];
        msgs[i].msg_hdr.msg_namelen = sizeof ss[i];
    }
    // A burst is taken at once; the wait comes only when nothing is there.
    for (;;) {
        int n = recvmmsg(s->fd, msgs, count, MSG_DONTWAIT, nullptr);
        if (n > 0) {
            for (int i = 0; i < n; ++i) {
                uint32_t size = msgs[i].msg_len;
                items[i].size = size < items[i].room ? size : items[i].room;
                record_address(&items[i].from, reinterpret_cast<struct sockaddr *>(&ss[i]),
                               msgs[i].msg_hdr.msg_namelen);
            }
            *got = static_cast<uint32_t>(n);
            return 0;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return sock_error_code(errno);
        if (n < 0 && errno == EINTR) continue;
        int rc = sock_wait(s, s->fd, POLLIN, timeout_ms);
        if (rc) return rc;
    }
}

int sock_send_datagram(sock_t *s, const void *buf, uint32_t length, const sock_addr_t *to) {
    if (!s || (!buf && length)) return SYS_ERROR_INVALID_PARAMETER;
    if (!to) to = &s->peer;
    s->send_count++;
    const struct sockaddr *sa = nullptr;
    socklen_t sa_len = 0;
    if (to->length > 0 && to->length <= sizeof to->addr) {
        sa = reinterpret_cast<const struct sockaddr *>(&to->addr);
        sa_len = to->length;
    }
    for (;;) {
        ssize_t r = sendto(s->fd, buf, length, MSG_NOSIGNAL, sa, sa_len);
        if (r >= 0) return 0;
        if (errno == EINTR) continue;
        return sock_error_code(errno);
    }
}

int sock_address_text(const sock_addr_t *a, int with_port, char *buf, size_t size) {
    if (!buf || size == 0) return SYS_ERROR_INVALID_PARAMETER;
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    const char *text = "?";
    char joined[NI_MAXHOST + NI_MAXSERV + 2];
    if (a && a->length > 0 && a->length <= sizeof a->addr &&
        getnameinfo(reinterpret_cast<const struct sockaddr *>(&a->addr), a->length, host,
                    sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        if (with_port) {
            snprintf(joined, sizeof joined, "%s:%s", host, port);
            text = joined;
        } else {
            text = host;
        }
    }
    snprintf(buf, size, "%s", text);
    return 0;
}

static int set_int_option(sock_t *s, int level, int name, int value) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    if (setsockopt(s->fd, level, name, &value, sizeof value) != 0) return sock_error_code(errno);
    return 0;
}

int sock_set_keepalive(sock_t *s, int on) {
    return set_int_option(s, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
}

int sock_set_nodelay(sock_t *s, int on) {
    return set_int_option(s, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

int sock_set_linger(sock_t *s, int on) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    struct linger l;
    l.l_onoff = on ? 1 : 0;
    l.l_linger = 0;
    if (setsockopt(s->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return sock_error_code(errno);
    return 0;
}
