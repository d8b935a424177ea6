// The optional per-site client log: "<program dir>/log/<site name>/vqxc_log.txt", level 5,
// rotated at 31457280 bytes to "vqxc_log.txt.old" by the common log's file sink. Trace lines of
// the library go to the log of the site they belong to; a closed (or never opened) log drops
// them. Passwords never reach it: callers log logins and paths only (a relay path's password
// field is masked).
//
// Ownership: the site owns its vqxc_log_t (open at site creation, closed by site release).
// Locks: the common log's own; lines of several threads interleave line by line.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "common/log.h"

#define VQXC_LOG_FILE "vqxc_log.txt"
#define VQXC_LOG_LIMIT 31457280ull
#define VQXC_LOG_LEVEL SYS_LOG_NOTICE
#define VQXC_LOG_NO_SITE "0000"

typedef struct vqxc_log_t {
    sys_log_t log;
    uint8_t open;
} vqxc_log_t;

void vqxc_log_init(vqxc_log_t *l);
// Creates "<program_dir>/log/<site name>" with its parents and opens "vqxc_log.txt" in it.
// A NULL or empty site name gives "0000"; a name is made safe as one folder name (no
// separators, no "." or ".."). The limit is VQXC_LOG_LIMIT unless a test passes another
// (0 = default). 0 or the common library's failure code.
int vqxc_log_open(vqxc_log_t *l, const char *program_dir, const char *site_name,
                  uint64_t limit = 0);
void vqxc_log_close(vqxc_log_t *l);
// One line at level 5 when the log is open; l may be NULL (nothing is written).
void vqxc_log_line(vqxc_log_t *l, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void vqxc_log_vline(vqxc_log_t *l, const char *fmt, va_list ap)
    __attribute__((format(printf, 2, 0)));

// A monotonic clock in nanoseconds (the clock of common/sys/time.h, so a test's fake clock
// drives it); used by the poll thread.
uint64_t vqxc_steady_time_ns(void);

// One component of a local path made from a name that may come from a server: every byte
// outside [A-Za-z0-9 ._-] (and any leading '.') becomes '_'; empty gives "_".
// Used for folders and files named after sites, devices and files.
void vqxc_safe_name(const char *name, char *out, unsigned size);
