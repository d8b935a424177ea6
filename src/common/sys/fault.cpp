// Fault simulation of the system layer.
#include "common/sys/fault.h"

#include <mutex>

namespace sys_fault_detail {
// Bit 1u << kind mirrors that kind's armed flag; both change under the mutex, while sys_fault_hit
// reads the mask without it.
std::atomic<uint32_t> armed{0};
}

namespace {

struct kind_state {
    bool armed = false;
    bool persistent = false;
    bool spent = false;     // a one-shot fault that has fired
    uint32_t countdown = 0; // calls that still pass
    uint32_t calls = 0;
    uint32_t failures = 0;
};

struct fault_state {
    std::mutex mutex;
    kind_state kinds[SYS_FAULT_KINDS];
};

fault_state &state() {
    // Built on first use, so a call during another file's static initialization still finds a
    // constructed mutex.
    static fault_state s;
    return s;
}

bool valid(int kind) {
    return kind >= 0 && kind < SYS_FAULT_KINDS;
}

} // namespace

void sys_fault_arm(int kind, uint32_t countdown, bool persistent) {
    if (!valid(kind)) return;
    fault_state &s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    // Replacing the whole record also clears spent. With countdown 2 and persistent false, calls 1
    // and 2 pass, call 3 fails and call 4 passes, leaving calls 4 and failures 1.
    s.kinds[kind] = kind_state{true, persistent, false, countdown, 0, 0};
    sys_fault_detail::armed.fetch_or(1u << kind, std::memory_order_relaxed);
}

void sys_fault_disarm(int kind) {
    fault_state &s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    for (int k = 0; k < SYS_FAULT_KINDS; k++) {
        // An out-of-range kind other than SYS_FAULT_KINDS matches no k, so nothing changes.
        if (k != kind && kind != SYS_FAULT_KINDS) continue;
        s.kinds[k].armed = false;
        sys_fault_detail::armed.fetch_and(~(1u << k), std::memory_order_relaxed);
    }
}

uint32_t sys_fault_calls(int kind) {
    if (!valid(kind)) return 0;
    fault_state &s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    return s.kinds[kind].calls;
}

uint32_t sys_fault_failures(int kind) {
    if (!valid(kind)) return 0;
    fault_state &s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    return s.kinds[kind].failures;
}

namespace sys_fault_detail {

bool hit(int kind) {
    if (!valid(kind)) return false;
    fault_state &s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    kind_state &k = s.kinds[kind];
    // Checked again because the mask is nonzero when any kind is armed, and this one may have been
    // disarmed since that load.
    if (!k.armed) return false;
    k.calls++;
    if (k.spent) return false; // a one-shot fault fires once; the calls after it pass again
    if (k.countdown > 0) {
        k.countdown--;
        return false;
    }
    k.failures++;
    k.spent = !k.persistent;
    return true;
}

} // namespace sys_fault_detail
