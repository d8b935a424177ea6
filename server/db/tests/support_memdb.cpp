/*
 * Operations pass through enter(), which counts them and yields the scripted code, then work on
 * the store of the handle's location. A table exists twice: as table_data in g_stores, which
 * outlives the handle, and as a descriptor in the handle's table list, joined to it by id. Writers
 * change the stored data first and then refresh() the descriptor. The script, stores, pending
 * tables and batch snapshot are process-wide, so tests call reset() before opening a handle.
 * Nothing here takes the handle's lock except m_lock().
 */
#include "support_memdb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/sys/error.h"
#include "db/buffered.h"
#include "db/tablelist.h"

namespace memdb {
namespace {

// The handle's private part, sized for the front end through `ops`. db->path points into
// `location`, so the path is valid only as long as the context.
struct ctx {
    sys_mutex_t lock;
    char location[512];
};

state g_state;
std::map<std::string, store> g_stores;
// One snapshot for the process, so one batch at a time whatever the number of handles. It is
// overwritten at each begin and read only while batch_open is set.
store g_batch_snapshot;
std::vector<table_data> g_pending; // tables made in the open creation

ctx *ctx_of(vqxdb_t *db) {
    return static_cast<ctx *>(db->context);
}

// Counts the call and answers its scripted failure, if any.
int enter(const char *op) {
    // Counted before the failure is looked up, so failed calls count too. A scripted code stays in
    // force for every later call until the test removes it.
    g_state.calls[op]++;
    auto it = g_state.failures.find(op);
    return it != g_state.failures.end() ? it->second : 0;
}

// operator[] makes an empty store for an unknown location, so this never fails.
store &store_for(vqxdb_t *db) {
    return g_stores[ctx_of(db)->location];
}

// Null for a null descriptor or an id the store no longer holds. Use the result within one
// operation only: deleting the table or putting back a batch snapshot invalidates it.
table_data *data_of(vqxdb_t *db, const vqxdb_table_t *t) {
    if (t == nullptr) return nullptr;
    auto &s = store_for(db);
    auto it = s.tables.find(t->id);
    return it != s.tables.end() ? &it->second : nullptr;
}

int32_t rec_time(const record &r) {
    return vqxdb_record_time(r.data());
}

// Both ends are inclusive, and `to` <= 0 means no upper end: time 500 is in [100, 0] but not in
// [100, 400].
bool in_range(int32_t t, int32_t from, int32_t to) {
    return t >= from && (to <= 0 || t <= to);
}

// Recomputes everything from the records, so it serves after appends and deletions alike. Times
// 30, 10, 20 give count 3, t_min 10, t_max 30; an empty table or a key type keeps -1 for both
// times.
void refresh(vqxdb_table_t *t, const table_data &d) {
    t->rec_count = static_cast<int32_t>(d.records.size());
    t->t_min = t->t_max = -1;
    if (vqxdb_type_is_key(d.type)) return;
    for (const auto &r : d.records) {
        int32_t v = rec_time(r);
        if (t->t_min == -1 || v < t->t_min) t->t_min = v;
        if (t->t_max == -1 || v > t->t_max) t->t_max = v;
    }
}

// The record length the store uses: fixed for measurements and name-time records whatever size the
// caller passes, else the caller's size.
int stored_size(int type, int size) {
    if (type == VQXDB_TYPE_DATA) return 9;
    return type == VQXDB_TYPE_NAME_TIME ? VQXDB_NAME_TIME_RECORD_SIZE : size;
}

// Makes the descriptor of stored data and hands it to the handle's list, which then owns it; the
// returned pointer is borrowed. It is freed here only when the insertion fails.
vqxdb_table_t *describe(vqxdb_t *db, const table_data &d) {
    vqxdb_table_t *t = vqxdb_table_new(d.type, d.name.c_str(), d.info.c_str());
    if (t == nullptr) return nullptr;
    t->id = d.id;
    refresh(t, d);
    if (vqxdb_table_list_insert(db, t) != 0) {
        std::free(t);
        return nullptr;
    }
    return t;
}

int m_open(vqxdb_t *db, const char *location, int, const vqxdb_open_options_t *) {
    int rc = enter("open");
    // Runs even when the open is scripted to fail.
    if (g_state.on_open) g_state.on_open();
    if (rc != 0) return rc;
    ctx *c = ctx_of(db);
    std::snprintf(c->location, sizeof(c->location), "%s", location);
    // A missing file means a new database: the old store is dropped, ids start at 1 again, and the
    // file is created so that the next open keeps the data. An empty location has no file and
    // keeps its store.
    if (location[0] != 0 && !std::filesystem::exists(location)) {
        g_stores[location] = store{};
        std::ofstream(location).put('\0');
    }
    rc = sys_mutex_init(&c->lock);
    if (rc != 0) return rc;
    db->path = c->location;
    for (auto &kv : store_for(db).tables)
        describe(db, kv.second);
    return 0;
}

void m_close(vqxdb_t *db) {
    // The scripted code is dropped, since a close has no answer; the mutex is destroyed in any
    // case.
    enter("close");
    sys_mutex_destroy(&ctx_of(db)->lock);
}

int m_lock(vqxdb_t *db) {
    int rc = enter("lock");
    // A scripted failure answers without taking the mutex, so the caller must not unlock after it.
    return rc != 0 ? rc : sys_mutex_lock(&ctx_of(db)->lock);
}

int m_unlock(vqxdb_t *db) {
    int rc = enter("unlock");
    // A scripted failure leaves the mutex held.
    return rc != 0 ? rc : sys_mutex_unlock(&ctx_of(db)->lock);
}

int m_sync(vqxdb_t *) {
    return enter("sync");
}

int m_reload(vqxdb_t *db, pbuf_t *) {
    int rc = enter("reload");
    if (rc != 0) return rc;
    // Frees every descriptor of the handle, so table pointers obtained earlier are dead after a
    // reload. Listeners are told only once the new list is complete.
    vqxdb_table_list_free(db);
    for (auto &kv : store_for(db).tables)
        describe(db, kv.second);
    vqxdb_notify_listeners(db);
    return 0;
}

int m_cache_control(vqxdb_t *, int, intptr_t, void *) {
    return enter("cache_control");
}

int m_get_change_time(vqxdb_t *, int32_t *out) {
    *out = -1;
    return enter("get_change_time");
}

// Shared by the minimum and maximum, counted under `op`. The answer stays -1 with code 0 when the
// table is unknown or empty, or when the test has switched time_from_tables off.
int m_time(vqxdb_t *db, vqxdb_table_t *t, int32_t *out, bool max, const char *op) {
    *out = -1;
    int rc = enter(op);
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr || !g_state.time_from_tables) return 0;
    for (const auto &r : d->records) {
        int32_t v = rec_time(r);
        if (*out == -1 || (max ? v > *out : v < *out)) *out = v;
    }
    return 0;
}

int m_time_min(vqxdb_t *db, vqxdb_table_t *t, int32_t *out) {
    return m_time(db, t, out, false, "table_get_time_min");
}

int m_time_max(vqxdb_t *db, vqxdb_table_t *t, int32_t *out) {
    return m_time(db, t, out, true, "table_get_time_max");
}

int m_table_open(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name, const char *info,
                 int record_size) {
    int rc = enter("table_open");
    if (rc != 0) return rc;
    *out = vqxdb_table_find(db, type, name);
    if (*out != nullptr) return 0;
    // Checked after the lookup, so a refused name still opens if the table already exists.
    if (g_state.refused_tables.count(name) != 0) return VQXDB_E_BROKEN;
    store &s = store_for(db);
    table_data d;
    d.type = type;
    d.name = name;
    d.info = info != nullptr ? info : "";
    d.record_size = stored_size(type, record_size);
    if (g_state.tables_open) {
        // Made at the creation's commit; until then there is no such table.
        for (const table_data &p : g_pending)
            if (p.type == type && p.name == name) return 0;
        // The id is taken now and kept for the commit; a failed commit leaves a gap in the ids.
        // The caller gets 0 with a null table, as it does when it opens the same pending table
        // again.
        d.id = s.next_id++;
        g_pending.push_back(d);
        return 0;
    }
    d.id = s.next_id++;
    auto &stored = s.tables[d.id] = d;
    *out = describe(db, stored);
    return *out != nullptr ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

int m_table_delete(vqxdb_t *db, vqxdb_table_t *t) {
    int rc = enter("table_delete");
    if (rc != 0) return rc;
    // The id is read from the descriptor, so the store entry goes first and the free comes last.
    // The caller's pointer is dead afterwards.
    store_for(db).tables.erase(t->id);
    vqxdb_table_list_remove(db, t);
    std::free(t);
    return 0;
}

// Copies exactly record_size bytes, so the caller's buffer must hold at least that many.
void add_record(table_data &d, const void *rec) {
    auto p = static_cast<const uint8_t *>(rec);
    d.records.emplace_back(p, p + d.record_size);
}

int m_append(vqxdb_t *db, vqxdb_table_t *t, const void *rec, uint8_t *) {
    int rc = enter("table_append");
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    add_record(*d, rec);
    refresh(t, *d);
    return 0;
}

int m_read(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, list_t *out, list_t *) {
    int rc = enter("table_read");
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    std::vector<record> sel;
    for (const auto &r : d->records)
        if (in_range(rec_time(r), from, to)) sel.push_back(r);
    // Stable, so records of equal time keep their append order: 20a, 10, 20b is read as 10, 20a,
    // 20b.
    std::stable_sort(sel.begin(), sel.end(),
                     [](const record &a, const record &b) { return rec_time(a) < rec_time(b); });
    for (const auto &r : sel) {
        // The list gets heap copies, which stay valid when the table changes later.
        void *copy = std::malloc(r.size());
        std::memcpy(copy, r.data(), r.size());
        list_append(out, copy);
    }
    return 0;
}

int m_info_get(vqxdb_t *db, const char *table_name, const char *key, char **out) {
    *out = nullptr;
    int rc = enter("info_get");
    if (rc != 0) return rc;
    for (auto &kv : store_for(db).tables) {
        const table_data &d = kv.second;
        if (d.type != VQXDB_TYPE_INFO || d.name != table_name) continue;
        // Walks backwards so that the value appended last for a key wins. The key and the value
        // are two fields of equal width; a missing key answers 0 with a null text, and a found one
        // a copy the caller must free.
        for (auto it = d.records.rbegin(); it != d.records.rend(); ++it) {
            auto text = reinterpret_cast<const char *>(it->data());
            if (std::strncmp(text, key, VQXDB_KEY_INFO_FIELD) == 0) {
                *out = strndup(text + VQXDB_KEY_INFO_FIELD, VQXDB_KEY_INFO_FIELD);
                return 0;
            }
        }
    }
    return 0;
}

int m_append_list(vqxdb_t *db, vqxdb_table_t *t, list_t *records, uint32_t *written, list_t *) {
    int rc = enter("table_append_list");
    // Noted before the failure check, so lists of failed writes are logged too, and on_append runs
    // for them as well. The batch number is 0 outside a batch.
    g_state.appended_lists.push_back(list_count(records));
    g_state.appended_in.push_back(g_state.batch_open ? g_state.batches : 0);
    if (g_state.on_append) g_state.on_append();
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    list_node_t *node = list_first(records);
    while (node != nullptr)
        add_record(*d, list_next(records, &node));
    refresh(t, *d);
    *written = list_count(records);
    return 0;
}

int m_delete_range(vqxdb_t *, int32_t, int32_t, void *) {
    return enter("delete_range");
}

int m_name_time_get(vqxdb_t *db, vqxdb_table_t *t, const char *name, int32_t *out) {
    *out = 0;
    int rc = enter("name_time_get");
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    // The name follows the 4-byte time. The loop runs to the end, so the last matching record
    // wins; an unknown name leaves 0 and is no error.
    for (const auto &r : d->records)
        if (std::strncmp(reinterpret_cast<const char *>(r.data()) + 4, name, VQXDB_NAME_MAX) == 0)
            *out = rec_time(r);
    return 0;
}

int m_count_range(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, uint32_t *out) {
    *out = 0;
    int rc = enter("table_count_range");
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    // Adds 0 or 1 per record: times 10, 20, 30 with the range [15, 0] count 2.
    for (const auto &r : d->records)
        *out += in_range(rec_time(r), from, to);
    return 0;
}

int m_set_name(vqxdb_t *db, vqxdb_table_t *t, const char *name) {
    int rc = enter("table_set_name");
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    // Changed in the store as well as in the descriptor, or a reload would bring back the old
    // name.
    d->name = name;
    std::snprintf(t->name_buf, sizeof(t->name_buf), "%s", name);
    return 0;
}

int m_delete_empty(vqxdb_t *) {
    return enter("delete_empty_tables");
}

int m_table_delete_range(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to) {
    int rc = enter("table_delete_range");
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    // The table itself stays, even with no records left; refresh() then sets its times to -1.
    std::erase_if(d->records, [&](const record &r) { return in_range(rec_time(r), from, to); });
    refresh(t, *d);
    return 0;
}

int m_copy(vqxdb_t *, const char *) {
    int rc = enter("copy");
    // Runs on a scripted failure too, before the code is returned. No data is copied.
    if (g_state.on_copy) g_state.on_copy();
    return rc;
}

int m_check_file(vqxdb_t *, int) {
    return enter("check_file");
}
int m_reconnect(vqxdb_t *) {
    return enter("reconnect");
}
int m_delete_record(vqxdb_t *, int, const char *, const void *) {
    return enter("delete_record");
}
int m_update_record(vqxdb_t *, int, const char *, const void *) {
    return enter("update_record");
}

int m_first_time_from(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t *out) {
    *out = -1;
    int rc = enter("table_first_time_from");
    // Never succeeds: without a scripted code it answers an invalid state.
    return rc != 0 ? rc : SYS_ERROR_INVALID_STATE;
}

int m_update_info(vqxdb_t *db, vqxdb_table_t *t, const char *info) {
    int rc = enter("table_update_info");
    if (rc != 0) return rc;
    table_data *d = data_of(db, t);
    if (d == nullptr) return VQXDB_E_ARGUMENT;
    d->info = info;
    std::snprintf(t->info_buf, sizeof(t->info_buf), "%s", info);
    return 0;
}

int m_batch(vqxdb_t *db, int step) {
    // Indexed by the step, so the order must follow the values of the VQXDB_BATCH_ constants. An
    // out-of-range step is refused uncounted.
    static const char *const names[] = {"batch_begin", "batch_commit", "batch_rollback",
                                        "tables_begin", "tables_commit"};
    if (step < 0 || step > 4) return VQXDB_E_ARGUMENT;
    int rc = enter(names[step]);
    if (step == VQXDB_BATCH_TABLES_BEGIN) {
        if (rc != 0) return rc;
        if (g_state.tables_open || g_state.batch_open) return VQXDB_E_ARGUMENT;
        g_state.tables_open = true;
        return 0;
    }
    if (step == VQXDB_BATCH_TABLES_COMMIT) {
        if (!g_state.tables_open) return VQXDB_E_ARGUMENT;
        g_state.tables_open = false;
        std::vector<table_data> made;
        // Empties the pending list before the failure check, so tables of a failed commit cannot
        // turn up in the next creation.
        made.swap(g_pending);
        if (rc != 0) return rc; // none of them made
        for (table_data &d : made) {
            g_state.made_together.push_back(d.name);
            auto &stored = store_for(db).tables[d.id] = d;
            if (describe(db, stored) == nullptr) rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        return rc;
    }
    if (step == VQXDB_BATCH_BEGIN) {
        if (rc != 0) return rc;
        if (g_state.batch_open) return VQXDB_E_ARGUMENT;
        g_state.batch_open = true;
        g_state.batches++;
        // A full copy of the store, next_id included, so a rollback also gives back the ids taken
        // during the batch.
        g_batch_snapshot = store_for(db);
        return 0;
    }
    if (!g_state.batch_open) return VQXDB_E_ARGUMENT;
    g_state.batch_open = false;
    // A rollback restores the store even when it is itself scripted to fail. Only the store is put
    // back; descriptors in the handle's list are left as they are.
    if (step == VQXDB_BATCH_ROLLBACK || rc != 0) store_for(db) = g_batch_snapshot;
    return rc;
}

} // namespace

// Filled by position, so the entries must keep the order of the fields of vqxdb_ops_t; a null
// entry is an operation this backend does not provide.
const vqxdb_ops_t ops = {
    "mem:",          sizeof(ctx),       m_open,         m_close,
    m_lock,          m_unlock,          m_sync,         m_reload,
    m_cache_control, m_get_change_time, m_time_min,     m_time_max,
    m_table_open,    m_table_delete,    m_append,       m_read,
    m_info_get,      m_append_list,     m_delete_range, m_name_time_get,
    m_count_range,   m_set_name,        m_delete_empty, m_table_delete_range,
    m_copy,          m_check_file,      m_reconnect,    m_delete_record,
    m_update_record, m_first_time_from, nullptr,        nullptr,
    m_update_info,   nullptr,           nullptr,        nullptr,
    nullptr,         nullptr,           m_batch,
};

// Leaves the files on disk alone: a location whose file still exists then opens with an empty
// store.
void reset() {
    vqxdb_register_extra_backend(&ops);
    g_state = state{};
    g_stores.clear();
    g_pending.clear();
}

state &script() {
    return g_state;
}

store &store_of(const std::string &location) {
    return g_stores[location];
}

std::vector<record> records(const std::string &location, int type, const std::string &name) {
    for (auto &kv : g_stores[location].tables)
        if (kv.second.type == type && kv.second.name == name) return kv.second.records;
    return {};
}

// Bypasses enter(), so the call is neither counted nor made to fail. `location` must be the one
// `db` was opened with, or the descriptor has no data behind it; the records must already have the
// stored length.
vqxdb_table_t *add_table(vqxdb_t *db, const std::string &location, int type,
                         const std::string &name, const std::string &info,
                         const std::vector<record> &recs) {
    store &s = g_stores[location];
    table_data d;
    d.type = type;
    d.name = name;
    d.info = info;
    d.id = s.next_id++;
    int size = 0;
    vqxdb_get_data_size(db, type, &size);
    d.record_size = stored_size(type, size);
    d.records = recs;
    auto &stored = s.tables[d.id] = d;
    return describe(db, stored);
}

sys_mutex_t *lock_of(vqxdb_t *db) {
    return &ctx_of(db)->lock;
}

record data_record(int32_t t, int16_t v) {
    record r(9, 0);
    vqxdb_record_set_time(r.data(), t);
    // Low byte first: 300 is stored as 0x2c, 0x01 and -2 as 0xfe, 0xff. The bytes after the value
    // stay 0.
    r[4] = static_cast<uint8_t>(v & 0xff);
    r[5] = static_cast<uint8_t>((v >> 8) & 0xff);
    return r;
}

} // namespace memdb
