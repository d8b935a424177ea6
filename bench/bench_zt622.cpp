// ZT622 state read (request 4, mask 1|4|8|0x10|0x40 at level 28) over loopback UDP through the
// driver stack (the ZT622 driver, the Modbus master in its UDP framing, the "inet:" channel),
// against a minimal peer answering the identification and the state blocks of that level;
// beside a bare UDP socket exchanging datagrams of the same sizes with a bare peer in the same
// run. The ratio of the two rates is the cost of the driver stack, the block decoding included.
#include "zt622/zt622.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "modbus/modbus.h"

namespace {

constexpr uint32_t bench_zt622_level = 28;
constexpr uint8_t bench_zt622_mask = ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER |
                                     ZT622_BLOCK_SENSORS | ZT622_BLOCK_IO_CONFIG |
                                     ZT622_BLOCK_INPUTS;

int bench_zt622_socket(uint16_t *port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// The state answer to a mask (function 100, the two-byte length prefix, the blocks of the
// level in zeros: no module, nothing waiting).
std::vector<uint8_t> bench_zt622_state(uint8_t mask) {
    uint32_t n = 0;
    for (uint8_t bit = 1; bit != 0; bit = uint8_t(bit << 1))
        if (mask & bit) n += zt622_block_size(bit, bench_zt622_level);
    std::vector<uint8_t> a(3 + n, 0);
    a[0] = 100;
    a[1] = uint8_t(n >> 8);
    a[2] = uint8_t(n);
    return a;
}

// The basic device identification, or object 128 in its 80-byte form at the level.
std::vector<uint8_t> bench_zt622_identification(const uint8_t *pdu) {
    std::vector<uint8_t> a = {0x2B, 0x0E, pdu[2], 0x01, 0x00, 0x00};
    if (pdu[2] == 0x01) {
        const char *texts[3] = {"TOVRAN", "ZT-622", "1"};
        a.push_back(3);
        for (uint8_t k = 0; k < 3; ++k) {
            a.push_back(k);
            a.push_back(uint8_t(strlen(texts[k])));
            a.insert(a.end(), texts[k], texts[k] + strlen(texts[k]));
        }
        return a;
    }
    std::vector<uint8_t> o(80, 0);
    const uint8_t tail[6] = {1, 34, 1, bench_zt622_level, bench_zt622_level, bench_zt622_level};
    std::memcpy(o.data() + 30, tail, sizeof tail);
    a.insert(a.end(), {0x01, 128, uint8_t(o.size())});
    a.insert(a.end(), o.begin(), o.end());
    return a;
}

// A peer for the whole program: in Modbus mode it answers the identification and the state
// read in MBAP framing with the request's transaction id; in bare mode every datagram with one
// of the state answer's size.
class bench_zt622_peer {
  public:
    explicit bench_zt622_peer(bool modbus) : modbus_(modbus) {
        fd_ = bench_zt622_socket(&port_);
        if (fd_ >= 0) std::thread([this] { serve(); }).detach();
    }
    uint16_t port() const { return port_; }

  private:
    void serve() {
        uint8_t in[512];
        std::vector<uint8_t> out(2048, 0);
        const size_t bare = 7 + bench_zt622_state(uint8_t(bench_zt622_mask | ZT622_BLOCK_SENSORS_2)).size();
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0) continue;
            size_t size = bare;
            if (modbus_ && n >= 9) {
                const std::vector<uint8_t> pdu =
                    in[7] == 0x2B ? bench_zt622_identification(in + 7) : bench_zt622_state(in[8]);
                std::memcpy(out.data(), in, 2);
                out[2] = out[3] = 0;
                out[4] = uint8_t((pdu.size() + 1) >> 8);
                out[5] = uint8_t(pdu.size() + 1);
                out[6] = in[6];
                std::memcpy(out.data() + 7, pdu.data(), pdu.size());
                size = 7 + pdu.size();
            }
            sendto(fd_, out.data(), size, 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    bool modbus_;
    int fd_ = -1;
    uint16_t port_ = 0;
};

void bench_zt622_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        comm_device_library_init();
        (void)inet_path_kind("udp/", nullptr); // links the module in, so its row is present
        comm_device_register_transport(&comm_transport_inet);
    });
}

void BM_Zt622StateRead(benchmark::State &state) {
    bench_zt622_library();
    static bench_zt622_peer peer(true);
    const std::string path = "inet:127.0.0.1/" + std::to_string(peer.port());
    comm_device_t ch;
    comm_device_init(&ch);
    void *ctx = nullptr;
    if (comm_device_create(&ch, path.c_str()) != 0 ||
        driver_object_create(&ctx, &dev_zt622_driver) != 0) {
        state.SkipWithError("no channel or driver");
        return;
    }
    zt622_open_t param{};
    param.unit = 1;
    dev_driver_open_t o{&ch, path.c_str(), &param};
    zt622_identity_t id{};
    if (dev_zt622_driver.open(ctx, &o) != 0 || comm_device_open(&ch, path.c_str(), 0) != 0 ||
        dev_request_run<zt622_identify_request>(dev_zt622_driver, ctx, &id) != 0) {
        state.SkipWithError("the controller does not answer");
    } else {
        uint8_t mask = bench_zt622_mask;
        zt622_current_t cur{};
        for (auto _ : state) {
            if (dev_request_run<zt622_state_request>(dev_zt622_driver, ctx, &mask, &cur) != 0) {
                state.SkipWithError("state read failed");
                break;
            }
        }
    }
    driver_object_destroy(&ctx, &dev_zt622_driver);
    comm_device_destroy(&ch);
}
BENCHMARK(BM_Zt622StateRead)->UseRealTime();

void BM_Zt622BareUdp(benchmark::State &state) {
    static bench_zt622_peer peer(false);
    uint16_t mine = 0;
    const int fd = bench_zt622_socket(&mine);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer.port());
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        state.SkipWithError("no socket");
        return;
    }
    uint8_t request[9] = {0, 1, 0, 0, 0, 3, 1, 100, bench_zt622_mask};
    uint8_t answer[2048];
    for (auto _ : state) {
        if (send(fd, request, sizeof request, 0) != ssize_t(sizeof request) ||
            recv(fd, answer, sizeof answer, 0) <= 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    close(fd);
}
BENCHMARK(BM_Zt622BareUdp)->UseRealTime();

} // namespace
