// The client-cache commands over the client protocol, on an engine whose main database holds
// known records: the rights of each command, the table index and its change counter, table
// data and counts with the only-when-changed rule, a busy cache, record writes limited to the
// tables a client may write, the delete with its save file and user event, the pack, note and
// serial-number reads, the images list, the file information; and a client-side cache file
// filled from the replies as the client does it, read back with isql-fb.
#include "core/commands/cmd_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/services.h"
#include "core/users.h"
#include "db/fdb/fdb.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "engine_home.h"
#include "isql.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// The info text the measurement table is created with; the index has to return it unchanged.
constexpr char kCacheInfo[] = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
// Time of the first of five measurements. The others follow 60 seconds apart, so the newest lies
// at kCacheT0 + 240, and the ranges in the tests are cut against these times.
constexpr int32_t kCacheT0 = 1700000000;
// The table names begin with the configured site name. Command 44 depends on that: it refuses a
// text for "Inny/Piec", and for "Zaklad/" with nothing behind the slash.
constexpr const char *kCacheMeasure = "Zaklad/Piec/T";
constexpr const char *kCacheTexts = "Zaklad/Piec";
constexpr const char *kCachePacks = "Zaklad/Paczki";
constexpr const char *kCacheNotes = "Zaklad/Dziennik";
constexpr const char *kCacheSerials = "Zaklad/Piec/sn";

// Request bytes built field by field.
struct cache_req {
    pbuf_t pb;
    cache_req() { pbuf_init(&pb); }
    ~cache_req() { pbuf_free(&pb); }
    // The comma operator drops the result of the put and yields the object, so calls chain on a
    // temporary. A failed put is not reported here and would show only as a wrong request.
    cache_req &u8(uint8_t v) { return pbuf_put_u8(&pb, v), *this; }
    cache_req &u32(uint32_t v) { return pbuf_put_u32(&pb, v), *this; }
    cache_req &str(const char *s) { return pbuf_put_string(&pb, s), *this; }
    cache_req &blob(const void *p, uint32_t n) { return pbuf_put_blob(&pb, p, n), *this; }
    // Returns a copy, because the buffer of a chained temporary is freed at the end of the full
    // expression.
    std::string bytes() const { return std::string(reinterpret_cast<char *>(pb.data), pb.length); }
};

// A reply read field by field; any short read fails the test.
struct cache_rep {
    pbuf_t pb;
    explicit cache_rep(const std::string &s) {
        pbuf_init(&pb);
        pbuf_assign(&pb, s.data(), static_cast<uint32_t>(s.size()));
    }
    ~cache_rep() { pbuf_free(&pb); }
    uint32_t u32() {
        uint32_t v = 0;
        EXPECT_EQ(pbuf_get_u32(&pb, &v), 0);
        return v;
    }
    uint8_t u8() {
        uint8_t v = 0;
        EXPECT_EQ(pbuf_get_u8(&pb, &v), 0);
        return v;
    }
    std::string str() {
        char buf[512];
        uint32_t n = sizeof buf;
        EXPECT_EQ(pbuf_get_string_into(&pb, buf, &n), 0);
        // With length 0 the buffer is not looked at, so an empty field gives an empty string
        // whatever buf holds.
        return n ? std::string(buf) : std::string();
    }
    // The reference points into the reply's buffer; the returned string is a copy and may outlive
    // the reader.
    std::string blob() {
        const void *p = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(pbuf_get_blob_ref(&pb, &p, &n), 0);
        return std::string(static_cast<const char *>(p), n);
    }
    // True when nothing is left over. Checking it last catches a reply with surplus fields, whose
    // earlier numbers can still look right.
    bool done() const { return pb.cursor == pb.length; }
};

// One entry of a request for commands 15 and 36. With from and to both 0 the whole table is meant;
// given bounds are both included. The number known matters only with only_changed: 5 known of 5
// records brings nothing, 3 known of 5 brings the full 5, not just the 2 that are new.
struct cache_table_ask {
    int type;
    const char *name;
    int32_t from, to;
    bool only_changed;
    uint32_t known;
};

std::string cache_table_requests(const std::vector<cache_table_ask> &asks) {
    cache_req r;
    // The count is sent first and the entries carry no length of their own, so the field order
    // below is the only thing that keeps both sides in step.
    r.u32(static_cast<uint32_t>(asks.size()));
    for (const cache_table_ask &a : asks)
        r.u32(static_cast<uint32_t>(a.type))
            .str(a.name)
            .u32(static_cast<uint32_t>(a.from))
            .u32(static_cast<uint32_t>(a.to))
            .u8(a.only_changed)
            .u32(a.known);
    return r.bytes();
}

// Command 44's call record.
std::string cache_write_request(int type, const char *name, bool append, bool remove,
                                const std::vector<std::vector<uint8_t>> &records, uint32_t size) {
    // The body is built first because its length goes in front of it. The size field is given
    // separately from the records, which lets a test announce a size that does not fit them.
    cache_req body;
    body.u32(size).u32(static_cast<uint32_t>(type)).str(name).u8(append).u8(remove);
    body.u32(static_cast<uint32_t>(records.size()));
    for (const auto &r : records)
        body.blob(r.data(), static_cast<uint32_t>(r.size()));
    cache_req whole;
    // The total includes its own four bytes: a body of 40 bytes is announced as 44. The body is
    // then added raw, since a blob would put a second length in between.
    whole.u32(static_cast<uint32_t>(body.pb.length + 4));
    pbuf_put_bytes(&whole.pb, body.pb.data, body.pb.length);
    return whole.bytes();
}

// Command 25's call record.
std::string cache_delete_request(int32_t first, int32_t last,
                                 const std::vector<std::pair<uint8_t, const char *>> &tables) {
    // The bounds and the type and name pairs go through the shared codec, so the request has the
    // layout the engine decodes. A bound of 0 leaves that side open, and two zeros mean the whole
    // table.
    call_data_pair_list_t rec;
    call_data_pair_list_init(&rec);
    rec.first = static_cast<uint32_t>(first);
    rec.second = static_cast<uint32_t>(last);
    for (const auto &t : tables)
        list_append(&rec.items, call_data_pair_item_create(t.first, t.second));
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(call_data_encode(&pb, call_data_pair_list, &rec), 0);
    std::string out(reinterpret_cast<char *>(pb.data), pb.length);
    pbuf_free(&pb);
    call_data_pair_list_destroy(&rec);
    return out;
}

// Builds a record from field names. The size comes from the type's row and the bytes start as
// zeros, so a field that is not named stays 0.
std::vector<uint8_t> cache_record(int type, std::initializer_list<vqxdb_field_value_t> values) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    std::vector<uint8_t> r(static_cast<size_t>(row->size), 0);
    EXPECT_EQ(vqxdb_record_encode(type, r.data(), r.size(), values), 0);
    return r;
}

// Nine bytes: the time, the value at offset 4 in the host's byte order, and the rest left at 0.
// The value goes in with memcpy because a byte array promises no alignment for an int16_t.
std::vector<uint8_t> cache_measurement(int32_t t, int16_t v) {
    std::vector<uint8_t> r(9, 0);
    vqxdb_record_set_time(r.data(), t);
    memcpy(r.data() + 4, &v, 2);
    return r;
}

// Raised by the two hooks, whose lambdas capture nothing. The counters last as long as the
// process, so the test that reads them sets them to 0 first.
int g_cache_calibration_calls = 0;
int g_cache_watering_calls = 0;

// An engine of the site "Zaklad" (alias "Oddzial"), a note type "Dziennik", the users "ola"
// (read), "jan" (operate) and "adm" (administer), and in its main database: five measurements,
// two texts, packs and info packs, a note with two entries and a serial-number lock.
class CacheCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        archive_ = home_.root() / "archive";
        fs::create_directories(archive_);
        const char *values[][3] = {
            {"site", "name", "Zaklad"},
            {"site", "alias", "Oddzial"},
            {"user/1", "login", "ola"},
            {"user/1", "rights", "r"},
            {"user/2", "login", "jan"},
            {"user/2", "rights", "w"},
            {"user/3", "login", "adm"},
            {"user/3", "rights", "a"},
            {"note/1", "id", "5"},
            {"note/1", "name", "Dziennik"},
            {"archive", "dir", archive_.c_str()},
        };
        engine_test::write_config(home_, values, {"user/1", "user/2", "user/3"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        // Comes last in the setup: a fatal failure inside it returns only from seed, but
        // GoogleTest then does not run the test body.
        seed();
    }
    void TearDown() override {
        // The client goes before the engine it is connected to. The hooks are cleared because they
        // are set through free functions, not on the engine object, and should not reach into a
        // later test.
        client_.reset();
        vqxs_cmd_cache_set_calibration_hook(nullptr, nullptr);
        vqxs_cmd_cache_set_watering_hook(nullptr, nullptr);
        srv_.close(nullptr);
    }

    vqxdb_t *db() { return vqxs_db_main(); }

    void seed() {
        // Real time, unlike the fixed times of the other records: the serial-number lock is placed
        // one hour before it.
        now_ = static_cast<int32_t>(sys_time_now());
        vqxdb_t *d = db();
        // The lock covers the direct table calls only. It is given back before the writes further
        // down, which go through vqxs_db_write.
        ASSERT_EQ(vqxdb_lock(d, true), 0);
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(d, &t, VQXDB_TYPE_DATA, kCacheMeasure, kCacheInfo), 0);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(
                vqxdb_table_append(d, t, cache_measurement(kCacheT0 + 60 * i, int16_t(i)).data()),
                0);
        ASSERT_EQ(vqxdb_unlock(d), 0);
        // An assertion in the lambda leaves just the lambda, so later rows are still tried; the
        // failure is fatal all the same and keeps the test body from running.
        auto write = [&](int type, const char *name, const std::vector<uint8_t> &r) {
            ASSERT_EQ(
                vqxs_db_write(d, type, name, static_cast<int>(r.size()), r.data(), false, false),
                0);
        };
        write(VQXDB_TYPE_TEXT, kCacheTexts,
              cache_record(VQXDB_TYPE_TEXT, {{"t", kCacheT0}, {"text", "jeden"}}));
        write(VQXDB_TYPE_TEXT, kCacheTexts,
              cache_record(VQXDB_TYPE_TEXT, {{"t", kCacheT0 + 10}, {"text", "dwa"}}));
        struct pack {
            int id;
            const char *key, *value;
        };
        // Pack 7 has the keys a and b, pack 8 only a. The filter b = y therefore picks one pack,
        // and reading pack 7 gives two records, or one when key a is asked for.
        for (const pack &p : {pack{7, "a", "x"}, pack{7, "b", "y"}, pack{8, "a", "z"}})
            write(VQXDB_TYPE_PACK, kCachePacks,
                  cache_record(VQXDB_TYPE_PACK, {{"t", kCacheT0},
                                                 {"pack_id", p.id},
                                                 {"key_col", p.key},
                                                 {"data_col", p.value}}));
        // One info pack for each pack id above, each with its own time span: pack 7 runs from
        // kCacheT0 + 7 to kCacheT0 + 107.
        for (int id : {7, 8})
            write(VQXDB_TYPE_INFO_PACK, kCachePacks,
                  cache_record(VQXDB_TYPE_INFO_PACK, {{"id", id},
                                                      {"type", 1},
                                                      {"time_from", kCacheT0 + id},
                                                      {"time_to", kCacheT0 + 100 + id}}));
        // The note covers one hour. A query for its first minute finds it, one that starts at
        // kCacheT0 + 7200 does not.
        write(VQXDB_TYPE_NOTE, kCacheNotes,
              cache_record(VQXDB_TYPE_NOTE, {{"id", 1},
                                             {"name", "Przeglad"},
                                             {"t", kCacheT0},
                                             {"time_from", kCacheT0},
                                             {"time_to", kCacheT0 + 3600},
                                             {"device", "Piec"}}));
        // The entries belong to the note through note_id 1 and have no time here, so a query by
        // time reaches them through their note.
        for (const char *key : {"k1", "k2"})
            write(VQXDB_TYPE_NOTE_ENTITY, kCacheNotes,
                  cache_record(VQXDB_TYPE_NOTE_ENTITY,
                               {{"note_id", 1}, {"key_col", key}, {"data_col", "wartosc"}}));
        // The end time is 0 while the start lies an hour back; command 67 has to list the table
        // for the prefix "Zaklad/".
        write(VQXDB_TYPE_SN_LOCK, kCacheSerials,
              cache_record(VQXDB_TYPE_SN_LOCK, {{"time_start", now_ - 3600},
                                                {"time_end", int64_t{0}},
                                                {"device_type", "ZT-512"},
                                                {"device_sn", "12345"}}));
    }

    vqx_test::vqx_client &connect_as(const char *user) {
        // The new client is logged in before the assignment drops the one it replaces.
        client_ = engine_test::logged_in(ports_[0], user);
        return *client_;
    }
    // The command's status; its data into out, its intermediate packets' events into events.
    int call(uint32_t command, const std::string &data, std::string *out = nullptr,
             std::vector<uint32_t> *events = nullptr) {
        vqx_test::packet rep;
        // This expectation is about the exchange itself. The command's own status travels in the
        // final packet's parameter and is what the caller gets, so an expected refusal does not
        // fail here.
        EXPECT_EQ(client_->request(command, 0, data, &rep,
                                   [&](const vqx_test::packet &p) {
                                       if (events) events->push_back(p.header.parameter);
                                   }),
                  0);
        // The data is replaced, while events are added to what the vector already holds; a test
        // that uses one vector for two calls clears it in between.
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    int32_t count(int type, const char *name) {
        vqxdb_table_t *t = vqxdb_table_find(db(), type, name);
        // A missing table gives -1 and an empty one 0, so a test can tell a table that was emptied
        // from one that was never there.
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(db(), t, 0, INT32_MAX, &n), 0);
        return static_cast<int32_t>(n);
    }
    // The texts of the user events in the main database.
    std::vector<std::string> user_events() {
        // Events may still wait in the write buffer, where a read of the table would miss them.
        vqxdb_buffer_flush(db(), nullptr);
        std::vector<std::string> out;
        vqxdb_table_t *t = vqxdb_table_find(db(), VQXDB_TYPE_USER_EVENT, VQXS_USER_EVENT_TABLE);
        if (t == nullptr) return out;
        list_t l;
        list_init(&l, true);
        EXPECT_EQ(vqxdb_table_read(db(), t, 0, 0, &l, nullptr), 0);
        for (list_node_t *n = list_first(&l); n; n = list_node_next(&l, n)) {
            auto *r = static_cast<const uint8_t *>(list_node_data(&l, n));
            const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_USER_EVENT);
            const vqxdb_field_t *user = vqxdb_type_field(row, "username");
            const vqxdb_field_t *ev = vqxdb_type_field(row, "event");
            // Gives "user|event", for example "adm|Tabela: ...". The fields are found by name in
            // the type's row, so the test does not fix their offsets.
            out.push_back(std::string(reinterpret_cast<const char *>(r + user->offset)) + "|" +
                          reinterpret_cast<const char *>(r + ev->offset));
        }
        list_destroy(&l);
        return out;
    }

    // Declared before the engine and thus destroyed after it: the files stay in place for as long
    // as the engine object exists.
    engine_test::engine_home home_;
    vqxs::main srv_;
    fs::path archive_;
    int32_t now_ = 0;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

TEST_F(CacheCommands, EachCommandNeedsItsRight) {
    // The table walks up the rights: reading is enough for the queries, 44 needs the right to
    // operate and 25 the right to administer. Hence 44 is denied to ola but not to jan, and 25 to
    // both of them.
    struct row {
        uint32_t cmd;
        const char *user;
        bool denied;
    };
    const row rows[] = {
        {14, "ola", false}, {15, "ola", false}, {36, "ola", false}, {47, "ola", false},
        {48, "ola", false}, {54, "ola", false}, {62, "ola", false}, {64, "ola", false},
        {65, "ola", false}, {67, "ola", false}, {73, "ola", false}, {44, "ola", true},
        {25, "ola", true},  {44, "jan", false}, {25, "jan", true},  {25, "adm", false},
    };
    std::string last;
    for (const row &r : rows) {
        // Rows of the same user stand together, so this logs in once for each group; a row out of
        // order would only cost another login.
        if (last != r.user) connect_as(r.user);
        last = r.user;
        // Requests that decode to nothing harmful: empty data is refused by every command that
        // reads one, after the rights.
        int rc = call(r.cmd, "");
        if (r.denied)
            EXPECT_EQ(rc, VQXS_E_ACCESS_DENIED) << r.cmd << " " << r.user;
        else
            EXPECT_NE(rc, VQXS_E_ACCESS_DENIED) << r.cmd << " " << r.user;
    }
    // The refused requests left the cache lock free for another thread.
    const auto text = cache_record(VQXDB_TYPE_TEXT, {{"t", kCacheT0 + 5}, {"text", "po"}});
    EXPECT_EQ(vqxs_db_write(db(), VQXDB_TYPE_TEXT, kCacheTexts, static_cast<int>(text.size()),
                            text.data(), false, false),
              0);
}

TEST_F(CacheCommands, IndexListsTheTablesAndAnswersZeroWhileNothingChanged) {
    connect_as("ola");
    std::string out;
    std::vector<uint32_t> events;
    // Counter 0 stands for a client that has seen nothing. The setup has already written, so the
    // full index is due.
    ASSERT_EQ(call(14, cache_req().u32(0).bytes(), &out, &events), 0);
    EXPECT_EQ(events, std::vector<uint32_t>{VQXS_EVENT_CACHE_INDEX});
    cache_rep rep(out);
    ASSERT_EQ(rep.u8(), 1);
    uint32_t counter = rep.u32();
    // The client sends this value back next time, so it has to be the database's own write
    // counter.
    EXPECT_EQ(counter, db()->writes);
    EXPECT_EQ(rep.u8(), 1); // the main database keeps per-day checksums
    uint32_t n = rep.u32();
    EXPECT_EQ(n, vqxdb_table_count(db()));
    bool seen = false;
    for (uint32_t i = 0; i < n; ++i) {
        // An entry is type, name, info, record count, oldest and newest time, and two more
        // numbers. The last two are read without a check just to reach the next entry.
        uint32_t type = rep.u32();
        std::string name = rep.str(), info = rep.str();
        uint32_t records = rep.u32(), oldest = rep.u32(), newest = rep.u32();
        rep.u32();
        rep.u32();
        if (type == VQXDB_TYPE_DATA && name == kCacheMeasure) {
            seen = true;
            EXPECT_EQ(info, kCacheInfo);
            EXPECT_EQ(records, 5u);
            EXPECT_EQ(oldest, uint32_t(kCacheT0));
            // Five records 60 seconds apart: the last is 4 * 60 = 240 seconds after the first.
            EXPECT_EQ(newest, uint32_t(kCacheT0 + 240));
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(rep.done());

    // The counter the client saw: the single byte 0.
    ASSERT_EQ(call(14, cache_req().u32(counter).bytes(), &out), 0);
    // Neither the counter nor a table list follows, so a client must look at this byte before it
    // reads on.
    EXPECT_EQ(out, std::string(1, '\0'));
    // A write moves the counter on.
    ASSERT_EQ(vqxs_db_site_event(db(), kCacheT0, "zmiana", true), 0);
    ASSERT_EQ(call(14, cache_req().u32(counter).bytes(), &out), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 1);
    // A request without the counter.
    EXPECT_EQ(call(14, ""), VQXS_E_VQXC_DATA);
}

TEST_F(CacheCommands, DataAndCountsFollowTheRangeAndTheOnlyWhenChangedRule) {
    connect_as("ola");
    struct row {
        cache_table_ask ask;
        uint32_t records; // in command 15's reply, and its count in 36's
        uint32_t counted;
    };
    // The second row asks from +60 to +180 and gets the measurements at 60, 120 and 180: both ends
    // count. The third and fourth differ only in the number the client says it holds.
    const row rows[] = {
        {{VQXDB_TYPE_DATA, kCacheMeasure, 0, 0, false, 0}, 5, 5},
        {{VQXDB_TYPE_DATA, kCacheMeasure, kCacheT0 + 60, kCacheT0 + 180, false, 0}, 3, 3},
        // The client holds them all: nothing to send.
        {{VQXDB_TYPE_DATA, kCacheMeasure, 0, 0, true, 5}, 0, 0},
        {{VQXDB_TYPE_DATA, kCacheMeasure, 0, 0, true, 3}, 5, 5},
        {{VQXDB_TYPE_TEXT, kCacheTexts, 0, 0, false, 0}, 2, 2},
        // A table that does not exist: two zero counts, then the next request.
        {{VQXDB_TYPE_DATA, "Zaklad/Brak", 0, 0, false, 0}, 0, 0},
    };
    std::vector<cache_table_ask> asks;
    for (const row &r : rows)
        asks.push_back(r.ask);

    std::string out;
    std::vector<uint32_t> events;
    ASSERT_EQ(call(36, cache_table_requests(asks), &out, &events), 0);
    // The counts carry no table names and are matched by position. That is why a missing table
    // still has to answer with a zero.
    cache_rep counts(out);
    for (const row &r : rows)
        EXPECT_EQ(counts.u32(), r.counted) << r.ask.name << " " << r.ask.from;
    EXPECT_TRUE(counts.done());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), VQXS_EVENT_COUNT_PROGRESS);
    EXPECT_EQ(events.back(), VQXS_EVENT_WORK_DONE);

    // The helper adds to this vector, and the exact number of events is checked after the next
    // call: 6 requests and the two around them make 8.
    events.clear();
    ASSERT_EQ(call(15, cache_table_requests(asks), &out, &events), 0);
    cache_rep data(out);
    for (const row &r : rows) {
        // Two counts lead each answer: n full records, then m blobs of four bytes. Both groups
        // must be read to the end, or the next request's counts would be taken from the wrong
        // place.
        uint32_t n = data.u32(), m = data.u32();
        EXPECT_EQ(n, r.records) << r.ask.name << " " << r.ask.from;
        for (uint32_t i = 0; i < n; ++i) {
            std::string rec = data.blob();
            // The record size depends on the table's type, so it is looked up for each request;
            // measurements and texts are mixed in one reply.
            int size = 0;
            vqxdb_get_data_size(db(), r.ask.type, &size);
            EXPECT_EQ(rec.size(), size_t(size));
        }
        for (uint32_t i = 0; i < m; ++i)
            EXPECT_EQ(data.blob().size(), 4u);
    }
    EXPECT_TRUE(data.done());
    // Started, one per request, done.
    EXPECT_EQ(events.size(), std::size(rows) + 2);
    EXPECT_EQ(events.back(), VQXS_EVENT_WORK_DONE);

    // Requests that end early or count more entries than they carry.
    std::string whole = cache_table_requests(asks);
    // Without its last byte the final request's known count is incomplete. The whole command is
    // refused, although the five requests before it are intact.
    EXPECT_EQ(call(15, whole.substr(0, whole.size() - 1)), VQXS_E_VQXC_DATA);
    // A count of a million with no entry behind it must end in a data error when the first field
    // is read.
    EXPECT_EQ(call(36, cache_req().u32(1000000).bytes()), VQXS_E_VQXC_DATA);
}

TEST_F(CacheCommands, ReadersUnderTheCacheLockAnswerBusyWhileMaintenanceRuns) {
    connect_as("ola");
    const std::string tables =
        cache_table_requests({{VQXDB_TYPE_DATA, kCacheMeasure, 0, 0, false, 0}});
    const std::string by_time = cache_req().str(kCacheNotes).u32(0).u32(0).bytes();
    struct row {
        uint32_t cmd;
        std::string request;
        bool locks;
    };
    // The requests are valid ones, so a status other than 0 can only come from the lock. The last
    // four are answered even during maintenance.
    const row rows[] = {
        {14, cache_req().u32(0).bytes(), true},
        {15, tables, true},
        {36, tables, true},
        {47, cache_req().str(kCachePacks).u32(7).str("").bytes(), true},
        {48, cache_req().str(kCachePacks).u32(0).u32(0).u32(0).u32(0).bytes(), true},
        {62, cache_req().str(kCacheNotes).u32(1).str("").bytes(), true},
        {64, by_time, false},
        {65, by_time, false},
        {67, cache_req().str("Zaklad/").bytes(), false},
        {73, "", false},
    };
    // A copy of the file holds the maintenance counter up.
    db()->exclusive_depth = 1;
    // Expectations are used here instead of assertions: a failure must not leave the loop before
    // the counter is put back.
    for (const row &r : rows)
        EXPECT_EQ(call(r.cmd, r.request), r.locks ? VQXS_E_BUSY : 0) << r.cmd;
    db()->exclusive_depth = 0;
    // The same requests again, now answered with 0, which shows that the earlier refusals came
    // from the counter alone.
    for (const row &r : rows)
        EXPECT_EQ(call(r.cmd, r.request), 0) << r.cmd;
}

TEST_F(CacheCommands, WriteRecordsTakesOnlyTheTablesAClientWrites) {
    // Each hook counts its call and returns 0. They show that the engine is told about an accepted
    // certificate or watering plan.
    vqxs_cmd_cache_set_calibration_hook([](void *) { return ++g_cache_calibration_calls, 0; },
                                        nullptr);
    vqxs_cmd_cache_set_watering_hook([](void *) { return ++g_cache_watering_calls, 0; }, nullptr);
    g_cache_calibration_calls = g_cache_watering_calls = 0;
    connect_as("jan");
    const auto comment =
        cache_record(VQXDB_TYPE_TEXT, {{"t", kCacheT0 + 20}, {"text", "komentarz"}});
    const auto certificate =
        cache_record(VQXDB_TYPE_CALIBRATION,
                     {{"t", kCacheT0}, {"type_str", "ZT-512"}, {"sn", "1"}, {"months", 12}});
    const auto note = cache_record(VQXDB_TYPE_NOTE, {{"id", 2},
                                                     {"t", kCacheT0},
                                                     {"time_from", kCacheT0},
                                                     {"time_to", kCacheT0 + 60},
                                                     {"name", "n"}});
    const auto plan =
        cache_record(VQXDB_TYPE_WATERING_PLAN,
                     {{"t", kCacheT0}, {"device_id", 1}, {"section_nr", 1}, {"amount", 5}});
    const auto measure = cache_measurement(kCacheT0 + 999, 1);
    const auto event = cache_record(VQXDB_TYPE_USER_EVENT, {{"t", kCacheT0}, {"event", "x"}});
    struct row {
        int type;
        const char *name;
        std::vector<uint8_t> record;
        int expected;
    };
    // Both type and name decide. A certificate goes only into the table "calibration", a note only
    // into one of a configured note type, and measurements and user events are refused even though
    // their tables belong to this site.
    const row rows[] = {
        {VQXDB_TYPE_TEXT, kCacheTexts, comment, 0},
        {VQXDB_TYPE_TEXT, "Inny/Piec", comment, VQXS_E_INTERNAL},
        {VQXDB_TYPE_TEXT, "Zaklad/", comment, VQXS_E_INTERNAL},
        {VQXDB_TYPE_CALIBRATION, "calibration", certificate, 0},
        {VQXDB_TYPE_CALIBRATION, "kalibracja", certificate, VQXS_E_INTERNAL},
        {VQXDB_TYPE_NOTE, kCacheNotes, note, 0},
        {VQXDB_TYPE_NOTE, "Zaklad/Nieznany", note, VQXS_E_INTERNAL},
        {VQXDB_TYPE_WATERING_PLAN, "Zaplanowane podlewanie", plan, 0},
        {VQXDB_TYPE_DATA, kCacheMeasure, measure, VQXS_E_INTERNAL},
        {VQXDB_TYPE_USER_EVENT, VQXS_USER_EVENT_TABLE, event, VQXS_E_INTERNAL},
    };
    for (const row &r : rows) {
        int32_t before = count(r.type, r.name);
        EXPECT_EQ(call(44, cache_write_request(r.type, r.name, true, false, {r.record},
                                               static_cast<uint32_t>(r.record.size()))),
                  r.expected)
            << r.type << " " << r.name;
        int32_t after = count(r.type, r.name);
        // A missing table counts as -1, so both numbers are raised to 0 first. A first record in a
        // new table gives 1 - 0 = 1 instead of 1 - (-1) = 2, and a refused write gives 0 whether
        // or not the table exists.
        EXPECT_EQ(std::max(after, 0) - std::max(before, 0), r.expected == 0 ? 1 : 0)
            << r.type << " " << r.name;
    }
    // Two certificates were sent and one was accepted, so a refused write must not call the hook.
    EXPECT_EQ(g_cache_calibration_calls, 1);
    EXPECT_EQ(g_cache_watering_calls, 1);

    // The comment is deleted again by its content.
    EXPECT_EQ(
        call(44, cache_write_request(VQXDB_TYPE_TEXT, kCacheTexts, false, true, {comment}, 259)),
        0);
    // The two seeded texts remain: the matching record went, its neighbours in the table did not.
    EXPECT_EQ(count(VQXDB_TYPE_TEXT, kCacheTexts), 2);

    // Broken records: size 0, a size the type does not have, a total that does not match.
    EXPECT_EQ(call(44, cache_write_request(VQXDB_TYPE_TEXT, kCacheTexts, true, false, {}, 0)),
              VQXS_E_VQXC_DATA);
    // A size that does not belong to the type fails with another status than size 0 does; the
    // caller sees which check refused it.
    EXPECT_EQ(
        call(44, cache_write_request(VQXDB_TYPE_TEXT, kCacheTexts, true, false, {comment}, 100)),
        SYS_E_INTERNAL);
    std::string req =
        cache_write_request(VQXDB_TYPE_TEXT, kCacheTexts, true, false, {comment}, 259);
    // Changes the total at the front by one, while the fields behind it stay valid.
    req[0] = static_cast<char>(req[0] + 1);
    EXPECT_EQ(call(44, req), SYS_E_INTERNAL);
    EXPECT_EQ(count(VQXDB_TYPE_TEXT, kCacheTexts), 2);
}

TEST_F(CacheCommands, DeleteSavesEachTableThenDeletesItAndRecordsWhoDidIt) {
    connect_as("adm");
    std::vector<uint32_t> events;
    // Both bounds are 0, so the tables are emptied completely. They still exist afterwards, since
    // count gives 0 and not -1.
    ASSERT_EQ(call(25,
                   cache_delete_request(
                       0, 0, {{VQXDB_TYPE_DATA, kCacheMeasure}, {VQXDB_TYPE_TEXT, kCacheTexts}}),
                   nullptr, &events),
              0);
    EXPECT_EQ(count(VQXDB_TYPE_DATA, kCacheMeasure), 0);
    EXPECT_EQ(count(VQXDB_TYPE_TEXT, kCacheTexts), 0);
    // One progress event for each table named in the request.
    EXPECT_EQ(events, (std::vector<uint32_t>{VQXS_EVENT_PROGRESS, VQXS_EVENT_PROGRESS}));

    // The save files carry the alias for the site name and '_' for the slashes.
    struct saved {
        const char *file;
        int type;
        const char *table;
        int32_t records;
    };
    for (const saved &s : {saved{"old_Oddzial_Piec_T.fdb", VQXDB_TYPE_DATA, kCacheMeasure, 5},
                           saved{"old_Oddzial_Piec.fdb", VQXDB_TYPE_TEXT, kCacheTexts, 2}}) {
        fs::path file = archive_ / s.file;
        ASSERT_TRUE(fs::exists(file)) << file;
        // The SQL tool reads the file first, independently of the engine's own code. The table
        // inside keeps its full name with the slashes; only the file name is changed.
        std::string out = vqx_test::isql(
            file.string(),
            "SELECT 'N=' || COUNT(*) || '|' FROM tables WHERE type = " + std::to_string(s.type) +
                " AND name = '" + s.table + "';",
            home_.root().string(), vqxdb_fdb_default_password());
        EXPECT_NE(out.find("N=1|"), std::string::npos) << out;
        vqxdb_t saved_db;
        vqxdb_init(&saved_db);
        vqxdb_open_options_t o;
        vqxdb_open_options_init(&o);
        // Opened a second time through the database layer, to count the records that were saved
        // before the delete.
        ASSERT_EQ(vqxdb_open(&saved_db, ("fdb:" + file.string()).c_str(), 0, &o, 0), 0);
        vqxdb_table_t *t = vqxdb_table_find(&saved_db, s.type, s.table);
        ASSERT_NE(t, nullptr);
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(&saved_db, t, 0, INT32_MAX, &n), 0);
        EXPECT_EQ(n, uint32_t(s.records));
        vqxdb_close(&saved_db);
    }
    // The event names the user, the table and what was deleted. It must be there exactly once, so
    // repeated events fail as well as missing ones.
    auto events_now = user_events();
    EXPECT_EQ(std::count(events_now.begin(), events_now.end(),
                         std::string("adm|Tabela: ") + kCacheMeasure + ", wszystkie dane"),
              1)
        << ::testing::PrintToString(events_now);
}

TEST_F(CacheCommands, DeleteOfARangeNamesItsBoundsAndStopsAtAMissingTable) {
    connect_as("adm");
    // The event text gives the bounds in local time. Formatting them the same way here keeps the
    // test independent of the machine's time zone.
    auto local = [](int32_t t) {
        time_t tt = t;
        struct tm tm {};
        localtime_r(&tt, &tm);
        char buf[32];
        strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(buf);
    };
    struct row {
        int32_t first, last;
        int32_t left; // measurements left
        std::string text;
    };
    // Each row deletes from what the rows before it left.
    const row rows[] = {
        {kCacheT0 + 200, 0, 4, "dane od " + local(kCacheT0 + 200)},
        {0, kCacheT0 + 30, 3, "dane do " + local(kCacheT0 + 30)},
        {kCacheT0 + 60, kCacheT0 + 120, 1,
         "dane od " + local(kCacheT0 + 60) + " do " + local(kCacheT0 + 120)},
    };
    // Starting from 0, 60, 120, 180 and 240 seconds: the first row removes 240 and leaves 4, the
    // second removes 0 and leaves 3, the third removes 60 and 120, both bounds included, and
    // leaves 180.
    for (const row &r : rows) {
        ASSERT_EQ(
            call(25, cache_delete_request(r.first, r.last, {{VQXDB_TYPE_DATA, kCacheMeasure}})), 0);
        EXPECT_EQ(count(VQXDB_TYPE_DATA, kCacheMeasure), r.left) << r.text;
        auto ev = user_events();
        std::string want = std::string("adm|Tabela: ") + kCacheMeasure + ", " + r.text;
        // Looked up among all events so far, as those of the earlier rows are still in the table.
        EXPECT_NE(std::find(ev.begin(), ev.end(), want), ev.end())
            << want << " in " << ::testing::PrintToString(ev);
    }
    // The first table that does not exist ends the command: the next one is kept.
    ASSERT_EQ(
        call(25, cache_delete_request(
                     0, 0, {{VQXDB_TYPE_TEXT, "Zaklad/Brak"}, {VQXDB_TYPE_DATA, kCacheMeasure}})),
        0);
    // The remaining measurement survives although the command answers 0: a missing table is not
    // reported as an error, so the status does not tell that the rest was skipped.
    EXPECT_EQ(count(VQXDB_TYPE_DATA, kCacheMeasure), 1);
    // A record whose total does not match.
    std::string req = cache_delete_request(0, 0, {{VQXDB_TYPE_DATA, kCacheMeasure}});
    req[0] = static_cast<char>(req[0] + 1);
    EXPECT_EQ(call(25, req), SYS_E_INTERNAL);
    // The total is checked before anything is deleted.
    EXPECT_EQ(count(VQXDB_TYPE_DATA, kCacheMeasure), 1);
}

TEST_F(CacheCommands, PacksInfoPacksNotesAndSerialNumbers) {
    connect_as("ola");
    // Describes the shape of a reply, so that one loop can read five commands: leading flags, one
    // or two counts, the expected number of items and the size of each.
    struct row {
        uint32_t cmd;
        std::string request;
        int lead_bools; // booleans before the counts
        int counts;     // 1 or 2 counts
        uint32_t items;
        size_t size;
    };
    // Sent as the raw bytes of the structure, so its layout in memory is the layout of the
    // request. It starts zeroed, which also clears what follows the two short strings.
    vqxdb_info_pack_filter_t f{};
    snprintf(f.key, sizeof f.key, "b");
    snprintf(f.value, sizeof f.value, "y");
    f.mode = VQXDB_INFO_PACK_FILTER_EQUALS;
    // For command 48 the last number tells how many filters follow: 0 ends the request, 1 is
    // followed by one blob. Commands 64 and 65 get the same time range but return different
    // things, the two entries of the note and the note itself.
    const row rows[] = {
        {47, cache_req().str(kCachePacks).u32(7).str("").bytes(), 0, 2, 2, 328},
        {47, cache_req().str(kCachePacks).u32(7).str("a").bytes(), 0, 2, 1, 328},
        {47, cache_req().str("Zaklad/Brak").u32(7).str("").bytes(), 0, 2, 0, 328},
        {48, cache_req().str(kCachePacks).u32(0).u32(0).u32(0).u32(0).bytes(), 1, 2, 2, 14},
        {48, cache_req().str(kCachePacks).u32(0).u32(0).u32(0).u32(1).blob(&f, sizeof f).bytes(), 1,
         2, 1, 14},
        {62, cache_req().str(kCacheNotes).u32(1).str("").bytes(), 1, 1, 2, 644},
        {62, cache_req().str(kCacheNotes).u32(1).str("k2").bytes(), 1, 1, 1, 644},
        {64, cache_req().str(kCacheNotes).u32(kCacheT0).u32(kCacheT0 + 60).bytes(), 0, 2, 2, 644},
        {65, cache_req().str(kCacheNotes).u32(kCacheT0).u32(kCacheT0 + 60).bytes(), 0, 2, 1, 160},
        {65, cache_req().str(kCacheNotes).u32(kCacheT0 + 7200).u32(kCacheT0 + 9000).bytes(), 0, 2,
         0, 160},
        {67, cache_req().str("Zaklad/").bytes(), 0, 1, 1, 152},
        {67, cache_req().str("Inny/").bytes(), 0, 1, 0, 152},
    };
    for (const row &r : rows) {
        std::string out;
        ASSERT_EQ(call(r.cmd, r.request, &out), 0) << r.cmd;
        cache_rep rep(out);
        // The flags are read only to reach the counts; their value is not checked.
        for (int i = 0; i < r.lead_bools; ++i)
            rep.u8();
        uint32_t n = rep.u32();
        // With one count, m stays 0 and the loop for the four-byte blobs below is skipped.
        uint32_t m = r.counts == 2 ? rep.u32() : 0;
        EXPECT_EQ(n, r.items) << r.cmd << " " << ::testing::PrintToString(r.request);
        std::vector<std::string> items;
        for (uint32_t i = 0; i < n; ++i)
            items.push_back(rep.blob());
        for (const std::string &it : items)
            EXPECT_EQ(it.size(), r.size) << r.cmd;
        for (uint32_t i = 0; i < m; ++i)
            EXPECT_EQ(rep.blob().size(), 4u);
        EXPECT_TRUE(rep.done()) << r.cmd;
        // The item begins with the table's name, ended by a zero byte, so c_str cuts the name out
        // of the larger record.
        if (r.cmd == 67 && n == 1) {
            EXPECT_EQ(std::string(items[0].c_str()), kCacheSerials);
        }
    }
    // A name longer than a table name can be.
    EXPECT_EQ(call(47, cache_req().str(std::string(81, 'x').c_str()).u32(7).str("").bytes()),
              VQXS_E_VQXC_DATA);
    // The two time bounds are missing after the name.
    EXPECT_EQ(call(64, cache_req().str(kCacheNotes).bytes()), VQXS_E_VQXC_DATA);
}

TEST_F(CacheCommands, ImagesListsJpgNamesInAnyCase) {
    fs::path dir = home_.path(VQXS_PATH_IMAGES);
    // The last three must not be listed: another extension, a text file, and a name that is "jpg"
    // without a dot.
    for (const char *name : {"a.jpg", "B.JPG", "c.Jpg", "d.jpeg", "e.txt", "jpg"})
        std::ofstream(dir / name) << "x";
    connect_as("ola");
    std::string out;
    ASSERT_EQ(call(54, "", &out), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, out.data(), static_cast<uint32_t>(out.size()));
    call_data_string_list_t list;
    call_data_string_list_init(&list);
    // The reply is decoded with the shared codec, which gives back a list that has to be destroyed
    // after the names are copied out.
    ASSERT_EQ(call_data_decode(&pb, call_data_string_list, &list), 0);
    std::vector<std::string> names;
    for (list_node_t *n = list_first(&list.strings); n; n = list_node_next(&list.strings, n))
        names.push_back(static_cast<const char *>(list_node_data(&list.strings, n)));
    call_data_string_list_destroy(&list);
    pbuf_free(&pb);
    // Directory order is not fixed, so the names are sorted before they are compared. Capitals
    // sort before small letters, which puts B.JPG first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.JPG", "a.jpg", "c.Jpg"}));

    // A directory that cannot be listed.
    fs::remove_all(dir);
    // A missing folder is an error, not an empty list.
    EXPECT_EQ(call(54, ""), VQXS_E_SYSTEM);
}

// The client's side: the index reloads its cache file, the counts tell what to fetch, the data
// goes into the file with the ranges it covers, and the file information names the server's
// file. isql-fb then finds the server's records in the client's file.
TEST_F(CacheCommands, RepliesFillAClientCacheFile) {
    connect_as("ola");
    std::string index;
    ASSERT_EQ(call(14, cache_req().u32(0).bytes(), &index), 0);
    // Five bytes are skipped below; without this check a shorter reply would make the unsigned
    // length wrap to a huge number.
    ASSERT_GT(index.size(), 5u);

    fs::path local = home_.root() / "client" / "cache.fdb";
    fs::create_directories(local.parent_path());
    vqxdb_t cache;
    vqxdb_init(&cache);
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    // Opened as a cache, the mode in which the file takes over a server's table list and keeps
    // track of the ranges it holds.
    ASSERT_EQ(vqxdb_open(&cache, ("fdb:" + local.string()).c_str(), 0, &o, VQXDB_OPEN_CACHE), 0);
    {
        // Behind the byte 1 and the change counter: the table list a reload takes over.
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_assign(&pb, index.data() + 5, static_cast<uint32_t>(index.size() - 5));
        EXPECT_EQ(vqxdb_reload(&cache, &pb), 0);
        pbuf_free(&pb);
    }
    vqxdb_table_t *mirrored = vqxdb_table_find(&cache, VQXDB_TYPE_DATA, kCacheMeasure);
    ASSERT_NE(mirrored, nullptr);
    // The count comes from the server's list. No record has been fetched yet, so a client knows
    // what to expect before it asks for data.
    EXPECT_EQ(mirrored->rec_count, 5);

    // The bounds are the exact first and last record of each table, so both ranges together cover
    // everything that was seeded in them.
    const std::vector<cache_table_ask> asks = {
        {VQXDB_TYPE_DATA, kCacheMeasure, kCacheT0, kCacheT0 + 240, false, 0},
        {VQXDB_TYPE_TEXT, kCacheTexts, kCacheT0, kCacheT0 + 10, false, 0}};
    std::string counts;
    ASSERT_EQ(call(36, cache_table_requests(asks), &counts), 0);
    cache_rep c(counts);
    EXPECT_EQ(c.u32(), 5u);
    EXPECT_EQ(c.u32(), 2u);

    std::string data;
    ASSERT_EQ(call(15, cache_table_requests(asks), &data), 0);
    // Must keep the order of the requests: the reply has no table names, and the update assigns
    // its parts by position.
    std::vector<vqxdb_cache_request_t> entries;
    for (const cache_table_ask &a : asks)
        entries.push_back({a.type, a.name, a.from, a.to, 0, 0});
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, data.data(), static_cast<uint32_t>(data.size()));
    // Refers to the entries and the reply buffer instead of owning them, so the buffer is freed
    // only after the update.
    vqxdb_cache_update_t update{static_cast<uint32_t>(entries.size()), entries.data(), &pb};
    EXPECT_EQ(vqxdb_cache_control(&cache, VQXDB_CACHE_UPDATE_DATA, 0, &update), 0);
    pbuf_free(&pb);

    // Nothing of the fetched ranges is missing any more.
    vqxdb_cache_missing_t missing{entries.data(), nullptr, static_cast<uint32_t>(entries.size())};
    // Asks again for the very ranges just stored. A count above 0 would make a client fetch the
    // same data once more.
    EXPECT_EQ(vqxdb_cache_control(&cache, VQXDB_CACHE_MISSING_RANGES, 0, &missing), 0);
    EXPECT_EQ(missing.count, 0u);
    // The result array is handed over to the caller, also when the count is 0.
    free(missing.out);
    // Copied now because the table belongs to the cache, which is closed next; the SQL query needs
    // the number for the table's name.
    uint32_t local_id = mirrored->id;
    // Closed before the SQL tool opens the same file.
    ASSERT_EQ(vqxdb_close(&cache), 0);

    std::string out;
    ASSERT_EQ(call(73, "", &out), 0);
    // Checked first, since the decoder is given a bare pointer and no length.
    ASSERT_EQ(out.size(), size_t(VQXDB_FILE_INFO_SIZE));
    vqxdb_file_info_t info;
    vqxdb_file_info_decode(reinterpret_cast<const uint8_t *>(out.data()), &info);
    EXPECT_TRUE(info.flags & VQXDB_FILE_INFO_VALID);
    EXPECT_EQ(fs::path(info.path), home_.path(VQXS_PATH_CACHE) / VQXS_DB_CACHE_FILE);

    // The marks R= and # frame each time, so the rows can be counted whatever layout the tool
    // prints around them.
    std::string rows = vqx_test::isql(local.string(),
                                      "SELECT 'R=' || CAST(t AS VARCHAR(30)) || '#' FROM table" +
                                          std::to_string(local_id) + " ORDER BY t;",
                                      home_.root().string(), vqxdb_fdb_default_password());
    std::regex re("R=([^#]*)#");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(rows.begin(), rows.end(), re), std::sregex_iterator()),
        5)
        << rows;
}

// Command 14 while the database reports a long operation: progress events with its value until
// it ends, then the index. The waits run on the fake clock.
TEST(CacheIndexWait, PassesTheProgressOnUntilTheDatabaseIsReady) {
    engine_test::engine_home home;
    // Set before the engine opens and removed after it closes, so the engine does not see the time
    // jump while it runs.
    sys_fake_clock_install(1000, 1700000000, 0);
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(), nullptr), 0);
    vqxdb_t *db = vqxs_db_main();
    // A value of 0 or more reads as an operation under way, here at 40; -1 means that the database
    // is ready.
    db->progress = 40;
    struct seen {
        std::vector<int> bytes; // -1 for an event without data
        std::vector<int> events;
    } s;
    vqxs_host_sink_t sink{[](void *u, int, int event, uint32_t length, const void *data) {
                              auto *s = static_cast<seen *>(u);
                              s->events.push_back(event);
                              s->bytes.push_back(length ? *static_cast<const uint8_t *>(data) : -1);
                              // The third event ends the operation from inside the callback.
                              // Without this the command would go on waiting, as nothing else in
                              // the test changes the value.
                              if (s->events.size() == 3) vqxs_db_main()->progress = -1;
                              return 0;
                          },
                          &s};
    pbuf_t req, reply;
    pbuf_init(&req);
    pbuf_init(&reply);
    pbuf_put_u32(&req, 0);
    vqxs_call_t cp{};
    cp.command = 14;
    cp.request = &req;
    cp.reply = &reply;
    // The call goes straight to the engine without a login, so the rights are set by hand.
    cp.rights = VQXS_RIGHT_READ | VQXS_RIGHT_ADMIN;
    int rc;
    // An error thrown by the call is turned into a status, so that the engine is still closed and
    // the fake clock removed after a failure.
    try {
        rc = srv.call(&sink, &cp);
    } catch (const vqxs::error &e) {
        rc = e.status();
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(s.events, (std::vector<int>{VQXS_EVENT_PROGRESS, VQXS_EVENT_PROGRESS,
                                          VQXS_EVENT_PROGRESS, VQXS_EVENT_CACHE_INDEX}));
    // Three reports of 40, one for each wait, then the index event, which carries no data. The two
    // lists match by position.
    EXPECT_EQ(s.bytes, (std::vector<int>{40, 40, 40, -1}));
    EXPECT_TRUE(reply.length > 0 && reply.data[0] == 1);
    pbuf_free(&req);
    pbuf_free(&reply);
    srv.close(nullptr);
    sys_fake_clock_remove();
}

} // namespace
