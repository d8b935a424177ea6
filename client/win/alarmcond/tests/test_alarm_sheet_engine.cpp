// The alarm sheet against a vqxdnt child through the site's alarm-configuration command: a
// variable alarm added through a scripted event dialog shows in its list with its groups and
// outputs texts, "Zastosuj" sends the copy and clears the marks (OK then sends nothing again),
// the alarm's test reaches the engine, and the configuration read again holds the alarm.
#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event_dialogs.h"
#include "alarmcond/alarm_sheet.h"
#include "controls/report_ctrl.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class AlarmSheetEngine : public engine_site_suite<AlarmSheetEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = engine_site_rows_with_t({{"alarm/out/20", "id", "1"},
                                          {"alarm/out/20", "name", "Mail"},
                                          {"alarm/out/20", "type", "email"},
                                          {"alarm/out/20", "email_recipient", "ktos@example.com"},
                                          {"alarm/group/30", "id", "1"},
                                          {"alarm/group/30", "name", "Hala"}});
        return o;
    }

protected:
    AlarmSheetEngine() : engine_site_suite("alarmsheet-home-") {}
    // The registration's dialog back after the test's scripted one.
    ~AlarmSheetEngine() override { alarm_event_dialog.set(saved_); }
    std::function<int(QWidget *, alarm_event_request_t &)> saved_ = alarm_event_dialog.get();
};

// The event dialog of the test: the alarm "Temp" on the variable T with output 1 and group 1.
int alarmengine_add_var_alarm(QWidget *, alarm_event_request_t &r)
{
    if (r.alarm != nullptr || std::string(r.kind) != "var")
        return vqxw::IDCANCEL;
    cfg_node_t *tree = r.config->Tree();
    cfg_node_t *alarm = r.config->AddNumberedSection(cfg_add_node(tree, nullptr, "alarm/action"));
    const char *keys[][2] = {{"type", "var"},     {"alarm_name", "Temp"}, {"var_name", "T"},
                             {"var_cond", ">"},   {"var_value", "25"},    {"var_hysteresis", "0"}};
    for (const auto &k : keys)
        cfg_set_string(tree, alarm, k[0], k[1]);
    cfg_set_int(tree, r.config->AddNumberedSection(cfg_add_node(tree, alarm, "out_cfg")), "cfg_id", 1);
    cfg_set_int(tree, r.config->AddNumberedSection(cfg_add_node(tree, alarm, "group")), "group_id", 1);
    return vqxw::IDOK;
}

} // namespace

TEST_F(AlarmSheetEngine, VarAlarmAddedAppliedAndReadBack)
{
    // The suite's own two sessions end: the site is the only client, so the exclusive
    // access before Apply and OK asks nothing.
    for (vqxc_server_t *ch : {&admin_, &reader_})
        vqxc_server_close(ch, nullptr);
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    ASSERT_TRUE(SiteConfigSheets().alarms); // the folder's registration
    alarm_event_dialog.set(alarmengine_add_var_alarm);

    std::vector<std::string> row;
    bool apply_enabled_before = false, apply_enabled_after = true, changed_after = true;
    int test_boxes = -1;
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                auto &sheet = static_cast<CDialogConfigAlarms &>(d);
                EXPECT_EQ(sheet.GetActiveIndex(), 0); // no alarm with an error: the options
                CDialogConfigAlarmsKind *var = sheet.KindPage("var");
                sheet.SetActivePage(5);
                var->OnAdd();
                CReportCtrl *list = var->List();
                ASSERT_EQ(list->GetRowCount(), 1);
                for (int c = 0; c < list->GetColumnCount(); ++c)
                    row.push_back(list->GetItemText(list->GetItemFromRow(0), c));
                apply_enabled_before = sheet.Button(vqxw::ID_APPLY_NOW)->isEnabled();
            })
            .press(vqxw::ID_APPLY_NOW)
            .look([&](vqxw::dialog &d) {
                auto &sheet = static_cast<CDialogConfigAlarms &>(d);
                apply_enabled_after = sheet.Button(vqxw::ID_APPLY_NOW)->isEnabled();
                changed_after = sheet.AnyPageModified();
                // Applied: the alarm's test reaches the engine (command 24) without a box.
                CDialogConfigAlarmsKind *var = sheet.KindPage("var");
                var->List()->SelectItems(0, 0, true, false, false, true);
                const size_t before = boxes.boxes().size();
                var->OnTest();
                test_boxes = static_cast<int>(boxes.boxes().size() - before);
            })
            .press(vqxw::IDOK)};
    EXPECT_TRUE(site_->Config().ConfigureAlarms(0));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    EXPECT_EQ(row, (std::vector<std::string>{"Temp", "Hala", "T", "> 25", "", "Mail", "wyst. i zanik", ""}));
    EXPECT_TRUE(apply_enabled_before);
    EXPECT_FALSE(apply_enabled_after);
    EXPECT_FALSE(changed_after);
    EXPECT_EQ(test_boxes, 0);
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    ASSERT_TRUE(vqx_test::wait_until([&] { return site_->IsConnected(); })) << server_->output();

    // The server's configuration read again holds the alarm with its output and group.
    CSiteConfig read;
    ASSERT_TRUE(site_->Config().ReadServerConfig(read.Tree(), true, true, nullptr)) << server_->output();
    std::vector<CAlarmListItem> alarms;
    ASSERT_EQ(read.ListAlarmsOfType("var", alarms), 1);
    EXPECT_STREQ(alarms[0].name, "Temp");
    EXPECT_EQ(GetAlarmGroupsText(&read, alarms[0].node), "Hala");
    EXPECT_EQ(GetAlarmOutputsText(&read, alarms[0].node), "Mail");
}
