// Shared by the benchmarks of a device's view on an offline site: the site list's side that
// makes the devices by the folder's factory, and the timing helpers of the interleaved rounds.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "bench_client_site.h"
#include "device/device_factory.h"
#include "site/site_menu.h"
#include "ui/registration.h"

namespace vqx_bench {

// The site list's side: command ids from 40000 upwards, the devices by the factory.
class factory_menu_host : public CSiteMenuHost {
public:
    int AllocateCommandId() override { return next_ <= 45999 ? next_++ : 0; }
    void ReleaseCommandId(int) override {}
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }

private:
    int next_ = 40000;
};

// The application and the folders' registrations, made before any widget (a world's first
// member).
struct registered_client_app {
    registered_client_app()
    {
        client_app();
        vqxw::run_registrations();
    }
};

// The calling thread's CPU time so far, in milliseconds.
inline double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The middle value of a round's times (the upper one of an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The medians of interleaved rounds: each round times `passes` of ours (the change before each
// pass untimed: the poll thread's work), then `passes` of each peer, and keeps the mean time of
// a pass of each and ours' thread CPU time per pass.
struct interleaved_medians {
    double ours_ms = 0, ours_cpu_ms = 0;
    std::vector<double> peers_ms;
};
inline interleaved_medians interleaved_rounds(int rounds, int passes,
                                              const std::function<void(uint8_t state)> &change,
                                              const std::function<void()> &ours,
                                              const std::vector<std::function<void(int state)>> &peers)
{
    using clock = std::chrono::steady_clock;
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> wall_means, cpu_means;
    std::vector<std::vector<double>> peer_means(peers.size());
    uint8_t s = 0;
    for (int round = 0; round < rounds; ++round) {
        double wall = 0, used = 0;
        for (int i = 0; i < passes; ++i) {
            s ^= 1;
            change(s);
            const double c0 = thread_cpu_ms();
            const auto t0 = clock::now();
            ours();
            wall += ms(clock::now() - t0);
            used += thread_cpu_ms() - c0;
        }
        wall_means.push_back(wall / passes);
        cpu_means.push_back(used / passes);
        for (size_t p = 0; p < peers.size(); ++p) {
            const auto t0 = clock::now();
            for (int i = 0; i < passes; ++i)
                peers[p](i & 1);
            peer_means[p].push_back(ms(clock::now() - t0) / passes);
        }
    }
    interleaved_medians out;
    out.ours_ms = median(wall_means);
    out.ours_cpu_ms = median(cpu_means);
    for (const std::vector<double> &m : peer_means)
        out.peers_ms.push_back(median(m));
    return out;
}

} // namespace vqx_bench
