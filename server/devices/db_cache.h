// The data cache: the engine's main measurement database "cache_fdb.dat", a Firebird file
// opened through the database layer, and the writers that put one record into it.
//
// The module holds the process-wide handle of the main database (vqxs_db_main); the server
// object opens it at engine start and restart and closes it at stop. Writers given no handle
// write into it.
//
// Locks: the main handle's guard (module-wide reader-writer lock) first: its open and close
// take it exclusively, the writers shared, so that engine threads that write (connections,
// the main thread) never meet a handle a restart is closing or reopening. Then a direct write
// takes the database's own lock (forced) around table open, append and sync; a buffered write
// takes only the database's buffer mutex (inside the buffered append). The caller may hold the
// server lock and the configuration mutex; the open reads the configuration's paths under its
// paths lock. The cache lock (vqxs_db_cache_lock) is the database's own lock and takes no
// guard: its holders are commands under the server lock and threads the engine stops before it
// closes the handle. The save before a delete locks its target file, then the cache.
#pragma once

#include <cstdint>

#include "db/vqxdb.h"

namespace vqxs {
class config;
}

#define VQXS_DB_CACHE_FILE "cache_fdb.dat"

// The main measurement database handle (closed while the engine is not open).
vqxdb_t *vqxs_db_main(void);

// Opens "fdb:" + path as the main database: defer-update flag, the engine's open options, then
// the statistics byte. A file whose schema is older answers 0 with the handle closed and its
// update-pending byte set: the engine migrates it before it runs. A file that cannot be opened
// as a database (the open reports the store broken: empty, cut short, not a database, damaged
// pages or transaction inventory) is moved aside once and a new one created, both logged; a
// file another process holds is left in place. Failures are recorded
// as 0x30000008 "cannot open cache file <%s>". create: the file did not exist before the call.
int vqxs_db_cache_open(vqxdb_t *db, vqxs::config *config, const char *path, bool create);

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

// Writes one record of the given type into the table name (created when missing); db NULL
// is the main database. buffered: through the buffered append; otherwise under the database's
// lock: table open, append, sync. flush: then the buffered records of that name are written
// out. Answers 0; a failed direct write records 0x30000010 "cannot write data file: %s"; a
// buffered append's own code is answered unchanged (170 while the database is busy).
int vqxs_db_write(vqxdb_t *db, int type, const char *name, int size, const void *record,
                  bool buffered, bool flush);

// ---- the data cache lock ----
//
// The cache lock is the database's own lock (vqxdb_lock): one holder at a time, recursive in
// the holding thread. Callers that must not stall behind maintenance (client commands that read
// the cache, direct writers) lock in mode VQXS_DB_LOCK_SHARED: while a copy or a check of the
// file runs (the handle's exclusive depth) or a version update is pending, they are answered
// busy at once. Maintenance-like work (deleting a range, saving it first) locks in mode
// VQXS_DB_LOCK_EXCLUSIVE and waits for the lock whatever runs.
#define VQXS_DB_LOCK_SHARED 0
#define VQXS_DB_LOCK_EXCLUSIVE 1

// db NULL is the main database. 0; busy is 0x30000029 after the notice "db busy"; another
// failure is recorded as 0x30000003 "cannot lock cache data file" with its code.
int vqxs_db_cache_lock(vqxdb_t *db, int mode);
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

// Flushes and closes the main database (its buffered records are written first).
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
