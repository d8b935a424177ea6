// The engine's status codes (0x3000xxxx) with their texts, the error reporter, the
// exception vqxs::error and the mapping of any exception to a status.
//
// The reporter writes one log line (debug log, main log, or the early sink while the
// engine starts) and fills the calling thread's last-error record in one step; hosts read
// that record with vqxs_get_error on the same thread. It never fails: texts are cut to their
// buffers and a missing log is skipped. The logs, the starting flag, the early sink and the
// translator are the server object's; it hands them here (vqxs_status_set_*) and they are
// read without a lock, as they change only during the engine's open and close. The logs'
// own mutexes are the only locks taken.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/translate.h"

struct cfg_node_t;

#define VQXS_E_UNKNOWN 0x30000001
#define VQXS_E_INTERNAL 0x30000002
#define VQXS_E_SYSTEM 0x30000003
#define VQXS_E_NO_MEMORY 0x30000004
#define VQXS_E_ACCESS_POINT 0x30000005
#define VQXS_E_DEVICE_CONNECTION 0x30000006
#define VQXS_E_CONFIG_OPEN 0x30000007
#define VQXS_E_DATA_FILE 0x30000008
#define VQXS_E_CONFIG_INVALID 0x30000009
#define VQXS_E_LOG_FILE 0x3000000a
#define VQXS_E_QUERY 0x3000000b // also: invalid command number
#define VQXS_E_PROGRESS 0x3000000c
#define VQXS_E_BYE 0x3000000d // end of session
#define VQXS_E_ACCESS_DENIED 0x3000000e
#define VQXS_E_DEVICE_ADDRESS 0x3000000f
#define VQXS_E_WRITE_DATA_FILE 0x30000010
#define VQXS_E_READ_DATA_FILE 0x30000011
#define VQXS_E_DEVICE_TIMEOUT 0x30000012
#define VQXS_E_DEVICE_DATA 0x30000013
#define VQXS_E_DEVICE_FAILURE 0x30000014
#define VQXS_E_RETRY 0x30000015 // also: the device manager is not running
// The system code of this status is the device's own code, never a system error.
#define VQXS_E_DEVICE_CODE 0x30000016
#define VQXS_E_INVALID_FILE 0x30000017
#define VQXS_E_ABORTED 0x30000018
#define VQXS_E_TELEPHONY 0x30000019
#define VQXS_E_EMAIL 0x3000001a
#define VQXS_E_IO 0x3000001b
#define VQXS_E_VQXC_DATA 0x3000001c // also: invalid request data
#define VQXS_E_PROXY 0x3000001d
// The server lock is taken; also the status with which stopped engine threads end.
#define VQXS_E_LOCKED 0x30000020
#define VQXS_E_CANCELLED 0x30000021
#define VQXS_E_INVALID_DEVICE 0x30000022
#define VQXS_E_SQL 0x30000023
#define VQXS_E_GD 0x30000024
#define VQXS_E_NOT_SUPPORTED 0x30000025
#define VQXS_E_DEVICE_EXCEPTION 0x30000026 // the device reported an exception
#define VQXS_E_SERVER_EXISTS 0x30000027
#define VQXS_E_SERVER_ACCESS 0x30000028
#define VQXS_E_BUSY 0x30000029
#define VQXS_E_LOGIN 0x3000002a
#define VQXS_E_CPP_EXCEPTION 0x3000002c
#define VQXS_E_RUNTIME 0x3000002d
#define VQXS_E_TLS_NOT_SUPPORTED 0x3000002e // the answer of the text command "tls"

// Report level that keeps a report away from the early sink.
#define VQXS_LEVEL_QUIET (-1)

// Early-error sink kinds (sink kinds of sys_log_write_simple); VQXS_EARLY_SINK_NONE after
// the engine closed.
#define VQXS_EARLY_SINK_FILE SYS_LOG_SINK_FILE
#define VQXS_EARLY_SINK_EVENTLOG SYS_LOG_SINK_EVENTLOG
#define VQXS_EARLY_SINK_NONE 6

// The table text of a status code, or NULL when the code has none.
const char *vqxs_status_text(int code);
// The table text, or "unknown status code %d/0x%X"; always terminated.
void vqxs_status_describe(int code, char *buf, size_t size);

// State of the server object the reporter reads (kept here until the server object exists).
void vqxs_status_set_logs(sys_log_t *main_log, sys_log_t *debug_log);
void vqxs_status_set_starting(bool starting);
// kind: VQXS_EARLY_SINK_*; log_dir and source_name ("vqxs" or "vqxd") are copied.
void vqxs_status_set_early_sink(int kind, const char *log_dir, const char *source_name);
void vqxs_status_set_translator(const gettext_translator_t *translator);

// The error reporter and its front ends; each returns the code it was given. A NULL format
// reports without a text of its own.
int vqxs_error_vset_full(int level, int code, int kind, int system_code, const char *fmt,
                         va_list ap) __attribute__((format(printf, 5, 0)));
int vqxs_error_set_full(int level, int code, int kind, int system_code, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));
int vqxs_error_set(int level, int code, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int vqxs_error_set_sys(int level, int code, int system_code, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Level 3 when system_code is nonzero, else 4.
int vqxs_error_set_auto(int code, int system_code, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
int vqxs_error_no_memory(void);
int vqxs_error_no_memory_3(void);
int vqxs_error_no_resources(int system_code);
// A data file that cannot be written (0x30000010) or read (0x30000011) at path (may be NULL).
int vqxs_error_data_file_write(int system_code, const char *path);
int vqxs_error_data_file_read(int system_code, const char *path);
// A mutex that cannot be locked or unlocked: 0x30000003 with its code.
int vqxs_error_mutex_lock(int system_code);
int vqxs_error_mutex_unlock(int system_code);
int vqxs_error_resources(int system_code);
// 0x30000009 at level 2 with " (cfg node <path of section>)" behind the text.
int vqxs_error_config(const cfg_node_t *section, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

// 0 returns; any other code is thrown as vqxs::error without a new report.
void vqxs_throw_if_error(int code);
// Inside a catch-all: reports the exception being handled (unless it is a vqxs::error,
// reported when it was made) and returns its status.
int vqxs_exception_to_status(void);

// To the main log (levels below 7) and the debug log, when open; the last write's result.
int vqxs_log(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The same with the arguments of a caller that takes them itself.
int vqxs_log_va(int level, const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));
// A time as a log line shows it: the local date and time "YYYY.MM.DD hh:mm:ss" (the form of the
// line's own stamp) of a count of seconds since 1970-01-01 00:00 UTC, or the count itself when
// it has no local date (negative, or beyond 32 bits). The text lives as long as the record, so
// vqxs_log_time(t).text may be passed straight to a log call.
typedef struct vqxs_log_time_t {
    char text[24];
} vqxs_log_time_t;
vqxs_log_time_t vqxs_log_time(int64_t t);

// "<text> <first> : <second>" with both times as UTC date and time, to each open log.
int vqxs_log_time_range(int level, const char *text, uint32_t first, uint32_t second);

// Sets the calling thread's locale from the translator's mode (1 Polish, 2 English).
void vqxs_set_thread_language(void);
const char *vqxs_translate(const char *text);

namespace vqxs {

// The category of vqxs::error; its value is always 0, the status is carried by the object.
const std::error_category &error_category();

class error : public std::system_error {
  public:
    explicit error(int status);
    // Runs the error reporter with these values first.
    error(int level, int status, int system_code, const char *fmt, ...)
        __attribute__((format(printf, 5, 6)));

    int status() const noexcept { return status_; }
    // The status text ("unknown status code ..." for a code without one).
    const char *what() const noexcept override { return text_; }

  private:
    int status_;
    char text_[64];
};

} // namespace vqxs
