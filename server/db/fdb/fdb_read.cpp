// Record reading of the Firebird backend: the range readers of every type (and the newest
// measurement answered from memory), counts of a range, the first time after a time, and the
// last time of a name.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_checksum.h"
#include "db/record.h"
#include "db/tablelist.h"

using namespace vqx::fdb;

namespace vqx::fdb {

namespace {

// The newest measurement appended through this handle answers a read whose range holds nothing
// else: the range starts after the table's previous newest time and takes in the cached record.
bool newest_answers(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to,
                    list_t *out) {
    if (e->type != VQXDB_TYPE_DATA || !vqxdb_fdb_checksum_applies(c, e->type)) return false;
    vqxdb_table_t *t = descriptor_of(c, e);
    vqxdb_fdb_table_state_t *s = table_state(t);
    if (!s || !s->newest_valid || from > to) return false;
    if (s->newest_previous >= from || s->newest_time < from || s->newest_time > to) return false;
    if (s->newest_time < t->t_max || (to > s->newest_time && t->t_max <= 0)) return false;
    void *rec = malloc(s->newest_size);
    if (!rec) return false;
    memcpy(rec, s->newest_record, s->newest_size);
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
    if (to <= 0) to = INT32_MAX;
    // Nothing of a measurement table is newer than its newest record.
    if (e->type == VQXDB_TYPE_DATA && e->t_max > 0 && from > e->t_max) return 0;
    if (newest_answers(c, e, from, to, out)) return 0;
    const vqxdb_type_row_t *td = vqxdb_fdb_type_find(e->type);
    if (td && (td->flags & VQXDB_TYPE_F_DAY)) {
        // Records of whole UTC days.
        from -= from % 86400;
        if (to < INT32_MAX - 86400) to = to - to % 86400 + 86399;
    }
    std::string sql;
    int rc = vqxdb_fdb_read_sql(e->type, sql_table_name(*e).c_str(), from, to, &sql);
    if (rc != 0 || !td) {
        list_clear(out);
        return rc != 0 ? rc : SYS_ERROR_NOT_SUPPORTED;
    }
    std::vector<vqxdb_fdb_column_t> cols = vqxdb_fdb_read_columns(e->type, e->info.c_str());
    if ((td->flags & VQXDB_TYPE_F_INFO) && !vqxdb_fdb_value_column(e->info.c_str())) {
        // The value column by the info letter; D, T and unknown letters are not read.
        list_clear(out);
        return VQXDB_FDB_E_REFUSED;
    }
    bool old_events = e->type == VQXDB_TYPE_ALARM && c->version < 15;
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
    } else if (e->type == VQXDB_TYPE_ALARM && c->version < 19) {
        // Files before schema version 19 have no alarm_active_id column; the record keeps 0.
        cols.pop_back();
        size_t cut = sql.find(",alarm_active_id");
        if (cut != std::string::npos) sql.erase(cut, strlen(",alarm_active_id"));
    }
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
    if (rc == 0 && (rc = vqxdb_fdb_sqlda_execute(c, &d, st, tr, 0)) != 0)
        vqxdb_fdb_report_error(c, st);
    if (rc == 0) {
        size_t size = static_cast<size_t>(td->record_size);
        std::vector<vqxdb_fdb_slot_t> slots(cols.size());
        const vqxdb_fdb_row_decoder_t decoder = vqxdb_fdb_row_decoder(e->type, e->info.c_str());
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
                const vqxdb_field_t *desc = vqxdb_type_field(td, "description");
                int32_t t = 0;
                vqxdb_fdb_sqlda_get(&d, 0, &t, 4);
                vqxdb_record_set_time(rec, t);
                vqxdb_fdb_sqlda_get(&d, 3, static_cast<uint8_t *>(rec) + desc->offset, desc->width);
            } else {
                vqxdb_fdb_read_row(decoder, &d, rec);
            }
            if ((td->flags & VQXDB_TYPE_F_DROP_REPEATED_ROWS) && previous &&
                memcmp(previous, rec, size) == 0) {
                free(rec);
                continue;
            }
            if (!list_append(out, rec)) {
                free(rec);
                rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
                break;
            }
            previous = rec;
        }
        if (rc == 0 && (rc = vqxdb_fdb_fetch_end(c, f)) != 0) rc = vqxdb_fdb_fail(c, st, rc);
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &d, st2);
    if (rc != 0) {
        if (e->type == VQXDB_TYPE_NOTE)
            SYS_LOG_TRACE(0, kTag, "vqxdb_fdb_table_get_note_info error");
        list_clear(out);
    }
    return rc;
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
    // A read without checksums reads in a read-only transaction, whose commit writes nothing;
    // the checksums of days are verified against the records in one snapshot.
    int rc = checksums ? tx.start(st) : tx.start_read(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    if ((rc = vqxdb_fdb_checksum_read_verify(c, t, from, to, checksums, tx.tr)) != 0) return rc;
    if ((rc = read_records(c, e, from, to, out, tx.tr)) != 0) return rc;
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

// Runs a query of one 32-bit column in a read-only transaction of its own; *v keeps its value
// when the query gives no row (or a NULL).
static int select_one(vqxdb_fdb_t *c, const std::string &sql, short sqltype, int32_t *v) {
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start_read(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    rc = select_rows(c, tx.tr, sql, {{sqltype, 0}},
                     [&](vqxdb_fdb_sqlda_t &d) { return vqxdb_fdb_sqlda_get(&d, 0, v, 4); });
    if (rc != 0) return rc;
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int fdb_count_range(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, uint32_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    *out = 0;
    if (untimed_type(t->type)) return SYS_ERROR_NOT_SUPPORTED;
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) return 0;
    std::string a = time_text(from), b = time_text(to);
    if (a.empty() || b.empty()) return SYS_ERROR_INVALID_PARAMETER;
    // Spans that meet the range, or points inside it.
    const vqxdb_type_row_t *row = vqxdb_type_row(t->type);
    uint8_t rule = row && row->end_column ? VQXDB_RANGE_OVERLAP : VQXDB_RANGE_POINT;
    std::string sql =
        sqlf(VQXDB_FDB_SQL_MAX, "SELECT COUNT(*) FROM table%u WHERE %s;",
             static_cast<uint32_t>(e->id), vqxdb_fdb_range_where(row, rule, a, b).c_str());
    int32_t n = 0;
    int rc = select_one(c, sql, VQXDB_FDB_LONG, &n);
    if (rc != 0) return rc;
    *out = static_cast<uint32_t>(n);
    return 0;
}

int fdb_first_time_from(vqxdb_t *db, vqxdb_table_t *t, int32_t time, int32_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) return 0;
    if (t->type != VQXDB_TYPE_DATA) return VQXDB_FDB_E_REFUSED;
    std::string a = time_text(time < 0 ? 0 : time);
    int32_t v = -1;
    int rc = select_one(c,
                        sqlf(VQXDB_FDB_SQL_MAX, "SELECT MIN(t) FROM table%u WHERE t>='%s';",
                             static_cast<uint32_t>(e->id), a.c_str()),
                        VQXDB_FDB_TIMESTAMP, &v);
    if (rc != 0) return rc;
    *out = v;
    return 0;
}

int fdb_name_time_get(vqxdb_t *db, vqxdb_table_t *t, const char *name, int32_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    *out = 0;
    if (!t || !name || !vqxdb_fdb_identifier_ok(t->name)) return VQXDB_FDB_E_REFUSED;
    int32_t v = 0;
    int rc = select_one(c,
                        sqlf(VQXDB_FDB_SQL_MAX, "SELECT last_time FROM %s WHERE name='%s';",
                             t->name, quoted(name).c_str()),
                        VQXDB_FDB_TIMESTAMP, &v);
    if (rc != 0) return rc;
    *out = v < 0 ? 0 : v;
    return 0;
}

} // namespace vqx::fdb
