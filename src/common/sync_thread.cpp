/*
 * Runs an object's init, step and done on a thread of its own, and gives plain functions a similar
 * start, signal and join cycle. sync_thread::start hands the object to thread_proc, which runs
 * loop and then done; loop waits on the stop event between steps, so one wait serves as both the
 * step delay and the stop check. The sys_worker functions keep a thread and a semaphore in a
 * caller's record, and there the worker function must itself call sys_worker_wait_stop to notice a
 * stop.
 */
#include "common/sync_thread.h"

#include <system_error>

#include "common/sys/time.h"

namespace vqx {

namespace {

[[noreturn]] void throw_code(int code, const char *what) {
    throw std::system_error(code, sys::error_category(), what);
}

} // namespace

sync_thread::sync_thread() {
    sys_event_init(&stop_event_);
    int r = sys_event_create(&stop_event_, 0, 0, nullptr);
    if (r != 0) throw_code(r, "cannot create thread stop event");
}

sync_thread::~sync_thread() {
    try {
        stop();
    } catch (...) {
        // A destructor cannot report; the thread is closed below either way.
    }
    sys_event_destroy(&stop_event_);
}

void sync_thread::start(void *user) {
    // Stored before the thread exists, so init can already read it through user().
    user_ = user;
    sys::thread::start(&sync_thread::thread_proc, this, false);
}

void sync_thread::stop() {
    int r = sys_event_set(&stop_event_);
    if (r != 0) throw_code(r, "cannot signal thread stop");
    // False when the thread was never started or is already joined, which makes a repeated stop
    // harmless.
    if (joinable()) join();
}

uint64_t sync_thread::steady_now_ms() {
    return sys_tick_ms();
}

int sync_thread::thread_proc(void *arg) {
    auto *self = static_cast<sync_thread *>(arg);
    try {
        self->loop();
    } catch (...) {
        // An escaping exception ends the loop like a stop; done still runs.
    }
    try {
        self->done();
    } catch (...) {
    }
    return 0;
}

void sync_thread::loop() {
    if (!init()) return;
    uint64_t previous = steady_now_ms();
    // Set when init itself called stop_step: the thread then ends without a step.
    if (stop_flag_) return;
    uint64_t delay = 0;
    for (;;) {
        // The auto-reset event stays set until a wait takes it, so a stop that came while
        // the thread was stepping ends the loop here.
        int signalled = 0;
        // The first delay is 0, so the first step follows at once unless a stop is already
        // signalled.
        int r = sys_event_wait_with_timeout(&stop_event_, static_cast<uint32_t>(delay), &signalled);
        if (r != 0) throw_code(r, "wait for thread stop failed");
        if (signalled) return;
        uint64_t now = steady_now_ms();
        int64_t elapsed = static_cast<int64_t>(now - previous);
        previous = now;
        delay = step(elapsed);
        if (stop_flag_) return;
    }
}

} // namespace vqx

void sys_worker_init(sys_worker_t *w) {
    if (w == nullptr) return;
    sys_thread_init(&w->thread);
    sys_semaphore_init(&w->stop);
}

int sys_worker_start(sys_worker_t *w, sys_thread_func_t func, void *arg) {
    if (w == nullptr || func == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    sys_worker_init(w);
    int r = sys_semaphore_create(&w->stop, 0, nullptr);
    if (r != 0) return r;
    r = sys_thread_create(&w->thread, func, arg, 1);
    if (r != 0) {
        sys_thread_close(&w->thread);
        sys_semaphore_destroy(&w->stop);
        return r;
    }
    return 0;
}

int sys_worker_stop(sys_worker_t *w) {
    if (w == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int r = 0;
    // A record that was initialised but never started skips the signal and the join.
    if (sys_thread_is_joinable(&w->thread)) {
        r = sys_semaphore_post(&w->stop);
        int j = sys_thread_join(&w->thread, nullptr);
        if (r == 0) r = j;
    }
    sys_thread_close(&w->thread);
    sys_semaphore_destroy(&w->stop);
    return r;
}

bool sys_worker_wait_stop(sys_worker_t *w, uint32_t ms) {
    int signalled = 0;
    // A failed wait counts as a stop, so a worker looping on this call ends instead of spinning.
    if (sys_semaphore_wait_with_timeout(&w->stop, ms, &signalled) != 0) return true;
    return signalled != 0;
}
