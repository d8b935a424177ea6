// Configuration tree: parsing, writing, saving and loading a server-sized configuration
// (200 sections of 20 keys, with quoted texts, escapes and line breaks in values).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "common/cfg.h"

namespace {

// fill picks from these by index modulo 10, so the number of entries and that 10 must change
// together.
const char *const sample_values[] = {
    "12",
    "-3.500000",
    "COM3",
    "Stacja pomiarowa \"Północ\"",
    "C:\\Program Files\\data\\",
    "first line\r\nsecond line",
    "alarm # 2",
    "",
    "tab\tseparated",
    "192.168.1.20:502",
};

// Adds sections numbered from 0 under "device/" and gives each the same key names. The value index
// is (s + k) % 10, so neighbouring sections start at different entries: section 3, key 4 takes
// entry 7, the empty text.
void fill(cfg_node_t *tree, int sections, int keys) {
    for (int s = 0; s < sections; ++s) {
        std::string path = "device/" + std::to_string(s);
        cfg_node_t *node = cfg_add_node(tree, nullptr, path.c_str());
        for (int k = 0; k < keys; ++k) {
            // One key in seven has spaces in its name: k = 3 gives "channel name 3", k = 4 gives
            // "key4".
            std::string key = (k % 7 == 3 ? "channel name " : "key") + std::to_string(k);
            cfg_set_string(tree, node, key.c_str(), sample_values[(s + k) % 10]);
        }
    }
}

// Builds the tree, writes it out and returns the text as a string. The buffer from cfg_to_text
// belongs to the caller and is copied before free; a null buffer becomes an empty string.
std::string sample_text(int sections, int keys) {
    cfg_node_t tree;
    cfg_init(&tree);
    fill(&tree, sections, keys);
    char *text = nullptr;
    cfg_to_text(&tree, &text);
    std::string out = text ? text : "";
    free(text);
    cfg_destroy(&tree);
    return out;
}

void BM_cfg_parse(benchmark::State &state) {
    std::string text = sample_text(static_cast<int>(state.range(0)), 20);
    cfg_node_t tree;
    cfg_init(&tree);
    // One tree serves all iterations, so each parse after the first starts on the tree the
    // previous one left.
    for (auto _ : state) {
        int rc = cfg_parse_text(&tree, text.c_str());
        benchmark::DoNotOptimize(rc);
    }
    cfg_destroy(&tree);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_cfg_parse)->Arg(200);

void BM_cfg_to_text(benchmark::State &state) {
    cfg_node_t tree;
    cfg_init(&tree);
    fill(&tree, static_cast<int>(state.range(0)), 20);
    size_t bytes = 0;
    for (auto _ : state) {
        char *text = nullptr;
        cfg_to_text(&tree, &text);
        benchmark::DoNotOptimize(text);
        // The length count and the free below run inside the timed loop, so their cost is part of
        // the reported time.
        bytes += text ? __builtin_strlen(text) : 0;
        free(text);
    }
    cfg_destroy(&tree);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_cfg_to_text)->Arg(200);

void BM_cfg_lookup(benchmark::State &state) {
    cfg_node_t tree;
    cfg_init(&tree);
    fill(&tree, 200, 20);
    int i = 0;
    for (auto _ : state) {
        // The modulus matches the 200 sections filled above. Building the path string is timed
        // together with the lookup.
        std::string path = "device/" + std::to_string(i++ % 200);
        benchmark::DoNotOptimize(cfg_get_value_at(&tree, path.c_str(), "key17"));
    }
    cfg_destroy(&tree);
}
BENCHMARK(BM_cfg_lookup);

std::string bench_file() {
    // An unset or empty TMPDIR falls back to /tmp. The process id keeps the files of parallel runs
    // apart; within one process save and load share the name, and each removes the file when it
    // ends.
    const char *dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bench_cfg_" + std::to_string(getpid()) +
           ".cfg";
}

// Includes the fsync of the file and its directory, so it mostly measures the disk.
void BM_cfg_save(benchmark::State &state) {
    cfg_node_t tree;
    cfg_init(&tree);
    fill(&tree, static_cast<int>(state.range(0)), 20);
    std::string path = bench_file();
    for (auto _ : state) {
        if (cfg_save(&tree, path.c_str()) != 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
    cfg_destroy(&tree);
    unlink(path.c_str());
}
BENCHMARK(BM_cfg_save)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_cfg_load(benchmark::State &state) {
    cfg_node_t tree;
    cfg_init(&tree);
    fill(&tree, static_cast<int>(state.range(0)), 20);
    std::string path = bench_file();
    // An error set before the loop makes it run no iterations, so the cleanup below is still
    // reached.
    if (cfg_save(&tree, path.c_str()) != 0) state.SkipWithError("save failed");
    for (auto _ : state) {
        if (cfg_load(&tree, path.c_str()) != 0) {
            state.SkipWithError("load failed");
            break;
        }
    }
    cfg_destroy(&tree);
    unlink(path.c_str());
}
BENCHMARK(BM_cfg_load)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
