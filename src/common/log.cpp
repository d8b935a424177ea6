#include "common/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <syslog.h>

#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_log_t *g_default_first = nullptr;
sys_log_t *g_default_second = nullptr;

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

void system_text(int kind, int code, char *buf, size_t size) {
    sys_error_text(kind, code, buf, size);
    strip_tail(buf, true);
}

// The 24-character local time stamp "YYYY.MM.DD hh:mm:ss.mmm ".
void time_stamp(char *buf, size_t size) {
    sys_timestamp_t now;
    sys_time_get(&now);
    struct tm tm {};
    uint32_t sec = now.sec;
    if (sys_localtime(&tm, &sec) != 0) memset(&tm, 0, sizeof tm);
    snprintf(buf, size, "%04u.%02u.%02u %02u:%02u:%02u.%03u ", unsigned(tm.tm_year + 1900),
             unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
             unsigned(tm.tm_min), unsigned(tm.tm_sec), unsigned(now.ms % 1000));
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
    if (g_default_first != nullptr) {
        va_list copy;
        va_copy(copy, ap);
        result = write_checked(g_default_first, level, name, decoration, fmt, copy);
        va_end(copy);
    }
    if (result == 0 && g_default_second != nullptr) {
        va_list copy;
        va_copy(copy, ap);
        result = write_checked(g_default_second, level, name, decoration, fmt, copy);
        va_end(copy);
    }
    return result;
}

// Size check after a line: the file is moved to "<path>.old" (replacing the older one)
// and a new empty file is started, so at most one old generation exists.
int rotate_if_full(sys_log_t *log) {
    if (log->size_limit == 0 || log->file == nullptr) return 0;
    off_t size = ftello(log->file);
    if (size < 0 || static_cast<uint64_t>(size) <= log->size_limit) return 0;
    fclose(log->file);
    log->file = nullptr;
    std::string old = std::string(log->path) + ".old";
    (void)remove(old.c_str());
    (void)rename(log->path, old.c_str());
    log->file = fopen(log->path, "w");
    if (log->file == nullptr) return sys_errno_to_code(errno);
    return 0;
}

int write_file_line(sys_log_t *log, int level, const char *stamp, const char *rest) {
    if (log->file == nullptr) return 0;
    if (level == SYS_LOG_CRITICAL || level == SYS_LOG_ERROR) log->error_seen = 1;
    errno = 0;
    int r = write_stream(log->file, stamp, strlen(stamp));
    if (r == 0) r = write_stream(log->file, level_tag(level), 4);
    if (r == 0) r = write_stream(log->file, rest, strlen(rest));
    if (fflush(log->file) != 0 && r == 0) r = sys_errno_to_code(errno ? errno : EIO);
    if (r != 0) return r;
    return rotate_if_full(log);
}

int write_stderr_line(int level, const char *line) {
    // Under systemd the journal reads the "<N>" prefix of a standard-error line as its
    // priority; the levels match syslog's numbers.
    errno = 0;
    int r = 0;
    if (stream_is_journal()) {
        char prefix[8];
        snprintf(prefix, sizeof prefix, "<%d>", syslog_priority(level));
        r = write_stream(stderr, prefix, strlen(prefix));
    }
    if (r == 0) r = write_stream(stderr, line, strlen(line));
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
    log->file = nullptr;
    sys_mutex_clear(&log->lock);
    log->rotation_mode = 0;
    log->size_limit = 0;
    log->error_seen = 0;
}

int sys_log_open(sys_log_t *log, const char *target, const char *event_source) {
    if (log == nullptr || target == nullptr) return SYS_ERROR_INVALID_PARAMETER;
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

    int r = sys_mutex_init(&log->lock);
    if (r != 0) return r;
    if (sink == SYS_LOG_SINK_FILE) {
        log->path = strdup(target);
        if (log->path == nullptr) {
            sys_mutex_destroy(&log->lock);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        log->file = fopen(target, "a");
        if (log->file == nullptr) {
            r = sys_errno_to_code(errno);
            free(log->path);
            log->path = nullptr;
            sys_mutex_destroy(&log->lock);
            return r != 0 ? r : SYS_E_SYSTEM;
        }
    } else if (sink == SYS_LOG_SINK_EVENTLOG) {
        r = sys_eventlog_open(&log->event_source, event_source);
        if (r != 0) {
            sys_mutex_destroy(&log->lock);
            return r;
        }
    }
    log->sink = sink;
    log->open = 1;
    return 0;
}

int sys_log_close(sys_log_t *log) {
    if (log == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (!log->open) return SYS_ERROR_INVALID_STATE;
    if (log->file != nullptr) fclose(log->file);
    free(log->path);
    sys_eventlog_close(&log->event_source);
    sys_mutex_destroy(&log->lock);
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
    g_default_first = log;
}

void sys_log_set_default_second(sys_log_t *log) {
    g_default_second = log;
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
        char text[ERROR_TEXT_SIZE];
        system_text(kind, system_code, text, sizeof text);
        size_t len = 0;
        if (text[0] != '\0')
            append(decoration, &len, DECORATION_MAX, " (%s [#%d/0x%X])", text, system_code,
                   unsigned(system_code));
        else
            append(decoration, &len, DECORATION_MAX, " (error #%d/0x%X)", system_code,
                   unsigned(system_code));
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
    if (!log->open) return SYS_E_INTERNAL;

    const bool stamped = log->sink != SYS_LOG_SINK_EVENTLOG;
    char line[LINE_SIZE];
    size_t len = 0;
    line[0] = '\0';
    if (stamped) {
        time_stamp(line, sizeof line);
        len = strlen(line);
    }
    const size_t body = len; // the file sink puts its level tag here
    if (name != nullptr && name[0] != '\0') append(line, &len, TEXT_MAX, "%s: ", name);
    append_v(line, &len, TEXT_MAX, fmt, ap);
    strip_tail(line + body, true);
    len = strlen(line);
    if (decoration != nullptr) append(line, &len, TEXT_MAX, "%s", decoration);
    if (stamped) {
        line[len++] = '\n';
        line[len] = '\0';
    }

    int r = sys_mutex_lock(&log->lock);
    if (r != 0) return r;
    switch (log->sink) {
    case SYS_LOG_SINK_FILE: {
        char stamp[32];
        memcpy(stamp, line, body);
        stamp[body] = '\0';
        r = write_file_line(log, level, stamp, line + body);
        break;
    }
    case SYS_LOG_SINK_EVENTLOG:
        syslog_write(log->event_source.ident, syslog_priority(level), line);
        break;
    default:
        r = write_stderr_line(level, line);
        break;
    }
    sys_mutex_unlock(&log->lock);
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
