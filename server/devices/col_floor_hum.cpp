/*
 * Switches the valves of a group's devices so that the open share of each cycle approaches the
 * percentage read from the device's loop view, with max_cnt_ limiting new openings. thread_start
 * loads the limits and seeds the timers that thread_step then advances. A step makes two passes:
 * the first updates times and shares and decides which open valves keep their slot, the second
 * hands free slots to the least fulfilled devices and sends changed states. State between steps
 * lives in the per-member data, while work_ is rebuilt each step.
 */
#include "devices/col_floor_hum.h"

#include <algorithm>

#include "base/config.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "devices/zt622.h"
#include "zt622/zt622.h"

namespace {

const char k_floor_log_name[] = "col_floor_hum";
const char k_floor_section[] = "ctlprehum";

#define FLOOR_LOG(level, ...)                                                                      \
    sys_log_print(vqxs::zt62x_group::control_log(), level, k_floor_log_name, __VA_ARGS__)

// 100 × part / whole rounded to nearest; a result above 100 is 100.
uint8_t floor_percent(uint64_t part, uint64_t whole) {
    // Adding whole / 2 rounds to nearest: 2 of 3 gives 201 / 3 = 67. whole must not be 0, so
    // callers handle a zero total or set point themselves.
    const uint64_t p = (100 * part + whole / 2) / whole;
    return p > 100 ? 100 : static_cast<uint8_t>(p);
}

uint32_t floor_seconds(uint32_t ms) {
    // Widened first, so that adding 500 cannot wrap near the 32-bit limit; 1500 ms gives 2 s.
    return static_cast<uint32_t>((uint64_t(ms) + 500) / 1000);
}

} // namespace

namespace vqxs {

col_floor_hum::col_floor_hum(vqxs::config *config, void *site)
    : zt62x_group(config, site, "col_floor_hum") {}

col_floor_hum::~col_floor_hum() {
    // Stopped here because the base destructor runs only after work_ and this class's overrides
    // are gone.
    device_group::stop();
}

std::unique_ptr<device_group::device_data> col_floor_hum::make_device_data() {
    return std::make_unique<floor_hum_device_data>();
}

const col_floor_hum::floor_hum_device_data *
col_floor_hum::member_data(const vqxs::device *device) const {
    // The cast relies on make_device_data creating exactly this type for the members.
    return static_cast<const floor_hum_device_data *>(find_member_data(device));
}

bool col_floor_hum::thread_start() {
    int enable = 0, max_cnt = 1, min_time = 10, max_time = 10;
    if (config_ != nullptr) {
        vqxs::config_hold hold(config_);
        cfg_node_t *tree = hold.tree();
        enable = cfg_get_int_at(tree, k_floor_section, "enable", 0);
        max_cnt = cfg_get_int_at(tree, k_floor_section, "max_cnt", 1);
        min_time = cfg_get_int_at(tree, k_floor_section, "min_time", 10);
        // Without its own key, max_time takes the value of min_time.
        max_time = cfg_get_int_at(tree, k_floor_section, "max_time", min_time);
    }
    max_cnt_ = max_cnt < 0 ? 0u : uint32_t(max_cnt);
    min_time_ = min_time < 0 ? 0u : uint32_t(min_time) * 1000u;
    max_time_ = max_time < 0 ? 0u : uint32_t(max_time) * 1000u;
    if (enable == 0) {
        FLOOR_LOG(SYS_LOG_INFO, "prehum: disabled");
        return false;
    }
    // A nonzero off time with no on time yet makes the first share 0, so a device with a set point
    // can compete for a slot at once.
    for (const member &m : members_)
        floor_of(m)->off_time = min_time_;
    work_.reserve(members_.size());
    FLOOR_LOG(SYS_LOG_INFO, "prehum: max cnt %u min time %u msec max time %u msec", max_cnt_,
              min_time_, max_time_);
    FLOOR_LOG(SYS_LOG_INFO, "prehum: start");
    return true;
}

int col_floor_hum::send_valve(vqxs::device *device, uint8_t valve) {
    return call_member(device, dev_request_make<zt622_valve_request>(&valve));
}

uint64_t col_floor_hum::thread_step(uint64_t elapsed_ms) {
    const uint32_t elapsed = static_cast<uint32_t>(std::min<uint64_t>(elapsed_ms, UINT32_MAX));
    const uint64_t now = sys_tick_ms();
    uint32_t open = 0;
    work_.clear();
    for (const member &m : members_) {
        data *d = floor_of(m);
        work_.push_back({m.device, d});
        zt622_loop_view_t v{};
        const bool takes_part = vqxs_zt622_loop_view(m.device, &v) && v.status == 0 &&
                                v.level >= min_level && (v.second_flags & ZT622_FLOOR_HUM_BIT) != 0;
        d->request = takes_part ? 1 : 0;
        d->set_point = takes_part ? v.floor_share : 0;
        if (!takes_part) {
            d->valve = 0;
            d->set_point = d->share = d->fulfilment = 0;
            d->reported_share = d->reported_fulfilment = 0;
        }
        if (d->valve != 0)
            d->on_time += elapsed;
        else
            d->off_time += elapsed;
        const uint64_t total = uint64_t(d->on_time) + d->off_time;
        // Nothing measured yet counts as fulfilled, which also avoids a division by zero.
        if (total == 0) {
            d->share = d->fulfilment = 100;
        } else {
            d->share = floor_percent(d->on_time, total);
            d->fulfilment = d->set_point == 0 ? 100 : floor_percent(d->share, d->set_point);
        }
        // The reported figures move only while the valve is open, so a closed valve keeps showing
        // those of its last open step.
        if (d->valve != 0) {
            d->reported_share = d->share;
            d->reported_fulfilment = d->fulfilment;
            // At the longest on time the share is declared reached, with the off time that fits
            // it: 10000 ms at 25 % gives 40000 - 10000 = 30000 ms.
            if (d->on_time >= max_time_ && d->set_point != 0) {
                d->off_time = static_cast<uint32_t>(
                    (100 * uint64_t(max_time_) + d->set_point / 2) / d->set_point - max_time_);
                d->share = d->set_point;
            }
        }
        d->previous_valve = d->valve;
        const uint64_t on_for = now > d->on_since ? now - d->on_since : 0;
        // A set point of 100 is named separately because a share of 100 is never below it. Once
        // min_time_ has passed the valve gives up its slot, but may win it back in the second
        // pass; its state then equals previous_valve, so no order is sent and on_time runs on.
        if (d->valve != 0 && (d->share < d->set_point || d->set_point == 100) &&
            on_for < min_time_) {
            FLOOR_LOG(SYS_LOG_INFO, "prehum: %s keep on %u sec %u/%u out", m.device->name,
                      unsigned(on_for / 1000), unsigned(d->share), unsigned(d->set_point));
            ++open;
        } else {
            d->valve = 0;
        }
    }
    // Least fulfilled first; the stable sort keeps member order among equals.
    std::stable_sort(work_.begin(), work_.end(),
                     [](const work &a, const work &b) { return a.d->fulfilment < b.d->fulfilment; });
    for (const work &w : work_) {
        data *d = w.d;
        // Filled before the order is sent, since a successful switch zeroes one of the times; the
        // valve state is refreshed afterwards.
        vqxs_zt62x_floor_hum_t record{floor_seconds(d->on_time), floor_seconds(d->off_time),
                                      d->reported_share, d->reported_fulfilment, d->request,
                                      d->valve};
        vqxs_device_lock(w.device);
        const uint32_t status = w.device->status;
        vqxs_device_unlock(w.device);
        if (status == 0) {
            FLOOR_LOG(SYS_LOG_INFO, "prehum: %s out %u/%u", w.device->name, unsigned(d->share),
                      unsigned(d->set_point));
            if (open < max_cnt_ && d->request != 0 && d->valve == 0 &&
                (d->share < d->set_point || d->set_point == 100)) {
                d->valve = 1;
                ++open;
            }
            if (d->valve != d->previous_valve) {
                FLOOR_LOG(SYS_LOG_INFO, "prehum: %s state %u tonoff %u %u msec", w.device->name,
                          unsigned(d->valve), d->on_time, d->off_time);
                // Only the time of the phase now starting is zeroed. The other one stays as the
                // finished part of the cycle, against which the share is measured.
                if (send_valve(w.device, d->valve) == 0) {
                    if (d->valve != 0) {
                        d->on_since = now;
                        d->on_time = 0;
                    } else {
                        d->off_time = 0;
                    }
                } else {
                    // The order did not reach the controller: its valve is as it was, and the
                    // order goes again in the next step.
                    if (d->valve != 0)
                        --open;
                    else
                        ++open; // still open: it counts
                    d->valve = d->previous_valve;
                }
            }
            record.valve = d->valve;
        }
        try {
            (void)w.device->query(VQXS_QUERY_FLOOR_HUM, &record);
        } catch (...) {
            (void)vqxs_exception_to_status(); // shown by the device only: sent again next step
        }
    }
    return step_ms;
}

} // namespace vqxs
