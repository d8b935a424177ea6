// Deleting in the Firebird backend: whole tables, the empty tables, a range of one table or of
// every table, and one given record; each with the checksums of the days it changes and the
// table's counters kept.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_cache.h"
#include "db/fdb/fdb_checksum.h"
#include "db/record.h"
#include "db/tablelist.h"

using namespace vqx::fdb;

namespace vqx::fdb {

// Removes the entities of one note from the note entity table of the notes table's name.
int delete_note_entities(vqxdb_fdb_t *c, const char *name, int32_t note_id, isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "delete note entity id");
    note_change(c);
    vqxdb_fdb_table_entry_t *e = entry_find(c, name, VQXDB_TYPE_NOTE_ENTITY);
    // This comes before the entry check, so a cached newest record is dropped even when the table
    // has no entry; a missing descriptor is harmless, since newest_invalidate ignores null.
    if (c->db) newest_invalidate(vqxdb_table_find(c->db, VQXDB_TYPE_NOTE_ENTITY, name));
    if (!e) return 0;
    // Runs in the caller's transaction, so the entities come back if the delete of their note is
    // rolled back; with a null tr, exec opens and commits one of its own.
    return exec(c, tr,
                sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM table%u WHERE note_id=%d;",
                     static_cast<uint32_t>(e->id), note_id));
}

int fdb_table_delete(vqxdb_t *db, vqxdb_table_t *t) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "table delete: %s", t->name);
    // These tables are left alone and the call still reports success, so a result of 0 does not
    // prove that the table is gone.
    if ((t->type == VQXDB_TYPE_INFO && strcmp(t->name, VQXDB_INFO_TABLE) == 0) ||
        vqxdb_type_has(t->type, VQXDB_TYPE_F_KEPT))
        return 0;
    note_change(c);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        // The entry map may lag behind the catalogue, so it is loaded once more before the table
        // counts as absent; a failed load also ends as "nothing to delete".
        if (catalogue_load(c, false, nullptr) == 0) e = entry_find(c, t->name, t->type);
        if (!e) return 0;
    }
    ISC_STATUS_ARRAY st;
    // From here each early return rolls back through the destructor of tx, so the catalogue row,
    // the tables and the checksum rows go together or stay together.
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    if ((rc = exec(c, tx.tr,
                   sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM tables WHERE id=%u;",
                        static_cast<uint32_t>(e->id)))) != 0)
        return rc;
    if ((rc = exec(c, tx.tr, "DROP TABLE " + sql_table_name(*e) + ";")) != 0) return rc;
    // The second table exists for the entry in cache mode only; outside it the condition stops at
    // its first half and rc stays 0.
    if (vqxdb_fdb_cache_mode(c) && (rc = exec(c, tx.tr,
                                              sqlf(VQXDB_FDB_SQL_MAX, "DROP TABLE table_cache%u;",
                                                   static_cast<uint32_t>(e->id)))) != 0)
        return rc;
    if ((rc = vqxdb_fdb_checksum_range_delete(c, e, 0, INT32_MAX, tx.tr)) != 0) return rc;
    if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // The entry goes only after the commit, so a failed delete leaves the map matching the
    // database. The key is a copy built from e, and e dangles once the erase is done.
    c->entries->map.erase({e->type, e->name});
    return table_list_sync(c);
}

int fdb_delete_empty_tables(vqxdb_t *db) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "delete_empty_tables");
    // Bounded: every pass deletes one table or ends.
    for (size_t pass = 0, n = c->entries->map.size(); pass <= n; pass++) {
        // The search starts afresh on each pass because fdb_table_delete erases from this map,
        // which would leave a held iterator or entry pointer dangling.
        const vqxdb_fdb_table_entry_t *found = nullptr;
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
    // An end of 0 or less means no upper limit: from 0 and to 0 empties the whole table, not the
    // single second 0.
    return table_delete_records(c, e, from <= 0 ? 0 : from, to <= 0 ? INT32_MAX : to, true,
                                nullptr);
}

// Deletes the records of one table in [from, to]: point records inside the range, periods and
// spans that lie in it; periods that begin in it and end after it now begin after it.
int table_delete_records(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to,
                         bool reload, isc_tr_handle *caller) {
    SYS_LOG_TRACE(0, kTag, "delete range");
    int type = e->type;
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    if (info_table(*e) || vqxdb_type_has(type, VQXDB_TYPE_F_NO_RANGE_DELETE)) return 0;
    note_change(c);
    if (from < 0) from = 0;
    if (to < 1) to = INT32_MAX;
    // Tested after both limits are normalised, so a call with -5 and 0 becomes 0 to INT32_MAX and
    // counts as the whole range.
    bool all = from == 0 && to == INT32_MAX;
    // A table without a time column: only the whole range empties it.
    if (row && !row->start_column && !all) return 0;
    std::string a = time_text(from), b = time_text(to);
    // time_text gives an empty string for a time it cannot format; stopping here keeps an empty
    // literal out of the conditions below.
    if (a.empty() || b.empty()) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t id = static_cast<uint32_t>(e->id);
    std::string name = sql_table_name(*e), sql;
    if (all)
        sql = "DELETE FROM " + name + ";";
    else
        sql = sqlf(
            VQXDB_FDB_SQL_MAX, "DELETE FROM %s WHERE %s;", name.c_str(),
            vqxdb_fdb_range_where(row, row ? row->range_delete : uint8_t{VQXDB_RANGE_POINT}, a, b)
                .c_str());
    ISC_STATUS_ARRAY st;
    txn tx(c, caller);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // Must precede the delete of the notes: the ids are read from the rows themselves, in the same
    // transaction, and are gone afterwards.
    if (type == VQXDB_TYPE_NOTE) {
        // The entities of the notes written in the range go with them.
        const vqxdb_field_t *note_id = vqxdb_type_field(row, "id");
        list_t notes;
        list_init(&notes, true);
        rc = read_records(c, e, from, to, &notes, tx.tr);
        for (list_node_t *n = list_first(&notes); rc == 0 && n; n = list_node_next(&notes, n))
            rc = delete_note_entities(
                c, e->name.c_str(),
                static_cast<int32_t>(vqxdb_field_get(note_id, list_node_data(&notes, n))), tx.tr);
        // Reached on failure too, because the loop ends on a bad rc instead of returning, so the
        // list is released on both paths.
        list_destroy(&notes);
        if (rc != 0) return rc;
    }
    // The begin calls for edges and spans run while the old rows still exist, and their end calls
    // follow the last change to the rows. A new statement that alters records belongs between the
    // two pairs.
    vqxdb_fdb_checksum_change_t edges;
    if ((rc = vqxdb_fdb_checksum_range_begin(c, e, from, to, tx.tr, &edges)) != 0) return rc;
    vqxdb_fdb_checksum_days_t spans;
    if ((rc = vqxdb_fdb_checksum_spans_begin(c, e, from, to, tx.tr, &spans)) != 0) return rc;
    vqxdb_table_t *desc = descriptor_of(c, e);
    newest_invalidate(desc);
    if ((rc = exec(c, tx.tr, sql)) != 0) return rc;
    // Runs after the delete, so only periods that outlast the range are still there to move.
    // Deleting 100 to 200 makes a period of 150 to 300 start at 201; run earlier, it would also
    // push one of 120 to 180 to a start past its own end.
    if (row && (row->flags & VQXDB_TYPE_F_MOVES_START)) {
        // With an open end, to + 1 would overflow, so INT32_MAX is kept. Otherwise a period that
        // already starts at to + 1 matches the update too and is set to the value it has.
        int32_t after = to == INT32_MAX ? INT32_MAX : to + 1;
        std::string s_text = time_text(after);
        const char *start = row->start_column;
        if ((rc = exec(c, tx.tr,
                       sqlf(VQXDB_FDB_SQL_MAX,
                            "UPDATE table%u SET %s='%s'WHERE %s>='%s' AND %s<='%s';", id, start,
                            s_text.c_str(), start, a.c_str(), start, s_text.c_str()))) != 0)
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
    // With a caller's transaction this does nothing and returns 0: the deletes become final only
    // when the caller commits.
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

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
    // The keys are copied first and each entry is looked up again, so the loop holds no iterator
    // into the map while tables are being changed.
    std::vector<std::pair<uint8_t, std::string>> keys;
    for (auto &kv : c->entries->map)
        keys.push_back(kv.first);
    for (auto &k : keys) {
        auto it = c->entries->map.find(k);
        if (it == c->entries->map.end()) continue;
        vqxdb_fdb_table_entry_t &e = it->second;
        if (vqxdb_type_has(e.type, VQXDB_TYPE_F_NO_PURGE) || info_table(e)) continue;
        // Nothing in the table is old enough. An unset t_min of -1 does not skip it, as to is at
        // least 1 here.
        if (to < e.t_min) continue;
        // The time limit applies only when the caller passed a flag to learn of it, and is checked
        // between tables, so one large table can overrun it.
        if (complete && sys_tick_sec() - start > 10) {
            sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "vqxdb_fdb_delete_range: break");
            done = false;
            break;
        }
        if ((rc = table_delete_records(c, &e, from, to, false, tx.tr)) != 0) return rc;
    }
    // Tables finished before a break are committed as well; an error in one table, by contrast,
    // returned above and rolled back the deletes of them all.
    if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // The counts come from the tables themselves after the deletes.
    for (auto &kv : c->entries->map)
        if (!untimed_type(kv.second.type) && (rc = table_update_info(c, &kv.second, nullptr)) != 0)
            return rc;
    // The order matters: the recount, then the reload, then the removal of empty tables, which
    // picks them by the rec_count held in the entries.
    if ((rc = reload_and_sync(c, nullptr)) != 0) return rc;
    if ((rc = fdb_delete_empty_tables(db)) != 0) return rc;
    // Written only on success. A 0 means the time ran out and some tables were not visited, so the
    // caller can repeat the same range; on an error the flag keeps its old value.
    if (complete) *complete = done ? 1 : 0;
    return 0;
}

int fdb_delete_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    vqxdb_fdb_t *c = ctx(db);
    vqxdb_fdb_table_entry_t *e = entry_find(c, table_name, type);
    if (!e) return 0;
    SYS_LOG_TRACE(0, kTag, "delete_record from: <%s>", table_name);
    note_change(c);
    vqxdb_fdb_statement_t sql;
    int rc = vqxdb_fdb_record_delete_sql(type, sql_table_name(*e).c_str(), e->info.c_str(), record,
                                         &sql);
    if (rc != 0) return rc;
    // The last period written is gone: the next one cannot continue it.
    if (type == VQXDB_TYPE_ALARM_PERIOD) std::fill(e->scratch.begin(), e->scratch.end(), 0);
    return exec_record_change(c, e, sql, true, record);
}

} // namespace vqx::fdb
