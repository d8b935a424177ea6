// What the ZT620A self-tuning view's suites share: the worker's pause and the computation's
// sampling pause held in lockstep with the test's seconds, and the view's messages served until
// a condition holds.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "climate/auto_tuning.h"
#include "climate/zt620a_tuning_view.h"

// The worker's pause and the computation's sampling pause wait for the test's next tick.
struct zt620a_tune_lockstep {
    std::mutex m;
    std::condition_variable cv;
    uint64_t tick = 0;
    uint64_t worker_seen = 0, phase_seen = 0;
    bool worker_waiting = false, phase_waiting = false;

    template <class Stop> void wait(uint64_t &seen, bool &waiting, Stop stop)
    {
        std::unique_lock<std::mutex> hold(m);
        waiting = true;
        cv.notify_all();
        // In slices, so that an abort set elsewhere is seen; bounded in time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (tick == seen && !stop() && std::chrono::steady_clock::now() < deadline)
            cv.wait_for(hold, std::chrono::milliseconds(2));
        seen = tick;
        waiting = false;
    }
    void advance()
    {
        std::lock_guard<std::mutex> hold(m);
        ++tick;
        cv.notify_all();
    }
    bool worker_parked()
    {
        std::lock_guard<std::mutex> hold(m);
        return worker_waiting && worker_seen == tick;
    }
    // The sampling has taken this second's value and waits for the next (or no phase runs).
    bool phase_parked(const CAutoTuning &t)
    {
        const int status = t.GetStatus();
        if (status != CAutoTuning::status_stabilising && status != CAutoTuning::status_following_response)
            return true;
        std::lock_guard<std::mutex> hold(m);
        return phase_waiting && phase_seen == tick;
    }

    // The view's clock set to clock, its worker and sampling pauses to this lockstep.
    void hold(CViewZT620ATuning &v, std::function<int64_t()> clock)
    {
        v.SetClock(std::move(clock));
        v.Experiment().SetPause([this](CZT620ATuningExperiment &e, int) {
            wait(worker_seen, worker_waiting, [&e] { return e.IsAborted(); });
        });
        CAutoTuning &t = v.Tuning();
        v.Tuning().SetPause([this, &t] { wait(phase_seen, phase_waiting, [&t] { return t.IsStopRequested(); }); });
    }
};

// Serves the program's events until pred holds, bounded in rounds and time. Each round gives
// the processor away once, so that on a loaded machine the worker this waits for gets its turn.
template <class Pred> bool zt620a_tune_pump_until(Pred pred, std::chrono::seconds limit, long rounds)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (long i = 0; i < rounds && std::chrono::steady_clock::now() < deadline; ++i) {
        if (pred())
            return true;
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    return pred();
}
