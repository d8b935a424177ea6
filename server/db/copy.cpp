/*
 * Copies tables from one database handle to another, decides whether one database holds the
 * records of another for a time range, and counts records in a range. A full copy and a comparison
 * both start from a snapshot of table keys and look each table up again when its turn comes.
 * Copying a table flushes the source's buffers, checks the time span, then locks the destination,
 * reads the range and appends it together with the entries of info packs or notes. Comparing
 * applies the same range cuts to spans that copying may have shortened, so a partial copy can
 * still count as equal.
 */
#include "db/copy.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "db/buffered.h"
#include "db/table_types.h"
#include "db/tablelist.h"

namespace {


// A range end of 0 or below is open; spans are cut to this instead.
constexpr int32_t kOpenEnd = INT32_MAX;

// Record offsets of the types whose records carry a time span (little-endian fields).
constexpr int kPeriodStart = 0, kPeriodEnd = 4, kPeriodStatus = 8, kPeriodSize = 95; // type 15
// The span follows six leading bytes, the first four of which are the id read_children uses, and
// fills the record to its end: 6 + 4 + 4 = 14. Offsets 6 and 10 are not multiples of four, so
// these fields are read through get_i32 and not through an int32_t pointer.
constexpr int kPackSpanStart = 6, kPackSpanEnd = 10, kInfoPackSize = 14;             // type 23
constexpr int kLockStart = 0, kLockEnd = 4, kLockSize = 72;                          // type 25
// Key and data lie back to back: 8 + 64 = 72 and 72 + 256 = 328, the record size. A change to one
// width moves the others.
constexpr int kPackKey = 8, kPackKeyWidth = 64, kPackData = 72, kPackDataWidth = 256;
constexpr int kPackSize = 328;       // type 24
constexpr int kMaxSpanRecord = 1024; // the largest record compared on copies

// Ties a list to a scope, so that the many early returns below still destroy it. Copying is
// deleted because two owners would destroy the same nodes twice.
struct owned_list {
    list_t l;
    owned_list() { list_init(&l, true); }
    ~owned_list() { list_destroy(&l); }
    owned_list(const owned_list &) = delete;
    owned_list &operator=(const owned_list &) = delete;
};

int32_t get_i32(const uint8_t *p, int off) {
    return static_cast<int32_t>(vqx::get_le32(p + off));
}

void set_i32(uint8_t *p, int off, int32_t v) {
    vqx::put_le32(p + off, static_cast<uint32_t>(v));
}

int32_t range_end(int32_t to) {
    return to > 0 ? to : kOpenEnd;
}

bool never_copied(int type) {
    return vqxdb_type_has(type, VQXDB_TYPE_F_NOT_COPIED);
}

// Info packs and notes come with a table of entries of the same name.
int child_type(int type) {
    // An unknown type and a type without entries both give 0, which callers take as "no child
    // table".
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row != nullptr ? row->child_type : 0;
}

// Folds an empty info text into null, so the destination table is opened with one form for "no
// info".
const char *info_of(const vqxdb_table_t *t) {
    return t->info != nullptr && t->info[0] != 0 ? t->info : nullptr;
}

using table_key = std::pair<int, std::string>;

// The source's tables as they stand now: flushing buffers may add tables while a copy runs.
std::vector<table_key> table_keys(vqxdb_t *db) {
    // Names are copied, so no table pointer is held while the list is worked through. Growing the
    // vector may throw std::bad_alloc; both callers turn that into an error code.
    std::vector<table_key> keys;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr; t = vqxdb_table_next(db, &it))
        keys.emplace_back(t->type, t->name);
    return keys;
}

// Maps done/total onto the range first..last: with first 10, last 60 and 3 of 5 tables done it
// reports 10 + 50 * 3 / 5 = 40. The product is taken in 64 bits so it cannot overflow. A callback
// without a user pointer is not called, and of its results only VQXDB_E_CANCELLED counts.
int report(const vqxdb_copy_progress_t *p, size_t done, size_t total) {
    if (p == nullptr || p->callback == nullptr || p->user == nullptr) return 0;
    int percent = p->first;
    if (p->first < p->last && total > 0)
        percent =
            p->first + static_cast<int>(static_cast<int64_t>(p->last - p->first) *
                                        static_cast<int64_t>(done) / static_cast<int64_t>(total));
    return p->callback(p->user, 1, percent, 0, nullptr) == VQXDB_E_CANCELLED ? VQXDB_E_CANCELLED
                                                                             : 0;
}

// The entries (packs or note entities) of the info packs or notes read from a table.
int read_children(vqxdb_t *db, const vqxdb_table_t *t, list_t *records, list_t *out,
                  vqxdb_table_t **child) {
    *child = vqxdb_table_find(db, child_type(t->type), t->name);
    // A missing child table is no error: out stays empty, and callers treat the parents as having
    // no entries.
    if (*child == nullptr) return 0;
    list_node_t *node = list_first(records);
    while (node != nullptr) {
        auto rec = static_cast<const uint8_t *>(list_next(records, &node));
        // The parent's first four bytes are the id under which its entries are fetched; the calls
        // share the one list out.
        int32_t id = get_i32(rec, 0);
        int rc = t->type == VQXDB_TYPE_INFO_PACK
                     ? vqxdb_table_get_pack(db, *child, static_cast<uint32_t>(id), nullptr, out, 0)
                     : vqxdb_table_get_note_entity(db, *child, static_cast<uint32_t>(id), nullptr,
                                                   out, 0);
        if (rc != 0) return rc;
    }
    return 0;
}

// Oldest and newest time of a table, fetched from its store when the descriptor lacks them.
int table_span(vqxdb_t *db, vqxdb_table_t *t, int32_t *oldest, int32_t *newest) {
    int rc = vqxdb_table_get_time_max(db, t, newest);
    if (rc == 0) rc = vqxdb_table_get_time_min(db, t, oldest);
    return rc;
}

// Writes the records already read from the source into the locked destination.
int copy_records(vqxdb_t *dst, vqxdb_t *src, vqxdb_table_t *t, vqxdb_table_t *dt, int32_t from,
                 int32_t to, list_t *records, list_t *checksums) {
    if (list_count(records) == 0) return 0;
    if (t->type == VQXDB_TYPE_SN_LOCK) {
        // A lock is cut to the copied range: the destination holds no data outside it.
        list_node_t *node = list_first(records);
        while (node != nullptr) {
            auto rec = static_cast<uint8_t *>(list_next(records, &node));
            // With a range of 100 to 500, a lock of 50 to 900 is stored as 100 to 500. With an
            // open range the end keeps its value. The records are changed in place, which is fine
            // because they are this copy's own list.
            set_i32(rec, kLockStart, std::max(get_i32(rec, kLockStart), from));
            set_i32(rec, kLockEnd, std::min(get_i32(rec, kLockEnd), range_end(to)));
        }
    }
    owned_list children;
    vqxdb_table_t *child = nullptr;
    if (child_type(t->type) != 0) {
        int rc = read_children(src, t, records, &children.l, &child);
        if (rc != 0) return rc;
        // Packs or notes without any entry carry nothing worth keeping.
        if (list_count(&children.l) == 0) return 0;
    }
    // Parents go in before their entries. For types without a child table, child is still null and
    // the work ends here.
    int rc = vqxdb_table_append_list_raw(dst, dt, records, checksums);
    if (rc != 0 || child == nullptr) return rc;
    vqxdb_table_t *dchild = nullptr;
    rc = vqxdb_table_open(dst, &dchild, child->type, child->name, info_of(child));
    if (rc == 0) rc = vqxdb_table_append_list_raw(dst, dchild, &children.l, nullptr);
    return rc;
}

// Copies one table's records of the range. Only the destination is locked here, and once that lock
// is taken every path runs through the one unlock at the end.
int copy_table(vqxdb_t *dst, vqxdb_t *src, vqxdb_table_t *t, int32_t from, int32_t to) {
    if (never_copied(t->type)) return 0;
    // Records still waiting in the source's buffers must reach the store first, or the span check
    // and the read below would miss them.
    int rc = vqxdb_buffer_flush(src, t->name);
    if (rc != 0) return rc;
    int32_t oldest = -1, newest = -1;
    rc = table_span(src, t, &oldest, &newest);
    if (rc != 0) return rc;
    // A table without a usable newest time cannot be ruled out by its span, so it goes on to the
    // read.
    if (newest > 0) {
        // A period still open is always copied (its newest time is 1 in a cached list).
        bool open_period = t->type == VQXDB_TYPE_ALARM_PERIOD && newest == 1;
        // Without the exception for open periods, a newest time of 1 would lie before nearly any
        // from and the table would be skipped.
        if (!open_period && ((to > 0 && oldest > to) || newest < from)) return 0;
    }

    rc = vqxdb_lock(dst, true);
    if (rc != 0) return rc;
    vqxdb_table_t *dt = nullptr;
    rc = vqxdb_table_open(dst, &dt, t->type, t->name, info_of(t));
    if (rc == 0 && dt == nullptr) rc = VQXDB_E_ARGUMENT;
    bool skip = false;
    if (rc == 0 && std::strcmp(dst->ops->prefix, "fdb:") != 0) {
        // An export only gets the records it does not have yet; a Firebird file takes the
        // whole range again and drops the duplicates itself.
        int32_t have = -1;
        rc = vqxdb_table_get_time_max(dst, dt, &have);
        if (rc == 0 && have != -1 && have > from) {
            // Adding 1 to INT32_MAX would overflow, and no later time exists, so the table is left
            // alone. Otherwise the copy resumes just after the newest record: with from 500 and a
            // newest time of 1000 it reads from 1001.
            if (have == kOpenEnd)
                skip = true;
            else
                from = have + 1;
        }
    }
    if (rc == 0 && !skip) {
        owned_list records, checksums;
        rc = vqxdb_table_read(src, t, from, to, &records.l, &checksums.l);
        if (rc == 0) rc = copy_records(dst, src, t, dt, from, to, &records.l, &checksums.l);
    }
    int urc = vqxdb_unlock(dst);
    if (rc != 0)
        sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag, "copy of table %s failed: error %d", t->name,
                      rc);
    // The copy's own error wins; a failing unlock is reported only when the copy went well.
    return rc != 0 ? rc : urc;
}

// Both ends are inclusive: a table spanning 100 to 200 overlaps a range starting at 200, but not
// one starting at 201. A to of 0 or below sets no upper limit.
bool overlaps(int32_t oldest, int32_t newest, int32_t from, int32_t to) {
    return !((to > 0 && oldest > to) || newest < from);
}

// Whether some info pack or note of the range has entries.
int has_children(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, bool *any) {
    *any = false;
    owned_list records, children;
    int rc = vqxdb_table_read(db, t, from, to, &records.l, nullptr);
    vqxdb_table_t *child = nullptr;
    // Stays false when the child table is missing or the read fails, so callers must look at the
    // return code first.
    if (rc == 0) rc = read_children(db, t, &records.l, &children.l, &child);
    *any = rc == 0 && list_count(&children.l) > 0;
    return rc;
}

// Cuts the span of b to [from, to], then a's span to [from, to] and to b's cut span.
void cut_spans(uint8_t *a, uint8_t *b, int start, int end, int32_t from, int32_t to) {
    // The result is not symmetric: a may reach further than b, but not fall short of it. For the
    // range 100 to 200, b = 50..180 becomes 100..180 and a = 90..250 is cut to the same, so they
    // match. With a = 120..150 nothing is widened, and the two still differ.
    int32_t bs = std::max(get_i32(b, start), from);
    int32_t be = std::min(get_i32(b, end), range_end(to));
    int32_t as = std::max(std::max(get_i32(a, start), from), bs);
    int32_t ae = std::min(std::min(get_i32(a, end), range_end(to)), be);
    set_i32(b, start, bs);
    set_i32(b, end, be);
    set_i32(a, start, as);
    set_i32(a, end, ae);
}

// A "time_from" entry of a pack is raised to from, a "time_to" entry lowered to to.
void cut_pack_entry(uint8_t *rec, int32_t from, int32_t to) {
    // The extra byte keeps the text terminated when the key fills all 64 characters.
    char key[kPackKeyWidth + 1] = {};
    std::memcpy(key, rec + kPackKey, kPackKeyWidth);
    bool is_from = std::strcmp(key, "time_from") == 0;
    bool is_to = std::strcmp(key, "time_to") == 0;
    if (!is_from && !is_to) return;
    char data[kPackDataWidth + 1] = {};
    std::memcpy(data, rec + kPackData, kPackDataWidth);
    // The time is stored as decimal text; text that is no number reads as 0. With from 1000, a
    // "time_from" of "500" becomes "1000", while "1500" leaves the record untouched.
    unsigned long v = std::strtoul(data, nullptr, 10);
    if (is_from && from > 0 && v < static_cast<unsigned long>(from))
        v = static_cast<unsigned long>(from);
    else if (is_to && to > 0 && v > static_cast<unsigned long>(to))
        v = static_cast<unsigned long>(to);
    else
        return;
    // The whole field is cleared because records are compared byte by byte: writing "900" over
    // "12345" would otherwise leave the 5 behind the terminator.
    std::memset(rec + kPackData, 0, kPackDataWidth);
    std::snprintf(reinterpret_cast<char *>(rec + kPackData), kPackDataWidth, "%lu", v);
}

} // namespace

// Tells whether record a covers record b within the range. Identical bytes are enough for any
// type; only the four types with a time span get a second try after cutting. For the types that go
// through cut_spans the order of arguments matters: a is the one allowed to span more.
bool vqxdb_record_equal(int type, const void *a, const void *b, int size, int32_t from,
                        int32_t to) {
    if (size <= 0) return true;
    auto pa = static_cast<const uint8_t *>(a);
    auto pb = static_cast<const uint8_t *>(b);
    if (std::memcmp(pa, pb, static_cast<size_t>(size)) == 0) return true;
    int needed = 0;
    switch (type) {
    case VQXDB_TYPE_ALARM_PERIOD:
        needed = kPeriodSize;
        break;
    case VQXDB_TYPE_INFO_PACK:
        needed = kInfoPackSize;
        break;
    case VQXDB_TYPE_PACK:
        needed = kPackSize;
        break;
    case VQXDB_TYPE_SN_LOCK:
        needed = kLockSize;
        break;
    default:
        return false;
    }
    // Keeps the fixed offsets inside the record and the copies inside the stack buffers below.
    if (size < needed || size > kMaxSpanRecord) return false;
    // The cuts write into both records, so they work on copies and leave the caller's data as it
    // was.
    uint8_t ca[kMaxSpanRecord], cb[kMaxSpanRecord];
    std::memcpy(ca, pa, static_cast<size_t>(size));
    std::memcpy(cb, pb, static_cast<size_t>(size));
    switch (type) {
    case VQXDB_TYPE_ALARM_PERIOD:
        cut_spans(ca, cb, kPeriodStart, kPeriodEnd, from, to);
        // A period closed since equals the same period still open.
        if (ca[kPeriodStatus] == 1) ca[kPeriodStatus] = 0;
        if (cb[kPeriodStatus] == 1) cb[kPeriodStatus] = 0;
        break;
    case VQXDB_TYPE_INFO_PACK:
        cut_spans(ca, cb, kPackSpanStart, kPackSpanEnd, from, to);
        break;
    case VQXDB_TYPE_SN_LOCK:
        cut_spans(ca, cb, kLockStart, kLockEnd, from, to);
        break;
    case VQXDB_TYPE_PACK:
        // Unlike the spans above, each entry is cut to the range by itself, so here neither record
        // may reach further than the other inside it.
        cut_pack_entry(ca, from, to);
        cut_pack_entry(cb, from, to);
        break;
    }
    return std::memcmp(ca, cb, static_cast<size_t>(size)) == 0;
}

// Copies one table when src_table is given, ignoring only_overlapping and progress; otherwise all
// tables of the source, ending at the first error or a cancel. Each table takes and releases the
// destination's lock by itself.
int vqxdb_copy(vqxdb_t *dst, vqxdb_t *src, vqxdb_table_t *src_table, int32_t from, int32_t to,
               bool only_overlapping, const vqxdb_copy_progress_t *progress) {
    if (dst->ops == nullptr || src->ops == nullptr) return VQXDB_E_CLOSED;
    if (src_table != nullptr) return copy_table(dst, src, src_table, from, to);
    if (only_overlapping) {
        int32_t oldest = -1, newest = -1;
        int rc = vqxdb_table_get_time_min(src, nullptr, &oldest);
        if (rc == 0) rc = vqxdb_table_get_time_max(src, nullptr, &newest);
        if (rc != 0) return rc;
        // Both times still negative means that the source has no dated records, so there is
        // nothing to overlap.
        if (oldest < 0 && newest < 0) return 0;
        if (newest > 0 && ((to > 0 && to < oldest) || from > newest)) return 0;
    }
    std::vector<table_key> keys;
    try {
        keys = table_keys(src);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    for (size_t i = 0; i < keys.size(); i++) {
        // Called before the table is copied, so the first report shows the starting percentage and
        // a cancel takes effect between tables, not inside one.
        if (report(progress, i, keys.size()) != 0) {
            sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_log_tag, "database copy cancelled");
            return VQXDB_E_CANCELLED;
        }
        // Looked up again by type and name, because the snapshot holds no pointers; a table gone
        // since then is passed over.
        vqxdb_table_t *t = vqxdb_table_find(src, keys[i].first, keys[i].second.c_str());
        if (t == nullptr) continue;
        int rc = copy_table(dst, src, t, from, to);
        if (rc != 0) return rc;
    }
    return 0;
}

// Asks whether a holds the records of b in the range; a may hold more. A return of 0 with *same at
// 0 means a difference was found, while other return values mean the comparison did not finish.
// *same becomes 1 only after both passes.
int vqxdb_compare(vqxdb_t *a, vqxdb_t *b, int32_t from, int32_t to, uint8_t *same,
                  const vqxdb_copy_progress_t *progress) {
    *same = 0;
    if (a->ops == nullptr || b->ops == nullptr) return VQXDB_E_CLOSED;
    std::vector<table_key> keys;
    try {
        keys = table_keys(b);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }

    // Quick pass: the counts alone show most missing data.
    for (const auto &key : keys) {
        vqxdb_table_t *tb = vqxdb_table_find(b, key.first, key.second.c_str());
        // Info packs and notes are left to the full pass: those without entries are not copied, so
        // a lower count in a would prove nothing.
        if (tb == nullptr || child_type(tb->type) != 0) continue;
        int32_t oldest = -1, newest = -1;
        int rc = table_span(b, tb, &oldest, &newest);
        if (rc != 0) return rc;
        if (oldest <= 0 || newest <= 0 || !overlaps(oldest, newest, from, to)) continue;
        uint32_t nb = 0, na = 0;
        rc = vqxdb_table_count_range(b, tb, from, to, &nb);
        if (rc != 0) return rc;
        // Checked before looking into a, so a table missing there counts as a difference only if b
        // has records in the range.
        if (nb == 0) continue;
        vqxdb_table_t *ta = vqxdb_table_find(a, tb->type, tb->name);
        if (ta == nullptr) return 0;
        rc = vqxdb_table_count_range(a, ta, from, to, &na);
        if (rc != 0) return rc;
        if (na < nb) return 0;
    }

    // Full pass: every record of b must be found in a, in order.
    for (size_t i = 0; i < keys.size(); i++) {
        vqxdb_table_t *tb = vqxdb_table_find(b, keys[i].first, keys[i].second.c_str());
        if (tb == nullptr) continue;
        int32_t oldest = -1, newest = -1;
        int rc = table_span(b, tb, &oldest, &newest);
        if (rc != 0) return rc;
        // Tables without a positive oldest and newest time are not compared.
        if (oldest <= 0 || newest <= 0) continue;
        // Mirrors copy_records, which writes no parents when none of them has an entry; such a
        // table may rightly be absent from a.
        if (child_type(tb->type) != 0) {
            bool any = false;
            rc = has_children(b, tb, from, to, &any);
            if (rc != 0) return rc;
            if (!any) continue;
        }
        if (report(progress, i, keys.size()) != 0) return VQXDB_E_CANCELLED;
        // Declared inside the loop, so the records of one table are freed before the next is read.
        owned_list rb, ra;
        rc = vqxdb_table_read(b, tb, from, to, &rb.l, nullptr);
        if (rc != 0) return rc;
        uint32_t nb = list_count(&rb.l);
        if (nb == 0) continue;
        vqxdb_table_t *ta = vqxdb_table_find(a, tb->type, tb->name);
        if (ta == nullptr) return 0;
        rc = vqxdb_table_read(a, ta, from, to, &ra.l, nullptr);
        if (rc != 0) return rc;
        uint32_t na = list_count(&ra.l);
        if (na < nb) return 0;
        int size = 0;
        // Without a positive record size there are no bytes to compare, and the counts above
        // decide alone.
        if (vqxdb_get_data_size(a, tb->type, &size) != 0 || size <= 0) continue;

        // Both lists are walked once, in step. The cursor in a is not set back after a match, so
        // extra records in a are skipped but a different order counts as a difference.
        list_node_t *na_node = list_first(&ra.l);
        list_node_t *nb_node = list_first(&rb.l);
        uint32_t a_left = na, b_left = nb;
        while (nb_node != nullptr) {
            const void *rec_b = list_next(&rb.l, &nb_node);
            bool found = false;
            while (na_node != nullptr) {
                // Stops as soon as a has fewer records left than b still needs. With 5 in a and 4
                // in b, one extra can be skipped; after a second mismatch 3 are left for 4, and
                // the search ends.
                if (a_left < b_left) return 0;
                const void *rec_a = list_next(&ra.l, &na_node);
                a_left--;
                if (vqxdb_record_equal(tb->type, rec_a, rec_b, size, from, to)) {
                    found = true;
                    break;
                }
            }
            if (!found) return 0;
            b_left--;
        }
    }
    *same = 1;
    return 0;
}

// Adds up the records of the range over all tables under the handle's lock. An excluded_type of 0
// excludes nothing more than the types listed below. On an error *count keeps the sum reached so
// far.
int vqxdb_count_range_all(vqxdb_t *db, int32_t from, int32_t to, int excluded_type,
                          uint32_t *count) {
    *count = 0;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr;
         t = vqxdb_table_next(db, &it)) {
        // Empty tables are passed over before table_span, which may have to go to the store.
        if (t->rec_count == 0) continue;
        switch (t->type) {
        case VQXDB_TYPE_NAME_TIME:
        case VQXDB_TYPE_INFO:
        case VQXDB_TYPE_KEY_DATA_MULTI:
        case VQXDB_TYPE_CALIBRATION:
        case VQXDB_TYPE_KEY_DATA:
        case VQXDB_TYPE_CHECKSUM:
            continue;
        default:
            break;
        }
        if (excluded_type != 0 && t->type == excluded_type) continue;
        int32_t oldest = -1, newest = -1;
        rc = table_span(db, t, &oldest, &newest);
        if (rc != 0) break;
        // Only a known time can rule a table out; with times of 0 or below the table is still
        // counted.
        if ((newest > 0 && newest < from) || (oldest > 0 && to > 0 && oldest > to)) continue;
        uint32_t n = 0;
        rc = vqxdb_table_count_range(db, t, from, to, &n);
        if (rc != 0) break;
        *count += n;
    }
    // The lock is released on errors too, but the first error is returned and not the unlock's
    // result.
    if (rc != 0) {
        vqxdb_unlock(db);
        return rc;
    }
    return vqxdb_unlock(db);
}
