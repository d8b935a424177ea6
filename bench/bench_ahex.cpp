// A logging-memory page through the ZT645 driver (request 8: page state 0410 and page read 0411,
// a 781-character answer, three times for the window of a one-page memory) beside a bare
// socket writing the same request lines and reading the same answers from the same emulator in
// the same run. The ratio of the two times is the cost of the driver (receiver, LRC, echo
// checks, page decoding and the record parser).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bench_comm.h"
#include "ahex/panel.h"
#include "ahex/zt645.h"
#include "ahex_emu.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"

namespace {

ahex_emu::emu_server &bench_ahex_emulator() {
    static ahex_emu::emu_server server;
    static std::once_flag once;
    std::call_once(once, [] {
        server.with_panel([](ahex_emu::emu_panel &p) {
            p.pages.assign(1, std::vector<uint8_t>(256, 0xFF));
            const uint8_t page0[] = {0, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8, 0x3E, 0x70};
            std::copy(std::begin(page0), std::end(page0), p.pages[0].begin());
        });
        server.start_tcp();
        bench_comm::library_once();
        (void)inet_path_kind("tcp/", nullptr);
        comm_device_register_transport(&comm_transport_inet);
    });
    return server;
}

void BM_AhexPageWindow_Driver(benchmark::State &state) {
    const std::string path =
        "inet:tcp/127.0.0.1/" + std::to_string(bench_ahex_emulator().port());
    comm_device_t ch;
    comm_device_init(&ch);
    void *ctx = nullptr;
    dev_driver_open_t open{&ch, path.c_str(), nullptr};
    if (comm_device_create(&ch, path.c_str()) != 0 ||
        driver_object_create(&ctx, &dev_zt645_driver) != 0 ||
        dev_zt645_driver.open(ctx, &open) != 0 || comm_device_open(&ch, path.c_str(), 0) != 0) {
        state.SkipWithError("driver open failed");
    } else {
        static_cast<panel_ctx_t *>(ctx)->page_count = 1;
        static_cast<panel_ctx_t *>(ctx)->link.identified = true;
        for (auto _ : state) {
            panel_log_read_t in{0, 1, 0, 0};
            panel_log_list_t list{};
            dev_driver_request_t r = dev_request_make<panel_log_read_request>(&in, &list);
            if (dev_zt645_driver.call(ctx, &r) != 0 || list.count != 2) {
                state.SkipWithError("page read failed");
                break;
            }
            free(list.records);
        }
        dev_zt645_driver.close(ctx);
    }
    driver_object_destroy(&ctx, &dev_zt645_driver);
    comm_device_destroy(&ch);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AhexPageWindow_Driver)->UseRealTime();

// The same three exchanges of request and answer lines on a bare socket.
void BM_AhexPageWindow_Bare(benchmark::State &state) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(bench_ahex_emulator().port());
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
        return;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const std::string state_request = ahex_emu::line("041000" "0000").substr(0);
    const std::string page_request = ahex_emu::line("041100" "00");
    std::string pending;
    char buf[4096];
    auto exchange = [&](const std::string &request) {
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
            return false;
        }
        for (;;) {
            const size_t end = pending.find("\r\n");
            if (end != std::string::npos) {
                pending.erase(0, end + 2);
                return true;
            }
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            pending.append(buf, size_t(n));
        }
    };
    for (auto _ : state) {
        for (int page = 0; page < 3; page++) {
            if (!exchange(state_request) || !exchange(page_request)) {
                state.SkipWithError("exchange failed");
                break;
            }
        }
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AhexPageWindow_Bare)->UseRealTime();

} // namespace
