/*
 * Gives the tests their peers: child processes driven over pipes, openssl's server and client
 * built on them, and TCP and UDP echo servers on threads. Child output is collected by
 * read_some(), which the wait methods call until their deadline, so it grows only while a test
 * waits. The echo servers sleep in poll() without a limit, and their destructors wake them through
 * a pipe, join, and then close the descriptors.
 */
#include "peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>

extern char **environ;

namespace vqx_test {

namespace {

using clock_type = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as no limit.
int ms_left(clock_type::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Setting -1 makes a second call harmless, so kill() can follow close_stdin().
void close_fd(int &fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

// The port stays 0 in the address, so the kernel picks a free one and getsockname() reads it back.
// The caller owns the descriptor; on failure the result is -1 and *port is untouched.
int bind_loopback(int type, bool ipv6, uint16_t *port) {
    int fd = socket(ipv6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct sockaddr_storage ss;
    memset(&ss, 0, sizeof ss);
    socklen_t len;
    if (ipv6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        len = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&ss);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof *a;
    }
    if (bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0) {
        ::close(fd);
        return -1;
    }
    // getsockname() takes the length as the room available, so it is reset to the whole buffer.
    len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    *port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port
                       : reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
    return fd;
}


bool openssl_available() {
    child_process p({"openssl", "version"});
    return p.ok() && p.wait_exit(5000) == 0;
}

child_process::child_process(const std::vector<std::string> &argv, bool merge_stderr) {
    // A child that ends while we write to it must not end the test program.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; holding the write end of its own
    // input, the child would never see end of file. The copies made as 0 and 1 stay open across
    // the exec.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (merge_stderr)
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    // The child's ends are closed here too: while the parent held out[1], reading out[0] would
    // never reach end of file.
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    pid_ = pid;
    in_ = in[1];
    out_ = out[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

child_process::~child_process() {
    kill();
}

// With SIGPIPE ignored, writing to a child that has closed its input fails with EPIPE and gives
// false.
bool child_process::write(const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t r = ::write(in_, data.data() + done, data.size() - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

void child_process::close_stdin() {
    close_fd(in_);
}

// True means the output is still open, even if the time ran out with nothing read. False means it
// has ended, and out_ is then closed.
bool child_process::read_some(int timeout_ms) {
    if (out_ < 0) return false;
    struct pollfd p = {out_, POLLIN, 0};
    int n = poll(&p, 1, timeout_ms);
    if (n <= 0) return true;
    char buf[4096];
    ssize_t r = ::read(out_, buf, sizeof buf);
    if (r > 0) {
        output_.append(buf, static_cast<size_t>(r));
        return true;
    }
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    close_fd(out_);
    return false;
}

// Searches all output since the start, so text that arrived before the call counts as well.
bool child_process::wait_for_output(const std::string &needle, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (output_.find(needle) != std::string::npos) return true;
        int left = ms_left(deadline);
        if (left == 0 || !read_some(left)) return output_.find(needle) != std::string::npos;
    }
}

// Matches do not overlap: "aa" is found twice in "aaaa". Counting stops once enough are found.
bool child_process::wait_for_output_count(const std::string &needle, size_t times, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    auto enough = [&] {
        size_t found = 0;
        for (size_t at = output_.find(needle); at != std::string::npos && found < times;
             at = output_.find(needle, at + needle.size()))
            ++found;
        return found >= times;
    };
    for (;;) {
        if (enough()) return true;
        int left = ms_left(deadline);
        if (left == 0 || !read_some(left)) return enough();
    }
}

// A normal end gives the exit code, a signal 128 plus its number, so SIGKILL (9) gives 137. A
// timeout gives -1 and leaves the child running.
int child_process::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // The child is reaped and its pid may be reused, so kill() must not signal it; a later
            // wait_exit() gives -1.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0) return -1;
        int left = ms_left(deadline);
        if (left == 0) return -1;
        // Collect output meanwhile (a child blocked on a full pipe would never end); the read
        // also serves as the pause between checks.
        if (!read_some(left < 20 ? left : 20)) {
            // With the output closed read_some() returns at once, so this empty poll does the
            // sleeping and keeps the loop from spinning.
            struct pollfd none = {-1, 0, 0};
            poll(&none, 0, left < 20 ? left : 20);
        }
    }
}

void child_process::kill() {
    close_fd(in_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        // Waits for the killed child so that no zombie stays behind.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    close_fd(out_);
}

test_certificate::test_certificate() : dir_("vqx_cert_") {
    child_process p({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                     "-subj", "/CN=localhost", "-keyout", key(), "-out", cert()});
    // The exit code alone does not count; both files must exist as well.
    ok_ = p.ok() && p.wait_exit(60000) == 0 && std::filesystem::exists(cert()) &&
          std::filesystem::exists(key());
}

openssl_server::openssl_server(const test_certificate &cert,
                               const std::vector<std::string> &extra_args) {
    // Port 0 lets the system choose, and -naccept 1 ends the server after one connection.
    std::vector<std::string> argv = {"openssl",   "s_server", "-accept",  "127.0.0.1:0", "-cert",
                                     cert.cert(), "-key",     cert.key(), "-naccept",    "1"};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    proc_ = std::make_unique<child_process>(argv);
    if (!proc_->ok()) return;
    // s_server prints "ACCEPT <address>:<port>" once it listens.
    auto deadline = clock_type::now() + std::chrono::seconds(10);
    while (ms_left(deadline) > 0) {
        if (!proc_->wait_for_output("ACCEPT ", ms_left(deadline))) return;
        size_t at = proc_->output().find("ACCEPT ");
        size_t eol = proc_->output().find('\n', at);
        if (eol == std::string::npos) {
            if (!proc_->wait_for_output("\n", ms_left(deadline))) return;
            continue;
        }
        std::string line = proc_->output().substr(at, eol - at);
        size_t colon = line.rfind(':');
        if (colon != std::string::npos)
            port_ = static_cast<uint16_t>(atoi(line.c_str() + colon + 1));
        return;
    }
}

// Returns once the process is started, without waiting for the connection. -quiet keeps session
// details out of the output.
openssl_client::openssl_client(uint16_t port, const std::vector<std::string> &extra_args) {
    std::vector<std::string> argv = {"openssl", "s_client", "-connect",
                                     "127.0.0.1:" + std::to_string(port), "-quiet"};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    proc_ = std::make_unique<child_process>(argv);
}

tcp_echo_server::tcp_echo_server(bool ipv6) {
    uint16_t port = 0;
    listen_fd_ = bind_loopback(SOCK_STREAM, ipv6, &port);
    if (listen_fd_ < 0) return;
    if (listen(listen_fd_, 64) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
        close_fd(listen_fd_);
        return;
    }
    port_ = port;
    thread_ = std::thread([this] { run(); });
}

tcp_echo_server::~tcp_echo_server() {
    if (thread_.joinable()) {
        char c = 0;
        // The byte wakes the thread from its unlimited poll; the descriptors may be closed only
        // after the join.
        ssize_t r = ::write(stop_[1], &c, 1);
        (void)r;
        thread_.join();
    }
    close_fd(listen_fd_);
    close_fd(stop_[0]);
    close_fd(stop_[1]);
}

// Each client is polled either for reading or, while bytes are pending, for writing alone. A peer
// that does not read its echo is therefore not read from, and at most 65536 bytes are held for it.
void tcp_echo_server::run() {
    std::map<int, std::string> clients; // socket -> bytes not yet sent back
    for (;;) {
        std::vector<pollfd> p;
        p.push_back({stop_[0], POLLIN, 0});
        p.push_back({listen_fd_, POLLIN, 0});
        for (auto &[fd, pending] : clients)
            p.push_back({fd, static_cast<short>(pending.empty() ? POLLIN : POLLOUT), 0});
        if (poll(p.data(), p.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[0].revents) break;
        if (p[1].revents & POLLIN) {
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                int on = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                // Makes an empty entry, so the next round polls the new client for reading.
                clients[fd];
                connections_++;
            }
        }
        // p is a snapshot, so erasing from clients does not disturb this loop. A client accepted
        // above is not in it yet.
        for (size_t i = 2; i < p.size(); i++) {
            if (!p[i].revents) continue;
            int fd = p[i].fd;
            std::string &pending = clients[fd];
            bool drop = false;
            if (pending.empty()) {
                char buf[65536];
                ssize_t r = recv(fd, buf, sizeof buf, 0);
                if (r > 0)
                    pending.assign(buf, static_cast<size_t>(r));
                else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                    drop = true;
            }
            // Sends at once what was just read; if 40000 of 65536 bytes go out, the other 25536
            // wait for POLLOUT.
            if (!pending.empty() && !drop) {
                ssize_t r = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
                if (r > 0)
                    pending.erase(0, static_cast<size_t>(r));
                else if (r < 0 && errno != EAGAIN && errno != EINTR)
                    drop = true;
            }
            if (drop) {
                ::close(fd);
                clients.erase(fd);
            }
        }
    }
    for (auto &[fd, pending] : clients)
        ::close(fd);
}

udp_echo_server::udp_echo_server(bool ipv6) {
    uint16_t port = 0;
    fd_ = bind_loopback(SOCK_DGRAM, ipv6, &port);
    if (fd_ < 0) return;
    if (pipe2(stop_, O_CLOEXEC) != 0) {
        close_fd(fd_);
        return;
    }
    port_ = port;
    thread_ = std::thread([this] { run(); });
}

udp_echo_server::~udp_echo_server() {
    if (thread_.joinable()) {
        char c = 0;
        ssize_t r = ::write(stop_[1], &c, 1);
        (void)r;
        thread_.join();
    }
    close_fd(fd_);
    close_fd(stop_[0]);
    close_fd(stop_[1]);
}

void udp_echo_server::run() {
    // Large enough for any UDP datagram, so none is cut short.
    std::vector<char> buf(65536);
    for (;;) {
        pollfd p[2] = {{stop_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[0].revents) break;
        if (!p[1].revents) continue;
        sockaddr_storage from;
        socklen_t len = sizeof from;
        ssize_t r =
            recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &len);
        // An empty datagram gives 0 and is counted and echoed like the others.
        if (r < 0) continue;
        // Counted before the echo, so a client that has its answer finds it included.
        datagrams_++;
        sendto(fd_, buf.data(), static_cast<size_t>(r), 0, reinterpret_cast<sockaddr *>(&from),
               len);
    }
}

} // namespace vqx_test
