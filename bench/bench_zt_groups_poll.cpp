// One poll cycle of 1,000 devices of the data-acquisition module, radio-network and GPRS
// recorder classes: 200 ZT424 and 200 ZT438 modules (information, status with their inputs'
// values, names and slots; the names and slots asked again only when the configuration tags
// change), 200 ZT516 and 200 ZT529 radio systems of four loggers each (a status check every poll:
// function 1003 brings it forward before each poll, as a client's "poll at once" does; the ZT516
// asks each logger its status, values and link quality, the ZT529 its values, name and link
// quality; the list made again with its revision) and 200 ZT647GPRS recorders (one frame
// handed to the class's GPRS callback before each poll, decoded by the poll), against stand-in
// drivers that answer from canned records (bench_class_poll.h), their variables published into
// the engine's variables table. Beside it, in the same run, the bare poll of the same 1,000
// devices as bench_poll.cpp's class polls them. The ratio of the two rates (counter
// polls_per_s) is the classes' own cost; goal: at least 0.5 of the bare rate. Run with
//   vqx_bench --benchmark_filter='BM_ZtGroupsPoll' --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/gprs.h"
#include "base/vqxs.h"
#include "bench_class_poll.h"
#include "bench_udp.h"
#include "devices/tests/support_class_calls.h"
#include "devices/zt516.h"
#include "devices/zt529.h"
#include "devices/zt647gprs.h"
#include "devices/ztdm9.h"
#include "radio/zt516.h"
#include "radio/zt529.h"
#include "ztdp/ztdm9.h"

namespace {

using vqx_bench::class_poll_member;
using vqx_bench::class_poll_with_driver;

constexpr int k_groups_loggers = 4;
constexpr int32_t k_groups_poll_now = 1003;

// ---- ZTDM9 modules: every input a temperature ----

template <uint32_t Inputs>
int groups_ztdm9_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case ZTDM9_REQ_INFO:
        *static_cast<ztdm9_info_t *>(r->param2) = {};
        return 0;
    case ZTDM9_REQ_STATUS: {
        auto *s = static_cast<ztdm9_model_status_t *>(r->param2);
        *s = {};
        s->counts[0] = Inputs;
        for (uint32_t i = 0; i < Inputs; ++i) {
            ztdm9_value_t &v = s->values.slots[i];
            v.channel = i + 1;
            v.type = 3;
            v.s16 = int16_t(200 + i);
            v.main = 200 + int32_t(i);
            v.valid = 1;
            std::strcpy(s->inputs[i].name, "sensor");
        }
        return 0;
    }
    case ZTDM9_REQ_GENERAL: std::memset(r->param2, 0, ZTDM9_BLOCK3_SIZE); return 0;
    case ZTDM9_REQ_SLOTS: *static_cast<ztdm9_slots_t *>(r->param2) = {}; return 0;
    default: return 87;
    }
}

const dev_driver_t k_groups_zt424 = {.open = vqx_bench::class_poll_open,
                                     .call = groups_ztdm9_call<8>};
const dev_driver_t k_groups_zt438 = {.open = vqx_bench::class_poll_open,
                                     .call = groups_ztdm9_call<16>};

// ---- radio systems: loggers with temperature and humidity ----

// The stand-ins answer the classes' requests through request tables of the drivers' kinds, so
// that a request of other sizes is refused as the drivers refuse it.
struct groups_radio_ctx {};
using groups_radio_rows = dev_requests<groups_radio_ctx>;

template <const dev_request_table_t *Table> int groups_radio_call(void *, dev_driver_request_t *r) {
    groups_radio_ctx ctx;
    return dev_request_call(Table, &ctx, r);
}

int groups_zt516_status(groups_radio_ctx *, const uint16_t &address, zt516_status_t *s) {
    if (s == nullptr) return 0;
    *s = {};
    s->identifier = address;
    s->temperature_node = true;
    s->humidity_sensor = true;
    return 0;
}

int groups_zt516_values(groups_radio_ctx *, const uint16_t &address, radio_read_all_t *v) {
    if (v == nullptr) return 0;
    *v = {};
    v->identifier = address;
    v->temperature_node = true;
    v->humidity_sensor = true;
    v->temperature = 215;
    v->humidity = 455;
    v->node_signal = -60;
    v->base_signal = -62;
    return 0;
}

int groups_zt516_quality(groups_radio_ctx *, const uint16_t &, uint16_t &quality) {
    quality = 987;
    return 0;
}

constexpr dev_request_row_t k_groups_zt516_rows[] = {
    groups_radio_rows::row<zt516_get_status_request, groups_zt516_status>(),
    groups_radio_rows::row<zt516_read_all_request, groups_zt516_values>(),
    groups_radio_rows::row<zt516_link_quality_request, groups_zt516_quality>(),
};
constexpr dev_request_table_t k_groups_zt516_requests =
    dev_request_table("bench zt516", k_groups_zt516_rows);

int groups_zt529_values(groups_radio_ctx *, const uint16_t &address, radio_read_all_lr_t *v) {
    if (v == nullptr) return 0;
    *v = {};
    v->identifier = address;
    v->temperature = 215;
    v->humidity = 455;
    v->humidity_values = true;
    v->node_signal = -80;
    v->base_signal = -82;
    v->valid = true;
    return 0;
}

int groups_zt529_name(groups_radio_ctx *, const uint16_t &address, radio_lr_text_t *t) {
    if (t == nullptr) return 0;
    *t = {};
    std::snprintf(t->text, sizeof t->text, "hall %u", unsigned(address));
    t->valid = true;
    return 0;
}

int groups_zt529_quality(groups_radio_ctx *, const uint16_t &, uint16_t &quality) {
    quality = 912;
    return 0;
}

constexpr dev_request_row_t k_groups_zt529_rows[] = {
    groups_radio_rows::row<zt529_read_all_request, groups_zt529_values>(),
    groups_radio_rows::row<zt529_get_user_text_request, groups_zt529_name>(),
    groups_radio_rows::row<zt529_link_quality_request, groups_zt529_quality>(),
};
constexpr dev_request_table_t k_groups_zt529_requests =
    dev_request_table("bench zt529", k_groups_zt529_rows);

const dev_driver_t k_groups_zt516 = {.open = vqx_bench::class_poll_open,
                                     .call = groups_radio_call<&k_groups_zt516_requests>};
const dev_driver_t k_groups_zt529 = {.open = vqx_bench::class_poll_open,
                                     .call = groups_radio_call<&k_groups_zt529_requests>};

// The next status check brought forward, as a client's function 1003 does.
bool groups_check_now(vqxs::device &device) {
    return vqx_test::run_command(device, k_groups_poll_now, nullptr, VQXS_RIGHT_READ) == 0;
}

// ---- ZT647GPRS recorders ----

// A recorder's frame: the GPRS server's markers and the serial number.
void groups_frame(uint16_t serial, uint8_t (&frame)[64]) {
    std::memset(frame, 0x11, sizeof frame);
    frame[0] = 2;
    frame[7] = 7;
    frame[8] = 7;
    frame[9] = uint8_t(serial >> 8);
    frame[10] = uint8_t(serial);
}

// Device n: ZT424, ZT438, ZT516, ZT529, ZT647GPRS in turn.
class_poll_member groups_member(int n, const std::string &gprs_path) {
    switch (n % 5) {
    case 0: return {class_poll_with_driver<zt424_device_query, &k_groups_zt424>, "ZT424", {}};
    case 1: return {class_poll_with_driver<zt438_device_query, &k_groups_zt438>, "ZT438", {}};
    case 2:
    case 3: {
        class_poll_member m = n % 5 == 2
            ? class_poll_member{class_poll_with_driver<zt516_device_query, &k_groups_zt516>,
                                "ZT516", {}}
            : class_poll_member{class_poll_with_driver<zt529_device_query, &k_groups_zt529>,
                                "ZT529", {}};
        for (int k = 1; k <= k_groups_loggers; ++k)
            m.keys.emplace_back("address" + std::to_string(k), std::to_string(100 + k));
        return m;
    }
    default:
        return {zt647gprs_device_query, "ZT647GPRS",
                {{"address", std::to_string(n + 1)}, {"path", gprs_path}}};
    }
}

bool groups_before_poll(int n, vqxs::device &device) {
    switch (n % 5) {
    case 2:
    case 3: return groups_check_now(device);
    case 4: {
        uint8_t frame[64];
        groups_frame(uint16_t(n + 1), frame);
        zt647gprs_device_frame(static_cast<vqxs_device_t *>(&device), sizeof frame, frame);
        return true;
    }
    default: return true;
    }
}

void groups_run(benchmark::State &state, bool bare, bool publish = true) {
    bench_udp::inet_channels();
    vqxs_gprs_init();
    // A free loopback port for the GPRS server the recorders register with.
    uint16_t port = 0;
    const int probe = bench_udp::bound_socket(&port);
    if (probe < 0) {
        state.SkipWithError("no free UDP port");
        return;
    }
    ::close(probe);
    const std::string path = "gprs_zt647:udp/127.0.0.1/" + std::to_string(port);
    {
        vqx_bench::class_poll_site site(
            bare, [&](int n) { return groups_member(n, path); }, groups_before_poll);
        vqx_bench::class_poll_run(state, site, publish);
    }
    vqxs_gprs_stop();
}

void BM_ZtGroupsPoll1000_Classes(benchmark::State &state) { groups_run(state, false); }
BENCHMARK(BM_ZtGroupsPoll1000_Classes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same polls without the variables' update: what the classes cost before the engine's
// variables table.
void BM_ZtGroupsPoll1000_ClassesNoVars(benchmark::State &state) {
    groups_run(state, false, false);
}
BENCHMARK(BM_ZtGroupsPoll1000_ClassesNoVars)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZtGroupsPoll1000_Bare(benchmark::State &state) { groups_run(state, true); }
BENCHMARK(BM_ZtGroupsPoll1000_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
