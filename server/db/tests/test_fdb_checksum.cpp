// Per-day checksums of the Firebird backend against real database files: rows kept by the
// system's own changes, and changes made from outside (isql-fb) reported by the verification.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "support_fdb.h"
#include "vqx_test.h"

using namespace fdb_test;

namespace {

constexpr int32_t D1 = 1599955200; // 2020-09-13 00:00:00 UTC
constexpr int32_t D2 = D1 + 86400;
constexpr int32_t D3 = D2 + 86400;
constexpr uint64_t kInvalid = UINT64_MAX;
constexpr const char *kChecksumInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

std::vector<int32_t> days_of(const list_t *l) {
    std::vector<int32_t> out;
    for (list_node_t *n = list_first(l); n; n = list_node_next(l, n))
        out.push_back(*static_cast<const int32_t *>(list_node_data(l, n)));
    return out;
}

list_t *make_days(list_t *l, std::initializer_list<int32_t> days) {
    list_init(l, true);
    for (int32_t d : days) {
        int32_t *p = static_cast<int32_t *>(malloc(4));
        *p = d;
        list_append(l, p);
    }
    return l;
}

class FdbChecksum : public FdbFile {
  protected:
    FdbChecksum() { from_template = true; }

    vqxdb_fdb_t *ctx() { return static_cast<vqxdb_fdb_t *>(db.context); }

    vqxdb_table_t *table(int type, const char *name) {
        vqxdb_table_t *t = nullptr;
        EXPECT_EQ(vqxdb_table_open(&db, &t, type, name,
                                   type == 2 || type == 15 ? kChecksumInfo : nullptr),
                  0);
        return t;
    }

    int append(vqxdb_table_t *t, const std::vector<bytes> &records, list_t *days = nullptr) {
        return append_list(&db, t, records, days);
    }

    // The days reported by a verifying read of the whole table.
    std::vector<int32_t> verify(vqxdb_table_t *t, int32_t from = 0, int32_t to = 0) {
        list_t out, days;
        list_init(&out, true);
        list_init(&days, true);
        EXPECT_EQ(vqxdb_table_read(&db, t, from, to, &out, &days), 0);
        std::vector<int32_t> v = days_of(&days);
        list_destroy(&out);
        list_destroy(&days);
        return v;
    }

    // The stored checksum rows of a table by day.
    std::map<int32_t, uint64_t> rows(vqxdb_table_t *t) {
        std::map<int32_t, uint64_t> m;
        vqxdb_table_t *ck = vqxdb_table_find(&db, 21, "checksum");
        EXPECT_NE(ck, nullptr);
        if (!ck) return m;
        for (const bytes &r : read_records(&db, ck, 0, 0, 16)) {
            uint32_t id;
            uint64_t sum;
            memcpy(&id, r.data(), 4);
            memcpy(&sum, r.data() + 4, 8);
            if (id == t->id) m[get32(r, 12)] = sum;
        }
        return m;
    }

    // The checksum of a day read afresh from the records, without the running computation.
    uint64_t full_sum(vqxdb_table_t *t, int32_t day) {
        vqx::fdb::table_state(t)->sum_valid = 0;
        uint64_t v = 0;
        uint8_t has = 0;
        EXPECT_EQ(vqxdb_fdb_checksum_day_compute(ctx(), t, day, &v, &has, nullptr), 0);
        EXPECT_EQ(has, 1);
        return v;
    }

    std::string sql_name(uint32_t id) { return "table" + std::to_string(id); }

    void reopen() {
        vqxdb_close(&db);
        ASSERT_EQ(open(), 0);
    }

    // Closes the handle, runs the statements on the file from outside and opens it again; the
    // table as the open found it.
    vqxdb_table_t *changed_outside(const std::string &sql, int type, const char *name) {
        vqxdb_close(&db);
        isql(sql);
        EXPECT_EQ(open(), 0);
        return vqxdb_table_find(&db, type, name);
    }
};

TEST_F(FdbChecksum, DisabledDatabaseKeepsNoRowsAndReportsNothing) {
    ASSERT_EQ(open(0, 0), 0);
    EXPECT_NE(vqxdb_table_find(&db, 21, "checksum"), nullptr); // the table exists all the same
    vqxdb_table_t *t = table(2, "temp");
    list_t days;
    make_days(&days, {});
    ASSERT_EQ(append(t, {measurement(D1 + 10, 1), measurement(D2 + 10, 2)}, &days), 0);
    EXPECT_EQ(list_count(&days), 0u);
    list_destroy(&days);
    EXPECT_TRUE(rows(t).empty());
    EXPECT_TRUE(verify(t).empty());
    EXPECT_FALSE(vqxdb_fdb_checksum_applies(ctx(), 2));
}

TEST_F(FdbChecksum, CoveredTypesNeedTheSettingAndASchemaAbove13) {
    ASSERT_EQ(open(0, 1), 0);
    const int covered[] = {2, 8, 9, 10, 11, 13, 14, 15, 17, 18, 22, 23, 24, 25, 26, 27, 29, 30};
    for (int type = 0; type < 34; type++) {
        bool expect = std::find(std::begin(covered), std::end(covered), type) != std::end(covered);
        EXPECT_EQ(vqxdb_fdb_checksum_applies(ctx(), type), expect) << type;
    }
    ctx()->version = 13;
    EXPECT_FALSE(vqxdb_fdb_checksum_applies(ctx(), 2));
    ctx()->version = VQXDB_FDB_VERSION;
}

TEST_F(FdbChecksum, EveryCoveredTypeGetsItsDayRowAndVerifiesClean) {
    ASSERT_EQ(open(0, 1), 0);
    for (int type : {2, 8, 9, 10, 11, 13, 14, 15, 17, 18, 22, 23, 24, 25, 26, 27, 29, 30}) {
        const vqxdb_type_row_t *td = vqxdb_fdb_type_find(type);
        ASSERT_NE(td, nullptr) << type;
        std::string name = "t" + std::to_string(type);
        vqxdb_table_t *t = table(type, name.c_str());
        ASSERT_NE(t, nullptr) << type;
        // The records' times fall in the day D1.
        ASSERT_EQ(append(t, {sample_record(*td, 1, D1), sample_record(*td, 2, D1)}), 0) << type;
        std::map<int32_t, uint64_t> r = rows(t);
        ASSERT_EQ(r.size(), 1u) << type;
        EXPECT_EQ(r.begin()->first, D1) << type;
        EXPECT_EQ(r[D1], full_sum(t, D1)) << type;
        EXPECT_TRUE(verify(t).empty()) << type;
    }
}

TEST_F(FdbChecksum, ListAppendStoresOneRowPerDayAndOutsideChangesAreReported) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(2, "temp");
    list_t days;
    make_days(&days, {});
    ASSERT_EQ(append(t,
                     {measurement(D1 + 3600, 10), measurement(D1 + 7200, 11),
                      measurement(D2 + 100, 12), measurement(D2 + 200, 13)},
                     &days),
              0);
    EXPECT_EQ(list_count(&days), 0u);
    list_destroy(&days);
    std::map<int32_t, uint64_t> r = rows(t);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[D1], full_sum(t, D1));
    EXPECT_EQ(r[D2], full_sum(t, D2));
    EXPECT_NE(r[D1], r[D2]);
    EXPECT_TRUE(verify(t).empty());
    uint32_t id = t->id;

    // A value changed behind the system's back: only its day is reported, as a checksum error.
    t = changed_outside("UPDATE " + sql_name(id) + " SET v=99 WHERE t='" + sql_time(D2 + 100) +
                            "'; COMMIT;",
                        2, "temp");
    ASSERT_NE(t, nullptr);
    {
        log_capture log((dir.path() / "a.log").string());
        EXPECT_EQ(verify(t), std::vector<int32_t>{D2});
        std::vector<std::string> errors = log.lines("checksum error, time: <");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("table name: <temp>, type <2>"), std::string::npos) << errors[0];
        EXPECT_TRUE(log.lines("value missing").empty());
    }
    // A record removed from outside (the day keeps another): reported likewise.
    t = changed_outside("DELETE FROM " + sql_name(id) + " WHERE t='" + sql_time(D1 + 3600) +
                            "'; COMMIT;",
                        2, "temp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(verify(t), (std::vector<int32_t>{D1, D2}));
    EXPECT_EQ(verify(t, D1 + 5, D1 + 6), std::vector<int32_t>{D1});
    // The verification changed no row.
    EXPECT_EQ(rows(t), r);

    // A list appended to a reported day: the caller hears of it and the day stays invalid.
    make_days(&days, {});
    ASSERT_EQ(append(t, {measurement(D2 + 300, 14)}, &days), 0);
    EXPECT_EQ(days_of(&days), std::vector<int32_t>{D2});
    list_destroy(&days);
    EXPECT_EQ(rows(t)[D2], kInvalid);
    EXPECT_EQ(rows(t)[D1], r[D1]);
    EXPECT_EQ(verify(t), (std::vector<int32_t>{D1, D2}));
}

// Outside changes of the rows themselves: a day with records and no row next to a row without
// records (equal counts) is a missing value; with unequal counts every day of both lists is
// reported.
TEST_F(FdbChecksum, MissingRowsAreReported) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(2, "temp");
    ASSERT_EQ(
        append(t, {measurement(D1 + 10, 1), measurement(D2 + 10, 2), measurement(D3 + 10, 3)}), 0);
    uint32_t id = t->id, ck = vqxdb_table_find(&db, 21, "checksum")->id;
    t = changed_outside("DELETE FROM " + sql_name(ck) + " WHERE time_from='" + sql_time(D1) +
                            "'; COMMIT;",
                        2, "temp");
    ASSERT_NE(t, nullptr);
    {
        log_capture log((dir.path() / "b.log").string());
        EXPECT_EQ(verify(t), (std::vector<int32_t>{D1, D2, D3}));
        EXPECT_EQ(log.lines("list count error, table name: <temp>, type <2>").size(), 1u);
        EXPECT_TRUE(log.lines("checksum error").empty());
    }

    t = changed_outside(
        "DELETE FROM " + sql_name(id) + " WHERE t='" + sql_time(D2 + 10) + "'; COMMIT;", 2, "temp");
    ASSERT_NE(t, nullptr);
    {
        log_capture log((dir.path() / "c.log").string());
        // Days with data D1, D3; rows D2, D3.
        EXPECT_EQ(verify(t), std::vector<int32_t>{D1});
        std::vector<std::string> missing = log.lines("value missing, table name: <temp>, type <2>");
        EXPECT_EQ(missing.size(), 1u);
        EXPECT_TRUE(log.lines("checksum error").empty());
    }
}

TEST_F(FdbChecksum, RecordDeletedFromAReportedDayStoresTheInvalidMarker) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(17, "notes");
    ASSERT_EQ(append(t, {text_record(D1 + 10, "one"), text_record(D1 + 20, "two"),
                         text_record(D1 + 30, "three"), text_record(D2 + 10, "four"),
                         text_record(D2 + 20, "five")}),
              0);
    uint32_t id = t->id;
    t = changed_outside("UPDATE " + sql_name(id) + " SET text='uno' WHERE text='one'; COMMIT;", 17,
                        "notes");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(verify(t), std::vector<int32_t>{D1});

    std::vector<uint8_t> two = text_record(D1 + 20, "two");
    ASSERT_EQ(vqxdb_delete_record(&db, 17, "notes", two.data()), 0);
    EXPECT_EQ(rows(t)[D1], kInvalid);
    EXPECT_EQ(verify(t), std::vector<int32_t>{D1});

    // On a clean day the row follows the change.
    std::vector<uint8_t> five = text_record(D2 + 20, "five");
    ASSERT_EQ(vqxdb_delete_record(&db, 17, "notes", five.data()), 0);
    EXPECT_EQ(rows(t)[D2], full_sum(t, D2));
    EXPECT_EQ(verify(t), std::vector<int32_t>{D1});
    // A single record written through the system to the clean day keeps it clean.
    std::vector<uint8_t> six = text_record(D2 + 5, "six");
    ASSERT_EQ(vqxdb_table_append(&db, t, six.data()), 0);
    EXPECT_EQ(rows(t)[D2], full_sum(t, D2));
    EXPECT_EQ(rows(t)[D1], kInvalid);
    EXPECT_EQ(verify(t), std::vector<int32_t>{D1});
}

TEST_F(FdbChecksum, AlarmPeriodCountsOnlyInTheDayItStarts) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(15, "alarm");
    ASSERT_EQ(append(t, {period(D1 + 23 * 3600, D2 + 3600, 0, 5)}), 0);
    std::map<int32_t, uint64_t> r = rows(t);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.begin()->first, D1);
    EXPECT_EQ(r[D1], full_sum(t, D1));
    uint64_t v = 0;
    uint8_t has = 1;
    ASSERT_EQ(vqxdb_fdb_checksum_day_compute(ctx(), t, D2 + 50, &v, &has, nullptr), 0);
    EXPECT_EQ(has, 0);
    EXPECT_TRUE(verify(t).empty());
}

TEST_F(FdbChecksum, ClosingOpenPeriodsKeepsTheirDaysClean) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(15, "alarm");
    ASSERT_EQ(append(t, {period(D1 + 100, D1 + 200, 1, 5)}), 0);
    uint64_t open_sum = rows(t)[D1];
    reopen(); // the close ends the open period, which changes its day
    t = vqxdb_table_find(&db, 15, "alarm");
    EXPECT_NE(rows(t)[D1], open_sum);
    EXPECT_TRUE(verify(t).empty());
}

TEST_F(FdbChecksum, RangeStoreAndDayStoreRefuseBadDays) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(2, "temp");
    ASSERT_EQ(append(t, {measurement(D1 + 10, 1)}), 0);
    struct {
        int32_t from, to;
        int rc;
    } cases[] = {{0, D1 + 10, 0},                       // day 0 can hold a row like any other
                 {-5, D1 + 10, 0x20000002}, {D1, 0, 0}, // nothing between
                 {D1, -7, 0x20000002},      {-1, -1, 0}, {D1 + 5, D1 + 6, 0}, {D2, D1, 0}};
    for (auto &c : cases)
        EXPECT_EQ(vqxdb_fdb_checksum_range_store(ctx(), "temp", 2, c.from, c.to, nullptr, nullptr),
                  c.rc)
            << c.from << " " << c.to;
    EXPECT_EQ(vqxdb_fdb_checksum_range_store(ctx(), "nothing", 2, D1, D1, nullptr, nullptr),
              0x20000002);
    EXPECT_EQ(vqxdb_fdb_checksum_day_store(ctx(), t, D1 + 1, 1, 2, nullptr), 0x20000002);
    EXPECT_EQ(rows(t).size(), 1u);
    EXPECT_TRUE(verify(t).empty());

    // Stored as given: the low word in checksum_hi, the high word in checksum_lo.
    ASSERT_EQ(vqxdb_fdb_checksum_day_store(ctx(), t, D1, 2, 1, nullptr), 0);
    EXPECT_EQ(rows(t)[D1], 0x0000000100000002ull);
    EXPECT_EQ(verify(t), std::vector<int32_t>{D1});
}

// The clock stands before the records' days, so that no verification is skipped as done before.
struct ClockBefore {
    explicit ClockBefore(int32_t t) { sys_fake_clock_install(1000, static_cast<uint32_t>(t), 0); }
    ~ClockBefore() { sys_fake_clock_remove(); }
};

TEST_F(FdbChecksum, RunningSumGivesTheFullRecomputation) {
    ClockBefore clock(D1 - 30 * 86400);
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(2, "temp");
    vqxdb_fdb_table_state_t *s = vqx::fdb::table_state(t);
    ASSERT_EQ(append(t, {measurement(D1 + 100, 1), measurement(D1 + 200, 2)}), 0);
    EXPECT_EQ(s->sum_valid, 1);
    EXPECT_EQ(s->sum_day, D1);
    EXPECT_EQ(s->sum_newest, D1 + 200);
    // Newer records of the same day extend the running sum.
    ASSERT_EQ(append(t, {measurement(D1 + 300, 3), measurement(D1 + 400, 4)}), 0);
    EXPECT_EQ(s->sum_valid, 1);
    EXPECT_EQ(s->sum_newest, D1 + 400);
    std::vector<uint8_t> one = measurement(D1 + 500, 5);
    ASSERT_EQ(vqxdb_table_append(&db, t, one.data()), 0);
    EXPECT_EQ(s->sum_newest, D1 + 500);
    uint64_t stored = rows(t)[D1];
    EXPECT_EQ(stored, full_sum(t, D1));

    // A record older than the newest one: the day is read again.
    ASSERT_EQ(append(t, {measurement(D1 + 50, 6)}), 0);
    EXPECT_NE(rows(t)[D1], stored);
    EXPECT_EQ(rows(t)[D1], full_sum(t, D1));

    // The next day starts its own sum; the first stays as stored.
    ASSERT_EQ(append(t, {measurement(D2 + 1, 7)}), 0);
    EXPECT_EQ(s->sum_day, D2);
    EXPECT_EQ(rows(t)[D2], full_sum(t, D2));
    reopen();
    EXPECT_TRUE(verify(vqxdb_table_find(&db, 2, "temp")).empty());
}

TEST_F(FdbChecksum, RangeDeleteDropsWholeDaysAndRefreshesTheEdges) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(2, "temp");
    ASSERT_EQ(
        append(t, {measurement(D1 + 10, 1), measurement(D1 + 5000, 2), measurement(D2 + 10, 3),
                   measurement(D3 + 10, 4), measurement(D3 + 5000, 5)}),
        0);
    // D2 whole, the end of D3.
    ASSERT_EQ(vqxdb_table_delete_range(&db, t, D2, D3 + 1000), 0);
    std::map<int32_t, uint64_t> r = rows(t);
    EXPECT_EQ(r.count(D2), 0u);
    EXPECT_EQ(r[D3], full_sum(t, D3));
    EXPECT_TRUE(verify(t).empty());
    // Inside one day: the day is refreshed; once nothing is left, its row goes too.
    ASSERT_EQ(vqxdb_table_delete_range(&db, t, D1 + 1000, D1 + 86000), 0);
    r = rows(t);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(r[D1], full_sum(t, D1));
    ASSERT_EQ(vqxdb_table_delete_range(&db, t, D1 + 5, D1 + 20), 0);
    r = rows(t);
    EXPECT_EQ(r.count(D1), 0u);
    EXPECT_TRUE(verify(t).empty());
}

TEST_F(FdbChecksum, TableDeleteRemovesItsRowsAndRenameKeepsThem) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *a = table(2, "a");
    vqxdb_table_t *b = table(2, "b");
    ASSERT_EQ(append(a, {measurement(D1 + 10, 1), measurement(D2 + 10, 2)}), 0);
    ASSERT_EQ(append(b, {measurement(D1 + 10, 1)}), 0);
    std::map<int32_t, uint64_t> rb = rows(b);
    ASSERT_EQ(vqxdb_table_set_name(&db, b, "b2"), 0);
    b = vqxdb_table_find(&db, 2, "b2");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(rows(b), rb);
    EXPECT_TRUE(verify(b).empty());

    uint32_t id = a->id, ck = vqxdb_table_find(&db, 21, "checksum")->id;
    ASSERT_EQ(vqxdb_table_delete(&db, a), 0);
    vqxdb_close(&db);
    std::string text =
        isql("SELECT COUNT(*) FROM " + sql_name(ck) + " WHERE id=" + std::to_string(id) + ";");
    EXPECT_NE(text.find(" 0"), std::string::npos) << text;
}

TEST_F(FdbChecksum, WithoutTheChecksumTableRenameAndVerificationAreRefused) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(2, "temp");
    ASSERT_EQ(append(t, {measurement(D1 + 10, 1), measurement(D2 + 10, 2)}), 0);
    vqxdb_table_t *texts = table(17, "texts");
    // As if the table had vanished from the catalogue.
    ctx()->entries->map.erase({static_cast<uint8_t>(21), std::string("checksum")});
    EXPECT_EQ(vqxdb_table_set_name(&db, t, "other"), 0x20000002);
    EXPECT_NE(vqxdb_table_find(&db, 2, "temp"), nullptr);
    list_t days;
    make_days(&days, {});
    EXPECT_EQ(vqxdb_fdb_table_get_data_checksum(ctx(), t, 0, INT32_MAX, &days, nullptr),
              0x20000002);
    EXPECT_EQ(days_of(&days), (std::vector<int32_t>{D1, D2}));
    list_destroy(&days);
    std::vector<uint8_t> rec = text_record(D1, "x");
    EXPECT_EQ(vqxdb_table_append(&db, texts, rec.data()), 0x20000002);
    EXPECT_EQ(db.broken, 0);
}

TEST(FdbChecksumDays, MergeAddsMissingDaysInOrder) {
    struct {
        std::initializer_list<int32_t> a, b;
        std::vector<int32_t> out;
    } cases[] = {
        {{}, {}, {}},
        {{D1, D2}, {}, {D1, D2}},
        {{}, {D1}, {D1}},
        {{D1, D3}, {D2}, {D1, D2, D3}},
        {{D1, D2, D3}, {D2}, {D1, D2, D3}},
        {{D3}, {D1, D2}, {D1, D2, D3}},
    };
    for (auto &c : cases) {
        list_t a, b;
        make_days(&a, c.a);
        make_days(&b, c.b);
        EXPECT_EQ(vqxdb_fdb_checksum_days_merge(&a, &b), 0);
        EXPECT_EQ(days_of(&b), c.out);
        list_destroy(&a);
        list_destroy(&b);
    }
}

TEST(FdbChecksumDays, ListSpanTakesFirstAndLastTimes) {
    list_t l;
    list_init(&l, true);
    int32_t first = -1, last = -1;
    EXPECT_EQ(vqxdb_fdb_checksum_list_span(nullptr, 15, &l, &first, &last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    fill_list(&l, {period(500, 900, 0, 1), period(300, 400, 0, 1), period(700, 0, 1, 1)});
    EXPECT_EQ(vqxdb_fdb_checksum_list_span(nullptr, 15, &l, &first, &last), 0);
    EXPECT_EQ(first, 300);
    EXPECT_EQ(last, 900);
    list_destroy(&l);
}

} // namespace

// A note written again under its id replaces the stored one; when it moves to another day the
// day it left is kept current as well as the day it arrives on.
TEST_F(FdbChecksum, NoteMovedToAnotherDayKeepsBothDaysClean) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(27, "notes");
    ASSERT_EQ(
        vqxdb_table_append(&db, t, note(1, "first", D1 + 100, D1 + 100, D1 + 100, "dev").data()),
        0);
    ASSERT_EQ(
        vqxdb_table_append(&db, t, note(2, "second", D1 + 200, D1 + 200, D1 + 200, "dev").data()),
        0);
    EXPECT_TRUE(verify(t, D1, D2 + 86399).empty());
    ASSERT_EQ(vqxdb_table_append(
                  &db, t, note(1, "first, moved", D2 + 100, D2 + 100, D2 + 100, "dev").data()),
              0);
    EXPECT_EQ(db.broken, 0);
    reopen();
    t = vqxdb_table_find(&db, 27, "notes");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(verify(t, D1, D2 + 86399).empty());
    auto r = rows(t);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_NE(r[D1], kInvalid);
    EXPECT_NE(r[D2], kInvalid);
}

// A range delete of info packs (by their end) or watering runs (by start and end) reaches
// records that count in other days than the edges of the range, and leaves records on whole
// days inside it: every such day is kept current, so that nothing is reported afterwards.
TEST_F(FdbChecksum, RangeDeleteOfSpansKeepsEveryDayItTouchesClean) {
    ASSERT_EQ(open(0, 1), 0);
    auto run = [](int32_t from, int32_t to, const char *device) {
        bytes r(100, 0);
        put32(r, 0, from);
        put32(r, 4, to);
        put_text(r, 8, device, 81);
        r[89] = 1;
        return r;
    };
    struct {
        const char *what;
        int type;
        std::vector<bytes> records;
        int32_t from, to;
    } cases[] = {
        // Begins on D1, ends inside the range: deleted, D1 changes.
        {"pack ending in the range",
         23,
         {info_pack(1, 1, D1 + 100, D3 + 100), info_pack(2, 1, D1 + 200, D1 + 300)},
         D3,
         D3 + 1000},
        // Begins on D2 (a whole day of the range), still open: kept, D2 keeps its data.
        {"open pack on a whole day",
         23,
         {info_pack(1, 1, D2 + 100, 0), info_pack(2, 1, D1 + 200, D1 + 300)},
         D1 + 1000,
         D3 + 1000},
        // A range from the beginning takes the open packs (their end is 0) wherever they begin.
        {"open pack after a range from 0",
         23,
         {info_pack(1, 1, D3 + 100, 0), info_pack(2, 1, D1 + 200, D1 + 300),
          info_pack(3, 1, D3 + 200, D3 + 300)},
         0,
         D1 + 1000},
        // Begins on D2, ends after the range: kept, D2 keeps its data.
        {"run beyond the range",
         30,
         {run(D2 + 100, D3 + 5000, "a"), run(D2 + 200, D2 + 300, "b")},
         D1 + 1000,
         D3 + 1000},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = std::string("t") + std::to_string(&c - cases);
        vqxdb_table_t *t = table(c.type, name.c_str());
        ASSERT_NE(t, nullptr);
        for (const bytes &r : c.records)
            ASSERT_EQ(vqxdb_table_append(&db, t, r.data()), 0);
        ASSERT_TRUE(verify(t, D1, D3 + 86399).empty());
        ASSERT_EQ(vqxdb_table_delete_range(&db, t, c.from, c.to), 0);
        reopen();
        t = vqxdb_table_find(&db, c.type, name.c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(verify(t, D1, D3 + 86399), std::vector<int32_t>{});
    }
}

// A measurement whose write fails after it was taken as the table's newest record is not
// answered from memory by the next read.
TEST_F(FdbChecksum, FailedAppendLeavesNoNewestRecordBehind) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *t = table(2, "temp");
    ASSERT_EQ(append(t, {measurement(D1 + 10, 1)}), 0);
    // The checksum bookkeeping of the next write fails: as if the table had left the catalogue.
    auto &entries = ctx()->entries->map;
    auto ck = entries.find({static_cast<uint8_t>(21), std::string("checksum")});
    ASSERT_NE(ck, entries.end());
    vqxdb_fdb_table_entry_t saved = ck->second;
    entries.erase(ck);
    EXPECT_EQ(vqxdb_table_append(&db, t, measurement(D1 + 100, 2).data()), 0x20000002);
    // What the write counted in memory went with its transaction.
    EXPECT_EQ(t->rec_count, 1);
    EXPECT_EQ(t->t_max, D1 + 10);
    entries.emplace(std::make_pair(saved.type, saved.name), saved);
    EXPECT_EQ(read_records(&db, t, D1 + 50, D1 + 200, 9).size(), 0u);
    EXPECT_EQ(read_records(&db, t, 0, 0, 9).size(), 1u);
    EXPECT_EQ(db.broken, 0);
}

namespace {

// The first day of the 32-bit times (1970-01-01) and the last (2038-01-19) hold their rows like
// every other day, whichever writer wrote their records: neither is reported for ever after.
TEST_F(FdbChecksum, DaysAtBothEndsOfTheTimeRangeKeepTheirRows) {
    ASSERT_EQ(open(0, 1), 0);
    const int32_t last_day = INT32_MAX - INT32_MAX % 86400;
    struct {
        int32_t time;
        bool list;
    } cases[] = {{0, false},         {0, true},         {5, false},
                 {86399, true},      {last_day, false}, {last_day + 100, true},
                 {INT32_MAX, false}, {INT32_MAX, true}, {INT32_MAX - 1, false}};
    int n = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + (c.list ? " list" : " single"));
        vqxdb_table_t *t = table(2, ("edge" + std::to_string(n++)).c_str());
        bytes r = measurement(c.time, 3);
        if (c.list)
            ASSERT_EQ(append(t, {measurement(D1, 1), r}), 0);
        else
            ASSERT_EQ(vqxdb_table_append(&db, t, r.data()), 0);
        int32_t day = c.time - c.time % 86400;
        std::map<int32_t, uint64_t> r_of = rows(t);
        ASSERT_EQ(r_of.count(day), 1u);
        EXPECT_EQ(r_of[day], full_sum(t, day));
        EXPECT_TRUE(verify(t).empty());
        // A second record on the same day keeps it clean.
        bytes again = measurement(c.time == INT32_MAX ? c.time - 1 : c.time + 1, 4);
        ASSERT_EQ(vqxdb_table_append(&db, t, again.data()), 0);
        EXPECT_TRUE(verify(t).empty());
    }
    EXPECT_EQ(db.broken, 0);

    // A write on day 0 asks after day 0 alone: another day's fault does not spread to it.
    vqxdb_table_t *t = table(2, "zero");
    ASSERT_EQ(append(t, {measurement(D1, 1)}), 0);
    ASSERT_EQ(vqxdb_fdb_checksum_day_store(ctx(), t, D1, 1, 2, nullptr), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, measurement(0, 2).data()), 0);
    EXPECT_EQ(verify(t), std::vector<int32_t>{D1});
}

// Buffered measurements, one of them at time 0, are all written by the close with their days'
// rows; the close answers success only when they were.
TEST_F(FdbChecksum, BufferedMeasurementAtTimeZeroIsWrittenWithItsNeighbours) {
    ASSERT_EQ(open(0, 1), 0);
    for (int32_t time : {D1, 0, D1 + 10, D2})
        EXPECT_EQ(vqxdb_data_append(&db, "temp", kChecksumInfo, measurement(time, 1).data(), true),
                  0);
    EXPECT_EQ(vqxdb_close(&db), 0);
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = vqxdb_table_find(&db, 2, "temp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(read_records(&db, t, 0, 0, 9).size(), 4u);
    std::map<int32_t, uint64_t> r = rows(t);
    EXPECT_EQ(r.size(), 3u);
    EXPECT_EQ(r.count(0), 1u);
    EXPECT_TRUE(verify(t).empty());
    uint32_t id = t->id;
    vqxdb_close(&db);
    std::string text = isql("SELECT 'stored=' || COUNT(*) FROM table" + std::to_string(id) + ";");
    EXPECT_NE(text.find("stored=4"), std::string::npos) << text;
}

// A file of schema version 13 whose alarm-period table ends with an open period: the catalogue
// holds the open-period marker (newest time 1) as the table's newest time. The update that
// brings in the checksums stores the rows of every day with records all the same.
TEST_F(FdbChecksum, UpdateStoresTheDaysOfATableWithAnOpenPeriod) {
    auto ts = [](int32_t t) { return "'" + sql_time(t) + "'"; };
    std::string s = "SET SQL DIALECT 1;\nCREATE DATABASE '" + file + "' USER 'vqx' PASSWORD '" +
                    vqxdb_fdb_default_password() + "';\n";
    s += "CREATE TABLE tables (id INTEGER PRIMARY KEY, name VARCHAR(80), type SMALLINT, info "
         "VARCHAR(80), update_id INTEGER, t_min TIMESTAMP, t_max TIMESTAMP, rec_count "
         "INTEGER);\n";
    s += "CREATE TABLE info (key_col VARCHAR(256) PRIMARY KEY, info_col VARCHAR(256));\n";
    s += "CREATE TABLE table1 (time_start TIMESTAMP PRIMARY KEY, time_end TIMESTAMP, v INTEGER, "
         "status INTEGER, var_name VARCHAR(80), cond INTEGER);\n";
    s += "COMMIT;\n";
    s += "INSERT INTO tables VALUES (0,'info',12,NULL,1,NULL,NULL,0);\n";
    s += "INSERT INTO tables VALUES (1,'alarm',15,'x3.1|C||1|4||||0',1," + ts(D1 + 100) + "," +
         ts(1) + ",2);\n";
    s += "INSERT INTO table1 VALUES (" + ts(D1 + 100) + "," + ts(D1 + 200) + ",5,0,'temp',2);\n";
    s += "INSERT INTO table1 VALUES (" + ts(D2 + 100) + "," + ts(D2 + 200) + ",6,1,'temp',2);\n";
    s += "INSERT INTO info VALUES ('version','13');\n";
    s += "COMMIT;\n";
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    isql_file("", s, dir.path().string());
    // The open period stays open across the open: the marker is what the update finds.
    ASSERT_EQ(open(VQXDB_OPEN_KEEP_PERIODS, 1), 0);
    vqxdb_table_t *t = vqxdb_table_find(&db, 15, "alarm");
    ASSERT_NE(t, nullptr);
    std::map<int32_t, uint64_t> r = rows(t);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(r.count(D1), 1u);
    EXPECT_EQ(r.count(D2), 1u);
    EXPECT_TRUE(verify(t).empty());
}

} // namespace

// The checksum table holds a row per table and day under a key that leads with the day: the
// reads and writes of one table's days go through an index of (id, day), which a new file has
// and a file made without it gets at its next open.
TEST_F(FdbChecksum, ChecksumTableHasTheIndexOfATablesDays) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *ck = vqxdb_table_find(&db, 21, "checksum");
    ASSERT_NE(ck, nullptr);
    const std::string index = "IX_TABLE_ID_DAY" + std::to_string(ck->id);
    const std::string count =
        "SELECT 'indexes=' || COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='" + index + "';";
    struct step {
        const char *name;
        std::string outside; // run on the closed file before it is opened again
    };
    const step steps[] = {{"new file", ""}, {"index dropped", "DROP INDEX " + index + ";"}};
    for (const step &s : steps) {
        SCOPED_TRACE(s.name);
        if (!s.outside.empty()) {
            ASSERT_NE(changed_outside(s.outside, 21, "checksum"), nullptr);
        }
        vqxdb_close(&db);
        std::string text = isql(count);
        EXPECT_NE(text.find("indexes=1"), std::string::npos) << text;
        ASSERT_EQ(open(), 0);
    }
    vqxdb_table_t *a = table(2, "a");
    ASSERT_EQ(append(a, {measurement(D1 + 10, 1), measurement(D2 + 10, 2)}), 0);
    EXPECT_EQ(rows(a).size(), 2u);
    EXPECT_TRUE(verify(a).empty());
}

namespace {

// Pages the handle's attachment has fetched since it was made (the engine's own count, which
// no cache or load on the machine changes); -1 when it cannot be asked.
int64_t pages_fetched(vqxdb_fdb_t *c) {
    void *lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr) return -1;
    using info_fn = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *, short, const ISC_SCHAR *, short,
                                   ISC_SCHAR *);
    auto info = reinterpret_cast<info_fn>(dlsym(lib, "isc_database_info"));
    dlclose(lib);
    const ISC_SCHAR items[] = {isc_info_fetches, isc_info_end};
    ISC_SCHAR out[32] = {};
    ISC_STATUS_ARRAY st;
    if (info == nullptr || info(st, &c->database, sizeof items, items, sizeof out, out) != 0 ||
        out[0] != isc_info_fetches)
        return -1;
    int length = static_cast<uint8_t>(out[1]) | static_cast<uint8_t>(out[2]) << 8;
    int64_t value = 0;
    for (int i = length - 1; i >= 0 && i < 8; i--)
        value = value << 8 | static_cast<uint8_t>(out[3 + i]);
    return value;
}

// A batch of many tables' appends of a logging mark (one measurement each, newer than the
// table's) compiles each table's INSERT and, once for the whole batch, the catalogue row's
// update and the checksum row's store (at a site of thousands of devices a mark's batch
// compiled four statements per table). What it stores is what the
// tables' appends one by one store: the day rows verify and equal the sums read afresh, the
// catalogue holds the counters. A second batch prepares the kept statements anew.
TEST_F(FdbChecksum, ABatchCompilesTheStatementsCommonToItsTablesOnce) {
    ASSERT_EQ(open(0, 1), 0);
    std::vector<vqxdb_table_t *> tables;
    for (int i = 0; i < 6; i++) {
        std::string name = "dev" + std::to_string(i);
        tables.push_back(table(2, name.c_str()));
        ASSERT_NE(tables.back(), nullptr);
        // The day is verified and its running sum held, as after a device's first mark.
        ASSERT_EQ(append(tables.back(), {measurement(D1 + 10, i)}), 0);
    }
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(round);
        uint64_t before = ctx()->compiles;
        ASSERT_EQ(db.ops->batch(&db, VQXDB_BATCH_BEGIN), 0);
        for (vqxdb_table_t *t : tables)
            ASSERT_EQ(append(t, {measurement(D1 + 10 + 60 * round, round)}), 0);
        ASSERT_EQ(db.ops->batch(&db, VQXDB_BATCH_COMMIT), 0);
        EXPECT_EQ(ctx()->compiles - before, tables.size() + 2);
        for (vqxdb_table_t *t : tables) {
            EXPECT_EQ(t->rec_count, 1 + round) << t->name;
            EXPECT_EQ(t->t_max, D1 + 10 + 60 * round) << t->name;
        }
    }
    for (vqxdb_table_t *t : tables) {
        std::map<int32_t, uint64_t> r = rows(t);
        ASSERT_EQ(r.size(), 1u) << t->name;
        EXPECT_EQ(r[D1], full_sum(t, D1)) << t->name;
        EXPECT_TRUE(verify(t).empty()) << t->name;
    }
    vqxdb_close(&db);
    std::string out = isql("SELECT '<' || name || ':' || rec_count || ':' || t_max || '>' FROM "
                           "tables WHERE type = 2 ORDER BY name;");
    for (int i = 0; i < 6; i++) {
        std::string row = "<dev" + std::to_string(i) + ":3:13-SEP-2020 0:02:10.0000>";
        EXPECT_NE(out.find(row), std::string::npos) << row << " in " << out;
    }
}

// A table this handle made and has not written holds no record and no checksum row: its first
// write compiles neither the read of its days nor that of its rows, and its first record goes
// in by a plain INSERT, with no search for a row to replace (a new site's first logging mark
// wrote thousands of such tables). Any other table is still verified and searched, and every
// day's row is the sum of what it holds, as a full verification from a fresh handle finds.
TEST_F(FdbChecksum, ATableMadeHereIsFirstWrittenWithoutReadingWhatItCannotHold) {
    enum class before { nothing, written, emptied, reopened };
    struct scenario {
        const char *name;
        before history;
        int32_t time;   // of the record written and measured
        // Statements beyond those of a table known to be empty: the reads of the table's days
        // and rows (2), the UPDATE OR INSERT of a first record not later than the newest (1).
        int extra;
    };
    const scenario cases[] = {
        {"made here, not written", before::nothing, D1 + 10, 0},
        {"made here, written", before::written, D2 + 10, 2},
        {"made here, emptied by a delete", before::emptied, D1 + 20, 0},
        {"made before the handle opened", before::reopened, D1 + 10, 3},
    };
    uint64_t plain = 0; // the statements of a write that verifies nothing
    for (const scenario &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        ASSERT_EQ(open(0, 1), 0);
        vqxdb_table_t *t = table(2, "a");
        ASSERT_NE(t, nullptr);
        if (c.history == before::written || c.history == before::emptied) {
            ASSERT_EQ(append(t, {measurement(D1 + 10, 7)}), 0);
        }
        if (c.history == before::emptied) {
            ASSERT_EQ(vqxdb_table_delete_range(&db, t, 0, INT32_MAX), 0);
            ASSERT_TRUE(rows(t).empty());
        }
        if (c.history == before::reopened) {
            reopen();
            t = vqxdb_table_find(&db, 2, "a");
            ASSERT_NE(t, nullptr);
        }
        uint64_t compiles = ctx()->compiles;
        ASSERT_EQ(append(t, {measurement(c.time, 5), measurement(c.time + 60, 6)}), 0);
        compiles = ctx()->compiles - compiles;
        if (c.extra == 0 && plain == 0) plain = compiles;
        EXPECT_EQ(compiles, plain + uint64_t(c.extra));
        const int32_t day = c.time / 86400 * 86400;
        EXPECT_EQ(rows(t)[day], full_sum(t, day));
        EXPECT_EQ(t->rec_count, c.history == before::written ? 3 : 2);
        reopen();
        t = vqxdb_table_find(&db, 2, "a");
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(verify(t).empty());
        EXPECT_EQ(read_records(&db, t, 0, 0, 4).size(), c.history == before::written ? 3u : 2u);
        vqxdb_close(&db);
    }
}

} // namespace

// The first append of a table's day verifies that day against its stored row: that reads the
// table's own rows of the checksum table, not those of every table of the day (at a site of
// thousands of tables, each logging mark read the whole day's rows once per table).
TEST_F(FdbChecksum, VerifyingATablesDayReadsOnlyThatTablesRows) {
    ASSERT_EQ(open(0, 1), 0);
    vqxdb_table_t *ck = vqxdb_table_find(&db, 21, "checksum");
    ASSERT_NE(ck, nullptr);
    // Rows of 3,000 other tables for the day, put in from outside.
    const std::string crowd = "SET TERM ^ ;\n"
                              "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 3000) DO "
                              "BEGIN INSERT INTO " +
                              sql_name(ck->id) +
                              " (time_from, id, checksum_lo, checksum_hi) VALUES ('" +
                              sql_time(D1) +
                              "', :i + 100000, 0, 0); i = i + 1; END END^\n"
                              "SET TERM ; ^\nCOMMIT;\n";
    struct round {
        const char *table;
        bool crowded;
    } rounds[] = {{"a", false}, {"b", true}};
    int64_t cost[2] = {};
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(rounds[i].table);
        if (rounds[i].crowded) {
            ASSERT_NE(changed_outside(crowd, 21, "checksum"), nullptr);
        }
        vqxdb_table_t *t = table(2, rounds[i].table);
        ASSERT_NE(t, nullptr);
        int64_t before = pages_fetched(ctx());
        ASSERT_GE(before, 0);
        ASSERT_EQ(append(t, {measurement(D1 + 10, 1)}), 0);
        cost[i] = pages_fetched(ctx()) - before;
        EXPECT_TRUE(verify(t).empty());
    }
    // Walking the other tables' rows costs at least one page per row.
    EXPECT_LT(cost[1], cost[0] + 1000) << "alone " << cost[0] << ", among 3000: " << cost[1];
}
