// Cache mode of the Firebird backend: a cache file takes over a server's table list, stores
// fetched records with their ranges, answers missing ranges, and refuses malformed packets
// without changing anything; and the file-information record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_cache.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "support_fdb.h"

using fdb_test::measurement;
using fdb_test::read_records;

namespace {

// Shared by nearly all listed tables, so the info string a reload stores can be compared with this
// one constant.
constexpr char kCacheInfo[] = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
// The fake wall clock starts here. It also shows up as an expected value: the gap search for an
// open alarm period has to stop at exactly this second.
constexpr uint32_t kCacheNow = 1700000000;

// One table as a server lists it.
struct listed {
    int type;
    std::string name;
    std::string info;
    // The tests list an empty table with -1 for both times. A t_max of 1 below t_min stands for an
    // alarm period that is still open.
    int32_t rec_count, t_min, t_max;
    uint32_t id;
    // Compared between reloads: an unchanged value keeps the local records, a different one
    // empties the local table.
    int32_t update_id;
};

// Writes the packet vqxdb_reload parses: the checksum flag, the table count, then eight fields per
// table. The order is the format, so a field moved here shifts everything after it. Signed values
// travel as their 32-bit pattern, so -1 goes out as 0xFFFFFFFF.
void put_list(pbuf_t *pb, bool checksums, const std::vector<listed> &tables) {
    pbuf_put_bool(pb, checksums);
    pbuf_put_u32(pb, static_cast<uint32_t>(tables.size()));
    for (const listed &t : tables) {
        pbuf_put_u32(pb, static_cast<uint32_t>(t.type));
        pbuf_put_string(pb, t.name.c_str());
        pbuf_put_string(pb, t.info.c_str());
        pbuf_put_u32(pb, static_cast<uint32_t>(t.rec_count));
        pbuf_put_u32(pb, static_cast<uint32_t>(t.t_min));
        pbuf_put_u32(pb, static_cast<uint32_t>(t.t_max));
        pbuf_put_u32(pb, t.id);
        pbuf_put_u32(pb, static_cast<uint32_t>(t.update_id));
    }
}

// One request of cache control 201 with the records the server sent for it.
struct fetched {
    int type;
    std::string name;
    // Both ends are inclusive: 0-99 followed by 100-150 leaves no gap.
    int32_t from, to;
    std::vector<std::vector<uint8_t>> records;
    // Start times of days the server reports as changed. They follow the records in the packet as
    // 4-byte blobs.
    std::vector<int32_t> days;
};

using snapshot_t = std::vector<std::tuple<int, std::string, int32_t, int32_t, int32_t, int32_t>>;
using range_t = std::array<int32_t, 2>;

// Fixture with two handles: db, from the base class, is the cache under test, and server is an
// ordinary database beside it. Most tests invent the server's answers as packets through reload()
// and fetch(); only the first test opens a real server file.
class FdbCache : public FdbFile {
  protected:
    FdbCache() { from_template = true; }

    // Initialised in SetUp and closed in TearDown whether or not a test opened it. server_list()
    // and server_records() need it open.
    vqxdb_t server{};
    std::string server_file;
    // Number of table list notifications. A successful reload adds one, even when the list is the
    // same as before; a refused packet adds none.
    int notified = 0;

    void SetUp() override {
        FdbFile::SetUp();
        // Installed before the cache is opened, so that everything time-dependent, such as the 600
        // s spacing of range checks, runs on a clock the tests move by hand.
        sys_fake_clock_install(1000000, kCacheNow, 0);
        vqxdb_init(&server);
        server_file = (dir.path() / "server.fdb").string();
        ASSERT_EQ(open(VQXDB_OPEN_CACHE), 0);
        ASSERT_EQ(vqxdb_pair_list_add(
                      &db, [](void *u) { ++*static_cast<int *>(u); }, &notified),
                  0);
    }
    void TearDown() override {
        // Closed before the base class cleans up, because the server's file lies in the base's
        // directory.
        vqxdb_close(&server);
        FdbFile::TearDown();
        sys_fake_clock_remove();
    }

    // Valid only while db is open, and only because these tests open it with the Firebird backend.
    vqxdb_fdb_t *cache() { return static_cast<vqxdb_fdb_t *>(db.context); }

    // Sends a table list to the cache and returns the result code. A cut smaller than the packet
    // passes only that many leading bytes, which is how truncated packets are made; the default
    // passes it whole.
    int reload(const std::vector<listed> &tables, bool checksums = false,
               uint32_t cut = UINT32_MAX) {
        pbuf_t pb{};
        put_list(&pb, checksums, tables);
        pbuf_t in{};
        pbuf_assign(&in, pb.data, std::min(cut, pb.length));
        int rc = vqxdb_reload(&db, &in);
        pbuf_free(&pb);
        pbuf_free(&in);
        return rc;
    }

    // The server's own list, as the engine sends it.
    std::vector<listed> server_list() {
        // Names and info are copied into strings, so the result is a picture of this moment and
        // does not follow later appends to the server.
        std::vector<listed> out;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(&server, &it); t;
             t = vqxdb_table_next(&server, &it))
            out.push_back({t->type, t->name, t->info_buf, t->rec_count, t->t_min, t->t_max, t->id,
                           t->update_id});
        return out;
    }

    // Looks only among tables of type 2. ASSERT macros cannot be used in a function that returns a
    // value, hence the EXPECT followed by an early return with no records.
    std::vector<std::vector<uint8_t>> server_records(const char *name, int32_t from, int32_t to) {
        vqxdb_table_t *t = vqxdb_table_find(&server, 2, name);
        EXPECT_NE(t, nullptr) << name;
        if (!t) return {};
        return read_records(&server, t, from, to, 9);
    }

    // Plays the server's answer to a set of requests. For each one the packet holds a record
    // count, a day count, the record blobs and the day blobs. The request entries travel
    // separately, in the same order, and the packet itself names no table, so the two orders must
    // agree.
    int fetch(const std::vector<fetched> &reqs, uint32_t cut = UINT32_MAX) {
        pbuf_t pb{};
        std::vector<vqxdb_cache_request_t> entries;
        for (const fetched &f : reqs) {
            pbuf_put_u32(&pb, static_cast<uint32_t>(f.records.size()));
            pbuf_put_u32(&pb, static_cast<uint32_t>(f.days.size()));
            for (const auto &r : f.records)
                pbuf_put_blob(&pb, r.data(), static_cast<uint32_t>(r.size()));
            for (int32_t d : f.days)
                pbuf_put_blob(&pb, &d, 4);
            // The name pointer borrows from the caller's reqs, which outlives the control call
            // below.
            entries.push_back({f.type, f.name.c_str(), f.from, f.to, 0, 0});
        }
        pbuf_t in{};
        pbuf_assign(&in, pb.data, std::min(cut, pb.length));
        vqxdb_cache_update_t u{static_cast<uint32_t>(entries.size()), entries.data(), &in};
        int rc = vqxdb_cache_control(&db, VQXDB_CACHE_UPDATE_DATA, 0, &u);
        pbuf_free(&pb);
        pbuf_free(&in);
        return rc;
    }

    // Returns the cached ranges in time order; the two zeros set no time limits. Counts are
    // appended to the caller's vector without clearing it, so it should come in empty.
    std::vector<range_t> ranges(int type, const char *name,
                                std::vector<uint32_t> *counts = nullptr) {
        list_t l;
        list_init(&l, true);
        EXPECT_EQ(vqxdb_fdb_cache_ranges_get(cache(), type, name, 0, 0, &l, nullptr), 0);
        std::vector<range_t> out;
        for (list_node_t *n = list_first(&l); n; n = list_node_next(&l, n)) {
            auto *r = static_cast<const vqxdb_cache_range_t *>(list_node_data(&l, n));
            out.push_back({r->t_min, r->t_max});
            if (counts) counts->push_back(r->count);
        }
        list_destroy(&l);
        return out;
    }

    // Also gives 0 for a table that does not exist. A test that must tell an emptied table from a
    // dropped one has to look the table up as well.
    uint32_t local_records(int type, const char *name) {
        vqxdb_table_t *t = vqxdb_table_find(&db, type, name);
        if (!t) return 0;
        return static_cast<uint32_t>(read_records(&db, t, 0, 0, 0).size());
    }

    // Captures the table list in iteration order, without ids or info strings. Records and ranges
    // are not part of it, so tests that need those unchanged check them separately.
    snapshot_t snapshot() {
        snapshot_t s;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(&db, &it); t; t = vqxdb_table_next(&db, &it))
            s.emplace_back(t->type, t->name, t->rec_count, t->t_min, t->t_max, t->update_id);
        return s;
    }
};

TEST_F(FdbCache, ReloadMirrorsTheServerAndFetchedRangesMerge) {
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    ASSERT_EQ(vqxdb_open(&server, ("fdb:" + server_file).c_str(), 0, &o, 0), 0);
    // Every table holds a measurement each 50 s from 50 to 600.
    const char *names[] = {"between", "cover", "apart", "adjacent", "clamped"};
    for (const char *name : names) {
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(&server, &t, 2, name, kCacheInfo), 0);
        for (int32_t s = 50; s <= 600; s += 50)
            ASSERT_EQ(
                vqxdb_table_append(&server, t, measurement(s, static_cast<int16_t>(s)).data()), 0);
    }
    // Taken after the appends, so the list already carries 12 records and the times 50 to 600.
    std::vector<listed> list = server_list();
    ASSERT_EQ(reload(list), 0);
    EXPECT_EQ(notified, 1);
    for (const char *name : names) {
        vqxdb_table_t *t = vqxdb_table_find(&db, 2, name);
        vqxdb_table_t *s = vqxdb_table_find(&server, 2, name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->rec_count, 12);
        EXPECT_EQ(t->t_min, 50);
        EXPECT_EQ(t->t_max, 600);
        EXPECT_EQ(t->update_id, s->update_id);
        EXPECT_STREQ(t->info, kCacheInfo);
        // The count and times come from the server's list alone. No range exists until records are
        // fetched, although rec_count already says 12.
        EXPECT_TRUE(ranges(2, name).empty());
    }
    // A key table of the cache's own, which it lists beside the server's tables.
    EXPECT_NE(vqxdb_table_find(&db, 12, "info"), nullptr);

    struct {
        const char *name;
        // Sent one call at a time in this order, so a later range meets those already stored.
        std::vector<range_t> fetches;
        std::vector<range_t> held;
        // Records per held range. In "between" the three fetches bring 1, 2 and 2 records, and the
        // last closes the gap to make one range of 5. In "cover" the first 3 records lie inside
        // the second fetch's 10, and the count is 10, not 13. In "apart" second 100 was never
        // asked for, so the ranges stay separate.
        std::vector<uint32_t> counts;
    } cases[] = {
        {"between", {{0, 99}, {200, 299}, {100, 199}}, {{0, 299}}, {5}},
        {"cover", {{100, 200}, {0, 500}}, {{0, 500}}, {10}},
        {"apart", {{0, 99}, {101, 200}}, {{0, 99}, {101, 200}}, {1, 2}},
        {"adjacent", {{0, 99}, {100, 150}}, {{0, 150}}, {3}},
        // Nothing is held beyond the server's newest record.
        {"clamped", {{500, 5000}}, {{500, 600}}, {3}},
    };
    for (auto &c : cases) {
        for (const range_t &f : c.fetches)
            ASSERT_EQ(fetch({{2, c.name, f[0], f[1], server_records(c.name, f[0], f[1]), {}}}), 0)
                << c.name;
        std::vector<uint32_t> counts;
        EXPECT_EQ(ranges(2, c.name, &counts), c.held) << c.name;
        EXPECT_EQ(counts, c.counts) << c.name;
    }
    // The cached records are the server's.
    vqxdb_table_t *t = vqxdb_table_find(&db, 2, "between");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(read_records(&db, t, 0, 299, 9), server_records("between", 0, 299));
    EXPECT_EQ(db.broken, 0);

    // The same list again changes nothing and keeps what was fetched.
    ASSERT_EQ(reload(list), 0);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(local_records(2, "between"), 5u);
    EXPECT_EQ(ranges(2, "between"), std::vector<range_t>({{0, 299}}));
}

TEST_F(FdbCache, MissingRangesAreTheGapsUpToTheServersNewestTime) {
    ASSERT_EQ(reload({{2, "m", kCacheInfo, 10, 0, 800, 1, 5},
                      {2, "late", kCacheInfo, 10, 300, 800, 2, 5},
                      {2, "full", kCacheInfo, 10, 0, 800, 3, 5},
                      {15, "p", kCacheInfo, 2, 100, 1, 4, 5}}),
              0);
    // These answers carry no records, yet their ranges count as held. That is how the cache tells
    // a period known to be empty from one it has not fetched.
    ASSERT_EQ(fetch({{2, "m", 100, 200, {}, {}},
                     {2, "late", 400, 500, {}, {}},
                     {2, "full", 0, 900, {}, {}},
                     {15, "p", 0, 500, {}, {}}}),
              0);
    // An open alarm period (newest time 1) records no range.
    EXPECT_TRUE(ranges(15, "p").empty());

    struct {
        int type;
        const char *name;
        int32_t from, to;
        // For "m", 0-1000 is first capped at the server's newest time 800, then the held 100-200
        // is cut out, leaving 0-99 and 201-800. "late" starts at 300 because the server has
        // nothing older. An unlisted name gives no gaps and no error.
        std::vector<range_t> gaps;
    } cases[] = {
        {2, "m", 0, 1000, {{0, 99}, {201, 800}}},
        {2, "m", 150, 180, {}},
        {2, "m", 150, 250, {{201, 250}}},
        {2, "late", 0, 1000, {{300, 399}, {501, 800}}},
        {2, "full", 0, 1000, {}},
        // Bounded by now, and starting at the server's oldest record.
        {15, "p", 0, 2000000000, {{100, static_cast<int32_t>(kCacheNow)}}},
        {2, "unknown", 0, 1000, {}},
    };
    for (auto &c : cases) {
        // The 1 is count_wanted and must be copied into the gaps. The 77 is a leftover count that
        // must not be: the gaps start with 0.
        vqxdb_cache_request_t req{c.type, c.name, c.from, c.to, 1, 77};
        // count works in both directions: it goes in as the number of requests and comes back as
        // the number of gaps in out. The caller frees that array.
        vqxdb_cache_missing_t m{&req, nullptr, 1};
        ASSERT_EQ(vqxdb_cache_control(&db, VQXDB_CACHE_MISSING_RANGES, 0, &m), 0) << c.name;
        std::vector<range_t> gaps;
        for (uint32_t i = 0; i < m.count; i++) {
            gaps.push_back({m.out[i].from, m.out[i].to});
            EXPECT_STREQ(m.out[i].name, c.name);
            EXPECT_EQ(m.out[i].type, c.type);
            EXPECT_EQ(m.out[i].count_wanted, 1u);
            EXPECT_EQ(m.out[i].count, 0u);
        }
        free(m.out);
        EXPECT_EQ(gaps, c.gaps) << c.name << " " << c.from << "-" << c.to;
    }
    // Several requests are answered in one array, in request order.
    vqxdb_cache_request_t reqs[] = {{2, "m", 0, 1000, 0, 0}, {2, "late", 0, 1000, 0, 0}};
    vqxdb_cache_missing_t m{reqs, nullptr, 2};
    ASSERT_EQ(vqxdb_cache_control(&db, VQXDB_CACHE_MISSING_RANGES, 0, &m), 0);
    // Two gaps for "m" and two for "late", so the first and last entries show the order.
    ASSERT_EQ(m.count, 4u);
    EXPECT_STREQ(m.out[0].name, "m");
    EXPECT_STREQ(m.out[3].name, "late");
    free(m.out);
}

TEST_F(FdbCache, DifferingServerUpdateIdEmptiesTheLocalTable) {
    std::vector<listed> list = {{2, "u", kCacheInfo, 3, 100, 300, 1, 7}};
    ASSERT_EQ(reload(list), 0);
    std::vector<std::vector<uint8_t>> recs = {measurement(100, 1), measurement(200, 2),
                                              measurement(300, 3)};
    ASSERT_EQ(fetch({{2, "u", 100, 300, recs, {}}}), 0);
    ASSERT_EQ(local_records(2, "u"), 3u);

    // Same update id: the local copy stays.
    list[0].rec_count = 4;
    list[0].t_max = 400;
    ASSERT_EQ(reload(list), 0);
    EXPECT_EQ(local_records(2, "u"), 3u);
    // Still ends at 300: the reload announces the server's record at 400 but does not fetch it, so
    // 301-400 remains a gap.
    EXPECT_EQ(ranges(2, "u"), std::vector<range_t>({{100, 300}}));

    // The server rewrote the table's past: the cache starts over.
    list[0].update_id = 8;
    ASSERT_EQ(reload(list), 0);
    EXPECT_EQ(local_records(2, "u"), 0u);
    EXPECT_TRUE(ranges(2, "u").empty());
    vqxdb_table_t *t = vqxdb_table_find(&db, 2, "u");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->update_id, 8);
    // Listed metadata and local content are separate: the table reports the server's 4 records
    // while holding none itself.
    EXPECT_EQ(t->rec_count, 4);
    EXPECT_EQ(t->t_max, 400);

    // Fetched again, it survives the next reload with that id.
    ASSERT_EQ(fetch({{2, "u", 100, 300, recs, {}}}), 0);
    ASSERT_EQ(reload(list), 0);
    EXPECT_EQ(local_records(2, "u"), 3u);
    EXPECT_EQ(db.broken, 0);
}

TEST_F(FdbCache, ReloadCreatesListedTablesAndDropsTheOthers) {
    ASSERT_EQ(reload({{2, "alpha", kCacheInfo, 1, 100, 100, 1, 1},
                      {2, "beta", kCacheInfo, 1, 100, 100, 2, 1}}),
              0);
    // Gives beta a record and a range, so the reload has to drop filled tables and not just a
    // catalogue entry.
    ASSERT_EQ(fetch({{2, "beta", 0, 100, {measurement(100, 5)}, {}}}), 0);
    vqxdb_table_t *beta = vqxdb_table_find(&db, 2, "beta");
    ASSERT_NE(beta, nullptr);
    // Noted while beta is still listed, because the relation names checked at the end are built
    // from this local id.
    uint32_t beta_id = beta->id;

    ASSERT_EQ(reload({{2, "alpha", kCacheInfo, 1, 100, 100, 1, 1},
                      {2, "gamma", kCacheInfo, 1, 100, 100, 3, 1}}),
              0);
    EXPECT_EQ(vqxdb_table_find(&db, 2, "beta"), nullptr);
    ASSERT_NE(vqxdb_table_find(&db, 2, "gamma"), nullptr);
    // The local key table stays listed although the server's list did not name it.
    EXPECT_NE(vqxdb_table_find(&db, 12, "info"), nullptr);
    // The new table came with its range table.
    ASSERT_EQ(fetch({{2, "gamma", 0, 100, {measurement(100, 6)}, {}}}), 0);
    EXPECT_EQ(ranges(2, "gamma"), std::vector<range_t>({{0, 100}}));
    uint32_t gamma_id = vqxdb_table_find(&db, 2, "gamma")->id;
    EXPECT_EQ(db.broken, 0);

    // The remaining checks bypass the backend and query the file through isql, so the handle is
    // closed first.
    vqxdb_close(&db);
    // A cached table is backed by two relations, TABLE with its id and TABLE_CACHE with its id for
    // the ranges. Both must be gone for beta and both present for gamma, hence kept:2. The text
    // prefixes let the counts be found whatever isql prints around them.
    std::string text =
        isql("SELECT 'rows:' || COUNT(*) FROM tables WHERE name='beta';\n"
             "SELECT 'dropped:' || COUNT(*) FROM RDB$RELATIONS WHERE "
             "RDB$RELATION_NAME IN ('TABLE_CACHE" +
             std::to_string(beta_id) + "', 'TABLE" + std::to_string(beta_id) +
             "');\nSELECT 'kept:' || COUNT(*) FROM RDB$RELATIONS WHERE "
             "RDB$RELATION_NAME IN ('TABLE_CACHE" +
             std::to_string(gamma_id) + "', 'TABLE" + std::to_string(gamma_id) + "');");
    EXPECT_NE(text.find("rows:0"), std::string::npos) << text;
    EXPECT_NE(text.find("dropped:0"), std::string::npos) << text;
    EXPECT_NE(text.find("kept:2"), std::string::npos) << text;
}

TEST_F(FdbCache, ShortOrUnsafePacketsChangeNothing) {
    std::vector<listed> list = {{2, "a", kCacheInfo, 2, 100, 200, 1, 1}};
    ASSERT_EQ(reload(list), 0);
    std::vector<std::vector<uint8_t>> recs = {measurement(100, 1), measurement(200, 2)};
    ASSERT_EQ(fetch({{2, "a", 100, 200, recs, {}}}), 0);
    const snapshot_t before = snapshot();
    const int calls = notified;

    // A changed list cut anywhere: refused before anything is touched.
    std::vector<listed> changed = {{2, "a", kCacheInfo, 5, 100, 500, 1, 2},
                                   {2, "new", kCacheInfo, 1, 100, 100, 2, 1}};
    // Built only for its length, since reload() encodes the same list again. The loop stops one
    // byte short because the whole packet would be accepted.
    pbuf_t full{};
    put_list(&full, false, changed);
    for (uint32_t cut = 0; cut < full.length; cut++)
        ASSERT_EQ(reload(changed, false, cut), VQXDB_E_ARGUMENT) << cut;
    pbuf_free(&full);
    // Names that would be SQL identifiers must be plain ones; a count beyond the packet is short.
    EXPECT_EQ(reload({{12, "x;DROP TABLE tables", "", 0, -1, -1, 9, 1}}), VQXDB_E_ARGUMENT);
    EXPECT_EQ(reload({{7, "a b", "", 0, -1, -1, 9, 1}}), VQXDB_E_ARGUMENT);
    pbuf_t huge{};
    pbuf_put_bool(&huge, false);
    // Claims the largest possible number of tables with no entry behind it.
    pbuf_put_u32(&huge, 0xFFFFFFFF);
    EXPECT_EQ(vqxdb_reload(&db, &huge), VQXDB_E_ARGUMENT);
    pbuf_free(&huge);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(notified, calls);

    // Data packets cut anywhere, a record larger than the type's: nothing of the call is kept.
    std::vector<fetched> more = {
        {2, "a", 300, 400, {measurement(300, 3), measurement(400, 4)}, {5}},
        {2, "a", 0, 50, {measurement(10, 9)}, {}}};
    // Same layout as in fetch(), needed here only for the length.
    pbuf_t data{};
    for (const fetched &f : more) {
        pbuf_put_u32(&data, static_cast<uint32_t>(f.records.size()));
        pbuf_put_u32(&data, static_cast<uint32_t>(f.days.size()));
        for (const auto &r : f.records)
            pbuf_put_blob(&data, r.data(), 9);
        for (int32_t d : f.days)
            pbuf_put_blob(&data, &d, 4);
    }
    for (uint32_t cut = 0; cut < data.length; cut++)
        ASSERT_EQ(fetch(more, cut), VQXDB_E_ARGUMENT) << cut;
    pbuf_free(&data);
    // One byte more than the 9 of a measurement.
    std::vector<uint8_t> oversized(10, 0);
    EXPECT_EQ(fetch({{2, "a", 0, 50, {oversized}, {}}}), VQXDB_E_ARGUMENT);
    // Eight bytes are exactly the first request's two counts, so the cut falls cleanly between
    // requests and the second has nothing at all.
    EXPECT_EQ(fetch({{2, "a", 0, 50, {}, {}}, {2, "a", 60, 70, {}, {}}}, 8), VQXDB_E_ARGUMENT);
    EXPECT_EQ(local_records(2, "a"), 2u);
    EXPECT_EQ(ranges(2, "a"), std::vector<range_t>({{100, 200}}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(db.broken, 0);

    // A table the cache does not list is a broken cache.
    EXPECT_EQ(fetch({{2, "a", 0, 50, {measurement(10, 9)}, {}}, {2, "gone", 0, 10, {}, {}}}),
              VQXDB_E_ARGUMENT);
    EXPECT_EQ(db.broken, 1);
    EXPECT_EQ(local_records(2, "a"), 2u);
}

TEST_F(FdbCache, FailedUpdateLeavesNothingForTheRetryToTrip) {
    ASSERT_EQ(reload({{15, "p", kCacheInfo, 1, 100, 1000, 1, 1}}), 0);
    // A 95-byte alarm period record with its start time at offset 0 and its end time at offset 4.
    std::vector<uint8_t> period(95, 0);
    int32_t start = 100, end = 200;
    memcpy(period.data(), &start, 4);
    memcpy(period.data() + 4, &end, 4);
    period[9] = 1;
    period[10] = 5;
    memcpy(period.data() + 15, "var", 3);
    std::vector<fetched> reqs = {{15, "p", 0, 300, {period}, {}}, {15, "p", 301, 400, {}, {}}};
    // The second request is cut off: the period written for the first is rolled back...
    ASSERT_EQ(fetch(reqs, 4 + 4 + 4 + 95 + 4), VQXDB_E_ARGUMENT);
    EXPECT_EQ(local_records(15, "p"), 0u);
    // ...and the retry stores it instead of taking it for the continuation of a lost row.
    ASSERT_EQ(fetch(reqs), 0);
    EXPECT_EQ(local_records(15, "p"), 1u);
    // 0-300 and 301-400 touch, so they become one range.
    EXPECT_EQ(ranges(15, "p"), std::vector<range_t>({{0, 400}}));
}

TEST_F(FdbCache, RangeDeleteCutsTheCachedRanges) {
    struct {
        // Stored by fetches without records, as only the bookkeeping of ranges matters here.
        std::vector<range_t> held;
        range_t deleted;
        // Deleting 50-420 shortens the first range to 0-49, removes the middle one and moves the
        // start of the last to 421. A deletion inside a range splits it in two, and one that
        // starts right after a range leaves it alone.
        std::vector<range_t> left;
    } cases[] = {
        {{{0, 100}, {200, 300}, {400, 500}}, {50, 420}, {{0, 49}, {421, 500}}},
        {{{0, 1000}}, {200, 300}, {{0, 199}, {301, 1000}}},
        {{{200, 300}}, {200, 300}, {}},
        {{{200, 300}}, {301, 400}, {{200, 300}}},
    };
    int k = 0;
    for (auto &c : cases) {
        std::string name = "r" + std::to_string(k++);
        // This list names only the current table, so the one from the previous case is dropped.
        ASSERT_EQ(reload({{2, name, kCacheInfo, 1, 1, 2000, 1, 1}}), 0);
        for (const range_t &r : c.held)
            ASSERT_EQ(fetch({{2, name, r[0], r[1], {}, {}}}), 0);
        // Makes sure the ranges were stored unmerged before the deletion is judged.
        ASSERT_EQ(ranges(2, name.c_str()), c.held);
        vqxdb_table_t *t = vqxdb_table_find(&db, 2, name.c_str());
        ASSERT_EQ(vqxdb_table_delete_range(&db, t, c.deleted[0], c.deleted[1]), 0);
        EXPECT_EQ(ranges(2, name.c_str()), c.left) << name;
    }
    EXPECT_EQ(db.broken, 0);
}

TEST_F(FdbCache, RangeCheckTrimsWhatTheServerNoLongerHolds) {
    std::vector<listed> list = {{2, "t", kCacheInfo, 3, 100, 300, 1, 1}};
    ASSERT_EQ(reload(list), 0);
    ASSERT_EQ(fetch({{2,
                      "t",
                      100,
                      300,
                      {measurement(100, 1), measurement(200, 2), measurement(300, 3)},
                      {}}}),
              0);
    // The server purged its oldest records; a second table makes the reload read the catalogue.
    list[0].t_min = 200;
    list.push_back({2, "u", kCacheInfo, 1, 100, 100, 2, 1});
    ASSERT_EQ(reload(list), 0);
    EXPECT_EQ(local_records(2, "t"), 3u) << "checked at most every 600 s";
    // The clock counts in milliseconds, so this is 601 s, just past the interval between checks.
    sys_fake_clock_advance(601000);
    list.push_back({2, "v", kCacheInfo, 1, 100, 100, 3, 1});
    ASSERT_EQ(reload(list), 0);
    // The record at 100 lies before the server's new oldest time 200 and is removed; those at 200
    // and 300 stay, and the range is cut to match.
    EXPECT_EQ(local_records(2, "t"), 2u);
    EXPECT_EQ(ranges(2, "t"), std::vector<range_t>({{200, 300}}));
    // Tables not fetched yet are kept.
    EXPECT_NE(vqxdb_table_find(&db, 2, "u"), nullptr);
    EXPECT_EQ(vqxdb_table_find(&db, 2, "t")->t_min, 200);
    EXPECT_EQ(db.broken, 0);
}

TEST_F(FdbCache, ReloadWithoutPacketFollowsTheEntries) {
    ASSERT_EQ(reload({{2, "a", kCacheInfo, 1, 100, 100, 1, 1}}), 0);
    // Without a packet the cache rebuilds its list from its own stored entries. The table stays
    // and listeners are notified as after an ordinary reload.
    ASSERT_EQ(vqxdb_reload(&db, nullptr), 0);
    EXPECT_NE(vqxdb_table_find(&db, 2, "a"), nullptr);
    EXPECT_EQ(notified, 2);
    // An unknown control code is accepted and ignored, even with a null argument.
    EXPECT_EQ(vqxdb_cache_control(&db, 999, 0, nullptr), 0);
}

TEST_F(FdbCache, ReloadReportsProgressAndBreaksOnAChecksumMismatch) {
    // Reopened with different flags, which leaves the handle set up by the fixture behind; this
    // test does not look at notified.
    vqxdb_close(&db);
    ASSERT_EQ(open(VQXDB_OPEN_CACHE | VQXDB_OPEN_NO_SLOW_COUNT), 0);
    std::vector<std::array<int, 3>> seen;
    ASSERT_EQ(vqxdb_set_progress_callback(
                  &db,
                  [](void *u, int, int a, int b, void *p) {
                      // The last pointer refers to an int holding the percentage. It is copied at
                      // once, so nothing depends on it after the callback returns.
                      static_cast<std::vector<std::array<int, 3>> *>(u)->push_back(
                          {a, b, *static_cast<int *>(p)});
                      return 0;
                  },
                  &seen),
              0);
    std::vector<listed> list = {{2, "a", kCacheInfo, 1, 100, 100, 1, 1},
                                {2, "b", kCacheInfo, 1, 100, 100, 2, 1}};
    ASSERT_EQ(reload(list, false), 0);
    // With two tables the percentage goes from 0 to 50 to 100, one step per table.
    EXPECT_EQ(seen, (std::vector<std::array<int, 3>>{{2000, 4, 0}, {2000, 4, 50}, {2000, 4, 100}}));
    EXPECT_EQ(db.broken, 0);
    // The server keeps checksums and this cache does not: it must be made anew.
    ASSERT_EQ(reload(list, true), 0);
    EXPECT_EQ(db.broken, 1);
}

// The file-information record, encoded field by field at its fixed offsets.
class FdbFileInfo : public FdbFile {};

TEST_F(FdbFileInfo, RecordHasItsLayout) {
    // Runs once with and once without checksums, each time on a newly created file, so the
    // checksum byte is seen with both values.
    for (uint8_t checksums : {1, 0}) {
        vqxdb_close(&db);
        std::filesystem::remove(file);
        ASSERT_EQ(open(0, checksums), 0);
        ASSERT_EQ(db.checksums, checksums);
        uint8_t rec[VQXDB_FILE_INFO_SIZE];
        // A filler other than zero proves that the unused bytes are written as 0 rather than left
        // as they were.
        memset(rec, 0xAA, sizeof rec);
        ASSERT_EQ(vqxdb_cache_control(&db, VQXDB_CACHE_FILE_INFO, 0, rec), 0);
        auto u32 = [&](size_t off) {
            // Reads little-endian. The top byte is widened to unsigned first, since shifting an
            // int by 24 could run into its sign bit.
            return rec[off] | rec[off + 1] << 8 | rec[off + 2] << 16 | uint32_t{rec[off + 3]} << 24;
        };
        EXPECT_EQ(u32(0), 0xCFu);
        std::string path(reinterpret_cast<const char *>(rec + 4));
        // The stored path must be the resolved absolute one, whatever form the test opened the
        // file with.
        EXPECT_EQ(std::filesystem::path(path), std::filesystem::canonical(file));
        EXPECT_EQ(u32(268), std::filesystem::file_size(file));
        struct statx sx {};
        // Plain stat has no creation time, so statx is used to get it.
        ASSERT_EQ(statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx), 0);
        EXPECT_EQ(u32(272), static_cast<uint32_t>(sx.stx_btime.tv_sec));
        // The engine may still write the file after the record was taken.
        EXPECT_GE(u32(276), static_cast<uint32_t>(sx.stx_btime.tv_sec));
        EXPECT_LE(u32(276), static_cast<uint32_t>(sx.stx_mtime.tv_sec));
        EXPECT_EQ(rec[288], checksums);
        EXPECT_EQ(u32(292), 3u);
        EXPECT_EQ(rec[296], 1);
        // Gaps between fields: 264-267 lie between the path and the size, and 289-291 follow the
        // single checksum byte.
        for (size_t off : {264, 265, 266, 267, 289, 290, 291, 297, 298, 299})
            EXPECT_EQ(rec[off], 0) << off;
        for (size_t off = 280; off < 288; off++)
            EXPECT_EQ(rec[off], 0) << off;
        // The rest of the 260-byte path field must be zero too.
        for (size_t off = 4 + path.size(); off < 264; off++)
            ASSERT_EQ(rec[off], 0) << off;

        vqxdb_file_info_t fi;
        vqxdb_file_info_decode(rec, &fi);
        EXPECT_EQ(fi.flags, 0xCFu);
        EXPECT_EQ(fi.generation, 3u);
        uint8_t again[VQXDB_FILE_INFO_SIZE];
        // Decoding and encoding again must reproduce the record byte for byte, which also covers
        // fields not checked one by one above.
        vqxdb_file_info_encode(&fi, again);
        EXPECT_EQ(memcmp(again, rec, sizeof rec), 0);
    }
}

TEST(FdbFileInfoRecord, FullPathIsNotTerminated) {
    vqxdb_file_info_t fi{};
    // Fills all 260 path bytes, leaving no room for a terminator. The path ends at offset 263 and
    // the zero at 264 belongs to the gap behind it, so a reader must limit the length itself.
    memset(fi.path, 'p', sizeof fi.path);
    // Four different bytes, so the checks at 268 and 271 reveal the byte order: lowest first.
    fi.size = 0x01020304;
    uint8_t rec[VQXDB_FILE_INFO_SIZE];
    vqxdb_file_info_encode(&fi, rec);
    EXPECT_EQ(rec[4 + 259], 'p');
    EXPECT_EQ(rec[264], 0);
    EXPECT_EQ(rec[268], 0x04);
    EXPECT_EQ(rec[271], 0x01);
}

} // namespace

// Records fetched for a day the cache already holds newer records of (the server wrote them
// after its table list was taken) count in that day's stored checksum like any other.
TEST_F(FdbCache, OlderRecordsFetchedLaterCountInTheirDaysChecksum) {
    constexpr int32_t day = 1599955200; // 2020-09-13 00:00:00 UTC
    vqxdb_close(&db);
    // A new file name, so that the open below creates a cache with checksums instead of reusing
    // the fixture's file. The reload must then announce checksums as well, or the cache would be
    // marked broken.
    file = (dir.path() / "sums.fdb").string();
    ASSERT_EQ(open(VQXDB_OPEN_CACHE, 1), 0);
    ASSERT_EQ(db.checksums, 1);
    ASSERT_EQ(reload({{17, "texts", "", 1, day + 100, day + 100, 1, 1}}, true), 0);
    using fdb_test::text_record;
    ASSERT_EQ(fetch({{17,
                      "texts",
                      day + 2000,
                      day + 3000,
                      {text_record(day + 2000, "b"), text_record(day + 3000, "c")},
                      {}}}),
              0);
    // Arrives second but is older than both stored records, so the day's checksum cannot simply be
    // continued from its newest record.
    ASSERT_EQ(fetch({{17, "texts", day + 1000, day + 1999, {text_record(day + 1500, "a")}, {}}}),
              0);
    // Verified afresh: the handle's caches of the day go with the close.
    vqxdb_close(&db);
    ASSERT_EQ(open(VQXDB_OPEN_CACHE, 1), 0);
    // Looked up again, because the earlier table entries went with the closed handle.
    vqxdb_table_t *t = vqxdb_table_find(&db, 17, "texts");
    ASSERT_NE(t, nullptr);
    list_t out, days;
    list_init(&out, true);
    list_init(&days, true);
    // Reads the whole day, 86399 being its last second. Passing a list for days asks for the
    // checksums to be verified; an empty list afterwards means the stored sum matches all three
    // records.
    EXPECT_EQ(vqxdb_table_read(&db, t, day, day + 86399, &out, &days), 0);
    EXPECT_EQ(list_count(&out), 3u);
    EXPECT_EQ(list_count(&days), 0u);
    list_destroy(&out);
    list_destroy(&days);
    EXPECT_EQ(db.broken, 0);
}

// A day the server reports as changed is stored as invalid and stays reported by every later
// verifying read, also right after the fetch that stored it.
TEST_F(FdbCache, DayTheServerReportsStaysReported) {
    constexpr int32_t day = 1599955200; // 2020-09-13 00:00:00 UTC
    vqxdb_close(&db);
    file = (dir.path() / "sums.fdb").string();
    ASSERT_EQ(open(VQXDB_OPEN_CACHE, 1), 0);
    ASSERT_EQ(reload({{17, "texts", "", 2, day + 100, day + 200, 1, 1}}, true), 0);
    using fdb_test::text_record;
    // The records themselves are intact. Only the day in the last field makes the cache treat that
    // day as invalid.
    ASSERT_EQ(fetch({{17,
                      "texts",
                      day,
                      day + 86399,
                      {text_record(day + 100, "a"), text_record(day + 200, "b")},
                      {day}}}),
              0);
    vqxdb_table_t *t = vqxdb_table_find(&db, 17, "texts");
    ASSERT_NE(t, nullptr);
    // The first pass reads right after the fetch, the second after a verifying read. Neither may
    // turn the day valid, and the records are returned all the same.
    for (int pass = 0; pass < 2; pass++) {
        list_t out, days;
        list_init(&out, true);
        list_init(&days, true);
        EXPECT_EQ(vqxdb_table_read(&db, t, day, day + 86399, &out, &days), 0);
        EXPECT_EQ(list_count(&out), 2u);
        ASSERT_EQ(list_count(&days), 1u) << pass;
        EXPECT_EQ(*static_cast<int32_t *>(list_first_data(&days)), day);
        list_destroy(&out);
        list_destroy(&days);
    }
    // An invalid day concerns only its own records; the cache as a whole stays usable.
    EXPECT_EQ(db.broken, 0);
}
