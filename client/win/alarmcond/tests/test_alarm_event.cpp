// The alarm condition records: what loads, what a save writes back, the flag lists and the
// over-long warnings.
#include <gtest/gtest.h>

#include <string>

#include "alarmcond/alarm_event.h"
#include "common/cfg.h"
#include "ui/message_box.h"

namespace {

// One configuration tree of the test, freed at the end.
struct alarm_tree {
    alarm_tree() { cfg_init(&tree); }
    ~alarm_tree() { cfg_destroy(&tree); }
    // The section "alarm/action/<n>" made from its text lines ("key=value").
    cfg_node_t *section(const char *text)
    {
        EXPECT_EQ(cfg_add_section(&tree, "alarm/action/1"), 0);
        std::string lines = text;
        for (size_t at = 0; at < lines.size();) {
            size_t end = lines.find('\n', at);
            if (end == std::string::npos)
                end = lines.size();
            const std::string line = lines.substr(at, end - at);
            const size_t eq = line.find('=');
            if (eq != std::string::npos) {
                EXPECT_EQ(cfg_set_string_at(&tree, "alarm/action/1", line.substr(0, eq).c_str(),
                                            line.substr(eq + 1).c_str()),
                          0)
                    << line;
            }
            at = end + 1;
        }
        return cfg_find_node(&tree, nullptr, "alarm/action/1");
    }
    std::string value(const char *key)
    {
        const char *v = cfg_get_value_at(&tree, "alarm/action/1", key);
        return v != nullptr ? v : "<none>";
    }
    cfg_node_t tree;
};

} // namespace

TEST(AlarmEvent, WhatLoads)
{
    const struct {
        const char *text;
        bool db, device, general, report, var, log;
    } cases[] = {
        {"type=db\ndb_name=Hala/T1\ndb_interval=2\n", true, false, false, false, false, false},
        {"type=db\ndb_name=Hala/T1\n", false, false, false, false, false, false},
        {"type=db\ndb_name=\ndb_interval=2\n", false, false, false, false, false, false},
        {"type=device\ndev_id=5\n", false, true, false, false, false, false},
        {"type=device\n", false, false, false, false, false, false},
        {"type=device\ndev_id=-2\n", false, false, false, false, false, false},
        {"type=general\n", false, false, true, false, false, false},
        {"type=periodical_report\n", false, false, false, true, false, false},
        {"type=var\nvar_name=a\nvar_cond=<\nvar_value=1\nvar_hysteresis=0\n", false, false,
         false, false, true, false},
        {"type=var\nvar_name=a\nvar_cond=<\nvar_value=1\n", false, false, false, false, false,
         false},
        {"type=log\nlog_name=a\nlog_cond=>\nlog_value=3\n", false, false, false, false, false,
         true},
        {"type=\n", false, false, false, false, false, false},
        {"dev_id=5\n", false, false, false, false, false, false},
    };
    for (const auto &c : cases) {
        alarm_tree t;
        cfg_node_t *n = t.section(c.text);
        EXPECT_EQ(CAlarmEventDB().Load(&t.tree, n), c.db) << c.text;
        EXPECT_EQ(CAlarmEventDevice().Load(&t.tree, n), c.device) << c.text;
        EXPECT_EQ(CAlarmEventGeneral().Load(&t.tree, n), c.general) << c.text;
        EXPECT_EQ(CAlarmEventPeriodicalReport().Load(&t.tree, n), c.report) << c.text;
        EXPECT_EQ(CAlarmEventVar().Load(&t.tree, n), c.var) << c.text;
        EXPECT_EQ(CAlarmEventLog().Load(&t.tree, n), c.log) << c.text;
    }
    EXPECT_FALSE(CAlarmEventDevice().Load(nullptr, nullptr));
}

TEST(AlarmEvent, FlagLists)
{
    const struct {
        const char *text;
        const char *set; // the kinds set, as the list form
    } cases[] = {
        {"3:7:", "3:7:"},   {"3:x:7:", "3:"},  {"44:43:", "43:"}, {"-1", ""},
        {"", ""},           {"5", "5:"},       {"5::6:", "5:"},   {"0:43", "0:43:"},
        {"12a:3:", ""},     {"99999999999999999999:2:", "2:"},
    };
    for (const auto &c : cases) {
        bool flags[ALARM_GENERAL_KINDS];
        flags[1] = true;
        ParseAlarmFlagList(c.text, flags, ALARM_GENERAL_KINDS);
        EXPECT_EQ(FormatAlarmFlagList(flags, ALARM_GENERAL_KINDS).toStdString(), c.set) << c.text;
    }
    bool parts[2];
    ParseAlarmFlagList("1:2:0:", parts, 2);
    EXPECT_TRUE(parts[0] && parts[1]);
}

// Each record loaded from a section and saved into an empty one writes the same keys back.
TEST(AlarmEvent, RoundTrips)
{
    {
        alarm_tree t;
        CAlarmEventDevice d;
        ASSERT_TRUE(d.Load(&t.tree, t.section("type=device\ndev_id=5\ndev_alarm_id=-1\n"
                                               "dev_alarm_id_param=4294967295\ndelay=30\n")));
        EXPECT_EQ(d.dev_alarm_id, -1);
        EXPECT_EQ(d.dev_alarm_id_param, 4294967295u);
        EXPECT_EQ(d.state_on, 1);
        alarm_tree out;
        ASSERT_TRUE(d.Save(&out.tree, out.section("")));
        EXPECT_EQ(out.value("dev_alarm_id"), "-1");
        EXPECT_EQ(out.value("dev_alarm_id_param"), "4294967295");
        EXPECT_EQ(out.value("delay"), "30");
        EXPECT_EQ(out.value("type"), "device");
    }
    {
        alarm_tree t;
        CAlarmEventPeriodicalReport r;
        ASSERT_TRUE(r.Load(&t.tree, t.section("type=periodical_report\n"
                                               "periodical_report_parts=1:\n")));
        EXPECT_EQ(r.time_hour, 9);
        EXPECT_FALSE(r.parts[0]);
        EXPECT_TRUE(r.parts[1]);
        alarm_tree out;
        ASSERT_TRUE(r.Save(&out.tree, out.section("")));
        EXPECT_EQ(out.value("periodical_report_time_hour"), "9");
        EXPECT_EQ(out.value("periodical_report_parts"), "1:");
    }
    {
        alarm_tree t;
        CAlarmEventVar v;
        ASSERT_TRUE(v.Load(&t.tree, t.section("type=var\nvar_name=Hala/T1\nvar_cond=>=\n"
                                               "var_value=30\nvar_hysteresis=0.5\n")));
        EXPECT_TRUE(v.var_cond_desc.isEmpty());
        alarm_tree out;
        ASSERT_TRUE(v.Save(&out.tree, out.section("")));
        EXPECT_EQ(out.value("var_cond_desc"), "");
        EXPECT_EQ(out.value("var_cond"), ">=");
        EXPECT_EQ(out.value("var_write_db"), "0");
        EXPECT_EQ(out.value("state_off"), "1");
    }
    {
        // A log alarm's save always writes "state_off" 0.
        alarm_tree t;
        CAlarmEventLog l;
        cfg_node_t *n = t.section("type=log\nlog_name=a\nlog_cond=>\nlog_value=3\nstate_off=1\n");
        ASSERT_TRUE(l.Load(&t.tree, n));
        ASSERT_TRUE(l.Save(&t.tree, n));
        EXPECT_EQ(t.value("state_off"), "0");
    }
    {
        alarm_tree t;
        CAlarmEventGeneral g;
        ASSERT_TRUE(g.Load(&t.tree, t.section("type=general\ngeneral_exceptions=43:2:\n"
                                               "state_off=0\n")));
        EXPECT_EQ(g.state_off, 0);
        alarm_tree out;
        ASSERT_TRUE(g.Save(&out.tree, out.section("")));
        EXPECT_EQ(out.value("general_exceptions"), "2:43:");
        EXPECT_EQ(out.value("state_off"), "0");
    }
    {
        alarm_tree t;
        CAlarmEventDB d;
        ASSERT_TRUE(d.Load(&t.tree, t.section("type=db\ndb_name=Hala/T1\ndb_interval=1,5\n"
                                               "state_on=0\n")));
        alarm_tree out;
        ASSERT_TRUE(d.Save(&out.tree, out.section("")));
        EXPECT_EQ(out.value("db_interval"), "1,5");
        EXPECT_EQ(out.value("state_on"), "0");
    }
}

// A text of 512 characters or more is refused with its warning and stops the save there.
TEST(AlarmEvent, OverLongTextsAreRefused)
{
    const QString long_text(512, QLatin1Char('x'));
    alarm_tree t;
    cfg_node_t *n = t.section("");
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        CAlarmEventVar v;
        v.var_name = QStringLiteral("a");
        v.var_cond = long_text;
        EXPECT_FALSE(v.Save(&t.tree, n));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("zbyt długa")));
        EXPECT_EQ(t.value("var_name"), "a");
        EXPECT_EQ(t.value("var_value"), "<none>");
    }
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        CAlarmEventLog l;
        l.log_name = long_text;
        EXPECT_FALSE(l.Save(&t.tree, n));
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(t.value("log_name"), "<none>");
    }
    {
        vqxw::message_box_script boxes;
        EXPECT_NE(SetNodeString(&t.tree, n, std::string(512, 'k').c_str(), QStringLiteral("v"),
                                false),
                  0);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(SetNodeString(&t.tree, n, "k", QString(511, QLatin1Char('v')), true), 0);
    }
}

// A global alarm's event text without a site (no device objects, no configuration): the kind's
// text, the event's numbers by kind, the advice with its full stops as the assembly makes them.
TEST(AlarmEvent, GlobalEventTexts)
{
    const struct {
        int kind;
        bool detail;
        uint32_t first, second;
        const char *text;
    } cases[] = {
        {5, false, 7, 0, "Błąd kalibracji"},
        {5, true, 0, 0, "Błąd kalibracji"},
        {5, true, 7, 0, "Błąd kalibracji, nr: 7"},
        {4, true, 7, 0, "Alarm globalny"},
        {13, true, 3, 0, "Błąd wartości lub brak wartości zmiennej dla alarmu"},
        {15, true, 8, 0, "Zalecane jest wykonanie wzorcowania (serwer->wzorcowania), typ: ZT414_K480"},
        {15, true, 0, 12, "Zalecane jest wykonanie wzorcowania (serwer->wzorcowania), nr: 12"},
        {30, true, 4, 0, "Błąd synchronizacji zegara, nr: 4"},
        {32, true, 5, 0,
         "Słaba bateria, nr: 5. Należy pilnie wymienić baterię. Możliwa jest utrata komunikacji i "
         "przerwanie rejestracji"},
        {33, true, 0, 0,
         "Kolizja nazw urządzeń. Należy zmienić nazwę urządzenia, nazwa została już użyta w innym "
         "urządzeniu"},
        {35, true, static_cast<uint32_t>(-3), 0,
         "Na serwerze został przestawiony zegar, możliwy jest brak zarejestrowanych danych z tego "
         "okresu, różnica: -3 s"},
    };
    for (const auto &c : cases) {
        const alarm_general_detail_t detail{0, c.first, c.second};
        EXPECT_EQ(FormatAlarmEventText(c.kind, c.detail ? &detail : nullptr, nullptr).toStdString(), c.text)
            << c.kind;
    }
}
