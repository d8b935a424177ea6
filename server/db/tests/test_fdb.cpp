// The embedded Firebird backend: SQL texts and times, open and attach, the catalogue, tables
// written and read back, and the file checked from outside with isql-fb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "crash.h"
#include "support_fdb.h"
#include "vqx_test.h"

using namespace fdb_test;

namespace {

TEST(FdbText, QuoteDoublesEverySingleQuote) {
    struct {
        const char *in, *out;
    } cases[] = {{"", ""},
                 {"abc", "abc"},
                 {"'", "''"},
                 {"a'b''c", "a''b''''c"},
                 {"'; DROP TABLE tables; --", "''; DROP TABLE tables; --"}};
    for (auto &c : cases) {
        char *q = vqxdb_fdb_quote(c.in);
        ASSERT_NE(q, nullptr);
        EXPECT_STREQ(q, c.out) << c.in;
        free(q);
    }
}

TEST(FdbText, IdentifiersAreCheckedBeforeUse) {
    struct {
        const char *name;
        bool ok;
    } cases[] = {{"info", true},
                 {"name_time_1", true},
                 {"", false},
                 {"1abc", false},
                 {"a b", false},
                 {"a-b", false},
                 {"x;DROP", false},
                 {"a'b", false},
                 {"abcdefghijklmnopqrstuvwxyz01234", true},
                 {"abcdefghijklmnopqrstuvwxyz012345", false}};
    for (auto &c : cases)
        EXPECT_EQ(vqxdb_fdb_identifier_ok(c.name), c.ok) << c.name;
}

TEST(FdbTime, TextAndTimestampConversions) {
    struct {
        int32_t t;
        const char *text;
    } cases[] = {{0, "1970-01-01 00:00:00"},
                 {1, "1970-01-01 00:00:01"},
                 {951782400, "2000-02-29 00:00:00"},
                 {2147483647, "2038-01-19 03:14:07"},
                 {-86400, "1969-12-31 00:00:00"}};
    for (auto &c : cases) {
        char buf[32];
        ASSERT_EQ(vqxdb_fdb_time_text(c.t, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.text);
        ISC_TIMESTAMP ts;
        vqxdb_fdb_unix_to_timestamp(c.t, &ts);
        EXPECT_EQ(vqxdb_fdb_timestamp_to_unix(&ts), c.t);
    }
    char buf[32];
    EXPECT_EQ(vqxdb_fdb_time_text(-1, buf, sizeof buf), 87);
    ISC_TIMESTAMP epoch{40587, 0}; // Firebird's day count starts on 1858-11-17
    EXPECT_EQ(vqxdb_fdb_timestamp_to_unix(&epoch), 0);
}

TEST_F(FdbFile, NewFileIsCreatedWithItsFolderAndReopens) {
    ASSERT_EQ(open(0, 1), 0);
    EXPECT_TRUE(sys_file_exists(file.c_str(), 0));
    EXPECT_EQ(info("version"), "20");
    EXPECT_EQ(info("checksum_enable"), "1");
    EXPECT_EQ(info("missing"), "<none>");
    char *v = nullptr;
    EXPECT_EQ(vqxdb_info_get(&db, "no_such_table", "version", &v), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(db.broken, 0);
    EXPECT_EQ(db.checksums, 1);
    EXPECT_NE(vqxdb_table_find(&db, 12, "info"), nullptr);
    EXPECT_STREQ(vqxdb_get_path(&db), file.c_str());
    vqxdb_close(&db);
    EXPECT_EQ(vqxdb_fdb_library_refs(), 0);

    // The stored setting wins over the default on a second open.
    ASSERT_EQ(open(0, 0), 0);
    EXPECT_EQ(info("version"), "20");
    EXPECT_EQ(info("checksum_enable"), "1");
    EXPECT_EQ(vqxdb_fdb_library_refs(), 1);
}

// A suite of its own, so that its process has loaded no database yet: the first open must
// leave the environment as the program's load set it. Another thread (the client's toolkit
// while it paints) may be in getenv() during that open, and a setenv() there would replace
// the array it reads.
class FdbEnvironment : public FdbFile {};

TEST_F(FdbEnvironment, IsSetWhileTheProgramLoadsAndLeftAloneByTheFirstOpen) {
    ASSERT_EQ(vqxdb_fdb_library_refs(), 0) << "a database was opened before in this process";
    const char *lock = getenv("FIREBIRD_LOCK");
    const char *tmp = getenv("FIREBIRD_TMP");
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(tmp, nullptr);
    // Ours unless the environment named other folders before the program started.
    const char *temp = getenv("TMPDIR");
    const std::string base = std::string(temp && *temp ? temp : "/tmp") + "/vqx-firebird-" +
                             std::to_string(static_cast<unsigned>(getuid()));
    const bool ours = std::string(lock) == base + "/lock" && std::string(tmp) == base + "/tmp";
    char **const before = environ;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(environ, before);
    EXPECT_EQ(getenv("FIREBIRD_LOCK"), lock);
    EXPECT_EQ(getenv("FIREBIRD_TMP"), tmp);
    if (ours) {
        EXPECT_TRUE(std::filesystem::is_directory(base + "/lock"));
        EXPECT_TRUE(std::filesystem::is_directory(base + "/tmp"));
    }
}

TEST_F(FdbFile, TwoHandlesShareTheLibrary) {
    ASSERT_EQ(open(), 0);
    vqxdb_t other;
    vqxdb_init(&other);
    std::string f2 = (dir.path() / "two.fdb").string();
    ASSERT_EQ(vqxdb_open(&other, ("fdb:" + f2).c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(vqxdb_fdb_library_refs(), 2);
    vqxdb_close(&other);
    EXPECT_EQ(vqxdb_fdb_library_refs(), 1);
    EXPECT_EQ(info("version"), "20");
}

TEST_F(FdbFile, NewerSchemaIsRefusedAndOlderDeferred) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = vqxdb_table_find(&db, 12, "info");
    ASSERT_NE(t, nullptr);
    char rec[512] = "version";
    strcpy(rec + 256, "21");
    ASSERT_EQ(vqxdb_table_append(&db, t, rec), 0);
    vqxdb_close(&db);
    EXPECT_EQ(open(), 0x20000002);
    EXPECT_FALSE(db.opened);

    // Rewrite the version from outside to an older one.
    isql("UPDATE info SET info_col='19' WHERE key_col='version'; COMMIT;");
    EXPECT_EQ(open(VQXDB_OPEN_DEFER_UPDATE), 0x2000000C);
    EXPECT_EQ(db.update_pending, 1);
}

TEST_F(FdbFile, MeasurementsAreWrittenReadCountedAndSeenFromOutside) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 2, "temp_1", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7"), 0);
    ASSERT_NE(t, nullptr);
    uint32_t id = t->id;
    int32_t first_update = t->update_id;
    // Times out of order: the older record triggers a recount and a new update id.
    const int32_t times[] = {1000, 3000, 2000};
    const int16_t values[] = {215, -2000, 5500};
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(vqxdb_table_append(&db, t, measurement(times[i], values[i]).data()), 0);
    EXPECT_EQ(t->rec_count, 3);
    EXPECT_EQ(t->t_min, 1000);
    EXPECT_EQ(t->t_max, 3000);
    EXPECT_NE(t->update_id, first_update);

    // A duplicate is not a failure and not counted.
    EXPECT_EQ(vqxdb_table_append(&db, t, measurement(times[0], values[0]).data()), 0);
    EXPECT_EQ(t->rec_count, 3);
    EXPECT_EQ(db.broken, 0);

    std::vector<bytes> rows = read_records(&db, t, 1500, 0, 9);
    ASSERT_EQ(rows.size(), 2u);
    int16_t v0;
    memcpy(&v0, rows[0].data() + 4, 2);
    EXPECT_EQ(get32(rows[0], 0), 2000);
    EXPECT_EQ(v0, 5500);

    uint32_t n = 0;
    EXPECT_EQ(vqxdb_table_count_range(&db, t, 1000, 2000, &n), 0);
    EXPECT_EQ(n, 2u);
    int32_t first = 0;
    EXPECT_EQ(vqxdb_table_first_time_from(&db, t, 1001, &first), 0);
    EXPECT_EQ(first, 2000);
    EXPECT_EQ(vqxdb_table_first_time_from(&db, t, 3001, &first), 0);
    EXPECT_EQ(first, -1);

    vqxdb_close(&db);
    std::string text = isql("SELECT id, name, type, rec_count FROM tables WHERE type=2;");
    EXPECT_NE(text.find("temp_1"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(id)), std::string::npos) << text;
    text = isql("SELECT COUNT(*) FROM table" + std::to_string(id) + ";");
    EXPECT_NE(text.find(" 3"), std::string::npos) << text;

    // The counters survive a reopen.
    ASSERT_EQ(open(), 0);
    t = vqxdb_table_find(&db, 2, "temp_1");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rec_count, 3);
    EXPECT_EQ(t->t_max, 3000);
}

TEST_F(FdbFile, AwkwardTextsAreStoredUnchanged) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    const char *name = "it's; DROP TABLE tables; --";
    ASSERT_EQ(vqxdb_table_open(&db, &t, 17, name, nullptr), 0);
    const char *texts[] = {"O'Brien said ''hi''", "zażółć gęślą jaźń", "a\\b%s%n\"q\"", ""};
    int32_t tm = 100;
    for (const char *s : texts) {
        ASSERT_EQ(vqxdb_table_append(&db, t, text_record(tm, s).data()), 0) << s;
        tm += 10;
    }
    std::vector<bytes> rows = read_records(&db, t, 0, 0, 259);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(text_at(rows[i], 4), texts[i]);
    vqxdb_close(&db);
    ASSERT_EQ(open(), 0);
    EXPECT_NE(vqxdb_table_find(&db, 17, name), nullptr);
}

TEST_F(FdbFile, RenameDeleteAndProtectedTables) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *a = nullptr, *b = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &a, 2, "a", "f|x||1|4||||0"), 0);
    ASSERT_EQ(vqxdb_table_open(&db, &b, 2, "b", "f|x||1|4||||0"), 0);
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(vqxdb_table_set_name(&db, a, "a"), 0);
    EXPECT_EQ(vqxdb_table_set_name(&db, a, "b"), 0x20000002);
    ASSERT_EQ(vqxdb_table_set_name(&db, a, "a2"), 0);
    EXPECT_EQ(vqxdb_table_find(&db, 2, "a"), nullptr);
    vqxdb_table_t *a2 = vqxdb_table_find(&db, 2, "a2");
    ASSERT_NE(a2, nullptr);

    int32_t before = b->update_id;
    ASSERT_EQ(vqxdb_table_update_info(&db, b, "f|y||1|4||||0"), 0);
    EXPECT_STREQ(b->info, "f|y||1|4||||0");
    EXPECT_EQ(b->update_id, before + 1);

    vqxdb_table_t *info = vqxdb_table_find(&db, 12, "info");
    EXPECT_EQ(vqxdb_table_delete(&db, info), 0);
    EXPECT_NE(vqxdb_table_find(&db, 12, "info"), nullptr);

    ASSERT_EQ(vqxdb_delete_empty_tables(&db), 0);
    EXPECT_EQ(vqxdb_table_find(&db, 2, "a2"), nullptr);
    EXPECT_EQ(vqxdb_table_find(&db, 2, "b"), nullptr);
    EXPECT_NE(vqxdb_table_find(&db, 12, "info"), nullptr);
    // The checksum table is a key table: kept although empty.
    vqxdb_table_t *ck = vqxdb_table_find(&db, 21, "checksum");
    ASSERT_NE(ck, nullptr);
    std::string ck_name = "TABLE" + std::to_string(ck->id);
    vqxdb_close(&db);
    std::string text = isql("SELECT COUNT(*) FROM tables WHERE type=2;");
    EXPECT_NE(text.find(" 0"), std::string::npos) << text;
    text = isql("SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name STARTING WITH 'TABLE' "
                "AND rdb$relation_name<>'TABLES' AND rdb$relation_name<>'" +
                ck_name + "';");
    EXPECT_NE(text.find(" 0"), std::string::npos) << text;
}

TEST_F(FdbFile, RefusedStatementMarksTheHandleBrokenButDuplicateDoesNot) {
    ASSERT_EQ(open(), 0);
    vqxdb_fdb_t *c = static_cast<vqxdb_fdb_t *>(db.context);
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    ASSERT_EQ(vqxdb_fdb_transaction_start(c, st, &tr), 0);
    EXPECT_EQ(vqxdb_fdb_query(c, "CREATE TABLE tables (id INTEGER);", &tr, st, -607), 0x20000002);
    EXPECT_EQ(db.broken, 0);
    EXPECT_EQ(vqxdb_fdb_query(c, "SELEC nothing;", &tr, st, VQXDB_FDB_NO_CODE), 0x20000009);
    EXPECT_EQ(db.broken, 1);
    vqxdb_fdb_transaction_rollback(c, &tr);
}

// A write that meets a row another attachment holds in an open transaction (the same key,
// not yet committed) waits a bounded time, then fails, and the handle writes again once the
// other transaction has ended: an unbounded wait would hold the writer for as long as the other
// transaction lives, for ever when its owner waits for the writer.
TEST_F(FdbFile, WriteMeetingAnotherTransactionsRowFailsAfterABoundedWait) {
    const char *info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 2, "dev/a", info), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, measurement(1000, 1).data()), 0);
    vqxdb_t other;
    vqxdb_init(&other);
    ASSERT_EQ(vqxdb_open(&other, ("fdb:" + file).c_str(), 0, nullptr, 0), 0);
    vqxdb_table_t *ot = vqxdb_table_find(&other, 2, "dev/a");
    ASSERT_NE(ot, nullptr);
    ASSERT_EQ(other.ops->batch(&other, VQXDB_BATCH_BEGIN), 0);
    ASSERT_EQ(append_list(&other, ot, {measurement(2000, 2)}), 0);

    // The writer on a thread of its own, so that the test ends the other transaction whatever
    // the writer does. Its statement, and then the catalogue's row that the other transaction
    // changed too, each wait up to the bound.
    std::promise<int> done;
    std::future<int> answer = done.get_future();
    std::thread writer([&] { done.set_value(append_list(&db, t, {measurement(2000, 3)})); });
    const auto bound = std::chrono::seconds(VQXDB_FDB_LOCK_TIMEOUT_S * 4 + 20);
    const bool ended = answer.wait_for(bound) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the writer still waits for the other transaction";
    EXPECT_EQ(other.ops->batch(&other, VQXDB_BATCH_ROLLBACK), 0);
    writer.join();
    if (ended) {
        EXPECT_NE(answer.get(), 0);
    }
    EXPECT_EQ(append_list(&db, t, {measurement(2000, 3)}), 0);
    vqxdb_close(&other);
    const std::vector<bytes> rows = read_records(&db, t, 0, 0, 6);
    ASSERT_EQ(rows.size(), 2u);
    int16_t v = 0;
    memcpy(&v, rows[1].data() + 4, 2);
    EXPECT_EQ(v, 3);
}

TEST_F(FdbFile, NamedTablesCannotTakeTheNameOfAnotherSqlTable) {
    // Key and name-and-time tables are SQL tables of their own name: a name the store uses
    // for another SQL table (compared as Firebird does, whatever the case) is refused before
    // anything is sent to the engine, and the handle stays usable.
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 7, "last_seen", nullptr), 0);
    ASSERT_EQ(vqxdb_table_open(&db, &t, 12, "settings", nullptr), 0);
    ASSERT_EQ(vqxdb_table_open(&db, &t, 2, "temp", "s|C"), 0);
    const struct {
        int type;
        const char *name;
        int rc;
    } cases[] = {
        {7, "tables", 87},          // the catalogue
        {12, "TABLES", 87},         //
        {7, "table5", 87},          // data tables by catalogue id, made or still to come
        {12, "Table1", 87},         //
        {12, "table4000", 87},      //
        {7, "table_cache3", 87},    // cache ranges
        {7, "info", 87},            // the store's key table
        {12, "Info", 87},           //
        {12, "last_seen", 87},      // an existing named table of the other type
        {7, "SETTINGS", 87},        //
        {12, "Last_Seen", 87},      // ... or of the same type in another case
        {12, "RDB$RELATIONS", 87},  // the engine's own tables
        {7, "mon$attachments", 87}, //
        {12, "sec$users", 87},      //
        {12, "checksum", 0},        // the checksum table's SQL table is numbered
        {7, "tables2", 0},          //
        {12, "table_x", 0},         //
        {7, "table5a", 0},          //
        {12, "info", 0},            // the store's own: found, not made
        {7, "last_seen", 0},        //
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.name);
        if (db.broken) { // judge every case on a usable handle
            vqxdb_close(&db);
            ASSERT_EQ(open(), 0);
        }
        t = nullptr;
        EXPECT_EQ(vqxdb_table_open(&db, &t, c.type, c.name, nullptr), c.rc);
        EXPECT_EQ(db.broken, 0);
        EXPECT_EQ(t != nullptr, c.rc == 0);
    }
    // The handle still writes.
    vqxdb_table_t *temp = vqxdb_table_find(&db, 2, "temp");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(vqxdb_table_append(&db, temp, measurement(100, 1).data()), 0);
    vqxdb_close(&db);
    // From outside: no catalogue row nor SQL table of a refused name.
    std::string out = isql("SELECT COUNT(*) FROM tables WHERE type IN (7, 12);");
    EXPECT_NE(out.find(" 7"), std::string::npos) << out; // info, last_seen, settings + 4 made
    out = isql("SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name IN ('CHECKSUM', "
               "'TABLES2', 'TABLE_X', 'TABLE5A', 'LAST_SEEN', 'SETTINGS', 'INFO', 'TABLE5', "
               "'TABLE4000', 'TABLE_CACHE3');");
    EXPECT_NE(out.find(" 7"), std::string::npos) << out;
}

TEST_F(FdbFile, InfoStringsLongerThanTheCatalogueColumnAreRefusedOnEveryPath) {
    // The catalogue keeps 80 bytes of an info string: a longer one is refused (87) before the
    // engine or the buffers see it, so that nothing is written under a cut info and the handle
    // stays usable; one of 80 bytes is kept whole.
    ASSERT_EQ(open(), 0);
    const std::string fits = "s3.1|" + std::string(75, 'u');
    const std::string too_long = fits + "u";
    ASSERT_EQ(fits.size(), 80u);
    vqxdb_table_t *kept = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &kept, 2, "kept", fits.c_str()), 0);
    const char *info = too_long.c_str();
    const struct {
        const char *path;
        std::function<int()> run;
    } paths[] = {
        {"new table",
         [&] {
             vqxdb_table_t *t = nullptr;
             return vqxdb_table_open(&db, &t, 2, "fresh", info);
         }},
        {"existing table",
         [&] {
             vqxdb_table_t *t = nullptr;
             return vqxdb_table_open(&db, &t, 2, "kept", info);
         }},
        {"new info", [&] { return vqxdb_table_update_info(&db, kept, info); }},
        {"backend's open",
         [&] {
             vqxdb_table_t *t = nullptr;
             return db.ops->table_open(&db, &t, 2, "raw", info, 9);
         }},
        {"backend's new info", [&] { return db.ops->table_update_info(&db, kept, info); }},
        {"measurement",
         [&] { return vqxdb_data_append(&db, "direct", info, measurement(100, 1).data(), false); }},
        {"buffered measurement",
         [&] { return vqxdb_data_append(&db, "buffered", info, measurement(100, 1).data(), true); }},
        {"buffered alarm period",
         [&] {
             return vqxdb_alarm_period_append(&db, "periods", info,
                                              period(1000, 2000, 0, 5).data(), true);
         }},
    };
    for (auto &p : paths) {
        SCOPED_TRACE(p.path);
        EXPECT_EQ(p.run(), 87);
        EXPECT_EQ(db.broken, 0);
    }
    EXPECT_EQ(vqxdb_buffer_flush(&db, nullptr), 0);
    EXPECT_STREQ(kept->info, fits.c_str());
    EXPECT_EQ(vqxdb_table_append(&db, kept, measurement(100, 1).data()), 0);
    vqxdb_close(&db);
    std::string out = isql("SELECT '<' || name || ':' || CHAR_LENGTH(info) || '>' FROM tables "
                           "WHERE type IN (2, 15);");
    EXPECT_NE(out.find("<kept:80>"), std::string::npos) << out;
    EXPECT_EQ(out.find("<", out.find("<kept:80>") + 1), std::string::npos) << out;
}

TEST_F(FdbFile, TypesWithoutSqlTableAreRefused) {
    ASSERT_EQ(open(), 0);
    for (int type : {3, 19, 31}) {
        vqxdb_table_t *t = nullptr;
        EXPECT_NE(vqxdb_table_open(&db, &t, type, "x", nullptr), 0) << type;
        EXPECT_EQ(vqxdb_table_find(&db, type, "x"), nullptr);
    }
    vqxdb_table_t *t = nullptr;
    EXPECT_EQ(vqxdb_table_open(&db, &t, 2, "noinfo", nullptr), 0x20000002);
    EXPECT_EQ(db.broken, 0);
}

} // namespace

namespace {

TEST_F(FdbFile, EveryTypeIsCreatedWrittenSinglyAndAsListAndReadBack) {
    ASSERT_EQ(open(), 0);
    const char *info = "w3|x||1|4||||0";
    for (int type : {7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                     20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}) {
        SCOPED_TRACE(type);
        const vqxdb_type_row_t *td = vqxdb_fdb_type_find(type);
        ASSERT_NE(td, nullptr);
        std::string name = "tab_" + std::to_string(type);
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(&db, &t, type, name.c_str(), type == 15 ? info : nullptr), 0);
        ASSERT_NE(t, nullptr);
        const int32_t base = 1700000000;
        bytes one = sample_record(*td, 1, base);
        ASSERT_EQ(vqxdb_table_append(&db, t, one.data()), 0);
        ASSERT_EQ(append_list(&db, t, {sample_record(*td, 2, base), sample_record(*td, 3, base)}),
                  0);
        EXPECT_EQ(db.broken, 0);
        if (type == 12 || type == 28) continue; // no range reader
        std::vector<bytes> rows = read_records(&db, t, 0, 0, one.size());
        ASSERT_EQ(rows.size(), 3u);
        const uint8_t *got = nullptr;
        // Key tables come back in key order, the others in time order: find seed 1.
        for (const bytes &r : rows)
            if (memcmp(r.data(), one.data(), 4) == 0) got = r.data();
        ASSERT_NE(got, nullptr);
        for (const vqxdb_field_t &f : td->fields)
            EXPECT_EQ(memcmp(got + f.offset, one.data() + f.offset, std::min<int>(f.width, 4)), 0)
                << f.column;
        if (type != 7 && type != 16 && type != 20 && type != 21) {
            EXPECT_EQ(t->rec_count, 3) << name;
        }
    }
}

} // namespace

namespace {

TEST_F(FdbFile, FailedListWriteLeavesTrueCounters) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 17, "texts", nullptr), 0);
    EXPECT_EQ(append_list(&db, t, {text_record(100, "a"), text_record(200, "b")}), 0);
    EXPECT_EQ(t->rec_count, 2);
    // The last record has no time: the store refuses the list it is handed and rolls it back
    // whole. (The front end hands it only the records it can hold.)
    list_t in;
    list_init(&in, true);
    fill_list(&in, {text_record(300, "c"), text_record(-1, "d")});
    uint32_t written = 0;
    EXPECT_EQ(db.ops->table_append_list(&db, t, &in, &written, nullptr), 87);
    list_destroy(&in);
    EXPECT_EQ(t->rec_count, 2);
    EXPECT_EQ(t->t_max, 200);
    EXPECT_EQ(db.broken, 0);
}

// Several tables' list appends in one batch transaction: all stored at its commit, none at its
// rollback, with the tables' counters true either way (the buffered flush's group write).
TEST_F(FdbFile, BatchStoresItsTablesAtTheCommitOnly) {
    const char *info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
    const struct {
        int end;
        int32_t count;
    } cases[] = {{VQXDB_BATCH_ROLLBACK, 1}, {VQXDB_BATCH_COMMIT, 2}};
    ASSERT_EQ(open(), 0);
    ASSERT_NE(db.ops->batch, nullptr);
    vqxdb_table_t *a = nullptr, *b = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &a, 2, "dev/a", info), 0);
    ASSERT_EQ(vqxdb_table_open(&db, &b, 2, "dev/b", info), 0);
    for (vqxdb_table_t *t : {a, b})
        ASSERT_EQ(vqxdb_table_append(&db, t, measurement(1000, 1).data()), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        ASSERT_EQ(db.ops->batch(&db, VQXDB_BATCH_BEGIN), 0);
        EXPECT_NE(db.ops->batch(&db, VQXDB_BATCH_BEGIN), 0); // batches do not nest
        for (vqxdb_table_t *t : {a, b})
            EXPECT_EQ(append_list(&db, t, {measurement(2000, 2)}), 0);
        EXPECT_EQ(db.ops->batch(&db, c.end), 0);
        for (vqxdb_table_t *t : {a, b}) {
            EXPECT_EQ(t->rec_count, c.count) << t->name;
            EXPECT_EQ(t->t_max, c.count == 2 ? 2000 : 1000) << t->name;
            EXPECT_EQ(read_records(&db, t, 0, 0, 9).size(), size_t(c.count)) << t->name;
        }
    }
    EXPECT_NE(db.ops->batch(&db, VQXDB_BATCH_COMMIT), 0); // none open

    // Two tables flushed by their prefix go through one batch.
    for (const char *name : {"dev/a", "dev/b"})
        ASSERT_EQ(vqxdb_data_append(&db, name, info, measurement(3000, 3).data(), true), 0);
    ASSERT_EQ(vqxdb_buffer_flush(&db, "dev"), 0);
    vqxdb_close(&db);
    std::string out = isql("SELECT '<' || name || ':' || rec_count || '>' FROM tables WHERE "
                           "type = 2 ORDER BY name;");
    EXPECT_NE(out.find("<dev/a:3>"), std::string::npos) << out;
    EXPECT_NE(out.find("<dev/b:3>"), std::string::npos) << out;
}

// A list of a name-and-time table's rows (one per device, replaced at every logging mark) is
// written through one statement compiled once, however many names it holds, in a batch or in
// a transaction of its own: every name keeps its latest time, quotes included, and the table
// counts one row per name, also after a reopen.
TEST_F(FdbFile, NamesAndTimesOfAListGoThroughOneStatement) {
    auto name_time = [](const std::string &name, int32_t t) {
        bytes r(84, 0);
        put32(r, 0, t);
        put_text(r, 4, name, 80);
        return r;
    };
    struct round {
        bool batch;
        std::vector<std::string> names;
        uint64_t compiles = 0;
    } rounds[] = {{true, {"dev0"}},
                  {true, {"dev0", "dev1", "it's", "dev3", "dev4", "dev5"}},
                  {false, {"dev0"}},
                  {false, {"dev0", "dev1", "it's", "dev3", "dev4", "dev5"}}};
    for (round &r : rounds) {
        SCOPED_TRACE(std::to_string(r.names.size()) + (r.batch ? " in a batch" : " alone"));
        std::filesystem::remove(file);
        ASSERT_EQ(open(), 0);
        vqxdb_fdb_t *c = static_cast<vqxdb_fdb_t *>(db.context);
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(&db, &t, VQXDB_TYPE_NAME_TIME, "marks", nullptr), 0);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(append_list(&db, t, {name_time("dev0", 100)}), 0); // a row to replace
        std::vector<bytes> recs;
        for (size_t i = 0; i < r.names.size(); i++)
            recs.push_back(name_time(r.names[i], 1000 + int32_t(i)));
        recs.push_back(name_time("dev0", 2000)); // the latest time of a name wins
        uint64_t before = c->compiles;
        if (r.batch) {
            ASSERT_EQ(db.ops->batch(&db, VQXDB_BATCH_BEGIN), 0);
        }
        ASSERT_EQ(append_list(&db, t, recs), 0);
        if (r.batch) {
            ASSERT_EQ(db.ops->batch(&db, VQXDB_BATCH_COMMIT), 0);
        }
        r.compiles = c->compiles - before;
        for (int reopened = 0; reopened < 2; reopened++) {
            t = vqxdb_table_find(&db, VQXDB_TYPE_NAME_TIME, "marks");
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->rec_count, int32_t(r.names.size()));
            for (size_t i = 0; i < r.names.size(); i++) {
                int32_t seen = 0;
                ASSERT_EQ(db.ops->name_time_get(&db, t, r.names[i].c_str(), &seen), 0);
                EXPECT_EQ(seen, i == 0 ? 2000 : 1000 + int32_t(i)) << r.names[i];
            }
            vqxdb_close(&db);
            if (reopened == 0) {
                ASSERT_EQ(open(), 0);
            }
        }
    }
    EXPECT_EQ(rounds[1].compiles, rounds[0].compiles);
    EXPECT_EQ(rounds[3].compiles, rounds[2].compiles);
}

// Tables opened in a creation of tables are made in one transaction: none exists before its
// commit, every one after it (entered with ids of their own and in the catalogue); a batch of
// records cannot begin while the creation is open. The tables take records and are there
// again after a reopen.
TEST_F(FdbFile, TablesOfACreationAreMadeAtItsCommit) {
    const char *info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
    const char *names[] = {"dev/a", "dev/b", "dev/c"};
    ASSERT_EQ(open(), 0);
    vqxdb_fdb_t *c = static_cast<vqxdb_fdb_t *>(db.context);
    ASSERT_EQ(db.ops->batch(&db, VQXDB_BATCH_TABLES_BEGIN), 0);
    EXPECT_NE(db.ops->batch(&db, VQXDB_BATCH_TABLES_BEGIN), 0); // creations do not nest
    EXPECT_NE(db.ops->batch(&db, VQXDB_BATCH_BEGIN), 0);
    for (const char *name : names) {
        for (int again = 0; again < 2; again++) {
            vqxdb_table_t *t = nullptr;
            EXPECT_NE(vqxdb_table_open(&db, &t, 2, name, info), 0) << name; // not yet made
            EXPECT_EQ(t, nullptr);
        }
    }
    EXPECT_EQ(vqxdb_table_find(&db, 2, "dev/a"), nullptr);
    int32_t next = c->next_id;
    ASSERT_EQ(db.ops->batch(&db, VQXDB_BATCH_TABLES_COMMIT), 0);
    EXPECT_NE(db.ops->batch(&db, VQXDB_BATCH_TABLES_COMMIT), 0); // none open
    EXPECT_EQ(c->next_id, next);
    std::vector<uint32_t> ids;
    for (const char *name : names) {
        vqxdb_table_t *t = vqxdb_table_find(&db, 2, name);
        ASSERT_NE(t, nullptr) << name;
        ids.push_back(t->id);
        EXPECT_EQ(append_list(&db, t, {measurement(1000, 1)}), 0) << name;
    }
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[0] + 2);
    EXPECT_EQ(next, int32_t(ids[2]) + 1);
    vqxdb_close(&db);
    std::string out = isql("SELECT '<' || name || ':' || id || ':' || rec_count || '>' FROM tables "
                           "WHERE type = 2 ORDER BY name;");
    for (size_t i = 0; i < 3; i++) {
        std::string row = std::string("<") + names[i] + ":" + std::to_string(ids[i]) + ":1>";
        EXPECT_NE(out.find(row), std::string::npos) << row << " in " << out;
    }
    ASSERT_EQ(open(), 0);
    for (size_t i = 0; i < 3; i++) {
        vqxdb_table_t *t = vqxdb_table_find(&db, 2, names[i]);
        ASSERT_NE(t, nullptr) << names[i];
        EXPECT_EQ(t->id, ids[i]);
        EXPECT_EQ(read_records(&db, t, 0, 0, 9).size(), 1u) << names[i];
    }
}

TEST_F(FdbFile, RecordsAreDeletedByRangeAndByKeyAndUpdated) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *texts = nullptr, *certs = nullptr, *names = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &texts, 17, "texts", nullptr), 0);
    ASSERT_EQ(vqxdb_table_open(&db, &certs, 18, "certs", nullptr), 0);
    ASSERT_EQ(vqxdb_table_open(&db, &names, 7, "last_seen", nullptr), 0);
    EXPECT_EQ(append_list(&db, texts,
                          {text_record(100, "it's"), text_record(200, "b"), text_record(300, "c")}),
              0);

    ASSERT_EQ(vqxdb_delete_record(&db, 17, "texts", text_record(100, "it's").data()), 0);
    EXPECT_EQ(texts->rec_count, 2);
    EXPECT_EQ(texts->t_min, 200);
    EXPECT_EQ(vqxdb_delete_record(&db, 2, "texts", text_record(1, "x").data()), 0); // no table

    std::vector<uint8_t> cert(121, 0);
    int32_t ct = 500;
    memcpy(cert.data(), &ct, 4);
    strcpy(reinterpret_cast<char *>(cert.data() + 4), "probe");
    strcpy(reinterpret_cast<char *>(cert.data() + 36), "SN'1");
    cert[116] = 12;
    ASSERT_EQ(vqxdb_table_append(&db, certs, cert.data()), 0);
    cert[116] = 24;
    strcpy(reinterpret_cast<char *>(cert.data() + 52), "renewed");
    ASSERT_EQ(vqxdb_update_record(&db, 18, "certs", cert.data()), 0);
    std::vector<bytes> rows = read_records(&db, certs, 0, 0, cert.size());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][116], 24);
    EXPECT_EQ(text_at(rows[0], 52), "renewed");

    std::vector<uint8_t> nt(84, 0);
    int32_t last = 4242;
    memcpy(nt.data(), &last, 4);
    strcpy(reinterpret_cast<char *>(nt.data() + 4), "dev'A");
    ASSERT_EQ(vqxdb_table_append(&db, names, nt.data()), 0);
    int32_t seen = 0;
    vqxdb_fdb_t *c = static_cast<vqxdb_fdb_t *>(db.context);
    ASSERT_EQ(db.ops->name_time_get(&db, names, "dev'A", &seen), 0);
    (void)c;
    EXPECT_EQ(seen, 4242);

    uint8_t complete = 0;
    ASSERT_EQ(vqxdb_delete_range(&db, -5, 0, &complete), 0);
    EXPECT_EQ(complete, 1);
    // Emptied data tables are dropped; key tables stay.
    EXPECT_EQ(vqxdb_table_find(&db, 17, "texts"), nullptr);
    // Calibration certificates are kept by a purge, and key tables have no range.
    ASSERT_NE(vqxdb_table_find(&db, 18, "certs"), nullptr);
    EXPECT_EQ(vqxdb_table_find(&db, 18, "certs")->rec_count, 1);
    EXPECT_NE(vqxdb_table_find(&db, 7, "last_seen"), nullptr);
}

TEST_F(FdbFile, OpenAlarmPeriodsAreClosedAtOpenAndAtClose) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 15, "alarms", "x3.1|C||1|4||||0"), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, period(1000, 2000, 0, 5).data()), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, period(3000, 3500, 1, -7).data()), 0);
    uint32_t n = 0;
    // Counted when they overlap the range.
    ASSERT_EQ(vqxdb_table_count_range(&db, t, 1500, 2500, &n), 0);
    EXPECT_EQ(n, 1u);
    uint32_t id = t->id;
    sys_fake_clock_install(0, 1800000000, 0);
    vqxdb_close(&db);
    sys_fake_clock_remove();
    std::string text = isql("SELECT CAST(time_end AS VARCHAR(30)), status FROM table" +
                            std::to_string(id) + " WHERE time_start='1970-01-01 00:50:00';");
    EXPECT_NE(text.find("15-JAN-2027 8:00:00"), std::string::npos) << text;

    // A period left open by an earlier run keeps its end and loses its open state.
    isql("UPDATE table" + std::to_string(id) +
         " SET status=1 WHERE time_start='1970-01-01 "
         "00:16:40'; COMMIT;");
    ASSERT_EQ(open(VQXDB_OPEN_KEEP_PERIODS), 0);
    vqxdb_close(&db);
    text = isql("SELECT COUNT(*) FROM table" + std::to_string(id) + " WHERE status=1;");
    EXPECT_NE(text.find(" 1"), std::string::npos) << text;
    ASSERT_EQ(open(), 0);
    vqxdb_close(&db);
    text = isql("SELECT COUNT(*), CAST(MAX(time_end) AS VARCHAR(30)) FROM table" +
                std::to_string(id) + " WHERE status=0;");
    EXPECT_NE(text.find(" 2"), std::string::npos) << text;
    EXPECT_NE(text.find("15-JAN-2027 8:00:00"), std::string::npos) << text;
}

} // namespace

namespace {

TEST_F(FdbFile, CheckFileValidatesAndReattaches) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(vqxdb_check_file(&db, 0), 0);
    EXPECT_EQ(db.broken, 0);
    EXPECT_EQ(info("version"), "20");
    vqxdb_fdb_t *c = static_cast<vqxdb_fdb_t *>(db.context);
    EXPECT_NE(c->database, 0u);
}

} // namespace

namespace {

TEST(FdbTypes, ValueColumnFollowsTheInfoLetterAndDigits) {
    struct {
        const char *info;
        const char *text;
        int type;
    } cases[] = {{"b3|x", "SMALLINT", VQXDB_FDB_SHORT},  {"b3.1|x", "INTEGER", VQXDB_FDB_LONG},
                 {"c2", "SMALLINT", VQXDB_FDB_SHORT},    {"f|x", "FLOAT", VQXDB_FDB_FLOAT},
                 {"x3.1|°C", "INTEGER", VQXDB_FDB_LONG}, {"r5|x", "INTEGER", VQXDB_FDB_LONG},
                 {"", "INTEGER", VQXDB_FDB_LONG}};
    for (auto &c : cases) {
        EXPECT_STREQ(vqxdb_fdb_value_sql_type_text(c.info), c.text) << c.info;
        EXPECT_EQ(vqxdb_fdb_value_sql_type(c.info), c.type) << c.info;
    }
    std::vector<std::string> out;
    EXPECT_EQ(vqxdb_fdb_type_create_sql(2, 1, "x", nullptr, &out), 0x20000002);
    for (int type : {3, 19, 31, 40})
        EXPECT_EQ(vqxdb_fdb_type_create_sql(type, 1, "x", "", &out), 87);
    EXPECT_TRUE(out.empty());
}

TEST_F(FdbFile, ValueCellsRoundTripByLetter) {
    ASSERT_EQ(open(), 0);
    struct {
        const char *info;
        uint8_t cell[5];
        uint8_t back[5];
    } cases[] = {
        {"b3|x||1|4||||0", {200, 0, 0, 0, 0}, {200, 0, 0, 0, 0}},
        {"c3|x||1|4||||0", {0xfe, 0, 0, 0, 0}, {0xfe, 0xff, 0xff, 0xff, 0}},
        {"f|x||1|4||||0", {0x00, 0x00, 0x20, 0x41, 0}, {0x00, 0x00, 0x20, 0x41, 0}}, // 10.0f
        {"r5|x||1|4||||0", {0x39, 0x30, 0, 0, 3}, {0x39, 0x30, 0, 0, 2}}, // decimals not stored
        {"s5|x||1|4||||0", {0xff, 0xff, 0xff, 0x7f, 0}, {0xff, 0xff, 0xff, 0x7f, 0}},
    };
    int i = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.info);
        vqxdb_table_t *t = nullptr;
        std::string name = "v" + std::to_string(i++);
        ASSERT_EQ(vqxdb_table_open(&db, &t, 2, name.c_str(), c.info), 0);
        bytes rec = measurement(86400, 0);
        memcpy(rec.data() + 4, c.cell, 5);
        ASSERT_EQ(vqxdb_table_append(&db, t, rec.data()), 0);
        std::vector<bytes> rows = read_records(&db, t, 0, 0, 9);
        ASSERT_EQ(rows.size(), 1u);
        // One-byte and two-byte letters carry only their own bytes.
        size_t n = c.info[0] == 'b' || c.info[0] == 'c' ? 1 : 5;
        EXPECT_EQ(memcmp(rows[0].data() + 4, c.back, n), 0);
    }
}

} // namespace

namespace {

TEST_F(FdbFile, AlarmPeriodIsContinuedThenEndedByTheNextOne) {
    ASSERT_EQ(open(), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(&db, &t, 15, "alarms", "x3.1|C||1|4||||0"), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, period(1000, 1100, 1, 5).data()), 0);
    ASSERT_EQ(vqxdb_table_append(&db, t, period(1000, 1200, 1, 5).data()), 0);
    EXPECT_EQ(t->rec_count, 1);
    ASSERT_EQ(vqxdb_table_append(&db, t, period(1300, 1400, 1, 6).data()), 0);
    EXPECT_EQ(t->rec_count, 2);
    std::vector<bytes> rows = read_records(&db, t, 0, 0, 95);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(get32(rows[0], 4), 1200);
    EXPECT_EQ(rows[0][8], 0); // ended by the next period
    EXPECT_EQ(rows[1][8], 1);
    EXPECT_EQ(text_at(rows[1], 15), "temp");
}

} // namespace

namespace {

TEST_F(FdbFile, PasswordNeverReachesTheLog) {
    std::string log_file = (dir.path() / "trace.log").string();
    {
        log_capture log(log_file);
        ASSERT_TRUE(log.ok());
        const char *secret = "pa'ss#9x";
        vqxdb_fdb_set_password(secret);
        int rc = open();
        vqxdb_close(&db);
        vqxdb_fdb_set_password(nullptr);
        ASSERT_EQ(rc, 0);
    }
    std::string text = vqx_test::read_file(log_file);
    EXPECT_NE(text.find("query with pass"), std::string::npos);
    EXPECT_NE(text.find("CREATE TABLE tables"), std::string::npos); // tracing was on
    EXPECT_EQ(text.find("pa'ss"), std::string::npos);
    EXPECT_EQ(text.find("pa''ss"), std::string::npos);
}

} // namespace

namespace {

// A program that stops on SIGINT or SIGTERM keeps its databases until its own close. The
// engine's first attach (or creation) in a process would take both signals for itself and,
// on one, shut every attachment down from a thread of its own: the program's close then found
// the file gone and dropped what its append buffers held (every cache open buffers the count
// of slow opens in the info table). The child is a fresh process, so that its open is the
// engine's first.
volatile sig_atomic_t g_stop_signals = 0;

void note_stop_signal(int) {
    g_stop_signals = g_stop_signals + 1;
}

const int kStopSignals[] = {SIGINT, SIGTERM};

TEST(FdbStopSignal, DISABLED_Child) {
    namespace crash = vqx_test::crash;
    if (!crash::in_child()) GTEST_SKIP();
    struct sigaction mine {};
    mine.sa_handler = note_stop_signal;
    sigemptyset(&mine.sa_mask);
    for (int s : kStopSignals)
        ASSERT_EQ(sigaction(s, &mine, nullptr), 0);
    vqxdb_global_init();
    vqxdb_t db;
    vqxdb_init(&db);
    crash::ready();
    ASSERT_EQ(vqxdb_open(&db, ("fdb:" + crash::child_arg()).c_str(), 0, nullptr, VQXDB_OPEN_CACHE),
              0);
    ASSERT_EQ(vqxdb_buffer_count(&db, VQXDB_TYPE_INFO, VQXDB_INFO_TABLE, nullptr), 1u);
    for (int s : kStopSignals) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(s, nullptr, &now), 0);
        ASSERT_EQ(now.sa_handler, &note_stop_signal) << "signal " << s;
    }
    // The signals reach the program's handler alone; the close after them writes the buffer.
    for (int s : kStopSignals)
        ASSERT_EQ(raise(s), 0);
    EXPECT_EQ(g_stop_signals, 2);
    EXPECT_EQ(vqxdb_close(&db), 0);
    vqxdb_global_done();
    crash::done();
}

TEST(FdbStopSignal, TheProgramKeepsItsHandlersAndItsCloseWritesTheBuffer) {
    vqx_test::temp_dir dir{"vqxfdbsig"};
    const std::string file = (dir.path() / "cache.fdb").string();
    vqx_test::crash::trial t = vqx_test::crash::run("FdbStopSignal.DISABLED_Child", file,
                                                    UINT64_MAX, 120000,
                                                    (dir.path() / "child.log").string());
    ASSERT_TRUE(t.finished) << t.log;
    EXPECT_EQ(t.exit_code, 0) << t.log;

    vqxdb_global_init();
    vqxdb_t db;
    vqxdb_init(&db);
    ASSERT_EQ(vqxdb_open(&db, ("fdb:" + file).c_str(), 0, nullptr, 0), 0);
    char *count = nullptr;
    EXPECT_EQ(vqxdb_info_get(&db, VQXDB_INFO_TABLE, VQXDB_KEY_CACHE_SLOW_OPEN, &count), 0);
    EXPECT_STREQ(count, "0");
    std::free(count);
    vqxdb_close(&db);
    vqxdb_global_done();
}

} // namespace
