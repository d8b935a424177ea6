// Fault simulation: a test makes the Nth file write, file sync or allocation fail, so that the
// failure paths of a writer can be walked one by one. As in SQLite's fault simulation, a kind
// is armed with a countdown: that many calls pass, then calls fail, either once (one-shot) or
// every call from then on until the kind is disarmed (persistent). A test raises the countdown
// from 0 until the operation succeeds without a fault firing, checking after every failed
// attempt that the failure was reported and that nothing stored before was lost.
//
// The hook points: every write() and fsync() of the file functions of the system layer
// (sys_file_write_atomic, sys_file_copy_tail), and the allocations made through
// sys_fault_malloc (the database's append buffer, the configuration tree's values). A write that fails answers the code of a
// full disk, a sync the code of an I/O error, an allocation NULL.
//
// Cost when nothing is armed: one relaxed atomic load per hook. Arming, disarming and the
// counters are process-wide and may be used from any thread (a mutex of the module guards the
// armed state; it is taken only while something is armed).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

enum sys_fault_kind {
    SYS_FAULT_WRITE = 0, // write() of a file
    SYS_FAULT_SYNC = 1,  // fsync() of a file or folder
    SYS_FAULT_ALLOC = 2, // sys_fault_malloc
    SYS_FAULT_KINDS = 3
};

// Arms a kind: countdown calls pass, then the calls fail: once, or with persistent every one
// until disarmed. Resets the kind's counters.
void sys_fault_arm(int kind, uint32_t countdown, bool persistent);
// Disarms a kind (its counters stay readable); SYS_FAULT_KINDS disarms every kind.
void sys_fault_disarm(int kind);
// Calls of the kind seen since it was armed, and the failures injected among them.
uint32_t sys_fault_calls(int kind);
uint32_t sys_fault_failures(int kind);

namespace sys_fault_detail {
extern std::atomic<uint32_t> armed; // a bit per armed kind
bool hit(int kind);
} // namespace sys_fault_detail

// The hook: true when this call is to fail.
inline bool sys_fault_hit(int kind) {
    if (__builtin_expect(sys_fault_detail::armed.load(std::memory_order_relaxed) == 0, 1))
        return false;
    return sys_fault_detail::hit(kind);
}

// malloc() that answers NULL when an allocation fault fires.
inline void *sys_fault_malloc(size_t size) {
    return sys_fault_hit(SYS_FAULT_ALLOC) ? nullptr : std::malloc(size);
}

#ifdef __cplusplus
namespace sys {

// Arms a kind for the scope of a test step and disarms it at the end.
class fault_scope {
  public:
    fault_scope(int kind, uint32_t countdown, bool persistent) : kind_(kind) {
        sys_fault_arm(kind, countdown, persistent);
    }
    ~fault_scope() { sys_fault_disarm(kind_); }
    fault_scope(const fault_scope &) = delete;
    fault_scope &operator=(const fault_scope &) = delete;
    // Failures injected so far.
    uint32_t failures() const { return sys_fault_failures(kind_); }

  private:
    int kind_;
};

} // namespace sys
#endif
