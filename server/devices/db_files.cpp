/*
 * Tries out whether archives can be backed up, by moving a two-byte file through both directories
 * and noting each outcome in a fixed result block. Both directory names are copied under the
 * configuration's paths lock, so no lock is held during the file work. The progress callback runs
 * on the caller's thread before each step. A missing backup directory, a file that cannot be made
 * or a failed copy ends the test early; the entries collected so far are then the answer.
 */
#include "devices/db_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/sys/error.h"
#include "common/sys/file.h"

namespace fs = std::filesystem;

namespace {

// Appends an entry (dropped beyond the eighth) with its text, cut to 127 bytes.
void db_files_entry(uint8_t *block, uint8_t code, const char *text = nullptr) {
    uint8_t count = block[VQXS_DB_BACKUP_TEST_COUNT];
    if (count >= VQXS_DB_BACKUP_TEST_ENTRIES) return;
    char *slot = reinterpret_cast<char *>(block + count * VQXS_DB_BACKUP_TEST_TEXT);
    // Without a text the slot keeps the zeros of the caller's memset and reads as an empty string.
    // With a count of 2 the text goes to bytes 256 to 383 and the code to byte 1026.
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
    // O_TRUNC reuses a file left by an earlier test, and O_NOFOLLOW makes the open fail on a
    // symbolic link of that name.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return sys_errno_to_code(errno);
    static const uint8_t bytes[2] = {0xFF, 0x00};
    ssize_t n = write(fd, bytes, sizeof bytes);
    // A short write sets no errno, so it is reported as EIO.
    int rc = n == static_cast<ssize_t>(sizeof bytes) ? 0 : sys_errno_to_code(n < 0 ? errno : EIO);
    if (close(fd) != 0 && rc == 0) rc = sys_errno_to_code(errno);
    if (rc != 0) unlink(path.c_str());
    return rc;
}

} // namespace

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
    // Cleared so that the code read after a negative answer cannot be left over from an earlier
    // call.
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
        // The archive directory must not keep the test file when the copy fails.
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
