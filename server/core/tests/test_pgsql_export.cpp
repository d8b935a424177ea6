// The engine's PostgreSQL export: an engine whose "sql" section points at a throwaway server
// writes every measurement of vqxs_data_write into the catalogue "tv" and the tables "tv<id>"
// (read back with psql as a person would), keeps what came while the server was stopped until it
// is back, goes on through a restart of its own, and runs on without the export when the server
// cannot be reached.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "base/config.h"
#include "core/server.h"
#include "core/services.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "channels.h"
#include "engine_home.h"
#include "pg_cluster.h"
#include "vqx_test.h"

using namespace engine_test;

namespace {

const char *const pgsql_export_info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

class PgsqlExportTest : public ::testing::Test {
  protected:
    // Writes the "sql" section into the engine's configuration file before the open.
    void configure(const std::string &host, uint16_t port, const std::string &db,
                   const std::string &login, const std::string &password) {
        std::string path = home_.path(VQXS_PATH_CONFIG).string();
        cfg_node_t tree;
        cfg_init(&tree);
        int rc = cfg_load(&tree, path.c_str());
        ASSERT_TRUE(rc == 0 || rc == SYS_ERROR_FILE_NOT_FOUND) << rc;
        ASSERT_EQ(cfg_set_int_at(&tree, "sql", "enable", 1), 0);
        ASSERT_EQ(cfg_set_string_at(&tree, "sql", "host", host.c_str()), 0);
        ASSERT_EQ(cfg_set_int_at(&tree, "sql", "port", port), 0);
        ASSERT_EQ(cfg_set_string_at(&tree, "sql", "db", db.c_str()), 0);
        ASSERT_EQ(cfg_set_string_at(&tree, "sql", "login", login.c_str()), 0);
        ASSERT_EQ(cfg_set_string_at(&tree, "sql", "password", password.c_str()), 0);
        ASSERT_EQ(cfg_save(&tree, path.c_str()), 0);
        cfg_destroy(&tree);
    }
    std::string engine_log() const {
        return vqx_test::read_file(home_.path(VQXS_PATH_LOG) / "vqxs.log");
    }
    int write(const char *name, int32_t t, int16_t v) {
        auto r = engine_test::measurement(t, v);
        return vqxs_data_write(nullptr, name, pgsql_export_info, r.data());
    }

    engine_home home_;
};

TEST_F(PgsqlExportTest, MeasurementsReachTheServerAcrossItsRestartAndTheEngines) {
    if (!vqx_test::pg_cluster::available()) GTEST_SKIP() << "PostgreSQL 15 not installed";
    vqx_test::pg_cluster pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    configure(pg.host(), pg.port(), pg.database(), pg.user(), pg.password());

    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home_.params(nullptr, nullptr, 1), nullptr), 0);
    ASSERT_TRUE(vqxs_pgsql_is_open());

    EXPECT_EQ(write("1/t", 1700000000, 215), 0);
    EXPECT_EQ(write("1/t", 1700000060, 216), 0);
    EXPECT_EQ(write("1/rh", 1700000000, 555), 0);
    EXPECT_EQ(vqxs_pgsql_flush(), 0);
    EXPECT_EQ(pg.rows("SELECT id, name, format, mode, quantity, unit FROM tv ORDER BY id;"),
              (std::vector<std::string>{"0|1/t|s3.1|SMP|t|°C", "1|1/rh|s3.1|SMP|t|°C"}));
    EXPECT_EQ(pg.rows("SELECT t, v FROM tv0 ORDER BY t;"),
              (std::vector<std::string>{"2023-11-14 22:13:20|21.5", "2023-11-14 22:14:20|21.6"}));
    EXPECT_EQ(pg.rows("SELECT t, v FROM tv1;"),
              (std::vector<std::string>{"2023-11-14 22:13:20|55.5"}));

    // The server goes away: the writes still succeed and what came meanwhile waits in the
    // export's queue (a round while the server is down keeps it there), to reach the server
    // once it is back.
    ASSERT_TRUE(pg.stop()) << pg.error();
    EXPECT_EQ(write("1/t", 1700000120, 217), 0);
    EXPECT_EQ(write("1/wind", 1700000120, 30), 0);
    EXPECT_NE(vqxs_pgsql_flush(), 0);
    ASSERT_TRUE(pg.start()) << pg.error();
    EXPECT_EQ(write("1/t", 1700000180, 218), 0);
    EXPECT_EQ(vqxs_pgsql_flush(), 0);
    EXPECT_EQ(pg.rows("SELECT t, v FROM tv0 ORDER BY t;"),
              (std::vector<std::string>{"2023-11-14 22:13:20|21.5", "2023-11-14 22:14:20|21.6",
                                        "2023-11-14 22:15:20|21.7", "2023-11-14 22:16:20|21.8"}));
    EXPECT_EQ(pg.rows("SELECT t, v FROM tv2;"),
              (std::vector<std::string>{"2023-11-14 22:15:20|3.0"}));

    // A restart of the engine opens the export again on the catalogue it left.
    {
        restart_with_config r(srv, "adam");
        srv.lock_exclusive();
        EXPECT_NO_THROW(srv.restart(r.request));
        srv.unlock_exclusive();
        cfg_destroy(&r.next);
    }
    ASSERT_TRUE(vqxs_pgsql_is_open());
    EXPECT_EQ(write("1/t", 1700000240, 219), 0);
    EXPECT_EQ(write("1/wind", 1700000240, 30), 0);
    EXPECT_EQ(vqxs_pgsql_flush(), 0);
    EXPECT_EQ(pg.rows("SELECT id, name FROM tv ORDER BY id;"),
              (std::vector<std::string>{"0|1/t", "1|1/rh", "2|1/wind"}));
    EXPECT_EQ(pg.value("SELECT count(*) FROM tv0;"), "5");

    // The close writes what is still queued.
    EXPECT_EQ(write("1/rh", 1700000300, 560), 0);
    srv.close(nullptr);
    EXPECT_EQ(pg.value("SELECT count(*) FROM tv1;"), "2");
    EXPECT_FALSE(vqxs_pgsql_is_open());
    std::string text = engine_log();
    EXPECT_NE(text.find("database server connected"), std::string::npos) << text;
    EXPECT_EQ(text.find(pg.password()), std::string::npos) << text;
}

TEST_F(PgsqlExportTest, AnUnreachableServerLeavesTheEngineRunningWithoutTheExport) {
    uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
    ASSERT_NE(port, 0);
    configure("127.0.0.1", port, "vqx", "vqx", "not-shown-anywhere");

    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home_.params(nullptr, nullptr, 1), nullptr), 0);
    EXPECT_FALSE(vqxs_pgsql_is_open());
    // The main database still takes the measurement.
    EXPECT_EQ(write("1/t", 1700000000, 215), 0);
    srv.close(nullptr);
    std::string text = engine_log();
    EXPECT_NE(text.find("SQL database open failed"), std::string::npos) << text;
    EXPECT_NE(text.find("unable to connect pgsql database server"), std::string::npos) << text;
    EXPECT_EQ(text.find("not-shown-anywhere"), std::string::npos) << text;
}

} // namespace
