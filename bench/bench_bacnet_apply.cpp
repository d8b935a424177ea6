// The BACnet device page's apply clears the object keys of every earlier index before the
// ticked objects are written. Over the key set of a device with 500 stored objects (all
// fourteen object keys each, 7,000 keys, with the device's own keys beside them): the map's
// clearing, one walk over the keys there are, beside the plain form that deletes fourteen keys
// for every index from 0 to 9,999 (140,000 deletions). Each iteration starts from the same key
// set, rebuilt outside the timing; both leave the same keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/bacnet_map.h"

namespace {

constexpr int kBacApplyBenchObjects = 500;

const char *const kBacApplyBenchKeys[] = {"id",           "type",           "scale_enable",     "scale_a",
                                          "scale_b",      "filter_enable",  "filter_value",     "range",
                                          "range_from",   "range_to",       "bacnet_read_only", "log_enable",
                                          "double_dec_pos", "id_group"};

size_t bacapply_bench_count(const CConfigTree &keys)
{
    size_t n = 0;
    cfg_iter_t it;
    if (cfg_root_values_begin(keys.Tree(), &it))
        while (cfg_iter_next(&it) != nullptr)
            ++n;
    return n;
}

void bacapply_bench_fill(CConfigTree &keys)
{
    cfg_node_t *t = keys.Tree();
    cfg_set_string(t, nullptr, "name", "BACnet hali");
    cfg_set_string(t, nullptr, "type", "BACNET");
    cfg_set_string(t, nullptr, "path", "bacnet:2001");
    cfg_set_string(t, nullptr, "id", "12");
    cfg_set_string(t, nullptr, "bacnet_record_count", std::to_string(kBacApplyBenchObjects).c_str());
    cfg_set_string(t, nullptr, "group_count", "0");
    for (int i = 0; i < kBacApplyBenchObjects; ++i)
        for (const char *name : kBacApplyBenchKeys)
            cfg_set_string(t, nullptr, (std::string(name) + std::to_string(i)).c_str(), "1");
}

// The plain form: fourteen deletions for every index up to the last cleared one.
void bacapply_bench_clear_all(CConfigTree &keys)
{
    char key[64];
    for (unsigned i = 0; i <= kBacnetMaxClearedIndex; ++i)
        for (const char *name : kBacApplyBenchKeys) {
            std::snprintf(key, sizeof key, "%s%u", name, i);
            cfg_delete_value(keys.Tree(), nullptr, key);
        }
}

template <void (*Clear)(CConfigTree &)> void BM_BacnetApplyClear(benchmark::State &state)
{
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CConfigTree keys;
        bacapply_bench_fill(keys);
        state.ResumeTiming();
        Clear(keys);
        state.PauseTiming();
        left = bacapply_bench_count(keys);
        state.ResumeTiming();
    }
    state.counters["keys_left"] = static_cast<double>(left);
}

void bacapply_bench_clear_map(CConfigTree &keys)
{
    if (!bacnet_map_t::ClearObjectKeys(keys))
        std::abort();
}

} // namespace

BENCHMARK(BM_BacnetApplyClear<bacapply_bench_clear_map>)->Name("BacnetApplyClear/one_walk")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BacnetApplyClear<bacapply_bench_clear_all>)->Name("BacnetApplyClear/140000_deletions")->Unit(benchmark::kMicrosecond);
