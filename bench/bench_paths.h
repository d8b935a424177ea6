// The engine's folders for the benchmarks that build a configuration in the process: under
// home, the folders "d0".."dN" (made here) and the configuration file "vqxs.cfg", as the paths
// of vqxs_config_create_t.
#pragma once

#include <filesystem>
#include <string>

#include "base/config.h"

namespace vqx_bench {

struct config_paths {
    explicit config_paths(const std::filesystem::path &home) {
        for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
            texts[i] = (home / ("d" + std::to_string(i))).string();
            if (i != VQXS_PATH_CONFIG) std::filesystem::create_directories(texts[i]);
            ptrs[i] = texts[i].c_str();
        }
        texts[VQXS_PATH_CONFIG] = (home / "vqxs.cfg").string();
        ptrs[VQXS_PATH_CONFIG] = texts[VQXS_PATH_CONFIG].c_str();
    }
    config_paths(const config_paths &) = delete;
    config_paths &operator=(const config_paths &) = delete;

    std::string texts[VQXS_PATH_COUNT];
    const char *ptrs[VQXS_PATH_COUNT];
};

} // namespace vqx_bench
