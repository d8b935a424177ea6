// The write test of the archive backup directory.
#include "devices/db_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "base/config.h"
#include "devices/db_cache.h"
#include "config_home.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Runs the backup directory test once per configured outcome and checks the block of codes and
// texts it fills in. Each case first shapes the archive and backup paths on disk, then edits the
// configuration and reads the settings anew, and only then makes the call. Afterwards it checks
// the progress values and looks for leftover files in both directories.
struct db_files_case {
    const char *what;
    // The archive backup directory: "" none, "dir" a folder, "file" a regular file.
    const char *backup;
    bool archive_exists;
    // Expected codes in entry order; the reported count must equal this length.
    std::vector<uint8_t> codes;
};

class DbFilesBackupTest : public ::testing::TestWithParam<db_files_case> {};

TEST_P(DbFilesBackupTest, EntriesOfEachOutcome) {
    const db_files_case &c = GetParam();
    vqx_test::config_home home("vqxs_db_files_test_");
    const fs::path archive = home.archive_dir();
    const fs::path backup = home.root() / "kopie";
    if (c.archive_exists)
        fs::create_directories(archive);
    else
        fs::remove_all(archive);
    if (strcmp(c.backup, "dir") == 0) fs::create_directories(backup);
    if (strcmp(c.backup, "file") == 0) std::ofstream(backup) << "nie katalog";
    {
        cfg_node_t *tree = vqxs_config_lock(home.cfg());
        // For "" the key is not touched, so that case runs with the home's own configuration.
        if (c.backup[0] != '\0') {
            ASSERT_EQ(cfg_set_string_at(tree, "archive", "archive_backup_dir", backup.c_str()), 0);
        }
        vqxs_config_read_settings(tree, home.cfg()->defaults, home.cfg()->dirs,
                                  &home.cfg()->settings);
        vqxs_config_unlock(home.cfg());
    }

    uint8_t block[VQXS_DB_BACKUP_TEST_SIZE];
    // The non-zero fill exposes bytes the call leaves unwritten: unused codes must read 0 and
    // unused texts must be empty.
    memset(block, 0xAA, sizeof block);
    std::vector<uint8_t> steps;
    // Without captures the lambda converts to a plain function pointer, so the vector travels
    // through the user pointer.
    auto progress = [](void *user, uint8_t percent) {
        static_cast<std::vector<uint8_t> *>(user)->push_back(percent);
    };
    ASSERT_EQ(vqxs_db_archive_backup_test(home.cfg(), block, progress, &steps), 0);

    ASSERT_EQ(block[VQXS_DB_BACKUP_TEST_COUNT], c.codes.size());
    for (size_t i = 0; i < VQXS_DB_BACKUP_TEST_ENTRIES; ++i) {
        // With the single code of "none", entry 0 expects that code and all later entries expect
        // 0.
        uint8_t expected = i < c.codes.size() ? c.codes[i] : 0;
        EXPECT_EQ(block[VQXS_DB_BACKUP_TEST_CODES + i], expected) << i;
        const char *text = reinterpret_cast<const char *>(block + i * VQXS_DB_BACKUP_TEST_TEXT);
        // strnlen returns the full slot size when no terminator is found, so a smaller result
        // proves the text ends inside its slot.
        EXPECT_LT(strnlen(text, VQXS_DB_BACKUP_TEST_TEXT), size_t{VQXS_DB_BACKUP_TEST_TEXT});
        // Entries of failed system steps carry the system's text.
        bool with_text =
            expected == VQXS_DB_BACKUP_TEST_NOT_DIR || expected == VQXS_DB_BACKUP_TEST_COPY;
        EXPECT_EQ(text[0] != '\0', with_text) << i;
    }
    EXPECT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 0);
    // Equal neighbours pass; only a falling percentage fails.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    // No test file is left anywhere.
    EXPECT_FALSE(fs::exists(archive / VQXS_DB_BACKUP_TEST_FILE));
    if (fs::is_directory(backup)) {
        EXPECT_FALSE(fs::exists(backup / VQXS_DB_BACKUP_TEST_FILE));
    }
}

// The what field becomes the test name's suffix, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DbFilesBackupTest,
    ::testing::Values(
        db_files_case{"none", "", true, {VQXS_DB_BACKUP_TEST_NOT_SET}},
        db_files_case{"ok", "dir", true, {VQXS_DB_BACKUP_TEST_IS_DIR, VQXS_DB_BACKUP_TEST_OK}},
        db_files_case{
            "not_dir", "file", true, {VQXS_DB_BACKUP_TEST_NOT_DIR, VQXS_DB_BACKUP_TEST_COPY}},
        db_files_case{
            "no_archive", "dir", false, {VQXS_DB_BACKUP_TEST_IS_DIR, VQXS_DB_BACKUP_TEST_CREATE}}),
    [](const ::testing::TestParamInfo<db_files_case> &i) { return std::string(i.param.what); });

} // namespace
