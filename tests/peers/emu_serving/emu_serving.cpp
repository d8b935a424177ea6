// The emulators' shared serving thread.
#include "emu_serving.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace emu_serving {

// Stopping here is also what makes destruction legal after a start: destroying a std::thread that
// is still joinable terminates the program.
fd_server::~fd_server() {
    stop();
}

bool fd_server::start_tty(const std::string &path, serve_fn serve) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
        // Raw mode turns off echo and CR/LF translation, so binary and CR LF frames pass
        // unchanged.
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    // The pipe has to exist before the thread starts, because read_some() and send() poll its read
    // end from that thread.
    if (pipe(wake_) != 0) return false;
    thread_ = std::thread([this, serve = std::move(serve)] { serve(fd_); });
    return true;
}

bool fd_server::start_tcp(serve_fn serve) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0; // a free port
    socklen_t n = sizeof a;
    if (bind(listen_fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(listen_fd_, 4) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&a), &n) != 0) {
        return false;
    }
    port_ = ntohs(a.sin_port);
    if (pipe(wake_) != 0) return false;
    thread_ = std::thread([this, serve = std::move(serve)] {
        while (!stop_) {
            pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // The wake byte is left unread in the pipe, so one byte ends both a read_some() inside
            // serve and this poll.
            if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN) != 0) return;
            const int c = accept(listen_fd_, nullptr, nullptr);
            if (c < 0) continue;
            serve(c);
            close(c);
        }
    });
    return true;
}

// The order matters: flag and wake byte first, then the join, and the descriptors last. Closed
// earlier, their numbers could be reused while the thread still polls them.
void fd_server::stop() {
    stop_ = true;
    if (wake_[1] >= 0) {
        const char c = 0;
        (void)!write(wake_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int *fd : {&fd_, &listen_fd_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

ssize_t fd_server::read_some(int fd, char *buf, size_t size, int timeout_ms) {
    if (stop_) return -1;
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(p, 2, timeout_ms < 0 ? -1 : timeout_ms) < 0) return -1;
    // The wake pipe is checked before the data, so bytes that arrive together with stop() are not
    // handed over.
    if ((p[1].revents & POLLIN) != 0) return -1;
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
    const ssize_t n = read(fd, buf, size);
    // End of file reads as 0, which here would mean a timeout, so it becomes -1.
    return n > 0 ? n : -1;
}

bool fd_server::send(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A peer that stopped reading leaves a full line behind: the write waits for room or
        // for stop(), never past it.
        pollfd p[2] = {{fd, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        if (stop_ || poll(p, 2, -1) < 0 || (p[1].revents & POLLIN) != 0) return false;
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        // A write may take only part of the bytes; the loop goes on from where it stopped.
        done += size_t(n);
    }
    return true;
}

} // namespace emu_serving
