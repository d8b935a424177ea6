// "/json/current_data.json" of the web data interface over loopback, beside civetweb serving a
// static file of the same bytes in the same run: one request per connection, as scripts poll,
// and requests on one kept-alive connection, as a browser and most clients send them (tcp_nodelay
// on for both servers). Goals: one request per connection at 5,000 variables at least half the
// static file's rate; kept alive at 1,000 variables at least 0.8 of it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <civetweb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_engine.h"

namespace {

int g_variables = 0;
uint16_t g_web_port = 0;

void configure_site(cfg_node_t *tree) {
    cfg_set_string_at(tree, "www2", "enable", "1");
    cfg_set_int_at(tree, "www2", "port", g_web_port);
    cfg_set_int_at(tree, "www2", "port_ssl", 0);
    cfg_set_int_at(tree, "www2", "ssl", 0);
    cfg_set_string_at(tree, "www2", "address", "127.0.0.1");
    for (int i = 0; i < g_variables; i++) {
        const std::string section = "user_var/" + std::to_string(i + 1);
        const std::string name = "Kotłownia/temperatura_" + std::to_string(i);
        cfg_set_string_at(tree, section.c_str(), "name", name.c_str());
        cfg_set_string_at(tree, section.c_str(), "info", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7");
        cfg_set_string_at(tree, section.c_str(), "type", "1");
    }
}

int connect_to(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One GET on a new connection; the whole answer (head and body), empty on failure.
std::string fetch(uint16_t port, const char *path) {
    int fd = connect_to(port);
    std::string answer;
    if (fd < 0) return answer;
    const std::string request =
        std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buf[65536];
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
            answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

// A client that keeps its connection while the server does: an answer is as long as its
// Content-Length says, or lasts until the server closes (then the next request connects
// again).
struct keep_alive_client {
    uint16_t port;
    int fd = -1;
    std::string buf;
    int connects = 0;

    explicit keep_alive_client(uint16_t p) : port(p) {}
    ~keep_alive_client() {
        if (fd >= 0) ::close(fd);
    }
    bool fill() {
        char chunk[65536];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<size_t>(n));
        return true;
    }
    // The body of the answer, empty on failure.
    std::string get(const char *path) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd < 0) {
                fd = connect_to(port);
                buf.clear();
                ++connects;
                if (fd < 0) return "";
            }
            const std::string request =
                std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            bool sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(request.size());
            size_t end = std::string::npos;
            while (sent && (end = buf.find("\r\n\r\n")) == std::string::npos)
                if (!fill()) break;
            if (end == std::string::npos) {
                // The server closed the connection kept: once more on a new one.
                ::close(fd);
                fd = -1;
                continue;
            }
            std::string head = buf.substr(0, end + 2);
            for (char &c : head)
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            size_t at = head.find("\r\ncontent-length:");
            bool closes = head.find("\r\nconnection: close") != std::string::npos;
            std::string body;
            if (at != std::string::npos) {
                size_t length = strtoul(head.c_str() + at + 17, nullptr, 10);
                while (buf.size() < end + 4 + length)
                    if (!fill()) return "";
                body = buf.substr(end + 4, length);
                buf.erase(0, end + 4 + length);
            } else {
                closes = true;
                while (fill()) {
                }
                body = buf.substr(end + 4);
            }
            if (closes) {
                ::close(fd);
                fd = -1;
            }
            return body;
        }
        return "";
    }
};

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

    bool start(int variables) {
        g_variables = variables;
        g_web_port = vqx_bench::free_port();
        if (!engine.open(&why, nullptr, configure_site)) return false;
        const std::string body = body_of(fetch(g_web_port, "/json/current_data.json"));
        const std::string last = "temperatura_" + std::to_string(variables - 1);
        if (body.find(last) == std::string::npos) {
            why = "no answer with every variable";
            return false;
        }
        bytes = body.size();
        // The same bytes as a file of a civetweb of its own.
        std::ofstream(engine.home / "current_data.json", std::ios::binary) << body;
        static_port = vqx_bench::free_port();
        const std::string root = engine.home.string();
        const std::string listen = "127.0.0.1:" + std::to_string(static_port);
        const char *options[] = {"document_root",
                                 root.c_str(),
                                 "listening_ports",
                                 listen.c_str(),
                                 "num_threads",
                                 "4",
                                 "enable_keep_alive",
                                 "yes",
                                 "tcp_nodelay",
                                 "1",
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

enum kind { data_interface, static_file, empty_answer };

const char *path_of(kind k) {
    return k == data_interface ? "/json/current_data.json"
           : k == static_file  ? "/current_data.json"
                               : "/json/nothing.json";
}

// The engine is opened and closed by each benchmark (closing it from a static destructor at
// exit would meet the library's own statics already gone).
void run(benchmark::State &state, kind k) {
    site s;
    if (!s.start(static_cast<int>(state.range(0)))) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    const uint16_t port = k == static_file ? s.static_port : g_web_port;
    const size_t bytes = k == empty_answer ? 2 : s.bytes;
    for (auto _ : state) {
        std::string answer = fetch(port, path_of(k));
        if (answer.size() < bytes) {
            state.SkipWithError("short answer");
            return;
        }
        benchmark::DoNotOptimize(answer.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The same on one connection kept alive; "connects" counts the connections it took per request
// (1 when the server closes after every answer).
void run_kept(benchmark::State &state, kind k) {
    site s;
    if (!s.start(static_cast<int>(state.range(0)))) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    keep_alive_client client(k == static_file ? s.static_port : g_web_port);
    const size_t bytes = k == empty_answer ? 2 : s.bytes;
    for (auto _ : state) {
        std::string body = client.get(path_of(k));
        if (body.size() != bytes) {
            state.SkipWithError("short answer");
            return;
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["connects"] =
        static_cast<double>(client.connects) / static_cast<double>(state.iterations());
}

void BM_Www2CurrentData_DataInterface(benchmark::State &state) {
    run(state, data_interface);
}
void BM_Www2CurrentData_StaticFile(benchmark::State &state) {
    run(state, static_file);
}
// The router's own cost: an address of the data interface with an empty answer.
void BM_Www2CurrentData_EmptyAnswer(benchmark::State &state) {
    run(state, empty_answer);
}
void BM_Www2CurrentDataKept_DataInterface(benchmark::State &state) {
    run_kept(state, data_interface);
}
void BM_Www2CurrentDataKept_StaticFile(benchmark::State &state) {
    run_kept(state, static_file);
}
void BM_Www2CurrentDataKept_EmptyAnswer(benchmark::State &state) {
    run_kept(state, empty_answer);
}

} // namespace

BENCHMARK(BM_Www2CurrentData_DataInterface)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Www2CurrentData_StaticFile)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Www2CurrentData_EmptyAnswer)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Www2CurrentDataKept_DataInterface)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Www2CurrentDataKept_StaticFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Www2CurrentDataKept_EmptyAnswer)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
