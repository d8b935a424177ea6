/*
 * Exchanges demands and demand bits among the members in two passes of thread_step(). The first
 * pass sums the demands per target address and merges the contributors' bits into one set. The
 * second sends request 12 where a member's received bits are in use and differ from that set, and
 * query 22 where the held average differs from the new one. The first pass must be complete before
 * the second begins, since the last member can still change both results.
 */
#include "devices/col_heat_pump.h"

#include <cstring>

#include "common/log.h"
#include "devices/zt622.h"
#include "zt622/zt622.h"

namespace {

const char k_pump_log_name[] = "col_heat_pump";

constexpr uint8_t k_pump_bit_first = 0x01;
constexpr uint8_t k_pump_bit_second = 0x02;
constexpr uint8_t k_pump_enabled_first = 0x04;
constexpr uint8_t k_pump_enabled_second = 0x08;
constexpr uint8_t k_pump_received = 0x30; // first 0x10, second 0x20
constexpr uint8_t k_pump_received_first = 0x10;
constexpr uint8_t k_pump_received_second = 0x20;
constexpr uint8_t k_pump_contributes = 0x80;

} // namespace

namespace vqxs {

col_heat_pump::col_heat_pump(vqxs::config *config, void *site)
    : zt62x_group(config, site, "col_heat_pump") {}

col_heat_pump::~col_heat_pump() {
    device_group::stop();
}

std::unique_ptr<device_group::device_data> col_heat_pump::make_device_data() {
    return std::make_unique<heat_pump_device_data>();
}

const col_heat_pump::heat_pump_device_data *
col_heat_pump::member_data(const vqxs::device *device) const {
    return static_cast<const heat_pump_device_data *>(find_member_data(device));
}

bool col_heat_pump::thread_start() {
    sys_log_print(control_log(), SYS_LOG_INFO, k_pump_log_name, "heatpump: start");
    return true;
}

void col_heat_pump::send_flags(vqxs::device *device, uint8_t flags) {
    zt622_heat_pump_t bytes;
    // A received bit counts only together with its enabled bit: flags 0x34 give first 1 and second
    // 0.
    bytes.first = (flags & k_pump_received_first) && (flags & k_pump_enabled_first) ? 1 : 0;
    bytes.second = (flags & k_pump_received_second) && (flags & k_pump_enabled_second) ? 1 : 0;
    (void)call_member(device, dev_request_make<zt622_heat_pump_request>(&bytes));
}

void col_heat_pump::send_value(vqxs::device *device, uint8_t value) {
    try {
        (void)device->query(VQXS_QUERY_HEAT_PUMP, &value);
    } catch (...) {
        (void)vqxs_exception_to_status(); // compared again in the next step
    }
}

uint64_t col_heat_pump::thread_step(uint64_t) {
    std::memset(sums_, 0, sizeof sums_);
    std::memset(counts_, 0, sizeof counts_);
    uint8_t g = 0;
    for (const member &m : members_) {
        data *d = pump_of(m);
        zt622_loop_view_t v{};
        if (vqxs_zt622_loop_view(m.device, &v) && v.status == 0) {
            d->flags = v.heat_pump_flags;
            // Addresses index the arrays directly, so the test keeps 0 and values above 99 out.
            if (v.heat_pump_target >= 1 && v.heat_pump_target <= addresses) {
                sums_[v.heat_pump_target] = uint16_t(sums_[v.heat_pump_target] + v.heat_pump_demand);
                ++counts_[v.heat_pump_target];
            }
        }
        if (d->flags & k_pump_contributes) {
            if (d->flags & k_pump_bit_first) g |= k_pump_received_first;
            if (d->flags & k_pump_bit_second) g |= k_pump_received_second;
        }
    }
    for (const member &m : members_) {
        data *d = pump_of(m);
        if ((d->flags & k_pump_received) != 0 && (d->flags & k_pump_received) != (g & k_pump_received)) {
            // 0xCF clears the two received bits and keeps the rest: 0x1C with a merged 0x30
            // becomes 0x3C.
            d->flags = uint8_t((d->flags & 0xCF) | (g & k_pump_received));
            send_flags(m.device, d->flags);
        }
        zt622_loop_view_t v{};
        if (!vqxs_zt622_loop_view(m.device, &v) || v.status != 0 || v.level < min_level) continue;
        const unsigned n = d->address >= 1 && d->address <= addresses ? counts_[d->address] : 0;
        // Rounded to nearest: demands of 40 and 55 give (95 + 1) / 2 = 48. An address that nobody
        // names gets 0, so an old average does not stay in force.
        unsigned average = n == 0 ? 0 : (sums_[d->address] + n / 2) / n;
        if (average > 100) average = 100;
        if (average != v.heat_pump_held) send_value(m.device, uint8_t(average));
    }
    return step_ms;
}

} // namespace vqxs
