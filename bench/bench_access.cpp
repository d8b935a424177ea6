// Request round trips over one loopback connection to the engine (an unknown command, answered
// by the dispatcher), beside a bare TCP echo round trip of the same size in the same run.
//
// The engine is loaded as the host loads it (bench_engine.h). The client side uses the channel
// layer and the packet header of the common library.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/comm/comm.h"
#include "common/vqxs_packet.h"

#include "bench_engine.h"

namespace {

// A one-connection echo server on plain sockets.
class echo_server {
  public:
    echo_server() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listen_, 1);
        getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~echo_server() {
        stop_ = true;
        shutdown(listen_, SHUT_RDWR);
        if (conn_ >= 0) shutdown(conn_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
        if (conn_ >= 0) ::close(conn_);
    }
    uint16_t port() const { return port_; }

  private:
    void run() {
        conn_ = accept(listen_, nullptr, nullptr);
        if (conn_ < 0) return;
        int on = 1;
        setsockopt(conn_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char buf[4096];
        while (!stop_) {
            ssize_t n = recv(conn_, buf, sizeof buf, 0);
            if (n <= 0) return;
            if (send(conn_, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
        }
    }
    int listen_ = -1;
    std::atomic<int> conn_{-1};
    std::atomic<bool> stop_{false};
    uint16_t port_ = 0;
    std::thread thread_;
};

struct channel {
    comm_device_t dev;
    channel() { comm_device_init(&dev); }
    ~channel() {
        comm_device_close(&dev);
        comm_device_destroy(&dev);
    }
    bool connect(uint16_t port) {
        std::string path = "inet:tcp/127.0.0.1/" + std::to_string(port);
        if (comm_device_create(&dev, path.c_str()) != 0) return false;
        if (comm_device_open(&dev, path.c_str(), 0) != 0) return false;
        uint8_t on = 1;
        comm_device_control(&dev, COMM_CTL_NODELAY, 1, &on);
        return true;
    }
    bool exchange(const void *out, uint32_t n, void *in, uint32_t m) {
        uint32_t w = n, r = m;
        return comm_device_write(&dev, &w, out, 5000) == 0 &&
               comm_device_read(&dev, &r, in, 5000) == 0;
    }
};

void init_channels() {
    static bool done = false;
    if (done) return;
    comm_device_library_init();
    comm_register_standard_transports();
    done = true;
}

void BM_EngineUnknownCommandRoundTrip(benchmark::State &state) {
    init_channels();
    vqx_bench::engine e;
    std::string why;
    if (!e.open(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    channel c;
    if (!c.connect(e.port)) {
        state.SkipWithError("cannot connect to the engine");
        return;
    }
    uint16_t id = 0;
    uint8_t req[VQXS_PACKET_HEADER_SIZE];
    uint8_t rep[VQXS_PACKET_HEADER_SIZE];
    for (auto _ : state) {
        vqxs_packet_build(req, ++id, 26, 0, 0, nullptr, 0);
        vqxs_packet_header_t h;
        if (!c.exchange(req, sizeof req, rep, sizeof rep) ||
            vqxs_packet_check_header(rep, &h) != VQXS_PACKET_OK || h.data_size != 0) {
            state.SkipWithError("bad reply");
            return;
        }
    }
}
BENCHMARK(BM_EngineUnknownCommandRoundTrip)->UseRealTime();

void BM_BareTcpEchoRoundTrip(benchmark::State &state) {
    init_channels();
    echo_server server;
    channel c;
    if (!c.connect(server.port())) {
        state.SkipWithError("cannot connect to the echo server");
        return;
    }
    uint8_t req[VQXS_PACKET_HEADER_SIZE] = {};
    uint8_t rep[VQXS_PACKET_HEADER_SIZE];
    for (auto _ : state) {
        if (!c.exchange(req, sizeof req, rep, sizeof rep)) {
            state.SkipWithError("echo failed");
            return;
        }
    }
}
BENCHMARK(BM_BareTcpEchoRoundTrip)->UseRealTime();

} // namespace
