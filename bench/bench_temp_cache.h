// The benchmarks over a client's cached data: a new temporary folder and a data file in it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/vqxdb.h"

namespace vqx_bench {

// Makes a temporary folder named after pattern (ending in XXXXXX) into *folder and opens the
// data file "cache.fdb" in it into *cache. When either fails the benchmark is skipped with the
// reason and false is returned.
inline bool open_temp_cache(benchmark::State &state, const char *pattern, std::string *folder, vqxdb_t *cache)
{
    *folder = (std::filesystem::temp_directory_path() / pattern).string();
    if (mkdtemp(folder->data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return false;
    }
    vqxdb_global_init();
    vqxdb_init(cache);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    if (vqxdb_open(cache, ("fdb:" + *folder + "/cache.fdb").c_str(), 0, &options, 0) != 0) {
        state.SkipWithError("no data file");
        return false;
    }
    return true;
}

} // namespace vqx_bench
