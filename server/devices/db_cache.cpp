/*
 * Opens, closes, writes and queries the measurement database, with one process-wide main cache
 * that most functions use when given a null handle. Opening checks the file, registers the cache
 * and starts its maintenance thread; a file that is not a usable database is moved aside once and
 * replaced. Typed writers build fixed-layout records and pass them to one common writer, which
 * stores them directly or through a buffer and then lowers the pending archive mark if the record
 * is older. When maintenance holds the file, buffered records stay queued and a flush request
 * wakes the thread. A shared guard keeps the main handle open while writers use it, and a separate
 * mutex covers the set of open caches and their semaphores. The rest works out report periods,
 * lists archive files and cleans file names.
 */
#include "devices/db_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/convert.h"
#include "common/list.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/copy.h"
#include "db/record.h"
#include "db/table_types.h"
#include "db/tablelist.h"
#include "devices/db_maint.h"
#include "devices/db_recovery.h"
#include "records/command_records.h"

namespace fs = std::filesystem;

namespace {

// The constructor initialises the main cache before main() runs, so a call that comes before any
// open finds a closed handle rather than undefined fields.
struct main_cache_holder {
    vqxs_db_cache_t cache;
    main_cache_holder() { vqxs_db_cache_init(&cache); }
};
main_cache_holder g_main;
vqxdb_t &g_main_db = g_main.cache.db;

// Held shared by the writers of the main handle, exclusively by its open, close and reset.
std::shared_mutex g_main_guard;

// For a handle other than the main one this is an empty lock that holds nothing, so callers can
// use the same code for both. std::shared_mutex is not recursive: a function that runs under one
// of these holds must not take another.
std::unique_lock<std::shared_mutex> hold_exclusive(vqxdb_t *db) {
    return db == &g_main_db ? std::unique_lock<std::shared_mutex>(g_main_guard)
                            : std::unique_lock<std::shared_mutex>();
}

std::shared_lock<std::shared_mutex> hold_shared(vqxdb_t *db) {
    return db == &g_main_db ? std::shared_lock<std::shared_mutex>(g_main_guard)
                            : std::shared_lock<std::shared_mutex>();
}

// The cache objects that are open (the engine's and those of tests), so that a writer given a
// bare handle knows whether it writes into a data cache, and a flush request may wake the
// thread only while its semaphore lives.
std::mutex g_open_mutex;
// Changed and searched under g_open_mutex. A cache joins it before its thread starts and leaves it
// before its semaphore is destroyed in vqxs_db_cache_close.
std::set<vqxs_db_cache_t *> g_open;

// The main cache is returned whether it is open or not. For any other handle the computed pointer
// is merely looked up in the set, and is handed out only if a cache really is registered there.
vqxs_db_cache_t *open_cache_of(vqxdb_t *db) {
    if (db == &g_main_db) return &g_main.cache;
    std::lock_guard<std::mutex> g(g_open_mutex);
    auto *c = vqxs_db_cache_of(db);
    return g_open.count(c) != 0 ? c : nullptr;
}

// Closes the handle (its buffered records written first) under the main guard.
void db_cache_close_handle(vqxdb_t *db) {
    // Waits until the writers that hold the main handle shared have finished, so none of them
    // loses the handle in the middle of a write.
    auto hold = hold_exclusive(db);
    vqxdb_close(db);
}

// Serialises the lowering of the archive time to apply with its promotion by the thread.
std::mutex g_archive_mark_mutex;

// Eleven tries with ten pauses of one second between them: a rotation gives up after roughly 10 s.
constexpr int ROTATE_TRIES = 11;
constexpr uint32_t ROTATE_PAUSE_MS = 1000;

// The watchdog of the open engine, when there is one: long database steps hold an action
// entry in it so that a hang shows which step it was.
std::unique_ptr<vqxs::watchdog::action_guard> watch(int32_t code, const char *text) {
    // Watching is an aid, not a condition: with no engine, or when the entry cannot be made, the
    // result is null and the database step runs without it.
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd == nullptr) return nullptr;
    try {
        return std::make_unique<vqxs::watchdog::action_guard>(*wd, code, 0, 0, text);
    } catch (...) {
        return nullptr;
    }
}

// Gives an empty string instead of null, so the result can go straight into a %s.
const char *path_of(vqxdb_t *db) {
    const char *p = vqxdb_get_path(db);
    return p != nullptr ? p : "";
}

// "cache_YYMMDD-hhmmss.dat" of the current local time, else "cache_old.dat".
std::string rotation_name() {
    // 5 March 2024, 07:08:09 gives cache_240305-070809.dat (tm_year is 124, and 124 % 100 is 24).
    uint32_t now = sys_time_now();
    struct tm tm {};
    char name[64];
    if (sys_localtime(&tm, &now) == 0) {
        std::snprintf(name, sizeof name, "cache_%02d%02d%02d-%02d%02d%02d.dat", tm.tm_year % 100,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    } else {
        std::snprintf(name, sizeof name, "cache_old.dat");
    }
    return name;
}

} // namespace

vqxs_db_cache_t *vqxs_db_cache_main(void) {
    return &g_main.cache;
}

vqxdb_t *vqxs_db_main(void) {
    return &g_main_db;
}

// For the main handle this answers its cache even while the file is closed; for others, null
// unless the cache is open.
vqxs_db_cache_t *vqxs_db_cache_find(vqxdb_t *db) {
    return db != nullptr ? open_cache_of(db) : nullptr;
}

// Overwrites every field without releasing anything, so a cache that is in use has to go through
// vqxs_db_cache_close first, as vqxs_db_reset does.
void vqxs_db_cache_init(vqxs_db_cache_t *cache) {
    vqxdb_init(&cache->db);
    cache->config = nullptr;
    sys_thread_init(&cache->thread);
    sys_semaphore_init(&cache->wake);
    cache->quit = 0;
    cache->archive_time = VQXS_DB_MARK_UNSET;
    cache->archive_time_apply = VQXS_DB_MARK_UNSET;
    cache->next_archive_check = VQXS_DB_MARK_UNSET;
    cache->last_purge_day = VQXS_DB_MARK_UNSET;
    cache->last_archive_backup = VQXS_DB_MARK_UNSET;
    cache->backup_start = VQXS_DB_MARK_UNSET;
    cache->backup_end = VQXS_DB_MARK_UNSET;
    cache->last_backup = VQXS_DB_MARK_UNSET;
    cache->last_autocheck_write = 0;
    cache->last_future_check = -1;
    cache->stop = 0;
    cache->restore = 0;
    cache->archive_backup_current = 0;
    cache->previous_backup_complete = 1;
    cache->path[0] = '\0';
}

namespace {

// Adapts the maintenance loop to the untyped argument of a thread entry point.
int db_cache_thread_main(void *arg) {
    return vqxs_db_thread(static_cast<vqxs_db_cache_t *>(arg));
}

// The steps of a successful open of the file: semaphore, future-data check, cache mode,
// autocheck read, thread. On failure the file is closed again and the code answered.
int db_cache_start(vqxs_db_cache_t *cache, const char *path) {
    vqxdb_t *db = &cache->db;
    cache->quit = 0;
    // Comes before the registration and the thread: from the moment the cache is in g_open, a
    // flush request may post this semaphore.
    int rc = sys_semaphore_create(&cache->wake, 0, nullptr);
    if (rc != 0) {
        db_cache_close_handle(db);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot allocate/initialize system resources");
    }
    // Runs while the thread does not exist yet and statistics are still off; a failure here
    // refuses the file.
    rc = vqxs_db_check_future_data(cache, 1);
    if (rc != 0) {
        sys_semaphore_destroy(&cache->wake);
        db_cache_close_handle(db);
        return rc;
    }
    // Cache mode: the newest-time statistics of the measurement tables are kept from now on.
    db->statistics = 1;
    rc = vqxs_db_autocheck_read(cache);
    // Lost change markers do not stop the start: the cache opens with a warning.
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "cache file <%s>: change markers not restored (0x%08X)", path,
                 static_cast<unsigned>(rc));
    {
        // Registered before the thread starts, so a write through the bare handle finds its cache
        // from the thread's first moment.
        std::lock_guard<std::mutex> g(g_open_mutex);
        g_open.insert(cache);
    }
    rc = sys_thread_create(&cache->thread, db_cache_thread_main, cache, 1);
    // Undoes the steps in reverse: out of the set, then the semaphore, then the file. The caller
    // gets a closed cache and an error.
    if (rc != 0) {
        {
            std::lock_guard<std::mutex> g(g_open_mutex);
            g_open.erase(cache);
        }
        sys_semaphore_destroy(&cache->wake);
        db_cache_close_handle(db);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot allocate/initialize system resources");
    }
    return 0;
}

} // namespace

int vqxs_db_cache_open(vqxs_db_cache_t *cache, vqxs::config *config, const char *path,
                       bool restore) {
    if (cache == nullptr) cache = &g_main.cache;
    if (path == nullptr || path[0] == '\0')
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE, "cannot open cache file <%s>", "");
    // The limit covers the prefix too, so the path itself may have at most VQXS_DB_CACHE_PATH_MAX
    // - 4 characters.
    std::string location = std::string("fdb:") + path;
    if (location.size() > VQXS_DB_CACHE_PATH_MAX)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, SYS_ERROR_INVALID_PARAMETER,
                                  "cannot open cache file <%s>", path);
    // An object still open from an earlier run is closed first.
    if (cache->db.ops != nullptr || sys_thread_is_joinable(&cache->thread))
        vqxs_db_cache_close(cache);
    auto entry = watch(VQXS_ACTION_CACHE_OPEN, path);
    // A new main database keeps per-day checksums, as the version update makes an old one do.
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.checksum_default = 1;
    // Runs at most twice. The second pass comes after a rotation, which sets restore, and with
    // restore set a broken file is reported instead of being moved again.
    for (;;) {
        // Each pass starts from a fresh object, so nothing of a failed open is carried into the
        // next one.
        vqxs_db_cache_init(cache);
        cache->config = config;
        cache->restore = restore ? 1 : 0;
        std::snprintf(cache->path, sizeof cache->path, "%s", location.c_str());
        int rc =
            vqxs_db_open_guarded(&cache->db, location.c_str(), &options, VQXDB_OPEN_DEFER_UPDATE);
        if (rc == 0) {
            // vqxs_db_open_guarded has just switched the statistics on; db_cache_start turns them
            // on again at the proper point.
            cache->db.statistics = 0; // cache mode begins after the future-data check
            vqxs_log(SYS_LOG_NOTICE, "cache file open <%s>", path);
            return db_cache_start(cache, path);
        }
        // Answered as success although nothing was started: there is no thread, no semaphore and
        // no cache mode. The caller has to look at update_pending to tell this from a normal open.
        if (rc == VQXDB_E_UPDATE_NEEDED && cache->db.update_pending) {
            vqxs_log(SYS_LOG_NOTICE, "cache file <%s> needs a version update", path);
            return 0;
        }
        // The store answers 0x20000009 for every way a file fails to be a database (empty, cut
        // short, not a database, damaged pages or transaction inventory): such a file is moved
        // aside once and a new one made, which the thread refills. Other failures (a file
        // another process holds, no access) leave the file where it is and stop the start.
        if (rc == VQXDB_E_BROKEN && !restore) {
            vqxs_log(SYS_LOG_ERROR, "cache file <%s> cannot be opened as a database (0x%08X)", path,
                     static_cast<unsigned>(rc));
            // If the file cannot be moved, the rotation's code replaces the open's in the error
            // below.
            int rrc = vqxs_db_cache_rotate(config, path);
            if (rrc == 0) {
                // Does two things: the next pass stores it in the cache as the restore flag, and
                // it rules out a second rotation.
                restore = true;
                vqxs_log(SYS_LOG_WARNING, "cache file <%s> created anew", path);
                continue;
            }
            rc = rrc;
        }
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot open cache file <%s>", path);
    }
}

// The order matters: stop the thread, save the markers, withdraw the cache from flush requests,
// close the file. Each step relies on the one before, because the thread and the marker write both
// need an open database.
int vqxs_db_cache_close(vqxs_db_cache_t *cache) {
    if (cache == nullptr) cache = &g_main.cache;
    auto entry = watch(VQXS_ACTION_CACHE_MAINTENANCE, cache->path);
    cache->stop = 1;
    if (sys_thread_is_joinable(&cache->thread)) {
        // Set before the post, so that the thread finds the flag when the semaphore wakes it.
        cache->quit = 1;
        sys_semaphore_post(&cache->wake);
        sys_thread_join(&cache->thread, nullptr);
    }
    // The join above means the thread can no longer change the markers. A cache whose statistics
    // are off did not reach cache mode and has no markers to save.
    if (cache->db.ops != nullptr && cache->db.statistics) vqxs_db_autocheck_write(cache, 1);
    sys_thread_close(&cache->thread);
    {
        // No flush request posts the semaphore from here on.
        std::lock_guard<std::mutex> g(g_open_mutex);
        g_open.erase(cache);
        sys_semaphore_destroy(&cache->wake);
    }
    db_cache_close_handle(&cache->db);
    return 0;
}

int vqxs_db_open_guarded(vqxdb_t *db, const char *location, const vqxdb_open_options_t *options,
                         uint32_t flags) {
    // Held across the whole open, so a writer of the main handle sees it either closed or
    // completely open.
    auto hold = hold_exclusive(db);
    int rc = vqxdb_open(db, location, 0, options, flags);
    // The newest-time statistics of measurement tables are kept from the open on.
    if (rc == 0) db->statistics = 1;
    return rc;
}

// Moves the file into the configured data directory under a time-stamped name. The file's own
// content is not touched, so it can still be examined later.
int vqxs_db_cache_rotate(vqxs::config *config, const char *path) {
    if (path == nullptr || path[0] == '\0') return SYS_ERROR_INVALID_PARAMETER;
    std::error_code ec;
    // With no file there is nothing to move, and the caller can go on to create one.
    if (!fs::exists(path, ec)) return 0;
    std::string dir;
    if (config != nullptr) {
        // The directory is copied into a string of its own before the paths are unlocked, so no
        // pointer into the settings is used afterwards.
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(config);
        if (st != nullptr && st->dir_data != nullptr) dir = st->dir_data;
        vqxs_config_unlock_paths(config);
    }
    // With no configured directory the file stays beside its old place: /var/db/main.dat goes to
    // /var/db, and a bare main.dat, whose parent is empty, to the current directory.
    if (dir.empty()) dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";

    std::string target;
    int rc = 0;
    for (int i = 0; i < ROTATE_TRIES; ++i) {
        if (i > 0) sys_sleep(ROTATE_PAUSE_MS);
        // Named at each try: a name an earlier rotation of the same second took is refused,
        // and the next try, a second later, has a name of its own.
        target = dir + "/" + rotation_name();
        // A file moved aside earlier is never replaced.
        rc = sys_file_rename_noreplace(path, target.c_str());
        if (rc == 0) {
            vqxs_log(SYS_LOG_WARNING, "damaged cache file <%s> moved to <%s>", path,
                     target.c_str());
            return 0;
        }
    }
    vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot move cache file <%s> to <%s>",
                       path, target.c_str());
    return rc;
}

// The common way in for records. A buffered write appends to the table's buffer; a direct one
// takes the file lock, appends and syncs. Either way the archive mark is looked at next, and an
// optional flush comes last.
int vqxs_db_write(vqxdb_t *db, int type, const char *name, int size, const void *record,
                  bool buffered, bool flush) {
    if (db == nullptr) db = &g_main_db;
    // Taken before the handle is examined, so the main database cannot be closed between the check
    // for an open file and the write.
    auto hold = hold_shared(db);
    if (name == nullptr || record == nullptr || size <= 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "cannot write data file: %s",
                              "bad record");
    if (db->ops == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, "cannot write data file: %s",
                              "database not open");
    int rc;
    if (buffered) {
        rc = vqxdb_buffer_append(db, type, name, nullptr, record, size);
        if (rc != 0) return rc;
    } else {
        // Never stalls behind maintenance: busy goes back to the caller, which decides.
        rc = vqxs_db_cache_lock(db, VQXS_DB_LOCK_NOWAIT);
        if (rc != 0) return rc;
        vqxdb_table_t *table = nullptr;
        rc = vqxdb_table_open(db, &table, type, name, nullptr);
        if (rc == 0) rc = vqxdb_table_append(db, table, record);
        if (rc == 0) rc = vqxdb_sync(db);
        // Reached after a failure of any step above as well, so the lock is released on every
        // path.
        vqxdb_unlock(db);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write data file: %s", path_of(db));
    }
    // Done as soon as the record is accepted, without waiting for the flush: a record that stays
    // buffered for a while still marks its time for archiving.
    if (vqxs_db_cache_t *cache = open_cache_of(db); cache != nullptr)
        vqxs_db_update_archive_time(cache, type, name, record);
    if (flush) {
        rc = vqxdb_buffer_flush(db, name);
        if (rc == SYS_ERROR_BUSY) {
            // Maintenance holds the file (a restore, a copy): the records stay buffered and
            // the maintenance thread writes them once it is done.
            vqxs_log(SYS_LOG_NOTICE, "db busy, flush of <%s> deferred", name);
            // A deferred flush counts as success if the request could be registered, since the
            // record is already in the buffer.
            return vqxs_db_flush_request(db, name);
        }
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write data file: %s", path_of(db));
    }
    return 0;
}

// Any wait value other than VQXS_DB_LOCK_NOWAIT waits for the lock. Busy is an expected outcome:
// it is logged as a notice and becomes VQXS_E_BUSY, the code that vqxs_db_add_device_sn checks for
// before it falls back to the buffer.
int vqxs_db_cache_lock(vqxdb_t *db, int wait) {
    if (db == nullptr) db = &g_main_db;
    int rc = vqxdb_lock(db, wait != VQXS_DB_LOCK_NOWAIT);
    if (rc == 0) return 0;
    if (rc == SYS_ERROR_BUSY) return vqxs_error_set(SYS_LOG_NOTICE, VQXS_E_BUSY, "db busy");
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot lock cache data file");
}

int vqxs_db_cache_unlock(vqxdb_t *db) {
    if (db == nullptr) db = &g_main_db;
    int rc = vqxdb_unlock(db);
    if (rc == 0) return 0;
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot unlock cache data file");
}

// Copies one table's records of a time range into another database file, which is created if
// needed. Both files are locked during the copy; the first error wins, and a file created by this
// call is deleted when the call fails.
int vqxs_db_save_range(vqxdb_t *db, const char *target_path, const char *table_name, int table_type,
                       int32_t from, int32_t to) {
    if (db == nullptr) db = &g_main_db;
    if (target_path == nullptr || target_path[0] == '\0' || table_name == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL,
                              "cannot open data file for writing: %s",
                              target_path != nullptr ? target_path : "");
    // A file an earlier save left holds data deleted since: a failure here never removes it.
    std::error_code ec;
    bool created = !fs::exists(target_path, ec);
    vqxdb_t target;
    vqxdb_init(&target);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    std::string location = std::string("fdb:") + target_path;
    int rc = vqxdb_open(&target, location.c_str(), 0, &options, 0);
    if (rc != 0) {
        vqxdb_close(&target);
        if (created) sys_file_delete(target_path);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot open data file for writing: %s", target_path);
    }
    // The target is locked first and the cache last, and the cache is released first, so the
    // running system is held up no longer than the copy itself takes.
    rc = vqxdb_lock(&target, true);
    if (rc == 0) {
        rc = vqxs_db_cache_lock(db, VQXS_DB_LOCK_EXCLUSIVE);
        if (rc == 0) {
            vqxdb_table_t *table = vqxdb_table_find(db, table_type, table_name);
            // A table that does not exist is no error: the call succeeds with nothing copied.
            if (table != nullptr) rc = vqxdb_copy(&target, db, table, from, to, false, nullptr);
            int urc = vqxs_db_cache_unlock(db);
            if (rc == 0) rc = urc;
        }
        int urc = vqxdb_unlock(&target);
        if (rc == 0) rc = urc;
    }
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                           "cannot save table <%s> into data file: %s", table_name, target_path);
        vqxdb_close(&target);
        if (created) sys_file_delete(target_path);
        return rc;
    }
    // The close is checked like the steps before it: if it fails, the save is reported as failed.
    rc = vqxdb_close(&target);
    if (rc != 0) {
        if (created) sys_file_delete(target_path);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot close data file: %s", target_path);
    }
    return 0;
}

// The main handle always takes the cache route, since open_cache_of returns its cache whether open
// or not. A bare handle without a registered cache is just closed, and one that is not open is
// left alone.
void vqxs_db_close(vqxdb_t *db) {
    if (db == nullptr) db = &g_main_db;
    if (vqxs_db_cache_t *cache = open_cache_of(db); cache != nullptr) {
        vqxs_db_cache_close(cache);
        return;
    }
    if (db->ops == nullptr) return;
    auto entry = watch(VQXS_ACTION_CACHE_MAINTENANCE, path_of(db));
    db_cache_close_handle(db);
}

// Like vqxs_db_close, but the object is initialised again afterwards, so all marks and flags are
// back at their starting values.
void vqxs_db_reset(vqxdb_t *db) {
    if (db == nullptr) db = &g_main_db;
    if (vqxs_db_cache_t *cache = open_cache_of(db); cache != nullptr) {
        vqxs_db_cache_close(cache);
        vqxs_db_cache_init(cache);
        return;
    }
    db_cache_close_handle(db);
    vqxdb_init(db);
}

// This writer and the next two encode a record by its column names and then write it buffered. An
// encoding failure is returned before anything reaches the buffer.
int vqxs_db_site_event(vqxdb_t *db, uint32_t time, const char *text, bool flush) {
    uint8_t rec[VQXS_DB_SITE_EVENT_SIZE];
    int rc =
        vqxdb_record_encode(VQXDB_TYPE_SITE_EVENT, rec, sizeof rec, {{"t", time}, {"event", text}});
    if (rc != 0) return rc;
    return vqxs_db_write(db, VQXDB_TYPE_SITE_EVENT, VQXS_DB_SITE_EVENT_TABLE, sizeof rec, rec, true,
                         flush);
}

int vqxs_db_info_set(vqxdb_t *db, const char *table, const char *key, const char *value,
                     bool flush) {
    uint8_t rec[VQXDB_KEY_INFO_RECORD_SIZE];
    int rc = vqxdb_record_encode(VQXDB_TYPE_INFO, rec, sizeof rec,
                                 {{"key_col", key}, {"info_col", value}});
    if (rc != 0) return rc;
    return vqxs_db_write(db, VQXDB_TYPE_INFO, table, sizeof rec, rec, true, flush);
}

int vqxs_db_login_record(vqxdb_t *db, const char *table, uint32_t time, uint8_t status,
                         const char *user, const char *peer, bool flush) {
    uint8_t rec[VQXS_DB_LOGIN_SIZE];
    int rc = vqxdb_record_encode(
        VQXDB_TYPE_LOGIN, rec, sizeof rec,
        {{"t", time}, {"status", status}, {"username", user}, {"from_str", peer}});
    if (rc != 0) return rc;
    return vqxs_db_write(db, VQXDB_TYPE_LOGIN, table, sizeof rec, rec, true, flush);
}

// ---- time markers ----

int vqxs_db_time_read(vqxs_db_cache_t *cache, int32_t *out, const char *name) {
    // The caller's variable is written only on success, so a default placed there survives a
    // failed read.
    if (cache == nullptr) cache = &g_main.cache;
    int32_t v = 0;
    int rc = (out == nullptr || name == nullptr)
                 ? static_cast<int>(SYS_ERROR_INVALID_PARAMETER)
                 : vqxdb_name_time_get(&cache->db, VQXS_DB_LOG_TABLE, name, &v, true);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot read time from db");
    *out = v;
    return 0;
}

// Does not take the main guard: vqxs_db_update_archive_time calls this while vqxs_db_write already
// holds it shared, and one thread must not lock it twice.
int vqxs_db_time_write(vqxs_db_cache_t *cache, int32_t t, const char *name) {
    if (cache == nullptr) cache = &g_main.cache;
    int rc = name == nullptr ? static_cast<int>(SYS_ERROR_INVALID_PARAMETER)
                             : vqxdb_name_time_set(&cache->db, VQXS_DB_LOG_TABLE, name, t);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write time to db");
    return 0;
}

// ---- typed writers ----

namespace {

// Copies text into a field of size bytes, cut to size - 1 characters, zero-padded.
void db_cache_field(uint8_t *field, size_t size, const char *text) {
    // Clearing the whole field first keeps stray memory out of the file, and copying at most size
    // - 1 bytes leaves a terminator. Null text gives an empty field.
    std::memset(field, 0, size);
    if (text != nullptr) std::memcpy(field, text, strnlen(text, size - 1));
}

// Stores the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// unsigned copy keeps the shifts well defined for negative times.
void db_cache_put_time(uint8_t *at, int32_t t) {
    const uint32_t u = static_cast<uint32_t>(t);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

int32_t db_cache_get_time(const uint8_t *at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 |
                                static_cast<uint32_t>(at[3]) << 24);
}

// True when table name (type 17) holds a record at exactly t with the same text. A cache busy
// with maintenance is not waited for: the check is skipped.
bool db_cache_text_exists(vqxdb_t *db, const char *name, int32_t t, const uint8_t *record) {
    // A try, not a wait. Without the check the worst outcome is a repeated line, while waiting
    // would hold the caller up for as long as maintenance runs.
    if (vqxdb_lock(db, false) != 0) {
        sys_log_debug(nullptr, "db", "write text <%s>: cache busy, no duplicate check", name);
        return false;
    }
    bool found = false;
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_TEXT, name);
    if (table != nullptr) {
        list_t rows;
        list_init(&rows, true);
        if (vqxdb_table_read(db, table, t, t, &rows, nullptr) == 0) {
            for (list_node_t *n = list_first(&rows); n != nullptr && !found; n = n->next) {
                const auto *row = static_cast<const uint8_t *>(n->data);
                if (db_cache_get_time(row) != t) continue;
                // Compares from byte 4, behind the time, and strncmp stops at the terminator, so
                // the padding plays no part.
                found =
                    strncmp(reinterpret_cast<const char *>(row + 4),
                            reinterpret_cast<const char *>(record + 4), VQXS_DB_TEXT_SIZE - 4) == 0;
            }
        }
        list_destroy(&rows);
    }
    vqxdb_unlock(db);
    return found;
}

// Whether a stored row holds the record's values in every column of its type (texts up to
// their terminator).
bool db_cache_same_row(const vqxdb_type_row_t *row, const uint8_t *stored, const uint8_t *record) {
    // Numbers and times are compared byte for byte over the column's width. The time is one of
    // these columns, so db_cache_free_second has to put the candidate second into the record
    // before each comparison.
    for (const vqxdb_field_t &f : row->fields) {
        const auto *a = reinterpret_cast<const char *>(stored + f.offset);
        const auto *b = reinterpret_cast<const char *>(record + f.offset);
        if (f.kind == 's' ? strncmp(a, b, f.width) != 0 : memcmp(a, b, f.width) != 0) return false;
    }
    return true;
}

// The first second from the record's own on (at most VQXS_DB_OCCURRENCE_SPREAD later) at which
// the table holds no row equal to the record with that time; the record's time when the table
// cannot be read. The caller holds the cache lock.
int32_t db_cache_free_second(vqxdb_t *db, vqxdb_table_t *table, const vqxdb_type_row_t *row,
                             int offset, std::vector<uint8_t> &record) {
    const int32_t t = db_cache_get_time(record.data() + offset);
    list_t rows;
    list_init(&rows, true);
    int32_t free = t;
    // One read covers the whole span, and the candidates are then tried in memory. If equal rows
    // hold seconds 1000 and 1001, a record for 1000 gets 1002.
    if (vqxdb_table_read(db, table, t, t + VQXS_DB_OCCURRENCE_SPREAD, &rows, nullptr) == 0) {
        for (int32_t s = t; s <= t + VQXS_DB_OCCURRENCE_SPREAD; ++s) {
            db_cache_put_time(record.data() + offset, s);
            bool taken = false;
            for (list_node_t *n = list_first(&rows); n != nullptr && !taken; n = n->next)
                taken =
                    db_cache_same_row(row, static_cast<const uint8_t *>(n->data), record.data());
            // Set before the test, so when every second is taken the result is the last one tried,
            // t + VQXS_DB_OCCURRENCE_SPREAD, and the record is written there beside its equal.
            free = s;
            if (!taken) break;
        }
    }
    list_destroy(&rows);
    // The loop leaves its last candidate in the record; this makes the record agree with the
    // returned second in every case.
    db_cache_put_time(record.data() + offset, free);
    return free;
}

} // namespace

// Writes a record that must stay distinct from equal ones: if the table already has the same row
// at that second, the time is moved forward to a free one. The search and the append happen under
// one file lock, so no other writer can take the second in between.
int vqxs_db_write_occurrence(vqxdb_t *db, int type, const char *name, int size, const void *record,
                             int32_t *written) {
    if (db == nullptr) db = &g_main_db;
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    const int offset = vqxs_db_archive_time_offset(type);
    // Refuses types without a known time column, because there would be nothing to move, and
    // records shorter than their type, because the comparison would read past the end.
    if (name == nullptr || record == nullptr || row == nullptr || offset < 0 ||
        size < row->record_size)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "cannot write data file: %s",
                              "bad record");
    // A copy, because the time may be changed and the caller's record must stay as it was.
    std::vector<uint8_t> rec(static_cast<const uint8_t *>(record),
                             static_cast<const uint8_t *>(record) + size);
    const int32_t asked = db_cache_get_time(rec.data() + offset);
    // Set early, so the caller has a meaningful time even if the second is never searched for.
    if (written != nullptr) *written = asked;
    int rc;
    {
        // This hold ends with the block. The fallback at the end calls vqxs_db_write, which takes
        // the guard itself.
        auto hold = hold_shared(db);
        if (db->ops == nullptr)
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE,
                                  "cannot write data file: %s", "database not open");
        // Records still buffered for the table are rows the check has to see; when they cannot
        // be written now they stay buffered and the check goes without them. Flushed before the
        // handle's lock is taken: a flush may wait for another one that leads the group, and
        // that one needs the lock.
        if (vqxdb_buffer_flush(db, name) != 0)
            sys_log_debug(nullptr, "db", "record of <%s>: buffered records not written", name);
        if (vqxdb_lock(db, false) != 0) {
            rc = VQXS_E_BUSY;
        } else {
            vqxdb_table_t *table = nullptr;
            rc = vqxdb_table_open(db, &table, type, name, nullptr);
            if (rc == 0) {
                const int32_t t = db_cache_free_second(db, table, row, offset, rec);
                if (t != asked)
                    sys_log_debug(nullptr, "db",
                                  "record of <%s> at %ld written at %ld: an equal one holds "
                                  "its second",
                                  name, long(asked), long(t));
                if (written != nullptr) *written = t;
                rc = vqxdb_table_append(db, table, rec.data());
            }
            if (rc == 0) rc = vqxdb_sync(db);
            vqxdb_unlock(db);
        }
    }
    // The archive mark is updated here because the direct append bypasses vqxs_db_write; it uses
    // the time actually written.
    if (rc == 0) {
        if (vqxs_db_cache_t *cache = open_cache_of(db); cache != nullptr)
            vqxs_db_update_archive_time(cache, type, name, rec.data());
        return 0;
    }
    // Maintenance holds the cache, or the direct write failed: the record is buffered as it is
    // (unchecked), to be written by the next flush.
    if (rc == VQXS_E_BUSY)
        vqxs_log(SYS_LOG_NOTICE, "db busy, record of <%s> buffered unchecked", name);
    else
        vqxs_log(SYS_LOG_WARNING, "record of <%s> not written (%08x), buffered", name,
                 unsigned(rc));
    // If the search already ran, the copy carries the moved time, so the second reported through
    // written is also that of the buffered record.
    return vqxs_db_write(db, type, name, size, rec.data(), true, true);
}

// Writes a line of text at a given second, by default skipping one that the table already holds at
// that same second. Leaving out an existing line counts as success. The record itself always goes
// through the buffer.
int vqxs_db_write_text(vqxdb_t *db, const char *name, const char *text, int32_t time, bool flush,
                       bool no_check) {
    if (db == nullptr) db = &g_main_db;
    if (name == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "cannot write data file: %s",
                              "no table name");
    // 0 and -1 both stand for the current time.
    if (time == 0 || time == -1) time = static_cast<int32_t>(sys_time_now());
    uint8_t record[VQXS_DB_TEXT_SIZE];
    db_cache_put_time(record, time);
    db_cache_field(record + 4, VQXS_DB_TEXT_SIZE - 4, text);
    if (!no_check && db->ops != nullptr && db_cache_text_exists(db, name, time, record)) return 0;
    int rc = vqxs_db_write(db, VQXDB_TYPE_TEXT, name, sizeof record, record, true, false);
    if (rc == SYS_ERROR_BUSY) return rc;
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot write data file: %s", path_of(db));
    if (flush) {
        rc = vqxdb_buffer_flush(db, name);
        if (rc == SYS_ERROR_BUSY) {
            vqxs_log(SYS_LOG_NOTICE, "db busy, flush of <%s> deferred", name);
            return vqxs_db_flush_request(db, name);
        }
        // The flush is followed by a sync before success is reported, so a caller who asked for a
        // flush gets an answer for both steps.
        if (rc == 0) rc = vqxdb_sync(db);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot flush cache data file");
    }
    return 0;
}

int vqxs_db_add_device_sn(vqxdb_t *db, int32_t valid_from, int32_t valid_to, const char *table,
                          const char *device_type, const char *serial) {
    if (db == nullptr) db = &g_main_db;
    if (table == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "cannot add device sn to db: %s",
                              "no table name");
    // Layout: valid-from time at byte 0, valid-to time at 4, device type at 8, then the serial
    // number in a field of the same size as the type.
    uint8_t record[VQXS_DB_SN_SIZE];
    db_cache_put_time(record, valid_from);
    // An end of 0 means the entry is still in force and is stored as the open-end value.
    db_cache_put_time(record + 4, valid_to == 0 ? VQXS_DB_SN_OPEN_END : valid_to);
    db_cache_field(record + 8, VQXS_DB_SN_FIELD, device_type);
    db_cache_field(record + 8 + VQXS_DB_SN_FIELD, VQXS_DB_SN_FIELD, serial);
    // Tried directly first. Only a busy cache leads to the buffered second attempt; any other
    // failure is reported at once.
    int rc = vqxs_db_write(db, VQXDB_TYPE_SN_LOCK, table, sizeof record, record, false, false);
    if (rc == VQXS_E_BUSY) {
        // Kept, not lost: the record waits in the table's buffer for the next flush.
        vqxs_log(SYS_LOG_NOTICE, "add device sn: db busy, record of <%s> deferred", table);
        rc = vqxs_db_write(db, VQXDB_TYPE_SN_LOCK, table, sizeof record, record, true, false);
    }
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot add device sn to db: %s", path_of(db));
    return 0;
}

int vqxs_db_add_camera_image(vqxdb_t *db, int32_t time, const char *table, const char *text1,
                             const char *text2, const char *file) {
    if (db == nullptr) db = &g_main_db;
    if (table == nullptr || file == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "cannot add camera image to db: %s",
                              table == nullptr ? "no table name" : "no image file");
    // Layout: the time in bytes 0-3, then two text fields and the image path, each cut to its
    // field and terminated. Missing texts become empty fields, but a missing path is refused
    // above.
    uint8_t record[VQXS_DB_IMAGE_SIZE];
    db_cache_put_time(record, time);
    uint8_t *at = record + 4;
    db_cache_field(at, VQXS_DB_IMAGE_TEXT1, text1);
    at += VQXS_DB_IMAGE_TEXT1;
    db_cache_field(at, VQXS_DB_IMAGE_TEXT2, text2);
    at += VQXS_DB_IMAGE_TEXT2;
    db_cache_field(at, VQXS_DB_IMAGE_PATH, file);
    // Written directly and without a buffered second attempt: when maintenance holds the cache,
    // the caller gets an error and the record is not kept.
    int rc = vqxs_db_write(db, VQXDB_TYPE_IMAGE, table, sizeof record, record, false, false);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot add camera image to db: %s", path_of(db));
    return 0;
}

// ---- archive bookkeeping ----

int vqxs_db_archive_time_offset(int type) {
    // Gives the byte position of a record's time. Most listed types start with it, as the text
    // records of type 17 do; 23 has it at byte 6 and 27 at byte 68. Types answered with -1 do not
    // affect the archive mark, and vqxs_db_write_occurrence refuses them.
    switch (type) {
    case 2:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 17:
    case 18:
    case 22:
    case 24:
    case 26:
    case 29:
    case 30:
        return 0;
    case 23:
        return 6;
    case 27:
        return 68;
    default:
        return -1;
    }
}

// Notes that a record older than the archive time was written, so that the archive goes back far
// enough to include it. The pending mark only moves down here. The answer is 0 in every case, so
// trouble with the mark does not fail the write that caused it.
int vqxs_db_update_archive_time(vqxs_db_cache_t *cache, int type, const char *name,
                                const void *record) {
    if (cache == nullptr) cache = &g_main.cache;
    const int offset = vqxs_db_archive_time_offset(type);
    if (offset < 0 || record == nullptr) return 0;
    const int32_t t = db_cache_get_time(static_cast<const uint8_t *>(record) + offset);
    // Very old times are raised to this floor, so one record with a wrong clock cannot pull the
    // mark back without limit. The 64-bit arithmetic keeps the subtraction from overflowing.
    const int64_t floor = static_cast<int64_t>(sys_time_now()) - VQXS_DB_ARCHIVE_FLOOR;
    const int32_t a = static_cast<int32_t>(std::max<int64_t>(t, floor));
    std::lock_guard<std::mutex> g(g_archive_mark_mutex);
    // With an archive time of 5000 and a pending mark of 4000, records at 5200 and 4500 change
    // nothing, while one at 3900 lowers the pending mark to 3900 (all above the floor).
    if (a >= std::atomic_ref<int32_t>(cache->archive_time).load()) return 0;
    const int32_t apply = cache->archive_time_apply.load();
    // A pending value below 1 means that none is waiting, so the first late record sets it.
    if (apply >= 1 && a >= apply) return 0;
    cache->archive_time_apply = a;
    vqxs_db_time_write(cache, a, VQXS_DB_MARK_ARCHIVE_APPLY);
    vqxs_log(SYS_LOG_NOTICE, "db archive_time_to_apply: %s, type: %d, name: %s",
             vqxs_log_time(static_cast<uint32_t>(t)).text, type, name != nullptr ? name : "");
    return 0;
}

// Turns the pending mark into the archive time, in memory and in the database. The mutex keeps a
// writer from lowering the mark between the read and the reset, which would lose that writer's
// time.
int vqxs_db_archive_time_promote(vqxs_db_cache_t *cache) {
    if (cache == nullptr) cache = &g_main.cache;
    std::lock_guard<std::mutex> g(g_archive_mark_mutex);
    const int32_t apply = cache->archive_time_apply.load();
    if (apply <= 0) return 0;
    cache->archive_time = apply;
    // Stored before the pending mark is cleared: if the process stops in between, the pending mark
    // is still in the database and the earlier time is not lost.
    int rc = vqxs_db_time_write(cache, apply, VQXS_DB_MARK_ARCHIVE);
    cache->archive_time_apply = 0;
    int rc2 = vqxs_db_time_write(cache, 0, VQXS_DB_MARK_ARCHIVE_APPLY);
    // Both writes are attempted, and the first error is the one reported.
    return rc != 0 ? rc : rc2;
}

// Registers the request with the handle, then wakes the maintenance thread if it has a semaphore.
// Without one the call still succeeds and the request stays registered.
int vqxs_db_flush_request(vqxdb_t *db, const char *prefix) {
    if (db == nullptr) db = &g_main_db;
    int rc = vqxdb_buffer_request_flush(db, prefix);
    if (rc != 0) return rc;
    if (db == &g_main_db) {
        // vqxs_db_cache_close destroys the semaphore under this same mutex, so it cannot disappear
        // between the check and the post.
        std::lock_guard<std::mutex> g(g_open_mutex);
        if (g_main.cache.wake.handle != nullptr) sys_semaphore_post(&g_main.cache.wake);
        return 0;
    }
    std::lock_guard<std::mutex> g(g_open_mutex);
    auto *cache = vqxs_db_cache_of(db);
    // Membership is tested first because the pointer may be read only if it really is an open
    // cache.
    if (g_open.count(cache) != 0 && cache->wake.handle != nullptr) sys_semaphore_post(&cache->wake);
    return 0;
}

// ---- report periods ----

namespace {

struct db_cache_date {
    unsigned y, m, d;
    int wday;
};

// The local calendar date of t (just after local midnight the UTC date is still the day
// before).
int db_cache_local_date(int64_t t, db_cache_date *out) {
    // Times outside the 31-bit range are refused before they are narrowed to 32 bits.
    if (t < 0 || t > 0x7FFFFFFF) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t u = static_cast<uint32_t>(t);
    struct tm tm {};
    int rc = sys_localtime(&tm, &u);
    if (rc != 0) return rc;
    *out = {static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
            static_cast<unsigned>(tm.tm_mday), tm.tm_wday};
    return 0;
}

// That date at hour:00 as a local time.
int db_cache_local(const db_cache_date &d, unsigned hour, int32_t *out) {
    // The conversion has its own failure value, and a result that would turn negative as int32_t
    // is refused as well.
    uint32_t t = conv_mktime(d.y, d.m, d.d, hour, 0, 0);
    if (t == conv_invalid_time || t > 0x7FFFFFFF) return SYS_ERROR_INVALID_PARAMETER;
    *out = static_cast<int32_t>(t);
    return 0;
}

// Local midnight of the local date of t.
int db_cache_midnight_of(int64_t t, int32_t *out) {
    db_cache_date d{};
    int rc = db_cache_local_date(t, &d);
    return rc != 0 ? rc : db_cache_local(d, 0, out);
}

// Earliest and latest record time over the measurement tables of the data cache.
int db_cache_data_span(int32_t *from, int32_t *to) {
    // Answers -1 for both ends when the database is closed or no measurement table has records. A
    // cache held by maintenance gives a busy error instead of a wait.
    vqxdb_t *db = &g_main_db;
    auto hold = hold_shared(db);
    int32_t lo = -1, hi = -1;
    if (db->ops != nullptr) {
        int rc = vqxs_db_cache_lock(db, VQXS_DB_LOCK_NOWAIT);
        if (rc != 0) return rc;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr && rc == 0;
             t = vqxdb_table_next(db, &it)) {
            if (t->type != VQXDB_TYPE_DATA) continue;
            int32_t a = -1, b = -1;
            rc = vqxdb_table_get_time_min(db, t, &a);
            if (rc == 0) rc = vqxdb_table_get_time_max(db, t, &b);
            // Leaves the loop rather than the function, so the lock below is still released.
            if (rc != 0) break;
            // Negative times stand for a table without records and are passed over. Tables
            // spanning 100-200 and 50-150 give 50-200.
            if (a >= 0 && (lo < 0 || a < lo)) lo = a;
            if (b >= 0 && b > hi) hi = b;
        }
        vqxs_db_cache_unlock(db);
        if (rc != 0) return rc;
    }
    if (from != nullptr) *from = lo;
    if (to != nullptr) *to = hi;
    return 0;
}

} // namespace

// Turns a report kind into a time range. Some kinds use the given ends, some the extent of the
// stored data, some a fixed length back from now, and some whole calendar periods in local time.
// Unknown kinds behave like kind 1 and return the given ends.
int vqxs_db_report_range(int kind, int32_t from_in, int32_t to_in, int32_t *from, int32_t *to) {
    if (from == nullptr || to == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    const int64_t now = sys_time_now();
    auto back = [&](int64_t seconds) {
        *from = static_cast<int32_t>(now - seconds);
        *to = static_cast<int32_t>(now);
        return 0;
    };
    int rc = 0;
    switch (kind) {
    case 0:
        return db_cache_data_span(from, to);
    case 1:
        *from = from_in;
        *to = to_in;
        return 0;
    case 2:
        // From the first stored measurement up to the given end.
        rc = db_cache_data_span(from, nullptr);
        if (rc == 0) *to = to_in;
        return rc;
    case 3:
        *from = from_in;
        *to = std::max<int64_t>(to_in, now) > 0x7FFFFFFF
                  ? 0x7FFFFFFF
                  : static_cast<int32_t>(std::max<int64_t>(to_in, now));
        return 0;
    case 4:
        // The fixed spans, in seconds: kind 4 is 1 hour, 5 is 6 hours, 6 is 12 hours, 7 is 24
        // hours, 8 is 7 days and 10 is 28 days.
        return back(3600);
    case 5:
        return back(21600);
    case 6:
        return back(43200);
    case 7:
        return back(86400);
    case 8:
        return back(604800);
    case 10:
        return back(2419200);
    case 9: {
        // The last complete week, from Monday 00:00 to Monday 00:00. Day steps are counted from
        // noon, so a clock change of an hour cannot push the result onto a neighbouring date.
        db_cache_date d{};
        int32_t noon = 0;
        rc = db_cache_local_date(now, &d);
        if (rc == 0) rc = db_cache_local(d, 12, &noon);
        if (rc != 0) return rc;
        // tm_wday counts from Sunday as 0. Wednesday (3) gives (3 + 6) % 7 = 2 days back, Monday 0
        // and Sunday 6.
        const int64_t monday = static_cast<int64_t>(noon) - ((d.wday + 6) % 7) * 86400LL;
        int32_t a = 0, b = 0;
        rc = db_cache_midnight_of(monday, &b);
        if (rc == 0) rc = db_cache_midnight_of(monday - 604800, &a);
        if (rc != 0) return rc;
        *from = a;
        *to = b;
        return 0;
    }
    case 11: {
        // The previous calendar month, ending at the first day of the current one.
        db_cache_date d{};
        int32_t b = 0, a = 0;
        rc = db_cache_local_date(now, &d);
        if (rc != 0) return rc;
        d.d = 1;
        rc = db_cache_local(d, 0, &b);
        if (rc != 0) return rc;
        db_cache_date p{};
        // Fourteen days before the first of a month always lies inside the month before, whatever
        // its length: 1 March leads to the middle of February, and setting the day to 1 gives 1
        // February.
        rc = db_cache_local_date(static_cast<int64_t>(b) - 1209600, &p);
        if (rc != 0) return rc;
        p.d = 1;
        rc = db_cache_local(p, 0, &a);
        if (rc != 0) return rc;
        *from = a;
        *to = b;
        return 0;
    }
    case 12:
    case 13: {
        // Kind 12 is today and kind 13 is yesterday. The other end is found by aiming at noon, 36
        // hours after or 12 hours before today's midnight, and taking that date's midnight, which
        // stays right on days of 23 or 25 hours.
        int32_t today = 0, other = 0;
        rc = db_cache_midnight_of(now, &today);
        if (rc == 0)
            rc = db_cache_midnight_of(kind == 12 ? today + 129600LL : today - 43200LL, &other);
        if (rc != 0) return rc;
        *from = kind == 12 ? today : other;
        *to = kind == 12 ? other : today;
        return 0;
    }
    default:
        *from = from_in;
        *to = to_in;
        return 0;
    }
}

// ---- command 19 ----

int vqxs_db_archive_files(vqxs::config *config, pbuf_t *reply) {
    // Lists the archive directory's database files by name and size. Names are gathered first and
    // sizes read afterwards, so an error while walking the directory is reported before any answer
    // is built.
    if (reply == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int rc = pbuf_reset(reply, 0);
    if (rc != 0) return rc;
    std::string dir;
    if (config != nullptr) {
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(config);
        if (st != nullptr && st->dir_archive != nullptr) dir = st->dir_archive;
        vqxs_config_unlock_paths(config);
    }
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path() : fs::path(dir), ec);
    // A missing setting has to end as an error, not as an empty list, even if opening an empty
    // path reported none.
    if (dir.empty() && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 4) continue;
        const std::string ext = name.substr(name.size() - 4);
        // Just these two spellings count; a name ending in .Fdb is left out.
        if (ext != ".fdb" && ext != ".FDB") continue;
        names.push_back(name);
    }
    if (ec)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, ec.value(),
                                  "cannot search directory: %s", dir.c_str());
    // Directory order is unspecified; sorting gives the same list for the same files.
    std::sort(names.begin(), names.end());
    vqx_archive_files_answer_t answer;
    for (const std::string &name : names) {
        const fs::path p = fs::path(dir) / name;
        std::error_code sec;
        if (fs::is_directory(p, sec)) continue;
        const uintmax_t size = fs::file_size(p, sec);
        // One file whose size cannot be read, for example because it was deleted since the walk,
        // fails the whole answer.
        if (sec)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, sec.value(),
                                      "cannot access file: %s", p.c_str());
        if (size == 0) continue;
        vqx_archive_file_t file;
        // The answer carries 32-bit sizes, so a file of 5 GiB is shown as 4294967295 bytes.
        file.size = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
        file.name = name;
        answer.files.push_back(std::move(file));
    }
    rc = vqx_record_encode<vqx_archive_files_answer>(reply, &answer);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "database files: reply");
    return 0;
}

// Replaces characters one for one, so the length stays the same: a/b:c.fdb becomes a_b_c.fdb, and
// ..x.fdb becomes _.x.fdb. strchr also matches the terminator of its list, so a zero byte inside
// the name becomes an underscore too.
void vqxs_db_file_name_clean(std::string &name) {
    for (char &c : name)
        if (std::strchr("/\\:\"|?*<>", c) != nullptr) c = '_';
    // The database engine reads a file name that begins with ".." as the folder above with
    // the rest of the name ("..x.fdb" is "../x.fdb"); a leading dot would also hide the file.
    if (!name.empty() && name[0] == '.') name[0] = '_';
}
