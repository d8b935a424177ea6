#include "devices/db_files.h"

#include <fcntl.h>
#include <unistd.h>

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

constexpr const char *db_files_prefix = "fdb:";

std::unique_ptr<vqxs::watchdog::action_guard> db_files_watch(int32_t code, const char *text) {
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd == nullptr) return nullptr;
    try {
        return std::make_unique<vqxs::watchdog::action_guard>(*wd, code, 0, 0, text);
    } catch (...) {
        return nullptr;
    }
}

const char *db_files_strip_prefix(const char *path) {
    size_t n = strlen(db_files_prefix);
    return strncmp(path, db_files_prefix, n) == 0 ? path + n : path;
}

// True when both texts name one file: byte-wise equal, or the same file once resolved.
bool db_files_same_file(const char *a, const char *b) {
    if (strcmp(a, b) == 0) return true;
    std::error_code ec1, ec2;
    fs::path ra = fs::weakly_canonical(a, ec1);
    fs::path rb = fs::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && ra == rb;
}

// Appends an entry (dropped beyond the eighth) with its text, cut to 127 bytes.
void db_files_entry(uint8_t *block, uint8_t code, const char *text = nullptr) {
    uint8_t count = block[VQXS_DB_BACKUP_TEST_COUNT];
    if (count >= VQXS_DB_BACKUP_TEST_ENTRIES) return;
    char *slot = reinterpret_cast<char *>(block + count * VQXS_DB_BACKUP_TEST_TEXT);
    if (text != nullptr) {
        size_t n = strnlen(text, VQXS_DB_BACKUP_TEST_TEXT - 1);
        memcpy(slot, text, n);
        slot[n] = '\0';
    }
    block[VQXS_DB_BACKUP_TEST_CODES + count] = code;
    block[VQXS_DB_BACKUP_TEST_COUNT] = static_cast<uint8_t>(count + 1);
}

void db_files_entry_sys(uint8_t *block, uint8_t code, int system_code) {
    char text[SYS_ERROR_TEXT_SIZE];
    sys_error_text(SYS_ERROR_KIND_SYSTEM, system_code, text, sizeof text);
    db_files_entry(block, code, text);
}

// Makes the test file with the two bytes 0xFF 0x00; 0 or the system code.
int db_files_write_test_file(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return sys_errno_to_code(errno);
    static const uint8_t bytes[2] = {0xFF, 0x00};
    ssize_t n = write(fd, bytes, sizeof bytes);
    int rc = n == static_cast<ssize_t>(sizeof bytes) ? 0 : sys_errno_to_code(n < 0 ? errno : EIO);
    if (close(fd) != 0 && rc == 0) rc = sys_errno_to_code(errno);
    if (rc != 0) unlink(path.c_str());
    return rc;
}

} // namespace

int vqxs_db_copy(vqxdb_t *db, const char *target_path, const char *source_path) {
    if (db == nullptr || target_path == nullptr || target_path[0] == '\0') {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "copy db: no database or target");
    }
    auto watch = db_files_watch(VQXS_ACTION_CACHE_COPY, target_path);
    vqxs_log(SYS_LOG_NOTICE, "copy db process start");
    const char *source = db_files_strip_prefix(source_path != nullptr ? source_path : "");
    if (strcmp(target_path, source_path != nullptr ? source_path : "") == 0 ||
        db_files_same_file(db_files_strip_prefix(target_path), source)) {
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

int vqxs_db_archive_backup_test(vqxs::config *config, uint8_t *result,
                                vqxs_db_test_progress_fn progress, void *user) {
    auto step = [&](uint8_t percent) {
        if (progress != nullptr) progress(user, percent);
    };
    memset(result, 0, VQXS_DB_BACKUP_TEST_SIZE);

    std::string archive, backup;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(config);
    if (s != nullptr) {
        archive = s->dir_archive ? s->dir_archive : "";
        backup = s->dir_archive_backup ? s->dir_archive_backup : "";
        vqxs_config_unlock_paths(config);
    }

    step(0);
    if (backup.empty()) {
        db_files_entry(result, VQXS_DB_BACKUP_TEST_NOT_SET);
        return 0;
    }
    step(20);
    errno = 0;
    if (sys_is_directory(backup.c_str())) {
        db_files_entry(result, VQXS_DB_BACKUP_TEST_IS_DIR);
    } else {
        int code = sys_last_error();
        db_files_entry_sys(result, VQXS_DB_BACKUP_TEST_NOT_DIR,
                           code != 0 ? code : SYS_ERROR_PATH_NOT_FOUND);
    }
    step(40);
    const std::string first = archive + "/" + VQXS_DB_BACKUP_TEST_FILE;
    const std::string second = backup + "/" + VQXS_DB_BACKUP_TEST_FILE;
    if (archive.empty() || db_files_write_test_file(first) != 0) {
        db_files_entry(result, VQXS_DB_BACKUP_TEST_CREATE);
        return 0;
    }
    step(60);
    int rc = sys_file_copy(first.c_str(), second.c_str());
    if (rc != 0) {
        db_files_entry_sys(result, VQXS_DB_BACKUP_TEST_COPY, rc);
        sys_file_delete(first.c_str());
        return 0;
    }
    step(80);
    rc = sys_file_delete(first.c_str());
    if (rc != 0) db_files_entry_sys(result, VQXS_DB_BACKUP_TEST_DELETE_ARCHIVE, rc);
    step(90);
    rc = sys_file_delete(second.c_str());
    if (rc != 0) db_files_entry_sys(result, VQXS_DB_BACKUP_TEST_DELETE_BACKUP, rc);
    db_files_entry(result, VQXS_DB_BACKUP_TEST_OK);
    return 0;
}
