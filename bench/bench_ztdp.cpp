// ztdp request-answer round trips over loopback UDP: a query through a ztdp connection (request
// built, sent on an "inet:" channel, answer read by the receive thread, checked and matched)
// against a minimal answering peer, beside a bare UDP socket exchanging datagrams of the same
// sizes with a bare peer in the same run. The ratio of the two rates is the cost of the
// connection layer (packet building and checking, the receive thread's hand-over, the channel).
#include "ztdp/ztdp_conn.h"
#include "ztdp/ztdp_packet.h"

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

#include "bench_udp.h"
#include "common/comm/comm.h"

namespace {

// Sizes of a ztdp request and answer with a payload of n bytes: header, sequence option,
// terminator, payload.
constexpr uint32_t bench_ztdp_overhead = 4 + 6 + 1;

// The peers answer every datagram for the whole program. The answering peer answers a request
// with the request's type and sequence and a payload of the request's payload size; the bare
// peer with a datagram of the same size.
size_t bench_ztdp_answer(const uint8_t *in, size_t size, uint8_t *out) {
    if (size < bench_ztdp_overhead || in[4] != ZTDP_OPT_SEQUENCE) return 0;
    out[0] = uint8_t(ZTDP_MODE_ANSWER * 64 + 1);
    out[1] = in[1];
    out[2] = uint8_t(size >> 8);
    out[3] = uint8_t(size);
    memcpy(out + 4, in + 4, 6); // the sequence option echoed
    out[10] = 0;
    return size;
}

bench_udp::peer &bench_ztdp_answering_peer() {
    static bench_udp::peer peer(bench_ztdp_answer);
    return peer;
}

bench_udp::peer &bench_ztdp_bare_peer() {
    static bench_udp::peer peer([](const uint8_t *, size_t size, uint8_t *) { return size; });
    return peer;
}

void BM_ZtdpRoundTrip_BareUdp(benchmark::State &state) {
    const size_t size = bench_ztdp_overhead + size_t(state.range(0));
    bench_udp::bare_exchange(state, bench_ztdp_bare_peer().port(), std::vector<uint8_t>(size, 0x5A),
                             size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size) * 2);
}
BENCHMARK(BM_ZtdpRoundTrip_BareUdp)->Arg(16)->Arg(256)->Arg(1024)->UseRealTime();

void BM_ZtdpRoundTrip_Query(benchmark::State &state) {
    bench_udp::inet_channels();
    const uint32_t payload_size = uint32_t(state.range(0));
    const std::string path = "inet:127.0.0.1/" + std::to_string(bench_ztdp_answering_peer().port());
    comm_device_t channel;
    comm_device_init(&channel);
    ztdp_t *connection = nullptr;
    if (comm_device_create(&channel, path.c_str()) != 0 || ztdp_create(&connection, 0) != 0) {
        state.SkipWithError("setup failed");
        comm_device_destroy(&channel);
        return;
    }
    ztdp_open_param_t param{};
    param.channel = &channel;
    param.path = path.c_str();
    param.type = "BENCH";
    if (ztdp_open(connection, &param) != 0 || comm_device_open(&channel, path.c_str(), 0) != 0) {
        state.SkipWithError("open failed");
    } else {
        std::vector<uint8_t> payload(payload_size, 0x5A);
        for (auto _ : state) {
            const uint8_t *answer = nullptr;
            uint32_t answer_length = 0;
            int r = ztdp_query(connection, 0x85, payload.data(), payload_size, &answer,
                               &answer_length, 1, 4000, 0);
            if (r != 0 || answer_length != payload_size) {
                state.SkipWithError("query failed");
                break;
            }
            benchmark::DoNotOptimize(answer);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) *
                                int64_t(bench_ztdp_overhead + payload_size) * 2);
    }
    comm_device_abort(&channel);
    comm_device_close(&channel);
    ztdp_close(connection);
    comm_device_destroy(&channel);
    ztdp_destroy(connection);
}
BENCHMARK(BM_ZtdpRoundTrip_Query)->Arg(16)->Arg(256)->Arg(1024)->UseRealTime();

} // namespace
