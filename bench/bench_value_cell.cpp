// Value cells of the device views: the text of 100,000 scaled values converted to the preferred
// unit (°C shown in °F, with the unit name), beside snprintf of the same values with the same
// number of decimals, the lower bound of any formatting of these numbers; and the unchanged
// value a view pushes into its cells every second, which reuses the cached text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/units.h"
#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "shell/app.h"

namespace {

constexpr int kValueCellBenchCount = 100000;

void BM_value_cell_format(benchmark::State &state) {
    GetClientConfig()->m_tempUnit = unit_fahrenheit;
    std::string out;
    for (auto _ : state) {
        for (int i = 0; i < kValueCellBenchCount; ++i) {
            CStaticTextDisplayState::FormatValue(out, i % 6000 - 1000, 1, 0, unit_celsius, true);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValueCellBenchCount);
}
BENCHMARK(BM_value_cell_format)->Unit(benchmark::kMillisecond);

// The same values converted the same way, printed with snprintf.
void BM_value_cell_snprintf(benchmark::State &state) {
    char buffer[256];
    for (auto _ : state) {
        for (int i = 0; i < kValueCellBenchCount; ++i) {
            double f = (i % 6000 - 1000) / 10.0 * 9.0 / 5.0 + 32.0;
            std::snprintf(buffer, sizeof buffer, " %.1f \xC2\xB0" "F ", f);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValueCellBenchCount);
}
BENCHMARK(BM_value_cell_snprintf)->Unit(benchmark::kMillisecond);

// A cell given the same value again (cached) and a cell given a new value every time.
void BM_value_cell_set_value(benchmark::State &state) {
    GetClientConfig()->m_tempUnit = unit_fahrenheit;
    CStaticTextDisplayState cell;
    const bool changing = state.range(0) != 0;
    for (auto _ : state) {
        for (int i = 0; i < kValueCellBenchCount; ++i)
            benchmark::DoNotOptimize(
                cell.SetValue(changing ? i % 6000 : 215, 1, 0, unit_celsius, true));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValueCellBenchCount);
}
BENCHMARK(BM_value_cell_set_value)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
