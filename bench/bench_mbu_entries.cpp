// The desktop client's MODBUS universal entry list: loading 5,000 register entries (every key
// of an entry present, names in four groups and without one, digit runs in every name) from a
// device node of a parsed configuration, as the device object does at construction and after
// each change of its logging settings. Beside it the same entries put in order by walking the
// list from its head for each new one, the quadratic form the stable sort replaces.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/list.h"
#include "device/modbus_universal_device.h"

namespace {

constexpr int kMbuBenchEntries = 5000;

struct mbu_bench_config {
    mbu_bench_config()
    {
        std::string text = "/device/1\nname M\ngroup_count 4\n";
        const char *groups[] = {"Hala", "Chlodnia", "Magazyn", "Biuro"};
        for (int g = 0; g < 4; ++g)
            text += "group_name" + std::to_string(g) + " " + groups[g] + "\ngroup_id" +
                    std::to_string(g) + " " + std::to_string(g + 1) + "\n";
        text += "modbus_record_count " + std::to_string(kMbuBenchEntries) + "\n";
        for (int i = 0; i < kMbuBenchEntries; ++i) {
            const std::string n = std::to_string(i);
            // Names out of configuration order: T<k>_<j> with k falling.
            text += "modbus_name" + n + " T" + std::to_string((kMbuBenchEntries - i) % 97) + "_" +
                    std::to_string(i % 13) + "\n";
            text += "modbus_description" + n + " \"Rejestr " + n + "\"\n";
            text += "modbus_unit" + n + " C\nmodbus_reg" + n + " " + std::to_string(i) + "\n";
            text += "modbus_type" + n + " 3\nmodbus_read_code" + n + " 1\n";
            text += "scale_enable" + n + " 1\nscale_a" + n + " 0.1\nscale_b" + n + " 0\n";
            text += "log_enable" + n + " 1\nid_group" + n + " " + std::to_string(i % 5) + "\n";
        }
        cfg_init(&tree);
        if (cfg_parse_text(&tree, text.c_str()) != 0)
            std::abort();
        node = DeviceConfigFindNode(&tree, "M");
        if (node == nullptr)
            std::abort();
    }
    ~mbu_bench_config() { cfg_destroy(&tree); }
    cfg_node_t tree;
    const cfg_node_t *node = nullptr;
};

void BM_mbu_load_entries(benchmark::State &state)
{
    mbu_bench_config config;
    list_t groups, entries;
    list_init(&groups, true);
    list_init(&entries, true);
    for (auto _ : state) {
        DeviceConfigLoadGroups(&config.tree, config.node, &groups);
        MbuLoadEntries(&config.tree, config.node, &groups, &entries);
        benchmark::DoNotOptimize(list_first(&entries));
    }
    if (list_count(&entries) != kMbuBenchEntries)
        state.SkipWithError("not every entry loaded");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMbuBenchEntries);
    list_clear(&entries);
    list_clear(&groups);
}
BENCHMARK(BM_mbu_load_entries)->Unit(benchmark::kMillisecond);

// The loaded entries (already in configuration order by index) put in order again by the
// head-first walk.
void BM_mbu_insertion_walk(benchmark::State &state)
{
    mbu_bench_config config;
    list_t groups, loaded;
    list_init(&groups, true);
    list_init(&loaded, true);
    DeviceConfigLoadGroups(&config.tree, config.node, &groups);
    MbuLoadEntries(&config.tree, config.node, &groups, &loaded);
    std::vector<const mbu_entry_t *> by_index(kMbuBenchEntries);
    list_node_t *it = list_first(&loaded);
    while (it != nullptr) {
        const auto *e = static_cast<const mbu_entry_t *>(list_next(&loaded, &it));
        by_index[e->index] = e;
    }
    list_t walk;
    list_init(&walk, false);
    for (auto _ : state) {
        list_clear(&walk);
        for (const mbu_entry_t *n : by_index) {
            list_node_t *at = list_first(&walk);
            list_node_t *before = nullptr;
            while (at != nullptr) {
                list_node_t *here = at;
                const auto *e = static_cast<const mbu_entry_t *>(list_next(&walk, &at));
                if (MbuEntrySortsBefore(*n, *e, &groups)) {
                    before = here;
                    break;
                }
            }
            if (before != nullptr)
                list_insert_before(&walk, before, const_cast<mbu_entry_t *>(n));
            else
                list_append(&walk, const_cast<mbu_entry_t *>(n));
        }
        benchmark::DoNotOptimize(list_first(&walk));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMbuBenchEntries);
    list_clear(&walk);
    list_clear(&loaded);
    list_clear(&groups);
}
BENCHMARK(BM_mbu_insertion_walk)->Unit(benchmark::kMillisecond);

} // namespace
