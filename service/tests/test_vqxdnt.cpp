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
#include <regex>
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
    // The console's web folders are made with it in a folder that has none.
    EXPECT_TRUE(fs::is_directory(folder / "www"));
    EXPECT_TRUE(fs::is_directory(folder / "images"));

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

// The web server of a console in the folder the run command prepares, with the programs and
// icons it copies there, over HTTP with the demo's web account and over HTTPS without web
// accounts (where any browser gets a session): the engine's own files in that folder are never
// served, with a session or without, and the pages' icons load.
class ConsoleWeb : public Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        // The source folder, from the link to this folder's tests/data beside the program.
        fs::path data(VQX_TEST_DATA_DIR);
        if (fs::is_symlink(data)) data = fs::read_symlink(data);
        source_ = data.parent_path().parent_path().parent_path();
        ASSERT_TRUE(fs::exists(source_ / "scripts" / "run")) << source_;
        folder_ = dir_.path() / "run";
        result r = run({source_.string() + "/scripts/run", "--prepare-only", folder_.string()},
                       "/bin/bash");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // What the run command copies beside the configuration.
        const fs::path build = fs::path(VQXDNT_PROGRAM).parent_path().parent_path();
        fs::copy_file(VQXDNT_PROGRAM, folder_ / "vqxdnt");
        for (const char *lib : {"libvqxs.so", "libvqx_tls.so"})
            fs::copy_file(build / "server" / "core" / lib, folder_ / lib);
        fs::create_directories(folder_ / "images");
        for (const auto &e : fs::directory_iterator(source_ / "server" / "web" / "images"))
            if (e.path().extension() == ".png")
                fs::copy_file(e.path(), folder_ / "images" / e.path().filename());
        // The ports the script found free may be taken by now by another test's server: the
        // web server, the access point and the local endpoint take ports the system chooses,
        // the Modbus/TCP slave stays off.
        std::string cfg = slurp(folder_ / "vqxs.cfg");
        cfg = std::regex_replace(cfg, std::regex("(\n/www2\n(?:[^/][^\n]*\n)*?)port [0-9]+\n"),
                                 "$1port 0\n");
        cfg = std::regex_replace(cfg, std::regex("\n/mbs\nenable 1\n"), "\n/mbs\nenable 0\n");
        cfg = std::regex_replace(cfg, std::regex("\n\"inet:tcp/127\\.0\\.0\\.1/[0-9]+\" \"\"\n"),
                                 "\n\"inet:tcp/127.0.0.1/0\" \"\"\n",
                                 std::regex_constants::format_first_only);
        std::ofstream(folder_ / "vqxs.cfg") << cfg << "/access\nlocal_port 0\n";
        password_ = slurp(folder_ / "demo-password");
        while (!password_.empty() && password_.back() == '\n')
            password_.pop_back();
    }
    void TearDown() override {
        stop();
        Program::TearDown();
    }

    // Starts the console; the web server's ports from the log (0 when not there).
    bool start() {
        log_mark_ = slurp(folder_ / "vqxs.log").size();
        int out_fd = open((dir_.path() / "console.out").c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out_fd < 0) return false;
        pid_ = spawn((folder_ / "vqxdnt").string(), {"console"}, out_fd, out_fd);
        close(out_fd);
        if (pid_ <= 0) return false;
        const std::regex listening("www: listening on port ([0-9]+)(, HTTPS port ([0-9]+))?");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int round = 0; round < 600 && std::chrono::steady_clock::now() < deadline; ++round) {
            const std::string log = slurp(folder_ / "vqxs.log").substr(log_mark_);
            const std::string said = slurp(dir_.path() / "console.out");
            std::smatch m;
            if (said.find("vqxdnt: running, listening on ") != std::string::npos &&
                std::regex_search(log, m, listening)) {
                http_ = m[1].str();
                https_ = m[3].matched ? m[3].str() : "";
                return true;
            }
            if (!alive(pid_)) return false;
            usleep(100000);
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGINT);
        EXPECT_EQ(wait_child(pid_, k_run_limit_ms), 0);
        pid_ = -1;
    }

    struct answer {
        int status = 0;
        std::string body;
    };
    // curl of a path of the web server: scheme and port, the jar of one browser, more options.
    answer get(const std::string &base, const std::string &path, const std::string &jar,
               std::vector<std::string> extra = {}) {
        const fs::path body = dir_.path() / "body";
        fs::remove(body);
        std::vector<std::string> args = {"-s",
                                         "-k",
                                         "--path-as-is",
                                         "--max-time",
                                         "20",
                                         "-o",
                                         body.string(),
                                         "-w",
                                         "%{http_code}",
                                         "-b",
                                         (dir_.path() / jar).string(),
                                         "-c",
                                         (dir_.path() / jar).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(base + path);
        result r = run(args, "/usr/bin/curl");
        answer a;
        a.status = atoi(r.out.c_str());
        a.body = slurp(body);
        return a;
    }

    // What the folder holds of the engine and its run: every one a file a browser must never
    // get, by any of the names that reach the static files.
    void expect_no_engine_file(const std::string &base, const std::string &jar) {
        for (const char *f : {"vqxs.cfg", "vqx_www.pem", "cache_fdb.dat", "vqxs.log", "libvqxs.so"})
            ASSERT_TRUE(fs::exists(folder_ / f)) << f;
        for (const char *f :
             {"vqxs.cfg", "vqx_www.pem", "cache_fdb.dat", "vqxs.log", "pvar.dat", "libvqxs.so",
              "libvqx_tls.so", "vqxdnt", "demo-password", "vqxdnt.lock", "www/vqx_www.pem"}) {
            if (!fs::exists(folder_ / f)) continue;
            const std::string content = slurp(folder_ / f);
            if (content.empty()) continue;
            for (const std::string &path :
                 {"/" + std::string(f), "/run/" + std::string(f), "/run\\" + std::string(f),
                  "/images/../" + std::string(f), "/temp/../" + std::string(f)}) {
                answer a = get(base, path, jar);
                // A name without a dot is a page's; any other gets no page either.
                if (strchr(f, '.') != nullptr) {
                    EXPECT_NE(a.status, 200) << base << path;
                }
                EXPECT_EQ(a.body.find(content.substr(0, 64)), std::string::npos) << base << path;
            }
        }
    }
    // The start page's icons load (their names begin with the images folder's name), and no
    // folder of the run's is a user screen.
    void expect_icons_and_no_screens(const std::string &base, const std::string &jar) {
        answer page = get(base, "/", jar);
        ASSERT_EQ(page.status, 200) << page.body;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page.body, m, std::regex("src='([^']*icon_info\\.png)'")))
            << page.body;
        answer icon = get(base, "/" + m[1].str(), jar);
        EXPECT_EQ(icon.status, 200) << m[1].str();
        EXPECT_EQ(icon.body, slurp(folder_ / "images" / "icon_info.png")) << m[1].str();
        EXPECT_EQ(page.body.find("user_screen.html?page="), std::string::npos) << page.body;
    }

    fs::path source_;
    fs::path folder_;
    std::string password_;
    pid_t pid_ = -1;
    size_t log_mark_ = 0;
    std::string http_;
    std::string https_;
};

TEST_F(ConsoleWeb, RunFolderServesNoEngineFileOverHttpOrHttps) {
    // A key in the folder as well, where a console kept its certificate before it had a www
    // folder.
    std::string out;
    const fs::path key = dir_.path() / "key.pem";
    const fs::path cert = dir_.path() / "cert.pem";
    result made = run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                       "-out", cert.string(), "-days", "30", "-subj", "/CN=127.0.0.1"},
                      "/usr/bin/openssl");
    ASSERT_EQ(made.status, 0) << made.err;
    fs::create_directories(folder_ / "www");
    for (const fs::path &pem : {folder_ / "vqx_www.pem", folder_ / "www" / "vqx_www.pem"})
        std::ofstream(pem) << slurp(cert) << slurp(key);

    // As prepared: plain HTTP, the web account "web".
    ASSERT_TRUE(start()) << slurp(dir_.path() / "console.out");
    const std::string http = "http://127.0.0.1:" + http_;
    expect_no_engine_file(http, "none.jar");
    answer page = get(http, "/login.html", "web.jar");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.body, m, std::regex("name='token' value='([^']*)'")));
    get(http, "/authorize", "web.jar",
        {"--data-urlencode", "data1=web", "--data-urlencode", "data2=" + password_,
         "--data-urlencode", "token=" + m[1].str()});
    expect_icons_and_no_screens(http, "web.jar");
    expect_no_engine_file(http, "web.jar");
    stop();

    // HTTPS, and no web account: the login page gives every browser a session.
    std::string cfg = slurp(folder_ / "vqxs.cfg");
    cfg = std::regex_replace(cfg, std::regex("\nrights e\n"), "\nrights w\n");
    cfg = std::regex_replace(cfg, std::regex("\nssl 0\n"), "\nssl 1\nport_ssl 0\n");
    std::ofstream(folder_ / "vqxs.cfg") << cfg;
    ASSERT_TRUE(start()) << slurp(dir_.path() / "console.out");
    ASSERT_FALSE(https_.empty()) << slurp(folder_ / "vqxs.log").substr(log_mark_);
    const std::string https = "https://127.0.0.1:" + https_;
    expect_no_engine_file(https, "none2.jar");
    EXPECT_EQ(get(https, "/login.html", "open.jar").status, 302);
    expect_icons_and_no_screens(https, "open.jar");
    expect_no_engine_file(https, "open.jar");
}

} // namespace
