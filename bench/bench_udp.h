// Loopback UDP pieces of the driver benchmarks: a socket bound to a free loopback port, a peer
// that answers every datagram on a thread of its own for the whole program, the "inet:"
// transport registered once, and the bare request-answer loop that is the reference a driver's
// exchange is measured against in the same run. Header only; each benchmark source includes it.
#pragma once

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bench_comm.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"

namespace bench_udp {

// A UDP socket bound to a free loopback port (*port), or -1.
inline int bound_socket(uint16_t *port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// The line library with the "inet:" transport, once for the program.
inline void inet_channels() {
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        (void)inet_path_kind("udp/", nullptr); // links the module in, so its row is present
        comm_device_register_transport(&comm_transport_inet);
    });
}

// answer(request, its size, out) gives the size of the answer written to out (room for 2048
// bytes); 0 sends nothing. The peer lives as long as the program.
using answer_fn = std::function<size_t(const uint8_t *, size_t, uint8_t *)>;

class peer {
  public:
    explicit peer(answer_fn answer) : answer_(std::move(answer)) {
        fd_ = bound_socket(&port_);
        if (fd_ >= 0) std::thread([this] { serve(); }).detach();
    }
    uint16_t port() const { return port_; }

  private:
    void serve() {
        std::vector<uint8_t> in(2048), out(2048, 0);
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                recvfrom(fd_, in.data(), in.size(), 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0) continue;
            const size_t size = answer_(in.data(), size_t(n), out.data());
            if (size != 0) sendto(fd_, out.data(), size, 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    answer_fn answer_;
    int fd_ = -1;
    uint16_t port_ = 0;
};

// An answer PDU (function code first) in MBAP framing with the request's transaction id and
// unit, into out: its size.
inline size_t mbap_answer(const uint8_t *request, const std::vector<uint8_t> &pdu, uint8_t *out) {
    out[0] = request[0];
    out[1] = request[1];
    out[2] = out[3] = 0;
    out[4] = uint8_t((pdu.size() + 1) >> 8);
    out[5] = uint8_t(pdu.size() + 1);
    out[6] = request[6];
    std::copy(pdu.begin(), pdu.end(), out + 7);
    return 7 + pdu.size();
}

// The reference: `request` sent to the peer on `port` and an answer received, once an
// iteration; with expected_size, an answer of another size is a failure.
inline void bare_exchange(benchmark::State &state, uint16_t port, const std::vector<uint8_t> &request,
                          size_t expected_size = 0) {
    uint16_t mine = 0;
    const int fd = bound_socket(&mine);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        state.SkipWithError("no socket");
        if (fd >= 0) close(fd);
        return;
    }
    timeval tv = {4, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<uint8_t> answer(2048);
    for (auto _ : state) {
        const ssize_t got = send(fd, request.data(), request.size(), 0) == ssize_t(request.size())
                                ? recv(fd, answer.data(), answer.size(), 0)
                                : -1;
        if (got <= 0 || (expected_size != 0 && size_t(got) != expected_size)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(answer.data());
    }
    close(fd);
}

} // namespace bench_udp
