// The ODBC export over a main database file (Firebird) and a throwaway PostgreSQL server reached
// through its ODBC driver (a data source of a test-local odbc.ini), with one quick case through
// the SQLite ODBC driver: the configuration, the data path's appends and marks, an outage and
// the restore after it, the 60-day limit, and the marks made while a restore runs. The worker's
// steps are taken by the test on the fake clock; psql reads what arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "alarms/active.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "core/server.h"
#include "core/services.h"
#include "base/status.h"
#include "core/var_manager.h"
#include "core/vars.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "records/alarm_records.h"
#include "web/cloud.h"
#include "web/odbc_export.h"
#include "config_home.h"
#include "engine_home.h"
#include "peers.h"
#include "pg_cluster.h"
#include "support_odbc.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

const char *const kExportVarInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr uint32_t kNow = 1790000000; // 2026-09-21 (UTC)
constexpr int32_t kDay = 86400;
using odbc_test::kLogin;
using odbc_test::kPassword;

std::vector<uint8_t> measurement(int32_t t, int16_t v) {
    std::vector<uint8_t> r(9, 0);
    vqx::put_le32(r.data(), static_cast<uint32_t>(t));
    vqx::put_le16(r.data() + 4, static_cast<uint16_t>(v));
    return r;
}

using keys = std::vector<std::pair<std::string, std::string>>;

class OdbcExport : public ::testing::Test {
  public:
    static void SetUpTestSuite() { pg_ = odbc_test::postgres(); }

    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        sys_fake_clock_install(1000000, kNow, 0);
        sys_log_init(&log_);
        log_path_ = (home_.root() / "odbc.log").string();
        ASSERT_EQ(sys_log_open(&log_, log_path_.c_str(), nullptr), 0);
        sys_log_set_level(&log_, SYS_LOG_DEBUG);
        sys_log_set_default_first(&log_);
        vqxdb_init(&main_);
        vqxdb_open_options_t o;
        vqxdb_open_options_init(&o);
        const std::string location = "fdb:" + home_.data("main.fdb").string();
        ASSERT_EQ(vqxdb_open(&main_, location.c_str(), 0, &o, 0), 0);
        vqxs_odbc_init(&odbc_);
    }
    void TearDown() override {
        vqxs_odbc_stop(&odbc_);
        vqxdb_close(&main_);
        sys_log_set_default_first(nullptr);
        sys_log_close(&log_);
        sys_fake_clock_remove();
    }

    bool need_pg() {
        if (pg_ == nullptr || !pg_->ok()) return false;
        return true;
    }
    // Section "odbc" (plus "site"/"name" and the "odbc_var" names) and the start's reading.
    int configure(const keys &odbc, const std::string &site = "0000",
                  const std::vector<std::string> &vars = {}) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        cfg_delete_section(tree, "odbc");
        cfg_delete_section(tree, "odbc_var");
        cfg_set_string_at(tree, "site", "name", site.c_str());
        for (const auto &[k, v] : odbc)
            cfg_set_string_at(tree, "odbc", k.c_str(), v.c_str());
        for (size_t i = 0; i < vars.size(); i++)
            cfg_set_string_at(tree, ("odbc_var/" + std::to_string(i)).c_str(), "name",
                              vars[i].c_str());
        vqxs_config_unlock(home_.cfg());
        int rc = vqxs_odbc_configure(&odbc_, home_.cfg());
        // The data path takes records while the worker runs; the tests are the worker.
        if (rc == 0 && odbc_.dsn[0] != '\0') odbc_.started = 1;
        return rc;
    }
    // The PostgreSQL data source with the export's credentials.
    keys pg_keys(const keys &more = {}) {
        keys k = {{"enable", "1"},
                  {"dsn", "vqxpg"},
                  {"login", kLogin},
                  {"password", kPassword},
                  {"prefix_enable", "1"}};
        for (const auto &e : more)
            k.push_back(e);
        return k;
    }
    // A measurement as the engine's data path writes it: the main database, then the export.
    void write(const std::string &name, int32_t t, int16_t v) {
        auto r = measurement(t, v);
        ASSERT_EQ(vqxdb_data_append(&main_, name.c_str(), kExportVarInfo, r.data(), true), 0);
        vqxs_odbc_data_write(&odbc_, &main_, name.c_str(), kExportVarInfo, r.data(), sys_time_now());
    }
    int32_t mark(const std::string &name) {
        int32_t t = -1;
        vqxdb_name_time_get(&main_, VQXS_ODBC_LOG_TABLE, name.c_str(), &t, true);
        return t;
    }
    // The times of a variable's rows in PostgreSQL (the directory table names its table).
    std::vector<int32_t> exported(const std::string &prefix, const std::string &name) {
        std::string id =
            pg_->value("SELECT id FROM " + prefix + "tv WHERE trim(name) = '" + name + "';");
        std::vector<int32_t> out;
        if (id.empty()) return out;
        for (const std::string &row : pg_->rows("SELECT extract(epoch FROM t)::bigint FROM " +
                                                prefix + "tv" + id + " ORDER BY t;"))
            out.push_back(static_cast<int32_t>(std::stoll(row)));
        return out;
    }
    // The times of a variable's rows in the main database.
    std::vector<int32_t> stored(const std::string &name, int32_t from = 0) {
        vqxdb_buffer_flush(&main_, nullptr);
        std::vector<int32_t> out;
        vqxdb_table_t *t = vqxdb_table_find(&main_, VQXDB_TYPE_DATA, name.c_str());
        if (t == nullptr) return out;
        list_t l;
        list_init(&l, true);
        EXPECT_EQ(vqxdb_table_read(&main_, t, from, 0, &l, nullptr), 0);
        for (list_node_t *n = list_first(&l); n != nullptr;)
            out.push_back(static_cast<int32_t>(
                vqx::get_le32(static_cast<const uint8_t *>(list_next(&l, &n)))));
        list_destroy(&l);
        return out;
    }
    std::string log_text() const { return vqx_test::read_file(log_path_); }
    // The state the last report of general event 0 gave, -1 when there was none.
    int event0() const {
        const std::string text = log_text();
        size_t at = text.rfind("general event 0 (state ");
        if (at == std::string::npos) return -1;
        return text[at + 23] - '0';
    }
    // Drops the tables an earlier run left under the prefix.
    void drop(const std::string &prefix) {
        for (const std::string &t :
             pg_->rows("SELECT tablename FROM pg_tables WHERE schemaname = 'public' AND "
                       "left(tablename, " +
                       std::to_string(prefix.size()) + ") = lower('" + prefix + "');"))
            pg_->exec("DROP TABLE \"" + t + "\";");
    }

    static vqx_test::pg_cluster *pg_;
    vqx_test::config_home home_{"vqx_odbc_export_"};
    sys_log_t log_;
    std::string log_path_;
    vqxdb_t main_;
    // The engine's object: the variable manager's hook record points at it.
    vqxs_odbc_t &odbc_ = *vqxs_odbc_engine();
};

vqx_test::pg_cluster *OdbcExport::pg_ = nullptr;

// ---- configuration -------------------------------------------------------------------------

TEST_F(OdbcExport, TheStartReadsItsSection) {
    const std::string site40(40, 's');
    struct {
        const char *what;
        keys odbc;
        std::string site;
        int code;
        bool started;
        std::string prefix;
        int cloud;
        const char *log; // a line the start writes, or NULL
    } cases[] = {
        {"enable 0 starts nothing",
         {{"enable", "0"}, {"dsn", "x"}},
         "0000",
         0,
         false,
         "",
         0,
         nullptr},
        {"no dsn", {{"enable", "1"}}, "0000", 0x30000023, false, "", 0, "ODBC DSN missing"},
        {"the site's prefix",
         {{"enable", "1"}, {"dsn", "x"}, {"prefix_enable", "1"}},
         "0000",
         0,
         true,
         "VQX_0000_",
         0,
         nullptr},
        {"a long site name's prefix is cut to 31 characters",
         {{"enable", "1"}, {"dsn", "x"}, {"prefix_enable", "1"}},
         site40,
         0,
         true,
         "VQX_" + site40.substr(0, 27),
         0,
         nullptr},
        {"prefix_enable 0",
         {{"enable", "1"}, {"dsn", "x"}, {"prefix_enable", "0"}},
         "0000",
         0,
         true,
         "",
         0,
         nullptr},
        {"cloud mode as a number",
         {{"enable", "1"}, {"dsn", "x"}, {"cloud_mode", "1"}},
         "0000",
         0,
         true,
         "",
         1,
         nullptr},
        {"cloud mode as a word is off, with a warning",
         {{"enable", "1"}, {"dsn", "x"}, {"cloud_mode", "odbc"}},
         "0000",
         0,
         true,
         "",
         0,
         "key \"cloud_mode\" is not a number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vqxs_odbc_stop(&odbc_);
        EXPECT_EQ(configure(c.odbc, c.site), c.code);
        EXPECT_EQ(odbc_.started.load() != 0, c.started);
        if (c.started) {
            EXPECT_EQ(odbc_.prefix, c.prefix);
            EXPECT_EQ(odbc_.cloud_mode, c.cloud);
        }
        if (c.log != nullptr) {
            EXPECT_NE(log_text().find(c.log), std::string::npos);
        }
    }
}

TEST_F(OdbcExport, ExportedNamesAreMatchedWithAndWithoutTheSite) {
    const std::string long_name = "0000/" + std::string(300, 'n');
    ASSERT_EQ(
        configure({{"enable", "1"}, {"dsn", "x"}}, "0000", {"T", "a/b", std::string(300, 'n')}), 0);
    struct {
        const char *name;
        bool strip;
        bool enabled;
    } cases[] = {
        {"0000/T", true, true},
        {"T", true, true},
        {"0000/T", false, false},
        {"0000/a/b", true, true},
        {"1111/T", true, false},
        {"0000/", true, false},
        {"0000", true, false},
        {"0000/t", true, false},
        // A looked-up text is cut to 260 characters.
        {long_name.c_str(), true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vqxs_odbc_var_enabled(&odbc_, c.name, c.strip), c.enabled) << c.name;
    odbc_.names.emplace(std::string(260, 'n'));
    EXPECT_TRUE(vqxs_odbc_var_enabled(&odbc_, long_name.c_str(), true));
    odbc_.all_vars = 1;
    EXPECT_TRUE(vqxs_odbc_var_enabled(&odbc_, "9/x", false));
}

TEST_F(OdbcExport, WithEnableZeroTheDataPathExportsAndMarksNothing) {
    ASSERT_EQ(configure({{"enable", "0"}, {"dsn", "x"}, {"all_vars", "1"}}), 0);
    write("0000/T", kNow - 10, 1);
    EXPECT_EQ(mark("0000/T"), 0);
    EXPECT_EQ(vqxdb_table_find(&main_, VQXDB_TYPE_NAME_TIME, VQXS_ODBC_LOG_TABLE), nullptr);
}

// ---- through the SQLite ODBC driver --------------------------------------------------------

TEST_F(OdbcExport, SqliteTakesTheMeasurementsOfTheListedVariables) {
    std::remove((odbc_test::ini_dir() + "/lite.db").c_str());
    ASSERT_EQ(configure({{"enable", "1"}, {"dsn", "vqxlite"}}, "0000", {"T"}), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();
    write("0000/T", kNow - 20, 215);
    write("0000/T", kNow - 10, 216);
    write("0000/RH", kNow - 10, 500);
    // A flush asked for while a restore runs waits for its end.
    odbc_.busy = 1;
    vqxs_odbc_request_flush(&odbc_);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(odbc_.flush_requested.load(), 1);
    odbc_.busy = 0;
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(odbc_.flush_requested.load(), 0);
    EXPECT_EQ(odbc_.error.load(), 0);
    vqxs_odbc_stop(&odbc_);
    // isql on the same data source: the catalogue names only T, whose table has both rows.
    vqx_test::child_process p({"isql", "vqxlite", "-b", "-d|"}, true);
    ASSERT_TRUE(p.ok());
    p.write("SELECT trim(name) FROM tv;\nSELECT COUNT(*) FROM tv0;\n");
    p.close_stdin();
    EXPECT_EQ(p.wait_exit(30000), 0);
    p.wait_for_output("\x01", 100);
    std::string out = p.output();
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    EXPECT_EQ(out, "0000/T\n2\n");
}

TEST_F(OdbcExport, AFailedOpenRaisesGeneralEventZeroAndMarks) {
    ASSERT_EQ(configure({{"enable", "1"}, {"dsn", "nosuchsource"}, {"password", "hidden;pw"}},
                        "0000", {"T"}),
              0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_FALSE(odbc_.open.load());
    EXPECT_EQ(odbc_.error.load(), 1);
    EXPECT_EQ(event0(), 1);
    EXPECT_NE(log_text().find("ODBC database open failed"), std::string::npos);
    EXPECT_EQ(log_text().find("hidden;pw"), std::string::npos);
    // Not open: the records are marked from the first one on.
    write("0000/T", kNow - 20, 1);
    write("0000/T", kNow - 10, 2);
    EXPECT_EQ(mark("0000/T"), static_cast<int32_t>(kNow) - 21);
}

// ---- through PostgreSQL --------------------------------------------------------------------

TEST_F(OdbcExport, MeasurementsArriveAndAnOutageIsRestoredFromTheMarks) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    drop("VQX_0000_");
    ASSERT_EQ(configure(pg_keys(), "0000", {"T", "RH"}), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();
    EXPECT_EQ(event0(), 0);

    const int32_t t0 = static_cast<int32_t>(kNow) - 600;
    write("0000/T", t0, 210);
    write("0000/RH", t0, 500);
    write("0000/P", t0, 1); // not listed
    // Older than 60 days: neither exported nor marked.
    write("0000/T", static_cast<int32_t>(kNow) - 60 * kDay - 1, 1);
    vqxs_odbc_request_flush(&odbc_);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(exported("VQX_0000_", "0000/T"), std::vector<int32_t>{t0});
    EXPECT_EQ(exported("VQX_0000_", "0000/RH"), std::vector<int32_t>{t0});
    EXPECT_EQ(pg_->value("SELECT COUNT(*) FROM VQX_0000_tv WHERE trim(name) = '0000/P';"), "0");
    EXPECT_EQ(mark("0000/T"), 0);

    // The server goes away: the next flush fails, the reconnect fails, general event 0 goes
    // on, and what is measured meanwhile is marked.
    ASSERT_TRUE(pg_->stop()) << pg_->error();
    write("0000/T", t0 + 60, 211);
    vqxs_odbc_request_flush(&odbc_);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(odbc_.error.load(), 1);
    EXPECT_EQ(event0(), 1);
    for (int i = 2; i <= 5; i++) {
        sys_fake_clock_advance(60000);
        write("0000/T", t0 + 60 * i, static_cast<int16_t>(210 + i));
        write("0000/RH", t0 + 60 * i, static_cast<int16_t>(500 + i));
    }
    EXPECT_EQ(mark("0000/T"), t0 + 120 - 1);
    EXPECT_EQ(mark("0000/RH"), t0 + 120 - 1);
    // A reconnect waits more than 60 s after the last one.
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    const size_t restarts = vqx_test::count_of(log_text(), "ODBC database restart");

    ASSERT_TRUE(pg_->start()) << pg_->error();
    sys_fake_clock_advance(60000);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(vqx_test::count_of(log_text(), "ODBC database restart"), restarts);
    sys_fake_clock_advance(1000);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(vqx_test::count_of(log_text(), "ODBC database restart"), restarts + 1);
    EXPECT_EQ(odbc_.error.load(), 0);
    EXPECT_EQ(event0(), 0);
    vqxs_odbc_request_flush(&odbc_);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);

    // Each table holds what the main database holds over the gap; the marks are cleared.
    const int32_t since = static_cast<int32_t>(kNow) - 60 * kDay;
    EXPECT_EQ(exported("VQX_0000_", "0000/T"), stored("0000/T", since));
    EXPECT_EQ(exported("VQX_0000_", "0000/RH"), stored("0000/RH", since));
    EXPECT_EQ(stored("0000/T", since).size(), 6u);
    EXPECT_EQ(mark("0000/T"), 0);
    EXPECT_EQ(mark("0000/RH"), 0);
    // The password reached the server in braces and no log line.
    EXPECT_EQ(log_text().find(kPassword), std::string::npos);
    EXPECT_EQ(log_text().find("se;cr"), std::string::npos);
}

// The general alarms that command 9 (the site data of a site without devices) shows, as (event
// kind, state), decoded with the clients' codec.
std::vector<std::pair<int, int>> odbc_general_alarms(vqx_test::vqx_client &client) {
    pbuf_t req;
    pbuf_init(&req);
    for (int i = 0; i < 4; ++i)
        pbuf_put_u32(&req, 0);
    std::string data(reinterpret_cast<const char *>(req.data), req.length);
    pbuf_free(&req);
    vqx_test::packet rep;
    std::vector<std::pair<int, int>> out;
    if (client.request(9, 0, data, &rep) != 0 || vqxs_packet_code(rep.header.parameter) != 0) {
        out.emplace_back(-1, -1);
        return out;
    }
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(pbuf_assign(&pb, rep.data.data(), static_cast<uint32_t>(rep.data.size())), 0);
    // The head before the alarms: version, two times, a count, three flags, a time, the lease.
    uint8_t u8 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    pbuf_get_u8(&pb, &u8);
    pbuf_get_i32(&pb, &i32);
    pbuf_get_i32(&pb, &i32);
    pbuf_get_u32(&pb, &u32);
    for (int i = 0; i < 3; ++i)
        pbuf_get_u8(&pb, &u8);
    pbuf_get_i32(&pb, &i32);
    pbuf_get_u8(&pb, &u8);
    vqx_alarm_active_section_t active;
    EXPECT_EQ(vqx_alarm_active_section_decode(&pb, 0, &active), 0);
    pbuf_free(&pb);
    for (const auto &e : active.entries)
        if (e.type == VQXS_ALARM_TYPE_GENERAL) out.emplace_back(e.event, e.state);
    return out;
}

// With a general alarm action configured, the outage's general event 0 ("Error starting ODBC
// database") is an active alarm of the site data until the server is back.
TEST_F(OdbcExport, AnOutageIsAGeneralAlarmOfTheSiteDataUntilTheServerIsBack) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    sys_fake_clock_remove(); // the engine's threads run on the real clock
    drop("VQX_0000_");
    engine_test::engine_home home;
    const char *const rows[][3] = {
        {"user/1", "login", "adam"},
        {"user/1", "rights", "a"},
        {"alarm/action/1", "type", "general"},
        {"alarm/action/1", "alarm_name", "Ogolne"},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    auto client = engine_test::logged_in(ports[0], "adam");
    using alarms = std::vector<std::pair<int, int>>;

    // The export is driven by hand beside the engine, whose alarm manager takes its events.
    ASSERT_EQ(configure(pg_keys(), "0000", {"T"}), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();
    EXPECT_EQ(odbc_general_alarms(*client), alarms{});

    ASSERT_TRUE(pg_->stop()) << pg_->error();
    write("0000/T", static_cast<int32_t>(sys_time_now()) - 60, 210);
    vqxs_odbc_request_flush(&odbc_);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(odbc_.error.load(), 1);
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return odbc_general_alarms(*client) ==
               alarms{{VQXS_GENERAL_EVENT_ODBC, VQXS_ALARM_STATE_ACTIVE}};
    })) << odbc_general_alarms(*client).size();

    ASSERT_TRUE(pg_->start()) << pg_->error();
    odbc_.last_restart_sec = 0; // the 60 s between reconnects have passed
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(odbc_.error.load(), 0);
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return odbc_general_alarms(*client) ==
               alarms{{VQXS_GENERAL_EVENT_ODBC, VQXS_ALARM_STATE_FINISHED}};
    }));
    client.reset();
    srv.close(nullptr);
}

TEST_F(OdbcExport, AMarkNinetyDaysOldRestoresTheLastSixtyDaysInFourHourSlices) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    drop("VQX_0001_");
    ASSERT_EQ(configure(pg_keys(), "0001", {"T"}), 0);
    // Every 6 hours over 100 days; a mark 90 days back; one for a variable no longer listed.
    for (int32_t t = static_cast<int32_t>(kNow) - 100 * kDay; t <= static_cast<int32_t>(kNow);
         t += 6 * 3600)
        ASSERT_EQ(vqxdb_data_append(&main_, "0001/T", kExportVarInfo, measurement(t, 1).data(), true), 0);
    ASSERT_EQ(
        vqxdb_data_append(&main_, "0001/Gone", kExportVarInfo, measurement(kNow - 100, 1).data(), true), 0);
    ASSERT_EQ(vqxdb_name_time_set(&main_, VQXS_ODBC_LOG_TABLE, "0001/T",
                                  static_cast<int32_t>(kNow) - 90 * kDay),
              0);
    ASSERT_EQ(vqxdb_name_time_set(&main_, VQXS_ODBC_LOG_TABLE, "0001/Gone", kNow - 200), 0);
    ASSERT_EQ(vqxdb_buffer_flush(&main_, nullptr), 0);

    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();

    const int32_t since = static_cast<int32_t>(kNow) - 60 * kDay;
    EXPECT_EQ(exported("VQX_0001_", "0001/T"), stored("0001/T", since));
    EXPECT_EQ(mark("0001/T"), 0);
    EXPECT_EQ(mark("0001/Gone"), 0);
    EXPECT_TRUE(exported("VQX_0001_", "0001/Gone").empty());
    // From 60 days back to two hours ahead: 360 slices of 4 hours, then one without an end.
    const std::string text = log_text();
    EXPECT_EQ(vqx_test::count_of(text, "ODBC restore table: 0001/T from: "), 361u);
    EXPECT_NE(text.find("ODBC restore table: 0001/T from: " + std::to_string(since) +
                        " to: " + std::to_string(since + 14400)),
              std::string::npos);
    EXPECT_NE(text.find("ODBC restore table: 0001/T from: " + std::to_string(since + 360 * 14401) +
                        " to: 0"),
              std::string::npos);
    EXPECT_EQ(vqx_test::count_of(text, "ODBC restore table: 0001/Gone"), 0u);
}

// The variable manager's pass writes the current values of the listed variables into
// "CURRENT_DATA" once per interval, aligned to multiples of it.
TEST_F(OdbcExport, CurrentValuesReachCurrentDataOncePerInterval) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    drop("VQX_0003_");
    vqxs_vars_t vars;
    ASSERT_EQ(vqxs_vars_init(&vars, nullptr), 0);
    vqxs_var_manager_t m;
    vqxs_var_manager_init(&m);
    vqxs_var_manager_hooks_t h{};
    h.site_name = [](void *) { return "0003"; };
    h.uptime = [](void *) { return uint32_t{1000}; };
    h.db = [](void *ctx) { return static_cast<vqxdb_t *>(ctx); };
    h.ctx = &main_;
    vqxs_var_manager_set_hooks(&m, &h);
    m.vars = &vars;
    vqxs_var_t *temp = nullptr, *other = nullptr;
    uint8_t cell[5] = {};
    ASSERT_EQ(vqxs_var_set(&vars, &temp, 0, "T", nullptr, 0, kExportVarInfo, cell, true, VQXS_VAR_KIND_USER),
              0);
    ASSERT_EQ(
        vqxs_var_set(&vars, &other, 0, "P", nullptr, 0, kExportVarInfo, cell, true, VQXS_VAR_KIND_USER), 0);

    // Not started: the manager has no export to feed.
    EXPECT_EQ(vqxs_odbc_var_export(), nullptr);
    ASSERT_EQ(configure(pg_keys({{"current_interval", "10"}}), "0003", {"T"}), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();
    ASSERT_NE(vqxs_odbc_var_export(), nullptr);

    struct {
        uint32_t advance_s;
        double value;
        const char *row; // CURRENT_DATA's row afterwards
    } steps[] = {
        {0, 21.5, "0003/T|21.5|1790000000"},
        {5, 21.6, "0003/T|21.5|1790000000"}, // the interval has not passed
        {5, 21.7, "0003/T|21.7|1790000010"},
        {13, 21.8, "0003/T|21.8|1790000023"},
        {4, 21.9, "0003/T|21.8|1790000023"}, // the next is due at a multiple of 10 s
        {3, 22.0, "0003/T|22.0|1790000030"},
    };
    for (const auto &st : steps) {
        sys_fake_clock_advance(st.advance_s * 1000ull);
        vqxs_var_set_double(temp, st.value);
        vqxs_var_set_double(other, st.value);
        ASSERT_EQ(vqxs_var_manager_log_pass(&m), 0);
        EXPECT_EQ(pg_->rows("SELECT trim(name) || '|' || trim(v) || '|' || "
                            "extract(epoch FROM t)::bigint FROM VQX_0003_CURRENT_DATA;"),
                  std::vector<std::string>{st.row})
            << st.advance_s;
    }
    EXPECT_EQ(odbc_.error.load(), 0);
    vqxs_vars_destroy(&vars);
}

// Records that arrive while a reconnect's restore runs are only marked (the error flag is still
// set); they reach the export before any newer row does, so no later restore skips them.
TEST_F(OdbcExport, RecordsMarkedDuringARestoreAreCopiedBeforeNewerRowsLand) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    drop("VQX_0002_");
    ASSERT_EQ(configure(pg_keys(), "0002", {"A", "B"}), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();
    const int32_t t0 = static_cast<int32_t>(kNow) - 3600;
    write("0002/A", t0, 1);
    write("0002/B", t0, 1);
    vqxs_odbc_request_flush(&odbc_);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);

    // An outage marks both variables.
    odbc_.error = 1;
    write("0002/A", t0 + 60, 2);
    write("0002/B", t0 + 60, 2);
    // While the restart's restore copies B, A (already done) gets a record.
    struct during {
        OdbcExport *self;
        int32_t t;
        bool done = false;
    } d{this, t0 + 120};
    odbc_.slice_hook = [](void *ctx, const char *name) {
        auto *dd = static_cast<during *>(ctx);
        if (dd->done || std::string(name) != "0002/B") return;
        dd->done = true;
        dd->self->write("0002/A", dd->t, 3);
    };
    odbc_.slice_hook_ctx = &d;
    ASSERT_EQ(vqxs_odbc_restart(&odbc_, &main_), 0);
    ASSERT_TRUE(d.done);
    odbc_.slice_hook = nullptr;
    EXPECT_EQ(odbc_.error.load(), 0);
    // A newer record goes straight to the export and is flushed.
    sys_fake_clock_advance(60000);
    write("0002/A", t0 + 180, 4);
    vqxs_odbc_request_flush(&odbc_);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    EXPECT_EQ(exported("VQX_0002_", "0002/A"),
              (std::vector<int32_t>{t0, t0 + 60, t0 + 120, t0 + 180}));
    EXPECT_EQ(exported("VQX_0002_", "0002/B"), (std::vector<int32_t>{t0, t0 + 60}));
    EXPECT_EQ(mark("0002/A"), 0);
}

// A cloud database without a table prefix holds the tables of every site that writes into it:
// the removal after an open drops only this site's tables that the main database lacks.
TEST_F(OdbcExport, InASharedCloudDatabaseOnlyThisSitesOrphansAreRemoved) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    drop("tv");
    pg_->exec("DROP TABLE IF EXISTS JSON_DATA; DROP TABLE IF EXISTS EXTERNAL_ORDER;"
              "CREATE TABLE JSON_DATA ( data JSON, type SMALLINT, t TIMESTAMP);"
              "CREATE TABLE EXTERNAL_ORDER ( id INTEGER PRIMARY KEY, t TIMESTAMP NOT NULL, command "
              "CHAR(32), param1 INTEGER, param2 INTEGER, param_str1 CHAR(256), param_str2 "
              "CHAR(256), username CHAR(256),done BOOLEAN);"
              "GRANT ALL ON JSON_DATA, EXTERNAL_ORDER TO " +
              std::string(kLogin) + ";");
    const keys cloud = {{"enable", "1"},         {"dsn", "vqxpg"},    {"login", kLogin},
                        {"password", kPassword}, {"cloud_mode", "1"}, {"all_vars", "1"}};
    auto put = [&](const char *name) {
        auto r = measurement(static_cast<int32_t>(kNow) - 60, 7);
        vqxs_odbc_data_write(&odbc_, &main_, name, kExportVarInfo, r.data(), kNow);
    };
    // Another site's table, and one of this site that its main database no longer holds.
    ASSERT_EQ(configure(cloud, "other"), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();
    put("other/X");
    vqxs_odbc_stop(&odbc_);
    ASSERT_EQ(configure(cloud, "0006"), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    put("0006/Orphan");
    write("0006/A", static_cast<int32_t>(kNow) - 60, 1);
    vqxs_odbc_stop(&odbc_);
    EXPECT_EQ(pg_->rows("SELECT trim(name) FROM tv ORDER BY name;"),
              (std::vector<std::string>{"0006/A", "0006/Orphan", "other/X"}));

    // The next open removes the orphan only.
    ASSERT_EQ(configure(cloud, "0006"), 0);
    ASSERT_EQ(vqxs_odbc_worker_pass(&odbc_, &main_), 0);
    ASSERT_TRUE(odbc_.open.load()) << log_text();
    EXPECT_EQ(pg_->rows("SELECT trim(name) FROM tv ORDER BY name;"),
              (std::vector<std::string>{"0006/A", "other/X"}));
    EXPECT_EQ(exported("", "other/X").size(), 1u);
    EXPECT_EQ(exported("", "0006/A").size(), 1u);
    vqxs_odbc_stop(&odbc_);
}

// The engine's "ODBC export" member starts the export from the configuration file, the
// engine's measurement write feeds it and a flush of the main database makes the worker flush.
TEST_F(OdbcExport, AnOpenEngineExportsWhatItsDataPathWrites) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    sys_fake_clock_remove(); // the engine's threads run on the real clock
    drop("VQX_0004_");
    engine_test::engine_home home;
    {
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_string_at(&tree, "site", "name", "0004");
        for (const auto &[k, v] : pg_keys())
            cfg_set_string_at(&tree, "odbc", k.c_str(), v.c_str());
        cfg_set_string_at(&tree, "odbc_var/1", "name", "T");
        ASSERT_EQ(cfg_save(&tree, home.path(VQXS_PATH_CONFIG).c_str()), 0);
        cfg_destroy(&tree);
    }
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr),
              0);
    ASSERT_EQ(vqxs_get_odbc_export(), vqxs_odbc_engine());
    EXPECT_TRUE(odbc_.started.load());
    ASSERT_TRUE(vqx_test::wait_until([this] { return odbc_.open.load() != 0; }));
    const int32_t t = static_cast<int32_t>(sys_time_now()) - 10;
    auto r = measurement(t, 215);
    ASSERT_EQ(vqxs_data_write(nullptr, "0004/T", kExportVarInfo, r.data()), 0);
    ASSERT_EQ(vqxs_data_write(nullptr, "0004/P", kExportVarInfo, r.data()), 0);
    ASSERT_EQ(vqxs_db_flush(nullptr, "0004", false), 0);
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return pg_->value("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'vqx_0004_tv0';") ==
                   "1" &&
               exported("VQX_0004_", "0004/T") == std::vector<int32_t>{t};
    }));
    srv.close(nullptr);
    EXPECT_FALSE(odbc_.started.load());
    EXPECT_EQ(pg_->value("SELECT COUNT(*) FROM VQX_0004_tv WHERE trim(name) = '0004/P';"), "0");
}

// In cloud mode the engine's "cloud link" member starts the link, whose steps store the
// documents once the export is open; the close stops it.
TEST_F(OdbcExport, AnOpenEngineInCloudModeStoresItsDocuments) {
    if (!need_pg()) GTEST_SKIP() << "PostgreSQL 15 not available";
    sys_fake_clock_remove(); // the engine's threads run on the real clock
    drop("VQX_0007_");
    ASSERT_TRUE(pg_->exec(
        "CREATE TABLE VQX_0007_JSON_DATA ( data JSON, type SMALLINT, t TIMESTAMP);"
        "CREATE TABLE VQX_0007_EXTERNAL_ORDER ( id INTEGER PRIMARY KEY, t TIMESTAMP NOT NULL, "
        "command CHAR(32), param1 INTEGER, param2 INTEGER, param_str1 CHAR(256), param_str2 "
        "CHAR(256), username CHAR(256),done BOOLEAN);"
        "GRANT ALL ON VQX_0007_JSON_DATA, VQX_0007_EXTERNAL_ORDER TO " +
        std::string(kLogin) + ";"));
    engine_test::engine_home home;
    {
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_string_at(&tree, "site", "name", "0007");
        for (const auto &[k, v] : pg_keys({{"cloud_mode", "1"}}))
            cfg_set_string_at(&tree, "odbc", k.c_str(), v.c_str());
        ASSERT_EQ(cfg_save(&tree, home.path(VQXS_PATH_CONFIG).c_str()), 0);
        cfg_destroy(&tree);
    }
    // An order of a user the site does not know: refused by the site, and deleted.
    ASSERT_TRUE(pg_->exec("INSERT INTO VQX_0007_EXTERNAL_ORDER VALUES (1, now() AT TIME ZONE "
                          "'UTC', 'ALARM-ACTIVE-ABORT', 1, 0, '', NULL, 'nobody', FALSE);"));
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr),
              0);
    ASSERT_NE(vqxs_cloud_engine(), nullptr);
    EXPECT_EQ(vqxs_cloud_engine()->started, 1);
    // The devices, the device status (no devices: an empty list) and the server document.
    EXPECT_TRUE(vqx_test::wait_until([&] {
        return pg_->value("SELECT string_agg(type::text, ',' ORDER BY type) FROM "
                          "VQX_0007_JSON_DATA WHERE type IN (2, 8);") == "2,8";
    }));
    EXPECT_TRUE(vqx_test::wait_until(
        [&] { return pg_->value("SELECT COUNT(*) FROM VQX_0007_EXTERNAL_ORDER;") == "0"; }));
    srv.close(nullptr);
    EXPECT_EQ(vqxs_cloud_engine(), nullptr);
    const std::string engine_log = vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_NE(engine_log.find("ODBC: command cannot be executed: ALARM-ACTIVE-ABORT"),
              std::string::npos)
        << engine_log;
    const std::string server_doc =
        pg_->value("SELECT data::text FROM VQX_0007_JSON_DATA WHERE type = 8;");
    EXPECT_EQ(server_doc.rfind("{\"vqx_version\":\"", 0), 0u) << server_doc;
}

} // namespace
