#include "base/watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/status.h"
#include "base/warnings.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "vqx_test.h"

namespace {

constexpr uint64_t SEC = 1000;

class WatchdogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(5000000, 1700000000, 0);
        vqxs_warnings_init(&warnings_);
        ASSERT_EQ(vqxs_warnings_start(&warnings_, nullptr, nullptr, nullptr), 0);
        wd_ = std::make_unique<vqxs::watchdog>();
        wd_->set_warnings(&warnings_);
    }
    void TearDown() override {
        wd_.reset();
        vqxs_warnings_stop(&warnings_);
        sys_fake_clock_remove();
    }

    // The state of the category 6 warning of that identity, if it exists.
    std::optional<uint8_t> warning(int16_t kind, uint32_t id, uint32_t sub_id) {
        std::optional<uint8_t> state;
        vqxs_warnings_lock(&warnings_);
        list_node_t *it = nullptr;
        for (auto *w = vqxs_warnings_first(&warnings_, &it); w != nullptr;
             w = vqxs_warnings_next(&warnings_, &it)) {
            if (w->category == VQXS_WATCHDOG_WARNING_CATEGORY && w->kind == kind && w->id == id &&
                w->sub_id == sub_id)
                state = w->state;
        }
        vqxs_warnings_unlock(&warnings_);
        return state;
    }

    vqxs_warnings_t warnings_;
    std::unique_ptr<vqxs::watchdog> wd_;
};

TEST_F(WatchdogTest, ActionBecomesWarningOnlyOnceOverdue) {
    struct Case {
        uint64_t seconds;
        bool warned;
    };
    const Case cases[] = {{119, false}, {120, true}, {121, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        uint32_t e = wd_->add(VQXS_ACTION_DEVICE_QUERY, 7, 3, "query");
        sys_fake_clock_advance(c.seconds * SEC);
        wd_->check_actions();
        EXPECT_EQ(warning(VQXS_ACTION_DEVICE_QUERY, 7, 3),
                  c.warned ? std::optional<uint8_t>(2) : std::nullopt);
        // A second check does not raise it again.
        uint32_t changes = vqxs_warnings_change_counter(&warnings_);
        wd_->check_actions();
        EXPECT_EQ(vqxs_warnings_change_counter(&warnings_), changes);
        wd_->remove(e);
        EXPECT_FALSE(warning(VQXS_ACTION_DEVICE_QUERY, 7, 3).has_value());
    }
}

TEST_F(WatchdogTest, ReusedEntryWarnsAgainForItsNewOperation) {
    uint32_t first = wd_->add(VQXS_ACTION_DATA_PURGE, 1, 0, nullptr);
    sys_fake_clock_advance(200 * SEC);
    wd_->check_actions();
    wd_->remove(first);
    ASSERT_FALSE(warning(VQXS_ACTION_DATA_PURGE, 1, 0).has_value());

    uint32_t second = wd_->add(VQXS_ACTION_CACHE_BACKUP, 2, 0, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(wd_->actions().at(second).warned);
    sys_fake_clock_advance(121 * SEC);
    wd_->check_actions();
    EXPECT_EQ(warning(VQXS_ACTION_CACHE_BACKUP, 2, 0), std::optional<uint8_t>(2));
    wd_->remove(second);
}

TEST_F(WatchdogTest, EntriesInUseGetNewIds) {
    uint32_t a = wd_->add(1, 0, 0, nullptr);
    uint32_t b = wd_->add(1, 0, 0, nullptr);
    uint32_t c = wd_->add(1, 0, 0, nullptr);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 2u);
    wd_->remove(b);
    EXPECT_EQ(wd_->add(1, 0, 0, nullptr), b);
}

// The list reads 0 as "any", so ending an overdue action with code, id and sub id 0 must not
// take away the warning of another action that is still overdue.
TEST_F(WatchdogTest, EndingZeroIdentityKeepsOtherOverdueWarnings) {
    uint32_t zero = wd_->add(VQXS_ACTION_CACHE_OPEN, 0, 0, nullptr);
    uint32_t other = wd_->add(VQXS_ACTION_DATA_ARCHIVE, 4, 0, nullptr);
    sys_fake_clock_advance(130 * SEC);
    wd_->check_actions();
    ASSERT_TRUE(warning(VQXS_ACTION_CACHE_OPEN, 0, 0).has_value());
    ASSERT_TRUE(warning(VQXS_ACTION_DATA_ARCHIVE, 4, 0).has_value());
    wd_->remove(zero);
    EXPECT_FALSE(warning(VQXS_ACTION_CACHE_OPEN, 0, 0).has_value());
    EXPECT_EQ(warning(VQXS_ACTION_DATA_ARCHIVE, 4, 0), std::optional<uint8_t>(2));
    wd_->remove(other);
    EXPECT_FALSE(warning(VQXS_ACTION_DATA_ARCHIVE, 4, 0).has_value());
}

TEST_F(WatchdogTest, BadIdsThrowAndWrappersAnswerInternalError) {
    uint32_t e = 0;
    ASSERT_EQ(vqxs_watchdog_add(wd_.get(), 15, 0, 0, "file", &e), 0);
    ASSERT_EQ(vqxs_watchdog_remove(wd_.get(), e), 0);
    try {
        wd_->remove(e);
        FAIL() << "no exception";
    } catch (const std::invalid_argument &x) {
        EXPECT_STREQ(x.what(), "vqxs::watchdog::remove: unused id");
    }
    try {
        wd_->remove(99);
        FAIL() << "no exception";
    } catch (const std::invalid_argument &x) {
        EXPECT_STREQ(x.what(), "vqxs::watchdog::remove: invalid id");
    }
    EXPECT_EQ(vqxs_watchdog_remove(wd_.get(), e), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_watchdog_update_thread(wd_.get(), 0), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_watchdog_remove_thread(wd_.get()), VQXS_E_INTERNAL);
    EXPECT_THROW(wd_->update_thread(0), std::invalid_argument);
}

TEST_F(WatchdogTest, ActionGuardRemovesItsEntryOnEveryExit) {
    try {
        vqxs::watchdog::action_guard guard(*wd_, VQXS_ACTION_DIAG_ARCHIVE);
        EXPECT_TRUE(wd_->actions().at(guard.entry_id()).in_use);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error &) {
    }
    for (const auto &[id, entry] : wd_->actions())
        EXPECT_FALSE(entry.in_use) << id;
}

// Adds and removes as a script: every add gets the lowest id not in use (a new id only when
// none is free), a removed id is free again at once, and the map shows exactly the ids in use.
TEST_F(WatchdogTest, AddTakesTheLowestFreeIdAndRemoveFreesIt) {
    struct Step {
        char op;         // 'a' add, 'r' remove
        uint32_t id;     // the id an add must return, or the id to remove
        size_t in_use;   // entries in use after the step
        uint32_t made;   // entries ever made (in use or free) after the step
    };
    const Step script[] = {
        {'a', 0, 1, 1}, {'a', 1, 2, 2}, {'a', 2, 3, 3}, {'a', 3, 4, 4},
        {'r', 2, 3, 4}, {'r', 0, 2, 4}, // two holes: 0 and 2
        {'a', 0, 3, 4},                 // the lower hole first
        {'a', 2, 4, 4}, {'a', 4, 5, 5}, // then the other, then a new id
        {'r', 4, 4, 5}, {'r', 3, 3, 5}, {'a', 3, 4, 5},
        {'r', 0, 3, 5}, {'r', 1, 2, 5}, {'r', 2, 1, 5}, {'r', 3, 0, 5},
        {'a', 0, 1, 5},
    };
    int n = 0;
    for (const Step &s : script) {
        SCOPED_TRACE(n++);
        if (s.op == 'a') {
            EXPECT_EQ(wd_->add(VQXS_ACTION_DEVICE_QUERY, uint16_t(s.id), 1, nullptr), s.id);
        } else {
            wd_->remove(s.id);
            EXPECT_THROW(wd_->remove(s.id), std::invalid_argument);
        }
        auto actions = wd_->actions();
        EXPECT_EQ(actions.size(), s.made);
        size_t in_use = 0;
        for (const auto &[id, entry] : actions)
            in_use += entry.in_use ? 1 : 0;
        EXPECT_EQ(in_use, s.in_use);
    }
    wd_->remove(0);
}

// Many entries at once, as many polling devices make: the freed ids come back lowest first
// and every entry keeps its own operation.
TEST_F(WatchdogTest, ManyEntriesReuseFreedIdsInOrder) {
    constexpr uint32_t count = 3000;
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(wd_->add(VQXS_ACTION_DEVICE_QUERY, uint16_t(i), 0, nullptr), i);
    const uint32_t freed[] = {2999, 1500, 7, 1501, 0};
    for (uint32_t id : freed)
        wd_->remove(id);
    for (uint32_t expected : {0u, 7u, 1500u, 1501u, 2999u, 3000u})
        EXPECT_EQ(wd_->add(VQXS_ACTION_DATA_PURGE, 9, 9, nullptr), expected);
    auto actions = wd_->actions();
    EXPECT_EQ(actions.at(8).code, VQXS_ACTION_DEVICE_QUERY);
    EXPECT_EQ(actions.at(8).id, 8);
    EXPECT_EQ(actions.at(1500).code, VQXS_ACTION_DATA_PURGE);
    for (uint32_t id = 0; id <= count; ++id)
        wd_->remove(id);
    for (const auto &[id, entry] : wd_->actions())
        EXPECT_FALSE(entry.in_use) << id;
}

// Threads that add and remove at the same time (device threads around their queries) never
// get an id another one holds; at the end nothing is left in use.
TEST_F(WatchdogTest, ConcurrentAddsNeverShareAnId) {
    constexpr int threads = 8;
    constexpr int rounds = 500;
    std::atomic<int> clashes{0};
    std::vector<std::atomic<uint8_t>> held(threads * 4);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                uint32_t a = wd_->add(VQXS_ACTION_DEVICE_QUERY, uint16_t(t), 0, nullptr);
                uint32_t b = wd_->add(VQXS_ACTION_DEVICE_FLUSH, uint16_t(t), 1, nullptr);
                // At most two entries per thread are in use, so ids stay below threads * 2.
                for (uint32_t id : {a, b}) {
                    if (id >= held.size() || held[id].exchange(1) != 0) ++clashes;
                }
                for (uint32_t id : {b, a}) {
                    if (id < held.size()) held[id].store(0);
                    wd_->remove(id);
                }
            }
        });
    }
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(clashes.load(), 0);
    for (const auto &[id, entry] : wd_->actions()) {
        EXPECT_FALSE(entry.in_use) << id;
        EXPECT_LT(id, uint32_t(threads * 2));
    }
}

TEST_F(WatchdogTest, SilentThreadIsHungAfterTimeoutPlusGrace) {
    struct Case {
        int64_t reported_timeout;
        uint64_t silent_sec;
        bool alive;
    };
    // A time-out below 1200 s is raised to 1200; 600 s of grace come on top.
    const Case cases[] = {
        {60, 1799, true}, {60, 1800, false}, {3000, 3599, true}, {3000, 3600, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reported_timeout);
        SCOPED_TRACE(c.silent_sec);
        ASSERT_EQ(vqxs_watchdog_add_thread(wd_.get(), "Manager zmiennych"), 0);
        ASSERT_EQ(vqxs_watchdog_update_thread(wd_.get(), c.reported_timeout), 0);
        sys_fake_clock_advance(c.silent_sec * SEC);
        EXPECT_EQ(wd_->check_threads(), c.alive);
        ASSERT_EQ(vqxs_watchdog_remove_thread(wd_.get()), 0);
        EXPECT_TRUE(wd_->check_threads());
    }
}

TEST_F(WatchdogTest, RestartDropsOnlyNonPersistentThreads) {
    wd_->add_thread("comm group", false);
    std::thread other(
        [&] { ASSERT_EQ(vqxs_watchdog_add_persistent_thread(wd_.get(), "cache"), 0); });
    other.join();
    ASSERT_EQ(wd_->threads().size(), 2u);
    wd_->drop_threads();
    auto left = wd_->threads();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->second.name, "cache");
    EXPECT_EQ(left.begin()->second.persistent, 1);
}

TEST_F(WatchdogTest, KillerGuardsSetTheTimeOutForTheirScope) {
    struct Case {
        uint64_t guard_ms; // 0: no guard
        uint64_t blocked_sec;
        bool due;
    };
    const Case cases[] = {
        {0, 30 * 60, false},
        {0, 3600, true},
        {VQXS_KILL_TIMEOUT_RESTART, 4 * 60, false},
        {VQXS_KILL_TIMEOUT_RESTART, 7 * 60, true},
        {VQXS_KILL_TIMEOUT_DB_UPDATE, 9 * 3600, false},
        {VQXS_KILL_TIMEOUT_DB_UPDATE, 10 * 3600, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.guard_ms);
        SCOPED_TRACE(c.blocked_sec);
        wd_->feed();
        {
            std::optional<vqxs::watchdog::killer_guard> guard;
            if (c.guard_ms != 0) guard.emplace(*wd_, c.guard_ms);
            sys_fake_clock_advance(c.blocked_sec * SEC);
            EXPECT_EQ(wd_->kill_due(), c.due);
        }
        EXPECT_EQ(wd_->kill_timeout_ms(), VQXS_KILL_TIMEOUT_DEFAULT);
    }
}

TEST_F(WatchdogTest, NestedKillerGuardsRestoreInOrder) {
    {
        vqxs::watchdog::killer_guard outer(*wd_, VQXS_KILL_TIMEOUT_RESTART);
        {
            vqxs::watchdog::killer_guard inner(*wd_, VQXS_KILL_TIMEOUT_DB_UPDATE);
            EXPECT_EQ(wd_->kill_timeout_ms(), VQXS_KILL_TIMEOUT_DB_UPDATE);
        }
        EXPECT_EQ(wd_->kill_timeout_ms(), VQXS_KILL_TIMEOUT_RESTART);
    }
    EXPECT_EQ(wd_->kill_timeout_ms(), VQXS_KILL_TIMEOUT_DEFAULT);
}

// The killer thread itself, in a child process: a main thread blocked for seven minutes
// inside a restart's guard makes it abort the process after logging why.
TEST(WatchdogKiller, AbortsHungEngineInChildProcess) {
    vqx_test::temp_dir dir("vqx_killer_");
    std::string log_path = (dir.path() / "killer.log").string();

    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        sys_log_t log;
        sys_log_init(&log);
        if (sys_log_open(&log, log_path.c_str(), "vqxs") != 0) _exit(3);
        sys_log_set_level(&log, SYS_LOG_INFO);
        vqxs_status_set_logs(&log, nullptr);
        sys_fake_clock_install(1000000, 1700000000, 0);
        {
            // Checks every 5 ms of real time instead of every minute.
            vqxs::watchdog wd(5);
            vqxs::watchdog::killer_guard guard(wd, VQXS_KILL_TIMEOUT_RESTART);
            sys_fake_clock_advance(7 * 60 * SEC);
            // Bounded: the killer should end us within a few periods.
            for (int i = 0; i < 400; ++i)
                usleep(5000);
        }
        _exit(0);
    }

    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) usleep(10000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "child did not end";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_NE(vqx_test::read_file(log_path).find("watchdog: killer exit"), std::string::npos);
}

} // namespace
