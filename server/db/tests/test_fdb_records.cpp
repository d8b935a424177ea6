// Record writing and reading of the Firebird backend: the cached newest measurement and the
// reads it answers, the open alarm period marker, duplicates in lists and on key tables,
// whole-row binding of messages and watering records, repeated rows of the event readers and
// the removal of time ranges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/list.h"
#include "db/fdb/fdb.h"
#include "db/buffered.h"
#include "db/fdb/fdb_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "support_fdb.h"

using namespace fdb_test;

namespace {

constexpr const char *kRecordsInfo = "s3|x||1|4||||0";

class Records : public FdbFile {
  protected:
    Records() { from_template = true; }

    vqxdb_table_t *table(int type, const char *name, const char *info = nullptr) {
        vqxdb_table_t *t = nullptr;
        EXPECT_EQ(vqxdb_table_open(&db, &t, type, name, info), 0);
        EXPECT_NE(t, nullptr);
        return t;
    }
    // One record through the single-record writer; its "not new" answer.
    int append(vqxdb_table_t *t, const bytes &r, uint8_t *not_new = nullptr) {
        uint8_t flag = 0;
        int rc = db.ops->table_append(&db, t, r.data(), &flag);
        if (not_new) *not_new = flag;
        return rc;
    }
    int append_list(vqxdb_table_t *t, const std::vector<bytes> &recs) {
        return fdb_test::append_list(&db, t, recs);
    }
    std::vector<bytes> read(vqxdb_table_t *t, int32_t from, int32_t to, size_t size) {
        return read_records(&db, t, from, to, size);
    }
    std::vector<int32_t> times(vqxdb_table_t *t, int32_t from, int32_t to) {
        std::vector<int32_t> out;
        for (const bytes &r : read(t, from, to, 9))
            out.push_back(get32(r, 0));
        return out;
    }
    std::string sql_table(vqxdb_table_t *t) { return "table" + std::to_string(t->id); }
    // Runs a statement on the handle's own attachment, past the backend's bookkeeping: rows
    // the handle does not know of (the engine lets no other process in while it is open).
    void behind_the_back(const std::string &sql) {
        vqxdb_fdb_t *c = static_cast<vqxdb_fdb_t *>(db.context);
        ISC_STATUS_ARRAY st;
        isc_tr_handle tr = 0;
        ASSERT_EQ(vqxdb_fdb_transaction_start(c, st, &tr), 0);
        EXPECT_EQ(vqxdb_fdb_query(c, sql.c_str(), &tr, st, VQXDB_FDB_NO_CODE), 0) << sql;
        ASSERT_EQ(vqxdb_fdb_transaction_commit(c, st, &tr), 0);
    }
    // A measurement of the value 9 behind the handle's back, at a time of 1 January 1970.
    void measurement_behind(vqxdb_table_t *t, const char *clock) {
        behind_the_back("INSERT INTO " + sql_table(t) + " (t,v) VALUES ('1970-01-01 " + clock +
                        "', 9);");
    }
    // Opens the file, writes measurements at 100 and 200 and puts one at 150 behind the
    // handle's back.
    void two_written_one_behind(uint8_t checksums, vqxdb_table_t **t) {
        ASSERT_EQ(open(0, checksums), 0);
        *t = table(2, "m", kRecordsInfo);
        ASSERT_EQ(append(*t, measurement(100, 1)), 0);
        ASSERT_EQ(append(*t, measurement(200, 2)), 0);
        measurement_behind(*t, "00:02:30");
    }
    // Closes the handle and asks the file from outside.
    std::string closed_isql(const std::string &sql) {
        vqxdb_close(&db);
        return isql(sql);
    }
};

using V = std::vector<int32_t>;

// The file gains rows behind the handle's back: a read answered by a query sees them, a read
// answered from memory does not.
TEST_F(Records, NewestMeasurementIsAnsweredFromMemoryWhileChecksumsAreKept) {
    vqxdb_table_t *t = nullptr;
    ASSERT_NO_FATAL_FAILURE(two_written_one_behind(1, &t));

    // Only the record appended last lies in the range: answered from memory.
    std::vector<bytes> rows = read(t, 150, 300, 9);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], measurement(200, 2));
    EXPECT_EQ(times(t, 200, 200), V({200}));
    // The range reaches back to the previous newest time: a query finds everything.
    EXPECT_EQ(times(t, 100, 300), V({100, 150, 200}));
    // Nothing is newer than the newest time: no query, although the file holds a newer row.
    measurement_behind(t, "00:04:10");
    EXPECT_EQ(times(t, 201, 0), V());

    // A one-record list refreshes the cached record as a single append does.
    ASSERT_EQ(append_list(t, {measurement(300, 3)}), 0);
    EXPECT_EQ(times(t, 250, 400), V({300}));
    // A longer list invalidates it.
    ASSERT_EQ(append_list(t, {measurement(400, 4), measurement(500, 5)}), 0);
    EXPECT_EQ(times(t, 450, 600), V({500}));
    EXPECT_EQ(times(t, 250, 400), V({250, 300, 400}));
    // A write into the past invalidates it too.
    ASSERT_EQ(append(t, measurement(600, 6)), 0);
    ASSERT_EQ(append(t, measurement(50, 7)), 0);
    measurement_behind(t, "00:09:20");
    EXPECT_EQ(times(t, 550, 700), V({560, 600}));
    EXPECT_EQ(db.broken, 0);
}

TEST_F(Records, WithoutChecksumsTheNewestMeasurementIsRead) {
    vqxdb_table_t *t = nullptr;
    ASSERT_NO_FATAL_FAILURE(two_written_one_behind(0, &t));
    EXPECT_EQ(times(t, 150, 300), V({150, 200}));
}

TEST_F(Records, OpenAlarmPeriodMarksTheNewestTimeUntilTheNextRecount) {
    // Periods left open stay open across this close.
    ASSERT_EQ(open(VQXDB_OPEN_KEEP_PERIODS), 0);
    vqxdb_table_t *t = table(15, "alarms", "x3.1|C||1|4||||0");
    ASSERT_EQ(append(t, period(1000, 1100, 1, 5)), 0);
    EXPECT_EQ(t->t_max, 1);
    EXPECT_EQ(t->t_min, 1000);
    // The same period continued: not new, still open.
    uint8_t not_new = 0;
    ASSERT_EQ(append(t, period(1000, 1200, 1, 5), &not_new), 0);
    EXPECT_EQ(not_new, 1);
    EXPECT_EQ(t->rec_count, 1);
    EXPECT_EQ(t->t_max, 1);
    std::string text = closed_isql(
        "SELECT CAST(t_max AS VARCHAR(30)) FROM tables WHERE id=" + std::to_string(t->id) + ";");
    EXPECT_NE(text.find("1-JAN-1970 0:00:01"), std::string::npos) << text;

    // The open closes the marked table's open period; its recount replaces the marker.
    ASSERT_EQ(open(), 0);
    t = vqxdb_table_find(&db, 15, "alarms");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->t_max, 1200);
    std::vector<bytes> rows = read(t, 0, 0, 95);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][8], 0);

    // An open period on a table that has a newest time: the recount runs in the same call.
    int32_t update_id = t->update_id;
    ASSERT_EQ(append(t, period(2000, 2100, 1, 6), &not_new), 0);
    EXPECT_EQ(not_new, 0);
    EXPECT_EQ(t->rec_count, 2);
    EXPECT_EQ(t->t_max, 2100);
    EXPECT_NE(t->update_id, update_id);

    // The next period ends the open one; the list path recounts in the same call as well.
    ASSERT_EQ(append_list(t, {period(3000, 3100, 1, 7)}), 0);
    EXPECT_EQ(t->t_max, 3100);
    EXPECT_EQ(t->rec_count, 3);
    rows = read(t, 0, 0, 95);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][8], 0);
    EXPECT_EQ(rows[2][8], 1);
    EXPECT_EQ(db.broken, 0);
}

TEST_F(Records, MeasurementListSkipsDuplicatesAndRecountsOnlyForThePast) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = table(2, "m", kRecordsInfo);
    ASSERT_EQ(append(t, measurement(1000, 1)), 0);
    int32_t update_id = t->update_id;
    std::vector<bytes> newer;
    for (int i = 1; i <= 100; i++)
        newer.push_back(measurement(1000 + i, i));
    ASSERT_EQ(append_list(t, newer), 0);
    EXPECT_EQ(t->update_id, update_id);
    EXPECT_EQ(t->rec_count, 101);
    EXPECT_EQ(t->t_max, 1100);

    // Another value at a stored time is skipped, the handle stays sound, the count is true.
    ASSERT_EQ(append_list(t, {measurement(1050, 99), measurement(1200, 5)}), 0);
    EXPECT_EQ(db.broken, 0);
    EXPECT_EQ(t->rec_count, 102);
    EXPECT_EQ(t->update_id, update_id);
    std::vector<bytes> rows = read(t, 1050, 1050, 9);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(get32(rows[0], 4), 50);
    uint8_t not_new = 0;
    ASSERT_EQ(append(t, measurement(1050, 98), &not_new), 0);
    EXPECT_EQ(not_new, 1);
    EXPECT_EQ(t->rec_count, 102);

    // One older record among newer ones: one new update id and a true count.
    ASSERT_EQ(append_list(t, {measurement(1300, 1), measurement(500, 2), measurement(1400, 3)}), 0);
    EXPECT_EQ(t->update_id, update_id + 1);
    EXPECT_EQ(t->rec_count, 105);
    EXPECT_EQ(t->t_min, 500);
    EXPECT_EQ(t->t_max, 1400);

    // A new time repeated within the list (the same value, another value) is stored once, with
    // its first value, and is no write into the past.
    ASSERT_EQ(append_list(t, {measurement(1500, 7), measurement(1500, 7), measurement(1500, 8),
                              measurement(1600, 1)}),
              0);
    EXPECT_EQ(db.broken, 0);
    EXPECT_EQ(t->rec_count, 107);
    EXPECT_EQ(t->t_max, 1600);
    EXPECT_EQ(t->update_id, update_id + 1);
    rows = read(t, 1500, 1500, 9);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(get32(rows[0], 4), 7);
}

// Messages and watering records pass through whole-row binding: an unknown time is stored as
// NULL and texts are cut to their field and column.
TEST_F(Records, UnknownTimesAndLongTextsOfMessagesAndWatering) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *sms = table(9, "sms");
    bytes r(198, 0);
    put32(r, 0, 1000);
    put32(r, 4, -1);
    put32(r, 8, -3);
    put32(r, 12, 42);
    memset(r.data() + 16, 'r', 21);  // no terminator in the field
    memset(r.data() + 37, 'x', 161); // no terminator in the field
    ASSERT_EQ(append_list(sms, {r}), 0);
    EXPECT_EQ(sms->rec_count, 1);
    std::vector<bytes> rows = read(sms, 0, 0, 198);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(get32(rows[0], 4), -1);
    EXPECT_EQ(get32(rows[0], 8), -3);
    EXPECT_EQ(get32(rows[0], 12), 42);
    EXPECT_EQ(text_at(rows[0], 16), std::string(20, 'r'));
    EXPECT_EQ(text_at(rows[0], 37), std::string(160, 'x'));
    // The single-record writer and the other list writers refuse an unknown time.
    EXPECT_EQ(append(sms, r), 87);
    vqxdb_table_t *mail = table(10, "mail");
    bytes m(435, 0);
    put32(m, 0, 1000);
    put32(m, 4, -1);
    EXPECT_EQ(append_list(mail, {m}), 87);
    EXPECT_EQ(mail->rec_count, 0);
    EXPECT_EQ(db.broken, 0);

    // Watering done: the device name fills its 81-byte field, the column holds 80.
    vqxdb_table_t *done = table(30, "water_done");
    bytes w(100, 0);
    put32(w, 0, 5000);
    put32(w, 4, 5600);
    memset(w.data() + 8, 'd', 81);
    w[89] = 3;
    put32(w, 90, -2); // kept as 16 bits, read back sign-extended
    w[94] = 0x34;
    w[95] = 0x12;
    put32(w, 96, 7);
    ASSERT_EQ(append_list(done, {w}), 0);
    rows = read(done, 0, 0, 100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(get32(rows[0], 4), 5600);
    EXPECT_EQ(text_at(rows[0], 8), std::string(80, 'd'));
    EXPECT_EQ(rows[0][89], 3);
    EXPECT_EQ(get32(rows[0], 90), -2);
    EXPECT_EQ(rows[0][94] | rows[0][95] << 8, 0x1234);
    EXPECT_EQ(get32(rows[0], 96), 7);

    // The watering plan's time column does not take NULL: the record is refused, the handle
    // stays whole.
    vqxdb_table_t *plan = table(29, "water_plan");
    bytes p(20, 0);
    put32(p, 0, -1);
    EXPECT_EQ(append_list(plan, {p}), 87);
    EXPECT_EQ(db.broken, 0);

    std::string text = closed_isql("SELECT COUNT(*), MAX(CHAR_LENGTH(recipient)), " +
                                   std::string("MAX(CHAR_LENGTH(text)) FROM ") + sql_table(sms) +
                                   " WHERE t_sent IS NULL;");
    EXPECT_NE(text.find(" 20 "), std::string::npos) << text;
    EXPECT_NE(text.find(" 160"), std::string::npos) << text;
}

TEST_F(Records, EventReadersDropOnlyConsecutiveRepeatedRows) {
    ASSERT_EQ(open(), 0);
    struct {
        int type;
        size_t size;
        const char *columns, *a, *b;
        size_t expect; // rows read of A, A, B, A at one time
    } cases[] = {
        {11, 103, "t,from_str,status,username", "'1.2.3.4',1,'ann'", "'1.2.3.4',2,'ann'", 3},
        {13, 359, "t,username,subject,event", "'ann','s','e'", "'bob','s','e'", 3},
        {14, 261, "t,event", "'started'", "'stopped'", 3},
        {18, 121, "t,type_str,sn,description,months,flags", "'p','1','d',12,0", "'p','2','d',12,0",
         3},
        {22, 287, "t,sender,recipient,text,description", "'1','2','x','d'", "'1','2','y','d'", 4},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.type);
        vqxdb_table_t *t = table(c.type, ("ev_" + std::to_string(c.type)).c_str());
        std::string ins =
            "INSERT INTO " + sql_table(t) + " (" + c.columns + ") VALUES ('1970-01-01 00:16:40',";
        for (const char *v : {c.a, c.a, c.b, c.a})
            behind_the_back(ins + v + ");");
        std::vector<bytes> rows = read(t, 0, 0, c.size);
        ASSERT_EQ(rows.size(), c.expect);
        EXPECT_EQ(rows[0], rows.back());
        EXPECT_EQ(get32(rows[0], 0), 1000);
    }
}

TEST_F(Records, KeyTablesReplaceTheStoredRowOnADuplicate) {
    ASSERT_EQ(open(), 0);
    // Info packs: an existing id with another span replaces type and times.
    vqxdb_table_t *packs = table(23, "packs");
    uint8_t not_new = 0;
    ASSERT_EQ(append(packs, info_pack(7, 1, 1000, 2000), &not_new), 0);
    EXPECT_EQ(not_new, 0);
    ASSERT_EQ(append(packs, info_pack(7, 2, 3000, 4000), &not_new), 0);
    EXPECT_EQ(not_new, 1);
    EXPECT_EQ(packs->rec_count, 1);
    std::vector<bytes> rows = read(packs, 0, 0, 14);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], info_pack(7, 2, 3000, 4000));
    EXPECT_EQ(packs->t_max, 4000);

    // Notes: the same id replaces name, device and times.
    vqxdb_table_t *notes = table(27, "notes");
    ASSERT_EQ(append(notes, note(1, "first", 500, 490, 510, "dev'1")), 0);
    ASSERT_EQ(append(notes, note(1, "it's second", 600, 590, 610, "dev'1"), &not_new), 0);
    EXPECT_EQ(not_new, 1);
    rows = read(notes, 0, 0, 160);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], note(1, "it's second", 600, 590, 610, "dev'1"));
    EXPECT_EQ(db.broken, 0);
}

TEST_F(Records, RangeDeletesKeepLaterPeriodsAndTakeNoteEntities) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *alarms = table(15, "alarms", "x3.1|C||1|4||||0");
    ASSERT_EQ(append(alarms, period(1200, 1300, 0, 1)), 0);
    ASSERT_EQ(append(alarms, period(1500, 2500, 0, 2)), 0);
    int32_t update_id = alarms->update_id;
    ASSERT_EQ(vqxdb_table_delete_range(&db, alarms, 1000, 2000), 0);
    std::vector<bytes> rows = read(alarms, 0, 0, 95);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(get32(rows[0], 0), 2001);
    EXPECT_EQ(get32(rows[0], 4), 2500);
    EXPECT_NE(alarms->update_id, update_id);
    EXPECT_EQ(alarms->rec_count, 1);

    // A note deleted by its time takes its entities; other notes keep theirs.
    vqxdb_table_t *notes = table(27, "n");
    vqxdb_table_t *entities = table(28, "n");
    for (int32_t id : {1, 2}) {
        bytes n(160, 0);
        put32(n, 0, id);
        put32(n, 68, id * 1000);
        ASSERT_EQ(append(notes, n), 0);
        bytes e(644, 0);
        put32(e, 0, id);
        put_text(e, 4, "k");
        ASSERT_EQ(append(entities, e), 0);
    }
    ASSERT_EQ(vqxdb_table_delete_range(&db, notes, 500, 1500), 0);

    // The whole range of a measurement table empties it.
    vqxdb_table_t *m = table(2, "m", kRecordsInfo);
    ASSERT_EQ(append_list(m, {measurement(10, 1), measurement(20, 2)}), 0);
    ASSERT_EQ(vqxdb_table_delete_range(&db, m, 0, 0), 0);
    EXPECT_EQ(m->rec_count, 0);
    EXPECT_EQ(m->t_min, 0);
    EXPECT_EQ(m->t_max, 0);

    std::string text = closed_isql("SELECT note_id FROM " + sql_table(entities) + ";");
    EXPECT_EQ(text.find(" 1"), std::string::npos) << text;
    EXPECT_NE(text.find(" 2"), std::string::npos) << text;
}

TEST_F(Records, TextAfterTheNewestTimeIsInsertedAndEarlierOnesAreNotDoubled) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = table(17, "texts");
    ASSERT_EQ(append(t, text_record(100, "it's")), 0);
    ASSERT_EQ(append(t, text_record(200, "b")), 0);
    ASSERT_EQ(append(t, text_record(200, "b")), 0);
    ASSERT_EQ(append(t, text_record(100, "it's")), 0);
    std::vector<bytes> rows = read(t, 0, 0, 259);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text_at(rows[0], 4), "it's");
    std::string text = closed_isql("SELECT COUNT(*) FROM " + sql_table(t) + ";");
    EXPECT_NE(text.find(" 2"), std::string::npos) << text;
}

} // namespace

namespace {

TEST_F(Records, ReadersTrimTextsAndReadChecksumsByWholeDays) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *texts = table(17, "texts");
    behind_the_back("INSERT INTO " + sql_table(texts) +
                    " (t,text) VALUES ('1970-01-01 00:01:40', '  padded  ');");
    std::vector<bytes> rows = read(texts, 0, 0, 259);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text_at(rows[0], 4), "padded");
    vqxdb_table_t *pairs = table(20, "pairs");
    behind_the_back("INSERT INTO " + sql_table(pairs) +
                    " (key_col,data_col) VALUES (' k ', ' d ');");
    rows = read(pairs, 0, 0, 512);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text_at(rows[0], 0), " k ");
    EXPECT_EQ(text_at(rows[0], 256), " d ");

    vqxdb_table_t *sums = table(21, "sums");
    auto sum = [](uint32_t id, uint64_t value, int32_t day) {
        bytes r(16, 0);
        memcpy(r.data(), &id, 4);
        memcpy(r.data() + 4, &value, 8);
        put32(r, 12, day);
        return r;
    };
    ASSERT_EQ(append(sums, sum(5, 0x0000000100000002ull, 86400)), 0);
    ASSERT_EQ(append(sums, sum(5, 7, 172800)), 0);
    // A new checksum of a stored day replaces the old one.
    ASSERT_EQ(append(sums, sum(5, 0x0000000100000002ull, 172800)), 0);
    rows = read(sums, 90000, 90001, 16);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], sum(5, 0x0000000100000002ull, 86400));
    rows = read(sums, 172800, 172800, 16);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], sum(5, 0x0000000100000002ull, 172800));
    std::string text = closed_isql("SELECT checksum_lo, checksum_hi FROM " + sql_table(sums) +
                                   " WHERE time_from='1970-01-02 00:00:00';");
    EXPECT_NE(text.find("           1            2"), std::string::npos) << text;
}

// A measurement read back holds the bytes of its letter only (an r value with 2 decimals).
TEST_F(Records, MeasurementCellsHoldOnlyTheirLettersBytes) {
    ASSERT_EQ(open(), 0);
    struct {
        const char *info;
        uint8_t in[5], out[5];
    } cases[] = {
        {"c3|x||1|4||||0", {0xFB, 0xEE, 0xEE, 0xEE, 0xEE}, {0xFB, 0, 0, 0, 0}},
        {"b3.1|x||1|4||||0", {0xC8, 0xEE, 0xEE, 0xEE, 0xEE}, {0xC8, 0, 0, 0, 0}},
        {"x3|x||1|4||||0", {0xFE, 0xFF, 0xEE, 0xEE, 0xEE}, {0xFE, 0xFF, 0, 0, 0}},
        {"w3|x||1|4||||0", {0x34, 0x12, 0xEE, 0xEE, 0xEE}, {0x34, 0x12, 0, 0, 0}},
        {"r3|x||1|4||||0", {0xD2, 0x04, 0, 0, 1}, {0xD2, 0x04, 0, 0, 2}},
        {"s3|x||1|4||||0", {0xFF, 0xFF, 0xFF, 0xFF, 0xEE}, {0xFF, 0xFF, 0xFF, 0xFF, 0}},
    };
    int n = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.info);
        vqxdb_table_t *t = table(2, ("m" + std::to_string(n++)).c_str(), c.info);
        bytes r(9, 0);
        put32(r, 0, 1000);
        memcpy(r.data() + 4, c.in, 5);
        ASSERT_EQ(append_list(t, {r}), 0);
        put32(r, 0, 2000);
        ASSERT_EQ(append(t, r), 0);
        std::vector<bytes> rows = read(t, 0, 0, 9);
        ASSERT_EQ(rows.size(), 2u);
        for (const bytes &got : rows)
            EXPECT_EQ(bytes(got.begin() + 4, got.end()), bytes(c.out, c.out + 5));
    }
}

} // namespace

namespace {

// While older files are brought up to date the alarm events are read in the layout of their
// schema version.
TEST_F(Records, AlarmEventsAreReadInTheLayoutOfOlderSchemas) {
    ASSERT_EQ(open(), 0);
    vqxdb_fdb_t *c = static_cast<vqxdb_fdb_t *>(db.context);
    vqxdb_table_t *now = table(8, "events");
    bytes ev(1015, 0);
    put32(ev, 0, 1000);
    ev[4] = 3;
    put_text(ev, 5, "high");
    put_text(ev, 261, "too warm");
    put32(ev, 1011, 77);
    ASSERT_EQ(append_list(now, {ev}), 0);
    c->version = 18;
    put32(ev, 0, 2000);
    ASSERT_EQ(append_list(now, {ev}), 0);
    std::vector<bytes> rows = read(now, 0, 0, 1015);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text_at(rows[1], 5), "high");
    EXPECT_EQ(get32(rows[0], 1011), 0); // not read before version 19
    c->version = 20;
    rows = read(now, 0, 0, 1015);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(get32(rows[0], 1011), 77);
    EXPECT_EQ(get32(rows[1], 1011), 0); // not written before version 19

    vqxdb_table_t *old = table(8, "old_events");
    behind_the_back("DROP TABLE " + sql_table(old) + ";");
    behind_the_back("CREATE TABLE " + sql_table(old) +
                    " (t TIMESTAMP, duration INTEGER, type SMALLINT, description VARCHAR(256));");
    behind_the_back("INSERT INTO " + sql_table(old) +
                    " VALUES ('1970-01-01 00:16:40', 60, 2, 'door open');");
    c->version = 14;
    rows = read(old, 0, 0, 1015);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(get32(rows[0], 0), 1000);
    EXPECT_EQ(text_at(rows[0], 261), "door open");
    EXPECT_EQ(rows[0][4], 0);
    c->version = 20;
    EXPECT_EQ(db.broken, 0);
}

} // namespace

namespace {

// A measurement of a float value, and the float a record holds.
bytes float_measurement(int32_t t, float v) {
    bytes r(9, 0);
    put32(r, 0, t);
    memcpy(r.data() + 4, &v, 4);
    return r;
}

// An alarm period of a float variable.
bytes float_period(int32_t start, int32_t end, float v) {
    bytes r = period(start, end, 0, 0);
    memcpy(r.data() + 10, &v, 4);
    return r;
}

uint32_t float_bits(const uint8_t *cell) {
    uint32_t b;
    memcpy(&b, cell, 4);
    return b;
}

uint32_t bits_of(float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    return b;
}

// Floats of every size keep their bits through the single-record writer and the list writer:
// the value is bound, not printed into the statement.
TEST_F(Records, FloatValuesKeepTheirBitsOnBothPaths) {
    ASSERT_EQ(open(), 0);
    const float values[] = {1e-30f, -1e-30f, FLT_MAX, -FLT_MAX, FLT_MIN, 21.3f, 123456.789f, 0.0f};
    vqxdb_table_t *single = table(2, "single", "f|x||1|4||||0");
    vqxdb_table_t *listed = table(2, "listed", "f|x||1|4||||0");
    std::vector<bytes> list;
    int32_t t = 1000;
    for (float v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(append(single, float_measurement(t, v)), 0);
        list.push_back(float_measurement(t, v));
        t += 10;
    }
    ASSERT_EQ(append_list(listed, list), 0);
    EXPECT_EQ(db.broken, 0);
    for (vqxdb_table_t *tab : {single, listed}) {
        std::vector<bytes> rows = read(tab, 0, 0, 9);
        ASSERT_EQ(rows.size(), std::size(values)) << tab->name;
        for (size_t i = 0; i < rows.size(); i++)
            EXPECT_EQ(float_bits(rows[i].data() + 4), bits_of(values[i]))
                << tab->name << " " << values[i];
    }
    // An alarm period keeps its value as well, and a delete finds the period by it.
    vqxdb_table_t *periods = table(15, "periods", "f|x||1|4||||0");
    bytes p = float_period(1000, 1100, 1e-30f);
    ASSERT_EQ(append(periods, p), 0);
    std::vector<bytes> stored = read(periods, 0, 0, 95);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(float_bits(stored[0].data() + 10), bits_of(1e-30f));
    ASSERT_EQ(vqxdb_delete_record(&db, 15, "periods", p.data()), 0);
    EXPECT_TRUE(read(periods, 0, 0, 95).empty());
    // From outside: the tiny values are not zero, the largest is the largest float.
    std::string ids = std::to_string(single->id) + "," + std::to_string(listed->id);
    std::string text =
        closed_isql("SELECT 'tiny=' || COUNT(*) FROM table" + std::to_string(single->id) +
                    " WHERE v <> 0 AND ABS(v) < 1e-29;\nSELECT 'huge=' || COUNT(*) FROM table" +
                    std::to_string(listed->id) + " WHERE ABS(v) > 3.4e38;");
    EXPECT_NE(text.find("tiny=3"), std::string::npos) << text; // 1e-30, -1e-30, FLT_MIN
    EXPECT_NE(text.find("huge=2"), std::string::npos) << text;
}

// A float that is NaN or infinite is no reading. A table whose info string has its invalid
// marker in force (flags bit 2) stores the marker instead, which reads back as an invalid
// reading; a table without one cannot represent it, and the record alone is refused with 87.
// Either way the handle stays whole and the record's neighbours are written.
TEST_F(Records, FloatsThatAreNoReadingBecomeTheMarkerOrAreRefused) {
    ASSERT_EQ(open(), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const uint32_t kDefaultMarker = 0x49742410; // 1000001.0
    struct {
        const char *info;
        float v;
        int rc;
        uint32_t stored;
    } cases[] = {
        {"f|x||1|4||||4", nan, 0, kDefaultMarker},
        {"f|x||1|4||||4", inf, 0, kDefaultMarker},
        {"f|x||1|4||||4", -inf, 0, kDefaultMarker},
        {"f|x||1|4|||42c80000|4", nan, 0, 0x42c80000}, // a marker of its own: 100.0
        {"f|x||1|4||||0", nan, 87, 0},                 // the marker is not in force
        {"f|x||1|4||||0", -inf, 87, 0},
        {"f|x||1|4|||7fc00000|4", inf, 87, 0}, // a marker that is no number itself
    };
    int n = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.info) + " " + std::to_string(c.v));
        std::string name = "f" + std::to_string(n++);
        vqxdb_table_t *single = table(2, (name + "s").c_str(), c.info);
        vqxdb_table_t *listed = table(2, (name + "l").c_str(), c.info);
        EXPECT_EQ(append(single, float_measurement(1000, c.v)), c.rc);
        EXPECT_EQ(vqxdb_table_append(&db, single, float_measurement(1000, c.v).data()), c.rc);
        EXPECT_EQ(append_list(listed, {float_measurement(900, 5.0f), float_measurement(1000, c.v),
                                       float_measurement(1100, 5.0f)}),
                  c.rc);
        EXPECT_EQ(db.broken, 0);
        std::vector<bytes> one = read(single, 0, 0, 9);
        std::vector<bytes> three = read(listed, 0, 0, 9);
        if (c.rc == 0) {
            ASSERT_EQ(one.size(), 1u);
            EXPECT_EQ(float_bits(one[0].data() + 4), c.stored);
            ASSERT_EQ(three.size(), 3u);
            EXPECT_EQ(float_bits(three[1].data() + 4), c.stored);
        } else {
            EXPECT_TRUE(one.empty());
            EXPECT_EQ(single->rec_count, 0);
            ASSERT_EQ(three.size(), 2u); // the neighbours
            EXPECT_EQ(get32(three[0], 0), 900);
            EXPECT_EQ(get32(three[1], 0), 1100);
            EXPECT_EQ(listed->rec_count, 2);
        }
    }
}

// Buffered alarm periods, one of them NaN: with the marker in force all are written (the NaN as
// the marker); without, the NaN one is refused when it is buffered, and its neighbours are
// written by the flush.
TEST_F(Records, BufferedAlarmPeriodWithANaNValueLeavesTheOthersWritten) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        const char *info;
        int rc;
        size_t stored;
    } cases[] = {{"f|x||1|4||||4", 0, 3}, {"f|x||1|4||||0", 87, 2}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.info);
        ASSERT_EQ(open(VQXDB_OPEN_KEEP_PERIODS), 0);
        EXPECT_EQ(vqxdb_alarm_period_append(&db, "p", c.info, float_period(1000, 1100, 1.5f).data(),
                                            true),
                  0);
        EXPECT_EQ(
            vqxdb_alarm_period_append(&db, "p", c.info, float_period(2000, 2100, nan).data(), true),
            c.rc);
        EXPECT_EQ(vqxdb_alarm_period_append(&db, "p", c.info, float_period(3000, 3100, 2.5f).data(),
                                            true),
                  0);
        EXPECT_EQ(vqxdb_buffer_flush(&db, nullptr), 0);
        EXPECT_EQ(db.broken, 0);
        EXPECT_EQ(vqxdb_close(&db), 0);
        ASSERT_EQ(open(VQXDB_OPEN_KEEP_PERIODS), 0);
        vqxdb_table_t *t = vqxdb_table_find(&db, 15, "p");
        ASSERT_NE(t, nullptr);
        std::vector<bytes> rows = read(t, 0, 0, 95);
        ASSERT_EQ(rows.size(), c.stored);
        EXPECT_EQ(float_bits(rows.back().data() + 10), bits_of(2.5f));
        if (c.stored == 3) {
            EXPECT_EQ(float_bits(rows[1].data() + 10), 0x49742410u);
        }
        // The next case starts on a new file.
        ASSERT_EQ(vqxdb_table_delete(&db, t), 0);
        vqxdb_close(&db);
    }
}

// A time outside [0, 2^31) means nothing to a table (a message not sent yet, -1 in t_sent, is
// the one time that does): such a record is refused with 87 before any statement, on both
// paths, and the records around it in a list are written.
TEST_F(Records, NegativeTimesAreRefusedWithoutBreakingTheHandle) {
    ASSERT_EQ(open(), 0);
    struct {
        int type;
        const char *column;
        int32_t time;
    } cases[] = {
        {2, "t", -5},          {17, "t", -1},         {8, "t", -86400},       {29, "t", -1},
        {29, "t", -7},         {30, "time_to", -1},   {25, "time_start", -3}, {23, "time_from", -2},
        {27, "time_to", -100}, {15, "time_end", -60}, {9, "t_sent", -2},      {24, "t", INT32_MIN},
    };
    const int32_t base = 1700000000;
    int n = 0;
    std::string counts;
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.column + " " + std::to_string(c.time));
        const vqxdb_type_row_t *td = vqxdb_fdb_type_find(c.type);
        ASSERT_NE(td, nullptr);
        const vqxdb_field_t *f = vqxdb_type_field(td, c.column);
        ASSERT_NE(f, nullptr);
        std::string name = "neg" + std::to_string(n++);
        vqxdb_table_t *t =
            table(c.type, name.c_str(), c.type == 2 || c.type == 15 ? kRecordsInfo : nullptr);
        bytes bad = sample_record(*td, 2, base);
        put32(bad, f->offset, c.time);
        EXPECT_EQ(append(t, bad), 87);
        EXPECT_EQ(db.broken, 0);
        EXPECT_EQ(append_list(t, {sample_record(*td, 1, base), bad, sample_record(*td, 3, base)}),
                  87);
        EXPECT_EQ(db.broken, 0);
        EXPECT_EQ(read(t, 0, 0, static_cast<size_t>(td->record_size)).size(), 2u);
        EXPECT_EQ(t->rec_count, 2);
        // The readers never return a time before 0: the file is asked from outside.
        counts += "SELECT '" + name + "=' || COUNT(*) FROM " + sql_table(t) + ";\n";
    }
    // The unsent message is written by its list writer.
    const vqxdb_type_row_t *sms = vqxdb_fdb_type_find(9);
    vqxdb_table_t *t = table(9, "unsent");
    bytes unsent = sample_record(*sms, 1, base);
    put32(unsent, 4, -1);
    EXPECT_EQ(append_list(t, {unsent}), 0);
    std::vector<bytes> rows = read(t, 0, 0, 198);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(get32(rows[0], 4), -1);
    std::string text = closed_isql(counts);
    for (int i = 0; i < n; i++)
        EXPECT_NE(text.find("neg" + std::to_string(i) + "=2 "), std::string::npos) << text;
}

// Durations (D) and times (T) are 32-bit integers in an INTEGER column: written singly and in
// lists, read back, and covered by the day checksums like any other letter.
TEST_F(Records, DurationAndTimeLettersAreWrittenReadAndChecksummed) {
    ASSERT_EQ(open(0, 1), 0);
    const int32_t day = 1599955200;
    int n = 0;
    for (const char *info : {"D|s||59|4||||0", "T|||36|4||||16"}) {
        SCOPED_TRACE(info);
        vqxdb_table_t *t = table(2, ("dt" + std::to_string(n++)).c_str(), info);
        bytes a = measurement(day + 10, 0), b = measurement(day + 20, 0),
              c = measurement(day + 86400 + 30, 0);
        put32(a, 4, 86399);
        put32(b, 4, 1700000000);
        put32(c, 4, 7);
        EXPECT_EQ(append(t, a), 0);
        EXPECT_EQ(t->rec_count, 1);
        EXPECT_EQ(append_list(t, {b, c}), 0);
        EXPECT_EQ(t->rec_count, 3);
        EXPECT_EQ(db.broken, 0);
        std::vector<bytes> rows = read(t, 0, 0, 9);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(get32(rows[0], 4), 86399);
        EXPECT_EQ(get32(rows[1], 4), 1700000000);
        EXPECT_EQ(get32(rows[2], 4), 7);
        // Both days have their checksum rows and verify clean.
        list_t out, days;
        list_init(&out, true);
        list_init(&days, true);
        EXPECT_EQ(vqxdb_table_read(&db, t, 0, 0, &out, &days), 0);
        EXPECT_EQ(list_count(&days), 0u);
        list_destroy(&out);
        list_destroy(&days);
        size_t rows_of_t = 0;
        for (const bytes &r : read(vqxdb_table_find(&db, 21, "checksum"), 0, 0, 16))
            if (static_cast<uint32_t>(get32(r, 0)) == t->id) rows_of_t++;
        EXPECT_EQ(rows_of_t, 2u);
    }
}

} // namespace
