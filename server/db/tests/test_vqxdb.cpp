/*
 * Exercises the database handle itself: backend choice, open and close, locking, the write
 * counter, listeners, buffered records and newest-time statistics. The fixture starts with an
 * initialised but closed handle, because several tests are about the closed state or make their
 * own open. Failures, call counts and hooks are scripted in an in-memory backend whose stored
 * records outlive the handle, so a test can close and then look at what was written. Time moves
 * only when a test advances the fake clock.
 */
#include "db/vqxdb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "support_fdb.h"
#include "support_memdb.h"
#include "vqx_test.h"

namespace {

// A VQXDB_TYPE_DATA table cannot be created without a value type, so the tests that open or append
// to one pass this text.
const char *kVqxdbInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

class VqxdbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        memdb::reset();
        sys_fake_clock_install(1000000, 1700000000, 0);
        vqxdb_init(&db);
    }
    void TearDown() override {
        // Also runs after tests that closed the handle themselves; closing a closed handle answers
        // 0.
        vqxdb_close(&db);
        sys_fake_clock_remove();
    }
    // A failing ASSERT_EQ leaves this helper, not the calling test, which then goes on with a
    // closed handle.
    void open(const char *location = "mem:", uint32_t flags = 0) {
        ASSERT_EQ(0, vqxdb_open(&db, location, 0, nullptr, flags));
    }
    int calls(const char *op) { return memdb::script().calls[op]; }
    // The caller of vqxdb_info_get releases the text with free. A missing key is turned into a
    // marker so that it cannot be mistaken for an empty value.
    std::string info_value(const char *key) {
        char *text = nullptr;
        EXPECT_EQ(0, vqxdb_info_get(&db, VQXDB_INFO_TABLE, key, &text));
        std::string s = text != nullptr ? text : "<missing>";
        std::free(text);
        return s;
    }

    vqxdb_t db;
};

TEST_F(VqxdbTest, OpenSelectsBackendByPrefix) {
    vqx_test::temp_dir dir("vqxdb");
    std::string path = (dir.path() / "a.dat").string();
    open(("mem:" + path).c_str());
    EXPECT_EQ(&memdb::ops, db.ops);
    EXPECT_STREQ(path.c_str(), vqxdb_get_path(&db)); // the backend sees the path alone
    EXPECT_EQ(1, db.opened);
    // A fresh open already stands at 1, so the other tests note the counter first and compare
    // against that.
    EXPECT_EQ(1u, db.writes);

    // The second open is made on a handle still in use; after the unknown prefix not even the
    // earlier store is left open.
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, vqxdb_open(&db, "nosuch:x", 0, nullptr, 0));
    EXPECT_EQ(nullptr, db.ops);
    EXPECT_EQ(nullptr, db.context);
    EXPECT_EQ(0, db.opened);
}

TEST_F(VqxdbTest, FailedBackendOpenLeavesHandleClosed) {
    // The failure comes from the backend after the handle was set up, so the table list must have
    // been released again.
    memdb::script().failures["open"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_open(&db, "mem:", 0, nullptr, 0));
    EXPECT_EQ(nullptr, db.ops);
    EXPECT_EQ(nullptr, db.tables);
}

TEST_F(VqxdbTest, CloseOfClosedHandleChangesNothing) {
    // Set by hand on a closed handle: the close returns before it touches any field, so the flag
    // stays.
    db.update_pending = 1;
    EXPECT_EQ(0, vqxdb_close(&db));
    EXPECT_EQ(1, db.update_pending);
    EXPECT_EQ(-1, db.progress);
}

TEST_F(VqxdbTest, CloseKeepsOnlyUpdatePending) {
    open();
    db.update_pending = 1;
    // Close resets the handle through vqxdb_init, which clears this switch and the write counter;
    // update_pending is saved before and put back after.
    db.statistics = 1;
    EXPECT_EQ(0, vqxdb_close(&db));
    EXPECT_EQ(nullptr, db.ops);
    EXPECT_EQ(1, db.update_pending);
    EXPECT_EQ(0, db.statistics);
    EXPECT_EQ(0u, db.writes);
}

TEST_F(VqxdbTest, WrappersOnClosedHandle) {
    vqxdb_table_t t{};
    uint32_t n = 0;
    int32_t tm = 0;
    list_t l;
    list_init(&l, true);
    // The calls run in the order listed while the array is being filled, and the loop below merely
    // compares. Optional operations answer SYS_ERROR_NOT_SUPPORTED on a closed handle and the
    // others VQXDB_E_CLOSED, while a plain lock succeeds because there is nothing to lock. The
    // closed check comes first, so the zeroed table and the dummy record "x" are not looked at.
    struct {
        const char *what;
        int rc;
        int expected;
    } cases[] = {
        {"table_delete", vqxdb_table_delete(&db, &t), VQXDB_E_CLOSED},
        {"count_range", vqxdb_table_count_range(&db, &t, 0, 0, &n), VQXDB_E_CLOSED},
        {"read", vqxdb_table_read(&db, &t, 0, 0, &l, nullptr), VQXDB_E_CLOSED},
        {"append", vqxdb_table_append(&db, &t, "x"), VQXDB_E_CLOSED},
        {"append_list_raw", vqxdb_table_append_list_raw(&db, &t, &l, nullptr), VQXDB_E_CLOSED},
        {"delete_range", vqxdb_delete_range(&db, 0, 0, nullptr), VQXDB_E_CLOSED},
        {"sync", vqxdb_sync(&db), VQXDB_E_CLOSED},
        {"change_time", vqxdb_get_change_time(&db, &tm), VQXDB_E_CLOSED},
        {"get_pack", vqxdb_table_get_pack(&db, &t, 1, nullptr, &l, 0), SYS_ERROR_NOT_SUPPORTED},
        {"note_info", vqxdb_table_get_note_info(&db, &t, 0, 0, &l, 0), SYS_ERROR_NOT_SUPPORTED},
        {"copy_file", vqxdb_copy_file(&db, "x"), VQXDB_E_CLOSED},
        {"check_file", vqxdb_check_file(&db, 0), VQXDB_E_CLOSED},
        {"lock", vqxdb_lock(&db, false), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, c.rc) << c.what;
    list_destroy(&l);
}

TEST_F(VqxdbTest, MissingOptionalOperations) {
    // On an open handle a missing operation answers SYS_ERROR_INVALID_STATE, which lets a caller
    // tell it from a closed handle.
    open();
    vqxdb_table_t *t = memdb::add_table(&db, "", VQXDB_TYPE_INFO_PACK, "p", "");
    list_t l;
    list_init(&l, true);
    uint32_t id = 0;
    EXPECT_EQ(SYS_ERROR_INVALID_STATE, vqxdb_table_get_pack(&db, t, 1, nullptr, &l, 0));
    EXPECT_EQ(SYS_ERROR_INVALID_STATE, vqxdb_get_device_sn_list(&db, "x", &l));
    EXPECT_EQ(SYS_ERROR_INVALID_STATE, vqxdb_get_alarm_action_max_id(&db, &id));
    list_destroy(&l);
}

TEST_F(VqxdbTest, WriteCounterFollowsWriteOperations) {
    open();
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(0, vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, "t1", kVqxdbInfo));
    auto rec = memdb::data_record(100, 5);

    uint32_t w = db.writes;
    EXPECT_EQ(0, vqxdb_table_append(&db, t, rec.data()));
    EXPECT_EQ(w + 1, db.writes);

    // A failed single append is not a change; a failed delete still counts.
    memdb::script().failures["table_append"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_table_append(&db, t, rec.data()));
    EXPECT_EQ(w + 1, db.writes);
    memdb::script().failures["delete_range"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_delete_range(&db, 0, 10, nullptr));
    EXPECT_EQ(w + 2, db.writes);

    // Reading leaves the counter alone, and the count of 1 confirms that the failed append stored
    // nothing.
    uint32_t n = 0;
    EXPECT_EQ(0, vqxdb_table_count_range(&db, t, 0, 0, &n));
    EXPECT_EQ(1u, n);
    EXPECT_EQ(w + 2, db.writes);
    // A null table is refused before the lock is taken.
    EXPECT_EQ(VQXDB_E_ARGUMENT, vqxdb_table_append(&db, nullptr, rec.data()));
}

TEST_F(VqxdbTest, UnlockFailureReplacesResult) {
    open();
    // The deletion itself succeeds; the answer still is the failure of the unlock. The handle
    // stays open, unlike after a failed read.
    memdb::script().failures["unlock"] = SYS_ERROR_GEN_FAILURE;
    EXPECT_EQ(SYS_ERROR_GEN_FAILURE, vqxdb_delete_empty_tables(&db));
    EXPECT_NE(nullptr, db.ops);
    // Removed first so that the second call fails at the lock alone.
    memdb::script().failures.erase("unlock");
    memdb::script().failures["lock"] = SYS_ERROR_GEN_FAILURE;
    EXPECT_EQ(SYS_ERROR_GEN_FAILURE, vqxdb_delete_empty_tables(&db));
    EXPECT_EQ(1, calls("delete_empty_tables")); // not called without the lock
    EXPECT_NE(nullptr, db.ops);
}

TEST_F(VqxdbTest, ReadClosesHandleWhenLockFails) {
    open();
    vqxdb_table_t *t = memdb::add_table(&db, "", VQXDB_TYPE_SMS, "s", "");
    // The close that follows a failed lock also frees the table list, so t must not be used after
    // the read.
    memdb::script().failures["lock"] = SYS_ERROR_GEN_FAILURE;
    list_t l;
    list_init(&l, true);
    EXPECT_EQ(SYS_ERROR_GEN_FAILURE, vqxdb_table_read(&db, t, 0, 0, &l, nullptr));
    EXPECT_EQ(nullptr, db.ops);
    list_destroy(&l);
}

TEST_F(VqxdbTest, ExclusiveCopyMakesPlainLockBusy) {
    open();
    // Start values that no expected answer matches, so a hook that did not run would show up.
    int plain = -1, forced = -1;
    uint16_t depth = 0;
    // Runs inside the copy, on the same thread and with the store lock held: a plain lock is
    // turned away by the raised depth, a forced one nests.
    memdb::script().on_copy = [&] {
        depth = db.exclusive_depth;
        plain = vqxdb_lock(&db, false);
        forced = vqxdb_lock(&db, true);
        // Gives back the nested level alone; the copy still holds its own.
        if (forced == 0) vqxdb_unlock(&db);
    };
    EXPECT_EQ(0, vqxdb_copy_file(&db, "/nowhere"));
    EXPECT_EQ(1, depth);
    EXPECT_EQ(SYS_ERROR_BUSY, plain);
    EXPECT_EQ(0, forced);
    EXPECT_EQ(0, db.exclusive_depth);
    EXPECT_EQ(0, vqxdb_lock(&db, false));
    EXPECT_EQ(0, vqxdb_unlock(&db));

    // A failing check must lower the depth as well, or plain locks would stay busy from then on.
    memdb::script().failures["check_file"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_check_file(&db, 0));
    EXPECT_EQ(0, db.exclusive_depth);

    // A pending update has the same effect as an exclusive operation: plain locks are busy, forced
    // ones go through.
    db.update_pending = 1;
    EXPECT_EQ(SYS_ERROR_BUSY, vqxdb_lock(&db, false));
    EXPECT_EQ(0, vqxdb_lock(&db, true));
    EXPECT_EQ(0, vqxdb_unlock(&db));
}

TEST_F(VqxdbTest, OtherThreadsWaitForForcedLockDuringCopy) {
    open();
    int plain = -1, sync_rc = -1;
    bool waited = false;
    // Declared outside the hook because the thread outlives it. Its sync needs the lock that the
    // copy holds, so a join inside the hook would wait for ever.
    std::thread other;
    memdb::script().on_copy = [&] {
        other = std::thread([&] {
            plain = vqxdb_lock(&db, false);
            sync_rc = vqxdb_sync(&db);
        });
        // One waiter on the store lock means that the other thread has passed the plain lock,
        // refused at once, and now stands in the forced lock of vqxdb_sync.
        waited = vqx_test::wait_until([&] { return sys_mutex_waiters(memdb::lock_of(&db)) == 1; });
    };
    EXPECT_EQ(0, vqxdb_copy_file(&db, "/nowhere"));
    other.join();
    EXPECT_EQ(SYS_ERROR_BUSY, plain);
    EXPECT_TRUE(waited);
    EXPECT_EQ(0, sync_rc);
    EXPECT_EQ(1, calls("sync"));
}

TEST_F(VqxdbTest, SlowCacheOpensAreCountedAndSecondRecreatesFile) {
    vqx_test::temp_dir dir("vqxdb");
    std::string path = (dir.path() / "cache.dat").string();
    std::string location = "mem:" + path;
    // Captured by reference, so each step switches the delay of the backend open: 11000 ms of fake
    // time are enough to count as slow.
    bool slow = false;
    memdb::script().on_open = [&] {
        if (slow) sys_fake_clock_advance(11000);
    };
    struct step {
        bool slow;
        const char *count;
        int backend_opens;
    } steps[] = {
        {true, "1", 1},  // first slow open is counted
        {false, "0", 1}, // a fast open resets the count
        {true, "1", 1},
        {true, "0", 2}, // slow again: file deleted and created anew, not counted again
    };
    for (const auto &s : steps) {
        slow = s.slow;
        // Calls add up over the whole test, so a step compares the difference. The fourth step
        // needs 2: the slow open and the one that creates the file anew.
        int before = calls("open");
        ASSERT_EQ(0, vqxdb_open(&db, location.c_str(), 0, nullptr, VQXDB_OPEN_CACHE));
        EXPECT_EQ(s.backend_opens, calls("open") - before);
        // The count is buffered; it reaches the store at the flush.
        ASSERT_EQ(0, vqxdb_buffer_flush(&db, nullptr));
        EXPECT_EQ(s.count, info_value(VQXDB_KEY_CACHE_SLOW_OPEN));
        // The store keeps the count over this close, which lets the next open see what the step
        // before left.
        vqxdb_close(&db);
    }
    // Without accounting nothing is written.
    slow = true;
    // Taken now because info_value itself calls info_get; an unchanged number shows that the count
    // is not even read.
    int reads = calls("info_get");
    ASSERT_EQ(0, vqxdb_open(&db, location.c_str(), 0, nullptr,
                            VQXDB_OPEN_CACHE | VQXDB_OPEN_NO_SLOW_COUNT));
    EXPECT_EQ(reads, calls("info_get"));
}

TEST_F(VqxdbTest, ListenersAreCalledInOrderOnce) {
    open();
    std::vector<int> seen;
    // A listener is identified by function and user pointer together; both callbacks share seen,
    // which records the order of the calls.
    auto cb = [](void *u) { static_cast<std::vector<int> *>(u)->push_back(1); };
    auto cb2 = [](void *u) { static_cast<std::vector<int> *>(u)->push_back(2); };
    EXPECT_EQ(0, vqxdb_pair_list_add(&db, cb, &seen));
    EXPECT_EQ(0, vqxdb_pair_list_add(&db, cb2, &seen));
    EXPECT_EQ(0, vqxdb_pair_list_add(&db, cb, &seen)); // already listed
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, vqxdb_pair_list_add(&db, nullptr, &seen));
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, vqxdb_pair_list_add(&db, cb, nullptr));
    // The in-memory backend notifies the listeners when it reloads, so the callback added twice
    // must appear once.
    EXPECT_EQ(0, vqxdb_reload(&db, nullptr));
    EXPECT_EQ((std::vector<int>{1, 2}), seen);
    EXPECT_EQ(0, vqxdb_pair_list_remove(&db, cb, &seen));
    seen.clear();
    vqxdb_notify_listeners(&db);
    EXPECT_EQ((std::vector<int>{2}), seen);
}

TEST_F(VqxdbTest, DataSizeByType) {
    // Needs no open store, since the size depends on the type alone. The 50 is the code of
    // SYS_ERROR_NOT_SUPPORTED, and the size starts at -5 to show that a refusal writes 0.
    struct {
        int type, rc, size;
    } cases[] = {{2, 0, 9},    {7, 0, 4},  {8, 0, 1015}, {12, 0, 512}, {15, 0, 95}, {21, 0, 16},
                 {32, 0, 597}, {1, 50, 0}, {3, 50, 0},   {33, 50, 0},  {-1, 50, 0}};
    for (const auto &c : cases) {
        int size = -5;
        EXPECT_EQ(c.rc, vqxdb_get_data_size(&db, c.type, &size)) << c.type;
        EXPECT_EQ(c.size, size) << c.type;
    }
}

TEST_F(VqxdbTest, NewestTimeStatistics) {
    open();
    // Off after vqxdb_init; without it the appends would leave t_newest and last_write untouched.
    db.statistics = 1;
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(0, vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, "t1", kVqxdbInfo));
    auto now = [] { return static_cast<uint32_t>(sys_tick_sec()); };
    ASSERT_EQ(0, vqxdb_table_append(&db, t, memdb::data_record(500, 1).data()));
    EXPECT_EQ(500u, t->t_newest);
    EXPECT_EQ(now(), t->t_update);
    // An older record leaves it unless an hour has passed.
    sys_fake_clock_advance(10000);
    ASSERT_EQ(0, vqxdb_table_append(&db, t, memdb::data_record(400, 1).data()));
    EXPECT_EQ(500u, t->t_newest);
    EXPECT_EQ(now(), t->last_write);
    // The last refresh was at the first append, so 10 s + 3601 s = 3611 s have passed. That
    // exceeds 3600, and the older time 300 replaces 500.
    sys_fake_clock_advance(3601000);
    ASSERT_EQ(0, vqxdb_table_append(&db, t, memdb::data_record(300, 1).data()));
    EXPECT_EQ(300u, t->t_newest);

    list_t l;
    list_init(&l, true);
    // The newer record comes first: 700 replaces 300, then 600 must not replace 700. The records
    // are allocated with malloc because the list is left to release them.
    for (int32_t tm : {700, 600}) {
        auto r = memdb::data_record(tm, 2);
        void *p = std::malloc(r.size());
        std::memcpy(p, r.data(), r.size());
        list_append(&l, p);
    }
    uint32_t w = db.writes;
    ASSERT_EQ(0, vqxdb_table_append_list_raw(&db, t, &l, nullptr));
    EXPECT_EQ(700u, t->t_newest);
    // A list counts as one write, however many records it holds.
    EXPECT_EQ(w + 1, db.writes);
    list_destroy(&l);
}

TEST_F(VqxdbTest, StopRequestClearedByReconnect) {
    open();
    vqxdb_set_stop(&db, 1);
    EXPECT_EQ(1, db.stop);
    EXPECT_EQ(0, vqxdb_reconnect(&db));
    EXPECT_EQ(0, db.stop);
    EXPECT_EQ(1, calls("reconnect"));
}

TEST_F(VqxdbTest, CloseFlushesBufferedRecords) {
    open();
    auto rec = memdb::data_record(100, 7);
    // The last argument asks for buffering, so nothing is in the store until a flush.
    ASSERT_EQ(0, vqxdb_data_append(&db, "t1", kVqxdbInfo, rec.data(), true));
    EXPECT_TRUE(memdb::records("", VQXDB_TYPE_DATA, "t1").empty());
    vqxdb_close(&db);
    EXPECT_EQ(1u, memdb::records("", VQXDB_TYPE_DATA, "t1").size());
}

// What the final flush cannot write is lost with the handle: the close answers the failure and
// logs what was dropped, instead of answering success.
TEST_F(VqxdbTest, CloseAnswersAndLogsRecordsItCouldNotWrite) {
    vqx_test::temp_dir dir{"vqxclose"};
    fdb_test::log_capture log((dir.path() / "close.log").string());
    ASSERT_TRUE(log.ok());
    open();
    for (int32_t t : {100, 200})
        ASSERT_EQ(0,
                  vqxdb_data_append(&db, "t1", kVqxdbInfo, memdb::data_record(t, 7).data(), true));
    // The flush writes through table_append_list, so both buffered records fail in one call and
    // are logged in one line.
    memdb::script().failures["table_append_list"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_close(&db));
    EXPECT_EQ(nullptr, db.ops);
    EXPECT_TRUE(memdb::records("", VQXDB_TYPE_DATA, "t1").empty());
    EXPECT_EQ(1u, log.lines("2 records of table t1").size()) << log.text();
    // Nothing left: the next close has nothing to report.
    memdb::script().failures.clear();
    // The failed close left an ordinary closed handle, which can be opened again at once.
    open();
    ASSERT_EQ(0, vqxdb_data_append(&db, "t1", kVqxdbInfo, memdb::data_record(300, 7).data(), true));
    EXPECT_EQ(0, vqxdb_close(&db));
    EXPECT_EQ(1u, memdb::records("", VQXDB_TYPE_DATA, "t1").size());
}

TEST_F(VqxdbTest, FileInfoRoundTrip) {
    pbuf_t pb;
    pbuf_init(&pb);
    uint8_t in[VQXDB_FILE_INFO_SIZE], out[VQXDB_FILE_INFO_SIZE] = {};
    // Neighbouring bytes differ (0, 7, 14 and so on), so a shifted or repeated copy would be
    // noticed.
    for (int i = 0; i < VQXDB_FILE_INFO_SIZE; i++)
        in[i] = static_cast<uint8_t>(i * 7);
    vqxdb_file_info_put(&pb, in);
    // Reading has to begin at the start of what was just written.
    pbuf_rewind(&pb);
    vqxdb_file_info_get(&pb, out);
    EXPECT_EQ(0, std::memcmp(in, out, sizeof(in)));
    // The first read used up the buffer, so a second one finds no bytes and throws.
    EXPECT_THROW(vqxdb_file_info_get(&pb, out), std::system_error);
    pbuf_free(&pb);
}

} // namespace
