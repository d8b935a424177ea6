// The wait of a short operation (a device request): the operation runs on one of the kept
// workers, and the wait dialog is built only when the operation outlasts a short delay.
//
// RunQuickOperation hands the operation to an idle kept worker (a new one when every kept
// worker is busy, as in a request made from inside another one's dialog). The calling thread
// first watches the operation for a few microseconds (longer, up to a quarter of a
// millisecond, when the recent operations took that long, as calls over the network do),
// then sleeps until it ends, asks a
// question, or kProgressWindowDelayMs have passed. Only then is the dialog made (make_dialog,
// titled by the caller); it shows the newest progress the operation reported so far and runs
// its modal loop until the operation ends, its cancel answered to the operation's next
// progress call as always. An operation that answers at once builds no window at all.
//
// Boxes that the operation shows from its worker reach the user-interface thread through the
// event loop, so they appear once the dialog runs (after the delay at the latest).
//
// Threads: the caller is the user-interface thread; each worker runs one operation at a time
// and watches for its next one for a few microseconds before it sleeps. An operation's end is
// one atomic state (running, its dialog attached, done), and nothing of it is reset under a
// lock between operations; the operation's lock guards the attaching of the dialog, the
// progress kept for it and the sleeps of both sides; the pool's lock its idle list.
#pragma once

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "site/progress_dialog.h"

// The longest a caller waits without a window.
constexpr int kProgressWindowDelayMs = 150;
// How long each side watches the other before it sleeps: the caller for the operation's end
// (longer after slower recent operations), an idle worker for its next operation.
constexpr auto kQuickCallerWatch = std::chrono::microseconds(50);
constexpr auto kQuickWorkerWatch = std::chrono::microseconds(50);
// Of the caller's longer watch (after slower operations), the part spent looking without
// giving the processor away.
constexpr auto kQuickWatchBusy = std::chrono::microseconds(10);

// How each side watches the other: until ready() or until end; true when ready. After
// busy_end it gives the processor away between looks: the caller waiting for a call over the
// network lets the threads that do the work (the worker, the engine's) have the processor on a
// busy machine; on an idle one that costs a system call per look.
template <class Ready>
bool QuickWatch(Ready ready, std::chrono::steady_clock::time_point end,
                std::chrono::steady_clock::time_point busy_end)
{
    busy_end = std::min(end, busy_end);
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if ((i & 63) == 0 && std::chrono::steady_clock::now() >= busy_end)
            break;
    }
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return ready();
        sched_yield();
    }
}

// The operation's result with the error it left on its worker handed to the calling thread
// (the worker's record starts clean for each operation; the caller's is cleared when the
// operation left none); -1 without a main window (nothing runs) or when the dialog could not
// run (after the operation ended).
// *shown, when given, tells whether the dialog was made.
// make_dialog(context) builds the dialog when it is needed.
using progress_dialog_maker_t = std::unique_ptr<CDialogProgress> (*)(void *context);
int RunQuickOperation(progress_operation_t operation, void *data, bool show_cancel,
                      progress_dialog_maker_t make_dialog, void *context, bool *shown = nullptr);

// The kept workers (for tests: how many are idle now).
size_t QuickWorkersIdle();
