// Worker threads of the client, attached to the common library.
//
// BeginWorkerThread starts a procedure on a thread of its own. Before the procedure runs, the
// thread makes sure the common library is set up (sys_init); after it, the thread releases its
// records of the library (sys_thread_release), so a worker leaves nothing of itself behind.
//
// The start is a hand-shake on two manual-reset events ("started", "go"): the caller's record
// {procedure, parameter, events} lives in the caller's frame and the caller waits until the
// new thread has copied it. A caller that asks for a suspended thread gets one that has
// already copied its record and runs its procedure only after ResumeThread.
//
// Ownership: a CWorkerThread deletes itself when its thread ends (m_bAutoDelete, the
// default). A caller that wants to wait for the end and read the exit code starts the thread
// suspended, clears m_bAutoDelete, resumes it, and later calls Join and deletes the object.
//
// Linux forms: a suspended thread here is one held at a gate before its procedure; a
// procedure that runs is never stopped. The priority and the security attributes have no
// meaning for these threads and are accepted only; the stack size is honoured.
//
// Locks: each object's gate mutex, held for a few instructions.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Creation flag: return the thread suspended.
#define WORKER_CREATE_SUSPENDED 0x00000004u

// The procedure of a worker: its parameter in, the thread's exit code out.
typedef unsigned (*worker_procedure_t)(void *parameter);

class CWorkerThread {
  public:
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread &) = delete;
    CWorkerThread &operator=(const CWorkerThread &) = delete;

    // Counted suspension: each SuspendThread holds the thread (before its procedure), each
    // ResumeThread takes one hold away. Both return the count before the call.
    uint32_t SuspendThread();
    uint32_t ResumeThread();

    // Waits for the end of a thread that does not delete itself; 0 and the exit code, or 87
    // for an object that deletes itself, or 120 when the thread was never started.
    int Join(unsigned *exit_code);

    // The object is deleted when the thread ends. Change it only while the thread is held.
    std::atomic<bool> m_bAutoDelete{true};

  private:
    friend CWorkerThread *BeginWorkerThread(worker_procedure_t, void *, int, uint32_t, uint32_t,
                                            void *);
    CWorkerThread() = default;
    static void *entry(void *self);
    void wait_gate();

    pthread_t thread_{};
    bool started_ = false;
    bool joined_ = false;
    void *start_record_ = nullptr; // the caller's record, valid until "started"
    unsigned exit_code_ = 0;
    std::mutex gate_mutex_;
    std::condition_variable gate_cv_;
    uint32_t suspend_count_ = 0;
};

// Starts procedure(parameter) on a new worker thread; the thread object, or nullptr when
// an event or the thread cannot be made (the reason is in the thread's last error).
CWorkerThread *BeginWorkerThread(worker_procedure_t procedure, void *parameter, int priority = 0,
                                 uint32_t stack_size = 0, uint32_t creation_flags = 0,
                                 void *security = nullptr);
