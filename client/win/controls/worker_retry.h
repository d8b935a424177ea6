// The retries of a worker whose pass failed (the graph's and the map's load workers): the next
// pass waits 100 ms after the first failure, then twice as long after each further one, up to
// one minute; one error box per run of failures, not one per retry; a pass that succeeds starts
// over at 100 ms.
//
// Threads: the worker's; WaitMs may be read from any thread.
#pragma once

#include <algorithm>
#include <atomic>

class CWorkerRetry {
public:
    static constexpr int kFirstWaitMs = 100;
    static constexpr int kLongestWaitMs = 60000;

    // The wait before the next pass after a failure.
    int WaitMs() const { return m_waitMs; }
    // A failed pass: the wait before the next one into wait; true when this failure begins a
    // run of them (the caller shows its box).
    bool Failed(int &wait)
    {
        wait = m_waitMs;
        m_waitMs = std::min(m_waitMs * 2, kLongestWaitMs);
        const bool first = !m_shown;
        m_shown = true;
        return first;
    }
    void Succeeded()
    {
        m_waitMs = kFirstWaitMs;
        m_shown = false;
    }

private:
    std::atomic<int> m_waitMs{kFirstWaitMs};
    bool m_shown = false;
};
