#include "core/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/warnings.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "core/clients.h"
#include "vqx_test.h"

namespace {

constexpr uint64_t WORKER_SEC = 1000;

// A server as far as the worker threads see it.
class fake_server : public vqxs::worker_services {
  public:
    vqxs::watchdog *wdog() override { return wd; }
    vqxs_clients_t *clients() override { return client_set; }
    bool stopping() override { return stopping_flag; }
    bool try_lock_exclusive_for(uint32_t) override {
        ++lock_tries;
        if (!lock_free) return false;
        ++locks_held;
        return true;
    }
    void unlock_exclusive() override { --locks_held; }
    void restart(const vqxs_restart_t &req) override {
        EXPECT_EQ(locks_held, 1) << "restart without the server lock";
        restarts.push_back(req);
        if (restart_fails) throw vqxs::error(VQXS_E_INTERNAL);
    }
    void call_restart_callback() override { ++restart_callbacks; }
    bool db_needs_update() override { return needs_update; }
    int update_db() override {
        ++update_calls;
        kill_timeout_in_update = wd != nullptr ? wd->kill_timeout_ms() : 0;
        if (update_rc == 0) needs_update = false;
        return update_rc;
    }
    bool db_error() override { return db_failed; }
    void write_alive_time(uint32_t now) override { alive_times.push_back(now); }

    vqxs::watchdog *wd = nullptr;
    vqxs_clients_t *client_set = nullptr;
    bool stopping_flag = false;
    bool lock_free = true;
    bool restart_fails = false;
    int lock_tries = 0;
    int locks_held = 0;
    int restart_callbacks = 0;
    std::vector<vqxs_restart_t> restarts;
    bool needs_update = false;
    int update_rc = 0;
    int update_calls = 0;
    uint64_t kill_timeout_in_update = 0;
    bool db_failed = false;
    std::vector<uint32_t> alive_times;
};

// Collects the report lines of the engine in a file for the test to read.
class captured_log {
  public:
    captured_log() : dir_("vqx_worker_log_") {
        sys_log_init(&log_);
        path_ = (dir_.path() / "engine.log").string();
        EXPECT_EQ(sys_log_open(&log_, path_.c_str(), "vqxs"), 0);
        sys_log_set_level(&log_, SYS_LOG_INFO);
        vqxs_status_set_logs(&log_, nullptr);
    }
    ~captured_log() {
        vqxs_status_set_logs(nullptr, nullptr);
        sys_log_close(&log_);
    }
    std::string text() const { return vqx_test::read_file(path_); }

  private:
    vqx_test::temp_dir dir_;
    sys_log_t log_;
    std::string path_;
};

class WorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000000, 1700000000, 0);
        vqxs_warnings_init(&warnings_);
        ASSERT_EQ(vqxs_warnings_start(&warnings_, nullptr, nullptr, nullptr), 0);
        wd_ = std::make_unique<vqxs::watchdog>();
        wd_->set_warnings(&warnings_);
        server_.wd = wd_.get();
    }
    void TearDown() override {
        wd_.reset();
        vqxs_warnings_stop(&warnings_);
        sys_fake_clock_remove();
    }

    bool overdue_warning(int16_t kind) {
        bool found = false;
        vqxs_warnings_lock(&warnings_);
        list_node_t *it = nullptr;
        for (auto *w = vqxs_warnings_first(&warnings_, &it); w != nullptr;
             w = vqxs_warnings_next(&warnings_, &it))
            found = found || (w->category == VQXS_WATCHDOG_WARNING_CATEGORY && w->kind == kind);
        vqxs_warnings_unlock(&warnings_);
        return found;
    }

    vqxs_warnings_t warnings_;
    std::unique_ptr<vqxs::watchdog> wd_;
    fake_server server_;
};

// ---- main thread ---------------------------------------------------------------------------

TEST_F(WorkerTest, MainStepFeedsKiller) {
    vqxs::main::main_thread thread(server_);
    for (int i = 0; i < 5; ++i) {
        sys_fake_clock_advance(3000 * WORKER_SEC);
        EXPECT_EQ(thread.run_step(), 1000u);
    }
    EXPECT_FALSE(wd_->kill_due());
    sys_fake_clock_advance(3600 * WORKER_SEC);
    EXPECT_TRUE(wd_->kill_due());
}

TEST_F(WorkerTest, HungThreadRestartsEngineButNotAtFirstStep) {
    vqxs::main::main_thread thread(server_);
    wd_->add_thread("comm group", false);
    sys_fake_clock_advance(1800 * WORKER_SEC);
    ASSERT_FALSE(wd_->check_threads());

    thread.run_step();
    EXPECT_TRUE(thread.first_step_done());
    EXPECT_TRUE(server_.restarts.empty());

    // Within the minute nothing is checked; after it the engine restarts in mode 1.
    sys_fake_clock_advance(59 * WORKER_SEC);
    thread.run_step();
    EXPECT_TRUE(server_.restarts.empty());
    sys_fake_clock_advance(1 * WORKER_SEC);
    thread.run_step();
    ASSERT_EQ(server_.restarts.size(), 1u);
    const vqxs_restart_t &req = server_.restarts[0];
    EXPECT_EQ(req.mode, 1u);
    EXPECT_EQ(req.new_config, nullptr);
    EXPECT_EQ(req.reopen_db, 0);
    EXPECT_EQ(req.keep_proxy, 0);
    EXPECT_EQ(server_.locks_held, 0);
}

TEST_F(WorkerTest, FailedRestartReleasesLockAndIsRetriedNextMinute) {
    vqxs::main::main_thread thread(server_);
    thread.run_step();
    wd_->add_thread("alarm manager", false);
    sys_fake_clock_advance(1800 * WORKER_SEC);
    server_.restart_fails = true;
    EXPECT_EQ(thread.run_step(), 1000u);
    EXPECT_EQ(server_.restarts.size(), 1u);
    EXPECT_EQ(server_.locks_held, 0);

    server_.restart_fails = false;
    sys_fake_clock_advance(60 * WORKER_SEC);
    thread.run_step();
    EXPECT_EQ(server_.restarts.size(), 2u);
}

TEST_F(WorkerTest, StoppingEngineEndsTheWaitForTheServerLock) {
    vqxs::main::main_thread thread(server_);
    thread.run_step();
    wd_->add_thread("web", false);
    sys_fake_clock_advance(1800 * WORKER_SEC);
    server_.lock_free = false;
    server_.stopping_flag = true;
    EXPECT_EQ(thread.run_step(), 1000u);
    EXPECT_EQ(server_.lock_tries, 1);
    EXPECT_TRUE(server_.restarts.empty());
}

TEST_F(WorkerTest, UpdateStepMigratesUnderTheLongGuardThenAsksForAReopen) {
    struct row {
        int update_rc;
        int callbacks;       // restart callbacks after two steps
        uint64_t first_wait; // the first step's answer: 0 ends the thread
    };
    const row rows[] = {
        {0, 1, 0},
        // A failed update is not reported as done: no reopen, no second try, the thread stays
        // and keeps the killer fed.
        {VQXS_E_DATA_FILE, 0, 1000},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.update_rc);
        fake_server server;
        server.wd = wd_.get();
        server.needs_update = true;
        server.update_rc = r.update_rc;
        vqxs::main::main_thread thread(server);
        EXPECT_EQ(thread.run_step(), r.first_wait);
        EXPECT_EQ(server.kill_timeout_in_update, VQXS_KILL_TIMEOUT_DB_UPDATE);
        EXPECT_EQ(wd_->kill_timeout_ms(), VQXS_KILL_TIMEOUT_DEFAULT);
        if (r.update_rc != 0) {
            EXPECT_TRUE(thread.update_failed());
            sys_fake_clock_advance(3000 * WORKER_SEC);
            EXPECT_EQ(thread.run_step(), 1000u);
            EXPECT_FALSE(wd_->kill_due());
        }
        EXPECT_EQ(server.update_calls, 1);
        EXPECT_EQ(server.restart_callbacks, r.callbacks);
        // Update mode has no site to restart and no alive time to record.
        EXPECT_TRUE(server.restarts.empty());
        EXPECT_TRUE(server.alive_times.empty());
    }
}

TEST_F(WorkerTest, DatabaseErrorRestartsWithAReopenedDatabaseUntilItSucceeds) {
    vqxs::main::main_thread thread(server_);
    server_.db_failed = true;
    server_.restart_fails = true;
    EXPECT_EQ(thread.run_step(), 1000u);
    EXPECT_EQ(thread.run_step(), 1000u);
    ASSERT_EQ(server_.restarts.size(), 2u);
    for (const vqxs_restart_t &req : server_.restarts) {
        EXPECT_EQ(req.mode, 1u);
        EXPECT_EQ(req.reopen_db, 1);
        EXPECT_EQ(req.keep_proxy, 0);
        EXPECT_EQ(req.new_config, nullptr);
    }
    EXPECT_EQ(server_.locks_held, 0);
    server_.restart_fails = false;
    server_.db_failed = false;
    thread.run_step();
    EXPECT_EQ(server_.restarts.size(), 2u);
}

TEST_F(WorkerTest, AliveTimeIsRecordedOncePerMinute) {
    vqxs::main::main_thread thread(server_);
    thread.run_step();
    ASSERT_EQ(server_.alive_times.size(), 1u);
    EXPECT_EQ(server_.alive_times[0], sys_time_now());
    sys_fake_clock_advance(59 * WORKER_SEC);
    thread.run_step();
    EXPECT_EQ(server_.alive_times.size(), 1u);
    sys_fake_clock_advance(1 * WORKER_SEC);
    thread.run_step();
    ASSERT_EQ(server_.alive_times.size(), 2u);
    EXPECT_EQ(server_.alive_times[1], sys_time_now());
}

// ---- site thread ---------------------------------------------------------------------------

TEST_F(WorkerTest, SiteStepWarnsOfOverdueActionsEveryTenSeconds) {
    vqxs::main::site_thread thread(server_);
    uint32_t e = wd_->add(VQXS_ACTION_DEVICE_QUERY, 1, 0, nullptr);
    sys_fake_clock_advance(115 * WORKER_SEC);
    thread.run_step(); // checks: not overdue yet
    sys_fake_clock_advance(6 * WORKER_SEC);
    thread.run_step(); // overdue, but the last check was only 6 s ago
    EXPECT_FALSE(overdue_warning(VQXS_ACTION_DEVICE_QUERY));
    sys_fake_clock_advance(5 * WORKER_SEC);
    EXPECT_EQ(thread.run_step(), 1000u);
    EXPECT_TRUE(overdue_warning(VQXS_ACTION_DEVICE_QUERY));
    wd_->remove(e);
}

TEST_F(WorkerTest, SiteStepEndsExpiredLease) {
    vqxs_clients_t clients;
    vqxs_clients_clear(&clients);
    ASSERT_EQ(vqxs_clients_init(&clients), 0);
    server_.client_set = &clients;
    vqxs::main::site_thread thread(server_);
    vqxs_lease_take(&clients, nullptr, "local", VQXS_LEASE_SHORT_SEC);
    thread.run_step();
    EXPECT_EQ(vqxs_lease_get(&clients).state, static_cast<uint32_t>(VQXS_LEASE_RUNNING));
    sys_fake_clock_advance((VQXS_LEASE_SHORT_SEC + 2) * WORKER_SEC);
    thread.run_step();
    EXPECT_NE(vqxs_lease_get(&clients).state, static_cast<uint32_t>(VQXS_LEASE_RUNNING));
    vqxs_clients_destroy(&clients);
}

// A clock whose wall time can jump apart from the monotonic tick.
std::atomic<uint64_t> g_tick_ms{0};
std::atomic<uint32_t> g_wall_sec{0};

const sys_clock_t SPLIT_CLOCK = {
    [] { return g_tick_ms.load(); },
    [](sys_timestamp_t *out) {
        out->sec = g_wall_sec.load();
        out->ms = 0;
    },
    [](uint32_t ms) {
        g_tick_ms += ms;
        g_wall_sec += ms / 1000;
    },
};

TEST(SiteThreadClock, WallClockStepBeyondSixtySecondsIsReported) {
    struct Case {
        int64_t wall_step; // seconds the wall clock moves beside 5 s of monotonic time
        bool reported;
    };
    const Case cases[] = {{5 + 60, false}, {5 + 61, true}, {5 - 60, false}, {5 - 61, true}};
    fake_server server;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wall_step);
        g_tick_ms = 50000000;
        g_wall_sec = 1700000000;
        sys_clock_set(&SPLIT_CLOCK);
        {
            captured_log log;
            vqxs::main::site_thread thread(server);
            thread.run_step();
            g_tick_ms += 5000;
            g_wall_sec += static_cast<uint32_t>(c.wall_step);
            thread.run_step();
            std::string text = log.text();
            EXPECT_EQ(text.find("db: system clock error - previous time: 2023-11-14 22:13:20, "
                                "new time: ") != std::string::npos,
                      c.reported)
                << text;
        }
        sys_clock_set(nullptr);
    }
}

// ---- log set-up ----------------------------------------------------------------------------

struct LogCase {
    const char *name;
    const char *out;
    const char *level;
    const char *limit_mb;
    const char *limit;
    // Expected: main log file name (nullptr: not opened), its level and limit; debug log
    // target (nullptr: not opened, ":win32ods" or a file name) and its level; the last error.
    const char *main_file;
    int main_level;
    uint64_t main_limit;
    const char *debug_target;
    int debug_level;
    int error;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LogCase &c, std::ostream *os) {
    *os << c.name;
}

const LogCase LOG_CASES[] = {
    {"defaults", nullptr, nullptr, nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr, 0, 0},
    {"own name", "site.log", "warning", nullptr, nullptr, "site.log", 4, 52428800, nullptr, 0, 0},
    {"windows path", "C:\\logs\\a.log", nullptr, nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr,
     0, VQXS_E_CONFIG_INVALID},
    {"absolute path", "/etc/passwd", nullptr, nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr, 0,
     VQXS_E_CONFIG_INVALID},
    {"relative path", "../../x.log", nullptr, nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr, 0,
     VQXS_E_CONFIG_INVALID},
    {"parent folder", "..", nullptr, nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr, 0,
     VQXS_E_CONFIG_INVALID},
    {"hidden name", ".vqxs.log", nullptr, nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr, 0,
     VQXS_E_CONFIG_INVALID},
    {"control character", "a\nb.log", nullptr, nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr, 0,
     VQXS_E_CONFIG_INVALID},
    {"known words", "@syslog", "off", nullptr, nullptr, "vqxs.log", -1, 52428800, nullptr, 0, 0},
    {"debug level", nullptr, "DeBuG", nullptr, nullptr, "vqxs.log", 6, 52428800, "vqxs_debug.log",
     7, 0},
    {"debugger", "@debug", "info", nullptr, nullptr, nullptr, 0, 0, ":win32ods", 6, 0},
    {"limit in MB wins", nullptr, nullptr, "2", "100", "vqxs.log", 5, 2097152, nullptr, 0, 0},
    {"limit in KB", nullptr, nullptr, "", "100", "vqxs.log", 5, 102400, nullptr, 0, 0},
    {"unknown level", nullptr, "loud", nullptr, nullptr, "vqxs.log", 5, 52428800, nullptr, 0,
     VQXS_E_CONFIG_INVALID},
};

class LogSetupTest : public ::testing::TestWithParam<LogCase> {
  protected:
    void SetUp() override {
        sys_log_init(&main_log_);
        sys_log_init(&debug_log_);
        cfg_init(&cfg_);
    }
    void TearDown() override {
        sys_log_set_default_first(nullptr);
        sys_log_set_default_second(nullptr);
        vqxs_status_set_logs(nullptr, nullptr);
        sys_log_close(&main_log_);
        sys_log_close(&debug_log_);
        cfg_destroy(&cfg_);
    }

    void set(const char *key, const char *value) {
        if (value == nullptr) return;
        ASSERT_EQ(cfg_set_string_at(&cfg_, "log", key, value), 0);
    }

    int run(const std::string &dir) {
        vqxs_log_setup_t setup{&main_log_, &debug_log_,
                               &cfg_,      dir.c_str(),
                               "vqxs",     [this](const char *path) { events_.push_back(path); }};
        return vqxs_logs_setup(&setup);
    }

    sys_log_t main_log_;
    sys_log_t debug_log_;
    cfg_node_t cfg_;
    std::vector<std::string> events_;
};

TEST_P(LogSetupTest, OpensLogsFromLogSection) {
    const LogCase &c = GetParam();
    vqx_test::temp_dir dir("vqx_logsetup_");
    set("out", c.out);
    set("level", c.level);
    set("limit_mb", c.limit_mb);
    set("limit", c.limit);
    sys_error_set(0, 0, 0, "%s", "");

    ASSERT_EQ(run(dir.path().string()), 0);

    std::vector<std::string> expected_events;
    if (c.main_file != nullptr) {
        std::string path = (dir.path() / c.main_file).string();
        expected_events.push_back(path);
        ASSERT_TRUE(main_log_.open);
        EXPECT_STREQ(main_log_.path, path.c_str());
        EXPECT_EQ(main_log_.level, c.main_level);
        EXPECT_EQ(main_log_.size_limit, c.main_limit);
    } else {
        EXPECT_FALSE(main_log_.open);
    }
    if (c.debug_target != nullptr) {
        std::string target = c.debug_target[0] == ':' ? std::string(c.debug_target)
                                                      : (dir.path() / c.debug_target).string();
        expected_events.push_back(target);
        ASSERT_TRUE(debug_log_.open);
        EXPECT_EQ(debug_log_.level, c.debug_level);
        EXPECT_EQ(debug_log_.size_limit, VQXS_LOG_DEBUG_LIMIT);
        if (c.debug_target[0] == ':') {
            EXPECT_EQ(debug_log_.sink, SYS_LOG_SINK_DEBUGGER);
        } else {
            EXPECT_STREQ(debug_log_.path, target.c_str());
        }
    } else {
        EXPECT_FALSE(debug_log_.open);
    }
    EXPECT_EQ(events_, expected_events);
    int code = 0;
    sys_error_get(&code, nullptr, nullptr, nullptr);
    EXPECT_EQ(code, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogSetupTest, ::testing::ValuesIn(LOG_CASES), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(LogSetupTest, UnknownOutputFailsTheSetUp) {
    vqx_test::temp_dir dir("vqx_logsetup_");
    set("out", "@printer");
    EXPECT_EQ(run(dir.path().string()), VQXS_E_LOG_FILE);
    EXPECT_FALSE(main_log_.open);
    EXPECT_FALSE(debug_log_.open);
    EXPECT_TRUE(events_.empty());
}

TEST_F(LogSetupTest, UnopenableFileIsReportedAndPassedOver) {
    vqx_test::temp_dir dir("vqx_logsetup_");
    std::string missing = (dir.path() / "no" / "such").string();
    set("level", "debug");
    sys_error_set(0, 0, 0, "%s", "");
    EXPECT_EQ(run(missing), 0);
    EXPECT_FALSE(main_log_.open);
    EXPECT_FALSE(debug_log_.open);
    EXPECT_EQ(events_.size(), 2u);
    int code = 0;
    sys_error_get(&code, nullptr, nullptr, nullptr);
    EXPECT_EQ(code, VQXS_E_LOG_FILE);
}

TEST_F(LogSetupTest, SwitchesDebugCategoriesAndRoutesDefaultLogs) {
    vqx_test::temp_dir dir("vqx_logsetup_");
    ASSERT_TRUE(sys_debug_trace_alloc());
    set("level", "debug");
    set("debug", "client; main");
    ASSERT_EQ(run(dir.path().string()), 0);
    EXPECT_TRUE(sys_debug_trace_on(vqxs_debug_main.number));
    EXPECT_FALSE(sys_debug_trace_on(0));

    // Lines to "no log" now reach both files; the main log keeps debug lines out.
    sys_log_print(nullptr, SYS_LOG_DEBUG, "test", "debug line");
    sys_log_print(nullptr, SYS_LOG_NOTICE, "test", "notice line");
    std::string main_text = vqx_test::read_file(dir.path() / "vqxs.log");
    std::string debug_text = vqx_test::read_file(dir.path() / "vqxs_debug.log");
    EXPECT_EQ(main_text.find("debug line"), std::string::npos);
    EXPECT_NE(main_text.find("notice line"), std::string::npos);
    EXPECT_NE(debug_text.find("debug line"), std::string::npos);

    cfg_delete_value_at(&cfg_, "log", "debug");
    sys_log_close(&main_log_);
    sys_log_close(&debug_log_);
    ASSERT_EQ(run(dir.path().string()), 0);
    EXPECT_TRUE(sys_debug_trace_on(0));
    sys_debug_trace_free();
}

} // namespace
