// The local service control: the commands it launches, the wait for the host to end, the
// error boxes, and the process check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/local_service.h"
#include "ui/string_ids.h"
#include "vqx_test.h"

namespace {

// Records every launch; the host "runs" for a scripted number of checks.
class clapp_fake_runner : public CServiceRunner {
public:
    // Takes the next result off the front of fail: with {5} the first launch gives 5 and later
    // ones 0. The launch is recorded before that, so one told to fail still counts in launches.
    int Launch(const std::vector<std::string> &argv, const std::string &workdir) override
    {
        launches.push_back(argv);
        workdirs.push_back(workdir);
        int rc = fail.empty() ? 0 : fail.front();
        if (!fail.empty()) fail.erase(fail.begin());
        return rc;
    }
    bool IsHostRunning() override
    {
        ++checks;
        // A negative count answers true without being changed. With 2 the first three answers are
        // true, true, false.
        return host_checks_left < 0 || host_checks_left-- > 0;
    }
    bool UsesSystemd() override { return systemd; }
    // Returns at once, so the row with 40 pauses costs no real waiting time.
    void Sleep(unsigned ms) override { slept.push_back(ms); }

    std::vector<std::vector<std::string>> launches;
    std::vector<std::string> workdirs;
    std::vector<int> fail; // results of the next launches (0 when run out)
    int host_checks_left = 0; // -1: the host never ends
    int checks = 0;
    bool systemd = true;
    std::vector<unsigned> slept;
};

struct clapp_error_shown {
    int code;
    unsigned id;
};

class clapp_local_service : public ::testing::Test {
protected:
    // The service gets the address of runner, so runner is declared ahead of it and has to stay
    // the same object for the test's whole life.
    clapp_local_service() : service(&runner, "/opt/vqx/bin")
    {
        service.show_error = [this](int code, unsigned id) { boxes.push_back({code, id}); };
    }
    clapp_fake_runner runner;
    CLocalService service;
    std::vector<clapp_error_shown> boxes;
};

using argv_t = std::vector<std::string>;

TEST_F(clapp_local_service, StartLaunchesTheManagersCommand)
{
    struct row {
        bool systemd;
        argv_t command;
    } rows[] = {
        {true, {"/usr/bin/systemctl", "enable", "--now", "vqxd.service"}},
        {false, {"/opt/vqx/bin/vqxdnt", "start"}},
    };
    for (const row &r : rows) {
        runner.launches.clear();
        runner.systemd = r.systemd;
        EXPECT_TRUE(service.StartLocalService());
        // ASSERT, not EXPECT: the next lines index the first launch and must not run on an empty
        // list.
        ASSERT_EQ(runner.launches.size(), 1u);
        EXPECT_EQ(runner.launches[0], r.command);
        EXPECT_EQ(runner.workdirs[0], "/opt/vqx/bin");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(clapp_local_service, StartFailureShowsTheBox)
{
    runner.fail = {5};
    EXPECT_FALSE(service.StartLocalService());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].code, 5);
    EXPECT_EQ(boxes[0].id, vqxw::IDS_SERVICE_START_ERROR);
}

// The rows differ in when the wait ends. With 1 the first check finds the host, one pause follows
// and the second check ends the wait. With -1 the wait gives up after 40 pauses, and the stop
// still disables the unit and reports success. The fallback manager has no disable step.
TEST_F(clapp_local_service, StopWaitsForTheHostThenDisables)
{
    struct row {
        const char *name;
        bool systemd;
        int host_checks; // checks that still find the host
        size_t sleeps;
        std::vector<argv_t> launches;
    } rows[] = {
        {"ended at once", true, 0, 0,
         {{"/opt/vqx/bin/vqxdnt", "stop"}, {"/usr/bin/systemctl", "disable", "vqxd.service"}}},
        {"ended after one pause", true, 1, 1,
         {{"/opt/vqx/bin/vqxdnt", "stop"}, {"/usr/bin/systemctl", "disable", "vqxd.service"}}},
        {"never ends", true, -1, 40,
         {{"/opt/vqx/bin/vqxdnt", "stop"}, {"/usr/bin/systemctl", "disable", "vqxd.service"}}},
        {"fallback manager", false, 2, 2, {{"/opt/vqx/bin/vqxdnt", "stop"}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // Assigned in place: the service keeps its pointer, while launches, pauses and checks of
        // the row before are dropped.
        runner = clapp_fake_runner();
        runner.systemd = r.systemd;
        runner.host_checks_left = r.host_checks;
        // Starts at a value the stop is not expected to give, so the 0 below shows that err was
        // written.
        int err = -1;
        EXPECT_TRUE(service.StopLocalService(true, &err));
        EXPECT_EQ(err, 0);
        EXPECT_EQ(runner.launches, r.launches);
        EXPECT_EQ(runner.slept, std::vector<unsigned>(r.sleeps, LOCAL_SERVICE_WAIT_MS));
        // The first test and at most 40 more.
        EXPECT_LE(runner.checks, LOCAL_SERVICE_WAIT_TRIES + 1);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(clapp_local_service, StopLaunchFailureIsReported)
{
    for (bool show : {true, false}) {
        runner = clapp_fake_runner();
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

TEST(clapp_local_service_system, MissingHostProgramFailsWithoutLaunching)
{
    vqx_test::temp_dir dir("clapp-svc-");
    CLocalService service(local_service_default_runner(), dir.path().string());
    int shown = 0;
    service.show_error = [&shown](int, unsigned) { ++shown; };
    int err = 0;
    EXPECT_FALSE(service.StopLocalService(false, &err));
    EXPECT_EQ(err, 2);
    EXPECT_EQ(shown, 0);
}

// Of the numbered folders, 12 holds a longer name and 13 a shorter one, so neither a prefix match
// nor a cut name passes; self has the right name but no number. Only adding 700 turns the answer
// to true, and a folder that does not exist counts as nothing running.
TEST(clapp_local_service_system, ProcessCheckMatchesTheNameExactly)
{
    vqx_test::temp_dir proc("clapp-proc-");
    auto add = [&proc](const char *pid, const char *comm) {
        std::filesystem::create_directories(proc.path() / pid);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the check reads it.
        std::ofstream(proc.path() / pid / "comm") << comm;
    };
    add("12", "vqxdntx\n");
    add("13", "vqxdn\n");
    add("self", "vqxdnt\n"); // not a process number
    EXPECT_FALSE(local_service_process_running(proc.path().c_str(), "vqxdnt"));
    add("700", "vqxdnt\n");
    EXPECT_TRUE(local_service_process_running(proc.path().c_str(), "vqxdnt"));
    EXPECT_FALSE(local_service_process_running((proc.path() / "none").c_str(), "vqxdnt"));
}

} // namespace
