#include "core/server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "devices/registry.h"
#include "engine_home.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using namespace engine_test;
using vqx_test::count_of;

namespace {

int call13(vqxs::main &srv) {
    pbuf_t rep;
    pbuf_init(&rep);
    int rc = admin_call(srv, 13, &rep);
    pbuf_free(&rep);
    return rc;
}

TEST(ServerTest, OpenRunsTheSequenceAndCloseEndsIt) {
    engine_home home;
    host_log host;
    vqxs_host_sink_t sink{record_event, &host};
    auto srv = std::make_unique<vqxs::main>();
    uint8_t rights = 0xAA;
    ASSERT_EQ(status_of_open(*srv, &sink, home.params(), &rights), 0);
    EXPECT_EQ(rights, 0);
    EXPECT_EQ(vqxs::main::current(), srv.get());
    // The modules below the server object mark their long operations in its watchdog.
    EXPECT_EQ(vqxs_watchdog_engine(), srv->wdog());

    // The configuration is read, the log opened, the data layers report up, then start done.
    ASSERT_GE(host.events.size(), 4u);
    EXPECT_EQ(host.events[0], VQXS_EVENT_CONFIG_READ);
    EXPECT_EQ(host.texts[0], home.path(VQXS_PATH_CONFIG).string());
    EXPECT_EQ(host.events[1], VQXS_EVENT_LOG_OPEN);
    EXPECT_EQ(host.texts[1], (home.path(VQXS_PATH_LOG) / "vqxs.log").string());
    EXPECT_EQ(host.events[host.events.size() - 2], VQXS_EVENT_DATA_UP);
    EXPECT_EQ(host.events.back(), VQXS_EVENT_START_DONE);

    // Inside a client the engine keeps a session for its own caller.
    EXPECT_STREQ(srv->session().user, "local");
    EXPECT_STREQ(srv->session().host, "localhost");
    EXPECT_EQ(srv->banner(), "VQX server V3.11.0 P1.111");
    EXPECT_EQ(srv->hardware(), "PC");
    EXPECT_FALSE(srv->system_name().empty());
    EXPECT_EQ(srv->db_path(), (home.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string());

    // After the open the exclusive sink is gone: events without a sink reach nobody.
    size_t seen = host.events.size();
    EXPECT_EQ(srv->notify_host(nullptr, VQXS_EVENT_PROGRESS), 0);
    EXPECT_EQ(host.events.size(), seen);
    EXPECT_EQ(call13(*srv), 0);

    srv->close(&sink);
    EXPECT_EQ(vqxs::main::current(), nullptr);
    EXPECT_EQ(vqxs_watchdog_engine(), nullptr);
    EXPECT_EQ(srv->cfg(), nullptr);
    EXPECT_TRUE(fs::exists(home.path(VQXS_PATH_CONFIG)));
    std::string log = vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_NE(log.find("start <VQX server V3.11.0 P1.111>"), std::string::npos);
    EXPECT_NE(log.find("shutdown done"), std::string::npos);
    srv->close(&sink); // a second close does nothing
}

TEST(ServerTest, LoginOfTheOpenParameters) {
    engine_home home;
    struct row {
        const char *user;
        const char *password;
        int status;
        const char *session_user;
    };
    const row rows[] = {
        // Without both there is nothing to check and no rights.
        {"olga", nullptr, 0, "olga"},
        {nullptr, "secret", 0, "local"},
        // A login without an account is refused.
        {"olga", "secret", VQXS_E_LOGIN, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.status);
        vqxs::main srv;
        uint8_t rights = 0xAA;
        EXPECT_EQ(status_of_open(srv, nullptr, home.params(r.user, r.password), &rights), r.status);
        if (r.status == 0) {
            EXPECT_EQ(rights, 0);
            EXPECT_STREQ(srv.session().user, r.session_user);
        }
        srv.close(nullptr);
        EXPECT_EQ(vqxs::main::current(), nullptr);
    }
}

TEST(ServerTest, OnlyOneServerIsOpenAtATime) {
    engine_home home;
    vqxs::main first;
    ASSERT_EQ(status_of_open(first, nullptr, home.params(), nullptr), 0);
    {
        vqxs::main second;
        EXPECT_EQ(status_of_open(second, nullptr, home.params(), nullptr), VQXS_E_SERVER_EXISTS);
        second.close(nullptr);
        EXPECT_EQ(vqxs::main::current(), &first);
    }
    first.close(nullptr);
    vqxs::main third;
    EXPECT_EQ(status_of_open(third, nullptr, home.params(), nullptr), 0);
    third.close(nullptr);
}

TEST(ServerTest, FailedOpenIsClosedCleanlyAndTheNextOpenWorks) {
    engine_home home;
    vqxs_open_params_t bad = home.params();
    std::string dir = home.path(VQXS_PATH_ETC).string(); // a directory is no configuration file
    const char *paths[VQXS_PATH_COUNT];
    for (int i = 0; i < VQXS_PATH_COUNT; ++i)
        paths[i] = bad.paths[i];
    paths[VQXS_PATH_CONFIG] = dir.c_str();
    bad.paths = paths;
    {
        vqxs::main srv;
        EXPECT_NE(status_of_open(srv, nullptr, bad, nullptr), 0);
        srv.close(nullptr);
        EXPECT_EQ(vqxs::main::current(), nullptr);
    }
    vqxs::main srv;
    EXPECT_EQ(status_of_open(srv, nullptr, home.params(), nullptr), 0);
    srv.close(nullptr);
}

TEST(ServerTest, ServiceModeHasNoInProcessSession) {
    engine_home home;
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr), 0);
    EXPECT_TRUE(srv.service());
    EXPECT_STREQ(srv.log_source(), "vqxd");
    EXPECT_STREQ(srv.session().user, "");
    srv.close(nullptr);
}

TEST(ServerTest, RestartRebuildsWithANewConfigurationAndTheEngineAnswersAgain) {
    engine_home home;
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(), nullptr), 0);

    engine_test::restart_with_config r(srv, "adam");
    cfg_node_t &next = r.next;
    vqxs_restart_t &req = r.request;
    ASSERT_EQ(cfg_set_string_at(&next, "site", "name", "greenhouse"), 0);

    srv.lock_exclusive();
    // While the restart holds the lock, commands from other threads are answered busy.
    EXPECT_EQ(std::async(std::launch::async, [&] { return call13(srv); }).get(), VQXS_E_LOCKED);
    EXPECT_NO_THROW(srv.restart(req));
    EXPECT_FALSE(srv.stopping());
    srv.unlock_exclusive();
    cfg_destroy(&next);

    EXPECT_EQ(call13(srv), 0);
    cfg_node_t *tree = vqxs_config_lock(srv.cfg());
    const char *name = cfg_get_value_at(tree, "site", "name");
    EXPECT_STREQ(name ? name : "", "greenhouse");
    vqxs_config_unlock(srv.cfg());
    std::string log = vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_NE(log.find("restart started, mode <1>"), std::string::npos);
    EXPECT_NE(log.find("restart <VQX server"), std::string::npos);
    srv.close(nullptr);
    EXPECT_NE(vqx_test::read_file(home.path(VQXS_PATH_CONFIG)).find("greenhouse"),
              std::string::npos);
}

void write_config(const engine_home &home, const char *text) {
    std::ofstream out(home.path(VQXS_PATH_CONFIG), std::ios::binary);
    out << text;
}

// A configuration without a revision (here: a fresh installation without a file) ends at the
// current one although most of the modules that convert are not there yet, and the engine's
// log says what their conversions left out, after the lines of the start.
TEST(ServerTest, AConfigurationWithoutRevisionEndsAtTheCurrentOneWithEveryStepConverted) {
    engine_home home;
    // The site loads the device: a class of the test serves its type.
    static const vqxs_device_class_t row = {
        "SRVTEST", [](vqxs_device_t *, int32_t code, void *arg) -> int {
            if (code == VQXS_QUERY_MATCH)
                return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "SRVTEST") == 0;
            return code == VQXS_QUERY_DESCRIPTOR ? 0 : VQXS_E_NOT_SUPPORTED;
        }};
    ASSERT_EQ(vqxs_device_class_register_test(&row), 0);
    write_config(home, "/device/a\nname x\ntype SRVTEST\npath demo:a\n");
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(), nullptr), 0);
    cfg_node_t *tree = vqxs_config_lock(srv.cfg());
    EXPECT_EQ(cfg_get_int_at(tree, "version", "revision", -1), VQXS_CONFIG_REVISION);
    EXPECT_EQ(cfg_get_int_at(tree, "device/a", "id", 0), 1);
    vqxs_config_unlock(srv.cfg());
    srv.close(nullptr);

    EXPECT_NE(vqx_test::read_file(home.path(VQXS_PATH_CONFIG)).find("revision 8"),
              std::string::npos);
    std::string log = vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs.log");
    ASSERT_NE(log.find("config file <"), std::string::npos) << log;
    // Every module with conversions is present: no step is left over.
    EXPECT_EQ(count_of(log, "not converted"), 0u) << log;
    EXPECT_EQ(log.find("3: variable names not converted"), std::string::npos) << log;
    vqxs_device_class_unregister_test(&row);
}

// The restart's variants: the access points restart only in mode 1 ("client manager stays
// intact" at both ends otherwise), the relay proxy link stays when it is kept (else its stop
// logs its destroy). The steps over
// members this engine does not have yet are traced in the debug log.
TEST(ServerTest, RestartVariantsTakeTheirOwnSteps) {
    engine_home home;
    write_config(home, "/log\nlevel debug\n");
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(), nullptr), 0);
    struct row {
        uint8_t mode;
        uint8_t keep_proxy;
        size_t intact_lines;
        size_t proxy_lines;
    };
    const row rows[] = {{1, 0, 0, 1}, {0, 1, 2, 0}, {2, 0, 2, 1}};
    for (const row &r : rows) {
        SCOPED_TRACE(static_cast<int>(r.mode));
        vqxs_restart_t req{};
        req.mode = r.mode;
        req.keep_proxy = r.keep_proxy;
        srv.lock_exclusive();
        EXPECT_NO_THROW(srv.restart(req));
        srv.unlock_exclusive();
        std::string log = vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs_debug.log");
        std::string mark = "restart started, mode <" + std::to_string(r.mode) + ">";
        size_t at = log.rfind(mark);
        ASSERT_NE(at, std::string::npos);
        std::string run = log.substr(at);
        EXPECT_NE(run.find("restart done"), std::string::npos);
        EXPECT_EQ(count_of(run, "client manager stays intact"), r.intact_lines);
        EXPECT_EQ(count_of(run, "vqxs: proxy destroy"), r.proxy_lines);
        EXPECT_EQ(count_of(run, "site stop: not present, skipped"), 0u); // the site is a member
        EXPECT_EQ(count_of(run, "configuration backup"), 0u); // no new configuration
    }
    EXPECT_EQ(call13(srv), 0);
    srv.close(nullptr);
}

TEST(ServerTest, IdentityStrings) {
    struct row {
        vqxs_version_t v;
        const char *banner, *full, *shrt;
    };
    const row rows[] = {
        {{3, 11, 0, 0, 2022, 1, 17}, "VQX server V3.11.0 P1.111", "3.11.0", "3.11"},
        {{3, 11, 2, 0, 2022, 1, 17}, "VQX server V3.11.2 P1.111", "3.11.2", "3.11.2"},
        {{3, 11, 0, 4, 2022, 1, 17}, "VQX server V3.11.0 P1.111 beta 4", "3.11.0-b4", "3.11-b4"},
        {{3, 11, 5, 4, 2022, 1, 17}, "VQX server V3.11.5 P1.111 beta 4", "3.11.5-b4", "3.11.5-b4"},
    };
    vqxs::main srv;
    for (const row &r : rows) {
        srv.fill_identity(r.v, "Debian GNU/Linux 12 (bookworm)");
        EXPECT_EQ(srv.banner(), r.banner);
        EXPECT_EQ(srv.full_version(), r.full);
        EXPECT_EQ(srv.short_version(), r.shrt);
        EXPECT_EQ(srv.system_name(), "Debian GNU/Linux 12 (bookworm)");
    }
}

TEST(ServerTest, HostEventsGoToTheGivenSinkOrTheExclusiveOne) {
    vqxs::main srv;
    host_log own, exclusive;
    vqxs_host_sink_t own_sink{record_event, &own};
    vqxs_host_sink_t ex_sink{record_event, &exclusive};
    EXPECT_EQ(srv.notify_host(nullptr, VQXS_EVENT_WORK_DONE), 0);
    srv.set_exclusive_sink(&ex_sink);
    srv.notify_host(nullptr, VQXS_EVENT_PROGRESS);
    srv.notify_host(&own_sink, VQXS_EVENT_WORK_DONE);
    srv.set_exclusive_sink(nullptr);
    srv.notify_host(nullptr, VQXS_EVENT_PROGRESS);
    EXPECT_EQ(exclusive.events, std::vector<int>{VQXS_EVENT_PROGRESS});
    EXPECT_EQ(own.events, std::vector<int>{VQXS_EVENT_WORK_DONE});
}

} // namespace
