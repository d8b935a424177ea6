// The data cache's file services on their own: the database copy and the write test of the
// archive backup directory.
#include "devices/db_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "core/config.h"
#include "devices/db_cache.h"
#include "config_home.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

TEST(DbFilesCopy, CopiesTheOpenDatabaseButNeverOntoItself) {
    ASSERT_EQ(vqxdb_global_init(), 0);
    vqx_test::temp_dir dir("vqxs_db_files_");
    vqxs_db_cache_t cache;
    vqxs_db_cache_init(&cache);
    vqxdb_t &db = cache.db;
    const std::string file = (dir.path() / "cache_fdb.dat").string();
    ASSERT_EQ(vqxs_db_cache_open(&cache, nullptr, file.c_str(), true), 0);
    ASSERT_EQ(vqxs_db_site_event(&db, 100, "przed kopia", true), 0);

    struct row {
        std::string target;
        int rc;
    };
    const std::string same_by_link = (dir.path() / "." / "cache_fdb.dat").string();
    const row rows[] = {
        {file, VQXS_DB_COPY_SAME_FILE},
        {"fdb:" + file, VQXS_DB_COPY_SAME_FILE},
        {same_by_link, VQXS_DB_COPY_SAME_FILE},
        {(dir.path() / "kopia.fdb").string(), 0},
    };
    const auto size_before = fs::file_size(file);
    for (const row &r : rows) {
        EXPECT_EQ(vqxs_db_copy(&db, r.target.c_str(), ("fdb:" + file).c_str()), r.rc) << r.target;
    }
    EXPECT_EQ(fs::file_size(file), size_before);
    EXPECT_EQ(fs::file_size(dir.path() / "kopia.fdb"), size_before);

    // The copy is a database with the record.
    vqxs_db_cache_t copy_cache;
    vqxs_db_cache_init(&copy_cache);
    vqxdb_t &copy = copy_cache.db;
    ASSERT_EQ(vqxs_db_cache_open(&copy_cache, nullptr, (dir.path() / "kopia.fdb").c_str(), false), 0);
    EXPECT_NE(vqxdb_table_find(&copy, VQXDB_TYPE_SITE_EVENT, VQXS_DB_SITE_EVENT_TABLE), nullptr);
    vqxs_db_reset(&copy);

    // A target that cannot be written leaves nothing behind and answers the failure.
    const std::string nowhere = (dir.path() / "brak" / "kopia.fdb").string();
    EXPECT_NE(vqxs_db_copy(&db, nowhere.c_str(), file.c_str()), 0);
    EXPECT_FALSE(fs::exists(nowhere));
    // The database is still usable.
    EXPECT_EQ(vqxs_db_site_event(&db, 101, "po kopii", true), 0);

    vqxs_db_reset(&db);
    vqxdb_global_done();
}

struct db_files_case {
    const char *what;
    // The archive backup directory: "" none, "dir" a folder, "file" a regular file.
    const char *backup;
    bool archive_exists;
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
        if (c.backup[0] != '\0') {
            ASSERT_EQ(cfg_set_string_at(tree, "archive", "archive_backup_dir", backup.c_str()), 0);
        }
        vqxs_config_read_settings(tree, home.cfg()->defaults, home.cfg()->dirs,
                                  &home.cfg()->settings);
        vqxs_config_unlock(home.cfg());
    }

    uint8_t block[VQXS_DB_BACKUP_TEST_SIZE];
    memset(block, 0xAA, sizeof block);
    std::vector<uint8_t> steps;
    auto progress = [](void *user, uint8_t percent) {
        static_cast<std::vector<uint8_t> *>(user)->push_back(percent);
    };
    ASSERT_EQ(vqxs_db_archive_backup_test(home.cfg(), block, progress, &steps), 0);

    ASSERT_EQ(block[VQXS_DB_BACKUP_TEST_COUNT], c.codes.size());
    for (size_t i = 0; i < VQXS_DB_BACKUP_TEST_ENTRIES; ++i) {
        uint8_t expected = i < c.codes.size() ? c.codes[i] : 0;
        EXPECT_EQ(block[VQXS_DB_BACKUP_TEST_CODES + i], expected) << i;
        const char *text = reinterpret_cast<const char *>(block + i * VQXS_DB_BACKUP_TEST_TEXT);
        EXPECT_LT(strnlen(text, VQXS_DB_BACKUP_TEST_TEXT), size_t{VQXS_DB_BACKUP_TEST_TEXT});
        // Entries of failed system steps carry the system's text.
        bool with_text =
            expected == VQXS_DB_BACKUP_TEST_NOT_DIR || expected == VQXS_DB_BACKUP_TEST_COPY;
        EXPECT_EQ(text[0] != '\0', with_text) << i;
    }
    EXPECT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 0);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    // No test file is left anywhere.
    EXPECT_FALSE(fs::exists(archive / VQXS_DB_BACKUP_TEST_FILE));
    if (fs::is_directory(backup)) {
        EXPECT_FALSE(fs::exists(backup / VQXS_DB_BACKUP_TEST_FILE));
    }
}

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
