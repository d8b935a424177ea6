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
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/sys/time.h"
#include "core/device_var_ops.h"
#include "core/vars.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/zt428.h"
#include "devices/zt684.h"
#include "k480/k480_frame.h"
#include "zt7e/zt428.h"
#include "zt7e/zt684.h"

namespace {

constexpr int k_station_devices = 1000;

int station_bench_open(void *, const dev_driver_open_t *) { return 0; }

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
        s->station_time = sys_time_now();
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
        *static_cast<uint32_t *>(r->param2) = sys_time_now();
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

// The bare class's one request.
int station_bench_bare_call(void *, dev_driver_request_t *) { return 0; }

const dev_driver_t k_station_bench_684 = {.open = station_bench_open, .call = station_bench_684_call};
const dev_driver_t k_station_bench_428 = {.open = station_bench_open, .call = station_bench_428_call};
const dev_driver_t k_station_bench_bare = {.open = station_bench_open,
                                           .call = station_bench_bare_call};

// The class of Query with Driver as the driver its descriptor names.
template <vqxs_device_query_t Query, const dev_driver_t *Driver>
int station_bench_class(vqxs_device_t *device, int32_t code, void *arg) {
    const int rc = Query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = Driver;
    return rc;
}

// bench_poll.cpp's bare class: one driver request, then the status.
int station_bench_bare(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &k_station_bench_bare;
        return 0;
    case VQXS_QUERY_CONFIG: return vqxs_device_open(device, nullptr);
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        vqxs_device_request_t request = poll->request;
        request.code = 1;
        const int r = vqxs_device_call(device, &request);
        vqxs_device_set_status(device, r == 0 ? 0 : 21, nullptr);
        return r;
    }
    default: return 0x30000025;
    }
}

// 1,000 devices of the given classes, wired as a comm group wires them (ten to a queue).
class station_bench_site {
  public:
    explicit station_bench_site(bool bare) {
        cfg_init(&tree_);
        cfg_add_section(&tree_, "device/1");
        vqxs_vars_init(&vars_, nullptr);
        vqxs_device_set_var_ops(vqxs_device_var_ops_engine()); // as the engine's site does
        for (int q = 0; q < k_station_devices / 10; ++q) {
            lines_.push_back(std::make_unique<line>());
            if (access_queue_init(&lines_.back()->queue) != 0 ||
                access_request_init(&lines_.back()->node) != 0)
                return;
        }
        for (int n = 0; n < k_station_devices; ++n) {
            const bool zt684 = n % 2 == 0;
            vqxs_device_query_t query =
                bare ? station_bench_bare
                     : zt684 ? station_bench_class<zt684_device_query, &k_station_bench_684>
                             : station_bench_class<zt428_device_query, &k_station_bench_428>;
            const char *type = zt684 ? "ZT684" : "ZT428";
            const std::string name = "s" + std::to_string(n);
            devices_.push_back(std::make_unique<vqxs::device>(query, uint32_t(n + 1), nullptr,
                                                              nullptr, nullptr, name.c_str(), type));
            line &l = *lines_[size_t(n / 10)];
            vqxs_device_attach_t attach{};
            attach.queue = &l.queue;
            attach.node = &l.node;
            devices_.back()->attach(&attach);
            vqxs_device_config_t config{type, &tree_, "device/1", nullptr, ""};
            if (devices_.back()->query(VQXS_QUERY_CONFIG, &config) != 0) return;
        }
        ok_ = true;
    }
    ~station_bench_site() {
        for (auto &d : devices_) d->close_driver();
        devices_.clear();
        for (auto &l : lines_) {
            access_request_destroy(&l->node);
            access_queue_destroy(&l->queue);
        }
        vqxs_device_set_var_ops(nullptr);
        vqxs_vars_destroy(&vars_);
        cfg_destroy(&tree_);
    }
    bool ok() const { return ok_; }
    // One poll of every device as its group's thread asks it, then its variables published.
    bool cycle() {
        for (size_t n = 0; n < devices_.size(); ++n) {
            line &l = *lines_[n / 10];
            vqxs_device_poll_t p{};
            p.queue = &l.queue;
            p.node = &l.node;
            vqxs_device_request_init(&p.request, devices_[n].get(), 0, nullptr, nullptr);
            if (devices_[n]->query(VQXS_QUERY_POLL, &p) != 0) return false;
            if (devices_[n]->update_vars(&vars_) != 0) return false;
        }
        return true;
    }
    size_t variables() { return vqxs_vars_count(&vars_); }

  private:
    struct line {
        access_queue_t queue{};
        access_request_t node{};
    };
    cfg_node_t tree_;
    vqxs_vars_t vars_;
    std::vector<std::unique_ptr<line>> lines_;
    std::vector<std::unique_ptr<vqxs::device>> devices_;
    bool ok_ = false;
};

void station_bench_run(benchmark::State &state, bool bare) {
    station_bench_site site(bare);
    if (!site.ok() || !site.cycle()) {
        state.SkipWithError("device set-up failed");
        return;
    }
    for (auto _ : state) {
        if (!site.cycle()) {
            state.SkipWithError("poll failed");
            break;
        }
    }
    state.counters["polls_per_s"] = benchmark::Counter(double(state.iterations()) * k_station_devices,
                                                       benchmark::Counter::kIsRate);
    state.counters["variables"] = double(site.variables());
}

void BM_StationPoll1000_Classes(benchmark::State &state) { station_bench_run(state, false); }
BENCHMARK(BM_StationPoll1000_Classes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StationPoll1000_Bare(benchmark::State &state) { station_bench_run(state, true); }
BENCHMARK(BM_StationPoll1000_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
