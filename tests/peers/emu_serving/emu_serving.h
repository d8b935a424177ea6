// The serving half the in-process instrument emulators share: one thread that serves a pty end
// (opened raw) or a loopback TCP port (a free one, one connection at a time), a wake pipe that
// ends the serving at stop(), a read that hands over what arrived or says the serving is over,
// and a whole write. Each emulator keeps its own state, lock and framing and gives the function
// that serves one descriptor.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <sys/types.h>

namespace emu_serving {

class fd_server {
  public:
    // Serves one descriptor until it ends or read_some says the serving is over.
    using serve_fn = std::function<void(int fd)>;

    fd_server() = default;
    ~fd_server();
    fd_server(const fd_server &) = delete;
    fd_server &operator=(const fd_server &) = delete;

    // Serves the terminal (a pty end, opened raw) on the thread.
    bool start_tty(const std::string &path, serve_fn serve);
    // Listens on a free loopback port (port() tells it) and serves its connections one after
    // another on the thread.
    bool start_tcp(serve_fn serve);
    // Ends the serving, joins the thread and closes the descriptors; again is harmless.
    void stop();
    uint16_t port() const { return port_; }

    // Waits up to timeout_ms (negative: without limit) for bytes on fd: their count (at most
    // size), 0 when the time passed without any, -1 when the serving is over (stop(), end of
    // file or an error).
    ssize_t read_some(int fd, char *buf, size_t size, int timeout_ms = -1);
    // Writes all the bytes; false when the descriptor would take no more.
    static bool send(int fd, const std::string &bytes);

  private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int fd_ = -1, listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
};

} // namespace emu_serving
