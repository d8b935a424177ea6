/*
 * Runs the alarm configuration code against a configuration tree built in memory, with every key
 * written as a string the way a stored configuration would hold it. A test fills sections, then
 * either parses one action, reads the whole site into a config, or calls a function that edits the
 * tree in place, and checks the result or the tree afterwards. A config that was read goes on to a
 * manager, whose actions the group update, the variable publishing and the client serialization
 * work on. The tree is new for each test, but the variable operations and the name strip rule are
 * set through free functions outside it, so they have to be reset.
 */
#include "alarms/alarm_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "base/warnings.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "records/alarm_records.h"

namespace {

using alcfg_keys = std::vector<std::pair<const char *, const char *>>;

// GoogleTest builds a new fixture object for each test, so sections written by one test are never
// seen by another. Within one test the tree is shared by all its cases.
class AlarmConfig : public ::testing::Test {
  protected:
    void SetUp() override { cfg_init(&tree_); }
    void TearDown() override {
        // TearDown also runs when an ASSERT has ended the test body early, so operations installed
        // by a test are reset even then and do not reach the next one.
        vqxs_alarm_set_var_ops(nullptr);
        cfg_destroy(&tree_);
    }
    // Writes the keys into the section at path, adding it first. Tests call it again for a path
    // that exists already, so adding must return 0 then too, and a repeated key must take the new
    // value. A failed ASSERT in here leaves only this helper, not the test that called it.
    void section(const std::string &path, const alcfg_keys &keys) {
        ASSERT_EQ(cfg_add_section(&tree_, path.c_str()), 0) << path;
        for (const auto &[k, v] : keys)
            ASSERT_EQ(cfg_set_string_at(&tree_, path.c_str(), k, v), 0);
    }
    cfg_node_t *node(const std::string &path) {
        return cfg_find_node(&tree_, &tree_, path.c_str());
    }
    // Parses the section at path and hands back the parser's return code. The reason is copied out
    // for sound actions as well, so the parser must leave a terminated string in buf on success
    // too.
    int parse(const std::string &path, vqxs_alarm_action_t *a, std::string *why = nullptr) {
        char buf[160];
        int rc = vqxs_alarm_action_parse(&tree_, node(path), a, buf, sizeof buf);
        if (why != nullptr) *why = buf;
        return rc;
    }
    const char *value(const std::string &path, const char *key) {
        return cfg_get_value_at(&tree_, path.c_str(), key);
    }
    cfg_node_t tree_;
};

// Every kind, sound and unsound: the answer, the valid mark and the reason's key.
TEST_F(AlarmConfig, ActionsOfEveryKindAreCheckedForTheirRequiredKeys) {
    struct Case {
        alcfg_keys keys;
        // Expected number of the action's kind; -1 leaves it unchecked, for a type that is missing
        // or not known.
        int kind;
        bool valid;
        const char *reason; // a part of the reason of an unsound one
    };
    // Several cases sit on the edge of a range: db_interval passes with 24 and fails with 25 or 0,
    // and var_hysteresis passes with 0 and fails with -1. Unsound cases with a known type still
    // expect their kind, so the type must be stored even though a later key is refused.
    const Case cases[] = {
        {{{"type", "device"}, {"dev_id", "4"}, {"dev_alarm_id", "-1"}}, 0, true, ""},
        {{{"type", "device"}}, 0, false, "dev_id"},
        {{{"type", "device"}, {"dev_id", "4"}, {"delay", "x"}}, 0, false, "delay"},
        {{{"type", "var"},
          {"var_name", "T"},
          {"var_cond", ">"},
          {"var_value", "25"},
          {"var_hysteresis", "0"}},
         1,
         true,
         ""},
        {{{"type", "var"},
          {"var_name", "T"},
          {"var_cond", "=="},
          {"var_value", "25"},
          {"var_hysteresis", "0"}},
         1,
         false,
         "var_cond"},
        {{{"type", "var"},
          {"var_name", "T"},
          {"var_cond", "<"},
          {"var_value", "abc"},
          {"var_hysteresis", "0"}},
         1,
         false,
         "var_value"},
        {{{"type", "var"}, {"var_name", "T"}, {"var_cond", "<"}, {"var_value", "1"}},
         1,
         false,
         "var_hysteresis"},
        {{{"type", "var"},
          {"var_name", "T"},
          {"var_cond", "<"},
          {"var_value", "1"},
          {"var_hysteresis", "-1"}},
         1,
         false,
         "var_hysteresis"},
        {{{"type", "var"}, {"var_cond", "<"}, {"var_value", "1"}, {"var_hysteresis", "0"}},
         1,
         false,
         "var_name"},
        {{{"type", "log"}, {"log_name", "L"}, {"log_cond", "<="}, {"log_value", "3.5"}},
         2,
         true,
         ""},
        {{{"type", "log"}, {"log_name", "L"}, {"log_cond", "<="}}, 2, false, "log_value"},
        {{{"type", "db"}, {"db_name", "T"}, {"db_interval", "24"}}, 3, true, ""},
        {{{"type", "db"}, {"db_name", "T"}, {"db_interval", "25"}}, 3, false, "db_interval"},
        {{{"type", "db"}, {"db_name", "T"}, {"db_interval", "0"}}, 3, false, "db_interval"},
        {{{"type", "general"}, {"general_exceptions", "3:7:"}}, 4, true, ""},
        {{{"type", "periodical_report"}, {"periodical_report_interval", "168"}}, 5, true, ""},
        {{{"type", "periodical_report"}, {"periodical_report_time_hour", "24"}}, 5, false, "hour"},
        {{{"type", "periodical_report"}, {"periodical_report_time_mode", "3"}}, 5, false, "mode"},
        {{{"type", "sms_only"}}, -1, false, "type"},
        {{}, -1, false, "type"},
        {{{"type", "general"}, {"out_cfg/0/email_recipient", "a@b"}}, 4, false, "output"},
    };
    // Each case gets a section number of its own, from 100 up, because keys left by an earlier
    // case in the shared tree could otherwise make a later one pass or fail wrongly.
    int n = 100;
    for (const Case &c : cases) {
        std::string path = "alarm/action/" + std::to_string(n++);
        alcfg_keys keys;
        for (const auto &kv : c.keys) {
            // Keys below a subsection are written into it.
            const char *slash = strrchr(kv.first, '/');
            if (slash == nullptr) {
                keys.push_back(kv);
                continue;
            }
            // Splits at the last slash: out_cfg/0/email_recipient under alarm/action/120 gives the
            // subsection alarm/action/120/out_cfg/0 and the key email_recipient. That output has
            // no cfg_id, which is what makes the case unsound.
            std::string sub = path + "/" + std::string(kv.first, slash);
            section(sub, {{slash + 1, kv.second}});
        }
        // Runs even when no keys are left, so that the case without keys still has a section to
        // parse and fails on its type rather than on a missing node.
        section(path, keys);
        vqxs_alarm_action_t a;
        std::string why;
        int rc = parse(path, &a, &why);
        SCOPED_TRACE(path);
        EXPECT_EQ(rc, c.valid ? 0 : VQXS_E_INTERNAL);
        EXPECT_EQ(a.valid, c.valid ? 1 : 0);
        if (c.kind >= 0) {
            EXPECT_EQ(a.kind, c.kind);
        }
        // An empty reason is found in any string, so for the sound cases this check passes
        // whatever the parser wrote.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST_F(AlarmConfig, NamesFollowTheLimitAndTheAlarmVariableCarriesThem) {
    // The two lengths stand on either side of the limit: 63 characters are kept whole, while 64
    // are not cut short but replaced by the default, Alarm followed by the section number.
    const std::string long_name(64, 'x');
    const std::string longest(63, 'y');
    struct Case {
        const char *section;
        std::string alarm_name;
        std::string expect;
    } const cases[] = {
        {"7", "", "Alarm7"},
        {"8", long_name, "Alarm8"},
        {"9", longest, longest},
        {"10", "Piec", "Piec"},
    };
    for (const Case &c : cases) {
        std::string path = std::string("alarm/action/") + c.section;
        section(path, {{"type", "general"}});
        // An empty name in the table means that the key is not written at all, so section 7 tests
        // a missing alarm_name and not an empty one.
        if (!c.alarm_name.empty()) {
            ASSERT_EQ(cfg_set_string_at(&tree_, path.c_str(), "alarm_name", c.alarm_name.c_str()),
                      0);
        }
        vqxs_alarm_action_t a;
        ASSERT_EQ(parse(path, &a), 0);
        EXPECT_EQ(a.name, c.expect);
        EXPECT_EQ(a.alarm_var, "alarm/" + c.expect);
        // The id comes from the last part of the section's path, so section 10 gives id 10
        // whatever the action is called.
        EXPECT_EQ(a.id, std::stoul(c.section));
    }
}

TEST_F(AlarmConfig, VariableActionReadsItsFieldsOutputsAndGroups) {
    // The values are written in awkward forms on purpose of the checks below: the condition has
    // blanks around it, 25,5 uses a decimal comma and must read as 25.5, and state_on is left out
    // and must come back as 1. The key off has an empty value, yet its mere presence switches the
    // action off.
    section("alarm/action/42", {{"type", "var"},
                                {"alarm_name", "Piec"},
                                {"var_name", "T"},
                                {"var_cond", " >= "},
                                {"var_value", "25,5"},
                                {"var_hysteresis", "0.5"},
                                {"delay", "30"},
                                {"state_off", "0"},
                                {"var_write_db", "1"},
                                {"var_cond_desc_enable", "1"},
                                {"var_cond_desc", "za gorąco"},
                                {"off", ""}});
    section("alarm/action/42/out_cfg/0", {{"cfg_id", "3"}, {"email_recipient", "a@b.c"}});
    section("alarm/action/42/out_cfg/1", {{"cfg_id", "4"}});
    section("alarm/action/42/group/0", {{"group_id", "2"}});
    section("alarm/action/42/group/1", {{"group_id", "0"}});
    vqxs_alarm_action_t a;
    ASSERT_EQ(parse("alarm/action/42", &a), 0);
    EXPECT_EQ(a.condition, VQXS_ALARM_COND_GE);
    EXPECT_DOUBLE_EQ(a.threshold, 25.5);
    EXPECT_DOUBLE_EQ(a.hysteresis, 0.5);
    EXPECT_EQ(a.delay, 30);
    EXPECT_EQ(a.state_on, 1);
    EXPECT_EQ(a.state_off, 0);
    EXPECT_EQ(a.write_db, 1);
    EXPECT_EQ(a.desc_enable, 1);
    EXPECT_STREQ(a.description, "za gorąco");
    EXPECT_EQ(a.off, 1);
    // Being switched off is no fault: the parse returned 0, and only the active test turns the
    // action down.
    EXPECT_FALSE(vqxs_alarm_action_is_active(&a));
    ASSERT_EQ(a.outputs.size(), 2u);
    EXPECT_EQ(a.outputs[0].cfg_id, 3);
    // cfg_id goes into its own field, so of the two keys in out_cfg/0 only email_recipient remains
    // as a parameter.
    ASSERT_EQ(a.outputs[0].params.size(), 1u);
    EXPECT_EQ(a.outputs[0].params[0].first, "email_recipient");
    EXPECT_EQ(a.outputs[0].params[0].second, "a@b.c");
    EXPECT_EQ(a.groups, std::vector<uint32_t>{2}); // group_id 0 belongs to no group

    // The fingerprint follows the keys but not the switch or the check's mark.
    uint32_t before = a.fingerprint;
    cfg_delete_value_at(&tree_, "alarm/action/42", "off");
    cfg_set_string_at(&tree_, "alarm/action/42", "valid", "0");
    ASSERT_EQ(parse("alarm/action/42", &a), 0);
    EXPECT_EQ(a.fingerprint, before);
    // The changed key lies in a subsection, so the fingerprint must cover the outputs as well as
    // the action's own keys.
    cfg_set_string_at(&tree_, "alarm/action/42/out_cfg/0", "email_recipient", "x@y.z");
    ASSERT_EQ(parse("alarm/action/42", &a), 0);
    EXPECT_NE(a.fingerprint, before);
}

TEST_F(AlarmConfig, ExceptionAndPartListsStopAtTheFirstBadToken) {
    // In 3:x:7: the 3 is taken and x ends the list, so 7 is lost; in :5: the empty first token
    // ends it before anything is taken. A number that is merely out of place does not end it: in
    // 43:44:-1:0 both 44 and -1 are passed over and the 0 after them still counts.
    struct Case {
        const char *text;
        std::vector<int> kinds;
    } const cases[] = {
        {"3:7:", {3, 7}}, {"3:x:7:", {3}}, {"", {}}, {"43:44:-1:0", {0, 43}}, {":5:", {}},
    };
    for (const Case &c : cases) {
        // Every round writes to the same section, so each text has to replace the one before; the
        // empty text would otherwise still show the 3 of the previous case.
        section("alarm/action/1", {{"type", "general"}, {"general_exceptions", c.text}});
        vqxs_alarm_action_t a;
        ASSERT_EQ(parse("alarm/action/1", &a), 0);
        std::vector<int> got;
        // Collects the set flags in rising order, which is why the last number of 43:44:-1:0 comes
        // first in the expected list.
        for (int k = 0; k < VQXS_ALARM_GENERAL_KINDS; ++k)
            if (a.general_exceptions[k]) got.push_back(k);
        EXPECT_EQ(got, c.kinds) << c.text;
    }
    section("alarm/action/2", {{"type", "periodical_report"}, {"periodical_report_parts", "1:5:"}});
    vqxs_alarm_action_t r;
    ASSERT_EQ(parse("alarm/action/2", &r), 0);
    // Of the parts 1 and 5 a single flag results, so 5 adds nothing and causes no error. The hour
    // is not given in the section, and 9 is its default.
    EXPECT_EQ(r.report_parts, VQXS_ALARM_REPORT_PART_WARNINGS);
    EXPECT_EQ(r.report_hour, 9);
}

// A small site: two outputs, a group, a sound and an unsound action of several kinds.
class AlarmConfigSite : public AlarmConfig {
  protected:
    void SetUp() override {
        // The base must set up the tree first, since every section below is written into it.
        AlarmConfig::SetUp();
        section("alarm/out/1", {{"type", "email"}, {"name", "Mail"}, {"id", "3"}});
        section("alarm/out/2", {{"type", "gsm"}, {"name", "SMS"}, {"id", "4"}, {"device_id", "9"}});
        section("alarm/out/3", {{"type", "email"}, {"name", "no id"}});
        section("alarm/group/1", {{"id", "2"}, {"name", "Hala"}, {"var_name", "G"}});
        section("alarm/options", {{"create_vars", "1"}});
        section("alarm/action/10", {{"type", "var"},
                                    {"alarm_name", "Piec"},
                                    {"var_name", "T"},
                                    {"var_cond", ">"},
                                    {"var_value", "25"},
                                    {"var_hysteresis", "1"}});
        section("alarm/action/10/out_cfg/0", {{"cfg_id", "3"}});
        section("alarm/action/10/group/0", {{"group_id", "2"}});
        section("alarm/action/11", {{"type", "device"}, {"dev_id", "9"}, {"valid", "0"}});
        section("alarm/action/12", {{"type", "var"}, {"var_name", "T"}}); // unsound
        section("alarm/action/13", {{"type", "general"}});
        section("alarm/action/13/out_cfg/0", {{"cfg_id", "77"}}); // no such output
    }
};

TEST_F(AlarmConfigSite, ReadKeepsUnsoundActionsMarkedAndSkipsOutputsWithoutId) {
    vqxs_alarm_config_t c;
    ASSERT_EQ(vqxs_alarm_config_read(&tree_, &c), 0);
    ASSERT_EQ(c.outputs.size(), 2u);
    EXPECT_EQ(c.outputs[1].device_id, 9);
    // The mail output has no device_id key, and -1 stands for that.
    EXPECT_EQ(c.outputs[0].device_id, -1);
    ASSERT_EQ(c.groups.size(), 1u);
    EXPECT_EQ(c.create_vars, 1);
    // Counts actions 12 and 13. Action 13 is refused here because its output 77 is not among those
    // of the site; parsing a single action does not look that up, as action 42 above parses with
    // outputs 3 and 4 in a tree that has no alarm/out sections.
    EXPECT_EQ(c.invalid, 2u);
    ASSERT_EQ(c.actions[VQXS_ALARM_SOURCE_VARIABLE].size(), 2u);
    EXPECT_EQ(c.actions[VQXS_ALARM_SOURCE_VARIABLE][0].valid, 1);
    EXPECT_EQ(c.actions[VQXS_ALARM_SOURCE_VARIABLE][1].valid, 0);
    EXPECT_EQ(c.actions[VQXS_ALARM_SOURCE_DEVICE][0].valid, 1); // the old mark is not a fault
    EXPECT_EQ(c.actions[VQXS_ALARM_SOURCE_GENERAL][0].valid, 0);
}

TEST_F(AlarmConfigSite, CheckMarksSectionsAndRaisesTheAlarmWarnings) {
    vqxs_warnings_t w;
    vqxs_warnings_init(&w);
    ASSERT_EQ(vqxs_warnings_start(&w, nullptr, nullptr, nullptr), 0);
    // A stale alarm warning of an earlier check goes away.
    ASSERT_EQ(vqxs_warnings_add(&w, VQXS_WARNING_WARNING, VQXS_WARNING_CAT_ALARMS,
                                VQXS_WARNING_ALARM_NO_DEVICES, 0, 0),
              0);
    uint8_t flag = 0;
    ASSERT_EQ(vqxs_alarm_action_config_check(&tree_, &w, &flag), 0);
    EXPECT_EQ(flag, 1);
    // A sound action carries no mark at all, rather than a mark of 1, so the stale 0 on action 11
    // has to be deleted by the check.
    EXPECT_EQ(value("alarm/action/10", "valid"), nullptr);
    EXPECT_EQ(value("alarm/action/11", "valid"), nullptr);
    EXPECT_STREQ(value("alarm/action/12", "valid"), "0");
    EXPECT_STREQ(value("alarm/action/13", "valid"), "0");

    // Compared as a whole further down, so a warning that should not be there fails the test just
    // as a missing one does.
    std::map<int, int> raised; // kind -> state
    // The lock is held over the whole walk and released before anything is compared, so the list
    // cannot change between one step and the next.
    ASSERT_EQ(vqxs_warnings_lock(&w), 0);
    list_node_t *it = nullptr;
    for (const vqxs_warning_t *e = vqxs_warnings_first(&w, &it); e != nullptr;
         e = vqxs_warnings_next(&w, &it)) {
        if (e->category == VQXS_WARNING_CAT_ALARMS) raised[e->kind] = e->state;
    }
    vqxs_warnings_unlock(&w);
    // Invalid actions; no database action; no sound general action; a device action exists.
    std::map<int, int> expect{{VQXS_WARNING_ALARM_CONFIG, VQXS_WARNING_ERROR},
                              {VQXS_WARNING_ALARM_NO_REGISTRATION, VQXS_WARNING_WARNING},
                              {VQXS_WARNING_ALARM_NO_GLOBAL, VQXS_WARNING_WARNING}};
    EXPECT_EQ(raised, expect);

    // Mended, the marks and the configuration warning go.
    cfg_delete_section(&tree_, "alarm/action/12");
    // Without its outputs action 13 becomes sound, since a general action needs none. That also
    // ends the warning about a missing general action.
    cfg_delete_section(&tree_, "alarm/action/13/out_cfg");
    ASSERT_EQ(vqxs_alarm_action_config_check(&tree_, &w, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(value("alarm/action/13", "valid"), nullptr);
    raised.clear();
    ASSERT_EQ(vqxs_warnings_lock(&w), 0);
    for (const vqxs_warning_t *e = vqxs_warnings_first(&w, &it); e != nullptr;
         e = vqxs_warnings_next(&w, &it)) {
        if (e->category == VQXS_WARNING_CAT_ALARMS) raised[e->kind] = e->state;
    }
    vqxs_warnings_unlock(&w);
    // There is still no database action, so this one warning outlives the repair.
    EXPECT_EQ(raised,
              (std::map<int, int>{{VQXS_WARNING_ALARM_NO_REGISTRATION, VQXS_WARNING_WARNING}}));
    vqxs_warnings_stop(&w);
}

TEST_F(AlarmConfigSite, GroupsVariablesAndClientRecordsFollowTheManager) {
    // Static because the operations are plain function pointers: a lambda converts to one only
    // when it captures nothing, so it cannot reach locals. Statics keep their contents if the test
    // is run again in the same process, hence the reset just below.
    static std::map<std::string, double> values;
    static std::vector<std::pair<std::string, vqxs_alarm_var_state_t>> published;
    values = {{"G", 0}};
    published.clear();
    vqxs_alarm_var_ops_t ops{};
    ops.read = [](void *, const char *name, double *v) -> int {
        auto f = values.find(name);
        // A nonzero return reports a missing variable and leaves the value unwritten.
        if (f == values.end()) return 1;
        *v = f->second;
        return 0;
    };
    ops.publish = [](void *, const vqxs_alarm_var_state_t *s) -> int {
        published.emplace_back(s->name, *s);
        return 0;
    };
    vqxs_alarm_set_var_ops(&ops);

    vqxs::alarm_manager m;
    vqxs_alarm_config_t c;
    ASSERT_EQ(vqxs_alarm_config_read(&tree_, &c), 0);
    vqxs_alarm_manager_set_config(&m, &c);
    // Valid only while the manager keeps this set of actions, so after each later call that sets a
    // config the test indexes the manager again instead of using the reference.
    vqxs_alarm_action_t &piec = m.actions[VQXS_ALARM_SOURCE_VARIABLE][0];

    // The group's variable at 0 disables its member; above 0 enables it.
    EXPECT_EQ(vqxs_alarm_groups_update(&m), 1u);
    EXPECT_FALSE(vqxs_alarm_action_is_active(&piec));
    values["G"] = 2;
    EXPECT_EQ(vqxs_alarm_groups_update(&m), 1u);
    EXPECT_TRUE(vqxs_alarm_action_is_active(&piec));
    values.erase("G"); // a missing variable is not above 0
    vqxs_alarm_groups_update(&m);
    EXPECT_FALSE(vqxs_alarm_action_is_active(&piec));
    // Puts the group back above 0, because the publishing below expects the action to be active.
    values["G"] = 1;
    vqxs_alarm_groups_update(&m);

    // Variables: test request first, then the on state while active.
    piec.on = 1;
    ASSERT_EQ(vqxs_alarm_manager_publish_vars(&m), 0);
    ASSERT_EQ(published.size(), 4u); // two variable actions, a device and a general one
    // The order does not follow the section numbers: device action 11 is published ahead of
    // variable action 10.
    EXPECT_EQ(published[0].first, "alarm/Alarm11");
    const vqxs_alarm_var_state_t *s = nullptr;
    for (auto &p : published)
        if (p.first == "alarm/Piec") s = &p.second;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->number, 10u);
    EXPECT_TRUE(s->active);
    EXPECT_EQ(s->state, 1);
    EXPECT_TRUE(s->thresholds);
    EXPECT_EQ(s->comparison, VQXS_ALARM_COND_GT);
    EXPECT_FLOAT_EQ(s->threshold, 25.0f);

    // A reload of the same action keeps what it was doing; a changed one starts afresh.
    piec.test_request = 1;
    vqxs_alarm_config_t again;
    ASSERT_EQ(vqxs_alarm_config_read(&tree_, &again), 0);
    vqxs_alarm_manager_set_config(&m, &again);
    EXPECT_EQ(m.actions[VQXS_ALARM_SOURCE_VARIABLE][0].on, 1);
    EXPECT_EQ(m.actions[VQXS_ALARM_SOURCE_VARIABLE][0].test_request, 1);
    // Only the threshold changes, from 25 to 30, while section and name stay the same; that is
    // enough for the on state to fall back to 0.
    cfg_set_string_at(&tree_, "alarm/action/10", "var_value", "30");
    ASSERT_EQ(vqxs_alarm_config_read(&tree_, &again), 0);
    vqxs_alarm_manager_set_config(&m, &again);
    EXPECT_EQ(m.actions[VQXS_ALARM_SOURCE_VARIABLE][0].on, 0);

    // The client's codec reads the action section back.
    pbuf_t pb;
    pbuf_init(&pb);
    // Fixes the counter at a known value, whatever the reloads above have made of it. The caller
    // then passes the revision the client already has: 0 differs from 5 and brings the full
    // section, 5 matches it.
    m.changes = 5;
    ASSERT_EQ(vqxs_alarm_actions_serialize(&m, &pb, 0), 0);
    // Reading has to begin at the start of what was just written.
    pbuf_rewind(&pb);
    vqx_alarm_action_section_t sec;
    ASSERT_EQ(vqx_alarm_action_section_decode(&pb, 0, &sec), 0);
    EXPECT_EQ(sec.revision, 5u);
    // All four actions are sent, the unsound 12 and 13 among them.
    ASSERT_EQ(sec.entries.size(), 4u);
    const vqx_alarm_action_rec_t *r = nullptr;
    for (auto &e : sec.entries)
        if (std::string(e.name) == "Piec") r = &e;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 1);
    EXPECT_STREQ(r->source, "T");
    EXPECT_DOUBLE_EQ(r->threshold, 30.0);
    EXPECT_DOUBLE_EQ(r->hysteresis, 1.0);
    EXPECT_TRUE(r->enabled);
    // An unchanged counter sends the revision alone.
    pbuf_free(&pb);
    pbuf_init(&pb);
    ASSERT_EQ(vqxs_alarm_actions_serialize(&m, &pb, 5), 0);
    EXPECT_EQ(pb.length, 4u);
    pbuf_free(&pb);
}

TEST_F(AlarmConfig, ConversionsMoveTheOutputReferenceAndStripTheSitePrefix) {
    // The three actions cover the ways an out_id can end in step 5: 7 is a number and moves to an
    // output entry, x is not a number, and 5 is already listed under out_cfg/0.
    section("alarm/action/1", {{"type", "var"}, {"var_name", "Zaklad/T"}, {"out_id", "7"}});
    section("alarm/action/2", {{"type", "db"}, {"db_name", "T2"}, {"out_id", "x"}});
    section("alarm/action/3", {{"type", "general"}, {"out_id", "5"}});
    section("alarm/action/3/out_cfg/0", {{"cfg_id", "5"}});

    // Steps 0, 3 and 4 change nothing; step 2 without a strip rule neither.
    for (int rev : {0, 2, 3, 4})
        EXPECT_EQ(vqxs_alarm_config_convert(&tree_, rev), 0);
    EXPECT_STREQ(value("alarm/action/1", "var_name"), "Zaklad/T");
    EXPECT_STREQ(value("alarm/action/1", "out_id"), "7");

    // This rule keeps what follows the first slash, so Zaklad/T becomes T. For T2, which has no
    // slash, it returns an empty text, and the conversion must then leave the name as it was
    // instead of storing the empty one.
    vqxs_alarm_config_set_name_strip(
        [](const cfg_node_t *, const char *name, char *out, size_t size) -> int {
            const char *slash = strchr(name, '/');
            snprintf(out, size, "%s", slash != nullptr ? slash + 1 : "");
            return 0;
        });
    EXPECT_EQ(vqxs_alarm_config_convert(&tree_, 2), 0);
    // The rule is not held by the fixture and TearDown does not clear it, so it is removed as soon
    // as the step has run.
    vqxs_alarm_config_set_name_strip(nullptr);
    EXPECT_STREQ(value("alarm/action/1", "var_name"), "T");
    EXPECT_STREQ(value("alarm/action/2", "db_name"), "T2"); // no prefix: kept

    EXPECT_EQ(vqxs_alarm_config_convert(&tree_, 5), 0);
    EXPECT_EQ(value("alarm/action/1", "out_id"), nullptr);
    EXPECT_STREQ(value("alarm/action/1/out_cfg/0", "cfg_id"), "7");
    EXPECT_EQ(value("alarm/action/2", "out_id"), nullptr); // not a number: dropped
    EXPECT_EQ(node("alarm/action/2/out_cfg"), nullptr);
    EXPECT_EQ(node("alarm/action/3/out_cfg/1"), nullptr); // already listed
    EXPECT_EQ(vqxs_alarm_config_convert(nullptr, 5), VQXS_E_CONFIG_INVALID);
}

// Modem sits one level deeper than Przekaznik, at device/2/3, so the search must go below the
// first level of devices. Output 2 names Modem but keeps its own device_id 5 instead of taking 13,
// while output 5 has none and gets 13.
TEST_F(AlarmConfig, OutputDevicesAreResolvedByNameOnlyWhenMissing) {
    section("device/1", {{"type", "ZT821"}, {"name", "Przekaznik"}, {"id", "12"}});
    section("device/2/3", {{"type", "GSM"}, {"name", "Modem"}, {"id", "13"}});
    section("alarm/out/1", {{"type", "zt821"}, {"id", "1"}, {"device", "Przekaznik"}});
    section("alarm/out/2", {{"type", "gsm"}, {"id", "2"}, {"device", "Modem"}, {"device_id", "5"}});
    section("alarm/out/3", {{"type", "sound"}, {"id", "3"}, {"device", "Przekaznik"}});
    section("alarm/out/4", {{"type", "gsm"}, {"id", "4"}, {"device", "Nieznany"}});
    section("alarm/out/5", {{"type", "gsm"}, {"id", "5"}, {"device", "Modem"}});
    ASSERT_EQ(vqxs_alarm_out_config_resolve_devices(&tree_), 0);
    EXPECT_STREQ(value("alarm/out/1", "device_id"), "12");
    EXPECT_STREQ(value("alarm/out/2", "device_id"), "5");
    // A sound output gets no device even though the one it names exists, so the type of the output
    // decides whether a name is looked up.
    EXPECT_EQ(value("alarm/out/3", "device_id"), nullptr);
    // An unknown device name leaves the key out and does not make the whole call fail, since it
    // returned 0 above.
    EXPECT_EQ(value("alarm/out/4", "device_id"), nullptr);
    EXPECT_STREQ(value("alarm/out/5", "device_id"), "13");
}

} // namespace
