// The "fake:" backend: a table list taken over from the server's packet, kept as the same
// descriptor objects across reloads, and operations that store nothing and read nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/pbuf.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

namespace {

// Has an entry in each of the ten fields; the descriptor is expected to give the text back
// unchanged.
const char *const kNullInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// One table in the packet. The members are in the order in which make_packet writes them, so the
// brace lists in the tests read like the packet.
struct entry {
    uint32_t type;
    std::string name;
    std::string info;
    uint32_t rec_count, t_min, t_max, id, update_id;
};

void put_text(pbuf_t *pb, const std::string &s) {
    // The size includes the terminating zero, which travels inside the block. ASSERT in a helper
    // leaves only the helper: the failure is recorded, but the calling test goes on.
    ASSERT_EQ(pbuf_put_blob(pb, s.c_str(), static_cast<uint32_t>(s.size() + 1)), 0);
}

// The server's table-list packet.
void make_packet(pbuf_t *pb, bool checksums, const std::vector<entry> &entries) {
    // Drops the previous packet, so one buffer serves several reloads in a test.
    pbuf_free(pb);
    // The packet is one byte for the flag, four for the number of tables, then the tables. The
    // damaged-packet test relies on these offsets when it overwrites the count.
    ASSERT_EQ(pbuf_put_bool(pb, checksums), 0);
    ASSERT_EQ(pbuf_put_u32(pb, static_cast<uint32_t>(entries.size())), 0);
    for (const auto &e : entries) {
        ASSERT_EQ(pbuf_put_u32(pb, e.type), 0);
        put_text(pb, e.name);
        put_text(pb, e.info);
        for (uint32_t v : {e.rec_count, e.t_min, e.t_max, e.id, e.update_id})
            ASSERT_EQ(pbuf_put_u32(pb, v), 0);
    }
    // Writing leaves the position at the end; the reader has to start at the first byte.
    pbuf_rewind(pb);
}

// Progress seen so far. It is not reset by a reload, so a test that looks at a second one clears
// percents first.
struct progress_log {
    std::vector<int> percents;
    int calls_with_other_codes = 0;
};

int null_progress(void *user, int code, int a, int b, void *ptr) {
    auto log = static_cast<progress_log *>(user);
    // The pointer is read as an int only when the other three arguments have the values of a
    // percentage report and it is not null. Anything else is counted, so a test can require that
    // no other call came.
    if (code == 1 && a == 2000 && b == 4 && ptr != nullptr)
        log->percents.push_back(*static_cast<int *>(ptr));
    else
        log->calls_with_other_codes++;
    return 0;
}

void on_change(void *user) {
    ++*static_cast<int *>(user);
}

// Opens a "fake:" handle with a progress callback and a change listener in place before the first
// reload, so the counters cover every reload of a test. gtest makes a new object for each test, so
// the counters start from zero.
class NullDb : public ::testing::Test {
  protected:
    vqxdb_t db{};
    pbuf_t pb{};
    progress_log progress;
    int notified = 0;

    void SetUp() override {
        vqxdb_init(&db);
        pbuf_init(&pb);
        ASSERT_EQ(vqxdb_open(&db, "fake:", 0, nullptr, 0), 0);
        // The handle is given the addresses of progress and notified. Both are members of the
        // fixture and outlive the vqxdb_close in TearDown.
        vqxdb_set_progress_callback(&db, null_progress, &progress);
        ASSERT_EQ(vqxdb_pair_list_add(&db, on_change, &notified), 0);
    }
    void TearDown() override {
        vqxdb_close(&db);
        pbuf_free(&pb);
    }

    // Builds the packet in the shared pb and so overwrites what a test has put there. Returns the
    // code of vqxdb_reload.
    int reload(bool checksums, const std::vector<entry> &entries) {
        make_packet(&pb, checksums, entries);
        return vqxdb_reload(&db, &pb);
    }

    // Gives "type:name" in list order, so comparing the result checks the order of the tables as
    // well as which ones are there.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(&db, &it); t; t = vqxdb_table_next(&db, &it))
            out.push_back(std::to_string(t->type) + ":" + t->name);
        return out;
    }
};

TEST_F(NullDb, OpenGivesAnEmptyListUnderThePathFake) {
    // The path comes back without the colon of "fake:".
    EXPECT_STREQ(vqxdb_get_path(&db), "fake");
    EXPECT_EQ(db.opened, 1);
    EXPECT_EQ(vqxdb_table_count(&db), 0u);
}

TEST_F(NullDb, ReloadTakesOverTheServerList) {
    // "temp" appears under types 2 and 15: a name identifies a table only together with its type.
    ASSERT_EQ(reload(true, {{2, "temp", kNullInfo, 10, 1000, 2000, 7, 55},
                            {8, "alarms", "", 3, 500, 900, 8, 66},
                            {15, "temp", kNullInfo, 2, 1100, 1, 9, 77}}),
              0);
    EXPECT_EQ(db.checksums, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"2:temp", "8:alarms", "15:temp"}));
    vqxdb_table_t *t = vqxdb_table_find(&db, 2, "temp");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->info, kNullInfo);
    EXPECT_EQ(t->rec_count, 10);
    EXPECT_EQ(t->t_min, 1000);
    EXPECT_EQ(t->t_max, 2000);
    EXPECT_EQ(t->update_id, 55);
    EXPECT_EQ(t->reserved, 0u);
    // Reported before each table as its index times 100 divided by the count, rounded down, so 0,
    // 33 and 66 for three tables, and then 100 at the end.
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 33, 66, 100}));
    EXPECT_EQ(progress.calls_with_other_codes, 0);
    // Listeners are told once per reload, not once per table.
    EXPECT_EQ(notified, 1);

    // The times are answered from the descriptors alone.
    int32_t v = 0;
    EXPECT_EQ(vqxdb_table_get_time_max(&db, t, &v), 0);
    EXPECT_EQ(v, 2000);
    EXPECT_EQ(vqxdb_table_get_time_min(&db, t, &v), 0);
    EXPECT_EQ(v, 1000);
    // "alarms" is the only table of type 8, so its last time is the answer for the type.
    EXPECT_EQ(vqxdb_type_get_time_max(&db, 8, &v), 0);
    EXPECT_EQ(v, 900);

    // A packet of no tables empties the list and still reports the end.
    progress.percents.clear();
    ASSERT_EQ(reload(false, {}), 0);
    EXPECT_EQ(vqxdb_table_count(&db), 0u);
    EXPECT_EQ(db.checksums, 0);
    EXPECT_EQ(progress.percents, (std::vector<int>{100}));
    EXPECT_EQ(notified, 2);
}

// Code elsewhere may hold a vqxdb_table_t pointer across reloads, so a table found again by type
// and name must keep its object and have only its contents changed. The steps below run on one
// handle and build on each other: refresh, insert in the middle, remove from the middle.
TEST_F(NullDb, ReloadKeepsDescriptorObjectsOfTablesStillListed) {
    ASSERT_EQ(reload(false, {{2, "a", kNullInfo, 1, 100, 200, 1, 1},
                             {2, "c", kNullInfo, 1, 100, 200, 2, 1},
                             {13, "events", "", 1, 100, 200, 3, 1}}),
              0);
    vqxdb_table_t *a = vqxdb_table_find(&db, 2, "a");
    vqxdb_table_t *c = vqxdb_table_find(&db, 2, "c");
    vqxdb_table_t *ev = vqxdb_table_find(&db, 13, "events");
    ASSERT_TRUE(a && c && ev);

    struct step {
        const char *what;
        std::vector<entry> packet;
        std::vector<std::string> expect;
    } steps[] = {
        {"same list, new counts",
         {{2, "a", kNullInfo, 5, 100, 300, 1, 2},
          {2, "c", kNullInfo, 6, 100, 400, 2, 2},
          {13, "events", "", 7, 100, 500, 3, 2}},
         {"2:a", "2:c", "13:events"}},
        {"a new table between two known ones",
         {{2, "a", kNullInfo, 5, 100, 300, 1, 2},
          {2, "b", kNullInfo, 1, 150, 160, 4, 2},
          {2, "c", kNullInfo, 6, 100, 410, 2, 2},
          {13, "events", "", 7, 100, 510, 3, 2}},
         {"2:a", "2:b", "2:c", "13:events"}},
        {"a table removed",
         {{2, "a", kNullInfo, 5, 100, 300, 1, 2},
          {2, "c", kNullInfo, 6, 100, 420, 2, 2},
          {13, "events", "", 7, 100, 520, 3, 2}},
         {"2:a", "2:c", "13:events"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(reload(false, s.packet), 0);
        EXPECT_EQ(names(), s.expect);
        // Callers holding the descriptors keep valid pointers, updated in place.
        EXPECT_EQ(vqxdb_table_find(&db, 2, "a"), a);
        EXPECT_EQ(vqxdb_table_find(&db, 2, "c"), c);
        EXPECT_EQ(vqxdb_table_find(&db, 13, "events"), ev);
        EXPECT_EQ(a->rec_count, 5);
        // In every step "c" is the second last entry of the packet and "events" the last. Their
        // t_max changes from step to step, which shows that each reload was really taken over.
        EXPECT_EQ(c->t_max, static_cast<int32_t>(s.packet[s.packet.size() - 2].t_max));
        EXPECT_EQ(ev->t_max, static_cast<int32_t>(s.packet.back().t_max));
    }

    // The tail of the list disappears when the server no longer has it.
    ASSERT_EQ(reload(false, {{2, "a", kNullInfo, 5, 100, 300, 1, 2}}), 0);
    // Only a may be used from here on; the tables behind c and ev have left the list.
    EXPECT_EQ(names(), (std::vector<std::string>{"2:a"}));
    EXPECT_EQ(vqxdb_table_find(&db, 2, "a"), a);
}

TEST_F(NullDb, ReloadWithoutPacketEmptiesTheList) {
    ASSERT_EQ(reload(false, {{8, "alarms", "", 3, 500, 900, 8, 66}}), 0);
    // No packet counts as an empty list, not as an error, and the listener is still called, hence
    // the 2 below.
    ASSERT_EQ(vqxdb_reload(&db, nullptr), 0);
    EXPECT_EQ(vqxdb_table_count(&db), 0u);
    EXPECT_EQ(notified, 2);
}

TEST_F(NullDb, DamagedPacketsAreRefusedWithoutHarm) {
    // Long texts are cut to the descriptor's 80 characters; a text without its terminator ends
    // at the end of its block.
    std::string long_name(120, 'n');
    ASSERT_EQ(reload(false, {{2, long_name, std::string(200, 'i'), 1, 1, 2, 1, 1}}), 0);
    // The name was cut on loading, so the lookup needs the first 80 characters; the info of 200
    // characters is cut to the same length.
    vqxdb_table_t *t = vqxdb_table_find(&db, 2, long_name.substr(0, 80).c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(strlen(t->info), 80u);

    // Written by hand because put_text would add the terminator that has to be absent here.
    pbuf_free(&pb);
    ASSERT_EQ(pbuf_put_bool(&pb, false), 0);
    ASSERT_EQ(pbuf_put_u32(&pb, 1), 0);
    ASSERT_EQ(pbuf_put_u32(&pb, 13), 0);
    ASSERT_EQ(pbuf_put_blob(&pb, "abc", 3), 0); // no terminator
    // An info block of no bytes, without even a terminator, has to be accepted as well.
    ASSERT_EQ(pbuf_put_blob(&pb, "", 0), 0);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(pbuf_put_u32(&pb, 9), 0);
    pbuf_rewind(&pb);
    ASSERT_EQ(vqxdb_reload(&db, &pb), 0);
    EXPECT_NE(vqxdb_table_find(&db, 13, "abc"), nullptr);

    // A packet that ends inside an entry, or claims more entries than it holds.
    make_packet(&pb, false, {{13, "abc", "", 1, 1, 2, 3, 4}});
    // Keeps an intact copy, since pbuf_assign replaces the content of pb for each case.
    std::vector<uint8_t> bytes(pb.data, pb.data + pb.length);
    // The flag, the count and the type take 1 + 4 + 4 = 9 bytes, so keeping 12 ends inside the
    // name field. Leaving out 2 bytes splits the last number, and keeping 1 leaves just the flag.
    struct {
        const char *what;
        size_t keep;
        uint32_t count;
    } cases[] = {{"cut inside the name", 12, 1},
                 {"cut before the last field", bytes.size() - 2, 1},
                 {"count too high", bytes.size(), 2},
                 {"no count", 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + static_cast<long>(c.keep));
        // Writes the count at its offset behind the flag; the one-byte case has no room for it.
        if (b.size() >= 5) memcpy(b.data() + 1, &c.count, 4);
        ASSERT_EQ(pbuf_assign(&pb, b.data(), static_cast<uint32_t>(b.size())), 0);
        EXPECT_EQ(vqxdb_reload(&db, &pb), 13);
    }
    EXPECT_EQ(db.opened, 1);
}

TEST_F(NullDb, PacketEndingEarlyLeavesTheListAsItWas) {
    ASSERT_EQ(reload(true, {{2, "a", kNullInfo, 1, 100, 200, 1, 1},
                            {2, "b", kNullInfo, 1, 100, 200, 2, 1},
                            {2, "c", kNullInfo, 1, 100, 200, 3, 1}}),
              0);
    vqxdb_table_t *a = vqxdb_table_find(&db, 2, "a");
    ASSERT_NE(a, nullptr);
    // The server dropped "b", but its list breaks off inside the entry after "c": nothing of it
    // may be taken over, or "b" would be freed behind the back of listeners never told.
    make_packet(&pb, false,
                {{2, "a", kNullInfo, 9, 100, 900, 1, 2},
                 {2, "c", kNullInfo, 9, 100, 900, 3, 2},
                 {2, "d", kNullInfo, 9, 100, 900, 4, 2}});
    // "a" and "c" are complete and only the last number of "d" is cut. A reader that applied
    // entries as it went would already have changed the list, so the packet must be read to its
    // end before anything is touched.
    std::vector<uint8_t> cut(pb.data, pb.data + pb.length - 3);
    ASSERT_EQ(pbuf_assign(&pb, cut.data(), static_cast<uint32_t>(cut.size())), 0);
    EXPECT_EQ(vqxdb_reload(&db, &pb), 13);
    EXPECT_EQ(names(), (std::vector<std::string>{"2:a", "2:b", "2:c"}));
    EXPECT_EQ(vqxdb_table_find(&db, 2, "a"), a);
    EXPECT_EQ(a->rec_count, 1);
    EXPECT_EQ(a->t_max, 200);
    // The packet says false: its flag is not taken over either.
    EXPECT_EQ(db.checksums, 1);
    // The one call comes from the first reload; a refused packet tells listeners nothing.
    EXPECT_EQ(notified, 1);
}

TEST_F(NullDb, WritesAreDroppedAndReadsAreNotImplemented) {
    ASSERT_EQ(reload(false, {{2, "temp", kNullInfo, 10, 1000, 2000, 7, 55},
                             {13, "events", "", 1, 100, 200, 3, 1}}),
              0);
    vqxdb_table_t *t = vqxdb_table_find(&db, 2, "temp");
    vqxdb_table_t *ev = vqxdb_table_find(&db, 13, "events");

    // A table the server does not list cannot be opened; a listed one is the answer.
    vqxdb_table_t *out = nullptr;
    // The result is 0 although there is no table, so a caller has to look at the pointer and not
    // just at the code.
    EXPECT_EQ(vqxdb_table_open(&db, &out, 17, "texts", nullptr), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(vqxdb_table_open(&db, &out, 13, "events", nullptr), 0);
    EXPECT_EQ(out, ev);

    uint8_t rec[9] = {};
    // Later than the table's t_max of 2000, so an append that was really carried out would show in
    // the descriptor below.
    int32_t when = 3000;
    memcpy(rec, &when, 4);
    EXPECT_EQ(vqxdb_data_append(&db, "temp", kNullInfo, rec, false), 0);
    EXPECT_EQ(vqxdb_data_append(&db, "temp", kNullInfo, rec, true), 0);
    EXPECT_EQ(vqxdb_buffer_flush(&db, nullptr), 0);
    list_t l;
    list_init(&l, true);
    EXPECT_EQ(vqxdb_table_append_list_raw(&db, t, &l, nullptr), 0);
    // Three writes reported success, yet the count and the last time are still those from the
    // server.
    EXPECT_EQ(t->rec_count, 10);
    EXPECT_EQ(t->t_max, 2000);
    EXPECT_EQ(vqxdb_table_delete(&db, ev), 0);
    EXPECT_EQ(vqxdb_sync(&db), 0);
    EXPECT_EQ(vqxdb_cache_control(&db, 203, 0, nullptr), 0);
    int32_t change = 0;
    EXPECT_EQ(vqxdb_get_change_time(&db, &change), 0);
    // The call succeeds and overwrites the 0 with -1.
    EXPECT_EQ(change, -1);

    uint32_t n = 0;
    char *text = nullptr;
    int32_t first = 0;
    // Reads and the maintenance calls below return 120 where the writes above return 0, so a
    // caller can tell that there is no data from a table that is merely empty.
    EXPECT_EQ(vqxdb_table_read(&db, t, 0, 0, &l, nullptr), 120);
    EXPECT_EQ(vqxdb_table_count_range(&db, t, 0, 0, &n), 120);
    EXPECT_EQ(vqxdb_info_get(&db, "info", "version", &text), 120);
    // The pointer is left null, so there is no text to free.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(vqxdb_delete_range(&db, 0, 0, nullptr), 120);
    EXPECT_EQ(vqxdb_table_delete_range(&db, t, 0, 0), 120);
    EXPECT_EQ(vqxdb_table_first_time_from(&db, t, 0, &first), 120);
    EXPECT_EQ(vqxdb_delete_record(&db, 2, "temp", rec), 120);
    EXPECT_EQ(vqxdb_update_record(&db, 2, "temp", rec), 120);
    EXPECT_EQ(vqxdb_delete_empty_tables(&db), 120);
    EXPECT_EQ(vqxdb_check_file(&db, 0), 120);
    EXPECT_EQ(vqxdb_copy_file(&db, "/nonexistent/x"), 120);
    EXPECT_EQ(vqxdb_reconnect(&db), 120);
    EXPECT_EQ(vqxdb_table_get_pack(&db, t, 1, nullptr, &l, 0), 120);
    EXPECT_EQ(vqxdb_get_alarm_action_max_id(&db, &n), 120);
    list_destroy(&l);
    // The handle stays usable after every refusal.
    EXPECT_EQ(db.opened, 1);
    EXPECT_EQ(vqxdb_table_find(&db, 2, "temp"), t);
}

} // namespace
