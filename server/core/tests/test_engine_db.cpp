// The engine and its main measurement database: the file it creates in the data directory,
// the start and stop it records there (read back with isql-fb as a person would), the
// improper-stop check, update mode for an older file and the reopen of a damaged file. The
// data cache's writers on their own are tested with the device framework
// (server/devices/tests/test_db_cache.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "engine_home.h"
#include "isql.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using namespace engine_test;

namespace {

std::atomic<int> g_restart_calls{0};
void on_restart() {
    ++g_restart_calls;
}

// Runs an isql-fb script on a database file; answers its output.
std::string isql(const std::string &file, const std::string &script, const fs::path &work) {
    return vqx_test::isql(file, script, work.string(), vqxdb_fdb_default_password());
}

std::vector<std::string> matches(const std::string &text, const std::string &pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

class EngineDbTest : public ::testing::Test {
  protected:
    std::string db_file() const { return (home_.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string(); }

    std::string run_isql(const std::string &script) {
        return isql(db_file(), script, home_.root());
    }

    // A key of "info" as isql-fb shows it; "<none>" when missing.
    std::string info(const char *key) {
        std::string out = run_isql(std::string("SELECT 'V=' || info_col || '|' FROM info WHERE "
                                               "key_col = '") +
                                   key + "';");
        auto v = matches(out, "V=([^|]*)\\|");
        return v.empty() ? "<none>" : v[0];
    }

    // The rows of a catalogued table as "time|text" lines, oldest first; none when the table
    // does not exist.
    std::vector<std::string> rows(int type, const char *name, const char *column) {
        std::string out =
            run_isql("SELECT 'ID=' || id || '|' FROM tables WHERE type = " + std::to_string(type) +
                     " AND name = '" + name + "';");
        auto ids = matches(out, "ID=([0-9]+)\\|");
        if (ids.empty()) return {};
        out = run_isql("SELECT 'R=' || CAST(t AS VARCHAR(30)) || '|' || " + std::string(column) +
                       " || '#' FROM table" + ids[0] + " ORDER BY t;");
        return matches(out, "R=([^#]*)#");
    }
    std::vector<std::string> site_events() {
        return rows(VQXDB_TYPE_SITE_EVENT, VQXS_DB_SITE_EVENT_TABLE, "event");
    }

    // Opens and closes an engine once (service mode: no login record).
    void run_engine_once() {
        vqxs::main srv;
        ASSERT_EQ(status_of_open(srv, nullptr, home_.params(nullptr, nullptr, 1), nullptr), 0);
        srv.close(nullptr);
    }

    static size_t count_with(const std::vector<std::string> &lines, const std::string &text) {
        size_t n = 0;
        for (const std::string &l : lines)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    engine_home home_;
};

TEST_F(EngineDbTest, StartAndStopAreRecordedInTheMainDatabase) {
    host_log host;
    vqxs_host_sink_t sink{record_event, &host};
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, &sink, home_.params(), nullptr), 0);

    // The host hears of the database with its path after the logs and before the data layers
    // report up.
    auto at = [&](int event) {
        for (size_t i = 0; i < host.events.size(); ++i)
            if (host.events[i] == event) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at(VQXS_EVENT_DB_OPEN), 0);
    EXPECT_EQ(host.texts[at(VQXS_EVENT_DB_OPEN)], db_file());
    EXPECT_LT(at(VQXS_EVENT_LOG_OPEN), at(VQXS_EVENT_DB_OPEN));
    EXPECT_LT(at(VQXS_EVENT_DB_OPEN), at(VQXS_EVENT_DATA_UP));

    EXPECT_TRUE(fs::exists(db_file()));
    ASSERT_EQ(vqxs_get_db(), srv.db());
    ASSERT_NE(srv.db()->ops, nullptr);
    EXPECT_EQ(srv.db()->statistics, 1);
    EXPECT_EQ(vqxs_get_db_needs_update(), 0);
    char *opened = nullptr;
    ASSERT_EQ(vqxdb_info_get(srv.db(), VQXDB_INFO_TABLE, VQXS_KEY_SERVER_OPENED, &opened), 0);
    EXPECT_STREQ(opened, "1");
    free(opened);

    srv.close(&sink);
    EXPECT_EQ(vqxs_get_db(), nullptr);
    EXPECT_EQ(srv.db()->ops, nullptr);

    EXPECT_EQ(info(VQXS_KEY_SERVER_OPENED), "0");
    auto events = site_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(count_with(events, "|start serwera VQX 3.11"), 1u);
    EXPECT_EQ(count_with(events, "|zatrzymanie serwera"), 1u);
    // Inside a client the engine's own login is recorded too.
    auto logins = rows(VQXDB_TYPE_LOGIN, "Dostęp lokalny", "from_str");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].find("|local"), std::string::npos);
    std::string log = vqx_test::read_file(home_.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_NE(log.find("cache file open <" + db_file() + ">"), std::string::npos);
}

TEST_F(EngineDbTest, ImproperStopOfThePreviousRunIsRecordedAtTheNextStart) {
    struct row {
        const char *opened;                        // "VQXS_SERVER_OPENED" left by the previous run
        const char *last_alive;                    // "LAST_ALIVE_TIME", or none
        size_t last_alive_events, improper_events; // in the file after the next run
    };
    // The cases run one after the other on one file; the counts add up. (Starts and stops of
    // runs within one second are identical records, which the file keeps once: they are not
    // counted here.)
    const row cases[] = {
        {"1", "1700000000", 1, 0},
        {"1", nullptr, 1, 1},
        {"0", "1700000000", 1, 1},
    };
    run_engine_once();
    for (const row &c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " " + (c.last_alive ? c.last_alive : "-"));
        std::string script = std::string("UPDATE info SET info_col = '") + c.opened +
                             "' WHERE key_col = 'VQXS_SERVER_OPENED';\n"
                             "DELETE FROM info WHERE key_col = 'LAST_ALIVE_TIME';\n";
        if (c.last_alive != nullptr)
            script += std::string("INSERT INTO info (key_col, info_col) VALUES "
                                  "('LAST_ALIVE_TIME', '") +
                      c.last_alive + "');\n";
        run_isql(script + "COMMIT;");
        run_engine_once();

        auto events = site_events();
        std::string listed;
        for (const std::string &e : events)
            listed += e + "\n";
        const std::string last_alive = std::string("|") + VQXS_SITE_EVENT_LAST_ALIVE;
        EXPECT_EQ(count_with(events, last_alive), c.last_alive_events) << listed;
        EXPECT_EQ(count_with(events, std::string("|") + VQXS_SITE_EVENT_IMPROPER_STOP),
                  c.improper_events)
            << listed;
        // The last sign of life dates the event.
        for (const std::string &e : events) {
            if (e.find(last_alive) != std::string::npos) {
                EXPECT_EQ(e.rfind("14-NOV-2023 22:13:20", 0), 0u) << e;
            }
        }
        EXPECT_EQ(info(VQXS_KEY_SERVER_OPENED), "0");
    }
}

TEST_F(EngineDbTest, OlderFileStartsTheEngineInUpdateMode) {
    run_engine_once();
    run_isql("UPDATE info SET info_col = '19' WHERE key_col = 'version';\nCOMMIT;");
    size_t events_before = site_events().size();

    g_restart_calls = 0;
    host_log host;
    vqxs_host_sink_t sink{record_event, &host};
    vqxs_open_params_t p = home_.params();
    p.restart_callback = on_restart;
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, &sink, p, nullptr), 0);
    EXPECT_EQ(host.events.back(), VQXS_EVENT_START_DONE);
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), VQXS_EVENT_DB_OPEN),
              host.events.end());

    // Only the transports clients and the update need exist.
    struct transport {
        const char *path;
        bool present;
    };
    const transport transports[] = {
        {"inet:127.0.0.1:1", true}, {"pipe:vqx_none", true}, {"demo:", false},
        {"usb:0", false},           {"ble:0", false},        {"incoming:1", false},
    };
    for (const transport &t : transports) {
        SCOPED_TRACE(t.path);
        comm_device_t dev;
        int rc = comm_device_create(&dev, t.path);
        EXPECT_EQ(rc != COMM_E_NO_TRANSPORT, t.present) << rc;
        comm_device_destroy(&dev);
    }
    srv.close(&sink);

    // The engine did not start: no start was recorded. The host is asked to reopen the
    // engine exactly when the migration brought the file to the current version.
    auto events = site_events();
    EXPECT_EQ(count_with(events, "|start serwera"), 1u);
    EXPECT_LE(events.size(), events_before + 1);
    bool migrated = info("version") == std::to_string(VQXDB_FDB_VERSION);
    EXPECT_EQ(g_restart_calls.load(), migrated ? 1 : 0);
    EXPECT_EQ(srv.db_needs_update(), !migrated);
}

TEST_F(EngineDbTest, RestartWithReopenMovesTheFileAsideAndStartsANewOne) {
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home_.params(), nullptr), 0);
    vqxs_restart_t req{};
    req.mode = 0;
    req.reopen_db = 1;
    srv.lock_exclusive();
    EXPECT_NO_THROW(srv.restart(req));
    srv.unlock_exclusive();
    EXPECT_FALSE(srv.db_error());
    ASSERT_NE(srv.db()->ops, nullptr);

    std::vector<std::string> aside;
    for (const auto &e : fs::directory_iterator(home_.path(VQXS_PATH_CACHE))) {
        std::string name = e.path().filename().string();
        if (std::regex_match(name, std::regex("cache_[0-9]{6}-[0-9]{6}\\.dat")))
            aside.push_back(e.path().string());
    }
    ASSERT_EQ(aside.size(), 1u);
    srv.close(nullptr);

    // The old file keeps the start; the new one begins with the stop.
    std::string old = isql(aside[0],
                           "SELECT 'V=' || info_col || '|' FROM info WHERE key_col = "
                           "'VQXS_SERVER_OPENED';",
                           home_.root());
    EXPECT_NE(old.find("V=1|"), std::string::npos) << old;
    EXPECT_EQ(info(VQXS_KEY_SERVER_OPENED), "0");
}

// A restart for a database error that fails after the file was reopened (here: an access
// point the new configuration cannot start) leaves the engine without its endpoints and site
// thread; the error must stay set so that the main thread's next step restarts again.
TEST_F(EngineDbTest, DatabaseErrorStaysSetUntilARestartSucceeds) {
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home_.params(), nullptr), 0);
    cfg_node_t good, bad;
    cfg_init(&good);
    cfg_init(&bad);
    cfg_node_t *tree = vqxs_config_lock(srv.cfg());
    ASSERT_EQ(cfg_copy(&good, tree), 0);
    ASSERT_EQ(cfg_copy(&bad, tree), 0);
    vqxs_config_unlock(srv.cfg());
    ASSERT_EQ(cfg_set_string_at(&bad, "server", "nowhere:1", "1"), 0);

    vqxs_restart_t req{};
    req.mode = 1;
    req.reopen_db = 1;
    req.new_config = &bad;
    srv.lock_exclusive();
    EXPECT_ANY_THROW(srv.restart(req));
    // Checked before the lock goes: the main thread's next step may begin its own restart.
    EXPECT_FALSE(srv.stopping());
    EXPECT_NE(srv.db()->ops, nullptr); // the file itself was reopened
    EXPECT_TRUE(srv.db_error());
    srv.unlock_exclusive();

    // The file the failed restart moved aside goes, so that the next one needs no new name.
    for (const auto &e : fs::directory_iterator(home_.path(VQXS_PATH_CACHE)))
        if (e.path().filename().string().rfind("cache_", 0) == 0 &&
            e.path().filename() != "cache_fdb.dat")
            fs::remove(e.path());
    req.new_config = &good;
    srv.lock_exclusive();
    EXPECT_NO_THROW(srv.restart(req));
    srv.unlock_exclusive();
    EXPECT_FALSE(srv.db_error());
    cfg_destroy(&good);
    cfg_destroy(&bad);
    srv.close(nullptr);
}

TEST_F(EngineDbTest, MainDatabaseThatCannotBeOpenedFailsTheOpen) {
    fs::create_directories(db_file()); // a folder where the file should be
    vqxs::main srv;
    EXPECT_EQ(status_of_open(srv, nullptr, home_.params(), nullptr), VQXS_E_DATA_FILE);
    srv.close(nullptr);
    EXPECT_EQ(vqxs::main::current(), nullptr);
    EXPECT_EQ(vqxs_db_main()->ops, nullptr);
    fs::remove(db_file());
    // Nothing of the failed open is left behind: the next one works.
    vqxs::main next;
    EXPECT_EQ(status_of_open(next, nullptr, home_.params(), nullptr), 0);
    next.close(nullptr);
}

} // namespace
