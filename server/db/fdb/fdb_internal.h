// Internals of the Firebird backend shared by its source files: the table entries, the
// statement helpers, and the routines and operations of fdb_catalogue.cpp, fdb_write.cpp,
// fdb_read.cpp, fdb_delete.cpp and fdb_open.cpp (which holds the operations row). Every function
// here runs with the context's recursive lock held.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/list.h"
#include "common/sys/time.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

typedef struct vqxdb_fdb_table_entry_t {
    std::string name;
    std::string info; // empty: none
    int32_t id = 0;
    int32_t rec_count = 0;
    int32_t t_min = -1;
    int32_t t_max = -1;
    uint8_t type = 0;
    int32_t update_id = 0;
    std::vector<uint8_t> scratch; // type 15: the last period written through this handle
} vqxdb_fdb_table_entry_t;

// A table made in the open creation transaction: entered once that is committed.
struct vqxdb_fdb_pending_table_t {
    uint8_t type = 0;
    std::string name;
    std::string info; // empty: none
    int32_t id = 0;
    int32_t update_id = 0;
};

// Ordered by type, then name bytewise, as the front end's list.
struct vqxdb_fdb_entries_t {
    std::map<std::pair<uint8_t, std::string>, vqxdb_fdb_table_entry_t> map;
    // Tables written in the open batch transaction: their counters are taken back from the
    // tables themselves when it is rolled back.
    std::vector<std::pair<uint8_t, std::string>> batch_touched;
    // Statements kept prepared while the batch transaction is open, by their text: those whose
    // text is the same for every table (a catalogue row's counters, a checksum row), so that a
    // batch of thousands of tables compiles each of them once. Freed at the batch's end.
    std::map<std::string, vqxdb_fdb_sqlda_t> kept;
    // The tables made in the open creation transaction, and the next id at its start.
    std::vector<vqxdb_fdb_pending_table_t> pending;
    int32_t pending_first_id = 0;
};

// The backend's state in a front-end descriptor (vqxdb_table_t::backend_state): the cached
// newest measurement record and the per-day checksum caches. Kept 4-byte aligned so that it
// can be used in place.
typedef struct vqxdb_fdb_table_state_t {
    // Cached newest record (type 2): the table's newest time before it was written, its time
    // and its first 9 bytes (time, four value bytes, fifth value byte).
    uint8_t newest_valid;
    uint8_t newest_size;
    uint8_t newest_record[9];
    int32_t newest_previous;
    int32_t newest_time;
    // Running checksum of the newest day: day start, newest first time included, sum so far.
    uint8_t sum_valid;
    int32_t sum_day;
    int32_t sum_newest;
    uint32_t sum_low;
    uint32_t sum_high;
    // The last single day that verified clean.
    uint8_t verified_valid;
    int32_t verified_day;
    // The table was made through this handle: while its counters say it holds nothing, it has
    // no record and no checksum row (see table_known_empty).
    uint8_t made_here;
} vqxdb_fdb_table_state_t;

static_assert(sizeof(vqxdb_fdb_table_state_t) <= sizeof(((vqxdb_table_t *)nullptr)->backend_state));
static_assert(offsetof(vqxdb_table_t, backend_state) % alignof(vqxdb_fdb_table_state_t) == 0);

namespace vqx::fdb {
inline vqxdb_fdb_table_state_t *table_state(vqxdb_table_t *t) {
    return t ? reinterpret_cast<vqxdb_fdb_table_state_t *>(t->backend_state) : nullptr;
}
// The front end's descriptor of a table entry, NULL when there is none.
inline vqxdb_table_t *descriptor_of(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e) {
    return e && c->db ? vqxdb_table_find(c->db, e->type, e->name.c_str()) : nullptr;
}
// Invalidates the cached newest record and, with it, the running checksum of the newest day.
inline void newest_invalidate(vqxdb_table_t *t) {
    if (vqxdb_fdb_table_state_t *s = table_state(t)) {
        s->newest_valid = 0;
        s->sum_valid = 0;
    }
}
} // namespace vqx::fdb

namespace vqx::fdb {

inline constexpr char kTag[] = "fdb";
inline constexpr char kUser[] = "vqx";

inline vqxdb_fdb_t *ctx(vqxdb_t *db) {
    return static_cast<vqxdb_fdb_t *>(db->context);
}

// Types without a time range in the catalogue.
inline bool untimed_type(int type) {
    return vqxdb_type_has(type, VQXDB_TYPE_F_UNTIMED);
}

// The database's own key table "info" stays whatever its type's row says of key tables.
inline bool info_table(const vqxdb_fdb_table_entry_t &e) {
    return e.type == VQXDB_TYPE_INFO && e.name == VQXDB_INFO_TABLE;
}

// Whether a timed table is known to hold nothing without asking the engine: this handle made it
// and its counters have stayed empty since (every write counts its rows; a delete recounts
// them and takes the checksum rows of the days it empties with it). Such a table has no
// record and no checksum row, so the first write of a new site's tables reads neither. Not in
// cache mode, whose counters do not follow the writes.
inline bool table_known_empty(vqxdb_fdb_t *c, vqxdb_table_t *t, const vqxdb_fdb_table_entry_t *e) {
    const vqxdb_fdb_table_state_t *s = table_state(t);
    return s && s->made_here && e && !untimed_type(e->type) && e->rec_count == 0 &&
           e->t_max <= 0 && !vqxdb_fdb_cache_mode(c);
}

inline void note_change(vqxdb_fdb_t *c) {
    c->change_time = static_cast<int32_t>(sys_time_now());
}

// snprintf into a std::string of at most max characters; a longer text is cut and then
// refused by the engine for its missing final ";".
inline std::string sqlf(size_t max, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
inline std::string sqlf(size_t max, const char *fmt, ...) {
    std::vector<char> buf(max + 1);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf.data(), buf.size(), fmt, ap);
    va_end(ap);
    return std::string(buf.data());
}

inline std::string quoted(const char *text) {
    std::string out;
    for (const char *p = text ? text : ""; *p; p++) {
        out += *p;
        if (*p == '\'') out += '\'';
    }
    return out;
}

inline std::string time_text(int32_t t) {
    char buf[32];
    if (vqxdb_fdb_time_text(t, buf, sizeof buf) != 0) return std::string();
    return buf;
}

// A transaction owned by one operation: the caller's when given, else its own, rolled back
// unless committed.
struct txn {
    vqxdb_fdb_t *c;
    isc_tr_handle own = 0;
    isc_tr_handle *tr;
    bool mine;
    txn(vqxdb_fdb_t *c_, isc_tr_handle *caller)
        : c(c_), tr(caller ? caller : &own), mine(!caller) {}
    ~txn() {
        if (mine) vqxdb_fdb_transaction_rollback(c, &own);
    }
    int start(ISC_STATUS *st) { return mine ? vqxdb_fdb_transaction_start(c, st, &own) : 0; }
    // A read-only read-committed transaction of its own (vqxdb_fdb_read_transaction_start).
    int start_read(ISC_STATUS *st) {
        return mine ? vqxdb_fdb_read_transaction_start(c, st, &own) : 0;
    }
    int commit(ISC_STATUS *st) { return mine ? vqxdb_fdb_transaction_commit(c, st, &own) : 0; }
};

inline int exec_own(vqxdb_fdb_t *c, const std::string &sql, int expected = VQXDB_FDB_NO_CODE);

// Runs one statement in a transaction (without one, in a transaction of its own); reports and
// maps a refusal.
inline int exec(vqxdb_fdb_t *c, isc_tr_handle *tr, const std::string &sql,
                int expected = VQXDB_FDB_NO_CODE) {
    if (!tr) return exec_own(c, sql, expected);
    ISC_STATUS_ARRAY st;
    int rc = vqxdb_fdb_query(c, sql.c_str(), tr, st, expected);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return vqxdb_fdb_fail(c, st, rc);
    if (rc != 0 && expected == VQXDB_FDB_NO_CODE) return vqxdb_fdb_fail(c, st, rc);
    return rc;
}

inline int exec_own(vqxdb_fdb_t *c, const std::string &sql, int expected) {
    ISC_STATUS_ARRAY st;
    txn t(c, nullptr);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    rc = exec(c, t.tr, sql, expected);
    if (rc != 0) return rc;
    rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

// Runs a select and hands every row to fn; columns as given.
template <typename F>
int select_rows(vqxdb_fdb_t *c, isc_tr_handle *tr, const std::string &sql,
                std::initializer_list<vqxdb_fdb_column_t> cols, F fn) {
    ISC_STATUS_ARRAY st;
    vqxdb_fdb_sqlda_t d{};
    int rc = vqxdb_fdb_sqlda_create(c, &d, static_cast<int>(cols.size()), st, tr, sql.c_str(), 0);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    for (const vqxdb_fdb_column_t &col : cols)
        if ((rc = vqxdb_fdb_sqlda_add_column(&d, col.type, col.length)) != 0) break;
    if (rc == 0) rc = vqxdb_fdb_sqlda_execute(c, &d, st, tr, 0);
    if (rc != 0) {
        vqxdb_fdb_report_error(c, st);
    } else {
        ISC_STATUS f;
        while ((f = c->api->dsql_fetch(st, &d.stmt, 1, d.da)) == 0) {
            rc = fn(d);
            if (rc != 0) break;
        }
        if (rc == 0) {
            rc = vqxdb_fdb_fetch_end(c, f);
            if (rc != 0) rc = vqxdb_fdb_fail(c, st, rc);
        }
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &d, st2);
    return rc;
}

inline vqxdb_fdb_table_entry_t *entry_find(vqxdb_fdb_t *c, const char *name, int type) {
    if (!c->entries || type < 0 || type > 255) return nullptr;
    auto it = c->entries->map.find({static_cast<uint8_t>(type), name ? name : ""});
    return it == c->entries->map.end() ? nullptr : &it->second;
}

inline std::string sql_table_name(const vqxdb_fdb_table_entry_t &e) {
    if (vqxdb_type_has(e.type, VQXDB_TYPE_F_NAMED)) return e.name;
    return "table" + std::to_string(static_cast<uint32_t>(e.id));
}

// --- fdb_catalogue.cpp: the catalogue "tables", the front end's table list, table management,
// the info table and the version ---
int catalogue_load(vqxdb_fdb_t *c, bool initial, isc_tr_handle *caller);
void fill_descriptor(vqxdb_fdb_t *c, vqxdb_table_t *t, const vqxdb_fdb_table_entry_t &e);
int table_list_sync(vqxdb_fdb_t *c);
int reload_and_sync(vqxdb_fdb_t *c, isc_tr_handle *tr);
int table_set_info(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr);
int table_next_update_id(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                         vqxdb_table_t *t = nullptr);
// The time column of a type ("t", "time_start", "time_from"), NULL for untimed types.
const char *time_column(int type);
// Recounts rec_count, t_min and t_max of a table from its SQL table and stores them.
int table_update_info(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *caller);
// Creates a table in a transaction of its own; while a creation transaction is open, in that
// one, and the table is entered (*out set) only at its commit (tables_commit).
int table_create(vqxdb_fdb_t *c, vqxdb_table_t **out, int type, const char *name, const char *info);
// The creation transaction: begun, then committed with its tables entered. A failed commit
// leaves none of its tables made.
int tables_begin(vqxdb_fdb_t *c);
int tables_commit(vqxdb_fdb_t *c);
int info_get_ctx(vqxdb_fdb_t *c, const char *table, const char *key, char **out);
int info_set(vqxdb_fdb_t *c, const char *table, const char *key, const char *value);
int version_set(vqxdb_fdb_t *c, int version);
int checksum_setting_load(vqxdb_fdb_t *c, const vqxdb_open_options_t *options, bool store);
// Operations.
int fdb_get_change_time(vqxdb_t *db, int32_t *out);
int fdb_time_min(vqxdb_t *db, vqxdb_table_t *t, int32_t *out);
int fdb_time_max(vqxdb_t *db, vqxdb_table_t *t, int32_t *out);
int fdb_table_open(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name, const char *info,
                   int record_size);
int fdb_set_name(vqxdb_t *db, vqxdb_table_t *t, const char *name);
int fdb_update_info(vqxdb_t *db, vqxdb_table_t *t, const char *info);
int fdb_info_get(vqxdb_t *db, const char *table, const char *key, char **out);

// --- fdb_write.cpp: record writing ---
int append_data(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                isc_tr_handle *caller, uint8_t *not_new, bool keep_info,
                bool *needs_recount = nullptr);
// Replaces the stored row of a type that replaces on a duplicate (VQXDB_TYPE_F_REPLACES).
int update_on_duplicate(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                        isc_tr_handle *caller);
int append_list_prepared(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records,
                         isc_tr_handle *tr, uint32_t *n, bool *recount);
// Writes a list in the caller's transaction: through one prepared statement where the type has
// one, else record by record. n counts the records that were new; recount is set when a record
// went before the table's newest time.
int append_list(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records, isc_tr_handle *tr,
                uint32_t *n, bool *recount);
int close_alarm_periods(vqxdb_fdb_t *c, bool with_end, vqxdb_fdb_table_entry_t *only = nullptr,
                        isc_tr_handle *caller = nullptr);
// Runs one statement that changes the record (delete or update) in its own transaction, with
// the checksums of the record's days and the table's counters kept.
int exec_record_change(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const vqxdb_fdb_statement_t &sql,
                       bool next_update_id, const void *record);
// Operations.
int fdb_table_append(vqxdb_t *db, vqxdb_table_t *t, const void *record, uint8_t *flag);
int fdb_table_append_list(vqxdb_t *db, vqxdb_table_t *t, list_t *records, uint32_t *written,
                          list_t *checksums);
int fdb_update_record(vqxdb_t *db, int type, const char *table_name, const void *record);
int fdb_batch(vqxdb_t *db, int step);
// Runs a statement of parameters (their columns cols, their values row) in the transaction
// (without one, in a transaction of its own): prepared once and kept while the batch is open,
// else prepared for this call alone. A refusal marks the handle broken, as exec.
int exec_kept(vqxdb_fdb_t *c, isc_tr_handle *tr, const std::string &text,
              const std::vector<vqxdb_fdb_column_t> &cols, const vqxdb_fdb_slot_t *row);
// Frees the statements kept for the batch.
void kept_free(vqxdb_fdb_t *c);
// Stores one record of a key type that replaces its stored row (a checksum table's day row)
// through the type's UPDATE OR INSERT of parameters, whose text is the same for every record.
// The table keeps no counters.
int store_key_record(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                     isc_tr_handle *tr);

// --- fdb_read.cpp: record reading ---
int read_records(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to, list_t *out,
                 isc_tr_handle *tr);
// Operations.
int fdb_table_read(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, list_t *out,
                   list_t *checksums);
int fdb_count_range(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, uint32_t *out);
int fdb_first_time_from(vqxdb_t *db, vqxdb_table_t *t, int32_t time, int32_t *out);
int fdb_name_time_get(vqxdb_t *db, vqxdb_table_t *t, const char *name, int32_t *out);

// --- fdb_delete.cpp: deleting tables, ranges and records ---
int table_delete_records(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to,
                         bool reload, isc_tr_handle *caller);
int delete_note_entities(vqxdb_fdb_t *c, const char *name, int32_t note_id, isc_tr_handle *tr);
// Operations.
int fdb_table_delete(vqxdb_t *db, vqxdb_table_t *t);
int fdb_delete_empty_tables(vqxdb_t *db);
int fdb_table_delete_range(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to);
int fdb_delete_range(vqxdb_t *db, int32_t from, int32_t to, void *data);
int fdb_delete_record(vqxdb_t *db, int type, const char *table_name, const void *record);

// --- fdb_open.cpp: open, attach, close, copy and check; the operations row ---
void fdb_close(vqxdb_t *db);

} // namespace vqx::fdb
