/*
 * Rebuilds a measurement cache database from its newest backup and its archive files, moves
 * records dated too far ahead into a separate file, saves and reloads how long ago the tables were
 * last written, and copies the database to another file. The cache entry points need an open
 * database handle and take their directories from the configuration, copied out under its lock.
 * The future-data check and the restore are linked through the archive directory: the check writes
 * a file there that the restore leaves out by name. Likewise the autocheck reader applies the ages
 * that the autocheck writer stored earlier. Failures are mostly recorded through the error
 * functions and returned as codes, while the restore logs a bad source file and goes on.
 */
#include "devices/db_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "base/watchdog.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/copy.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "devices/db_cache.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *db_recovery_prefix = "fdb:";
// The open end of the ranges moved out by the future-data check.
constexpr int32_t db_recovery_open_end = INT32_MAX;

// ---- small helpers ----

std::unique_ptr<vqxs::watchdog::action_guard> db_recovery_watch(int32_t code, const char *text) {
    // The guard reports the action for as long as the caller keeps the pointer. A null result,
    // from a missing engine or from an exception, means the work simply goes on unwatched, so
    // callers need not test it.
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd == nullptr) return nullptr;
    try {
        return std::make_unique<vqxs::watchdog::action_guard>(*wd, code, 0, 0, text);
    } catch (...) {
        return nullptr;
    }
}

// Returns a pointer into the argument, not a copy, so the argument must outlive the result.
// "fdb:/data/cache.fdb" gives "/data/cache.fdb"; a path without the prefix comes back unchanged.
// Needed wherever a database path goes to the file system instead of the database layer.
const char *db_recovery_strip_prefix(const char *path) {
    size_t n = strlen(db_recovery_prefix);
    return strncmp(path, db_recovery_prefix, n) == 0 ? path + n : path;
}

// True when both texts name one file: byte-wise equal, or the same file once resolved.
bool db_recovery_same_file(const char *a, const char *b) {
    if (strcmp(a, b) == 0) return true;
    std::error_code ec1, ec2;
    // The weak form also accepts a path whose last parts do not exist yet, as a copy target
    // usually does not. If either path cannot be resolved, the two count as different.
    fs::path ra = fs::weakly_canonical(a, ec1);
    fs::path rb = fs::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && ra == rb;
}

// Case is ignored, so "X.BAK" matches ".bak". The length test must come first: for a name shorter
// than the suffix, the pointer would land before the start of the text.
bool db_recovery_ends_with(const char *name, const char *suffix) {
    size_t n = strlen(name), m = strlen(suffix);
    return n >= m && strcasecmp(name + n - m, suffix) == 0;
}

bool db_recovery_begins_with(const char *name, const char *prefix) {
    return strncasecmp(name, prefix, strlen(prefix)) == 0;
}

// The directories and the purge time, read under the configuration's paths lock.
struct db_recovery_settings {
    // Empty means not configured; the callers decide whether to fall back to something else or to
    // fail.
    std::string archive;
    std::string data;
    int purge_days = 365;
};

// The texts are copied into strings while the lock is held, because the configuration's own
// pointers may only be relied on until the unlock. With no configuration, or when the lock is
// refused, the defaults stay: empty directories and 365 days.
db_recovery_settings db_recovery_read_settings(vqxs::config *config) {
    db_recovery_settings out;
    if (config == nullptr) return out;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(config);
    if (s == nullptr) return out;
    out.archive = s->dir_archive != nullptr ? s->dir_archive : "";
    out.data = s->dir_data != nullptr ? s->dir_data : "";
    out.purge_days = s->purge_time;
    vqxs_config_unlock_paths(config);
    return out;
}

// The data directory of the cache: the configured one, else the folder of the cache file.
std::string db_recovery_data_dir(vqxs_db_cache_t *cache) {
    std::string dir = db_recovery_read_settings(cache->config).data;
    if (!dir.empty()) return dir;
    fs::path file(db_recovery_strip_prefix(cache->path));
    return file.parent_path().string();
}

// The cache's maintenance counter (the handle's exclusive depth) raised for a scope: callers
// that lock the cache without waiting are answered busy meanwhile.
class db_recovery_maintenance {
  public:
    // If the mutex cannot be taken, the counter stays as it was and raised_ stays false. The
    // destructor then leaves the counter alone, so raising and lowering stay paired.
    explicit db_recovery_maintenance(vqxdb_t *db) : db_(db) {
        if (sys_mutex_lock(&db_->buffer_mutex) != 0) return;
        db_->exclusive_depth++;
        raised_ = true;
        sys_mutex_unlock(&db_->buffer_mutex);
    }
    ~db_recovery_maintenance() {
        if (!raised_ || sys_mutex_lock(&db_->buffer_mutex) != 0) return;
        if (db_->exclusive_depth > 0) db_->exclusive_depth--;
        sys_mutex_unlock(&db_->buffer_mutex);
    }
    db_recovery_maintenance(const db_recovery_maintenance &) = delete;
    db_recovery_maintenance &operator=(const db_recovery_maintenance &) = delete;

  private:
    vqxdb_t *db_;
    // True only after the constructor has counted up; the destructor must not lower a count that
    // belongs to another scope.
    bool raised_ = false;
};

// A database file opened for the length of a scope.
struct db_recovery_file {
    // Initialised in the constructor before anything else, since a null ops is how the destructor
    // and close() recognise a handle that is not open.
    vqxdb_t db;
    db_recovery_file() { vqxdb_init(&db); }
    ~db_recovery_file() {
        // Closes on early exits and discards the result. Code that has to know whether the data
        // reached the file calls close() itself.
        if (db.ops != nullptr) vqxdb_close(&db);
    }
    db_recovery_file(const db_recovery_file &) = delete;
    db_recovery_file &operator=(const db_recovery_file &) = delete;
    int open(const std::string &path) {
        vqxdb_open_options_t options;
        vqxdb_open_options_init(&options);
        return vqxdb_open(&db, (db_recovery_prefix + path).c_str(), 0, &options, 0);
    }
    // The close's answer: 0 only when everything was written.
    int close() {
        if (db.ops == nullptr) return 0;
        // The broken flag is read before the close, while the handle still describes the open
        // file. An error from the close itself takes precedence; otherwise a handle marked broken
        // gives VQXDB_E_BROKEN even though the close succeeded.
        bool broken = db.broken != 0;
        int rc = vqxdb_close(&db);
        return rc != 0 ? rc : (broken ? VQXDB_E_BROKEN : 0);
    }
};

// Stores one entry of the name/time table "log" directly (not through the buffers).
int db_recovery_log_store(vqxdb_t *db, const char *name, int32_t t) {
    // Time in the first four bytes, name from byte 4 on. The record starts zeroed and at most
    // VQXDB_NAME_MAX - 1 bytes of name are copied, so the stored name stays NUL-terminated and a
    // longer one is cut.
    uint8_t record[VQXDB_NAME_TIME_RECORD_SIZE] = {};
    vqxdb_record_set_time(record, t);
    memcpy(record + 4, name, strnlen(name, VQXDB_NAME_MAX - 1));
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    vqxdb_table_t *table = nullptr;
    rc = vqxdb_table_open(db, &table, VQXDB_TYPE_NAME_TIME, VQXS_DB_LOG_TABLE, nullptr);
    if (rc == 0 && table == nullptr) rc = VQXDB_E_ARGUMENT;
    if (rc == 0) rc = vqxdb_table_append(db, table, record);
    // Synced before the lock is given up, so a return of 0 means the append and the sync have both
    // succeeded.
    if (rc == 0) rc = vqxdb_sync(db);
    // Reached after any failure past the lock, so the lock is not left held. The first error wins;
    // the unlock's own code counts only when all before it went well.
    int urc = vqxdb_unlock(db);
    return rc != 0 ? rc : urc;
}

// ---- host hooks ----

std::mutex g_db_recovery_hooks_mutex;
// Guarded by the mutex above. Zero-initialised, so events are dropped until hooks are set.
vqxs_db_recovery_hooks_t g_db_recovery_hooks{};

// Copies the hooks under the mutex and calls them after releasing it, so a hook may itself set new
// hooks without deadlock. A call already under way can still use the previous set, so its ctx has
// to stay valid until such calls have ended.
void db_recovery_host_event(int event, uint32_t length, const void *data) {
    vqxs_db_recovery_hooks_t hooks;
    {
        std::lock_guard<std::mutex> lock(g_db_recovery_hooks_mutex);
        hooks = g_db_recovery_hooks;
    }
    if (hooks.host_event != nullptr) hooks.host_event(hooks.ctx, event, length, data);
}

// Stops a copy or comparison of the restore when the cache is closing.
int db_recovery_progress(void *user, int, int, int, void *) {
    auto cache = static_cast<vqxs_db_cache_t *>(user);
    // A nonzero answer is what ends the running copy or comparison; the restore recognises this
    // code and leaves its file loop.
    return cache->stop.load() != 0 ? VQXDB_E_CANCELLED : 0;
}

// ---- autocheck ----

struct db_recovery_autocheck_list {
    std::vector<vqxs_db_autocheck_record> records;
};

void db_recovery_autocheck_collect(void *user, const vqxs_db_autocheck_record *rec) {
    // Must copy the record: the parser reuses one record variable for each call.
    static_cast<db_recovery_autocheck_list *>(user)->records.push_back(*rec);
}

// Reads the whole file; 0, or the failing step's code with its text already recorded.
int db_recovery_autocheck_load(const std::string &path, std::vector<uint8_t> *bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, sys_errno_to_code(errno),
                                  "unable to open db autocheck data file %s", path.c_str());
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // Saved before close(), which may overwrite errno.
        int code = sys_errno_to_code(errno);
        close(fd);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, code,
                                  "unable to get size of db autocheck data file %s", path.c_str());
    }
    auto size = static_cast<size_t>(st.st_size);
    // Rejects a file that does not hold a whole number of records. An empty file passes, and
    // yields no records and no error.
    if (size % VQXS_DB_AUTOCHECK_RECORD_SIZE != 0) {
        close(fd);
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE,
                              "invalid size of db autocheck data file %s", path.c_str());
    }
    try {
        bytes->resize(size);
    } catch (const std::bad_alloc &) {
        close(fd);
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE,
                              "unable to read db autocheck data file %s", path.c_str());
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, bytes->data() + done, size - done);
        // A read may be interrupted by a signal or return fewer bytes than asked for, so the loop
        // goes on from what has arrived. A result of 0 before the expected size means the file
        // became shorter after fstat, which is reported as end of file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int code = n < 0 ? sys_errno_to_code(errno) : SYS_ERROR_HANDLE_EOF;
            close(fd);
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, code,
                                      "unable to read db autocheck data file %s", path.c_str());
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, sys_errno_to_code(errno),
                                  "unable to close db autocheck data file %s", path.c_str());
    }
    return 0;
}

// ---- future-data check ----

// One measurement table whose records reach past the limit.
struct db_recovery_future_table {
    std::string name;
    // Taken when the table was found; it goes into the "log" entry after the records have been
    // copied out.
    int32_t newest; // before the removal
};

// The user event of a move, written directly into "db_event" of the cache (359 bytes: time,
// user 33, subject 65, text 257; texts NUL-terminated within their fields).
int db_recovery_future_event(vqxdb_t *db, const char *table_name, int32_t limit) {
    static const char subject[] = "Usuwanie danych z przyszlosci";
    char text[VQXS_DB_TEXT_MAX * 2];
    struct tm tm {};
    auto t = static_cast<uint32_t>(limit);
    if (sys_localtime(&tm, &t) == 0) {
        snprintf(text, sizeof text, "Tabela: %s, dane od %04u-%02u-%02u %02u:%02u:%02u", table_name,
                 static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
                 static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
                 static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec));
    } else {
        snprintf(text, sizeof text, "Tabela: %s", table_name);
    }
    // The field sizes give the offsets: time 0 to 3, user 4 to 36, subject from 37 (4 + 33), text
    // from 102 (37 + 65), end at 359 (102 + 257). The user field stays zero. Copying at most 256
    // bytes of text leaves its last byte as the terminator.
    uint8_t record[359] = {};
    vqx::put_le32(record, sys_time_now());
    memcpy(record + 37, subject, sizeof subject);
    memcpy(record + 102, text, strnlen(text, 256));
    vqxdb_table_t *table = nullptr;
    int rc = vqxdb_table_open(db, &table, VQXDB_TYPE_USER_EVENT, VQXS_DB_FUTURE_EVENT_TABLE,
                              nullptr);
    if (rc == 0 && table == nullptr) rc = VQXDB_E_ARGUMENT;
    if (rc == 0) rc = vqxdb_table_append(db, table, record);
    return rc;
}

// The tables to move; 0 or the database's code.
int db_recovery_future_find(vqxdb_t *db, int32_t limit,
                            std::vector<db_recovery_future_table> *out) {
    // Names are collected in a first pass and each table is looked up again in the second, so no
    // table pointer or iterator has to stay valid while the queries below run.
    std::vector<std::string> names;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr;
         t = vqxdb_table_next(db, &it)) {
        if (t->type == VQXDB_TYPE_DATA) names.emplace_back(t->name);
    }
    for (const std::string &name : names) {
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, name.c_str());
        if (t == nullptr) continue;
        int32_t newest = -1;
        int rc = vqxdb_table_get_time_max(db, t, &newest);
        if (rc != 0) return rc;
        // The value starts at -1, so a table without a usable record time is passed over here,
        // before its "log" entry is looked at.
        if (newest <= 0) continue;
        int32_t entry = 0;
        rc = vqxdb_name_time_get(db, VQXS_DB_LOG_TABLE, name.c_str(), &entry, false);
        if (rc != 0) return rc;
        if (newest > limit || entry > limit) out->push_back({name, newest});
    }
    return 0;
}

// Copies the tables' records from limit on into the future-data file and closes it. 0 only
// when everything was written and the file closed without error.
int db_recovery_future_copy(vqxdb_t *db, const std::string &path, int32_t limit,
                            const std::vector<db_recovery_future_table> &tables) {
    db_recovery_file target;
    int rc = target.open(path);
    // The close after a failed open does nothing if the handle never became open; the open's code
    // is the one reported.
    if (rc != 0) {
        target.close();
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot open data file for writing: %s", path.c_str());
    }
    for (const db_recovery_future_table &f : tables) {
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, f.name.c_str());
        if (t == nullptr) continue;
        // Copies the range from the limit to the open end, so records before the limit stay in the
        // cache alone. The first failure ends the whole copy, and the caller then removes nothing.
        rc = vqxdb_copy(&target.db, db, t, limit, db_recovery_open_end, false, nullptr);
        if (rc != 0) {
            target.close();
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write data file: %s", path.c_str());
        }
    }
    // The close's answer decides here: the caller deletes the records from the cache on the
    // strength of this result, so a write that fails as late as the close must count as a failed
    // copy.
    rc = target.close();
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot close data file: %s", path.c_str());
    }
    return 0;
}

// Event, "log" entry and removal of each moved table, then the tables left empty.
int db_recovery_future_remove(vqxdb_t *db, int32_t limit,
                              const std::vector<db_recovery_future_table> &tables) {
    // Per table the event and the "log" entry come before the deletion, so when either cannot be
    // written the table's records are still in the cache. A failure stops the loop; tables handled
    // before it stay moved.
    for (const db_recovery_future_table &f : tables) {
        int rc = db_recovery_future_event(db, f.name.c_str(), limit);
        if (rc != 0) {
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write data file: %s", vqxdb_get_path(db));
        }
        rc = db_recovery_log_store(db, f.name.c_str(), f.newest);
        if (rc != 0) {
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                      "cannot write time to db");
        }
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, f.name.c_str());
        if (t == nullptr) continue;
        rc = vqxdb_table_delete_range(db, t, limit, db_recovery_open_end);
        if (rc != 0) {
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                      "cannot delete data from db");
        }
    }
    int rc = vqxdb_delete_empty_tables(db);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot delete data from db");
    }
    return 0;
}

} // namespace

// ---- autocheck file ----

void vqxs_db_autocheck_encode(const vqxs_db_autocheck_record *rec,
                              uint8_t out[VQXS_DB_AUTOCHECK_RECORD_SIZE]) {
    // Zeroing first gives unused name bytes and any gap between fields a fixed value. The name
    // starts at 0 and four little-endian 32-bit numbers follow at 256, 260, 264 and 268, so the
    // file does not depend on the machine's byte order or struct padding.
    memset(out, 0, VQXS_DB_AUTOCHECK_RECORD_SIZE);
    memcpy(out, rec->name, strnlen(rec->name, VQXS_DB_AUTOCHECK_NAME_SIZE - 1));
    vqx::put_le32(out + 256, rec->type);
    vqx::put_le32(out + 260, rec->append_age);
    vqx::put_le32(out + 264, rec->newest);
    vqx::put_le32(out + 268, rec->newest_age);
}

void vqxs_db_autocheck_decode(const uint8_t in[VQXS_DB_AUTOCHECK_RECORD_SIZE],
                              vqxs_db_autocheck_record *rec) {
    memset(rec, 0, sizeof *rec);
    // The last name byte is not taken from the input and stays zero from the memset, so the name
    // is terminated whatever the file holds.
    memcpy(rec->name, in, VQXS_DB_AUTOCHECK_NAME_SIZE - 1);
    rec->type = vqx::get_le32(in + 256);
    rec->append_age = vqx::get_le32(in + 260);
    rec->newest = vqx::get_le32(in + 264);
    rec->newest_age = vqx::get_le32(in + 268);
}

int vqxs_db_autocheck_parse(const uint8_t *data, size_t size, vqxs_db_autocheck_fn fn,
                            void *user) {
    // The size is checked before the first callback, so a file with a broken length delivers no
    // records at all. Size 0 is valid even with null data, and a null fn merely checks the size.
    if (size % VQXS_DB_AUTOCHECK_RECORD_SIZE != 0) return VQXS_E_DATA_FILE;
    if (size > 0 && data == nullptr) return VQXS_E_DATA_FILE;
    vqxs_db_autocheck_record rec;
    for (size_t off = 0; off < size; off += VQXS_DB_AUTOCHECK_RECORD_SIZE) {
        vqxs_db_autocheck_decode(data + off, &rec);
        if (fn != nullptr) fn(user, &rec);
    }
    return 0;
}

int vqxs_db_autocheck_read(vqxs_db_cache_t *cache) {
    if (cache == nullptr || cache->db.ops == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "db autocheck read: no cache");
    const std::string path = (fs::path(db_recovery_data_dir(cache)) / VQXS_DB_AUTOCHECK_FILE).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // Expected on a first start: no check has been recorded yet.
        vqxs_log(SYS_LOG_NOTICE, "db autocheck data file not found: %s", path.c_str());
        return 0;
    }
    std::vector<uint8_t> bytes;
    int rc = db_recovery_autocheck_load(path, &bytes);
    if (rc != 0) return rc;
    db_recovery_autocheck_list list;
    try {
        rc = vqxs_db_autocheck_parse(bytes.data(), bytes.size(), db_recovery_autocheck_collect,
                                     &list);
    } catch (const std::bad_alloc &) {
        rc = VQXS_E_DATA_FILE;
    }
    if (rc != 0) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE,
                              "invalid size of db autocheck data file %s", path.c_str());
    }

    // Taken after the file has been read and parsed, so the cache is not locked during that disk
    // access.
    vqxs::db_cache_hold hold(&cache->db, VQXS_DB_LOCK_WAIT);
    if (hold.status() != 0) return hold.status();
    auto t = static_cast<uint32_t>(sys_tick_sec());
    uint32_t now = sys_time_now();
    for (const vqxs_db_autocheck_record &rec : list.records) {
        vqxdb_table_t *table =
            vqxdb_table_find(&cache->db, static_cast<int>(rec.type), rec.name);
        if (table == nullptr) continue;
        // The file stores ages, not tick values, because the tick may start anew between write and
        // read. With an age of 300 and a tick of 1000 now, last_write becomes 700. With a tick of
        // 200 the result would be negative, so the table keeps its current value. The time between
        // the write and this read is not added.
        if (t > rec.append_age) table->last_write = t - rec.append_age;
        uint32_t newest = rec.newest;
        int32_t table_newest = -1;
        // The table's own newest time replaces the recorded one only if it is later and not in the
        // future. Recorded 1000 and table 1200 give 1200 when the clock shows 1300, but stay at
        // 1000 when it shows 1100.
        if (vqxdb_table_get_time_max(&cache->db, table, &table_newest) == 0 && table_newest > 0 &&
            static_cast<uint32_t>(table_newest) > newest &&
            static_cast<uint32_t>(table_newest) <= now) {
            newest = static_cast<uint32_t>(table_newest);
        }
        table->t_newest = newest;
        if (t > rec.newest_age) table->t_update = t - rec.newest_age;
    }
    return hold.release();
}

int vqxs_db_autocheck_write(vqxs_db_cache_t *cache, bool force) {
    if (cache == nullptr || cache->db.ops == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "db autocheck write: no cache");
    auto t = static_cast<uint32_t>(sys_tick_sec());
    // Unsigned subtraction keeps the elapsed time right even if the tick wraps. A stored 0 means
    // not written yet, so the first call goes through without force.
    if (!force && cache->last_autocheck_write != 0 &&
        t - cache->last_autocheck_write < VQXS_DB_AUTOCHECK_PERIOD) {
        return 0;
    }
    // A tick of 0 is stored as 1 so it is not mistaken for "not written yet". Set before the work
    // starts, so after a failure too an unforced call waits for the period to pass.
    cache->last_autocheck_write = t != 0 ? t : 1;
    const std::string path = (fs::path(db_recovery_data_dir(cache)) / VQXS_DB_AUTOCHECK_FILE).string();

    std::vector<uint8_t> bytes;
    {
        // The block ends the hold before the file is written: the records are encoded in memory
        // under the lock, and slow disk work does not keep other users of the cache waiting.
        vqxs::db_cache_hold hold(&cache->db, VQXS_DB_LOCK_WAIT);
        if (hold.status() != 0) return hold.status();
        try {
            vqxdb_iter_t it;
            for (vqxdb_table_t *tb = vqxdb_table_first(&cache->db, &it); tb != nullptr;
                 tb = vqxdb_table_next(&cache->db, &it)) {
                // A last_write of 0 means no write time is known, so there is no age to store.
                if (tb->type != VQXDB_TYPE_DATA || tb->last_write == 0) continue;
                vqxs_db_autocheck_record rec{};
                snprintf(rec.name, sizeof rec.name, "%s", tb->name);
                rec.type = VQXDB_TYPE_DATA;
                // Turned into ages relative to the tick read at the top; the reader subtracts them
                // from its own tick.
                rec.append_age = t - tb->last_write;
                rec.newest = tb->t_newest;
                rec.newest_age = t - tb->t_update;
                size_t off = bytes.size();
                bytes.resize(off + VQXS_DB_AUTOCHECK_RECORD_SIZE);
                vqxs_db_autocheck_encode(&rec, bytes.data() + off);
            }
        } catch (const std::bad_alloc &) {
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE,
                                  "unable to open autocheck data file %s", path.c_str());
        }
    }
    // A new file replaces the old one whole, so that a crash never leaves half a file.
    int rc = sys_file_write_atomic(path.c_str(), bytes.data(), bytes.size(), SYS_FILE_MODE_KEEP);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "unable to open autocheck data file %s", path.c_str());
    }
    return 0;
}

// ---- future-data check ----

int vqxs_db_check_future_data(vqxs_db_cache_t *cache, bool force) {
    if (cache == nullptr || cache->db.ops == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "db check future data: no cache");
    auto tick = static_cast<int32_t>(sys_tick_sec());
    if (!force && cache->last_future_check > 0) {
        // Computed in 64 bits so the difference cannot overflow. The two-sided test skips the
        // check while the tick is within one period of the last check in either direction; if it
        // has jumped back further than that, the check runs.
        int64_t since = static_cast<int64_t>(tick) - cache->last_future_check;
        if (since < VQXS_DB_FUTURE_PERIOD && since > -VQXS_DB_FUTURE_PERIOD) return 0;
    }
    vqxs_log(SYS_LOG_DEBUG, "db check future data");
    vqxdb_t *db = &cache->db;
    const std::string path =
        (fs::path(db_recovery_read_settings(cache->config).archive) /
         (std::string(VQXS_DB_FUTURE_FILE) + ".fdb"))
            .string();

    // The cache lock first, then the buffer mutex (the database layer's order): buffered
    // writers wait for the whole check.
    vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
    if (hold.status() != 0) {
        vqxs_log(SYS_LOG_DEBUG, "db check future data done with error");
        return hold.status();
    }
    int rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) {
        vqxs_log(SYS_LOG_DEBUG, "db check future data done with error");
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot lock cache data access");
    }
    int64_t limit64 = static_cast<int64_t>(sys_time_now()) + VQXS_DB_FUTURE_LIMIT;
    // The sum is formed in 64 bits and capped one below the open end, so a clock close to the
    // 32-bit maximum neither overflows nor produces a range without length.
    auto limit = static_cast<int32_t>(std::min<int64_t>(limit64, INT32_MAX - 1));
    std::vector<db_recovery_future_table> tables;
    try {
        rc = db_recovery_future_find(db, limit, &tables);
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc, "cannot read data file: %s",
                           vqxdb_get_path(db));
    } else if (!tables.empty()) {
        // Nothing leaves the cache before its copy is safely in the future-data file.
        rc = db_recovery_future_copy(db, path, limit, tables);
        if (rc == 0) rc = db_recovery_future_remove(db, limit, tables);
    }
    // Set after failures of the search, the copy or the removal as well, so those wait a full
    // period unless forced. The returns above, where a lock was not obtained, leave it untouched
    // and the next call tries again.
    cache->last_future_check = tick;
    // Released in the reverse order of locking: buffer mutex first, then the cache lock.
    sys_mutex_unlock(&db->buffer_mutex);
    int urc = hold.release();
    if (rc == 0) rc = urc;
    vqxs_log(SYS_LOG_DEBUG, rc == 0 ? "db check future data done"
                                    : "db check future data done with error");
    return rc;
}

// ---- newest backup ----

int vqxs_db_backup_find_latest(vqxs::config *config, char *path_out, size_t size) {
    if (path_out == nullptr || size == 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "backup find: no buffer");
    // Emptied before the search, so the caller finds an empty text after an error and also after a
    // successful search without any backup, which returns 0.
    path_out[0] = '\0';
    const std::string dir = db_recovery_read_settings(config).archive;
    sys_dir_t d;
    int rc = dir.empty() ? SYS_ERROR_PATH_NOT_FOUND : sys_dir_open(&d, dir.c_str());
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot search directory: %s",
                                  dir.c_str());
    }
    std::string best;
    uint64_t best_number = 0;
    for (;;) {
        const char *name = nullptr;
        rc = sys_dir_read(&d, &name);
        if (rc != 0 || name == nullptr) break;
        // "backup_" has 7 characters and ".bak" has 4, so a name needs more than 11 to have
        // anything in between. This also keeps the start at index 7 below within the text.
        if (strlen(name) <= 11 || !db_recovery_ends_with(name, ".bak") ||
            !db_recovery_begins_with(name, "backup")) {
            continue;
        }
        // "backup_YYMMDDhh.bak": the decimal number after "backup_" (at most ten digits).
        uint64_t number = 0;
        // Stops at the first non-digit or after ten digits, which fits in 64 bits with room to
        // spare. "backup_25031407.bak" gives 25031407 and beats "backup_25022823.bak" with
        // 25022823, as year, month, day and hour stand in order of weight. A name without digits
        // gives 0 and is never chosen.
        for (const char *p = name + 7; p < name + 17 && *p >= '0' && *p <= '9'; ++p)
            number = number * 10 + static_cast<uint64_t>(*p - '0');
        if (number > best_number) {
            best_number = number;
            best = name;
        }
    }
    sys_dir_close(&d);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot search directory: %s",
                                  dir.c_str());
    }
    if (best.empty()) return 0;
    const std::string path = (fs::path(dir) / best).string();
    // The path needs one more byte for its terminator, so a length equal to the buffer size is
    // already too long. It is refused, not cut, since a cut path would name another file.
    if (path.size() >= size) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "cannot search directory: %s",
                              dir.c_str());
    }
    memcpy(path_out, path.c_str(), path.size() + 1);
    return 0;
}

// ---- restore ----

void vqxs_db_recovery_set_hooks(const vqxs_db_recovery_hooks_t *hooks) {
    std::lock_guard<std::mutex> lock(g_db_recovery_hooks_mutex);
    // The struct is copied, so the caller's own may go away after the call. Null clears the hooks
    // and turns events off.
    g_db_recovery_hooks = hooks != nullptr ? *hooks : vqxs_db_recovery_hooks_t{};
}

int vqxs_db_restore(vqxs_db_cache_t *cache) {
    if (cache == nullptr || cache->db.ops == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "db restore: no cache");
    vqxdb_t *db = &cache->db;
    db_recovery_host_event(VQXS_EVENT_RESTORE, 0, nullptr);
    auto watch = db_recovery_watch(VQXS_ACTION_DATA_RESTORE, cache->path);
    vqxs_log(SYS_LOG_WARNING, "db error detected, restore process start, file: <%s>",
             cache->path);
    const db_recovery_settings settings = db_recovery_read_settings(cache->config);
    const uint32_t start = sys_time_now();
    // The window reaches back by the purge time: a start of 1700000000 with 365 days (31536000
    // seconds) gives 1668464000. The arithmetic is signed and 64-bit, so a long purge time goes
    // below zero instead of wrapping, and the next line raises it to 0.
    const int64_t from64 = static_cast<int64_t>(start) - int64_t{settings.purge_days} * 86400;
    const auto from = static_cast<int32_t>(std::max<int64_t>(from64, 0));
    const auto to = static_cast<int32_t>(std::min<uint32_t>(start, INT32_MAX));
    const vqxdb_copy_progress_t progress{db_recovery_progress, cache, 0, 100};

    // The archive files of the window, in name order. The future-data file holds the records
    // the check took out of the cache: they must not come back.
    std::vector<std::string> names;
    sys_dir_t d;
    int rc = settings.archive.empty() ? SYS_ERROR_PATH_NOT_FOUND
                                      : sys_dir_open(&d, settings.archive.c_str());
    if (rc == 0) {
        for (;;) {
            const char *name = nullptr;
            rc = sys_dir_read(&d, &name);
            if (rc != 0 || name == nullptr) break;
            if (!db_recovery_ends_with(name, ".fdb")) continue;
            if (strcasecmp(name, VQXS_DB_FUTURE_FILE ".fdb") == 0) continue;
            const std::string path = (fs::path(settings.archive) / name).string();
            uint32_t mtime = 0;
            // A file last modified before the window is left out without being opened. If its time
            // cannot be read it is kept, since the copy limits the records to the window anyway.
            if (sys_file_mtime(path.c_str(), &mtime) == 0 &&
                static_cast<int64_t>(mtime) < from64) {
                continue;
            }
            names.emplace_back(name);
        }
        sys_dir_close(&d);
    }
    // Nothing has been copied at this point, so an unusable archive directory ends the restore
    // with the cache as it was.
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot search directory: %s",
                                  settings.archive.c_str());
    }
    std::sort(names.begin(), names.end());
    char backup[SYS_PATH_MAX + 1];
    rc = vqxs_db_backup_find_latest(cache->config, backup, sizeof backup);
    // A failed search for a backup is no reason to give up; the restore goes on with the archive
    // files alone.
    if (rc != 0) backup[0] = '\0';

    // Non-waiting users of the cache are answered busy while files are copied into it; with
    // nothing to copy they are not held up.
    std::unique_ptr<db_recovery_maintenance> raised;
    // Held by pointer because raising is conditional. It lives until the function returns, so the
    // counter is lowered on the way out, after the "log" entries are stored.
    if (backup[0] != '\0' || !names.empty()) raised = std::make_unique<db_recovery_maintenance>(db);

    // The newest backup file first: it holds the most recent part of the cache.
    if (backup[0] != '\0') {
        db_recovery_file file;
        // A backup that cannot be opened or copied gets a warning only; the archive files may
        // still supply its records.
        if (file.open(backup) != 0) {
            vqxs_log(SYS_LOG_WARNING, "backup db open error <%s>", backup);
        } else if (vqxdb_copy(db, &file.db, nullptr, from, to, true, &progress) != 0) {
            vqxs_log(SYS_LOG_WARNING, "backup db copy error <%s>", backup);
        }
    }

    db_recovery_host_event(VQXS_EVENT_RESTORE, 0, nullptr);
    int32_t archived = 0;
    const size_t n = names.size();
    for (size_t k = 1; k <= n; ++k) {
        // Dividing by n + 1 keeps the value below 100 while files remain: with three files the
        // steps are 25, 50 and 75.
        auto percent = static_cast<uint8_t>(100 * k / (n + 1));
        db_recovery_host_event(VQXS_EVENT_PROGRESS, 1, &percent);
        if (cache->stop.load() != 0) break;
        const std::string path = (fs::path(settings.archive) / names[k - 1]).string();
        vqxs_log(SYS_LOG_NOTICE, "vqxs_db_restore file: <%s>", path.c_str());
        db_recovery_file file;
        if (file.open(path) != 0) {
            vqxs_log(SYS_LOG_WARNING, "archive db open error: <%s>", path.c_str());
            continue;
        }
        int32_t newest = -1;
        // Taken before the comparison, so a file whose data is already in the cache counts too. A
        // time later than the start of the restore is ignored, as it would push the archive mark
        // into the future.
        if (vqxdb_table_get_time_max(&file.db, nullptr, &newest) == 0 && newest > archived &&
            static_cast<int64_t>(newest) <= static_cast<int64_t>(start)) {
            archived = newest;
        }
        uint8_t same = 0;
        rc = vqxdb_compare(db, &file.db, from, to, &same, &progress);
        // Equal contents need no copy. When the comparison fails for a reason other than
        // cancelling, the copy is still tried; a cancelled comparison keeps its code, skips the
        // copy and ends the loop below.
        if (rc == 0 && same) continue;
        if (rc != VQXDB_E_CANCELLED)
            rc = vqxdb_copy(db, &file.db, nullptr, from, to, true, &progress);
        if (rc != 0) {
            vqxs_log(SYS_LOG_WARNING, "archive db copy error: <%s>", path.c_str());
            if (rc == VQXDB_E_CANCELLED) break;
        }
    }

    // The maintenance thread loads these right after the restore: archiving goes on from the
    // newest archived time.
    if (archived > 0) {
        rc = db_recovery_log_store(db, VQXS_DB_MARK_ARCHIVE, archived);
        if (rc == 0) rc = db_recovery_log_store(db, VQXS_DB_MARK_ARCHIVE_APPLY, 0);
        if (rc != 0) vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write time to db");
    }
    vqxs_log(SYS_LOG_NOTICE, "db restore process end");
    return 0;
}

// ---- copy for command 41 ----

int vqxs_db_copy(vqxdb_t *db, const char *target_path, const char *source_path) {
    if (db == nullptr || target_path == nullptr || target_path[0] == '\0') {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "copy db: no database or target");
    }
    auto watch = db_recovery_watch(VQXS_ACTION_CACHE_COPY, target_path);
    vqxs_log(SYS_LOG_NOTICE, "copy db process start");
    const char *source = db_recovery_strip_prefix(source_path != nullptr ? source_path : "");
    // Has to come before the copy: with the same file on both sides, the copy would write over the
    // database it is reading, and the clean-up after a failure would delete it. The texts are
    // compared as given and then as resolved paths without the prefix, so "fdb:/a/x.fdb" and
    // "/a/../a/x.fdb" are recognised as one file.
    if (strcmp(target_path, source_path != nullptr ? source_path : "") == 0 ||
        db_recovery_same_file(db_recovery_strip_prefix(target_path), source)) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_DB_COPY_SAME_FILE,
                              "copy db: the target is the database itself");
    }
    // The database layer raises the maintenance counter and holds the lock for the copy.
    int rc = vqxdb_copy_file(db, target_path);
    if (rc != 0) {
        // What was written of the target is no database.
        sys_file_delete(db_recovery_strip_prefix(target_path));
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc, "copy db error: %s",
                           target_path);
    }
    vqxs_log(SYS_LOG_NOTICE, "copy db process end");
    return rc;
}
