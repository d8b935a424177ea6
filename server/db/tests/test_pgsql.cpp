// The "pgsql:" export backend: the catalogue's texts from info strings and catalogue rows read
// back (no server), then against a throwaway PostgreSQL server: the catalogue and data tables as
// psql sees them, reopening an existing catalogue, quoting, duplicate times, a broken connection
// and a restarted server, the export's queue (every row across a lost session and a restart, a
// refused row amid others), a missing or incomplete client library and a refused login.
#include "db/pgsql/pgsql.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/sys/error.h"
#include "db/buffered.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "pg_cluster.h"
#include "support_fdb.h"
#include "vqx_test.h"

namespace {

// ---- texts ----------------------------------------------------------------------------------

struct pgsql_describe_case {
    const char *info;
    const char *format, *mode, *quantity, *unit, *min, *max, *column;
};

const pgsql_describe_case pgsql_describe_cases[] = {
    {"x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7", "s3.1", "SMP", "t", "°C", "-200.0", "550.0",
     "NUMERIC"},
    {"f5.2|m/s|||7|0|42c80000|0|0|0", "f5.2", "AVG", "", "m/s", "0.00", "100.00", "REAL"},
    {"b3|%|||3|0|64|ff|ff|0", "u3", "CNT", "", "%", "0", "100", "SMALLINT"},
    {"c3|x|||5|80|7f|0|0|0", "s3", "MIN", "", "x", "-128", "127", "SMALLINT"},
    {"w5|x|||6|0|ffff|0|0|0", "u5", "MAX", "", "x", "0", "65535", "INTEGER"},
    {"u4.2|x|||2|0|0|0|0|0", "u4.2", "", "", "x", "0.00", "0.00", "NUMERIC"},
    {"s6|x|||4|0|0|0|0|0", "s6", "SMP", "", "x", "0", "0", "INTEGER"},
};

class PgsqlDescribe : public ::testing::TestWithParam<pgsql_describe_case> {};

TEST_P(PgsqlDescribe, CatalogueTextsAndColumnType) {
    const pgsql_describe_case &c = GetParam();
    vqxdb_pgsql_describe_t d;
    ASSERT_EQ(vqxdb_pgsql_describe(c.info, &d), 0) << c.info;
    EXPECT_STREQ(d.format, c.format) << c.info;
    EXPECT_STREQ(d.mode, c.mode) << c.info;
    if (c.quantity[0] != 0) {
        EXPECT_STREQ(d.quantity, c.quantity) << c.info;
    }
    EXPECT_STREQ(d.unit, c.unit) << c.info;
    EXPECT_STREQ(d.min, c.min) << c.info;
    EXPECT_STREQ(d.max, c.max) << c.info;
    EXPECT_STREQ(d.column_type, c.column) << c.info;
}

INSTANTIATE_TEST_SUITE_P(Infos, PgsqlDescribe, ::testing::ValuesIn(pgsql_describe_cases));

TEST(PgsqlText, RefusedInfoAndCatalogueRows) {
    vqxdb_pgsql_describe_t d;
    EXPECT_EQ(vqxdb_pgsql_describe("x3.1|a|b", &d), static_cast<int>(VQXDB_E_ARGUMENT));

    struct row_case {
        const char *id;
        const char *name;
        bool ok;
        uint32_t value;
    } rows[] = {
        {"0", "a", true, 0},
        {"17", "a", true, 17},
        {"4294967294", "a", true, 4294967294u},
        {"4294967295", "a", false, 0},
        {"99999999999", "a", false, 0},
        {"", "a", false, 0},
        {"-1", "a", false, 0},
        {" 1", "a", false, 0},
        {"1a", "a", false, 0},
        {"1", "", false, 0},
        {nullptr, "a", false, 0},
        {"1", nullptr, false, 0},
    };
    for (const row_case &r : rows) {
        uint32_t id = 99;
        int rc = vqxdb_pgsql_catalogue_row(r.id, r.name, &id);
        EXPECT_EQ(rc == 0, r.ok) << (r.id ? r.id : "(null)");
        EXPECT_EQ(id, r.value) << (r.id ? r.id : "(null)");
    }

    EXPECT_EQ(vqxdb_pgsql_literal("plain"), "E'plain'");
    EXPECT_EQ(vqxdb_pgsql_literal("a'b\\c"), "E'a''b\\\\c'");
    EXPECT_EQ(vqxdb_pgsql_literal(nullptr), "E''");
}

// ---- against a server ---------------------------------------------------------------------

const char *const pgsql_info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

class PgsqlServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (vqx_test::pg_cluster::available()) cluster_ = std::make_unique<vqx_test::pg_cluster>();
    }
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override {
        if (!cluster_) GTEST_SKIP() << "PostgreSQL 15 not installed";
        ASSERT_TRUE(cluster_->ok()) << cluster_->error();
        ASSERT_TRUE(pg().exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public;"));
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxdb_init(&db_);
        conn_ = {pg().host(), pg().port(), pg().database().c_str(), pg().user().c_str(),
                 pg().password().c_str()};
    }
    void TearDown() override {
        if (!cluster_) return;
        vqxdb_close(&db_);
        vqxdb_pgsql_set_library(nullptr);
        vqxdb_global_done();
        if (!cluster_->ok()) cluster_->start();
    }

    vqx_test::pg_cluster &pg() { return *cluster_; }

    int open(const vqxdb_pgsql_connection_t *conn = nullptr) {
        vqxdb_open_options_t options;
        vqxdb_open_options_init(&options);
        options.connection = conn != nullptr ? conn : &conn_;
        return vqxdb_open(&db_, "pgsql:", 0, &options, 0);
    }
    int write(const char *name, int32_t t, int16_t v, const char *info = pgsql_info) {
        auto r = fdb_test::measurement(t, v);
        return vqxdb_data_append(&db_, name, info, r.data(), false);
    }
    // The catalogue id of a variable, -1 when it has no row.
    int id_of(const std::string &name) {
        std::string v = pg().value("SELECT id FROM tv WHERE name = '" + name + "';");
        return v.empty() ? -1 : std::stoi(v);
    }
    std::vector<std::string> data(int id) {
        return pg().rows("SELECT t, COALESCE(v::text, 'NULL') FROM tv" + std::to_string(id) +
                         " ORDER BY t;");
    }
    // Ends the export's server session from outside, as a server restart or an administrator
    // would.
    void kill_sessions() {
        ASSERT_TRUE(pg().exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                              "datname = current_database() AND pid <> pg_backend_pid();"));
    }

    static std::unique_ptr<vqx_test::pg_cluster> cluster_;
    vqx_test::temp_dir dir_{"vqx_pgsql_"};
    vqxdb_t db_{};
    vqxdb_pgsql_connection_t conn_{};
};

std::unique_ptr<vqx_test::pg_cluster> PgsqlServer::cluster_;

TEST_F(PgsqlServer, MeasurementsGoIntoTheCatalogueAndDataTables) {
    ASSERT_EQ(open(), 0);
    EXPECT_STREQ(vqxdb_get_path(&db_), "pgsql");
    EXPECT_EQ(pg().value("SELECT count(*) FROM tv;"), "0");

    ASSERT_EQ(write("1/t", 0, 215), 0);
    ASSERT_EQ(write("1/t", 1700000000, -12), 0);
    ASSERT_EQ(write("1/t", 1700000060, 0x7fff), 0); // the invalid marker
    const char *f_info = "f5.2|m/s|||4|0|42c80000|0|0|0";
    float speed = 2.5f;
    std::vector<uint8_t> r(VQXDB_DATA_RECORD_SIZE, 0);
    vqxdb_record_set_time(r.data(), 1700000000);
    std::memcpy(r.data() + 4, &speed, sizeof speed);
    ASSERT_EQ(vqxdb_data_append(&db_, "1/wind", f_info, r.data(), false), 0);

    EXPECT_EQ(
        pg().rows("SELECT id,name,info,format,mode,quantity,unit,min,max FROM tv ORDER BY id;"),
        (std::vector<std::string>{
            "0|1/t|x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7|s3.1|SMP|t|°C|-200.0|550.0",
            "1|1/wind|f5.2|m/s|||4|0|42c80000|0|0|0|f5.2|SMP||m/s|0.00|100.00"}));
    EXPECT_EQ(pg().value("SELECT data_type FROM information_schema.columns WHERE "
                         "table_name = 'tv0' AND column_name = 'v';"),
              "numeric");
    EXPECT_EQ(pg().value("SELECT data_type FROM information_schema.columns WHERE "
                         "table_name = 'tv1' AND column_name = 'v';"),
              "real");
    EXPECT_EQ(data(0),
              (std::vector<std::string>{"1970-01-01 00:00:00|21.5", "2023-11-14 22:13:20|-1.2",
                                        "2023-11-14 22:14:20|NULL"}));
    EXPECT_EQ(data(1), (std::vector<std::string>{"2023-11-14 22:13:20|2.5"}));

    // The descriptors carry the catalogue's ids; reads are not the export's business.
    vqxdb_table_t *t = vqxdb_table_find(&db_, VQXDB_TYPE_DATA, "1/wind");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 1u);
    list_t out;
    list_init(&out, true);
    EXPECT_EQ(vqxdb_table_read(&db_, t, 0, 0x7fffffff, &out, nullptr), SYS_ERROR_INVALID_STATE);
    list_destroy(&out);
    int32_t tmax = 0;
    EXPECT_EQ(vqxdb_table_get_time_max(&db_, t, &tmax), 0);
    EXPECT_EQ(tmax, -1);
}

TEST_F(PgsqlServer, RefusedRecordsAndDuplicateTimes) {
    fdb_test::log_capture log((dir_.path() / "pg.log").string());
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(write("1/t", 1700000000, 215), 0);
    vqxdb_table_t *t = vqxdb_table_find(&db_, VQXDB_TYPE_DATA, "1/t");
    ASSERT_NE(t, nullptr);

    // The time -1 never reaches the server, straight to the backend either.
    auto bad = fdb_test::measurement(-1, 1);
    uint8_t flag = 9;
    EXPECT_EQ(vqxdb_ops_pgsql.table_append(&db_, t, bad.data(), &flag),
              SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(flag, 0);

    // The primary key refuses a second record of the same time: 31, both lines logged.
    EXPECT_EQ(write("1/t", 1700000000, 216), SYS_ERROR_GEN_FAILURE);
    EXPECT_EQ(log.lines("query error: ").size(), 1u) << log.text();
    EXPECT_EQ(log.lines("(23505)").size(), 1u) << log.text();
    EXPECT_EQ(
        log.lines("query string: INSERT INTO tv0 (t,v) VALUES ('2023-11-14 22:13:20','21.6');")
            .size(),
        1u)
        << log.text();
    // The session is fine afterwards.
    EXPECT_EQ(write("1/t", 1700000060, 217), 0);
    EXPECT_EQ(data(0).size(), 2u);
    // No password in any line.
    EXPECT_EQ(log.text().find(pg().password()), std::string::npos);
    EXPECT_EQ(log.lines("password <***>").size(), 1u) << log.text();
}

TEST_F(PgsqlServer, ReopeningLoadsTheCatalogueAndContinuesTheNumbering) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(write("1/a", 1700000000, 1), 0);
    vqxdb_close(&db_);
    // A row another writer added with a higher id.
    ASSERT_TRUE(pg().exec("INSERT INTO tv (id,name,info) VALUES (7,'1/b','x3.1|°C|888.8|6|4|f830|"
                          "157c|7fff|7fff|7'); CREATE TABLE tv7 (t TIMESTAMP PRIMARY KEY, v "
                          "NUMERIC);"));
    // And one whose id is no number: skipped.
    ASSERT_TRUE(pg().exec("INSERT INTO tv (id,name,info) VALUES (NULL,'1/z','');"));

    fdb_test::log_capture log((dir_.path() / "pg.log").string());
    ASSERT_EQ(open(), 0); // "tv" exists (42P07): goes on
    EXPECT_EQ(log.lines("(42P07)").size(), 1u) << log.text();
    EXPECT_EQ(vqxdb_table_count(&db_), 2u);
    EXPECT_EQ(vqxdb_table_find(&db_, VQXDB_TYPE_DATA, "1/z"), nullptr);
    ASSERT_EQ(write("1/b", 1700000000, 2), 0);
    ASSERT_EQ(write("1/a", 1700000060, 3), 0);
    ASSERT_EQ(write("1/c", 1700000000, 4), 0);
    EXPECT_EQ(id_of("1/a"), 0);
    EXPECT_EQ(id_of("1/b"), 7);
    EXPECT_EQ(id_of("1/c"), 8);
    EXPECT_EQ(data(0).size(), 2u);
    EXPECT_EQ(data(7), (std::vector<std::string>{"2023-11-14 22:13:20|0.2"}));
    EXPECT_EQ(pg().value("SELECT count(*) FROM tv WHERE name = '1/a';"), "1");
}

TEST_F(PgsqlServer, NamesAndInfosAreQuoted) {
    ASSERT_EQ(open(), 0);
    const std::string name = "1/it's \\ a'); DROP TABLE tv; --";
    ASSERT_EQ(write(name.c_str(), 1700000000, 5), 0);
    EXPECT_EQ(pg().value("SELECT name FROM tv WHERE id = 0;"), name);
    EXPECT_EQ(data(0).size(), 1u);
}

TEST_F(PgsqlServer, AFailedTableCreateLeavesTheSessionUsable) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(write("1/a", 1700000000, 1), 0);
    // The next table number is taken behind the export's back: the catalogue insert and the
    // create fail together.
    ASSERT_TRUE(pg().exec("CREATE TABLE tv1 (x INTEGER);"));
    EXPECT_NE(write("1/b", 1700000000, 2), 0);
    EXPECT_EQ(id_of("1/b"), -1);
    // Neither the aborted transaction nor the refused variable holds up the others.
    EXPECT_EQ(write("1/a", 1700000060, 3), 0);
    EXPECT_EQ(data(0).size(), 2u);
}

TEST_F(PgsqlServer, ABrokenConnectionIsResetOnceAndTheInsertRetried) {
    fdb_test::log_capture log((dir_.path() / "pg.log").string());
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(write("1/t", 1700000000, 1), 0);
    kill_sessions();
    EXPECT_EQ(write("1/t", 1700000060, 2), 0);
    EXPECT_EQ(log.lines("query string: INSERT INTO tv0").size(), 1u) << log.text();
    kill_sessions();
    // A new variable after a broken connection: its table is made on the second attempt.
    EXPECT_EQ(write("1/u", 1700000000, 3), 0);
    EXPECT_EQ(data(0).size(), 2u);
    EXPECT_EQ(data(1).size(), 1u);
}

TEST_F(PgsqlServer, AStoppedServerLosesOnlyWhatCameWhileItWasDown) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(write("1/t", 1700000000, 1), 0);
    ASSERT_TRUE(pg().stop()) << pg().error();
    // Down: the statement and its one retry fail, nothing is kept.
    EXPECT_EQ(write("1/t", 1700000060, 2), SYS_ERROR_GEN_FAILURE);
    EXPECT_EQ(write("1/new", 1700000060, 2), SYS_ERROR_GEN_FAILURE);
    ASSERT_TRUE(pg().start()) << pg().error();
    // Back: the first statement resets the connection and goes through.
    EXPECT_EQ(write("1/t", 1700000120, 3), 0);
    EXPECT_EQ(write("1/new", 1700000120, 4), 0);
    EXPECT_EQ(data(0),
              (std::vector<std::string>{"2023-11-14 22:13:20|0.1", "2023-11-14 22:15:20|0.3"}));
    EXPECT_EQ(pg().rows("SELECT id,name FROM tv ORDER BY id;"),
              (std::vector<std::string>{"0|1/t", "1|1/new"}));
}

TEST_F(PgsqlServer, WritersOnSeveralThreadsShareTheConnection) {
    ASSERT_EQ(open(), 0);
    constexpr int kThreads = 4, kEach = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kThreads; w++)
        writers.emplace_back([this, w, &failures] {
            std::string name = "1/w" + std::to_string(w);
            for (int i = 0; i < kEach; i++)
                if (write(name.c_str(), 1700000000 + i * 60, static_cast<int16_t>(i)) != 0)
                    failures++;
        });
    for (auto &t : writers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(pg().value("SELECT count(*) FROM tv;"), std::to_string(kThreads));
    int total = 0;
    for (const std::string &id : pg().rows("SELECT id FROM tv;"))
        total += static_cast<int>(data(std::stoi(id)).size());
    EXPECT_EQ(total, kThreads * kEach);
}

// ---- the export's queue ----------------------------------------------------------------------

class PgsqlExportQueue : public PgsqlServer {
  protected:
    void SetUp() override {
        PgsqlServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(open(), 0);
        // No worker: the test runs the rounds.
        ASSERT_EQ(vqxdb_pgsql_export_start(&db_, 0, &queue_), 0);
    }
    void TearDown() override {
        vqxdb_pgsql_export_stop(queue_);
        PgsqlServer::TearDown();
    }
    // Queues n measurements of the variable, one a minute from its next time.
    void push(const std::string &name, int n) {
        int32_t &t = next_[name];
        if (t == 0) t = 1700000000;
        for (int i = 0; i < n; i++, t += 60) {
            auto r = fdb_test::measurement(t, static_cast<int16_t>(i % 1000));
            ASSERT_EQ(vqxdb_pgsql_export_push(queue_, name.c_str(), pgsql_info, r.data()), 0);
            pushed_[name]++;
        }
    }
    // Every variable's rows on the server, against what was pushed.
    void expect_every_row() {
        for (const auto &kv : pushed_) {
            int id = id_of(kv.first);
            ASSERT_GE(id, 0) << kv.first;
            EXPECT_EQ(pg().value("SELECT count(*) FROM tv" + std::to_string(id) + ";"),
                      std::to_string(kv.second))
                << kv.first;
        }
    }

    vqxdb_pgsql_export_t *queue_ = nullptr;
    std::map<std::string, int32_t> next_;
    std::map<std::string, int> pushed_;
};

TEST_F(PgsqlExportQueue, EveryRowReachesTheServerAcrossALostSessionAndARestart) {
    // More rows than one transaction carries, over several tables.
    push("1/a", static_cast<int>(kVqxdbPgsqlExportBatchRows) + 500);
    push("1/b", 300);
    push("1/c", 1);
    EXPECT_EQ(vqxdb_pgsql_export_queued(queue_), kVqxdbPgsqlExportBatchRows + 801);
    ASSERT_EQ(vqxdb_pgsql_export_flush(queue_), 0);
    EXPECT_EQ(vqxdb_pgsql_export_queued(queue_), 0u);
    expect_every_row();

    // The session ends under the export: the round's reset and retry carries the batch.
    kill_sessions();
    push("1/a", 20);
    push("1/d", 5);
    EXPECT_EQ(vqxdb_pgsql_export_flush(queue_), 0);
    expect_every_row();

    // The server stops in the middle of the export: the rounds keep every row queued, a new
    // variable's included, and the first round after the start writes them all in their order.
    push("1/b", 40);
    ASSERT_TRUE(pg().stop()) << pg().error();
    push("1/a", 30);
    push("1/e", 7);
    EXPECT_EQ(vqxdb_pgsql_export_flush(queue_), SYS_ERROR_GEN_FAILURE);
    EXPECT_EQ(vqxdb_pgsql_export_queued(queue_), 77u);
    push("1/b", 3);
    EXPECT_EQ(vqxdb_pgsql_export_flush(queue_), SYS_ERROR_GEN_FAILURE);
    EXPECT_EQ(vqxdb_pgsql_export_queued(queue_), 80u);
    ASSERT_TRUE(pg().start()) << pg().error();
    push("1/c", 2);
    EXPECT_EQ(vqxdb_pgsql_export_flush(queue_), 0);
    EXPECT_EQ(vqxdb_pgsql_export_queued(queue_), 0u);
    expect_every_row();
    EXPECT_EQ(data(id_of("1/e")).front(), "2023-11-14 22:13:20|0.0");
    EXPECT_EQ(data(id_of("1/b")).back(), "2023-11-15 03:55:20|0.2");
}

TEST_F(PgsqlExportQueue, ARowTheServerRefusesKeepsNoOtherRowOut) {
    fdb_test::log_capture log((dir_.path() / "pg.log").string());
    push("1/a", 2);
    ASSERT_EQ(vqxdb_pgsql_export_flush(queue_), 0);
    // A time the table holds already, amid rows of its own table and of others, in one round.
    auto again = fdb_test::measurement(1700000060, 99);
    ASSERT_EQ(vqxdb_pgsql_export_push(queue_, "1/a", pgsql_info, again.data()), 0);
    push("1/a", 3);
    push("1/b", 4);
    ASSERT_EQ(vqxdb_pgsql_export_flush(queue_), 0);
    EXPECT_EQ(vqxdb_pgsql_export_queued(queue_), 0u);
    expect_every_row(); // 1/a: 5 rows; the repeated time is not one of them
    EXPECT_EQ(data(id_of("1/a"))[1], "2023-11-14 22:14:20|0.1");
    // The refused row is logged as its single insert.
    EXPECT_EQ(log.lines("query string: INSERT INTO tv0 (t,v) VALUES ('2023-11-14 22:14:20','9.9');")
                  .size(),
              1u)
        << log.text();
}

TEST_F(PgsqlExportQueue, TheStopWritesWhatIsQueued) {
    push("1/a", 10);
    vqxdb_pgsql_export_stop(queue_);
    queue_ = nullptr;
    expect_every_row();
}

TEST_F(PgsqlServer, OpenFailures) {
    struct open_case {
        const char *what;
        const char *library;
        bool wrong_password;
        int expected;
        const char *line;
    } cases[] = {
        {"missing library", "libpq-missing.so.5", false, SYS_ERROR_MOD_NOT_FOUND,
         "unable to open libpq library (libpq-missing.so.5)"},
        {"library without the entry points", "libc.so.6", false, SYS_ERROR_PROC_NOT_FOUND,
         "unable to find requested functions in libpq library"},
        {"login refused", nullptr, true, SYS_ERROR_GEN_FAILURE,
         "unable to connect pgsql database server: "},
    };
    for (const open_case &c : cases) {
        fdb_test::log_capture log((dir_.path() / "pg.log").string());
        vqxdb_pgsql_set_library(c.library);
        vqxdb_pgsql_connection_t conn = conn_;
        std::string wrong = "wrong-" + pg().password();
        if (c.wrong_password) conn.password = wrong.c_str();
        EXPECT_EQ(open(&conn), c.expected) << c.what;
        EXPECT_EQ(db_.ops, nullptr) << c.what;
        EXPECT_EQ(log.lines(c.line).size(), 1u) << c.what << "\n" << log.text();
        EXPECT_EQ(log.text().find(pg().password()), std::string::npos) << c.what;
    }
    vqxdb_pgsql_set_library(nullptr);
    vqxdb_pgsql_connection_t missing = conn_;
    missing.password = "";
    EXPECT_EQ(open(&missing), SYS_ERROR_INVALID_PARAMETER);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    EXPECT_EQ(vqxdb_open(&db_, "pgsql:", 0, &options, 0), SYS_ERROR_INVALID_PARAMETER);
    // Nothing was made on the server.
    EXPECT_EQ(pg().value("SELECT count(*) FROM pg_tables WHERE tablename = 'tv';"), "0");
}

} // namespace
