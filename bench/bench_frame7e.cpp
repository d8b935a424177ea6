// The 0x7E frame receiver fed from a socketpair, beside a bare read of the same bytes on the
// same socketpair in the same run. Each iteration writes frames of 200 data bytes (a few of them
// escaped) into one end and takes them off the other: through frame7e_receive (channel layer,
// read-ahead, state machine, checksum) or with plain read() calls. The write is the same in
// both, so the ratio of the two times is the cost of the receiver. Argument: frames per
// iteration (1: one answer per request; 32: a burst of log frames, more than one read-ahead).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "bench_comm.h"
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "zt7e/frame7e.h"

namespace {

int g_frame7e_fd = -1; // the receiver's end

int bench7e_read(void *, uint32_t *length, void *buf, uint32_t timeout, comm_param *) {
    auto *p = static_cast<uint8_t *>(buf);
    uint32_t got = 0;
    while (got < *length) {
        pollfd q{g_frame7e_fd, POLLIN, 0};
        if (poll(&q, 1, int(timeout)) <= 0) break;
        const ssize_t r = read(g_frame7e_fd, p + got, *length - got);
        if (r <= 0) break;
        got += uint32_t(r);
    }
    const bool full = got == *length;
    *length = got;
    return full ? 0 : SYS_ERROR_TIMEOUT;
}
int bench7e_read_some(void *, uint32_t least, uint32_t *length, void *buf, uint32_t timeout) {
    auto *p = static_cast<uint8_t *>(buf);
    uint32_t got = 0;
    while (got < least) {
        pollfd q{g_frame7e_fd, POLLIN, 0};
        if (poll(&q, 1, int(timeout)) <= 0) break;
        const ssize_t r = read(g_frame7e_fd, p + got, *length - got);
        if (r <= 0) break;
        got += uint32_t(r);
    }
    *length = got;
    return got >= least ? 0 : SYS_ERROR_TIMEOUT;
}
int bench7e_write(void *, uint32_t *, const void *, uint32_t, comm_param *) {
    return 0;
}
int bench7e_flush(void *, comm_param *) {
    return 0;
}
int bench7e_control(void *, uint32_t, uint32_t, void *) {
    return COMM_E_NOT_IMPLEMENTED;
}

const comm_transport_t bench7e_transport = {
    .prefix = "bench7e:",
    .read_ex = bench7e_read,
    .write_ex = bench7e_write,
    .flush = bench7e_flush,
    .read_some = bench7e_read_some,
    .control = bench7e_control,
};

constexpr int k_frames = 32;
constexpr int k_escaped_every =
    64; // one data byte in 64 is 0x7E or 0x7F, beside those the pattern brings

struct line7e {
    int fds[2] = {-1, -1};
    std::string wire; // the batch as it goes on the line
    line7e() {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        g_frame7e_fd = fds[0];
        for (int i = 0; i < k_frames; i++) {
            uint8_t data[200];
            for (int j = 0; j < 200; j++)
                data[j] =
                    j % k_escaped_every == 5 ? uint8_t(0x7E + (j & 1)) : uint8_t(i * 31 + j * 7);
            frame7e_frame_t f;
            frame7e_build(&f, 0x01, 0xFF, 0x21, sizeof data, data);
            uint8_t image[FRAME7E_WIRE_MAX];
            const uint32_t n = frame7e_image(&f, image);
            wire.append(reinterpret_cast<char *>(image), n);
            ends.push_back(wire.size());
        }
    }
    std::vector<size_t> ends; // where each frame's image ends in wire
    size_t bytes(int frames) const { return ends[size_t(frames - 1)]; }
    bool put(int frames) const {
        size_t done = 0;
        const size_t size = bytes(frames);
        while (done < size) {
            const ssize_t w = write(fds[1], wire.data() + done, size - done);
            if (w <= 0) return false;
            done += size_t(w);
        }
        return true;
    }
};

line7e &bench7e_line() {
    static line7e line;
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        comm_device_register_transport(&bench7e_transport);
    });
    return line;
}

void BM_Frame7eReceive(benchmark::State &state) {
    const line7e &line = bench7e_line();
    const int frames = int(state.range(0));
    comm_device_t ch;
    comm_device_init(&ch);
    if (comm_device_create(&ch, "bench7e:x") != 0 || comm_device_open(&ch, "bench7e:x", 0) != 0) {
        state.SkipWithError("channel open failed");
    } else {
        frame7e_t s;
        frame7e_init(&s, &ch);
        for (auto _ : state) {
            if (!line.put(frames)) {
                state.SkipWithError("write failed");
                break;
            }
            for (int i = 0; i < frames; i++) {
                frame7e_frame_t f;
                if (frame7e_receive(&s, &f, 4000) != 0) {
                    state.SkipWithError("receive failed");
                    break;
                }
                benchmark::DoNotOptimize(f);
            }
        }
    }
    comm_device_destroy(&ch);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.bytes(frames)));
}
BENCHMARK(BM_Frame7eReceive)->Arg(1)->Arg(k_frames)->UseRealTime();

// The same bytes written and read on the same socketpair, without the receiver.
void BM_Frame7eReceive_Bare(benchmark::State &state) {
    const line7e &line = bench7e_line();
    const int frames = int(state.range(0));
    std::vector<uint8_t> buf(line.bytes(frames));
    for (auto _ : state) {
        if (!line.put(frames)) {
            state.SkipWithError("write failed");
            break;
        }
        size_t got = 0;
        while (got < buf.size()) {
            pollfd q{g_frame7e_fd, POLLIN, 0};
            if (poll(&q, 1, 4000) <= 0) break;
            const ssize_t r = read(g_frame7e_fd, buf.data() + got, buf.size() - got);
            if (r <= 0) break;
            got += size_t(r);
        }
        if (got != buf.size()) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_Frame7eReceive_Bare)->Arg(1)->Arg(k_frames)->UseRealTime();

} // namespace
