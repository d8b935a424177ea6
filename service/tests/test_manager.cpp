// The service-manager layer: the unit text, the fallback's record, the waiting rules of the
// commands (on a scripted manager and the fake clock) and the systemctl driver (against a
// script that stands in for systemctl).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "manager.h"
#include "vqx_test.h"

namespace {

// A file that cannot be opened reads as an empty string, not as an error. Systemd::calls() relies
// on this when nothing has been logged since its last reading.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The expected lines are searched for one by one, so their order in the unit is free, but each
// must be complete up to its newline.
TEST(UnitText, CarriesTheServiceSettings) {
    std::string t;
    ASSERT_EQ(vqxdnt_unit_text("/opt/vqx/vqxdnt", "/srv/v q%x\"\\", &t), 0);
    for (const char *line : {
             "Description=Komunikacja z urządzeniami firmy TOVRAN, obsługa zdalnego dostępu\n",
             "Type=notify\n",
             "ExecStart=\"/opt/vqx/vqxdnt\"\n",
             // '%' doubled for systemd's specifiers, quote and backslash escaped.
             "Environment=\"VQXD_INSTALL_DIR=/srv/v q%%x\\\"\\\\\"\n",
             "Restart=on-failure\n",
             "AmbientCapabilities=CAP_NET_BIND_SERVICE\n",
             "WantedBy=multi-user.target\n",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line;

    // Without a folder the Environment line is left out altogether instead of being written empty.
    // systemd expands '$' in ExecStart, so the one in the program's path has to come out as "$$".
    ASSERT_EQ(vqxdnt_unit_text("/opt/a$b/vqxdnt", nullptr, &t), 0);
    EXPECT_EQ(t.find("Environment="), std::string::npos);
    EXPECT_NE(t.find("ExecStart=\"/opt/a$$b/vqxdnt\"\n"), std::string::npos);

    // A line break inside a path would start a second setting in the unit or a second key in the
    // record, so both writers refuse the folder with 87 instead of escaping it.
    EXPECT_EQ(vqxdnt_unit_text("/opt/vqxdnt", "/srv/a\nExecStartPre=/bin/rm", &t), 87);
    EXPECT_EQ(vqxdnt_record_text("/opt/vqxdnt", "/srv/a\nprogram=/bin/sh", &t), 87);
}

TEST(UnitText, PassesSystemdAnalyzeVerify) {
    if (system("command -v systemd-analyze >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    vqx_test::temp_dir dir("vqxdnt-");
    std::string unit;
    // The space and the '%' put the quoting in front of systemd's own parser. The program is the
    // built one because verify also complains about an ExecStart whose file it cannot find.
    ASSERT_EQ(vqxdnt_unit_text(VQXDNT_PROGRAM, "/srv/vqx data%1", &unit), 0);
    std::string path = dir.path().string() + "/" VQXDNT_UNIT_FILE;
    ASSERT_EQ(vqxdnt_write_file(path, unit, 0644), 0);
    // verify answers 0 for settings it ignores, so its messages must be empty as well.
    std::string cmd =
        "systemd-analyze verify '" + path + "' >'" + dir.path().string() + "/out' 2>&1";
    int status = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(dir.path().string() + "/out"), "");
}

TEST(WriteFile, ReplacesWithTheGivenModeAndLeavesNothingElse) {
    vqx_test::temp_dir dir("vqxdnt-");
    const std::string path = dir.path().string() + "/" VQXDNT_PID_FILE;
    // A temporary name an older writer used stays someone else's file.
    std::ofstream(path + ".tmp") << "not ours";
    // This mask would cut 0644 down to 0600 if the mode were only passed when creating the file,
    // so the check below proves that the exact mode is set. The mask belongs to the whole process
    // and is put back before any check that could leave the test.
    mode_t old_mask = umask(077);
    ASSERT_EQ(vqxdnt_write_file(path, "first\n", 0600), 0);
    // The second write differs in text and mode, which shows that neither is kept from the file
    // being replaced.
    ASSERT_EQ(vqxdnt_write_file(path, "second\n", 0644), 0);
    umask(old_mask);
    EXPECT_EQ(slurp(path), "second\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(slurp(path + ".tmp"), "not ours");
    int entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        entries++;
    }
    // The two entries are the written file and the foreign ".tmp" one; a temporary file left by
    // either write would make three.
    EXPECT_EQ(entries, 2);
    // The writer does not create a missing parent folder, it reports it.
    EXPECT_EQ(vqxdnt_write_file(dir.path().string() + "/missing/x", "x", 0644),
              SYS_ERROR_FILE_NOT_FOUND);
}

TEST(ServiceTexts, AreRegisteredInTheOneLookup) {
    EXPECT_STREQ(sys_error_lookup(VQXDNT_E_NOT_ACTIVE), "The service has not been started.");
    char buf[SYS_ERROR_TEXT_SIZE];
    sys_error_text(SYS_ERROR_KIND_SYSTEM, VQXDNT_E_EXISTS, buf, sizeof buf);
    EXPECT_STREQ(buf, "The specified service already exists.");
    EXPECT_EQ(vqxdnt_error_text(VQXDNT_E_EXISTS), buf);
}

TEST(Record, RoundTrip) {
    const struct {
        const char *dir;
        // The '=' inside the first folder must survive, so the value runs on after the key's own
        // '='. A null and an empty folder both come back as an empty string.
        const char *expect;
    } cases[] = {{"/srv/v q=x", "/srv/v q=x"}, {nullptr, ""}, {"", ""}};
    for (const auto &c : cases) {
        std::string text, program, dir;
        ASSERT_EQ(vqxdnt_record_text("/opt/vqxdnt", c.dir, &text), 0);
        ASSERT_EQ(vqxdnt_record_parse(text, &program, &dir), 0);
        EXPECT_EQ(program, "/opt/vqxdnt");
        EXPECT_EQ(dir, c.expect);
    }
    std::string program, dir;
    // A record that names no program is refused, even though its line is well formed.
    EXPECT_NE(vqxdnt_record_parse("name=vqxd\n", &program, &dir), 0);
}

// A scripted manager: each query answers the next state of the script (the last one repeats).
struct scripted {
    bool exists = true;
    // Needs at least one entry before the first query, since the last index is computed as size()
    // - 1.
    std::vector<std::pair<int, int>> states; // state, exit code
    // Counts queries and keeps growing past the end of the script; the query entry does the
    // limiting.
    size_t next = 0;
    int starts = 0, stops = 0, creates = 0, removes = 0;
    std::vector<int> remove_results; // answered in turn, then 0
    std::string created_dir;
};

scripted &of(vqxdnt_manager_t *m) {
    return *static_cast<scripted *>(m->user);
}

// The entries are matched to the table by position. Several share one signature, start and stop
// among them, so swapping two would still compile and only show up in the counters.
const vqxdnt_manager_ops_t k_scripted = {
    "scripted",
    [](vqxdnt_manager_t *) { return 0; },
    [](vqxdnt_manager_t *) {},
    [](vqxdnt_manager_t *m, bool *e) {
        *e = of(m).exists;
        return 0;
    },
    [](vqxdnt_manager_t *m, const char *, const char *dir) {
        ++of(m).creates;
        of(m).created_dir = dir != nullptr ? dir : "";
        of(m).exists = true;
        return 0;
    },
    [](vqxdnt_manager_t *m) {
        scripted &s = of(m);
        // The count of earlier attempts is the index: with {1072, 1072} the first two calls answer
        // 1072 and the third 0. Only a 0 makes the service disappear.
        int r =
            s.removes < static_cast<int>(s.remove_results.size()) ? s.remove_results[s.removes] : 0;
        ++s.removes;
        if (r == 0) s.exists = false;
        return r;
    },
    [](vqxdnt_manager_t *m, int *state, int *code) {
        scripted &s = of(m);
        // With two states, queries one, two and three read entries 0, 1 and 1.
        auto v = s.states[s.next < s.states.size() ? s.next : s.states.size() - 1];
        ++s.next;
        *state = v.first;
        *code = v.second;
        return 0;
    },
    [](vqxdnt_manager_t *m) {
        // Starting and stopping are only counted. The state comes from the script alone, so a test
        // must write out the states that follow a start or stop.
        ++of(m).starts;
        return 0;
    },
    [](vqxdnt_manager_t *m) {
        ++of(m).stops;
        return 0;
    },
};

class Commands : public ::testing::Test {
  protected:
    // The fake tick begins at 1000, which is why the tests subtract or add 1000. A poll interval
    // of 1000 ms makes each wait cost one fake second and no real time.
    void SetUp() override {
        sys_fake_clock_install(1000, 1600000000, 0);
        m_.ops = &k_scripted;
        m_.poll_ms = 1000;
        m_.user = &s_;
    }
    void TearDown() override { sys_fake_clock_remove(); }
    vqxdnt_manager_t m_;
    scripted s_;
};

TEST_F(Commands, StartAndStopAnswerAtOnceInTheWantedState) {
    s_.states = {{VQXDNT_RUNNING, -1}};
    EXPECT_EQ(vqxdnt_service_start(&m_), 0);
    EXPECT_EQ(s_.starts, 0);
    // Assigning in place rewinds the script and clears the counters, while m_.user still points at
    // the same object.
    s_ = scripted{};
    s_.states = {{VQXDNT_STOPPED, -1}};
    EXPECT_EQ(vqxdnt_service_stop(&m_), 0);
    EXPECT_EQ(s_.stops, 0);
    // An unmoved clock proves that neither command waited.
    EXPECT_EQ(sys_tick_ms(), 1000u);
}

TEST_F(Commands, StartWaitsPollingEverySecond) {
    s_.states = {{VQXDNT_STOPPED, -1},
                 {VQXDNT_START_PENDING, -1},
                 {VQXDNT_START_PENDING, -1},
                 {VQXDNT_RUNNING, -1}};
    EXPECT_EQ(vqxdnt_service_start(&m_), 0);
    EXPECT_EQ(s_.starts, 1);
    // The first state is read before the start. The two pending answers then cost one wait of 1000
    // ms each, and the fourth query finds the service running, at tick 3000.
    EXPECT_EQ(sys_tick_ms(), 1000u + 2000u);
}

TEST_F(Commands, WaitGivesUpAfterSixtySecondsWithTimeout) {
    // The last state repeats, so the service stays in the stop-pending state for good and only the
    // time limit can end the wait. The bounds below allow for the limit being noticed up to two
    // polls late.
    s_.states = {{VQXDNT_RUNNING, -1}, {VQXDNT_STOP_PENDING, -1}};
    EXPECT_EQ(vqxdnt_service_stop(&m_), 1460);
    EXPECT_EQ(s_.stops, 1);
    EXPECT_GT(sys_tick_ms() - 1000u, 60000u);
    EXPECT_LE(sys_tick_ms() - 1000u, 62000u);
}

TEST_F(Commands, ServiceThatEndsWhileStartingAnswersItsCode) {
    // The code beside the final stopped state becomes the answer of the start, so the command
    // neither reports a timeout nor waits for one.
    s_.states = {{VQXDNT_STOPPED, -1}, {VQXDNT_START_PENDING, -1}, {VQXDNT_STOPPED, 1062}};
    EXPECT_EQ(vqxdnt_service_start(&m_), 1062);
}

TEST_F(Commands, MissingServiceCannotBeStartedButCountsAsRemoved) {
    s_.exists = false;
    s_.states = {{VQXDNT_STOPPED, -1}};
    EXPECT_EQ(vqxdnt_service_start(&m_), 1060);
    EXPECT_EQ(vqxdnt_service_stop(&m_), 1060);
    EXPECT_EQ(vqxdnt_service_remove(&m_), 0);
    // The existence check comes first, so the manager is never asked to remove anything.
    EXPECT_EQ(s_.removes, 0);
}

TEST_F(Commands, RemoveStopsFirstAndRetriesWhileMarkedForDeletion) {
    s_.states = {{VQXDNT_RUNNING, -1}, {VQXDNT_STOPPED, 0}};
    s_.remove_results = {1072, 1072};
    EXPECT_EQ(vqxdnt_service_remove(&m_), 0);
    EXPECT_EQ(s_.stops, 1);
    // Two refusals with 1072 and the attempt that succeeds.
    EXPECT_EQ(s_.removes, 3);

    s_ = scripted{};
    s_.states = {{VQXDNT_STOPPED, -1}};
    // More refusals than the retries can use up, so the command gives up by time, after 5 to 7
    // fake seconds, and passes the 1072 on.
    s_.remove_results = std::vector<int>(100, 1072);
    uint64_t before = sys_tick_ms();
    EXPECT_EQ(vqxdnt_service_remove(&m_), 1072);
    EXPECT_GE(sys_tick_ms() - before, 5000u);
    EXPECT_LT(sys_tick_ms() - before, 7000u);
}

TEST_F(Commands, InstallOverAnExistingServiceRemovesItFirst) {
    s_.states = {{VQXDNT_RUNNING, -1}, {VQXDNT_STOPPED, 0}};
    EXPECT_EQ(vqxdnt_service_install(&m_, "/opt/vqxdnt", "/srv/new"), 0);
    EXPECT_EQ(s_.stops, 1);
    EXPECT_EQ(s_.removes, 1);
    EXPECT_EQ(s_.creates, 1);
    EXPECT_EQ(s_.created_dir, "/srv/new");
    EXPECT_EQ(s_.starts, 0); // installing does not start it
}

// systemctl replaced by a script that logs its arguments and keeps the unit's state in a file.
class Systemd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string script = dir_.path().string() + "/systemctl";
        std::ofstream out(script);
        // The script finds its files beside itself through $0. Like the real command, is-active
        // prints the state and succeeds only for "active"; without a state file it says
        // "inactive". Verbs not listed, such as daemon-reload, disable and reset-failed, are
        // logged and succeed.
        out << "#!/bin/sh\n"
               "d=$(dirname \"$0\")\n"
               "echo \"$*\" >>\"$d/calls\"\n"
               "state=$(cat \"$d/state\" 2>/dev/null || echo inactive)\n"
               "case \"$1\" in\n"
               "  is-active) echo \"$state\"; [ \"$state\" = active ];;\n"
               "  start) echo active >\"$d/state\";;\n"
               "  stop) echo inactive >\"$d/state\";;\n"
               "  show) echo 3;;\n"
               "  enable) [ ! -e \"$d/refuse\" ];;\n"
               "esac\n";
        // The text must be flushed and the file closed before anything runs it; Linux can refuse
        // to execute a file that is still open for writing.
        out.close();
        chmod(script.c_str(), 0755);
        m_.ops = &vqxdnt_manager_systemd;
        // These tests run on the real clock, so the poll interval is kept tiny.
        m_.poll_ms = 1;
        m_.unit_dir = dir_.path().string() + "/units";
        m_.systemctl = script;
    }
    // Reading also deletes the log, so each use returns the calls made since the previous one, in
    // order. A bare calls() just discards them.
    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        std::istringstream in(slurp(dir_.path().string() + "/calls"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        unlink((dir_.path().string() + "/calls").c_str());
        return lines;
    }
    void set_state(const char *s) { std::ofstream(dir_.path().string() + "/state") << s << "\n"; }
    vqx_test::temp_dir dir_{"vqxdnt-"};
    vqxdnt_manager_t m_;
};

TEST_F(Systemd, InstallWritesAndEnablesTheUnit) {
    ASSERT_EQ(vqxdnt_service_install(&m_, "/opt/vqxdnt", "/srv/vqx"), 0);
    std::string unit = slurp(m_.unit_dir + "/vqxd.service");
    EXPECT_NE(unit.find("Environment=\"VQXD_INSTALL_DIR=/srv/vqx\""), std::string::npos);
    // The reload has to come first, so that systemd knows the new unit file when it is asked to
    // enable it.
    EXPECT_EQ(calls(), (std::vector<std::string>{"daemon-reload", "enable vqxd.service"}));

    // A unit systemd refuses to enable is not left behind.
    ASSERT_EQ(vqxdnt_service_remove(&m_), 0);
    calls();
    // The file's presence alone makes the script's enable fail.
    std::ofstream(dir_.path().string() + "/refuse") << "";
    EXPECT_NE(vqxdnt_service_install(&m_, "/opt/vqxdnt", nullptr), 0);
    EXPECT_NE(access((m_.unit_dir + "/vqxd.service").c_str(), F_OK), 0);
}

TEST_F(Systemd, StartStopAndRemoveDriveSystemctl) {
    EXPECT_EQ(vqxdnt_service_start(&m_), 1060);
    ASSERT_EQ(vqxdnt_service_install(&m_, "/opt/vqxdnt", nullptr), 0);
    calls();

    EXPECT_EQ(vqxdnt_service_start(&m_), 0);
    // The first is-active is the check before starting. With --no-block systemctl returns at once,
    // so the last is-active is the poll that finds the unit running.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "is-active vqxd.service", "reset-failed vqxd.service",
                           "start --no-block vqxd.service", "is-active vqxd.service"}));
    EXPECT_EQ(vqxdnt_service_start(&m_), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"is-active vqxd.service"});

    EXPECT_EQ(vqxdnt_service_remove(&m_), 0);
    // The stop is confirmed before the unit is disabled, and the reload comes last so that systemd
    // drops the deleted unit.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "is-active vqxd.service", "stop --no-block vqxd.service",
                           "is-active vqxd.service", "disable vqxd.service", "daemon-reload"}));
    EXPECT_NE(access((m_.unit_dir + "/vqxd.service").c_str(), F_OK), 0);
}

TEST_F(Systemd, FailedUnitReportsItsExitStatus) {
    ASSERT_EQ(vqxdnt_service_install(&m_, "/opt/vqxdnt", nullptr), 0);
    set_state("failed");
    int state = 0, code = 0;
    // The driver's query is called directly, because the commands do not hand out the exit code.
    // The 3 is what the script prints for show.
    ASSERT_EQ(m_.ops->query(&m_, &state, &code), 0);
    EXPECT_EQ(state, VQXDNT_STOPPED);
    EXPECT_EQ(code, 3);
    // A failed unit counts as stopped.
    EXPECT_EQ(vqxdnt_service_stop(&m_), 0);
}

} // namespace
