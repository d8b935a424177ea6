// One poll cycle of 1,000 devices of the maker's Modbus-module classes (500 ZT826 gas
// analysers, 500 ZT436 I/O modules) against stand-in drivers that answer every request from a
// canned record, so no wire is timed: each poll asks the driver through the device's access
// queue, builds the current-data record under the device lock, serializes it into the
// published snapshot and keeps the values, which are then published into the engine's
// variables table (the steady state: the first cycle, which makes the variables, is not timed). Beside it, in the same run, the bare poll of the same 1,000 devices as
// bench_poll.cpp's class polls them (one driver call and the status set), on the same queues.
// The ratio of the two rates (counter polls_per_s) is the classes' own cost; goal: the module
// classes reach at least 0.5 of the bare rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>

#include "bench_class_poll.h"
#include "devices/zt436.h"
#include "devices/zt826.h"
#include "k480/k480_frame.h"
#include "ztmod/zt436.h"
#include "ztmod/zt826.h"

namespace {

constexpr int k_ztmod_devices = 1000;

// A ZT-652's humidity and temperature reading.
k480_data_t ztmod_bench_reading() {
    k480_data_t r{};
    r.kind = 6;
    r.k6.serial = 0x0652;
    r.k6.value1 = 455;
    r.k6.value2 = 213;
    return r;
}

int ztmod_bench_826_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case ZT826_REQ_IDENTITY: {
        auto *id = static_cast<module_identity_t *>(r->param2);
        *id = {};
        id->serial = 826;
        id->target = 1;
        id->firmware.major = 1;
        return 0;
    }
    case ZT826_REQ_STATUS: {
        auto *s = static_cast<zt826_status_t *>(r->param2);
        *s = {};
        s->target = 1;
        static const char *const names[] = {"CO2", "O2", "TEMP", "U", "K480"};
        for (int i = 0; i < ZT826_CHANNELS; ++i) std::strcpy(s->names[i], names[i]);
        return 0;
    }
    case ZT826_REQ_CHANNELS: {
        auto *c = static_cast<zt826_channels_t *>(r->param2);
        *c = {};
        const uint16_t values[4] = {850, 210, 231, 5000};
        for (int i = 0; i < 4; ++i) c->channel[i].type = uint32_t(i + 1), c->channel[i].value = values[i];
        c->channel[4].type = 5;
        c->channel[4].k480 = ztmod_bench_reading();
        return 0;
    }
    default: return 87;
    }
}

int ztmod_bench_436_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case ZT436_REQ_IDENTIFY: {
        auto *id = static_cast<zt436_ident_t *>(r->param2);
        *id = {};
        id->protocol = 3;
        return 0;
    }
    case ZT436_REQ_STATUS: {
        auto *s = static_cast<zt436_status_t *>(r->param2);
        *s = {};
        s->inputs[0].kind = ZT432_KIND_K480;
        s->inputs[0].k480 = ztmod_bench_reading();
        s->inputs[1].kind = 1;
        s->inputs[1].value16 = 300;
        return 0;
    }
    default: return 87;
    }
}

const dev_driver_t k_ztmod_bench_826 = {.open = vqx_bench::class_poll_open,
                                        .call = ztmod_bench_826_call};
const dev_driver_t k_ztmod_bench_436 = {.open = vqx_bench::class_poll_open,
                                        .call = ztmod_bench_436_call};

void ztmod_bench_run(benchmark::State &state, bool bare, bool publish = true) {
    vqx_bench::class_poll_site site(k_ztmod_devices, bare, [](int n) {
        return n % 2 == 0
                   ? std::make_pair(vqx_bench::class_on_driver<zt826_device_query, &k_ztmod_bench_826>,
                                    "ZT826")
                   : std::make_pair(vqx_bench::class_on_driver<zt436_device_query, &k_ztmod_bench_436>,
                                    "ZT436");
    });
    vqx_bench::class_poll_run(state, site, publish);
}

void BM_ZtmodPoll1000_Classes(benchmark::State &state) { ztmod_bench_run(state, false); }
BENCHMARK(BM_ZtmodPoll1000_Classes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same polls without the variables' update: what the classes cost before the engine's
// variables table.
void BM_ZtmodPoll1000_ClassesNoVars(benchmark::State &state) { ztmod_bench_run(state, false, false); }
BENCHMARK(BM_ZtmodPoll1000_ClassesNoVars)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZtmodPoll1000_Bare(benchmark::State &state) { ztmod_bench_run(state, true); }
BENCHMARK(BM_ZtmodPoll1000_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
