// The ODBC export: configuration, worker, open and reconnect, restore from the main database,
// removal of old tables, and the data path's and variable manager's parts.
#include "web/odbc_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "core/services.h"
#include "core/var_manager.h"
#include "db/buffered.h"
#include "db/copy.h"
#include "db/odbc/odbc.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "devices/db_cache.h"
#include "devices/device_manager.h"

namespace {

const char *const kOdbcTag = "odbc";  // debug lines
const char *const kOdbcName = "ODBC"; // main log lines
const char *const kOdbcSection = "odbc";

// A list that frees its malloc'ed records.
struct odbc_owned_list {
    list_t l;
    odbc_owned_list() { list_init(&l, true); }
    ~odbc_owned_list() { list_destroy(&l); }
    odbc_owned_list(const odbc_owned_list &) = delete;
    odbc_owned_list &operator=(const odbc_owned_list &) = delete;
};

void odbc_copy_text(char *out, size_t size, const char *text) {
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

void odbc_wipe(char *text, size_t size) {
    volatile char *p = text;
    for (size_t i = 0; i < size; i++)
        p[i] = 0;
}

void odbc_general_event(int32_t state) {
    vqxs_alarm_general_event(VQXS_GENERAL_EVENT_ODBC, nullptr, state, 0);
}

// The marks of "odbc_log" as (name, time), read after its buffered records were written.
int odbc_read_marks(vqxdb_t *main_db, vqxdb_table_t *table,
                    std::vector<std::pair<std::string, int32_t>> *out) {
    int rc = vqxdb_buffer_flush(main_db, VQXS_ODBC_LOG_TABLE);
    if (rc != 0) return rc;
    odbc_owned_list records;
    rc = vqxdb_table_read(main_db, table, 0, 0, &records.l, nullptr);
    if (rc != 0) return rc;
    for (list_node_t *n = list_first(&records.l); n != nullptr;) {
        auto *rec = static_cast<const uint8_t *>(list_next(&records.l, &n));
        char name[VQXDB_NAME_MAX + 1] = {};
        std::memcpy(name, rec + 4, VQXDB_NAME_MAX);
        out->emplace_back(name, static_cast<int32_t>(vqx::get_le32(rec)));
    }
    return 0;
}

vqxdb_table_t *odbc_find_log_table(vqxdb_t *main_db) {
    if (main_db == nullptr || main_db->ops == nullptr) return nullptr;
    return vqxdb_table_find(main_db, VQXDB_TYPE_NAME_TIME, VQXS_ODBC_LOG_TABLE);
}

// "cloud_mode" and the other integer keys: an absent key is 0; a value that is not a number
// is 0 too, with a warning naming the key, so that a typing error does not pass unnoticed.
int odbc_int_key(const cfg_node_t *tree, const char *key) {
    const char *v = cfg_get_value_at(tree, kOdbcSection, key);
    if (v == nullptr || v[0] == '\0') return 0;
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 0);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        end++;
    if (end == v || (end != nullptr && *end != '\0') || errno != 0) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kOdbcName,
                      "ODBC configuration: key \"%s\" is not a number, taken as 0", key);
        return 0;
    }
    return static_cast<int>(n);
}

} // namespace

int vqxs_odbc_config_int(const cfg_node_t *tree, const char *key) {
    return odbc_int_key(tree, key);
}

namespace {

int odbc_worker_exit(vqxs_odbc_t *, int code) {
    sys_log_debug(nullptr, kOdbcTag, "exit");
    return code;
}

int odbc_thread(void *arg) {
    auto *odbc = static_cast<vqxs_odbc_t *>(arg);
    sys_thread_set_name("vqxs_odbc_thread");
    sys_log_debug(nullptr, kOdbcTag, "enter");
    vqxs_set_thread_language();
    vqxs::watchdog *wd = vqxs_get_watchdog();
    if (wd != nullptr) {
        int rc = vqxs_watchdog_add_thread(wd, kOdbcName);
        if (rc != 0) return odbc_worker_exit(odbc, rc);
    }
    // The device manager's start comes after the export's: the first open waits for it (up
    // to about 10 s), so that the restore does not compete with the devices' first reads.
    for (int i = 0; i < 101; i++) {
        {
            vqxs::site_hold hold;
            vqxs::device_manager *dm = vqxs_get_device_manager();
            if (dm != nullptr && dm->running()) break;
        }
        int signalled = 0;
        if (sys_semaphore_wait_with_timeout(&odbc->stop, 100, &signalled) == 0 && signalled) {
            if (wd != nullptr) vqxs_watchdog_remove_thread(wd);
            return odbc_worker_exit(odbc, VQXS_E_LOCKED);
        }
    }
    int code = 0;
    for (;;) {
        if (wd != nullptr) vqxs_watchdog_update_thread(wd, 0);
        code = vqxs_odbc_worker_pass(odbc, vqxs_db_main());
        if (code != 0) break;
        int signalled = 0;
        // Once a second while open; a failed open is tried again after 2 s.
        int rc = sys_semaphore_wait_with_timeout(&odbc->stop, odbc->open.load() ? 1000 : 2000,
                                                 &signalled);
        if (rc != 0) {
            code = vqxs_error_resources(rc);
            break;
        }
        if (signalled) {
            code = VQXS_E_LOCKED;
            break;
        }
    }
    if (wd != nullptr) vqxs_watchdog_remove_thread(wd);
    return odbc_worker_exit(odbc, code);
}

} // namespace

vqxs_odbc_t *vqxs_odbc_engine(void) {
    static vqxs_odbc_t engine;
    static const bool cleared = (vqxs_odbc_init(&engine), true);
    (void)cleared;
    return &engine;
}

void vqxs_odbc_init(vqxs_odbc_t *odbc) {
    vqxdb_init(&odbc->database);
    odbc->started = 0;
    odbc->open = 0;
    odbc->error = 0;
    odbc->busy = 0;
    odbc->flush_requested = 0;
    odbc->prefix[0] = '\0';
    odbc->current_interval = 0;
    odbc->dec_sep = 0;
    odbc->time_format = 0;
    odbc_wipe(odbc->password, sizeof odbc->password);
    odbc->dsn[0] = odbc->host[0] = odbc->db_name[0] = odbc->login[0] = '\0';
    odbc->connection[0] = '\0';
    sys_thread_init(&odbc->thread);
    sys_semaphore_init(&odbc->stop);
    odbc->names.clear();
    odbc->all_vars = 0;
    odbc->config = nullptr;
    odbc->cloud_mode = 0;
    odbc->single_insert = 0;
    odbc->site.clear();
    odbc->open_time = 0;
    odbc->last_restart_sec = 0;
    odbc->restarted = false;
    odbc->slice_hook = nullptr;
    odbc->slice_hook_ctx = nullptr;
}

namespace {

int odbc_configure(vqxs_odbc_t *odbc, vqxs::config *config) {
    vqxs::config_hold hold(config);
    const cfg_node_t *tree = hold.tree();
    if (odbc_int_key(tree, "enable") == 0) return 0;

    const char *site = cfg_get_value_at(tree, "site", "name");
    odbc->site = site != nullptr && site[0] != '\0' ? site : "0000";
    odbc->current_interval = static_cast<uint16_t>(odbc_int_key(tree, "current_interval"));
    // The prefix keeps 31 characters: a long site name is cut, never refused.
    if (odbc_int_key(tree, "prefix_enable") > 0)
        std::snprintf(odbc->prefix, sizeof odbc->prefix, "VQX_%s_", odbc->site.c_str());
    else
        odbc->prefix[0] = '\0';
    odbc->dec_sep = odbc_int_key(tree, "dec_sep");
    odbc->time_format = odbc_int_key(tree, "time_format");

    auto text = [tree](const char *key) -> const char * {
        const char *v = cfg_get_value_at(tree, kOdbcSection, key);
        return v != nullptr ? v : "";
    };
    if (text("dsn")[0] == '\0') {
        sys_log_print(nullptr, SYS_LOG_ERROR, kOdbcName, "ODBC DSN missing");
        return VQXS_E_SQL;
    }
    odbc_copy_text(odbc->dsn, sizeof odbc->dsn, text("dsn"));
    odbc_copy_text(odbc->host, sizeof odbc->host, text("host"));
    odbc_copy_text(odbc->db_name, sizeof odbc->db_name, text("db"));
    odbc_copy_text(odbc->login, sizeof odbc->login, text("login"));
    odbc_copy_text(odbc->password, sizeof odbc->password, text("password"));
    odbc_copy_text(odbc->connection, sizeof odbc->connection, text("connection_string"));

    odbc->names.clear();
    odbc->all_vars = odbc_int_key(tree, "all_vars") != 0 ? 1 : 0;
    if (odbc->all_vars == 0) {
        try {
            cfg_iter_t it;
            if (cfg_children_begin(tree, "odbc_var", &it)) {
                while (auto *child = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                    const char *name = cfg_get_value(tree, child, "name");
                    if (name != nullptr) odbc->names.emplace(name);
                }
            }
        } catch (const std::bad_alloc &) {
            odbc->names.clear();
            return vqxs_error_no_memory();
        }
    }
    odbc->single_insert = odbc_int_key(tree, "single_insert") != 0 ? 1 : 0;
    odbc->cloud_mode = odbc_int_key(tree, "cloud_mode") != 0 ? 1 : 0;
    return 0;
}

} // namespace

int vqxs_odbc_configure(vqxs_odbc_t *odbc, vqxs::config *config) {
    odbc->started = 0;
    odbc->open = 0;
    odbc->config = config;
    if (config == nullptr) return 0;
    try {
        return odbc_configure(odbc, config);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

int vqxs_odbc_start(vqxs_odbc_t *odbc, vqxs::config *config) {
    int rc = vqxs_odbc_configure(odbc, config);
    if (rc != 0 || odbc->dsn[0] == '\0') {
        if (rc != 0) vqxs_odbc_stop(odbc);
        return rc;
    }
    rc = sys_semaphore_create(&odbc->stop, 0, nullptr);
    if (rc == 0) {
        rc = sys_thread_create(&odbc->thread, odbc_thread, odbc, 1);
        if (rc != 0) sys_semaphore_destroy(&odbc->stop);
    }
    if (rc != 0) {
        rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot start vqxs_odbc_thread");
        vqxs_odbc_stop(odbc);
        return rc;
    }
    odbc->started = 1;
    return 0;
}

void vqxs_odbc_stop(vqxs_odbc_t *odbc) {
    // The data path and the variable manager look at the flag before anything else.
    odbc->started = 0;
    if (sys_thread_is_joinable(&odbc->thread)) {
        if (sys_semaphore_post(&odbc->stop) == 0) sys_thread_join(&odbc->thread, nullptr);
    }
    sys_thread_close(&odbc->thread);
    sys_semaphore_destroy(&odbc->stop);
    odbc->names.clear();
    odbc->open = 0;
    vqxdb_close(&odbc->database);
    odbc_wipe(odbc->password, sizeof odbc->password);
    odbc->dsn[0] = '\0';
}

int vqxs_odbc_open(vqxs_odbc_t *odbc) {
    sys_log_debug(nullptr, kOdbcTag, "ODBC open");
    vqxdb_odbc_params_t p{};
    auto given = [](const char *t) { return t[0] != '\0' ? t : nullptr; };
    p.workstation_id = given(odbc->host);
    p.database = given(odbc->db_name);
    p.user = given(odbc->login);
    p.password = given(odbc->password);
    p.data_source = odbc->dsn;
    p.connection_text = given(odbc->connection);
    p.separator = odbc->dec_sep;
    p.datetime = odbc->time_format == 1 ? 1 : 0;
    odbc_copy_text(p.prefix, sizeof p.prefix, odbc->prefix);
    p.cloud_mode = odbc->cloud_mode;
    p.single_insert = odbc->single_insert;
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    o.connection = &p;
    int rc = vqxdb_open(&odbc->database, "odbc:", 0, &o, 0);
    if (rc == 0) {
        odbc->open_time = sys_time_now();
        odbc->open = 1;
        odbc_general_event(0);
        return 0;
    }
    odbc->error = 1;
    if (rc != VQXDB_E_CLOSED) odbc_general_event(1);
    sys_log_print(nullptr, SYS_LOG_ERROR, kOdbcTag, "ODBC database open failed");
    sys_log_debug(nullptr, kOdbcTag, "ODBC open: error %d", rc);
    return rc;
}

bool vqxs_odbc_var_enabled(const vqxs_odbc_t *odbc, const char *name, bool strip_site) {
    if (odbc->all_vars) return true;
    if (name == nullptr) return false;
    const size_t site = odbc->site.size();
    if (strip_site && site > 0 && std::strncmp(name, odbc->site.c_str(), site) == 0 &&
        std::strlen(name) > site)
        name += site + 1;
    std::string key(name, strnlen(name, VQXS_ODBC_NAME_LOOKUP_MAX));
    return odbc->names.count(key) != 0;
}

void vqxs_odbc_request_flush(vqxs_odbc_t *odbc) {
    odbc->flush_requested = 1;
}

namespace {

// Stores the record's time minus one as the variable's mark, unless a sound mark (set, and not
// beyond the server time plus two hours) names an earlier gap already.
void odbc_mark(vqxdb_t *main_db, const char *name, int32_t t, uint32_t now) {
    if (t == 0 || main_db == nullptr || main_db->ops == nullptr) return;
    int32_t old = 0;
    vqxdb_name_time_get(main_db, VQXS_ODBC_LOG_TABLE, name, &old, true);
    if (old <= 0 || int64_t(old) > int64_t(now) + VQXS_ODBC_MARK_AHEAD_SEC)
        vqxdb_name_time_set(main_db, VQXS_ODBC_LOG_TABLE, name, t - 1);
}

} // namespace

void vqxs_odbc_data_write(vqxs_odbc_t *odbc, vqxdb_t *main_db, const char *name, const char *info,
                          const void *record, uint32_t now) {
    if (odbc == nullptr || !odbc->started.load() || !vqxs_odbc_var_enabled(odbc, name, true))
        return;
    const int32_t t = static_cast<int32_t>(vqx::get_le32(static_cast<const uint8_t *>(record)));
    if (odbc->open.load() && !odbc->error.load()) {
        if (int64_t(now) - int64_t(t) > VQXS_ODBC_MAX_AGE_SEC) return;
        if (vqxdb_data_append(&odbc->database, name, info, record, true) == 0) return;
        odbc->error = 1;
    }
    odbc_mark(main_db, name, t, now);
}

int vqxs_odbc_mark_missing_tables(vqxs_odbc_t *odbc, vqxdb_t *main_db) {
    const uint32_t now = sys_time_now();
    const int32_t oldest = static_cast<int32_t>(int64_t(now) - VQXS_ODBC_MAX_AGE_SEC);
    std::vector<std::pair<std::string, int32_t>> tables;
    vqxdb_iter_t it;
    if (vqxdb_lock(main_db, true) != 0) return 0;
    for (vqxdb_table_t *t = vqxdb_table_first(main_db, &it); t != nullptr;
         t = vqxdb_table_next(main_db, &it))
        if (t->type == VQXDB_TYPE_DATA) tables.emplace_back(t->name, 0);
    vqxdb_unlock(main_db);
    for (auto &[name, last] : tables) {
        vqxdb_table_t *t = vqxdb_table_find(main_db, VQXDB_TYPE_DATA, name.c_str());
        if (t == nullptr || vqxdb_table_get_time_max(main_db, t, &last) != 0 || last < oldest)
            continue;
        if (!vqxs_odbc_var_enabled(odbc, name.c_str(), true)) continue;
        if (vqxdb_table_find(&odbc->database, VQXDB_TYPE_DATA, name.c_str()) != nullptr) continue;
        vqxdb_name_time_set(main_db, VQXS_ODBC_LOG_TABLE, name.c_str(), oldest);
    }
    return 0;
}

int vqxs_odbc_restore(vqxs_odbc_t *odbc, vqxdb_t *main_db) {
    sys_log_debug(nullptr, kOdbcTag, "ODBC restore: start");
    if (!odbc->open.load()) return 0;
    const uint32_t now = sys_time_now();
    vqxdb_table_t *log_table = odbc_find_log_table(main_db);
    if (log_table == nullptr) {
        sys_log_debug(nullptr, kOdbcTag, "ODBC restore: missing table");
        return 0;
    }
    odbc->busy = 1;
    if (odbc->cloud_mode) {
        vqxs_odbc_mark_missing_tables(odbc, main_db);
        log_table = odbc_find_log_table(main_db);
    }
    std::vector<std::pair<std::string, int32_t>> marks;
    if (log_table != nullptr) odbc_read_marks(main_db, log_table, &marks);

    const int64_t earliest = int64_t(now) - VQXS_ODBC_MAX_AGE_SEC;
    const int64_t limit = int64_t(now) + VQXS_ODBC_MARK_AHEAD_SEC;
    bool stopping = false;
    for (const auto &[name, mark] : marks) {
        if (stopping) break;
        if (mark <= 0) continue;
        // A variable's first records may still wait in the main database's buffers, its
        // table not made yet.
        vqxdb_buffer_flush(main_db, name.c_str());
        vqxdb_table_t *table = vqxdb_table_find(main_db, VQXDB_TYPE_DATA, name.c_str());
        if (table == nullptr) continue;
        if (!vqxs_odbc_var_enabled(odbc, name.c_str(), true)) {
            vqxdb_name_time_set(main_db, VQXS_ODBC_LOG_TABLE, name.c_str(), 0);
            continue;
        }
        int64_t start = std::max<int64_t>(mark, earliest);
        for (;;) {
            const int64_t end =
                start + VQXS_ODBC_SLICE_SEC < limit ? start + VQXS_ODBC_SLICE_SEC : 0;
            sys_log_debug(nullptr, kOdbcTag, "ODBC restore table: %s from: %d to: %d", name.c_str(),
                          static_cast<int>(start), static_cast<int>(end));
            int rc = vqxdb_copy(&odbc->database, main_db, table, static_cast<int32_t>(start),
                                static_cast<int32_t>(end), false, nullptr);
            if (rc != 0) {
                sys_log_debug(nullptr, kOdbcTag, "ODBC restore: end with error");
                stopping = vqxs_is_stopping();
                break;
            }
            vqxdb_name_time_set(main_db, VQXS_ODBC_LOG_TABLE, name.c_str(),
                                static_cast<int32_t>(end));
            if (odbc->slice_hook != nullptr) odbc->slice_hook(odbc->slice_hook_ctx, name.c_str());
            if (vqxs_is_stopping()) {
                stopping = true;
                break;
            }
            if (end == 0) break;
            start = end + 1;
        }
    }
    odbc->busy = 0;
    sys_log_debug(nullptr, kOdbcTag, "ODBC restore: end");
    return 0;
}

int vqxs_odbc_remove_old_tables(vqxs_odbc_t *odbc, vqxdb_t *main_db) {
    sys_log_debug(nullptr, kOdbcTag, "ODBC remove_old_tables: start");
    if (!odbc->open.load() || !odbc->cloud_mode) return 0;
    odbc->busy = 1;
    int rc = vqxdb_lock(&odbc->database, false);
    if (rc != 0) {
        odbc->busy = 0;
        return rc;
    }
    // Only this site's tables are candidates: a cloud database without a table prefix holds
    // the tables of every site that writes into it, and those are not ours to drop.
    const std::string own = odbc->site + "/";
    std::set<std::string> names;
    try {
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(&odbc->database, &it); t != nullptr;
             t = vqxdb_table_next(&odbc->database, &it))
            if (t->type == VQXDB_TYPE_DATA && std::strncmp(t->name, own.c_str(), own.size()) == 0)
                names.emplace(t->name);
    } catch (const std::bad_alloc &) {
        rc = VQXS_E_NO_MEMORY;
    }
    vqxdb_unlock(&odbc->database);
    if (rc == 0 && !names.empty()) {
        // A table whose first records are still buffered in the main database is not old.
        vqxdb_buffer_flush(main_db, nullptr);
        rc = vqxdb_lock(main_db, true);
        if (rc == 0) {
            for (auto it = names.begin(); it != names.end();)
                it = vqxdb_table_find(main_db, VQXDB_TYPE_DATA, it->c_str()) != nullptr
                         ? names.erase(it)
                         : std::next(it);
            vqxdb_unlock(main_db);
        }
    }
    if (rc == 0 && !names.empty()) {
        rc = vqxdb_lock(&odbc->database, false);
        if (rc == 0) {
            for (const std::string &name : names) {
                vqxdb_table_t *t = vqxdb_table_find(&odbc->database, VQXDB_TYPE_DATA, name.c_str());
                if (t == nullptr) continue;
                sys_log_debug(nullptr, kOdbcTag, "ODBC remove_old_tables: %s", name.c_str());
                int drc = vqxdb_table_delete(&odbc->database, t);
                if (drc != 0 && rc == 0) rc = drc;
            }
            vqxdb_unlock(&odbc->database);
        }
    }
    sys_log_debug(nullptr, kOdbcTag, "ODBC ramove_old_tables: end");
    odbc->busy = 0;
    return rc;
}

int vqxs_odbc_check_restart(vqxs_odbc_t *odbc, vqxdb_t *main_db) {
    sys_log_debug(nullptr, kOdbcTag, "ODBC check restart: start");
    vqxdb_table_t *log_table = odbc_find_log_table(main_db);
    if (log_table == nullptr) {
        sys_log_debug(nullptr, kOdbcTag, "ODBC check restart: table missing");
        return 0;
    }
    std::vector<std::pair<std::string, int32_t>> marks;
    odbc_read_marks(main_db, log_table, &marks);
    for (const auto &m : marks)
        if (m.second > 0) {
            odbc->error = 1;
            break;
        }
    sys_log_debug(nullptr, kOdbcTag, "ODBC check restart: end");
    return 0;
}

int vqxs_odbc_restart(vqxs_odbc_t *odbc, vqxdb_t *main_db) {
    sys_log_print(nullptr, SYS_LOG_INFO, kOdbcName, "ODBC database restart");
    int rc = vqxdb_reconnect(&odbc->database);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, kOdbcName, "ODBC database create failed");
        sys_log_debug(nullptr, kOdbcTag, "ODBC restart: error %d", rc);
        odbc_general_event(1);
        return rc;
    }
    if (vqxs_odbc_restore(odbc, main_db) != 0)
        sys_log_print(nullptr, SYS_LOG_ERROR, kOdbcName, "ODBC database restore failed");
    odbc->error = 0;
    odbc_general_event(0);
    // While the restore above ran the error flag was still set, so every record that arrived
    // meanwhile was only marked, also for variables whose slices were done already. With the
    // flag clear new records go straight to the export (buffered; only the worker flushes
    // them, after this returns), so this pass copies the gap those marks name before any
    // newer row lands and moves the export's last time past it.
    vqxs_odbc_restore(odbc, main_db);
    return 0;
}

int vqxs_odbc_worker_pass(vqxs_odbc_t *odbc, vqxdb_t *main_db) {
    if (!odbc->open.load()) {
        if (vqxs_is_stopping()) return VQXS_E_LOCKED;
        // A failed open is tried again after the worker's 2 s wait.
        if (vqxs_odbc_open(odbc) != 0) return 0;
        if (vqxs_odbc_restore(odbc, main_db) != 0)
            sys_log_print(nullptr, SYS_LOG_ERROR, kOdbcName, "ODBC database restore failed");
        if (vqxs_odbc_remove_old_tables(odbc, main_db) != 0)
            sys_log_print(nullptr, SYS_LOG_ERROR, kOdbcName,
                          "ODBC database remove old tables failed");
        if (vqxs_odbc_check_restart(odbc, main_db) != 0)
            sys_log_print(nullptr, SYS_LOG_ERROR, kOdbcName, "ODBC database check restart failed");
    }
    if (odbc->flush_requested.load() && !odbc->busy.load()) {
        odbc->flush_requested = 0;
        if (vqxdb_buffer_flush(&odbc->database, nullptr) != 0) odbc->error = 1;
    } else if (vqxdb_buffer_auto_flush(&odbc->database, VQXS_ODBC_FLUSH_AGE_SEC) != 0) {
        odbc->error = 1;
    }
    if (odbc->error.load()) {
        const uint64_t now = sys_tick_sec();
        if (!odbc->restarted || now - odbc->last_restart_sec > VQXS_ODBC_RESTART_GAP_SEC) {
            if (vqxs_is_stopping()) return VQXS_E_LOCKED;
            odbc->restarted = true;
            odbc->last_restart_sec = now;
            vqxs_odbc_restart(odbc, main_db);
        }
    }
    return 0;
}

// ---- the variable manager's hook -------------------------------------------------------------

namespace {

vqxs_odbc_t *odbc_hook_odbc(void *ctx) {
    return static_cast<vqxs_odbc_t *>(ctx);
}

bool odbc_hook_ready(void *ctx, uint32_t *interval) {
    vqxs_odbc_t *o = odbc_hook_odbc(ctx);
    if (!o->started.load() || !o->open.load() || o->error.load() || o->cloud_mode ||
        o->current_interval == 0)
        return false;
    *interval = o->current_interval;
    return true;
}

bool odbc_hook_exports(void *ctx, const char *name) {
    // The manager passes "<site>/<variable>"; the list names the variable alone.
    return vqxs_odbc_var_enabled(odbc_hook_odbc(ctx), name, true);
}

uint32_t odbc_hook_open_time(void *ctx) {
    return odbc_hook_odbc(ctx)->open_time.load();
}

int odbc_hook_append(void *ctx, const uint8_t record[VQXS_VAR_CURRENT_DATA_SIZE]) {
    return vqxdb_buffer_append(&odbc_hook_odbc(ctx)->database, VQXDB_TYPE_CURRENT_DATA,
                               "CURRENT_DATA", nullptr, record, VQXDB_CURRENT_DATA_SIZE);
}

int odbc_hook_flush(void *ctx) {
    return vqxdb_buffer_flush(&odbc_hook_odbc(ctx)->database, "CURRENT_DATA");
}

void odbc_hook_set_failed(void *ctx) {
    odbc_hook_odbc(ctx)->error = 1;
}

} // namespace

const vqxs_var_odbc_export_t *vqxs_odbc_var_export(void) {
    static const vqxs_var_odbc_export_t hook{
        .ctx = vqxs_odbc_engine(),
        .current_data_ready = odbc_hook_ready,
        .exports = odbc_hook_exports,
        .open_time = odbc_hook_open_time,
        .append = odbc_hook_append,
        .flush = odbc_hook_flush,
        .set_failed = odbc_hook_set_failed,
    };
    return vqxs_odbc_engine()->started.load() ? &hook : nullptr;
}
