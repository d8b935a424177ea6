// Crash test of the active-alarm commands: a child engine, a service on loopback, postpones
// its running alarms one command 31 at a time and acknowledges each postponement once the
// command answered 0; the parent kills it with SIGKILL at a random moment
// (tests/support/crash.h). The alarm state file must then hold every acknowledged
// postponement: the engine that starts next finds the alarm still postponed.
//
// VQX_CRASH_KILLS sets the number of kills for a soak, VQX_CRASH_SEED replays a series.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarms/active.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/vqxs_packet.h"
#include "core/access.h"
#include "core/server.h"
#include "core/site.h"
#include "crash.h"
#include "engine_home.h"
#include "logger_crash.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
namespace crash = vqx_test::crash;

namespace {

// Running alarms of devices 1 to kAcrashAlarms the child postpones in turn; postponement k
// (the acknowledged id) goes to the alarm of device 1 + k % kAcrashAlarms with the comment
// "k<k>".
constexpr uint32_t kAcrashAlarms = 8;
constexpr int kAcrashChildTimeoutMs = 120000;

// An engine under root: "anna" may operate; the data directory (the alarm state files) named;
// the local access point on a port the system chooses; no remote log.
struct acrash_home : crash_test::engine_dirs {
    using engine_dirs::engine_dirs;
    void write_config() const {
        cfg_node_t tree;
        cfg_init(&tree);
        const std::string digest = engine_test::client_digest("haslo");
        EXPECT_EQ(cfg_set_string_at(&tree, "user/1", "id", "1"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "user/1", "login", "anna"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "user/1", "rights", "w"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "user/1", "password", digest.c_str()), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "site", "dir_data", texts[VQXS_PATH_DATA].c_str()), 0);
        EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
        EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
        EXPECT_EQ(cfg_save(&tree, texts[VQXS_PATH_CONFIG].c_str()), 0);
        cfg_destroy(&tree);
    }
};

// Command 31: its length, the alarm, the seconds, the comment.
std::string acrash_postpone(uint32_t number, uint32_t seconds, const std::string &comment) {
    std::string body;
    auto u32 = [&body](uint32_t v) {
        uint8_t b[4];
        vqx::put_le32(b, v);
        body.append(reinterpret_cast<const char *>(b), 4);
    };
    u32(number);
    u32(seconds);
    u32(static_cast<uint32_t>(comment.size() + 1));
    body += comment;
    body.push_back('\0');
    uint8_t len[4];
    vqx::put_le32(len, static_cast<uint32_t>(body.size() + 4));
    return std::string(reinterpret_cast<const char *>(len), 4) + body;
}

// What the state file of device alarms holds: device -> (state, comment).
std::map<uint32_t, std::pair<uint8_t, std::string>> acrash_saved(const fs::path &file) {
    std::map<uint32_t, std::pair<uint8_t, std::string>> out;
    for (const std::string &rec : vqx_test::cache_file_records(file, VQXS_ALARM_STATE_RECORD_SIZE)) {
        const auto *r = reinterpret_cast<const uint8_t *>(rec.data());
        vqxs_alarm_active_t a;
        if (r[0] != VQXS_ALARM_STATE_RUNTIME_MARK && vqxs_alarm_state_decode(r, &a) == 0)
            out[a.device] = {a.state, a.comment};
    }
    return out;
}

// ---- the engine (child) ----

TEST(AlarmCommandCrashEngine, DISABLED_Postpones) {
    if (!crash::in_child()) GTEST_SKIP();
    acrash_home home(crash::child_arg());
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.service_params(), nullptr), 0);
    ASSERT_NE(srv.site(), nullptr);
    std::vector<uint16_t> ports = srv.access()->listening_ports();
    ASSERT_FALSE(ports.empty());

    // The running alarms, in the state files before the part worth killing.
    vqxs_alarm_active_list_t *list = srv.site()->active_alarms();
    ASSERT_EQ(vqxs_alarm_active_lock(list), 0);
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < kAcrashAlarms; ++i) {
        vqxs_alarm_active_t a{};
        a.type = VQXS_ALARM_TYPE_DEVICE;
        a.state = VQXS_ALARM_STATE_ACTIVE;
        a.active = 1;
        a.device = static_cast<uint16_t>(i + 1);
        snprintf(a.name, sizeof a.name, "Urządzenie %u", i + 1);
        uint32_t n = 0;
        ASSERT_EQ(vqxs_alarm_active_add(list, &a, &n), 0);
        numbers.push_back(n);
    }
    vqxs_alarm_active_unlock(list);
    ASSERT_EQ(vqxs_alarm_state_save_all(), 0);
    std::unique_ptr<vqx_test::vqx_client> c = engine_test::logged_in(ports[0], "anna");

    crash::ready();
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t k = 0; k < 100000; ++k) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) break;
        vqx_test::packet rep;
        ASSERT_EQ(
            c->request(31, 0,
                       acrash_postpone(numbers[k % kAcrashAlarms], 3600, "k" + std::to_string(k)),
                       &rep),
            0);
        ASSERT_EQ(vqxs_packet_code(rep.header.parameter), 0);
        crash::ack(k);
    }
    c.reset();
    srv.close(nullptr);
    crash::done();
}

// ---- the series (parent) ----

TEST(AlarmCommandCrash, AcknowledgedPostponementsSurviveAKill) {
    vqx_test::temp_dir dir("vqxs_alarm_crash_");
    const std::string log = (dir.path() / "child.log").string();
    crash::plan plan = crash::make_plan(4);
    unsigned killed = 0;
    size_t acked = 0;
    for (unsigned k = 0; k < plan.kills; ++k) {
        const std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        // Every trial has an engine of its own.
        const fs::path root = dir.path() / ("trial" + std::to_string(k));
        acrash_home home(root);
        home.write_config();
        crash::trial t = crash::run("AlarmCommandCrashEngine.DISABLED_Postpones", root.string(),
                                    plan.delay_us(400000), kAcrashChildTimeoutMs, log);
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed ? 1 : 0;
        acked += t.acked.size();

        // The last acknowledged postponement of each alarm; the file may hold a later one (the
        // kill can come between its save and its answer), never an earlier one.
        std::map<uint32_t, uint32_t> last; // device -> k
        for (uint32_t id : t.acked)
            last[1 + id % kAcrashAlarms] = id;
        const auto saved = acrash_saved(home.data("pdevent.dat"));
        for (const auto &[device, want] : last) {
            auto it = saved.find(device);
            ASSERT_NE(it, saved.end()) << where << "alarm of device " << device << " missing";
            EXPECT_EQ(it->second.first, VQXS_ALARM_STATE_ACTIVE_DEFERRED)
                << where << "alarm of device " << device << " not postponed";
            const std::string &comment = it->second.second;
            const long have =
                comment.size() > 1 && comment[0] == 'k' ? atol(comment.c_str() + 1) : -1;
            EXPECT_GE(have, static_cast<long>(want))
                << where << "alarm of device " << device << ": acknowledged k" << want
                << ", the file holds <" << comment << ">";
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(killed, 0u);
    EXPECT_GT(acked, 0u);
    printf("%s: %u kills, %zu acknowledged postponements, all kept\n", plan.describe().c_str(),
           killed, acked);
}

} // namespace
