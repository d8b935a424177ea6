// The reading texts of K480 devices, the texts the device views renew at every data change:
// 100 devices of all the family's kinds (2 to 33 in turn) formatted once, as a second of the
// views' work would; the counter core_share_percent is that work's share of one core at one
// renewal a second. Beside it the same readings described by k480_describe alone (the kind's
// fields walked without any text), the lower bound of reading these records.
#include <benchmark/benchmark.h>

#include <QString>

#include <cstring>
#include <vector>

#include "common/units.h"
#include "controls/client_config.h"
#include "device/k480_texts.h"
#include "k480/k480_describe.h"
#include "k480/k480_frame.h"

namespace {

constexpr int kK480BenchDevices = 100;

// One reading of each device: its kind in turn, values of the simulator's ranges, a few
// error flags so that error texts are appended too.
std::vector<k480_data_t> k480_bench_readings()
{
    std::vector<k480_data_t> out(kK480BenchDevices);
    for (int i = 0; i < kK480BenchDevices; ++i) {
        k480_data_t &r = out[static_cast<size_t>(i)];
        std::memset(&r, 0, sizeof r);
        r.kind = static_cast<uint32_t>(K480_KIND_FIRST + i % (K480_KIND_LAST - K480_KIND_FIRST + 1));
        auto *bytes = reinterpret_cast<uint8_t *>(&r.serial);
        // Serial, then flags and values: bytes of a plausible size, every seventh device with
        // a flag set.
        for (size_t b = 0; b < sizeof r - sizeof r.kind; ++b)
            bytes[b] = static_cast<uint8_t>((b * 37 + static_cast<size_t>(i) * 11) % 97);
        if (i % 7 != 0)
            for (size_t b = 2; b < 9; ++b)
                bytes[b] = 0;
    }
    return out;
}

void BM_k480_reading_texts(benchmark::State &state)
{
    GetClientConfig()->m_tempUnit = unit_fahrenheit;
    GetClientConfig()->m_pressUnit = unit_hpa;
    GetClientConfig()->m_speedUnit = unit_km_h;
    const std::vector<k480_data_t> readings = k480_bench_readings();
    QString text;
    int error = 0;
    for (auto _ : state) {
        for (const k480_data_t &r : readings) {
            FormatK480ReadingAt(&r, text, &error, nullptr);
            benchmark::DoNotOptimize(text.constData());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kK480BenchDevices);
    // Seconds of one renewal of the 100 texts, in percent of the second they renew in.
    state.counters["core_share_percent"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_k480_reading_texts)->Unit(benchmark::kMicrosecond);

void BM_k480_describe_only(benchmark::State &state)
{
    const std::vector<k480_data_t> readings = k480_bench_readings();
    k480_description_t desc{};
    for (auto _ : state) {
        for (const k480_data_t &r : readings) {
            k480_describe(&desc, &r, false);
            benchmark::DoNotOptimize(&desc);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kK480BenchDevices);
}
BENCHMARK(BM_k480_describe_only)->Unit(benchmark::kMicrosecond);

} // namespace
