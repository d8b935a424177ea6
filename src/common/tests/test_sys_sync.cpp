// Threads, the FIFO mutex, critical sections, semaphores and events.
#include "common/sys/sync.h"

#include <atomic>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <sys/prctl.h>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "vqx_test.h"

// The calling thread's next nothrow allocations fail while this is set: the mutex's wait record
// is made that way, so a contended lock can be made to fail.
thread_local bool t_refuse_nothrow_new = false;

// Replaces the nothrow form for the whole program. With the flag set on the calling thread it
// returns null at once; otherwise it forwards to the throwing form and turns an exception into
// null, because an exception leaving a noexcept function would end the process.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (t_refuse_nothrow_new) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using vqx_test::wait_until;

struct fifo_ctx {
    sys_mutex_t mutex;
    std::vector<int> order; // guarded by mutex
};

// One per thread. It has to outlive its thread, since the locker reads index through the pointer
// only once it has the mutex.
struct fifo_arg {
    fifo_ctx *ctx;
    int index;
};

// Blocks in the lock while the test holds the mutex. The index is appended under the lock, so the
// vector's order is the order in which the mutex was granted.
int fifo_locker(void *p) {
    auto *a = static_cast<fifo_arg *>(p);
    sys_mutex_lock(&a->ctx->mutex);
    a->ctx->order.push_back(a->index);
    sys_mutex_unlock(&a->ctx->mutex);
    return 0;
}

TEST(SysMutex, WaitersGetTheMutexInArrivalOrder) {
    constexpr int n = 16;
    fifo_ctx ctx;
    ASSERT_EQ(sys_mutex_init(&ctx.mutex), 0);
    fifo_arg args[n];
    sys_thread_t threads[n];

    // Taken before any thread starts, so that each locker has to queue instead of finding the
    // mutex free.
    ASSERT_EQ(sys_mutex_lock(&ctx.mutex), 0);
    for (int i = 0; i < n; i++) {
        args[i] = {&ctx, i};
        ASSERT_EQ(sys_thread_create(&threads[i], fifo_locker, &args[i], 1), 0);
        // The next thread starts only once this one has queued.
        ASSERT_TRUE(wait_until([&] { return sys_mutex_waiters(&ctx.mutex) == i + 1; }));
    }
    // A newcomer locking right after the unlock must queue behind every waiter.
    ASSERT_EQ(sys_mutex_unlock(&ctx.mutex), 0);
    // Returns only when all 16 lockers have had their turn, so -1 lands last. A mutex that let a
    // running thread overtake the queue would put -1 nearer the front.
    ASSERT_EQ(sys_mutex_lock(&ctx.mutex), 0);
    ctx.order.push_back(-1);
    ASSERT_EQ(sys_mutex_unlock(&ctx.mutex), 0);

    for (int i = 0; i < n; i++) {
        EXPECT_EQ(sys_thread_join(&threads[i], nullptr), 0);
        sys_thread_close(&threads[i]);
    }
    std::vector<int> expected;
    for (int i = 0; i < n; i++)
        expected.push_back(i);
    expected.push_back(-1);
    // order is read without the mutex here because every locker has been joined.
    EXPECT_EQ(ctx.order, expected);
    EXPECT_EQ(sys_mutex_waiters(&ctx.mutex), 0);
    sys_mutex_destroy(&ctx.mutex);
}

// acquired is atomic because the test reads it without the mutex while the locker thread is still
// alive.
struct recursion_ctx {
    sys_mutex_t mutex;
    std::atomic<bool> acquired{false};
};

int recursion_locker(void *p) {
    auto *ctx = static_cast<recursion_ctx *>(p);
    sys_mutex_lock(&ctx->mutex);
    ctx->acquired = true;
    sys_mutex_unlock(&ctx->mutex);
    return 0;
}

// Locks three times, then checks that a waiter stays queued after two unlocks and gets the mutex
// only after the third.
TEST(SysMutex, RecursiveHolderKeepsItUntilLastUnlock) {
    recursion_ctx ctx;
    ASSERT_EQ(sys_mutex_init(&ctx.mutex), 0);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(sys_mutex_lock(&ctx.mutex), 0);

    sys_thread_t t;
    ASSERT_EQ(sys_thread_create(&t, recursion_locker, &ctx, 1), 0);
    // Without this wait the check that acquired is false could pass merely because the thread had
    // not reached its lock yet.
    ASSERT_TRUE(wait_until([&] { return sys_mutex_waiters(&ctx.mutex) == 1; }));
    sys_mutex_unlock(&ctx.mutex);
    sys_mutex_unlock(&ctx.mutex);
    // Three locks less two unlocks leave one hold, so the waiter must still be queued.
    EXPECT_FALSE(ctx.acquired);
    EXPECT_EQ(sys_mutex_waiters(&ctx.mutex), 1);
    sys_mutex_unlock(&ctx.mutex);

    EXPECT_EQ(sys_thread_join(&t, nullptr), 0);
    sys_thread_close(&t);
    EXPECT_TRUE(ctx.acquired);
    sys_mutex_destroy(&ctx.mutex);
}

struct stress_ctx {
    sys_mutex_t mutex;
    long counter = 0; // guarded by mutex
};

// Splits the increment into a read and a write, with a yield between them on every 64th pass (i =
// 0, 64, up to 1984, so 32 times per thread). If two threads were ever inside together, one would
// write back a stale value and the final sum would be short.
int stress_worker(void *p) {
    auto *ctx = static_cast<stress_ctx *>(p);
    for (int i = 0; i < 2000; i++) {
        sys_mutex_lock(&ctx->mutex);
        // Nested on purpose: the mutex may pass to another thread only after both unlocks below,
        // even with other threads waiting.
        sys_mutex_lock(&ctx->mutex);
        long v = ctx->counter;
        if (i % 64 == 0) sys_yield();
        ctx->counter = v + 1;
        sys_mutex_unlock(&ctx->mutex);
        sys_mutex_unlock(&ctx->mutex);
    }
    return 0;
}

TEST(SysMutex, ContendedRecursiveLockingLosesNoUpdate) {
    constexpr int n = 8;
    stress_ctx ctx;
    ASSERT_EQ(sys_mutex_init(&ctx.mutex), 0);
    sys_thread_t threads[n];
    for (auto &t : threads)
        ASSERT_EQ(sys_thread_create(&t, stress_worker, &ctx, 1), 0);
    for (auto &t : threads) {
        EXPECT_EQ(sys_thread_join(&t, nullptr), 0);
        sys_thread_close(&t);
    }
    // 8 threads of 2000 passes give exactly 16000; a lost update makes it smaller.
    EXPECT_EQ(ctx.counter, n * 2000L);
    sys_mutex_destroy(&ctx.mutex);
}

// Pins down the state after sys_mutex_clear: lock and unlock report success, no waiter is counted,
// and destroy may be called twice. The second half then initialises the same variable as a real
// mutex.
TEST(SysMutex, ClearedMutexDoesNothing) {
    sys_mutex_t m;
    sys_mutex_clear(&m);
    EXPECT_EQ(sys_mutex_lock(&m), 0);
    EXPECT_EQ(sys_mutex_unlock(&m), 0);
    EXPECT_EQ(sys_mutex_waiters(&m), 0);
    sys_mutex_destroy(&m);
    sys_mutex_destroy(&m);

    // An unlock without a lock leaves a real mutex usable.
    ASSERT_EQ(sys_mutex_init(&m), 0);
    EXPECT_EQ(sys_mutex_unlock(&m), 0);
    EXPECT_EQ(sys_mutex_lock(&m), 0);
    // count is unsigned, so a stray unlock that decremented it would wrap it. Exactly 1 after one
    // lock shows that the stray unlock changed nothing.
    EXPECT_EQ(m.count, 1u);
    EXPECT_EQ(sys_mutex_unlock(&m), 0);
    // An owner of 0 means that no thread holds the mutex.
    EXPECT_EQ(m.owner, 0u);
    sys_mutex_destroy(&m);
}

TEST(SysMutexGuard, NestedGuardsHoldUntilTheOuterOneEnds) {
    recursion_ctx ctx;
    ASSERT_EQ(sys_mutex_init(&ctx.mutex), 0);
    sys_thread_t t;
    {
        sys::mutex_guard outer(&ctx.mutex);
        ASSERT_TRUE(outer.held());
        {
            sys::mutex_guard inner(&ctx.mutex);
            EXPECT_TRUE(inner.held());
            EXPECT_EQ(ctx.mutex.count, 2u);
            // An early release reports the unlock and ends this guard's hold only, once.
            EXPECT_EQ(inner.release(), 0);
            EXPECT_FALSE(inner.held());
            EXPECT_EQ(inner.release(), 0);
            EXPECT_EQ(ctx.mutex.count, 1u);
        }
        // The inner destructor has now run after an explicit release. Had it unlocked again, the
        // count would be 0 and the outer guard would have lost its hold.
        EXPECT_EQ(ctx.mutex.count, 1u);
        // Started while only the outer guard holds the mutex, so whatever keeps this thread
        // waiting is the outer hold.
        ASSERT_EQ(sys_thread_create(&t, recursion_locker, &ctx, 1), 0);
        ASSERT_TRUE(wait_until([&] { return sys_mutex_waiters(&ctx.mutex) == 1; }));
        EXPECT_FALSE(ctx.acquired);
    }
    // The join has to come after the outer guard's scope. Inside it, the locker would wait for the
    // mutex and this thread for the locker, without end.
    EXPECT_EQ(sys_thread_join(&t, nullptr), 0);
    sys_thread_close(&t);
    EXPECT_TRUE(ctx.acquired);
    EXPECT_EQ(ctx.mutex.owner, 0u);
    sys_mutex_destroy(&ctx.mutex);
}

// Makes a contended lock fail for lack of memory and checks that the guard then reports the error,
// holds nothing and leaves the real holder's state alone.
TEST(SysMutexGuard, FailedLockHoldsNothing) {
    sys_mutex_t m;
    ASSERT_EQ(sys_mutex_init(&m), 0);
    ASSERT_EQ(sys_mutex_lock(&m), 0);
    uint32_t holder = m.owner;
    // The start value -1 differs from the expected held and release results, so a value that was
    // never stored shows up as a failure.
    int held = -1, result = -1, release = -1;
    // A new thread has no wait record yet: its first contended lock must allocate one.
    std::thread contender([&] {
        // The flag is thread-local, so only the contender's allocations are refused. It is set
        // just around the guard, and the main thread is not affected.
        t_refuse_nothrow_new = true;
        {
            sys::mutex_guard g(&m);
            held = g.held();
            result = g.result();
            release = g.release();
        } // the destructor must not unlock the other thread's hold
        t_refuse_nothrow_new = false;
    });
    // Joining first is what lets the plain int results be read below without atomics.
    contender.join();
    EXPECT_EQ(held, 0);
    EXPECT_EQ(result, SYS_ERROR_NOT_ENOUGH_MEMORY);
    // Releasing a guard that holds nothing counts as success, not as an error.
    EXPECT_EQ(release, 0);
    // Owner and count as before show that neither release() nor the guard's destructor undid the
    // main thread's lock.
    EXPECT_EQ(m.owner, holder);
    EXPECT_EQ(m.count, 1u);
    EXPECT_EQ(sys_mutex_waiters(&m), 0);
    EXPECT_EQ(sys_mutex_unlock(&m), 0);
    sys_mutex_destroy(&m);
}

// The second enter on the same thread would hang if the section were not recursive. Destroy is
// called twice to show that a repeat is tolerated.
TEST(SysCriticalSection, IsRecursive) {
    sys_critical_section_t c;
    ASSERT_EQ(sys_critical_section_init(&c), 0);
    sys_critical_section_enter(&c);
    sys_critical_section_enter(&c);
    sys_critical_section_leave(&c);
    sys_critical_section_leave(&c);
    sys_critical_section_destroy(&c);
    sys_critical_section_destroy(&c);
}

// ---------------------------------------------------------------------------------------

struct gate_arg {
    sys_event_t *gate;
    // Written by the thread and read by the test only after the join.
    uint32_t id_seen;
    int code;
};

// Keeps the thread alive until the test sets the gate, so the test decides when it ends. The code
// returned here becomes the thread's exit code.
int gated(void *p) {
    auto *a = static_cast<gate_arg *>(p);
    a->id_seen = sys_thread_id(nullptr);
    int signalled = 0;
    sys_event_wait_with_timeout(a->gate, SYS_INFINITE, &signalled);
    return a->code;
}

TEST(SysThread, JoinableThreadRunsUntilJoined) {
    sys_event_t gate;
    ASSERT_EQ(sys_event_create(&gate, 1, 0, nullptr), 0);
    gate_arg arg{&gate, 0, 42};
    sys_thread_t t;
    ASSERT_EQ(sys_thread_create(&t, gated, &arg, 1), 0);
    EXPECT_TRUE(sys_thread_is_joinable(&t));
    // Cannot fail through bad timing: the thread is unable to return before the gate is set.
    EXPECT_TRUE(sys_thread_is_running(&t));
    EXPECT_NE(t.id, 0u);
    EXPECT_NE(t.id, sys_thread_id(nullptr));

    sys_event_set(&gate);
    // Ended but not joined: no longer running, still joinable.
    EXPECT_TRUE(wait_until([&] { return !sys_thread_is_running(&t); }));
    EXPECT_TRUE(sys_thread_is_joinable(&t));

    int code = 0;
    EXPECT_EQ(sys_thread_join(&t, &code), 0);
    EXPECT_EQ(code, 42);
    EXPECT_EQ(arg.id_seen, t.id);
    EXPECT_FALSE(sys_thread_is_joinable(&t));
    // A marker value: if it is still -5 after the second join, that join left the output
    // untouched.
    code = -5;
    EXPECT_EQ(sys_thread_join(&t, &code), 0); // no longer joinable: nothing to wait for
    EXPECT_EQ(code, -5);
    sys_thread_close(&t);
    // Closing empties the record, so join now reports a bad parameter, where the joined but
    // unclosed record above gave 0.
    EXPECT_EQ(sys_thread_join(&t, nullptr), SYS_ERROR_INVALID_PARAMETER);
    sys_event_destroy(&gate);
}

TEST(SysThread, DetachedThreadAndEmptyRecord) {
    sys_event_t gate, done;
    ASSERT_EQ(sys_event_create(&gate, 1, 0, nullptr), 0);
    ASSERT_EQ(sys_event_create(&done, 1, 0, nullptr), 0);
    struct ctx_t {
        sys_event_t *gate, *done;
    } ctx{&gate, &done};
    // A lambda without captures converts to the plain function pointer that thread creation takes,
    // so its data has to come through the void pointer.
    auto body = [](void *p) -> int {
        auto *c = static_cast<ctx_t *>(p);
        int s = 0;
        sys_event_wait_with_timeout(c->gate, SYS_INFINITE, &s);
        sys_event_set(c->done);
        return 0;
    };
    sys_thread_t t;
    ASSERT_EQ(sys_thread_create(&t, body, &ctx, 0), 0);
    EXPECT_FALSE(sys_thread_is_joinable(&t));
    EXPECT_FALSE(sys_thread_is_running(&t));
    EXPECT_EQ(sys_thread_join(&t, nullptr), SYS_ERROR_INVALID_PARAMETER); // no handle kept
    sys_event_set(&gate);
    int s = 0;
    // A detached thread cannot be joined, so the done event is how the test learns that it has
    // passed the gate.
    EXPECT_EQ(sys_event_wait_with_timeout(&done, SYS_INFINITE, &s), 0);
    EXPECT_EQ(s, 1);
    sys_thread_close(&t);

    sys_thread_t empty;
    // A record that was only initialised must behave like one whose thread is gone: join fails, it
    // is not running, and close is accepted.
    sys_thread_init(&empty);
    EXPECT_EQ(sys_thread_join(&empty, nullptr), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(sys_thread_is_running(&empty));
    sys_thread_close(&empty);
    sys_event_destroy(&gate);
    sys_event_destroy(&done);
}

// Covers the class wrapper, whose join() returns the exit code itself and throws std::system_error
// where the C function returns an error code.
TEST(SysThread, ClassStartsJoinsAndThrowsCodes) {
    sys::thread t;
    t.start([](void *) -> int { return 7; }, nullptr);
    EXPECT_TRUE(t.joinable());
    EXPECT_EQ(t.join(), 7);
    t.close();
    try {
        t.join();
        FAIL() << "join of an empty thread must throw";
    } catch (const std::system_error &e) {
        EXPECT_EQ(e.code().value(), SYS_ERROR_INVALID_PARAMETER);
        // Error categories are compared by identity, so the address has to match, not just the
        // code.
        EXPECT_EQ(&e.code().category(), &sys::error_category());
    }
}

// After the switch the process's futex waits use the system's table: the process's own table
// reads as zero slots. A kernel without tables per process refuses both.
TEST(SysThread, ParkedThreadsCanUseTheSystemFutexTable) {
    const int rc = sys_thread_use_system_futex_table();
    const int slots = prctl(78 /* PR_FUTEX_HASH */, 2 /* GET_SLOTS */, 0, 0, 0);
    // A negative result means the kernel does not support the query. The switch must then have
    // failed as well, and there is nothing more to check.
    if (slots < 0) {
        EXPECT_NE(rc, 0);
        GTEST_SKIP() << "this kernel has no futex table per process";
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(slots, 0);
}

// Runs on a thread of its own because uselocale changes only the calling thread, which leaves the
// test thread's locale as it was.
TEST(SysThread, LanguageSetsThreadLocale) {
    std::thread([] {
        locale_t before = uselocale(static_cast<locale_t>(0));
        // Language 2 must leave the thread's locale as it was; the next line compares the locale
        // handles.
        sys_thread_set_language(2);
        EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);

        // Both locales are installed on build hosts (scripts/install-deps).
        EXPECT_EQ(sys_thread_set_language(1), 0);
        // The decimal separator shows which locale is active: a comma after language 1, a point
        // after language 0.
        EXPECT_STREQ(nl_langinfo(RADIXCHAR), ",");
        EXPECT_EQ(sys_thread_set_language(0), 0);
        EXPECT_STREQ(nl_langinfo(RADIXCHAR), ".");
        EXPECT_NE(uselocale(static_cast<locale_t>(0)), before);
    }).join();
    // Formats to 28 characters, more than the 15 that Linux keeps for a thread name. No result is
    // checked; the call only has to cope with the length.
    sys_thread_set_name("test-%s-with-a-long-name", "thread");
}

// ---------------------------------------------------------------------------------------

TEST(SysEvent, WaitWithTimeoutZero) {
    const struct {
        int manual;
        int initially_set;
        int first, second; // signalled flags of two waits in a row
    } cases[] = {
        {0, 0, 0, 0},
        {0, 1, 1, 0}, // auto-reset: one wait takes the signal
        {1, 1, 1, 1},
        {1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        sys_event_t e;
        ASSERT_EQ(sys_event_create(&e, c.manual, c.initially_set, nullptr), 0);
        int s = -1;
        // A wait that times out still returns 0; only the flag tells a signal from a timeout.
        EXPECT_EQ(sys_event_wait_with_timeout(&e, 0, &s), 0);
        EXPECT_EQ(s, c.first) << c.manual << c.initially_set;
        EXPECT_EQ(sys_event_wait_with_timeout(&e, 0, &s), 0);
        EXPECT_EQ(s, c.second) << c.manual << c.initially_set;
        // Set followed by reset must leave either kind of event clear, whatever the two waits did
        // before.
        sys_event_set(&e);
        sys_event_reset(&e);
        EXPECT_EQ(sys_event_wait_with_timeout(&e, 0, &s), 0);
        EXPECT_EQ(s, 0);
        sys_event_destroy(&e);
        sys_event_destroy(&e);
    }
}

// Works whichever side runs first: an auto-reset event stays set until a wait takes the signal, so
// the test need not check that the waiter is already blocked.
TEST(SysEvent, SetWakesAnInfiniteWaiter) {
    sys_event_t e;
    ASSERT_EQ(sys_event_create(&e, 0, 0, nullptr), 0);
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        int s = 0;
        sys_event_wait_with_timeout(&e, SYS_INFINITE, &s);
        result = s;
    });
    sys_event_set(&e);
    waiter.join();
    EXPECT_EQ(result, 1);
    sys_event_destroy(&e);
}

TEST(SysEvent, NamedEventsShareOneObject) {
    sys_event_t a, b, c;
    sys_event_init(&c);
    EXPECT_EQ(sys_event_open(&c, "vqx-test-event"), SYS_ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(sys_event_create(&a, 1, 0, "vqx-test-event"), 0);
    ASSERT_EQ(sys_event_open(&b, "vqx-test-event"), 0);
    ASSERT_EQ(sys_event_create(&c, 0, 1, "vqx-test-event"), 0); // opens, flags unchanged
    // Set through one record and seen through the other two, which shows that all three refer to
    // the same object.
    sys_event_set(&b);
    int s = 0;
    sys_event_wait_with_timeout(&a, 0, &s);
    EXPECT_EQ(s, 1);
    sys_event_wait_with_timeout(&c, 0, &s);
    EXPECT_EQ(s, 1); // still manual-reset
    sys_event_destroy(&a);
    sys_event_destroy(&c);
    // With a and c destroyed, b alone keeps the object alive, and it is still set.
    sys_event_wait_with_timeout(&b, 0, &s);
    EXPECT_EQ(s, 1);
    sys_event_destroy(&b);
    // The last user has gone, so the name no longer exists. The failed open leaves a without an
    // event, and the set below is refused.
    EXPECT_EQ(sys_event_open(&a, "vqx-test-event"), SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sys_event_set(&a), SYS_ERROR_INVALID_PARAMETER);
}

// Starting at 2, three waits with no timeout give 1, 1 and 0: the third finds the count used up
// and reports a timeout through the flag, not through the return value.
TEST(SysSemaphore, CountsAndTimeoutZero) {
    sys_semaphore_t s;
    ASSERT_EQ(sys_semaphore_create(&s, 2, nullptr), 0);
    int flags[3];
    for (int &f : flags)
        EXPECT_EQ(sys_semaphore_wait_with_timeout(&s, 0, &f), 0);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[2], 0);
    EXPECT_EQ(sys_semaphore_post(&s), 0);
    // Takes back the post above, so the count is 0 again and the next wait depends on the poster
    // thread.
    EXPECT_EQ(sys_semaphore_wait(&s), 0);

    std::thread poster([&] { sys_semaphore_post(&s); });
    int f = 0;
    EXPECT_EQ(sys_semaphore_wait_with_timeout(&s, SYS_INFINITE, &f), 0);
    EXPECT_EQ(f, 1);
    poster.join();
    sys_semaphore_destroy(&s);
    sys_semaphore_destroy(&s);
    EXPECT_EQ(sys_semaphore_post(&s), SYS_ERROR_INVALID_PARAMETER);
    // 0x80000000 is one more than the largest signed 32-bit value, and such a start count is
    // refused.
    EXPECT_EQ(sys_semaphore_create(&s, 0x80000000u, nullptr), SYS_ERROR_INVALID_PARAMETER);
}

TEST(SysSemaphore, NamedSemaphoreIsSharedByName) {
    // The process id keeps two test runs at the same time from sharing one semaphore.
    std::string name = "vqx\\test-sem-" + std::to_string(getpid());
    sys_semaphore_t a, b;
    sys_semaphore_init(&b);
    EXPECT_EQ(sys_semaphore_open(&b, name.c_str()), SYS_ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(sys_semaphore_create(&a, 0, name.c_str()), 0);
    ASSERT_EQ(sys_semaphore_open(&b, name.c_str()), 0);
    // Posted through b and taken through a, so both records must reach one counter.
    EXPECT_EQ(sys_semaphore_post(&b), 0);
    int f = 0;
    EXPECT_EQ(sys_semaphore_wait_with_timeout(&a, 0, &f), 0);
    EXPECT_EQ(f, 1);
    sys_semaphore_destroy(&b);
    sys_semaphore_destroy(&a);
    // The creator removed the name.
    EXPECT_EQ(sys_semaphore_open(&b, name.c_str()), SYS_ERROR_FILE_NOT_FOUND);
}

} // namespace
