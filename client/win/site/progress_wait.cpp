// The wait of a short operation on a kept worker, its dialog built only after a short delay.
#include "site/progress_wait.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "client/last_error.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "controls/worker.h"
#include "site/progress_record.h"

namespace {

using quick_clock = std::chrono::steady_clock;

constexpr auto kCallerWatch = kQuickCallerWatch;
constexpr auto kWorkerWatch = kQuickWorkerWatch;
// The caller watches longer when the recent operations took longer than its short watch (a
// call over the network), up to twice their time and at most kCallerWatchLongest: waking a
// sleeping caller costs more than such a call's end is away. Operations slower than that are
// watched only for the short time before the caller sleeps.
constexpr auto kCallerWatchLongest = std::chrono::microseconds(250);

// The recent operations' time without a dialog (nanoseconds, a running mean over about eight).
std::atomic<int64_t> g_recent_ns{0};

// How long the caller watches, and whether all of it busily (after quick operations: the
// worker's answer is microseconds away) or only the first kQuickWatchBusy.
struct caller_watch_span {
    quick_clock::duration span;
    bool busy;
};

caller_watch_span caller_watch()
{
    const auto recent = std::chrono::nanoseconds(g_recent_ns.load(std::memory_order_relaxed));
    if (recent <= kCallerWatch / 2)
        return {kCallerWatch, true};
    if (recent > kCallerWatchLongest)
        return {kCallerWatch, false};
    return {std::min<quick_clock::duration>(2 * recent, kCallerWatchLongest), false};
}

void note_quick_time(quick_clock::duration took)
{
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    const int64_t old = g_recent_ns.load(std::memory_order_relaxed);
    g_recent_ns.store(old == 0 ? ns : old + (ns - old) / 8, std::memory_order_relaxed);
}

// One operation on its worker. It lives in the worker (which outlives it), so the worker may
// touch it after it has said the operation ended; the caller reads the results once the
// state says done and hands the worker back only afterwards.
//
// Operations are numbered by the caller. The state counts in steps of two: 2n when operation
// n ended (which is also "running" for operation n + 1), 2n - 1 while operation n has its
// dialog attached; so nothing is reset between operations. What the caller writes and what
// the worker writes on every operation sit on cache lines of their own, each read by the other
// side once per operation.
struct quick_job {
    static uint64_t running(uint64_t n) { return 2 * n - 2; }
    static uint64_t attached(uint64_t n) { return 2 * n - 1; }
    static uint64_t done(uint64_t n) { return 2 * n; }

    // Written by the caller.
    struct alignas(64) {
        progress_operation_t operation = nullptr;
        void *data = nullptr;
        std::atomic<uint64_t> number{0}; // the newest operation handed over
        std::atomic<bool> caller_sleeping{false};
    } ask;
    // Written by the worker (the dialog's attaching also writes the state).
    struct alignas(64) {
        std::atomic<uint64_t> state{0};
        int result = 0;
        int error_code = 0, error_system_code = 0;
        bool error_has_text = false;
        std::atomic<bool> kept{false};          // progress was kept for a dialog
        std::atomic<bool> worker_sleeping{false};
    } answer;
    std::string error_text; // the worker's, read by the caller when error_has_text

    std::mutex lock;
    std::condition_variable changed;        // done, a question, the dialog attached
    std::atomic<CDialogProgress *> dialog{nullptr}; // set under lock
    bool wants_dialog = false;              // under lock: a question waits for the window
    // The newest progress before the dialog exists (under lock).
    bool kept = false;
    int kept_kind = 0, kept_value = 0;
    std::vector<uint8_t> kept_data;

    uint64_t number() const { return ask.number.load(std::memory_order_relaxed); }
    // A full-order load: after the caller said it sleeps, this look and the worker's look at
    // caller_sleeping after its end cannot both miss the other.
    bool is_done(uint64_t n) const { return answer.state.load() == done(n); }
    // The caller's clean-up after an operation that kept progress or had a dialog (under lock).
    void forget_dialog_state()
    {
        dialog.store(nullptr);
        wants_dialog = false;
        kept = false;
        kept_kind = kept_value = 0;
        kept_data.clear();
        answer.kept.store(false, std::memory_order_relaxed);
    }

    static int progress(void *context, int kind, int value, uint32_t length, const void *data);
    void finish(uint64_t n, int operation_result);
};

int quick_job::progress(void *context, int kind, int value, uint32_t length, const void *data)
{
    auto *job = static_cast<quick_job *>(context);
    CDialogProgress *shown = job->dialog.load(std::memory_order_acquire);
    if (shown == nullptr) {
        std::unique_lock<std::mutex> hold(job->lock);
        shown = job->dialog.load();
        if (shown == nullptr && kind < PROGRESS_KIND_QUESTION) {
            // Kept for the dialog; a higher kind outranks a lower one, as in the dialog.
            if (!job->kept || kind >= job->kept_kind) {
                job->kept = true;
                job->kept_kind = kind;
                job->kept_value = value;
                const auto *bytes = static_cast<const uint8_t *>(data);
                job->kept_data.assign(bytes, bytes + (bytes != nullptr ? length : 0));
                job->answer.kept.store(true, std::memory_order_relaxed);
            }
            return 0;
        }
        if (shown == nullptr) {
            // A question needs the window: the caller makes it now.
            job->wants_dialog = true;
            job->changed.notify_all();
            job->changed.wait(hold, [job] { return job->dialog.load() != nullptr; });
            shown = job->dialog.load();
        }
    }
    // The dialog lives until the operation has ended.
    return shown->OnProgress(0, kind, value, length, data);
}

void quick_job::finish(uint64_t n, int operation_result)
{
    int code = 0, system_code = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &system_code, &text);
    answer.result = operation_result;
    answer.error_code = code;
    answer.error_system_code = system_code;
    answer.error_has_text = text != nullptr && *text != '\0';
    if (answer.error_has_text)
        error_text = text;
    // The worker's record starts clean for its next operation: the caller gets that
    // operation's error, not an older one.
    if (code != 0 || system_code != 0 || answer.error_has_text)
        vqxc_error(0, 0, nullptr);
    uint64_t expected = running(n);
    if (answer.state.compare_exchange_strong(expected, done(n))) {
        // No dialog: the caller watches the state, or sleeps and is woken here. The lock is
        // passed through first (the caller is then either before its look at the state or
        // asleep) and let go before the wake, so the caller does not wake into a held lock.
        if (ask.caller_sleeping.load()) {
            { std::lock_guard<std::mutex> hold(lock); }
            changed.notify_all();
        }
        return;
    }
    std::lock_guard<std::mutex> hold(lock);
    vqxw::post_message(dialog.load(), vqxw::WM_PROGRESS_DONE,
                       static_cast<uintptr_t>(answer.result));
    answer.state.store(done(n));
    changed.notify_all();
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
    quick_job &job() { return job_; }

    // Hands over operation number job().number() + 1.
    uint64_t run(progress_operation_t operation, void *data)
    {
        job_.ask.operation = operation;
        job_.ask.data = data;
        const uint64_t n = job_.number() + 1;
        job_.ask.number.store(n);
        // The worker looks for its operation under the lock before it sleeps: it is either
        // awake and sees it, or asleep and woken here.
        if (job_.answer.worker_sleeping.load()) {
            { std::lock_guard<std::mutex> hold(lock_); }
            wake_.notify_one();
        }
        return n;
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
        uint64_t seen = 0;
        unsigned locale_generation = 0;
        bool locale_applied = false;
        // A full-order load, as is_done: the worker's look after it said it sleeps and the
        // caller's look at worker_sleeping after handing over cannot both miss the other.
        const auto asked = [this, &seen] { return job_.ask.number.load() != seen; };
        for (;;) {
            // Busily: a worker that gave its processor away would come back only after another
            // thread's turn, where a sleeping one is woken ahead of it.
            const auto end = quick_clock::now() + kWorkerWatch;
            if (!QuickWatch(asked, end, end)) {
                std::unique_lock<std::mutex> hold(lock_);
                job_.answer.worker_sleeping.store(true);
                wake_.wait(hold, [this, &asked] { return stop_ || asked(); });
                job_.answer.worker_sleeping.store(false);
                if (stop_ && !asked())
                    return;
            }
            seen = job_.ask.number.load(std::memory_order_acquire);
            // The application's thread locale: once, and again when the link changed.
            const unsigned generation = ProgressFrameGeneration();
            if (!locale_applied || generation != locale_generation) {
                locale_applied = true;
                locale_generation = generation;
                const progress_frame_link &link = ProgressFrameLink();
                if (link.apply_thread_locale)
                    link.apply_thread_locale();
            }
            const vqxs_host_sink_t sink{&quick_job::progress, &job_};
            job_.finish(seen, job_.ask.operation(job_.ask.data, &sink));
        }
    }

    CWorkerThread *thread_ = nullptr;
    quick_job job_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false; // under lock_
};

class quick_pool {
public:
    ~quick_pool() { delete last_.exchange(nullptr); }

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

// Waits for the end of an operation whose dialog could not run. The events are still handled
// meanwhile: a box the operation shows from its worker waits for them.
void wait_done(quick_job &job, uint64_t n)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(job.lock);
            job.ask.caller_sleeping.store(true);
            const bool ended = job.changed.wait_for(hold, std::chrono::milliseconds(10),
                                                    [&job, n] { return job.is_done(n); });
            job.ask.caller_sleeping.store(false);
            if (ended)
                return;
        }
        QCoreApplication::processEvents();
    }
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
    quick_job &job = worker->job();
    const auto start = quick_clock::now();
    const uint64_t n = worker->run(operation, data);

    const caller_watch_span watch = caller_watch();
    const auto watch_end = start + watch.span;
    bool ended = QuickWatch([&job, n] { return job.is_done(n); }, watch_end,
                            watch.busy ? watch_end : start + kQuickWatchBusy);
    if (!ended) {
        std::unique_lock<std::mutex> hold(job.lock);
        job.ask.caller_sleeping.store(true);
        job.changed.wait_until(hold, start + std::chrono::milliseconds(kProgressWindowDelayMs),
                               [&job, n] { return job.is_done(n) || job.wants_dialog; });
        job.ask.caller_sleeping.store(false);
        ended = job.is_done(n);
    }
    bool failed = false;
    if (!ended) {
        std::unique_ptr<CDialogProgress> dialog = make_dialog(context);
        if (shown != nullptr)
            *shown = true;
        const auto attach = [&job, n](CDialogProgress *d) {
            std::lock_guard<std::mutex> hold(job.lock);
            if (job.answer.state.load() == quick_job::attached(n))
                return true;
            uint64_t expected = quick_job::running(n);
            job.dialog.store(d);
            if (!job.answer.state.compare_exchange_strong(expected, quick_job::attached(n))) {
                job.dialog.store(nullptr);
                return false; // ended meanwhile
            }
            if (job.kept)
                d->OnProgress(0, job.kept_kind, job.kept_value,
                              static_cast<uint32_t>(job.kept_data.size()),
                              job.kept_data.empty() ? nullptr : job.kept_data.data());
            job.changed.notify_all();
            return true;
        };
        const bool ran = dialog->ExecuteAttached(attach, show_cancel);
        failed = !ran;
        // The operation may still run when the modal loop could not: it ends first, its
        // questions still answered by the dialog through the events handled meanwhile.
        if (!ran)
            attach(dialog.get());
        wait_done(job, n);
        std::lock_guard<std::mutex> hold(job.lock);
        job.forget_dialog_state();
    } else {
        note_quick_time(quick_clock::now() - start);
        if (job.answer.kept.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> hold(job.lock);
            job.forget_dialog_state();
        }
    }
    const int result = job.answer.result;
    if (job.answer.error_code != 0 || job.answer.error_system_code != 0 ||
        job.answer.error_has_text) {
        vqxc_error(job.answer.error_code, job.answer.error_system_code, "%s",
                   job.answer.error_has_text ? job.error_text.c_str() : "");
    } else {
        // Cleared only when the caller's record holds something.
        int code = 0, system_code = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &system_code, &text);
        if (code != 0 || system_code != 0 || (text != nullptr && *text != '\0'))
            vqxc_error(0, 0, nullptr);
    }
    pool().give_back(std::move(worker));
    return failed ? -1 : result;
}
