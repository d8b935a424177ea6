// The configuration report's lines of each alarm kind from the condition records, without a
// site (variables by their names, a device alarm's text "?"), and a refused condition.
#include <gtest/gtest.h>

#include <string>

#include "alarmcond/alarm_report.h"
#include "common/cfg.h"
#include "srvcfg/site_config_tree.h"

namespace {

// Each table row is one alarm condition and what the report must say about it. The row's text is
// placed under a fixed device named Piec with id 7 and parsed into a fresh configuration, so no
// row sees another's keys. AlarmReportCondition then turns the alarm section into a record, whose
// load flag, text lines and two state flags are compared with the row.
TEST(AlarmReport, LinesOfEachKind) {
    struct row {
        const char *type;
        const char *section; // configuration text of alarm/action/1
        // False rows are refused conditions: the lines are then expected empty and both state
        // flags true.
        bool loaded;
        const char *lines;
        bool state_on, state_off;
    };
    // Delays are seconds shown as minutes and seconds: 75 gives 1:15 and 600 gives 10:00. Device
    // id 9 matches no device, so its name stays blank, while a missing dev_id refuses the
    // condition.
    const row rows[] = {
        {"general", "type general\ngeneral_exceptions 3:40:\nstate_off 0\n", true,
         "Wyjątki: \r\n3\r\n40\r\n", true, false},
        {"general", "type general\n", true, "Wyjątki: brak\r\n", true, true},
        {"device", "type device\ndev_id 7\ndelay 75\nstate_on 0\n", true,
         "Nazwa urządzenia: Piec\r\nZdarzenie: ?\r\nMinimalny czas trwania: 1:15\r\n", false, true},
        {"device", "type device\ndev_id 9\n", true, "Nazwa urządzenia: \r\nZdarzenie: ?\r\n", true,
         true},
        {"device", "type device\n", false, "", true, true},
        {"var",
         "type var\nvar_name demo:/t\nvar_cond >=\nvar_value 12.5\nvar_hysteresis 2\ndelay 600\n",
         true,
         "Nazwa zmiennej: demo:/t\r\nWarunek: >= 12.5\r\nHistereza: 2\r\n"
         "Minimalny czas trwania: 10:00\r\n",
         true, true},
        {"var", "type var\nvar_name v\nvar_cond <\nvar_value 1\nvar_hysteresis 0.5\n", true,
         "Nazwa zmiennej: v\r\nWarunek: < 1\r\n", true, true},
        {"var", "type var\nvar_name v\nvar_cond <\nvar_value 1\n", false, "", true, true},
        {"db", "type db\ndb_name user/x\ndb_interval 6\nstate_on 0\nstate_off 0\n", true,
         "Nazwa zmiennej: user/x\r\nPrzerwa w zapisie [h]: 6\r\n", false, false},
        {"log", "type log\nlog_name L/t\nlog_cond >\nlog_value 30\nstate_on 0\n", true,
         "Nazwa zmiennej: L/t\r\nWarunek: > 30\r\n", false, false},
        {"db", "type var\ndb_name x\ndb_interval 1\n", false, "", true, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.section);
        CSiteConfig config;
        const std::string text = std::string("/device/1\nname Piec\nid 7\n/alarm/action/1\n") + r.section;
        ASSERT_EQ(cfg_parse_text(config.Tree(), text.c_str()), 0);
        // The kind is passed beside the section's own type. The last row asks for db on a section
        // of type var and is refused, although its db keys are present.
        const site_config_report_alarm_t got = AlarmReportCondition(
            nullptr, config, cfg_find_node(config.Tree(), nullptr, "alarm/action/1"), r.type);
        EXPECT_EQ(got.loaded, r.loaded);
        EXPECT_EQ(got.lines, r.lines);
        EXPECT_EQ(got.state_on, r.state_on);
        EXPECT_EQ(got.state_off, r.state_off);
    }
}

} // namespace
