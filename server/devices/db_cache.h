// The data cache: the engine's measurement database "cache_fdb.dat", a Firebird file opened
// through the database layer, held by the one data cache object of the engine
// (vqxs_db_cache_t), with its maintenance thread, the cache lock and the writers that put
// records into it.
//
// The module holds the engine's cache object (vqxs_db_cache_main; vqxs_db_main is its
// handle); the server object opens it at engine start and restart and closes it at stop.
// Writers given no handle write into it.
//
// Locks: the main handle's guard (module-wide reader-writer lock) first: its open and close
// take it exclusively, the writers shared, so that engine threads that write (connections,
// the main thread) never meet a handle a restart is closing or reopening. The close joins the
// maintenance thread before it takes the guard. Then a direct write takes the cache lock
// without waiting around table open, append and sync; a buffered write takes only the
// database's buffer mutex (inside the buffered append). The archive bookkeeping takes the
// module's archive-mark mutex (never held while waiting for another lock). The caller may
// hold the server lock and the configuration mutex; the open reads the configuration's paths
// under its paths lock. The cache lock (vqxs_db_cache_lock) is the database's own lock and
// takes no guard: its holders are commands under the server lock and threads the engine stops
// before it closes the handle. The save before a delete locks its target file, then the cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "db/vqxdb.h"

namespace vqxs {
class config;
}

#define VQXS_DB_CACHE_FILE "cache_fdb.dat"
// Longest cache path kept in the object ("fdb:" and the file path).
#define VQXS_DB_CACHE_PATH_MAX 260
// Marker value: not yet loaded from table "log".
#define VQXS_DB_MARK_UNSET (-1)
// Records older than this many seconds (92 days) move the archive mark no further back.
#define VQXS_DB_ARCHIVE_FLOOR 7948800

// The name/time table of the cache's own markers, and the marker names in it.
#define VQXS_DB_LOG_TABLE "log"
#define VQXS_DB_MARK_ARCHIVE "atime_info"
#define VQXS_DB_MARK_ARCHIVE_APPLY "atime_app_info"
#define VQXS_DB_MARK_PURGE "ptime_info"
#define VQXS_DB_MARK_ARCHIVE_BACKUP "archive_backup_info"
#define VQXS_DB_MARK_BACKUP_START "backup_info_start"
#define VQXS_DB_MARK_BACKUP_END "backup_info_end"
#define VQXS_DB_MARK_BACKUP "backup_info"

// The engine's data cache. The database handle is the first member, so a pointer to the
// object serves wherever a database handle is expected (vqxs_db_cache_of turns it back).
// Markers are signed seconds since 1970, VQXS_DB_MARK_UNSET until loaded. The maintenance
// thread owns every field but these: quit and stop (set by the close), archive_time_apply
// (lowered by writers under the archive-mark mutex: vqxs_db_update_archive_time, read and
// reset by vqxs_db_archive_time_promote).
struct vqxs_db_cache_t {
    vqxdb_t db;                              // the cache file; statistics set = cache mode
    vqxs::config *config;                    // server configuration (paths under its paths lock)
    sys_thread_t thread;                     // maintenance thread (vqxs_db_thread)
    sys_semaphore_t wake;                    // wakes the maintenance thread
    std::atomic<uint32_t> quit;              // 1 asks the thread to leave its loop
    int32_t archive_time;                    // "atime_info": archived up to here
    std::atomic<int32_t> archive_time_apply; // "atime_app_info": archive again from here
    int32_t next_archive_check;              // memory only
    int32_t last_purge_day;                  // "ptime_info"
    int32_t last_archive_backup;             // "archive_backup_info"
    int32_t backup_start;                    // "backup_info_start"
    int32_t backup_end;                      // "backup_info_end"
    int32_t last_backup;                     // "backup_info": last complete backup
    uint32_t last_autocheck_write;           // monotonic seconds, 0 = never
    int32_t last_future_check;               // monotonic seconds, -1 = never
    std::atomic<uint8_t> stop;               // the cache is closing: long work ends between steps
    uint8_t restore;                       // restore from backup and archives before the first step
    uint8_t archive_backup_current;        // archive backup up to date
    uint8_t previous_backup_complete;      // initially 1
    char path[VQXS_DB_CACHE_PATH_MAX + 1]; // "fdb:" + file path as opened
};
static_assert(std::is_standard_layout_v<vqxs_db_cache_t>,
              "the handle must be reachable as the object's first member");

// The object whose handle db is (db must be the first member of a cache object).
inline vqxs_db_cache_t *vqxs_db_cache_of(vqxdb_t *db) {
    return reinterpret_cast<vqxs_db_cache_t *>(db);
}

// The engine's data cache object, and its database handle (closed while the engine is not
// open).
vqxs_db_cache_t *vqxs_db_cache_main(void);
vqxdb_t *vqxs_db_main(void);
// The open data cache object whose handle db is (the engine's for its handle, open or not),
// NULL for any other database: writers outside this module ask it before the bookkeeping.
vqxs_db_cache_t *vqxs_db_cache_find(vqxdb_t *db);

// Empty state: handle empty, no configuration, thread and semaphore empty, quit 0, all markers
// -1, last autocheck write 0, last future-data check -1, stop/restore/archive-backup flags 0,
// previous-backup flag 1, path empty. The object must not be open.
void vqxs_db_cache_init(vqxs_db_cache_t *cache);

// Opens "fdb:" + path as the data cache (cache NULL: the engine's): the defer-update flag and
// the engine's open options. Then the future-data check (forced), cache mode, the autocheck
// read and the maintenance thread. A file whose schema is older answers 0 with the handle
// closed and its update-pending byte set: the engine migrates it before it runs. A file that
// cannot be opened as a database (the open reports the store broken) is moved aside once
// (vqxs_db_cache_rotate) and a new one made with the restore flag set; a second damage report
// is not rotated again. Failures are recorded as 0x30000008 "cannot open cache file <%s>".
// restore: the file did not exist before the call (the thread refills it first).
int vqxs_db_cache_open(vqxs_db_cache_t *cache, vqxs::config *config, const char *path,
                       bool restore);

// Stops the maintenance thread (stop flag, quit flag, wake, join), writes the autocheck file
// (forced) when in cache mode and closes the file (its buffered records written first).
// Answers 0. cache NULL: the engine's.
int vqxs_db_cache_close(vqxs_db_cache_t *cache);

// vqxdb_open under the main handle's guard when db is the main handle (other handles as
// they are), for the engine's own opens of the main database such as the version update.
int vqxs_db_open_guarded(vqxdb_t *db, const char *location, const vqxdb_open_options_t *options,
                         uint32_t flags);

// Moves a damaged cache file aside within the data directory of the configuration (the
// folder of path when there is none) as "cache_YYMMDD-hhmmss.dat" (local time), else
// "cache_old.dat". The rename is tried up to 11 times, 1000 ms apart, each try under the
// time of that try; a file already there is never replaced. A missing file is no error;
// answers 0 or the last system code.
int vqxs_db_cache_rotate(vqxs::config *config, const char *path);

// ---- time markers in table "log" ----

// Reads the marker name (a missing entry reads 0). 0x30000003 "cannot read time from db".
int vqxs_db_time_read(vqxs_db_cache_t *cache, int32_t *out, const char *name);
// Stores the marker name (buffered). 0x30000003 "cannot write time to db".
int vqxs_db_time_write(vqxs_db_cache_t *cache, int32_t t, const char *name);

// ---- writers ----

// Writes one record of the given type into the table name (created when missing); db NULL
// is the main database. buffered: through the buffered append (its code answered unchanged,
// 170 while the database is busy); otherwise under the cache lock taken without waiting
// (busy: 0x30000029 to the caller): table open, append, sync, failures 0x30000010 "cannot
// write data file: %s". flush: then the buffered records of the tables whose name begins
// with name are written out; while maintenance holds the file (the flush answers busy) they
// stay buffered, the maintenance thread is asked to write them and 0 is answered. After a
// successful write into a data cache object the archive bookkeeping runs.
int vqxs_db_write(vqxdb_t *db, int type, const char *name, int size, const void *record,
                  bool buffered, bool flush);

// Writes a record that stands for one occurrence (a sent SMS) into the table name, directly:
// the table keeps no key and drops a record equal in every column to a stored row, so a record
// equal to a stored one at its second is moved to the first later second where none is (the
// record's time at its type's archive-time offset; at most VQXS_DB_OCCURRENCE_SPREAD seconds
// on), and two equal occurrences within one second leave two rows. The table's buffered
// records are written first, the check and the write run under the cache lock taken without
// waiting; while maintenance holds the cache, or when the direct write fails, the record is
// buffered unchecked with a flush, as vqxs_db_write does (its answer). *written, when given,
// gets the time the record was stored under.
#define VQXS_DB_OCCURRENCE_SPREAD 60
int vqxs_db_write_occurrence(vqxdb_t *db, int type, const char *name, int size, const void *record,
                             int32_t *written = nullptr);

// Record sizes of the typed writers.
#define VQXS_DB_TEXT_SIZE 259 // time, text of 255 (cut to 254 characters)
#define VQXS_DB_TEXT_MAX 254
#define VQXS_DB_SN_SIZE 72 // valid from, valid to, device type 32, serial 32
#define VQXS_DB_SN_FIELD 32
#define VQXS_DB_SN_OPEN_END 0x7FFFFFFF
#define VQXS_DB_IMAGE_SIZE 599 // time, text 80, text 255, path 260
#define VQXS_DB_IMAGE_TEXT1 80
#define VQXS_DB_IMAGE_TEXT2 255
#define VQXS_DB_IMAGE_PATH 260

// A text record (type 17), buffered. time 0 or -1: now. Unless no_check, a record of that
// table at the same second with the same text makes it write nothing. flush: written out and
// synced at once.
int vqxs_db_write_text(vqxdb_t *db, const char *name, const char *text, int32_t time, bool flush,
                       bool no_check);
// A device serial-number record (type 25), direct; valid_to 0 is the open end. While the cache
// is busy the record is buffered instead (written by the next flush) and the deferral logged.
int vqxs_db_add_device_sn(vqxdb_t *db, int32_t valid_from, int32_t valid_to, const char *table,
                          const char *device_type, const char *serial);
// A camera image record (type 26), direct. NULL table or file is 0x30000002.
int vqxs_db_add_camera_image(vqxdb_t *db, int32_t time, const char *table, const char *text1,
                             const char *text2, const char *file);

// Archive bookkeeping after a record of type was written to table name of the cache (NULL:
// the engine's): a record dated before the archive time lowers the archive time to apply
// (never below now - 92 days) and stores it. Answers 0.
int vqxs_db_update_archive_time(vqxs_db_cache_t *cache, int type, const char *name,
                                const void *record);
// The record time's byte offset of a table type for the bookkeeping, -1 for none.
int vqxs_db_archive_time_offset(int type);
// For the maintenance thread's first stage: when the archive time to apply is above 0 the
// archive time takes it and both are stored (the apply mark as 0). Serialised with the
// bookkeeping, so a lowering is never lost. Answers 0 or the store's error.
int vqxs_db_archive_time_promote(vqxs_db_cache_t *cache);

// Marks the buffered tables whose name begins with prefix for flushing and wakes the
// maintenance thread, which flushes them. db NULL: the engine's cache. Answers 0 or the
// marking's code.
int vqxs_db_flush_request(vqxdb_t *db, const char *prefix);

// ---- report periods ----

// Report period kinds 0..13 (see the table in the .cpp). Other kinds leave from_in/to_in.
int vqxs_db_report_range(int kind, int32_t from_in, int32_t to_in, int32_t *from, int32_t *to);

// ---- file services ----

// Command 19: the reply becomes its answer (vqx_archive_files_answer of
// records/command_records.h): every non-empty file of the archive directory ending ".fdb" or
// ".FDB" with its size. 0x30000003 "cannot search directory: %s"; 0x30000008 "cannot access file:
// %s".
int vqxs_db_archive_files(vqxs::config *config, pbuf_t *reply);

// A site, device or table name as a file name: each of / \ : " | ? * < > becomes '_', and so
// does a leading '.' (a name beginning with ".." would name the folder above).
void vqxs_db_file_name_clean(std::string &name);

// ---- the data cache lock ----
//
// The cache lock is the database's own lock (vqxdb_lock): one holder at a time, recursive in
// the holding thread. Callers that must not stall behind maintenance (client commands that read
// the cache, direct writers) lock without waiting (VQXS_DB_LOCK_SHARED, 0): while the
// database's maintenance counter is raised (a copy, check or other long maintenance step: the
// handle's exclusive depth) or a version update is pending, they are answered busy at once.
// The maintenance thread and maintenance-like work (deleting a range, saving it first) lock
// waiting (VQXS_DB_LOCK_EXCLUSIVE, 1) whatever runs.
#define VQXS_DB_LOCK_SHARED 0
#define VQXS_DB_LOCK_EXCLUSIVE 1
#define VQXS_DB_LOCK_NOWAIT VQXS_DB_LOCK_SHARED
#define VQXS_DB_LOCK_WAIT VQXS_DB_LOCK_EXCLUSIVE

// db NULL is the main database; wait: VQXS_DB_LOCK_WAIT or _NOWAIT. 0; busy is 0x30000029
// after the notice "db busy"; another failure is recorded as 0x30000003 "cannot lock cache
// data file" with its code.
int vqxs_db_cache_lock(vqxdb_t *db, int wait);
// 0, or 0x30000003 "cannot unlock cache data file" with the code.
int vqxs_db_cache_unlock(vqxdb_t *db);

namespace vqxs {
// The cache lock for a scope: taken by the constructor (status() tells how), released by the
// destructor or release() when it was taken.
class db_cache_hold {
  public:
    db_cache_hold(vqxdb_t *db, int mode) : db_(db), rc_(vqxs_db_cache_lock(db, mode)) {}
    ~db_cache_hold() { release(); }
    db_cache_hold(const db_cache_hold &) = delete;
    db_cache_hold &operator=(const db_cache_hold &) = delete;
    int status() const { return rc_; }
    // 0, or the unlock's failure; a second call does nothing.
    int release() {
        if (rc_ != 0 || released_) return 0;
        released_ = true;
        return vqxs_db_cache_unlock(db_);
    }

  private:
    vqxdb_t *db_;
    int rc_;
    bool released_ = false;
};
} // namespace vqxs

// Saves one table's records of [from, to] into the Firebird file target_path (created when
// missing, added to otherwise) before the caller deletes that range: the target is opened, then
// it and the cache (db, NULL: the main database) are locked, waiting; the table of that type
// and name is copied (a table that does not exist copies nothing); both are released and the
// target closed. A target that cannot be opened is 0x30000008 "cannot open data file for
// writing: %s"; a failed close deletes the target and is 0x30000010 "cannot close data file:
// %s"; any other failure releases what was taken, closes the target and answers its code. The
// target is deleted after a failure only when this call created it: a file an earlier save made
// keeps what it held.
int vqxs_db_save_range(vqxdb_t *db, const char *target_path, const char *table_name, int table_type,
                       int32_t from, int32_t to);

// db NULL or the engine's handle: vqxs_db_cache_close of the engine's object; another handle
// is flushed and closed.
void vqxs_db_close(vqxdb_t *db);

// Returns the handle to its empty state (closing it when it is still open) and forgets a
// pending update: the module's state at every engine open.
void vqxs_db_reset(vqxdb_t *db);

// The engine's records of the main database.
#define VQXS_DB_SITE_EVENT_TABLE "site_event"
#define VQXS_DB_SITE_EVENT_TEXT 257
#define VQXS_DB_SITE_EVENT_SIZE 261 // time, then the text
#define VQXS_DB_LOGIN_USER 33
#define VQXS_DB_LOGIN_PEER 65
#define VQXS_DB_LOGIN_SIZE 103 // time, status byte, user, peer

// A site event (type 14) with the time and text (cut to 256 characters), buffered; flush
// writes it out at once.
int vqxs_db_site_event(vqxdb_t *db, uint32_t time, const char *text, bool flush);
// A key and value of a key/info table (type 12) such as "info", buffered.
int vqxs_db_info_set(vqxdb_t *db, const char *table, const char *key, const char *value,
                     bool flush);
// A login record (type 11) into the named table, buffered.
int vqxs_db_login_record(vqxdb_t *db, const char *table, uint32_t time, uint8_t status,
                         const char *user, const char *peer, bool flush);
