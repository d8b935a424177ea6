// The ZT620A state read (request 7: command 65 with its acknowledge handshake, answer 66 of 82
// bytes and its sum byte, converted into the state record) through the driver, beside a bare
// write-and-read of the same bytes on the same socketpair in the same run. A responder thread
// plays the controller on the other end for both. The ratio of the two times is the cost of the
// driver (channel layer, lock, receive checks, sum mode and the block conversion).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "bench_comm.h"
#include "common/comm/comm.h"
#include "zt620/zt620a.h"

namespace {

int g_driver_fd = -1; // the master's end of the socketpair

bool read_all(int fd, void *buf, size_t n, int timeout_ms) {
    auto *p = static_cast<uint8_t *>(buf);
    size_t got = 0;
    while (got < n) {
        pollfd q{fd, POLLIN, 0};
        if (poll(&q, 1, timeout_ms) <= 0) return false;
        const ssize_t r = read(fd, p + got, n - got);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

bool write_all(int fd, const void *buf, size_t n) {
    const auto *p = static_cast<const uint8_t *>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd, p + done, n - done);
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

int bench_read(void *, uint32_t *length, void *buf, uint32_t timeout, comm_param *) {
    const bool ok = read_all(g_driver_fd, buf, *length, int(timeout));
    if (!ok) *length = 0;
    return ok ? 0 : 1460;
}
int bench_write(void *, uint32_t *length, const void *buf, uint32_t, comm_param *) {
    return write_all(g_driver_fd, buf, *length) ? 0 : 109;
}
int bench_flush(void *, comm_param *) { return 0; }
int bench_control(void *, uint32_t, uint32_t, void *) { return COMM_E_NOT_IMPLEMENTED; }

const comm_transport_t bench_zt620_transport = {
    .prefix = "benchzt620:",
    .read_ex = bench_read,
    .write_ex = bench_write,
    .flush = bench_flush,
    .control = bench_control,
};

std::string header(uint8_t address, uint8_t command, uint16_t size) {
    const uint8_t control = uint8_t(0x100 - ((address + command + (size & 0xFF) + (size >> 8)) & 0xFF));
    const char h[7] = {0x61, char(address), char(command), char(size & 0xFF), char(size >> 8), char(control), 0x62};
    return std::string(h, 7);
}

// The controller: acknowledges every header, takes the footer, answers command 65 with the
// 82-byte state block and its sum.
struct responder {
    int fds[2] = {-1, -1};
    std::thread thread;
    std::string answer;

    responder() {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        g_driver_fd = fds[0];
        std::string block(82, '\0');
        for (size_t i = 0; i < block.size(); i++) block[i] = char(i * 3);
        unsigned sum = 0;
        for (char c : block) sum += uint8_t(c);
        answer = header(0, 66, 83) + block + char(sum);
        thread = std::thread([this] {
            const std::string ack = header(0, 0x63, 0);
            uint8_t h[6], footer;
            while (read_all(fds[1], h, sizeof h, -1)) {
                if (!write_all(fds[1], ack.data(), ack.size()) || !read_all(fds[1], &footer, 1, -1)) return;
                if (!write_all(fds[1], answer.data(), answer.size())) return;
            }
        });
        thread.detach();
    }
};

responder &bench_zt620_peer() {
    static responder peer;
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        comm_device_register_transport(&bench_zt620_transport);
    });
    return peer;
}

void BM_Zt620aStateRead_Driver(benchmark::State &state) {
    bench_zt620_peer();
    comm_device_t ch;
    comm_device_init(&ch);
    void *ctx = nullptr;
    const uint32_t address = 12;
    dev_driver_open_t open{&ch, "benchzt620:x", &address};
    if (comm_device_create(&ch, "benchzt620:x") != 0 || driver_object_create(&ctx, &dev_zt620a_driver) != 0 ||
        dev_zt620a_driver.open(ctx, &open) != 0 || comm_device_open(&ch, "benchzt620:x", 0) != 0) {
        state.SkipWithError("driver open failed");
    } else {
        static_cast<zt620a_ctx_t *>(ctx)->layout = 8;
        for (auto _ : state) {
            zt620a_state_t s{};
            dev_driver_request_t r = dev_request_make<zt620a_state_request>(&s);
            if (dev_zt620a_driver.call(ctx, &r) != 0) {
                state.SkipWithError("state read failed");
                break;
            }
            benchmark::DoNotOptimize(s);
        }
    }
    driver_object_destroy(&ctx, &dev_zt620a_driver);
    comm_device_destroy(&ch);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Zt620aStateRead_Driver)->UseRealTime();

// The same bytes written and read on the same socketpair, without the driver.
void BM_Zt620aStateRead_Bare(benchmark::State &state) {
    const responder &peer = bench_zt620_peer();
    const std::string h = header(0x12, 65, 0);
    uint8_t ack[7], answer[7 + 83];
    for (auto _ : state) {
        if (!write_all(g_driver_fd, h.data(), 6) || !read_all(g_driver_fd, ack, sizeof ack, 4000) ||
            !write_all(g_driver_fd, h.data() + 6, 1) || !read_all(g_driver_fd, answer, peer.answer.size(), 4000)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Zt620aStateRead_Bare)->UseRealTime();

} // namespace
