#include "db/buffered.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/fault.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "db/table_types.h"
#include "db/tablelist.h"

namespace {


// The automatic flush gives other threads the buffer mutex for this long after every
// kAutoWorkSec seconds of writing.
constexpr uint32_t kAutoPauseMs = 100;
constexpr uint64_t kAutoWorkSec = 10;

struct entry {
    std::optional<std::string> name;
    std::optional<std::string> info;
    int type = 0;
    int record_size = 0;
    uint32_t first_time = 0; // monotonic second when a record entered the empty list
    list_t records;          // owning, oldest first
    uint8_t flush_requested = 0;
    uint32_t writing = 0; // writers holding records taken from this entry
    // The latest time of the records in the list (has_newest false when it is empty): a record
    // later than it repeats none of them.
    bool has_newest = false;
    int32_t newest = 0;

    void note_time(const void *record) {
        if (record_size < 4) return;
        int32_t t = vqxdb_record_time(record);
        if (!has_newest || t > newest) newest = t;
        has_newest = true;
    }

    entry() { list_init(&records, true); }
    ~entry() { list_destroy(&records); }
    entry(const entry &) = delete;
    entry &operator=(const entry &) = delete;
};

// Ordered by name (NULL first), then info (NULL before any text), then type.
using entry_key = std::tuple<std::optional<std::string>, std::optional<std::string>, int>;

std::optional<std::string> opt(const char *s) {
    return s != nullptr ? std::optional<std::string>(s) : std::nullopt;
}

bool has_prefix(const std::optional<std::string> &name, const char *prefix) {
    if (prefix == nullptr) return true;
    if (!name) return false;
    return name->compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

namespace {

// A caller of a table flush. One caller at a time leads: it takes the handle's lock and writes
// the records of every caller queued by then, in one transaction, and marks their tickets
// done; the others wait on their tickets, not on the handle's lock, so that they neither pass
// the lock on one after another with nothing left to write nor queue other users of the lock
// behind them. The leader hands the lead to the oldest ticket queued meanwhile.
struct flush_ticket {
    std::string prefix;
    bool done = false; // written (or refused) by a leader; result holds the outcome
    bool lead = false; // handed the lead by the previous leader
    int result = 0;
};

} // namespace

struct vqxdb_buffers {
    std::map<entry_key, std::unique_ptr<entry>> entries;
    // The tickets and the lead (never waited for with the buffer mutex held).
    std::mutex ticket_mutex;
    std::condition_variable ticket_cond;
    std::vector<std::shared_ptr<flush_ticket>> waiting; // queued table flushes, oldest first
    bool leading = false;                               // a caller leads the queued flushes
    uint32_t cap = VQXDB_BUFFER_CAP_DEFAULT;
    uint64_t total = 0; // records over all entries
    bool cap_reported = false;
};

namespace {

// Under the buffer mutex.
vqxdb_buffers *buffers_of(vqxdb_t *db) {
    if (db->buffers == nullptr) db->buffers = new (std::nothrow) vqxdb_buffers;
    return db->buffers;
}

entry *find_or_create(vqxdb_buffers *b, int type, const char *name, const char *info,
                      int record_size) {
    entry_key key{opt(name), opt(info), type};
    auto it = b->entries.find(key);
    if (it != b->entries.end()) return it->second.get();
    try {
        auto e = std::make_unique<entry>();
        e->name = opt(name);
        e->info = opt(info);
        e->type = type;
        e->record_size = record_size;
        entry *raw = e.get();
        b->entries.emplace(std::move(key), std::move(e));
        return raw;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Hands the entry's records to `out` (an empty owning list) and leaves the entry empty.
void take_records(vqxdb_buffers *b, entry *e, list_t *out) {
    *out = e->records;
    b->total -= out->count;
    list_init(&e->records, true);
    e->has_newest = false;
}

// Puts records that could not be written back in front of the entry, in their order.
void put_back(vqxdb_buffers *b, entry *e, list_t *records) {
    b->total += records->count;
    for (list_node_t *n = list_last(records); n != nullptr; n = list_node_prev(records, n)) {
        list_prepend(&e->records, list_node_data(records, n));
        e->note_time(list_node_data(records, n));
    }
    records->owns = 0;
    list_destroy(records);
}

struct flush_item {
    int type;
    char name[VQXDB_NAME_MAX + 1];
    char info[VQXDB_INFO_MAX + 1];
    bool has_name;
};

void copy_names(const entry *e, flush_item *item) {
    item->type = e->type;
    item->has_name = e->name.has_value();
    std::snprintf(item->name, sizeof(item->name), "%s", e->name ? e->name->c_str() : "");
    std::snprintf(item->info, sizeof(item->info), "%s", e->info ? e->info->c_str() : "");
}

// Writes the records buffered in an entry with the buffer lock released, since the backend may
// take long, and takes the lock back. The handle's lock is taken before the records are (the
// handle's lock first, the buffer mutex second) and held until they are written or put back,
// so records out of the buffer are always with a writer holding it: a flush that finds an
// entry being written waits for that writer by taking the handle's lock. Records the backend
// refused (*arc) go back in front of the entry: entries live until close, so it is still
// there. A handle's lock that cannot be had (busy) is *arc, with the records left buffered.
// Returns the error of taking the buffer lock back, with the lock not held.
int write_entry_unlocked(vqxdb_t *db, vqxdb_buffers *b, entry *e, bool global, int *arc) {
    sys_mutex_unlock(&db->buffer_mutex);
    int lrc = vqxdb_lock(db, global);
    int rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) {
        if (lrc == 0) vqxdb_unlock(db);
        return rc;
    }
    *arc = lrc;
    if (lrc != 0) return 0;
    if (e->records.count == 0) { // another writer had them while this one waited
        vqxdb_unlock(db);
        return 0;
    }
    list_t local;
    take_records(b, e, &local);
    e->writing++;
    flush_item item;
    copy_names(e, &item);
    sys_mutex_unlock(&db->buffer_mutex);

    *arc = vqxdb_append_list(db, item.type, item.has_name ? item.name : nullptr,
                             item.info[0] != 0 ? item.info : nullptr, &local, global);
    rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) {
        list_destroy(&local);
        vqxdb_unlock(db);
        return rc;
    }
    e->writing--;
    if (*arc != 0)
        put_back(b, e, &local);
    else
        list_destroy(&local);
    vqxdb_unlock(db);
    return 0;
}

// The records of one entry taken by a group write.
struct group_item {
    entry *e = nullptr;
    list_t records{};
    flush_item names{};
    int rc = 0;
};

int append_item(vqxdb_t *db, group_item &item, bool force) {
    const flush_item &n = item.names;
    return vqxdb_append_list(db, n.type, n.has_name ? n.name : nullptr,
                             n.info[0] != 0 ? n.info : nullptr, &item.records, force);
}

// Writes the items with the handle's lock held and the buffer mutex not held: all in one batch
// transaction when the backend has one, so that one commit stores the records of many devices.
// When any table refuses its records (or the commit fails) nothing of the batch is stored, and
// the items are written again one table at a time, so that only the refused ones stay out.
// force: the handle's lock was taken past an exclusive operation (the full flush).
void open_tables(vqxdb_t *db, std::vector<group_item> &items, size_t from, size_t to) {
    for (size_t k = from; k < to; k++) {
        group_item &item = items[k];
        vqxdb_table_t *table = nullptr;
        const flush_item &n = item.names;
        vqxdb_table_open(db, &table, n.type, n.has_name ? n.name : nullptr,
                         n.info[0] != 0 ? n.info : nullptr);
    }
}

void write_group(vqxdb_t *db, std::vector<group_item> &items, bool force) {
    bool batched = items.size() > 1 && db->ops != nullptr && db->ops->batch != nullptr;
    if (batched) {
        // The tables exist before the batch starts: a table created inside it would be made in
        // a transaction of its own that the batch's snapshot does not see. The missing ones
        // are made together (a logging mark's first flush makes every device's tables); when
        // that fails, they are made one by one, so that only those that cannot be made stay
        // out, their records buffered.
        for (size_t from = 0; from < items.size(); from += VQXDB_BUFFER_TABLES_TOGETHER) {
            size_t to = std::min(items.size(), from + VQXDB_BUFFER_TABLES_TOGETHER);
            bool together = db->ops->batch(db, VQXDB_BATCH_TABLES_BEGIN) == 0;
            open_tables(db, items, from, to);
            if (together && db->ops->batch(db, VQXDB_BATCH_TABLES_COMMIT) != 0) {
                sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_log_tag,
                              "table buffer group creation of %zu tables failed, made one by one",
                              to - from);
                open_tables(db, items, from, to);
            }
        }
        batched = db->ops->batch(db, VQXDB_BATCH_BEGIN) == 0;
    }
    if (batched) {
        bool failed = false;
        for (group_item &item : items) {
            if ((item.rc = append_item(db, item, force)) != 0) {
                failed = true;
                break;
            }
        }
        if (!failed && db->ops->batch(db, VQXDB_BATCH_COMMIT) == 0) return;
        if (failed) db->ops->batch(db, VQXDB_BATCH_ROLLBACK);
        sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_log_tag,
                      "table buffer group write of %zu tables failed, written one by one",
                      items.size());
    }
    for (group_item &item : items)
        item.rc = append_item(db, item, force);
}

// Under the buffer mutex, with the handle's lock held: takes the entry's records into a new
// item of the group write. Throws std::bad_alloc with the records left in the entry.
void take_item(vqxdb_buffers *b, entry *e, std::vector<group_item> &items) {
    group_item &item = items.emplace_back();
    item.e = e;
    copy_names(e, &item.names);
    take_records(b, e, &item.records);
    e->writing++;
}

// With the handle's lock held and the buffer mutex not held: writes the items as one group and
// puts the records of the tables that refused them back in front of their entries. Returns the
// error of taking the buffer mutex (the records are then dropped with it, as the handle is
// unusable).
int write_items(vqxdb_t *db, vqxdb_buffers *b, std::vector<group_item> &items, bool force) {
    write_group(db, items, force);
    int brc = sys_mutex_lock(&db->buffer_mutex);
    for (group_item &item : items) {
        if (brc == 0) item.e->writing--;
        if (item.rc != 0 && brc == 0)
            put_back(b, item.e, &item.records);
        else
            list_destroy(&item.records);
    }
    if (brc == 0) sys_mutex_unlock(&db->buffer_mutex);
    return brc;
}

// Marks the group's tickets done with their results and hands the lead to the oldest ticket
// queued meanwhile (none: no one leads).
void finish_group(vqxdb_buffers *b, const std::vector<std::shared_ptr<flush_ticket>> &group,
                  const std::vector<int> &results) {
    std::lock_guard<std::mutex> hold(b->ticket_mutex);
    for (size_t k = 0; k < group.size(); k++) {
        group[k]->result = results[k];
        group[k]->done = true;
    }
    if (!b->waiting.empty())
        b->waiting.front()->lead = true;
    else
        b->leading = false;
    b->ticket_cond.notify_all();
}

// A flush written by its caller at once, past the queue of table flushes: of every entry (prefix
// NULL: the close's, a copy's, past an exclusive operation, force) or of the entries whose names
// start with prefix (a caller that holds the handle's lock already). One group write, the
// missing tables made together. Holding the handle's lock, it finds no records out of the
// buffer (a writer holds that lock while it has any), so it returns with every record of its
// entries buffered at its call written or back in the buffer.
int direct_flush(vqxdb_t *db, const char *prefix, bool force) {
    if (prefix == nullptr) sys_log_debug(nullptr, vqxdb_log_tag, "table buffer flush start");
    int rc = vqxdb_lock(db, force);
    if (rc != 0) return rc;
    rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) {
        vqxdb_unlock(db);
        return rc;
    }
    vqxdb_buffers *b = db->buffers;
    std::vector<group_item> items;
    int failure = 0;
    if (b != nullptr) {
        try {
            auto it = prefix != nullptr
                          ? b->entries.lower_bound(entry_key{opt(prefix), std::nullopt, INT_MIN})
                          : b->entries.begin();
            // The names with the prefix are one run of the map's order.
            for (; it != b->entries.end() && has_prefix(it->second->name, prefix); ++it)
                if (it->second->records.count != 0) take_item(b, it->second.get(), items);
        } catch (const std::bad_alloc &) {
            failure = SYS_ERROR_NOT_ENOUGH_MEMORY; // what was taken is written, the rest kept
        }
    }
    sys_mutex_unlock(&db->buffer_mutex);
    rc = b != nullptr ? write_items(db, b, items, force) : 0;
    int urc = vqxdb_unlock(db);
    for (const group_item &item : items)
        if (item.rc != 0) failure = item.rc;
    if (prefix == nullptr) sys_log_debug(nullptr, vqxdb_log_tag, "table buffer flush end");
    if (rc != 0) return rc;
    return failure != 0 ? failure : urc;
}

// A flush of the entries whose names start with prefix, written together with those of every
// other flush queued meanwhile.
int group_flush(vqxdb_t *db, const char *prefix) {
    // A caller that holds the handle's lock (a command's work under the cache lock: the copy
    // before a delete, the user event after it) writes its tables itself. The leader of the
    // queued flushes may be waiting for that very lock, and a wait on a ticket would never end.
    if (vqxdb_lock_held(db)) return direct_flush(db, prefix, false);
    std::shared_ptr<flush_ticket> mine;
    try {
        mine = std::make_shared<flush_ticket>();
        mine->prefix = prefix;
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    int rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) return rc;
    vqxdb_buffers *b = db->buffers; // lives until the handle's close, after the last flush
    rc = sys_mutex_unlock(&db->buffer_mutex);
    if (b == nullptr || rc != 0) return rc;
    {
        std::unique_lock<std::mutex> hold(b->ticket_mutex);
        try {
            b->waiting.push_back(mine);
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        if (!b->leading) {
            b->leading = true;
            mine->lead = true;
        }
        b->ticket_cond.wait(hold, [&] { return mine->done || mine->lead; });
        if (mine->done) return mine->result;
    }

    // This caller leads: it writes for every queued one. No other writer holds records now: a
    // writer holds the handle's lock for as long as it has records out of the buffer.
    int lrc = vqxdb_lock(db, false);
    rc = sys_mutex_lock(&db->buffer_mutex);
    std::vector<std::shared_ptr<flush_ticket>> group;
    {
        std::lock_guard<std::mutex> hold(b->ticket_mutex);
        group.swap(b->waiting);
    }
    if (rc != 0 || lrc != 0) {
        // The handle is busy (the records stay buffered), or the buffers cannot be reached.
        if (rc == 0) sys_mutex_unlock(&db->buffer_mutex);
        if (lrc == 0) vqxdb_unlock(db);
        finish_group(b, group, std::vector<int>(group.size(), rc != 0 ? rc : lrc));
        return rc != 0 ? rc : lrc;
    }
    std::vector<group_item> items;
    std::vector<std::vector<size_t>> of_ticket(group.size()); // item indexes per ticket
    std::unordered_map<entry *, size_t> index;
    try {
        for (size_t k = 0; k < group.size(); k++) {
            const std::string &p = group[k]->prefix;
            // The names with the prefix are one run of the map's order.
            for (auto it = b->entries.lower_bound(entry_key{p, std::nullopt, INT_MIN});
                 it != b->entries.end() && has_prefix(it->second->name, p.c_str()); ++it) {
                entry *e = it->second.get();
                auto found = index.find(e);
                if (found != index.end()) {
                    of_ticket[k].push_back(found->second);
                    continue;
                }
                if (e->records.count == 0) continue;
                take_item(b, e, items);
                index.emplace(e, items.size() - 1);
                of_ticket[k].push_back(items.size() - 1);
            }
        }
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY; // what was taken is written; the rest stays buffered
    }
    sys_mutex_unlock(&db->buffer_mutex);

    int brc = write_items(db, b, items, false);
    std::vector<int> results(group.size(), rc);
    for (size_t k = 0; k < group.size(); k++)
        for (size_t i : of_ticket[k])
            if (items[i].rc != 0) results[k] = items[i].rc;
    vqxdb_unlock(db);
    int result = brc;
    for (size_t k = 0; k < group.size(); k++)
        if (group[k] == mine && brc == 0) result = results[k];
    finish_group(b, group, results);
    return result;
}

const uint8_t *cell_of(const void *record) {
    return static_cast<const uint8_t *>(record) + 4;
}

// Drops from `view` the type 2 records that the table already holds with an equal value.
// Answers false when the stored records could not be compared; the caller then writes all.
bool remove_stored(vqxdb_t *db, vqxdb_table_t *table, list_t *records, list_t *view) {
    uint32_t lo = UINT32_MAX, hi = 0;
    list_node_t *node = list_first(records);
    while (node != nullptr) {
        auto t = static_cast<uint32_t>(vqxdb_record_time(list_next(records, &node)));
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    if (lo == 0) return false;
    int size = vqxdb_value_size(table->info);
    if (size <= 0) return false;

    list_t stored;
    list_init(&stored, true);
    if (vqxdb_table_read(db, table, static_cast<int32_t>(lo), static_cast<int32_t>(hi), &stored,
                         nullptr) != 0) {
        list_destroy(&stored);
        return false;
    }
    // Both walk in ascending time: a stored record older than the list record is passed, a
    // newer one waits for the next list record.
    list_node_t *s = list_first(&stored);
    node = list_first(records);
    while (node != nullptr) {
        void *rec = list_next(records, &node);
        auto t = static_cast<uint32_t>(vqxdb_record_time(rec));
        bool drop = false;
        while (s != nullptr) {
            const void *st = list_node_data(&stored, s);
            auto ts = static_cast<uint32_t>(vqxdb_record_time(st));
            if (ts < t) {
                s = list_node_next(&stored, s);
                continue;
            }
            if (ts == t && std::memcmp(cell_of(st), cell_of(rec), static_cast<size_t>(size)) == 0)
                drop = true;
            break;
        }
        if (!drop) list_append(view, rec);
    }
    list_destroy(&stored);
    return true;
}

} // namespace

int vqxdb_buffer_append(vqxdb_t *db, int type, const char *name, const char *info,
                        const void *record, int record_size) {
    if (!db->opened) return VQXDB_E_ARGUMENT;
    if (record == nullptr || record_size <= 0) return VQXDB_E_ARGUMENT;
    // Refused now as the table's opening would refuse them: a flush could never write them.
    int rc = vqxdb_table_names_check(name, info);
    if (rc != 0) return rc;
    // A record no store can hold is refused now: buffered, it would be lost at the flush. (A
    // record shorter than its type's layout is left to the store's own check.)
    const vqxdb_type_row_t *checked = vqxdb_type_row(type);
    if (checked != nullptr && record_size >= checked->record_size) {
        rc = vqxdb_record_check(type, record, info);
        if (rc != 0) return rc;
    }
    rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) return rc;
    vqxdb_buffers *b = buffers_of(db);
    entry *e = b != nullptr ? find_or_create(b, type, name, info, record_size) : nullptr;
    if (e == nullptr) {
        rc = sys_mutex_unlock(&db->buffer_mutex);
        return rc != 0 ? rc : VQXDB_E_ARGUMENT;
    }
    if (b->total >= b->cap) {
        // Flushes keep failing: refuse rather than grow without bound.
        bool report = !b->cap_reported;
        b->cap_reported = true;
        sys_mutex_unlock(&db->buffer_mutex);
        if (report)
            sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag,
                          "table buffer full (%u records), new records refused: %s", b->cap,
                          name != nullptr ? name : "");
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    b->cap_reported = false;
    if (e->records.count == 0) e->first_time = static_cast<uint32_t>(sys_tick_sec());
    void *copy = sys_fault_malloc(static_cast<size_t>(record_size));
    if (copy == nullptr) {
        sys_mutex_unlock(&db->buffer_mutex);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(copy, record, static_cast<size_t>(record_size));
    size_t cmp_size = std::min(record_size, e->record_size);

    bool stored = false;
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    uint32_t rules = row != nullptr ? row->flags : 0;
    // Records come in time order as a rule: one later than every buffered record repeats none.
    const bool later = e->has_newest && cmp_size >= 4 && vqxdb_record_time(copy) > e->newest;
    if ((rules & VQXDB_TYPE_F_BUFFER_DROPS_REPEATS) && !later) {
        // A repeated poll or a re-sent logger page delivers the same record again.
        int n = 0;
        for (list_node_t *node = list_last(&e->records);
             node != nullptr && n < VQXDB_BUFFER_DUP_WINDOW;
             node = list_node_prev(&e->records, node), n++) {
            if (std::memcmp(list_node_data(&e->records, node), copy, cmp_size) == 0) {
                std::free(copy);
                copy = nullptr;
                stored = true;
                break;
            }
        }
    } else if ((rules & VQXDB_TYPE_F_BUFFER_ONE_PER_NAME) &&
               record_size >= VQXDB_NAME_TIME_RECORD_SIZE) {
        // One time per name: a later record for a name replaces the buffered one.
        const char *new_name = static_cast<const char *>(copy) + 4;
        int n = 0;
        for (list_node_t *node = list_first(&e->records);
             node != nullptr && n < VQXDB_BUFFER_DUP_WINDOW;
             node = list_node_next(&e->records, node), n++) {
            auto old = static_cast<char *>(list_node_data(&e->records, node));
            if (std::strncmp(old + 4, new_name, VQXDB_NAME_MAX) == 0) {
                list_node_set_data(&e->records, node, copy);
                std::free(old);
                stored = true;
                break;
            }
        }
    }
    if (!stored) {
        if (list_append(&e->records, copy) == nullptr) {
            std::free(copy);
            sys_mutex_unlock(&db->buffer_mutex);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        b->total++;
        e->note_time(copy);
    } else if (copy != nullptr) {
        e->note_time(copy); // it replaced a buffered record
    }
    uint32_t limit = type == VQXDB_TYPE_DATA ? VQXDB_BUFFER_FLUSH_DATA : VQXDB_BUFFER_FLUSH_OTHER;
    bool flush = e->records.count > limit;
    rc = sys_mutex_unlock(&db->buffer_mutex);
    if (rc != 0) return rc;
    if (flush) vqxdb_buffer_flush(db, name);
    return 0;
}

int vqxdb_buffer_flush(vqxdb_t *db, const char *prefix) {
    if (!db->opened) return 0;
    if (prefix != nullptr) return group_flush(db, prefix);
    return direct_flush(db, nullptr, true);
}

int vqxdb_buffer_auto_flush(vqxdb_t *db, int age) {
    sys_log_debug(nullptr, vqxdb_log_tag, "table buffer auto flush start");
    if (age <= 0) age = VQXDB_BUFFER_AUTO_AGE;
    auto now = static_cast<uint32_t>(sys_tick_sec());
    uint64_t pause_mark = now;
    int rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) return rc;
    int failure = 0;
    vqxdb_buffers *b = db->buffers;
    if (b != nullptr && db->opened) {
        size_t noted = b->entries.size();
        auto it = b->entries.begin();
        while (it != b->entries.end()) {
            entry *e = it->second.get();
            if (now - e->first_time < static_cast<uint32_t>(age) && !e->flush_requested) {
                ++it;
                continue;
            }
            if (e->records.count == 0) {
                e->flush_requested = 0;
                ++it;
                continue;
            }
            uint8_t requested = e->flush_requested;
            e->flush_requested = 0;
            int arc = 0;
            if ((rc = write_entry_unlocked(db, b, e, false, &arc)) != 0) return rc;
            if (arc != 0) {
                e->flush_requested = requested;
                failure = arc;
            }
            bool restart = b->entries.size() != noted;
            if (sys_tick_sec() - pause_mark > kAutoWorkSec) {
                sys_mutex_unlock(&db->buffer_mutex);
                sys_sleep(kAutoPauseMs);
                rc = sys_mutex_lock(&db->buffer_mutex);
                if (rc != 0) return rc;
                restart = restart || b->entries.size() != noted;
                now = static_cast<uint32_t>(sys_tick_sec());
                pause_mark = now;
            }
            if (restart) {
                noted = b->entries.size();
                it = b->entries.begin();
            } else {
                ++it;
            }
        }
    }
    rc = sys_mutex_unlock(&db->buffer_mutex);
    if (rc != 0) return rc;
    sys_log_debug(nullptr, vqxdb_log_tag, "table buffer auto flush end");
    return failure;
}

int vqxdb_buffer_request_flush(vqxdb_t *db, const char *prefix) {
    if (!db->opened || prefix == nullptr) return 0;
    int rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) return rc;
    if (db->buffers != nullptr) {
        for (auto &kv : db->buffers->entries) {
            entry *e = kv.second.get();
            if (e->records.count > 0 && has_prefix(e->name, prefix)) e->flush_requested = 1;
        }
    }
    return sys_mutex_unlock(&db->buffer_mutex);
}

void vqxdb_buffer_set_cap(vqxdb_t *db, uint32_t records) {
    if (sys_mutex_lock(&db->buffer_mutex) != 0) return;
    vqxdb_buffers *b = buffers_of(db);
    if (b != nullptr) b->cap = records != 0 ? records : VQXDB_BUFFER_CAP_DEFAULT;
    sys_mutex_unlock(&db->buffer_mutex);
}

uint32_t vqxdb_buffer_count(vqxdb_t *db, int type, const char *name, const char *info) {
    if (sys_mutex_lock(&db->buffer_mutex) != 0) return 0;
    uint32_t n = 0;
    if (db->buffers != nullptr) {
        auto it = db->buffers->entries.find(entry_key{opt(name), opt(info), type});
        if (it != db->buffers->entries.end()) n = it->second->records.count;
    }
    sys_mutex_unlock(&db->buffer_mutex);
    return n;
}

uint32_t vqxdb_buffer_flushes_queued(vqxdb_t *db) {
    if (sys_mutex_lock(&db->buffer_mutex) != 0) return 0;
    vqxdb_buffers *b = db->buffers;
    sys_mutex_unlock(&db->buffer_mutex);
    if (b == nullptr) return 0;
    std::lock_guard<std::mutex> hold(b->ticket_mutex);
    uint32_t n = 0;
    for (const auto &t : b->waiting)
        n += t->lead ? 0 : 1;
    return n;
}

void vqxdb_buffers_free(vqxdb_t *db) {
    bool locked = sys_mutex_lock(&db->buffer_mutex) == 0;
    if (db->buffers != nullptr) {
        // Whatever is still buffered could not be written: it is lost with the handle.
        for (auto &kv : db->buffers->entries) {
            const entry *e = kv.second.get();
            if (e->records.count > 0)
                sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_log_tag,
                              "table buffer dropped at close: %u records of table %s, type %d "
                              "not written",
                              static_cast<unsigned>(e->records.count),
                              e->name ? e->name->c_str() : "", e->type);
        }
    }
    delete db->buffers;
    db->buffers = nullptr;
    if (locked) sys_mutex_unlock(&db->buffer_mutex);
}

const vqxdb_buffer_ops_t vqxdb_buffer_ops = {
    .flush = vqxdb_buffer_flush,
    .free = vqxdb_buffers_free,
};

int vqxdb_append_list(vqxdb_t *db, int type, const char *name, const char *info, list_t *records,
                      bool force) {
    int rc = vqxdb_lock(db, force);
    if (rc != 0) return rc;
    vqxdb_table_t *table = nullptr;
    rc = vqxdb_table_open(db, &table, type, name, info);
    if (rc != 0 || table == nullptr) {
        if (rc == 0) rc = VQXDB_E_ARGUMENT;
        vqxdb_unlock(db);
        sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_log_tag, "vqxdb_append_list error: table %s, error %d",
                      name != nullptr ? name : "", rc);
        return rc;
    }
    list_t *to_write = records;
    list_t view;
    list_init(&view, false);
    if (type == VQXDB_TYPE_DATA && records->count > 0) {
        uint32_t lo = UINT32_MAX;
        list_node_t *node = list_first(records);
        while (node != nullptr)
            lo = std::min(lo, static_cast<uint32_t>(vqxdb_record_time(list_next(records, &node))));
        if (lo != 0 && table->t_max > 0 && static_cast<uint32_t>(table->t_max) >= lo) {
            if (remove_stored(db, table, records, &view)) to_write = &view;
        }
    }
    rc = vqxdb_table_append_list_raw(db, table, to_write, nullptr);
    list_destroy(&view);
    int urc = vqxdb_unlock(db);
    return urc != 0 ? urc : rc;
}

int vqxdb_data_append(vqxdb_t *db, const char *name, const char *info, const void *record,
                      bool buffered) {
    if (buffered)
        return vqxdb_buffer_append(db, VQXDB_TYPE_DATA, name, info, record, VQXDB_DATA_RECORD_SIZE);
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    vqxdb_table_t *table = nullptr;
    rc = vqxdb_table_open(db, &table, VQXDB_TYPE_DATA, name, info);
    if (rc == 0) rc = vqxdb_table_append(db, table, record);
    int urc = vqxdb_unlock(db);
    return rc != 0 ? rc : urc;
}

int vqxdb_alarm_period_append(vqxdb_t *db, const char *name, const char *info, const void *record,
                              bool buffered) {
    if (vqxdb_value_size(info) <= 0) return SYS_ERROR_INVALID_PARAMETER;
    if (buffered)
        return vqxdb_buffer_append(db, VQXDB_TYPE_ALARM_PERIOD, name, info, record,
                                   VQXDB_ALARM_PERIOD_RECORD_SIZE);
    int rc = vqxdb_lock(db, false);
    if (rc != 0) return rc;
    vqxdb_table_t *table = nullptr;
    rc = vqxdb_table_open(db, &table, VQXDB_TYPE_ALARM_PERIOD, name, info);
    if (rc == 0) rc = vqxdb_table_append(db, table, record);
    int urc = vqxdb_unlock(db);
    return rc != 0 ? rc : urc;
}

int vqxdb_name_time_set(vqxdb_t *db, const char *table_name, const char *name, int32_t t) {
    uint8_t record[VQXDB_NAME_TIME_RECORD_SIZE] = {};
    vqxdb_record_set_time(record, t);
    // The name field keeps its terminating zero, so a longer name is cut to 79 characters.
    if (name != nullptr) std::memcpy(record + 4, name, strnlen(name, VQXDB_NAME_MAX - 1));
    return vqxdb_buffer_append(db, VQXDB_TYPE_NAME_TIME, table_name, nullptr, record,
                               VQXDB_NAME_TIME_RECORD_SIZE);
}

int vqxdb_name_time_get(vqxdb_t *db, const char *table_name, const char *name, int32_t *out,
                        bool flush_first) {
    if (flush_first) {
        int rc = vqxdb_buffer_flush(db, table_name);
        if (rc != 0) return rc;
    }
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_NAME_TIME, table_name);
    if (table != nullptr && db->ops != nullptr) {
        // Looked up as it was stored: cut to the name field (a longer name made a statement
        // the backend refuses, and no stored entry could match it anyway).
        std::string stored(name != nullptr ? name : "",
                           name != nullptr ? strnlen(name, VQXDB_NAME_MAX - 1) : 0);
        rc = db->ops->name_time_get(db, table, name != nullptr ? stored.c_str() : nullptr, out);
        if (rc == 0) return vqxdb_unlock(db);
    }
    *out = 0;
    vqxdb_unlock(db);
    return rc;
}

int vqxdb_text_list_printf(vqxdb_text_list_t *event, const char *fmt, ...) {
    if (event == nullptr) return 0;
    event->changed = 1;
    if (event->lines == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    char *text = nullptr;
    va_list ap;
    va_start(ap, fmt);
    int n = vasprintf(&text, fmt, ap);
    va_end(ap);
    if (n < 0) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    if (list_append(event->lines, text) == nullptr) {
        std::free(text);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}
