// The site list against the local service's own check of the service "vqxd": what the
// service manager says decides whether the list offers and stops the service.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

#include "common/cfg.h"
#include "common/sys/file.h"
#include "common/sys/service.h"
#include "controls/client_config.h"
#include "site/site_list.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"
#include "fake_service_runner.h"
#include "site_list_test_host.h"
#include "site_test_host.h"
#include "vqx_test.h"

namespace {

// The application's side whose service check is the local service's own, over a scripted
// service manager.
class sitelist_manager_host : public sitelist_host {
public:
    bool IsHostRunning() override { return runner.IsHostRunning(); }
    fake_service_runner runner;
};

} // namespace

// What the service manager says about the service "vqxd", against what the list does at its
// first load (no site configured: the service is offered, refused here) and when the local
// sites are dropped (a running service is stopped). A "vqxdnt" process of any other kind runs
// meanwhile (this one, renamed): it never counts.
TEST(SiteList, TheServiceManagersAnswerDecidesWhetherTheServiceRuns)
{
    struct manager_case {
        const char *name;
        bool systemd;
        std::vector<std::string> words; // systemctl is-active
        bool not_installed;
        int query_error;
        const char *pid;    // the fallback's pid file: "self", "stale" or none
        const char *status; // the fallback's status file, or none
        bool running;
    };
    const std::vector<manager_case> cases = {
        {"systemd: active", true, {"active"}, false, 0, nullptr, nullptr, true},
        {"systemd: starting", true, {"activating"}, false, 0, nullptr, nullptr, true},
        {"systemd: inactive", true, {"inactive"}, false, 0, nullptr, nullptr, false},
        {"systemd: failed", true, {"failed"}, false, 0, nullptr, nullptr, false},
        {"systemd: not installed", true, {"inactive"}, true, 0, nullptr, nullptr, false},
        {"systemd: systemctl missing", true, {}, false, 2, nullptr, nullptr, false},
        {"systemd: unknown answer", true, {"maintenance"}, false, 0, nullptr, nullptr, false},
        {"fallback: running", false, {}, false, 0, "self", "RUNNING\n", true},
        {"fallback: starting", false, {}, false, 0, "self", nullptr, true},
        {"fallback: stopped", false, {}, false, 0, nullptr, "STOPPED 0\n", false},
        {"fallback: not installed", false, {}, false, 0, nullptr, nullptr, false},
        {"fallback: pid reused by another process", false, {}, false, 0, "stale", "RUNNING\n",
         false},
    };
    unsigned long long started = 0;
    ASSERT_TRUE(sys_process_start_time(getpid(), &started));
    char old_name[32] = {};
    ASSERT_EQ(prctl(PR_GET_NAME, old_name), 0);
    ASSERT_EQ(prctl(PR_SET_NAME, "vqxdnt"), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sitelist_manager_host host;
        host.runner.systemd = c.systemd;
        host.runner.words = c.words;
        host.runner.not_installed = c.not_installed;
        host.runner.query_error = c.query_error;
        vqx_test::temp_dir state("sitelist-state-");
        host.runner.state_dir = state.path().string();
        if (c.pid != nullptr)
            std::ofstream(state.path() / SYS_SERVICE_PID_FILE)
                << getpid() << " " << (started + (strcmp(c.pid, "stale") == 0 ? 1 : 0)) << "\n";
        if (c.status != nullptr)
            std::ofstream(state.path() / SYS_SERVICE_STATUS_FILE) << c.status;

        // The first load: the service is offered only while it runs; Cancel keeps the
        // configuration as it is.
        vqx_test::temp_dir home("sitelist-svc-");
        CClientConfig cfg;
        ASSERT_EQ(cfg.Load((home.path() / "vqxc.cfg").string().c_str(), false), 0);
        vqxw::message_box_script boxes{vqxw::IDCANCEL};
        CSiteList list;
        list.SetHost(&host);
        list.SetConfig(&cfg);
        int stops = 0;
        bool stop_error_box = false;
        list.stop_service = [&](bool show_error, int *launch_error) {
            ++stops;
            stop_error_box = show_error;
            *launch_error = 0;
            return true;
        };
        EXPECT_TRUE(list.Init());
        EXPECT_FALSE(list.HasSites());
        ASSERT_EQ(boxes.boxes().size(), c.running ? 1u : 0u);
        if (c.running) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_HOST_RUNNING));
        }
        EXPECT_TRUE(sitelist_paths(cfg.Tree()).empty());

        // Dropping the local sites stops a running service, with its error box.
        list.DropLocalSites();
        EXPECT_EQ(stops, c.running ? 1 : 0);
        EXPECT_EQ(stop_error_box, c.running);
        // systemd is asked about the unit only, and only when it runs the service.
        for (const auto &q : host.runner.queries)
            EXPECT_EQ(q, (std::vector<std::string>{"/usr/bin/systemctl", "is-active",
                                                   "vqxd.service"}));
        EXPECT_EQ(host.runner.queries.empty(), !c.systemd);
        EXPECT_TRUE(host.runner.launches.empty());
    }
    prctl(PR_SET_NAME, old_name);
}

