// The data cache's writers on a file of their own: direct and buffered writes, the report of
// a file that cannot be opened, and the rotation of a damaged file. The program links the
// device framework alone, below the engine proper.
#include "devices/db_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a cache of its own in a temporary folder. SetUp prepares just the path, so a
// test decides whether a file, a folder or nothing stands there.
class DataCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_cache_init(&cache_);
        file_ = (dir_.path() / "data" / "cache_fdb.dat").string();
    }
    void TearDown() override {
        // The database is released before the library's global state, which has to outlast it.
        vqxs_db_reset(&db_);
        vqxdb_global_done();
    }
    // Returns -1 for a table that does not exist, which keeps it apart from an existing empty one
    // with 0. The range runs from 0 to the largest signed 32-bit value, so the small times used
    // here are covered.
    int32_t count(int type, const char *name) {
        vqxdb_table_t *t = vqxdb_table_find(&db_, type, name);
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(&db_, t, 0, 0x7FFFFFFF, &n), 0);
        return static_cast<int32_t>(n);
    }

    vqx_test::temp_dir dir_{"vqxs_db_cache_"};
    std::string file_;
    vqxs_db_cache_t cache_;
    // Bound to a part of cache_, so it must stay declared after it; members are initialised in
    // declaration order.
    vqxdb_t &db_ = cache_.db;
};

TEST_F(DataCacheTest, DirectWritesLandAtOnceBufferedOnesOnFlush) {
    ASSERT_EQ(vqxs_db_cache_open(&cache_, nullptr, file_.c_str(), true), 0);
    EXPECT_EQ(db_.statistics, 1);
    EXPECT_EQ(db_.checksums, 1);

    // The record starts with a 4-byte time and the text follows at offset 4. The zero fill
    // supplies the upper time bytes and the padding.
    uint8_t rec[VQXS_DB_SITE_EVENT_SIZE] = {};
    rec[0] = 0x10; // 16 s after 1970
    snprintf(reinterpret_cast<char *>(rec + 4), VQXS_DB_SITE_EVENT_TEXT, "direct");
    ASSERT_EQ(vqxs_db_write(&db_, VQXDB_TYPE_SITE_EVENT, "events", sizeof rec, rec, false, false),
              0);
    EXPECT_EQ(count(VQXDB_TYPE_SITE_EVENT, "events"), 1);

    ASSERT_EQ(vqxs_db_site_event(&db_, 20, "buffered", false), 0);
    EXPECT_EQ(vqxdb_buffer_count(&db_, VQXDB_TYPE_SITE_EVENT, VQXS_DB_SITE_EVENT_TABLE, nullptr),
              1u);
    // The flush writes out what was waiting as well: the buffer drops from 1 to 0 and the table
    // holds both events.
    ASSERT_EQ(vqxs_db_site_event(&db_, 21, "flushed", true), 0);
    EXPECT_EQ(vqxdb_buffer_count(&db_, VQXDB_TYPE_SITE_EVENT, VQXS_DB_SITE_EVENT_TABLE, nullptr),
              0u);
    EXPECT_EQ(count(VQXDB_TYPE_SITE_EVENT, VQXS_DB_SITE_EVENT_TABLE), 2);

    // A key is replaced, not added.
    ASSERT_EQ(vqxs_db_info_set(&db_, VQXDB_INFO_TABLE, "K", "1", true), 0);
    ASSERT_EQ(vqxs_db_info_set(&db_, VQXDB_INFO_TABLE, "K", "0", true), 0);
    char *v = nullptr;
    ASSERT_EQ(vqxdb_info_get(&db_, VQXDB_INFO_TABLE, "K", &v), 0);
    EXPECT_STREQ(v, "0");
    // The value was allocated for the caller, who has to free it.
    free(v);

    vqxs_db_close(&db_);
    EXPECT_EQ(db_.ops, nullptr);
    // Once closed, even a buffered event is refused at the call instead of waiting in memory for a
    // flush.
    EXPECT_EQ(vqxs_db_site_event(&db_, 22, "closed", false), VQXS_E_WRITE_DATA_FILE);
}

TEST_F(DataCacheTest, UnopenableFileIsReported) {
    fs::create_directories(file_); // a folder where the file should be
    EXPECT_EQ(vqxs_db_cache_open(&cache_, nullptr, file_.c_str(), false), VQXS_E_DATA_FILE);
    EXPECT_EQ(db_.ops, nullptr);
    int code = 0;
    const char *text = nullptr;
    sys_error_get(&code, nullptr, nullptr, &text);
    EXPECT_EQ(code, VQXS_E_DATA_FILE);
    // The null check is needed because building a std::string from a null pointer is undefined.
    // The message must name the full path.
    EXPECT_NE(std::string(text ? text : "").find("cannot open cache file <" + file_ + ">"),
              std::string::npos);
}

TEST_F(DataCacheTest, RotationMovesTheFileAsideUnderTheLocalTime) {
    sys_fake_clock_install(1000, 1700000000, 0);
    EXPECT_EQ(vqxs_db_cache_rotate(nullptr, file_.c_str()), 0); // no file: nothing to do
    fs::create_directories(fs::path(file_).parent_path());
    FILE *f = fopen(file_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("damaged", f);
    fclose(f);
    EXPECT_EQ(vqxs_db_cache_rotate(nullptr, file_.c_str()), 0);

    uint32_t now = 1700000000;
    // The expected name is worked out with the same local time conversion, so the test does not
    // depend on the time zone. tm_year counts from 1900 and tm_mon from 0: 2023 is 123, giving 23,
    // and November is 10, giving 11.
    struct tm tm {};
    ASSERT_EQ(sys_localtime(&tm, &now), 0);
    char name[64];
    snprintf(name, sizeof name, "cache_%02d%02d%02d-%02d%02d%02d.dat", tm.tm_year % 100,
             tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    fs::path moved = fs::path(file_).parent_path() / name;
    // The old path must be free again, which tells a move from a copy.
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(vqx_test::read_file(moved), "damaged");
    sys_fake_clock_remove();
}

// Two damaged files moved aside within one second (a reopen that fails again at once) must
// both be kept: the second never takes the first one's name.
TEST_F(DataCacheTest, RotationWithinOneSecondKeepsTheEarlierFile) {
    sys_fake_clock_install(1000, 1700000000, 0);
    fs::path folder = fs::path(file_).parent_path();
    fs::create_directories(folder);
    // The clock stands still between the rounds, so both rotations work from the same second and
    // would arrive at the same name.
    for (const char *content : {"first", "second"}) {
        FILE *f = fopen(file_.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(content, f);
        fclose(f);
        ASSERT_EQ(vqxs_db_cache_rotate(nullptr, file_.c_str()), 0) << content;
        EXPECT_FALSE(fs::exists(file_));
    }
    std::vector<std::string> kept;
    // Only names of the usual date and time form are collected, so the second file must also have
    // received such a name.
    for (const auto &e : fs::directory_iterator(folder))
        if (std::regex_match(e.path().filename().string(),
                             std::regex("cache_[0-9]{6}-[0-9]{6}\\.dat")))
            kept.push_back(vqx_test::read_file(e.path()));
    // A directory is listed in no particular order, so the contents are sorted before they are
    // compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
    sys_fake_clock_remove();
}

} // namespace
