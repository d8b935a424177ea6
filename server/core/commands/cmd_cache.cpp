/*
 * Serves the client commands that index, read, count, write and delete database records, and the
 * one that lists image files. A handler decodes its request, works on the server's database and
 * encodes the answer into the call's reply, while cmd_cache_event and cmd_cache_event_byte tell
 * the host how far it is. The index, data, count and pack reads hold the cache lock shared and
 * deleting holds it exclusively; the other handlers take no such lock here. Tables of a database
 * that is not open count as missing. Writes must first pass cmd_cache_may_write, and two tables
 * have hooks that run after a write.
 */
#include "core/commands/cmd_cache.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <strings.h>

#include "base/config.h"
#include "base/status.h"
#include "common/convert.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "core/services.h"
#include "db/table_types.h"
#include "db/tablelist.h"
#include "devices/db_cache.h"
#include "records/command_records.h"

namespace {

// ---- small helpers ----------------------------------------------------------------------------

// An owning list of malloc'ed items, freed with the scope.
struct cmd_cache_list {
    list_t l;
    // With owns false the list only borrows its items, as command 48 does with filters that live
    // in a vector.
    explicit cmd_cache_list(bool owns = true) { list_init(&l, owns); }
    ~cmd_cache_list() { list_destroy(&l); }
    cmd_cache_list(const cmd_cache_list &) = delete;
    cmd_cache_list &operator=(const cmd_cache_list &) = delete;
    uint32_t count() const { return list_count(&l); }
};

// A host event to the caller; the host's answer (0 without a sink).
int cmd_cache_event(const vqxs_dispatch_ctx_t *ctx, int event) {
    // Without a sink the answer is 0, the same as a host that wants to go on, so callers that stop
    // on a nonzero answer keep working.
    if (ctx->sink == nullptr || ctx->sink->callback == nullptr) return 0;
    return ctx->sink->callback(ctx->sink->user_data, VQXS_HOST_EVENT_KIND, event, 0, nullptr);
}

int cmd_cache_event_byte(const vqxs_dispatch_ctx_t *ctx, int event, uint8_t byte) {
    if (ctx->sink == nullptr || ctx->sink->callback == nullptr) return 0;
    // The pointer is to this function's own parameter, so the callback may use it only during the
    // call.
    return ctx->sink->callback(ctx->sink->user_data, VQXS_HOST_EVENT_KIND, event, 1, &byte);
}

uint8_t cmd_cache_percent(uint32_t done, uint32_t total) {
    // Nothing to do counts as finished; this also keeps the division below from dividing by zero.
    if (total == 0) return 100;
    // Adding half the total rounds to the nearest percent: 1 of 3 gives 101 / 3 = 33 and 2 of 3
    // gives 201 / 3 = 67. The product is formed in 64 bits because done * 100 leaves 32 bits above
    // 42949672.
    return static_cast<uint8_t>((static_cast<uint64_t>(done) * 100 + total / 2) / total);
}

// The request, or an empty buffer when the call carries none.
struct cmd_cache_request {
    pbuf_t empty;
    pbuf_t *pb;
    explicit cmd_cache_request(const vqxs_dispatch_ctx_t *ctx) {
        pbuf_init(&empty);
        // pb points either to the caller's buffer or into this object. Only the own buffer is
        // freed at the end, and a copy of the object would keep pointing into the first one, which
        // is why copying is deleted.
        pb = ctx->call->request != nullptr ? ctx->call->request : &empty;
    }
    ~cmd_cache_request() { pbuf_free(&empty); }
    cmd_cache_request(const cmd_cache_request &) = delete;
    cmd_cache_request &operator=(const cmd_cache_request &) = delete;
};

int cmd_cache_bad_request(const vqxs_dispatch_ctx_t *ctx, int rc) {
    // Running out of memory while decoding is not the client's mistake, so it is kept apart from
    // the warning about bad request data.
    if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) return vqxs_error_no_memory_3();
    return vqxs_error_set(SYS_LOG_WARNING, rc, "client cache request %u: invalid request data",
                          ctx->call->command);
}

// A reply field that could not be written: memory ran out.
int cmd_cache_put_failed(const vqxs_dispatch_ctx_t *ctx, int rc) {
    return rc == SYS_ERROR_NOT_ENOUGH_MEMORY ? vqxs_error_no_memory_3() : vqxs_cmd_put(ctx, rc);
}

// The end of a read under the cache lock: the answer written (put is the writer's code), the
// lock released, the closing event.
int cmd_cache_done(const vqxs_dispatch_ctx_t *ctx, vqxs::db_cache_hold &lock, int put) {
    if (put != 0) return cmd_cache_put_failed(ctx, put);
    // The release has a status of its own, so it is called explicitly and checked. The host hears
    // that the work is done only when both the answer and the release succeeded.
    int rc = lock.release();
    if (rc != 0) return rc;
    cmd_cache_event(ctx, VQXS_EVENT_WORK_DONE);
    return 0;
}

// The answer of the command's codec C.
template <class C> int cmd_cache_answer(const vqxs_dispatch_ctx_t *ctx, typename C::record *r) {
    // The codec alone decides the wire form: commands 15, 47, 64 and 65 fill the same
    // vqx_cache_lists_t and encode it through different codecs.
    int rc = vqx_record_encode<C>(ctx->call->reply, r);
    return rc != 0 ? cmd_cache_put_failed(ctx, rc) : 0;
}

vqxdb_t *cmd_cache_db(const vqxs_dispatch_ctx_t *ctx) {
    return ctx->server->db();
}

bool cmd_cache_db_open(const vqxdb_t *db) {
    // Handlers test this before they look up a table, so that a closed database gives empty
    // answers instead of errors.
    return db->ops != nullptr;
}

// ---- hooks of command 44 ----------------------------------------------------------------------

struct cmd_cache_hook {
    vqxs_cmd_cache_hook_t fn = nullptr;
    void *user = nullptr;
};

// Guards both slots below, for the setters as well as for the run.
std::mutex g_cmd_cache_hook_mutex;
cmd_cache_hook g_cmd_cache_calibration;
cmd_cache_hook g_cmd_cache_watering;

// The slot comes by reference so that it is read under the mutex, not when the argument is passed.
void cmd_cache_run_hook(const cmd_cache_hook &slot, const char *what) {
    cmd_cache_hook h;
    {
        std::lock_guard<std::mutex> g(g_cmd_cache_hook_mutex);
        // Only the copy is made under the mutex. The hook runs after it is released, so it may be
        // slow or set a hook itself without a deadlock. In return, a hook that was just replaced
        // may still be running, so its user pointer must stay valid beyond the replacement.
        h = slot;
    }
    if (h.fn == nullptr) {
        SYS_LOG_TRACE(vqxs_debug_main.number, "main", "write records: %s skipped, nobody listens",
                      what);
        return;
    }
    int rc = h.fn(h.user);
    // A failing hook is only logged: the records are already written, and the write command still
    // answers success.
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "write records: %s failed: 0x%08X", what,
                 static_cast<unsigned>(rc));
}

// ---- which tables a client may write (command 44) ---------------------------------------------

enum cmd_cache_name_rule {
    CMD_CACHE_NAME_EXACT,      // the name given in the row
    CMD_CACHE_NAME_SITE_TABLE, // the site name, "/" and a name of one or more characters
    CMD_CACHE_NAME_NOTE_TYPE,  // the site name, "/" and the name of a configured note type
};

struct cmd_cache_writable {
    int type;
    cmd_cache_name_rule rule;
    // Set only for CMD_CACHE_NAME_EXACT; the other rules build on the site name and leave it NULL.
    const char *name;
};

// Comments are texts in the text table of the site's device or variable they belong to; notes
// and their entries live in the table of their note type; the calibration certificates and the
// watering plan have one table each. Nothing else is a client's to write.
constexpr cmd_cache_writable cmd_cache_writables[] = {
    {VQXDB_TYPE_TEXT, CMD_CACHE_NAME_SITE_TABLE, nullptr},
    {VQXDB_TYPE_CALIBRATION, CMD_CACHE_NAME_EXACT, VQXS_CACHE_CALIBRATION_TABLE},
    {VQXDB_TYPE_NOTE, CMD_CACHE_NAME_NOTE_TYPE, nullptr},
    {VQXDB_TYPE_NOTE_ENTITY, CMD_CACHE_NAME_NOTE_TYPE, nullptr},
    {VQXDB_TYPE_WATERING_PLAN, CMD_CACHE_NAME_EXACT, VQXS_CACHE_WATERING_PLAN_TABLE},
};

// The part of name behind the site name and "/", or NULL.
const char *cmd_cache_site_rest(const char *name) {
    const char *site = vqxs_get_site_name();
    size_t n = strlen(site);
    // With the site "Farm", "Farm/Tank" gives "Tank", while "Farm2/Tank" gives NULL because the
    // character after the prefix is not "/". "Farm/" gives an empty string, so callers test for
    // that too. An empty site name is refused first, as it would otherwise match every name that
    // starts with "/".
    if (n == 0 || strncmp(name, site, n) != 0 || name[n] != '/') return nullptr;
    return name + n + 1;
}

// A note type of the configuration: a section below "note" with a nonzero "id" and this "name".
bool cmd_cache_note_type_exists(vqxs::config *cfg, const char *type_name) {
    // The hold lasts to the end of the function, because the names compared below are read from
    // the configuration tree.
    vqxs::config_hold hold(cfg);
    cfg_iter_t it;
    if (!cfg_children_begin(hold.tree(), "note", &it)) return false;
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *name = cfg_get_value(hold.tree(), node, "name");
        // A section without an "id" reads as 0 and is passed over like one that sets 0; a section
        // without a "name" must not reach strcmp.
        if (cfg_get_uint(hold.tree(), node, "id", 0) != 0 && name != nullptr &&
            strcmp(name, type_name) == 0)
            return true;
    }
    return false;
}

bool cmd_cache_may_write(const vqxs_dispatch_ctx_t *ctx, int type, const char *name) {
    // This is an allow list: a type without a row, or a name that fits none of its type's rows,
    // falls through to false. A row that does not match only ends its own case, so one type may
    // have several rows.
    for (const cmd_cache_writable &w : cmd_cache_writables) {
        if (w.type != type) continue;
        switch (w.rule) {
        case CMD_CACHE_NAME_EXACT:
            if (strcmp(name, w.name) == 0) return true;
            break;
        case CMD_CACHE_NAME_SITE_TABLE: {
            const char *rest = cmd_cache_site_rest(name);
            if (rest != nullptr && rest[0] != '\0') return true;
            break;
        }
        case CMD_CACHE_NAME_NOTE_TYPE: {
            const char *rest = cmd_cache_site_rest(name);
            // The empty rest is ruled out before the configuration is searched, so a section with
            // an empty name can never open a table.
            if (rest != nullptr && rest[0] != '\0' &&
                cmd_cache_note_type_exists(ctx->server->cfg(), rest))
                return true;
            break;
        }
        }
    }
    return false;
}

// ---- command 25 helpers -----------------------------------------------------------------------

// The table name as a file name: the site name in front becomes the site alias; characters a
// file name cannot hold become '_'.
std::string cmd_cache_display_name(const char *table) {
    std::string out = table;
    const char *site = vqxs_get_site_name();
    size_t n = strlen(site);
    // With the site "Farm" and the alias "F1", "Farm/Tank" becomes "F1/Tank" before the cleaning.
    if (n != 0 && strncmp(table, site, n) == 0)
        out = std::string(vqxs_get_site_alias()) + (table + n);
    // Runs last, on the whole text, so that characters brought in by the alias are cleaned as
    // well.
    vqxs_db_file_name_clean(out);
    return out;
}

// "YYYY-MM-DD hh:mm:ss" fields of t in local time (all 0 when it cannot be formed).
struct cmd_cache_local {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    explicit cmd_cache_local(int32_t t) {
        uint32_t u = static_cast<uint32_t>(t);
        struct tm tm {};
        // On failure the fields keep their zeros, so the text shows a date of zeros and the caller
        // has no error to handle.
        if (sys_localtime(&tm, &u) != 0) return;
        // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
        y = static_cast<unsigned>(tm.tm_year + 1900);
        mo = static_cast<unsigned>(tm.tm_mon + 1);
        d = static_cast<unsigned>(tm.tm_mday);
        h = static_cast<unsigned>(tm.tm_hour);
        mi = static_cast<unsigned>(tm.tm_min);
        s = static_cast<unsigned>(tm.tm_sec);
    }
};

void cmd_cache_delete_text(char *out, size_t size, const char *table, int32_t first, int32_t last) {
    // A bound of 0 or less is an open end, so the text names only the ends that were really given:
    // first 0 with last 0 reads as all data, and first 0 with a positive last as data up to that
    // time. It takes the request's own values, since the widened range would show INT32_MAX as a
    // date.
    if (first <= 0 && last > 0) {
        cmd_cache_local b(last);
        snprintf(out, size, "Tabela: %s, dane do %04u-%02u-%02u %02u:%02u:%02u", table, b.y, b.mo,
                 b.d, b.h, b.mi, b.s);
    } else if (first > 0 && last <= 0) {
        cmd_cache_local a(first);
        snprintf(out, size, "Tabela: %s, dane od %04u-%02u-%02u %02u:%02u:%02u", table, a.y, a.mo,
                 a.d, a.h, a.mi, a.s);
    } else if (first > 0) {
        // Both ends are given here: the branch before has already taken every positive first with
        // an open end.
        cmd_cache_local a(first), b(last);
        snprintf(out, size,
                 "Tabela: %s, dane od %04u-%02u-%02u %02u:%02u:%02u do %04u-%02u-%02u "
                 "%02u:%02u:%02u",
                 table, a.y, a.mo, a.d, a.h, a.mi, a.s, b.y, b.mo, b.d, b.h, b.mi, b.s);
    } else {
        snprintf(out, size, "Tabela: %s, wszystkie dane", table);
    }
}

void cmd_cache_copy_text(char *dst, size_t size, const char *src) {
    sys_strlcpy(dst, src != nullptr ? src : "", size);
}

} // namespace

// ---- hooks ------------------------------------------------------------------------------------

void vqxs_cmd_cache_set_calibration_hook(vqxs_cmd_cache_hook_t hook, void *user) {
    // The function and its user pointer change together, so a run never pairs a new hook with an
    // old pointer. A NULL hook switches the call off.
    std::lock_guard<std::mutex> g(g_cmd_cache_hook_mutex);
    g_cmd_cache_calibration = {hook, user};
}

void vqxs_cmd_cache_set_watering_hook(vqxs_cmd_cache_hook_t hook, void *user) {
    std::lock_guard<std::mutex> g(g_cmd_cache_hook_mutex);
    g_cmd_cache_watering = {hook, user};
}

// ---- decoders ---------------------------------------------------------------------------------

namespace {

// A range as the front end's counts and reads take it: no negative start, an end of 0 or less
// open.
void cmd_cache_range(int32_t *from, int32_t *to) {
    // For example -5 to 0 becomes 0 to INT32_MAX, the whole table, while 100 to 200 stays as it
    // is.
    if (*from < 0) *from = 0;
    if (*to <= 0) *to = INT32_MAX;
}

} // namespace

static_assert(VQX_CACHE_REQUEST_E_DATA == VQXS_E_VQXC_DATA, "status of a bad cache request");

int vqxs_cache_table_requests_read(pbuf_t *pb, std::vector<vqxs_cache_table_request_t> *out) {
    int rc = vqx_cache_table_requests_read(pb, out);
    if (rc != 0) return rc;
    // Done once for both users of this decoder, so that commands 15 and 36 select the same records
    // for the same request.
    for (vqxs_cache_table_request_t &r : *out) cmd_cache_range(&r.from, &r.to);
    return 0;
}

void vqxs_cache_records_init(vqxs_cache_records_t *rec) {
    call_data_blob_list_destroy(&rec->list);
    rec->record_size = 0;
    call_data_blob_list_init(&rec->list);
}

void vqxs_cache_records_destroy(vqxs_cache_records_t *rec) {
    call_data_blob_list_destroy(&rec->list);
}

int vqxs_cache_records_read(pbuf_t *pb, vqxs_cache_records_t *out) {
    // The record size and the table type come before the records: a size the type does not
    // have is refused before any record is allocated.
    const uint32_t start = pb->cursor;
    // A cursor at or behind the end counts as nothing left; the plain subtraction would wrap to a
    // huge number.
    const uint32_t left = pb->length > start ? pb->length - start : 0;
    vqx_cache_records_head_t head;
    int rc = vqx_record_decode<vqx_cache_records_head>(pb, &head);
    // The head was only a look ahead: the full decoder below reads the request again from its
    // beginning.
    pb->cursor = start;
    // The head's fields are used only after the length is known to be enough. A record size of 0
    // is tested before the decoder's code because it has its own status, which would otherwise be
    // lost in the general one.
    if (left < 8) return SYS_E_INTERNAL;
    if (head.record_size == 0) return VQXS_E_VQXC_DATA;
    if (rc != 0) return SYS_E_INTERNAL;
    const vqxdb_type_row_t *row = vqxdb_type_row(static_cast<int32_t>(head.type));
    // For a type whose records have 64 bytes, a request that says 100 is refused. The delete and
    // update calls of command 44 get a bare record pointer without a size, so they rely on this
    // check.
    if (row == nullptr || static_cast<uint32_t>(row->size) != head.record_size)
        return SYS_E_INTERNAL;
    rc = vqx_record_decode<vqx_cache_records_request>(pb, out);
    if (rc != 0) return rc;
    // The name can be measured only after the full decode, so this limit comes last.
    if (strlen(out->list.string) > VQXDB_NAME_MAX) return SYS_E_INTERNAL;
    return 0;
}

int vqxs_cache_delete_read(pbuf_t *pb, call_data_pair_list_t *out) {
    // The list is initialised before anything can fail, so the caller may destroy it after a
    // failed decode too.
    call_data_pair_list_init(out);
    return call_data_decode(pb, call_data_pair_list, out);
}

int vqxs_cache_info_pack_request_read(pbuf_t *pb, vqxs_cache_info_pack_request_t *out) {
    static_assert(sizeof(vqxdb_info_pack_filter_t) == VQX_INFO_PACK_FILTER_SIZE,
                  "the filters of command 48");
    static_assert(sizeof out->name == VQX_CMD_TABLE_NAME_SIZE, "the table names of command 48");
    // Emptied before the decode, so that after an error the caller finds no filters of an earlier
    // request.
    out->filters.clear();
    vqx_info_pack_request_t r;
    int rc = vqx_record_decode<vqx_info_pack_request>(pb, &r);
    // Only a lack of memory keeps its code; every other decoding error becomes the status for bad
    // cache data.
    if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) return rc;
    if (rc != 0) return VQXS_E_VQXC_DATA;
    try {
        // The whole room is taken here, inside the try block. The push_back calls below then never
        // allocate and need no handler of their own.
        out->filters.reserve(r.filters.size());
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    memcpy(out->name, r.table, sizeof out->name);
    out->id = r.id;
    out->from = r.from;
    out->to = r.to;
    for (const vqx_info_pack_filter_block_t &b : r.filters) {
        vqxdb_info_pack_filter_t f{};
        // A block holds the key, then the value, then one byte for the mode.
        memcpy(f.key, b.bytes, sizeof f.key);
        memcpy(f.value, b.bytes + sizeof f.key, sizeof f.value);
        f.mode = b.bytes[sizeof f.key + sizeof f.value];
        // The bytes come from the client and need not contain a terminator, so the last byte of
        // each text is overwritten with one.
        f.key[sizeof f.key - 1] = '\0';
        f.value[sizeof f.value - 1] = '\0';
        out->filters.push_back(f);
    }
    return 0;
}

// ---- 14: the table index ----------------------------------------------------------------------

int vqxs_cmd_cache_index(const vqxs_dispatch_ctx_t *ctx) {
    vqxdb_t *db = cmd_cache_db(ctx);
    pbuf_t *reply = ctx->call->reply;
    vqx_number_request_t counter;
    if (vqxs_cmd_request<vqx_number_request>(ctx, &counter, SYS_ERROR_INVALID_DATA) != 0)
        return cmd_cache_bad_request(ctx, VQXS_E_VQXC_DATA);
    const uint32_t known = counter.number;
    vqx_cache_index_answer_t answer;
    // Nothing is filled in, so a closed database answers without tables and without the changed
    // flag, and never reaches the lock.
    if (!cmd_cache_db_open(db)) return cmd_cache_answer<vqx_cache_index_answer>(ctx, &answer);
    // A long operation of the database's owner (an open, a copy) shows its progress; the index
    // waits for it and passes the progress on.
    for (;;) {
        // Read without the lock, since the wait has to end before the lock is asked for. Relaxed
        // order is enough because only the number itself is used. A negative value means that no
        // long operation is running.
        int8_t progress = __atomic_load_n(&db->progress, __ATOMIC_RELAXED);
        if (progress < 0) break;
        // Without this test a shutdown during a long operation would have to wait until that
        // operation is over.
        if (vqxs_is_stopping()) return VQXS_E_LOCKED;
        int rc = cmd_cache_event_byte(ctx, VQXS_EVENT_PROGRESS, static_cast<uint8_t>(progress));
        // The caller is gone: nobody waits for the answer any more.
        if (rc != 0) return rc;
        sys_sleep(100);
    }
    cmd_cache_event(ctx, VQXS_EVENT_CACHE_INDEX);

    vqxs::db_cache_hold lock(db, VQXS_DB_LOCK_SHARED);
    if (lock.status() != 0) return lock.status();
    // The counter is read under the lock, so it fits the tables listed below. It is compared for
    // equality, not order: any other number, even a higher one, gets the full index.
    if (known == db->writes) {
        int rc = cmd_cache_answer<vqx_cache_index_answer>(ctx, &answer);
        return rc != 0 ? rc : lock.release();
    }
    answer.changed = 1;
    answer.writes = db->writes;
    answer.checksums = db->checksums != 0;
    // The tables' names and informations stay the database's while the lock is held.
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr;
         t = vqxdb_table_next(db, &it)) {
        if (t->type == 1) continue;
        // If a time read leaves its -1 in place, the entry carries it as 0xFFFFFFFF after the cast
        // to unsigned.
        int32_t oldest = -1, newest = -1;
        int rc = vqxdb_table_get_time_min(db, t, &oldest);
        if (rc == 0) rc = vqxdb_table_get_time_max(db, t, &newest);
        if (rc != 0) {
            // The status of this release is dropped on purpose: the read error is the one the
            // client has to see.
            lock.release();
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc,
                                      "client cache index request: cannot read cache data file");
        }
        vqx_cache_index_table_t e;
        e.type = static_cast<uint32_t>(t->type);
        e.name = t->name;
        e.info = t->info;
        e.records = static_cast<uint32_t>(t->rec_count);
        e.oldest = static_cast<uint32_t>(oldest);
        e.newest = static_cast<uint32_t>(newest);
        e.id = t->id;
        e.update_id = static_cast<uint32_t>(t->update_id);
        try {
            answer.tables.push_back(e);
        } catch (const std::bad_alloc &) {
            lock.release();
            return vqxs_error_no_memory_3();
        }
    }
    uint32_t size = 0;
    // A first pass in size mode adds up the length of the answer without writing it, so that the
    // reply is reserved in one piece.
    if (vqx_cache_index_answer_fields(reply, PBUF_MODE_SIZE, &answer, &size) != 0 ||
        pbuf_reserve(reply, size) != 0) {
        lock.release();
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM,
                              "client cache index request: mem size: %lu",
                              static_cast<unsigned long>(size));
    }
    // Must come before the release, because the entries rest on names and informations that belong
    // to the database's tables.
    int rc = cmd_cache_answer<vqx_cache_index_answer>(ctx, &answer);
    return rc != 0 ? rc : lock.release();
}

// ---- 15: records of table ranges --------------------------------------------------------------

namespace {

// The table requests of 15 and 36, after the event that announces the read.
int cmd_cache_tables(const vqxs_dispatch_ctx_t *ctx, int event,
                     std::vector<vqxs_cache_table_request_t> *requests) {
    cmd_cache_event(ctx, event);
    cmd_cache_request req(ctx);
    // Both callers run this before they take the cache lock, so a bad request never touches it.
    int rc = vqxs_cache_table_requests_read(req.pb, requests);
    return rc != 0 ? cmd_cache_bad_request(ctx, rc) : 0;
}

// One table's part of the answer: its records and their days.
struct cmd_cache_work {
    bool exists = false;
    vqx_cache_lists_t lists;
};

} // namespace

int vqxs_cmd_cache_data(const vqxs_dispatch_ctx_t *ctx) {
    vqxdb_t *db = cmd_cache_db(ctx);
    pbuf_t *reply = ctx->call->reply;
    std::vector<vqxs_cache_table_request_t> requests;
    int rc = cmd_cache_tables(ctx, VQXS_EVENT_PROGRESS, &requests);
    if (rc != 0) return rc;
    // One entry per request, in the same order. A table that does not exist keeps its empty lists,
    // so the client can match the answers by position.
    std::vector<cmd_cache_work> work(requests.size());

    vqxs::db_cache_hold lock(db, VQXS_DB_LOCK_SHARED);
    if (lock.status() != 0) return lock.status();
    // The tables are all read first and encoded afterwards, so a table that fails leaves the reply
    // unwritten. The size grows alongside in 64 bits.
    uint64_t size = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        const vqxs_cache_table_request_t &r = requests[i];
        cmd_cache_work &w = work[i];
        size += 8;
        vqxdb_table_t *t = cmd_cache_db_open(db) ? vqxdb_table_find(db, r.type, r.name) : nullptr;
        if (t != nullptr) {
            w.exists = true;
            int record_size = 0;
            // The record size follows from the table type alone and is needed for the size sum
            // below as well as for the answer.
            if (vqxdb_get_data_size(db, r.type, &record_size) != 0 || record_size <= 0) {
                lock.release();
                return vqxs_error_set(SYS_LOG_ERROR, SYS_ERROR_INVALID_PARAMETER,
                                      "client cache data request: unknown table type %d <%s>",
                                      r.type, r.name);
            }
            w.lists.record_size = static_cast<uint32_t>(record_size);
            // Without only_changed the range is always read. With it, the range is read only when
            // it now holds more records than the client knows.
            bool wanted = r.only_changed == 0;
            if (!wanted) {
                uint32_t count = 0;
                rc = vqxdb_table_count_range(db, t, r.from, r.to, &count);
                // Known 10 and counted 10 sends empty lists; known 10 and counted 12 sends all 12
                // records, not just the two new ones. If counting fails, wanted stays false and
                // the error is handled together with a read error below.
                wanted = rc == 0 && r.known_count < count;
            }
            if (rc == 0 && wanted)
                rc = vqxdb_table_read(db, t, r.from, r.to, &w.lists.records, &w.lists.values);
            if (rc != 0) {
                lock.release();
                return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                          "client cache data request: get data error, table <%s>",
                                          r.name);
            }
            // One table with 10 records of 100 bytes and 2 values adds 10 * 104 + 2 * 8 = 1056 to
            // the 8 bytes counted for each request.
            size +=
                static_cast<uint64_t>(list_count(&w.lists.records)) * (4 + w.lists.record_size) +
                static_cast<uint64_t>(list_count(&w.lists.values)) * (4 + 4);
        }
        cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
    }
    // The limit is tested before the cast, which would otherwise cut a larger sum and reserve too
    // little.
    if (size > UINT32_MAX || pbuf_reserve(reply, static_cast<uint32_t>(size)) != 0) {
        lock.release();
        return vqxs_error_no_memory_3();
    }
    rc = 0;
    // Stops at the first table that cannot be written; cmd_cache_done turns that code into the
    // command's error.
    for (size_t i = 0; i < work.size() && rc == 0; ++i)
        rc = vqx_record_encode<vqx_cache_lists>(reply, &work[i].lists);
    return cmd_cache_done(ctx, lock, rc);
}

// ---- 36: record counts ------------------------------------------------------------------------

int vqxs_cmd_cache_counts(const vqxs_dispatch_ctx_t *ctx) {
    vqxdb_t *db = cmd_cache_db(ctx);
    pbuf_t *reply = ctx->call->reply;
    std::vector<vqxs_cache_table_request_t> requests;
    int rc = cmd_cache_tables(ctx, VQXS_EVENT_COUNT_PROGRESS, &requests);
    if (rc != 0) return rc;

    vqxs::db_cache_hold lock(db, VQXS_DB_LOCK_SHARED);
    if (lock.status() != 0) return lock.status();
    vqx_cache_counts_answer_t answer;
    // Each count takes 4 bytes. The reply and the vector both get their full room before the loop,
    // so the push_back calls in it, which stand outside the try block, do not allocate.
    bool reserved = pbuf_reserve(reply, static_cast<uint32_t>(requests.size() * 4)) == 0;
    try {
        if (reserved) answer.counts.reserve(requests.size());
    } catch (const std::bad_alloc &) {
        reserved = false;
    }
    if (!reserved) {
        lock.release();
        return vqxs_error_no_memory_3();
    }
    uint32_t n = static_cast<uint32_t>(requests.size());
    for (uint32_t i = 0; i < n; ++i) {
        const vqxs_cache_table_request_t &r = requests[i];
        // Stays 0 for a table that does not exist, so each request still gets its number.
        uint32_t count = 0;
        vqxdb_table_t *t = cmd_cache_db_open(db) ? vqxdb_table_find(db, r.type, r.name) : nullptr;
        if (t != nullptr) {
            rc = vqxdb_table_count_range(db, t, r.from, r.to, &count);
            if (rc != 0) {
                lock.release();
                return vqxs_error_set(SYS_LOG_ERROR, rc, "client cache count request: table <%s>",
                                      r.name);
            }
            // The same test as in command 15: known 10 and counted 10 gives 0, known 10 and
            // counted 12 gives 12. The answer is therefore the number of records command 15 would
            // send for this request.
            if (r.only_changed && r.known_count >= count) count = 0;
        }
        answer.counts.push_back(count);
        // Counted as i + 1, so the last table reports 100. The host's answer is ignored and does
        // not stop the count.
        cmd_cache_event_byte(ctx, VQXS_EVENT_COUNT_PROGRESS, cmd_cache_percent(i + 1, n));
    }
    return cmd_cache_done(ctx, lock, vqx_record_encode<vqx_cache_counts_answer>(reply, &answer));
}

// ---- 44: writing records ----------------------------------------------------------------------

int vqxs_cmd_cache_write(const vqxs_dispatch_ctx_t *ctx) {
    vqxdb_t *db = cmd_cache_db(ctx);
    cmd_cache_request req(ctx);
    vqxs_cache_records_t rec;
    vqxs_cache_records_init(&rec);
    // Declared before the decode, so every return from here on frees the records, also when only a
    // part of them was read.
    struct records_guard {
        vqxs_cache_records_t *r;
        ~records_guard() { vqxs_cache_records_destroy(r); }
    } guard{&rec};
    int rc = vqxs_cache_records_read(req.pb, &rec);
    if (rc != 0) return cmd_cache_bad_request(ctx, rc);
    const int type = static_cast<int32_t>(rec.list.u32);
    const char *name = rec.list.string;
    // Decided once for the whole request and before the first record is touched, since all records
    // go to the same table.
    if (!cmd_cache_may_write(ctx, type, name)) {
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_INTERNAL,
                              "write records: table type %d <%s> is not written by clients (%s)",
                              type, name, ctx->session != nullptr ? ctx->session->user : "");
    }
    // The flags have a precedence: append wins when both are set, and with neither the records are
    // updates.
    const bool append = rec.list.flag1;
    const bool remove = rec.list.flag2;
    const list_t *blocks = &rec.list.blocks;
    for (list_node_t *n = list_first(blocks); n != nullptr; n = list_node_next(blocks, n)) {
        const void *record = list_node_data(blocks, n);
        if (append) {
            // Buffered as the database's writers are; the last record writes the table out,
            // so that the readers below and the client see what it sent.
            bool last = list_node_next(blocks, n) == nullptr;
            rc = vqxs_db_write(db, type, name, static_cast<int>(rec.record_size), record, true,
                               last);
        } else if (remove) {
            rc = vqxdb_delete_record(db, type, name, record);
        } else {
            rc = vqxdb_update_record(db, type, name, record);
        }
        // The first failure ends the command. Records before it have already gone to the database,
        // and the hooks below are not reached.
        if (rc != 0)
            return vqxs_error_set(SYS_LOG_ERROR, rc, "write records: table type %d <%s>: %s failed",
                                  type, name,
                                  append   ? "append"
                                  : remove ? "delete"
                                           : "update");
    }
    // The hooks stand behind the loop, so each runs once per command however many records were
    // sent, and finds them all written.
    if (type == VQXDB_TYPE_CALIBRATION && strcmp(name, VQXS_CACHE_CALIBRATION_TABLE) == 0)
        cmd_cache_run_hook(g_cmd_cache_calibration, "calibration reload");
    if (type == VQXDB_TYPE_WATERING_PLAN && strcmp(name, VQXS_CACHE_WATERING_PLAN_TABLE) == 0)
        cmd_cache_run_hook(g_cmd_cache_watering, "watering plan change");
    return 0;
}

// ---- 25: deleting data ------------------------------------------------------------------------

int vqxs_cmd_cache_delete(const vqxs_dispatch_ctx_t *ctx) {
    vqxdb_t *db = cmd_cache_db(ctx);
    cmd_cache_request req(ctx);
    call_data_pair_list_t rec;
    int rc = vqxs_cache_delete_read(req.pb, &rec);
    // The decoder initialises the list before it can fail, so this guard may stand after the call
    // and still cover the error return below.
    struct pairs_guard {
        call_data_pair_list_t *r;
        ~pairs_guard() { call_data_pair_list_destroy(r); }
    } guard{&rec};
    if (rc != 0) return cmd_cache_bad_request(ctx, rc);
    const int32_t first = static_cast<int32_t>(rec.first);
    const int32_t last = static_cast<int32_t>(rec.second);
    // Only the widened bounds go to the database. first and last are kept as sent for the event
    // text, which has to tell an open end from a given one.
    const int32_t from = first < 0 ? 0 : first;
    const int32_t to = last <= 0 ? INT32_MAX : last;

    std::string archive;
    {
        // The path belongs to the settings and is copied while they are locked. The configuration
        // lock is given back before the cache lock is taken, so this function never holds both.
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(ctx->server->cfg());
        if (st != nullptr && st->dir_archive != nullptr) archive = st->dir_archive;
        vqxs_config_unlock_paths(ctx->server->cfg());
    }

    vqxs::db_cache_hold lock(db, VQXS_DB_LOCK_EXCLUSIVE);
    if (lock.status() != 0) return lock.status();
    const uint32_t count = list_count(&rec.items);
    uint32_t index = 0;
    for (list_node_t *n = list_first(&rec.items); n != nullptr;
         n = list_node_next(&rec.items, n), ++index) {
        auto *item = static_cast<const call_data_pair_item_t *>(list_node_data(&rec.items, n));
        // Sent before each table: with four tables the host sees 0, 25, 50 and 75. A nonzero
        // answer cancels the rest and is no error; tables already handled stay deleted.
        if (ctx->sink != nullptr &&
            cmd_cache_event_byte(ctx, VQXS_EVENT_PROGRESS, cmd_cache_percent(index, count)) != 0)
            return lock.release();
        const char *name = item->name != nullptr ? item->name : "";
        vqxdb_table_t *t = cmd_cache_db_open(db) ? vqxdb_table_find(db, item->type, name) : nullptr;
        // A missing table ends the whole command, not just this item, and still answers success if
        // the release does.
        if (t == nullptr) {
            vqxs_log(SYS_LOG_NOTICE, "delete data: no table type %u <%s>, nothing more deleted",
                     item->type, name);
            return lock.release();
        }
        char path[SYS_PATH_MAX + 1];
        int len = snprintf(path, sizeof path, "%s%cold_%s.fdb", archive.c_str(), '/',
                           cmd_cache_display_name(name).c_str());
        // snprintf returns the length it would have needed, so a value of at least the buffer size
        // means a cut path. It is refused, as saving under a shortened name could hit another
        // table's file.
        if (len < 0 || static_cast<size_t>(len) >= sizeof path) {
            lock.release();
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE,
                                  "cannot open data file for writing: %s", path);
        }
        // The order protects the data: the range is saved to the archive, then the user event is
        // recorded, and only then is the range deleted. If one of the first two steps fails,
        // nothing of this table has been deleted.
        rc = vqxs_db_save_range(db, path, name, item->type, from, to);
        if (rc != 0) {
            lock.release();
            return rc;
        }

        vqxdb_user_event_t ev{};
        cmd_cache_copy_text(ev.username, sizeof ev.username,
                            ctx->session != nullptr ? ctx->session->user : "");
        // The event carries the user of the session, or an empty name for a call without one.
        cmd_cache_copy_text(ev.subject, sizeof ev.subject, VQXS_CACHE_DELETE_SUBJECT);
        cmd_cache_delete_text(ev.event, sizeof ev.event, name, first, last);
        rc = vqxs_user_event_write(db, &ev, false, true, true);
        if (rc != 0) {
            lock.release();
            return rc;
        }

        // Uses the same bounds as the archive copy above, under the same exclusive lock, so what
        // is deleted is what was saved.
        rc = vqxdb_table_delete_range(db, t, from, to);
        if (rc != 0) {
            lock.release();
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "delete data: table <%s>: cannot delete the range", name);
        }
    }
    return lock.release();
}

// ---- 47, 48, 62: packs, info packs, note entities (under the cache lock) ----------------------

namespace {

// The frame of the reads under the cache lock: a progress event, the lock, the body (which
// decodes the request, reads, sends its progress event and writes the reply; a failure answers
// its status with the lock released), the release and the closing event.
template <class Body> int cmd_cache_locked_read(const vqxs_dispatch_ctx_t *ctx, Body body) {
    vqxdb_t *db = cmd_cache_db(ctx);
    cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
    vqxs::db_cache_hold lock(db, VQXS_DB_LOCK_SHARED);
    if (lock.status() != 0) return lock.status();
    // The body hands its errors back as a value, so the release below is reached whatever happens
    // in it.
    int rc = body(db);
    // Done for success and failure alike. The body's error takes precedence over a failed release,
    // and the closing event is sent only when both went well.
    int unlocked = lock.release();
    if (rc != 0) return rc;
    if (unlocked != 0) return unlocked;
    cmd_cache_event(ctx, VQXS_EVENT_WORK_DONE);
    return 0;
}

} // namespace

int vqxs_cmd_cache_packs(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_cache_locked_read(ctx, [ctx](vqxdb_t *db) {
        vqx_pack_request::record r;
        // Decoded inside the frame, so a bad request returns through it and the lock is released
        // there.
        if (vqxs_cmd_request<vqx_pack_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
            return cmd_cache_bad_request(ctx, VQXS_E_VQXC_DATA);
        // Stays empty when the table is missing, which the client gets as a normal answer without
        // records.
        vqx_cache_lists_t answer;
        vqxdb_table_t *t =
            cmd_cache_db_open(db) ? vqxdb_table_find(db, VQXDB_TYPE_PACK, r.table) : nullptr;
        if (t != nullptr) {
            int rc = vqxdb_table_get_pack(db, t, r.id, r.key, &answer.records, 0);
            if (rc != 0) {
                return vqxs_error_set_sys(
                    SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                    "client cache data request: get cache info entity error, table <%s>", r.table);
            }
        }
        cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
        return cmd_cache_answer<vqx_pack_answer>(ctx, &answer);
    });
}

int vqxs_cmd_cache_info_packs(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_cache_locked_read(ctx, [ctx](vqxdb_t *db) {
        cmd_cache_request req(ctx);
        vqxs_cache_info_pack_request_t r{};
        int rc = vqxs_cache_info_pack_request_read(req.pb, &r);
        if (rc != 0) return cmd_cache_bad_request(ctx, rc);
        // The filters as the front end takes them: a list over the request's records.
        cmd_cache_list filters(false);
        // The list takes pointers into r.filters, so that vector must not grow or move while the
        // list is in use. r is declared first and so outlives the list.
        for (vqxdb_info_pack_filter_t &f : r.filters) {
            if (list_append(&filters.l, &f) == nullptr) return vqxs_error_no_memory_3();
        }
        vqx_info_pack_answer_t answer;
        // Filled by the read; it stays 0 for a missing table, which has nothing further to fetch.
        uint8_t more = 0;
        vqxdb_table_t *t =
            cmd_cache_db_open(db) ? vqxdb_table_find(db, VQXDB_TYPE_INFO_PACK, r.name) : nullptr;
        if (t != nullptr) {
            rc = vqxdb_table_get_info_pack(db, t, r.id, r.from, r.to, &filters.l,
                                           &answer.packs.records, &more, 0);
            if (rc != 0) {
                return vqxs_error_set_sys(
                    SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                    "client cache data request: get cache info pack error, table "
                    "<%s>, time_from <%s>, time_to <%s>",
                    r.name, vqxs_log_time(static_cast<uint32_t>(r.from)).text,
                    vqxs_log_time(static_cast<uint32_t>(r.to)).text);
            }
        }
        cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
        answer.more = more != 0;
        return cmd_cache_answer<vqx_info_pack_answer>(ctx, &answer);
    });
}

int vqxs_cmd_cache_note_entities(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_cache_locked_read(ctx, [ctx](vqxdb_t *db) {
        vqx_note_entity_request::record r;
        if (vqxs_cmd_request<vqx_note_entity_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
            return cmd_cache_bad_request(ctx, VQXS_E_VQXC_DATA);
        vqx_note_entity_answer_t answer;
        // A table that does not exist has nothing more to give.
        uint8_t complete = 1;
        vqxdb_table_t *t =
            cmd_cache_db_open(db) ? vqxdb_table_find(db, VQXDB_TYPE_NOTE_ENTITY, r.table) : nullptr;
        if (t != nullptr) {
            // From here on only the read itself can report that the client has everything.
            complete = 0;
            // The last argument carries the address of complete as an integer, so the variable
            // must live until the call returns. The other pack and note reads here pass 0 in that
            // place.
            int rc = vqxdb_table_get_note_entity(db, t, r.id, r.key, &answer.entities.records,
                                                 reinterpret_cast<intptr_t>(&complete));
            if (rc != 0) {
                return vqxs_error_set_sys(
                    SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                    "client cache data request: get cache note entity error, table <%s>", r.table);
            }
        }
        cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
        answer.complete = complete != 0;
        return cmd_cache_answer<vqx_note_entity_answer>(ctx, &answer);
    });
}

// ---- 64, 65, 67: notes by time and serial numbers (the front end's lock only) -----------------

namespace {

enum cmd_cache_note_read { CMD_CACHE_NOTE_ENTITIES, CMD_CACHE_NOTE_INFOS };

int cmd_cache_notes_by_time(const vqxs_dispatch_ctx_t *ctx, cmd_cache_note_read what) {
    vqxdb_t *db = cmd_cache_db(ctx);
    // Commands 64 and 65 share this path and differ only in the read and in the codec. Unlike
    // cmd_cache_locked_read, it takes no cache lock and has nothing to release on its error
    // returns.
    cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
    vqx_notes_by_time_request_t r;
    if (vqxs_cmd_request<vqx_notes_by_time_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
        return cmd_cache_bad_request(ctx, VQXS_E_VQXC_DATA);
    vqx_cache_lists_t answer;
    // Both reads select notes by their span; the notes table names the pair.
    vqxdb_table_t *t =
        cmd_cache_db_open(db) ? vqxdb_table_find(db, VQXDB_TYPE_NOTE, r.table) : nullptr;
    if (t != nullptr) {
        const bool entities = what == CMD_CACHE_NOTE_ENTITIES;
        int rc = entities
                     ? vqxdb_table_get_note_entity_by_time(db, t, r.from, r.to, &answer.records, 0)
                     : vqxdb_table_get_note_info(db, t, r.from, r.to, &answer.records, 0);
        if (rc != 0) {
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "client cache data request: get cache note %s by time "
                                      "error, table <%s>",
                                      entities ? "entity" : "info", r.table);
        }
    }
    cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
    // Both answers are the same kind of lists, so the codec has to be chosen by what was asked, in
    // step with the read above.
    int rc = what == CMD_CACHE_NOTE_ENTITIES
                 ? cmd_cache_answer<vqx_note_entities_by_time_answer>(ctx, &answer)
                 : cmd_cache_answer<vqx_note_infos_by_time_answer>(ctx, &answer);
    if (rc != 0) return rc;
    // Sent only after the answer is in the reply; the error returns above leave without it.
    cmd_cache_event(ctx, VQXS_EVENT_WORK_DONE);
    return 0;
}

} // namespace

// 64 reads the note entities of the span, 65 the note infos.
int vqxs_cmd_cache_notes_by_time(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_cache_notes_by_time(ctx,
                                   ctx->call->command == vqx_cmd_cache_note_entities_by_time.command
                                       ? CMD_CACHE_NOTE_ENTITIES
                                       : CMD_CACHE_NOTE_INFOS);
}

int vqxs_cmd_cache_device_sn(const vqxs_dispatch_ctx_t *ctx) {
    // An entry goes as its bytes: the name, then the lock.
    static_assert(sizeof(vqxdb_device_sn_entry_t) == VQX_DEVICE_SN_RECORD_SIZE,
                  "the entries of command 67");
    vqxdb_t *db = cmd_cache_db(ctx);
    cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
    vqx_device_sn_request::record r;
    if (vqxs_cmd_request<vqx_device_sn_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
        return cmd_cache_bad_request(ctx, VQXS_E_VQXC_DATA);
    // Points into r, which stays alive until the end of the function, so the error text may still
    // use it.
    const char *prefix = r.text;
    vqx_record_list_t answer;
    // A closed database skips the read and answers with an empty list instead of an error.
    if (cmd_cache_db_open(db)) {
        int rc = vqxdb_get_device_sn_list(db, prefix, &answer.records);
        if (rc != 0)
            return vqxs_error_set_sys(
                SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                "client cache data request: get device name sn list error, table prefix <%s>",
                prefix);
    }
    cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
    int rc = cmd_cache_answer<vqx_device_sn_answer>(ctx, &answer);
    if (rc != 0) return rc;
    cmd_cache_event(ctx, VQXS_EVENT_WORK_DONE);
    return 0;
}

// ---- 54: images -------------------------------------------------------------------------------

int vqxs_cmd_cache_images(const vqxs_dispatch_ctx_t *ctx) {
    std::string dir;
    {
        // The directory name is copied under the configuration's lock, so the slow search below
        // runs without holding it.
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(ctx->server->cfg());
        if (st != nullptr && st->dir_images != nullptr) dir = st->dir_images;
        vqxs_config_unlock_paths(ctx->server->cfg());
    }
    vqx_image_list_answer_t answer;
    list_t *names = &answer.names.strings;
    sys_dir_t d;
    int rc = sys_dir_open(&d, dir.c_str());
    const char *name = nullptr;
    // The loop has three ends: a failed open, before any read; a failed read, with its code left
    // in rc; and a NULL name with rc 0, the normal end of the directory.
    while (rc == 0 && (rc = sys_dir_read(&d, &name)) == 0 && name != nullptr) {
        size_t len = strlen(name);
        // The length is tested first, so that name + len - 4 never points before the text. "a.JPG"
        // passes because case is ignored, while "a.jpeg" fails, as its last four characters are
        // "jpeg".
        if (len < 4 || strcasecmp(name + len - 4, ".jpg") != 0) continue;
        char *copy = strdup(name);
        if (copy == nullptr || list_append(names, copy) == nullptr) {
            // After a failed append the copy is in no list and has to be freed here; if strdup
            // failed, free gets NULL and does nothing.
            free(copy);
            sys_dir_close(&d);
            return vqxs_error_no_memory_3();
        }
    }
    sys_dir_close(&d);
    // Serves a failed open and a failed read alike; names collected before the failure are not
    // sent.
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc,
                                  "cannot search directory: %s", dir.c_str());
    return cmd_cache_answer<vqx_image_list_answer>(ctx, &answer);
}

// ---- 73: the file information -----------------------------------------------------------------

int vqxs_cmd_cache_check(const vqxs_dispatch_ctx_t *ctx) {
    vqxdb_t *db = cmd_cache_db(ctx);
    cmd_cache_event(ctx, VQXS_EVENT_PROGRESS);
    // The information is written straight into answer.bytes, so the two sizes must agree or the
    // call below would run past the record or leave a part of it unset.
    static_assert(VQXDB_FILE_INFO_SIZE == VQX_CACHE_FILE_INFO_SIZE, "the answer of command 73");
    vqx_cache_file_info_answer::record answer;
    int rc = vqxdb_cache_control(db, VQXDB_CACHE_FILE_INFO, 0, answer.bytes);
    // The code goes back as it is, without a log entry of its own, and nothing is written to the
    // reply.
    if (rc != 0) return rc;
    return cmd_cache_answer<vqx_cache_file_info_answer>(ctx, &answer);
}
