// One step of the gas-measurement exchange loop with 99 controllers (33 sources, each with a
// controller that keeps asking for room-air measurements and an outside-air inlet), the
// control log written to a file. The loop steps once a second.
//
// Printed: the time of one step and that time as a share of the 1 s period, in percent of one
// core. Goal: under 1 %.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/log.h"
#include "base/config.h"
#include "bench_paths.h"
#include "devices/col_gas_measurement.h"
#include "devices/device.h"

namespace {

constexpr int k_gas_sources = 33;
constexpr int k_gas_members = k_gas_sources * 3;

struct gas_bench_controller {
    uint8_t address;
    vqxs_zt62x_gas_state_t gas;
};
std::map<uint32_t, gas_bench_controller> g_gas_bench; // by device number

int gas_bench_query(vqxs_device_t *device, int32_t code, void *arg) {
    gas_bench_controller &c = g_gas_bench[device->id];
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR:
        return 0;
    case VQXS_QUERY_BUS_ADDRESS:
        *static_cast<uint8_t *>(arg) = c.address;
        return 0;
    case VQXS_QUERY_GAS_DATA:
        *static_cast<vqxs_zt62x_gas_state_t *>(arg) = c.gas;
        return 0;
    case VQXS_QUERY_GAS_TIME:
        return 0;
    case VQXS_QUERY_CALL: {
        const auto *set = static_cast<const vqxs_zt62x_gas_set_t *>(
            static_cast<vqxs_device_request_t *>(arg)->param1);
        c.gas.valve_state = set->internal == 1 ? 1 : set->external == 1 ? 2 : 0;
        return 0;
    }
    default:
        return 0x30000025;
    }
}

void BM_GasLoopStep(benchmark::State &state) {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("vqx_bench_gas_" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const vqx_bench::config_paths paths(home);
    vqxs_config_create_t args{};
    args.paths = paths.ptrs;
    auto config = std::make_unique<vqxs::config>(args);

    std::vector<std::unique_ptr<vqxs::device>> devices;
    {
        auto group = std::make_unique<vqxs::col_gas_measurement>(config.get(), nullptr);
        for (int n = 0; n < k_gas_members; ++n) {
            // Addresses 1..99: every third controller is a source, the next one measures on
            // it, the one after feeds it outside air.
            uint8_t address = static_cast<uint8_t>(n + 1);
            uint8_t source = static_cast<uint8_t>(n - n % 3 + 1);
            gas_bench_controller c{};
            c.address = address;
            c.gas.co2 = 400;
            c.gas.o2 = 209;
            c.gas.measure_time = 30;
            if (n % 3 != 0) c.gas.co2_source = source;
            if (n % 3 == 1) c.gas.request = 1;
            if (n % 3 == 2) c.gas.ext_inlet_source = source;
            g_gas_bench[static_cast<uint32_t>(n + 1)] = c;
            std::string name = "c" + std::to_string(n);
            std::string section = "device/" + name;
            cfg_node_t *tree = vqxs_config_lock(config.get());
            cfg_add_section(tree, section.c_str());
            cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
            devices.push_back(
                std::make_unique<vqxs::device>(gas_bench_query, static_cast<uint32_t>(n + 1),
                                               config.get(), tree, node, name.c_str(), "ZT620A"));
            vqxs_config_unlock(config.get());
            devices.back()->status = 0;
            group->add_device(devices.back().get());
        }
        group->open_control_log();
        group->prepare();

        double total_s = 0;
        uint64_t steps = 0;
        for (auto _ : state) {
            for (const auto &d : devices)
                ++d->poll_count;
            auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(group->step(1000));
            auto end = std::chrono::steady_clock::now();
            double s = std::chrono::duration<double>(end - begin).count();
            state.SetIterationTime(s);
            total_s += s;
            ++steps;
        }
        double step_us = steps != 0 ? total_s / static_cast<double>(steps) * 1e6 : 0;
        state.counters["step_us"] = step_us;
        state.counters["share_of_period_percent"] = step_us / 1e6 * 100.0;
        vqxs::zt62x_group::close_control_log();
    }
    devices.clear();
    config.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

} // namespace

BENCHMARK(BM_GasLoopStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
