// The C-Power controller of a road-weather board on loopback TCP, for the tests of the driver
// and of its device class: it takes each packet whose length and sum are right, answers 0 in
// byte 12 (else 1) and keeps the payloads. One connection; the destructor stops and joins its
// thread.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peers.h"

namespace cpower50_test {

using bytes = std::vector<uint8_t>;

// The board's answer: 13 bytes, byte 12 the result.
inline std::string cp_answer(uint8_t result) {
    std::string a(13, '\0');
    a[0] = char(0xFF);
    a[12] = char(result);
    return a;
}

// The driver's open hook makes "inet:HOST:PORT" a TCP path to it.
class cpower50_board {
  public:
    cpower50_board() {
        listen_ = vqx_test::bind_loopback(SOCK_STREAM, false, &port_);
        if (listen_ < 0 || ::listen(listen_, 1) != 0 || pipe(stop_) != 0) {
            port_ = 0;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~cpower50_board() {
        if (thread_.joinable()) {
            (void)!write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {listen_, stop_[0], stop_[1]})
            if (fd >= 0) close(fd);
    }
    uint16_t port() const { return port_; }
    std::vector<bytes> payloads() const {
        std::lock_guard<std::mutex> lock(m_);
        return payloads_;
    }

  private:
    bool wait(int fd) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return poll(p, 2, 10000) > 0 && (p[1].revents & POLLIN) == 0;
    }
    void run() {
        if (!wait(listen_)) return;
        const int fd = accept(listen_, nullptr, nullptr);
        bytes buffer;
        // Bounded: the connection ends, or the stop pipe is written.
        for (int round = 0; round < 10000 && wait(fd); ++round) {
            uint8_t in[512];
            const ssize_t n = read(fd, in, sizeof in);
            if (n <= 0) break;
            buffer.insert(buffer.end(), in, in + n);
            while (buffer.size() >= 8) {
                const size_t total = 6 + (buffer[4] | (buffer[5] << 8)) + 2;
                if (buffer.size() < total) break;
                uint16_t sum = 0;
                for (size_t i = 8; i + 2 < total; ++i) sum = uint16_t(sum + buffer[i]);
                const bool good = buffer[total - 2] == (sum & 0xFF) && buffer[total - 1] == (sum >> 8);
                {
                    std::lock_guard<std::mutex> lock(m_);
                    payloads_.emplace_back(buffer.begin() + 17, buffer.begin() + long(total) - 2);
                }
                const std::string a = cp_answer(good ? 0 : 1);
                (void)!::write(fd, a.data(), a.size());
                buffer.erase(buffer.begin(), buffer.begin() + long(total));
            }
        }
        close(fd);
    }
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    mutable std::mutex m_;
    std::vector<bytes> payloads_;
    std::thread thread_;
};

} // namespace cpower50_test
