// The web server under clients that hold connections, over loopback: how long a correct
// request from another address (127.0.0.2) waits while 127.0.0.1 keeps 50 connections that send
// a header line every 5 s and 50 that never send a TLS hello (goal: answered within 1 s), and
// while ten wrong passwords of one login wait out their refusal delays. A request unanswered
// after a minute counts with a minute.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_engine.h"

namespace {

using clock_type = std::chrono::steady_clock;

uint16_t g_port = 0;
uint16_t g_tls_port = 0;
bool g_tls = false;
std::string g_pem; // certificate and key of the HTTPS port

constexpr const char *k_web_user = "ola";
constexpr const char *k_web_password = "haslo123";
constexpr const char *k_other_user = "web";

void configure_site(cfg_node_t *tree) {
    cfg_set_string_at(tree, "www2", "enable", "1");
    cfg_set_int_at(tree, "www2", "port", g_port);
    cfg_set_int_at(tree, "www2", "port_ssl", g_tls_port);
    cfg_set_int_at(tree, "www2", "ssl", g_tls ? 1 : 0);
    cfg_set_string_at(tree, "www2", "address", "127.0.0.1");
    const std::string digest = vqx_bench::password_digest(k_web_password);
    const char *users[2][3] = {{"user/2", "2", k_web_user}, {"user/3", "3", k_other_user}};
    for (const auto &u : users) {
        cfg_set_string_at(tree, u[0], "id", u[1]);
        cfg_set_string_at(tree, u[0], "login", u[2]);
        cfg_set_string_at(tree, u[0], "rights", "e");
        cfg_set_string_at(tree, u[0], "password", digest.c_str());
    }
}

// A connection to the engine's port from the source address (host order).
int connect_from(uint32_t source, uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(source);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr *>(&s), sizeof s) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The longest wait for an answer: a request still unanswered then counts with this time.
constexpr int k_wait_ms = 60000;

// Sends the request from the source address and reads the answer until the server closes or
// sends the whole head; the milliseconds it took (k_wait_ms when none came by then), or -1
// when the server closed without an answer.
double timed_request(uint32_t source, const std::string &request) {
    auto t0 = clock_type::now();
    auto deadline = t0 + std::chrono::milliseconds(k_wait_ms);
    int fd = connect_from(source, g_port);
    if (fd < 0) return -1;
    std::string answer;
    bool late = false;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buf[4096];
        while (answer.find("\r\n\r\n") == std::string::npos) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                late = true;
                break;
            }
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (late) return k_wait_ms;
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return -1;
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

bool make_certificate(const std::filesystem::path &dir) {
    const std::string key = (dir / "key.pem").string();
    const std::string cert = (dir / "cert.pem").string();
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " +
                            cert + " -days 30 -subj /CN=127.0.0.1 >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0) return false;
    std::ofstream pem(g_pem, std::ios::binary);
    pem << std::ifstream(cert).rdbuf() << std::ifstream(key).rdbuf();
    return static_cast<bool>(pem);
}

struct site {
    vqx_bench::engine engine;
    std::string why;
    std::filesystem::path pem_dir;
    ~site() {
        std::error_code ec;
        if (!pem_dir.empty()) std::filesystem::remove_all(pem_dir, ec);
    }

    bool start(bool tls) {
        g_tls = tls;
        g_port = vqx_bench::free_port();
        g_tls_port = tls ? vqx_bench::free_port() : 0;
        if (tls) {
            char dir[] = "/tmp/vqxs_bench_pem_XXXXXX";
            if (mkdtemp(dir) == nullptr) return false;
            pem_dir = dir;
            g_pem = std::string(dir) + "/vqx_www.pem";
            if (!make_certificate(dir)) {
                why = "cannot make a certificate (openssl)";
                return false;
            }
        }
        if (tls)
            engine.prepare = [](const std::filesystem::path &home) {
                // The web folder of the benchmark engine's home (its folders are d0, d1, ...).
                std::filesystem::copy_file(g_pem, home / "d11" / "vqx_www.pem");
            };
        if (!engine.open(&why, nullptr, configure_site)) return false;
        if (timed_request(INADDR_LOOPBACK, "GET /login.html HTTP/1.1\r\nHost: a\r\n\r\n") < 0) {
            why = "the web server does not answer";
            return false;
        }
        return true;
    }
};

// 127.0.0.1's clients: slow ones send a header line every 5 s, silent ones nothing; each is
// opened again when the server closes it, so the load stays while the benchmark runs.
struct holders {
    std::atomic<bool> stop{false};
    std::thread thread;
    std::atomic<int> reopened{0};

    void start(int slow, int silent) {
        thread = std::thread([this, slow, silent] { run(slow, silent); });
    }
    void run(int slow, int silent) {
        struct held {
            int fd;
            bool slow;
            clock_type::time_point next;
        };
        std::vector<held> all;
        auto open_one = [&](bool is_slow) {
            uint16_t port = is_slow || !g_tls ? g_port : g_tls_port;
            int fd = connect_from(INADDR_LOOPBACK, port);
            if (fd >= 0 && is_slow) {
                const char line[] = "GET /login.html HTTP/1.1\r\n";
                send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
            }
            return held{fd, is_slow, clock_type::now() + std::chrono::seconds(5)};
        };
        for (int i = 0; i < slow + silent; ++i)
            all.push_back(open_one(i < slow));
        while (!stop) {
            std::vector<pollfd> p;
            for (const held &h : all)
                p.push_back({h.fd, POLLIN, 0});
            poll(p.data(), p.size(), 50);
            auto now = clock_type::now();
            for (size_t i = 0; i < all.size(); ++i) {
                bool closed = all[i].fd < 0;
                if (!closed && (p[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    char buf[4096];
                    closed = recv(all[i].fd, buf, sizeof buf, MSG_DONTWAIT) <= 0;
                }
                if (!closed && all[i].slow && now >= all[i].next) {
                    const char line[] = "X-Slow: 1\r\n";
                    closed = send(all[i].fd, line, sizeof line - 1, MSG_NOSIGNAL) <= 0;
                    all[i].next = now + std::chrono::seconds(5);
                }
                if (closed) {
                    if (all[i].fd >= 0) ::close(all[i].fd);
                    all[i] = open_one(all[i].slow);
                    ++reopened;
                }
            }
        }
        for (const held &h : all)
            if (h.fd >= 0) ::close(h.fd);
    }
    ~holders() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

void BM_Www2HeldConnections_CorrectRequestWaits(benchmark::State &state) {
    site s;
    if (!s.start(true)) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    holders h;
    h.start(50, 50);
    // The holders connect and take what workers they get.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const uint32_t other = INADDR_LOOPBACK + 1; // 127.0.0.2
    double worst = 0;
    for (auto _ : state) {
        double ms = timed_request(other, "GET /login.html HTTP/1.1\r\nHost: a\r\n\r\n");
        if (ms < 0) {
            state.SkipWithError("no answer");
            return;
        }
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    state.counters["worst_ms"] = worst;
    state.counters["holders_reopened"] = h.reopened.load();
}

// Ten wrong passwords of one login at once (Basic credentials of the data interface), then
// a correct request of another account: the time it waits.
void BM_Www2LoginDelay_CorrectRequestWaits(benchmark::State &state) {
    site s;
    if (!s.start(false)) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    auto basic = [](const char *user, const char *password) {
        std::string raw = std::string(user) + ":" + password;
        static const char *const k =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        size_t i = 0;
        for (; i + 2 < raw.size(); i += 3) {
            unsigned v = (static_cast<unsigned char>(raw[i]) << 16) |
                         (static_cast<unsigned char>(raw[i + 1]) << 8) |
                         static_cast<unsigned char>(raw[i + 2]);
            for (int j = 18; j >= 0; j -= 6)
                out += k[(v >> j) & 63];
        }
        if (i < raw.size()) {
            unsigned v = static_cast<unsigned char>(raw[i]) << 16;
            if (i + 1 < raw.size()) v |= static_cast<unsigned char>(raw[i + 1]) << 8;
            out += k[(v >> 18) & 63];
            out += k[(v >> 12) & 63];
            out += i + 1 < raw.size() ? k[(v >> 6) & 63] : '=';
            out += '=';
        }
        return "GET /json/nothing.json HTTP/1.1\r\nHost: a\r\nAuthorization: Basic " + out +
               "\r\n\r\n";
    };
    const std::string wrong = basic(k_other_user, "zle");
    const std::string right = basic(k_web_user, k_web_password);
    double worst = 0;
    for (auto _ : state) {
        std::vector<std::thread> refused;
        for (int i = 0; i < 10; ++i)
            refused.emplace_back([&] { timed_request(INADDR_LOOPBACK, wrong); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        double ms = timed_request(INADDR_LOOPBACK + 1, right);
        for (std::thread &t : refused)
            t.join();
        if (ms < 0) {
            state.SkipWithError("no answer");
            return;
        }
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
}

} // namespace

BENCHMARK(BM_Www2HeldConnections_CorrectRequestWaits)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Www2LoginDelay_CorrectRequestWaits)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
