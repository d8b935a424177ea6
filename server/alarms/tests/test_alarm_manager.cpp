#include "alarms/alarm_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "alarms/active.h"
#include "alarms/alarm_config.h"
#include "alarms/alarm_db.h"
#include "base/config.h"
#include "base/status.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "local_time.h"
#include "smtp_catcher.h"
#include "vqx_test.h"

namespace {

vqxs_alarm_action_t alarm_manager_action(const char *name) {
    vqxs_alarm_action_t a{};
    snprintf(a.name, sizeof a.name, "%s", name);
    return a;
}

// A manager whose general list holds "Awaria", "awaria", "Awaria" and whose device list holds
// "Awaria" too.
class AlarmManager : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void reset() {
        for (auto &list : m_.actions)
            list.clear();
        for (const char *n : {"Awaria", "awaria", "Awaria"})
            m_.actions[VQXS_ALARM_SOURCE_GENERAL].push_back(alarm_manager_action(n));
        m_.actions[VQXS_ALARM_SOURCE_DEVICE].push_back(alarm_manager_action("Awaria"));
    }
    std::vector<int> requests(int kind) const {
        std::vector<int> out;
        for (const auto &a : m_.actions[kind])
            out.push_back(a.test_request);
        return out;
    }
    vqxs::alarm_manager m_;
};

TEST_F(AlarmManager, TestRequestMarksByExactNameInItsListOnly) {
    struct {
        const char *name;
        bool all;
        uint32_t marked;
        std::vector<int> general;
    } cases[] = {
        {"Awaria", false, 1, {1, 0, 0}}, // the first of the name
        {"Awaria", true, 2, {1, 0, 1}},  // every one of the name
        {"awaria", false, 1, {0, 1, 0}}, // case-sensitive
        {"Awari", true, 0, {0, 0, 0}},   // no prefix match
        {"", true, 0, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.all ? " all" : ""));
        reset();
        ASSERT_EQ(vqxs_alarm_manager_lock(&m_), 0);
        uint32_t marked = 99;
        EXPECT_EQ(vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_GENERAL, c.name, "ala",
                                                  c.all, &marked),
                  0);
        EXPECT_EQ(vqxs_alarm_manager_unlock(&m_), 0);
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(requests(VQXS_ALARM_SOURCE_GENERAL), c.general);
        // The device list's action of the same name stays untouched.
        EXPECT_EQ(requests(VQXS_ALARM_SOURCE_DEVICE), std::vector<int>{0});
        for (const auto &a : m_.actions[VQXS_ALARM_SOURCE_GENERAL])
            EXPECT_STREQ(a.test_user, a.test_request ? "ala" : "");
    }
}

TEST_F(AlarmManager, RequesterIsCutToItsFieldAndEmptyForNobody) {
    std::string long_user(200, 'u');
    ASSERT_EQ(vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_DEVICE, "Awaria",
                                              long_user.c_str(), false, nullptr),
              0);
    const vqxs_alarm_action_t &a = m_.actions[VQXS_ALARM_SOURCE_DEVICE][0];
    EXPECT_EQ(std::string(a.test_user), long_user.substr(0, VQXS_ALARM_ACTION_USER_SIZE - 1));
    ASSERT_EQ(vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_DEVICE, "Awaria", nullptr,
                                              false, nullptr),
              0);
    EXPECT_STREQ(a.test_user, "");
}

TEST_F(AlarmManager, FindByNameAndInvalidArguments) {
    vqxs_alarm_action_t *found =
        vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_GENERAL, "awaria");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &m_.actions[VQXS_ALARM_SOURCE_GENERAL][1]);
    EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_GENERAL, "Brak"), nullptr);
    EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_VARIABLE, "Awaria"), nullptr);
    for (int kind : {-1, VQXS_ALARM_SOURCE_COUNT}) {
        EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, kind, "Awaria"), nullptr);
        EXPECT_EQ(vqxs_alarm_manager_request_test(&m_, kind, "Awaria", "ala", true, nullptr),
                  VQXS_E_INTERNAL);
    }
    EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_GENERAL, nullptr), nullptr);
    EXPECT_EQ(
        vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_GENERAL, nullptr, "", true, nullptr),
        VQXS_E_INTERNAL);
}


// ---- the running manager ------------------------------------------------------------------

// The engine's side of a manager under test: variables in a map, records kept, a history
// table's record count, no threads.
struct almgr_engine {
    std::map<std::string, double> vars;
    std::map<std::string, uint8_t> published; // alarm variable -> state
    std::vector<std::pair<std::string, uint8_t>> records; // table, status
    uint32_t table_records = 0;
    uint32_t db_max = 0;
    uint32_t mails = 0; // records of the e-mails sent (table type 10): one per delivery attempt
};
almgr_engine *g_almgr_engine = nullptr;

int almgr_var_read(void *, const char *name, double *value) {
    auto it = g_almgr_engine->vars.find(name);
    if (it == g_almgr_engine->vars.end()) return VQXS_E_INTERNAL;
    *value = it->second;
    return 0;
}

int almgr_var_publish(void *, const vqxs_alarm_var_state_t *st) {
    g_almgr_engine->published[st->name] = st->test_request ? 1 : st->active ? st->state : 0;
    return 0;
}

int almgr_write_record(void *, int type, const char *table, const void *record, size_t) {
    if (type == 8)
        g_almgr_engine->records.emplace_back(table, static_cast<const uint8_t *>(record)[4]);
    if (type == 10) ++g_almgr_engine->mails;
    return 0;
}

int almgr_table_count(void *, const char *, int32_t, int32_t, uint32_t *count) {
    *count = g_almgr_engine->table_records;
    return 0;
}

uint32_t almgr_max_id(void *) {
    return g_almgr_engine->db_max;
}

class AlarmManagerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        g_almgr_engine = &engine_;
        vqxs_alarm_var_ops_t ops{almgr_var_read, almgr_var_publish, nullptr};
        vqxs_alarm_set_var_ops(&ops);
    }
    void TearDown() override {
        stop();
        vqxs_alarm_set_var_ops(nullptr);
        g_almgr_engine = nullptr;
        sys_fake_clock_remove();
    }
    // Writes the alarm configuration and opens list and manager on it.
    void start(const std::string &text) {
        {
            vqxs::config_hold hold(home_.cfg());
            cfg_delete_section(hold.tree(), "alarm");
            ASSERT_EQ(cfg_parse_text(hold.tree(), text.c_str()), 0);
            hold.release();
        }
        ASSERT_EQ(vqxs_alarm_active_list_init(&list_, home_.cfg()), 0);
        m_ = std::make_unique<vqxs::alarm_manager>();
        vqxs_alarm_engine_t e{};
        e.active = &list_;
        e.site_alias = "test";
        e.write_record = almgr_write_record;
        e.table_count = almgr_table_count;
        e.max_alarm_id = almgr_max_id;
        e.threads = 0;
        m_->set_engine(e);
        m_->open(home_.cfg(), nullptr);
    }
    void stop() {
        if (!m_) return;
        m_->close();
        m_.reset();
        vqxs_alarm_active_list_destroy(&list_);
    }
    void round(uint32_t advance_ms = 0) {
        if (advance_ms != 0) sys_fake_clock_advance(advance_ms);
        ASSERT_EQ(vqxs_alarm_manager_round(m_.get()), 0);
    }
    // The entries' states in number order.
    std::vector<std::pair<uint32_t, uint8_t>> states() {
        std::vector<std::pair<uint32_t, uint8_t>> out;
        vqxs_alarm_active_lock(&list_);
        for (const vqxs_alarm_active_t *a = vqxs_alarm_active_first(&list_); a != nullptr;
             a = vqxs_alarm_active_next(&list_, a))
            out.emplace_back(a->id, a->state);
        vqxs_alarm_active_unlock(&list_);
        return out;
    }
    vqxs_alarm_active_t entry(uint32_t number) {
        vqxs_alarm_active_lock(&list_);
        vqxs_alarm_active_t copy{};
        if (const vqxs_alarm_active_t *a = vqxs_alarm_active_find(&list_, number)) copy = *a;
        vqxs_alarm_active_unlock(&list_);
        return copy;
    }

    almgr_engine engine_;
    vqx_test::config_home home_{"vqx_almgr_"};
    vqxs_alarm_active_list_t list_{};
    std::unique_ptr<vqxs::alarm_manager> m_;
};

const char *const almgr_var_action = "/alarm/action/1\ntype var\nalarm_name Upał\nvar_name T\n"
                                     "var_cond >\nvar_value 25\nvar_hysteresis 2\ndelay 10\n";

// The condition must hold for the delay; the alarm ends only when the value came back by the
// hysteresis; the alarm variable follows.
TEST_F(AlarmManagerRun, VariableActionWaitsForItsDelayAndEndsPastTheHysteresis) {
    start(almgr_var_action);
    using S = std::vector<std::pair<uint32_t, uint8_t>>;
    struct {
        double t;
        uint32_t advance_ms;
        S states;
    } steps[] = {
        {30, 0, {}},                 // the condition begins
        {30, 5000, {}},              // 5 s of 10
        {20, 1000, {}},              // it ended before the delay: the wait starts again
        {30, 1000, {}},              //
        {30, 10000, {{10, 1}}},      // held 10 s: on
        {24, 500, {{10, 1}}},        // below the threshold, not past the hysteresis
        {23.5, 500, {{10, 1}}},      //
        {23, 500, {{10, 2}}},        // 25 - 2: finished
        {30, 500, {{10, 2}}},        // again: the delay first
        {30, 10000, {{10, 2}, {11, 1}}},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(st.t);
        engine_.vars["T"] = st.t;
        round(st.advance_ms);
        EXPECT_EQ(states(), st.states);
    }
    EXPECT_EQ(engine_.published["alarm/Upał"], 1);
    vqxs_alarm_active_t a = entry(10);
    EXPECT_EQ(a.type, VQXS_ALARM_TYPE_VARIABLE);
    EXPECT_STREQ(a.source, "T");
    EXPECT_EQ(a.condition, VQXS_ALARM_COND_GT);
    EXPECT_EQ(a.end - a.begin, 1); // 1.5 s later
    using R = std::vector<std::pair<std::string, uint8_t>>;
    EXPECT_EQ(engine_.records, (R{{"Progi dla zmiennych", 1}, {"Progi dla zmiennych", 2},
                                  {"Progi dla zmiennych", 1}}));
}

// A variable that is missing raises general event 13 with the action's id, which a general
// action turns into a global alarm; the variable's return ends it.
TEST_F(AlarmManagerRun, MissingVariableRaisesGeneralEventThirteen) {
    start(std::string(almgr_var_action) + "/alarm/action/2\ntype general\nalarm_name Ogólny\n");
    round();
    round(500); // the event raised by the first round is taken by the next
    auto st = states();
    ASSERT_EQ(st.size(), 1u);
    vqxs_alarm_active_t g = entry(st[0].first);
    EXPECT_EQ(g.type, VQXS_ALARM_TYPE_GENERAL);
    EXPECT_EQ(g.event, VQXS_ALARM_EVENT_VAR_ERROR);
    EXPECT_EQ(g.general_b, 1u);
    engine_.vars["T"] = 20;
    round(500);
    round(500);
    EXPECT_EQ(states()[0].second, VQXS_ALARM_STATE_FINISHED);
}

// Device events: communication lost (-1) with its delay, excluded general kinds, and the
// database check once a minute or at once after the stamp -1, from the open's first hour on.
TEST_F(AlarmManagerRun, DeviceGeneralAndDatabaseActions) {
    start("/alarm/action/3\ntype device\ndev_id 7\ndev_alarm_id -1\ndelay 2\n"
          "/alarm/action/4\ntype general\ngeneral_exceptions 34:\n"
          "/alarm/action/5\ntype db\ndb_name Stacja/T\ndb_interval 1\n");
    engine_.table_records = 5;
    ASSERT_EQ(vqxs_alarm_manager_add_device_event(m_.get(), 7, -1, 0, 1), 0);
    ASSERT_EQ(vqxs_alarm_manager_add_device_event(m_.get(), 8, -1, 0, 1), 0); // not watched
    vqxs_alarm_param_t p{3, 0, 0};
    ASSERT_EQ(vqxs_alarm_manager_add_general_event(m_.get(), 34, &p, 1, 0), 0); // excluded
    ASSERT_EQ(vqxs_alarm_manager_add_general_event(m_.get(), 35, &p, 1, 0), 0);
    round();
    auto st = states();
    ASSERT_EQ(st.size(), 1u); // the general one; the device waits for its delay
    EXPECT_EQ(entry(st[0].first).event, 35);
    round(2000);
    st = states();
    ASSERT_EQ(st.size(), 2u);
    vqxs_alarm_active_t d = entry(st[1].first);
    EXPECT_EQ(d.type, VQXS_ALARM_TYPE_DEVICE);
    EXPECT_EQ(d.device, 7u);
    EXPECT_EQ(d.event, -1);
    EXPECT_EQ(d.active, 1);

    // In the manager's first hour a silent table raises nothing: it has had no time to be
    // written (a fresh database would raise every such action at its first start).
    engine_.table_records = 0;
    vqxs_alarm_manager_lock(m_.get());
    m_->db_check_stamp = VQXS_ALARM_DB_CHECK_NOW;
    vqxs_alarm_manager_unlock(m_.get());
    round(500);
    EXPECT_EQ(states().size(), 2u);
    engine_.table_records = 5;
    round(3600 * 1000);
    EXPECT_EQ(states().size(), 2u);

    // The table falls silent: nothing until the minute is over, or the stamp asks.
    engine_.table_records = 0;
    round(30000);
    EXPECT_EQ(states().size(), 2u);
    vqxs_alarm_manager_lock(m_.get());
    m_->db_check_stamp = VQXS_ALARM_DB_CHECK_NOW;
    vqxs_alarm_manager_unlock(m_.get());
    round(500);
    st = states();
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(entry(st[2].first).type, VQXS_ALARM_TYPE_DATABASE);
    engine_.table_records = 1;
    round(30000);
    EXPECT_EQ(states()[2].second, VQXS_ALARM_STATE_ACTIVE);
    round(30000);
    EXPECT_EQ(states()[2].second, VQXS_ALARM_STATE_FINISHED);

    // Both events end.
    ASSERT_EQ(vqxs_alarm_manager_add_device_event(m_.get(), 7, -1, 0, 0), 0);
    ASSERT_EQ(vqxs_alarm_manager_add_general_event(m_.get(), 35, nullptr, 0, 1), 0);
    round(500);
    for (const auto &[n, state] : states())
        EXPECT_EQ(state, VQXS_ALARM_STATE_FINISHED) << n;
}

// A logger action opens an alarm per excursion; the next value that does not meet the
// condition ends it. Values of names no logger action watches are not queued.
TEST_F(AlarmManagerRun, LoggerActionFollowsWrittenValues) {
    start("/alarm/action/6\ntype log\nlog_name Stacja/T\nlog_cond <\nlog_value 2\n");
    struct {
        double v;
        size_t entries;
        uint8_t last;
    } steps[] = {{5, 0, 0}, {1, 1, 1}, {0, 1, 1}, {3, 1, 2}, {1.5, 2, 1}};
    for (const auto &st : steps) {
        SCOPED_TRACE(st.v);
        ASSERT_EQ(vqxs_alarm_log_value(m_.get(), "Stacja/T", st.v, 1700000000), 0);
        ASSERT_EQ(vqxs_alarm_log_value(m_.get(), "Inna", 0, 1700000000), 0);
        round(500);
        auto s = states();
        ASSERT_EQ(s.size(), st.entries);
        if (!s.empty()) {
            EXPECT_EQ(s.back().second, st.last);
        }
    }
    EXPECT_EQ(entry(10).type, VQXS_ALARM_TYPE_LOG);
}

// The state files keep an action that is on across a restart (same alarm, nothing new), and
// drop what they kept when the action changed; numbers continue above every one used before
// and above the database's.
TEST_F(AlarmManagerRun, StateFilesKeepUnchangedActionsAcrossARestart) {
    start(almgr_var_action);
    engine_.vars["T"] = 30;
    round();
    round(10000);
    ASSERT_EQ(states(), (std::vector<std::pair<uint32_t, uint8_t>>{{10, 1}}));
    stop();
    EXPECT_TRUE(std::filesystem::exists(home_.data("preport.dat")));

    engine_.records.clear();
    start(almgr_var_action);
    round(500);
    EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint8_t>>{{10, 1}}));
    EXPECT_TRUE(engine_.records.empty()); // no second "on"
    engine_.vars["T"] = 20;
    round(500);
    EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint8_t>>{{10, 2}}));
    engine_.vars["T"] = 30;
    round(500);
    stop();

    // The threshold changed: the kept state is dropped, the action starts afresh.
    engine_.db_max = 40;
    std::string changed = almgr_var_action;
    changed.replace(changed.find("var_value 25"), 12, "var_value 28");
    start(changed);
    round(500);
    EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint8_t>>{{10, 2}}));
    round(10000);
    auto st = states();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[1].first, 41u); // above the database's 40
}

// The state of active alarm number in the state file of its type (0 when it is not there).
uint8_t almgr_saved_state(const std::filesystem::path &file, uint32_t number) {
    for (const std::string &rec : vqx_test::cache_file_records(file, VQXS_ALARM_STATE_RECORD_SIZE)) {
        const auto *r = reinterpret_cast<const uint8_t *>(rec.data());
        vqxs_alarm_active_t a;
        if (r[0] != VQXS_ALARM_STATE_RUNTIME_MARK && vqxs_alarm_state_decode(r, &a) == 0 &&
            a.id == number)
            return a.state;
    }
    return 0;
}

// A change an operator makes between two rounds reaches the state files at the next round,
// although the round itself changed nothing.
TEST_F(AlarmManagerRun, ChangeMadeBetweenRoundsIsWrittenByTheNextRound) {
    start(almgr_var_action);
    engine_.vars["T"] = 30;
    round();
    round(10000);
    ASSERT_EQ(states(), (std::vector<std::pair<uint32_t, uint8_t>>{{10, 1}}));
    EXPECT_EQ(almgr_saved_state(home_.data("pvar.dat"), 10), VQXS_ALARM_STATE_ACTIVE);
    vqxs_alarm_active_lock(&list_);
    ASSERT_EQ(vqxs_alarm_active_postpone(&list_, 10, 600, "serwis", "jan", 0), 0);
    vqxs_alarm_active_unlock(&list_);
    round(500);
    EXPECT_EQ(almgr_saved_state(home_.data("pvar.dat"), 10), VQXS_ALARM_STATE_ACTIVE_DEFERRED);
}

// An alarm postponed for 60 s whose postponement ran out while the engine was down (it
// starts again 120 s later) is on again after the restart, and its outputs are notified at
// the first round as at the end of a postponement.
TEST_F(AlarmManagerRun, PostponementThatRanOutWhileDownNotifiesAgainAtTheFirstRound) {
    // An e-mail output that cannot send: every notice is one failed attempt, recorded.
    const std::string conf = std::string(almgr_var_action) +
                             "/alarm/action/1/out_cfg/1\ncfg_id 3\n"
                             "/alarm/out/3\ntype email\nid 3\nname poczta\nmode sendmail\n";
    start(conf);
    engine_.vars["T"] = 30;
    round();
    round(10000);
    ASSERT_EQ(states(), (std::vector<std::pair<uint32_t, uint8_t>>{{10, 1}}));
    vqxs_alarm_manager_step_outputs(m_.get(), nullptr);
    EXPECT_EQ(engine_.mails, 1u);
    vqxs_alarm_active_lock(&list_);
    ASSERT_EQ(vqxs_alarm_active_postpone(&list_, 10, 60, "serwis", "jan", 0), 0);
    vqxs_alarm_active_unlock(&list_);
    round(500);
    stop();

    sys_fake_clock_remove();
    sys_fake_clock_install(7000, 1700000000 + 10 + 120, 0);
    start(conf);
    EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint8_t>>{{10, 1}}));
    round();
    vqxs_alarm_manager_step_outputs(m_.get(), nullptr);
    EXPECT_EQ(engine_.mails, 2u);
    EXPECT_EQ(almgr_saved_state(home_.data("pvar.dat"), 10), VQXS_ALARM_STATE_ACTIVE);
    // Once only.
    round(500);
    vqxs_alarm_manager_step_outputs(m_.get(), nullptr);
    EXPECT_EQ(engine_.mails, 2u);
}

// An operator's test runs at the next round, is recorded in the tests' table and counted.
TEST_F(AlarmManagerRun, TestRequestRunsAtTheNextRound) {
    start(almgr_var_action);
    engine_.vars["T"] = 0;
    vqxs_alarm_manager_lock(m_.get());
    uint32_t before = m_->changes;
    uint32_t marked = 0;
    ASSERT_EQ(vqxs_alarm_manager_request_test(m_.get(), VQXS_ALARM_SOURCE_VARIABLE, "Upał", "ala",
                                              false, &marked),
              0);
    EXPECT_EQ(marked, 1u);
    vqxs_alarm_manager_unlock(m_.get());
    round();
    EXPECT_EQ(engine_.records,
              (std::vector<std::pair<std::string, uint8_t>>{{VQXS_ALARM_DB_TEST_TABLE, 1}}));
    EXPECT_EQ(m_->actions[VQXS_ALARM_SOURCE_VARIABLE][0].test_request, 0);
    EXPECT_GT(m_->changes, before);
    EXPECT_NE(vqxs_alarm_manager_round(nullptr), 0);
}

} // namespace

namespace {

// The action's own keys for an output travel with it.
TEST_F(AlarmManagerRun, OutputReferencesKeepTheirOwnKeys) {
    start(std::string(almgr_var_action) +
          "/alarm/action/1/out_cfg/1\ncfg_id 3\nemail_subject Temperatura\n");
    const auto &outs = m_->actions[VQXS_ALARM_SOURCE_VARIABLE][0].outputs;
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].cfg_id, 3);
    EXPECT_EQ(outs[0].params,
              (std::vector<std::pair<std::string, std::string>>{{"email_subject", "Temperatura"}}));
}

} // namespace

namespace {

// ---- periodical reports ---------------------------------------------------------------------

// An hourly report to an e-mail output that cannot send (every delivery is one recorded
// attempt) and to a relay output, which takes no reports.
const char *const almgr_report_action =
    "/alarm/action/7\ntype periodical_report\nalarm_name Raport\n"
    "periodical_report_interval 1\n"
    "/alarm/action/7/out_cfg/1\ncfg_id 3\n"
    "/alarm/action/7/out_cfg/2\ncfg_id 4\n"
    "/alarm/out/3\ntype email\nid 3\nname poczta\nmode sendmail\n"
    "/alarm/out/4\ntype relay\nid 4\nname przekaznik\n";

// The report's kept times in its state file: {schedule start, last report}; {0, 0} none.
std::pair<uint32_t, uint32_t> almgr_saved_report(const std::filesystem::path &file, uint32_t id) {
    for (const std::string &rec : vqx_test::cache_file_records(file, VQXS_ALARM_STATE_RECORD_SIZE)) {
        vqxs_alarm_runtime_t rt{};
        if (vqxs_alarm_state_decode_runtime(reinterpret_cast<const uint8_t *>(rec.data()), &rt) == 0 &&
            rt.action == id)
            return {rt.pending_since, rt.last_note};
    }
    return {0, 0};
}

class AlarmManagerReports : public AlarmManagerRun {
  protected:
    // Rounds with the outputs stepped; the e-mails attempted since the last call.
    uint32_t mails_after(uint32_t advance_ms = 0) {
        round(advance_ms);
        vqxs_alarm_manager_step_outputs(m_.get(), nullptr);
        uint32_t n = engine_.mails - seen_;
        seen_ = engine_.mails;
        return n;
    }
    // Stops, moves the wall clock to t (seconds since 1970) and starts again.
    void restart_at(uint32_t t) {
        stop();
        sys_fake_clock_remove();
        sys_fake_clock_install(5000000, t, 0);
        start(almgr_report_action);
    }
    uint32_t seen_ = 0;
};

constexpr uint32_t kAlmgrT0 = 1700000000;

// The first report an interval after the load, then one per interval, only to the outputs
// that take reports; each sending time lands in "preport.dat".
TEST_F(AlarmManagerReports, HourlyReportGoesEveryHourAndKeepsItsTime) {
    start(almgr_report_action);
    EXPECT_EQ(mails_after(), 0u);
    EXPECT_EQ(mails_after(3599 * 1000), 0u);
    EXPECT_EQ(mails_after(1000), 1u);
    EXPECT_EQ(mails_after(500), 0u);
    EXPECT_EQ(almgr_saved_report(home_.data("preport.dat"), 7),
              (std::pair<uint32_t, uint32_t>{kAlmgrT0, kAlmgrT0 + 3600}));
    EXPECT_EQ(mails_after(3599 * 1000), 0u);
    EXPECT_EQ(mails_after(500), 1u);
    EXPECT_EQ(almgr_saved_report(home_.data("preport.dat"), 7).second, kAlmgrT0 + 7200);
}

// Across restarts: hours missed while stopped give one report at the start; a restart right
// after a report, or with the clock set back before it, sends nothing twice; a schedule that
// had sent nothing yet keeps its first time from the first load.
TEST_F(AlarmManagerReports, RestartSendsNothingTwiceAndSkipsNothing) {
    start(almgr_report_action);
    EXPECT_EQ(mails_after(1800 * 1000), 0u);
    restart_at(kAlmgrT0 + 3000); // not yet an hour since the first load
    EXPECT_EQ(mails_after(), 0u);
    EXPECT_EQ(mails_after(600 * 1000), 1u); // at the first load's hour, not an hour later
    const uint32_t last = kAlmgrT0 + 3600;
    EXPECT_EQ(almgr_saved_report(home_.data("preport.dat"), 7).second, last);

    restart_at(last + 1); // right after the report
    EXPECT_EQ(mails_after(), 0u);
    restart_at(last - 1800); // the clock set back
    EXPECT_EQ(mails_after(), 0u);
    EXPECT_EQ(mails_after(1800 * 1000), 0u); // back at the last report's time
    restart_at(last + 5 * 3600 + 10); // five hours missed
    EXPECT_EQ(mails_after(), 1u);
    EXPECT_EQ(mails_after(500), 0u);
    EXPECT_EQ(almgr_saved_report(home_.data("preport.dat"), 7).second, last + 5 * 3600 + 10);
}

// An output test of a report (command 46) sends one at once and leaves the schedule alone.
TEST_F(AlarmManagerReports, TestRequestSendsAReportAtOnce) {
    start(almgr_report_action);
    vqxs_alarm_manager_lock(m_.get());
    uint32_t marked = 0;
    ASSERT_EQ(vqxs_alarm_manager_request_test(m_.get(), VQXS_ALARM_SOURCE_REPORT, "Raport", "ala",
                                              false, &marked),
              0);
    EXPECT_EQ(marked, 1u);
    vqxs_alarm_manager_unlock(m_.get());
    EXPECT_EQ(mails_after(), 1u);
    EXPECT_EQ(mails_after(500), 0u);
    EXPECT_EQ(m_->actions[VQXS_ALARM_SOURCE_REPORT][0].report_last, 0u);
    EXPECT_EQ(mails_after(3600 * 1000), 1u); // the hourly one still comes at its time
}

} // namespace

namespace {

// The parts of a multipart body: each part's header lines and its content lines joined.
struct almgr_mime_part {
    std::string headers, content;
};
std::vector<almgr_mime_part> almgr_mime_parts(const std::string &body, const std::string &boundary) {
    std::vector<almgr_mime_part> parts;
    std::istringstream in(body);
    bool in_headers = false, open = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "--" + boundary || line == "--" + boundary + "--") {
            open = line == "--" + boundary;
            if (open) parts.emplace_back();
            in_headers = open;
            continue;
        }
        if (!open) continue;
        if (in_headers) {
            if (line.empty())
                in_headers = false;
            else
                parts.back().headers += line + "\n";
        } else {
            parts.back().content += line;
        }
    }
    return parts;
}

std::string almgr_base64_decode(const std::filesystem::path &dir, const std::string &text,
                                const char *name) {
    const std::filesystem::path in = dir / (std::string(name) + ".b64"), out = dir / name;
    std::ofstream(in) << text;
    vqx_test::command_output("base64 -d '" + in.string() + "' > '" + out.string() + "'");
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A report with a sheet's PDF reaches an SMTP server as multipart/mixed: the report's text,
// then the PDF of the sheet named "<report>_YYMMDDhhmmss.pdf"; a sheet number that names no
// sheet sends the text alone.
TEST_F(AlarmManagerReports, EmailReportCarriesTheSheetPdf) {
    if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd missing";
    if (vqx_test::command_output("command -v pdftotext").empty()) GTEST_SKIP() << "no pdftotext";
    vqx_test::smtp_catcher catcher;
    ASSERT_TRUE(catcher.ok());
    const std::string out = "/alarm/out/5\ntype email\nid 5\nname poczta\nsmtp_host 127.0.0.1\n"
                            "smtp_port " + std::to_string(catcher.port()) +
                            "\nfrom_email serwer@vqx.test\ndefault_recipient a@vqx.test\n"
                            "default_subject Raport\n";
    const std::string conf =
        "/sheet/1\nid 70000\nname Dzienny\ntitle Zestawienie_dzienne\n"
        "/alarm/action/8\ntype periodical_report\nalarm_name Poranny\n"
        "periodical_report_interval 1\nperiodical_report_sheet_id 70000\n"
        "/alarm/action/8/out_cfg/1\ncfg_id 5\n"
        "/alarm/action/9\ntype periodical_report\nalarm_name Wieczorny\n"
        "periodical_report_interval 1\nperiodical_report_sheet_id 70001\n"
        "periodical_report_parts 0:\n"
        "/alarm/action/9/out_cfg/1\ncfg_id 5\n" + out;
    {
        vqxs::config_hold hold(home_.cfg());
        cfg_delete_section(hold.tree(), "sheet");
        hold.release();
    }
    start(conf);
    round();
    round(3600 * 1000);
    vqxs_alarm_manager_step_outputs(m_.get(), nullptr);
    ASSERT_TRUE(catcher.wait_messages(2));
    std::vector<std::string> msgs = catcher.messages();
    ASSERT_EQ(msgs.size(), 2u);
    std::string with_pdf, without;
    for (const std::string &raw : msgs)
        (vqx_test::smtp_body(raw).find("application/pdf") != std::string::npos ? with_pdf : without) = raw;
    ASSERT_FALSE(with_pdf.empty());
    ASSERT_FALSE(without.empty());

    const std::string type = vqx_test::smtp_header(with_pdf, "Content-Type");
    const std::string boundary = "=_vqx_report_8_" + std::to_string(kAlmgrT0 + 3600);
    EXPECT_EQ(type, "multipart/mixed; boundary=\"" + boundary + "\"");
    std::vector<almgr_mime_part> parts = almgr_mime_parts(vqx_test::smtp_body(with_pdf), boundary);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NE(parts[0].headers.find("text/plain; charset=UTF-8"), std::string::npos);
    const std::filesystem::path dir = home_.data("");
    const std::string text = almgr_base64_decode(dir, parts[0].content, "text");
    EXPECT_EQ(text, "Raport okresowy: Poranny\n\nAlarmy:\nbrak\n\nUwagi z serwera:\nbrak\n");
    const std::string name = "Poranny_" + vqx_test::command_output(
        "TZ=" + std::string(getenv("TZ") != nullptr ? getenv("TZ") : "") + " date -d @" +
        std::to_string(kAlmgrT0 + 3600) + " +%y%m%d%H%M%S | tr -d '\\n'") + ".pdf";
    EXPECT_NE(parts[1].headers.find("Content-Disposition: attachment; filename*=UTF-8''" + name),
              std::string::npos) << parts[1].headers;
    const std::string pdf = almgr_base64_decode(dir, parts[1].content, "r.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    const std::string pdf_text =
        vqx_test::command_output("pdftotext '" + (dir / "r.pdf").string() + "' -");
    EXPECT_NE(pdf_text.find("Zestawienie_dzienne"), std::string::npos) << pdf_text;

    // No such sheet: the text alone, without the part it leaves out.
    EXPECT_EQ(vqx_test::smtp_header(without, "Content-Type"), "text/plain; charset=UTF-8");
    const std::string plain = vqx_test::smtp_body(without);
    EXPECT_NE(plain.find("Raport okresowy: Wieczorny"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Alarmy:"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Uwagi z serwera:"), std::string::npos) << plain;
}

} // namespace
