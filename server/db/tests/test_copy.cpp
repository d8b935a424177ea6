// Copying a time range from one database into another and comparing two databases: between two
// real Firebird files (checked from outside with isql-fb), and on the scripted "mem:" backend
// where spans, packs, notes, progress, cancellation and failures are easier to set up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/list.h"
#include "db/copy.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "support_fdb.h"
#include "support_memdb.h"
#include "vqx_test.h"

namespace {

using memdb::record;

using fdb_test::get32;
using fdb_test::put32;
using fdb_test::put_text;

// Builds a 72-byte type 25 record: span start at 0, span end at 4, then two text fields at 8 and
// 40. The 64 bytes from offset 8 on don't depend on the span, which lets a test compare them apart
// from the times.
record lock_record(int32_t start, int32_t end, const char *sn) {
    record r(72, 0);
    put32(r, 0, start);
    put32(r, 4, end);
    put_text(r, 8, "meter");
    put_text(r, 40, sn);
    return r;
}

// Status 1 stands for a period still open and 0 for a closed one, as the cases below use it. The
// end time is written in both states, so an open period carries an end that may differ from that
// of its closed counterpart.
record period_record(int32_t start, int32_t end, uint8_t status) {
    record r(95, 0);
    put32(r, 0, start);
    put32(r, 4, end);
    r[8] = status;
    r[9] = 2;
    r[10] = 0x2a;
    put_text(r, 15, "temp");
    return r;
}

// The span sits at offsets 6 and 10, not directly behind the id. The id at 0 is what the entries
// of a type 24 table refer to with their own pack id.
record info_pack_record(int32_t id, int32_t from, int32_t to) {
    record r(14, 0);
    put32(r, 0, id);
    r[4] = 3;
    put32(r, 6, from);
    put32(r, 10, to);
    return r;
}

// An entry holds its own time at 0 and the id of its pack at 4; mem_get_pack selects by the
// latter. Key and data are both text, so a time stored under a key such as "time_from" is written
// as decimal digits.
record pack_record(int32_t t, int32_t pack_id, const char *key, const char *data) {
    record r(328, 0);
    put32(r, 0, t);
    put32(r, 4, pack_id);
    put_text(r, 8, key);
    put_text(r, 72, data);
    return r;
}

// The same time goes to offsets 68 and 72, and offset 76 gets a time 60 seconds later.
record note_record(int32_t id, int32_t t) {
    record r(160, 0);
    put32(r, 0, id);
    put_text(r, 4, "note");
    put32(r, 68, t);
    put32(r, 72, t);
    put32(r, 76, t + 60);
    return r;
}

// Has no time of its own: offset 0 holds the id of the note it belongs to, which is why a time
// range can't select these records directly.
record note_entity_record(int32_t note_id, const char *key, const char *data) {
    record r(644, 0);
    put32(r, 0, note_id);
    put_text(r, 4, key);
    put_text(r, 132, data);
    return r;
}

record event_record(int32_t t, const char *text) {
    record r(359, 0);
    put32(r, 0, t);
    put_text(r, 4, "admin");
    put_text(r, 37, "subject");
    put_text(r, 102, text);
    return r;
}

TEST(RecordEqual, SpansAreComparedCutToTheRange) {
    struct {
        const char *what;
        int type;
        // The order matters: a is the side that should hold the record and b the one looked for. A
        // lock 100..900 as a covers 300..400 as b, while the swapped pair is unequal.
        record a, b;
        // A bound of 0 sets no limit on that side: with 200 and 0 a span ending at 900 keeps its
        // end.
        int32_t from, to;
        bool equal;
    } cases[] = {
        {"identical measurements", 2, memdb::data_record(100, 5), memdb::data_record(100, 5), 0, 0,
         true},
        {"another value", 2, memdb::data_record(100, 5), memdb::data_record(100, 6), 0, 0, false},
        {"lock cut at copy equals its source", 25, lock_record(200, 500, "A1"),
         lock_record(100, 900, "A1"), 200, 500, true},
        {"lock copied with an open end", 25, lock_record(200, 900, "A1"),
         lock_record(100, 900, "A1"), 200, 0, true},
        {"wider lock covers the narrower one", 25, lock_record(100, 900, "A1"),
         lock_record(300, 400, "A1"), 0, 0, true},
        {"narrower lock does not cover", 25, lock_record(300, 400, "A1"),
         lock_record(100, 900, "A1"), 0, 0, false},
        {"lock of another device", 25, lock_record(200, 500, "A1"), lock_record(100, 900, "B2"),
         200, 500, false},
        {"closed period equals the open one", 15, period_record(100, 800, 0),
         period_record(100, 700, 1), 0, 0, true},
        {"a period starting later does not cover", 15, period_record(150, 800, 1),
         period_record(100, 800, 1), 0, 0, false},
        {"info pack cut to the range", 23, info_pack_record(7, 200, 300),
         info_pack_record(7, 100, 300), 200, 0, true},
        {"info pack of another id", 23, info_pack_record(7, 200, 300),
         info_pack_record(8, 200, 300), 0, 0, false},
        {"pack start raised to the range", 24, pack_record(250, 7, "time_from", "200"),
         pack_record(250, 7, "time_from", "100"), 200, 0, true},
        {"pack end lowered to the range", 24, pack_record(250, 7, "time_to", "500"),
         pack_record(250, 7, "time_to", "900"), 0, 500, true},
        {"pack start within the range stays", 24, pack_record(250, 7, "time_from", "300"),
         pack_record(250, 7, "time_from", "250"), 200, 0, false},
        {"other pack keys are compared as they are", 24, pack_record(250, 7, "name", "200"),
         pack_record(250, 7, "name", "100"), 200, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One size is passed for both records, so a and b of a case must have the same length;
        // building both with the same helper ensures that.
        EXPECT_EQ(vqxdb_record_equal(c.type, c.a.data(), c.b.data(), static_cast<int>(c.a.size()),
                                     c.from, c.to),
                  c.equal);
    }
}

// The "mem:" backend with the pack and note-entity lookups, and a reader that selects locks by
// their span (as the Firebird reader does) instead of by their start.
vqxdb_ops_t g_ops;

// Scans the stored table for records whose 32-bit value at id_offset equals id. Finding nothing is
// no error: the answer is still 0 and out stays as it was, so a caller has to look at the list to
// learn that a parent has no children.
int mem_get_children(vqxdb_t *db, vqxdb_table_t *t, int type, size_t id_offset, uint32_t id,
                     list_t *out) {
    for (const record &r : memdb::records(vqxdb_get_path(db), type, t->name)) {
        // The stored value is read as signed, so the unsigned id is cast to match; ids above
        // INT32_MAX then compare by their bit pattern.
        if (get32(r.data(), id_offset) != static_cast<int32_t>(id)) continue;
        // Every match is handed out as its own malloc block, so the entries in out stay valid when
        // the store changes or the temporary records are gone.
        void *copy = malloc(r.size());
        memcpy(copy, r.data(), r.size());
        list_append(out, copy);
    }
    return 0;
}

// Offset 4 is where pack_record puts the pack id; offset 0 holds the entry's time and would select
// the wrong records.
int mem_get_pack(vqxdb_t *db, vqxdb_table_t *t, uint32_t id, const char *, list_t *out, intptr_t) {
    return mem_get_children(db, t, 24, 4, id, out);
}

int mem_get_note_entity(vqxdb_t *db, vqxdb_table_t *t, uint32_t id, const char *, list_t *out,
                        intptr_t) {
    return mem_get_children(db, t, 28, 0, id, out);
}

// Other types, and a null table, are passed on to the stock reader, which keeps scripted read
// failures working for them. Locks are handled here, and cks is left untouched for them.
int mem_read(vqxdb_t *db, vqxdb_table_t *t, int32_t from, int32_t to, list_t *out, list_t *cks) {
    if (t == nullptr || t->type != 25) return memdb::ops.table_read(db, t, from, to, out, cks);
    for (const record &r : memdb::records(vqxdb_get_path(db), 25, t->name)) {
        // Keeps a lock that overlaps the range at all. For the lock 100..900 and the range
        // 200..500, neither 100 > 500 nor 900 < 200 holds, so it is returned although it starts
        // before the range. With to at 0 the first test is off and the range has no upper end.
        if ((to > 0 && get32(r.data(), 0) > to) || get32(r.data(), 4) < from) continue;
        void *copy = malloc(r.size());
        memcpy(copy, r.data(), r.size());
        list_append(out, copy);
    }
    return 0;
}

// Runs the copy between two handles on the "mem:" backend. The paths src_loc and dst_loc serve
// twice: as the location each handle opens and as the key under which tables are added to the
// store and read back from it.
class MemCopy : public ::testing::Test {
  protected:
    vqx_test::temp_dir dir{"vqxcopy"};
    vqxdb_t src{}, dst{};
    std::string src_loc, dst_loc;

    void SetUp() override {
        memdb::reset();
        // The stock operations are copied first and three entries replaced afterwards; the other
        // way round the assignment would wipe the replacements. g_ops lives at namespace scope
        // because its address is registered and must outlive the fixture object.
        g_ops = memdb::ops;
        g_ops.table_get_pack = mem_get_pack;
        g_ops.table_get_note_entity = mem_get_note_entity;
        g_ops.table_read = mem_read;
        vqxdb_register_extra_backend(&g_ops);
        vqxdb_init(&src);
        vqxdb_init(&dst);
        src_loc = (dir.path() / "src").string();
        dst_loc = (dir.path() / "dst").string();
        ASSERT_EQ(vqxdb_open(&src, ("mem:" + src_loc).c_str(), 0, nullptr, 0), 0);
        ASSERT_EQ(vqxdb_open(&dst, ("mem:" + dst_loc).c_str(), 0, nullptr, 0), 0);
    }
    // The handles are closed while the backend is still registered; only then is the registration
    // withdrawn.
    void TearDown() override {
        vqxdb_close(&src);
        vqxdb_close(&dst);
        vqxdb_register_extra_backend(nullptr);
    }
    // Two empty databases again, for the next case of a table.
    void fresh() {
        // Table pointers from before this call belong to a closed handle and must not be used
        // again; tests fetch new ones from add(). Scripted state goes too, as SetUp resets the
        // backend.
        TearDown();
        std::filesystem::remove(src_loc);
        std::filesystem::remove(dst_loc);
        SetUp();
    }
    // Replaces the destination alone. There is no memdb::reset here, so the source's records, its
    // table pointers and any fields a test has changed in them carry over from case to case.
    void fresh_dst() {
        vqxdb_close(&dst);
        std::filesystem::remove(dst_loc);
        ASSERT_EQ(vqxdb_open(&dst, ("mem:" + dst_loc).c_str(), 0, nullptr, 0), 0);
    }

    vqxdb_table_t *add(vqxdb_t *db, int type, const std::string &name,
                       const std::vector<record> &recs, const std::string &info = "") {
        // The location follows from the handle's address: &src selects the source and anything
        // else the destination. The returned table can be adjusted or passed to the copy.
        return memdb::add_table(db, db == &src ? src_loc : dst_loc, type, name, info, recs);
    }
    std::vector<record> in_dst(int type, const std::string &name) {
        // Reads the store by path instead of through the dst handle, so the check doesn't depend
        // on the reading code that the copy itself uses.
        return memdb::records(dst_loc, type, name);
    }
};

const char *const kCopyInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// Both ends are included, and the value is the time divided by 10: 100 to 1000 in steps of 100
// gives ten records with the values 10 to 100. Two calls thus agree on the value at any time they
// share. The step must be positive, or the loop would not end as intended.
std::vector<record> measurements(int32_t first, int32_t last, int32_t step) {
    std::vector<record> out;
    for (int32_t t = first; t <= last; t += step)
        out.push_back(memdb::data_record(t, static_cast<int16_t>(t / 10)));
    return out;
}

TEST_F(MemCopy, SerialNumberLockIsCutToTheCopiedRange) {
    struct {
        // The first case cuts both ends, the second has no upper bound and keeps the end 900, and
        // the third is wider than the lock, which must not be stretched to 50..1000.
        int32_t from, to, start, end;
    } cases[] = {{200, 500, 200, 500}, {200, 0, 200, 900}, {50, 1000, 100, 900}};
    vqxdb_table_t *t = add(&src, 25, "meter_1", {lock_record(100, 900, "A1")});
    t->t_max = 900; // the span's end, as a store that knows locks answers
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        // Without an empty destination the locks of earlier cases would still be there and the
        // single-record check below would fail.
        fresh_dst();
        ASSERT_EQ(vqxdb_copy(&dst, &src, t, c.from, c.to, false, nullptr), 0);
        auto got = in_dst(25, "meter_1");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(get32(got[0].data(), 0), c.start);
        EXPECT_EQ(get32(got[0].data(), 4), c.end);
        // Compares the two text fields: cutting the span may change the times and nothing else.
        EXPECT_EQ(memcmp(got[0].data() + 8, lock_record(0, 0, "A1").data() + 8, 64), 0);
    }
    // The source keeps its own span.
    EXPECT_EQ(get32(memdb::records(src_loc, 25, "meter_1")[0].data(), 0), 100);
}

TEST_F(MemCopy, ExportGetsOnlyRecordsItDoesNotHaveYet) {
    add(&src, 2, "temp", measurements(100, 1000, 100), kCopyInfo);
    add(&dst, 2, "temp", measurements(100, 500, 100), kCopyInfo);
    // A null table means all tables of the source. The destination already holds five of the ten
    // records, so appending blindly would leave 15.
    ASSERT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, false, nullptr), 0);
    auto got = in_dst(2, "temp");
    ASSERT_EQ(got.size(), 10u);
    // Expecting exactly 100, 200 and so on up to 1000 proves order, completeness and the absence
    // of duplicates in one pass.
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(get32(got[i].data(), 0), static_cast<int32_t>(100 * (i + 1)));
    uint8_t same = 0;
    EXPECT_EQ(vqxdb_compare(&dst, &src, 0, 0, &same, nullptr), 0);
    EXPECT_EQ(same, 1);
}

// A pack or note table is judged as a whole, not record by record: pack 1100 has no entry, yet it
// is copied because pack 1000 in the same table has some. Entries of packs that aren't in the
// table, such as 999, stay behind.
TEST_F(MemCopy, InfoPacksAndNotesTravelWithTheirEntriesOrNotAtAll) {
    struct {
        const char *what;
        // A child type of 0 means that the source gets no child table at all, which differs from a
        // child table without matching entries.
        int parent, child;
        std::vector<record> parents, children;
        size_t parents_copied, children_copied;
    } cases[] = {
        {"packs with entries",
         23,
         24,
         {info_pack_record(1000, 1000, 1050), info_pack_record(1100, 1100, 0)},
         {pack_record(1000, 1000, "time_from", "1000"), pack_record(1000, 1000, "k", "v"),
          pack_record(999, 999, "k", "other pack")},
         2,
         2},
        {"packs without entries",
         23,
         24,
         {info_pack_record(1000, 1000, 1050)},
         {pack_record(999, 999, "k", "other pack")},
         0,
         0},
        {"packs without an entry table", 23, 0, {info_pack_record(1000, 1000, 1050)}, {}, 0, 0},
        {"notes with entities",
         27,
         28,
         {note_record(1000, 1000), note_record(1200, 1200)},
         {note_entity_record(1200, "text", "hello")},
         2,
         1},
        {"notes without entities", 27, 28, {note_record(1000, 1000)}, {}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        vqxdb_table_t *t = add(&src, c.parent, "job", c.parents);
        if (c.child != 0) add(&src, c.child, "job", c.children);
        // Only the parent table is named here, so whatever arrives in the child table was brought
        // along by the copy itself.
        ASSERT_EQ(vqxdb_copy(&dst, &src, t, 0, 0, false, nullptr), 0);
        EXPECT_EQ(in_dst(c.parent, "job").size(), c.parents_copied);
        if (c.child != 0) {
            EXPECT_EQ(in_dst(c.child, "job").size(), c.children_copied);
        }
    }
}

// Passed as the callback's user data; it collects the reported percentages in call order and picks
// the call that cancels.
struct progress_state {
    std::vector<int> percents;
    size_t cancel_at = 0; // answer the cancel code on this call (1-based), 0: never
};

int copy_progress(void *user, int code, int a, int b, void *ptr) {
    auto s = static_cast<progress_state *>(user);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ptr, nullptr);
    s->percents.push_back(a);
    // The percentage is stored before this test, so the cancelling call appears in the list as
    // well. The size is at least 1 here, which is why a cancel_at of 0 never matches.
    return s->percents.size() == s->cancel_at ? VQXDB_E_CANCELLED : 0;
}

// Ten tables share the span 10 to 20, so table i reports 10 + i * 10 / 10. The fourth call, with
// 13, cancels before its table is touched, which leaves ev0 to ev2 in the destination.
TEST_F(MemCopy, ProgressRunsOverTheTablesAndCancelStopsAtTheNextTable) {
    for (int i = 0; i < 10; i++)
        add(&src, 13, "ev" + std::to_string(i), {event_record(1000 + i, "login")});
    progress_state ps;
    ps.cancel_at = 4;
    vqxdb_copy_progress_t p{copy_progress, &ps, 10, 20};
    EXPECT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, false, &p), VQXDB_E_CANCELLED);
    EXPECT_EQ(ps.percents, (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(vqxdb_table_count(&dst), 3u);
    EXPECT_EQ(in_dst(13, "ev2").size(), 1u);

    // Without user data the callback is not called; with first >= last it reports first.
    ps = progress_state{};
    // copy_progress dereferences its user data, so a call with null would crash the test rather
    // than go unnoticed.
    vqxdb_copy_progress_t silent{copy_progress, nullptr, 0, 100};
    EXPECT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, false, &silent), 0);
    EXPECT_TRUE(ps.percents.empty());
    vqxdb_copy_progress_t flat{copy_progress, &ps, 50, 50};
    EXPECT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, false, &flat), 0);
    // One report per table is expected even though the copy before this one has already brought
    // every record over.
    EXPECT_EQ(ps.percents, std::vector<int>(10, 50));

    // The comparison reports and cancels the same way.
    ps = progress_state{};
    ps.cancel_at = 2;
    uint8_t same = 1;
    vqxdb_copy_progress_t cp{copy_progress, &ps, 0, 100};
    EXPECT_EQ(vqxdb_compare(&dst, &src, 0, 0, &same, &cp), VQXDB_E_CANCELLED);
    // Here the span is 0 to 100, so ten tables advance by 10 each and the second call, with 10,
    // cancels.
    EXPECT_EQ(ps.percents, (std::vector<int>{0, 10}));
}

// The code scripted for an operation has to come back from the copy unchanged.
TEST_F(MemCopy, FailureEndsTheCopyAndWrittenRecordsStay) {
    for (int i = 0; i < 3; i++)
        add(&src, 13, "ev" + std::to_string(i), {event_record(1000 + i, "login")});
    struct {
        const char *op;
        int code;
        // The refused append is itself recorded, hence 1 in that case. It would be 3 if the copy
        // went on to the other two tables after the failure.
        size_t lists_appended;
    } cases[] = {{"table_open", 8, 0}, {"table_append_list", 31, 1}, {"table_read", 13, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        // Failures and recorded lists persist between cases; left in place, an earlier failure
        // would end the next copy before it reaches the operation under test.
        memdb::script().failures.clear();
        memdb::script().appended_lists.clear();
        memdb::script().failures[c.op] = c.code;
        EXPECT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, false, nullptr), c.code);
        EXPECT_EQ(memdb::script().appended_lists.size(), c.lists_appended);
    }
    memdb::script().failures.clear();
    // The destination is not left locked.
    EXPECT_EQ(sys_mutex_lock(memdb::lock_of(&dst)), 0);
    EXPECT_EQ(sys_mutex_unlock(memdb::lock_of(&dst)), 0);
}

TEST_F(MemCopy, TablesOutsideTheRangeAreSkipped) {
    add(&src, 13, "events", {event_record(1000, "a"), event_record(2000, "b")});
    // The span 100..150 is deliberately at odds with the t_max of 1 set below. Read as a plain end
    // time, 1 would lie before the start 1500 of a later case, where the table is nevertheless
    // expected in the destination.
    vqxdb_table_t *open_period = add(&src, 15, "temp", {period_record(100, 150, 1)}, kCopyInfo);
    open_period->t_max = 1; // an open period in a list taken over from a server

    struct {
        int32_t from, to;
        // With false, tables aren't skipped by their span, but that doesn't make each of them
        // appear: events has no record in 3000..4000 and is still absent from the destination.
        bool only_overlapping;
        // Both flags tell whether the table exists in the destination, not how many records it
        // received.
        bool events_copied, period_table;
    } cases[] = {
        {3000, 4000, true, false, false}, {0, 50, true, false, false},
        {0, 500, true, false, true},      {3000, 4000, false, false, true},
        {1500, 0, true, true, true},      {500, 1500, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        fresh_dst();
        ASSERT_EQ(vqxdb_copy(&dst, &src, nullptr, c.from, c.to, c.only_overlapping, nullptr), 0);
        EXPECT_EQ(vqxdb_table_find(&dst, 13, "events") != nullptr, c.events_copied);
        EXPECT_EQ(vqxdb_table_find(&dst, 15, "temp") != nullptr, c.period_table);
    }

    // An empty source copies nothing with the overlap test.
    vqxdb_close(&src);
    std::filesystem::remove(src_loc);
    ASSERT_EQ(vqxdb_open(&src, ("mem:" + src_loc).c_str(), 0, nullptr, 0), 0);
    // Counters are cleared after the source is reopened, so the check below sees just the opens
    // made by this copy. What the last case left in the destination doesn't matter.
    memdb::script().calls.clear();
    EXPECT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, true, nullptr), 0);
    EXPECT_EQ(memdb::script().calls["table_open"], 0);
}

TEST_F(MemCopy, KeyAndChecksumTablesAreNeverCopied) {
    record key(512, 0);
    put_text(key, 0, "version");
    add(&src, 12, "info", {key});
    add(&src, 21, "checksum", {record(16, 1)});
    // There is no type 27 table "job" next to it. Note entities travel with their notes, so on
    // their own they are left out.
    add(&src, 28, "job", {note_entity_record(5, "k", "v")});
    add(&src, 20, "settings", {record(512, 0)});
    ASSERT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, false, nullptr), 0);
    EXPECT_EQ(vqxdb_table_find(&dst, 12, "info"), nullptr);
    EXPECT_EQ(vqxdb_table_find(&dst, 21, "checksum"), nullptr);
    EXPECT_EQ(vqxdb_table_find(&dst, 28, "job"), nullptr);
    // Shows that the copy really ran; the three absent tables above would also be absent after a
    // copy that did nothing.
    EXPECT_EQ(in_dst(20, "settings").size(), 1u);
}

// The a records go to dst and the b records to src, and the comparison asks whether dst holds all
// of src. Extra records in a are therefore fine, while a single missing one is not.
TEST_F(MemCopy, CompareTellsWhetherAHoldsEveryRecordOfB) {
    struct {
        const char *what;
        std::vector<record> a, b;
        bool a_has_table;
        int32_t to;
        bool same;
    } cases[] = {
        {"equal", measurements(100, 1000, 100), measurements(100, 1000, 100), true, 0, true},
        {"a holds more", measurements(0, 2000, 50), measurements(100, 1000, 100), true, 0, true},
        {"a lacks one record", measurements(100, 900, 100), measurements(100, 1000, 100), true, 0,
         false},
        {"same count, one other value",
         [] {
             auto v = measurements(100, 1000, 100);
             // Index 4 is the record at time 500, whose value is normally 50. The number of
             // records stays ten, so a comparison by count alone would miss the change.
             v[4] = memdb::data_record(500, 1);
             return v;
         }(),
         measurements(100, 1000, 100), true, 0, false},
        {"outside the range does not count", measurements(100, 400, 100),
         measurements(100, 1000, 100), true, 400, true},
        {"a lacks the table", {}, measurements(100, 1000, 100), false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        add(&src, 2, "temp", c.b, kCopyInfo);
        if (c.a_has_table) add(&dst, 2, "temp", c.a, kCopyInfo);
        // Starts at 2, which is neither answer, so an output that was never written fails both
        // kinds of case.
        uint8_t same = 2;
        EXPECT_EQ(vqxdb_compare(&dst, &src, 100, c.to, &same, nullptr), 0);
        EXPECT_EQ(same, c.same ? 1 : 0);
    }
    fresh();

    // A database always holds itself; a closed period holds the same period still open.
    add(&src, 15, "temp", {period_record(100, 700, 1)}, kCopyInfo);
    add(&dst, 15, "temp", {period_record(100, 800, 0)}, kCopyInfo);
    uint8_t same = 0;
    EXPECT_EQ(vqxdb_compare(&src, &src, 0, 0, &same, nullptr), 0);
    EXPECT_EQ(same, 1);
    // Cleared again, since the 1 left by the comparison above would hide a missing write.
    same = 0;
    EXPECT_EQ(vqxdb_compare(&dst, &src, 0, 0, &same, nullptr), 0);
    EXPECT_EQ(same, 1);

    // Read failures are answered.
    memdb::script().failures["table_count_range"] = 13;
    // Scripting a failure of the range count is enough here: the comparison relies on it and
    // passes its code on.
    EXPECT_EQ(vqxdb_compare(&dst, &src, 0, 0, &same, nullptr), 13);
}

// For 100..300 the count is 3 measurements (100, 200, 300) plus 2 events, so 5, or 3 with type 13
// excluded. Without bounds it is 10 + 3 + 1 = 14, which leaves room for just one of the
// single-record tables certs and texts. Excluding type 2 takes the ten measurements off again,
// giving 4.
TEST_F(MemCopy, CountOverAllTablesLeavesOutKeyTablesAndTheExcludedType) {
    add(&src, 2, "temp", measurements(100, 1000, 100), kCopyInfo);
    add(&src, 13, "events",
        {event_record(150, "a"), event_record(250, "b"), event_record(5000, "c")});
    add(&src, 18, "certs", {record(121, 0)});
    add(&src, 8, "alarms", {});               // empty
    add(&src, 17, "texts", {record(259, 0)}); // time 0 lies before the range
    struct {
        int32_t from, to;
        int excluded;
        uint32_t count;
    } cases[] = {{100, 300, 0, 5}, {100, 300, 13, 3}, {0, 0, 0, 14}, {2000, 0, 0, 1}, {0, 0, 2, 4}};
    for (const auto &c : cases) {
        uint32_t n = 99;
        EXPECT_EQ(vqxdb_count_range_all(&src, c.from, c.to, c.excluded, &n), 0);
        EXPECT_EQ(n, c.count) << c.from << ".." << c.to << " without " << c.excluded;
    }
    memdb::script().failures["table_count_range"] = 31;
    uint32_t n = 99;
    EXPECT_EQ(vqxdb_count_range_all(&src, 0, 0, 0, &n), 31);
    memdb::script().failures.clear();
    // Also after a failed count the handle's lock must be free to take. It is released again
    // before TearDown closes the handle.
    EXPECT_EQ(sys_mutex_lock(memdb::lock_of(&src)), 0);
    EXPECT_EQ(sys_mutex_unlock(memdb::lock_of(&src)), 0);
}

// Two Firebird files: the source written through the front end, the destination filled by the
// copy and then read back by isql-fb.
class FdbCopy : public ::testing::Test {
  protected:
    vqx_test::temp_dir dir{"vqxfdbcopy"};
    vqxdb_t src{}, dst{};
    std::string src_file, dst_file;

    void SetUp() override {
        // Global setup brackets the handles: it comes before they are initialised and is undone in
        // TearDown after both are closed.
        vqxdb_global_init();
        vqxdb_init(&src);
        vqxdb_init(&dst);
        src_file = (dir.path() / "src.fdb").string();
        dst_file = (dir.path() / "dst.fdb").string();
        ASSERT_EQ(vqxdb_open(&src, ("fdb:" + src_file).c_str(), 0, nullptr, 0), 0);
        ASSERT_EQ(vqxdb_open(&dst, ("fdb:" + dst_file).c_str(), 0, nullptr, 0), 0);
    }
    void TearDown() override {
        vqxdb_close(&src);
        vqxdb_close(&dst);
        vqxdb_global_done();
    }
    // Looks at the destination file from outside the library. The test closes both handles first,
    // so what is read is what the copy left in the file.
    std::string isql_dst(const std::string &sql) {
        return fdb_test::isql_file(dst_file, sql, dir.path().string());
    }
};

TEST_F(FdbCopy, RangeIsCopiedBetweenFilesAndCompared) {
    const int32_t base = 1700000000;
    vqxdb_table_t *temp = nullptr, *events = nullptr;
    ASSERT_EQ(vqxdb_table_open(&src, &temp, 2, "temp", kCopyInfo), 0);
    // The apostrophes in the table name and in the event text would break any SQL statement that
    // put them in unescaped.
    ASSERT_EQ(vqxdb_table_open(&src, &events, 13, "user's events", nullptr), 0);
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(vqxdb_table_append(&src, temp, memdb::data_record(base + 60 * i, 10 * i).data()),
                  0);
        ASSERT_EQ(
            vqxdb_table_append(&src, events, event_record(base + 60 * i + 1, "it's me").data()), 0);
    }
    // Both ends are inclusive and hit records exactly: from is the time of measurement 2, and to
    // is that of event 7 (base + 7 * 60 + 1). Measurement 7 lies one second earlier, so six
    // records of each table fall inside.
    const int32_t from = base + 120, to = base + 421; // records 2 to 7 of each table

    progress_state ps;
    vqxdb_copy_progress_t p{copy_progress, &ps, 0, 100};
    ASSERT_EQ(vqxdb_copy(&dst, &src, nullptr, from, to, true, &p), 0);
    EXPECT_EQ(ps.percents.size(), vqxdb_table_count(&src));
    vqxdb_table_t *dt = vqxdb_table_find(&dst, 2, "temp");
    vqxdb_table_t *de = vqxdb_table_find(&dst, 13, "user's events");
    ASSERT_NE(dt, nullptr);
    ASSERT_NE(de, nullptr);
    EXPECT_STREQ(dt->info, kCopyInfo);
    EXPECT_EQ(dt->rec_count, 6);
    // The table's statistics must describe the copied part, not the source: the last measurement
    // in the range is at base + 420, one second before the upper bound.
    EXPECT_EQ(dt->t_min, from);
    EXPECT_EQ(dt->t_max, base + 420);
    EXPECT_EQ(de->rec_count, 6);

    uint8_t same = 0;
    EXPECT_EQ(vqxdb_compare(&dst, &src, from, to, &same, nullptr), 0);
    EXPECT_EQ(same, 1);
    EXPECT_EQ(vqxdb_compare(&dst, &src, 0, 0, &same, nullptr), 0);
    // Over the whole time the destination lacks records 0, 1, 8 and 9. Swapping the arguments
    // gives 1, as the source holds everything that was copied.
    EXPECT_EQ(same, 0);
    EXPECT_EQ(vqxdb_compare(&src, &dst, 0, 0, &same, nullptr), 0);
    EXPECT_EQ(same, 1);

    // A Firebird destination gets the whole range again and drops the duplicates itself.
    ASSERT_EQ(vqxdb_copy(&dst, &src, nullptr, 0, 0, false, nullptr), 0);
    // Dropping the repeated records must not leave the handle marked as broken. The table had six
    // records and gains the missing four, so ten and not sixteen.
    EXPECT_EQ(dst.broken, 0);
    EXPECT_EQ(dt->rec_count, 10);
    EXPECT_EQ(vqxdb_compare(&dst, &src, 0, 0, &same, nullptr), 0);
    EXPECT_EQ(same, 1);

    // One record gone from the destination is noticed.
    ASSERT_EQ(vqxdb_table_delete_range(&dst, dt, base + 300, base + 300), 0);
    EXPECT_EQ(vqxdb_compare(&dst, &src, from, to, &same, nullptr), 0);
    EXPECT_EQ(same, 0);

    // The ids form the table names used in the queries below. They are saved now because dt and de
    // belong to the handle that is about to be closed.
    uint32_t id_temp = dt->id, id_events = de->id;
    vqxdb_close(&dst);
    vqxdb_close(&src);
    std::string text = isql_dst("SELECT COUNT(*) FROM table" + std::to_string(id_temp) + ";");
    EXPECT_NE(text.find(" 9"), std::string::npos) << text;
    // 1700000000 is 2023-11-14 22:13:20 UTC, and 121 seconds later is 22:15:21, the time of event
    // 2, the first one in the copied range. The query finds it only if times are stored as UTC.
    text = isql_dst("SELECT event FROM table" + std::to_string(id_events) +
                    " WHERE t = '2023-11-14 22:15:21';");
    EXPECT_NE(text.find("it's me"), std::string::npos) << text;
    text = isql_dst("SELECT name, info FROM tables WHERE type=2;");
    EXPECT_NE(text.find("temp"), std::string::npos) << text;
}

} // namespace
