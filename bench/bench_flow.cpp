// The two-letter air-flow protocol: its CRC-8 (the table of the common library's 1-Wire CRC)
// beside Boost.CRC's table-driven crc_optimal of the same parameters, on 64 B and 4 KiB; and one
// FK exchange (61-byte answer: frame, write, read, CRC check, echo check, decode) through the
// protocol's query beside a bare write of the same request and read of the same answer, each on
// a socketpair whose other end a thread answers, in the same run.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/crc.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_comm.h"
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "flow/flow.h"

namespace {

using boost_crc8 = boost::crc_optimal<8, 0x31, 0xFF, 0, true, true>;

// Byte i is (i * 131 + 7) modulo 256, so the data starts 7, 138, 13. As 131 is odd, all 256 byte
// values occur before the pattern repeats, and both CRC benchmarks get identical input for a given
// size.
std::vector<uint8_t> bench_flow_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = uint8_t(i * 131 + 7);
    return v;
}

void BM_FlowCrc8_Table(benchmark::State &state) {
    const auto data = bench_flow_bytes(size_t(state.range(0)));
    // One untimed comparison with Boost before the loop: timing two functions that give different
    // checksums would compare nothing.
    boost_crc8 check;
    check.process_bytes(data.data(), data.size());
    if (check.checksum() != flow_crc8(data.data(), data.size())) {
        state.SkipWithError("the CRCs differ");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(flow_crc8(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FlowCrc8_Table)->Arg(64)->Arg(4096);

void BM_FlowCrc8_Boost(benchmark::State &state) {
    const auto data = bench_flow_bytes(size_t(state.range(0)));
    for (auto _ : state) {
        // The object carries its running remainder from call to call, so each pass needs a fresh
        // one that starts from 0xFF again.
        boost_crc8 crc;
        crc.process_bytes(data.data(), data.size());
        benchmark::DoNotOptimize(crc.checksum());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FlowCrc8_Boost)->Arg(64)->Arg(4096);

// The FK answer of a device.
std::string bench_flow_fk_answer() {
    const std::string body = "#FK00000102K012318063FA00000BF000000404000000304" "3F400000:";
    // Two hex digits and the terminating NUL. The body's 57 characters plus these two digits and
    // CR LF make the 61-byte answer.
    char crc[3];
    snprintf(crc, sizeof crc, "%02X", unsigned(flow_crc8(body.data(), body.size())));
    return body + crc + "\r\n";
}

// Answers every request line on fd with the FK answer until the peer closes.
void bench_flow_responder(int fd, std::string answer) {
    char buf[256];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // Zero means the other end was shut down. This return is what lets the benchmarks join the
        // thread.
        if (n <= 0) return;
        // Answers are counted per read that holds a newline, not per line, so a requester has to
        // take its answer before it sends again.
        if (memchr(buf, '\n', size_t(n)) == nullptr) continue;
        if (write(fd, answer.data(), answer.size()) != ssize_t(answer.size())) return;
    }
}

// A channel on one end of a socketpair: "sockpair:FD".
struct bench_sockpair_ctx {
    int fd = -1;
};

// Gets the text after the prefix: "sockpair:5" stores descriptor 5. The context only borrows it;
// the benchmark that made the pair closes it.
int bench_sockpair_open(void *ctx, const char *remainder) {
    static_cast<bench_sockpair_ctx *>(ctx)->fd = atoi(remainder);
    return 0;
}

// Collects pieces until *length bytes are in, since a stream socket may split an answer. The
// timeout starts anew with each poll, so it limits the gap between pieces and not the whole read.
int bench_sockpair_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *) {
    const int fd = static_cast<bench_sockpair_ctx *>(ctx)->fd;
    uint32_t done = 0;
    while (done < *length) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(timeout_ms)) <= 0) break;
        const ssize_t n = read(fd, static_cast<char *>(buf) + done, *length - done);
        if (n <= 0) break;
        done += uint32_t(n);
    }
    // Has to be decided before *length is overwritten with the count received.
    const bool all = done == *length;
    *length = done;
    // End of stream and read errors are reported as a timeout too; *length then tells how many
    // bytes did arrive.
    return all ? 0 : SYS_ERROR_TIMEOUT;
}

// A short write still returns 0, with the smaller count in *length. On failure *length keeps the
// requested size.
int bench_sockpair_write(void *ctx, uint32_t *length, const void *buf, uint32_t, comm_param *) {
    const ssize_t n = write(static_cast<bench_sockpair_ctx *>(ctx)->fd, buf, *length);
    if (n < 0) return SYS_ERROR_BROKEN_PIPE;
    *length = uint32_t(n);
    return 0;
}

const comm_transport_t bench_sockpair_transport = {
    .prefix = "sockpair:",
    VQX_CONTEXT(bench_sockpair_ctx),
    .open = bench_sockpair_open,
    .read_ex = bench_sockpair_read,
    .write_ex = bench_sockpair_write,
};

// The transmitters' way of querying (no spacing between queries, answer cleared).
const flow_variant_t k_bench_variant = {
    .trace_name = "bench",
    .trace = nullptr,
    .spacing_ms = 0,
    .repeat_pause_ms = 200,
    .write_timeout_ms = 1500,
    .read_timeout_ms = 10000,
    .clear_answer = true,
    .trace_steps = false,
};

void BM_FlowFkExchange_Driver(benchmark::State &state) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    std::thread peer(bench_flow_responder, sv[1], bench_flow_fk_answer());
    bench_comm::library_once();
    comm_device_register_transport(&bench_sockpair_transport);
    const std::string path = "sockpair:" + std::to_string(sv[0]);
    comm_device_t ch;
    comm_device_init(&ch);
    // A failure here still runs the cleanup below, because destroying the peer thread unjoined
    // would terminate the process.
    if (comm_device_create(&ch, path.c_str()) != 0 || comm_device_open(&ch, nullptr, 0) != 0) {
        state.SkipWithError("channel open failed");
    } else {
        flow_link_t link;
        link.channel = &ch;
        link.variant = &k_bench_variant;
        for (auto _ : state) {
            char answer[FLOW_ANSWER_MAX];
            if (flow_send(&link, answer, FLOW_LEN_FK_EXTENDED, "bench", "FK:SS\r\n") != 0) {
                state.SkipWithError("query failed");
                break;
            }
            // Decoding stays inside the timed loop, as part of the exchange being measured.
            flow_cal_factor_t f;
            flow_decode_cal_factor(answer, FLOW_LEN_FK_EXTENDED, true, &f);
            benchmark::DoNotOptimize(f);
        }
    }
    comm_device_destroy(&ch);
    // Wakes the peer from its blocking read; without it the join would wait forever. The
    // descriptors are closed only after the join, when the thread no longer uses them.
    shutdown(sv[0], SHUT_RDWR);
    peer.join();
    close(sv[0]);
    close(sv[1]);
}
// Wall time, because part of an exchange passes in the answering thread, which this thread's
// processor time would leave out.
BENCHMARK(BM_FlowFkExchange_Driver)->UseRealTime();

void BM_FlowFkExchange_Bare(benchmark::State &state) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    const std::string answer = bench_flow_fk_answer();
    std::thread peer(bench_flow_responder, sv[1], answer);
    const char request[] = "FK:4B\r\n";
    char buf[FLOW_ANSWER_MAX];
    for (auto _ : state) {
        // Seven characters go out: five of text, then CR and LF. The array's terminating NUL is
        // not sent.
        if (write(sv[0], request, 7) != 7) break;
        size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = read(sv[0], buf + done, answer.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        benchmark::DoNotOptimize(buf);
    }
    shutdown(sv[0], SHUT_RDWR);
    peer.join();
    close(sv[0]);
    close(sv[1]);
}
BENCHMARK(BM_FlowFkExchange_Bare)->UseRealTime();

} // namespace
