/*
 * Gives callers one interface over interchangeable storage backends: calls on a vqxdb_t check its
 * state, take the store lock where needed and pass on to the operation table in db->ops, whose
 * null value marks a closed handle. A handle goes through vqxdb_init, then vqxdb_handle_setup,
 * which builds the table list, listener list and backend context, and ends in vqxdb_close, which
 * leaves it ready for another open. Copying and checking a file raise exclusive_depth, so plain
 * lock attempts answer busy while the forced locks of the wrappers wait. Successful lock calls are
 * also noted per thread, which lets code ask whether it already holds the lock.
 */
#include "db/vqxdb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/record.h"
#include "db/table_types.h"

// Callbacks with their user pointers in order of registration, without duplicates; listener_mutex
// guards the vector.
struct vqxdb_listeners {
    std::vector<std::pair<vqxdb_listener_fn, void *>> pairs;
};

namespace {


sys_mutex_t g_global_mutex;
// Tells whether the mutex exists. It is a plain bool, so vqxdb_global_init and vqxdb_global_done
// have to run while no other thread uses the mutex.
bool g_global_ready = false;

int compare_names(const char *a, const char *b) {
    // Null sorts before any text and equals another null: for null and "a" the result is 0 - 1 =
    // -1.
    if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
    int c = std::strcmp(a, b);
    return (c > 0) - (c < 0);
}

// Type and name together are the key of the table tree. A listed table must therefore leave the
// tree before its name changes and be inserted again afterwards, or lookups would go down the
// wrong branch.
int compare_tables(const void *pa, const void *pb, void *) {
    auto a = static_cast<const vqxdb_table_t *>(pa);
    auto b = static_cast<const vqxdb_table_t *>(pb);
    if (a->type != b->type) return a->type < b->type ? -1 : 1;
    return compare_names(a->name, b->name);
}

// One free is enough, since the name and info buffers are part of the table's own block.
void free_table(void *item, void *) {
    std::free(item);
}

// Type 2 statistics: the newest record time written recently, refreshed at least once an hour
// so that the owner can tell a live table from one that only receives old data.
void note_newest(vqxdb_table_t *table, const void *record, uint32_t now) {
    auto t = static_cast<uint32_t>(vqxdb_record_time(record));
    // Unsigned subtraction keeps the elapsed seconds right when the counter wraps. With 500 as the
    // newest time, a record of 400 written 10 s later changes nothing; after 3611 s without a
    // refresh it would replace the 500.
    if (t > table->t_newest || now - table->t_update > 3600) {
        table->t_newest = t;
        table->t_update = now;
    }
}

// The lock of the wrappers and its release, with the answer rule shared by most of them.
template <typename F> int wrapped(vqxdb_t *db, bool is_write, F &&op) {
    // Forced, so that the operation waits for a running copy or check instead of answering busy.
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    rc = op();
    // Counted while the lock is still held and whatever op answered: a failed delete raises the
    // counter too, a failed lock does not get this far.
    if (is_write) db->writes++;
    int urc = vqxdb_unlock(db);
    // A failed unlock outranks the answer of op, even when op failed as well.
    return urc != 0 ? urc : rc;
}

// Reads close the handle when the lock itself fails: the store is unusable.
template <typename F> int wrapped_read(vqxdb_t *db, F &&op) {
    int rc = vqxdb_lock(db, true);
    if (rc != 0) {
        // Closing frees the table list, so table pointers the caller holds are invalid after this
        // answer, and later calls find a closed handle.
        vqxdb_close(db);
        return rc;
    }
    rc = op();
    int urc = vqxdb_unlock(db);
    // The answer of op is dropped here, although the caller's output may already be filled.
    if (urc != 0) {
        vqxdb_close(db);
        return urc;
    }
    return rc;
}

int exclusive_enter(vqxdb_t *db) {
    int rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) return rc;
    // A depth and not a flag, so overlapping exclusive operations keep plain locks busy until the
    // last one has left.
    db->exclusive_depth++;
    return sys_mutex_unlock(&db->buffer_mutex);
}

int exclusive_leave(vqxdb_t *db) {
    int rc = sys_mutex_lock(&db->buffer_mutex);
    if (rc != 0) return rc;
    // The depth is unsigned: lowering it from 0 would wrap to a huge value and leave plain locks
    // busy for good.
    if (db->exclusive_depth > 0) db->exclusive_depth--;
    return sys_mutex_unlock(&db->buffer_mutex);
}

// Copes with a half-built state, because vqxdb_handle_setup calls it when one of its allocations
// failed. Mutexes and ops are left to the caller.
void free_open_state(vqxdb_t *db) {
    if (db->tables != nullptr) {
        avl_destroy(db->tables, free_table);
        db->tables = nullptr;
    }
    delete db->listeners;
    db->listeners = nullptr;
    std::free(db->context);
    db->context = nullptr;
}

} // namespace

// Has to run before the first use of a handle, whose memory may hold anything. On an open handle
// it would overwrite the pointers without freeing what they refer to.
void vqxdb_init(vqxdb_t *db) {
    std::memset(db, 0, sizeof(*db));
    db->progress = -1;
    // Clearing does not create the mutexes; vqxdb_handle_setup does that.
    sys_mutex_clear(&db->listener_mutex);
    sys_mutex_clear(&db->buffer_mutex);
}

void vqxdb_open_options_init(vqxdb_open_options_t *options) {
    std::memset(options, 0, sizeof(*options));
}

int vqxdb_global_init(void) {
    if (g_global_ready) return 0;
    int rc = sys_mutex_init(&g_global_mutex);
    // Set on success alone, so a later call tries again after a failure, while a repeated call
    // after success changes nothing.
    if (rc == 0) g_global_ready = true;
    return rc;
}

void vqxdb_global_done(void) {
    if (!g_global_ready) return;
    sys_mutex_destroy(&g_global_mutex);
    g_global_ready = false;
}

// Answers null before vqxdb_global_init and after vqxdb_global_done, so the result needs a check
// before it is locked.
sys_mutex_t *vqxdb_global_mutex(void) {
    return g_global_ready ? &g_global_mutex : nullptr;
}

int vqxdb_handle_setup(vqxdb_t *db, const vqxdb_ops_t *ops) {
    // Set first because vqxdb_close takes a null ops for a closed handle and would clean up
    // nothing.
    db->ops = ops;
    // At least one byte is requested: calloc may answer null for size 0, which the check below
    // would take for lack of memory.
    db->context = std::calloc(1, ops->context_size > 0 ? ops->context_size : 1);
    db->listeners = new (std::nothrow) vqxdb_listeners;
    if (db->context == nullptr || db->listeners == nullptr ||
        avl_tree_create(&db->tables, compare_tables) != 0) {
        free_open_state(db);
        // Puts ops back to null, so the caller is left with a closed handle.
        vqxdb_init(db);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    int rc = sys_mutex_init(&db->listener_mutex);
    if (rc == 0) rc = sys_mutex_init(&db->buffer_mutex);
    // The store has not been opened yet, so vqxdb_close skips the flush but still calls the
    // backend's close. That operation has to cope with a context that is all zero.
    if (rc != 0) vqxdb_close(db);
    return rc;
}

int vqxdb_close(vqxdb_t *db) {
    if (db == nullptr || db->ops == nullptr) return 0;
    const vqxdb_buffer_ops_t *buffers = db->buffer_ops;
    // What the final flush cannot write is lost with the handle: freeing the buffers logs it,
    // and the flush's failure is the answer.
    int rc = 0;
    // Flushing needs a working backend and so comes before its close; it is skipped when the open
    // was not completed.
    if (db->opened && buffers != nullptr) rc = buffers->flush(db, nullptr);
    db->ops->close(db);
    db->opened = 0;
    if (buffers != nullptr) buffers->free(db);
    // vqxdb_init below clears the whole handle, so this one flag is carried across the close,
    // reduced to 0 or 1.
    uint8_t update_pending = db->update_pending ? 1 : 0;
    free_open_state(db);
    sys_mutex_destroy(&db->listener_mutex);
    sys_mutex_destroy(&db->buffer_mutex);
    // From here ops is null, and a second close returns 0 at once.
    vqxdb_init(db);
    db->update_pending = update_pending;
    return rc;
}

const char *vqxdb_get_path(const vqxdb_t *db) {
    return db->path;
}

int vqxdb_set_progress_callback(vqxdb_t *db, vqxdb_progress_fn callback, void *user) {
    db->progress_callback = callback;
    // Without a callback the user pointer is dropped too, so no stale pointer remains in the
    // handle.
    db->progress_user = callback != nullptr ? user : nullptr;
    return 0;
}

int vqxdb_report_progress(vqxdb_t *db, int a, int b, void *ptr) {
    // No callback counts as the answer 0; otherwise the callback's own answer goes back to the
    // reporting code.
    if (db->progress_callback == nullptr) return 0;
    return db->progress_callback(db->progress_user, 1, a, b, ptr);
}

void vqxdb_set_stop(vqxdb_t *db, uint8_t stop) {
    // Just leaves the request in the handle, where it stays until vqxdb_reconnect or a close
    // clears it.
    db->stop = stop;
}

int vqxdb_pair_list_add(vqxdb_t *db, vqxdb_listener_fn callback, void *user) {
    if (callback == nullptr || user == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // A closed handle has no list: the call answers 0 but the pair is not remembered, so listeners
    // are added after the open.
    if (db->listeners == nullptr) return 0;
    int rc = sys_mutex_lock(&db->listener_mutex);
    if (rc != 0) return rc;
    rc = 0;
    auto &pairs = db->listeners->pairs;
    bool listed = false;
    // Function and user pointer must both match; the same function with another user pointer is a
    // separate listener.
    for (auto &p : pairs)
        listed = listed || (p.first == callback && p.second == user);
    if (!listed) {
        // The exception is caught here so that the mutex is released below and the caller gets an
        // error code.
        try {
            pairs.emplace_back(callback, user);
        } catch (const std::bad_alloc &) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    sys_mutex_unlock(&db->listener_mutex);
    return rc;
}

int vqxdb_pair_list_remove(vqxdb_t *db, vqxdb_listener_fn callback, void *user) {
    if (db->listeners == nullptr) return 0;
    int rc = sys_mutex_lock(&db->listener_mutex);
    if (rc != 0) return rc;
    auto &pairs = db->listeners->pairs;
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->first == callback && it->second == user) {
            pairs.erase(it);
            // Erasing invalidates the iterator, so the loop must end; a pair is listed at most
            // once anyway. A pair that is not listed is no error.
            break;
        }
    }
    return sys_mutex_unlock(&db->listener_mutex);
}

void vqxdb_notify_listeners(vqxdb_t *db) {
    if (db->listeners == nullptr) return;
    if (sys_mutex_lock(&db->listener_mutex) != 0) return;
    // Callbacks run in order of registration with listener_mutex held. A callback must not add or
    // remove listeners of this handle, because the loop walks the vector itself and a change could
    // move its elements.
    for (auto &p : db->listeners->pairs)
        p.first(p.second);
    sys_mutex_unlock(&db->listener_mutex);
}

// Makes a table that belongs to the caller until it has been inserted into a list. A null name or
// info becomes an empty text.
vqxdb_table_t *vqxdb_table_new(int type, const char *name, const char *info) {
    auto t = static_cast<vqxdb_table_t *>(std::calloc(1, sizeof(vqxdb_table_t)));
    if (t == nullptr) return nullptr;
    t->type = type;
    // snprintf cuts a text that is too long for the buffer and still terminates it, so callers
    // have to check lengths beforehand if truncation matters.
    std::snprintf(t->name_buf, sizeof(t->name_buf), "%s", name != nullptr ? name : "");
    std::snprintf(t->info_buf, sizeof(t->info_buf), "%s", info != nullptr ? info : "");
    // The pointers refer into the same block, so a bytewise copy of a table would still point at
    // the buffers of the first one.
    t->name = t->name_buf;
    t->info = t->info_buf;
    // -1 stands for a time that is not determined yet, as distinct from 0.
    t->t_min = -1;
    t->t_max = -1;
    return t;
}

int vqxdb_table_list_insert(vqxdb_t *db, vqxdb_table_t *table) {
    if (db->tables == nullptr || table == nullptr) return VQXDB_E_ARGUMENT;
    // Set again before the tree compares names, so a table filled by copying another one is sorted
    // by its own buffers.
    table->name = table->name_buf;
    table->info = table->info_buf;
    void **slot = avl_probe(db->tables, table);
    if (slot == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    // avl_probe answers the slot of the new item or of an equal one already present. In the second
    // case the tree is unchanged and the caller still owns the table.
    return *slot == table ? 0 : SYS_ERROR_ALREADY_EXISTS;
}

void vqxdb_table_list_remove(vqxdb_t *db, vqxdb_table_t *table) {
    // Takes the table out without freeing it. The tree finds it by type and name, so both must
    // still be those it was inserted with.
    if (db->tables != nullptr && table != nullptr) avl_delete(db->tables, table);
}

void vqxdb_table_list_free(vqxdb_t *db) {
    if (db->tables == nullptr) return;
    avl_traverser trav;
    // The tables are gathered first because deleting from the tree would disturb the running
    // traversal.
    std::vector<void *> items;
    avl_tree_iter_init(db->tables, &trav);
    for (void *p = avl_tree_next(db->tables, &trav); p != nullptr;
         p = avl_tree_next(db->tables, &trav))
        items.push_back(p);
    for (void *p : items) {
        // Removed before it is freed, since the search in the tree reads its type and name. The
        // empty tree itself stays usable.
        avl_delete(db->tables, p);
        std::free(p);
    }
}

namespace {

// The handles whose lock the calling thread holds, with the depth it took them to.
thread_local std::vector<std::pair<const vqxdb_t *, uint32_t>> t_held_locks;

} // namespace

int vqxdb_lock(vqxdb_t *db, bool force) {
    // Without a lock operation the call succeeds but notes nothing, so vqxdb_lock_held stays
    // false.
    if (db->ops == nullptr || db->ops->lock == nullptr) return 0;
    // Exclusive operations raise the depth before they lock, so they must pass force themselves or
    // they would be refused here.
    if (!force && (db->exclusive_depth > 0 || db->update_pending)) return SYS_ERROR_BUSY;
    int rc = db->ops->lock(db);
    if (rc != 0) return rc;
    // A thread may lock the same handle repeatedly and needs as many unlocks: two locks take the
    // noted depth to 2, two unlocks bring it back to 0 and drop the entry.
    for (auto &held : t_held_locks) {
        if (held.first == db) {
            held.second++;
            return 0;
        }
    }
    try {
        t_held_locks.emplace_back(db, 1u);
    } catch (const std::bad_alloc &) {
        // A lock that cannot be noted is given back, so that an error always means the caller
        // holds no new level.
        db->ops->unlock(db);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

int vqxdb_unlock(vqxdb_t *db) {
    if (db->ops == nullptr || db->ops->unlock == nullptr) return 0;
    // The note changes after the backend has agreed, and it belongs to the calling thread, so the
    // thread that locked must also unlock.
    int rc = db->ops->unlock(db);
    if (rc != 0) return rc;
    for (size_t k = 0; k < t_held_locks.size(); k++) {
        if (t_held_locks[k].first != db) continue;
        if (--t_held_locks[k].second == 0) {
            // The order of entries does not matter, so the last one fills the gap instead of
            // shifting the rest.
            t_held_locks[k] = t_held_locks.back();
            t_held_locks.pop_back();
        }
        break;
    }
    return 0;
}

// Speaks for the calling thread alone; a lock held by another thread answers false.
bool vqxdb_lock_held(const vqxdb_t *db) {
    for (const auto &held : t_held_locks)
        if (held.first == db) return true;
    return false;
}

int vqxdb_copy_file(vqxdb_t *db, const char *destination) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    // Raised before the lock is requested, so plain lockers are turned away even while the copy is
    // still waiting.
    int rc = exclusive_enter(db);
    if (rc != 0) return rc;
    int answer = vqxdb_lock(db, true);
    if (answer == 0) {
        answer = db->ops->copy(db, destination);
        int urc = vqxdb_unlock(db);
        // The earliest failure wins in a copy: the copy itself, then the unlock, then leaving the
        // exclusive state.
        if (answer == 0) answer = urc;
    }
    // Runs even when the lock failed, because the depth has been raised by then.
    int lrc = exclusive_leave(db);
    return answer != 0 ? answer : lrc;
}

int vqxdb_check_file(vqxdb_t *db, int arg) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    int rc = exclusive_enter(db);
    if (rc != 0) return rc;
    int lock_rc = vqxdb_lock(db, true);
    int op_rc = 0, unlock_rc = 0;
    if (lock_rc == 0) {
        op_rc = db->ops->check_file(db, arg);
        unlock_rc = vqxdb_unlock(db);
    }
    int leave_rc = exclusive_leave(db);
    // The order is the reverse of vqxdb_copy_file: if both the check and the unlock fail, the
    // caller gets the unlock's code, where a copy would answer its own.
    if (leave_rc != 0) return leave_rc;
    if (unlock_rc != 0) return unlock_rc;
    if (lock_rc != 0) return lock_rc;
    return op_rc;
}

int vqxdb_get_data_size(vqxdb_t *, int type, int *size) {
    // The handle is not consulted, so this works on a closed one. An unknown type yields size 0
    // together with the error.
    if (const vqxdb_type_row_t *row = vqxdb_type_row(type)) {
        *size = row->size;
        return 0;
    }
    *size = 0;
    sys_log_debug(nullptr, vqxdb_log_tag, "vqxdb_get_data_size error: %d", type);
    return SYS_ERROR_NOT_SUPPORTED;
}

int vqxdb_table_delete(vqxdb_t *db, vqxdb_table_t *table) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    return wrapped(db, true, [&] { return db->ops->table_delete(db, table); });
}

int vqxdb_table_count_range(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                            uint32_t *count) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    // As a read, this closes the handle when lock or unlock fails, and the table pointer is gone
    // with it.
    return wrapped_read(db, [&] { return db->ops->table_count_range(db, table, from, to, count); });
}

int vqxdb_table_read(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to, list_t *out,
                     list_t *checksums) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    return wrapped_read(db,
                        [&] { return db->ops->table_read(db, table, from, to, out, checksums); });
}

int vqxdb_table_first_time_from(vqxdb_t *db, vqxdb_table_t *table, int32_t t, int32_t *out) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    // Goes through wrapped and not wrapped_read, so a failed lock leaves the handle open.
    return wrapped(db, false, [&] { return db->ops->table_first_time_from(db, table, t, out); });
}

int vqxdb_table_get_pack(vqxdb_t *db, vqxdb_table_t *table, uint32_t pack_id, const char *key,
                         list_t *out, intptr_t arg) {
    // This call and the four after it answer SYS_ERROR_NOT_SUPPORTED for a closed handle and
    // SYS_ERROR_INVALID_STATE for a backend without the operation, both before any lock is taken.
    if (db->ops == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    if (db->ops->table_get_pack == nullptr) return SYS_ERROR_INVALID_STATE;
    return wrapped(db, false,
                   [&] { return db->ops->table_get_pack(db, table, pack_id, key, out, arg); });
}

int vqxdb_table_get_info_pack(vqxdb_t *db, vqxdb_table_t *table, uint32_t id, int32_t from,
                              int32_t to, list_t *filter, list_t *out, uint8_t *flag,
                              intptr_t arg) {
    if (db->ops == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    if (db->ops->table_get_info_pack == nullptr) return SYS_ERROR_INVALID_STATE;
    return wrapped(db, false, [&] {
        return db->ops->table_get_info_pack(db, table, id, from, to, filter, out, flag, arg);
    });
}

int vqxdb_table_get_note_entity(vqxdb_t *db, vqxdb_table_t *table, uint32_t note_id,
                                const char *key, list_t *out, intptr_t arg) {
    if (db->ops == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    if (db->ops->table_get_note_entity == nullptr) return SYS_ERROR_INVALID_STATE;
    return wrapped(db, false, [&] {
        return db->ops->table_get_note_entity(db, table, note_id, key, out, arg);
    });
}

int vqxdb_table_get_note_entity_by_time(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                                        list_t *out, intptr_t arg) {
    if (db->ops == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    if (db->ops->table_get_note_entity_by_time == nullptr) return SYS_ERROR_INVALID_STATE;
    return wrapped(db, false, [&] {
        return db->ops->table_get_note_entity_by_time(db, table, from, to, out, arg);
    });
}

int vqxdb_table_get_note_info(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to,
                              list_t *out, intptr_t arg) {
    if (db->ops == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    if (db->ops->table_get_note_info == nullptr) return SYS_ERROR_INVALID_STATE;
    return wrapped(db, false,
                   [&] { return db->ops->table_get_note_info(db, table, from, to, out, arg); });
}

int vqxdb_table_append(vqxdb_t *db, vqxdb_table_t *table, const void *record) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (table == nullptr) return VQXDB_E_ARGUMENT;
    // A record that does not fit its table is refused before locking, so the backend does not see
    // it.
    int rc = vqxdb_record_check(table->type, record, table->info);
    if (rc != 0) return rc;
    rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    uint8_t flag = 0;
    rc = db->ops->table_append(db, table, record, &flag);
    // Unlike in wrapped, a failed append is not counted, which is why the lock is handled here
    // directly. The statistics are updated under the same lock.
    if (rc == 0) {
        db->writes++;
        if (db->statistics && table->type == VQXDB_TYPE_DATA) {
            auto now = static_cast<uint32_t>(sys_tick_sec());
            note_newest(table, record, now);
            table->last_write = now;
        }
    }
    int urc = vqxdb_unlock(db);
    return urc != 0 ? urc : rc;
}

// Takes no lock itself, so a caller that needs one must hold it around the call.
int vqxdb_table_append_list_raw(vqxdb_t *db, vqxdb_table_t *table, list_t *records,
                                list_t *checksums) {
    if (table == nullptr) return VQXDB_E_ARGUMENT;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    // A record no store can hold must not keep its neighbours from being written: the others
    // are handed on in a view of the list.
    auto storable = [&](const void *rec) {
        return vqxdb_record_check(table->type, rec, table->info) == 0;
    };
    list_t view;
    // The view does not own its records: destroying it leaves them to the caller's list.
    list_init(&view, false);
    list_t *to_write = records;
    uint32_t refused = 0;
    list_node_t *node = list_first(records);
    // Looks for the first record that must be refused. If there is none, the caller's list is
    // passed on as it is and nothing is copied.
    while (node != nullptr && storable(list_node_data(records, node)))
        node = list_node_next(records, node);
    if (node != nullptr) {
        // Starts again from the head, since the good records before the refused one belong in the
        // view too.
        for (node = list_first(records); node != nullptr; node = list_node_next(records, node)) {
            void *rec = list_node_data(records, node);
            if (storable(rec)) {
                // Running out of memory ends the call before anything has been written.
                if (list_append(&view, rec) == nullptr) {
                    list_destroy(&view);
                    return SYS_ERROR_NOT_ENOUGH_MEMORY;
                }
                continue;
            }
            refused++;
            sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag,
                          "record refused, table %s, type %d, time %d: a store cannot hold it",
                          table->name, table->type, vqxdb_record_time(rec));
        }
        to_write = &view;
    }
    uint32_t written = 0;
    int rc = db->ops->table_append_list(db, table, to_write, &written, checksums);
    // Counted once per call, whether or not the backend succeeded.
    db->writes++;
    if (rc == 0 && db->statistics && table->type == VQXDB_TYPE_DATA) {
        auto now = static_cast<uint32_t>(sys_tick_sec());
        node = list_first(to_write);
        // list_next hands out the record and moves node on, which is what ends this loop.
        while (node != nullptr)
            note_newest(table, list_next(to_write, &node), now);
        table->last_write = now;
    }
    // Must come after the last use of to_write, which may point to the view.
    list_destroy(&view);
    // With three records of which one is refused, two are written and the answer is still
    // SYS_ERROR_INVALID_PARAMETER. A failure of the backend takes precedence.
    if (rc == 0 && refused > 0) rc = SYS_ERROR_INVALID_PARAMETER;
    return rc;
}

int vqxdb_info_get(vqxdb_t *db, const char *table_name, const char *key, char **out) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    // On success the text in out belongs to the caller, who releases it with free.
    return wrapped_read(db, [&] { return db->ops->info_get(db, table_name, key, out); });
}

int vqxdb_delete_range(vqxdb_t *db, int32_t from, int32_t to, void *data) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    return wrapped(db, true, [&] { return db->ops->delete_range(db, from, to, data); });
}

int vqxdb_delete_empty_tables(vqxdb_t *db) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    return wrapped(db, true, [&] { return db->ops->delete_empty_tables(db); });
}

int vqxdb_delete_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    return wrapped(db, true, [&] { return db->ops->delete_record(db, type, table_name, record); });
}

int vqxdb_update_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    return wrapped(db, true, [&] { return db->ops->update_record(db, type, table_name, record); });
}

int vqxdb_reload(vqxdb_t *db, pbuf_t *packet) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    // A backend without this operation has nothing to do, so the call answers success; vqxdb_sync,
    // vqxdb_cache_control and vqxdb_reconnect follow the same rule.
    if (db->ops->reload == nullptr) return 0;
    return wrapped(db, false, [&] { return db->ops->reload(db, packet); });
}

int vqxdb_sync(vqxdb_t *db) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (db->ops->sync == nullptr) return 0;
    return wrapped(db, false, [&] { return db->ops->sync(db); });
}

int vqxdb_cache_control(vqxdb_t *db, int code, intptr_t arg, void *data) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (db->ops->cache_control == nullptr) return 0;
    return wrapped(db, false, [&] { return db->ops->cache_control(db, code, arg, data); });
}

int vqxdb_get_change_time(vqxdb_t *db, int32_t *out) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (db->ops->get_change_time == nullptr) return SYS_ERROR_INVALID_STATE;
    // Called without vqxdb_lock, so any locking is up to the backend.
    return db->ops->get_change_time(db, out);
}

int vqxdb_get_device_sn_list(vqxdb_t *db, const char *prefix, list_t *out) {
    // Here a closed handle answers VQXDB_E_CLOSED, unlike the pack and note calls above.
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (db->ops->get_device_sn_list == nullptr) return SYS_ERROR_INVALID_STATE;
    return wrapped(db, false, [&] { return db->ops->get_device_sn_list(db, prefix, out); });
}

int vqxdb_get_alarm_action_max_id(vqxdb_t *db, uint32_t *out) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (db->ops->get_alarm_action_max_id == nullptr) return SYS_ERROR_INVALID_STATE;
    return wrapped(db, false, [&] { return db->ops->get_alarm_action_max_id(db, out); });
}

int vqxdb_reconnect(vqxdb_t *db) {
    // Cleared before anything else, so the reconnect does not start under an old stop request; a
    // closed handle loses the request too.
    db->stop = 0;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (db->ops->reconnect == nullptr) return 0;
    return wrapped(db, false, [&] { return db->ops->reconnect(db); });
}

void vqxdb_file_info_put(pbuf_t *pb, const uint8_t info[VQXDB_FILE_INFO_SIZE]) {
    int rc = pbuf_put_bytes(pb, info, VQXDB_FILE_INFO_SIZE);
    // Failures are thrown with the system code inside, since this function has no return value to
    // carry them.
    if (rc != 0) throw std::system_error(rc, sys::error_category(), "file information");
}

void vqxdb_file_info_get(pbuf_t *pb, uint8_t info[VQXDB_FILE_INFO_SIZE]) {
    int rc = pbuf_get_bytes(pb, info, VQXDB_FILE_INFO_SIZE);
    // Exactly VQXDB_FILE_INFO_SIZE bytes are needed; a shorter rest in the buffer ends in the
    // exception.
    if (rc != 0) throw std::system_error(rc, sys::error_category(), "file information");
}
