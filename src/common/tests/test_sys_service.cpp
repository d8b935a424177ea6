// The service manager's state of the service "vqxd" as the host and the client read it:
// systemctl's words, the fallback's state files, and where the environment points.
#include "common/sys/service.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/sys/error.h"
#include "vqx_test.h"

namespace {

// Checks how a service's state is worked out from a systemctl word, from the fallback's pid and
// status files, and from the environment, without starting a service. Two tests run through tables
// of inputs; the fallback's rows use the test process itself as the running service, so that a
// real pid and start time are at hand. The last test sets the environment variables and puts them
// back afterwards.
TEST(SysService, SystemctlWordsGiveTheState)
{
    struct row {
        const char *word;
        int rc;
        int state;
    } rows[] = {
        {"active", 0, SYS_SERVICE_RUNNING},
        {"reloading", 0, SYS_SERVICE_RUNNING},
        {"activating", 0, SYS_SERVICE_START_PENDING},
        {"deactivating", 0, SYS_SERVICE_STOP_PENDING},
        {"inactive", 0, SYS_SERVICE_STOPPED}, // also a unit that is not installed
        {"failed", 0, SYS_SERVICE_STOPPED},
        {"", SYS_E_SYSTEM, 0},
        {"Active", SYS_E_SYSTEM, 0},
        {"maintenance", SYS_E_SYSTEM, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.word);
        int state = 0;
        EXPECT_EQ(sys_service_systemd_state(r.word, &state), r.rc);
        // A refused word has no state to compare. Words must match exactly: "Active" is refused
        // for its capital letter.
        if (r.rc == 0) {
            EXPECT_EQ(state, r.state);
        }
    }
}

TEST(SysService, TheFallbacksFilesGiveTheState)
{
    unsigned long long started = 0;
    ASSERT_TRUE(sys_process_start_time(getpid(), &started));
    const std::string self = std::to_string(getpid()) + " " + std::to_string(started) + "\n";
    // The system hands out pids again, so the pid counts only together with the start time. One
    // tick more means the same number but another process, and the service is taken as gone.
    const std::string reused = std::to_string(getpid()) + " " + std::to_string(started + 1) + "\n";
    // The live process decides first: while it runs, even "STOPPED 0" means still stopping, with
    // -1 as exit code. Once it is gone, a reported code such as 1066 is passed on, and a last word
    // of "RUNNING" gives 1067.
    struct row {
        const char *name;
        std::string pid;    // empty: no pid file
        const char *status; // null: no status file
        int state;
        int exit_code;
        long running_pid;
    } rows[] = {
        {"never started", "", nullptr, SYS_SERVICE_STOPPED, -1, 0},
        {"starting", self, nullptr, SYS_SERVICE_START_PENDING, -1, getpid()},
        {"running", self, "RUNNING\n", SYS_SERVICE_RUNNING, -1, getpid()},
        {"stopping", self, "STOP_PENDING\n", SYS_SERVICE_STOP_PENDING, -1, getpid()},
        {"reported its end, still ending", self, "STOPPED 0\n", SYS_SERVICE_STOP_PENDING, -1,
         getpid()},
        {"stopped with a code", "", "STOPPED 1066\n", SYS_SERVICE_STOPPED, 1066, 0},
        {"killed without a report", "", "RUNNING\n", SYS_SERVICE_STOPPED, 1067, 0},
        {"pid taken by a later process", reused, "RUNNING\n", SYS_SERVICE_STOPPED, 1067, 0},
        {"unreadable pid file", "x y\n", "RUNNING\n", SYS_SERVICE_STOPPED, 1067, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new folder for each row, so that no file of the row before is found.
        vqx_test::temp_dir dir("svc-state-");
        if (!r.pid.empty()) std::ofstream(dir.path() / SYS_SERVICE_PID_FILE) << r.pid;
        if (r.status != nullptr) std::ofstream(dir.path() / SYS_SERVICE_STATUS_FILE) << r.status;
        int state = 0, exit_code = 0;
        EXPECT_EQ(sys_service_fallback_state(dir.path().string(), &state, &exit_code), 0);
        EXPECT_EQ(state, r.state);
        EXPECT_EQ(exit_code, r.exit_code);
        EXPECT_EQ(sys_service_fallback_pid(dir.path().string()), r.running_pid);
    }
}

TEST(SysService, TheEnvironmentChoosesTheManagerAndTheStateFolder)
{
    vqx_test::temp_dir dir("svc-env-");
    const char *old_manager = getenv(SYS_SERVICE_ENV_MANAGER);
    const char *old_dir = getenv(SYS_SERVICE_ENV_STATE_DIR);
    const std::string saved_manager = old_manager != nullptr ? old_manager : "";
    const std::string saved_dir = old_dir != nullptr ? old_dir : "";

    setenv(SYS_SERVICE_ENV_MANAGER, "systemd", 1);
    EXPECT_TRUE(sys_service_uses_systemd());
    setenv(SYS_SERVICE_ENV_MANAGER, "fallback", 1);
    EXPECT_FALSE(sys_service_uses_systemd());
    // The folder "a" is never created, so the path has to be shortened as text: "/a/../state"
    // becomes "/state".
    setenv(SYS_SERVICE_ENV_STATE_DIR, (dir.path().string() + "/a/../state").c_str(), 1);
    EXPECT_EQ(sys_service_state_dir(), dir.path().string() + "/state");
    // A variable that is set but empty counts as not set, and the default applies.
    setenv(SYS_SERVICE_ENV_STATE_DIR, "", 1);
    EXPECT_EQ(sys_service_state_dir(), SYS_SERVICE_DEFAULT_STATE_DIR);

    if (old_manager != nullptr)
        setenv(SYS_SERVICE_ENV_MANAGER, saved_manager.c_str(), 1);
    else
        unsetenv(SYS_SERVICE_ENV_MANAGER);
    if (old_dir != nullptr)
        setenv(SYS_SERVICE_ENV_STATE_DIR, saved_dir.c_str(), 1);
    else
        unsetenv(SYS_SERVICE_ENV_STATE_DIR);
}

} // namespace
