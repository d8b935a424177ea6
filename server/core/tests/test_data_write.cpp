// The engine's measurement write as the rest of the engine uses it: a measurement that arrives
// for a period the maintenance archived already lowers the archive time and goes into a second
// archive file of that period (read back with isql-fb), and the K480 class's logged
// measurements take the same path, so that they reach the PostgreSQL export and the logged-value
// alarms.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "alarms/active.h"
#include "common/cfg.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "base/status.h"
#include "db/buffered.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/db_maint.h"
#include "devices/device_manager.h"
#include "config_home.h"
#include "engine_home.h"
#include "isql.h"
#include "pg_cluster.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

const char *const kDataWriteInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

int32_t data_write_local(int y, int mo, int d, int h = 0, int mi = 0) {
    return static_cast<int32_t>(
        conv_mktime(unsigned(y), unsigned(mo), unsigned(d), unsigned(h), unsigned(mi), 0));
}

// The engine's data cache opened on a scratch file without the engine around it: no
// maintenance thread runs, the test takes the maintenance steps itself on the fake clock.
class DataWriteArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        sys_log_init(&log_);
        ASSERT_EQ(sys_log_open(&log_, (home_.root() / "main.log").c_str(), nullptr), 0);
        vqxs_status_set_logs(&log_, nullptr);
        {
            cfg_node_t *tree = vqxs_config_lock(home_.cfg());
            ASSERT_EQ(cfg_set_string_at(tree, "archive", "period", "d"), 0);
            ASSERT_EQ(cfg_set_string_at(tree, "archive", "delay", "60"), 0);
            vqxs_config_read_settings(tree, home_.cfg()->defaults, home_.cfg()->dirs,
                                      &home_.cfg()->settings);
            vqxs_config_unlock(home_.cfg());
        }
        fs::create_directories(home_.archive_dir());
        vqxs_db_maint_hooks_t h{};
        h.uptime = [](void *) { return uint32_t{100000}; };
        h.site_alias = [](void *) { return "Lab"; };
        vqxs_db_maint_set_hooks(&h);

        cache_ = vqxs_db_cache_main();
        vqxs_db_cache_init(cache_);
        cache_->config = home_.cfg();
        std::snprintf(cache_->path, sizeof cache_->path, "fdb:%s",
                      home_.data(VQXS_DB_CACHE_FILE).c_str());
        vqxdb_open_options_t o;
        vqxdb_open_options_init(&o);
        ASSERT_EQ(vqxs_db_open_guarded(vqxs_db_main(), cache_->path, &o, 0), 0);
    }
    void TearDown() override {
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_maint_set_hooks(nullptr);
        sys_fake_clock_remove();
        vqxdb_global_done();
        vqxs_status_set_logs(nullptr, nullptr);
        sys_log_close(&log_);
    }
    int write(int32_t t, int16_t v) {
        auto r = engine_test::measurement(t, v);
        return vqxs_data_write(nullptr, "Lab/T", kDataWriteInfo, r.data());
    }
    // One archive step as the maintenance thread takes it: the lowered archive time first.
    void archive_step() {
        ASSERT_EQ(vqxs_db_archive_time_promote(cache_), 0);
        int done = 0;
        ASSERT_EQ(vqxs_db_archive(cache_, VQXS_DB_PERIOD_DAY, 60, nullptr, &done), 0);
    }
    // The rows of "Lab/T" in an archive file as isql-fb reads them; -1 without the table.
    int archived_rows(const std::string &file) {
        const std::string password = vqxdb_fdb_default_password();
        std::string out = vqx_test::isql(
            file, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = 'Lab/T';",
            home_.root().string(), password);
        std::smatch m;
        if (!std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) return -1;
        out = vqx_test::isql(file, "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() + ";",
                             home_.root().string(), password);
        if (!std::regex_search(out, m, std::regex("N=([0-9]+)\\|"))) return -1;
        return std::stoi(m[1].str());
    }

    vqx_test::scoped_tz zone_{"Europe/Warsaw"};
    sys_log_t log_;
    vqx_test::config_home home_{"vqxs_data_write_"};
    vqxs_db_cache_t *cache_ = nullptr;
};

TEST_F(DataWriteArchive, ARecordTwoDaysOldIsArchivedAgainBeforeThePurgeCanTakeIt) {
    sys_fake_clock_install(1000000, static_cast<uint32_t>(data_write_local(2026, 3, 31, 12)), 0);
    for (int32_t t = data_write_local(2026, 3, 28); t < data_write_local(2026, 3, 31, 12);
         t += 3600)
        ASSERT_EQ(write(t, 215), 0);
    ASSERT_EQ(vqxdb_buffer_flush(vqxs_db_main(), nullptr), 0);
    cache_->archive_time = 0;
    archive_step();
    ASSERT_EQ(cache_->archive_time, data_write_local(2026, 3, 31));
    const std::string archive = home_.archive_dir();
    ASSERT_EQ(archived_rows(archive + "/Lab-2026-03-29.fdb"), 23); // the spring day

    // Two days late: a record of the 29th, which is archived already.
    const int32_t late = data_write_local(2026, 3, 29, 12, 30);
    ASSERT_EQ(write(late, 300), 0);
    EXPECT_EQ(cache_->archive_time_apply.load(), late);
    ASSERT_EQ(vqxdb_buffer_flush(vqxs_db_main(), nullptr), 0);
    archive_step();
    // The day goes to a file of its own with the late record; the first one stays as it was.
    EXPECT_EQ(archived_rows(archive + "/Lab-2026-03-29_1.fdb"), 24);
    EXPECT_EQ(archived_rows(archive + "/Lab-2026-03-29.fdb"), 23);
    EXPECT_FALSE(fs::exists(archive + "/Lab-2026-03-30_1.fdb"));
    EXPECT_EQ(cache_->archive_time, data_write_local(2026, 3, 31));
}

// An engine with a ZT652 on a demonstration path that logs every second, an export to a
// throwaway PostgreSQL server and a logged-value alarm on the humidity channel.
TEST(DataWriteK480, LoggedMeasurementsReachTheExportAndTheLoggedValueAlarm) {
    if (!vqx_test::pg_cluster::available()) GTEST_SKIP() << "PostgreSQL 15 not installed";
    vqx_test::pg_cluster pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    engine_test::engine_home home;
    const std::string host = pg.host(), port = std::to_string(pg.port()), db = pg.database(),
                      user = pg.user(), password = pg.password();
    const char *rows[][3] = {
        {"site", "name", "Lab"},
        {"device/1", "type", "ZT652"},
        {"device/1", "name", "Czujnik"},
        {"device/1", "id", "5"},
        {"device/1", "path", "demo:k480"},
        {"device/1", "log_run", "1"},
        {"device/1", "log_period", "1"},
        {"sql", "enable", "1"},
        {"sql", "host", host.c_str()},
        {"sql", "port", port.c_str()},
        {"sql", "db", db.c_str()},
        {"sql", "login", user.c_str()},
        {"sql", "password", password.c_str()},
        // The simulated humidity stays within 30..60 %: every logged value trips it.
        {"alarm/action/1", "type", "log"},
        {"alarm/action/1", "alarm_name", "Wilgotno"},
        {"alarm/action/1", "log_name", "Lab/Czujnik/RH"},
        {"alarm/action/1", "log_cond", ">"},
        {"alarm/action/1", "log_value", "10"},
    };
    engine_test::write_config(home, rows);
    vqxs::main srv;
    ASSERT_FALSE(engine_test::open_service(srv, home).empty());
    ASSERT_TRUE(vqxs_pgsql_is_open());

    auto log_alarm_on = [&] {
        vqxs_alarm_active_list_t *list = srv.site()->active_alarms();
        bool on = false;
        vqxs_alarm_active_lock(list);
        for (vqxs_alarm_active_t *a = vqxs_alarm_active_first(list); a != nullptr && !on;
             a = vqxs_alarm_active_next(list, a))
            on = a->type == VQXS_ALARM_TYPE_LOG && std::string(a->name) == "Wilgotno";
        vqxs_alarm_active_unlock(list);
        return on;
    };
    // The alarm opens once the alarm manager's round took a logged value; the value was
    // queued for the export before it was handed to the alarm manager, and the export's round
    // writes it.
    EXPECT_TRUE(vqx_test::wait_until(log_alarm_on))
        << vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs.log");
    ASSERT_EQ(vqxs_pgsql_flush(), 0);
    const std::string id = pg.value("SELECT id FROM tv WHERE name = 'Lab/Czujnik/RH';");
    ASSERT_FALSE(id.empty()) << "the channel's series is not in the export";
    const std::vector<std::string> values = pg.rows("SELECT v FROM tv" + id + ";");
    ASSERT_FALSE(values.empty());
    for (const std::string &v : values) {
        EXPECT_GE(std::stod(v), 30.0) << v;
        EXPECT_LE(std::stod(v), 70.0) << v;
    }
    srv.close(nullptr);
}

} // namespace
