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
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/fifo.h"
#include "core/device_var_ops.h"
#include "core/vars.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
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

int ztmod_bench_open(void *, const dev_driver_open_t *) { return 0; }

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

// The bare class's one request.
int ztmod_bench_bare_call(void *, dev_driver_request_t *) { return 0; }

const dev_driver_t k_ztmod_bench_826 = {.open = ztmod_bench_open, .call = ztmod_bench_826_call};
const dev_driver_t k_ztmod_bench_436 = {.open = ztmod_bench_open, .call = ztmod_bench_436_call};
const dev_driver_t k_ztmod_bench_bare = {.open = ztmod_bench_open, .call = ztmod_bench_bare_call};

// The class of Query with Driver as the driver its descriptor names.
template <vqxs_device_query_t Query, const dev_driver_t *Driver>
int ztmod_bench_class(vqxs_device_t *device, int32_t code, void *arg) {
    const int rc = Query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = Driver;
    return rc;
}

// bench_poll.cpp's bare class: one driver request, then the status.
int ztmod_bench_bare(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &k_ztmod_bench_bare;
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
class ztmod_bench_site {
  public:
    explicit ztmod_bench_site(bool bare) {
        cfg_init(&tree_);
        cfg_add_section(&tree_, "device/1");
        vqxs_vars_init(&vars_, nullptr);
        vqxs_device_set_var_ops(vqxs_device_var_ops_engine()); // as the engine's site does
        for (int q = 0; q < k_ztmod_devices / 10; ++q) {
            lines_.push_back(std::make_unique<line>());
            if (access_queue_init(&lines_.back()->queue) != 0 ||
                access_request_init(&lines_.back()->node) != 0)
                return;
        }
        for (int n = 0; n < k_ztmod_devices; ++n) {
            const bool zt826 = n % 2 == 0;
            vqxs_device_query_t query =
                bare ? ztmod_bench_bare
                     : zt826 ? ztmod_bench_class<zt826_device_query, &k_ztmod_bench_826>
                             : ztmod_bench_class<zt436_device_query, &k_ztmod_bench_436>;
            const char *type = zt826 ? "ZT826" : "ZT436";
            const std::string name = "m" + std::to_string(n);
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
    ~ztmod_bench_site() {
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
    // One poll of every device as its group's thread asks it, then (publish) its variables
    // published.
    bool cycle(bool publish = true) {
        for (size_t n = 0; n < devices_.size(); ++n) {
            line &l = *lines_[n / 10];
            vqxs_device_poll_t p{};
            p.queue = &l.queue;
            p.node = &l.node;
            vqxs_device_request_init(&p.request, devices_[n].get(), 0, nullptr, nullptr);
            if (devices_[n]->query(VQXS_QUERY_POLL, &p) != 0) return false;
            if (publish && devices_[n]->update_vars(&vars_) != 0) return false;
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

void ztmod_bench_run(benchmark::State &state, bool bare, bool publish = true) {
    ztmod_bench_site site(bare);
    // The first cycle makes the variables; the steady state that follows only updates them.
    if (!site.ok() || !site.cycle(publish)) {
        state.SkipWithError("device set-up failed");
        return;
    }
    for (auto _ : state) {
        if (!site.cycle(publish)) {
            state.SkipWithError("poll failed");
            break;
        }
    }
    state.counters["polls_per_s"] =
        benchmark::Counter(double(state.iterations()) * k_ztmod_devices, benchmark::Counter::kIsRate);
    state.counters["variables"] = double(site.variables());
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
