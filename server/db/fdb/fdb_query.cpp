// Pack, note and serial-number queries of the Firebird backend and the upkeep of the device
// serial-number locks.
#include "db/fdb/fdb_query.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_internal.h"
#include "db/record.h"
#include "db/tablelist.h"

using namespace vqx::fdb;

namespace {

// Pack rows written somewhat before or after their info pack's span are still found.
constexpr int64_t kFilterWidening = 5184000; // 60 days
constexpr int32_t kSnListAge = 31536000;     // 365 days
constexpr size_t kInfoPackSqlMax = 800;      // the info-pack statement and its id list
constexpr size_t kIdListMax = 492;
constexpr size_t kInfoPackSqlSpare = 60;
// A clean-up acts once per pass; a table in any sane state needs far fewer.
constexpr int kCleanUpPassMax = 4096;
// select_rows ends its fetch loop on any non-zero answer of the row function: this one means
// "enough rows", not a failure.
constexpr int kStopFetch = -1;

int time_sql(int32_t t, std::string *out) {
    char buf[32];
    int rc = vqxdb_fdb_time_text(t, buf, sizeof buf);
    if (rc == 0) *out = buf;
    return rc;
}

int32_t clamp_time(int64_t t) {
    return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}

int append_copy(list_t *out, const void *rec, size_t size) {
    void *p = malloc(size);
    if (!p) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    memcpy(p, rec, size);
    if (!list_append(out, p)) {
        free(p);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

// Text of a fixed-width record field, cut at its terminator or at width - 1 characters.
std::string field_text(const uint8_t *r, size_t off, size_t width) {
    const char *p = reinterpret_cast<const char *>(r + off);
    return std::string(p, strnlen(p, width - 1));
}

std::string field_text(const uint8_t *r, const vqxdb_field_t *f) {
    return field_text(r, f->offset, f->width);
}

// Runs body(tr) in the caller's transaction or one of its own, for a query that answers the
// list out: on any failure out is emptied.
template <typename Body>
int list_in_txn(vqxdb_fdb_t *c, isc_tr_handle *caller, list_t *out, Body body) {
    ISC_STATUS_ARRAY st;
    txn t(c, caller);
    int rc = t.start(st);
    if (rc != 0) rc = vqxdb_fdb_fail(c, st, rc);
    if (rc == 0) rc = body(t.tr);
    if (rc == 0 && (rc = t.commit(st)) != 0) rc = vqxdb_fdb_fail(c, st, rc);
    if (rc != 0) list_clear(out);
    return rc;
}

// Runs a select in the caller's transaction or one of its own; every row is decoded into a
// zeroed record of the given size and appended to out. On failure out is emptied.
template <typename Decode>
int select_records(vqxdb_fdb_t *c, isc_tr_handle *caller, const std::string &sql,
                   std::initializer_list<vqxdb_fdb_column_t> cols, size_t size, Decode decode,
                   list_t *out) {
    return list_in_txn(c, caller, out, [&](isc_tr_handle *tr) {
        std::vector<uint8_t> rec(size);
        return select_rows(c, tr, sql, cols, [&](vqxdb_fdb_sqlda_t &d) {
            std::fill(rec.begin(), rec.end(), 0);
            decode(d, rec.data());
            return append_copy(out, rec.data(), size);
        });
    });
}

// Record layouts (offsets of the type's fixed record).
void decode_pack(const vqxdb_fdb_sqlda_t &d, uint8_t *r) {
    vqxdb_fdb_sqlda_get(&d, 0, r, 4);        // t
    vqxdb_fdb_sqlda_get(&d, 1, r + 4, 4);    // pack_id
    vqxdb_fdb_sqlda_get(&d, 2, r + 8, 64);   // key
    vqxdb_fdb_sqlda_get(&d, 3, r + 72, 256); // data
}
const std::initializer_list<vqxdb_fdb_column_t> kPackColumns = {{VQXDB_FDB_TIMESTAMP, 0},
                                                                {VQXDB_FDB_LONG, 0},
                                                                {VQXDB_FDB_VARYING, 64},
                                                                {VQXDB_FDB_VARYING, 256}};

void decode_info_pack(const vqxdb_fdb_sqlda_t &d, uint8_t *r) {
    vqxdb_fdb_sqlda_get(&d, 0, r, 4);      // id
    vqxdb_fdb_sqlda_get(&d, 1, r + 4, 2);  // type
    vqxdb_fdb_sqlda_get(&d, 2, r + 6, 4);  // time_from
    vqxdb_fdb_sqlda_get(&d, 3, r + 10, 4); // time_to (0: not ended)
}
const std::initializer_list<vqxdb_fdb_column_t> kInfoPackColumns = {
    {VQXDB_FDB_LONG, 0}, {VQXDB_FDB_SHORT, 0}, {VQXDB_FDB_TIMESTAMP, 0}, {VQXDB_FDB_TIMESTAMP, 0}};

void decode_note_entity(const vqxdb_fdb_sqlda_t &d, uint8_t *r) {
    vqxdb_fdb_sqlda_get(&d, 0, r, 4);         // note_id
    vqxdb_fdb_sqlda_get(&d, 1, r + 4, 128);   // key
    vqxdb_fdb_sqlda_get(&d, 2, r + 132, 512); // data
}
const std::initializer_list<vqxdb_fdb_column_t> kNoteEntityColumns = {
    {VQXDB_FDB_LONG, 0}, {VQXDB_FDB_VARYING, 128}, {VQXDB_FDB_VARYING, 512}};

void decode_note(const vqxdb_fdb_sqlda_t &d, uint8_t *r) {
    vqxdb_fdb_sqlda_get(&d, 0, r, 4);       // id
    vqxdb_fdb_sqlda_get(&d, 1, r + 68, 4);  // t
    vqxdb_fdb_sqlda_get(&d, 2, r + 72, 4);  // time_from
    vqxdb_fdb_sqlda_get(&d, 3, r + 76, 4);  // time_to
    vqxdb_fdb_sqlda_get(&d, 4, r + 4, 64);  // name
    vqxdb_fdb_sqlda_get(&d, 5, r + 80, 80); // device
}
const std::initializer_list<vqxdb_fdb_column_t> kNoteColumns = {
    {VQXDB_FDB_LONG, 0},      {VQXDB_FDB_TIMESTAMP, 0}, {VQXDB_FDB_TIMESTAMP, 0},
    {VQXDB_FDB_TIMESTAMP, 0}, {VQXDB_FDB_VARYING, 64},  {VQXDB_FDB_VARYING, 80}};

// A field of the serial-number lock record.
const vqxdb_field_t *lock_field(const char *column) {
    return vqxdb_type_field(vqxdb_type_row(VQXDB_TYPE_SN_LOCK), column);
}

// The text without the blanks around it, as the lock readers return stored texts.
std::string trimmed(const std::string &text) {
    size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// A serial-number lock: the device (type and serial number) that was the source of a table's
// data from start to end. An end of 0 is open and counts as the latest time. Its texts are
// taken without the blanks around them, whether they come from a record given to the writer or
// from the table, so that a lock and its stored row compare equal.
struct sn_lock {
    int32_t start = 0;
    int32_t end = 0;
    std::string type, sn;

    static sn_lock decode(const void *record) {
        const uint8_t *r = static_cast<const uint8_t *>(record);
        sn_lock l;
        l.start = static_cast<int32_t>(vqxdb_field_get(lock_field("time_start"), r));
        l.end = static_cast<int32_t>(vqxdb_field_get(lock_field("time_end"), r));
        l.type = trimmed(field_text(r, lock_field("device_type")));
        l.sn = trimmed(field_text(r, lock_field("device_sn")));
        return l;
    }
    void encode(uint8_t *r) const {
        vqxdb_record_encode(VQXDB_TYPE_SN_LOCK, r, VQXDB_FDB_SN_LOCK_SIZE,
                            {{"time_start", start},
                             {"time_end", end},
                             {"device_type", type.c_str()},
                             {"device_sn", sn.c_str()}});
    }
    int32_t last() const { return end == 0 ? INT32_MAX : end; }
    bool same_device(const sn_lock &o) const { return type == o.type && sn == o.sn; }
};

// Reads the locks of a table that overlap [from, to], ordered by their end.
int read_locks(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to,
               isc_tr_handle *tr, std::vector<sn_lock> *out) {
    out->clear();
    list_t rows;
    list_init(&rows, true);
    int rc = read_records(c, e, from, to, &rows, tr);
    if (rc == 0)
        for (list_node_t *n = list_first(&rows); n; n = list_node_next(&rows, n))
            out->push_back(sn_lock::decode(list_node_data(&rows, n)));
    list_destroy(&rows);
    return rc;
}

// Stores one lock with the single-record writer, in the clean-up's transaction and without
// touching the catalogue row (the clean-up recounts once at its end). valid tells whether the
// day checksums of the range verified clean; the writer keeps no per-call checksum flag yet.
int store_lock(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const sn_lock &l, isc_tr_handle *tr,
               bool valid) {
    (void)valid;
    uint8_t rec[VQXDB_FDB_SN_LOCK_SIZE];
    l.encode(rec);
    uint8_t not_new = 0;
    return append_data(c, e, rec, tr, &not_new, false);
}

int delete_lock(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const sn_lock &l, isc_tr_handle *tr) {
    uint8_t rec[VQXDB_FDB_SN_LOCK_SIZE];
    l.encode(rec);
    return vqxdb_fdb_device_sn_lock_delete(c, e, rec, tr);
}

// The clean-up stores locks through the single-record writer, which runs the clean-up after
// each store; those nested runs are skipped: the outer walk reads the table again after every
// action and so sees what they would.
thread_local int clean_up_depth = 0;

struct depth_guard {
    depth_guard() { clean_up_depth++; }
    ~depth_guard() { clean_up_depth--; }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Packs and info packs.

int vqxdb_fdb_table_get_pack(vqxdb_t *db, vqxdb_table_t *table, uint32_t pack_id, const char *key,
                             list_t *out, intptr_t) {
    vqxdb_fdb_t *c = ctx(db);
    if (!table || !out) return VQXDB_FDB_E_REFUSED;
    const vqxdb_fdb_table_entry_t *e = entry_find(c, table->name, VQXDB_TYPE_PACK);
    if (!e) return 0;
    uint32_t id = static_cast<uint32_t>(e->id);
    std::string sql =
        key && *key
            ? sqlf(VQXDB_FDB_SQL_MAX,
                   "SELECT t,pack_id,key_col,data_col FROM table%u WHERE key_col='%s' AND "
                   "pack_id=%d ORDER BY t;",
                   id, quoted(key).c_str(), static_cast<int32_t>(pack_id))
            : sqlf(VQXDB_FDB_SQL_MAX,
                   "SELECT t,pack_id,key_col,data_col FROM table%u WHERE pack_id=%d ORDER BY t;",
                   id, static_cast<int32_t>(pack_id));
    return select_records(c, nullptr, sql, kPackColumns, VQXDB_FDB_PACK_SIZE, decode_pack, out);
}

namespace {

// The largest text a filter's value binds (its field and the pattern's escapes and wildcards).
constexpr int kFilterValueMax = 1024;

// One text parameter of a statement: a descriptor of one nullable VARYING holding the text.
struct text_parameter {
    explicit text_parameter(const std::string &text)
        : da(static_cast<XSQLDA *>(calloc(1, XSQLDA_LENGTH(1)))), data(2 + text.size())
    {
        if (!da) return;
        const auto length = static_cast<ISC_USHORT>(text.size());
        memcpy(data.data(), &length, sizeof length);
        memcpy(data.data() + 2, text.data(), text.size());
        da->version = SQLDA_VERSION1;
        da->sqln = da->sqld = 1;
        XSQLVAR &v = da->sqlvar[0];
        v.sqltype = VQXDB_FDB_VARYING + 1;
        v.sqllen = static_cast<ISC_SHORT>(text.size());
        v.sqldata = data.data();
        v.sqlind = &not_null;
    }
    ~text_parameter() { free(da); }
    text_parameter(const text_parameter &) = delete;
    text_parameter &operator=(const text_parameter &) = delete;

    XSQLDA *da;
    std::vector<char> data;
    ISC_SHORT not_null = 0;
};

// select_records with the statement's one parameter (a "?" of the text) bound to a text.
template <typename Decode>
int select_records_bound(vqxdb_fdb_t *c, const std::string &sql, const std::string &value,
                         std::initializer_list<vqxdb_fdb_column_t> cols, size_t size, Decode decode,
                         list_t *out) {
    if (value.size() > static_cast<size_t>(kFilterValueMax)) return VQXDB_FDB_E_REFUSED;
    text_parameter parameter(value);
    if (!parameter.da) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return list_in_txn(c, nullptr, out, [&](isc_tr_handle *tr) {
        ISC_STATUS_ARRAY st;
        vqxdb_fdb_sqlda_t d{};
        int rc = vqxdb_fdb_sqlda_create(c, &d, static_cast<int>(cols.size()), st, tr, sql.c_str(), 0);
        if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
        for (const vqxdb_fdb_column_t &col : cols)
            if ((rc = vqxdb_fdb_sqlda_add_column(&d, col.type, col.length)) != 0) break;
        if (rc == 0 && c->api->dsql_execute(st, tr, &d.stmt, 1, parameter.da) != 0) {
            vqxdb_fdb_report_error(c, st);
            vqxdb_fdb_mark_broken(c);
            rc = VQXDB_FDB_E_BROKEN;
        }
        if (rc == 0) {
            std::vector<uint8_t> rec(size);
            ISC_STATUS f;
            while ((f = c->api->dsql_fetch(st, &d.stmt, 1, d.da)) == 0) {
                std::fill(rec.begin(), rec.end(), 0);
                decode(d, rec.data());
                if ((rc = append_copy(out, rec.data(), size)) != 0) break;
            }
            if (rc == 0 && (rc = vqxdb_fdb_fetch_end(c, f)) != 0) rc = vqxdb_fdb_fail(c, st, rc);
        }
        ISC_STATUS_ARRAY st2;
        vqxdb_fdb_sqlda_free(c, &d, st2);
        return rc;
    });
}

} // namespace

int vqxdb_fdb_pack_filter_select(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *packs, int32_t from,
                                 int32_t to, const vqxdb_info_pack_filter_t *filter, list_t *out) {
    const uint8_t *f = reinterpret_cast<const uint8_t *>(filter);
    std::string key = quoted(field_text(f, 0, sizeof filter->key).c_str());
    std::string value = field_text(f, sizeof filter->key, sizeof filter->value);
    uint32_t id = static_cast<uint32_t>(packs->id);
    // The key is the caller's; the value (an operator's text: a cargo name, a device id) is
    // bound as the statement's parameter, never part of its text.
    std::string sql;
    std::string bound;
    const std::string parameter =
        "CAST(? AS VARCHAR(" + std::to_string(kFilterValueMax) + "))";
    switch (filter->mode) {
    case VQXDB_INFO_PACK_FILTER_DIFFERS:
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "SELECT t,pack_id,key_col,data_col FROM table%u WHERE key_col LIKE '%s%%' and "
                   "data_col!=%s",
                   id, key.c_str(), parameter.c_str());
        bound = value;
        break;
    case VQXDB_INFO_PACK_FILTER_EQUALS:
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "SELECT t,pack_id,key_col,data_col FROM table%u WHERE key_col LIKE '%s%%' and "
                   "data_col=%s",
                   id, key.c_str(), parameter.c_str());
        bound = value;
        break;
    default:
    {
        // A blank matches any one character; letters match regardless of case; every other
        // character matches itself only (the pattern's own "%", "_" and the escape character
        // are escaped: an operator's text is no pattern).
        bound = "%";
        for (char ch : value) {
            if (ch == '%' || ch == '_' || ch == '\\') bound += '\\';
            if (ch == ' ') ch = '_';
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            bound += ch;
        }
        bound += '%';
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "SELECT t,pack_id,key_col,data_col FROM table%u WHERE key_col LIKE '%s%%' and "
                   "UPPER(data_col) LIKE %s ESCAPE '\\'",
                   id, key.c_str(), parameter.c_str());
        break;
    }
    }
    std::string t;
    if (from > 0) {
        int rc = time_sql(clamp_time(from - kFilterWidening), &t);
        if (rc != 0) return rc;
        sql += " AND t>='" + t + "'";
    }
    if (to > 0) {
        int rc = time_sql(clamp_time(to + kFilterWidening), &t);
        if (rc != 0) return rc;
        sql += " AND t<='" + t + "'";
    }
    sql += " ORDER BY t;";
    return select_records_bound(c, sql, bound, kPackColumns, VQXDB_FDB_PACK_SIZE, decode_pack, out);
}

int vqxdb_fdb_table_get_info_pack_filtered(vqxdb_t *db, vqxdb_table_t *table, uint32_t id,
                                           int32_t from, int32_t to, list_t *filters, list_t *out,
                                           uint8_t *truncated, intptr_t) {
    vqxdb_fdb_t *c = ctx(db);
    uint8_t truncated_local = 0;
    if (!truncated) truncated = &truncated_local;
    *truncated = 0;
    if (!table || !out) return VQXDB_FDB_E_REFUSED;
    const vqxdb_fdb_table_entry_t *e = entry_find(c, table->name, VQXDB_TYPE_INFO_PACK);
    if (!e) return 0;

    // Candidate ids: those of the first filter's pack rows that every further filter also has.
    const vqxdb_fdb_table_entry_t *packs = entry_find(c, table->name, VQXDB_TYPE_PACK);
    bool filtered = filters && list_count(filters) > 0 && packs;
    std::vector<int32_t> candidates;
    if (filtered) {
        bool first = true;
        for (list_node_t *n = list_first(filters); n; n = list_node_next(filters, n)) {
            const auto *f =
                static_cast<const vqxdb_info_pack_filter_t *>(list_node_data(filters, n));
            list_t rows;
            list_init(&rows, true);
            int rc = vqxdb_fdb_pack_filter_select(c, packs, from, to, f, &rows);
            std::set<int32_t> ids;
            for (list_node_t *r = list_first(&rows); r; r = list_node_next(&rows, r)) {
                int32_t pack_id = static_cast<int32_t>(
                    vqxdb_field_get(vqxdb_type_field(vqxdb_type_row(VQXDB_TYPE_PACK), "pack_id"),
                                    list_node_data(&rows, r)));
                if (first && ids.count(pack_id) == 0) candidates.push_back(pack_id);
                ids.insert(pack_id);
            }
            list_destroy(&rows);
            if (rc != 0) {
                list_clear(out);
                return rc;
            }
            if (ids.empty()) return 0;
            if (!first)
                candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                                [&](int32_t v) { return ids.count(v) == 0; }),
                                 candidates.end());
            first = false;
            if (candidates.empty()) return 0;
        }
    }

    std::string sql = sqlf(kInfoPackSqlMax, "SELECT id,type,time_from,time_to FROM table%u ",
                           static_cast<uint32_t>(e->id));
    const char *joiner = "WHERE ";
    auto condition = [&](const std::string &text) {
        sql += joiner;
        sql += text;
        joiner = "AND ";
    };
    std::string a, b;
    int rc;
    if (from > 0) {
        if ((rc = time_sql(from, &a)) != 0 || (rc = time_sql(0, &b)) != 0) return rc;
        // Open packs have time_to 0.
        condition("(time_to>='" + a + "' OR time_to='" + b + "') ");
    }
    if (to > 0) {
        if ((rc = time_sql(to, &a)) != 0) return rc;
        condition("time_from<='" + a + "' ");
    }
    if (id != 0) condition("id='" + std::to_string(static_cast<int32_t>(id)) + "' ");
    if (filtered) {
        // Integers only; the list is cut where the statement would outgrow its buffer.
        std::string list;
        const size_t frame = strlen("AND id in () ");
        for (int32_t v : candidates) {
            list += std::to_string(v) + ",";
            if (list.size() > kIdListMax ||
                sql.size() + frame + list.size() + kInfoPackSqlSpare > kInfoPackSqlMax) {
                *truncated = 1;
                break;
            }
        }
        list.pop_back();
        condition("id in (" + list + ") ");
    }
    sql += " ORDER BY time_to DESC;";

    return list_in_txn(c, nullptr, out, [&](isc_tr_handle *tr) {
        int rows = 0;
        uint8_t rec[VQXDB_FDB_INFO_PACK_SIZE];
        int r = select_rows(c, tr, sql, kInfoPackColumns, [&](vqxdb_fdb_sqlda_t &d) {
            if (rows == VQXDB_FDB_INFO_PACK_MAX) {
                *truncated = 1;
                return kStopFetch;
            }
            rows++;
            memset(rec, 0, sizeof rec);
            decode_info_pack(d, rec);
            return append_copy(out, rec, sizeof rec);
        });
        return r == kStopFetch ? 0 : r;
    });
}

// ---------------------------------------------------------------------------------------------
// Notes and note entities.

int vqxdb_fdb_table_get_note_entity(vqxdb_t *db, vqxdb_table_t *table, uint32_t note_id,
                                    const char *key, list_t *out, intptr_t arg) {
    vqxdb_fdb_t *c = ctx(db);
    if (arg) *reinterpret_cast<uint8_t *>(arg) = 1;
    if (!table || !out) return VQXDB_FDB_E_REFUSED;
    const vqxdb_fdb_table_entry_t *e = entry_find(c, table->name, VQXDB_TYPE_NOTE_ENTITY);
    if (!e) return 0;
    uint32_t n = static_cast<uint32_t>(e->id);
    int32_t note = static_cast<int32_t>(note_id);
    bool has_key = key && *key;
    std::string k = quoted(has_key ? key : "");
    std::string sql;
    if (has_key && note != 0)
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "SELECT note_id,TRIM(key_col),TRIM(data_col) FROM table%u WHERE key_col='%s' "
                   "AND note_id=%d ORDER BY note_id;",
                   n, k.c_str(), note);
    else if (note != 0)
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "SELECT note_id,TRIM(key_col),TRIM(data_col) FROM table%u WHERE note_id=%d "
                   "ORDER BY key_col;",
                   n, note);
    else
        sql = sqlf(VQXDB_FDB_SQL_RECORD_MAX,
                   "SELECT note_id,TRIM(key_col),TRIM(data_col) FROM table%u WHERE key_col='%s' "
                   "ORDER BY note_id;",
                   n, k.c_str());
    return select_records(c, nullptr, sql, kNoteEntityColumns, VQXDB_FDB_NOTE_ENTITY_SIZE,
                          decode_note_entity, out);
}

int vqxdb_fdb_table_get_note_entity_by_time(vqxdb_t *db, vqxdb_table_t *table, int32_t from,
                                            int32_t to, list_t *out, intptr_t) {
    vqxdb_fdb_t *c = ctx(db);
    if (!table || !out) return VQXDB_FDB_E_REFUSED;
    const vqxdb_fdb_table_entry_t *notes = entry_find(c, table->name, VQXDB_TYPE_NOTE);
    const vqxdb_fdb_table_entry_t *entities = entry_find(c, table->name, VQXDB_TYPE_NOTE_ENTITY);
    if (!notes || !entities) return 0;
    std::string a, b;
    int rc;
    if ((rc = time_sql(from, &a)) != 0 || (rc = time_sql(to, &b)) != 0) return rc;
    uint32_t n = static_cast<uint32_t>(entities->id), m = static_cast<uint32_t>(notes->id);
    std::string sql = sqlf(VQXDB_FDB_SQL_MAX,
                           "SELECT note_id,TRIM(key_col),TRIM(data_col) FROM table%u JOIN "
                           "table%u ON table%u.note_id=table%u.id WHERE table%u.time_to>='%s' "
                           "AND table%u.time_from<='%s' ORDER BY note_id;",
                           n, m, n, m, m, a.c_str(), m, b.c_str());
    return select_records(c, nullptr, sql, kNoteEntityColumns, VQXDB_FDB_NOTE_ENTITY_SIZE,
                          decode_note_entity, out);
}

int vqxdb_fdb_table_get_note_info(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                                  list_t *out, intptr_t) {
    vqxdb_fdb_t *c = ctx(db);
    if (!table || !out) return VQXDB_FDB_E_REFUSED;
    const vqxdb_fdb_table_entry_t *e = entry_find(c, table->name, VQXDB_TYPE_NOTE);
    if (!e) return 0;
    std::string a, b;
    int rc;
    if ((rc = time_sql(from, &a)) != 0 || (rc = time_sql(to, &b)) != 0) return rc;
    std::string sql = sqlf(VQXDB_FDB_SQL_MAX,
                           "SELECT id,t,time_from,time_to,TRIM(name),TRIM(device) FROM table%u "
                           "WHERE time_to>='%s' AND time_from<='%s' ORDER BY t;",
                           static_cast<uint32_t>(e->id), a.c_str(), b.c_str());
    rc = select_records(c, nullptr, sql, kNoteColumns, VQXDB_FDB_NOTE_SIZE, decode_note, out);
    if (rc != 0) SYS_LOG_TRACE(0, kTag, "vqxdb_fdb_table_get_note_info error");
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Serial-number list and alarm action ids.

int vqxdb_fdb_get_device_sn_list(vqxdb_t *db, const char *prefix, list_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    if (!out) return VQXDB_FDB_E_REFUSED;
    if (!prefix) prefix = "";
    size_t plen = strlen(prefix);
    int32_t since = clamp_time(static_cast<int64_t>(sys_time_now()) - kSnListAge);
    return list_in_txn(c, nullptr, out, [&](isc_tr_handle *tr) {
        vqxdb_iter_t it;
        // The list is ordered by type, then name: the matching type 25 tables follow each other.
        for (vqxdb_table_t *d = vqxdb_table_find_prefix(db, VQXDB_TYPE_SN_LOCK, prefix, &it);
             d && d->type == VQXDB_TYPE_SN_LOCK && strncmp(d->name, prefix, plen) == 0;
             d = vqxdb_table_next(db, &it)) {
            vqxdb_fdb_table_entry_t *e = entry_find(c, d->name, VQXDB_TYPE_SN_LOCK);
            if (!e) continue;
            list_t locks;
            list_init(&locks, true);
            int rc = read_records(c, e, since, INT32_MAX, &locks, tr);
            if (rc == 0 && list_count(&locks) > 0) {
                vqxdb_device_sn_entry_t entry{};
                snprintf(entry.name, sizeof entry.name, "%s", d->name);
                memcpy(entry.lock, list_last_data(&locks), sizeof entry.lock);
                rc = append_copy(out, &entry, sizeof entry);
            }
            list_destroy(&locks);
            if (rc != 0) return rc;
        }
        return 0;
    });
}

int vqxdb_fdb_get_alarm_action_max_id(vqxdb_t *db, uint32_t *out) {
    vqxdb_fdb_t *c = ctx(db);
    *out = 10;
    // Alarm events carry action ids from schema version 19 on.
    if (c->version < 19) return 0;
    ISC_STATUS_ARRAY st;
    txn t(c, nullptr);
    int rc = t.start(st);
    if (rc != 0) rc = vqxdb_fdb_fail(c, st, rc);
    for (auto it = c->entries->map.begin(); rc == 0 && it != c->entries->map.end(); ++it) {
        if (it->second.type != VQXDB_TYPE_ALARM) continue;
        uint32_t max = 0; // a table without rows gives NULL, read as 0
        rc = select_rows(c, t.tr,
                         sqlf(VQXDB_FDB_SQL_MAX, "SELECT MAX(alarm_active_id) FROM table%u;",
                              static_cast<uint32_t>(it->second.id)),
                         {{VQXDB_FDB_LONG, 0}},
                         [&](vqxdb_fdb_sqlda_t &d) { return vqxdb_fdb_sqlda_get(&d, 0, &max, 4); });
        if (rc == 0 && max > *out) *out = max;
    }
    if (rc == 0 && (rc = t.commit(st)) != 0) rc = vqxdb_fdb_fail(c, st, rc);
    if (rc != 0) SYS_LOG_TRACE(0, kTag, "vqxdb_fdb_get_alarm_action_max_id error");
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Single rows for the writer.

namespace {

// The row of table e with the given id, decoded into out (size bytes, zeroed first; left zero
// when there is none), in the caller's transaction. sql(n) is the select for table n.
template <typename Sql, typename Decode>
int row_by_id(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr, void *out,
              size_t size, Sql sql, std::initializer_list<vqxdb_fdb_column_t> cols, Decode decode) {
    if (!out) return VQXDB_FDB_E_REFUSED;
    memset(out, 0, size);
    if (!tr || !e) return VQXDB_FDB_E_REFUSED;
    return select_rows(c, tr, sql(static_cast<uint32_t>(e->id)), cols, [&](vqxdb_fdb_sqlda_t &d) {
        decode(d, static_cast<uint8_t *>(out));
        return 0;
    });
}

} // namespace

int vqxdb_fdb_info_pack_by_id(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, int32_t id,
                              isc_tr_handle *tr, void *out) {
    return row_by_id(
        c, e, tr, out, VQXDB_FDB_INFO_PACK_SIZE,
        [id](uint32_t n) {
            return sqlf(VQXDB_FDB_SQL_MAX,
                        "SELECT id,type,time_from,time_to FROM table%u WHERE id=%d;", n, id);
        },
        kInfoPackColumns, decode_info_pack);
}

int vqxdb_fdb_note_by_id(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, int32_t id,
                         isc_tr_handle *tr, void *out) {
    return row_by_id(
        c, e, tr, out, VQXDB_FDB_NOTE_SIZE,
        [id](uint32_t n) {
            return sqlf(VQXDB_FDB_SQL_MAX,
                        "SELECT id,t,time_from,time_to,name,device FROM table%u WHERE id=%d", n,
                        id);
        },
        kNoteColumns, decode_note);
}

// ---------------------------------------------------------------------------------------------
// Serial-number locks.

int vqxdb_fdb_device_sn_lock_find(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                  isc_tr_handle *tr, void *found_lock, uint8_t *found) {
    *found = 0;
    if (found_lock) memset(found_lock, 0, VQXDB_FDB_SN_LOCK_SIZE);
    sn_lock n = sn_lock::decode(lock);
    ISC_STATUS_ARRAY st;
    txn t(c, tr);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    std::vector<sn_lock> locks;
    if ((rc = read_locks(c, e, n.start, INT32_MAX, t.tr, &locks)) != 0) return rc;
    for (auto it = locks.rbegin(); it != locks.rend(); ++it) {
        if (!it->same_device(n)) continue;
        if (found_lock) it->encode(static_cast<uint8_t *>(found_lock));
        *found = 1;
        break;
    }
    rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int vqxdb_fdb_device_sn_lock_covered(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                     isc_tr_handle *tr, uint8_t *covered) {
    *covered = 0;
    if (!e || e->type != VQXDB_TYPE_SN_LOCK) return 0;
    uint8_t rec[VQXDB_FDB_SN_LOCK_SIZE];
    uint8_t found = 0;
    int rc = vqxdb_fdb_device_sn_lock_find(c, e, lock, tr, rec, &found);
    if (rc != 0 || !found) return rc;
    sn_lock n = sn_lock::decode(lock), l = sn_lock::decode(rec);
    if (l.start <= n.start && l.last() >= n.last()) *covered = 1;
    return 0;
}

int vqxdb_fdb_device_sn_lock_delete(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                    isc_tr_handle *tr) {
    SYS_LOG_TRACE(0, kTag, "delete range");
    note_change(c);
    sn_lock l = sn_lock::decode(lock);
    ISC_STATUS_ARRAY st;
    txn t(c, tr);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    uint8_t applies = 0, was_valid = 0;
    if (c->db->checksums &&
        (rc = vqxdb_fdb_checksum_day_announce(c, VQXDB_TYPE_SN_LOCK, e->name.c_str(), l.start,
                                              &applies, &was_valid, t.tr)) != 0)
        return rc;
    // An open lock is stored with the latest time as its end; its texts may have been stored
    // with blanks around them.
    std::string a, b;
    if ((rc = time_sql(l.start, &a)) != 0 || (rc = time_sql(l.last(), &b)) != 0) return rc;
    std::string sql = sqlf(VQXDB_FDB_SQL_MAX,
                           "DELETE FROM table%u WHERE time_start='%s' AND time_end='%s' AND "
                           "TRIM(device_type)='%s' AND TRIM(device_sn)='%s';",
                           static_cast<uint32_t>(e->id), a.c_str(), b.c_str(),
                           quoted(l.type.c_str()).c_str(), quoted(l.sn.c_str()).c_str());
    newest_invalidate(descriptor_of(c, e));
    if ((rc = exec(c, t.tr, sql)) != 0) return rc;
    if (!vqxdb_fdb_cache_mode(c) && (rc = table_next_update_id(c, e, t.tr)) != 0) return rc;
    if ((rc = table_update_info(c, e, t.tr)) != 0) return rc;
    if (applies) {
        if ((rc = vqxdb_fdb_checksum_day_delete(c, e, l.start, t.tr)) != 0) return rc;
        if ((rc = vqxdb_fdb_checksum_day_finish(c, e->name.c_str(), VQXDB_TYPE_SN_LOCK, l.start,
                                                t.tr, was_valid)) != 0)
            return rc;
    }
    rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int vqxdb_fdb_clean_up_device_sn_lock(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *lock,
                                      isc_tr_handle *tr) {
    if (!e || e->type != VQXDB_TYPE_SN_LOCK || clean_up_depth > 0) return 0;
    depth_guard guard;
    sn_lock n = sn_lock::decode(lock);
    n.end = n.last();
    ISC_STATUS_ARRAY st;
    txn t(c, tr);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    bool changed = false;
    for (int pass = 0;; pass++) {
        if (pass == kCleanUpPassMax) {
            sys_log_print(NULL, SYS_LOG_ERROR, kTag, "serial-number locks of %s do not settle",
                          e->name.c_str());
            return VQXDB_FDB_E_REFUSED;
        }
        const int32_t s = n.start, end = n.end;
        SYS_LOG_TRACE(0, kTag,
                      "vqxdb_fdb_clean_up_device_sn_lock: type:%s, sn:%s, from:%lu, to:%lu",
                      n.type.c_str(), n.sn.c_str(), static_cast<unsigned long>(s),
                      static_cast<unsigned long>(end));
        // Touching locks (one second apart) are read as well: those of the same device merge.
        int32_t from = s < 2 ? s : s - 1, to = end == INT32_MAX ? end : end + 1;
        bool valid = true;
        vqxdb_table_t *d = descriptor_of(c, e);
        if (d && vqxdb_fdb_checksum_applies(c, VQXDB_TYPE_SN_LOCK)) {
            list_t days;
            list_init(&days, true);
            valid = vqxdb_fdb_table_get_data_checksum(c, d, from, to, &days, t.tr) == 0 &&
                    list_count(&days) == 0;
            list_destroy(&days);
        }
        std::vector<sn_lock> locks;
        if ((rc = read_locks(c, e, from, to, t.tr, &locks)) != 0) return rc;
        bool acted = false;
        for (const sn_lock &r : locks) {
            if (r.same_device(n) && r.start == s && r.end == end) continue; // the new lock
            // What is stored once r is gone. The start is the table's key: a lock of another
            // device holding the new lock's start kept the new one from being stored, so it is
            // stored now in r's place.
            std::vector<sn_lock> keep;
            if (s <= r.start && r.end <= end) {
                // Inside the new lock: gone, whoever's it was.
                if (r.start == s) keep.push_back(n);
            } else if (r.same_device(n)) {
                if ((rc = delete_lock(c, e, n, t.tr)) != 0) return rc;
                n.start = std::min(r.start, s);
                n.end = std::max(r.end, end);
                keep.push_back(n);
            } else if (r.end < s || r.start > end) {
                continue; // another device's lock beside the new one
            } else if (r.start < s) {
                sn_lock head = r;
                head.end = s - 1;
                keep.push_back(head);
                if (r.end > end) {
                    sn_lock tail = r;
                    tail.start = end + 1;
                    keep.push_back(tail);
                }
            } else {
                // Starts inside the new lock, or with it, and ends after it.
                if (r.start == s) keep.push_back(n);
                sn_lock tail = r;
                tail.start = end + 1;
                keep.push_back(tail);
            }
            if ((rc = delete_lock(c, e, r, t.tr)) != 0) return rc;
            for (const sn_lock &k : keep)
                if ((rc = store_lock(c, e, k, t.tr, valid)) != 0) return rc;
            if (!keep.empty()) changed = true;
            acted = true;
            break;
        }
        if (!acted) break;
    }
    if (changed && (rc = table_update_info(c, e, t.tr)) != 0) return rc;
    rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}
