// "/json/current_data.json" of the web data interface with 5,000 variables, over loopback, beside
// civetweb serving a static file of the same bytes in the same run (one request per
// connection, as scripts poll). Goal: the data interface at least half the static file's rate.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <civetweb.h>

#include <fstream>
#include <string>

#include "bench_engine.h"

namespace {

constexpr int kVariables = 5000;
uint16_t g_web_port = 0;

void configure_site(cfg_node_t *tree) {
    cfg_set_string_at(tree, "www2", "enable", "1");
    cfg_set_int_at(tree, "www2", "port", g_web_port);
    cfg_set_int_at(tree, "www2", "port_ssl", 0);
    cfg_set_int_at(tree, "www2", "ssl", 0);
    cfg_set_string_at(tree, "www2", "address", "127.0.0.1");
    for (int i = 0; i < kVariables; i++) {
        const std::string section = "user_var/" + std::to_string(i + 1);
        const std::string name = "Kotłownia/temperatura_" + std::to_string(i);
        cfg_set_string_at(tree, section.c_str(), "name", name.c_str());
        cfg_set_string_at(tree, section.c_str(), "info", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7");
        cfg_set_string_at(tree, section.c_str(), "type", "1");
    }
}

// One GET on a new connection; the whole answer (head and body), empty on failure.
std::string fetch(uint16_t port, const char *path) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        const std::string request = std::string("GET ") + path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buf[65536];
            for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
                answer.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

std::string body_of(const std::string &answer) {
    size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

struct site {
    vqx_bench::engine engine;
    mg_context *static_server = nullptr;
    uint16_t static_port = 0;
    std::string why;
    size_t bytes = 0;

    bool start() {
        g_web_port = vqx_bench::free_port();
        if (!engine.open(&why, nullptr, configure_site)) return false;
        const std::string body = body_of(fetch(g_web_port, "/json/current_data.json"));
        if (body.find("temperatura_4999") == std::string::npos) {
            why = "no answer with every variable";
            return false;
        }
        bytes = body.size();
        // The same bytes as a file of a civetweb of its own.
        std::ofstream(engine.home / "current_data.json", std::ios::binary) << body;
        static_port = vqx_bench::free_port();
        const std::string root = engine.home.string();
        const std::string listen = "127.0.0.1:" + std::to_string(static_port);
        const char *options[] = {"document_root", root.c_str(),  "listening_ports",
                                 listen.c_str(),  "num_threads", "4",
                                 nullptr};
        mg_callbacks callbacks{};
        static_server = mg_start(&callbacks, nullptr, options);
        if (static_server == nullptr || body_of(fetch(static_port, "/current_data.json")) != body) {
            why = "the static file server does not answer";
            return false;
        }
        return true;
    }
    ~site() {
        if (static_server != nullptr) mg_stop(static_server);
    }
};

// The engine is opened and closed by each benchmark (closing it from a static destructor at
// exit would meet the library's own statics already gone).
void run(benchmark::State &state, int kind) {
    site s;
    if (!s.start()) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    const uint16_t port = kind == 1 ? s.static_port : g_web_port;
    const char *path = kind == 0   ? "/json/current_data.json"
                       : kind == 1 ? "/current_data.json"
                                   : "/json/nothing.json";
    const size_t bytes = kind == 2 ? 2 : s.bytes;
    for (auto _ : state) {
        std::string answer = fetch(port, path);
        if (answer.size() < bytes) {
            state.SkipWithError("short answer");
            return;
        }
        benchmark::DoNotOptimize(answer.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Www2CurrentData_DataInterface(benchmark::State &state) {
    run(state, 0);
}
void BM_Www2CurrentData_StaticFile(benchmark::State &state) {
    run(state, 1);
}
// The router's own cost: an address of the data interface with an empty answer.
void BM_Www2CurrentData_EmptyAnswer(benchmark::State &state) {
    run(state, 2);
}

} // namespace

BENCHMARK(BM_Www2CurrentData_DataInterface)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Www2CurrentData_StaticFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Www2CurrentData_EmptyAnswer)->Unit(benchmark::kMicrosecond)->UseRealTime();
