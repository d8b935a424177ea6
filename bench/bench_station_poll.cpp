// One poll cycle of 1,000 devices of the RS-485 module classes on the 0x7E line (500 ZT684
// weather stations with a rain gauge and a ZT652 module, 500 ZT428 rain-gauge modules with a
// ZT652 on their bus) against stand-in drivers that answer every request from a canned record,
// so no wire is timed: each poll asks the driver through the device's access queue, builds the
// current-data record under the device lock, serializes it into the published snapshot and
// keeps the values, which are then published into the engine's variables table (the steady
// state: the first cycle, which makes the variables and writes the station's local-time offset
// once, is not timed). Beside it, in the same run, the bare poll of the same 1,000 devices as
// bench_poll.cpp's class polls them (one driver call and the status set), on the same queues.
// The ratio of the two rates (counter polls_per_s) is the classes' own cost; goal: the classes
// reach at least 0.5 of the bare rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>

#include "bench_class_poll.h"
#include "common/sys/time.h"
#include "devices/zt428.h"
#include "devices/zt684.h"
#include "k480/k480_frame.h"
#include "zt7e/zt428.h"
#include "zt7e/zt684.h"

namespace {

// The stations' and modules' clocks: the server's time, or (running) a clock that moves on 10 s
// at every reading, as a real station's does between two polls, so that every poll's record
// differs from the one before.
bool g_station_bench_clock_running = false;
uint32_t g_station_bench_clock = 1700000000;

uint32_t station_bench_clock() {
    if (!g_station_bench_clock_running) return sys_time_now();
    g_station_bench_clock += 10;
    return g_station_bench_clock;
}

int station_bench_684_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case ZT684_REQ_INFO: {
        auto *i = static_cast<zt684_info_t *>(r->param2);
        *i = {};
        i->serial = 6840;
        i->second_present = 1;
        i->major = 3;
        i->second_major = 3;
        i->level = 31;
        return 0;
    }
    case ZT684_REQ_GET_STATUS: {
        auto *s = static_cast<zt684_status_t *>(r->param2);
        *s = {};
        s->level = 31;
        std::strcpy(s->station_id, "STAC1");
        s->station_time = station_bench_clock();
        return 0;
    }
    case ZT684_REQ_GET_SETTINGS:
        *static_cast<zt684_settings_t *>(r->param2) = {};
        return 0;
    case ZT684_REQ_SET_SETTINGS:
    case ZT684_REQ_SET_TIME:
        return 0;
    case ZT684_REQ_GET_DATA: {
        auto *d = static_cast<zt684_data_t *>(r->param2);
        *d = {};
        d->time = sys_time_now();
        d->slots[0].type = 1;
        const uint32_t rain = 1234;
        std::memcpy(d->slots[0].field, &rain, sizeof rain);
        d->slots[1].type = 2;
        const uint16_t rh = 455;
        const int16_t t = 213;
        std::memcpy(d->slots[1].field + 12, &rh, sizeof rh); // slot byte 16
        std::memcpy(d->slots[1].field + 28, &t, sizeof t);   // slot byte 32
        return 0;
    }
    default:
        return 87;
    }
}

int station_bench_428_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case ZT428_REQ_INFO: {
        auto *i = static_cast<zt428_info_t *>(r->param2);
        *i = {};
        i->major = 1;
        i->minor = 13;
        i->serial = 4281;
        return 0;
    }
    case ZT428_REQ_SET_FACTOR:
    case ZT428_REQ_SET_TIME:
        return 0;
    case ZT428_REQ_GET_TIME:
        *static_cast<uint32_t *>(r->param2) = station_bench_clock();
        return 0;
    case ZT428_REQ_GET_DATA: {
        auto *slots = static_cast<zt428_slot_t *>(r->param2);
        for (int i = 0; i < ZT428_CHANNELS; ++i) slots[i] = {};
        slots[0].state = ZT428_SLOT_COUNTER;
        slots[0].rain.counter = 12000;
        slots[1].state = ZT428_SLOT_READING;
        slots[1].reading.kind = 6;
        slots[1].reading.k6.value1 = 455;
        slots[1].reading.k6.value2 = 213;
        return 0;
    }
    default:
        return 87;
    }
}

const dev_driver_t k_station_bench_684 = {.open = vqx_bench::class_poll_open,
                                          .call = station_bench_684_call};
const dev_driver_t k_station_bench_428 = {.open = vqx_bench::class_poll_open,
                                          .call = station_bench_428_call};

void station_bench_run(benchmark::State &state, bool bare, bool publish = true,
                       bool clock_running = false) {
    g_station_bench_clock_running = clock_running;
    vqx_bench::class_poll_site site(bare, [](int n) {
        return n % 2 == 0
                   ? vqx_bench::class_poll_member{
                         vqx_bench::class_poll_with_driver<zt684_device_query, &k_station_bench_684>,
                         "ZT684", {}}
                   : vqx_bench::class_poll_member{
                         vqx_bench::class_poll_with_driver<zt428_device_query, &k_station_bench_428>,
                         "ZT428", {}};
    });
    vqx_bench::class_poll_run(state, site, publish);
    g_station_bench_clock_running = false;
}

void BM_StationPoll1000_Classes(benchmark::State &state) { station_bench_run(state, false); }
BENCHMARK(BM_StationPoll1000_Classes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same polls without the variables' update: what the classes cost before the engine's
// variables table.
void BM_StationPoll1000_ClassesNoVars(benchmark::State &state) {
    station_bench_run(state, false, false);
}
BENCHMARK(BM_StationPoll1000_ClassesNoVars)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same polls with the devices' clocks moving on between polls, as they do on a line: each
// record differs from the one shown before and is shown (encoded) again.
void BM_StationPoll1000_ClassesClockRunning(benchmark::State &state) {
    station_bench_run(state, false, true, true);
}
BENCHMARK(BM_StationPoll1000_ClassesClockRunning)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StationPoll1000_Bare(benchmark::State &state) { station_bench_run(state, true); }
BENCHMARK(BM_StationPoll1000_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
