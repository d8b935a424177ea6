// Background maintenance of the data cache: the maintenance thread and its steps. Older data
// moves from the cache into archive files (one Firebird file per day, week or month in the
// archive directory), the recent part is copied chunk by chunk into a rolling backup file,
// data older than the purge time is deleted once a day, the size of the cache is watched and
// new archive files are copied into the archive backup directory.
//
// The thread runs on the data cache object from the cache's open to its close; its stage
// counter and pass timing live in vqxs_db_thread_state_t, which the thread body owns. One pass
// of the loop is vqxs_db_thread_step: the body calls it and waits on the cache's semaphore for
// the wait it answers, so that tests can drive the same passes on the fake clock.
//
// What the thread needs of the running engine (stopping, uptime, the device manager, the site
// alias, general events) comes through the hooks record (vqxs_db_maint_set_hooks), which the
// server object sets; without hooks the engine counts as running, up since the thread began,
// with an empty alias and no general events.
//
// Markers: the archive and backup markers are the cache object's; they are read and written
// only by the maintenance thread, except the archive time to apply, which writers lower under
// the cache's own rule and which the thread promotes at the start of a pass.
//
// Locks: the steps take the cache lock waiting (vqxs_db_cache_lock, VQXS_DB_LOCK_EXCLUSIVE)
// around each table and release it between tables; a copy locks the target file, then the
// cache. The purge raises the cache's maintenance counter for its delete, so that callers that
// must not stall answer busy meanwhile. The configuration is read under its paths lock, which
// is never held while the cache is locked. Nothing is deleted before the copy it depends on
// has been written and closed without error.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct vqxs_db_cache_t vqxs_db_cache_t;

// Archive periods (the character codes of the configuration's "archive"/"period").
#define VQXS_DB_PERIOD_DAY 100   // 'd'
#define VQXS_DB_PERIOD_WEEK 119  // 'w'
#define VQXS_DB_PERIOD_MONTH 109 // 'm'

// Longest archive base name, in characters.
#define VQXS_DB_ARCHIVE_NAME_MAX 79

// ---- engine hooks ----------------------------------------------------------------------------

typedef struct vqxs_db_maint_hooks_t {
    // True while the engine is stopping (no new maintenance step starts).
    bool (*stopping)(void *ctx);
    // Seconds since the engine was opened.
    uint32_t (*uptime)(void *ctx);
    // True once the device manager exists and runs (the thread waits for it at its start).
    bool (*devices_running)(void *ctx);
    // The site alias for archive file names ("" when none); valid until the next call.
    const char *(*site_alias)(void *ctx);
    // Sets or clears a general event (event number, state 1 set / 0 cleared).
    int (*general_event)(void *ctx, int32_t event, int32_t state);
    void *ctx;
} vqxs_db_maint_hooks_t;

// Copies the record (NULL: no hooks). The server object sets it before the cache opens and
// clears it after the cache closed.
void vqxs_db_maint_set_hooks(const vqxs_db_maint_hooks_t *hooks);

// General event of the size check.
#define VQXS_DB_EVENT_TOO_MUCH_DATA 11
// Sum of the measurement records above which the size check raises it.
#define VQXS_DB_SIZE_LIMIT 20000000

// ---- the thread ------------------------------------------------------------------------------

// What one run of the thread keeps between passes.
typedef struct vqxs_db_thread_state_t {
    uint64_t start_ms;     // monotonic ms when the thread began
    uint64_t step_ms;      // monotonic ms when the last maintenance step began (0: none yet)
    int stage;             // next stage of the step, 0..4
    bool done;             // the last step reported done
    uint32_t wait_ms;      // the wait the last pass asked for
} vqxs_db_thread_state_t;

// The thread body: vqxs_db_thread_begin, then passes until the quit flag is set, waiting on
// the cache's semaphore between them. A thread ended by the quit flag answers 0x30000020; a
// failed wait answers its code.
int vqxs_db_thread(vqxs_db_cache_t *cache);

// The start of the thread: the restore when the cache asks for it, the markers loaded from
// table "log" and those far in the future cleared, the wait for the device manager (at most
// 100 x 100 ms). Fills state. Answers 0.
int vqxs_db_thread_begin(vqxs_db_cache_t *cache, vqxs_db_thread_state_t *state);

// One pass of the loop: auto flush, a maintenance step when one is due, the autocheck write.
// *wait_ms receives the wait before the next pass. Answers 0 (a step's failure is logged, the
// thread goes on).
int vqxs_db_thread_step(vqxs_db_cache_t *cache, vqxs_db_thread_state_t *state,
                        uint32_t *wait_ms);

// ---- the steps -------------------------------------------------------------------------------

// One archive step with the period (VQXS_DB_PERIOD_*), the delay in minutes and the password
// of the archive files (NULL: none). *done is set when no further work is pending now.
int vqxs_db_archive(vqxs_db_cache_t *cache, int period, int delay_minutes, const char *password,
                    int *done);

// One backup step; *done is set when the backup is complete up to now.
int vqxs_db_backup(vqxs_db_cache_t *cache, int *done);

// Deletes, once a day, the records older than purge_days days before today's local midnight,
// never those at or after the archive time (with a warning when that holds the purge back).
// *done is set when the purge of today is complete.
int vqxs_db_purge(vqxs_db_cache_t *cache, int purge_days, int *done);

// Sums the measurement records and sets or clears general event 11.
int vqxs_db_check_size(vqxs_db_cache_t *cache);

// Copies the archive files the archive backup directory lacks into it.
int vqxs_db_archive_backup(vqxs_db_cache_t *cache);

// ---- helpers ---------------------------------------------------------------------------------

// The period [from, to) that contains t in local time. A t before 2015-01-01 00:00 local time
// is replaced by the earliest record time of the cache. When a local time cannot be formed:
// 0 with *to = 0.
int vqxs_db_archive_find_time(vqxs_db_cache_t *cache, int period, int32_t t, int32_t *from,
                              int32_t *to);

// *same = 1 when the archive file at path (without prefix) holds exactly the cache's records of
// [from, to]; a file that cannot be opened compares different.
int vqxs_db_archive_compare(vqxs_db_cache_t *cache, const char *path, const char *password,
                            int32_t from, int32_t to, uint8_t *same);

// Copies every table's records of [from, to] into the Firebird file at path (created or added
// to). Without keep a failed or stopped copy deletes the file, and a range without data writes
// no file. Answers 0 or the code.
int vqxs_db_archive_copy(vqxs_db_cache_t *cache, const char *path, const char *password,
                         int32_t from, int32_t to, bool keep);

// The base name of the archive file of the period starting at from: "<alias>-YYYY-MM-DD",
// "<alias>-YYYY-MM-DD-week" or "<alias>-YYYY-MM" (local date), the alias cleaned as every file
// name made from a name (vqxs_db_file_name_clean), the whole cut to 79 characters.
int vqxs_db_archive_name(char *out, size_t size, const char *alias, int period, int32_t from);

// The backup file of the window starting at start: "<dir>/backup_YYMMDDhh.bak" (local time;
// the current time when start is not positive). 0, or 0x30000003 when no local time can be
// formed.
int vqxs_db_backup_name(char *out, size_t size, const char *dir, int32_t start);
