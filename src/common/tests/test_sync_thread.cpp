#include "common/sync_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "common/sys/time.h"

namespace {

// Safety net for waits on events the thread under test sets; a passing test never waits it
// out.
constexpr uint32_t kGuardMs = 10000;

class Probe : public vqx::sync_thread {
  public:
    bool init_result = true;
    bool throw_in_step = false;
    uint64_t delay = wait_forever;
    int steps_before_stop = -1; // stop_step on this step (1-based); -1 never
    uint64_t advance_per_step = 0;

    std::atomic<int> inits{0};
    std::atomic<int> steps{0};
    std::atomic<int> dones{0};
    std::vector<int64_t> elapsed; // written by the thread, read after it ended

    Probe() {
        sys_semaphore_init(&stepped_);
        sys_semaphore_create(&stepped_, 0, nullptr);
    }
    ~Probe() override {
        stop();
        sys_semaphore_destroy(&stepped_);
    }

    bool wait_step() {
        int signalled = 0;
        return sys_semaphore_wait_with_timeout(&stepped_, kGuardMs, &signalled) == 0 && signalled;
    }

  protected:
    bool init() override {
        ++inits;
        return init_result;
    }
    void done() override { ++dones; }
    uint64_t step(int64_t elapsed_ms) override {
        elapsed.push_back(elapsed_ms);
        int n = ++steps;
        if (advance_per_step != 0) sys_fake_clock_advance(advance_per_step);
        sys_semaphore_post(&stepped_);
        if (throw_in_step) throw std::runtime_error("step failed");
        if (n == steps_before_stop) return stop_step();
        return delay;
    }

  private:
    sys_semaphore_t stepped_; // one count per step
};

class SyncThreadTest : public ::testing::Test {
  protected:
    void SetUp() override { sys_fake_clock_install(5000, 1700000000, 0); }
    void TearDown() override { sys_fake_clock_remove(); }
};

TEST_F(SyncThreadTest, FirstStepRunsAtOnceAndStopWakesTheWait) {
    Probe p;
    p.start();
    ASSERT_TRUE(p.wait_step());
    p.stop(); // the thread waits without limit after its step
    EXPECT_EQ(p.inits, 1);
    EXPECT_EQ(p.steps, 1);
    EXPECT_EQ(p.dones, 1);
    ASSERT_EQ(p.elapsed.size(), 1u);
    EXPECT_EQ(p.elapsed[0], 0);
    p.stop(); // again: nothing more
    EXPECT_EQ(p.dones, 1);
}

TEST_F(SyncThreadTest, ElapsedIsTheTimeSincePreviousStepAndStopStepEnds) {
    Probe p;
    p.delay = 0;
    p.advance_per_step = 250;
    p.steps_before_stop = 3;
    p.start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(p.wait_step());
    p.stop(); // the thread ended on its own; this only joins
    EXPECT_EQ(p.steps, 3);
    EXPECT_EQ(p.dones, 1);
    EXPECT_EQ(p.elapsed, (std::vector<int64_t>{0, 250, 250}));
    EXPECT_EQ(vqx::sync_thread::steady_now_ms(), 5750u);
}

TEST_F(SyncThreadTest, StopBeforeFirstWaitEndsWithoutStep) {
    Probe p;
    p.stop(); // not started: the event stays set for the first wait
    p.start();
    p.stop();
    EXPECT_EQ(p.inits, 1);
    EXPECT_EQ(p.steps, 0);
    EXPECT_EQ(p.dones, 1);
}

TEST_F(SyncThreadTest, InitFalseOrThrowingStepStillRunsDone) {
    {
        Probe p;
        p.init_result = false;
        p.start();
        p.stop();
        EXPECT_EQ(p.steps, 0);
        EXPECT_EQ(p.dones, 1);
    }
    {
        Probe p;
        p.throw_in_step = true;
        p.delay = 0;
        p.start();
        ASSERT_TRUE(p.wait_step());
        p.stop();
        EXPECT_EQ(p.steps, 1);
        EXPECT_EQ(p.dones, 1);
    }
}

int worker_body(void *arg) {
    auto *w = static_cast<sys_worker_t *>(arg);
    // Work units until stopped; the wait without limit returns only on the stop signal.
    while (!sys_worker_wait_stop(w, SYS_INFINITE)) {
    }
    return 7;
}

TEST(SysWorker, StopSignalsAndJoins) {
    sys_worker_t w;
    sys_worker_init(&w);
    EXPECT_EQ(sys_worker_stop(&w), 0); // empty record: nothing to do
    ASSERT_EQ(sys_worker_start(&w, worker_body, &w), 0);
    EXPECT_FALSE(sys_worker_wait_stop(&w, 0));
    EXPECT_EQ(sys_worker_stop(&w), 0);
    EXPECT_EQ(w.thread.handle, nullptr);
    EXPECT_EQ(w.stop.handle, nullptr);
}

} // namespace
