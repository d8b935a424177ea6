// The built vqxdnt program: its command line, and install, start, stop, remove and console
// through the fallback service manager, with a temporary installation folder and state
// directory. Every wait is bounded.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "manager.h"
#include "vqx_test.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

// Longest time a program run may take before the test gives up on it.
constexpr int k_run_limit_ms = 90000;

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct result {
    int status = -1; // exit status, or -1 when it did not end in time or was killed
    std::string err;
    std::string out;
};

// Waits for the child's end through a pidfd, at most limit_ms.
int wait_child(pid_t pid, int limit_ms) {
    int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pfd >= 0) {
        pollfd p = {pfd, POLLIN, 0};
        int n = poll(&p, 1, limit_ms);
        close(pfd);
        if (n == 0) {
            kill(pid, SIGKILL);
        }
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        state_ = dir_.path() / "state";
        install_ = dir_.path() / "inst";
        fs::create_directories(install_ / "etc");
        write_config(install_ / "etc" / "vqxs.cfg");
    }
    void TearDown() override {
        // Never leave a service behind.
        run({"remove"});
    }

    // The engine's local endpoint (service and console mode) takes a port the system chooses,
    // so that engines of parallel test runs never meet at the default port; the remote-log
    // receiver (UDP 514) is switched off.
    static void write_config(const fs::path &path) {
        std::ofstream(path) << "/log\nlevel info\n/access\nlocal_port 0\n/rlog\nenable 0\n";
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env;
        for (char **e = environ; *e != nullptr; ++e) {
            std::string v = *e;
            if (v.rfind("VQXDNT_", 0) == 0 || v.rfind("VQXD_", 0) == 0 ||
                v.rfind("NOTIFY_SOCKET=", 0) == 0 || v.rfind("INVOCATION_ID=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("VQXDNT_MANAGER=fallback");
        env.push_back("VQXDNT_STATE_DIR=" + state_.string());
        env.push_back("VQXDNT_UNIT_DIR=" + (dir_.path() / "units").string());
        env.push_back("VQXDNT_SYSTEMCTL=/bin/false");
        return env;
    }

    pid_t spawn(const std::string &program, const std::vector<std::string> &args, int err_fd,
                int out_fd = -1) {
        std::vector<std::string> argv_s = {program};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &a : argv_s)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_s = environment();
        std::vector<char *> envp;
        for (auto &e : env_s)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        if (err_fd >= 0) posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
        if (out_fd >= 0) posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        return rc == 0 ? pid : -1;
    }

    result run(const std::vector<std::string> &args, const std::string &program = VQXDNT_PROGRAM) {
        result r;
        fs::path err = dir_.path() / "stderr";
        fs::path out = dir_.path() / "stdout";
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = spawn(program, args, fd, out_fd);
        close(fd);
        close(out_fd);
        if (pid < 0) return r;
        r.status = wait_child(pid, k_run_limit_ms);
        r.err = slurp(err);
        r.out = slurp(out);
        return r;
    }

    std::string record() const { return slurp(state_ / VQXDNT_RECORD_FILE); }
    std::string status_file() const { return slurp(state_ / VQXDNT_STATUS_FILE); }
    long service_pid() const {
        long pid = 0;
        sscanf(slurp(state_ / VQXDNT_PID_FILE).c_str(), "%ld", &pid);
        return pid;
    }
    static bool alive(long pid) {
        if (pid <= 0) return false;
        std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
    }

    vqx_test::temp_dir dir_{"vqxdnt-"};
    fs::path state_;
    fs::path install_;
};

TEST_F(Program, CommandLineAndExitCodes) {
    const std::string usage = "vqxdnt - host of the VQX server, VQX 3.11.0\n";
    const struct {
        std::vector<std::string> args;
        int status;
        bool usage_out; // asked for: on standard output
        bool usage_err; // a wrong command line: on standard error
    } cases[] = {
        {{"help"}, 0, true, false},
        {{"--help"}, 0, true, false},
        {{"help", "x"}, 1, false, true},
        {{"Install"}, 1, false, true},
        {{"console", "x"}, 1, false, true},
        {{"install", "a", "b"}, 1, false, true},
        {{"bogus"}, 1, false, true},
        // Not started by a service manager.
        {{}, 1, false, true},
        {{"stop"}, 1, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        result r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.rfind(usage, 0) == 0, c.usage_out) << r.out;
        EXPECT_EQ(r.err.rfind(usage, 0) == 0, c.usage_err) << r.err;
    }
    result r = run({"start"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The specified service does not exist as an installed service.\n");
}

TEST_F(Program, InstallStartStopRemoveThroughTheFallback) {
    ASSERT_EQ(run({"install", install_.string()}).status, 0);
    EXPECT_NE(record().find("install_dir=" + install_.string() + "\n"), std::string::npos);
    EXPECT_NE(record().find("program=" + fs::canonical(VQXDNT_PROGRAM).string() + "\n"),
              std::string::npos);
    EXPECT_FALSE(alive(service_pid())); // installing does not start it

    ASSERT_EQ(run({"start"}).status, 0);
    long pid = service_pid();
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(status_file(), "RUNNING\n");
    // The engine opened its configuration in the installation folder and keeps its data,
    // archives and backups in the service's state folder.
    EXPECT_TRUE(fs::is_directory(state_ / "data"));
    EXPECT_TRUE(fs::exists(state_ / "cache" / "cache_fdb.dat"));
    EXPECT_FALSE(fs::exists(install_ / "data"));

    EXPECT_EQ(run({"start"}).status, 0);
    EXPECT_EQ(service_pid(), pid);

    ASSERT_EQ(run({"stop"}).status, 0);
    EXPECT_FALSE(alive(pid));
    EXPECT_EQ(status_file(), "STOPPED 0\n");
    EXPECT_EQ(run({"stop"}).status, 0);

    ASSERT_EQ(run({"remove"}).status, 0);
    EXPECT_FALSE(fs::exists(state_ / VQXDNT_RECORD_FILE));
    EXPECT_EQ(run({"remove"}).status, 0);
}

TEST_F(Program, InstallOverARunningServiceReplacesIt) {
    ASSERT_EQ(run({"install", install_.string()}).status, 0);
    ASSERT_EQ(run({"start"}).status, 0);
    long pid = service_pid();
    ASSERT_TRUE(alive(pid));

    ASSERT_EQ(run({"install"}).status, 0);
    EXPECT_FALSE(alive(pid));
    EXPECT_EQ(record().find("install_dir="), std::string::npos);
}

TEST_F(Program, EngineThatCannotOpenFailsTheStart) {
    // A folder where the configuration file should be: the engine cannot read it.
    fs::remove(install_ / "etc" / "vqxs.cfg");
    fs::create_directories(install_ / "etc" / "vqxs.cfg");
    ASSERT_EQ(run({"install", install_.string()}).status, 0);
    result r = run({"start"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The service has not been started.\n");
    EXPECT_EQ(status_file(), "STOPPED 1062\n");
}

TEST_F(Program, ConsoleRunsInTheProgramsFolderUntilInterrupted) {
    // A copy of the program: the console keeps its configuration and logs beside it.
    fs::path folder = dir_.path() / "console";
    fs::create_directories(folder);
    fs::path program = folder / "vqxdnt";
    fs::copy_file(VQXDNT_PROGRAM, program);
    fs::permissions(program, fs::perms::owner_all);
    write_config(folder / "vqxs.cfg");

    int in = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(inotify_add_watch(in, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE), 0);
    fs::path console_out = folder / "console.out";
    int out_fd = open(console_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out_fd, 0);
    pid_t pid = spawn(program.string(), {"console"}, -1, out_fd);
    close(out_fd);
    ASSERT_GT(pid, 0);

    // The engine is up when its log says so, and the console tells it once it listens.
    fs::path log = folder / "vqxs.log";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool up = false;
    for (int round = 0; round < 10000 && !up && std::chrono::steady_clock::now() < deadline;
         ++round) {
        up = slurp(log).find("start done") != std::string::npos &&
             slurp(console_out).find("vqxdnt: running, listening on 127.0.0.1:") !=
                 std::string::npos;
        if (up) break;
        pollfd p = {in, POLLIN, 0};
        if (poll(&p, 1, 1000) > 0) {
            char buf[4096];
            ssize_t n = read(in, buf, sizeof buf);
            (void)n;
        }
    }
    close(in);
    EXPECT_TRUE(up) << slurp(log) << slurp(console_out);
    EXPECT_NE(slurp(console_out).find("vqxdnt: log " + log.string() + " "), std::string::npos)
        << slurp(console_out);

    // A second console in the same folder names the first and leaves it and its log alone.
    std::string log_before = slurp(log);
    result second = run({"console"}, program.string());
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("a server already runs in " + folder.string() + " (pid " +
                              std::to_string(pid) + ", listening on 127.0.0.1:"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(slurp(log), log_before);

    kill(pid, SIGINT);
    EXPECT_EQ(wait_child(pid, k_run_limit_ms), 0);
    EXPECT_NE(slurp(log).find("shutdown done"), std::string::npos);
    std::string said = slurp(console_out);
    const std::string end = "; Ctrl+C stops it\nvqxdnt: stopping\nvqxdnt: stopped\n";
    EXPECT_TRUE(said.size() > end.size() &&
                said.compare(said.size() - end.size(), end.size(), end) == 0)
        << said;
    EXPECT_NE(slurp(log).find("config file <" + (folder / "vqxs.cfg").string() + ">"),
              std::string::npos);
}

} // namespace
