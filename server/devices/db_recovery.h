// Recovery and checks of the data cache: the restore of a new or recreated cache from the
// newest backup file and the archive files, the future-data check (records dated more than
// three hours ahead move to "future_data.fdb" in the archive directory), the autocheck file
// "db_autocheck.dat" that carries the per-table change markers across restarts, the copy of
// the whole cache file for command 41 and the search for the newest backup file.
//
// Callers: the cache's open and close (future-data check, autocheck read and write), the
// maintenance thread (restore, future-data check, autocheck write), command 41 (copy).
//
// Locks: the future-data check holds the cache's buffer mutex for its whole run, then takes
// the cache lock (waiting): buffered writers wait for it. The restore and the copy raise the
// maintenance counter (the handle's exclusive depth) so that non-waiting cache locks answer
// busy meanwhile, and lock the cache (waiting) around each copy into it. The autocheck write
// locks the cache (waiting) while it reads the markers. Configuration paths are read under the
// configuration's paths lock, which is never held while the cache is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/vqxdb.h"

namespace vqxs {
class config;
}

typedef struct vqxs_db_cache_t vqxs_db_cache_t;

// ---- autocheck file ----

#define VQXS_DB_AUTOCHECK_FILE "db_autocheck.dat"
// One record per measurement table, little-endian, no header.
#define VQXS_DB_AUTOCHECK_RECORD_SIZE 272
#define VQXS_DB_AUTOCHECK_NAME_SIZE 256
// The autocheck write runs at most this often unless forced (monotonic seconds).
#define VQXS_DB_AUTOCHECK_PERIOD 600

// One record of the file, decoded.
typedef struct vqxs_db_autocheck_record {
    char name[VQXS_DB_AUTOCHECK_NAME_SIZE]; // NUL-terminated, at most 255 characters
    uint32_t type;                          // table type (2)
    uint32_t append_age;                    // seconds since the last append (monotonic)
    uint32_t newest;                        // newest-record marker, seconds since 1970
    uint32_t newest_age;                    // seconds since the marker was set (monotonic)
} vqxs_db_autocheck_record;

// Encodes one record into 272 bytes (the name cut to 255 characters, NUL-padded).
void vqxs_db_autocheck_encode(const vqxs_db_autocheck_record *rec,
                              uint8_t out[VQXS_DB_AUTOCHECK_RECORD_SIZE]);
// Decodes 272 bytes; the name is always terminated.
void vqxs_db_autocheck_decode(const uint8_t in[VQXS_DB_AUTOCHECK_RECORD_SIZE],
                              vqxs_db_autocheck_record *rec);
// Told each record of a parsed file in order.
typedef void (*vqxs_db_autocheck_fn)(void *user, const vqxs_db_autocheck_record *rec);
// Parses the bytes of a whole file: 0x30000008 (not reported) when size is no multiple of 272,
// and then fn is never called; otherwise fn gets every record (none for an empty file) and 0.
int vqxs_db_autocheck_parse(const uint8_t *data, size_t size, vqxs_db_autocheck_fn fn,
                            void *user);

// Reads the autocheck file of the data directory into the markers of the cache's measurement
// tables (at open, after the handle was switched into cache mode). A missing file is logged and
// answers 0; a size that is no multiple of 272 and every open, size, read or close failure is
// 0x30000008, and then no marker is changed.
int vqxs_db_autocheck_read(vqxs_db_cache_t *cache);
// Writes the file anew: one record per measurement table whose last append is known. Unless
// forced, at most once every 600 s (monotonic). 0, or 0x30000008.
int vqxs_db_autocheck_write(vqxs_db_cache_t *cache, bool force);

// ---- future-data check ----

// Records dated more than this after the engine's current time are moved out of the cache.
#define VQXS_DB_FUTURE_LIMIT 10800
// The check runs at most this often unless forced (monotonic seconds).
#define VQXS_DB_FUTURE_PERIOD 3600
#define VQXS_DB_FUTURE_FILE "future_data"
#define VQXS_DB_FUTURE_EVENT_TABLE "db_event"

// Moves the records of every measurement table from now + 3 h on into "future_data.fdb" of the
// archive directory, with a user event in "db_event" for each table and the table's newest
// time kept in table "log". The records leave the cache only after the future-data file was
// written and closed without error. 0 or the first failure.
int vqxs_db_check_future_data(vqxs_db_cache_t *cache, bool force);

// ---- restore ----

// What the restore tells the host (the server object sets it; without it nothing is told):
// event 217 when the restore starts and again before the archive files, event 213 with one
// progress byte before each archive file.
typedef struct vqxs_db_recovery_hooks_t {
    void (*host_event)(void *ctx, int event, uint32_t length, const void *data);
    void *ctx;
} vqxs_db_recovery_hooks_t;
// Copies the record (NULL: no hooks).
void vqxs_db_recovery_set_hooks(const vqxs_db_recovery_hooks_t *hooks);

// Refills the cache from the newest backup file and the archive files of the archive directory
// (every "*.fdb" but the future-data file, unless last modified before the window), for the
// window of the configured purge time back from now; an archive file whose records the cache
// already holds is not copied. The newest archived time not after the start is then stored as
// the archive time ("atime_info", "atime_app_info" 0) in table "log". The maintenance counter
// is raised throughout. Unreadable files are skipped with a log line; the stop flag ends the
// walk. 0, or 0x30000003 "cannot search directory: %s".
int vqxs_db_restore(vqxs_db_cache_t *cache);

// The newest "backup_YYMMDDhh.bak" of the archive directory (names compared without regard to
// case) into path_out (size bytes); empty when there is none. 0, or 0x30000003 "cannot search
// directory: %s".
int vqxs_db_backup_find_latest(vqxs::config *config, char *path_out, size_t size);

// ---- copy for command 41 ----

// Answer of a copy whose target is the database itself.
#define VQXS_DB_COPY_SAME_FILE 1006

// Copies the open data cache (its handle: the cache object's first member) to target_path.
// source_path is the cache's own path (with or without its "fdb:" prefix): a target naming the
// same file answers 1006 and copies nothing. A copy that fails deletes what was written of the
// target and answers the database layer's code (0x20000009 for a damaged cache), logged.
int vqxs_db_copy(vqxdb_t *db, const char *target_path, const char *source_path);
