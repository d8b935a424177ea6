/*
 * Keeps a handle's table descriptors in one AVL tree, searched by type and name, and answers
 * lookups, counts and times from it. The backend, reached through db->ops, is asked for changes
 * and for times that a descriptor does not hold; there -1 means undetermined, and a null db->ops
 * is answered with VQXDB_E_CLOSED. vqxdb_table_open ties the parts together: it looks a name up,
 * compares info strings, renames tables out of the way and then lets the backend open. Backend
 * calls run under the handle's lock. vqxdb_server_list_read stands apart: it decodes a packet into
 * plain structs and touches no handle.
 */
#include "db/tablelist.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/infostr.h"

namespace {


// An open serial-number lock carries this end time; it counts as the current time.
constexpr int32_t kOpenLockEnd = 2147483647;

int32_t now_time() {
    return static_cast<int32_t>(sys_time_now());
}

// Maps the end of an open lock to the current time, so that one open lock does not make 2147483647
// the newest time of the whole database. Only the database-wide maximum passes through here; the
// queries for one table or one type return the value as stored.
int32_t effective_max(const vqxdb_table_t *t, int32_t v) {
    if (t->type == VQXDB_TYPE_SN_LOCK && v == kOpenLockEnd) return now_time();
    return v;
}

vqxdb_table_t *lookup(vqxdb_t *db, int type, const char *name) {
    if (db->tables == nullptr) return nullptr;
    // A descriptor on the stack serves as the search key. Only type and name are filled in, so the
    // tree's comparison must not depend on any other field. The const_cast is needed because the
    // descriptor's name is not const; the search has no reason to write through it.
    vqxdb_table_t key{};
    key.type = type;
    key.name = const_cast<char *>(name);
    return static_cast<vqxdb_table_t *>(avl_find(db->tables, &key));
}

// The first "<name>_res<n>" (n = 1, 2, ...) that no table of this type carries.
void free_res_name(vqxdb_t *db, int type, const char *name, char *out, size_t size) {
    // Takes the lowest free number: with T_res1 and T_res3 present the answer is T_res2. The
    // search in vqxdb_table_find_with_update_info stops at the first missing number, so filling
    // the lowest one keeps the set-aside tables reachable.
    for (int n = 1;; n++) {
        std::snprintf(out, size, "%s_res%d", name, n);
        if (lookup(db, type, out) == nullptr) return;
    }
}

// Asks the backend for the newest (max) or oldest time of one table, or of the whole database when
// t is null. The output is preset to -1, so a backend that succeeds without finding a time leaves
// it undetermined. Callers hold the handle's lock, and storing the answer in the descriptor is up
// to them.
int fetch_time(vqxdb_t *db, vqxdb_table_t *t, bool max, int32_t *out) {
    *out = -1;
    auto op = max ? db->ops->table_get_time_max : db->ops->table_get_time_min;
    return op(db, t, out);
}

} // namespace

vqxdb_table_t *vqxdb_table_first(vqxdb_t *db, vqxdb_iter_t *iter) {
    avl_tree_iter_init(db->tables, iter);
    return static_cast<vqxdb_table_t *>(avl_tree_next(db->tables, iter));
}

vqxdb_table_t *vqxdb_table_next(vqxdb_t *db, vqxdb_iter_t *iter) {
    return static_cast<vqxdb_table_t *>(avl_tree_next(db->tables, iter));
}

uint32_t vqxdb_table_count(vqxdb_t *db) {
    return db->tables != nullptr ? avl_tree_count(db->tables) : 0;
}

uint32_t vqxdb_type_table_count(vqxdb_t *db, int type) {
    uint32_t n = 0;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr; t = vqxdb_table_next(db, &it))
        n += t->type == type;
    return n;
}

// The counts of single tables are 32-bit, so the sum is kept in 64 bits: two tables of 1500000000
// records each already exceed the 32-bit range.
int64_t vqxdb_type_rec_count(vqxdb_t *db, int type) {
    int64_t n = 0;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr; t = vqxdb_table_next(db, &it))
        if (t->type == type) n += t->rec_count;
    return n;
}

vqxdb_table_t *vqxdb_table_find(vqxdb_t *db, int type, const char *name) {
    return lookup(db, type, name);
}

// Returns the first match in list order and starts from the beginning on each call. With an iter
// passed in, the caller can go on with vqxdb_table_next, which filters neither by type nor by
// prefix, so those checks are then the caller's. A null or empty prefix accepts the first table of
// the type, even one without a name.
vqxdb_table_t *vqxdb_table_find_prefix(vqxdb_t *db, int type, const char *prefix,
                                       vqxdb_iter_t *iter) {
    vqxdb_iter_t local;
    vqxdb_iter_t *it = iter != nullptr ? iter : &local;
    size_t n = prefix != nullptr ? std::strlen(prefix) : 0;
    for (vqxdb_table_t *t = vqxdb_table_first(db, it); t != nullptr; t = vqxdb_table_next(db, it)) {
        if (t->type != type) continue;
        if (n == 0 || (t->name != nullptr && std::strncmp(t->name, prefix, n) == 0)) return t;
    }
    return nullptr;
}

int32_t vqxdb_table_get_rec_count(const vqxdb_table_t *table) {
    return table->rec_count;
}

int vqxdb_table_set_name(vqxdb_t *db, vqxdb_table_t *table, const char *name) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (table == nullptr || name == nullptr) return VQXDB_E_ARGUMENT;
    // vqxdb_table_open calls this function while it already holds the lock, so the handle's lock
    // has to nest within one thread.
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    // The backend changes table->name in place, so the old name is copied first for the error line
    // below.
    char old_name[VQXDB_NAME_MAX + 1];
    std::snprintf(old_name, sizeof(old_name), "%s", table->name);
    // The list is ordered by name: take the descriptor out while the backend renames it in
    // place, and put it back under whatever name it then carries.
    bool listed = db->tables != nullptr && avl_find(db->tables, table) == table;
    if (listed) vqxdb_table_list_remove(db, table);
    rc = db->ops->table_set_name(db, table, name);
    // The descriptor goes back even when the backend failed, under the name it then has; otherwise
    // a failed rename would make the table vanish from the list.
    if (listed && vqxdb_table_list_insert(db, table) != 0) {
        // Another descriptor already carries the name: the list keeps that one.
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_log_tag, "table list: duplicate name after rename: %s",
                      table->name);
    }
    // Counted whether or not the backend succeeded, as in the other changing calls here.
    db->writes++;
    if (rc != 0)
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_log_tag,
                      "vqxdb_table_set_name error: table %s, new name: %s, error %d", old_name,
                      name, rc);
    int urc = vqxdb_unlock(db);
    // A failed unlock outranks the backend's own error, which has been logged by then;
    // vqxdb_table_open ranks the two the other way round.
    return urc != 0 ? urc : rc;
}

int vqxdb_table_names_check(const char *name, const char *info) {
    // A length of exactly VQXDB_NAME_MAX passes; the buffers for names add one byte for the
    // terminator.
    if (name != nullptr && std::strlen(name) > VQXDB_NAME_MAX) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_log_tag, "table name is too long: %s", name);
        return VQXDB_E_ARGUMENT;
    }
    if (info != nullptr && std::strlen(info) > VQXDB_INFO_MAX) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_log_tag, "info string of table %s is too long: %s",
                      name != nullptr ? name : "", info);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return 0;
}

int vqxdb_table_update_info(vqxdb_t *db, vqxdb_table_t *table, const char *info) {
    // A table without an info string does not gain one here: the call succeeds and changes
    // nothing. An identical string also returns early, before the lock is taken and without
    // raising db->writes, so opening a table again with the same description costs no write.
    if (table == nullptr || table->info == nullptr || info == nullptr) return 0;
    if (std::strcmp(table->info, info) == 0) return 0;
    int rc;
    if ((rc = vqxdb_table_names_check(table->name, info)) != 0) return rc;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if ((rc = vqxdb_lock(db, true)) != 0) return rc;
    rc = db->ops->table_update_info(db, table, info);
    db->writes++;
    if (rc != 0)
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_log_tag,
                      "vqxdb_table_update_info error: table %s, new info: %s, error %d",
                      table->name, info, rc);
    int urc = vqxdb_unlock(db);
    return urc != 0 ? urc : rc;
}

int vqxdb_table_delete_range(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to) {
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (table == nullptr) return VQXDB_E_ARGUMENT;
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    rc = db->ops->table_delete_range(db, table, from, to);
    db->writes++;
    // The statistics must not claim a newest time whose record is gone.
    auto newest = static_cast<int64_t>(table->t_newest);
    // A `to` of 0 or less counts as no upper bound. With a newest time of 500, the range 100 to 0
    // resets it, while 100 to 400 leaves it. The reset happens even if the backend reported an
    // error, since some records may be gone by then.
    if (from <= newest && (newest <= to || to <= 0)) table->t_newest = 0;
    int urc = vqxdb_unlock(db);
    return urc != 0 ? urc : rc;
}

// Finds a table whose info string is compatible with the given one, first under the plain name,
// then under name_res1, name_res2 and so on, and writes the new info string into the match. With a
// null info the plain lookup is the whole answer. Null means either that nothing compatible was
// found or that the update failed; only the log tells the two apart.
vqxdb_table_t *vqxdb_table_find_with_update_info(vqxdb_t *db, int type, const char *name,
                                                 const char *info) {
    vqxdb_table_t *t = lookup(db, type, name);
    if (t == nullptr || info == nullptr) return t;
    if (vqxdb_table_check_info(t->info, info)) {
        int rc = vqxdb_table_update_info(db, t, info);
        if (rc != 0) {
            sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag,
                          "vqxdb_table_find_with_update_info 1: error %d", rc);
            return nullptr;
        }
        return t;
    }
    char res[VQXDB_NAME_MAX + 32];
    for (int n = 1;; n++) {
        std::snprintf(res, sizeof(res), "%s_res%d", name, n);
        t = lookup(db, type, res);
        // The first missing number ends the search, so this loop relies on the numbering having no
        // gaps; the renames in vqxdb_table_open preserve that.
        if (t == nullptr) return nullptr;
        if (vqxdb_table_check_info(t->info, info)) {
            int rc = vqxdb_table_update_info(db, t, info);
            if (rc != 0) {
                sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag,
                              "vqxdb_table_find_with_update_info 2: error %d", rc);
                return nullptr;
            }
            return t;
        }
    }
}

// Opens the table of this type and name, making room first when the name is held by a table with
// an incompatible info string. A null info accepts an existing table as it is. Arguments and name
// lengths are checked before the lock is taken, so a refused call changes nothing. On failure the
// backend's or rename's error outranks that of the unlock.
int vqxdb_table_open(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name,
                     const char *info) {
    *out = nullptr;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (name == nullptr) return VQXDB_E_ARGUMENT;
    int size = 0;
    if (vqxdb_type_has(type, VQXDB_TYPE_F_SIZED_BY_VALUE)) {
        // The record carries the value's own width, so the info string is required.
        const vqxdb_field_t *cell = vqxdb_type_field(vqxdb_type_row(type), "v");
        int vs = info != nullptr ? vqxdb_value_size(info) : -1;
        if (vs <= 0 || cell == nullptr) return VQXDB_E_ARGUMENT;
        // The record ends right after the value: a cell at offset 4 holding a 2-byte value gives a
        // size of 6, not the 9 bytes of the full 5-byte cell.
        size = cell->offset + vs;
    } else if (vqxdb_get_data_size(db, type, &size) != 0) {
        sys_log_debug(nullptr, vqxdb_log_tag, "vqxdb_table_open error: %d", type);
        return SYS_ERROR_NOT_SUPPORTED;
    }
    int rc = vqxdb_table_names_check(name, info);
    if (rc != 0) return rc;
    rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    vqxdb_table_t *t = lookup(db, type, name);
    if (t != nullptr && info == nullptr) {
        *out = t;
        return vqxdb_unlock(db);
    }
    if (t != nullptr) {
        if (vqxdb_table_check_info(t->info, info)) {
            // The descriptor is handed out even when updating its info string failed, so the
            // return code has to be checked, not just the pointer.
            rc = vqxdb_table_update_info(db, t, info);
            *out = t;
            int urc = vqxdb_unlock(db);
            return rc != 0 ? rc : urc;
        }
        // Data written under another format, unit or quantity never mixes with the new data:
        // the current table moves aside, and an earlier compatible one comes back.
        char free_name[VQXDB_NAME_MAX + 32];
        vqxdb_table_t *earlier = vqxdb_table_find_with_update_info(db, type, name, info);
        if (earlier != nullptr && earlier != t) {
            char s_name[VQXDB_NAME_MAX + 1];
            std::snprintf(s_name, sizeof(s_name), "%s", earlier->name);
            free_res_name(db, type, name, free_name, sizeof(free_name));
            // Three renames swap the two tables through a free name, since no two tables of a type
            // may share one. If T is incompatible and T_res1 fits, T becomes T_res2, T_res1
            // becomes T, and T_res2 becomes T_res1. The temporary number is vacant again at the
            // end, so the numbering stays without gaps. A failure midway returns at once and
            // leaves the earlier renames in place.
            const char *steps[3][2] = {{name, free_name}, {s_name, name}, {free_name, s_name}};
            for (auto &step : steps) {
                // Each step looks its table up again by name, because the names have moved since
                // the previous step.
                vqxdb_table_t *st = lookup(db, type, step[0]);
                if (st == nullptr) {
                    sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag, "vqxdb_table_open find error: %s",
                                  step[0]);
                    vqxdb_unlock(db);
                    return VQXDB_E_ARGUMENT;
                }
                rc = vqxdb_table_set_name(db, st, step[1]);
                if (rc != 0) {
                    sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag, "vqxdb_table_open set name: %s",
                                  step[0]);
                    vqxdb_unlock(db);
                    return rc;
                }
            }
        } else {
            // No earlier table fits: the current one only moves aside, and the backend opens the
            // plain name afresh.
            free_res_name(db, type, name, free_name, sizeof(free_name));
            rc = vqxdb_table_set_name(db, t, free_name);
            if (rc != 0) {
                sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag, "vqxdb_table_open set name: %s",
                              name);
                vqxdb_unlock(db);
                return rc;
            }
        }
    }
    // Reached for a name not in the list and after either kind of move; when an earlier table was
    // brought back, the name already belongs to it again.
    rc = db->ops->table_open(db, out, type, name, info, size);
    int urc = vqxdb_unlock(db);
    return rc != 0 ? rc : urc;
}

int vqxdb_table_get_time_max(vqxdb_t *db, vqxdb_table_t *table, int32_t *out) {
    *out = -1;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    if (table != nullptr) {
        // An empty table succeeds with -1, without the lock or the backend. A maximum already held
        // is returned the same way.
        if (table->rec_count == 0) return 0;
        if (table->t_max != -1) {
            *out = table->t_max;
            return 0;
        }
        int rc = vqxdb_lock(db, true);
        if (rc != 0) return rc;
        int32_t v = -1;
        rc = fetch_time(db, table, true, &v);
        if (rc == 0) {
            // Kept in the descriptor, so the next query is answered without the backend. A result
            // of -1 leaves it undetermined and is asked for again.
            table->t_max = v;
            *out = v;
        }
        int urc = vqxdb_unlock(db);
        return rc != 0 ? rc : urc;
    }

    int32_t best = -1;
    bool complete = true;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr;
         t = vqxdb_table_next(db, &it)) {
        if (t->t_max == -1) {
            // A key table may stay undetermined and is passed over; a single undetermined table of
            // another type makes the whole answer uncertain and sends the query to the backend.
            if (vqxdb_type_is_key(t->type)) continue;
            complete = false;
            break;
        }
        best = std::max(best, effective_max(t, t->t_max));
    }
    if (complete && best != -1) {
        *out = best;
        return 0;
    }
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    int32_t v = -1;
    rc = fetch_time(db, nullptr, true, &v);
    // The backend had no answer for the whole database, so each table is asked in turn. The first
    // error ends the walk and leaves the output at -1.
    if (rc == 0 && v == -1) {
        for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr && rc == 0;
             t = vqxdb_table_next(db, &it)) {
            int32_t tv = -1;
            rc = fetch_time(db, t, true, &tv);
            if (rc == 0 && tv != -1) v = std::max(v, effective_max(t, tv));
        }
    }
    if (rc == 0) *out = v;
    int urc = vqxdb_unlock(db);
    return rc != 0 ? rc : urc;
}

int vqxdb_table_get_time_min(vqxdb_t *db, vqxdb_table_t *table, int32_t *out) {
    *out = -1;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    if (table != nullptr) {
        if (table->rec_count != 0) {
            if (table->t_min != -1) {
                *out = table->t_min;
            } else {
                int32_t v = -1;
                rc = fetch_time(db, table, false, &v);
                if (rc == 0) {
                    table->t_min = v;
                    *out = v;
                }
            }
        }
        int urc = vqxdb_unlock(db);
        return rc != 0 ? rc : urc;
    }

    int32_t best = -1;
    bool complete = true;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr;
         t = vqxdb_table_next(db, &it)) {
        if (t->t_min == -1) {
            if (vqxdb_type_is_key(t->type)) continue;
            complete = false;
            break;
        }
        // A minimum of 0 is not taken as a real oldest time: minima of 0, 500 and 300 give 300.
        // The fallback below applies the same rule by accepting only times above 0.
        if (t->t_min != 0 && (best == -1 || t->t_min < best)) best = t->t_min;
    }
    if (!complete || best == -1) {
        int32_t v = -1;
        rc = fetch_time(db, nullptr, false, &v);
        if (rc == 0 && v == -1) {
            for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr && rc == 0;
                 t = vqxdb_table_next(db, &it)) {
                int32_t tv = -1;
                rc = fetch_time(db, t, false, &tv);
                if (rc == 0 && tv > 0 && (v == -1 || tv < v)) v = tv;
            }
        }
        best = v;
    }
    if (rc == 0) *out = best;
    int urc = vqxdb_unlock(db);
    return rc != 0 ? rc : urc;
}

namespace {

// Finds the newest or oldest time over the tables of one type. Empty tables are skipped, and so
// are those that stay undetermined after asking the backend. With no usable table the call
// succeeds with -1.
int type_time(vqxdb_t *db, int type, bool max, int32_t *out) {
    *out = -1;
    if (db->ops == nullptr) return VQXDB_E_CLOSED;
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    int32_t best = -1;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr && rc == 0;
         t = vqxdb_table_next(db, &it)) {
        if (t->type != type || t->rec_count == 0) continue;
        // A reference into the descriptor, so the assignment below also stores the fetched time
        // for later queries.
        int32_t &field = max ? t->t_max : t->t_min;
        if (field == -1) {
            int32_t v = -1;
            rc = fetch_time(db, t, max, &v);
            if (rc != 0) break;
            field = v;
        }
        if (field == -1) continue;
        if (best == -1 || (max ? field > best : field < best)) best = field;
    }
    if (rc == 0) *out = best;
    int urc = vqxdb_unlock(db);
    return rc != 0 ? rc : urc;
}

} // namespace

int vqxdb_type_get_time_max(vqxdb_t *db, int type, int32_t *out) {
    return type_time(db, type, true, out);
}

int vqxdb_type_get_time_min(vqxdb_t *db, int type, int32_t *out) {
    return type_time(db, type, false, out);
}

namespace {

// The fixed part of one table in a server's list: type, two length prefixes and five numbers.
constexpr uint32_t kServerTableMinBytes = 4 + 4 + 4 + 5 * 4;

// A text of the list: a block holding the characters and, normally, their terminator. The
// terminator is not trusted: the text ends at the first zero, at the end of the block or at
// `most` characters.
int server_list_text(pbuf_t *pb, std::string *out, size_t most) {
    const void *p = nullptr;
    uint32_t len = 0;
    int rc = pbuf_get_blob_ref(pb, &p, &len);
    if (rc != 0) return rc;
    const char *s = static_cast<const char *>(p);
    const size_t n = s != nullptr && len != 0 ? strnlen(s, len) : 0;
    // std::string::assign must not be given a null pointer, hence the empty literal for a missing
    // block. A block of 100 characters without a zero is cut to `most`.
    out->assign(s != nullptr ? s : "", n < most ? n : most);
    return 0;
}

} // namespace

int vqxdb_server_list_read(pbuf_t *pb, bool *checksums, std::vector<vqxdb_server_table_t> *out) {
    uint32_t n = 0;
    int rc = pbuf_get_bool(pb, checksums);
    if (rc == 0) rc = pbuf_get_u32(pb, &n);
    if (rc != 0) return rc;
    // Checked before the vector is sized, so a wrong count cannot cause a huge allocation. An
    // entry takes at least 32 bytes, so 100 bytes left allow at most 3 tables. Dividing the
    // remainder avoids the overflow that multiplying the count could bring.
    if (n > (pb->length - pb->cursor) / kServerTableMinBytes) return SYS_ERROR_INVALID_DATA;
    out->assign(n, vqxdb_server_table_t{});
    for (vqxdb_server_table_t &s : *out) {
        uint32_t type = 0, rec = 0, lo = 0, hi = 0, uid = 0;
        // The reads follow the order of the packet and stop at the first failure. The output then
        // holds the entries read so far, followed by default ones, so it is only usable when 0 is
        // returned.
        if ((rc = pbuf_get_u32(pb, &type)) != 0 ||
            (rc = server_list_text(pb, &s.name, VQXDB_NAME_MAX)) != 0 ||
            (rc = server_list_text(pb, &s.info, VQXDB_INFO_MAX)) != 0 ||
            (rc = pbuf_get_u32(pb, &rec)) != 0 || (rc = pbuf_get_u32(pb, &lo)) != 0 ||
            (rc = pbuf_get_u32(pb, &hi)) != 0 || (rc = pbuf_get_u32(pb, &s.id)) != 0 ||
            (rc = pbuf_get_u32(pb, &uid)) != 0)
            return rc;
        // The numbers travel unsigned; the casts bring back the sign, so 0xFFFFFFFF becomes -1,
        // the mark of an undetermined time.
        s.type = static_cast<int32_t>(type);
        s.rec_count = static_cast<int32_t>(rec);
        s.t_min = static_cast<int32_t>(lo);
        s.t_max = static_cast<int32_t>(hi);
        s.update_id = static_cast<int32_t>(uid);
    }
    return 0;
}
