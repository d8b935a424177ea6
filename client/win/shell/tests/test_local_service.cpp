// The local service control: the commands it launches, the wait for the host to end, the
// error boxes, the service manager's state as the system's runner reads it, and the process
// count.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/local_service.h"
#include "shell/proc_list.h"
#include "common/sys/service.h"
#include "fake_service_runner.h"
#include "shell/shell_string_ids.h"
#include "vqx_test.h"

namespace {

struct clapp_error_shown {
    int code;
    unsigned id;
};

// The service holds a pointer to runner, so runner is declared first and outlives it. The
// show_error hook writes into boxes instead of opening a window; it is set in the constructor's
// body, when boxes is already built.
class clapp_local_service : public ::testing::Test {
  protected:
    clapp_local_service() : service(&runner, "/opt/vqx/bin") {
        service.show_error = [this](int code, unsigned id) { boxes.push_back({code, id}); };
    }
    fake_service_runner runner;
    CLocalService service;
    std::vector<clapp_error_shown> boxes;
};

using argv_t = std::vector<std::string>;

TEST_F(clapp_local_service, StartLaunchesTheManagersCommand) {
    struct row {
        bool systemd;
        argv_t command;
    } rows[] = {
        {true, {"/usr/bin/systemctl", "enable", "--now", "vqxd.service"}},
        {false, {"/opt/vqx/bin/vqxdnt", "start"}},
    };
    // With systemd one command both enables and starts the unit; without it the host program in
    // the service's own directory is run with start.
    for (const row &r : rows) {
        runner.launches.clear();
        runner.systemd = r.systemd;
        EXPECT_TRUE(service.StartLocalService());
        ASSERT_EQ(runner.launches.size(), 1u);
        EXPECT_EQ(runner.launches[0], r.command);
        EXPECT_EQ(runner.workdirs[0], "/opt/vqx/bin");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(clapp_local_service, StartFailureShowsTheBox) {
    runner.fail = {5};
    EXPECT_FALSE(service.StartLocalService());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].code, 5);
    EXPECT_EQ(boxes[0].id, vqxw::IDS_SERVICE_START_ERROR);
}

TEST_F(clapp_local_service, StopWaitsForTheHostThenDisables) {
    // The order counts: the stop goes to the host program first, and the unit is disabled
    // afterwards, also when the host is still active at the last check.
    const std::vector<argv_t> stop_and_disable = {
        {"/opt/vqx/bin/vqxdnt", "stop"}, {"/usr/bin/systemctl", "disable", "vqxd.service"}};
    struct row {
        const char *name;
        std::vector<std::string> words; // the manager's answers to the checks in turn
        size_t sleeps;
    } rows[] = {
        {"ended at once", {"inactive"}, 0},
        {"ended after one pause", {"deactivating", "inactive"}, 1},
        {"failed while stopping", {"active", "deactivating", "failed"}, 2},
        {"never ends", {"active"}, 40},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // Reset by assignment, since service keeps the address of this very object; the fresh
        // value drops the launches, queries and pauses of the row before.
        runner = fake_service_runner();
        runner.words = r.words;
        // Starts at -1, so the 0 expected below must have been written by the call.
        int err = -1;
        EXPECT_TRUE(service.StopLocalService(true, &err));
        EXPECT_EQ(err, 0);
        EXPECT_EQ(runner.launches, stop_and_disable);
        // One pause follows each check that finds the host not yet ended. For active,
        // deactivating, failed, two checks pause and the third sees failed and ends the wait, so
        // there are two pauses. A host that stays active costs 40 pauses, and the stop still
        // answers true.
        EXPECT_EQ(runner.slept, std::vector<unsigned>(r.sleeps, LOCAL_SERVICE_WAIT_MS));
        // The first check and at most 40 more, each a question to systemd about the unit.
        EXPECT_LE(runner.queries.size(), static_cast<size_t>(LOCAL_SERVICE_WAIT_TRIES + 1));
        for (const argv_t &q : runner.queries)
            EXPECT_EQ(q, (argv_t{"/usr/bin/systemctl", "is-active", "vqxd.service"}));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(clapp_local_service, StopWithTheFallbackWaitsOnItsState) {
    // The pid file pairs the pid with the process's start time, so the record needs this process's
    // real one to name a live service.
    unsigned long long started = 0;
    ASSERT_TRUE(sys_process_start_time(getpid(), &started));
    struct row {
        const char *name;
        bool running; // the fallback's files name this process as the running service
        size_t sleeps;
    } rows[] = {
        {"nothing runs", false, 0},
        {"never ends", true, LOCAL_SERVICE_WAIT_TRIES},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        vqx_test::temp_dir state("clapp-fb-");
        // Without these files the state directory is empty, which reads as nothing running, so
        // there is no pause at all.
        if (r.running) {
            std::ofstream(state.path() / SYS_SERVICE_PID_FILE) << getpid() << " " << started;
            std::ofstream(state.path() / SYS_SERVICE_STATUS_FILE) << "RUNNING\n";
        }
        // A fresh runner forgets its settings, so the manager and the state directory are set
        // again for each row.
        runner = fake_service_runner();
        runner.systemd = false;
        runner.state_dir = state.path().string();
        int err = -1;
        EXPECT_TRUE(service.StopLocalService(true, &err));
        EXPECT_EQ(err, 0);
        // The fallback has nothing to disable.
        EXPECT_EQ(runner.launches, (std::vector<argv_t>{{"/opt/vqx/bin/vqxdnt", "stop"}}));
        EXPECT_EQ(runner.slept, std::vector<unsigned>(r.sleeps, LOCAL_SERVICE_WAIT_MS));
        EXPECT_TRUE(runner.queries.empty());
    }
}

TEST_F(clapp_local_service, StopLaunchFailureIsReported) {
    // The show flag decides about the box alone; the answer, the error code and the skipped
    // disable are the same either way.
    for (bool show : {true, false}) {
        runner = fake_service_runner();
        boxes.clear();
        runner.fail = {2};
        int err = 0;
        EXPECT_FALSE(service.StopLocalService(show, &err));
        EXPECT_EQ(err, 2); // the caller offers no retry for a missing host program
        EXPECT_EQ(runner.launches.size(), 1u); // nothing disabled
        ASSERT_EQ(boxes.size(), show ? 1u : 0u);
        if (show) {
            EXPECT_EQ(boxes[0].code, 2);
            EXPECT_EQ(boxes[0].id, vqxw::IDS_SERVICE_STOP_ERROR);
        }
    }
}

// The system's own runner is used here, but the directory is empty, so there is no vqxdnt in it to
// run. The failure must come back as 2 in err, with no box because show is false.
TEST(clapp_local_service_system, MissingHostProgramFailsWithoutLaunching) {
    vqx_test::temp_dir dir("clapp-svc-");
    CLocalService service(local_service_system_runner(), dir.path().string());
    int shown = 0;
    service.show_error = [&shown](int, unsigned) { ++shown; };
    int err = 0;
    EXPECT_FALSE(service.StopLocalService(false, &err));
    EXPECT_EQ(err, 2);
    EXPECT_EQ(shown, 0);
}

// The environment of the host's fallback manager, for one test.
class clapp_fallback_env {
  public:
    explicit clapp_fallback_env(const std::string &state_dir) {
        for (const char *name : {"VQXDNT_MANAGER", "VQXDNT_STATE_DIR"}) {
            // getenv points into the environment, which the setenv calls below change, so the
            // value is copied into a string. The set flag keeps an unset variable apart from an
            // empty one.
            const char *v = getenv(name);
            saved_.push_back({name, v != nullptr, v != nullptr ? v : ""});
        }
        setenv("VQXDNT_MANAGER", "fallback", 1);
        setenv("VQXDNT_STATE_DIR", state_dir.c_str(), 1);
    }
    ~clapp_fallback_env() {
        for (const auto &s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

  private:
    struct saved {
        const char *name;
        bool set;
        std::string value;
    };
    std::vector<saved> saved_;
};

// A process named "vqxdnt" (this one, renamed for the test: a console server or a test's
// server child looks the same) is no running service; the service manager's state says so.
TEST(clapp_local_service_system, AsksTheServiceManagerNotTheProcessNames) {
    // Declared before env, so the variables are put back before the directory they name is
    // removed.
    vqx_test::temp_dir state("clapp-state-");
    clapp_fallback_env env(state.path().string());
    char old_name[32] = {};
    ASSERT_EQ(prctl(PR_GET_NAME, old_name), 0);
    ASSERT_EQ(prctl(PR_SET_NAME, "vqxdnt"), 0);
    CServiceRunner *runner = local_service_system_runner();
    EXPECT_FALSE(runner->UsesSystemd());
    EXPECT_EQ(runner->FallbackStateDir(), state.path().string());
    // The answer is kept and checked later, so the rename lasts for little more than this one
    // call. The state directory is still empty here, so the process name alone must not count.
    const bool running_by_name = runner->IsHostRunning();
    prctl(PR_SET_NAME, old_name);
    EXPECT_FALSE(running_by_name);

    // The fallback's record of a service that runs: this process as its pid, reported running.
    unsigned long long started = 0;
    ASSERT_TRUE(sys_process_start_time(getpid(), &started));
    std::ofstream(state.path() / "vqxd.pid") << getpid() << " " << started << "\n";
    std::ofstream(state.path() / "vqxd.status") << "RUNNING\n";
    EXPECT_EQ(runner->ServiceState(), SYS_SERVICE_RUNNING);
    EXPECT_TRUE(runner->IsHostRunning());
}

TEST(clapp_local_service_system, ProcessCountMatchesTheNameExactly) {
    vqx_test::temp_dir proc("clapp-proc-");
    // Builds a small tree in the layout of /proc: a directory per process with its name in comm.
    auto add = [&proc](const char *pid, const char *comm) {
        std::filesystem::create_directories(proc.path() / pid);
        std::ofstream(proc.path() / pid / "comm") << comm;
    };
    add("12", "vqxdntx\n");
    add("13", "vqxdn\n");
    add("self", "vqxdnt\n"); // not a process number
    // One name is a letter longer, one a letter shorter, and the exact one sits under self, so the
    // count is 0. Process 700 then matches although its comm ends in a newline.
    EXPECT_EQ(proc_count_named(proc.path().c_str(), "vqxdnt", false, 1), 0);
    add("700", "vqxdnt\n");
    EXPECT_EQ(proc_count_named(proc.path().c_str(), "vqxdnt", false, 1), 1);
    EXPECT_EQ(proc_count_named((proc.path() / "none").c_str(), "vqxdnt", false, 1), 0);
}

} // namespace
