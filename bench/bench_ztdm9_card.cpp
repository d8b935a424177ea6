// The memory-card import of the ZTDM9 modules: a 64 MiB card file (format 2, the ZT438's)
// streamed from the disk through the import's streaming to a request seam that takes each
// packet at once (no peer does the server's part of the work): the header blocks read and
// checked, the start packet, 1,024 data packets of 64 KiB read from the file, a flush after
// each 4 MiB and the final flush. Its time per card and the bytes per second are reported; no
// ratio goal. Nothing is timed unless every packet arrives with the file's bytes in order.
// Run: --benchmark_filter=Ztdm9Card.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/checksum.h"
#include "loggers/ztdm9_card_import.h"

namespace {

constexpr uint32_t kZtdm9BenchUsed = 64u << 20;

void ztdm9b_put32(uint8_t *b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}

// A format-2 block: length, magic, version 2, sequence; the main header's sizes and name.
void ztdm9b_block(uint8_t *b, uint32_t length, bool main)
{
    ztdm9b_put32(b, 4, length);
    std::memcpy(b + 8, "dlog", 4);
    ztdm9b_put32(b, 12, 2);
    ztdm9b_put32(b, 16, 1);
    if (main) {
        ztdm9b_put32(b, 20, kZtdm9BenchUsed);
        ztdm9b_put32(b, 24, 1000000);
        ztdm9b_put32(b, 28, kZtdm9BenchUsed);
        std::memcpy(b + 80, "ZT438", 6);
    }
    ztdm9b_put32(b, 0, vqx::crc32(length - 4, b + 4));
}

std::string ztdm9b_write_card()
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vqx_bench_card_" + std::to_string(::getpid()) + ".DAT"))
            .string();
    std::vector<uint8_t> head(2048, 0);
    ztdm9b_block(head.data(), 487, true);
    ztdm9b_block(head.data() + 512, 487, true);
    ztdm9b_block(head.data() + 1024, 180, false);
    ztdm9b_block(head.data() + 1536, 180, false);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(head.data()), 2048);
    std::vector<char> block(512);
    for (uint32_t k = 0; k < kZtdm9BenchUsed / 512; ++k) {
        std::memset(block.data(), int(k & 0xFF), block.size());
        std::memcpy(block.data(), &k, 4);
        out.write(block.data(), 512);
    }
    return out ? path : std::string();
}

} // namespace

static void BM_Ztdm9CardImport64MiB(benchmark::State &state)
{
    const std::string path = ztdm9b_write_card();
    if (path.empty()) {
        state.SkipWithError("the card file could not be written");
        return;
    }
    std::vector<char> buffer(ZTDM9_CARD_PACKET);
    uint64_t packets = 0, bytes = 0, flushes = 0;
    uint32_t next_block = 0;
    bool in_order = true;
    ztdm9_card_sink_t sink;
    sink.send = [&](const char *data, uint32_t n) {
        ++packets;
        if (n == 0)
            ++flushes;
        if (n % 512 == 0 && n != 0) {
            uint32_t k;
            std::memcpy(&k, data, 4);
            in_order = in_order && k == next_block;
            next_block += n / 512;
            bytes += n;
        }
        return true;
    };
    sink.status = [](unsigned) {};
    sink.progress = [](int) {};
    sink.cancelled = [] { return false; };
    for (auto _ : state) {
        packets = bytes = flushes = 0;
        next_block = 0;
        std::ifstream in(path, std::ios::binary);
        uint8_t area[2048];
        in.read(reinterpret_cast<char *>(area), sizeof area);
        const ztdm9_card_choice_t c = Ztdm9ChooseCardHeader(2, area, 2048ull + kZtdm9BenchUsed);
        if (!c.ok || Ztdm9StreamCard(in, c.start, c.header.used, sink, {1, 2}, buffer.data()) !=
                         ztdm9_stream_result::done) {
            state.SkipWithError("the card was not streamed");
            break;
        }
    }
    std::remove(path.c_str());
    if (!in_order || bytes != kZtdm9BenchUsed || packets != 1 + 1024 + 15 + 1 || flushes != 16) {
        state.SkipWithError("the packets did not carry the card's data area");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kZtdm9BenchUsed);
    state.counters["packets"] = double(packets);
}
BENCHMARK(BM_Ztdm9CardImport64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
