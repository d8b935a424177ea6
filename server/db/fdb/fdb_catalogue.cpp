// The catalogue "tables" of the Firebird backend: the table entries and the front end's list
// made from it, the counters and time ranges it keeps per table, creating, renaming and
// re-describing tables, and the database's own key table "info" with the schema version.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <utility>
#include <vector>

#include "common/avl.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_internal.h"
#include "db/tablelist.h"

using namespace vqx::fdb;

namespace vqx::fdb {

int catalogue_load(vqxdb_fdb_t *c, bool initial, isc_tr_handle *caller) {
    SYS_LOG_TRACE(0, kTag, initial ? "update local data initial" : "update local data");
    c->entries->map.clear();
    c->entries_rebuilt = 1;
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    auto row = [&](vqxdb_fdb_sqlda_t &d) {
        vqxdb_fdb_table_entry_t e;
        char name[256], info[256];
        int16_t type = 0;
        vqxdb_fdb_sqlda_get(&d, 0, &e.id, 4);
        vqxdb_fdb_sqlda_get(&d, 1, name, sizeof name);
        vqxdb_fdb_sqlda_get(&d, 2, &type, 2);
        vqxdb_fdb_sqlda_get(&d, 3, info, sizeof info);
        if (!initial) {
            vqxdb_fdb_sqlda_get(&d, 4, &e.update_id, 4);
            vqxdb_fdb_sqlda_get(&d, 5, &e.t_min, 4);
            vqxdb_fdb_sqlda_get(&d, 6, &e.t_max, 4);
            vqxdb_fdb_sqlda_get(&d, 7, &e.rec_count, 4);
        }
        if (type < 0 || type > VQXDB_TYPE_LAST) {
            sys_log_print(NULL, SYS_LOG_WARNING, kTag, "undefined table type %d", type);
            return 0;
        }
        e.type = static_cast<uint8_t>(type);
        e.name = name;
        e.info = info;
        if (untimed_type(type)) e.t_min = e.t_max = -1;
        if (c->next_id <= e.id) c->next_id = e.id + 1;
        // Rows come by id, so an existing entry of the same type and name has the lower id.
        c->entries->map.emplace(std::make_pair(e.type, e.name), e);
        return 0;
    };
    if (initial)
        rc = select_rows(c, t.tr, "SELECT id,name,type,info FROM tables ORDER BY id;",
                         {{VQXDB_FDB_LONG, 0},
                          {VQXDB_FDB_VARYING, 255},
                          {VQXDB_FDB_SHORT, 0},
                          {VQXDB_FDB_VARYING, 255}},
                         row);
    else
        rc = select_rows(c, t.tr,
                         "SELECT id,name,type,info,update_id,t_min,t_max,rec_count FROM tables "
                         "ORDER BY id;",
                         {{VQXDB_FDB_LONG, 0},
                          {VQXDB_FDB_VARYING, 255},
                          {VQXDB_FDB_SHORT, 0},
                          {VQXDB_FDB_VARYING, 255},
                          {VQXDB_FDB_LONG, 0},
                          {VQXDB_FDB_TIMESTAMP, 0},
                          {VQXDB_FDB_TIMESTAMP, 0},
                          {VQXDB_FDB_LONG, 0}},
                         row);
    if (rc != 0) return rc;
    rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

void fill_descriptor(vqxdb_fdb_t *c, vqxdb_table_t *t, const vqxdb_fdb_table_entry_t &e) {
    t->type = e.type;
    snprintf(t->name_buf, sizeof t->name_buf, "%s", e.name.c_str());
    snprintf(t->info_buf, sizeof t->info_buf, "%s", e.info.c_str());
    t->name = t->name_buf;
    t->info = t->info_buf;
    t->rec_count = e.rec_count;
    t->t_min = e.t_min;
    t->t_max = e.t_max;
    t->id = static_cast<uint32_t>(e.id);
    t->update_id = e.update_id;
    if (c->next_id <= e.id) c->next_id = e.id + 1;
}

// Makes the front end's list equal to the entries: kept descriptors stay at their address
// (callers may hold pointers to them), others are freed, missing ones added.
int table_list_sync(vqxdb_fdb_t *c) {
    vqxdb_t *db = c->db;
    SYS_LOG_TRACE(0, kTag, "read dir");
    std::vector<vqxdb_table_t *> stale;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t; t = vqxdb_table_next(db, &it))
        if (t->type < 0 || t->type > 255 || !entry_find(c, t->name, t->type)) stale.push_back(t);
    for (vqxdb_table_t *t : stale) {
        vqxdb_table_list_remove(db, t);
        free(t);
    }
    for (auto &kv : c->entries->map) {
        const vqxdb_fdb_table_entry_t &e = kv.second;
        vqxdb_table_t *t = vqxdb_table_find(db, e.type, e.name.c_str());
        if (!t) {
            t = vqxdb_table_new(e.type, e.name.c_str(), e.info.c_str());
            if (!t) return SYS_ERROR_NOT_ENOUGH_MEMORY;
            fill_descriptor(c, t, e);
            int rc = vqxdb_table_list_insert(db, t);
            if (rc != 0) {
                free(t);
                return rc;
            }
        } else {
            fill_descriptor(c, t, e);
        }
    }
    return 0;
}

int reload_and_sync(vqxdb_fdb_t *c, isc_tr_handle *tr) {
    int rc = catalogue_load(c, false, tr);
    return rc != 0 ? rc : table_list_sync(c);
}

int table_set_info(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "table_set_info");
    note_change(c);
    int32_t lo = e->t_min < 0 ? 0 : e->t_min, hi = e->t_max < 0 ? 0 : e->t_max;
    // One text for every table: a batch of many tables compiles it once.
    static const std::vector<vqxdb_fdb_column_t> cols = {{VQXDB_FDB_TIMESTAMP, 0},
                                                         {VQXDB_FDB_TIMESTAMP, 0},
                                                         {VQXDB_FDB_LONG, 0},
                                                         {VQXDB_FDB_LONG, 0}};
    vqxdb_fdb_slot_t row[4];
    row[0].i = lo;
    row[1].i = hi;
    row[2].i = e->rec_count;
    row[3].i = e->id;
    int rc = exec_kept(c, tr, "UPDATE tables SET t_min=?, t_max=?, rec_count=? WHERE id=?;", cols,
                       row);
    if (rc != 0) return rc;
    e->t_min = lo;
    e->t_max = hi;
    if (vqxdb_table_t *t = vqxdb_table_find(c->db, e->type, e->name.c_str())) {
        t->t_min = lo;
        t->t_max = hi;
        t->rec_count = e->rec_count;
    }
    return 0;
}

int table_next_update_id(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                         vqxdb_table_t *t) {
    if (!t) t = vqxdb_table_find(c->db, e->type, e->name.c_str());
    if (!t) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    t->update_id++;
    e->update_id = t->update_id;
    newest_invalidate(t);
    SYS_LOG_TRACE(0, kTag, "table_set_update_id");
    note_change(c);
    return exec(c, tr,
                sqlf(VQXDB_FDB_SQL_MAX, "UPDATE tables SET update_id=%d WHERE id=%d;", e->update_id,
                     e->id));
}

// The column that orders the records of a type (its time key).
const char *time_column(int type) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row && row->start_column ? row->start_column : "t";
}

// Recount: the table's count, oldest and newest time from the table itself.
int table_update_info(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *caller) {
    SYS_LOG_TRACE(0, kTag, "table_update_info: %s", e->name.c_str());
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    int32_t count = 0, lo = -1, hi = -1;
    std::string name = sql_table_name(*e);
    std::string sql = vqxdb_fdb_recount_sql(vqxdb_type_row(e->type), name.c_str());
    rc = select_rows(c, t.tr, sql,
                     {{VQXDB_FDB_LONG, 0}, {VQXDB_FDB_TIMESTAMP, 0}, {VQXDB_FDB_TIMESTAMP, 0}},
                     [&](vqxdb_fdb_sqlda_t &d) {
                         vqxdb_fdb_sqlda_get(&d, 0, &count, 4);
                         vqxdb_fdb_sqlda_get(&d, 1, &lo, 4);
                         vqxdb_fdb_sqlda_get(&d, 2, &hi, 4);
                         return 0;
                     });
    if (rc != 0) return rc;
    e->rec_count = count;
    e->t_min = lo;
    e->t_max = hi;
    if (untimed_type(e->type)) {
        rc = exec(c, t.tr,
                  sqlf(VQXDB_FDB_SQL_MAX, "UPDATE tables SET rec_count=%u WHERE id=%u;",
                       static_cast<uint32_t>(count), static_cast<uint32_t>(e->id)));
        if (rc == 0)
            if (vqxdb_table_t *d = vqxdb_table_find(c->db, e->type, e->name.c_str()))
                d->rec_count = count;
    } else {
        rc = table_set_info(c, e, t.tr);
    }
    if (rc != 0) return rc;
    rc = t.commit(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    SYS_LOG_TRACE(0, kTag, "table_update_info end: %s", e->name.c_str());
    return 0;
}

namespace {

// Tries of a table creation whose commit meets the rows killed creations left (see
// table_create).
constexpr int kCreationTries = 8;

bool same_identifier(const char *a, const char *b) {
    return strcasecmp(a, b) == 0; // Firebird folds unquoted identifiers to upper case
}

// Whether name is prefix (any case) followed by decimal digits only.
bool prefix_and_number(const char *name, const char *prefix) {
    size_t n = strlen(prefix);
    if (strncasecmp(name, prefix, n) != 0 || !name[n]) return false;
    for (const char *p = name + n; *p; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Whether the SQL table that a table of a named type would get is taken, or may be later: the
// catalogue, a numbered data or cache-range table, a table of the engine's own, or the SQL
// table of another named table.
bool named_sql_table_taken(vqxdb_fdb_t *c, const char *name) {
    if (same_identifier(name, "tables") || prefix_and_number(name, "table") ||
        prefix_and_number(name, "table_cache"))
        return true;
    for (const char *system : {"RDB$", "MON$", "SEC$"})
        if (strncasecmp(name, system, strlen(system)) == 0) return true;
    for (auto &kv : c->entries->map)
        if (vqxdb_type_has(kv.second.type, VQXDB_TYPE_F_NAMED) &&
            same_identifier(kv.second.name.c_str(), name))
            return true;
    return false;
}

// Whether a named table of that SQL name waits in the creation transaction.
bool named_pending(vqxdb_fdb_t *c, const char *name) {
    for (const vqxdb_fdb_pending_table_t &p : c->entries->pending)
        if (vqxdb_type_has(p.type, VQXDB_TYPE_F_NAMED) && same_identifier(p.name.c_str(), name))
            return true;
    return false;
}

// Enters a made table: its entry, and its descriptor in the front end's list.
int table_enter(vqxdb_fdb_t *c, vqxdb_table_t **out, int type, const char *name, const char *info,
                int32_t id, int32_t update_id) {
    bool with_info = vqxdb_type_has(type, VQXDB_TYPE_F_INFO);
    vqxdb_fdb_table_entry_t e;
    e.name = name;
    if (with_info && info) e.info = info;
    e.id = id;
    e.type = static_cast<uint8_t>(type);
    e.update_id = update_id;
    auto res = c->entries->map.emplace(std::make_pair(e.type, e.name), e);
    if (vqxdb_fdb_cache_mode(c) && !untimed_type(type)) return 0;
    vqxdb_table_t *d = vqxdb_table_find(c->db, type, name);
    if (!d) {
        d = vqxdb_table_new(type, name, with_info && info ? info : "");
        if (!d) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        fill_descriptor(c, d, res.first->second);
        int rc = vqxdb_table_list_insert(c->db, d);
        if (rc != 0) {
            free(d);
            return rc;
        }
    } else {
        fill_descriptor(c, d, res.first->second);
    }
    table_state(d)->made_here = 1;
    *out = d;
    return 0;
}

} // namespace

int table_create(vqxdb_fdb_t *c, vqxdb_table_t **out, int type, const char *name,
                 const char *info) {
    if (*out) return 0;
    note_change(c);
    bool with_info = vqxdb_type_has(type, VQXDB_TYPE_F_INFO);
    if (with_info && !info) return VQXDB_FDB_E_REFUSED;
    // Names used as SQL table names (the types whose SQL table carries the name) must be plain
    // identifiers, since they cannot be quoted in dialect 1, and no other SQL table's name.
    if (vqxdb_type_has(type, VQXDB_TYPE_F_NAMED) && !vqxdb_fdb_identifier_ok(name)) {
        // A name-and-time table is left uncreated quietly: its opening then fails.
        sys_log_print(NULL, SYS_LOG_WARNING, kTag, "table name not allowed: %s", name);
        return type == VQXDB_TYPE_NAME_TIME ? 0 : VQXDB_FDB_E_REFUSED;
    }
    if (vqxdb_type_has(type, VQXDB_TYPE_F_NAMED) &&
        (named_sql_table_taken(c, name) || named_pending(c, name))) {
        sys_log_print(NULL, SYS_LOG_WARNING, kTag, "table name taken by another SQL table: %s",
                      name);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    uint32_t n = static_cast<uint32_t>(c->next_id);
    std::vector<std::string> stmts;
    int rc = vqxdb_fdb_type_create_sql(type, n, name, info, &stmts);
    if (rc != 0) return rc;
    int32_t update_id = (rand() & 0x7fff) | (rand() & 0x7fff) << 16;
    if (with_info)
        stmts.push_back(sqlf(VQXDB_FDB_SQL_MAX,
                             "INSERT INTO tables (id,name,type,info,update_id) VALUES "
                             "(%u,'%s',%d,'%s',%d);",
                             n, quoted(name).c_str(), type, quoted(info).c_str(), update_id));
    else
        stmts.push_back(sqlf(VQXDB_FDB_SQL_MAX,
                             "INSERT INTO tables (id,name,type,update_id) VALUES (%u,'%s',%d,%d);",
                             n, quoted(name).c_str(), type, update_id));
    if (vqxdb_fdb_cache_mode(c))
        stmts.push_back(sqlf(VQXDB_FDB_SQL_MAX,
                             "CREATE TABLE table_cache%u (t_min TIMESTAMP, t_max TIMESTAMP);", n));
    if (c->creating != 0) {
        // Made with the other tables of the creation transaction, entered at its commit.
        for (const vqxdb_fdb_pending_table_t &p : c->entries->pending)
            if (p.type == type && p.name == name) return 0;
        for (const std::string &s : stmts)
            if ((rc = exec(c, &c->creating, s)) != 0) return rc;
        vqxdb_fdb_pending_table_t p;
        p.type = static_cast<uint8_t>(type);
        p.name = name;
        if (with_info) p.info = info;
        p.id = static_cast<int32_t>(n);
        p.update_id = update_id;
        c->entries->pending.push_back(std::move(p));
        c->next_id++;
        return 0;
    }
    // DDL must be committed before rows can go into the new table, hence its own transaction.
    // A process killed while it created a table leaves that transaction's rows in the system
    // tables, and the next creation's commit meets them ("cannot create index"); the engine
    // has then marked the dead transaction rolled back, and a new try goes through. Processes
    // killed one after another while each made the same table leave the rows of several such
    // transactions, which a creation can meet on more than one try: it is tried again while its
    // commit meets them, up to kCreationTries times.
    for (int attempt = 0;; attempt++) {
        ISC_STATUS_ARRAY st;
        txn t(c, nullptr);
        rc = t.start(st);
        if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
        for (const std::string &s : stmts)
            if ((rc = exec(c, t.tr, s)) != 0) return rc;
        rc = t.commit(st);
        if (rc == 0) break;
        if (attempt + 1 < kCreationTries && !vqxdb_fdb_is_broken(c) && st[0] == isc_arg_gds &&
            st[1] == isc_no_meta_update) {
            vqxdb_fdb_report_error(c, st);
            sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "table %s: creation tried again (%d)", name,
                          attempt + 2);
            continue;
        }
        return vqxdb_fdb_fail(c, st, rc);
    }
    c->next_id++;
    return table_enter(c, out, type, name, with_info ? info : nullptr, static_cast<int32_t>(n),
                       update_id);
}

int tables_begin(vqxdb_fdb_t *c) {
    // Cache mode keeps tables of its own beside the data tables: those are made one by one.
    if (c->creating != 0 || c->batch != 0 || vqxdb_fdb_cache_mode(c)) return VQXDB_FDB_E_REFUSED;
    c->entries->pending.clear();
    c->entries->pending_first_id = c->next_id;
    ISC_STATUS_ARRAY st;
    int rc = vqxdb_fdb_transaction_start(c, st, &c->creating);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int tables_commit(vqxdb_fdb_t *c) {
    if (c->creating == 0) return VQXDB_FDB_E_REFUSED;
    std::vector<vqxdb_fdb_pending_table_t> made;
    made.swap(c->entries->pending);
    ISC_STATUS_ARRAY st;
    int rc = vqxdb_fdb_transaction_commit(c, st, &c->creating);
    if (rc != 0) {
        rc = vqxdb_fdb_fail(c, st, rc);
        vqxdb_fdb_transaction_rollback(c, &c->creating);
        c->creating = 0;
        // None of them exists: their ids are free again.
        c->next_id = c->entries->pending_first_id;
        return rc;
    }
    c->creating = 0;
    for (const vqxdb_fdb_pending_table_t &p : made) {
        vqxdb_table_t *t = nullptr;
        int erc = table_enter(c, &t, p.type, p.name.c_str(), p.info.empty() ? nullptr : p.info.c_str(),
                              p.id, p.update_id);
        if (erc != 0) rc = erc;
    }
    return rc;
}


int info_get_ctx(vqxdb_fdb_t *c, const char *table, const char *key, char **out) {
    *out = nullptr;
    if (!vqxdb_fdb_identifier_ok(table)) return VQXDB_FDB_E_REFUSED;
    // A key table that does not exist holds no key; asking the engine would fail the handle.
    if (!entry_find(c, table, VQXDB_TYPE_INFO)) return 0;
    ISC_STATUS_ARRAY st;
    txn t(c, nullptr);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    std::string value;
    bool found = false;
    rc = select_rows(c, t.tr,
                     sqlf(VQXDB_FDB_SQL_MAX, "SELECT info_col FROM %s WHERE key_col='%s';", table,
                          quoted(key).c_str()),
                     {{VQXDB_FDB_VARYING, 256}}, [&](vqxdb_fdb_sqlda_t &d) {
                         char buf[256];
                         vqxdb_fdb_sqlda_get(&d, 0, buf, sizeof buf);
                         value = buf;
                         found = true;
                         return 0;
                     });
    if (rc != 0) return rc;
    rc = t.commit(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    if (found && !(*out = strdup(value.c_str()))) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return 0;
}

int info_set(vqxdb_fdb_t *c, const char *table, const char *key, const char *value) {
    vqxdb_fdb_table_entry_t *e = entry_find(c, table, VQXDB_TYPE_INFO);
    if (!e) {
        vqxdb_table_t *d = nullptr;
        int rc = table_create(c, &d, VQXDB_TYPE_INFO, table, nullptr);
        if (rc != 0) return rc;
        if (!(e = entry_find(c, table, VQXDB_TYPE_INFO))) return VQXDB_FDB_E_REFUSED;
    }
    char rec[512] = {};
    snprintf(rec, 256, "%s", key);
    snprintf(rec + 256, 256, "%s", value);
    return append_data(c, e, rec, nullptr, nullptr, true);
}

int version_set(vqxdb_fdb_t *c, int version) {
    char buf[16];
    snprintf(buf, sizeof buf, "%d", version);
    int rc = info_set(c, VQXDB_INFO_TABLE, "version", buf);
    if (rc == 0) c->version = version;
    return rc;
}

int checksum_setting_load(vqxdb_fdb_t *c, const vqxdb_open_options_t *options, bool store) {
    int setting = options ? options->checksum_default : 0;
    if (entry_find(c, VQXDB_INFO_TABLE, VQXDB_TYPE_INFO)) {
        char *v = nullptr;
        int rc = info_get_ctx(c, VQXDB_INFO_TABLE, "checksum_enable", &v);
        if (rc != 0) return rc;
        if (v) setting = atoi(v) > 0 ? 1 : 0;
        free(v);
    }
    c->db->checksums = static_cast<uint8_t>(setting);
    return store ? info_set(c, VQXDB_INFO_TABLE, "checksum_enable", setting ? "1" : "0") : 0;
}

int fdb_get_change_time(vqxdb_t *db, int32_t *out) {
    *out = ctx(db)->change_time;
    return 0;
}

int fdb_time_min(vqxdb_t *db, vqxdb_table_t *t, int32_t *out) {
    vqxdb_fdb_table_entry_t *e = t ? entry_find(ctx(db), t->name, t->type) : nullptr;
    *out = e ? e->t_min : -1;
    return 0;
}

int fdb_time_max(vqxdb_t *db, vqxdb_table_t *t, int32_t *out) {
    vqxdb_fdb_table_entry_t *e = t ? entry_find(ctx(db), t->name, t->type) : nullptr;
    *out = e ? e->t_max : -1;
    return 0;
}

int fdb_table_open(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name, const char *info,
                   int) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "table open: %s", name ? name : "");
    *out = nullptr;
    if (!name || strlen(name) > VQXDB_FDB_NAME_MAX) return VQXDB_FDB_E_REFUSED;
    // The catalogue column would refuse a longer info string, and the handle with it.
    if (info && strlen(info) > VQXDB_FDB_NAME_MAX) return SYS_ERROR_INVALID_PARAMETER;
    vqxdb_table_t *d = vqxdb_table_find(db, type, name);
    if (d && (!vqxdb_fdb_cache_mode(c) || entry_find(c, name, type))) {
        *out = d;
        return 0;
    }
    int rc = table_create(c, out, type, name, info);
    if (rc != 0 || *out) return rc;
    *out = vqxdb_table_find(db, type, name);
    return *out ? 0 : VQXDB_FDB_E_REFUSED;
}

int fdb_info_get(vqxdb_t *db, const char *table, const char *key, char **out) {
    return info_get_ctx(ctx(db), table, key, out);
}

int fdb_set_name(vqxdb_t *db, vqxdb_table_t *t, const char *name) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "table_set_name");
    if (!name || strlen(name) > VQXDB_FDB_NAME_MAX) return VQXDB_FDB_E_REFUSED;
    if (strcmp(name, t->name) == 0) return 0;
    // A table whose SQL table carries the name itself cannot be renamed.
    if (vqxdb_type_has(t->type, VQXDB_TYPE_F_NAMED)) return VQXDB_FDB_E_REFUSED;
    note_change(c);
    if (entry_find(c, name, t->type)) return VQXDB_FDB_E_REFUSED;
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e || !vqxdb_fdb_checksum_rename_allowed(c, t->type)) return VQXDB_FDB_E_REFUSED;
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    if ((rc = exec(c, tx.tr,
                   sqlf(VQXDB_FDB_SQL_MAX, "UPDATE tables SET name='%s' WHERE id=%u;",
                        quoted(name).c_str(), static_cast<uint32_t>(e->id)))) != 0)
        return rc;
    if ((rc = table_next_update_id(c, e, tx.tr, t)) != 0) return rc;
    if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // The descriptor keeps its address: callers hold it. The front end may have taken it out
    // of its list for the rename; it is in the list during the synchronisation either way, so
    // that no second descriptor is made for the new name.
    bool listed = avl_find(db->tables, t) == t;
    if (listed) vqxdb_table_list_remove(db, t);
    snprintf(t->name_buf, sizeof t->name_buf, "%s", name);
    t->name = t->name_buf;
    if ((rc = catalogue_load(c, false, nullptr)) != 0) {
        if (listed) vqxdb_table_list_insert(db, t);
        return rc;
    }
    if (vqxdb_table_list_insert(db, t) != 0) return VQXDB_FDB_E_REFUSED;
    rc = table_list_sync(c);
    if (!listed) vqxdb_table_list_remove(db, t);
    return rc;
}

int fdb_update_info(vqxdb_t *db, vqxdb_table_t *t, const char *info) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "table_update_info_desc: %s", t->name);
    note_change(c);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e || !info) return VQXDB_FDB_E_REFUSED;
    if (strlen(info) > VQXDB_FDB_NAME_MAX) return SYS_ERROR_INVALID_PARAMETER;
    int rc = exec_own(c, sqlf(VQXDB_FDB_SQL_MAX, "UPDATE tables SET info='%s' WHERE id=%u;",
                              quoted(info).c_str(), static_cast<uint32_t>(e->id)));
    if (rc != 0) return rc;
    e->info = info;
    if ((rc = table_next_update_id(c, e, nullptr)) != 0) return rc;
    rc = reload_and_sync(c, nullptr);
    SYS_LOG_TRACE(0, kTag, "table_update_info_desc end: %s", t->name);
    return rc;
}

} // namespace vqx::fdb
