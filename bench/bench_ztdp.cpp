// ztdp request-answer round trips over loopback UDP: a query through a ztdp connection (request
// built, sent on an "inet:" channel, answer read by the receive thread, checked and matched)
// against a minimal answering peer, beside a bare UDP socket exchanging datagrams of the same
// sizes with a bare peer in the same run. The ratio of the two rates is the cost of the
// connection layer (packet building and checking, the receive thread's hand-over, the channel).
#include "ztdp/ztdp_conn.h"
#include "ztdp/ztdp_packet.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/inet.h"

namespace {

// Sizes of a ztdp request and answer with a payload of n bytes: header, sequence option,
// terminator, payload.
constexpr uint32_t bench_ztdp_overhead = 4 + 6 + 1;

int bench_ztdp_bound_socket(uint16_t *port) {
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

// A peer that answers every datagram; lives for the whole program. In ztdp mode it answers a
// request with the request's type and sequence and a payload of the request's payload size;
// in bare mode with a datagram of the same size.
class bench_ztdp_peer {
  public:
    explicit bench_ztdp_peer(bool ztdp) : ztdp_(ztdp) {
        fd_ = bench_ztdp_bound_socket(&port_);
        if (fd_ >= 0) std::thread([this] { serve(); }).detach();
    }
    uint16_t port() const { return port_; }

  private:
    void serve() {
        uint8_t in[2048];
        uint8_t out[2048] = {};
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0) continue;
            size_t size = size_t(n);
            if (ztdp_) {
                if (size < bench_ztdp_overhead || in[4] != ZTDP_OPT_SEQUENCE) continue;
                out[0] = uint8_t(ZTDP_MODE_ANSWER * 64 + 1);
                out[1] = in[1];
                out[2] = uint8_t(size >> 8);
                out[3] = uint8_t(size);
                memcpy(out + 4, in + 4, 6); // the sequence option echoed
                out[10] = 0;
            }
            sendto(fd_, out, size, 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }

    bool ztdp_;
    int fd_ = -1;
    uint16_t port_ = 0;
};

bench_ztdp_peer &bench_ztdp_answering_peer() {
    static bench_ztdp_peer peer(true);
    return peer;
}

bench_ztdp_peer &bench_ztdp_bare_peer() {
    static bench_ztdp_peer peer(false);
    return peer;
}

void bench_ztdp_channels() {
    static std::once_flag once;
    std::call_once(once, [] {
        comm_device_library_init();
        (void)inet_path_kind("udp/", nullptr);
        comm_device_register_transport(&comm_transport_inet);
    });
}

void BM_ZtdpRoundTrip_BareUdp(benchmark::State &state) {
    const size_t size = bench_ztdp_overhead + size_t(state.range(0));
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(bench_ztdp_bare_peer().port());
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
        return;
    }
    timeval tv = {4, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<uint8_t> out(size, 0x5A), in(2048);
    for (auto _ : state) {
        if (send(fd, out.data(), out.size(), 0) != ssize_t(out.size()) ||
            recv(fd, in.data(), in.size(), 0) != ssize_t(size)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(in.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size) * 2);
    close(fd);
}
BENCHMARK(BM_ZtdpRoundTrip_BareUdp)->Arg(16)->Arg(256)->Arg(1024)->UseRealTime();

void BM_ZtdpRoundTrip_Query(benchmark::State &state) {
    bench_ztdp_channels();
    const uint32_t payload_size = uint32_t(state.range(0));
    const std::string path = "inet:127.0.0.1/" + std::to_string(bench_ztdp_answering_peer().port());
    comm_device_t channel;
    comm_device_init(&channel);
    ztdp_t *connection = nullptr;
    if (comm_device_create(&channel, path.c_str()) != 0 || ztdp_create(&connection, 0) != 0) {
        state.SkipWithError("setup failed");
        comm_device_destroy(&channel);
        return;
    }
    ztdp_open_param_t param{};
    param.channel = &channel;
    param.path = path.c_str();
    param.type = "BENCH";
    if (ztdp_open(connection, &param) != 0 || comm_device_open(&channel, path.c_str(), 0) != 0) {
        state.SkipWithError("open failed");
    } else {
        std::vector<uint8_t> payload(payload_size, 0x5A);
        for (auto _ : state) {
            const uint8_t *answer = nullptr;
            uint32_t answer_length = 0;
            int r = ztdp_query(connection, 0x85, payload.data(), payload_size, &answer,
                               &answer_length, 1, 4000, 0);
            if (r != 0 || answer_length != payload_size) {
                state.SkipWithError("query failed");
                break;
            }
            benchmark::DoNotOptimize(answer);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) *
                                int64_t(bench_ztdp_overhead + payload_size) * 2);
    }
    comm_device_abort(&channel);
    comm_device_close(&channel);
    ztdp_close(connection);
    comm_device_destroy(&channel);
    ztdp_destroy(connection);
}
BENCHMARK(BM_ZtdpRoundTrip_Query)->Arg(16)->Arg(256)->Arg(1024)->UseRealTime();

} // namespace
