/*
 * Exercises the sorted table list of a database handle: its order, lookups, opening by type and
 * name, moving tables aside, time ranges and info updates. The tests run against an in-memory
 * backend that counts calls and fails on request, so they can tell an answer taken from the list
 * from one fetched from the store. The fixture supplies a freshly opened handle and a fake clock;
 * tables are then planted with add() and their cached fields changed by hand to reach rare states.
 */
#include "db/tablelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "support_memdb.h"

namespace {

// The three texts differ in the first field alone. x3.1 and s3.1 agree in the digit after the dot
// and count as compatible, x3.2 does not, which is what the move-aside test turns on.
const char *kInfoX1 = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
const char *kInfoS1 = "s3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
const char *kInfoX2 = "x3.2|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr uint32_t kNow = 1700000000;

class TableListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Call counts and scripted failures live outside the fixture, so what an earlier test left
        // is cleared before the open.
        memdb::reset();
        sys_fake_clock_install(1000000, kNow, 0);
        vqxdb_init(&db);
        ASSERT_EQ(0, vqxdb_open(&db, "mem:", 0, nullptr, 0));
    }
    void TearDown() override {
        // The handle is closed while the fake clock is still installed, so the close sees the same
        // time as the test.
        vqxdb_close(&db);
        sys_fake_clock_remove();
    }
    // An operation that was not called reads as 0, which is how a test shows that the backend was
    // left alone.
    int calls(const char *op) { return memdb::script().calls[op]; }
    // Plants a table in the list and the backend without going through vqxdb_table_open, so the
    // table_open count stays at 0.
    vqxdb_table_t *add(int type, const std::string &name, const std::string &info = "",
                       std::vector<memdb::record> recs = {}) {
        return memdb::add_table(&db, "", type, name, info, recs);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(&db, &it); t != nullptr;
             t = vqxdb_table_next(&db, &it))
            out.push_back(std::to_string(t->type) + ":" + t->name);
        return out;
    }

    vqxdb_t db;
};

TEST_F(TableListTest, ListOrderAndLookups) {
    // Inserted out of order: the type decides first, as a number, so -1 precedes 2 and 8; within
    // type 8 the names go a, ab, b.
    add(8, "b");
    add(2, "z", kInfoX1);
    add(8, "a");
    add(-1, "m");
    add(8, "ab");
    EXPECT_EQ((std::vector<std::string>{"-1:m", "2:z", "8:a", "8:ab", "8:b"}), names());
    EXPECT_EQ(5u, vqxdb_table_count(&db));
    EXPECT_EQ(3u, vqxdb_type_table_count(&db, 8));
    EXPECT_NE(nullptr, vqxdb_table_find(&db, 8, "ab"));
    EXPECT_EQ(nullptr, vqxdb_table_find(&db, 9, "ab"));

    vqxdb_iter_t it;
    // The prefix search answers the first match and leaves the iterator there, so vqxdb_table_next
    // goes on with ab.
    vqxdb_table_t *t = vqxdb_table_find_prefix(&db, 8, "a", &it);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("a", t->name);
    t = vqxdb_table_next(&db, &it);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("ab", t->name);
    EXPECT_EQ(nullptr, vqxdb_table_find_prefix(&db, 8, "c", nullptr));
}

TEST_F(TableListTest, OpenRefusals) {
    // Starts non-null so that an out parameter left untouched cannot pass for null; n81 right
    // after the successful n80 shows that a refusal clears it.
    vqxdb_table_t *t = reinterpret_cast<vqxdb_table_t *>(&db);
    // Both limits are tried at the last accepted and the first refused length: names of 80 and 81
    // characters, and info texts of 5 + 75 = 80 and 81.
    std::string n80(80, 'n'), n81(81, 'n');
    // The catalogue keeps 80 bytes of an info string.
    std::string i80 = "s3.1|" + std::string(75, 'u'), i81 = i80 + "u";
    struct {
        int type;
        std::string name;
        const char *info;
        int rc;
    } cases[] = {
        {8, n80, nullptr, 0},
        {8, n81, nullptr, VQXDB_E_ARGUMENT},
        {3, "x", nullptr, SYS_ERROR_NOT_SUPPORTED},
        {33, "x", nullptr, SYS_ERROR_NOT_SUPPORTED},
        {2, "x", nullptr, VQXDB_E_ARGUMENT}, // a measurement table needs its value type
        {2, "y", i80.c_str(), 0},
        {2, "z", i81.c_str(), SYS_ERROR_INVALID_PARAMETER},
        {2, "y", i81.c_str(), SYS_ERROR_INVALID_PARAMETER}, // an existing table as well
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.rc, vqxdb_table_open(&db, &t, c.type, c.name.c_str(), c.info)) << c.name;
        EXPECT_EQ(c.rc == 0, t != nullptr) << c.name;
    }
    // The refused ones never reached the backend.
    EXPECT_EQ(2, calls("table_open"));
    // The last case names a table that is already listed; its overlong info is refused before any
    // update is sent.
    EXPECT_EQ(0, calls("table_update_info"));
    vqxdb_table_t *y = vqxdb_table_find(&db, 2, "y");
    ASSERT_NE(nullptr, y);
    // A direct update keeps the same limit and leaves the stored text as it was.
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, vqxdb_table_update_info(&db, y, i81.c_str()));
    EXPECT_EQ(0, calls("table_update_info"));
    EXPECT_EQ(i80, y->info);
}

TEST_F(TableListTest, OpenFindsExistingTableWithoutAskingBackend) {
    vqxdb_table_t *a = add(8, "alarms");
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(0, vqxdb_table_open(&db, &t, 8, "alarms", nullptr));
    EXPECT_EQ(a, t);
    EXPECT_EQ(0, calls("table_open"));
    // The pair of type 9 and sms is not listed yet, so this open costs one backend call and enters
    // the table in the list.
    ASSERT_EQ(0, vqxdb_table_open(&db, &t, 9, "sms", nullptr));
    EXPECT_EQ(1, calls("table_open"));
    EXPECT_EQ(t, vqxdb_table_find(&db, 9, "sms"));
}

TEST_F(TableListTest, IncompatibleInfoMovesTablesAsideAndBack) {
    // The single record marks the original table: finding it under temp at the end shows that data
    // travels with the table and not with the name.
    vqxdb_table_t *orig = add(2, "temp", kInfoS1, {memdb::data_record(10, 1)});
    vqxdb_table_t *t = nullptr;

    // Same decimals, another integer width: the table stays and takes the new info.
    ASSERT_EQ(0, vqxdb_table_open(&db, &t, 2, "temp", kInfoX1));
    EXPECT_EQ(orig, t);
    EXPECT_STREQ(kInfoX1, t->info);

    // Two decimals: the old data moves aside and a new table takes the name.
    ASSERT_EQ(0, vqxdb_table_open(&db, &t, 2, "temp", kInfoX2));
    EXPECT_NE(orig, t);
    EXPECT_STREQ("temp_res1", orig->name);
    EXPECT_EQ(orig, vqxdb_table_find(&db, 2, "temp_res1"));
    EXPECT_EQ(t, vqxdb_table_find(&db, 2, "temp"));
    // The next open overwrites t, so the pointer to the second table is kept for the checks after
    // the swap.
    vqxdb_table_t *newer = t;

    // Back to the first format: the tables swap names.
    ASSERT_EQ(0, vqxdb_table_open(&db, &t, 2, "temp", kInfoX1));
    EXPECT_EQ(orig, t);
    EXPECT_STREQ("temp", orig->name);
    EXPECT_STREQ("temp_res1", newer->name);
    EXPECT_EQ(orig, vqxdb_table_find(&db, 2, "temp"));
    EXPECT_EQ(newer, vqxdb_table_find(&db, 2, "temp_res1"));
    // Still two tables: temp_res1 already had the wanted format and was taken back, so no third
    // one was created.
    EXPECT_EQ(2u, vqxdb_table_count(&db));
    EXPECT_EQ(1u, memdb::records("", 2, "temp").size());
}

TEST_F(TableListTest, FailedRenameEndsOpen) {
    add(2, "temp", kInfoX1);
    memdb::script().failures["table_set_name"] = VQXDB_E_BROKEN;
    vqxdb_table_t *t = nullptr;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_table_open(&db, &t, 2, "temp", kInfoX2));
    EXPECT_EQ(nullptr, t);
    EXPECT_NE(nullptr, vqxdb_table_find(&db, 2, "temp"));
    // The new table is requested after the old one has moved aside, so a failed rename leaves this
    // count at 0 and the old table under its name.
    EXPECT_EQ(0, calls("table_open"));
}

TEST_F(TableListTest, EmptyTableHasNoTimesWithoutBackend) {
    vqxdb_table_t *t = add(8, "a");
    // Starts at 0 so that the -1 for "no time" must have been written by the call.
    int32_t tm = 0;
    EXPECT_EQ(0, vqxdb_table_get_time_max(&db, t, &tm));
    EXPECT_EQ(-1, tm);
    EXPECT_EQ(0, vqxdb_table_get_time_min(&db, t, &tm));
    EXPECT_EQ(-1, tm);
    EXPECT_EQ(0, calls("table_get_time_max") + calls("table_get_time_min"));
}

TEST_F(TableListTest, UndeterminedTimeIsFetchedOnceAndKept) {
    vqxdb_table_t *t = add(8, "a", "", {memdb::data_record(50, 0), memdb::data_record(70, 0)});
    // -1 marks an end of the range as undetermined. The first pass has to fetch 70 and 50 from the
    // backend, the second must answer from the kept values, hence one call each.
    t->t_max = -1;
    t->t_min = -1;
    int32_t tm = 0;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(0, vqxdb_table_get_time_max(&db, t, &tm));
        EXPECT_EQ(70, tm);
        EXPECT_EQ(0, vqxdb_table_get_time_min(&db, t, &tm));
        EXPECT_EQ(50, tm);
    }
    EXPECT_EQ(1, calls("table_get_time_max"));
    EXPECT_EQ(1, calls("table_get_time_min"));
}

TEST_F(TableListTest, DatabaseNewestIgnoresKeyTablesAndCountsOpenLock) {
    add(12, "info", "", {memdb::record(512, 0)}); // key table: range stays undetermined
    vqxdb_table_t *a = add(8, "a", "", {memdb::data_record(100, 0)});
    int32_t tm = 0;
    EXPECT_EQ(0, vqxdb_table_get_time_max(&db, nullptr, &tm));
    EXPECT_EQ(100, tm);
    EXPECT_EQ(0, calls("table_get_time_max"));

    vqxdb_table_t *lock = add(25, "dev", "", {memdb::record(72, 0)});
    // With the largest int32 as its newest time, the type 25 table makes the answer the present
    // time, kNow, instead of 2147483647.
    lock->t_max = 2147483647;
    EXPECT_EQ(0, vqxdb_table_get_time_max(&db, nullptr, &tm));
    EXPECT_EQ(static_cast<int32_t>(kNow), tm);

    // An undetermined data table sends the question to the backend, table by table.
    lock->t_max = 0;
    a->t_max = -1;
    EXPECT_EQ(0, vqxdb_table_get_time_max(&db, nullptr, &tm));
    EXPECT_EQ(100, tm);
    EXPECT_GT(calls("table_get_time_max"), 1);
}

TEST_F(TableListTest, DatabaseOldestSkipsZero) {
    vqxdb_table_t *a = add(8, "a", "", {memdb::data_record(300, 0)});
    vqxdb_table_t *b = add(9, "b", "", {memdb::data_record(200, 0)});
    int32_t tm = 0;
    // An oldest time of 0 does not take part, so 300 wins although the record in b is older.
    b->t_min = 0;
    EXPECT_EQ(0, vqxdb_table_get_time_min(&db, nullptr, &tm));
    EXPECT_EQ(300, tm);
    // With a undetermined, the cached 0 of b no longer matters: the backend looks at the records
    // and finds 200.
    a->t_min = -1;
    EXPECT_EQ(0, vqxdb_table_get_time_min(&db, nullptr, &tm));
    EXPECT_EQ(200, tm); // asked of the backend
}

TEST_F(TableListTest, TypeTimesFetchUndetermined) {
    vqxdb_table_t *a = add(8, "a", "", {memdb::data_record(300, 0)});
    add(8, "b", "", {memdb::data_record(200, 0), memdb::data_record(400, 0)});
    add(8, "empty");
    // Only a needs fetching; b supplies the maximum of 400, and the fetched 300 is written back
    // into a.
    a->t_max = -1;
    int32_t tm = 0;
    EXPECT_EQ(0, vqxdb_type_get_time_max(&db, 8, &tm));
    EXPECT_EQ(400, tm);
    EXPECT_EQ(300, a->t_max);
    EXPECT_EQ(0, vqxdb_type_get_time_min(&db, 8, &tm));
    EXPECT_EQ(200, tm);
    // A type without tables is no error: the call succeeds and the time is -1.
    EXPECT_EQ(0, vqxdb_type_get_time_min(&db, 9, &tm));
    EXPECT_EQ(-1, tm);
    EXPECT_EQ(3, vqxdb_type_rec_count(&db, 8));
}

TEST_F(TableListTest, DeleteRangeClearsNewestWhenCovered) {
    vqxdb_table_t *t = add(2, "t", kInfoX1, {memdb::data_record(300, 0)});
    // The newest time is 300. 100..500 covers it and clears it, 100..200 ends before it, an end of
    // 0 means no upper limit and clears it again, and 301 onwards starts after it.
    struct {
        int32_t from, to;
        uint32_t newest_after;
    } cases[] = {{100, 500, 0}, {100, 200, 300}, {100, 0, 0}, {301, 0, 300}};
    for (const auto &c : cases) {
        t->t_newest = 300;
        EXPECT_EQ(0, vqxdb_table_delete_range(&db, t, c.from, c.to));
        EXPECT_EQ(c.newest_after, t->t_newest) << c.from << ".." << c.to;
    }
}

TEST_F(TableListTest, UpdateInfoSkipsEqualText) {
    vqxdb_table_t *t = add(2, "t", kInfoX1);
    // An equal text, a null text and a null table all answer 0 without a backend call.
    EXPECT_EQ(0, vqxdb_table_update_info(&db, t, kInfoX1));
    EXPECT_EQ(0, vqxdb_table_update_info(&db, t, nullptr));
    EXPECT_EQ(0, vqxdb_table_update_info(&db, nullptr, kInfoS1));
    EXPECT_EQ(0, calls("table_update_info"));
    // The scripted failure proves that a differing text does reach the backend and that its error
    // comes back.
    memdb::script().failures["table_update_info"] = VQXDB_E_BROKEN;
    EXPECT_EQ(VQXDB_E_BROKEN, vqxdb_table_update_info(&db, t, kInfoS1));
}

} // namespace
