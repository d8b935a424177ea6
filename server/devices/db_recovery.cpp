#include "devices/db_recovery.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "core/config.h"
#include "core/status.h"
#include "core/watchdog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *db_recovery_prefix = "fdb:";

std::unique_ptr<vqxs::watchdog::action_guard> db_recovery_watch(int32_t code, const char *text) {
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd == nullptr) return nullptr;
    try {
        return std::make_unique<vqxs::watchdog::action_guard>(*wd, code, 0, 0, text);
    } catch (...) {
        return nullptr;
    }
}

const char *db_recovery_strip_prefix(const char *path) {
    size_t n = strlen(db_recovery_prefix);
    return strncmp(path, db_recovery_prefix, n) == 0 ? path + n : path;
}

// True when both texts name one file: byte-wise equal, or the same file once resolved.
bool db_recovery_same_file(const char *a, const char *b) {
    if (strcmp(a, b) == 0) return true;
    std::error_code ec1, ec2;
    fs::path ra = fs::weakly_canonical(a, ec1);
    fs::path rb = fs::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && ra == rb;
}

} // namespace

int vqxs_db_copy(vqxdb_t *db, const char *target_path, const char *source_path) {
    if (db == nullptr || target_path == nullptr || target_path[0] == '\0') {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "copy db: no database or target");
    }
    auto watch = db_recovery_watch(VQXS_ACTION_CACHE_COPY, target_path);
    vqxs_log(SYS_LOG_NOTICE, "copy db process start");
    const char *source = db_recovery_strip_prefix(source_path != nullptr ? source_path : "");
    if (strcmp(target_path, source_path != nullptr ? source_path : "") == 0 ||
        db_recovery_same_file(db_recovery_strip_prefix(target_path), source)) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_DB_COPY_SAME_FILE,
                              "copy db: the target is the database itself");
    }
    int rc = vqxdb_copy_file(db, target_path);
    if (rc != 0) {
        // What was written of the target is no database.
        sys_file_delete(target_path);
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc, "copy db error: %s",
                           target_path);
        return rc;
    }
    vqxs_log(SYS_LOG_NOTICE, "copy db process end");
    return 0;
}
