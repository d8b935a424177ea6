// The request stack: civetweb's worker threads have small stacks (the library's build fixes
// their size), too small for the measurement database's engine that pages, logins and the data
// interface reach. Each worker keeps one full-size stack of its own and routes its requests on
// it (swapcontext on the worker's own thread), so no thread is started and waited for per
// request; the stack is unmapped when the worker ends.
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>

#include "web/www2_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define VQX_WWW2_ASAN 1
#endif

namespace {

class request_stack {
  public:
    request_stack() = default;
    request_stack(const request_stack &) = delete;
    request_stack &operator=(const request_stack &) = delete;
    ~request_stack() {
        if (map_ != nullptr) munmap(map_, map_size_);
    }

    bool run(void (*fn)(void *), void *arg) {
        if (running_ || !mapped()) return false;
        if (getcontext(&request_) != 0) return false;
        request_.uc_stack.ss_sp = stack_;
        request_.uc_stack.ss_size = VQXS_WWW2_REQUEST_STACK;
        request_.uc_link = &caller_;
        fn_ = fn;
        arg_ = arg;
        current_ = this;
        running_ = true;
        makecontext(&request_, start, 0);
#ifdef VQX_WWW2_ASAN
        void *fake_stack = nullptr;
        __sanitizer_start_switch_fiber(&fake_stack, stack_, VQXS_WWW2_REQUEST_STACK);
#endif
        const int rc = swapcontext(&caller_, &request_);
#ifdef VQX_WWW2_ASAN
        __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
        running_ = false;
        current_ = nullptr;
        return rc == 0;
    }

  private:
    // The stack with an inaccessible page below it, so an overflow faults as on a thread's.
    bool mapped() {
        if (map_ != nullptr) return true;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t size = VQXS_WWW2_REQUEST_STACK + page;
        void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) return false;
        if (mprotect(m, page, PROT_NONE) != 0) {
            munmap(m, size);
            return false;
        }
        map_ = m;
        map_size_ = size;
        stack_ = static_cast<char *>(m) + page;
        return true;
    }

    // Runs on the request stack; returning switches back to the caller (uc_link). Nothing is
    // thrown across the switch.
    static void start() {
        request_stack *self = current_;
#ifdef VQX_WWW2_ASAN
        const void *from = nullptr;
        size_t from_size = 0;
        __sanitizer_finish_switch_fiber(nullptr, &from, &from_size);
#endif
        try {
            self->fn_(self->arg_);
        } catch (...) {
        }
#ifdef VQX_WWW2_ASAN
        // This run of the stack ends here.
        __sanitizer_start_switch_fiber(nullptr, from, from_size);
#endif
    }

    static thread_local request_stack *current_;
    void *map_ = nullptr;
    size_t map_size_ = 0;
    char *stack_ = nullptr;
    ucontext_t caller_{};
    ucontext_t request_{};
    void (*fn_)(void *) = nullptr;
    void *arg_ = nullptr;
    bool running_ = false;
};

thread_local request_stack *request_stack::current_ = nullptr;

thread_local request_stack t_stack;

} // namespace

bool vqxs_www2_run_on_request_stack(void (*fn)(void *), void *arg) {
    return t_stack.run(fn, arg);
}
