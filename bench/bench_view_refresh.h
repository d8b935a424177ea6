// Shared by the benchmarks of a device's view on an offline site: the site list's side that
// makes the devices by the folder's factory, and the timing helpers of the interleaved rounds.
#pragma once

#include <time.h>

#include <algorithm>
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

} // namespace vqx_bench
