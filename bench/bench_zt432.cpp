// ZT432 current data (request 3) over loopback UDP through the driver stack (the ZT432 driver,
// the Modbus master in its UDP framing, the "inet:" channel), against a minimal peer answering
// with a current-data answer of data format 9 with eight K480 inputs; beside a bare UDP socket
// exchanging datagrams of the same sizes with a bare peer in the same run. The ratio of the
// two rates is the cost of the driver stack, decoding included.
#include "ztmod/zt432.h"

#include <cstring>
#include <string>
#include <vector>

#include "bench_udp.h"
#include "common/comm/comm.h"
#include "modbus/modbus.h"

namespace {

// The current-data answer (function 0x64 and the data), data format 9: the fixed part, then
// eight inputs each holding a ZT-652's compact reading.
std::vector<uint8_t> bench_zt432_status() {
    std::vector<uint8_t> a(80, 0);
    for (int i = 0; i < 8; ++i) a.insert(a.end(), {0x81, 0x12, uint8_t(i), 0x01, 0xF4, 0x00, 0xE6, 0});
    a[0] = uint8_t(a.size() - 1);
    a.insert(a.begin(), 0x64);
    return a;
}

// The peer's answer in MBAP framing with the request's transaction id: the device
// identification, the identification (function 0x41, data format 9) or the current data.
size_t bench_zt432_answer(const uint8_t *in, size_t n, uint8_t *out) {
    static const std::vector<uint8_t> status = bench_zt432_status();
    static const std::vector<uint8_t> ident = [] {
        std::vector<uint8_t> i(22, 0);
        i[0] = 0x41;
        i[21] = 9;
        return i;
    }();
    static const std::vector<uint8_t> device_id = [] {
        std::vector<uint8_t> d = {0x2B, 0x0E, 0x01, 0x01, 0, 0, 3};
        const char *texts[3] = {"TOVRAN", "ZT-432", "1"};
        for (uint8_t k = 0; k < 3; ++k) {
            d.push_back(k);
            d.push_back(uint8_t(strlen(texts[k])));
            d.insert(d.end(), texts[k], texts[k] + strlen(texts[k]));
        }
        return d;
    }();
    if (n < 8) return 0;
    const std::vector<uint8_t> &pdu = in[7] == 0x41 ? ident : in[7] == 0x2B ? device_id : status;
    return bench_udp::mbap_answer(in, pdu, out);
}

void BM_Zt432CurrentData(benchmark::State &state) {
    bench_udp::inet_channels();
    static bench_udp::peer peer(bench_zt432_answer);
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
    dev_driver_request_t ident = dev_request_make<zt432_identify_request>(nullptr);
    if (dev_zt432_driver.open(ctx, &o) != 0 || comm_device_open(&ch, path.c_str(), 0) != 0 ||
        dev_zt432_driver.call(ctx, &ident) != 0) {
        state.SkipWithError("the module does not answer");
    } else {
        zt432_status_t status;
        dev_driver_request_t r = dev_request_make<zt432_status_request>(&status);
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
    static const size_t size = 7 + bench_zt432_status().size();
    static bench_udp::peer peer([](const uint8_t *, size_t, uint8_t *) { return size; });
    bench_udp::bare_exchange(state, peer.port(), {0, 1, 0, 0, 0, 2, 1, 0x64});
}
BENCHMARK(BM_Zt432BareUdp)->UseRealTime();

} // namespace
