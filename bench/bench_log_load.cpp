// Logging under load.
//
// BM_EngineLoad: 50 loopback connections, each sending 1,000 requests one after another, to the
// engine (bench_engine.h). Every request is a known command sent before login, which the
// access point refuses with a line at information level. The same requests run against an
// engine whose log level is "info" (each request writes one line to the main log file) and
// one whose level is "notice" (the line is not written), and against a bare echo server on
// the same kind of connections: items per second are requests per second, and the CPU time
// is the whole process's (engine and clients). The goal is that the logged rate is at least
// half the not-logged one. Counter log_bytes/req shows that the lines were written (or not).
//
// BM_LogFileLines: N threads writing information lines of about 100 characters to one log file
// with the engine's size limit (50 MB, so rotations happen now and then).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/vqxs_packet.h"

#include "bench_engine.h"

namespace fs = std::filesystem;

namespace {

constexpr int k_connections = 50;
constexpr int k_requests = 1000;
// "server identity": known to the dispatcher and refused before login.
constexpr uint32_t k_command = 4;

bool send_all(int fd, const void *data, size_t n) {
    auto p = static_cast<const uint8_t *>(data);
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool recv_all(int fd, void *data, size_t n) {
    auto p = static_cast<uint8_t *>(data);
    while (n > 0) {
        ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// A client connection from its own loopback address 127.0.0.(2 + index), so that no limit on
// the connections of one peer address shapes the figures. -1 on failure.
int connect_client(uint16_t port, int index) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<uint32_t>(index));
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(port);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Echo server with one blocking thread per connection; every byte read is sent back.
class echo_server {
  public:
    echo_server() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(listen_, k_connections) != 0)
            return;
        getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        accept_thread_ = std::thread([this] { accept_loop(); });
    }
    ~echo_server() {
        shutdown(listen_, SHUT_RDWR);
        if (accept_thread_.joinable()) accept_thread_.join();
        for (auto &t : serve_threads_)
            t.join();
        ::close(listen_);
    }
    uint16_t port() const { return port_; }

  private:
    void accept_loop() {
        for (;;) {
            int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            serve_threads_.emplace_back([fd] { serve(fd); });
        }
    }
    static void serve(int fd) {
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char buf[4096];
        for (;;) {
            ssize_t r = recv(fd, buf, sizeof buf, 0);
            if (r <= 0 || !send_all(fd, buf, static_cast<size_t>(r))) break;
        }
        ::close(fd);
    }
    int listen_ = -1;
    uint16_t port_ = 0;
    std::thread accept_thread_;
    std::vector<std::thread> serve_threads_; // touched by the accept thread only
};

struct client_set {
    std::vector<int> fds;
    ~client_set() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    bool connect(uint16_t port) {
        for (int i = 0; i < k_connections; ++i) {
            int fd = connect_client(port, i);
            if (fd < 0) return false;
            fds.push_back(fd);
        }
        return true;
    }
};

// One request and its reply; for the engine the reply must be a refusal of that request.
bool engine_round_trip(int fd, uint16_t id) {
    uint8_t req[VQXS_PACKET_HEADER_SIZE];
    uint8_t rep[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(req, id, k_command, 0, 0, nullptr, 0);
    if (!send_all(fd, req, sizeof req) || !recv_all(fd, rep, sizeof rep)) return false;
    vqxs_packet_header_t h;
    if (vqxs_packet_check_header(rep, &h) != VQXS_PACKET_OK || h.command != VQXS_PACKET_REPLY ||
        h.request_id != id || h.parameter == 0)
        return false;
    uint8_t data[256];
    for (uint32_t left = h.data_size; left > 0;) {
        uint32_t n = left < sizeof data ? left : uint32_t(sizeof data);
        if (!recv_all(fd, data, n)) return false;
        left -= n;
    }
    return true;
}

bool echo_round_trip(int fd, uint16_t id) {
    uint8_t req[VQXS_PACKET_HEADER_SIZE] = {};
    uint8_t rep[VQXS_PACKET_HEADER_SIZE];
    memcpy(req, &id, sizeof id);
    return send_all(fd, req, sizeof req) && recv_all(fd, rep, sizeof rep) &&
           memcmp(req, rep, sizeof req) == 0;
}

// All connections at once, k_requests each; false when any round trip failed.
bool run_load(const client_set &clients, bool (*round_trip)(int, uint16_t)) {
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    threads.reserve(clients.fds.size());
    for (int fd : clients.fds) {
        threads.emplace_back([fd, round_trip, &failed] {
            for (int i = 0; i < k_requests && !failed.load(std::memory_order_relaxed); ++i) {
                if (!round_trip(fd, static_cast<uint16_t>(i + 1))) failed.store(true);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    return !failed.load();
}

uint64_t log_bytes(const fs::path &dir) {
    uint64_t total = 0;
    std::error_code ec;
    for (const char *name : {"vqxs.log", "vqxs.log.old"}) {
        auto n = fs::file_size(dir / name, ec);
        if (!ec) total += n;
    }
    return total;
}

void BM_EngineLoad(benchmark::State &state) {
    const bool logged = state.range(0) != 0;
    vqx_bench::engine e;
    std::string why;
    if (!e.open(&why, logged ? "info" : "notice")) {
        state.SkipWithError(why.c_str());
        return;
    }
    client_set clients;
    if (!clients.connect(e.port)) {
        state.SkipWithError("cannot connect to the engine");
        return;
    }
    // One request per connection first, so that the connections' own lines are out of the way.
    for (int fd : clients.fds) {
        if (!engine_round_trip(fd, 0xFFFF)) {
            state.SkipWithError("bad reply");
            return;
        }
    }
    const uint64_t before = log_bytes(e.log_dir);
    for (auto _ : state) {
        if (!run_load(clients, engine_round_trip)) {
            state.SkipWithError("bad reply");
            return;
        }
    }
    const double requests = double(state.iterations()) * k_connections * k_requests;
    state.SetItemsProcessed(int64_t(requests));
    // Approximate once the log has been rotated twice within the run.
    state.counters["log_bytes/req"] = double(log_bytes(e.log_dir) - before) / requests;
    state.SetLabel(logged ? "logged" : "not logged");
}
BENCHMARK(BM_EngineLoad)
    ->ArgName("logged")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);

void BM_BareEchoLoad(benchmark::State &state) {
    echo_server server;
    client_set clients;
    if (server.port() == 0 || !clients.connect(server.port())) {
        state.SkipWithError("cannot connect to the echo server");
        return;
    }
    for (auto _ : state) {
        if (!run_load(clients, echo_round_trip)) {
            state.SkipWithError("echo failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * k_connections * k_requests);
}
BENCHMARK(BM_BareEchoLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);

// One log shared by the threads of BM_LogFileLines, set up and closed by thread 0 (the threads
// meet before and after the timed loop).
sys_log_t g_shared_log;
fs::path g_shared_dir;

void BM_LogFileLines(benchmark::State &state) {
    if (state.thread_index() == 0) {
        char pattern[] = "/tmp/vqx_bench_log_XXXXXX";
        g_shared_dir = mkdtemp(pattern) != nullptr ? fs::path(pattern) : fs::path();
        sys_log_init(&g_shared_log);
        if (!g_shared_dir.empty() &&
            sys_log_open(&g_shared_log, (g_shared_dir / "bench.log").c_str(), nullptr) == 0) {
            sys_log_set_level(&g_shared_log, SYS_LOG_INFO);
            sys_log_set_limit(&g_shared_log, 0, 52428800ull);
        }
    }
    const int thread = state.thread_index();
    uint32_t n = 0;
    for (auto _ : state) {
        sys_log_print(&g_shared_log, SYS_LOG_INFO, nullptr,
                      "error: access denied: command %u refused before login: 127.0.0.%d:%u", 4u,
                      2 + thread, 40000 + (n++ & 0x3FF));
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        if (!g_shared_log.open) state.SkipWithError("cannot open the log file");
        sys_log_close(&g_shared_log);
        std::error_code ec;
        if (!g_shared_dir.empty()) fs::remove_all(g_shared_dir, ec);
    }
}
BENCHMARK(BM_LogFileLines)
    ->Threads(1)
    ->Threads(4)
    ->Threads(16)
    ->Threads(50)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
