// Logs: printf-style lines with a level, a module tag and an optional system error text,
// written to one sink per log (a file with size rotation, standard error, syslog).
//
// A sys_log_t is owned by whoever opens it (the server holds two for the life of the
// process); its path copy and file descriptors are owned by the record.
//
// Writing: a line is composed whole (time stamp, tag, text, line feed) by the calling thread
// and written with one write() of the whole line. A file sink is opened for appending, so the
// kernel places every line whole after the ones before it: file lines take no lock of ours,
// and a thread never waits for another (sleeping) thread to write its own line. Only the
// rotation (after the line that takes the counted size past the limit) takes the log's
// mutex; the new file replaces the old one under the same descriptor, so a line written at
// that moment by another thread lands whole in one of the two files. Standard error and
// syslog lines are stamped and written under the mutex. Lines of different threads never
// interleave, the lines of one thread stay in the order of its calls, and a call returns
// only once its line is written (a crash loses no line whose call returned).
//
// Time stamps: a line's time is the wall clock read just before its write(). The lines of
// one thread therefore stand in the file in the order of their stamps (unless the system
// clock is set back). Lines of different threads written at the same moment stand in the
// order in which their writes reach the file: a line's stamp can be earlier than the stamp
// of the line before it by the time its thread spent between reading the clock and writing,
// which is a few microseconds unless the thread was preempted just then (then as long as it
// waited for a processor). Each thread breaks the local time down once a second (see
// put_stamp in log.cpp).
//
// The two default logs (used for lines written to "no log") and the debug trace table are
// set during configuration and read without a lock.
//
// Levels: 2 critical, 3 error, 4 warning, 5 notice, 6 information, 7 debug; -1 is never
// written. A line passes when its level is at most the log's level.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <pthread.h>

#include "common/sys/sync.h"

#define SYS_LOG_CRITICAL 2
#define SYS_LOG_ERROR 3
#define SYS_LOG_WARNING 4
#define SYS_LOG_NOTICE 5
#define SYS_LOG_INFO 6
#define SYS_LOG_DEBUG 7

// Sink kinds. On Linux the event log is syslog and the debugger output is standard error.
#define SYS_LOG_SINK_FILE 1
#define SYS_LOG_SINK_STDERR 2
#define SYS_LOG_SINK_SYSLOG 3
#define SYS_LOG_SINK_EVENTLOG 4
#define SYS_LOG_SINK_DEBUGGER 5

// A line holds at most this many characters, its line feed included.
#define SYS_LOG_LINE_MAX 1499

// Event-log source: on Linux a syslog identity (openlog keeps the pointer, so we own it).
typedef struct sys_eventlog_t {
    uint8_t open;
    char *ident;
} sys_eventlog_t;

typedef struct sys_log_t {
    uint8_t open;
    int32_t level;
    int32_t sink;
    sys_eventlog_t event_source;
    char *path;
    // File sink: opened for appending; -1 for the other sinks and after a failed reopen.
    int fd;
    // Held for a rotation, and for the whole write of a line on the other sinks.
    pthread_mutex_t lock;
    int32_t rotation_mode; // kept with the limit; no effect
    uint64_t size_limit;   // bytes; 0 = no rotation
    // File size as counted by this log (checked before a rotation); writers add atomically.
    uint64_t size;
    volatile uint8_t error_seen; // set by lines of level 2 and 3 on a file sink
    // After a failed reopen: the file written before it, kept open until the log is closed.
    int retired_fd;
} sys_log_t;

void sys_log_init(sys_log_t *log);
// target: ":stderr", ":syslog", ":eventlog", ":win32ods" or a file name. event_source names
// the syslog identity for ":syslog" and ":eventlog" (NULL: the program's name).
int sys_log_open(sys_log_t *log, const char *target, const char *event_source);
int sys_log_close(sys_log_t *log);
void sys_log_set_level(sys_log_t *log, int level);
void sys_log_set_limit(sys_log_t *log, int mode, uint64_t bytes);

void sys_log_set_default_first(sys_log_t *log);
void sys_log_set_default_second(sys_log_t *log);

// Routing functions: log NULL writes to the default logs. Results are for tests; callers
// ignore them.
int sys_log_print(sys_log_t *log, int level, const char *name, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
int sys_log_vprint(sys_log_t *log, int level, const char *name, const char *fmt, va_list ap)
    __attribute__((format(printf, 4, 0)));
// Appends " (text [#code/0xCODE])" for a nonzero system code; kind as in sys_error_text.
int sys_log_with_error(sys_log_t *log, int level, int kind, int system_code, const char *name,
                       const char *fmt, ...) __attribute__((format(printf, 6, 7)));
int sys_log_vwith_error(sys_log_t *log, int level, int kind, int system_code, const char *name,
                        const char *fmt, va_list ap) __attribute__((format(printf, 6, 0)));
int sys_log_debug(sys_log_t *log, const char *name, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Writes one composed line to one open log; decoration may be NULL.
int sys_log_write(sys_log_t *log, int level, const char *name, const char *decoration,
                  const char *fmt, va_list ap) __attribute__((format(printf, 5, 0)));

// One short line without a sys_log_t, for reports made before the logs are open. For the
// file and standard-error kinds target is the file name (".log" is added when it has no
// directory separator); for the event-log kind the syslog identity.
int sys_log_write_simple(int sink, int level, int kind, int system_code, const char *target,
                         const char *fmt, ...) __attribute__((format(printf, 6, 7)));

// Debug trace categories. A module that traces declares one static record, registers it
// once (at load) and tests sys_debug_trace_on(record.number) before it formats a line.
// Modules without a record trace under category 0.
typedef struct sys_debug_category_t {
    const char *name;
    int number;
    struct sys_debug_category_t *next;
} sys_debug_category_t;

int sys_debug_trace_register(sys_debug_category_t *category, const char *name);
bool sys_debug_trace_alloc(void);
void sys_debug_trace_free(void);
void sys_debug_trace_set_all(uint8_t value);
void sys_debug_trace_enable(const char *name, size_t length, uint8_t value);
bool sys_debug_trace_enable_list(const char *list);
// True when the table exists and the category's entry is not 0.
bool sys_debug_trace_on(int number);

// A debug line of a category, formatted only when the category is switched on.
#define SYS_LOG_TRACE(number, name, ...)                                                           \
    do {                                                                                           \
        if (sys_debug_trace_on(number)) sys_log_debug(NULL, name, __VA_ARGS__);                    \
    } while (0)

int sys_eventlog_open(sys_eventlog_t *source, const char *name);
int sys_eventlog_report(sys_eventlog_t *source, int event_type, const char *text);
void sys_eventlog_close(sys_eventlog_t *source);

// At most 255 characters to the debugger output (standard error here).
void sys_debug_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
