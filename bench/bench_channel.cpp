// TCP round trips over loopback: 64 bytes out, the same 64 bytes back from an echo server,
// through an "inet:" channel beside a bare socket on the same echo server in the same run.
// The ratio of the two times is the cost of the channel layer (waits, abort event, codes).
#include "bench_comm.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both benchmarks send this size, which keeps their times comparable.
constexpr size_t k_message = 64;

// Echo server with one blocking thread per connection; lives for the whole program.
class echo_server {
  public:
    // Binds to port 0 of the loopback address, so the system picks a free port. If bind or listen
    // fails, port_ stays 0 and no accept thread starts. The detached thread uses this object,
    // which therefore has to outlive it.
    echo_server() {
        listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listen_fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(listen_fd_, 16) != 0)
            return;
        // Reads back the port the system chose, which clients get from port().
        socklen_t len = sizeof a;
        getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        std::thread([this] { accept_loop(); }).detach();
    }
    uint16_t port() const { return port_; }

  private:
    void accept_loop() {
        for (;;) {
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::thread([fd] { serve(fd); }).detach();
        }
    }
    // Echoes whatever each recv returns without waiting for a whole message, so a reply may reach
    // the client in pieces. End of stream or an error closes the socket.
    static void serve(int fd) {
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char buf[4096];
        for (;;) {
            ssize_t r = recv(fd, buf, sizeof buf, 0);
            if (r <= 0) break;
            ssize_t done = 0;
            // send may take only part of the data: if 40 of 64 bytes go out, the next pass sends
            // the remaining 24 from offset 40. MSG_NOSIGNAL turns a closed peer into an error
            // return; a SIGPIPE would by default end the whole benchmark process.
            while (done < r) {
                ssize_t w = send(fd, buf + done, static_cast<size_t>(r - done), MSG_NOSIGNAL);
                if (w <= 0) {
                    close(fd);
                    return;
                }
                done += w;
            }
        }
        close(fd);
    }

    int listen_fd_ = -1;
    uint16_t port_ = 0;
};

// The server starts on the first call, from whichever benchmark runs first, and both then use the
// same one.
echo_server &server() {
    static echo_server s;
    return s;
}

// The benchmark library may call a benchmark function several times to settle the iteration count,
// so the set-up is held to one run per process.
void channel_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        // Naming the module's function links it in, so the row below is present.
        (void)inet_path_kind("tcp/", nullptr);
        comm_device_register_transport(&comm_transport_inet);
    });
}

void BM_EchoRoundTrip_BareSocket(benchmark::State &state) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(server().port());
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
        return;
    }
    // Nagle's algorithm is switched off here, in the echo server and on the channel, so that it
    // delays neither measurement.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<char> out(k_message, 'a'), in(k_message);
    for (auto _ : state) {
        if (send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
            state.SkipWithError("send failed");
            break;
        }
        size_t got = 0;
        // TCP keeps no message boundaries, so the reply is gathered until all 64 bytes are in, for
        // example 20 and then 44. A closed connection or an error leaves got short, which the
        // check below reports.
        while (got < in.size()) {
            ssize_t r = recv(fd, in.data() + got, in.size() - got, 0);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        if (got != in.size()) {
            state.SkipWithError("recv failed");
            break;
        }
        benchmark::DoNotOptimize(in.data());
    }
    close(fd);
}
// Wall time is used because the thread spends much of a round trip blocked on the echo, which its
// CPU time would not show.
BENCHMARK(BM_EchoRoundTrip_BareSocket)->UseRealTime();

void BM_EchoRoundTrip_InetChannel(benchmark::State &state) {
    channel_library();
    std::string path = "inet:tcp/127.0.0.1:" + std::to_string(server().port());
    comm_device_t ch;
    comm_device_init(&ch);
    // The open is tried only after a successful create; the device is destroyed on either failure,
    // as it is after a full run.
    if (comm_device_create(&ch, path.c_str()) != 0 || comm_device_open(&ch, path.c_str(), 0) != 0) {
        state.SkipWithError("channel open failed");
        comm_device_destroy(&ch);
        return;
    }
    // One byte wide to match the length of 1 passed with it.
    uint8_t on = 1;
    comm_device_control(&ch, COMM_CTL_NODELAY, 1, &on);
    std::vector<char> out(k_message, 'a'), in(k_message);
    for (auto _ : state) {
        uint32_t n = k_message;
        if (comm_device_write(&ch, &n, out.data(), 5000) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        // Set again before the read because the write was given the address of n and may have
        // changed it.
        n = k_message;
        if (comm_device_read(&ch, &n, in.data(), 5000) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(in.data());
    }
    comm_device_destroy(&ch);
}
BENCHMARK(BM_EchoRoundTrip_InetChannel)->UseRealTime();

} // namespace
