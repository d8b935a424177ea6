// Threads, locks and events of the system layer.
//
// sys_mutex_t is recursive and strictly first-come first-served: a waiting thread links its
// own wait record (one per thread, with its own condition variable) at the tail of the
// mutex's queue and only the head of the queue is handed the mutex on unlock, so a newcomer
// never overtakes a waiter. The mutex's guard is held for a few instructions only and is
// the only lock these functions take; events take their own internal lock, and the table of
// named events a process-wide lock, each for a few instructions.
//
// Records are plain and owned by the caller; each has an empty state set by its init/clear
// function and restored by destroy/close; destroying an empty record does nothing.
#pragma once

#include <cstdint>
#include <pthread.h>
#include <semaphore.h>

#include "common/sys/error.h"

#define SYS_INFINITE 0xFFFFFFFFu // time-out of a wait without limit

typedef int (*sys_thread_func_t)(void *arg);

struct sys_thread_control_t;

typedef struct sys_thread_t {
    sys_thread_control_t *handle; // none for a detached thread or an empty record
    uint32_t id;                  // system thread id
    uint8_t joinable;             // 1 while started joinable and not joined
} sys_thread_t;

void sys_thread_init(sys_thread_t *t);
// Starts func(arg); returns once the thread runs. A joinable thread must be joined and
// closed by its owner.
int sys_thread_create(sys_thread_t *t, sys_thread_func_t func, void *arg, int joinable);
// 87 for an empty record; 0 at once when not joinable; else waits for the end.
int sys_thread_join(sys_thread_t *t, int *exit_code);
// Releases the handle (a thread still running goes on, detached) and clears the record.
void sys_thread_close(sys_thread_t *t);
int sys_thread_is_joinable(const sys_thread_t *t);
int sys_thread_is_running(const sys_thread_t *t);
// The thread id of the record, or of the calling thread for NULL.
uint32_t sys_thread_id(const sys_thread_t *t);
void sys_yield(void);
void sys_thread_set_name(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// 0 English (en_US.UTF-8), 1 Polish (pl_PL.UTF-8) for the calling thread; other values
// change nothing. Nonzero when the locale is missing (then C.UTF-8 is used).
int sys_thread_set_language(int language);
// Process set-up of the library, once (later calls return at once); 1 when everything it
// needs was found. The program calls it first thing; worker threads call it before their work.
int sys_init(void);
// Frees the calling thread's records of the library (its wait record, and clears its last-error
// record); nothing when it has none. A thread calls it when its work is done.
void sys_thread_release(void);
// Lets the process's futex waits (every lock, event and condition wait) use the system's
// futex table instead of the small table of its own that newer kernels give a process (a few
// slots per processor): thousands of threads parked in timed waits would share a few chains
// of it, and every wake would walk them. 0, or the system's error where the kernel has no
// such table (nothing to change).
int sys_thread_use_system_futex_table(void);

typedef struct sys_wait_record_t sys_wait_record_t;

typedef struct sys_mutex_t {
    uint8_t initialised;
    pthread_mutex_t guard;
    sys_wait_record_t *head;
    sys_wait_record_t **tail; // the head link when the queue is empty
    uint32_t owner;           // thread id of the holder, 0 when free
    uint32_t count;           // recursion depth
} sys_mutex_t;

// The record must not move between init and destroy. Operations on a record that is not
// initialised do nothing and return 0.
void sys_mutex_clear(sys_mutex_t *m);
int sys_mutex_init(sys_mutex_t *m);
void sys_mutex_destroy(sys_mutex_t *m);
int sys_mutex_lock(sys_mutex_t *m);
int sys_mutex_unlock(sys_mutex_t *m);
// Number of threads queued on the mutex (for tests that order waiters).
int sys_mutex_waiters(sys_mutex_t *m);

// Plain recursive critical section; holders enter and leave it directly.
typedef struct sys_critical_section_t {
    uint8_t initialised;
    pthread_mutex_t cs;
} sys_critical_section_t;

int sys_critical_section_init(sys_critical_section_t *c);
void sys_critical_section_destroy(sys_critical_section_t *c);
void sys_critical_section_enter(sys_critical_section_t *c);
void sys_critical_section_leave(sys_critical_section_t *c);

// Counting semaphore, maximum count 0x7FFFFFFF. A named one is a system-wide POSIX
// semaphore that other processes can open; its creator removes the name on destroy.
typedef struct sys_semaphore_t {
    sem_t *handle;
    uint8_t named;
    char *name; // system name, owned by the creator of a named semaphore
} sys_semaphore_t;

void sys_semaphore_init(sys_semaphore_t *s);
int sys_semaphore_create(sys_semaphore_t *s, uint32_t initial, const char *name);
int sys_semaphore_open(sys_semaphore_t *s, const char *name);
int sys_semaphore_post(sys_semaphore_t *s);
int sys_semaphore_wait(sys_semaphore_t *s);
// *signalled is 1 when taken, 0 when the time ran out; SYS_INFINITE waits without limit.
int sys_semaphore_wait_with_timeout(sys_semaphore_t *s, uint32_t ms, int *signalled);
void sys_semaphore_destroy(sys_semaphore_t *s);

struct sys_event_object_t;

typedef struct sys_event_t {
    sys_event_object_t *handle;
} sys_event_t;

void sys_event_init(sys_event_t *e);
// Names are known within this process only (no other process opens them). A name that
// exists already opens that event (its flags stay as they were).
int sys_event_create(sys_event_t *e, int manual_reset, int initially_set, const char *name);
// 2 when no event of that name exists.
int sys_event_open(sys_event_t *e, const char *name);
int sys_event_set(sys_event_t *e);
int sys_event_reset(sys_event_t *e);
// *signalled is 1 when signalled (an auto-reset event is reset again), 0 on time-out.
int sys_event_wait_with_timeout(sys_event_t *e, uint32_t ms, int *signalled);
void sys_event_destroy(sys_event_t *e);

#ifdef __cplusplus
#include <system_error>

namespace sys {

// The category of result codes carried by std::system_error thrown from this layer.
const std::error_category &error_category();

// Thread holder; every failure is thrown as std::system_error carrying the result code.
class thread {
  public:
    thread() { sys_thread_init(&rec_); }
    ~thread() { sys_thread_close(&rec_); }
    thread(const thread &) = delete;
    thread &operator=(const thread &) = delete;

    void start(sys_thread_func_t func, void *arg, bool detached = false);
    int join(); // the exit code
    void close() { sys_thread_close(&rec_); }
    uint32_t id() const { return rec_.id; }
    bool joinable() const { return sys_thread_is_joinable(&rec_) != 0; }
    bool running() const { return sys_thread_is_running(&rec_) != 0; }

  protected:
    sys_thread_t rec_;
};

// Holds a sys_mutex_t for a scope. The lock's result is kept, never thrown: a guard whose
// lock failed holds nothing (held() is false, result() the code) and its destructor does
// nothing. release() ends the hold early and reports the unlock's result; a destructor
// cannot report one, so a caller that must log an unlock failure calls release().
class mutex_guard {
  public:
    explicit mutex_guard(sys_mutex_t *m) : m_(m), rc_(sys_mutex_lock(m)) {}
    ~mutex_guard() { release(); }
    mutex_guard(const mutex_guard &) = delete;
    mutex_guard &operator=(const mutex_guard &) = delete;

    bool held() const { return m_ != nullptr && rc_ == 0; }
    int result() const { return rc_; }
    int release() {
        if (!held()) return 0;
        sys_mutex_t *m = m_;
        m_ = nullptr;
        return sys_mutex_unlock(m);
    }

  private:
    sys_mutex_t *m_;
    int rc_;
};

} // namespace sys
#endif
