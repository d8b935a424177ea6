// Alarm notices across a kill and a stop, counted at the peers: an SMTP catcher (e-mail output
// 1) and the scripted AT modem on a pty pair (GSM output 2). kAncAlarms variable actions each
// send one notice to both outputs, tagged with the trial and the alarm in the subject and the
// SMS text.
//
// Kill trials: a child engine turns the alarms on and reports ready once the alarm state file
// holds them all; the parent kills it with SIGKILL at a random moment of the sending
// (tests/support/crash.h), opens the same home again itself and waits for the notices. Every
// notice must reach its peer, and at most once more only for the one message each output may
// have had under way at the kill (the rule of server/alarms/pending.h).
//
// Stops: notices queued at a normal stop are delivered within the stop's grace; one the modem
// cannot take before the stop goes after the next start, once.
//
// VQX_CRASH_KILLS sets the number of kills for a soak, VQX_CRASH_SEED replays a series.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alarms/active.h"
#include "alarms/pending.h"
#include "core/access.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "crash.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "logger_crash.h"
#include "at_modem_script.h"
#include "peers.h"
#include "pty_pair.h"
#include "smtp_catcher.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
namespace crash = vqx_test::crash;

namespace {

constexpr uint32_t kAncAlarms = 4;
constexpr int kAncChildTimeoutMs = 120000;
// The longest the child's sending may take after it reported ready: the kills fall within it.
constexpr uint64_t kAncKillWindowUs = 1000000;

std::string anc_tag(unsigned trial, uint32_t alarm) {
    return "t" + std::to_string(trial) + " A" + std::to_string(alarm);
}

// The configuration of a trial's engine: "anna" (administrator), the variables V1.. and their
// actions A1.. (V > 25), each with both outputs and the trial's tag in its subject and text.
void anc_write_config(const engine_test::engine_home &home, unsigned trial, uint16_t smtp_port,
                      const std::string &modem_path) {
    std::vector<std::array<std::string, 3>> rows = {
        {"site", "name", "Lab"},
        {"user/1", "login", "anna"},
        {"user/1", "rights", "a"},
        {"device/1", "type", "GSM"},
        {"device/1", "name", "Modem"},
        {"device/1", "id", "5"},
        {"device/1", "path", modem_path},
        {"device/1", "pin", "4321"},
        {"device/1", "smsc", "+48601000310"},
        {"alarm/out/1", "type", "email"},
        {"alarm/out/1", "id", "1"},
        {"alarm/out/1", "name", "poczta"},
        {"alarm/out/1", "smtp_host", "127.0.0.1"},
        {"alarm/out/1", "smtp_port", std::to_string(smtp_port)},
        {"alarm/out/1", "from_email", "serwer@vqx.test"},
        {"alarm/out/1", "default_recipient", "a@vqx.test"},
        {"alarm/out/2", "type", "GSM"},
        {"alarm/out/2", "id", "2"},
        {"alarm/out/2", "name", "sms"},
        {"alarm/out/2", "device_id", "5"},
        {"alarm/out/2", "default_action", "sms:+48123"},
    };
    for (uint32_t k = 1; k <= kAncAlarms; ++k) {
        const std::string n = std::to_string(k);
        const std::string var = "user_var/" + n, action = "alarm/action/" + n;
        rows.push_back({var, "name", "V" + n});
        rows.push_back({var, "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"});
        rows.push_back({var, "type", "1"});
        rows.push_back({action, "type", "var"});
        rows.push_back({action, "alarm_name", "A" + n});
        rows.push_back({action, "var_name", "V" + n});
        rows.push_back({action, "var_cond", ">"});
        rows.push_back({action, "var_value", "25"});
        rows.push_back({action, "var_hysteresis", "0"});
        rows.push_back({action + "/out_cfg/1", "cfg_id", "1"});
        rows.push_back({action + "/out_cfg/1", "email_subject", anc_tag(trial, k)});
        rows.push_back({action + "/out_cfg/2", "cfg_id", "2"});
        rows.push_back({action + "/out_cfg/2", "text", anc_tag(trial, k)});
    }
    cfg_node_t tree;
    cfg_init(&tree);
    for (const auto &r : rows)
        EXPECT_EQ(cfg_set_string_at(&tree, r[0].c_str(), r[1].c_str(), r[2].c_str()), 0);
    EXPECT_EQ(cfg_set_string_at(
                  &tree, "user/1", "password",
                  vqx_test::stored_password(engine_test::client_digest("haslo")).c_str()),
              0);
    EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
    EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
    EXPECT_EQ(cfg_save(&tree, home.path(VQXS_PATH_CONFIG).c_str()), 0);
    cfg_destroy(&tree);
}

// The running alarms the device-less state file of variable alarms holds.
uint32_t anc_saved_active(const fs::path &file) {
    uint32_t n = 0;
    for (const std::string &rec :
         vqx_test::cache_file_records(file, VQXS_ALARM_STATE_RECORD_SIZE)) {
        const auto *r = reinterpret_cast<const uint8_t *>(rec.data());
        vqxs_alarm_active_t a;
        if (r[0] != VQXS_ALARM_STATE_RUNTIME_MARK && vqxs_alarm_state_decode(r, &a) == 0 &&
            a.state == VQXS_ALARM_STATE_ACTIVE)
            ++n;
    }
    return n;
}

// Notices not yet settled in the pending-notice file (none when there is no file).
size_t anc_pending(const fs::path &file) {
    return vqx_test::cache_file_records(file, VQXS_ALARM_PENDING_RECORD_SIZE).size();
}

// The peers and what they took, by tag.
struct anc_peers {
    vqx_test::pty_pair pty;
    std::unique_ptr<vqx_test::child_process> modem;
    std::string modem_path;
    std::unique_ptr<vqx_test::smtp_catcher> catcher;

    void start() {
        ASSERT_NO_FATAL_FAILURE(engine_test::at_modem_start(pty, &modem, &modem_path));
        catcher = std::make_unique<vqx_test::smtp_catcher>();
        ASSERT_TRUE(catcher->ok());
    }
    ~anc_peers() { engine_test::at_modem_stop(modem); }
    // The line dropped: once the modem took no more bytes for a while (bounded), what it had
    // half received is thrown away.
    void hang_up() {
        std::string last = engine_test::at_modem_script(*modem, "commands", "end\n");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string now = engine_test::at_modem_script(*modem, "commands", "end\n");
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
        ASSERT_EQ(engine_test::at_modem_script(*modem, "hangup"), "ok");
    }
    // E-mails and SMS of the trial's alarms: tag -> count.
    std::map<std::string, unsigned> mails(unsigned trial) {
        std::map<std::string, unsigned> out;
        for (const std::string &m : catcher->messages()) {
            const std::string subject = vqx_test::smtp_header(m, "Subject");
            if (subject.rfind("t" + std::to_string(trial) + " ", 0) == 0) ++out[subject];
        }
        return out;
    }
    std::map<std::string, unsigned> sms(unsigned trial) {
        std::map<std::string, unsigned> out;
        const std::string all = engine_test::at_modem_script(*modem, "texts", "end\n");
        const std::string prefix = "t" + std::to_string(trial) + " A";
        for (size_t at = all.find("text "); at != std::string::npos;
             at = all.find("text ", at + 1)) {
            const size_t end = all.find('\n', at);
            const std::string line = all.substr(at, end - at);
            // "text <septets> <text>"
            const size_t space = line.find(' ', 5);
            if (space == std::string::npos) continue;
            const std::string text = line.substr(space + 1);
            if (text.rfind(prefix, 0) == 0) ++out[text];
        }
        return out;
    }
};

// Sets V1.. above the threshold through command 21.
void anc_raise(vqx_test::vqx_client &client) {
    for (uint32_t k = 1; k <= kAncAlarms; ++k) {
        vqx_test::packet rep;
        const std::string name = "V" + std::to_string(k);
        ASSERT_EQ(client.request(21, 0, engine_test::set_variable_request(name.c_str(), 300), &rep),
                  0);
        ASSERT_EQ(vqxs_packet_code(rep.header.parameter), 0);
    }
}

// ---- the engine (child) ----

TEST(AlarmNoticeCrashEngine, DISABLED_Raises) {
    if (!crash::in_child()) GTEST_SKIP();
    crash_test::engine_dirs dirs(crash::child_arg());
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, dirs.service_params(), nullptr), 0);
    std::vector<uint16_t> ports = srv.access()->listening_ports();
    ASSERT_FALSE(ports.empty());
    std::unique_ptr<vqx_test::vqx_client> c = engine_test::logged_in(ports[0], "anna");
    ASSERT_NO_FATAL_FAILURE(anc_raise(*c));
    // Every alarm is on and written down: from here on only their notices are under way.
    const fs::path state = fs::path(dirs.texts[VQXS_PATH_CACHE]) / "pvar.dat";
    ASSERT_TRUE(vqx_test::wait_until([&] { return anc_saved_active(state) == kAncAlarms; }));
    crash::ready();
    std::this_thread::sleep_for(std::chrono::microseconds(kAncKillWindowUs));
    c.reset();
    srv.close(nullptr);
    crash::done();
}

// ---- the series (parent) ----

TEST(AlarmNoticeCrash, EveryNoticeReachesItsPeerOnceAcrossAKill) {
    if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd missing";
    anc_peers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start());
    vqx_test::temp_dir dir("vqxs_notice_crash_");
    const std::string log = (dir.path() / "child.log").string();
    crash::plan plan = crash::make_plan(20);
    unsigned killed = 0, expected = 0, received = 0, duplicates = 0, missing = 0;
    for (unsigned k = 0; k < plan.kills; ++k) {
        const std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        engine_test::engine_home home;
        (void)home.params(nullptr, nullptr, 1);
        anc_write_config(home, k, peers.catcher->port(), peers.modem_path);
        crash::trial t = crash::run("AlarmNoticeCrashEngine.DISABLED_Raises", home.root().string(),
                                    plan.delay_us(kAncKillWindowUs), kAncChildTimeoutMs, log);
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed ? 1 : 0;
        // The modem's side of a line that dropped with the engine, once what the engine wrote
        // before it died has come through.
        ASSERT_NO_FATAL_FAILURE(peers.hang_up());

        // The next start delivers what the killed engine left, then has nothing left to do.
        {
            vqxs::main srv;
            ASSERT_FALSE(engine_test::open_service(srv, home).empty()) << where;
            const fs::path pending = home.path(VQXS_PATH_CACHE) / VQXS_ALARM_PENDING_FILE;
            vqx_test::wait_until(
                [&] {
                    return peers.mails(k).size() == kAncAlarms &&
                           peers.sms(k).size() == kAncAlarms && anc_pending(pending) == 0;
                },
                std::chrono::seconds(15));
            srv.close(nullptr);
        }
        expected += 2 * kAncAlarms;
        for (const auto &got : {peers.mails(k), peers.sms(k)}) {
            unsigned extra = 0;
            for (uint32_t a = 1; a <= kAncAlarms; ++a) {
                auto it = got.find(anc_tag(k, a));
                const unsigned n = it == got.end() ? 0 : it->second;
                received += n;
                if (n == 0) ++missing;
                if (n > 1) extra += n - 1;
                EXPECT_GE(n, 1u) << where << anc_tag(k, a) << " never arrived";
                EXPECT_LE(n, t.killed ? 2u : 1u) << where << anc_tag(k, a) << " came " << n;
            }
            duplicates += extra;
            // Only the one message under way at the kill may come twice.
            EXPECT_LE(extra, t.killed ? 1u : 0u) << where << extra << " notices came twice";
        }
        if (HasFailure()) break;
    }
    printf("%s: %u trials, %u killed, %u notices expected, %u received, %u missing, %u "
           "duplicates\n",
           plan.describe().c_str(), plan.kills, killed, expected, received, missing, duplicates);
    EXPECT_GT(killed, 0u);
}

// ---- normal stops ----

struct anc_stop_case {
    const char *name;
    // The modem takes no SMS until the stop (its SIM locked again, its set-up refused): the SMS
    // cannot go before it and is kept for the next start.
    bool modem_refuses;
};

TEST(AlarmNoticeStop, NoticesQueuedAtAStopGoOnce) {
    if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd missing";
    const anc_stop_case cases[] = {
        {"the peers take them during the stop", false},
        {"the modem takes its SMS after the next start", true},
    };
    anc_peers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start());
    unsigned trial = 100;
    for (const anc_stop_case &c : cases) {
        SCOPED_TRACE(c.name);
        ++trial;
        engine_test::engine_home home;
        (void)home.params(nullptr, nullptr, 1);
        anc_write_config(home, trial, peers.catcher->port(), peers.modem_path);
        auto sms_tries = [&] {
            const std::string commands =
                engine_test::at_modem_script(*peers.modem, "commands", "end\n");
            size_t n = 0;
            for (size_t at = commands.find("cmd AT+CMEE=1"); at != std::string::npos;
                 at = commands.find("cmd AT+CMEE=1", at + 1))
                ++n;
            return n;
        };
        const size_t setups = sms_tries();
        if (c.modem_refuses) {
            ASSERT_EQ(engine_test::at_modem_script(*peers.modem, "pin 4321"), "ok");
            ASSERT_EQ(engine_test::at_modem_script(*peers.modem, "refuse AT+CMEE=1"), "ok");
        }
        {
            vqxs::main srv;
            std::vector<uint16_t> ports = engine_test::open_service(srv, home);
            ASSERT_FALSE(ports.empty());
            // The modem set up (or its set-up refused twice) before the alarms come.
            vqxs_device_t *modem = vqxs_device_find(srv.site()->device_manager(), 5);
            ASSERT_NE(modem, nullptr);
            ASSERT_TRUE(vqx_test::wait_until([&] {
                return c.modem_refuses ? sms_tries() >= setups + 2
                                       : modem->status == VQXS_DEVICE_STATUS_OK;
            }));
            std::unique_ptr<vqx_test::vqx_client> client = engine_test::logged_in(ports[0], "anna");
            ASSERT_NO_FATAL_FAILURE(anc_raise(*client));
            vqxs_alarm_active_list_t *list = srv.site()->active_alarms();
            ASSERT_TRUE(vqx_test::wait_until([&] {
                if (vqxs_alarm_active_lock(list) != 0) return false;
                uint32_t on = 0;
                for (const vqxs_alarm_active_t *a = vqxs_alarm_active_first(list); a != nullptr;
                     a = vqxs_alarm_active_next(list, a))
                    on += a->state == VQXS_ALARM_STATE_ACTIVE ? 1 : 0;
                vqxs_alarm_active_unlock(list);
                return on == kAncAlarms;
            }));
            // Stopped as soon as every alarm is on, its notices queued.
            client.reset();
            srv.close(nullptr);
        }
        EXPECT_EQ(peers.mails(trial).size(), kAncAlarms);
        EXPECT_EQ(peers.sms(trial).size(), c.modem_refuses ? 0u : kAncAlarms);
        if (c.modem_refuses) {
            ASSERT_EQ(engine_test::at_modem_script(*peers.modem, "accept AT+CMEE=1"), "ok");
            vqxs::main srv;
            ASSERT_FALSE(engine_test::open_service(srv, home).empty());
            EXPECT_TRUE(vqx_test::wait_until(
                [&] { return peers.sms(trial).size() == kAncAlarms; }, std::chrono::seconds(30)));
            srv.close(nullptr);
        }
        // Each notice once, the e-mails not again after the start.
        for (const auto &got : {peers.mails(trial), peers.sms(trial)}) {
            EXPECT_EQ(got.size(), kAncAlarms);
            for (const auto &[tag, n] : got)
                EXPECT_EQ(n, 1u) << tag;
        }
    }
}

} // namespace
