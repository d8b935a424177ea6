// Opening a handle: the backend row chosen by the location's prefix, and the slow-open
// accounting of cache files. The top of the database layers: it alone knows the backends and
// the append buffers, and puts the buffers' row into the handle for its close.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/pgsql/pgsql.h"
#include "db/record.h"
#include "db/vqxdb.h"

namespace {


// A cache file that opens slower than this counts as a slow open.
constexpr uint64_t kSlowOpenSec = 10;

const vqxdb_ops_t *g_extra_backend = nullptr;

const vqxdb_ops_t *find_backend(const char *location) {
    // Search order: "pgsql:", "fdb:", "odbc:", "fake:". Each backend's row is named here once
    // its file exists (a plain reference, so that the row's module is linked in from the
    // static library); until then its locations name no backend.
    const vqxdb_ops_t *rows[] = {&vqxdb_ops_pgsql, &vqxdb_ops_fdb, &vqxdb_ops_null,
                                 g_extra_backend};
    for (const vqxdb_ops_t *ops : rows) {
        if (ops == nullptr || ops->prefix == nullptr) continue;
        size_t n = std::strlen(ops->prefix);
        if (std::strncmp(location, ops->prefix, n) == 0) return ops;
    }
    return nullptr;
}

// The count of slow opens in a row, kept in the info table through the append buffers.
int slow_open_store(vqxdb_t *db, int n) {
    uint8_t record[VQXDB_KEY_INFO_RECORD_SIZE];
    std::string count = std::to_string(n);
    int rc =
        vqxdb_record_encode(VQXDB_TYPE_INFO, record, sizeof record,
                            {{"key_col", VQXDB_KEY_CACHE_SLOW_OPEN}, {"info_col", count.c_str()}});
    if (rc != 0) return rc;
    return vqxdb_buffer_append(db, VQXDB_TYPE_INFO, VQXDB_INFO_TABLE, nullptr, record,
                               VQXDB_KEY_INFO_RECORD_SIZE);
}

} // namespace

void vqxdb_register_extra_backend(const vqxdb_ops_t *ops) {
    g_extra_backend = ops;
}

int vqxdb_open(vqxdb_t *db, const char *location, int reserved, const vqxdb_open_options_t *options,
               uint32_t flags, vqxdb_progress_fn progress, void *progress_user) {
    if (db->ops != nullptr) vqxdb_close(db);
    if (location == nullptr) location = "";
    bool counted_slow = false;
    for (;;) {
        vqxdb_init(db);
        db->buffer_ops = &vqxdb_buffer_ops;
        db->cache = (flags & VQXDB_OPEN_CACHE) ? 1 : 0;
        db->keep_periods = (flags & VQXDB_OPEN_KEEP_PERIODS) ? 1 : 0;
        db->no_slow_count = (flags & VQXDB_OPEN_NO_SLOW_COUNT) ? 1 : 0;
        db->defer_update = (flags & VQXDB_OPEN_DEFER_UPDATE) ? 1 : 0;

        const vqxdb_ops_t *ops = find_backend(location);
        if (ops == nullptr) return SYS_ERROR_INVALID_PARAMETER;
        int rc = vqxdb_handle_setup(db, ops);
        if (rc != 0) return rc;
        if (progress != nullptr) vqxdb_set_progress_callback(db, progress, progress_user);
        uint64_t started = db->cache ? sys_tick_sec() : 0;

        const char *rest = location + std::strlen(ops->prefix);
        rc = ops->open(db, rest, reserved, options);
        if (rc != 0) {
            vqxdb_close(db);
            return rc;
        }
        db->opened = 1;

        if (db->cache && !db->no_slow_count) {
            char *text = nullptr;
            rc = vqxdb_info_get(db, VQXDB_INFO_TABLE, VQXDB_KEY_CACHE_SLOW_OPEN, &text);
            if (rc != 0) {
                std::free(text);
                vqxdb_close(db);
                return rc;
            }
            int n = text != nullptr ? std::atoi(text) : 0;
            std::free(text);
            if (sys_tick_sec() - started > kSlowOpenSec && !counted_slow)
                n += 1;
            else
                n = 0;
            if (n >= 2) {
                // Two slow opens in a row: the file has grown unusable, start it anew.
                std::string path = rest;
                vqxdb_close(db);
                std::error_code ec;
                std::filesystem::remove(path, ec);
                sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_log_tag,
                              "slow cache open twice, file recreated: %s", path.c_str());
                counted_slow = true;
                continue;
            }
            if ((rc = slow_open_store(db, n)) != 0) {
                vqxdb_close(db);
                return rc;
            }
        }
        db->writes++;
        db->progress_callback = nullptr;
        db->progress_user = nullptr;
        return 0;
    }
}
