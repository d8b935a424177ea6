// Request round trips over one loopback connection to the engine, each beside a bare TCP peer
// that moves the same bytes in the same run: a light binary request of a logged-in session
// (the client count, command 32, with 0, 1000 or 16000 bytes of request data, answered with a
// header and 2 bytes), the same sizes with a command that has no row in the dispatcher (its
// error answer, a header alone), and the text command "id". Run with
// --benchmark_enable_random_interleaving=true so that the pairs interleave; the figure is the
// peer's time over the engine's.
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
#include <cstring>
#include <string>
#include <thread>

#include "bench_comm.h"
#include "common/comm/comm.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"

#include "bench_engine.h"

namespace {

// The peer: a one-connection server on plain sockets that, for each round, reads a request of
// the engine's request size and answers with one send of the engine's answer size, so both
// sides move the same bytes as the engine exchange beside it.
class echo_server {
  public:
    echo_server(size_t request, size_t answer) : request_(request), answer_(answer, 'e') {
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
        std::string buf(request_ + 65536, '\0');
        while (!stop_) {
            size_t got = 0;
            while (got < request_) {
                ssize_t n = recv(conn_, buf.data() + got, buf.size() - got, 0);
                if (n <= 0) return;
                got += static_cast<size_t>(n);
            }
            if (send(conn_, answer_.data(), answer_.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(answer_.size()))
                return;
        }
    }
    size_t request_;
    std::string answer_;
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
    bench_comm::library_once();
    comm_register_standard_transports();
    done = true;
}

// Starts an engine and connects c to it; false (the run stopped with the reason) when either
// fails.
bool bench_engine_connect(benchmark::State &state, vqx_bench::engine *e, channel *c) {
    std::string why;
    if (!e->open(&why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    if (!c->connect(e->port)) {
        state.SkipWithError("cannot connect to the engine");
        return false;
    }
    return true;
}

// One binary request and its final answer: the answer's header in *h and its data in *data.
bool access_request(channel *c, uint16_t id, uint32_t command, const std::string &data,
                    vqxs_packet_header_t *h, std::string *answer) {
    std::string req(VQXS_PACKET_HEADER_SIZE + data.size(), '\0');
    vqxs_packet_build(reinterpret_cast<uint8_t *>(req.data()), id, command, 0, 0, data.data(),
                      static_cast<uint32_t>(data.size()));
    memcpy(req.data() + VQXS_PACKET_HEADER_SIZE, data.data(), data.size());
    uint8_t head[VQXS_PACKET_HEADER_SIZE];
    uint32_t n = static_cast<uint32_t>(req.size()), m = sizeof head;
    if (comm_device_write(&c->dev, &n, req.data(), 5000) != 0 ||
        comm_device_read(&c->dev, &m, head, 5000) != 0 ||
        vqxs_packet_check_header(head, h) != VQXS_PACKET_OK || h->data_size > 65536)
        return false;
    answer->assign(h->data_size, '\0');
    m = h->data_size;
    return m == 0 || comm_device_read(&c->dev, &m, answer->data(), 5000) == 0;
}

// Logs the connection in as the engine's user (command 5: user and password digest as texts).
bool access_login(channel *c) {
    pbuf_t in;
    pbuf_init(&in);
    const std::string digest = vqx_bench::password_digest(vqx_bench::engine_password);
    bool built = pbuf_put_string(&in, vqx_bench::engine_user) == 0 &&
                 pbuf_put_string(&in, digest.c_str()) == 0;
    std::string data(reinterpret_cast<const char *>(in.data), in.length);
    pbuf_free(&in);
    vqxs_packet_header_t h;
    std::string answer;
    return built && access_request(c, 1, 5, data, &h, &answer) && h.parameter == 0 &&
           answer.size() == 1 && answer[0] != 0;
}

// The light request: the client count (command 32) of a logged-in session, whatever data the
// request carries (the argument: bytes after the 28-byte header); its answer is a header and
// the count (2 bytes).
constexpr uint32_t access_client_count = 32;
constexpr uint32_t access_client_count_answer = VQXS_PACKET_HEADER_SIZE + 2;

void BM_EngineClientCountRoundTrip(benchmark::State &state) {
    init_channels();
    vqx_bench::engine e;
    channel c;
    if (!bench_engine_connect(state, &e, &c)) return;
    if (!access_login(&c)) {
        state.SkipWithError("login refused");
        return;
    }
    // The request is built once (one request number throughout): the peer's client sends
    // ready bytes too, so the loop times the exchange, not the client's checksum of the data.
    std::string data(static_cast<size_t>(state.range(0)), 'd');
    std::string req(VQXS_PACKET_HEADER_SIZE + data.size(), '\0');
    memcpy(req.data() + VQXS_PACKET_HEADER_SIZE, data.data(), data.size());
    vqxs_packet_build(reinterpret_cast<uint8_t *>(req.data()), 2, access_client_count, 0, 0,
                      data.data(), static_cast<uint32_t>(data.size()));
    uint8_t rep[access_client_count_answer];
    for (auto _ : state) {
        vqxs_packet_header_t h;
        if (!c.exchange(req.data(), static_cast<uint32_t>(req.size()), rep, sizeof rep) ||
            vqxs_packet_check_header(rep, &h) != VQXS_PACKET_OK || h.parameter != 0 ||
            h.data_size != 2) {
            state.SkipWithError("bad reply");
            return;
        }
    }
}
BENCHMARK(BM_EngineClientCountRoundTrip)->Arg(0)->Arg(1000)->Arg(16000)->UseRealTime();

void BM_BareTcpEchoClientCountSizes(benchmark::State &state) {
    init_channels();
    size_t request = VQXS_PACKET_HEADER_SIZE + static_cast<size_t>(state.range(0));
    echo_server server(request, access_client_count_answer);
    channel c;
    if (!c.connect(server.port())) {
        state.SkipWithError("cannot connect to the echo server");
        return;
    }
    std::string req(request, '\0');
    uint8_t rep[access_client_count_answer];
    for (auto _ : state) {
        if (!c.exchange(req.data(), static_cast<uint32_t>(req.size()), rep, sizeof rep)) {
            state.SkipWithError("echo failed");
            return;
        }
    }
}
BENCHMARK(BM_BareTcpEchoClientCountSizes)->Arg(0)->Arg(1000)->Arg(16000)->UseRealTime();

// The error path: a command without a row (26), same sizes; the engine's answer is a header
// alone.
void BM_EngineUnknownCommandRoundTrip(benchmark::State &state) {
    init_channels();
    vqx_bench::engine e;
    channel c;
    if (!bench_engine_connect(state, &e, &c)) return;
    uint16_t id = 0;
    std::string data(static_cast<size_t>(state.range(0)), 'd');
    std::string req(VQXS_PACKET_HEADER_SIZE + data.size(), '\0');
    memcpy(req.data() + VQXS_PACKET_HEADER_SIZE, data.data(), data.size());
    uint8_t rep[VQXS_PACKET_HEADER_SIZE];
    for (auto _ : state) {
        vqxs_packet_build(reinterpret_cast<uint8_t *>(req.data()), ++id, 26, 0, 0, data.data(),
                          static_cast<uint32_t>(data.size()));
        vqxs_packet_header_t h;
        if (!c.exchange(req.data(), static_cast<uint32_t>(req.size()), rep, sizeof rep) ||
            vqxs_packet_check_header(rep, &h) != VQXS_PACKET_OK || h.data_size != 0) {
            state.SkipWithError("bad reply");
            return;
        }
    }
}
BENCHMARK(BM_EngineUnknownCommandRoundTrip)->Arg(0)->Arg(1000)->Arg(16000)->UseRealTime();

void BM_BareTcpEchoRoundTrip(benchmark::State &state) {
    init_channels();
    size_t request = VQXS_PACKET_HEADER_SIZE + static_cast<size_t>(state.range(0));
    echo_server server(request, VQXS_PACKET_HEADER_SIZE);
    channel c;
    if (!c.connect(server.port())) {
        state.SkipWithError("cannot connect to the echo server");
        return;
    }
    std::string req(request, '\0');
    uint8_t rep[VQXS_PACKET_HEADER_SIZE];
    for (auto _ : state) {
        if (!c.exchange(req.data(), static_cast<uint32_t>(req.size()), rep, sizeof rep)) {
            state.SkipWithError("echo failed");
            return;
        }
    }
}
BENCHMARK(BM_BareTcpEchoRoundTrip)->Arg(0)->Arg(1000)->Arg(16000)->UseRealTime();

// The text command "id" and its answer (status line and three lines of identity); the size of
// the answer is learnt from the first one.
uint32_t access_id_answer_size(channel *c) {
    const char line[] = "id\r\n";
    uint32_t n = sizeof line - 1;
    if (comm_device_write(&c->dev, &n, line, 5000) != 0) return 0;
    std::string status;
    for (int i = 0; i < 128; ++i) {
        char ch;
        uint32_t one = 1;
        if (comm_device_read(&c->dev, &one, &ch, 5000) != 0) return 0;
        status.push_back(ch);
        if (ch == '\n') break;
    }
    unsigned code = 1, count = 0;
    if (sscanf(status.c_str(), "%u %u", &code, &count) != 2 || code != 0) return 0;
    std::string rest(count, '\0');
    uint32_t m = count;
    if (count != 0 && comm_device_read(&c->dev, &m, rest.data(), 5000) != 0) return 0;
    return static_cast<uint32_t>(status.size()) + count;
}

// Times the text "id" over c, each round trip awaiting the whole answer of `answer` bytes;
// `failure` is the error a short or failed exchange stops the run with.
void bench_id_round_trips(benchmark::State &state, channel *c, uint32_t answer,
                          const char *failure) {
    std::string rep(answer, '\0');
    for (auto _ : state) {
        if (!c->exchange("id\r\n", 4, rep.data(), answer)) {
            state.SkipWithError(failure);
            return;
        }
    }
    state.counters["answer_bytes"] = answer;
}

void BM_EngineTextIdRoundTrip(benchmark::State &state) {
    init_channels();
    vqx_bench::engine e;
    channel c;
    if (!bench_engine_connect(state, &e, &c)) return;
    uint32_t answer = access_id_answer_size(&c);
    if (answer == 0) {
        state.SkipWithError("bad answer to id");
        return;
    }
    bench_id_round_trips(state, &c, answer, "bad answer to id");
}
BENCHMARK(BM_EngineTextIdRoundTrip)->UseRealTime();

// The peer of the text "id": 4 bytes in, the engine's answer size out.
void BM_BareTcpEchoIdSizes(benchmark::State &state) {
    init_channels();
    uint32_t answer = 0;
    {
        vqx_bench::engine e;
        std::string why;
        channel c;
        if (!e.open(&why) || !c.connect(e.port) || (answer = access_id_answer_size(&c)) == 0) {
            state.SkipWithError("cannot learn the size of the answer to id");
            return;
        }
    }
    echo_server server(4, answer);
    channel c;
    if (!c.connect(server.port())) {
        state.SkipWithError("cannot connect to the echo server");
        return;
    }
    bench_id_round_trips(state, &c, answer, "echo failed");
}
BENCHMARK(BM_BareTcpEchoIdSizes)->UseRealTime();

} // namespace
