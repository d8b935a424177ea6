// One step each of the floor pre-humidification, heat-pump and watering loops with 99 ZT622
// members (devices of a stand-in class with the ZT622 current-data record; their driver
// requests answer at once), the control log written to a file. The loops step once a second.
// Peer in the same run: a pass over the same 99 members that only copies what the loops read
// of each (vqxs_zt622_loop_view, under the device lock) three times, the floor any step of the
// three together stands on.
//
// Printed: the time of the three steps and that time as a share of the 1 s period, in percent
// of one core (goal: under 1 %); the peer's time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "bench_paths.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "devices/col_floor_hum.h"
#include "devices/col_heat_pump.h"
#include "devices/col_water.h"
#include "devices/device.h"
#include "devices/zt622.h"
#include "zt622/zt622.h"

namespace {

constexpr int k_loop_members = 99;

int loop_bench_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->data_size = sizeof(zt622_current_t);
        return 0;
    case VQXS_QUERY_BUS_ADDRESS:
        *static_cast<uint8_t *>(arg) = static_cast<uint8_t>(device->id);
        return 0;
    case VQXS_QUERY_CALL:
    case VQXS_QUERY_HEAT_PUMP:
    case VQXS_QUERY_FLOOR_HUM:
        return 0;
    default:
        return 0x30000025;
    }
}

// The site: 99 communicating level-28 controllers taking part in floor pre-humidification at
// 50 %, naming the heat pump of controller 1 with their demands, all with a watering pump
// output; one of them waters by time.
struct loop_site {
    std::filesystem::path home;
    std::unique_ptr<vqx_bench::config_paths> paths;
    std::unique_ptr<vqxs::config> config;
    std::vector<std::unique_ptr<vqxs::device>> devices;

    loop_site() {
        home = std::filesystem::temp_directory_path() /
               ("vqx_bench_loops_" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        paths = std::make_unique<vqx_bench::config_paths>(home);
        vqxs_config_create_t args{};
        args.paths = paths->ptrs;
        config = std::make_unique<vqxs::config>(args);
        cfg_node_t *tree = vqxs_config_lock(config.get());
        cfg_set_int_at(tree, "ctlprehum", "enable", 1);
        vqxs_config_unlock(config.get());
        for (int n = 0; n < k_loop_members; ++n) {
            const std::string name = "c" + std::to_string(n);
            const std::string section = "device/" + name;
            tree = vqxs_config_lock(config.get());
            cfg_add_section(tree, section.c_str());
            cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
            devices.push_back(std::make_unique<vqxs::device>(loop_bench_query, uint32_t(n + 1),
                                                             config.get(), tree, node,
                                                             name.c_str(), "ZT622"));
            vqxs_config_unlock(config.get());
            vqxs::device *d = devices.back().get();
            d->status = 0;
            auto *cur = static_cast<zt622_current_t *>(d->data_record());
            cur->identity.main.b[5] = 28; // the protocol level
            cur->status.second_flags = ZT622_FLOOR_HUM_BIT;
            cur->status.floor_share = 50;
            cur->status.heat_pump_target = 1;
            cur->status.outputs[7] = uint8_t(n % 100);
            cur->status.heat_pump_flags = n % 2 != 0 ? 0x81 : 0x14;
            cur->status.status_flags = 1u << 25; // the watering pump output
        }
    }
    ~loop_site() {
        vqxs::zt62x_group::close_control_log();
        devices.clear();
        config.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
};

double seconds_since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_ControllerLoopsStep(benchmark::State &state) {
    loop_site site;
    {
        vqxs::col_floor_hum floor(site.config.get(), nullptr);
        vqxs::col_heat_pump pump(site.config.get(), nullptr);
        vqxs::col_water::manager water(site.config.get(), nullptr,
                                       [&site](uint32_t id, const char *type) -> vqxs::device * {
                                           if (type != nullptr) return nullptr;
                                           for (const auto &d : site.devices)
                                               if (d->id == id) return d.get();
                                           return nullptr;
                                       });
        for (const auto &d : site.devices) {
            floor.add_device(d.get());
            pump.add_device(d.get());
            water.add_device(d.get());
        }
        floor.open_control_log();
        floor.prepare();
        pump.prepare();
        water.prepare();
        // A watering of the first controller that outlasts the run.
        zt622_group_data_t asked{};
        asked.owner = 1;
        asked.amount = 60000;
        zt622_group_data_t shown{};
        water.update(site.devices.front().get(), &asked, &shown);

        double total_s = 0;
        uint64_t steps = 0;
        for (auto _ : state) {
            auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(floor.step(1000));
            benchmark::DoNotOptimize(pump.step(1000));
            benchmark::DoNotOptimize(water.step(1000));
            const double s = seconds_since(begin);
            state.SetIterationTime(s);
            total_s += s;
            ++steps;
        }
        const double step_us = steps != 0 ? total_s / double(steps) * 1e6 : 0;
        state.counters["step_us"] = step_us;
        state.counters["share_of_period_percent"] = step_us / 1e6 * 100.0;
    }
}

void BM_ControllerLoopsPeerMemberReads(benchmark::State &state) {
    loop_site site;
    double total_s = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 3; ++pass) {
            for (const auto &d : site.devices) {
                zt622_loop_view_t v{};
                benchmark::DoNotOptimize(vqxs_zt622_loop_view(d.get(), &v));
                benchmark::DoNotOptimize(v);
            }
        }
        const double s = seconds_since(begin);
        state.SetIterationTime(s);
        total_s += s;
        ++steps;
    }
    state.counters["step_us"] = steps != 0 ? total_s / double(steps) * 1e6 : 0;
}

} // namespace

BENCHMARK(BM_ControllerLoopsStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ControllerLoopsPeerMemberReads)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);
