// The "fdb:" operations: open, attach, close, the catalogue "tables", the table entries and
// the front end's table list, table management, and the record writers and readers of the
// table types this backend stores so far.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/avl.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_cache.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_migrate.h"
#include "db/fdb/fdb_query.h"
#include "db/fdb/fdb_types.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

#include "db/fdb/fdb_internal.h"

// Keeps one handle's tables in an embedded Firebird file and holds three views of them in step:
// the rows of the catalogue "tables", the context's entry map and the descriptors in the front
// end's list. A call enters through the operations row at the end, finds its entry by type and
// name and runs its statements in a transaction. Single records go through append_data, lists
// through append_list, reads through read_records. Open loads the catalogue, brings the schema up
// to date and loads it again. Writes that affect checksums call a begin step before the statement
// and an end step after it.
std::string vqxdb_fdb_current_password(); // fdb_client.cpp

using namespace vqx::fdb;

// The mark sits on the front end's handle, not on the context, so it outlives a context_reset.
// Nothing in these functions takes it back, and from then on vqxdb_fdb_is_broken answers true. A
// context without a handle has nowhere to keep the mark and ignores the call.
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
// Catalogue and table list.

int catalogue_load(vqxdb_fdb_t *c, bool initial, isc_tr_handle *caller) {
    SYS_LOG_TRACE(0, kTag, initial ? "update local data initial" : "update local data");
    // Clearing the map destroys the entries, so a vqxdb_fdb_table_entry_t pointer taken before
    // this call must be looked up again afterwards, as fdb_table_read and fdb_table_delete do.
    // Descriptors are not touched here; table_list_sync brings them into line.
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
        // A type outside 0 to 32 is logged and its row left out of the map, while the load goes on
        // with the next row. The check has to come before the cast to uint8_t below, where 256
        // would turn into 0 and -1 into 255, both of which look like ordinary keys.
        if (type < 0 || type >= 33) {
            sys_log_print(NULL, SYS_LOG_WARNING, kTag, "undefined table type %d", type);
            return 0;
        }
        e.type = static_cast<uint8_t>(type);
        e.name = name;
        e.info = info;
        if (untimed_type(type)) e.t_min = e.t_max = -1;
        // next_id stays above the ids taken into the map, because table_create uses it as the
        // catalogue key and as the number in "table<N>": a row with id 41 raises it to at least
        // 42. A reload never lowers it, so the number of a table dropped through this handle is
        // not handed out again while the handle stays open.
        if (c->next_id <= e.id) c->next_id = e.id + 1;
        // Rows come by id, so an existing entry of the same type and name has the lower id.
        c->entries->map.emplace(std::make_pair(e.type, e.name), e);
        return 0;
    };
    // The first load of an open asks for four columns only, since a file of an older schema may
    // not have the others until its update steps have run. open_steps therefore loads with initial
    // set, updates the schema, and then calls reload_and_sync, which reads all eight.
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

// The texts are copied into the descriptor's own buffers and name and info pointed at them, so a
// descriptor stays readable when catalogue_load destroys the entry it was filled from. snprintf
// cuts a text that is longer than its buffer and still terminates it.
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
    // Descriptors without an entry are collected first and removed in a second loop, because
    // taking one out during the walk would pull the node from under the iterator. The type is
    // tested against 0 to 255 since entries keep it in a uint8_t, so a descriptor outside that
    // range has no entry to match.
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
            // Until the insertion succeeds the new descriptor belongs to this function, which
            // frees it on failure. After that it belongs to the list and is freed by the stale
            // loop above once its entry has gone.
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

// The order matters: table_list_sync frees the descriptors that have no entry, so it may run only
// on a map that was loaded completely. When the load fails, the list is left as it was and the
// pointers held by callers stay valid.
int reload_and_sync(vqxdb_fdb_t *c, isc_tr_handle *tr) {
    int rc = catalogue_load(c, false, tr);
    return rc != 0 ? rc : table_list_sync(c);
}

// Writes the entry's count and time range to its catalogue row inside the caller's transaction,
// and touches entry and descriptor only once the statement has succeeded. If that transaction is
// rolled back later, memory is ahead of the file and the table has to be recounted, which
// fdb_table_append_list does on its failure path.
int table_set_info(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "table_set_info");
    note_change(c);
    // A time below 0 means none and is stored as 0, and the same 0 goes back into the entry below:
    // t_min -1 with t_max 500 becomes 0 and 500 in row, entry and descriptor. Code that reads the
    // entry must therefore take 0 as unset as well, as entry_extend does with its test for t_min
    // <= 0.
    int32_t lo = e->t_min < 0 ? 0 : e->t_min, hi = e->t_max < 0 ? 0 : e->t_max;
    int rc = exec(c, tr,
                  sqlf(VQXDB_FDB_SQL_MAX,
                       "UPDATE tables SET t_min='%s', t_max='%s', rec_count=%u WHERE id=%u;",
                       time_text(lo).c_str(), time_text(hi).c_str(),
                       static_cast<uint32_t>(e->rec_count), static_cast<uint32_t>(e->id)));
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

// Called when more than an append at the end has happened: a write into the past, a deletion, a
// rename, a new info text or closed alarm periods. The caller hands in t when the descriptor may
// be outside the front end's list, as during a rename, because the lookup by name would then miss
// it and the change would be refused.
int table_next_update_id(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                         vqxdb_table_t *t) {
    if (!t) t = vqxdb_table_find(c->db, e->type, e->name.c_str());
    if (!t) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    // The descriptor's counter is the one that is raised; entry and catalogue row take over its
    // value. A descriptor that was filled from an outdated entry would therefore carry the old
    // number on into the file.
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
    switch (type) {
    case 15:
    case 25:
        return "time_start";
    case 23:
    case 30:
        return "time_from";
    default:
        return "t";
    }
}

// Recount: the table's count, oldest and newest time from the table itself.
int table_update_info(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *caller) {
    SYS_LOG_TRACE(0, kTag, "table_update_info: %s", e->name.c_str());
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // Used where the running counters no longer describe the table: after a write at or before the
    // newest time, a deletion or a rollback. For types with a span the newest time is the latest
    // end, so periods 100 to 500 and 200 to 300 give 100 and 500. The recount also replaces the
    // marker 1 that append_data leaves in t_max for an open alarm period.
    int32_t count = 0, lo = -1, hi = -1;
    std::string sql;
    std::string name = sql_table_name(*e);
    // Types without a time axis have no column to take a minimum or maximum of. The two typed
    // NULLs keep the result at three columns, so that the one column list and the one row function
    // below fit each of the four statements.
    if (untimed_type(e->type))
        sql = sqlf(VQXDB_FDB_SQL_MAX,
                   "SELECT COUNT(*),CAST(NULL AS TIMESTAMP),"
                   "CAST(NULL AS TIMESTAMP) FROM %s;",
                   name.c_str());
    else if (e->type == 15 || e->type == 25)
        sql = sqlf(VQXDB_FDB_SQL_MAX, "SELECT COUNT(*),MIN(time_start),MAX(time_end) FROM %s;",
                   name.c_str());
    else if (e->type == 23 || e->type == 30)
        sql = sqlf(VQXDB_FDB_SQL_MAX, "SELECT COUNT(*),MIN(time_from),MAX(time_to) FROM %s;",
                   name.c_str());
    else
        sql = sqlf(VQXDB_FDB_SQL_MAX, "SELECT COUNT(*),MIN(t),MAX(t) FROM %s;", name.c_str());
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
    // For a type without a time axis only rec_count is written and the times of its catalogue row
    // are left alone. Going through table_set_info would turn the missing times into 0, a date in
    // 1970.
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

// Identifiers used as SQL table names (types 7 and 12) must be plain identifiers: they cannot
// be quoted in dialect 1.
int table_create(vqxdb_fdb_t *c, vqxdb_table_t **out, int type, const char *name,
                 const char *info) {
    // The caller sets *out before the call; a descriptor in it means there is nothing to do. A
    // return of 0 does not promise a descriptor: *out stays null for a type 7 name that is not a
    // plain identifier and for a timed table in cache mode, so the caller has to test it, as
    // fdb_table_open does.
    if (*out) return 0;
    note_change(c);
    // The first letter of the info text decides how the value cell of types 2 and 15 is written
    // and read, so such a table cannot be made without one. For the other types the info passed in
    // is not kept, neither in the catalogue row nor in the entry.
    if ((type == 2 || type == 15) && !info) return VQXDB_FDB_E_REFUSED;
    if ((type == 7 || type == 12) && !vqxdb_fdb_identifier_ok(name)) {
        sys_log_print(NULL, SYS_LOG_WARNING, kTag, "table name not allowed: %s", name);
        return type == 7 ? 0 : VQXDB_FDB_E_REFUSED;
    }
    uint32_t n = static_cast<uint32_t>(c->next_id);
    std::vector<std::string> stmts;
    int rc = vqxdb_fdb_type_create_sql(type, n, name, info, &stmts);
    if (rc != 0) return rc;
    // Two draws of 15 bits fill bits 0 to 14 and 16 to 30. Bit 15 and the sign bit stay 0, so the
    // start value lies between 0 and 0x7fff7fff. Since it is drawn and not fixed, a table dropped
    // and made again under the same name is unlikely to begin with the update id its predecessor
    // began with.
    int32_t update_id = (rand() & 0x7fff) | (rand() & 0x7fff) << 16;
    bool with_info = type == 2 || type == 15;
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
    ISC_STATUS_ARRAY st;
    // DDL must be committed before rows can go into the new table, hence its own transaction.
    txn t(c, nullptr);
    rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // The statements that make the table, its catalogue row and, in cache mode, its range table
    // share one transaction, so the catalogue does not come to list a table that was not made, nor
    // the file to hold one that is not listed.
    for (const std::string &s : stmts)
        if ((rc = exec(c, t.tr, s)) != 0) return rc;
    rc = t.commit(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // Memory changes only after the commit. A failed creation thus leaves no entry behind and does
    // not use up a number: next_id still holds n, and the next attempt takes it again.
    vqxdb_fdb_table_entry_t e;
    e.name = name;
    if (with_info) e.info = info;
    e.id = static_cast<int32_t>(n);
    e.type = static_cast<uint8_t>(type);
    e.update_id = update_id;
    auto res = c->entries->map.emplace(std::make_pair(e.type, e.name), e);
    c->next_id++;
    // In cache mode a timed table is made without giving *out a descriptor. fdb_table_open then
    // looks for one that is already in the front end's list and refuses when there is none. Key
    // types go on and get their descriptor here in either mode.
    if (vqxdb_fdb_cache_mode(c) && !untimed_type(type)) return 0;
    vqxdb_table_t *d = vqxdb_table_find(c->db, type, name);
    if (!d) {
        d = vqxdb_table_new(type, name, with_info ? info : "");
        if (!d) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        fill_descriptor(c, d, res.first->second);
        if ((rc = vqxdb_table_list_insert(c->db, d)) != 0) {
            free(d);
            return rc;
        }
    } else {
        fill_descriptor(c, d, res.first->second);
    }
    *out = d;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Record writers and readers.

namespace {

// Bytes of the value cell a type 2 record carries by its info letter (the record may end after
// them); 0 for a letter without a cell.
size_t value_cell_size(const std::string &info) {
    int size = vqxdb_value_size(info.c_str());
    return size < 0 ? 0 : static_cast<size_t>(size);
}

// The cached newest measurement before a write: it holds the record when the record is newer
// than the table's newest time, else nothing.
void newest_refresh(vqxdb_fdb_t *c, vqxdb_table_t *t, const vqxdb_fdb_table_entry_t *e,
                    const uint8_t *r) {
    vqxdb_fdb_table_state_t *s = table_state(t);
    if (!s) return;
    int32_t time = record_i32(r, 0);
    // In cache mode the newest time does not follow the writes, so it cannot bound the record.
    if (!vqxdb_fdb_cache_mode(c) && e->t_max > 0 && time > e->t_max) {
        // With t_max 1000 and a record at 1060, newest_previous becomes 1000 and newest_time 1060.
        // No stored row lies between the two, which lets newest_answers serve a read starting at
        // 1001 without asking the engine. The buffer is zeroed first because only the time and the
        // bytes of the value cell are copied, while newest_size covers the whole buffer.
        memset(s->newest_record, 0, sizeof s->newest_record);
        memcpy(s->newest_record, r, 4 + value_cell_size(e->info));
        s->newest_previous = e->t_max;
        s->newest_time = time;
        s->newest_size = sizeof s->newest_record;
        s->newest_valid = 1;
    } else {
        newest_invalidate(t);
    }
}

// Key types that meet a duplicate have their stored row replaced.
bool replaces_on_duplicate(int type) {
    switch (type) {
    case 7:
    case 12:
    case 20:
    case 21:
    case 23:
    case 24:
    case 27:
    case 28:
        return true;
    default:
        return false;
    }
}

// t_min and t_max after a record spanning [first, last] was stored; a last time of 1 is the
// open alarm period marker and always taken.
void entry_extend(vqxdb_fdb_table_entry_t *e, int32_t first, int32_t last) {
    // A t_min of 0 or less counts as unset and is replaced by first, whatever that is; a t_min
    // that is set is lowered only by a positive, earlier time. From t_min 100 and t_max 200, a
    // record spanning 50 to 60 leads to 50 and 200.
    if ((first > 0 && first < e->t_min) || e->t_min <= 0) e->t_min = first;
    if (e->t_max < last || last == 1) e->t_max = last;
}

} // namespace

// Replaces the stored row of a key type that a write met as a duplicate.
int update_on_duplicate(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                        isc_tr_handle *caller) {
    const uint8_t *r = static_cast<const uint8_t *>(record);
    auto text = [r](size_t off, size_t width) { return record_text(r, off, width); };
    auto i32 = [r](size_t off) { return record_i32(r, off); };
    // A time that cannot be written as text ends the replacement with the error of the conversion,
    // before a transaction is started. The three strings t1 to t3 have to outlive the sqlf calls
    // below, which use their characters.
    auto when = [&](size_t off, std::string *out) {
        int32_t v = i32(off);
        char buf[32];
        int rc = vqxdb_fdb_time_text(v, buf, sizeof buf);
        *out = buf;
        return rc;
    };
    uint32_t id = static_cast<uint32_t>(e->id);
    std::string name = sql_table_name(*e), sql, t1, t2, t3;
    int rc = 0;
    // Four times the usual size for record statements: quoting can lengthen a text, and types 12,
    // 20 and 24 put a field of up to 255 characters next to another long one, while the data field
    // of type 28 alone may hold 511.
    constexpr size_t kMax = 4 * VQXDB_FDB_SQL_RECORD_MAX;
    switch (e->type) {
    case 7:
        if ((rc = when(0, &t1)) != 0) return rc;
        sql = sqlf(kMax, "UPDATE %s SET last_time='%s' WHERE name='%s';", name.c_str(), t1.c_str(),
                   text(4, 80).c_str());
        break;
    case 12:
        sql = sqlf(kMax, "UPDATE %s SET info_col='%s' WHERE key_col='%s';", name.c_str(),
                   text(256, 256).c_str(), text(0, 256).c_str());
        break;
    case 20:
        sql = sqlf(kMax, "UPDATE table%u SET data_col='%s' WHERE key_col='%s';", id,
                   text(256, 256).c_str(), text(0, 256).c_str());
        break;
    case 21:
        // The high half of the checksum goes into checksum_lo.
        if ((rc = when(12, &t1)) != 0) return rc;
        sql = sqlf(kMax,
                   "UPDATE table%u SET checksum_lo=%d,checksum_hi=%d WHERE time_from='%s' AND "
                   "id=%u;",
                   id, i32(8), i32(4), t1.c_str(), static_cast<uint32_t>(i32(0)));
        break;
    case 23:
        // The fields of a type 23 record are packed: id at 0, a 16-bit type at 4, time_from at 6
        // and time_to at 10. The two type bytes are joined with the low one first, and the times
        // lie off a four-byte boundary, which is why they are copied out by record_i32 and not
        // read through a pointer.
        if ((rc = when(6, &t1)) != 0 || (rc = when(10, &t2)) != 0) return rc;
        sql = sqlf(kMax, "UPDATE table%u SET type='%u',time_from='%s',time_to='%s' WHERE id='%d';",
                   id, static_cast<unsigned>(r[4] | r[5] << 8), t1.c_str(), t2.c_str(), i32(0));
        break;
    case 24:
        if ((rc = when(0, &t1)) != 0) return rc;
        sql = sqlf(kMax,
                   "UPDATE table%u SET data_col='%s' WHERE t='%s' AND pack_id='%d' AND "
                   "key_col='%s';",
                   id, text(72, 256).c_str(), t1.c_str(), i32(4), text(8, 64).c_str());
        break;
    case 27:
        if ((rc = when(68, &t1)) != 0 || (rc = when(72, &t2)) != 0 || (rc = when(76, &t3)) != 0)
            return rc;
        sql = sqlf(kMax,
                   "UPDATE table%u SET name='%s',device='%s',t='%s',time_from='%s',time_to='%s' "
                   "WHERE id='%d';",
                   id, text(4, 64).c_str(), text(80, 80).c_str(), t1.c_str(), t2.c_str(),
                   t3.c_str(), i32(0));
        break;
    case 28:
        sql = sqlf(kMax, "UPDATE table%u SET data_col='%s' WHERE note_id='%d' AND key_col='%s';",
                   id, text(132, 512).c_str(), i32(0), text(4, 128).c_str());
        break;
    default:
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    if ((rc = t.start(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // An info pack or note may move to another day: the day of the stored row changes too.
    // (The writer takes care of the record's own day.)
    int32_t stored = 0;
    uint8_t applies = 0, was_valid = 0;
    // The stored row is read by its id before the update, as the old day cannot be known
    // afterwards. The buffer starts zeroed, so if no time is filled in, stored stays 0 and the day
    // handling is skipped by the test for stored > 0.
    if ((e->type == 23 || e->type == 27) && vqxdb_fdb_checksum_applies(c, e->type)) {
        uint8_t old[160] = {};
        if (e->type == 23) {
            rc = vqxdb_fdb_info_pack_by_id(c, e, i32(0), t.tr, old);
            memcpy(&stored, old + 6, 4);
        } else {
            rc = vqxdb_fdb_note_by_id(c, e, i32(0), t.tr, old);
            memcpy(&stored, old + 68, 4);
        }
        if (rc != 0) return rc;
        int32_t now = i32(e->type == 23 ? 6 : 68);
        // Whole division by 86400 gives the UTC day. A row moving from 172799 to 172800 goes from
        // day 1 to day 2, although only a second passes, so day 1 has to be announced here and its
        // checksum redone; a move within one day touches nothing extra.
        if (stored > 0 && stored / 86400 != now / 86400 &&
            (rc = vqxdb_fdb_checksum_day_announce(c, e->type, e->name.c_str(), stored, &applies,
                                                 &was_valid, t.tr)) != 0)
            return rc;
    }
    newest_invalidate(descriptor_of(c, e));
    if ((rc = exec(c, t.tr, sql)) != 0) return rc;
    // The old day's checksum is dropped and finished only after the UPDATE has run, so that it is
    // worked out without the row that has left the day. It happens in the same transaction, so row
    // and checksum change together or not at all.
    if (applies) {
        if ((rc = vqxdb_fdb_checksum_day_delete(c, e, stored, t.tr)) != 0) return rc;
        if ((rc = vqxdb_fdb_checksum_day_finish(c, e->name.c_str(), e->type, stored, t.tr,
                                                was_valid)) != 0)
            return rc;
    }
    rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

// Removes the entities of one note from the type 28 table of the notes table's name.
int delete_note_entities(vqxdb_fdb_t *c, const char *name, int32_t note_id, isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "delete note entity id");
    note_change(c);
    vqxdb_fdb_table_entry_t *e = entry_find(c, name, 28);
    if (c->db) newest_invalidate(vqxdb_table_find(c->db, 28, name));
    // The entities live in a table of type 28 that bears the same name as the notes table. A notes
    // table without such a partner has no entities, so a missing entry is a success and not a
    // refusal.
    if (!e) return 0;
    return exec(c, tr,
                sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM table%u WHERE note_id=%d;",
                     static_cast<uint32_t>(e->id), note_id));
}

// Stores one record, either in a transaction of its own or in that of caller. keep_info asks for
// the catalogue row to be refreshed with each record; append_list passes false, so that its caller
// does this once at the end, and passes needs_recount to learn that a record went into the past.
// not_new is set to 1 when the record replaced, met or continued a stored row, and such a record
// does not raise rec_count.
int append_data(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                isc_tr_handle *caller, uint8_t *not_new, bool keep_info, bool *needs_recount) {
    if (not_new) *not_new = 0;
    if (!e) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    SYS_LOG_TRACE(0, kTag, "append_data: <%s>", e->name.c_str());
    note_change(c);
    // A type 25 record that is already covered by stored locks needs no row of its own, so the
    // function returns before the time range, the count or the checksums are touched, and *not_new
    // stays 0.
    if (e->type == 25) {
        uint8_t covered = 0;
        int crc = vqxdb_fdb_device_sn_lock_covered(c, e, record, caller, &covered);
        if (crc != 0 || covered) return crc;
    }
    const uint8_t *r = static_cast<const uint8_t *>(record);
    int32_t first = 0, last = 0;
    vqxdb_fdb_record_times(e->type, record, &first, &last);
    vqxdb_table_t *desc = descriptor_of(c, e);
    // A record at or before the newest time may replace or precede the row held in memory, so the
    // cached one is dropped before anything is written. For type 2, newest_refresh below sets it
    // anew if the record is really newer.
    if (first <= e->t_max) newest_invalidate(desc);
    std::string sql;
    std::string name = sql_table_name(*e);
    int rc = vqxdb_fdb_write_sql(e->type, name.c_str(), e->info.c_str(), e->t_max, record, &sql);
    if (rc != 0) {
        if (rc == VQXDB_FDB_E_REFUSED && vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return rc;
    }
    // The cache must be filled before entry_extend moves t_max, because newest_refresh takes the
    // old value as newest_previous. The guard below withdraws it again on each early return; only
    // the two paths that reach a commit disarm it.
    if (e->type == 2) newest_refresh(c, desc, e, r);
    // Until the write is done the record may not be answered from memory as the newest one.
    struct newest_guard {
        vqxdb_table_t *t;
        ~newest_guard() {
            if (t) newest_invalidate(t);
        }
    } newest{e->type == 2 ? desc : nullptr};
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    bool continued = false;
    if (e->type == 15) {
        // A record of the last period written (same start, value, variable and condition)
        // continues it; a new period first ends the open one.
        e->scratch.resize(95);
        // scratch holds the 95 bytes of the last type 15 record written to this table: start at 0,
        // end at 4, status at 8, condition at 9, value at 10 and variable name at 15. On first use
        // the resize fills it with zeros, so a record with a real start time does not match and is
        // treated as a new period.
        const uint8_t *last_period = e->scratch.data();
        std::string v_new, v_last;
        vqxdb_fdb_value_text(e->info.c_str(), r + 10, &v_new);
        vqxdb_fdb_value_text(e->info.c_str(), last_period + 10, &v_last);
        // The values are compared as the texts that would be stored, not as raw bytes, because a
        // narrow value leaves bytes of its cell unused, and a difference there must not split a
        // period in two.
        continued = memcmp(r, last_period, 4) == 0 && v_new == v_last && r[9] == last_period[9] &&
                    strncmp(reinterpret_cast<const char *>(r + 15),
                            reinterpret_cast<const char *>(last_period + 15), 79) == 0;
        // A continued period updates its row in place: with a stored period from 100 to 160, a
        // record from 100 to 220 moves the end to 220 and takes over value and status, so a status
        // other than 1 closes it. A different record first ends the periods still open in this
        // table, without an end time, so they keep the end that was last written.
        if (continued) {
            std::string end = time_text(last), start = time_text(first);
            if (end.empty() || start.empty()) return SYS_ERROR_INVALID_PARAMETER;
            sql =
                sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                     "UPDATE table%u SET time_end='%s',v=%s,status=%u WHERE time_start='%s';",
                     static_cast<uint32_t>(e->id), end.c_str(), v_new.c_str(), r[8], start.c_str());
        } else if (last_period[8] == 1 && (rc = close_alarm_periods(c, false, e, t.tr)) != 0) {
            return rc;
        }
        memcpy(e->scratch.data(), r, 95);
        // An open period marks the table with the newest time 1 until the next recount.
        if (r[8] == 1) last = 1;
    }
    // The test is repeated since ending the open periods above recounts the table: t_max may have
    // gone from the marker 1 to the real newest time. For the same reason old_max is taken only
    // now; the recount test further down needs the newest time as it stood just before this
    // record.
    if (first <= e->t_max) newest_invalidate(desc);
    int32_t old_max = e->t_max;
    vqxdb_fdb_checksum_change_t days;
    if ((rc = vqxdb_fdb_checksum_change_begin(c, e, record, t.tr, keep_info || e->type == 25, false,
                                              1, &days)) != 0)
        return rc;
    // A last time of 0 means that the record has no separate end, so it covers a single moment.
    // Without this, entry_extend would get 0 as the end and t_max would not follow the record.
    if (last == 0) last = first;
    // A duplicate key is named as the expected refusal, so it comes back as VQXDB_FDB_E_REFUSED
    // and is handled below as an ordinary outcome. Any other failure ends the write.
    rc = vqxdb_fdb_query(c, sql.c_str(), t.tr, st, -803);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return vqxdb_fdb_fail(c, st, rc);
    bool duplicate = rc == VQXDB_FDB_E_REFUSED;
    if (!vqxdb_fdb_cache_mode(c) && !untimed_type(e->type)) entry_extend(e, first, last);
    if (duplicate) {
        // A duplicate is never a failure: key types replace the stored row.
        if (not_new) *not_new = 1;
        // The key types have their row rewritten in the same transaction. For the remaining types
        // a duplicate means that the record is already stored: nothing is changed, the transaction
        // is committed and the call succeeds with *not_new set.
        if (replaces_on_duplicate(e->type)) {
            if ((rc = update_on_duplicate(c, e, record, t.tr)) != 0) return rc;
            if (vqxdb_fdb_cache_mode(c) && !untimed_type(e->type)) entry_extend(e, first, last);
            // The replaced row may have moved the table's time range.
            if (keep_info && !untimed_type(e->type) && (rc = table_set_info(c, e, t.tr)) != 0)
                return rc;
            if ((rc = vqxdb_fdb_checksum_change_end(c, e, t.tr, &days)) != 0) return rc;
        }
        rc = t.commit(st);
        if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
        newest.t = nullptr;
        return vqxdb_fdb_clean_up_device_sn_lock(c, e, record, caller);
    }
    bool recount = false;
    if (continued) {
        if (not_new) *not_new = 1;
        if (keep_info && (rc = table_set_info(c, e, t.tr)) != 0) return rc;
    } else if (!untimed_type(e->type)) {
        // Against a newest time of 1000, a record at 1060 is a plain append, while one at 1000 or
        // 900 asks for a recount. In cache mode t_max does not follow the writes, so the
        // comparison would say nothing and is left out.
        recount = !vqxdb_fdb_cache_mode(c) && last <= old_max;
        if (recount && needs_recount) *needs_recount = true;
        e->rec_count++;
        if (keep_info) {
            if (recount && (rc = table_next_update_id(c, e, t.tr)) != 0) return rc;
            if ((rc = table_set_info(c, e, t.tr)) != 0) return rc;
        }
    }
    if ((rc = vqxdb_fdb_checksum_change_end(c, e, t.tr, &days)) != 0) return rc;
    rc = t.commit(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // The record is committed, so the guard is disarmed and the cached newest measurement may stay
    // valid. Moving this above the commit would let a later read answer with a record that the
    // file does not hold.
    newest.t = nullptr;
    if ((rc = vqxdb_fdb_clean_up_device_sn_lock(c, e, record, caller)) != 0) return rc;
    // A write into the past is recounted from the table. Key tables keep no counters in the
    // catalogue here: the info table is written before a file's catalogue has been updated.
    if (keep_info && recount) return table_update_info(c, e, nullptr);
    return 0;
}

namespace {

// Readers that drop a row equal to the one they appended just before.
bool drops_repeated_rows(int type) {
    return type == 11 || type == 13 || type == 14 || type == 18;
}

// The newest measurement appended through this handle answers a read whose range holds nothing
// else: the range starts after the table's previous newest time and takes in the cached record.
bool newest_answers(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to,
                    list_t *out) {
    if (e->type != 2 || !vqxdb_fdb_checksum_applies(c, e->type)) return false;
    vqxdb_table_t *t = descriptor_of(c, e);
    vqxdb_fdb_table_state_t *s = table_state(t);
    if (!s || !s->newest_valid || from > to) return false;
    // After newest_refresh with previous 1000 and newest 1060, a range from 1001 to 1060 or beyond
    // is answered from memory. A range from 1000 is not, because the row at 1000 belongs to it as
    // well, and neither is one that ends before 1060.
    if (s->newest_previous >= from || s->newest_time < from || s->newest_time > to) return false;
    // The table must not have gained a later row than the cached one. A range that reaches past
    // the cached time also needs a known t_max, as otherwise nothing shows that no later row
    // exists.
    if (s->newest_time < t->t_max || (to > s->newest_time && t->t_max <= 0)) return false;
    void *rec = malloc(s->newest_size);
    if (!rec) return false;
    memcpy(rec, s->newest_record, s->newest_size);
    // The list gets a copy of its own that it can free like the records read from the engine. If
    // memory runs out, the answer is false and read_records simply goes on to ask the engine.
    if (!list_append(out, rec)) {
        free(rec);
        return false;
    }
    return true;
}

} // namespace

// Appends the rows of a table in the range in the order of its time key.
int read_records(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to, list_t *out,
                 isc_tr_handle *tr) {
    if (from < 0) from = 0;
    // A limit of 0 or less means no upper limit. From here on, each failure clears out completely,
    // including records that were in it before the call, so a caller has to collect into a list
    // whose content it can lose.
    if (to <= 0) to = INT32_MAX;
    // Nothing of a measurement table is newer than its newest record.
    if (e->type == 2 && e->t_max > 0 && from > e->t_max) return 0;
    if (newest_answers(c, e, from, to, out)) return 0;
    if (e->type == 21) {
        // Checksums are kept per whole UTC day.
        from -= from % 86400;
        // Together with the line above, the range grows to whole days: 100000 to 200000 becomes
        // 86400 to 259199. The test keeps the sum from running over the end of int32_t, so an open
        // upper limit stays INT32_MAX.
        if (to < INT32_MAX - 86400) to = to - to % 86400 + 86399;
    }
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(e->type);
    std::string sql;
    int rc = vqxdb_fdb_read_sql(e->type, sql_table_name(*e).c_str(), from, to, &sql);
    if (rc != 0 || !td) {
        list_clear(out);
        return rc != 0 ? rc : SYS_ERROR_NOT_SUPPORTED;
    }
    std::vector<vqxdb_fdb_column_t> cols = vqxdb_fdb_read_columns(e->type, e->info.c_str());
    if (e->type == 2 || e->type == 15) {
        // The value column by the info letter; D, T and unknown letters are not read.
        std::string text;
        uint8_t zero[5] = {};
        char letter = e->info.empty() ? 0 : e->info[0];
        // The conversion is tried on a zero cell just to learn whether the letter can be turned
        // into a value. Finding out here, before a statement is prepared, means the row loop does
        // not have to deal with a letter it cannot read.
        if (letter == 'D' || letter == 'T' || !vqxdb_fdb_value_text(e->info.c_str(), zero, &text)) {
            list_clear(out);
            return VQXDB_FDB_E_REFUSED;
        }
    }
    bool old_events = e->type == 8 && c->version < 15;
    if (old_events) {
        // Files before schema version 15 kept a duration, a type and a description per event:
        // the time and the description are read, the others dropped.
        std::string a = time_text(from), b = time_text(to);
        sql = sqlf(VQXDB_FDB_SQL_MAX,
                   "SELECT t,duration,type,description FROM table%u WHERE t>='%s' AND t<='%s' "
                   "ORDER BY t;",
                   static_cast<uint32_t>(e->id), a.c_str(), b.c_str());
        cols = {{VQXDB_FDB_TIMESTAMP, 0},
                {VQXDB_FDB_VARYING, 64},
                {VQXDB_FDB_VARYING, 64},
                {VQXDB_FDB_VARYING, 256}};
    } else if (e->type == 8 && c->version < 19) {
        // Files before schema version 19 have no alarm_active_id column; the record keeps 0.
        cols.pop_back();
        // Column list and statement must be shortened together, or the fetched columns would not
        // fit their buffers. Removing the last column description relies on alarm_active_id
        // standing last among the columns of type 8.
        size_t cut = sql.find(",alarm_active_id");
        if (cut != std::string::npos) sql.erase(cut, strlen(",alarm_active_id"));
    }
    // Two ways lead to the same records. Row types bind their columns in one step and fetch each
    // row as slots; the others add the columns one by one and pick the fields apart singly.
    // old_events uses its own four columns and relies on the second kind of fetch below.
    bool rows = vqxdb_fdb_row_type(e->type);
    ISC_STATUS_ARRAY st;
    vqxdb_fdb_sqlda_t d{};
    if (rows)
        rc = vqxdb_fdb_sqlda_create_bind(c, &d, cols.data(), static_cast<int>(cols.size()), st, tr,
                                         sql.c_str(), 0);
    else
        rc = vqxdb_fdb_sqlda_create(c, &d, static_cast<int>(cols.size()), st, tr, sql.c_str(), 0);
    if (rc != 0) {
        list_clear(out);
        return vqxdb_fdb_fail(c, st, rc);
    }
    for (size_t i = 0; !rows && i < cols.size() && rc == 0; i++)
        rc = vqxdb_fdb_sqlda_add_column(&d, cols[i].type, cols[i].length);
    // A failed execution is reported but does not return, because the statement must still be
    // freed. The row loop is skipped and the code reaches the common end, where the list is
    // cleared.
    if (rc == 0 && (rc = vqxdb_fdb_sqlda_execute(c, &d, st, tr, 0)) != 0)
        vqxdb_fdb_report_error(c, st);
    if (rc == 0) {
        size_t size = static_cast<size_t>(td->record_size);
        std::vector<vqxdb_fdb_slot_t> slots(cols.size());
        const void *previous = nullptr;
        ISC_STATUS f;
        while ((f = c->api->dsql_fetch(st, &d.stmt, 1, d.da)) == 0) {
            void *rec = calloc(1, size);
            if (!rec) {
                rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
                break;
            }
            if (rows) {
                if ((rc = vqxdb_fdb_sqlda_get_row(&d, slots.data())) != 0) {
                    free(rec);
                    break;
                }
                vqxdb_fdb_slots_record(e->type, slots.data(), rec);
            } else if (old_events) {
                uint8_t *r = static_cast<uint8_t *>(rec);
                vqxdb_fdb_sqlda_get(&d, 0, r, 4);
                vqxdb_fdb_sqlda_get(&d, 3, r + 261, 700);
            } else {
                vqxdb_fdb_read_row(e->type, e->info.c_str(), &d, rec);
            }
            // previous points to the record last appended, which the list owns and which stays
            // alive during the loop. A dropped row does not move it, so three equal rows in
            // succession leave one. The whole record can be compared because calloc zeroes the
            // bytes that no column fills.
            if (drops_repeated_rows(e->type) && previous && memcmp(previous, rec, size) == 0) {
                free(rec);
                continue;
            }
            // Ownership of rec passes to the list when the append succeeds. On the paths that
            // leave it out of the list, a failed row, a repeated row or a failed append, it is
            // freed here.
            if (!list_append(out, rec)) {
                free(rec);
                rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
                break;
            }
            previous = rec;
        }
        // f holds the answer that ended the loop, and vqxdb_fdb_fetch_end tells the end of the
        // rows from an error. When the loop was left by a break, f is still 0 and rc already
        // carries the reason, so the check is skipped.
        if (rc == 0 && (rc = vqxdb_fdb_fetch_end(c, f)) != 0) rc = vqxdb_fdb_fail(c, st, rc);
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &d, st2);
    if (rc != 0) {
        if (e->type == 27) SYS_LOG_TRACE(0, kTag, "vqxdb_fdb_table_get_note_info error");
        list_clear(out);
    }
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Info table and version.

int info_get_ctx(vqxdb_fdb_t *c, const char *table, const char *key, char **out) {
    *out = nullptr;
    // The table name goes into the statement as an identifier, without quotes, so it has to pass
    // this check first; the key is a text and is quoted instead. A missing table or key is not an
    // error: the call returns 0 with *out null. A value found is a new string that the caller
    // frees.
    if (!vqxdb_fdb_identifier_ok(table)) return VQXDB_FDB_E_REFUSED;
    // A key table that does not exist holds no key; asking the engine would fail the handle.
    if (!entry_find(c, table, 12)) return 0;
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

// Sets a key whether or not it exists. The key table is created on first use, and a key already
// stored comes back from the insert as a duplicate, which append_data turns into an UPDATE of its
// value. The entry is looked up again after the creation, because it is then that it enters the
// map.
int info_set(vqxdb_fdb_t *c, const char *table, const char *key, const char *value) {
    vqxdb_fdb_table_entry_t *e = entry_find(c, table, 12);
    if (!e) {
        vqxdb_table_t *d = nullptr;
        int rc = table_create(c, &d, 12, table, nullptr);
        if (rc != 0) return rc;
        if (!(e = entry_find(c, table, 12))) return VQXDB_FDB_E_REFUSED;
    }
    // A type 12 record consists of two cells of 256 bytes, the key at 0 and the value at 256. A
    // longer text is cut at 255 characters, so that each cell keeps its terminator.
    char rec[512] = {};
    snprintf(rec, 256, "%s", key);
    snprintf(rec + 256, 256, "%s", value);
    return append_data(c, e, rec, nullptr, nullptr, true);
}

// The version in memory changes only when the file has taken it. Readers such as read_records
// choose their columns by c->version, so a number ahead of the file would make them ask for
// columns that are not there.
int version_set(vqxdb_fdb_t *c, int version) {
    char buf[16];
    snprintf(buf, sizeof buf, "%d", version);
    int rc = info_set(c, VQXDB_INFO_TABLE, "version", buf);
    if (rc == 0) c->version = version;
    return rc;
}

// The value stored in the file wins over the option, which serves as the default for a file
// without one. With store, the setting in effect is written back, so the next open no longer
// depends on its options. open_steps passes false for files before version 19, whose catalogue is
// not yet ready to be written.
int checksum_setting_load(vqxdb_fdb_t *c, const vqxdb_open_options_t *options, bool store) {
    int setting = options ? options->checksum_default : 0;
    if (entry_find(c, VQXDB_INFO_TABLE, 12)) {
        char *v = nullptr;
        int rc = info_get_ctx(c, VQXDB_INFO_TABLE, "checksum_enable", &v);
        if (rc != 0) return rc;
        if (v) setting = atoi(v) > 0 ? 1 : 0;
        free(v);
    }
    c->db->checksums = static_cast<uint8_t>(setting);
    return store ? info_set(c, VQXDB_INFO_TABLE, "checksum_enable", setting ? "1" : "0") : 0;
}

// ---------------------------------------------------------------------------------------------
// Open, attach, close.

void context_reset(vqxdb_fdb_t *c, vqxdb_t *db) {
    *c = vqxdb_fdb_t{};
    // The assignment above overwrites pointers without freeing them, so the context must own
    // nothing when it is reset: fdb_open does it on a fresh context, fdb_close after releasing
    // everything. A change time of -1 stands until the first note_change.
    sys_mutex_clear(&c->lock);
    c->entries_rebuilt = 1;
    c->engine3 = 1;
    c->change_time = -1;
    c->db = db;
}

// initialised is set last and tells fdb_close whether the lock exists. When a step before it
// fails, the parts already made stay in the context, and the callers here run fdb_close to release
// them. A second call on an initialised context does nothing.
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
    // The parameter block is a version byte followed by items, each made of a tag, one length byte
    // and the text. With a single byte for the length, user, password and provider text may have
    // at most 255 bytes each; "Providers = Engine12" takes 20, its terminator left out by the - 1.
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
    if (c->api->attach_database(st, 0, c->path, &c->database, static_cast<short>(dpb.size()),
                                dpb.data()) == 0)
        return 0;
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
    // An attach refused with this code answers VQXDB_FDB_E_REFUSED and leaves the handle usable,
    // so the caller may decide what to do. Any other failure that gets this far marks the handle
    // broken.
    if (code == -902) return VQXDB_FDB_E_REFUSED;
    vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_BROKEN;
}

int open_steps(vqxdb_t *db, vqxdb_fdb_t *c, const char *location,
               const vqxdb_open_options_t *options) {
    std::string full;
    // realpath gives one absolute name for the file, so the path no longer depends on the working
    // directory. It fails for a file that does not exist yet; then the folder is made and
    // resolved, and the file name appended: "data/a.fdb" becomes the resolved "data" plus
    // "/a.fdb".
    if (char *resolved = realpath(location, nullptr)) {
        full = resolved;
        free(resolved);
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
    c->path = strdup(full.c_str());
    c->user = strdup(kUser);
    c->password = strdup(pw.c_str());
    if (!c->path || !c->user || !c->password) return SYS_ERROR_NOT_ENOUGH_MEMORY;

    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    // Creation is tried first and an existing file is recognised by the refusal named below, which
    // leads to an attach. No separate test for the file is needed, so nothing can change between
    // such a test and the creation.
    std::string create = sqlf(VQXDB_FDB_SQL_MAX, "CREATE DATABASE '%s' USER '%s' PASSWORD '%s';",
                              quoted(c->path).c_str(), kUser, quoted(c->password).c_str());
    int rc = vqxdb_fdb_query(c, create.c_str(), &tr, st, -902);
    if (rc == VQXDB_FDB_E_REFUSED) {
        if ((rc = fdb_attach(c)) != 0) return rc;
    } else if (rc != 0) {
        return vqxdb_fdb_fail(c, st, rc);
    } else if (tr != 0) {
        if ((rc = vqxdb_fdb_transaction_commit(c, st, &tr)) != 0) return vqxdb_fdb_fail(c, st, rc);
    }
    sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "path: %s, version: %d", c->path, c->engine3 ? 3 : 2);
    // The catalogue is created at each open, and the refusal for a table that exists already is
    // the expected outcome for an older file. One that was created but never got further is
    // thereby completed as well.
    rc = exec_own(c,
                  sqlf(VQXDB_FDB_SQL_MAX,
                       "CREATE TABLE tables (id INTEGER PRIMARY KEY, name VARCHAR(%d), type "
                       "SMALLINT, info VARCHAR(%d), update_id INTEGER, t_min TIMESTAMP, t_max "
                       "TIMESTAMP, rec_count INTEGER);",
                       80, 80),
                  -607);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return rc;
    if ((rc = catalogue_load(c, true, nullptr)) != 0) return rc;
    if ((rc = table_list_sync(c)) != 0) return rc;
    // A file counts as new when it has no info table, and then gets the current version before
    // anything reads it. Writing the version also creates the info table, so this must follow the
    // first catalogue load, which shows whether the table is there.
    bool is_new = !entry_find(c, VQXDB_INFO_TABLE, 12);
    if (is_new && (rc = version_set(c, VQXDB_FDB_VERSION)) != 0) return rc;
    // db->path borrows the string of the context and is not a copy. Whoever frees c->path has to
    // clear it first, as fdb_open does on failure and fdb_close does when the two are equal.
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
    // The update steps may add columns and tables, so the catalogue is read again in its full form
    // afterwards. Only then are the alarm periods left open by an earlier run closed, which needs
    // the complete entries and the descriptors of the type 15 tables.
    if ((rc = vqxdb_fdb_update_version(c, options)) != 0) return rc;
    if ((rc = reload_and_sync(c, nullptr)) != 0) return rc;
    return close_alarm_periods(c, false);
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
    rc = open_steps(db, c, location, options);
    sys_mutex_unlock(&c->lock);
    if (rc != 0) {
        // The lock has been given back before this point because fdb_close takes it itself and
        // then destroys it. The borrowed path is cleared so that the front end does not keep a
        // pointer to a string about to be freed.
        db->path = nullptr;
        fdb_close(db);
        return rc;
    }
    SYS_LOG_TRACE(0, kTag, "open done");
    return 0;
}

// Releases what the context owns and leaves it in the state of context_reset. The work is done
// under the lock while there is one, so an operation still running on another thread finishes
// first; no new one may begin, as the lock itself is destroyed at the end.
void fdb_close(vqxdb_t *db) {
    vqxdb_fdb_t *c = ctx(db);
    if (!c) return;
    if (c->initialised) sys_mutex_lock(&c->lock);
    // Open alarm periods get the closing time as their end, but only if the open had succeeded.
    // After a failed open the schema may be an older one, and no period was written through this
    // handle.
    if (c->database != 0 && c->entries && db->opened) close_alarm_periods(c, true);
    vqxdb_fdb_library_unload(c);
    delete c->entries;
    c->entries = nullptr;
    if (db->path == c->path) db->path = nullptr;
    free(c->path);
    free(c->user);
    free(c->password);
    c->path = c->user = c->password = nullptr;
    // The flag is cleared while the lock is still held, and the lock is released before it is
    // destroyed, since destroying a held mutex is not allowed. Without initialised there is no
    // lock to deal with.
    if (c->initialised) {
        c->initialised = 0;
        sys_mutex_unlock(&c->lock);
        sys_mutex_destroy(&c->lock);
    }
    context_reset(c, db);
}

// ---------------------------------------------------------------------------------------------
// Operations.

int fdb_lock(vqxdb_t *db) {
    return sys_mutex_lock(&ctx(db)->lock);
}
int fdb_unlock(vqxdb_t *db) {
    return sys_mutex_unlock(&ctx(db)->lock);
}
int fdb_nothing(vqxdb_t *) {
    return 0;
}

// Answers from memory with the time noted by the last change made through this handle; it is -1 as
// long as there has been none since the context was reset.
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
    vqxdb_table_t *d = vqxdb_table_find(db, type, name);
    // In cache mode a descriptor may be listed although the cache file has no table for it yet, so
    // there the entry has to exist too; otherwise the code goes on and creates the table. Outside
    // cache mode the descriptor alone is enough.
    if (d && (!vqxdb_fdb_cache_mode(c) || entry_find(c, name, type))) {
        *out = d;
        return 0;
    }
    int rc = table_create(c, out, type, name, info);
    if (rc != 0 || *out) return rc;
    *out = vqxdb_table_find(db, type, name);
    return *out ? 0 : VQXDB_FDB_E_REFUSED;
}

// Drops the table, its catalogue row, its range table in cache mode and its checksums in one
// transaction. When it succeeds, the synchronisation at the end frees the descriptor t, so the
// caller must not use that pointer any more.
int fdb_table_delete(vqxdb_t *db, vqxdb_table_t *t) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "table delete: %s", t->name);
    // These tables are kept, and the call reports success without deleting anything. A caller that
    // needs to know whether the table is gone cannot tell it from the return value.
    if ((t->type == 12 && strcmp(t->name, VQXDB_INFO_TABLE) == 0) || t->type == 16 ||
        t->type == 20 || t->type == 21 || t->type == 28)
        return 0;
    note_change(c);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        if (catalogue_load(c, false, nullptr) == 0) e = entry_find(c, t->name, t->type);
        if (!e) return 0;
    }
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    if ((rc = exec(c, tx.tr,
                   sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM tables WHERE id=%u;",
                        static_cast<uint32_t>(e->id)))) != 0)
        return rc;
    if ((rc = exec(c, tx.tr, "DROP TABLE " + sql_table_name(*e) + ";")) != 0) return rc;
    if (vqxdb_fdb_cache_mode(c) && (rc = exec(c, tx.tr,
                                              sqlf(VQXDB_FDB_SQL_MAX, "DROP TABLE table_cache%u;",
                                                   static_cast<uint32_t>(e->id)))) != 0)
        return rc;
    if ((rc = vqxdb_fdb_checksum_range_delete(c, e, 0, INT32_MAX, tx.tr)) != 0) return rc;
    if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // The key is built as a copy, as the erase destroys the entry that e points to. It comes after
    // the commit, so a failed deletion leaves entry and descriptor as they were.
    c->entries->map.erase({e->type, e->name});
    return table_list_sync(c);
}

int fdb_table_append(vqxdb_t *db, vqxdb_table_t *t, const void *record, uint8_t *flag) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    return append_data(c, e, record, nullptr, flag, true);
}

// Types whose lists are written through one prepared statement.
bool prepared_list_type(int type) {
    switch (type) {
    case 2:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 17:
    case 22:
    case 26:
    case 29:
    case 30:
        return true;
    default:
        return false;
    }
}

// The names in the debug lines of the list writers.
const char *list_writer_name(int type) {
    switch (type) {
    case 2:
        return "append_data_list";
    case 8:
        return "append_alarm_event_data_list";
    case 9:
        return "append_sms_data_list";
    case 10:
        return "append_email_data_list";
    case 11:
        return "append_login_data_list";
    case 13:
        return "append_user_event_data_list";
    case 14:
        return "append_site_event_data_list";
    case 17:
        return "append_text_data_list";
    case 22:
        return "append_incoming_sms_data_list";
    case 26:
        return "append_camera_image_data_list";
    case 29:
        return "append_col_water_data_list";
    case 30:
        return "append_col_water_done_data_list";
    default:
        return "append_list";
    }
}

// Sets the parameters of one record; 87 for a time of -1 where a time is required.
int bind_record(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, const vqxdb_fdb_type_t *td, const char *info,
                const uint8_t *r) {
    // The statement may take fewer columns than the record has (older schemas).
    int n = std::min(static_cast<int>(td->fields.size()), d->added);
    for (int i = 0; i < n; i++) {
        const vqxdb_fdb_field_t &f = td->fields[static_cast<size_t>(i)];
        // The lowest bit of the type only says that the column may be null; without it, 497
        // becomes 496 and can be compared with VQXDB_FDB_LONG and the other constants.
        int sql = d->da->sqlvar[i].sqltype & ~1;
        int32_t v = 0;
        int rc;
        switch (f.kind) {
        case 't':
        case 'e':
        case 'n':
            memcpy(&v, r + f.offset, 4);
            if (f.kind == 't' && v == -1) return SYS_ERROR_INVALID_PARAMETER;
            // An end of 0 stands for a span without an end and is stored as the greatest time, so
            // that a range query comparing the end with its lower limit still finds the record.
            if (f.kind == 'e' && v == 0) v = INT32_MAX;
            rc = vqxdb_fdb_sqlda_set(c, d, i, &v, 4);
            break;
        case 's':
            rc = vqxdb_fdb_sqlda_set(c, d, i, r + f.offset, f.width - 1);
            break;
        case 'v': {
            std::string text;
            if (!vqxdb_fdb_value_text(info, r + f.offset, &text)) return VQXDB_FDB_E_REFUSED;
            // A float goes in as its four raw bytes and loses nothing on the way through text.
            // Whole numbers take the way over the text, which already applies the width and sign
            // belonging to the info letter; "-5" arrives as -5 and is cut to two bytes if the
            // column is a SMALLINT.
            if (sql == VQXDB_FDB_FLOAT) {
                rc = vqxdb_fdb_sqlda_set(c, d, i, r + f.offset, 4);
            } else {
                v = static_cast<int32_t>(strtol(text.c_str(), nullptr, 10));
                int16_t s16 = static_cast<int16_t>(v);
                rc = sql == VQXDB_FDB_SHORT ? vqxdb_fdb_sqlda_set(c, d, i, &s16, 2)
                                            : vqxdb_fdb_sqlda_set(c, d, i, &v, 4);
            }
            break;
        }
        default: {
            if (f.kind == 'b')
                v = r[f.offset];
            else if (f.kind == 'h')
                v = r[f.offset] | r[f.offset + 1] << 8;
            else
                memcpy(&v, r + f.offset, 4);
            // The column decides the width, not the field. An unsigned 16-bit field of 40000 bound
            // to a SMALLINT keeps its bits and is stored as -25536, so a reader has to take it
            // back as unsigned.
            int16_t s16 = static_cast<int16_t>(v);
            rc = sql == VQXDB_FDB_SHORT ? vqxdb_fdb_sqlda_set(c, d, i, &s16, 2)
                                        : vqxdb_fdb_sqlda_set(c, d, i, &v, 4);
        }
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// One prepared statement executed per record, inside the caller's transaction. Counters are
// kept per record; a record before the newest time (type 2: at or before it) asks for a
// recount. A duplicate skips its record.
int append_list_prepared(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records,
                         isc_tr_handle *tr, uint32_t *n, bool *recount) {
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(e->type);
    if (!td) return VQXDB_FDB_E_REFUSED;
    const char *writer = list_writer_name(e->type);
    // The two watering writers share their first line.
    if (e->type == 29 || e->type == 30)
        SYS_LOG_TRACE(0, kTag, "append_col_water_list: <%s>", e->name.c_str());
    else
        SYS_LOG_TRACE(0, kTag, "%s: <%s>", writer, e->name.c_str());
    note_change(c);
    auto failed = [&](int rc) {
        if (e->type != 2) SYS_LOG_TRACE(0, kTag, "%s error", writer);
        return rc;
    };
    if (e->type == 2) {
        std::string text;
        uint8_t zero[5] = {};
        std::string letter = e->info.substr(0, 1);
        if (letter == "D" || letter == "T" || !vqxdb_fdb_value_text(e->info.c_str(), zero, &text))
            return VQXDB_FDB_E_REFUSED;
    }
    // Column descriptions, names and parameter marks are cut to the same count, so that parameter
    // i is field i of the type table throughout. The shortened list of an older type 8 table is
    // also why bind_record goes by the number of columns bound.
    std::vector<vqxdb_fdb_column_t> cols = vqxdb_fdb_read_columns(e->type, e->info.c_str());
    // Files before schema version 19 have no alarm_active_id column.
    size_t ncols = td->fields.size();
    if (e->type == 8 && c->version < 19) ncols--;
    cols.resize(ncols);
    std::string names, marks;
    for (size_t i = 0; i < ncols; i++) {
        if (!names.empty()) names += ',';
        names += td->fields[i].column;
        marks += marks.empty() ? "?" : ",?";
    }
    // A type without matching columns of its own matches on every column here as well.
    const char *m = vqxdb_fdb_matching(e->type);
    std::string sql =
        "UPDATE OR INSERT INTO " + sql_table_name(*e) + " (" + names + ") VALUES (" + marks + ")";
    // UPDATE OR INSERT replaces the row that agrees in the matching columns and inserts one
    // otherwise. Without columns of its own, a type matches on the full list, so an identical
    // record is not stored twice. An empty text adds no clause, and Firebird then matches on the
    // primary key.
    if (!m || strcmp(m, "*") == 0)
        sql += " MATCHING (" + names + ")";
    else if (*m)
        sql += std::string(" MATCHING (") + m + ")";
    sql += ";";
    // The newest time before the list is the yardstick for the whole list. With 1000 here, records
    // at 1010 and 1005 need no recount although the second goes back in time, while one at 990
    // does.
    int32_t old_max = e->t_max;
    ISC_STATUS_ARRAY st;
    vqxdb_fdb_sqlda_t d{};
    int rc = vqxdb_fdb_sqlda_create_bind(c, &d, cols.data(), static_cast<int>(cols.size()), st, tr,
                                         sql.c_str(), 1);
    if (rc != 0) return failed(vqxdb_fdb_fail(c, st, rc));
    vqxdb_table_t *desc = descriptor_of(c, e);
    bool single = list_count(records) == 1;
    bool rows = vqxdb_fdb_row_type(e->type);
    std::vector<vqxdb_fdb_slot_t> slots(td->fields.size());
    std::vector<std::string> texts;
    for (list_node_t *node = list_first(records); node && rc == 0;
         node = list_node_next(records, node)) {
        const uint8_t *r = static_cast<const uint8_t *>(list_node_data(records, node));
        int32_t t = record_i32(r, 0); // t, or time_from of type 30
        if (t <= e->t_max) newest_invalidate(desc);
        if (e->type == 2) {
            // Only a list of one record may fill the cache of the newest measurement. The cache
            // holds a single record and the time before it, and this transaction is committed by
            // the caller only after the whole list.
            if (single)
                newest_refresh(c, desc, e, r);
            else
                newest_invalidate(desc);
        }
        if (rows) {
            vqxdb_fdb_record_slots(e->type, r, &texts, slots.data());
            rc = vqxdb_fdb_sqlda_set_row(c, &d, slots.data());
        } else {
            rc = bind_record(c, &d, td, e->info.c_str(), r);
        }
        if (rc != 0) break;
        if (c->api->dsql_execute(st, tr, &d.stmt, 1, d.da) != 0) {
            // Leaving the iteration here skips the counters below, so a record that was not stored
            // raises neither rec_count nor *n and does not move the time range.
            if (c->api->sqlcode(st) == -803) continue; // a duplicate is skipped
            vqxdb_fdb_mark_broken(c);
            rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_BROKEN);
            break;
        }
        if (!vqxdb_fdb_cache_mode(c)) {
            // Each executed record raises rec_count, even if the statement replaced a row instead
            // of adding one. For type 2 a record at exactly the newest time may be such a case, so
            // it asks for a recount as well, which corrects the number.
            if (e->type == 2 ? t <= old_max : t < old_max) *recount = true;
            if (t < e->t_min || e->t_min < 1) e->t_min = t;
            if (t > e->t_max) e->t_max = t;
        }
        e->rec_count++;
        (*n)++;
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &d, st2);
    if (rc != 0) return failed(rc);
    SYS_LOG_TRACE(0, kTag, "%s done", writer);
    return 0;
}

int append_list(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records, isc_tr_handle *tr,
                uint32_t *n, bool *recount) {
    if (prepared_list_type(e->type)) return append_list_prepared(c, e, records, tr, n, recount);
    for (list_node_t *node = list_first(records); node; node = list_node_next(records, node)) {
        uint8_t not_new = 0;
        // The catalogue row is not written per record: keep_info is false and
        // fdb_table_append_list does it once at the end. Records that replaced or continued a row
        // come back with not_new set and do not count as written.
        int rc = append_data(c, e, list_node_data(records, node), tr, &not_new, false, recount);
        if (rc != 0) return rc;
        if (!not_new) (*n)++;
    }
    return 0;
}

// Writes a list in one transaction, so either the whole list is stored or none of it. An empty
// list returns before *written is set, so the caller should give it a value beforehand.
int fdb_table_append_list(vqxdb_t *db, vqxdb_table_t *t, list_t *records, uint32_t *written,
                          list_t *checksums) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "append list: %s", t->name);
    if (list_count(records) == 0) return 0;
    if (written) *written = 0;
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    note_change(c);
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    uint32_t n = 0;
    bool recount = false;
    vqxdb_fdb_checksum_span_t span;
    rc = vqxdb_fdb_checksum_list_begin(c, e, records, tx.tr, checksums, &span);
    if (rc == 0) rc = append_list(c, e, records, tx.tr, &n, &recount);
    // The update id moves once for the whole list, however many records went into the past. The
    // recount runs inside the same transaction and so sees the new rows, and the catalogue row is
    // written after it with the final numbers.
    if (rc == 0 && recount) rc = table_next_update_id(c, e, tx.tr);
    // Key tables keep no time range; their count comes from the table itself.
    if (rc == 0 && (recount || untimed_type(e->type))) rc = table_update_info(c, e, tx.tr);
    if (rc == 0) rc = vqxdb_fdb_checksum_list_end(c, e, tx.tr, &span);
    if (rc == 0 && !untimed_type(e->type)) rc = table_set_info(c, e, tx.tr);
    if (rc == 0) rc = tx.commit(st) != 0 ? vqxdb_fdb_fail(c, st, VQXDB_FDB_E_REFUSED) : 0;
    // The rollback is made here explicitly because the recount below opens a transaction of its
    // own and updates the same catalogue row; with the failed one still open it would wait for
    // that row until the lock time-out. The code returned is that of the first failure, not of the
    // recount.
    if (rc != 0) {
        // The records counted so far were rolled back: count the table itself again. The
        // running checksum may have counted them too.
        vqxdb_fdb_transaction_rollback(c, &tx.own);
        newest_invalidate(t);
        table_update_info(c, e, nullptr);
        return rc;
    }
    if (written) *written = n;
    return 0;
}

int fdb_table_read(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, list_t *out,
                   list_t *checksums) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        // A table another handle made since the last load: reload the entries once.
        int rc = catalogue_load(c, false, nullptr);
        if (rc != 0) return rc;
        if (!(e = entry_find(c, t->name, t->type))) return 0;
    }
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // The checksums are verified before the records are read and in the same transaction, so a
    // mismatch returns its error without filling out.
    if ((rc = vqxdb_fdb_checksum_read_verify(c, t, from, to, checksums, tx.tr)) != 0) return rc;
    if ((rc = read_records(c, e, from, to, out, tx.tr)) != 0) return rc;
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int fdb_info_get(vqxdb_t *db, const char *table, const char *key, char **out) {
    return info_get_ctx(ctx(db), table, key, out);
}

int fdb_count_range(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, uint32_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    *out = 0;
    if (untimed_type(t->type)) return SYS_ERROR_NOT_SUPPORTED;
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) return 0;
    std::string a = time_text(from), b = time_text(to);
    if (a.empty() || b.empty()) return SYS_ERROR_INVALID_PARAMETER;
    std::string sql;
    uint32_t id = static_cast<uint32_t>(e->id);
    // Records with a span are counted when they overlap the range, not only when they lie in it:
    // for 100 to 200, a period from 50 to 120 counts, since 120 >= 100 and 50 <= 200. A period
    // from 50 to 99 does not.
    if (t->type == 15 || t->type == 25)
        sql = sqlf(VQXDB_FDB_SQL_MAX,
                   "SELECT COUNT(*) FROM table%u WHERE time_end>='%s' AND time_start<='%s';", id,
                   a.c_str(), b.c_str());
    else if (t->type == 23 || t->type == 30)
        sql = sqlf(VQXDB_FDB_SQL_MAX,
                   "SELECT COUNT(*) FROM table%u WHERE time_to>='%s' AND time_from<='%s';", id,
                   a.c_str(), b.c_str());
    else
        sql = sqlf(VQXDB_FDB_SQL_MAX, "SELECT COUNT(*) FROM table%u WHERE t>='%s' AND t<='%s';", id,
                   a.c_str(), b.c_str());
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    int32_t n = 0;
    rc = select_rows(c, tx.tr, sql, {{VQXDB_FDB_LONG, 0}},
                     [&](vqxdb_fdb_sqlda_t &d) { return vqxdb_fdb_sqlda_get(&d, 0, &n, 4); });
    if (rc != 0) return rc;
    rc = tx.commit(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    *out = static_cast<uint32_t>(n);
    return 0;
}

int fdb_first_time_from(vqxdb_t *db, vqxdb_table_t *t, int32_t time, int32_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) return 0;
    if (t->type != 2) return VQXDB_FDB_E_REFUSED;
    std::string a = time_text(time < 0 ? 0 : time);
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    int32_t v = -1;
    rc = select_rows(c, tx.tr,
                     sqlf(VQXDB_FDB_SQL_MAX, "SELECT MIN(t) FROM table%u WHERE t>='%s';",
                          static_cast<uint32_t>(e->id), a.c_str()),
                     {{VQXDB_FDB_TIMESTAMP, 0}},
                     [&](vqxdb_fdb_sqlda_t &d) { return vqxdb_fdb_sqlda_get(&d, 0, &v, 4); });
    if (rc != 0) return rc;
    rc = tx.commit(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    *out = v;
    return 0;
}

// Renames the catalogue row, the entry and the descriptor; the SQL table keeps its number and is
// not touched. The new name must be free for the type, and the checksums must allow a rename. The
// update id moves on in the same transaction, and t is handed over because the lookup by name
// could miss it.
int fdb_set_name(vqxdb_t *db, vqxdb_table_t *t, const char *name) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "table_set_name");
    if (!name || strlen(name) > VQXDB_FDB_NAME_MAX) return VQXDB_FDB_E_REFUSED;
    if (strcmp(name, t->name) == 0) return 0;
    // The SQL table of types 7 and 12 carries the name itself.
    if (t->type == 7 || t->type == 12) return VQXDB_FDB_E_REFUSED;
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
    // The list finds its descriptors by type and name, so the name may change only while t is out
    // of it; altering it in place would leave the node in the wrong position of the tree.
    if (listed) vqxdb_table_list_remove(db, t);
    snprintf(t->name_buf, sizeof t->name_buf, "%s", name);
    t->name = t->name_buf;
    // The reload brings in the entry under the new name before the synchronisation, which would
    // otherwise take the renamed descriptor for a stale one and free it under the caller.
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
    int rc = exec_own(c, sqlf(VQXDB_FDB_SQL_MAX, "UPDATE tables SET info='%s' WHERE id=%u;",
                              quoted(info).c_str(), static_cast<uint32_t>(e->id)));
    if (rc != 0) return rc;
    e->info = info;
    if ((rc = table_next_update_id(c, e, nullptr)) != 0) return rc;
    // The reload destroys the entry that e points to; only t, whose address the synchronisation
    // keeps, is used after it.
    rc = reload_and_sync(c, nullptr);
    SYS_LOG_TRACE(0, kTag, "table_update_info_desc end: %s", t->name);
    return rc;
}

int fdb_delete_empty_tables(vqxdb_t *db) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "delete_empty_tables");
    // Bounded: every pass deletes one table or ends.
    for (size_t pass = 0, n = c->entries->map.size(); pass <= n; pass++) {
        const vqxdb_fdb_table_entry_t *found = nullptr;
        // The search starts from the beginning in each pass, because fdb_table_delete erases the
        // entry and so ends the iterator that led to it. Types without a time axis are passed
        // over: their rec_count may still be 0 although they hold rows.
        for (auto &kv : c->entries->map)
            if (!untimed_type(kv.second.type) && kv.second.rec_count <= 0) {
                found = &kv.second;
                break;
            }
        if (!found) return 0;
        vqxdb_table_t *t = vqxdb_table_find(db, found->type, found->name.c_str());
        if (!t) return VQXDB_FDB_E_REFUSED;
        int rc = fdb_table_delete(db, t);
        if (rc != 0) return rc;
    }
    return 0;
}

int fdb_table_delete_range(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) return 0;
    // A start of 0 or less and an end of 0 or less open the range on their side, so 0 and 0
    // together mean the whole table, which also empties a key table of type 12.
    return table_delete_records(c, e, from <= 0 ? 0 : from, to <= 0 ? INT32_MAX : to, true,
                                nullptr);
}

int fdb_name_time_get(vqxdb_t *db, vqxdb_table_t *t, const char *name, int32_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    *out = 0;
    // The name of a type 7 table is itself the SQL table name and stands in the statement without
    // quotes, hence the identifier check. A name without a stored time, or with one below 0,
    // answers 0.
    if (!t || !name || !vqxdb_fdb_identifier_ok(t->name)) return VQXDB_FDB_E_REFUSED;
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    int32_t v = 0;
    rc = select_rows(c, tx.tr,
                     sqlf(VQXDB_FDB_SQL_MAX, "SELECT last_time FROM %s WHERE name='%s';", t->name,
                          quoted(name).c_str()),
                     {{VQXDB_FDB_TIMESTAMP, 0}},
                     [&](vqxdb_fdb_sqlda_t &d) { return vqxdb_fdb_sqlda_get(&d, 0, &v, 4); });
    if (rc != 0) return rc;
    rc = tx.commit(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    *out = v < 0 ? 0 : v;
    return 0;
}

// Deletes the records of one table in [from, to]: point records inside the range, periods and
// spans that lie in it; periods that begin in it and end after it now begin after it.
int table_delete_records(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to,
                         bool reload, isc_tr_handle *caller) {
    SYS_LOG_TRACE(0, kTag, "delete range");
    int type = e->type;
    if ((type == 12 && e->name == VQXDB_INFO_TABLE) || type == 7 || type == 16 || type == 20 ||
        type == 28)
        return 0;
    note_change(c);
    if (from < 0) from = 0;
    if (to < 1) to = INT32_MAX;
    bool all = from == 0 && to == INT32_MAX;
    // A key/info table has no time: only the whole range empties it.
    if (type == 12 && !all) return 0;
    std::string a = time_text(from), b = time_text(to);
    if (a.empty() || b.empty()) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t id = static_cast<uint32_t>(e->id);
    std::string name = sql_table_name(*e), sql;
    const char *where = nullptr;
    // Each condition contains exactly two places for texts, the start and the end of the range in
    // that order, as the sqlf call below relies on it. The pieces joined into the template are
    // constant, and names and times go in only as arguments.
    switch (type) {
    case 15:
    case 25:
        where = "time_start>='%s' AND time_end<='%s'";
        break;
    case 21:
        where = "time_from>='%s' AND time_from<='%s'";
        break;
    case 23:
        where = "time_to>='%s' AND time_to<='%s'";
        break;
    case 30:
        where = "time_from>='%s' AND time_to<='%s'";
        break;
    default:
        where = "t>='%s' AND t<='%s'";
        break;
    }
    if (all) {
        sql = "DELETE FROM " + name + ";";
    } else {
        std::string tmpl = "DELETE FROM %s WHERE " + std::string(where) + ";";
        sql = sqlf(VQXDB_FDB_SQL_MAX, tmpl.c_str(), name.c_str(), a.c_str(), b.c_str());
    }
    ISC_STATUS_ARRAY st;
    txn tx(c, caller);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // The notes are read before they are deleted, since afterwards their ids could no longer be
    // found and the entities would stay behind. The list owns its records and is destroyed before
    // a failure is returned.
    if (type == 27) {
        // The entities of the notes written in the range go with them.
        list_t notes;
        list_init(&notes, true);
        rc = read_records(c, e, from, to, &notes, tx.tr);
        for (list_node_t *n = list_first(&notes); rc == 0 && n; n = list_node_next(&notes, n))
            rc = delete_note_entities(
                c, e->name.c_str(),
                record_i32(static_cast<const uint8_t *>(list_node_data(&notes, n)), 0), tx.tr);
        list_destroy(&notes);
        if (rc != 0) return rc;
    }
    vqxdb_fdb_checksum_change_t edges;
    // Both checksum steps look at the table as it is before the deletion, the one at the range and
    // the other at records with a span. Their counterparts follow after the statements, when the
    // table has its final content.
    if ((rc = vqxdb_fdb_checksum_range_begin(c, e, from, to, tx.tr, &edges)) != 0) return rc;
    vqxdb_fdb_checksum_days_t spans;
    if ((rc = vqxdb_fdb_checksum_spans_begin(c, e, from, to, tx.tr, &spans)) != 0) return rc;
    vqxdb_table_t *desc = descriptor_of(c, e);
    newest_invalidate(desc);
    if ((rc = exec(c, tx.tr, sql)) != 0) return rc;
    if (type == 15 || type == 25) {
        // Deleting 100 to 200 first removes a period from 120 to 180; one from 150 to 300 remains
        // and now starts at 201. The order is essential: moved first, the period ending at 180
        // would get a start of 201 and no longer fit the deletion. With an open upper limit the +
        // 1 is left out, as it would overflow.
        int32_t after = to == INT32_MAX ? INT32_MAX : to + 1;
        std::string s_text = time_text(after);
        if ((rc = exec(c, tx.tr,
                       sqlf(VQXDB_FDB_SQL_MAX,
                            "UPDATE table%u SET time_start='%s'WHERE time_start>='%s' AND "
                            "time_start<='%s';",
                            id, s_text.c_str(), a.c_str(), s_text.c_str()))) != 0)
            return rc;
    }
    if ((rc = vqxdb_fdb_checksum_range_end(c, e, from, to, tx.tr, &edges)) != 0) return rc;
    if ((rc = vqxdb_fdb_checksum_spans_end(c, e, tx.tr, &spans)) != 0) return rc;
    if (!vqxdb_fdb_cache_mode(c) && desc && (rc = table_next_update_id(c, e, tx.tr, desc)) != 0)
        return rc;
    // The delete of the whole database recounts every table once after all deletes.
    if (reload || !caller) {
        if ((rc = table_update_info(c, e, tx.tr)) != 0) return rc;
    }
    if (vqxdb_fdb_cache_mode(c) && (rc = vqxdb_fdb_cache_ranges_cut(c, e, from, to, tx.tr)) != 0)
        return rc;
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

// data may point to a byte that receives whether the work was finished. With it the call stops
// between two tables once more than 10 seconds have passed, commits what it has done and answers 0
// there, so the caller can call again. Without it the deletion runs through all tables.
int fdb_delete_range(vqxdb_t *db, int32_t from, int32_t to, void *data) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "delete range");
    uint64_t start = sys_tick_sec();
    uint8_t *complete = static_cast<uint8_t *>(data);
    if (from < 0) from = 0;
    if (to < 1) to = INT32_MAX;
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    bool done = true;
    // The loop goes over a copy of the keys and looks each one up again, so it holds no iterator
    // into the map while the tables are being changed, and a key that has gone is simply passed
    // over.
    std::vector<std::pair<uint8_t, std::string>> keys;
    for (auto &kv : c->entries->map)
        keys.push_back(kv.first);
    for (auto &k : keys) {
        auto it = c->entries->map.find(k);
        if (it == c->entries->map.end()) continue;
        vqxdb_fdb_table_entry_t &e = it->second;
        int type = e.type;
        if (type == 7 || type == 16 || type == 18 || type == 20 || type == 21 || type == 28 ||
            (type == 12 && e.name == VQXDB_INFO_TABLE))
            continue;
        // A table whose oldest record is newer than the range has nothing to delete: with to at
        // 500 and t_min at 600 it is left alone, and its update id does not move. Key types have a
        // t_min of -1 and are not passed over here.
        if (to < e.t_min) continue;
        if (complete && sys_tick_sec() - start > 10) {
            sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "vqxdb_fdb_delete_range: break");
            done = false;
            break;
        }
        if ((rc = table_delete_records(c, &e, from, to, false, tx.tr)) != 0) return rc;
    }
    if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // The counts come from the tables themselves after the deletes.
    for (auto &kv : c->entries->map)
        if (!untimed_type(kv.second.type) && (rc = table_update_info(c, &kv.second, nullptr)) != 0)
            return rc;
    // After the recounts the map is loaded afresh, so that fdb_delete_empty_tables judges by the
    // numbers in the file and drops the tables that this deletion has emptied. Their descriptors
    // are freed with them.
    if ((rc = reload_and_sync(c, nullptr)) != 0) return rc;
    if ((rc = fdb_delete_empty_tables(db)) != 0) return rc;
    if (complete) *complete = done ? 1 : 0;
    return 0;
}

// A text field of a fixed-width record cell, cut at its terminator, quoted for a statement.
std::string record_text(const uint8_t *r, size_t off, size_t width) {
    const char *p = reinterpret_cast<const char *>(r + off);
    // A field of 80 bytes yields at most 79 characters, even if no terminator is found within it,
    // so the read does not run into the next field.
    return quoted(std::string(p, strnlen(p, width - 1)).c_str());
}

int32_t record_i32(const uint8_t *r, size_t off) {
    int32_t v;
    memcpy(&v, r + off, 4);
    return v;
}

// Runs one record statement in its own transaction and refreshes the table's info row; a delete
// also moves the table's update id on. The record's days keep their checksums.
int exec_record_change(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const std::string &sql,
                       bool next_update_id, const void *record) {
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    vqxdb_fdb_checksum_change_t days;
    // The days touched by the record are announced before the statement and closed after it. The
    // recount comes last, inside the same transaction, so that it counts the changed table and the
    // catalogue row is committed together with it.
    if ((rc = vqxdb_fdb_checksum_change_begin(c, e, record, tx.tr, true, true, 1, &days)) != 0)
        return rc;
    newest_invalidate(descriptor_of(c, e));
    if ((rc = exec(c, tx.tr, sql)) != 0) return rc;
    if ((rc = vqxdb_fdb_checksum_change_end(c, e, tx.tr, &days)) != 0) return rc;
    if (next_update_id && (rc = table_next_update_id(c, e, tx.tr)) != 0) return rc;
    if ((rc = table_update_info(c, e, tx.tr)) != 0) return rc;
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int fdb_delete_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, table_name, type);
    if (!e) return 0;
    SYS_LOG_TRACE(0, kTag, "delete_record from: <%s>", table_name);
    note_change(c);
    const uint8_t *r = static_cast<const uint8_t *>(record);
    auto text = [r](size_t off, size_t width) { return record_text(r, off, width); };
    auto i32 = [r](size_t off) { return record_i32(r, off); };
    uint32_t id = static_cast<uint32_t>(e->id);
    std::string sql;
    switch (type) {
    case 15: {
        std::string a = time_text(i32(0)), b = time_text(i32(4));
        if (a.empty() || b.empty()) return SYS_ERROR_INVALID_PARAMETER;
        // The value as the writer stored it: the statement compares the column with it.
        char letter = e->info.empty() ? 'x' : e->info[0];
        char buf[64];
        // The value is written in the form in which the column can be compared with it: six
        // decimals for a float, so 1.5 becomes 1.500000. The letters b and c read one byte,
        // without and with sign, so 200 stays 200 or becomes -56; w and x do the same with two
        // bytes, where ff ff is 65535 or -1. Other letters take four bytes.
        if (letter == 'f') {
            float f;
            memcpy(&f, r + 10, 4);
            snprintf(buf, sizeof buf, "%.06f", static_cast<double>(f));
        } else {
            int32_t val;
            switch (letter) {
            case 'b':
                val = r[10];
                break;
            case 'c':
                val = static_cast<int8_t>(r[10]);
                break;
            case 'w':
                val = r[10] | r[11] << 8;
                break;
            case 'x':
                val = static_cast<int16_t>(r[10] | r[11] << 8);
                break;
            default:
                val = i32(10);
            }
            snprintf(buf, sizeof buf, "%d", val);
        }
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "DELETE FROM table%u WHERE time_start='%s' AND time_end='%s' AND v='%s' AND "
                   "var_name='%s' AND cond=%d;",
                   id, a.c_str(), b.c_str(), buf, text(15, 80).c_str(), r[9]);
        // The last period written is gone: the next one cannot continue it.
        std::fill(e->scratch.begin(), e->scratch.end(), 0);
        break;
    }
    case 17: {
        std::string a = time_text(i32(0));
        if (a.empty()) return SYS_ERROR_INVALID_PARAMETER;
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX, "DELETE FROM table%u WHERE t='%s' AND text='%s';", id,
                   a.c_str(), text(4, 255).c_str());
        break;
    }
    case 18: {
        std::string a = time_text(i32(0));
        if (a.empty()) return SYS_ERROR_INVALID_PARAMETER;
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "DELETE FROM table%u WHERE t='%s' AND type_str='%s' AND sn='%s' AND "
                   "description='%s' AND months=%d;",
                   id, a.c_str(), text(4, 32).c_str(), text(36, 16).c_str(), text(52, 64).c_str(),
                   r[116]);
        break;
    }
    case 29: {
        std::string a = time_text(i32(0));
        if (a.empty()) return SYS_ERROR_INVALID_PARAMETER;
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "DELETE FROM table%u WHERE t='%s' AND device_id=%d AND section_nr=%d;", id,
                   a.c_str(), i32(4), r[8]);
        break;
    }
    default:
        return VQXDB_FDB_E_REFUSED;
    }
    return exec_record_change(c, e, sql, true, record);
}

int fdb_update_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, table_name, type);
    if (!e) return 0;
    SYS_LOG_TRACE(0, kTag, "update_record: <%s>", table_name);
    note_change(c);
    const uint8_t *r = static_cast<const uint8_t *>(record);
    auto text = [r](size_t off, size_t width) { return record_text(r, off, width); };
    auto i32 = [r](size_t off) { return record_i32(r, off); };
    uint32_t id = static_cast<uint32_t>(e->id);
    std::string a = time_text(i32(0));
    if (a.empty()) return SYS_ERROR_INVALID_PARAMETER;
    std::string sql;
    // The key fields only select the row and cannot be changed this way: time, type and serial
    // number for type 18, time, device and section for type 29. A change of one of them needs a
    // deletion and a new record.
    if (type == 18)
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "UPDATE table%u SET months=%d,description='%s',flags=%d WHERE t='%s' AND "
                   "type_str='%s' AND sn='%s';",
                   id, r[116], text(52, 64).c_str(), i32(117), a.c_str(), text(4, 32).c_str(),
                   text(36, 16).c_str());
    else if (type == 29)
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "UPDATE table%u SET amount_type=%d,amount=%d,status=%d,start_order=%d WHERE "
                   "t='%s' AND device_id=%d AND section_nr=%d;",
                   id, i32(9), r[13] | r[14] << 8, i32(15), r[19], a.c_str(), i32(4), r[8]);
    else
        return VQXDB_FDB_E_REFUSED;
    return exec_record_change(c, e, sql, false, record);
}

// Ends the alarm periods still open (status 1) in the type 15 tables: at open without an end
// (the earlier run's end is unknown), at close with the closing time as their end.
int close_alarm_periods(vqxdb_fdb_t *c, bool with_end, vqxdb_fdb_table_entry_t *only,
                        isc_tr_handle *caller) {
    vqxdb_t *db = c->db;
    // Nothing is closed in cache mode or when the handle asks for periods to be kept or for no
    // slow counting; the call then succeeds without touching a table. Passing only limits the work
    // to one table, as append_data does when a new period begins.
    if (vqxdb_fdb_cache_mode(c) || db->keep_periods || db->no_slow_count) return 0;
    note_change(c);
    for (auto &kv : c->entries->map) {
        vqxdb_fdb_table_entry_t &e = kv.second;
        if (only && &e != only) continue;
        // A table without a descriptor is left out, because table_next_update_id below raises the
        // descriptor's counter and would refuse without one.
        if (e.type != 15 || !vqxdb_table_find(db, 15, e.name.c_str())) continue;
        uint32_t id = static_cast<uint32_t>(e.id);
        ISC_STATUS_ARRAY st;
        txn tx(c, caller);
        int rc = tx.start(st);
        if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
        int32_t first = -1;
        rc = select_rows(
            c, tx.tr,
            sqlf(VQXDB_FDB_SQL_MAX, "SELECT MIN(time_start) FROM table%u WHERE status=%u;", id, 1u),
            {{VQXDB_FDB_TIMESTAMP, 0}},
            [&](vqxdb_fdb_sqlda_t &d) { return vqxdb_fdb_sqlda_get(&d, 0, &first, 4); });
        if (rc != 0) return rc;
        // The oldest open period tells whether there is anything to do and from where the
        // checksums are affected. Without an open period the table is not written, so its update
        // id stays and readers see no change.
        if (first > 0) {
            vqxdb_fdb_checksum_span_t span;
            if ((rc = vqxdb_fdb_checksum_periods_begin(c, &e, first, tx.tr, &span)) != 0) return rc;
            std::string now = time_text(static_cast<int32_t>(sys_time_now()));
            // With an end, time and status are set together. Without one only the status goes from
            // 1 to 0 and time_end keeps what the last write stored, the latest moment at which the
            // period is known to have lasted.
            std::string sql =
                with_end ? sqlf(VQXDB_FDB_SQL_MAX,
                                "UPDATE table%u SET time_end='%s', status=%u WHERE status=%u;", id,
                                now.c_str(), 0u, 1u)
                         : sqlf(VQXDB_FDB_SQL_MAX, "UPDATE table%u SET status=%u WHERE status=%u;",
                                id, 0u, 1u);
            if ((rc = exec(c, tx.tr, sql)) != 0) return rc;
            if ((rc = table_next_update_id(c, &e, tx.tr)) != 0) return rc;
            if ((rc = vqxdb_fdb_checksum_periods_end(c, &e, tx.tr, &span)) != 0) return rc;
            if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
            // The recount replaces the marker 1 in t_max by the real latest end. append_data
            // depends on this and compares its record with t_max again after the call.
            if ((rc = table_update_info(c, &e, caller)) != 0) return rc;
        } else if ((rc = tx.commit(st)) != 0) {
            return vqxdb_fdb_fail(c, st, rc);
        }
    }
    return 0;
}

// The file is copied as a whole while the engine has let go of it, so no page is written during
// the copy. No transaction may be open on the handle, as the engine refuses to detach then. The
// attach is made even if the copy failed, and of two errors that of the copy is returned.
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
    // A handle that is not open gets the library and a lock for the length of the check and is
    // closed again on each way out. The path then comes from db->path, since the context has none
    // of its own.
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
    // The path is copied because it may belong to the context or to the front end, and the request
    // below needs it independently of what happens to either.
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
    if (c->api->service_attach(st, 0, "service_mgr", &svc, static_cast<unsigned short>(spb.size()),
                               spb.data()) != 0) {
        rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_REFUSED);
    } else {
        // The request names the action, then the file with a length of two bytes, low byte first:
        // 300 characters are sent as 2c 01. The options follow as four bytes in the same order, so
        // 0x51 goes out as 51 00 00 00.
        std::string req;
        req += static_cast<char>(isc_action_svc_repair);
        req += static_cast<char>(isc_spb_dbname);
        req += static_cast<char>(file.size() & 0xff);
        req += static_cast<char>(file.size() >> 8);
        req += file;
        req += static_cast<char>(isc_spb_options);
        const uint32_t options = 0x51; // validate, check, kill shadows
        for (int i = 0; i < 4; i++)
            req += static_cast<char>(options >> (8 * i));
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
                // An answer starts with the item byte, followed by a length of two bytes and the
                // text of the line. The loop ends at a length of 0 or at another item byte; a
                // failed query ends it too and marks the handle broken.
                if (buf[0] != isc_info_svc_line || c->api->vax_integer(buf + 1, 2) == 0) break;
            }
        }
        ISC_STATUS_ARRAY st2;
        if (c->api->service_detach(st2, &svc) != 0 && rc == 0)
            rc = vqxdb_fdb_fail(c, st2, VQXDB_FDB_E_REFUSED);
    }
    // The handle is attached again whatever the check has answered, so that it can be used
    // afterwards. An error of the check is kept, and that of the attach is returned only if there
    // was none.
    if (was_attached) {
        int rc2 = fdb_attach(c);
        if (rc == 0) rc = rc2;
    }
    if (opened_here) fdb_close(db);
    return rc;
}

} // namespace vqx::fdb

// The entries are matched to vqxdb_ops_t by position alone, so a new operation must be put at the
// same place in both. The size in the second place tells the front end how large a context to
// allocate. fdb_nothing fills places where this backend has no work to do and reports success.
extern const vqxdb_ops_t vqxdb_ops_fdb = {
    "fdb:",
    sizeof(vqxdb_fdb_t),
    fdb_open,
    fdb_close,
    fdb_lock,
    fdb_unlock,
    fdb_nothing,
    vqxdb_fdb_reload,
    vqxdb_fdb_cache_control,
    fdb_get_change_time,
    fdb_time_min,
    fdb_time_max,
    fdb_table_open,
    fdb_table_delete,
    fdb_table_append,
    fdb_table_read,
    fdb_info_get,
    fdb_table_append_list,
    fdb_delete_range,
    fdb_name_time_get,
    fdb_count_range,
    fdb_set_name,
    fdb_delete_empty_tables,
    fdb_table_delete_range,
    fdb_copy,
    fdb_check_file,
    fdb_nothing,
    fdb_delete_record,
    fdb_update_record,
    fdb_first_time_from,
    vqxdb_fdb_table_get_pack,
    vqxdb_fdb_table_get_info_pack_filtered,
    fdb_update_info,
    vqxdb_fdb_table_get_note_entity,
    vqxdb_fdb_table_get_note_entity_by_time,
    vqxdb_fdb_table_get_note_info,
    vqxdb_fdb_get_device_sn_list,
    vqxdb_fdb_get_alarm_action_max_id,
};
