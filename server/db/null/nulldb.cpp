// The "fake:" backend: a handle that stores nothing and holds only its table list.
//
// The desktop client opens it for a site that keeps no local copy and fills the list from the
// server's table-list packet (reload), so that code written against the database API (table
// lists, time ranges, listeners) runs unchanged. Writes are accepted and dropped; reads are not
// implemented (120).
//
// The context is the handle's lock, one recursive mutex, held for the whole of a reload.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

namespace {


struct null_ctx {
    sys_mutex_t lock;
};

null_ctx *ctx(vqxdb_t *db) {
    return static_cast<null_ctx *>(db->context);
}

// Order of the table list: type (signed), then name (bytes).
int compare_key(const vqxdb_table_t *t, int32_t type, const std::string &name) {
    if (t->type != type) return t->type < type ? -1 : 1;
    int c = std::strcmp(t->name, name.c_str());
    return (c > 0) - (c < 0);
}

void drop(vqxdb_t *db, vqxdb_table_t *t) {
    vqxdb_table_list_remove(db, t);
    std::free(t);
}

void fill(vqxdb_table_t *t, const vqxdb_server_table_t &e) {
    t->type = e.type;
    std::snprintf(t->name_buf, sizeof(t->name_buf), "%s", e.name.c_str());
    std::snprintf(t->info_buf, sizeof(t->info_buf), "%s", e.info.c_str());
    t->rec_count = e.rec_count;
    t->reserved = 0;
    t->t_min = e.t_min;
    t->t_max = e.t_max;
    t->update_id = e.update_id;
}

// Takes over the server's table list. The packet lists the tables in the list's own order
// (type, then name), so the old list and the packet are merged: a descriptor whose table is
// still listed stays the same object (callers keep valid pointers) and is updated, one whose
// table is gone is freed, and a new table gets a new descriptor. The whole packet is read
// first: one that ends early is refused with the list as it was, since descriptors freed on
// the way would be lost to callers whose listeners are never called for a refused packet.
int reload_packet(vqxdb_t *db, pbuf_t *pb) {
    bool checksums = false;
    std::vector<vqxdb_server_table_t> entries;
    int rc = vqxdb_server_list_read(pb, &checksums, &entries);
    if (rc != 0) return rc;
    const size_t n = entries.size();
    db->checksums = checksums ? 1 : 0;

    std::vector<vqxdb_table_t *> old;
    old.reserve(vqxdb_table_count(db));
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr; t = vqxdb_table_next(db, &it))
        old.push_back(t);
    size_t next = 0;

    for (size_t i = 0; i < n; i++) {
        int percent = static_cast<int>(static_cast<uint64_t>(i) * 100 / n);
        vqxdb_report_progress(db, 2000, 4, &percent);
        const vqxdb_server_table_t &e = entries[i];

        // Descriptors that sort before the entry belong to tables the server no longer has.
        while (next < old.size() && compare_key(old[next], e.type, e.name) < 0)
            drop(db, old[next++]);
        vqxdb_table_t *t = nullptr;
        if (next < old.size() && compare_key(old[next], e.type, e.name) == 0) {
            t = old[next++];
        } else {
            // A new table, or an entry out of order that names a table already listed.
            t = vqxdb_table_find(db, e.type, e.name.c_str());
            if (t == nullptr) {
                t = vqxdb_table_new(e.type, e.name.c_str(), e.info.c_str());
                if (t == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
                rc = vqxdb_table_list_insert(db, t);
                if (rc != 0) {
                    std::free(t);
                    return rc;
                }
            }
        }
        fill(t, e);
    }
    int done = 100;
    vqxdb_report_progress(db, 2000, 4, &done);
    while (next < old.size())
        drop(db, old[next++]);
    return 0;
}

int null_open(vqxdb_t *db, const char *, int, const vqxdb_open_options_t *) {
    int rc = sys_mutex_init(&ctx(db)->lock);
    if (rc != 0) return rc;
    db->path = "fake";
    return 0;
}

void null_close(vqxdb_t *db) {
    sys_mutex_destroy(&ctx(db)->lock); // also clears it
}

int null_lock(vqxdb_t *db) {
    return sys_mutex_lock(&ctx(db)->lock);
}

int null_unlock(vqxdb_t *db) {
    return sys_mutex_unlock(&ctx(db)->lock);
}

int null_nothing(vqxdb_t *) {
    return 0;
}

int null_reload(vqxdb_t *db, pbuf_t *packet) {
    sys_log_debug(nullptr, vqxdb_log_tag, "reload");
    int rc = sys_mutex_lock(&ctx(db)->lock);
    if (rc != 0) return rc;
    if (packet == nullptr) {
        vqxdb_table_list_free(db);
        sys_log_debug(nullptr, vqxdb_log_tag, "read dir");
    } else {
        try {
            rc = reload_packet(db, packet);
        } catch (const std::bad_alloc &) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    sys_mutex_unlock(&ctx(db)->lock);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_log_tag, "table list packet refused: error %d", rc);
        return rc;
    }
    vqxdb_notify_listeners(db);
    return 0;
}

int null_cache_control(vqxdb_t *, int, intptr_t, void *) {
    return 0;
}

int null_get_change_time(vqxdb_t *, int32_t *out) {
    *out = -1;
    return 0;
}

int null_time_min(vqxdb_t *, vqxdb_table_t *table, int32_t *out) {
    *out = table != nullptr ? table->t_min : -1;
    return 0;
}

int null_time_max(vqxdb_t *, vqxdb_table_t *table, int32_t *out) {
    *out = table != nullptr ? table->t_max : -1;
    return 0;
}

// Only tables already in the list (found by the front end before it asks) can be used.
int null_table_open(vqxdb_t *, vqxdb_table_t **out, int, const char *, const char *, int) {
    *out = nullptr;
    return 0;
}

int null_table_delete(vqxdb_t *, vqxdb_table_t *) {
    return 0;
}

int null_table_append(vqxdb_t *, vqxdb_table_t *, const void *, uint8_t *) {
    return 0;
}

int null_table_append_list(vqxdb_t *, vqxdb_table_t *, list_t *, uint32_t *written, list_t *) {
    if (written != nullptr) *written = 0;
    return 0;
}

// The operations that need stored data.
int no_read(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t, list_t *, list_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_info_get(vqxdb_t *, const char *, const char *, char **out) {
    *out = nullptr;
    return SYS_ERROR_INVALID_STATE;
}
int no_delete_range(vqxdb_t *, int32_t, int32_t, void *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_name_time_get(vqxdb_t *, vqxdb_table_t *, const char *, int32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_count_range(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t, uint32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_set_name(vqxdb_t *, vqxdb_table_t *, const char *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_delete_empty_tables(vqxdb_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_table_delete_range(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t) {
    return SYS_ERROR_INVALID_STATE;
}
int no_copy(vqxdb_t *, const char *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_check_file(vqxdb_t *, int) {
    return SYS_ERROR_INVALID_STATE;
}
int no_reconnect(vqxdb_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_record_op(vqxdb_t *, int, const char *, const void *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_first_time_from(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int no_update_info(vqxdb_t *, vqxdb_table_t *, const char *) {
    return SYS_ERROR_INVALID_STATE;
}

} // namespace

extern const vqxdb_ops_t vqxdb_ops_null = {
    .prefix = "fake:",
    .context_size = sizeof(null_ctx),
    .open = null_open,
    .close = null_close,
    .lock = null_lock,
    .unlock = null_unlock,
    .sync = null_nothing,
    .reload = null_reload,
    .cache_control = null_cache_control,
    .get_change_time = null_get_change_time,
    .table_get_time_min = null_time_min,
    .table_get_time_max = null_time_max,
    .table_open = null_table_open,
    .table_delete = null_table_delete,
    .table_append = null_table_append,
    .table_read = no_read,
    .info_get = no_info_get,
    .table_append_list = null_table_append_list,
    .delete_range = no_delete_range,
    .name_time_get = no_name_time_get,
    .table_count_range = no_count_range,
    .table_set_name = no_set_name,
    .delete_empty_tables = no_delete_empty_tables,
    .table_delete_range = no_table_delete_range,
    .copy = no_copy,
    .check_file = no_check_file,
    .reconnect = no_reconnect,
    .delete_record = no_record_op,
    .update_record = no_record_op,
    .table_first_time_from = no_first_time_from,
    .table_get_pack = nullptr,
    .table_get_info_pack = nullptr,
    .table_update_info = no_update_info,
    .table_get_note_entity = nullptr,
    .table_get_note_entity_by_time = nullptr,
    .table_get_note_info = nullptr,
    .get_device_sn_list = nullptr,
    .get_alarm_action_max_id = nullptr,
    .batch = nullptr,
};
