// ZT432 current data (request 3) over loopback UDP through the driver stack (the ZT432 driver,
// the Modbus master in its UDP framing, the "inet:" channel), against a minimal peer answering
// with a current-data answer of data format 9 with eight K480 inputs; beside a bare UDP socket
// exchanging datagrams of the same sizes with a bare peer in the same run. The ratio of the
// two rates is the cost of the driver stack, decoding included.
#include "ztmod/zt432.h"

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

int bench_zt432_socket(uint16_t *port) {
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

// The current-data answer (function 0x64 and the data), data format 9: the fixed part, then
// eight inputs each holding a ZT-652's compact reading.
std::vector<uint8_t> bench_zt432_status() {
    std::vector<uint8_t> a(80, 0);
    for (int i = 0; i < 8; ++i) a.insert(a.end(), {0x81, 0x12, uint8_t(i), 0x01, 0xF4, 0x00, 0xE6, 0});
    a[0] = uint8_t(a.size() - 1);
    a.insert(a.begin(), 0x64);
    return a;
}

// A peer for the whole program: in Modbus mode it answers the device identification, the
// identification (function 0x41, data format 9) and current data in MBAP framing with the request's transaction id; in bare
// mode every datagram with one of the current-data answer's size.
class bench_zt432_peer {
  public:
    explicit bench_zt432_peer(bool modbus) : modbus_(modbus) {
        fd_ = bench_zt432_socket(&port_);
        if (fd_ >= 0) std::thread([this] { serve(); }).detach();
    }
    uint16_t port() const { return port_; }

  private:
    void serve() {
        const std::vector<uint8_t> status = bench_zt432_status();
        std::vector<uint8_t> ident(22, 0);
        ident[0] = 0x41;
        ident[21] = 9;
        std::vector<uint8_t> device_id = {0x2B, 0x0E, 0x01, 0x01, 0, 0, 3};
        const char *texts[3] = {"TOVRAN", "ZT-432", "1"};
        for (uint8_t k = 0; k < 3; ++k) {
            device_id.push_back(k);
            device_id.push_back(uint8_t(strlen(texts[k])));
            device_id.insert(device_id.end(), texts[k], texts[k] + strlen(texts[k]));
        }
        uint8_t in[512];
        uint8_t out[512];
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0) continue;
            size_t size = 7 + status.size();
            if (modbus_ && n >= 8) {
                const std::vector<uint8_t> &pdu = in[7] == 0x41 ? ident : in[7] == 0x2B ? device_id : status;
                memcpy(out, in, 2);
                out[2] = out[3] = 0;
                out[4] = uint8_t((pdu.size() + 1) >> 8);
                out[5] = uint8_t(pdu.size() + 1);
                out[6] = in[6];
                memcpy(out + 7, pdu.data(), pdu.size());
                size = 7 + pdu.size();
            }
            sendto(fd_, out, size, 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    bool modbus_;
    int fd_ = -1;
    uint16_t port_ = 0;
};

void bench_zt432_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        comm_device_library_init();
        (void)inet_path_kind("udp/", nullptr); // links the module in, so its row is present
        comm_device_register_transport(&comm_transport_inet);
    });
}

void BM_Zt432CurrentData(benchmark::State &state) {
    bench_zt432_library();
    static bench_zt432_peer peer(true);
    const std::string path = "inet:127.0.0.1/" + std::to_string(peer.port());
    comm_device_t ch;
    comm_device_init(&ch);
    void *ctx = nullptr;
    if (comm_device_create(&ch, path.c_str()) != 0 ||
        driver_object_create(&ctx, &dev_zt432_driver) != 0) {
        state.SkipWithError("no channel or driver");
        return;
    }
    dev_driver_open_t o{&ch, path.c_str(), modbus_open_param(1)};
    dev_driver_request_t ident{ZT432_REQ_IDENTIFY, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (dev_zt432_driver.open(ctx, &o) != 0 || comm_device_open(&ch, path.c_str(), 0) != 0 ||
        dev_zt432_driver.call(ctx, &ident) != 0) {
        state.SkipWithError("the module does not answer");
    } else {
        zt432_status_t status;
        dev_driver_request_t r{ZT432_REQ_STATUS, nullptr, &status, nullptr, nullptr, nullptr};
        for (auto _ : state) {
            if (dev_zt432_driver.call(ctx, &r) != 0) {
                state.SkipWithError("current data failed");
                break;
            }
        }
    }
    driver_object_destroy(&ctx, &dev_zt432_driver);
    comm_device_destroy(&ch);
}
BENCHMARK(BM_Zt432CurrentData)->UseRealTime();

void BM_Zt432BareUdp(benchmark::State &state) {
    static bench_zt432_peer peer(false);
    uint16_t mine = 0;
    const int fd = bench_zt432_socket(&mine);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer.port());
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        state.SkipWithError("no socket");
        return;
    }
    uint8_t request[8] = {0, 1, 0, 0, 0, 2, 1, 0x64};
    uint8_t answer[512];
    for (auto _ : state) {
        if (send(fd, request, sizeof request, 0) != ssize_t(sizeof request) ||
            recv(fd, answer, sizeof answer, 0) <= 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    close(fd);
}
BENCHMARK(BM_Zt432BareUdp)->UseRealTime();

} // namespace
