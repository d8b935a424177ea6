// Recovery and checks of the data cache: the copy for command 41, the autocheck file, the
// future-data check, the newest backup and the restore.
#include "devices/db_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/tablelist.h"
#include "devices/db_cache.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

TEST(DbRecoveryCopy, CopiesTheOpenDatabaseButNeverOntoItself) {
    ASSERT_EQ(vqxdb_global_init(), 0);
    vqx_test::temp_dir dir("vqxs_db_recovery_");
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

} // namespace
