// Cache mode of the Firebird backend: the server's table list, fetched records and their time
// ranges, missing ranges; and the file-information record.
#include "db/fdb/fdb_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_cache_parse.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_internal.h"
#include "db/tablelist.h"

using namespace vqx::fdb;

// Reads the whole server list before anything is changed, so that a packet that ends early
// or names a table this backend cannot hold leaves the cache as it was.
int vqxdb_fdb_cache_parse_list(pbuf_t *pb, bool *checksums,
                               std::vector<vqxdb_fdb_server_table_t> *out) {
    int rc = vqxdb_server_list_read(pb, checksums, out);
    if (rc != 0) return rc;
    for (const vqxdb_fdb_server_table_t &s : *out) {
        // Entries keep the type in a byte; some types' SQL tables carry the name.
        if (static_cast<uint32_t>(s.type) > 255) {
            sys_log_print(NULL, SYS_LOG_WARNING, kTag, "reload: table type %u refused",
                          static_cast<unsigned>(s.type));
            return SYS_ERROR_INVALID_DATA;
        }
        if (vqxdb_type_has(s.type, VQXDB_TYPE_F_NAMED) &&
            !vqxdb_fdb_identifier_ok(s.name.c_str())) {
            sys_log_print(NULL, SYS_LOG_WARNING, kTag, "reload: table name not allowed: %s",
                          s.name.c_str());
            return SYS_ERROR_INVALID_DATA;
        }
    }
    return 0;
}

namespace {

std::vector<vqxdb_table_t *> descriptors(vqxdb_t *db) {
    std::vector<vqxdb_table_t *> v;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t; t = vqxdb_table_next(db, &it))
        v.push_back(t);
    return v;
}

void descriptor_free(vqxdb_t *db, vqxdb_table_t *t) {
    vqxdb_table_list_remove(db, t);
    free(t);
}

// The counters a descriptor carries from the server.
struct cache_counters {
    int32_t rec_count, t_min, t_max, update_id;
    explicit cache_counters(const vqxdb_table_t *t)
        : rec_count(t->rec_count), t_min(t->t_min), t_max(t->t_max), update_id(t->update_id) {}
    void restore(vqxdb_table_t *t) const {
        t->rec_count = rec_count;
        t->t_min = t_min;
        t->t_max = t_max;
        t->update_id = update_id;
    }
};

// The tables whose records a range delete leaves alone.
bool keeps_records(const vqxdb_fdb_table_entry_t &e) {
    return info_table(e) || vqxdb_type_has(e.type, VQXDB_TYPE_F_NO_RANGE_DELETE);
}

// The tables that stay when the server no longer lists them.
bool local_table(const vqxdb_fdb_table_entry_t &e) {
    return info_table(e) || vqxdb_type_has(e.type, VQXDB_TYPE_F_KEPT);
}

int set_update_id(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t &e, int32_t update_id) {
    SYS_LOG_TRACE(0, kTag, "table_set_update_id");
    note_change(c);
    return exec(
        c, nullptr,
        sqlf(VQXDB_FDB_SQL_MAX, "UPDATE tables SET update_id=%d WHERE id=%d;", update_id, e.id));
}

// Table and time texts of the range rows; a negative time is written as 0.
std::string range_time(int64_t t) {
    return time_text(t < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX)));
}

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int range_insert(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t &e, int64_t from, int64_t to,
                 isc_tr_handle *tr) {
    return exec(
        c, tr,
        sqlf(VQXDB_FDB_SQL_MAX, "INSERT INTO table_cache%u (t_min,t_max) VALUES ('%s','%s');",
             static_cast<uint32_t>(e.id), range_time(from).c_str(), range_time(to).c_str()));
}

int range_delete(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t &e, int32_t t_min, int32_t t_max,
                 isc_tr_handle *tr) {
    return exec(
        c, tr,
        sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM table_cache%u WHERE t_min='%s' AND t_max='%s';",
             static_cast<uint32_t>(e.id), range_time(t_min).c_str(), range_time(t_max).c_str()));
}

// The range rows of a table that contain from, contain to or lie inside [from, to] (all rows
// when either is below 1), ordered by t_min; counts are left 0.
int ranges_read(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t &e, int32_t from, int32_t to,
                std::vector<vqxdb_cache_range_t> *out, isc_tr_handle *tr) {
    uint32_t id = static_cast<uint32_t>(e.id);
    std::string sql;
    if (from < 1 || to < 1) {
        sql = sqlf(VQXDB_FDB_SQL_MAX, "SELECT t_min,t_max FROM table_cache%u ORDER BY t_min;", id);
    } else {
        std::string a = time_text(from), b = time_text(to);
        sql = sqlf(VQXDB_FDB_SQL_MAX,
                   "SELECT t_min,t_max FROM table_cache%u WHERE (t_min<='%s' AND t_max>='%s') OR "
                   "(t_min<='%s' AND t_max>='%s') OR (t_min>='%s' AND t_max<='%s') ORDER BY t_min;",
                   id, a.c_str(), a.c_str(), b.c_str(), b.c_str(), a.c_str(), b.c_str());
    }
    ISC_STATUS_ARRAY st;
    txn tx(c, tr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    rc = select_rows(c, tx.tr, sql, {{VQXDB_FDB_TIMESTAMP, 0}, {VQXDB_FDB_TIMESTAMP, 0}},
                     [&](vqxdb_fdb_sqlda_t &d) {
                         vqxdb_cache_range_t r{-1, -1, 0};
                         vqxdb_fdb_sqlda_get(&d, 0, &r.t_min, 4);
                         vqxdb_fdb_sqlda_get(&d, 1, &r.t_max, 4);
                         out->push_back(r);
                         return 0;
                     });
    if (rc != 0) return rc;
    rc = tx.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

// Joins the rows around a newly stored [from, to]: a range followed by one that starts at most
// one second after its end becomes one range.
int ranges_merge(vqxdb_fdb_t *c, vqxdb_table_t *t, const vqxdb_fdb_table_entry_t &e, int32_t from,
                 int32_t to, isc_tr_handle *tr) {
    std::vector<vqxdb_cache_range_t> rs;
    int rc = ranges_read(c, e, clamp32(int64_t{from} - 1), clamp32(int64_t{to} + 1), &rs, tr);
    for (size_t i = 0; rc == 0 && i + 1 < rs.size(); i++) {
        const vqxdb_cache_range_t f = rs[i], g = rs[i + 1];
        if (int64_t{f.t_max} < int64_t{g.t_min} - 1) continue;
        vqxdb_cache_range_t joined{f.t_min, std::max(f.t_max, g.t_max), 0};
        if ((rc = vqxdb_fdb_cache_range_remove(c, t, f.t_min, f.t_max, tr)) != 0 ||
            (rc = vqxdb_fdb_cache_range_remove(c, t, g.t_min, g.t_max, tr)) != 0 ||
            (rc = range_insert(c, e, joined.t_min, joined.t_max, tr)) != 0)
            break;
        rs[i + 1] = joined;
    }
    return rc;
}

// Stores fetched records in the caller's transaction; days are the server's list of days for
// the checksum comparison. A cache keeps no counters of its own, so nothing is recounted.
int records_store(vqxdb_fdb_t *c, vqxdb_table_t *t, vqxdb_fdb_table_entry_t *e, list_t *records,
                  list_t *days, isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "append list: %s", t->name);
    note_change(c);
    bool sums = vqxdb_fdb_checksum_applies(c, e->type);
    int32_t span_from = 0, span_to = 0;
    list_t invalid;
    list_init(&invalid, true);
    int rc = 0;
    if (sums) {
        rc = vqxdb_fdb_checksum_list_span(c, e->type, records, &span_from, &span_to);
        if (rc == 0) rc = vqxdb_fdb_table_get_data_checksum(c, t, span_from, span_to, &invalid, tr);
        if (rc == 0) rc = vqxdb_fdb_checksum_days_merge(days, &invalid);
        // The newest time of a cache is the server's as listed, so the writers cannot tell
        // records older than those the day's running sum already holds: it starts again.
        vqxdb_fdb_table_state_t *s = table_state(t);
        if (s && span_from <= s->sum_newest) s->sum_valid = 0;
    }
    if (rc == 0) {
        uint32_t n = 0;
        bool recount = false;
        rc = append_list(c, e, records, tr, &n, &recount);
    }
    if (rc == 0 && sums)
        rc = vqxdb_fdb_checksum_range_store(c, e->name.c_str(), e->type, span_from, span_to, tr,
                                            &invalid);
    if (rc == 0 && !untimed_type(e->type)) rc = table_set_info(c, e, tr);
    list_destroy(&invalid);
    return rc;
}

} // namespace

// Reads one request's records and days from the packet into owning lists.
int vqxdb_fdb_cache_request_read(pbuf_t *pb, uint32_t n, uint32_t m, size_t record_size,
                                 list_t *records, list_t *days) {
    // Every block has at least its length prefix: a count beyond that is a short packet.
    if (n > (pb->length - pb->cursor) / 4 || m > (pb->length - pb->cursor) / 4)
        return SYS_ERROR_INVALID_DATA;
    for (uint32_t i = 0; i < n; i++) {
        void *rec = calloc(1, record_size);
        if (!rec) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        uint32_t len = static_cast<uint32_t>(record_size);
        int rc = pbuf_get_blob(pb, rec, &len);
        if (rc != 0 || !list_append(records, rec)) {
            free(rec);
            return rc != 0 ? rc : SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    for (uint32_t i = 0; i < m; i++) {
        auto *day = static_cast<int32_t *>(calloc(1, sizeof(int32_t)));
        if (!day) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        uint32_t len = sizeof(int32_t);
        int rc = pbuf_get_blob(pb, day, &len);
        if (rc != 0 || !list_append(days, day)) {
            free(day);
            return rc != 0 ? rc : SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
}

namespace {

// Offsets of the file-information record.
constexpr size_t kInfoFlags = 0, kInfoPath = 4, kInfoSize = 268, kInfoCreated = 272,
                 kInfoModified = 276, kInfoChecksums = 288, kInfoGeneration = 292, kInfoMarker = 296;
static_assert(kInfoPath + VQXDB_FILE_INFO_PATH_SIZE + 4 == kInfoSize);
static_assert(kInfoMarker + 4 == VQXDB_FILE_INFO_SIZE && VQXDB_FILE_INFO_SIZE == 300);

} // namespace

// ---------------------------------------------------------------------------------------------
// The server's table list.

int vqxdb_fdb_reload(vqxdb_t *db, pbuf_t *packet) {
    vqxdb_fdb_t *c = ctx(db);
    SYS_LOG_TRACE(0, kTag, "reload");
    if (!packet) {
        int rc = table_list_sync(c);
        if (rc == 0) vqxdb_notify_listeners(db);
        return rc;
    }
    bool checksums = false;
    std::vector<vqxdb_fdb_server_table_t> list;
    int rc = vqxdb_fdb_cache_parse_list(packet, &checksums, &list);
    if (rc != 0) {
        sys_log_with_error(NULL, SYS_LOG_ERROR, 0, rc, kTag,
                           "reload: the server's table list is incomplete or malformed");
        return VQXDB_FDB_E_REFUSED;
    }
    if (checksums != (db->checksums != 0) && db->no_slow_count) vqxdb_fdb_mark_broken(c);
    const size_t n = list.size();
    std::vector<vqxdb_table_t *> descs = descriptors(db);
    const bool count_differs = n != descs.size();
    size_t next = 0;
    bool ran_out = false, changed = false, id_differs = false;
    for (size_t k = 0; k < n; k++) {
        const vqxdb_fdb_server_table_t &s = list[k];
        int percent = static_cast<int>(100 * k / n);
        vqxdb_report_progress(db, 2000, 4, &percent);
        // The descriptors come in the server's order: those passed over are gone there.
        vqxdb_table_t *t = nullptr;
        while (!ran_out && !t && next < descs.size()) {
            vqxdb_table_t *d = descs[next++];
            if (d->type == s.type && s.name == d->name)
                t = d;
            else
                descriptor_free(db, d);
        }
        bool fresh = false;
        if (!t) {
            ran_out = true;
            // A table listed twice keeps the descriptor of its first mention.
            t = vqxdb_table_find(db, s.type, s.name.c_str());
            if (!t) {
                if (!(t = vqxdb_table_new(s.type, s.name.c_str(), s.info.c_str())))
                    return SYS_ERROR_NOT_ENOUGH_MEMORY;
                if ((rc = vqxdb_table_list_insert(db, t)) != 0) {
                    free(t);
                    return rc;
                }
                fresh = true;
            }
            changed = true;
        }
        bool differs = fresh || strcmp(t->info_buf, s.info.c_str()) != 0 ||
                       t->rec_count != s.rec_count || t->t_min != s.t_min || t->t_max != s.t_max ||
                       t->update_id != s.update_id;
        snprintf(t->info_buf, sizeof t->info_buf, "%s", s.info.c_str());
        t->info = t->info_buf;
        t->rec_count = s.rec_count;
        t->t_min = s.t_min;
        t->t_max = s.t_max;
        t->update_id = s.update_id;
        if (s.id != t->id) id_differs = true;
        if (differs && (rc = vqxdb_fdb_cache_refresh_table(c, t)) != 0) return rc;
    }
    int percent = 100;
    vqxdb_report_progress(db, 2000, 4, &percent);
    if (!ran_out)
        while (next < descs.size())
            descriptor_free(db, descs[next++]);
    if (c->entries->map.size() < n || changed || id_differs) {
        if ((rc = catalogue_load(c, false, nullptr)) != 0) return rc;
    }
    if (vqxdb_fdb_cache_mode(c)) {
        if (n < c->entries->map.size() && (rc = vqxdb_fdb_cache_remove_old_tables(c)) != 0)
            return rc;
        if ((rc = vqxdb_fdb_cache_check_ranges(c)) != 0) return rc;
    }
    if (c->entries_rebuilt || count_differs) {
        for (vqxdb_table_t *t : descriptors(db))
            if ((rc = vqxdb_fdb_cache_refresh_table(c, t)) != 0) return rc;
        c->entries_rebuilt = 0;
    }
    vqxdb_notify_listeners(db);
    return 0;
}

int vqxdb_fdb_cache_refresh_table(vqxdb_fdb_t *c, vqxdb_table_t *t) {
    SYS_LOG_TRACE(0, kTag, "refresh table: %s", t->name);
    // The server's counters: the local steps below write the local ones into the descriptor.
    const cache_counters server(t);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    int rc;
    if (e) {
        t->id = static_cast<uint32_t>(e->id);
        if (server.update_id != e->update_id) {
            if (vqxdb_fdb_cache_mode(c)) {
                // The server's past of the table changed: fetch it again from scratch.
                if (e->rec_count > 0 && !keeps_records(*e) &&
                    (rc = table_delete_records(c, e, 0, INT32_MAX, false, nullptr)) != 0)
                    return rc;
                if ((rc = set_update_id(c, *e, server.update_id)) != 0) return rc;
                server.restore(t);
            }
            newest_invalidate(t);
            e->update_id = server.update_id;
        }
    } else {
        std::string name = t->name, info = t->info_buf;
        int size = 0;
        vqxdb_get_data_size(c->db, t->type, &size);
        vqxdb_table_t *out = nullptr;
        rc = c->db->ops->table_open(c->db, &out, t->type, name.c_str(), info.c_str(), size);
        if (rc != 0) return rc;
        server.restore(t);
        if (!(e = entry_find(c, name.c_str(), t->type))) return 0;
        t->id = static_cast<uint32_t>(e->id);
    }
    e->rec_count = t->rec_count;
    e->t_min = t->t_min;
    e->t_max = t->t_max;
    return 0;
}

int vqxdb_fdb_cache_remove_old_tables(vqxdb_fdb_t *c) {
    vqxdb_t *db = c->db;
    SYS_LOG_TRACE(0, kTag, "vqxdb_fdb_cache_remove_old_tables");
    note_change(c);
    // Bounded: each pass removes one entry or ends the walk.
    for (size_t pass = 0, limit = c->entries->map.size(); pass <= limit; pass++) {
        vqxdb_fdb_table_entry_t *old = nullptr;
        for (auto &kv : c->entries->map)
            if (!local_table(kv.second) && !descriptor_of(c, &kv.second)) {
                old = &kv.second;
                break;
            }
        if (!old) break;
        uint32_t id = static_cast<uint32_t>(old->id);
        ISC_STATUS_ARRAY st;
        txn tx(c, nullptr);
        int rc = tx.start(st);
        if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
        if ((rc = exec(c, tx.tr, sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM tables WHERE id=%u;", id))) !=
            0)
            return rc;
        // A name that is no identifier never became an SQL table.
        bool named = vqxdb_type_has(old->type, VQXDB_TYPE_F_NAMED);
        if ((!named || vqxdb_fdb_identifier_ok(old->name.c_str())) &&
            (rc = exec(c, tx.tr, "DROP TABLE " + sql_table_name(*old) + ";")) != 0)
            return rc;
        if (vqxdb_fdb_cache_mode(c) &&
            (rc = exec(c, tx.tr, sqlf(VQXDB_FDB_SQL_MAX, "DROP TABLE table_cache%u;", id))) != 0)
            return rc;
        if (db->checksums &&
            (rc = vqxdb_fdb_checksum_range_delete(c, old, 0, INT32_MAX, tx.tr)) != 0)
            return rc;
        if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
        c->entries->map.erase({old->type, old->name});
    }
    // The list follows the entries, but the descriptors that stay keep the server's counters.
    for (vqxdb_table_t *t : descriptors(db))
        if (t->type < 0 || t->type > 255 || !entry_find(c, t->name, t->type))
            descriptor_free(db, t);
    for (auto &kv : c->entries->map) {
        if (descriptor_of(c, &kv.second)) continue;
        vqxdb_table_t *t =
            vqxdb_table_new(kv.second.type, kv.second.name.c_str(), kv.second.info.c_str());
        if (!t) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        fill_descriptor(c, t, kv.second);
        int rc = vqxdb_table_list_insert(db, t);
        if (rc != 0) {
            free(t);
            return rc;
        }
    }
    return 0;
}

int vqxdb_fdb_cache_check_ranges(vqxdb_fdb_t *c) {
    SYS_LOG_TRACE(0, kTag, "check ranges");
    int32_t now = static_cast<int32_t>(sys_tick_sec());
    if (now - c->last_range_check < VQXDB_FDB_RANGE_CHECK_PERIOD) return 0;
    c->last_range_check = now;
    bool trimmed = false;
    // Every table is looked at, not only the first: each may have lost its oldest records.
    for (vqxdb_table_t *t : descriptors(c->db)) {
        vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
        if (!e) {
            SYS_LOG_TRACE(0, kTag, "check ranges - missing cache table: %s", t->name);
            continue;
        }
        if (!vqxdb_fdb_cache_mode(c) || e->t_min <= 0 || e->t_min >= t->t_min) continue;
        sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "cache check ranges - delete range from: %s",
                      t->name);
        const cache_counters server(t);
        int rc = table_delete_records(c, e, 0, t->t_min - 1, false, nullptr);
        if (rc != 0) return rc;
        server.restore(t);
        trimmed = true;
    }
    // Empty tables stay: in a cache they are tables not fetched yet, not tables to drop.
    return trimmed ? catalogue_load(c, false, nullptr) : 0;
}

// ---------------------------------------------------------------------------------------------
// Ranges.

int vqxdb_fdb_cache_ranges_get(vqxdb_fdb_t *c, int type, const char *name, int32_t from, int32_t to,
                               list_t *out, isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "get range: %s", name ? name : "");
    vqxdb_fdb_table_entry_t *e = entry_find(c, name, type);
    if (!e) return 0;
    vqxdb_table_t *t = descriptor_of(c, e);
    if (!t) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    std::vector<vqxdb_cache_range_t> rs;
    int rc = ranges_read(c, *e, from, to, &rs, tr);
    if (rc != 0 || !out) return rc;
    for (vqxdb_cache_range_t &r : rs) {
        // Key tables have no time to count by: their ranges count 0.
        if (!untimed_type(type) &&
            (rc = c->db->ops->table_count_range(c->db, t, r.t_min, r.t_max, &r.count)) != 0)
            return rc;
        auto *item = static_cast<vqxdb_cache_range_t *>(malloc(sizeof r));
        if (!item) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        *item = r;
        if (!list_append(out, item)) {
            free(item);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
}

int vqxdb_fdb_cache_range_append(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                 isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "append range: %s", t->name);
    // Nothing is held beyond the server's newest record; 1 marks an open alarm period.
    if (t->t_max == 1) return 0;
    int32_t end = std::min(to, t->t_max);
    if (end < from) return 0;
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    note_change(c);
    return range_insert(c, *e, from, end, tr);
}

int vqxdb_fdb_cache_range_remove(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t t_min, int32_t t_max,
                                 isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "remove range: %s", t->name);
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) {
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    note_change(c);
    newest_invalidate(t);
    return range_delete(c, *e, t_min, t_max, tr);
}

int vqxdb_fdb_cache_ranges_cut(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, int32_t from,
                               int32_t to, isc_tr_handle *tr) {
    std::string a = range_time(from), b = range_time(to);
    std::vector<vqxdb_cache_range_t> rs;
    int rc = select_rows(
        c, tr,
        sqlf(VQXDB_FDB_SQL_MAX,
             "SELECT t_min,t_max FROM table_cache%u WHERE t_min<='%s' AND t_max>='%s' ORDER BY "
             "t_min;",
             static_cast<uint32_t>(e->id), b.c_str(), a.c_str()),
        {{VQXDB_FDB_TIMESTAMP, 0}, {VQXDB_FDB_TIMESTAMP, 0}}, [&](vqxdb_fdb_sqlda_t &d) {
            vqxdb_cache_range_t r{-1, -1, 0};
            vqxdb_fdb_sqlda_get(&d, 0, &r.t_min, 4);
            vqxdb_fdb_sqlda_get(&d, 1, &r.t_max, 4);
            rs.push_back(r);
            return 0;
        });
    if (rc != 0) return rc;
    if (!rs.empty()) note_change(c);
    for (const vqxdb_cache_range_t &r : rs) {
        if ((rc = range_delete(c, *e, r.t_min, r.t_max, tr)) != 0) return rc;
        if (r.t_min < from && (rc = range_insert(c, *e, r.t_min, int64_t{from} - 1, tr)) != 0)
            return rc;
        if (r.t_max > to && (rc = range_insert(c, *e, int64_t{to} + 1, r.t_max, tr)) != 0)
            return rc;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Cache control.

int vqxdb_fdb_cache_update_data(vqxdb_fdb_t *c, const vqxdb_cache_update_t *update) {
    SYS_LOG_TRACE(0, kTag, "cache update data");
    if (!update || !update->packet || (update->count && !update->entries))
        return VQXDB_FDB_E_REFUSED;
    vqxdb_t *db = c->db;
    pbuf_t *pb = update->packet;
    ISC_STATUS_ARRAY st;
    txn tx(c, nullptr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    // The in-memory state of every table touched (counters, and the last alarm period that a
    // later record would continue), restored when the call fails.
    std::map<vqxdb_table_t *, std::pair<cache_counters, vqxdb_fdb_table_entry_t>> before;
    for (uint32_t i = 0; i < update->count && rc == 0; i++) {
        const vqxdb_cache_request_t &req = update->entries[i];
        uint32_t n = 0, m = 0;
        if ((rc = pbuf_get_u32(pb, &n)) != 0 || (rc = pbuf_get_u32(pb, &m)) != 0) break;
        vqxdb_table_t *t = req.name ? vqxdb_table_find(db, req.type, req.name) : nullptr;
        vqxdb_fdb_table_entry_t *e = t ? entry_find(c, t->name, t->type) : nullptr;
        const vqxdb_type_row_t *td = vqxdb_fdb_type_find(req.type);
        if (!e || !td) {
            if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
            rc = VQXDB_FDB_E_REFUSED;
            break;
        }
        list_t records, days;
        list_init(&records, true);
        list_init(&days, true);
        rc = vqxdb_fdb_cache_request_read(pb, n, m, static_cast<size_t>(td->record_size), &records,
                                          &days);
        if (rc == 0) {
            before.emplace(t, std::make_pair(cache_counters(t), *e));
            if (n > 0) rc = records_store(c, t, e, &records, &days, tx.tr);
        }
        if (rc == 0) rc = vqxdb_fdb_cache_range_append(c, t, req.from, req.to, tx.tr);
        if (rc == 0) rc = ranges_merge(c, t, *e, req.from, req.to, tx.tr);
        list_destroy(&records);
        list_destroy(&days);
    }
    if (rc == 0 && (rc = tx.commit(st)) != 0) rc = vqxdb_fdb_fail(c, st, rc);
    if (rc == 0) return 0;
    // Nothing of the call is kept: the transaction is rolled back with its rows.
    vqxdb_fdb_transaction_rollback(c, &tx.own);
    for (auto &kv : before) {
        kv.second.first.restore(kv.first);
        newest_invalidate(kv.first);
        if (vqxdb_fdb_table_entry_t *e = entry_find(c, kv.first->name, kv.first->type)) {
            e->rec_count = kv.second.second.rec_count;
            e->t_min = kv.second.second.t_min;
            e->t_max = kv.second.second.t_max;
            e->scratch = kv.second.second.scratch;
        }
    }
    if (rc == SYS_ERROR_INVALID_DATA) {
        sys_log_print(NULL, SYS_LOG_ERROR, kTag, "cache update data: the packet ends early");
        rc = VQXDB_FDB_E_REFUSED;
    }
    return rc;
}

int vqxdb_fdb_cache_missing_ranges(vqxdb_fdb_t *c, vqxdb_cache_missing_t *missing) {
    SYS_LOG_TRACE(0, kTag, "get missing range");
    if (!missing || (missing->count && !missing->requests)) return VQXDB_FDB_E_REFUSED;
    const uint32_t requests = missing->count;
    missing->out = nullptr;
    missing->count = 0;
    std::vector<vqxdb_cache_request_t> gaps;
    for (uint32_t i = 0; i < requests; i++) {
        const vqxdb_cache_request_t &req = missing->requests[i];
        vqxdb_table_t *t = req.name ? vqxdb_table_find(c->db, req.type, req.name) : nullptr;
        if (!t) continue;
        int64_t end = req.to;
        if (t->t_max != 0 && t->t_max != -1 && t->t_max < end) {
            // An open alarm period (newest time 1) runs until now.
            if (req.type == VQXDB_TYPE_ALARM_PERIOD && t->t_max == 1)
                end = std::min<int64_t>(end, sys_time_now());
            else
                end = t->t_max;
        }
        int64_t j = t->t_min > 0 && t->t_min > req.from ? t->t_min : req.from;
        if (end < j) continue;
        auto gap = [&](int64_t from, int64_t to) {
            vqxdb_cache_request_t g = req;
            g.from = clamp32(from);
            g.to = clamp32(to);
            g.count = 0;
            gaps.push_back(g);
        };
        list_t held;
        list_init(&held, true);
        int rc = vqxdb_fdb_cache_ranges_get(c, req.type, req.name, clamp32(j), clamp32(end), &held,
                                            nullptr);
        if (rc != 0) {
            list_destroy(&held);
            return rc;
        }
        bool closed = false;
        for (list_node_t *node = list_first(&held); node && !closed;
             node = list_node_next(&held, node)) {
            auto *r = static_cast<const vqxdb_cache_range_t *>(list_node_data(&held, node));
            if (r->t_min > end) break;
            if (r->t_max < j) continue;
            if (j < r->t_min) gap(j, int64_t{r->t_min} - 1);
            j = int64_t{r->t_max} + 1;
            closed = r->t_max >= end;
        }
        if (!closed) gap(j, end);
        list_destroy(&held);
    }
    if (!gaps.empty()) {
        missing->out = static_cast<vqxdb_cache_request_t *>(
            malloc(gaps.size() * sizeof(vqxdb_cache_request_t)));
        if (!missing->out) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        memcpy(missing->out, gaps.data(), gaps.size() * sizeof(vqxdb_cache_request_t));
    }
    missing->count = static_cast<uint32_t>(gaps.size());
    return 0;
}

int vqxdb_fdb_file_info(vqxdb_fdb_t *c, uint8_t out[VQXDB_FILE_INFO_SIZE]) {
    vqxdb_file_info_t fi{};
    fi.flags = VQXDB_FILE_INFO_VALID;
    const char *path = c->path ? c->path : (c->db ? c->db->path : nullptr);
    if (path) {
        memcpy(fi.path, path, strnlen(path, sizeof fi.path));
        // The birth time where the file system keeps one; no other time stands in for it.
        struct statx sx {};
        if (statx(AT_FDCWD, path, 0, STATX_SIZE | STATX_BTIME | STATX_MTIME, &sx) == 0) {
            if (sx.stx_mask & STATX_SIZE) {
                fi.size = static_cast<uint32_t>(std::min<uint64_t>(sx.stx_size, UINT32_MAX));
                fi.flags |= VQXDB_FILE_INFO_SIZE_OK;
            }
            if (sx.stx_mask & STATX_BTIME) {
                fi.created = static_cast<uint32_t>(sx.stx_btime.tv_sec);
                fi.flags |= VQXDB_FILE_INFO_TIME_OK;
            }
            if (sx.stx_mask & STATX_MTIME) {
                fi.modified = static_cast<uint32_t>(sx.stx_mtime.tv_sec);
                fi.flags |= VQXDB_FILE_INFO_MTIME_OK;
            }
        }
    }
    fi.flags |= VQXDB_FILE_INFO_FILLED;
    fi.checksums = c->db && c->db->checksums ? 1 : 0;
    fi.generation = c->engine3 ? 3 : 2;
    fi.marker = 1;
    vqxdb_file_info_encode(&fi, out);
    return 0;
}

int vqxdb_fdb_cache_control(vqxdb_t *db, int code, intptr_t, void *data) {
    vqxdb_fdb_t *c = ctx(db);
    switch (code) {
    case VQXDB_CACHE_UPDATE_DATA:
        return vqxdb_fdb_cache_update_data(c, static_cast<const vqxdb_cache_update_t *>(data));
    case VQXDB_CACHE_MISSING_RANGES:
        return vqxdb_fdb_cache_missing_ranges(c, static_cast<vqxdb_cache_missing_t *>(data));
    case VQXDB_CACHE_FILE_INFO:
        if (!data) return VQXDB_FDB_E_REFUSED;
        return vqxdb_fdb_file_info(c, static_cast<uint8_t *>(data));
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The file-information record on the wire.

void vqxdb_file_info_encode(const vqxdb_file_info_t *info, uint8_t out[VQXDB_FILE_INFO_SIZE]) {
    memset(out, 0, VQXDB_FILE_INFO_SIZE);
    vqx::put_le32(out + kInfoFlags, info->flags);
    memcpy(out + kInfoPath, info->path, VQXDB_FILE_INFO_PATH_SIZE);
    vqx::put_le32(out + kInfoSize, info->size);
    vqx::put_le32(out + kInfoCreated, info->created);
    vqx::put_le32(out + kInfoModified, info->modified);
    out[kInfoChecksums] = info->checksums;
    vqx::put_le32(out + kInfoGeneration, info->generation);
    out[kInfoMarker] = info->marker;
}

void vqxdb_file_info_decode(const uint8_t in[VQXDB_FILE_INFO_SIZE], vqxdb_file_info_t *info) {
    *info = vqxdb_file_info_t{};
    info->flags = vqx::get_le32(in + kInfoFlags);
    memcpy(info->path, in + kInfoPath, VQXDB_FILE_INFO_PATH_SIZE);
    info->size = vqx::get_le32(in + kInfoSize);
    info->created = vqx::get_le32(in + kInfoCreated);
    info->modified = vqx::get_le32(in + kInfoModified);
    info->checksums = in[kInfoChecksums];
    info->generation = vqx::get_le32(in + kInfoGeneration);
    info->marker = in[kInfoMarker];
}
