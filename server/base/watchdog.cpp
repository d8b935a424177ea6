/*
 * Watches for operations and threads that take too long, at three levels. An action entry gets its
 * start time in add, becomes a warning when check_actions finds it overdue, and loses that warning
 * in remove. Registered threads report through update_thread, and check_threads tells its caller
 * when one has been silent too long. The killer runs in its own thread and aborts the process when
 * feed is not called in time. The checks run when called from outside, while the functions at the
 * end wrap the class for callers that expect status codes instead of exceptions.
 */
#include "base/watchdog.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "base/status.h"
#include "base/warnings.h"
#include "common/sys/time.h"

namespace vqxs {

namespace {

// Warning state of an overdue action entry.
constexpr uint8_t WARNING_STATE = 2;

// Milliseconds scaled to nanoseconds, so the values move in steps of 1000000.
uint64_t now_ns() {
    return sys_tick_ms() * 1000000u;
}

// The value must not be negative, as the cast would make it huge; 120 gives 120000000000.
constexpr uint64_t sec_to_ns(int64_t sec) {
    return static_cast<uint64_t>(sec) * 1000000000u;
}

// Warnings carry the code in 16 bits.
int16_t warning_kind(int32_t code) {
    // The action codes in the header, up to 32, pass through unchanged; a code beyond 16 bits
    // would lose its upper part.
    return static_cast<int16_t>(code);
}

// A lock that cannot be taken throws std::system_error (as std::mutex::lock does).
using hold_t = std::lock_guard<std::mutex>;

} // namespace

// ---- killer ------------------------------------------------------------------------------

watchdog::killer::killer(uint32_t period_ms) : period_ms_(period_ms) {}

// An exception leaving a destructor would end the program, so a failed stop is dropped.
watchdog::killer::~killer() {
    try {
        stop();
    } catch (...) {
    }
}

void watchdog::killer::feed() {
    last_feed_ms_.store(sys_tick_ms());
}

bool watchdog::killer::expired() const {
    uint64_t now = sys_tick_ms();
    uint64_t fed = last_feed_ms_.load();
    // A feed between the two reads above can make fed later than now. With now 1000 and fed 1001
    // the unsigned difference would wrap to a huge number and look expired, so that case counts as
    // fed.
    return now >= fed && now - fed >= timeout_ms_.load();
}

bool watchdog::killer::init() {
    sys_thread_set_name("vqxs::watchdog::killer");
    return true;
}

// Returns the wait until the next check in milliseconds. As the time-out is tested once per
// period, the abort can come up to about one period after it has run out.
uint64_t watchdog::killer::step(int64_t) {
    // The watchdog fed the killer when it started it, so the first check waits one period.
    if (first_step_) {
        first_step_ = false;
        return period_ms_;
    }
    if (expired()) {
        // A hung engine: end at once, without any clean-up that could hang as well or write
        // half-done state.
        vqxs_log(SYS_LOG_ERROR, "watchdog: killer exit");
        std::abort();
    }
    return period_ms_;
}

// ---- guards ------------------------------------------------------------------------------

watchdog::killer_guard::killer_guard(watchdog &wd, uint64_t timeout_ms)
    : wd_(wd), previous_(wd.kill_timeout_ms()) {
    // previous_ was read in the initializer list, before this change. Nested guards therefore
    // restore correctly when they end in reverse order: 3600000 to 300000 and back to 3600000.
    wd_.set_kill_timeout_ms(timeout_ms);
}

watchdog::killer_guard::~killer_guard() {
    wd_.set_kill_timeout_ms(previous_);
}

// If add throws, the guard was never constructed and its destructor doesn't run, so there is no
// entry to remove.
watchdog::action_guard::action_guard(watchdog &wd, int32_t code, uint16_t id, uint16_t sub_id,
                                     const char *text)
    : wd_(wd), entry_id_(wd.add(code, id, sub_id, text)) {}

watchdog::action_guard::~action_guard() {
    try {
        wd_.remove(entry_id_);
    } catch (...) {
        vqxs_exception_to_status();
    }
}

// ---- watchdog ----------------------------------------------------------------------------

watchdog::watchdog(uint32_t killer_period_ms) : killer_(killer_period_ms) {
    // The last feed time starts at 0, which would look expired once the tick count exceeds the
    // time-out, so the killer is fed before its thread runs.
    killer_.feed();
    killer_.start(this);
}

watchdog::~watchdog() {
    try {
        killer_.stop();
    } catch (...) {
    }
}

void watchdog::set_warnings(vqxs_warnings_t *warnings) {
    // check_actions and remove use the pointer under this same lock. Once set_warnings(nullptr)
    // returns, neither is still working with the old list and its owner can stop it.
    hold_t hold(action_lock_);
    warnings_ = warnings;
}

// Ids are reused from the lowest up. With 0, 1 and 2 in use, removing 1 and 0 makes the next three
// calls return 0, 1 and 3.
uint32_t watchdog::add(int32_t code, uint16_t id, uint16_t sub_id, const char *text) {
    hold_t hold(action_lock_);
    // The lowest free id, else a new one: a lookup, never a walk over the entries.
    uint32_t entry_id;
    action_entry *entry;
    if (!free_ids_.empty()) {
        auto lowest = free_ids_.begin();
        entry_id = *lowest;
        // Removed entries stay in the map, so at() finds each id taken from free_ids_.
        entry = &actions_.at(entry_id);
        free_ids_.erase(lowest);
    } else {
        entry_id = next_id_;
        entry = &actions_[entry_id];
        ++next_id_;
    }
    entry->code = code;
    entry->id = id;
    entry->sub_id = sub_id;
    entry->text = text != nullptr ? text : "";
    entry->start_ns = now_ns();
    entry->in_use = true;
    entry->warned = false;
    return entry_id;
}

// The entry is kept for reuse and just marked free. Removing the same id twice throws, unless add
// has handed it out again in between; then it would end the other action.
void watchdog::remove(uint32_t entry_id) {
    hold_t hold(action_lock_);
    auto it = actions_.find(entry_id);
    if (it == actions_.end()) throw std::invalid_argument("vqxs::watchdog::remove: invalid id");
    action_entry &entry = it->second;
    if (!entry.in_use) throw std::invalid_argument("vqxs::watchdog::remove: unused id");
    free_ids_.insert(entry_id);
    entry.in_use = false;
    // The usual case: an action that ended in time never reached the warnings list, so the call
    // ends without touching it.
    if (!entry.warned) return;
    entry.warned = false;
    vqxs_log(SYS_LOG_WARNING, "watchdog warning end, action: %d, id: %d, sub_id: %d", entry.code,
             entry.id, entry.sub_id);
    if (warnings_ == nullptr) return;
    int16_t kind = warning_kind(entry.code);
    vqxs_warnings_remove(warnings_, VQXS_WATCHDOG_WARNING_CATEGORY, kind, entry.id, entry.sub_id);
    // The list treats a kind, id or sub id of 0 as "any", so that removal may also have taken
    // the warnings of other overdue actions still running; raise those again.
    for (const auto &[key, other] : actions_) {
        // The entry being removed has in_use false by now, so its own warning is not raised again.
        if (!other.in_use || !other.warned) continue;
        // Repeats the matching rule of vqxs_warnings_remove and must be kept in step with it.
        // Removing code 20, id 7, sub_id 0 also clears the warning of code 20, id 7, sub_id 3,
        // which is raised again here if that action still runs.
        bool matched = (kind == 0 || warning_kind(other.code) == kind) &&
                       (entry.id == 0 || other.id == entry.id) &&
                       (entry.sub_id == 0 || other.sub_id == entry.sub_id);
        if (matched)
            vqxs_warnings_add(warnings_, WARNING_STATE, VQXS_WATCHDOG_WARNING_CATEGORY,
                              warning_kind(other.code), other.id, other.sub_id);
    }
}

void watchdog::add_thread(const char *name, bool persistent) {
    hold_t hold(thread_lock_);
    // The key is the calling thread's id, so a thread has one entry, and registering again resets
    // its name, time and time-out.
    thread_entry &entry = threads_[sys_thread_id(nullptr)];
    entry.name = name != nullptr ? name : "";
    entry.last_report_ns = now_ns();
    entry.timeout_sec = thread_timeout_sec;
    entry.persistent = persistent ? 1 : 0;
}

void watchdog::update_thread(int64_t timeout_sec) {
    hold_t hold(thread_lock_);
    auto it = threads_.find(sys_thread_id(nullptr));
    if (it == threads_.end())
        throw std::invalid_argument("vqxs::watchdog::update_thread: invalid thread");
    it->second.last_report_ns = now_ns();
    // The time-out holds until the next report: 300 is raised to 1200, while 5000 is kept for a
    // long step ahead.
    it->second.timeout_sec = timeout_sec < thread_timeout_sec ? thread_timeout_sec : timeout_sec;
}

void watchdog::remove_thread() {
    hold_t hold(thread_lock_);
    auto it = threads_.find(sys_thread_id(nullptr));
    if (it == threads_.end())
        throw std::invalid_argument("vqxs::watchdog::remove_thread: invalid thread");
    threads_.erase(it);
}

void watchdog::drop_threads() {
    hold_t hold(thread_lock_);
    std::erase_if(threads_, [](const auto &item) { return item.second.persistent == 0; });
}

void watchdog::check_actions() {
    hold_t hold(action_lock_);
    uint64_t now = now_ns();
    for (auto &[key, entry] : actions_) {
        if (!entry.in_use || entry.warned) continue;
        // An entry stamped after now was read would wrap in the subtraction, so it is skipped. An
        // age of exactly 120 s already counts as overdue.
        if (now < entry.start_ns || now - entry.start_ns < sec_to_ns(action_warn_sec)) continue;
        vqxs_log(SYS_LOG_WARNING, "watchdog warning start, action: %d, id: %d, sub_id: %d",
                 entry.code, entry.id, entry.sub_id);
        if (warnings_ != nullptr)
            vqxs_warnings_add(warnings_, WARNING_STATE, VQXS_WATCHDOG_WARNING_CATEGORY,
                              warning_kind(entry.code), entry.id, entry.sub_id);
        // Set even when no list is attached, so an action is logged once and not again at each
        // check.
        entry.warned = true;
    }
}

// A thread with the default time-out counts as hung after 1200 + 600 = 1800 s without a report.
// The search stops at the first one found, so the error names a single thread even if several are
// silent.
bool watchdog::check_threads() {
    hold_t hold(thread_lock_);
    uint64_t now = now_ns();
    for (const auto &[key, entry] : threads_) {
        uint64_t limit = sec_to_ns(entry.timeout_sec + thread_grace_sec);
        if (now >= entry.last_report_ns && now - entry.last_report_ns >= limit) {
            vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "watchdog: thread timeout: %s",
                           entry.name.c_str());
            return false;
        }
    }
    return true;
}

// Returns a copy made under the lock, so the caller can read it while other threads go on adding
// and removing.
std::map<uint32_t, watchdog::action_entry> watchdog::actions() const {
    hold_t hold(action_lock_);
    return actions_;
}

std::map<uint32_t, watchdog::thread_entry> watchdog::threads() const {
    hold_t hold(thread_lock_);
    return threads_;
}

} // namespace vqxs

namespace {

// Keeps exceptions from reaching callers of the plain functions. A null watchdog gives an error
// status without running f, so modules may pass on vqxs_watchdog_engine() while no engine is open.
template <typename F> int guarded(vqxs::watchdog *wd, F &&f) {
    if (wd == nullptr) return VQXS_E_INTERNAL;
    try {
        f();
        return 0;
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

} // namespace

namespace {
// Atomic because it may be read and set from different threads. It doesn't own the watchdog, so it
// must be cleared before that object is destroyed.
std::atomic<vqxs::watchdog *> g_engine_watchdog{nullptr};
} // namespace

vqxs::watchdog *vqxs_watchdog_engine(void) {
    return g_engine_watchdog.load();
}

void vqxs_watchdog_set_engine(vqxs::watchdog *wd) {
    g_engine_watchdog.store(wd);
}

int vqxs_watchdog_add(vqxs::watchdog *wd, int32_t code, uint16_t id, uint16_t sub_id,
                      const char *text, uint32_t *entry_id) {
    return guarded(wd, [&] {
        uint32_t e = wd->add(code, id, sub_id, text);
        // Written on success alone; after a failure the caller's variable keeps its old value.
        if (entry_id != nullptr) *entry_id = e;
    });
}

int vqxs_watchdog_remove(vqxs::watchdog *wd, uint32_t entry_id) {
    return guarded(wd, [&] { wd->remove(entry_id); });
}

int vqxs_watchdog_add_thread(vqxs::watchdog *wd, const char *name) {
    return guarded(wd, [&] { wd->add_thread(name, false); });
}

// Differs from the plain form in that the entry survives drop_threads.
int vqxs_watchdog_add_persistent_thread(vqxs::watchdog *wd, const char *name) {
    return guarded(wd, [&] { wd->add_thread(name, true); });
}

int vqxs_watchdog_update_thread(vqxs::watchdog *wd, int64_t timeout_sec) {
    return guarded(wd, [&] { wd->update_thread(timeout_sec); });
}

int vqxs_watchdog_remove_thread(vqxs::watchdog *wd) {
    return guarded(wd, [&] { wd->remove_thread(); });
}
