// The data cache lock in its two modes and the save of a table's range before a delete, on a
// cache file of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

class DataCacheLock : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_cache_init(&cache_);
        ASSERT_EQ(
            vqxs_db_cache_open(&cache_, nullptr, (dir_.path() / "cache_fdb.dat").c_str(), true), 0);
        // Texts at 100, 200, ... 500 s in one table.
        for (int32_t t = 100; t <= 500; t += 100) {
            uint8_t rec[259] = {};
            memcpy(rec, &t, 4);
            snprintf(reinterpret_cast<char *>(rec + 4), 255, "tekst %d", t);
            ASSERT_EQ(
                vqxs_db_write(&db_, VQXDB_TYPE_TEXT, "Zaklad/Piec", sizeof rec, rec, false, false),
                0);
        }
    }
    void TearDown() override {
        vqxs_db_reset(&db_);
        vqxdb_global_done();
    }
    static std::string last_error_text() {
        int code = 0, kind = 0, sys = 0;
        const char *text = nullptr;
        sys_error_get(&code, &kind, &sys, &text);
        return text != nullptr ? text : "";
    }

    vqx_test::temp_dir dir_{"vqxs_db_lock_"};
    vqxs_db_cache_t cache_;
    vqxdb_t &db_ = cache_.db;
};

TEST_F(DataCacheLock, SharedModeGivesWayToMaintenanceExclusiveModeWaitsForNothing) {
    struct row {
        uint16_t depth;
        uint8_t update_pending;
        int mode;
        int expected;
    };
    const row rows[] = {
        {0, 0, VQXS_DB_LOCK_SHARED, 0},           {1, 0, VQXS_DB_LOCK_SHARED, VQXS_E_BUSY},
        {0, 1, VQXS_DB_LOCK_SHARED, VQXS_E_BUSY}, {1, 0, VQXS_DB_LOCK_EXCLUSIVE, 0},
        {0, 1, VQXS_DB_LOCK_EXCLUSIVE, 0},
    };
    for (const row &r : rows) {
        db_.exclusive_depth = r.depth;
        db_.update_pending = r.update_pending;
        int rc = vqxs_db_cache_lock(&db_, r.mode);
        EXPECT_EQ(rc, r.expected) << r.depth << " " << int(r.update_pending) << " " << r.mode;
        if (rc == 0) {
            // The lock is recursive in its holder, as the save below relies on.
            EXPECT_EQ(vqxs_db_cache_lock(&db_, VQXS_DB_LOCK_EXCLUSIVE), 0);
            EXPECT_EQ(vqxs_db_cache_unlock(&db_), 0);
            EXPECT_EQ(vqxs_db_cache_unlock(&db_), 0);
        } else {
            EXPECT_EQ(last_error_text(), "db busy");
        }
    }
    db_.exclusive_depth = 0;
    db_.update_pending = 0;
    // The scope form releases what it took, and only that.
    {
        vqxs::db_cache_hold hold(&db_, VQXS_DB_LOCK_SHARED);
        EXPECT_EQ(hold.status(), 0);
    }
    db_.exclusive_depth = 1;
    {
        vqxs::db_cache_hold hold(&db_, VQXS_DB_LOCK_SHARED);
        EXPECT_EQ(hold.status(), VQXS_E_BUSY);
        EXPECT_EQ(hold.release(), 0);
    }
    db_.exclusive_depth = 0;
}

TEST_F(DataCacheLock, SaveRangeCopiesOnlyTheRangeOfOneTable) {
    struct row {
        const char *file;
        int type;
        const char *table;
        int32_t from, to;
        int32_t saved; // -1: the table is not in the file
    };
    const row rows[] = {
        {"old_a.fdb", VQXDB_TYPE_TEXT, "Zaklad/Piec", 0, INT32_MAX, 5},
        {"old_b.fdb", VQXDB_TYPE_TEXT, "Zaklad/Piec", 200, 300, 2},
        {"old_c.fdb", VQXDB_TYPE_TEXT, "Zaklad/Brak", 0, INT32_MAX, -1},
        // A second save into the same file adds to it.
        {"old_b.fdb", VQXDB_TYPE_TEXT, "Zaklad/Piec", 400, 400, 3},
    };
    for (const row &r : rows) {
        std::string file = (dir_.path() / r.file).string();
        ASSERT_EQ(vqxs_db_save_range(&db_, file.c_str(), r.table, r.type, r.from, r.to), 0);
        vqxdb_t saved;
        vqxdb_init(&saved);
        vqxdb_open_options_t o;
        vqxdb_open_options_init(&o);
        ASSERT_EQ(vqxdb_open(&saved, ("fdb:" + file).c_str(), 0, &o, 0), 0) << file;
        vqxdb_table_t *t = vqxdb_table_find(&saved, r.type, r.table);
        int32_t n = -1;
        if (t != nullptr) {
            uint32_t c = 0;
            EXPECT_EQ(vqxdb_table_count_range(&saved, t, 0, INT32_MAX, &c), 0);
            n = static_cast<int32_t>(c);
        }
        EXPECT_EQ(n, r.saved) << r.file;
        vqxdb_close(&saved);
    }
    // The cache keeps everything, and its lock is free again.
    vqxdb_table_t *t = vqxdb_table_find(&db_, VQXDB_TYPE_TEXT, "Zaklad/Piec");
    ASSERT_NE(t, nullptr);
    uint32_t c = 0;
    EXPECT_EQ(vqxdb_table_count_range(&db_, t, 0, INT32_MAX, &c), 0);
    EXPECT_EQ(c, 5u);

    // A target that cannot be made (its folder is a file): reported, nothing left behind.
    std::string blocker = (dir_.path() / "blocker").string();
    FILE *f = fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::string bad = blocker + "/old_x.fdb";
    EXPECT_EQ(vqxs_db_save_range(&db_, bad.c_str(), "Zaklad/Piec", VQXDB_TYPE_TEXT, 0, INT32_MAX),
              VQXS_E_DATA_FILE);
    EXPECT_NE(last_error_text().find("cannot open data file for writing"), std::string::npos)
        << last_error_text();
    EXPECT_FALSE(fs::exists(bad));
}

// A delete's save while a device's flush waits for the cache lock: the device's flush leads the
// queued table flushes and waits for the lock the delete holds; the save flushes the table it
// copies under that lock and must not queue behind the leader, else each waits for the other
// for ever (the engine stalled so in a delete of several tables while a device logged).
TEST_F(DataCacheLock, SaveUnderTheExclusiveLockPassesADeviceFlushWaitingForIt) {
    // The device's newest record waits in the table's buffer.
    uint8_t rec[259] = {};
    const int32_t t = 600;
    memcpy(rec, &t, 4);
    snprintf(reinterpret_cast<char *>(rec + 4), 255, "tekst %d", t);
    ASSERT_EQ(vqxs_db_write(&db_, VQXDB_TYPE_TEXT, "Zaklad/Piec", sizeof rec, rec, true, false), 0);
    sys_mutex_t *lock = &static_cast<vqxdb_fdb_t *>(db_.context)->lock;
    const std::string file = (dir_.path() / "old_Piec.fdb").string();
    std::atomic<bool> locked{false}, saved{false};
    int save_rc = -1, device_rc = -1;
    std::thread command([&] {
        EXPECT_EQ(vqxs_db_cache_lock(&db_, VQXS_DB_LOCK_EXCLUSIVE), 0);
        locked = true;
        EXPECT_TRUE(vqx_test::wait_until([&] { return sys_mutex_waiters(lock) >= 1; }));
        save_rc = vqxs_db_save_range(&db_, file.c_str(), "Zaklad/Piec", VQXDB_TYPE_TEXT, 0,
                                     INT32_MAX);
        saved = true;
        EXPECT_EQ(vqxs_db_cache_unlock(&db_), 0);
    });
    EXPECT_TRUE(vqx_test::wait_until([&] { return locked.load(); }));
    std::thread device([&] { device_rc = vqxdb_buffer_flush(&db_, "Zaklad/"); });
    if (!vqx_test::wait_until([&] { return saved.load(); })) {
        // Both threads wait for each other: nothing can end them.
        ADD_FAILURE() << "the save under the cache lock waits for the flush that waits for the lock";
        std::fflush(stdout);
        std::_Exit(1);
    }
    command.join();
    device.join();
    EXPECT_EQ(save_rc, 0) << last_error_text();
    EXPECT_EQ(device_rc, 0);
    // The save wrote the buffered record first: the archive has all six.
    vqxdb_t archive;
    vqxdb_init(&archive);
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    ASSERT_EQ(vqxdb_open(&archive, ("fdb:" + file).c_str(), 0, &o, 0), 0);
    vqxdb_table_t *table = vqxdb_table_find(&archive, VQXDB_TYPE_TEXT, "Zaklad/Piec");
    ASSERT_NE(table, nullptr);
    uint32_t n = 0;
    EXPECT_EQ(vqxdb_table_count_range(&archive, table, 0, INT32_MAX, &n), 0);
    EXPECT_EQ(n, 6u);
    vqxdb_close(&archive);
}

} // namespace
