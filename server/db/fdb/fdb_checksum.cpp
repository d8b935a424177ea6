// Per-day checksums: the sum of a day, its row in "checksum", the verification and the calls
// made around every change.
#include "db/fdb/fdb_checksum.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_types.h"
#include "db/record.h"
#include "db/tablelist.h"

using namespace vqx::fdb;

namespace {

constexpr char kCkTag[] = "checksum";
constexpr char kChecksumTable[] = "checksum";
constexpr int32_t kDay = 86400;
constexpr uint64_t kInvalid = UINT64_MAX; // the (-1, -1) marker

// Counts whole days from time 0 and rounds down to the start of one: 90000 gives 86400, and 86400
// gives itself. The remainder of a negative time is zero or negative, so -1 gives 0 and not the
// day before; negative times have to be dealt with before the call.
int32_t day_of(int32_t t) {
    return t - t % kDay;
}

// The last second of a day (the day of 2038-01-19 ends with the last 32-bit time).
int32_t day_end(int32_t day) {
    // The comparison stands before the addition because the last day starts at 2147472000, and
    // adding 86399 to that would overflow a signed 32-bit number.
    return day > INT32_MAX - kDay + 1 ? INT32_MAX : day + kDay - 1;
}

// The fields a type's checksum covers; empty for a type without checksums.
std::span<const vqxdb_checksum_field_t> covered_fields(int type) {
    // An unknown type gets the same empty span as a type without checksums, so one empty() test
    // covers both cases.
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row ? row->checksum : std::span<const vqxdb_checksum_field_t>();
}

// Types whose range readers also return the records that merely overlap a day: their records
// count only in the day of their first time.
bool span_type(int type) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row && (row->read == VQXDB_RANGE_OVERLAP || row->read == VQXDB_RANGE_OVERLAP_OPEN);
}

// ---------------------------------------------------------------------------------------------
// The terms of a checksum. These constants decide every stored value: changing any of them
// makes every checksum in every file invalid.
//
// A number (zero-extended to 64 bits) is shifted left by the five bits of its own value that
// start at the bit offset kShiftSelect[field position]; at most 31 bits, so a 32-bit number
// never loses bits. A text adds each character (a signed byte) times a weight made of the
// character's position, the record's first time and a constant of the field position. The
// table term is the catalogue id as a number of field position kTablePosition.

constexpr unsigned kShiftSelect[8] = {3, 9, 1, 14, 6, 20, 11, 25};
constexpr uint64_t kTextWeight[8] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu,
                                     0x165667B1u, 0xD3A2646Cu, 0xFD7046C5u, 0xB55A4F09u};
// The selector at this position looks at bits 25 to 29, which are zero in an id below 2^25, so
// such an id enters the sum unshifted: id 12 adds 12. Equal records in two tables with such ids
// therefore still give different sums.
constexpr unsigned kTablePosition = 7;

// With v = 40 at position 0, 40 >> 3 is 5 and the term is 40 << 5 = 1280; at position 1 the
// selected bits are zero and the term stays 40. The value is widened before the shift, otherwise
// its high bits would fall out. A zero adds nothing.
uint64_t number_term(uint32_t v, unsigned position) {
    unsigned shift = (v >> kShiftSelect[position % 8]) & 31u;
    return static_cast<uint64_t>(v) << shift;
}

// Reading stops at the first zero byte or at the field's width, so bytes behind the terminator do
// not influence the sum and a text that fills its field needs no terminator. The factor i + 1
// makes the order of the characters count, and the time ties the text to its record.
uint64_t text_term(const uint8_t *p, size_t width, int32_t time, unsigned position) {
    uint64_t sum = 0;
    uint64_t base = kTextWeight[position % 8];
    for (size_t i = 0; i < width && p[i]; i++) {
        uint64_t weight = base * (i + 1) + (static_cast<uint32_t>(time) ^ (i * 0x01000193u));
        // The explicit int8_t keeps the result independent of whether plain char is signed on the
        // platform. A byte of 0xE4 counts as -28, and converted to unsigned it is in effect
        // subtracted modulo 2^64.
        int64_t ch = static_cast<int8_t>(p[i]);
        sum += static_cast<uint64_t>(ch) * weight;
    }
    return sum;
}

// Adds up the terms of one record. A field's position is its index in the type's field list, so
// reordering that list or inserting a field changes the sums just as changing a constant does.
uint64_t record_term(std::span<const vqxdb_checksum_field_t> fields, const uint8_t *r,
                     int32_t time) {
    uint64_t sum = 0;
    for (size_t i = 0; i < fields.size(); i++) {
        const vqxdb_checksum_field_t &f = fields[i];
        unsigned pos = static_cast<unsigned>(i);
        if (f.text) {
            sum += text_term(r + f.offset, f.width, time, pos);
        } else {
            // The number is put together byte by byte, lowest byte first, so neither the alignment
            // of the record nor the byte order of the machine matters: the bytes 2C 01 give 300. A
            // number field may be at most four bytes wide, as v holds 32 bits.
            uint32_t v = 0;
            for (unsigned b = 0; b < f.width; b++)
                v |= static_cast<uint32_t>(r[f.offset + b]) << (8 * b);
            sum += number_term(v, pos);
        }
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Lists of days.

bool day_push(list_t *l, int32_t day) {
    // Each node holds its own allocated copy of the day. The list takes the copy over once the
    // append succeeds; until then it has to be freed here.
    int32_t *p = static_cast<int32_t *>(malloc(sizeof(int32_t)));
    if (!p) return false;
    *p = day;
    if (!list_append(l, p)) {
        free(p);
        return false;
    }
    return true;
}

int32_t day_at(const list_t *l, const list_node_t *n) {
    return *static_cast<const int32_t *>(list_node_data(l, n));
}

// Gives null when no database is attached to the handle; the callers turn a null descriptor into
// VQXDB_FDB_E_REFUSED.
vqxdb_table_t *descriptor(vqxdb_fdb_t *c, const char *name, int type) {
    return c->db ? vqxdb_table_find(c->db, type, name) : nullptr;
}

// Dropping the flag is enough: the next vqxdb_fdb_checksum_day_compute then ignores the kept sum
// and reads the whole day again.
void running_clear(vqxdb_table_t *t) {
    if (vqxdb_fdb_table_state_t *s = table_state(t)) s->sum_valid = 0;
}

// Rows are stored and looked up under this id, so both ways have to go through the same choice:
// the id of the entry if there is one, otherwise that of the descriptor.
int32_t table_id(vqxdb_fdb_t *c, vqxdb_table_t *t) {
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    return e ? e->id : static_cast<int32_t>(t->id);
}

// Used for log messages; a time that cannot be converted gives an empty text instead of an error.
std::string local_day_text(int32_t day) {
    struct tm tm {};
    uint32_t u = static_cast<uint32_t>(day);
    char buf[64] = "";
    if (sys_localtime(&tm, &u) == 0) strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S", &tm);
    return buf;
}

// One row of the checksum table with its two halves joined into the 64-bit sum; kInvalid in value
// marks a day that was already bad when it was last written.
struct stored_row {
    int32_t day;
    uint64_t value;
};

// The condition on the checksum table's rows of one table's days. The days are compared as
// "time_from+0" so that they cannot be sought in the primary key (time_from, id): the engine
// would walk that key over the rows of every table of those days, which at a site of
// thousands of tables made every logging mark read millions of rows; the rows are found by the
// table's id in the index of a table's days instead.
std::string table_days_condition(int32_t id, int32_t first, int32_t last) {
    return sqlf(VQXDB_FDB_SQL_MAX, "id=%d AND time_from+0>='%s' AND time_from+0<='%s'", id,
                time_text(first).c_str(), time_text(last).c_str());
}

// The stored rows of a table's id over whole days around [from, to], ascending.
int stored_rows(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *ck, int32_t id, int32_t from, int32_t to,
                std::vector<stored_row> *out, isc_tr_handle *tr) {
    // The range is widened to whole days because a row carries the start of its day: a request
    // from 90000 on has to find the row at 86400.
    from = day_of(from);
    to = day_end(day_of(to));
    if (time_text(from).empty() || time_text(to).empty()) return SYS_ERROR_INVALID_PARAMETER;
    return select_rows(
        c, tr,
        sqlf(VQXDB_FDB_SQL_MAX,
             "SELECT time_from,id,checksum_lo,checksum_hi FROM table%u WHERE %s ORDER BY "
             "time_from;",
             static_cast<uint32_t>(ck->id), table_days_condition(id, from, to).c_str()),
        {{VQXDB_FDB_TIMESTAMP, 0}, {VQXDB_FDB_LONG, 0}, {VQXDB_FDB_LONG, 0}, {VQXDB_FDB_LONG, 0}},
        [&](vqxdb_fdb_sqlda_t &d) {
            int32_t t = 0;
            // The halves are read crosswise to the column names, exactly as
            // vqxdb_fdb_checksum_day_store writes them: a sum of 0x0000000500000009 has 5 in
            // checksum_lo and 9 in checksum_hi. Changing one side alone would make the stored sums
            // fail verification.
            uint32_t high = 0, low = 0;
            vqxdb_fdb_sqlda_get(&d, 0, &t, 4);
            vqxdb_fdb_sqlda_get(&d, 2, &high, 4);
            vqxdb_fdb_sqlda_get(&d, 3, &low, 4);
            out->push_back({t, static_cast<uint64_t>(high) << 32 | low});
            return 0;
        });
}

// Adds to out the days of data and of rows, ascending and without repeats.
int report_union(const list_t *data, const std::vector<stored_row> &rows, list_t *out) {
    // The days of the rows are first gathered in a list of their own, with neighbouring repeats
    // dropped, because vqxdb_fdb_checksum_days_merge expects ascending input without repeats. Both
    // merges copy the days, so data stays the caller's. The list out has to be ascending or empty
    // on entry.
    list_t tmp;
    list_init(&tmp, true);
    int rc = 0;
    for (const stored_row &r : rows)
        if ((list_count(&tmp) == 0 || *static_cast<int32_t *>(list_last_data(&tmp)) != r.day) &&
            !day_push(&tmp, r.day))
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    if (rc == 0) rc = vqxdb_fdb_checksum_days_merge(&tmp, out);
    if (rc == 0) rc = vqxdb_fdb_checksum_days_merge(const_cast<list_t *>(data), out);
    list_destroy(&tmp);
    return rc;
}

// Announces one day into a change record (days of the same start are announced once).
int announce_into(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t time, isc_tr_handle *tr,
                  uint8_t checksum_flag, vqxdb_fdb_checksum_change_t *change) {
    // Verifies the day as it stands before the change and remembers the result for finish_days. A
    // negative time is no day and is passed over without an error.
    if (time < 0) return 0;
    for (int i = 0; i < change->n; i++)
        if (day_of(change->time[i]) == day_of(time)) return 0;
    uint8_t applies = 0, was_valid = 0;
    int rc = vqxdb_fdb_checksum_day_announce(c, e->type, e->name.c_str(), time, &applies,
                                             &was_valid, tr);
    if (rc != 0) return rc;
    if (!applies || change->n >= 2) return 0;
    change->time[change->n] = time;
    // With checksum_flag at 0 the day is remembered as not valid whatever the verification said,
    // and finish_days will then write the invalid marker in place of a sum.
    change->was_valid[change->n] = checksum_flag ? was_valid : 0;
    change->n++;
    return 0;
}

int finish_days(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                vqxdb_fdb_checksum_change_t *change) {
    // The old row goes first, because finishing a day that has lost its last record writes
    // nothing, and the row would otherwise stay behind. The deletion also drops the running sum,
    // so the day is read afresh. After an error the record keeps its days and the caller gets the
    // code.
    for (int i = 0; i < change->n; i++) {
        int rc = vqxdb_fdb_checksum_day_delete(c, e, change->time[i], tr);
        if (rc == 0)
            rc = vqxdb_fdb_checksum_day_finish(c, e->name.c_str(), e->type, change->time[i], tr,
                                               change->was_valid[i]);
        if (rc != 0) return rc;
    }
    change->n = 0;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool vqxdb_fdb_checksum_applies(vqxdb_fdb_t *c, int type) {
    // The common gate of the functions here: checksums must be switched on in the database, the
    // file's version must be above 13 and the type must have covered fields. Where it says no, the
    // calls around changes do nothing and report success.
    return c && c->db && c->db->checksums && c->version > 13 && !covered_fields(type).empty();
}

namespace {

// A checksum table made before it had the index of a table's days gets it now. Without it
// every append to a table whose day is not verified yet reads the rows of every table's day,
// which at a site of thousands of tables makes a logging mark take minutes. A file that
// refuses the index works on without it.
int checksum_index_ensure(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *ck) {
    uint32_t n = static_cast<uint32_t>(ck->id);
    std::string name = vqxdb_fdb_checksum_index_name(n);
    ISC_STATUS_ARRAY st;
    // The lookup in the system table runs in a transaction of its own, which is committed before
    // the index is created.
    txn t(c, nullptr);
    int rc = t.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    int32_t found = 0;
    rc = select_rows(c, t.tr,
                     sqlf(VQXDB_FDB_SQL_MAX,
                          "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='%s';",
                          name.c_str()),
                     {{VQXDB_FDB_LONG, 0}}, [&](vqxdb_fdb_sqlda_t &d) {
                         vqxdb_fdb_sqlda_get(&d, 0, &found, 4);
                         return 0;
                     });
    if (rc != 0) return rc;
    if ((rc = t.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    if (found > 0) return 0;
    // A failure to create the index is logged and passed over, unless the connection itself is
    // broken; that has to reach the caller, since nothing after it could work.
    if (exec_own(c, vqxdb_fdb_checksum_index_sql(n)) != 0) {
        if (vqxdb_fdb_is_broken(c)) return VQXDB_FDB_E_BROKEN;
        sys_log_print(NULL, SYS_LOG_NOTICE, kCkTag, "checksum table: index of the days not made");
        return 0;
    }
    sys_log_print(NULL, SYS_LOG_NOTICE, kCkTag, "checksum table: index of the days made");
    return 0;
}

} // namespace

// Creates the checksum table if the catalogue has none. An existing table is merely checked for
// its index, so the call can be repeated.
int vqxdb_fdb_checksum_table_ensure(vqxdb_fdb_t *c) {
    if (const vqxdb_fdb_table_entry_t *ck = entry_find(c, kChecksumTable, VQXDB_TYPE_CHECKSUM))
        return checksum_index_ensure(c, ck);
    vqxdb_table_t *t = nullptr;
    return table_create(c, &t, VQXDB_TYPE_CHECKSUM, kChecksumTable, nullptr);
}

// Computes the sum of the day that contains time: the table term plus one term for each record
// that belongs to the day. Addition does not depend on order, so a sum kept in the table's state
// can be continued with newer records instead of reading the whole day again. Success with
// has_data at 0 means that checksums do not apply, the table has no catalogue entry or the day has
// no records.
int vqxdb_fdb_checksum_day_compute(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t time, uint64_t *value,
                                   uint8_t *has_data, isc_tr_handle *tr) {
    *value = 0;
    *has_data = 0;
    if (!t || !vqxdb_fdb_checksum_applies(c, t->type)) return 0;
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e) return 0;
    std::span<const vqxdb_checksum_field_t> fields = covered_fields(t->type);
    if (fields.empty()) return VQXDB_FDB_E_REFUSED;
    vqxdb_fdb_table_state_t *s = table_state(t);
    int32_t d = day_of(time), end = day_end(d);
    // The kept sum covers the records up to sum_newest, so it may be continued only while nothing
    // has been changed at or before that time. The calls around changes clear it for this reason.
    bool running =
        s->sum_valid && s->sum_day == d && !vqxdb_type_has(t->type, VQXDB_TYPE_F_NO_RUNNING_SUM);
    uint64_t sum;
    int32_t newest = 0, from = d;
    bool read = true;
    if (running) {
        sum = static_cast<uint64_t>(s->sum_high) << 32 | s->sum_low;
        *has_data = 1;
        // If the newest counted record is at d + 3600, reading resumes at d + 3601. When the
        // newest time already reaches the end of the day there is nothing to read, and the
        // addition cannot overflow on the last day.
        newest = s->sum_newest;
        if (newest >= end) read = false;
        from = read ? newest + 1 : end;
    } else {
        // Only a fresh sum gets the table term; a continued one already contains it.
        sum = number_term(static_cast<uint32_t>(e->id), kTablePosition);
    }
    list_t records;
    list_init(&records, true);
    int rc = 0;
    if (read) {
        ISC_STATUS_ARRAY st;
        txn tx(c, tr);
        if ((rc = tx.start(st)) != 0) {
            rc = vqxdb_fdb_fail(c, st, rc);
        } else if ((rc = read_records(c, e, from, end, &records, tx.tr)) == 0 &&
                   (rc = tx.commit(st)) != 0) {
            rc = vqxdb_fdb_fail(c, st, rc);
        }
    }
    // After a failed read the kept sum is dropped as well, so the next call starts from the
    // beginning of the day.
    if (rc != 0) {
        list_destroy(&records);
        running_clear(t);
        *value = 0;
        *has_data = 0;
        return rc;
    }
    for (list_node_t *n = list_first(&records); n; n = list_node_next(&records, n)) {
        const uint8_t *r = static_cast<const uint8_t *>(list_node_data(&records, n));
        int32_t first, last;
        vqxdb_record_times(t->type, r, &first, &last);
        if (first > newest) newest = first;
        // A record from 23:50 to 00:10 is returned for both days by the overlapping readers, but
        // its first time lies in the earlier one and it is counted there. Without this test it
        // would enter two sums.
        if (span_type(t->type) && (first < d || first > end)) continue;
        *has_data = 1;
        sum += record_term(fields, r, first);
    }
    list_destroy(&records);
    *value = sum;
    // The state holds one day per table, so computing another day replaces the sum kept before. A
    // day without records, or with none later than time 0, leaves no sum to continue from.
    s->sum_day = d;
    s->sum_newest = newest;
    s->sum_low = static_cast<uint32_t>(sum);
    s->sum_high = static_cast<uint32_t>(sum >> 32);
    s->sum_valid = *has_data && (running || newest > 0);
    return 0;
}

int vqxdb_fdb_checksum_day_store(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t day, uint32_t low,
                                 uint32_t high, isc_tr_handle *tr) {
    // A row's time has to be the exact start of a day, since verification compares it for equality
    // with the days found in the data.
    if (!t || day % kDay != 0) return VQXDB_FDB_E_REFUSED;
    vqxdb_fdb_table_entry_t *ck = entry_find(c, kChecksumTable, VQXDB_TYPE_CHECKSUM);
    if (!ck) return VQXDB_FDB_E_REFUSED;
    // The sum's low half lies at offset 4 (its column checksum_hi), the high half at 8.
    uint8_t rec[16];
    int rc = vqxdb_record_encode(VQXDB_TYPE_CHECKSUM, rec, sizeof rec,
                                 {{"id", static_cast<uint32_t>(table_id(c, t))},
                                  {"checksum_hi", low},
                                  {"checksum_lo", high},
                                  {"time_from", day}});
    return rc != 0 ? rc : store_key_record(c, ck, rec, tr);
}

// Computes and stores the sums of the days touched by [from, to], where -1 leaves a side open.
// Days listed in invalid, which must be ascending, get the invalid marker instead of their sum. A
// day without records is skipped and a row it may still have is left alone, so callers that can
// empty a day delete its row first.
int vqxdb_fdb_checksum_range_store(vqxdb_fdb_t *c, const char *name, int type, int32_t from,
                                   int32_t to, isc_tr_handle *tr, list_t *invalid) {
    if (!vqxdb_fdb_checksum_applies(c, type)) return 0;
    vqxdb_table_t *t = descriptor(c, name, type);
    if (!t) return VQXDB_FDB_E_REFUSED;
    if (from == -1) from = 0;
    if (to == -1) to = INT32_MAX;
    if (from < 0 || to < 0) return VQXDB_FDB_E_REFUSED;
    // A table whose last record is still open keeps the newest time 1 until its next recount
    // (an alarm period): a range ending at that marker ends at no time at all.
    if (to == 1 && from > 1 && vqxdb_type_has(type, VQXDB_TYPE_F_OPEN_MARKER)) to = INT32_MAX;
    // Every day from that of time 0 to that of the last 32-bit time can hold a row.
    const int64_t first = day_of(from), last = day_of(to);
    // Over a long range only the days that hold records are computed (a day without records
    // would be passed over anyway): one grouping query instead of a read per day.
    std::vector<int32_t> days;
    // Up to four days, where last - first is at most 3 * kDay, are tried one by one; from five
    // days on the grouping query picks the days.
    if (last - first > 3 * kDay) {
        list_t with_data;
        list_init(&with_data, true);
        int rc = vqxdb_fdb_checksum_days_with_data(c, t, from, to, &with_data, tr);
        for (list_node_t *n = list_first(&with_data); rc == 0 && n;
             n = list_node_next(&with_data, n))
            if (day_at(&with_data, n) >= first && day_at(&with_data, n) <= last)
                days.push_back(day_at(&with_data, n));
        list_destroy(&with_data);
        if (rc != 0) return rc;
    } else {
        // The counter is 64 bits wide because the step beyond the last day, 2147472000 + 86400, no
        // longer fits into 32 bits and the loop would not end properly.
        for (int64_t d = first; d <= last; d += kDay)
            days.push_back(static_cast<int32_t>(d));
    }
    // Both the days and the invalid list ascend, so one cursor that moves forward is enough to
    // match them.
    list_node_t *inv = invalid ? list_first(invalid) : nullptr;
    for (int32_t d : days) {
        uint64_t value = 0;
        uint8_t has_data = 0;
        int rc = vqxdb_fdb_checksum_day_compute(c, t, d, &value, &has_data, tr);
        if (rc != 0) return rc;
        if (!has_data) continue;
        while (inv && day_at(invalid, inv) < d)
            inv = list_node_next(invalid, inv);
        if (inv && day_at(invalid, inv) == d) {
            // The day was already wrong before the change. Storing its fresh sum would make the
            // damage look verified, so the marker keeps it reported by later verifications.
            value = kInvalid;
            // A day marked invalid must not pass as verified clean from before.
            vqxdb_fdb_table_state_t *s = table_state(t);
            if (s && s->verified_day == d) s->verified_valid = 0;
        }
        rc = vqxdb_fdb_checksum_day_store(c, t, d, static_cast<uint32_t>(value),
                                          static_cast<uint32_t>(value >> 32), tr);
        if (rc != 0) return rc;
    }
    return 0;
}

// Writes the row of one day after a change. A day that was not valid before is handed on as a list
// of one invalid day. The records must be written already, because the sum is read back from the
// table.
int vqxdb_fdb_checksum_day_finish(vqxdb_fdb_t *c, const char *name, int type, int32_t time,
                                  isc_tr_handle *tr, uint8_t was_valid) {
    list_t invalid;
    list_init(&invalid, true);
    int rc = 0;
    if (!was_valid && !day_push(&invalid, day_of(time))) rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    if (rc == 0) rc = vqxdb_fdb_checksum_range_store(c, name, type, time, time, tr, &invalid);
    list_destroy(&invalid);
    return rc;
}

// Verifies the day of a coming change. It has to run before the records are touched, since
// afterwards the stored row no longer matches and a good day would look damaged. On an error
// was_valid stays 0, the cautious answer.
int vqxdb_fdb_checksum_day_announce(vqxdb_fdb_t *c, int type, const char *name, int32_t time,
                                    uint8_t *applies, uint8_t *was_valid, isc_tr_handle *tr) {
    *applies = 0;
    *was_valid = 0;
    if (!vqxdb_fdb_checksum_applies(c, type) || time < 0) return 0;
    vqxdb_table_t *t = descriptor(c, name, type);
    if (!t) return VQXDB_FDB_E_REFUSED;
    *applies = 1;
    list_t days;
    list_init(&days, true);
    // An end of 0 stands for no end: the time 0 is asked as [0, 1], which is the same day.
    int rc = vqxdb_fdb_table_get_data_checksum(c, t, time, time > 0 ? time : 1, &days, tr);
    // The verification lists the days that failed, so an empty list means that the day is good; a
    // day with neither records nor a row also counts as good.
    if (rc == 0) *was_valid = list_count(&days) == 0 ? 1 : 0;
    list_destroy(&days);
    return rc;
}

// Removes the row of one day and forgets the running sum. Without a transaction, or for a type
// without checksums, it does nothing and returns 0.
int vqxdb_fdb_checksum_day_delete(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t time,
                                  isc_tr_handle *tr) {
    if (!tr || !e || !vqxdb_fdb_checksum_applies(c, e->type)) return 0;
    running_clear(descriptor_of(c, e));
    vqxdb_fdb_table_entry_t *ck = entry_find(c, kChecksumTable, VQXDB_TYPE_CHECKSUM);
    if (!ck) return VQXDB_FDB_E_REFUSED;
    int32_t d = day_of(time);
    return exec(c, tr,
                sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM table%u WHERE %s;",
                     static_cast<uint32_t>(ck->id),
                     table_days_condition(e->id, d, day_end(d)).c_str()));
}

// Removes the rows of the days a range deletion empties or cuts at its end. A first day that is
// cut is left out here and handled as an edge: from = 90000 and to = 200000 delete the row at
// 172800, while the one at 86400 stays.
int vqxdb_fdb_checksum_range_delete(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                    int32_t to, isc_tr_handle *tr) {
    if (!tr || !e || !vqxdb_fdb_checksum_applies(c, e->type)) return 0;
    running_clear(descriptor_of(c, e));
    vqxdb_fdb_table_entry_t *ck = entry_find(c, kChecksumTable, VQXDB_TYPE_CHECKSUM);
    if (!ck) return VQXDB_FDB_E_REFUSED;
    if (from < 0) from = 0;
    // Computed in 64 bits, because the day after the last one lies beyond INT32_MAX; first is then
    // greater than last and nothing is deleted.
    int64_t first = from % kDay == 0 ? from : static_cast<int64_t>(day_of(from)) + kDay;
    if (to < 0) to = INT32_MAX;
    int32_t last = day_of(to);
    if (first > last) return 0;
    return exec(c, tr,
                sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM table%u WHERE %s;",
                     static_cast<uint32_t>(ck->id),
                     table_days_condition(e->id, static_cast<int32_t>(first), last).c_str()));
}

// Fills out with the days of the range whose checksum is missing or wrong, ascending; an empty
// list with a result of 0 means that nothing was found. It compares the days that hold records
// with the stored rows and recomputes each such day if their numbers agree.
int vqxdb_fdb_table_get_data_checksum(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                      list_t *out, isc_tr_handle *tr) {
    if (!t || !out) return VQXDB_FDB_E_REFUSED;
    list_clear(out);
    vqxdb_fdb_table_state_t *s = table_state(t);
    // A day that has passed is remembered in the table's state, and a request lying wholly within
    // it is answered without reading records. The day of time 0 does not qualify and is always
    // verified in full.
    if (s->verified_valid && day_of(from) > 0 && day_of(from) == s->verified_day &&
        day_of(to) == s->verified_day)
        return 0;
    if (!vqxdb_fdb_checksum_applies(c, t->type)) return 0;
    ISC_STATUS_ARRAY st;
    txn tx(c, tr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    list_t data;
    list_init(&data, true);
    std::vector<stored_row> rows;
    // A table this handle made and has not written yet has neither days nor rows to compare.
    const bool empty = table_known_empty(c, t, entry_find(c, t->name, t->type));
    if (!empty) rc = vqxdb_fdb_checksum_days_with_data(c, t, from, to, &data, tx.tr);
    if (rc == 0 && !empty) {
        vqxdb_fdb_table_entry_t *ck = entry_find(c, kChecksumTable, VQXDB_TYPE_CHECKSUM);
        if (!ck) {
            SYS_LOG_TRACE(0, kCkTag, "checksum table is missing");
            rc = VQXDB_FDB_E_REFUSED;
        } else {
            rc = stored_rows(c, ck, table_id(c, t), from < 0 ? 0 : from, to < 1 ? INT32_MAX : to,
                             &rows, tx.tr);
            if (rc != 0)
                SYS_LOG_TRACE(0, kCkTag,
                              "vqxdb_fdb_table_get_data_checksum error, table name: <%s>, type "
                              "<%u>",
                              t->name, static_cast<unsigned>(t->type));
        }
        // Days already found are still handed out along with the error, so the caller must look at
        // the result before taking the list as complete. The result of the union is dropped in
        // favour of the first error.
        if (rc != 0) {
            report_union(&data, rows, out);
            list_destroy(&data);
            return rc;
        }
    }
    if (rc != 0) {
        list_destroy(&data);
        return rc;
    }
    // Different numbers mean that some day lacks its row or some row its day. No sum is computed
    // then: data on days 1, 2, 3 with rows for 1 and 3 reports all three, even if the sums of 1
    // and 3 would match.
    if (list_count(&data) != rows.size()) {
        SYS_LOG_TRACE(0, kCkTag, "list count error, table name: <%s>, type <%u>", t->name,
                      static_cast<unsigned>(t->type));
        rc = report_union(&data, rows, out);
        list_destroy(&data);
        if (rc == 0 && (rc = tx.commit(st)) != 0) rc = vqxdb_fdb_fail(c, st, rc);
        return rc;
    }
    size_t cursor = 0;
    bool reported = false;
    // With equal numbers a row without records implies a day without a row, so walking the days of
    // data is enough to notice either. Both sequences ascend and the row cursor moves forward
    // only.
    for (list_node_t *n = list_first(&data); n && rc == 0; n = list_node_next(&data, n)) {
        int32_t d = day_at(&data, n);
        while (cursor < rows.size() && rows[cursor].day < d)
            cursor++;
        bool report = false;
        if (cursor >= rows.size() || rows[cursor].day != d) {
            report = true;
        } else {
            uint64_t value = 0;
            uint8_t has_data = 0;
            // Runs in the same transaction as the two lists. An error here does not end the
            // verification; the day is reported and the loop goes on with the next.
            int crc = vqxdb_fdb_checksum_day_compute(c, t, d, &value, &has_data, tx.tr);
            if (crc != 0) {
                SYS_LOG_TRACE(0, kCkTag,
                              "get_checksum error, time: <%d>, table name: <%s>, type <%u>", d,
                              t->name, static_cast<unsigned>(t->type));
                report = true;
            } else if (!has_data) {
                report = true;
            } else if (rows[cursor].value == kInvalid || rows[cursor].value != value) {
                sys_log_print(NULL, SYS_LOG_WARNING, kCkTag,
                              "checksum error, time: <%s>, table name: <%s>, type <%u>",
                              local_day_text(d).c_str(), t->name, static_cast<unsigned>(t->type));
                if (!day_push(out, d)) rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
                reported = true;
                continue;
            }
        }
        if (report) {
            sys_log_print(NULL, SYS_LOG_WARNING, kCkTag,
                          "value missing, table name: <%s>, type <%u>", t->name,
                          static_cast<unsigned>(t->type));
            if (!day_push(out, d)) rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            reported = true;
        }
    }
    list_destroy(&data);
    if (rc != 0) return rc;
    if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    int64_t now = sys_time_now();
    // The mark is set for the last day of the range when nothing was reported and the end lies
    // less than two hours ahead. An open end such as INT32_MAX therefore clears it instead of
    // marking a day far in the future.
    if (!reported && to > 0 && to < now + 7200) {
        s->verified_valid = 1;
        s->verified_day = day_of(to);
    } else {
        s->verified_valid = 0;
    }
    return 0;
}

// Appends the starts of the days in which the table has records, ascending and without repeats.
// The list is not cleared, so it should come in empty. A table without a catalogue entry or of an
// untimed type adds nothing and is no error.
int vqxdb_fdb_checksum_days_with_data(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                      list_t *out, isc_tr_handle *tr) {
    if (!t || !out) return VQXDB_FDB_E_REFUSED;
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (!e || untimed_type(e->type)) return 0;
    if (from < 0) from = 0;
    // An end of 0 or less means no end here, whereas vqxdb_fdb_checksum_range_store takes only -1
    // that way; callers asking for the day of time 0 have to pass at least 1.
    if (to < 1) to = INT32_MAX;
    int32_t lo = day_of(from);
    int32_t hi = day_end(day_of(to));
    std::string a = time_text(lo), b = time_text(hi);
    if (a.empty() || b.empty()) return SYS_ERROR_INVALID_PARAMETER;
    const char *col = time_column(e->type);
    std::string sql = sqlf(VQXDB_FDB_SQL_MAX,
                           "SELECT EXTRACT(YEAR FROM %s), EXTRACT(MONTH FROM %s), EXTRACT(DAY FROM "
                           "%s) FROM table%u WHERE %s>='%s' AND %s<='%s' GROUP BY EXTRACT(YEAR "
                           "FROM %s), EXTRACT(MONTH FROM %s), EXTRACT(DAY FROM %s) ORDER BY 1;",
                           col, col, col, static_cast<uint32_t>(e->id), col, a.c_str(), col,
                           b.c_str(), col, col, col);
    std::vector<int32_t> days;
    ISC_STATUS_ARRAY st;
    txn tx(c, tr);
    int rc = tx.start(st);
    if (rc != 0) return vqxdb_fdb_fail(c, st, rc);
    rc = select_rows(
        c, tx.tr, sql, {{VQXDB_FDB_SHORT, 0}, {VQXDB_FDB_SHORT, 0}, {VQXDB_FDB_SHORT, 0}},
        [&](vqxdb_fdb_sqlda_t &d) {
            // EXTRACT yields 16-bit numbers for year, month and day, hence the two-byte reads into
            // int16_t.
            int16_t y = 0, m = 0, dd = 0;
            vqxdb_fdb_sqlda_get(&d, 0, &y, 2);
            vqxdb_fdb_sqlda_get(&d, 1, &m, 2);
            vqxdb_fdb_sqlda_get(&d, 2, &dd, 2);
            uint32_t v = conv_date_to_time(static_cast<unsigned>(y), static_cast<unsigned>(m),
                                           static_cast<unsigned>(dd), 0, 0, 0);
            // A date outside the range of the conversion is left out of the list, since no day
            // start could stand for it.
            if (v != conv_invalid_time) days.push_back(static_cast<int32_t>(v));
            return 0;
        });
    if (rc != 0) return rc;
    if ((rc = tx.commit(st)) != 0) return vqxdb_fdb_fail(c, st, rc);
    // The statement orders by year only; the days are put in order here.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    for (int32_t d : days)
        if (!day_push(out, d)) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return 0;
}

// Finds the earliest first time and the latest last time of a list; the records may come in any
// order. The flag lets the first record set both, otherwise the initial 0 would win as the
// minimum. A null or empty list gives 0 and 0.
int vqxdb_fdb_checksum_list_span(vqxdb_fdb_t *, int type, list_t *records, int32_t *first,
                                 int32_t *last) {
    *first = *last = 0;
    bool any = false;
    for (list_node_t *n = records ? list_first(records) : nullptr; n;
         n = list_node_next(records, n)) {
        int32_t f, l;
        vqxdb_record_times(type, list_node_data(records, n), &f, &l);
        // An end of 0 belongs to a record without an end, which then counts up to its start: (100,
        // 0) and (50, 80) give the span 50 to 100.
        if (l == 0) l = f;
        if (!any || f < *first) *first = f;
        if (!any || l > *last) *last = l;
        any = true;
    }
    return 0;
}

// Inserts copies of a's days into b where they are missing; a is not changed. Both must ascend and
// a must be free of repeats, because the cursor stays behind an inserted day. Merging 1, 3, 5 into
// 3, 4 puts 1 before 3, skips 3 and appends 5.
int vqxdb_fdb_checksum_days_merge(list_t *a, list_t *b) {
    if (!a || !b) return VQXDB_FDB_E_REFUSED;
    list_node_t *pos = list_first(b);
    for (list_node_t *n = list_first(a); n; n = list_node_next(a, n)) {
        int32_t d = day_at(a, n);
        while (pos && day_at(b, pos) < d)
            pos = list_node_next(b, pos);
        if (pos && day_at(b, pos) == d) continue;
        int32_t *p = static_cast<int32_t *>(malloc(sizeof(int32_t)));
        if (!p) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        *p = d;
        // Without a position every day of b is smaller, so the new one goes to the end. If memory
        // runs out, b keeps the days inserted so far.
        if (!(pos ? list_insert_before(b, pos, p) : list_append(b, p))) {
            free(p);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Calls around changes.

int vqxdb_fdb_checksum_change_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, const void *record,
                                    isc_tr_handle *tr, bool bookkeeping, bool end_day,
                                    uint8_t checksum_flag, vqxdb_fdb_checksum_change_t *change) {
    // Emptied first, so that vqxdb_fdb_checksum_change_end has nothing to do when there is no
    // record or checksums do not apply.
    change->n = 0;
    if (!record) return 0;
    int32_t first, last;
    vqxdb_record_times(e->type, record, &first, &last);
    int rc = 0;
    if (bookkeeping && vqxdb_fdb_checksum_applies(c, e->type)) {
        // A record can touch two days, that of its start and that of its end. The second is
        // announced if the record has an end other than its start and either the caller asks for
        // it or the type is not bound to its first day; an end of 0 is no time.
        rc = announce_into(c, e, first, tr, checksum_flag, change);
        if (rc == 0 && last != first && last != 0 &&
            (end_day || !vqxdb_type_has(e->type, VQXDB_TYPE_F_FIRST_DAY)))
            rc = announce_into(c, e, last, tr, checksum_flag, change);
    }
    // After the announcements, which compute their days afresh: the running sum must not
    // survive a write that lands among the records it has already counted.
    if (first <= e->t_max) running_clear(descriptor_of(c, e));
    return rc;
}

// Belongs after the write and in the same transaction; it rewrites the rows of the days collected
// by vqxdb_fdb_checksum_change_begin.
int vqxdb_fdb_checksum_change_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                  vqxdb_fdb_checksum_change_t *change) {
    return finish_days(c, e, tr, change);
}

// Announces the days just outside a range that is about to be deleted, as these may keep records.
// For 90000 to 200000 the times 89999 and 200001 are asked, which lie in the days 86400 and
// 172800. An open side has no edge, and leaving out INT32_MAX keeps to + 1 from overflowing.
int vqxdb_fdb_checksum_range_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                   int32_t to, isc_tr_handle *tr,
                                   vqxdb_fdb_checksum_change_t *edges) {
    edges->n = 0;
    if (!vqxdb_fdb_checksum_applies(c, e->type)) return 0;
    int rc = from > 0 ? announce_into(c, e, from - 1, tr, 1, edges) : 0;
    if (rc == 0 && to >= 0 && to < INT32_MAX) rc = announce_into(c, e, to + 1, tr, 1, edges);
    return rc;
}

// Called once the records are gone: first the rows in the range are removed, then the edge days
// get new ones from the records they still have.
int vqxdb_fdb_checksum_range_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                 int32_t to, isc_tr_handle *tr,
                                 vqxdb_fdb_checksum_change_t *edges) {
    int rc = vqxdb_fdb_checksum_range_delete(c, e, from, to, tr);
    // An edge day may have lost all its records: its row goes before it is finished, or the
    // stale row would be reported forever.
    return rc != 0 ? rc : finish_days(c, e, tr, edges);
}

// A deletion by range can take records that began on a day before the range, and it is that day's
// sum which loses them. This collects the start days of the affected records while they can still
// be read. Deleting the whole table needs no such list and returns at once.
int vqxdb_fdb_checksum_spans_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from,
                                   int32_t to, isc_tr_handle *tr, vqxdb_fdb_checksum_days_t *days) {
    days->time.clear();
    days->was_valid.clear();
    if (!vqxdb_type_has(e->type, VQXDB_TYPE_F_DELETE_SPANS) ||
        !vqxdb_fdb_checksum_applies(c, e->type) || (from <= 0 && to == INT32_MAX))
        return 0;
    list_t records;
    list_init(&records, true);
    // Records deleted by their end (info packs), which may be 0 (still open) whatever their
    // start: all records from `from` on are read, and those ending or beginning in the range
    // taken.
    bool by_end = vqxdb_type_row(e->type)->range_delete == VQXDB_RANGE_BY_END;
    int rc = read_records(c, e, from, by_end ? INT32_MAX : to, &records, tr);
    std::vector<int32_t> seen;
    for (list_node_t *n = list_first(&records); rc == 0 && n; n = list_node_next(&records, n)) {
        int32_t first, last;
        vqxdb_record_times(e->type, list_node_data(&records, n), &first, &last);
        // For the range 50 to 200 a record from 100 with an open end of 0 is taken for its start,
        // while one from 10 to 300 has neither time in the range and is passed over.
        if (by_end && !(last >= from && last <= to) && !(first >= from && first <= to)) continue;
        // Each start day is announced once, however many records share it; a start below 1 names
        // no usable day.
        if (first < 1 || std::find(seen.begin(), seen.end(), day_of(first)) != seen.end()) continue;
        seen.push_back(day_of(first));
        uint8_t applies = 0, was_valid = 0;
        rc = vqxdb_fdb_checksum_day_announce(c, e->type, e->name.c_str(), first, &applies,
                                             &was_valid, tr);
        if (rc == 0 && applies) {
            days->time.push_back(first);
            days->was_valid.push_back(was_valid);
        }
    }
    list_destroy(&records);
    return rc;
}

// Finishes the days like finish_days does, but for a list of any length. The list is emptied only
// after every day has succeeded.
int vqxdb_fdb_checksum_spans_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                 vqxdb_fdb_checksum_days_t *days) {
    for (size_t i = 0; i < days->time.size(); i++) {
        int rc = vqxdb_fdb_checksum_day_delete(c, e, days->time[i], tr);
        if (rc == 0)
            rc = vqxdb_fdb_checksum_day_finish(c, e->name.c_str(), e->type, days->time[i], tr,
                                               days->was_valid[i]);
        if (rc != 0) return rc;
    }
    days->time.clear();
    days->was_valid.clear();
    return 0;
}

// Verifies the days from the earliest to the latest time of a list before it is written, and keeps
// the span and the bad days for vqxdb_fdb_checksum_list_end. The bad days are also merged into
// caller_days if it is given, which must be ascending. A list lying wholly after t_max leaves the
// running sum usable, so the end call can read just the new records.
int vqxdb_fdb_checksum_list_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, list_t *records,
                                  isc_tr_handle *tr, list_t *caller_days,
                                  vqxdb_fdb_checksum_span_t *span) {
    list_clear(&span->invalid);
    span->applies = false;
    int32_t first = 0, last = 0;
    vqxdb_fdb_checksum_list_span(c, e->type, records, &first, &last);
    int rc = 0;
    vqxdb_table_t *t = descriptor_of(c, e);
    if (vqxdb_fdb_checksum_applies(c, e->type) && list_count(records) > 0) {
        if (!t) return VQXDB_FDB_E_REFUSED;
        span->applies = true;
        span->first = first;
        span->last = last;
        rc = vqxdb_fdb_table_get_data_checksum(c, t, first, last, &span->invalid, tr);
        if (rc == 0 && caller_days) rc = vqxdb_fdb_checksum_days_merge(&span->invalid, caller_days);
    }
    // After the verification, as for a single record.
    if (list_count(records) > 0 && first <= e->t_max) running_clear(t);
    return rc;
}

// Stores the sums of the span after the write, with the marker for days that were bad before. No
// rows are deleted here, so a day left without records would keep its old one.
int vqxdb_fdb_checksum_list_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                vqxdb_fdb_checksum_span_t *span) {
    if (!span->applies) return 0;
    return vqxdb_fdb_checksum_range_store(c, e->name.c_str(), e->type, span->first, span->last, tr,
                                          &span->invalid);
}

// Prepares a change to periods that begin at first_open and may still be open. Their end is not
// known, so the verification runs from that start to the end of time; a start of 0 or less means
// that there is nothing to do.
int vqxdb_fdb_checksum_periods_begin(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t first_open,
                                     isc_tr_handle *tr, vqxdb_fdb_checksum_span_t *span) {
    list_clear(&span->invalid);
    span->applies = false;
    if (!vqxdb_fdb_checksum_applies(c, e->type) || first_open <= 0) return 0;
    vqxdb_table_t *t = descriptor_of(c, e);
    if (!t) return VQXDB_FDB_E_REFUSED;
    span->applies = true;
    span->first = first_open;
    // The rows are later rewritten up to one day ahead of now. The addition is made in 64 bits and
    // capped, so it cannot wrap at the end of the 32-bit range.
    int64_t end = static_cast<int64_t>(sys_time_now()) + kDay;
    span->last = end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
    return vqxdb_fdb_table_get_data_checksum(c, t, first_open, INT32_MAX - 1, &span->invalid, tr);
}

int vqxdb_fdb_checksum_periods_end(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr,
                                   vqxdb_fdb_checksum_span_t *span) {
    return vqxdb_fdb_checksum_list_end(c, e, tr, span);
}

// Verifies the days a read is about to cover and lists the bad ones in days; a caller that passes
// no list gets no verification. A negative start becomes 0 and an end of 0 or less becomes open.
// When it returns early, days is left as it was.
int vqxdb_fdb_checksum_read_verify(vqxdb_fdb_t *c, vqxdb_table_t *t, int32_t from, int32_t to,
                                   list_t *days, isc_tr_handle *tr) {
    if (!days || !t || !vqxdb_fdb_checksum_applies(c, t->type)) return 0;
    // A measurement read that starts after the newest record reads nothing and checks nothing.
    vqxdb_fdb_table_entry_t *e = entry_find(c, t->name, t->type);
    if (t->type == VQXDB_TYPE_DATA && e && e->t_max > 0 && from > e->t_max) return 0;
    return vqxdb_fdb_table_get_data_checksum(c, t, from < 0 ? 0 : from, to <= 0 ? INT32_MAX : to,
                                             days, tr);
}

// Without checksums for the type a rename is always allowed; with them the checksum table has to
// exist.
bool vqxdb_fdb_checksum_rename_allowed(vqxdb_fdb_t *c, int type) {
    return !vqxdb_fdb_checksum_applies(c, type) ||
           entry_find(c, kChecksumTable, VQXDB_TYPE_CHECKSUM);
}
