// The least a poll of a class can cost in the engine, beside the bare poll of the class-poll
// benchmarks: a stand-in class that makes `Requests` driver requests a poll (each through the
// device's access queue, to a driver that does nothing) and publishes `Vars` variables whose
// values do not change (the steady state of the classes' own rows), and sets the status with
// no record. No record is built, kept or serialized, so every row is an upper bound of what a
// class making that many requests and publishing that many variables can reach against the
// bare poll (one request and the status set). The classes' own counts a poll, on average over
// their benchmarks' devices (call counts of a run under valgrind's callgrind): the modules two
// requests and 5.5 variables, the stations 3.5 and three, the ZTDM9, radio and GPRS groups 5.8
// and nine.
#include <benchmark/benchmark.h>

#include "bench_class_poll.h"
#include "core/vars.h"
#include "devices/device_services.h"

namespace {

template <int Requests, int Vars>
int class_floor_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = &vqx_bench::k_class_poll_bare_driver;
        info->var_count = Vars;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
        return vqxs_device_open(device, nullptr);
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        int r = 0;
        for (int i = 0; i < Requests && r == 0; ++i) {
            vqxs_device_request_t request = poll->request;
            request.code = 1 + i;
            r = vqxs_device_call(device, &request);
        }
        vqxs_device_set_status(device, r == 0 ? 0 : 21, nullptr);
        return r;
    }
    case VQXS_QUERY_VARS: {
        auto *vars = static_cast<vqxs_vars_t *>(arg);
        for (int i = 0; i < Vars; ++i) {
            void **slot = vqxs_device_var(device, i);
            const bool known = slot != nullptr && *slot != nullptr;
            static const char *const names[] = {"V0", "V1", "V2", "V3", "V4",  "V5",
                                                "V6", "V7", "V8", "V9", "V10", "V11"};
            static_assert(Vars <= int(sizeof names / sizeof names[0]));
            const char *name = names[i];
            const float value = 21.5f + float(i);
            const int rc = vqxs_device_add_var(
                device, vars, slot, true, &value, name, "Wartość", VQXS_DEVICE_VAR_GROUP_DEFAULT,
                VQXS_DEVICE_VAR_POSITION_NONE, 1, known ? nullptr : "°C;1");
            if (rc != 0) return rc;
        }
        return 0;
    }
    default:
        return 0x30000025;
    }
}

template <int Requests, int Vars> void BM_ClassFloor1000(benchmark::State &state) {
    vqx_bench::class_poll_site site(false, [](int) {
        return vqx_bench::class_poll_member{class_floor_query<Requests, Vars>, "FLOOR", {}};
    });
    vqx_bench::class_poll_run(state, site);
}

void BM_ClassFloor1000_Bare(benchmark::State &state) {
    vqx_bench::class_poll_site site(true, [](int) {
        return vqx_bench::class_poll_member{class_floor_query<1, 0>, "FLOOR", {}};
    });
    vqx_bench::class_poll_run(state, site);
}

BENCHMARK(BM_ClassFloor1000_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 2, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 4, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 6, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 2, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 2, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 3, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 4, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ClassFloor1000, 6, 9)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
