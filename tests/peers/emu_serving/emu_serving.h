// The serving half the in-process instrument emulators share: one thread that serves a pty end
// (opened raw) or a loopback TCP port (a free one, one connection at a time), a wake pipe that
// ends the serving at stop(), a read that hands over what arrived or says the serving is over,
// and a whole write (fd_server); and the server over an instrument's state (state_server): the
// state and the spoiling of the next answers under one lock. Each emulator keeps its own framing
// and gives the function that serves one descriptor.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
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
    // Writes all the bytes, waiting for room on the line until stop(); false when the
    // descriptor would take no more or the serving is over.
    bool send(int fd, const std::string &bytes);

  private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int fd_ = -1, listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
};

// An instrument's server: its state (State) and the spoiling of its next answers (Spoil, an
// enum with a `none`) under one lock, served on an fd_server by the emulator's serve_fd. An
// emulator's destructor calls stop() first, while its serve_fd still exists.
template <typename State, typename Spoil> class state_server {
  public:
    state_server() = default;
    virtual ~state_server() = default;
    state_server(const state_server &) = delete;
    state_server &operator=(const state_server &) = delete;

    // Serves the terminal (a pty end, opened raw) until stop().
    bool start_tty(const std::string &path) {
        return serving_.start_tty(path, [this](int fd) { serve_fd(fd); });
    }
    // Listens on a free loopback port (port() tells it) and serves one connection at a time.
    bool start_tcp() {
        return serving_.start_tcp([this](int fd) { serve_fd(fd); });
    }
    void stop() { serving_.stop(); }
    uint16_t port() const { return serving_.port(); }
    // The next `count` answers are spoiled so.
    void spoil_next(Spoil how, int count = 1) {
        std::lock_guard<std::mutex> g(m_);
        spoil_ = how;
        spoil_count_ = count;
    }

  protected:
    // Runs f on the state under the lock.
    void with_state(const std::function<void(State &)> &f) {
        std::lock_guard<std::mutex> g(m_);
        f(state_);
    }
    // How the answer being made is spoiled, counted off (under the lock).
    Spoil take_spoil() {
        if (spoil_count_ <= 0) return Spoil::none;
        const Spoil how = spoil_;
        if (--spoil_count_ == 0) spoil_ = Spoil::none;
        return how;
    }
    // Serves one descriptor: reads with serving_.read_some until it says the serving is over.
    virtual void serve_fd(int fd) = 0;

    std::mutex m_;
    State state_;
    Spoil spoil_ = Spoil::none;
    int spoil_count_ = 0;
    fd_server serving_;
};

} // namespace emu_serving
