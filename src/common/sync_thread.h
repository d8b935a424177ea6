// Thread base class of the engine's long-running activities, and a plain worker thread
// with a stop signal for code without classes.
//
// vqx::sync_thread runs init once, then step repeatedly, each step returning how long to
// wait before the next one, until it is asked to stop; then done. All waits are on the stop
// event, so stop() ends a waiting thread at once and a stepping one after its current step.
// The owner constructs, starts, stops and destroys the object (start/stop/destructor run on
// the owner's thread; init/step/done on the object's own thread). A derived class must call
// stop() in its own destructor: the base destructor stops the thread too, but by then the
// derived part is gone. No lock is taken; the stop event is the only shared state.
#pragma once

#include <cstdint>

#include "common/sys/sync.h"

namespace vqx {

class sync_thread : public sys::thread {
  public:
    // The delay that waits until the thread is stopped.
    static constexpr uint64_t wait_forever = SYS_INFINITE;

    sync_thread();
    virtual ~sync_thread();
    sync_thread(const sync_thread &) = delete;
    sync_thread &operator=(const sync_thread &) = delete;

    // Stores user and starts the thread joinable; throws std::system_error on failure.
    void start(void *user = nullptr);
    // Sets the stop event and joins; throws std::system_error on failure. Not from the
    // thread itself. A second call only sets the event again.
    void stop();

    // Monotonic milliseconds of the system layer's clock (the fake clock in tests).
    static uint64_t steady_now_ms();

  protected:
    // Called once on the new thread; false ends the thread without a step.
    virtual bool init() { return true; }
    // Called once on the thread after the loop ended, also after init or a step threw.
    virtual void done() {}
    // elapsed_ms: time since the previous step (for the first one since init ended).
    // Returns the delay before the next step; its low 32 bits are the wait in ms,
    // wait_forever waits until stopped.
    virtual uint64_t step(int64_t elapsed_ms) = 0;
    // For step: ends the loop after this step; returns the delay to return from step.
    uint64_t stop_step() {
        stop_flag_ = 1;
        return 0;
    }

    void *user() const { return user_; }

  private:
    static int thread_proc(void *arg);
    void loop();

    sys_event_t stop_event_;
    void *user_ = nullptr;
    uint8_t stop_flag_ = 0;
};

} // namespace vqx

// Worker thread with a stop signal.
typedef struct sys_worker_t {
    sys_thread_t thread;
    sys_semaphore_t stop;
} sys_worker_t;

void sys_worker_init(sys_worker_t *w);
// Creates the stop signal and starts func(arg) joinable; on failure nothing is left behind.
int sys_worker_start(sys_worker_t *w, sys_thread_func_t func, void *arg);
// Signals stop and joins (when running), then releases the record; the first failure of
// the signal or the join, else 0.
int sys_worker_stop(sys_worker_t *w);
// For the worker's function between units of work: true when stop was signalled (or the
// wait failed), false when ms passed without it.
bool sys_worker_wait_stop(sys_worker_t *w, uint32_t ms);
