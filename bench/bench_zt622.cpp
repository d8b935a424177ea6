// ZT622 state read (request 4, mask 1|4|8|0x10|0x40 at level 28) over loopback UDP through the
// driver stack (the ZT622 driver, the Modbus master in its UDP framing, the "inet:" channel),
// against a minimal peer answering the identification and the state blocks of that level;
// beside a bare UDP socket exchanging datagrams of the same sizes with a bare peer in the same
// run. The ratio of the two rates is the cost of the driver stack, the block decoding included.
#include "zt622/zt622.h"

#include <cstring>
#include <string>
#include <vector>

#include "bench_udp.h"
#include "common/comm/comm.h"

namespace {

constexpr uint32_t bench_zt622_level = 28;
constexpr uint8_t bench_zt622_mask = ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER |
                                     ZT622_BLOCK_SENSORS | ZT622_BLOCK_IO_CONFIG |
                                     ZT622_BLOCK_INPUTS;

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

// The peer's answer in MBAP framing with the request's transaction id: the identification or
// the state read.
size_t bench_zt622_answer(const uint8_t *in, size_t n, uint8_t *out) {
    if (n < 9) return 0;
    const std::vector<uint8_t> pdu =
        in[7] == 0x2B ? bench_zt622_identification(in + 7) : bench_zt622_state(in[8]);
    return bench_udp::mbap_answer(in, pdu, out);
}

// The size of the driver's exchange: the state answer to the mask as the driver sends it (the
// second sensors block added), in MBAP framing.
size_t bench_zt622_answer_size() {
    return 7 + bench_zt622_state(uint8_t(bench_zt622_mask | ZT622_BLOCK_SENSORS_2)).size();
}

void BM_Zt622StateRead(benchmark::State &state) {
    bench_udp::inet_channels();
    static bench_udp::peer peer(bench_zt622_answer);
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
    static const size_t size = bench_zt622_answer_size();
    static bench_udp::peer peer([](const uint8_t *, size_t, uint8_t *) { return size; });
    bench_udp::bare_exchange(state, peer.port(), {0, 1, 0, 0, 0, 3, 1, 100, bench_zt622_mask}, size);
}
BENCHMARK(BM_Zt622BareUdp)->UseRealTime();

} // namespace
