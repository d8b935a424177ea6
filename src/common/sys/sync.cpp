// Threads, the FIFO mutex, critical sections, semaphores and events.
#include "common/sys/sync.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The system call runs once per thread and the thread-local copy answers later calls. The mutex
// stores this id as its owner; a system thread id is never 0, which leaves 0 free to mean "not
// held".
uint32_t current_thread_id() {
    thread_local uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Threads

struct sys_thread_control_t {
    // Written by the creator after the thread has started, and read only by join and close on the
    // creator's side; the running thread does not touch it.
    pthread_t thread;
    std::atomic<int> refs{2}; // the record and the running thread
    std::atomic<bool> finished{false};
    // Plain, not atomic: it is written before the thread ends, and join reads it only after
    // pthread_join has returned.
    int exit_code = 0;
};

namespace {

// Whichever side lets go last frees the block, so a record may be closed before its thread ends or
// after it.
void control_release(sys_thread_control_t *c) {
    if (c && c->refs.fetch_sub(1) == 1) delete c;
}

// Lives on the creator's stack; the new thread must not touch it after publishing result.
struct start_record_t {
    sys_thread_func_t func;
    void *arg;
    sys_thread_control_t *control; // none for a detached thread
    uint32_t id;
    // -1 until the new thread has copied everything it needs. Because id is written before this
    // store, the creator sees a valid id once it reads 0.
    std::atomic<int> result{-1};
};

// Copies the start record to its own locals first, because the creator's stack frame may be gone
// as soon as result is stored.
void *thread_trampoline(void *p) {
    auto *start = static_cast<start_record_t *>(p);
    sys_thread_func_t func = start->func;
    void *arg = start->arg;
    sys_thread_control_t *control = start->control;
    start->id = current_thread_id();
    start->result.store(0);

    int rc = func(arg);
    if (control) {
        // The code goes in before finished is set, and both before the release, since the block
        // may be deleted by that release when the record is already closed.
        control->exit_code = rc;
        control->finished.store(true);
        control_release(control);
    }
    return nullptr;
}

} // namespace

void sys_thread_init(sys_thread_t *t) {
    if (!t) return;
    t->handle = nullptr;
    t->id = 0;
    t->joinable = 0;
}

// The record is overwritten without releasing an earlier handle, so it must be empty or closed
// beforehand. On failure it stays empty.
int sys_thread_create(sys_thread_t *t, sys_thread_func_t func, void *arg, int joinable) {
    if (!t || !func) return SYS_ERROR_INVALID_PARAMETER;
    sys_thread_init(t);

    start_record_t start;
    start.func = func;
    start.arg = arg;
    start.id = 0;
    start.control = joinable ? new (std::nothrow) sys_thread_control_t : nullptr;
    if (joinable && !start.control) return SYS_ERROR_NOT_ENOUGH_MEMORY;

    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err == 0 && !joinable) err = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (err == 0) err = pthread_create(&thread, &attr, thread_trampoline, &start);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        // No thread was started, so nobody holds the second reference and the block is deleted
        // directly, not released.
        delete start.control;
        // The thread limit is reported as EAGAIN: the system ran out of resources.
        return err == EAGAIN ? SYS_E_RESOURCES : sys_errno_to_code(err);
    }

    // Leaving before the new thread has read start would leave it with a pointer to a dead stack
    // frame, so the creator yields until the record has been copied.
    while (start.result.load() == -1)
        sys_yield();
    // Even if the thread has already finished by now, the record's own reference keeps the block
    // alive for this write.
    if (start.control) start.control->thread = thread;
    t->handle = start.control;
    t->id = start.id;
    t->joinable = joinable ? 1 : 0;
    return 0;
}

// The handle stays after a join, so the record still needs closing. A second join returns 0 at
// once and leaves *exit_code untouched. A detached thread has no handle and gets the invalid
// parameter code.
int sys_thread_join(sys_thread_t *t, int *exit_code) {
    if (!t || !t->handle) return SYS_ERROR_INVALID_PARAMETER;
    if (!t->joinable) return 0;
    int err = pthread_join(t->handle->thread, nullptr);
    if (err != 0) return sys_errno_to_code(err);
    if (exit_code) *exit_code = t->handle->exit_code;
    t->joinable = 0;
    return 0;
}

void sys_thread_close(sys_thread_t *t) {
    if (!t) return;
    if (t->handle) {
        // A thread never joined keeps running on its own.
        if (t->joinable) pthread_detach(t->handle->thread);
        // Drops only the record's reference; a thread that is still running keeps the block until
        // it has stored its exit code.
        control_release(t->handle);
    }
    sys_thread_init(t);
}

int sys_thread_is_joinable(const sys_thread_t *t) {
    return t && t->joinable ? 1 : 0;
}

// A detached thread has neither handle nor joinable flag, so it reports 0 even while it runs; a
// joined one reports 0 too.
int sys_thread_is_running(const sys_thread_t *t) {
    if (!t) return 0;
    if (t->handle && t->handle->finished.load()) return 0;
    return t->joinable ? 1 : 0;
}

uint32_t sys_thread_id(const sys_thread_t *t) {
    return t ? t->id : current_thread_id();
}

void sys_yield(void) {
    sched_yield();
}

void sys_thread_set_name(const char *fmt, ...) {
    if (!fmt) return;
    char name[64];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(name, sizeof name, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // Cuts long names: pthread_setname_np refuses a name of more than 15 characters instead of
    // shortening it. A shorter name already ends earlier and is unaffected.
    name[15] = '\0'; // the system keeps 15 characters
    pthread_setname_np(pthread_self(), name);
}

namespace {

// One slot per language, filled at most once and then shared by the threads that select it. The
// locale object is not freed, since any of them may still have it in use.
struct language_locale_t {
    std::once_flag once;
    locale_t loc = static_cast<locale_t>(0);
    int code = 0;
};

language_locale_t g_languages[2];

// Keeps the error of the first attempt even when the fallback locale loads, so callers learn that
// the wanted one is missing. A failure without an error code is recorded as file not found,
// because 0 would read as success.
void load_language(language_locale_t &l, const char *name) {
    l.loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (l.loc) return;
    l.code = sys_last_error();
    if (l.code == 0) l.code = SYS_ERROR_FILE_NOT_FOUND;
    l.loc = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
}

} // namespace

int sys_thread_set_language(int language) {
    static const char *const k_names[2] = {"en_US.UTF-8", "pl_PL.UTF-8"};
    if (language != 0 && language != 1) return 0;
    language_locale_t &l = g_languages[language];
    // Concurrent first callers wait here until the slot is filled. Later callers get the stored
    // code again, so a missing locale is reported to each thread that selects it.
    std::call_once(l.once, load_language, std::ref(l), k_names[language]);
    if (l.loc) uselocale(l.loc);
    return l.code;
}

namespace sys {

namespace {

class result_category : public std::error_category {
  public:
    const char *name() const noexcept override { return "vqx"; }
    std::string message(int code) const override {
        char text[SYS_ERROR_TEXT_SIZE];
        // When no text comes back, the number is shown in hexadecimal: code 87 would read "error
        // 0x00000057".
        sys_error_text(SYS_ERROR_KIND_SYSTEM, code, text, sizeof text);
        if (text[0] == '\0')
            snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(code));
        return text;
    }
};

} // namespace

// The codes are this system's result codes, not errno values, so they get their own
// category; sys_exception_code reads the value back unchanged.
const std::error_category &error_category() {
    // One object for the whole process, because the standard library compares error categories by
    // address.
    static const result_category category;
    return category;
}

void thread::start(sys_thread_func_t func, void *arg, bool detached) {
    int rc = sys_thread_create(&rec_, func, arg, detached ? 0 : 1);
    if (rc != 0) throw std::system_error(rc, error_category(), "thread start");
}

// The code is 0 when the thread had been joined before, as that join succeeds without delivering
// one.
int thread::join() {
    int code = 0;
    int rc = sys_thread_join(&rec_, &code);
    if (rc != 0) throw std::system_error(rc, error_category(), "thread join");
    return code;
}

} // namespace sys

// ---------------------------------------------------------------------------------------
// FIFO mutex

struct sys_wait_record_t {
    // Each thread has its own condition variable, so an unlock can wake exactly the thread at the
    // head of the queue. One link is enough because a thread blocks on one mutex at a time.
    pthread_cond_t cond;
    sys_wait_record_t *next;
};

namespace {

struct wait_record_deleter {
    void operator()(sys_wait_record_t *r) const {
        pthread_cond_destroy(&r->cond);
        delete r;
    }
};

// Kept for reuse between contended locks and freed at thread exit, or earlier by
// sys_thread_release.
thread_local std::unique_ptr<sys_wait_record_t, wait_record_deleter> t_wait_record;

int get_wait_record(sys_wait_record_t **out) {
    if (!t_wait_record) {
        auto *r = new (std::nothrow) sys_wait_record_t;
        if (!r) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        int err = pthread_cond_init(&r->cond, nullptr);
        if (err != 0) {
            delete r;
            return err == ENOMEM ? SYS_ERROR_NOT_ENOUGH_MEMORY : sys_errno_to_code(err);
        }
        r->next = nullptr;
        // Handed to the holder only after the condition variable exists, since the deleter
        // destroys that variable too.
        t_wait_record.reset(r);
    }
    *out = t_wait_record.get();
    return 0;
}

} // namespace

int sys_init(void) {
    // Threads' records are thread-local and made on first use, and the condition variables are
    // the system's own: there is nothing to set up or look up.
    return 1;
}

void sys_thread_release(void) {
    // The calling thread cannot be queued on a mutex at this point, so nothing links to the
    // record. A later contended lock simply makes a new one.
    t_wait_record.reset();
    sys_error_set(0, 0, 0, "%s", "");
}

int sys_thread_use_system_futex_table(void) {
    // prctl(PR_FUTEX_HASH, PR_FUTEX_HASH_SET_SLOTS, 0): zero slots select the system's table.
    constexpr int futex_hash = 78;
    constexpr int futex_hash_set_slots = 1;
    if (prctl(futex_hash, futex_hash_set_slots, 0, 0, 0) == 0) return 0;
    return sys_last_error();
}

void sys_mutex_clear(sys_mutex_t *m) {
    if (!m) return;
    memset(static_cast<void *>(m), 0, sizeof *m);
}

int sys_mutex_init(sys_mutex_t *m) {
    if (!m) return SYS_ERROR_INVALID_PARAMETER;
    sys_mutex_clear(m);
    int err = pthread_mutex_init(&m->guard, nullptr);
    if (err != 0) return sys_errno_to_code(err);
    m->head = nullptr;
    // An empty queue's tail points into the record itself, which is why the record must not be
    // moved or copied once initialised.
    m->tail = &m->head;
    m->initialised = 1;
    return 0;
}

// The caller must make sure that no thread holds the mutex or waits on it.
void sys_mutex_destroy(sys_mutex_t *m) {
    if (!m || !m->initialised) return;
    pthread_mutex_destroy(&m->guard);
    sys_mutex_clear(m);
}

int sys_mutex_lock(sys_mutex_t *m) {
    if (!m || !m->initialised) return 0;
    uint32_t self = current_thread_id();
    pthread_mutex_lock(&m->guard);
    // Free is not enough for a newcomer: between an unlock and the wake-up of the head, owner is 0
    // while the queue is not empty, and the newcomer must line up behind it.
    if (m->owner == self || (m->owner == 0 && m->head == nullptr)) {
        m->owner = self;
        m->count++;
        pthread_mutex_unlock(&m->guard);
        return 0;
    }

    sys_wait_record_t *rec = nullptr;
    int rc = get_wait_record(&rec);
    if (rc != 0) {
        // Without a wait record the thread cannot queue, so it returns with the error and without
        // the mutex; the queue is unchanged.
        pthread_mutex_unlock(&m->guard);
        return rc;
    }
    rec->next = nullptr;
    *m->tail = rec;
    // Appending needs no special case for an empty queue. With A holding, B's arrival sets head to
    // B and tail to B's next link; C's arrival then writes B's next link and moves tail to C's.
    m->tail = &rec->next;

    // Only the head is ever woken, and only once the mutex is free; the loop also absorbs
    // spurious wake-ups.
    while (m->owner != 0 || m->head != rec)
        pthread_cond_wait(&rec->cond, &m->guard);

    m->head = rec->next;
    // When the last waiter leaves, tail still points into its record and must return to the head
    // link, or the next arrival would be linked to a record no longer in the queue.
    if (!m->head) m->tail = &m->head;
    rec->next = nullptr;
    m->owner = self;
    m->count = 1;
    pthread_mutex_unlock(&m->guard);
    return 0;
}

int sys_mutex_unlock(sys_mutex_t *m) {
    if (!m || !m->initialised) return 0;
    pthread_mutex_lock(&m->guard);
    // An unlock of a free mutex changes nothing (the count must not wrap).
    if (m->count > 0 && --m->count == 0) {
        m->owner = 0;
        // Signalled under the guard, so the head cannot leave the queue and free its record
        // meanwhile. The waiter takes ownership itself once it gets the guard.
        if (m->head) pthread_cond_signal(&m->head->cond);
    }
    pthread_mutex_unlock(&m->guard);
    return 0;
}

// Counts a head that has been signalled but has not run yet; the holder is not counted.
int sys_mutex_waiters(sys_mutex_t *m) {
    if (!m || !m->initialised) return 0;
    int n = 0;
    pthread_mutex_lock(&m->guard);
    for (sys_wait_record_t *r = m->head; r; r = r->next)
        n++;
    pthread_mutex_unlock(&m->guard);
    return n;
}

// ---------------------------------------------------------------------------------------
// Critical sections

int sys_critical_section_init(sys_critical_section_t *c) {
    if (!c) return SYS_ERROR_INVALID_PARAMETER;
    // Cleared first so that after a failed init enter, leave and destroy do nothing.
    c->initialised = 0;
    pthread_mutexattr_t attr;
    int err = pthread_mutexattr_init(&attr);
    if (err == 0) err = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (err == 0) err = pthread_mutex_init(&c->cs, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err != 0) return sys_errno_to_code(err);
    c->initialised = 1;
    return 0;
}

void sys_critical_section_destroy(sys_critical_section_t *c) {
    if (!c || !c->initialised) return;
    pthread_mutex_destroy(&c->cs);
    c->initialised = 0;
}

void sys_critical_section_enter(sys_critical_section_t *c) {
    if (c && c->initialised) pthread_mutex_lock(&c->cs);
}

void sys_critical_section_leave(sys_critical_section_t *c) {
    if (c && c->initialised) pthread_mutex_unlock(&c->cs);
}

// ---------------------------------------------------------------------------------------
// Semaphores

namespace {

constexpr uint32_t k_semaphore_max = 0x7FFFFFFF;

// POSIX names are "/name" without further slashes; "Global\x" becomes "/Global_x".
std::string posix_name(const char *name) {
    std::string s = "/";
    for (const char *p = name; *p; p++)
        s += (*p == '/' || *p == '\\') ? '_' : *p;
    return s;
}

// Gives an absolute time on the monotonic clock, so changes of the wall clock do not stretch or
// cut a wait.
struct timespec deadline_after(uint32_t ms) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Nanoseconds must stay below one second. At 10 s and 700000000 ns, 1500 ms gives 11 s and
    // 1200000000 ns, carried over to 12 s and 200000000 ns.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

} // namespace

void sys_semaphore_init(sys_semaphore_t *s) {
    if (!s) return;
    s->handle = nullptr;
    s->named = 0;
    s->name = nullptr;
}

int sys_semaphore_create(sys_semaphore_t *s, uint32_t initial, const char *name) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    sys_semaphore_init(s);
    if (initial > k_semaphore_max) return SYS_ERROR_INVALID_PARAMETER;
    if (name && *name) {
        std::string pname = posix_name(name);
        // Copied before the semaphore is opened, so running out of memory here leaves no
        // system-wide name behind.
        char *copy = strdup(pname.c_str());
        if (!copy) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        // Open to every account, as other processes of any user may open it by name.
        sem_t *h = sem_open(pname.c_str(), O_CREAT, 0666, initial);
        if (h == SEM_FAILED) {
            int code = sys_last_error();
            free(copy);
            return code ? code : SYS_E_SYSTEM;
        }
        // Without O_EXCL an existing semaphore of that name is opened as it stands, and the
        // initial count is ignored.
        s->handle = h;
        s->named = 1;
        s->name = copy;
        return 0;
    }
    auto *h = new (std::nothrow) sem_t;
    if (!h) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    // The 0 limits the semaphore to threads of this process. It lives on the heap, apart from the
    // caller's record.
    if (sem_init(h, 0, initial) != 0) {
        int code = sys_last_error();
        delete h;
        return code ? code : SYS_E_SYSTEM;
    }
    s->handle = h;
    return 0;
}

int sys_semaphore_open(sys_semaphore_t *s, const char *name) {
    if (!s) return SYS_ERROR_INVALID_PARAMETER;
    sys_semaphore_init(s);
    if (!name || !*name) return SYS_ERROR_INVALID_PARAMETER;
    sem_t *h = sem_open(posix_name(name).c_str(), 0);
    if (h == SEM_FAILED) {
        int code = sys_last_error();
        return code ? code : SYS_E_SYSTEM;
    }
    s->handle = h;
    // The name stays null, which tells destroy to close this handle but leave the system name to
    // the creator.
    s->named = 1;
    return 0;
}

int sys_semaphore_post(sys_semaphore_t *s) {
    if (!s || !s->handle) return SYS_ERROR_INVALID_PARAMETER;
    // Fails when the count is already at its maximum; the count then stays as it was.
    if (sem_post(s->handle) != 0) {
        int code = sys_last_error();
        return code ? code : SYS_E_SYSTEM;
    }
    return 0;
}

int sys_semaphore_wait(sys_semaphore_t *s) {
    int signalled = 0;
    return sys_semaphore_wait_with_timeout(s, SYS_INFINITE, &signalled);
}

int sys_semaphore_wait_with_timeout(sys_semaphore_t *s, uint32_t ms, int *signalled) {
    if (signalled) *signalled = 0;
    if (!s || !s->handle) return SYS_ERROR_INVALID_PARAMETER;
    // Computed once, before the loop, so retries after a signal handler do not lengthen the wait.
    struct timespec deadline = deadline_after(ms == SYS_INFINITE ? 0 : ms);
    for (;;) {
        int r;
        if (ms == SYS_INFINITE)
            r = sem_wait(s->handle);
        else if (ms == 0)
            r = sem_trywait(s->handle);
        else
            r = sem_clockwait(s->handle, CLOCK_MONOTONIC, &deadline);
        if (r == 0) {
            if (signalled) *signalled = 1;
            return 0;
        }
        if (errno == EINTR) continue;
        // Running out of time is not an error: 0 is returned and *signalled stays 0. The timed
        // wait reports ETIMEDOUT, the zero-time try EAGAIN.
        if (errno == ETIMEDOUT || errno == EAGAIN) return 0;
        int code = sys_last_error();
        return code ? code : SYS_E_SYSTEM;
    }
}

void sys_semaphore_destroy(sys_semaphore_t *s) {
    if (!s || !s->handle) return;
    if (s->named) {
        sem_close(s->handle);
        // Removing the name does not disturb processes that have the semaphore open; only later
        // opens by name no longer find it.
        if (s->name) sem_unlink(s->name);
        free(s->name);
    } else {
        sem_destroy(s->handle);
        delete s->handle;
    }
    sys_semaphore_init(s);
}

// ---------------------------------------------------------------------------------------
// Events

struct sys_event_object_t {
    // Guards state only. It is never taken together with the table lock, so the two need no order.
    std::mutex lock;
    std::condition_variable cond;
    bool manual_reset = false;
    bool state = false;
    int refs = 1;     // handles of a named event, guarded by the table lock
    std::string name; // empty: unnamed, only the creating handle refers to it
};

namespace {

// Named events are found by name within this process only: every user of a named event
// creates or opens it in the same process, so a process-local table is enough.
struct event_table_t {
    std::mutex lock;
    std::map<std::string, sys_event_object_t *> by_name;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
event_table_t &event_table() {
    static event_table_t table;
    return table;
}

void event_release(sys_event_object_t *e) {
    if (e->name.empty()) {
        delete e;
        return;
    }
    event_table_t &table = event_table();
    // Counting down and erasing under the same lock that open and create use means no one can find
    // an event whose last handle is being released.
    std::lock_guard<std::mutex> g(table.lock);
    if (--e->refs == 0) {
        table.by_name.erase(e->name);
        delete e;
    }
}

} // namespace

void sys_event_init(sys_event_t *e) {
    if (e) e->handle = nullptr;
}

int sys_event_create(sys_event_t *e, int manual_reset, int initially_set, const char *name) {
    if (!e) return SYS_ERROR_INVALID_PARAMETER;
    sys_event_init(e);
    // The object is owned here until its handle is given out, so it is freed when the name already
    // exists or memory runs out.
    std::unique_ptr<sys_event_object_t> obj(new (std::nothrow) sys_event_object_t);
    if (!obj) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    obj->manual_reset = manual_reset != 0;
    obj->state = initially_set != 0;
    if (!name || !*name) {
        e->handle = obj.release();
        return 0;
    }
    try {
        event_table_t &table = event_table();
        std::lock_guard<std::mutex> g(table.lock);
        auto it = table.by_name.find(name);
        if (it != table.by_name.end()) {
            it->second->refs++;
            e->handle = it->second;
            return 0;
        }
        // A non-empty name is what makes event_release count references, so it is set only on an
        // event that goes into the table.
        obj->name = name;
        table.by_name.emplace(obj->name, obj.get());
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    e->handle = obj.release();
    return 0;
}

int sys_event_open(sys_event_t *e, const char *name) {
    if (!e) return SYS_ERROR_INVALID_PARAMETER;
    sys_event_init(e);
    if (!name || !*name) return SYS_ERROR_INVALID_PARAMETER;
    event_table_t &table = event_table();
    std::lock_guard<std::mutex> g(table.lock);
    auto it = table.by_name.find(name);
    if (it == table.by_name.end()) return SYS_ERROR_FILE_NOT_FOUND;
    it->second->refs++;
    e->handle = it->second;
    return 0;
}

int sys_event_set(sys_event_t *e) {
    if (!e || !e->handle) return SYS_ERROR_INVALID_PARAMETER;
    sys_event_object_t *obj = e->handle;
    std::lock_guard<std::mutex> g(obj->lock);
    // State is a flag, not a count: it stays set when nobody waits, and two sets before a wait let
    // only one wait through an auto-reset event.
    obj->state = true;
    if (obj->manual_reset)
        obj->cond.notify_all();
    else
        obj->cond.notify_one();
    return 0;
}

int sys_event_reset(sys_event_t *e) {
    if (!e || !e->handle) return SYS_ERROR_INVALID_PARAMETER;
    sys_event_object_t *obj = e->handle;
    std::lock_guard<std::mutex> g(obj->lock);
    obj->state = false;
    return 0;
}

int sys_event_wait_with_timeout(sys_event_t *e, uint32_t ms, int *signalled) {
    if (signalled) *signalled = 0;
    if (!e || !e->handle) return SYS_ERROR_INVALID_PARAMETER;
    sys_event_object_t *obj = e->handle;
    std::unique_lock<std::mutex> g(obj->lock);
    auto is_set = [obj] { return obj->state; };
    bool got;
    if (ms == SYS_INFINITE) {
        // The condition is checked before sleeping and after each wake-up, so an earlier set is
        // not missed and a spurious wake-up is ignored.
        obj->cond.wait(g, is_set);
        got = true;
    } else {
        // With 0 ms this only tests the state: the condition is checked first, so an event already
        // set counts as signalled even though the time is up.
        got = obj->cond.wait_until(
            g, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), is_set);
    }
    // Cleared under the same lock that saw it set, so a single waiter consumes each auto-reset
    // signal.
    if (got && !obj->manual_reset) obj->state = false;
    if (signalled) *signalled = got ? 1 : 0;
    return 0;
}

void sys_event_destroy(sys_event_t *e) {
    if (!e || !e->handle) return;
    event_release(e->handle);
    e->handle = nullptr;
}
