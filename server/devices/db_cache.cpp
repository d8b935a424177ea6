#include "devices/db_cache.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "core/config.h"
#include "core/status.h"
#include "core/watchdog.h"
#include "db/buffered.h"
#include "db/copy.h"
#include "db/record.h"
#include "db/tablelist.h"

namespace fs = std::filesystem;

namespace {

struct main_cache_holder {
    vqxs_db_cache_t cache;
    main_cache_holder() { vqxs_db_cache_init(&cache); }
};
main_cache_holder g_main;
vqxdb_t &g_main_db = g_main.cache.db;

// Held shared by the writers of the main handle, exclusively by its open, close and reset.
std::shared_mutex g_main_guard;

std::unique_lock<std::shared_mutex> hold_exclusive(vqxdb_t *db) {
    return db == &g_main_db ? std::unique_lock<std::shared_mutex>(g_main_guard)
                            : std::unique_lock<std::shared_mutex>();
}

std::shared_lock<std::shared_mutex> hold_shared(vqxdb_t *db) {
    return db == &g_main_db ? std::shared_lock<std::shared_mutex>(g_main_guard)
                            : std::shared_lock<std::shared_mutex>();
}

constexpr int ROTATE_TRIES = 11;
constexpr uint32_t ROTATE_PAUSE_MS = 1000;

// The watchdog of the open engine, when there is one: long database steps hold an action
// entry in it so that a hang shows which step it was.
std::unique_ptr<vqxs::watchdog::action_guard> watch(int32_t code, const char *text) {
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd == nullptr) return nullptr;
    try {
        return std::make_unique<vqxs::watchdog::action_guard>(*wd, code, 0, 0, text);
    } catch (...) {
        return nullptr;
    }
}

const char *path_of(vqxdb_t *db) {
    const char *p = vqxdb_get_path(db);
    return p != nullptr ? p : "";
}

// "cache_YYMMDD-hhmmss.dat" of the current local time, else "cache_old.dat".
std::string rotation_name() {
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

vqxdb_t *vqxs_db_main(void) {
    return &g_main_db;
}

int vqxs_db_cache_open(vqxdb_t *db, vqxs::config *config, const char *path, bool create) {
    if (db == nullptr) db = &g_main_db;
    if (path == nullptr || path[0] == '\0')
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE, "cannot open cache file <%s>", "");
    auto entry = watch(VQXS_ACTION_CACHE_OPEN, path);
    // A new main database keeps per-day checksums, as the version update makes an old one do.
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.checksum_default = 1;
    std::string location = std::string("fdb:") + path;
    bool rotated = false;
    // A new file would be refilled from the backup and archive files here; the engine keeps
    // none yet, so a new file simply starts empty.
    (void)create;
    for (;;) {
        int rc = vqxs_db_open_guarded(db, location.c_str(), &options, VQXDB_OPEN_DEFER_UPDATE);
        if (rc == 0) {
            if (rotated) vqxs_log(SYS_LOG_WARNING, "cache file <%s> created anew", path);
            vqxs_log(SYS_LOG_NOTICE, "cache file open <%s>", path);
            return 0;
        }
        if (rc == VQXDB_E_UPDATE_NEEDED && db->update_pending) {
            vqxs_log(SYS_LOG_NOTICE, "cache file <%s> needs a version update", path);
            return 0;
        }
        // The store answers 0x20000009 for every way a file fails to be a database (empty, cut
        // short, not a database, damaged pages or transaction inventory): such a file is moved
        // aside and a new one made. Other failures (a file another process holds, no access)
        // leave the file where it is and stop the start.
        if (rc == VQXDB_E_BROKEN && !rotated) {
            vqxs_log(SYS_LOG_ERROR, "cache file <%s> cannot be opened as a database (0x%08X)", path,
                     static_cast<unsigned>(rc));
            int rrc = vqxs_db_cache_rotate(config, path);
            if (rrc == 0) {
                rotated = true;
                continue;
            }
            rc = rrc;
        }
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                  "cannot open cache file <%s>", path);
    }
}

int vqxs_db_open_guarded(vqxdb_t *db, const char *location, const vqxdb_open_options_t *options,
                         uint32_t flags) {
    auto hold = hold_exclusive(db);
    int rc = vqxdb_open(db, location, 0, options, flags);
    // The newest-time statistics of measurement tables are kept from the open on.
    if (rc == 0) db->statistics = 1;
    return rc;
}

int vqxs_db_cache_rotate(vqxs::config *config, const char *path) {
    if (path == nullptr || path[0] == '\0') return SYS_ERROR_INVALID_PARAMETER;
    std::error_code ec;
    if (!fs::exists(path, ec)) return 0;
    std::string dir;
    if (config != nullptr) {
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(config);
        if (st != nullptr && st->dir_data != nullptr) dir = st->dir_data;
        vqxs_config_unlock_paths(config);
    }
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

int vqxs_db_write(vqxdb_t *db, int type, const char *name, int size, const void *record,
                  bool buffered, bool flush) {
    if (db == nullptr) db = &g_main_db;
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
        rc = vqxdb_lock(db, true);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write data file: %s", path_of(db));
        vqxdb_table_t *table = nullptr;
        rc = vqxdb_table_open(db, &table, type, name, nullptr);
        if (rc == 0) rc = vqxdb_table_append(db, table, record);
        if (rc == 0) rc = vqxdb_sync(db);
        vqxdb_unlock(db);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write data file: %s", path_of(db));
    }
    if (flush) {
        rc = vqxdb_buffer_flush(db, name);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write data file: %s", path_of(db));
    }
    return 0;
}

int vqxs_db_cache_lock(vqxdb_t *db, int mode) {
    if (db == nullptr) db = &g_main_db;
    int rc = vqxdb_lock(db, mode == VQXS_DB_LOCK_EXCLUSIVE);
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
    rc = vqxdb_lock(&target, true);
    if (rc == 0) {
        rc = vqxs_db_cache_lock(db, VQXS_DB_LOCK_EXCLUSIVE);
        if (rc == 0) {
            vqxdb_table_t *table = vqxdb_table_find(db, table_type, table_name);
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
    rc = vqxdb_close(&target);
    if (rc != 0) {
        if (created) sys_file_delete(target_path);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot close data file: %s", target_path);
    }
    return 0;
}

void vqxs_db_close(vqxdb_t *db) {
    if (db == nullptr) db = &g_main_db;
    auto hold = hold_exclusive(db);
    if (db->ops == nullptr) return;
    auto entry = watch(VQXS_ACTION_CACHE_MAINTENANCE, path_of(db));
    vqxdb_close(db);
}

void vqxs_db_reset(vqxdb_t *db) {
    if (db == nullptr) db = &g_main_db;
    auto hold = hold_exclusive(db);
    vqxdb_close(db);
    vqxdb_init(db);
}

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
