// A poll cycle of many devices of device classes on stand-in drivers, for the benchmarks that
// time a family's classes beside bench_poll.cpp's bare poll of the same devices: the bare
// class (one driver call and the status set), a class run on a stand-in driver in place of the
// one its descriptor names, and a site of devices wired as a comm group wires them (ten to an
// access queue) whose cycle polls each device as its group's thread asks it and publishes its
// variables into the engine's variables table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "common/fifo.h"
#include "core/device_var_ops.h"
#include "core/vars.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"

namespace vqx_bench {

inline int class_poll_open(void *, const dev_driver_open_t *) { return 0; }
inline int class_poll_bare_call(void *, dev_driver_request_t *) { return 0; }
inline const dev_driver_t k_class_poll_bare = {.open = class_poll_open,
                                               .call = class_poll_bare_call};

// The class of Query with Driver as the driver its descriptor names.
template <vqxs_device_query_t Query, const dev_driver_t *Driver>
int class_on_driver(vqxs_device_t *device, int32_t code, void *arg) {
    const int rc = Query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = Driver;
    return rc;
}

// bench_poll.cpp's bare class: one driver request, then the status.
inline int class_poll_bare(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &k_class_poll_bare;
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

// Device n's class and type keyword.
using class_poll_pick = std::function<std::pair<vqxs_device_query_t, const char *>(int n)>;

// `count` devices (a multiple of ten), device n of pick(n) ("m<n>"), or of the bare class.
class class_poll_site {
  public:
    class_poll_site(int count, bool bare, const class_poll_pick &pick) {
        cfg_init(&tree_);
        cfg_add_section(&tree_, "device/1");
        vqxs_vars_init(&vars_, nullptr);
        vqxs_device_set_var_ops(vqxs_device_var_ops_engine()); // as the engine's site does
        for (int q = 0; q < count / 10; ++q) {
            lines_.push_back(std::make_unique<line>());
            if (access_queue_init(&lines_.back()->queue) != 0 ||
                access_request_init(&lines_.back()->node) != 0)
                return;
        }
        for (int n = 0; n < count; ++n) {
            auto [query, type] = pick(n);
            if (bare) query = class_poll_bare;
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
    ~class_poll_site() {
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
    class_poll_site(const class_poll_site &) = delete;
    class_poll_site &operator=(const class_poll_site &) = delete;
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
    size_t size() const { return devices_.size(); }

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

// The benchmark loop over a site: the first cycle (which makes the variables) untimed, then
// cycles; counters polls_per_s and variables.
inline void class_poll_run(benchmark::State &state, class_poll_site &site, bool publish = true) {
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
    state.counters["polls_per_s"] = benchmark::Counter(
        double(state.iterations()) * double(site.size()), benchmark::Counter::kIsRate);
    state.counters["variables"] = double(site.variables());
}

} // namespace vqx_bench
