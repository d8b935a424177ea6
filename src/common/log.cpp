#include "common/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Set while other threads log (an engine's restart ends and reopens its logs): each line reads
// them once.
std::atomic<sys_log_t *> g_default_first{nullptr};
std::atomic<sys_log_t *> g_default_second{nullptr};

// A line is written under the shared side; opening and closing a log take the exclusive side, so
// a close (an engine's restart closes and reopens its logs while other threads log) never
// pulls the descriptor, path or mutex from under a line being written, and a descriptor it
// closed is never written to after the system hands it out again. Writers are preferred, so
// that threads logging without pause cannot hold a close off; a line never takes the shared
// side twice.
pthread_rwlock_t *log_life() {
    static pthread_rwlock_t *lock = [] {
        static pthread_rwlock_t l;
        pthread_rwlockattr_t attr;
        pthread_rwlockattr_init(&attr);
        pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&l, &attr);
        pthread_rwlockattr_destroy(&attr);
        return &l;
    }();
    return lock;
}

struct log_life_guard {
    explicit log_life_guard(bool exclusive) {
        if (exclusive)
            pthread_rwlock_wrlock(log_life());
        else
            pthread_rwlock_rdlock(log_life());
    }
    ~log_life_guard() { pthread_rwlock_unlock(log_life()); }
    log_life_guard(const log_life_guard &) = delete;
    log_life_guard &operator=(const log_life_guard &) = delete;
};

sys_debug_category_t *g_categories = nullptr;
int g_category_count = 0;
uint8_t *g_trace_table = nullptr;

// Capacity of the line buffer: the longest line (1,499 characters) and its terminator.
constexpr size_t LINE_SIZE = SYS_LOG_LINE_MAX + 1;
// The text before the line feed stays within this many characters.
constexpr size_t TEXT_MAX = SYS_LOG_LINE_MAX - 1;
constexpr size_t ERROR_TEXT_SIZE = 512;
constexpr size_t DECORATION_MAX = 511;
constexpr size_t SIMPLE_SIZE = 256;
// The file sink's level tag ("ERR ") follows the time stamp.
constexpr size_t TAG_SIZE = 4;
constexpr int EVENT_ERROR = 1;
constexpr int EVENT_WARNING = 2;
constexpr int EVENT_INFORMATION = 4;

// glibc keeps one syslog identity per process; the sources take turns under this lock and
// the identity is switched only when another source writes.
std::mutex g_syslog_lock;
const char *g_syslog_ident = nullptr;

const char *level_tag(int level) {
    switch (level) {
    case SYS_LOG_CRITICAL:
        return "CRT ";
    case SYS_LOG_ERROR:
        return "ERR ";
    case SYS_LOG_WARNING:
        return "WRN ";
    case SYS_LOG_NOTICE:
        return "NTC ";
    case SYS_LOG_INFO:
        return "INF ";
    default:
        return "DBG ";
    }
}

int syslog_priority(int level) {
    switch (level) {
    case SYS_LOG_CRITICAL:
        return LOG_CRIT;
    case SYS_LOG_ERROR:
        return LOG_ERR;
    case SYS_LOG_WARNING:
        return LOG_WARNING;
    case SYS_LOG_NOTICE:
        return LOG_NOTICE;
    case SYS_LOG_INFO:
        return LOG_INFO;
    default:
        return LOG_DEBUG;
    }
}

int event_type_of_level(int level) {
    if (level == SYS_LOG_CRITICAL || level == SYS_LOG_ERROR) return EVENT_ERROR;
    if (level == SYS_LOG_WARNING) return EVENT_WARNING;
    return EVENT_INFORMATION;
}

void strip_tail(char *text, bool dots) {
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || (dots && text[n - 1] == '.')))
        text[--n] = '\0';
}

// Appends a formatted text at buf + *len, never beyond max characters in all.
void append_v(char *buf, size_t *len, size_t max, const char *fmt, va_list ap) {
    if (*len >= max) return;
    int n = vsnprintf(buf + *len, max - *len + 1, fmt, ap);
    if (n < 0) {
        buf[*len] = '\0';
        return;
    }
    *len = std::min(max, *len + static_cast<size_t>(n));
}

__attribute__((format(printf, 4, 5))) void append(char *buf, size_t *len, size_t max,
                                                  const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    append_v(buf, len, max, fmt, ap);
    va_end(ap);
}

// Bounded text building for the fixed parts of a line, which are written for every line and
// need no printf: the characters stay within max and are always terminated.
struct text_out {
    char *buf;
    size_t len;
    size_t max; // buf holds max characters and the terminator

    void put(const char *s, size_t n) {
        if (len >= max) return;
        n = std::min(n, max - len);
        memcpy(buf + len, s, n);
        len += n;
        buf[len] = '\0';
    }
    void put(const char *s) { put(s, strlen(s)); }
    // At least width digits, zeros in front.
    void put_unsigned(uint64_t v, unsigned width = 1, unsigned base = 10) {
        char digits[24];
        size_t n = 0;
        do {
            unsigned d = static_cast<unsigned>(v % base);
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
            v /= base;
        } while (v != 0);
        while (n < width && n < sizeof digits)
            digits[n++] = '0';
        char text[24];
        for (size_t i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        put(text, n);
    }
    void put_int(int v) {
        if (v < 0) put("-", 1);
        put_unsigned(v < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(v)) : uint64_t(v));
    }
};

void system_text(int kind, int code, char *buf, size_t size) {
    sys_error_text(kind, code, buf, size);
    strip_tail(buf, true);
}

// Length of the local time stamp "YYYY.MM.DD hh:mm:ss.mmm " that starts a stamped line; the
// first STAMP_SECOND_SIZE characters change once a second.
constexpr size_t STAMP_SIZE = 24;
constexpr size_t STAMP_SECOND_SIZE = 20;

// Each thread keeps the text of the last second it stamped, so the local time is broken down
// (under glibc's time-zone lock) once a second per thread rather than for every line. Every
// open of a log starts a new generation, which makes the threads break the time down afresh:
// a change of time zone shows in a log opened after it, and in any log from the next second.
std::atomic<uint32_t> g_stamp_generation{1};

struct stamp_cache {
    uint32_t generation = 0; // 0: empty
    uint32_t sec = 0;
    char text[STAMP_SECOND_SIZE + 1] = "";
};
thread_local stamp_cache t_stamp;

// The stamp of the current wall-clock time into line[0..23]. The year of a 32-bit time has
// four digits, so the stamp's length never changes.
void put_stamp(char *line) {
    sys_timestamp_t now;
    sys_time_get(&now);
    stamp_cache &c = t_stamp;
    const uint32_t generation = g_stamp_generation.load(std::memory_order_relaxed);
    if (c.generation != generation || c.sec != now.sec) {
        struct tm tm {};
        uint32_t sec = now.sec;
        if (sys_localtime(&tm, &sec) != 0) memset(&tm, 0, sizeof tm);
        const struct {
            unsigned value;
            unsigned width;
            char after;
        } fields[] = {
            {unsigned(tm.tm_year + 1900), 4, '.'}, {unsigned(tm.tm_mon + 1), 2, '.'},
            {unsigned(tm.tm_mday), 2, ' '},        {unsigned(tm.tm_hour), 2, ':'},
            {unsigned(tm.tm_min), 2, ':'},         {unsigned(tm.tm_sec), 2, '.'},
        };
        text_out out{c.text, 0, STAMP_SECOND_SIZE};
        for (const auto &f : fields) {
            out.put_unsigned(f.value, f.width);
            out.put(&f.after, 1);
        }
        c.generation = generation;
        c.sec = now.sec;
    }
    memcpy(line, c.text, STAMP_SECOND_SIZE);
    const unsigned ms = now.ms % 1000;
    line[20] = char('0' + ms / 100);
    line[21] = char('0' + ms / 10 % 10);
    line[22] = char('0' + ms % 10);
    line[23] = ' ';
}

// The caller's text; the common "%s" is copied without printf.
void put_formatted(text_out *out, const char *fmt, va_list ap) {
    if (fmt[0] == '%' && fmt[1] == 's' && fmt[2] == '\0') {
        const char *s = va_arg(ap, const char *);
        out->put(s != nullptr ? s : "(null)");
        return;
    }
    append_v(out->buf, &out->len, out->max, fmt, ap);
}

void syslog_write(const char *ident, int priority, const char *text) {
    std::lock_guard<std::mutex> guard(g_syslog_lock);
    if (g_syslog_ident != ident) {
        openlog(ident, LOG_PID, LOG_DAEMON);
        g_syslog_ident = ident;
    }
    syslog(LOG_DAEMON | priority, "%s", text);
}

bool stream_is_journal() {
    const char *s = getenv("JOURNAL_STREAM");
    return s != nullptr && *s != '\0';
}

int write_stream(FILE *f, const char *text, size_t len) {
    if (len > 0 && fwrite(text, 1, len, f) != len) return sys_errno_to_code(errno ? errno : EIO);
    return 0;
}

int log_write_all(int fd, const char *text, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return sys_errno_to_code(n < 0 && errno != 0 ? errno : EIO);
        text += n;
        len -= static_cast<size_t>(n);
    }
    return 0;
}

// flags: 0, or O_TRUNC for the new file of a rotation.
int open_for_append(const char *path, int flags = 0) {
    return open(path, O_WRONLY | O_CREAT | O_APPEND | flags, 0666);
}

bool passes(const sys_log_t *log, int level) {
    return log->open && level != -1 && level <= log->level;
}

int write_checked(sys_log_t *log, int level, const char *name, const char *decoration,
                  const char *fmt, va_list ap) {
    if (!passes(log, level)) return 0;
    return sys_log_write(log, level, name, decoration, fmt, ap);
}

int route(sys_log_t *log, int level, const char *name, const char *decoration, const char *fmt,
          va_list ap) {
    if (log != nullptr) return write_checked(log, level, name, decoration, fmt, ap);
    int result = 0;
    if (sys_log_t *first = g_default_first.load()) {
        va_list copy;
        va_copy(copy, ap);
        result = write_checked(first, level, name, decoration, fmt, copy);
        va_end(copy);
    }
    sys_log_t *second = g_default_second.load();
    if (result == 0 && second != nullptr) {
        va_list copy;
        va_copy(copy, ap);
        result = write_checked(second, level, name, decoration, fmt, copy);
        va_end(copy);
    }
    return result;
}

// The log's counted size, added to by writers without a lock.
std::atomic_ref<uint64_t> counted_size(sys_log_t *log) {
    return std::atomic_ref<uint64_t>(log->size);
}

// The file descriptor, or -1 after a failed reopen. Writers read it without a lock; it only
// changes from a descriptor to -1, and the descriptor stays open until the log is closed.
std::atomic_ref<int> file_of(sys_log_t *log) {
    return std::atomic_ref<int>(log->fd);
}

// Size check after a line whose count passed the limit, under the log's mutex: the file is
// moved to "<path>.old" (replacing the older one) and a new empty file is started, so at
// most one old generation exists. The size is counted from the lines written; the file's own
// size is asked only when the count passes the limit, since a truncation from outside may
// have made the count too large. The new file takes the place of the old one under the same
// descriptor (dup2), so a line written at the same moment by another thread goes whole into
// one file or the other. A failed reopen leaves the log without a file: later lines are
// dropped (the previous file stays open, unwritten, until the log is closed).
int rotate_if_full(sys_log_t *log) {
    pthread_mutex_lock(&log->lock);
    int fd = file_of(log).load();
    const uint64_t limit = log->size_limit;
    if (limit == 0 || fd < 0 || counted_size(log).load() <= limit) {
        pthread_mutex_unlock(&log->lock);
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= limit) {
        counted_size(log).store(static_cast<uint64_t>(st.st_size));
        pthread_mutex_unlock(&log->lock);
        return 0;
    }
    std::string old = std::string(log->path) + ".old";
    (void)remove(old.c_str());
    (void)rename(log->path, old.c_str());
    int r = 0;
    int fresh = open_for_append(log->path, O_TRUNC);
    if (fresh < 0 || dup2(fresh, fd) < 0) {
        r = sys_errno_to_code(errno);
        if (r == 0) r = SYS_E_SYSTEM;
        log->retired_fd = fd;
        file_of(log).store(-1);
    }
    if (fresh >= 0) close(fresh);
    counted_size(log).store(0);
    pthread_mutex_unlock(&log->lock);
    return r;
}

// The whole line in one write() to a file opened for appending, so that no other writer of
// the file can split it. No lock: the kernel places each appended write whole.
int write_file_line(sys_log_t *log, int level, char *line, size_t len) {
    const int fd = file_of(log).load(std::memory_order_relaxed);
    if (fd < 0) return 0;
    if (level == SYS_LOG_CRITICAL || level == SYS_LOG_ERROR)
        __atomic_store_n(&log->error_seen, 1, __ATOMIC_RELAXED);
    put_stamp(line);
    errno = 0;
    int r = log_write_all(fd, line, len);
    if (r != 0) return r;
    const uint64_t size = counted_size(log).fetch_add(len, std::memory_order_relaxed) + len;
    const uint64_t limit = log->size_limit;
    if (limit == 0 || size <= limit) return 0;
    return rotate_if_full(log);
}

int write_stderr_line(int level, const char *line, size_t len) {
    // Under systemd the journal reads the "<N>" prefix of a standard-error line as its
    // priority; the levels match syslog's numbers.
    char buf[8 + LINE_SIZE];
    text_out out{buf, 0, sizeof buf - 1};
    buf[0] = '\0';
    if (stream_is_journal()) {
        out.put("<", 1);
        out.put_int(syslog_priority(level));
        out.put(">", 1);
    }
    out.put(line, len);
    errno = 0;
    int r = write_stream(stderr, buf, out.len);
    if (fflush(stderr) != 0 && r == 0) r = sys_errno_to_code(errno ? errno : EIO);
    return r;
}

} // namespace

void sys_log_init(sys_log_t *log) {
    if (log == nullptr) return;
    log->open = 0;
    log->level = -1;
    log->sink = 0;
    log->event_source.open = 0;
    log->event_source.ident = nullptr;
    log->path = nullptr;
    log->fd = -1;
    pthread_mutex_init(&log->lock, nullptr);
    log->rotation_mode = 0;
    log->size_limit = 0;
    log->size = 0;
    log->error_seen = 0;
    log->retired_fd = -1;
}

int sys_log_open(sys_log_t *log, const char *target, const char *event_source) {
    if (log == nullptr || target == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    log_life_guard life(true);
    if (log->open) return SYS_ERROR_INVALID_STATE;
    int sink;
    if (strcmp(target, ":stderr") == 0)
        sink = SYS_LOG_SINK_STDERR;
    else if (strcmp(target, ":syslog") == 0 || strcmp(target, ":eventlog") == 0)
        sink = SYS_LOG_SINK_EVENTLOG;
    else if (strcmp(target, ":win32ods") == 0)
        sink = SYS_LOG_SINK_DEBUGGER;
    else
        sink = SYS_LOG_SINK_FILE;

    int r = 0;
    if (sink == SYS_LOG_SINK_FILE) {
        log->path = strdup(target);
        if (log->path == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        log->fd = open_for_append(target);
        if (log->fd < 0) {
            r = sys_errno_to_code(errno);
            free(log->path);
            log->path = nullptr;
            return r != 0 ? r : SYS_E_SYSTEM;
        }
        struct stat st;
        log->size = fstat(log->fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    } else if (sink == SYS_LOG_SINK_EVENTLOG) {
        r = sys_eventlog_open(&log->event_source, event_source);
        if (r != 0) return r;
    }
    log->sink = sink;
    g_stamp_generation.fetch_add(1, std::memory_order_relaxed);
    log->open = 1;
    return 0;
}

int sys_log_close(sys_log_t *log) {
    if (log == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    log_life_guard life(true);
    if (!log->open) return SYS_ERROR_INVALID_STATE;
    if (log->fd >= 0) close(log->fd);
    if (log->retired_fd >= 0) close(log->retired_fd);
    free(log->path);
    sys_eventlog_close(&log->event_source);
    pthread_mutex_destroy(&log->lock);
    sys_log_init(log);
    return 0;
}

void sys_log_set_level(sys_log_t *log, int level) {
    if (log != nullptr) log->level = level;
}

void sys_log_set_limit(sys_log_t *log, int mode, uint64_t bytes) {
    if (log == nullptr) return;
    log->rotation_mode = mode;
    log->size_limit = bytes < 65537 ? 65536 : bytes;
}

void sys_log_set_default_first(sys_log_t *log) {
    g_default_first.store(log);
}

void sys_log_set_default_second(sys_log_t *log) {
    g_default_second.store(log);
}

int sys_log_print(sys_log_t *log, int level, const char *name, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = route(log, level, name, nullptr, fmt, ap);
    va_end(ap);
    return r;
}

int sys_log_vprint(sys_log_t *log, int level, const char *name, const char *fmt, va_list ap) {
    return route(log, level, name, nullptr, fmt, ap);
}

int sys_log_vwith_error(sys_log_t *log, int level, int kind, int system_code, const char *name,
                        const char *fmt, va_list ap) {
    char decoration[DECORATION_MAX + 1] = "";
    if (system_code != 0) {
        // " (text [#code/0xCODE])", or " (error #code/0xCODE)" for a code without a text.
        char text[ERROR_TEXT_SIZE];
        system_text(kind, system_code, text, sizeof text);
        text_out out{decoration, 0, DECORATION_MAX};
        if (text[0] != '\0') {
            out.put(" (", 2);
            out.put(text);
            out.put(" [#", 3);
        } else {
            out.put(" (error #", 9);
        }
        out.put_int(system_code);
        out.put("/0x", 3);
        out.put_unsigned(unsigned(system_code), 1, 16);
        out.put(text[0] != '\0' ? "])" : ")");
    }
    return route(log, level, name, decoration[0] ? decoration : nullptr, fmt, ap);
}

int sys_log_with_error(sys_log_t *log, int level, int kind, int system_code, const char *name,
                       const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = sys_log_vwith_error(log, level, kind, system_code, name, fmt, ap);
    va_end(ap);
    return r;
}

int sys_log_debug(sys_log_t *log, const char *name, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = route(log, SYS_LOG_DEBUG, name, nullptr, fmt, ap);
    va_end(ap);
    return r;
}

int sys_log_write(sys_log_t *log, int level, const char *name, const char *decoration,
                  const char *fmt, va_list ap) {
    if (log == nullptr || fmt == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    log_life_guard life(false);
    if (!log->open) return SYS_E_INTERNAL;

    const bool stamped = log->sink != SYS_LOG_SINK_EVENTLOG;
    // The file sink's tag after the stamp does not count against the line's maximum.
    const size_t tag = log->sink == SYS_LOG_SINK_FILE ? TAG_SIZE : 0;
    char line[LINE_SIZE + TAG_SIZE];
    text_out out{line, 0, TEXT_MAX + tag};
    line[0] = '\0';
    // Room for the stamp, filled in just before the line is written.
    if (stamped) out.put("                        ", STAMP_SIZE);
    if (tag != 0) out.put(level_tag(level), TAG_SIZE);
    const size_t body = out.len;
    if (name != nullptr && name[0] != '\0') {
        out.put(name);
        out.put(": ", 2);
    }
    put_formatted(&out, fmt, ap);
    strip_tail(line + body, true);
    out.len = body + strlen(line + body);
    if (decoration != nullptr) out.put(decoration);
    if (stamped) {
        line[out.len++] = '\n';
        line[out.len] = '\0';
    }

    if (log->sink == SYS_LOG_SINK_FILE) return write_file_line(log, level, line, out.len);

    // Standard error and syslog: the line is stamped and written under the log's mutex.
    int r = pthread_mutex_lock(&log->lock);
    if (r != 0) return sys_errno_to_code(r);
    if (stamped) put_stamp(line);
    if (log->sink == SYS_LOG_SINK_EVENTLOG)
        syslog_write(log->event_source.ident, syslog_priority(level), line);
    else
        r = write_stderr_line(level, line, out.len);
    pthread_mutex_unlock(&log->lock);
    return r;
}

int sys_log_write_simple(int sink, int level, int kind, int system_code, const char *target,
                         const char *fmt, ...) {
    char msg[SIMPLE_SIZE];
    size_t len = 0;
    msg[0] = '\0';
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        append_v(msg, &len, SIMPLE_SIZE - 1, fmt, ap);
        va_end(ap);
    }
    if (system_code != 0) {
        char text[ERROR_TEXT_SIZE];
        system_text(kind, system_code, text, sizeof text);
        if (text[0] != '\0')
            append(msg, &len, SIMPLE_SIZE - 1, " [%s (#%d/0x%X)]", text, system_code,
                   unsigned(system_code));
        else
            append(msg, &len, SIMPLE_SIZE - 1, " [error #%d/0x%X]", system_code,
                   unsigned(system_code));
    }

    switch (sink) {
    case SYS_LOG_SINK_FILE:
    case SYS_LOG_SINK_STDERR: {
        sys_timestamp_t now;
        sys_time_get(&now);
        struct tm tm {};
        uint32_t sec = now.sec;
        if (sys_localtime(&tm, &sec) != 0) memset(&tm, 0, sizeof tm);
        char line[SIMPLE_SIZE + 128]; // room for any int in the date fields
        snprintf(line, sizeof line, "%04d.%02d.%02d %02d:%02d:%02d %s\n", tm.tm_year + 1900,
                 tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, msg);
        if (sink == SYS_LOG_SINK_STDERR) {
            errno = 0;
            int r = write_stream(stderr, line, strlen(line));
            if (fflush(stderr) != 0 && r == 0) r = sys_errno_to_code(errno ? errno : EIO);
            return r;
        }
        if (target == nullptr) return SYS_ERROR_INVALID_PARAMETER;
        std::string path = target;
        if (path.find('/') == std::string::npos) path += ".log";
        FILE *f = fopen(path.c_str(), "a");
        if (f == nullptr) return sys_errno_to_code(errno);
        errno = 0;
        int r = write_stream(f, line, strlen(line));
        if (fflush(f) != 0 && r == 0) r = sys_errno_to_code(errno ? errno : EIO);
        fclose(f);
        return r;
    }
    case SYS_LOG_SINK_SYSLOG:
    case SYS_LOG_SINK_EVENTLOG: {
        sys_eventlog_t source{};
        int r = sys_eventlog_open(&source, target);
        if (r != 0) return r;
        r = sys_eventlog_report(&source, event_type_of_level(level), msg);
        sys_eventlog_close(&source);
        return r;
    }
    case SYS_LOG_SINK_DEBUGGER:
        sys_debug_print("%s", msg);
        return 0;
    default:
        return 0;
    }
}

int sys_debug_trace_register(sys_debug_category_t *category, const char *name) {
    category->name = name;
    category->next = g_categories;
    g_categories = category;
    category->number = ++g_category_count;
    return category->number;
}

bool sys_debug_trace_alloc(void) {
    sys_debug_trace_free();
    g_trace_table = static_cast<uint8_t *>(calloc(size_t(g_category_count) + 1, 1));
    return g_trace_table != nullptr;
}

void sys_debug_trace_free(void) {
    free(g_trace_table);
    g_trace_table = nullptr;
}

void sys_debug_trace_set_all(uint8_t value) {
    if (g_trace_table != nullptr) memset(g_trace_table, value, size_t(g_category_count) + 1);
}

void sys_debug_trace_enable(const char *name, size_t length, uint8_t value) {
    if (g_trace_table == nullptr || name == nullptr) return;
    if (length == 0) length = strlen(name);
    for (sys_debug_category_t *c = g_categories; c != nullptr; c = c->next) {
        if (c->name != nullptr && strlen(c->name) == length && memcmp(c->name, name, length) == 0)
            g_trace_table[c->number] = value;
    }
}

bool sys_debug_trace_enable_list(const char *list) {
    if (g_trace_table == nullptr) return false;
    if (list == nullptr || list[0] == '\0') {
        sys_debug_trace_set_all(1);
        return true;
    }
    sys_debug_trace_set_all(0);
    const char *p = list;
    while (*p != '\0') {
        size_t n = strcspn(p, " ,;");
        if (n > 0) sys_debug_trace_enable(p, n, 1);
        p += n;
        if (*p != '\0') ++p;
    }
    return true;
}

bool sys_debug_trace_on(int number) {
    return g_trace_table != nullptr && number >= 0 && number <= g_category_count &&
           g_trace_table[number] != 0;
}

int sys_eventlog_open(sys_eventlog_t *source, const char *name) {
    if (source == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Never a NULL identity: glibc would keep the previous source's pointer for it.
    if (name == nullptr || name[0] == '\0') name = program_invocation_short_name;
    source->ident = strdup(name);
    if (source->ident == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    source->open = 1;
    return 0;
}

int sys_eventlog_report(sys_eventlog_t *source, int event_type, const char *text) {
    if (source == nullptr || !source->open || text == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int priority = event_type == EVENT_ERROR     ? LOG_ERR
                   : event_type == EVENT_WARNING ? LOG_WARNING
                                                 : LOG_INFO;
    syslog_write(source->ident, priority, text);
    return 0;
}

void sys_eventlog_close(sys_eventlog_t *source) {
    if (source == nullptr || !source->open) return;
    {
        // glibc keeps the identity pointer; forget it before the text is freed.
        std::lock_guard<std::mutex> guard(g_syslog_lock);
        if (g_syslog_ident == source->ident) {
            closelog();
            g_syslog_ident = nullptr;
        }
    }
    free(source->ident);
    source->ident = nullptr;
    source->open = 0;
}

void sys_debug_print(const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    fputs(buf, stderr);
    fflush(stderr);
}
