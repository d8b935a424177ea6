// Pack, info-pack and note queries, the serial-number list, the alarm action id and the upkeep
// of device serial-number locks, on a real database file.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/sys/time.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_query.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "support_fdb.h"

using namespace fdb_test;

namespace {

// Builds a raw pack record field by field: time at byte 0, id at 4, a 64-byte key at 8 and a
// 256-byte data text at 72. The buffer starts zeroed, so unused bytes compare equal. The tests
// read the answers back at these same offsets, so a change of layout has to be made in both
// places.
bytes pack(int32_t t, int32_t id, const std::string &key, const std::string &data) {
    bytes r(VQXDB_FDB_PACK_SIZE, 0);
    put32(r, 0, t);
    put32(r, 4, id);
    put_text(r, 8, key, 64);
    put_text(r, 72, data, 256);
    return r;
}

// Lays out a note entity: the owning note's id at byte 0, a 128-byte key at 4, the data text at
// 132 (4 + 128). The record holds no time of its own, which is why a query by time has to go
// through the notes.
bytes entity(int32_t note_id, const std::string &key, const std::string &data) {
    bytes r(VQXDB_FDB_NOTE_ENTITY_SIZE, 0);
    put32(r, 0, note_id);
    put_text(r, 4, key, 128);
    put_text(r, 132, data, 512);
    return r;
}

// A lock in comparable form: a device, named by type and serial number, holds the span from start
// to end. Both ends belong to the span, so 50..99 and 100..200 touch without overlapping.
struct lock_t {
    int32_t start, end; // end 0: open
    std::string type, sn;
    // Lets whole vectors of expected and stored locks be compared with one EXPECT_EQ; a lock is
    // equal if both times and both texts are.
    bool operator==(const lock_t &o) const {
        return start == o.start && end == o.end && type == o.type && sn == o.sn;
    }
};

// googletest finds this by argument lookup and prints a failed comparison as, for example,
// A/1[50,99] instead of raw bytes.
void PrintTo(const lock_t &l, std::ostream *os) {
    *os << l.type << "/" << l.sn << "[" << l.start << "," << l.end << "]";
}

// The inverse of lock_of: start at 0, end at 4, type at 8, serial number at 40. An open end is
// written as 0.
bytes lock_record(const lock_t &l) {
    bytes r(VQXDB_FDB_SN_LOCK_SIZE, 0);
    put32(r, 0, l.start);
    put32(r, 4, l.end);
    put_text(r, 8, l.type, 32);
    put_text(r, 40, l.sn, 32);
    return r;
}

// Reads a lock from its 72 bytes. An open end may come back as INT32_MAX; it is mapped to 0 so
// that it compares equal to the 0 used in the tables of expected locks.
lock_t lock_of(const uint8_t *r) {
    int32_t end = get32(r, 4);
    return {get32(r, 0), end == INT32_MAX ? 0 : end, text_at(r, 8, 32), text_at(r, 40, 32)};
}

// Only the fields these tests need are set. The name starts at byte 5 and the action id fills the
// last four bytes, 1011 to 1014; that offset is not a multiple of four, so the id is copied with
// memcpy rather than stored through a pointer.
bytes alarm(int32_t t, const std::string &name, uint32_t action_id) {
    bytes r(1015, 0);
    put32(r, 0, t);
    put_text(r, 5, name, 128);
    memcpy(r.data() + 1011, &action_id, 4);
    return r;
}

// Modes as the cases below use them: 0 finds the value inside the text, 1 wants a text that
// differs, 2 wants an equal text. snprintf cuts a key or value that is longer than its field and
// still terminates it.
vqxdb_info_pack_filter_t filter(const char *key, const char *value, uint8_t mode) {
    vqxdb_info_pack_filter_t f{};
    snprintf(f.key, sizeof f.key, "%s", key);
    snprintf(f.value, sizeof f.value, "%s", value);
    f.mode = mode;
    return f;
}

// An owning list and a view of its records.
struct records {
    list_t list;
    records() { list_init(&list, true); }
    ~records() { list_destroy(&list); }
    // Copying is ruled out because both copies would destroy the same list nodes.
    records(const records &) = delete;
    records &operator=(const records &) = delete;
    size_t size() const { return list_count(&list); }
    // Collects the record pointers in list order. They point into the list, so they are valid only
    // as long as this object and its records live.
    std::vector<const uint8_t *> all() const {
        std::vector<const uint8_t *> out;
        for (list_node_t *n = list_first(&list); n; n = list_node_next(&list, n))
            out.push_back(static_cast<const uint8_t *>(list_node_data(&list, n)));
        return out;
    }
    // The list owns what it holds, so it gets a heap copy; a pointer to a caller's local variable
    // must not be appended.
    void add(const void *data, size_t size) {
        void *p = malloc(size);
        memcpy(p, data, size);
        list_append(&list, p);
    }
};

// Gives every test here an open database in db, plus helpers that turn the C interface's lists
// into vectors which can be compared directly.
class FdbQuery : public FdbFile {
  protected:
    // Set in the constructor because googletest runs it before SetUp, so the choice is in place
    // when the file is prepared.
    FdbQuery() { from_template = true; }

    // The base class has to prepare the file before it can be opened. If the open fails, the fatal
    // assertion keeps the test body from running.
    void SetUp() override {
        FdbFile::SetUp();
        ASSERT_EQ(open(), 0);
    }

    // Uses EXPECT because ASSERT needs a function that returns void. After a failure the result
    // may be null, so a test that dereferences it at once checks it first.
    vqxdb_table_t *table(int type, const char *name) {
        vqxdb_table_t *t = nullptr;
        EXPECT_EQ(vqxdb_table_open(&db, &t, type, name, nullptr), 0);
        return t;
    }
    // The ASSERT leaves this helper but not the calling test, which runs on after a failed append.
    void append(vqxdb_table_t *t, const std::vector<bytes> &recs) {
        ASSERT_EQ(append_list(&db, t, recs), 0);
    }
    // Runs an info-pack query and reduces the answer to its ids, in the order given, so that a
    // comparison checks selection and sorting together. An id, from or to of 0 sets no limit, and
    // the filters must all hold at once. The truncated byte is handed through for the caller to
    // check.
    std::vector<int32_t> info_pack_ids(vqxdb_table_t *t, uint32_t id, int32_t from, int32_t to,
                                       const std::vector<vqxdb_info_pack_filter_t> &filters,
                                       uint8_t *truncated) {
        records f, out;
        for (const auto &x : filters)
            f.add(&x, sizeof x);
        EXPECT_EQ(vqxdb_table_get_info_pack(&db, t, id, from, to, &f.list, &out.list, truncated, 0),
                  0);
        std::vector<int32_t> ids;
        for (const uint8_t *r : out.all())
            ids.push_back(get32(r, 0));
        return ids;
    }
    std::vector<lock_t> locks(vqxdb_table_t *t) {
        records out;
        EXPECT_EQ(vqxdb_table_read(&db, t, 0, 0, &out.list, nullptr), 0);
        std::vector<lock_t> v;
        for (const uint8_t *r : out.all())
            v.push_back(lock_of(r));
        // Cutting and merging can leave the rows in another order than the expected lists, so they
        // are sorted by start before the comparison.
        std::sort(v.begin(), v.end(),
                  [](const lock_t &a, const lock_t &b) { return a.start < b.start; });
        return v;
    }
    // The internal functions take the Firebird context behind the public handle; tests use this to
    // call them directly or to change the version.
    vqxdb_fdb_t *ctx() { return static_cast<vqxdb_fdb_t *>(db.context); }
};

// The entries are appended in the order 300, 100, 200, so a correct answer shows that the query
// sorts by time. A null key and an empty key both select all entries of the id. The key with a
// quoted OR would return three rows if it were pasted into the statement; as a value it matches
// none.
TEST_F(FdbQuery, PackEntriesByIdAndKeyQuotesTheKey) {
    vqxdb_table_t *packs = table(VQXDB_TYPE_PACK, "job");
    append(packs, {pack(300, 1, "it's", "quote'd"), pack(100, 1, "config_id", "5"),
                   pack(200, 1, "device_id", "12"), pack(150, 2, "config_id", "0")});
    struct {
        uint32_t id;
        const char *key;
        std::vector<std::string> data; // in time order
    } cases[] = {{1, nullptr, {"5", "12", "quote'd"}},
                 {1, "", {"5", "12", "quote'd"}},
                 {1, "device_id", {"12"}},
                 {1, "it's", {"quote'd"}},
                 {2, "device_id", {}},
                 {1, "x' OR '1'='1", {}},
                 {9, nullptr, {}}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(all)");
        records out;
        ASSERT_EQ(vqxdb_table_get_pack(&db, packs, c.id, c.key, &out.list, 0), 0);
        std::vector<std::string> got;
        for (const uint8_t *r : out.all()) {
            EXPECT_EQ(get32(r, 4), static_cast<int32_t>(c.id));
            got.push_back(text_at(r, 72, 256));
        }
        EXPECT_EQ(got, c.data);
    }
    // Checks the time and key as well, since the loop above compares only ids and data.
    records out;
    ASSERT_EQ(vqxdb_table_get_pack(&db, packs, 1, "it's", &out.list, 0), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(get32(out.all()[0], 0), 300);
    EXPECT_EQ(text_at(out.all()[0], 8, 64), "it's");
    EXPECT_EQ(db.broken, 0);

    // A name without a pack table is an empty answer.
    vqxdb_table_t *other = table(VQXDB_TYPE_INFO_PACK, "no_packs");
    records none;
    EXPECT_EQ(vqxdb_table_get_pack(&db, other, 1, nullptr, &none.list, 0), 0);
    EXPECT_EQ(none.size(), 0u);
}

// Four info packs, each with three pack entries that carry its id. A filter is answered from the
// entries, and the info packs whose ids remain are returned.
TEST_F(FdbQuery, InfoPacksAreFilteredByWhatTheirPacksHold) {
    vqxdb_table_t *infos = table(VQXDB_TYPE_INFO_PACK, "job");
    vqxdb_table_t *packs = table(VQXDB_TYPE_PACK, "job");
    append(infos, {info_pack(1, 7, 1000, 2000), info_pack(2, 7, 1500, 0),
                   info_pack(3, 8, 3000, 4000), info_pack(4, 7, 100, 200)});
    append(packs, {pack(1000, 1, "config_id", "7"), pack(1000, 1, "device_id", "12"),
                   pack(1000, 1, "label", "Hello World"), pack(1500, 2, "config_id", "0"),
                   pack(1500, 2, "device_id", "12"), pack(1500, 2, "label", "other"),
                   pack(3000, 3, "config_id", "3"), pack(3000, 3, "device_id", "13"),
                   pack(3000, 3, "label", "x HELLO-WORLD!"), pack(100, 4, "config_id", "9"),
                   pack(100, 4, "device_id", "12"), pack(100, 4, "label", "it's")});
    using V = std::vector<int32_t>;
    // From is compared with a pack's end and to with its start, so packs that reach into the range
    // count. With from 1800, pack 1 (1000..2000) stays, pack 4 (100..200) drops out and pack 2,
    // still open, is kept. With to 1200, packs 1 and 4 start early enough while 2 (1500) and 3
    // (3000) do not. As a pattern, "o_h" would find pack 2 through "other", and "%" would find all
    // four.
    struct {
        const char *what;
        uint32_t id;
        int32_t from, to;
        std::vector<vqxdb_info_pack_filter_t> filters;
        V ids; // newest end first; open packs (end 0) last
    } cases[] = {
        {"no filter", 0, 0, 0, {}, V{3, 1, 4, 2}},
        {"differs and equals",
         0,
         0,
         0,
         {filter("config_id", "0", 1), filter("device_id", "12", 2)},
         V{1, 4}},
        {"contains, blank matches one character, any case",
         0,
         0,
         0,
         {filter("label", "hello w", 0)},
         V{3, 1}},
        {"key is a prefix", 0, 0, 0, {filter("config", "0", 2)}, V{2}},
        {"nothing matches", 0, 0, 0, {filter("config_id", "nothing", 2)}, V{}},
        {"second filter leaves no candidate",
         0,
         0,
         0,
         {filter("device_id", "13", 2), filter("config_id", "7", 2)},
         V{}},
        {"from keeps open packs", 0, 1800, 0, {filter("device_id", "12", 2)}, V{1, 2}},
        {"to", 0, 0, 1200, {}, V{1, 4}},
        {"one id", 4, 0, 0, {}, V{4}},
        {"quoted value", 0, 0, 0, {filter("label", "it's", 2)}, V{4}},
        {"hostile value", 0, 0, 0, {filter("label", "'; DROP TABLE tables; --", 0)}, V{}},
        // The pattern characters of the text match themselves only.
        {"percent sign is no pattern", 0, 0, 0, {filter("label", "%", 0)}, V{}},
        {"underscore is no pattern", 0, 0, 0, {filter("label", "o_h", 0)}, V{}},
        {"quote contained", 0, 0, 0, {filter("label", "'", 0)}, V{4}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value the call does not produce, so the check for 0 also shows that the flag
        // is written when nothing was cut.
        uint8_t truncated = 9;
        EXPECT_EQ(info_pack_ids(infos, c.id, c.from, c.to, c.filters, &truncated), c.ids);
        EXPECT_EQ(truncated, 0);
    }
    EXPECT_EQ(db.broken, 0);

    // The record as stored.
    records f, out;
    // An empty filter list and a null truncated pointer are both accepted.
    ASSERT_EQ(vqxdb_table_get_info_pack(&db, infos, 2, 0, 0, &f.list, &out.list, nullptr, 0), 0);
    ASSERT_EQ(out.size(), 1u);
    const uint8_t *r = out.all()[0];
    uint16_t type;
    // The two-byte type pushes the start and end to offsets 6 and 10, so the fields behind it are
    // not aligned.
    memcpy(&type, r + 4, 2);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(get32(r, 6), 1500);
    EXPECT_EQ(get32(r, 10), 0);

    // Without a pack table of the same name the filters select nothing away.
    ASSERT_EQ(vqxdb_table_delete(&db, packs), 0);
    uint8_t truncated = 0;
    // The same filter selected no pack above; now all four come back in the usual order, newest
    // end first and the open one last.
    EXPECT_EQ(info_pack_ids(infos, 0, 0, 0, {filter("config_id", "nothing", 2)}, &truncated),
              (V{3, 1, 4, 2}));
}

// Two separate limits set the same flag: the answer holds at most 100 packs, and the list of
// candidate ids found by the filters has to fit into the statement text.
TEST_F(FdbQuery, InfoPackAnswerIsCappedAndCutCandidateListsAreFlagged) {
    vqxdb_table_t *infos = table(VQXDB_TYPE_INFO_PACK, "run");
    vqxdb_table_t *packs = table(VQXDB_TYPE_PACK, "run");
    std::vector<bytes> in, entries;
    // One pack more than the limit. Pack i spans i*10 to i*10+5, so pack 1 with end 15 is the
    // oldest and is the one left out.
    for (int32_t i = 1; i <= 101; i++)
        in.push_back(info_pack(i, 1, i * 10, i * 10 + 5));
    append(infos, in);
    uint8_t truncated = 0;
    std::vector<int32_t> ids = info_pack_ids(infos, 0, 0, 0, {}, &truncated);
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(ids.front(), 101); // newest end first
    EXPECT_EQ(ids.back(), 2);
    EXPECT_EQ(truncated, 1);
    // Pack 2 ends at 25 and is excluded, pack 3 begins at 30. With 99 packs the answer is below
    // the limit, and the flag has to go back to 0 from the earlier call.
    ids = info_pack_ids(infos, 0, 30, 0, {}, &truncated); // ids 3..101: 99 packs
    EXPECT_EQ(ids.size(), 99u);
    EXPECT_EQ(truncated, 0);

    // 150 seven-digit candidates do not fit into the statement: the list is cut and flagged,
    // the answer holds the packs of the ids that fit.
    in.clear();
    // Each new info pack gets one entry that matches the filter, while packs 1 to 101 have none.
    // Long ids use up the statement's room sooner.
    for (int32_t i = 0; i < 150; i++) {
        in.push_back(info_pack(1000000 + i, 1, 5000 + i, 5000 + i));
        entries.push_back(pack(5000 + i, 1000000 + i, "k", "v"));
    }
    append(infos, in);
    append(packs, entries);
    ids = info_pack_ids(infos, 0, 0, 0, {filter("k", "v", 2)}, &truncated);
    EXPECT_EQ(truncated, 1);
    // The bounds are loose so that the exact room in the statement is not fixed here. Staying
    // below 100 shows that the cut came from the candidate list and not from the limit on the
    // answer.
    EXPECT_GT(ids.size(), 50u);
    EXPECT_LT(ids.size(), 100u);
    for (int32_t id : ids)
        EXPECT_GE(id, 1000000);
    EXPECT_EQ(db.broken, 0);
}

// Entities are selected in two ways: directly by note id and key, or by time through the note
// table of the same name.
TEST_F(FdbQuery, NoteEntitiesByIdKeyAndTimeAndNotesOfARange) {
    vqxdb_table_t *notes = table(VQXDB_TYPE_NOTE, "diary");
    vqxdb_table_t *entities = table(VQXDB_TYPE_NOTE_ENTITY, "diary");
    append(notes, {note(1, "first", 100, 100, 200, "dev'1"), note(2, "second", 300, 300, 400, "")});
    // For note 1 key "b" is written before "a", but the answer is expected as x, y: the rows are
    // sorted by key within a note.
    append(entities, {entity(1, "b", "y"), entity(1, "a", "x"), entity(2, "a", "z"),
                      entity(2, "it's", "q'")});
    using P = std::vector<std::pair<int32_t, std::string>>; // note id, data
    // Note 0 with a key searches all notes for that key. Note 0 without a key selects nothing,
    // rather than everything.
    struct {
        uint32_t note;
        const char *key;
        P rows;
    } cases[] = {{1, nullptr, P{{1, "x"}, {1, "y"}}},
                 {0, "a", P{{1, "x"}, {2, "z"}}},
                 {2, "a", P{{2, "z"}}},
                 {2, "it's", P{{2, "q'"}}},
                 {0, nullptr, P{}},
                 {3, nullptr, P{}}};
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.note) + (c.key ? c.key : "(all)"));
        records out;
        uint8_t flag = 0;
        ASSERT_EQ(vqxdb_table_get_note_entity(&db, entities, c.note, c.key, &out.list,
                                              reinterpret_cast<intptr_t>(&flag)),
                  0);
        // The last argument carries the address of a byte, which the call sets to 1 even when the
        // answer is empty.
        EXPECT_EQ(flag, 1);
        P got;
        for (const uint8_t *r : out.all())
            got.push_back({get32(r, 0), text_at(r, 132, 512)});
        EXPECT_EQ(got, c.rows);
    }

    // Both limits are inclusive. For 200..300, note 1 ends exactly at 200 and note 2 begins
    // exactly at 300, and both are found. An entity is listed once under its note, so note 1 with
    // two entities gives {1, 1}.
    struct {
        int32_t from, to;
        std::vector<int32_t> entity_notes, note_ids;
    } ranges[] = {{150, 250, {1, 1}, {1}},
                  {0, 1000, {1, 1, 2, 2}, {1, 2}},
                  {200, 300, {1, 1, 2, 2}, {1, 2}},
                  {500, 600, {}, {}}};
    for (auto &c : ranges) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        records out, info;
        ASSERT_EQ(vqxdb_table_get_note_entity_by_time(&db, entities, c.from, c.to, &out.list, 0),
                  0);
        std::vector<int32_t> got;
        for (const uint8_t *r : out.all())
            got.push_back(get32(r, 0));
        EXPECT_EQ(got, c.entity_notes);
        ASSERT_EQ(vqxdb_table_get_note_info(&db, notes, c.from, c.to, &info.list, 0), 0);
        got.clear();
        for (const uint8_t *r : info.all())
            got.push_back(get32(r, 0));
        EXPECT_EQ(got, c.note_ids);
    }

    records info;
    ASSERT_EQ(vqxdb_table_get_note_info(&db, notes, 0, 1000, &info.list, 0), 0);
    ASSERT_EQ(info.size(), 2u);
    const uint8_t *r = info.all()[0];
    EXPECT_EQ(text_at(r, 4, 64), "first");
    EXPECT_EQ(get32(r, 68), 100);
    EXPECT_EQ(get32(r, 72), 100);
    EXPECT_EQ(get32(r, 76), 200);
    EXPECT_EQ(text_at(r, 80, 80), "dev'1");

    // Without the entity table of the same name there is nothing to join.
    vqxdb_table_t *lonely = table(VQXDB_TYPE_NOTE, "lonely");
    append(lonely, {note(1, "n", 100, 100, 200, "d")});
    records none;
    // The note table's own handle is passed here, and the missing partner gives success with an
    // empty list.
    ASSERT_EQ(vqxdb_table_get_note_entity_by_time(&db, lonely, 0, 1000, &none.list, 0), 0);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(db.broken, 0);
}

// These lookups need a transaction started by the caller and fill a plain record buffer instead of
// a list.
TEST_F(FdbQuery, WriterLooksUpOneInfoPackOrNoteInItsTransaction) {
    vqxdb_table_t *infos = table(VQXDB_TYPE_INFO_PACK, "job");
    vqxdb_table_t *notes = table(VQXDB_TYPE_NOTE, "job");
    append(infos, {info_pack(5, 3, 1000, 0)});
    append(notes, {note(8, "name", 700, 600, 800, "device")});
    vqxdb_fdb_t *c = ctx();
    const vqxdb_fdb_table_entry_t *ie = vqx::fdb::entry_find(c, "job", VQXDB_TYPE_INFO_PACK);
    const vqxdb_fdb_table_entry_t *ne = vqx::fdb::entry_find(c, "job", VQXDB_TYPE_NOTE);
    ASSERT_NE(ie, nullptr);
    ASSERT_NE(ne, nullptr);
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    ASSERT_EQ(vqxdb_fdb_transaction_start(c, st, &tr), 0);
    // The buffer has the size of a note and serves both kinds of record. The 0xee filling shows up
    // any byte that a lookup fails to write.
    bytes rec(VQXDB_FDB_NOTE_SIZE, 0xee);
    ASSERT_EQ(vqxdb_fdb_info_pack_by_id(c, ie, 5, &tr, rec.data()), 0);
    EXPECT_EQ(bytes(rec.begin(), rec.begin() + VQXDB_FDB_INFO_PACK_SIZE), info_pack(5, 3, 1000, 0));
    // An unknown id is no error: the call returns 0 and clears the record. The buffer still holds
    // pack 5 from the call before, so a lookup that left it alone would be noticed.
    ASSERT_EQ(vqxdb_fdb_info_pack_by_id(c, ie, 6, &tr, rec.data()), 0);
    EXPECT_EQ(bytes(rec.begin(), rec.begin() + VQXDB_FDB_INFO_PACK_SIZE),
              bytes(VQXDB_FDB_INFO_PACK_SIZE, 0));
    ASSERT_EQ(vqxdb_fdb_note_by_id(c, ne, 8, &tr, rec.data()), 0);
    EXPECT_EQ(rec, note(8, "name", 700, 600, 800, "device"));
    ASSERT_EQ(vqxdb_fdb_transaction_commit(c, st, &tr), 0);
    // Without a transaction the lookup returns an error code; it does not start one itself.
    EXPECT_EQ(vqxdb_fdb_info_pack_by_id(c, ie, 5, nullptr, rec.data()), 0x20000002);
    EXPECT_EQ(vqxdb_fdb_note_by_id(c, ne, 8, nullptr, rec.data()), 0x20000002);
}

// Appending a lock keeps the table free of overlaps. Spans of the same device that touch or
// overlap are joined into one. For another device the new lock wins: the old one is cut to end one
// second before it or to begin one second after it, is split if it reaches out on both sides, and
// is deleted if it lies inside.
TEST_F(FdbQuery, DeviceLocksStayFreeOfOverlaps) {
    auto A = [](int32_t s, int32_t e) { return lock_t{s, e, "A", "1"}; };
    auto B = [](int32_t s, int32_t e) { return lock_t{s, e, "B", "2"}; };
    // Quotes in both texts take the split and merge steps through values that would break a
    // statement put together without care.
    auto Q = [](int32_t s, int32_t e) { return lock_t{s, e, "o'clock", "7'"}; };
    struct {
        const char *what;
        std::vector<lock_t> before;
        lock_t added;
        std::vector<lock_t> after; // by start
    } cases[] = {
        {"same device touching merges", {A(50, 99)}, A(100, 200), {A(50, 200)}},
        {"same device overlapping merges", {A(50, 120)}, A(100, 200), {A(50, 200)}},
        {"same device on both sides merges all",
         {A(10, 49), A(201, 300)},
         A(50, 200),
         {A(10, 300)}},
        {"same device apart stays apart", {A(300, 400)}, A(100, 200), {A(100, 200), A(300, 400)}},
        {"same device inside is absorbed", {A(100, 150)}, A(50, 200), {A(50, 200)}},
        {"covered lock is not stored", {A(50, 250)}, A(100, 200), {A(50, 250)}},
        {"covered by an open lock", {A(50, 0)}, A(100, 200), {A(50, 0)}},
        {"other device is split", {A(50, 300)}, B(100, 200), {A(50, 99), B(100, 200), A(201, 300)}},
        {"other device inside is deleted", {A(150, 180)}, B(100, 200), {B(100, 200)}},
        {"other device ending inside is cut", {A(50, 150)}, B(100, 200), {A(50, 99), B(100, 200)}},
        {"other device starting inside is cut",
         {A(150, 300)},
         B(100, 200),
         {B(100, 200), A(201, 300)}},
        {"other device touching stays", {A(50, 99)}, B(100, 200), {A(50, 99), B(100, 200)}},
        {"open lock of another device is split",
         {A(50, 0)},
         B(100, 200),
         {A(50, 99), B(100, 200), A(201, 0)}},
        {"new open lock ends another device's", {A(50, 150)}, B(100, 0), {A(50, 99), B(100, 0)}},
        {"other device holding the same start gives way",
         {A(100, 300)},
         B(100, 200),
         {B(100, 200), A(201, 300)}},
        {"other device inside with the same start", {A(100, 150)}, B(100, 200), {B(100, 200)}},
        {"same device inside with the same start", {A(100, 150)}, A(100, 200), {A(100, 200)}},
        {"texts with quotes", {Q(50, 300)}, B(100, 200), {Q(50, 99), B(100, 200), Q(201, 300)}},
        {"texts with quotes merge", {Q(50, 99)}, Q(100, 200), {Q(50, 200)}},
    };
    int n = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A table per case keeps the locks of one case from meeting those of another.
        std::string name = "locks_" + std::to_string(n++);
        vqxdb_table_t *t = table(VQXDB_TYPE_SN_LOCK, name.c_str());
        ASSERT_NE(t, nullptr);
        for (const lock_t &l : c.before)
            ASSERT_EQ(vqxdb_table_append(&db, t, lock_record(l).data()), 0);
        // The locks in before must not affect each other, or the case would start from something
        // other than what it states.
        ASSERT_EQ(locks(t), c.before);
        ASSERT_EQ(vqxdb_table_append(&db, t, lock_record(c.added).data()), 0);
        EXPECT_EQ(locks(t), c.after);
        // The open handle's count and earliest time have to follow rows that a merge or split
        // removes or adds. When A(50,200) joins both neighbours, two rows become one and t_min
        // becomes 10.
        EXPECT_EQ(t->rec_count, static_cast<int32_t>(c.after.size()));
        EXPECT_EQ(t->t_min, c.after.front().start);
    }
    EXPECT_EQ(db.broken, 0);

    // The same rules hold for locks written as a list.
    vqxdb_table_t *t = table(VQXDB_TYPE_SN_LOCK, "locks_list");
    append(t, {lock_record(A(50, 300)), lock_record(B(100, 200)), lock_record(A(150, 250))});
    // Traced in order: B cuts A(50,300) into 50..99 and 201..300. Then A(150,250) shortens B to
    // 100..149 and joins A(201,300), giving A(150,300).
    EXPECT_EQ(locks(t), (std::vector<lock_t>{A(50, 99), B(100, 149), A(150, 300)}));
}

// Calls the internal cover test and delete directly, with a null transaction, which both accept.
TEST_F(FdbQuery, LockCoverTestAndDeleteMatchWholeTexts) {
    vqxdb_table_t *t = table(VQXDB_TYPE_SN_LOCK, "locks");
    ASSERT_EQ(vqxdb_table_append(&db, t, lock_record({50, 250, "A", "12"}).data()), 0);
    vqxdb_fdb_t *c = ctx();
    vqxdb_fdb_table_entry_t *e = vqx::fdb::entry_find(c, "locks", VQXDB_TYPE_SN_LOCK);
    ASSERT_NE(e, nullptr);
    // One step past either end, 49 or 251, is not covered. An open end written as 0 must count as
    // later than 250, not as an early time. Serial "1" against "12" and type "AB" against "A" show
    // that a shared beginning is not enough.
    struct {
        lock_t lock;
        uint8_t covered;
    } cases[] = {{{100, 200, "A", "12"}, 1}, {{50, 250, "A", "12"}, 1}, {{49, 200, "A", "12"}, 0},
                 {{100, 251, "A", "12"}, 0}, {{100, 0, "A", "12"}, 0},  {{100, 200, "A", "1"}, 0},
                 {{100, 200, "AB", "12"}, 0}};
    for (auto &x : cases) {
        uint8_t covered = 9;
        ASSERT_EQ(
            vqxdb_fdb_device_sn_lock_covered(c, e, lock_record(x.lock).data(), nullptr, &covered),
            0);
        EXPECT_EQ(covered, x.covered)
            << x.lock.start << "," << x.lock.end << " " << x.lock.type << "/" << x.lock.sn;
    }
    // A delete matches both times and both texts.
    ASSERT_EQ(
        vqxdb_fdb_device_sn_lock_delete(c, e, lock_record({50, 250, "A", "1"}).data(), nullptr), 0);
    // The serial number "1" matches no row. The delete still returns 0, so success does not mean
    // that a row was removed.
    EXPECT_EQ(locks(t).size(), 1u);
    ASSERT_EQ(
        vqxdb_fdb_device_sn_lock_delete(c, e, lock_record({50, 250, "A", "12"}).data(), nullptr),
        0);
    EXPECT_EQ(locks(t).size(), 0u);
    // The delete went through the catalogue entry, yet the count on the open table handle has to
    // follow it.
    EXPECT_EQ(t->rec_count, 0);

    // An open lock is found and removed by its open end.
    ASSERT_EQ(vqxdb_table_append(&db, t, lock_record({70, 0, "A", "12"}).data()), 0);
    ASSERT_EQ(
        vqxdb_fdb_device_sn_lock_delete(c, e, lock_record({70, 0, "A", "12"}).data(), nullptr), 0);
    EXPECT_EQ(locks(t).size(), 0u);
}

// The readers return a lock's texts without the blanks around them; a lock written with such
// blanks is the same lock as its stored row, and settles in one pass of the clean-up.
TEST_F(FdbQuery, LockTextsWithBlanksAroundThemAreTheSameDevice) {
    // Blanks before, after and on both sides, in the type, the serial number or both.
    struct {
        const char *type, *sn;
    } cases[] = {{" A", "1"}, {"A ", "1"}, {" A ", " 1 "}, {"A", "1  "}, {"  A", " 1"}};
    int n = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(std::string("<") + c.type + "> <" + c.sn + ">");
        std::string name = "blanks_" + std::to_string(n++);
        vqxdb_table_t *t = table(VQXDB_TYPE_SN_LOCK, name.c_str());
        ASSERT_NE(t, nullptr);
        // Written alone, and then continued by the same device with and without the blanks.
        ASSERT_EQ(vqxdb_table_append(&db, t, lock_record({100, 200, c.type, c.sn}).data()), 0);
        // The row reads back without the blanks, so " A" and "A" must already count as one device
        // when the next lock is merged.
        EXPECT_EQ(locks(t), (std::vector<lock_t>{{100, 200, "A", "1"}}));
        ASSERT_EQ(vqxdb_table_append(&db, t, lock_record({201, 300, "A", "1"}).data()), 0);
        ASSERT_EQ(vqxdb_table_append(&db, t, lock_record({301, 0, c.type, c.sn}).data()), 0);
        // 100..200 and 201..300 join to 100..300, and the open lock from 301 extends that to an
        // open end. One row remains, although the three writes spelled the texts differently.
        EXPECT_EQ(locks(t), (std::vector<lock_t>{{100, 0, "A", "1"}}));
        // A lock inside it is covered: nothing more is stored.
        ASSERT_EQ(vqxdb_table_append(&db, t, lock_record({150, 160, c.type, c.sn}).data()), 0);
        EXPECT_EQ(t->rec_count, 1);
        // Another device splits it.
        ASSERT_EQ(vqxdb_table_append(&db, t, lock_record({400, 500, " B ", "2"}).data()), 0);
        // B takes 400..500 out of the open lock, so A is left with 100..399 and an open rest from
        // 501.
        EXPECT_EQ(locks(t), (std::vector<lock_t>{
                                {100, 399, "A", "1"}, {400, 500, "B", "2"}, {501, 0, "A", "1"}}));
    }
    EXPECT_EQ(db.broken, 0);
    // From outside: one row per lock, whatever blanks the first writes carried.
    uint32_t id = vqxdb_table_find(&db, VQXDB_TYPE_SN_LOCK, "blanks_2")->id;
    // The id is looked up before the close because the lookup needs the open handle. The SQL
    // table's name is "table" followed by that id.
    vqxdb_close(&db);
    std::string text = isql("SELECT 'rows=' || COUNT(*) FROM table" + std::to_string(id) + ";");
    EXPECT_NE(text.find("rows=3"), std::string::npos) << text;
}

// A table contributes its latest lock if that lock is open or ended recently enough; otherwise the
// table is missing from the list.
TEST_F(FdbQuery, SerialNumberListGivesTheLastRecentLockPerTable) {
    const int32_t now = 1000000000;
    const int32_t day = 86400;
    // A fixed clock makes the ages below exact, whatever day the test runs.
    sys_fake_clock_install(0, now, 0);
    // In dev_a the latest lock is open and so counts. The one in dev_b ended 366 days ago, which
    // is too old. In dev_c both locks are recent, but the later one alone is reported.
    struct {
        const char *name;
        std::vector<lock_t> locks;
    } tables[] = {
        {"dev_a", {{now - 400 * day, now - 380 * day, "A", "1"}, {now - 10 * day, 0, "A", "2"}}},
        {"dev_b", {{now - 500 * day, now - 366 * day, "B", "1"}}},
        {"dev_c", {{now - 100 * day, now - 60 * day, "C", "1"}, {now - 50 * day, now, "C", "2"}}},
        {"other", {{now - day, now, "O", "1"}}},
    };
    for (auto &x : tables) {
        vqxdb_table_t *t = table(VQXDB_TYPE_SN_LOCK, x.name);
        for (const lock_t &l : x.locks)
            ASSERT_EQ(vqxdb_table_append(&db, t, lock_record(l).data()), 0);
    }
    // A table of another type under the prefix is not a lock table.
    table(VQXDB_TYPE_TEXT, "dev_text");
    // The text is compared with the beginning of the table name, and an empty one takes all lock
    // tables. Entries come in order of table name.
    struct {
        const char *prefix;
        std::vector<std::pair<std::string, lock_t>> entries;
    } cases[] = {
        {"dev_",
         {{"dev_a", {now - 10 * day, 0, "A", "2"}}, {"dev_c", {now - 50 * day, now, "C", "2"}}}},
        {"dev_c", {{"dev_c", {now - 50 * day, now, "C", "2"}}}},
        {"",
         {{"dev_a", {now - 10 * day, 0, "A", "2"}},
          {"dev_c", {now - 50 * day, now, "C", "2"}},
          {"other", {now - day, now, "O", "1"}}}},
        {"none", {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.prefix);
        records out;
        ASSERT_EQ(vqxdb_get_device_sn_list(&db, c.prefix, &out.list), 0);
        std::vector<std::pair<std::string, lock_t>> got;
        // An entry is an 80-byte table name followed by a lock record, hence the offset passed to
        // lock_of.
        for (const uint8_t *r : out.all())
            got.push_back({text_at(r, 0, 80), lock_of(r + 80)});
        EXPECT_EQ(got, c.entries);
    }
    sys_fake_clock_remove();
}

// The answer is the highest action id over all alarm tables, but not less than 10. With no alarms,
// or with ids 3 and 7, it stays at 10; ids 25 and 12 in different tables give 25.
TEST_F(FdbQuery, AlarmActionMaxIdIsAtLeastTenAndNeedsVersion19) {
    uint32_t id = 0;
    ASSERT_EQ(vqxdb_get_alarm_action_max_id(&db, &id), 0);
    EXPECT_EQ(id, 10u);
    vqxdb_table_t *a = table(VQXDB_TYPE_ALARM, "alarms_a");
    vqxdb_table_t *b = table(VQXDB_TYPE_ALARM, "alarms_b");
    // A table without rows takes part in the search and must not disturb the maximum.
    table(VQXDB_TYPE_ALARM, "alarms_empty");
    append(a, {alarm(100, "x", 3), alarm(200, "y", 7)});
    ASSERT_EQ(vqxdb_get_alarm_action_max_id(&db, &id), 0);
    EXPECT_EQ(id, 10u);
    append(b, {alarm(100, "z", 25)});
    // The smaller id is written last, so an answer taken from the latest row would give 12 instead
    // of 25.
    append(a, {alarm(300, "w", 12)});
    ASSERT_EQ(vqxdb_get_alarm_action_max_id(&db, &id), 0);
    EXPECT_EQ(id, 25u);
    // Files before schema version 19 carry no action ids.
    ctx()->version = 18;
    // The 25 is still stored, but with the lower version it is not looked at and the minimum of 10
    // is returned.
    ASSERT_EQ(vqxdb_get_alarm_action_max_id(&db, &id), 0);
    EXPECT_EQ(id, 10u);
    // Puts back the real version, so that the handle is not left with the lowered one.
    ctx()->version = VQXDB_FDB_VERSION;
}

TEST_F(FdbQuery, RefusedQueryAnswersItsCodeAndEmptiesTheList) {
    // The catalogue still lists the tables, but their SQL tables are gone.
    std::string script;
    // The ids are needed for the script, so the tables are created and their names collected while
    // the database is open.
    for (int type : {VQXDB_TYPE_ALARM, VQXDB_TYPE_INFO_PACK, VQXDB_TYPE_PACK, VQXDB_TYPE_SN_LOCK,
                     VQXDB_TYPE_NOTE, VQXDB_TYPE_NOTE_ENTITY})
        script += "DROP TABLE table" + std::to_string(table(type, "gone")->id) + ";\n";
    vqxdb_close(&db);
    isql(script + "COMMIT;");
    ASSERT_EQ(open(), 0);
    // Closing the database ended the earlier table handles; this looks them up again in the
    // reopened one.
    auto t = [&](int type) { return vqxdb_table_find(&db, type, "gone"); };
    vqxdb_info_pack_filter_t f = filter("k", "v", 2);
    struct {
        const char *what;
        std::function<int(list_t *)> call;
    } cases[] = {
        {"pack", [&](list_t *out) { return vqxdb_table_get_pack(&db, t(24), 1, "k", out, 0); }},
        {"info pack",
         [&](list_t *out) {
             return vqxdb_table_get_info_pack(&db, t(23), 0, 0, 0, nullptr, out, nullptr, 0);
         }},
        {"info pack filter",
         [&](list_t *out) {
             records filters;
             filters.add(&f, sizeof f);
             return vqxdb_table_get_info_pack(&db, t(23), 0, 0, 0, &filters.list, out, nullptr, 0);
         }},
        {"note entity",
         [&](list_t *out) { return vqxdb_table_get_note_entity(&db, t(28), 1, nullptr, out, 0); }},
        {"note entity by time",
         [&](list_t *out) {
             return vqxdb_table_get_note_entity_by_time(&db, t(28), 0, 100, out, 0);
         }},
        {"note info",
         [&](list_t *out) { return vqxdb_table_get_note_info(&db, t(27), 0, 100, out, 0); }},
        {"serial numbers", [&](list_t *out) { return vqxdb_get_device_sn_list(&db, "go", out); }},
    };
    // A statement the engine refuses to prepare is a refused request, not a broken handle.
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        records out;
        // An entry from an earlier answer is placed in the list. A failing call has to remove it,
        // or a caller could take old records for the new answer.
        uint32_t earlier = 1;
        out.add(&earlier, sizeof earlier);
        EXPECT_EQ(c.call(&out.list), 0x20000002);
        EXPECT_EQ(out.size(), 0u);
    }
    uint32_t id = 0;
    EXPECT_EQ(vqxdb_get_alarm_action_max_id(&db, &id), 0x20000002);
    EXPECT_EQ(db.broken, 0);
}

// A shipment's cargo name as the operator types it reaches the statement only as its bound
// value: quotes, "%" and "_" in it match themselves, a text as long as the field works, and a
// name that would end the statement's text finds nothing and leaves the file whole.
TEST_F(FdbQuery, CargoNameFiltersMatchTheirTextLiterally) {
    // Cargo names containing quotes, percent signs, an underscore and letters outside ASCII,
    // spread so that a wrong match would change the ids.
    vqxdb_table_t *infos = table(VQXDB_TYPE_INFO_PACK, "cargo");
    vqxdb_table_t *packs = table(VQXDB_TYPE_PACK, "cargo");
    append(infos, {info_pack(1, 24, 1000, 2000), info_pack(2, 24, 1100, 2100),
                   info_pack(3, 24, 1200, 2200), info_pack(4, 24, 1300, 2300),
                   info_pack(5, 24, 1400, 2400)});
    // 255 characters are the longest text that leaves room for the terminator in the 256-byte data
    // field.
    const std::string long_name(255, 'x');
    append(packs, {pack(1000, 1, "cargo_name", "Jabłka 50% o'Neil"), pack(1100, 2, "cargo_name", "Jabłka 50 o'Neil"),
                   pack(1200, 3, "cargo_name", "50%"), pack(1300, 4, "cargo_name", "o'Neil_1"),
                   pack(1400, 5, "cargo_name", long_name.c_str())});
    using V = std::vector<int32_t>;
    // "50% o'n" finds pack 1 and not pack 2, which lacks the percent sign; the small n matches
    // "Neil". "50%" in mode 2 finds pack 3 alone, although pack 1 contains it too. As a pattern,
    // "%" would have found all five packs. The ids follow the newest end first.
    struct {
        const char *what;
        std::string name;
        uint8_t mode;
        V ids;
    } cases[] = {
        {"quote and percent together", "50% o'n", 0, V{1}},
        {"a quote alone", "'", 0, V{4, 2, 1}},
        {"percent alone", "%", 0, V{3, 1}},
        {"underscore", "l_", 0, V{4}},
        {"the whole field", long_name, 0, V{5}},
        {"equal with a percent", "50%", 2, V{3}},
        {"equal with a quote", "o'Neil_1", 2, V{4}},
        {"differs", "50%", 1, V{5, 4, 2, 1}},
        {"a statement's end", "x'); DELETE FROM tables; --", 0, V{}},
        {"a quoted or", "' OR '1'='1", 2, V{}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t truncated = 9;
        EXPECT_EQ(info_pack_ids(infos, 0, 0, 0, {filter("cargo_name", c.name.c_str(), c.mode)}, &truncated), c.ids);
    }
    EXPECT_EQ(db.broken, 0);
    // The catalogue is whole: the packs are still found.
    uint8_t truncated = 0;
    EXPECT_EQ(info_pack_ids(infos, 0, 0, 0, {}, &truncated).size(), 5u);
}

} // namespace
