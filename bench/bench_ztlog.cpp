// 500 Wi-Fi loggers reporting to one "udps:" device: datagrams taken per second through the
// transport and the logger server's verify callback into the clients' queues, beside a bare
// recvmmsg loop receiving the same datagrams (same sizes, same sender, same bursts) in the same
// run; and the CPU time of the decoding work of one full service (a register report, a memory
// of 508 pages with their check words, the records of every sample).
//
// Each iteration sends one report of every logger, in groups of 50 sent as the receiver has
// taken the group before (or 200 ms passed). The ratio of the two "items_per_second" rates is
// the cost of the channel layer and the verify. "lost" counts what never reached a receiver:
// for the logger server, what no client took out of its queue (waited for after the run).
#include "bench_comm.h"
#include "ztdp/zt512.h"
#include "ztdp/zt512_wire.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztlog_server.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "common/comm/udps.h"

namespace {

constexpr uint32_t bench_ztlog_loggers = 500;

std::vector<uint8_t> bench_ztlog_report(uint16_t serial) {
    uint8_t p[300];
    ztdp_packet_init(p, sizeof p, ZTDP_MODE_NOTIFY, ZT512_TYPE_REGISTERS);
    const uint8_t session[4] = {1, 2, 3, 4};
    ztdp_add_option(p, sizeof p, ZTDP_OPT_SESSION, session, 4);
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, "ZT-512", 6);
    const uint8_t s[2] = {uint8_t(serial >> 8), uint8_t(serial)};
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, s, 2);
    const uint8_t level[2] = {0, 2};
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_FEATURE_LEVEL, level, 2);
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_RELAY_TEXT2, "Bench", 5);
    const uint8_t check[2] = {0, 1};
    ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2);
    uint8_t regs[2 + 2 * ZT512_REGISTERS] = {0, ZT512_REGISTERS};
    ztdp_add_data(p, sizeof p, regs, sizeof regs);
    ztdp_add_checksum(p, sizeof p);
    return std::vector<uint8_t>(p, p + ztdp_packet_length(p));
}

const std::vector<std::vector<uint8_t>> &bench_ztlog_reports() {
    static const auto reports = [] {
        std::vector<std::vector<uint8_t>> r;
        for (uint32_t i = 1; i <= bench_ztlog_loggers; ++i)
            r.push_back(bench_ztlog_report(uint16_t(i)));
        return r;
    }();
    return reports;
}

int bench_ztlog_sender() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return fd;
}

// The count of datagrams a receiver has taken, and the one thread that waits for it to reach
// a target: the receiver wakes the waiter only when it reaches the target, so the waiting costs
// neither side a spinning processor.
struct bench_ztlog_counter {
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> target{UINT64_MAX};
    std::mutex lock;
    std::condition_variable reached;

    void add(uint64_t n) {
        uint64_t now = count.fetch_add(n) + n;
        if (now >= target.load()) {
            std::lock_guard<std::mutex> g(lock);
            reached.notify_one();
        }
    }
    // Waits until the count has reached want (or 200 ms pass); the count reached.
    uint64_t wait(uint64_t want) {
        std::unique_lock<std::mutex> g(lock);
        target = want;
        reached.wait_for(g, std::chrono::milliseconds(200), [&] { return count.load() >= want; });
        target = UINT64_MAX;
        return count.load();
    }
};

// One report of every logger, in groups of 50 each sent once the receiver has taken the one
// before (the socket's default receive buffer would drop a whole burst of 500 on either side).
void bench_ztlog_burst(int fd, uint16_t port, bench_ztlog_counter &count, uint64_t *sent) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto &reports = bench_ztlog_reports();
    for (size_t i = 0; i < reports.size(); ++i) {
        sendto(fd, reports[i].data(), reports[i].size(), 0, reinterpret_cast<sockaddr *>(&a),
               sizeof a);
        ++*sent;
        if ((i + 1) % 50 == 0) count.wait(*sent);
    }
}

// The logger server's clients drain their queues as a service starts: waiting for the report
// as long as the ZT512 service does (500 ms), counting what they took.
std::atomic<uint64_t> bench_ztlog_served{0};
void bench_ztlog_serve(void *, ztlog_client_t *client) {
    uint8_t buf[256];
    uint32_t length = 0;
    if (ztlog_client_receive(client, buf, &length, 500) == 0) bench_ztlog_served++;
}
const ztlog_hooks_t bench_ztlog_hooks = {nullptr, nullptr, bench_ztlog_serve, nullptr, nullptr};

struct bench_ztlog_counting {
    ztlog_server_t *server = nullptr;
    bench_ztlog_counter taken;
    static bool take(void *user, const sock_addr_t *from, const void *data, uint32_t size,
                     object_fifo_t **out) {
        auto *c = static_cast<bench_ztlog_counting *>(user);
        bool ok = ztlog_client_verify(c->server, from, data, size, out);
        if (ok) c->taken.add(1);
        return ok;
    }
};

void BM_ztlog_udps_verify(benchmark::State &state) {
    static const bool channels = [] {
        bench_comm::library_once();
        comm_device_register_transport(&comm_transport_inet);
        comm_device_register_transport(&comm_transport_udps);
        return true;
    }();
    (void)channels;
    ztlog_server_t server;
    ztlog_server_init(&server, &zt512_member, &bench_ztlog_hooks, nullptr);
    server.mode = ZTLOG_MODE_UDPS;
    bench_ztlog_counting counting;
    counting.server = &server;
    comm_device_t dev;
    comm_device_init(&dev);
    uint16_t port = 0;
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(probe, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(probe, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    close(probe);
    std::string path = "udps:127.0.0.1/" + std::to_string(port);
    if (comm_device_create(&dev, path.c_str()) != 0 || comm_device_open(&dev, path.c_str(), 0) != 0) {
        state.SkipWithError("udps: channel");
        return;
    }
    server.comm = &dev;
    comm_udps_receiver_t r{bench_ztlog_counting::take, &counting};
    comm_device_control(&dev, COMM_CTL_ADD_RECEIVER_FIRST, sizeof r, &r);
    int fd = bench_ztlog_sender();
    // The first burst makes the 500 clients and their threads.
    bench_ztlog_served = 0;
    uint64_t warm = 0;
    bench_ztlog_burst(fd, port, counting.taken, &warm);
    counting.taken.wait(warm);
    counting.taken.count = 0;
    for (int i = 0; i < 200 && bench_ztlog_served.load() < warm; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bench_ztlog_served = 0;
    uint64_t sent = 0;
    for (auto _ : state) {
        bench_ztlog_burst(fd, port, counting.taken, &sent);
        counting.taken.wait(sent);
    }
    uint64_t got = counting.taken.count.load();
    state.SetItemsProcessed(int64_t(got));
    // Outside the timing: every datagram taken must reach its client.
    for (int i = 0; i < 200 && bench_ztlog_served.load() < sent; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.counters["lost"] = double(sent) - double(bench_ztlog_served.load());
    state.counters["clients"] = double(server.clients.size());
    close(fd);
    ztlog_server_stop(&server);
    comm_device_close(&dev);
    comm_device_destroy(&dev);
    ztlog_server_fini(&server);
}
BENCHMARK(BM_ztlog_udps_verify)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ztlog_bare_recvmmsg(benchmark::State &state) {
    int rx = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(rx, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(rx, reinterpret_cast<sockaddr *>(&a), &len);
    uint16_t port = ntohs(a.sin_port);
    timeval tv{0, 100000};
    setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    bench_ztlog_counter taken;
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        constexpr int batch = 64;
        static uint8_t bufs[batch][1024];
        mmsghdr msgs[batch];
        iovec iov[batch];
        sockaddr_in from[batch];
        while (!stop) {
            for (int i = 0; i < batch; ++i) {
                iov[i] = {bufs[i], sizeof bufs[i]};
                msgs[i] = {};
                msgs[i].msg_hdr.msg_iov = &iov[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
                msgs[i].msg_hdr.msg_name = &from[i];
                msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            }
            int n = recvmmsg(rx, msgs, batch, MSG_WAITFORONE, nullptr);
            if (n > 0) taken.add(uint64_t(n));
        }
    });
    int fd = bench_ztlog_sender();
    uint64_t sent = 0;
    for (auto _ : state) {
        bench_ztlog_burst(fd, port, taken, &sent);
        taken.wait(sent);
    }
    stop = true;
    receiver.join();
    state.SetItemsProcessed(int64_t(taken.count.load()));
    state.counters["lost"] = double(sent - taken.count.load());
    close(fd);
    close(rx);
}
BENCHMARK(BM_ztlog_bare_recvmmsg)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The decoding work of one full service: the report's registers and status block, a memory of
// 508 used pages of 30 pairs each, and the records they give.
void BM_zt512_service_decoding(benchmark::State &state) {
    std::vector<uint8_t> image(ZT512_IMAGE_SIZE, 0);
    uint32_t minute = 100;
    for (uint32_t p = ZT512_RING_FIRST; p < ZT512_PAGES; ++p) {
        uint8_t *page = image.data() + p * ZT512_PAGE_SIZE;
        page[0] = 0x81;
        page[1] = 10;
        page[2] = uint8_t(minute);
        page[3] = uint8_t(minute >> 8);
        page[4] = uint8_t(minute >> 16);
        page[5] = 30;
        for (int k = 0; k < 30; ++k) {
            page[8 + 4 * k] = uint8_t(200 + k);
            page[10 + 4 * k] = uint8_t(100 + k);
            page[11 + 4 * k] = 1;
        }
        uint16_t sum = 0;
        for (int i = 0; i < 128; ++i)
            if (i != 6 && i != 7) sum = uint16_t(sum + page[i]);
        page[6] = uint8_t(sum);
        page[7] = uint8_t(sum >> 8);
        minute += 300;
    }
    const std::vector<uint8_t> report = bench_ztlog_report(7);
    for (auto _ : state) {
        zt512_ctx_t ctx;
        ctx.mode = ZTLOG_MODE_UDPS;
        zt512_client_t client;
        zt512_decode_packet(&ctx, &client, report.data(), uint32_t(report.size()), 0, nullptr, 0);
        uint32_t previous = 0, pages = 0;
        std::vector<zt512_record_t> records;
        zt512_pages_decode(image.data(), ZT512_RING_FIRST, &client.data.status, &previous,
                           &records, &pages);
        benchmark::DoNotOptimize(records.data());
        if (records.size() != 508u * 30u) state.SkipWithError("records missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 508 * 30);
}
BENCHMARK(BM_zt512_service_decoding)->Unit(benchmark::kMicrosecond);

} // namespace
