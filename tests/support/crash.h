// Crash tests: a writer runs in a child process and is killed with SIGKILL at a random moment;
// the parent then checks what the writer left behind.
//
// The child is this test program run again, filtered to one disabled test (its writer), so
// that it starts from a fresh process: the parent may have loaded engines with threads of
// their own (the embedded Firebird engine), which a fork would copy half-way. The child
// reports through a pipe every record whose write was acknowledged (the write call answered
// success), and a "ready" mark when the part worth killing begins; the parent reads them until
// its kill, and whatever the child wrote before it died is still in the pipe.
//
// A series of trials is seeded: the seed is printed with every failure and can be given back
// through VQX_CRASH_SEED; VQX_CRASH_KILLS sets the number of kills for a soak. Every wait is
// bounded: a child that never reports ready, or that outlives its time-out, is killed and the
// trial fails.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vqx_test::crash {

// ---- the child's side ----

// True in a child started by run(): the disabled writer test does its work only then.
bool in_child();
// The text the parent gave the child (typically a path).
std::string child_arg();
// Reports the start of the part the parent's kill aims at.
void ready();
// Reports one acknowledged record (a number of the writer's choosing).
void ack(uint32_t id);
// Reports the end of the writer's work (the child then exits on its own).
void done();

// ---- the parent's side ----

// The kills of a series: the count (VQX_CRASH_KILLS when set, else the default) and the seed
// (VQX_CRASH_SEED when set, else from the clock).
struct plan {
    unsigned kills;
    uint64_t seed;
    std::mt19937_64 rng;
    // A delay in microseconds, uniform in [0, max_us].
    uint64_t delay_us(uint64_t max_us);
    // "seed <n>", for failure messages.
    std::string describe() const;
};
plan make_plan(unsigned default_kills);

struct trial {
    std::vector<uint32_t> acked; // in the order reported
    bool started = false;        // the child reported ready
    bool finished = false;       // the child reported done
    bool killed = false;         // the child was killed by the trial (else it ended by itself)
    int exit_code = -1;          // when it ended by itself
    uint64_t ready_us = 0;       // from the start to ready
    uint64_t work_us = 0;        // from ready to done, or to the kill
    std::string log;             // the child's standard output and error
};

// Runs the disabled test `test` ("Suite.DISABLED_Name") of this program as a child with
// `arg`. kill_after_us: the child is killed that long after it reported ready (a child that is
// done earlier ends by itself); UINT64_MAX lets it run to its end. timeout_ms bounds the
// whole trial. log_path receives the child's output (kept for failure messages).
trial run(const std::string &test, const std::string &arg, uint64_t kill_after_us, int timeout_ms,
          const std::string &log_path);

} // namespace vqx_test::crash
