// Record writing of the Firebird backend: single records with their duplicates, lists through
// one prepared statement, updates of given records, and the closing of open alarm periods; each
// with the checksums of the days it changes and the table's counters kept.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_query.h"
#include "db/infostr.h"
#include "db/record.h"
#include "db/tablelist.h"

using namespace vqx::fdb;

namespace vqx::fdb {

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
    int32_t time = vqxdb_record_time(r);
    // In cache mode the newest time does not follow the writes, so it cannot bound the record.
    if (!vqxdb_fdb_cache_mode(c) && e->t_max > 0 && time > e->t_max) {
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

// The fields of an alarm period that tell whether a record continues the last period written
// through this handle, from the type's layout.
struct period_layout {
    size_t status, cond, value, var_name, var_width;
    period_layout() {
        const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_ALARM_PERIOD);
        const vqxdb_field_t *var = vqxdb_type_field(row, "var_name");
        status = vqxdb_type_field(row, "status")->offset;
        cond = vqxdb_type_field(row, "cond")->offset;
        value = vqxdb_type_field(row, "v")->offset;
        var_name = var->offset;
        var_width = var->width;
    }
};

const period_layout &period() {
    static const period_layout layout;
    return layout;
}

// Rows the last execution of a prepared statement inserted, from the statement's record
// counts; -1 when they cannot be read. An UPDATE OR INSERT that met a row with the record's
// matching columns updates that row and inserts none.
long inserted_rows(vqxdb_fdb_t *c, isc_stmt_handle *stmt) {
    ISC_STATUS_ARRAY st;
    const ISC_SCHAR items[] = {isc_info_sql_records};
    ISC_SCHAR info[64] = {};
    if (c->api->dsql_sql_info(st, stmt, sizeof items, items, sizeof info, info) != 0 ||
        info[0] != isc_info_sql_records)
        return -1;
    // The answer: the item, its length, then {count kind, length, count} until the end mark.
    const ISC_SCHAR *end = info + sizeof info;
    const ISC_SCHAR *p = info + 3;
    while (p + 3 <= end && *p != isc_info_end) {
        const ISC_SCHAR kind = *p;
        const short length = static_cast<short>(c->api->vax_integer(p + 1, 2));
        p += 3;
        if (length < 0 || length > 8 || p + length > end) return -1;
        if (kind == isc_info_req_insert_count) return c->api->vax_integer(p, length);
        p += length;
    }
    return -1;
}

// Runs a record statement in the transaction: as text when it has no parameters, else prepared
// with its values bound. Answers as vqxdb_fdb_query: 0; 0x20000002 for the refusal the caller
// expected (an SQL code); any other refusal marks the handle broken (0x20000009). The status
// of a refusal is left in st.
int statement_query(vqxdb_fdb_t *c, const vqxdb_fdb_statement_t &s, isc_tr_handle *tr,
                    ISC_STATUS *st, int expected) {
    if (s.values.empty()) return vqxdb_fdb_query(c, s.text.c_str(), tr, st, expected);
    bool secret = false;
    if (c->password && *c->password) {
        std::string q = quoted(c->password);
        secret =
            s.text.find(c->password) != std::string::npos || s.text.find(q) != std::string::npos;
    }
    if (secret)
        SYS_LOG_TRACE(0, kTag, "query with pass");
    else
        SYS_LOG_TRACE(0, kTag, "query: %s", s.text.c_str());
    vqxdb_fdb_sqlda_t d{};
    int rc = vqxdb_fdb_sqlda_create_bind(c, &d, s.types.data(), static_cast<int>(s.types.size()),
                                         st, tr, s.text.c_str(), 1);
    if (rc == VQXDB_FDB_E_REFUSED) {
        vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_BROKEN;
    }
    if (rc != 0) return rc;
    if ((rc = vqxdb_fdb_sqlda_set_row(c, &d, s.values.data())) == 0 &&
        c->api->dsql_execute(st, tr, &d.stmt, 1, d.da) != 0) {
        if (c->api->sqlcode(st) == expected) {
            rc = VQXDB_FDB_E_REFUSED;
        } else {
            vqxdb_fdb_mark_broken(c);
            rc = VQXDB_FDB_E_BROKEN;
        }
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &d, st2);
    return rc;
}

// As exec (fdb_internal.h) for a record statement: a refusal is reported.
int exec_statement(vqxdb_fdb_t *c, isc_tr_handle *tr, const vqxdb_fdb_statement_t &s) {
    ISC_STATUS_ARRAY st;
    int rc = statement_query(c, s, tr, st, VQXDB_FDB_NO_CODE);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

// Whether two value parameters hold the same stored value (a float by its bits: -0 is not 0).
bool same_value(const vqxdb_fdb_column_t &ta, const vqxdb_fdb_slot_t &a,
                const vqxdb_fdb_column_t &tb, const vqxdb_fdb_slot_t &b) {
    if (ta.type != tb.type) return false;
    if (ta.type != VQXDB_FDB_FLOAT) return a.i == b.i;
    uint32_t x, y;
    memcpy(&x, &a.f, sizeof x);
    memcpy(&y, &b.f, sizeof y);
    return x == y;
}

// The counters of a table in its entry and descriptor (and the last alarm period written), put
// back when a write that had changed them in memory failed. The update id is left as it is: a
// later change moves it on all the same.
struct counters {
    int32_t rec_count, t_min, t_max;
    std::vector<uint8_t> scratch;
    counters(const vqxdb_fdb_table_entry_t *e)
        : rec_count(e->rec_count), t_min(e->t_min), t_max(e->t_max), scratch(e->scratch) {}
    bool differs(const vqxdb_fdb_table_entry_t *e) const {
        return e->rec_count != rec_count || e->t_min != t_min || e->t_max != t_max;
    }
    void restore(vqxdb_fdb_table_entry_t *e, vqxdb_table_t *t) const {
        e->rec_count = rec_count;
        e->t_min = t_min;
        e->t_max = t_max;
        e->scratch = scratch;
        if (t) {
            t->rec_count = rec_count;
            t->t_min = t_min;
            t->t_max = t_max;
        }
    }
};

// t_min and t_max after a record spanning [first, last] was stored; a last time of 1 is the
// open alarm period marker and always taken.
void entry_extend(vqxdb_fdb_table_entry_t *e, int32_t first, int32_t last) {
    if ((first > 0 && first < e->t_min) || e->t_min <= 0) e->t_min = first;
    if (e->t_max < last || last == 1) e->t_max = last;
}

// The column names of a type's first ncols fields and as many parameter marks.
void list_columns(const vqxdb_type_row_t *td, size_t ncols, std::string *names,
                  std::string *marks) {
    for (size_t i = 0; i < ncols; i++) {
        if (!names->empty()) *names += ',';
        *names += td->fields[i].column;
        *marks += marks->empty() ? "?" : ",?";
    }
}

// The UPDATE OR INSERT of a table's columns by parameters; a type without matching columns of
// its own matches on every column.
std::string upsert_text(const vqxdb_fdb_table_entry_t &e, const std::string &names,
                        const std::string &marks) {
    const char *m = vqxdb_fdb_matching(e.type);
    std::string sql =
        "UPDATE OR INSERT INTO " + sql_table_name(e) + " (" + names + ") VALUES (" + marks + ")";
    if (!m || strcmp(m, "*") == 0)
        sql += " MATCHING (" + names + ")";
    else if (*m)
        sql += std::string(" MATCHING (") + m + ")";
    return sql + ";";
}

} // namespace

// Replaces the stored row of a key type that a write met as a duplicate: the row with the
// record's primary key gets the record's other columns.
int update_on_duplicate(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                        isc_tr_handle *caller) {
    const uint8_t *r = static_cast<const uint8_t *>(record);
    const vqxdb_type_row_t *row = vqxdb_type_row(e->type);
    if (!row || !(row->flags & VQXDB_TYPE_F_REPLACES)) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    vqxdb_fdb_statement_t sql;
    int rc = vqxdb_fdb_replace_sql(e->type, sql_table_name(*e).c_str(), record, &sql);
    if (rc != 0) return rc;
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    if ((rc = t.start(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // An info pack or note may move to another day: the day of the stored row changes too.
    // (The writer takes care of the record's own day.)
    int32_t stored = 0;
    uint8_t applies = 0, was_valid = 0;
    bool by_id = e->type == VQXDB_TYPE_INFO_PACK || e->type == VQXDB_TYPE_NOTE;
    if (by_id && vqxdb_fdb_checksum_applies(c, e->type)) {
        uint8_t old[VQXDB_FDB_NOTE_SIZE] = {};
        int32_t id = static_cast<int32_t>(vqx::get_le32(r));
        rc = e->type == VQXDB_TYPE_INFO_PACK ? vqxdb_fdb_info_pack_by_id(c, e, id, t.tr, old)
                                             : vqxdb_fdb_note_by_id(c, e, id, t.tr, old);
        if (rc != 0) return rc;
        size_t at = static_cast<size_t>(row->time_first);
        stored = static_cast<int32_t>(vqx::get_le32(old + at));
        int32_t now = static_cast<int32_t>(vqx::get_le32(r + at));
        if (stored > 0 && stored / 86400 != now / 86400 &&
            (rc = vqxdb_fdb_checksum_day_announce(c, e->type, e->name.c_str(), stored, &applies,
                                                  &was_valid, t.tr)) != 0)
            return rc;
    }
    newest_invalidate(descriptor_of(c, e));
    if ((rc = exec_statement(c, t.tr, sql)) != 0) return rc;
    if (applies) {
        if ((rc = vqxdb_fdb_checksum_day_delete(c, e, stored, t.tr)) != 0) return rc;
        if ((rc = vqxdb_fdb_checksum_day_finish(c, e->name.c_str(), e->type, stored, t.tr,
                                                was_valid)) != 0)
            return rc;
    }
    rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int append_data(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                isc_tr_handle *caller, uint8_t *not_new, bool keep_info, bool *needs_recount) {
    if (not_new) *not_new = 0;
    if (!e) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    SYS_LOG_TRACE(0, kTag, "append_data: <%s>", e->name.c_str());
    note_change(c);
    // A record the table cannot hold is refused before any statement.
    int rc = vqxdb_record_check(e->type, record, e->info.c_str());
    if (rc != 0) return rc;
    if (e->type == VQXDB_TYPE_SN_LOCK) {
        uint8_t covered = 0;
        int crc = vqxdb_fdb_device_sn_lock_covered(c, e, record, caller, &covered);
        if (crc != 0 || covered) return crc;
    }
    const uint8_t *r = static_cast<const uint8_t *>(record);
    int32_t first = 0, last = 0;
    vqxdb_record_times(e->type, record, &first, &last);
    vqxdb_table_t *desc = descriptor_of(c, e);
    if (first <= e->t_max) newest_invalidate(desc);
    vqxdb_fdb_statement_t sql;
    std::string name = sql_table_name(*e);
    rc = vqxdb_fdb_write_sql(e->type, name.c_str(), e->info.c_str(), e->t_max, record, &sql);
    if (rc != 0) {
        if (rc == VQXDB_FDB_E_REFUSED && vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return rc;
    }
    if (e->type == VQXDB_TYPE_DATA) newest_refresh(c, desc, e, r);
    // Until the write is done the record may not be answered from memory as the newest one.
    struct newest_guard {
        vqxdb_table_t *t;
        ~newest_guard() {
            if (t) newest_invalidate(t);
        }
    } newest{e->type == VQXDB_TYPE_DATA ? desc : nullptr};
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    bool continued = false;
    if (e->type == VQXDB_TYPE_ALARM_PERIOD) {
        // A record of the last period written (same start, value, variable and condition)
        // continues it; a new period first ends the open one.
        const period_layout &p = period();
        size_t size = static_cast<size_t>(vqxdb_type_row(e->type)->record_size);
        e->scratch.resize(size);
        const uint8_t *last_period = e->scratch.data();
        vqxdb_fdb_column_t type_new{}, type_last{};
        vqxdb_fdb_slot_t v_new{}, v_last{};
        if ((rc = vqxdb_fdb_value_param(e->info.c_str(), r + p.value, &type_new, &v_new)) != 0)
            return rc;
        // The last period was stored, so its value has a stored form.
        bool last_ok =
            vqxdb_fdb_value_param(e->info.c_str(), last_period + p.value, &type_last, &v_last) == 0;
        continued =
            vqxdb_record_time(r) == vqxdb_record_time(last_period) && last_ok &&
            same_value(type_new, v_new, type_last, v_last) && r[p.cond] == last_period[p.cond] &&
            strncmp(reinterpret_cast<const char *>(r + p.var_name),
                    reinterpret_cast<const char *>(last_period + p.var_name), p.var_width - 1) == 0;
        if (continued) {
            std::string end = time_text(last), start = time_text(first);
            if (end.empty() || start.empty()) return SYS_ERROR_INVALID_PARAMETER;
            sql.text = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                            "UPDATE table%u SET time_end='%s',v=?,status=%u WHERE time_start='%s';",
                            static_cast<uint32_t>(e->id), end.c_str(), r[p.status], start.c_str());
            sql.types = {type_new};
            sql.values = {v_new};
        } else if (last_period[p.status] == 1 &&
                   (rc = close_alarm_periods(c, false, e, t.tr)) != 0) {
            return rc;
        }
        memcpy(e->scratch.data(), r, size);
        // An open period marks the table with the newest time 1 until the next recount.
        if (r[p.status] == 1) last = 1;
    }
    if (first <= e->t_max) newest_invalidate(desc);
    int32_t old_max = e->t_max;
    vqxdb_fdb_checksum_change_t days;
    if ((rc = vqxdb_fdb_checksum_change_begin(
             c, e, record, t.tr, keep_info || e->type == VQXDB_TYPE_SN_LOCK, false, 1, &days)) != 0)
        return rc;
    if (last == 0) last = first;
    rc = statement_query(c, sql, t.tr, st, -803);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return vqxdb_fdb_fail(c, st, rc);
    bool duplicate = rc == VQXDB_FDB_E_REFUSED;
    if (!vqxdb_fdb_cache_mode(c) && !untimed_type(e->type)) entry_extend(e, first, last);
    if (duplicate) {
        // A duplicate is never a failure: key types replace the stored row.
        if (not_new) *not_new = 1;
        if (vqxdb_type_has(e->type, VQXDB_TYPE_F_REPLACES)) {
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
    newest.t = nullptr;
    if ((rc = vqxdb_fdb_clean_up_device_sn_lock(c, e, record, caller)) != 0) return rc;
    // A write into the past is recounted from the table. Key tables keep no counters in the
    // catalogue here: the info table is written before a file's catalogue has been updated.
    if (keep_info && recount) return table_update_info(c, e, nullptr);
    return 0;
}

int fdb_table_append(vqxdb_t *db, vqxdb_table_t *t, const void *record, uint8_t *flag) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    counters before(e);
    int rc = append_data(c, e, record, nullptr, flag, true);
    if (rc != 0 && (e = entry_find(c, t->name, t->type)) != nullptr) {
        // What the write counted in memory goes with it; where the write got as far as its
        // commit, the table itself has the truth.
        vqxdb_table_t *desc = descriptor_of(c, e);
        bool counted = before.differs(e);
        before.restore(e, desc);
        newest_invalidate(desc);
        if (counted && !vqxdb_fdb_cache_mode(c)) table_update_info(c, e, nullptr);
    }
    return rc;
}

// One prepared statement executed per record, inside the caller's transaction. Counters are
// kept per record; a record before the newest time (type 2: at or before it) asks for a
// recount. A duplicate skips its record.
int append_list_prepared(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records,
                         isc_tr_handle *tr, uint32_t *n, bool *recount) {
    const vqxdb_type_row_t *td = vqxdb_fdb_type_find(e->type);
    if (!td) return VQXDB_FDB_E_REFUSED;
    const char *writer = td->list_writer ? td->list_writer : "append_list";
    SYS_LOG_TRACE(0, kTag, "%s: <%s>", td->list_trace ? td->list_trace : writer, e->name.c_str());
    note_change(c);
    auto failed = [&](int rc) {
        if (e->type != VQXDB_TYPE_DATA) SYS_LOG_TRACE(0, kTag, "%s error", writer);
        return rc;
    };
    if ((td->flags & VQXDB_TYPE_F_INFO) && !vqxdb_fdb_value_column(e->info.c_str()))
        return VQXDB_FDB_E_REFUSED;
    std::vector<vqxdb_fdb_column_t> cols = vqxdb_fdb_read_columns(e->type, e->info.c_str());
    // Files before schema version 19 have no alarm_active_id column.
    size_t ncols = td->fields.size();
    if (e->type == VQXDB_TYPE_ALARM && c->version < 19) ncols--;
    cols.resize(ncols);
    std::string names, marks;
    list_columns(td, ncols, &names, &marks);
    int32_t old_max = e->t_max;
    ISC_STATUS_ARRAY st;
    int rc = 0;
    // Each statement is prepared when a record first needs it: a list of measurements newer
    // than the table's (a logging mark's) takes only the plain INSERT.
    vqxdb_fdb_sqlda_t d{};
    auto prepare_upsert = [&]() {
        std::string text = upsert_text(*e, names, marks);
        int prc = vqxdb_fdb_sqlda_create_bind(c, &d, cols.data(), static_cast<int>(cols.size()),
                                              st, tr, text.c_str(), 1);
        return prc != 0 ? vqxdb_fdb_fail(c, st, prc) : 0;
    };
    // A measurement later than every stored one and than the list's records before it can meet
    // no stored row: a plain INSERT stores it as the UPDATE OR INSERT would, without the search
    // for a matching row and without asking how many rows the statement inserted. (The newest
    // time does not follow the writes in cache mode, so there every record takes the search.)
    const bool appends = e->type == VQXDB_TYPE_DATA && !vqxdb_fdb_cache_mode(c);
    vqxdb_fdb_sqlda_t plain{};
    auto prepare_plain = [&]() {
        std::string text =
            "INSERT INTO " + sql_table_name(*e) + " (" + names + ") VALUES (" + marks + ");";
        int prc = vqxdb_fdb_sqlda_create_bind(c, &plain, cols.data(), static_cast<int>(cols.size()),
                                              st, tr, text.c_str(), 1);
        return prc != 0 ? vqxdb_fdb_fail(c, st, prc) : 0;
    };
    vqxdb_table_t *desc = descriptor_of(c, e);
    bool single = list_count(records) == 1;
    bool rows = vqxdb_fdb_row_type(e->type);
    std::vector<vqxdb_fdb_slot_t> slots(td->fields.size());
    std::vector<std::string> texts;
    for (list_node_t *node = list_first(records); node && rc == 0;
         node = list_node_next(records, node)) {
        const uint8_t *r = static_cast<const uint8_t *>(list_node_data(records, node));
        int32_t t =
            td->time_first < 0 ? 0 : static_cast<int32_t>(vqx::get_le32(r + td->time_first));
        if (t <= e->t_max) newest_invalidate(desc);
        if (e->type == VQXDB_TYPE_DATA) {
            if (single)
                newest_refresh(c, desc, e, r);
            else
                newest_invalidate(desc);
        }
        if ((rc = vqxdb_record_check(e->type, r, e->info.c_str())) != 0) break;
        // A table known to be empty has no row for its first record to meet either.
        const bool newest =
            appends && (e->t_max > 0 ? t > e->t_max : table_known_empty(c, desc, e));
        if (newest && !plain.stmt && (rc = prepare_plain()) != 0) break;
        if (!newest && !d.stmt && (rc = prepare_upsert()) != 0) break;
        vqxdb_fdb_sqlda_t &s = newest ? plain : d;
        if (rows) {
            vqxdb_fdb_record_slots(e->type, r, &texts, slots.data());
            rc = vqxdb_fdb_sqlda_set_row(c, &s, slots.data());
        } else {
            rc = vqxdb_fdb_bind_record(c, &s, td, e->info.c_str(), r);
        }
        if (rc != 0) break;
        if (c->api->dsql_execute(st, tr, &s.stmt, 1, s.da) != 0) {
            if (c->api->sqlcode(st) == -803) continue; // a duplicate is skipped
            vqxdb_fdb_mark_broken(c);
            rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_BROKEN);
            break;
        }
        // A record equal to a stored row in its matching columns replaced that row: the
        // table holds no row more. When the statement cannot tell, the table is counted.
        const long inserted = newest ? 1 : inserted_rows(c, &d.stmt);
        if (inserted < 0) *recount = true;
        if (inserted == 0) continue;
        if (!vqxdb_fdb_cache_mode(c)) {
            if (e->type == VQXDB_TYPE_DATA ? t <= old_max : t < old_max) *recount = true;
            if (t < e->t_min || e->t_min < 1) e->t_min = t;
            if (t > e->t_max) e->t_max = t;
        }
        e->rec_count++;
        (*n)++;
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &d, st2);
    vqxdb_fdb_sqlda_free(c, &plain, st2);
    if (rc != 0) return failed(rc);
    SYS_LOG_TRACE(0, kTag, "%s done", writer);
    return 0;
}

// The rows of a name-and-time table (a row per device, replaced at every logging mark): one
// UPDATE OR INSERT of parameters compiled for the whole list, not a statement text per record.
// A refusal marks the handle broken, as a record's own statement does.
int append_name_times(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records,
                      isc_tr_handle *tr, uint32_t *n) {
    const vqxdb_type_row_t *td = vqxdb_fdb_type_find(e->type);
    if (!td) return VQXDB_FDB_E_REFUSED;
    note_change(c);
    std::string names, marks;
    list_columns(td, td->fields.size(), &names, &marks);
    const std::vector<vqxdb_fdb_column_t> cols = vqxdb_fdb_read_columns(e->type, e->info.c_str());
    const std::string text = upsert_text(*e, names, marks);
    ISC_STATUS_ARRAY st;
    vqxdb_fdb_sqlda_t d{};
    int rc = vqxdb_fdb_sqlda_create_bind(c, &d, cols.data(), static_cast<int>(cols.size()), st, tr,
                                         text.c_str(), 1);
    if (rc == VQXDB_FDB_E_REFUSED) {
        vqxdb_fdb_mark_broken(c);
        return vqxdb_fdb_fail(c, st, VQXDB_FDB_E_BROKEN);
    }
    if (rc != 0) return rc;
    std::vector<vqxdb_fdb_slot_t> slots(td->fields.size());
    std::vector<std::string> texts;
    for (list_node_t *node = list_first(records); node && rc == 0;
         node = list_node_next(records, node)) {
        const void *r = list_node_data(records, node);
        if ((rc = vqxdb_record_check(e->type, r, e->info.c_str())) != 0) break;
        vqxdb_fdb_record_slots(e->type, r, &texts, slots.data());
        if ((rc = vqxdb_fdb_sqlda_set_row(c, &d, slots.data())) != 0) break;
        if (c->api->dsql_execute(st, tr, &d.stmt, 1, d.da) != 0) {
            vqxdb_fdb_mark_broken(c);
            rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_BROKEN);
            break;
        }
        (*n)++;
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &d, st2);
    return rc;
}

int append_list(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records, isc_tr_handle *tr,
                uint32_t *n, bool *recount) {
    if (vqxdb_type_row(e->type) && vqxdb_type_row(e->type)->list_writer)
        return append_list_prepared(c, e, records, tr, n, recount);
    if (e->type == VQXDB_TYPE_NAME_TIME) return append_name_times(c, e, records, tr, n);
    for (list_node_t *node = list_first(records); node; node = list_node_next(records, node)) {
        uint8_t not_new = 0;
        int rc = append_data(c, e, list_node_data(records, node), tr, &not_new, false, recount);
        if (rc != 0) return rc;
        if (!not_new) (*n)++;
    }
    return 0;
}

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
    const bool batched = c->batch != 0;
    txn tx(c, batched ? &c->batch : nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    if (batched) c->entries->batch_touched.emplace_back(e->type, e->name);
    uint32_t n = 0;
    bool recount = false;
    vqxdb_fdb_checksum_span_t span;
    rc = vqxdb_fdb_checksum_list_begin(c, e, records, tx.tr, checksums, &span);
    if (rc == 0) rc = append_list(c, e, records, tx.tr, &n, &recount);
    if (rc == 0 && recount) rc = table_next_update_id(c, e, tx.tr);
    // Key tables keep no time range; their count comes from the table itself.
    if (rc == 0 && (recount || untimed_type(e->type))) rc = table_update_info(c, e, tx.tr);
    if (rc == 0) rc = vqxdb_fdb_checksum_list_end(c, e, tx.tr, &span);
    if (rc == 0 && !untimed_type(e->type)) rc = table_set_info(c, e, tx.tr);
    if (rc == 0) rc = tx.commit(st) != 0 ? vqxdb_fdb_fail(c, st, VQXDB_FDB_E_REFUSED) : 0;
    if (rc != 0 && batched) {
        // The batch's rollback takes the counters back for every table it wrote.
        newest_invalidate(t);
        return rc;
    }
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

int fdb_batch(vqxdb_t *db, int step) {
    vqxdb_fdb_t *c = ctx(db);
    if (!c->entries) return VQXDB_FDB_E_REFUSED;
    if (step == VQXDB_BATCH_TABLES_BEGIN) return tables_begin(c);
    if (step == VQXDB_BATCH_TABLES_COMMIT) return tables_commit(c);
    ISC_STATUS_ARRAY st;
    if (step == VQXDB_BATCH_BEGIN) {
        // Batches do not nest, and the tables they write exist before they begin.
        if (c->batch != 0 || c->creating != 0) return VQXDB_FDB_E_REFUSED;
        c->entries->batch_touched.clear();
        int rc = vqxdb_fdb_transaction_start(c, st, &c->batch);
        return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
    }
    if (c->batch == 0) return VQXDB_FDB_E_REFUSED;
    int rc = 0;
    if (step == VQXDB_BATCH_COMMIT) {
        rc = vqxdb_fdb_transaction_commit(c, st, &c->batch);
        if (rc == 0) {
            kept_free(c);
            c->batch = 0;
            c->entries->batch_touched.clear();
            return 0;
        }
        rc = vqxdb_fdb_fail(c, st, rc);
    }
    // Nothing of the batch is stored: the tables it wrote are counted again from what they
    // hold (the running checksums included).
    kept_free(c);
    vqxdb_fdb_transaction_rollback(c, &c->batch);
    c->batch = 0;
    std::vector<std::pair<uint8_t, std::string>> touched;
    touched.swap(c->entries->batch_touched);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const auto &key : touched) {
        vqxdb_fdb_table_entry_t *e = entry_find(c, key.second.c_str(), key.first);
        if (!e) continue;
        newest_invalidate(descriptor_of(c, e));
        table_update_info(c, e, nullptr);
    }
    return rc;
}

int exec_kept(vqxdb_fdb_t *c, isc_tr_handle *tr, const std::string &text,
              const std::vector<vqxdb_fdb_column_t> &cols, const vqxdb_fdb_slot_t *row) {
    ISC_STATUS_ARRAY st;
    if (!tr) {
        txn own(c, nullptr);
        int rc = own.start(st);
        if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
        if ((rc = exec_kept(c, own.tr, text, cols, row)) != 0) return rc;
        rc = own.commit(st);
        return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
    }
    SYS_LOG_TRACE(0, kTag, "query: %s", text.c_str());
    const bool keep = c->batch != 0 && c->entries;
    vqxdb_fdb_sqlda_t once{};
    vqxdb_fdb_sqlda_t *d = nullptr;
    if (keep) {
        auto it = c->entries->kept.find(text);
        if (it != c->entries->kept.end()) d = &it->second;
    }
    if (!d) {
        int rc = vqxdb_fdb_sqlda_create_bind(c, &once, cols.data(), static_cast<int>(cols.size()),
                                             st, tr, text.c_str(), 1);
        if (rc == VQXDB_FDB_E_REFUSED) {
            vqxdb_fdb_mark_broken(c);
            return vqxdb_fdb_fail(c, st, VQXDB_FDB_E_BROKEN);
        }
        if (rc != 0) return rc;
        d = &once;
        if (keep) {
            try {
                d = &c->entries->kept.emplace(text, once).first->second;
                once = vqxdb_fdb_sqlda_t{};
            } catch (const std::bad_alloc &) {
                // Not kept: used for this call alone.
            }
        }
    }
    int rc = vqxdb_fdb_sqlda_set_row(c, d, row);
    if (rc == 0 && c->api->dsql_execute(st, tr, &d->stmt, 1, d->da) != 0) {
        vqxdb_fdb_mark_broken(c);
        rc = vqxdb_fdb_fail(c, st, VQXDB_FDB_E_BROKEN);
    }
    ISC_STATUS_ARRAY st2;
    vqxdb_fdb_sqlda_free(c, &once, st2);
    return rc;
}

void kept_free(vqxdb_fdb_t *c) {
    if (!c->entries) return;
    ISC_STATUS_ARRAY st;
    for (auto &kv : c->entries->kept) {
        if (vqxdb_fdb_sqlda_free(c, &kv.second, st) != 0) {
            // The attachment refused (it is gone): the buffers go all the same.
            kv.second.stmt = 0;
            vqxdb_fdb_sqlda_free(c, &kv.second, st);
        }
    }
    c->entries->kept.clear();
}

int store_key_record(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                     isc_tr_handle *tr) {
    const vqxdb_type_row_t *td = vqxdb_fdb_type_find(e->type);
    if (!td || !untimed_type(e->type) || !vqxdb_type_has(e->type, VQXDB_TYPE_F_REPLACES))
        return VQXDB_FDB_E_REFUSED;
    note_change(c);
    int rc = vqxdb_record_check(e->type, record, e->info.c_str());
    if (rc != 0) return rc;
    std::string names, marks;
    list_columns(td, td->fields.size(), &names, &marks);
    std::vector<vqxdb_fdb_slot_t> slots(td->fields.size());
    std::vector<std::string> texts;
    vqxdb_fdb_record_slots(e->type, record, &texts, slots.data());
    return exec_kept(c, tr, upsert_text(*e, names, marks),
                     vqxdb_fdb_read_columns(e->type, e->info.c_str()), slots.data());
}

// Runs one record statement in its own transaction and refreshes the table's info row; a delete
// also moves the table's update id on. The record's days keep their checksums.
int exec_record_change(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const vqxdb_fdb_statement_t &sql,
                       bool next_update_id, const void *record) {
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    vqxdb_fdb_checksum_change_t days;
    if ((rc = vqxdb_fdb_checksum_change_begin(c, e, record, tx.tr, true, true, 1, &days)) != 0)
        return rc;
    newest_invalidate(descriptor_of(c, e));
    if ((rc = exec_statement(c, tx.tr, sql)) != 0) return rc;
    if ((rc = vqxdb_fdb_checksum_change_end(c, e, tx.tr, &days)) != 0) return rc;
    if (next_update_id && (rc = table_next_update_id(c, e, tx.tr)) != 0) return rc;
    if ((rc = table_update_info(c, e, tx.tr)) != 0) return rc;
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int fdb_update_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, table_name, type);
    if (!e) return 0;
    SYS_LOG_TRACE(0, kTag, "update_record: <%s>", table_name);
    note_change(c);
    if (time_text(vqxdb_record_time(record)).empty()) return SYS_ERROR_INVALID_PARAMETER;
    vqxdb_fdb_statement_t sql;
    int rc = vqxdb_fdb_record_update_sql(type, sql_table_name(*e).c_str(), record, &sql);
    return rc != 0 ? rc : exec_record_change(c, e, sql, false, record);
}

// Ends the alarm periods still open (status 1) in the alarm period tables: at open without an end
// (the earlier run's end is unknown), at close with the closing time as their end.
int close_alarm_periods(vqxdb_fdb_t *c, bool with_end, vqxdb_fdb_table_entry_t *only,
                        isc_tr_handle *caller) {
    vqxdb_t *db = c->db;
    if (vqxdb_fdb_cache_mode(c) || db->keep_periods || db->no_slow_count) return 0;
    note_change(c);
    for (auto &kv : c->entries->map) {
        vqxdb_fdb_table_entry_t &e = kv.second;
        if (only && &e != only) continue;
        if (e.type != VQXDB_TYPE_ALARM_PERIOD ||
            !vqxdb_table_find(db, VQXDB_TYPE_ALARM_PERIOD, e.name.c_str()))
            continue;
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
        if (first > 0) {
            vqxdb_fdb_checksum_span_t span;
            if ((rc = vqxdb_fdb_checksum_periods_begin(c, &e, first, tx.tr, &span)) != 0) return rc;
            std::string now = time_text(static_cast<int32_t>(sys_time_now()));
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
            if ((rc = table_update_info(c, &e, caller)) != 0) return rc;
        } else if ((rc = tx.commit(st)) != 0) {
            return vqxdb_fdb_fail(c, st, rc);
        }
    }
    return 0;
}

} // namespace vqx::fdb
