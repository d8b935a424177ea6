/*
 * Starts a procedure on a new pthread and controls its start, exit code and lifetime.
 * BeginWorkerThread puts a record in its own frame, creates the thread held at the gate, releases
 * it and waits for "started", by which time entry has copied the record. It then adds a hold if a
 * suspended thread was asked for and sets "go", after which entry runs the procedure. From "go"
 * on, a self-deleting object belongs to its thread.
 */
#include "controls/worker.h"

#include <cerrno>
#include <climits>
#include <new>

#include "common/sys/sync.h"

namespace {

// The caller's record: it lives in BeginWorkerThread's frame until "started" is set.
struct worker_start_record {
    worker_procedure_t procedure;
    void *parameter;
    sys_event_t *started;
    sys_event_t *go;
};

} // namespace

CWorkerThread::~CWorkerThread() {
    // A self-deleting object is destroyed on its own thread, which cannot join itself. Otherwise
    // the delete blocks until the thread ends, so a thread still held at the gate must be resumed
    // first.
    if (started_ && !joined_ && !m_bAutoDelete.load()) pthread_join(thread_, nullptr);
}

uint32_t CWorkerThread::SuspendThread() {
    std::lock_guard<std::mutex> g(gate_mutex_);
    return suspend_count_++;
}

uint32_t CWorkerThread::ResumeThread() {
    std::lock_guard<std::mutex> g(gate_mutex_);
    uint32_t before = suspend_count_;
    // With two holds the first call returns 2 and wakes nobody, the second returns 1 and opens the
    // gate; at 0 the count stays 0.
    if (suspend_count_ > 0 && --suspend_count_ == 0) gate_cv_.notify_all();
    return before;
}

void CWorkerThread::wait_gate() {
    std::unique_lock<std::mutex> g(gate_mutex_);
    gate_cv_.wait(g, [this] { return suspend_count_ == 0; });
}

int CWorkerThread::Join(unsigned *exit_code) {
    if (m_bAutoDelete.load()) return SYS_ERROR_INVALID_PARAMETER;
    if (!started_) return SYS_ERROR_INVALID_STATE;
    // A pthread may be joined only once; later calls just hand out the stored code.
    if (!joined_) {
        pthread_join(thread_, nullptr);
        joined_ = true;
    }
    if (exit_code) *exit_code = exit_code_;
    return 0;
}

void *CWorkerThread::entry(void *p) {
    auto *self = static_cast<CWorkerThread *>(p);
    self->wait_gate(); // made suspended: BeginWorkerThread resumes it

    auto *record = static_cast<const worker_start_record *>(self->start_record_);
    worker_procedure_t procedure = record->procedure;
    void *parameter = record->parameter;
    sys_event_t started = *record->started;
    sys_event_t go = *record->go;
    self->start_record_ = nullptr;
    // From here on the caller's record may go out of scope; "started" is the caller's to close.
    sys_event_set(&started);

    int signalled = 0;
    int rc = sys_event_wait_with_timeout(&go, SYS_INFINITE, &signalled);
    // Closing "go" is this thread's task once it runs; the caller closes only "started".
    sys_event_destroy(&go);
    unsigned code;
    if (rc != 0 || !signalled) {
        code = static_cast<unsigned>(rc != 0 ? rc : sys_last_error());
    } else {
        self->wait_gate(); // asked for suspended: held here until resumed
        sys_init();
        code = procedure(parameter);
        sys_thread_release();
    }

    if (self->m_bAutoDelete.load()) {
        // Nobody joins a self-deleting thread, so it detaches itself to have its resources freed.
        // Nothing may touch self after the delete.
        pthread_detach(pthread_self());
        delete self;
    } else {
        self->exit_code_ = code;
    }
    return nullptr;
}

CWorkerThread *BeginWorkerThread(worker_procedure_t procedure, void *parameter, int priority,
                                 uint32_t stack_size, uint32_t creation_flags, void *security) {
    (void)priority;
    (void)security;
    if (!procedure) {
        sys_set_system_error(SYS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    sys_event_t started, go;
    sys_event_init(&started);
    sys_event_init(&go);
    int rc = sys_event_create(&started, 1, 0, nullptr);
    if (rc == 0) rc = sys_event_create(&go, 1, 0, nullptr);
    if (rc != 0) {
        sys_event_destroy(&started);
        sys_set_system_error(rc);
        return nullptr;
    }

    auto *thread = new (std::nothrow) CWorkerThread;
    if (!thread) {
        sys_event_destroy(&started);
        sys_event_destroy(&go);
        sys_set_system_error(SYS_ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    worker_start_record record{procedure, parameter, &started, &go};
    thread->start_record_ = &record;
    thread->suspend_count_ = 1; // always made suspended, resumed below

    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err == 0 && stack_size != 0) {
        // pthread_attr_setstacksize refuses sizes below the minimum, so a smaller request is
        // raised to it; 0 keeps the default size.
        size_t size = stack_size < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stack_size;
        err = pthread_attr_setstacksize(&attr, size);
    }
    if (err == 0) err = pthread_create(&thread->thread_, &attr, &CWorkerThread::entry, thread);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete thread;
        sys_event_destroy(&started);
        sys_event_destroy(&go);
        sys_set_system_error(err == EAGAIN ? SYS_E_RESOURCES : sys_errno_to_code(err));
        return nullptr;
    }
    // Written while the thread is still held at the gate, so it cannot have deleted the object
    // yet.
    thread->started_ = true;

    thread->ResumeThread();
    // An infinite wait on a valid event does not fail.
    int signalled = 0;
    sys_event_wait_with_timeout(&started, SYS_INFINITE, &signalled);
    sys_event_destroy(&started);

    // The hold must be in place before "go" is set, or the procedure could start at once.
    if (creation_flags & WORKER_CREATE_SUSPENDED) thread->SuspendThread();
    sys_event_set(&go);
    // A self-deleting thread that was not started suspended may already have ended here, so the
    // caller may then use the pointer for a null test only.
    return thread;
}
