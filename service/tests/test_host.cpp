// The host's paths, usage and the service run with a scripted engine in place of libvqxs.so.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "peers.h"
#include "vqx_test.h"

namespace {

// One row holds the input of vqxdnt_paths_build (layout, base, state) and the paths expected from
// it. A base or state of nullptr or "" means none was given.
struct path_case {
    const char *name;
    int layout;
    const char *base;
    const char *state; // the service's state folder
    const char *config;
    const char *etc;
    const char *log;
    const char *locale;
    // The engine's working data, the archives and the backups.
    const char *cache;
    const char *data;
    const char *backup;
};

// The service_dir row ends both its base and its state folder with a slash and the
// service_dir_no_state row does not. Both expect single slashes in the results, so "/srv/vqx/" and
// "/srv/vqx" must give the same "/srv/vqx/etc".
const path_case k_paths[] = {
    // The console's run folder holds everything (the run command's run/).
    {"console", VQXDNT_LAYOUT_CONSOLE, "/opt/vqx", "/var/lib/s", "/opt/vqx/vqxs.cfg", "/opt/vqx",
     "/opt/vqx", "/opt/vqx", "/opt/vqx", "/opt/vqx", "/opt/vqx"},
    // A service keeps its state in its state folder, not in the installation folder.
    {"service_dir", VQXDNT_LAYOUT_SERVICE, "/srv/vqx/", "/var/lib/s/", "/srv/vqx/etc/vqxs.cfg",
     "/srv/vqx/etc", "/srv/vqx/log", "/srv/vqx/locale", "/var/lib/s/cache", "/var/lib/s/data",
     "/var/lib/s/backup"},
    {"service_default", VQXDNT_LAYOUT_SERVICE, nullptr, "/var/lib/s", "/etc/vqx/vqxs.cfg",
     "/etc/vqx", "/var/log/vqx", "/var/lib/vqx/locale", "/var/lib/s/cache", "/var/lib/s/data",
     "/var/lib/s/backup"},
    // Without a state folder of its own: the system's default place.
    {"service_empty_dir", VQXDNT_LAYOUT_SERVICE, "", nullptr, "/etc/vqx/vqxs.cfg", "/etc/vqx",
     "/var/log/vqx", "/var/lib/vqx/locale", "/var/lib/vqx/cache", "/var/lib/vqx/data",
     "/var/lib/vqx/backup"},
    {"service_dir_no_state", VQXDNT_LAYOUT_SERVICE, "/srv/vqx", "", "/srv/vqx/etc/vqxs.cfg",
     "/srv/vqx/etc", "/srv/vqx/log", "/srv/vqx/locale", "/var/lib/vqx/cache", "/var/lib/vqx/data",
     "/var/lib/vqx/backup"},
};

TEST(HostPaths, LayoutsGiveTheEngineItsFifteenPaths) {
    // The rows without a state folder read the system's default, not the caller's environment.
    const char *env = getenv(VQXDNT_ENV_STATE_DIR);
    // A copy is kept because the pointer from getenv may no longer be valid once the variable is
    // changed. Afterwards env is used just to tell whether the variable was set.
    const std::string saved = env != nullptr ? env : "";
    unsetenv(VQXDNT_ENV_STATE_DIR);
    for (const auto &c : k_paths) {
        SCOPED_TRACE(c.name);
        vqxdnt_paths_t p;
        ASSERT_EQ(vqxdnt_paths_build(&p, c.layout, c.base, c.state), 0);
        EXPECT_STREQ(p.ptr[VQXS_PATH_CONFIG], c.config);
        EXPECT_STREQ(p.ptr[VQXS_PATH_ETC], c.etc);
        EXPECT_STREQ(p.ptr[VQXS_PATH_LOG], c.log);
        EXPECT_STREQ(p.ptr[VQXS_PATH_LOCALE], c.locale);
        EXPECT_STREQ(p.ptr[VQXS_PATH_CACHE], c.cache);
        EXPECT_STREQ(p.ptr[VQXS_PATH_DATA], c.data);
        EXPECT_STREQ(p.ptr[VQXS_PATH_BACKUP], c.backup);
        // The table has columns for seven of the paths. This loop makes sure that the others are
        // filled in too, without checking their values.
        for (int i = 0; i < VQXS_PATH_COUNT; ++i)
            EXPECT_NE(p.ptr[i][0], '\0') << i;
    }
    vqxdnt_paths_t p;
    // The console's web folders are its folder's "www" and "images", not the folder itself.
    ASSERT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_CONSOLE, "/opt/vqx/"), 0);
    EXPECT_STREQ(p.ptr[VQXS_PATH_WWW], "/opt/vqx/www");
    EXPECT_STREQ(p.ptr[VQXS_PATH_IMAGES], "/opt/vqx/images");
    EXPECT_STREQ(p.ptr[VQXS_PATH_USER_SCREENS], "/opt/vqx");
    // The service gives user screens a folder of their own below the base, while the console above
    // uses the base itself.
    ASSERT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_SERVICE, "/i"), 0);
    EXPECT_STREQ(p.ptr[VQXS_PATH_USER_SCREENS], "/i/user_screens");
    EXPECT_STREQ(p.ptr[VQXS_PATH_CAMERA], "/i/camera");
    // The service's environment names its state folder.
    setenv(VQXDNT_ENV_STATE_DIR, "/run/st/", 1);
    // No state folder is passed here, so it comes from the variable. Its trailing slash must not
    // be doubled: "/run/st/" gives "/run/st/data".
    ASSERT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_SERVICE, "/i"), 0);
    EXPECT_STREQ(p.ptr[VQXS_PATH_DATA], "/run/st/data");
    if (env != nullptr)
        setenv(VQXDNT_ENV_STATE_DIR, saved.c_str(), 1);
    else
        unsetenv(VQXDNT_ENV_STATE_DIR);
}

TEST(HostPaths, TooLongPathIsRefusedNotCut) {
    // The slash and 250 letters make 251 characters. The 13 of "/etc/vqxs.cfg" bring the
    // configuration path to 264, which must be refused with 206 and not shortened to some other
    // path.
    std::string base = "/" + std::string(250, 'a');
    vqxdnt_paths_t p;
    // Fits alone, but not with "/etc/vqxs.cfg" behind it.
    EXPECT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_SERVICE, base.c_str()), 206);
    // With 301 characters this folder is too long by itself, before a file name is added.
    std::string long_dir = "/" + std::string(300, 'b');
    EXPECT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_CONSOLE, long_dir.c_str()), 206);
}

TEST(HostUsage, NamesTheProgramTheVersionAndWhatTheHostDoesHere) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    ASSERT_NE(f, nullptr);
    vqxdnt_usage(f, "./vqxdnt");
    // buf and size are valid only once the stream is flushed or closed, so the text is read after
    // fclose. The buffer then belongs to the caller and is freed once it has been copied.
    fclose(f);
    std::string text(buf, size);
    free(buf);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // and leaves the rest to the loop below.
    EXPECT_EQ(
        text.rfind("vqxdnt - host of the VQX server, VQX 3.11.0\n\nUsage: ./vqxdnt [command]\n", 0),
        0u);
    for (const char *part :
         {"systemd", "fallback manager", "  install [<dir>]", "  remove ", "  start ", "  stop ",
          "  console ", "vqxs.log", "  help, --help     show this text\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Nothing of another system's service manager.
    EXPECT_EQ(text.find("WinNT"), std::string::npos);
}

// A listening socket of this process on a free loopback port, closed with the record.
struct test_listener {
    // Stays -1 when no socket could be made. A value of 0 or more means that the socket is bound
    // and listening, and that port is set.
    int fd = -1;
    unsigned port = 0;
    // bind_loopback stores the port it got in p. If listen fails, the descriptor is closed and
    // reset, so that a half-made socket never looks like a listener and the destructor does not
    // close it twice.
    explicit test_listener(int family = AF_INET) {
        uint16_t p = 0;
        fd = vqx_test::bind_loopback(SOCK_STREAM, family == AF_INET6, &p);
        if (fd >= 0 && listen(fd, 4) != 0) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0) port = p;
    }
    ~test_listener() {
        if (fd >= 0) close(fd);
    }
};

TEST(HostListening, NamesThisProcesssListeningSocketsOnly) {
    // The test process may already have listening sockets of its own, so the test compares what
    // was added since this first list.
    std::vector<std::string> before;
    ASSERT_EQ(vqxdnt_listening(0, &before), 0);

    test_listener v4;
    ASSERT_GE(v4.fd, 0);
    test_listener v6(AF_INET6); // may be missing where IPv6 is off
    // A connected socket is not a listener.
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(v4.port));
    // This succeeds without an accept, because the kernel completes the connection in the
    // listener's backlog.
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    vqx_test::temp_dir dir{"vqxdnt-listen-"};
    std::string unix_path = (dir.path() / "s").string();
    int local = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    snprintf(un.sun_path, sizeof un.sun_path, "%s", unix_path.c_str());
    ASSERT_EQ(bind(local, reinterpret_cast<sockaddr *>(&un), sizeof un), 0);
    ASSERT_EQ(listen(local, 1), 0);

    std::vector<std::string> found;
    ASSERT_EQ(vqxdnt_listening(0, &found), 0);
    // The filter keeps the order of found, so the comparison below checks the order of the list as
    // well as its entries.
    std::vector<std::string> added;
    for (const std::string &a : found)
        if (std::find(before.begin(), before.end(), a) == before.end()) added.push_back(a);
    std::vector<std::string> expected;
    std::string v4_text = "127.0.0.1:" + std::to_string(v4.port);
    std::string v6_text = "[::1]:" + std::to_string(v6.port);
    if (v6.fd >= 0 && v6.port < v4.port) expected.push_back(v6_text);
    expected.push_back(v4_text);
    if (v6.fd >= 0 && v6.port >= v4.port) expected.push_back(v6_text);
    expected.push_back("unix:" + unix_path);
    EXPECT_EQ(added, expected);

    close(client);
    close(local);
    // Another process's table is read the same way; a process that is gone has none.
    ASSERT_EQ(vqxdnt_listening(getpid(), &found), 0);
    EXPECT_NE(std::find(found.begin(), found.end(), v4_text), found.end());
    // Linux gives out no pid this high, so no such process exists. found still holds the entries
    // of the call before, so the empty result also shows that the call clears the list.
    EXPECT_EQ(vqxdnt_listening(INT32_MAX, &found), 0);
    EXPECT_TRUE(found.empty());
}

TEST(HostCodes, ExitStatusAndTexts) {
    // A process's exit status keeps eight bits. Codes from 0 to 255 pass unchanged and the others
    // become 1; cut to eight bits, 1062 would read as 38 and 0x30000005 as 5.
    const struct {
        int code;
        int status;
    } cases[] = {{0, 0}, {5, 5}, {255, 255}, {1062, 1}, {1460, 1}, {0x30000005, 1}, {-1, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(vqxdnt_exit_status(c.code), c.status) << c.code;
    EXPECT_EQ(vqxdnt_error_text(1062), "The service has not been started.");
    EXPECT_EQ(vqxdnt_error_text(1460), "Connection timed out");
    EXPECT_EQ(vqxdnt_error_text(4242), "unknown error code 4242");
}

// A scripted engine: each open answers the next result of the script and may ask for a
// restart or trigger the stop, as the engine and the service manager would.
struct script_step {
    // A value other than 0 makes the open fail with that code. ask_restart is then ignored, but
    // stop_after still takes effect.
    int open_result;
    bool ask_restart; // the engine calls the restart callback right after this open
    bool stop_after;  // the manager's stop arrives after this open
};

// Stands for the engine and counts what the host does with it. opens is also the index of the next
// script step, and open_handles must be back at 0 when a run ends.
struct fake_engine {
    std::vector<script_step> script;
    size_t opens = 0;
    int open_handles = 0;
    int closes = 0;
    std::vector<std::string> configs;
    // The write end of the fixture's pipe; a byte written here is the stop request that the host
    // sees on the read end.
    int stop_write_fd = -1;
    // The callback given to the latest open. The service passes one, the console passes nullptr.
    void (*restart)(void) = nullptr;
    // As the engine does: names its files to the host's sink, listens while open.
    bool listens = false;
    // Lives from a successful open to the close, and only when listens is set.
    std::unique_ptr<test_listener> listener;
};

// The size passed to the sink counts the terminating NUL, so an empty text has size 1. Without a
// sink the event is dropped.
void send_event(const vqxs_host_sink_t *sink, int event, const std::string &text) {
    if (sink == nullptr) return;
    EXPECT_EQ(sink->callback(sink->user_data, VQXS_HOST_EVENT_KIND, event,
                             static_cast<uint32_t>(text.size() + 1), text.c_str()),
              0);
}

// The open call carries no context of the test, so the engine functions find their fake through
// this pointer. SetUp sets it and TearDown clears it.
fake_engine *g_fake = nullptr;

int fake_open(vqxs_handle_t *out, const vqxs_host_sink_t *sink, const vqxs_open_params_t *params,
              uint8_t *) {
    fake_engine &f = *g_fake;
    // EXPECT records the failure but does not leave the function. The check after it prevents a
    // read past the script and fails the open, which ends the run instead of letting it reopen for
    // ever.
    EXPECT_LT(f.opens, f.script.size());
    if (f.opens >= f.script.size()) return 0x30000005;
    script_step step = f.script[f.opens++];
    f.configs.push_back(params->paths[VQXS_PATH_CONFIG]);
    std::string log_dir = params->paths[VQXS_PATH_LOG];
    send_event(sink, VQXS_EVENT_CONFIG_READ, params->paths[VQXS_PATH_CONFIG]);
    send_event(sink, VQXS_EVENT_LOG_OPEN, log_dir + "/vqxs.log");
    // A failed open has named its configuration and its log by now, but reports neither a database
    // nor a finished start.
    if (step.open_result == 0) {
        send_event(sink, VQXS_EVENT_DB_OPEN,
                   std::string(params->paths[VQXS_PATH_DATA]) + "/cache_fdb.dat");
        send_event(sink, VQXS_EVENT_START_DONE, "");
        if (f.listens) f.listener = std::make_unique<test_listener>();
    }
    EXPECT_EQ(params->service, 1);
    EXPECT_EQ(params->user, nullptr);
    f.restart = params->restart_callback;
    // The byte is written before the open returns and waits in the pipe until the host looks, so
    // the tests need no second thread and no delay.
    if (step.stop_after) {
        char c = 's';
        EXPECT_EQ(write(f.stop_write_fd, &c, 1), 1);
    }
    // A failed open hands out no handle and leaves open_handles alone, so the host must not call
    // close for it.
    if (step.open_result != 0) return step.open_result;
    // The request comes while the open is still running and the host has no handle yet. It has to
    // be remembered and acted on once the open has returned.
    if (step.ask_restart && f.restart != nullptr) f.restart();
    ++f.open_handles;
    *out = reinterpret_cast<vqxs_handle_t>(&f);
    return 0;
}

// Checks that the host gives back the very handle it got from fake_open, then ends what that open
// began.
int fake_close(vqxs_handle_t handle, const vqxs_host_sink_t *) {
    EXPECT_EQ(handle, reinterpret_cast<vqxs_handle_t>(g_fake));
    g_fake->listener.reset();
    --g_fake->open_handles;
    ++g_fake->closes;
    return 0;
}

// The text is a literal and stays valid after the call. The numeric results are left untouched.
int fake_get_error(int *, int *, int *, const char **text) {
    if (text != nullptr) *text = "cannot read the configuration";
    return 0x30000005;
}

const vqxdnt_engine_t k_fake = {fake_open, fake_close, fake_get_error};

struct reported {
    std::vector<std::pair<int, int>> states;
};

// ctx is the reported record of the fixture. Each report is appended, so the tests can compare the
// whole sequence, repeats included.
int record_state(void *ctx, int state, int code) {
    static_cast<reported *>(ctx)->states.push_back({state, code});
    return 0;
}

// Each test gets a new pipe, script and list of states, so a stop byte left unread in one test
// cannot stop the next.
class ServiceRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds_), 0);
        fake_.stop_write_fd = fds_[1];
        g_fake = &fake_;
    }
    void TearDown() override {
        g_fake = nullptr;
        close(fds_[0]);
        close(fds_[1]);
    }
    // Runs the service in the calling thread and returns when it has ended. The script must
    // therefore lead to a stop or to a failed open, or the test would hang.
    int run(const char *install_dir) {
        vqxdnt_reporter_t r{record_state, &reported_};
        return vqxdnt_service_main(&k_fake, &r, fds_[0], install_dir);
    }
    int fds_[2] = {-1, -1};
    fake_engine fake_;
    reported reported_;
};

using state_list = std::vector<std::pair<int, int>>;

TEST_F(ServiceRun, RunsUntilStopAndClosesTheEngineOnce) {
    fake_.script = {{0, false, true}};
    EXPECT_EQ(run("/srv/vqx"), 0);
    EXPECT_EQ(fake_.opens, 1u);
    EXPECT_EQ(fake_.closes, 1);
    EXPECT_EQ(fake_.open_handles, 0);
    EXPECT_EQ(fake_.configs, std::vector<std::string>{"/srv/vqx/etc/vqxs.cfg"});
    EXPECT_NE(fake_.restart, nullptr);
    // The stop is already waiting when the open returns, yet RUNNING must still be reported before
    // STOP_PENDING.
    EXPECT_EQ(reported_.states, (state_list{{VQXDNT_START_PENDING, 0},
                                            {VQXDNT_RUNNING, 0},
                                            {VQXDNT_STOP_PENDING, 0},
                                            {VQXDNT_STOPPED, 0}}));
}

TEST_F(ServiceRun, RestartRequestReopensTheEngineWhileRunning) {
    // The first two opens each ask for a restart and the third brings the stop, which makes three
    // opens, each with its own close.
    fake_.script = {{0, true, false}, {0, true, false}, {0, false, true}};
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(fake_.opens, 3u);
    EXPECT_EQ(fake_.closes, 3);
    EXPECT_EQ(fake_.open_handles, 0);
    // No installation directory: the system's default places.
    EXPECT_EQ(fake_.configs[0], "/etc/vqx/vqxs.cfg");
    // The service never leaves RUNNING between the reopenings.
    EXPECT_EQ(reported_.states, (state_list{{VQXDNT_START_PENDING, 0},
                                            {VQXDNT_RUNNING, 0},
                                            {VQXDNT_RUNNING, 0},
                                            {VQXDNT_RUNNING, 0},
                                            {VQXDNT_STOP_PENDING, 0},
                                            {VQXDNT_STOPPED, 0}}));
}

TEST_F(ServiceRun, EngineThatCannotOpenStopsTheServiceWith1062) {
    // No stop is sent here; the failed open alone must end the run. The engine's own code is
    // replaced by 1062, and RUNNING is never reported.
    fake_.script = {{0x30000005, false, false}};
    EXPECT_EQ(run("/srv/vqx"), 1062);
    EXPECT_EQ(fake_.closes, 0);
    EXPECT_EQ(
        reported_.states,
        (state_list{{VQXDNT_START_PENDING, 0}, {VQXDNT_STOP_PENDING, 0}, {VQXDNT_STOPPED, 1062}}));
}

TEST_F(ServiceRun, FailedReopenAfterRestartStopsWithoutClosingTwice) {
    fake_.script = {{0, true, false}, {0x30000005, false, false}};
    EXPECT_EQ(run("/srv/vqx"), 1062);
    EXPECT_EQ(fake_.opens, 2u);
    // This close belongs to the first open, whose handle is given back before the engine is opened
    // again. The second open gave no handle.
    EXPECT_EQ(fake_.closes, 1);
    EXPECT_EQ(fake_.open_handles, 0);
    EXPECT_EQ(reported_.states.back(), (std::pair<int, int>{VQXDNT_STOPPED, 1062}));
}

TEST_F(ServiceRun, ConsoleTellsTheStartTheAddressesAndTheStop) {
    vqx_test::temp_dir dir{"vqxdnt-console-"};
    std::string folder = dir.path().string();
    fake_.script = {{0, false, true}};
    fake_.listens = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(vqxdnt_console(&k_fake, folder.c_str(), fds_[0]), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fake_.configs, std::vector<std::string>{folder + "/vqxs.cfg"});
    EXPECT_EQ(fake_.restart, nullptr);
    EXPECT_EQ(fake_.closes, 1);

    // The port printed is the one the engine listened on, found once the open returned.
    ASSERT_EQ(fake_.listener, nullptr);
    // The text ends just before the port, which is picked anew for each run. What follows the port
    // is looked for separately below.
    std::string expected = "vqxdnt: starting the server in " + folder + " (pid " +
                           std::to_string(getpid()) +
                           ")\n"
                           "vqxdnt: configuration " +
                           folder +
                           "/vqxs.cfg\n"
                           "vqxdnt: log " +
                           folder +
                           "/vqxs.log (the full record of the run)\n"
                           "vqxdnt: main database " +
                           folder +
                           "/cache_fdb.dat\n"
                           "vqxdnt: running, listening on 127.0.0.1:";
    EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
    EXPECT_NE(out.find("; Ctrl+C stops it\nvqxdnt: stopping\nvqxdnt: stopped\n"), std::string::npos)
        << out;
    // The lock is free again and names no server.
    EXPECT_EQ(vqx_test::read_file(dir.path() / VQXDNT_CONSOLE_LOCK), "");
}

TEST_F(ServiceRun, ConsolePrintsTheEngineReasonAndWhereTheLogIs) {
    fake_.script = {{0x30000005, false, false}};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // A folder where no lock file can be made: the engine says what it cannot do.
    EXPECT_EQ(vqxdnt_console(&k_fake, "/nonexistent/vqx", fds_[0]), 1062);
    // Standard output is captured as well, to show that a failed start never claims to be running.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vqxdnt: the server did not start: cannot read the configuration\n"
              "vqxdnt: more in the log /nonexistent/vqx/vqxs.log\n");
    EXPECT_EQ(out.find("running"), std::string::npos);
    EXPECT_EQ(fake_.closes, 0);
}

TEST_F(ServiceRun, SecondConsoleInTheSameFolderLeavesTheFirstAlone) {
    vqx_test::temp_dir dir{"vqxdnt-console-"};
    std::filesystem::path lock_path = dir.path() / VQXDNT_CONSOLE_LOCK;
    // The first line is the pid of the server, the second its addresses separated by spaces. The
    // message below joins the addresses with a comma and a space.
    const std::string held = "4242\n127.0.0.1:41060 127.0.0.1:41061\n";
    std::ofstream(lock_path) << held;
    int first = open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(first, 0);
    // An flock belongs to the open file and not to the process. The console's own open of the same
    // file therefore conflicts with this one, and a single process can play both servers.
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);

    // The refused runs must leave this single step unused; the last run of the test takes it.
    fake_.script = {{0, false, true}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(vqxdnt_console(&k_fake, dir.path().c_str(), fds_[0]), 1056);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vqxdnt: a server already runs in " + dir.path().string() +
                  " (pid 4242, listening on 127.0.0.1:41060, 127.0.0.1:41061); it was left "
                  "alone\n");
    EXPECT_EQ(fake_.opens, 0u);
    // The refused console must not empty or rewrite the file, which still describes the first
    // server.
    EXPECT_EQ(vqx_test::read_file(lock_path), held);

    // Still starting: no addresses yet.
    std::ofstream(lock_path) << "4242\n";
    // The write above replaced the text within the same file, so the lock held through first still
    // applies.
    testing::internal::CaptureStderr();
    EXPECT_EQ(vqxdnt_console(&k_fake, dir.path().c_str(), fds_[0]), 1056);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(pid 4242, still starting)"),
              std::string::npos);
    // Closing the descriptor releases the lock, while the old "4242" stays in the file. The next
    // run must go by the lock and not by that text.
    close(first);

    // Once the first has gone, the folder is free.
    EXPECT_EQ(vqxdnt_console(&k_fake, dir.path().c_str(), fds_[0]), 0);
    EXPECT_EQ(fake_.opens, 1u);
}

} // namespace
