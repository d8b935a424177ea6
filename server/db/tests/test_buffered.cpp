#include "db/buffered.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/tablelist.h"
#include "support_memdb.h"
#include "vqx_test.h"

namespace {

const char *kInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

class BufferedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        memdb::reset();
        sys_fake_clock_install(1000000, 1700000000, 0);
        vqxdb_init(&db);
        ASSERT_EQ(0, vqxdb_open(&db, "mem:", 0, nullptr, 0));
    }
    void TearDown() override {
        vqxdb_close(&db);
        sys_fake_clock_remove();
    }
    int data(const char *name, int32_t t, int16_t v) {
        auto r = memdb::data_record(t, v);
        return vqxdb_data_append(&db, name, kInfo, r.data(), true);
    }
    uint32_t buffered(int type, const char *name, const char *info) {
        return vqxdb_buffer_count(&db, type, name, info);
    }
    std::vector<int32_t> stored_times(int type, const char *name) {
        std::vector<int32_t> out;
        for (const auto &r : memdb::records("", type, name))
            out.push_back(vqxdb_record_time(r.data()));
        return out;
    }
    static list_t make_list(const std::vector<memdb::record> &recs) {
        list_t l;
        list_init(&l, true);
        for (const auto &r : recs) {
            void *p = std::malloc(r.size());
            std::memcpy(p, r.data(), r.size());
            list_append(&l, p);
        }
        return l;
    }

    vqxdb_t db;
};

TEST_F(BufferedTest, RepeatedMeasurementIsBufferedOnceWithinWindow) {
    ASSERT_EQ(0, data("t", 100, 5));
    ASSERT_EQ(0, data("t", 100, 5));
    EXPECT_EQ(1u, buffered(2, "t", kInfo));
    ASSERT_EQ(0, data("t", 100, 6)); // same time, another value: kept
    EXPECT_EQ(2u, buffered(2, "t", kInfo));
    for (int i = 0; i < 201; i++)
        ASSERT_EQ(0, data("t", 1000 + i, 1));
    ASSERT_EQ(0, data("t", 100, 5)); // out of the window now
    EXPECT_EQ(204u, buffered(2, "t", kInfo));
}

TEST_F(BufferedTest, NameTimeKeepsLatestPerName) {
    ASSERT_EQ(0, vqxdb_name_time_set(&db, "names", "A", 10));
    ASSERT_EQ(0, vqxdb_name_time_set(&db, "names", "B", 15));
    ASSERT_EQ(0, vqxdb_name_time_set(&db, "names", "A", 20));
    EXPECT_EQ(2u, buffered(7, "names", nullptr));
    int32_t t = -5;
    ASSERT_EQ(0, vqxdb_name_time_get(&db, "names", "A", &t, true));
    EXPECT_EQ(20, t);
    EXPECT_EQ(0u, buffered(7, "names", nullptr));
    // A missing table answers 0 with time 0.
    ASSERT_EQ(0, vqxdb_name_time_get(&db, "nothing", "A", &t, false));
    EXPECT_EQ(0, t);
}

// A flush that comes to records another writer has taken from the buffer but not yet written
// (the automatic flush, a reader's flush of its table) returns only once they are written.
TEST_F(BufferedTest, FlushWaitsForRecordsAnotherWriterHolds) {
    ASSERT_EQ(0, vqxdb_name_time_set(&db, "log", "mark", 1234));
    std::atomic<int> appends{0};
    std::atomic<bool> release{false};
    memdb::script().on_append = [&] {
        if (appends++ == 0) vqx_test::wait_until([&] { return release.load(); });
    };
    int writer_rc = -1;
    std::thread writer([&] { writer_rc = vqxdb_buffer_flush(&db, "log"); });
    EXPECT_TRUE(vqx_test::wait_until([&] { return appends.load() == 1; }));

    std::atomic<bool> flushed{false};
    int flush_rc = -1;
    size_t stored_at_return = 0;
    std::thread flusher([&] {
        flush_rc = vqxdb_buffer_flush(&db, nullptr);
        stored_at_return = memdb::records("", VQXDB_TYPE_NAME_TIME, "log").size();
        flushed = true;
    });
    // It queues for the handle's lock the writer holds.
    EXPECT_TRUE(vqx_test::wait_until([&] { return sys_mutex_waiters(memdb::lock_of(&db)) == 1; }));
    EXPECT_FALSE(flushed.load());
    release = true;
    writer.join();
    flusher.join();
    EXPECT_EQ(0, writer_rc);
    EXPECT_EQ(0, flush_rc);
    EXPECT_EQ(1u, stored_at_return);
    EXPECT_EQ(1, appends.load());
}

TEST_F(BufferedTest, ThresholdFlushesTableAndNamesWithItsPrefix) {
    struct {
        int type;
        uint32_t limit;
    } cases[] = {{8, VQXDB_BUFFER_FLUSH_OTHER}, {2, VQXDB_BUFFER_FLUSH_DATA}};
    for (const auto &c : cases) {
        vqxdb_close(&db);
        memdb::reset();
        ASSERT_EQ(0, vqxdb_open(&db, "mem:", 0, nullptr, 0));
        const char *info = c.type == 2 ? kInfo : nullptr;
        int size = c.type == 2 ? 9 : 1015;
        std::vector<uint8_t> rec(static_cast<size_t>(size), 0);
        ASSERT_EQ(0, vqxdb_buffer_append(&db, c.type, "dev1x", info, rec.data(), size));
        std::vector<uint8_t> other(1015, 0);
        ASSERT_EQ(0, vqxdb_buffer_append(&db, 8, "other", nullptr, other.data(), 1015));
        for (uint32_t i = 1; i <= c.limit; i++) {
            vqxdb_record_set_time(rec.data(), static_cast<int32_t>(i));
            ASSERT_EQ(0, vqxdb_buffer_append(&db, c.type, "dev1", info, rec.data(), size));
        }
        EXPECT_EQ(c.limit, buffered(c.type, "dev1", info)) << c.type;
        EXPECT_TRUE(memdb::script().appended_lists.empty());
        vqxdb_record_set_time(rec.data(), static_cast<int32_t>(c.limit + 1));
        ASSERT_EQ(0, vqxdb_buffer_append(&db, c.type, "dev1", info, rec.data(), size));
        EXPECT_EQ(0u, buffered(c.type, "dev1", info)) << c.type;
        EXPECT_EQ(0u, buffered(c.type, "dev1x", info)) << c.type;
        EXPECT_EQ(1u, buffered(8, "other", nullptr)) << c.type;
        EXPECT_EQ(c.limit + 1, memdb::records("", c.type, "dev1").size());
    }
}

TEST_F(BufferedTest, AutoFlushWritesOldOrRequestedEntries) {
    ASSERT_EQ(0, data("old", 100, 1));
    sys_fake_clock_advance(61000);
    ASSERT_EQ(0, data("young", 100, 1));
    ASSERT_EQ(0, data("asked", 100, 1));
    sys_fake_clock_advance(60000); // "old" is 121 s old, the others 60 s
    ASSERT_EQ(0, vqxdb_buffer_request_flush(&db, "ask"));
    ASSERT_EQ(0, vqxdb_buffer_auto_flush(&db, 120));
    EXPECT_EQ(0u, buffered(2, "old", kInfo));
    EXPECT_EQ(1u, buffered(2, "young", kInfo));
    EXPECT_EQ(0u, buffered(2, "asked", kInfo));
    EXPECT_EQ(1u, memdb::records("", 2, "asked").size());
    // The default age applies to 0.
    sys_fake_clock_advance(60000);
    ASSERT_EQ(0, vqxdb_buffer_auto_flush(&db, 0));
    EXPECT_EQ(0u, buffered(2, "young", kInfo));
}

TEST_F(BufferedTest, ListAppendDropsRecordsAlreadyStored) {
    vqxdb_table_t *t = memdb::add_table(
        &db, "", 2, "t", kInfo,
        {memdb::data_record(100, 1), memdb::data_record(200, 2), memdb::data_record(300, 3)});
    ASSERT_NE(nullptr, t);
    list_t l = make_list({memdb::data_record(100, 1), memdb::data_record(200, 2),
                          memdb::data_record(300, 9), memdb::data_record(400, 4)});
    ASSERT_EQ(0, vqxdb_append_list(&db, 2, "t", kInfo, &l, true));
    // 100 and 200 are stored with the same values; 300 has another value and goes on.
    ASSERT_EQ(1u, memdb::script().appended_lists.size());
    EXPECT_EQ(2u, memdb::script().appended_lists[0]);
    EXPECT_EQ((std::vector<int32_t>{100, 200, 300, 300, 400}), stored_times(2, "t"));
    list_destroy(&l);

    // A failed read hands the whole list on.
    memdb::script().failures["table_read"] = VQXDB_E_BROKEN;
    l = make_list({memdb::data_record(100, 1)});
    ASSERT_EQ(0, vqxdb_append_list(&db, 2, "t", kInfo, &l, true));
    EXPECT_EQ(1u, memdb::script().appended_lists.back());
    list_destroy(&l);
}

TEST_F(BufferedTest, FailedFlushKeepsRecordsAheadOfNewOnes) {
    ASSERT_EQ(0, data("t", 100, 1));
    ASSERT_EQ(0, data("t", 200, 1));
    memdb::script().failures["table_append_list"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_buffer_flush(&db, nullptr));
    EXPECT_EQ(2u, buffered(2, "t", kInfo));
    ASSERT_EQ(0, data("t", 50, 1));
    memdb::script().failures.clear();
    ASSERT_EQ(0, vqxdb_buffer_flush(&db, "t"));
    EXPECT_EQ((std::vector<int32_t>{100, 200, 50}), stored_times(2, "t"));
}

TEST_F(BufferedTest, ExclusiveOperationDefersAutoFlushButNotFullFlush) {
    ASSERT_EQ(0, data("t", 100, 1));
    sys_fake_clock_advance(121000);
    int auto_rc = -1;
    memdb::script().on_copy = [&] { auto_rc = vqxdb_buffer_auto_flush(&db, 120); };
    ASSERT_EQ(0, vqxdb_copy_file(&db, "/nowhere"));
    EXPECT_EQ(SYS_ERROR_BUSY, auto_rc);
    EXPECT_EQ(1u, buffered(2, "t", kInfo));
    ASSERT_EQ(0, vqxdb_buffer_flush(&db, nullptr));
    EXPECT_EQ(0u, buffered(2, "t", kInfo));
}

TEST_F(BufferedTest, BufferCapRefusesRecordsWhileFlushesFail) {
    vqxdb_buffer_set_cap(&db, 3);
    memdb::script().failures["table_append_list"] = VQXDB_E_BROKEN;
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(0, data("t", 100 + i, 1));
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_buffer_flush(&db, nullptr));
    EXPECT_EQ(SYS_ERROR_NOT_ENOUGH_MEMORY, data("t", 200, 1));
    EXPECT_EQ(3u, buffered(2, "t", kInfo));
    memdb::script().failures.clear();
    ASSERT_EQ(0, vqxdb_buffer_flush(&db, nullptr));
    EXPECT_EQ(0, data("t", 200, 1));
}

TEST_F(BufferedTest, ClosedHandleAndBadInfo) {
    vqxdb_t closed;
    vqxdb_init(&closed);
    auto r = memdb::data_record(1, 1);
    EXPECT_EQ(VQXDB_E_ARGUMENT, vqxdb_data_append(&closed, "t", kInfo, r.data(), true));
    EXPECT_EQ(0, vqxdb_buffer_flush(&closed, nullptr));
    EXPECT_EQ(0, vqxdb_buffer_request_flush(&closed, "t"));
    uint8_t period[VQXDB_ALARM_PERIOD_RECORD_SIZE] = {};
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER,
              vqxdb_alarm_period_append(&db, "a", "q3.1|x|x|1|1|||||0", period, true));
    EXPECT_EQ(0, vqxdb_alarm_period_append(&db, "a", kInfo, period, false));
    EXPECT_EQ(1u, memdb::records("", 15, "a").size());
}

// A record no store can hold (a negative time; a float that is no reading, in a table without
// an invalid marker in force) is refused when it is buffered instead of being lost at the flush;
// in a list it is left out and the others are written.
TEST_F(BufferedTest, RecordNoStoreCanHoldIsRefusedAndSparesItsNeighbours) {
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, data("t", -5, 1));
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, data("t", INT32_MIN, 1));
    EXPECT_EQ(0u, buffered(2, "t", kInfo));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto r = memdb::data_record(100, 0);
    std::memcpy(r.data() + 4, &nan, 4);
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER,
              vqxdb_data_append(&db, "f", "f|x||1|4||||0", r.data(), true));
    EXPECT_EQ(0, vqxdb_data_append(&db, "f", "f|x||1|4||||4", r.data(), true)); // the marker
    EXPECT_EQ(1u, buffered(2, "f", "f|x||1|4||||4"));

    list_t l = make_list(
        {memdb::data_record(100, 1), memdb::data_record(-5, 2), memdb::data_record(200, 3)});
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, vqxdb_append_list(&db, 2, "t", kInfo, &l, true));
    EXPECT_EQ((std::vector<int32_t>{100, 200}), stored_times(2, "t"));
    EXPECT_EQ(2u, memdb::script().appended_lists.back());
    EXPECT_EQ(3u, list_count(&l)); // the caller's list is left as it was
    list_destroy(&l);
}

TEST_F(BufferedTest, DirectMeasurementAppend) {
    auto r = memdb::data_record(100, 1);
    ASSERT_EQ(0, vqxdb_data_append(&db, "t", kInfo, r.data(), false));
    EXPECT_EQ((std::vector<int32_t>{100}), stored_times(2, "t"));
    memdb::script().failures["table_append"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_data_append(&db, "t", kInfo, r.data(), false));
}

TEST_F(BufferedTest, TextListPrintf) {
    EXPECT_EQ(0, vqxdb_text_list_printf(nullptr, "x %d", 1));
    list_t lines;
    list_init(&lines, true);
    vqxdb_text_list_t ev{0, &lines};
    EXPECT_EQ(0, vqxdb_text_list_printf(&ev, "line %d: %s", 1, "zażółć"));
    EXPECT_EQ(1, ev.changed);
    ASSERT_EQ(1u, list_count(&lines));
    EXPECT_STREQ("line 1: zażółć", static_cast<const char *>(list_first_data(&lines)));
    list_destroy(&lines);
}

// A fresh "mem:" handle on the fake clock holding one buffered measurement in each of the
// tables "dev<d>/a" and "dev<d>/b" of the devices, whose names go to names.
void open_device_site(vqxdb_t *db, int devices, std::vector<std::string> *names) {
    memdb::reset();
    sys_fake_clock_install(1000000, 1700000000, 0);
    vqxdb_init(db);
    ASSERT_EQ(0, vqxdb_open(db, "mem:", 0, nullptr, 0));
    for (int d = 0; d < devices; d++) {
        for (const char *table : {"/a", "/b"}) {
            names->push_back("dev" + std::to_string(d) + table);
            auto r = memdb::data_record(1700000000 + d, int16_t(d));
            ASSERT_EQ(0, vqxdb_data_append(db, names->back().c_str(), kInfo, r.data(), true));
        }
    }
}

} // namespace

// Devices that ask for their tables' flush while another flush writes (all devices log at the
// same mark) wait on their tickets, not on the handle's lock, and are written together by the
// first of them, handed the lead: one batch for all their tables, and every one of them returns
// with its records stored. When the batch fails, the tables are written one by one; refused
// records stay buffered.
TEST(BufferedGroupTest, QueuedFlushesAreWrittenInOneBatch) {
    struct scenario {
        const char *name;
        std::map<std::string, int> failures; // scripted once the devices are queued
        int flush_rc;                        // what every device's flush answers
        int commits, rollbacks;
        bool stored; // every device's records in the store afterwards
    };
    const scenario cases[] = {
        {"all written", {}, 0, 1, 0, true},
        {"commit fails: one by one", {{"batch_commit", VQXDB_E_BROKEN}}, 0, 1, 0, true},
        {"appends refused", {{"table_append_list", VQXDB_E_BROKEN}}, VQXDB_E_BROKEN, 0, 1, false},
    };
    constexpr int kDevices = 6;
    for (const scenario &c : cases) {
        SCOPED_TRACE(c.name);
        vqxdb_t db;
        std::vector<std::string> names;
        open_device_site(&db, kDevices, &names);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, vqxdb_name_time_set(&db, "log", "mark", 1234));
        std::atomic<int> appends{0};
        std::atomic<bool> release{false};
        memdb::script().on_append = [&] {
            if (appends++ == 0) vqx_test::wait_until([&] { return release.load(); });
        };
        std::thread holder([&] { vqxdb_buffer_flush(&db, "log"); });
        ASSERT_TRUE(vqx_test::wait_until([&] { return appends.load() == 1; }));
        std::vector<std::thread> devices;
        std::vector<int> rcs(kDevices, -1);
        for (int d = 0; d < kDevices; d++)
            devices.emplace_back([&, d] {
                rcs[size_t(d)] = vqxdb_buffer_flush(&db, ("dev" + std::to_string(d)).c_str());
            });
        EXPECT_TRUE(vqx_test::wait_until(
            [&] { return vqxdb_buffer_flushes_queued(&db) == uint32_t(kDevices); }));
        // They wait on their tickets: no one is queued for the handle's lock behind its holder.
        EXPECT_EQ(0, sys_mutex_waiters(memdb::lock_of(&db)));
        memdb::script().failures = c.failures;
        release = true;
        holder.join();
        for (auto &t : devices)
            t.join();
        for (int d = 0; d < kDevices; d++)
            EXPECT_EQ(c.flush_rc, rcs[size_t(d)]) << "device " << d;
        auto &calls = memdb::script().calls;
        EXPECT_EQ(1, calls["batch_begin"]);
        EXPECT_EQ(c.commits, calls["batch_commit"]);
        EXPECT_EQ(c.rollbacks, calls["batch_rollback"]);
        // Every device table went into the one batch first.
        const auto &in = memdb::script().appended_in;
        int batched = 0;
        for (int b : in)
            batched += b == 1;
        EXPECT_EQ(c.rollbacks != 0 ? 1 : 2 * kDevices, batched);
        for (int d = 0; d < kDevices; d++) {
            for (const char *table : {"/a", "/b"}) {
                std::string name = "dev" + std::to_string(d) + table;
                size_t stored = memdb::records("", VQXDB_TYPE_DATA, name).size();
                uint32_t held = vqxdb_buffer_count(&db, VQXDB_TYPE_DATA, name.c_str(), kInfo);
                EXPECT_EQ(c.stored ? 1u : 0u, stored) << name;
                EXPECT_EQ(c.stored ? 0u : 1u, held) << name; // nothing lost
            }
        }
        memdb::script().failures.clear();
        vqxdb_close(&db);
        sys_fake_clock_remove();
    }
}

// A group write of many devices' first records makes their missing tables together (in
// creations of at most VQXDB_BUFFER_TABLES_TOGETHER tables) before the batch of their records. When that creation fails the
// tables are made one by one; a table that cannot be made keeps its records buffered while
// every other table's records are stored.
TEST(BufferedGroupTest, MissingTablesOfAGroupAreMadeTogether) {
    struct scenario {
        const char *name;
        std::map<std::string, int> failures;
        std::set<std::string> refused; // tables that cannot be made
        size_t together;               // tables made by the creations' commits
        int flush_rc;
        int devices = 4;
        int creations = 1;
    };
    constexpr int kMany = VQXDB_BUFFER_TABLES_TOGETHER / 2 + 1; // two tables each
    const scenario cases[] = {
        {"all made together", {}, {}, 8, 0},
        {"creation fails: one by one", {{"tables_commit", VQXDB_E_BROKEN}}, {}, 0, 0},
        {"one table cannot be made", {}, {"dev2/a"}, 7, VQXDB_E_BROKEN},
        {"more than one creation holds", {}, {}, 2 * kMany, 0, kMany, 2},
    };
    for (const scenario &c : cases) {
        SCOPED_TRACE(c.name);
        vqxdb_t db;
        std::vector<std::string> names;
        open_device_site(&db, c.devices, &names);
        if (HasFatalFailure()) return;
        memdb::script().failures = c.failures;
        memdb::script().refused_tables = c.refused;
        EXPECT_EQ(c.flush_rc, vqxdb_buffer_flush(&db, "dev"));
        auto &calls = memdb::script().calls;
        EXPECT_EQ(c.creations, calls["tables_begin"]);
        EXPECT_EQ(c.creations, calls["tables_commit"]);
        EXPECT_EQ(c.together, memdb::script().made_together.size());
        for (const std::string &name : names) {
            bool refused = c.refused.count(name) != 0;
            EXPECT_EQ(refused ? 0u : 1u, memdb::records("", VQXDB_TYPE_DATA, name).size())
                << name;
            EXPECT_EQ(refused ? 1u : 0u, vqxdb_buffer_count(&db, VQXDB_TYPE_DATA, name.c_str(), kInfo))
                << name; // nothing lost
        }
        memdb::script().failures.clear();
        memdb::script().refused_tables.clear();
        vqxdb_close(&db);
        sys_fake_clock_remove();
    }
}

// The full flush (the close's; one inside an exclusive operation) writes every buffered table
// in one transaction, their missing tables made together, instead of a transaction per table.
// When that batch fails, the tables are written one by one and a refused table keeps its
// records buffered (a flush of its own).
TEST(BufferedGroupTest, FullFlushWritesEveryTableInOneTransaction) {
    struct scenario {
        const char *name;
        bool at_close;    // through the close, else a flush inside a copy of the file
        std::map<std::string, int> failures;
        int flush_rc;
        int batches;      // batch transactions begun
        int batched;      // tables whose records went into the batch
        bool stored;
    };
    constexpr int kDevices = 5;
    constexpr int kTables = 2 * kDevices + 1; // the devices' tables and the marks' table
    const scenario cases[] = {
        {"at close", true, {}, 0, 1, kTables, true},
        {"inside an exclusive operation", false, {}, 0, 1, kTables, true},
        {"commit fails: one by one", false, {{"batch_commit", VQXDB_E_BROKEN}}, 0, 1, kTables,
         true},
        {"appends refused", false, {{"table_append_list", VQXDB_E_BROKEN}}, VQXDB_E_BROKEN, 1,
         1, false},
    };
    for (const scenario &c : cases) {
        SCOPED_TRACE(c.name);
        vqxdb_t db;
        std::vector<std::string> names;
        open_device_site(&db, kDevices, &names);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, vqxdb_name_time_set(&db, "log", "mark", 1234));
        memdb::script().failures = c.failures;
        int rc = -1;
        if (c.at_close) {
            rc = vqxdb_close(&db);
        } else {
            memdb::script().on_copy = [&] { rc = vqxdb_buffer_flush(&db, nullptr); };
            ASSERT_EQ(0, vqxdb_copy_file(&db, "/nowhere"));
        }
        EXPECT_EQ(c.flush_rc, rc);
        auto &calls = memdb::script().calls;
        EXPECT_EQ(c.batches, calls["batch_begin"]);
        EXPECT_EQ(1, calls["tables_begin"]);
        EXPECT_EQ(size_t(kTables), memdb::script().made_together.size());
        int batched = 0;
        for (int b : memdb::script().appended_in)
            batched += b == 1;
        EXPECT_EQ(c.batched, batched);
        EXPECT_EQ(c.stored ? 1u : 0u, memdb::records("", VQXDB_TYPE_NAME_TIME, "log").size());
        for (const std::string &name : names) {
            EXPECT_EQ(c.stored ? 1u : 0u, memdb::records("", VQXDB_TYPE_DATA, name).size())
                << name;
            if (!c.at_close) {
                EXPECT_EQ(c.stored ? 0u : 1u,
                          vqxdb_buffer_count(&db, VQXDB_TYPE_DATA, name.c_str(), kInfo))
                    << name; // nothing lost
            }
        }
        memdb::script().failures.clear();
        memdb::script().on_copy = nullptr;
        if (!c.at_close) vqxdb_close(&db);
        sys_fake_clock_remove();
    }
}

// A table flush of a caller that holds the handle's lock (the copy before a delete of cached
// data, the user event after it) while a device's flush leads and waits for that lock: the
// holder writes its own tables at once, and the leader writes the device's once the lock is
// free. Queued behind the leader, the holder would wait for it for ever.
TEST(BufferedGroupTest, FlushUnderTheHandlesLockPassesALeaderWaitingForIt) {
    vqxdb_t db;
    std::vector<std::string> names;
    open_device_site(&db, 1, &names);
    if (HasFatalFailure()) return;
    auto r = memdb::data_record(1700000100, 7);
    ASSERT_EQ(0, vqxdb_data_append(&db, "user_event", kInfo, r.data(), true));
    EXPECT_FALSE(vqxdb_lock_held(&db));

    std::atomic<bool> locked{false}, flushed{false};
    int holder_rc = -1, device_rc = -1;
    size_t stored_at_return = 0, device_stored_at_return = 0;
    std::thread holder([&] {
        EXPECT_EQ(0, vqxdb_lock(&db, true));
        EXPECT_TRUE(vqxdb_lock_held(&db));
        locked = true;
        // The device's flush leads and queues for the lock.
        EXPECT_TRUE(vqx_test::wait_until([&] { return sys_mutex_waiters(memdb::lock_of(&db)) == 1; }));
        holder_rc = vqxdb_buffer_flush(&db, "user_event");
        stored_at_return = memdb::records("", VQXDB_TYPE_DATA, "user_event").size();
        device_stored_at_return = memdb::records("", VQXDB_TYPE_DATA, "dev0/a").size();
        flushed = true;
        vqxdb_unlock(&db);
        EXPECT_FALSE(vqxdb_lock_held(&db));
    });
    EXPECT_TRUE(vqx_test::wait_until([&] { return locked.load(); }));
    EXPECT_FALSE(vqxdb_lock_held(&db)); // the other thread's
    std::thread device([&] { device_rc = vqxdb_buffer_flush(&db, "dev0"); });
    if (!vqx_test::wait_until([&] { return flushed.load(); })) {
        // Both threads wait for each other: nothing can end them.
        ADD_FAILURE() << "the flush under the handle's lock waits for the leader that waits for the lock";
        std::fflush(stdout);
        std::_Exit(1);
    }
    holder.join();
    device.join();
    EXPECT_EQ(0, holder_rc);
    EXPECT_EQ(1u, stored_at_return);
    EXPECT_EQ(0u, device_stored_at_return); // the leader's, after the lock is free
    EXPECT_EQ(0, device_rc);
    for (const std::string &name : names)
        EXPECT_EQ(1u, memdb::records("", VQXDB_TYPE_DATA, name).size()) << name;
    EXPECT_EQ(0u, vqxdb_buffer_flushes_queued(&db));
    vqxdb_close(&db);
    sys_fake_clock_remove();
}
