// The host's paths, usage and the service run with a scripted engine in place of libvqxs.so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"

namespace {

struct path_case {
    const char *name;
    int layout;
    const char *base;
    const char *config;
    const char *etc;
    const char *log;
    const char *data;
    const char *locale;
};

const path_case k_paths[] = {
    {"console", VQXDNT_LAYOUT_CONSOLE, "/opt/vqx", "/opt/vqx/vqxs.cfg", "/opt/vqx", "/opt/vqx",
     "/opt/vqx", "/opt/vqx"},
    {"service_dir", VQXDNT_LAYOUT_SERVICE, "/srv/vqx/", "/srv/vqx/etc/vqxs.cfg", "/srv/vqx/etc",
     "/srv/vqx/log", "/srv/vqx/data", "/srv/vqx/locale"},
    {"service_default", VQXDNT_LAYOUT_SERVICE, nullptr, "/etc/vqx/vqxs.cfg", "/etc/vqx",
     "/var/log/vqx", "/var/lib/vqx/data", "/var/lib/vqx/locale"},
    {"service_empty_dir", VQXDNT_LAYOUT_SERVICE, "", "/etc/vqx/vqxs.cfg", "/etc/vqx",
     "/var/log/vqx", "/var/lib/vqx/data", "/var/lib/vqx/locale"},
};

TEST(HostPaths, LayoutsGiveTheEngineItsFifteenPaths) {
    for (const auto &c : k_paths) {
        SCOPED_TRACE(c.name);
        vqxdnt_paths_t p;
        ASSERT_EQ(vqxdnt_paths_build(&p, c.layout, c.base), 0);
        EXPECT_STREQ(p.ptr[VQXS_PATH_CONFIG], c.config);
        EXPECT_STREQ(p.ptr[VQXS_PATH_ETC], c.etc);
        EXPECT_STREQ(p.ptr[VQXS_PATH_LOG], c.log);
        EXPECT_STREQ(p.ptr[VQXS_PATH_DATA], c.data);
        EXPECT_STREQ(p.ptr[VQXS_PATH_LOCALE], c.locale);
        for (int i = 0; i < VQXS_PATH_COUNT; ++i)
            EXPECT_NE(p.ptr[i][0], '\0') << i;
    }
    vqxdnt_paths_t p;
    ASSERT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_SERVICE, "/i"), 0);
    EXPECT_STREQ(p.ptr[VQXS_PATH_USER_SCREENS], "/i/user_screens");
    EXPECT_STREQ(p.ptr[VQXS_PATH_CAMERA], "/i/camera");
}

TEST(HostPaths, TooLongPathIsRefusedNotCut) {
    std::string base = "/" + std::string(250, 'a');
    vqxdnt_paths_t p;
    // Fits alone, but not with "/etc/vqxs.cfg" behind it.
    EXPECT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_SERVICE, base.c_str()), 206);
    std::string long_dir = "/" + std::string(300, 'b');
    EXPECT_EQ(vqxdnt_paths_build(&p, VQXDNT_LAYOUT_CONSOLE, long_dir.c_str()), 206);
}

TEST(HostUsage, NamesTheProgramAndTheVersion) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    ASSERT_NE(f, nullptr);
    vqxdnt_usage(f, "./vqxdnt");
    fclose(f);
    std::string text(buf, size);
    free(buf);
    EXPECT_EQ(
        text.rfind("vqxd - usluga systemowa WinNT, VQX 3.11.0\n\nWywolanie: ./vqxdnt [opcje]\n", 0),
        0u);
    EXPECT_NE(text.find("  install [<dir>] - zainstaluj jako usluge systemowa,\n"
                        "          opcjonalnie uzyj <dir> jako katalog instalacyjny\n"),
              std::string::npos);
    EXPECT_NE(text.find("  help - pokaz informacje o opcjach wywolania\n"), std::string::npos);
}

TEST(HostCodes, ExitStatusAndTexts) {
    const struct {
        int code;
        int status;
    } cases[] = {{0, 0}, {5, 5}, {255, 255}, {1062, 1}, {1460, 1}, {0x30000005, 1}, {-1, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(vqxdnt_exit_status(c.code), c.status) << c.code;
    EXPECT_EQ(vqxdnt_error_text(1062), "The service has not been started.");
    EXPECT_EQ(vqxdnt_error_text(1460),
              "This operation returned because the timeout period expired.");
    EXPECT_EQ(vqxdnt_error_text(4242), "unknown error code 4242");
}

// A scripted engine: each open answers the next result of the script and may ask for a
// restart or trigger the stop, as the engine and the service manager would.
struct script_step {
    int open_result;
    bool ask_restart; // the engine calls the restart callback right after this open
    bool stop_after;  // the manager's stop arrives after this open
};

struct fake_engine {
    std::vector<script_step> script;
    size_t opens = 0;
    int open_handles = 0;
    int closes = 0;
    std::vector<std::string> configs;
    int stop_write_fd = -1;
    void (*restart)(void) = nullptr;
};

fake_engine *g_fake = nullptr;

int fake_open(vqxs_handle_t *out, const vqxs_host_sink_t *, const vqxs_open_params_t *params,
              uint8_t *) {
    fake_engine &f = *g_fake;
    EXPECT_LT(f.opens, f.script.size());
    if (f.opens >= f.script.size()) return 0x30000005;
    script_step step = f.script[f.opens++];
    f.configs.push_back(params->paths[VQXS_PATH_CONFIG]);
    EXPECT_EQ(params->service, 1);
    EXPECT_EQ(params->user, nullptr);
    f.restart = params->restart_callback;
    if (step.stop_after) {
        char c = 's';
        EXPECT_EQ(write(f.stop_write_fd, &c, 1), 1);
    }
    if (step.open_result != 0) return step.open_result;
    if (step.ask_restart && f.restart != nullptr) f.restart();
    ++f.open_handles;
    *out = reinterpret_cast<vqxs_handle_t>(&f);
    return 0;
}

int fake_close(vqxs_handle_t handle, const vqxs_host_sink_t *) {
    EXPECT_EQ(handle, reinterpret_cast<vqxs_handle_t>(g_fake));
    --g_fake->open_handles;
    ++g_fake->closes;
    return 0;
}

int fake_get_error(int *, int *, int *, const char **text) {
    if (text != nullptr) *text = "cannot read the configuration";
    return 0x30000005;
}

const vqxdnt_engine_t k_fake = {fake_open, fake_close, fake_get_error};

struct reported {
    std::vector<std::pair<int, int>> states;
};

int record_state(void *ctx, int state, int code) {
    static_cast<reported *>(ctx)->states.push_back({state, code});
    return 0;
}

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
    EXPECT_EQ(reported_.states, (state_list{{VQXDNT_START_PENDING, 0},
                                            {VQXDNT_RUNNING, 0},
                                            {VQXDNT_STOP_PENDING, 0},
                                            {VQXDNT_STOPPED, 0}}));
}

TEST_F(ServiceRun, RestartRequestReopensTheEngineWhileRunning) {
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
    EXPECT_EQ(fake_.closes, 1);
    EXPECT_EQ(fake_.open_handles, 0);
    EXPECT_EQ(reported_.states.back(), (std::pair<int, int>{VQXDNT_STOPPED, 1062}));
}

TEST_F(ServiceRun, ConsoleRunsUntilStopAndPrintsTheEngineReason) {
    fake_.script = {{0, false, true}};
    EXPECT_EQ(vqxdnt_console(&k_fake, "/opt/vqx", fds_[0]), 0);
    EXPECT_EQ(fake_.configs, std::vector<std::string>{"/opt/vqx/vqxs.cfg"});
    EXPECT_EQ(fake_.restart, nullptr);
    EXPECT_EQ(fake_.closes, 1);

    fake_engine failing;
    failing.script = {{0x30000005, false, false}};
    g_fake = &failing;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vqxdnt_console(&k_fake, "/opt/vqx", fds_[0]), 1062);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read the configuration\n");
    EXPECT_EQ(failing.closes, 0);
}

} // namespace
