// The wait of a short operation on a kept worker, its dialog built only after a short delay.
#include "site/progress_wait.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "client/last_error.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "shell/worker.h"
#include "site/progress_record.h"

namespace {

using quick_clock = std::chrono::steady_clock;

// How long each side watches the other before it sleeps: the caller for the operation's end,
// an idle worker for its next operation.
constexpr auto kCallerWatch = std::chrono::microseconds(50);
constexpr auto kWorkerWatch = std::chrono::microseconds(50);

inline void cpu_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Watches until ready() or for span; true when ready.
template <class Ready>
bool watch(Ready ready, quick_clock::duration span)
{
    const auto end = quick_clock::now() + span;
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
        cpu_pause();
        if ((i & 63) == 0 && quick_clock::now() >= end)
            return ready();
    }
}

struct quick_job {
    progress_operation_t operation = nullptr;
    void *data = nullptr;

    std::atomic<bool> done{false};
    int result = 0;
    int error_code = 0, error_system_code = 0;
    std::string error_text;

    std::mutex lock;
    std::condition_variable changed;   // done, a question, the dialog attached
    CDialogProgress *dialog = nullptr; // under lock
    bool wants_dialog = false;         // under lock: a question waits for the window
    // The newest progress before the dialog exists (under lock).
    bool kept = false;
    int kept_kind = 0, kept_value = 0;
    std::vector<uint8_t> kept_data;

    static int progress(void *context, int kind, int value, uint32_t length, const void *data);
};

int quick_job::progress(void *context, int kind, int value, uint32_t length, const void *data)
{
    auto *job = static_cast<quick_job *>(context);
    std::unique_lock<std::mutex> hold(job->lock);
    if (job->dialog == nullptr) {
        if (kind < PROGRESS_KIND_QUESTION) {
            // Kept for the dialog; a higher kind outranks a lower one, as in the dialog.
            if (!job->kept || kind >= job->kept_kind) {
                job->kept = true;
                job->kept_kind = kind;
                job->kept_value = value;
                const auto *bytes = static_cast<const uint8_t *>(data);
                job->kept_data.assign(bytes, bytes + (bytes != nullptr ? length : 0));
            }
            return 0;
        }
        // A question needs the window: the caller builds it now.
        job->wants_dialog = true;
        job->changed.notify_all();
        job->changed.wait(hold, [job] { return job->dialog != nullptr; });
    }
    CDialogProgress *dialog = job->dialog;
    hold.unlock();
    // The dialog lives until the operation has ended.
    return dialog->OnProgress(0, kind, value, length, data);
}

class quick_worker {
public:
    quick_worker()
    {
        thread_ = BeginWorkerThread(&quick_worker::main, this, 0, 0, WORKER_CREATE_SUSPENDED);
        if (thread_ != nullptr) {
            thread_->m_bAutoDelete = false;
            thread_->ResumeThread();
        }
    }
    ~quick_worker()
    {
        if (thread_ == nullptr)
            return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_one();
        unsigned code = 0;
        thread_->Join(&code);
        delete thread_;
    }
    quick_worker(const quick_worker &) = delete;
    quick_worker &operator=(const quick_worker &) = delete;

    bool started() const { return thread_ != nullptr; }

    void run(quick_job *job)
    {
        job_.store(job);
        // The worker looks for its job under the lock before it sleeps: it is either awake
        // and sees the job, or asleep and woken here.
        if (sleeping_.load()) {
            { std::lock_guard<std::mutex> hold(lock_); }
            wake_.notify_one();
        }
    }

private:
    static unsigned main(void *self)
    {
        sys_thread_set_name("CDialogProgress::Thread");
        static_cast<quick_worker *>(self)->loop();
        return 0;
    }

    void loop()
    {
        for (;;) {
            if (!watch([this] { return job_.load(std::memory_order_relaxed) != nullptr; },
                       kWorkerWatch)) {
                std::unique_lock<std::mutex> hold(lock_);
                sleeping_.store(true);
                wake_.wait(hold, [this] { return stop_ || job_.load() != nullptr; });
                sleeping_.store(false);
                if (stop_ && job_.load() == nullptr)
                    return;
            }
            quick_job *job = job_.exchange(nullptr);
            if (job != nullptr)
                execute(job);
        }
    }

    static void execute(quick_job *job)
    {
        const progress_frame_link &link = ProgressFrameLink();
        if (link.apply_thread_locale)
            link.apply_thread_locale();
        const vqxs_host_sink_t sink{&quick_job::progress, job};
        const int result = job->operation(job->data, &sink);
        int code = 0, system_code = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &system_code, &text);
        std::lock_guard<std::mutex> hold(job->lock);
        job->result = result;
        job->error_code = code;
        job->error_system_code = system_code;
        job->error_text = text != nullptr ? text : "";
        job->done.store(true, std::memory_order_release);
        if (job->dialog != nullptr)
            vqxw::post_message(job->dialog, vqxw::WM_PROGRESS_DONE, static_cast<uintptr_t>(result));
        job->changed.notify_all();
        // Nothing of the job is touched after the lock is let go: the caller may end it then.
    }

    CWorkerThread *thread_ = nullptr;
    std::atomic<quick_job *> job_{nullptr};
    std::atomic<bool> sleeping_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false; // under lock_
};

class quick_pool {
public:
    std::unique_ptr<quick_worker> take()
    {
        if (quick_worker *last = last_.exchange(nullptr))
            return std::unique_ptr<quick_worker>(last);
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!idle_.empty()) {
                std::unique_ptr<quick_worker> w = std::move(idle_.back());
                idle_.pop_back();
                return w;
            }
        }
        auto w = std::make_unique<quick_worker>();
        return w->started() ? std::move(w) : nullptr;
    }
    void give_back(std::unique_ptr<quick_worker> w)
    {
        // The worker of the last operation is taken first (it still watches for its next one).
        quick_worker *expected = nullptr;
        if (last_.compare_exchange_strong(expected, w.get())) {
            w.release();
            return;
        }
        std::lock_guard<std::mutex> hold(lock_);
        idle_.push_back(std::move(w));
    }
    size_t idle() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return idle_.size() + (last_.load() != nullptr ? 1 : 0);
    }
    ~quick_pool() { delete last_.exchange(nullptr); }

private:
    std::atomic<quick_worker *> last_{nullptr};
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<quick_worker>> idle_;
};

quick_pool &pool()
{
    static quick_pool p; // the workers end with the program
    return p;
}

// Waits for the end of an operation whose dialog could not run.
void wait_done(quick_job &job)
{
    std::unique_lock<std::mutex> hold(job.lock);
    job.changed.wait(hold, [&job] { return job.done.load(); });
}

} // namespace

size_t QuickWorkersIdle() { return pool().idle(); }

int RunQuickOperation(progress_operation_t operation, void *data, bool show_cancel,
                      progress_dialog_maker_t make_dialog, void *context, bool *shown)
{
    if (shown != nullptr)
        *shown = false;
    if (!ProgressFrameAvailable())
        return -1;
    std::unique_ptr<quick_worker> worker = pool().take();
    if (worker == nullptr) {
        const int code = sys_last_error();
        sys_log_print(nullptr, SYS_LOG_ERROR, "progress", "worker thread not started (%d)", code);
        ShowProgressNoDialog(code);
        return -1;
    }
    quick_job job;
    job.operation = operation;
    job.data = data;
    const auto start = quick_clock::now();
    worker->run(&job);

    bool ended = watch([&job] { return job.done.load(std::memory_order_acquire); }, kCallerWatch);
    if (!ended) {
        std::unique_lock<std::mutex> hold(job.lock);
        job.changed.wait_until(hold, start + std::chrono::milliseconds(kProgressWindowDelayMs),
                               [&job] { return job.done.load() || job.wants_dialog; });
        ended = job.done.load();
    }
    bool failed = false;
    if (!ended) {
        std::unique_ptr<CDialogProgress> dialog = make_dialog(context);
        if (shown != nullptr)
            *shown = true;
        const bool ran = dialog->ExecuteAttached(
            [&job](CDialogProgress *d) {
                std::lock_guard<std::mutex> hold(job.lock);
                if (job.done.load())
                    return false;
                job.dialog = d;
                if (job.kept)
                    d->OnProgress(0, job.kept_kind, job.kept_value,
                                  static_cast<uint32_t>(job.kept_data.size()),
                                  job.kept_data.empty() ? nullptr : job.kept_data.data());
                job.changed.notify_all();
                return true;
            },
            show_cancel);
        failed = !ran;
        // The operation may still run when the modal loop could not: it ends first.
        wait_done(job);
        {
            std::lock_guard<std::mutex> hold(job.lock);
            job.dialog = nullptr;
        }
    } else {
        // The worker lets the job's lock go last.
        std::lock_guard<std::mutex> hold(job.lock);
    }
    pool().give_back(std::move(worker));
    if (failed)
        return -1;
    vqxc_error(job.error_code, job.error_system_code, "%s", job.error_text.c_str());
    return job.result;
}
