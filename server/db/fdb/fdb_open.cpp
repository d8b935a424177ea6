// The "fdb:" backend's open, attach, close, copy and file check, and its operations row.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common/avl.h"
#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_cache.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_migrate.h"
#include "db/fdb/fdb_query.h"
#include "db/tablelist.h"

std::string vqxdb_fdb_current_password(); // fdb_client.cpp

using namespace vqx::fdb;

void vqxdb_fdb_mark_broken(vqxdb_fdb_t *c) {
    if (c->db) c->db->broken = 1;
}

bool vqxdb_fdb_is_broken(const vqxdb_fdb_t *c) {
    return c->db && c->db->broken;
}

bool vqxdb_fdb_cache_mode(const vqxdb_fdb_t *c) {
    return c->db && c->db->cache;
}

namespace vqx::fdb {

// ---------------------------------------------------------------------------------------------
// Open, attach, close.

namespace {

void context_reset(vqxdb_fdb_t *c, vqxdb_t *db) {
    *c = vqxdb_fdb_t{};
    sys_mutex_clear(&c->lock);
    c->entries_rebuilt = 1;
    c->engine3 = 1;
    c->change_time = -1;
    c->db = db;
}

int fdb_init(vqxdb_fdb_t *c) {
    if (c->initialised) return 0;
    int rc = vqxdb_fdb_library_load(c);
    if (rc != 0) return rc;
    c->entries = new (std::nothrow) vqxdb_fdb_entries_t;
    if (!c->entries) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    if ((rc = sys_mutex_init(&c->lock)) != 0) return rc;
    srand(static_cast<unsigned>(sys_tick_ms()));
    c->initialised = 1;
    return 0;
}

int fdb_attach(vqxdb_fdb_t *c) {
    std::string dpb;
    dpb += static_cast<char>(isc_dpb_version1);
    dpb += static_cast<char>(isc_dpb_user_name);
    dpb += static_cast<char>(strlen(c->user));
    dpb += c->user;
    dpb += static_cast<char>(isc_dpb_password);
    dpb += static_cast<char>(strlen(c->password));
    dpb += c->password;
    if (c->engine3) {
        static const char kProviders[] = "Providers = Engine12";
        dpb += static_cast<char>(isc_dpb_config);
        dpb += static_cast<char>(sizeof kProviders - 1);
        dpb += kProviders;
    }
    ISC_STATUS_ARRAY st;
    ISC_STATUS failed;
    {
        vqxdb_fdb_signal_keeper keep;
        failed = c->api->attach_database(st, 0, c->path, &c->database,
                                         static_cast<short>(dpb.size()), dpb.data());
    }
    if (failed == 0) return 0;
    c->database = 0;
    ISC_LONG code = c->api->sqlcode(st);
    if (code == -820) {
        // Only the Firebird 3 engine is available here: a file of the older on-disk
        // structure cannot be opened.
        sys_log_print(NULL, SYS_LOG_ERROR, kTag,
                      "%s has the on-disk format of Firebird 2, which this engine cannot open",
                      c->path);
        if (vqxdb_fdb_cache_mode(c)) {
            vqxdb_fdb_mark_broken(c);
            return VQXDB_FDB_E_BROKEN;
        }
        return SYS_ERROR_NOT_SUPPORTED;
    }
    vqxdb_fdb_report_error(c, st);
    if (code == -902) return VQXDB_FDB_E_REFUSED;
    vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_BROKEN;
}

// The steps after the attach, the same for a new file and an existing one: the catalogue
// "tables" (made when missing), the table list, the version, the checksum setting, the update
// steps and the open alarm periods.
int schema_steps(vqxdb_t *db, vqxdb_fdb_t *c, const vqxdb_open_options_t *options) {
    int rc = exec_own(c,
                      sqlf(VQXDB_FDB_SQL_MAX,
                           "CREATE TABLE tables (id INTEGER PRIMARY KEY, name VARCHAR(%d), type "
                           "SMALLINT, info VARCHAR(%d), update_id INTEGER, t_min TIMESTAMP, t_max "
                           "TIMESTAMP, rec_count INTEGER);",
                           80, 80),
                      -607);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return rc;
    if ((rc = catalogue_load(c, true, nullptr)) != 0) return rc;
    if ((rc = table_list_sync(c)) != 0) return rc;
    bool is_new = !entry_find(c, VQXDB_INFO_TABLE, VQXDB_TYPE_INFO);
    if (is_new && (rc = version_set(c, VQXDB_FDB_VERSION)) != 0) return rc;
    db->path = c->path;
    char *v = nullptr;
    if ((rc = info_get_ctx(c, VQXDB_INFO_TABLE, "version", &v)) != 0) return rc;
    c->version = v ? atoi(v) : 0;
    free(v);
    // A file older than the checksum setting gets it from its update steps; writing into its
    // catalogue before then would use columns it does not have yet.
    if ((rc = checksum_setting_load(c, options, c->version >= 19)) != 0) return rc;
    if (c->version > VQXDB_FDB_VERSION) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        sys_log_with_error(NULL, SYS_LOG_ERROR, 0, VQXDB_FDB_E_REFUSED, kTag, "wrong db version");
        return VQXDB_FDB_E_REFUSED;
    }
    if (c->version < VQXDB_FDB_VERSION && db->defer_update) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        db->update_pending = 1;
        return VQXDB_FDB_E_DEFERRED;
    }
    // An old cache is refused by the update chain before anything is added to it.
    bool refused_cache = c->version < VQXDB_FDB_VERSION && vqxdb_fdb_cache_mode(c);
    // Files from before the checksums (versions 1 to 13) get the table from their update
    // steps: their catalogue may lack the columns a new table's row needs.
    bool before_checksums = c->version >= 1 && c->version <= 13;
    if (!refused_cache && !before_checksums && (rc = vqxdb_fdb_checksum_table_ensure(c)) != 0)
        return rc;
    if ((rc = vqxdb_fdb_update_version(c, options)) != 0) return rc;
    if ((rc = reload_and_sync(c, nullptr)) != 0) return rc;
    return close_alarm_periods(c, false);
}

void detach(vqxdb_fdb_t *c) {
    if (c->database == 0) return;
    ISC_STATUS_ARRAY st;
    c->api->detach_database(st, &c->database);
    c->database = 0;
}

// The folder of a full path.
std::string folder_of(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Makes the rename of a file into the folder last.
int folder_sync(const std::string &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return sys_errno_to_code(errno);
    int rc = fsync(fd) != 0 && errno != EINVAL ? sys_errno_to_code(errno) : 0;
    ::close(fd);
    return rc;
}

// A temporary file of a creation that was killed: removed unless an engine still holds it
// (the engine keeps a lock on every file it has open).
void remove_stale(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "unfinished new file removed: %s", path.c_str());
        unlink(path.c_str());
    }
    ::close(fd);
}

// A new file is made under a temporary name in its folder and renamed into place once its
// schema is committed and the engine has let go of it (the engine has no file open after its
// last detach), so that a kill during the creation never leaves a file that cannot be opened
// in its place. 183 when a file of that name appeared meanwhile (the temporary one is then
// removed and the caller opens the other).
int create_file(vqxdb_t *db, vqxdb_fdb_t *c, const std::string &full,
                const vqxdb_open_options_t *options) {
    std::string temp = full + ".new";
    remove_stale(temp);
    free(c->path);
    if (!(c->path = strdup(temp.c_str()))) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    // Pages of 4096 bytes, one memory page each: the system copies a write of one page in a
    // single step, so a process killed while the engine writes a page leaves either the whole
    // page or none of it. A larger page can be cut after its first memory page, and the half
    // written page then holds slots whose records were never stored (rows of zeros that a
    // table scan reads as committed) or rows of an older state.
    std::string create =
        sqlf(VQXDB_FDB_SQL_MAX, "CREATE DATABASE '%s' USER '%s' PASSWORD '%s' PAGE_SIZE 4096;",
             quoted(c->path).c_str(), kUser, quoted(c->password).c_str());
    int rc;
    {
        vqxdb_fdb_signal_keeper keep;
        rc = vqxdb_fdb_query(c, create.c_str(), &tr, st, -902);
    }
    if (rc != 0) {
        // Refused: another process is making the same file (it holds the temporary one).
        c->database = 0;
        return vqxdb_fdb_fail(c, st, rc);
    }
    if (tr != 0 && (rc = vqxdb_fdb_transaction_commit(c, st, &tr)) != 0)
        rc = vqxdb_fdb_fail(c, st, rc);
    if (rc == 0) rc = schema_steps(db, c, options);
    detach(c);
    db->path = nullptr;
    free(c->path);
    c->path = nullptr;
    if (rc == 0) rc = sys_file_rename_noreplace(temp.c_str(), full.c_str());
    if (rc != 0) {
        unlink(temp.c_str());
        return rc;
    }
    return folder_sync(folder_of(full));
}

// Whether the file cannot be read as a database: a status of the engine that says its header,
// its pages or its transaction inventory are damaged or missing (a file cut short included).
// A file another process holds, or one the engine may not open, is not damaged.
bool status_damaged(const ISC_STATUS *st) {
    bool io_read = false, os_error = false;
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && st[i] != isc_arg_end;) {
        ISC_STATUS kind = st[i];
        if (kind == isc_arg_gds) {
            switch (st[i + 1]) {
            case isc_bad_db_format:
            case isc_bug_check:
            case isc_db_corrupt:
            case isc_corrupt:
            case isc_badpage:
            case isc_bad_checksum:
            case isc_page_type_err:
                return true;
            case isc_io_error:
                // The operation follows as a string: "read" of a file shorter than its header
                // says, or a read the system refused.
                io_read = i + 3 < ISC_STATUS_LENGTH && st[i + 2] == isc_arg_string &&
                          strcmp(reinterpret_cast<const char *>(st[i + 3]), "read") == 0;
                break;
            default:
                break;
            }
        } else if (kind == isc_arg_unix) {
            os_error = true;
        }
        i += kind == isc_arg_cstring ? 3 : 2;
    }
    return io_read && !os_error;
}

// Asks the engine whether the file at path is a readable database: attach, one transaction
// that reads the system catalogue, detach. Used after an open failed, to tell a damaged file
// from other failures.
bool file_damaged(vqxdb_fdb_t *c, const std::string &path) {
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return false;
    if (sb.st_size == 0) return true;
    ISC_STATUS_ARRAY st;
    bool damaged = false;
    std::string dpb;
    dpb += static_cast<char>(isc_dpb_version1);
    for (auto [tag, text] : {std::pair<char, const char *>{isc_dpb_user_name, c->user},
                             {isc_dpb_password, c->password},
                             {isc_dpb_config, "Providers = Engine12"}}) {
        dpb += tag;
        dpb += static_cast<char>(strlen(text));
        dpb += text;
    }
    isc_db_handle h = 0;
    isc_tr_handle tr = 0;
    ISC_STATUS failed;
    {
        vqxdb_fdb_signal_keeper keep;
        failed = c->api->attach_database(st, 0, path.c_str(), &h, static_cast<short>(dpb.size()),
                                         dpb.data());
    }
    if (failed) {
        damaged = status_damaged(st);
    } else {
        static const char kRead[] = "EXECUTE BLOCK AS DECLARE n INTEGER; BEGIN SELECT COUNT(*) "
                                    "FROM RDB$RELATIONS INTO :n; END";
        if (c->api->start_transaction(st, &tr, 1, &h, 0, nullptr) ||
            c->api->dsql_execute_immediate(st, &h, &tr, 0, kRead, 1, nullptr) ||
            c->api->commit_transaction(st, &tr))
            damaged = status_damaged(st);
        ISC_STATUS_ARRAY st2;
        if (tr) c->api->rollback_transaction(st2, &tr);
        c->api->detach_database(st2, &h);
    }
    return damaged;
}

int open_steps(vqxdb_t *db, vqxdb_fdb_t *c, const char *location,
               const vqxdb_open_options_t *options, std::string *full_path) {
    std::string &full = *full_path;
    bool exists = false;
    if (char *resolved = realpath(location, nullptr)) {
        full = resolved;
        free(resolved);
        exists = true;
    } else {
        // The file may not exist yet: resolve its folder, creating it with its parents.
        std::string loc = location;
        size_t slash = loc.find_last_of('/');
        std::string dir =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : loc.substr(0, slash));
        int rc = sys_mkdir_recursive(dir.c_str());
        if (rc != 0) return rc;
        char *d = realpath(dir.c_str(), nullptr);
        if (!d) return sys_errno_to_code(errno);
        full = std::string(d) + "/" + (slash == std::string::npos ? loc : loc.substr(slash + 1));
        free(d);
    }
    if (full.size() > SYS_PATH_MAX) return SYS_ERROR_INVALID_NAME;
    std::string pw = vqxdb_fdb_current_password();
    c->user = strdup(kUser);
    c->password = strdup(pw.c_str());
    if (!c->user || !c->password) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    if (!exists) {
        int rc = create_file(db, c, full, options);
        if (rc != 0 && rc != SYS_ERROR_ALREADY_EXISTS) return rc;
    }
    if (!(c->path = strdup(full.c_str()))) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    int rc = fdb_attach(c);
    if (rc != 0) return rc;
    sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "path: %s, version: %d", c->path, c->engine3 ? 3 : 2);
    return schema_steps(db, c, options);
}

int fdb_open(vqxdb_t *db, const char *location, int, const vqxdb_open_options_t *options) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "open: %s", location ? location : "");
    context_reset(c, db);
    if (!location || !*location) return SYS_ERROR_INVALID_PARAMETER;
    int rc = fdb_init(c);
    if (rc != 0) {
        fdb_close(db);
        return rc;
    }
    sys_mutex_lock(&c->lock);
    std::string full;
    rc = open_steps(db, c, location, options, &full);
    if (rc != 0 && rc != VQXDB_FDB_E_DEFERRED && rc != VQXDB_FDB_E_BROKEN && !full.empty() &&
        c->user && c->password) {
        // Every way a file fails to be a database ends the same: as a broken store, which the
        // owner may move aside. Other failures (a file in use, no access) keep their code.
        detach(c);
        if (file_damaged(c, full)) {
            sys_log_print(NULL, SYS_LOG_ERROR, kTag, "%s cannot be opened as a database",
                          full.c_str());
            vqxdb_fdb_mark_broken(c);
            rc = VQXDB_FDB_E_BROKEN;
        }
    }
    sys_mutex_unlock(&c->lock);
    if (rc != 0) {
        db->path = nullptr;
        fdb_close(db);
        return rc;
    }
    SYS_LOG_TRACE(0, kTag, "open done");
    return 0;
}

} // namespace

void fdb_close(vqxdb_t *db) {
    vqxdb_fdb_t *c = ctx(db);
    if (!c) return;
    if (c->initialised) sys_mutex_lock(&c->lock);
    if (c->database != 0 && c->entries && db->opened) close_alarm_periods(c, true);
    kept_free(c);
    vqxdb_fdb_transaction_rollback(c, &c->creating);
    vqxdb_fdb_library_unload(c);
    delete c->entries;
    c->entries = nullptr;
    if (db->path == c->path) db->path = nullptr;
    free(c->path);
    free(c->user);
    free(c->password);
    c->path = c->user = c->password = nullptr;
    if (c->initialised) {
        c->initialised = 0;
        sys_mutex_unlock(&c->lock);
        sys_mutex_destroy(&c->lock);
    }
    context_reset(c, db);
}

// ---------------------------------------------------------------------------------------------
// Operations.

namespace {

int fdb_lock(vqxdb_t *db) {
    return sys_mutex_lock(&ctx(db)->lock);
}
int fdb_unlock(vqxdb_t *db) {
    return sys_mutex_unlock(&ctx(db)->lock);
}
int fdb_nothing(vqxdb_t *) {
    return 0;
}

int fdb_copy(vqxdb_t *db, const char *dest) {
    vqxdb_fdb_t *c = ctx(db);
    sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "copy: %s", dest);
    if (c->database != 0) {
        ISC_STATUS_ARRAY st;
        c->api->detach_database(st, &c->database);
        c->database = 0;
    }
    int rc = sys_file_copy(c->path, dest);
    int rc2 = fdb_attach(c);
    return rc != 0 ? rc : rc2;
}

// Validates the file through the engine's service manager (run in this process by the
// embedded provider). The handle is detached meanwhile and attached again afterwards.
int fdb_check_file(vqxdb_t *db, int) {
    vqxdb_fdb_t *c = ctx(db);
    bool opened_here = false;
    if (!c->initialised) {
        // Only the library is needed: a closed handle stays closed.
        context_reset(c, db);
        int rc = fdb_init(c);
        if (rc != 0) {
            fdb_close(db);
            return rc;
        }
        opened_here = true;
    }
    const char *path = c->path ? c->path : db->path;
    if (!path) {
        if (opened_here) fdb_close(db);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    std::string file = path;
    sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "check db file: %s", file.c_str());
    bool was_attached = c->database != 0;
    ISC_STATUS_ARRAY st;
    if (was_attached) {
        c->api->detach_database(st, &c->database);
        c->database = 0;
    }
    std::string pw = c->password ? c->password : vqxdb_fdb_current_password();
    std::string spb;
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    spb += static_cast<char>(isc_spb_user_name);
    spb += static_cast<char>(strlen(kUser));
    spb += kUser;
    spb += static_cast<char>(isc_spb_password);
    spb += static_cast<char>(pw.size());
    spb += pw;
    static const char kProviders[] = "Providers = Engine12";
    spb += static_cast<char>(isc_spb_config);
    spb += static_cast<char>(sizeof kProviders - 1);
    spb += kProviders;
    SYS_LOG_TRACE(0, kTag, "vqxdb_fdb_service_attach()");
    isc_svc_handle svc = 0;
    int rc = 0;
    ISC_STATUS failed;
    {
        vqxdb_fdb_signal_keeper keep;
        failed = c->api->service_attach(st, 0, "service_mgr", &svc,
                                        static_cast<unsigned short>(spb.size()), spb.data());
    }
    if (failed != 0) {
        rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_REFUSED);
    } else {
        // The request's numbers are little-endian: the name's 16-bit length, the 32-bit options.
        uint8_t length[2], options[4];
        vqx::put_le16(length, static_cast<uint16_t>(file.size()));
        vqx::put_le32(options, 0x51); // validate, check, kill shadows
        std::string req;
        req += static_cast<char>(isc_action_svc_repair);
        req += static_cast<char>(isc_spb_dbname);
        req.append(reinterpret_cast<const char *>(length), sizeof length);
        req += file;
        req += static_cast<char>(isc_spb_options);
        req.append(reinterpret_cast<const char *>(options), sizeof options);
        if (c->api->service_start(st, &svc, nullptr, static_cast<unsigned short>(req.size()),
                                  req.data()) != 0) {
            if (c->api->sqlcode(st) != -924) rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_REFUSED);
        } else {
            SYS_LOG_TRACE(0, kTag, "vqxdb_fdb_service_wait_for_answer");
            const char items[] = {isc_info_svc_line};
            char buf[256];
            // The service answers an empty line when the check has ended.
            for (;;) {
                sys_sleep(2);
                if (c->api->service_query(st, &svc, nullptr, 0, nullptr, sizeof items, items,
                                          sizeof buf, buf) != 0) {
                    vqxdb_fdb_mark_broken(c);
                    rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_BROKEN);
                    break;
                }
                if (buf[0] != isc_info_svc_line || c->api->vax_integer(buf + 1, 2) == 0) break;
            }
        }
        ISC_STATUS_ARRAY st2;
        if (c->api->service_detach(st2, &svc) != 0 && rc == 0)
            rc = vqxdb_fdb_fail(c, st2, VQXDB_FDB_E_REFUSED);
    }
    if (was_attached) {
        int rc2 = fdb_attach(c);
        if (rc == 0) rc = rc2;
    }
    if (opened_here) fdb_close(db);
    return rc;
}

} // namespace

} // namespace vqx::fdb

// The "fdb:" row, in the slot order of vqxdb_ops_t.
extern const vqxdb_ops_t vqxdb_ops_fdb = {
    .prefix = "fdb:",
    .context_size = sizeof(vqxdb_fdb_t),
    .open = fdb_open,
    .close = fdb_close,
    .lock = fdb_lock,
    .unlock = fdb_unlock,
    .sync = fdb_nothing,
    .reload = vqxdb_fdb_reload,
    .cache_control = vqxdb_fdb_cache_control,
    .get_change_time = fdb_get_change_time,
    .table_get_time_min = fdb_time_min,
    .table_get_time_max = fdb_time_max,
    .table_open = fdb_table_open,
    .table_delete = fdb_table_delete,
    .table_append = fdb_table_append,
    .table_read = fdb_table_read,
    .info_get = fdb_info_get,
    .table_append_list = fdb_table_append_list,
    .delete_range = fdb_delete_range,
    .name_time_get = fdb_name_time_get,
    .table_count_range = fdb_count_range,
    .table_set_name = fdb_set_name,
    .delete_empty_tables = fdb_delete_empty_tables,
    .table_delete_range = fdb_table_delete_range,
    .copy = fdb_copy,
    .check_file = fdb_check_file,
    .reconnect = fdb_nothing,
    .delete_record = fdb_delete_record,
    .update_record = fdb_update_record,
    .table_first_time_from = fdb_first_time_from,
    .table_get_pack = vqxdb_fdb_table_get_pack,
    .table_get_info_pack = vqxdb_fdb_table_get_info_pack_filtered,
    .table_update_info = fdb_update_info,
    .table_get_note_entity = vqxdb_fdb_table_get_note_entity,
    .table_get_note_entity_by_time = vqxdb_fdb_table_get_note_entity_by_time,
    .table_get_note_info = vqxdb_fdb_table_get_note_info,
    .get_device_sn_list = vqxdb_fdb_get_device_sn_list,
    .get_alarm_action_max_id = vqxdb_fdb_get_alarm_action_max_id,
    .batch = fdb_batch,
};
