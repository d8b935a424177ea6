// The "pipe:" transport over Unix domain stream sockets.
#include "common/comm/pipe.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <poll.h>
#include <string>
#include <strings.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/log.h"
#include "common/sys/file.h"

namespace {

constexpr int k_network_path_not_found = 53;

struct pipe_ctx_t {
    int fd = -1; // the connected socket (on a server: the client just accepted)
    comm_pipe_listener_t listener = {-1, {}, 0, 0}; // server: its listening socket
    int wake = -1; // eventfd, readable while closing: wakes blocked calls
    std::atomic<bool> closing{false};
    std::atomic<int> busy{0};         // calls inside read, write or accept
    std::atomic<bool> stopped{false}; // server closed: it accepts no more clients
};

pipe_ctx_t *ctx_of(void *ctx) {
    return static_cast<pipe_ctx_t *>(ctx);
}

int errno_code() {
    return sys_errno_to_code(errno ? errno : EIO);
}

// Marks a call in progress; false when the context is closing.
bool enter(pipe_ctx_t *c) {
    c->busy.fetch_add(1);
    if (c->closing.load()) {
        c->busy.fetch_sub(1);
        c->busy.notify_all();
        return false;
    }
    return true;
}

void leave(pipe_ctx_t *c) {
    c->busy.fetch_sub(1);
    c->busy.notify_all();
}

// Wakes the calls in progress and waits until they have left.
void drain(pipe_ctx_t *c) {
    c->closing.store(true);
    if (c->wake >= 0) {
        uint64_t one = 1;
        ssize_t w = write(c->wake, &one, sizeof one);
        (void)w;
    }
    for (int b = c->busy.load(); b != 0; b = c->busy.load())
        c->busy.wait(b);
}

// Back to a state where new calls may run.
void rearm(pipe_ctx_t *c) {
    if (c->wake >= 0) {
        uint64_t v;
        ssize_t r = read(c->wake, &v, sizeof v); // non-blocking: clears a pending wake
        (void)r;
    }
    c->closing.store(false);
}

void close_fd(int *fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// Milliseconds left before the deadline (-1 for none), at least 0.
int poll_timeout(bool infinite, std::chrono::steady_clock::time_point deadline) {
    if (infinite) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return 0;
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : int(left);
}

// Waits until fd is ready for events; 0 ready, 1460 time-out, 995 woken by a close.
int wait_ready(pipe_ctx_t *c, int fd, short events, bool infinite,
               std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {c->wake, POLLIN, 0}};
        int r = poll(fds, 2, poll_timeout(infinite, deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno_code();
        }
        if (fds[1].revents) return COMM_E_BROKEN;
        if (r == 0) return COMM_E_TIMEOUT;
        return 0;
    }
}

bool is_local_host(const std::string &host) {
    if (host == "." || strcasecmp(host.c_str(), "localhost") == 0) return true;
    char name[256];
    if (sys_host_name(name, sizeof name) != 0) return false;
    if (strcasecmp(host.c_str(), name) == 0) return true;
    const char *dot = strchr(name, '.'); // the short form of a qualified host name
    return dot && host.size() == size_t(dot - name) &&
           strncasecmp(host.c_str(), name, host.size()) == 0;
}

// The runtime directory; made with mode 0700 when missing.
int runtime_dir(std::string &dir) {
    const char *xdg = getenv("XDG_RUNTIME_DIR");
    bool shared_tmp = false;
    if (xdg && xdg[0] == '/') {
        dir = xdg;
    } else if (geteuid() == 0) {
        dir = "/run/vqx";
    } else {
        dir = "/tmp/vqx-" + std::to_string(geteuid());
        shared_tmp = true;
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (errno != ENOENT) return errno_code();
        int r = sys_mkdir_recursive(dir.c_str());
        if (r != 0) return r;
    }
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) return errno_code();
    if (!S_ISDIR(st.st_mode)) return SYS_ERROR_PATH_NOT_FOUND;
    // Anyone may make a directory of that name in /tmp first; only our own private one
    // is safe to put sockets in.
    if (shared_tmp && (st.st_uid != geteuid() || (st.st_mode & 077) != 0)) {
        sys_log_print(NULL, SYS_LOG_ERROR, "pipe",
                      "runtime directory %s is not private to this user", dir.c_str());
        return SYS_ERROR_ACCESS_DENIED;
    }
    return 0;
}

bool name_is_safe(const char *name) {
    if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) return false;
    return true;
}

int make_address(const char *name, sockaddr_un *addr, std::string *path) {
    char buf[sizeof addr->sun_path];
    int r = comm_pipe_socket_path(name, buf, sizeof buf);
    if (r != 0) return r;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    memcpy(addr->sun_path, buf, strlen(buf) + 1);
    if (path) *path = buf;
    return 0;
}

int pipe_create(void *ctx, const char *) {
    auto *c = ctx_of(ctx);
    c->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return c->wake < 0 ? errno_code() : 0;
}

void close_all(pipe_ctx_t *c) {
    drain(c);
    close_fd(&c->fd);
    comm_pipe_unlisten(&c->listener);
}

int pipe_destroy(void *ctx) {
    auto *c = ctx_of(ctx);
    close_all(c);
    close_fd(&c->wake);
    return 0;
}

int pipe_open(void *ctx, const char *remainder) {
    auto *c = ctx_of(ctx);
    const char *slash = strchr(remainder, '/');
    if (!slash || !slash[1]) return SYS_ERROR_BAD_NET_NAME;
    std::string host(remainder, size_t(slash - remainder));
    if (!host.empty() && !is_local_host(host)) {
        sys_log_print(NULL, SYS_LOG_ERROR, "pipe",
                      "pipe %s on host %s: pipes of other hosts cannot be reached", slash + 1,
                      host.c_str());
        return k_network_path_not_found;
    }
    sockaddr_un addr; // a bad name is refused before the open connection is closed
    int r = make_address(slash + 1, &addr, nullptr);
    if (r != 0) return r;
    close_all(c);
    rearm(c);
    int fd = -1;
    r = comm_pipe_connect(slash + 1, &fd);
    if (r != 0) return r;
    c->fd = fd;
    return 0;
}

int pipe_close(void *ctx) {
    close_all(ctx_of(ctx));
    return 0;
}

int pipe_server_open(void *ctx, const char *remainder, int *accepted) {
    auto *c = ctx_of(ctx);
    if (accepted) *accepted = 0;
    // A server closed from another thread while its accept loop was between two calls must
    // not listen again.
    if (c->stopped.load()) return COMM_E_BROKEN;
    if (c->listener.fd < 0) {
        int r = comm_pipe_listen(&c->listener, remainder);
        if (r != 0) return r;
    }
    if (!enter(c)) return COMM_E_BROKEN;
    int r;
    for (;;) {
        r = wait_ready(c, c->listener.fd, POLLIN, true, {});
        if (r != 0) break;
        int fd = accept4(c->listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            close_fd(&c->fd); // a connection that was never attached
            c->fd = fd;
            if (accepted) *accepted = 1;
            break;
        }
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        r = errno_code();
        break;
    }
    leave(c);
    return r;
}

int pipe_server_close(void *ctx) {
    ctx_of(ctx)->stopped.store(true);
    close_all(ctx_of(ctx));
    return 0;
}

int pipe_client_attach(void *client_ctx, void *server_ctx) {
    auto *client = ctx_of(client_ctx);
    auto *server = ctx_of(server_ctx);
    if (server->fd < 0) return SYS_E_INTERNAL;
    close_fd(&client->fd);
    rearm(client);
    client->fd = server->fd;
    server->fd = -1;
    return 0;
}

// A server-side client's end: on a client channel the connection, on the server's own context
// only the accepted connection that could not be attached (its listener stays).
int pipe_client_close(void *ctx) {
    auto *c = ctx_of(ctx);
    if (c->listener.fd >= 0) {
        close_fd(&c->fd);
        return 0;
    }
    close_all(c);
    return 0;
}

// One read or write: moves *length bytes through the connection with io (a recv or send that
// does not block), waiting for events between tries. *length is set only on success.
template <typename Io>
int transfer(void *ctx, uint32_t *length, uint32_t timeout_ms, short events, Io io) {
    auto *c = ctx_of(ctx);
    uint32_t want = length ? *length : 0;
    if (length) *length = 0;
    if (want == 0) return 0;
    if (!enter(c)) return COMM_E_BROKEN;
    if (c->fd < 0) {
        leave(c);
        return SYS_ERROR_INVALID_HANDLE;
    }
    bool infinite = timeout_ms == COMM_TIMEOUT_INFINITE;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    uint32_t done = 0;
    int r = 0;
    while (done < want) {
        ssize_t n = io(c->fd, done, want - done);
        if (n > 0) {
            done += uint32_t(n);
            continue;
        }
        if (n == 0) {
            r = COMM_E_BROKEN; // the other end closed (a send of some bytes never gives 0)
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            r = (errno == ECONNRESET || errno == EPIPE) ? COMM_E_BROKEN : errno_code();
            break;
        }
        r = wait_ready(c, c->fd, events, infinite, deadline);
        if (r != 0) break;
    }
    leave(c);
    if (r == 0 && length) *length = done;
    return r;
}

int pipe_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *) {
    auto *p = static_cast<uint8_t *>(buf);
    return transfer(ctx, length, timeout_ms, POLLIN, [p](int fd, uint32_t at, uint32_t size) {
        return recv(fd, p + at, size, MSG_DONTWAIT);
    });
}

int pipe_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms, comm_param *) {
    const auto *p = static_cast<const uint8_t *>(buf);
    return transfer(ctx, length, timeout_ms, POLLOUT, [p](int fd, uint32_t at, uint32_t size) {
        return send(fd, p + at, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    });
}

int pipe_flush(void *, comm_param *) {
    return 0;
}

// Every code falls back to the channel layer, which answers 2 and 3 with the path.
int pipe_control(void *, uint32_t, uint32_t, void *) {
    return COMM_E_NOT_IMPLEMENTED;
}

// The listen of comm_pipe_listen, under its lock.
int listen_locked(comm_pipe_listener_t *l, sockaddr_un addr, const std::string &path,
                  const char *name) {
    int r = 0;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno_code();
    int bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    if (bound != 0 && errno == EADDRINUSE) {
        // A file of that name: a live server keeps it, a crashed one left it behind.
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool live =
            probe >= 0 && connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        if (probe >= 0) close(probe);
        if (live) {
            close(fd);
            sys_log_print(NULL, SYS_LOG_ERROR, "pipe", "pipe %s is served already", name);
            return SYS_ERROR_ALREADY_EXISTS;
        }
        unlink(path.c_str());
        bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    }
    if (bound != 0) {
        r = errno_code();
        close(fd);
        return r;
    }
    // The mode is set last, once the socket listens (the directory is private meanwhile).
    struct stat st;
    if (listen(fd, SOMAXCONN) != 0 || lstat(path.c_str(), &st) != 0 ||
        chmod(path.c_str(), 0600) != 0) {
        r = errno_code();
        unlink(path.c_str());
        close(fd);
        return r;
    }
    l->fd = fd;
    memcpy(l->path, path.c_str(), path.size() + 1);
    l->file_dev = st.st_dev;
    l->file_ino = st.st_ino;
    return 0;
}

} // namespace

void comm_pipe_listener_init(comm_pipe_listener_t *l) {
    l->fd = -1;
    l->path[0] = '\0';
    l->file_dev = 0;
    l->file_ino = 0;
}

int comm_pipe_listen(comm_pipe_listener_t *l, const char *name) {
    sockaddr_un addr;
    std::string path;
    int r = make_address(name, &addr, &path);
    if (r != 0) return r;
    static_assert(sizeof l->path >= sizeof addr.sun_path);
    // Servers of one name starting at once (or one starting as a crashed one's file is found)
    // take turns: between the look at the file, its removal and the new server's listen, another
    // would see a bound socket that does not answer yet, take it for a dead one's and remove it,
    // or bind after the removal and fail. The lock file stays; the lock goes with the process.
    const std::string lock_path = path + ".lock";
    int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return errno_code();
    while (flock(lock_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            r = errno_code();
            close(lock_fd);
            return r;
        }
    }
    r = listen_locked(l, addr, path, name);
    close(lock_fd); // releases the lock
    return r;
}

void comm_pipe_unlisten(comm_pipe_listener_t *l) {
    if (l->fd < 0) return;
    struct stat st;
    // Remove the socket file only while it is still ours (not a later server's).
    if (l->path[0] && lstat(l->path, &st) == 0 && st.st_dev == l->file_dev &&
        st.st_ino == l->file_ino)
        unlink(l->path);
    close_fd(&l->fd);
    comm_pipe_listener_init(l);
}

int comm_pipe_connect(const char *name, int *fd_out) {
    *fd_out = -1;
    sockaddr_un addr;
    int r = make_address(name, &addr, nullptr);
    if (r != 0) return r;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno_code();
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        // No socket file, or one left behind by a server that has gone: no such pipe.
        r = (errno == ENOENT || errno == ECONNREFUSED) ? SYS_ERROR_FILE_NOT_FOUND : errno_code();
        close(fd);
        return r;
    }
    *fd_out = fd;
    return 0;
}

int comm_pipe_socket_path(const char *name, char *out, size_t size) {
    if (!out || size == 0) return SYS_ERROR_INVALID_PARAMETER;
    out[0] = '\0';
    if (!name_is_safe(name)) {
        sys_log_print(NULL, SYS_LOG_ERROR, "pipe", "refused pipe name \"%s\"", name ? name : "");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    std::string dir;
    int r = runtime_dir(dir);
    if (r != 0) return r;
    std::string path = dir + "/pipe-" + name;
    if (path.size() + 1 > size || path.size() + 1 > sizeof(sockaddr_un{}.sun_path))
        return SYS_ERROR_FILENAME_EXCED_RANGE;
    memcpy(out, path.c_str(), path.size() + 1);
    return 0;
}

extern const comm_transport_t comm_transport_pipe = {
    .prefix = "pipe:",
    VQX_CONTEXT(pipe_ctx_t),
    .create = pipe_create,
    .destroy = pipe_destroy,
    .lock = nullptr,
    .unlock = nullptr,
    .open = pipe_open,
    .close = pipe_close,
    .server_open = pipe_server_open,
    .server_close = pipe_server_close,
    .client_attach = pipe_client_attach,
    .client_close = pipe_client_close,
    .server_is_ready = nullptr,
    .read_ex = pipe_read,
    .write_ex = pipe_write,
    .flush = pipe_flush,
    .control = pipe_control,
    .abort = nullptr,
};
